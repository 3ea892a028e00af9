// The guarded reader: jobs run in child processes, with limits on CPU time
// (RLIMIT_CPU, and a wall-clock deadline for a child that waits) and on
// memory (RLIMIT_AS above what the process that forked it held: each child
// its share of the one budget). Each job's result comes back as a frame:
// one status byte (0 done, 1 refused), an 8-byte length, the bytes.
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
#include "fileio/guarded_reader.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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
    unsigned char head[9];
    head[0] = ok ? 0 : 1;
    const uint64_t n = out.size();
    memcpy(head + 1, &n, 8);
    if (!WriteAll(wfd, (const char*)head, 9) || !WriteAll(wfd, out.data(), out.size())) _exit(5);
  }
  return clean;
}

// The process's memory limit: `memory` above what it holds now.
void LimitMemory(unsigned long long memory, bool hard) {
  const unsigned long long have = AddressSpace();
  if (!have) return;
  struct rlimit old, r;
  getrlimit(RLIMIT_AS, &old);
  r.rlim_cur = (rlim_t)(have + memory);
  if (old.rlim_max != RLIM_INFINITY && r.rlim_cur > old.rlim_max) r.rlim_cur = old.rlim_max;
  r.rlim_max = hard ? r.rlim_cur : old.rlim_max;
  setrlimit(RLIMIT_AS, &r);
}

[[noreturn]] void Child(int wfd, const std::vector<size_t>& jobs, const Work& work, const Plan& plan,
                        unsigned long long memory, unsigned long long budget) {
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
    default: return "a signal";
  }
}


// One child process and the jobs it runs (its share, in order).
struct Worker {
  pid_t pid = -1;  // the child, or the reader program
  int fd = -1;
  bool served = false;  // by a reader program: fd is its socket
  std::vector<size_t> jobs;
  size_t got = 0;  // results received
  std::string buf;
  size_t pos = 0;
  double deadline = 0;
  bool late = false, garbled = false;
  std::string request;  // served: the request, sent up to `sent`
  size_t sent = 0;
  bool done = false;  // served: the request's end came back
  int clean = 0;      // and the reader program stays for more
};

// Why a child ended before handing back all its results (its wait status
// when known).
std::string DeathReason(const Worker& w, bool known, int status, const Plan& plan) {
  const std::string engine = std::string("the engine's ") + plan.tool;
  if (w.late || (known && WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU))
    return std::string(plan.doing) + " it takes longer than the limit of " + Seconds(std::ceil(plan.cpu_seconds));
  if (w.garbled) return std::string("the guarded ") + plan.tool + " handed back garbled data";
  if (known && WIFSIGNALED(status))
    return engine + " crashed on it (" + SignalName(WTERMSIG(status)) + ")";
  if (known && WIFEXITED(status) && WEXITSTATUS(status) != 0)
    return engine + " stopped on it (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
  return std::string("the guarded ") + plan.tool + " stopped early";
}

// ---------------------------------------------------------------------------
// Reader programs kept for the session

struct Server {
  pid_t pid = -1;
  int fd = -1;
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
const std::string& ReaderProgram() {
  static const std::string path = [] {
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
  }();
  return path;
}

bool Spawn(Server& s) {
  const std::string& program = ReaderProgram();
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
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  for (int fd = 0; fd < 3; fd++) posix_spawn_file_actions_addopen(&files, fd, "/dev/null", O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&files, theirs, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, reset;
  sigemptyset(&none);
  sigemptyset(&reset);
  sigaddset(&reset, SIGXCPU);
  sigaddset(&reset, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &reset);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &files, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  close(theirs);
  if (rc != 0) {
    close(sv[0]);
    return false;
  }
  s.pid = pid;
  s.fd = sv[0];
  return true;
}

void Retire(const Server& s) {
  kill(s.pid, SIGKILL);
  close(s.fd);
  while (waitpid(s.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// An idle reader program that is still there, or a new one.
bool TakeServer(Server& s) {
  {
    std::lock_guard<std::mutex> lock(PoolMutex());
    while (!Idle().empty()) {
      s = Idle().back();
      Idle().pop_back();
      if (waitpid(s.pid, nullptr, WNOHANG) == 0) return true;
      close(s.fd);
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
std::string RequestOf(Kind kind, const Plan& plan, unsigned long long share, unsigned long long budget,
                      const std::vector<std::string>& inputs, const std::vector<size_t>& jobs) {
  size_t size = 128 + std::strlen(plan.doing) + std::strlen(plan.tool);
  for (size_t j : jobs) size += 8 + inputs[j].size();
  std::string r;
  r.reserve(size);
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
  for (size_t j : jobs) PutText(r, inputs[j]);
  const uint64_t body = r.size() - 8;
  memcpy(&r[0], &body, 8);
  return r;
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
  // A child that waits instead of computing is stopped by the clock.
  const double wall = 2.0 * plan.cpu_seconds + 5.0;

  // Results are handed to take() in job order, as soon as they are there.
  std::vector<char> have(count, 0);
  std::vector<std::pair<bool, std::string>> results(count);
  size_t delivered = 0;
  bool stop = false;
  auto put = [&](size_t job, bool ok, std::string&& data) {
    results[job] = {ok, std::move(data)};
    have[job] = 1;
    while (!stop && delivered < count && have[delivered]) {
      std::pair<bool, std::string>& r = results[delivered];
      if (!take(delivered, r.first, r.second)) stop = true;
      std::string().swap(r.second);
      delivered++;
    }
  };

  // Several children share a long list, each taking every n-th job, and
  // each its share of the memory budget.
  const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  const size_t by_count = plan.children > 0 ? std::min(plan.children, count) : count / 8 + 1;
  const size_t n = std::max<size_t>(1, std::min<size_t>({by_count, cpus > 0 ? (size_t)cpus : 1, 4}));
  const unsigned long long share = limits.memory_bytes / n;

  // Where no reader program can be started, jobs of a kind run in children
  // forked from here.
  const Work local = [&](size_t i, std::string& out) { return RunKind(kind, (*inputs)[i], out); };
  bool forked = false;
  std::vector<Worker> workers;
  auto start = [&](std::vector<size_t> jobs) {
    Worker w;
    w.jobs = std::move(jobs);
    if (!work) {
      Server s;
      if (TakeServer(s)) {
        // Sent as the program can take it, while the wait goes on.
        w.request = RequestOf(kind, plan, share, limits.memory_bytes, *inputs, w.jobs);
        w.served = true;
        w.pid = s.pid;
        w.fd = s.fd;
      }
      if (w.served) {
        w.deadline = Now() + wall;
        workers.push_back(std::move(w));
        return;
      }
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      fflush(nullptr);
      forked = true;
      w.pid = fork();
      if (w.pid == 0) {
        close(fds[0]);
        for (const Worker& other : workers)
          if (other.fd >= 0) close(other.fd);
        Child(fds[1], w.jobs, work ? *work : local, plan, share, limits.memory_bytes);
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
    w.deadline = Now() + wall;
    workers.push_back(std::move(w));
  };

  for (size_t k = 0; k < n && !stop; k++) {
    std::vector<size_t> jobs;
    for (size_t j = k; j < count; j += n) jobs.push_back(j);
    start(std::move(jobs));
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
        kill(w.pid, SIGKILL);
        close(w.fd);
        w.fd = -1;
        while (waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        for (size_t i = w.got; i < w.jobs.size() && !stop; i++) put(w.jobs[i], false, plan.stopped);
      }
      break;
    }
    std::vector<pollfd> polls;
    std::vector<size_t> which;
    double next_deadline = 1e300;
    for (size_t i = 0; i < workers.size(); i++)
      if (workers[i].fd >= 0) {
        const bool sending = workers[i].sent < workers[i].request.size();
        polls.push_back({workers[i].fd, (short)(POLLIN | (sending ? POLLOUT : 0)), 0});
        which.push_back(i);
        next_deadline = std::min(next_deadline, workers[i].deadline);
      }
    if (polls.empty()) break;
    // Short waits, so that Escape is seen.
    const double left = std::min(next_deadline - Now(), kEscapePollSeconds);
    int r = 0;
    if (left > 0) r = poll(polls.data(), polls.size(), (int)(left * 1000.0 + 1.0));
    if (r < 0 && errno != EINTR) break;
    std::vector<size_t> ended;
    for (size_t p = 0; p < polls.size(); p++) {
      Worker& w = workers[which[p]];
      bool end = false;
      if (polls[p].revents & POLLOUT) {
        const ssize_t n = send(w.fd, w.request.data() + w.sent, w.request.size() - w.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) w.sent += (size_t)n;
        else if (errno != EINTR && errno != EAGAIN) end = true;  // gone: its status tells
        if (w.sent == w.request.size()) std::string().swap(w.request), w.sent = 0;
      }
      if (!end && (polls[p].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t got = read(w.fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) end = true;  // finished or died
        else w.buf.append(chunk, (size_t)got);
        while (!end && w.buf.size() - w.pos >= 9) {
          uint64_t len = 0;
          memcpy(&len, w.buf.data() + w.pos + 1, 8);
          if (w.served && (unsigned char)w.buf[w.pos] == kRequestDone) {
            if (len != sizeof w.clean) {
              w.garbled = end = true;
              break;
            }
            if (w.buf.size() - w.pos - 9 < len) break;
            memcpy(&w.clean, w.buf.data() + w.pos + 9, sizeof w.clean);
            w.pos += 9 + (size_t)len;
            w.done = end = true;
            break;
          }
          if (len > limits.memory_bytes + (1ull << 20) || w.got >= w.jobs.size() || (unsigned char)w.buf[w.pos] > 1) {
            w.garbled = end = true;
            break;
          }
          if (w.buf.size() - w.pos - 9 < len) break;
          const bool ok = w.buf[w.pos] == 0;
          std::string data = w.buf.substr(w.pos + 9, (size_t)len);
          w.pos += 9 + (size_t)len;
          put(w.jobs[w.got++], ok, std::move(data));
          if (plan.per_job) w.deadline = Now() + wall;
        }
        if (w.pos > (1u << 20)) {
          w.buf.erase(0, w.pos);
          w.pos = 0;
        }
      }
      if (!end && Now() >= w.deadline) w.late = end = true;
      if (end) ended.push_back(which[p]);
    }
    for (size_t i : ended) {
      Worker& w = workers[i];
      if (w.done && w.clean && !w.late && !w.garbled) {
        // The reader program is ready for the next request.
        GiveBack({w.pid, w.fd});
        w.fd = -1;
        continue;
      }
      // A child running late or garbling its frames goes (a reader program
      // that ended its request unclean goes by itself).
      if (w.late || w.garbled) kill(w.pid, SIGKILL);
      close(w.fd);
      int status = 0;
      pid_t reaped;
      do {
        reaped = waitpid(w.pid, &status, 0);
      } while (reaped < 0 && errno == EINTR);
      const bool known = reaped == w.pid;
      w.fd = -1;
      if (w.got >= w.jobs.size() || stop) continue;
      // The job it was on killed it; the rest of its share goes to a fresh child.
      const size_t dead = w.jobs[w.got++];
      std::vector<size_t> rest(w.jobs.begin() + (long)w.got, w.jobs.end());
      put(dead, false, DeathReason(w, known, status, plan));
      if (!keep_going) stop = true;
      else if (!rest.empty() && !stop) start(std::move(rest));
    }
  }
  for (Worker& w : workers)
    if (w.fd >= 0) {
      kill(w.pid, SIGKILL);
      close(w.fd);
      while (waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  if (forked) Rewritable();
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
int Serve(int fd) {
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
    const int clean = RunShare(
        fd, jobs, [&](size_t i, std::string& out) { return RunKind((Kind)kind, inputs[i], out); }, plan, share,
        budget);
    for (int limit : {RLIMIT_AS, RLIMIT_CPU}) {
      getrlimit(limit, &r);
      r.rlim_cur = r.rlim_max;
      setrlimit(limit, &r);
    }
    std::string end;
    Put(end, kRequestDone);
    Put(end, (uint64_t)sizeof clean);
    Put(end, clean);
    if (!WriteAll(fd, end.data(), end.size()) || !clean) return 0;
  }
}

namespace {

// Reads, checks and hands back one brep block of a document.
bool CheckBrep(const std::string& text, std::string& o) {
  using namespace occt_bridge;
  std::string bytes;
  if (!DecodeShapeText(text, bytes)) {
    o = "its shape data is not in the engine's form";
    return false;
  }
  TopoDS_Shape s;
  if (!ReadShapeBytes(bytes, s)) {
    o = "the engine cannot read its shape data";
    return false;
  }
  if (!ShapeIsSound(s, true, &o)) return false;
  o = ShapeBytes(s);
  if (o.empty()) {
    o = "its shape cannot be handed back";
    return false;
  }
  return true;
}

}  // namespace

bool RunKind(Kind kind, const std::string& input, std::string& out) {
  switch (kind) {
    case Kind::check_brep: return CheckBrep(input, out);
    case Kind::import_file: return ImportJob(input, out);
  }
  out = "no such job";
  return false;
}

}  // namespace guarded
