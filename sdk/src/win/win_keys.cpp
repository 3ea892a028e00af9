// Thread hooks, key messages, the queue of "key" lines, and the
// application's wait, main window and help display.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <set>
#include <thread>

#include "dialogs/window_tree.h"
#include "win/escape_ahead.h"
#include "rhino_app.h"
#include "rhino_get.h"

// A hook record. SetWindowsHookExW accepts only WH_KEYBOARD and WH_GETMESSAGE as its id. An
// unhooked record stays, with `removed` set.
struct HHOOK__ {
  int id = 0;
  HOOKPROC proc = nullptr;
  bool removed = false;
};

namespace {

// Hooks are never freed, so that a second removal can tell it has no effect.
std::vector<HHOOK__*>& Hooks() {  // oldest first
  static auto* v = new std::vector<HHOOK__*>();
  return *v;
}

// The chain being called: CallNextHookEx goes on from `at`.
struct Chain {
  std::vector<HHOOK__*> hooks;  // newest first
  // The index in `hooks` of the hook running now. CallNextHookEx goes on from the next one.
  size_t at = 0;
};
// A stack with one chain for each CallHooks in progress. A hook that presses keys nests a new
// chain, and CallNextHookEx always uses the innermost one.
std::vector<Chain*>& Chains() {
  static auto* v = new std::vector<Chain*>();
  return *v;
}

// The keys currently down, as KeyEvent records them. GetKeyState reads this set.
std::set<UINT>& KeysDown() {
  static auto* s = new std::set<UINT>();
  return *s;
}

struct QueuedKey {
  UINT vk;
  bool shift;
};
// Keys from QueueKey. PressQueuedKeys presses them, or TakeQueuedKeyLine turns them into "key"
// lines.
std::deque<QueuedKey>& Queue() {
  static auto* q = new std::deque<QueuedKey>();
  return *q;
}

struct DelayedKey {
  UINT vk;
  bool shift;
  int waits;  // Wait calls still to come before it is pressed
};
std::vector<DelayedKey>& Delayed() {
  static auto* v = new std::vector<DelayedKey>();
  return *v;
}

// Counts one Wait: presses the delayed keys whose wait has come.
void PressDelayedKeys() {
  // Due keys are taken out before any is pressed, so the vector is not changed while it is walked.
  // A key delayed during a press waits for a later Wait. With waits 2, the first Wait leaves 1 and
  // the second presses the key.
  std::vector<DelayedKey> due;
  auto& all = Delayed();
  for (auto it = all.begin(); it != all.end();) {
    if (--it->waits <= 0) {
      due.push_back(*it);
      it = all.erase(it);
    } else {
      ++it;
    }
  }
  for (const DelayedKey& k : due) rhwin::PressKey(k.vk, k.shift);
}

// Calls only the first hook from `from` that is not removed, with `at` pointing at it during the
// call and restored afterwards so nested CallNextHookEx calls unwind correctly. The chain
// continues only if that hook calls CallNextHookEx. Past the end, the result is 0.
LRESULT CallFrom(Chain& chain, size_t from, int code, WPARAM w, LPARAM l) {
  for (size_t i = from; i < chain.hooks.size(); i++) {
    HHOOK__* h = chain.hooks[i];
    if (h->removed) continue;
    size_t saved = chain.at;
    chain.at = i;
    LRESULT r = h->proc(code, w, l);
    chain.at = saved;
    return r;
  }
  return 0;
}

// Snapshots the live hooks of this id, newest first. A hook added during the call is not in this
// chain, and one removed during it is skipped by CallFrom. The Pop guard pops the chain on every
// exit.
LRESULT CallHooks(int id, int code, WPARAM w, LPARAM l) {
  Chain chain;
  const auto& all = Hooks();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((*it)->id == id && !(*it)->removed) chain.hooks.push_back(*it);
  if (chain.hooks.empty()) return 0;
  Chains().push_back(&chain);
  struct Pop {
    ~Pop() { Chains().pop_back(); }
  } pop;
  return CallFrom(chain, 0, code, w, l);
}

struct KeyNameRow {
  const char* name;
  UINT vk;
  bool shift;
};
// ParseKey takes the first row whose name matches, ignoring case. KeyName takes the first row for
// a key, so VK_RETURN prints as "Enter" and VK_ESCAPE as "Esc". Other keys print as a decimal
// number, which ParseKey does not accept.
const KeyNameRow kKeyNames[] = {
    {"Tab", VK_TAB, false},       {"Shift+Tab", VK_TAB, true}, {"Enter", VK_RETURN, false},
    {"Return", VK_RETURN, false}, {"Esc", VK_ESCAPE, false},   {"Escape", VK_ESCAPE, false},
    {"Space", VK_SPACE, false},   {"Up", VK_UP, false},        {"Down", VK_DOWN, false},
    {"Left", VK_LEFT, false},     {"Right", VK_RIGHT, false},  {"PageUp", VK_PRIOR, false},
    {"PageDown", VK_NEXT, false}, {"Home", VK_HOME, false},    {"End", VK_END, false},
};

std::string KeyName(UINT vk, bool shift) {
  for (const KeyNameRow& r : kKeyNames)
    if (r.vk == vk && r.shift == shift) return r.name;
  return std::to_string(vk);
}

// Echoes the whole line as a prompt line, then presses the key named after its first word. The
// first word itself is not checked here.
void PressKeyLine(const std::string& line) {
  std::string word, rest;
  rhget::SplitWord(rhget::Trim(line), &word, &rest);
  UINT vk = 0;
  bool shift = false;
  RhinoApp().AddPromptLine(line);
  if (rhwin::ParseKey(rhget::Unquote(rest), &vk, &shift))
    rhwin::PressKey(vk, shift);
  else
    RhinoApp().Print("Unknown key \"%s\"; it is ignored.\n", rest.c_str());
}

}  // namespace

// ---------------------------------------------------------------- hooks

DWORD GetCurrentThreadId() { return (DWORD)syscall(SYS_gettid); }

// Only thread hooks of the calling thread are made. A thread id of 0 asks for a global hook and
// fails with ERROR_HOOK_NEEDS_HMOD; any other thread fails with ERROR_INVALID_PARAMETER.
HHOOK SetWindowsHookExW(int id, HOOKPROC proc, HINSTANCE module, DWORD thread_id) {
  (void)module;
  if ((id != WH_KEYBOARD && id != WH_GETMESSAGE) || !proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Thread hooks of the user-interface thread only.
  if (thread_id != GetCurrentThreadId()) {
    SetLastError(thread_id == 0 ? ERROR_HOOK_NEEDS_HMOD : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* h = new HHOOK__();
  h->id = id;
  h->proc = proc;
  Hooks().push_back(h);
  return h;
}

// Removal only marks the record. A null hook, an unknown hook or one already removed fails. A hook
// removed while its chain runs is skipped for the rest of that chain.
BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto& all = Hooks();
  if (!hook || std::find(all.begin(), all.end(), hook) == all.end() || hook->removed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  hook->removed = true;
  return TRUE;
}

// The `hook` argument is ignored, and the innermost chain goes on after its current hook. Outside
// any hook call, the result is 0.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  (void)hook;
  if (Chains().empty()) return 0;
  Chain& chain = *Chains().back();
  return CallFrom(chain, chain.at + 1, code, wParam, lParam);
}

// Sets the high bit (0x8000) for a key that is down, as callers test it.
SHORT GetKeyState(int virtual_key) { return KeysDown().count((UINT)virtual_key) ? (SHORT)0x8000 : 0; }

namespace rhwin {

int HookCount() {
  int n = 0;
  for (HHOOK__* h : Hooks())
    if (!h->removed) n++;
  return n;
}

namespace {
std::function<bool()>& EscapeAheadSource() {
  static auto* f = new std::function<bool()>();
  return *f;
}
}  // namespace

void SetEscapeAheadSource(std::function<bool()> take) { EscapeAheadSource() = std::move(take); }

// An empty source gives false without being called.
bool TakeEscapeAhead() {
  const std::function<bool()>& take = EscapeAheadSource();
  return take && take();
}

// True for any live keyboard hook. All hooks belong to the calling thread, since SetWindowsHookExW
// accepts no other.
bool KeyboardWatched() {
  for (HHOOK__* h : Hooks())
    if (!h->removed && h->id == WH_KEYBOARD) return true;
  return false;
}

bool ParseKey(const std::string& name, UINT* vk, bool* shift) {
  for (const KeyNameRow& r : kKeyNames)
    if (rhget::IEquals(name, r.name)) {
      *vk = r.vk;
      *shift = r.shift;
      return true;
    }
  return false;
}

// The key state changes first, so hooks see it through GetKeyState. A keyboard hook returning
// nonzero swallows the key. Message hooks may then rewrite `msg`, and WM_NULL drops it; otherwise
// it goes to the focus window, or to the active window when nothing has focus. Flags for VK_RETURN
// (0x0D): a press is 0x000D0001, a release 0xC00D0001.
bool KeyEvent(UINT vk, bool down) {
  if (down)
    KeysDown().insert(vk);
  else
    KeysDown().erase(vk);
  // Keystroke flags: repeat count 1; bit 30 the previous state and bit 31
  // the transition are set for a release.
  LPARAM flags = 1 | ((LPARAM)(vk & 0xFF) << 16);
  if (!down) flags |= (LPARAM)0xC0000000u;
  if (CallHooks(WH_KEYBOARD, HC_ACTION, (WPARAM)vk, flags) != 0) return false;
  MSG msg;
  msg.hwnd = rhdlg::detail::FocusWindow();
  if (!msg.hwnd) msg.hwnd = rhdlg::detail::ActiveWindow();
  msg.message = down ? WM_KEYDOWN : WM_KEYUP;
  msg.wParam = (WPARAM)vk;
  msg.lParam = flags;
  msg.time = (DWORD)std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now().time_since_epoch()).count();
  // WPARAM is PM_REMOVE, because the message is being taken from the queue.
  CallHooks(WH_GETMESSAGE, HC_ACTION, PM_REMOVE, (LPARAM)&msg);
  if (msg.message == WM_NULL) return false;
  rhdlg::detail::DeliverKey(msg);
  return true;
}

// Shift goes down before the key and up after its release; Flush runs once all four events are
// sent.
void PressKey(UINT vk, bool shift) {
  if (shift) KeyEvent(VK_SHIFT, true);
  KeyEvent(vk, true);
  KeyEvent(vk, false);
  if (shift) KeyEvent(VK_SHIFT, false);
  rhdlg::detail::Flush();
}

void QueueKey(UINT vk, bool shift) { Queue().push_back({vk, shift}); }
// A count below 1 becomes 1, so the key is pressed at the next Wait.
void QueueKeyAtWait(UINT vk, bool shift, int n) { Delayed().push_back({vk, shift, n < 1 ? 1 : n}); }
size_t QueuedKeyCount() { return Queue().size(); }
// Clears both the queued and the delayed keys.
void ClearQueuedKeys() {
  Queue().clear();
  Delayed().clear();
}

// Queued keys go first, in order. Then "key" lines are taken from the current input and pressed
// until none is next or the input is aborted.
void PressQueuedKeys() {
  while (!Queue().empty()) {
    QueuedKey k = Queue().front();
    Queue().pop_front();
    PressKey(k.vk, k.shift);
  }
  CRhinoInput* in = RhinoApp().Input();
  std::string line;
  while (in && !in->m_aborted && in->TakeKeyLine(line)) PressKeyLine(line);
}

// Turns the next queued key into a script line: VK_TAB with shift gives "key Shift+Tab".
bool TakeQueuedKeyLine(std::string* line) {
  if (Queue().empty()) return false;
  QueuedKey k = Queue().front();
  Queue().pop_front();
  *line = "key " + KeyName(k.vk, k.shift);
  return true;
}

// Returns whether `line` still goes to the prompt as its answer. "dialog" is refused. "key Esc"
// presses Escape and answers "Esc"; "key Enter" answers an empty line; any other key is pressed
// but gives no answer. A bare "esc" or "escape" also presses Escape and passes on unchanged.
bool PromptAnswer(CRhinoInput& in, std::string& line) {
  std::string t = rhget::Trim(line), word, rest;
  rhget::SplitWord(t, &word, &rest);
  if (rhget::IEquals(word, "dialog")) {
    in.BadInput(L"The dialogs wait while a prompt is open; answer the prompt first.");
    return false;
  }
  if (rhget::IEquals(word, "key")) {
    UINT vk = 0;
    bool shift = false;
    if (!ParseKey(rhget::Unquote(rest), &vk, &shift)) {
      in.BadInput(L"Unknown key \"" + ON_Utf8ToWide(rest) + L"\".");
      return false;
    }
    PressKey(vk, shift);
    if (vk == VK_ESCAPE) {
      line = "Esc";
      return true;
    }
    if (vk == VK_RETURN) {
      line.clear();
      return true;
    }
    return false;
  }
  if (rhget::IEquals(t, "esc") || rhget::IEquals(t, "escape")) PressKey(VK_ESCAPE, false);
  return true;
}

}  // namespace rhwin

// ---------------------------------------------------------------- the application

bool CRhinoScriptInput::TakeKeyLine(std::string& line) {
  // Comment lines are skipped only when a "key" line follows. Otherwise m_pos is unchanged and the
  // comments stay for the next reader. Trailing CR and LF are stripped from the line taken.
  size_t at = m_pos;
  while (at < m_lines.size() && rhget::IsComment(m_lines[at])) at++;
  if (at >= m_lines.size()) return false;
  std::string word, rest;
  rhget::SplitWord(rhget::Trim(m_lines[at]), &word, &rest);
  if (!rhget::IEquals(word, "key")) return false;
  line = m_lines[at];
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  m_pos = at + 1;
  return true;
}

HWND CRhinoApp::MainWnd() const { return rhdlg::MainFrame(); }

HINSTANCE CRhinoApp::RhinoInstanceHandle() const {
  // The address of a static byte gives a non-null module handle that stays the same for the whole
  // run.
  static char module;
  return reinterpret_cast<HINSTANCE>(&module);
}

// Delayed keys count once per call. The loop then runs at least once, so Wait(0) presses queued
// keys, flushes and processes events exactly once. Longer waits repeat in steps of 10 ms until the
// deadline. The result is always true.
bool CRhinoApp::Wait(unsigned int milliseconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  PressDelayedKeys();
  for (;;) {
    rhwin::PressQueuedKeys();
    rhdlg::detail::Flush();
    if (rhdlg::FrontEnd* fe = rhdlg::ActiveFrontEnd()) fe->ProcessEvents();
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool CRhinoPlugIn::OnDisplayPlugInHelp(HWND hwnd) const {
  (void)hwnd;
  // Opens the first command's non-empty help URL and stops there. The result is false when no
  // command has one.
  for (CRhinoCommand* c : m_commands) {
    ON_wString url;
    if (c && c->CommandHelpURL(url) && !url.IsEmpty()) {
      RhinoApp().Launcher().Launch(ON_WideToUtf8(url.Str()));
      return true;
    }
  }
  return false;
}
