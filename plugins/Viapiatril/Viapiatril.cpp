// Viapiatril: closes the open border of each picked surface or polysurface
// with a cone to its nearest picked point, joins the two, pulls the result a
// little away from the point and puts it in place of the picked object.
#include <memory>
#include <vector>

#include "kit/shell/shell.h"
#include "kit/stones/circles.h"
#include "kit/sweeps/centroid_revolve.h"

class CCommandViapiatril : public kit::ShellCommand {
 public:
  CCommandViapiatril() : kit::ShellCommand("Viapiatril") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Viapiatril)

namespace {

constexpr double kDefaultPullDistance = 0.1;

void AddPullOption(CRhinoGet& g, double* pull) {
  // The Japanese interface spells the option's English name "PulleDistance".
  g.AddCommandOptionNumber(
      CRhinoCommandOptionName(kit::IsJapanese() ? L"PulleDistance" : L"PullDistance",
                              kit::Text(L"PullDistance", L"移動距離")),
      pull, kit::Text(L"Pull distance", L"移動距離"));
}

}  // namespace

CRhinoCommand::result CCommandViapiatril::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  double pull = kDefaultPullDistance;
  const auto options = [&](CRhinoGetObject& g) { AddPullOption(g, &pull); };

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::surface_object | ON::polysrf_filter);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select base surface or polysurface",
                      L"ベースとなるサーフェス、またはポリサーフェスを選択。コマンドヘルプは'H'キー。", 1, 0,
                      options) != CRhinoGet::object)
    return CRhinoCommand::failure;
  CRhinoGetObject gp;
  gp.EnablePreSelect(false, true);
  gp.SetGeometryFilter(ON::point_object);
  if (kit::AskObjects(gp, *this, L"Select Points", L"頂点となる点群を選択", 1, 0, options) != CRhinoGet::object)
    return CRhinoCommand::failure;
  std::vector<ON_3dPoint> apexes;
  for (int i = 0; i < gp.ObjectCount(); i++)
    if (const ON_Point* p = gp.Object(i).Point()) apexes.push_back(p->point);

  int not_solid = 0;
  for (int i = 0; i < go.ObjectCount(); i++) {
    const CRhinoObjRef& ref = go.Object(i);
    const CRhinoObject* obj = ref.Object();
    if (!obj) continue;
    if (obj->ObjectType() == ON::extrusion_object) {
      // This message exists in Japanese only.
      RhinoApp().Print(L"このコマンドではベースオブジェクトに、「押し出し」は選べません。"
                       L"サーフェスかポリサーフェスを選択してください。");
      continue;
    }
    const_cast<CRhinoObject*>(obj)->Select(false, true, true, false);
    const ON_Brep* base = ref.Brep();
    if (!base) continue;
    std::unique_ptr<ON_Brep> joined;
    switch (kit::CloseBorderWithCone(*base, apexes, pull, doc->AbsoluteTolerance(), &joined)) {
      case kit::ConeClosure::joined:
        if (CRhinoObject* replaced = doc->ReplaceObject(ref, *joined)) {
          if (!replaced->IsSolid()) {
            replaced->Select(true, true, true, false);
            not_solid++;
          }
        }
        break;
      case kit::ConeClosure::open_border:
        RhinoApp().Print(L"Error!!! 閉じた曲線または、エッジを選んでください。\n");
        break;
      case kit::ConeClosure::no_join:
        // The object stays as it was rather than be replaced by nothing.
        RhinoApp().Print(kit::Text(L"Error!!! The cone could not be joined to the object; it is left unchanged.\n",
                                   L"Error!!! コーンをオブジェクトに結合できませんでした。オブジェクトは変更されていません。\n"));
        break;
      case kit::ConeClosure::no_border:
      case kit::ConeClosure::no_cone:
        break;
    }
  }
  if (not_solid > 0) {
    ON_wString text;
    text.Format(L"Error!!! %d個の新規オブジェクトはソリッドではありません。チェックが必要です。\n", not_solid);
    RhinoApp().Print(text);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
