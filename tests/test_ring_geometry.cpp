// The ring makers' geometry without a dialog: size rule, rails, end
// profiles, shape placement, the swept rings, published values and preset
// bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "kit/rings/ring_maker.h"
#include "support.h"

namespace {

const double kR12 = 14.0 / 6.0 + 6.0;  // size 12
const double kDeg = ON_PI / 180.0;

// (0, 0, -r) turned by the angle about world Y.
ON_3dPoint Turned(double r, double degrees, double y = 0) {
  return ON_3dPoint(-r * std::sin(degrees * kDeg), y, -r * std::cos(degrees * kDeg));
}

double DistanceToCurve(const ON_Curve& c, const ON_3dPoint& p) {
  double t = 0;
  if (!c.GetClosestPoint(p, &t)) return 1e300;
  return p.DistanceTo(c.PointAt(t));
}

// Slider positions: the makers' start values, then the given changes.
kit::SliderPositions Sliders(std::map<int, int> changes = {}) {
  return [changes](int id) {
    const auto it = changes.find(id);
    if (it != changes.end()) return it->second;
    return (id == 9041 || id == 9042) ? 1 : 0;
  };
}

// The test section: an ellipse in its rational NURBS form, 1.6 along x and
// 1.0 along y, drawn in world XY away from the origin.
ON_NurbsCurve Ellipse(const ON_3dPoint& centre = ON_3dPoint(20, 5, 0), double ax = 0.8, double ay = 0.5) {
  ON_NurbsCurve nc;
  ON_Circle(ON_3dPoint(0, 0, 0), 1.0).GetNurbForm(nc);
  nc.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), ax, ay, 1.0));
  nc.Translate(ON_3dVector(centre.x, centre.y, centre.z));
  return nc;
}

struct Ring {
  std::unique_ptr<ON_NurbsCurve> rail;
  kit::RingShapes shapes;
  std::vector<std::unique_ptr<ON_Brep>> breps;
};

Ring Build(const kit::RingMaker& m, kit::RingEndStyle style, double c, const kit::SliderPositions& P,
           std::vector<const ON_Curve*> sections, double size = 12.0) {
  Ring r;
  r.rail.reset(kit::RingMakerRail(m, kit::RingSizeToRadius(size), P, style));
  if (!r.rail) return r;
  if (!kit::PlaceRingShapes(m, size, c, style, P, sections, *r.rail, r.shapes)) return r;
  r.breps = kit::SweepRing(m, *r.rail, r.shapes);
  return r;
}

// Heights (or y values) where the line through p along dir meets the brep,
// in order along dir.
std::vector<double> Hits(const ON_Brep& b, const ON_3dPoint& p, const ON_3dVector& dir) {
  std::vector<double> v;
  for (const ON_3dPoint& q : jtest::LineHits(b, p, dir)) v.push_back(dir.z != 0 ? q.z : q.y);
  return v;
}

TEST(RingSize, RadiusGrowsBySixthsOfAMillimetre) {
  const struct {
    double size, radius;
  } cases[] = {{1, 6.5}, {12, kR12}, {0, 6 + 1.0 / 3}, {-2, 6}, {12.5, 6 + 14.5 / 6}};
  for (const auto& c : cases) EXPECT_NEAR(kit::RingSizeToRadius(c.size), c.radius, 1e-12) << c.size;
}

// ---------------------------------------------------------------- rails

TEST(RingRail, OpenRailRunsFromTheRightArmEndRoundTheBottom) {
  std::unique_ptr<ON_NurbsCurve> rail(
      kit::RingMakerRail(kit::OpenRingMaker(), kR12, Sliders(), kit::RingEndStyle::standard));
  ASSERT_TRUE(rail);
  EXPECT_EQ(rail->Degree(), 3);
  EXPECT_FALSE(rail->IsClosed());
  const double r = 0.9 * kR12;
  EXPECT_LT(rail->PointAtStart().DistanceTo(Turned(r, 186)), 1e-9);
  EXPECT_LT(rail->PointAtEnd().DistanceTo(Turned(r, 174)), 1e-9);
  for (double a : {186.0, 213.0, -120.0, -60.0, 0.0, 60.0, 120.0, 147.0, 174.0})
    EXPECT_LT(DistanceToCurve(*rail, Turned(r, a)), 1e-9) << a;
  // The values as a person reads them off the drawing.
  const ON_3dPoint quoted[] = {{0.78396, 0, 7.45891}, {6.49519, 0, 3.75}, {0, 0, -7.5}, {-0.78396, 0, 7.45891}};
  for (const ON_3dPoint& q : quoted) EXPECT_LT(DistanceToCurve(*rail, q), 1e-5);
}

TEST(RingRail, OpenRailSlidersMoveItsPoints) {
  const double r = 0.9 * kR12;
  const struct {
    std::map<int, int> sliders;
    std::vector<ON_3dPoint> through;
  } cases[] = {
      // 9010 at 4: the right arm end 1.5 towards -Y, its neighbour 0.75.
      {{{9010, 4}}, {Turned(r, 186, -1.5), Turned(r, 213, -0.75), Turned(r, -120, 0)}},
      // Bottom at -2 moves the bottom point by +2; 9014 moves points 2 and 3.
      {{{9018, -2}, {9014, 2}}, {Turned(r, 0, 2), Turned(r, -120, -0.75), Turned(r, 213, -0.375)}},
      // ROTATION: the right arm end at 181 + 5a, the left at 179 - 5b.
      {{{9041, -9}, {9042, 11}}, {Turned(r, 136), Turned(r, 188), Turned(r, 124)}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<ON_NurbsCurve> rail(
        kit::RingMakerRail(kit::OpenRingMaker(), kR12, Sliders(c.sliders), kit::RingEndStyle::standard));
    ASSERT_TRUE(rail);
    for (const ON_3dPoint& p : c.through) EXPECT_LT(DistanceToCurve(*rail, p), 1e-9) << p.x << " " << p.z;
  }
  std::unique_ptr<ON_NurbsCurve> rotated(
      kit::RingMakerRail(kit::OpenRingMaker(), kR12, Sliders({{9041, -9}}), kit::RingEndStyle::standard));
  EXPECT_LT(rotated->PointAtStart().x, 0.0);  // past the top onto the left
}

TEST(RingRail, ClosedRailIsPeriodicAndFlatForTheStraightStyle) {
  const kit::RingMaker& m = kit::ClosedRingMaker();
  const double r = 0.85 * kR12;
  std::unique_ptr<ON_NurbsCurve> rail(kit::RingMakerRail(m, kR12, Sliders(), kit::RingEndStyle::standard));
  ASSERT_TRUE(rail);
  EXPECT_TRUE(rail->IsPeriodic());
  EXPECT_LT(rail->PointAtStart().DistanceTo(Turned(r, 0)), 1e-9);
  for (double a : {0.0, -60.0, -120.0, 180.0, 120.0, 60.0}) EXPECT_LT(DistanceToCurve(*rail, Turned(r, a)), 1e-9);
  const ON_3dPoint quoted[] = {{0, 0, -7.08333}, {6.13435, 0, -3.54167}, {0, 0, 7.08333}};
  for (const ON_3dPoint& q : quoted) EXPECT_LT(DistanceToCurve(*rail, q), 1e-5);

  const std::map<int, int> all = {{10010, 3}, {10011, 3}, {10012, 3}, {10013, 3}, {10014, 3}, {10015, 3}};
  for (kit::RingEndStyle style : {kit::RingEndStyle::straight, kit::RingEndStyle::round}) {
    std::unique_ptr<ON_NurbsCurve> moved(kit::RingMakerRail(m, kR12, Sliders(all), style));
    ASSERT_TRUE(moved);
    const double y = style == kit::RingEndStyle::straight ? 0.0 : -0.99;
    EXPECT_LT(DistanceToCurve(*moved, Turned(r, 0, -1.5)), 1e-9);
    for (double a : {-60.0, -120.0, 180.0, 120.0, 60.0}) EXPECT_LT(DistanceToCurve(*moved, Turned(r, a, y)), 1e-9) << a;
  }
}

// ---------------------------------------------------------------- end profiles

TEST(RingEndProfile, PeriodicCubicsThroughTheFlatSideMiddle) {
  for (kit::RingEndStyle style : {kit::RingEndStyle::standard, kit::RingEndStyle::round})
    for (bool reversed : {false, true}) {
      std::unique_ptr<ON_NurbsCurve> t(kit::RingEndTemplate(style, reversed));
      ASSERT_TRUE(t);
      EXPECT_EQ(t->CVCount(), 19);
      EXPECT_EQ(t->Order(), 4);
      ASSERT_EQ(t->KnotCount(), 21);
      for (int i = 0; i < 21; i++) EXPECT_EQ(t->Knot(i), reversed ? i - 18.0 : i - 2.0);
      EXPECT_EQ(t->IsRational(), style == kit::RingEndStyle::standard);
      EXPECT_TRUE(t->IsPeriodic());
      EXPECT_EQ(t->Domain()[0], reversed ? -16.0 : 0.0);
      EXPECT_EQ(t->Domain()[1], reversed ? 0.0 : 16.0);
      EXPECT_LT(t->PointAtStart().DistanceTo(ON_3dPoint(0, 0, 0)), 1e-12);
      EXPECT_LT(t->PointAtEnd().DistanceTo(ON_3dPoint(0, 0, 0)), 1e-12);
      // Flat side at z = 0, the far side reaching z = 1, sides at |y| = 0.5.
      ON_BoundingBox box;
      t->GetTightBoundingBox(box);
      EXPECT_NEAR(box.m_min.z, 0.0, 1e-9);
      EXPECT_NEAR(box.m_max.z, style == kit::RingEndStyle::standard ? 1.0 : (0.915 + 4 * 1.0 + 0.915) / 6, 1e-9);
      EXPECT_NEAR(box.m_max.y, 0.5, 1e-9);
      EXPECT_NEAR(box.m_min.y, -0.5, 1e-9);
      EXPECT_NEAR(box.m_min.x, 0.0, 0.0);
      // The open maker's turns the other way round.
      const ON_3dVector dir = t->TangentAt(t->Domain()[0]);
      EXPECT_NEAR(dir.y, reversed ? -1.0 : 1.0, 1e-9);
    }
  EXPECT_EQ(kit::RingEndTemplate(kit::RingEndStyle::straight, false), nullptr);
}

// ---------------------------------------------------------------- placement

TEST(RingShapes, SectionsGoToTheInnerCircleWithTheirSeamsInside) {
  const ON_NurbsCurve ellipse = Ellipse();
  const ON_NurbsCurve before = ellipse;
  const kit::RingMaker& m = kit::OpenRingMaker();
  std::unique_ptr<ON_NurbsCurve> rail(kit::RingMakerRail(m, kR12, Sliders(), kit::RingEndStyle::straight));
  kit::RingShapes s;
  ASSERT_TRUE(kit::PlaceRingShapes(m, 12, 1.0, kit::RingEndStyle::straight, Sliders(), {&ellipse}, *rail, s));
  ASSERT_EQ(s.shapes.size(), 7u);
  EXPECT_EQ(ellipse.m_cv, before.m_cv);  // the picked curve stays as it was
  const double angles[7] = {187, -120, -60, 0, 60, 120, 173};
  for (int i = 0; i < 7; i++) {
    // Each shape starts on the inner circle at its station.
    EXPECT_LT(s.shapes[i]->PointAtStart().DistanceTo(Turned(kR12, angles[i])), 1e-9) << i;
    // Its rail parameter is that of the rail point nearest that start.
    double t;
    rail->GetClosestPoint(s.shapes[i]->PointAtStart(), &t);
    EXPECT_NEAR(s.params[i], t, 1e-9);
    EXPECT_TRUE(s.shapes[i]->IsClosed());
    // 1.6 deep, 1.0 wide, hanging outwards.
    ON_BoundingBox box;
    s.shapes[i]->GetTightBoundingBox(box);
    EXPECT_NEAR(box.m_max.y - box.m_min.y, 1.0, 1e-9);
  }
  ON_BoundingBox bottom;
  s.shapes[3]->GetTightBoundingBox(bottom);
  EXPECT_NEAR(bottom.m_max.z, -kR12, 1e-9);
  EXPECT_NEAR(bottom.m_min.z, -kR12 - 1.6, 1e-9);

  // An open section keeps its own start.
  const ON_ArcCurve arc(ON_Arc(ON_Circle(ON_3dPoint(3, 0, 0), 1.0), ON_PI));
  ASSERT_TRUE(kit::PlaceRingShapes(m, 12, 1.0, kit::RingEndStyle::straight, Sliders(), {&arc}, *rail, s));
  // The arc from (4, 0) over (3, 1) to (2, 0): turned into x = 0 its start
  // is its lowest point, 2 below its top, which goes to the inner circle;
  // the middle of its width goes to y = 0.
  EXPECT_FALSE(s.shapes[3]->IsClosed());
  EXPECT_LT(s.shapes[3]->PointAtStart().DistanceTo(ON_3dPoint(0, -0.5, -kR12 - 2)), 1e-3);
}

TEST(RingShapes, SlidersShiftScaleAndTurnTheStations) {
  const ON_NurbsCurve ellipse = Ellipse();
  const kit::RingMaker& m = kit::OpenRingMaker();
  const kit::SliderPositions P = Sliders({{9018, 4}, {9029, -10}, {9040, 10}, {9041, -9}, {9010, 2}});
  std::unique_ptr<ON_NurbsCurve> rail(kit::RingMakerRail(m, kR12, P, kit::RingEndStyle::straight));
  kit::RingShapes s;
  ASSERT_TRUE(kit::PlaceRingShapes(m, 12, 1.0, kit::RingEndStyle::straight, P, {&ellipse}, *rail, s));
  // Bottom: shifted by -2 in y, twice as wide, half as thick (about the
  // inner circle).
  ON_BoundingBox box;
  s.shapes[3]->GetTightBoundingBox(box);
  EXPECT_NEAR(box.Center().y, -2.0, 1e-9);
  EXPECT_NEAR(box.m_max.y - box.m_min.y, 2.0, 1e-9);
  EXPECT_NEAR(box.m_max.z, -kR12, 1e-9);
  EXPECT_NEAR(box.m_min.z, -kR12 - 0.8, 1e-9);
  // ROTATION -9 puts the right arm end at 137 degrees, left of the axis.
  const ON_3dPoint start = s.shapes[0]->PointAtStart();
  EXPECT_LT(start.x, 0.0);
  EXPECT_NEAR(std::atan2(-start.x, -start.z) / kDeg, 137.0, 1e-9);
  EXPECT_NEAR(start.y, -1.0, 1e-9);
}

TEST(RingShapes, TwoSectionsGoToTheirSides) {
  // The wider one drawn further right is A: the right side's sections.
  const ON_NurbsCurve narrow = Ellipse(ON_3dPoint(0, 0, 0), 0.8, 0.3);
  const ON_NurbsCurve wide = Ellipse(ON_3dPoint(5, 0, 0), 0.8, 0.6);
  const kit::RingMaker& m = kit::OpenRingMaker();
  for (bool swapped : {false, true}) {
    std::vector<const ON_Curve*> picked = {&narrow, &wide};
    if (swapped) std::swap(picked[0], picked[1]);
    std::unique_ptr<ON_NurbsCurve> rail(kit::RingMakerRail(m, kR12, Sliders(), kit::RingEndStyle::standard));
    kit::RingShapes s;
    ASSERT_TRUE(kit::PlaceRingShapes(m, 12, 0.7, kit::RingEndStyle::standard, Sliders(), picked, *rail, s));
    const double widths[7] = {1.2, 1.2, 0.63, 0.63, 0.63, 0.6, 0.6};  // template: 0.7 * mean width
    const double angles[7] = {186, -120, -60, 0, 60, 120, 174};
    for (int i = 0; i < 7; i++) {
      ON_BoundingBox box;
      s.shapes[i]->GetTightBoundingBox(box);
      EXPECT_NEAR(box.m_max.y - box.m_min.y, widths[i], 1e-9) << i << swapped;
      EXPECT_LT(s.shapes[i]->PointAtStart().DistanceTo(Turned(kR12, angles[i])), 1e-9) << i;
    }
  }
}

// ---------------------------------------------------------------- rings

TEST(RingSweep, OpenRingIsOneFaceOpenAtItsArmEnds) {
  const ON_NurbsCurve ellipse = Ellipse();
  const struct {
    kit::RingEndStyle style;
    double c, outer, width;
  } cases[] = {
      {kit::RingEndStyle::standard, 0.7, -kR12 - 0.7 * 1.6, 0.7},
      {kit::RingEndStyle::straight, 1.0, -kR12 - 1.6, 1.0},
      {kit::RingEndStyle::straight, 0.7, -kR12 - 0.7 * 1.6, 0.7},
  };
  for (const auto& c : cases) {
    Ring r = Build(kit::OpenRingMaker(), c.style, c.c, Sliders(), {&ellipse});
    ASSERT_EQ(r.breps.size(), 1u);
    const ON_Brep& b = *r.breps[0];
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.FaceCount(), 1);
    EXPECT_FALSE(b.IsSolid());
    // Seam plus the two arm-end rims.
    EXPECT_EQ(b.EdgeCount(), 3);
    // In the plane x = 0 only the bottom is met: outer side, inner side.
    const std::vector<double> z = Hits(b, ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1));
    ASSERT_EQ(z.size(), 2u);
    EXPECT_NEAR(z[0], c.outer, 1e-3);
    EXPECT_NEAR(z[1], -kR12, 1e-3);
    // Halfway down the bottom section it is as wide as the section.
    const std::vector<double> y = Hits(b, ON_3dPoint(0, 0, 0.5 * (c.outer - kR12)), ON_3dVector(0, 1, 0));
    ASSERT_EQ(y.size(), 2u);
    EXPECT_NEAR(y[1] - y[0], c.width, 1e-3);
    // Normals point away from the band's inside: down at the bottom.
    const ON_BrepFace& f = *b.Face(0);
    double s, t;
    ASSERT_TRUE(f.GetClosestPoint(ON_3dPoint(0, 0, c.outer), &s, &t));
    EXPECT_LT(f.NormalAt(s, t).z, -0.99);
    // The first row of the surface is the right arm end.
    EXPECT_GT(f.PointAt(f.Domain(0)[0], f.Domain(1).Mid()).x, 0.5);
  }
}

TEST(RingSweep, ClosedRingIsASolidWithTheSectionAtTheTop) {
  const ON_NurbsCurve ellipse = Ellipse();
  Ring r = Build(kit::ClosedRingMaker(), kit::RingEndStyle::standard, 0.7, Sliders(), {&ellipse});
  ASSERT_EQ(r.breps.size(), 1u);
  const ON_Brep& b = *r.breps[0];
  EXPECT_TRUE(b.IsValid());
  EXPECT_EQ(b.FaceCount(), 1);
  EXPECT_TRUE(b.IsSolid());
  EXPECT_GT(b.Volume(), 0.0);
  const std::vector<double> z = Hits(b, ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1));
  ASSERT_EQ(z.size(), 4u);
  const double expected[4] = {-kR12 - 0.7 * 1.6, -kR12, kR12, kR12 + 1.6};
  for (int i = 0; i < 4; i++) EXPECT_NEAR(z[i], expected[i], 1e-3) << i;
}

TEST(RingSweep, ExtremeSlidersGiveAValidRingOrNone) {
  const ON_NurbsCurve ellipse = Ellipse();
  const std::map<int, int> cases[] = {
      {{9029, 10}}, {{9029, 10}, {9040, 10}}, {{9041, 11}, {9042, 11}}, {{9041, -9}, {9042, -9}},
      {{9010, 15}, {9011, -15}, {9014, 15}, {9016, -15}, {9018, 15}},
  };
  for (const auto& sliders : cases) {
    Ring r = Build(kit::OpenRingMaker(), kit::RingEndStyle::standard, 0.7, Sliders(sliders), {&ellipse});
    EXPECT_LE(r.breps.size(), 1u);
    for (const auto& b : r.breps) {
      EXPECT_TRUE(b->IsValid());
      EXPECT_EQ(b->FaceCount(), 1);
    }
  }
}

// ---------------------------------------------------------------- published values

TEST(RingInfo, SizeAndArmEndOffsets) {
  const std::vector<double> open = kit::RingInfoValues(kit::OpenRingMaker(), 12.0, Sliders());
  ASSERT_EQ(open.size(), 3u);
  EXPECT_EQ(open[0], 12.0);
  EXPECT_EQ(open[1], 0.0);
  EXPECT_TRUE(std::signbit(open[1]));  // stored as computed: -0.0
  const std::vector<double> moved = kit::RingInfoValues(kit::OpenRingMaker(), 12.0, Sliders({{9010, 4}, {9012, -3}}));
  EXPECT_EQ(moved[1], -2.0);
  EXPECT_EQ(moved[2], 1.5);
  const std::vector<double> closed = kit::RingInfoValues(kit::ClosedRingMaker(), 12.0, Sliders({{10010, -2}}));
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_EQ(closed[1], 1.0);
}

TEST(SliderPreset, LittleEndianIntegersInOrder) {
  const std::vector<unsigned char> bytes = kit::EncodeSliderPreset({1, -9, 0, 15});
  const std::vector<unsigned char> expected = {1, 0, 0, 0, 0xf7, 0xff, 0xff, 0xff, 0, 0, 0, 0, 15, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(kit::DecodeSliderPreset(bytes), (std::vector<int>{1, -9, 0, 15}));
  std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + 10);
  EXPECT_EQ(kit::DecodeSliderPreset(cut), (std::vector<int>{1, -9}));
  EXPECT_EQ(kit::OpenRingMaker().trackbars.size(), 25u);
  EXPECT_EQ(kit::ClosedRingMaker().trackbars.size(), 18u);
}

}  // namespace
