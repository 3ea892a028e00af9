// Rouraith: unites two or more solids in pick order, retrying a failed step
// with the object being added nudged (the first pick never moves). All or
// nothing: the picks are replaced only when every step succeeded.
#include "kit/checks/boolean_picks.h"
#include "kit/shell/run_bounds.h"
#include "kit/shell/shell.h"

class CCommandRouraith : public kit::ShellCommand {
 public:
  CCommandRouraith() : kit::ShellCommand("Rouraith") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Rouraith)

namespace {

const kit::PromptTexts kUnionPrompt = {
    L"Select surfaces or polysurfaces to union.Not to transform,select first",
    L"和の演算を行うサーフェスまたはポリサーフェスを選択。変化を与えたくないものは、最初に選択。"
    L"離れたオブジェクトが次に選ばれることがないように選択してください。コマンドヘルプは'H'キー。"};
const kit::PromptTexts kScalePrompt = {L"ScaleTransformation factor", L"スケール誤差を入力"};

// Printed both when the run reports a broken result and when putting the pieces back into the
// document fails.
const wchar_t* BrokenUnionMessage() {
  return kit::Text(L"Obcect was broken.return to original.",
                   L"ブーリアンの結果、オブジェクトが壊れるため、元の状態に戻します。"
                   L"ブーリアンの対象にBEIPOTHコマンドをかけて、再実行してください。");
}

}  // namespace

CRhinoCommand::result CCommandRouraith::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  kit::NudgeSettings nudge;
  std::vector<CRhinoObjRef> refs;
  // Besides the picks, this prompt fills the nudge settings from the typed scale factor.
  if (kit::AskUnionOperands(*this, kUnionPrompt, kScalePrompt, nudge, refs) != CRhinoCommand::success)
    return CRhinoCommand::failure;
  std::vector<const ON_Brep*> breps;
  std::vector<const CRhinoObject*> operands;
  for (const CRhinoObjRef& ref : refs) {
    // The picks are checked before any Boolean step, so an unsound pick ends the command with
    // nothing changed.
    const ON_Brep* brep = kit::SoundPickBrep(ref);
    if (!brep) return CRhinoCommand::failure;
    breps.push_back(brep);
    operands.push_back(ref.Object());
  }

  // The run works only on these brep pointers; the document is untouched until ReplaceOperands.
  kit::StepsRun run = kit::UniteInOrder(breps, nudge, doc->AbsoluteTolerance());
  if (run.outcome == kit::StepsOutcome::cancelled) return kit::EscapeCheck::Cancelled();
  if (run.outcome == kit::StepsOutcome::step_failed) {
    // failed_step indexes refs directly, so it is 0-based in pick order; a value of 2 names and
    // selects the third pick. Nothing is replaced.
    RhinoApp().Print(L"\nfailed to Boolean at Object%d\n", run.failed_step);
    kit::SelectFailedOperand(refs[run.failed_step].Object());
    return CRhinoCommand::nothing;
  }
  // ReplaceOperands is called only when the outcome is not broken, thanks to the short-circuit;
  // either failure prints the same message and returns nothing.
  if (run.outcome == kit::StepsOutcome::broken || !kit::ReplaceOperands(*doc, run.pieces, operands)) {
    RhinoApp().Print(L"%ls", BrokenUnionMessage());
    return CRhinoCommand::nothing;
  }
  return CRhinoCommand::success;
}
