// Cost of reading a document's shapes through the guarded reader.
//
// Builds the example ring with N stones and their seat cutters for each N
// of --stones (the stones evenly round the top of the band; each document
// made in a child process and saved), then reads each document's brep
// blocks, each figure the median of several repeats:
//   unguarded  the engine's binary reader and the layer's tables, in this
//              process (how documents were read before the guard);
//   checked    the engine's reader and the shape check, in this process;
//   guarded    the same shapes through the guarded reader (read and check
//              in a child, handed back, read back and tables here);
// and the whole Open of the document. The rows come twice: in a lean
// process, and in one already holding the largest document (its heap is
// what a fork of this process would copy). The ratio: guarded / checked.
// Two more ratios, of CPU time:
//   Open       the CPU time of the whole Open in this process plus what its
//              reader programs spent on it, against checked's CPU time
//              (target: at most 1.5);
//   start      a reader program's start (jcad-reader started, made ready to
//              serve, and told there is no request), against a plain engine
//              process (guarded_read_plain, linked with the engine's kernel,
//              geometry and topology only) that starts and reads the
//              document's shapes (target: at most 1.5).
// Usage: guarded_read_bench [--stones 48,192,768] [--repeats R] [--plugins DIR]
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "brep/occt_bridge.h"
#include "brep/shape_checks.h"
#include "fileio/guarded_reader.h"
#include "host.h"

extern char** environ;

namespace {

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

constexpr bench::Stop Die{"guarded_read", bench::Say::err};

// CPU time of this process (every thread).
double Cpu() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// CPU time so far of the processes this one started and has not reaped
// (the reader programs kept for the session), each thread's from its
// scheduler figures.
double ReadersCpu() {
  double sum = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  while (dirent* t = readdir(tasks)) {
    if (t->d_name[0] == '.') continue;
    FILE* f = fopen(("/proc/self/task/" + std::string(t->d_name) + "/children").c_str(), "r");
    if (!f) continue;
    long pid = 0;
    while (fscanf(f, "%ld", &pid) == 1) {
      const std::string dir = "/proc/" + std::to_string(pid) + "/task";
      DIR* threads = opendir(dir.c_str());
      if (!threads) continue;
      while (dirent* th = readdir(threads)) {
        if (th->d_name[0] == '.') continue;
        FILE* s = fopen((dir + "/" + th->d_name + "/schedstat").c_str(), "r");
        unsigned long long ns = 0;
        if (s && fscanf(s, "%llu", &ns) == 1) sum += 1e-9 * (double)ns;
        if (s) fclose(s);
      }
      closedir(threads);
    }
    fclose(f);
  }
  closedir(tasks);
  return sum;
}

// Runs `argv` to its end with descriptor 3 the far end of a socket this
// process closes at once (a reader program then finds no request and
// ends); its CPU time, or a stop when it fails.
double RunCpu(const std::vector<std::string>& argv) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) Die("no socket");
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  for (int fd = 0; fd < 3; fd++) posix_spawn_file_actions_addopen(&files, fd, "/dev/null", O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&files, sv[1], 3);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &files, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  close(sv[0]);
  close(sv[1]);
  if (rc != 0) Die("cannot start " + argv[0]);
  int status = 0;
  rusage u;
  pid_t got;
  do {
    got = wait4(pid, &status, 0, &u);
  } while (got < 0 && errno == EINTR);
  if (got != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Die(argv[0] + " failed");
  return (double)u.ru_utime.tv_sec + 1e-6 * (double)u.ru_utime.tv_usec + (double)u.ru_stime.tv_sec +
         1e-6 * (double)u.ru_stime.tv_usec;
}

using bench::Median;
using bench::Num;

long ResidentMiB() {
  long pages = 0, resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f) {
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE) >> 20;
}

std::vector<std::string> BrepBlocks(const std::string& doc) {
  std::vector<std::string> out;
  for (size_t pos = doc.find("\nbrep "); pos != std::string::npos; pos = doc.find("\nbrep ", pos + 1)) {
    const size_t eol = doc.find('\n', pos + 1);
    out.push_back(doc.substr(eol + 1, std::stoul(doc.substr(pos + 6, eol - pos - 6))));
  }
  return out;
}

// The example ring with `stones` stones and their seat cutters, saved to `path`.
void MakeDocument(const std::string& plugins, int stones, const std::string& path) {
  JHost host;
  if (host.LoadPlugins(plugins) <= 0) Die("no plug-ins in " + plugins);
  std::string err;
  if (!host.Open(JCAD_SOURCE_DIR "/examples/ring.jcd", &err)) Die(err);
  const double radius = 9.5, height = 1.4;
  const double diameter = std::min(1.5, 0.8 * 2 * M_PI * radius / stones);
  std::vector<std::string> lines = {"SelNone", "Gifiamerk => nothing", "pick ring", Num(diameter)};
  for (int i = 0; i < stones; i++) {
    const double a = 2 * M_PI * (i + 0.5) / stones;
    lines.push_back(Num(radius * std::cos(a)) + "," + Num(radius * std::sin(a)) + "," + Num(height));
  }
  lines.insert(lines.end(), {"Esc", "Esc", "SelAll", "Thogialuth", "pick ring", "Enter", "SelNone"});
  if (host.RunScript(lines) != 0) Die("the stones could not be laid:\n" + host.Output());
  if (!host.Save(path, &err)) Die(err);
}

// Times the reads of the document at `path` and prints its row.
void Measure(int stones, const std::string& path, int repeats) {
  std::string doc, err;
  if (!RhinoReadRegularFile(path, doc, &err)) Die(err);
  const std::vector<std::string> blocks = BrepBlocks(doc);
  std::vector<double> unguarded, guarded, open, checks, empty, open_cpu, own_cpu, checks_cpu, start_cpu,
      plain_cpu;
  for (int r = 0; r < repeats; r++) {
    double t0 = Now();
    for (const std::string& text : blocks) {
      std::string bytes;
      TopoDS_Shape s;
      if (!occt_bridge::DecodeShapeText(text, bytes) || !occt_bridge::ReadShapeBytes(bytes, s)) Die("unreadable");
      std::unique_ptr<ON_Brep> b(occt_bridge::NewBrep(s));
      if (!b) Die("no brep");
    }
    unguarded.push_back(Now() - t0);
    t0 = Now();
    double c0 = Cpu();
    for (const std::string& text : blocks) {
      std::string bytes, why;
      TopoDS_Shape s;
      if (!occt_bridge::DecodeShapeText(text, bytes) || !occt_bridge::ReadShapeBytes(bytes, s)) Die("unreadable");
      if (!occt_bridge::ShapeIsSound(s, true, &why)) Die("unsound: " + why);
    }
    checks.push_back(Now() - t0);
    checks_cpu.push_back(Cpu() - c0);
    t0 = Now();
    guarded::Run(
        guarded::Kind::check_brep, {std::string()}, guarded::ReaderPlan(0),
        [](size_t, bool, std::string&) { return true; }, false);
    empty.push_back(Now() - t0);
    t0 = Now();
    for (const RhinoCheckedBrep& c : RhinoReadBrepsGuarded(blocks, false))
      if (!c.brep) Die("refused: " + c.why);
    guarded.push_back(Now() - t0);
    t0 = Now();
    c0 = Cpu();
    const double r0 = ReadersCpu();
    CRhinoDoc fresh;
    if (!RhinoReadDocument(fresh, path, &err)) Die(err);
    open.push_back(Now() - t0);
    own_cpu.push_back(Cpu() - c0);
    open_cpu.push_back(own_cpu.back() + ReadersCpu() - r0);
    start_cpu.push_back(RunCpu({JCAD_BUILD_DIR "/bin/jcad-reader"}));
    plain_cpu.push_back(RunCpu({JCAD_BUILD_DIR "/bin/guarded_read_plain", path}));
  }
  const double g = Median(guarded), c = Median(checks);
  const double oc = Median(open_cpu), cc = Median(checks_cpu), sc = Median(start_cpu), pc = Median(plain_cpu);
  printf("%6d %6zu %9.1f %9.1f %9.1f %7.2f %9.1f %9.1f | %9.1f %9.1f %9.1f %7.2f | %9.1f %9.1f %7.2f\n", stones,
         blocks.size(), 1e3 * Median(unguarded), 1e3 * c, 1e3 * g, g / c, 1e3 * Median(empty), 1e3 * Median(open),
         1e3 * oc, 1e3 * Median(own_cpu), 1e3 * cc, oc / cc, 1e3 * sc, 1e3 * pc, sc / pc);
  fflush(stdout);
}

}  // namespace

const char* const kUsage =
    "usage: guarded_read_bench [--stones 48,192,768] [--repeats R] [--plugins DIR]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  std::vector<int> sizes;
  int repeats = 7;
  std::string plugins = JCAD_BUILD_DIR "/plugins";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--stones")) {
      for (const char* p = argv[i + 1]; *p;) {
        sizes.push_back(atoi(p));
        p = strchr(p, ',') ? strchr(p, ',') + 1 : p + strlen(p);
      }
    } else if (!strcmp(argv[i], "--repeats")) {
      repeats = std::max(1, atoi(argv[i + 1]));
    } else if (!strcmp(argv[i], "--plugins")) {
      plugins = argv[i + 1];
    }
  }
  if (sizes.empty()) sizes = {48, 192, 768};
  for (int n : sizes)
    if (n <= 0) Die("--stones takes counts above 0");
  char dir[] = "/tmp/guarded_read_bench.XXXXXX";
  if (!mkdtemp(dir)) Die("no temporary folder");
  auto path_of = [&](int n) { return std::string(dir) + "/stones" + std::to_string(n) + ".jcd"; };
  // Each document is made in a child, so that this process stays lean.
  for (int n : sizes) {
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      MakeDocument(plugins, n, path_of(n));
      fflush(nullptr);
      _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      Die("the document of " + std::to_string(n) + " stones could not be made");
  }
  JHost host;
  if (host.LoadPlugins(plugins) <= 0) Die("no plug-ins in " + plugins);
  const char* columns =
      "stones  breps unguarded   checked   guarded   ratio empty run      Open | Open cpu   program   checked   ratio |"
      "     start     plain   ratio\n"
      "(ms; guarded / checked in wall time; then CPU time: the Open with its readers (the program's part) / checked,"
      " a reader's start / a plain engine process reading the document)\n";
  printf("in a lean process (%ld MiB resident):\n%s", ResidentMiB(), columns);
  for (int n : sizes) Measure(n, path_of(n), repeats);
  const int largest = *std::max_element(sizes.begin(), sizes.end());
  CRhinoDoc held;
  std::string err;
  if (!RhinoReadDocument(held, path_of(largest), &err)) Die(err);
  printf("in a process holding the %d-stone document (%ld MiB resident):\n%s", largest, ResidentMiB(), columns);
  for (int n : sizes) Measure(n, path_of(n), repeats);
  if (getenv("GUARDED_READ_KEEP")) {
    printf("kept %s\n", dir);
  } else {
    for (int n : sizes) unlink(path_of(n).c_str());
    rmdir(dir);
  }
  return 0;
}
