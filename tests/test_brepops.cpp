// Brep and curve operations of the layer: intersections, joins, splits,
// merges, surfaces from corners, divisions, pulls, two-curve lofts, short
// segments and box areas.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "rhinoSdk.h"
#include "rhino_brepops_pull.h"
#include "ring_fixtures.h"

namespace {

using BrepPtr = std::unique_ptr<ON_Brep>;

template <class T>
struct Owned {
  ON_SimpleArray<T*> list;
  ~Owned() {
    for (T* p : list) delete p;
  }
};

// The straight loft from c0 to c1 (the curves stay the caller's).
bool Loft(ON_Curve* c0, ON_Curve* c1, Owned<ON_NurbsSurface>& out) {
  CRhinoLoftCurve l0, l1;
  l0.m_curve = c0;
  l1.m_curve = c1;
  CArgsRhinoLoft args;
  args.m_loftcurves.Append(&l0);
  args.m_loftcurves.Append(&l1);
  args.m_loft_type = CArgsRhinoLoft::straight;
  return RhinoSdkLoftSurface(args, out.list);
}

// The cylinder wall of radius r about world Y from y0 to y1.
BrepPtr CylinderY(double r, double y0, double y1) {
  ON_Circle c(ON_Plane(ON_3dPoint(0, y0, 0), ON_3dVector(0, 1, 0)), r);
  ON_NurbsSurface* ns = new ON_NurbsSurface();
  ON_Cylinder(c, y1 - y0).GetNurbForm(*ns);
  BrepPtr b(ON_Brep::Create(ns));
  delete ns;  // null when taken over
  return b;
}

// The half-plane of the world YZ plane turned about Y by `degrees` from -Z
// towards +X, reaching `reach` from the axis, y from -h to h.
BrepPtr HalfPlane(double degrees, double reach, double h = 50) {
  const double a = degrees * ON_PI / 180.0;
  const ON_3dPoint out(reach * std::sin(a), 0, -reach * std::cos(a));
  std::unique_ptr<ON_NurbsSurface> s(RhinoCreateSurfaceFromCorners(ON_3dPoint(0, h, 0), ON_3dPoint(0, -h, 0),
                                                                  ON_3dPoint(out.x, -h, out.z),
                                                                  ON_3dPoint(out.x, h, out.z)));
  return BrepPtr(s ? s->BrepForm() : nullptr);
}

int NakedEdgeCount(const ON_Brep& b) {
  int n = 0;
  for (int i = 0; i < b.EdgeCount(); i++) n += b.Edge(i)->TrimCount() == 1;
  return n;
}

}  // namespace

// The torus of hole radius 7.95 and outer radius 10.05 against cylinders
// about its axis: radius 8.0 crosses the tube in two circles at
// y = +-sqrt(1.05^2 - 1), radius 7.9 misses, and a far box is not looked at.
TEST(IntersectBreps, CylindersThroughAndBesideARing) {
  BrepPtr torus(rfx::TorusY(9, 1.05));
  ASSERT_TRUE(torus);
  {
    BrepPtr cyl = CylinderY(8.0, -1.05, 1.05);
    Owned<ON_Curve> curves;
    ASSERT_TRUE(RhinoIntersectBreps(*torus, *cyl, 0.001, curves.list));
    ASSERT_EQ(curves.list.Count(), 2);
    const double y = std::sqrt(1.05 * 1.05 - 1.0);
    double ys[2];
    for (int i = 0; i < 2; i++) {
      const ON_Curve* c = curves.list[i];
      EXPECT_TRUE(c->IsClosed());
      const std::vector<ON_3dPoint> pts = rfx::Samples(*c);
      ys[i] = pts[0].y;
      EXPECT_LT(rfx::CircleDeviation(pts, ON_3dPoint(0, pts[0].y, 0), 8.0), 1e-4);
      for (const ON_3dPoint& p : pts) EXPECT_NEAR(std::fabs(p.y), y, 1e-4);
    }
    EXPECT_LT(ys[0] * ys[1], 0.0);
  }
  for (double r : {7.9, 10.1}) {
    BrepPtr cyl = CylinderY(r, -1.05, 1.05);
    Owned<ON_Curve> curves;
    EXPECT_TRUE(RhinoIntersectBreps(*torus, *cyl, 0.001, curves.list)) << r;
    EXPECT_EQ(curves.list.Count(), 0) << r;
  }
  BrepPtr far = CylinderY(8.0, 40, 41);
  Owned<ON_Curve> none;
  EXPECT_TRUE(RhinoIntersectBreps(*torus, *far, 0.001, none.list));
  EXPECT_EQ(none.list.Count(), 0);
  ON_Brep empty;
  EXPECT_FALSE(RhinoIntersectBreps(*torus, empty, 0.001, none.list));
}

// Seen: Neizevith's gap curves on a flat band sectioned the band's walls
// (dense nets, coaxial with the rail cylinder, which they cannot meet) with
// the rail as well as the sides that cross it. The section now takes only
// the faces that may meet: a drum of radius 11.7 about Y (its caps disks
// trimmed from planes at y = +-1.2) against the wall of radius 8.27 about Y
// gives the two circles of radius 8.27 on the caps, no more, no less.
TEST(IntersectBreps, TrimmedFacesMeetWhereTheyCross) {
  const ON_Cylinder drum(ON_Circle(ON_Plane(ON_3dPoint(0, -1.2, 0), ON_3dVector(0, 1, 0)), 11.7), 2.4);
  BrepPtr solid(ON_BrepCylinder(drum, true, true));
  ASSERT_TRUE(solid);
  BrepPtr wall = CylinderY(8.27, -100, 100);
  for (int order = 0; order < 2; order++) {
    Owned<ON_Curve> curves;
    ASSERT_TRUE(order == 0 ? RhinoIntersectBreps(*solid, *wall, 0.001, curves.list)
                           : RhinoIntersectBreps(*wall, *solid, 0.001, curves.list));
    ASSERT_EQ(curves.list.Count(), 2) << order;
    double ys[2];
    for (int i = 0; i < 2; i++) {
      EXPECT_TRUE(curves.list[i]->IsClosed()) << order;
      const ON_BoundingBox box = curves.list[i]->BoundingBox();
      ys[i] = box.Center().y;
      EXPECT_LT(box.Diagonal().y, 1e-6) << order;
      EXPECT_LT(rfx::CircleDeviation(rfx::Samples(*curves.list[i]), ON_3dPoint(0, ys[i], 0), 8.27), 1e-4) << order;
    }
    EXPECT_NEAR(std::min(ys[0], ys[1]), -1.2, 1e-6) << order;
    EXPECT_NEAR(std::max(ys[0], ys[1]), 1.2, 1e-6) << order;
  }
}

// A cut through the torus's seams gives one closed section curve, not the
// pieces the seams split it into.
TEST(IntersectBreps, SectionPiecesAreJoinedIntoOneCurve) {
  BrepPtr torus(rfx::TorusY(9, 1.05));
  for (double deg : {90.0, 0.0, 180.0, 240.0}) {
    BrepPtr cut = HalfPlane(deg, 20);
    Owned<ON_Curve> curves;
    ASSERT_TRUE(RhinoIntersectBreps(*torus, *cut, 0.01, curves.list)) << deg;
    ASSERT_EQ(curves.list.Count(), 1) << deg;
    EXPECT_TRUE(curves.list[0]->IsClosed()) << deg;
    const double a = deg * ON_PI / 180.0;
    EXPECT_LT(rfx::CircleDeviation(rfx::Samples(*curves.list[0]), ON_3dPoint(9 * std::sin(a), 0, -9 * std::cos(a)), 1.05),
              1e-4)
        << deg;
  }
}

// Joins: reversed pieces are turned, kept directions join only end to start,
// gaps join only within the tolerance and are closed up, a loop closes.
TEST(MergeCurves, JoinsEndToEndWithinTheTolerance) {
  const ON_3dPoint a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0), b2(1.001, 0, 0);
  struct Case {
    const char* name;
    std::vector<ON_Line> lines;
    double tol;
    bool keep_direction;
    int joined;
    bool closed;
  } cases[] = {
      {"reversed neighbour", {ON_Line(a, b), ON_Line(c, b)}, 0.0, false, 1, false},
      {"kept direction", {ON_Line(a, b), ON_Line(c, b)}, 0.0, true, 2, false},
      {"gap at tolerance 0", {ON_Line(a, b), ON_Line(b2, c)}, 0.0, false, 2, false},
      {"gap within the tolerance", {ON_Line(a, b), ON_Line(b2, c)}, 0.01, false, 1, false},
      {"square", {ON_Line(a, b), ON_Line(c, d), ON_Line(b, c), ON_Line(a, d)}, 0.0, false, 1, true},
      {"apart", {ON_Line(a, b), ON_Line(c, d)}, 0.0, false, 2, false},
  };
  for (const Case& k : cases) {
    std::vector<ON_LineCurve> lc;
    for (const ON_Line& l : k.lines) lc.emplace_back(l);
    ON_SimpleArray<const ON_Curve*> in;
    for (const ON_LineCurve& l : lc) in.Append(&l);
    Owned<ON_Curve> out;
    ASSERT_TRUE(RhinoMergeCurves(in, out.list, k.tol, k.keep_direction)) << k.name;
    ASSERT_EQ(out.list.Count(), k.joined) << k.name;
    const ON_Curve* first = out.list[0];
    EXPECT_TRUE(first->IsValid()) << k.name;
    EXPECT_EQ(first->IsClosed(), k.closed) << k.name;
    if (k.joined == 1 && !k.closed) {
      double len = 0;
      first->GetLength(&len);
      EXPECT_NEAR(len, 2.0, 2e-3) << k.name;
      // Continuous: the midpoint of the domain's every piece lies on the path.
      for (const ON_3dPoint& p : rfx::Samples(*first, 21)) EXPECT_LT(std::min(std::fabs(p.y), std::fabs(p.x - 1)), 2e-3) << k.name;
    }
  }
  ON_SimpleArray<const ON_Curve*> nothing;
  Owned<ON_Curve> out;
  EXPECT_FALSE(RhinoMergeCurves(nothing, out.list));
}

// Two half-planes at +-15 degrees from the bottom, held side by side in one
// cutter, split the torus into the wedge and the band; the band is open at
// both cuts and the input stays whole.
TEST(BrepSplit, WedgeCutOutOfARing) {
  BrepPtr torus(rfx::TorusY(9, 1.05));
  BrepPtr h0 = HalfPlane(15, 16), h1 = HalfPlane(-15, 16);
  BrepPtr cutter(RhinoMergeBreps(*h0, *h1, 0.001));
  ASSERT_TRUE(cutter);
  EXPECT_EQ(cutter->FaceCount(), 2);
  EXPECT_EQ(NakedEdgeCount(*cutter), 8);  // not sewn along the axis
  Owned<ON_Brep> pieces;
  ASSERT_TRUE(RhinoBrepSplit(*torus, *cutter, 0.001, pieces.list));
  ASSERT_EQ(pieces.list.Count(), 2);
  ON_BoundingBox b0, b1;
  pieces.list[0]->GetTightBoundingBox(b0);
  pieces.list[1]->GetTightBoundingBox(b1);
  const ON_Brep* wedge = b0.Area() < b1.Area() ? pieces.list[0] : pieces.list[1];
  const ON_Brep* band = wedge == pieces.list[0] ? pieces.list[1] : pieces.list[0];
  ON_BoundingBox wb;
  wedge->GetTightBoundingBox(wb);
  EXPECT_NEAR(wb.m_min.z, -10.05, 1e-3);
  EXPECT_NEAR(wb.m_max.x, 10.05 * std::sin(15 * ON_PI / 180), 1e-3);
  EXPECT_FALSE(band->IsSolid());
  // The band's borders: its naked edges join into the two cut circles.
  ON_SimpleArray<const ON_Curve*> naked;
  for (int i = 0; i < band->EdgeCount(); i++)
    if (band->Edge(i)->TrimCount() == 1) naked.Append(band->Edge(i));
  Owned<ON_Curve> borders;
  ASSERT_TRUE(RhinoMergeCurves(naked, borders.list, 0.0021));
  ASSERT_EQ(borders.list.Count(), 2);
  for (const ON_Curve* c : borders.list) {
    const std::vector<ON_3dPoint> pts = rfx::Samples(*c);
    EXPECT_NEAR(std::fabs(rfx::AngleFromBottom(rfx::BoxCentre(pts))), 15.0, 1e-3);
  }
  EXPECT_TRUE(torus->IsSolid());
  EXPECT_EQ(torus->FaceCount(), 1);

  // A cutter away from the ring cuts nothing: no piece.
  BrepPtr away(rfx::TorusY(9, 1.05, ON_3dVector(50, 0, 0)));
  Owned<ON_Brep> none;
  EXPECT_FALSE(RhinoBrepSplit(*away, *cutter, 0.001, none.list));
  EXPECT_EQ(none.list.Count(), 0);
}

TEST(SurfaceFromCorners, BilinearPatchOrDegenerate) {
  const ON_3dPoint p0(0, 0, 0), p1(2, 0, 0), p2(2, 3, 1), p3(0, 3, 0);
  std::unique_ptr<ON_NurbsSurface> s(RhinoCreateSurfaceFromCorners(p0, p1, p2, p3));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Degree(0), 1);
  EXPECT_EQ(s->CVCount(0), 2);
  EXPECT_EQ(s->CVCount(1), 2);
  EXPECT_EQ(s->PointAt(0, 0), p0);
  EXPECT_EQ(s->PointAt(1, 0), p1);
  EXPECT_EQ(s->PointAt(1, 1), p2);
  EXPECT_EQ(s->PointAt(0, 1), p3);
  EXPECT_EQ(s->PointAt(0.5, 0.5), ON_3dPoint(1, 1.5, 0.25));
  EXPECT_FALSE(RhinoCreateSurfaceFromCorners(p0, p1, ON_3dPoint(4, 0, 0), ON_3dPoint(6, 0, 0)));
  EXPECT_FALSE(RhinoCreateSurfaceFromCorners(p0, p1, p2, ON_3dPoint(NAN, 0, 0)));
}

// The wedge's division point: arc length 2 pi / 3 along the circle of
// radius 8 from its start at the bottom lies 15 degrees round, on +X.
TEST(DivideCurve, PointsByLengthAndByCount) {
  ON_Circle c(ON_3dPoint(0, 0, 0), 8.0);
  c.Rotate(ON_PI / 2, ON_3dVector(1, 0, 0), ON_3dPoint(0, 0, 0));
  c.Rotate(ON_PI / 2, ON_3dVector(0, 1, 0), ON_3dPoint(0, 0, 0));
  ON_NurbsCurve nc;
  c.GetNurbForm(nc);
  ON_SimpleArray<ON_3dPoint> pts;
  ON_SimpleArray<double> ts;
  ASSERT_TRUE(RhinoDivideCurve(nc, 0, 2.0 * ON_PI / 3.0, false, false, &pts, &ts));
  EXPECT_EQ(pts.Count(), 23);  // 16 pi / (2 pi / 3) = 24 steps, the last at the end
  EXPECT_NEAR(rfx::AngleFromBottom(pts[0]), 15.0, 1e-9);
  EXPECT_NEAR(rfx::AxisDistance(pts[0]), 8.0, 1e-12);
  EXPECT_EQ(nc.PointAt(ts[0]), pts[0]);
  ON_SimpleArray<ON_3dPoint> back;
  ASSERT_TRUE(RhinoDivideCurve(nc, 0, 2.0 * ON_PI / 3.0, true, false, &back, nullptr));
  EXPECT_NEAR(rfx::AngleFromBottom(back[0]), -15.0, 1e-9);
  ON_SimpleArray<ON_3dPoint> four;
  ASSERT_TRUE(RhinoDivideCurve(nc, 4, 0.0, false, false, &four, nullptr));
  ASSERT_EQ(four.Count(), 3);
  EXPECT_NEAR(std::fabs(rfx::AngleFromBottom(four[1])), 180.0, 1e-9);
  ON_LineCurve line(ON_3dPoint(0, 0, 0), ON_3dPoint(10, 0, 0));
  ON_SimpleArray<ON_3dPoint> withend;
  ASSERT_TRUE(RhinoDivideCurve(line, 0, 4.0, false, true, &withend, nullptr));
  ASSERT_EQ(withend.Count(), 3);
  EXPECT_EQ(withend[2], ON_3dPoint(10, 0, 0));
  for (double bad : {0.0, -1.0, 20.0}) {
    ON_SimpleArray<ON_3dPoint> none;
    EXPECT_FALSE(RhinoDivideCurve(line, 0, bad, false, false, &none, nullptr)) << bad;
    EXPECT_EQ(none.Count(), 0) << bad;
  }
}

// A line above the lower half of a cylinder about Y is pulled onto it: the
// piece runs the line's way and stays inside the face.
TEST(PullCurveToFace, LandsOnTheFaceInsideItsTrims) {
  BrepPtr cyl = CylinderY(5.0, -10, 10);
  ON_NurbsSurface* sq = RhinoCreateSurfaceFromCorners(ON_3dPoint(-100, 100, 0), ON_3dPoint(100, 100, 0),
                                                      ON_3dPoint(100, -100, 0), ON_3dPoint(-100, -100, 0));
  BrepPtr square(ON_Brep::Create(sq));
  delete sq;
  ASSERT_TRUE(square);
  Owned<ON_Brep> halves;
  ASSERT_TRUE(RhinoBrepSplit(*cyl, *square, 0.001, halves.list));
  ASSERT_EQ(halves.list.Count(), 2);
  const ON_Brep* lower = halves.list[0];
  for (const ON_Brep* h : halves.list)
    if (h->BoundingBox().Center().z < lower->BoundingBox().Center().z) lower = h;
  ON_LineCurve line(ON_3dPoint(-8, 2, -3), ON_3dPoint(8, 2, -3));
  Owned<ON_Curve> pulled;
  ASSERT_TRUE(RhinoPullCurveToFace(&line, lower->Face(0), 0.001, pulled.list));
  ASSERT_EQ(pulled.list.Count(), 1);
  const ON_Curve* p = pulled.list[0];
  EXPECT_LT(p->PointAtStart().x, p->PointAtEnd().x);
  for (const ON_3dPoint& q : rfx::Samples(*p)) {
    EXPECT_NEAR(rfx::AxisDistance(q), 5.0, 1e-3);
    EXPECT_NEAR(q.y, 2.0, 1e-3);
    EXPECT_LT(q.z, 1e-3);
  }
  // A curve already on the face is its own pull.
  Owned<ON_Curve> again;
  ASSERT_EQ(RhinoPullCurveToFaceWhy(p, lower->Face(0), 0.001, again.list), RhinoPullOutcome::pulled);
  ASSERT_EQ(again.list.Count(), 1);
  EXPECT_LT(again.list[0]->PointAtStart().DistanceTo(p->PointAtStart()), 1e-9);
  EXPECT_LT(again.list[0]->PointAtEnd().DistanceTo(p->PointAtEnd()), 1e-9);
  std::string why;
  EXPECT_EQ(RhinoPullCurveToFaceWhy(nullptr, lower->Face(0), 0.001, again.list, &why), RhinoPullOutcome::bad_input);
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(RhinoPullCurveToFace(nullptr, lower->Face(0), 0.001, pulled.list));
}

// The loft of two circles in one plane: an annulus, across first (degree 1,
// two rows: the first circle, then the second), along the circles second.
TEST(Loft, TwoCirclesGiveAnAnnulusAcrossFirst) {
  ON_Circle inner(ON_Plane(ON_3dPoint(0, -1, 0), ON_3dVector(0, 1, 0)), 7.9);
  ON_Circle outer(ON_Plane(ON_3dPoint(0, -1, 0), ON_3dVector(0, 1, 0)), 10.1);
  ON_NurbsCurve c0, c1;
  inner.GetNurbForm(c0);
  outer.GetNurbForm(c1);
  CRhinoLoftCurve l0, l1;
  l0.m_curve = &c0;
  l1.m_curve = &c1;
  CArgsRhinoLoft args;
  args.m_loftcurves.Append(&l0);
  args.m_loftcurves.Append(&l1);
  args.m_loft_type = CArgsRhinoLoft::straight;
  Owned<ON_NurbsSurface> out;
  ASSERT_TRUE(RhinoSdkLoftSurface(args, out.list));
  ASSERT_EQ(out.list.Count(), 1);
  const ON_NurbsSurface* s = out.list[0];
  EXPECT_EQ(s->Degree(0), 1);
  EXPECT_EQ(s->CVCount(0), 2);
  EXPECT_TRUE(s->IsClosed(1));
  const ON_Interval u = s->Domain(0), v = s->Domain(1);
  for (int k = 0; k <= 8; k++) {
    const double t = v.ParameterAt(k / 8.0);
    EXPECT_NEAR(rfx::AxisDistance(s->PointAt(u[0], t)), 7.9, 1e-9);
    EXPECT_NEAR(rfx::AxisDistance(s->PointAt(u[1], t)), 10.1, 1e-9);
    EXPECT_NEAR(rfx::AxisDistance(s->PointAt(u.Mid(), t)), 9.0, 1e-9);
    EXPECT_NEAR(s->PointAt(u.Mid(), t).y, -1.0, 1e-12);
  }
  // The start points are where the loft begins along the curves.
  EXPECT_LT(s->PointAt(u[0], v[0]).DistanceTo(c0.PointAtStart()), 1e-12);
  // Back to the inner circle: three sections give one surface through all
  // three (no longer refused).
  args.m_loftcurves.Append(&l0);
  Owned<ON_NurbsSurface> three;
  ASSERT_TRUE(RhinoSdkLoftSurface(args, three.list));
  ASSERT_EQ(three.list.Count(), 1);
  EXPECT_LT(rfx::AxisDistance(three.list[0]->PointAt(three.list[0]->Domain(0)[1], v[0])), 7.9 + 1e-9);
}

// The loft of the sections (the curves stay the caller's) with the solid
// tools' type and the closed setting; the surfaces in `out`.
bool LoftAll(const std::vector<ON_Curve*>& curves, bool closed, Owned<ON_NurbsSurface>& out,
             int loft_type = CArgsRhinoLoft::tight) {
  std::vector<CRhinoLoftCurve> lc(curves.size());
  CArgsRhinoLoft args;
  for (size_t i = 0; i < curves.size(); i++) {
    lc[i].m_curve = curves[i];
    args.m_loftcurves.Append(&lc[i]);
  }
  args.m_loft_type = loft_type;
  args.m_bClosed = closed;
  return RhinoSdkLoftSurface(args, out.list);
}

ON_NurbsCurve CircleForm(const ON_Plane& plane, double r) {
  ON_NurbsCurve c;
  ON_Circle(plane, r).GetNurbForm(c);
  return c;
}

// Largest distance from the curve's samples to the surface.
double DeviationFromSurface(const ON_Curve& c, const ON_NurbsSurface& s) {
  std::unique_ptr<ON_Brep> b(s.BrepForm());
  double most = 0;
  for (const ON_3dPoint& p : rfx::Samples(c)) {
    ON_3dPoint q;
    ON_COMPONENT_INDEX ci;
    double u = 0, v = 0;
    if (!b || !RhinoBrepClosestPoint(*b, p, &ci, &u, &v, &q)) return 1e9;
    most = std::max(most, p.DistanceTo(q));
  }
  return most;
}

TEST(Loft, TwoCirclesAboveEachOtherGiveTheCylinderWall) {
  ON_Plane top = ON_Plane::World_xy;
  top.SetOrigin(ON_3dPoint(0, 0, 5));
  ON_NurbsCurve c0 = CircleForm(ON_Plane::World_xy, 5), c1 = CircleForm(top, 5);
  Owned<ON_NurbsSurface> out;
  ASSERT_TRUE(LoftAll({&c0, &c1}, false, out));
  ASSERT_EQ(out.list.Count(), 1);
  std::unique_ptr<ON_Brep> b(out.list[0]->BrepForm());
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(b->Area(), 2 * ON_PI * 25, 1e-3);  // 2 pi r h = 2 pi 5 5
  EXPECT_LT(DeviationFromSurface(c0, *out.list[0]), 1e-9);
  EXPECT_LT(DeviationFromSurface(c1, *out.list[0]), 1e-9);
}

TEST(Loft, ClosedLoftOfFourSectionsRunsBackToTheFirst) {
  // Four circles r = 2 round the Z axis, their centres on the circle r = 8:
  // the closed loft is a ring closed and periodic across them.
  std::vector<ON_NurbsCurve> forms;
  for (int i = 0; i < 4; i++) {
    const double a = i * ON_PI / 2;
    const ON_3dPoint centre(8 * std::cos(a), 8 * std::sin(a), 0);
    forms.push_back(CircleForm(ON_Plane(centre, ON_3dVector(-std::sin(a), std::cos(a), 0)), 2));
  }
  std::vector<ON_Curve*> curves;
  for (ON_NurbsCurve& c : forms) curves.push_back(&c);
  Owned<ON_NurbsSurface> out;
  ASSERT_TRUE(LoftAll(curves, true, out));
  ASSERT_EQ(out.list.Count(), 1);
  const ON_NurbsSurface& s = *out.list[0];
  EXPECT_TRUE(s.IsClosed(0));
  EXPECT_TRUE(s.IsPeriodic(0));
  for (const ON_NurbsCurve& c : forms) EXPECT_LT(DeviationFromSurface(c, s), 1e-6);
  // Three sections close as well; two cannot.
  Owned<ON_NurbsSurface> three, two;
  EXPECT_TRUE(LoftAll({curves[0], curves[1], curves[2]}, true, three));
  EXPECT_EQ(three.list.Count(), 1);
  EXPECT_FALSE(LoftAll({curves[0], curves[1]}, true, two));
  EXPECT_EQ(two.list.Count(), 0);
}

TEST(Loft, MixedDegreesRationalAndOpenSectionsGiveOneSurface) {
  // A degree-2 rational arc and a degree-3 curve above it; then three open
  // sections, the middle one through every point of the result.
  ON_NurbsCurve arc;
  ON_Arc(ON_Circle(ON_Plane::World_xy, 4), ON_PI).GetNurbForm(arc);
  ON_NurbsCurve cubic(3, false, 4, 4);
  cubic.m_knot = {0, 0, 0, 1, 1, 1};
  const ON_3dPoint cv[4] = {{4, 0, 3}, {4, 5, 3}, {-4, 5, 3}, {-4, 0, 3}};
  for (int i = 0; i < 4; i++) cubic.SetCV(i, cv[i]);
  Owned<ON_NurbsSurface> out;
  ASSERT_TRUE(LoftAll({&arc, &cubic}, false, out));
  ASSERT_EQ(out.list.Count(), 1);
  EXPECT_LT(DeviationFromSurface(arc, *out.list[0]), 1e-9);
  EXPECT_LT(DeviationFromSurface(cubic, *out.list[0]), 1e-9);
  ON_LineCurve low(ON_3dPoint(0, 0, 0), ON_3dPoint(10, 0, 0)), mid(ON_3dPoint(0, 1, 2), ON_3dPoint(10, 1, 2)),
      high(ON_3dPoint(0, 0, 4), ON_3dPoint(10, 0, 4));
  Owned<ON_NurbsSurface> three;
  ASSERT_TRUE(LoftAll({&low, &mid, &high}, false, three));
  ASSERT_EQ(three.list.Count(), 1);
  for (const ON_Curve* c : {(const ON_Curve*)&low, (const ON_Curve*)&mid, (const ON_Curve*)&high})
    EXPECT_LT(DeviationFromSurface(*c, *three.list[0]), 1e-9);
}

TEST(Loft, CoincidentOrTooFewSectionsGiveNothing) {
  ON_NurbsCurve c0 = CircleForm(ON_Plane::World_xy, 5), c1 = c0;
  Owned<ON_NurbsSurface> same, one;
  EXPECT_FALSE(LoftAll({&c0, &c1}, false, same));
  EXPECT_EQ(same.list.Count(), 0);
  EXPECT_FALSE(LoftAll({&c0}, false, one));
  EXPECT_EQ(one.list.Count(), 0);
}

TEST(Loft, PeriodicSectionsGiveASurfacePeriodicAlongThem) {
  // Two periodic cubics (8 distinct control points each): the surface keeps
  // them periodic, 8 distinct control points along, no doubled seam.
  ON_NurbsCurve c[2];
  for (int k = 0; k < 2; k++) {
    std::vector<ON_3dPoint> p;
    for (int i = 0; i < 8; i++)
      p.push_back(ON_3dPoint(5 * std::cos(i * ON_PI / 4), 5 * std::sin(i * ON_PI / 4), 3.0 * k));
    ASSERT_TRUE(c[k].CreatePeriodicUniformNurbs(3, 4, 8, p.data()));
  }
  Owned<ON_NurbsSurface> out;
  ASSERT_TRUE(LoftAll({&c[0], &c[1]}, false, out));
  ASSERT_EQ(out.list.Count(), 1);
  const ON_NurbsSurface& s = *out.list[0];
  EXPECT_TRUE(s.IsPeriodic(1));
  EXPECT_EQ(s.CVCount(1), 8 + 3);  // 8 distinct, 3 wrapped
  EXPECT_EQ(s.CVCount(0), 2);
  EXPECT_LT(DeviationFromSurface(c[0], s), 1e-9);
  EXPECT_LT(DeviationFromSurface(c[1], s), 1e-9);
}

TEST(RemoveShortSegments, TheHostCallDropsSpecksAtTheDefaultTolerance) {
  // Unset tolerance: 2^-32; a 1e-11 speck goes, a 1e-6 piece stays.
  ON_PolyCurve pc;
  pc.Append(new ON_LineCurve(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 0, 0)));
  pc.Append(new ON_LineCurve(ON_3dPoint(1, 0, 0), ON_3dPoint(1, 1e-11, 0)));
  pc.Append(new ON_LineCurve(ON_3dPoint(1, 1e-11, 0), ON_3dPoint(1, 1e-6, 0)));
  EXPECT_TRUE(RhinoRemoveShortSegments(&pc));
  EXPECT_EQ(pc.Count(), 2);
  EXPECT_FALSE(RhinoRemoveShortSegments(&pc, ON_UNSET_VALUE));
  EXPECT_TRUE(RhinoRemoveShortSegments(&pc, 1e-5));
  EXPECT_EQ(pc.Count(), 1);
  ON_LineCurve line(ON_3dPoint(0, 0, 0), ON_3dPoint(1e-12, 0, 0));
  EXPECT_FALSE(RhinoRemoveShortSegments(&line));
  EXPECT_FALSE(RhinoRemoveShortSegments(nullptr));
}

TEST(RemoveShortSegments, DropsSpecksFromPolyCurves) {
  ON_PolyCurve pc;
  pc.Append(new ON_LineCurve(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 0, 0)));
  pc.Append(new ON_LineCurve(ON_3dPoint(1, 0, 0), ON_3dPoint(1, 1e-11, 0)));
  pc.Append(new ON_LineCurve(ON_3dPoint(1, 1e-11, 0), ON_3dPoint(1, 1, 0)));
  EXPECT_TRUE(pc.RemoveShortSegments(2.3283064365386963e-10, false));
  EXPECT_EQ(pc.Count(), 3);
  EXPECT_TRUE(pc.RemoveShortSegments(2.3283064365386963e-10));
  ASSERT_EQ(pc.Count(), 2);
  EXPECT_TRUE(pc.IsValid());
  EXPECT_EQ(pc.SegmentCurve(1)->PointAtStart(), ON_3dPoint(1, 0, 0));
  EXPECT_FALSE(pc.RemoveShortSegments(2.3283064365386963e-10));
  ON_LineCurve line(ON_3dPoint(0, 0, 0), ON_3dPoint(1e-12, 0, 0));
  EXPECT_FALSE(line.RemoveShortSegments(1.0));
}

TEST(BoundingBoxArea, SurfaceOfTheBox) {
  EXPECT_DOUBLE_EQ(ON_BoundingBox(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 2, 3)).Area(), 22.0);
  EXPECT_DOUBLE_EQ(ON_BoundingBox(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 2, 0)).Area(), 4.0);
  EXPECT_DOUBLE_EQ(ON_BoundingBox().Area(), 0.0);
}

TEST(Loft, PeriodicCurvesThroughSectionPoints) {
  // Closed curves through seven points with the first repeated (as the
  // ring controls interpolate their section points), one behind the other.
  ON_3dPointArray back, front;
  for (int i = 0; i <= 6; i++) {
    const double t = ON_PI + 2.0 * ON_PI * (i % 6) / 6.0;
    back.Append(ON_3dPoint(9 * std::sin(t), 1.05, 9 * std::cos(t)));
    front.Append(ON_3dPoint(9 * std::sin(t), -1.05, 9 * std::cos(t)));
  }
  std::unique_ptr<ON_NurbsCurve> c0(RhinoInterpCurve(3, back, nullptr, nullptr, 3));
  std::unique_ptr<ON_NurbsCurve> c1(RhinoInterpCurve(3, front, nullptr, nullptr, 3));
  ASSERT_TRUE(c0 && c1);
  Owned<ON_NurbsSurface> out;
  ASSERT_TRUE(Loft(c0.get(), c1.get(), out));
  ASSERT_EQ(out.list.Count(), 1);
  const ON_NurbsSurface* s = out.list[0];
  EXPECT_EQ(s->CVCount(0), 2);
  EXPECT_TRUE(s->IsClosed(1));
  const ON_Interval u = s->Domain(0), v = s->Domain(1);
  for (int k = 0; k <= 12; k++) {
    const double t = v.ParameterAt(k / 12.0);
    EXPECT_NEAR(s->PointAt(u[0], t).y, 1.05, 1e-9);
    EXPECT_NEAR(s->PointAt(u[1], t).y, -1.05, 1e-9);
  }
  for (int i = 0; i < 6; i++) {
    double w = 0;
    ASSERT_TRUE(c0->GetClosestPoint(back[i], &w));
    EXPECT_LT(s->PointAt(u[0], w).DistanceTo(back[i]), 1e-6) << i;
  }
}
