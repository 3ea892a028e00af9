// Greisimil: sets the active view's construction plane across two rails
// (curves or edges): through a point on each rail, standing across their mean
// direction. The plane is pushed onto the view's plane stack; a marker point
// is left on each rail.
#include "kit/curves/rail_planes.h"
#include "kit/shell/help_prompt.h"
#include "kit/shell/shell.h"

class CCommandGreisimil : public kit::ShellCommand {
 public:
  CCommandGreisimil() : kit::ShellCommand("Greisimil") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Greisimil)

namespace {

constexpr int kManual = 1;
constexpr int kAutomatic = 0;

// The point prompts' preview, all in white: the cursor, and the line from the
// first point (manual, second point) or from the second rail's nearest point
// (automatic) to it.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) override {
    const ON_Color white(255, 255, 255);
    dp.SetObjectColor(white);
    dp.DrawPoint(pt);
    if (m_mode == kManual && m_stage == 1) {
      dp.DrawLine(m_p1, pt, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
    } else if (m_mode == kAutomatic && m_rail2) {
      kit::RailPoint near2;
      if (kit::RailPointNear(*m_rail2, pt, &near2)) dp.DrawLine(near2.point, pt, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
    }
    CRhinoGetPoint::DynamicDraw(dp, pt);
  }

  int m_mode = kManual;
  int m_stage = 0;
  const ON_Curve* m_rail2 = nullptr;  // the document's
  ON_3dPoint m_p1;
};

}  // namespace

CRhinoCommand::result CCommandGreisimil::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetCommandPrompt(kit::Text(L"Select two rail curves", L"２本のレール線を選択。コマンドヘルプは'H'キー。"));
  go.SetGeometryFilter(ON::curve_object);
  go.EnablePreSelect(false, true);
  go.EnableSubObjectSelect(true);
  if (!kit::GetObjectsWithHelpKey(go, *this, 2, 2)) return CRhinoCommand::failure;
  const ON_Curve* rail1 = go.Object(0).Curve();
  const ON_Curve* rail2 = go.Object(1).Curve();
  if (!rail1 || !rail2) return CRhinoCommand::failure;

  bool manual = true;
  for (;;) {
    CHalvikGetPoint gp;
    gp.m_mode = manual ? kManual : kAutomatic;
    gp.m_rail2 = rail2;
    gp.SetCommandPrompt(kit::Text(L"Location on first rail curve", L"１本目のレール線の上のポイントを選択"));
    gp.Constrain(*rail1);
    gp.AddCommandOptionToggle(CRhinoCommandOptionName(L"Selection", L"Selection"),
                              CRhinoCommandOptionValue(L"automatic", L"automatic"),
                              CRhinoCommandOptionValue(L"manual", L"manual"), manual, &manual);
    const CRhinoGet::result r = gp.GetPoint();
    if (r == CRhinoGet::option) continue;
    if (r != CRhinoGet::point) return CRhinoCommand::success;  // nothing set

    const ON_3dPoint p1 = gp.Point();
    kit::RailPoint a, b;
    if (!kit::RailPointNear(*rail1, p1, &a)) return CRhinoCommand::success;
    doc->AddPointObject(a.point);  // marker
    if (manual) {
      gp.ClearCommandOptions();
      gp.Constrain(*rail2);
      gp.m_stage = 1;
      gp.m_p1 = p1;
      gp.SetCommandPrompt(kit::Text(L"Location on second rail curve", L"２本目のレール線の上のポイントを選択"));
      if (gp.GetPoint() != CRhinoGet::point) return CRhinoCommand::success;  // the first marker stays
      const ON_3dPoint p2 = gp.Point();
      if (!kit::RailPointNear(*rail2, p2, &b)) return CRhinoCommand::success;
      doc->AddPointObject(b.point);  // marker
      kit::PushViewConstructionPlane(kit::TwoRailPlane(p1, p2, kit::MeanRailDirection(a.tangent, b.tangent)));
      return CRhinoCommand::success;
    }
    if (!kit::RailPointNear(*rail2, p1, &b)) return CRhinoCommand::success;
    doc->AddPointObject(b.point);  // marker
    if (b.point == ON_3dPoint(0, 0, 0)) continue;  // asks for the first point again
    kit::PushViewConstructionPlane(kit::TwoRailPlane(p1, b.point, kit::MeanRailDirection(a.tangent, b.tangent)));
    return CRhinoCommand::success;
  }
}
