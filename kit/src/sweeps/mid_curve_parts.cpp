// Parts built on the average curve of two rails (see
// kit/sweeps/mid_curve_parts.h).
#include "kit/sweeps/mid_curve_parts.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <vector>

#include "kit/rings/loft_preset.h"
#include "kit/sweeps/rail_layout.h"
#include "kit/sweeps/two_rails.h"
#include "kit/transforms/drag.h"

namespace kit {

namespace {

// Lower and upper bounds for the control-point count prompt, which offers the larger CV count of
// the two rails as its default.
constexpr int kLeastCount = 4;
constexpr int kMostCount = 1000;
// Knot style passed to RhinoInterpCurve when the closed cross curve is interpolated through its
// five points.
constexpr int kPeriodicChordKnots = 3;

// Chooses the English or the Japanese text of a pair through Text.
const wchar_t* Pick(const MidPartText& t) { return Text(t.english, t.japanese); }

// The command's own preview getter: the pushed copies and the drag label.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  // Keeps pointers to the upper and lower copies, whose CVs it rewrites on every draw; lower is
  // null for a one-sided style, and the referenced style must outlive the getter.
  CHalvikGetPoint(const MidPartStyle& style, const MidPushRule& rule, ON_NurbsCurve* upper, ON_NurbsCurve* lower,
                  const ON_Surface* base, const ON_NurbsCurve* mid, const ON_3dPoint& reference)
      : m_style(style), m_rule(rule), m_upper(upper), m_lower(lower), m_base(base), m_mid(mid),
        m_reference(reference) {}
  ~CHalvikGetPoint() override = default;

  // The drag value of the reference point and P.
  double DragValue(const ON_3dPoint& P) const {
    // A two-sided style drags by unsigned distance from the reference point, while a one-sided
    // style uses SignedDragDistance so the push can go either way.
    return m_style.two_sided ? m_reference.DistanceTo(P) : SignedDragDistance(m_reference, P);
  }

  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    const double v = DragValue(P);
    wchar_t text[64];
    std::swprintf(text, 64, L"moving distance %f", v);
    // Cuts the label after style.label_cut characters, capped at 63 so the terminator stays inside
    // the 64-wide buffer; a cut of 21 keeps the 16 characters of "moving distance " plus the first
    // 5 of the number, such as "12.34".
    text[std::min<size_t>((size_t)m_style.label_cut, 63)] = 0;
    CursorValueLabel(dp, P, text);
    dp.DrawLine(m_reference, P, m_style.white_line ? ON_Color(255, 255, 255) : ON_Color::UnsetColor);
    // Applies the same push that the command applies once the point is picked, so the preview
    // curves match the final result for this drag value.
    PushAlongBase(*m_mid, *m_base, v, m_rule, m_upper, m_lower);
    dp.DrawCurve(*m_upper);
    if (m_lower) dp.DrawCurve(*m_lower);
    CRhinoGetPoint::DynamicDraw(dp, P);
  }

 private:
  const MidPartStyle& m_style;
  MidPushRule m_rule;
  ON_NurbsCurve* m_upper;
  ON_NurbsCurve* m_lower;
  const ON_Surface* m_base;
  const ON_NurbsCurve* m_mid;
  ON_3dPoint m_reference;
};

// Binds the Open_Edge toggle to *open_edge, so a change made at any prompt carries into the next
// prompt and into the push rule.
void AddOpenEdge(CRhinoGet& g, const MidPartStyle& style, bool* open_edge) {
  g.AddCommandOptionToggle(CRhinoCommandOptionName(L"Open_Edge", Text(L"Open_Edge", style.open_edge_name.japanese)),
                           CRhinoCommandOptionValue(L"No", L"No"), CRhinoCommandOptionValue(L"Yes", L"Yes"),
                           *open_edge, open_edge);
}

int CVCount(const ON_NurbsCurve& c) { return c.CVCount(); }

// The base surface across the sample pairs (closed loft when the mid curve
// is closed); null when the loft fails. *several: more than one surface came back.
std::unique_ptr<ON_NurbsSurface> BaseLoft(const std::vector<std::pair<ON_3dPoint, ON_3dPoint>>& pairs, bool closed,
                                          int count, bool* several) {
  std::vector<ON_NurbsCurve> lines;
  // For a closed mid curve the last sample pair is left out and the loft is asked to close itself
  // instead.
  const size_t n = closed ? pairs.size() - 1 : pairs.size();
  for (size_t j = 0; j < n; j++) {
    ON_NurbsCurve nc;
    ON_LineCurve(pairs[j].first, pairs[j].second).GetNurbForm(nc);
    lines.push_back(nc);
  }
  std::vector<const ON_Curve*> sections;
  // The pointers are taken only after lines is complete, so no later push_back can reallocate the
  // vector and leave them dangling.
  for (const ON_NurbsCurve& l : lines) sections.push_back(&l);
  LoftPreset loft(sections, kSolidLoftType, closed, count);
  std::vector<std::unique_ptr<ON_NurbsSurface>> surfaces = loft.Surfaces();
  *several = surfaces.size() > 1;
  if (surfaces.empty()) return nullptr;
  // Only the first surface is kept; *several has already told the caller whether any others were
  // dropped.
  return std::move(surfaces[0]);
}

}  // namespace

// The move is limited only at the first and last CV of open rails when Open_Edge is off, to half
// the gap between the rail ends on that side. With gap_start 4 and d 3, CV 0 moves 2; with d -3 it
// moves -2 when limit_negative is set and -3 otherwise; interior CVs always move d.
double EndLimitedMove(double d, int i, int c, const MidPushRule& rule) {
  if (rule.open_edge || rule.rails_closed || (i != 0 && i != c - 1)) return d;
  const double half = (i == 0 ? rule.gap_start : rule.gap_end) / 2.0;
  if (d > half) return half;
  if (rule.limit_negative && d < -half) return -half;
  return d;
}

// Each mid CV is offset along the base normal at its closest surface point. Upper, and lower when
// given, must have at least as many CVs as mid, which holds because both start as copies of it.
void PushAlongBase(const ON_NurbsCurve& mid, const ON_Surface& base, double d, const MidPushRule& rule,
                   ON_NurbsCurve* upper, ON_NurbsCurve* lower) {
  const int c = mid.CVCount();
  // At the first CV both previous points are the origin, so the two distances tie and no swap
  // happens there.
  ON_3dPoint prev_upper(0, 0, 0), prev_lower(0, 0, 0);
  for (int i = 0; i < c; i++) {
    ON_3dPoint C;
    mid.GetCV(i, C);
    double s = 0, t = 0;
    base.GetClosestPoint(C, &s, &t);
    const ON_3dVector n = base.NormalAt(s, t);
    const double m = EndLimitedMove(d, i, c, rule);
    ON_3dPoint U = C + m * n;
    if (!lower) {
      upper->SetCV(i, U);
      continue;
    }
    ON_3dPoint L = C - m * n;
    // Swaps the pair when U lies nearer the previous lower CV, so each copy stays on its own side
    // if the normal direction flips between neighbouring CVs.
    if (U.DistanceTo(prev_upper) > U.DistanceTo(prev_lower)) std::swap(U, L);
    upper->SetCV(i, U);
    lower->SetCV(i, L);
    prev_upper = U;
    prev_lower = L;
  }
}

MidPartStyle ZoushiadundStyle() {
  return {true,
          {L"Open_Edge", L"両端をオープン"},
          {L"Both of them must be open or closed.", L"曲線は両方とも開いているか、または閉じていなければなりません。"},
          {L"Failed to build base_surface.", L"基準のサーフェスが生成できませんでした。"},
          {L"Failed to build surface.", L"ｻｰﾌｪｽの生成に失敗しました。"},
          21,
          true};
}

// This style leaves one text pair null; the base-surface failure is printed only when its English
// text is set, so here that failure is silent.
MidPartStyle GrudronesStyle() {
  return {false,
          {L"Open_Edge", L"両端をｵｰﾌﾟﾝ"},
          {L"Both rail-curves must be open or must be closed.",
           L"レール曲線は両方とも開いているか閉じていなければなりません。"},
          {nullptr, nullptr},
          {L"Failed to build surface.", L"サーフェスの生成に失敗しました。"},
          22,
          false};
}

// Runs in order: pick two rails, check that they match in openness, ask for the CV count, take a
// distance or a reference point, align the second rail, build the mid curve and base loft, drag if
// needed, push, then loft the sections.
CRhinoCommand::result RunMidCurvePart(const ShellCommand& command, CRhinoDoc& doc, const MidPartStyle& style) {
  bool open_edge = false;
  CRhinoObjRef picks[2];
  if (!PickTwoRails(command, Text(L"Select 2 rail-curves.Outer and larger curve select first",
                                L"２本の線を選択。外側の、もしくは、大きいほうの線を先に選ぶと、綺麗にできる確率が上がります。コマンドヘルプは'H'キー。"),
                         [&](CRhinoGet& g) { AddOpenEdge(g, style, &open_edge); }, picks))
    return CRhinoCommand::cancel;
  const ON_Curve* c1 = picks[0].Curve();
  const ON_Curve* c2 = picks[1].Curve();
  if (!c1 || !c2) return CRhinoCommand::cancel;
  // Mismatched rails print a message and end with success rather than failure.
  if (!SameOpenness(*c1, *c2)) {
    RhinoApp().Print(L"%ls", Pick(style.mixed_rails));
    doc.Redraw();
    return CRhinoCommand::success;
  }
  ON_NurbsCurve R1, R2;
  if (!c1->GetNurbForm(R1, 0.0) || !c2->GetNurbForm(R2, 0.0)) return CRhinoCommand::failure;

  int N = 0;
  // Choosing the Open_Edge option returns CRhinoGet::option, so the prompt repeats until a number
  // is given or the prompt is left.
  for (;;) {
    CRhinoGetInteger gi;
    gi.SetCommandPrompt(Text(L"Number of control points.Set more control points,better result.",
                             L"コントロールポイント数の目安を入力。部分的に方向が逆になる場合は、この数値を多めにします。"));
    gi.SetDefaultNumber(std::max(CVCount(R1), CVCount(R2)));
    gi.SetLowerLimit(kLeastCount);
    gi.SetUpperLimit(kMostCount);
    AddOpenEdge(gi, style, &open_edge);
    const CRhinoGet::result r = gi.GetInteger();
    if (r == CRhinoGet::option) continue;
    if (r != CRhinoGet::number) return CRhinoCommand::cancel;
    N = gi.Number();
    break;
  }

  const wchar_t* distance_prompt =
      Text(L"Distance or click origin point on CPlan. then move mouse and click",
           L"目で見て確認する場合は、CPlan上の適当なところをクリック、数値入力する場合は、移動距離を入力して、Enterキーを押してください");
  // d stays 0 when a point is clicked, and a typed 0 leaves it at 0 too; either way the later
  // dragging step runs.
  double d = 0;
  ON_3dPoint reference(0, 0, 0);
  {
    CRhinoGetPoint gp;
    gp.SetCommandPrompt(distance_prompt);
    gp.AcceptNumber(true, true);
    const CRhinoGet::result r = gp.GetPoint();
    if (r == CRhinoGet::number) {
      d = gp.Number();
    } else if (r == CRhinoGet::point) {
      reference = gp.Point();
    } else {
      doc.Redraw();
      return CRhinoCommand::success;
    }
  }

  // SameOpenness has already made R2 match, so R1 alone decides the alignment form and the rule.
  const bool closed = R1.IsClosed();
  std::unique_ptr<ON_NurbsCurve> aligned =
      RailPairAlign(R1, R2, closed ? RailAlignForm::kSeamThenStartTangent : RailAlignForm::kEndDistances);
  if (!aligned) return CRhinoCommand::failure;
  R2 = *aligned;
  MidPushRule rule;
  rule.rails_closed = closed;
  rule.open_edge = open_edge;
  rule.limit_negative = !style.two_sided;
  // Closed rails leave the gaps at their defaults, which EndLimitedMove never reads because
  // rails_closed returns d first.
  if (!closed) {
    rule.gap_start = R1.PointAtStart().DistanceTo(R2.PointAtStart());
    rule.gap_end = R1.PointAtEnd().DistanceTo(R2.PointAtEnd());
  }
  std::vector<std::pair<ON_3dPoint, ON_3dPoint>> pairs;
  // pairs receives the rail sample pairs that BaseLoft turns into the lines of the base surface.
  std::unique_ptr<ON_NurbsCurve> mid = RailMidCurve(R1, R2, MidCurveForm::kEqualParameter, N, &pairs);
  if (!mid) return CRhinoCommand::failure;
  // Both copies start as the mid curve so that their CV count matches what PushAlongBase sets.
  ON_NurbsCurve upper(*mid), lower(*mid);

  bool several = false;
  std::unique_ptr<ON_NurbsSurface> base = BaseLoft(pairs, mid->IsClosed(), N, &several);
  if (!base) {
    if (style.base_failure.english) RhinoApp().Print(L"%ls", Pick(style.base_failure));
    return CRhinoCommand::failure;
  }
  // When more than one surface comes back, a message box appears and the first surface is still
  // used.
  if (several) MessageBox(nullptr, L"surface_list count is over 2.", L"Internal Error!!!", MB_OK);

  ON_NurbsCurve* lower_copy = style.two_sided ? &lower : nullptr;
  if (d == 0.0) {
    CHalvikGetPoint gp(style, rule, &upper, lower_copy, base.get(), mid.get(), reference);
    gp.SetCommandPrompt(distance_prompt);
    gp.AcceptNumber(true, true);
    const CRhinoGet::result r = gp.GetPoint();
    if (r == CRhinoGet::number) {
      d = gp.Number();
    } else if (r == CRhinoGet::point) {
      // The clicked point is turned into a distance the same way as in the preview, so the printed
      // value matches what was shown.
      d = gp.DragValue(gp.Point());
      RhinoApp().Print(L"MovingDistance is %f\n", d);
    } else {
      doc.Redraw();
      return CRhinoCommand::success;
    }
  }
  PushAlongBase(*mid, *base, d, rule, &upper, lower_copy);
  if (style.two_sided) {
    doc.AddCurveObject(upper);
    doc.AddCurveObject(lower);
  }
  // The base surface is released here because only the pushed curves are needed after this point.
  base.reset();
  // The cross curve is a closed loop that starts at the midpoint of lower and steps to the closest
  // point on R1, then upper, then R2, and returns to the start.
  if (style.two_sided) {
    const ON_3dPoint Q0 = lower.PointAt(lower.Domain().Mid());
    double t = 0;
    R1.GetClosestPoint(Q0, &t);
    const ON_3dPoint Q1 = R1.PointAt(t);
    upper.GetClosestPoint(Q1, &t);
    const ON_3dPoint Q2 = upper.PointAt(t);
    R2.GetClosestPoint(Q2, &t);
    const ON_3dPoint Q3 = R2.PointAt(t);
    ON_3dPointArray q;
    for (const ON_3dPoint& p : {Q0, Q1, Q2, Q3, Q0}) q.Append(p);
    std::unique_ptr<ON_NurbsCurve> cross(RhinoInterpCurve(3, q, nullptr, nullptr, kPeriodicChordKnots));
    if (cross) doc.AddCurveObject(*cross);
  }
  std::vector<const ON_Curve*> sections;
  // The sections run around the part in order and the loft closes them, so the two-sided shape has
  // four sides and the one-sided shape three.
  if (style.two_sided)
    sections = {&lower, &R1, &upper, &R2};
  else
    sections = {&R1, &upper, &R2};
  LoftPreset loft(sections, kSolidLoftType, true);
  bool loft_ok = false;
  std::vector<std::unique_ptr<ON_NurbsSurface>> surfaces = loft.Surfaces(&loft_ok);
  if (!loft_ok) {
    RhinoApp().Print(L"%ls", Pick(style.final_failure));
    return CRhinoCommand::failure;
  }
  // A surface is added only when exactly one comes back; more than one is ignored, and the command
  // still reports success.
  if (surfaces.size() == 1) doc.AddSurfaceObject(*surfaces[0]);
  doc.Redraw();
  return CRhinoCommand::success;
}

}  // namespace kit
