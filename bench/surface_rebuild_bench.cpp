// Surface rebuild, timed: a cylinder wall of radius 10 and height 10 (its
// rational NURBS form) rebuilt to degree 3 x 3 with n x n control points
// (RhinoRebuildSurface: rows of samples fitted along u, then the fitted
// values along v, each direction's banded least squares factored once),
// beside GeomAPI_PointsToBSplineSurface interpolating an n x n grid of
// points of the same wall to degree 3: the engine's banded fit of that
// size. n is 50, 200 and 500 (Rounabeix and Greleifoun take up to 1000).
// Both run in one process; the medians and their ratios are printed.
//
//   surface_rebuild_bench [--repeats N] [--counts 50,200,500]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <GeomAPI_PointsToBSplineSurface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Standard_Failure.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include "bench_timing.h"
#include "rhinoSdk.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr double kRadius = 10.0, kHeight = 10.0;

constexpr bench::Stop Die{"surface_rebuild_bench", bench::Say::out};

struct Figures {
  double layer = 0, engine = 0, error = 0;
};

Figures Time(const ON_NurbsSurface& wall, int n, int repeats) {
  std::vector<double> layer, engine;
  double error = 0.0;
  for (int r = 0; r < repeats; r++) {
    const Clock::time_point a = Clock::now();
    std::unique_ptr<ON_NurbsSurface> rebuilt(RhinoRebuildSurface(&wall, 3, 3, n, n));
    const Clock::time_point b = Clock::now();
    if (!rebuilt || rebuilt->CVCount(0) != n || rebuilt->CVCount(1) != n) Die("the rebuild failed");
    layer.push_back(Seconds(a, b));
    const ON_Interval du = rebuilt->Domain(0), dv = rebuilt->Domain(1);
    for (int i = 0; i <= 100; i++)
      for (int j = 0; j <= 10; j++) {
        const ON_3dPoint p = rebuilt->PointAt(du.ParameterAt(i / 100.0), dv.ParameterAt(j / 10.0));
        error = std::max(error, std::fabs(std::hypot(p.x, p.y) - kRadius));
      }

    // The engine: n x n points of the wall (the seam column repeated).
    TColgp_Array2OfPnt pts(1, n, 1, n);
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        const double ang = 2 * ON_PI * i / (n - 1);
        pts.SetValue(i + 1, j + 1, gp_Pnt(kRadius * std::cos(ang), kRadius * std::sin(ang), kHeight * j / (n - 1)));
      }
    const Clock::time_point c = Clock::now();
    try {
      GeomAPI_PointsToBSplineSurface fit;
      fit.Interpolate(pts);
      if (!fit.IsDone() || fit.Surface().IsNull()) Die("the engine's interpolation failed");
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
    "usage: surface_rebuild_bench [--repeats N] [--counts 50,200,500]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  int repeats = 3;
  std::vector<int> counts{50, 200, 500};
  for (int a = 1; a + 1 < argc; a += 2) {
    if (!std::strcmp(argv[a], "--repeats")) repeats = std::max(1, std::atoi(argv[a + 1]));
    else if (!std::strcmp(argv[a], "--counts")) {
      counts = bench::SizeList(argv[a + 1], 10);
      if (counts.empty()) Die("--counts needs sizes of at least 10");
    }
  }
  ON_NurbsSurface wall;
  if (!ON_Cylinder(ON_Circle(ON_Plane::World_xy, kRadius), kHeight).GetNurbForm(wall) || !wall.IsValid())
    Die("the wall is wrong");

  std::printf("Cylinder wall of radius %g rebuilt to degree 3 x 3, n x n control points, median of %d runs\n",
              kRadius, repeats);
  std::printf("  %6s %14s %14s %8s %12s\n", "n", "rebuild (s)", "engine (s)", "ratio", "radial err");
  for (int n : counts) {
    const Figures f = Time(wall, n, repeats);
    std::printf("  %6d %14.6f %14.6f %8.2f %12.3g\n", n, f.layer, f.engine, f.engine > 0 ? f.layer / f.engine : 0.0,
                f.error);
  }
  std::printf("  engine: GeomAPI_PointsToBSplineSurface::Interpolate through n x n points of the wall\n");
  return 0;
}
