// Theigriar: turns curves lying on a surface or polysurface into bands that
// stand across it: samples of each curve are pushed both ways along the
// base's face normals by a signed distance, a curve is interpolated through
// each set, and the outer curve, the picked curve and the inner curve are
// lofted into one surface.
#include <memory>
#include <vector>

#include "kit/rings/loft_preset.h"
#include "kit/shell/help_prompt.h"
#include "kit/sweeps/axis_distance_pick.h"

class CCommandTheigriar : public kit::ShellCommand {
 public:
  CCommandTheigriar() : kit::ShellCommand("Theigriar") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Theigriar)

namespace {

constexpr int kDefaultSamples = 15;
constexpr int kMinSamples = 4, kMaxSamples = 1000;
constexpr int kPeriodicChordKnots = 3;  // the interpolation's knot style: chord lengths, closed periodic

// The outer and inner curves of one band: k samples of the curve (the
// domain's end not sampled) pushed by +d and -d along the normal of the base
// face nearest to each; samples nearest an edge or a vertex are dropped.
// Null curves when an interpolation fails.
struct BandCurves {
  std::unique_ptr<ON_NurbsCurve> outer, inner;
};

BandCurves OffsetCurves(const ON_Curve& curve, const ON_Brep& base, int k, double d) {
  BandCurves band;
  ON_3dPointArray outer, inner;
  const ON_Interval dom = curve.Domain();
  for (int i = 0; i < k; i++) {
    const ON_3dPoint p = curve.PointAt(dom[0] + (dom[1] - dom[0]) / k * i);
    ON_COMPONENT_INDEX ci;
    double u = 0, v = 0;
    if (!RhinoBrepClosestPoint(base, p, &ci, &u, &v, nullptr, 0.0)) continue;
    if (ci.m_type != ON_COMPONENT_INDEX::brep_face) continue;
    const ON_BrepFace* face = base.Face(ci.m_index);
    if (!face || !face->SurfaceOf()) continue;
    const ON_3dVector n = face->SurfaceOf()->NormalAt(u, v);
    outer.Append(p + n * d);
    inner.Append(p - n * d);
  }
  if (outer.Count() == 0) return band;
  if (curve.IsClosed()) {
    outer.Append(outer[0]);
    inner.Append(inner[0]);
  }
  band.outer.reset(RhinoInterpCurve(3, outer, nullptr, nullptr, kPeriodicChordKnots));
  band.inner.reset(RhinoInterpCurve(3, inner, nullptr, nullptr, kPeriodicChordKnots));
  if (!band.outer || !band.inner) band = BandCurves();
  return band;
}

// Adds the band of one curve; false when nothing was added.
bool AddBand(CRhinoDoc& doc, const ON_Curve& curve, const ON_Brep& base, int k, double d) {
  BandCurves band = OffsetCurves(curve, base, k, d);
  if (!band.outer) return false;
  kit::LoftPreset loft({band.outer.get(), &curve, band.inner.get()}, kit::kSolidLoftType);
  std::vector<std::unique_ptr<ON_NurbsSurface>> surfaces = loft.Surfaces();
  if (surfaces.size() != 1) return false;
  return doc.AddSurfaceObject(*surfaces[0]) != nullptr;
}

// The distance prompt's preview: the outer and inner curves of every band
// for the cursor's distance, the label, the line and the two points.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) override {
    const double a = axis.LabelDistance(pt);
    for (const ON_Curve* curve : curves) {
      if (!curve || !base) continue;
      BandCurves band = OffsetCurves(*curve, *base, samples, a);
      if (band.outer) dp.DrawCurve(*band.outer, ON_Color::UnsetColor, 0, 0);
      if (band.inner) dp.DrawCurve(*band.inner, ON_Color::UnsetColor, 0, 0);
    }
    kit::DrawAxisDistance(dp, axis, pt, ON_Color::UnsetColor);
    CRhinoGetPoint::DynamicDraw(dp, pt);
  }

  int samples = kDefaultSamples;
  const ON_Brep* base = nullptr;        // the document's
  std::vector<const ON_Curve*> curves;  // the picked curves (the document's)
  kit::DistanceAxis axis;
};

}  // namespace

CRhinoCommand::result CCommandTheigriar::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::curve_object);
  go.SetGeometryAttributeFilter(CRhinoGetObject::wire_curve);
  go.SetCommandPrompt(kit::Text(L"Select curves to Extrude",
                                L"曲線を選択。メッシュエッジは選択しないでください。コマンドヘルプは'H'キー。"));
  if (!kit::GetObjectsWithHelpKey(go, *this, 1, 0)) return CRhinoCommand::failure;

  CRhinoGetObject gb;
  gb.SetGeometryFilter(ON::surface_object | ON::polysrf_filter);
  gb.SetCommandPrompt(kit::Text(L"Select base surface or polysurface",
                                L"ベースとなるサーフェス、または、ポリサーフェスを選択"));
  if (gb.GetObjects(1, 1) != CRhinoGet::object) return CRhinoCommand::cancel;
  const ON_Brep* base = gb.Object(0).Brep();
  if (!base) return CRhinoCommand::failure;

  std::vector<const ON_Curve*> curves;
  for (int i = 0; i < go.ObjectCount(); i++) curves.push_back(go.Object(i).Curve());
  const ON_3dPoint centre = kit::CurvesCentre(curves);
  ON_3dVector u;
  if (!curves[0] || !kit::CurveOwnNormal(*curves[0], &u) || !u.Unitize())
    return CRhinoCommand::failure;  // no plane and no view: no axis
  const kit::DistanceAxis axis = kit::DistanceAxis::Through(centre, u);

  int samples = kDefaultSamples;
  double d = 0;
  for (;;) {
    CHalvikGetPoint gp;
    gp.samples = samples;
    gp.base = base;
    gp.curves = curves;
    gp.axis = axis;
    kit::PrepareAxisDistancePick(gp, axis);
    gp.AcceptString(true);
    gp.AddCommandOptionInteger(
        CRhinoCommandOptionName(L"NumberOfCtrlPoints", kit::Text(L"NumberOfCtrlPoints", L"コントロールポイント数")),
        &samples, kit::Text(L"Number of control points", L"コントロールポイント数"), kMinSamples, kMaxSamples);
    gp.SetCommandPrompt(kit::Text(
        L"Distance or click origin point on CPlan. then move mouse and click",
        L"目で見て確認する場合は、CPlan上の適当なところをクリック、数値入力する場合は、移動距離を入力して、Enterキーを押してください"));
    const CRhinoGet::result r = gp.GetPoint(nullptr, false);
    if (r == CRhinoGet::option) continue;
    if (!kit::AxisDistancePick(gp, r, axis, &d)) return CRhinoCommand::nothing;
    break;
  }

  for (const ON_Curve* curve : curves)
    if (curve) AddBand(*doc, *curve, *base, samples, d);
  doc->Redraw();
  return CRhinoCommand::success;
}
