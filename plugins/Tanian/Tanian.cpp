// Tanian: a point object at the centre of every picked stone circle.
#include "kit/shell/shell.h"
#include "kit/stones/circles.h"

class CCommandTanian : public kit::ShellCommand {
 public:
  CCommandTanian() : kit::ShellCommand("Tanian") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Tanian)

CRhinoCommand::result CCommandTanian::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  CRhinoGetObject go;
  kit::SetCirclePickFilters(go);
  go.AcceptString(true);
  // With a minimum of 1 and a maximum of 0, any number of circles may be picked; anything but an
  // object result ends the command as a failure.
  if (kit::AskObjects(go, *this, L"Select circles", L"円を選択。コマンドヘルプは'H'キー。", 1, 0) != CRhinoGet::object)
    return CRhinoCommand::failure;
  // Only the centre is used, and the index and object reference are ignored. Picks that are not
  // curves are reported rather than silently skipped.
  kit::ForEachPickedCircle(go, kit::CircleTestForm::degree_only, kit::NoCurvePick::reported,
                           [&](int, const CRhinoObjRef&, const kit::StoneCircle& sc) { doc->AddPointObject(sc.center); });
  doc->Redraw();
  return CRhinoCommand::success;
}
