// Kumomen: moves the picked control points onto the centre of a second set
// of control points and writes their objects back.
#include "kit/grips/grip_tools.h"
#include "kit/shell/shell.h"

class CCommandKumomen : public kit::ShellCommand {
 public:
  CCommandKumomen() : kit::ShellCommand("Kumomen") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Kumomen)

CRhinoCommand::result CCommandKumomen::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  // The control points to move.
  CRhinoGetObject go;
  const kit::TwoTexts move_prompt = {L"Select control points to gather",
                                     L"コントロールポイントを選択。コマンドヘルプは'H'キー。"};
  if (!kit::AskForGrips(go, move_prompt, this, 1, 0)) return CRhinoCommand::failure;
  CRhinoXformObjectList move;
  if (move.AddObjects(go, true) < 1) return CRhinoCommand::failure;

  // The control points whose centre is the target; those still selected
  // from the first pick are not taken without a click.
  CRhinoGetObject gc;
  gc.EnablePreSelect(false, true);
  const kit::TwoTexts centre_prompt = {L"Select control points to search center point",
                                       L"中間点を抽出するコントロールポイント群を選択"};
  kit::AskForGrips(gc, centre_prompt, nullptr, 1, 0);
  if (gc.CommandResult() != CRhinoCommand::success) return gc.CommandResult();
  CRhinoXformObjectList centre;
  centre.AddObjects(gc, true);

  kit::GatherGripsOnto(*doc, move, kit::GripCentre(centre.m_grips));
  return CRhinoCommand::success;
}
