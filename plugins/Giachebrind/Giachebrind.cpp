// Giachebrind: a sphere on every picked stone circle (its centre and
// radius), as a placeholder stone or a ball cutter.
#include "kit/shell/shell.h"
#include "kit/stones/circles.h"
#include "kit/stones/stone_spheres.h"

// Asks for base circles, with group selection and typed strings allowed. Each picked curve that
// kit::ForEachPickedCircle accepts as a full circle gets one sphere at its centre with its radius,
// added by kit::AddStoneSphere. The view is redrawn once after all spheres are added.
class CCommandGiachebrind : public kit::ShellCommand {
 public:
  CCommandGiachebrind() : kit::ShellCommand("Giachebrind") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Giachebrind)

CRhinoCommand::result CCommandGiachebrind::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  CRhinoGetObject go;
  kit::SetCirclePickFilters(go);
  go.EnableGroupSelect(true);
  go.AcceptString(true);
  // Any result other than an object pick, including a typed string, ends the command with failure.
  if (kit::AskObjects(go, *this, L"Select base circles",
                      L"球のベースとなる円を選択。メッシュエッジは選択しないようにしてください。コマンドヘルプは'H'キー。", 1,
                      0) != CRhinoGet::object)
    return CRhinoCommand::failure;
  // The callback uses only the circle data; the index and object reference are ignored.
  kit::ForEachPickedCircle(go, kit::CircleTestForm::full, kit::NoCurvePick::ends_walk,
                           [&](int, const CRhinoObjRef&, const kit::StoneCircle& sc) {
                             kit::AddStoneSphere(*doc, sc.center, sc.radius);
                           });
  doc->Redraw();
  return CRhinoCommand::success;
}
