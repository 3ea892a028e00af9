// Toumopialt: selects the rings 1 to m of neighbours around the picked
// control points of one surface, without the picked points themselves, on a
// fresh copy of the surface.
#include "kit/grips/grip_selection.h"
#include "kit/shell/shell.h"

class CCommandToumopialt : public kit::ShellCommand {
 public:
  CCommandToumopialt() : kit::ShellCommand("Toumopialt") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Toumopialt)

namespace {

// Selects the neighbours of the copy's grips at the indices.
void SelectNeighbours(const CRhinoObject* copy, const std::vector<int>& indices) {
  ON_SimpleArray<CRhinoGripObject*> grips, neighbours;
  copy->GetGrips(grips);
  for (int k : indices)
    if (k >= 0 && k < grips.Count()) grips[k]->GetNeighborGrips(neighbours, false);
  for (CRhinoGripObject* n : neighbours) kit::SelectGrip(n);
}

}  // namespace

CRhinoCommand::result CCommandToumopialt::RunCommand(const CRhinoCommandContext& context) {
  // The active document is preferred, and the command's document is used only when there is none.
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  const kit::TwoTexts prompt = {L"Select surface control points",
                                L"基となるサーフェスのコントロールポイントを選択。コマンドヘルプは'H'キー。"};
  if (!kit::AskForGrips(go, prompt, this, 1, 0, false)) return CRhinoCommand::failure;
  CRhinoXformObjectList list;
  if (list.AddObjects(go, true) < 1 || list.GripOwnerCount() < 1) return CRhinoCommand::failure;
  const CRhinoObject* owner = list.m_grip_owners[0];
  std::vector<int> picked;
  // Grip indices are only meaningful within one owner, so a pick that spans several owners is
  // refused just below.
  for (const CRhinoGripObject* g : list.m_grips) picked.push_back(g->GripIndex());
  if (list.GripOwnerCount() > 1) {
    RhinoApp().Print(kit::kPluralOwnersMessage.Get());
    return CRhinoCommand::failure;
  }
  // An owner that has no brep form ends the command with nothing.
  if (!CRhinoObjRef(owner).Brep()) return CRhinoCommand::nothing;

  // The copy is added before the ring count is asked, so a cancel or a bad count returns after it
  // exists.
  CRhinoObject* copy = kit::FreshGripCopyAdd(*doc, owner, false, false);
  const int rings = kit::AskRingCount();
  if (rings == kit::kRingCountCancelled) return CRhinoCommand::cancel;
  if (rings < 1 || !copy) return CRhinoCommand::failure;

  copy->EnableGrips(true);
  SelectNeighbours(copy, picked);
  // Each pass gathers every grip of the copy that is selected now, earlier rings included, and
  // selects their neighbours. For example, rings = 3 gives the first expansion plus passes 1 and
  // 2, so three expansions in all.
  for (int pass = 1; pass < rings; pass++) {
    std::vector<int> ring;
    for (const CRhinoGripObject* g : RhinoSelectedGrips(*doc))
      if (g->Owner() == copy) ring.push_back(g->GripIndex());
    SelectNeighbours(copy, ring);
  }
  ON_SimpleArray<CRhinoGripObject*> grips;
  copy->GetGrips(grips);
  // The picked grips were selected as neighbours of ring 1, so they are deselected here to leave
  // only rings 1 to m.
  for (int k : picked)
    if (k >= 0 && k < grips.Count()) kit::SelectGrip(grips[k], false);
  doc->Redraw();
  return CRhinoCommand::success;
}
