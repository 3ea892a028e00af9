// Pieces of a range of items run side by side on the engine's threads.
#include "base/side_by_side.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include <pthread.h>

#include <OSD_Parallel.hxx>

namespace side_by_side {

namespace {

// Set in a child forked from this process. The engine's threads start at
// its first parallel job and are kept; a child has none of them, and a job
// handed to one could wait for it forever.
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
    // The engine's parallel loop: on the threads of its task scheduler
    // (TBB) where it is built with one, else on its own pool. Either way
    // this thread takes its share and returns when every piece is done;
    // free threads join in, and a loop from inside a piece runs on the
    // same threads (none added, none waited on while busy). The loop rather
    // than the engine's pool directly: the pool's launcher also waits for
    // every thread it woke to be scheduled, even one that finds no piece
    // left, which on a loaded machine made a call of four short pieces two
    // to three times slower.
    OSD_Parallel::For(0, (int)pieces, [&run](int k) { run((size_t)k); });
  } catch (...) {
    return false;
  }
  return !failed;
}

}  // namespace side_by_side
