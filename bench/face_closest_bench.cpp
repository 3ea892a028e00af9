// Closest points on a brep face, as the attach members ask for them: every
// control point of an n x n grid (row by row, 1 above a wavy bicubic face of
// n x n control points) projected onto the face, one turn after another.
// Beside it, in the same process, the floor: the engine's own projection
// (Extrema_ExtPS initialised once on the same surface, set-up inside the
// turn). Prints per size the medians of paired runs, the ratio of a turn and
// of one query (the cached, seeded path) to the floor, the first turn (the
// grid built), how much farther than the floor our points ever are (the
// floor misses the points on the boundary: negative there), and how a turn grows
// from 20 x 20 to 80 x 80 (targets: turn at most 1x the floor, a query at
// most 0.5x, growth at most n^2).
//
//   face_closest_bench [--repeats N] [--sizes 20,35,50,65,80]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <Extrema_ExtPS.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Precision.hxx>

#include "bench_surfaces.h"
#include "bench_timing.h"
#include "host.h"
#include "on_closest_run.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

double Height(double x, double y) { return 2 * std::sin(x / 5) * std::cos(y / 7); }

struct Sizes {
  double turn = 0, first = 0, floor = 0, floor_queries = 0, worst = -INFINITY;
};

Sizes Run(int n, int repeats) {
  const double extent = 49.0;
  ON_NurbsSurface* net = new ON_NurbsSurface(bench::Net(n, extent, Height));
  Handle(Geom_BSplineSurface) engine = bench::EngineSurface(*net);
  ON_Surface* srf = net;
  std::unique_ptr<ON_Brep> brep(ON_Brep::Create(srf));
  delete srf;
  if (!brep) {
    std::printf("face_closest_bench: the surface was refused\n");
    std::exit(1);
  }
  const ON_BrepFace& face = *brep->Face(0);
  std::vector<ON_3dPoint> grips;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      const double x = extent * i / (n - 1), y = extent * j / (n - 1);
      grips.emplace_back(x, y, Height(x, y) + 1.0);
    }
  std::vector<double> ours_d(grips.size()), floor_d(grips.size());
  auto ours = [&] {
    const Clock::time_point t0 = Clock::now();
    const ON_ClosestPointRun run(face);  // as an attach turn opens it
    for (size_t k = 0; k < grips.size(); k++) {
      double s = 0, t = 0;
      ours_d[k] = face.GetClosestPoint(grips[k], &s, &t) ? grips[k].DistanceTo(face.PointAt(s, t)) : INFINITY;
    }
    return Seconds(t0, Clock::now());
  };
  auto floor = [&](double* queries) {
    const Clock::time_point t0 = Clock::now();
    GeomAdaptor_Surface adaptor(engine);
    double u0, u1, v0, v1;
    engine->Bounds(u0, u1, v0, v1);
    Extrema_ExtPS ext;
    ext.Initialize(adaptor, u0, u1, v0, v1, Precision::PConfusion(), Precision::PConfusion());
    const Clock::time_point t1 = Clock::now();
    for (size_t k = 0; k < grips.size(); k++) {
      const ON_3dPoint& g = grips[k];
      ext.Perform(gp_Pnt(g.x, g.y, g.z));
      double best = INFINITY;
      for (int e = 1; ext.IsDone() && e <= ext.NbExt(); e++) best = std::min(best, ext.SquareDistance(e));
      floor_d[k] = std::sqrt(best);
    }
    const Clock::time_point t2 = Clock::now();
    *queries = Seconds(t1, t2);
    return Seconds(t0, t2);
  };
  Sizes r;
  r.first = ours();
  std::vector<double> turns, floors, queries;
  for (int k = 0; k < repeats; k++) {
    turns.push_back(ours());
    double q = 0;
    floors.push_back(floor(&q));
    queries.push_back(q);
  }
  r.turn = Median(turns);
  r.floor = Median(floors);
  r.floor_queries = Median(queries);
  for (size_t k = 0; k < grips.size(); k++) r.worst = std::max(r.worst, ours_d[k] - floor_d[k]);
  return r;
}

}  // namespace

const char* const kUsage =
    "usage: face_closest_bench [--repeats N] [--sizes 20,35,50,65,80]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  int repeats = 5;
  std::vector<int> sizes{20, 35, 50, 65, 80};
  for (int a = 1; a + 1 < argc; a += 2) {
    if (!std::strcmp(argv[a], "--repeats")) {
      repeats = std::max(1, std::atoi(argv[a + 1]));
    } else if (!std::strcmp(argv[a], "--sizes")) {
      sizes.clear();
      for (const char* c = argv[a + 1]; *c;) {
        sizes.push_back(std::max(4, std::atoi(c)));
        while (*c && *c != ',') c++;
        if (*c) c++;
      }
    }
  }
  JHost host;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("Closest points on an n x n bicubic face, n^2 control points 1 above it (medians of %d paired runs)\n",
              repeats);
  std::printf("  %4s %12s %12s %10s %12s %12s %10s %12s %10s\n", "n", "turn ms", "floor ms", "ratio", "query us",
              "floor us", "ratio", "first ms", "farther");
  double t20 = 0, t80 = 0, turn50 = 0, query50 = 0;
  for (int n : sizes) {
    const Sizes r = Run(n, repeats);
    const double q = 1e6 * r.turn / (n * n), fq = 1e6 * r.floor_queries / (n * n);
    std::printf("  %4d %12.3f %12.3f %10.2f %12.2f %12.2f %10.2f %12.3f %10.2e\n", n, 1e3 * r.turn, 1e3 * r.floor,
                r.turn / r.floor, q, fq, q / fq, 1e3 * r.first, r.worst);
    if (n == 20) t20 = r.turn;
    if (n == 80) t80 = r.turn;
    if (n == 50) turn50 = r.turn / r.floor, query50 = q / fq;
  }
  if (turn50 > 0) {
    std::printf("  50 x 50 turn: %.2fx the floor (target: at most 1)\n", turn50);
    std::printf("  50 x 50 query (seeded, cached): %.2fx the floor's query (target: at most 0.5)\n", query50);
  }
  if (t20 > 0 && t80 > 0)
    std::printf("  turn growth 20 -> 80: n^%.2f (target: at most n^2)\n", std::log(t80 / t20) / std::log(4.0));
  return 0;
}
