// Ring-wide morph controls: Shiabrunil (from the ring's cross-sections) and
// Thibreil (a flat control on the ring's front face from its measured inner
// and outer radius).
#include <algorithm>
#include <cmath>
#include <memory>

#include "morph_fixtures.h"
#include "ring_fixtures.h"
#include "support.h"

namespace {

constexpr double kMajor = 9.0, kMinor = 1.05;

class RingControlTest : public mfx::MorphHostTest {
 protected:
  void SetUp() override {
    MorphHostTest::SetUp();
    std::unique_ptr<ON_Brep> torus(rfx::TorusY(kMajor, kMinor));
    std::unique_ptr<ON_Brep> away(rfx::TorusY(kMajor, kMinor, ON_3dVector(50, 0, 0)));
    std::unique_ptr<ON_Brep> big(rfx::TorusY(17.0, 1.0));
    AddNamed("TORUS", *torus);
    AddNamed("TORUS50", *away);
    AddNamed("BIG", *big);
  }
  bool Contains(const std::string& what) const { return Output().find(what) != std::string::npos; }
  const ON_MorphControl* OnlyControl() const {
    std::vector<const CRhinoMorphControl*> controls = Controls();
    if (controls.size() != 1) return nullptr;
    return ON_MorphControl::Cast(controls[0]->Geometry());
  }
  bool AnySelected() const {
    for (const CRhinoObject* o : Live())
      if (o->IsSelected()) return true;
    return false;
  }
};

// ------------------------------------------------------------ Shiabrunil

TEST_F(RingControlTest, ShiabrunilClosedRingSurfaceControlFromSixSections) {
  ASSERT_EQ(Run({"Shiabrunil", "ExractProfileCurve=Yes", "pick TORUS"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  // The sections turn positively about +Y from the bottom: 180, 240, ... 120
  // degrees from the top.
  std::vector<const ON_Curve*> sections = AddedCurves();
  ASSERT_EQ(sections.size(), 6u);
  const double thetas[6] = {180, 240, 300, 0, 60, 120};
  for (int i = 0; i < 6; i++) {
    const double t = thetas[i] * ON_PI / 180.0;
    const ON_3dPoint centre(kMajor * std::sin(t), 0, kMajor * std::cos(t));
    EXPECT_LT(rfx::CircleDeviation(rfx::Samples(*sections[i]), centre, kMinor), 1e-4) << thetas[i];
  }
  const ON_MorphControl* mc = OnlyControl();
  ASSERT_NE(mc, nullptr);
  ASSERT_TRUE(mc->IsSurfaceControl());
  const ON_NurbsSurface& s = mc->m_surface[ON_MorphControl::current];
  EXPECT_EQ(s.Degree(1), 1);
  ASSERT_EQ(s.CVCount(1), 2);
  for (int i = 0; i < s.CVCount(0); i++) {
    ON_3dPoint back, front;
    s.GetCV(i, 0, back);
    s.GetCV(i, 1, front);
    EXPECT_NEAR(back.y, kMinor, 1e-3) << i;
    EXPECT_NEAR(front.y, -kMinor, 1e-3) << i;
  }
  // Periodic round the ring: 6 distinct control rows (a cubic's 9 rows wrap
  // 3 of them), no seam row doubled that could open the control.
  EXPECT_TRUE(s.IsPeriodic(0));
  int distinct = 0;
  for (int i = 0; i < s.CVCount(0); i++) {
    bool seen = false;
    for (int k = 0; k < i && !seen; k++) {
      ON_3dPoint a, b;
      s.GetCV(i, 0, a);
      s.GetCV(k, 0, b);
      seen = a.DistanceTo(b) < 1e-9;
    }
    distinct += !seen;
  }
  EXPECT_EQ(distinct, 6);
  std::vector<const CRhinoObject*> captives = CaptivesOf(Controls()[0]);
  ASSERT_EQ(captives.size(), 1u);
  EXPECT_EQ(captives[0], Named("TORUS"));
  EXPECT_FALSE(AnySelected());
}

TEST_F(RingControlTest, ShiabrunilControlCurveThroughTheSectionCentres) {
  ASSERT_EQ(Run({"Shiabrunil", "ControlType=Curve", "pick TORUS"}), 0) << Output();
  EXPECT_TRUE(AddedCurves().empty()) << "no section curves unless asked for";
  const ON_MorphControl* mc = OnlyControl();
  ASSERT_NE(mc, nullptr);
  ASSERT_TRUE(mc->IsCurveControl());
  const ON_NurbsCurve& c = mc->m_curve[ON_MorphControl::current];
  EXPECT_TRUE(c.IsClosed());
  // It passes through the section centres (the first one again at its end).
  for (double deg : {180.0, 240.0, 300.0, 0.0, 60.0, 120.0}) {
    const double t = deg * ON_PI / 180.0;
    const ON_3dPoint centre(kMajor * std::sin(t), 0, kMajor * std::cos(t));
    double u = 0;
    ASSERT_TRUE(c.GetClosestPoint(centre, &u));
    EXPECT_LT(c.PointAt(u).DistanceTo(centre), 1e-3) << deg;
  }
  EXPECT_LT(c.PointAtStart().DistanceTo(ON_3dPoint(0, 0, -kMajor)), 1e-3) << "from the bottom section";
}

TEST_F(RingControlTest, ShiabrunilOpenRingBetweenTwoEndPoints) {
  // Picked end points on the band, right then left of the centre line.
  const double a = 30.0 * ON_PI / 180.0;
  const ON_3dPoint right((kMajor + kMinor) * std::sin(a), 0, (kMajor + kMinor) * std::cos(a));
  const ON_3dPoint left(-right.x, 0, right.z);
  char rp[64], lp[64];
  std::snprintf(rp, sizeof rp, "%.9f,%.9f,%.9f", right.x, right.y, right.z);
  std::snprintf(lp, sizeof lp, "%.9f,%.9f,%.9f", left.x, left.y, left.z);
  ASSERT_EQ(Run({"Shiabrunil", "RingType=Open", "ControlType=Curve", "pick TORUS", rp, lp}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const ON_MorphControl* mc = OnlyControl();
  ASSERT_NE(mc, nullptr);
  const ON_NurbsCurve& c = mc->m_curve[ON_MorphControl::current];
  // PointCount 6 becomes 9: sections every 60 degrees from the top, between the ends.
  std::vector<ON_3dPoint> through = {right};
  for (double deg : {60.0, 120.0, 180.0, 240.0, 300.0}) {
    const double t = deg * ON_PI / 180.0;
    through.push_back(ON_3dPoint(kMajor * std::sin(t), 0, kMajor * std::cos(t)));
  }
  through.push_back(left);
  for (const ON_3dPoint& p : through) {
    double u = 0;
    ASSERT_TRUE(c.GetClosestPoint(p, &u));
    EXPECT_LT(c.PointAt(u).DistanceTo(p), 1e-3) << p.x << "," << p.z;
  }
}

TEST_F(RingControlTest, ShiabrunilOpenRingPointCountRule) {
  struct Case {
    const char* typed;
    const char* shown;
  } cases[] = {{"PointCount=6", "PointCount=9"}, {"PointCount=10", "PointCount=11"}, {"PointCount=11", "PointCount=11"}};
  for (const Case& c : cases) {
    Host().ClearOutput();
    ASSERT_EQ(Run({"Shiabrunil => failure", "RingType=Open", c.typed, "pick TORUS", "Esc"}), 0) << Output();
    const std::string out = Output();
    const size_t at = out.find("Select right end point");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_NE(out.find(c.shown, at), std::string::npos) << c.typed << "\n" << out;
  }
}

TEST_F(RingControlTest, ShiabrunilFailuresLeaveNoControl) {
  struct Case {
    const char* what;
    std::vector<std::string> script;
    const char* message;
    size_t curves;
  } cases[] = {
      {"ring off the axis", {"Shiabrunil => failure", "pick TORUS50"}, "Set Ring center.\n", 0},
      {"ring off the axis, sections asked for",
       {"Shiabrunil => failure", "ExractProfileCurve=Yes", "pick TORUS50"},
       "Set Ring center.\n",
       0},
      {"right end left of the centre line",
       {"Shiabrunil => failure", "RingType=Open", "pick TORUS", "-9,0,1.05"},
       "Right end point must be right side from center line",
       0},
      {"left end right of the centre line",
       {"Shiabrunil => failure", "RingType=Open", "pick TORUS", "9,0,1.05", "9,0,-1.05"},
       "Left end point must be left side from center line",
       0},
      {"ring prompt left", {"Shiabrunil => failure", "Esc"}, nullptr, 0},
  };
  for (const Case& c : cases) {
    Host().ClearOutput();
    ASSERT_EQ(Run(c.script), 0) << c.what << "\n" << Output();
    EXPECT_TRUE(Controls().empty()) << c.what;
    EXPECT_EQ(AddedCurves().size(), c.curves) << c.what;
    if (c.message) { EXPECT_TRUE(Contains(c.message)) << c.what << "\n" << Output(); }
  }
}

// ------------------------------------------------------------ Thibreil

TEST_F(RingControlTest, ThibreilFlatControlOnTheFrontFace) {
  struct Case {
    const char* option;
    int count;
  } cases[] = {{nullptr, 6}, {"PointCount=4", 4}};
  for (const Case& c : cases) {
    std::vector<std::string> script = {"Thibreil"};
    if (c.option) script.push_back(c.option);
    script.push_back("pick TORUS");
    ASSERT_EQ(Run(script), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    std::vector<const CRhinoMorphControl*> controls = Controls();
    ASSERT_FALSE(controls.empty());
    const ON_MorphControl* mc = ON_MorphControl::Cast(controls.back()->Geometry());
    ASSERT_TRUE(mc && mc->IsSurfaceControl());
    const ON_NurbsSurface& s = mc->m_surface[ON_MorphControl::current];
    // Periodic round the ring: `count` distinct rows, the cubic's first 3
    // repeated at the end, and no doubled seam row.
    EXPECT_TRUE(s.IsPeriodic(0));
    EXPECT_EQ(s.CVCount(0), c.count + 3);
    for (int i = 0; i < s.CVCount(0); i++)
      for (int k = 0; k < i; k++) {
        ON_3dPoint a, b;
        s.GetCV(i, 0, a);
        s.GetCV(k, 0, b);
        EXPECT_EQ(a.DistanceTo(b) < 1e-9, i - k == c.count) << i << " " << k;
      }
    // Row 0 at the bottom of the ring.
    ON_3dPoint first;
    s.GetCV(0, 0, first);
    EXPECT_NEAR(rfx::AngleFromBottom(first), 0.0, 1e-9);
    EXPECT_EQ(s.CVCount(1), 2);
    EXPECT_EQ(s.Degree(0), 3);
    EXPECT_EQ(s.Degree(1), 1);
    // In the ring's front plane, reaching from inside the hole (7.9) to
    // outside the band (10.1).
    double inner = 1e9, outer = 0;
    for (int i = 0; i < s.CVCount(0); i++)
      for (int j = 0; j < 2; j++) {
        ON_3dPoint p;
        s.GetCV(i, j, p);
        EXPECT_NEAR(p.y, -kMinor, 1e-9);
      }
    for (int k = 0; k <= 40; k++) {
      const double u = s.Domain(0).ParameterAt(k / 40.0);
      inner = std::min(inner, rfx::AxisDistance(s.PointAt(u, s.Domain(1).ParameterAt(0.0))));
      outer = std::max(outer, rfx::AxisDistance(s.PointAt(u, s.Domain(1).ParameterAt(1.0))));
    }
    EXPECT_LT(inner, kMajor - kMinor);
    EXPECT_GT(outer, kMajor + kMinor);
    std::vector<const CRhinoObject*> captives = CaptivesOf(controls.back());
    ASSERT_EQ(captives.size(), 1u);
    EXPECT_EQ(captives[0], Named("TORUS"));
  }
}

// Seen: Thibreil built a clamped 6 x 2 net whose rows 0 and 5 coincided;
// Keiriaram on cv 0,0 and 0,1 moved both seam rows but its fall-off reached
// the neighbour on one side only, so the ring bulged unevenly (lowest y
// -1.747 at -30 degrees against -1.546 at +30). The control is periodic, so
// the bend is symmetric about the moved row at the bottom.
TEST_F(RingControlTest, ThibreilRingBendsSymmetricallyAboutAMovedSeamRow) {
  ASSERT_EQ(Run({"Thibreil", "pick TORUS"}), 0) << Output();
  std::vector<const CRhinoMorphControl*> controls = Controls();
  ASSERT_EQ(controls.size(), 1u);
  CRhinoObjectAttributes named = controls[0]->Attributes();
  named.m_name = L"CTRL";
  ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(controls[0]), named));
  ASSERT_EQ(Run({"PointsOn CTRL", "Keiriaram", "pick CTRL/cv:0,0 CTRL/cv:0,1", "Enter", "1"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const CRhinoObject* ring = Named("TORUS");
  ASSERT_NE(ring, nullptr);
  const ON_Brep* b = ON_Brep::Cast(ring->Geometry());
  ASSERT_NE(b, nullptr);
  // The front of the band (first hit of a ray along +Y through the tube's
  // centre circle) and the hole (rays out from the axis at three heights),
  // at mirrored angles either side of the bottom.
  auto front = [&](double degrees) {
    const double a = degrees * ON_PI / 180.0;
    double lowest = 1e9;
    for (const ON_3dPoint& p : jtest::LineHits(*b, ON_3dPoint(kMajor * std::sin(a), -20, -kMajor * std::cos(a)),
                                               ON_3dVector(0, 1, 0)))
      lowest = std::min(lowest, p.y);
    return lowest;
  };
  EXPECT_LT(front(0.0), -kMinor - 0.5) << "the bottom is pushed forward";
  for (double deg : {10.0, 30.0, 45.0, 60.0, 90.0, 150.0}) {
    EXPECT_NEAR(front(deg), front(-deg), 1e-6) << deg;
    for (double y : {-0.5, 0.0, 0.5})
      EXPECT_NEAR(rfx::HoleRadiusAt(*b, deg, y), rfx::HoleRadiusAt(*b, -deg, y), 1e-6) << deg << " at y " << y;
  }
}

TEST_F(RingControlTest, ThibreilLeavesARingOutOfReachAlone) {
  ASSERT_EQ(Run({"Thibreil => failure", "pick BIG"}), 0) << Output();
  EXPECT_TRUE(Controls().empty());
  EXPECT_TRUE(Contains("リング穴の中心が中央に来るように上向きで配置してください。\n")) << Output();
  ASSERT_EQ(Run({"SelNone", "Thibreil => nothing", "Esc"}), 0) << Output();
  EXPECT_TRUE(Controls().empty());
  // The prompt and the option's value prompt are Japanese in every interface language.
  Host().ClearOutput();
  ASSERT_EQ(Run({"Thibreil => nothing", "PointCount", "5", "Esc"}), 0) << Output();
  EXPECT_TRUE(Contains("編集するリングを選択。コマンドヘルプは'H'キー。")) << Output();
  EXPECT_TRUE(Contains("コントロールポイント数")) << Output();
}

}  // namespace
