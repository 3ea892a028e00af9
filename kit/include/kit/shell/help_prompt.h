// An object prompt that takes typed text for the help key: the help letter
// opens the command's help page, any text asks the same prompt again.
//
//   CRhinoGetObject go;
//   go.SetGeometryFilter(ON::curve_object);
//   go.SetCommandPrompt(kit::Text(L"Select curves", L"曲線を選択。コマンドヘルプは'H'キー。"));
//   if (!kit::GetObjectsWithHelpKey(go, *this, 1, 0)) return CRhinoCommand::failure;
#pragma once

#include "kit/shell/shell.h"

#pragma GCC visibility push(hidden)

namespace kit {

// GetObjects(min_count, max_count) on the caller's getter (its prompt and
// filters set), with typed text accepted and handed to the command's help
// key. With `ask_again_on_option`, an option press (its value already set
// through the option's pointer) asks the same prompt again. True when it
// ended with objects; false for any other result.
bool GetObjectsWithHelpKey(CRhinoGetObject& go, const ShellCommand& command, int min_count, int max_count,
                           bool ask_again_on_option = false);

}  // namespace kit

#pragma GCC visibility pop
