// Start-up with the suite's plug-ins: the host run as a user runs it
// (`jcad --plugins DIR --script EMPTY`, a script of one blank line) with a
// folder holding every built plug-in and its index (the build's entries,
// restamped for the copied files), and again with each plug-in copied under
// further names until the folder holds at least the finished suite's count
// (each copy gets an index entry of its own: another name, id and command
// names, so it is registered as a plug-in of its own). Beside each, in turn,
// the floor: the same start with an empty plug-in folder. A last row times
// the finished count without the index (every library loaded at start).
// Each start is a new process; prints the medians of paired runs and the
// ratio (target: at most 1.2 with the finished count and its index).
//
//   plugin_start_bench [--repeats N] [--work DIR] [--count N]
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "plugin_index.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr bench::Stop Die{"plugin_start_bench", bench::Say::out};

std::vector<std::string> Plugins(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) Die("no plug-in folder " + dir);
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".rhp") == 0) names.push_back(n.substr(0, n.size() - 4));
  }
  closedir(d);
  return names;
}

void Copy(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  if (!in || !out) Die("cannot copy " + from);
}

// A new folder of `count` plug-in files (at least every plug-in once):
// every plug-in, then copies named <Name>_<k>.
std::string Folder(const std::string& work, const std::string& plugins, const std::vector<std::string>& names,
                   int count) {
  const std::string dir = work + "/plugins_" + std::to_string(count);
  if (system(("rm -rf '" + dir + "'").c_str()) != 0) Die("cannot clear " + dir);
  mkdir(dir.c_str(), 0755);
  int made = 0;
  for (int round = 0; made < count || round == 0; round++)
    for (const std::string& n : names) {
      if (round > 0 && made >= count) break;
      Copy(plugins + "/" + n + ".rhp", dir + "/" + n + (round ? "_" + std::to_string(round) : "") + ".rhp");
      made++;
    }
  return dir;
}

// Writes the folder's index from the build's entries: an original keeps its
// entry, a copy <Name>_<k> gets one with the name, id and command names of a
// plug-in of its own; every entry carries the stamp of its file there.
void WriteIndex(const std::string& dir, const std::vector<jhost::IndexEntry>& built,
                const std::vector<std::string>& files) {
  std::vector<jhost::IndexEntry> out;
  for (const std::string& f : files) {
    const size_t cut = f.rfind('_');
    const std::string base = cut == std::string::npos ? f : f.substr(0, cut);
    const std::string suffix = cut == std::string::npos ? "" : f.substr(cut);
    const jhost::IndexEntry* from = nullptr;
    for (const jhost::IndexEntry& e : built)
      if (e.file == (suffix.empty() ? f : base) + ".rhp") from = &e;
    if (!from) continue;
    jhost::IndexEntry e = *from;
    e.file = f + ".rhp";
    if (!jhost::StampOf(dir + "/" + e.file, &e.stamp)) Die("cannot read " + dir + "/" + e.file);
    if (!suffix.empty()) {
      const int k = std::atoi(suffix.c_str() + 1);
      char tail[8];
      std::snprintf(tail, sizeof tail, "%04X", k & 0xFFFF);
      e.name += suffix;
      e.id = e.id.substr(0, e.id.size() - 4) + tail;
      for (jhost::IndexCommand& c : e.commands) {
        c.english += suffix, c.local_english += suffix, c.local_japanese += suffix;
        c.uuid = c.uuid.substr(0, c.uuid.size() - 4) + tail;
      }
    }
    out.push_back(e);
  }
  std::string why;
  if (!jhost::WritePlugInIndex(dir, out, &why)) Die(why);
}

// One start of the host with that folder; its wall time.
double Start(const std::string& jcad, const std::string& dir, const std::string& script) {
  const Clock::time_point t0 = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
    execl(jcad.c_str(), jcad.c_str(), "--plugins", dir.c_str(), "--script", script.c_str(), (char*)nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double s = Seconds(t0, Clock::now());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die("the host failed to start with " + dir);
  return s;
}

}  // namespace

const char* const kUsage =
    "usage: plugin_start_bench [--repeats N] [--work DIR] [--count N]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  int repeats = 9, finished = 219;
  std::string work = "/tmp/plugin_start_bench";
  for (int a = 1; a + 1 < argc; a += 2) {
    if (!std::strcmp(argv[a], "--repeats")) repeats = std::max(1, std::atoi(argv[a + 1]));
    else if (!std::strcmp(argv[a], "--work")) work = argv[a + 1];
    else if (!std::strcmp(argv[a], "--count")) finished = std::max(1, std::atoi(argv[a + 1]));
  }
  const std::string build = JCAD_BUILD_DIR, jcad = build + "/bin/jcad", plugins = build + "/plugins";
  if (!bench::MakeWorkFolder(work)) {
    std::fprintf(stderr, "plugin_start_bench: cannot make %s\n", work.c_str());
    return 1;
  }
  const std::string empty = work + "/empty", script = work + "/empty.jcs";
  mkdir(empty.c_str(), 0755);
  std::ofstream(script) << "\n";
  const std::vector<std::string> names = Plugins(plugins);
  if (names.empty()) Die("no plug-ins built in " + plugins);
  std::vector<jhost::IndexEntry> built;
  std::string why;
  if (!jhost::ReadPlugInIndex(plugins, &built, &why)) Die("no plug-in index in " + plugins + " " + why);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("Start-up, empty script (medians of %d paired runs; whole processes, ms)\n", repeats);
  std::printf("  %8s %12s %12s %8s %14s\n", "files", "plug-ins", "empty folder", "ratio", "per file ms");
  double last = 0;
  struct Row {
    int count;
    bool index;
  };
  std::vector<Row> rows = {{(int)names.size(), true}};
  if (finished != (int)names.size()) rows.push_back({finished, true});
  rows.push_back({finished, false});
  for (const Row& row : rows) {
    const std::string dir = Folder(work, plugins, names, row.count);
    const std::vector<std::string> in_dir = Plugins(dir);
    const int files = (int)in_dir.size();
    if (row.index) WriteIndex(dir, built, in_dir);
    Start(jcad, dir, script);  // warm the file cache
    Start(jcad, empty, script);
    std::vector<double> full, bare;
    for (int r = 0; r < repeats; r++) {
      full.push_back(Start(jcad, dir, script));
      bare.push_back(Start(jcad, empty, script));
    }
    const double f = Median(full), b = Median(bare);
    if (row.index && row.count == finished) last = f / b;  // the real count may be the finished one
    std::printf("  %8d %12.1f %12.1f %8.2f %14.3f%s\n", files, 1e3 * f, 1e3 * b, f / b, 1e3 * (f - b) / files,
                row.index ? "" : "  (no index: every library loaded at start)");
  }
  std::printf("  ratio at the finished count (%d files): %.2f (target: at most 1.2)\n", finished, last);
  return 0;
}
