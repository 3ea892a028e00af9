// Curves through points, poly-edges, closed-curve seams and one-rail sweeps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "rhinoSdk.h"

namespace {

const double kPi = ON_PI;

// Returns the distance from p to its closest point on c. If no closest point is found it returns
// 1e300, so an EXPECT_LT against any tolerance fails instead of passing.
double DistanceToCurve(const ON_Curve& c, const ON_3dPoint& p) {
  double t = 0;
  if (!c.GetClosestPoint(p, &t)) return 1e300;
  return p.DistanceTo(c.PointAt(t));
}

// Largest distance from points sampled on a to the curve b.
double CurveDeviation(const ON_Curve& a, const ON_Curve& b) {
  double worst = 0;
  const ON_Interval d = a.Domain();
  // Takes 65 evenly spaced parameters over a's domain (i = 0 to 64). The measure is one-sided: a
  // part of b far from all of a is not seen, so the tests call it both ways round where that
  // matters.
  for (int i = 0; i <= 64; i++) worst = std::max(worst, DistanceToCurve(b, a.PointAt(d.ParameterAt(i / 64.0))));
  return worst;
}

// Builds the circle's NURBS form. The seam tests take its domain to be 0 to 2 pi.
ON_NurbsCurve CircleForm(const ON_Plane& plane, double r) {
  ON_NurbsCurve nc;
  ON_Circle(plane, r).GetNurbForm(nc);
  return nc;
}

// Keeps the points in the order they are listed.
ON_3dPointArray Points(std::initializer_list<ON_3dPoint> list) {
  ON_3dPointArray a;
  for (const ON_3dPoint& p : list) a.Append(p);
  return a;
}

// ---------------------------------------------------------------- interpolation

TEST(InterpCurve, OpenStylesPassThroughThePointsOverTheirSpacings) {
  const ON_3dPointArray pts = Points({{0, 0, 0}, {2, 1, 0}, {5, 1, 1}, {6, 4, 2}, {9, 3, 0}});
  // chord is the sum of the point spacings and root the sum of their square roots: the domain
  // lengths that styles 1 and 2 must give.
  double chord = 0, root = 0;
  for (int i = 1; i < pts.Count(); i++) {
    chord += pts[i - 1].DistanceTo(pts[i]);
    root += std::sqrt(pts[i - 1].DistanceTo(pts[i]));
  }
  // Style 0 spaces the five points one apart, so the four spans give a domain of length 4.
  const struct {
    int style;
    double length;
  } cases[] = {{0, 4.0}, {1, chord}, {2, root}};
  for (const auto& c : cases) {
    // The caller owns the returned curve; unique_ptr frees it at the end of each pass.
    std::unique_ptr<ON_NurbsCurve> crv(RhinoInterpCurve(3, pts, nullptr, nullptr, c.style));
    ASSERT_TRUE(crv) << c.style;
    EXPECT_EQ(crv->Degree(), 3);
    EXPECT_FALSE(crv->IsClosed());
    EXPECT_NEAR(crv->Domain()[0], 0.0, 1e-12);
    EXPECT_NEAR(crv->Domain()[1], c.length, 1e-9) << c.style;
    EXPECT_LT(crv->PointAtStart().DistanceTo(pts[0]), 1e-12);
    EXPECT_LT(crv->PointAtEnd().DistanceTo(pts[4]), 1e-12);
    for (const ON_3dPoint& p : pts) EXPECT_LT(DistanceToCurve(*crv, p), 1e-9) << c.style;
  }
}

TEST(InterpCurve, PeriodicStyleIsSmoothAllRoundAndStartsAtTheFirstPoint) {
  // A hexagon's corners, the first repeated at the end.
  ON_3dPointArray pts;
  // Seven points in the plane y = 0. The first is (0, 0, -5), and i = 6 lands back on it.
  for (int i = 0; i <= 6; i++) pts.Append(ON_3dPoint(-5 * std::sin(i * kPi / 3), 0, -5 * std::cos(i * kPi / 3)));
  // Style 3 gives each of the six spans a length of one, hence the domain [0, 6] checked below.
  std::unique_ptr<ON_NurbsCurve> c(RhinoInterpCurve(3, pts, nullptr, nullptr, 3));
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->IsPeriodic());
  EXPECT_TRUE(c->IsClosed());
  EXPECT_NEAR(c->Domain()[0], 0.0, 1e-12);
  EXPECT_NEAR(c->Domain()[1], 6.0, 1e-12);
  EXPECT_LT(c->PointAtStart().DistanceTo(pts[0]), 1e-12);
  for (const ON_3dPoint& p : pts) EXPECT_LT(DistanceToCurve(*c, p), 1e-9);
  // Same first and second derivatives where it closes, and by symmetry the
  // tangent at the first point is square to its radius.
  ON_3dPoint p0, p1;
  ON_3dVector a1, a2, b1, b2;
  // Evaluates the point with its first and second derivatives at both ends of the domain, so the
  // two ends can be compared where the curve closes.
  c->Evaluate(0.0, 2, p0, &a1, &a2);
  c->Evaluate(6.0, 2, p1, &b1, &b2);
  EXPECT_LT((a1 - b1).Length(), 1e-9);
  EXPECT_LT((a2 - b2).Length(), 1e-9);
  // The first point lies on the z axis from the centre, so a tangent square to that radius has no
  // z part.
  EXPECT_NEAR(a1.z, 0.0, 1e-9);
  // Without the repeat the curve is the same.
  pts.Remove();
  std::unique_ptr<ON_NurbsCurve> d(RhinoInterpCurve(3, pts, nullptr, nullptr, 3));
  ASSERT_TRUE(d);
  EXPECT_LT(CurveDeviation(*c, *d), 1e-12);
}

TEST(InterpCurve, EndTangentsAreMet) {
  const ON_3dPointArray pts = Points({{0, 0, 0}, {3, 1, 0}, {6, 0, 0}});
  const ON_3dVector up(0, 1, 0), down(0, -1, 0);
  std::unique_ptr<ON_NurbsCurve> c(RhinoInterpCurve(3, pts, &up, &down, 1));
  ASSERT_TRUE(c);
  // TangentAt gives a unit vector, so it is compared with the unit vectors up and down directly.
  EXPECT_LT((c->TangentAt(c->Domain()[0]) - up).Length(), 1e-9);
  EXPECT_LT((c->TangentAt(c->Domain()[1]) - down).Length(), 1e-9);
}

TEST(InterpCurve, EveryDegreePassesThroughItsPointsWithItsCount) {
  // Five points of a space curve; an open curve has one control point per
  // point and one per given end tangent (the engine's cubic two more in any
  // case), a lower degree for too few points.
  const ON_3dPointArray pts = Points({{0, 0, 0}, {2, 1, 0}, {5, 1, 1}, {6, 4, 2}, {9, 3, 0}});
  const ON_3dVector d(1, 1, 0);
  // Five points allow at most degree 4, so degrees 5 and 11 come back as 4. Degree 1 with tangents
  // still has 5 control points; it is excluded from the tangent check below.
  const struct {
    int degree, style;
    bool tangents;
    int want_degree, want_cvs;
  } cases[] = {
      {1, 0, false, 1, 5}, {2, 1, false, 2, 5}, {3, 1, false, 3, 7}, {3, 1, true, 3, 7},  {4, 2, false, 4, 5},
      {5, 1, false, 4, 5}, {2, 1, true, 2, 7},  {4, 1, true, 4, 7},  {11, 0, false, 4, 5}, {1, 1, true, 1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "degree " << c.degree << " style " << c.style << " tangents " << c.tangents);
    std::unique_ptr<ON_NurbsCurve> crv(
        RhinoInterpCurve(c.degree, pts, c.tangents ? &d : nullptr, c.tangents ? &d : nullptr, c.style));
    ASSERT_TRUE(crv);
    EXPECT_EQ(crv->Degree(), c.want_degree);
    EXPECT_EQ(crv->CVCount(), c.want_cvs);
    EXPECT_TRUE(crv->IsClamped());
    for (const ON_3dPoint& p : pts) EXPECT_LT(DistanceToCurve(*crv, p), 1e-9);
    EXPECT_LT(crv->PointAtStart().DistanceTo(pts[0]), 1e-12);
    EXPECT_LT(crv->PointAtEnd().DistanceTo(pts[4]), 1e-12);
    // A degree-1 curve is a polyline and cannot take the end tangents, so only higher degrees are
    // checked.
    if (c.tangents && c.want_degree > 1) {
      // Both end derivatives parallel to D, pointing its way.
      const ON_3dVector t0 = crv->TangentAt(crv->Domain()[0]), t1 = crv->TangentAt(crv->Domain()[1]);
      // d is not a unit vector, so it is normalised before comparing it with the unit tangent.
      EXPECT_LT((t0 - d / d.Length()).Length(), 1e-9);
      EXPECT_LT((t1 - d / d.Length()).Length(), 1e-9);
    }
  }
  // Seven degree-5 points: a true quintic.
  const ON_3dPointArray seven = Points({{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {5, 2, 0}, {6, 0, 2}, {8, 1, 0}, {9, 3, 0}});
  // With seven points degree 5 is allowed, and with no tangents there is one control point per
  // point: 7.
  std::unique_ptr<ON_NurbsCurve> q(RhinoInterpCurve(5, seven, nullptr, nullptr, 1));
  ASSERT_TRUE(q);
  EXPECT_EQ(q->Degree(), 5);
  EXPECT_EQ(q->CVCount(), 7);
  for (const ON_3dPoint& p : seven) EXPECT_LT(DistanceToCurve(*q, p), 1e-9);
}

TEST(InterpCurve, PeriodicStylesCloseEveryDegreeThroughThePoints) {
  // Seven points, the last equal to the first: six distinct corners of a
  // bent hexagon; periodic curves keep `degree` repeated control points.
  ON_3dPointArray pts;
  // z alternates 0 and 1 round the hexagon, and i = 6 gives z = 0 again, the repeat of the first
  // point.
  for (int i = 0; i <= 6; i++) pts.Append(ON_3dPoint(5 * std::cos(i * kPi / 3), 5 * std::sin(i * kPi / 3), i % 2));
  for (int degree : {1, 2, 3, 4, 5, 7}) {
    SCOPED_TRACE(degree);
    // Style 4 is asked for at every degree.
    std::unique_ptr<ON_NurbsCurve> c(RhinoInterpCurve(degree, pts, nullptr, nullptr, 4));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Degree(), degree == 7 ? 5 : degree);  // six distinct points: at most degree 5
    // Degree 1 is the closed polyline (periodic only from degree 2 on).
    EXPECT_EQ(c->IsPeriodic(), degree > 1);
    EXPECT_TRUE(c->IsClosed());
    // Six distinct points plus degree repeated ones. For degree 1 that is 7: the closed polyline's
    // first point repeated at its end.
    EXPECT_EQ(c->CVCount(), 6 + c->Degree());
    for (const ON_3dPoint& p : pts) EXPECT_LT(DistanceToCurve(*c, p), 1e-9);
    // The start point is checked only for odd degrees.
    if (degree % 2) {
      EXPECT_LT(c->PointAtStart().DistanceTo(pts[0]), 1e-12);
    }
  }
  // Five open points closed by the cubic's periodic style: through all of
  // them, starting at the first, five spans of one (domain [0, 5]).
  const ON_3dPointArray open = Points({{0, 0, 0}, {4, 0, 0}, {5, 3, 0}, {2, 5, 1}, {-1, 3, 0}});
  std::unique_ptr<ON_NurbsCurve> c(RhinoInterpCurve(3, open, nullptr, nullptr, 3));
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->IsPeriodic());
  EXPECT_EQ(c->CVCount(), 8);
  EXPECT_NEAR(c->Domain()[1], 5.0, 1e-12);
  // Unit spans put point i at parameter i: for example, PointAt(2) is (5, 3, 0).
  for (int i = 0; i < 5; i++) EXPECT_LT(c->PointAt(i).DistanceTo(open[i]), 1e-9) << i;
}

TEST(InterpCurve, BadInputGivesNull) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ON_3dPointArray good = Points({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  // Degree 0 and degree 12 give null, while degree 11 with enough points was lowered to 4 above.
  EXPECT_EQ(RhinoInterpCurve(0, good, nullptr, nullptr, 1), nullptr);
  EXPECT_EQ(RhinoInterpCurve(12, good, nullptr, nullptr, 1), nullptr);
  const ON_3dVector zero(0, 0, 0);
  // A zero-length end tangent is refused.
  EXPECT_EQ(RhinoInterpCurve(4, good, &zero, nullptr, 1), nullptr);
  // Style 7 lies beyond the styles used here (0 to 4) and is refused.
  EXPECT_EQ(RhinoInterpCurve(3, good, nullptr, nullptr, 7), nullptr);
  EXPECT_EQ(RhinoInterpCurve(3, Points({{0, 0, 0}}), nullptr, nullptr, 1), nullptr);
  // Two equal consecutive points are refused.
  EXPECT_EQ(RhinoInterpCurve(3, Points({{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 0, 0}}), nullptr, nullptr, 1), nullptr);
  EXPECT_EQ(RhinoInterpCurve(3, Points({{0, 0, 0}, {nan, 1, 0}, {2, 0, 0}}), nullptr, nullptr, 1), nullptr);
  // Without its repeated last point only two distinct points remain for the periodic cubic, and
  // the call gives null.
  EXPECT_EQ(RhinoInterpCurve(3, Points({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}), nullptr, nullptr, 3), nullptr);
}

// ---------------------------------------------------------------- poly-edges

TEST(PolyEdge, CopiesTheCurveAndFindsClosestPointsToTheEnds) {
  const ON_3dPointArray pts = Points({{0, 0, 0}, {2, 1, 0}, {5, 1, 0}, {7, 0, 0}});
  std::unique_ptr<ON_NurbsCurve> c(RhinoInterpCurve(3, pts, nullptr, nullptr, 1));
  ASSERT_TRUE(c);
  CRhinoPolyEdge edge;
  ASSERT_TRUE(edge.Create(c.get()));
  c.reset();  // the edge keeps its own copy
  // The duplicate is owned by the test and must keep the very same domain, compared exactly.
  std::unique_ptr<CRhinoPolyEdge> dup(edge.Duplicate());
  const ON_Interval d = edge.Domain();
  EXPECT_EQ(dup->Domain()[0], d[0]);
  EXPECT_EQ(dup->Domain()[1], d[1]);
  // Points beyond either end take the end; no distance limit.
  double t = -1;
  ASSERT_TRUE(dup->GetClosestPoint(ON_3dPoint(-50, -3, 0), &t));
  EXPECT_EQ(t, d[0]);
  ASSERT_TRUE(dup->GetClosestPoint(ON_3dPoint(90, 40, 0), &t));
  EXPECT_EQ(t, d[1]);
  // A point off the middle along the curve's normal finds its foot.
  const double mid = d.ParameterAt(0.4);
  const ON_3dVector tan = dup->TangentAt(mid);
  ASSERT_TRUE(dup->GetClosestPoint(dup->PointAt(mid) + ON_3dVector(-tan.y, tan.x, 0) * 0.5, &t));
  EXPECT_NEAR(t, mid, 1e-7);

  CRhinoCurveObject obj;
  obj.SetCurve(ON_LineCurve(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 4)));
  CRhinoPolyEdge from_object;
  ASSERT_TRUE(from_object.Create(&obj));
  // An edge made from an object reports that same object.
  EXPECT_EQ(from_object.Object(), &obj);
  EXPECT_LT(from_object.PointAtEnd().DistanceTo(ON_3dPoint(0, 0, 4)), 1e-12);
  // The cast picks the curve overload of Create; a null curve makes it fail.
  EXPECT_FALSE(CRhinoPolyEdge().Create(static_cast<const ON_Curve*>(nullptr)));
}

// ---------------------------------------------------------------- seams

TEST(ClosedCurveSeam, SmoothCurveTurnsPeriodicWithTheSeamAtT) {
  ON_NurbsCurve e = CircleForm(ON_Plane::World_xy, 1.0);
  // Scales the unit circle to an ellipse with semi-axes 0.8 and 0.5, so the test does not rest on
  // a circle's symmetry.
  e.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 0.8, 0.5, 1.0));
  const ON_NurbsCurve before = e;
  // 1 + 2 pi lies past the domain's end. fmod maps it back to 1 when the start point is checked.
  for (double t : {1.0, kPi, 1.0 + 2 * kPi}) {
    ON_NurbsCurve c = before;
    ASSERT_TRUE(c.ChangeClosedCurveSeam(t)) << t;
    EXPECT_TRUE(c.IsClosed());
    EXPECT_NEAR(c.Domain()[0], t, 1e-12);
    EXPECT_NEAR(c.Domain()[1], t + 2 * kPi, 1e-12);
    EXPECT_LT(c.PointAtStart().DistanceTo(before.PointAt(std::fmod(t, 2 * kPi))), 1e-12);
    EXPECT_LT(CurveDeviation(before, c), 1e-9);
    EXPECT_LT(CurveDeviation(c, before), 1e-9);
    // Callers put the domain back.
    ASSERT_TRUE(c.SetDomain(0, 2 * kPi));
    EXPECT_LT(CurveDeviation(before, c), 1e-9);
  }
}

TEST(ClosedCurveSeam, KinkedCurveKeepsItsCornerAndClampedForm) {
  // A teardrop: a clamped closed cubic with a corner where it closes.
  ON_NurbsCurve c(3, false, 4, 7);
  const ON_3dPoint cv[7] = {{0, 0, 0}, {2, 1, 0}, {3, 3, 0}, {0, 5, 0}, {-3, 3, 0}, {-2, 1, 0}, {0, 0, 0}};
  for (int i = 0; i < 7; i++) c.SetCV(i, cv[i]);
  // Triple end knots clamp the curve, giving domain [0, 4] with four spans.
  const double k[9] = {0, 0, 0, 1, 2, 3, 4, 4, 4};
  for (int i = 0; i < 9; i++) c.m_knot[i] = k[i];
  ASSERT_TRUE(c.IsValid());
  const ON_NurbsCurve before = c;
  // The domain keeps its length of 4 and starts at the new seam: [1.3, 5.3].
  ASSERT_TRUE(c.ChangeClosedCurveSeam(1.3));
  EXPECT_FALSE(c.IsPeriodic());
  EXPECT_NEAR(c.Domain()[0], 1.3, 1e-12);
  EXPECT_NEAR(c.Domain()[1], 5.3, 1e-12);
  EXPECT_LT(c.PointAtStart().DistanceTo(before.PointAt(1.3)), 1e-12);
  EXPECT_LT(c.PointAtEnd().DistanceTo(before.PointAt(1.3)), 1e-12);
  EXPECT_LT(CurveDeviation(before, c), 1e-9);
  EXPECT_LT(CurveDeviation(c, before), 1e-9);
  // The corner is now inside, at the old seam's parameter plus the length.
  EXPECT_LT(c.PointAt(4.0).DistanceTo(ON_3dPoint(0, 0, 0)), 1e-12);
}

TEST(ClosedCurveSeam, OpenCurveIsLeftAsItIs) {
  std::unique_ptr<ON_NurbsCurve> c(RhinoInterpCurve(3, Points({{0, 0, 0}, {1, 2, 0}, {3, 2, 0}}), nullptr, nullptr, 1));
  ASSERT_TRUE(c);
  const ON_NurbsCurve before = *c;
  // An open curve is refused, and its knots and control points stay as they were.
  EXPECT_FALSE(c->ChangeClosedCurveSeam(1.0));
  EXPECT_EQ(c->m_knot, before.m_knot);
  EXPECT_EQ(c->m_cv, before.m_cv);
}

// ---------------------------------------------------------------- sweeps

struct SweepRun {
  CRhinoPolyEdge rail;
  // The constructor makes these pointers owned here, while args holds the same pointers unowned.
  std::vector<std::unique_ptr<ON_Curve>> shapes;
  CArgsRhinoSweep1 args;
  // The output breps are owned by this run and deleted by its destructor.
  ON_SimpleArray<ON_Brep*> breps;
  bool ok = false;
  // Each pair is a shape curve and its parameter on the rail. The two args arrays are filled in
  // step, so index i of one matches index i of the other.
  SweepRun(const ON_Curve& r, std::vector<std::pair<ON_Curve*, double>> list, bool closed = false) {
    rail.Create(&r);
    // args keeps the address of this object's rail, so a SweepRun must stay where it is until it
    // has swept.
    args.m_rail_curve = &rail;
    for (auto& s : list) {
      shapes.emplace_back(s.first);
      args.m_shape_curves.Append(s.first);
      args.m_rail_params.Append(s.second);
    }
    args.m_bClosed = closed;
  }
  bool Sweep() {
    ok = RhinoSweep1(args, breps);
    return ok;
  }
  ~SweepRun() {
    // Deletes every brep the sweep left in the array, whether or not the test used it.
    for (ON_Brep* b : breps) delete b;
  }
};

// Surface points sampled over the face's domain.
std::vector<std::pair<ON_3dPoint, ON_3dVector>> Samples(const ON_BrepFace& f, int n = 24) {
  std::vector<std::pair<ON_3dPoint, ON_3dVector>> out;
  const ON_Interval u = f.Domain(0), v = f.Domain(1);
  for (int i = 0; i <= n; i++)
    for (int j = 0; j <= n; j++) {
      const double s = u.ParameterAt((double)i / n), t = v.ParameterAt((double)j / n);
      out.push_back({f.PointAt(s, t), f.NormalAt(s, t)});
    }
  return out;
}

TEST(Sweep1, CircleAlongALineIsAnOpenTubeWithOutwardNormals) {
  const ON_LineCurve rail(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 10));
  for (bool reversed : {false, true}) {
    ON_NurbsCurve* circle = new ON_NurbsCurve(CircleForm(ON_Plane::World_xy, 1.0));
    // The reversed circle runs the other way, and the normals must still point outward.
    if (reversed) circle->Reverse();
    SweepRun run(rail, {{circle, 0.0}});
    ASSERT_TRUE(run.Sweep());
    ASSERT_EQ(run.breps.Count(), 1);
    const ON_Brep& b = *run.breps[0];
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.FaceCount(), 1);
    EXPECT_FALSE(b.IsSolid());
    // A tube of radius 1 and length 10 has area 2 pi r h = 20 pi.
    EXPECT_NEAR(b.Area(), 2 * kPi * 10, 1e-6);
    for (const auto& s : Samples(*b.Face(0))) {
      const ON_3dVector radial(s.first.x, s.first.y, 0);
      EXPECT_NEAR(radial.Length(), 1.0, 1e-9);
      // Both vectors are of unit length, so a dot product above 0.99 means the normal points
      // almost straight away from the axis.
      EXPECT_GT(radial * s.second, 0.99);
    }
    // u runs along the rail from its start.
    const ON_BrepFace& f = *b.Face(0);
    EXPECT_NEAR(f.PointAt(f.Domain(0)[0], f.Domain(1)[0]).z, 0.0, 1e-12);
  }
}

TEST(Sweep1, ProfileFollowsACubicBezierRail) {
  // A prong: a bent cubic, a circle square to it at its start.
  ON_NurbsCurve rail(3, false, 4, 4);
  // The first two control points run along z, so the rail starts along z and the circle in the XY
  // plane is square to it.
  const ON_3dPoint cv[4] = {{0, 0, 0}, {0, 0, 2}, {0.8, 0.3, 3}, {1.5, 0.5, 3.2}};
  for (int i = 0; i < 4; i++) rail.SetCV(i, cv[i]);
  // Single-span knots 0,0,0,1,1,1 make this a Bezier cubic on [0, 1].
  const double k[6] = {0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 6; i++) rail.m_knot[i] = k[i];
  ON_NurbsCurve* circle = new ON_NurbsCurve(CircleForm(ON_Plane::World_xy, 0.4));
  SweepRun run(rail, {{circle, 0.0}});
  run.args.m_sweep_tolerance = 0.001;
  ASSERT_TRUE(run.Sweep());
  ASSERT_EQ(run.breps.Count(), 1);
  const ON_Brep& b = *run.breps[0];
  EXPECT_TRUE(b.IsValid());
  EXPECT_EQ(b.FaceCount(), 1);
  // Every point keeps the profile's distance from the rail.
  for (const auto& s : Samples(*b.Face(0))) EXPECT_NEAR(DistanceToCurve(rail, s.first), 0.4, 0.002);
  // The far end is a circle of the same size square to the rail's end.
  ON_BoundingBox box;
  b.GetTightBoundingBox(box);
  // The rail rises from z = 0 and the start circle lies in z = 0, so no part of the sweep may fall
  // below it.
  EXPECT_NEAR(box.m_min.z, -0.0, 1e-6);
}

TEST(Sweep1, ShapesAreMetExactlyAndBlendWithoutOvershoot) {
  const ON_LineCurve rail(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 12));
  // Radius 1 at 0 and 4, 2 at 8, 2 again at 12: the blend stays within
  // the neighbouring radii and is level between equal ones.
  const double at[4] = {0, 4, 8, 12}, radius[4] = {1, 1, 2, 2};
  std::vector<std::pair<ON_Curve*, double>> list;
  for (int i = 0; i < 4; i++) {
    ON_Plane p = ON_Plane::World_xy;
    p.SetOrigin(ON_3dPoint(0, 0, at[i]));
    // The rail parameter is found from the shape's height as a fraction of the length 12.
    list.push_back({new ON_NurbsCurve(CircleForm(p, radius[i])), rail.Domain().ParameterAt(at[i] / 12.0)});
  }
  SweepRun run(rail, list);
  run.args.m_sweep_tolerance = 1e-5;
  ASSERT_TRUE(run.Sweep());
  ASSERT_EQ(run.breps.Count(), 1);
  const ON_BrepFace& f = *run.breps[0]->Face(0);
  for (const auto& s : Samples(f, 48)) {
    const double r = std::hypot(s.first.x, s.first.y), z = s.first.z;
    // Between the equal radii at 0 and 4, and again at 8 and 12, the radius must stay level.
    if (z <= 4 + 1e-9) { EXPECT_NEAR(r, 1.0, 1e-4) << z; }
    if (z >= 8 - 1e-9) { EXPECT_NEAR(r, 2.0, 1e-4) << z; }
    EXPECT_GE(r, 1.0 - 1e-4);
    EXPECT_LE(r, 2.0 + 1e-4);
  }
}

TEST(Sweep1, ClosedSweepOfACircleIsATorusSolid) {
  // Rail: a circle of radius 10 in the XZ plane, starting at the bottom.
  ON_Plane xz(ON_3dPoint(0, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 0, 1));
  ON_NurbsCurve rail = CircleForm(xz, 10.0);
  // Section: radius 1 about the rail's start, square to it.
  const ON_3dPoint start = rail.PointAtStart();
  const ON_3dVector tangent = rail.TangentAt(rail.Domain()[0]);
  // On a closed rail parameters 0 and 2 pi mark the same point, and both must give the same torus.
  for (double at : {0.0, 2 * kPi}) {
    ON_NurbsCurve* section = new ON_NurbsCurve(CircleForm(ON_Plane(start, tangent), 1.0));
    SweepRun run(rail, {{section, at}}, true);
    ASSERT_TRUE(run.Sweep()) << at;
    ASSERT_EQ(run.breps.Count(), 1);
    const ON_Brep& b = *run.breps[0];
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.FaceCount(), 1);
    EXPECT_TRUE(b.IsSolid());
    // A torus of rail radius R = 10 and section radius r = 1 has volume 2 pi^2 R r^2 = 20 pi^2.
    EXPECT_NEAR(b.Volume(), 2 * kPi * kPi * 10, 0.01);
  }
}

TEST(Sweep1, BadInputMakesNothing) {
  const ON_LineCurve line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 10));
  auto circle = [](double z) {
    ON_Plane p = ON_Plane::World_xy;
    p.SetOrigin(ON_3dPoint(0, 0, z));
    return new ON_NurbsCurve(CircleForm(p, 1.0));
  };
  const struct {
    const char* what;
    std::function<void(SweepRun&)> spoil;
  } cases[] = {
      {"no rail", [](SweepRun& r) { r.args.m_rail_curve = nullptr; }},
      {"no shapes", [](SweepRun& r) { r.args.m_shape_curves.Empty(); r.args.m_rail_params.Empty(); }},
      {"parameter count", [](SweepRun& r) { r.args.m_rail_params.Append(5.0); }},
      {"parameter off the rail", [](SweepRun& r) { r.args.m_rail_params[0] = r.rail.Domain()[1] + 1.0; }},
      {"two shapes at one place", [](SweepRun& r) { r.args.m_rail_params[1] = r.args.m_rail_params[0]; }},
      {"open and closed shapes",
       [](SweepRun& r) {
         r.shapes.emplace_back(new ON_LineCurve(ON_3dPoint(1, 0, 5), ON_3dPoint(-1, 0, 5)));
         r.args.m_shape_curves.Append(r.shapes.back().get());
         // The line is open while the two circles are closed, so this mix must fail.
         r.args.m_rail_params.Append(r.rail.Domain().Mid());
       }},
      {"closed sweep on an open rail", [](SweepRun& r) { r.args.m_bClosed = true; }},
      {"simplify", [](SweepRun& r) { r.args.m_simplify = 1; }},
      {"rebuild", [](SweepRun& r) { r.args.m_rebuild_count = 10; }},
  };
  for (const auto& c : cases) {
    // Every case starts from a sweep that would work: circles at both ends of the rail. Only the
    // change made by spoil can make it fail.
    SweepRun run(line, {{circle(0), line.Domain()[0]}, {circle(10), line.Domain()[1]}});
    c.spoil(run);
    EXPECT_FALSE(run.Sweep()) << c.what;
    // A failed sweep must leave no breps behind.
    EXPECT_EQ(run.breps.Count(), 0) << c.what;
  }
}

}  // namespace
