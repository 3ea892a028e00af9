// One turn of Stiazox and one of Toupouplirk timed: every control point of
// an n x n wavy bicubic surface (50 x 50 by default) pulled towards a curved
// reference surface above it (the turn step of the kit inside the attach
// loop, stopped after its first turn: work brep, a surface point per control
// point (Stiazox: at its Greville parameters; Toupouplirk: the closest point
// on the work surface), n^2 normal lines each met with the work brep and the
// reference, the moves and the candidate built from them). Beside each, in
// the same process, the floor: the same line-brep intersections made
// directly with the engine (faces made from the same surfaces, one
// IntCurvesFace_ShapeIntersector loaded per shape, the points and normals at
// the same parameters); Toupouplirk's floor finds its parameters with the
// engine's projection (Extrema_ExtPS initialised once on the work surface,
// inside the turn). Prints the medians and ratios (targets: Stiazox at most
// 1.5, Toupouplirk at most 1).
//
//   attach_turn_bench [--repeats N] [--size N]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <Extrema_ExtPS.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_BSplineSurface.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Precision.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Lin.hxx>

#include "bench_surfaces.h"
#include "bench_timing.h"
#include "host.h"
#include "kit/grips/surface_attach.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;
using bench::EngineSurface;
using bench::Net;

constexpr bench::Stop Die{"attach_turn_bench", bench::Say::out};

// Greville abscissa k of a clamped cubic knot vector (layer layout).
double Greville(const std::vector<double>& knots, int k) { return (knots[k] + knots[k + 1] + knots[k + 2]) / 3.0; }

// The floor: faces, two intersectors, then per control point the point and
// normal at its Greville parameters (project: at the engine's closest point)
// and the line met with both shapes; the crossings nearest the control
// point. Returns the largest move.
double Floor(const ON_NurbsSurface& work, const ON_NurbsSurface& reference, double tol, bool project,
             double* seconds) {
  const Clock::time_point t0 = Clock::now();
  Handle(Geom_BSplineSurface) gw = EngineSurface(work), gr = EngineSurface(reference);
  const TopoDS_Face fw = BRepBuilderAPI_MakeFace(gw, 1e-7), fr = BRepBuilderAPI_MakeFace(gr, 1e-7);
  IntCurvesFace_ShapeIntersector iw, ir;
  iw.Load(fw, tol);
  ir.Load(fr, tol);
  GeomAdaptor_Surface adaptor(gw);
  Extrema_ExtPS ext;
  if (project) {
    double u0, u1, v0, v1;
    gw->Bounds(u0, u1, v0, v1);
    ext.Initialize(adaptor, u0, u1, v0, v1, Precision::PConfusion(), Precision::PConfusion());
  }
  double R = 0;
  const int n = work.m_cv_count[0];
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      ON_3dPoint G;
      work.GetCV(i, j, G);
      double u = Greville(work.m_knot[0], i), v = Greville(work.m_knot[1], j);
      if (project) {
        ext.Perform(gp_Pnt(G.x, G.y, G.z));
        int best = 0;
        for (int e = 1; ext.IsDone() && e <= ext.NbExt(); e++)
          if (!best || ext.SquareDistance(e) < ext.SquareDistance(best)) best = e;
        if (!best) continue;
        ext.Point(best).Parameter(u, v);
      }
      GeomLProp_SLProps props(gw, u, v, 1, 1e-9);
      if (!props.IsNormalDefined()) continue;
      const gp_Pnt B = props.Value();
      const gp_Dir d = props.Normal();
      const gp_Lin line(B.Translated(gp_Vec(d) * 100.0), d.Reversed());
      auto nearest = [&](IntCurvesFace_ShapeIntersector& in, gp_Pnt& at) {
        in.Perform(line, 0.0, 200.0);
        bool found = false;
        double best = 0;
        for (int k = 1; in.IsDone() && k <= in.NbPnt(); k++) {
          const gp_Pnt p = in.Pnt(k);
          const double dist = p.Distance(gp_Pnt(G.x, G.y, G.z));
          if (!found || dist < best) found = true, best = dist, at = p;
        }
        return found;
      };
      gp_Pnt A, Q;
      if (!nearest(iw, A) || !nearest(ir, Q)) continue;
      R = std::max(R, A.Distance(Q));
    }
  *seconds = Seconds(t0, Clock::now());
  return R;
}

}  // namespace

const char* const kUsage =
    "usage: attach_turn_bench [--repeats N] [--size N]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  int repeats = 7, size = 50;
  for (int a = 1; a + 1 < argc; a += 2) {
    if (!std::strcmp(argv[a], "--repeats")) repeats = std::max(1, std::atoi(argv[a + 1]));
    else if (!std::strcmp(argv[a], "--size")) size = std::max(4, std::atoi(argv[a + 1]));
  }

  JHost host;
  CRhinoDoc& doc = host.Doc();
  const double extent = 29.0;
  // Waves of 0.5 on the work surface: its control points lie off it.
  const ON_NurbsSurface work =
      Net(size, extent, [](double x, double y) { return 0.5 * std::sin(x / 3) * std::cos(y / 4); });
  // A dome over the net: 6 in the middle, falling to 1.8 at its corners.
  const ON_NurbsSurface reference = Net(12, extent + 10, [&](double x, double y) {
    const double c = (extent + 10) / 2, dx = x - c, dy = y - c;
    return 6.0 - 0.01 * (dx * dx + dy * dy);
  });
  ON_NurbsSurface shifted = reference;
  shifted.Translate(ON_3dVector(-5, -5, 0));
  CRhinoObject* owner = doc.AddSurfaceObject(work);
  CRhinoObject* ref_object = doc.AddSurfaceObject(shifted);
  if (!owner || !ref_object) Die("the surfaces were refused");
  const ON_Brep* ref_brep = ON_Brep::Cast(ref_object->Geometry());
  owner->EnableGrips(true);
  ON_SimpleArray<CRhinoGripObject*> grips;
  owner->GetGrips(grips);
  if (grips.Count() != size * size) Die("unexpected grip count");
  const double tol = doc.AbsoluteTolerance();

  // One turn of a member: the loop stopped at its second poll.
  kit::AttachLoopSettings settings = kit::AttachLoopSettings::Surfaces();
  settings.turn_limit = 1;
  RhinoApp().SetEcho(false);
  struct Probe : kit::AttachTurnStep {
    kit::SurfaceAttachStep inner;
    double R = 0, seconds = 0;
    Probe(const ON_Brep& b, double t, kit::AttachSurfacePoint p) : inner(b, t, p) {}
    double Turn(kit::AttachTurn& turn) override {
      const Clock::time_point t0 = Clock::now();
      R = inner.Turn(turn);
      seconds = Seconds(t0, Clock::now());
      return R;
    }
  };
  struct Member {
    const char* name;
    kit::AttachSurfacePoint point;
    bool project;
    double target;
  };
  for (const Member& m : {Member{"Stiazox", kit::AttachSurfacePoint::GripParameters, false, 1.5},
                          Member{"Toupouplirk", kit::AttachSurfacePoint::Closest, true, 1.0}}) {
    double last_R = 0;
    auto ours = [&](double* step_seconds) {
      Probe probe(*ref_brep, tol, m.point);
      const Clock::time_point t0 = Clock::now();
      const kit::AttachOutcome out = kit::AttachRevolutionLoop(doc, owner, grips, probe, settings);
      const double s = Seconds(t0, Clock::now());
      if (out.end != kit::AttachEnd::limit || out.turns != 1) Die("the turn did not run");
      last_R = probe.R;
      *step_seconds = probe.seconds;
      return s;
    };
    double first_step = 0;
    const double first_turn = ours(&first_step);  // the reference's intersector is set up here
    std::vector<double> turn_times, step_times, floor_times;
    double floor_R = 0;
    for (int r = 0; r < repeats; r++) {
      double s = 0, f = 0;
      turn_times.push_back(ours(&s));
      step_times.push_back(s);
      floor_R = Floor(work, shifted, tol, m.project, &f);
      floor_times.push_back(f);
    }
    const double t = Median(turn_times), st = Median(step_times), fl = Median(floor_times);
    std::printf("One %s turn: %d x %d wavy bicubic surface, all %d control points, onto a dome 1.8 to 6 above it\n",
                m.name, size, size, size * size);
    std::printf("  largest move: ours %.6f, engine %.6f\n", last_R, floor_R);
    std::printf("  first turn (reference set up): %9.3f ms\n", 1e3 * first_turn);
    std::printf("  turn (ours):      %9.3f ms (median of %d; the step alone %.3f ms)\n", 1e3 * t, repeats, 1e3 * st);
    std::printf("  floor (OCCT):     %9.3f ms (%d line-face intersections, two loaded intersectors%s)\n", 1e3 * fl,
                2 * size * size, m.project ? ", one projection set up" : "");
    std::printf("  ratio:            %9.2f (target: at most %.1f)\n", fl > 0 ? t / fl : 0.0, m.target);
  }
  return 0;
}
