// Closest points on a large mesh through the layer's search tree, against a
// direct BVH_Distance traversal of the same BVH_Triangulation (the floor)
// and against looking at every triangle (timed on a sample and scaled), on
// meshes of 50,000, 200,000 and 800,000 triangles; and one Zipepir turn on
// all grips of a wavy 50 x 50 surface onto the 200,000-triangle mesh against
// the engine's own work for it: the projection of each control point onto
// the surface (Extrema_ExtPS initialised once, inside the turn), the nearest
// triangle of each surface point by BVH_Distance, and one candidate build.
// Prints the medians of paired runs and the ratios (targets: at most 1.3
// times the floor on each mesh, at least 50 times faster than the scan; the
// turn at most 1).
//
//   mesh_tree_bench [--repeats N] [--triangles N]   (N: one mesh of about N)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <BVH_BinnedBuilder.hxx>
#include <BVH_Distance.hxx>
#include <BVH_Tools.hxx>
#include <BVH_Triangulation.hxx>
#include <Extrema_ExtPS.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Precision.hxx>

#include "bench_surfaces.h"

#include "bench_timing.h"
#include "host.h"
#include "kit/grips/mesh_attach.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr bench::Stop Die{"mesh_tree_bench", bench::Say::out};

// A wavy sphere of radius about 10 with about `triangles` triangles.
ON_Mesh Sphere(int triangles) {
  const int n = std::max(8, (int)std::sqrt(triangles / 2.0));
  ON_Mesh m;
  auto index = [&](int i, int j) { return i == 0 ? 0 : i == n ? 1 + (n - 1) * n : 1 + (i - 1) * n + j % n; };
  auto radius = [](double phi, double th) { return 10.0 + 0.3 * std::sin(5 * th) * std::cos(3 * phi); };
  m.SetVertex(0, ON_3dPoint(0, 0, -10));
  for (int i = 1; i < n; i++) {
    const double phi = -ON_PI / 2 + ON_PI * i / n;
    for (int j = 0; j < n; j++) {
      const double th = 2 * ON_PI * j / n, r = radius(phi, th);
      m.SetVertex(index(i, j), ON_3dPoint(r * cos(phi) * cos(th), r * cos(phi) * sin(th), r * sin(phi)));
    }
  }
  m.SetVertex(index(n, 0), ON_3dPoint(0, 0, 10));
  int f = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      const int a = index(i, j), b = index(i, j + 1), c = index(i + 1, j + 1), d = index(i + 1, j);
      if (i == 0)
        m.SetTriangle(f++, a, c, d);
      else if (i == n - 1)
        m.SetTriangle(f++, a, b, d);
      else {
        m.SetTriangle(f++, a, b, c);
        m.SetTriangle(f++, a, c, d);
      }
    }
  return m;
}

// The floor: the engine's own nearest-triangle traversal.
class NearestTriangle : public BVH_Distance<double, 3, BVH_Vec3d, BVH_Triangulation<double, 3>> {
 public:
  bool RejectNode(const BVH_Vec3d& lo, const BVH_Vec3d& hi, double& metric) const override {
    metric = BVH_Tools<double, 3>::PointBoxSquareDistance(myObject, lo, hi);
    return RejectMetric(metric);
  }
  bool Accept(const int index, const double&) override {
    const BVH_Vec4i& e = myBVHSet->Elements[index];
    const double d = BVH_Tools<double, 3>::PointTriangleSquareDistance(
        myObject, myBVHSet->Vertices[e.x()], myBVHSet->Vertices[e.y()], myBVHSet->Vertices[e.z()]);
    if (d < myDistance) {
      myDistance = d;
      return true;
    }
    return false;
  }
};

using Triangles = opencascade::handle<BVH_Triangulation<double, 3>>;

// The mesh as the engine's triangulation, its hierarchy built.
Triangles EngineSet(const ON_Mesh& mesh, double* build_seconds) {
  Triangles set = new BVH_Triangulation<double, 3>(new BVH_BinnedBuilder<double, 3, 32>(4, 32));
  for (const ON_3dPoint& v : mesh.m_V) set->Vertices.push_back(BVH_Vec3d(v.x, v.y, v.z));
  for (const ON_MeshFace& f : mesh.m_F) set->Elements.push_back(BVH_Vec4i(f.vi[0], f.vi[1], f.vi[2], 0));
  set->MarkDirty();
  const Clock::time_point t0 = Clock::now();
  set->BVH();
  *build_seconds = Seconds(t0, Clock::now());
  return set;
}

double EngineDistance(const Triangles& set, const ON_3dPoint& p) {
  NearestTriangle query;
  query.SetObject(BVH_Vec3d(p.x, p.y, p.z));
  query.SetBVHSet(set.get());
  query.ComputeDistance();
  return std::sqrt(query.Distance());
}

// 10,000 closest points on a mesh of about `triangles`, ours and the
// floor's, paired; prints one row and returns the ratio.
double QueryRow(int triangles, int repeats) {
  const ON_Mesh mesh = Sphere(triangles);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-14, 14);
  std::vector<ON_3dPoint> points(10000);
  for (ON_3dPoint& p : points) p = ON_3dPoint(u(rng), u(rng), u(rng));
  double floor_build = 0;
  const Triangles set = EngineSet(mesh, &floor_build);
  Clock::time_point t0 = Clock::now();
  if (!mesh.MeshTree(true)) Die("no tree");
  const double our_build = Seconds(t0, Clock::now());
  std::vector<double> ours, floor;
  double check = 0;
  for (int r = 0; r < repeats; r++) {
    t0 = Clock::now();
    for (const ON_3dPoint& p : points) {
      ON_3dPoint q;
      double d = 0;
      mesh.GetClosestPoint(p, &q, &d);
      check += d;
    }
    ours.push_back(Seconds(t0, Clock::now()));
    t0 = Clock::now();
    for (const ON_3dPoint& p : points) check -= EngineDistance(set, p);
    floor.push_back(Seconds(t0, Clock::now()));
  }
  // The scan, on 20 points, scaled.
  t0 = Clock::now();
  for (int k = 0; k < 20; k++) {
    double best = INFINITY;
    const BVH_Vec3d P(points[(size_t)k].x, points[(size_t)k].y, points[(size_t)k].z);
    for (const BVH_Vec4i& e : set->Elements)
      best = std::min(best, BVH_Tools<double, 3>::PointTriangleSquareDistance(P, set->Vertices[e.x()],
                                                                              set->Vertices[e.y()],
                                                                              set->Vertices[e.z()]));
    check += best * 0;
  }
  const double scan = Seconds(t0, Clock::now()) * points.size() / 20.0;
  const double o = Median(ours), f = Median(floor);
  std::printf("  %9d %10.1f %10.1f %10.2f %10.2f %9.0f %8.2f %8.0f %9.1e\n", mesh.FaceCount(), 1e3 * our_build,
              1e3 * floor_build, 1e3 * o, 1e3 * f, 1e3 * scan, f > 0 ? o / f : 0.0, o > 0 ? scan / o : 0.0,
              std::fabs(check) / repeats);
  return f > 0 ? o / f : 0.0;
}

}  // namespace

const char* const kUsage =
    "usage: mesh_tree_bench [--repeats N] [--triangles N]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  int repeats = 5, triangles = 0;
  for (int a = 1; a + 1 < argc; a += 2) {
    if (!std::strcmp(argv[a], "--repeats")) repeats = std::max(1, std::atoi(argv[a + 1]));
    else if (!std::strcmp(argv[a], "--triangles")) triangles = std::max(1000, std::atoi(argv[a + 1]));
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("10,000 closest points on a wavy sphere mesh (medians of %d paired runs; ms)\n", repeats);
  std::printf("  %9s %10s %10s %10s %10s %9s %8s %8s %9s\n", "triangles", "our build", "BVH build", "ours",
              "BVH_Dist", "scan", "ratio", "vs scan", "sums off");
  std::vector<int> sizes = {50000, 200000, 800000};
  if (triangles) sizes = {triangles};
  double worst = 0;
  for (int n : sizes) worst = std::max(worst, QueryRow(n, repeats));
  std::printf("  worst ratio to the floor: %.2f (target: at most 1.3; at least 50 times faster than the scan)\n",
              worst);

  // One Zipepir turn on a wavy 50 x 50 surface above the mesh.
  const ON_Mesh mesh = Sphere(triangles ? triangles : 200000);
  if (!mesh.MeshTree(true)) Die("no tree");
  double unused = 0;
  const Triangles set = EngineSet(mesh, &unused);
  JHost host;
  CRhinoDoc& doc = host.Doc();
  const int n = 50;
  const ON_NurbsSurface net =
      bench::Net(n, 16.0, [](double x, double y) { return 12.0 + 0.5 * std::sin(x) * std::cos(y / 2); });
  ON_NurbsSurface shifted = net;
  shifted.Translate(ON_3dVector(-8, -8, 0));
  CRhinoObject* owner = doc.AddSurfaceObject(shifted);
  if (!owner) Die("the surface was refused");
  owner->EnableGrips(true);
  ON_SimpleArray<CRhinoGripObject*> grips;
  owner->GetGrips(grips);
  kit::AttachLoopSettings settings = kit::AttachLoopSettings::Surfaces();
  settings.turn_limit = 1;
  RhinoApp().SetEcho(false);
  kit::MeshAttachRule rule;
  rule.point = kit::MeshSurfacePoint::Closest;
  rule.target = kit::MeshTarget::ClosestPoint;
  std::vector<double> turns, raws;
  for (int r = 0; r < repeats; r++) {
    kit::MeshAttachStep step(mesh, rule);
    Clock::time_point t0 = Clock::now();
    const kit::AttachOutcome out = kit::AttachRevolutionLoop(doc, owner, grips, step, settings);
    turns.push_back(Seconds(t0, Clock::now()));
    if (out.end != kit::AttachEnd::limit) Die("the turn did not run");
    // The engine's work: the surface as it is now (taken outside the timing),
    // its projection set up once, per control point its closest surface
    // point and that point's nearest triangle, then one candidate build.
    const ON_Surface* s = CRhinoObjRef(owner).Surface();
    ON_NurbsSurface ns;
    if (!s || !s->GetNurbForm(ns)) Die("no surface");
    Handle(Geom_BSplineSurface) engine = bench::EngineSurface(ns);
    std::vector<ON_3dPoint> points;
    for (CRhinoGripObject* g : grips) points.push_back(g->Point().point);
    t0 = Clock::now();
    GeomAdaptor_Surface adaptor(engine);
    double u0, u1, v0, v1;
    engine->Bounds(u0, u1, v0, v1);
    Extrema_ExtPS ext;
    ext.Initialize(adaptor, u0, u1, v0, v1, Precision::PConfusion(), Precision::PConfusion());
    double sum = 0;
    for (const ON_3dPoint& g : points) {
      ext.Perform(gp_Pnt(g.x, g.y, g.z));
      int best = 0;
      for (int e = 1; ext.IsDone() && e <= ext.NbExt(); e++)
        if (!best || ext.SquareDistance(e) < ext.SquareDistance(best)) best = e;
      if (!best) continue;
      const gp_Pnt B = ext.Point(best).Value();
      sum += EngineDistance(set, ON_3dPoint(B.X(), B.Y(), B.Z()));
    }
    delete owner->m_grips->NewObject();
    raws.push_back(Seconds(t0, Clock::now()));
    if (!std::isfinite(sum)) Die("no distances");
  }
  const double t = Median(turns), rw = Median(raws);
  std::printf("One Zipepir turn, %d x %d wavy surface, all %d control points onto the %d-triangle mesh\n", n, n,
              n * n, mesh.FaceCount());
  std::printf("  turn (ours):                          %9.2f ms\n", 1e3 * t);
  std::printf("  engine projection + BVH + one build:  %9.2f ms\n", 1e3 * rw);
  std::printf("  ratio:                                %9.2f (target: at most 1)\n", rw > 0 ? t / rw : 0.0);
  return 0;
}
