// Private: the child process of the guarded reader (rhino_guarded_read.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace guarded {

// Runs in the child: job `job`; fills `out` with the bytes to hand back, or
// with the reason of a refusal (returns false).
using Work = std::function<bool(size_t job, std::string& out)>;
// Runs in the program, as each result arrives (in job order): ok and the
// bytes, or the reason of a refusal; a job during which the child died
// (crash, limit) comes with ok false and why. Returns false to stop.
using Take = std::function<bool(size_t job, bool ok, std::string& data)>;

// How a run is bounded and what its messages call the work.
struct Plan {
  double cpu_seconds = 5;  // CPU time of each child, or of each job when per_job
  bool per_job = false;
  size_t children = 0;     // at most this many children (0: by the count of jobs, at most 4)
  const char* doing = "reading";    // "reading it takes longer than ..."
  const char* tool = "reader";      // "the engine's reader crashed on it"
  const char* stopped = "the read was stopped (Escape)";
  // The longest result a reader program may hand back for any job of the
  // run (0: a refusal's text at most, as for the checks, which hand back
  // nothing); a longer one is a reader program that does not serve, told
  // from its frame's head before its bytes are read.
  uint64_t most_result = 0;
  // Every job of the run hands back bytes when it is done (an import's
  // shapes or triangles): a reader program's result that is its input's
  // mark alone is one without the shape it was asked for.
  bool hands_back = false;
  // Called in the program about every 100 ms while it waits, with the
  // number of results handed over so far and the seconds since the start.
  std::function<void(size_t done, double seconds)> tick;
};

// Runs jobs 0 .. count-1 in child processes forked from this one, within
// the plan's CPU time and the memory budget in force. A job is refused when
// it runs past the CPU time in its own CPU time or crashes two children;
// one whose child ended for any other cause (stopped or killed from
// outside, no progress) is tried again, up to three times. After a job that
// is refused so, a fresh child carries on with the next one when
// keep_going, else the run ends there. Escape ends the run: the jobs not
// done yet come back refused with plan.stopped.
void Run(size_t count, const Plan& plan, const Work& work, const Take& take, bool keep_going);
// The reader's plan: CPU time scaled by the work (WorkBytes of the input).
Plan ReaderPlan(size_t work_bytes);

// The jobs the reader program (jcad-reader) knows: each maps one input to
// the bytes to hand back, or to the reason of a refusal (returns false).
// check_brep reads and checks the shape of a brep text and hands back
// nothing: the program reads the same bytes itself. check_shape_bytes does
// the same for the bytes of such a text, decoded and walked over
// (occt_bridge::ScanShapeBytes) in the program already.
enum class Kind : uint8_t { check_brep = 1, import_file = 2, check_shape_bytes = 3 };
bool RunKind(Kind kind, const std::string& input, std::string& out);
// The import's job (fileio_exchange.cpp). The reader program loads it from
// the layer's library at its first import, as the C function named
// kImportJobEntry (of type bool (const std::string&, std::string&)).
bool ImportJob(const std::string& input, std::string& out);
constexpr const char* kImportJobEntry = "jcad_guarded_import_job";
// A line for the user in the program's command history (guarded_breps.cpp);
// the reader program has none and says nothing (sdk/reader/main.cpp).
void Say(const std::string& line);

// As Run above, job i being `kind` on inputs[i], in reader programs kept
// for the session (each takes a run's share of the jobs), so the cost does
// not grow with this program's memory. Limits, tries and messages are
// Run's; a job's last try is in a child forked here. A job a reader
// program refuses is run once more in a child forked here, whose answer
// stands (one refused for want of memory only when its input is far below
// its share of the budget). A reader program's CPU time is also read from
// outside. Where no reader program can be started, or the one found does
// not serve (its first request fails, a result of it does not carry the
// mark of the input it was asked for, is that mark alone where the plan's
// jobs hand back bytes, or does not parse, it computes well
// past its CPU limit, or it sleeps through most of a job), children are
// forked here, said once.
void Run(Kind kind, const std::vector<std::string>& inputs, const Plan& plan, const Take& take, bool keep_going);
// The reader program's loop on the socket `fd`: runs requests until the
// program that started it (pid `parent`; 0: not checked) hangs up. The
// reader program ends with that program, however it ends.
int Serve(int fd, long parent);

// Tests point the session at another reader program (empty: the one beside
// the program again). The idle reader programs go, and a program found not
// to serve is tried again.
void UseReaderProgram(const std::string& path);
// Tests shorten the time a reader may keep a job waiting asleep before it
// is judged stuck (0: the default of 10 s); a reader program asleep through
// most of a job is judged against a tenth of it.
void UseStallSeconds(double seconds);
// How many readers (children or reader programs) were ended since the
// program started for keeping a run waiting: asleep or stopped without
// progress, asleep through most of a job, computing past their CPU limit,
// or lingering after they hung up. Those of a reader program already found
// not to serve are not counted.
size_t Stalls();

// The mark a reader program's result ends with: eight bytes that tell
// `input` from another.
std::string InputMark(const std::string& input);

// The bytes of `input` that are not blanks (spaces, tabs, line ends):
// padding adds no time.
size_t WorkBytes(const std::string& input);

}  // namespace guarded
