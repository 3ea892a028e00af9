// Private: work over a range of items side by side on the engine's
// threads, in pieces whose bounds depend on the count and the piece size
// alone, so that a caller whose items' results depend on the item alone
// gets the same results at any load and any number of threads.
//
//   std::vector<double> out(points.size());
//   if (!side_by_side::InPieces(points.size(), 4096, [&](size_t from, size_t to) {
//         for (size_t k = from; k < to; k++) out[k] = Measure(points[k]);
//         return true;
//       }))
//     return false;
#pragma once

#include <cstddef>
#include <functional>

namespace side_by_side {

// Runs work(from, to) over the pieces [k * piece, min(n, (k + 1) * piece))
// of [0, n), each once (none when n is 0; a piece of 0 counts as 1), and
// tells whether every piece returned true. A piece that returns false or
// throws makes the whole false, and the pieces not started by then are
// skipped (what a failed run leaves in the caller's outputs is theirs to
// discard); no exception leaves. The pieces run on the engine's threads,
// this thread taking its share; on this thread alone, in order, where there
// is one piece or where OnThreads() is false. Called from inside a piece,
// the inner pieces run on the same threads, whichever are free, and this
// one: no thread is added and none is waited on while it is busy.
bool InPieces(size_t n, size_t piece, const std::function<bool(size_t from, size_t to)>& work);

// False in a child forked from this process (the engine's threads stay
// with the parent: such a child runs its pieces on its own thread), and
// where forks could not be watched for; true otherwise.
bool OnThreads();

}  // namespace side_by_side
