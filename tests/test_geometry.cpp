// Value types, curves and surfaces of the geometry layer: the conventions of
// the host library that commands depend on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "on_brep.h"
#include "on_geometry.h"

namespace {

constexpr double kPi = ON_PI;
constexpr double kTol = 1e-12;

void ExpectNear(const ON_3dPoint& a, const ON_3dPoint& b, double tol, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}
void ExpectNear(const ON_3dVector& a, const ON_3dVector& b, double tol, const char* what = "") {
  ExpectNear(ON_3dPoint(a), ON_3dPoint(b), tol, what);
}

// A circle tilted out of every world plane.
ON_Circle TiltedCircle(double r = 2.5) {
  ON_Plane p(ON_3dPoint(3.0, -1.0, 7.0), ON_3dVector(0.3, -0.8, 0.52));
  return ON_Circle(p, r);
}

// ---------------------------------------------------------------- vectors, planes

TEST(Vector, UnitizeLeavesZeroZero) {
  ON_3dVector v(0, 0, 0);
  EXPECT_FALSE(v.Unitize());
  EXPECT_TRUE(v.IsZero());
  ON_3dVector w(3, 0, 4);
  EXPECT_TRUE(w.Unitize());
  ExpectNear(w, ON_3dVector(0.6, 0, 0.8), kTol);
  ON_3dVector tiny(1e-200, 0, 0);
  EXPECT_TRUE(tiny.Unitize());
  ExpectNear(tiny, ON_3dVector(1, 0, 0), kTol);
}

struct PlaneCase {
  ON_3dVector n;
  ON_3dVector x;  // expected x axis before unitizing
};

TEST(Plane, PointNormalAxisRule) {
  // One case per branch of the magnitude rule, plus +Z and -Z.
  const PlaneCase cases[] = {
      {{0, 0, 1}, {1, 0, 0}},          // +Z: world X
      {{0, 0, -1}, {-1, 0, 0}},        // -Z
      {{0.1, 0.5, 0.9}, {0, 0.9, -0.5}},   // ay>ax, az>ay
      {{0.1, 0.9, 0.5}, {0, -0.5, 0.9}},   // ay>ax, ay>=az>=ax
      {{0.5, 0.9, 0.1}, {0.9, -0.5, 0}},   // ay>ax>az
      {{0.5, 0.1, 0.9}, {0.9, 0, -0.5}},   // ay<=ax, az>ax
      {{0.9, 0.1, 0.5}, {-0.5, 0, 0.9}},   // az<=ax, az>ay
      {{0.9, 0.5, 0.1}, {-0.5, 0.9, 0}},   // otherwise
      {{1, 0, 0}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}},
  };
  for (const PlaneCase& c : cases) {
    const ON_Plane p(ON_3dPoint(1, 2, 3), c.n);
    ASSERT_TRUE(p.IsValid());
    ON_3dVector x = c.x, z = c.n;
    x.Unitize();
    z.Unitize();
    ExpectNear(p.zaxis, z, kTol, "z");
    ExpectNear(p.xaxis, x, kTol, "x");
    ExpectNear(p.yaxis, ON_CrossProduct(z, x), kTol, "y");
  }
  const ON_Plane up(ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1));
  ExpectNear(up.yaxis, ON_3dVector(0, 1, 0), 0.0);
  const ON_Plane down(ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, -1));
  ExpectNear(down.yaxis, ON_3dVector(0, 1, 0), 0.0);
  EXPECT_FALSE(ON_Plane(ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 0)).IsValid());
}

TEST(Plane, ThreePointsAndCollinear) {
  ON_Plane p;
  ASSERT_TRUE(p.CreateFromPoints(ON_3dPoint(1, 1, 0), ON_3dPoint(3, 1, 0), ON_3dPoint(1, 1, -2)));
  ExpectNear(p.xaxis, ON_3dVector(1, 0, 0), kTol);
  ExpectNear(p.yaxis, ON_3dVector(0, 0, -1), kTol);
  ExpectNear(p.zaxis, ON_3dVector(0, 1, 0), kTol);
  EXPECT_FALSE(p.CreateFromPoints(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 1, 1), ON_3dPoint(2.5, 2.5, 2.5)));
  EXPECT_FALSE(p.IsValid());
}

// ---------------------------------------------------------------- transforms

TEST(Xform, Rotations) {
  ON_Xform r;
  r.Rotation(0.5 * kPi, ON_3dVector(0, 0, 1), ON_3dPoint(1, 0, 0));
  ExpectNear(r * ON_3dPoint(2, 0, 0), ON_3dPoint(1, 1, 0), kTol);

  // A zero axis gives the identity, never NaN.
  r.Rotation(1.0, ON_3dVector(0, 0, 0), ON_3dPoint(5, 5, 5));
  EXPECT_TRUE(r.IsValid());
  EXPECT_TRUE(r.IsIdentity());

  // Direction to direction: smallest rotation about the centre.
  ASSERT_TRUE(r.Rotation(ON_3dVector(1, 0, 0), ON_3dVector(0, 2, 0), ON_3dPoint(0, 0, 1)));
  ExpectNear(r * ON_3dPoint(1, 0, 1), ON_3dPoint(0, 1, 1), kTol);
  ExpectNear(r * ON_3dPoint(0, 0, 5), ON_3dPoint(0, 0, 5), kTol);  // axis point fixed

  // Antiparallel: half turn about the perpendicular of dir0.
  ASSERT_TRUE(r.Rotation(ON_3dVector(0, 0, 1), ON_3dVector(0, 0, -1), ON_3dPoint(0, 0, 0)));
  ExpectNear(r * ON_3dPoint(0, 0, 1), ON_3dPoint(0, 0, -1), kTol);
  ExpectNear(r * ON_3dPoint(1, 0, 0), ON_3dPoint(1, 0, 0), kTol);  // perpendicular of +Z is world X
}

TEST(Xform, PlaneToPlaneFlipIsHalfTurnAboutY) {
  const ON_3dPoint p(1, 2, 3);
  const ON_3dVector normals[] = {{0, 0, 1}, {0.3, -0.8, 0.52}, {1, 0, 0}, {0.2, 0.9, -0.1}};
  for (const ON_3dVector& n : normals) {
    const ON_Plane a(p, n), b(p, -n);
    ON_Xform flip;
    flip.Rotation(a, b);
    ON_Xform half;
    half.Rotation(kPi, a.yaxis, p);
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) EXPECT_NEAR(flip.m_xform[i][j], half.m_xform[i][j], 1e-12);
    ExpectNear(flip * (p + a.xaxis), p + b.xaxis, 1e-12);
  }
  // Carries origin and axes in general.
  const ON_Plane a(ON_3dPoint(1, 0, 0), ON_3dVector(0, 0, 1));
  const ON_Plane b(ON_3dPoint(0, 5, 0), ON_3dVector(1, 1, 0));
  ON_Xform x;
  x.Rotation(a, b);
  ExpectNear(x * a.origin, b.origin, kTol);
  ExpectNear(x * (a.origin + a.zaxis), b.origin + b.zaxis, kTol);
  ExpectNear(x * (a.origin + a.yaxis), b.origin + b.yaxis, kTol);
}

TEST(Xform, ScaleAlongPlaneAxes) {
  const ON_Plane pl(ON_3dPoint(1, 1, 1), ON_3dVector(1, 0, 0));
  const ON_Xform s = ON_Xform::ScaleTransformation(pl, 2.0, 1.0, -1.0);
  ExpectNear(s * pl.origin, pl.origin, kTol);
  ExpectNear(s * (pl.origin + pl.xaxis), pl.origin + pl.xaxis * 2.0, kTol);
  ExpectNear(s * (pl.origin + pl.yaxis), pl.origin + pl.yaxis, kTol);
  ExpectNear(s * (pl.origin + pl.zaxis), pl.origin - pl.zaxis, kTol);
  const ON_Xform u = ON_Xform::ScaleTransformation(ON_3dPoint(1, 2, 3), 2.0, 3.0, 4.0);
  ExpectNear(u * ON_3dPoint(2, 3, 4), ON_3dPoint(3, 5, 7), kTol);
}

TEST(Xform, NonFiniteTransformChangesNothing) {
  ON_Xform bad(1.0);
  bad.m_xform[0][3] = NAN;
  ON_NurbsCurve nc;
  ASSERT_EQ(TiltedCircle().GetNurbForm(nc), 1);
  const ON_NurbsCurve before = nc;
  EXPECT_FALSE(nc.Transform(bad));
  EXPECT_EQ(nc.m_cv, before.m_cv);
  ON_Point pt(ON_3dPoint(1, 2, 3));
  EXPECT_FALSE(pt.Transform(bad));
  EXPECT_EQ(pt.point, ON_3dPoint(1, 2, 3));
  ON_LineCurve lc(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 0, 0));
  bad.m_xform[0][3] = INFINITY;
  EXPECT_FALSE(lc.Transform(bad));
  EXPECT_EQ(lc.m_line.to, ON_3dPoint(1, 0, 0));
}

// ---------------------------------------------------------------- strings, ids

TEST(String, FormatLikeTheCRuntime) {
  ON_wString s;
  s.Format(L"scale factor %f", 1.1);
  EXPECT_EQ(s, ON_wString(L"scale factor 1.100000"));
  s.Format(L"%d|%5.2f|%g|%g|%s|%ls|%%", -42, 3.14159, 0.0001, 1e20, "abc", L"ｽｹｰﾙ");
  EXPECT_EQ(s, ON_wString(L"-42| 3.14|0.0001|1e+20|abc|ｽｹｰﾙ|%"));
  s.Format(L"%-4ls|%3ls|%.1ls", L"日", L"本", L"語語");
  EXPECT_EQ(s, ON_wString(L"日   |  本|語"));
  s.Format("%s=%d", "x", 3);
  EXPECT_EQ(s, ON_wString(L"x=3"));
}

TEST(String, SetLengthAndJapaneseRoundTrip) {
  ON_wString s(L"0123456789012345678901234");
  s.SetLength(20);
  EXPECT_EQ(s.Length(), 20);
  EXPECT_EQ(s, ON_wString(L"01234567890123456789"));
  const wchar_t* jp = L"スケール係数を入力１２３ｽｹｰﾙ";
  const ON_wString w(jp);
  const std::string utf8 = w.ToUtf8();
  EXPECT_EQ(ON_wString(utf8.c_str()), w);
  EXPECT_EQ(utf8, std::string(u8"スケール係数を入力１２３ｽｹｰﾙ"));
  EXPECT_NE(ON_wString(L"h"), ON_wString(L"H"));
  EXPECT_EQ(ON_wString(L"Japanese"), ON_wString("Japanese"));
}

TEST(Uuid, ParseFormatCreate) {
  const ON_UUID u = ON_UuidFromString("{6A3E1C9B-2F4D-4E8A-9B1C-0D2E3F405162}");
  EXPECT_EQ(ON_UuidToString(u), "6A3E1C9B-2F4D-4E8A-9B1C-0D2E3F405162");
  EXPECT_EQ(ON_UuidFromString(L"6a3e1c9b-2f4d-4e8a-9b1c-0d2e3f405162"), u);
  EXPECT_TRUE(ON_UuidIsNil(ON_UuidFromString("not an id")));
  const ON_UUID a = ON_CreateUuid(), b = ON_CreateUuid();
  EXPECT_TRUE(ON_UuidIsNotNil(a));
  EXPECT_NE(a, b);
}

// ---------------------------------------------------------------- circles

TEST(Circle, NurbFormLayout) {
  const ON_Circle c = TiltedCircle();
  ON_NurbsCurve nc;
  ASSERT_EQ(c.GetNurbForm(nc), 1);
  EXPECT_EQ(nc.Dimension(), 3);
  EXPECT_TRUE(nc.IsRational());
  EXPECT_EQ(nc.Order(), 3);
  EXPECT_EQ(nc.CVCount(), 9);
  ASSERT_EQ(nc.KnotCount(), 10);
  const double k[10] = {0, 0, kPi / 2, kPi / 2, kPi, kPi, 1.5 * kPi, 1.5 * kPi, 2 * kPi, 2 * kPi};
  for (int i = 0; i < 10; i++) EXPECT_NEAR(nc.Knot(i), k[i], 1e-15);
  for (int i = 0; i < 9; i++) EXPECT_NEAR(nc.Weight(i), (i % 2) ? std::sqrt(2.0) / 2 : 1.0, 1e-15);
  // CVs are homogeneous: corner CV = weight * (c + r x + r y).
  const double* cv1 = nc.CV(1);
  const ON_3dPoint corner = c.Center() + c.plane.xaxis * c.radius + c.plane.yaxis * c.radius;
  EXPECT_NEAR(cv1[0], corner.x * std::sqrt(0.5), 1e-12);
  ExpectNear(nc.PointAtStart(), c.PointAt(0.0), 1e-12);
  const ON_Interval d = nc.Domain();
  EXPECT_EQ(d[0], 0.0);
  EXPECT_NEAR(d[1], 2 * kPi, 1e-15);
  // Every raw parameter of the stone test lies on the circle.
  for (double t : {0.0, 0.5, 1.0, 1.5, 2.0, kPi, 4.0, 6.0}) {
    const ON_3dPoint p = nc.PointAt(t);
    EXPECT_NEAR(p.DistanceTo(c.Center()), c.radius, 1e-12) << t;
    EXPECT_NEAR(c.plane.DistanceTo(p), 0.0, 1e-12) << t;
  }
  ExpectNear(nc.PointAt(kPi), c.PointAt(kPi), 1e-12);
  // Invalid circles have no form and leave the curve empty.
  ON_NurbsCurve empty;
  EXPECT_EQ(ON_Circle(ON_3dPoint(0, 0, 0), 0.0).GetNurbForm(empty), 0);
  EXPECT_EQ(empty.CVCount(), 0);
  EXPECT_EQ(ON_Circle(ON_3dPoint(0, 0, 0), -1.0).GetNurbForm(empty), 0);
}

TEST(Circle, StoneCircleChecksOnTheLayersCircles) {
  const ON_Circle c = TiltedCircle(1.7);
  ON_NurbsCurve fwd;
  ASSERT_EQ(c.GetNurbForm(fwd), 1);
  ON_NurbsCurve rev(fwd);
  ASSERT_TRUE(rev.Reverse());
  ON_ArcCurve arc(c);
  for (const ON_Curve* crv : {(const ON_Curve*)&fwd, (const ON_Curve*)&rev, (const ON_Curve*)&arc}) {
    EXPECT_TRUE(crv->IsClosed());
    EXPECT_TRUE(crv->IsPlanar(nullptr, ON_ZERO_TOLERANCE));
    EXPECT_EQ(crv->Degree(), 2);
    ON_3dPoint P[5];
    const double ts[5] = {0.0, 1.0, 2.0, 0.5, 1.5};
    for (int i = 0; i < 5; i++) crv->EvPoint(ts[i], P[i]);
    const ON_Circle three(P[0], P[1], P[2]);
    ASSERT_TRUE(three.IsValid());
    EXPECT_NEAR(three.Radius(), c.radius, 1e-12);
    ExpectNear(three.Center(), c.Center(), 1e-12);
    for (int i = 1; i < 5; i++) EXPECT_LT(std::fabs(P[0].DistanceTo(three.Center()) - P[i].DistanceTo(three.Center())), 1e-4);
    double L = 0.0;
    ASSERT_TRUE(crv->GetLength(&L, 1e-8));
    EXPECT_NEAR(L, 2 * kPi * c.radius, 1e-10 * L);
    const double ratio = L / (2 * three.Radius());
    EXPECT_GT(ratio, 3.141592);
    EXPECT_LT(ratio, 3.141593);
  }
  // The three-point normal follows the direction of travel.
  ON_3dPoint a, b, e;
  fwd.EvPoint(0, a);
  fwd.EvPoint(1, b);
  fwd.EvPoint(2, e);
  ExpectNear(ON_Circle(a, b, e).Normal(), c.Normal(), 1e-12);
  rev.EvPoint(0, a);
  rev.EvPoint(1, b);
  rev.EvPoint(2, e);
  ExpectNear(ON_Circle(a, b, e).Normal(), -c.Normal(), 1e-12);
}

TEST(Circle, ReverseFlipsNormalKeepsStart) {
  ON_Circle c = TiltedCircle();
  const ON_3dPoint start = c.PointAt(0), quarter = c.PointAt(kPi / 2);
  const ON_3dVector n = c.Normal();
  ASSERT_TRUE(c.Reverse());
  ExpectNear(c.Normal(), -n, 0.0);
  ExpectNear(c.PointAt(0), start, kTol);
  ExpectNear(c.PointAt(1.5 * kPi), quarter, kTol);
  EXPECT_TRUE(c.IsValid());
}

TEST(Circle, ThreePointConstruction) {
  const ON_Circle c(ON_3dPoint(3, 0, 0), ON_3dPoint(0, 3, 0), ON_3dPoint(-3, 0, 0));
  ASSERT_TRUE(c.IsValid());
  ExpectNear(c.Center(), ON_3dPoint(0, 0, 0), kTol);
  EXPECT_NEAR(c.Radius(), 3.0, kTol);
  ExpectNear(c.plane.xaxis, ON_3dVector(1, 0, 0), kTol);
  ExpectNear(c.Normal(), ON_3dVector(0, 0, 1), kTol);
  const ON_Circle cw(ON_3dPoint(3, 0, 0), ON_3dPoint(0, -3, 0), ON_3dPoint(-3, 0, 0));
  ExpectNear(cw.Normal(), ON_3dVector(0, 0, -1), kTol);
  // Degenerate inputs give invalid circles with no NaN radius.
  const ON_Circle degenerate[] = {
      ON_Circle(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 1, 1), ON_3dPoint(2, 2, 2)),
      ON_Circle(ON_3dPoint(1, 1, 1), ON_3dPoint(1, 1, 1), ON_3dPoint(2, 0, 0)),
      ON_Circle(ON_3dPoint(1, 1, 1), ON_3dPoint(1, 1, 1), ON_3dPoint(1, 1, 1)),
  };
  for (const ON_Circle& d : degenerate) {
    EXPECT_FALSE(d.IsValid());
    EXPECT_FALSE(d.Radius() > 0.0);
    EXPECT_FALSE(std::isnan(d.Radius()));
  }
}

TEST(Circle, ClosestPointSnapsToZero) {
  const ON_Circle c = TiltedCircle();
  double t = -1;
  ASSERT_TRUE(c.ClosestPointTo(c.PointAt(0.0) + c.Normal() * 0.3, &t));
  EXPECT_EQ(t, 0.0);
  ASSERT_TRUE(c.ClosestPointTo(c.PointAt(2 * kPi - 1e-13), &t));
  EXPECT_EQ(t, 0.0);
  ASSERT_TRUE(c.ClosestPointTo(c.PointAt(4.0) * 1.0, &t));
  EXPECT_NEAR(t, 4.0, 1e-12);
}

TEST(Circle, TightBoxVersusControlBox) {
  const ON_Circle c(ON_3dPoint(1, 2, 3), 2.0);
  ON_NurbsCurve nc;
  ASSERT_EQ(c.GetNurbForm(nc), 1);
  ON_BoundingBox tight, ordinary;
  ASSERT_TRUE(nc.GetTightBoundingBox(tight));
  ASSERT_TRUE(nc.GetBoundingBox(ordinary));
  ExpectNear(tight.m_min, ON_3dPoint(-1, 0, 3), 1e-12);
  ExpectNear(tight.m_max, ON_3dPoint(3, 4, 3), 1e-12);
  // Control points reach the square's corners: same square here.
  ExpectNear(ordinary.m_min, ON_3dPoint(-1, 0, 3), 1e-12);
  // Rotated 45 degrees the control box is larger than the circle's extent.
  ON_NurbsCurve rot(nc);
  rot.Rotate(kPi / 4, ON_3dVector(0, 0, 1), c.Center());
  ASSERT_TRUE(rot.GetTightBoundingBox(tight));
  ASSERT_TRUE(rot.GetBoundingBox(ordinary));
  ExpectNear(tight.m_min, ON_3dPoint(-1, 0, 3), 1e-10);
  ExpectNear(tight.m_max, ON_3dPoint(3, 4, 3), 1e-10);
  EXPECT_NEAR(ordinary.m_max.x - 1.0, 2.0 * std::sqrt(2.0), 1e-12);
  // Arc curves: exact box.
  const ON_ArcCurve ac(TiltedCircle());
  ASSERT_TRUE(ac.GetTightBoundingBox(tight));
  ON_NurbsCurve tn;
  TiltedCircle().GetNurbForm(tn);
  ON_BoundingBox tb;
  ASSERT_TRUE(tn.GetTightBoundingBox(tb));
  ExpectNear(tight.m_min, tb.m_min, 1e-10);
  ExpectNear(tight.m_max, tb.m_max, 1e-10);
}

TEST(Circle, SimilarityTransformKeepsCircle) {
  ON_Circle c = TiltedCircle();
  const ON_3dPoint centre = c.Center();
  ASSERT_TRUE(c.Transform(ON_Xform::ScaleTransformation(centre, 2.0)));
  EXPECT_NEAR(c.radius, 5.0, 1e-12);
  ExpectNear(c.Center(), centre, 1e-12);
  ON_Circle d(ON_3dPoint(0, 0, 0), 1.0);
  EXPECT_FALSE(d.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 2.0, 1.0, 1.0)));
  EXPECT_EQ(d.radius, 1.0);
}

// ---------------------------------------------------------------- arcs

TEST(Arc, ThreePointAngleMayExceedPi) {
  struct Case {
    ON_3dPoint p, q, r;
    double angle;
  };
  const double s = std::sqrt(0.5);
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, kPi},
      {{1, 0, 0}, {s, s, 0}, {0, 1, 0}, kPi / 2},
      {{1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, 1.5 * kPi},
      {{1, 0, 0}, {-1, 0, 0}, {s, -s, 0}, 1.75 * kPi},
  };
  for (const Case& c : cases) {
    const ON_Arc a(c.p, c.q, c.r);
    ASSERT_TRUE(a.IsValid());
    EXPECT_NEAR(a.AngleRadians(), c.angle, 1e-12);
    ExpectNear(a.StartPoint(), c.p, 1e-12);
    ExpectNear(a.EndPoint(), c.r, 1e-12);
    ON_NurbsCurve nc;
    ASSERT_EQ(a.GetNurbForm(nc), 1);
    EXPECT_EQ(nc.Degree(), 2);
    ExpectNear(nc.PointAtStart(), c.p, 1e-12);
    ExpectNear(nc.PointAtEnd(), c.r, 1e-12);
    double t = 0;
    ASSERT_TRUE(nc.GetClosestPoint(c.q, &t));
    EXPECT_NEAR(nc.PointAt(t).DistanceTo(c.q), 0.0, 1e-10);
    double L = 0;
    ASSERT_TRUE(nc.GetLength(&L));
    EXPECT_NEAR(L, c.angle, 1e-10);
  }
}

TEST(Arc, SetEndPointKeepsStartAndTangent) {
  // Arc S -> A -> S' cut back to S -> A.
  const ON_3dPoint S(2, 0, 0), A(0, 0, -2), S2(-2, 0, 0);
  ON_ArcCurve ac(ON_Arc(S, A, S2));
  const ON_3dVector t0 = ac.TangentAt(ac.Domain()[0]);
  ASSERT_TRUE(ac.SetEndPoint(A));
  ExpectNear(ac.PointAtStart(), S, 1e-12);
  ExpectNear(ac.PointAtEnd(), A, 1e-12);
  ExpectNear(ac.TangentAt(ac.Domain()[0]), t0, 1e-12);
  EXPECT_NEAR(ac.m_arc.AngleRadians(), kPi / 2, 1e-12);
  EXPECT_NEAR(ac.Radius(), 2.0, 1e-12);
}

// ---------------------------------------------------------------- curves

TEST(Curve, EvaluationOutsideDomainExtrapolates) {
  // Cubic y = x^3 on [0, 1] as a single Bezier span.
  ON_NurbsCurve nc(3, false, 4, 4);
  const double k[6] = {0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 6; i++) nc.m_knot[i] = k[i];
  nc.SetCV(0, ON_3dPoint(0, 0, 0));
  nc.SetCV(1, ON_3dPoint(1.0 / 3, 0, 0));
  nc.SetCV(2, ON_3dPoint(2.0 / 3, 0, 0));
  nc.SetCV(3, ON_3dPoint(1, 1, 0));
  for (double t : {-1.0, 0.5, 2.0, 3.0}) ExpectNear(nc.PointAt(t), ON_3dPoint(t, t * t * t, 0), 1e-12);
  ON_LineCurve lc(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 0, 0));
  ExpectNear(lc.PointAt(2.0), ON_3dPoint(2, 0, 0), kTol);
}

TEST(Curve, ClosestPointsIncludeEnds) {
  ON_LineCurve lc(ON_3dPoint(0, 0, 0), ON_3dPoint(4, 0, 0));
  double t = -1;
  ASSERT_TRUE(lc.GetClosestPoint(ON_3dPoint(7, 1, 0), &t));
  ExpectNear(lc.PointAt(t), ON_3dPoint(4, 0, 0), kTol);
  ASSERT_TRUE(lc.GetClosestPoint(ON_3dPoint(2.5, 3, 0), &t));
  ExpectNear(lc.PointAt(t), ON_3dPoint(2.5, 0, 0), kTol);
  EXPECT_FALSE(lc.GetClosestPoint(ON_3dPoint(2.5, 3, 0), &t, 1.0));

  ON_NurbsCurve nc;
  TiltedCircle().GetNurbForm(nc);
  const ON_Circle c = TiltedCircle();
  for (double a : {0.0, 0.3, 2.0, 4.5, 6.2}) {
    const ON_3dPoint off = c.PointAt(a) + (c.PointAt(a) - c.Center()) * 0.7 + c.Normal() * 0.4;
    ASSERT_TRUE(nc.GetClosestPoint(off, &t));
    ExpectNear(nc.PointAt(t), c.PointAt(a), 1e-9);
  }
}

// Seen: beside a corner of a closed square polyline, the closest point was
// taken on the wrong side of the corner, up to 0.40 farther than the true
// one (the search from the corner's sample followed the outgoing side).
// Points of a tilted, off-origin square near each corner, inside and out,
// against the distance to the nearest side worked out segment by segment.
TEST(Curve, ClosestPointsBesideAKinkLieOnTheNearerSide) {
  const ON_Plane plane(ON_3dPoint(2, -3, 5), ON_3dVector(0.3, 0.4, 0.87));
  ON_3dPointArray corners;
  for (const auto& uv : {ON_2dPoint(0, 0), ON_2dPoint(8, 0), ON_2dPoint(8, 8), ON_2dPoint(0, 8), ON_2dPoint(0, 0)})
    corners.Append(plane.PointAt(uv.x, uv.y));
  const ON_PolylineCurve square(corners);
  auto side_distance = [&](const ON_3dPoint& p) {
    double best = INFINITY;
    for (int k = 0; k < 4; k++) {
      const ON_3dVector ab = corners[k + 1] - corners[k];
      const double s = std::max(0.0, std::min(1.0, ((p - corners[k]) * ab) / (ab * ab)));
      best = std::min(best, (p - (corners[k] + ab * s)).Length());
    }
    return best;
  };
  for (const auto& uv : {ON_2dPoint(7.636, 0.035), ON_2dPoint(7.99, 7.817), ON_2dPoint(0.2, 7.9),
                         ON_2dPoint(0.05, 0.3), ON_2dPoint(8.1, -0.3), ON_2dPoint(7.7, 0.095)}) {
    const ON_3dPoint p = plane.PointAt(uv.x, uv.y) + plane.Normal() * 0.01;
    double t = -1;
    ASSERT_TRUE(square.GetClosestPoint(p, &t));
    EXPECT_NEAR(square.PointAt(t).DistanceTo(p), side_distance(p), 1e-9) << uv.x << "," << uv.y;
  }
}

// The two-span cubic of curve-with-two-basins.brep: a polynomial hump from
// (6, 5) down to a corner at (0, 0), then a span whose weights 1, 50, 2500,
// 125000 run its parameter fast through its own hump (y up to 2.130971 about
// x 2.57) and slowly near its end (10, 1).
ON_NurbsCurve TwoBasins() {
  ON_NurbsCurve c(3, true, 4, 7);
  const ON_4dPoint cv[7] = {{6, 5, 0, 1},         {2.5, 5.1, 0, 1},          {-1, 3.5, 0, 1},
                            {0, 0, 0, 1},         {3 * 50, 6 * 50, 0, 50},   {7 * 2500, -3 * 2500, 0, 2500},
                            {10 * 125000, 125000, 0, 125000}};
  for (int i = 0; i < 7; i++) c.SetCV(i, cv[i]);
  c.m_knot = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  return c;
}

// The nearest point of a curve to p by dense sampling: the least distance
// over n points a span, then golden sections about the best.
double DenseDistance(const ON_Curve& c, const ON_3dPoint& p, int n) {
  const ON_Interval d = c.Domain();
  double best = INFINITY, best_t = d[0];
  for (int i = 0; i <= n; i++) {
    const double t = d.ParameterAt((double)i / n);
    const double q = c.PointAt(t).DistanceTo(p);
    if (q < best) best = q, best_t = t;
  }
  double a = std::max(d[0], best_t - d.Length() / n), b = std::min(d[1], best_t + d.Length() / n);
  for (int k = 0; k < 200; k++) {
    const double m1 = a + (b - a) * 0.381966, m2 = a + (b - a) * 0.618034;
    if (c.PointAt(m1).DistanceTo(p) < c.PointAt(m2).DistanceTo(p)) b = m2; else a = m1;
  }
  return std::min(best, c.PointAt(0.5 * (a + b)).DistanceTo(p));
}

// Seen: from the point (2.569414, 2.130971, 0), which lies on the hump of
// curve-with-two-basins.brep, the closest point was taken at the other
// span's corner 3.3 away: the hump lies between the samples of its fast
// span, and only sampled minima were refined. The hump and points beside it,
// on the curve as it is and turned and moved out of every world plane,
// against dense sampling of the curve.
TEST(Curve, ClosestPointsBetweenSamplesOfAFastSpanAreFound) {
  const ON_Xform tilt = ON_Xform::TranslationTransformation(3, -7, 11) *
                        ON_Xform::RotationTransformation(0.7, ON_3dVector(0.3, -0.5, 0.8), ON_3dPoint(1, 2, 3));
  for (bool tilted : {false, true}) {
    ON_NurbsCurve c = TwoBasins();
    if (tilted) { ASSERT_TRUE(c.Transform(tilt)); }
    for (const ON_3dPoint& at : {ON_3dPoint(2.569414, 2.130971, 0), ON_3dPoint(2.6, 2.45, 0.2),
                                 ON_3dPoint(1.8, 1.7, -0.3), ON_3dPoint(4.2, 1.3, 0.1), ON_3dPoint(0.2, 0.4, 0)}) {
      const ON_3dPoint p = tilted ? tilt * at : at;
      SCOPED_TRACE(testing::Message() << tilted << " " << at.x << "," << at.y << "," << at.z);
      double t = -1;
      ASSERT_TRUE(c.GetClosestPoint(p, &t));
      EXPECT_NEAR(c.PointAt(t).DistanceTo(p), DenseDistance(c, p, 2000000), 1e-7);
      EXPECT_GT(t, 1.0);  // each lies nearest the second span
    }
    // On the hump: the point itself.
    double t = -1;
    const ON_3dPoint hump = tilted ? tilt * ON_3dPoint(2.569414, 2.130971, 0) : ON_3dPoint(2.569414, 2.130971, 0);
    ASSERT_TRUE(c.GetClosestPoint(hump, &t));
    EXPECT_LT(c.PointAt(t).DistanceTo(hump), 1e-6);
  }
}

// Where a point is equally near two places of a curve, the search takes the
// one of the lower parameter, every time: inside a V on its bisector (each
// side's foot as near), at the centre of a closed square (four feet) and of
// a circle (every point). Beyond the V's tip the tip itself is nearest.
TEST(Curve, AnEquallyNearPointTakesTheLowerParameter) {
  const ON_Plane plane(ON_3dPoint(2, -3, 5), ON_3dVector(0.3, 0.4, 0.87));
  // The V from (-4, 4) to the tip (0, 0) to (4, 4) in the plane, as a
  // polyline (parameters 0, 1, 2) and as a rational quadratic whose sides
  // bulge alike (a double knot at the tip, 1).
  ON_3dPointArray v;
  for (const auto& uv : {ON_2dPoint(-4, 4), ON_2dPoint(0, 0), ON_2dPoint(4, 4)}) v.Append(plane.PointAt(uv.x, uv.y));
  const ON_PolylineCurve poly(v);
  ON_NurbsCurve bulged(3, true, 3, 5);
  const ON_2dPoint uv[5] = {{-4, 4}, {-1, 3}, {0, 0}, {1, 3}, {4, 4}};
  const double w[5] = {1, 0.6, 1, 0.6, 1};
  for (int i = 0; i < 5; i++) {
    const ON_3dPoint q = plane.PointAt(uv[i].x, uv[i].y);
    bulged.SetCV(i, ON_4dPoint(q.x * w[i], q.y * w[i], q.z * w[i], w[i]));
  }
  bulged.m_knot = {0, 0, 1, 1, 2, 2};
  ON_3dPointArray corners;
  for (const auto& c : {ON_2dPoint(0, 0), ON_2dPoint(8, 0), ON_2dPoint(8, 8), ON_2dPoint(0, 8), ON_2dPoint(0, 0)})
    corners.Append(plane.PointAt(c.x, c.y));
  const ON_PolylineCurve square(corners);
  ON_NurbsCurve circle;
  ASSERT_EQ(TiltedCircle().GetNurbForm(circle), 1);
  const struct {
    const char* name;
    const ON_Curve* curve;
    ON_3dPoint p;
    bool (*lower)(double t);  // the parameter taken
  } cases[] = {
      // The feet (-+1.5, 1.5) at t 0.625 and 1.375: the first.
      {"polyline V", &poly, plane.PointAt(0, 3), [](double t) { return std::fabs(t - 0.625) < 1e-9; }},
      {"polyline V, beyond its tip", &poly, plane.PointAt(0, -2), [](double t) { return std::fabs(t - 1) < 1e-9; }},
      {"bulged V", &bulged, plane.PointAt(0, 2.5), [](double t) { return t > 0 && t < 1; }},
      {"bulged V, beyond its tip", &bulged, plane.PointAt(0, -1), [](double t) { return std::fabs(t - 1) < 1e-9; }},
      // The middle of the first side, (4, 0), at t 0.5.
      {"square's centre", &square, plane.PointAt(4, 4) + plane.Normal() * 0.3,
       [](double t) { return std::fabs(t - 0.5) < 1e-9; }},
      {"circle's centre", &circle, TiltedCircle().Center() + TiltedCircle().Normal() * 0.5,
       [](double t) { return t == 0.0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double t = -1;
    ASSERT_TRUE(c.curve->GetClosestPoint(c.p, &t));
    EXPECT_TRUE(c.lower(t)) << t;
    EXPECT_NEAR(c.curve->PointAt(t).DistanceTo(c.p), DenseDistance(*c.curve, c.p, 200000), 1e-9);
    for (int k = 0; k < 3; k++) {
      double again = -1;
      ASSERT_TRUE(c.curve->GetClosestPoint(c.p, &again));
      EXPECT_EQ(again, t);
    }
  }
}

TEST(Curve, PlanarityAndClosedness) {
  const ON_3dPoint pts[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1e-6}, {0, 0, 0}};
  ON_NurbsCurve nc;
  ASSERT_TRUE(nc.CreateClampedUniformNurbs(3, 3, 5, pts));
  EXPECT_TRUE(nc.IsClosed());
  EXPECT_FALSE(nc.IsPlanar(nullptr, ON_ZERO_TOLERANCE));
  EXPECT_TRUE(nc.IsPlanar(nullptr, 1e-5));
  ON_3dPointArray tri;
  for (const ON_3dPoint& p : {ON_3dPoint(0, 0, 0), ON_3dPoint(1, 0, 0), ON_3dPoint(0, 1, 0), ON_3dPoint(0, 0, 0)}) tri.Append(p);
  ON_PolylineCurve pl(tri);
  EXPECT_TRUE(pl.IsClosed());
  EXPECT_EQ(pl.Degree(), 1);
  ON_Arc half(ON_3dPoint(1, 0, 0), ON_3dPoint(0, 1, 0), ON_3dPoint(-1, 0, 0));
  EXPECT_FALSE(ON_ArcCurve(half).IsClosed());
  ON_Plane plane;
  ASSERT_TRUE(ON_ArcCurve(TiltedCircle()).IsPlanar(&plane));
  EXPECT_NEAR(std::fabs(plane.zaxis * TiltedCircle().Normal()), 1.0, 1e-12);
}

TEST(Curve, NurbsOperationsKeepTheCurve) {
  ON_NurbsCurve nc;
  TiltedCircle().GetNurbForm(nc);
  ON_NurbsCurve ins(nc);
  ASSERT_TRUE(ins.InsertKnot(1.0, 2));
  EXPECT_EQ(ins.CVCount(), 11);
  ON_NurbsCurve el(nc);
  ASSERT_TRUE(el.IncreaseDegree(4));
  EXPECT_EQ(el.Degree(), 4);
  ON_NurbsCurve sub;
  const ON_Interval part(1.0, 4.0);
  ASSERT_EQ(nc.GetNurbForm(sub, 0.0, &part), 1);
  EXPECT_EQ(sub.Domain()[0], 1.0);
  EXPECT_EQ(sub.Domain()[1], 4.0);
  for (double t = 0.0; t <= 2 * kPi; t += 0.37) {
    ExpectNear(ins.PointAt(t), nc.PointAt(t), 1e-12, "insert");
    ExpectNear(el.PointAt(t), nc.PointAt(t), 1e-10, "elevate");
    if (t >= 1.0 && t <= 4.0) ExpectNear(sub.PointAt(t), nc.PointAt(t), 1e-12, "trim");
  }
  // Transform acts on homogeneous CVs.
  ON_NurbsCurve moved(nc);
  ON_Xform r;
  r.Rotation(0.7, ON_3dVector(1, 2, 3), ON_3dPoint(-1, 0, 2));
  ASSERT_TRUE(moved.Transform(r));
  for (double t : {0.2, 2.0, 5.0}) ExpectNear(moved.PointAt(t), r * nc.PointAt(t), 1e-12);
}

TEST(Curve, PolyCurveJoinsSegments) {
  ON_PolyCurve pc;
  pc.Append(new ON_LineCurve(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 0, 0)));
  pc.Append(new ON_ArcCurve(ON_Arc(ON_3dPoint(1, 0, 0), ON_3dPoint(2, 1, 0), ON_3dPoint(3, 0, 0))));
  double L = 0;
  ASSERT_TRUE(pc.GetLength(&L));
  EXPECT_NEAR(L, 1.0 + kPi, 1e-10);
  ON_NurbsCurve nc;
  ASSERT_EQ(pc.GetNurbForm(nc), 1);
  EXPECT_EQ(nc.Degree(), 2);
  double Ln = 0;
  ASSERT_TRUE(nc.GetLength(&Ln));
  EXPECT_NEAR(Ln, L, 1e-10);
  ExpectNear(nc.PointAtEnd(), ON_3dPoint(3, 0, 0), 1e-12);
  // A non-uniform scale turns the arc segment into an elliptic one.
  ASSERT_TRUE(pc.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 2.0, 1.0, 1.0)));
  ExpectNear(pc.PointAtEnd(), ON_3dPoint(6, 0, 0), 1e-12);
  ON_BoundingBox tb;
  ASSERT_TRUE(pc.GetTightBoundingBox(tb));
  EXPECT_NEAR(tb.m_max.y, 1.0, 1e-12);
  EXPECT_NEAR(tb.m_max.x, 6.0, 1e-12);
}

// ---------------------------------------------------------------- surfaces

TEST(Surface, CylinderFormNormalsAndClosestPoint) {
  const ON_Circle base(ON_Plane(ON_3dPoint(1, 1, 1), ON_3dVector(0, 0, 1)), 2.0);
  for (double h : {3.0, -3.0}) {
    const ON_Cylinder cyl(base, h);
    ON_NurbsSurface ns;
    ASSERT_EQ(cyl.GetNurbForm(ns), 1);
    EXPECT_TRUE(ns.IsValid());
    EXPECT_EQ(ns.CVCount(0), 9);
    EXPECT_TRUE(ns.IsClosed(0));
    EXPECT_FALSE(ns.IsClosed(1));
    const ON_Interval v = ns.Domain(1);
    for (double u : {0.0, 1.0, 3.0, 5.5}) {
      const ON_3dPoint p = ns.PointAt(u, v.Mid());
      const ON_3dVector radial = ON_3dVector(p.x - 1, p.y - 1, 0);
      EXPECT_NEAR(radial.Length(), 2.0, 1e-12);
      ExpectNear(ns.NormalAt(u, v.Mid()), radial / 2.0, 1e-12, "outward normal");
    }
    double s = 0, t = 0;
    ASSERT_TRUE(ns.GetClosestPoint(ON_3dPoint(10, 1, 1 + h * 0.5), &s, &t));
    ExpectNear(ns.PointAt(s, t), ON_3dPoint(3, 1, 1 + h * 0.5), 1e-9);
    // Beyond the end: on the boundary.
    ASSERT_TRUE(ns.GetClosestPoint(ON_3dPoint(1, 10, 1 + h * 2), &s, &t));
    ExpectNear(ns.PointAt(s, t), ON_3dPoint(1, 3, 1 + h), 1e-9);
  }
}

TEST(Surface, RevolutionMatchesItsNurbsForm) {
  // Quarter-circle profile revolved about Z: a hemisphere of radius 2.
  ON_Arc prof(ON_3dPoint(2, 0, 0), ON_3dPoint(std::sqrt(2.0), 0, std::sqrt(2.0)), ON_3dPoint(0, 0, 2));
  ON_RevSurface rev;
  rev.m_curve = new ON_ArcCurve(prof);
  rev.m_axis = ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));
  ON_NurbsSurface ns;
  ASSERT_EQ(rev.GetNurbForm(ns), 1);
  EXPECT_EQ(ns.Domain(0)[1], rev.Domain(0)[1]);
  EXPECT_TRUE(rev.IsClosed(0));
  // u runs right-handed about the axis direction: at u = pi/2 the profile
  // start (2,0,0) has turned to (0,2,0).
  ExpectNear(rev.PointAt(kPi / 2, rev.Domain(1)[0]), ON_3dPoint(0, 2, 0), 1e-12);
  ExpectNear(ns.PointAt(kPi / 2, ns.Domain(1)[0]), ON_3dPoint(0, 2, 0), 1e-12);
  // Same rings in both forms (the profile's rational form is parametrised
  // differently, so rings are compared within each form).
  for (double u : {0.1, 1.0, 2.5, 4.0})
    for (double fv : {0.0, 0.3, 0.8}) {
      const double v = rev.Domain(1).ParameterAt(fv);
      const ON_3dPoint a = rev.PointAt(u, v), b = ns.PointAt(u, v);
      EXPECT_NEAR(ON_3dVector(a).Length(), 2.0, 1e-12);
      EXPECT_NEAR(ON_3dVector(b).Length(), 2.0, 1e-12);
      EXPECT_NEAR(a.z, rev.PointAt(0.0, v).z, 1e-12);
      EXPECT_NEAR(b.z, ns.PointAt(0.0, v).z, 1e-12);
      EXPECT_NEAR(std::atan2(a.y, a.x), std::atan2(rev.PointAt(0.0, v).y, rev.PointAt(0.0, v).x) + u -
                  (u > kPi ? 2 * kPi : 0), 1e-12);
      EXPECT_EQ(rev.NormalAt(u, v) * ON_3dVector(a) > 0, ns.NormalAt(u, v) * ON_3dVector(b) > 0);
    }
  // Normal at the pole (singular point) still defined.
  const ON_3dVector n = ns.NormalAt(1.0, ns.Domain(1)[1]);
  EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-6);
}

TEST(Surface, NurbsSurfaceOperations) {
  const ON_Sphere sph(ON_3dPoint(1, 2, 3), 1.5);
  ON_NurbsSurface ns;
  ASSERT_EQ(sph.GetNurbForm(ns), 1);
  const ON_3dPoint c(1, 2, 3);
  const double u = 1.1, v = 0.7;
  const ON_3dPoint p = ns.PointAt(u, v);
  EXPECT_NEAR(p.DistanceTo(c), 1.5, 1e-12);
  ExpectNear(ns.NormalAt(u, v), (p - c) / 1.5, 1e-12, "outward");
  ON_NurbsSurface t(ns);
  ASSERT_TRUE(t.Transpose());
  ExpectNear(t.PointAt(v, u), p, 1e-12);
  ON_NurbsSurface r(ns);
  ASSERT_TRUE(r.Reverse(1));
  ExpectNear(r.PointAt(u, -v), p, 1e-12);
  ExpectNear(r.NormalAt(u, -v), -ns.NormalAt(u, v), 1e-12);
  std::unique_ptr<ON_Curve> iso(ns.IsoCurve(1, u));
  ASSERT_TRUE(iso);
  ExpectNear(iso->PointAt(v), p, 1e-12);
  std::unique_ptr<ON_Curve> ring(ns.IsoCurve(0, ns.Domain(1).Mid()));
  ASSERT_TRUE(ring);
  EXPECT_TRUE(ring->IsClosed());
  double s0 = 0, t0 = 0;
  ASSERT_TRUE(ns.GetClosestPoint(c + ON_3dVector(0, 0, 9), &s0, &t0));
  ExpectNear(ns.PointAt(s0, t0), c + ON_3dVector(0, 0, 1.5), 1e-9);
  ON_BoundingBox tight;
  ASSERT_TRUE(ns.GetTightBoundingBox(tight));
  ExpectNear(tight.m_min, c - ON_3dVector(1.5, 1.5, 1.5), 1e-9);
  ExpectNear(tight.m_max, c + ON_3dVector(1.5, 1.5, 1.5), 1e-9);
}

TEST(Surface, PlaneSurfaceScaleAndNormal) {
  ON_PlaneSurface ps(ON_Plane(ON_3dPoint(1, 1, 0), ON_3dVector(0, 0, 1)));
  ExpectNear(ps.NormalAt(0, 0), ON_3dVector(0, 0, 1), 0.0);
  ps.Translate(ON_3dPoint(5, 5, 5) - ps.PointAt(0.5, 0.5));
  ASSERT_TRUE(ps.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(5, 5, 5), 1000.0)));
  ExpectNear(ps.PointAt(0, 0), ON_3dPoint(-495, -495, 5), 1e-9);
  ExpectNear(ps.PointAt(1, 1), ON_3dPoint(505, 505, 5), 1e-9);
  ON_Plane pl;
  EXPECT_TRUE(ps.IsPlanar(&pl));
}

// ---------------------------------------------------------------- meshes

TEST(Mesh, ClosedBoxVolumeAndClosestPoint) {
  ON_Mesh m;
  const ON_3dPoint v[8] = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}, {0, 0, 4}, {2, 0, 4}, {2, 3, 4}, {0, 3, 4}};
  for (int i = 0; i < 8; i++) m.SetVertex(i, v[i]);
  const int q[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  for (int i = 0; i < 6; i++) m.SetQuad(i, q[i][0], q[i][1], q[i][2], q[i][3]);
  EXPECT_TRUE(m.IsValid());
  EXPECT_TRUE(m.IsClosed());
  EXPECT_NEAR(m.Volume(), 24.0, 1e-12);
  EXPECT_NEAR(m.Area(), 2 * (6 + 8 + 12), 1e-12);
  ASSERT_TRUE(m.ComputeFaceNormals());
  ExpectNear(m.m_FN[0], ON_3dVector(0, 0, -1), kTol);
  ON_3dPoint cp;
  double d = 0;
  EXPECT_EQ(m.GetClosestPoint(ON_3dPoint(1, 1.5, 9), &cp, &d), 1);
  ExpectNear(cp, ON_3dPoint(1, 1.5, 4), kTol);
  EXPECT_NEAR(d, 5.0, kTol);
  m.m_F.Remove();
  EXPECT_FALSE(m.IsClosed());
}

TEST(Mesh, ClosestMeshPointGivesFaceAndWeightsOnTheFaceVertices) {
  // A quad [0,4]x[0,2] at z = 0 (vertices 0..3 counter-clockwise from the
  // origin) and a triangle beside it at x in [4,6].
  ON_Mesh m;
  const ON_3dPoint v[5] = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}, {6, 0, 0}};
  for (int i = 0; i < 5; i++) m.SetVertex(i, v[i]);
  m.SetQuad(0, 0, 1, 2, 3);
  m.SetTriangle(1, 1, 4, 2);
  const struct {
    ON_3dPoint p;
    int face;
    double t[4];
    double distance;
  } cases[] = {
      // (3, 0.5) lies in the quad's triangle 0-1-2: 0.25 of vertex 0, 0.5 of 1, 0.25 of 2
      // (3 = 4 * (0.5 + 0.25), 0.5 = 2 * 0.25).
      {{3, 0.5, 2}, 0, {0.25, 0.5, 0.25, 0}, 2},
      // (1, 1.5) lies in triangle 0-2-3: 0.25 of 0, 0.25 of 2, 0.5 of 3.
      {{1, 1.5, -1}, 0, {0.25, 0, 0.25, 0.5}, 1},
      // (5, 0.5) in the triangle 1-4-2: 4 + 2 * 0.5 = 5, 2 * 0.25 = 0.5 -> 0.25, 0.5, 0.25.
      {{5, 0.5, 3}, 1, {0.25, 0.5, 0.25, 0}, 3},
      // Beyond the quad's corner 3: the corner itself.
      {{-1, 3, 0}, 0, {0, 0, 0, 1}, std::sqrt(2.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    ON_MESH_POINT mp;
    ASSERT_TRUE(m.GetClosestPoint(c.p, &mp));
    EXPECT_EQ(mp.m_mesh, &m);
    EXPECT_EQ(mp.m_face_index, c.face);
    for (int k = 0; k < 4; k++) EXPECT_NEAR(mp.m_t[k], c.t[k], 1e-12) << k;
    EXPECT_NEAR(mp.m_P.DistanceTo(c.p), c.distance, 1e-12);
    // The weights rebuild the point.
    const ON_MeshFace& f = m.m_F[mp.m_face_index];
    ON_3dVector sum(0, 0, 0);
    for (int k = 0; k < 4; k++) sum = sum + mp.m_t[k] * ON_3dVector(m.m_V[f.vi[k]]) * (f.IsTriangle() && k == 3 ? 0 : 1);
    ExpectNear(ON_3dPoint(sum.x, sum.y, sum.z), mp.m_P, 1e-12);
  }
  // On the shared edge x = 4 both faces are as near: the lower face wins,
  // as in the plain call.
  ON_MESH_POINT edge;
  ASSERT_TRUE(m.GetClosestPoint(ON_3dPoint(4, 1, 1), &edge));
  EXPECT_EQ(edge.m_face_index, 0);
  ON_3dPoint plain;
  EXPECT_EQ(edge.m_face_index, m.GetClosestPoint(ON_3dPoint(4, 1, 1), &plain));
  // A distance limit refuses farther points and leaves the answer alone.
  ON_MESH_POINT kept;
  kept.m_face_index = 7;
  EXPECT_FALSE(m.GetClosestPoint(ON_3dPoint(3, 0.5, 2), &kept, 1.5));
  EXPECT_EQ(kept.m_face_index, 7);
  EXPECT_TRUE(m.GetClosestPoint(ON_3dPoint(3, 0.5, 2), &kept, 2.5));
  EXPECT_FALSE(ON_Mesh().GetClosestPoint(ON_3dPoint(0, 0, 0), &kept));
  EXPECT_FALSE(m.GetClosestPoint(ON_3dPoint::UnsetPoint, &kept));
  EXPECT_FALSE(m.GetClosestPoint(ON_3dPoint(0, 0, 0), static_cast<ON_MESH_POINT*>(nullptr)));
}

}  // namespace

TEST(NurbsCurveCV, APointSetOnARationalCurveGetsWeightOne) {
  // The circle's corner control point (index 1, weight sqrt(2)/2) set from a
  // 3-D point: weight 1 and the point itself; the homogeneous form keeps
  // the weight it is given.
  ON_NurbsCurve c;
  ON_Circle(ON_Plane::World_xy, 5).GetNurbForm(c);
  ASSERT_TRUE(c.IsRational());
  ASSERT_NEAR(c.Weight(1), std::sqrt(0.5), 1e-12);
  ASSERT_TRUE(c.SetCV(1, ON_3dPoint(6, 6, 0)));
  EXPECT_EQ(c.Weight(1), 1.0);
  ON_3dPoint p;
  c.GetCV(1, p);
  EXPECT_EQ(p, ON_3dPoint(6, 6, 0));
  const double w = std::sqrt(0.5);
  ASSERT_TRUE(c.SetCV(3, ON_4dPoint(-5 * w, 5 * w, 0, w)));
  EXPECT_NEAR(c.Weight(3), w, 1e-15);
  c.GetCV(3, p);
  EXPECT_LT(p.DistanceTo(ON_3dPoint(-5, 5, 0)), 1e-12);
  // The start point keeps its weight.
  ON_NurbsCurve arc;
  ON_Arc(ON_Circle(ON_Plane::World_xy, 5), ON_PI / 2).GetNurbForm(arc);
  arc.SetWeight(0, 2.0);
  ASSERT_TRUE(arc.SetStartPoint(ON_3dPoint(5, -1, 0)));
  EXPECT_EQ(arc.Weight(0), 2.0);
  EXPECT_LT(arc.PointAtStart().DistanceTo(ON_3dPoint(5, -1, 0)), 1e-12);
}

TEST(CurveCurvature, CircleLineAndParabola) {
  struct Case {
    const char* name;
    std::unique_ptr<ON_Curve> curve;
    double t;
    ON_3dVector expected;
  };
  ON_NurbsCurve parabola(3, false, 3, 3);  // y = x^2 / 2 on x in [-1, 1]: curvature 1 at the vertex
  parabola.m_knot = {0, 0, 1, 1};
  parabola.SetCV(0, ON_3dPoint(-1, 0.5, 0));
  parabola.SetCV(1, ON_3dPoint(0, -0.5, 0));
  parabola.SetCV(2, ON_3dPoint(1, 0.5, 0));
  Case cases[3];
  cases[0] = {"circle r = 4 at angle 0: 1/4 towards the centre",
              std::make_unique<ON_ArcCurve>(ON_Circle(ON_Plane::World_xy, 4)), 0.0, ON_3dVector(-0.25, 0, 0)};
  cases[1] = {"line: straight", std::make_unique<ON_LineCurve>(ON_3dPoint(0, 0, 0), ON_3dPoint(10, 0, 0)), 0.3,
              ON_3dVector(0, 0, 0)};
  cases[2] = {"parabola vertex", std::unique_ptr<ON_Curve>(parabola.DuplicateCurve()), 0.5, ON_3dVector(0, 1, 0)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ON_3dVector k = c.curve->CurvatureAt(c.t);
    EXPECT_LT((k - c.expected).Length(), 1e-9);
  }
  EXPECT_LT(cases[1].curve->CurvatureAt(0.3).Length(), 1.490116119385e-8);
}

TEST(CircleFromTangent, ThroughAPointWithItsTangentAndASecondPoint) {
  // Through (8,0,0) heading +Y and through (-8,0,0): the circle r = 8 about
  // the origin, running counter-clockwise from (8,0,0).
  ON_Circle c;
  ASSERT_TRUE(c.Create(ON_3dPoint(8, 0, 0), ON_3dVector(0, 3, 0), ON_3dPoint(-8, 0, 0)));
  EXPECT_NEAR(c.Radius(), 8.0, 1e-12);
  EXPECT_LT(c.Center().DistanceTo(ON_3dPoint(0, 0, 0)), 1e-12);
  EXPECT_LT(c.PointAt(0).DistanceTo(ON_3dPoint(8, 0, 0)), 1e-12);
  EXPECT_LT((c.TangentAt(0) - ON_3dVector(0, 1, 0)).Length(), 1e-12);
  // Through (0,0,0) heading +X and through (1,1,0): r = (1 + 1) / (2 * 1) = 1.
  ASSERT_TRUE(c.Create(ON_3dPoint(0, 0, 0), ON_3dVector(1, 0, 0), ON_3dPoint(1, 1, 0)));
  EXPECT_NEAR(c.Radius(), 1.0, 1e-12);
  EXPECT_LT(c.Center().DistanceTo(ON_3dPoint(0, 1, 0)), 1e-12);
  // A second point on the tangent line, or no tangent: no circle, unchanged.
  EXPECT_FALSE(c.Create(ON_3dPoint(0, 0, 0), ON_3dVector(1, 0, 0), ON_3dPoint(5, 0, 0)));
  EXPECT_FALSE(c.Create(ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 0), ON_3dPoint(5, 1, 0)));
  EXPECT_NEAR(c.Radius(), 1.0, 1e-12);
}

TEST(BrepNewFace, AnEmptyBrepTakesOneFaceFromACopyOfTheSurface) {
  ON_PlaneSurface square(ON_Plane::World_xy);
  square.SetExtents(0, ON_Interval(0, 2));
  square.SetExtents(1, ON_Interval(0, 3));
  std::unique_ptr<ON_Brep> b(ON_Brep::New());
  ASSERT_NE(b->NewFace(square), nullptr);
  EXPECT_EQ(b->FaceCount(), 1);
  EXPECT_NEAR(b->Area(), 6.0, 1e-9);  // 2 x 3
  EXPECT_EQ(b->NewFace(square), nullptr);  // only the first face
  EXPECT_EQ(b->FaceCount(), 1);
}
