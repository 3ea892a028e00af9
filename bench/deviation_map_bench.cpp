// Druklovound's thickness map at 1000 x 1000 on two wavy bicubic surfaces 1
// apart (Display off, nothing flagged at 0.38), run through the host,
// against a loop of GeomAPI_ProjectPointOnSurf, set up once on the second
// surface, over the same million points of the first (evaluated in the
// loop, as the command does).
// Prints the medians and their ratio (target: at most 2).
//
//   deviation_map_bench [--repeats N] [--work DIR] [--count N]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <GeomAPI_ProjectPointOnSurf.hxx>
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

[[noreturn]] void Die(const std::string& why) {
  std::printf("deviation_map_bench: %s\n", why.c_str());
  std::exit(1);
}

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

}  // namespace

int main(int argc, char** argv) {
  int repeats = 3, count = 1000;
  std::string work = "/tmp/deviation_map_bench";
  for (int a = 1; a + 1 < argc; a += 2) {
    if (!std::strcmp(argv[a], "--repeats")) repeats = std::max(1, std::atoi(argv[a + 1]));
    else if (!std::strcmp(argv[a], "--work")) work = argv[a + 1];
    else if (!std::strcmp(argv[a], "--count")) count = std::max(5, std::min(1000, std::atoi(argv[a + 1])));
  }
  if (std::system(("mkdir -p '" + work + "'").c_str()) != 0) Die("cannot make " + work);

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
  const std::string n = std::to_string(count);
  const std::vector<std::string> script = {"Druklovound", "UPointCount=" + n, "VPointCount=" + n,
                                           "pick first second", "0.38"};

  Handle(Geom_BSplineSurface) top = EngineSurface(1.0), bottom = EngineSurface(0.0);
  std::vector<double> ours, raws;
  double raw_sum = 0;
  for (int r = 0; r < repeats; r++) {
    Clock::time_point t0 = Clock::now();
    if (host.RunScript(script) != 0) Die("the run failed:\n" + host.Output());
    ours.push_back(Seconds(t0, Clock::now()));
    if (host.Output().find("0 Text dots were choosen.") == std::string::npos) Die("points were flagged");
    host.ClearOutput();

    try {
      t0 = Clock::now();
      GeomAPI_ProjectPointOnSurf projector;
      projector.Init(bottom, 0.0, 1.0, 0.0, 1.0);
      raw_sum = 0;
      for (int i = 0; i < count; i++) {
        const double u = i == count - 1 ? 1.0 : (double)i / (count - 1);
        for (int j = 0; j < count; j++) {
          const double v = j == count - 1 ? 1.0 : (double)j / (count - 1);
          projector.Perform(top->Value(u, v));
          if (projector.NbPoints() > 0) raw_sum += projector.LowerDistance();
        }
      }
      raws.push_back(Seconds(t0, Clock::now()));
    } catch (Standard_Failure&) {
      Die("the engine's projection failed");
    }
  }
  const double o = Median(ours), w = Median(raws);
  std::printf("Druklovound, %d x %d points, two bicubic surfaces 1 apart (mean distance %.4f)\n", count, count,
              raw_sum / ((double)count * count));
  std::printf("  Druklovound (ours):            %9.2f s\n", o);
  std::printf("  GeomAPI_ProjectPointOnSurf:    %9.2f s\n", w);
  std::printf("  ratio:                         %9.2f (target: at most 2)\n", w > 0 ? o / w : 0.0);
  return 0;
}
