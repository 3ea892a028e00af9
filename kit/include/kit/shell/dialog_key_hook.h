// DialogKeyHook: lets a modeless dialog's keys work inside the host's own
// message loop. A message hook on the user-interface thread offers every
// keyboard message taken off the queue to the dialog manager of the active
// window; a message the dialog manager handled becomes a null message. The
// handle is a static of the deliverable (each plug-in links its own copy of
// the kit), so two deliverables each hold their own hook.
//
// KeyHookedDialog is the dialog base of the deliverables that hold one: OK
// and Cancel destroy the window, the window-destroy handler clears the
// plug-in's pointer, and the hook lives from OnInitDialog until the window
// ends.
#pragma once

#include "kit/shell/dialog_shell.h"

#pragma GCC visibility push(hidden)

namespace kit {

class DialogKeyHook {
 public:
  // Installs the hook on the current thread (once). True when installed.
  static bool Install();
  // Removes the hook; nothing happens when it is not installed.
  static void Remove();
  static bool Installed() { return s_hook != nullptr; }
  // Keyboard messages (WM_KEYDOWN .. WM_UNICHAR) being removed from the queue
  // go to IsDialogMessageW of the active window and turn into WM_NULL when it
  // handled them; every message then goes down the chain.
  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);

 private:
  static HHOOK s_hook;
};

// A modeless dialog that holds the deliverable's DialogKeyHook while its
// window exists.
class KeyHookedDialog : public ModelessDialog {
 public:
  explicit KeyHookedDialog(UINT template_id) : ModelessDialog(template_id, DialogEnd::clear_in_destroy) {}

 protected:
  // The base's initialisation, then the hook; TRUE.
  BOOL OnInitDialog() override;
  void OnWindowEnd() override { DialogKeyHook::Remove(); }
};

}  // namespace kit

#pragma GCC visibility pop
