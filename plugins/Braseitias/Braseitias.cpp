// Braseitias: subtracts one cutter from one base, retrying a failed cut with
// the cutter nudged, and keeps every piece of the result.
#include "kit/checks/boolean_picks.h"
#include "kit/shell/shell.h"

class CCommandBraseitias : public kit::ShellCommand {
 public:
  CCommandBraseitias() : kit::ShellCommand("Braseitias") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Braseitias)

namespace {

const kit::PromptTexts kOneCutterPrompt = {L"Select a surface or polysurface to subtract with",
                                           L"差演算に用いるサーフェスまたはポリサーフェスを１つだけ選択"};

}  // namespace

CRhinoCommand::result CCommandBraseitias::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  kit::NudgeSettings nudge;
  kit::DifferenceOperands ops;
  if (!kit::AskDifferenceOperands(*this, kOneCutterPrompt, true, nudge, ops)) return CRhinoCommand::failure;

  const kit::StepsRun run = kit::SubtractCutters(*ops.base, ops.cutters, nudge, doc->AbsoluteTolerance());
  return kit::FinishDifference(*doc, ops, run);
}
