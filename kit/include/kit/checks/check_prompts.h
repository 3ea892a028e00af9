// Prompts the check commands share: object picks that answer typed help
// letters and ask again after an option, the pick of two surfaces, the
// threshold number and the reference mesh.
//
//   CRhinoGetObject go;
//   kit::AddDisplayOption(go, &display_all);
//   if (!kit::PickSurfaceCouple(go, *this)) return CRhinoCommand::failure;
//   double threshold;
//   if (!kit::AskThreshold(L"閾値を入力", add_options, &threshold)) return CRhinoCommand::failure;
#pragma once

#include <functional>

#include "kit/shell/shell.h"

#pragma GCC visibility push(hidden)

namespace kit {

// GetObjects(minimum, maximum) until an answer other than an option or
// typed text (the help letter opens help; any text asks again). Returns
// the last result; objects stay in the getter.
CRhinoGet::result GetObjectsWithHelp(CRhinoGetObject& go, const ShellCommand& command, int minimum, int maximum);

// Two surfaces (no reference objects, no pre-selection), with "Select a
// couple of surfaces" and the help letter; options added before stay on
// the prompt. False unless two objects were picked.
bool PickSurfaceCouple(CRhinoGetObject& go, const ShellCommand& command);

// The threshold number (default 0.38): a fresh getter with the options
// add_options puts on it, asked again after an option. False for anything
// but a number.
bool AskThreshold(const wchar_t* japanese_prompt, const std::function<void(CRhinoGet&)>& add_options,
                  double* threshold);

// One mesh (no reference objects and no pre-selection when `strict`),
// deselected once picked when `deselect`. Null when the getter did not
// succeed or the pick holds no mesh.
const ON_Mesh* PickReferenceMesh(CRhinoGetObject& gm, const wchar_t* english, const wchar_t* japanese, bool strict,
                                 bool deselect);

}  // namespace kit

#pragma GCC visibility pop
