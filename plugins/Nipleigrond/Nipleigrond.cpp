// Nipleigrond: two sets of control points of equal size exchange places
// pair by pair in picking order (the i-th of the first set with the i-th of
// the second); every object that owns them is rebuilt.
#include "kit/grips/grip_swaps.h"
#include "kit/shell/shell.h"

class CCommandNipleigrond : public kit::ShellCommand {
 public:
  CCommandNipleigrond() : kit::ShellCommand("Nipleigrond") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Nipleigrond)

CRhinoCommand::result CCommandNipleigrond::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  CRhinoGetObject go;
  const kit::TwoTexts first = {L"Select first set of control points",
                               L"位置を入れ替えるコントロールポイントの一つ目のセットを選択。選び終わったら、Enterキーを押してください。コマンドヘルプは'H'キー。"};
  if (!kit::AskForGrips(go, first, this, 1, 0)) return CRhinoCommand::failure;
  CRhinoXformObjectList list;
  list.AddObjects(go, true);
  const int n = list.GripCount();
  if (n < 1) return CRhinoCommand::failure;

  go.ClearObjects();
  go.EnablePreSelect(false, true);
  const kit::TwoTexts second = {L"Select Second set of control points",
                                L"位置を入れ替えるコントロールポイントの二つ目のセットを選択。選び終わったら、Enterキーを押してください"};
  if (!kit::AskForGrips(go, second, nullptr, 1, 0)) return go.CommandResult();
  list.AddObjects(go, true);
  if (list.GripCount() != 2 * n) {
    kit::PrintText({L"Number of first set and number of second set must be same number.",
                    L"一つ目のセットと、二つ目のセットの数が違います。"});
    return CRhinoCommand::failure;
  }

  for (int i = 0; i < n; i++) {
    kit::GripPairSwap(list.m_grips[i], list.m_grips[n + i]);
    list.m_grips[i]->Select(false, true, true);
    list.m_grips[n + i]->Select(false, true, true);
  }
  // Every owner, however many there are.
  for (CRhinoObject* owner : list.m_grip_owners) kit::RebuildGripOwner(*doc, owner);
  return CRhinoCommand::success;
}
