// Druklovound's thickness map on two wavy bicubic surfaces 1 apart (Display
// off, nothing flagged at 0.38) on grids of about 10^4, 10^5 and 10^6 points
// (100, 316 and 1000 a side), run through the host, against two floors over
// the same points of the first surface (evaluated in the loop, as the
// command does), each set up once on the second surface: the engine's
// seeded projection (one Extrema_GenExtPS initialised once, each point's
// search started by Extrema_GenLocateExtPS from its neighbour's foot: Newton
// on the normal condition, by distance where that ends on the boundary, the
// full search where both fail) and a loop of GeomAPI_ProjectPointOnSurf
// (up to 316 a side).
// Prints the medians and ratios (targets: at most 1.5 the seeded projection,
// at most 2 the projection loop).
//
//   deviation_map_bench [--repeats N] [--work DIR] [--counts 100,316,1000]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <Extrema_GenExtPS.hxx>
#include <Extrema_GenLocateExtPS.hxx>
#include <Extrema_POnSurf.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include "bench_timing.h"
#include "host.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr bench::Stop Die{"deviation_map_bench", bench::Say::out};

constexpr int kNet = 6;  // control points per direction
constexpr double kSide = 10.0;

// The height of control point (i, j): a gentle wave, plus the offset.
ON_3dPoint Pole(int i, int j, double z) {
  const double x = kSide * i / (kNet - 1), y = kSide * j / (kNet - 1);
  return ON_3dPoint(x, y, z + 0.8 * std::sin(0.5 * x) * std::cos(0.4 * y));
}

// Clamped uniform bicubic knots on [0, 1] (the layer's layout, without the
// end knots' extra copies).
std::vector<double> Knots() {
  std::vector<double> k;
  for (int i = 0; i < 2; i++) k.push_back(0.0);
  for (int i = 0; i <= kNet - 3; i++) k.push_back((double)i / (kNet - 3));
  for (int i = 0; i < 2; i++) k.push_back(1.0);
  return k;
}

ON_NurbsSurface LayerSurface(double z) {
  ON_NurbsSurface s(3, false, 4, 4, kNet, kNet);
  const std::vector<double> k = Knots();
  for (int dir = 0; dir < 2; dir++)
    for (size_t i = 0; i < k.size(); i++) s.SetKnot(dir, (int)i, k[i]);
  for (int i = 0; i < kNet; i++)
    for (int j = 0; j < kNet; j++) s.SetCV(i, j, Pole(i, j, z));
  return s;
}

Handle(Geom_BSplineSurface) EngineSurface(double z) {
  TColgp_Array2OfPnt poles(1, kNet, 1, kNet);
  for (int i = 0; i < kNet; i++)
    for (int j = 0; j < kNet; j++) {
      const ON_3dPoint p = Pole(i, j, z);
      poles.SetValue(i + 1, j + 1, gp_Pnt(p.x, p.y, p.z));
    }
  const int distinct = kNet - 2;
  TColStd_Array1OfReal knots(1, distinct);
  TColStd_Array1OfInteger mults(1, distinct);
  for (int i = 0; i < distinct; i++) {
    knots.SetValue(i + 1, (double)i / (distinct - 1));
    mults.SetValue(i + 1, i == 0 || i == distinct - 1 ? 4 : 1);
  }
  return new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
}

// Grids larger than this skip the projector loop (minutes at 1000 x 1000).
constexpr int kProjectorMax = 316;

// Parameter i of `count` equal steps over [0, 1], the last exactly 1.
double Step(int i, int count) { return i == count - 1 ? 1.0 : (double)i / (count - 1); }

// The engine's seeded projection of the count x count points of `top` onto
// `bottom`: the sum of the distances.
double SeededFloor(const Handle(Geom_BSplineSurface)& top, const Handle(Geom_BSplineSurface)& bottom, int count) {
  GeomAdaptor_Surface adaptor(bottom);
  Extrema_GenExtPS full;
  full.Initialize(adaptor, 32, 32, 0.0, 1.0, 0.0, 1.0, 1e-9, 1e-9);
  full.SetFlag(Extrema_ExtFlag_MIN);
  Extrema_GenLocateExtPS near(adaptor, 1e-9, 1e-9);
  double sum = 0, u0 = 0, v0 = 0, row_u = 0, row_v = 0;
  bool seeded = false;
  for (int i = 0; i < count; i++) {
    const double u = Step(i, count);
    for (int j = 0; j < count; j++) {
      const gp_Pnt P = top->Value(u, Step(j, count));
      if (j == 0) u0 = row_u, v0 = row_v;  // a row starts from the last row's start
      bool found = false;
      if (seeded) {
        // Newton on the normal condition; a foot on the boundary (where the
        // closest point need not be normal) is searched again by distance.
        near.Perform(P, u0, v0, Standard_False);
        double u1 = -1, v1 = -1;
        if (near.IsDone()) near.Point().Parameter(u1, v1);
        if (!(u1 > 1e-9 && u1 < 1 - 1e-9 && v1 > 1e-9 && v1 < 1 - 1e-9)) {
          near.Perform(P, u0, v0, Standard_True);
          if (near.IsDone()) near.Point().Parameter(u1, v1);
        }
        if (near.IsDone()) {
          u0 = u1, v0 = v1;
          sum += std::sqrt(near.SquareDistance());
          found = true;
        }
      }
      if (!found) {
        full.Perform(P);
        if (!full.IsDone() || full.NbExt() == 0) continue;
        int best = 1;
        for (int k = 2; k <= full.NbExt(); k++)
          if (full.SquareDistance(k) < full.SquareDistance(best)) best = k;
        full.Point(best).Parameter(u0, v0);
        sum += std::sqrt(full.SquareDistance(best));
        seeded = true;
      }
      if (j == 0) row_u = u0, row_v = v0;
    }
  }
  return sum;
}

// The same points projected by GeomAPI_ProjectPointOnSurf, set up once.
double ProjectionFloor(const Handle(Geom_BSplineSurface)& top, const Handle(Geom_BSplineSurface)& bottom, int count) {
  GeomAPI_ProjectPointOnSurf projector;
  projector.Init(bottom, 0.0, 1.0, 0.0, 1.0);
  double sum = 0;
  for (int i = 0; i < count; i++)
    for (int j = 0; j < count; j++) {
      projector.Perform(top->Value(Step(i, count), Step(j, count)));
      if (projector.NbPoints() > 0) sum += projector.LowerDistance();
    }
  return sum;
}

}  // namespace

const char* const kUsage =
    "usage: deviation_map_bench [--repeats N] [--work DIR] [--counts 100,316,1000]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  int repeats = 3;
  std::vector<int> counts{100, 316, 1000};
  std::string work = "/tmp/deviation_map_bench";
  for (int a = 1; a + 1 < argc; a += 2) {
    if (!std::strcmp(argv[a], "--repeats")) {
      repeats = std::max(1, std::atoi(argv[a + 1]));
    } else if (!std::strcmp(argv[a], "--work")) {
      work = argv[a + 1];
    } else if (!std::strcmp(argv[a], "--counts")) {
      counts.clear();
      for (const char* c = argv[a + 1]; *c;) {
        counts.push_back(std::max(5, std::min(1000, std::atoi(c))));
        while (*c && *c != ',') c++;
        if (*c) c++;
      }
    }
  }
  if (!bench::MakeWorkFolder(work)) Die("cannot make " + work);

  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  JHost host;
  host.LoadPlugins(JCAD_PLUGIN_DIR);
  RhinoApp().SetEcho(false);
  CRhinoDoc& doc = host.Doc();
  const ON_NurbsSurface first = LayerSurface(1.0), second = LayerSurface(0.0);
  CRhinoObjectAttributes a = doc.DefaultAttributes();
  a.m_name = L"first";
  if (!doc.AddSurfaceObject(first, &a)) Die("the first surface was refused");
  a.m_name = L"second";
  if (!doc.AddSurfaceObject(second, &a)) Die("the second surface was refused");
  Handle(Geom_BSplineSurface) top = EngineSurface(1.0), bottom = EngineSurface(0.0);

  std::printf("Druklovound on two bicubic surfaces 1 apart, medians of %d runs, s\n", repeats);
  std::printf("  %8s %10s %10s %8s %10s %8s %10s\n", "points", "ours", "seeded", "ratio", "projector", "ratio",
              "mean dist");
  for (int count : counts) {
    const std::string n = std::to_string(count);
    const std::vector<std::string> script = {"Druklovound", "UPointCount=" + n, "VPointCount=" + n,
                                             "pick first second", "0.38"};
    std::vector<double> ours, seeded, projected;
    double seeded_sum = 0, projected_sum = 0;
    for (int r = 0; r < repeats; r++) {
      Clock::time_point t0 = Clock::now();
      if (host.RunScript(script) != 0) Die("the run failed:\n" + host.Output());
      ours.push_back(Seconds(t0, Clock::now()));
      if (host.Output().find("0 Text dots were choosen.") == std::string::npos) Die("points were flagged");
      host.ClearOutput();
      try {
        t0 = Clock::now();
        seeded_sum = SeededFloor(top, bottom, count);
        seeded.push_back(Seconds(t0, Clock::now()));
        if (count <= kProjectorMax) {
          t0 = Clock::now();
          projected_sum = ProjectionFloor(top, bottom, count);
          projected.push_back(Seconds(t0, Clock::now()));
        }
      } catch (Standard_Failure&) {
        Die("the engine's projection failed");
      }
    }
    const double points = (double)count * count;
    if (count <= kProjectorMax && std::fabs(seeded_sum - projected_sum) > 1e-6 * points)
      Die("the two floors disagree: " + std::to_string(seeded_sum) + " " + std::to_string(projected_sum));
    const double o = Median(ours), sd = Median(seeded), pj = projected.empty() ? 0.0 : Median(projected);
    if (pj > 0)
      std::printf("  %8.0f %10.3f %10.3f %8.2f %10.3f %8.2f %10.4f\n", points, o, sd, sd > 0 ? o / sd : 0.0, pj,
                  o / pj, seeded_sum / points);
    else
      std::printf("  %8.0f %10.3f %10.3f %8.2f %10s %8s %10.4f\n", points, o, sd, sd > 0 ? o / sd : 0.0, "-", "-",
                  seeded_sum / points);
  }
  std::printf("  targets: at most 1.5 the seeded projection, at most 2 the projector loop\n");
  return 0;
}
