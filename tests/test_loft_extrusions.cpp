// The loft extrusions driven as a user does: Zedrith (curves along their
// normal or a drawn direction, both sides, flat top), Droskialam (each curve
// along its own normal), Theigriar (bands along a base's face normals) and
// Kleitipeith (section pairs balanced by rail curvature).
// Fixtures: a circle r = 5 at the origin in the plane z = 0, counter-
// clockwise seen from +Z, a line (0,0,0)-(10,0,0), the world Top
// construction plane.
#include <algorithm>
#include <cmath>
#include <memory>

#include "rational_fixtures.h"
#include "support.h"

using jtest::HostTest;

namespace {

constexpr double kTwoPi = 2.0 * ON_PI;

class LoftExtrusionTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    AddCircle("circle", {0, 0, 0}, 5);
    AddLine("line", {0, 0, 0}, {10, 0, 0});
  }
  bool Has(const std::string& what) const { return Output().find(what) != std::string::npos; }
  // The one surface the command added (null, with a failure, otherwise).
  const ON_Brep* OneSurface() const {
    const std::vector<const ON_Brep*> added = AddedBreps();
    EXPECT_EQ(added.size(), 1u);
    if (added.size() != 1 || !added[0]) return nullptr;
    EXPECT_TRUE(added[0]->IsValid());
    EXPECT_EQ(added[0]->FaceCount(), 1);
    return added[0];
  }
  static ON_BoundingBox Box(const ON_Brep& b) {
    ON_BoundingBox box;
    b.GetTightBoundingBox(box);
    return box;
  }
  static double Distance(const ON_Brep& b, const ON_3dPoint& p) {
    ON_COMPONENT_INDEX ci;
    double s = 0, t = 0;
    ON_3dPoint q;
    if (!RhinoBrepClosestPoint(b, p, &ci, &s, &t, &q)) return 1e9;
    return p.DistanceTo(q);
  }
  static double Length(const ON_Curve& c) {
    double l = 0;
    c.GetLength(&l);
    return l;
  }
};

void ExpectBox(const ON_BoundingBox& box, const ON_3dPoint& min, const ON_3dPoint& max, double tol = 1e-6) {
  EXPECT_LT(box.m_min.DistanceTo(min), tol) << box.m_min.x << "," << box.m_min.y << "," << box.m_min.z;
  EXPECT_LT(box.m_max.DistanceTo(max), tol) << box.m_max.x << "," << box.m_max.y << "," << box.m_max.z;
}

// ------------------------------------------------------------------ Zedrith

TEST_F(LoftExtrusionTest, ZedrithExtrudesTheCircleAlongItsNormal) {
  // The circle's mean normal is +Z (it runs counter-clockwise seen from +Z).
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    double z0, z1;
  } cases[] = {
      {"typed 5", {"5"}, 0, 5},
      {"typed -5: the other way", {"-5"}, -5, 0},
      {"both sides, typed 3", {"Bides=Yes", "3"}, -3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> script = {"SelNone", "Zedrith", "pick circle", "Enter"};
    script.insert(script.end(), c.answers.begin(), c.answers.end());
    ASSERT_EQ(Run(script), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    const ON_Brep* b = OneSurface();
    ASSERT_NE(b, nullptr);
    ExpectBox(Box(*b), ON_3dPoint(-5, -5, c.z0), ON_3dPoint(5, 5, c.z1));
    EXPECT_NEAR(b->Area(), kTwoPi * 5 * (c.z1 - c.z0), 1e-3);  // 2 pi r h
    DeleteAdded();
  }
  // A distance of 0 makes two coincident sections: nothing added.
  ASSERT_EQ(Run({"SelNone", "Zedrith", "pick circle", "Enter", "0"}), 0) << Output();
  EXPECT_TRUE(AddedBreps().empty());
}

TEST_F(LoftExtrusionTest, ZedrithDirectionFromLinesAndSeveralCurves) {
  // The line alone has no plane: the reversed construction-plane normal
  // (-Z); the wall is 10 long and 2 high.
  ASSERT_EQ(Run({"Zedrith", "pick line", "Enter", "2"}), 0) << Output();
  const ON_Brep* b = OneSurface();
  ASSERT_NE(b, nullptr);
  ExpectBox(Box(*b), ON_3dPoint(0, 0, -2), ON_3dPoint(10, 0, 0));
  EXPECT_NEAR(b->Area(), 20.0, 1e-6);  // 10 x 2
  DeleteAdded();
  // Two curves: the construction-plane normal itself (+Z) for both.
  ASSERT_EQ(Run({"SelNone", "Zedrith", "pick circle", "pick line", "Enter", "2"}), 0) << Output();
  const std::vector<const ON_Brep*> both = AddedBreps();
  ASSERT_EQ(both.size(), 2u);
  ExpectBox(Box(*both[0]), ON_3dPoint(-5, -5, 0), ON_3dPoint(5, 5, 2));
  ExpectBox(Box(*both[1]), ON_3dPoint(0, 0, 0), ON_3dPoint(10, 0, 2));
}

TEST_F(LoftExtrusionTest, ZedrithFlatTopOfAFlatCircleIsTheCircleItself) {
  // Seen: with FlatTop the far section of a tilted circle of radius 4 lay
  // 4.000 to 4.243 from the axis (area 51.236 for the cylinder's 50.265):
  // the flattened control points were written with weight 1.
  // One curve: the direction is its normal and the flat-top plane its own
  // plane, so the surface is the cylinder of radius r and height 2: every
  // point r from the axis, area 2 pi r 2.
  const ON_Plane tilted = wfx::Frame({3, -2, 5}, {0.3, -0.5, 0.8});
  const struct {
    const char* name;
    ON_Plane frame;
    double r;
    int kind;  // 0: the platform's 9-point NURBS circle, 1: an exact circle, 2: three rational arcs
  } cases[] = {
      {"NURBS circle", ON_Plane::World_xy, 5, 0},
      {"tilted exact circle", tilted, 4, 1},
      {"rational B-spline circle", wfx::Frame({1, 2, 0}, {0, 0, 1}), 5, 2},
      {"tilted rational B-spline circle", tilted, 4, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.kind == 0) {
      AddCircle("flat", c.frame.origin, c.r, c.frame.zaxis);
    } else if (c.kind == 1) {
      AddNamed("flat", ON_ArcCurve(ON_Circle(c.frame, c.r)));
    } else {
      AddNamed("flat", wfx::ThirdsCircle(c.frame, c.r));
    }
    ASSERT_EQ(Run({"SelNone", "Zedrith", "pick flat", "Enter", "FlatTop=Yes", "2"}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    const ON_Brep* b = OneSurface();
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->Area(), kTwoPi * c.r * 2, 1e-3);
    ON_NurbsSurface ns;
    ASSERT_TRUE(b->Face(0)->GetNurbForm(ns));
    double stray = 0, lo = 1e9, hi = -1e9;
    for (int i = 0; i <= 40; i++)
      for (int j = 0; j <= 4; j++) {
        const ON_3dVector v = ns.PointAt(ns.Domain(0).ParameterAt(i / 40.0), ns.Domain(1).ParameterAt(j / 4.0)) -
                              c.frame.origin;
        const double h = v * c.frame.zaxis;
        stray = std::max(stray, std::fabs((v - h * c.frame.zaxis).Length() - c.r));
        lo = std::min(lo, std::fabs(h)), hi = std::max(hi, std::fabs(h));
      }
    EXPECT_LT(stray, 1e-9);
    EXPECT_NEAR(lo, 0, 1e-9);
    EXPECT_NEAR(hi, 2, 1e-9);
  }
}

TEST_F(LoftExtrusionTest, ZedrithDrawnDirection) {
  // The line (0,0,0)-(1,0,1) and 3: the far circle moved by
  // 3 (1,0,1) / sqrt 2 = (2.121320, 0, 2.121320).
  ASSERT_EQ(Run({"Zedrith", "pick circle", "Enter", "Direction=Yes", "0,0,0", "1,0,1", "3"}), 0) << Output();
  EXPECT_TRUE(Has("Base point for direction")) << Output();
  EXPECT_TRUE(Has("Second direction point")) << Output();
  const ON_Brep* b = OneSurface();
  ASSERT_NE(b, nullptr);
  const double m = 3 / std::sqrt(2.0);
  ExpectBox(Box(*b), ON_3dPoint(-5, -5, 0), ON_3dPoint(5 + m, 5, m));
  // A toggle afterwards keeps the drawn direction; Direction off restores
  // the circle's normal.
  ASSERT_EQ(Run({"SelNone", "Zedrith", "pick circle", "Enter", "Direction=Yes", "0,0,0", "1,0,1", "Bides=Yes",
                 "Direction=No", "1"}),
            0)
      << Output();
  const std::vector<const ON_Brep*> added = AddedBreps();
  ASSERT_EQ(added.size(), 2u);
  ExpectBox(Box(*added[1]), ON_3dPoint(-5, -5, -1), ON_3dPoint(5, 5, 1));
  // A cancelled direction line ends with failure.
  ASSERT_EQ(Run({"SelNone", "Zedrith => failure", "pick circle", "Enter", "Direction=Yes", "Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::failure);
  EXPECT_EQ(AddedBreps().size(), 2u);
}

TEST_F(LoftExtrusionTest, ZedrithHoverPreviewsWithoutAdding) {
  // The cursor at C + 4u = (0,0,4): the Top view (target at the origin, 10
  // pixels per unit, an 800 x 600 port) puts it at the port's centre
  // (400, 300); the label sits 55 left and 20 up.
  ON_Viewport& vp = RhinoApp().ActiveView()->ActiveViewport().VP();
  vp.SetCameraFrame(ON_3dVector(1, 0, 0), ON_3dVector(0, 1, 0));
  vp.SetTarget(ON_3dPoint(0, 0, 0));
  vp.SetScale(10.0);  // pixels per unit
  vp.SetScreenPort(800, 600);
  const size_t objects = Live().size();
  ASSERT_EQ(Run({"Zedrith", "pick circle", "Enter", "cursor 0,0,4", "Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::nothing);
  EXPECT_EQ(Live().size(), objects);
  ASSERT_FALSE(Frames().empty());
  const CRhinoDrawFrame& f = Frames().back();
  int labels = 0, lines = 0, points = 0, surfaces = 0;
  for (const CRhinoDrawRecord& r : f.records) {
    switch (r.kind) {
      case CRhinoDrawRecord::String:
        labels++;
        EXPECT_EQ(ON_WideToUtf8(r.text), "movingdistance 4.000");
        EXPECT_EQ(r.color, ON_Color(255, 255, 255));
        EXPECT_EQ(r.height, 24);
        EXPECT_EQ(ON_WideToUtf8(r.font), "System");
        EXPECT_NEAR(r.screen.x, 345, 1e-9);
        EXPECT_NEAR(r.screen.y, 280, 1e-9);
        break;
      case CRhinoDrawRecord::Line:
        lines++;
        EXPECT_EQ(r.color, ON_Color(255, 255, 255));
        ASSERT_GE(r.points.size(), 2u);
        EXPECT_LT(r.points.front().DistanceTo(ON_3dPoint(0, 0, 0)), 1e-9);
        EXPECT_LT(r.points.back().DistanceTo(ON_3dPoint(0, 0, 4)), 1e-9);
        break;
      case CRhinoDrawRecord::Point: points++; break;
      case CRhinoDrawRecord::Surface: surfaces++; break;
      default: break;
    }
  }
  EXPECT_EQ(labels, 1);
  EXPECT_EQ(lines, 1);
  EXPECT_GE(points, 2);
  EXPECT_EQ(surfaces, 1);
}

TEST_F(LoftExtrusionTest, ZedrithWithoutAnyDirectionFailsAndAddsNothing) {
  // The line has no plane, and with the views closed there is no
  // construction plane to fall back on.
  const size_t objects = Live().size();
  RhinoApp().SetViewsClosed(true);
  const int code = Run({"Zedrith => failure", "pick line", "Enter"});
  RhinoApp().SetViewsClosed(false);
  ASSERT_EQ(code, 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::failure);
  EXPECT_EQ(Live().size(), objects);
}

// --------------------------------------------------------------- Droskialam

TEST_F(LoftExtrusionTest, DroskialamEachCurveAlongItsOwnNormal) {
  // Both sides by default: -2 .. 2 about the circle.
  ASSERT_EQ(Run({"Droskialam", "pick circle", "Enter", "2"}), 0) << Output();
  const ON_Brep* b = OneSurface();
  ASSERT_NE(b, nullptr);
  ExpectBox(Box(*b), ON_3dPoint(-5, -5, -2), ON_3dPoint(5, 5, 2));
  DeleteAdded();
  // A clockwise circle at z = 10 has the normal -Z: one side only, it goes
  // down while the counter-clockwise one goes up.
  AddCircle("clockwise", {0, 0, 10}, 5, ON_3dVector(0, 0, -1));
  ASSERT_EQ(Run({"SelNone", "Droskialam", "pick circle", "pick clockwise", "Enter", "Bides=No", "2"}), 0) << Output();
  const std::vector<const ON_Brep*> added = AddedBreps();
  ASSERT_EQ(added.size(), 2u);
  ExpectBox(Box(*added[0]), ON_3dPoint(-5, -5, 0), ON_3dPoint(5, 5, 2));
  ExpectBox(Box(*added[1]), ON_3dPoint(-5, -5, 8), ON_3dPoint(5, 5, 10));
}

TEST_F(LoftExtrusionTest, DroskialamTakesWireCurvesOnly) {
  AddBox("box");
  ASSERT_EQ(Run({"SelNone", "Droskialam => failure", "pick box/edge:0", "Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::failure);
  EXPECT_TRUE(AddedBreps().empty());
}

// ---------------------------------------------------------------- Theigriar

class BandTest : public LoftExtrusionTest {
 protected:
  void SetUp() override {
    LoftExtrusionTest::SetUp();
    // The cylinder wall r = 10 about Z from z = 0 to 10, its normal away
    // from the axis; the ring r = 10 at z = 5 on it.
    ON_NurbsSurface* wall = new ON_NurbsSurface();
    ON_Cylinder(ON_Circle(ON_Plane::World_xy, 10), 10).GetNurbForm(*wall);
    const ON_3dVector n = wall->NormalAt(wall->Domain(0).Mid(), wall->Domain(1).Mid());
    const ON_3dPoint p = wall->PointAt(wall->Domain(0).Mid(), wall->Domain(1).Mid());
    EXPECT_GT(n * ON_3dVector(p.x, p.y, 0), 0.0);
    std::unique_ptr<ON_Brep> b(ON_Brep::Create(wall));
    delete wall;
    AddNamed("wall", *b);
    AddCircle("ring", {0, 0, 5}, 10);
  }
};

TEST_F(BandTest, TheigriarBandThroughPointsPushedAlongTheWallNormals) {
  ASSERT_EQ(Run({"Theigriar", "pick ring", "Enter", "pick wall", "1"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const ON_Brep* b = OneSurface();
  ASSERT_NE(b, nullptr);
  // The 15 samples t0 + i (t1 - t0) / 15 of the ring pushed 1 out (radius
  // 11) and 1 in (radius 9), all in the plane z = 5.
  const ON_Curve* ring = ON_Curve::Cast(Named("ring")->Geometry());
  const ON_Interval d = ring->Domain();
  for (int i = 0; i < 15; i++) {
    const ON_3dPoint p = ring->PointAt(d[0] + d.Length() / 15 * i);
    const ON_3dVector radial = ON_3dVector(p.x, p.y, 0) / 10.0;
    EXPECT_LT(Distance(*b, p + radial), 1e-6) << i;
    EXPECT_LT(Distance(*b, p - radial), 1e-6) << i;
  }
  const ON_BoundingBox box = Box(*b);
  EXPECT_NEAR(box.m_min.z, 5, 1e-9);
  EXPECT_NEAR(box.m_max.z, 5, 1e-9);
  ON_NurbsSurface ns;
  ASSERT_TRUE(b->Face(0)->GetNurbForm(ns));
  for (int a = 0; a <= 20; a++)
    for (int c = 0; c <= 60; c++) {
      const ON_3dPoint q = ns.PointAt(ns.Domain(0).ParameterAt(a / 20.0), ns.Domain(1).ParameterAt(c / 60.0));
      const double r = std::hypot(q.x, q.y);
      EXPECT_GT(r, 8.95);
      EXPECT_LT(r, 11.05);
    }
}

TEST_F(BandTest, TheigriarSampleCountRangeAndCancel) {
  // 3 is below the option's range: refused and asked again; 1000 is taken.
  ASSERT_EQ(Run({"Theigriar", "pick ring", "Enter", "pick wall", "NumberOfCtrlPoints=3", "1000", "1"}), 0) << Output();
  EXPECT_TRUE(Has("The value must be between 4 and 1000.")) << Output();
  EXPECT_TRUE(Has("NumberOfCtrlPoints=1000")) << Output();
  EXPECT_EQ(AddedBreps().size(), 1u) << Output();
  // Escape at the base prompt: cancel; typed text at the distance prompt:
  // nothing.
  ASSERT_EQ(Run({"SelNone", "Theigriar => cancel", "pick ring", "Enter", "Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::cancel);
  ASSERT_EQ(Run({"SelNone", "Theigriar", "pick ring", "Enter", "pick wall", "far"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::nothing);
  EXPECT_EQ(AddedBreps().size(), 1u);
}

// -------------------------------------------------------------- Kleitipeith

class PairTest : public LoftExtrusionTest {
 protected:
  void SetUp() override {
    LoftExtrusionTest::SetUp();
    AddCircle("inner", {0, 0, 0}, 8);
    AddCircle("outer", {0, 0, 0}, 10);
    AddLine("s8", {8, -1, 0}, {8, 1, 0});
    AddLine("s10", {10, -1, 0}, {10, 1, 0});
  }
};

TEST_F(PairTest, KleitipeithScalesThePairByTheRailRadii) {
  // K = (8 + 10) / 2 = 9. Factor 1: (8/9 - 1) + 8/9 = 7/9 and 11/9 of the
  // 2-unit sections; factor 0: 8/9 and 10/9. The loft of the scaled pair is
  // the trapezoid (14/9 + 22/9) / 2 x 2 = 4.
  struct Case {
    const char* factor;
    double inner_length, outer_length;
  } cases[] = {{"1", 14.0 / 9, 22.0 / 9}, {"0", 16.0 / 9, 20.0 / 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    ASSERT_EQ(Run({"SelNone", "Kleitipeith", "pick inner", "pick outer", c.factor, "pick s8", "pick s10", "Enter"}), 0)
        << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::nothing);
    const std::vector<const ON_Curve*> curves = AddedCurves();
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_NEAR(Length(*curves[0]), c.inner_length, 1e-6);
    EXPECT_NEAR(Length(*curves[1]), c.outer_length, 1e-6);
    const ON_Brep* b = OneSurface();
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->Area(), 4.0, 1e-6);
    DeleteAdded();
  }
}

TEST_F(PairTest, KleitipeithStraightRailAndMixedSections) {
  // A straight rail: no radius; nothing is added for the pair.
  ASSERT_EQ(Run({"Kleitipeith => failure", "pick line", "pick outer", "1", "pick s8", "pick s10"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::failure);
  EXPECT_TRUE(Has("Radius of curvature: infinite.\n")) << Output();
  EXPECT_TRUE(AddedCurves().empty());
  // A closed and an open section: the two scaled curves stay, no loft.
  AddCircle("dot", {8, 0, 0}, 0.5, ON_3dVector(0, 1, 0));
  ASSERT_EQ(Run({"SelNone", "Kleitipeith => cancel", "pick inner", "pick outer", "1", "pick dot", "pick s10"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::cancel);
  EXPECT_TRUE(Has("Unable to loft - select either open or closed curves, but not both.")) << Output();
  EXPECT_EQ(AddedCurves().size(), 2u);
  EXPECT_TRUE(AddedBreps().empty());
}

// Seen: round sections on rails of radius 8 (z 0) and 10 (z 2), the inner
// one picked first: the outer section's seam went to its point nearest the
// inner one's start, on its inner side, and the loft collapsed to a segment
// at z 1 (area 6.599852), kept with no word. Either pick order gives the
// untwisted loft: the ellipses of semi-axes 0.5 (radial) by b1 = 0.5 x 7/9
// and b2 = 0.5 x 11/9 (along the rails), paired at equal angles, so the
// surface is P(t, s) = (8 + 2s + 0.5 cos t, b(s) sin t, 2s) with
// b(s) = b1 + s (b2 - b1). |P_s x P_t| = |(-2b cos t, -sin t, 2b cos t +
// 0.5 (b2 - b1) sin^2 t)|, integrated over t and s (midpoint rule).
TEST_F(PairTest, KleitipeithLoftsRoundSectionsTheSameWhicheverIsPickedFirst) {
  const double b1 = 0.5 * 7 / 9, b2 = 0.5 * 11 / 9;
  double area = 0;
  const int nt = 2000, ns = 200;
  for (int i = 0; i < nt; i++)
    for (int j = 0; j < ns; j++) {
      const double t = (i + 0.5) * kTwoPi / nt, s = (j + 0.5) / ns, b = b1 + s * (b2 - b1);
      area += ON_3dVector(-2 * b * std::cos(t), -std::sin(t),
                          2 * b * std::cos(t) + 0.5 * (b2 - b1) * std::sin(t) * std::sin(t))
                  .Length();
    }
  area *= kTwoPi / nt / ns;
  AddCircle("low", {0, 0, 0}, 8);
  AddCircle("high", {0, 0, 2}, 10);
  AddCircle("in", {8, 0, 0}, 0.5);
  AddCircle("out", {10, 0, 2}, 0.5);
  for (const char* first : {"in", "out"}) {
    SCOPED_TRACE(first);
    const std::string a = std::string("pick ") + first, b = std::string("pick ") + (first[0] == 'i' ? "out" : "in");
    ASSERT_EQ(Run({"SelNone", "Kleitipeith", "pick low", "pick high", "1", a.c_str(), b.c_str(), "Enter"}), 0)
        << Output();
    const ON_Brep* loft = OneSurface();
    ASSERT_NE(loft, nullptr);
    EXPECT_NEAR(loft->Area(), area, 1e-3);
    // Untwisted: halfway up, the loft is the ellipse about (9, 0, 1) of
    // semi-axes 0.5 and (b1 + b2) / 2, not a segment.
    const ON_BoundingBox box = Box(*loft);
    EXPECT_NEAR(box.m_min.x, 7.5, 1e-6);
    EXPECT_NEAR(box.m_max.x, 10.5, 1e-6);
    EXPECT_NEAR(Distance(*loft, ON_3dPoint(9.5, 0, 1)), 0, 1e-6);
    EXPECT_NEAR(Distance(*loft, ON_3dPoint(9, 0.5 * (b1 + b2), 1)), 0, 1e-6);
    DeleteAdded();
  }
}

// ------------------------------------------------------- texts and bad input

TEST_F(PairTest, JapanesePromptsAndTheHelpKey) {
  struct Case {
    const char* command;
    std::vector<std::string> rest;
    std::vector<const char*> texts;
    const char* page;
    const char* result;
  } cases[] = {
      {"Zedrith",
       {"pick circle", "Enter", "Direction=はい", "Esc"},
       {"押し出す曲線を選択。コマンドヘルプは'H'キー。", "両方向", "トップをフラット", "方向指定",
        "マウスを移動してクリック、数値入力する場合は移動距離を入力してEnterキー", "方向を指定する第１点目をクリック"},
       "Halvik'sSolidTools.htm#Zedrith_command", " => failure"},
      {"Droskialam",
       {"pick circle", "Enter", "Esc"},
       {"押し出す曲線を選択。コマンドヘルプは'H'キー。", "両方向=はい"},
       "Halvik'sSolidTools.htm#Droskialam_command", " => nothing"},
      {"Theigriar",
       {"pick circle", "Enter", "pick line", "Esc"},
       {"曲線を選択。メッシュエッジは選択しないでください。コマンドヘルプは'H'キー。",
        "ベースとなるサーフェス、または、ポリサーフェスを選択"},
       "Halvik'sSolidTools.htm#Theigriar_command", " => cancel"},
      {"Kleitipeith",
       {"pick inner", "pick outer", "Enter", "Esc"},
       {"２本のレール線を選択。コマンドヘルプは'H'キー。", "バランス修正のための補正値を入力。",
        "セットになる曲線、もしくはエッジを２本ごとに選択していきます。"},
       "Halvik'sPlugIns.htm#Kleitipeith_command", " => cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::vector<std::string> script = {"Language 1041", "SelNone", std::string(c.command) + c.result, "h"};
    script.insert(script.end(), c.rest.begin(), c.rest.end());
    const size_t launched = Host().Launcher().m_launched.size();
    ASSERT_EQ(Run(script), 0) << Output();
    for (const char* t : c.texts) EXPECT_TRUE(Has(t)) << t << "\n" << Output();
    ASSERT_EQ(Host().Launcher().m_launched.size(), launched + 1);
    EXPECT_NE(Host().Launcher().m_launched.back().find(c.page), std::string::npos);
  }
}

TEST_F(LoftExtrusionTest, BadPicksAndPointsChangeNothing) {
  // A missing object stops the run with the host's message.
  const size_t objects = Live().size();
  EXPECT_NE(Run({"Zedrith", "pick nosuch", "Esc"}), 0);
  EXPECT_TRUE(Has("No object \"nosuch\" in the document.")) << Output();
  EXPECT_NE(Run({"SelNone", "Zedrith", "pick circle", "Enter", "Direction=Yes", "1,2,x", "Esc"}), 0);
  EXPECT_TRUE(Has("Malformed point \"1,2,x\"")) << Output();
  EXPECT_EQ(Live().size(), objects);
}

}  // namespace

