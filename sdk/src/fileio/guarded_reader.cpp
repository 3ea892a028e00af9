// The guarded reader: jobs run in child processes, with limits on CPU time
// (RLIMIT_CPU) and on memory (RLIMIT_AS above what the process that forked
// it held: each child its share of the one budget). Each job's result comes
// back as a frame: one status byte (0 done, 1 refused), an 8-byte length,
// the child's CPU seconds so far (a double: where the next job's own time
// starts), the bytes.
//
// Jobs of a known kind (reading a brep, an import) go to reader programs
// (jcad-reader) started once and kept for the session, so that nothing of
// the cost grows with the program's heap (a fork copies its page tables and
// leaves every page to fault at the next write). A reader program takes a
// request on its socket (its length, the kind, the plan, the inputs), runs
// it within the same limits, and after the results sends a frame of status
// 2 saying whether it stays for more. A crash or a limit ends it; the
// program reads its wait status as a child's. Other jobs are closures, run
// in children forked from the program.
//
// A job is refused only for what it does itself: it ran past the CPU limit
// in its own CPU time, or it crashed two children. A child that ends for
// any other cause (stopped or killed from outside, no progress, a reader
// program that does not serve) costs nothing: its job runs again in a
// fresh reader, then in a child forked from the program. The clock only
// finds a child that makes no progress; the wait for a core never counts.
//
// A reader program's word alone refuses nothing: a job it refuses is run
// once more in a child forked from the program, whose answer stands (for
// want of memory, only when its input is far below its share). Each
// result it hands back ends with the mark of the input it was asked for
// (InputMark); one without it, or an import's that is the mark alone, is a
// reader program that does not serve.
// Nor is one that does not keep its CPU limit: its CPU time is read from
// outside (/proc), and one computing well past its limit is ended. Nor is
// one seen asleep through most of a job (the clock's stall is one asleep
// through all of it).
#include "fileio/guarded_reader.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>

#include "app/launched_mark.h"
#include "brep/occt_bridge.h"
#include "brep/shape_checks.h"
#include "rhino_guarded_read.h"
#include "win/escape_poll.h"

extern char** environ;

namespace {

// The limits in force until a caller sets others. Time: 5 s plus 3 s per
// MiB of the work (the input's bytes that are not blanks), never more than
// kCpuCeilingSeconds. Memory: one budget for all the reader's children
// together, half the machine's memory or 2 GiB, whichever is smaller; each
// child gets its share.
constexpr double kCpuSeconds = 5.0, kCpuSecondsPerMiB = 3.0, kCpuCeilingSeconds = 120.0;

unsigned long long DefaultMemoryBudget() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  const unsigned long long cap = 2ull << 30;
  if (pages <= 0 || page <= 0) return cap;
  return std::min(cap, (unsigned long long)pages * (unsigned long long)page / 2);
}

}  // namespace

RhinoReaderLimits& RhinoGuardedReaderLimits() {
  static RhinoReaderLimits limits = [] {
    RhinoReaderLimits l;
    l.cpu_seconds = kCpuSeconds;
    l.cpu_seconds_per_mib = kCpuSecondsPerMiB;
    l.memory_bytes = DefaultMemoryBudget();
    return l;
  }();
  return limits;
}

namespace guarded {

namespace {

constexpr double kEscapePollSeconds = 0.1;

std::string MiB(unsigned long long bytes) {
  char buf[64];
  if (bytes % (1ull << 30) == 0)
    snprintf(buf, sizeof buf, "%llu GiB", bytes >> 30);
  else
    snprintf(buf, sizeof buf, "%llu MiB", (bytes + (1ull << 20) - 1) >> 20);
  return buf;
}

std::string Seconds(double s) {
  char buf[64];
  snprintf(buf, sizeof buf, "%g s", s);
  return buf;
}

std::string MemoryMessage(const Plan& plan, unsigned long long share, unsigned long long budget) {
  const std::string head = std::string(plan.doing) + " it needs more memory than ";
  const std::string whose = std::string("the ") + plan.tool + "'s budget of " + MiB(budget);
  if (share == budget) return head + whose;
  return head + "its share (" + MiB(share) + ") of " + whose;
}

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= (size_t)w;
  }
  return true;
}

unsigned long long AddressSpace() {
  FILE* f = fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long long pages = 0;
  if (fscanf(f, "%llu", &pages) != 1) pages = 0;
  fclose(f);
  return pages * (unsigned long long)sysconf(_SC_PAGESIZE);
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

double CpuUsed() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return (double)u.ru_utime.tv_sec + 1e-6 * (double)u.ru_utime.tv_usec + (double)u.ru_stime.tv_sec +
         1e-6 * (double)u.ru_stime.tv_usec;
}

// With a plan per job, each job gets the plan's CPU time beyond what the
// child has used: the soft limit moves on, the hard one stays.
void LimitNextJob(double cpu) {
  struct rlimit r;
  getrlimit(RLIMIT_CPU, &r);
  const rlim_t secs = (rlim_t)std::ceil(CpuUsed() + cpu);
  r.rlim_cur = r.rlim_max == RLIM_INFINITY ? secs : std::min(secs, r.rlim_max);
  setrlimit(RLIMIT_CPU, &r);
}

// A frame's head: its status, the length of its bytes, and the CPU seconds
// this process has used so far.
constexpr size_t kFrameHead = 17;
constexpr size_t kFrameStatusAndLength = 9;  // the head's first two parts
std::string FrameHead(unsigned char status, uint64_t length) {
  const double cpu = CpuUsed();
  std::string head(kFrameHead, '\0');
  head[0] = (char)status;
  memcpy(&head[1], &length, 8);
  memcpy(&head[9], &cpu, 8);
  return head;
}

// Runs `jobs`, each one's frame written to wfd as it is done. False when a
// job threw: what the engine left behind is not to be trusted with more.
bool RunShare(int wfd, const std::vector<size_t>& jobs, const Work& work, const Plan& plan,
              unsigned long long memory, unsigned long long budget) {
  const std::string failed = std::string("the engine's ") + plan.tool + " failed on it";
  bool clean = true;
  for (size_t i : jobs) {
    if (plan.per_job) LimitNextJob(plan.cpu_seconds);
    std::string out;
    bool ok = false;
    try {
      ok = work(i, out);
    } catch (std::bad_alloc&) {
      out = MemoryMessage(plan, memory, budget);
      clean = false;
    } catch (Standard_OutOfMemory&) {
      out = MemoryMessage(plan, memory, budget);
      clean = false;
    } catch (Standard_Failure& e) {
      out = failed + ": " + e.GetMessageString();
      clean = false;
    } catch (std::exception& e) {
      out = failed + ": " + e.what();
      clean = false;
    } catch (...) {
      out = failed;
      clean = false;
    }
    if (!ok && out.empty()) out = "it could not be read";
    const std::string head = FrameHead(ok ? 0 : 1, out.size());
    if (!WriteAll(wfd, head.data(), head.size()) || !WriteAll(wfd, out.data(), out.size())) _exit(5);
  }
  return clean;
}

// The process's memory limit: `memory` above what it holds now. A child
// forked from the program (hard) takes the free memory of the heap it was
// given without growing: that memory counts as part of its share.
void LimitMemory(unsigned long long memory, bool hard) {
  unsigned long long have = AddressSpace();
  if (!have) return;
  if (hard) {
    const unsigned long long free_heap = mallinfo2().fordblks;
    have -= std::min(have, free_heap);
  }
  struct rlimit old, r;
  getrlimit(RLIMIT_AS, &old);
  r.rlim_cur = (rlim_t)(have + memory);
  if (old.rlim_max != RLIM_INFINITY && r.rlim_cur > old.rlim_max) r.rlim_cur = old.rlim_max;
  r.rlim_max = hard ? r.rlim_cur : old.rlim_max;
  setrlimit(RLIMIT_AS, &r);
}

// The signals whose default ends the program (SIGKILL and SIGSTOP cannot
// be caught), and how each was handled before this program's handler
// (KeepDescendants, below).
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGABRT, SIGSEGV,
                                  SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP,   SIGSYS};
struct sigaction g_was[NSIG];

// A child or reader program ends with the program that started it (pid
// `parent`), however that ends; false when it has ended already.
bool EndWithParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  return parent <= 0 || getppid() == parent;
}

[[noreturn]] void Child(pid_t parent, int wfd, const std::vector<size_t>& jobs, const Work& work, const Plan& plan,
                        unsigned long long memory, unsigned long long budget) {
  if (!EndWithParent(parent)) _exit(0);
  const double cpu = plan.cpu_seconds;
  // Nothing of the engine's chatter reaches the program's terminal.
  const int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
  }
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXCPU, SIG_DFL);
  // The program's handlers end its children: this one has none, and its
  // signals are handled as they were before those.
  for (const int sig : kEndingSignals)
    if (sig != SIGXCPU && sig != SIGPIPE) sigaction(sig, &g_was[sig], nullptr);
  struct rlimit r = {0, 0};
  setrlimit(RLIMIT_CORE, &r);
  struct rlimit old;
  getrlimit(RLIMIT_CPU, &old);
  const rlim_t secs = (rlim_t)std::ceil(cpu);
  r.rlim_cur = old.rlim_max == RLIM_INFINITY ? secs : std::min(secs, old.rlim_max);
  r.rlim_max = old.rlim_max == RLIM_INFINITY ? secs + 1 : std::min(secs + 1, old.rlim_max);
  if (!plan.per_job) setrlimit(RLIMIT_CPU, &r);
  LimitMemory(memory, true);
  RunShare(wfd, jobs, work, plan, memory, budget);
  close(wfd);
  _exit(0);
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGABRT: return "SIGABRT";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGKILL: return "SIGKILL";
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

// The signals by which the engine's own code ends a process.
bool CrashSignal(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGABRT || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP ||
         sig == SIGSYS;
}

// A child without CPU progress is judged after this long asleep (it never
// sleeps with a job in hand; tests shorten it), or after this long stopped
// (SIGSTOP).
constexpr double kStallSeconds = 10.0, kStoppedSeconds = 1.0;
std::atomic<double> g_stall_seconds{kStallSeconds};
double StallSeconds() { return g_stall_seconds.load(); }
// Readers ended for keeping a run waiting (Stalls()).
std::atomic<size_t> g_stalls{0};
// A reader program that has hung up its socket ends at once (its socket
// closes as it ends): one still there, asleep, after this long lingers.
constexpr double kLingerSeconds = 1.0;
// CPU times are counted in clock ticks of 10 ms.
constexpr double kCpuTickSeconds = 0.01;
// A reader program keeps its request's CPU limit itself: it ends at it, the
// limit rounded up to a whole second from where it started the request.
// One seen computing this long past the limit planned for it does not.
constexpr double kOverrunSeconds = 2.0;
// A reader program seen asleep through most of a job, for at least this
// share of the stall time, does not serve.
constexpr double kDozeShare = 0.1;
// No job needs this many bytes of memory for each byte of its input: a
// reader program's refusal for want of memory for an input this far below
// its share is read again in a child.
constexpr unsigned long long kMostMemoryPerInputByte = 1024;
// A job that does not end for a cause of its own is tried this many times
// (a reader program, a fresh one, a child forked from the program); one
// that crashes its child is refused at the second crash.
constexpr int kTries = 3, kCrashes = 2;
// A refusal's text is a sentence: a reader program's result for a job that
// hands back nothing (the checks) is never longer than this.
constexpr uint64_t kMostRefusalBytes = 64 << 10;

// What /proc tells of a process: its state (R running or waiting for a
// core, S asleep, D waiting for the disk, T stopped, Z ended) and its CPU
// seconds so far (negative when unknown).
struct ProcState {
  char state = 0;
  double cpu = -1;
};

ProcState Look(pid_t pid) {
  ProcState p;
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return p;
  char buf[1024];
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return p;
  buf[n] = '\0';
  const char* end = strrchr(buf, ')');  // the name may hold anything
  if (!end || end[1] != ' ' || !end[2]) return p;
  p.state = end[2];
  // After the state: ppid pgrp session tty tpgid flags minflt cminflt
  // majflt cmajflt, then utime and stime in clock ticks.
  unsigned long long user = 0, system = 0;
  if (sscanf(end + 3, " %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) == 2)
    p.cpu = (double)(user + system) / (double)sysconf(_SC_CLK_TCK);
  return p;
}

// Watches a child for progress: CPU time gained, or a state in which it
// computes or waits for the machine (a core, the disk). Asleep with no CPU
// gained for StallSeconds(), or stopped for kStoppedSeconds, it is stuck.
struct Progress {
  double stall = StallSeconds();  // how long asleep without CPU gained is stuck
  double cpu = -1;
  double since = 0;    // when it last made progress
  double stopped = 0;  // since when it has been seen stopped (0: not)
  void Moved(double now) {
    since = now;
    stopped = 0;
  }
  // False when stuck (`p` what /proc shows of it now); `halted` then says
  // whether it was stopped.
  bool Check(const ProcState& p, double now, bool& halted) {
    if (p.state == 0 || p.cpu < 0) {  // /proc does not tell: nothing is judged
      Moved(now);
      return true;
    }
    if (p.state == 'T') {
      if (stopped == 0) stopped = now;
      halted = now - stopped >= kStoppedSeconds;
      return !halted;
    }
    stopped = 0;
    if (p.state == 'R' || p.state == 'D' || p.state == 'Z' || p.state == 't' || p.cpu > cpu) {
      cpu = std::max(cpu, p.cpu);
      since = now;
      return true;
    }
    halted = false;
    return now - since < stall;
  }
};

// A request on its way to a reader program: its head, then each input's
// length and bytes, sent from where the inputs lie (none is handed over
// before its request has gone), and how much of it has gone.
struct Request {
  std::string head;
  const std::vector<std::string>* inputs = nullptr;
  std::vector<size_t> jobs;
  std::vector<uint64_t> lengths;
  size_t part = 0, offset = 0;  // the next byte to send: part 0 the head, 2k+1 job k's length, 2k+2 its input
  size_t Parts() const { return head.empty() ? 0 : 1 + 2 * jobs.size(); }
  iovec Part(size_t p) const {
    if (p == 0) return {const_cast<char*>(head.data()), head.size()};
    const size_t k = (p - 1) / 2;
    if (p % 2 == 1) return {const_cast<uint64_t*>(&lengths[k]), 8};
    const std::string& in = (*inputs)[jobs[k]];
    return {const_cast<char*>(in.data()), in.size()};
  }
  bool Pending() const { return part < Parts(); }
  // Sends what the socket takes now: the bytes sent (0: nothing was left),
  // or -1 with errno as send sets it.
  ssize_t Send(int fd) {
    while (part < Parts() && Part(part).iov_len == offset) part++, offset = 0;
    iovec some[64];
    size_t k = 0;
    for (size_t p = part; p < Parts() && k < 64; p++) some[k++] = Part(p);
    if (k == 0) {
      *this = Request();
      return 0;
    }
    some[0].iov_base = (char*)some[0].iov_base + offset;
    some[0].iov_len -= offset;
    msghdr m;
    memset(&m, 0, sizeof m);
    m.msg_iov = some;
    m.msg_iovlen = k;
    const ssize_t n = sendmsg(fd, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
    for (size_t left = n > 0 ? (size_t)n : 0; left > 0;) {
      const size_t here = std::min(left, Part(part).iov_len - offset);
      offset += here;
      left -= here;
      if (offset == Part(part).iov_len) part++, offset = 0;
    }
    while (part < Parts() && Part(part).iov_len == offset) part++, offset = 0;
    if (!Pending()) *this = Request();
    return n;
  }
};

constexpr size_t kInputMark = 8;

}  // namespace

// A reader program's result ends with the mark of the input it was read from.
std::string InputMark(const std::string& input) {
  constexpr uint64_t kPrime = 0x100000001b3ull;  // FNV-1a's, taken eight bytes at a time
  uint64_t h = 0xcbf29ce484222325ull ^ (uint64_t)input.size();
  const char* p = input.data();
  size_t i = 0;
  for (; i + 8 <= input.size(); i += 8) {
    uint64_t word;
    memcpy(&word, p + i, 8);
    h = (h ^ word) * kPrime;
    h ^= h >> 29;
  }
  for (; i < input.size(); i++) h = (h ^ (unsigned char)p[i]) * kPrime;
  std::string mark(kInputMark, '\0');
  memcpy(&mark[0], &h, kInputMark);
  return mark;
}

namespace {

// True, with the mark taken off `result`, when it ends with the mark of `input`.
bool TakeInputMark(std::string& result, const std::string& input) {
  if (result.size() < kInputMark || result.compare(result.size() - kInputMark, kInputMark, InputMark(input)) != 0)
    return false;
  result.resize(result.size() - kInputMark);
  return true;
}

// One child process and the jobs it runs (its share, in order).
struct Worker {
  pid_t pid = -1;  // the child, or the reader program
  int fd = -1;
  bool served = false;  // by a reader program: fd is its socket
  bool fresh = false;   // served: the reader program's first request
  std::vector<size_t> jobs;
  size_t got = 0;  // results received
  std::string buf;
  size_t pos = 0;
  double mark = 0;  // its CPU seconds when the job at `got` began
  double budget_from = -1;  // served: its CPU seconds, read from /proc, when its CPU limit began (-1: unknown)
  Progress progress;
  double looked = 0;  // when /proc was last read for it
  bool stalled = false, halted = false, garbled = false;  // what ended it here
  bool unmarked = false;  // served: a result without the mark of its input, or the mark alone (hands_back)
  bool overran = false;   // served: still computing well past its CPU limit
  bool dozed = false;     // served: asleep through most of a job
  bool oversized = false; // served: a result longer than its job could need
  bool exited = false;    // seen ended while its end of the pipe or socket stays open (held by its children)
  double job_began = 0;   // served: when the job at `got` began (its request all sent, or the last result come)
  double asleep = 0;      // served: how long it has been seen asleep in that job
  double seen_cpu = -1;   // its CPU seconds at the last look
  bool lingered = false;  // a reader program still there after it hung up
  bool killed = false;                                    // by this program
  Request request;      // served: the request, sent up to its `sent`
  bool done = false;  // served: the request's end came back
  int clean = 0;      // and the reader program stays for more
  std::vector<size_t> doubted;  // served: jobs it refused, to be run again in a child
};

// How a child ended before handing back all its results, and what it tells
// of the job it was on.
struct Ending {
  enum Cause { limit, crash, other } cause = other;  // the job's own CPU time, a crash, anything else
  bool broken = false;  // a reader program that does not serve
  std::string why;
};

// Why a child ended before handing back all its results: its wait status
// when known, and `own`, the CPU seconds of the job it was on.
Ending DeathReason(const Worker& w, bool known, int status, double own, const Plan& plan) {
  const std::string guarded = std::string("the guarded ") + plan.tool;
  const bool first = w.served && w.fresh && w.got == 0;
  Ending e;
  if (w.unmarked) {
    // However it came to be, the program that sent it does not serve.
    e.why = guarded + " handed back a result without the shape it was asked for";
    e.broken = true;
  } else if (w.overran) {
    // A reader program that does not keep its limit does not serve.
    e.why = guarded + " ran on past its CPU limit of " + Seconds(std::ceil(plan.cpu_seconds));
    e.broken = true;
  } else if (w.oversized) {
    // Told from the frame's head: its bytes are never read.
    e.why = guarded + " handed back a result far larger than its input could need";
    e.broken = true;
  } else if (w.dozed) {
    // It never sleeps with a job in hand.
    e.why = guarded + " slept through most of a job";
    e.broken = true;
  } else if (w.garbled) {
    // Frames come from the reader's own code whatever the input: a reader
    // program with a reply that does not parse does not serve, however well
    // it served before.
    e.why = guarded + " handed back garbled data";
    e.broken = w.served;
  } else if (w.lingered) {
    e.why = guarded + " hung up before its results";
    e.broken = first;
  } else if (w.halted) {
    e.why = guarded + " was stopped from outside";
  } else if (w.stalled) {
    e.why = guarded + " made no progress for " + Seconds(w.progress.stall);
    e.broken = first;
  } else if (known && WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    // A limit: SIGXCPU at the soft one, SIGKILL at a forked child's hard one.
    if ((sig == SIGXCPU || (sig == SIGKILL && !w.killed)) && own + kCpuTickSeconds >= plan.cpu_seconds) {
      e.cause = Ending::limit;
      e.why = std::string(plan.doing) + " it takes longer than the limit of " + Seconds(std::ceil(plan.cpu_seconds));
    } else if (sig == SIGXCPU) {
      e.why = guarded + " reached its limit on the jobs before it";
    } else if (CrashSignal(sig)) {
      e.cause = Ending::crash;
      e.why = std::string("the engine's ") + plan.tool + " crashed on it (" + SignalName(sig) + ")";
    } else {
      e.why = guarded + " was ended from outside (" + SignalName(sig) + ")";
    }
  } else if (known && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    e.why = guarded + " stopped (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
    e.broken = first;
  } else {
    e.why = guarded + " stopped early";
    e.broken = first && known;
  }
  return e;
}

// Waits for a child that has closed its end (or been killed): its wait
// status and CPU seconds. One that stays, stuck, is killed (a reader
// program after kLingerSeconds asleep: it lingered). False when it cannot
// be waited for.
bool Reap(Worker& w, int& status, double& cpu) {
  Progress watch;
  if (w.served) watch.stall = kLingerSeconds;
  watch.Moved(Now());
  for (;;) {
    rusage u;
    const pid_t r = wait4(w.pid, &status, WNOHANG, &u);
    if (r == w.pid) {
      cpu = (double)u.ru_utime.tv_sec + 1e-6 * (double)u.ru_utime.tv_usec + (double)u.ru_stime.tv_sec +
            1e-6 * (double)u.ru_stime.tv_usec;
      return true;
    }
    if (r < 0 && errno != EINTR) return false;
    bool halted = false;
    if (r == 0 && !w.killed && !watch.Check(Look(w.pid), Now(), halted)) {
      kill(w.pid, SIGKILL);
      w.killed = true;
      w.lingered = w.served && !halted;
    }
    if (r == 0) usleep(1000);
  }
}

// ---------------------------------------------------------------------------
// Reader programs kept for the session

struct Server {
  pid_t pid = -1;
  int fd = -1;
  double cpu = -1;     // its CPU seconds when it ended its last request (-1: none yet)
};

constexpr size_t kKeptServers = 4;
constexpr int kKeptTop = 64 << 20, kMappedFrom = 32 << 20;
constexpr uint32_t kRequestMark = 0x4a524431;  // "JRD1"
constexpr unsigned char kRequestDone = 2;      // the frame after a request's results

std::mutex& PoolMutex() {
  static std::mutex m;
  return m;
}
// Idle reader programs (never destroyed: they end when the program does).
std::vector<Server>& Idle() {
  static std::vector<Server>* idle = new std::vector<Server>;
  return *idle;
}

// jcad-reader beside the running program, else in the build's bin folder.
std::string DefaultReaderProgram() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    const std::string exe(buf, (size_t)n);
    const std::string beside = exe.substr(0, exe.rfind('/') + 1) + "jcad-reader";
    if (access(beside.c_str(), X_OK) == 0) return beside;
  }
#ifdef JCAD_READER_PROGRAM
  if (access(JCAD_READER_PROGRAM, X_OK) == 0) return std::string(JCAD_READER_PROGRAM);
#endif
  return std::string();
}

// The reader program in use (under PoolMutex), and whether it was found
// not to serve: then jobs of a kind run in children forked from here.
struct Program {
  std::string path = DefaultReaderProgram();
  bool broken = false;
};
Program& ReaderProgram() {
  static Program* program = new Program;
  return *program;
}
bool ProgramBroken() {
  std::lock_guard<std::mutex> lock(PoolMutex());
  return ReaderProgram().broken;
}

// ---------------------------------------------------------------------------
// What the readers started ends with the program
//
// A reader program ends with its group, but a process it started may leave
// the group (setsid), and a signal that ends this program ends the readers
// (their parent-death signal) and not their groups. So this program takes in
// its readers' orphans (it is their subreaper: a process whose parent ends
// comes to it, not to init), and at its end, by exit, SIGTERM or SIGHUP,
// ends every process it has as a child, readers with their groups, taking
// in and ending the orphans each leaves, until none is left. What the
// launcher started (rhsdk::kLaunchedMark in its environment) stays. The
// work uses system calls only: it runs in a signal handler.

// How long the end waits for what it ended to be gone (a process stuck in
// the kernel may never go: the program does not wait for it for ever).
constexpr double kEndWaitSeconds = 5.0;

// The number at `p` (digits), or -1; `p` moves past it.
long Number(const char*& p, const char* end) {
  while (p < end && *p == ' ') p++;
  if (p >= end || *p < '0' || *p > '9') return -1;
  long n = 0;
  while (p < end && *p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0');
  return n;
}

// Whether the environment of `pid` holds the launcher's mark.
bool Launched(const char* pid_text) {
  char path[64] = "/proc/";
  strncat(path, pid_text, 40);
  strcat(path, "/environ");
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const size_t mark = sizeof rhsdk::kLaunchedMark;  // with its closing nul
  char buf[4096 + sizeof rhsdk::kLaunchedMark];
  size_t kept = 1;  // an entry starts after a nul: the first one too
  buf[0] = '\0';
  bool found = false;
  for (;;) {
    const ssize_t n = read(fd, buf + kept, sizeof buf - kept);
    if (n <= 0) break;
    const size_t have = kept + (size_t)n;
    // An entry: a nul before it, the mark, a nul after it.
    for (size_t i = 0; i + mark < have && !found; i++)
      found = buf[i] == '\0' && memcmp(buf + i + 1, rhsdk::kLaunchedMark, mark - 1) == 0 && buf[i + mark] == '\0';
    if (found) break;
    kept = std::min(have, mark);
    memmove(buf, buf + have - kept, kept);
  }
  close(fd);
  return found;
}

// One pass over /proc: each child of this program (the launcher's aside)
// is killed, with its group where it leads one, and reaped once it has
// ended. True when there was one.
bool EndChildrenOnce() {
  const pid_t self = getpid(), own_group = getpgrp();
  const int dir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  bool any = false;
  alignas(8) char entries[8192];
  for (;;) {
    const long n = syscall(SYS_getdents64, dir, entries, sizeof entries);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      // struct linux_dirent64: inode (8), offset (8), length (2), type (1), name.
      unsigned short length = 0;
      memcpy(&length, entries + at + 16, sizeof length);
      const char* name = entries + at + 19;
      at += length;
      if (name[0] < '1' || name[0] > '9') continue;
      char path[64] = "/proc/";
      strncat(path, name, 40);
      strcat(path, "/stat");
      const int fd = open(path, O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      char stat[512];
      const ssize_t got = read(fd, stat, sizeof stat);
      close(fd);
      if (got <= 0) continue;
      const char* end = stat + got;
      const char* p = end;
      while (p > stat && p[-1] != ')') p--;  // the name may hold anything
      if (p == stat || end - p < 4) continue;
      const char state = p[1];
      p += 2;
      const long ppid = Number(p, end), group = Number(p, end);
      if (ppid != (long)self || group < 0) continue;
      const char* digits = name;
      const long pid = Number(digits, name + strlen(name));
      if (pid <= 0 || Launched(name)) continue;
      any = true;
      if (state != 'Z') {
        if (group == pid && group != (long)own_group) kill(-(pid_t)pid, SIGKILL);
        kill((pid_t)pid, SIGKILL);
      }
      waitpid((pid_t)pid, nullptr, WNOHANG);
    }
  }
  close(dir);
  return any;
}

// Ends every child of this program and what they started (see above).
void EndDescendants() {
  const double until = Now() + kEndWaitSeconds;
  while (EndChildrenOnce() && Now() < until) {
    const timespec pause = {0, 1000000};  // 1 ms: what was killed is going
    nanosleep(&pause, nullptr);
  }
}

void EndDescendantsAtExit() { EndDescendants(); }

void EndDescendantsAtSignal(int sig, siginfo_t* info, void* context) {
  const int saved = errno;
  EndDescendants();
  const struct sigaction& was = g_was[sig];
  if ((was.sa_flags & SA_SIGINFO) && was.sa_sigaction) {
    was.sa_sigaction(sig, info, context);
  } else if (!(was.sa_flags & SA_SIGINFO) && was.sa_handler != SIG_DFL && was.sa_handler != SIG_IGN) {
    was.sa_handler(sig);
  } else {
    // As the signal would have done: the program ends by it.
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigaction(sig, &dfl, nullptr);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, sig);
    pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    raise(sig);
  }
  errno = saved;
}

// Once, before this program starts its first reader or child: it becomes
// the subreaper of what they start, and ends all of it at its exit and at
// any signal that ends it but SIGKILL (a signal it ignores stays ignored;
// one it handles is handled as before, once all of it has ended).
void KeepDescendants() {
  static const bool kept = [] {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::atexit(EndDescendantsAtExit);
    for (const int sig : kEndingSignals) {
      struct sigaction& was = g_was[sig];
      if (sigaction(sig, nullptr, &was) != 0 || (!(was.sa_flags & SA_SIGINFO) && was.sa_handler == SIG_IGN)) continue;
      struct sigaction end;
      memset(&end, 0, sizeof end);
      end.sa_sigaction = EndDescendantsAtSignal;
      end.sa_flags = SA_SIGINFO | SA_RESTART;
      sigfillset(&end.sa_mask);
      sigaction(sig, &end, nullptr);
    }
    return true;
  }();
  (void)kept;
}

bool Spawn(Server& s) {
  KeepDescendants();
  std::string program;
  {
    std::lock_guard<std::mutex> lock(PoolMutex());
    if (!ReaderProgram().broken) program = ReaderProgram().path;
  }
  if (program.empty()) return false;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
  // Its end becomes its descriptor 3; a copy above 3 first, so that the
  // move always clears close-on-exec.
  const int theirs = fcntl(sv[1], F_DUPFD_CLOEXEC, 10);
  close(sv[1]);
  if (theirs < 0) {
    close(sv[0]);
    return false;
  }
  // Started by hand (vfork, then exec) rather than by posix_spawn, so that
  // it ends with this program from before its libraries load: the
  // parent-death signal outlives the exec. Until the exec the child shares
  // this program's memory, so it makes system calls only, with every signal
  // blocked and every handler reset before they are let through.
  std::string parent = std::to_string((long)getpid());  // its one argument
  char* argv[] = {const_cast<char*>(program.c_str()), &parent[0], nullptr};
  const pid_t self = getpid();
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t pid = vfork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != self) _exit(127);
    setpgid(0, 0);
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) _exit(127);
    for (int fd = 0; fd < 3; fd++) dup2(null_fd, fd);
    dup2(theirs, 3);
    struct sigaction dfl, was;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; sig++)
      if (sig == SIGXCPU || sig == SIGPIPE ||
          (sigaction(sig, nullptr, &was) == 0 && was.sa_handler != SIG_IGN && was.sa_handler != SIG_DFL))
        sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program.c_str(), argv, environ);
    _exit(127);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  close(theirs);
  if (pid < 0) {
    close(sv[0]);
    return false;
  }
  s.pid = pid;
  s.fd = sv[0];
  s.cpu = -1;
  return true;
}

// A reader program leads a process group of its own: it ends with all it
// started, whatever those do. The group is signalled before its leader is
// reaped, so that its number cannot have been taken by another.
void EndGroup(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
}

void Retire(const Server& s) {
  EndGroup(s.pid);
  close(s.fd);
  while (waitpid(s.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// An idle reader program that is still there and not stopped, or a new one.
bool TakeServer(Server& s) {
  {
    std::lock_guard<std::mutex> lock(PoolMutex());
    while (!Idle().empty()) {
      s = Idle().back();
      Idle().pop_back();
      if (waitpid(s.pid, nullptr, WNOHANG) != 0) {
        close(s.fd);  // ended (and now reaped)
        continue;
      }
      if (Look(s.pid).state != 'T') return true;
      Retire(s);
    }
  }
  return Spawn(s);
}

void GiveBack(const Server& s) {
  {
    std::lock_guard<std::mutex> lock(PoolMutex());
    if (Idle().size() < kKeptServers) {
      Idle().push_back(s);
      return;
    }
  }
  Retire(s);
}

// A reader program did not serve: jobs of a kind run in children forked
// from here for the rest of the session, said once. The idle ones go.
void NoteBroken(const std::string& why) {
  std::string path;
  std::vector<Server> idle;
  {
    std::lock_guard<std::mutex> lock(PoolMutex());
    if (ReaderProgram().broken) return;
    ReaderProgram().broken = true;
    path = ReaderProgram().path;
    idle.swap(Idle());
  }
  for (const Server& s : idle) Retire(s);
  Say("The reader program " + path + " does not serve: " + why +
      "; files are read in children of this program from now on.\n");
}

bool ReadAll(int fd, char* p, size_t n) {
  while (n > 0) {
    const ssize_t r = read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= (size_t)r;
  }
  return true;
}

template <class T>
void Put(std::string& s, const T& v) {
  s.append((const char*)&v, sizeof v);
}
void PutText(std::string& s, const std::string& t) {
  Put(s, (uint64_t)t.size());
  s += t;
}

// The request for `jobs` of `inputs`: its length, then the mark, the kind,
// the plan (CPU seconds, per job, the memory share and budget, its two
// words), the count and each input with its length.
Request RequestOf(Kind kind, const Plan& plan, unsigned long long share, unsigned long long budget,
                  const std::vector<std::string>& inputs, const std::vector<size_t>& jobs) {
  Request q;
  std::string& r = q.head;
  Put(r, (uint64_t)0);
  Put(r, kRequestMark);
  Put(r, (uint8_t)kind);
  Put(r, plan.cpu_seconds);
  Put(r, (uint8_t)plan.per_job);
  Put(r, (uint64_t)share);
  Put(r, (uint64_t)budget);
  PutText(r, plan.doing);
  PutText(r, plan.tool);
  Put(r, (uint64_t)jobs.size());
  uint64_t body = r.size() - 8;
  for (size_t j : jobs) {
    q.lengths.push_back(inputs[j].size());
    body += 8 + inputs[j].size();
  }
  memcpy(&r[0], &body, 8);
  q.inputs = &inputs;
  q.jobs = jobs;
  return q;
}

// Reads a request's parts in the reader program.
struct Parse {
  const std::string& s;
  size_t at = 0;
  template <class T>
  bool Get(T& v) {
    if (s.size() - at < sizeof v) return false;
    memcpy(&v, s.data() + at, sizeof v);
    at += sizeof v;
    return true;
  }
  bool GetText(std::string& t) {
    uint64_t n = 0;
    if (!Get(n) || n > s.size() - at) return false;
    t.assign(s, at, (size_t)n);
    at += (size_t)n;
    return true;
  }
};

template <class T>
bool Get(int fd, T& v) {
  return ReadAll(fd, (char*)&v, sizeof v);
}

// The run shared by both ways: closures in children forked from here
// (`work`), or jobs of `kind` on `inputs` in reader programs.
void RunJobs(size_t count, const Plan& plan, const Work* work, Kind kind, const std::vector<std::string>* inputs,
             const Take& take, bool keep_going);

// A fork leaves every page of the parent's heap write-protected (shared
// with the child until its first write), and each page then faults at the
// parent's next write to it, the children long gone: on a virtual machine
// some tens of microseconds a page, a second for 64 MiB. One call makes the
// heap writable again at a small part of that (Linux 5.14 on; elsewhere the
// pages fault as before).
void Rewritable() {
#ifdef MADV_POPULATE_WRITE
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return;
  char line[512];
  while (std::fgets(line, sizeof line, maps)) {
    if (!std::strstr(line, "[heap]")) continue;
    unsigned long from = 0, to = 0;
    if (std::sscanf(line, "%lx-%lx", &from, &to) == 2 && to > from)
      madvise((void*)from, to - from, MADV_POPULATE_WRITE);
    break;
  }
  std::fclose(maps);
#endif
}

}  // namespace

size_t WorkBytes(const std::string& input) {
  size_t n = 0;
  for (const char c : input) n += c != ' ' && c != '\t' && c != '\n' && c != '\r';
  return n;
}

void UseStallSeconds(double seconds) { g_stall_seconds = seconds > 0 ? seconds : kStallSeconds; }

size_t Stalls() { return g_stalls.load(); }

void UseReaderProgram(const std::string& path) {
  std::vector<Server> idle;
  {
    std::lock_guard<std::mutex> lock(PoolMutex());
    ReaderProgram().path = path.empty() ? DefaultReaderProgram() : path;
    ReaderProgram().broken = false;
    idle.swap(Idle());
  }
  for (const Server& s : idle) Retire(s);
}

Plan ReaderPlan(size_t work_bytes) {
  const RhinoReaderLimits limits = RhinoGuardedReaderLimits();
  Plan plan;
  plan.cpu_seconds = std::min(kCpuCeilingSeconds,
                              limits.cpu_seconds + limits.cpu_seconds_per_mib * (double)work_bytes / 1048576.0);
  return plan;
}

void Run(size_t count, const Plan& plan, const Work& work, const Take& take, bool keep_going) {
  RunJobs(count, plan, &work, Kind::check_brep, nullptr, take, keep_going);
}

void Run(Kind kind, const std::vector<std::string>& inputs, const Plan& plan, const Take& take, bool keep_going) {
  RunJobs(inputs.size(), plan, nullptr, kind, &inputs, take, keep_going);
}

namespace {

void RunJobs(size_t count, const Plan& plan, const Work* work, Kind kind, const std::vector<std::string>* inputs,
             const Take& take, bool keep_going) {
  if (count == 0) return;
  const RhinoReaderLimits limits = RhinoGuardedReaderLimits();

  // Results are handed to take() in job order, as soon as they are there.
  std::vector<char> have(count, 0);
  std::vector<std::pair<bool, std::string>> results(count);
  size_t delivered = 0;
  bool stop = false;
  // Jobs a reader program refused, and how many of them a child then read.
  std::vector<char> doubted_job(count, 0);
  size_t refused_fine = 0;
  auto put = [&](size_t job, bool ok, std::string&& data) {
    refused_fine += ok && doubted_job[job];
    results[job] = {ok, std::move(data)};
    have[job] = 1;
    while (!stop && delivered < count && have[delivered]) {
      std::pair<bool, std::string>& r = results[delivered];
      if (!take(delivered, r.first, r.second)) stop = true;
      std::string().swap(r.second);
      delivered++;
    }
  };
  // Each job's tries that ended for a cause not its own, and its crashes.
  std::vector<int> tries(count, 0), crashes(count, 0);
  // The longest frame a reader program may send for a job of this run.
  const uint64_t most_result = std::max(plan.most_result, kMostRefusalBytes) + kInputMark;

  // Several children share a long list, each taking every n-th job, and
  // each its share of the memory budget.
  const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  const size_t by_count = plan.children > 0 ? std::min(plan.children, count) : count / 8 + 1;
  const size_t n = std::max<size_t>(1, std::min<size_t>({by_count, cpus > 0 ? (size_t)cpus : 1, 4}));
  const unsigned long long share = limits.memory_bytes / n;

  // Where no reader program serves, and for a job's last try, jobs of a
  // kind run in children forked from here.
  const Work local = [&](size_t i, std::string& out) { return RunKind(kind, (*inputs)[i], out); };
  bool forked = false;
  std::vector<Worker> workers;
  auto start = [&](std::vector<size_t> jobs, bool fork_it) {
    Worker w;
    w.jobs = std::move(jobs);
    w.progress.Moved(Now());
    if (!work && !fork_it) {
      Server s;
      if (TakeServer(s)) {
        // Sent as the program can take it, while the wait goes on.
        w.request = RequestOf(kind, plan, share, limits.memory_bytes, *inputs, w.jobs);
        w.served = true;
        w.fresh = s.cpu < 0;
        w.pid = s.pid;
        w.fd = s.fd;
        w.budget_from = Look(s.pid).cpu;
        w.job_began = Now();
        w.mark = s.cpu >= 0 ? s.cpu : std::max(0.0, w.budget_from);
        workers.push_back(std::move(w));
        return;
      }
    }
    int fds[2];
    KeepDescendants();
    if (pipe2(fds, O_CLOEXEC) == 0) {
      fflush(nullptr);
      forked = true;
      const pid_t parent = getpid();
      w.pid = fork();
      if (w.pid == 0) {
        close(fds[0]);
        for (const Worker& other : workers)
          if (other.fd >= 0) close(other.fd);
        Child(parent, fds[1], w.jobs, work ? *work : local, plan, share, limits.memory_bytes);
      }
      close(fds[1]);
      if (w.pid < 0) close(fds[0]);
      else w.fd = fds[0];
    }
    if (w.pid < 0) {
      const std::string why = std::string("the guarded ") + plan.tool + " cannot start: " + strerror(errno);
      for (size_t job : w.jobs) put(job, false, std::string(why));
      return;
    }
    workers.push_back(std::move(w));
  };

  for (size_t k = 0; k < n && !stop; k++) {
    std::vector<size_t> jobs;
    for (size_t j = k; j < count; j += n) jobs.push_back(j);
    start(std::move(jobs), false);
  }

  char chunk[1 << 16];
  rhwin::EscapePoll escape;
  const double began = Now();
  while (!stop) {
    if (plan.tick) plan.tick(delivered, Now() - began);
    if (escape.Pressed()) {
      // Every child goes; what was not handed back is refused.
      for (Worker& w : workers) {
        if (w.fd < 0) continue;
        if (w.served) EndGroup(w.pid);
        else kill(w.pid, SIGKILL);
        close(w.fd);
        w.fd = -1;
        while (waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        for (size_t i = w.got; i < w.jobs.size() && !stop; i++) put(w.jobs[i], false, plan.stopped);
      }
      for (Worker& w : workers)
        for (size_t job : w.doubted)
          if (!stop) put(job, false, plan.stopped);
      break;
    }
    std::vector<pollfd> polls;
    std::vector<size_t> which;
    for (size_t i = 0; i < workers.size(); i++)
      if (workers[i].fd >= 0) {
        const bool sending = workers[i].request.Pending();
        polls.push_back({workers[i].fd, (short)(POLLIN | (sending ? POLLOUT : 0)), 0});
        which.push_back(i);
      }
    if (polls.empty()) break;
    // Short waits, so that Escape is seen and each child is watched.
    const int r = poll(polls.data(), polls.size(), (int)(kEscapePollSeconds * 1000.0));
    if (r < 0 && errno != EINTR) break;
    std::vector<size_t> ended;
    for (size_t p = 0; p < polls.size(); p++) {
      Worker& w = workers[which[p]];
      bool end = false, moved = false;
      // One seen ended has sent all it will: once nothing is left to read,
      // it is done, though its children may hold its end open.
      if (w.exited && !(r > 0 && (polls[p].revents & POLLIN))) end = true;
      if (r > 0 && (polls[p].revents & POLLOUT)) {
        const ssize_t n = w.request.Send(w.fd);
        if (n > 0) {
          moved = true;
          if (!w.request.Pending()) w.job_began = Now();  // its first job begins
        }
        // It hung up: nothing more goes, and what it sent before is read
        // to its end (a frame that does not parse tells more than its status).
        else if (n < 0 && errno != EINTR && errno != EAGAIN) w.request = Request();
      }
      if (r > 0 && !end && (polls[p].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t got = read(w.fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) end = true;  // finished or died
        else w.buf.append(chunk, (size_t)got), moved = true;
        // A frame is judged by each part of its head as soon as it is
        // there: a status or a length no frame has is garbled at once,
        // without waiting for bytes that may never come.
        while (!end && w.buf.size() > w.pos) {
          const unsigned char status = (unsigned char)w.buf[w.pos];
          const bool request_done = w.served && status == kRequestDone;
          if (status > 1 && !request_done) {
            w.garbled = end = true;
            break;
          }
          if (w.buf.size() - w.pos < kFrameStatusAndLength) break;
          uint64_t len = 0;
          memcpy(&len, w.buf.data() + w.pos + 1, 8);
          // A request's end before all its results is garbled too.
          if (request_done ? len != sizeof w.clean || w.got < w.jobs.size()
                           : len > limits.memory_bytes + (1ull << 20) || w.got >= w.jobs.size()) {
            w.garbled = end = true;
            break;
          }
          if (w.served && !request_done && len > most_result) {
            w.oversized = end = true;
            break;
          }
          if (w.buf.size() - w.pos < kFrameHead) break;
          double cpu = 0;
          memcpy(&cpu, w.buf.data() + w.pos + 9, 8);
          if (request_done) {
            if (w.buf.size() - w.pos - kFrameHead < len) break;
            memcpy(&w.clean, w.buf.data() + w.pos + kFrameHead, sizeof w.clean);
            w.pos += kFrameHead + (size_t)len;
            w.mark = cpu;
            w.done = end = true;
            break;
          }
          if (w.buf.size() - w.pos - kFrameHead < len) break;
          const bool ok = w.buf[w.pos] == 0;
          std::string data = w.buf.substr(w.pos + kFrameHead, (size_t)len);
          w.pos += kFrameHead + (size_t)len;
          w.mark = cpu;
          if (w.served && plan.per_job) w.budget_from = Look(w.pid).cpu;
          const size_t job = w.jobs[w.got];
          if (w.served && ok && (!TakeInputMark(data, (*inputs)[job]) || (plan.hands_back && data.empty()))) {
            w.unmarked = end = true;
            break;
          }
          w.got++;
          // A reader program asleep through most of a job does not serve:
          // its result stands, and it goes.
          if (w.served) {
            const double at = Now();
            w.dozed = w.asleep >= StallSeconds() * kDozeShare && 2 * w.asleep >= at - w.job_began;
            w.asleep = 0;
            w.job_began = at;
          }
          // A refusal is looked at again in a child, except the memory
          // share's for an input large enough to need it, which a child
          // forked from here cannot measure alike.
          if (w.served && !ok &&
              !(data == MemoryMessage(plan, share, limits.memory_bytes) &&
                (unsigned long long)(*inputs)[job].size() * kMostMemoryPerInputByte >= share))
            w.doubted.push_back(job), doubted_job[job] = 1;
          else
            put(job, ok, std::move(data));
          if (w.dozed) {
            end = true;
            break;
          }
        }
        if (w.pos > (1u << 20)) {
          w.buf.erase(0, w.pos);
          w.pos = 0;
        }
      }
      // Bytes that came or went are progress; so is what /proc shows. (What
      // is to be sent goes as soon as the socket takes it: a request that
      // stays unsent is one the reader program does not take.)
      // /proc is read at most once a poll interval: results of the others
      // wake the loop far more often.
      // A reader program's CPU time is read from outside as well: it may not
      // keep the limit it was sent.
      const double now = Now();
      if (moved) w.progress.Moved(now);
      if (!end && now - w.looked >= kEscapePollSeconds) {
        const ProcState seen = Look(w.pid);
        // Asleep with a job in hand since the last look: its request all
        // sent, nothing come or gone, no CPU time gained. (One that waits
        // to hand back results while this program is busy has them to be
        // read: they come at the next poll.)
        if (w.served && !moved && !w.request.Pending() && seen.state == 'S' && seen.cpu >= 0 &&
            seen.cpu <= w.seen_cpu)
          w.asleep += now - w.looked;
        w.seen_cpu = std::max(w.seen_cpu, seen.cpu);
        w.looked = now;
        if (seen.state == 'Z') w.exited = true;
        if (!moved && !w.progress.Check(seen, now, w.halted))
          w.stalled = end = true;
        else if (w.served && w.budget_from >= 0 && seen.cpu > w.budget_from + plan.cpu_seconds + kOverrunSeconds)
          w.overran = end = true;
      }
      if (end) ended.push_back(which[p]);
    }
    for (size_t i : ended) {
      // What a reader program refused is read once more in a child.
      std::vector<size_t> doubted;
      doubted.swap(workers[i].doubted);
      if (!doubted.empty() && !stop) start(std::move(doubted), true);
      Worker& w = workers[i];
      if (w.done && w.clean && !w.stalled && !w.garbled) {
        // The reader program is ready for the next request.
        GiveBack({w.pid, w.fd, w.mark});
        w.fd = -1;
        continue;
      }
      // A child that is stuck or garbles its frames goes (a reader program
      // that ended its request unclean goes by itself).
      if (w.stalled || w.garbled || w.unmarked || w.overran || w.dozed || w.oversized) {
        kill(w.pid, SIGKILL);
        w.killed = true;
      }
      close(w.fd);
      w.fd = -1;
      int status = 0;
      double cpu = 0;
      const bool known = Reap(w, status, cpu);
      // What a reader program started goes with it.
      if (w.served) kill(-w.pid, SIGKILL);
      // A wait it cost, unless its reader program was found not to serve before.
      if ((w.stalled || w.lingered || w.overran || w.dozed) && !(w.served && ProgramBroken())) g_stalls++;
      // A reader program that slept through a job or garbled a reply does
      // not serve, whatever it has left to do.
      const bool left = w.got < w.jobs.size() && !stop;
      if (!left && !(w.served && (w.dozed || w.garbled || w.oversized))) continue;
      const Ending e = DeathReason(w, known, status, cpu - w.mark, plan);
      if (e.broken) NoteBroken(e.why);
      if (!left) continue;
      const size_t job = w.jobs[w.got];
      if (!e.broken) {
        tries[job]++;
        if (e.cause == Ending::crash) crashes[job]++;
      }
      // Refused for what it did itself, or after its last try; else it
      // starts again with the rest of the share, its last try forked.
      if (e.cause == Ending::limit || crashes[job] >= kCrashes || tries[job] >= kTries) {
        w.got++;
        put(job, false, std::string(e.why));
        if (!keep_going) stop = true;
      }
      std::vector<size_t> rest(w.jobs.begin() + (long)w.got, w.jobs.end());
      if (!rest.empty() && !stop) start(std::move(rest), tries[rest[0]] >= kTries - 1);
    }
  }
  for (Worker& w : workers)
    if (w.fd >= 0) {
      if (w.served) EndGroup(w.pid);
      else kill(w.pid, SIGKILL);
      close(w.fd);
      while (waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  if (forked) Rewritable();
  // Refusals a child did not bear out: the reader program said no to what
  // it could have read, once a run.
  if (refused_fine > 0) {
    std::string path;
    {
      std::lock_guard<std::mutex> lock(PoolMutex());
      path = ReaderProgram().path;
    }
    Say("The reader program " + path + " refused " + std::to_string(refused_fine) +
        (refused_fine == 1 ? " shape that a child of this program read well.\n"
                           : " shapes that a child of this program read well.\n"));
  }
}

// Once in the reader program, before any child: the engine's first read,
// check and write set up its tables and bind its functions, which each
// child would otherwise do again. (The imports' readers are loaded and set
// up at the first import: sdk/reader/imports.cpp.)
void WarmUp() {
  using namespace occt_bridge;
  try {
    const TopoDS_Shape shapes[] = {BRepPrimAPI_MakeCylinder(1, 2).Shape(),
                                   BRepBuilderAPI_NurbsConvert(BRepPrimAPI_MakeTorus(3, 1).Shape()).Shape()};
    for (const TopoDS_Shape& s : shapes) {
      TopoDS_Shape back;
      std::string why;
      if (ReadShapeBytes(ShapeBytes(s), back) && ShapeIsSound(back, true, &why)) ShapeBytes(back);
    }
  } catch (...) {
  }
}

}  // namespace

// The reader program's side: each request's jobs run here, within the
// request's limits (soft ones, lifted again after it: CPU time beyond what
// the program has used, memory above what it holds). A crash or a limit
// ends the program; after a job that threw it ends too, once its results
// are sent.
int Serve(int fd, long parent) {
  if (!EndWithParent((pid_t)parent)) return 0;
  signal(SIGPIPE, SIG_IGN);
  struct rlimit r = {0, 0};
  setrlimit(RLIMIT_CORE, &r);
  // Memory freed after a request stays with the program (up to kKeptTop at
  // the heap's top), so that the next one does not fault it in again.
  mallopt(M_TRIM_THRESHOLD, kKeptTop);
  mallopt(M_MMAP_THRESHOLD, kMappedFrom);
  WarmUp();
  const uint64_t most = 1ull << 40;
  for (;;) {
    uint64_t size = 0;
    std::string request;
    if (!Get(fd, size) || size > most) return 0;
    request.resize((size_t)size);
    if (!ReadAll(fd, &request[0], request.size())) return 0;
    Parse in{request};
    uint32_t mark = 0;
    uint8_t kind = 0, per_job = 0;
    uint64_t share = 0, budget = 0, count = 0;
    Plan plan;
    std::string doing, tool;
    if (!in.Get(mark) || mark != kRequestMark || !in.Get(kind) || !in.Get(plan.cpu_seconds) || !in.Get(per_job) ||
        !in.Get(share) || !in.Get(budget) || !in.GetText(doing) || !in.GetText(tool) || !in.Get(count) ||
        count > (1u << 24))
      return 0;
    plan.per_job = per_job != 0;
    plan.doing = doing.c_str();
    plan.tool = tool.c_str();
    std::vector<std::string> inputs((size_t)count);
    for (std::string& text : inputs)
      if (!in.GetText(text)) return 0;
    std::string().swap(request);
    std::vector<size_t> jobs(inputs.size());
    for (size_t i = 0; i < jobs.size(); i++) jobs[i] = i;
    if (!plan.per_job) LimitNextJob(plan.cpu_seconds);
    LimitMemory(share, false);
    const auto run = [&](size_t i, std::string& out) {
      if (!RunKind((Kind)kind, inputs[i], out)) return false;
      out += InputMark(inputs[i]);
      return true;
    };
    const int clean = RunShare(fd, jobs, run, plan, share, budget);
    for (int limit : {RLIMIT_AS, RLIMIT_CPU}) {
      getrlimit(limit, &r);
      r.rlim_cur = r.rlim_max;
      setrlimit(limit, &r);
    }
    std::string end = FrameHead(kRequestDone, sizeof clean);
    Put(end, clean);
    if (!WriteAll(fd, end.data(), end.size()) || !clean) return 0;
  }
}

namespace {

// Reads and checks the shape of brep bytes: nothing to hand back.
bool CheckShapeBytes(const std::string& bytes, std::string& o) {
  using namespace occt_bridge;
  TopoDS_Shape s;
  if (!ReadShapeBytes(bytes, s)) {
    o = "the engine cannot read its shape data";
    return false;
  }
  return ShapeIsSound(s, true, &o);
}

// The same for one brep block of a document.
bool CheckBrep(const std::string& text, std::string& o) {
  using namespace occt_bridge;
  std::string bytes;
  if (!DecodeShapeText(text, bytes)) {
    o = "its shape data is not in the engine's form";
    return false;
  }
  // Declared sizes the bytes cannot hold and numbers that are not finite
  // are refused before the engine makes anything of them.
  if (!ScanShapeBytes(bytes, &o)) return false;
  return CheckShapeBytes(bytes, o);
}

}  // namespace

bool RunKind(Kind kind, const std::string& input, std::string& out) {
  switch (kind) {
    case Kind::check_brep: return CheckBrep(input, out);
    case Kind::check_shape_bytes: return CheckShapeBytes(input, out);
    case Kind::import_file: return ImportJob(input, out);
  }
  out = "no such job";
  return false;
}

}  // namespace guarded
