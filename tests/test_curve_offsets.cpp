// Offsets with corner styles (the layer and Fiachibailt, Rugaidaim), offsets
// on and along a base surface (Sketherk, Sipeind), curves drawn on surfaces
// (Draithaith, Brotukeim, Treideix), self-intersection points (Skeiveil)
// and control-point parameter points (Meipoult). Driven from scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "attach_fixtures.h"
#include "band_fixtures.h"
#include "curve_commands.h"
#include "kit/shell/shell.h"
#include "ring_fixtures.h"
#include "rhino_offset.h"
#include "rhino_sweep.h"
#include "support.h"

namespace {

using jtest::ExpectNear;

// Largest deviation of the curve's points from the circle (centre, r) and
// from the plane z = 0.
double CircleError(const ON_Curve& c, const ON_3dPoint& centre, double r) {
  double worst = 0;
  const ON_Interval d = c.Domain();
  for (int i = 0; i <= 64; i++) {
    const ON_3dPoint p = c.PointAt(d.ParameterAt(i / 64.0));
    worst = std::max({worst, std::fabs(p.DistanceTo(centre) - r), std::fabs(p.z - centre.z)});
  }
  return worst;
}

// A file of the tests' shared fixtures.
std::string SupportFile(const std::string& name) { return std::string(JCAD_SOURCE_DIR) + "/tests/support/" + name; }

double LengthOf(const ON_Curve& c) {
  double l = 0;
  c.GetLength(&l);
  return l;
}

ON_PolylineCurve Polyline(std::initializer_list<ON_3dPoint> pts) {
  ON_3dPointArray a;
  for (const ON_3dPoint& p : pts) a.Append(p);
  return ON_PolylineCurve(a);
}

struct Offsets {
  std::vector<std::unique_ptr<ON_Curve>> curves;
  bool ok = false;
};
Offsets Offset(const ON_Curve& c, double d, const ON_3dPoint& dir, int corner) {
  ON_SimpleArray<ON_Curve*> out;
  Offsets r;
  r.ok = RhinoOffsetCurve(c, d, dir, ON_3dVector(0, 0, 1), corner, 0.001, out);
  for (int i = 0; i < out.Count(); i++) r.curves.emplace_back(out[i]);
  return r;
}

// ---------------------------------------------------------------- the layer

TEST(OffsetCurve, CircleGoesTowardsTheDirectionPointForPositiveDistances) {
  const ON_ArcCurve circle(ON_Circle(ON_3dPoint(0, 0, 0), 5.0));
  struct Case {
    double d;
    double r;
  } cases[] = {{0.5, 4.5}, {-0.5, 5.5}, {0.0, 5.0}};  // r - d
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    Offsets o = Offset(circle, c.d, ON_3dPoint(0, 0, 0), kOffsetCornerSharp);
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.curves.size(), 1u);
    EXPECT_TRUE(o.curves[0]->IsClosed());
    EXPECT_LT(CircleError(*o.curves[0], ON_3dPoint(0, 0, 0), c.r), 1e-6);
  }
  // Inwards past the centre the offset vanishes.
  Offsets gone = Offset(circle, 6.0, ON_3dPoint(0, 0, 0), kOffsetCornerSharp);
  EXPECT_TRUE(gone.ok);
  EXPECT_TRUE(gone.curves.empty());
}

TEST(OffsetCurve, SquareCornersFollowTheStyle) {
  const ON_PolylineCurve square = Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
  const double round = 40 + 2 * ON_PI;  // four sides of 10, four quarter arcs of radius 1
  struct Case {
    int corner;
    size_t count;
    double length;
  } cases[] = {
      {kOffsetCornerSharp, 1, 48.0},                       // the square [-1, 11]^2
      {kOffsetCornerRound, 1, round},                      // 46.283
      {kOffsetCornerChamfer, 1, 40 + 4 * std::sqrt(2.0)},  // 45.657
      {kOffsetCornerNone, 4, 10.0},                        // the sides left apart
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.corner);
    Offsets o = Offset(square, -1.0, ON_3dPoint(5, 5, 0), c.corner);  // away from the centre
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.curves.size(), c.count);
    for (const auto& k : o.curves) {
      EXPECT_NEAR(LengthOf(*k), c.length, 1e-3);
      EXPECT_EQ(k->IsClosed(), c.count == 1);
      ON_BoundingBox box;
      k->GetTightBoundingBox(box);
      EXPECT_NEAR(box.m_min.z, 0.0, 1e-9);
      EXPECT_NEAR(box.m_max.z, 0.0, 1e-9);
    }
  }
  // Smooth: one closed curve between the round and the sharp result, without
  // the sharp corner (11, 11) and with no kink where the corners were.
  Offsets s = Offset(square, -1.0, ON_3dPoint(5, 5, 0), kOffsetCornerSmooth);
  ASSERT_EQ(s.curves.size(), 1u);
  EXPECT_TRUE(s.curves[0]->IsClosed());
  EXPECT_GT(LengthOf(*s.curves[0]), round + 1e-3);
  EXPECT_LT(LengthOf(*s.curves[0]), 48.0 - 1e-3);
  double t = 0;
  ASSERT_TRUE(s.curves[0]->GetClosestPoint(ON_3dPoint(11, 11, 0), &t));
  const double gap = s.curves[0]->PointAt(t).DistanceTo(ON_3dPoint(11, 11, 0));
  EXPECT_GT(gap, 0.1);
  EXPECT_LT(gap, std::sqrt(2.0) - 1.0);  // the round corner's gap
  const ON_Interval d = s.curves[0]->Domain();
  for (int i = 1; i < 400; i++) {
    const double a = d.ParameterAt((i - 0.5) / 400.0), b = d.ParameterAt((i + 0.5) / 400.0);
    EXPECT_GT(s.curves[0]->TangentAt(a) * s.curves[0]->TangentAt(b), 0.9) << i;  // no jump of the tangent
  }
  // Seen from below (normal -Z) the offset stays where it is: [-1, 11]^2.
  ON_SimpleArray<ON_Curve*> below;
  ASSERT_TRUE(
      RhinoOffsetCurve(square, -1.0, ON_3dPoint(5, 5, 0), ON_3dVector(0, 0, -1), kOffsetCornerSharp, 0.001, below));
  ASSERT_EQ(below.Count(), 1);
  ON_BoundingBox bb;
  below[0]->GetTightBoundingBox(bb);
  ExpectNear(bb.m_min, ON_3dPoint(-1, -1, 0));
  ExpectNear(bb.m_max, ON_3dPoint(11, 11, 0));
  delete below[0];
  // Inwards the sides are cut where they cross: the square [1, 9]^2.
  Offsets in = Offset(square, 1.0, ON_3dPoint(5, 5, 0), kOffsetCornerRound);
  ASSERT_EQ(in.curves.size(), 1u);
  EXPECT_NEAR(LengthOf(*in.curves[0]), 32.0, 1e-6);
}

TEST(OffsetCurve, LoopsOfAUShapeAreCutAway) {
  const ON_PolylineCurve u = Polyline({{0, 10, 0}, {0, 0, 0}, {4, 0, 0}, {4, 10, 0}});  // gap 4
  for (double d : {1.0, 3.0}) {
    SCOPED_TRACE(d);
    Offsets o = Offset(u, d, ON_3dPoint(2, 5, 0), kOffsetCornerSharp);  // inwards
    ASSERT_TRUE(o.ok);
    for (const auto& c : o.curves) {
      ON_SimpleArray<ON_X_EVENT> x;
      EXPECT_EQ(c->IntersectSelf(x, 0.0), 0);
      const ON_Interval dom = c->Domain();
      for (int i = 0; i <= 20; i++) {  // nowhere nearer the U than d
        double t = 0;
        const ON_3dPoint p = c->PointAt(dom.ParameterAt(i / 20.0));
        ASSERT_TRUE(u.GetClosestPoint(p, &t));
        EXPECT_GT(u.PointAt(t).DistanceTo(p), d - 1e-3);
      }
    }
    if (d == 1.0) {
      ASSERT_EQ(o.curves.size(), 1u);  // x = 1, y = 1, x = 3: 9 + 2 + 9
      EXPECT_NEAR(LengthOf(*o.curves[0]), 20.0, 1e-6);
    }
  }
}

// Symptom: with the chamfer style the closed offset of the triangle (0,0)
// (8,0) (3,6) outwards, and of an L on either side, came back empty: the
// clean-up took a chamfer, which passes nearer the corner than the distance,
// for a loop.
// Triangle, d 0.5: perimeter P = 8 + sqrt 61 + sqrt 45 = 22.518454, inner
// angles a 63.435, 50.194, 66.371 degrees. A corner adds 2 d cos(a/2) as a
// chamfer (0.850651 + 0.905589 + 0.836905 = 2.593145: 25.111599), 2 d cot(a/2)
// sharp (1.618034 + 2.135042 + 1.529016: 27.800545), d (pi - a) round (2 pi d
// in all). The chamfer's middle lies d sin(a/2) from the corner, the sharp
// point d / sin(a/2); the least sin(a/2) is sin 25.097 = 0.424155. Inwards it
// is the triangle scaled about the incentre, r = 2 x 24 / P = 2.131585:
// P (r - d) / r = 17.236362.
// The L (0,0) (6,0) (6,2) (2,2) (2,5) (0,5), sides 22: outwards five corners
// of 90 degrees outside and the sides cut back to 21; inwards one, the sides
// cut back to 17. A 90-degree smooth corner is the parabola with legs d:
// length 2 d sqrt 2 x 2 (sqrt 2 / 8 + ln(1 + sqrt 2) / 8) = 0.811613, its middle
// d (cos 45 / 2 + 1 / (2 cos 45)) = 0.530330 from the corner.
// Symptom: outwards across the slot of the outline (0,0) (10,0) (10,6) (6,6)
// (6,2) (5,2) (5,6) (0,6), 1 wide, the sharp style added a stray copy of the
// bridge, 0.2 long beside the closed curve. d 0.6 bridges it: sharp, the
// rectangle 11.2 x 7.2 (36.8), corners 0.6 sqrt 2 = 0.848528 away; the sides
// left 10 + 6 + 6 + 9 = 31 with four chamfers 0.6 sqrt 2 and the two that meet
// over the slot cut to 0.5 sqrt 2 (35.808326), or four quarter arcs (2 pi d)
// and two arcs about the slot's corners to x = 5.5, each 0.6 (pi/2 -
// acos(0.5/0.6)) = 0.591066 (35.952044).
TEST(OffsetCurve, NonConvexAndTiltedOutlinesKeepEveryCornerStyle) {
  const std::vector<ON_3dPoint> triangle{{0, 0, 0}, {8, 0, 0}, {3, 6, 0}, {0, 0, 0}};
  const std::vector<ON_3dPoint> ell{{0, 0, 0}, {6, 0, 0}, {6, 2, 0}, {2, 2, 0}, {2, 5, 0}, {0, 5, 0}, {0, 0, 0}};
  const std::vector<ON_3dPoint> slot{{0, 0, 0}, {10, 0, 0}, {10, 6, 0}, {6, 6, 0}, {6, 2, 0},
                                     {5, 2, 0}, {5, 6, 0},  {0, 6, 0},  {0, 0, 0}};
  const double d = 0.5, s2 = std::sqrt(2.0), quad = 0.811613;
  struct Case {
    const char* name;
    const std::vector<ON_3dPoint>* outline;
    double distance;  // > 0 towards (1,1), inside every outline
    int corner;
    double length, nearest, farthest;
  } cases[] = {
      {"triangle out chamfer", &triangle, -d, kOffsetCornerChamfer, 25.111599, d * 0.424155, d},
      {"triangle out round", &triangle, -d, kOffsetCornerRound, 22.518454 + 2 * ON_PI * d, d, d},
      {"triangle out sharp", &triangle, -d, kOffsetCornerSharp, 27.800545, d, d / 0.424155},
      {"triangle in chamfer", &triangle, d, kOffsetCornerChamfer, 17.236362, d, d},
      {"L out chamfer", &ell, -d, kOffsetCornerChamfer, 21 + 5 * d * s2, d / s2, d},
      {"L out round", &ell, -d, kOffsetCornerRound, 21 + 5 * ON_PI * d / 2, d, d},
      {"L out sharp", &ell, -d, kOffsetCornerSharp, 26, d, d * s2},
      {"L out smooth", &ell, -d, kOffsetCornerSmooth, 21 + 5 * quad, d, 0.530330},
      {"L in chamfer", &ell, d, kOffsetCornerChamfer, 17 + d * s2, d / s2, d},
      {"L in round", &ell, d, kOffsetCornerRound, 17 + ON_PI * d / 2, d, d},
      {"L in sharp", &ell, d, kOffsetCornerSharp, 18, d, d * s2},
      {"L in smooth", &ell, d, kOffsetCornerSmooth, 17 + quad, d, 0.530330},
      {"slot out sharp", &slot, -0.6, kOffsetCornerSharp, 36.8, 0.6, 0.848528},
      {"slot out chamfer", &slot, -0.6, kOffsetCornerChamfer, 35.808326, 0.6 / s2, 0.6},
      {"slot out round", &slot, -0.6, kOffsetCornerRound, 35.952044, 0.6, 0.6},
  };
  ON_Xform tilt = ON_Xform::RotationTransformation(0.61, ON_3dVector(1, 2, 0.5), ON_3dPoint(0, 0, 0));
  tilt = ON_Xform::TranslationTransformation(ON_3dVector(3, -2, 5)) * tilt;
  auto check = [&](const Case& c, const ON_Xform& xf) {
    ON_3dPointArray pts;
    for (const ON_3dPoint& p : *c.outline) pts.Append(xf * p);
    const ON_PolylineCurve outline(pts);
    const ON_3dVector normal = xf * ON_3dPoint(0, 0, 1) - xf * ON_3dPoint(0, 0, 0);
    const ON_Plane plane(pts[0], normal);
    ON_SimpleArray<ON_Curve*> out;
    ASSERT_TRUE(RhinoOffsetCurve(outline, c.distance, xf * ON_3dPoint(1, 1, 0), normal, c.corner, 0.001, out));
    std::vector<std::unique_ptr<ON_Curve>> owned;
    for (int i = 0; i < out.Count(); i++) owned.emplace_back(out[i]);
    ASSERT_EQ(owned.size(), 1u);
    const ON_Curve& k = *owned[0];
    EXPECT_TRUE(k.IsClosed());
    EXPECT_NEAR(LengthOf(k), c.length, 1e-4);
    double nearest = 1e9, farthest = 0, off_plane = 0;
    const ON_Interval dom = k.Domain();
    for (int i = 0; i < 4000; i++) {
      const ON_3dPoint p = k.PointAt(dom.ParameterAt(i / 4000.0));
      double t = 0;
      ASSERT_TRUE(outline.GetClosestPoint(p, &t));
      const double dist = outline.PointAt(t).DistanceTo(p);
      nearest = std::min(nearest, dist), farthest = std::max(farthest, dist);
      off_plane = std::max(off_plane, std::fabs(plane.DistanceTo(p)));
    }
    // Samples every 0.007 or less: the extremes are met within 0.01.
    EXPECT_GT(nearest, c.nearest - 1e-6);
    EXPECT_LT(nearest, c.nearest + 1e-2);
    EXPECT_LT(farthest, c.farthest + 1e-6);
    EXPECT_GT(farthest, c.farthest - 1e-2);
    EXPECT_LT(off_plane, 1e-9);
  };
  for (const Case& c : cases)
    for (bool tilted : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (tilted ? " tilted" : " flat"));
      check(c, tilted ? tilt : ON_Xform::IdentityTransformation);
    }
}

// Symptom: a poly curve turned by a half turn stayed where it was (the
// transform was applied to each segment twice).
TEST(OffsetCurve, PolyCurvesTakeATransformOnce) {
  ON_PolyCurve pc;
  pc.Append(new ON_LineCurve(ON_3dPoint(0, 0, 0), ON_3dPoint(10, 0, 0)));
  pc.Append(new ON_LineCurve(ON_3dPoint(10, 0, 0), ON_3dPoint(10, 10, 0)));
  ASSERT_TRUE(pc.Transform(ON_Xform::RotationTransformation(ON_PI, ON_3dVector(0, 1, 0), ON_3dPoint(0, 0, 0))));
  ExpectNear(pc.PointAtEnd(), ON_3dPoint(-10, 10, 0));  // x -> -x
}

TEST(OffsetCurve, BadInputIsRefused) {
  const ON_ArcCurve circle(ON_Circle(ON_3dPoint(0, 0, 0), 5.0));
  ON_SimpleArray<ON_Curve*> out;
  EXPECT_FALSE(RhinoOffsetCurve(circle, NAN, ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1), 1, 0.001, out));
  EXPECT_FALSE(RhinoOffsetCurve(circle, 1.0, ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1), 7, 0.001, out));
  EXPECT_EQ(out.Count(), 0);
}

// Where a dense polyline of the curve (n chords) crosses itself, chords that
// share an end left out: each crossing within about the chords' sag.
std::vector<ON_3dPoint> DenseCrossings(const ON_Curve& c, int n) {
  std::vector<ON_3dPoint> p;
  const ON_Interval d = c.Domain();
  for (int i = 0; i <= n; i++) p.push_back(c.PointAt(d.ParameterAt(double(i) / n)));
  const bool closed = c.IsClosed();
  std::vector<ON_3dPoint> out;
  for (int i = 0; i < n; i++)
    for (int j = i + 2; j < n; j++) {
      if (closed && i == 0 && j == n - 1) continue;
      const ON_3dVector u = p[i + 1] - p[i], v = p[j + 1] - p[j], w = p[j] - p[i];
      const double den = u.x * v.y - u.y * v.x;
      if (den == 0) continue;
      const double s = (w.x * v.y - w.y * v.x) / den, t = (w.x * u.y - w.y * u.x) / den;
      if (s < 0 || s >= 1 || t < 0 || t >= 1) continue;
      const ON_3dPoint a = p[i] + u * s, b = p[j] + v * t;
      if (std::fabs(a.z - b.z) <= 1e-3) out.push_back((a + b) * 0.5);
    }
  return out;
}

// Self-intersection points of general curves against the crossings of a
// dense polyline or against the loop's closed form, turned into a tilted
// plane, with a fast rational parameter and across a closed curve's seam.
TEST(IntersectSelf, FindsEveryCrossingOfGeneralCurves) {
  const ON_Xform tilt = ON_Xform::TranslationTransformation(ON_3dVector(3, -2, 5)) *
                        ON_Xform::RotationTransformation(0.7, ON_3dVector(1, 2, 3), ON_3dPoint(0, 0, 0));
  // The loop (0,0) (2,1) (-1,1) (1,0) crosses at (0.5, 0.3); weights c^i
  // give the same curve with another parameter.
  const ON_3dPoint loop_cvs[] = {{0, 0, 0}, {2, 1, 0}, {-1, 1, 0}, {1, 0, 0}};
  ON_NurbsCurve loop;
  ASSERT_TRUE(loop.CreateClampedUniformNurbs(3, 4, 4, loop_cvs));
  ON_NurbsCurve fast_loop(loop);
  ASSERT_TRUE(fast_loop.MakeRational());
  for (int i = 0; i < 4; i++) {
    const double w = std::pow(80.0, i);
    fast_loop.SetCV(i, ON_4dPoint(loop_cvs[i].x * w, loop_cvs[i].y * w, 0, w));
  }
  // A closed smooth pentagram (five crossings), started at a crossing's side
  // so that the seam's span takes part, and a closed smooth eight.
  std::vector<ON_3dPoint> star;
  for (int i = 0; i < 5; i++) {
    const double a = 0.3 + i * 4 * ON_PI / 5;  // every second corner of a pentagon
    star.emplace_back(4 * std::cos(a), 4 * std::sin(a), 0);
  }
  ON_NurbsCurve pentagram;
  ASSERT_TRUE(pentagram.CreatePeriodicUniformNurbs(3, 4, 5, star.data()));
  const ON_3dPoint eight_pts[] = {{0, 0, 0},  {3, 2, 0},   {5, 0, 0},  {3, -2, 0},
                                  {0, 0, 0}, {-3, 2, 0}, {-5, 0, 0}, {-3, -2, 0}};
  ON_NurbsCurve eight;
  ASSERT_TRUE(eight.CreatePeriodicUniformNurbs(3, 4, 8, eight_pts));
  ON_NurbsCurve circle;
  ASSERT_TRUE(ON_Circle(ON_3dPoint(1, 2, 0), 3).GetNurbForm(circle));
  struct Case {
    const char* name;
    const ON_NurbsCurve* curve;
    std::vector<ON_3dPoint> crossings;  // empty: from the dense polyline
  } cases[] = {
      {"loop", &loop, {{0.5, 0.3, 0}}},
      {"fast loop", &fast_loop, {{0.5, 0.3, 0}}},
      {"pentagram", &pentagram, {}},
      {"eight", &eight, {}},
      {"circle", &circle, {}},
  };
  for (const Case& c : cases)
    for (bool tilted : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (tilted ? " tilted" : " flat"));
      std::vector<ON_3dPoint> want = c.crossings.empty() ? DenseCrossings(*c.curve, 4000) : c.crossings;
      if (c.name == std::string("pentagram")) { EXPECT_EQ(want.size(), 5u); }
      if (c.name == std::string("eight")) { EXPECT_EQ(want.size(), 1u); }
      ON_NurbsCurve curve(*c.curve);
      if (tilted) {
        ASSERT_TRUE(curve.Transform(tilt));
        for (ON_3dPoint& p : want) p = tilt * p;
      }
      ON_SimpleArray<ON_X_EVENT> x;
      curve.IntersectSelf(x, 0.001);
      ASSERT_EQ(x.Count(), (int)want.size());
      for (const ON_3dPoint& p : want) {
        bool found = false;
        for (int i = 0; i < x.Count(); i++)
          if (x[i].m_A[0].DistanceTo(p) < 1e-4 && x[i].m_B[0].DistanceTo(p) < 1e-4 &&
              std::fabs(x[i].m_a[0] - x[i].m_b[0]) > 1e-3)
            found = true;
        EXPECT_TRUE(found) << p.x << ", " << p.y << ", " << p.z;
      }
    }
}

// Curved stretches that run over each other are one overlap each: a
// parabola out and back along itself (the second span the first reversed),
// and a circle run round twice (its second turn over its first).
TEST(IntersectSelf, CurvedStretchesRunningOverEachOtherAreOneOverlap) {
  ON_NurbsCurve fold(3, false, 3, 5);
  const ON_3dPoint fold_cvs[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {1, 1, 0}, {0, 0, 0}};
  const double fold_knots[] = {0, 0, 1, 1, 2, 2};
  for (int i = 0; i < 5; i++) fold.SetCV(i, fold_cvs[i]);
  for (int i = 0; i < 6; i++) fold.m_knot[i] = fold_knots[i];
  ON_NurbsCurve once;
  ASSERT_TRUE(ON_Circle(ON_3dPoint(1, 2, 0), 2).GetNurbForm(once));  // 9 points, spans of a quarter
  ASSERT_EQ(once.CVCount(), 9);
  ON_NurbsCurve twice(3, true, 3, 17);
  for (int i = 0; i < 17; i++) {
    ON_4dPoint h;
    once.GetCV(i % 8, h);
    twice.SetCV(i, h);
  }
  for (int k = 0; k < 18; k++) twice.m_knot[k] = double(k / 2);  // 0 0 1 1 ... 8 8
  ASSERT_TRUE(twice.IsValid());
  struct Case {
    const char* name;
    const ON_NurbsCurve* curve;
    ON_Interval a, b;  // the stretch and the one it runs over, b from the point over a's start
  } cases[] = {{"fold", &fold, {0, 1}, {2, 1}}, {"twice", &twice, {0, 4}, {4, 8}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ON_SimpleArray<ON_X_EVENT> x;
    c.curve->IntersectSelf(x, 0.001);
    ASSERT_EQ(x.Count(), 1);
    EXPECT_TRUE(x[0].IsOverlapEvent());
    for (int k = 0; k < 2; k++) {
      EXPECT_LT(x[0].m_A[k].DistanceTo(c.curve->PointAt(c.a[k])), 0.01);
      EXPECT_LT(x[0].m_B[k].DistanceTo(c.curve->PointAt(c.b[k])), 0.01);
      EXPECT_LT(x[0].m_A[k].DistanceTo(x[0].m_B[k]), 0.001);
    }
  }
}

// ---------------------------------------------------------------- commands

class CurveOffsetsTest : public jtest::CurveCommandTest {
 protected:
  CRhinoObject* AddPolyline(const char* name, std::initializer_list<ON_3dPoint> pts) {
    return AddNamed(name, Polyline(pts));
  }
  std::vector<CRhinoObject*> Points() const {
    std::vector<CRhinoObject*> out;
    for (CRhinoObject* o : Live())
      if (o->ObjectType() == ON::point_object) out.push_back(o);
    return out;
  }
  // Sketherk on the named curve and face at d, as a user runs it; what it
  // printed. `missing`: the reason the one-sided line must give, or null
  // when no curve may be refused.
  std::string SketherkSays(const std::string& curve, const std::string& face, double d, const char* missing) {
    const size_t from = Output().size();
    EXPECT_EQ(Run({"SelNone", "Sketherk => success", ("pick " + curve + "-curve").c_str(), "",
                   ("pick " + face + "-face").c_str(), std::to_string(d).c_str()}),
              0)
        << Output();
    const std::string said = Output().substr(from);
    if (missing)
      EXPECT_NE(said.find(std::string("Curve 1 has an offset on one side only; the other side has none: ") + missing),
                std::string::npos)
          << said;
    else
      EXPECT_EQ(said.find("Curve 1 has"), std::string::npos) << said;
    return said;
  }
  // Imports each support file `<file>.brep` and names what it brings
  // `<file>-face` or `<file>-curve`, so that they stay when the offsets go.
  void ImportFacesAndCurves(std::initializer_list<const char*> files) {
    for (const char* file : files) {
      const std::vector<CRhinoObject*> before = Live();
      ASSERT_EQ(Run({("Import " + SupportFile(std::string(file) + ".brep")).c_str(), "SelNone"}), 0) << Output();
      for (CRhinoObject* o : Live()) {
        if (std::find(before.begin(), before.end(), o) != before.end()) continue;
        CRhinoObjectAttributes a = o->Attributes();
        a.m_name = ON_wString(file) + (o->ObjectType() == ON::brep_object ? L"-face" : L"-curve");
        ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(o), a));
      }
    }
  }
};

TEST_F(CurveOffsetsTest, FiachibailtTypedDistanceOffsetsAtOnce) {
  AddCircle("c", {0, 0, 0}, 5.0);
  ASSERT_EQ(Run({"Fiachibailt => success", "pick c", "", "0.5"}), 0) << Output();
  EXPECT_FALSE(Printed("Offset distance or move mouse and click")) << Output();
  const auto added = NewCurves();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_LT(CircleError(*CurveOf(added[0]), ON_3dPoint(0, 0, 0), 4.5), 1e-6);
}

TEST_F(CurveOffsetsTest, FiachibailtDragsFromTheOriginWithALivePreview) {
  AddCircle("c", {0, 0, 0}, 5.0);
  ASSERT_EQ(Run({"Fiachibailt => success", "pick c", "", "0", "cursor -10,3,0", "-10,3,0"}), 0) << Output();
  // 0.1 x |(-10, 3)| = 1.04403, negative: P lies left of B; outwards.
  bool label = false, preview = false;
  for (const CRhinoDrawFrame& f : Frames())
    for (const CRhinoDrawRecord& r : f.records) {
      if (r.kind == CRhinoDrawRecord::String && r.text == L"offset distance -1.044") label = true;
      if (r.kind == CRhinoDrawRecord::Curve && !r.points.empty() &&
          std::fabs(r.points[0].DistanceTo(ON_3dPoint(0, 0, 0)) - 6.04403) < 1e-3)
        preview = true;
    }
  EXPECT_TRUE(label);
  EXPECT_TRUE(preview);
  const auto added = NewCurves();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_LT(CircleError(*CurveOf(added[0]), ON_3dPoint(0, 0, 0), 6.04403), 1e-5);
}

TEST_F(CurveOffsetsTest, FiachibailtOffsetsEachCurveInItsOwnPlaneAndSkipsLines) {
  AddCircle("c", {0, 0, 0}, 5.0);
  AddCircle("d", {20, 0, 0}, 2.0, ON_3dVector(1, 0, 0));  // in the plane x = 20
  AddLine("l", {0, 20, 0}, {5, 20, 0});
  ASSERT_EQ(Run({"Fiachibailt => success", "pick c d l", "", "0.5"}), 0) << Output();
  const auto added = NewCurves();
  ASSERT_EQ(added.size(), 2u);
  EXPECT_LT(CircleError(*CurveOf(added[0]), ON_3dPoint(0, 0, 0), 4.5), 1e-6);
  const ON_Curve* second = CurveOf(added[1]);
  const ON_Interval dom = second->Domain();
  for (int i = 0; i <= 8; i++) {
    const ON_3dPoint p = second->PointAt(dom.ParameterAt(i / 8.0));
    EXPECT_NEAR(p.x, 20.0, 1e-9);
    EXPECT_NEAR(p.DistanceTo(ON_3dPoint(20, 0, 0)), 1.5, 1e-6);
  }
}

// Symptom: Corner=chamfer on this triangle, -0.5, ended with success and
// added nothing. Outwards (the centre lies inside): 25.111599 long, as worked
// out for the layer above.
TEST_F(CurveOffsetsTest, FiachibailtChamfersTheTriangle) {
  AddPolyline("t", {{0, 0, 0}, {8, 0, 0}, {3, 6, 0}, {0, 0, 0}});
  ASSERT_EQ(Run({"Fiachibailt => success", "Corner=chamfer", "pick t", "", "-0.5"}), 0) << Output();
  const auto added = NewCurves();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_TRUE(CurveOf(added[0])->IsClosed());
  EXPECT_NEAR(LengthOf(*CurveOf(added[0])), 25.111599, 1e-4);
}

TEST_F(CurveOffsetsTest, FiachibailtEscapeAtTheDragPromptAddsCopies) {
  AddCircle("c", {0, 0, 0}, 5.0);
  ASSERT_EQ(Run({"Fiachibailt => success", "pick c", "", "0", "Esc"}), 0) << Output();
  const auto added = NewCurves();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_LT(CircleError(*CurveOf(added[0]), ON_3dPoint(0, 0, 0), 5.0), 1e-9);
  // Escape at the reference prompt: nothing.
  ASSERT_EQ(Run({"Fiachibailt => nothing", "pick c", "", "Esc"}), 0) << Output();
  EXPECT_EQ(NewCurves().size(), 1u);
}

TEST_F(CurveOffsetsTest, FiachibailtCornerChosenAtTheDragPromptChangesThePreview) {
  AddPolyline("s", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
  // The drag from (0,0) to (0,-10) is -1: outwards by 1.
  ASSERT_EQ(
      Run({"Fiachibailt => success", "pick s", "", "0", "cursor 0,-10,0", "Corner=round", "cursor 0,-10,0", "0,-10,0"}),
      0)
      << Output();
  // The previews at the same cursor: every sharp point lies on the square
  // [-1, 11]^2 (6 from the centre along x or y); round corners cut inside it.
  std::vector<double> inside;  // per frame: how far the previewed points come inside that square
  for (const CRhinoDrawFrame& f : Frames()) {
    if (f.cursor.DistanceTo(ON_3dPoint(0, -10, 0)) > 1e-9) continue;
    double most = 0;
    for (const CRhinoDrawRecord& r : f.records)
      if (r.kind == CRhinoDrawRecord::Curve)
        for (const ON_3dPoint& p : r.points)
          most = std::max(most, 6.0 - std::max(std::fabs(p.x - 5), std::fabs(p.y - 5)));
    inside.push_back(most);
  }
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_LT(inside[0], 1e-6);  // sharp
  EXPECT_GT(inside[1], 0.05);  // round
  const auto added = NewCurves();
  ASSERT_EQ(added.size(), 1u);
  double l = 0;
  CurveOf(added[0])->GetLength(&l);
  EXPECT_NEAR(l, 40 + 2 * ON_PI, 1e-3);
}

// Symptom: with the default sharp corners, the preview and the view image
// drew the square's offset as one point and the L's as a chord from (10,-1)
// to (15,4), though the curves added were right: a polycurve of lines was
// drawn through its two ends only.
TEST_F(CurveOffsetsTest, FiachibailtOffsetsOfLinesAreDrawnThroughEveryCorner) {
  // Markers at known places give the image's scale and shift (a point object
  // is drawn as a circle at its place).
  AddPoint("low", {-3, -3, 0});
  AddPoint("high", {18, 8, 0});
  ASSERT_EQ(Run({"Rectangle", "0,0,0", "4,4,0", "Polyline", "10,0,0", "14,0,0", "14,4,0", "Enter"}), 0) << Output();
  std::string picks = "pick";
  for (const CRhinoObject* o : Live())
    if (o->ObjectType() == ON::curve_object) picks += " #" + std::to_string(o->RuntimeSerialNumber());
  const size_t drawn = NewCurves().size();  // the rectangle and the L
  ASSERT_EQ(drawn, 2u);
  const std::string svg_path = PublicDir() + "/offsets.svg";
  ASSERT_EQ(Run({"Fiachibailt => success", picks.c_str(), "", "0", "cursor -10,0,0", "-10,0,0",
                 ("ViewImage " + svg_path + " top").c_str()}),
            0)
      << Output();
  // The drag from (0,0) to (-10,0) is 0.1 x 10 = 1, negative: outwards by 1.
  // The square [0,4]^2 grows to [-1,5]^2; the L's legs move away from its
  // inside corner, y = 0 to y = -1 and x = 14 to x = 15, meeting sharp at (15,-1).
  const std::vector<ON_3dPoint> corners = {{-1, -1, 0}, {5, -1, 0}, {5, 5, 0}, {-1, 5, 0},
                                           {10, -1, 0}, {15, -1, 0}, {15, 4, 0}};
  ASSERT_EQ(NewCurves().size(), drawn + 2);

  // The preview at the click's cursor: each corner is a drawn point.
  const CRhinoDrawFrame* last = nullptr;
  for (const CRhinoDrawFrame& f : Frames())
    if (f.cursor.DistanceTo(ON_3dPoint(-10, 0, 0)) < 1e-9) last = &f;
  ASSERT_NE(last, nullptr);
  for (const ON_3dPoint& c : corners) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    bool drawn = false;
    for (const CRhinoDrawRecord& r : last->records)
      for (const ON_3dPoint& p : r.points)
        if (r.kind == CRhinoDrawRecord::Curve && p.DistanceTo(c) < 1e-6) drawn = true;
    EXPECT_TRUE(drawn);
  }

  // The image: screen x = a + s * x, y = b - s * y in the top view, found
  // from the two markers; each corner is a point of a polyline of the model
  // (the added curves) and of the preview, to the image's 0.1 pixel.
  std::ifstream in(svg_path);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string svg = ss.str();
  const size_t preview = svg.find("<g id=\"preview\">");
  ASSERT_NE(preview, std::string::npos);
  auto number_after = [&](const std::string& key, size_t at) {
    return std::stod(svg.substr(svg.find(key, at) + key.size()));
  };
  std::vector<ON_2dPoint> markers;
  for (size_t at = svg.find("<circle"); at < preview; at = svg.find("<circle", at + 1))
    markers.emplace_back(number_after("cx=\"", at), number_after("cy=\"", at));
  ASSERT_EQ(markers.size(), 2u);
  if (markers[0].x > markers[1].x) std::swap(markers[0], markers[1]);  // the low one first
  const double s = (markers[1].x - markers[0].x) / 21.0;  // 18 - (-3)
  ASSERT_GT(s, 1.0);
  EXPECT_NEAR((markers[0].y - markers[1].y) / 11.0, s, 0.01);  // 8 - (-3): the same scale up the screen
  const double a = markers[0].x + 3 * s, b = markers[0].y - 3 * s;
  auto polyline_points = [&](size_t from, size_t to) {
    std::vector<ON_2dPoint> pts;
    for (size_t at = svg.find("<polyline", from); at < to; at = svg.find("<polyline", at + 1)) {
      const size_t start = svg.find("points=\"", at) + 8, end = svg.find('"', start);
      std::istringstream list(svg.substr(start, end - start));
      double x = 0, y = 0;
      char comma = 0;
      while (list >> x >> comma >> y) pts.emplace_back(x, y);
    }
    return pts;
  };
  const std::vector<ON_2dPoint> model = polyline_points(svg.find("<g id=\"model\">"), preview);
  const std::vector<ON_2dPoint> previewed = polyline_points(preview, std::string::npos);
  for (const ON_3dPoint& c : corners) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    const ON_2dPoint want(a + s * c.x, b - s * c.y);
    auto holds = [&](const std::vector<ON_2dPoint>& pts) {
      for (const ON_2dPoint& p : pts)
        if (std::fabs(p.x - want.x) < 0.2 && std::fabs(p.y - want.y) < 0.2) return true;
      return false;
    };
    EXPECT_TRUE(holds(model));
    EXPECT_TRUE(holds(previewed));
  }
}

TEST_F(CurveOffsetsTest, RugaidaimTypedDistanceGoesOutwards) {
  AddCircle("c", {0, 0, 0}, 10.0);
  ASSERT_EQ(Run({"Rugaidaim => success", "pick c", "1"}), 0) << Output();
  ASSERT_EQ(Run({"SelNone", "Rugaidaim => success", "pick c", "-1"}), 0) << Output();
  const auto added = NewCurves();
  ASSERT_EQ(added.size(), 2u);
  EXPECT_LT(CircleError(*CurveOf(added[0]), ON_3dPoint(0, 0, 0), 11.0), 1e-6);
  EXPECT_LT(CircleError(*CurveOf(added[1]), ON_3dPoint(0, 0, 0), 9.0), 1e-6);
  AddLine("l", {0, 0, 0}, {5, 0, 0});
  ASSERT_EQ(Run({"SelNone", "Rugaidaim => cancel", "pick l", "1"}), 0) << Output();
  ASSERT_EQ(Run({"SelNone", "Rugaidaim => failure", "pick c", "Esc"}), 0) << Output();
  EXPECT_EQ(NewCurves().size(), 2u);
}

// How far from `d` the points of `c` come from `base`: 2,000 points of c
// against `base` as 20,000 chords (their sag, about (31.4 / 20000)^2 / 8 for
// a bend of radius 1, is far below what is checked).
double WorstOffsetError(const ON_Curve& c, const ON_Curve& base, double d) {
  std::vector<ON_3dPoint> chords;
  const ON_Interval bd = base.Domain();
  for (int i = 0; i <= 20000; i++) chords.push_back(base.PointAt(bd.ParameterAt(i / 20000.0)));
  double worst = 0;
  const ON_Interval cd = c.Domain();
  for (int i = 0; i <= 2000; i++) {
    const ON_3dPoint p = c.PointAt(cd.ParameterAt(i / 2000.0));
    double least = 1e300;  // squared
    for (size_t k = 0; k + 1 < chords.size(); k++) {
      const ON_3dPoint& a = chords[k];
      const double ux = chords[k + 1].x - a.x, uy = chords[k + 1].y - a.y, uz = chords[k + 1].z - a.z;
      const double wx = p.x - a.x, wy = p.y - a.y, wz = p.z - a.z;
      const double uu = ux * ux + uy * uy + uz * uz;
      const double t = uu > 0 ? std::clamp((ux * wx + uy * wy + uz * wz) / uu, 0.0, 1.0) : 0.0;
      const double dx = wx - t * ux, dy = wy - t * uy, dz = wz - t * uz;
      least = std::min(least, dx * dx + dy * dy + dz * dz);
    }
    worst = std::max(worst, std::fabs(std::sqrt(least) - d));
  }
  return worst;
}

// Symptom: Fiachibailt by 1 on the circle r 5 with a smooth bump 0.75 high
// lying between the points i/16 came 0.567 to 1.000 from the curve (the
// curve scaled by 4/5 about the centre, bump kept), outwards 0.516 to 1.150;
// Rugaidaim the same. With the bump's top at one of those points, Rugaidaim
// outwards by 1 added three stray pieces of a cut loop beside the offset,
// one 0.113 long and 0.90 from the curve.
TEST_F(CurveOffsetsTest, OffsetsOfACircleWithABumpLieAtTheDistance) {
  CRhinoObject* filed = ImportNamed("circle-with-a-bump-between-samples.brep", "c");
  ASSERT_TRUE(filed);
  ON_NurbsCurve base;
  ASSERT_TRUE(CurveOf(filed)->GetNurbForm(base));
  // The same curve started 1/16 of its domain before the bump's top (the
  // point farthest from the centre), so that the top is the point at 1/16.
  const ON_Interval dom = base.Domain();
  double top = dom[0], most = 0;
  for (int i = 0; i <= 100000; i++) {
    const double t = dom.ParameterAt(i / 100000.0);
    const double r = base.PointAt(t).DistanceTo(ON_3dPoint(0, 0, 0));
    if (r > most) most = r, top = t;
  }
  EXPECT_NEAR(most, 5.75, 1e-3);
  ON_NurbsCurve at_sample(base);
  ASSERT_TRUE(at_sample.ChangeClosedCurveSeam(top - dom.Length() / 16));
  AddNamed("s", at_sample);
  struct Case {
    const char* command;
    const char* curve;
    const char* typed;
    double tolerance;  // what the command offsets within
  } cases[] = {
      {"Fiachibailt => success", "c", "1", 1e-3},    // inwards
      {"Fiachibailt => success", "c", "-1", 1e-3},   // outwards
      {"Fiachibailt => success", "s", "-1", 1e-3},
      {"Rugaidaim => success", "c", "1", 1e-2},      // outwards
      {"Rugaidaim => success", "c", "-1", 1e-2},     // inwards
      {"Rugaidaim => success", "s", "1", 1e-2},
      {"Rugaidaim => success", "s", "-1", 1e-2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.curve + " " + c.typed);
    DeleteAdded();
    const bool fiachibailt = std::string(c.command).rfind("Fiachibailt", 0) == 0;
    const std::string pick = std::string("pick ") + c.curve;
    if (fiachibailt)
      ASSERT_EQ(Run({"SelNone", c.command, pick.c_str(), "", c.typed}), 0) << Output();
    else
      ASSERT_EQ(Run({"SelNone", c.command, pick.c_str(), c.typed}), 0) << Output();
    const auto added = NewCurves();
    ASSERT_EQ(added.size(), 1u);  // one closed offset, no stray pieces
    EXPECT_TRUE(CurveOf(added[0])->IsClosed());
    EXPECT_LT(WorstOffsetError(*CurveOf(added[0]), *CurveOf(Named(c.curve)), 1.0), 2 * c.tolerance);
  }
}

// Points along c no more than `step` apart (and within step / 100 of the
// chord between neighbours): each span's parameter halved where needed, so a
// stretch that passes in a sliver of the parameter is sampled as densely as
// any other.
std::vector<ON_3dPoint> ArcSamples(const ON_Curve& c, double step) {
  ON_NurbsCurve nc;
  std::vector<ON_3dPoint> out;
  if (!c.GetNurbForm(nc)) return out;
  std::function<void(double, const ON_3dPoint&, double, const ON_3dPoint&, int)> fill =
      [&](double a, const ON_3dPoint& pa, double b, const ON_3dPoint& pb, int depth) {
        const double m = 0.5 * (a + b);
        const ON_3dPoint pm = nc.PointAt(m);
        if (depth < 80 && (pa.DistanceTo(pb) > step || pm.DistanceTo((pa + pb) * 0.5) > step / 100)) {
          fill(a, pa, m, pm, depth + 1);
          fill(m, pm, b, pb, depth + 1);
          return;
        }
        out.push_back(pb);
      };
  for (int k = 0; k + 1 < nc.KnotCount(); k++) {
    const double a = nc.m_knot[k], b = nc.m_knot[k + 1];
    if (!(b > a) || a < nc.Domain()[0] || b > nc.Domain()[1]) continue;
    if (out.empty()) out.push_back(nc.PointAt(a));
    for (int i = 0; i < 64; i++) {
      const double t0 = a + (b - a) * i / 64, t1 = a + (b - a) * (i + 1) / 64;
      fill(t0, nc.PointAt(t0), t1, nc.PointAt(t1), 0);
    }
  }
  return out;
}

// The polyline through points, its chords in runs of 64 boxed so that runs
// farther than the best distance so far are passed over.
struct ChordRuns {
  std::vector<ON_3dPoint> pts;
  std::vector<ON_BoundingBox> runs;
  static constexpr size_t kRun = 64;
  explicit ChordRuns(std::vector<ON_3dPoint> p) : pts(std::move(p)) {
    for (size_t r = 0; r + 1 < pts.size(); r += kRun) {
      ON_BoundingBox box(pts[r], pts[r]);
      for (size_t k = r; k <= std::min(r + kRun, pts.size() - 1); k++) box.Union(pts[k]);
      runs.push_back(box);
    }
  }
  // Distance from p, and the index of the vertex nearest the closest point.
  double Distance(const ON_3dPoint& p, size_t* vertex) const {
    double least = 1e300;
    for (size_t r = 0; r < runs.size(); r++) {
      const ON_BoundingBox& b = runs[r];
      const double gx = std::max({0.0, b.m_min.x - p.x, p.x - b.m_max.x});
      const double gy = std::max({0.0, b.m_min.y - p.y, p.y - b.m_max.y});
      const double gz = std::max({0.0, b.m_min.z - p.z, p.z - b.m_max.z});
      if (gx * gx + gy * gy + gz * gz >= least * least) continue;
      for (size_t k = r * kRun; k < std::min((r + 1) * kRun, pts.size() - 1); k++) {
        const ON_3dVector u = pts[k + 1] - pts[k], w = p - pts[k];
        const double uu = u * u;
        const double t = uu > 0 ? std::clamp((u * w) / uu, 0.0, 1.0) : 0.0;
        const double d = (w - u * t).Length();
        if (d < least) least = d, *vertex = t < 0.5 ? k : k + 1;
      }
    }
    return least;
  }
};

// Symptom: on a circle r 5 whose first span is a cubic loop with weights 1,
// 50, 2500, 125000 (the loop, tip at x 3.48, self-crossing near (4.18, 0),
// passes in about 1e-5 of the parameter), Fiachibailt by -1 and Rugaidaim by
// 1 (towards the centre) gave one closed curve 25.617 long that, around the
// fold, bulged to x 4.46 and passed within 0.00004 of the curve: the parts
// between the offset's crossings were judged by points at evenly spaced
// parameters, none of which fell near the loop.
TEST_F(CurveOffsetsTest, OffsetsOfACircleWithAFoldLieAtTheDistance) {
  CRhinoObject* filed = ImportNamed("circle-with-a-fold-between-samples.brep", "c");
  ASSERT_TRUE(filed);
  const ON_Curve& base = *CurveOf(filed);
  const ChordRuns chords(ArcSamples(base, 0.002));
  // The kinks: the curve is cubic with knots of multiplicity 3, so every
  // third control point lies on it; the turn there is between the legs.
  ON_NurbsCurve nc;
  ASSERT_TRUE(base.GetNurbForm(nc));
  ASSERT_EQ(nc.Degree(), 3);
  struct Kink {
    ON_3dPoint at;
    double reach;  // how far a sharp corner lies from it per unit of distance
  };
  std::vector<Kink> kinks;
  const int n = nc.CVCount();
  for (int i = 0; i + 1 < n; i += 3) {
    ON_3dPoint prev, here, next;
    nc.GetCV(i == 0 ? n - 2 : i - 1, prev), nc.GetCV(i, here), nc.GetCV(i + 1, next);
    ON_3dVector a = here - prev, b = next - here;
    ASSERT_TRUE(a.Unitize() && b.Unitize());
    if (a * b < 1 - 1e-9) kinks.push_back({here, 1 / std::cos(0.5 * std::acos(a * b))});
  }
  EXPECT_EQ(kinks.size(), 2u);  // both ends of the loop
  struct Case {
    const char* command;
    const char* typed;
    double tolerance;  // what the command offsets within
    double radius;     // of the offset circle away from the fold
  } cases[] = {
      {"Fiachibailt => success", "-1", 1e-3, 4},  // towards the centre
      {"Fiachibailt => success", "1", 1e-3, 6},
      {"Rugaidaim => success", "1", 1e-2, 4},  // towards the centre
      {"Rugaidaim => success", "-1", 1e-2, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.typed);
    DeleteAdded();
    if (std::string(c.command).rfind("Fiachibailt", 0) == 0)
      ASSERT_EQ(Run({"SelNone", c.command, "pick c", "", c.typed}), 0) << Output();
    else
      ASSERT_EQ(Run({"SelNone", c.command, "pick c", c.typed}), 0) << Output();
    // Outwards the loop's offset is cut away whole, inwards the offset goes
    // round the fold's tip: one closed curve either way.
    const auto added = NewCurves();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(CurveOf(added[0])->IsClosed());
    std::vector<ON_3dPoint> all;
    double nearest = 1e300, farthest_smooth = 0, beyond_corner = -1e300;
    for (const CRhinoObject* o : added)
      for (const ON_3dPoint& p : ArcSamples(*CurveOf(o), 0.005)) {
        all.push_back(p);
        size_t v = 0;
        const double d = chords.Distance(p, &v);
        nearest = std::min(nearest, d);
        // Beyond the distance only round a kink, no farther than a sharp corner.
        const auto kink = std::find_if(kinks.begin(), kinks.end(),
                                       [&](const Kink& k) { return k.at.DistanceTo(chords.pts[v]) < 1e-9; });
        if (kink == kinks.end())
          farthest_smooth = std::max(farthest_smooth, d);
        else
          beyond_corner = std::max(beyond_corner, d - kink->reach);
      }
    EXPECT_GT(nearest, 1 - c.tolerance);
    EXPECT_LT(farthest_smooth, 1 + c.tolerance);
    EXPECT_LT(beyond_corner, c.tolerance);
    // Away from the fold the offset is the circle of the radius.
    for (int i = 1; i < 36; i++) {
      const double a = ON_PI / 18 * i;
      if (std::cos(a) > 0.5) continue;
      const ON_3dPoint on(c.radius * std::cos(a), c.radius * std::sin(a), 0);
      double least = 1e300;
      for (const ON_3dPoint& p : all) least = std::min(least, p.DistanceTo(on));
      EXPECT_LT(least, c.tolerance + 0.005) << "at " << a;
    }
    if (c.radius < 5) {  // round the fold's tip (x about 3.48), 1 beyond it
      double tip = 1e300, reach = 1e300;
      for (const ON_3dPoint& p : chords.pts)
        if (p.x > 0 && std::fabs(p.y) < 1) tip = std::min(tip, p.x);
      for (const ON_3dPoint& p : all)
        if (p.x > 0 && std::fabs(p.y) < 1) reach = std::min(reach, p.x);
      EXPECT_NEAR(tip, 3.48, 0.01);
      EXPECT_NEAR(reach, tip - 1, c.tolerance + 0.005);
    }
  }
}

// Symptom: Fiachibailt at 0.3 on the heart (two half circles r 1 about
// (+-1, 0) meeting in a cusp at the origin, two arcs r 3.25 about (-+1.25, 0)
// down to a point at (0, -3)), Corner=sharp or chamfer: the inner side ran
// straight through the cusp, 0.000001 from the outline; the heart turned 35
// degrees and moved, round or smooth: the inner side was left open at the
// cusp, its ends 0.5993 apart. The teardrop (a circle r 2 and its tangents to
// (0, 6)) by -0.3, or Rugaidaim 0.3: the outer side was open at the tip, its
// ends (+-0.2828, 6.1) 0.5657 apart, with success.
// Each side must be one closed curve whose points lie at D from the outline,
// save round a corner that the offset goes round, where the style sets how
// far: for a corner whose offset ends lie h either side of its bisector
// (h = half the turn) the sharp point lies D / cos h away, a chamfer's middle
// D cos h, a smooth corner's middle D (cos h + 1 / cos h) / 2 (the quadratic
// from one end through the sharp point to the other). A cusp (a turn of 180
// degrees) is gone round in two halves of 90 degrees (h = 45): the sharp
// style gives the square [-D, D] x [0, -D] below it, never a line through it.
// Heart tip: the arcs' tangents there are (12, -+5) / 13, so cos h = 12 / 13.
// Teardrop tip: the tangents meet the circle where sin h' = 2 / 6, the turn
// is 180 - 2 h', and cos h = sin h' = 1 / 3 (sharp point 0.9 above the tip).
TEST_F(CurveOffsetsTest, HeartAndTeardropOffsetsAreClosedAtTheDistanceInEveryCornerStyle) {
  ASSERT_TRUE(ImportNamed("heart-outline.brep", "heart"));
  ASSERT_TRUE(ImportNamed("teardrop-outline.brep", "drop"));
  ON_NurbsCurve turned;
  ASSERT_TRUE(CurveOf(Named("heart"))->GetNurbForm(turned));
  const ON_Xform turn = ON_Xform::TranslationTransformation(ON_3dVector(4.5, -2.25, 0)) *
                        ON_Xform::RotationTransformation(35 * ON_PI / 180, ON_3dVector(0, 0, 1), ON_3dPoint(0, 0, 0));
  ASSERT_TRUE(turned.Transform(turn));
  AddNamed("turned", turned);
  const double D = 0.3, s2 = std::sqrt(2.0);
  struct Kink {
    ON_3dPoint at;  // in the fixture's own place
    double cos_h;   // of half the turn (a cusp: of 45 degrees, taken in two halves)
    int gone_round; // the side (+1 inwards, -1 outwards) whose offset goes round it
  };
  const std::vector<Kink> heart{{{0, 0, 0}, 1 / s2, +1}, {{0, -3, 0}, 12.0 / 13.0, -1}};
  const std::vector<Kink> drop{{{0, 6, 0}, 1.0 / 3.0, -1}};
  struct Outline {
    const char* name;
    const std::vector<Kink>* kinks;
    ON_Xform xf;
  } outlines[] = {{"heart", &heart, ON_Xform::IdentityTransformation},
                  {"turned", &heart, turn},
                  {"drop", &drop, ON_Xform::IdentityTransformation}};
  struct Style {
    const char* option;  // null: Rugaidaim (smooth corners, tolerance 0.01)
    int corner;
  } styles[] = {{"Corner=sharp", kOffsetCornerSharp},
                {"Corner=round", kOffsetCornerRound},
                {"Corner=smooth", kOffsetCornerSmooth},
                {"Corner=chamfer", kOffsetCornerChamfer},
                {nullptr, kOffsetCornerSmooth}};
  for (const Outline& o : outlines) {
    const ON_Curve& base = *CurveOf(Named(o.name));
    const ChordRuns chords(ArcSamples(base, 0.002));
    for (const Style& s : styles)
      for (int side : {+1, -1}) {
        SCOPED_TRACE(std::string(o.name) + " " + (s.option ? s.option : "Rugaidaim") + (side > 0 ? " in" : " out"));
        DeleteAdded();
        const std::string pick = std::string("pick ") + o.name;
        const double tol = s.option ? 1e-3 : 1e-2;
        if (s.option)
          ASSERT_EQ(Run({"SelNone", "Fiachibailt => success", s.option, pick.c_str(), "", side > 0 ? "0.3" : "-0.3"}), 0)
              << Output();
        else
          ASSERT_EQ(Run({"SelNone", "Rugaidaim => success", pick.c_str(), side > 0 ? "-0.3" : "0.3"}), 0) << Output();
        const auto added = NewCurves();
        ASSERT_EQ(added.size(), 1u);
        EXPECT_TRUE(CurveOf(added[0])->IsClosed());
        // What the style allows round each corner gone round, and what it reaches.
        double least = D, most = D;
        for (const Kink& k : *o.kinks) {
          if (k.gone_round != side) continue;
          const double c = k.cos_h;
          if (s.corner == kOffsetCornerSharp) most = std::max(most, D / c);
          if (s.corner == kOffsetCornerChamfer) least = std::min(least, D * c);
          if (s.corner == kOffsetCornerSmooth) most = std::max(most, D * (c + 1 / c) / 2);
        }
        double nearest = 1e300, farthest = 0, off_corner = 0;
        for (const ON_3dPoint& p : ArcSamples(*CurveOf(added[0]), 0.002)) {
          size_t v = 0;
          const double d = chords.Distance(p, &v);
          nearest = std::min(nearest, d), farthest = std::max(farthest, d);
          const bool at_kink = std::any_of(o.kinks->begin(), o.kinks->end(), [&](const Kink& k) {
            return k.gone_round == side && (o.xf * k.at).DistanceTo(chords.pts[v]) < 1e-9;
          });
          if (!at_kink) off_corner = std::max(off_corner, std::fabs(d - D));
        }
        EXPECT_LT(off_corner, 2 * tol);
        EXPECT_GT(nearest, least - 2 * tol);
        EXPECT_LT(nearest, least + 0.01);
        EXPECT_LT(farthest, most + 2 * tol);
        EXPECT_GT(farthest, most - 0.01);
      }
  }
  // With no corner the sides stay apart where the offset would go round:
  // the teardrop's outer side ends at (+-0.2828, 6.1), 0.3 off the tangents.
  DeleteAdded();
  ASSERT_EQ(Run({"SelNone", "Fiachibailt => success", "Corner=no_corner", "pick drop", "", "-0.3"}), 0) << Output();
  const auto open = NewCurves();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_FALSE(CurveOf(open[0])->IsClosed());
  const ON_3dPoint a = CurveOf(open[0])->PointAtStart(), b = CurveOf(open[0])->PointAtEnd();
  EXPECT_NEAR(std::fabs(a.x), 0.3 * std::sqrt(8.0) / 3, 1e-4);  // 0.3 x (2 sqrt 2 / 3, 1 / 3)
  EXPECT_NEAR(a.y, 6.1, 1e-4);
  EXPECT_NEAR(a.DistanceTo(b), 0.2 * std::sqrt(8.0), 1e-4);
}

// Symptom: a cusp's tangents are opposite to within rounding, and the side
// its offsets go round was taken from the sign of their cross product, which
// is that rounding: Fiachibailt at 0.3 on the heart whose arriving tangent
// leans a hair the other way (the control point before the cusp moved 1e-9
// along -x) added no inner side, with success. Leaning either way, or not
// at all, the inner side goes round below the cusp (the square [-D, D] x
// [0, -D], its corners D sqrt 2 away) and the outer side meets above it:
// each one closed curve whose points lie no nearer the outline than D.
TEST_F(CurveOffsetsTest, AHeartWhoseCuspLeansEitherWayIsGoneRoundBelowIt) {
  ASSERT_TRUE(ImportNamed("heart-outline.brep", "heart"));
  ON_NurbsCurve heart;
  ASSERT_TRUE(CurveOf(Named("heart"))->GetNurbForm(heart));
  // The cusp at the origin, between the control points that set its tangents.
  int cusp = -1;
  for (int k = 0; k < heart.CVCount(); k++)
    if (heart.CV(k)[3] == 1 && ON_3dPoint(heart.CV(k)).DistanceTo(ON_3dPoint(0, 0, 0)) < 1e-12) cusp = k;
  ASSERT_GT(cusp, 0);
  const double D = 0.3, tol = 1e-3;
  for (double lean : {-1e-9, 0.0, 1e-9}) {
    SCOPED_TRACE(lean);
    ON_NurbsCurve leaning = heart;
    ON_4dPoint before;
    ASSERT_TRUE(leaning.GetCV(cusp - 1, before));
    before.x = lean * before.w;
    ON_4dPoint after;
    ASSERT_TRUE(leaning.GetCV(cusp + 1, after));
    after.x = 0;
    ASSERT_TRUE(leaning.SetCV(cusp - 1, before) && leaning.SetCV(cusp + 1, after));
    const ChordRuns chords(ArcSamples(leaning, 0.002));
    CRhinoObject* added_leaning = AddNamed("leaning", leaning);
    for (int side : {+1, -1}) {
      SCOPED_TRACE(side > 0 ? "in" : "out");
      DeleteAdded();
      ASSERT_EQ(Run({"SelNone", "Fiachibailt => success", "Corner=sharp", "pick leaning", "", side > 0 ? "0.3" : "-0.3"}),
                0)
          << Output();
      const auto added = NewCurves();
      EXPECT_EQ(added.size(), 1u) << Output();
      if (added.size() != 1u) continue;
      EXPECT_TRUE(CurveOf(added[0])->IsClosed());
      double nearest = 1e300, farthest = 0;
      for (const ON_3dPoint& p : ArcSamples(*CurveOf(added[0]), 0.002)) {
        size_t v = 0;
        const double d = chords.Distance(p, &v);
        nearest = std::min(nearest, d), farthest = std::max(farthest, d);
      }
      EXPECT_GT(nearest, D - 2 * tol);
      // Inside, the square's corners; outside, the sharp point below the
      // tip (tangents (12, -+5) / 13: D 13 / 12).
      EXPECT_NEAR(farthest, side > 0 ? D * std::sqrt(2.0) : D * 13 / 12, 0.01);
    }
    Doc().DeleteObject(added_leaning);
  }
}

TEST_F(CurveOffsetsTest, SketherkOffsetsToBothSidesUpToTheEdges) {
  AddPlane("P", ON_Plane::World_xy, {0, 20}, {0, 20});
  AddLine("l", {5, 10, 0}, {15, 10, 0});
  ASSERT_EQ(Run({"Sketherk => success", "pick l", "", "pick P", "1.5"}), 0) << Output();
  EXPECT_TRUE(Printed("Distance=1.5\n")) << Output();
  const auto added = NewCurves();
  ASSERT_EQ(added.size(), 2u);
  const double ys[] = {11.5, 8.5};  // h first, then -h
  for (int i = 0; i < 2; i++) {
    const ON_Curve* c = CurveOf(added[i]);
    ON_3dPoint a = c->PointAtStart(), b = c->PointAtEnd();
    if (a.x > b.x) std::swap(a, b);
    ExpectNear(a, ON_3dPoint(0, ys[i], 0));
    ExpectNear(b, ON_3dPoint(20, ys[i], 0));
  }
  ASSERT_EQ(Run({"Sketherk => failure", "pick l", "", "pick P", "0", "Esc"}), 0) << Output();
  EXPECT_EQ(NewCurves().size(), 2u);
}

// The plane face [0, 20] x [0, 20] at z = 0 as the engine's own readers make
// it (a plane surface, unbounded in its parameters, trimmed by four edges),
// in the engine's BREP text.
const char* const kPlaneFaceBrep = R"(DBRep_DrawableShape

CASCADE Topology V3, (c) Open Cascade
Locations 0
Curve2ds 4
1 0 0 0 1 
1 0 0 1 0 
1 20 0 0 1 
1 0 20 1 0 
Curves 4
1 0 0 0 0 1 0 
1 0 0 0 1 0 0 
1 20 0 0 0 1 0 
1 0 20 0 1 0 0 
Polygon3D 0
PolygonOnTriangulations 0
Surfaces 1
1 0 0 0 0 0 1 1 0 0 0 1 0 
Triangulations 0

TShapes 10
Ve
1e-07
0 0 0
0 0

0101101
*
Ve
1e-07
0 20 0
0 0

0101101
*
Ed
 1e-07 1 1 0
1  1 0 0 20
2  1 1 0 0 20
0

0101000
+10 0 -9 0 *
Ve
1e-07
20 0 0
0 0

0101101
*
Ed
 1e-07 1 1 0
1  2 0 0 20
2  2 1 0 0 20
0

0101000
+10 0 -7 0 *
Ve
1e-07
20 20 0
0 0

0101101
*
Ed
 1e-07 1 1 0
1  3 0 0 20
2  3 1 0 0 20
0

0101000
+7 0 -5 0 *
Ed
 1e-07 1 1 0
1  4 0 0 20
2  4 1 0 0 20
0

0101000
+9 0 -5 0 *
Wi

0101100
-8 0 +6 0 +4 0 -3 0 *
Fa
0  1e-07 1 0

1101000
+2 0 *

+1 0 
)";

// Both offsets run straight between the expected ends (in either order and
// either direction).
void ExpectSegments(const std::vector<const ON_Curve*>& got, const std::vector<std::pair<ON_3dPoint, ON_3dPoint>>& want,
                    double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (const auto& w : want) {
    bool found = false;
    for (const ON_Curve* c : got) {
      const ON_3dPoint a = c->PointAtStart(), b = c->PointAtEnd();
      if ((a.DistanceTo(w.first) < tol && b.DistanceTo(w.second) < tol) ||
          (a.DistanceTo(w.second) < tol && b.DistanceTo(w.first) < tol))
        found = c->IsLinear(tol);
    }
    EXPECT_TRUE(found) << "no straight offset from " << w.first.x << "," << w.first.y << "," << w.first.z << " to "
                       << w.second.x << "," << w.second.y << "," << w.second.z;
  }
}

// Symptom: on a plane face read from a BREP or STEP file (its surface
// unbounded in its parameters) and on an imported cylinder the offsets
// stopped short of the face's edges (x 5..15 on the plane [0, 20]^2).
TEST_F(CurveOffsetsTest, SketherkReachesTheEdgesOfImportedPlanesAndCylinders) {
  {
    std::ofstream out(PublicDir() + "/plane.brep", std::ios::binary);
    out << kPlaneFaceBrep;
  }
  AddCylinder("C", ON_Plane::World_xy, 5.0, 10.0);
  ASSERT_EQ(Run({"SelNone", "Select C", ("Export " + PublicDir() + "/cylinder.brep").c_str(), "Delete",
                 ("Import " + PublicDir() + "/plane.brep").c_str(), ("Import " + PublicDir() + "/cylinder.brep").c_str(),
                 "SelNone"}),
            0)
      << Output();
  std::vector<CRhinoObject*> faces;
  for (CRhinoObject* o : Live())
    if (o->ObjectType() == ON::brep_object) faces.push_back(o);
  ASSERT_EQ(faces.size(), 2u);
  const std::string plane = "pick #" + std::to_string(faces[0]->RuntimeSerialNumber());
  const std::string cylinder = "pick #" + std::to_string(faces[1]->RuntimeSerialNumber());
  AddLine("l", {5, 10, 0}, {15, 10, 0});
  AddLine("v", {0, 5, 3}, {0, 5, 7});  // on the cylinder at 90 degrees
  ASSERT_EQ(Run({"Sketherk => success", "pick l", "", plane, "1.5"}), 0) << Output();
  std::vector<const ON_Curve*> added = AddedCurves();
  ExpectSegments(added, {{{0, 11.5, 0}, {20, 11.5, 0}}, {{0, 8.5, 0}, {20, 8.5, 0}}}, 1e-6);
  // Round the cylinder by 1.5 on radius 5: 0.3 rad either way of 90 degrees,
  // x = -+5 sin 0.3 = -+1.47760, y = 5 cos 0.3 = 4.77668; z 0 to 10 (within
  // 1e-4: the offsets' tolerance is 1e-3).
  const double x = 5 * std::sin(0.3), y = 5 * std::cos(0.3);
  ASSERT_EQ(Run({"SelNone", "Sketherk => success", "pick v", "", cylinder, "1.5"}), 0) << Output();
  added = AddedCurves();
  ASSERT_EQ(added.size(), 4u);
  ExpectSegments({added[2], added[3]}, {{{x, y, 0}, {x, y, 10}}, {{-x, y, 0}, {-x, y, 10}}}, 1e-4);
}

// RINGBAND: a band closed in u as the ring makers build it: periodic cubic
// round the world Y axis (12 control points at radius 9.4 in the XZ plane, about 56 round),
// straight across from y = -1.5 to y = 1.5. Every v-iso is the same closed
// curve moved along Y, so an offset across the band is an iso moved by the
// distance along Y.
ON_NurbsSurface RingBand() { return bfx::PeriodicBand(12, 9.4, 1.5); }

// The band's iso at height y over its first `spans` spans of u (all of them:
// the closed iso, periodic like the band).
ON_NurbsCurve BandIso(double y, int spans) {
  const ON_NurbsSurface band = RingBand();
  const int n = 12, cvs = spans >= n ? n + 3 : spans + 3;
  ON_NurbsCurve c(3, false, 4, cvs);
  c.m_knot.clear();
  for (int i = 0; i < cvs + 2; i++) c.m_knot.push_back(i - 2.0);
  for (int i = 0; i < cvs; i++) {
    ON_3dPoint p;
    band.GetCV(i, 0, p);
    c.SetCV(i, ON_3dPoint(p.x, y, p.z));
  }
  return c;
}

// Symptom: on a periodic ring band a closed curve round the band gave two
// degree-5 pieces 0.677 long and an open one gave nothing, both reported as
// success with "Distance=0.5".
TEST_F(CurveOffsetsTest, SketherkOnAPeriodicBandFollowsTheBandRound) {
  AddNamed("BAND", RingBand());
  const ON_NurbsCurve round = BandIso(0, 12), part = BandIso(0, 5);
  ASSERT_TRUE(round.IsClosed());
  AddNamed("ROUND", round);
  AddNamed("PART", part);
  // Across the band where it closes (u = 0), along one of its straight lines.
  ON_3dPoint at;
  round.EvPoint(0.0, at);
  AddLine("ACROSS", {at.x, -0.5, at.z}, {at.x, 0.5, at.z});
  double round_length = 0, part_length = 0;
  round.GetLength(&round_length);
  part.GetLength(&part_length);
  ASSERT_GT(round_length, 55.0);

  struct Case {
    const char* curve;
    bool closed;
    double length;  // of each offset
  } cases[] = {{"ROUND", true, round_length}, {"PART", false, part_length}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curve);
    ASSERT_EQ(Run({"SelNone", "Sketherk => success", (std::string("pick ") + c.curve).c_str(), "", "pick BAND", "0.5"}),
              0)
        << Output();
    const auto added = AddedCurves();
    ASSERT_EQ(added.size(), 2u);
    double ys[2];
    for (int i = 0; i < 2; i++) {
      EXPECT_EQ(added[i]->IsClosed(), c.closed);
      EXPECT_NEAR(LengthOf(*added[i]), c.length, 1e-3);
      ON_BoundingBox box;
      added[i]->GetTightBoundingBox(box);
      EXPECT_NEAR(box.m_max.y - box.m_min.y, 0.0, 1e-4);
      ys[i] = box.m_min.y;
    }
    EXPECT_NEAR(std::fabs(ys[0]), 0.5, 1e-4);
    EXPECT_NEAR(ys[0], -ys[1], 1e-4);
    DeleteAdded();
  }
  // Beyond the band's edges (1.5 either side) there is nothing to add.
  ASSERT_EQ(Run({"SelNone", "Sketherk => failure", "pick ROUND", "", "pick BAND", "19"}), 0) << Output();
  EXPECT_TRUE(Printed("No offset was made; nothing was added.")) << Output();
  EXPECT_TRUE(AddedCurves().empty());
  // Across: the offsets run round the band by 0.5 either way and reach
  // both edges (y = -+1.5), 3 long.
  ASSERT_EQ(Run({"SelNone", "Sketherk => success", "pick ACROSS", "", "pick BAND", "0.5"}), 0) << Output();
  const auto added = AddedCurves();
  ASSERT_EQ(added.size(), 2u);
  for (const ON_Curve* c : added) {
    EXPECT_FALSE(c->IsClosed());
    EXPECT_NEAR(std::fabs(c->PointAtStart().y - c->PointAtEnd().y), 3.0, 1e-4);
    EXPECT_NEAR(LengthOf(*c), 3.0, 1e-4);
    const ON_3dPoint mid = c->PointAt(c->Domain().Mid());
    EXPECT_NEAR(std::hypot(mid.x - at.x, mid.z - at.z), 0.5, 2e-3);  // a chord of 0.5 on radius ~9
  }
}

// The example ring's band closes both ways (a round profile of radius 1.2 at
// 9.5 turned about Z); its outer equator lies on both seams. Walking 0.5
// round the profile turns it by 0.5 / 1.2 rad: circles at z = -+1.2 sin
// 0.41667 = -+0.48567 of radius 9.5 + 1.2 cos 0.41667 = 10.59733, closed.
TEST_F(CurveOffsetsTest, SketherkRoundTheExampleRingGivesTwoClosedCircles) {
  ASSERT_EQ(Run({("Open " + std::string(JCAD_SOURCE_DIR) + "/examples/ring.jcd").c_str()}), 0) << Output();
  const std::string ring = "pick #" + std::to_string(Named("ring")->RuntimeSerialNumber());
  AddCircle("equator", {0, 0, 0}, 10.7);
  ASSERT_EQ(Run({"Sketherk => success", "pick equator", "", ring, "0.5"}), 0) << Output();
  const auto added = AddedCurves();
  ASSERT_EQ(added.size(), 2u);
  const double z = 1.2 * std::sin(0.5 / 1.2), r = 9.5 + 1.2 * std::cos(0.5 / 1.2);
  for (const ON_Curve* c : added) {
    EXPECT_TRUE(c->IsClosed());
    const double at = c->PointAtStart().z > 0 ? z : -z;
    EXPECT_LT(CircleError(*c, ON_3dPoint(0, 0, at), r), 1e-4);
  }
  EXPECT_NEAR(added[0]->PointAtStart().z, -added[1]->PointAtStart().z, 1e-6);
}

// Symptom: across a thin tube the offsets drifted from the distance asked,
// 3.0039 at 3 and 2.0009 at 2 on a torus of tube radius 1.05, where the
// offset tolerance is 0.001; past halfway round the tube (pi x 1.05, about
// 3.2987) the offsets came back nearer the curve the other way round.
// The curve is the tube's outer equator; walking d round the tube turns a
// point by d / r, so its distance on the face from the equator is r times
// the angle of the tube's circle from the equator, the shorter way. The
// torus turns about Y (tube radius 1.05 at 9), the example ring's band
// about Z (1.2 at 9.5, halfway round at 3.7699).
TEST_F(CurveOffsetsTest, SketherkAcrossAThinTubeHoldsTheDistanceOrRefusesIt) {
  ASSERT_EQ(Run({("Open " + std::string(JCAD_SOURCE_DIR) + "/examples/ring.jcd").c_str()}), 0) << Output();
  const std::string ring = "pick #" + std::to_string(Named("ring")->RuntimeSerialNumber());
  AddNamed("RING_EQUATOR", ON_ArcCurve(ON_Circle(ON_Plane::World_xy, 10.7)));
  std::unique_ptr<ON_Brep> torus(rfx::TorusY(9, 1.05));
  ASSERT_TRUE(torus);
  AddNamed("TORUS", *torus);
  AddNamed("TORUS_EQUATOR",
           ON_ArcCurve(ON_Circle(ON_Plane(ON_3dPoint(0, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 0, 1)), 10.05)));
  struct Case {
    std::string base;
    const char* equator;
    bool about_y;  // else about Z
    double R, r, d;
    bool held;
  } cases[] = {
      {"pick TORUS", "pick TORUS_EQUATOR", true, 9, 1.05, 0.5, true},
      {"pick TORUS", "pick TORUS_EQUATOR", true, 9, 1.05, 2, true},
      {"pick TORUS", "pick TORUS_EQUATOR", true, 9, 1.05, 3, true},
      {"pick TORUS", "pick TORUS_EQUATOR", true, 9, 1.05, 3.25, true},
      {"pick TORUS", "pick TORUS_EQUATOR", true, 9, 1.05, 3.5, false},
      {"pick TORUS", "pick TORUS_EQUATOR", true, 9, 1.05, 19, false},
      {ring, "pick RING_EQUATOR", false, 9.5, 1.2, 2, true},
      {ring, "pick RING_EQUATOR", false, 9.5, 1.2, 3, true},
      {ring, "pick RING_EQUATOR", false, 9.5, 1.2, 3.7, true},
      {ring, "pick RING_EQUATOR", false, 9.5, 1.2, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.equator) + " at " + std::to_string(c.d));
    const size_t from = Output().size();
    ASSERT_EQ(Run({"SelNone", c.held ? "Sketherk => success" : "Sketherk => failure", c.equator, "", c.base.c_str(),
                   std::to_string(c.d).c_str()}),
              0)
        << Output();
    const std::string said = Output().substr(from);
    const auto added = AddedCurves();
    if (!c.held) {
      EXPECT_NE(said.find("Curve 1 has no offset on the surface: the distance goes more than halfway round the "
                          "surface."),
                std::string::npos)
          << said;
      EXPECT_NE(said.find("No offset was made; nothing was added."), std::string::npos) << said;
      EXPECT_TRUE(added.empty());
      continue;
    }
    ASSERT_EQ(added.size(), 2u);
    double side[2] = {0, 0};
    for (int i = 0; i < 2; i++) {
      EXPECT_TRUE(added[i]->IsClosed());
      const ON_Interval dom = added[i]->Domain();
      double worst = 0;
      for (int k = 0; k < 200; k++) {
        const ON_3dPoint p = added[i]->PointAt(dom.ParameterAt(k / 200.0));
        const double along = c.about_y ? p.y : p.z, out = c.about_y ? std::hypot(p.x, p.z) : std::hypot(p.x, p.y);
        worst = std::max(worst, std::fabs(c.r * std::fabs(std::atan2(along, out - c.R)) - c.d));
        side[i] = along;
      }
      EXPECT_LE(worst, 0.001) << "offset " << i;
    }
    EXPECT_LT(side[0] * side[1], 0.0);  // one each side of the equator
    DeleteAdded();
  }
}

// A sphere of radius 5 and a cone (radius 3 at z = 0, apex at (0, 0, 4),
// 5 along its side) as the engine's primitives make them
// (BRepPrimAPI_MakeSphere(5), the side face of BRepPrimAPI_MakeCone(3, 0,
// 4)), in the engine's BREP text: their poles are degenerate edges.
const char* const kSphereBrep = R"(DBRep_DrawableShape

CASCADE Topology V3, (c) Open Cascade
Locations 0
Curve2ds 4
1 0 1.5707963267948966 1 0 
1 6.2831853071795862 -6.2831853071795862 0 1 
1 0 -6.2831853071795862 0 1 
1 0 -1.5707963267948966 1 0 
Curves 1
2 0 0 0 -2.4492935982947064e-16 -1 0 1 -2.4492935982947064e-16 0 0 0 1 5
Polygon3D 0
PolygonOnTriangulations 0
Surfaces 1
4 0 0 0 0 0 1 1 0 -0 -0 1 0 5
Triangulations 0

TShapes 9
Ve
1e-07
3.06161699786838e-16 -7.49879891330929e-32 5
0 0

0101101
*
Ed
 1e-07 1 1 1
2  1 1 0 0 6.28318530717959
0

0101000
+9 0 -9 0 *
Ve
1e-07
3.06161699786838e-16 -7.49879891330929e-32 -5
0 0

0101101
*
Ed
 1e-07 1 1 0
1  1 0 4.71238898038469 7.85398163397448
3  2 3CN 1 0 4.71238898038469 7.85398163397448
0

0101000
-9 0 +7 0 *
Ed
 1e-07 1 1 1
2  4 1 0 0 6.28318530717959
0

0101000
+7 0 -7 0 *
Wi

0101100
-8 0 +6 0 +5 0 -6 0 *
Fa
0  1e-07 1 0

0111000
+4 0 *
Sh

0101100
+3 0 *
So

1100000
+2 0 *

+1 0 )";

const char* const kConeBrep = R"(DBRep_DrawableShape

CASCADE Topology V3, (c) Open Cascade
Locations 0
Curve2ds 5
1 0 5 1 0 
1 6.2831853071795862 -0 0 1 
1 0 -0 0 1 
1 0 0 1 0 
2 0 0 1 0 -0 1 3
Curves 2
1 3 -7.3478807948841188e-16 0 -0.59999999999999998 1.4695761589768238e-16 0.80000000000000004 
2 0 0 0 0 0 1 1 0 -0 -0 1 0 3
Polygon3D 0
PolygonOnTriangulations 0
Surfaces 2
3 0 0 0 0 0 1 1 0 -0 -0 1 0 3
-0.64350110879328437
1 0 0 0 0 0 1 1 0 -0 -0 1 0 
Triangulations 0

TShapes 7
Ve
1e-07
0 0 4
0 0

0101101
*
Ed
 1e-07 1 1 1
2  1 1 0 0 6.28318530717959
0

0101000
+7 0 -7 0 *
Ve
1e-07
3 -7.34788079488412e-16 0
0 0

0101101
*
Ed
 1e-07 1 1 0
1  1 0 0 5
3  2 3CN 1 0 0 5
0

0101000
-7 0 +5 0 *
Ed
 1e-07 1 1 0
1  2 0 0 6.28318530717959
2  4 1 0 0 6.28318530717959
2  5 2 0 0 6.28318530717959
0

0101000
+5 0 -5 0 *
Wi

0101100
-6 0 +4 0 +3 0 -4 0 *
Fa
0  1e-07 1 0

0111000
+2 0 *

+1 0 )";

// DOME: a cubic profile from the rim (radius 6 at z = 0) up to the Z axis
// (flat there, at z = 5) turned about Z (a rational circle round): its last
// row of control points is one point, a collapsed side. Its meridians are
// the profile, so the distance along the face between two of its circles is
// the profile's length between them.
constexpr double kDomeProfile[4][2] = {{6, 0}, {6, 3}, {3, 5}, {0, 5}};  // radius, height

ON_NurbsCurve DomeProfile() {
  ON_NurbsCurve c(3, false, 4, 4);
  for (int i = 0; i < 6; i++) c.m_knot[i] = i < 3 ? 0.0 : 1.0;
  for (int j = 0; j < 4; j++) c.SetCV(j, ON_3dPoint(kDomeProfile[j][0], 0, kDomeProfile[j][1]));
  return c;
}

ON_NurbsSurface Dome() {
  ON_NurbsCurve circle;
  ON_Circle(ON_Plane::World_xy, 1.0).GetNurbForm(circle);
  ON_NurbsSurface s(3, true, circle.Order(), 4, circle.CVCount(), 4);
  for (int i = 0; i < circle.KnotCount(); i++) s.SetKnot(0, i, circle.Knot(i));
  for (int i = 0; i < 6; i++) s.SetKnot(1, i, i < 3 ? 0.0 : 1.0);
  for (int i = 0; i < circle.CVCount(); i++) {
    ON_4dPoint cv;
    circle.GetCV(i, cv);
    for (int j = 0; j < 4; j++) {
      const double r = kDomeProfile[j][0];
      s.SetCV(i, j, ON_4dPoint(cv.x * r, cv.y * r, kDomeProfile[j][1] * cv.w, cv.w));
    }
  }
  return s;
}

// Symptom: Sketherk on an imported sphere of radius 5 with its equator at
// distance 10 (past the pole, 5 pi / 2 = 7.854 along the face) reported
// success with six curves winding 5.6 to 16.4 times round the circles
// z = -+4.682, 6.06 along the face; at 8, 9, 15.5 and 16 it failed after
// 22-39 s of CPU, and at 12 it failed or succeeded as the machine's load
// changed. A walk that reaches a pole either holds the distance or the
// curve is refused with the reason. Distances along the face: on the
// sphere 5 times the latitude; on the cone (4 - z) x 5/4 from the apex,
// the curve 2.5 from it; on the frustum (the same cone cut short of its
// apex at z = 2, radius 1.5: the side face of BRepPrimAPI_MakeCone(3, 1.5,
// 2), the apex no edge of it) the same, the curve (z = 1) 3.75 from the
// apex and 1.25 from either edge; on the revolved line (3 - z) x 5/3 from its end on
// the axis, the curve (radius 2 at z = 1.5) 2.5 from it; on the dome the profile's length from the curve's
// circle (the profile at 0.5: radius 33/8, z = 29/8), about 4.2 down to the
// rim and 4.4 up to the top.
TEST_F(CurveOffsetsTest, SketherkPastAPoleRefusesTheCurveOrHoldsTheDistance) {
  for (const auto& [file, text] : {std::pair<const char*, const char*>{"sphere.brep", kSphereBrep},
                                  std::pair<const char*, const char*>{"cone.brep", kConeBrep}}) {
    std::ofstream out(PublicDir() + "/" + file, std::ios::binary);
    out << text;
  }
  ASSERT_EQ(Run({("Import " + PublicDir() + "/sphere.brep").c_str(), ("Import " + PublicDir() + "/cone.brep").c_str(),
                 ("Import " + SupportFile("cone-face-cut-short-of-its-apex.brep")).c_str(), "SelNone"}),
            0)
      << Output();
  const std::vector<const CRhinoObject*> imported = LiveBreps();
  ASSERT_EQ(imported.size(), 3u);
  const wchar_t* const names[] = {L"SPHERE", L"CONE", L"FRUSTUM"};
  for (int i = 0; i < 3; i++) {  // named, so that they stay when the offsets go
    CRhinoObjectAttributes a = imported[i]->Attributes();
    a.m_name = names[i];
    ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(imported[i]), a));
  }
  AddNamed("DOME", Dome());
  // REVOLVED: the line from (4, 0, 0) to the axis at (0, 0, 3), 5 long, turned about Z.
  ON_RevSurface revolved;
  revolved.m_curve = new ON_LineCurve(ON_3dPoint(4, 0, 0), ON_3dPoint(0, 0, 3));
  revolved.m_axis = ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));
  std::unique_ptr<ON_Brep> revolved_brep(revolved.BrepForm());
  ASSERT_TRUE(revolved_brep);
  AddNamed("REVOLVED", *revolved_brep);
  AddCircle("REVOLVED_CIRCLE", {0, 0, 1.5}, 2);
  AddCircle("EQUATOR", {0, 0, 0}, 5);
  AddCircle("CONE_CIRCLE", {0, 0, 2}, 1.5);
  AddCircle("FRUSTUM_CIRCLE", {0, 0, 1}, 2.25);
  const ON_NurbsCurve profile = DomeProfile();
  ON_3dPoint mid;
  profile.EvPoint(0.5, mid);
  AddCircle("DOME_CIRCLE", {0, 0, mid.z}, mid.x);
  auto profile_length = [&](double t) {
    double l = 0;
    const ON_Interval part(0.0, t);
    profile.GetLength(&l, 1e-10, &part);
    return l;
  };
  // Signed distance along the face from the curve.
  const std::function<double(const ON_3dPoint&)> on_sphere = [](const ON_3dPoint& p) {
    return 5 * std::atan2(p.z, std::hypot(p.x, p.y));
  };
  const std::function<double(const ON_3dPoint&)> on_cone = [](const ON_3dPoint& p) {
    return 2.5 - (4 - p.z) * 1.25;
  };
  const std::function<double(const ON_3dPoint&)> on_frustum = [](const ON_3dPoint& p) {
    return 3.75 - (4 - p.z) * 1.25;
  };
  const std::function<double(const ON_3dPoint&)> on_revolved = [](const ON_3dPoint& p) {
    return 2.5 - (3 - p.z) * 5 / 3;
  };
  const std::function<double(const ON_3dPoint&)> on_dome = [&](const ON_3dPoint& p) {
    double t = 0;
    profile.GetClosestPoint(ON_3dPoint(std::hypot(p.x, p.y), 0, p.z), &t);
    return profile_length(t) - profile_length(0.5);
  };
  struct Case {
    std::string base;
    const char* curve;
    const std::function<double(const ON_3dPoint&)>* along;
    double d;
    bool held;
  } cases[] = {
      {"pick SPHERE", "pick EQUATOR", &on_sphere, 2, true},
      {"pick SPHERE", "pick EQUATOR", &on_sphere, 7, true},
      {"pick SPHERE", "pick EQUATOR", &on_sphere, 8, false},
      {"pick SPHERE", "pick EQUATOR", &on_sphere, 9, false},
      {"pick SPHERE", "pick EQUATOR", &on_sphere, 10, false},
      {"pick SPHERE", "pick EQUATOR", &on_sphere, 12, false},
      {"pick SPHERE", "pick EQUATOR", &on_sphere, 15.5, false},
      {"pick SPHERE", "pick EQUATOR", &on_sphere, 16, false},
      {"pick CONE", "pick CONE_CIRCLE", &on_cone, 1, true},
      {"pick CONE", "pick CONE_CIRCLE", &on_cone, 2.4, true},
      {"pick CONE", "pick CONE_CIRCLE", &on_cone, 3, false},
      {"pick FRUSTUM", "pick FRUSTUM_CIRCLE", &on_frustum, 1, true},
      {"pick FRUSTUM", "pick FRUSTUM_CIRCLE", &on_frustum, 4, false},
      {"pick DOME", "pick DOME_CIRCLE", &on_dome, 1, true},
      {"pick DOME", "pick DOME_CIRCLE", &on_dome, 3, true},
      {"pick DOME", "pick DOME_CIRCLE", &on_dome, 6, false},
      {"pick REVOLVED", "pick REVOLVED_CIRCLE", &on_revolved, 1, true},
      {"pick REVOLVED", "pick REVOLVED_CIRCLE", &on_revolved, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base + " " + c.curve + " at " + std::to_string(c.d));
    const size_t from = Output().size();
    ASSERT_EQ(Run({"SelNone", c.held ? "Sketherk => success" : "Sketherk => failure", c.curve, "", c.base.c_str(),
                   std::to_string(c.d).c_str()}),
              0)
        << Output();
    const std::string said = Output().substr(from);
    const auto added = AddedCurves();
    if (!c.held) {
      EXPECT_NE(said.find("Curve 1 has no offset on the surface: the distance reaches a pole of the surface."),
                std::string::npos)
          << said;
      EXPECT_NE(said.find("No offset was made; nothing was added."), std::string::npos) << said;
      EXPECT_TRUE(added.empty());
      DeleteAdded();
      continue;
    }
    ASSERT_EQ(added.size(), 2u) << said;
    double side[2] = {0, 0};
    for (int i = 0; i < 2; i++) {
      EXPECT_TRUE(added[i]->IsClosed());
      const ON_Interval dom = added[i]->Domain();
      double worst = 0;
      for (int k = 0; k < 100; k++) {
        const double a = (*c.along)(added[i]->PointAt(dom.ParameterAt(k / 100.0)));
        worst = std::max(worst, std::fabs(std::fabs(a) - c.d));
        side[i] = a;
      }
      EXPECT_LE(worst, 0.001) << "offset " << i;
    }
    EXPECT_LT(side[0] * side[1], 0.0);  // one each side of the curve
    DeleteAdded();
  }
}

namespace {

// Distance from p (in the plane's own coordinates) to the segment a b.
double SegmentDistance(const ON_3dPoint& p, const ON_3dPoint& a, const ON_3dPoint& b) {
  const ON_3dVector ab = b - a, ap = p - a;
  const double s = std::clamp((ap * ab) / (ab * ab), 0.0, 1.0);
  return (ap - ab * s).Length();
}

// Distance from p to the ellipse x^2 / a^2 + y^2 / b^2 = 1: the nearest of
// 720 points of it, then Newton's steps on the angle where p - e(t) is
// square to e'(t).
double EllipseDistance(const ON_3dPoint& p, double a, double b) {
  double best = 1e300, t = 0;
  for (int i = 0; i < 720; i++) {
    const double s = 2 * ON_PI * i / 720;
    const double d = std::hypot(p.x - a * std::cos(s), p.y - b * std::sin(s));
    if (d < best) best = d, t = s;
  }
  for (int k = 0; k < 50; k++) {
    const double c = std::cos(t), s = std::sin(t);
    const double f = (p.x - a * c) * (-a * s) + (p.y - b * s) * (b * c);
    const double df = -(a * s) * (a * s) - (p.x - a * c) * a * c - (b * c) * (b * c) - (p.y - b * s) * b * s;
    if (!(std::fabs(df) > 0)) break;
    t -= f / df;
  }
  return std::min(best, std::hypot(p.x - a * std::cos(t), p.y - b * std::sin(t)));
}

// Perimeter of an ellipse with half axes a and b: Simpson's rule on
// the integral of sqrt(a^2 sin^2 t + b^2 cos^2 t) over a turn.
double EllipsePerimeter(double a, double b) {
  const int n = 4000;
  double sum = 0;
  for (int i = 0; i <= n; i++) {
    const double t = 2 * ON_PI * i / n;
    const double f = std::hypot(a * std::sin(t), b * std::cos(t));
    sum += f * (i == 0 || i == n ? 1 : i % 2 ? 4 : 2);
  }
  return sum * (2 * ON_PI / n) / 3;
}

}  // namespace

// Symptom: on faces where the curve is not the equator Sketherk reported
// success for wrong curves: on a sphere of radius 5 round a great circle
// tilted 30 degrees, at 3 two curves 0.0066 to 0.0078 off the distance
// (one 26.017 long), at 7 one 106.8 long winding round, at 10 a curve
// 913.7 long where no point lies 10 from the circle; round the half great
// circle from pole to pole, at 3 curves 67.8 and 21.8 long; on two cones
// meeting at (0, 0, 3), at 5 the circle 4.376 along the face; on a spindle
// torus past its axis point "more than halfway round". Each offset is now
// the asked distance along the face from the curve at every point, or the
// curve is refused with the reason.
// Closed forms, d the distance: the tilted circle (normal n = (sin 30, 0,
// cos 30)) is 5 asin(|p.n| / 5) along the sphere from p, its offsets small
// circles of length 2 pi 5 cos(d / 5) (25.929 at 3), and nothing lies past
// 5 pi / 2 = 7.854; the meridian (x >= 0, y = 0) is 5 asin(|y| / 5) from p,
// its offsets half circles of length pi 5 cos(d / 5) (12.964 at 3), with
// the same limit; on the cones the circle (radius 3, z = 0, the face's
// edge) is z sqrt 2 from a point of the lower cone, whose apex lies 3 sqrt
// 2 = 4.243 along, the offset there the circle of radius 3 - d / sqrt 2,
// the other side off the face; on the spindle torus (tube radius 4 round a
// circle of radius 3 about Y) its outer equator is 4 atan2(|y|, rho - 3)
// from p (rho from the Y axis), the tube meeting the axis at acos(-3/4)
// = 2.41886, 9.6754 along, each offset a circle of length 2 pi (3 + 4 cos(d
// / 4)); on the horn torus (tube radius 3 round a circle of radius 3 about
// Y; symptom: about its outer equator at 9.2 it was refused "past the
// farthest point") the axis point lies 3 pi = 9.4248 along, each offset a
// circle of length 2 pi (3 + 3 cos(d / 3)), and at 9.2, 0.22 short of the
// axis point where the walks meet, the pole is the reason; on a tilted plane a circle of radius 2 is |r - 2| from a point r
// from its centre, its offsets at 1 circles of radius 1 and 3 (8 pi in all),
// and at 3 the inner one would pass the centre (the outer circle of radius
// 5 is made alone); an ellipse 4 x 1 bends with radius 1 / 4 (b^2 / a) at
// the ends of its long axis, so inwards by 0.5 its offset folds over there
// and the fold is cut away (every point left 0.5 from the ellipse); a circle of radius 1.5 whose centre lies 2
// from the plane's edge has at 1 the inner circle (length pi) and the arc
// of radius 2.5 inside the edge, cos t >= -0.8 (length 2.5 x 2 acos(-0.8)
// = 12.490), one piece across the point where the circle starts.
// Symptom: on that sphere with a hole of radius 0.24 round the z axis, at 5
// Sketherk reported success with one offset: the other, whose stretch in
// the hole lies between its last walked point and its start, ran on into
// the hole and was lost. Each offset (the small circle about -+5 sin 1 n
// of radius rho = 5 cos 1 = 2.70151, in the plane of e1 = (cos 30, 0,
// -sin 30) and e2 = (0, 1, 0)) lies r^2 = (rho cos 30 cos t - 5 sin 1 sin
// 30)^2 + rho^2 sin^2 t from the axis, 0.23591 at t = 0; r = h at u = cos t
// with -rho^2 sin^2 30 u^2 - 2 rho cos 30 5 sin 1 sin 30 u + (5 sin 1 sin
// 30)^2 + rho^2 - h^2 = 0, u = 0.999857, t = 0.016912: each is the arc of
// length rho (2 pi - 2 t) = 16.8826 outside the hole.
TEST_F(CurveOffsetsTest, SketherkOnGeneralFacesHoldsTheDistanceAtEveryPointOrRefuses) {
  ASSERT_NO_FATAL_FAILURE(ImportFacesAndCurves({"sphere-face-and-tilted-circle", "sphere-face-and-meridian",
                                                "two-cones-face-and-circle", "holed-sphere-face-and-tilted-circle"}));
  std::unique_ptr<ON_Brep> spindle(rfx::TorusY(3, 4));
  ASSERT_TRUE(spindle);
  AddNamed("spindle-face", *spindle);
  std::unique_ptr<ON_Brep> horn(rfx::TorusY(3, 3));
  ASSERT_TRUE(horn);
  AddNamed("horn-face", *horn);
  AddNamed("horn-curve",
           ON_ArcCurve(ON_Circle(ON_Plane(ON_3dPoint(0, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 0, 1)), 6)));
  AddNamed("spindle-curve",
           ON_ArcCurve(ON_Circle(ON_Plane(ON_3dPoint(0, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 0, 1)), 7)));
  // A plane through (3, -2, 5) tilted 45 degrees about Y, with a circle of
  // radius 2 and an ellipse 4 x 1 about that point in it.
  const ON_Plane tilted_plane(ON_3dPoint(3, -2, 5), ON_3dVector(1, 0, 1), ON_3dVector(0, 1, 0));
  AddPlane("plane-face", tilted_plane, {-10, 10}, {-10, 10});
  AddCircle("plane-circle-curve", tilted_plane.origin, 2, tilted_plane.zaxis);
  ON_NurbsCurve ellipse;
  ASSERT_TRUE(ON_Circle(tilted_plane, 1).GetNurbForm(ellipse));
  ASSERT_TRUE(ellipse.Transform(ON_Xform::ScaleTransformation(tilted_plane, 4, 1, 1)));
  AddNamed("plane-ellipse-curve", ellipse);
  AddCircle("plane-edge-circle-curve", tilted_plane.PointAt(-8, 0), 1.5, tilted_plane.zaxis);
  const ON_3dVector tilt(std::sin(ON_PI / 6), 0, std::cos(ON_PI / 6));
  // Distance along the face from the curve, and whether p lies on the face.
  struct Face {
    const char *face, *curve;
    std::function<double(const ON_3dPoint&)> along;
    std::function<double(const ON_3dPoint&)> off;  // distance from the face's surface (or its part)
    std::function<double(double)> length;          // of all the offsets at distance d
    size_t closed;                                 // offsets that are closed
  };
  const Face tilted{"sphere-face-and-tilted-circle", "sphere-face-and-tilted-circle",
                    [&](const ON_3dPoint& p) {
                      return 5 * std::asin(std::min(1.0, std::fabs(ON_3dVector(p) * tilt) / 5));
                    },
                    [](const ON_3dPoint& p) { return std::fabs(ON_3dVector(p).Length() - 5); },
                    [](double d) { return 2 * 2 * ON_PI * 5 * std::cos(d / 5); }, 2};
  constexpr double kHole = 0.24;  // radius of the hole round the z axis
  const Face holed{"holed-sphere-face-and-tilted-circle", "holed-sphere-face-and-tilted-circle", tilted.along,
                   [&](const ON_3dPoint& p) { return std::max(tilted.off(p), kHole - std::hypot(p.x, p.y)); },
                   [&](double d) {
                     const double rho = 5 * std::cos(d / 5), a = 5 * std::sin(d / 5), s = tilt.x, c = tilt.z;
                     const double qa = -rho * rho * s * s, qb = -2 * rho * c * a * s,
                                  qc = a * a * s * s + rho * rho - kHole * kHole;
                     const double u = (-qb - std::sqrt(qb * qb - 4 * qa * qc)) / (2 * qa);
                     return 2 * rho * (2 * ON_PI - 2 * std::acos(u));
                   },
                   0};
  const Face meridian{"sphere-face-and-meridian", "sphere-face-and-meridian",
                      [](const ON_3dPoint& p) { return 5 * std::asin(std::min(1.0, std::fabs(p.y) / 5)); },
                      [](const ON_3dPoint& p) {
                        return std::max(std::fabs(ON_3dVector(p).Length() - 5), -p.x);  // the half x >= 0
                      },
                      [](double d) { return 2 * ON_PI * 5 * std::cos(d / 5); }, 0};
  const Face cones{"two-cones-face-and-circle", "two-cones-face-and-circle",
                   [](const ON_3dPoint& p) { return p.z * std::sqrt(2.0); },
                   [](const ON_3dPoint& p) { return std::fabs(std::hypot(p.x, p.y) - (3 - p.z)); },
                   [](double d) { return 2 * ON_PI * (3 - d / std::sqrt(2.0)); }, 1};
  const Face spindle_torus{"spindle", "spindle",
                           [](const ON_3dPoint& p) { return 4 * std::atan2(std::fabs(p.y), std::hypot(p.x, p.z) - 3); },
                           [](const ON_3dPoint& p) {
                             return std::fabs(std::hypot(std::hypot(p.x, p.z) - 3, p.y) - 4);
                           },
                           [](double d) { return 2 * 2 * ON_PI * (3 + 4 * std::cos(d / 4)); }, 2};
  const Face horn_torus{"horn", "horn",
                        [](const ON_3dPoint& p) { return 3 * std::atan2(std::fabs(p.y), std::hypot(p.x, p.z) - 3); },
                        [](const ON_3dPoint& p) { return std::fabs(std::hypot(std::hypot(p.x, p.z) - 3, p.y) - 3); },
                        [](double d) { return 2 * 2 * ON_PI * (3 + 3 * std::cos(d / 3)); }, 2};
  auto plane_off = [&](const ON_3dPoint& p) { return std::fabs((p - tilted_plane.origin) * tilted_plane.zaxis); };
  const Face plane_circle{"plane", "plane-circle",
                          [&](const ON_3dPoint& p) { return std::fabs(p.DistanceTo(tilted_plane.origin) - 2); },
                          plane_off, [](double d) { return 2 * ON_PI * (d < 2 ? 4 : 2 + d); }, 2};
  const Face plane_ellipse{"plane", "plane-ellipse",
                           [&](const ON_3dPoint& p) {
                             const ON_3dVector r = p - tilted_plane.origin;
                             return EllipseDistance(ON_3dPoint(r * tilted_plane.xaxis, r * tilted_plane.yaxis, 0), 4, 1);
                           },
                           plane_off, nullptr, 2};
  const ON_3dPoint edge_centre = tilted_plane.PointAt(-8, 0);
  const Face plane_edge{"plane", "plane-edge-circle",
                        [&](const ON_3dPoint& p) { return std::fabs(p.DistanceTo(edge_centre) - 1.5); }, plane_off,
                        [](double) { return 2 * ON_PI * 0.5 + 2.5 * 2 * std::acos(-0.8); }, 1};
  const char* const pole = "the distance reaches a pole of the surface";
  const char* const farthest = "the distance goes past the farthest point of the surface";
  struct Case {
    const Face* face;
    double d;
    size_t made;         // offsets, 0: refused
    const char* reason;  // when refused, or why one side has none
  } cases[] = {
      {&tilted, 3, 2, nullptr},         {&tilted, 5, 2, nullptr},         {&tilted, 7, 2, nullptr},
      {&tilted, 10, 0, farthest},       {&meridian, 3, 2, nullptr},       {&meridian, 7, 2, nullptr},
      {&meridian, 8, 0, farthest},      {&meridian, 10, 0, farthest},     {&cones, 3, 1, nullptr},
      {&cones, 4, 1, nullptr},          {&cones, 5, 0, pole},             {&cones, 6, 0, pole},
      {&horn_torus, 9, 2, nullptr},     {&horn_torus, 9.2, 0, pole},      {&spindle_torus, 9, 2, nullptr},  {&spindle_torus, 10, 0, pole},   {&plane_circle, 1, 2, nullptr},
      {&plane_circle, 3, 1, farthest},  {&plane_ellipse, 0.5, 2, nullptr},    {&plane_edge, 1, 2, nullptr},
      {&holed, 5, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face->curve) + " at " + std::to_string(c.d));
    const size_t from = Output().size();
    ASSERT_EQ(Run({"SelNone", c.made ? "Sketherk => success" : "Sketherk => failure",
                   ("pick " + std::string(c.face->curve) + "-curve").c_str(), "",
                   ("pick " + std::string(c.face->face) + "-face").c_str(),
                   std::to_string(c.d).c_str()}),
              0)
        << Output();
    const std::string said = Output().substr(from);
    const auto added = AddedCurves();
    if (!c.made) {
      EXPECT_NE(said.find(std::string("Curve 1 has no offset on the surface: ") + c.reason + "."), std::string::npos)
          << said;
      EXPECT_TRUE(added.empty());
      continue;
    }
    if (c.reason) {
      EXPECT_NE(said.find(std::string("Curve 1 has an offset on one side only; the other side has none: ") + c.reason),
                std::string::npos)
          << said;
    }
    ASSERT_EQ(added.size(), c.made) << said;
    double total = 0;
    size_t closed = 0;
    for (const ON_Curve* k : added) {
      closed += k->IsClosed() ? 1 : 0;
      total += LengthOf(*k);
      const ON_Interval dom = k->Domain();
      double worst = 0, off = 0;
      for (int i = 0; i <= 400; i++) {
        const ON_3dPoint p = k->PointAt(dom.ParameterAt(i / 400.0));
        worst = std::max(worst, std::fabs(c.face->along(p) - c.d));
        off = std::max(off, c.face->off(p));
      }
      EXPECT_LE(worst, 0.001);
      EXPECT_LE(off, 0.001);
    }
    EXPECT_EQ(closed, std::min(c.face->closed, c.made));
    if (c.face->length) { EXPECT_NEAR(total, c.face->length(c.d), 0.01); }
    DeleteAdded();
  }
}


// Symptom: on a tilted plane the triangle (0,0) (8,0) (3,6) at 0.5 gave
// curves 22.878 and 24.658 long with success: the inner one ran past each
// corner in loops and came within 0.00016 of the triangle, the outer one
// cut the corners, down to 0.105 from it; the thin ellipse 5 x 0.3 at 0.1
// gave offsets 0.00006 and 0.0135 off; smooth curves that turn sharply
// between samples (a rounded triangle at 0.05, ellipses 5 x 1 at 0.3 and
// 8 x 1 at 0.1) were 0.002 to 0.05 off; a small circle on a sphere whose
// inner side cannot be held was refused whole. Every added curve now holds
// the distance at every point, corners go round on the outer side and are
// cut on the inner, folds are cut away or that side alone is refused.
// Closed forms (a, b, c the triangle's sides 8, sqrt 45 = 6.7082, sqrt 61 =
// 7.8102, perimeter P = 22.5184, area 24, inradius rho = 48 / P = 2.13160):
// the inner triangle at d is the triangle scaled by (rho - d) / rho about
// the incentre, P (rho - d) / rho long (17.2364 at 0.5); the outer offset
// is P + 2 pi d (25.6600). The triangle rounded to 0.1 is the triangle
// shrunk by 0.1 and offset out by 0.1, P (rho - 0.1) / rho + 2 pi 0.1 long,
// its offsets at 0.05 that +- 2 pi 0.05. An ellipse's outer offset at d is
// its perimeter + 2 pi d (5 x 0.3 at 0.1: 20.13334 + 0.62832 = 20.76166);
// its inner one, where its least radius of curvature b^2 / a is over d,
// the perimeter - 2 pi d. On the sphere (r 5 about (1, 2, 3)) the circle of
// angular radius 30 degrees has its centre 5 pi / 6 = 2.618 along the face,
// so at 3 only the outer circle, at angular radius 30 + 3 / 5 rad = 64.377
// degrees, 2 pi 5 sin(64.377) = 28.3266 long.
TEST_F(CurveOffsetsTest, SketherkRoundCornersAndTightBendsHoldsTheDistanceAtEveryPoint) {
  ASSERT_NO_FATAL_FAILURE(ImportFacesAndCurves(
      {"plane-face-and-triangle", "plane-face-and-thin-ellipse", "sphere-face-and-small-circle"}));
  // The fixtures' plane: through (2, 1, -1), its axes as in the files.
  const ON_Plane plane(ON_3dPoint(2, 1, -1), ON_3dVector(0.97728643745098276, 0.0045507261214361534, -0.21187380693737037),
                       ON_3dVector(0.070001543901076296, 0.93672065960197393, 0.3430075651152738));
  AddPlane("big-face", plane, {-30, 30}, {-30, 30});
  auto in_plane = [&](const ON_3dPoint& p) {
    return ON_3dPoint((p - plane.origin) * plane.xaxis, (p - plane.origin) * plane.yaxis, 0);
  };
  const ON_3dPoint A(0, 0, 0), B(8, 0, 0), C(3, 6, 0);
  const double P = 8 + std::sqrt(45.0) + std::sqrt(61.0), rho = 48 / P;
  const ON_3dPoint incentre((std::sqrt(61.0) * A.x + std::sqrt(45.0) * B.x + 8 * C.x) / P,
                            (std::sqrt(61.0) * A.y + std::sqrt(45.0) * B.y + 8 * C.y) / P, 0);
  auto shrunk = [&](const ON_3dPoint& v, double r) { return incentre + (v - incentre) * ((rho - r) / rho); };
  auto triangle_distance = [&](const ON_3dPoint& p, double r) {  // from the triangle shrunk by r
    const ON_3dPoint a = shrunk(A, r), b = shrunk(B, r), c = shrunk(C, r);
    return std::min({SegmentDistance(p, a, b), SegmentDistance(p, b, c), SegmentDistance(p, c, a)});
  };
  // The triangle rounded to 0.1: its sides shrunk by 0.1 and moved out by
  // 0.1, arcs of radius 0.1 about the shrunk corners between them.
  constexpr double kRound = 0.1;
  {
    const ON_3dPoint v[3] = {shrunk(A, kRound), shrunk(B, kRound), shrunk(C, kRound)};
    ON_PolyCurve rounded;
    auto out_normal = [&](int i) {  // of side i -> i + 1, the triangle running anticlockwise
      ON_3dVector e = v[(i + 1) % 3] - v[i];
      e.Unitize();
      return ON_3dVector(e.y, -e.x, 0);
    };
    auto at = [&](const ON_3dPoint& q) { return plane.PointAt(q.x, q.y); };
    for (int i = 0; i < 3; i++) {
      const ON_3dVector n = out_normal(i), m = out_normal((i + 1) % 3);
      ON_3dVector mid = n + m;
      mid.Unitize();
      const ON_3dPoint q = v[(i + 1) % 3];
      rounded.Append(new ON_LineCurve(at(v[i] + n * kRound), at(q + n * kRound)));
      rounded.Append(new ON_ArcCurve(ON_Arc(at(q + n * kRound), at(q + mid * kRound), at(q + m * kRound))));
    }
    ON_NurbsCurve nc;
    ASSERT_TRUE(rounded.GetNurbForm(nc));
    AddNamed("rounded-curve", nc);
  }
  // Ellipses about the plane's origin, their long axis along its x axis;
  // the 8 x 1 one a second time with its seam at (0, 1), on a flat side.
  auto add_ellipse = [&](const char* name, double a, double b, bool seam_on_flat_side) {
    ON_Plane turned = plane;
    if (seam_on_flat_side) turned = ON_Plane(plane.origin, plane.yaxis, -plane.xaxis);
    ON_NurbsCurve e;
    ASSERT_TRUE(ON_Circle(turned, b).GetNurbForm(e));
    ASSERT_TRUE(e.Transform(ON_Xform::ScaleTransformation(plane, a / b, 1, 1)));
    AddNamed(name, e);
  };
  add_ellipse("ellipse-5x1-curve", 5, 1, false);
  add_ellipse("ellipse-8x1-curve", 8, 1, false);
  add_ellipse("ellipse-8x1-seam-curve", 8, 1, true);
  add_ellipse("ellipse-4x1-curve", 4, 1, false);
  const ON_3dPoint centre(1, 2, 3), circle_centre(2.2418294122303859, 4.1509116363164225, 6.5470323995811128);
  const ON_3dVector axis(0.28678821817552314, 0.49673176489215404, 0.81915204428899191);
  using Along = std::function<double(const ON_3dPoint&)>;
  auto ellipse = [&](double a, double b) -> Along {
    return [&, a, b](const ON_3dPoint& p) { return EllipseDistance(in_plane(p), a, b); };
  };
  auto plane_off = [&](const ON_3dPoint& p) { return std::fabs((p - plane.origin) * plane.zaxis); };
  const char* const too_near =
      "every part of its offset on the surface comes nearer another stretch of the curve than the distance";
  const double nan = std::nan("");
  struct Case {
    const char *curve, *face;
    Along along;                        // distance from the curve along the face
    std::function<double(const ON_3dPoint&)> off;  // from the face's surface
    double d;
    std::vector<double> lengths;        // of the added curves (nan: any)
    const char* missing;                // the reason given for a side not made
  } cases[] = {
      {"plane-face-and-triangle", "plane-face-and-triangle", [&](const ON_3dPoint& p) {
         return triangle_distance(in_plane(p), 0); }, plane_off, 0.5, {P * (rho - 0.5) / rho, P + ON_PI}, nullptr},
      {"plane-face-and-thin-ellipse", "plane-face-and-thin-ellipse", ellipse(5, 0.3), plane_off, 0.1,
       {nan, EllipsePerimeter(5, 0.3) + 2 * ON_PI * 0.1}, nullptr},
      {"rounded", "big", [&](const ON_3dPoint& p) { return std::fabs(triangle_distance(in_plane(p), kRound) - kRound); },
       plane_off, 0.05,
       {P * (rho - kRound) / rho + 2 * ON_PI * (kRound - 0.05), P * (rho - kRound) / rho + 2 * ON_PI * (kRound + 0.05)},
       nullptr},
      {"ellipse-5x1", "big", ellipse(5, 1), plane_off, 0.3, {nan, EllipsePerimeter(5, 1) + 2 * ON_PI * 0.3}, nullptr},
      {"ellipse-8x1", "big", ellipse(8, 1), plane_off, 0.1,
       {EllipsePerimeter(8, 1) - 2 * ON_PI * 0.1, EllipsePerimeter(8, 1) + 2 * ON_PI * 0.1}, nullptr},
      {"ellipse-8x1-seam", "big", ellipse(8, 1), plane_off, 0.12,
       {EllipsePerimeter(8, 1) - 2 * ON_PI * 0.12, EllipsePerimeter(8, 1) + 2 * ON_PI * 0.12}, nullptr},
      // Inwards by 10 the 4 x 1 ellipse has no offset: the walks from its
      // tips cross (radius 1 / 4), those from its flat sides (radius 16) do
      // not, and the flat sides' offsets, which do not meet across the
      // folds, lie nearer the ellipse than 10 everywhere (it is 2 across);
      // no point lies past the farthest one.
      {"ellipse-4x1", "big", ellipse(4, 1), plane_off, 10, {EllipsePerimeter(4, 1) + 2 * ON_PI * 10}, too_near},
      {"sphere-face-and-small-circle", "sphere-face-and-small-circle",
       [&](const ON_3dPoint& p) {
         const ON_3dVector r = (p - centre) * 0.2;
         return 5 * std::fabs(std::acos(std::clamp(r * axis, -1.0, 1.0)) - ON_PI / 6);
       },
       [&](const ON_3dPoint& p) { return std::fabs(p.DistanceTo(centre) - 5); }, 3,
       {2 * ON_PI * 5 * std::sin(ON_PI / 6 + 0.6)}, "the distance goes past the farthest point of the surface"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.curve) + " at " + std::to_string(c.d));
    const std::string said = SketherkSays(c.curve, c.face, c.d, c.missing);
    const auto added = AddedCurves();
    EXPECT_EQ(added.size(), c.lengths.size()) << said;
    if (added.size() != c.lengths.size()) {
      DeleteAdded();
      continue;
    }
    std::vector<double> lengths;
    for (const ON_Curve* k : added) {
      lengths.push_back(LengthOf(*k));
      EXPECT_TRUE(k->IsClosed());
      const ON_Interval dom = k->Domain();
      double worst = 0, off = 0;
      for (int i = 0; i <= 2000; i++) {
        const ON_3dPoint p = k->PointAt(dom.ParameterAt(i / 2000.0));
        worst = std::max(worst, std::fabs(c.along(p) - c.d));
        off = std::max(off, c.off(p));
      }
      EXPECT_LE(worst, 0.001) << "length " << lengths.back();
      EXPECT_LE(off, 0.001);
    }
    std::sort(lengths.begin(), lengths.end());
    for (size_t i = 0; i < lengths.size(); i++)
      if (!std::isnan(c.lengths[i])) { EXPECT_NEAR(lengths[i], c.lengths[i], 0.002); }
    DeleteAdded();
  }
}

namespace {

// Distance from points to a curve by dense sampling: the nearest of
// kDenseSamples points of it (by `metric`), then golden sections on the
// parameter between its neighbours. The metrics keep the triangle
// inequality, so a run of samples within r of its middle one lies no nearer
// than the middle's distance less r: runs that cannot hold a nearer sample
// are passed over (the same sample found as by trying each).
class DenseDistance {
 public:
  using Metric = std::function<double(const ON_3dPoint&, const ON_3dPoint&)>;
  DenseDistance(const ON_Curve& c, Metric metric) : c_(c), metric_(std::move(metric)) {
    const ON_Interval d = c.Domain();
    for (int i = 0; i <= kDenseSamples; i++) {
      ts_.push_back(d.ParameterAt(double(i) / kDenseSamples));
      ps_.push_back(c.PointAt(ts_.back()));
    }
    for (size_t from = 0; from < ps_.size(); from += kRun) {
      Run r{from, std::min(from + kRun, ps_.size()), 0, 0};
      r.middle = (r.from + r.to) / 2;
      for (size_t i = r.from; i < r.to; i++) r.radius = std::max(r.radius, metric_(ps_[r.middle], ps_[i]));
      runs_.push_back(r);
    }
  }
  double operator()(const ON_3dPoint& p) const {
    std::vector<std::pair<double, size_t>> order;  // each run's bound, nearest first
    for (size_t k = 0; k < runs_.size(); k++)
      order.emplace_back(metric_(p, ps_[runs_[k].middle]) - runs_[k].radius, k);
    std::sort(order.begin(), order.end());
    size_t best = 0;
    double least = 1e300;
    for (const auto& [bound, k] : order) {
      if (bound > least + 1e-9 * (1 + least)) break;  // rounding of the bound kept aside
      for (size_t i = runs_[k].from; i < runs_[k].to; i++) {
        const double d = metric_(p, ps_[i]);
        if (d < least || (d == least && i < best)) least = d, best = i;
      }
    }
    double a = ts_[best > 0 ? best - 1 : 0], b = ts_[std::min(best + 1, ts_.size() - 1)];
    auto f = [&](double t) { return metric_(p, c_.PointAt(t)); };
    constexpr double kGolden = 0.6180339887498949;
    for (int k = 0; k < 60; k++) {
      const double x = b - kGolden * (b - a), y = a + kGolden * (b - a);
      (f(x) < f(y) ? b : a) = f(x) < f(y) ? y : x;
    }
    return std::min(least, f(0.5 * (a + b)));
  }

 private:
  static constexpr int kDenseSamples = 20000;
  static constexpr size_t kRun = 64;  // samples a run
  struct Run {
    size_t from, to, middle;
    double radius;  // the farthest of its samples from the middle one
  };
  const ON_Curve& c_;
  Metric metric_;
  std::vector<double> ts_;
  std::vector<ON_3dPoint> ps_;
  std::vector<Run> runs_;
};

double Straight(const ON_3dPoint& a, const ON_3dPoint& b) { return a.DistanceTo(b); }

}  // namespace

// Symptom: on a plane, the peanut (neck 1.2 wide) at 1 gave as its inner
// offset one closed curve crossing itself twice at (+-2.7604, 0), the part
// between the crossings inside out and 0.200 from the curve, with success;
// the same on the outer side of a C whose slot is narrower than twice the
// distance. The clipped triangle (the triangle (0,0) (8,0) (3,6) with its
// apex cut 0.15 down each side) at 0.5 had its inner side refused "folds"
// (the short edge's offset falls away); on a sphere (r 5 about (1, 2, 3))
// the square of four great-circle arcs (sides about 2.9) had its outer side
// refused "cannot be held" at 0.1, 0.2 and 0.4 (the walk from a corner
// whose parameter is a hair above its sample took the tangent leaving it).
// Every crossing of an offset with itself is now cut, the loops not at the
// distance dropped, neighbours of a stretch whose offset vanishes meet each
// other, and the square's outer side goes round its corners. On a face that
// holds only the peanut's neck (both crossings outside it) the part of the
// inner offset inside, 0.2 from the curve, is dropped too: that side is
// refused with its reason, the outer side made (two open pieces).
// Closed forms: the clipped triangle's inner offset is the uncut one's, the
// triangle scaled by (rho - d) / rho about its incentre, P (rho - d) / rho
// = 17.2364 long (P = 8 + sqrt 45 + sqrt 61, rho = 48 / P, as above); its
// outer one is its perimeter P - 0.3 + 0.3 sin(A / 2) (A the apex angle,
// cos A = 21 / (sqrt 45 sqrt 61)) + 2 pi d. The C (the square [0, 6]^2 on a
// tilted plane with a slot 1 wide and 3 deep down from the middle of its
// top) at 0.8: outside, the slot is filled: the square's sides, four
// quarter circles and the two arcs of radius 0.8 about the slot's mouth
// from straight up to where they meet above the slot (a turn of asin(0.5 / 0.8)),
// 24 - 1 + 2 pi 0.8 + 2 x 0.8 asin(0.625) long. On the sphere the distance
// along it from a great-circle arc a b is 5 atan2(|u.n|, |u - n (u.n)|)
// where the foot lies on the arc (u the point's direction from the centre,
// n = a x b), else 5 times the angle to the nearer end.
// Symptom: an open L whose legs (6 and 4) are shorter than the distance (5,
// 30) gave on its inner side, with success, a curve round the corner that
// came within 0.28 of the curve: the offsets of the legs never meet, so no
// crossing cut the loop. At 30 that side is refused with its reason (at 5
// a stretch of it lies at the distance: see the test after the next); the
// outer side is the legs' offsets extended to the face's edges (no point
// nearer than the distance) and the quarter circle about the corner: 100 +
// 100 + pi d / 2 long on the face [-100, 100]^2.
TEST_F(CurveOffsetsTest, SketherkCutsCrossingsFarAlongTheCurveAndMeetsAcrossVanishedStretches) {
  ASSERT_NO_FATAL_FAILURE(ImportFacesAndCurves(
      {"plane-face-and-peanut", "plane-face-and-clipped-triangle", "sphere-face-and-square-of-arcs"}));
  auto named_curve = [&](const char* name) -> const ON_Curve* {
    for (CRhinoObject* o : Live())
      if (o->Attributes().m_name == ON_wString(name)) return CurveOf(o);
    return nullptr;
  };
  // The C on a plane through (1, -2, 3) tilted about x and y.
  const ON_Plane tilted(ON_3dPoint(1, -2, 3), ON_3dVector(1, 0, 0.4), ON_3dVector(0.3, 1, -0.2));
  AddPlane("c-face", tilted, {-10, 16}, {-10, 16});
  const ON_2dPoint c_corners[] = {{0, 0}, {6, 0}, {6, 6}, {3.5, 6}, {3.5, 3}, {2.5, 3}, {2.5, 6}, {0, 6}, {0, 0}};
  ON_3dPointArray c_points;
  for (const ON_2dPoint& q : c_corners) c_points.Append(tilted.PointAt(q.x, q.y));
  AddNamed("c-curve", ON_PolylineCurve(c_points));
  // The face [0, 5] x [0, 20] of an unbounded plane, the peanut moved by
  // (2.5, 10): the face holds its neck and neither crossing.
  {
    const std::vector<CRhinoObject*> before = Live();
    ASSERT_EQ(Run({("Import " + SupportFile("plane-face-5-by-20.brep")).c_str(), "SelNone"}), 0) << Output();
    for (CRhinoObject* o : Live()) {
      if (std::find(before.begin(), before.end(), o) != before.end()) continue;
      CRhinoObjectAttributes a = o->Attributes();
      a.m_name = L"neck-face";
      ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(o), a));
    }
    ON_NurbsCurve moved;
    ASSERT_TRUE(named_curve("plane-face-and-peanut-curve")->GetNurbForm(moved));
    ASSERT_TRUE(moved.Translate(ON_3dVector(2.5, 10, 0)));
    AddNamed("neck-curve", moved);
  }
  AddPlane("big-face", ON_Plane::World_xy, {-100, 100}, {-100, 100});
  AddPolyline("short-l-curve", {{6, 0, 0}, {0, 0, 0}, {0, 4, 0}});
  const ON_Line legs[2] = {{{6, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 4, 0}}};
  auto l_along = [&](const ON_3dPoint& p) { return std::min(legs[0].DistanceTo(p), legs[1].DistanceTo(p)); };
  const ON_Curve* peanut = named_curve("plane-face-and-peanut-curve");
  const ON_Curve* clipped = named_curve("plane-face-and-clipped-triangle-curve");
  const ON_Curve* square = named_curve("sphere-face-and-square-of-arcs-curve");
  const ON_Curve* c_curve = named_curve("c-curve");
  ASSERT_TRUE(peanut && clipped && square && c_curve);
  const DenseDistance peanut_along(*peanut, Straight), clipped_along(*clipped, Straight), c_along(*c_curve, Straight),
      neck_along(*named_curve("neck-curve"), Straight);
  // The square's corners: its curve at its kinks (the knots where its arcs meet).
  const ON_3dPoint centre(1, 2, 3);
  constexpr double kR = 5;
  std::vector<ON_3dVector> corner;
  {
    ON_NurbsCurve nc;
    ASSERT_TRUE(square->GetNurbForm(nc));
    for (int k = nc.Order() - 2; k < nc.CVCount(); k++) {
      const double t = nc.Knot(k);
      if (!corner.empty() && (nc.PointAt(t) - centre) * (1 / kR) * corner.back() > 1 - 1e-9) continue;
      if (k > nc.Order() - 2 && !(nc.Knot(k) > nc.Knot(k - 1))) continue;
      ON_3dVector u = nc.PointAt(t) - centre;
      u.Unitize();
      corner.push_back(u);
    }
    if (corner.size() > 1 && corner.front() * corner.back() > 1 - 1e-9) corner.pop_back();
  }
  auto square_along = [&](const ON_3dPoint& p) {
    ON_3dVector u = p - centre;
    u.Unitize();
    double least = 1e300;
    for (size_t i = 0; i < corner.size(); i++) {
      const ON_3dVector a = corner[i], b = corner[(i + 1) % corner.size()];
      ON_3dVector n = ON_CrossProduct(a, b);
      n.Unitize();
      const ON_3dVector w = u - n * (u * n);
      if (ON_CrossProduct(a, w) * n >= 0 && ON_CrossProduct(w, b) * n >= 0)
        least = std::min(least, kR * std::atan2(std::fabs(u * n), w.Length()));
      least = std::min({least, kR * std::acos(std::clamp(u * a, -1.0, 1.0)),
                        kR * std::acos(std::clamp(u * b, -1.0, 1.0))});
    }
    return least;
  };
  auto on_sphere = [&](const ON_3dPoint& p) { return std::fabs(p.DistanceTo(centre) - kR); };
  auto plane_off = [](const ON_Plane& pl) {
    return [pl](const ON_3dPoint& p) { return std::fabs((p - pl.origin) * pl.zaxis); };
  };
  const double P = 8 + std::sqrt(45.0) + std::sqrt(61.0), rho = 48 / P;
  const double apex = std::acos(21 / (std::sqrt(45.0) * std::sqrt(61.0)));
  const double nan = std::nan("");
  struct Case {
    const char* name;
    std::function<double(const ON_3dPoint&)> along, off;
    double d;
    std::vector<double> lengths;  // of the added curves, shortest first (nan: any)
    const char* face = nullptr;   // when not the curve's own
    bool closed = true;           // every added curve
    const char* missing = nullptr;  // the reason given for a side not made
    bool extended = false;  // open offsets run on to the face's edges: no nearer than d
  } cases[] = {
      {"plane-face-and-peanut", [&](const ON_3dPoint& p) { return peanut_along(p); },
       plane_off(ON_Plane::World_xy), 1, {nan, nan, nan}},
      {"neck", [&](const ON_3dPoint& p) { return neck_along(p); }, plane_off(ON_Plane::World_xy), 1, {nan, nan},
       nullptr, false,
       "every part of its offset on the surface comes nearer another stretch of the curve than the distance"},
      {"plane-face-and-clipped-triangle", [&](const ON_3dPoint& p) { return clipped_along(p); },
       [&](const ON_3dPoint& p) {
         ON_Plane pl;
         return clipped->IsPlanar(&pl) ? std::fabs((p - pl.origin) * pl.zaxis) : 1e300;
       },
       0.5, {P * (rho - 0.5) / rho, P - 0.3 + 0.3 * std::sin(apex / 2) + 2 * ON_PI * 0.5}},
      {"c", [&](const ON_3dPoint& p) { return c_along(p); }, plane_off(tilted), 0.8,
       {nan, 23 + 2 * ON_PI * 0.8 + 2 * 0.8 * std::asin(0.625)}},
      {"sphere-face-and-square-of-arcs", square_along, on_sphere, 0.1, {nan, nan}},
      {"sphere-face-and-square-of-arcs", square_along, on_sphere, 0.2, {nan, nan}},
      {"sphere-face-and-square-of-arcs", square_along, on_sphere, 0.4, {nan, nan}},
      {"short-l", l_along, plane_off(ON_Plane::World_xy), 30, {200 + ON_PI * 30 / 2}, "big", false,
       "every part of its offset on the surface comes nearer another stretch of the curve than the distance", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " on " + (c.face ? c.face : "its face") + " at " + std::to_string(c.d));
    const std::string said = SketherkSays(c.name, c.face ? c.face : c.name, c.d, c.missing);
    const auto added = AddedCurves();
    EXPECT_EQ(added.size(), c.lengths.size()) << said;
    std::vector<double> lengths;
    for (const ON_Curve* k : added) {
      lengths.push_back(LengthOf(*k));
      EXPECT_EQ(k->IsClosed(), c.closed);
      const ON_Interval dom = k->Domain();
      double worst = 0, off = 0;
      for (int i = 0; i <= 1000; i++) {
        const ON_3dPoint p = k->PointAt(dom.ParameterAt(i / 1000.0));
        worst = std::max(worst, c.extended ? c.d - c.along(p) : std::fabs(c.along(p) - c.d));
        off = std::max(off, c.off(p));
      }
      EXPECT_LE(worst, 0.001) << "length " << lengths.back();
      EXPECT_LE(off, 0.001);
    }
    std::sort(lengths.begin(), lengths.end());
    if (lengths.size() == c.lengths.size())
      for (size_t i = 0; i < lengths.size(); i++)
        if (!std::isnan(c.lengths[i])) { EXPECT_NEAR(lengths[i], c.lengths[i], 0.002); }
    DeleteAdded();
  }
}

// Symptom: on a cylinder of radius 4, an open curve through 4,001 points
// with a near-cusp (least radius 6.25e-4) at 0.2 took 93 s of CPU and
// 3.8 GB, then its inner side was refused "cannot be held"; the same shape
// through 201 points (here: every 20th of its points, a cubic through
// them) gave both sides, the fold cut away. Both now give the same: every
// point of each offset 0.2 along the cylinder from its own curve (the
// distance in the cylinder unrolled: hypot(4 dtheta, dh)), as many curves,
// of about the same lengths. The work follows the shape, not the count of
// points (sketherk_bench times the two).
TEST_F(CurveOffsetsTest, SketherkOnADenseNearCuspGivesWhatTheSameShapeThroughFewerPointsGives) {
  const std::vector<CRhinoObject*> before = Live();
  ASSERT_EQ(Run({("Import " + SupportFile("cylinder-face-and-dense-near-cusp.brep")).c_str(), "SelNone"}), 0)
      << Output();
  const ON_Curve* dense = nullptr;
  for (CRhinoObject* o : Live()) {
    if (std::find(before.begin(), before.end(), o) != before.end()) continue;
    CRhinoObjectAttributes a = o->Attributes();
    a.m_name = o->ObjectType() == ON::brep_object ? L"cylinder" : L"dense";
    ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(o), a));
  }
  for (CRhinoObject* o : Live())
    if (o->Attributes().m_name == L"dense") dense = CurveOf(o);
  ASSERT_TRUE(dense);
  ON_NurbsCurve nc;
  ASSERT_TRUE(dense->GetNurbForm(nc));
  ON_3dPointArray every20th;  // its points: the curve at its knots
  for (int k = nc.Order() - 2, i = 0; k < nc.KnotCount() - nc.Order() + 2; k++, i++)
    if (i % 20 == 0) every20th.Append(nc.PointAt(nc.Knot(k)));
  ASSERT_EQ(every20th.Count(), 201);
  std::unique_ptr<ON_NurbsCurve> coarse(RhinoInterpCurve(3, every20th, nullptr, nullptr, 1));
  ASSERT_TRUE(coarse);
  AddNamed("coarse", *coarse);
  // The cylinder: axis through O along A, X and Y across it, radius 4.
  const ON_3dPoint O(-0.5029335835260027, 0.50488930587667147, -1.0579206755202071);
  const ON_3dVector A(0.30058671670520054, -0.50097786117533427, 0.81158413510404148),
      X(-2.7755575615628914e-17, 0.85093611014404014, 0.52526920379261743),
      Y(-0.95375448923734429, -0.15788894535437775, 0.25578009147409186);
  constexpr double kRadius = 4, kD = 0.2;
  auto unrolled = [&](const ON_3dPoint& p, const ON_3dPoint& q) {
    const ON_3dVector u = p - O, v = q - O;
    const double turn = std::remainder(std::atan2(v * Y, v * X) - std::atan2(u * Y, u * X), 2 * ON_PI);
    return std::hypot(kRadius * turn, (v - u) * A);
  };
  auto off = [&](const ON_3dPoint& p) {
    const ON_3dVector u = p - O;
    return std::fabs((u - A * (u * A)).Length() - kRadius);
  };
  std::vector<double> lengths[2];
  const char* const names[2] = {"dense", "coarse"};
  for (int n = 0; n < 2; n++) {
    SCOPED_TRACE(names[n]);
    const size_t from = Output().size();
    ASSERT_EQ(Run({"SelNone", "Sketherk => success", (std::string("pick ") + names[n]).c_str(), "", "pick cylinder",
                   "0.2"}),
              0)
        << Output();
    EXPECT_EQ(Output().find("Curve 1 has", from), std::string::npos) << Output().substr(from);
    const ON_Curve* own = n == 0 ? dense : coarse.get();
    const DenseDistance to_curve(*own, unrolled);
    // The offsets run on to the face's edges straight in the unrolled
    // cylinder: the curve is taken on past each end along its tangent.
    auto along = [&](const ON_3dPoint& p) {
      double least = to_curve(p);
      for (int end = 0; end < 2; end++) {
        const ON_3dPoint E = end ? own->PointAtEnd() : own->PointAtStart();
        const ON_3dVector T = own->TangentAt(own->Domain()[end]) * (end ? 1.0 : -1.0);
        const ON_3dVector e = E - O, u = p - O, radial = e - A * (e * A);
        const ON_3dVector round = ON_CrossProduct(A, radial) * (1 / radial.Length());
        const double turn = std::remainder(std::atan2(u * Y, u * X) - std::atan2(e * Y, e * X), 2 * ON_PI);
        const double qx = kRadius * turn * (ON_CrossProduct(X, Y) * A > 0 ? 1 : -1), qy = (u - e) * A;
        const double tx = T * round, ty = T * A, tl = std::hypot(tx, ty);
        if (qx * tx + qy * ty > 0) least = std::min(least, std::fabs(qx * ty - qy * tx) / tl);
      }
      return least;
    };
    for (const ON_Curve* k : AddedCurves()) {
      lengths[n].push_back(LengthOf(*k));
      const ON_Interval dom = k->Domain();
      double worst = 0, most_off = 0;
      for (int i = 0; i <= 400; i++) {
        const ON_3dPoint p = k->PointAt(dom.ParameterAt(i / 400.0));
        worst = std::max(worst, std::fabs(along(p) - kD));
        most_off = std::max(most_off, off(p));
      }
      EXPECT_LE(worst, 0.001) << "length " << lengths[n].back();
      EXPECT_LE(most_off, 0.001);
    }
    std::sort(lengths[n].begin(), lengths[n].end());
    DeleteAdded();
  }
  ASSERT_EQ(lengths[0].size(), lengths[1].size());
  EXPECT_EQ(lengths[0].size(), 2u);  // both sides
  for (size_t i = 0; i < lengths[0].size(); i++) EXPECT_NEAR(lengths[0][i], lengths[1][i], 0.01);
}

// Symptom: 0 typed at the distance prompt added two copies of the curve with
// success; the triangle at 1e9 and an L at 30, whose offsets lie wholly off
// the face, were refused "folds" or "cannot be held". 0 is refused with a
// line and the offsets off the face with that reason, nothing added.
// Symptom: stretches of an offset were kept or dropped by where crossings
// were, by side or by group, not by their distance from the whole curve: an
// open spiral (turns 0.5 apart) on a tilted plane at 0.3 had both sides
// follow every turn, 0.199 from the next turn, with success; an open
// meander at 0.3 was refused whole, though the outer sides of its turns and
// end legs lie at the distance; the peanut on a plane with two holes at 1
// lost the right lobe's loop cut open by a hole (7.17346 long); the comb
// (gaps 0.5, prongs 1) at 0.25 and 0.5 gave curves running up a gap (or
// prong) and back over themselves, one that Export could not write; the S
// outline with hairpin caps at 0.2 kept two 0.004 swallowtails; on a rod of
// radius 1 the inner side of a U at 1.52 had its tip 1.5159 from the U.
// Every added curve now lies at the distance from the whole curve along the
// face (within 0.001) but for the straight extensions of an open offset to
// the face's edges, crosses itself nowhere and exports. Distances along the
// face: straight on the planes, on the rod (r 1 about z) the cylinder
// unrolled, hypot(dtheta, dz); each against the curve densely sampled. The
// peanut's right lobe alone with its hole gives the loop's length 7.17346
// (its offset cut open by the hole). The open L (6, 0) (0, 0) (0, 4) at 5
// (once refused on its inner side): (x, 5) lies 5 from the L where
// hypot(x, 1) >= 5, x >= sqrt 24, so that stretch (1.1010 long) is kept,
// extended along its line to the face's edges (200 long).
TEST_F(CurveOffsetsTest, SketherkKeepsWhatLiesAtTheDistanceFromTheWholeCurve) {
  const char* const files[] = {"open-spiral-on-a-tilted-plane", "open-meander-on-a-tilted-plane",
                               "peanut-on-a-plane-with-two-holes", "comb-on-a-tilted-plane",
                               "s-outline-with-hairpin-caps", "rod-and-u", "keyhole-on-a-sphere",
                               "plane-and-circle-with-a-pulled-point"};
  for (const char* f : files) ASSERT_NO_FATAL_FAILURE(ImportFacesAndCurves({f}));
  AddPlane("big-face", ON_Plane::World_xy, {-100, 100}, {-100, 100});
  AddPolyline("short-l-curve", {{6, 0, 0}, {0, 0, 0}, {0, 4, 0}});
  auto named_curve = [&](const std::string& name) -> const ON_Curve* {
    for (CRhinoObject* o : Live())
      if (o->Attributes().m_name == ON_wString((name + "-curve").c_str())) return CurveOf(o);
    return nullptr;
  };
  auto rod = [](const ON_3dPoint& a, const ON_3dPoint& b) {
    return std::hypot(std::remainder(std::atan2(a.y, a.x) - std::atan2(b.y, b.x), 2 * ON_PI), a.z - b.z);
  };
  // The keyhole's sphere: radius 5 about (1, 2, 3); distances along great circles.
  const ON_3dPoint centre(1, 2, 3);
  auto sphere = [&](const ON_3dPoint& a, const ON_3dPoint& b) {
    ON_3dVector x = a - centre, y = b - centre;
    if (!x.Unitize() || !y.Unitize()) return 1e300;
    return 5 * std::atan2(ON_CrossProduct(x, y).Length(), x * y);
  };
  // Where the straight extensions of an open offset run: straight in
  // space on a plane, in the unrolled cylinder on the rod.
  auto flat = [](const ON_3dPoint& p) { return p; };
  auto unrolled = [](const ON_3dPoint& p) { return ON_3dPoint(std::atan2(p.y, p.x), p.z, 0); };
  enum Kind { plane, on_rod, on_sphere };
  const char* const too_near =
      "every part of its offset on the surface comes nearer another stretch of the curve than the distance";
  struct Case {
    const char* name;
    double d;
    Kind kind;
    const char* missing = nullptr;  // the reason given for a side not made
    double length = std::nan("");   // of one added curve
    const char* face = nullptr;     // when not the curve's own
    size_t closed = 0;              // when set, the added curves: this many, each closed
  } cases[] = {
      {"open-spiral-on-a-tilted-plane", 0.3, plane},
      {"open-meander-on-a-tilted-plane", 0.3, plane},
      {"peanut-on-a-plane-with-two-holes", 1, plane, nullptr, 7.17346},
      {"comb-on-a-tilted-plane", 0.24, plane},
      {"comb-on-a-tilted-plane", 0.25, plane},
      {"comb-on-a-tilted-plane", 0.26, plane},
      {"comb-on-a-tilted-plane", 0.5, plane},
      {"s-outline-with-hairpin-caps", 0.2, plane, nullptr, std::nan(""), nullptr, 2},
      // Symptom: the outer side refused, "cannot be held within the
      // tolerance" (the fit of the other side ran past a cusp of the offset
      // beside a near-cusp, and the outer side's runs either side of the
      // caps were searched for their crossing at a few samples spread over
      // a horn's sweep and all). Round each cap's two near-cusps the offset
      // sweeps half circles of 0.45 about them (0.6 apart), which cross
      // below the cap; the one beside each bowl's mouth (0.819 from the
      // other stroke, under 2 x 0.45) closes the bowl, whose inside is a
      // loop of its own: the outer side is three closed curves. Each bowl's
      // loop: 270 degrees of the circle r 0.25 in the bowl, 11.6 of r 1.75
      // round the other stroke and 39.4 of the half circle, 1.8427 long.
      // The stroke is 0.6 wide: the inner side comes nearer than 0.45
      // everywhere.
      {"s-outline-with-hairpin-caps", 0.45, plane, too_near, 1.8427, nullptr, 3},
      {"rod-and-u", 1.52, on_rod},
      // Symptom: at 0.495 and 0.5, where the keyhole's gap closes, one side
      // was cut open and run on towards the sphere's pole, off the distance.
      // Each distance as its neighbours: the inner side refused, the outer
      // one closed curve at the distance.
      {"keyhole-on-a-sphere", 0.49, on_sphere, too_near},
      {"keyhole-on-a-sphere", 0.495, on_sphere, too_near},
      {"keyhole-on-a-sphere", 0.5, on_sphere, too_near},
      {"keyhole-on-a-sphere", 0.51, on_sphere, too_near},
      // Symptom: both sides refused, "cannot be held within the tolerance":
      // the offset's pace jumps at each knot of the quadratic beside the
      // pulled point, which the fit between walks could not follow.
      {"plane-and-circle-with-a-pulled-point", 1, plane},
      {"plane-and-circle-with-a-pulled-point", 2, plane},
      {"short-l", 5, plane, nullptr, 200, "big"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.d));
    const ON_Curve* base = named_curve(c.name);
    ASSERT_TRUE(base);
    const DenseDistance along(*base, c.kind == on_rod      ? DenseDistance::Metric(rod)
                                     : c.kind == on_sphere ? DenseDistance::Metric(sphere)
                                                           : DenseDistance::Metric(Straight));
    auto off_face = [&](const ON_3dPoint& p) {
      if (c.kind == on_rod) return std::fabs(std::hypot(p.x, p.y) - 1);
      if (c.kind == on_sphere) return std::fabs(p.DistanceTo(centre) - 5);
      ON_Plane pl;
      return base->IsPlanar(&pl, 1e-6) ? std::fabs((p - pl.origin) * pl.zaxis) : 1e300;
    };
    const auto straight = c.kind == on_rod ? std::function<ON_3dPoint(const ON_3dPoint&)>(unrolled)
                                           : std::function<ON_3dPoint(const ON_3dPoint&)>(flat);
    const std::string said = SketherkSays(c.name, c.face ? c.face : c.name, c.d, c.missing);
    const auto added = AddedCurves();
    EXPECT_FALSE(added.empty()) << said;
    bool length_found = std::isnan(c.length);
    for (const ON_Curve* k : added) {
      const double length = LengthOf(*k);
      length_found = length_found || std::fabs(length - c.length) <= 0.002;
      constexpr int kSamples = 2000;
      const ON_Interval dom = k->Domain();
      std::vector<ON_3dPoint> pts;
      for (int i = 0; i <= kSamples; i++) pts.push_back(k->PointAt(dom.ParameterAt(double(i) / kSamples)));
      // The extensions: the samples from each end of an open curve that lie
      // on the straight line its end runs along (within 1e-4 of the line
      // through the end and the sample halfway to it).
      size_t first = 0, last = pts.size() - 1;
      if (!k->IsClosed()) {
        auto straight_to = [&](size_t from, size_t to) {
          const ON_3dPoint a = straight(pts[from]), b = straight(pts[to]), m = straight(pts[(from + to) / 2]);
          return a.DistanceTo(b) > 0 && ON_Line(a, b).DistanceTo(m) <= 1e-4;
        };
        while (first + 2 < pts.size() && straight_to(0, first + 1)) first++;
        while (last > first + 2 && straight_to(pts.size() - 1, last - 1)) last--;
      }
      // Nothing but the extensions crosses.
      std::unique_ptr<ON_Curve> kept(
          ON_TrimCurve(*k, ON_Interval(dom.ParameterAt(double(first) / kSamples), dom.ParameterAt(double(last) / kSamples))));
      ASSERT_TRUE(kept);
      ON_SimpleArray<ON_X_EVENT> x;
      EXPECT_EQ(kept->IntersectSelf(x, 0.001), 0) << "length " << length;
      double worst = 0, off = 0, nearest = 1e300;
      size_t at = first;
      for (size_t i = 0; i < pts.size(); i++) {
        const double e = std::fabs(along(pts[i]) - c.d);
        nearest = std::min(nearest, e);
        if (i >= first && i <= last && e > worst) worst = e, at = i;
        off = std::max(off, off_face(pts[i]));
      }
      // A curve straight from end to end: the stretch kept lies on it.
      if (first + 2 >= last) worst = nearest;
      EXPECT_LE(worst, 0.001) << "length " << length << " at (" << pts[at].x << ", " << pts[at].y << ", "
                              << pts[at].z << ")";
      // And at four points of every span of what is kept, where a stretch
      // swept within a sliver of the parameters (round a near-cusp) lies.
      ON_NurbsCurve nk;
      ASSERT_TRUE(kept->GetNurbForm(nk));
      double span_worst = 0;
      ON_3dPoint span_at;
      for (int s = nk.Order() - 2; s < nk.KnotCount() - nk.Order() + 1 && first + 2 < last; s++) {
        const double t0 = nk.Knot(s), t1 = nk.Knot(s + 1);
        for (int q = 0; q < 4 && t1 > t0; q++) {
          const ON_3dPoint p = nk.PointAt(t0 + (t1 - t0) * (q + 0.5) / 4);
          const double e = std::fabs(along(p) - c.d);
          if (e > span_worst) span_worst = e, span_at = p;
        }
      }
      EXPECT_LE(span_worst, 0.001) << "length " << length << " at (" << span_at.x << ", " << span_at.y << ", "
                                   << span_at.z << ")";
      EXPECT_LE(off, 0.001);
    }
    EXPECT_TRUE(length_found) << "no curve " << c.length << " long";
    if (c.closed) {
      EXPECT_EQ(added.size(), c.closed) << said;
      for (const ON_Curve* k : added) EXPECT_TRUE(k->IsClosed()) << "length " << LengthOf(*k);
    }
    // Every added curve exports.
    for (const ON_Curve* k : added)
      for (CRhinoObject* o : Live())
        if (CurveOf(o) == k) {
          CRhinoObjectAttributes a = o->Attributes();
          a.m_name = L"added-offset";
          ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(o), a));
        }
    const size_t from = Output().size();
    EXPECT_EQ(Run({"SelNone", "Select added-offset", ("Export " + PublicDir() + "/offsets.step selected").c_str(),
                   "SelNone"}),
              0)
        << Output().substr(from);
    DeleteAdded();
  }
}

TEST_F(CurveOffsetsTest, SketherkRefusesDistanceZeroAndOffsetsOffTheFaceWithTheTrueReason) {
  ASSERT_EQ(Run({("Import " + SupportFile("plane-face-and-triangle.brep")).c_str(), "SelNone"}), 0) << Output();
  for (CRhinoObject* o : Live()) {
    CRhinoObjectAttributes a = o->Attributes();
    a.m_name = o->ObjectType() == ON::brep_object ? L"triangle-face" : L"triangle-curve";
    ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(o), a));
  }
  AddPlane("l-face", ON_Plane::World_xy, {0, 20}, {0, 20});
  AddPolyline("l-curve", {{5, 15, 0}, {5, 5, 0}, {12, 5, 0}});
  const std::string off = "Curve 1 has no offset on the surface: its offsets leave the surface.";
  struct Case {
    const char* shape;
    std::vector<const char*> distance;  // typed at the prompts
    std::string line;
  } cases[] = {
      {"l", {"0", "0"}, "The distance is 0"},
      {"triangle", {"0", "0"}, "The distance is 0"},
      {"triangle", {"1e9"}, off},
      {"l", {"30"}, off},
      {"l", {"-30"}, off},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shape) + " at " + c.distance.back());
    const size_t from = Output().size();
    std::vector<std::string> lines = {"SelNone", "Sketherk => failure", std::string("pick ") + c.shape + "-curve", "",
                                      std::string("pick ") + c.shape + "-face"};
    for (const char* d : c.distance) lines.push_back(d);
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_NE(Output().substr(from).find(c.line), std::string::npos) << Output().substr(from);
    EXPECT_TRUE(AddedCurves().empty());
    DeleteAdded();
  }
}

// Escape during a run of several curves stops it at the next curve: the
// command is cancelled and nothing is added.
TEST_F(CurveOffsetsTest, SketherkEscapeBetweenCurvesCancelsTheWholeRun) {
  AddNamed("BAND", RingBand());
  AddNamed("ROUND", BandIso(0, 12));
  AddNamed("PART", BandIso(0.2, 5));
  auto arm = afx::EscapeAtPoll(2);  // before the second curve
  ASSERT_EQ(Run({"EscapeAtPoll", "Sketherk => cancel", "pick ROUND", "pick PART", "", "pick BAND", "0.5"}), 0)
      << Output();
  EXPECT_TRUE(Printed("Command canceled.")) << Output();
  EXPECT_TRUE(AddedCurves().empty());
  ASSERT_EQ(Run({"SelNone", "Sketherk => success", "pick ROUND", "pick PART", "", "pick BAND", "0.5"}), 0)
      << Output();
  EXPECT_EQ(AddedCurves().size(), 4u);
}

// Symptom: Sketherk on the demo's stones document, with an arc far below
// the ring picked against a stone, died with SIGSEGV in the engine's
// projection and the unsaved work was lost.
TEST_F(CurveOffsetsTest, SketherkOffTheFaceFailsWithAMessageAndChangesNothing) {
  // The demo's stones document, made the way the demo makes it.
  std::ifstream script(std::string(JCAD_SOURCE_DIR) + "/examples/demo.jcs");
  std::vector<std::string> lines;
  for (std::string line; std::getline(script, line);) {
    if (line.rfind("Save out/ring-stones.jcd", 0) == 0) break;
    if (line.empty() || line[0] == ';' || line.rfind("Save", 0) == 0 || line.rfind("Export", 0) == 0 ||
        line.rfind("ViewImage", 0) == 0 || line == "List")
      continue;
    if (line.rfind("Open ", 0) == 0) line = "Open " + std::string(JCAD_SOURCE_DIR) + "/" + line.substr(5);
    lines.push_back(line);
  }
  const std::string doc = PublicDir() + "/ring-stones.jcd";
  lines.push_back("Save " + doc);
  lines.push_back("Open " + doc);
  lines.insert(lines.end(), {"Arc", "0,0,-10", "3,0,-10", "0,3,-10"});
  ASSERT_EQ(Run(lines), 0) << Output();
  const std::vector<CRhinoObject*> before = Live();
  ASSERT_EQ(before.size(), 13u);  // band, plate, 5 stones, 5 cutters, the arc
  const std::string stone = "pick #" + std::to_string(before[9]->RuntimeSerialNumber());
  const std::string arc = "pick #" + std::to_string(before[12]->RuntimeSerialNumber());
  const size_t from = Output().size();
  ASSERT_EQ(Run({"Sketherk => failure", arc, "", stone, "0.2"}), 0) << Output();
  const std::string said = Output().substr(from);
  EXPECT_NE(said.find("Curve 1 has no offset on the surface: the curve does not lie on the surface"),
            std::string::npos) << said;
  EXPECT_NE(said.find("No offset was made; nothing was added."), std::string::npos) << said;
  EXPECT_EQ(said.find("Distance="), std::string::npos) << said;
  EXPECT_EQ(Live(), before);
}

TEST_F(CurveOffsetsTest, SipeindMovesEveryControlPointAlongTheNormal) {
  AddPlane("P", ON_Plane::World_xy, {0, 20}, {0, 20});
  CRhinoObject* c = AddCircle("c", {10, 10, 0}, 3.0);
  CRhinoObject* e = AddCircle("e", {10, 10, 0}, 3.0);
  ASSERT_EQ(Run({"Sipeind => success", "pick c", "", "pick P", "2", "SelNone", "Sipeind => success", "pick e", "",
                 "pick P", "-2"}),
            0)
      << Output();
  std::vector<CRhinoObject*> added;  // the grips' copies carry the picked curve's attributes
  for (CRhinoObject* o : Live())
    if (o->ObjectType() == ON::curve_object && o != c && o != e) added.push_back(o);
  ASSERT_EQ(added.size(), 2u);
  const double zs[] = {2.0, -2.0};
  for (int i = 0; i < 2; i++) {
    ON_NurbsCurve nc;
    ASSERT_TRUE(CurveOf(added[i])->GetNurbForm(nc));
    for (int k = 0; k < nc.CVCount(); k++) {
      ON_3dPoint p;
      nc.GetCV(k, p);
      EXPECT_NEAR(p.z, zs[i], 1e-9);
    }
  }
  ASSERT_EQ(Run({"SelNone", "Sipeind => failure", "pick e", "", "Esc"}), 0) << Output();
}

TEST_F(CurveOffsetsTest, SipeindOnAPolysurfaceKeepsPointsNearestAnEdge) {
  AddBox("B", {0, 0, 0}, {10, 10, 10});
  // Across the top (z = 10) and down the side x = 10: the middle control
  // point's nearest curve point is the edge.
  CRhinoObject* original = AddPolyline("c", {{5, 5, 10}, {10, 5, 10}, {10, 5, 5}});
  ASSERT_EQ(Run({"Sipeind => success", "pick c", "", "BaseObject", "pick B", "1"}), 0) << Output();
  std::vector<CRhinoObject*> added;
  for (CRhinoObject* o : Live())
    if (o->ObjectType() == ON::curve_object && o != original) added.push_back(o);
  ASSERT_EQ(added.size(), 1u);
  ON_NurbsCurve nc;
  ASSERT_TRUE(CurveOf(added[0])->GetNurbForm(nc));
  ASSERT_EQ(nc.CVCount(), 3);
  ON_3dPoint p[3];
  for (int k = 0; k < 3; k++) nc.GetCV(k, p[k]);
  ExpectNear(p[0], ON_3dPoint(5, 5, 11));   // up the top's normal
  ExpectNear(p[1], ON_3dPoint(10, 5, 10));  // on the edge: stays
  ExpectNear(p[2], ON_3dPoint(11, 5, 5));   // out along the side's normal
}

TEST_F(CurveOffsetsTest, BrotukeimClosesACurveThroughTheClickedPoints) {
  AddPlane("P", ON_Plane::World_xy, {-10, 10}, {-10, 10});
  ASSERT_EQ(Run({"Brotukeim => success", "pick P", "0,0,0", "5,0,0", "5,5,0", "0,5,0", "Close"}), 0) << Output();
  EXPECT_TRUE(Points().empty());  // the marker is gone
  const auto added = NewCurves();
  ASSERT_EQ(added.size(), 1u);
  const ON_Curve* c = CurveOf(added[0]);
  EXPECT_TRUE(c->IsClosed());
  EXPECT_EQ(c->Degree(), 3);
  for (const ON_3dPoint& q : {ON_3dPoint(0, 0, 0), ON_3dPoint(5, 0, 0), ON_3dPoint(5, 5, 0), ON_3dPoint(0, 5, 0)}) {
    double t = 0;
    ASSERT_TRUE(c->GetClosestPoint(q, &t));
    EXPECT_LT(c->PointAt(t).DistanceTo(q), 1e-6);
  }
  const ON_Interval d = c->Domain();
  const ON_3dVector s = c->TangentAt(d[0]), e = c->TangentAt(d[1]);
  EXPECT_GT(s * e, 1.0 - 1e-9);  // both ends along D
}

TEST_F(CurveOffsetsTest, BrotukeimOptionsAndEarlyEnds) {
  AddPlane("P", ON_Plane::World_xy, {-10, 10}, {-10, 10});
  // One point: nothing, the marker removed; Undo and Close are not offered.
  ASSERT_EQ(Run({"Brotukeim => nothing", "pick P", "0,0,0", ""}), 0) << Output();
  EXPECT_TRUE(Points().empty());
  EXPECT_TRUE(NewCurves().empty());
  EXPECT_FALSE(Printed("Undo=")) << Output();
  EXPECT_FALSE(Printed("Close=")) << Output();
  // Degree 2 is refused (Enter keeps 3); chord changes the preview at once.
  ASSERT_EQ(Run({"Brotukeim => success", "pick P", "0,0,0", "1,0,0", "Degree=2", "", "cursor 9,5,0", "Knot=chord",
                 "cursor 9,5,0", "9,5,0", ""}),
            0)
      << Output();
  std::vector<std::vector<ON_3dPoint>> at_cursor;
  for (const CRhinoDrawFrame& f : Frames())
    if (f.cursor.DistanceTo(ON_3dPoint(9, 5, 0)) < 1e-9)
      for (const CRhinoDrawRecord& r : f.records)
        if (r.kind == CRhinoDrawRecord::Curve) at_cursor.push_back(r.points);
  ASSERT_EQ(at_cursor.size(), 2u);
  double moved = 0;
  for (size_t i = 0; i < std::min(at_cursor[0].size(), at_cursor[1].size()); i++)
    moved = std::max(moved, at_cursor[0][i].DistanceTo(at_cursor[1][i]));
  EXPECT_GT(moved, 1e-3);
  const auto added = NewCurves();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(CurveOf(added[0])->Degree(), 3);
}

TEST_F(CurveOffsetsTest, TreideixDrawsOnABoxAndDraithaithAddsThePull) {
  AddBox("B", {0, 0, 0}, {10, 10, 10});
  ASSERT_EQ(Run({"Treideix => success", "pick B", "2,2,10", "8,2,10", "8,8,10", ""}), 0) << Output();
  auto added = NewCurves();
  ASSERT_EQ(added.size(), 1u);
  ExpectNear(CurveOf(added[0])->PointAtEnd(), ON_3dPoint(8, 8, 10));
  AddSphere("S", {0, 0, 0}, 5.0);
  ASSERT_EQ(Run({"Draithaith => success", "pick S", "0,-5,0", "5,0,0", "0,5,0", ""}), 0) << Output();
  added = NewCurves();
  ASSERT_GE(added.size(), 2u);
  for (size_t i = 1; i < added.size(); i++) {  // every pulled piece lies on the sphere
    const ON_Curve* c = CurveOf(added[i]);
    const ON_Interval d = c->Domain();
    for (int k = 0; k <= 8; k++)
      EXPECT_NEAR(c->PointAt(d.ParameterAt(k / 8.0)).DistanceTo(ON_3dPoint(0, 0, 0)), 5.0, 1e-3);
  }
}

// Symptom: Draithaith on face-with-a-narrow-groove.brep (a flat face in
// z = 0 with a smooth groove 0.1 deep and 0.2 wide along x = 0) from
// -5,0,0 to 6,0,0 kept the straight drawn line as already on the face,
// 0.0616 off it across the groove, where none of its samples fell; from
// -5,0,0 to 5,0,0 (a sample at x = 0) the line was pulled. Both must lie on
// the face at every point (2000 a piece) and run down into the groove.
TEST_F(CurveOffsetsTest, DraithaithPullsALineAcrossAGrooveBetweenItsSamples) {
  const CRhinoObject* groove = ImportNamed("face-with-a-narrow-groove.brep", "groove");
  ASSERT_TRUE(groove);
  const ON_Brep* face = ON_Brep::Cast(groove->Geometry());
  ASSERT_TRUE(face);
  const ON_Surface& srf = *face->m_F[0]->SurfaceOf();
  for (const char* end : {"6,0,0", "5,0,0"}) {
    SCOPED_TRACE(end);
    ASSERT_EQ(Run({"SelNone", "Draithaith => success", "pick groove", "-5,0,0", end, ""}), 0) << Output();
    const auto added = NewCurves();
    ASSERT_GE(added.size(), 1u);
    double deepest = 0, off = 0;
    for (const CRhinoObject* o : added) {
      const ON_Curve* c = CurveOf(o);
      for (int k = 0; k <= 2000; k++) {
        const ON_3dPoint p = c->PointAt(c->Domain().ParameterAt(k / 2000.0));
        double u = 0, v = 0;
        ASSERT_TRUE(srf.GetClosestPoint(p, &u, &v));
        off = std::max(off, p.DistanceTo(srf.PointAt(u, v)));
        deepest = std::min(deepest, p.z);
      }
    }
    EXPECT_LT(off, 1e-3);
    EXPECT_LT(deepest, -0.09);  // the groove's floor, 0.1 down
    for (CRhinoObject* o : added) Doc().DeleteObject(o);
  }
}

TEST_F(CurveOffsetsTest, UndoTakesBackTheLastClickedPoint) {
  // Three clicks, Undo, a fourth click: the drawn curve runs through the
  // first, second and fourth points and nowhere near the third.
  AddPlane("P", ON_Plane::World_xy, {-10, 10}, {-10, 10});
  AddBox("B", {0, 0, 0}, {10, 10, 10});
  AddSphere("S", {20, 0, 0}, 5.0);
  const struct {
    const char* command;
    const char* base;
    ON_3dPoint p[4];
  } cases[] = {{"Brotukeim", "P", {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {-5, 5, 0}}},
               {"Treideix", "B", {{2, 2, 10}, {8, 2, 10}, {8, 8, 10}, {2, 8, 10}}},
               {"Draithaith", "S", {{20, -5, 0}, {25, 0, 0}, {20, 0, 5}, {20, 5, 0}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const std::vector<CRhinoObject*> before = NewCurves();
    std::vector<std::string> lines = {std::string(c.command) + " => success", std::string("pick ") + c.base};
    const auto typed = [](const ON_3dPoint& p) {
      char buf[128];
      std::snprintf(buf, sizeof buf, "%.17g,%.17g,%.17g", p.x, p.y, p.z);
      return std::string(buf);
    };
    for (int i = 0; i < 3; i++) lines.push_back(typed(c.p[i]));
    lines.push_back("Undo");
    lines.push_back(typed(c.p[3]));
    lines.push_back("");
    ASSERT_EQ(Run(lines), 0) << Output();
    std::vector<CRhinoObject*> added = NewCurves();
    ASSERT_GT(added.size(), before.size());
    const ON_Curve* drawn = CurveOf(added[before.size()]);
    ASSERT_TRUE(drawn);
    ExpectNear(drawn->PointAtStart(), c.p[0]);
    ExpectNear(drawn->PointAtEnd(), c.p[3]);
    double t = 0;
    ASSERT_TRUE(drawn->GetClosestPoint(c.p[1], &t));
    EXPECT_LT(drawn->PointAt(t).DistanceTo(c.p[1]), 1e-6);
    ASSERT_TRUE(drawn->GetClosestPoint(c.p[2], &t));
    EXPECT_GT(drawn->PointAt(t).DistanceTo(c.p[2]), 1.0);
    Run({"SelNone"});
  }
}

TEST_F(CurveOffsetsTest, SkeiveilMarksCrossingsAndOverlaps) {
  CRhinoObject* eight = AddPolyline("eight", {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}});
  CRhinoObject* circle = AddCircle("c", {10, 0, 0}, 5.0);
  CRhinoObject* back = AddPolyline("back", {{0, 10, 0}, {4, 10, 0}, {1, 10, 0}});
  ASSERT_EQ(Run({"Skeiveil => success", "pick eight c back", ""}), 0) << Output();
  const auto points = Points();
  ASSERT_EQ(points.size(), 2u);
  ExpectNear(ON_Point::Cast(points[0]->Geometry())->point, ON_3dPoint(1, 1, 0));
  ExpectNear(ON_Point::Cast(points[1]->Geometry())->point, ON_3dPoint(1, 10, 0));  // where the overlap starts
  EXPECT_TRUE(eight->IsSelected());
  EXPECT_FALSE(circle->IsSelected());
  EXPECT_TRUE(back->IsSelected());
  EXPECT_FALSE(points[0]->IsSelected());
  ASSERT_EQ(Run({"SelNone", "Skeiveil => failure", "h", "Esc"}), 0) << Output();
}

// Symptom: Skeiveil put no point on a curve that leaves its plane and whose
// first span loops across itself (a span was never tried against itself
// unless the curve was planar), none on the same loop in the plane with its
// parameter running fast through it (weights 1, 50, 2500, 125000: the same
// curve, reparametrized), and neither crossing of two spans with such a
// parameter. The loop is the cubic (0,0) (2,1) (-1,1) (1,0): y = 3 t (1 - t)
// is 0.3 at t = (1 -+ sqrt 0.6) / 2, where x = 0.5 both times.
// Symptom: a figure eight whose seam lies at its crossing got two points
// there, and a curve whose last span (the quadratic (1,1) (0,-1) (-1,1),
// lowest at (0,0)) touches its first (along y = 0) at the origin got three.
TEST_F(CurveOffsetsTest, SkeiveilFindsEveryCrossingWhateverTheParameter) {
  struct Case {
    const char* file;
    std::vector<ON_3dPoint> crossings;  // empty: one, at the curve's start
  } cases[] = {
      {"curve-with-a-loop-in-one-span", {{0.5, 0.3, 0}}},
      {"planar-loop-with-a-fast-parameter", {{0.5, 0.3, 0}}},
      {"two-spans-that-cross-with-a-fast-parameter", {{2.119197, 2.083536, 0}, {3.375374, 2.005001, 0}}},
      {"figure-eight-closed-at-its-crossing", {}},
      {"span-touching-another", {{0, 0, 0}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (CRhinoObject* o : Live()) Doc().DeleteObject(o);
    ASSERT_EQ(Run({("Import " + SupportFile(std::string(c.file) + ".brep")).c_str(), "SelNone"}), 0) << Output();
    ASSERT_EQ(Live().size(), 1u);
    if (c.crossings.empty()) c.crossings.push_back(CurveOf(Live()[0])->PointAtStart());
    const std::string pick = "pick #" + std::to_string(Live()[0]->RuntimeSerialNumber());
    ASSERT_EQ(Run({"Skeiveil => success", pick.c_str(), ""}), 0) << Output();
    const auto points = Points();
    ASSERT_EQ(points.size(), c.crossings.size());
    for (const ON_3dPoint& x : c.crossings) {
      double nearest = 1e300;
      for (CRhinoObject* p : points) nearest = std::min(nearest, ON_Point::Cast(p->Geometry())->point.DistanceTo(x));
      EXPECT_LT(nearest, 2e-6) << x.x << ", " << x.y;
    }
  }
}

TEST_F(CurveOffsetsTest, MeipoultPutsPointsAtTheControlPointParameters) {
  ON_NurbsCurve cubic;
  const ON_3dPoint cvs[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}};
  ASSERT_TRUE(cubic.CreateClampedUniformNurbs(3, 4, 4, cvs));
  AddNamed("k", cubic);
  AddBox("B");
  ASSERT_EQ(Run({"PointsOn k", "Meipoult => success", "pick k/cv:0 k/cv:1 k/cv:2 k/cv:3", ""}), 0) << Output();
  const auto points = Points();
  ASSERT_EQ(points.size(), 4u);
  // Greville abscissae 0, 1/3, 2/3, 1: y = 3 (2/3)^2 (1/3) + 3 (2/3)(1/3)^2 = 2/3.
  const ON_3dPoint expected[] = {{0, 0, 0}, {1, 2.0 / 3, 0}, {2, 2.0 / 3, 0}, {3, 0, 0}};
  for (int i = 0; i < 4; i++) {
    ExpectNear(ON_Point::Cast(points[i]->Geometry())->point, expected[i]);
    EXPECT_TRUE(points[i]->IsSelected());
  }
  ASSERT_EQ(Run({"SelNone", "PointsOff", "PointsOn B", "Meipoult => success", "pick B/grip:0", ""}), 0) << Output();
  EXPECT_EQ(Points().size(), 4u);
}

TEST_F(CurveOffsetsTest, JapaneseTextsAndHelpAddresses) {
  AddCircle("c", {0, 0, 0}, 5.0);
  ASSERT_EQ(Run({"Language 1041", "Fiachibailt => nothing", "pick c", "", "Esc"}), 0) << Output();
  EXPECT_TRUE(Printed("オフセットする曲線を選択。コマンドヘルプは'H'キー。")) << Output();
  EXPECT_TRUE(Printed("コーナー=シャープ")) << Output();
  const kit::Deliverable* r = kit::FindDeliverable("Rugaidaim");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->help_letter, 0);
  EXPECT_EQ(kit::HelpAddress(*kit::FindDeliverable("Sketherk"), true)
                    .find("Halvik'sPlugIns/Halvik'sPlugIns.htm#Sketherk_command") != std::string::npos,
            true);
}

}  // namespace

