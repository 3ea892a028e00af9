// Gigaigeim: gathers the picked control points of any objects onto their
// common centre and writes each object back.
#include "kit/grips/grip_tools.h"
#include "kit/shell/shell.h"

class CCommandGigaigeim : public kit::ShellCommand {
 public:
  CCommandGigaigeim() : kit::ShellCommand("Gigaigeim") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Gigaigeim)

CRhinoCommand::result CCommandGigaigeim::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  // Two or more control points.
  CRhinoGetObject go;
  const kit::TwoTexts prompt = {L"Select control points to gather",
                                L"中間点に集めるコントロールポイントを選択。コマンドヘルプは'H'キー。"};
  if (!kit::AskForGrips(go, prompt, this, 2, 0)) return CRhinoCommand::failure;
  CRhinoXformObjectList list;
  if (list.AddObjects(go, true) < 1) return CRhinoCommand::failure;

  kit::GatherGripsOnto(*doc, list, kit::GripCentre(list.m_grips));
  return CRhinoCommand::success;
}
