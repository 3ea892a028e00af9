// Braifom: grows the current control-point selection, on one or several
// surfaces, cages and morph controls, by a chosen number of neighbour rings.
#include "kit/grips/grip_selection.h"
#include "kit/shell/shell.h"

class CCommandBraifom : public kit::ShellCommand {
 public:
  CCommandBraifom() : kit::ShellCommand("Braifom") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Braifom)

CRhinoCommand::result CCommandBraifom::RunCommand(const CRhinoCommandContext& context) {
  // The active document comes first, and the command context's document is used only when there is
  // no active one; without either the command fails.
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  const kit::TwoTexts prompt = {L"Select control or surface control points",
                                L"サーフェス、またはコントロールのコントロールポイントを選択。コマンドヘルプは'H'キー。"};
  // A failed or refused grip pick ends the command as a failure before any list is built.
  if (!kit::AskForGrips(go, prompt, this, 1, 0, false)) return CRhinoCommand::failure;
  CRhinoXformObjectList list;
  // The list gathers the objects that own the picked grips into m_grip_owners; when it adds none,
  // the command fails.
  if (list.AddObjects(go, true) < 1) return CRhinoCommand::failure;
  // Every owner must be a brep, cage or morph control; a single owner of another kind stops the
  // command before any ring is grown.
  for (const CRhinoObject* owner : list.m_grip_owners) {
    const unsigned int kind = owner->ObjectType();
    if (kind != ON::brep_object && kind != ON::cage_object && kind != ON::morph_control_object) {
      RhinoApp().Print(kit::Text(L"Non-control nor non-surface control points were selected.",
                                 L"サーフェスでもコントロールでもないオブジェクトのコントロールポイントが選ばれています。"));
      return CRhinoCommand::failure;
    }
  }

  const int rings = kit::AskRingCount();
  if (rings == kit::kRingCountCancelled) return CRhinoCommand::cancel;
  if (rings < 1) return CRhinoCommand::failure;
  // Each pass calls NeighborRingExpansion once, so a count of 3 runs it three times on the current
  // selection.
  for (int pass = 0; pass < rings; pass++) kit::NeighborRingExpansion();
  doc->Redraw();
  return CRhinoCommand::success;
}
