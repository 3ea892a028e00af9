// Damaged files refused, timed. Exchange files that break the engine's
// readers (the example ring with stones as IGES with a loop pointing at a
// missing entity, a STEP edge that is its own edge, a BREP edge whose vertex
// is the edge itself) imported through the host as a user imports them, each
// refused with its message. Beside each, the floor: the import of the sound
// file of the same format (the ring as IGES, a STEP and a BREP of a box), then
// undone. The reader runs with a CPU limit of 2 s and 512 MiB, as the tests
// run it (--reader-cpu sets another limit: the smoke run's is shorter, since
// the BREP edge loop runs until the limit ends it). Prints the medians and
// each refusal's ratio to its floor (target: every refusal within 20 s, that
// is within the limit and the reader's start).
//
// Then documents of 12 KB and 35 KB whose every brep block declares a curve
// of 20 million poles in a few bytes (such documents took 37 s and 176 s of
// CPU to refuse), opened with the default limits: the CPU time of the
// program and its readers to refuse each, beside the CPU time of opening the
// same document with its sound blocks (boxes). Target: each refused within
// 2 s of CPU.
//
//   damaged_files_bench [--repeats N] [--work DIR] [--reader-cpu SECONDS]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "damaged_exchange.h"
#include "host.h"

namespace {

constexpr bench::Stop Die{"damaged_files_bench", bench::Say::err};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) Die("cannot write " + path);
}

// CPU seconds of this program and of its children: those reaped, and the
// reader programs still running.
double CpuOfAll() {
  auto secs = [](const timeval& t) { return (double)t.tv_sec + 1e-6 * (double)t.tv_usec; };
  rusage self, children;
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  double cpu = secs(self.ru_utime) + secs(self.ru_stime) + secs(children.ru_utime) + secs(children.ru_stime);
  const double tick = (double)sysconf(_SC_CLK_TCK);
  DIR* proc = opendir("/proc");
  if (!proc) return cpu;
  while (dirent* e = readdir(proc)) {
    if (atoi(e->d_name) <= 0) continue;
    const std::string stat = ReadAll("/proc/" + std::string(e->d_name) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    // After the name: state, parent, then 10 fields to utime and stime.
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < stat.size() && fields.size() < 13) {
      const size_t end = stat.find(' ', at);
      fields.push_back(stat.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    if (fields.size() < 13 || atoi(fields[1].c_str()) != getpid()) continue;
    cpu += (atof(fields[11].c_str()) + atof(fields[12].c_str())) / tick;
  }
  closedir(proc);
  return cpu;
}

}  // namespace

const char* const kUsage =
    "usage: damaged_files_bench [--repeats N] [--work DIR] [--reader-cpu SECONDS]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  const bench::RunOptions options = bench::ParseRunOptions(argc, argv, 5, "/tmp/damaged_files_bench");
  const int repeats = options.repeats;
  const std::string& work = options.work;
  if (!bench::MakeWorkFolder(work)) Die("cannot make " + work);
  const RhinoReaderLimits limits = RhinoGuardedReaderLimits();
  double reader_cpu = 2.0;  // the tests' limit
  for (int a = 1; a + 1 < argc; a += 2)
    if (!strcmp(argv[a], "--reader-cpu")) reader_cpu = atof(argv[a + 1]);
  if (!(reader_cpu > 0)) Die("--reader-cpu must be above 0");
  RhinoGuardedReaderLimits().cpu_seconds = reader_cpu;
  RhinoGuardedReaderLimits().memory_bytes = 512ull << 20;

  JHost host;
  if (host.LoadPlugins(JCAD_BUILD_DIR "/plugins") <= 0) Die("no plug-ins");
  std::string err;
  if (!host.Open(JCAD_SOURCE_DIR "/examples/ring_stones.jcd", &err)) Die(err);
  const std::string ring_iges = work + "/ring.igs";
  if (!host.Export(ring_iges, false, &err)) Die(err);
  if (host.RunScript({"SelAll", "Delete"}) != 0) Die("cannot clear the document:\n" + host.Output());
  // A sound box for the STEP and BREP floors, made by the layer.
  ON_3dPoint corners[8] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 3}, {1, 0, 3}, {1, 2, 3}, {0, 2, 3}};
  ON_Brep* box = ON_BrepBox(corners);
  if (!box) Die("no box");
  host.Doc().AddBrepObject(*box);
  delete box;
  const std::string box_step = work + "/box.step", box_brep = work + "/box.brep";
  if (!host.Export(box_step, false, &err) || !host.Export(box_brep, false, &err)) Die(err);
  if (host.RunScript({"SelAll", "Delete"}) != 0) Die("cannot clear the document:\n" + host.Output());

  const std::string loop_iges = work + "/loop.igs", self_step = work + "/self.step", loop_brep = work + "/loop.brep";
  const std::string broken = dfx::BreakFirstIgesLoop(ReadAll(ring_iges));
  if (broken.empty()) Die("no loop to break in " + ring_iges);
  WriteAll(loop_iges, broken);
  WriteAll(self_step, dfx::kSelfEdgeStep);
  WriteAll(loop_brep, dfx::kEdgeLoopBrep);

  const struct {
    const char* name;
    std::string damaged, sound;
  } pairs[] = {{"IGES loop", loop_iges, ring_iges}, {"STEP self edge", self_step, box_step},
               {"BREP edge loop", loop_brep, box_brep}};
  printf("%-16s %12s %12s %8s\n", "file", "refused (s)", "floor (s)", "ratio");
  bool within = true;
  for (const auto& p : pairs) {
    std::vector<double> refused, floor;
    for (int r = 0; r < repeats; r++) {
      auto t0 = bench::Clock::now();
      if (host.Import(p.damaged, &err)) Die(std::string(p.name) + " was read");
      refused.push_back(bench::Seconds(t0, bench::Clock::now()));
      t0 = bench::Clock::now();
      if (!host.Import(p.sound, &err)) Die(std::string(p.name) + ": the sound file was refused: " + err);
      floor.push_back(bench::Seconds(t0, bench::Clock::now()));
      if (host.RunScript({"SelAll", "Delete"}) != 0) Die("cannot clear the document:\n" + host.Output());
    }
    const double d = bench::Median(refused), f = bench::Median(floor);
    within = within && d < 20.0;
    printf("%-16s %12.3f %12.3f %8.2f\n", p.name, d, f, d / f);
  }
  printf("every refusal within 20 s: %s\n", within ? "yes" : "no");

  // Documents of over-long B-spline blocks, with the program's own limits.
  RhinoGuardedReaderLimits() = limits;
  printf("\n%-16s %8s %14s %14s %8s\n", "document", "blocks", "refused (cpu)", "sound (cpu)", "ratio");
  bool quick = true;
  for (const size_t kib : {12, 35}) {
    // Boxes until the document of bombs is the size asked for.
    host.New();
    std::string sound_doc, bombs_doc;
    int boxes = 0;
    while (bombs_doc.size() < kib * 1024) {
      ON_3dPoint c[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
      for (ON_3dPoint& q : c) q.x += boxes;
      ON_Brep* b = ON_BrepBox(c);
      if (!b) Die("no box");
      host.Doc().AddBrepObject(*b);
      delete b;
      boxes++;
      const std::string path = work + "/boxes.jcd";
      if (!host.Save(path, &err)) Die(err);
      sound_doc = ReadAll(path);
      bombs_doc = dfx::WithEveryBrepBlock(sound_doc, dfx::BombBrepBlock());
    }
    const std::string sound = work + "/boxes.jcd", bombs = work + "/bombs.jcd";
    WriteAll(bombs, bombs_doc);
    std::vector<double> refused, floor;
    for (int r = 0; r < repeats; r++) {
      host.New();
      double c0 = CpuOfAll();
      if (host.Open(bombs, &err)) Die("the document of over-long blocks was opened");
      refused.push_back(CpuOfAll() - c0);
      c0 = CpuOfAll();
      if (!host.Open(sound, &err)) Die("the sound document was refused: " + err);
      floor.push_back(CpuOfAll() - c0);
    }
    const double d = bench::Median(refused), f = bench::Median(floor);
    quick = quick && d < 2.0;
    char name[32];
    snprintf(name, sizeof name, "%zu KB bombs", bombs_doc.size() / 1024);
    printf("%-16s %8d %14.3f %14.3f %8.2f\n", name, boxes, d, f, f > 0 ? d / f : 0.0);
  }
  printf("every document of over-long blocks refused within 2 s of CPU: %s\n", quick ? "yes" : "no");
  return 0;
}
