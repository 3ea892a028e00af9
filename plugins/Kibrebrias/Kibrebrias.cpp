// Kibrebrias: section curves edited along one pass curve. Three move modes
// slide a section (or copies of it) along the pass curve and turn it with
// the tangent, Scale scales sections about their own points on the pass
// curve and Rotate turns one section about the tangent there. Every value
// prompt previews its result; the last factor and angle are kept in the
// public file Kibrebrias_Info (two little-endian doubles).
#include <cmath>
#include <memory>

#include "kit/curves/pass_anchor.h"
#include "kit/shell/public_files.h"
#include "kit/shell/shell.h"
#include "kit/stones/seat_solids.h"
#include "kit/transforms/drag.h"

class CCommandKibrebrias : public kit::ShellCommand {
 public:
  CCommandKibrebrias() : kit::ShellCommand("Kibrebrias") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Kibrebrias)

namespace {

enum Mode { kMove = 0, kScale = 1, kRotate = 2, kMoveOnRing = 3, kMoveFreeForm = 4 };
constexpr int kModeCount = 5;

const wchar_t* const kInfoFile = L"Kibrebrias_Info";
// Byte offsets of the two values in Kibrebrias_Info.
constexpr long kScaleSlot = 0, kRotateSlot = 8;

// The value labels of the move and rotate previews are cut to 20
// characters; the scale factor is shown whole.
constexpr int kLabelCut = 20;
// The copy note stands 20 pixels below the cursor, the value label 20 above.
constexpr double kCopyNoteUp = -20.0;

const double kPi = 3.141592653589793;

kit::PassMove MoveOf(int mode) {
  return mode == kMoveOnRing ? kit::PassMove::on_ring
                             : mode == kMoveFreeForm ? kit::PassMove::on_ring_free : kit::PassMove::plain;
}

void PrintTooShort() {
  RhinoApp().Print(L"%ls", kit::Text(L"Error!!!Pass curve is too short.\n", L"Error!!!パス曲線が短すぎます。\n"));
}

void AddModeList(CRhinoGet& g, int current) {
  const CRhinoCommandOptionValue values[kModeCount] = {
      CRhinoCommandOptionValue(L"Move", kit::Text(L"Move", L"移動")),
      CRhinoCommandOptionValue(L"Scale", kit::Text(L"Scale", L"拡大縮小")),
      CRhinoCommandOptionValue(L"Rotate", kit::Text(L"Rotate", L"回転")),
      CRhinoCommandOptionValue(L"MoveOnRing", kit::Text(L"MoveOnRing", L"リングパス上を移動")),
      CRhinoCommandOptionValue(L"MoveFreeForm", kit::Text(L"MoveFreeForm", L"リングパス上を移動(フリーフォーム)"))};
  g.AddCommandOptionList(CRhinoCommandOptionName(L"Mode", kit::Text(L"Mode", L"動作モード")), kModeCount, values,
                         current);
}

// The list's index when the getter reported the "Mode" option, else -1.
int ChosenMode(const CRhinoGet& g) {
  const CRhinoCommandOption* o = g.Option();
  if (!o || o->m_type != CRhinoCommandOption::list_option) return -1;
  const int i = o->m_list_option_current;
  return i >= 0 && i < kModeCount ? i : -1;
}

void AddCopyToggle(CRhinoGet& g, bool* copy) {
  g.AddCommandOptionToggle(CRhinoCommandOptionName(L"Copy", kit::Text(L"Copy", L"コピー")),
                           CRhinoCommandOptionValue(L"No", kit::Text(L"No", L"いいえ")),
                           CRhinoCommandOptionValue(L"Yes", kit::Text(L"Yes", L"はい")), *copy, copy);
}

// The copy note, drawn first in every preview.
void DrawCopyNote(CRhinoDisplayPipeline& dp, const ON_3dPoint& Q, bool copy) {
  if (copy) kit::CursorValueLabel(dp, Q, L"copy mode is ON", kCopyNoteUp);
}

// The picked section's duplicate under xf, drawn and freed.
void DrawMoved(CRhinoDisplayPipeline& dp, const ON_Curve& section, const ON_Xform& xf) {
  std::unique_ptr<ON_Curve> c(section.DuplicateCurve());
  if (c && c->Transform(xf)) dp.DrawCurve(*c, ON_Color::UnsetColor, 0, 0);
}

// Where the pass curve's closest point to Q lies, and its unit tangent.
bool PassPointNear(const ON_Curve& pass, const ON_3dPoint& Q, ON_3dPoint* P1, ON_3dVector* T1) {
  double t1 = 0.0;
  if (!pass.GetClosestPoint(Q, &t1)) return false;
  *P1 = pass.PointAt(t1);
  *T1 = pass.TangentAt(t1);
  return P1->IsValid() && T1->Unitize();
}

}  // namespace

// The move previews: the section as a click at the cursor would place it.
class CHalvikGetPoint_Move : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint_Move() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& Q) override {
    DrawCopyNote(dp, Q, m_copy);
    kit::CursorValueLabel(dp, Q, kit::FormatValueLabel(L"distance is now %f", Q.DistanceTo(m_P0), kLabelCut));
    dp.DrawPoint(m_P0);
    dp.DrawPoint(Q);
    ON_3dPoint P1;
    ON_3dVector T1;
    if (!m_section || !m_pass || !PassPointNear(*m_pass, Q, &P1, &T1)) return;
    DrawMoved(dp, *m_section, kit::PassMoveTransform(Move(), m_T0, m_P0, T1, P1));
  }

  const ON_Curve* m_section = nullptr;  // borrowed
  const ON_Curve* m_pass = nullptr;     // borrowed
  ON_3dVector m_T0;
  ON_3dPoint m_P0;
  bool m_copy = false;

 protected:
  virtual kit::PassMove Move() const { return kit::PassMove::plain; }
};

class CHalvikGetPoint_RingMove : public CHalvikGetPoint_Move {
 public:
  ~CHalvikGetPoint_RingMove() override = default;

 protected:
  kit::PassMove Move() const override { return kit::PassMove::on_ring; }
};

class CHalvikGetPoint_RingMoveFF : public CHalvikGetPoint_Move {
 public:
  ~CHalvikGetPoint_RingMoveFF() override = default;

 protected:
  kit::PassMove Move() const override { return kit::PassMove::on_ring_free; }
};

// The scale preview: the factor |Q - P0| / |S - P0| and the section scaled
// by it about P0.
class CHalvikGetPoint_Scale : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint_Scale() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& Q) override {
    DrawCopyNote(dp, Q, m_copy);
    const double f = Q.DistanceTo(m_P0) / m_S.DistanceTo(m_P0);
    kit::CursorValueLabel(dp, Q, kit::FormatValueLabel(L"scale factor %f", f, -1));
    dp.DrawPoint(m_P0);
    dp.DrawPoint(Q);
    dp.DrawLine(m_P0, Q, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
    if (m_section && std::isfinite(f)) DrawMoved(dp, *m_section, ON_Xform::ScaleTransformation(m_P0, f));
  }

  const ON_Curve* m_section = nullptr;  // borrowed
  ON_3dPoint m_P0, m_S;
  bool m_copy = false;
};

// The rotate preview: the angle from S to the cursor about P0 and the
// section turned by it; a cursor where the angle cannot be measured shows
// the guides only.
class CHalvikGetPoint_Rotate : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint_Rotate() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& Q) override {
    DrawCopyNote(dp, Q, m_copy);
    double theta = 0.0;
    const bool measured = kit::AngleInPlane(ON_Plane(m_P0, m_T0), m_P0, m_S, Q, &theta);
    if (measured)
      kit::CursorValueLabel(dp, Q, kit::FormatValueLabel(L"rotation angle %f", theta * 180.0 / kPi, kLabelCut));
    dp.DrawPoint(m_S);
    dp.DrawPoint(Q);
    dp.DrawCircle(m_C);
    dp.DrawLine(m_P0, m_S, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
    dp.DrawLine(m_P0, Q, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
    if (!measured || !m_section) return;
    std::unique_ptr<ON_Curve> c(m_section->DuplicateCurve());
    if (c && c->Rotate(theta, m_T0, m_P0)) dp.DrawCurve(*c, ON_Color::UnsetColor, 0, 0);
  }

  const ON_Curve* m_section = nullptr;  // borrowed
  ON_3dVector m_T0;
  ON_3dPoint m_P0, m_S;
  ON_Circle m_C;
  bool m_copy = false;
};

namespace {

// One run's state: the document, the pass curve and the mode.
struct Run {
  CRhinoDoc* doc = nullptr;
  const ON_Curve* pass = nullptr;
  int mode = kMove;
};

// How a mode loop ended.
enum class LoopEnd {
  mode_changed,  // the "Mode" option was picked at the object prompt
  finished,      // Enter, Escape or a failed anchor: the command ends
};

// The anchor of a picked section, with the reference circle when asked.
// Prints the failure and returns false when there is none.
bool AnchorOf(const Run& run, const CRhinoObjRef& ref, bool with_circle, kit::PassAnchor* anchor) {
  const ON_Curve* section = ref.Curve();
  if (!section || kit::PassCurveAnchor(*section, *run.pass, run.doc->AbsoluteTolerance(), anchor) !=
                      kit::AnchorOutcome::found) {
    PrintTooShort();
    return false;
  }
  if (!with_circle) return true;
  ON_BoundingBox box;
  if (!ref.Object() || !ref.Object()->GetTightBoundingBox(box) || !kit::AnchorReferenceCircle(box, anchor)) {
    PrintTooShort();
    return false;
  }
  return true;
}

// A picked curve object is transformed in place (copy: a transformed copy
// with its attributes is added); a picked edge gives a new curve and its
// owner stays unchanged.
void ApplyToPicked(CRhinoDoc& doc, const CRhinoObjRef& ref, const ON_Xform& xf, bool copy) {
  const CRhinoObject* object = ref.Object();
  if (object && object->ObjectType() == ON::curve_object) {
    doc.TransformObject(ref, xf, !copy, false, false);
    return;
  }
  const ON_Curve* curve = ref.Curve();
  ON_NurbsCurve nurbs;
  if (curve && curve->GetNurbForm(nurbs) && nurbs.Transform(xf)) doc.AddCurveObject(nurbs);
}

// The mode's value from Kibrebrias_Info (kept when it cannot be read).
double ReadValue(long slot, double value) {
  double v[2] = {value, value};
  kit::PublicInfoFile(kInfoFile).Read(v, slot == kScaleSlot ? 1 : 2,
                                      kit::Text(L"Failed to read Kibrebrias_Info.", L"Kibrebrias_Infoの読み込みに失敗しました。"));
  return slot == kScaleSlot ? v[0] : v[1];
}

void WriteValue(long slot, double value) {
  kit::PublicInfoFile(kInfoFile).WriteAt(slot, &value, 1,
                                         kit::Text(L"Failed to make Kibrebrias_Info.", L"Kibrebrias_Infoの作成に失敗しました。"));
}

// The value prompts of one picked section in a move mode. False when the
// command ends (there is no anchor).
bool MoveSection(const Run& run, const CRhinoObjRef& ref) {
  kit::PassAnchor a;
  if (!AnchorOf(run, ref, false, &a)) return false;
  const ON_Curve* section = ref.Curve();
  bool copy = false;
  for (;;) {
    std::unique_ptr<CHalvikGetPoint_Move> gp;
    if (run.mode == kMoveOnRing)
      gp = std::make_unique<CHalvikGetPoint_RingMove>();
    else if (run.mode == kMoveFreeForm)
      gp = std::make_unique<CHalvikGetPoint_RingMoveFF>();
    else
      gp = std::make_unique<CHalvikGetPoint_Move>();
    gp->m_section = section;
    gp->m_pass = run.pass;
    gp->m_T0 = a.T0;
    gp->m_P0 = a.P0;
    gp->m_copy = copy;
    gp->AcceptNumber(true, true);
    gp->Constrain(*run.pass, false);
    AddCopyToggle(*gp, &copy);
    gp->SetCommandPrompt(kit::Text(L"New location of curve", L"マウスを移動してクリック"));
    const CRhinoGet::result r = gp->GetPoint();
    if (r == CRhinoGet::option) continue;
    if (r != CRhinoGet::point) return true;  // a number, Enter or Escape: nothing changes
    ON_3dPoint P1;
    ON_3dVector T1;
    std::unique_ptr<ON_Curve> moved(section->DuplicateCurve());
    if (moved && PassPointNear(*run.pass, gp->Point(), &P1, &T1) &&
        moved->Transform(kit::PassMoveTransform(MoveOf(run.mode), a.T0, a.P0, T1, P1))) {
      if (run.doc->AddCurveObject(*moved) && !copy && ref.Object() &&
          ref.Object()->ObjectType() == ON::curve_object)
        run.doc->DeleteObject(ref, true, false);
    }
    run.doc->Redraw();
    if (!copy) return true;
  }
}

// The factor prompt of a Scale pick, then the scale of every picked
// section about its own anchor. False when the command ends.
bool ScaleSections(const Run& run, const CRhinoGetObject& go, double* V) {
  kit::PassAnchor a;
  if (!AnchorOf(run, go.Object(0), true, &a)) return false;
  *V = ReadValue(kScaleSlot, *V);
  bool copy = false;
  for (;;) {
    CHalvikGetPoint_Scale gp;
    gp.m_section = go.Object(0).Curve();
    gp.m_P0 = a.P0;
    gp.m_S = a.S;
    gp.m_copy = copy;
    gp.SetDefaultNumber(*V);
    gp.AcceptNumber(true, true);
    gp.Constrain(a.L);
    AddCopyToggle(gp, &copy);
    gp.SetCommandPrompt(kit::Text(L"Scale factor or move mouse and click.Default scale factor",
                                  L"マウスを移動してクリック、数値入力する場合は倍率を入力。デフォルトの倍率:"));
    const CRhinoGet::result r = gp.GetPoint();
    if (r == CRhinoGet::option) continue;
    if (r == CRhinoGet::number || r == CRhinoGet::point) {
      *V = r == CRhinoGet::number ? gp.Number() : gp.Point().DistanceTo(a.P0) / a.R;
      ApplyToPicked(*run.doc, go.Object(0), ON_Xform::ScaleTransformation(a.P0, *V), copy);
      for (int i = 1; i < go.ObjectCount(); i++) {
        kit::PassAnchor other;
        if (!AnchorOf(run, go.Object(i), false, &other)) return false;  // the file is not written
        ApplyToPicked(*run.doc, go.Object(i), ON_Xform::ScaleTransformation(other.P0, *V), copy);
      }
      run.doc->Redraw();
    }
    WriteValue(kScaleSlot, *V);
    return true;
  }
}

// The angle prompt of a Rotate pick and the rotation. False when the
// command ends.
bool RotateSection(const Run& run, const CRhinoObjRef& ref, double* V) {
  kit::PassAnchor a;
  if (!AnchorOf(run, ref, true, &a)) return false;
  *V = ReadValue(kRotateSlot, *V);
  bool copy = false;
  for (;;) {
    CHalvikGetPoint_Rotate gp;
    gp.m_section = ref.Curve();
    gp.m_T0 = a.T0;
    gp.m_P0 = a.P0;
    gp.m_S = a.S;
    gp.m_C = a.C;
    gp.m_copy = copy;
    gp.AcceptNumber(true, true);
    gp.SetDefaultNumber(*V);
    gp.Constrain(a.C);
    AddCopyToggle(gp, &copy);
    gp.SetCommandPrompt(kit::Text(L"Rotation angle or move mouse and click.Default angle",
                                  L"マウスを移動してクリック、数値入力する場合は回転角度を入力して、Enterキー。デフォルトangle"));
    const CRhinoGet::result r = gp.GetPoint();
    if (r == CRhinoGet::option) continue;
    double radians = 0.0;
    if (r == CRhinoGet::number) {
      constexpr double kFullTurn = 360.0;
      double degrees = gp.Number();
      *V = degrees;
      if (degrees < -kFullTurn || degrees > kFullTurn) continue;  // asked again, offering it
      if (degrees < 0.0) degrees += kFullTurn;
      *V = degrees;
      radians = degrees * kPi / 180.0;
    } else if (r == CRhinoGet::point) {
      // A point where no angle can be measured is refused and asked again.
      if (!kit::AngleInPlane(ON_Plane(a.P0, a.T0), a.P0, a.S, gp.Point(), &radians)) continue;
      *V = radians * 180.0 / kPi;
    } else {
      WriteValue(kRotateSlot, *V);
      return true;
    }
    ApplyToPicked(*run.doc, ref, ON_Xform::RotationTransformation(radians, a.T0, a.P0), copy);
    run.doc->Redraw();
    WriteValue(kRotateSlot, *V);
    return true;
  }
}

// The object prompt of the current mode, asked again after each finished
// value prompt sequence.
LoopEnd ModeLoop(Run& run) {
  // Each time Scale or Rotate is entered its value starts at 1 or 0.
  double V = run.mode == kScale ? 1.0 : 0.0;
  for (;;) {
    CRhinoGetObject go;
    go.SetGeometryFilter(ON::curve_object);
    go.EnablePreSelect(false, true);
    AddModeList(go, run.mode);
    switch (run.mode) {
      case kScale: go.SetCommandPrompt(kit::Text(L"Select curves to scale", L"拡大・縮小させる曲線を選択")); break;
      case kRotate: go.SetCommandPrompt(kit::Text(L"Select curve to rotate", L"回転させる曲線を選択")); break;
      case kMoveFreeForm: go.SetCommandPrompt(kit::Text(L"Select curve to move", L"移動させる線を選択")); break;
      default: go.SetCommandPrompt(kit::Text(L"Select curve to move", L"移動させる曲線を選択")); break;
    }
    const CRhinoGet::result r = go.GetObjects(1, run.mode == kScale ? 0 : 1);
    if (r == CRhinoGet::option) {
      const int chosen = ChosenMode(go);
      if (chosen < 0) continue;
      run.mode = chosen;
      return LoopEnd::mode_changed;
    }
    if (r != CRhinoGet::object || go.ObjectCount() < 1) return LoopEnd::finished;
    bool goes_on = true;
    if (run.mode == kScale)
      goes_on = ScaleSections(run, go, &V);
    else if (run.mode == kRotate)
      goes_on = RotateSection(run, go.Object(0), &V);
    else
      goes_on = MoveSection(run, go.Object(0));
    run.doc->Redraw();
    if (!goes_on) return LoopEnd::finished;
  }
}

}  // namespace

CRhinoCommand::result CCommandKibrebrias::RunCommand(const CRhinoCommandContext& context) {
  // Every path ends with failure, a finished edit too.
  Run run;
  run.doc = kit::CommandDoc(context);
  if (!run.doc) return CRhinoCommand::failure;

  // The mode: anything but the list keeps Move.
  {
    CRhinoGetOption gm;
    gm.SetCommandPrompt(kit::Text(L"ModeChange", L"動作モード変更"));
    gm.AcceptNothing(true);
    AddModeList(gm, kMove);
    gm.GetOption();
    const int chosen = gm.Result() == CRhinoGet::option ? ChosenMode(gm) : -1;
    run.mode = chosen >= 0 ? chosen : kMove;
  }

  CRhinoGetObject gpass;
  gpass.EnablePreSelect(false, true);
  gpass.SetGeometryFilter(ON::curve_object);
  gpass.AcceptString(true);
  gpass.SetCommandPrompt(kit::Text(L"Select pass curve", L"パス曲線を選択。コマンドヘルプは'H'キー。"));
  for (;;) {
    const CRhinoGet::result r = gpass.GetObjects(1, 1);
    if (r == CRhinoGet::string) {
      HelpKey(gpass.String());
      continue;
    }
    if (r != CRhinoGet::object || gpass.ObjectCount() != 1) return CRhinoCommand::failure;
    break;
  }
  run.pass = gpass.Object(0).Curve();
  if (!run.pass) return CRhinoCommand::failure;

  while (ModeLoop(run) == LoopEnd::mode_changed) {
  }
  return CRhinoCommand::failure;
}
