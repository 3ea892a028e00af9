// Naiseikein: spheres of one typed radius at the picked point objects.
#include "kit/shell/shell.h"
#include "kit/stones/circles.h"
#include "kit/stones/stone_spheres.h"

class CCommandNaiseikein : public kit::ShellCommand {
 public:
  CCommandNaiseikein() : kit::ShellCommand("Naiseikein") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Naiseikein)

CRhinoCommand::result CCommandNaiseikein::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  CRhinoGetObject go;
  go.SetGeometryFilter(ON::point_object);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select points", L"点を選択。コマンドヘルプは'H'キー。", 1, 0) != CRhinoGet::object) {
    doc->Redraw();
    return CRhinoCommand::success;
  }
  // A radius of 0 or less would give a degenerate sphere: it is refused and
  // asked again.
  double radius = 0;
  for (;;) {
    CRhinoGetNumber gn;
    gn.SetCommandPrompt(kit::Text(L"Radius", L"球の半径"));
    if (gn.GetNumber() != CRhinoGet::number) {
      doc->Redraw();
      return CRhinoCommand::success;
    }
    radius = gn.Number();
    if (radius > 0) break;
    RhinoApp().Print(kit::Text(L"The radius must be more than 0.\n", L"半径は0より大きくしてください。\n"));
  }
  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Point* point = go.Object(i).Point();
    if (!point) break;
    kit::AddStoneSphere(*doc, point->point, radius);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
