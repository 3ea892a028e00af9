// The guarded reader's limits as a user meets them: the time a read may take
// follows the work in the file (blanks add none) and counts only the read's
// own CPU time, Escape stops the wait, the memory of all the reader's
// children is one budget, and a reader that fails for any cause but the
// file (stopped, killed, a broken install) costs no object. No reader
// outlives its program.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "damaged_exchange.h"
#include "fileio/guarded_reader.h"
#include "program.h"
#include "rhino_guarded_read.h"
#include "support.h"

extern char** environ;

namespace {

using jtest::HostTest;
using jtest::WriteAll;

// A text BREP whose 2-D curve count (2147483647) sets the engine's reader
// spinning over a file that holds none.
const char kSpinningBrep[] =
    "DBRep_DrawableShape\n\nCASCADE Topology V3, (c) Open Cascade\nLocations 0\nCurve2ds 2147483647\nCurves 1\n"
    "2 0 0 0 0 0 1 1 0 0 0 1 0 3\nPolygon3D 0\nPolygonOnTriangulations 0\nSurfaces 0\nTriangulations 0\n\n"
    "TShapes 1\nVe\n1e-07\n3 0 0\n0 0\n\n0101101\n*\n+1 0\n";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The limits the program starts with.
const RhinoReaderLimits kDefaults = RhinoGuardedReaderLimits();

// A row of a table that has not ended by its deadline ends the run, naming
// the row: a read that waits for ever would otherwise run on to ctest's own
// timeout and name nothing.
struct RowDeadline {
  RowDeadline(std::string row, double seconds)
      : watch([this, row, seconds] {
          std::unique_lock<std::mutex> lock(mutex);
          if (ended.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return done; })) return;
          fprintf(stderr, "The row \"%s\" did not end within %g s.\n", row.c_str(), seconds);
          fflush(stderr);
          std::abort();
        }) {}
  ~RowDeadline() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    ended.notify_all();
    watch.join();
  }
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread watch;  // last: it starts once the rest is there
};

// A row's deadline: each costs a few seconds (one stall at most).
constexpr double kRowSeconds = kSanitized ? 240 : 60;

class ReaderLimits : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    m_saved = RhinoGuardedReaderLimits();
    RhinoGuardedReaderLimits() = kDefaults;
  }
  void TearDown() override {
    RhinoGuardedReaderLimits() = m_saved;
    guarded::UseReaderProgram("");
    guarded::UseStallSeconds(0);
    rhwin::ClearQueuedKeys();
    HostTest::TearDown();
  }
  std::string File(const std::string& name) const { return PublicDir() + "/" + name; }
  RhinoReaderLimits m_saved;
};

// A BREP with "Curve2ds 2147483647" spun for 30 s of CPU, and the same file
// padded with blanks (padded to 50 MB it spun for 131 s); here 8 MiB of
// blanks, which counted as work would raise the limit to its 120 s ceiling.
// The limit is a base plus an allowance per MiB
// of what is not blank. With no base and the allowance set so that the
// file's non-blank bytes W earn 0.9 s, both are stopped at the limit of
// 1 s (0.9 rounded up): the work sets it, the padding adds none. Escape
// stops the wait at once.
TEST_F(ReaderLimits, TheTimeLimitFollowsTheWorkAndEscapeStopsTheWait) {
  // The program starts with 5 s and 3 s per MiB.
  EXPECT_EQ(kDefaults.cpu_seconds, 5.0);
  EXPECT_EQ(kDefaults.cpu_seconds_per_mib, 3.0);
  const std::string spin = kSpinningBrep;
  const double work = (double)std::count_if(spin.begin(), spin.end(), [](char c) { return !std::isspace((unsigned char)c); });
  RhinoGuardedReaderLimits().cpu_seconds = 0;
  RhinoGuardedReaderLimits().cpu_seconds_per_mib = 0.9 * 1048576.0 / work;
  WriteAll(File("spin.brep"), spin);
  WriteAll(File("padded.brep"), spin + std::string(8 << 20, ' ') + "\n");
  const size_t count = Live().size();
  for (const char* f : {"spin.brep", "padded.brep"}) {
    SCOPED_TRACE(f);
    Host().ClearOutput();
    EXPECT_EQ(Run({("Import " + File(f)).c_str()}), 1);
    EXPECT_TRUE(Contains(Output(), "Cannot import " + File(f) + ": reading it takes longer than the limit of 1 s"))
        << Output();
    EXPECT_EQ(Live().size(), count);
  }
  Host().ClearOutput();
  EXPECT_EQ(Run({"key Esc", ("Import " + File("spin.brep")).c_str()}), 1);
  EXPECT_TRUE(Contains(Output(), "Cannot import " + File("spin.brep") + ": the read was stopped (Escape)"))
      << Output();
  EXPECT_EQ(Live().size(), count);
}

// Whether process `pid` has ended: no such process, or one that ended and
// waits unreaped (its parent gone, under an init that does not reap).
bool Ended(int pid) {
  const std::string stat = jtest::ReadAll("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

// A reader program as /proc shows it: its pid, state and CPU seconds.
struct Reader {
  int pid;
  char state;
  double cpu;
};

// The reader programs whose parent is `parent` (this process by default).
std::vector<Reader> Readers(int parent = getpid()) {
  std::vector<Reader> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* e = readdir(proc)) {
    const int pid = atoi(e->d_name);
    if (pid <= 0) continue;
    // Read at once: the process may end while it is read.
    char buf[1024];
    const int fd = open(("/proc/" + std::string(e->d_name) + "/stat").c_str(), O_RDONLY);
    if (fd < 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) continue;
    const std::string stat(buf, (size_t)n);
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
    if (stat.substr(open + 1, close - open - 1) != "jcad-reader") continue;
    int ppid = 0;
    unsigned long long user = 0, system = 0;
    if (sscanf(stat.c_str() + close + 4, "%d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &ppid, &user,
               &system) != 3 || ppid != parent)
      continue;
    found.push_back({pid, stat[close + 2], (double)(user + system) / (double)sysconf(_SC_CLK_TCK)});
  }
  closedir(proc);
  return found;
}

// Sends `sig` to a reader program of this process that is running (state
// R) and not in `done`; true (and the pid added to `done`) when there was
// one.
bool SignalARunningReader(int sig, std::vector<int>& done) {
  for (const Reader& r : Readers())
    if (r.state == 'R' && std::find(done.begin(), done.end(), r.pid) == done.end() && kill(r.pid, sig) == 0) {
      done.push_back(r.pid);
      return true;
    }
  return false;
}

// A reader that crashes in the middle of a read (the spinning BREP, with a
// SIGSEGV sent while it spins) and the fresh reader that reads it again
// (a SIGSEGV to it too): the file is refused with the engine's crash
// message and nothing is lost; the next read is served by a fresh reader.
TEST_F(ReaderLimits, AReaderThatCrashesIsReportedAndTheNextReadWorks) {
  RhinoGuardedReaderLimits().cpu_seconds = 60;
  WriteAll(File("spin.brep"), kSpinningBrep);
  AddBox("plate");
  ASSERT_EQ(Run({("Save " + File("plate.jcd")).c_str()}), 0) << Output();
  std::thread crash([] {
    std::vector<int> crashed;
    for (int i = 0; i < 3000 && crashed.size() < 2; i++)
      if (!SignalARunningReader(SIGSEGV, crashed)) usleep(5000);
  });
  Host().ClearOutput();
  EXPECT_EQ(Run({("Import " + File("spin.brep")).c_str()}), 1);
  crash.join();
  EXPECT_TRUE(Contains(Output(), "Cannot import " + File("spin.brep") + ": the engine's reader crashed on it (SIGSEGV)"))
      << Output();
  EXPECT_EQ(Live().size(), 1u);
  ASSERT_EQ(Run({"New", ("Open " + File("plate.jcd")).c_str()}), 0) << Output();
  EXPECT_EQ(Live().size(), 1u);
}

// Sound objects were left out when a reader was stopped from outside
// (SIGSTOP: the Open waited 52 s, then "takes longer than the limit of
// 23 s") or killed (SIGKILL, as the out-of-memory killer does: "crashed on
// it"), and a reader stopped while it waited for the next Open cost an
// object there. A reader stopped while it waits, or stopped, killed or
// crashed once in the middle of an Open of a sound document, costs
// nothing: every object is read. (The signal is sent to a reader seen
// running; each case is tried until one lands.)
TEST_F(ReaderLimits, AReaderStoppedKilledOrCrashedInAnOpenLosesNoObject) {
  const size_t kSpheres = 160;
  for (size_t i = 0; i < kSpheres; i++) AddSphere(("s" + std::to_string(i)).c_str(), ON_3dPoint(12.0 * i, 0, 0), 5);
  ASSERT_EQ(Run({("Save " + File("spheres.jcd")).c_str()}), 0) << Output();
  // The readers kept from one Open, stopped while they wait, and the next Open.
  ASSERT_EQ(Run({"New", ("Open " + File("spheres.jcd")).c_str()}), 0) << Output();
  ASSERT_FALSE(Readers().empty());
  for (const Reader& r : Readers()) kill(r.pid, SIGSTOP);
  Host().ClearOutput();
  EXPECT_EQ(Run({"New", ("Open " + File("spheres.jcd")).c_str()}), 0) << Output();
  EXPECT_EQ(Live().size(), kSpheres) << Output();
  EXPECT_FALSE(Contains(Output(), "left out")) << Output();
  for (const int sig : {SIGSTOP, SIGKILL, SIGSEGV}) {
    SCOPED_TRACE(strsignal(sig));
    bool landed = false;
    for (int attempt = 0; attempt < 20 && !landed; attempt++) {
      std::atomic<bool> open{true};
      std::vector<int> hit;
      std::thread signal([&] {
        while (open && hit.empty())
          if (!SignalARunningReader(sig, hit)) usleep(1000);
      });
      Host().ClearOutput();
      const int rc = Run({"New", ("Open " + File("spheres.jcd")).c_str()});
      open = false;
      signal.join();
      landed = !hit.empty();
      EXPECT_EQ(rc, 0) << Output();
      EXPECT_EQ(Live().size(), kSpheres) << Output();
      EXPECT_FALSE(Contains(Output(), "left out")) << Output();
    }
    EXPECT_TRUE(landed);
  }
}

// A child that stalls in the middle of a run (asleep, no CPU time gained:
// here job 1, on its first try only) was let run to a wall-clock deadline
// and its job refused as too long. It is replaced, and its job done again:
// every job comes back done.
TEST(GuardedRuns, AChildThatStallsIsReplacedAndItsJobDoneAgain) {
  char dir[] = "/tmp/jcad-stall-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string mark = std::string(dir) + "/stalled";
  guarded::Plan plan;
  plan.children = 1;
  std::vector<int> done(3, -1);
  std::vector<std::string> data(3);
  guarded::Run(
      3, plan,
      [&](size_t i, std::string& out) {
        if (i == 1 && access(mark.c_str(), F_OK) != 0) {
          close(open(mark.c_str(), O_CREAT | O_WRONLY, 0644));
          pause();
        }
        out = "job " + std::to_string(i);
        return true;
      },
      [&](size_t i, bool ok, std::string& bytes) {
        done[i] = ok;
        data[i] = bytes;
        return true;
      },
      false);
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(done[i], 1) << data[i];
    EXPECT_EQ(data[i], "job " + std::to_string(i));
  }
  std::remove(mark.c_str());
  rmdir(dir);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// All n bytes from the socket, or false when it is closed.
bool ReadFully(int fd, char* p, size_t n) { return recv(fd, p, n, MSG_WAITALL) == (ssize_t)n; }

// The path of this test program.
std::string SelfPath() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, (size_t)n) : std::string();
}

// The test program as a reader program that, before it serves, starts two
// children asleep for ever: one that stays in its process group and one
// that leaves it (setsid), their pids written as lines to
// JCAD_TEST_STRAY_PIDS; then it becomes the jcad-reader beside it. A script
// starts it; it never reaches the tests.
__attribute__((constructor)) void StrayChildrenStandIn(int, char** argv, char**) {
  const char* pids = getenv("JCAD_TEST_STRAY_PIDS");
  if (!pids) return;
  pid_t children[2];
  for (int i = 0; i < 2; i++) {
    children[i] = fork();
    if (children[i] == 0) {
      for (int fd = 3; fd < 1024; fd++) close(fd);  // the reader's socket among them
      if (i == 1) setsid();
      for (;;) pause();
    }
  }
  char lines[64];
  const int n = snprintf(lines, sizeof lines, "%d\n%d\n", (int)children[0], (int)children[1]);
  const int fd = open(pids, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    if (write(fd, lines, (size_t)n) != n) _exit(1);
    close(fd);
  }
  const std::string reader = jtest::JcadPath() + "-reader";
  argv[0] = const_cast<char*>(reader.c_str());
  execv(reader.c_str(), argv);
  _exit(127);
}

// A request as a stand-in reader program reads it: its kind, the memory
// share and budget, and the inputs.
struct StandInRequest {
  uint8_t kind = 0;
  uint64_t share = 0, budget = 0;
  std::vector<std::string> inputs;
};

// One request from the socket: its length, then the mark (4 bytes), the
// kind (1), the CPU seconds (8), per job (1), the share and budget (8 each),
// two texts and the count of jobs (8), then each input; a text or an input
// is a length of 8 bytes and its bytes. False when the socket is closed.
bool ReadRequest(int fd, StandInRequest& r) {
  uint64_t size = 0;
  if (!ReadFully(fd, (char*)&size, 8) || size > (1ull << 32)) return false;
  std::string q((size_t)size, '\0');
  if (size > 0 && !ReadFully(fd, &q[0], q.size())) return false;
  size_t at = 0;
  const auto get = [&](void* v, size_t n) {
    if (q.size() - at < n) return false;
    memcpy(v, q.data() + at, n);
    at += n;
    return true;
  };
  const auto text = [&](std::string* t) {
    uint64_t n = 0;
    if (!get(&n, 8) || n > q.size() - at) return false;
    if (t) t->assign(q, at, (size_t)n);
    at += (size_t)n;
    return true;
  };
  uint32_t mark = 0;
  double cpu = 0;
  uint8_t per_job = 0;
  uint64_t count = 0;
  if (!get(&mark, 4) || !get(&r.kind, 1) || !get(&cpu, 8) || !get(&per_job, 1) || !get(&r.share, 8) ||
      !get(&r.budget, 8) || !text(nullptr) || !text(nullptr) || !get(&count, 8) || count > q.size())
    return false;
  r.inputs.assign((size_t)count, std::string());
  for (std::string& in : r.inputs)
    if (!text(&in)) return false;
  return true;
}

// A frame: status (0 done, 1 refused, 2 the request's end), the length of
// its bytes (8), CPU seconds (8, here 0), the bytes.
std::string Frame(int status, const std::string& bytes) {
  std::string head(17, '\0');
  head[0] = (char)status;
  const uint64_t n = bytes.size();
  memcpy(&head[1], &n, 8);
  return head + bytes;
}

// The true result of `input`, as the reader program hands it back: what the
// job makes and the mark of `marked`.
std::string TrueFrame(uint8_t kind, const std::string& input, const std::string& marked) {
  std::string out;
  if (!guarded::RunKind((guarded::Kind)kind, input, out)) return Frame(1, out);
  return Frame(0, out + guarded::InputMark(marked));
}

std::string MiBText(uint64_t bytes) {
  if (bytes % (1ull << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  return std::to_string((bytes + (1ull << 20) - 1) >> 20) + " MiB";
}

// The test program as a stand-in reader program that answers in
// well-formed frames and lies as JCAD_TEST_LYING_READER says:
//   refuses-all        each job refused (with no reason)
//   memory-lie         each job refused as needing more than its memory share
//   other-mark         each result true, with the mark of another input
//   spin               computes without end once it has read its request
//   drip               each result true, after JCAD_TEST_DRIP_SECONDS asleep
//   true-then-garbage  the first result true, then bytes that are no frame
//   fork-and-exit      once it has read its request, starts a child that
//                      keeps the socket open and sleeps (its pid added as a
//                      line to JCAD_TEST_CHILD_PIDS), and exits
//   huge-result        each result true and marked, behind 64 MiB of zeros
//   mark-only          each job done, its result the input's mark alone
// Each request ends as with a reader that stays for more. A script starts
// it; it never reaches the tests.
__attribute__((constructor)) void LyingReaderStandIn() {
  const char* lie = getenv("JCAD_TEST_LYING_READER");
  if (!lie) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const std::string mode = lie;
  const char* drip = getenv("JCAD_TEST_DRIP_SECONDS");
  constexpr int kSocket = 3;
  const auto send = [&](const std::string& bytes) {
    if (write(kSocket, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) _exit(0);
  };
  for (StandInRequest q; ReadRequest(kSocket, q);) {
    if (mode == "spin")
      for (volatile uint64_t i = 0;; i = i + 1) {
      }
    if (mode == "fork-and-exit") {
      const pid_t child = fork();
      if (child == 0)
        for (;;) pause();
      if (FILE* pids = fopen(getenv("JCAD_TEST_CHILD_PIDS"), "a")) {
        fprintf(pids, "%d\n", (int)child);
        fclose(pids);
      }
      _exit(0);
    }
    if (mode == "true-then-garbage" && !q.inputs.empty()) {
      send(TrueFrame(q.kind, q.inputs[0], q.inputs[0]) + "no frame at all");
      pause();
    }
    for (size_t i = 0; i < q.inputs.size(); i++) {
      const std::string& in = q.inputs[i];
      if (mode == "refuses-all") {
        send(Frame(1, ""));
      } else if (mode == "memory-lie") {
        const std::string whose = "the reader's budget of " + MiBText(q.budget);
        send(Frame(1, "reading it needs more memory than " +
                          (q.share == q.budget ? whose : "its share (" + MiBText(q.share) + ") of " + whose)));
      } else if (mode == "other-mark") {
        send(TrueFrame(q.kind, in, q.inputs.size() > 1 ? q.inputs[(i + 1) % q.inputs.size()] : in + " "));
      } else if (mode == "huge-result") {
        // Sent a mebibyte at a time, so that the stand-in stays small.
        constexpr size_t kZeros = 64 << 20;
        std::string out;
        if (!guarded::RunKind((guarded::Kind)q.kind, in, out)) {
          send(Frame(1, out));
          continue;
        }
        out += guarded::InputMark(in);
        std::string head = Frame(0, "");
        const uint64_t n = kZeros + out.size();
        memcpy(&head[1], &n, 8);
        send(head);
        const std::string zeros(1 << 20, '\0');
        for (size_t sent = 0; sent < kZeros; sent += zeros.size()) send(zeros);
        send(out);
      } else if (mode == "mark-only") {
        send(Frame(0, guarded::InputMark(in)));
      } else if (mode == "drip") {
        usleep((useconds_t)(1e6 * atof(drip ? drip : "1")));
        send(TrueFrame(q.kind, in, in));
      }
    }
    // The request's end: status 2, length 4, and 1 (it stays).
    send(Frame(2, std::string("\1\0\0\0", 4)));
  }
  _exit(0);
}

// With a jcad-reader that starts but does not serve (it exits 0 at once,
// or 127 as when its libraries fail to load), an Open left out all its
// surfaces ("the guarded reader stopped early") and a sound STEP file was
// refused. Such a program (and one that starts and does nothing) is a
// broken install: the session says so once, reads in children of its own,
// and loses nothing. One whose replies did not parse (a junk frame, or a
// frame that claims 2^40 bytes, then a hang-up) cost every Open 11 s and
// said nothing: it is told from its first frame, as a broken install; so
// is one that hangs up and stays (each Open waited 20 s for it).
// Seen with well-formed lies: a reader that answered one empty "done" frame
// and then stayed silent made an Open of 12 objects take 72.8 s (a reader
// killed every 10 s), saying nothing; one that refused every block left
// all 7 breps out. A result without the shape it was asked for is a reader
// that does not serve, as is a request's end before its results; what a
// reader refuses is read once more in a child. A reader whose results carry
// the marks of other inputs (each block's of the next) does not serve.
// With a reader that reads its request and computes without end, an Open
// waited for ever and said nothing: its CPU time is read from outside, and
// one computing well past its limit does not serve. One that answered each
// block truly after 9 s asleep (the stall time 10 s) made an Open take 64 s
// and said nothing: asleep through most of a job, it does not serve. One
// that sent a true result, then garbage, was started and killed once a
// block, saying nothing: garbage after true results does not serve either.
// One that refused each block with the program's own memory text ("needs
// more than 2 GiB" for blocks of 8 KB) left every brep out, and the next
// Save dropped them: such a refusal for a block far below its share is read
// again in a child; such refusals went unsaid across any number of Opens:
// each Open or Import says once how many the reader program refused that a
// child read well. A reader that read its request, started a child that
// kept the socket open and slept, and exited made an Open wait as long as
// that child lived (the ended reader was taken for one making progress),
// and the child outlived the run: it stops early, and what it started ends
// with it. A result of 1 GiB with the right mark was taken, and the
// program peaked at 2.15 GB: a result far longer than its job could need
// does not serve, told from its frame's head. Each Open and Import here
// costs one stall at most (the silent reader's, judged after 3 s here; the
// spinning one's; the dozing one's), counted rather than timed, and each
// row has its deadline.
TEST_F(ReaderLimits, AReaderProgramThatDoesNotServeLosesNothing) {
  constexpr double kStall = 3;
  guarded::UseStallSeconds(kStall);
  const size_t kSpheres = 12;
  for (size_t i = 0; i < kSpheres; i++) AddSphere(("s" + std::to_string(i)).c_str(), ON_3dPoint(12.0 * i, 0, 0), 5);
  ASSERT_EQ(Run({("Save " + File("spheres.jcd")).c_str(), ("Export " + File("spheres.step")).c_str()}), 0)
      << Output();
  // A frame's head as printf octal escapes: its status byte, its length
  // (8 bytes, little-endian: 2^40 is a 1 in the head's byte 6) and 8 bytes
  // of CPU time; then what follows it.
  auto frame = [](int status, int byte, int value, const std::string& after) {
    std::string head;
    for (int i = 0; i < 17; i++) head += "\\00" + std::to_string(i == 0 ? status : i == byte ? value : 0);
    return "printf '" + head + after + "' >&3\n";
  };
  const std::string huge_head = frame(0, 6, 1, "");
  // A reader program as the test program, answering in well-formed frames
  // and lying as `mode` says (LyingReaderStandIn).
  const auto lying = [](const std::string& mode) {
    return "JCAD_TEST_LYING_READER=" + mode + " exec '" + SelfPath() + "' \"$@\"";
  };
  const struct {
    const char* name;
    std::string body;
    std::string why;  // empty: it serves, and nothing is said
    double cpu_seconds = 0;  // the limit of each read (0: the program's)
    size_t refusals_said = 0;  // lines saying it refused what a child read well
  } cases[] = {
      {"exits0", "exit 0", "the guarded reader stopped early"},
      {"exits127", "exit 127", "the guarded reader stopped (exit code 127)"},
      {"sleeps", "exec sleep 600", "the guarded reader made no progress for 3 s"},
      {"junk", "printf 'no frame at all' >&3\nexec sleep 600", "the guarded reader handed back garbled data"},
      {"huge", huge_head + "exec 3>&-\nexec sleep 600",
       "the guarded reader handed back garbled data"},
      {"hangs-up", "exec 3>&-\nexec sleep 600", "the guarded reader hung up before its results"},
      // A job done with an empty result, and then silence.
      {"empty-result", frame(0, 0, 0, "") + "exec sleep 600",
       "the guarded reader handed back a result without the shape it was asked for"},
      // A request's end (status 2, length 4, "stays": 1) before any result.
      {"ends-at-once", frame(2, 1, 4, "\\001\\000\\000\\000") + "exec sleep 600",
       "the guarded reader handed back garbled data"},
      {"refuses-all", lying("refuses-all"), "", 0, 2},
      {"other-mark", lying("other-mark"),
       "the guarded reader handed back a result without the shape it was asked for"},
      // Computes without end, its limit (1 s) read from outside.
      {"spin", lying("spin"), "the guarded reader ran on past its CPU limit of 1 s", 1},
      // Each result true, after half the stall time asleep.
      {"drip", "JCAD_TEST_DRIP_SECONDS=" + std::to_string(kStall / 2) + " " + lying("drip"),
       "the guarded reader slept through most of a job"},
      {"true-then-garbage", lying("true-then-garbage"), "the guarded reader handed back garbled data"},
      // Each block refused in the program's own words for want of memory.
      {"memory-lie", lying("memory-lie"), "", 0, 2},
      {"fork-and-exit", "JCAD_TEST_CHILD_PIDS='" + File("child-pids") + "' " + lying("fork-and-exit"),
       "the guarded reader stopped early"},
      {"huge-result", lying("huge-result"),
       "the guarded reader handed back a result far larger than its input could need"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RowDeadline deadline(c.name, kRowSeconds);
    const std::string program = File(std::string("reader-") + c.name);
    WriteAll(program, std::string("#!/bin/sh\n") + c.body + "\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    guarded::UseReaderProgram(program);
    RhinoGuardedReaderLimits() = kDefaults;
    if (c.cpu_seconds > 0) {
      RhinoGuardedReaderLimits().cpu_seconds = c.cpu_seconds;
      RhinoGuardedReaderLimits().cpu_seconds_per_mib = 0;
    }
    Host().ClearOutput();
    const size_t stalls = guarded::Stalls();
    EXPECT_EQ(Run({"New", ("Open " + File("spheres.jcd")).c_str()}), 0) << Output();
    EXPECT_EQ(Live().size(), kSpheres) << Output();
    EXPECT_FALSE(Contains(Output(), "left out")) << Output();
    // Each sphere of the STEP file is one object.
    EXPECT_EQ(Run({("Import " + File("spheres.step")).c_str()}), 0) << Output();
    EXPECT_EQ(Live().size(), 2 * kSpheres) << Output();
    EXPECT_LE(guarded::Stalls() - stalls, 1u);
    if (!c.why.empty())
      EXPECT_EQ(Count(Output(), "The reader program " + program + " does not serve: " + c.why + ";"), 1u)
          << Output();
    else
      EXPECT_FALSE(Contains(Output(), "does not serve")) << Output();
    // The Open's 12 spheres, then the import's one.
    EXPECT_EQ(Count(Output(), "The reader program " + program + " refused "), c.refusals_said) << Output();
    if (c.refusals_said) {
      EXPECT_TRUE(Contains(Output(), " refused 12 shapes that a child of this program read well.")) << Output();
      EXPECT_TRUE(Contains(Output(), " refused 1 shape that a child of this program read well.")) << Output();
    }
  }
  // What the reader that exited had started is gone with it.
  std::istringstream pids(jtest::ReadAll(File("child-pids")));
  size_t children = 0;
  for (int pid; pids >> pid; children++) {
    bool gone = false;
    for (int i = 0; i < 200 && !gone; i++) {
      gone = Ended(pid);
      if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone) << "the reader's child " << pid << " is left";
    if (!gone) kill(pid, SIGKILL);
  }
  EXPECT_GE(children, 1u);
}

using jtest::JcadPath;

// The layer's library as this process loaded it.
std::string LayerLibrary() {
  Dl_info info;
  if (!dladdr((const void*)&RhinoGuardedReaderLimits, &info) || !info.dli_fname) return std::string();
  return info.dli_fname;
}

// In the sanitized build every import failed: "the engine's import readers
// cannot be loaded: librhsdk.so: cannot open shared object file" (the
// reader loaded the layer by its bare name, which the sanitizer's dlopen
// looks up without the reader's run path). A reader program and the
// layer's library copied to another folder (bin/ and lib/, as a build
// lays them out) import from there: the reader loads the library beside
// it, not the one of the build it came from.
TEST_F(ReaderLimits, AMovedReaderProgramLoadsTheLayerBesideIt) {
  const std::string layer = LayerLibrary();
  ASSERT_FALSE(layer.empty());
  const std::string moved = File("moved"), program = moved + "/bin/jcad-reader",
                    library = moved + "/lib/" + layer.substr(layer.rfind('/') + 1);
  for (const std::string& d : {moved, moved + "/bin", moved + "/lib"}) mkdir(d.c_str(), 0755);
  WriteAll(program, jtest::ReadAll(JcadPath() + "-reader"));
  WriteAll(library, jtest::ReadAll(layer));
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  AddSphere("ball", ON_3dPoint(3, -2, 1), 4);
  ASSERT_EQ(Run({("Export " + File("ball.step")).c_str(), "New"}), 0) << Output();
  guarded::UseReaderProgram(program);
  Host().ClearOutput();
  EXPECT_EQ(Run({("Import " + File("ball.step")).c_str()}), 0) << Output();
  EXPECT_EQ(Live().size(), 1u) << Output();
  // The reader that served the import stays for the session.
  const std::vector<Reader> readers = Readers();
  ASSERT_EQ(readers.size(), 1u);
  const std::string maps = jtest::ReadAll("/proc/" + std::to_string(readers[0].pid) + "/maps");
  EXPECT_TRUE(Contains(maps, library)) << maps;
  EXPECT_FALSE(Contains(maps, layer)) << maps;
}

// A grid of n x n points as an OBJ mesh of triangles.
std::string GridObj(int n) {
  std::string obj;
  char line[96];
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      snprintf(line, sizeof line, "v %d %d %d\n", i, j, (i * j) % 7);
      obj += line;
    }
  for (int i = 0; i + 1 < n; i++)
    for (int j = 0; j + 1 < n; j++) {
      const int a = i * n + j + 1, b = a + 1, c = a + n, d = c + 1;
      snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, b, d, a, d, c);
      obj += line;
    }
  return obj;
}

// With a reader program whose answer to an import was its input's mark
// alone and no shapes (as a broken install may give), Import of
// ring-stones.step was refused ("its checked shapes could not be taken
// over"), 0 objects, and no line named the reader. Such a reader does not
// serve: one line names it, and the file is read again in a child and
// imported whole, as the sound reader imports it (6 objects), whether the
// import is the reader's first request or follows an Open it served (the
// mark alone is the true answer to a brep's check). A mesh is the same.
TEST_F(ReaderLimits, AReaderProgramThatAnswersAnImportWithTheMarkAloneIsABrokenInstall) {
  const std::string stones = std::string(JCAD_SHARED_FIXTURES) + "/ring-stones.step", grid = File("grid.obj");
  WriteAll(grid, GridObj(4));
  AddBox("plate");
  ASSERT_EQ(Run({("Save " + File("plate.jcd")).c_str()}), 0) << Output();
  const std::string program = File("reader-mark-only");
  WriteAll(program, "#!/bin/sh\nJCAD_TEST_LYING_READER=mark-only exec '" + SelfPath() + "' \"$@\"\n");
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  const std::string said = "The reader program " + program +
                           " does not serve: the guarded reader handed back a result without the shape it was asked "
                           "for; files are read in children of this program from now on.\n";
  const struct {
    const char* name;
    std::string file;
    bool open_first;
    size_t objects;  // what the file holds: 6 stones, or one mesh
  } cases[] = {{"first request", stones, false, 6}, {"after an Open", stones, true, 6}, {"mesh", grid, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The sound reader's import of the file.
    guarded::UseReaderProgram("");
    ASSERT_EQ(Run({"New", ("Import " + c.file).c_str()}), 0) << Output();
    EXPECT_EQ(Live().size(), c.objects) << Output();
    ON_BoundingBox sound;
    for (const CRhinoObject* o : Live()) sound.Union(o->Geometry()->BoundingBox());

    guarded::UseReaderProgram(program);
    ASSERT_EQ(Run({"New"}), 0) << Output();
    const size_t before = c.open_first ? 1 : 0;
    if (c.open_first) {
      ASSERT_EQ(Run({("Open " + File("plate.jcd")).c_str()}), 0) << Output();
      ASSERT_EQ(Live().size(), before) << Output();
    }
    Host().ClearOutput();
    EXPECT_EQ(Run({("Import " + c.file).c_str()}), 0) << Output();
    EXPECT_EQ(Live().size(), before + c.objects) << Output();
    EXPECT_EQ(Count(Output(), said), 1u) << Output();
    EXPECT_FALSE(Contains(Output(), "taken over")) << Output();
    ON_BoundingBox imported;
    const std::vector<CRhinoObject*> live = Live();
    for (size_t i = before; i < live.size(); i++) imported.Union(live[i]->Geometry()->BoundingBox());
    EXPECT_LT(imported.m_min.DistanceTo(sound.m_min) + imported.m_max.DistanceTo(sound.m_max), 1e-9);
  }
}

// The CPU limit of a reader kept for the session counts from what it has
// used so far: counted from zero, a long session refuses sound objects
// once its reader has used the limit. A reader that has used more than a
// limit of 1 s still reads a sound object itself (it is not replaced).
TEST_F(ReaderLimits, AKeptReaderCountsItsLimitFromItsOwnUseSoFar) {
  guarded::UseReaderProgram("");  // one fresh reader serves what follows
  AddBox("plate");
  ASSERT_EQ(Run({("Save " + File("plate.jcd")).c_str(), "New", ("Open " + File("plate.jcd")).c_str()}), 0)
      << Output();
  std::vector<Reader> readers = Readers();
  ASSERT_EQ(readers.size(), 1u);
  const int pid = readers[0].pid;
  WriteAll(File("grid.obj"), GridObj(300));
  double used = readers[0].cpu;
  for (int i = 0; i < 100 && used < 1.5; i++) {
    ASSERT_EQ(Run({"New", ("Import " + File("grid.obj")).c_str()}), 0) << Output();
    readers = Readers();
    ASSERT_EQ(readers.size(), 1u);
    ASSERT_EQ(readers[0].pid, pid);
    used = readers[0].cpu;
  }
  ASSERT_GE(used, 1.5);
  RhinoGuardedReaderLimits().cpu_seconds = 1;
  RhinoGuardedReaderLimits().cpu_seconds_per_mib = 0;
  Host().ClearOutput();
  EXPECT_EQ(Run({"New", ("Open " + File("plate.jcd")).c_str()}), 0) << Output();
  EXPECT_EQ(Live().size(), 1u) << Output();
  readers = Readers();
  ASSERT_EQ(readers.size(), 1u);
  EXPECT_EQ(readers[0].pid, pid);
}

// Readers that were stopped when jcad was killed stayed forever. jcad
// killed while it waits for a reader, its readers all stopped, leaves none:
// each ends with it. (This process takes them in when jcad goes, and
// waits for them.)
TEST_F(ReaderLimits, NoReaderOutlivesItsProgram) {
  for (int i = 0; i < 24; i++)
    AddBox(("plate" + std::to_string(i)).c_str(), ON_3dPoint(i, 0, 0), ON_3dPoint(i + 1, 1, 1));
  ASSERT_EQ(Run({("Save " + File("plates.jcd")).c_str()}), 0) << Output();
  WriteAll(File("spin.brep"), kSpinningBrep);
  std::string script = "Open " + File("plates.jcd") + "\n";
  for (int i = 0; i < 4; i++) script += "Import " + File("spin.brep") + "\n";
  WriteAll(File("s.jcs"), script);
  int was_subreaper = 0;
  prctl(PR_GET_CHILD_SUBREAPER, &was_subreaper);
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const std::string program = JcadPath(), plugins = File("none"), path = File("s.jcs");
  mkdir(plugins.c_str(), 0755);
  const char* argv[] = {program.c_str(), "--plugins", plugins.c_str(), "--script", path.c_str(), nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  pid_t jcad = -1;
  ASSERT_EQ(posix_spawn(&jcad, program.c_str(), &files, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&files);
  // Once a reader has spun for a while on the file (the Open's readers
  // kept beside it), every reader is stopped and jcad is killed.
  std::vector<Reader> readers;
  for (int i = 0; i < 12000; i++) {
    readers = Readers(jcad);
    if (readers.size() >= 2 &&
        std::any_of(readers.begin(), readers.end(), [](const Reader& r) { return r.state == 'R' && r.cpu >= 1; }))
      break;
    usleep(5000);
  }
  for (const Reader& r : readers) kill(r.pid, SIGSTOP);
  kill(jcad, SIGKILL);
  while (waitpid(jcad, nullptr, 0) < 0 && errno == EINTR) {
  }
  EXPECT_GE(readers.size(), 2u);
  for (const Reader& r : readers) {
    bool gone = false;
    for (int i = 0; i < 2000 && !gone; i++) {
      gone = waitpid(r.pid, nullptr, WNOHANG) == r.pid || Ended(r.pid);
      if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone) << "reader " << r.pid << " is left";
    if (!gone) {
      kill(r.pid, SIGKILL);
      waitpid(r.pid, nullptr, 0);
    }
  }
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  prctl(PR_SET_CHILD_SUBREAPER, was_subreaper);
}

// A process a reader program started outlived jcad: always when it had left
// the reader's group (setsid), and inside the group too when jcad was ended
// by SIGTERM or SIGHUP (the group was ended only at a normal exit). jcad,
// whose reader program started one child of each kind, ends at the end of
// its prompt's input, by SIGTERM, SIGHUP and SIGINT: it ends as it should (exit
// code 0, or by the signal), and neither the reader nor either child is
// left.
TEST_F(ReaderLimits, NothingAReaderStartedOutlivesJcad) {
  AddBox("plate");
  ASSERT_EQ(Run({("Save " + File("plate.jcd")).c_str()}), 0) << Output();
  // jcad copied beside a stand-in jcad-reader, which it takes for its own.
  const std::string bin = File("bin"), plugins = File("none"), program = bin + "/jcad", doc = File("plate.jcd");
  for (const std::string& d : {bin, plugins}) mkdir(d.c_str(), 0755);
  WriteAll(program, jtest::ReadAll(JcadPath()));
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  const struct {
    const char* name;
    int sig;  // 0: the prompt's input ends
  } cases[] = {{"end-of-input", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RowDeadline deadline(c.name, kRowSeconds);
    const std::string pids = File(std::string("strays-") + c.name), reader = bin + "/jcad-reader";
    WriteAll(reader, "#!/bin/sh\nJCAD_TEST_STRAY_PIDS='" + pids + "' exec '" + SelfPath() + "' \"$@\"\n");
    ASSERT_EQ(chmod(reader.c_str(), 0755), 0);
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, input[0], 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    // The signal's default in jcad, though this program was started ignoring it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    if (c.sig) sigaddset(&defaults, c.sig);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const char* argv[] = {program.c_str(), "--plugins", plugins.c_str(), "--open", doc.c_str(), nullptr};
    pid_t jcad = -1;
    ASSERT_EQ(posix_spawn(&jcad, program.c_str(), &files, &attributes, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    close(input[0]);
    // The reader and both its children are there once the Open has been read.
    std::vector<int> left;
    for (int i = 0; i < 4000; i++) {
      left.clear();
      std::istringstream lines(jtest::ReadAll(pids));
      for (int pid; lines >> pid;) left.push_back(pid);
      const std::vector<Reader> readers = Readers(jcad);
      if (left.size() >= 2 && !readers.empty()) {
        for (const Reader& r : readers) left.push_back(r.pid);
        break;
      }
      usleep(5000);
    }
    EXPECT_GE(left.size(), 3u);
    if (c.sig) kill(jcad, c.sig);
    close(input[1]);
    int status = 0;
    while (waitpid(jcad, &status, 0) < 0 && errno == EINTR) {
    }
    if (c.sig)
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
    else
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const int pid : left) {
      bool gone = false;
      for (int i = 0; i < 1000 && !gone; i++) {
        gone = Ended(pid);
        if (!gone) usleep(10000);
      }
      EXPECT_TRUE(gone) << "process " << pid << " of the reader is left";
      if (!gone) kill(pid, SIGKILL);
    }
  }
}

// The default budget: half the machine's memory or 2 GiB, whichever is
// smaller.
TEST_F(ReaderLimits, TheDefaultBudgetIsHalfTheMemoryAtMostTwoGiB) {
  const double half = (double)sysconf(_SC_PHYS_PAGES) * (double)sysconf(_SC_PAGESIZE) / 2;
  EXPECT_EQ((double)kDefaults.memory_bytes, std::min(half, (double)(2ull << 30)));
}

// A gently waved sheet of n x n control points (cubic, uniform knots).
ON_NurbsSurface WavedSheet(int n) {
  ON_NurbsCurve knots(3, false, 4, n);
  knots.MakeClampedUniformKnotVector();
  ON_NurbsSurface sheet(3, false, 4, 4, n, n);
  sheet.m_knot[0] = sheet.m_knot[1] = knots.m_knot;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++)
      sheet.SetCV(i, j, ON_3dPoint(0.1 * i, 0.1 * j, 0.2 * std::sin(0.05 * i) * std::cos(0.07 * j)));
  return sheet;
}

// The budget is shared by the readers at work: a sound document of eight
// plates and a sheet of 600 x 600 control points (8.6 MB of numbers,
// which its reader holds at least twice over as it reads them) opens whole
// within the default budget; within a budget of 16 MiB its two readers
// have 8 MiB each, and the sheet alone is left out, the message naming the
// share and the budget.
TEST_F(ReaderLimits, EachReaderHasItsShareOfTheBudget) {
  for (int i = 0; i < 8; i++)
    AddBox(("plate" + std::to_string(i)).c_str(), ON_3dPoint(i, -3, 0), ON_3dPoint(i + 1, -2, 1));
  CRhinoObjectAttributes a;
  a.m_name = L"sheet";
  ASSERT_NE(Doc().AddSurfaceObject(WavedSheet(600), &a), nullptr);
  const std::string path = File("sheet.jcd");
  ASSERT_EQ(Run({("Save " + path).c_str()}), 0) << Output();
  guarded::UseReaderProgram("");  // fresh readers, with nothing kept from before
  Host().ClearOutput();
  EXPECT_EQ(Run({"New", ("Open " + path).c_str()}), 0) << Output();
  EXPECT_EQ(Live().size(), 9u) << Output();

  RhinoGuardedReaderLimits().memory_bytes = 16ull << 20;
  guarded::UseReaderProgram("");
  Host().ClearOutput();
  EXPECT_EQ(Run({"New", ("Open " + path).c_str()}), 0) << Output();
  EXPECT_EQ(Live().size(), 8u) << Output();
  EXPECT_EQ(Named("sheet"), nullptr);
  EXPECT_TRUE(Contains(Output(), path + ": object 9 (brep \"sheet\" ")) << Output();
  // The address sanitizer ends a program whose allocation fails (its
  // operator new does not throw), so there the reader's end is all it says.
  if (!kSanitized) {
    EXPECT_TRUE(Contains(Output(), ") is left out: reading it needs more memory than its share (8 MiB) of the "
                                   "reader's budget of 16 MiB.\n"))
        << Output();
  }
}

long ResidentKiB() {
  long pages = 0, resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f) {
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A 67 KB document of 32 damaged blocks peaked at 5.4 GiB: each of four
// readers had its own 2 GiB. Documents of such blocks (each asking for a
// curve of 20 million poles in a few bytes) then took minutes of CPU to
// refuse, one reader's failed try after another. Each block is refused from
// the sizes it declares, before any reader makes anything of it: the
// document of 32 such blocks alone is refused naming the first, and no
// reader grows (its peak, less what it shared with the program at the fork,
// stays under its share of the budget of 256 MiB).
TEST_F(ReaderLimits, ABombDocumentIsRefusedFromItsDeclaredSizes) {
  for (int i = 0; i < 32; i++) AddBox(("plate" + std::to_string(i)).c_str(), ON_3dPoint(i, 0, 0), ON_3dPoint(i + 1, 1, 1));
  ASSERT_EQ(Run({("Save " + File("plates.jcd")).c_str()}), 0) << Output();
  std::ifstream in(File("plates.jcd"), std::ios::binary);
  const std::string plates((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string doc = dfx::WithEveryBrepBlock(plates, dfx::BombBrepBlock());
  ASSERT_EQ(jtest::CountOf(doc, dfx::BombBrepBlock()), 32);
  WriteAll(File("bomb.jcd"), doc);

  RhinoGuardedReaderLimits().memory_bytes = 256ull << 20;
  const long before = ResidentKiB();
  Host().ClearOutput();
  EXPECT_EQ(Run({"New", ("Open " + File("bomb.jcd") + " => failure").c_str()}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "the file is damaged: object 1 (brep \"plate0\" ")) << Output();
  EXPECT_TRUE(Contains(Output(), "its shape data declares 20000000 control points, more than its ")) << Output();
  rusage children;
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
  EXPECT_LT(children.ru_maxrss - before, 64 * 1024)
      << children.ru_maxrss << " KiB at the peak, " << before << " KiB in the program";
}

}  // namespace
