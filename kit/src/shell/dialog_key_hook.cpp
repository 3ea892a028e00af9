/*
 * Installs a WH_GETMESSAGE hook on the calling thread so that key messages taken off the queue are
 * first offered to the active window's dialog handling. Messages the dialog handles are turned
 * into WM_NULL. KeyHookedDialog installs the hook from OnInitDialog, and the static handle is
 * shared by every caller.
 */
#include "kit/shell/dialog_key_hook.h"

namespace kit {

HHOOK DialogKeyHook::s_hook = nullptr;

bool DialogKeyHook::Install() {
  // A second Install finds s_hook set and reuses it, so each thread in this process keeps at most
  // one hook.
  if (!s_hook) s_hook = SetWindowsHookExW(WH_GETMESSAGE, &DialogKeyHook::HookProc, nullptr, GetCurrentThreadId());
  return s_hook != nullptr;
}

void DialogKeyHook::Remove() {
  if (s_hook) UnhookWindowsHookEx(s_hook);
  s_hook = nullptr;
}

LRESULT CALLBACK DialogKeyHook::HookProc(int code, WPARAM wParam, LPARAM lParam) {
  HWND active = GetActiveWindow();
  MSG* msg = reinterpret_cast<MSG*>(lParam);
  // Only PM_REMOVE messages are handled, so a message that is peeked and later removed is not
  // offered twice.
  if (code >= 0 && wParam == PM_REMOVE && msg && msg->message >= WM_KEYDOWN && msg->message <= WM_UNICHAR &&
      IsDialogMessageW(active, msg)) {
    // Blanking the message keeps the thread's own loop from translating and dispatching a key the
    // dialog already used.
    msg->message = WM_NULL;
    msg->wParam = 0;
    msg->lParam = 0;
  }
  return CallNextHookEx(s_hook, code, wParam, lParam);
}

BOOL KeyHookedDialog::OnInitDialog() {
  CDialogEx::OnInitDialog();
  DialogKeyHook::Install();
  return TRUE;
}

}  // namespace kit
