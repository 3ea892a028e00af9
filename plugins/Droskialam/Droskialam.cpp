// Droskialam: extrudes several curves at once, each along its own mean
// normal, by one signed distance typed or picked on an axis that follows the
// last picked curve's normal; both sides by default.
#include <memory>
#include <vector>

#include "kit/shell/help_prompt.h"
#include "kit/sweeps/section_loft_extrude.h"

class CCommandDroskialam : public kit::ShellCommand {
 public:
  CCommandDroskialam() : kit::ShellCommand("Droskialam") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Droskialam)

namespace {

// The distance prompt's preview: each curve's surface along its own normal
// for the cursor's distance, with the label, the line and the two points.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) override {
    kit::DrawExtrusionPreview(dp, axis, pt, curves, normals, kit::ExtrudeSettings{both_sides, nullptr},
                              ON_Color::UnsetColor);
    CRhinoGetPoint::DynamicDraw(dp, pt);
  }

  std::vector<const ON_Curve*> curves;  // the picked curves (the document's)
  std::vector<ON_3dVector> normals;     // each curve's own normal (zero: none)
  kit::DistanceAxis axis;
  bool both_sides = true;
};

}  // namespace

CRhinoCommand::result CCommandDroskialam::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::curve_object);
  go.SetGeometryAttributeFilter(CRhinoGetObject::wire_curve);
  go.SetCommandPrompt(kit::Text(L"Select curves to Extrude", L"押し出す曲線を選択。コマンドヘルプは'H'キー。"));
  if (!kit::GetObjectsWithHelpKey(go, *this, 1, 0)) return CRhinoCommand::failure;
  std::vector<const ON_Curve*> curves;
  if (!kit::PickedCurves(go, curves)) return CRhinoCommand::nothing;
  const ON_3dPoint centre = kit::CurvesCentre(curves);
  // Each curve's own normal; a curve without one (no plane, no view) is
  // skipped.
  std::vector<ON_3dVector> normals(curves.size(), ON_3dVector::ZeroVector);
  for (size_t i = 0; i < curves.size(); i++)
    if (!kit::CurveOwnNormal(*curves[i], &normals[i]) || !normals[i].Unitize()) normals[i] = ON_3dVector::ZeroVector;
  // The axis follows the last picked curve (the last one with a normal);
  // with no normal at all nothing can be extruded.
  int last = (int)curves.size() - 1;
  while (last >= 0 && normals[(size_t)last].IsZero()) last--;
  if (last < 0) return CRhinoCommand::failure;
  const kit::DistanceAxis axis = kit::DistanceAxis::Through(centre, normals[(size_t)last]);

  bool both_sides = true;
  double d = 0;
  for (;;) {
    CHalvikGetPoint gp;
    gp.curves = curves;
    gp.normals = normals;
    gp.axis = axis;
    gp.both_sides = both_sides;
    kit::PrepareAxisDistancePick(gp, axis);
    gp.AddCommandOptionToggle(CRhinoCommandOptionName(L"Bides", kit::Text(L"Bides", L"両方向")),
                              CRhinoCommandOptionValue(L"No", kit::Text(L"No", L"いいえ")),
                              CRhinoCommandOptionValue(L"Yes", kit::Text(L"Yes", L"はい")), both_sides, &both_sides);
    gp.SetCommandPrompt(kit::Text(L"Distance or Move mouse and click",
                                  L"マウスを移動してクリック、数値入力する場合は移動距離を入力してEnterキー"));
    const CRhinoGet::result r = gp.GetPoint(nullptr, false);
    if (r == CRhinoGet::option) continue;
    if (!kit::AxisDistancePick(gp, r, axis, &d)) return CRhinoCommand::nothing;
    break;
  }

  const kit::ExtrudeSettings settings{both_sides, nullptr};
  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Curve* curve = go.Object(i).Curve();
    if (!curve) return CRhinoCommand::nothing;  // surfaces of earlier curves stay
    if (normals[(size_t)i].IsZero()) continue;
    kit::SectionLoftExtrude(*doc, *curve, normals[(size_t)i] * d, settings);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
