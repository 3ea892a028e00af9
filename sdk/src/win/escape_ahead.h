// Private: an Escape pressed while a command works and nothing watches for
// it (no prompt waits, no keyboard hook is installed). The window that
// takes the keys keeps such an Escape and registers where it is asked for;
// CRhinoApp::RunCommand asks as the outermost command ends, and a command
// with one is cancelled and its changes undone. Scripts and the terminal
// register nothing: their Escape is a line a prompt reads.
#pragma once

#include <functional>

namespace rhwin {

// True while a keyboard hook (WH_KEYBOARD) is installed: a loop or the
// layer's own work watches for Escape and takes it.
bool KeyboardWatched();

// Sets the function that takes the input waiting and returns whether such
// an Escape came (using it up); an empty function: none.
void SetEscapeAheadSource(std::function<bool()> take);

// The registered function's answer; false when none is registered.
bool TakeEscapeAhead();

}  // namespace rhwin
