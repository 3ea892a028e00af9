// EscapeKeyWatcher: lets a long loop be cancelled with Escape while no
// prompt runs. A keyboard hook on the user-interface thread turns the first
// Escape key-down into a cancel flag (the key still reaches the host); the
// loop polls the flag after letting the host process pending input.
//
//   kit::EscapeKeyWatcher watch(false);
//   watch.Start();
//   RhinoApp().SetCommandPrompt(L"... Press Esc to cancel\n");
//   for (...) {
//     if (watch.IsCancelled()) { watch.Stop(); RhinoApp().Print(L"\nCommand canceled.\n"); break; }
//     ...
//   }
//
// The hook handle and the flag are statics of the plug-in (each plug-in
// links its own copy of the kit); watcher objects are scope handles on them.
// The watcher prints nothing.
#pragma once

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

class EscapeKeyWatcher {
 public:
  // With start true as Start(); with false nothing happens (the flag keeps
  // its value).
  explicit EscapeKeyWatcher(bool start = false);
  // Removes the hook when one is installed; the flag stays.
  ~EscapeKeyWatcher();
  // Installs the hook unless one is installed, then clears the flag. True
  // when a hook is installed.
  bool Start();
  // As the destructor.
  void Stop();
  // Clears the flag.
  void Reset();
  // Lets the host process pending input (its wait with no time-out), then
  // returns the flag.
  bool IsCancelled();
  // The keyboard hook: the first Escape key-down sets the flag, removes the
  // hook and returns 0; everything else goes down the chain.
  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);

 private:
  static HHOOK s_hook;
  static bool s_cancelled;
};

}  // namespace kit

#pragma GCC visibility pop
