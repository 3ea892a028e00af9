// Damaged exchange files refused, timed: three files that break the engine's
// readers (the example ring with stones as IGES with a loop pointing at a
// missing entity, a STEP edge that is its own edge, a BREP edge whose vertex
// is the edge itself) imported through the host as a user imports them, each
// refused with its message. Beside each, the floor: the import of the sound
// file of the same format (the ring as IGES, a STEP and a BREP of a box), then
// undone. The reader runs with a CPU limit of 2 s and 512 MiB, as the tests
// run it. Prints the medians and each refusal's ratio to its floor (target:
// every refusal within 20 s, that is within the limit and the reader's start).
//
//   damaged_files_bench [--repeats N] [--work DIR]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "damaged_exchange.h"
#include "host.h"

namespace {

[[noreturn]] void Die(const std::string& what) {
  fprintf(stderr, "damaged_files_bench: %s\n", what.c_str());
  exit(1);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) Die("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  const bench::RunOptions options = bench::ParseRunOptions(argc, argv, 5, "/tmp/damaged_files_bench");
  const int repeats = options.repeats;
  const std::string& work = options.work;
  std::filesystem::create_directories(work);
  RhinoGuardedReaderLimits().cpu_seconds = 2.0;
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
  return 0;
}
