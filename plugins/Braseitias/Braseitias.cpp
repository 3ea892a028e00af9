// Braseitias: subtracts one cutter from one base, retrying a failed cut with
// the cutter nudged, and keeps every piece of the result.
#include "kit/checks/boolean_picks.h"
#include "kit/shell/shell.h"
#include "kit/stones/seat_solids.h"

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
  CRhinoObjRef base_ref;
  if (kit::AskBooleanBase(*this, kit::kSubtractFromPrompt, nudge, base_ref) != CRhinoCommand::success)
    return CRhinoCommand::failure;
  const ON_Brep* base = kit::SoundPickBrep(base_ref);
  if (!base) return CRhinoCommand::failure;
  std::vector<CRhinoObjRef> cutter_ref;
  if (kit::AskBooleanCutters(kOneCutterPrompt, true, nudge, cutter_ref) != CRhinoCommand::success)
    return CRhinoCommand::failure;
  const ON_Brep* cutter = kit::SoundPickBrep(cutter_ref[0]);
  if (!cutter) return CRhinoCommand::failure;

  kit::StepsRun run = kit::SubtractCutters(*base, {cutter}, nudge, doc->AbsoluteTolerance());
  if (run.outcome == kit::StepsOutcome::step_failed) {
    RhinoApp().Print(L"\nfailed to Boolean at Object%d\n", 1);
    kit::SelectFailedOperand(cutter_ref[0].Object());
    return CRhinoCommand::nothing;
  }
  if (run.outcome == kit::StepsOutcome::broken ||
      !kit::ReplaceOperands(*doc, run.pieces, {cutter_ref[0].Object(), base_ref.Object()})) {
    RhinoApp().Print(L"%ls", kit::BrokenDifferenceMessage());
    return CRhinoCommand::nothing;
  }
  return CRhinoCommand::success;
}
