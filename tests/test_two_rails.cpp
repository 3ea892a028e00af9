// The two-rail sweep of the layer and the kit's rail steps (profiles placed
// on rails, rails paired and averaged, sweeps checked by their areas), and
// the commands built on them driven as a user does: Voklodun, Tiabeistith,
// Zoushiadund, Grudrones, Skailin and Meidriam.
// Rails unless stated: (0,0,0)-(10,0,0) and (0,5,0)-(10,5,0).
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/sweeps/mid_curve_parts.h"
#include "kit/sweeps/two_rails.h"
#include "rhino_dialog_host.h"
#include "support.h"

using jtest::HostTest;

namespace {

ON_NurbsCurve Circle(double r) {
  ON_NurbsCurve nc;
  ON_Circle(ON_Plane::World_xy, r).GetNurbForm(nc);
  return nc;
}

// Area enclosed by a closed planar curve in the plane z = const, by the
// shoelace rule over n points at even parameter steps.
double EnclosedArea(const ON_Curve& c, int n = 100000) {
  const ON_Interval d = c.Domain();
  double twice = 0.0;
  ON_3dPoint prev = c.PointAt(d[0]);
  for (int i = 1; i <= n; i++) {
    const ON_3dPoint p = c.PointAt(d.ParameterAt((double)i / n));
    twice += prev.x * p.y - p.x * prev.y;
    prev = p;
  }
  return std::fabs(twice) / 2;
}

// Area under a circle of radius R over [0, x].
double UnderCircle(double R, double x) { return (x * std::sqrt(R * R - x * x) + R * R * std::asin(x / R)) / 2; }

// Points of a curve at n + 1 even parameter steps.
std::vector<ON_3dPoint> Samples(const ON_Curve& c, int n) {
  std::vector<ON_3dPoint> p;
  for (int i = 0; i <= n; i++) p.push_back(c.PointAt(c.Domain().ParameterAt((double)i / n)));
  return p;
}

// A polyline's chords filed by the cells of a grid (side `cell`), for the
// distance from a point near it: Near(q) is exact when under `cell`, and at
// least `cell` otherwise.
class Chords {
 public:
  Chords(std::vector<ON_3dPoint> pts, double cell) : m_pts(std::move(pts)), m_cell(cell) {
    for (size_t k = 0; k + 1 < m_pts.size(); k++) {
      ON_BoundingBox box;
      box.Set(m_pts[k], false);
      box.Set(m_pts[k + 1], true);
      for (long x = Cell(box.m_min.x); x <= Cell(box.m_max.x); x++)
        for (long y = Cell(box.m_min.y); y <= Cell(box.m_max.y); y++)
          for (long z = Cell(box.m_min.z); z <= Cell(box.m_max.z); z++) m_cells[Key(x, y, z)].push_back(k);
    }
  }
  double Near(const ON_3dPoint& q) const {
    double d = m_cell;
    for (long x = Cell(q.x) - 1; x <= Cell(q.x) + 1; x++)
      for (long y = Cell(q.y) - 1; y <= Cell(q.y) + 1; y++)
        for (long z = Cell(q.z) - 1; z <= Cell(q.z) + 1; z++) {
          const auto it = m_cells.find(Key(x, y, z));
          if (it == m_cells.end()) continue;
          for (size_t k : it->second) d = std::min(d, q.DistanceTo(ON_Line(m_pts[k], m_pts[k + 1]).ClosestPointTo(q)));
        }
    return d;
  }

 private:
  long Cell(double v) const { return (long)std::floor(v / m_cell); }
  static long long Key(long x, long y, long z) { return ((long long)x * 73856093) ^ ((long long)y * 19349663) ^ ((long long)z * 83492791); }
  std::vector<ON_3dPoint> m_pts;
  double m_cell;
  std::unordered_map<long long, std::vector<size_t>> m_cells;
};

// How a band made between two rails holds them: the farthest that a point of
// either edge (u at n + 1 even steps, v at its ends) lies from its whole rail,
// the farthest a rail point (n + 1) lies from its edge (both against
// polylines of 10,000 chords, within 1e-6 of the curves here), and the least
// normalised z part of Su x Sv over an n x 10 grid (negative where the band
// turns over in the plane z = const, against the positive part elsewhere).
struct BandHold {
  double edge = 0, rail = 0, least_normal = 1;
};
BandHold HoldOf(const ON_Brep& band, const ON_Curve& rail_a, const ON_Curve& rail_b, int n) {
  BandHold h;
  const ON_BrepFace& f = *band.Face(0);
  const ON_Interval du = f.Domain(0), dv = f.Domain(1);
  const int dense = 10000;
  for (int e = 0; e < 2; e++) {
    const ON_Curve& rail = e == 0 ? rail_a : rail_b;
    const Chords along(Samples(rail, dense), 0.05);
    std::vector<ON_3dPoint> pts;
    for (int i = 0; i <= dense; i++) pts.push_back(f.PointAt(du.ParameterAt((double)i / dense), dv[e]));
    const Chords edge(pts, 0.05);
    for (int i = 0; i <= n; i++) {
      h.edge = std::max(h.edge, along.Near(f.PointAt(du.ParameterAt((double)i / n), dv[e])));
      h.rail = std::max(h.rail, edge.Near(rail.PointAt(rail.Domain().ParameterAt((double)i / n))));
    }
  }
  double sign = 0;
  for (int i = 0; i <= n; i++)
    for (int j = 0; j <= 10; j++) {
      ON_3dPoint p;
      ON_3dVector su, sv;
      f.Ev1Der(du.ParameterAt((i + 0.5) / (n + 1)), dv.ParameterAt(j / 10.0), p, su, sv);
      if (su.Length() <= 1e-7 * sv.Length()) continue;  // along an edge drawn to a point
      const double z = ON_CrossProduct(su, sv).z / (su.Length() * sv.Length());
      if (sign == 0) sign = z > 0 ? 1 : -1;
      h.least_normal = std::min(h.least_normal, sign * z);
    }
  return h;
}

class TwoRailTest : public HostTest {
 protected:
  ON_LineCurve rail1{ON_3dPoint(0, 0, 0), ON_3dPoint(10, 0, 0)};
  ON_LineCurve rail2{ON_3dPoint(0, 5, 0), ON_3dPoint(10, 5, 0)};
  // The sweep through the profiles; its one brep (null when it failed).
  std::unique_ptr<ON_Brep> Sweep(const ON_Curve& a, const ON_Curve& b, const std::vector<const ON_Curve*>& profiles,
                                 bool closed) {
    CRhinoObject* oa = AddNamed("a", a);
    CRhinoObject* ob = AddNamed("b", b);
    ON_SimpleArray<const ON_Curve*> list;
    for (const ON_Curve* p : profiles) list.Append(p);
    ON_SimpleArray<ON_Brep*> breps;
    const bool ok = kit::SweepTwoRails(&a, oa, &b, ob, list, breps, closed);
    EXPECT_TRUE(!ok || breps.Count() == 1);
    if (!ok || breps.Count() != 1) {
      for (ON_Brep* x : breps) delete x;
      return nullptr;
    }
    return std::unique_ptr<ON_Brep>(breps[0]);
  }
};

TEST_F(TwoRailTest, ProfilesArePlacedByStartEndOrOneCrossing) {
  const ON_Circle c(ON_Plane::World_xy, 10);
  ON_NurbsCurve circle;
  c.GetNurbForm(circle);
  struct Case {
    const char* name;
    ON_LineCurve profile;
    const ON_Curve* rail;
    bool found;
    double t;
  } cases[] = {
      // A line's parameter is its length from the start: x on rail 1. Start
      // (2,0) and end (7,0) both on it: the start wins.
      {"start and end on the rail", ON_LineCurve({2, 0, 0}, {7, 0, 0}), &rail1, true, 2},
      {"end only", ON_LineCurve({3, 5, 0}, {4, 0, 0}), &rail1, true, 4},
      {"one crossing in the middle", ON_LineCurve({6, -2, 0}, {6, 3, 0}), &rail1, true, 6},
      {"touches neither", ON_LineCurve({6, 1, 0}, {6, 3, 0}), &rail1, false, 0},
      // The circle's seam is at (10,0,0), its domain end 2 pi: the start 0.
      {"closed rail at its seam", ON_LineCurve({10, 0, 0}, {12, 0, 0}), &circle, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    double t = -1;
    EXPECT_EQ(kit::ProfileParameterOnRail(&k.profile, *k.rail, 0.001, &t), k.found);
    if (k.found) { EXPECT_NEAR(t, k.t, 1e-6); }
  }
  // A profile crossing the circle twice (its ends off it): refused.
  ON_LineCurve twice({-12, 0.5, 0}, {12, 0.5, 0});
  double t = 0;
  EXPECT_FALSE(kit::ProfileParameterOnRail(&twice, circle, 0.001, &t));
}

TEST_F(TwoRailTest, IntersectionEventsOfCrossingsAndOverlaps) {
  ON_LineCurve a({0, 0, 0}, {10, 0, 0});
  ON_LineCurve cross({3, -1, 0}, {3, 1, 0}), overlap({4, 0, 0}, {20, 0, 0});
  ON_SimpleArray<ON_X_EVENT> x;
  ASSERT_EQ(a.IntersectCurve(&cross, x, 0.001), 1);
  EXPECT_TRUE(x[0].IsPointEvent());
  EXPECT_NEAR(x[0].m_a[0], 3, 1e-9);  // a line's parameter is its length from the start
  EXPECT_NEAR(x[0].m_b[0], 1, 1e-9);  // half-way along the crossing line of length 2
  ON_SimpleArray<ON_X_EVENT> y;
  ASSERT_EQ(a.IntersectCurve(&overlap, y, 0.001), 1);
  EXPECT_TRUE(y[0].IsOverlapEvent());
  EXPECT_NEAR(y[0].m_a[0], 4, 1e-6);  // x from 4 to 10
  EXPECT_NEAR(y[0].m_a[1], 10, 1e-6);
}

TEST_F(TwoRailTest, TangentTestReversesOnlyNearlyOpposedRails) {
  // Rail 2 drawn the other way: reversed, so that it starts at (0,5,0).
  ON_LineCurve back({10, 5, 0}, {0, 5, 0});
  std::unique_ptr<ON_NurbsCurve> r = kit::RailPairAlign(rail1, back, kit::RailAlignForm::kOpenTangent);
  ASSERT_TRUE(r);
  EXPECT_LT(r->PointAtStart().DistanceTo({0, 5, 0}), 1e-12);
  // Tangents 100 degrees apart: |T1 + T2| = 2 cos 50 = 1.286, not reversed.
  const double a = 100.0 * ON_PI / 180.0;
  ON_LineCurve turned({0, 5, 0}, ON_3dPoint(10 * std::cos(a), 5 + 10 * std::sin(a), 0));
  r = kit::RailPairAlign(rail1, turned, kit::RailAlignForm::kOpenTangent);
  EXPECT_LT(r->PointAtStart().DistanceTo({0, 5, 0}), 1e-12);
  // The end-distance form: both ends nearer the opposite ends, reversed.
  r = kit::RailPairAlign(rail1, back, kit::RailAlignForm::kEndDistances);
  EXPECT_LT(r->PointAtStart().DistanceTo({0, 5, 0}), 1e-12);
  // Only one end farther from its own partner than from the other: kept.
  const struct {
    const char* name;
    ON_LineCurve r2;
  } one_end[] = {{"end only: |(10,0)-(30,5)| = 20.6 > 11.2, start 5 < 30.4", ON_LineCurve({0, 5, 0}, {30, 5, 0})},
                 {"start only: |(0,0)-(-20,5)| = 20.6 > 11.2, end 5 < 30.4", ON_LineCurve({-20, 5, 0}, {10, 5, 0})}};
  for (const auto& k : one_end) {
    SCOPED_TRACE(k.name);
    r = kit::RailPairAlign(rail1, k.r2, kit::RailAlignForm::kEndDistances);
    ASSERT_TRUE(r);
    EXPECT_LT(r->PointAtStart().DistanceTo(k.r2.PointAtStart()), 1e-12);
  }
  // Closed: the seam moves to the point nearest rail 1's start (10,0,0) on
  // a circle r = 8 turned by 90 degrees: (8,0,0).
  ON_NurbsCurve c8 = Circle(8);
  c8.Rotate(ON_PI / 2, ON_3dVector(0, 0, 1), ON_3dPoint(0, 0, 0));
  const ON_NurbsCurve c10 = Circle(10);
  r = kit::RailPairAlign(c10, c8, kit::RailAlignForm::kTangentAtNearest);
  EXPECT_LT(r->PointAtStart().DistanceTo({8, 0, 0}), 1e-9);
}

TEST_F(TwoRailTest, MidCurveOfConcentricCirclesLiesAtTheMeanRadius) {
  const ON_NurbsCurve c10 = Circle(10), c8 = Circle(8);
  std::unique_ptr<ON_NurbsCurve> aligned = kit::RailPairAlign(c10, c8, kit::RailAlignForm::kTangentAtNearest);
  ASSERT_TRUE(aligned);
  const int n = kit::ArcLengthMidSamples(c10, *aligned);
  EXPECT_EQ(n, 100);  // max(100, 10 + 9)
  std::vector<std::pair<ON_3dPoint, ON_3dPoint>> pairs;
  std::unique_ptr<ON_NurbsCurve> mid = kit::RailMidCurve(c10, *aligned, kit::MidCurveForm::kArcLength, n, &pairs);
  ASSERT_TRUE(mid);
  ASSERT_EQ(pairs.size(), 100u);
  for (const auto& p : pairs) EXPECT_NEAR(ON_3dVector((p.first + p.second) * 0.5).Length(), 9.0, 1e-6);
  for (int k = 0; k < 50; k++) EXPECT_NEAR(ON_3dVector(mid->PointAt(mid->Domain().ParameterAt(k / 50.0))).Length(), 9.0, 1e-3);
}

TEST_F(TwoRailTest, ArcLengthSamplesFollowTheLargerControlPointCountPastTheFloor) {
  // A wavy cubic of n control points along x, at height y.
  const auto wave = [](int n, double y) {
    std::vector<ON_3dPoint> cv;
    for (int i = 0; i < n; i++) cv.emplace_back(i * 0.1, y + 0.05 * (i % 2), 0);
    ON_NurbsCurve c;
    c.CreateClampedUniformNurbs(3, 4, n, cv.data());
    return c;
  };
  const ON_NurbsCurve w120 = wave(120, 0), w96 = wave(96, 5), w20 = wave(20, 0);
  const struct {
    const char* name;
    const ON_Curve* r1;
    const ON_Curve* r2;
    int n;
  } cases[] = {{"rail 1 of 120 points", &w120, &rail2, 130},  // 10 + 120
               {"rail 2 of 96 points", &w20, &w96, 106},      // 10 + 96
               {"both under the floor", &rail1, &rail2, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kit::ArcLengthMidSamples(*c.r1, *c.r2), c.n);
  }
}

TEST_F(TwoRailTest, SweepBetweenStraightRailsIsThePlanarStrip) {
  ON_LineCurve p0({0, 0, 0}, {0, 5, 0}), p1({5, 5, 0}, {5, 0, 0}), p2({10, 0, 0}, {10, 5, 0});
  // Rail 2 either way (the middle profile drawn backwards as well).
  ON_LineCurve back({10, 5, 0}, {0, 5, 0});
  for (const ON_Curve* r2 : {static_cast<const ON_Curve*>(&rail2), static_cast<const ON_Curve*>(&back)}) {
    std::unique_ptr<ON_Brep> b = Sweep(rail1, *r2, {&p0, nullptr, &p1, &p2}, false);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->IsValid());
    EXPECT_NEAR(b->Area(), 50.0, 1e-6);  // 10 x 5
    ON_BoundingBox box;
    b->GetTightBoundingBox(box);
    EXPECT_LT(box.m_min.DistanceTo({0, 0, 0}), 1e-6);
    EXPECT_LT(box.m_max.DistanceTo({10, 5, 0}), 1e-6);
  }
  // A profile off both rails: no sweep.
  ON_LineCurve off({5, 1, 0}, {5, 4, 0});
  EXPECT_FALSE(Sweep(rail1, rail2, {&p0, &off}, false));
}

TEST_F(TwoRailTest, OpenRailsOfDifferentLengthsAreCoveredEndToEnd) {
  // Rail 2 twice rail 1's length; the straight profiles stand at a fifth and
  // four fifths of each, short of the ends. The partners follow arc length
  // out to both ends: the planar trapezoid (0,0) (10,0) (20,5) (0,5),
  // area (10 + 20) / 2 x 5 = 75, and both rails lie on its boundary.
  ON_LineCurve longer({0, 5, 0}, {20, 5, 0});
  ON_LineCurve p0({2, 0, 0}, {4, 5, 0}), p1({8, 0, 0}, {16, 5, 0});
  std::unique_ptr<ON_Brep> b = Sweep(rail1, longer, {&p0, &p1}, false);
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->IsValid());
  EXPECT_NEAR(b->Area(), 75.0, 1e-3);
  for (int k = 0; k <= 20; k++) {
    SCOPED_TRACE(k);
    for (const ON_3dPoint& q : {ON_3dPoint(k * 0.5, 0, 0), ON_3dPoint(k, 5, 0)}) {
      ON_3dPoint on;
      ASSERT_TRUE(RhinoBrepClosestPoint(*b, q, nullptr, nullptr, nullptr, &on));
      EXPECT_LT(on.DistanceTo(q), 1e-6);
    }
  }
}

TEST_F(TwoRailTest, SweepBetweenConcentricCirclesIsTheAnnulus) {
  const ON_NurbsCurve c10 = Circle(10), c8 = Circle(8);
  std::vector<ON_LineCurve> radial;
  for (int k = 0; k < 4; k++) {
    const ON_3dVector d(std::cos(k * ON_PI / 2), std::sin(k * ON_PI / 2), 0);
    radial.emplace_back(ON_3dPoint(d * 10), ON_3dPoint(d * 8));
  }
  std::unique_ptr<ON_Brep> b = Sweep(c10, c8, {&radial[0], &radial[1], &radial[2], &radial[3]}, true);
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->IsValid());
  EXPECT_NEAR(b->Area(), 113.097, 0.01);  // pi (10^2 - 8^2) = 36 pi
}

// Closed sections between two coaxial circles: the rails 10 round an axis
// tilted off the world's, through (2,-1,3) along (1,2,2)/3, the second 2
// further along it. Each section stands in the half-plane at 50 degrees
// round, drawn in (radius, height) with a point on each rail, (10, 0) and
// (10, 2): the chord is constant, so the sweep is the section turned about
// the axis, a solid whose volume is Pappus's: area x 2 pi x the radius of
// the area's centroid.
TEST_F(TwoRailTest, ClosedSectionsRoundCoaxialCirclesAreSolidsOfRevolution) {
  const ON_3dPoint centre(2, -1, 3);
  const ON_3dVector axis(1.0 / 3, 2.0 / 3, 2.0 / 3);
  const ON_Plane first(centre, axis), second(centre + 2 * axis, axis);
  ON_NurbsCurve rail_a, rail_b;
  ON_Circle(first, 10).GetNurbForm(rail_a);
  ON_Circle(second, 10).GetNurbForm(rail_b);
  const double turn = 50 * ON_PI / 180;
  const ON_3dVector out = first.xaxis * std::cos(turn) + first.yaxis * std::sin(turn);
  auto at = [&](double radius, double height) { return centre + radius * out + height * axis; };
  auto polyline = [&](std::initializer_list<ON_2dPoint> corners) {
    ON_3dPointArray p;
    for (const ON_2dPoint& c : corners) p.Append(at(c.x, c.y));
    p.Append(p[0]);
    return std::make_unique<ON_PolylineCurve>(p);
  };
  auto circle = [&] {
    auto nc = std::make_unique<ON_NurbsCurve>();
    ON_Circle(ON_Plane(at(10, 1), out, axis), 1.0).GetNurbForm(*nc);  // rational, through both rail points
    return nc;
  };
  const struct {
    const char* name;
    std::unique_ptr<ON_Curve> section;
    double volume;
  } cases[] = {
      // 1 x 2 at radius 10 to 11: 2 x 2 pi x 10.5.
      {"rectangle", polyline({{10, 0}, {11, 0}, {11, 2}, {10, 2}}), 2 * 2 * ON_PI * 10.5},
      // An arm 2 x 0.5 (centroid at 11) and a leg 0.5 x 1.5 (at 10.25):
      // 2 pi (1 x 11 + 0.75 x 10.25) = 2 pi x 18.6875.
      {"L", polyline({{10, 0}, {12, 0}, {12, 0.5}, {10.5, 0.5}, {10.5, 2}, {10, 2}}), 2 * ON_PI * 18.6875},
      // Radius 1 about (10, 1): pi x 2 pi x 10.
      {"circle", circle(), ON_PI * 2 * ON_PI * 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ON_Brep> b = Sweep(rail_a, rail_b, {c.section.get()}, true);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->IsValid());
    EXPECT_TRUE(b->IsSolid());
    EXPECT_NEAR(b->Volume(), c.volume, 1e-3 * c.volume);
  }
  // Along open rails the rectangle 2 x 1 (touching (5,0,0) and (5,0,1)) is
  // a tube open at the ends: sides 6 round x 10 long, normals pointing out.
  const ON_LineCurve low({0, 0, 0}, {10, 0, 0}), high({0, 0, 1}, {10, 0, 1});
  ON_3dPointArray corners;
  for (const ON_3dPoint& p : {ON_3dPoint(5, 0, 0), ON_3dPoint(5, 2, 0), ON_3dPoint(5, 2, 1), ON_3dPoint(5, 0, 1),
                              ON_3dPoint(5, 0, 0)})
    corners.Append(p);
  const ON_PolylineCurve section(corners);
  std::unique_ptr<ON_Brep> tube = Sweep(low, high, {&section}, false);
  ASSERT_TRUE(tube);
  EXPECT_FALSE(tube->IsSolid());
  EXPECT_NEAR(tube->Area(), 60.0, 1e-6);
  const ON_BrepFace& f = *tube->Face(0);
  for (int i = 1; i < 8; i++) {
    const double u = f.Domain(0).ParameterAt(0.5), v = f.Domain(1).ParameterAt(i / 8.0);
    const ON_3dPoint p = f.PointAt(u, v);
    EXPECT_GT(f.NormalAt(u, v) * (p - ON_3dPoint(p.x, 1, 0.5)), 0.0) << i;  // away from the middle line
  }
}

TEST_F(TwoRailTest, ForcedFailureAndBadSettingsGiveNoSweep) {
  ON_LineCurve p0({0, 0, 0}, {0, 5, 0}), p2({10, 0, 0}, {10, 5, 0});
  rhsweep::FailNextSweeps(1);
  EXPECT_FALSE(Sweep(rail1, rail2, {&p0, &p2}, false));
  EXPECT_TRUE(Sweep(rail1, rail2, {&p0, &p2}, false));
  // A closed sweep on open rails.
  EXPECT_FALSE(Sweep(rail1, rail2, {&p0, &p2}, true));
  // A closed shape sweeps alone, not among open ones.
  ON_3dPointArray corners;
  for (const ON_3dPoint& p : {ON_3dPoint(5, 0, 0), ON_3dPoint(5, 0, 1), ON_3dPoint(5, 5, 1), ON_3dPoint(5, 5, 0),
                              ON_3dPoint(5, 0, 0)})
    corners.Append(p);
  const ON_PolylineCurve square(corners);
  EXPECT_TRUE(Sweep(rail1, rail2, {&square}, false));
  EXPECT_FALSE(Sweep(rail1, rail2, {&p0, &square}, false));
  // Rails that meet: the chord collapses.
  ON_LineCurve meet({0, 0, 0}, {10, 5, 0});
  ON_LineCurve q({10, 0, 0}, {10, 5, 0});
  EXPECT_FALSE(Sweep(rail1, meet, {&q}, false));
}

// Symptom: a two-rail sweep was one smooth cubic along the rails, its edge
// rounding off every corner of a rail (0.0018 at the heart's point). Rails
// with corners give a band whose edges keep to the rails and whose area is
// the plane figure's between them, in the plane and standing up from it;
// smooth rails still give one smooth surface (no knot of full multiplicity
// along them). The heart in itself scaled by 0.8 about (0, -1.5): cusp
// facing cusp, point facing point, the band 0.36 of the heart's area.
TEST_F(TwoRailTest, CornersOfRailsAreKeptAndSmoothRailsStaySmooth) {
  ASSERT_TRUE(ImportNamed("heart-outline.brep", "heart"));
  ON_NurbsCurve heart, small;
  ASSERT_TRUE(ON_Curve::Cast(Named("heart")->Geometry())->GetNurbForm(heart));
  small = heart;
  ASSERT_TRUE(small.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, -1.5, 0), 0.8)));
  ON_LineCurve lobe({-2, 0, 0}, {-1.6, -0.3, 0});
  auto polyline = [](std::initializer_list<ON_3dPoint> corners) {
    ON_3dPointArray p;
    for (const ON_3dPoint& c : corners) p.Append(c);
    return std::make_unique<ON_PolylineCurve>(p);
  };
  ON_NurbsCurve oval = Circle(1), c8 = Circle(8), c10 = Circle(10);
  oval.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 6, 4, 1));  // semi-axes 6 and 4
  ON_LineCurve radial[4] = {{{10, 0, 0}, {8, 0, 0}}, {{0, 10, 0}, {0, 8, 0}}, {{-10, 0, 0}, {-8, 0, 0}},
                            {{0, -10, 0}, {0, -8, 0}}};
  ON_LineCurve spokes[2] = {{{10, 0, 0}, {6, 0, 0}}, {{-10, 0, 0}, {-6, 0, 0}}};
  // An L 2 wide: the outer corner (10, 0) faces the inner (8, 2); a wedge
  // turned by 90 degrees about the z axis: the same L standing on its side.
  const auto outer = polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}), inner = polyline({{0, 2, 0}, {8, 2, 0}, {8, 10, 0}});
  ON_LineCurve across[4] = {{{0, 0, 0}, {0, 2, 0}}, {{5, 0, 0}, {5, 2, 0}}, {{10, 5, 0}, {8, 5, 0}}, {{10, 10, 0}, {8, 10, 0}}};
  const auto low = polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}), high = polyline({{0, 0, 3}, {10, 0, 3}, {10, 10, 3}});
  ON_LineCurve posts[2] = {{{5, 0, 0}, {5, 0, 3}}, {{10, 5, 0}, {10, 5, 3}}};
  const struct {
    const char* name;
    const ON_Curve *a, *b;
    std::vector<const ON_Curve*> profiles;
    bool closed;
    double area;
    bool smooth;  // no crease along the rails
  } cases[] = {
      {"concentric circles", &c10, &c8, {&radial[0], &radial[1], &radial[2], &radial[3]}, true, 36 * ON_PI, true},
      // pi (100 - 6 x 4)
      {"circle round an ellipse", &c10, &oval, {&spokes[0], &spokes[1]}, true, 76 * ON_PI, true},
      // 10 x 2 + 2 x 8
      {"L in the plane", outer.get(), inner.get(), {&across[0], &across[1], &across[2], &across[3]}, false, 36, false},
      // 20 x 3
      {"L standing", low.get(), high.get(), {&posts[0], &posts[1]}, false, 60, false},
      {"heart in a smaller heart", &heart, &small, {&lobe}, true, 11.813148 * 0.36, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ON_Brep> b = Sweep(*c.a, *c.b, c.profiles, c.closed);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->IsValid());
    EXPECT_NEAR(b->Area(), c.area, 1e-4 * c.area);
    const BandHold h = HoldOf(*b, *c.a, *c.b, 2000);
    EXPECT_LT(h.edge, 1e-3);
    EXPECT_LT(h.rail, 1e-3);
    if (c.area != 60) {
      EXPECT_GT(h.least_normal, 0.0);
    }
    ON_NurbsSurface ns;
    ASSERT_TRUE(b->Face(0)->GetNurbForm(ns));
    int most = 0;
    for (int i = 0; i < ns.KnotCount(0);) {
      int m = 1;
      while (i + m < ns.KnotCount(0) && ns.Knot(0, i + m) == ns.Knot(0, i)) m++;
      if (i > 0 && i + m < ns.KnotCount(0)) most = std::max(most, m);
      i += m;
    }
    if (c.smooth)
      EXPECT_LT(most, ns.Degree(0));
    else
      EXPECT_EQ(most, ns.Degree(0));
  }
}

// ------------------------------------------------------------- commands

class RailCommandTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    AddLine("r1", {0, 0, 0}, {10, 0, 0});
    AddLine("r2", {0, 5, 0}, {10, 5, 0});
    AddLine("r2back", {10, 5, 0}, {0, 5, 0});
    AddCircle("c10", {0, 0, 0}, 10);
    AddCircle("c8", {0, 0, 0}, 8);
  }
  bool Has(const std::string& what) const { return Output().find(what) != std::string::npos; }
  static void ExpectEnds(const ON_Curve& c, const ON_3dPoint& a, const ON_3dPoint& b, double tol = 1e-9) {
    EXPECT_LT(c.PointAtStart().DistanceTo(a), tol) << c.PointAtStart().x << "," << c.PointAtStart().y;
    EXPECT_LT(c.PointAtEnd().DistanceTo(b), tol) << c.PointAtEnd().x << "," << c.PointAtEnd().y;
  }
};

TEST_F(RailCommandTest, VoklodunDefaultsSweepTheStripAndDropTheProfiles) {
  ASSERT_EQ(Run({"SelNone", "Voklodun", "pick r1", "pick r2", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  ASSERT_EQ(AddedBreps().size(), 1u);
  EXPECT_NEAR(AddedBreps()[0]->Area(), 50.0, 1e-6);  // 10 x 5
  EXPECT_TRUE(AddedCurves().empty());
  DeleteAdded();
  // Kept profiles: x = 0, 5 and 10 (start-start, middle, end-end), also
  // with rail 2 drawn the other way.
  for (const char* r2 : {"pick r2", "pick r2back"}) {
    SCOPED_TRACE(r2);
    ASSERT_EQ(Run({"SelNone", "Voklodun", "MakeProfileCurves=Yes", "pick r1", r2, "Enter"}), 0) << Output();
    const std::vector<const ON_Curve*> p = AddedCurves();
    ASSERT_EQ(p.size(), 3u);
    for (int k = 0; k < 3; k++) ExpectEnds(*p[k], ON_3dPoint(5.0 * k, 0, 0), ON_3dPoint(5.0 * k, 5, 0));
    ASSERT_EQ(AddedBreps().size(), 1u);
    EXPECT_NEAR(AddedBreps()[0]->Area(), 50.0, 1e-6);
    DeleteAdded();
  }
}

TEST_F(RailCommandTest, VoklodunOptionsReplaceThePassObjects) {
  // Each option change deletes the pass's objects before the next pass:
  // one surface and three kept profiles at the end.
  ASSERT_EQ(Run({"SelNone", "Voklodun", "pick r1", "pick r2", "TypeOfProfileCurves", "ProfileCurves", "MakeProfileCurves=Yes",
                 "Enter"}),
            0)
      << Output();
  ASSERT_EQ(AddedBreps().size(), 1u);
  const std::vector<const ON_Curve*> p = AddedCurves();
  ASSERT_EQ(p.size(), 3u);
  // TangentDir Curve profiles: straight cubics across at x = 0, 5, 10.
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(p[k]->Degree(), 3);
    ExpectEnds(*p[k], ON_3dPoint(5.0 * k, 0, 0), ON_3dPoint(5.0 * k, 5, 0), 1e-6);
  }
  DeleteAdded();
  // N = 1 at the rail prompt: raised to 2 on open rails.
  ASSERT_EQ(Run({"SelNone", "Voklodun", "NumberOfProfileCurves=1", "MakeProfileCurves=Yes", "pick r1", "pick r2", "Enter"}), 0);
  EXPECT_EQ(AddedCurves().size(), 2u);
  DeleteAdded();
  // Symptom: TangentDir with open rails and N = 1 divided 0 by 0. One
  // profile now stands at the rails' starts, and the strip is still swept.
  ASSERT_EQ(Run({"SelNone", "Voklodun", "TypeOfProfileCurves", "MakeProfileCurves=Yes", "pick r1", "pick r2",
                 "NumberOfProfileCurves=1", "Enter"}),
            0)
      << Output();
  ASSERT_EQ(AddedCurves().size(), 1u);
  ExpectEnds(*AddedCurves()[0], ON_3dPoint(0, 0, 0), ON_3dPoint(0, 5, 0));
  ASSERT_EQ(AddedBreps().size(), 1u);
  EXPECT_NEAR(AddedBreps()[0]->Area(), 50.0, 1e-6);
}

TEST_F(RailCommandTest, VoklodunFitsRailsOnceAndRemovesThem) {
  ASSERT_EQ(Run({"SelNone", "Voklodun", "pick r1", "pick r2", "FitRails=Yes", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(AddedCurves().empty());  // the fitted rails are gone
  EXPECT_EQ(AddedBreps().size(), 1u);
  ExpectEnds(*ON_Curve::Cast(Named("r1")->Geometry()), {0, 0, 0}, {10, 0, 0});
  // The last adjust prompt no longer offers FitRails.
  const std::vector<std::string> lines = jtest::Lines(Output());
  std::string last;
  for (const std::string& l : lines)
    if (l.find("Change options or press Enter") != std::string::npos) last = l;
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last.find("FitRails"), std::string::npos) << last;
}

TEST_F(RailCommandTest, VoklodunFailuresAndTheSecondAttempt) {
  // Mixed rails: the message, failure, nothing added.
  const size_t objects = Live().size();
  ASSERT_EQ(Run({"SelNone", "Voklodun => failure", "pick c10", "pick r1"}), 0) << Output();
  EXPECT_TRUE(Has("Both rail-curves must be open or must be closed.")) << Output();
  EXPECT_EQ(Live().size(), objects);
  // Both attempts forced to fail: the message, the profiles kept.
  rhsweep::FailNextSweeps(2);
  ASSERT_EQ(Run({"SelNone", "Voklodun", "MakeProfileCurves=Yes", "pick r1", "pick r2", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("Failed to make surface.")) << Output();
  EXPECT_TRUE(AddedBreps().empty());
  EXPECT_EQ(AddedCurves().size(), 3u);
  DeleteAdded();
  // Only the first forced: the second attempt (with the aligned copy) sweeps.
  rhsweep::FailNextSweeps(1);
  ASSERT_EQ(Run({"SelNone", "Voklodun", "pick r1", "pick r2", "Enter"}), 0) << Output();
  ASSERT_EQ(AddedBreps().size(), 1u);
  EXPECT_NEAR(AddedBreps()[0]->Area(), 50.0, 1e-6);
}

TEST_F(RailCommandTest, TiabeistithBandsStandAcrossTheBase) {
  AddPlane("base", ON_Plane::World_xy, {-5, 15}, {-10, 10});
  AddLine("curve", {0, 0, 0}, {10, 0, 0});
  ASSERT_EQ(Run({"SelNone", "Tiabeistith", "pick curve", "Enter", "pick base", "1", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  // Rails at z = 1 and z = -1, the vertical strip between them.
  std::vector<const ON_Curve*> rails = AddedCurves();
  ASSERT_EQ(rails.size(), 2u);
  ExpectEnds(*rails[0], {0, 0, 1}, {10, 0, 1}, 1e-9);
  ExpectEnds(*rails[1], {0, 0, -1}, {10, 0, -1}, 1e-9);
  ASSERT_EQ(AddedBreps().size(), 1u);
  EXPECT_NEAR(AddedBreps()[0]->Area(), 20.0, 1e-6);  // 10 x 2
  DeleteAdded();
  // Typed 0, then a click at (-20,0,0): d = 0.1 x -20 = -2.
  ASSERT_EQ(Run({"SelNone", "Tiabeistith", "pick curve", "Enter", "pick base", "0", "-20,0,0", "Enter"}), 0) << Output();
  rails = AddedCurves();
  ASSERT_EQ(rails.size(), 2u);
  EXPECT_NEAR(rails[0]->PointAtStart().z, -2.0, 1e-9);
  DeleteAdded();
  // Three curves: a surface each, and an option change replaces them all.
  AddLine("curve2", {0, 3, 0}, {10, 3, 0});
  AddLine("curve3", {0, -3, 0}, {10, -3, 0});
  ASSERT_EQ(Run({"SelNone", "Tiabeistith", "pick curve", "pick curve2", "pick curve3", "Enter", "pick base", "1",
                 "NumberOfProfileCurves=4", "Enter"}),
            0)
      << Output();
  EXPECT_EQ(AddedBreps().size(), 3u);
  EXPECT_EQ(AddedCurves().size(), 6u);
  DeleteAdded();
  // Symptom: along a curve with a corner the band rounded the corner off.
  // An L (0,0) (8,0) (8,8): the band stands 2 high along both legs, area
  // 16 x 2, its edges on the rails at z = 1 and -1.
  ON_3dPointArray corner;
  for (const ON_3dPoint& p : {ON_3dPoint(0, 0, 0), ON_3dPoint(8, 0, 0), ON_3dPoint(8, 8, 0)}) corner.Append(p);
  AddNamed("L", ON_PolylineCurve(corner));
  ASSERT_EQ(Run({"SelNone", "Tiabeistith", "pick L", "Enter", "pick base", "1", "NumberOfProfileCurves=4", "Enter"}), 0)
      << Output();
  rails = AddedCurves();
  ASSERT_EQ(rails.size(), 2u);
  ASSERT_EQ(AddedBreps().size(), 1u);
  EXPECT_NEAR(AddedBreps()[0]->Area(), 32.0, 1e-6);
  const BandHold h = HoldOf(*AddedBreps()[0], *rails[0], *rails[1], 2000);
  EXPECT_LT(h.edge, 1e-6);
  EXPECT_LT(h.rail, 1e-6);
}

TEST_F(RailCommandTest, MidCurvePushLimitsTheEnds) {
  // Open rails with end gaps X = Y = 4: half a gap is 2.
  kit::MidPushRule rule;
  rule.gap_start = rule.gap_end = 4;
  struct Case {
    const char* name;
    bool open_edge, negative;
    double d;
    double first, inner, last;
  } cases[] = {
      {"d = 5", false, false, 5, 2, 5, 2},
      {"d = 5, Open_Edge Yes", true, false, 5, 5, 5, 5},
      {"two-sided d = -5: no lower limit", false, false, -5, -5, -5, -5},
      {"one-sided d = -1", false, true, -1, -1, -1, -1},
      {"one-sided d = -5", false, true, -5, -2, -5, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rule.open_edge = c.open_edge;
    rule.limit_negative = c.negative;
    EXPECT_EQ(kit::EndLimitedMove(c.d, 0, 10, rule), c.first);
    EXPECT_EQ(kit::EndLimitedMove(c.d, 5, 10, rule), c.inner);
    EXPECT_EQ(kit::EndLimitedMove(c.d, 9, 10, rule), c.last);
  }
  rule.rails_closed = true;
  rule.open_edge = false;
  EXPECT_EQ(kit::EndLimitedMove(5, 0, 10, rule), 5);  // closed rails: no limit
}

TEST_F(RailCommandTest, ZoushiadundAndGrudronesLoftThroughThePushedCopies) {
  ASSERT_EQ(Run({"SelNone", "Zoushiadund", "pick c10", "pick c8", "10", "1"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const std::vector<const ON_Curve*> curves = AddedCurves();
  ASSERT_EQ(curves.size(), 3u);  // upper, lower, cross-section
  std::vector<const ON_NurbsCurve*> copies = {ON_NurbsCurve::Cast(curves[0]), ON_NurbsCurve::Cast(curves[1])};
  double z[2];
  for (int k = 0; k < 2; k++) {
    ASSERT_NE(copies[k], nullptr);
    ON_BoundingBox box = copies[k]->BoundingBox();
    EXPECT_NEAR(box.m_min.z, box.m_max.z, 1e-6);
    z[k] = box.m_min.z;
  }
  EXPECT_NEAR(std::max(z[0], z[1]), 1.0, 1e-6);
  EXPECT_NEAR(std::min(z[0], z[1]), -1.0, 1e-6);
  ASSERT_EQ(AddedBreps().size(), 1u);
  const ON_Brep* b = AddedBreps()[0];
  // The surface passes through both copies and both rails.
  for (const ON_Curve* c : {curves[0], curves[1], ON_Curve::Cast(Named("c10")->Geometry()),
                            ON_Curve::Cast(Named("c8")->Geometry())}) {
    for (int k = 0; k < 8; k++) {
      const ON_3dPoint p = c->PointAt(c->Domain().ParameterAt(k / 8.0));
      ON_COMPONENT_INDEX ci;
      double s = 0, t = 0;
      ON_3dPoint q;
      ASSERT_TRUE(RhinoBrepClosestPoint(*b, p, &ci, &s, &t, &q));
      EXPECT_LT(p.DistanceTo(q), 1e-6);
    }
  }
  DeleteAdded();
  ASSERT_EQ(Run({"SelNone", "Grudrones", "pick c10", "pick c8", "10", "1"}), 0) << Output();
  EXPECT_TRUE(AddedCurves().empty());
  EXPECT_EQ(AddedBreps().size(), 1u);
}

TEST_F(RailCommandTest, MidCurvePartsRunFromEndToEndOfOpenRailsAndStayClosedOnClosedOnes) {
  // Symptom: on two straight rails each pushed copy came back closed, running
  // along and doubling back 0.76 past both ends, and Grudrones' surface
  // spanned x -0.76 .. 11.45. Rails 10 long and 4 apart: the average lies at
  // half the way, y = 2, and the copies are pushed straight off the flat base
  // (z); closed rails are the circles r = 10 and r = 8 (average r = 9).
  AddLine("s1", {0, 0, 0}, {10, 0, 0});
  AddLine("s2", {0, 4, 0}, {10, 4, 0});
  struct Case {
    const char* command;
    bool open_rails, open_edge;
    const char* count;
    double d;
    double end_move;  // the move of the copies' ends
  } cases[] = {
      {"Zoushiadund", true, false, "8", 5, 2},  // d > X/2 = 2: the ends move by 2
      {"Zoushiadund", true, true, "8", 5, 5},   // Open_Edge: the straight line at z = 5
      {"Zoushiadund", true, false, "8", 1, 1},
      {"Grudrones", true, false, "8", 5, 2},
      {"Grudrones", true, true, "8", 5, 5},
      {"Grudrones", true, false, "8", -1, -1},
      {"Zoushiadund", false, false, "200", 1, 1},
      {"Grudrones", false, false, "200", 1, 1},
  };
  constexpr int kSamples = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + (c.open_rails ? " open" : " closed") + (c.open_edge ? " Open_Edge" : "") +
                 " d=" + std::to_string(c.d));
    std::vector<std::string> script = {"SelNone", c.command};
    if (c.open_edge) script.push_back("Open_Edge");
    for (const char* p : c.open_rails ? std::vector<const char*>{"pick s1", "pick s2"}
                                      : std::vector<const char*>{"pick c10", "pick c8"})
      script.push_back(p);
    script.push_back(c.count);
    script.push_back(std::to_string(c.d));
    ASSERT_EQ(Run(script), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    ASSERT_EQ(AddedBreps().size(), 1u);
    const ON_Brep& b = *AddedBreps()[0];
    const bool two_sided = std::string(c.command) == "Zoushiadund";
    std::vector<const ON_Curve*> copies;
    if (two_sided) {
      const std::vector<const ON_Curve*> curves = AddedCurves();
      ASSERT_EQ(curves.size(), 3u);  // upper, lower, cross-section
      copies = {curves[0], curves[1]};
    }
    if (c.open_rails) {
      // The surface spans x 0 .. 10 exactly: the engine's extent, and dense
      // samples of the face never past the rails' ends.
      ON_BoundingBox box;
      ASSERT_TRUE(b.GetTightBoundingBox(box));
      EXPECT_NEAR(box.m_min.x, 0.0, 1e-6);
      EXPECT_NEAR(box.m_max.x, 10.0, 1e-6);
      const ON_Surface& f = *b.Face(0);
      double lo = 1e9, hi = -1e9;
      for (int i = 0; i <= 200; i++)
        for (int j = 0; j <= 200; j++) {
          const double x = f.PointAt(f.Domain(0).ParameterAt(i / 200.0), f.Domain(1).ParameterAt(j / 200.0)).x;
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
      EXPECT_NEAR(lo, 0.0, 1e-6);
      EXPECT_NEAR(hi, 10.0, 1e-6);
      // Each copy runs once from x = 0 to x = 10 along y = 2, its ends moved
      // by end_move and every point between the end move and d.
      for (size_t k = 0; k < copies.size(); k++) {
        SCOPED_TRACE(k);
        const ON_Curve& copy = *copies[k];
        EXPECT_FALSE(copy.IsClosed());
        const double side = copy.PointAt(copy.Domain().Mid()).z > 0 ? 1 : -1;
        const double end_z = side * std::fabs(c.end_move);
        ExpectEnds(copy, {0, 2, end_z}, {10, 2, end_z}, 1e-9);
        double prev_x = 0, worst_y = 0, worst_back = 0, worst_z = 0;
        const double z_lo = std::min(std::fabs(c.end_move), std::fabs(c.d)) - 1e-9;
        const double z_hi = std::max(std::fabs(c.end_move), std::fabs(c.d)) + 1e-9;
        for (const ON_3dPoint& p : Samples(copy, kSamples)) {
          worst_y = std::max(worst_y, std::fabs(p.y - 2));
          worst_back = std::max(worst_back, prev_x - p.x);
          prev_x = p.x;
          const double z = side * p.z;
          worst_z = std::max({worst_z, z_lo - z, z - z_hi});
        }
        EXPECT_LT(worst_y, 1e-9);
        EXPECT_LE(worst_back, 1e-12);
        EXPECT_LE(worst_z, 0.0);
      }
      // Grudrones keeps only the surface: with Open_Edge its copy is the
      // line (0,2,d) - (10,2,d), and the surface passes through it.
      if (!two_sided && c.open_edge) {
        for (int k = 0; k <= 50; k++) {
          const ON_3dPoint p(k / 5.0, 2, c.d);
          ON_COMPONENT_INDEX ci;
          double s = 0, t = 0;
          ON_3dPoint q;
          ASSERT_TRUE(RhinoBrepClosestPoint(b, p, &ci, &s, &t, &q));
          EXPECT_LT(p.DistanceTo(q), 1e-6) << k;
        }
      }
    } else {
      // Closed rails: closed copies at the mean radius, pushed by d. The
      // midpoints lie on r = 9 (both rails share their parameters' angles);
      // the periodic cubic through 200 of them, chords h under 0.3 (2 pi 9 /
      // 199 and the rational circle's uneven speed), strays from it by well
      // under h^4 / r^3 = 0.3^4 / 729 = 1.1e-5 (the even-step bound is 5/384 of it).
      for (size_t k = 0; k < copies.size(); k++) {
        SCOPED_TRACE(k);
        const ON_Curve& copy = *copies[k];
        EXPECT_TRUE(copy.IsClosed());
        double worst_r = 0, worst_z = 0;
        for (const ON_3dPoint& p : Samples(copy, kSamples)) {
          worst_r = std::max(worst_r, std::fabs(std::hypot(p.x, p.y) - 9));
          worst_z = std::max(worst_z, std::fabs(std::fabs(p.z) - c.d));
        }
        EXPECT_LT(worst_r, 1.1e-5);
        EXPECT_LT(worst_z, 1e-9);
      }
      // Grudrones' surface passes through its copy, the circle r = 9 at z = d
      // or -d (the side is the base's normal's).
      if (!two_sided) {
        for (int k = 0; k < 36; k++) {
          const double a = k * ON_PI / 18;
          double best = 1e9;
          for (double z : {c.d, -c.d}) {
            const ON_3dPoint p(9 * std::cos(a), 9 * std::sin(a), z);
            ON_COMPONENT_INDEX ci;
            double s = 0, t = 0;
            ON_3dPoint q;
            ASSERT_TRUE(RhinoBrepClosestPoint(b, p, &ci, &s, &t, &q));
            best = std::min(best, p.DistanceTo(q));
          }
          EXPECT_LT(best, 1.1e-5 + 1e-6) << k;
        }
      }
    }
    DeleteAdded();
  }
}

TEST_F(RailCommandTest, MidCurvePartsRefuseAndFailWithoutChanges) {
  const size_t objects = Live().size();
  ASSERT_EQ(Run({"SelNone", "Zoushiadund => success", "pick c10", "pick r1"}), 0) << Output();
  EXPECT_TRUE(Has("Both of them must be open or closed.")) << Output();
  ASSERT_EQ(Run({"SelNone", "Grudrones => success", "pick c10", "pick r1"}), 0) << Output();
  EXPECT_TRUE(Has("Both rail-curves must be open or must be closed.")) << Output();
  // A cancel at the distance prompt ends with success and nothing made.
  ASSERT_EQ(Run({"SelNone", "Zoushiadund => success", "pick c10", "pick c8", "10", "Esc"}), 0) << Output();
  EXPECT_EQ(Live().size(), objects);
  // The base loft forced to fail.
  rhloft::FailNextLofts(1);
  ASSERT_EQ(Run({"SelNone", "Zoushiadund => failure", "pick c10", "pick c8", "10", "1"}), 0) << Output();
  EXPECT_TRUE(Has("Failed to build base_surface.")) << Output();
  const std::string before = Output();
  rhloft::FailNextLofts(1);
  ASSERT_EQ(Run({"SelNone", "Grudrones => failure", "pick c10", "pick c8", "10", "1"}), 0) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "base_surface"), jtest::CountOf(before, "base_surface"));
  EXPECT_EQ(Live().size(), objects);
  // A loft that splits into two surfaces: the message box, then the first.
  const size_t boxes = rhdlg::MessageBoxes().size();
  rhloft::DoubleNextLofts(1);
  ASSERT_EQ(Run({"SelNone", "Grudrones", "pick c10", "pick c8", "10", "1", "OK"}), 0) << Output();
  ASSERT_EQ(rhdlg::MessageBoxes().size(), boxes + 1);
  EXPECT_EQ(AddedBreps().size(), 1u);
}

TEST_F(RailCommandTest, SkailinLaysProfileRows) {
  AddLine("s1", {0, 0, 0}, {9, 0, 0});
  AddLine("s2", {0, 5, 0}, {9, 5, 0});
  ASSERT_EQ(Run({"SelNone", "Skailin", "pick s1", "pick s2", "4"}), 0) << Output();
  std::vector<const ON_Curve*> p = AddedCurves();
  ASSERT_EQ(p.size(), 4u);
  for (int k = 0; k < 4; k++) ExpectEnds(*p[k], ON_3dPoint(3.0 * k, 0, 0), ON_3dPoint(3.0 * k, 5, 0), 1e-6);
  DeleteAdded();
  // Straight cubics: inner control points at a third and two thirds.
  ASSERT_EQ(Run({"SelNone", "Skailin", "ProfileCurves", "pick s1", "pick s2", "4"}), 0) << Output();
  p = AddedCurves();
  ASSERT_EQ(p.size(), 4u);
  const ON_NurbsCurve* c = ON_NurbsCurve::Cast(p[1]);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->CVCount(), 4);
  ON_3dPoint q;
  c->GetCV(1, q);
  EXPECT_LT(q.DistanceTo(ON_3dPoint(3, 5.0 / 3, 0)), 1e-9);
  c->GetCV(2, q);
  EXPECT_LT(q.DistanceTo(ON_3dPoint(3, 10.0 / 3, 0)), 1e-9);
  DeleteAdded();
  // Circles r = 10 and r = 8: quarter lengths, the first to the second
  // rail's start (8,0,0); 3 is refused, 4 taken.
  ASSERT_EQ(Run({"SelNone", "Skailin", "pick c10", "pick c8", "3", "4"}), 0) << Output();
  p = AddedCurves();
  ASSERT_EQ(p.size(), 4u);
  ExpectEnds(*p[0], {10, 0, 0}, {8, 0, 0}, 1e-9);
  ExpectEnds(*p[1], {0, 10, 0}, {0, 8, 0}, 1e-6);
  ExpectEnds(*p[2], {-10, 0, 0}, {-8, 0, 0}, 1e-6);
}

TEST_F(RailCommandTest, MeidriamAveragesTwoCurves) {
  ASSERT_EQ(Run({"SelNone", "Meidriam", "pick c8", "pick c10", "40"}), 0) << Output();
  // The count offered is the larger control point count of the two: 9 for the circles.
  EXPECT_TRUE(Has("Number of control points <9>")) << Output();
  std::vector<const ON_Curve*> c = AddedCurves();
  ASSERT_EQ(c.size(), 1u);
  const ON_NurbsCurve* n = ON_NurbsCurve::Cast(c[0]);
  ASSERT_NE(n, nullptr);
  // Closed: the rebuild is periodic, 40 distinct control points (the first
  // three repeat at the end).
  EXPECT_TRUE(n->IsPeriodic());
  EXPECT_EQ(n->CVCount(), 40 + 3);
  for (int k = 0; k <= 40; k++)
    EXPECT_NEAR(ON_3dVector(n->PointAt(n->Domain().ParameterAt(k / 40.0))).Length(), 9.0, 1e-3);
  DeleteAdded();
  // Opposite ways: the average joins (0,2.5,0) to (10,2.5,0).
  ASSERT_EQ(Run({"SelNone", "Meidriam", "pick r1", "pick r2back", "4"}), 0) << Output();
  c = AddedCurves();
  ASSERT_EQ(c.size(), 1u);
  ExpectEnds(*c[0], {0, 2.5, 0}, {10, 2.5, 0}, 1e-6);
}

// Seen: Meidriam on two copies of curve-with-two-basins.brep made a centre
// curve up to 0.80 off the curve: each point's closest point on the other
// copy was missed where the second span's parameter runs fast. The centre of
// a curve and its copy is the curve: every point of it within the rebuild's
// reach (0.05: it rounds the corner at (0, 0)) of the curve's points by
// dense sampling.
TEST_F(RailCommandTest, MeidriamOnACurveAndItsCopyIsTheCurve) {
  ASSERT_TRUE(ImportNamed("curve-with-two-basins.brep", "a"));
  ASSERT_TRUE(ImportNamed("curve-with-two-basins.brep", "b"));
  const ON_Curve* curve = static_cast<const CRhinoCurveObject*>(Named("a"))->Curve();
  ASSERT_EQ(Run({"SelNone", "Meidriam", "pick a", "pick b", "200"}), 0) << Output();
  const std::vector<const ON_Curve*> c = AddedCurves();
  ASSERT_EQ(c.size(), 1u);
  auto dense = [](const ON_Curve& x, int n) {
    std::vector<ON_3dPoint> pts;
    for (int i = 0; i <= n; i++) pts.push_back(x.PointAt(x.Domain().ParameterAt((double)i / n)));
    return pts;
  };
  // The farthest a point of one lies from the other's dense points.
  auto off = [](const std::vector<ON_3dPoint>& from, const std::vector<ON_3dPoint>& to) {
    double worst = 0;
    for (const ON_3dPoint& p : from) {
      double d = INFINITY;
      for (const ON_3dPoint& q : to) d = std::min(d, p.DistanceTo(q));
      worst = std::max(worst, d);
    }
    return worst;
  };
  // The curve's points: its even first span and, through the fast one, as
  // many again at equal steps of the span's own polynomial parameter.
  std::vector<ON_3dPoint> along = dense(*curve, 10000);
  for (int i = 0; i <= 10000; i++) {
    const double s = i / 10000.0, u = s / (50 * (1 - s) + s);  // weights 50^i: s = 50u / (1 - u + 50u)
    along.push_back(curve->PointAt(1 + u));
  }
  const std::vector<ON_3dPoint> centre = dense(*c[0], 5000);
  EXPECT_LT(off(centre, along), 0.05);
  // Seen: checked this way only, a centre curve that stops short of the
  // curve's end passed. The curve lies as near the centre curve: every
  // point of it within the same reach of the centre's points, but for the
  // corner the rebuild rounds (points within 0.5 of (0, 0)), and the ends
  // paired with the copy's same ends are the curve's.
  std::vector<ON_3dPoint> away_from_corner;
  for (const ON_3dPoint& p : along)
    if (p.DistanceTo(ON_3dPoint(0, 0, 0)) > 0.5) away_from_corner.push_back(p);
  EXPECT_LT(off(away_from_corner, centre), 0.05);
  EXPECT_LT(c[0]->PointAtStart().DistanceTo(curve->PointAtStart()), 1e-6);
  EXPECT_LT(c[0]->PointAtEnd().DistanceTo(curve->PointAtEnd()), 1e-6);
}

TEST_F(RailCommandTest, JapaneseTextsAndHelpKeys) {
  struct Case {
    const char* command;
    const char* text;
    const char* page;
  } cases[] = {
      {"Voklodun => failure", "２本のレール線を選択。外側の", "Halvik'sPlugIns.htm#Voklodun_command"},
      {"Zoushiadund => cancel", "２本の線を選択。", "Halvik'sPlugIns.htm#Zoushiadund_command"},
      {"Grudrones => cancel", "２本の線を選択。", "HALVIK_QD_Tools.htm#Grudrones_command"},
      {"Skailin => cancel", "２本のレール線を選択。 外側の", "Halvik'sPlugIns.htm#Skailin_command"},
      {"Meidriam => failure", "２本の線を選択。", "Halvik'sPlugIns.htm#Meidriam_command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const size_t launched = Host().Launcher().m_launched.size();
    ASSERT_EQ(Run({"Language 1041", "SelNone", c.command, "h", "Esc"}), 0) << Output();
    EXPECT_TRUE(Has(c.text)) << Output();
    ASSERT_EQ(Host().Launcher().m_launched.size(), launched + 1);
    EXPECT_NE(Host().Launcher().m_launched.back().find(c.page), std::string::npos);
  }
  ASSERT_EQ(Run({"Language 1041", "Voklodun", "pick r1", "pick r2", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("断面線のタイプ")) << Output();
}

// Symptom: Voklodun between the heart (heart-outline.brep: half circles r 1
// about (+-1, 0) meeting in a cusp at the origin, arcs r 3.25 about
// (-+1.25, 0) down to a point at (0, -3)) and its inner offset at 0.3 made a
// band that folded over itself at the cusp (0.0133 mm2), its outer edge
// 0.0018 from the heart at its point: the sweep was one smooth cubic along
// the rails, paired by length alone.
// Every band must hold both rails on its edges (each edge within 0.001 of
// its whole rail, each rail within 0.001 of the band), keep its normal on
// one side of its plane, and cover the outer outline's area less the
// inner's. Worked areas, with F(R, x) the area under a circle of radius R
// over [0, x]: the heart pi + 2 (F(3.25, 3.25) - F(3.25, 1.25)) = 11.813148;
// its inner side at 0.3 the half discs r 0.7 above the x axis and the arcs
// r 2.95 below it, less what the corner takes below the cusp (round: a half
// disc r 0.3; sharp: the square 0.6 x 0.3; chamfer: the triangle
// 0.6 x 0.3 / 2). The teardrop (a circle r 2 and its tangents to (0, 6)):
// 2 sqrt 32 + 2 (pi + 2 asin 1/3) = 18.956241, a figure round its circle:
// its inner side at 0.3 is itself scaled by 1.7 / 2 about the centre, its
// outer side adds perimeter x 0.3 (with r 2 the perimeter equals the area)
// and 0.3^2 times half the turn along the circle, 2 pi less the tip's turn
// T, and at the tip T / 2 (round), tan T / 2 (sharp) or sin T / 2 (chamfer:
// the triangle of the tip and its two offsets). The offsets lie within 0.001 of these
// forms; the band is judged against the area between its own rails (the
// shoelace rule over each).
TEST_F(RailCommandTest, VoklodunBandsBetweenOutlinesAndTheirOffsetsHoldTheirKinks) {
  ASSERT_TRUE(ImportNamed("heart-outline.brep", "heart"));
  ASSERT_TRUE(ImportNamed("teardrop-outline.brep", "drop"));
  ON_NurbsCurve turned;
  ASSERT_TRUE(ON_Curve::Cast(Named("heart")->Geometry())->GetNurbForm(turned));
  ASSERT_TRUE(turned.Transform(
      ON_Xform::TranslationTransformation(ON_3dVector(4.5, -2.25, 0)) *
      ON_Xform::RotationTransformation(35 * ON_PI / 180, ON_3dVector(0, 0, 1), ON_3dPoint(0, 0, 0))));
  AddNamed("turned", turned);
  const double heart = ON_PI + 2 * (UnderCircle(3.25, 3.25) - UnderCircle(3.25, 1.25));
  const double heart_in = 0.49 * ON_PI + 2 * (UnderCircle(2.95, 2.95) - UnderCircle(2.95, 1.25));
  const double drop = 2 * std::sqrt(32.0) + 2 * (ON_PI + 2 * std::asin(1.0 / 3));
  const double tip = ON_PI - 2 * std::asin(1.0 / 3);  // the teardrop's turn at its tip
  EXPECT_NEAR(heart, 11.813148, 1e-6);
  EXPECT_NEAR(drop, 18.956241, 1e-6);
  const struct {
    const char* outline;
    const char* corner;
    const char* distance;  // Fiachibailt's: + inwards
    double outline_area, offset_area;
  } cases[] = {
      {"heart", "Corner=round", "0.3", heart, heart_in - 0.045 * ON_PI},
      {"heart", "Corner=sharp", "0.3", heart, heart_in - 0.18},
      {"heart", "Corner=chamfer", "0.3", heart, heart_in - 0.09},
      {"turned", "Corner=round", "0.3", heart, heart_in - 0.045 * ON_PI},
      {"turned", "Corner=sharp", "0.3", heart, heart_in - 0.18},
      {"drop", "Corner=round", "0.3", drop, drop * 0.85 * 0.85},
      {"drop", "Corner=round", "-0.3", drop, drop * 1.3 + 0.09 * ON_PI},
      {"drop", "Corner=sharp", "-0.3", drop, drop * 1.3 + 0.09 * (ON_PI - tip / 2 + std::tan(tip / 2))},
      {"drop", "Corner=chamfer", "-0.3", drop, drop * 1.3 + 0.09 * (ON_PI - tip / 2 + std::sin(tip) / 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.outline) + " " + c.corner + " " + c.distance);
    DeleteAdded();
    if (CRhinoObject* old = Named("offset")) Doc().DeleteObject(old);
    const std::string pick = std::string("pick ") + c.outline;
    ASSERT_EQ(Run({"SelNone", "Fiachibailt => success", c.corner, pick.c_str(), "", c.distance}), 0) << Output();
    ASSERT_EQ(AddedCurves().size(), 1u);
    std::unique_ptr<ON_Curve> made(AddedCurves()[0]->DuplicateCurve());
    DeleteAdded();
    AddNamed("offset", *made);
    const ON_Curve& outline = *ON_Curve::Cast(Named(c.outline)->Geometry());
    const ON_Curve& offset = *ON_Curve::Cast(Named("offset")->Geometry());
    const double offset_area = EnclosedArea(offset);
    EXPECT_NEAR(EnclosedArea(outline), c.outline_area, 1e-6);
    EXPECT_NEAR(offset_area, c.offset_area, 2e-3);
    // The larger rail first, as the prompt asks.
    const bool inner = c.offset_area < c.outline_area;
    const std::string first = inner ? pick : "pick offset", second = inner ? "pick offset" : pick;
    ASSERT_EQ(Run({"SelNone", "Voklodun", first.c_str(), second.c_str(), "Enter"}), 0) << Output();
    ASSERT_EQ(AddedBreps().size(), 1u);
    const ON_Brep& band = *AddedBreps()[0];
    EXPECT_TRUE(band.IsValid());
    EXPECT_NEAR(band.Area(), std::fabs(c.outline_area - offset_area), 2e-4);
    const BandHold h = inner ? HoldOf(band, outline, offset, 2000) : HoldOf(band, offset, outline, 2000);
    EXPECT_LT(h.edge, 1e-3);
    EXPECT_LT(h.rail, 1e-3);
    EXPECT_GT(h.least_normal, 0.0);
  }
}

}  // namespace
