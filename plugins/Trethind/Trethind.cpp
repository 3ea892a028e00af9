// Trethind: subtracts several cutters from one base, one after the other;
// a step that fails is retried with the cutter nudged. All or nothing: the
// result replaces the base and the cutters only when every step succeeded.
#include "kit/checks/boolean_picks.h"
#include "kit/shell/shell.h"
#include "kit/stones/seat_solids.h"

class CCommandTrethind : public kit::ShellCommand {
 public:
  CCommandTrethind() : kit::ShellCommand("Trethind") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Trethind)

CRhinoCommand::result CCommandTrethind::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  kit::NudgeSettings nudge;
  CRhinoObjRef base_ref;
  if (kit::AskBooleanBase(*this, kit::kSubtractFromPrompt, nudge, base_ref) != CRhinoCommand::success)
    return CRhinoCommand::failure;
  const ON_Brep* base = kit::SoundPickBrep(base_ref);
  if (!base) return CRhinoCommand::failure;
  std::vector<CRhinoObjRef> cutter_refs;
  if (kit::AskBooleanCutters(kit::kSubtractWithPrompt, false, nudge, cutter_refs) != CRhinoCommand::success)
    return CRhinoCommand::failure;
  std::vector<const ON_Brep*> cutters;
  for (const CRhinoObjRef& ref : cutter_refs) {
    const ON_Brep* cutter = kit::SoundPickBrep(ref);
    if (!cutter) return CRhinoCommand::failure;
    cutters.push_back(cutter);
  }

  kit::StepsRun run = kit::SubtractCutters(*base, cutters, nudge, doc->AbsoluteTolerance());
  if (run.outcome == kit::StepsOutcome::step_failed) {
    RhinoApp().Print(L"\nfailed to Boolean at Object%d\n", run.failed_step);
    kit::SelectFailedOperand(cutter_refs[run.failed_step - 1].Object());
    return CRhinoCommand::nothing;
  }
  std::vector<const CRhinoObject*> operands;
  for (const CRhinoObjRef& ref : cutter_refs) operands.push_back(ref.Object());
  operands.push_back(base_ref.Object());
  if (run.outcome == kit::StepsOutcome::broken || !kit::ReplaceOperands(*doc, run.pieces, operands)) {
    RhinoApp().Print(L"%ls", kit::BrokenDifferenceMessage());
    return CRhinoCommand::nothing;
  }
  return CRhinoCommand::success;
}
