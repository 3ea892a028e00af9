// Thibreil: measures an upright ring's inner and outer radius with test
// cylinders about world Y and captures the ring with a flat control surface
// on its front face, from just inside the hole to just outside the band.
// Its prompt exists in Japanese only.
#include <cmath>
#include <memory>

#include "kit/rings/loft_preset.h"
#include "kit/grips/morph_controls.h"
#include "kit/rings/ring_probe.h"
#include "kit/shell/shell.h"

class CCommandThibreil : public kit::ShellCommand {
 public:
  CCommandThibreil() : kit::ShellCommand("Thibreil") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Thibreil)

namespace {

const wchar_t* const kPrompt = L"編集するリングを選択。コマンドヘルプは'H'キー。";
const wchar_t* const kPointCountName = L"コントロールポイント数";
const wchar_t* const kNotCentred = L"リング穴の中心が中央に来るように上向きで配置してください。\n";

// What became of one ring: captured, left without a control because the
// loft gave nothing, or left without one because a probe found no hit.
enum class Built { control, no_loft, not_centred };

Built CaptureWithControlSurface(CRhinoDoc& doc, const CRhinoObject& object, const ON_Brep& ring, int point_count) {
  const double tol = doc.AbsoluteTolerance();
  const kit::ProbeHit inner = kit::RingRadiusProbe(ring, kit::kInnerProbe, tol, kit::ProbeHitRule::success_and_curves);
  const kit::ProbeHit outer = kit::RingRadiusProbe(ring, kit::kOuterProbe, tol, kit::ProbeHitRule::success_and_curves);
  // A run without a hit has no circle to give: the ring is not standing
  // about the Y axis, or its hole is beyond the probe's reach.
  if (!inner.hit || !outer.hit) return Built::not_centred;
  const ON_3dPoint A = inner.base;

  // Each circle rebuilt periodic with point_count distinct points, so the
  // straight loft between them closes round the ring without a doubled
  // seam row.
  const ON_ArcCurve inner_circle(kit::ProbeCircle(A, inner.radius - 0.1));
  const ON_ArcCurve outer_circle(kit::ProbeCircle(A, outer.radius + 0.1));
  std::unique_ptr<ON_NurbsCurve> inner_curve(RhinoRebuildCurve(&inner_circle, 3, point_count));
  std::unique_ptr<ON_NurbsCurve> outer_curve(RhinoRebuildCurve(&outer_circle, 3, point_count));
  if (!inner_curve || !outer_curve) return Built::no_loft;
  kit::LoftPreset loft(*inner_curve, *outer_curve);
  std::unique_ptr<ON_NurbsSurface> control = loft.FirstSurface();
  if (!control) return Built::no_loft;
  // Round the ring first, row 0 turned to the bottom (its angle from -Z
  // towards +X taken back by a turn about Y).
  control->Transpose();
  ON_3dPoint first;
  if (!control->GetCV(0, 0, first)) return Built::no_loft;
  control->Rotate(std::atan2(first.x - A.x, A.z - first.z), ON_3dVector(0, 1, 0), A);

  auto* record = new ON_MorphControl();
  record->m_kind = ON_MorphControl::surface_control;
  record->m_surface[ON_MorphControl::rest] = *control;
  record->m_surface[ON_MorphControl::current] = *control;
  if (!kit::MorphControlCapture(doc, record, {&object})) return Built::no_loft;
  return Built::control;
}

}  // namespace

CRhinoCommand::result CCommandThibreil::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  int point_count = 6;
  CRhinoGetObject go;
  go.SetGeometryFilter(ON::surface_object | ON::polysrf_filter);
  go.AcceptString(true);
  for (;;) {
    go.SetCommandPrompt(kPrompt);
    go.ClearCommandOptions();
    go.AddCommandOptionInteger(CRhinoCommandOptionName(L"PointCount", kPointCountName), &point_count,
                               kPointCountName, 4, 100);
    const CRhinoGet::result r = go.GetObjects(1, 1);
    if (r == CRhinoGet::option) {
      if (point_count <= 3) point_count = 4;
      continue;
    }
    if (r == CRhinoGet::string) {
      HelpKey(go.String());
      continue;
    }
    if (r != CRhinoGet::object) return CRhinoCommand::nothing;
    break;
  }
  if (go.ObjectCount() < 1) return CRhinoCommand::failure;
  const CRhinoObject* object = go.Object(0).Object();
  const ON_Brep* ring = go.Object(0).Brep();
  if (!object || !ring) return CRhinoCommand::failure;

  const Built built = CaptureWithControlSurface(*doc, *object, *ring, point_count);
  doc->Redraw();
  if (built == Built::not_centred) {
    RhinoApp().Print(L"%ls", kNotCentred);
    return CRhinoCommand::failure;
  }
  return CRhinoCommand::success;  // a loft that gives nothing leaves the ring as it is
}
