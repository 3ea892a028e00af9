// Breps over the engine: indexing, orientation, closest points, copies,
// transforms, mass properties, the NURBS round trip and the text form; the
// pieces of work the layer runs side by side on the engine's threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <OSD_Parallel.hxx>
#include <Standard_Failure.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp.hxx>
#include <gp_Trsf.hxx>

#include "band_fixtures.h"
#include "base/side_by_side.h"
#include "brep/occt_bridge.h"
#include "brep/surface_extent.h"
#include "on_closest_run.h"
#include "rhinoSdk.h"

namespace {

using BrepPtr = std::unique_ptr<ON_Brep>;

BrepPtr Box(const ON_3dPoint& a, const ON_3dPoint& b) {
  ON_3dPoint c[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                     {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
  return BrepPtr(ON_BrepBox(c));
}

// Closed cylinder about the world Z axis from z = 0 to z = h.
BrepPtr Cylinder(double r, double h, bool capped = true) {
  return BrepPtr(ON_BrepCylinder(ON_Cylinder(ON_Circle(ON_Plane::World_xy, r), h), capped, capped));
}

BrepPtr Sphere(const ON_3dPoint& c, double r) { return BrepPtr(ON_BrepSphere(ON_Sphere(c, r))); }

// Rational surface of revolution made through the layer: the profile
// circle (centre (R,0,0), radius r, in the XZ plane) turned about world Z.
BrepPtr Torus(double R, double r) {
  ON_Circle profile(ON_Plane(ON_3dPoint(R, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 0, 1)), r);
  ON_RevSurface* rev = new ON_RevSurface();
  rev->m_curve = new ON_ArcCurve(profile);
  rev->m_axis = ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));
  ON_Surface* srf = rev;
  ON_Brep* b = ON_Brep::Create(srf);
  delete srf;  // null when taken over
  return BrepPtr(b);
}

// A sphere as a revolved half circle: two singular sides (the apexes).
BrepPtr RevolvedSphere(double r) {
  ON_Arc arc(ON_3dPoint(0, 0, -r), ON_3dPoint(r, 0, 0), ON_3dPoint(0, 0, r));
  ON_RevSurface* rev = new ON_RevSurface();
  rev->m_curve = new ON_ArcCurve(arc);
  rev->m_axis = ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));
  ON_Surface* srf = rev;
  ON_Brep* b = ON_Brep::Create(srf);
  delete srf;
  return BrepPtr(b);
}

// The ruled wall between two circles as the seat commands build it: first
// direction the circle's NURBS form, second direction order 2 on [0, h].
ON_NurbsSurface* Wall(const ON_Circle& c, double h) {
  ON_NurbsCurve a, b;
  ON_Circle top = c;
  top.Translate(c.Normal() * h);
  if (!c.GetNurbForm(a) || !top.GetNurbForm(b)) return nullptr;
  ON_NurbsSurface* s = new ON_NurbsSurface();
  s->Create(3, true, a.Order(), 2, a.CVCount(), 2);
  for (int i = 0; i < a.KnotCount(); i++) s->SetKnot(0, i, a.Knot(i));
  s->SetKnot(1, 0, 0.0);
  s->SetKnot(1, 1, h);
  for (int i = 0; i < a.CVCount(); i++) {
    s->SetCV(i, 0, 2, a.CV(i));
    s->SetCV(i, 1, 2, b.CV(i));
  }
  return s;
}

ON_3dPoint FaceMid(const ON_BrepFace* f) { return f->PointAt(f->Domain(0).Mid(), f->Domain(1).Mid()); }

// Every face normal of a convex solid points away from a point inside it,
// at a grid of parameters away from singular spots.
void ExpectOutward(const ON_Brep& b, const ON_3dPoint& inside, const std::string& what) {
  for (int fi = 0; fi < b.FaceCount(); fi++) {
    const ON_BrepFace* f = b.Face(fi);
    const ON_Interval u = f->Domain(0), v = f->Domain(1);
    for (double a : {0.2, 0.5, 0.8})
      for (double c : {0.3, 0.5, 0.7}) {
        const double s = u.ParameterAt(a), t = v.ParameterAt(c);
        const ON_3dVector out = f->PointAt(s, t) - inside;
        EXPECT_GT(f->NormalAt(s, t) * out, 0.0) << what << ": face " << fi << " at " << a << "," << c;
      }
  }
}

double Rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

TEST(BrepTopology, BoxHasTwentyFourTrimsAndOutwardFaces) {
  BrepPtr b = Box({0, 0, 0}, {1, 2, 3});
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->IsValid());
  EXPECT_TRUE(b->IsSolid());
  EXPECT_EQ(b->FaceCount(), 6);
  EXPECT_EQ(b->EdgeCount(), 12);
  EXPECT_EQ(b->VertexCount(), 8);
  EXPECT_EQ(b->TrimCount(), 24);
  EXPECT_EQ(b->LoopCount(), 6);
  for (int i = 0; i < b->EdgeCount(); i++) {
    const ON_BrepEdge* e = b->Edge(i);
    ASSERT_EQ(e->TrimCount(), 2) << "edge " << i;
    EXPECT_NE(b->Trim(e->m_ti[0])->Face(), b->Trim(e->m_ti[1])->Face()) << "edge " << i;
    EXPECT_FALSE(e->IsSeam());
    // The edge curve runs between its two vertices.
    EXPECT_LT(e->PointAtStart().DistanceTo(e->Vertex(0)->Point()), 1e-12);
    EXPECT_LT(e->PointAtEnd().DistanceTo(e->Vertex(1)->Point()), 1e-12);
  }
  for (int i = 0; i < b->VertexCount(); i++) EXPECT_EQ(b->Vertex(i)->EdgeCount(), 3) << "vertex " << i;
  for (int i = 0; i < b->FaceCount(); i++) {
    const ON_BrepFace* f = b->Face(i);
    ASSERT_EQ(f->LoopCount(), 1);
    EXPECT_EQ(f->Loop(0)->m_type, ON_BrepLoop::outer);
    EXPECT_EQ(f->Loop(0)->TrimCount(), 4);
    EXPECT_EQ(f->Loop(0)->Face(), f);
  }
  ExpectOutward(*b, ON_3dPoint(0.5, 1, 1.5), "box");
  // One face per outward axis direction.
  for (ON_3dVector n : {ON_3dVector(1, 0, 0), ON_3dVector(-1, 0, 0), ON_3dVector(0, 1, 0), ON_3dVector(0, -1, 0),
                        ON_3dVector(0, 0, 1), ON_3dVector(0, 0, -1)}) {
    int count = 0;
    for (int i = 0; i < b->FaceCount(); i++) {
      const ON_BrepFace* f = b->Face(i);
      if ((f->NormalAt(f->Domain(0).Mid(), f->Domain(1).Mid()) - n).Length() < 1e-12) count++;
    }
    EXPECT_EQ(count, 1) << n.x << "," << n.y << "," << n.z;
  }
}

// Trims of a loop run head to tail around the face.
TEST(BrepTopology, LoopTrimsFollowEachOther) {
  for (auto& b : {Box({0, 0, 0}, {1, 2, 3}), Cylinder(2, 3)}) {
    for (int li = 0; li < b->LoopCount(); li++) {
      const ON_BrepLoop* loop = b->Loop(li);
      std::vector<ON_3dPoint> starts, ends;
      for (int k = 0; k < loop->TrimCount(); k++) {
        const ON_BrepTrim* t = b->Trim(loop->m_ti[k]);
        const ON_BrepEdge* e = t->Edge();
        ASSERT_TRUE(e);
        starts.push_back(t->m_bRev3d ? e->PointAtEnd() : e->PointAtStart());
        ends.push_back(t->m_bRev3d ? e->PointAtStart() : e->PointAtEnd());
      }
      for (size_t k = 0; k < starts.size(); k++)
        EXPECT_LT(ends[k].DistanceTo(starts[(k + 1) % starts.size()]), 1e-9) << "loop " << li << " trim " << k;
    }
  }
}

TEST(BrepTopology, ClosedCylinderHasOneSeamWithTwoTrimsOnTheWall) {
  BrepPtr b = Cylinder(2, 3);
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->IsValid());
  EXPECT_TRUE(b->IsSolid());
  EXPECT_EQ(b->FaceCount(), 3);
  EXPECT_EQ(b->EdgeCount(), 3);
  EXPECT_EQ(b->VertexCount(), 2);
  EXPECT_EQ(b->TrimCount(), 6);
  int seams = 0;
  for (int i = 0; i < b->EdgeCount(); i++) {
    const ON_BrepEdge* e = b->Edge(i);
    if (!e->IsSeam()) continue;
    seams++;
    ASSERT_EQ(e->TrimCount(), 2);
    const ON_BrepFace* wall = b->Trim(e->m_ti[0])->Face();
    EXPECT_EQ(wall, b->Trim(e->m_ti[1])->Face());
    EXPECT_EQ(wall->Loop(0)->TrimCount(), 4);
    EXPECT_TRUE(wall->IsClosed(0) || wall->IsClosed(1));
  }
  EXPECT_EQ(seams, 1);
  ExpectOutward(*b, ON_3dPoint(0, 0, 1.5), "cylinder");
}

// Circle edges come out in the host's circle form.
TEST(BrepTopology, CircleEdgesUseTheHostCircleForm) {
  BrepPtr b = Cylinder(2, 3);
  int circles = 0;
  for (int i = 0; i < b->EdgeCount(); i++) {
    const ON_BrepEdge* e = b->Edge(i);
    if (e->IsSeam()) continue;
    circles++;
    const ON_NurbsCurve& c = e->m_curve;
    EXPECT_TRUE(c.IsRational());
    EXPECT_EQ(c.Order(), 3);
    EXPECT_EQ(c.CVCount(), 9);
    ASSERT_EQ(c.KnotCount(), 10);
    const double k[10] = {0, 0, ON_PI / 2, ON_PI / 2, ON_PI, ON_PI, 3 * ON_PI / 2, 3 * ON_PI / 2, 2 * ON_PI, 2 * ON_PI};
    for (int j = 0; j < 10; j++) EXPECT_NEAR(c.Knot(j), k[j], 1e-15);
    for (double t : {0.0, 0.5, 1.0, 1.5, 2.0}) {
      const ON_3dPoint p = c.PointAt(t);
      EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 1e-12);
    }
  }
  EXPECT_EQ(circles, 2);
}

// Surfaces the seat commands build, taken over by a one-face brep.
TEST(BrepCreate, RuledCircleWallIsAValidFaceWithASeam) {
  ON_Circle c(ON_Plane(ON_3dPoint(1, 2, 3), ON_3dVector(0.3, -0.4, 1)), 1.5);
  ON_NurbsSurface* s = Wall(c, 2.0);
  ASSERT_TRUE(s);
  const ON_NurbsSurface original(*s);
  BrepPtr b(ON_Brep::Create(s));
  ASSERT_TRUE(b);
  EXPECT_EQ(s, nullptr);  // taken over
  EXPECT_TRUE(b->IsValid());
  EXPECT_EQ(b->FaceCount(), 1);
  EXPECT_EQ(b->EdgeCount(), 3);
  EXPECT_EQ(b->VertexCount(), 2);
  EXPECT_EQ(b->TrimCount(), 4);
  EXPECT_FALSE(b->IsSolid());
  int seams = 0;
  for (int i = 0; i < b->EdgeCount(); i++) seams += b->Edge(i)->IsSeam() ? 1 : 0;
  EXPECT_EQ(seams, 1);
  // The face keeps the surface and its orientation.
  const ON_BrepFace* f = b->Face(0);
  for (double u : {0.1, 1.0, 2.5, 4.0, 6.0})
    for (double v : {0.0, 0.7, 2.0}) {
      EXPECT_LT(f->PointAt(u, v).DistanceTo(original.PointAt(u, v)), 1e-12);
      EXPECT_LT((f->NormalAt(u, v) - original.NormalAt(u, v)).Length(), 1e-12);
    }
}

TEST(BrepCreate, RevolvedShapesWithSingularSidesAreValid) {
  struct Case {
    const char* name;
    std::function<BrepPtr()> make;
    double volume;
  };
  const Case cases[] = {
      {"revolved sphere", [] { return RevolvedSphere(2.0); }, 4.0 / 3.0 * ON_PI * 8.0},
      {"torus", [] { return Torus(5.0, 1.0); }, 2.0 * ON_PI * ON_PI * 5.0 * 1.0},
  };
  for (const Case& c : cases) {
    BrepPtr b = c.make();
    ASSERT_TRUE(b) << c.name;
    EXPECT_TRUE(b->IsValid()) << c.name;
    EXPECT_TRUE(b->IsSolid()) << c.name;
    EXPECT_EQ(b->FaceCount(), 1) << c.name;
    EXPECT_LT(Rel(std::fabs(b->Volume()), c.volume), 1e-6) << c.name << ": " << b->Volume();
  }
}

// Unclamped knots: the face is clamped at the domain, same points.
TEST(BrepCreate, UnclampedSurfaceKeepsItsShape) {
  ON_NurbsSurface ns(3, false, 4, 3, 6, 4);
  for (int i = 0; i < ns.KnotCount(0); i++) ns.SetKnot(0, i, 0.5 * i);
  for (int i = 0; i < ns.KnotCount(1); i++) ns.SetKnot(1, i, i);
  for (int i = 0; i < 6; i++)
    for (int j = 0; j < 4; j++) ns.SetCV(i, j, ON_3dPoint(i, j, std::sin(i + 2.0 * j)));
  ON_NurbsSurface* s = new ON_NurbsSurface(ns);
  BrepPtr b(ON_Brep::Create(s));
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->IsValid());
  const ON_BrepFace* f = b->Face(0);
  for (double a : {0.0, 0.3, 1.0})
    for (double c : {0.0, 0.6, 1.0}) {
      const double u = ns.Domain(0).ParameterAt(a), v = ns.Domain(1).ParameterAt(c);
      EXPECT_LT(f->PointAt(u, v).DistanceTo(ns.PointAt(u, v)), 1e-12);
    }
}

TEST(BrepCreate, RefusedSurfaceStaysWithTheCaller) {
  ON_NurbsSurface* s = new ON_NurbsSurface();  // empty
  EXPECT_EQ(ON_Brep::Create(s), nullptr);
  EXPECT_NE(s, nullptr);
  delete s;
}

// The layer's NURBS surfaces pass through the engine unchanged.
TEST(BrepBridge, SurfacesRoundTripToRounding) {
  struct Case {
    const char* name;
    ON_NurbsSurface srf;
  };
  std::vector<Case> cases;
  {
    ON_NurbsSurface* w = Wall(ON_Circle(ON_Plane::World_xy, 3.0), 1.0);
    cases.push_back({"rational wall", *w});
    delete w;
  }
  {
    ON_Sphere sp(ON_3dPoint(1, -2, 0.5), 2.5);
    ON_NurbsSurface ns;
    ASSERT_TRUE(sp.GetNurbForm(ns));
    cases.push_back({"rational sphere", ns});
  }
  {
    // Periodic cubic tube: 5 distinct CV columns, 3 repeated.
    ON_NurbsSurface ns(3, false, 4, 2, 8, 2);
    for (int i = 0; i < ns.KnotCount(0); i++) ns.SetKnot(0, i, i - 2.0);
    ns.SetKnot(1, 0, 0.0);
    ns.SetKnot(1, 1, 1.0);
    for (int i = 0; i < 8; i++)
      for (int j = 0; j < 2; j++) {
        const double a = 2 * ON_PI * (i % 5) / 5.0;
        ns.SetCV(i, j, ON_3dPoint(std::cos(a) * (2 + 0.3 * (i % 5)), std::sin(a) * 2, 3.0 * j));
      }
    cases.push_back({"periodic cubic", ns});
  }
  for (const Case& c : cases) {
    ON_NurbsSurface* s = new ON_NurbsSurface(c.srf);
    BrepPtr b(ON_Brep::Create(s));
    ASSERT_TRUE(b) << c.name;
    EXPECT_TRUE(b->IsValid()) << c.name;
    const ON_NurbsSurface* f = ON_NurbsSurface::Cast(b->Face(0)->SurfaceOf());
    ASSERT_TRUE(f) << c.name;
    for (int d = 0; d < 2; d++) {
      EXPECT_EQ(f->Order(d), c.srf.Order(d)) << c.name;
      ASSERT_EQ(f->CVCount(d), c.srf.CVCount(d)) << c.name;
      for (int i = 0; i < c.srf.KnotCount(d); i++) EXPECT_EQ(f->Knot(d, i), c.srf.Knot(d, i)) << c.name;
    }
    EXPECT_EQ(f->IsRational(), c.srf.IsRational()) << c.name;
    const ON_Interval U = c.srf.Domain(0), V = c.srf.Domain(1);
    for (int i = 0; i <= 6; i++)
      for (int j = 0; j <= 4; j++) {
        const double u = U.ParameterAt(i / 6.0), v = V.ParameterAt(j / 4.0);
        EXPECT_LT(f->PointAt(u, v).DistanceTo(c.srf.PointAt(u, v)), 1e-12) << c.name;
        const ON_3dVector n0 = c.srf.NormalAt(u, v);
        EXPECT_LT((f->NormalAt(u, v) - n0).Length(), 1e-12) << c.name;
      }
  }
}

// The engine's periodic surfaces whose first knot is not simple (as raising
// the degree of a periodic circle leaves them) come into the layer's form
// laid out open: number for number as the engine's own open layout
// (SetUNotPeriodic, SetVNotPeriodic) gives them, on the same shape.
TEST(BrepBridge, PeriodicSurfacesWithMultipleKnotsLayOutOpenAsTheEnginesOwn) {
  struct Case {
    const char* name;
    int udeg, vdeg, umult, vmult, uknots, vknots;
    bool uper, vper, rational;
  };
  const Case cases[] = {
      {"u periodic, double knots", 3, 1, 2, 2, 5, 2, true, false, false},
      {"u periodic, triple knots, rational", 3, 2, 3, 3, 4, 2, true, false, true},
      {"both periodic, rational", 2, 3, 2, 3, 4, 3, true, true, true},
      {"v periodic, simple first knot", 1, 3, 2, 1, 2, 7, false, true, false},
  };
  for (const Case& c : cases) {
    // Knots 0, 1, 2, ...; a clamped direction's ends of multiplicity degree + 1.
    auto knots = [](int n, int mult, int deg, bool periodic, TColStd_Array1OfReal& k, TColStd_Array1OfInteger& m) {
      k.Resize(1, n, false);
      m.Resize(1, n, false);
      for (int i = 1; i <= n; i++) k(i) = i - 1.0 + 0.25 * (i % 2), m(i) = mult;
      if (!periodic) m(1) = m(n) = deg + 1;
    };
    TColStd_Array1OfReal uk(1, 1), vk(1, 1);
    TColStd_Array1OfInteger um(1, 1), vm(1, 1);
    knots(c.uknots, c.umult, c.udeg, c.uper, uk, um);
    knots(c.vknots, c.vmult, c.vdeg, c.vper, vk, vm);
    int nu = 0, nv = 0;
    for (int i = 1; i <= c.uknots; i++) nu += um(i);
    for (int i = 1; i <= c.vknots; i++) nv += vm(i);
    nu -= c.uper ? um(c.uknots) : c.udeg + 1;
    nv -= c.vper ? vm(c.vknots) : c.vdeg + 1;
    TColgp_Array2OfPnt poles(1, nu, 1, nv);
    TColStd_Array2OfReal weights(1, nu, 1, nv);
    for (int i = 1; i <= nu; i++)
      for (int j = 1; j <= nv; j++) {
        const double a = 2 * M_PI * i / nu, b = 2 * M_PI * j / nv;
        poles(i, j) = gp_Pnt((3 + std::cos(b) / 3) * std::cos(a), (3 + std::cos(b) / 3) * std::sin(a),
                             c.vper ? std::sin(b) / 3 : j / 7.0);
        weights(i, j) = c.rational ? 1.0 + 0.3 * std::cos(3 * a) + 0.1 * std::sin(b) / 3 : 1.0;
      }
    Handle(Geom_BSplineSurface) s =
        c.rational ? new Geom_BSplineSurface(poles, weights, uk, vk, um, vm, c.udeg, c.vdeg, c.uper, c.vper)
                   : new Geom_BSplineSurface(poles, uk, vk, um, vm, c.udeg, c.vdeg, c.uper, c.vper);
    Handle(Geom_BSplineSurface) open = Handle(Geom_BSplineSurface)::DownCast(s->Copy());
    if (open->IsUPeriodic() && open->UMultiplicity(1) != 1) open->SetUNotPeriodic();
    if (open->IsVPeriodic() && open->VMultiplicity(1) != 1) open->SetVNotPeriodic();
    ON_NurbsSurface got, want;
    ASSERT_TRUE(occt_bridge::FromBSpline(s, got)) << c.name;
    ASSERT_TRUE(occt_bridge::FromBSpline(open, want)) << c.name;
    EXPECT_TRUE(got.IsValid()) << c.name;
    for (int d = 0; d < 2; d++) {
      EXPECT_EQ(got.m_order[d], want.m_order[d]) << c.name;
      EXPECT_EQ(got.m_cv_count[d], want.m_cv_count[d]) << c.name;
      EXPECT_EQ(got.m_knot[d], want.m_knot[d]) << c.name;
    }
    EXPECT_EQ(got.m_is_rat, want.m_is_rat) << c.name;
    EXPECT_EQ(got.m_cv, want.m_cv) << c.name;
    double u0, u1, v0, v1;
    s->Bounds(u0, u1, v0, v1);
    for (int i = 0; i <= 8; i++)
      for (int j = 0; j <= 8; j++) {
        const double u = u0 + (u1 - u0) * i / 8, v = v0 + (v1 - v0) * j / 8;
        const gp_Pnt p = s->Value(u, v);
        EXPECT_LT(got.PointAt(u, v).DistanceTo(ON_3dPoint(p.X(), p.Y(), p.Z())), 1e-12) << c.name;
      }
  }
}

// The circle form passes through the engine as an edge unchanged.
// The faces of a moved shape lie where it was moved to: their NURBS forms
// carry every control point moved and the knots as they were, whether the
// brep is small enough to convert face by face or large enough to convert
// its faces side by side.
TEST(BrepBridge, MovedSplineFacesTakeTheirControlPointsWhereTheyLie) {
  // A quarter turn about Z, then a shift by (1, 2, 3): (x, y, z) goes to
  // (1 - y, 2 + x, 3 + z).
  gp_Trsf turn, shift;
  turn.SetRotation(gp::OZ(), M_PI / 2);
  shift.SetTranslation(gp_Vec(1, 2, 3));
  const TopLoc_Location moved(shift * turn);
  auto place = [](const gp_Pnt& p, bool move) {
    return move ? ON_3dPoint(1 - p.Y(), 2 + p.X(), 3 + p.Z()) : ON_3dPoint(p.X(), p.Y(), p.Z());
  };
  for (int n : {4, 64})  // two nets of 64 x 64 poles are converted side by side
    for (bool move : {false, true}) {
      SCOPED_TRACE(testing::Message() << n << " x " << n << (move ? ", moved" : ", in place"));
      // Two clamped bicubic nets, one beside the other.
      TColStd_Array1OfReal knots(1, n - 2);
      TColStd_Array1OfInteger mults(1, n - 2);
      for (int k = 1; k <= n - 2; k++) knots(k) = k - 1, mults(k) = k == 1 || k == n - 2 ? 4 : 1;
      BRep_Builder bb;
      TopoDS_Compound both;
      bb.MakeCompound(both);
      std::vector<Handle(Geom_BSplineSurface)> nets;
      for (int f = 0; f < 2; f++) {
        TColgp_Array2OfPnt poles(1, n, 1, n);
        for (int i = 1; i <= n; i++)
          for (int j = 1; j <= n; j++) poles(i, j) = gp_Pnt(f * n + i, j, std::sin(0.7 * i) * std::cos(0.4 * j));
        nets.push_back(new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3));
        bb.Add(both, BRepBuilderAPI_MakeFace(nets.back(), 1e-7).Face());
      }
      BrepPtr b(occt_bridge::NewBrep(move ? both.Moved(moved) : both));
      ASSERT_TRUE(b);
      ASSERT_EQ(b->FaceCount(), 2);
      for (int f = 0; f < 2; f++) {
        const ON_NurbsSurface* s = ON_NurbsSurface::Cast(b->Face(f)->SurfaceOf());
        ASSERT_TRUE(s);
        ASSERT_EQ(s->CVCount(0), n);
        ASSERT_EQ(s->CVCount(1), n);
        for (int d = 0; d < 2; d++) {
          EXPECT_EQ(s->Knot(d, 0), 0.0);
          EXPECT_EQ(s->Knot(d, n), n - 3.0);
        }
        double worst = 0;
        for (int i = 0; i < n; i++)
          for (int j = 0; j < n; j++) {
            ON_3dPoint cv;
            ASSERT_TRUE(s->GetCV(i, j, cv));
            worst = std::max(worst, cv.DistanceTo(place(nets[(size_t)f]->Pole(i + 1, j + 1), move)));
          }
        EXPECT_LT(worst, 1e-12) << "face " << f;
      }
    }
}

TEST(BrepBridge, CircleFormRoundTripsThroughAnEdge) {
  const ON_Circle c(ON_Plane(ON_3dPoint(0.5, 0, 1), ON_3dVector(1, 1, 1)), 2.0);
  ON_NurbsCurve form;
  ASSERT_TRUE(c.GetNurbForm(form));
  ON_NurbsSurface* s = Wall(c, 1.0);
  BrepPtr b(ON_Brep::Create(s));
  ASSERT_TRUE(b);
  const ON_BrepEdge* rim = nullptr;
  for (int i = 0; i < b->EdgeCount(); i++)
    if (!b->Edge(i)->IsSeam() && b->Edge(i)->PointAtStart().DistanceTo(form.PointAtStart()) < 1e-9)
      rim = b->Edge(i);
  ASSERT_TRUE(rim);
  const ON_NurbsCurve& e = rim->m_curve;
  EXPECT_EQ(e.Order(), 3);
  EXPECT_EQ(e.CVCount(), 9);
  EXPECT_TRUE(e.IsRational());
  for (int i = 0; i < form.KnotCount(); i++) EXPECT_EQ(e.Knot(i), form.Knot(i));
  for (int i = 0; i <= 16; i++) {
    const double t = 2 * ON_PI * i / 16.0;
    EXPECT_LT(e.PointAt(t).DistanceTo(form.PointAt(t)), 1e-12) << t;
    EXPECT_LT((e.TangentAt(t) - form.TangentAt(t)).Length(), 1e-12) << t;
  }
}

// Closest points classified as face, edge or vertex.
TEST(BrepClosestPoint, ClassifiesFaceEdgeAndVertex) {
  struct Case {
    const char* name;
    int shape;  // 0 box [0,10]^3, 1 cylinder r 5 h 10, 2 sphere r 5
    ON_3dPoint P;
    ON_COMPONENT_INDEX::TYPE type;
    ON_3dPoint foot;
    bool outside = true;  // P outside the solid: the face normal faces it
  };
  const auto F = ON_COMPONENT_INDEX::brep_face, E = ON_COMPONENT_INDEX::brep_edge, V = ON_COMPONENT_INDEX::brep_vertex;
  const Case cases[] = {
      {"above a face", 0, {5, 5, 12}, F, {5, 5, 10}},
      {"inside near a face", 0, {3, 4, 9}, F, {3, 4, 10}, false},
      {"just inside the boundary", 0, {9.99, 5, 12}, F, {9.99, 5, 10}},
      {"foot within tolerance of an edge", 0, {10 - 1e-8, 5, 12}, E, {10, 5, 10}},
      {"beyond an edge", 0, {12, 5, 13}, E, {10, 5, 10}},
      {"on an edge", 0, {10, 5, 10}, E, {10, 5, 10}},
      {"beyond a corner", 0, {12, 13, 11}, V, {10, 10, 10}},
      {"over an edge near its end", 0, {12, 10 - 1e-8, 12}, V, {10, 10, 10}},
      {"beside the cylinder wall", 1, {0, 8, 5}, F, {0, 5, 5}},
      {"over the cylinder seam", 1, {8, 0, 5}, F, {5, 0, 5}},
      {"on the cylinder seam", 1, {5, 0, 2}, F, {5, 0, 2}, false},
      {"beyond the top rim", 1, {0, -8, 13}, E, {0, -5, 10}},
      {"beyond the rim at the seam", 1, {8, 0, 13}, V, {5, 0, 10}},
      {"above the cap", 1, {1, 1, 14}, F, {1, 1, 10}},
      // Over the corner of the cap's plane, outside its trimming circle.
      {"above the cap outside its rim", 1, {4.5, 4.5, 12}, E, {2.5 * std::sqrt(2.0), 2.5 * std::sqrt(2.0), 10}},
      {"above the sphere's pole", 2, {0, 0, 9}, F, {0, 0, 5}},
      {"beside the sphere's seam", 2, {7, 0, 1}, F, {5 * 7 / std::sqrt(50.0), 0, 5 / std::sqrt(50.0)}},
  };
  BrepPtr shapes[3] = {Box({0, 0, 0}, {10, 10, 10}), Cylinder(5, 10), Sphere({0, 0, 0}, 5)};
  for (const Case& c : cases) {
    const ON_Brep& b = *shapes[c.shape];
    ON_COMPONENT_INDEX ci;
    double s = -1, t = -1;
    ON_3dPoint q;
    ASSERT_TRUE(RhinoBrepClosestPoint(b, c.P, &ci, &s, &t, &q)) << c.name;
    EXPECT_EQ(ci.m_type, c.type) << c.name;
    EXPECT_LT(q.DistanceTo(c.foot), 1e-7) << c.name;
    if (ci.m_type == F) {
      const ON_BrepFace* f = b.Face(ci);
      ASSERT_TRUE(f) << c.name;
      EXPECT_LT(f->PointAt(s, t).DistanceTo(c.foot), 1e-7) << c.name;
      // The reported side faces the point when it lies outside.
      if (c.outside) {
        EXPECT_GT(f->NormalAt(s, t) * (c.P - c.foot), 0.0) << c.name;
      }
    } else if (ci.m_type == E) {
      const ON_BrepEdge* e = b.Edge(ci);
      ASSERT_TRUE(e) << c.name;
      EXPECT_LT(e->PointAt(s).DistanceTo(c.foot), 1e-7) << c.name;
    } else {
      ASSERT_TRUE(b.Vertex(ci)) << c.name;
      EXPECT_LT(b.Vertex(ci)->Point().DistanceTo(c.foot), 1e-12) << c.name;
    }
  }
}

TEST(BrepClosestPoint, TiesGoToTheLowestIndex) {
  BrepPtr b = Box({0, 0, 0}, {10, 10, 10});
  ON_COMPONENT_INDEX ci;
  double s, t;
  ASSERT_TRUE(RhinoBrepClosestPoint(*b, ON_3dPoint(5, 5, 5), &ci, &s, &t));
  EXPECT_EQ(ci, ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_face, 0));
  // The maximum distance limits the search.
  EXPECT_FALSE(RhinoBrepClosestPoint(*b, ON_3dPoint(5, 5, 20), &ci, &s, &t, nullptr, 5.0));
  EXPECT_TRUE(RhinoBrepClosestPoint(*b, ON_3dPoint(5, 5, 20), &ci, &s, &t, nullptr, 10.5));
}

// Closest points on faces come from the surface's cached grid and, in a run of
// queries, from a search started at the previous answer. Each walk (points
// stepping along the face at varying heights, with jumps far off and past the
// boundary) is checked against the engine's unseeded search on a one-face
// copy: the same distance within 1e-9 (or closer). The trimmed cap's points
// lie over its disk, where the untrimmed plane and the face agree.
TEST(BrepClosestPoint, FaceQueriesMatchTheEngine) {
  struct Case {
    const char* name;
    BrepPtr brep;
    int face;
    std::function<ON_3dPoint(int)> walk;
  };
  // 50 x 50 bicubic net over [0, 49]^2, height 2 sin(x/5) cos(y/7).
  ON_NurbsSurface* net = new ON_NurbsSurface(3, false, 4, 4, 50, 50);
  for (int d = 0; d < 2; d++)
    for (int i = 0; i < 52; i++) net->m_knot[d][(size_t)i] = std::min(std::max(i - 2, 0), 47);
  for (int i = 0; i < 50; i++)
    for (int j = 0; j < 50; j++) net->SetCV(i, j, ON_3dPoint(i, j, 2 * std::sin(i / 5.0) * std::cos(j / 7.0)));
  ON_Surface* net_srf = net;
  ON_Surface* plane_srf = new ON_PlaneSurface(ON_Plane(ON_3dPoint(1, 2, 3), ON_3dVector(1, 1, 0), ON_3dVector(0, 1, 1)),
                                              ON_Interval(-5, 5), ON_Interval(-4, 6));
  BrepPtr cylinder = Cylinder(5, 10);
  ON_COMPONENT_INDEX cap;
  double s0, t0;
  ASSERT_TRUE(RhinoBrepClosestPoint(*cylinder, ON_3dPoint(1, 1, 14), &cap, &s0, &t0));
  Case cases[] = {
      {"plane", BrepPtr(ON_Brep::Create(plane_srf)), 0,
       [](int k) { return ON_3dPoint(1 + 0.3 * k, 2 - 0.2 * k, (k % 5 == 4) ? 40.0 : 3 + 0.1 * k); }},
      {"bicubic 50 x 50", BrepPtr(ON_Brep::Create(net_srf)), 0,
       [](int k) {
         if (k % 7 == 6) return ON_3dPoint(-3 + 0.5 * k, 55, 9);  // past the boundary
         if (k % 11 == 10) return ON_3dPoint(25, 25, 30);         // far above
         return ON_3dPoint(0.8 * k, 0.6 * k + 3, (k % 2 ? 1.5 : -1.5) + 0.05 * k);
       }},
      {"trimmed cap", BrepPtr(cylinder->Face(cap.m_index)->DuplicateFace()), 0,
       [](int k) { return ON_3dPoint(4 * std::cos(0.4 * k), 3 * std::sin(0.4 * k), 10 + (k % 3) - 1.2); }},
      {"periodic torus", Torus(10, 3), -1,
       [](int k) {
         const double a = 0.35 * k, r = 10 + 5 * std::cos(0.9 * k);
         return ON_3dPoint(r * std::cos(a), r * std::sin(a), 2.5 * std::sin(1.3 * k));
       }},
  };
  ASSERT_EQ(net_srf, nullptr);
  ASSERT_EQ(plane_srf, nullptr);
  for (Case& c : cases)
    for (bool in_run : {false, true}) {
    ASSERT_TRUE(c.brep) << c.name;
    // The second walk inside a run on the (first) face, as an attach turn
    // makes its queries.
    std::optional<ON_ClosestPointRun> run;
    if (in_run) run.emplace(*c.brep->Face(std::max(c.face, 0)));
    for (int k = 0; k < 60; k++) {
      SCOPED_TRACE(in_run ? "in a run" : "no run");
      const ON_3dPoint P = c.walk(k);
      // The torus's faces each answer for themselves; the nearest counts.
      double engine = INFINITY;
      ON_COMPONENT_INDEX ci;
      double s, t;
      ON_3dPoint q;
      ASSERT_TRUE(RhinoBrepClosestPoint(*c.brep, P, &ci, &s, &t, &q)) << c.name << " " << k;
      engine = P.DistanceTo(q);
      double layer = INFINITY;
      for (int fi = 0; fi < c.brep->FaceCount(); fi++) {
        if (c.face >= 0 && fi != c.face) continue;
        const ON_BrepFace* f = c.brep->Face(fi);
        ASSERT_TRUE(f->GetClosestPoint(P, &s, &t)) << c.name << " " << k;
        layer = std::min(layer, P.DistanceTo(f->PointAt(s, t)));
      }
      EXPECT_LE(layer, engine + 1e-9) << c.name << " " << k;
      EXPECT_GE(layer, engine - 1e-7) << c.name << " " << k;
    }
    }
}

// A run trusts its surface's grid only while it lasts: a surface edited
// after the run ended (same object, same address) is sampled afresh, and an
// edit of another surface is seen during a run on the first.
TEST(BrepClosestPoint, ARunTrustsItsGridOnlyWhileItLasts) {
  // 6 x 6 bicubic net over [0, 5]^2 at height 0; a query above the middle
  // lands straight below it.
  auto flat = [] {
    ON_NurbsSurface s(3, false, 4, 4, 6, 6);
    for (int d = 0; d < 2; d++) s.m_knot[d] = {0, 0, 0, 1, 2, 3, 3, 3};
    for (int i = 0; i < 6; i++)
      for (int j = 0; j < 6; j++) s.SetCV(i, j, ON_3dPoint(i, j, 0));
    return s;
  };
  ON_NurbsSurface a = flat(), b = flat();
  const ON_3dPoint P(2.5, 2.5, 10);
  double s, t;
  ASSERT_TRUE(b.GetClosestPoint(P, &s, &t));  // b's grid cached
  {
    const ON_ClosestPointRun run(a);
    ASSERT_TRUE(a.GetClosestPoint(P, &s, &t));
    EXPECT_NEAR(a.PointAt(s, t).z, 0.0, 1e-12);
    // b is not the run's surface: edited, raised by 4 (every control point at z 4,
    // so the surface is the plane z = 4), it answers 6 below P.
    for (int i = 0; i < 6; i++)
      for (int j = 0; j < 6; j++) b.SetCV(i, j, ON_3dPoint(i, j, 4));
    ASSERT_TRUE(b.GetClosestPoint(P, &s, &t));
    EXPECT_NEAR(P.DistanceTo(b.PointAt(s, t)), 6.0, 1e-9);  // 10 - 4
  }
  // a raised by 7 after its run: 3 below P (10 - 7).
  for (int i = 0; i < 6; i++)
    for (int j = 0; j < 6; j++) a.SetCV(i, j, ON_3dPoint(i, j, 7));
  ASSERT_TRUE(a.GetClosestPoint(P, &s, &t));
  EXPECT_NEAR(P.DistanceTo(a.PointAt(s, t)), 3.0, 1e-9);
}

// A run told to start its next query in the wrong valley still answers the
// closest point. A V-shaped valley ruled along y (u 0 to 1: x 0 to 2, z 4
// down to 0; u 1 to 2: x 2 to 5, z 0 up to 4; v 0 to 1: y 0 to 4): from
// P = (2, 2, 3) the left facet's foot (0.8, 2, 2.4) is 3 / sqrt(5) away, the
// right facet's (3.44, 2, 1.92), a local minimum, 1.8.
TEST(BrepClosestPoint, AStartInAnotherValleyStillFindsTheClosestPoint) {
  ON_NurbsSurface valley(3, false, 2, 2, 3, 2);
  valley.m_knot[0] = {0, 1, 2};
  valley.m_knot[1] = {0, 1};
  const double x[3] = {0, 2, 5}, z[3] = {4, 0, 4};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 2; j++) valley.SetCV(i, j, ON_3dPoint(x[i], 4 * j, z[i]));
  const ON_3dPoint P(2, 2, 3);
  const ON_ClosestPointRun run(valley);
  for (int query = 0; query < 2; query++) {
    SCOPED_TRACE(query);
    run.StartNextFrom(1.48, 0.5);  // the right facet's foot
    double s = -1, t = -1;
    ASSERT_TRUE(valley.GetClosestPoint(P, &s, &t));
    EXPECT_NEAR(s, 0.4, 1e-9);
    EXPECT_NEAR(t, 0.5, 1e-9);
    EXPECT_NEAR(P.DistanceTo(valley.PointAt(s, t)), 3 / std::sqrt(5.0), 1e-12);
  }
}

// Seen: on the closed ring Taifeikirk sweeps at size 13 from a flat section
// (one surface of many spans), 87 of 3600 points lying on the ring got a
// closest point up to 0.022 away, and on a band bent by its control a point
// 0.0005 off got one 0.0056 away: the engine's extrema search stops short of
// the minimum along a shallow valley. A point p + h N (p on the face, N its
// unit normal) has a point of the brep within |h|: the answer is no farther.
TEST(BrepClosestPoint, PointsOnAFineRingFindTheirOwnPlace) {
  CRhinoDoc doc;
  std::string err;
  ASSERT_TRUE(RhinoReadDocument(doc, std::string(JCAD_SOURCE_DIR) + "/tests/support/flat-section-ring-of-size-13.jcd", &err))
      << err;
  const ON_Brep* ring = nullptr;
  for (const CRhinoObject* o : doc.Objects())
    if (o && !o->IsDeleted() && ON_Brep::Cast(o->Geometry())) ring = ON_Brep::Cast(o->Geometry());
  ASSERT_NE(ring, nullptr);
  ASSERT_EQ(ring->FaceCount(), 1);
  // The same ring with u and v swapped: the section's corners then lie
  // across u.
  ON_NurbsSurface* turned = new ON_NurbsSurface;
  ASSERT_TRUE(ring->Face(0)->GetNurbForm(*turned));
  ASSERT_TRUE(turned->Transpose());
  std::unique_ptr<ON_Brep> crossed(ON_Brep::Create(turned));
  delete turned;
  ASSERT_NE(crossed, nullptr);
  constexpr int kAcross = 60;
  for (const ON_Brep* shape : {ring, (const ON_Brep*)crossed.get()}) {
    SCOPED_TRACE(shape == ring ? "as swept" : "u and v swapped");
    const ON_BrepFace* face = shape->Face(0);
    int queries = 0;
    for (double h : {0.0, 0.001, -0.001, 0.01, -0.01}) {
      double worst = 0;
      ON_3dPoint worst_at;
      for (int i = 0; i < kAcross; i++)
        for (int j = 0; j < kAcross; j++) {
          const double u = face->Domain(0).ParameterAt((i + 0.37) / kAcross);
          const double v = face->Domain(1).ParameterAt((j + 0.61) / kAcross);
          ON_3dPoint p;
          ON_3dVector su, sv;
          ASSERT_TRUE(face->Ev1Der(u, v, p, su, sv));
          ON_3dVector n = ON_CrossProduct(su, sv);
          if (!n.Unitize()) continue;
          const ON_3dPoint P = p + n * h;
          ON_3dPoint q;
          ASSERT_TRUE(RhinoBrepClosestPoint(*shape, P, nullptr, nullptr, nullptr, &q));
          queries++;
          const double over = P.DistanceTo(q) - std::fabs(h);
          if (over > worst) worst = over, worst_at = P;
        }
      EXPECT_LE(worst, 1e-9) << "offset " << h << " at " << worst_at.x << ", " << worst_at.y << ", " << worst_at.z;
    }
    EXPECT_GT(queries, 5 * kAcross * kAcross - 50);
  }
}

// Copies and transforms keep every index.
TEST(BrepCopy, DuplicateKeepsIndices) {
  for (auto& b : {Box({0, 0, 0}, {1, 2, 3}), Cylinder(2, 3), Torus(4, 1)}) {
    BrepPtr d(b->Duplicate());
    ASSERT_EQ(d->FaceCount(), b->FaceCount());
    ASSERT_EQ(d->EdgeCount(), b->EdgeCount());
    ASSERT_EQ(d->VertexCount(), b->VertexCount());
    ASSERT_EQ(d->TrimCount(), b->TrimCount());
    for (int i = 0; i < b->VertexCount(); i++) EXPECT_EQ(d->Vertex(i)->Point(), b->Vertex(i)->Point());
    for (int i = 0; i < b->EdgeCount(); i++) {
      EXPECT_EQ(d->Edge(i)->PointAt(d->Edge(i)->Domain().Mid()), b->Edge(i)->PointAt(b->Edge(i)->Domain().Mid()));
      EXPECT_EQ(d->Edge(i)->m_vi[0], b->Edge(i)->m_vi[0]);
      EXPECT_EQ(d->Edge(i)->Brep(), d.get());
    }
    for (int i = 0; i < b->FaceCount(); i++) EXPECT_EQ(FaceMid(d->Face(i)), FaceMid(b->Face(i)));
    for (int i = 0; i < b->TrimCount(); i++) {
      EXPECT_EQ(d->Trim(i)->m_ei, b->Trim(i)->m_ei);
      EXPECT_EQ(d->Trim(i)->Face(), d->Face(b->Trim(i)->m_fi));
    }
    // The copy is independent of its source.
    const ON_3dPoint m = FaceMid(b->Face(0));
    ASSERT_TRUE(d->Transform(ON_Xform::TranslationTransformation(1, 0, 0)));
    EXPECT_EQ(FaceMid(b->Face(0)), m);
    EXPECT_LT(FaceMid(d->Face(0)).DistanceTo(m + ON_3dVector(1, 0, 0)), 1e-12);
  }
}

// Symptom: reading twenty offsets of rational B-spline faces (the Import of a
// BREP file, or every Open of a document holding them) took 3.4-3.7 s of CPU
// where it had taken 0.3 s: each face's checked NURBS form was made (fitted
// and checked on 200 x 200 points) as the brep was read. A brep read, a copy
// of it and a turned copy hold none yet; asked for, from four threads at
// once, each is made once and lies on its face's offset surface (the
// engine's, a reversed face's turned in u) within 1e-7 of the face's size on
// a grid between the check's points; the copy's and the turned copy's are
// then the original's, copied and turned.
TEST(BrepOffsetForms, AreMadeWhenFirstAskedForOnceAndCarriedByCopiesAndMoves) {
  TopoDS_Shape shape;
  BRep_Builder bb;
  ASSERT_TRUE(BRepTools::Read(shape, (std::string(JCAD_SOURCE_DIR) + "/tests/support/twenty-offset-faces.brep").c_str(),
                              bb));
  BrepPtr b(occt_bridge::NewBrep(shape));
  ASSERT_TRUE(b);
  ASSERT_EQ(b->FaceCount(), 20);
  BrepPtr copy(b->Duplicate());
  BrepPtr turned(b->Duplicate());
  ON_Xform xf = ON_Xform::RotationTransformation(0.7, ON_3dVector(0.2, 0.3, 1), ON_3dPoint(1, -2, 0.5));
  xf = ON_Xform::TranslationTransformation(3, 1, -2) * xf;
  ASSERT_TRUE(turned->Transform(xf));
  for (const ON_Brep* r : {b.get(), copy.get(), turned.get()})
    for (int i = 0; i < r->FaceCount(); i++) EXPECT_TRUE(r->Face(i)->m_srf.Pending()) << i;

  std::vector<const ON_Surface*> seen[4];
  std::vector<std::thread> askers;
  for (auto& mine : seen)
    askers.emplace_back([&b, &mine] {
      for (int i = 0; i < b->FaceCount(); i++) mine.push_back(b->Face(i)->SurfaceOf());
    });
  for (std::thread& t : askers) t.join();
  for (int k = 1; k < 4; k++) EXPECT_EQ(seen[k], seen[0]);

  for (int fi = 0; fi < b->FaceCount(); fi++) {
    SCOPED_TRACE(fi);
    const TopoDS_Face face = occt_bridge::Face(*b, fi);
    const ON_NurbsSurface* ns = ON_NurbsSurface::Cast(b->Face(fi)->SurfaceOf());
    ASSERT_TRUE(ns && ns->IsValid());
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    const Handle(Geom_Surface) exact = BRep_Tool::Surface(face);
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    // 97 x 97 points, none on the check's 200 x 200 grid.
    constexpr int kSide = 97;
    std::vector<std::pair<ON_3dPoint, gp_Pnt>> pairs;
    ON_BoundingBox box;
    for (int i = 0; i < kSide; i++)
      for (int j = 0; j < kSide; j++) {
        const double u = u0 + (u1 - u0) * (i + 0.29) / kSide, v = v0 + (v1 - v0) * (j + 0.53) / kSide;
        pairs.push_back({ns->PointAt(u, v), exact->Value(reversed ? u0 + u1 - u : u, v)});
        box.Set(pairs.back().first, true);
      }
    const double tol = 1e-7 * box.Diagonal().Length();
    double worst = 0;
    for (const auto& [p, q] : pairs) worst = std::max(worst, p.DistanceTo(occt_bridge::FromPnt(q)));
    EXPECT_LE(worst, tol);

    ON_NurbsSurface moved(*ns);
    ASSERT_TRUE(moved.Transform(xf));
    const ON_NurbsSurface* c = ON_NurbsSurface::Cast(copy->Face(fi)->SurfaceOf());
    const ON_NurbsSurface* t = ON_NurbsSurface::Cast(turned->Face(fi)->SurfaceOf());
    ASSERT_TRUE(c && t);
    EXPECT_NE(c, ns);
    EXPECT_EQ(c->m_cv, ns->m_cv);
    EXPECT_EQ(t->m_cv, moved.m_cv);
    EXPECT_EQ(t->m_knot[0], ns->m_knot[0]);
    EXPECT_EQ(t->m_knot[1], ns->m_knot[1]);
  }
}

TEST(BrepTransform, ScalesAndMirrorsStayValidAndOutward) {
  struct Case {
    const char* name;
    ON_Xform xf;
  };
  ON_Xform mirror;
  mirror.Mirror(ON_3dPoint(1, 0, 0), ON_3dVector(1, 0.5, 0));
  const ON_Plane tilted(ON_3dPoint(0.5, 0.5, 0), ON_3dVector(0.2, 0.3, 1));
  const Case cases[] = {
      {"translation", ON_Xform::TranslationTransformation(1, -2, 3)},
      {"rotation", ON_Xform::RotationTransformation(0.7, ON_3dVector(1, 1, 0), ON_3dPoint(1, 0, 0))},
      {"uniform scale", ON_Xform::ScaleTransformation(ON_3dPoint(1, 1, 1), 2.5)},
      {"axis scale", ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 2, 0.5, 3)},
      {"plane scale", ON_Xform::ScaleTransformation(tilted, 1.5, 1, 0.25)},
      {"mirror", mirror},
      {"scale -1 in one axis", ON_Xform::ScaleTransformation(tilted, -1, 1, 1)},
      {"mirror and stretch", ON_Xform::ScaleTransformation(ON_Plane::World_xy, 2, -1, 1)},
  };
  struct Shape {
    const char* name;
    std::function<BrepPtr()> make;
    ON_3dPoint inside;
    double volume;
  };
  const Shape shapes[] = {
      {"box", [] { return Box({0, 0, 0}, {1, 2, 3}); }, {0.5, 1, 1.5}, 6.0},
      {"cylinder", [] { return Cylinder(2, 3); }, {0, 0, 1.5}, 12 * ON_PI},
      {"sphere", [] { return Sphere({1, 1, 1}, 2); }, {1, 1, 1}, 32.0 / 3.0 * ON_PI},
  };
  for (const Shape& sh : shapes)
    for (const Case& c : cases) {
      const std::string what = std::string(sh.name) + " / " + c.name;
      BrepPtr b = sh.make();
      BrepPtr original(b->Duplicate());
      ASSERT_TRUE(b->Transform(c.xf)) << what;
      EXPECT_TRUE(b->IsValid()) << what;
      EXPECT_TRUE(b->IsSolid()) << what;
      ASSERT_EQ(b->VertexCount(), original->VertexCount()) << what;
      for (int i = 0; i < b->VertexCount(); i++)
        EXPECT_LT(b->Vertex(i)->Point().DistanceTo(c.xf * original->Vertex(i)->Point()), 1e-9) << what;
      const double det = std::fabs(c.xf.Determinant());
      EXPECT_LT(Rel(b->Volume(), sh.volume * det), 1e-6) << what << ": " << b->Volume();
      ExpectOutward(*b, c.xf * sh.inside, what);
    }
}

TEST(BrepTransform, RefusesNonFiniteAndSingularMaps) {
  BrepPtr b = Box({0, 0, 0}, {1, 1, 1});
  const ON_3dPoint v0 = b->Vertex(0)->Point();
  ON_Xform bad = ON_Xform::TranslationTransformation(1, 0, 0);
  bad.m_xform[0][3] = NAN;
  EXPECT_FALSE(b->Transform(bad));
  EXPECT_FALSE(b->Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 1, 1, 0)));
  EXPECT_EQ(b->Vertex(0)->Point(), v0);
  EXPECT_TRUE(b->IsValid());
}

// The direct solids: open and one-capped walls, a downward cylinder and a
// sheared box with planar sides.
TEST(BrepMake, CylindersAndHexahedra) {
  const ON_Circle base(ON_Plane::World_xy, 2);
  BrepPtr wall(ON_BrepCylinder(ON_Cylinder(base, 3), false, false));
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->FaceCount(), 1);
  EXPECT_FALSE(wall->IsSolid());
  BrepPtr cup(ON_BrepCylinder(ON_Cylinder(base, 3), true, false));
  ASSERT_TRUE(cup);
  EXPECT_EQ(cup->FaceCount(), 2);
  EXPECT_TRUE(cup->IsValid());
  EXPECT_FALSE(cup->IsSolid());
  BrepPtr down(ON_BrepCylinder(ON_Cylinder(base, -2), true, true));
  ASSERT_TRUE(down);
  EXPECT_TRUE(down->IsSolid());
  EXPECT_LT(Rel(down->Volume(), 8 * ON_PI), 1e-9);
  ON_BoundingBox bb;
  ASSERT_TRUE(down->GetTightBoundingBox(bb));
  EXPECT_NEAR(bb.m_min.z, -2, 1e-12);
  EXPECT_NEAR(bb.m_max.z, 0, 1e-12);
  ExpectOutward(*down, ON_3dPoint(0, 0, -1), "downward cylinder");
  const ON_3dPoint c[8] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0.5, 0, 1}, {2.5, 0, 1}, {2.5, 1, 1}, {0.5, 1, 1}};
  BrepPtr sheared(ON_BrepBox(c));
  ASSERT_TRUE(sheared);
  EXPECT_TRUE(sheared->IsValid());
  EXPECT_TRUE(sheared->IsSolid());
  EXPECT_EQ(sheared->FaceCount(), 6);
  EXPECT_LT(Rel(sheared->Volume(), 2.0), 1e-9);
  ExpectOutward(*sheared, ON_3dPoint(1.25, 0.5, 0.5), "sheared box");
  EXPECT_EQ(ON_BrepCylinder(ON_Cylinder(ON_Circle(ON_Plane::World_xy, 0), 1), true, true), nullptr);
}

TEST(BrepMassProperties, ExactShapesToOnePartInAMillion) {
  struct Case {
    const char* name;
    std::function<BrepPtr()> make;
    double volume, area;
  };
  const Case cases[] = {
      {"box", [] { return Box({-1, 0, 2}, {1, 2, 5}); }, 12.0, 2 * (4 + 6 + 6)},
      {"cylinder", [] { return Cylinder(2, 3); }, 12 * ON_PI, 2 * ON_PI * 2 * 3 + 2 * ON_PI * 4},
      {"sphere", [] { return Sphere({3, 0, 0}, 3); }, 36 * ON_PI, 36 * ON_PI},
      {"rational torus", [] { return Torus(5, 1); }, 10 * ON_PI * ON_PI, 20 * ON_PI * ON_PI},
      {"rational sphere", [] { return RevolvedSphere(3); }, 36 * ON_PI, 36 * ON_PI},
  };
  for (const Case& c : cases) {
    BrepPtr b = c.make();
    ASSERT_TRUE(b) << c.name;
    EXPECT_LT(Rel(b->Volume(), c.volume), 1e-6) << c.name << ": " << b->Volume();
    EXPECT_LT(Rel(b->Area(), c.area), 1e-6) << c.name << ": " << b->Area();
  }
  BrepPtr s = Sphere({3, -1, 2}, 3);
  EXPECT_LT(s->Centroid().DistanceTo(ON_3dPoint(3, -1, 2)), 1e-9);
}

TEST(BrepBoxes, TightBoxIsTheExactExtent) {
  ON_BoundingBox bb;
  BrepPtr s = Sphere({1, 2, 3}, 2);
  ASSERT_TRUE(s->GetTightBoundingBox(bb));
  EXPECT_LT(bb.m_min.DistanceTo(ON_3dPoint(-1, 0, 1)), 1e-9);
  EXPECT_LT(bb.m_max.DistanceTo(ON_3dPoint(3, 4, 5)), 1e-9);
  BrepPtr t = Torus(5, 1);
  ASSERT_TRUE(t->GetTightBoundingBox(bb));
  EXPECT_LT(bb.m_min.DistanceTo(ON_3dPoint(-6, -6, -1)), 1e-7);
  EXPECT_LT(bb.m_max.DistanceTo(ON_3dPoint(6, 6, 1)), 1e-7);
  // After a transform the box follows.
  t->Transform(ON_Xform::TranslationTransformation(0, 0, 10));
  ASSERT_TRUE(t->GetTightBoundingBox(bb));
  EXPECT_NEAR(bb.m_min.z, 9, 1e-7);
}

// The box of every face's points on an n x n grid of its domain: inside the
// extent, and short of it by at most the grid's sag.
ON_BoundingBox DenseBox(const ON_Brep& b, int n) {
  ON_BoundingBox box;
  for (int f = 0; f < b.FaceCount(); f++) {
    const ON_BrepFace* face = b.Face(f);
    const ON_Interval d0 = face->Domain(0), d1 = face->Domain(1);
    for (int i = 0; i <= n; i++)
      for (int j = 0; j <= n; j++)
        box.Set(face->PointAt(d0.ParameterAt((double)i / n), d1.ParameterAt((double)j / n)), box.IsValid());
  }
  return box;
}

// Seen: with the sign of the box's Newton step flipped by hand every box
// test still passed, as the sphere's and the torus's extremes lay on the
// sample grid. Here they fall between its lines: a torus turned off its
// axes and a bumpy B-spline face.
TEST(BrepBoxes, TightBoxFindsExtremesBetweenTheSampleGrid) {
  const ON_3dVector turn_axis(1, 2, 0.5);
  const double turn = 0.7;
  BrepPtr torus = Torus(5, 1);
  ASSERT_TRUE(torus->Transform(ON_Xform::RotationTransformation(turn, turn_axis, ON_3dPoint(0, 0, 0))));
  // Bicubic, 6 x 6 points a unit apart with heights between -1 and 1.2:
  // bumps whose tops lie inside the spans.
  ON_NurbsSurface* bumps = new ON_NurbsSurface(3, false, 4, 4, 6, 6);
  bumps->m_knot[0] = bumps->m_knot[1] = {0, 0, 0, 1, 2, 3, 3, 3};
  const double heights[6][6] = {{0, 0.2, 0.1, -0.3, 0, 0.1},   {0.1, 1.2, -0.4, 0.9, -0.2, 0},
                                {0, -0.6, 0.7, -1.0, 0.8, 0.2}, {-0.1, 0.9, -0.5, 1.1, -0.7, 0},
                                {0.2, -0.3, 0.6, -0.8, 0.4, -0.1}, {0, 0.1, -0.2, 0.3, 0, 0.1}};
  for (int i = 0; i < 6; i++)
    for (int j = 0; j < 6; j++) bumps->SetCV(i, j, ON_3dPoint(i, j * 1.3, heights[i][j]));
  BrepPtr face(ON_Brep::Create(bumps));
  delete bumps;  // null when taken over
  ASSERT_TRUE(face);
  // Seen: with the steps across a closed side clamped by hand, every box
  // test still passed (the grid's copies of a seam point on both sides were
  // both searched from). Closed in u (40 spans, the first and last columns
  // the same): a ring of radius 10 to 31 about the x axis, flat at x = 0 but
  // for three raised control points. On the seam (column 0 = 42, row 21)
  // x = 1.5: the seam's grid point has x = 1.5 x 2/3 = 1; a hill (31, 31)
  // of 2.7 tops at the grid point (30, 30) with 2.7 x 4/9 = 1.2; the point
  // before the seam (41, 21) is 3. The top lies 0.31 before the seam's end,
  // off the grid, and the seam's end point is no start (the hill's grid
  // point beside it is higher): only a search from the seam's first side,
  // going on across the seam, reaches it.
  const int spans = 40, cvs = spans + 3;
  ON_NurbsSurface* seam = new ON_NurbsSurface(3, false, 4, 4, cvs, cvs);
  seam->m_knot[0] = seam->m_knot[1] = bfx::ClampedCubicKnots(cvs);
  for (int i = 0; i < cvs; i++)
    for (int j = 0; j < cvs; j++) {
      const double a = 2 * ON_PI * (i % (cvs - 1)) / (cvs - 1), rho = 10 + 0.5 * j;
      double x = 0;
      if (j == 21 && (i == 0 || i == cvs - 1)) x = 1.5;  // the seam
      if (j == 21 && i == cvs - 2) x = 3;                // before the seam
      if (j == 31 && i == 31) x = 2.7;                   // the hill
      seam->SetCV(i, j, ON_3dPoint(x, rho * std::cos(a), rho * std::sin(a)));
    }
  BrepPtr closed(ON_Brep::Create(seam));
  delete seam;  // null when taken over
  ASSERT_TRUE(closed);
  const struct {
    const char* what;
    const ON_Brep* brep;
    double sag;  // the dense grid's shortfall: radius x (half step)² / 2
  } rows[] = {
      {"turned torus", torus.get(), 6 * 0.5 * std::pow(ON_PI / 600, 2)},  // 2 pi over 600 steps, radius 6
      // second derivatives below 60 per unit parameter², half steps of 3 / 1200
      {"bumpy B-spline face", face.get(), 60 * 0.5 * std::pow(3.0 / 1200, 2)},
      // second derivatives below 20 per unit parameter², half steps of 40 / 1200
      {"top just before a closed seam's end", closed.get(), 20 * 0.5 * std::pow(40.0 / 1200, 2)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ON_BoundingBox bb;
    ASSERT_TRUE(r.brep->GetTightBoundingBox(bb));
    const ON_BoundingBox dense = DenseBox(*r.brep, 600);
    for (int k = 0; k < 3; k++) {
      EXPECT_LE(bb.m_min[k], dense.m_min[k] + 1e-12) << k;
      EXPECT_GE(bb.m_max[k], dense.m_max[k] - 1e-12) << k;
      EXPECT_NEAR(bb.m_min[k], dense.m_min[k], r.sag) << k;
      EXPECT_NEAR(bb.m_max[k], dense.m_max[k], r.sag) << k;
    }
  }
  // The top by hand: on the last span (u = 39 + t) the two last columns'
  // functions are (1 + 3t + 3t² - 7t³) / 4 and t³, so row 21 (2/3 at
  // v = 20) has x = 2/3 F with F = 3 (1 + 3t + 3t² - 7t³) / 4 + 1.5 t³
  // = 3/4 + 9/4 t + 9/4 t² - 15/4 t³, largest where F' = 0, i.e.
  // 5t² - 2t - 1 = 0: t = (1 + sqrt 6) / 5 = 0.6899, F = 2.1418.
  {
    const double t = (1 + std::sqrt(6.0)) / 5, f = 0.75 + 2.25 * t + 2.25 * t * t - 3.75 * t * t * t;
    ON_BoundingBox bb;
    ASSERT_TRUE(closed->GetTightBoundingBox(bb));
    EXPECT_NEAR(bb.m_max.x, 2.0 / 3 * f, 1e-9);
    EXPECT_NEAR(bb.m_min.x, 0, 1e-12);
  }
  // The torus's closed form: about the axis n the extent along k is
  // R sqrt(1 - n_k²) + r either side of the centre.
  ON_3dVector n(0, 0, 1);
  n.Transform(ON_Xform::RotationTransformation(turn, turn_axis, ON_3dPoint(0, 0, 0)));
  ON_BoundingBox bb;
  ASSERT_TRUE(torus->GetTightBoundingBox(bb));
  for (int k = 0; k < 3; k++) {
    const double half = 5 * std::sqrt(1 - n[k] * n[k]) + 1;
    EXPECT_NEAR(bb.m_min[k], -half, 1e-7) << k;
    EXPECT_NEAR(bb.m_max[k], half, 1e-7) << k;
  }
}

// The reach along the unit vector e of a sphere r about the origin less
// holes r a right through it along unit axes at right angles: the sphere's
// point r e where no hole takes it, else (one hole's axis d within a / r of
// e) the hole's rim, the circle sqrt(r² - a²) along d, at its point towards
// e: sqrt(r² - a²) |e.d| + a |e - (e.d) d|. Nothing else reaches as far
// (another hole's rim at most sqrt(r² - a²) a / r + a, the walls peak on
// their rims or where they meet, within a sqrt 2 of the centre). False
// where that rim point lies in another hole (not this closed form).
bool DrilledBeadReach(double r, double a, const std::vector<ON_3dVector>& holes, const ON_3dVector& e, double* reach) {
  auto in = [&](const ON_3dPoint& p, const ON_3dVector& d) {
    const ON_3dVector v = p - ON_3dPoint(0, 0, 0);
    return (v - (v * d) * d).Length() < a;
  };
  const ON_3dPoint top = ON_3dPoint(0, 0, 0) + r * e;
  for (const ON_3dVector& d : holes) {
    if (!in(top, d)) continue;
    const double c = e * d, along = std::sqrt(r * r - a * a);
    ON_3dVector across = e - c * d;
    const double s = across.Length();
    across = s > 0 ? across / s : ON_CrossProduct(d, std::fabs(d.x) < 0.9 ? ON_3dVector(1, 0, 0) : ON_3dVector(0, 1, 0)).UnitVector();
    const ON_3dPoint rim = ON_3dPoint(0, 0, 0) + (c < 0 ? -along : along) * d + a * across;
    for (const ON_3dVector& other : holes)
      if (&other != &d && in(rim, other)) return false;
    *reach = along * std::fabs(c) + a * s;
    return true;
  }
  *reach = r;
  return true;
}

// Seen: a bead (a sphere r 4) drilled along y by a hole r 0.5, its sphere's
// axis z, kept Kloudridir busy 31 s, and one drilled along x and y by holes
// r 1 kept every box command busy for minutes: their extremes in y (and x)
// lie all along a hole's rim, and the search halved the pieces the rim
// crosses without end where the slope across them pointed neither along u
// nor along v. And with the faces' trims ignored (the hole's middle, 0.031
// further, taken for the extreme) no test failed. Each bead, as read and
// turned about several axes, has the box of its closed form: the rims'
// where a hole runs along or near an axis.
TEST(BrepBoxes, DrilledBeadsHaveTheirBoxInClosedForm) {
  constexpr double kRimTolerance = 1.2e-7;  // the fixtures' rims' edge tolerance
  const struct {
    const char* file;
    double hole;  // radius
    std::vector<ON_3dVector> axes;
  } beads[] = {
      {"bead-drilled-along-y.brep", 0.5, {ON_3dVector(0, 1, 0)}},
      {"bead-drilled-crosswise.brep", 1, {ON_3dVector(1, 0, 0), ON_3dVector(0, 1, 0)}},
  };
  const struct {
    double degrees;
    ON_3dVector axis;
  } turns[] = {
      {0, {0, 0, 1}},    {20, {0, 0, 1}},  {45, {0, 0, 1}},
      {30, {0, 1, 0}},   // the hole along y stays there, the sphere's own axis turned off z
      {90, {1, 0, 0}},   // the hole along y now along z, through the sphere's poles' axis
      {90, {0, 0, 1}},   // a hole along x now along y
      {3, {1, 0, 1}},    // holes just off the axes: the extremes single points of the rims
      {40, {1, 2, 0.5}},
  };
  for (const auto& b : beads) {
    TopoDS_Shape shape;
    BRep_Builder builder;
    ASSERT_TRUE(BRepTools::Read(shape, (std::string(JCAD_SOURCE_DIR) + "/tests/support/" + b.file).c_str(), builder))
        << b.file;
    for (const auto& t : turns) {
      SCOPED_TRACE(std::string(b.file) + ", turned " + std::to_string(t.degrees));
      BrepPtr bead(occt_bridge::NewBrep(shape));
      ASSERT_TRUE(bead);
      const ON_Xform turn = ON_Xform::RotationTransformation(t.degrees * ON_PI / 180, t.axis, ON_3dPoint(0, 0, 0));
      ASSERT_TRUE(bead->Transform(turn));
      std::vector<ON_3dVector> axes;
      for (ON_3dVector d : b.axes) {
        d.Transform(turn);
        axes.push_back(d.UnitVector());
      }
      // Every face's search ends by its bounds (none runs past its limit of
      // halvings to the grid of samples).
      for (TopExp_Explorer fx(occt_bridge::Shape(*bead), TopAbs_FACE); fx.More(); fx.Next()) {
        const TopoDS_Face& f = TopoDS::Face(fx.Current());
        if (BRepAdaptor_Surface(f, false).GetType() == GeomAbs_Plane) continue;
        const brepext::FaceRegion region(f);
        Bnd_Box box;
        EXPECT_TRUE(brepext::AddNetExtent(BRepAdaptor_Surface(f, true), box, &region));
      }
      ON_BoundingBox bb;
      ASSERT_TRUE(bead->GetTightBoundingBox(bb));
      for (int k = 0; k < 3; k++)
        for (double sign : {1.0, -1.0}) {
          ON_3dVector e(0, 0, 0);
          e[k] = sign;
          double reach = 0;
          ASSERT_TRUE(DrilledBeadReach(4, b.hole, axes, e, &reach)) << k;
          // The rims are the engine's intersection curves, within their
          // tolerance of the exact ones.
          EXPECT_NEAR(sign > 0 ? bb.m_max[k] : -bb.m_min[k], reach, kRimTolerance) << k << " " << sign;
        }
    }
  }
}

TEST(BrepText, SerializeRoundTripsExactly) {
  for (auto& b : {Box({0.1, 0.2, 0.3}, {1.0 / 3, 2.0 / 7, 0.7}), Torus(5.1, 0.7)}) {
    const std::string text = b->Serialize();
    ASSERT_FALSE(text.empty());
    BrepPtr r(ON_Brep::Deserialize(text));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->FaceCount(), b->FaceCount());
    ASSERT_EQ(r->VertexCount(), b->VertexCount());
    for (int i = 0; i < b->VertexCount(); i++) EXPECT_EQ(r->Vertex(i)->Point(), b->Vertex(i)->Point());
    for (int i = 0; i < b->FaceCount(); i++) {
      const ON_NurbsSurface* x = ON_NurbsSurface::Cast(b->Face(i)->SurfaceOf());
      const ON_NurbsSurface* y = ON_NurbsSurface::Cast(r->Face(i)->SurfaceOf());
      ASSERT_TRUE(x && y);
      EXPECT_EQ(x->m_cv, y->m_cv);
      EXPECT_EQ(x->m_knot[0], y->m_knot[0]);
      EXPECT_EQ(x->m_knot[1], y->m_knot[1]);
    }
    for (int i = 0; i < b->EdgeCount(); i++) EXPECT_EQ(r->Edge(i)->m_curve.m_cv, b->Edge(i)->m_curve.m_cv);
    EXPECT_EQ(r->Volume(), b->Volume());
  }
}

TEST(BrepText, DamagedTextIsRefused) {
  BrepPtr b = Box({0, 0, 0}, {1, 1, 1});
  const std::string text = b->Serialize();
  EXPECT_EQ(ON_Brep::Deserialize(""), nullptr);
  EXPECT_EQ(ON_Brep::Deserialize("not a brep"), nullptr);
  EXPECT_EQ(ON_Brep::Deserialize(text.substr(0, text.size() / 2)), nullptr);
  std::string bad = text;
  bad[text.size() / 2] = '#';
  EXPECT_EQ(ON_Brep::Deserialize(bad), nullptr);
}

TEST(BrepFaces, FaceBrepFormLoopCurveAndFlip) {
  BrepPtr b = Box({0, 0, 0}, {2, 4, 6});
  for (int i = 0; i < b->FaceCount(); i++) {
    const ON_BrepFace* f = b->Face(i);
    BrepPtr one(f->DuplicateFace());
    ASSERT_TRUE(one);
    EXPECT_EQ(one->FaceCount(), 1);
    EXPECT_TRUE(one->IsValid());
    const ON_BrepFace* g = one->Face(0);
    EXPECT_LT((g->NormalAt(g->Domain(0).Mid(), g->Domain(1).Mid()) -
               f->NormalAt(f->Domain(0).Mid(), f->Domain(1).Mid())).Length(), 1e-12);
    // The outer loop's curve is centred on the face.
    std::unique_ptr<ON_Curve> loop(b->Loop3dCurve(*f->Loop(0)));
    ASSERT_TRUE(loop);
    EXPECT_TRUE(loop->IsClosed());
    EXPECT_LT(loop->BoundingBox().Center().DistanceTo(FaceMid(f)), 1e-12);
  }
  BrepPtr flipped(b->Duplicate());
  ASSERT_TRUE(flipped->Flip());
  for (int i = 0; i < b->FaceCount(); i++) {
    const ON_BrepFace *f = b->Face(i), *g = flipped->Face(i);
    const ON_3dPoint p = FaceMid(f);
    double s, t;
    ASSERT_TRUE(g->GetClosestPoint(p, &s, &t));
    EXPECT_LT((g->NormalAt(s, t) + f->NormalAt(f->Domain(0).Mid(), f->Domain(1).Mid())).Length(), 1e-12);
  }
  // A plain surface's brep form.
  ON_PlaneSurface ps(ON_Plane::World_xy, ON_Interval(0, 2), ON_Interval(0, 3));
  BrepPtr pb(ps.BrepForm());
  ASSERT_TRUE(pb);
  EXPECT_EQ(pb->FaceCount(), 1);
  EXPECT_EQ(pb->EdgeCount(), 4);
  EXPECT_NEAR(pb->Area(), 6.0, 1e-12);
}

// ---------------------------------------------------------------- work side by side

using Bounds = std::vector<std::pair<size_t, size_t>>;

// The pieces a run hands out, sorted, with whether every item was handed
// out exactly once.
struct Handed {
  bool ok = false;
  Bounds bounds;
  bool each_once = false;
};

Handed RunPieces(size_t n, size_t piece) {
  Handed h;
  std::mutex m;
  std::vector<std::atomic<int>> seen(n);
  h.ok = side_by_side::InPieces(n, piece, [&](size_t from, size_t to) {
    for (size_t k = from; k < to; k++) seen[k]++;
    std::lock_guard<std::mutex> lock(m);
    h.bounds.emplace_back(from, to);
    return true;
  });
  std::sort(h.bounds.begin(), h.bounds.end());
  h.each_once = std::all_of(seen.begin(), seen.end(), [](const std::atomic<int>& c) { return c == 1; });
  return h;
}

// The engine's parallel loop on its own pool of threads (true) or on its
// task scheduler's where it has one (false), while it lives.
class EngineThreads {
 public:
  explicit EngineThreads(bool own_pool) : m_was(OSD_Parallel::ToUseOcctThreads()) {
    OSD_Parallel::SetUseOcctThreads(own_pool);
  }
  ~EngineThreads() { OSD_Parallel::SetUseOcctThreads(m_was); }

 private:
  bool m_was;
};

TEST(SideBySide, PiecesCoverTheRangeOnceInBoundsSetByCountAndSizeAlone) {
  // n, piece, the pieces [from, to) by hand.
  const struct {
    size_t n, piece;
    Bounds want;
  } cases[] = {
      {0, 4, {}},
      {1, 4, {{0, 1}}},
      {4, 4, {{0, 4}}},
      {3, 0, {{0, 1}, {1, 2}, {2, 3}}},  // a piece of 0 counts as 1
      {10, 3, {{0, 3}, {3, 6}, {6, 9}, {9, 10}}},
      {12, 4, {{0, 4}, {4, 8}, {8, 12}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << ", piece " << c.piece);
    const Handed h = RunPieces(c.n, c.piece);
    EXPECT_TRUE(h.ok);
    EXPECT_TRUE(h.each_once);
    EXPECT_EQ(h.bounds, c.want);
  }
  // Run again from inside each of 64 pieces, whose run holds the engine's
  // threads (as many as were free): 1000 items in pieces of 7 are
  // [7k, 7k + 7) for k < 142 and [994, 1000), whatever threads are left.
  Bounds want;
  for (size_t k = 0; k < 142; k++) want.emplace_back(7 * k, 7 * k + 7);
  want.emplace_back(994, 1000);
  for (bool own_pool : {false, true}) {
    SCOPED_TRACE(own_pool ? "the engine's own pool" : "the engine's task scheduler");
    const EngineThreads threads(own_pool);
    std::atomic<int> same{0};
    EXPECT_TRUE(side_by_side::InPieces(64, 1, [&](size_t, size_t) {
      const Handed h = RunPieces(1000, 7);
      if (h.ok && h.each_once && h.bounds == want) same++;
      return true;
    }));
    EXPECT_EQ(same, 64);
  }
}

TEST(SideBySide, APieceThatFailsOrThrowsFailsTheWhole) {
  enum Fault { refuses, throws_std, throws_engine, throws_other };
  for (Fault f : {refuses, throws_std, throws_engine, throws_other})
    for (size_t bad : {0, 37, 63}) {
      SCOPED_TRACE(testing::Message() << "fault " << f << " in piece " << bad);
      bool whole = true;
      EXPECT_NO_THROW(whole = side_by_side::InPieces(64, 1, [&](size_t i, size_t) {
        if (i != bad) return true;
        if (f == throws_std) throw std::runtime_error("piece");
        if (f == throws_engine) throw Standard_Failure("piece");
        if (f == throws_other) throw 1;
        return false;
      }));
      EXPECT_FALSE(whole);
    }
  // One piece alone, on this thread, the same.
  EXPECT_FALSE(side_by_side::InPieces(5, 8, [](size_t, size_t) -> bool { throw std::runtime_error("piece"); }));
  EXPECT_FALSE(side_by_side::InPieces(5, 8, [](size_t, size_t) { return false; }));
}

// The engine's threads stay with the parent of a fork: a forked child (as
// the guarded reader's are) that handed pieces to its pool waited for them
// forever.
TEST(SideBySide, AForkedChildRunsItsPiecesOnItsOwnThreadAndEnds) {
  // The engine's own pool, whose threads a child would wait for; pieces
  // run here first, so that they have started.
  const EngineThreads threads(true);
  EXPECT_TRUE(RunPieces(1000, 10).each_once);
  EXPECT_TRUE(side_by_side::OnThreads());
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(30);  // a child waiting on threads it does not have is ended
    const std::thread::id self = std::this_thread::get_id();
    std::atomic<bool> here{true};
    std::vector<char> seen(1000, 0);
    const bool ok = side_by_side::InPieces(1000, 10, [&](size_t from, size_t to) {
      if (std::this_thread::get_id() != self) here = false;
      for (size_t k = from; k < to; k++) seen[k]++;
      return true;
    });
    const bool once = std::all_of(seen.begin(), seen.end(), [](char c) { return c == 1; });
    _exit(ok && here && once && !side_by_side::OnThreads() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
