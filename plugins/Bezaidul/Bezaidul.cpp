// Bezaidul: click-to-measure distance from a surface to the closest point of
// a reference mesh.
#include "kit/checks/check_prompts.h"
#include "kit/checks/deviation_dots.h"
#include "kit/checks/thickness_probe.h"
#include "kit/shell/shell.h"

class CCommandBezaidul : public kit::ShellCommand {
 public:
  CCommandBezaidul() : kit::ShellCommand("Bezaidul") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Bezaidul)

CRhinoCommand::result CCommandBezaidul::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CheckDocument(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::surface_object);
  go.AcceptString(true);
  go.SetCommandPrompt(kit::Text(L"Select surface", L"サーフェスを選択。コマンドヘルプは'H'キー。"));
  if (kit::GetObjectsWithHelp(go, *this, 1, 1) != CRhinoGet::object || go.ObjectCount() != 1)
    return CRhinoCommand::failure;
  const ON_Surface* surface = go.Object(0).Surface();
  if (!surface) return CRhinoCommand::failure;

  CRhinoGetObject gm;
  const ON_Mesh* mesh = kit::PickReferenceMesh(gm, L"Select mesh", L"メッシュを選択", true, true);
  if (!mesh) return CRhinoCommand::failure;

  // From the point's foot on the surface to the mesh's closest point of the
  // clicked point (of the foot in the preview).
  kit::ProbeMeasure measure = [surface, mesh](const ON_3dPoint& p, bool preview, ON_Line* line) {
    ON_3dPoint foot, near;
    if (!kit::SurfaceFoot(*surface, p, &foot) || !kit::MeshFoot(*mesh, preview ? foot : p, &near)) return false;
    *line = ON_Line(foot, near);
    return true;
  };
  return kit::RunThicknessProbe(*doc, *surface, measure,
                                kit::Text(L"The mesh cannot be measured from this point; nothing was added.",
                                          L"この点からメッシュまでの距離を測れません。何も追加されませんでした。"));
}
