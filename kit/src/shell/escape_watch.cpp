/*
 * Watches the user-interface thread's keyboard for an Escape key press with a static WH_KEYBOARD
 * hook, and records it in a static flag that every instance shares. Start installs the hook once
 * and clears the flag. The hook removes itself on the first Escape. IsCancelled pumps pending
 * messages with Wait(0) so the hook can run before the flag is read. The destructor calls Stop.
 */
#include "kit/shell/escape_watch.h"

namespace kit {

HHOOK EscapeKeyWatcher::s_hook = nullptr;
bool EscapeKeyWatcher::s_cancelled = false;

EscapeKeyWatcher::EscapeKeyWatcher(bool start) {
  if (start) Start();
}

EscapeKeyWatcher::~EscapeKeyWatcher() { Stop(); }

bool EscapeKeyWatcher::Start() {
  if (!s_hook) {
    // A thread hook on the user-interface thread; without that thread the
    // hook fails and the loop cannot be cancelled.
    CWinThread* thread = AfxGetThread();
    s_hook = SetWindowsHookExW(WH_KEYBOARD, &EscapeKeyWatcher::HookProc, RhinoApp().RhinoInstanceHandle(),
                               thread ? thread->m_nThreadID : 0);
  }
  // Clearing the flag even when the hook already exists lets a restarted loop ignore an earlier
  // Escape.
  s_cancelled = false;
  return s_hook != nullptr;
}

void EscapeKeyWatcher::Stop() {
  if (s_hook) UnhookWindowsHookEx(s_hook);
  s_hook = nullptr;
}

void EscapeKeyWatcher::Reset() { s_cancelled = false; }

bool EscapeKeyWatcher::IsCancelled() {
  // Without this pump a busy loop would never let the keyboard hook run, and the flag would stay
  // false.
  RhinoApp().Wait(0);
  return s_cancelled;
}

LRESULT CALLBACK EscapeKeyWatcher::HookProc(int code, WPARAM wParam, LPARAM lParam) {
  // Bit 31 of lParam is 0 on a press and 1 on a release, so only the press counts.
  const bool key_down = ((DWORD)lParam & 0x80000000u) == 0;
  if (code == HC_ACTION && wParam == VK_ESCAPE && key_down) {
    s_cancelled = true;
    // After this, later key presses go unwatched until Start runs again.
    if (s_hook) UnhookWindowsHookEx(s_hook);
    s_hook = nullptr;
    return 0;
  }
  return CallNextHookEx(s_hook, code, wParam, lParam);
}

}  // namespace kit
