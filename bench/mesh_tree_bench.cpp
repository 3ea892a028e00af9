// Closest points on a large mesh through the layer's search tree, against a
// direct BVH_Distance traversal of the same BVH_Triangulation (the floor)
// and against looking at every triangle (timed on a sample and scaled); and
// one Zipepir turn on all grips of a 50 x 50 surface onto that mesh against
// its raw closest-point queries plus one candidate build.
// Prints the medians and the ratios (targets: at most 1.3 times the floor,
// at least 50 times faster than the scan; the turn at most 2 times its raw
// work).
//
//   mesh_tree_bench [--repeats N] [--triangles N]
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

#include "bench_timing.h"
#include "host.h"
#include "kit/grips/mesh_attach.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

[[noreturn]] void Die(const std::string& why) {
  std::printf("mesh_tree_bench: %s\n", why.c_str());
  std::exit(1);
}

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

// n x n bicubic net over [-8, 8]^2 at height 12 (above the sphere).
ON_NurbsSurface Net(int n) {
  ON_NurbsSurface s(3, false, 4, 4, n, n);
  std::vector<double> k((size_t)n + 2);
  for (int i = 0; i < n + 2; i++) k[(size_t)i] = std::min(std::max(i - 2, 0), n - 3);
  s.m_knot[0] = s.m_knot[1] = k;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) s.SetCV(i, j, ON_3dPoint(-8 + 16.0 * i / (n - 1), -8 + 16.0 * j / (n - 1), 12));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = 5, triangles = 200000;
  for (int a = 1; a + 1 < argc; a += 2) {
    if (!std::strcmp(argv[a], "--repeats")) repeats = std::max(1, std::atoi(argv[a + 1]));
    else if (!std::strcmp(argv[a], "--triangles")) triangles = std::max(1000, std::atoi(argv[a + 1]));
  }
  const ON_Mesh mesh = Sphere(triangles);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-14, 14);
  std::vector<ON_3dPoint> points(10000);
  for (ON_3dPoint& p : points) p = ON_3dPoint(u(rng), u(rng), u(rng));

  // The same triangulation for the floor.
  opencascade::handle<BVH_Triangulation<double, 3>> set =
      new BVH_Triangulation<double, 3>(new BVH_BinnedBuilder<double, 3, 32>(4, 32));
  for (const ON_3dPoint& v : mesh.m_V) set->Vertices.push_back(BVH_Vec3d(v.x, v.y, v.z));
  for (const ON_MeshFace& f : mesh.m_F) set->Elements.push_back(BVH_Vec4i(f.vi[0], f.vi[1], f.vi[2], 0));
  set->MarkDirty();
  Clock::time_point t0 = Clock::now();
  set->BVH();
  const double floor_build = Seconds(t0, Clock::now());
  t0 = Clock::now();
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
    for (const ON_3dPoint& p : points) {
      NearestTriangle query;
      query.SetObject(BVH_Vec3d(p.x, p.y, p.z));
      query.SetBVHSet(set.get());
      query.ComputeDistance();
      check -= std::sqrt(query.Distance());
    }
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
  std::printf("10,000 closest points on a mesh of %d triangles (distance sums agree to %.2e)\n", mesh.FaceCount(),
              std::fabs(check) / repeats);
  std::printf("  tree build: ours %.1f ms, engine %.1f ms\n", 1e3 * our_build, 1e3 * floor_build);
  std::printf("  ours (layer tree):        %9.2f ms (median of %d)\n", 1e3 * o, repeats);
  std::printf("  floor (BVH_Distance):     %9.2f ms\n", 1e3 * f);
  std::printf("  scan (every triangle):    %9.0f ms (scaled from 20 points)\n", 1e3 * scan);
  std::printf("  ratio to the floor:       %9.2f (target: at most 1.3)\n", f > 0 ? o / f : 0.0);
  std::printf("  faster than the scan:     %9.0f times (target: at least 50)\n", o > 0 ? scan / o : 0.0);

  // One Zipepir turn on a 50 x 50 surface.
  JHost host;
  CRhinoDoc& doc = host.Doc();
  const int n = 50;
  CRhinoObject* owner = doc.AddSurfaceObject(Net(n));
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
    t0 = Clock::now();
    const kit::AttachOutcome out = kit::AttachRevolutionLoop(doc, owner, grips, step, settings);
    turns.push_back(Seconds(t0, Clock::now()));
    if (out.end != kit::AttachEnd::limit) Die("the turn did not run");
    // The raw work: the closest points of the surface points and one build.
    const ON_Surface* s = CRhinoObjRef(owner).Surface();
    t0 = Clock::now();
    for (CRhinoGripObject* g : grips) {
      double a = 0, b = 0;
      s->GetClosestPoint(g->Point().point, &a, &b);
      ON_3dPoint q;
      mesh.GetClosestPoint(s->PointAt(a, b), &q);
    }
    delete owner->m_grips->NewObject();
    raws.push_back(Seconds(t0, Clock::now()));
  }
  const double t = Median(turns), rw = Median(raws);
  std::printf("One Zipepir turn, %d x %d surface, all %d control points onto that mesh\n", n, n, n * n);
  std::printf("  turn (ours):              %9.2f ms\n", 1e3 * t);
  std::printf("  raw queries + one build:  %9.2f ms\n", 1e3 * rw);
  std::printf("  ratio:                    %9.2f (target: at most 2)\n", rw > 0 ? t / rw : 0.0);
  return 0;
}
