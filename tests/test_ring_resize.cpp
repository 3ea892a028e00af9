// Ring resize: the radius probe of an upright ring (kit) and Neizevith, which
// flows a finished ring to another size, carries its set parts along and
// prepares the gap for closing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

#include "kit/rings/ring_maker.h"
#include "kit/rings/ring_probe.h"
#include "rational_fixtures.h"
#include "ring_fixtures.h"
#include "support.h"

namespace {

using jtest::HostTest;

double TightBoxDiagonal(const ON_Brep& b) {
  ON_BoundingBox box;
  b.GetTightBoundingBox(box, false, nullptr);
  return box.Diagonal().Length();
}

// TORUS: hole radius 7.95, outer radius 10.05, y from -1.05 to 1.05.
constexpr double kMajor = 9.0, kMinor = 1.05;

TEST(RingRadiusProbe, FirstTouchOnTheRunsGrid) {
  std::unique_ptr<ON_Brep> torus(rfx::TorusY(kMajor, kMinor));
  std::unique_ptr<ON_Brep> away(rfx::TorusY(kMajor, kMinor, ON_3dVector(50, 0, 0)));
  ASSERT_TRUE(torus && away);
  struct Case {
    const char* what;
    const ON_Brep* ring;
    kit::ProbeRun run;
    kit::ProbeHitRule rule;
    double radius;
    bool hit;
  } cases[] = {
      {"inner run: 7.9 misses the hole of 7.95", torus.get(), kit::kInnerProbe, kit::ProbeHitRule::curves, 8.0, true},
      {"inner run, success required", torus.get(), kit::kInnerProbe, kit::ProbeHitRule::success_and_curves, 8.0, true},
      {"outer run: 10.1 misses the band", torus.get(), kit::kOuterProbe, kit::ProbeHitRule::success_and_curves, 10.0,
       true},
      {"ring off the axis: the last radius", away.get(), kit::kInnerProbe, kit::ProbeHitRule::curves, 14.9, false},
  };
  for (const Case& c : cases) {
    const kit::ProbeHit h = kit::RingRadiusProbe(*c.ring, c.run, 0.001, c.rule);
    EXPECT_NEAR(h.radius, c.radius, 1e-9) << c.what;
    EXPECT_EQ(h.hit, c.hit) << c.what;
    EXPECT_NEAR(h.base.y, -kMinor, 1e-6) << c.what;
    EXPECT_NEAR(h.height, 2 * kMinor, 1e-6) << c.what;
  }
  // The size of a radius undoes RingSizeToRadius.
  for (double size : {10.0, 1.0, 51.4, 0.0, -38.0})
    EXPECT_NEAR(kit::RingSizeFromRadius(kit::RingSizeToRadius(size)), size, 1e-9);
  EXPECT_NEAR(kit::RingSizeFromRadius(8.0), 10.0, 1e-12);
  EXPECT_NEAR(kit::RingSizeFromRadius(14.9), 51.4, 1e-9);
}

// Seen: Thibreil on a band of exact cylinders took 5.7 s, sectioning the
// band with every test cylinder from 5.0 up and from 15.0 down. Each run now
// starts where the ring can first be reached and still stops where the whole
// run would: the first radius on its grid that meets the ring.
//
// The band (tests/support/ring-band.brep): walls of radii 8.23 and 9.87, flat
// sides at y -1.3 and 2.1 (planes trimmed to annuli, reaching the axis
// untrimmed). Inner run: 8.2 stays 0.03 inside the hole, 8.3 crosses the
// band; outer run: 9.9 stays 0.03 outside, 9.8 crosses.
// The free-form ring: a rational NURBS torus about Y (spine 9, tube 0.77)
// stretched by 1.1 along (cos 25, 0, sin 25), a direction between its
// control points. Nearest to the axis across the stretch, 9 - 0.77 = 8.23;
// farthest along it, 1.1 x 9.77 = 10.747. Inner run: 8.3; outer run: 10.8
// stays 0.053 outside, 10.7 crosses.
// Seen: no ring here had a wall that is not nearest the axis at mid-height,
// so a nearest distance taken as f(m) (the h^2 left out) passed every row.
// The tapered ring: its section (8.05, -2) (9.55, -2) (9.55, 2) (8.85, 2)
// revolved about Y, the hole a cone nearest the axis at its lower rim,
// 8.05. From the axis point at mid-height the cone's nearest point lies at
// y = -1.625, r = 8.125 (foot of the perpendicular to the line
// r = 8.05 + 0.2 (y + 2)), 8.286 away: a run that takes that for the
// nearest distance skips 8.1 and 8.2 and reads 8.3. Inner run: 8.1 crosses
// the cone at y = -1.75; outer run: 9.6
// stays 0.05 outside the outer wall, 9.5 crosses.
class RingProbeTest : public HostTest {};

ON_Brep* TaperedRing() {
  ON_3dPointArray section;
  for (const ON_3dPoint& p : {ON_3dPoint(8.05, -2, 0), ON_3dPoint(9.55, -2, 0), ON_3dPoint(9.55, 2, 0),
                              ON_3dPoint(8.85, 2, 0), ON_3dPoint(8.05, -2, 0)})
    section.Append(p);
  return rfx::RevolvedAboutY(new ON_PolylineCurve(section));
}

TEST_F(RingProbeTest, EachRunStopsAtTheFirstStepThatReachesTheRing) {
  const CRhinoObject* band = ImportNamed("ring-band.brep", "BAND");
  ASSERT_TRUE(band);
  const double a = 25 * ON_PI / 180;
  ON_NurbsSurface torus = wfx::ThirdsTorus(wfx::Frame(ON_3dPoint(0, 0, 0), ON_3dVector(0, 1, 0)), 9.0, 0.77);
  const ON_Plane stretch(ON_3dPoint(0, 0, 0), ON_3dVector(std::cos(a), 0, std::sin(a)), ON_3dVector(0, 1, 0));
  ASSERT_TRUE(torus.Transform(ON_Xform::ScaleTransformation(stretch, 1.1, 1.0, 1.0)));
  std::unique_ptr<ON_Brep> free_form(torus.BrepForm());
  ASSERT_TRUE(free_form);
  std::unique_ptr<ON_Brep> tapered(TaperedRing());
  ASSERT_TRUE(tapered);
  struct Case {
    const char* what;
    const ON_Brep* ring;
    kit::ProbeRun run;
    double radius;
    double ymin, height;
  } cases[] = {
      {"band, inner run", ON_Brep::Cast(band->Geometry()), kit::kInnerProbe, 8.3, -1.3, 3.4},
      {"band, outer run", ON_Brep::Cast(band->Geometry()), kit::kOuterProbe, 9.8, -1.3, 3.4},
      {"free-form ring, inner run", free_form.get(), kit::kInnerProbe, 8.3, -0.77, 1.54},
      {"free-form ring, outer run", free_form.get(), kit::kOuterProbe, 10.7, -0.77, 1.54},
      {"tapered ring, inner run", tapered.get(), kit::kInnerProbe, 8.1, -2.0, 4.0},
      {"tapered ring, outer run", tapered.get(), kit::kOuterProbe, 9.5, -2.0, 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.ring);
    for (kit::ProbeHitRule rule : {kit::ProbeHitRule::curves, kit::ProbeHitRule::success_and_curves}) {
      const kit::ProbeHit h = kit::RingRadiusProbe(*c.ring, c.run, 0.001, rule);
      EXPECT_TRUE(h.hit);
      EXPECT_NEAR(h.radius, c.radius, 1e-9);
      EXPECT_NEAR(h.base.y, c.ymin, 1e-6);
      EXPECT_NEAR(h.height, c.height, 1e-6);
    }
  }
}

// Seen: the cluster ring of size 14 (a band united with a dome of seven
// seats and their pins, one solid; hole radius 8.64 to 8.67) was offered
// 51.4, the probe's no-hit value: every test cylinder's intersection failed
// on the dome's faces, so no cylinder met the ring. The first radius on the
// 0.1 grid at or past 8.67 is 8.7 (8.6 stays inside the hole), size
// (8.7 - 6) x 6 - 2 = 14.2.
TEST_F(RingProbeTest, FindsTheHoleOfARingJoinedToItsHead) {
  const CRhinoObject* cluster = OpenNamed("cluster-ring-of-size-14.jcd", "RING");
  ASSERT_TRUE(cluster);
  const kit::ProbeHit h = kit::RingRadiusProbe(*ON_Brep::Cast(cluster->Geometry()), kit::kInnerProbe, 0.001);
  EXPECT_TRUE(h.hit);
  EXPECT_NEAR(h.radius, 8.7, 1e-9);
  ASSERT_EQ(Run({"Neizevith => nothing", "pick RING", "Enter", "Esc"}), 0) << Output();
  EXPECT_NE(Output().find("Base size <14.2>"), std::string::npos) << Output();
}

class NeizevithTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    std::unique_ptr<ON_Brep> torus(rfx::TorusY(kMajor, kMinor));
    AddNamed("TORUS", *torus);
    AddBox("SET", ON_3dPoint(-0.5, -0.5, 10.5), ON_3dPoint(0.5, 0.5, 11.5));
    for (const CRhinoObject* o : Live()) m_fixtures.insert(o);
    m_torus = Named("TORUS");
    m_set = Named("SET");
  }
  bool IsLive(const CRhinoObject* o) const {
    for (const CRhinoObject* l : Live())
      if (l == o) return true;
    return false;
  }
  std::vector<CRhinoObject*> Added() const {
    std::vector<CRhinoObject*> out;
    for (CRhinoObject* o : Live())
      if (!m_fixtures.count(o)) out.push_back(o);
    return out;
  }
  std::vector<const ON_Curve*> AddedCurves() const {
    std::vector<const ON_Curve*> out;
    for (CRhinoObject* o : Added())
      if (const ON_Curve* c = ON_Curve::Cast(o->Geometry())) out.push_back(c);
    return out;
  }
  bool Contains(const std::string& what) const { return Output().find(what) != std::string::npos; }
  std::set<const CRhinoObject*> m_fixtures;
  const CRhinoObject* m_torus = nullptr;
  const CRhinoObject* m_set = nullptr;
};

// Sizes 10 -> 8: r0 = 8, r1 = 23/3. The wedge spans 2 pi (r0 - r1) = 2 pi / 3
// of the base circle each side of the bottom (15 degrees); without stretching
// the band ends close in to pi / 23 either side of the bottom.
const double kR1 = 23.0 / 3.0;
const double kEndAngle = 180.0 / 23.0;

TEST_F(NeizevithTest, ResizesTheRingAndCarriesTheSetPart) {
  ASSERT_EQ(Run({"Neizevith", "pick TORUS", "pick SET", "Enter", "Enter", "8"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_NE(Output().find("Base size"), std::string::npos) << "the measured size 10 is offered";
  EXPECT_FALSE(IsLive(m_torus)) << "Copy No: the picked ring is gone";
  EXPECT_FALSE(IsLive(m_set)) << "the picked set part gave way to the moved one";

  std::vector<CRhinoObject*> added = Added();
  std::vector<const CRhinoObject*> breps, curves;
  for (const CRhinoObject* o : added) (ON_Brep::Cast(o->Geometry()) ? breps : curves).push_back(o);
  ASSERT_EQ(breps.size(), 2u) << "one resized piece and the moved set part";

  // The set part: the top of the ring moved in by r0 - r1, its shape and turn kept.
  const CRhinoObject* set = nullptr;
  const CRhinoObject* piece = nullptr;
  for (const CRhinoObject* o : breps) (o->Attributes().m_name == L"SET" ? set : piece) = o;
  ASSERT_TRUE(set && piece);
  ON_BoundingBox sb;
  set->Geometry()->GetTightBoundingBox(sb);
  EXPECT_NEAR(sb.Center().x, 0.0, 1e-6);
  EXPECT_NEAR(sb.Center().y, 0.0, 1e-6);
  EXPECT_NEAR(sb.Center().z, 10.0 + 2.0 / 3.0, 1e-6);
  const ON_3dVector extent = sb.Diagonal();
  EXPECT_NEAR(extent.x, 1.0, 1e-6);
  EXPECT_NEAR(extent.y, 1.0, 1e-6);
  EXPECT_NEAR(extent.z, 1.0, 1e-6);

  // The resized piece keeps the ring's attributes; its hole follows the new size.
  EXPECT_EQ(piece->Attributes().m_name, ON_wString(L"TORUS"));
  const ON_Brep& ring = *ON_Brep::Cast(piece->Geometry());
  for (double deg : {180.0, 90.0, -90.0, 135.0, -45.0})
    EXPECT_NEAR(rfx::HoleRadiusAt(ring, deg), kR1 - 0.05, 0.1) << deg;
  EXPECT_LT(rfx::HoleRadiusAt(ring, 0.0), 0.0) << "open at the bottom";

  // Exactly the four gap curves, selected: two borders and two rails.
  ASSERT_EQ(curves.size(), 4u);
  int borders = 0, rails = 0;
  for (const CRhinoObject* o : curves) {
    EXPECT_TRUE(o->IsSelected());
    const ON_Curve& c = *ON_Curve::Cast(o->Geometry());
    const std::vector<ON_3dPoint> pts = rfx::Samples(c);
    if (c.IsClosed()) {
      // A border: the tube's circle at a band end (only its control points
      // are carried by the flow, so it is a circle to a few thousandths).
      borders++;
      const ON_3dPoint centre = rfx::BoxCentre(pts);
      EXPECT_NEAR(rfx::AxisDistance(centre), kR1 + 1.0, 5e-3);
      EXPECT_NEAR(centre.y, 0.0, 1e-3);
      EXPECT_NEAR(std::fabs(rfx::AngleFromBottom(centre)), kEndAngle, 1e-3);
      EXPECT_LT(rfx::CircleDeviation(pts, centre, kMinor), 5e-3);
      for (const ON_3dPoint& p : pts) EXPECT_NEAR(std::fabs(rfx::AngleFromBottom(p)), kEndAngle, 1e-3);
    } else {
      // A rail on the cylinder of radius r1 + 0.6 below z = 0.
      rails++;
      for (const ON_3dPoint& p : pts) {
        EXPECT_NEAR(rfx::AxisDistance(p), kR1 + 0.6, 1e-3);
        EXPECT_LT(p.z, 1e-6);
      }
    }
  }
  EXPECT_EQ(borders, 2);
  EXPECT_EQ(rails, 2);
  int selected = 0;
  for (const CRhinoObject* o : Live()) selected += o->IsSelected() ? 1 : 0;
  EXPECT_EQ(selected, 4);
}

// Seen: from size 10 to 11 both borders landed on the +X side (+4.38 and
// +2.97 degrees) and the hole dipped to 7.87, because points just before the
// base circle's seam took its start as their closest point. The ring is
// symmetric about the YZ plane, so the flow must be too: the borders mirror
// each other about the bottom, and the hole lies 0.05 inside the new circle
// (the probe reads 8.0 on a hole of 7.95) all round the band, to the few
// hundredths that carrying only the control points allows.
TEST_F(NeizevithTest, BordersStaySymmetricAboutTheBottomForAnyNewSize) {
  for (const char* size : {"11", "9.5", "6", "14"}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(Run({"Neizevith", "pick TORUS", "Enter", "Enter", size}), 0) << Output();
    ASSERT_EQ(LastResult(), CRhinoCommand::success) << Output();
    const double r1 = (std::atof(size) + 2.0) / 6.0 + 6.0;  // (size + 2) / 6 + 6: 11 -> 8.1667
    std::vector<double> angles;
    const ON_Brep* ring = nullptr;
    for (CRhinoObject* o : Added()) {
      if (const ON_Brep* b = ON_Brep::Cast(o->Geometry())) ring = b;
      const ON_Curve* c = ON_Curve::Cast(o->Geometry());
      if (!c || !c->IsClosed()) continue;
      ON_3dVector sum(0, 0, 0);
      const std::vector<ON_3dPoint> pts = rfx::Samples(*c);
      for (const ON_3dPoint& p : pts) sum += ON_3dVector(p);
      angles.push_back(rfx::AngleFromBottom(ON_3dPoint(sum / (double)pts.size())) * ON_PI / 180.0);
    }
    ASSERT_EQ(angles.size(), 2u);
    EXPECT_LT(angles[0] * angles[1], 0.0) << "one border each side of the bottom";
    EXPECT_NEAR(angles[0] + angles[1], 0.0, 1e-6);
    ASSERT_NE(ring, nullptr);
    const double end = std::fabs(angles[0]) * 180.0 / ON_PI;
    for (double deg : {end + 1.0, end + 10.0, 90.0, 180.0, -90.0, -end - 10.0, -end - 1.0})
      EXPECT_NEAR(rfx::HoleRadiusAt(*ring, deg), r1 - 0.05, 0.05) << deg;
    ASSERT_EQ(Run({"Undo"}), 0) << Output();
    ASSERT_TRUE(IsLive(m_torus));
  }
}

// Seen: the resized hole lay off the new size's circle by up to 0.109 (size
// 10 to 6, at +-130 degrees from the bottom), 0.095 (10 to 14) and 0.025 (10
// to 11), because only the torus's own control points were carried by the
// flow. A ring whose hole is exactly size 10 (radius 8) must come out with
// its hole within 0.01 of the new size's radius, (N + 2) / 6 + 6, all round
// the band.
TEST_F(NeizevithTest, TheHoleLandsOnTheNewSizesCircle) {
  std::unique_ptr<ON_Brep> ring10(rfx::TorusY(8.0 + kMinor, kMinor));  // hole radius 8: size 10
  AddNamed("RING10", *ring10);
  m_fixtures.insert(Named("RING10"));
  for (const char* size : {"6", "7.5", "9", "11", "12.5", "14"}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(Run({"Neizevith", "pick RING10", "Enter", "10", size}), 0) << Output();
    ASSERT_EQ(LastResult(), CRhinoCommand::success) << Output();
    const double r1 = (std::atof(size) + 2.0) / 6.0 + 6.0;
    const ON_Brep* ring = nullptr;
    for (CRhinoObject* o : Added())
      if (const ON_Brep* b = ON_Brep::Cast(o->Geometry())) ring = b;
    ASSERT_NE(ring, nullptr);
    // The gap closes in to at most 16.4 degrees either side of the bottom
    // (size 6: the wedge 2 pi (8 - 7.333) = 4.19 long, on the new circle
    // 4.19 / 2 / 7.333 rad); every 2.5 degrees from 20 round to the top.
    for (double deg = 20.0; deg <= 180.0; deg += 2.5)
      for (double side : {1.0, -1.0})
        for (double y : {-0.5, 0.0, 0.5}) {
          // Off the tube's middle the hole is round too: the tube circle
          // (centre r + 1.05, radius 1.05) at height y.
          const double expected = r1 + kMinor - std::sqrt(kMinor * kMinor - y * y);
          EXPECT_NEAR(rfx::HoleRadiusAt(*ring, side * deg, y), expected, 0.01) << side * deg << " at y " << y;
        }
    ASSERT_EQ(Run({"Undo"}), 0) << Output();
    ASSERT_TRUE(IsLive(Named("RING10")));
  }
}

TEST_F(NeizevithTest, CopyKeepsTheRingAndItsSetParts) {
  ASSERT_EQ(Run({"Neizevith", "Copy=Yes", "pick TORUS", "pick SET", "Enter", "Enter", "8"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  ASSERT_TRUE(IsLive(m_torus));
  ASSERT_TRUE(IsLive(m_set));
  ON_BoundingBox sb;
  m_set->Geometry()->GetTightBoundingBox(sb);
  EXPECT_NEAR(sb.Center().z, 11.0, 1e-9) << "the original stays where it was";
  EXPECT_EQ(Added().size(), 6u) << "resized piece, moved set part, two rails, two borders";
}

TEST_F(NeizevithTest, EndsWithoutChangingTheDocument) {
  std::unique_ptr<ON_Brep> away(rfx::TorusY(kMajor, kMinor, ON_3dVector(50, 0, 0)));
  AddNamed("TORUS50", *away);
  m_fixtures.insert(Named("TORUS50"));
  struct Case {
    const char* what;
    std::vector<std::string> script;
    const char* message;
  } cases[] = {
      {"equal sizes: no wedge", {"Neizevith => nothing", "pick TORUS", "Enter", "10", "10"}, nullptr},
      {"negative base size", {"Neizevith => failure", "pick TORUS", "Enter", "-1"}, nullptr},
      {"negative new size", {"Neizevith => failure", "pick TORUS", "Enter", "Enter", "-0.5"}, nullptr},
      {"new size left", {"Neizevith => nothing", "pick TORUS", "Enter", "Enter", "Esc"}, nullptr},
      {"ring prompt left", {"Neizevith => failure", "Esc"}, nullptr},
      {"ring off the axis: the cut misses",
       {"Neizevith => failure", "pick TORUS50", "Enter", "Enter", "50"},
       "リング穴の中心が中央に来るように上向きで配置してください。\n"},
  };
  for (const Case& c : cases) {
    Host().ClearOutput();
    ASSERT_EQ(Run(c.script), 0) << c.what << "\n" << Output();
    EXPECT_TRUE(Added().empty()) << c.what;
    EXPECT_TRUE(IsLive(m_torus)) << c.what;
    EXPECT_TRUE(IsLive(m_set)) << c.what;
    if (c.message) { EXPECT_TRUE(Contains(c.message)) << c.what << "\n" << Output(); }
  }
  // The ring off the axis is offered the size of the probe's last radius.
  Host().ClearOutput();
  ASSERT_EQ(Run({"Neizevith => nothing", "pick TORUS50", "Enter", "Esc"}), 0) << Output();
  EXPECT_TRUE(Contains("51.4")) << Output();
}

// A resize that fails at its gap curves leaves the document as it was, byte
// for byte when saved.
// Seen: the cluster ring of size 14 resized from the offered 51.4 (radius
// 14.9) to 16 (radius 9) left a 7.7 mm lump in the document, said "Failed to
// make the gap curves." and failed; with the rails outside the band the
// resized torus stayed after the failure.
TEST_F(NeizevithTest, AFailedGapLeavesTheDocumentAsItWas) {
  struct Case {
    const char* what;
    const char* file;  // opened from tests/support; null: the torus and its set part
    std::vector<std::string> script;
  } cases[] = {
      {"rails outside the band: the rail cylinder never meets the resized ring",
       nullptr,
       {"Neizevith => failure", "pick TORUS", "Enter", "OffsetDistanceOfRailCurve=5", "Enter", "8"}},
      {"a base size far from the ring's: 51.4 -> 16",
       "cluster-ring-of-size-14.jcd",
       {"Neizevith => failure", "pick RING", "Enter", "51.4", "16"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file) ASSERT_TRUE(OpenNamed(c.file, "RING"));
    const std::string before = PublicDir() + "/before.jcd", after = PublicDir() + "/after.jcd";
    const std::vector<CRhinoObject*> live = Live();
    ASSERT_EQ(Run({("Save " + before).c_str()}), 0) << Output();
    Host().ClearOutput();
    ASSERT_EQ(Run(c.script), 0) << Output();
    EXPECT_TRUE(Contains("Failed to make the gap curves.\n")) << Output();
    EXPECT_EQ(Live(), live);
    ASSERT_EQ(Run({("Save " + after).c_str()}), 0) << Output();
    EXPECT_TRUE(jtest::FileBytes(before) == jtest::FileBytes(after)) << "the saved document changed";
  }
}

TEST_F(NeizevithTest, JapaneseNamesAndTheLowestRailOffset) {
  // Under Japanese the rail offset is the option "OffsetDistance"; at its
  // lower limit the rails lie 0.1 outside the new hole.
  ASSERT_EQ(Run({"Language 1041", "Neizevith", "pick TORUS", "Enter", "OffsetDistance=0.1", "Enter", "8"}), 0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Contains("リサイズするリングを選択。コマンドヘルプは'H'キー。")) << Output();
  EXPECT_TRUE(Contains("ベースのリングサイズ")) << Output();
  int rails = 0;
  for (const ON_Curve* c : AddedCurves()) {
    if (c->IsClosed()) continue;
    rails++;
    for (const ON_3dPoint& p : rfx::Samples(*c)) EXPECT_NEAR(rfx::AxisDistance(p), kR1 + 0.1, 1e-3);
  }
  EXPECT_EQ(rails, 2);
}

// Everyday rings of the shared fixtures, each resized whole: the hole on the
// new size's circle, (N + 2) / 6 + 6, within 0.001 all round the band (away
// from the gap), and the stone on the ring's new top.
// Seen: the round wire with a stone hole on its torus seam, 13 -> 19: "the
// shape check finds faults in it" (the NURBS conversion ran one curve of
// the tube's seam across the period), nothing made; the round wire of size
// 13 offered 13.6 (the cylinder tangent to its hole along the inner
// equator was not counted) and 13.6 -> 19 gave 9.40 for 9.5; the D ring of
// size 25 with a stone, 25 -> 8: the band thrown away and the wedge kept
// (its box is the larger past a quarter of the radius).
// Seen: the closed ring Taifeikirk makes from a flat 1.2 x 3 section (one
// surface, its seam across the band at the bottom, a crease at each corner
// of the section), 13 -> 12 and the other sizes below: "The ring could not
// be resized." The wedge's cut stopped at the section's first corner (the
// bilinear cutter sectioned as a free-form surface cut the corners) and,
// growing, where the cut lies near the ring's seam.
// One row for each way of cutting: growing, the cut lies 0.1 either side of
// the bottom whatever the new size, so one growing row stands for all; the
// shrinking rows cut beside the seam (13 -> 12, 7 degrees), across the
// corners away from it (25 -> 20, 28) and past a quarter of the radius
// (25 -> 12, 74); the flat band with the stone hole holds every face of the
// plain one.
TEST_F(NeizevithTest, EverydayRingsResizeWhole) {
  struct Case {
    const char* what;
    const char* file;  // in tests/support (a .jcd is opened); null: the ring Taifeikirk makes at the base size
    const char* base;  // typed; null takes the size offered
    double base_size, new_size;
    double hole_y;     // where across the band the hole is nearest the axis
    double wall;       // the hole's wall: 0 a round wire (nearest at hole_y alone), else its half width
    bool stone;
  } cases[] = {
      {"round wire, stone hole on the seam, 13 -> 19", "round-wire-ring-with-a-stone-hole-on-its-seam.brep", "13",
       13, 19, 0.0, 0.0, false},
      {"round wire of size 13, the size offered, -> 19", "round-wire-ring-of-size-13.brep", nullptr, 13, 19, 0.0, 0.0,
       false},
      {"D ring of size 25 with a stone, -> 8", "d-section-ring-of-size-25.brep", "25", 25, 8, 0.0, 1.1, true},
      {"flat band of size 25 with a stone hole, -> 8", "flat-band-of-size-25-with-a-stone-hole.brep", "25", 25, 8, 0.0,
       1.1, false},
      {"flat section of size 13, -> 12", "flat-section-ring-of-size-13.jcd", "13", 13, 12, 0.0, 1.4, false},
      {"flat section of size 13, -> 20", "flat-section-ring-of-size-13.jcd", "13", 13, 20, 0.0, 1.4, false},
      {"flat section of size 25, -> 12", nullptr, "25", 25, 12, 0.0, 1.4, false},
      {"flat section of size 25, -> 20", nullptr, "25", 25, 20, 0.0, 1.4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (CRhinoObject* o : Live()) Doc().DeleteObject(o, true, true);
    m_fixtures.clear();
    const std::string file = c.file ? c.file : "";
    const bool opened = file.size() > 4 && file.substr(file.size() - 4) == ".jcd";
    const bool fitted = opened || !c.file;  // Taifeikirk's
    if (opened) {
      ASSERT_TRUE(OpenNamed(c.file, "RING"));
    } else if (c.file) {
      ASSERT_TRUE(ImportNamed(c.file, "RING"));
    } else {
      // Taifeikirk's closed ring from the flat section: a 1.2 x 3 rectangle,
      // straight, at the base size.
      const std::string size = "dialog set 10008 \"" + std::to_string((int)c.base_size) + "\"";
      ASSERT_EQ(Run({"Polyline", "20,5,0", "21.2,5,0", "21.2,8,0", "20,8,0", "20,5,0", "SelAll", "Taifeikirk",
                     "dialog click 10005", "dialog set 10009 \"1\"", size.c_str(), "dialog click 10002",
                     "dialog close", "SelNone"}),
                0)
          << Output();
      std::vector<CRhinoObject*> rings;
      for (CRhinoObject* o : Live()) {
        if (ON_Brep::Cast(o->Geometry())) rings.push_back(o);
        else Doc().DeleteObject(o, true, true);
      }
      ASSERT_TRUE(NameTheOne(rings, "Taifeikirk", "RING"));
    }
    if (c.stone) { ASSERT_TRUE(ImportNamed("stone-on-top-of-the-d-section-ring.brep", "STONE")); }
    for (const CRhinoObject* o : Live()) m_fixtures.insert(o);
    const std::unique_ptr<ON_Brep> source(new ON_Brep(*ON_Brep::Cast(Named("RING")->Geometry())));
    Host().ClearOutput();
    std::vector<std::string> script = {"Neizevith", "pick RING", c.stone ? "pick STONE" : "Enter"};
    if (c.stone) script.push_back("Enter");
    script.push_back(c.base ? c.base : "Enter");
    script.push_back(std::to_string((int)c.new_size));
    ASSERT_EQ(Run(script), 0) << Output();
    ASSERT_EQ(LastResult(), CRhinoCommand::success) << Output();
    char offered[64];
    std::snprintf(offered, sizeof offered, "Base size <%g>", c.base_size);
    if (!c.base) { EXPECT_TRUE(Contains(offered)) << Output(); }
    const double r0 = (c.base_size + 2) / 6 + 6, r1 = (c.new_size + 2) / 6 + 6;
    const ON_Brep* ring = nullptr;
    const CRhinoObject* stone = nullptr;
    for (CRhinoObject* o : Added()) {
      const ON_Brep* b = ON_Brep::Cast(o->Geometry());
      if (!b) continue;
      if (o->Attributes().m_name == L"STONE") stone = o;
      else {
        EXPECT_EQ(ring, nullptr) << "one resized band";
        ring = b;
      }
    }
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->IsValid());
    // The gap: the wedge's arc d each side of the bottom of the base
    // circle, on the new circle d / r1 either side when it shrinks.
    const double d = r1 < r0 ? 2 * ON_PI * (r0 - r1) : 0.1;
    const double gap = (r1 < r0 ? d / r1 : (d + 2 * ON_PI * (r1 - r0)) / r1) * 180 / ON_PI;
    for (double deg = gap + 3; deg <= 180.0; deg += (180.0 - gap - 3) / 48)
      for (double side : {1.0, -1.0})
        for (double y : {c.hole_y - c.wall, c.hole_y, c.hole_y + c.wall}) {
          if (c.wall == 0.0 && y != c.hole_y) continue;
          // The flow keeps arc lengths from the top: a point at angle t
          // from the top of the base circle lands t r0 / r1 from the new
          // top, as far inside (or outside) the circle as it was. Taifeikirk's
          // rings are not round to the thousandth (their rail is fitted
          // through points of the circle): the hole is held to what it was.
          const double was = rfx::HoleRadiusAt(*source, side * (180.0 - (180.0 - deg) * r1 / r0), y);
          EXPECT_NEAR(rfx::HoleRadiusAt(*ring, side * deg, y), r1 + (was - r0), 0.001) << side * deg << " at y " << y;
          EXPECT_NEAR(was, r0, fitted ? 0.005 * r0 : 0.001) << "the ring as made, " << side * deg << " at y " << y;
        }
    if (c.stone) {
      // The stone (a ball of radius 0.5 centred on the top of the band, at
      // 11.7 = r0 + 1.2) now on the new top, r1 + 1.2, the same ball.
      ASSERT_NE(stone, nullptr);
      ON_BoundingBox sb;
      stone->Geometry()->GetTightBoundingBox(sb);
      EXPECT_NEAR(sb.Center().x, 0.0, 1e-6);
      EXPECT_NEAR(sb.Center().z, r1 + 1.2, 1e-6);
      EXPECT_NEAR(sb.Diagonal().x, 1.0, 1e-6);
      EXPECT_NEAR(sb.Diagonal().z, 1.0, 1e-6);
    }
  }
}

// A resize that cannot be made leaves the ring where it was, with a line.
// Seen: the flat-section ring of size 13 (one closed surface), 13 -> 12:
// "Failed to make the gap curves." and the document held no object (the cut
// left the wedge joined to the band, which was thrown away with it). That
// ring now resizes (above); here a plate under the hole, which the wedge's
// half-planes (twice the base radius long) slit without parting it.
TEST_F(NeizevithTest, AFailedResizeLeavesTheRing) {
  const CRhinoObject* plate =
      AddPlane("PLATE", ON_Plane(ON_3dPoint(0, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 0, 1)), {-3, 3}, {-20, -16});
  ASSERT_TRUE(plate);
  m_fixtures.insert(plate);
  const size_t before = Live().size();
  ASSERT_EQ(Run({"SelNone", "Neizevith => failure", "pick PLATE", "Enter", "13", "12"}), 0) << Output();
  EXPECT_TRUE(Contains("The ring could not be resized.\n")) << Output();
  EXPECT_EQ(Live().size(), before);
  EXPECT_TRUE(IsLive(plate));
  EXPECT_TRUE(Added().empty());
}

// Seen: the round wire of size 13 picked as the ring and again among its
// set parts, 13 -> 16: a whole unresized copy of the ring was added 0.5 off
// the axis, with success. The ring is left out of its parts with a line;
// the resize is made as without it. Undo gives the saved document back byte
// for byte, and with Copy=Yes the ring stays as it was stored.
TEST_F(NeizevithTest, TheRingIsLeftOutOfItsOwnPartsAndStaysAsStored) {
  for (CRhinoObject* o : Live()) Doc().DeleteObject(o, true, true);
  m_fixtures.clear();
  const CRhinoObject* ring = ImportNamed("round-wire-ring-of-size-13.brep", "RING");
  ASSERT_TRUE(ring);
  m_fixtures.insert(ring);
  const std::string before = PublicDir() + "/before.jcd", after = PublicDir() + "/after.jcd";
  ASSERT_EQ(Run({("Save " + before).c_str()}), 0) << Output();
  for (const char* copy : {"Copy=No", "Copy=Yes"}) {
    SCOPED_TRACE(copy);
    Host().ClearOutput();
    ASSERT_EQ(Run({"Neizevith => success", copy, "pick RING", "pick RING", "Enter", "13", "16"}), 0) << Output();
    EXPECT_TRUE(Contains("The ring is not one of its own set parts: it is left out of them.\n")) << Output();
    std::vector<const ON_Brep*> breps;
    for (CRhinoObject* o : Added())
      if (const ON_Brep* b = ON_Brep::Cast(o->Geometry())) breps.push_back(b);
    ASSERT_EQ(breps.size(), 1u) << "the resized band alone";
    // The hole on size 16's circle, (16 + 2) / 6 + 6 = 9, at the top.
    EXPECT_NEAR(rfx::HoleRadiusAt(*breps[0], 180.0), 9.0, 0.001);
    EXPECT_EQ(IsLive(ring), std::string(copy) == "Copy=Yes");
    ASSERT_EQ(Run({"Undo", ("Save " + after).c_str()}), 0) << Output();
    EXPECT_TRUE(jtest::FileBytes(before) == jtest::FileBytes(after)) << "Undo did not give the saved document back";
  }
}

// Seen: a band that a resize from 10 to 20 left open at the bottom
// (ring-resized-from-10-to-20.jcd: the band #2, its set parts #3 to #8),
// resized again from 20 to 10: the band came out right, but beside it a
// one-face scrap of the old band's skin, about 5.4 long, lay in the new gap
// (on the other side from the offered 20.2). The wedge's cut parts a piece
// of the band off each side of the old gap; both go, and one band is left.
TEST_F(NeizevithTest, ASecondResizeOfAnOpenBandLeavesOneBand) {
  const std::string file = std::string(JCAD_SOURCE_DIR) + "/tests/support/ring-resized-from-10-to-20.jcd";
  for (const char* base : {"20", "Enter"}) {
    SCOPED_TRACE(base);
    ASSERT_EQ(Run({("Open " + file).c_str()}), 0) << Output();
    const std::vector<CRhinoObject*> opened = Live();
    ASSERT_EQ(Run({"Neizevith => success", "pick #2", "pick #3 #4 #5 #6 #7 #8", "Enter", base, "10"}), 0) << Output();
    std::vector<const ON_Brep*> added;
    for (CRhinoObject* o : Live())
      if (std::find(opened.begin(), opened.end(), o) == opened.end())
        if (const ON_Brep* b = ON_Brep::Cast(o->Geometry())) added.push_back(b);
    ASSERT_EQ(added.size(), 7u) << "one band and its six parts";
    // The band: the one whose hole the probe finds; on size 10's circle,
    // radius (10 + 2) / 6 + 6 = 8, which the 0.1 grid reads as 8.0 (the
    // offered 20.2 leaves it 8 + (9.667 - 9.7) = 7.967 from the axis).
    const ON_Brep* band = added[0];
    for (const ON_Brep* b : added)
      if (TightBoxDiagonal(*b) > TightBoxDiagonal(*band)) band = b;
    const kit::ProbeHit h = kit::RingRadiusProbe(*band, kit::kInnerProbe, Doc().AbsoluteTolerance());
    EXPECT_TRUE(h.hit);
    EXPECT_NEAR(h.radius, 8.0, 1e-9);
  }
}

}  // namespace
