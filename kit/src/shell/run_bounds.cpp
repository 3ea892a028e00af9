// Count and distance limits and the paced Escape check (run_bounds.h).
#include "kit/shell/run_bounds.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "kit/shell/shell.h"

namespace kit {

namespace {
// Seconds on a steady clock, which wall-clock changes cannot shift; only differences between
// readings are used.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void LimitTypedCount(CRhinoGetNumber& get) { get.SetUpperLimit(kMaxTypedCount); }

// The limit is kDistanceShare times the diagonal of the smallest valid box; invalid boxes and
// non-finite diagonals are skipped. With diagonals 10 and 4 the limit is 4 times kDistanceShare.
// With no usable box the limit is 0, and DistanceWithin then accepts only a distance of 0.
double DistanceLimit(const std::vector<ON_BoundingBox>& boxes) {
  double smallest = -1;
  for (const ON_BoundingBox& b : boxes) {
    if (!b.IsValid()) continue;
    const double size = b.Diagonal().Length();
    if (std::isfinite(size) && (smallest < 0 || size < smallest)) smallest = size;
  }
  return smallest < 0 ? 0.0 : kDistanceShare * smallest;
}

bool DistanceWithin(double d, double limit) {
  // A NaN or infinite d fails isfinite and is refused together with out-of-range values.
  if (std::isfinite(d) && std::fabs(d) <= limit) return true;
  RhinoApp().Print(Text(L"The distance %g is refused: it may be at most %g, half the size of the smallest picked "
                        L"object.\n",
                        L"距離%gは使えません。選択した最も小さいオブジェクトの大きさの半分、%g以下にしてください。\n"),
                   d, limit);
  return false;
}

// m_last starts one interval in the past so the first Pressed call checks at once, and m_watch
// starts hooking at construction.
EscapeCheck::EscapeCheck() : m_watch(true), m_last(Now() - kEscapeCheckSeconds) {}

// Because IsCancelled pumps messages, this polls at most once per kEscapeCheckSeconds. Once it
// returns true it stays true without polling again, and the hook is dropped.
bool EscapeCheck::Pressed() {
  if (m_pressed) return true;
  if (Now() - m_last < kEscapeCheckSeconds) return false;
  m_pressed = m_watch.IsCancelled();
  m_last = Now();
  if (m_pressed) m_watch.Stop();
  return m_pressed;
}

CRhinoCommand::result EscapeCheck::Cancelled() {
  // On a line of its own, after a progress line left open ("Object1 ").
  const std::string& said = RhinoApp().History();
  // History that does not end in a newline means a progress line is still open, so a newline is
  // printed first.
  const bool open = !said.empty() && said.back() != '\n';
  RhinoApp().Print(L"%ls%ls", open ? L"\n" : L"", Text(L"Command canceled.\n", L"コマンドは、キャンセルされました。\n"));
  return CRhinoCommand::cancel;
}

}  // namespace kit
