// The stone circle test, the document scan and the new-circle rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "kit/stones/circles.h"

namespace {

// Pi to double precision, used for arc angles, ring points and expected lengths.
const double kPi = 3.14159265358979323846;

// Records a test failure if GetNurbForm does not return 1, but still returns the curve.
ON_NurbsCurve NurbsOf(const ON_Circle& c) {
  ON_NurbsCurve nc;
  EXPECT_EQ(c.GetNurbForm(nc), 1);
  return nc;
}

// Unit circle's NURBS form in world XY with CV i moved to p (Euclidean, weight kept).
ON_NurbsCurve CircleWithCV(int i, const ON_3dPoint& p) {
  ON_NurbsCurve nc = NurbsOf(ON_Circle(ON_Plane::World_xy, 1.0));
  const double w = nc.Weight(i);
  // SetCV takes homogeneous coordinates, so each coordinate is multiplied by the CV's weight so
  // that the Euclidean point lands at p.
  nc.SetCV(i, ON_4dPoint(p.x * w, p.y * w, p.z * w, w));
  return nc;
}

// Ellipse with semi-axes a (x) and b (y) about the origin: the unit circle's
// NURBS form scaled along the axes.
ON_NurbsCurve Ellipse(double a, double b) {
  ON_NurbsCurve nc = NurbsOf(ON_Circle(ON_Plane::World_xy, 1.0));
  nc.Transform(ON_Xform::ScaleTransformation(ON_3dPoint::Origin, a, b, 1.0));
  return nc;
}

void ExpectNear(const ON_3dPoint& a, const ON_3dPoint& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}
// Compares vectors component by component through the point overload.
void ExpectNear(const ON_3dVector& a, const ON_3dVector& b, double tol) {
  ExpectNear(ON_3dPoint(a.x, a.y, a.z), ON_3dPoint(b.x, b.y, b.z), tol);
}

}  // namespace

// Checks every StoneCircle field the test fills (centre, radius, d0, diameter, normal, plane
// origin, length and start point) for two NURBS circles and one arc curve.
TEST(FullCircleTest, CircleFormsPassWithTheirOwnCentreRadiusAndNormal) {
  // Tilted plane through (1,2,3) with unit normal (1,2,2)/3, radius 2.5.
  const ON_Circle tilted(ON_Plane(ON_3dPoint(1, 2, 3), ON_3dVector(1, 2, 2)), 2.5);
  const ON_Circle flat(ON_Plane::World_xy, 0.75);
  struct Case {
    const char* name;
    ON_Circle circle;
    bool arc_curve;
  } cases[] = {{"tilted NURBS", tilted, false}, {"flat NURBS", flat, false}, {"arc curve", tilted, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ON_NurbsCurve nc;
    ON_ArcCurve ac(c.circle);
    // The arc curve is the default. The NURBS cases point at the converted form instead, and both
    // curves live until the end of the iteration.
    const ON_Curve* curve = &ac;
    if (!c.arc_curve) {
      nc = NurbsOf(c.circle);
      curve = &nc;
    }
    kit::StoneCircle sc;
    ASSERT_EQ(kit::CircleTest(*curve, kit::CircleTestForm::full, &sc), kit::kCirclePass);
    EXPECT_TRUE(kit::FullCircleTest(curve));
    ExpectNear(sc.center, c.circle.Center(), 1e-9);
    EXPECT_NEAR(sc.radius, c.circle.Radius(), 1e-9);
    EXPECT_NEAR(sc.d0, c.circle.Radius(), 1e-9);
    EXPECT_NEAR(sc.Diameter(), 2 * c.circle.Radius(), 1e-9);
    ExpectNear(sc.normal, c.circle.Normal(), 1e-9);
    ExpectNear(sc.plane.origin, c.circle.Center(), 1e-9);
    // Length is compared at 1e-7, looser than the other fields.
    EXPECT_NEAR(sc.length, 2 * kPi * c.circle.Radius(), 1e-7);
    // The start point is the curve's point at parameter 0.
    ExpectNear(sc.p0, c.circle.PointAt(0), 1e-9);
  }
  // (1,2,2) has length 3, so the plane's unit normal is that vector divided by 3.
  ExpectNear(ON_3dVector(1.0 / 3, 2.0 / 3, 2.0 / 3), tilted.Normal(), 1e-12);
}

TEST(FullCircleTest, ReversedCirclePassesWithTheOppositeNormal) {
  const ON_Circle circle(ON_Plane(ON_3dPoint(-4, 0.5, 2), ON_3dVector(0, -1, 1)), 1.25);
  ON_NurbsCurve nc = NurbsOf(circle);
  // Reversing flips the direction of travel. The normal therefore goes from (0,-1,1)/sqrt(2) to
  // (0, h, -h), while centre and radius stay the same.
  ASSERT_TRUE(nc.Reverse());
  kit::StoneCircle sc;
  ASSERT_EQ(kit::CircleTest(nc, kit::CircleTestForm::full, &sc), kit::kCirclePass);
  ExpectNear(sc.center, ON_3dPoint(-4, 0.5, 2), 1e-9);
  EXPECT_NEAR(sc.radius, 1.25, 1e-9);
  const double h = std::sqrt(0.5);
  ExpectNear(sc.normal, ON_3dVector(0, h, -h), 1e-9);
}

TEST(FullCircleTest, NonCirclesFailAtTheirStep) {
  ON_3dPointArray square;
  for (const ON_3dPoint& p : {ON_3dPoint(0, 0, 0), ON_3dPoint(2, 0, 0), ON_3dPoint(2, 2, 0), ON_3dPoint(0, 2, 0),
                              ON_3dPoint(0, 0, 0)})
    square.Append(p);
  ON_3dPointArray ring;  // eight points on the unit circle
  for (int i = 0; i < 8; i++) ring.Append(ON_3dPoint(std::cos(i * kPi / 4), std::sin(i * kPi / 4), 0));
  ON_NurbsCurve cubic;
  // The eight ring points serve as control points of a closed periodic cubic, which is rejected
  // for its degree.
  ASSERT_TRUE(cubic.CreatePeriodicUniformNurbs(3, 4, ring.Count(), ring.Array()));
  ON_NurbsCurve raised = NurbsOf(ON_Circle(ON_Plane::World_xy, 1.0));
  // Raising the degree keeps the circle's shape, but the degree check still rejects it.
  ASSERT_TRUE(raised.IncreaseDegree(3));

  struct Case {
    const char* name;
    ON_Curve* curve;
    kit::CircleTestStep step;
  } cases[] = {
      // Semi-axes 1 and 1.0005: the distances at 0.5 and 1.5 stay within
      // 8.4e-5 and 6.2e-5 of d0, but L / 2R = 3.14227.
      {"ellipse 2 x 2.001", new ON_NurbsCurve(Ellipse(1.0, 1.0005)), kit::kCircleRatio},
      // Semi-axes 2 and 2.001: the distance at 0.5 differs by 1.68e-4.
      {"ellipse 4 x 4.002", new ON_NurbsCurve(Ellipse(2.0, 2.001)), kit::kCircleDistance},
      {"half arc", new ON_ArcCurve(ON_Arc(ON_Circle(ON_Plane::World_xy, 1.0), kPi)), kit::kCircleNotClosed},
      {"closed periodic cubic", new ON_NurbsCurve(cubic), kit::kCircleNotDegree2},
      {"circle raised to degree 3", new ON_NurbsCurve(raised), kit::kCircleNotDegree2},
      {"closed square polyline", new ON_PolylineCurve(square), kit::kCircleNotDegree2},
      {"closed degree 2 off its plane", new ON_NurbsCurve(CircleWithCV(2, ON_3dPoint(0, 1, 0.1))),
       kit::kCircleNotPlanar},
      // The points at 0 .. 2 lie on the unit circle (spans 1 and 2 keep their
      // control points); the third quarter bulges: L / 2R = 3.19445 and 3.09462.
      {"bulged circle", new ON_NurbsCurve(CircleWithCV(6, ON_3dPoint(0, -1.1, 0))), kit::kCircleRatio},
      {"dented circle", new ON_NurbsCurve(CircleWithCV(6, ON_3dPoint(0, -0.9, 0))), kit::kCircleRatio},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must stop at its expected step and must also fail the boolean form. The curves
    // were allocated with new, so they are deleted here.
    EXPECT_EQ(kit::CircleTest(*c.curve, kit::CircleTestForm::full), c.step);
    EXPECT_FALSE(kit::FullCircleTest(c.curve));
    delete c.curve;
  }
  // A null curve pointer gives false.
  EXPECT_FALSE(kit::FullCircleTest(nullptr));
}

TEST(FullCircleTest, DegreeOnlyFormSkipsClosedAndPlanarChecks) {
  const ON_Circle unit(ON_Plane::World_xy, 1.0);
  // An arc lies on its circle but is short: it fails at the distances (points
  // beyond its end) or at the length ratio, never before.
  for (double angle : {kPi, 1.5 * kPi, 1.9 * kPi}) {
    SCOPED_TRACE(angle);
    const ON_Arc arc(unit, angle);
    ON_ArcCurve ac(arc);
    ON_NurbsCurve nc;
    ASSERT_EQ(arc.GetNurbForm(nc), 1);
    for (const ON_Curve* curve : {static_cast<const ON_Curve*>(&ac), static_cast<const ON_Curve*>(&nc)}) {
      const kit::CircleTestStep step = kit::CircleTest(*curve, kit::CircleTestForm::degree_only);
      // The two forms differ only in which checks run. The degree-only form sends a short arc to
      // the distance or ratio step, while the full form stops it at the closed check.
      EXPECT_TRUE(step == kit::kCircleDistance || step == kit::kCircleRatio) << step;
      EXPECT_EQ(kit::CircleTest(*curve, kit::CircleTestForm::full), kit::kCircleNotClosed);
    }
  }
  // A circle passes either form; degree and distances still count.
  const ON_NurbsCurve circle = NurbsOf(unit);
  EXPECT_EQ(kit::CircleTest(circle, kit::CircleTestForm::degree_only), kit::kCirclePass);
  EXPECT_EQ(kit::CircleTest(Ellipse(2.0, 2.001), kit::CircleTestForm::degree_only), kit::kCircleDistance);
  ON_NurbsCurve raised = circle;
  ASSERT_TRUE(raised.IncreaseDegree(3));
  EXPECT_EQ(kit::CircleTest(raised, kit::CircleTestForm::degree_only), kit::kCircleNotDegree2);
}

TEST(FullCircleTest, NotANumberFails) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The points at 0 .. 2 are sound, the length is not.
  const ON_NurbsCurve nc = CircleWithCV(6, ON_3dPoint(nan, nan, 0));
  // A NaN control point in the last quarter leaves the points at 0 to 2 intact but poisons the
  // length. The test accepts either the length step or the ratio step.
  const kit::CircleTestStep step = kit::CircleTest(nc, kit::CircleTestForm::degree_only);
  EXPECT_TRUE(step == kit::kCircleNoLength || step == kit::kCircleRatio) << step;
  EXPECT_NE(kit::CircleTest(nc, kit::CircleTestForm::full), kit::kCirclePass);
  // A NaN point at parameter 1 leaves no circle.
  EXPECT_EQ(kit::CircleTest(CircleWithCV(1, ON_3dPoint(nan, 1, 0)), kit::CircleTestForm::degree_only),
            kit::kCircleNoCircle);
}

TEST(CircleScan, FindsVisibleUnlockedActiveCurvesOnly) {
  CRhinoDoc doc;
  // Each added object differs in just one way, so that each scan rule can be seen on its own:
  // mode, reference flag, deletion or shape.
  auto add = [&](const ON_Curve& c, const wchar_t* name, ON::object_mode mode = ON::normal_object,
                 bool reference = false) {
    CRhinoObjectAttributes a = doc.DefaultAttributes();
    a.SetName(name);
    a.SetMode(mode);
    CRhinoCurveObject* obj = doc.AddCurveObject(c, &a, nullptr, reference);
    EXPECT_NE(obj, nullptr) << name;
    return obj;
  };
  const ON_NurbsCurve circle = NurbsOf(ON_Circle(ON_Plane::World_xy, 1.0));
  add(circle, L"plain");
  add(NurbsOf(ON_Circle(ON_Plane(ON_3dPoint(5, 0, 0), ON_3dVector(0, 0, -1)), 2.0)), L"second");
  add(circle, L"locked", ON::locked_object);
  add(circle, L"hidden", ON::hidden_object);
  add(circle, L"reference", ON::normal_object, true);
  doc.DeleteObject(add(circle, L"deleted"));
  add(Ellipse(1.0, 1.0005), L"ellipse");
  add(ON_LineCurve(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 0, 0)), L"line");
  doc.AddTextDot(ON_TextDot(ON_3dPoint(0, 0, 0), L"dot"));

  std::set<std::wstring> curves, circles;
  // ScanDocumentCurves reports curves of any shape. ScanDocumentCircles reports only curves that
  // pass the circle test, and passes their StoneCircle to the callback.
  kit::ScanDocumentCurves(doc, [&](CRhinoObject& obj, const ON_Curve&) { curves.insert(obj.Attributes().Name()); });
  kit::ScanDocumentCircles(doc, [&](CRhinoObject& obj, const kit::StoneCircle& sc) {
    circles.insert(obj.Attributes().Name());
    if (std::wstring(obj.Attributes().Name()) == L"second") {
      EXPECT_NEAR(sc.radius, 2.0, 1e-9);
      ExpectNear(sc.normal, ON_3dVector(0, 0, -1), 1e-9);
    }
  });
  // The locked, hidden, reference and deleted curves are left out of both scans, and the text dot
  // is not a curve. The ellipse and the line are curves but not circles.
  EXPECT_EQ(curves, (std::set<std::wstring>{L"plain", L"second", L"ellipse", L"line"}));
  EXPECT_EQ(circles, (std::set<std::wstring>{L"plain", L"second"}));
}

TEST(CirclePick, FiltersTakeClosedWireCurves) {
  CRhinoGetObject go;
  kit::SetCirclePickFilters(go);
  // The filters are compared as raw numbers, so any change made by SetCirclePickFilters shows up
  // here.
  EXPECT_EQ(go.GeometryFilter(), 4u);
  EXPECT_EQ(go.GeometryAttributeFilter(), 5u);
}

TEST(ResizedCircle, KeepsCentrePlaneAndDirectionStartsTowardsTheSecondPoint) {
  const ON_Circle old(ON_Plane(ON_3dPoint(1, 2, 3), ON_3dVector(0, 0, 1)), 1.0);
  const ON_NurbsCurve nc = NurbsOf(old);
  kit::StoneCircle sc;
  ASSERT_TRUE(kit::FullCircleTest(&nc, &sc));

  ON_Circle resized;
  // The new circle keeps the old centre and normal and takes 3.0 as its radius.
  ASSERT_TRUE(kit::ResizedCircle(sc, 3.0, resized));
  ExpectNear(resized.Center(), ON_3dPoint(1, 2, 3), 1e-12);
  EXPECT_DOUBLE_EQ(resized.Radius(), 3.0);
  ExpectNear(resized.Normal(), ON_3dVector(0, 0, 1), 1e-12);
  // The point at t = 1 of the rational quarter (1,0) (1,1) (0,1), weights 1, sqrt(1/2), 1.
  const double u = 2.0 / kPi, w = std::sqrt(0.5);
  const double b0 = (1 - u) * (1 - u), b1 = 2 * u * (1 - u) * w, b2 = u * u, den = b0 + b1 + b2;
  // The point relative to the centre is ((b0+b1)/den, (b1+b2)/den), and the chord runs to it from
  // the old start point (2,2,3).
  const ON_3dVector chord(ON_3dPoint(1 + (b0 + b1) / den, 2 + (b1 + b2) / den, 3) - ON_3dPoint(2, 2, 3));
  // The new start point lies along that chord direction at distance 3 from the centre.
  ExpectNear(resized.PointAt(0), ON_3dPoint(1, 2, 3) + chord * (3.0 / chord.Length()), 1e-9);

  ON_Circle untouched = old;
  // Zero, negative, NaN and infinite radii are refused, and the output circle keeps its radius of
  // 1.
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(kit::ResizedCircle(sc, bad, untouched)) << bad;
  }
  EXPECT_EQ(untouched.Radius(), 1.0);
}
