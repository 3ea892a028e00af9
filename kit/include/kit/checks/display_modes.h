// Display modes per object: the rule that matches a display mode's English
// name to a command's target name ("Shaded", "Wireframe", "Rendered"), the
// lookup in the session's list of modes, and the edits that give objects a
// mode for the active view's viewport, clear every mode again, or hide the
// locked objects.
//
// The name loses every "_", " ", "-", "," and "." and is then compared with
// the target without regard to case, so "SHADED" and "Sha_ded" match
// "Shaded" while "Shaded Mode" does not.
//
//   return kit::RunDisplayModeCommand(*this, context, L"Shaded", kit::ModeTargets::picked,
//                                     L"Select ... Shaded", L"...'H'キー。");
#pragma once

#include <vector>

#include "kit/shell/shell.h"

#pragma GCC visibility push(hidden)

namespace kit {

// True when the English name, stripped of the separators, equals the target
// (ASCII case folded). Null arguments never match.
bool DisplayModeNameMatches(const wchar_t* english_name, const wchar_t* target);

// The id of the first mode of the list, in its order, whose English name
// matches target (entries without attributes skipped). False when the list
// is empty (silently) or nothing matches (" \"<target>\" display mode not
// found.\n" printed).
bool DisplayModeByName(const wchar_t* target, ON_UUID* mode_id);

// Who gets the mode.
enum class ModeTargets {
  picked,    // the picked objects
  inverted,  // every visited object except the picked (and the selected) ones
};

// Gives the objects the reference (the active view's viewport, mode_id):
// the picked ones in pick order, or, inverted, selects the picks and gives
// it to every other unselected object in the normal or locked state (hidden
// ones are not visited), of any kind. False, nothing changed, without an
// active view.
bool DisplayModeOverride(CRhinoDoc& doc, const std::vector<CRhinoObject*>& picked, const ON_UUID& mode_id,
                         ModeTargets targets);

// A mode command's whole run: the mode looked up (nothing when it is not
// there), the surfaces, polysurfaces and meshes asked for with the help key
// (failure without them), the override (failure without an active view).
CRhinoCommand::result RunDisplayModeCommand(const ShellCommand& command, const CRhinoCommandContext& context,
                                            const wchar_t* mode_name,
                                            ModeTargets targets, const wchar_t* english_prompt,
                                            const wchar_t* japanese_prompt);

// Removes every display-mode reference of every object in the normal or
// locked state; returns how many objects lost some.
int ClearDisplayModes(CRhinoDoc& doc);

// Unlocks and hides every locked object (hidden ones are not visited);
// returns how many.
int HideLockedObjects(CRhinoDoc& doc);

}  // namespace kit

#pragma GCC visibility pop
