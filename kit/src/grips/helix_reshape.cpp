// Helix reshaping: weights, the members' table, the reshape, the preview and
// the command's run.
#include "kit/grips/helix_reshape.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "kit/curves/weighted_points.h"
#include "kit/transforms/drag.h"

namespace kit {
namespace {

// The Japanese value prompt used by Doustux in place of the shared one.
const wchar_t* const kDoustuxJapanesePrompt =
    L"目で見て確認する場合は、CPlan上の適当なところをクリック、数値入力する場合は、スケール係数を入力して、Enterキーを押してください";

using S = HelixWeightShape;
using Rd = HelixReading;

// One row per command name, found by an exact strcmp, so names are case-sensitive. The x, y and z
// flags choose the scaled axes. A control point whose |x| from the reference point is below still
// stays, as with Doustux's 0.1. The two toggle texts label the Direction option.
const HelixMember kMembers[] = {
    // name         x      y      z      weight    still  toggle (off, on)          reading          own prompt
    {"Thiazoth", false, true, false, S::Tent, 0.0, L"OneSide", L"BothSide", Rd::FactorLessOne, nullptr},
    {"Stoklistil", false, true, true, S::Tent, 0.0, L"Oneside", L"Bothside", Rd::FactorLessOne, nullptr},
    {"Doustux", true, false, false, S::Plain, 0.1, nullptr, nullptr, Rd::TenthOfStored, kDoustuxJapanesePrompt},
    {"Dreitrias", false, true, false, S::Plain, 0.0, L"OneSide", L"BothSide", Rd::FactorLessOne, nullptr},
    {"Shouseisar", false, false, true, S::Tent, 0.0, nullptr, nullptr, Rd::FactorLessOne, nullptr},
    {"Zeichiark", false, true, true, S::Plain, 0.0, L"Oneside", L"Bothside", Rd::FactorLessOne, nullptr},
    {"Tiverk", false, false, true, S::Plain, 0.0, nullptr, nullptr, Rd::FactorLessOne, nullptr},
};

// Passes the English prompt to Text with the member's own Japanese prompt when it has one, and the
// shared Japanese prompt otherwise.
const wchar_t* ValuePrompt(const HelixMember& m) {
  const wchar_t* japanese = m.own_japanese_value_prompt
                                ? m.own_japanese_value_prompt
                                : L"目で見て確認する場合は、CPlan上の適当なところをクリック、数値入力する場合は、スケール係数を入力してEnterキーを押してください";
  return Text(L"Scale factor or click origin point on CPlan. then move mouse and click", japanese);
}

// The NURBS form of a curve and its half width.
bool NurbsFormAndHalfWidth(const ON_Curve& curve, ON_NurbsCurve& N, double* W) {
  if (!curve.GetNurbForm(N, 0.0, nullptr)) return false;
  ON_BoundingBox box;
  // W is the box's maximum x less its centre x, half the x extent; for example a box from x=2 to
  // x=10 has centre 6 and W=4.
  if (!N.GetBoundingBox(box)) return false;
  *W = box.m_max.x - box.Center().x;
  return true;
}

}  // namespace

// x is a control point's x relative to the reference point. Plain is 1 at x=0 and falls to 0 at
// |x|=W. Tent is 0 at x=0, peaks at 0.5 where |x|=W/2 and is back to 0 at |x|=W. With W=4: Plain
// gives 0.75 at x=1 and at x=-1; Tent gives 0.25 at x=1 and at x=3, and 0.5 at x=2.
double HelixWeight(HelixWeightShape shape, double x, double W) {
  if (shape == HelixWeightShape::Plain) return x >= 0.0 ? (W - x) / W : std::fabs(W + x) / W;
  if (x >= 0.0) return x <= 0.5 * W ? x / W : (W - x) / W;
  return x >= -0.5 * W ? std::fabs(x) / W : std::fabs(W + x) / W;
}

// A typed factor becomes the stored value. TenthOfStored keeps a tenth, so typing 5 stores 0.5.
// The others store factor minus one, so typing 1.5 stores 0.5 and typing 1 stores 0, which changes
// nothing.
double HelixMember::StoredFromTyped(double s) const {
  return reading == HelixReading::TenthOfStored ? 0.1 * s : s - 1.0;
}

// For a drag of d: TenthOfStored stores d and Applied later takes a tenth; the others store 0.1·d
// and apply it as is. Either way a drag of 3 applies 0.3.
double HelixMember::StoredFromDrag(double d) const { return reading == HelixReading::TenthOfStored ? d : 0.1 * d; }

// The v that HelixReshape gets: a tenth of the stored value for TenthOfStored, otherwise the
// stored value itself.
double HelixMember::Applied(double stored) const {
  return reading == HelixReading::TenthOfStored ? 0.1 * stored : stored;
}

// Linear search through the table; a null name or an unknown one gives null.
const HelixMember* FindHelixMember(const char* name) {
  if (!name) return nullptr;
  for (const HelixMember& m : kMembers)
    if (std::strcmp(m.name, name) == 0) return &m;
  return nullptr;
}

// The count comes from the array size and is written only when n is given.
const HelixMember* HelixMembers(int* n) {
  if (n) *n = (int)(sizeof kMembers / sizeof kMembers[0]);
  return kMembers;
}

// A Direction toggle whose two values use the member's own labels as both local and English names;
// m_value follows the user's choice.
void HelixSideOption::Add(CRhinoGet& getter, const HelixMember& member) {
  getter.AddCommandOptionToggle(CRhinoCommandOptionName(L"Direction", L"Direction"),
                                CRhinoCommandOptionValue(member.side_off, member.side_off),
                                CRhinoCommandOptionValue(member.side_on, member.side_on), m_value, &m_value);
}

// C is the box centre; T has C's x and z with the box's largest y. An invalid box fails.
bool HelixReferencePoints(const ON_Curve& curve, ON_3dPoint* C, ON_3dPoint* T) {
  ON_BoundingBox box;
  if (!curve.GetBoundingBox(box) || !box.IsValid()) return false;
  *C = box.Center();
  *T = ON_3dPoint(C->x, box.m_max.y, C->z);
  return true;
}

// The NURBS form is built only to measure W and is then dropped.
bool HelixHalfWidth(const ON_Curve& curve, double* W) {
  ON_NurbsCurve N;
  return NurbsFormAndHalfWidth(curve, N, W);
}

// The NURBS form is moved so that R sits at the origin, each control point is scaled on the
// member's axes by f = 1 + v·HelixWeight(x), and the form is moved back. For example, with
// Thiazoth (Tent, y only), W=4 and v=0.5, a point at x=2, y=3 gets f=1.25, so y becomes 3.75 and x
// stays.
HelixReshapeResult HelixReshape(const HelixMember& member, const ON_Curve& curve, const ON_3dPoint& R, double v,
                                ON_NurbsCurve& N) {
  double W = 0.0;
  if (!NurbsFormAndHalfWidth(curve, N, &W)) return HelixReshapeResult::NoNurbsForm;
  if (member.PrintsWorkValues()) RhinoApp().Print(L"max_x=%f,mim_x=%f", W, -W);
  // The negated test also rejects NaN, which no ordering comparison lets through.
  if (!(W > 0.0) || !std::isfinite(W)) return HelixReshapeResult::NoExtent;
  const ON_3dVector to_R(R.x, R.y, R.z);
  N.Translate(-to_R);
  for (int i = 0; i < N.CVCount(); i++) {
    ON_3dPoint p;
    // A control point that cannot be read is left as it is.
    if (!N.GetCV(i, p)) continue;
    if (std::fabs(p.x) < member.still_within) continue;
    const double f = 1.0 + v * HelixWeight(member.weight, p.x, W);
    if (member.scale_x) p.x *= f;
    if (member.scale_y) p.y *= f;
    if (member.scale_z) p.z *= f;
    MoveCV(N, i, p);  // the rational helix keeps its weights
  }
  N.Translate(to_R);
  return HelixReshapeResult::Done;
}

CHalvikGetPoint_Helix::CHalvikGetPoint_Helix(const HelixMember& member, HelixValues& values,
                                             const CRhinoGetObject& curve_getter, const ON_3dPoint& R)
    : m_go(curve_getter), m_R(R), m_member(member), m_values(values) {}

CHalvikGetPoint_Helix::~CHalvikGetPoint_Helix() {
  m_go.ClearObjects();
  m_go.ClearCommandOptions();
}

// Runs on each mouse move. It writes Q and the stored value into the shared values, so these hold
// the last previewed position when the drag ends. It draws the label and the line from the base
// point, then reshapes a duplicate of the picked curve; the document is not changed here.
void CHalvikGetPoint_Helix::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) {
  m_values.Q = P;
  m_values.stored = m_member.StoredFromDrag(SignedDragDistance(m_values.B, P));
  CursorValueLabel(dp, P, FormatValueLabel(L"scale factor %f", m_member.Label(m_values.stored), 20));
  dp.DrawLine(m_values.B, P, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
  if (m_go.ObjectCount() < 1) return;
  const ON_Curve* picked = m_go.Object(0).Curve();
  if (!picked) return;
  std::unique_ptr<ON_Curve> duplicate(picked->Duplicate());
  ON_NurbsCurve N;
  if (duplicate &&
      HelixReshape(m_member, *duplicate, m_R, m_member.Applied(m_values.stored), N) == HelixReshapeResult::Done)
    dp.DrawCurve(N, ON_Color::UnsetColor, 0, 0);
}

// One function-local static, shared by every member's command and every run, so the base point B
// survives from run to run; only stored is reset at each start of the loop.
HelixValues& LoadedHelixValues() {
  static HelixValues values;  // the origin at load
  return values;
}

// The member comes from the command's name. The loop starts over only when an option changes the
// side at the value prompt; each other path returns.
CRhinoCommand::result RunHelixReshape(const ShellCommand& command, const CRhinoCommandContext& context) {
  HelixValues& values = LoadedHelixValues();
  const HelixMember* member = FindHelixMember(command.Info().name);
  CRhinoDoc* doc = context.Document();
  if (!member || !doc) return CRhinoCommand::failure;
  const HelixMember& m = *member;
  HelixSideOption side;  // off at every run; kept while the run starts over

  for (;;) {
    // The curve.
    values.stored = 0.0;
    CRhinoGetObject go;
    go.SetCommandPrompt(Text(L"Select helix", L"ヘリカルを選択。コマンドヘルプは'H'キー。"));
    go.SetGeometryFilter(ON::curve_object);
    go.AcceptString(true);
    CRhinoGet::result picked = go.GetObjects(1, 1);
    // A string typed at the curve prompt goes to HelpKey and the curve is asked for again.
    while (picked == CRhinoGet::string) {
      command.HelpKey(go.String());
      picked = go.GetObjects(1, 1);
    }
    if (picked != CRhinoGet::object || go.ObjectCount() != 1) return CRhinoCommand::failure;
    const CRhinoObjRef& ref = go.Object(0);
    const ON_Curve* curve = ref.Curve();
    std::unique_ptr<ON_Curve> duplicate(curve ? curve->Duplicate() : nullptr);
    // With no curve to duplicate, the command returns success and the document is unchanged.
    if (!duplicate) return CRhinoCommand::success;
    ON_3dPoint C, T;
    double W = 0.0;
    if (!HelixReferencePoints(*duplicate, &C, &T) || !HelixHalfWidth(*duplicate, &W)) {
      RhinoApp().Print(Text(L"The curve has no NURBS form; it is left as it was.\n",
                            L"NURBS形式にできない曲線はそのままにします。\n"));
      return CRhinoCommand::failure;
    }
    // All control points at one x: no weight is defined.
    if (!(W > 0.0) || !std::isfinite(W)) {
      RhinoApp().Print(Text(L"The curve has no extent along X; it is left as it was.\n",
                            L"X方向に幅のない曲線はそのままにします。\n"));
      // A curve with no width along x has no weight (W would divide by zero), so the command ends
      // with nothing.
      return CRhinoCommand::nothing;
    }

    // The value typed, or the base point of a drag.
    CRhinoGetPoint first;
    first.SetCommandPrompt(ValuePrompt(m));
    first.AcceptNumber(true, true);
    if (m.HasSideToggle()) side.Add(first, m);
    const CRhinoGet::result answer = first.GetPoint();
    if (answer == CRhinoGet::option) continue;  // the side changed: the curve is asked again
    if (answer == CRhinoGet::number) {
      // A typed 1, or a typed 0 for Doustux, stores 0 and so still leads to the drag below.
      values.stored = m.StoredFromTyped(first.Number());
    } else if (answer == CRhinoGet::point) {
      // A click only sets the drag's base point; stored stays 0, so the drag follows.
      values.B = first.Point();
    } else {
      return CRhinoCommand::success;
    }
    // The toggle on measures from T at the box's top y; x is the same for T and C, so the weights
    // are the same and only the centre of the y and z scaling moves.
    const ON_3dPoint R = side.On() ? T : C;

    // A click, or a value that changes nothing, asks for the drag.
    if (values.stored == 0.0) {
      // The drag previews from the same curve getter, member and reference point that the commit
      // uses.
      CHalvikGetPoint_Helix drag(m, values, go, R);
      drag.SetCommandPrompt(ValuePrompt(m));
      drag.AcceptNumber(true, true);
      const CRhinoGet::result dragged = drag.GetPoint();
      if (dragged == CRhinoGet::number) {
        values.stored = m.StoredFromTyped(drag.Number());
      } else if (dragged == CRhinoGet::point) {
        values.Q = drag.Point();
        // The same conversion as the preview, so the committed value matches the last previewed
        // one.
        values.stored = m.StoredFromDrag(SignedDragDistance(values.B, values.Q));
        if (m.PrintsWorkValues()) RhinoApp().Print(L"MovingDistance is %f", values.stored);
      } else {
        // A cancelled drag applies v=0: f is 1 everywhere and the curve is replaced by its
        // unchanged NURBS form.
        values.stored = 0.0;
      }
    }

    ON_NurbsCurve N;
    if (HelixReshape(m, *duplicate, R, m.Applied(values.stored), N) != HelixReshapeResult::Done)
      return CRhinoCommand::failure;  // checked above; not reached
    // The picked curve is replaced by the reshaped NURBS form.
    if (!doc->ReplaceObject(ref, N)) return CRhinoCommand::failure;
    doc->Redraw();
    return CRhinoCommand::success;
  }
}

}  // namespace kit
