// The layer's solid-building operations: rail revolve, rebuild, join, merge
// and projection onto breps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "rhinoSdk.h"

namespace {

const double kPi = ON_PI;

ON_NurbsCurve CircleForm(const ON_Plane& plane, double r) {
  ON_NurbsCurve nc;
  ON_Circle(plane, r).GetNurbForm(nc);
  return nc;
}

// The flat disc of a circle: the rim's form revolved from its start to the
// centre about the circle's axis.
ON_Brep* Disc(const ON_Plane& plane, double r) {
  const ON_NurbsCurve rim = CircleForm(plane, r);
  const ON_LineCurve profile(rim.PointAtStart(), plane.origin);
  std::unique_ptr<ON_NurbsSurface> s(
      RhinoRailRevolve(&profile, &rim, ON_Line(plane.origin, plane.origin + plane.zaxis), false));
  return s ? s->BrepForm() : nullptr;
}

// Side of a cylinder of radius r about the plane's axis, height h.
ON_Brep* Wall(const ON_Plane& plane, double r, double h) {
  ON_NurbsSurface ns;
  if (!ON_Cylinder(ON_Circle(plane, r), h).GetNurbForm(ns)) return nullptr;
  return ns.BrepForm();
}

double MaxDistanceFromPlane(const ON_Surface& s, const ON_Plane& plane, double* max_radius) {
  double worst = 0;
  *max_radius = 0;
  const ON_Interval u = s.Domain(0), v = s.Domain(1);
  for (int i = 0; i <= 20; i++)
    for (int j = 0; j <= 20; j++) {
      const ON_3dPoint p = s.PointAt(u.ParameterAt(i / 20.0), v.ParameterAt(j / 20.0));
      worst = std::max(worst, std::fabs(plane.DistanceTo(p)));
      *max_radius = std::max(*max_radius, p.DistanceTo(plane.origin));
    }
  return worst;
}

TEST(RailRevolve, CoaxialRailGivesTheExactSurfaceOfRevolution) {
  // A quarter circle in the xz plane turned about z: the unit hemisphere.
  const ON_Arc quarter(ON_3dPoint(1, 0, 0), ON_3dPoint(std::sqrt(0.5), 0, std::sqrt(0.5)), ON_3dPoint(0, 0, 1));
  const ON_ArcCurve profile(quarter);
  const ON_NurbsCurve rail = CircleForm(ON_Plane::World_xy, 1.0);
  std::unique_ptr<ON_NurbsSurface> s(
      RhinoRailRevolve(&profile, &rail, ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1)), false));
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->IsValid());
  const ON_Interval u = s->Domain(0), v = s->Domain(1);
  double worst = 0;
  for (int i = 0; i <= 24; i++)
    for (int j = 0; j <= 24; j++) {
      const ON_3dPoint p = s->PointAt(u.ParameterAt(i / 24.0), v.ParameterAt(j / 24.0));
      worst = std::max(worst, std::fabs(p.DistanceTo(ON_3dPoint::Origin) - 1.0));
      EXPECT_GE(p.z, -1e-12);
    }
  EXPECT_LT(worst, 1e-12);
  // The profile's start follows the rail.
  for (int i = 0; i <= 8; i++) {
    const double t = u.ParameterAt(i / 8.0);
    EXPECT_LT(s->PointAt(t, v[0]).DistanceTo(rail.PointAt(t)), 1e-12);
  }
  std::unique_ptr<ON_Brep> b(s->BrepForm());
  ASSERT_TRUE(b);
  EXPECT_NEAR(b->Area(), 2 * kPi, 1e-6);
}

TEST(RailRevolve, TiltedRailWithAProfileToItsCentreSweepsTheFlatDisc) {
  const double a = 30.0 * kPi / 180.0;
  const ON_Plane plane(ON_3dPoint(1, 2, 3), ON_3dVector(0, std::sin(a), std::cos(a)));
  const ON_NurbsCurve rail = CircleForm(plane, 1.5);
  const ON_LineCurve profile(rail.PointAtStart(), plane.origin);
  std::unique_ptr<ON_NurbsSurface> s(
      RhinoRailRevolve(&profile, &rail, ON_Line(plane.origin, plane.origin + ON_3dVector(0, 0, 1)), false));
  ASSERT_TRUE(s);
  double radius = 0;
  EXPECT_LT(MaxDistanceFromPlane(*s, plane, &radius), 1e-12);
  EXPECT_LT(radius, 1.5 + 1e-12);
  std::unique_ptr<ON_Brep> b(s->BrepForm());
  ASSERT_TRUE(b);
  EXPECT_NEAR(b->Area(), kPi * 1.5 * 1.5, 1e-6);
}

TEST(RailRevolve, RefusesAProfileStartingOnTheAxisAndMissingInput) {
  const ON_NurbsCurve rail = CircleForm(ON_Plane::World_xy, 1.0);
  const ON_LineCurve on_axis(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));
  const ON_Line axis(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));
  EXPECT_EQ(RhinoRailRevolve(&on_axis, &rail, axis, false), nullptr);
  EXPECT_EQ(RhinoRailRevolve(nullptr, &rail, axis, false), nullptr);
  const ON_LineCurve profile(ON_3dPoint(1, 0, 0), ON_3dPoint(0, 0, 0));
  EXPECT_EQ(RhinoRailRevolve(&profile, &rail, ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 0)), false), nullptr);
}

TEST(RebuildCurve, FitsExactDegreeAndCountKeepingTheEnds) {
  const ON_Arc quarter(ON_3dPoint(1, 0, 0), ON_3dPoint(std::sqrt(0.5), std::sqrt(0.5), 0), ON_3dPoint(0, 1, 0));
  const ON_ArcCurve arc(quarter);
  std::unique_ptr<ON_NurbsCurve> c(RhinoRebuildCurve(&arc, 3, 4));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Degree(), 3);
  EXPECT_EQ(c->CVCount(), 4);
  EXPECT_FALSE(c->IsRational());
  ON_3dPoint first, last;
  c->GetCV(0, first);
  c->GetCV(3, last);
  EXPECT_EQ(first, arc.PointAtStart());
  EXPECT_EQ(last, arc.PointAtEnd());
  EXPECT_LT(c->PointAtStart().DistanceTo(arc.PointAtStart()), 1e-14);
  EXPECT_LT(c->PointAtEnd().DistanceTo(arc.PointAtEnd()), 1e-14);
  // A cubic follows a quarter circle to about one ten-thousandth of its radius.
  double worst = 0;
  const ON_Interval d = c->Domain();
  for (int i = 0; i <= 100; i++) {
    const ON_3dPoint p = c->PointAt(d.ParameterAt(i / 100.0));
    worst = std::max(worst, std::fabs(p.DistanceTo(ON_3dPoint::Origin) - 1.0));
  }
  EXPECT_LT(worst, 2e-4);
  // Degree 5 with 9 points is far closer.
  std::unique_ptr<ON_NurbsCurve> fine(RhinoRebuildCurve(&arc, 5, 9));
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->CVCount(), 9);
  EXPECT_LT(std::fabs(fine->PointAt(fine->Domain().Mid()).DistanceTo(ON_3dPoint::Origin) - 1.0), 1e-6);

  EXPECT_EQ(RhinoRebuildCurve(&arc, 3, 3), nullptr);
  EXPECT_EQ(RhinoRebuildCurve(nullptr, 3, 4), nullptr);
}

// Closed curves rebuild periodic on a cyclic banded solve once the count
// exceeds twice the degree (fewer points: a dense solve). An ellipse with
// semi-axes 10 and 6 (2 / 1 on the short ones) fitted by n uniform spans
// strays from it by about its curvature's change over a span, h^(p+1) times
// a modest factor: 10 x (2 pi / n)^(p+1) bounds it loosely, down to where
// the fit settles (its samples met within 1e-9 of the length, 51: 1e-7). A
// wrong solve strays by the ellipse's size.
TEST(RebuildCurve, ClosedCurvesFitPeriodicAtEveryCount) {
  ON_NurbsCurve loop;
  ASSERT_TRUE(ON_Circle(ON_Plane::World_xy, 1.0).GetNurbForm(loop));
  ASSERT_TRUE(loop.Transform(ON_Xform::ScaleTransformation(ON_Plane::World_xy, 10.0, 6.0, 1.0)));
  ASSERT_TRUE(loop.IsClosed());
  const struct {
    int degree, count;
  } cases[] = {{3, 7}, {3, 8}, {3, 40}, {3, 1000}, {2, 6}, {2, 41}, {5, 12}, {5, 64}};
  for (const auto& c : cases) {
    std::unique_ptr<ON_NurbsCurve> r(RhinoRebuildCurve(&loop, c.degree, c.count));
    ASSERT_TRUE(r) << c.degree << " " << c.count;
    EXPECT_TRUE(r->IsPeriodic()) << c.degree << " " << c.count;
    EXPECT_EQ(r->CVCount(), c.count + c.degree);
    // Distance from the ellipse: |(x/a)^2 + (y/b)^2 - 1| times about b / 2.
    const double bound = std::max(1e-7, 10.0 * std::pow(2 * kPi / c.count, c.degree + 1));
    double worst = 0;
    for (int i = 0; i < 20 * c.count; i++) {
      const ON_3dPoint p = r->PointAt(r->Domain().ParameterAt(i / (20.0 * c.count)));
      const double level = p.x * p.x / 100.0 + p.y * p.y / 36.0 - 1.0;
      worst = std::max(worst, std::fabs(level) * 3.0);
      EXPECT_NEAR(p.z, 0.0, 1e-12);
    }
    EXPECT_LT(worst, bound) << c.degree << " " << c.count;
    // Smooth through the seam: the same point and tangent either side.
    const ON_Interval d = r->Domain();
    EXPECT_LT(r->PointAt(d[0]).DistanceTo(r->PointAt(d[1])), 1e-12);
    EXPECT_LT((r->DerivativeAt(d[0]) - r->DerivativeAt(d[1])).Length(), 1e-9);
  }
}

// Open curves rebuild clamped through their ends. 300 degrees of the same
// ellipse (a rational NURBS form, its arcs' knots doubled) fitted by n - p
// uniform spans strays by less than 10 x (5 pi / 3 / (n - p))^(p + 1), down
// to where the fit settles. Cubic inner spans take the basis in closed form
// and the three at either end the general one: the closed form taken one
// span too far strays by 7e-6 at 1000 points.
TEST(RebuildCurve, OpenCurvesFitClampedAtEveryCount) {
  ON_NurbsCurve arc;
  ASSERT_TRUE(ON_Arc(ON_Circle(ON_Plane::World_xy, 1.0), 5 * kPi / 3).GetNurbForm(arc));
  ASSERT_TRUE(arc.Transform(ON_Xform::ScaleTransformation(ON_Plane::World_xy, 10.0, 6.0, 1.0)));
  ASSERT_FALSE(arc.IsClosed());
  const struct {
    int degree, count;
  } cases[] = {{3, 40}, {3, 1000}, {2, 41}, {5, 64}};
  for (const auto& c : cases) {
    std::unique_ptr<ON_NurbsCurve> r(RhinoRebuildCurve(&arc, c.degree, c.count));
    ASSERT_TRUE(r) << c.degree << " " << c.count;
    EXPECT_FALSE(r->IsPeriodic());
    EXPECT_EQ(r->CVCount(), c.count);
    EXPECT_LT(r->PointAtStart().DistanceTo(arc.PointAtStart()), 1e-12);
    EXPECT_LT(r->PointAtEnd().DistanceTo(arc.PointAtEnd()), 1e-12);
    const double bound = std::max(1e-7, 10.0 * std::pow(5 * kPi / 3 / (c.count - c.degree), c.degree + 1));
    double worst = 0;
    for (int i = 0; i <= 20 * c.count; i++) {
      const ON_3dPoint p = r->PointAt(r->Domain().ParameterAt(i / (20.0 * c.count)));
      const double level = p.x * p.x / 100.0 + p.y * p.y / 36.0 - 1.0;
      worst = std::max(worst, std::fabs(level) * 3.0);
    }
    EXPECT_LT(worst, bound) << c.degree << " " << c.count;
  }
}

// A closed cylinder of radius 1 and height 2 from three pieces.
struct CylinderPieces {
  std::unique_ptr<ON_Brep> wall, bottom, top;
  CylinderPieces() {
    wall.reset(Wall(ON_Plane::World_xy, 1.0, 2.0));
    bottom.reset(Disc(ON_Plane::World_xy, 1.0));
    ON_Plane up = ON_Plane::World_xy;
    up.SetOrigin(ON_3dPoint(0, 0, 2));
    top.reset(Disc(up, 1.0));
  }
};

TEST(JoinBreps, SewsPiecesIntoAClosedSolid) {
  CylinderPieces p;
  ASSERT_TRUE(p.wall && p.bottom && p.top);
  EXPECT_TRUE(RhinoJoinBreps(*p.wall, *p.bottom, 0.001, true));
  EXPECT_FALSE(p.wall->IsSolid());
  EXPECT_TRUE(RhinoJoinBreps(*p.wall, *p.top, 0.001, true));
  EXPECT_EQ(p.wall->FaceCount(), 3);
  EXPECT_TRUE(p.wall->IsSolid());
  EXPECT_TRUE(p.wall->IsValid());
  EXPECT_NEAR(p.wall->Volume(), 2 * kPi, 2 * kPi * 1e-6);
}

TEST(JoinBreps, PiecesThatDoNotMeetStayApart) {
  CylinderPieces p;
  ON_Plane far = ON_Plane::World_xy;
  far.SetOrigin(ON_3dPoint(10, 0, 0));
  std::unique_ptr<ON_Brep> away(Disc(far, 1.0));
  EXPECT_FALSE(RhinoJoinBreps(*p.wall, *away, 0.001, true));
  EXPECT_EQ(p.wall->FaceCount(), 1);
}

TEST(MergeSrf, ExactMergeOfACylinderIsOneClosedFaceOfTheSameVolume) {
  CylinderPieces p;
  std::unique_ptr<ON_Brep> m1(RhinoMergeSrf(*p.wall, *p.bottom, 0.001, kPi / 180, nullptr, nullptr, 0.01, false));
  ASSERT_TRUE(m1);
  EXPECT_EQ(m1->FaceCount(), 1);
  std::unique_ptr<ON_Brep> m2(RhinoMergeSrf(*m1, *p.top, 0.001, kPi / 180, nullptr, nullptr, 0.01, false));
  ASSERT_TRUE(m2);
  EXPECT_EQ(m2->FaceCount(), 1);
  EXPECT_TRUE(m2->IsValid());
  EXPECT_TRUE(m2->IsSolid());
  EXPECT_NEAR(m2->Volume(), 2 * kPi, 2 * kPi * 1e-6);
  ON_BoundingBox box;
  m2->GetTightBoundingBox(box);
  EXPECT_NEAR(box.m_min.z, 0, 1e-6);
  EXPECT_NEAR(box.m_max.z, 2, 1e-6);
  EXPECT_NEAR(box.m_max.x, 1, 1e-6);
}

TEST(MergeSrf, ArgumentOrderAndRoundnessKeepTheSolid) {
  CylinderPieces p;
  // The disc first: its rim runs against the wall's edge.
  std::unique_ptr<ON_Brep> m1(RhinoMergeSrf(*p.top, *p.wall, 0.001, kPi / 180, nullptr, nullptr, 0.01, true));
  ASSERT_TRUE(m1);
  std::unique_ptr<ON_Brep> m2(RhinoMergeSrf(*p.bottom, *m1, 0.001, kPi / 180, nullptr, nullptr, 0.01, true));
  ASSERT_TRUE(m2);
  EXPECT_TRUE(m2->IsSolid());
  EXPECT_NEAR(m2->Volume(), 2 * kPi, 2 * kPi * 0.01);

  // Full roundness rounds the two rims: less material, still one closed face.
  std::unique_ptr<ON_Brep> r1(RhinoMergeSrf(*p.wall, *p.bottom, 0.001, kPi / 180, nullptr, nullptr, 1.0, true));
  ASSERT_TRUE(r1);
  std::unique_ptr<ON_Brep> r2(RhinoMergeSrf(*r1, *p.top, 0.001, kPi / 180, nullptr, nullptr, 1.0, true));
  ASSERT_TRUE(r2);
  EXPECT_TRUE(r2->IsSolid());
  EXPECT_TRUE(r2->IsValid());
  EXPECT_LT(r2->Volume(), 2 * kPi);
  EXPECT_GT(r2->Volume(), 0.8 * 2 * kPi);
}

TEST(MergeSrf, SurfacesThatDoNotMeetGiveNothing) {
  CylinderPieces p;
  ON_Plane far = ON_Plane::World_xy;
  far.SetOrigin(ON_3dPoint(0, 0, 0.5));
  std::unique_ptr<ON_Brep> inside(Disc(far, 1.0));
  EXPECT_EQ(RhinoMergeSrf(*p.wall, *inside, 0.001, kPi / 180, nullptr, nullptr, 0.01, true), nullptr);
  // A disc of another radius shares no edge either.
  std::unique_ptr<ON_Brep> smaller(Disc(ON_Plane::World_xy, 0.9));
  EXPECT_EQ(RhinoMergeSrf(*p.wall, *smaller, 0.001, kPi / 180, nullptr, nullptr, 0.01, true), nullptr);
  // Two faces in one brep are no surface to merge.
  ASSERT_TRUE(RhinoJoinBreps(*p.wall, *p.bottom, 0.001, true));
  EXPECT_EQ(RhinoMergeSrf(*p.wall, *p.top, 0.001, kPi / 180, nullptr, nullptr, 0.01, true), nullptr);
}

// Merging the surfaces in one call gives what merging their breps in turn
// gives: the same closed face, control points alike to rounding.
TEST(MergeSrf, SurfacesMergeInOneCallAsTheirBrepsDoInTurn) {
  ON_NurbsSurface wall;
  ASSERT_TRUE(ON_Cylinder(ON_Circle(ON_Plane::World_xy, 1.0), 2.0).GetNurbForm(wall));
  auto disc = [](double z, double r) {
    ON_Plane plane = ON_Plane::World_xy;
    plane.SetOrigin(ON_3dPoint(0, 0, z));
    const ON_NurbsCurve rim = CircleForm(plane, r);
    const ON_LineCurve profile(rim.PointAtStart(), plane.origin);
    return std::unique_ptr<ON_NurbsSurface>(
        RhinoRailRevolve(&profile, &rim, ON_Line(plane.origin, plane.origin + plane.zaxis), false));
  };
  std::unique_ptr<ON_NurbsSurface> bottom = disc(0, 1), top = disc(2, 1), inside = disc(0.5, 1);
  ASSERT_TRUE(bottom && top && inside);
  for (double roundness : {0.01, 1.0}) {
    const ON_Surface* pieces[3] = {&wall, bottom.get(), top.get()};
    std::unique_ptr<ON_Brep> once(RhinoMergeSrfs(pieces, 3, 0.001, kPi / 180, roundness, true));
    std::unique_ptr<ON_Brep> b0(wall.BrepForm()), b1(bottom->BrepForm()), b2(top->BrepForm());
    std::unique_ptr<ON_Brep> m1(RhinoMergeSrf(*b0, *b1, 0.001, kPi / 180, nullptr, nullptr, roundness, true));
    ASSERT_TRUE(m1);
    std::unique_ptr<ON_Brep> turn(RhinoMergeSrf(*m1, *b2, 0.001, kPi / 180, nullptr, nullptr, roundness, true));
    ASSERT_TRUE(once && turn);
    EXPECT_EQ(once->FaceCount(), 1);
    EXPECT_TRUE(once->IsSolid());
    EXPECT_NEAR(once->Volume(), turn->Volume(), 1e-9);
    ON_NurbsSurface a, b;
    ASSERT_TRUE(once->Face(0)->GetNurbForm(a) && turn->Face(0)->GetNurbForm(b));
    ASSERT_EQ(a.CVCount(0), b.CVCount(0));
    ASSERT_EQ(a.CVCount(1), b.CVCount(1));
    double worst = 0;
    for (int i = 0; i < a.CVCount(0); i++)
      for (int j = 0; j < a.CVCount(1); j++) {
        ON_4dPoint p, q;
        a.GetCV(i, j, p);
        b.GetCV(i, j, q);
        worst = std::max({worst, std::fabs(p.x - q.x), std::fabs(p.y - q.y), std::fabs(p.z - q.z), std::fabs(p.w - q.w)});
      }
    EXPECT_LT(worst, 1e-12);
  }
  // A disc inside the wall meets none of its edges; one surface is no merge.
  const ON_Surface* apart[3] = {&wall, inside.get(), top.get()};
  EXPECT_EQ(RhinoMergeSrfs(apart, 3, 0.001, kPi / 180, 0.01, true), nullptr);
  EXPECT_EQ(RhinoMergeSrfs(apart, 1, 0.001, kPi / 180, 0.01, true), nullptr);
}

// Two flat unit patches side by side, the second's shared edge running with
// the first's or against it: each pair merges into the one 2 x 1 face.
TEST(MergeSrf, PatchesMergeWhicheverWayTheirSharedEdgeRuns) {
  // The bilinear patch with corners p00 (u and v at their start), p10, p01, p11.
  auto patch = [](ON_3dPoint p00, ON_3dPoint p10, ON_3dPoint p01, ON_3dPoint p11) {
    ON_NurbsSurface s(3, false, 2, 2, 2, 2);
    s.SetCV(0, 0, p00);
    s.SetCV(1, 0, p10);
    s.SetCV(0, 1, p01);
    s.SetCV(1, 1, p11);
    for (int d = 0; d < 2; d++) s.SetKnot(d, 0, 0), s.SetKnot(d, 1, 1);
    return s;
  };
  const ON_NurbsSurface left = patch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
  const struct {
    const char* name;
    ON_NurbsSurface right;
  } cases[] = {
      {"same way", patch({1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0})},
      {"other way", patch({1, 1, 0}, {2, 1, 0}, {1, 0, 0}, {2, 0, 0})},  // v runs down
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(left.IsValid() && c.right.IsValid());
    const ON_Surface* pair[2] = {&left, &c.right};
    std::unique_ptr<ON_Brep> merged(RhinoMergeSrfs(pair, 2, 0.001, kPi / 180, 0.01, true));
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->FaceCount(), 1);
    EXPECT_NEAR(merged->Area(), 2.0, 1e-6);  // 2 x 1
    const ON_BoundingBox box = merged->BoundingBox();
    EXPECT_NEAR(box.m_min.x, 0, 1e-9);
    EXPECT_NEAR(box.m_max.x, 2, 1e-9);
    EXPECT_NEAR(box.m_max.y, 1, 1e-9);
  }
}

TEST(ProjectPointsToBreps, FindsEveryPlaceAlongTheWholeLine) {
  ON_3dPoint c[8] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 1.2}, {10, 0, 1.2}, {10, 10, 1.2}, {0, 10, 1.2}};
  std::unique_ptr<ON_Brep> plate(ON_BrepBox(c));
  ASSERT_TRUE(plate);
  ON_SimpleArray<const ON_Brep*> breps;
  breps.Append(plate.get());
  ON_SimpleArray<ON_3dPoint> pts;
  pts.Append(ON_3dPoint(5, 5, 1.2));  // on the top face
  pts.Append(ON_3dPoint(3, 4, 7));    // above the plate
  pts.Append(ON_3dPoint(20, 20, 0));  // beside it
  ON_SimpleArray<ON_3dPoint> hits;
  ON_SimpleArray<int> idx;
  ASSERT_TRUE(RhinoProjectPointsToBreps(breps, pts, ON_3dVector(0, 0, 1), hits, idx, 0.001));
  ASSERT_EQ(hits.Count(), 4);
  ASSERT_EQ(idx.Count(), 4);
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[1], 0);
  EXPECT_EQ(idx[2], 1);
  EXPECT_EQ(idx[3], 1);
  EXPECT_LT(hits[0].DistanceTo(ON_3dPoint(5, 5, 0)), 1e-9);
  EXPECT_LT(hits[1].DistanceTo(ON_3dPoint(5, 5, 1.2)), 1e-9);
  EXPECT_LT(hits[2].DistanceTo(ON_3dPoint(3, 4, 0)), 1e-9);  // behind the point: the line runs both ways
  EXPECT_LT(hits[3].DistanceTo(ON_3dPoint(3, 4, 1.2)), 1e-9);

  // A line through an edge meets it once.
  ON_SimpleArray<ON_3dPoint> edge_pt, edge_hits;
  ON_SimpleArray<int> edge_idx;
  edge_pt.Append(ON_3dPoint(0, 5, 3));
  ASSERT_TRUE(RhinoProjectPointsToBreps(breps, edge_pt, ON_3dVector(0, 0, -1), edge_hits, edge_idx, 0.001));
  EXPECT_EQ(edge_hits.Count(), 2);

  ON_SimpleArray<ON_3dPoint> none_pt, none_hits;
  ON_SimpleArray<int> none_idx;
  none_pt.Append(ON_3dPoint(20, 20, 0));
  EXPECT_FALSE(RhinoProjectPointsToBreps(breps, none_pt, ON_3dVector(0, 0, 1), none_hits, none_idx, 0.001));
  EXPECT_EQ(none_hits.Count(), 0);
  EXPECT_FALSE(RhinoProjectPointsToBreps(breps, pts, ON_3dVector(0, 0, 0), none_hits, none_idx, 0.001));
}

}  // namespace
