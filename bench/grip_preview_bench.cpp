// Gripouplen's drag preview, timed: all control points of a 60 x 60 bicubic
// surface picked, one preview frame per cursor position (the grips moved
// along their normals, drawn, and the surface rebuilt from them and drawn),
// beside a floor that does the engine work such a frame stands on in the
// same process: a Geom_BSplineSurface from the same poles, its face by
// BRepBuilderAPI_MakeFace and the normals at the 3,600 Greville points by
// GeomLProp_SLProps. Each side's figure per frame is the mean of a run of
// frames; prints their medians over the repeats and the ratio (target: at
// most 3). Beside the figures it prints what each side did, so that two
// machines' figures can be compared: the drawings of a frame, the frames the
// host keeps (as a user's host, only the last one shown), the minor page
// faults a frame costs on each side (fresh memory is dear on some machines),
// the threads and the load.
//
//   grip_preview_bench [--size N] [--frames N] [--repeats N]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Face.hxx>

#include "bench_timing.h"
#include "host.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

// Minor page faults of the process so far.
long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// The process's threads, from /proc (0 when it cannot be read).
int Threads() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key)
    if (key == "Threads:") {
      int n = 0;
      in >> n;
      return n;
    }
  return 0;
}

// The control point (i, j): a gently waved grid.
ON_3dPoint Pole(int i, int j) { return ON_3dPoint(i, j, 0.5 * std::sin(0.3 * i) * std::cos(0.2 * j)); }

// Clamped uniform knots of a cubic with n control points (layer layout).
std::vector<double> LayerKnots(int n) {
  std::vector<double> k;
  for (int i = 0; i < 2; i++) k.push_back(0);
  for (int i = 0; i <= n - 3; i++) k.push_back(i);
  for (int i = 0; i < 2; i++) k.push_back(n - 3);
  return k;
}

ON_NurbsSurface Surface(int n) {
  ON_NurbsSurface s(3, false, 4, 4, n, n);
  s.m_knot[0] = s.m_knot[1] = LayerKnots(n);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) s.SetCV(i, j, Pole(i, j));
  return s;
}

// The floor: one frame's engine work.
double FloorFrame(int n, const std::vector<double>& greville) {
  const Clock::time_point t0 = Clock::now();
  TColgp_Array2OfPnt poles(1, n, 1, n);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      const ON_3dPoint p = Pole(i, j);
      poles.SetValue(i + 1, j + 1, gp_Pnt(p.x, p.y, p.z));
    }
  const int spans = n - 3;
  TColStd_Array1OfReal knots(1, spans + 1);
  TColStd_Array1OfInteger mults(1, spans + 1);
  for (int k = 0; k <= spans; k++) {
    knots.SetValue(k + 1, k);
    mults.SetValue(k + 1, (k == 0 || k == spans) ? 4 : 1);
  }
  Handle(Geom_BSplineSurface) s = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
  TopoDS_Face face = BRepBuilderAPI_MakeFace(s, 1e-7).Face();
  double sum = 0;
  GeomLProp_SLProps props(s, 1, 1e-9);
  for (double u : greville)
    for (double v : greville) {
      props.SetParameters(u, v);
      if (props.IsNormalDefined()) sum += props.Normal().Z();
    }
  const Clock::time_point t1 = Clock::now();
  if (face.IsNull() || !std::isfinite(sum)) std::printf("floor: the engine failed\n");
  return Seconds(t0, t1);
}

}  // namespace

const char* const kUsage =
    "usage: grip_preview_bench [--size N] [--frames N] [--repeats N]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  int n = 60, frames = 20, repeats = 5;
  for (int a = 1; a + 1 < argc; a += 2) {
    if (!std::strcmp(argv[a], "--size")) n = std::max(4, std::atoi(argv[a + 1]));
    else if (!std::strcmp(argv[a], "--frames")) frames = std::max(1, std::atoi(argv[a + 1]));
    else if (!std::strcmp(argv[a], "--repeats")) repeats = std::max(1, std::atoi(argv[a + 1]));
  }

  JHost host;
  if (host.LoadPlugins(JCAD_PLUGIN_DIR) < 1 || !RhinoApp().FindCommand(L"Gripouplen")) {
    std::printf("Gripouplen is not built (%s)\n", JCAD_PLUGIN_DIR);
    return 1;
  }
  CRhinoObjectAttributes a = host.Doc().DefaultAttributes();
  a.m_name = "S";
  ON_NurbsSurface s = Surface(n);
  if (!host.Doc().AddSurfaceObject(s, &a)) {
    std::printf("the surface was not added\n");
    return 1;
  }

  // A run of the command with every grip pre-selected: typed 0, then one
  // frame per cursor line, then Escape (nothing moves). Timed with k frames
  // and with none; the difference is the frames' share.
  long last_faults = 0;
  auto run = [&](int k) {
    CRhinoObject* o = host.Doc().LookupObjectsByName(L"S").front();
    o->EnableGrips(true);
    for (CRhinoGripObject* g : o->m_grips->m_grip_list) g->Select(true);
    std::vector<std::string> lines = {"Gripouplen", "0"};
    for (int f = 0; f < k; f++) lines.push_back("cursor " + std::to_string(1 + 0.01 * f) + ",0,0");
    lines.push_back("Esc");
    const long faults = MinorFaults();
    const Clock::time_point t0 = Clock::now();
    const int rc = host.RunScript(lines);
    const Clock::time_point t1 = Clock::now();
    last_faults = MinorFaults() - faults;
    if (rc != 0) std::printf("the script failed:\n%s\n", host.Output().c_str());
    host.ClearOutput();
    return Seconds(t0, t1);
  };
  std::vector<double> greville;
  for (int i = 0; i < n; i++) {
    const std::vector<double> k = LayerKnots(n);
    greville.push_back((k[i] + k[i + 1] + k[i + 2]) / 3.0);
  }

  std::vector<double> ours, floor, our_faults, floor_faults;
  run(1);  // warm-up
  for (int r = 0; r < repeats; r++) {
    const double with = run(frames);
    const long with_faults = last_faults;
    const double without = run(0);
    ours.push_back(std::max(0.0, with - without) / frames);
    our_faults.push_back(double(with_faults - last_faults) / frames);
    const long before_floor = MinorFaults();
    // The floor's frames run one after another as the command's do, and are
    // taken by their mean as the command's are: a pause the system makes in
    // a run counts the same on both sides.
    double f = 0;
    for (int k = 0; k < frames; k++) f += FloorFrame(n, greville);
    floor.push_back(f / frames);
    floor_faults.push_back(double(MinorFaults() - before_floor) / frames);
  }
  // What the last frame drew, to show the work was done.
  int points = 0, breps = 0, wire_points = 0;
  if (!host.Frames().empty())
    for (const CRhinoDrawRecord& rec : host.Frames().back().records) {
      points += rec.kind == CRhinoDrawRecord::Point;
      breps += rec.kind == CRhinoDrawRecord::Brep;
      for (const std::vector<ON_3dPoint>& w : rec.polylines) wire_points += (int)w.size();
    }
  double load = 0;
  getloadavg(&load, 1);
  const double o = Median(ours), fl = Median(floor);
  std::printf("Gripouplen preview, %d x %d bicubic surface, %d grips picked\n", n, n, n * n);
  std::printf("  frame (ours):  %9.3f ms (median of %d runs of %d frames; a frame drew %d points, %d brep of %d "
              "wire points; %.0f page faults a frame; the host kept %zu of the %zu frames shown)\n",
              1e3 * o, repeats, frames, points, breps, wire_points, Median(our_faults), host.Frames().size(),
              host.FramesShown());
  std::printf("  floor (OCCT):  %9.3f ms (surface, face, %d normals; median of %d runs of %d frames; %.0f page faults "
              "a frame)\n",
              1e3 * fl, n * n, repeats, frames, Median(floor_faults));
  std::printf("  process:       %d threads, %ld cores online, load %.1f\n", Threads(), sysconf(_SC_NPROCESSORS_ONLN),
              load);
  std::printf("  ratio:         %9.2f (target: at most 3)\n", fl > 0 ? o / fl : 0.0);
  return 0;
}
