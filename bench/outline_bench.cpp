// Driagrachox's 80 x 80 outline scan of the example ring band (examples/ring.jcd,
// world Top plane), run through the host, against 6,400 line intersections
// of IntCurvesFace_ShapeIntersector, loaded once on the same ring (read back
// from a BREP export), along the same horizontal rays.
// Prints the medians and their ratio (target: at most 2).
//
//   outline_bench [--repeats N] [--work DIR]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Lin.hxx>

#include "bench_engine.h"
#include "bench_timing.h"
#include "host.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr bench::Stop Die{"outline_bench", bench::Say::out};

constexpr int kCount = 80;  // angles and levels, the command's defaults

}  // namespace

const char* const kUsage =
    "usage: outline_bench [--repeats N] [--work DIR]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  const bench::RunOptions options = bench::ParseRunOptions(argc, argv, 3, "/tmp/outline_bench");
  const int repeats = options.repeats;
  const std::string& work = options.work;
  if (!bench::MakeWorkFolder(work)) Die("cannot make " + work);

  JHost host;
  host.LoadPlugins(JCAD_PLUGIN_DIR);
  RhinoApp().SetEcho(false);
  std::string err;
  if (!host.Open(std::string(JCAD_SOURCE_DIR) + "/examples/ring.jcd", &err)) Die("cannot open the ring: " + err);
  const std::string brep_file = work + "/ring.brep";
  // SelNone before the export keeps anything else out of the BREP file, and SelNone after it
  // leaves nothing selected for the timed runs.
  if (host.RunScript({"SelNone", "Select ring", "Export " + brep_file + " selected", "SelNone"}) != 0)
    Die("export failed:\n" + host.Output());
  // The engine side reads back this export, so both sides scan the same ring.
  const TopoDS_Shape ring = bench::ReadBrep(brep_file, Die);
  // The command's input lines: its name, the pick, then kCount given once for the angles and once
  // for the levels.
  const std::vector<std::string> script = {"Driagrachox", "pick ring", std::to_string(kCount),
                                           std::to_string(kCount)};

  std::vector<double> ours, raws;
  int hits = 0;
  for (int r = 0; r < repeats; r++) {
    Clock::time_point t0 = Clock::now();
    if (host.RunScript(script) != 0) Die("the run failed:\n" + host.Output());
    ours.push_back(Seconds(t0, Clock::now()));
    // Cleared after each timing, so the output does not build up across repeats and is not
    // counted.
    host.ClearOutput();

    try {
      // The engine's time also covers the bounding box and the intersector's Load, not only the
      // rays.
      t0 = Clock::now();
      Bnd_Box box;
      BRepBndLib::AddOptimal(ring, box, false, false);
      double x0, y0, z0, x1, y1, z1;
      box.Get(x0, y0, z0, x1, y1, z1);
      const double cx = 0.5 * (x0 + x1), cy = 0.5 * (y0 + y1);
      // Half the plan diagonal of the box: for a 20 x 10 box the reach is 0.5 * hypot(20, 10),
      // about 11.18, so a ray from the centre reaches even the farthest corner.
      const double reach = 0.5 * std::hypot(x1 - x0, y1 - y0);
      IntCurvesFace_ShapeIntersector inter;
      inter.Load(ring, 1e-3);
      hits = 0;
      for (int k = 0; k < kCount; k++) {
        // Starts at 45 degrees and turns clockwise by 360 / 80 = 4.5 degrees a step: k = 1 gives
        // 40.5 degrees.
        const double angle = M_PI / 4 - 2.0 * k * M_PI / kCount;
        const gp_Dir dir(std::cos(angle), std::sin(angle), 0);
        for (int i = 0; i < kCount; i++) {
          // Levels run down from the top z1. i = 79 stops one step above z0, so the bottom of the
          // box is never cast.
          const double z = z1 - i * (z1 - z0) / kCount;
          inter.Perform(gp_Lin(gp_Pnt(cx, cy, z), dir), 0.0, reach);
          // hits is reset each repeat, so the printed count is from the last run only.
          if (inter.IsDone()) hits += inter.NbPnt();
        }
      }
      raws.push_back(Seconds(t0, Clock::now()));
    } catch (Standard_Failure&) {
      Die("the engine's intersection failed");
    }
  }
  const double o = Median(ours), w = Median(raws);
  std::printf("Driagrachox, %d x %d rays on the example ring band (%d engine hits)\n", kCount, kCount, hits);
  std::printf("  Driagrachox (ours):                %9.3f s\n", o);
  std::printf("  IntCurvesFace_ShapeIntersector:    %9.3f s\n", w);
  // An engine time of zero prints a ratio of 0 instead of dividing.
  std::printf("  ratio:                             %9.2f (target: at most 2)\n", w > 0 ? o / w : 0.0);
  return 0;
}
