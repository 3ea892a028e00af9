// Escape during the layer's long work: a keyboard hook and a paced wait.
#include "win/escape_poll.h"

#include <chrono>

#include "rhino_app.h"

namespace rhwin {

namespace {
EscapePoll* g_current = nullptr;
constexpr double kPollSeconds = 0.1;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

EscapePoll::EscapePoll() {
  m_hook = SetWindowsHookExW(WH_KEYBOARD, &EscapePoll::Hook, nullptr, GetCurrentThreadId());
  if (!m_hook) return;
  m_outer = g_current;
  g_current = this;
  m_last = Now() - kPollSeconds;  // the first call takes input queued before the work
}

EscapePoll::~EscapePoll() {
  if (!m_hook) return;
  UnhookWindowsHookEx(m_hook);
  g_current = m_outer;
}

LRESULT CALLBACK EscapePoll::Hook(int code, WPARAM wParam, LPARAM lParam) {
  EscapePoll* p = g_current;
  if (p && code == HC_ACTION && wParam == VK_ESCAPE && !(lParam & 0x80000000)) p->m_pressed = true;
  return CallNextHookEx(p ? p->m_hook : nullptr, code, wParam, lParam);
}

bool EscapePoll::Pressed() {
  if (!m_hook) return false;
  if (!m_pressed && Now() - m_last >= kPollSeconds) {
    RhinoApp().Wait(0);
    m_last = Now();
  }
  return m_pressed;
}

}  // namespace rhwin
