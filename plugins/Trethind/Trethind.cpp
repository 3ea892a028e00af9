// Trethind: subtracts several cutters from one base, one after the other;
// a step that fails is retried with the cutter nudged. All or nothing: the
// result replaces the base and the cutters only when every step succeeded.
#include "kit/checks/boolean_picks.h"
#include "kit/shell/shell.h"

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
  kit::DifferenceOperands ops;
  if (!kit::AskDifferenceOperands(*this, kit::kSubtractWithPrompt, false, nudge, ops)) return CRhinoCommand::failure;

  const kit::StepsRun run = kit::SubtractCutters(*ops.base, ops.cutters, nudge, doc->AbsoluteTolerance());
  return kit::FinishDifference(*doc, ops, run);
}
