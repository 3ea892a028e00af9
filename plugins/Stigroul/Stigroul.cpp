// Stigroul: puts a near-kink into a cubic curve at each clicked point: a
// knot there (or at an existing knot near it) and two more at a small fixed
// spacing, so the curve keeps its shape but gains closely spaced control
// points that can later be bent sharply. The preview marks every knot and,
// in red, the knot a click would attach to.
#include <cmath>

#include "kit/shell/shell.h"

namespace {

// Settings of one run: their ranges.
constexpr double kThresholdMin = 0.01, kThresholdMax = 100.0;
constexpr double kSpacingMin = 0.001, kSpacingMax = 0.1;
// The attach mark: red, size 5, the host's point style 51.
constexpr int kMarkSize = 5, kMarkStyle = 51;

// Index of the knot nearest t (the first one on equal distances), -1 for none.
int NearestKnot(const ON_NurbsCurve& nc, double t) {
  int best = -1;
  for (int i = 0; i < nc.KnotCount(); i++)
    if (best < 0 || std::fabs(nc.Knot(i) - t) < std::fabs(nc.Knot(best) - t)) best = i;
  return best;
}

// Three knots within 2d of each other at the clicked parameter t: attached
// to the nearest knot closer than a, else a new knot at t, then two more at
// spacing d on the side that stays in the domain. Knot insertions that the
// curve refuses are left as they are.
void PlaceKnots(ON_NurbsCurve& nc, double t, double a, double d) {
  const int nearest = NearestKnot(nc, t);
  if (nearest < 0) return;
  const double k = nc.Knot(nearest);
  const ON_Interval dom = nc.Domain();
  double w = t;
  if (std::fabs(k - t) < a) w = k;
  else nc.InsertKnot(t, 1);
  if (dom[0] > w - d) {
    nc.InsertKnot(w + d, 1);
    nc.InsertKnot(w + 2 * d, 1);
  } else if (dom[1] < w + d) {
    nc.InsertKnot(w - d, 1);
    nc.InsertKnot(w - 2 * d, 1);
  } else {
    nc.InsertKnot(w - d, 1);
    nc.InsertKnot(w + d, 1);
  }
}

// The point prompt's preview: the knot points, the knot a click would
// attach to (red), the cursor.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) override {
    for (const ON_3dPoint& p : m_knot_points) dp.DrawPoint(p);
    double t = 0.0;
    if (m_curve.GetClosestPoint(pt, &t)) {
      const int k = NearestKnot(m_curve, t);
      if (k >= 0 && std::fabs(m_curve.Knot(k) - t) < m_threshold)
        dp.DrawPoint(m_curve.PointAt(m_curve.Knot(k)), kMarkSize, kMarkStyle, ON_Color(255, 0, 0));
    }
    dp.DrawPoint(pt);
    if (CRhinoDoc* doc = RhinoApp().ActiveDoc()) doc->Redraw();
  }

  double m_threshold = 0.3;
  int m_knot_count = 0;
  ON_NurbsCurve m_curve;
  ON_3dPointArray m_knot_points;
};

}  // namespace

class CCommandStigroul : public kit::ShellCommand {
 public:
  CCommandStigroul() : kit::ShellCommand("Stigroul") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Stigroul)

CRhinoCommand::result CCommandStigroul::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  double threshold = 0.3, spacing = 0.01;
  const bool ja = kit::IsJapanese();
  auto add_options = [&](CRhinoGet& get) {
    get.AddCommandOptionNumber(
        CRhinoCommandOptionName(L"AttachNearKnotThresholdNumber",
                                ja ? L"既存のノットにアタッチする数値差" : L"AttachNearKnotThresholdNumber"),
        &threshold, kit::Text(L"Attach near knot threshold number", L"数値差を入力"), false, kThresholdMin,
        kThresholdMax);
    get.AddCommandOptionNumber(
        CRhinoCommandOptionName(L"DeviationNumber", ja ? L"ノットの偏差" : L"DeviationNumber"), &spacing,
        kit::Text(L"Deviation number", L"ノットの偏差を入力"), false, kSpacingMin, kSpacingMax);
  };

  CRhinoGetObject go;
  go.SetCommandPrompt(kit::Text(L"Select degree-3 Curve to add kink",
                                L"キンクを追加する次数３の曲線を選択。コマンドヘルプは'H'キー。"));
  go.SetGeometryFilter(ON::curve_object);
  go.SetGeometryAttributeFilter(CRhinoGetObject::wire_curve);
  go.AcceptString(true);
  for (;;) {
    go.ClearCommandOptions();
    add_options(go);
    const CRhinoGet::result r = go.GetObjects(1, 1);
    if (r == CRhinoGet::option) continue;
    if (r == CRhinoGet::string) {
      HelpKey(go.String());
      continue;
    }
    if (r != CRhinoGet::object || go.ObjectCount() < 1) return CRhinoCommand::failure;
    break;
  }
  CRhinoObjRef ref = go.Object(0);
  const ON_Curve* picked = ref.Curve();
  if (!picked) return CRhinoCommand::failure;
  if (picked->Degree() != 3) {
    RhinoApp().PrintText(ON_wString(kit::Text(L"Curve must be degree 3.\n", L"次数３の曲線を選択してください。\n")).ToUtf8());
    return CRhinoCommand::failure;
  }

  for (;;) {
    const ON_Curve* current = ref.Curve();
    ON_NurbsCurve nc;
    if (!current || !current->GetNurbForm(nc, 0.0)) return CRhinoCommand::failure;
    CHalvikGetPoint gp;
    gp.m_threshold = threshold;
    gp.m_knot_count = nc.KnotCount();
    gp.m_curve = nc;
    for (int i = 0; i < nc.KnotCount(); i++) gp.m_knot_points.Append(nc.PointAt(nc.Knot(i)));
    gp.Constrain(*current, false);
    gp.SetCommandPrompt(kit::Text(L"Point on curve to add a kink", L"キンクを追加する位置を曲線上で指定"));
    CRhinoGet::result r;
    for (;;) {
      gp.ClearCommandOptions();
      add_options(gp);
      r = gp.GetPoint(nullptr, false);
      if (r != CRhinoGet::option) break;
      gp.m_threshold = threshold;
    }
    if (r != CRhinoGet::point) return CRhinoCommand::failure;
    double t = 0.0;
    if (!gp.PointOnCurve(&t)) return CRhinoCommand::nothing;
    PlaceKnots(nc, t, threshold, spacing);
    CRhinoObject* replaced = doc->ReplaceObject(ref, nc);
    if (!replaced) return CRhinoCommand::failure;
    ref = CRhinoObjRef(replaced);
    doc->Redraw();
  }
}
