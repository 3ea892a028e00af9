// Ring sizes: the published size, finger-hole cylinders and ring-size
// circles (kit), Zunirk, Kluklishel, Kaibrial and Diaduskelt, and the
// control-point fits Gradusous, Chirageilt, Reirein and Nilairouth.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>

#include "grip_fixtures.h"
#include "kit/rings/ring_size.h"
#include "rational_fixtures.h"
#include "support.h"

namespace {

using gfx::ControlPoint;
using jtest::HostTest;

// Inner radii of the Japanese ring-size table: 13.0 mm across at size 1 and
// one third of a millimetre more per size.
const double kR0 = 19.0 / 3.0;   // size 0
// From the table the inner radius is (38 + size) / 6 mm. Size 10 gives 48 / 6 = 8, size 22 gives
// 10 and size 52 gives 15. Size -38 gives 0, which is the size without a radius that the failure
// tests type.
const double kR10 = 8.0;         // size 10
const double kR12 = 25.0 / 3.0;  // size 12
const double kTol = 1e-9;

// Appends each value as its 8 in-memory bytes, back to back, in the layout the ring-info reader
// takes apart. Doubles({12, -1}) is 16 bytes, and substr can cut a result short of a whole value.
std::string Doubles(std::initializer_list<double> values) {
  std::string bytes;
  for (double v : values) bytes.append(reinterpret_cast<const char*>(&v), 8);
  return bytes;
}

// Degrees 2 x 1, clamped, with the given 3 x 2 control points.
ON_NurbsSurface Net3x2(const ON_3dPoint (&cv)[3][2]) {
  // A clamped knot vector with no interior knots has CV count + degree - 1 entries: four across
  // the three rows of degree 2, and two across the two columns of degree 1.
  ON_NurbsSurface s(3, false, 3, 2, 3, 2);
  s.m_knot[0] = {0, 0, 1, 1};
  s.m_knot[1] = {0, 1};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 2; j++) s.SetCV(i, j, cv[i][j]);
  return s;
}

// Rows at x = 10, 8.3 and 7, columns at y = -1 and 1.
ON_NurbsSurface Plate3() {
  // With size 10 (radius 8) the rows lie 2 outside, 0.3 outside and 1 inside the circle. The
  // Gradusous and Chirageilt expectations depend on these distances.
  const double x[3] = {10, 8.3, 7};
  ON_3dPoint cv[3][2];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 2; j++) cv[i][j] = ON_3dPoint(x[i], 2 * j - 1, 0);
  return Net3x2(cv);
}

// Rows at y = -1, 0 and 1, columns at x = 7 and 9.
ON_NurbsSurface Ring3() {
  // The columns at x = 7 and 9 lie inside and outside the size-12 radius 25/3 ≈ 8.33, and inside
  // and outside the widened 8.53. Each fit case can therefore move one column and leave the other.
  ON_3dPoint cv[3][2];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 2; j++) cv[i][j] = ON_3dPoint(7 + 2 * j, i - 1, 0);
  return Net3x2(cv);
}

ON_NurbsCurve Crv3() {
  // Four points on the line y = 7, z = 4, x from 3 to 6. In XZ the first lies 5 from the Y axis
  // and the last sqrt(52).
  ON_NurbsCurve c(3, false, 4, 4);
  c.m_knot = {0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 4; i++) c.SetCV(i, ON_3dPoint(3 + i, 7, 4));
  return c;
}

// Fills the document with the named objects the command scripts pick. It keeps their ids so that
// Added() reports only what a command created.
class RingSizeTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    gfx::AddSurface(Doc(), "PLATE3", Plate3());
    gfx::AddSurface(Doc(), "RING3", Ring3());
    gfx::AddNamed(Doc(), "CRV3", Crv3());
    AddCircle("PROF", ON_3dPoint(3, 0, 0), 1);
    AddCircle("CIRC4", ON_3dPoint(10, 5, 0), 2);
    AddLine("LINEH", ON_3dPoint(0, 0, 0), ON_3dPoint(4, 0, 0));
    // Taken once every fixture is in, so each object present at this point is left out of Added().
    for (const CRhinoObject* o : Live()) m_fixtures.insert(o->ModelObjectId());
  }
  // Writes the file from which the ring commands read the size they offer.
  void WriteRingInfo(const std::string& bytes) { jtest::WriteBytes(PublicDir() + "/QD_3Info", bytes); }
  bool Contains(const std::string& text) const { return Output().find(text) != std::string::npos; }
  // Live objects that are not fixtures, in document order.
  std::vector<CRhinoObject*> Added() const {
    std::vector<CRhinoObject*> out;
    for (CRhinoObject* o : Live())
      if (!m_fixtures.count(o->ModelObjectId())) out.push_back(o);
    return out;
  }
  // Tight box of the object's geometry, used to compare shapes after a command has run.
  static ON_BoundingBox Box(const CRhinoObject* o) {
    ON_BoundingBox b;
    o->Geometry()->GetTightBoundingBox(b);
    return b;
  }
  // Null when the geometry is not a curve; callers assert on it before use.
  static const ON_Curve* CurveOf(const CRhinoObject* o) { return ON_Curve::Cast(o->Geometry()); }

  std::set<ON_UUID> m_fixtures;
};

// Compares coordinate by coordinate, so a failure shows which axis is off and prints both points.
void ExpectPoint(const ON_3dPoint& p, const ON_3dPoint& q, double tol = 1e-6) {
  EXPECT_NEAR(p.x, q.x, tol) << gfx::Str(p) << " vs " << gfx::Str(q);
  EXPECT_NEAR(p.y, q.y, tol) << gfx::Str(p) << " vs " << gfx::Str(q);
  EXPECT_NEAR(p.z, q.z, tol) << gfx::Str(p) << " vs " << gfx::Str(q);
}

// ------------------------------------------------------------ kit

TEST(RingSizeKit, BothCircleConstructionsGiveOneNurbsForm) {
  // Radii of sizes 0 and 12 and a plain 10; both constructions are compared at each.
  for (double r : {kR0, kR12, 10.0}) {
    ON_NurbsCurve a, b;
    const ON_Circle through = kit::RingSizeCircle(r, kit::RingCircleBuild::three_points);
    const ON_Circle turned = kit::RingSizeCircle(r, kit::RingCircleBuild::turned_from_xy);
    ASSERT_TRUE(through.GetNurbForm(a));
    ASSERT_TRUE(turned.GetNurbForm(b));
    ASSERT_EQ(a.CVCount(), b.CVCount());
    ASSERT_EQ(a.m_knot.size(), b.m_knot.size());
    // Knots and homogeneous control points, weights included, must agree to 1e-12, so the two
    // builds give the same NURBS.
    for (size_t k = 0; k < a.m_knot.size(); k++) EXPECT_NEAR(a.m_knot[k], b.m_knot[k], 1e-12);
    for (int i = 0; i < a.CVCount(); i++) {
      ON_4dPoint p, q;
      a.GetCV(i, p);
      b.GetCV(i, q);
      EXPECT_NEAR(p.x, q.x, 1e-12);
      EXPECT_NEAR(p.y, q.y, 1e-12);
      EXPECT_NEAR(p.z, q.z, 1e-12);
      EXPECT_NEAR(p.w, q.w, 1e-12);
    }
    // World XZ plane, normal -Y, starting on +X and running towards +Z.
    const ON_3dVector n = through.plane.zaxis;
    ExpectPoint(ON_3dPoint(n.x, n.y, n.z), ON_3dPoint(0, -1, 0), 1e-12);
    // With +X as the plane's first axis and +Z as its second, the normal is X × Z = -Y. That is
    // why the quarter point lands on +Z.
    ExpectPoint(a.PointAtStart(), ON_3dPoint(r, 0, 0));
    ExpectPoint(a.PointAt(a.Domain().ParameterAt(0.25)), ON_3dPoint(0, 0, r));
  }
}

TEST(RingSizeKit, CylinderClosestPointsLieOnTheRayFromTheAxis) {
  // Size 12 with no extra width, so the wall radius is kR12.
  std::unique_ptr<ON_Brep> cylinder(kit::RingSizeCylinder(12, 0));
  ASSERT_TRUE(cylinder);
  const ON_Surface* wall = kit::RingCylinderWall(*cylinder);
  ASSERT_TRUE(wall);
  struct Case {
    ON_3dPoint P, S;
  };
  // Each expected point is P pushed radially onto the wall at the same y. (10, 5, 0) lies along
  // +X, so it goes to (kR12, 5, 0). The third point's XZ direction is (-1, 1) / sqrt(2).
  for (const Case& c : {Case{{10, 5, 0}, {kR12, 5, 0}}, Case{{0, 5, -3}, {0, 5, -kR12}},
                        Case{{-1, -40, 1}, {-kR12 / std::sqrt(2.0), -40, kR12 / std::sqrt(2.0)}}}) {
    ON_3dPoint S;
    ON_3dVector n;
    ASSERT_TRUE(kit::RingCylinderClosestPoint(*wall, c.P, &S, &n));
    ExpectPoint(S, c.S);
    // The normal points to the axis.
    const ON_3dVector inward = ON_3dPoint(0, S.y, 0) - S;
    EXPECT_NEAR(n * inward / inward.Length(), 1.0, 1e-6) << gfx::Str(c.P);
  }
  // Fixed parameterisation: around from +X (first towards -Z), along from
  // y = +100 to y = -100.
  const ON_Interval u = wall->Domain(0), v = wall->Domain(1);
  ExpectPoint(wall->PointAt(u.Min(), v.Min()), ON_3dPoint(kR12, 100, 0));
  ExpectPoint(wall->PointAt(u.ParameterAt(0.25), v.Min()), ON_3dPoint(0, 100, -kR12));
  ExpectPoint(wall->PointAt(u.Min(), v.Max()), ON_3dPoint(kR12, -100, 0));

  // Widened by extra; nothing for a radius that is not positive.
  std::unique_ptr<ON_Brep> widened(kit::RingSizeCylinder(12, 0.2));
  ON_3dPoint S;
  // (3, 1, 4) is 5 from the axis in XZ. Its direction (0.6, 0.8), scaled by the widened radius
  // kR12 + 0.2, gives the expected point.
  ASSERT_TRUE(kit::RingCylinderClosestPoint(*kit::RingCylinderWall(*widened), ON_3dPoint(3, 1, 4), &S));
  ExpectPoint(S, ON_3dPoint(0.6 * (kR12 + 0.2), 1, 0.8 * (kR12 + 0.2)));
  // Size -38 gives radius 0, which is refused. -40 with 0.1 gives -1/3 + 0.1 < 0. Size 12 with
  // extra -kR12 sums to 0.
  EXPECT_FALSE(kit::RingSizeCylinder(-38, 0));
  EXPECT_FALSE(kit::RingSizeCylinder(-40, 0.1));
  EXPECT_FALSE(kit::RingSizeCylinder(12, -kR12));
  // Capped it is a solid.
  std::unique_ptr<ON_Brep> capped(kit::RingSizeCylinder(12, 0, kit::RingCylinderEnds::capped, 0.001));
  ASSERT_TRUE(capped);
  // With the ends capped the wall closes into a solid; orientation 1 means its normals point
  // outwards.
  EXPECT_TRUE(capped->IsSolid());
  EXPECT_EQ(capped->SolidOrientation(), 1) << "faces point out";
}

// Each read runs with a fresh work folder as the current directory, so the fallback copy in the
// current folder can be planted and removed.
class RingInfoReadTest : public RingSizeTest {
 protected:
  void SetUp() override {
    RingSizeTest::SetUp();
    char buf[4096];
    // Keeps the starting folder. If getcwd fails it is empty, and TearDown then does not change
    // back.
    m_cwd = getcwd(buf, sizeof buf) ? buf : "";
    m_dir = PublicDir() + "/work";
    // The result is ignored, so a folder already left by an earlier test is reused.
    mkdir(m_dir.c_str(), 0777);
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    // Clears the sleep log so each test sees only its own waits.
    rhwin::ClearSleeps();
  }
  void TearDown() override {
    if (!m_cwd.empty()) { EXPECT_EQ(chdir(m_cwd.c_str()), 0); }
    // Sets the forced open failures back to zero, so a count left over here cannot make opens fail
    // in later tests.
    rhwin::FailNextOpens(L"C:\\Users\\Public\\QD_3Info", 0);
    RingSizeTest::TearDown();
  }
  // "[unread]" is the failure message handed to the reader; the tests count it in the output.
  double Read(double preset) { return kit::RingSizeFromInfoFile(preset, L"[unread]"); }
  std::string m_cwd, m_dir;
};

TEST_F(RingInfoReadTest, OnlyACompleteFiniteFirstValueCounts) {
  struct Case {
    const char* what;
    std::string bytes;
    double expected;
  };
  const double nan = std::nan("");
  // Only the first 8 bytes count. Later values are ignored and a negative size comes back
  // unchanged. A file under 8 bytes, NaN or infinity gives the preset 4.0.
  const Case cases[] = {
      {"open ring's 24 bytes", Doubles({12, -1, -2}), 12},
      {"closed ring's 16 bytes", Doubles({12, -1}), 12},
      {"just the size", Doubles({52}), 52},
      {"a negative size", Doubles({-3.5}), -3.5},
      {"short file", Doubles({12}).substr(0, 7), 4.0},
      {"empty file", "", 4.0},
      {"not a number", Doubles({nan, 1}), 4.0},
      {"infinite", Doubles({HUGE_VAL}), 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host().ClearOutput();
    WriteRingInfo(c.bytes);
    EXPECT_EQ(Read(4.0), c.expected);
    // The file opened in every case; a value that cannot be used falls back to the preset without
    // the message.
    EXPECT_FALSE(Contains("[unread]"));
    // Compared after the read, to show the reader leaves the file exactly as it was.
    EXPECT_EQ(jtest::FileBytes(PublicDir() + "/QD_3Info"), c.bytes) << "never written";
  }
}

TEST_F(RingInfoReadTest, ThreeTriesThenTheCurrentFolderThenThePreset) {
  // Two failed opens: the third try reads, after two waits of 20 ms.
  WriteRingInfo(Doubles({9}));
  // Two forced failures let the third attempt succeed; each failed attempt is followed by a 20 ms
  // wait.
  rhwin::FailNextOpens(L"C:\\Users\\Public\\QD_3Info", 2);
  EXPECT_EQ(Read(0), 9.0);
  EXPECT_EQ(rhwin::Sleeps(), (std::vector<DWORD>{20, 20}));
  EXPECT_FALSE(Contains("[unread]"));

  // Three failures: the message, then the copy in the current folder, read
  // only (a read-only copy is read too).
  rhwin::ClearSleeps();
  // Plants a copy in the current folder, then makes it read-only, to show the fallback needs only
  // read access.
  jtest::WriteBytes(m_dir + "/QD_3Info", Doubles({7, 1}));
  chmod((m_dir + "/QD_3Info").c_str(), 0444);
  // All three tries fail, giving three waits and one message; the current-folder copy then
  // supplies 7.
  rhwin::FailNextOpens(L"C:\\Users\\Public\\QD_3Info", 3);
  EXPECT_EQ(Read(0), 7.0);
  EXPECT_EQ(rhwin::Sleeps(), (std::vector<DWORD>{20, 20, 20}));
  EXPECT_EQ(jtest::CountOf(Output(), "[unread]"), 1);
  // No handle is left open after the fallback read.
  EXPECT_EQ(rhwin::OpenHandleCount(), 0);

  // Neither file: the message twice and the preset.
  Host().ClearOutput();
  unlink((m_dir + "/QD_3Info").c_str());
  unlink((PublicDir() + "/QD_3Info").c_str());
  // Both locations fail, so the preset 12 comes back and the message appears once per location.
  EXPECT_EQ(Read(12), 12.0);
  EXPECT_EQ(jtest::CountOf(Output(), "[unread]"), 2);
  EXPECT_FALSE(Contains("[unread]\n")) << "no line break follows the message";
}

// ------------------------------------------------------------ Kluklishel

TEST_F(RingSizeTest, KluklishelDrawsTheInnerCircleOfTheSize) {
  struct Case {
    std::vector<std::string> lines;
    double radius;
    ON_3dVector normal;  // of the circle's plane
  };
  // y is the normal of upright circles and z the normal of flat ones.
  const ON_3dVector y(0, -1, 0), z(0, 0, 1);
  const Case cases[] = {
      {{"1"}, 6.5, y},    // 13.0 mm
      {{"10"}, kR10, y},  // 16.0 mm
      {{"22"}, 10, y},    // 20.0 mm
      {{"12"}, kR12, y},
      {{"-12"}, kR12, y},
      {{"Central_axis", "1"}, 6.5, z},
      {{"Central_axis=World-Z", "Central_axis", "h", "12"}, kR12, y},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    // The command name is followed by the case's answers to its prompts.
    std::vector<std::string> script = {"Kluklishel"};
    script.insert(script.end(), c.lines.begin(), c.lines.end());
    ASSERT_EQ(Run(script), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    std::vector<CRhinoObject*> added = Added();
    ASSERT_EQ(added.size(), 1u);
    const ON_Curve* curve = CurveOf(added[0]);
    ASSERT_TRUE(curve);
    // Starts on +X; a quarter on lies towards +Z (upright) or +Y (flat).
    ExpectPoint(curve->PointAtStart(), ON_3dPoint(c.radius, 0, 0));
    const ON_3dPoint quarter = curve->PointAt(curve->Domain().ParameterAt(0.25));
    // A flat circle's quarter point lies on +Y; an upright one's lies on +Z.
    ExpectPoint(quarter, c.normal == z ? ON_3dPoint(0, c.radius, 0) : ON_3dPoint(0, 0, c.radius));
    for (int k = 0; k < 16; k++) {
      const ON_3dPoint p = curve->PointAt(curve->Domain().ParameterAt(k / 16.0));
      // Sixteen samples check the radius and that each point lies in the plane through the origin.
      EXPECT_NEAR(p.DistanceTo(ON_3dPoint::Origin), c.radius, kTol);
      EXPECT_NEAR(ON_3dVector(p) * c.normal, 0.0, kTol);
    }
    // Each circle is deleted, so Added() holds exactly one object per case.
    Doc().DeleteObject(added[0]);
  }
  // Only the case that types "h" opens help, so one launch across all cases.
  EXPECT_EQ(Host().Launcher().m_launched.size(), 1u);  // the "h"
  EXPECT_NE(Host().Launcher().m_launched[0].find("HALVIK_QD_Tools.htm#Kluklishel_command"), std::string::npos);

  // Esc and Enter at the size prompt both end with the cancel result and add nothing.
  ASSERT_EQ(Run({"Kluklishel => cancel", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"Kluklishel => cancel", "Enter"}), 0) << Output();
  EXPECT_TRUE(Added().empty());
}

// ------------------------------------------------------------ Zunirk

TEST_F(RingSizeTest, ZunirkOffersTheStoredSizeAndAddsTheFingerHole) {
  struct Case {
    const char* what;
    std::string file;  // empty: none
    std::vector<std::string> answers;
    double radius, half_height;
    const char* offered;
  };
  // Each case gives the stored file, the answers, the expected radius and half height, and part of
  // the prompt showing the offered size. The stored 52 gives radius 15.
  const Case cases[] = {
      {"no file", "", {"Enter"}, kR0, 5, "Confirm ring size.If needed,change ring size <0> ( Height=10 ):"},
      {"open ring's file", Doubles({12, -1, -2}), {"Enter"}, kR12, 5, "<12>"},
      {"closed ring's file", Doubles({12, -1}), {"Enter"}, kR12, 5, "<12>"},
      {"a stored 52", Doubles({52}), {"Enter"}, 15, 5, "<52>"},
      {"typed size, heights out of range", "", {"Height=0.05", "Enter", "Height=200", "Enter", "12"}, kR12, 5, "<0>"},
      {"height 4", "", {"Height=4", "h", "j", "10"}, kR10, 2, "( Height=4 )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host().ClearOutput();
    // The file is removed every time, so a case without one really has none.
    unlink((PublicDir() + "/QD_3Info").c_str());
    if (!c.file.empty()) WriteRingInfo(c.file);
    std::vector<std::string> script = {"Zunirk"};
    script.insert(script.end(), c.answers.begin(), c.answers.end());
    ASSERT_EQ(Run(script), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_TRUE(Contains(c.offered)) << Output();
    // With no file the failure text appears twice, once for each location the reader tries.
    EXPECT_EQ(jtest::CountOf(Output(), "Failed to read QD_3Info"), c.file.empty() ? 2 : 0) << Output();
    EXPECT_FALSE(Contains("Failed to read QD_3Info.")) << "Zunirk's message has no full stop";
    std::vector<CRhinoObject*> added = Added();
    ASSERT_EQ(added.size(), 1u);
    const ON_Brep* brep = ON_Brep::Cast(added[0]->Geometry());
    ASSERT_TRUE(brep && brep->FaceCount() == 1);
    const ON_Surface* face = brep->Face(0);
    const ON_BoundingBox box = Box(added[0]);
    // The cylinder's height is centred on y = 0.
    EXPECT_NEAR(box.m_min.y, -c.half_height, kTol);
    EXPECT_NEAR(box.m_max.y, c.half_height, kTol);
    for (double s : {0.0, 0.3, 0.7}) {
      for (double t : {0.0, 0.5, 1.0}) {
        const double u = face->Domain(0).ParameterAt(s), v = face->Domain(1).ParameterAt(t);
        const ON_3dPoint p = face->PointAt(u, v);
        // The XZ part of the point, which is its radial direction from the Y axis.
        const ON_3dVector out(p.x, 0, p.z);
        EXPECT_NEAR(out.Length(), c.radius, kTol);
        // A dot product of -1 with the outward radial direction means the face normal points at
        // the axis.
        EXPECT_NEAR(face->NormalAt(u, v) * out / out.Length(), -1.0, 1e-9) << "normals towards the axis";
      }
    }
    // The stored file is only read, never rewritten.
    if (!c.file.empty()) { EXPECT_EQ(jtest::FileBytes(PublicDir() + "/QD_3Info"), c.file); }
    Doc().DeleteObject(added[0]);
  }
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);  // "j" only
  EXPECT_NE(Host().Launcher().m_launched[0].find("#Zunirk_command"), std::string::npos);
}

TEST_F(RingSizeTest, ZunirkAddsNothingWhenLeftOrForASizeWithoutRadius) {
  ASSERT_EQ(Run({"Zunirk => failure", "Esc"}), 0) << Output();
  // -38 gives radius 0 and prints the message. -50 gives a negative radius and also fails, so
  // Zunirk keeps the sign where Kluklishel drops it.
  ASSERT_EQ(Run({"Zunirk => failure", "-38"}), 0) << Output();
  EXPECT_TRUE(Contains("Invalid ring size.\n")) << Output();
  ASSERT_EQ(Run({"Zunirk => failure", "-50"}), 0) << Output();
  EXPECT_TRUE(Added().empty());
  EXPECT_FALSE(std::ifstream(PublicDir() + "/QD_3Info").good()) << "the file is never written";
}

// ------------------------------------------------------------ Kaibrial

TEST_F(RingSizeTest, KaibrialStandsTheProfileOnTheCircleAndTurnsCopiesRound) {
  // Size 12 and six copies of PROF, the circle of radius 1 about (3, 0, 0).
  ASSERT_EQ(Run({"Kaibrial", "12", "NumberOfItems=6", "pick PROF"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  std::vector<CRhinoObject*> added = Added();
  // The ring circle first, then six copies.
  ASSERT_EQ(added.size(), 7u);
  // The circle first.
  const ON_Curve* circle = CurveOf(added[0]);
  ExpectPoint(circle->PointAtStart(), ON_3dPoint(kR12, 0, 0));
  ExpectPoint(circle->PointAt(circle->Domain().ParameterAt(0.25)), ON_3dPoint(0, 0, kR12));
  // Copy i turned by 60 i degrees about +Y from the bottom: its inner side
  // touches the circle, the profile reaching 2 outwards.
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    // out is copy i's outward direction; for i = 0 it is -Z, the bottom of the ring.
    const double a = i * ON_PI / 3;
    const ON_3dVector out(-std::sin(a), 0, -std::cos(a));
    const ON_Curve* copy = CurveOf(added[1 + i]);
    ASSERT_TRUE(copy);
    double inner = 1e9, outer = -1e9;
    for (int k = 0; k < 32; k++) {
      const ON_3dPoint p = copy->PointAt(copy->Domain().ParameterAt(k / 32.0));
      // (cos a, 0, -sin a) is perpendicular to both out and Y. A zero dot product puts the copy in
      // the plane through the Y axis and out.
      EXPECT_NEAR(ON_3dVector(p) * ON_3dVector(std::cos(a), 0, -std::sin(a)), 0.0, 1e-9) << "in its radial plane";
      inner = std::min(inner, ON_3dVector(p) * out);
      outer = std::max(outer, ON_3dVector(p) * out);
    }
    // PROF is 2 wide, so along out it spans kR12 to kR12 + 2.
    EXPECT_NEAR(inner, kR12, 1e-6);
    EXPECT_NEAR(outer, kR12 + 2, 1e-6);
  }
  // added[1] is copy 0 at the bottom; added[4] is copy 3 at a = π, the top.
  const ON_BoundingBox first = Box(added[1]), fourth = Box(added[4]);
  EXPECT_NEAR(first.m_min.x, 0, 1e-9);
  EXPECT_NEAR(first.m_max.x, 0, 1e-9);
  // PROF's own extent of ±1 in y is kept, since the copies turn about Y.
  EXPECT_NEAR(first.m_min.y, -1, 1e-9);
  EXPECT_NEAR(first.m_max.y, 1, 1e-9);
  EXPECT_NEAR(first.m_min.z, -kR12 - 2, 1e-6);
  EXPECT_NEAR(first.m_max.z, -kR12, 1e-6);
  EXPECT_NEAR(fourth.m_min.z, kR12, 1e-6);
  EXPECT_NEAR(fourth.m_max.z, kR12 + 2, 1e-6);
  // The picked profile stays where it was.
  const ON_BoundingBox prof = Box(Named("PROF"));
  ExpectPoint(prof.m_min, ON_3dPoint(2, -1, 0));
  // PROF's box before any command was (2, -1, 0) to (4, 1, 0).
  ExpectPoint(prof.m_max, ON_3dPoint(4, 1, 0));
}

TEST_F(RingSizeTest, KaibrialKeepsItsCircleWhenNoProfileIsPicked) {
  // Esc at the size prompt adds nothing.
  ASSERT_EQ(Run({"Kaibrial => cancel", "Esc"}), 0) << Output();
  EXPECT_TRUE(Added().empty());
  // Enter takes size 12; a negative size is its absolute value; the circle
  // stays when the profile prompt is left.
  ASSERT_EQ(Run({"Kaibrial => cancel", "Enter", "NumberOfItems=0", "Enter", "NumberOfItems=101", "Enter", "Esc"}), 0)
      << Output();
  ASSERT_EQ(Run({"Kaibrial", "-12", "NumberOfItems=1", "pick PROF"}), 0) << Output();
  std::vector<CRhinoObject*> added = Added();
  ASSERT_EQ(added.size(), 3u);  // two circles and one copy at the bottom
  for (int k : {0, 1}) {
    const ON_BoundingBox b = Box(added[k]);
    // Both circles reach kR12 in x and z, from the Enter default and from |-12|.
    EXPECT_NEAR(b.m_max.x, kR12, 1e-9);
    EXPECT_NEAR(b.m_max.z, kR12, 1e-9);
  }
  // With one item, the only copy sits at the bottom, with its top at -kR12.
  EXPECT_NEAR(Box(added[2]).m_max.z, -kR12, 1e-6);
}

// ------------------------------------------------------------ Diaduskelt

TEST_F(RingSizeTest, DiaduskeltSetsWidthAndHeightInPlace) {
  CRhinoObject* before = Named("CIRC4");
  const ON_UUID id = before->ModelObjectId();
  // Picks the circle and the line, then Enter; the answers are height 2 and width 6.
  ASSERT_EQ(Run({"Diaduskelt", "pick CIRC4 LINEH", "Enter", "2", "6"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  CRhinoObject* after = Named("CIRC4");
  ASSERT_TRUE(after);
  // The same id shows the curve was changed in place, not replaced.
  EXPECT_EQ(after->ModelObjectId(), id);
  const ON_BoundingBox box = Box(after);
  // Width 6 and height 2 about the centre (10, 5) give x from 7 to 13 and y from 4 to 6.
  ExpectPoint(box.m_min, ON_3dPoint(7, 4, 0));
  ExpectPoint(box.m_max, ON_3dPoint(13, 6, 0));
  // An ellipse with half axes 3 and 1 about (10, 5, 0).
  const ON_Curve* c = CurveOf(after);
  for (int k = 0; k < 12; k++) {
    const ON_3dPoint p = c->PointAt(c->Domain().ParameterAt(k / 12.0));
    // (x - 10)² / 9 + (y - 5)² = 1 is the ellipse with half axes 3 and 1.
    EXPECT_NEAR((p.x - 10) * (p.x - 10) / 9 + (p.y - 5) * (p.y - 5), 1.0, 1e-9);
  }
  // The straight line has no height: left as it was, with the message.
  EXPECT_EQ(jtest::CountOf(Output(), "The curve has no width or no height; it is left as it was.\n"), 1);
  const ON_BoundingBox line = Box(Named("LINEH"));
  // Zero tolerance: the line is untouched.
  ExpectPoint(line.m_min, ON_3dPoint(0, 0, 0), 0);
  ExpectPoint(line.m_max, ON_3dPoint(4, 0, 0), 0);
  EXPECT_TRUE(Added().empty());
}

// Symptom: Diaduskelt, height 2 and width 6, made a rational cubic whose
// hump (y 2.130971) falls between the box's samples 4.12 high: it scaled by
// a box that stopped short of the hump. The fixture and the same shape with
// weights 1 both come out 6 x 2 about the centre of the true box, (5,
// (2.130971 - 0.064644) / 2) = (5, 1.033163): x by 6 / 10, y by 2 /
// 2.195615.
TEST_F(RingSizeTest, DiaduskeltSizesAHumpBetweenTheBoxSamplesExactly) {
  ASSERT_TRUE(ImportNamed("curve-with-a-hump-between-samples.brep", "hump"));
  AddNamed("easy-hump", wfx::HumpCurve(false));
  // cy is the centre of the true box in y, and sy is the factor that brings its height to 2.
  const double cy = (wfx::kHumpTop + wfx::kHumpBottom) / 2, sy = 2 / (wfx::kHumpTop - wfx::kHumpBottom);
  for (const char* name : {"hump", "easy-hump"}) {
    SCOPED_TRACE(name);
    ON_NurbsCurve was;
    ASSERT_TRUE(CurveOf(Named(name))->GetNurbForm(was));
    // SelNone first, so the previous pick does not carry over into this run.
    ASSERT_EQ(Run({"SelNone", "Diaduskelt", (std::string("pick ") + name).c_str(), "Enter", "2", "6"}), 0)
        << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    const ON_BoundingBox box = Box(Named(name));
    // Both shapes have a box 10 wide about x = 5, so width 6 gives x from 2 to 8.
    ExpectPoint(box.m_min, ON_3dPoint(2, cy - 1, 0), 1e-9);
    ExpectPoint(box.m_max, ON_3dPoint(8, cy + 1, 0), 1e-9);
    ON_NurbsCurve now;
    ASSERT_TRUE(CurveOf(Named(name))->GetNurbForm(now));
    ASSERT_EQ(now.CVCount(), was.CVCount());
    for (int i = 0; i < was.CVCount(); i++) {
      ON_3dPoint p, q;
      was.GetCV(i, p), now.GetCV(i, q);
      // Every CV goes through the same scale about (5, cy). NURBS are affine invariant, so with
      // the weights kept the curve scales exactly, hump included.
      ExpectPoint(q, ON_3dPoint(5 + 0.6 * (p.x - 5), cy + sy * (p.y - cy), 0), 1e-9);
    }
  }
}

TEST_F(RingSizeTest, DiaduskeltChangesNothingWhenASizeIsNotGiven) {
  // Esc at the width, at the height or at the pick leaves CIRC4 in its original box, (8, 3) to
  // (12, 7).
  ASSERT_EQ(Run({"Diaduskelt => cancel", "pick CIRC4", "Enter", "2", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"SelNone", "Diaduskelt => cancel", "pick CIRC4", "Enter", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"SelNone", "Diaduskelt => failure", "Esc"}), 0) << Output();
  const ON_BoundingBox box = Box(Named("CIRC4"));
  ExpectPoint(box.m_min, ON_3dPoint(8, 3, 0));
  ExpectPoint(box.m_max, ON_3dPoint(12, 7, 0));
}

// ------------------------------------------------------------ Gradusous

class GripFitTest : public RingSizeTest {
 protected:
  void SetUp() override {
    RingSizeTest::SetUp();
    // Turns on the fixtures' control points, so script picks such as "PLATE3/cv:0,0" can select
    // grips.
    ASSERT_EQ(Run({"PointsOn PLATE3 RING3 CRV3"}), 0) << Output();
  }
  // A pick line naming all six grips of a 3 x 2 surface.
  static std::string All(const char* name) {
    std::string line = "pick";
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 2; j++) line += " " + std::string(name) + "/cv:" + std::to_string(i) + "," + std::to_string(j);
    return line;
  }
  double X(const char* name, int i, int j) { return ControlPoint(Named(name), i, j).x; }
  // Exact comparison against a freshly built copy of the fixture.
  void ExpectUnchanged(const char* name, const ON_NurbsSurface& fixture) {
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 2; j++) {
        ON_3dPoint p;
        fixture.GetCV(i, j, p);
        EXPECT_EQ(ControlPoint(Named(name), i, j), p) << name << " " << i << "," << j;
      }
  }
};

TEST_F(GripFitTest, GradusousScalesDistancesFromTheRingSizeBeyondTheThreshold) {
  // Picks every grip, then Enter. Size 10 is typed (radius 8), Enter takes the threshold 0.45, and
  // 1.5 is the factor.
  ASSERT_EQ(Run({"Gradusous", All("PLATE3"), "Enter", "10", "Enter", "1.5"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  // This test has no file, so both read attempts report failure.
  EXPECT_EQ(jtest::CountOf(Output(), "Failed to read QD_3Info."), 2);
  EXPECT_TRUE(Contains("Confirm ring size.To change ring size,input number <0>:")) << Output();
  EXPECT_TRUE(Contains("Threshold value not to move <0.45>:")) << Output();
  for (int j = 0; j < 2; j++) {
    EXPECT_NEAR(X("PLATE3", 0, j), 11.0, kTol);  // 2 outside the size: 3
    EXPECT_NEAR(X("PLATE3", 1, j), 8.3, kTol);   // within the threshold
    EXPECT_NEAR(X("PLATE3", 2, j), 6.5, kTol);   // 1 inside: 1.5
    EXPECT_NEAR(ControlPoint(Named("PLATE3"), 0, j).y, 2 * j - 1.0, kTol);
  }
  EXPECT_TRUE(RhinoSelectedGrips(Doc()).empty()) << "everything unselected";
}

TEST_F(GripFitTest, GradusousCancelsAtFactorZeroAndFailsOnBadPicksAndSizes) {
  struct Case {
    std::vector<std::string> lines;
    const char* message;
  };
  // Factor 0, and Esc at the size or threshold prompt, cancel. Esc at the factor prompt ends with
  // nothing. Esc at the pick fails, and a curve grip alone gives nothing. Grips of two objects
  // fail with the message. Sizes -38 and -40 give radius 0 and a negative radius.
  const Case cases[] = {
      {{"Gradusous => cancel", All("PLATE3"), "Enter", "10", "Enter", "0"}, nullptr},
      {{"Gradusous => cancel", All("PLATE3"), "Enter", "Esc"}, nullptr},
      {{"Gradusous => cancel", All("PLATE3"), "Enter", "10", "Esc"}, nullptr},
      {{"Gradusous => nothing", All("PLATE3"), "Enter", "10", "Enter", "Esc"}, nullptr},
      {{"Gradusous => failure", "Esc"}, nullptr},
      {{"Gradusous => nothing", "pick CRV3/cv:0", "Enter"}, nullptr},
      {{"Gradusous => failure", "pick PLATE3/cv:0,0 RING3/cv:0,0", "Enter"},
       "Error!!! Control points of plural object were selected.!!!"},
      {{"Gradusous => failure", All("PLATE3"), "Enter", "-38"}, "Invalid ring size.\n"},
      {{"Gradusous => failure", All("PLATE3"), "Enter", "-40"}, "Invalid ring size.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[1]);
    Host().ClearOutput();
    ASSERT_EQ(Run(c.lines), 0) << Output();
    if (c.message) { EXPECT_TRUE(Contains(c.message)) << Output(); }
    // Both surfaces are checked whatever the case touched.
    ExpectUnchanged("PLATE3", Plate3());
    ExpectUnchanged("RING3", Ring3());
    // Clears the selection so the next case starts its own pick.
    ASSERT_EQ(Run({"SelNone"}), 0);
  }
}

TEST_F(GripFitTest, GradusousPreviewShowsWhatTheClickDoes) {
  // Factor 1 typed: the drag follows, measured from the origin. At x = -6
  // the factor is 0.4, below the threshold 0.45: the grips farther than the
  // threshold still move, in the preview as on the click.
  WriteRingInfo(Doubles({10}));
  ASSERT_EQ(Run({"Gradusous", All("PLATE3"), "Enter", "Enter", "Enter", "1", "cursor -6,0,0", "-6,0,0"}), 0)
      << Output();
  EXPECT_TRUE(Contains("Scale factor or move mouse and click")) << Output();
  EXPECT_TRUE(Contains("scale factor is 0.400000\n")) << Output();
  ASSERT_FALSE(Frames().empty());
  std::vector<double> drawn;
  int circles = 0;
  bool label = false;
  // The last frame is the preview drawn at the moment of the click.
  for (const CRhinoDrawRecord& r : Frames().back().records) {
    if (r.kind == CRhinoDrawRecord::Point) drawn.push_back(r.points[0].x);
    if (r.kind == CRhinoDrawRecord::Curve) {
      circles++;
      for (const ON_3dPoint& p : r.points) {
        EXPECT_NEAR(p.y, 0, 1e-9);
        EXPECT_NEAR(p.DistanceTo(ON_3dPoint::Origin), kR10, 1e-6);
      }
    }
    if (r.kind == CRhinoDrawRecord::String) label = r.text == L"scale factor 0.40000";
  }
  std::sort(drawn.begin(), drawn.end());
  // The rows at 10 and 7 move: 8 + 0.4 × 2 = 8.8 and 8 - 0.4 × 1 = 7.6. The row at 8.3 is only 0.3
  // away and stays.
  ASSERT_EQ(drawn.size(), 4u) << "the two grips at x = 8.3 stay";
  EXPECT_NEAR(drawn[0], 7.6, kTol);
  EXPECT_NEAR(drawn[3], 8.8, kTol);
  EXPECT_EQ(circles, 4);
  EXPECT_TRUE(label);
  for (int j = 0; j < 2; j++) {
    // The click applies the same result the preview showed.
    EXPECT_NEAR(X("PLATE3", 0, j), 8.8, kTol);
    EXPECT_NEAR(X("PLATE3", 1, j), 8.3, kTol);
    EXPECT_NEAR(X("PLATE3", 2, j), 7.6, kTol);
  }
}

// ------------------------------------------------------------ Chirageilt and Reirein

TEST_F(GripFitTest, GripsGoOntoTheWidenedSizeAndEndRowsOntoTheSizeItself) {
  // The widened radius of size 12 with the 0.2 flow distance.
  const double R = kR12 + 0.2;
  struct Case {
    std::vector<std::string> options;
    const char* command;
    double x[3][2];  // the x of RING3's control point (i, j) afterwards
  };
  // With flow 0.2 the inner column at x = 7 goes to the size on the end rows and to R on the
  // middle row; x = 9 lies beyond R and stays. After RingType every row goes to R. Reirein also
  // pulls the outer column in. Flow 1 widens to about 9.33, past x = 9, so that column moves as
  // well.
  const Case cases[] = {
      {{"FlowDistance=0.2"}, "Chirageilt", {{kR12, 9}, {R, 9}, {kR12, 9}}},
      {{"RingType"}, "Chirageilt", {{R, 9}, {R, 9}, {R, 9}}},
      {{}, "Reirein", {{kR12, kR12}, {R, R}, {kR12, kR12}}},
      // Wider than the outer column: an end-row grip between the size and
      // the widened size comes inwards to the size.
      {{"FlowDistance=1"}, "Chirageilt", {{kR12, kR12}, {kR12 + 1, kR12 + 1}, {kR12, kR12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + (c.options.empty() ? "" : " " + c.options[0]));
    Host().ClearOutput();
    std::vector<std::string> script = {c.command};
    script.insert(script.end(), c.options.begin(), c.options.end());
    script.push_back(All("RING3"));
    script.push_back("Enter");
    ASSERT_EQ(Run(script), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    // No file is written in this test, so the size falls back to 12 after two failures.
    EXPECT_EQ(jtest::CountOf(Output(), "Failed to read QD_3Info."), 2);
    EXPECT_TRUE(Contains("RingSize=12")) << Output();
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 2; j++) {
        const ON_3dPoint p = ControlPoint(Named("RING3"), i, j);
        EXPECT_NEAR(p.x, c.x[i][j], kTol) << i << "," << j;
        EXPECT_NEAR(p.y, i - 1.0, kTol);
        EXPECT_NEAR(p.z, 0.0, kTol);
      }
    // Undo restores RING3 before the next case.
    ASSERT_EQ(Run({"Undo", "SelNone"}), 0);
  }
}

TEST_F(GripFitTest, FitsTakeEndRowsFromAllGripsOfEachOwner) {
  // One middle grip of RING3 alone is no end row; PLATE3's first and last
  // rows are its own ends. The stored size 10 is offered.
  WriteRingInfo(Doubles({10, 0.5}));
  ASSERT_EQ(Run({"Chirageilt", "pick RING3/cv:1,0 PLATE3/cv:0,0 PLATE3/cv:1,0 PLATE3/cv:2,0", "Enter"}), 0)
      << Output();
  EXPECT_TRUE(Contains("RingSize=10")) << Output();
  EXPECT_FALSE(Contains("Failed to read"));
  // 7 moves out to 8.2; RING3's first row was not picked and stays.
  EXPECT_NEAR(X("RING3", 1, 0), kR10 + 0.2, kTol);
  EXPECT_NEAR(X("RING3", 0, 0), 7, kTol);
  EXPECT_NEAR(X("PLATE3", 0, 0), 10, kTol);         // outside: stays
  EXPECT_NEAR(X("PLATE3", 1, 0), 8.3, kTol);        // 8.3 >= 8.2: stays
  EXPECT_NEAR(X("PLATE3", 2, 0), kR10, kTol);       // end row: the size
  EXPECT_NEAR(X("PLATE3", 2, 1), 7, kTol);          // not picked
  ASSERT_EQ(Run({"SelNone", "Reirein", "RingSize=12", "pick PLATE3/cv:0,1 PLATE3/cv:1,1 CRV3/cv:3", "Enter"}), 0)
      << Output();
  // cv 0,1 is on PLATE3's first row, an end row, so Reirein brings it in from 10 to the size. cv
  // 1,1 goes to the widened size.
  EXPECT_NEAR(X("PLATE3", 0, 1), kR12, kTol);
  EXPECT_NEAR(X("PLATE3", 1, 1), kR12 + 0.2, kTol);
  // A curve's points are its rows: its last point is an end.
  const double s = kR12 / std::sqrt(52.0);  // (6, 4) in XZ is sqrt(52) from the axis
  ExpectPoint(ControlPoint(Named("CRV3"), 3), ON_3dPoint(6 * s, 7, 4 * s), kTol);
}

TEST_F(GripFitTest, FitsRefuseSizesWithoutRadiusAndChangeNothing) {
  for (const char* command : {"Chirageilt", "Reirein"}) {
    for (const char* option : {"RingSize=-38", "RingSize=-37"}) {
      SCOPED_TRACE(std::string(command) + " " + option);
      Host().ClearOutput();
      // -37 with flow -0.5 gives 1/6 - 0.5 < 0; -38 with flow 0.2 still has radius 0.
      const std::string flow = std::string(option) == "RingSize=-37" ? "FlowDistance=-0.5" : "FlowDistance=0.2";
      ASSERT_EQ(Run({std::string(command) + " => failure", option, flow, All("RING3"), "Enter"}), 0) << Output();
      EXPECT_TRUE(Contains("Invalid ring size.\n")) << Output();
      ExpectUnchanged("RING3", Ring3());
      ASSERT_EQ(Run({"SelNone"}), 0);
    }
  }
  // Esc at the first prompt fails.
  ASSERT_EQ(Run({"Reirein => failure", "Esc"}), 0) << Output();
}

// ------------------------------------------------------------ Nilairouth

TEST_F(GripFitTest, NilairouthMovesTowardsTheTargetInTheRingPlane) {
  struct Case {
    const char* typed;
    ON_3dPoint to;
  };
  // CRV3's first point (3, 7, 4) is 5 from the Y axis in XZ. Typing 1 moves it in to 4, giving
  // (2.4, 7, 3.2). Typing -0.5 moves it out to 5.5, giving (3.3, 7, 4.4). y stays 7.
  for (const Case& c : {Case{"1", {2.4, 7, 3.2}}, Case{"-0.5", {3.3, 7, 4.4}}}) {
    SCOPED_TRACE(c.typed);
    Host().ClearOutput();
    ASSERT_EQ(Run({"Nilairouth", "pick CRV3/cv:0", "Enter", "Enter", "Enter", c.typed}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_EQ(jtest::CountOf(Output(), "Failed to read QD_3Info."), 2);
    EXPECT_TRUE(Contains("<0>")) << Output();
    ExpectPoint(ControlPoint(Named("CRV3"), 0), c.to, kTol);
    // The next point is untouched, with zero tolerance.
    ExpectPoint(ControlPoint(Named("CRV3"), 1), ON_3dPoint(4, 7, 4), 0);
    ASSERT_EQ(Run({"Undo", "SelNone"}), 0);
  }
  // Grips of a surface towards a typed target; all move the same distance.
  ASSERT_EQ(Run({"Nilairouth", "pick PLATE3/cv:0,0 PLATE3/cv:0,1", "Enter", "Enter", "0,5,7.5", "2"}), 0) << Output();
  ExpectPoint(ControlPoint(Named("PLATE3"), 0, 0), ON_3dPoint(10 - 1.6, -1, 1.2), kTol);
  ExpectPoint(ControlPoint(Named("PLATE3"), 0, 1), ON_3dPoint(10 - 1.6, 1, 1.2), kTol);
}

TEST_F(GripFitTest, NilairouthPreviewDrawsTheCircleTheTargetAndTheSurface) {
  // Enter at the first value prompt is a click at the origin.
  ASSERT_EQ(Run({"Nilairouth", "pick RING3/cv:1,0", "Enter", "Enter", "Enter", "Enter", "cursor 10,0,0", "10,0,0"}),
            0)
      << Output();
  EXPECT_TRUE(Contains("MovingDistance is 1.000000")) << Output();
  // (7, 0, 0) moves 1 towards the origin, to x = 6.
  EXPECT_NEAR(X("RING3", 1, 0), 6, kTol);
  ASSERT_FALSE(Frames().empty());
  bool target = false, moved_from = false, circle = false, brep = false, label = false;
  for (const CRhinoDrawRecord& r : Frames().back().records) {
    // White marks the target and red the grip's starting point.
    if (r.kind == CRhinoDrawRecord::Point && r.color == ON_Color(255, 255, 255)) target = r.points[0] == ON_3dPoint::Origin;
    if (r.kind == CRhinoDrawRecord::Point && r.color == ON_Color(255, 0, 0)) moved_from = r.points[0] == ON_3dPoint(7, 0, 0);
    if (r.kind == CRhinoDrawRecord::Curve && r.color == ON_Color(255, 0, 0)) {
      circle = !r.points.empty();
      for (const ON_3dPoint& p : r.points) {
        EXPECT_NEAR(p.y, 0, 1e-9);
        // The circle is drawn at size 0, radius kR0.
        EXPECT_NEAR(p.DistanceTo(ON_3dPoint::Origin), kR0, 1e-6);
      }
    }
    if (r.kind == CRhinoDrawRecord::Brep) brep = true;
    if (r.kind == CRhinoDrawRecord::String) label = r.text == L"moving factor 1.0000";
  }
  EXPECT_TRUE(target);
  EXPECT_TRUE(moved_from);
  EXPECT_TRUE(circle);
  EXPECT_TRUE(brep);
  EXPECT_TRUE(label);

  // A size without a radius draws no circle; the move still works.
  ASSERT_EQ(Run({"SelNone", "Nilairouth", "pick CRV3/cv:0", "Enter", "-38", "Enter", "0", "cursor 10,0,0", "10,0,0"}),
            0)
      << Output();
  // Size -38 has radius 0, so no curve appears in the preview.
  for (const CRhinoDrawRecord& r : Frames().back().records) EXPECT_NE(r.kind, CRhinoDrawRecord::Curve);
  // The same result as typing 1 on this point.
  ExpectPoint(ControlPoint(Named("CRV3"), 0), ON_3dPoint(2.4, 7, 3.2), kTol);
}

TEST_F(GripFitTest, NilairouthEndsAsEachPromptIsLeft) {
  struct Case {
    std::vector<std::string> lines;
  };
  // Esc at the pick fails and at the size prompt cancels. Esc at the target prompt fails and at
  // the distance prompt gives nothing. Grips of two objects fail.
  const Case cases[] = {
      {{"Nilairouth => failure", "Esc"}},
      {{"Nilairouth => cancel", "pick CRV3/cv:0", "Enter", "Esc"}},
      {{"Nilairouth => failure", "pick CRV3/cv:0", "Enter", "Enter", "Esc"}},
      {{"Nilairouth => nothing", "pick CRV3/cv:0", "Enter", "Enter", "Enter", "Esc"}},
      {{"Nilairouth => failure", "pick CRV3/cv:0 RING3/cv:0,0", "Enter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    ASSERT_EQ(Run(c.lines), 0) << Output();
    // The first point of CRV3 is unchanged in every case, with zero tolerance.
    ExpectPoint(ControlPoint(Named("CRV3"), 0), ON_3dPoint(3, 7, 4), 0);
    ASSERT_EQ(Run({"SelNone"}), 0);
  }
}

// ------------------------------------------------------------ language and help

TEST_F(GripFitTest, JapaneseTextsAndHelpLetters) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<const char*> texts;
  };
  const Case cases[] = {
      {{"Zunirk => failure", "j", "-38"},
       {"リングのサイズを確認、必要があれば変更してください。'J'キーでヘルプ。", "シリンダーの高さ=10",
        "QD_3Infoの読み込みに失敗しました。", "リングサイズが不正です。\n"}},
      {{"Kluklishel => cancel", "h", "Esc"}, {"リングサイズを入力。コマンドヘルプは'H'キー。", "Central_axis=World-Y"}},
      {{"Kaibrial => cancel", "h", "Enter", "Esc"}, {"リング上に配置する断面線を選択", "NumberOfItems=6"}},
      {{"Diaduskelt", "h", "pick LINEH", "Enter", "1", "1"},
       {"サイズ変更する断面曲線を選択。コマンドヘルプは'H'キー。", "高さを指定", "幅を指定",
        "幅または高さのない曲線はそのままにします。\n"}},
      {{"Gradusous => cancel", "h", All("PLATE3"), "Enter", "10", "Enter", "0"},
       {"スケールをかけるサーフェスのコントロールポイントを選択。コマンドヘルプは'H'キー。",
        "リングサイズを確認、必要があれば変更してください", "動かさないコントロールポイントの閾値を設定",
        "CPlan上の適当なところをクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください"}},
      {{"Chirageilt", "h", "リング先端のタイプ", "pick RING3/cv:0,0", "Enter"},
       {"リングサイズにアタッチさせるサーフェスコントロールポイントを選択。コマンドヘルプは'H'キー。",
        "リング先端のタイプ=オープン", "リングサイズ=12", "コントロールポイントとサーフェスの推定誤差=0.2"}},
      {{"Reirein => failure", "h", "リングサイズ=-38", "pick RING3/cv:0,0", "Enter"},
       {"リングサイズ=-38", "リングサイズが不正です。\n"}},
      {{"Nilairouth => failure", "h", "pick CRV3/cv:0", "Enter", "Enter", "Esc"},
       {"移動させるコントロールポイントを選択。コマンドヘルプは'H'キー。", "目的地点をクリック。ゼロ地点の場合は右クリック"}},
  };
  // Language 1041 switches prompts and messages to the Japanese texts checked below.
  ASSERT_EQ(Run({"Language 1041"}), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    Host().ClearOutput();
    // The count before the run, so each case must launch exactly one help page.
    const size_t launched = Host().Launcher().m_launched.size();
    ASSERT_EQ(Run(c.lines), 0) << Output();
    for (const char* text : c.texts) EXPECT_TRUE(Contains(text)) << text << "\n" << Output();
    ASSERT_EQ(Host().Launcher().m_launched.size(), launched + 1);
    // The command name is the first word of the script's first line; it is also the help page's
    // anchor.
    const std::string name = c.lines[0].substr(0, c.lines[0].find(' '));
    EXPECT_NE(Host().Launcher().m_launched.back().find("Japanese/Help/HALVIK_QD/HALVIK_QD_Tools.htm#" + name + "_command"),
              std::string::npos)
        << Host().Launcher().m_launched.back();
    ASSERT_EQ(Run({"SelNone"}), 0);
  }
  // The Chirageilt case toggled the ring type through its Japanese option name, so RING3's end-row
  // grip went to the widened size, as RingType does in English.
  EXPECT_NEAR(X("RING3", 0, 0), kR12 + 0.2, kTol) << "Open in Japanese too";
}

}  // namespace
