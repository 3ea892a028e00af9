// Prompts, pick checks and the document change of the retrying booleans.
#include "kit/checks/boolean_picks.h"

#include <algorithm>

#include "kit/shell/run_bounds.h"
#include "kit/stones/circles.h"

namespace kit {

// The base pick's prompt pair, handed to Text, which picks one of the two texts;
// AskDifferenceOperands always asks for the base with it.
const PromptTexts kSubtractFromPrompt = {
    L"Select surface or polysurface to subtract from",
    L"差演算をする元のサーフェスまたはポリサーフェスを選択。コマンドヘルプは'H'キー。"};
const PromptTexts kSubtractWithPrompt = {L"Select surfaces or polysurfaces to subtract with",
                                         L"差演算に用いるサーフェスまたはポリサーフェスを選択"};

// Printed by SoundPickBrep whenever a pick is not a brep, or is a brep that is not both manifold
// and valid.
const wchar_t* InvalidPickMessage() {
  return Text(L"Error!!! Invalid object was choosen.",
              L"Error!!! 無効なオブジェクトか、ノンマニホールドオブジェクトが選択されています。");
}

// Printed by FinishDifference when the run came back broken or when the new pieces could not
// replace the operands; in both cases the document keeps its objects.
const wchar_t* BrokenDifferenceMessage() {
  return Text(L"Result of boolean,object was broken. Mission was Aborted",
              L"ブーリアンの結果、オブジェクトが壊れるため、元の状態に戻します。"
              L"ブーリアンの対象にBEIPOTHコマンドをかけて、再実行してください。");
}

// Asks for exactly one object and loops until the answer is final. An option change asks again,
// and typed text goes to HelpKey before asking again. Anything other than a single object, such as
// a cancel, is a failure. picked is written only on success.
CRhinoCommand::result AskBooleanBase(const ShellCommand& command, const PromptTexts& prompt, NudgeSettings& settings,
                                     CRhinoObjRef& picked) {
  for (;;) {
    // The getter is built anew each round, so the nudge options are added once per prompt rather
    // than piling up.
    CRhinoGetObject go;
    go.SetGeometryFilter(kBooleanPickFilter);
    // Objects selected before the command are not taken as the base; the user must pick it here.
    go.EnablePreSelect(false, true);
    go.AcceptString(true);
    AddNudgeOptions(go, settings);
    go.SetCommandPrompt(Text(prompt.english, prompt.japanese));
    const CRhinoGet::result rc = go.GetObjects(1, 1);
    if (rc == CRhinoGet::option) continue;
    if (rc == CRhinoGet::string) {
      command.HelpKey(go.String());
      continue;
    }
    if (rc != CRhinoGet::object || go.ObjectCount() != 1) return CRhinoCommand::failure;
    picked = go.Object(0);
    return CRhinoCommand::success;
  }
}

// Asks for the cutters with one getter kept across rounds. Each round clears and re-adds the
// options, so they are not doubled. With only_one the count is exactly one; otherwise the maximum
// of 0 allows any number. Typed text is not accepted here. picked is cleared first, so it is empty
// on every failure.
CRhinoCommand::result AskBooleanCutters(const PromptTexts& prompt, bool only_one, NudgeSettings& settings,
                                        std::vector<CRhinoObjRef>& picked) {
  picked.clear();
  CRhinoGetObject go;
  go.SetGeometryFilter(kBooleanPickFilter);
  go.EnablePreSelect(false, true);
  // Objects already selected stay selected while the cutters are picked, so a window can add to
  // them.
  go.EnableDeselectAllBeforePostSelect(false);
  for (;;) {
    go.ClearCommandOptions();
    AddNudgeOptions(go, settings);
    go.SetCommandPrompt(Text(prompt.english, prompt.japanese));
    const CRhinoGet::result rc = go.GetObjects(1, only_one ? 1 : 0);
    if (rc == CRhinoGet::option) continue;
    if (rc != CRhinoGet::object) return CRhinoCommand::failure;
    for (int i = 0; i < go.ObjectCount(); i++) picked.push_back(go.Object(i));
    // Guards the case where the getter reported objects but handed none over.
    return picked.empty() ? CRhinoCommand::failure : CRhinoCommand::success;
  }
}

// Needs at least two objects and sets no upper limit. The help-key loop is left to AskObjects,
// which is given a callback that adds the nudge options, with the scale prompt, to the getter it
// is passed. The result is success only if the getter holds two or more objects afterwards.
CRhinoCommand::result AskUnionOperands(const ShellCommand& command, const PromptTexts& prompt,
                                       const PromptTexts& scale_prompt, NudgeSettings& settings,
                                       std::vector<CRhinoObjRef>& picked) {
  picked.clear();
  CRhinoGetObject go;
  go.SetGeometryFilter(kBooleanPickFilter);
  go.EnablePreSelect(false, true);
  go.EnablePressEnterWhenDonePrompt(true);
  go.AcceptString(true);
  const CRhinoGet::result rc = AskObjects(go, command, prompt.english, prompt.japanese, 2, 0, [&](CRhinoGetObject& g) {
    AddNudgeOptions(g, settings, scale_prompt.english, scale_prompt.japanese);
  });
  if (rc != CRhinoGet::object || go.ObjectCount() < 2) return CRhinoCommand::failure;
  for (int i = 0; i < go.ObjectCount(); i++) picked.push_back(go.Object(i));
  return CRhinoCommand::success;
}

// Runs the picks in a fixed order: the base, its soundness check, the cutters, the removal of the
// base from the cutters, then a check of each cutter. It returns false at the first failure, so
// picked may be left partly filled.
bool AskDifferenceOperands(const ShellCommand& command, const PromptTexts& cutter_prompt, bool only_one,
                           NudgeSettings& settings, DifferenceOperands& picked) {
  if (AskBooleanBase(command, kSubtractFromPrompt, settings, picked.base_ref) != CRhinoCommand::success) return false;
  picked.base = SoundPickBrep(picked.base_ref);
  if (!picked.base) return false;
  if (AskBooleanCutters(cutter_prompt, only_one, settings, picked.cutter_refs) != CRhinoCommand::success) return false;
  // The base picked again among the cutters (a window round everything
  // takes it) would cut the base by itself: it is left out, or with nothing
  // else to cut with the command is refused.
  const CRhinoObject* base_object = picked.base_ref.Object();
  // The count before removal shows whether the base was dropped, which decides the notice printed
  // below.
  const size_t before = picked.cutter_refs.size();
  // Matches by object pointer, so every reference to the base object goes. For example, three
  // cutters of which one is the base leave two, and the notice is printed.
  picked.cutter_refs.erase(std::remove_if(picked.cutter_refs.begin(), picked.cutter_refs.end(),
                                          [&](const CRhinoObjRef& ref) { return ref.Object() == base_object; }),
                           picked.cutter_refs.end());
  if (picked.cutter_refs.empty()) {
    RhinoApp().Print(L"%ls\n", Text(L"The base cannot be subtracted from itself; nothing was changed.",
                                    L"元のオブジェクトをそれ自身から差し引くことはできません。何も変更していません。"));
    return false;
  }
  if (picked.cutter_refs.size() != before)
    RhinoApp().Print(L"%ls\n", Text(L"The base is also among the cutters; it is left out of them.",
                                    L"元のオブジェクトが差演算に用いるオブジェクトにも選ばれています。それは除きます。"));
  // Rebuilt in the same order as cutter_refs, so index k of one list matches index k of the other.
  picked.cutters.clear();
  for (const CRhinoObjRef& ref : picked.cutter_refs) {
    const ON_Brep* cutter = SoundPickBrep(ref);
    if (!cutter) return false;
    picked.cutters.push_back(cutter);
  }
  return true;
}

// Turns a steps run into the command result. For a failed step, failed_step counts from 1, with
// the first cutter being step 1. For example, failed_step 2 prints "Object2" and selects
// cutter_refs[1]. A failed step returns nothing and leaves the document unchanged.
CRhinoCommand::result FinishDifference(CRhinoDoc& doc, const DifferenceOperands& picked, const StepsRun& run) {
  if (run.outcome == StepsOutcome::cancelled) return EscapeCheck::Cancelled();
  if (run.outcome == StepsOutcome::step_failed) {
    RhinoApp().Print(L"\nfailed to Boolean at Object%d\n", run.failed_step);
    SelectFailedOperand(picked.cutter_refs[run.failed_step - 1].Object());
    return CRhinoCommand::nothing;
  }
  // The operands to delete are every cutter followed by the base, and they are removed only after
  // all the pieces have been added.
  std::vector<const CRhinoObject*> operands;
  for (const CRhinoObjRef& ref : picked.cutter_refs) operands.push_back(ref.Object());
  operands.push_back(picked.base_ref.Object());
  // A broken run short-circuits, so ReplaceOperands never runs and nothing is added or deleted.
  if (run.outcome == StepsOutcome::broken || !ReplaceOperands(doc, run.pieces, operands)) {
    RhinoApp().Print(L"%ls", BrokenDifferenceMessage());
    return CRhinoCommand::nothing;
  }
  return CRhinoCommand::success;
}

// Returns the picked brep only when it exists and is both manifold and valid; otherwise it prints
// the invalid-pick message and returns null.
const ON_Brep* SoundPickBrep(const CRhinoObjRef& ref) {
  const ON_Brep* brep = ref.Brep();
  if (brep && brep->IsManifold() && brep->IsValid()) return brep;
  RhinoApp().Print(L"%ls", InvalidPickMessage());
  return nullptr;
}

// Adds every piece before deleting anything. If any add fails, the pieces already added are
// deleted again and the operands are left in place, so the document ends up either fully replaced
// or as it was.
bool ReplaceOperands(CRhinoDoc& doc, const std::vector<std::unique_ptr<ON_Brep>>& pieces,
                     const std::vector<const CRhinoObject*>& operands) {
  std::vector<const CRhinoObject*> added;
  for (const auto& piece : pieces) {
    const CRhinoObject* obj = doc.AddBrepObject(*piece);
    if (!obj) {
      for (const CRhinoObject* a : added) doc.DeleteObject(a, true);
      return false;
    }
    added.push_back(obj);
  }
  for (const CRhinoObject* obj : operands) doc.DeleteObject(obj, true);
  doc.Redraw();
  return true;
}

// A null object is ignored. The const_cast is there because Select is not a const method.
void SelectFailedOperand(const CRhinoObject* object) {
  if (object) const_cast<CRhinoObject*>(object)->Select(true, true, true, false);
}

}  // namespace kit
