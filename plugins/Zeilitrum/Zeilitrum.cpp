// Zeilitrum: two picked control points exchange their places; the objects
// that own them are rebuilt.
#include "kit/grips/grip_swaps.h"
#include "kit/shell/shell.h"

class CCommandZeilitrum : public kit::ShellCommand {
 public:
  CCommandZeilitrum() : kit::ShellCommand("Zeilitrum") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Zeilitrum)

CRhinoCommand::result CCommandZeilitrum::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  CRhinoGetObject go;
  const kit::TwoTexts prompt = {L"Select a couple of control points to exchance",
                                L"位置を入れ替えるコントロールポイントを選択。コマンドヘルプは'H'キー。"};
  // The pick needs exactly two control points, no more and no fewer.
  if (!kit::AskForGrips(go, prompt, this, 2, 2)) return CRhinoCommand::failure;
  CRhinoXformObjectList list;
  list.AddObjects(go, true);
  // The transform list must also end up with exactly two grips, or the command fails before
  // anything moves.
  if (list.GripCount() != 2) return CRhinoCommand::failure;

  kit::GripPairSwap(list.m_grips[0], list.m_grips[1]);
  // After the swap, both grips are deselected.
  list.m_grips[0]->Select(false, true, true);
  list.m_grips[1]->Select(false, true, true);
  // Each object that owns a grip is rebuilt, so its geometry follows the exchanged points.
  for (CRhinoObject* owner : list.m_grip_owners) kit::RebuildGripOwner(*doc, owner);
  return CRhinoCommand::success;
}
