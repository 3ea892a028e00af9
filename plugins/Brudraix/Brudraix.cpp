// Brudraix: how far a surface lies from a mesh on a grid of its parameters;
// points beyond 0.02 get dots classed by fixed bands (0.02, 0.04, 0.06).
#include "kit/checks/check_prompts.h"
#include "kit/checks/deviation_dots.h"
#include "kit/shell/shell.h"

// Asks for one mesh and then one surface through a shared pick lambda that adds the display toggle
// and the grid counts to each prompt. MapDistances then receives the surface's nu by nv grid of
// parameter points, a mesh lambda that finds the foot of each point, and DeviationBandClass to
// class each distance. A failed or cancelled pick, or a missing mesh or surface, ends the command
// with failure.
class CCommandBrudraix : public kit::ShellCommand {
 public:
  CCommandBrudraix() : kit::ShellCommand("Brudraix") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Brudraix)

CRhinoCommand::result CCommandBrudraix::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CheckDocument(context);
  if (!doc) return CRhinoCommand::failure;
  bool display_all = false;
  int nu = kit::kGridCountDefault, nv = kit::kGridCountDefault;
  // Both prompts carry the options and take no typed text.
  auto pick = [&](CRhinoGetObject& go, unsigned int filter, const wchar_t* prompt) {
    // The options write through references to display_all, nu and nv, so a value set at the mesh
    // prompt still holds at the surface prompt.
    kit::AddDisplayOption(go, &display_all);
    kit::AddGridCountOptions(go, &nu, &nv);
    go.SetGeometryFilter(filter);
    go.EnableReferenceObjectSelect(false);
    go.EnablePreSelect(false, true);
    go.SetCommandPrompt(prompt);
    // Exactly one object must come back; any other getter result fails the pick.
    return kit::GetObjectsWithHelp(go, *this, 1, 1) == CRhinoGet::object && go.ObjectCount() == 1;
  };

  CRhinoGetObject gm;
  if (!pick(gm, ON::mesh_object, kit::Text(L"Select Mesh", L"メッシュを選択"))) return CRhinoCommand::failure;
  const ON_Mesh* mesh = gm.Object(0).Mesh();
  if (!mesh) return CRhinoCommand::failure;
  CRhinoGetObject gs;
  if (!pick(gs, ON::surface_object, kit::Text(L"Select surface", L"サーフェスを選択。"))) return CRhinoCommand::failure;
  if (!kit::SingleFacePick(gs.Object(0), kit::Text(L"Error!!! Select single surface.",
                                                   L"Error!!! ポリサーフェス内のサーフェスは選択できません。")))
    return CRhinoCommand::failure;
  const ON_Surface* surface = gs.Object(0).Surface();
  if (!surface) return CRhinoCommand::failure;

  // The grid is built from nu and nv as they stand after both prompts; the lambda copies the mesh
  // pointer and fills q with MeshFoot's result for each grid point p.
  kit::MapDistances(
      *doc, display_all, kit::SurfaceGridPoints(*surface, nu, nv),
      [mesh](const ON_3dPoint& p, ON_3dPoint* q) { return kit::MeshFoot(*mesh, p, q); }, kit::DeviationBandClass);
  return CRhinoCommand::success;
}
