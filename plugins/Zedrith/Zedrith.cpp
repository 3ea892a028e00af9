// Zedrith: extrudes the picked curves into open surfaces, each a loft of the
// curve (or its copy moved back) and its copy moved by a signed distance
// along one direction: the curve's mean normal for one curve, the
// construction-plane normal for several, or a line the user draws. Options
// extrude to both sides and flatten the far section.
#include <memory>
#include <vector>

#include "kit/shell/help_prompt.h"
#include "kit/sweeps/section_loft_extrude.h"

class CCommandZedrith : public kit::ShellCommand {
 public:
  CCommandZedrith() : kit::ShellCommand("Zedrith") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Zedrith)

namespace {

// The distance prompt's preview: every curve's surface for the cursor's
// distance, with the label, the line from the centre and the two points.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) override {
    const ON_Plane top(axis.centre, axis.direction);
    const kit::ExtrudeSettings settings{both_sides, flat_top ? &top : nullptr};
    const std::vector<ON_3dVector> directions(curves.size(), axis.direction);
    kit::DrawExtrusionPreview(dp, axis, pt, curves, directions, settings, ON_Color(255, 255, 255));
    CRhinoGetPoint::DynamicDraw(dp, pt);
  }

  std::vector<const ON_Curve*> curves;  // the picked curves (the document's)
  kit::DistanceAxis axis;
  bool both_sides = false;
  bool flat_top = false;
};

CRhinoCommandOptionValue NoValue() { return CRhinoCommandOptionValue(L"No", kit::Text(L"No", L"いいえ")); }
CRhinoCommandOptionValue YesValue() { return CRhinoCommandOptionValue(L"Yes", kit::Text(L"Yes", L"はい")); }

}  // namespace

CRhinoCommand::result CCommandZedrith::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::curve_object);
  go.SetCommandPrompt(kit::Text(L"Select curves to Extrude", L"押し出す曲線を選択。コマンドヘルプは'H'キー。"));
  if (!kit::GetObjectsWithHelpKey(go, *this, 1, 0)) return CRhinoCommand::failure;
  std::vector<const ON_Curve*> curves;
  if (!kit::PickedCurves(go, curves)) return CRhinoCommand::nothing;
  const ON_3dPoint centre = kit::CurvesCentre(curves);

  // One curve follows its own normal, several the construction plane's.
  ON_3dVector u;
  bool defined = false;
  if (curves.size() == 1) {
    defined = kit::CurveOwnNormal(*curves[0], &u);
  } else {
    defined = kit::ActiveCPlaneNormal(&u);
  }
  if (!defined || !u.Unitize()) return CRhinoCommand::failure;  // no plane and no view: no direction
  const kit::DistanceAxis default_axis = kit::DistanceAxis::Through(centre, u);
  kit::DistanceAxis axis = default_axis;

  bool both_sides = false, flat_top = false, direction = false, picked = false;
  double d = 0;
  for (;;) {
    if (direction && !picked) {
      CArgsRhinoGetLine args;
      args.EnableAcceptZeroLengthLine(false);
      args.SetFirstPointPrompt(kit::Text(L"Base point for direction", L"方向を指定する第１点目をクリック"));
      args.SetSecondPointPrompt(kit::Text(L"Second direction point", L"方向を指定する第２点目をクリック"));
      ON_Line line;
      if (RhinoGetLine(args, line) != CRhinoCommand::success) return CRhinoCommand::failure;
      ON_3dVector picked_u = line.to - line.from;
      if (!picked_u.Unitize()) return CRhinoCommand::failure;
      axis = kit::DistanceAxis::Through(centre, picked_u);
      picked = true;
    } else if (!direction) {
      axis = default_axis;
      picked = false;
    }
    CHalvikGetPoint gp;
    gp.curves = curves;
    gp.axis = axis;
    gp.both_sides = both_sides;
    gp.flat_top = flat_top;
    kit::PrepareAxisDistancePick(gp, axis);
    gp.AddCommandOptionToggle(CRhinoCommandOptionName(L"Bides", kit::Text(L"Bides", L"両方向")), NoValue(), YesValue(),
                              both_sides, &both_sides);
    gp.AddCommandOptionToggle(CRhinoCommandOptionName(L"FlatTop", kit::Text(L"FlatTop", L"トップをフラット")), NoValue(),
                              YesValue(), flat_top, &flat_top);
    gp.AddCommandOptionToggle(CRhinoCommandOptionName(L"Direction", kit::Text(L"Direction", L"方向指定")), NoValue(),
                              YesValue(), direction, &direction);
    gp.SetCommandPrompt(kit::Text(L"Distance or Move mouse and click",
                                  L"マウスを移動してクリック、数値入力する場合は移動距離を入力してEnterキー"));
    const CRhinoGet::result r = gp.GetPoint(nullptr, false);
    if (r == CRhinoGet::option) continue;
    if (!kit::AxisDistancePick(gp, r, axis, &d)) return CRhinoCommand::nothing;
    break;
  }

  const ON_Plane top(centre, axis.direction);
  const kit::ExtrudeSettings settings{both_sides, flat_top ? &top : nullptr};
  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Curve* curve = go.Object(i).Curve();
    if (!curve) return CRhinoCommand::nothing;  // surfaces of earlier curves stay
    kit::SectionLoftExtrude(*doc, *curve, axis.direction * d, settings);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
