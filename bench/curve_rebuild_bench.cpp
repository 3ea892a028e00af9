// Curve rebuild, timed: a circle of radius 10 (closed: a periodic rebuild)
// and an arc of 300 degrees of it (open: clamped), each rebuilt to degree 3
// with n control points (RhinoRebuildCurve, the banded least squares; the
// closed curve keeps n distinct points and repeats 3), beside
// GeomAPI_Interpolate through n points of the same curve, periodic for the
// circle: the engine's banded interpolation of that size. n is 250, 1000
// and 4000. Both run in one process; the medians and their ratios are
// printed (target: at most 10, open and closed). The C library's
// allocation thresholds are fixed first, as the layer fixes them once it
// meshes: by default they move with the largest block freed, so whether the
// engine's arrays came from pages mapped afresh (and faulted in) on every
// call depended on what the rebuild had freed before it.
//
//   curve_rebuild_bench [--repeats N] [--counts 250,1000,4000] [--work DIR]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <GeomAPI_Interpolate.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TColgp_HArray1OfPnt.hxx>

#include "bench_timing.h"
#include "rhinoSdk.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr double kRadius = 10.0;
constexpr double kArc = 300.0 * ON_PI / 180.0;  // the open curve's sweep

constexpr bench::Stop Die{"curve_rebuild_bench", bench::Say::out};

struct Figures {
  double layer = 0, engine = 0, error = 0;
};

// One size: the layer's rebuild of `curve` to `count` distinct control
// points beside the engine's interpolation of `count` points of it.
Figures Time(const ON_Curve& curve, bool closed, int count, int repeats) {
  std::vector<double> layer, engine;
  double error = 0.0;
  const int expect = closed ? count + 3 : count;
  for (int r = 0; r < repeats; r++) {
    const Clock::time_point a = Clock::now();
    std::unique_ptr<ON_NurbsCurve> rebuilt(RhinoRebuildCurve(&curve, 3, count));
    const Clock::time_point b = Clock::now();
    if (!rebuilt || rebuilt->CVCount() != expect || rebuilt->IsPeriodic() != closed) Die("the rebuild failed");
    layer.push_back(Seconds(a, b));
    for (int i = 0; i <= 4 * count; i++) {
      const ON_3dPoint p = rebuilt->PointAt(rebuilt->Domain().ParameterAt((double)i / (4 * count)));
      error = std::max(error, std::fabs(p.DistanceTo(ON_3dPoint::Origin) - kRadius));
    }

    // The engine: `count` points of the curve (closed: the last short of the first).
    Handle(TColgp_HArray1OfPnt) pts = new TColgp_HArray1OfPnt(1, count);
    for (int i = 0; i < count; i++) {
      const double ang = closed ? 2 * ON_PI * i / count : kArc * i / (count - 1);
      pts->SetValue(i + 1, gp_Pnt(kRadius * std::cos(ang), kRadius * std::sin(ang), 0));
    }
    const Clock::time_point c = Clock::now();
    try {
      GeomAPI_Interpolate interp(pts, closed, Precision::Confusion());
      interp.Perform();
      if (!interp.IsDone() || interp.Curve().IsNull()) Die("the engine's interpolation failed");
    } catch (const Standard_Failure&) {
      Die("the engine's interpolation raised");
    }
    const Clock::time_point d = Clock::now();
    engine.push_back(Seconds(c, d));
  }
  return {Median(layer), Median(engine), error};
}

}  // namespace

const char* const kUsage =
    "usage: curve_rebuild_bench [--repeats N] [--counts 250,1000,4000] [--work DIR]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  int repeats = 5;
  std::vector<int> counts{250, 1000, 4000};
  std::string work = "/tmp/curve_rebuild_bench";  // nothing is written; taken for the common form
  for (int a = 1; a + 1 < argc; a += 2) {
    if (!std::strcmp(argv[a], "--repeats")) repeats = std::max(1, std::atoi(argv[a + 1]));
    else if (!std::strcmp(argv[a], "--work")) work = argv[a + 1];
    else if (!std::strcmp(argv[a], "--counts")) {
      counts = bench::SizeList(argv[a + 1], 10);
      if (counts.empty()) Die("--counts needs sizes of at least 10");
    }
  }
  ON_NurbsCurve circle, arc;
  ON_Circle(ON_Plane::World_xy, kRadius).GetNurbForm(circle);
  ON_Arc(ON_Circle(ON_Plane::World_xy, kRadius), kArc).GetNurbForm(arc);
  if (!circle.IsClosed() || arc.IsClosed()) Die("the test curves are wrong");

  std::printf("Curves of radius %g rebuilt to degree 3, n control points, median of %d runs\n", kRadius, repeats);
  std::printf("  %-6s %6s %14s %14s %8s %12s\n", "curve", "n", "rebuild (s)", "engine (s)", "ratio", "radial err");
  for (int closed = 1; closed >= 0; closed--)
    for (int n : counts) {
      const Figures f = Time(closed ? (const ON_Curve&)circle : (const ON_Curve&)arc, closed, n, repeats);
      std::printf("  %-6s %6d %14.6f %14.6f %8.2f %12.3g\n", closed ? "closed" : "open", n, f.layer, f.engine,
                  f.engine > 0 ? f.layer / f.engine : 0.0, f.error);
    }
  std::printf("  engine: GeomAPI_Interpolate through n points (periodic for the closed circle); target at most 10\n");
  return 0;
}
