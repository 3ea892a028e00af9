// Diaduskelt: gives profile curves an exact width (world X) and height
// (world Y), each scaled about the centre of its own bounding box, in place.
#include <cmath>
#include <memory>

#include "kit/stones/circles.h"
#include "kit/shell/shell.h"

class CCommandDiaduskelt : public kit::ShellCommand {
 public:
  CCommandDiaduskelt() : kit::ShellCommand("Diaduskelt") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Diaduskelt)

CRhinoCommand::result CCommandDiaduskelt::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  // The profiles.
  CRhinoGetObject go;
  go.SetGeometryFilter(ON::curve_object);
  go.EnablePreSelect(true, true);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select profile curves to scale",
                      L"サイズ変更する断面曲線を選択。コマンドヘルプは'H'キー。") != CRhinoGet::object)
    return CRhinoCommand::failure;

  // Height first, then width.
  CRhinoGetNumber gn;
  gn.SetCommandPrompt(kit::Text(L"Height", L"高さを指定"));
  gn.GetNumber();
  if (gn.CommandResult() != CRhinoCommand::success) return gn.CommandResult();
  const double height = gn.Number();
  gn.SetCommandPrompt(kit::Text(L"Width", L"幅を指定"));
  gn.GetNumber();
  if (gn.CommandResult() != CRhinoCommand::success) return gn.CommandResult();
  const double width = gn.Number();

  for (int i = 0; i < go.ObjectCount(); i++) {
    const CRhinoObjRef& ref = go.Object(i);
    const ON_Curve* curve = ref.Curve();
    if (!curve) continue;
    ON_BoundingBox box;
    if (!curve->GetTightBoundingBox(box)) continue;
    const double dx = box.m_max.x - box.m_min.x, dy = box.m_max.y - box.m_min.y;
    const double sx = width / dx, sy = height / dy;
    // A straight line along X or Y has no extent to scale to a size.
    if (!(dx > ON_ZERO_TOLERANCE) || !(dy > ON_ZERO_TOLERANCE) || !std::isfinite(sx) || !std::isfinite(sy)) {
      RhinoApp().Print(L"%ls", kit::Text(L"The curve has no width or no height; it is left as it was.\n",
                                         L"幅または高さのない曲線はそのままにします。\n"));
      continue;
    }
    std::unique_ptr<ON_Curve> copy(curve->DuplicateCurve());
    if (!copy) continue;
    const ON_Plane frame(box.Center(), ON_3dVector(1, 0, 0), ON_3dVector(0, 1, 0));
    copy->Transform(ON_Xform::ScaleTransformation(frame, sx, sy, 1.0));
    doc->ReplaceObject(ref, *copy);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
