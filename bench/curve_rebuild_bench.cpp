// Curve rebuild, timed: a circle of radius 10 rebuilt to degree 3 with 1000
// control points (RhinoRebuildCurve, the banded least squares) beside
// GeomAPI_Interpolate through 1000 points of the same circle, the engine's
// banded interpolation of that size. Both run in one process; the medians
// and their ratio are printed (target: at most 10).
//
//   curve_rebuild_bench [--repeats N] [--work DIR]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

constexpr int kCount = 1000;
constexpr double kRadius = 10.0;

[[noreturn]] void Die(const std::string& why) {
  std::printf("curve_rebuild_bench: %s\n", why.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = 5;
  std::string work = "/tmp/curve_rebuild_bench";  // nothing is written; taken for the common form
  for (int a = 1; a + 1 < argc; a += 2) {
    if (!std::strcmp(argv[a], "--repeats")) repeats = std::max(1, std::atoi(argv[a + 1]));
    else if (!std::strcmp(argv[a], "--work")) work = argv[a + 1];
  }
  ON_NurbsCurve circle;
  ON_Circle(ON_Plane::World_xy, kRadius).GetNurbForm(circle);

  std::vector<double> layer, engine;
  double deviation = 0.0;
  for (int r = 0; r < repeats; r++) {
    const Clock::time_point a = Clock::now();
    std::unique_ptr<ON_NurbsCurve> rebuilt(RhinoRebuildCurve(&circle, 3, kCount));
    const Clock::time_point b = Clock::now();
    if (!rebuilt || rebuilt->CVCount() != kCount) Die("the rebuild failed");
    layer.push_back(Seconds(a, b));
    for (int i = 0; i <= 4 * kCount; i++) {
      const ON_3dPoint p = rebuilt->PointAt(rebuilt->Domain().ParameterAt((double)i / (4 * kCount)));
      deviation = std::max(deviation, std::fabs(p.DistanceTo(ON_3dPoint::Origin) - kRadius));
    }

    // The engine: 1000 points of the circle (the last short of the first).
    Handle(TColgp_HArray1OfPnt) pts = new TColgp_HArray1OfPnt(1, kCount);
    for (int i = 0; i < kCount; i++) {
      const double ang = 2 * ON_PI * i / kCount;
      pts->SetValue(i + 1, gp_Pnt(kRadius * std::cos(ang), kRadius * std::sin(ang), 0));
    }
    const Clock::time_point c = Clock::now();
    try {
      GeomAPI_Interpolate interp(pts, false, Precision::Confusion());
      interp.Perform();
      if (!interp.IsDone() || interp.Curve().IsNull()) Die("the engine's interpolation failed");
    } catch (const Standard_Failure&) {
      Die("the engine's interpolation raised");
    }
    const Clock::time_point d = Clock::now();
    engine.push_back(Seconds(c, d));
  }
  const double ml = Median(layer), me = Median(engine);
  std::printf("Circle r = %g rebuilt to degree 3, %d control points, median of %d runs\n", kRadius, kCount, repeats);
  std::printf("  RhinoRebuildCurve        %10.6f s  (largest radial error %.3g)\n", ml, deviation);
  std::printf("  GeomAPI_Interpolate      %10.6f s  (%d points)\n", me, kCount);
  std::printf("  ratio                    %10.2f  (target at most 10)\n", me > 0 ? ml / me : 0.0);
  return 0;
}
