// Fall-off edits, creases and smoothing of control nets: rings of
// neighbours moved along normals (Keiriaram, Cheigeix), rows scaled, turned
// or moved with a fall-off by row distance (Brinoudound, Droubadaix,
// Draigogailt), creases (Dradrialt, Thiskegom) and smoothing (Daineisaith).
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "grip_fixtures.h"
#include "kit/grips/falloff.h"
#include "morph_fixtures.h"
#include "row_fixtures.h"
#include "support.h"

namespace {

using gfx::ControlPoint;
using jtest::CountOf;

std::vector<double> Clamped(int count) {  // cubic, uniform inner knots
  std::vector<double> k = {0, 0};
  for (int i = 0; i <= count - 3; i++) k.push_back(i);
  k.push_back(count - 3);
  k.push_back(count - 3);
  return k;
}

// Bicubic n x n, CV (i, j) = (i, j, 0).
ON_NurbsSurface Square(int n) { return gfx::Net(n, n, Clamped(n), Clamped(n)); }

// First direction along X (cubic, x = 0, 2, ..., 10), second a periodic
// cubic round the X axis with 9 distinct points at radius 5.
ON_NurbsSurface Tube9() {
  ON_NurbsSurface s(3, false, 4, 4, 6, 12);
  s.m_knot[0] = {0, 0, 0, 1, 2, 3, 3, 3};
  std::vector<double> periodic;
  for (int i = 0; i < 14; i++) periodic.push_back(i - 2.0);
  s.m_knot[1] = periodic;
  for (int i = 0; i < 6; i++)
    for (int l = 0; l < 12; l++) {
      const double a = 40.0 * (l % 9) * ON_PI / 180.0;
      s.SetCV(i, l, ON_3dPoint(2.0 * i, 5.0 * std::cos(a), 5.0 * std::sin(a)));
    }
  return s;
}

// TUBE9 with its round rows clamped and closed, the seam point stored twice:
// CV(i, 9) = CV(i, 0).
ON_NurbsSurface Tube9Seam() {
  ON_NurbsSurface s(3, false, 4, 4, 6, 10);
  s.m_knot[0] = {0, 0, 0, 1, 2, 3, 3, 3};
  s.m_knot[1] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7};
  for (int i = 0; i < 6; i++)
    for (int l = 0; l < 10; l++) {
      const double a = 40.0 * (l % 9) * ON_PI / 180.0;
      s.SetCV(i, l, ON_3dPoint(2.0 * i, 5.0 * std::cos(a), 5.0 * std::sin(a)));
    }
  return s;
}

// 6 x 5 points, degree 3 along the first direction and 2 along the second.
ON_NurbsSurface S65() {
  ON_NurbsSurface s(3, false, 4, 3, 6, 5);
  s.m_knot[0] = Clamped(6);
  s.m_knot[1] = {0, 0, 1, 2, 3, 3};
  for (int i = 0; i < 6; i++)
    for (int j = 0; j < 5; j++) s.SetCV(i, j, ON_3dPoint(i, j, 0.1 * i * j));
  return s;
}

// A surface of n rows along the first direction and 4 along the second.
ON_NurbsSurface Long(int n) {
  ON_NurbsSurface s = gfx::Net(n, 4, Clamped(n), Clamped(4));
  for (int i = 0; i < n; i++)
    for (int j = 0; j < 4; j++) s.SetCV(i, j, ON_3dPoint(i, std::cos(j * ON_PI / 2), std::sin(j * ON_PI / 2)));
  return s;
}

ON_NurbsCurve Crv5() {
  ON_NurbsCurve c(3, false, 4, 5);
  c.m_knot = {0, 0, 0, 1, 2, 2, 2};
  const ON_3dPoint p[5] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {3, 2, 0}, {4, 0, 0}};
  for (int i = 0; i < 5; i++) c.SetCV(i, p[i]);
  return c;
}

double Radius(const ON_3dPoint& p, const ON_3dPoint& centre) {
  return std::hypot(p.y - centre.y, p.z - centre.z);
}

class FalloffTest : public mfx::MorphHostTest {
 protected:
  void SetUp() override {
    MorphHostTest::SetUp();
    gfx::AddSurface(Doc(), "P5", gfx::P5());
    gfx::AddSurface(Doc(), "P6", Square(6));
    gfx::AddSurface(Doc(), "P7", Square(7));
    ON_NurbsSurface p5b = gfx::P5();
    p5b.SetCV(2, 2, ON_3dPoint(2, 2, 1));
    gfx::AddSurface(Doc(), "P5B", p5b);
    gfx::AddSurface(Doc(), "TUBE9", Tube9());
    gfx::AddSurface(Doc(), "S65", S65());
    gfx::AddNamed(Doc(), "CRV5", Crv5());
    std::unique_ptr<ON_Brep> box(gfx::Box());
    gfx::AddNamed(Doc(), "BOX", *box);
    gfx::AddNamed(Doc(), "M2", gfx::M2());
    AddPlane("PLANE1", ON_Plane(ON_3dPoint(0, 0, 1), ON_3dVector(0, 0, 1)), {-20, 20}, {-20, 20});
    ASSERT_EQ(Run({"PointsOn P5 P6 P7 P5B TUBE9 S65 CRV5 BOX M2"}), 0) << Output();
  }
  bool Contains(const std::string& text) const { return Output().find(text) != std::string::npos; }
  ON_3dPoint CV(const char* name, int i, int j = 0) const { return ControlPoint(Named(name), i, j); }
  // Every control point of a square net at (i, j, z(i, j)).
  template <class Z>
  void ExpectHeights(const char* name, int n, Z z) {
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        const ON_3dPoint p = CV(name, i, j);
        EXPECT_LT(p.DistanceTo(ON_3dPoint(i, j, z(i, j))), 1e-6) << name << " (" << i << ", " << j << ") at "
                                                               << gfx::Str(p);
      }
  }
  std::vector<CRhinoDrawRecord> LastFrame(CRhinoDrawRecord::Kind kind) const {
    std::vector<CRhinoDrawRecord> out;
    if (!Frames().empty())
      for (const CRhinoDrawRecord& r : Frames().back().records)
        if (r.kind == kind) out.push_back(r);
    return out;
  }
};

// ---------------------------------------------------------------- rings along normals

TEST_F(FalloffTest, RingFalloffTypedDistance) {
  ASSERT_EQ(Run({"Keiriaram", "pick P5/cv:2,2", "Enter", "2"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  ExpectHeights("P5", 5, [](int i, int j) {
    if (i == 2 && j == 2) return 2.0;
    return std::abs(i - 2) + std::abs(j - 2) == 1 ? 1.0 : 0.0;
  });
  // The picked grip and its ring stay selected, nothing else.
  int selected = 0;
  for (const ON_2dex& ij : gfx::FirstIndices(Named("P5"))) {
    const bool want = std::abs(ij.i - 2) + std::abs(ij.j - 2) <= 1;
    EXPECT_EQ(gfx::GripAt(Named("P5"), ij.i, ij.j)->IsSelected() != 0, want) << ij.i << "," << ij.j;
    selected += want;
  }
  EXPECT_EQ(selected, 5);

  // Cheigeix: normals of the reference plane at each grip's own (u, v),
  // default exponent 2: the ring moves 1 - (1/2)^2 = 0.75.
  ASSERT_EQ(Run({"SelNone", "Cheigeix", "pick PLANE1", "pick P6/cv:2,2", "Enter", "1"}), 0) << Output();
  ExpectHeights("P6", 6, [](int i, int j) {
    if (i == 2 && j == 2) return 1.0;
    return std::abs(i - 2) + std::abs(j - 2) == 1 ? 0.75 : 0.0;
  });
  EXPECT_FALSE(Named("PLANE1")->IsLocked());
}

TEST_F(FalloffTest, RingCountChangedDuringTheDragRebuildsTheRings) {
  // Ring k holds the grips k steps along the net from the core; the rings
  // are built again from scratch for the new count.
  ASSERT_EQ(Run({"Keiriaram", "pick P7/cv:3,3", "Enter", "InfluencedPointsCount=3", "0,0,0",
                 "InfluencedPointsCount=5", "cursor 2,0,0", "1"}),
            0)
      << Output();
  ExpectHeights("P7", 7, [](int i, int j) {
    const int k = std::abs(i - 3) + std::abs(j - 3);
    return k > 5 ? 0.0 : 1.0 - k / 6.0;
  });
  // The drag preview drew the moved grips and the rebuilt brep in white.
  EXPECT_FALSE(LastFrame(CRhinoDrawRecord::Brep).empty());
  EXPECT_EQ(LastFrame(CRhinoDrawRecord::Brep)[0].color, ON_Color(255, 255, 255));
  EXPECT_GE(LastFrame(CRhinoDrawRecord::Point).size(), 25u);

  // Escape at the drag prompt: nothing moves, success.
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Keiriaram", "pick P6/cv:3,3", "Enter", "0,0,0", "cursor 5,0,0", "Escape"}), 0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  ExpectHeights("P6", 6, [](int, int) { return 0.0; });

  // A click prints the distance it applied; dragging left moves against the normal.
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Keiriaram", "pick P5/cv:2,2", "Enter", "1,0,0", "-0.5,0,0"}), 0) << Output();
  EXPECT_TRUE(Contains("MovingDistance is -1.500000")) << Output();
  EXPECT_NEAR(CV("P5", 2, 2).z, -1.5, 1e-9);
  EXPECT_NEAR(CV("P5", 2, 3).z, -0.75, 1e-9);
}

TEST_F(FalloffTest, RingFalloffRefusals) {
  struct Case {
    std::vector<std::string> lines;
    const char* message;
  } cases[] = {
      // A polysurface has no surface to take normals or rows from: nothing happens.
      {{"Keiriaram => nothing", "pick BOX/grip:0", "Enter"}, nullptr},
      {{"Cheigeix => nothing", "pick PLANE1", "pick BOX/grip:0", "Enter"}, nullptr},
      {{"Brinoudound => nothing", "pick BOX/grip:0"}, nullptr},
      {{"Droubadaix => nothing", "pick BOX/grip:0"}, nullptr},
      {{"Keiriaram => failure", "pick P5/cv:0,0 P6/cv:0,0", "Enter"},
       "Error!!! Control points of plural object were selected.!!!"},
      {{"Keiriaram => failure", "pick CRV5/cv:1", "Enter"},
       "Error!!! Neither surface control nor morph control points were selected.\n"},
      {{"Keiriaram => failure", "pick P5/cv:0,0", "Enter", "Escape"}, nullptr},
      // Cheigeix's grip prompt ended: the getter's cancel, the reference unlocked.
      {{"Cheigeix => cancel", "pick PLANE1", "Escape"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0] + " " + c.lines[1]);
    Host().ClearOutput();
    const unsigned int serial = Named("P5")->RuntimeSerialNumber();
    ASSERT_EQ(Run(c.lines), 0) << Output();
    EXPECT_EQ(Named("P5")->RuntimeSerialNumber(), serial);
    if (c.message) {
      EXPECT_TRUE(Contains(c.message)) << Output();
    }
    ASSERT_EQ(Run({"SelNone"}), 0);
  }
  EXPECT_FALSE(Named("PLANE1")->IsLocked());

  // The help key: Keiriaram's at the grip prompt, Cheigeix's at the
  // reference prompt only.
  ASSERT_EQ(Run({"Keiriaram => failure", "h", "Escape", "Cheigeix => failure", "H", "Escape"}), 0) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), 2u);
  EXPECT_NE(Host().Launcher().m_launched[0].find("#Keiriaram_command"), std::string::npos);
  EXPECT_NE(Host().Launcher().m_launched[1].find("#Cheigeix_command"), std::string::npos);
}

TEST_F(FalloffTest, RingFalloffOnAControlSurfaceReplacesItsCaptives) {
  ON_NurbsSurface base = gfx::P4();
  base.Transform(ON_Xform::TranslationTransformation(0, 0, -1));
  std::unique_ptr<ON_Brep> captive_shape(gfx::Box());
  CRhinoObject* captive = AddNamed("CAPTIVE", *captive_shape);
  ASSERT_NE(AddControl("CTRL", mfx::SurfaceControl(base), {captive}), nullptr);
  ASSERT_EQ(Run({"SelNone", "Keiriaram", "pick CTRL/cv:1,1", "Enter", "0,0,0", "cursor 1,0,0", "1"}), 0)
      << Output();
  const CRhinoObject* moved = Named("CAPTIVE");
  const CRhinoMorphControl* control = CRhinoMorphControl::Cast(Named("CTRL"));
  ASSERT_NE(moved, nullptr);
  ASSERT_NE(control, nullptr);
  EXPECT_NE(moved, captive);
  EXPECT_LT(moved->RuntimeSerialNumber(), control->RuntimeSerialNumber());
  ON_3dPoint p;
  control->Control()->m_surface[ON_MorphControl::current].GetCV(1, 1, p);
  EXPECT_NEAR(std::fabs(p.z + 1.0), 1.0, 1e-9);
  EXPECT_EQ(Captives("CTRL").size(), 1u);
}

TEST(FalloffWeights, RingsAndRows) {
  EXPECT_DOUBLE_EQ(kit::RingFalloff::Weight(1, 3, 1.0), 0.75);
  EXPECT_DOUBLE_EQ(kit::RingFalloff::Weight(3, 3, 1.0), 0.25);
  EXPECT_DOUBLE_EQ(kit::RingFalloff::Weight(1, 1, 2.0), 0.75);
  EXPECT_DOUBLE_EQ(kit::RingFalloff::Weight(2, 3, 0.0), 0.0);  // p = 0 keeps the rings
  EXPECT_LT(kit::RingFalloff::Weight(1, 2, -1.0), -1.0);       // negative p: the other way, further
  EXPECT_DOUBLE_EQ(kit::RowFalloff::Weight(1, 3), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(kit::RowFalloff::Weight(1, 2, 2.0, true), 0.25);
}

// ---------------------------------------------------------------- rows

TEST_F(FalloffTest, RowScaleAboutRowCentres) {
  ASSERT_EQ(Run({"Brinoudound", "pick TUBE9/cv:3,0", "Enter", "InfluencedPointsCount=3", "2", "Escape"}), 0)
      << Output();
  const double want[6] = {5, 6.666667, 8.333333, 10, 8.333333, 6.666667};
  for (int i = 0; i < 6; i++)
    for (int l = 0; l < 9; l++) {
      const ON_3dPoint p = CV("TUBE9", i, l);
      EXPECT_NEAR(Radius(p, {2.0 * i, 0, 0}), want[i], 1e-5) << i << "," << l;
      EXPECT_NEAR(p.x, 2.0 * i, 1e-9);
    }

  // A core in the first row reaches only the rows on its side: row 0 by 2,
  // row 1 by 1.5.
  ASSERT_EQ(Run({"Brinoudound", "pick TUBE9/cv:0,0", "Enter", "InfluencedPointsCount=2", "2", "Escape"}), 0)
      << Output();
  const double after[6] = {10, 10, 8.333333, 10, 8.333333, 6.666667};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(Radius(CV("TUBE9", i, 4), {2.0 * i, 0, 0}), after[i], 1e-5) << i;

  // Dragged far to the left of the base point: the factor stops at 0.01.
  ASSERT_EQ(Run({"Brinoudound", "pick TUBE9/cv:5,0", "Enter", "10,0,0", "-200,0,0", "Escape"}), 0) << Output();
  EXPECT_TRUE(Contains("scale factor is 0.010000\n")) << Output();
  EXPECT_NEAR(Radius(CV("TUBE9", 5, 2), {10, 0, 0}), 6.666667 * 0.01, 1e-6);
}

TEST_F(FalloffTest, RowScaleReachesEveryRowOfALongNet) {
  // 121 rows, core row 60, N = 60: rows 1 to 119 scale, the end rows stay.
  gfx::AddSurface(Doc(), "LONG", Long(121));
  ASSERT_EQ(Run({"PointsOn LONG", "Brinoudound", "pick LONG/cv:60,1", "Enter", "InfluencedPointsCount=60", "3",
                 "Escape"}),
            0)
      << Output();
  // Each row keeps its shape about its centre: its spread grows by
  // 1 + w (s - 1), w = (60 - K) / 60.
  auto spread = [&](int i) { return CV("LONG", i, 0).DistanceTo(CV("LONG", i, 2)); };
  for (int i : {0, 120}) EXPECT_NEAR(spread(i), 2.0, 1e-9) << i;
  for (int i : {1, 10, 59, 60, 61, 110, 119}) {
    const double w = (60.0 - std::abs(i - 60)) / 60.0;
    EXPECT_NEAR(spread(i), 2.0 * (1 + 2 * w), 1e-9) << i;
  }
}

TEST_F(FalloffTest, RowTurnAboutRowAxes) {
  ASSERT_EQ(Run({"Droubadaix", "pick TUBE9/cv:3,0", "Enter", "InfluencedPointsCount=2", "30", "Escape"}), 0)
      << Output();
  EXPECT_LT(CV("TUBE9", 3, 0).DistanceTo({6, 4.330127, 2.5}), 1e-5) << gfx::Str(CV("TUBE9", 3, 0));
  auto angle = [&](int i, int l) {
    const ON_3dPoint p = CV("TUBE9", i, l);
    return std::atan2(p.z, p.y) * 180.0 / ON_PI;
  };
  EXPECT_NEAR(angle(3, 2), 110, 1e-5);
  EXPECT_NEAR(angle(2, 0), 15, 1e-5);
  EXPECT_NEAR(angle(4, 1), 55, 1e-5);
  for (int i : {0, 1, 5}) EXPECT_NEAR(angle(i, 0), 0, 1e-9) << i;
}

// Seen: on a net closed round its rows with the seam point stored twice, as
// our ring makers build them, Droubadaix turned no row (the seam appended
// once more made no row curve) and Brinoudound scaled each row about the
// mean of its points with the seam counted twice. Such a tube now edits as
// the periodic one does: about the tube's axis, its seam twins together.
TEST_F(FalloffTest, RowEditsCountASeamStoredTwiceOnce) {
  struct Case {
    const char* name;
    ON_NurbsSurface net;
    int points;
  } cases[] = {{"PER", Tube9(), 12}, {"SEAM", Tube9Seam(), 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string turn = std::string(c.name) + "T", scale = std::string(c.name) + "S";
    gfx::AddSurface(Doc(), turn.c_str(), c.net);
    gfx::AddSurface(Doc(), scale.c_str(), c.net);
    ASSERT_EQ(Run({"SelNone", "PointsOn " + turn + " " + scale, "Droubadaix", "pick " + turn + "/cv:3,0", "Enter",
                   "InfluencedPointsCount=3", "30", "Escape"}),
              0)
        << Output();
    ASSERT_EQ(Run({"SelNone", "Brinoudound", "pick " + scale + "/cv:3,0", "Enter", "InfluencedPointsCount=3", "2",
                   "Escape"}),
              0)
        << Output();
    for (int i = 0; i < 6; i++) {
      const double w = std::max(0.0, (3.0 - std::abs(i - 3)) / 3.0);
      for (int l = 0; l < c.points; l++) {
        // Turned by 30 w degrees about the X axis, or scaled by 1 + w about it.
        const double a = (40.0 * (l % 9) + 30.0 * w) * ON_PI / 180.0, r = 5.0 * (1.0 + w);
        const ON_3dPoint turned = CV(turn.c_str(), i, l), scaled = CV(scale.c_str(), i, l);
        // (Centres and axes come from curve points at fractions written
        // with eight decimals: within 1e-7 of the axis.)
        EXPECT_LT(turned.DistanceTo({2.0 * i, 5.0 * std::cos(a), 5.0 * std::sin(a)}), 1e-7)
            << i << "," << l << " " << gfx::Str(turned);
        const double b = 40.0 * (l % 9) * ON_PI / 180.0;
        EXPECT_LT(scaled.DistanceTo({2.0 * i, r * std::cos(b), r * std::sin(b)}), 1e-7)
            << i << "," << l << " " << gfx::Str(scaled);
      }
      // Each row rigid, or scaled by exactly 1 + w: neighbours 40 degrees
      // apart on a radius of 5.
      for (int l = 0; l + 1 < c.points; l++) {
        const double was = 10.0 * std::sin(20.0 * ON_PI / 180.0);
        EXPECT_NEAR(CV(turn.c_str(), i, l).DistanceTo(CV(turn.c_str(), i, l + 1)), was, 1e-9) << i << "," << l;
        EXPECT_NEAR(CV(scale.c_str(), i, l).DistanceTo(CV(scale.c_str(), i, l + 1)), (1.0 + w) * was, 1e-9)
            << i << "," << l;
      }
    }
  }
}

// Seen on the ring of size 13 (27 x 9 points, closed both ways with its
// seams stored twice, symmetric about x = 0): Droubadaix turned no row (no
// pole moved, with success) and Brinoudound scaled each row about the mean
// of its poles with the seam counted twice. Each row within reach is now
// turned by 30, 20 and 10 degrees in its own plane, rigidly, or scaled by 2,
// 5/3 and 4/3 about one centre, its seam twins together.
TEST_F(FalloffTest, RowEditsOnARingStoredWithItsSeamsTwice) {
  ASSERT_NE(OpenNamed("round-section-ring-of-size-13.jcd", "RING"), nullptr);
  ON_NurbsSurface ring;
  ASSERT_TRUE(ON_Brep::Cast(Named("RING")->Geometry())->Face(0)->GetNurbForm(ring));
  const int U = ring.CVCount(0), V = ring.CVCount(1);
  ASSERT_EQ(U, 27);
  ASSERT_EQ(V, 9);
  auto was = [&](int i, int j) {
    ON_3dPoint p;
    ring.GetCV(i, j, p);
    return p;
  };
  struct Case {
    const char* command;
    bool v_direction;
  } cases[] = {{"Droubadaix", true}, {"Droubadaix", false}, {"Brinoudound", true}, {"Brinoudound", false}};
  int n = 0;
  for (const Case& c : cases) {
    const bool turn = std::string(c.command) == "Droubadaix";
    SCOPED_TRACE(std::string(c.command) + (c.v_direction ? " V" : " U"));
    const std::string name = "R" + std::to_string(n++);
    AddNamed(name.c_str(), *ON_Brep::Cast(Named("RING")->Geometry()));
    // Both start at V; "Direction" turns to U.
    ASSERT_EQ(Run({"SelNone", "PointsOn " + name, c.command, "pick " + name + "/cv:5,2",
                   c.v_direction ? "Enter" : "Direction", c.v_direction ? "InfluencedPointsCount=3" : "Enter",
                   c.v_direction ? (turn ? "30" : "2") : "InfluencedPointsCount=3",
                   c.v_direction ? "Escape" : (turn ? "30" : "2"), "Escape"}),
              0)
        << Output();
    const int core = c.v_direction ? 5 : 2, rows = c.v_direction ? U : V, along = c.v_direction ? V : U;
    auto at = [&](int r, int k) { return c.v_direction ? ON_2dex(r, k) : ON_2dex(k, r); };
    for (int r = 0; r < rows; r++) {
      // The last row is the first one's twin: it moves with it.
      const int K = std::abs((r == rows - 1 ? 0 : r) - core);
      const double w = K < 3 ? (3.0 - K) / 3.0 : 0.0;
      const double f = turn ? 1.0 : 1.0 + w, angle = turn ? 30.0 * w : 0.0;
      std::vector<ON_3dPoint> p, q;
      for (int k = 0; k < along; k++) {
        const ON_2dex ij = at(r, k);
        p.push_back(was(ij.i, ij.j));
        q.push_back(CV(name.c_str(), ij.i, ij.j));
      }
      // Rigid or scaled by f.
      for (int a = 0; a < along; a++)
        for (int b = a + 1; b < along; b++)
          EXPECT_NEAR(q[a].DistanceTo(q[b]), f * p[a].DistanceTo(p[b]), 1e-9) << r << ": " << a << "," << b;
      if (w == 0.0) continue;
      // Each row stays in its plane; its centre is the point the edit
      // leaves where it is.
      ON_3dPoint mean(0, 0, 0);
      for (int k = 0; k + 1 < along; k++) mean += p[k];
      mean = mean / (along - 1.0);
      ON_3dVector nrm = ON_CrossProduct(p[1] - p[0], p[along / 2] - p[0]);
      nrm.Unitize();
      for (int k = 0; k < along; k++) EXPECT_NEAR((q[k] - p[0]) * nrm, 0.0, 1e-9) << r << "," << k;
      ON_3dPoint centre;
      if (turn) {
        const ON_3dVector a = p[2] - p[0], b = q[2] - q[0];
        const double turned = std::atan2(ON_CrossProduct(a, b) * nrm, a * b) * 180.0 / ON_PI;
        EXPECT_NEAR(turned, angle, 1e-9) << r;
        // z' = c + e^{i t} (z - c) in the plane: c from the seam pole.
        ON_3dVector e1 = p[1] - p[0];
        e1.Unitize();
        const ON_3dVector e2 = ON_CrossProduct(nrm, e1);
        const double t = turned * ON_PI / 180.0, ct = std::cos(t), st = std::sin(t);
        const ON_3dVector zp = p[0] - mean, zq = q[0] - mean;
        const double x = zp * e1, y = zp * e2, X = zq * e1, Y = zq * e2;
        // (1 - R) c = q - R p
        const double rx = X - (ct * x - st * y), ry = Y - (st * x + ct * y);
        const double a11 = 1 - ct, a12 = st, a21 = -st, a22 = 1 - ct, det = a11 * a22 - a12 * a21;
        centre = mean + ((a22 * rx - a12 * ry) / det) * e1 + ((-a21 * rx + a11 * ry) / det) * e2;
      } else {
        // q = c + f (p - c)
        auto fixed = [&](int k) { return ON_3dPoint((f * ON_3dVector(p[k]) - ON_3dVector(q[k])) / (f - 1.0)); };
        centre = fixed(0);
        for (int k = 0; k < along; k++) EXPECT_LT(fixed(k).DistanceTo(centre), 1e-9) << r << "," << k;
      }
      // The row curve's centre: on the ring's plane of symmetry, near the
      // mean of the row's distinct poles (the seam once). Counting the seam
      // twice put the core row's centre 0.32 lower.
      EXPECT_LT(centre.DistanceTo(mean), c.v_direction ? 1e-3 : 0.02) << r << " " << gfx::Str(centre);
      if (!c.v_direction) { EXPECT_NEAR(centre.x, 0.0, 1e-7) << r; }
    }
  }
}

TEST_F(FalloffTest, RowsOfTwoAndStraightRows) {
  // Two rows along V in the first direction of a 2-point-wide net: each row
  // has two grips; they scale about their own mean, not the origin.
  ON_NurbsSurface two(3, false, 2, 2, 2, 2);
  two.m_knot[0] = {0, 1};
  two.m_knot[1] = {0, 1};
  two.SetCV(0, 0, ON_3dPoint(10, 0, 0));
  two.SetCV(0, 1, ON_3dPoint(10, 2, 0));
  two.SetCV(1, 0, ON_3dPoint(12, 0, 0));
  two.SetCV(1, 1, ON_3dPoint(12, 2, 0));
  gfx::AddSurface(Doc(), "TWO", two);
  ASSERT_EQ(Run({"PointsOn TWO", "Brinoudound", "pick TWO/cv:0,0", "Enter", "2", "Escape"}), 0) << Output();
  EXPECT_LT(CV("TWO", 0, 0).DistanceTo({10, -1, 0}), 1e-9) << gfx::Str(CV("TWO", 0, 0));
  EXPECT_LT(CV("TWO", 0, 1).DistanceTo({10, 3, 0}), 1e-9);
  EXPECT_LT(CV("TWO", 1, 0).DistanceTo({12, 0, 0}), 1e-9);
  // Straight rows (the rows of P5 along V are lines) are not turned.
  ASSERT_EQ(Run({"Droubadaix", "pick P5/cv:2,0", "Enter", "30", "Escape"}), 0) << Output();
  ExpectHeights("P5", 5, [](int, int) { return 0.0; });
}

TEST_F(FalloffTest, RowMoveAlongWorldY) {
  ASSERT_EQ(Run({"Draigogailt => failure", "pick P5/cv:2,1", "Enter", "2", "5", "Escape"}), 0) << Output();
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 5; j++) {
      const double dy = i == 2 ? 5 : (i == 1 || i == 3) ? 2.5 : 0;
      EXPECT_LT(CV("P5", i, j).DistanceTo({double(i), j + dy, 0}), 1e-9) << i << "," << j;
    }
  // After a drag the printed distance is the core row's move.
  Host().ClearOutput();
  ASSERT_EQ(Run({"Draigogailt => failure", "pick P6/cv:0,0", "Enter", "1", "0,0,0", "cursor 2,0,0", "3,4,0",
                 "Escape"}),
            0)
      << Output();
  EXPECT_TRUE(Contains("Moving distance is 5.000000")) << Output();
  EXPECT_NEAR(CV("P6", 0, 3).y, 3 + 5.0, 1e-9);
  EXPECT_NEAR(CV("P6", 1, 3).y, 3, 1e-9);
  // A typed 0 drags from the base point of the last first-prompt click.
  Host().ClearOutput();
  ASSERT_EQ(Run({"Draigogailt => failure", "pick P7/cv:0,0", "Enter", "1", "0", "0,-2,0", "Escape"}), 0) << Output();
  EXPECT_TRUE(Contains("Moving distance is -2.000000")) << Output();
  // Two cores: where their reaches overlap the later pick decides (row 1
  // gets the second core's 0, not the first core's 2/3 of the move).
  ASSERT_EQ(Run({"PointsOn P5B", "SelNone", "Draigogailt => failure", "pick P5B/cv:0,0 P5B/cv:4,0", "Enter", "3", "3",
                 "Escape"}),
            0)
      << Output();
  const double moved[5] = {3, 0, 1, 2, 3};
  for (int i = 0; i < 5; i++) EXPECT_NEAR(CV("P5B", i, 4).y, 4 + moved[i], 1e-9) << i;
  // Grips of a polysurface: nothing, no message.
  Host().ClearOutput();
  ASSERT_EQ(Run({"Draigogailt => nothing", "pick BOX/grip:0", "Enter"}), 0) << Output();
  EXPECT_EQ(Output().find("Error"), std::string::npos) << Output();
}

// ---------------------------------------------------------------- creases

TEST_F(FalloffTest, CreasesPullNeighboursOntoTheCentre) {
  ASSERT_EQ(Run({"Dradrialt", "pick P6/cv:3,4", "Enter", "Enter"}), 0) << Output();
  EXPECT_EQ(CV("P6", 3, 3), ON_3dPoint(3, 4, 0));
  EXPECT_EQ(CV("P6", 3, 5), ON_3dPoint(3, 4, 0));
  EXPECT_EQ(CV("P6", 2, 4), ON_3dPoint(2, 4, 0));
  EXPECT_EQ(CV("P6", 4, 4), ON_3dPoint(4, 4, 0));
  // Across the seam of a closed direction.
  ASSERT_EQ(Run({"SelNone", "Dradrialt", "pick TUBE9/cv:2,0", "Enter", "Enter"}), 0) << Output();
  EXPECT_LT(CV("TUBE9", 2, 1).DistanceTo({4, 5, 0}), 1e-9);
  EXPECT_LT(CV("TUBE9", 2, 8).DistanceTo({4, 5, 0}), 1e-9);
  EXPECT_LT(CV("TUBE9", 1, 0).DistanceTo({2, 5, 0}), 1e-9);
  // Grips of two surfaces: the plural message and failure.
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Dradrialt => failure", "pick P5/cv:1,1 P7/cv:1,1", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains("Error!!! Control points of plural object were selected.!!!")) << Output();
  ExpectHeights("P5", 5, [](int, int) { return 0.0; });
  ASSERT_EQ(Run({"SelNone", "Dradrialt => nothing", "pick BOX/grip:0", "Enter"}), 0) << Output();
}

TEST_F(FalloffTest, CreaseAlongAWholeLine) {
  ASSERT_EQ(Run({"Thiskegom", "pick S65/cv:2,0", "Direction", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains("Selected U or V direction is degree 3.\n")) << Output();
  for (int j = 0; j < 5; j++) {
    const ON_3dPoint centre(2, j, 0.2 * j);
    EXPECT_LT(CV("S65", 1, j).DistanceTo(centre), 1e-9) << j;
    EXPECT_LT(CV("S65", 3, j).DistanceTo(centre), 1e-9) << j;
    EXPECT_LT(CV("S65", 4, j).DistanceTo({4, double(j), 0.4 * j}), 1e-9) << j;
  }
  // At the edge only the next line collapses; U reports the degree of the
  // second direction.
  gfx::AddSurface(Doc(), "S65B", S65());
  Host().ClearOutput();
  ASSERT_EQ(Run({"PointsOn S65B", "SelNone", "Thiskegom", "pick S65B/cv:0,0", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains("Selected U or V direction is degree 2.\n")) << Output();
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(CV("S65B", i, 1), ON_3dPoint(i, 0, 0)) << i;
    EXPECT_EQ(CV("S65B", i, 2), ON_3dPoint(i, 2, 0.2 * i)) << i;
  }
  std::unique_ptr<ON_Brep> captive_shape(gfx::Box());
  CRhinoObject* captive = AddNamed("CAPTIVE", *captive_shape);
  ASSERT_NE(AddControl("CTRL", mfx::SurfaceControl(gfx::P4()), {captive}), nullptr);
  const unsigned int serial = Named("CTRL")->RuntimeSerialNumber();
  ASSERT_EQ(Run({"SelNone", "Thiskegom => failure", "pick CTRL/cv:1,1"}), 0) << Output();
  EXPECT_EQ(Named("CTRL")->RuntimeSerialNumber(), serial);
}

// ---------------------------------------------------------------- smoothing

TEST_F(FalloffTest, SmoothingCurves) {
  // Inner points go half way to the mean of their neighbours, the ends of
  // an open curve stay; a typed 150 acts as 100.
  gfx::AddNamed(Doc(), "C150", Crv5());
  for (const char* c : {"CRV5", "C150"}) {
    SCOPED_TRACE(c);
    const std::string name(c);
    const std::string pick = "pick " + name + "/cv:0 " + name + "/cv:1 " + name + "/cv:2 " + name + "/cv:3 " + name +
                             "/cv:4";
    ASSERT_EQ(Run({"PointsOn " + name, "SelNone", "Daineisaith => cancel", pick, "Enter",
                   name == "CRV5" ? "100" : "150", "Escape"}),
              0)
        << Output();
    const ON_3dPoint want[5] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 0, 0}};
    for (int i = 0; i < 5; i++) EXPECT_LT(CV(c, i).DistanceTo(want[i]), 1e-9) << i << " " << gfx::Str(CV(c, i));
  }
  // A closed curve: the first point also averages the last one across the
  // seam (a regular 12-gon of radius 4: half way towards 4 cos 30°).
  gfx::AddNamed(Doc(), "RING", rfx::CircleXY(4.0, 12));
  ASSERT_EQ(Run({"PointsOn RING", "SelNone", "Daineisaith => cancel", "pick RING/cv:0", "Enter", "100", "Escape"}), 0)
      << Output();
  EXPECT_LT(CV("RING", 0).DistanceTo({2.0 + 2.0 * std::cos(ON_PI / 6), 0, 0}), 1e-9) << gfx::Str(CV("RING", 0));
}

// Seen: at the seam of a closed outline whose pole 0 is also its pole 12
// (the heart), pole 0 alone moved, averaged with pole 12 (itself), to
// (-2, -0.541667), and the outline came out open, its ends 0.541667 apart
// (cv:12: 0.25); on the ring's seam (cv:0,4 along U) the pole slid 0.2275
// sideways though its neighbours lie symmetric about it. A seam stored twice
// is one point: it averages with its neighbours on both sides and moves
// with its twin.
TEST_F(FalloffTest, SmoothingASeamStoredTwice) {
  for (int k : {0, 12}) {
    SCOPED_TRACE(k);
    const std::string name = "HEART" + std::to_string(k);
    ASSERT_NE(ImportNamed("heart-outline.brep", name.c_str()), nullptr);
    std::vector<ON_3dPoint> was;
    for (int i = 0; i <= 12; i++) was.push_back(CV(name.c_str(), i));
    ASSERT_LT(was[0].DistanceTo(was[12]), 1e-12);
    ASSERT_EQ(Run({"PointsOn " + name, "SelNone", "Daineisaith => cancel", "pick " + name + "/cv:" + std::to_string(k),
                   "Enter", "100", "Escape"}),
              0)
        << Output();
    // Half way from the seam to the middle of poles 1 and 11.
    const ON_3dPoint want = 0.5 * was[0] + 0.25 * (was[1] + was[11]);
    EXPECT_LT(want.DistanceTo(ON_3dPoint(-2, -0.291667, want.z)), 1e-6) << gfx::Str(want);
    EXPECT_LT(CV(name.c_str(), 0).DistanceTo(want), 1e-12) << gfx::Str(CV(name.c_str(), 0));
    EXPECT_EQ(CV(name.c_str(), 12), CV(name.c_str(), 0));
    for (int i = 1; i < 12; i++) EXPECT_EQ(CV(name.c_str(), i), was[(size_t)i]) << i;
    const ON_Curve* c = ON_Curve::Cast(Named(name.c_str())->Geometry());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsClosed());
  }
  // The ring's seam pole along U lies half way between its neighbours on
  // either side of the seam (rows 1 and 25): it stays, and so does its twin.
  ASSERT_NE(OpenNamed("round-section-ring-of-size-13.jcd", "RINGS"), nullptr);
  const ON_3dPoint seam = CV("RINGS", 0, 4);
  ASSERT_LT(seam.DistanceTo(0.5 * (CV("RINGS", 1, 4) + CV("RINGS", 25, 4))), 1e-12);
  ASSERT_EQ(Run({"PointsOn RINGS", "SelNone", "Daineisaith => cancel", "pick RINGS/cv:0,4", "Enter", "Enter", "100",
                 "Escape"}),
            0)
      << Output();
  EXPECT_LT(CV("RINGS", 0, 4).DistanceTo(seam), 1e-12) << gfx::Str(CV("RINGS", 0, 4));
  EXPECT_LT(CV("RINGS", 26, 4).DistanceTo(seam), 1e-12) << gfx::Str(CV("RINGS", 26, 4));
}

TEST_F(FalloffTest, SmoothingSurfaceRowsAskTheDirectionOnce) {
  // Direction V: the inner point goes half way to its row neighbours. The
  // next pass, on the same point picked again, asks no direction: the point
  // halves its height again.
  ASSERT_EQ(Run({"Daineisaith => cancel", "pick P5B/cv:2,2", "Enter", "Direction", "Enter", "100", "pick P5B/cv:2,2",
                 "Enter", "100", "Escape"}),
            0)
      << Output();
  EXPECT_LT(CV("P5B", 2, 2).DistanceTo({2, 2, 0.25}), 1e-9) << gfx::Str(CV("P5B", 2, 2));
  EXPECT_EQ(CountOf(Output(), "Confirm UV dir ("), 2);  // before and after the toggle
  // The end of an open row stays.
  ASSERT_EQ(Run({"SelNone", "Daineisaith => cancel", "pick P5/cv:2,0", "Enter", "Direction", "Enter", "100",
                 "Escape"}),
            0)
      << Output();
  EXPECT_EQ(CV("P5", 2, 0), ON_3dPoint(2, 0, 0));
  // Direction U averages the neighbours of the U row, (1, 2) and (3, 2).
  ON_NurbsSurface bump = gfx::P5();
  bump.SetCV(2, 2, ON_3dPoint(2, 2, 2));
  bump.SetCV(2, 1, ON_3dPoint(2, 1, 5));
  gfx::AddSurface(Doc(), "BUMP", bump);
  ASSERT_EQ(Run({"PointsOn BUMP", "SelNone", "Daineisaith => cancel", "pick BUMP/cv:2,2", "Enter", "Enter", "50",
                 "Escape"}),
            0)
      << Output();
  EXPECT_LT(CV("BUMP", 2, 2).DistanceTo({2, 2, 1.5}), 1e-9) << gfx::Str(CV("BUMP", 2, 2));
  // A curve pass asks no direction.
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Daineisaith => cancel", "pick CRV5/cv:2", "Enter", "50", "Escape"}), 0) << Output();
  EXPECT_LT(CV("CRV5", 2).DistanceTo({2, 0.5, 0}), 1e-9) << gfx::Str(CV("CRV5", 2));
  EXPECT_EQ(CountOf(Output(), "Confirm UV dir"), 0);
  // Mesh grips: the pass is skipped silently and the next pick is asked.
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Daineisaith => cancel", "pick M2/cv:0", "Enter", "Escape"}), 0) << Output();
  EXPECT_EQ(Output().find("Error"), std::string::npos) << Output();
  EXPECT_EQ(CountOf(Output(), "Select surface control points to smooth"), 3) << Output();
}

// Seen: the smoothed points stayed selected, so the next pass took them again
// at once and asked the strength; the point prompt never came back and only
// Escape ended the run. After a pass the points are let go, and the next pass
// may take another object.
TEST_F(FalloffTest, EachSmoothingPassAsksForPointsAgain) {
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Daineisaith => cancel", "pick P5B/cv:2,2", "Enter", "Direction", "Enter", "100",
                 "pick CRV5/cv:2", "Enter", "50", "Escape"}),
            0)
      << Output();
  // The point prompt comes back after each pass.
  EXPECT_TRUE(Contains("click: 100\nSelect surface control points to smooth: pick CRV5/cv:2\n")) << Output();
  EXPECT_TRUE(Contains("click: 50\nSelect surface control points to smooth: Escape\n")) << Output();
  // Each point moved once: P5B's half way down to its V row (z 1 -> 0.5), the
  // curve's point half way to the middle of it and its neighbours' mean.
  EXPECT_LT(CV("P5B", 2, 2).DistanceTo({2, 2, 0.5}), 1e-9) << gfx::Str(CV("P5B", 2, 2));
  EXPECT_LT(CV("CRV5", 2).DistanceTo({2, 0.5, 0}), 1e-9) << gfx::Str(CV("CRV5", 2));
}

TEST_F(FalloffTest, SmoothingPreviewLeavesTheGripsAlone) {
  ASSERT_EQ(Run({"Daineisaith => cancel", "pick CRV5/cv:1", "Enter", "cursor 2,1,100", "Escape"}), 0) << Output();
  EXPECT_EQ(CV("CRV5", 1), ON_3dPoint(1, 2, 0));
  // The scale line stands above the box: the cursor is held on it, and the
  // point drawn is the grip's place at that strength.
  ASSERT_FALSE(Frames().empty());
  const ON_3dPoint cursor = Frames().back().cursor;
  EXPECT_NEAR(cursor.x, 2, 1e-9);
  EXPECT_NEAR(cursor.y, 1, 1e-9);
  bool labelled = false;
  for (const CRhinoDrawRecord& r : LastFrame(CRhinoDrawRecord::String))
    labelled = labelled || r.text.rfind(L"moving distance ratio ", 0) == 0;
  EXPECT_TRUE(labelled);
}

// ---------------------------------------------------------------- texts

TEST_F(FalloffTest, JapaneseTextsAndLocalOptionNames) {
  ASSERT_EQ(Run({"Language 1041", "Keiriaram", "pick P7/cv:3,3", "Enter", "影響されるPoint数=2", "スケールアレンジ係数=2",
                 "1"}),
            0)
      << Output();
  // N = 2, p = 2: rings at 1 - (1/3)^2 and 1 - (2/3)^2.
  EXPECT_NEAR(CV("P7", 3, 4).z, 8.0 / 9.0, 1e-9);
  EXPECT_NEAR(CV("P7", 3, 5).z, 5.0 / 9.0, 1e-9);
  EXPECT_NEAR(CV("P7", 3, 6).z, 0.0, 1e-9);
  ASSERT_EQ(Run({"SelNone", "Brinoudound => failure", "pick TUBE9/cv:3,0", "Esc", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"SelNone", "Daineisaith => cancel", "pick P5/cv:2,2", "Enter", "Esc", "Esc"}), 0) << Output();
  for (const char* text :
       {"移動させるサーフェスまたは、ケージコントロールの基本ポイントを選択。コマンドヘルプは'H'キー。",
        "CPlan上の適当なところをクリック、数値入力する場合は移動距離を入力してEnterキーを押してください",
        "スケールする中心のサーフェスまたはケージコントロールのポイント列からひとつだけを選択。コマンドヘルプは'H'キー。",
        "ＵＶ方向を確認", "CPlan上の適当なところをクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください",
        "スムージングするコントロールポイントを選択",
        "マウスを移動してクリック、数値入力する場合はスムージングの強度を０から１００の間で入力してEnterキーを押してください"})
    EXPECT_TRUE(Contains(text)) << text;
}

}  // namespace
