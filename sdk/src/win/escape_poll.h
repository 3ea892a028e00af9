// Private: Escape during the layer's own long work (the guarded reader's
// wait, the booleans). While an EscapePoll lives on the user-interface thread, a keyboard
// hook notes the first Escape key-down (the key still goes on); Pressed()
// lets the application take pending input (CRhinoApp::Wait(0)) at most
// every 100 ms and says whether Escape came. On another thread it never
// reports Escape and takes no input.
#pragma once

#include "rhino_win32.h"

namespace rhwin {

class EscapePoll {
 public:
  EscapePoll();
  ~EscapePoll();
  EscapePoll(const EscapePoll&) = delete;
  EscapePoll& operator=(const EscapePoll&) = delete;
  bool Pressed();
  // False when no hook could be set: Pressed() then never reports Escape.
  bool Watching() const { return m_hook != nullptr; }

 private:
  HHOOK m_hook = nullptr;
  EscapePoll* m_outer = nullptr;  // a poll this one interrupts
  double m_last = 0;
  bool m_pressed = false;
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
};

}  // namespace rhwin
