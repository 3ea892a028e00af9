// Meinaiplurk: sets the active view's construction plane across three or
// more rails (curves or edges): through the mean of one point picked on each
// rail, with the rails' summed tangent as its normal (a rail drawn the other
// way counts reversed). The plane is pushed onto the view's plane stack.
#include <vector>

#include "kit/curves/rail_planes.h"
#include "kit/shell/help_prompt.h"
#include "kit/shell/shell.h"

class CCommandMeinaiplurk : public kit::ShellCommand {
 public:
  CCommandMeinaiplurk() : kit::ShellCommand("Meinaiplurk") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Meinaiplurk)

CRhinoCommand::result CCommandMeinaiplurk::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  bool add_points = false;
  CRhinoGetObject go;
  go.SetCommandPrompt(kit::Text(L"Select over 3 rail curves.Finished selection,press Enter",
                                L"３本以上の、レール線を順に選択。選択が終わったらEnterキーを押してください。"
                                L"コマンドヘルプは'H'キー。"));
  go.SetGeometryFilter(ON::curve_object);
  go.EnablePreSelect(false, true);
  go.EnableSubObjectSelect(true);
  go.EnablePressEnterWhenDonePrompt(true);
  go.AddCommandOptionToggle(CRhinoCommandOptionName(L"AddPoints", kit::Text(L"AddPoints", L"ﾎﾟｲﾝﾄを表示")),
                            CRhinoCommandOptionValue(L"No", kit::Text(L"No", L"いいえ")),
                            CRhinoCommandOptionValue(L"Yes", kit::Text(L"Yes", L"はい")), add_points, &add_points);
  if (!kit::GetObjectsWithHelpKey(go, *this, 3, 0, /*ask_again_on_option=*/true)) return CRhinoCommand::failure;
  std::vector<const ON_Curve*> rails;
  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Curve* rail = go.Object(i).Curve();
    if (!rail) return CRhinoCommand::failure;
    rails.push_back(rail);
  }

  ON_3dPoint sum_points(0, 0, 0);
  ON_3dVector normal(0, 0, 0);
  for (size_t i = 0; i < rails.size(); i++) {
    CRhinoGetPoint gp;
    gp.SetCommandPrompt(kit::Text(L"Location on first rail curve", L"選択した順番で、レール線上のポイントを選択"));
    gp.Constrain(*rails[i]);
    if (gp.GetPoint() != CRhinoGet::point) return CRhinoCommand::cancel;  // markers added so far stay
    const ON_3dPoint p = gp.Point();
    sum_points += p;
    if (add_points) doc->AddPointObject(p);
    kit::RailPoint on_rail;
    if (!kit::RailPointNear(*rails[i], p, &on_rail)) return CRhinoCommand::cancel;
    normal = i == 0 ? on_rail.tangent : kit::AddRailTangent(normal, on_rail.tangent);
  }
  kit::PushViewConstructionPlane(ON_Plane(sum_points / (double)rails.size(), normal));
  return CRhinoCommand::success;
}
