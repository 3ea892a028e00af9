// The guarded reader: jobs run in child processes forked from the program,
// with limits on CPU time (RLIMIT_CPU, and a wall-clock deadline for a
// child that waits) and on memory (RLIMIT_AS above what the program held
// at the fork: each child its share of the one budget). Each job's result comes back through a pipe as a frame:
// one status byte (0 done, 1 refused), an 8-byte length, the bytes.
#include "fileio/guarded_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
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
#include <new>
#include <vector>

#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>

#include "brep/occt_bridge.h"
#include "brep/shape_checks.h"
#include "rhino_guarded_read.h"
#include "win/escape_poll.h"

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
  if (const unsigned long long have = AddressSpace()) {
    getrlimit(RLIMIT_AS, &old);
    r.rlim_cur = r.rlim_max = (rlim_t)(have + memory);
    if (old.rlim_max == RLIM_INFINITY || r.rlim_max < old.rlim_max) setrlimit(RLIMIT_AS, &r);
  }
  const std::string failed = std::string("the engine's ") + plan.tool + " failed on it";
  for (size_t i : jobs) {
    if (plan.per_job) LimitNextJob(cpu);
    std::string out;
    bool ok = false;
    try {
      ok = work(i, out);
    } catch (std::bad_alloc&) {
      out = MemoryMessage(plan, memory, budget);
    } catch (Standard_OutOfMemory&) {
      out = MemoryMessage(plan, memory, budget);
    } catch (Standard_Failure& e) {
      out = failed + ": " + e.GetMessageString();
    } catch (std::exception& e) {
      out = failed + ": " + e.what();
    } catch (...) {
      out = failed;
    }
    if (!ok && out.empty()) out = "it could not be read";
    unsigned char head[9];
    head[0] = ok ? 0 : 1;
    const uint64_t n = out.size();
    memcpy(head + 1, &n, 8);
    if (!WriteAll(wfd, (const char*)head, 9) || !WriteAll(wfd, out.data(), out.size())) _exit(5);
  }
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
  pid_t pid = -1;
  int fd = -1;
  std::vector<size_t> jobs;
  size_t got = 0;  // results received
  std::string buf;
  size_t pos = 0;
  double deadline = 0;
  bool late = false, garbled = false;
};

// Why a child ended before handing back all its results.
std::string DeathReason(const Worker& w, pid_t reaped, int status, const Plan& plan) {
  const std::string engine = std::string("the engine's ") + plan.tool;
  if (w.late || (reaped == w.pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU))
    return std::string(plan.doing) + " it takes longer than the limit of " + Seconds(std::ceil(plan.cpu_seconds));
  if (w.garbled) return std::string("the guarded ") + plan.tool + " handed back garbled data";
  if (reaped == w.pid && WIFSIGNALED(status))
    return engine + " crashed on it (" + SignalName(WTERMSIG(status)) + ")";
  if (reaped == w.pid && WIFEXITED(status) && WEXITSTATUS(status) != 0)
    return engine + " stopped on it (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
  return std::string("the guarded ") + plan.tool + " stopped early";
}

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

void Run(size_t count, size_t work_bytes, const Work& work, const Take& take, bool keep_going) {
  const RhinoReaderLimits limits = RhinoGuardedReaderLimits();
  Plan plan;
  plan.cpu_seconds = std::min(kCpuCeilingSeconds,
                              limits.cpu_seconds + limits.cpu_seconds_per_mib * (double)work_bytes / 1048576.0);
  Run(count, plan, work, take, keep_going);
}

void Run(size_t count, const Plan& plan, const Work& work, const Take& take, bool keep_going) {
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

  std::vector<Worker> workers;
  auto start = [&](std::vector<size_t> jobs) {
    Worker w;
    w.jobs = std::move(jobs);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      fflush(nullptr);
      w.pid = fork();
      if (w.pid == 0) {
        close(fds[0]);
        for (const Worker& other : workers)
          if (other.fd >= 0) close(other.fd);
        Child(fds[1], w.jobs, work, plan, share, limits.memory_bytes);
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
        polls.push_back({workers[i].fd, POLLIN, 0});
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
      if (polls[p].revents) {
        const ssize_t got = read(w.fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) end = true;  // finished or died
        else w.buf.append(chunk, (size_t)got);
        while (!end && w.buf.size() - w.pos >= 9) {
          uint64_t len = 0;
          memcpy(&len, w.buf.data() + w.pos + 1, 8);
          if (len > limits.memory_bytes + (1ull << 20) || w.got >= w.jobs.size()) {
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
      if (w.late || w.garbled) kill(w.pid, SIGKILL);
      close(w.fd);
      w.fd = -1;
      int status = 0;
      pid_t reaped;
      do {
        reaped = waitpid(w.pid, &status, 0);
      } while (reaped < 0 && errno == EINTR);
      if (w.got >= w.jobs.size() || stop) continue;
      // The job it was on killed it; the rest of its share goes to a fresh child.
      const size_t dead = w.jobs[w.got++];
      std::vector<size_t> rest(w.jobs.begin() + (long)w.got, w.jobs.end());
      put(dead, false, DeathReason(w, reaped, status, plan));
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
  if (!workers.empty()) Rewritable();
}

}  // namespace guarded


std::vector<RhinoCheckedBrep> RhinoReadBrepsGuarded(const std::vector<std::string>& texts, bool keep_going) {
  using namespace occt_bridge;
  std::vector<RhinoCheckedBrep> out(texts.size());
  size_t total = 0;
  for (const std::string& t : texts) total += t.size();
  guarded::Run(
      texts.size(), total,
      [&](size_t i, std::string& o) {
        std::string bytes;
        if (!DecodeShapeText(texts[i], bytes)) {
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
      },
      [&](size_t i, bool ok, std::string& data) {
        TopoDS_Shape s;
        if (ok && ReadShapeBytes(data, s)) out[i].brep.reset(NewBrep(s));
        if (!out[i].brep) {
          out[i].why = ok ? "its checked shape could not be taken over" : data;
          return keep_going && !(!ok && data == guarded::Plan().stopped);
        }
        NoteSound(*out[i].brep);
        // Read back from the checked shape's bytes, the shape may write
        // other bytes than the text held (ON_Brep::Serialize): it keeps the
        // text's own, which the check read.
        std::string stored;
        if (DecodeShapeText(texts[i], stored)) KeepStoredBytes(*out[i].brep, stored);
        return true;
      },
      keep_going);
  return out;
}
