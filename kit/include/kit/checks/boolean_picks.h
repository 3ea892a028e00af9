// The prompts and the document change of the retrying boolean commands: the
// base and cutter prompts with the MovingFactor and ScaleFactor options, the
// soundness check of every pick, and the all-at-once replacement of the
// operands by the result.
//
//   kit::NudgeSettings nudge;
//   CRhinoObjRef base;
//   if (kit::AskBooleanBase(*this, kBasePrompt, nudge, base) != CRhinoCommand::success) return CRhinoCommand::failure;
//   ...
//   kit::ReplaceOperands(*doc, run.pieces, {cutter objects..., base object});
#pragma once

#include <memory>
#include <vector>

#include "kit/checks/boolean_ladder.h"
#include "kit/shell/shell.h"
#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// A prompt in both languages.
struct PromptTexts {
  const wchar_t* english;
  const wchar_t* japanese;
};
extern const PromptTexts kSubtractFromPrompt;  // the base of a difference
extern const PromptTexts kSubtractWithPrompt;  // its cutters

// The message of a pick that is not a valid, manifold brep.
const wchar_t* InvalidPickMessage();
// The message of a difference whose result is broken.
const wchar_t* BrokenDifferenceMessage();

// The geometry filter of every prompt: surfaces and polysurfaces.
constexpr unsigned int kBooleanPickFilter = ON::surface_object | ON::polysrf_filter;

// Asks for exactly one surface or polysurface (a fresh getter each round,
// no pre-selected objects, typed text taken: the help key, then asked
// again; an option change asks again). Returns success with `picked` set,
// or failure for anything else.
CRhinoCommand::result AskBooleanBase(const ShellCommand& command, const PromptTexts& prompt, NudgeSettings& settings,
                                     CRhinoObjRef& picked);
// Asks for the cutters (one getter; what is selected stays selected; no
// typed text): one or more, or exactly one with `only_one`. Returns
// success with `picked` set in pick order, or failure.
CRhinoCommand::result AskBooleanCutters(const PromptTexts& prompt, bool only_one, NudgeSettings& settings,
                                        std::vector<CRhinoObjRef>& picked);
// The operands of a difference: the base prompt, its check, the cutter
// prompt and the check of every cutter in pick order. The base picked again
// among the cutters is left out of them with a line; when it was the only
// cutter, a line says so and the result is false. True with the picks and
// their breps set; false (failure: cancelled, or a pick not sound, the
// invalid-pick message printed) otherwise.
struct DifferenceOperands {
  CRhinoObjRef base_ref;
  const ON_Brep* base = nullptr;
  std::vector<CRhinoObjRef> cutter_refs;
  std::vector<const ON_Brep*> cutters;
};
bool AskDifferenceOperands(const ShellCommand& command, const PromptTexts& cutter_prompt, bool only_one,
                           NudgeSettings& settings, DifferenceOperands& picked);

// Ends a difference run: a run stopped by Escape prints the cancel line and
// gives cancel, the document unchanged; a failed step prints "\nfailed to Boolean at
// Object%d\n", selects its cutter and gives nothing; a broken result prints
// the broken-result message and gives nothing; otherwise the pieces replace
// the cutters and the base (ReplaceOperands) and the result is success.
CRhinoCommand::result FinishDifference(CRhinoDoc& doc, const DifferenceOperands& picked, const StepsRun& run);

// Asks for two or more operands of a union at one prompt (typed text: the
// help key).
CRhinoCommand::result AskUnionOperands(const ShellCommand& command, const PromptTexts& prompt,
                                       const PromptTexts& scale_prompt, NudgeSettings& settings,
                                       std::vector<CRhinoObjRef>& picked);

// The brep of a pick when it is valid and manifold; null (after printing
// the invalid-pick message) otherwise.
const ON_Brep* SoundPickBrep(const CRhinoObjRef& ref);

// Adds each piece as a new brep object with the current default attributes,
// in order, then deletes the operand objects in the order given (quiet) and
// redraws. False, with nothing added or deleted, when a piece cannot be added.
bool ReplaceOperands(CRhinoDoc& doc, const std::vector<std::unique_ptr<ON_Brep>>& pieces,
                     const std::vector<const CRhinoObject*>& operands);
// Selects the object of a failed step (selected, highlight synchronised,
// persistent).
void SelectFailedOperand(const CRhinoObject* object);

}  // namespace kit

#pragma GCC visibility pop
