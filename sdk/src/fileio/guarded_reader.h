// Private: the child process of the guarded reader (rhino_guarded_read.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace guarded {

// Runs in the child: job `job`; fills `out` with the bytes to hand back, or
// with the reason of a refusal (returns false).
using Work = std::function<bool(size_t job, std::string& out)>;
// Runs in the program, as each result arrives (in job order): ok and the
// bytes, or the reason of a refusal; a job during which the child died
// (crash, limit) comes with ok false and why. Returns false to stop.
using Take = std::function<bool(size_t job, bool ok, std::string& data)>;

// Runs jobs 0 .. count-1 in a child process forked from this one, within
// the limits in force (CPU time scaled by the work: WorkBytes of the
// input). After a job that killed its child, a fresh child carries on with
// the next one when keep_going, else the run ends there. Escape ends the
// run: the jobs not done yet come back refused.
void Run(size_t count, size_t work_bytes, const Work& work, const Take& take, bool keep_going);
// The bytes of `input` that are not blanks (spaces, tabs, line ends):
// padding adds no time.
size_t WorkBytes(const std::string& input);

}  // namespace guarded
