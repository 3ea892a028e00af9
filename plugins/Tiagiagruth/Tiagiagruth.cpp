// Tiagiagruth: a cone from each picked closed border curve to its nearest
// picked point.
#include <vector>

#include "kit/shell/shell.h"
#include "kit/stones/circles.h"
#include "kit/sweeps/centroid_revolve.h"

class CCommandTiagiagruth : public kit::ShellCommand {
 public:
  CCommandTiagiagruth() : kit::ShellCommand("Tiagiagruth") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Tiagiagruth)

CRhinoCommand::result CCommandTiagiagruth::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  CRhinoGetObject go;
  go.SetGeometryFilter(ON::curve_object);
  // The closed-curve filter restricts the pick, and the loop below still skips any curve that is
  // not closed.
  go.SetGeometryAttributeFilter(CRhinoGetObject::closed_curve);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select border curves", L"ボーダー線を選択。コマンドヘルプは'H'キー。", 1, 0) !=
      CRhinoGet::object)
    return CRhinoCommand::failure;
  CRhinoGetObject gp;
  gp.SetGeometryFilter(ON::point_object);
  CRhinoGet::result r;
  // The point pick is asked again for as long as it returns an option; any result other than
  // objects ends the command with failure.
  do {
    r = kit::AskObjects(gp, *this, L"Select Points", L"頂点となる点群を選択", 1, 0);
  } while (r == CRhinoGet::option);
  if (r != CRhinoGet::object) return CRhinoCommand::failure;
  // Every picked point object adds one candidate apex, and the whole list goes to ConeSurface for
  // each curve.
  std::vector<ON_3dPoint> apexes;
  for (int i = 0; i < gp.ObjectCount(); i++)
    if (const ON_Point* p = gp.Object(i).Point()) apexes.push_back(p->point);

  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Curve* curve = go.Object(i).Curve();
    if (!curve || !curve->IsClosed()) continue;
    std::unique_ptr<ON_NurbsSurface> srf = kit::ConeSurface(*curve, apexes);
    // A curve that gives no surface, or a surface with no brep form, is skipped without a message,
    // and the command still reports success.
    if (!srf) continue;
    std::unique_ptr<ON_Brep> brep(srf->BrepForm());
    if (brep) doc->AddBrepObject(*brep);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
