// The layer's curve kit: exact-count rebuilds, fits within a tolerance,
// trims, length fractions, joins with full knots, seams and periodic cubics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "rhinoSdk.h"

namespace {

double DistanceToCurve(const ON_Curve& c, const ON_3dPoint& p) {
  double t = 0;
  if (!c.GetClosestPoint(p, &t)) return 1e300;
  return p.DistanceTo(c.PointAt(t));
}

// Largest distance from n + 1 points of a (equal parameter steps) to b.
double Deviation(const ON_Curve& a, const ON_Curve& b, int n = 400) {
  double worst = 0;
  const ON_Interval d = a.Domain();
  for (int i = 0; i <= n; i++) worst = std::max(worst, DistanceToCurve(b, a.PointAt(d.ParameterAt((double)i / n))));
  return worst;
}

std::vector<double> Knots(const ON_NurbsCurve& c) {
  return std::vector<double>(c.m_knot.begin(), c.m_knot.begin() + c.KnotCount());
}

ON_NurbsCurve CircleForm(double r) {
  ON_NurbsCurve nc;
  ON_Circle(ON_Plane::World_xy, r).GetNurbForm(nc);
  return nc;
}

// A straight cubic from a to b over [0, 1] (control points at thirds).
ON_NurbsCurve StraightCubic(const ON_3dPoint& a, const ON_3dPoint& b) {
  ON_NurbsCurve c(3, false, 4, 4);
  for (int i = 0; i < 4; i++) c.SetCV(i, a + (b - a) * (i / 3.0));
  c.m_knot = {0, 0, 0, 1, 1, 1};
  return c;
}

TEST(CurveRebuild, ACircleRebuiltToAThousandPointsStaysOnIt) {
  const ON_NurbsCurve circle = CircleForm(10);
  std::unique_ptr<ON_NurbsCurve> c(RhinoRebuildCurve(&circle, 3, 1000));
  ASSERT_TRUE(c);
  // A closed input rebuilds periodic: 1000 distinct control points, the
  // first three repeated at the end.
  EXPECT_EQ(c->CVCount(), 1000 + 3);
  EXPECT_EQ(c->Degree(), 3);
  EXPECT_TRUE(c->IsClosed());
  EXPECT_TRUE(c->IsValid());
  // Radial error of the cubic: spans of 2 pi 10 / 997 = 0.063, error about
  // r (h / r)^4 / 384 ~ 4e-12 (far below the 1e-6 asked).
  double worst = 0;
  for (int i = 0; i <= 5000; i++)
    worst = std::max(worst, std::fabs(c->PointAt(c->Domain().ParameterAt(i / 5000.0)).DistanceTo(ON_3dPoint::Origin) - 10));
  EXPECT_LT(worst, 1e-6);
  EXPECT_EQ(RhinoRebuildCurve(&circle, 3, 3), nullptr);
}

TEST(CurveFit, AnArcFitStaysWithinTheToleranceAndCornersStay) {
  // 200 samples of a half circle of radius 5 through a degree-1 curve; the
  // fit of the polyline keeps within 0.001 of it.
  ON_3dPointArray pts;
  for (int i = 0; i < 200; i++) pts.Append(ON_3dPoint(5 * std::cos(ON_PI * i / 199), 5 * std::sin(ON_PI * i / 199), 0));
  std::unique_ptr<ON_NurbsCurve> samples(RhinoInterpCurve(3, pts, nullptr, nullptr, 1));
  ASSERT_TRUE(samples);
  std::unique_ptr<ON_NurbsCurve> fit(RhinoFitCurve(*samples, 3, 0.001, ON_PI / 180));
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->Degree(), 3);
  EXPECT_LE(Deviation(*samples, *fit), 0.001);
  EXPECT_LE(Deviation(*fit, *samples), 0.001);
  EXPECT_LT(fit->PointAtStart().DistanceTo(pts[0]), 1e-12);
  EXPECT_LT(fit->PointAtEnd().DistanceTo(pts[199]), 1e-12);

  // An L of two lines: the corner (90 degrees, over the 1 degree allowed)
  // stays a corner, a full-multiplicity knot at the point (10, 0).
  ON_Polyline l;
  l.Append(ON_3dPoint(0, 0, 0));
  l.Append(ON_3dPoint(10, 0, 0));
  l.Append(ON_3dPoint(10, 5, 0));
  const ON_PolylineCurve lc(l);
  std::unique_ptr<ON_NurbsCurve> corner(RhinoFitCurve(lc, 3, 0.01, ON_PI / 180));
  ASSERT_TRUE(corner);
  // Every point of the fit within 0.01 of one of the two sides.
  double worst = 0;
  for (int i = 0; i <= 400; i++) {
    const ON_3dPoint p = corner->PointAt(corner->Domain().ParameterAt(i / 400.0));
    const double to_first = std::hypot(p.y, std::max({0.0, p.x - 10, -p.x}));
    const double to_second = std::hypot(p.x - 10, std::max({0.0, p.y - 5, -p.y}));
    worst = std::max(worst, std::min(to_first, to_second) + std::fabs(p.z));
  }
  EXPECT_LE(worst, 0.01);
  EXPECT_LT(corner->PointAt(1.0).DistanceTo(ON_3dPoint(10, 0, 0)), 1e-12);  // the polyline's corner parameter
  bool has_corner = false;
  for (int k = 0; k + 2 < corner->KnotCount(); k++)
    has_corner = has_corner || (corner->Knot(k) == corner->Knot(k + 2) && k > 0 && k + 3 < corner->KnotCount() &&
                                corner->PointAt(corner->Knot(k)).DistanceTo(ON_3dPoint(10, 0, 0)) < 1e-9);
  EXPECT_TRUE(has_corner);

  EXPECT_EQ(RhinoFitCurve(lc, 3, 0.0, 0.1), nullptr);
  EXPECT_EQ(RhinoFitCurve(lc, 0, 0.01, 0.1), nullptr);
}

TEST(CurveTrim, TrimsKeepParametersAndDegenerateIntervalsGiveNull) {
  const ON_NurbsCurve circle = CircleForm(10);
  const ON_Interval d = circle.Domain();
  const ON_Interval half(d.ParameterAt(0.25), d.ParameterAt(0.75));
  std::unique_ptr<ON_Curve> piece(ON_TrimCurve(circle, half));
  ASSERT_TRUE(piece);
  EXPECT_EQ(piece->Domain()[0], half[0]);
  EXPECT_EQ(piece->Domain()[1], half[1]);
  EXPECT_LT(piece->PointAtStart().DistanceTo(circle.PointAt(half[0])), 1e-12);
  EXPECT_LT(piece->PointAtEnd().DistanceTo(circle.PointAt(half[1])), 1e-12);
  EXPECT_EQ(ON_TrimCurve(circle, ON_Interval(half[0], half[0])), nullptr);
  EXPECT_EQ(ON_TrimCurve(circle, ON_Interval(half[1], half[0])), nullptr);
  EXPECT_EQ(ON_TrimCurve(circle, ON_Interval(d[1] + 1, d[1] + 2)), nullptr);
}

TEST(CurveLength, FractionsBecomeParametersInPlace) {
  // A line of length 10 over [0, 10] scaled to [0, 1]: the fraction is the parameter.
  ON_LineCurve line(ON_3dPoint(0, 0, 0), ON_3dPoint(10, 0, 0));
  line.SetDomain(0, 1);
  double s[4] = {0.0, 0.25, 0.5, 1.0};
  ASSERT_TRUE(line.GetNormalizedArcLengthPoints(4, s, s));
  const double want[4] = {0.0, 0.25, 0.5, 1.0};
  for (int i = 0; i < 4; i++) EXPECT_NEAR(s[i], want[i], 1e-9) << i;
  // On a circle (the rational form's speed varies) a quarter of the length
  // is the point at 90 degrees.
  const ON_NurbsCurve circle = CircleForm(10);
  double q[2] = {0.25, 0.5}, t[2] = {0, 0};
  ASSERT_TRUE(circle.GetNormalizedArcLengthPoints(2, q, t));
  EXPECT_LT(circle.PointAt(t[0]).DistanceTo(ON_3dPoint(0, 10, 0)), 1e-7);
  EXPECT_LT(circle.PointAt(t[1]).DistanceTo(ON_3dPoint(-10, 0, 0)), 1e-7);
  double bad[1] = {std::nan("")};
  EXPECT_FALSE(circle.GetNormalizedArcLengthPoints(1, bad, t));
}

TEST(CurveJoin, JoinedNurbsFormsHaveFullKnotsAndThePiecesLengths) {
  // Four straight cubics around a square, each over [0, 1].
  const ON_3dPoint c[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  std::vector<ON_NurbsCurve> sides;
  for (int i = 0; i < 4; i++) sides.push_back(StraightCubic(c[i], c[(i + 1) % 4]));
  ON_SimpleArray<const ON_Curve*> in;
  for (const ON_NurbsCurve& s : sides) in.Append(&s);
  ON_SimpleArray<ON_Curve*> out;
  ASSERT_EQ(ON_JoinCurves(in, out, 0.001), 1);
  std::unique_ptr<ON_Curve> joined(out[0]);
  ON_NurbsCurve nc;
  ASSERT_TRUE(joined->GetNurbForm(nc));
  EXPECT_TRUE(nc.IsClosed());
  EXPECT_EQ(nc.Degree(), 3);
  EXPECT_EQ(nc.CVCount(), 13);  // 4 + 3 + 3 + 3
  EXPECT_EQ(Knots(nc), std::vector<double>({0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}));

  // Four lines of side 10: a closed polyline, single knots at its corners.
  std::vector<ON_LineCurve> lines;
  for (int i = 0; i < 4; i++) lines.emplace_back(c[i], c[(i + 1) % 4]);
  ON_SimpleArray<const ON_Curve*> lin;
  for (const ON_LineCurve& l : lines) lin.Append(&l);
  ON_SimpleArray<ON_Curve*> lout;
  ASSERT_EQ(ON_JoinCurves(lin, lout, 0.001), 1);
  std::unique_ptr<ON_Curve> square(lout[0]);
  ASSERT_TRUE(square->GetNurbForm(nc));
  EXPECT_TRUE(nc.IsClosed());
  EXPECT_EQ(nc.Degree(), 1);
  EXPECT_EQ(nc.CVCount(), 5);
  EXPECT_EQ(Knots(nc), std::vector<double>({0, 10, 20, 30, 40}));
}

TEST(CurveSeam, ASeamMovedOnAClampedClosedCubicKeepsTheShape) {
  // A clamped closed cubic: the periodic curve through six points, clamped.
  ON_3dPointArray pts;
  for (int i = 0; i < 6; i++) pts.Append(ON_3dPoint(8 * std::cos(i * ON_PI / 3), 5 * std::sin(i * ON_PI / 3), 0));
  std::unique_ptr<ON_NurbsCurve> c(RhinoInterpCurve(3, pts, nullptr, nullptr, 3));
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->ClampEnd(2));
  ASSERT_TRUE(c->IsClosed());
  ON_NurbsCurve moved(*c);
  const double t = c->Domain().ParameterAt(0.3);
  ASSERT_TRUE(moved.ChangeClosedCurveSeam(t));
  EXPECT_TRUE(moved.IsClosed());
  EXPECT_LT(moved.PointAtStart().DistanceTo(c->PointAt(t)), 1e-9);
  EXPECT_LT(Deviation(*c, moved), 1e-9);
  EXPECT_LT(Deviation(moved, *c), 1e-9);
}

TEST(PeriodicCubic, EPlusThreePointsOnKnotsMinusTwoToEPlusTwoShowEGrips) {
  // E = 6: control points of a hexagon, the first three repeated.
  const int e = 6;
  ON_NurbsCurve c(3, false, 4, e + 3);
  for (int i = 0; i < e + 3; i++) c.SetCV(i, ON_3dPoint(5 * std::cos((i % e) * ON_PI / 3), 5 * std::sin((i % e) * ON_PI / 3), 0));
  for (int k = 0; k < e + 5; k++) c.SetKnot(k, k - 2);
  EXPECT_TRUE(c.IsValid());
  EXPECT_TRUE(c.IsPeriodic());
  EXPECT_TRUE(c.IsClosed());
  EXPECT_EQ(c.Domain()[0], 0);
  EXPECT_EQ(c.Domain()[1], e);
  CRhinoDoc doc;
  CRhinoCurveObject* obj = new CRhinoCurveObject();
  obj->SetCurve(c);
  ASSERT_TRUE(doc.AddObject(obj));
  obj->EnableGrips(true);
  ON_SimpleArray<CRhinoGripObject*> grips;
  EXPECT_EQ(obj->GetGrips(grips), e);
}

}  // namespace
