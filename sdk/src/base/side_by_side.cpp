// Pieces of a range of items run side by side on the engine's thread pool.
#include "base/side_by_side.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include <pthread.h>

#include <OSD_ThreadPool.hxx>

namespace side_by_side {

namespace {

// Set in a child forked from this process. The pool starts its threads at
// its first job and keeps them; a child has none of them, and a job handed
// to one would wait for it forever.
std::atomic<bool> g_forked{false};
void NoteForked() { g_forked = true; }
const bool g_fork_noted = pthread_atfork(nullptr, nullptr, NoteForked) == 0;

}  // namespace

bool OnThreads() { return g_fork_noted && !g_forked; }

bool InPieces(size_t n, size_t piece, const std::function<bool(size_t, size_t)>& work) {
  piece = std::max<size_t>(piece, 1);
  const size_t pieces = n / piece + (n % piece != 0 ? 1 : 0);
  std::atomic<bool> failed{false};
  auto run = [&](size_t k) {
    if (failed) return;
    const size_t from = k * piece;
    bool ok = false;
    try {
      ok = work(from, std::min(n, from + piece));
    } catch (...) {
    }
    if (!ok) failed = true;
  };
  if (pieces <= 1 || pieces > (size_t)INT_MAX || !OnThreads()) {
    for (size_t k = 0; k < pieces && !failed; k++) run(k);
    return !failed;
  }
  try {
    // The launcher takes as many of the pool's threads as are free, up to
    // one a piece (none from inside a piece whose run holds them all), and
    // hands out the pieces in turn to them and to this thread. The threads
    // wait on a condition between jobs.
    OSD_ThreadPool::Launcher launcher(*OSD_ThreadPool::DefaultPool(), (int)pieces);
    launcher.Perform(0, (int)pieces, [&run](int, int k) { run((size_t)k); });
  } catch (...) {
    return false;
  }
  return !failed;
}

}  // namespace side_by_side
