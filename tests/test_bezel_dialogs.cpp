// The bezel dialog (Thozabax) and the pipe-frame dialog (Tiatoult) driven as
// a user drives them: collets in one or two steps, pipe frames, straight and
// curved prongs, each build replacing the last of its kind, and the keys
// that work through their dialog key hook.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kit/shell/dialog_key_hook.h"
#include "rhino_dialog_host.h"
#include "support.h"

namespace {

using jtest::CountOf;

class HeadDialogTest : public jtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    rhdlg::ClearModalRecords();
  }

  static const ON_Brep& B(const CRhinoObject* o) { return *ON_Brep::Cast(o->Geometry()); }
  static ON_BoundingBox Box(const ON_Brep& b) {
    ON_BoundingBox box;
    b.GetTightBoundingBox(box);
    return box;
  }
  // Where the line along X through (0, y, z) crosses the brep (x values).
  static std::vector<double> AcrossX(const ON_Brep& b, double z, double y = 0) {
    std::vector<double> x;
    for (const ON_3dPoint& p : jtest::LineHits(b, ON_3dPoint(0, y, z), ON_3dVector(1, 0, 0))) x.push_back(p.x);
    std::sort(x.begin(), x.end());
    return x;
  }
  static void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tol,
                         const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], want[i], tol) << what << " #" << i;
  }
  static void ExpectClosedSolid(const ON_Brep& b) {
    EXPECT_TRUE(b.IsValid());
    EXPECT_TRUE(b.IsSolid());
    EXPECT_EQ(b.SolidOrientation(), 1);
  }
  // The centre of a prong's flat foot: its last face (the cap) is planar and
  // round; the middle of its boundary.
  static ON_3dPoint FootCentre(const ON_Brep& b) {
    const ON_BrepFace* cap = b.Face(b.FaceCount() - 1);
    std::unique_ptr<ON_Curve> rim(b.Loop3dCurve(*cap->OuterLoop()));
    ON_3dPoint sum(0, 0, 0);
    const int n = 64;
    const ON_Interval d = rim->Domain();
    for (int i = 0; i < n; i++) sum = sum + rim->PointAt(d.ParameterAt((i + 0.5) / n));
    return sum / n;
  }
  // The angle of a point about world Z, in degrees from -Y (where heads put
  // their first prong), in [0, 360).
  static double AngleFromMinusY(const ON_3dPoint& p) {
    double a = std::atan2(p.x, -p.y) * 180.0 / ON_PI;
    return a < -1e-6 ? a + 360.0 : std::max(a, 0.0);
  }
  static std::vector<double> PronglAngles(const std::vector<const CRhinoObject*>& prongs) {
    std::vector<double> a;
    for (const CRhinoObject* o : prongs) a.push_back(AngleFromMinusY(B(o).Centroid()));
    std::sort(a.begin(), a.end());
    return a;
  }

  // Thozabax with the sizes of a straight tube: size 5, wall 0.5, height 3.
  int OpenTube(std::initializer_list<const char*> more = {}) {
    std::vector<std::string> lines = {"Thozabax", "dialog set 20005 5", "dialog set 20007 0.5",
                                      "dialog set 20006 3"};
    for (const char* l : more) lines.push_back(l);
    return Run(lines);
  }
};

constexpr double kTubeVolume = 20.7967;        // annulus 2..2.5 x 3 less the seat bevel's ring
constexpr double kUpperStepVolume = 6.6595;    // annulus x 1 less the bevel
constexpr double kLowerStepVolume = 7.0686;    // annulus x 1

// ---------------------------------------------------------------- bezels

TEST_F(HeadDialogTest, ThozabaxOpensWithItsTemplateAndBuildsNothingAtZeroSizes) {
  ASSERT_EQ(Run({"Thozabax", "dialog expect 20005 0", "dialog expect 20008 1", "dialog expect 20013 4",
                 "dialog expect 20014 1", "dialog expect 20016 unchecked", "dialog expect 1 Close",
                 "dialog click 20002", "dialog click 20003", "dialog click 20004"}),
            0)
      << Output();
  const rhdlg::DialogState d = rhdlg::Describe(rhdlg::FindDialog(20002));
  EXPECT_EQ(d.caption, L"ThozabaxDialog");
  EXPECT_EQ(d.cx, 231);
  EXPECT_EQ(d.cy, 169);
  EXPECT_TRUE(LiveBreps().empty()) << "degenerate profiles add nothing, and the prong button waits for a bezel";
  EXPECT_TRUE(Live().empty()) << "no rail or half-built piece is left behind";
  EXPECT_TRUE(rhdlg::MessageBoxes().empty());
}

TEST_F(HeadDialogTest, OneStepBezelIsAClosedTubeWithASeatBevel) {
  ASSERT_EQ(OpenTube({"dialog click 20002"}), 0) << Output();
  const std::vector<const CRhinoObject*> breps = LiveBreps();
  ASSERT_EQ(breps.size(), 1u);
  const ON_Brep& b = B(breps[0]);
  ExpectClosedSolid(b);
  EXPECT_NEAR(b.Volume(), kTubeVolume, 0.01);
  const ON_BoundingBox box = Box(b);
  EXPECT_NEAR(box.m_min.z, -3, 1e-6);
  EXPECT_NEAR(box.m_max.z, 0, 1e-6);
  EXPECT_NEAR(box.m_max.x, 2.5, 1e-6);
  EXPECT_NEAR(box.m_min.y, -2.5, 1e-6);
  // Outer radius 2.5; inner 2 up to z = -0.25, then the 45-degree seat out to
  // 2.25 at the top.
  ExpectNear(AcrossX(b, -1), {-2.5, -2, 2, 2.5}, 1e-6, "below the seat");
  ExpectNear(AcrossX(b, -0.125), {-2.5, -2.125, 2.125, 2.5}, 1e-6, "half way up the seat");
  ExpectNear(AcrossX(b, -0.01), {-2.5, -2.24, 2.24, 2.5}, 1e-6, "at the top");
}

TEST_F(HeadDialogTest, TwoStepBezelReplacesTheOneStepAndIsReplacedWhole) {
  ASSERT_EQ(OpenTube({"dialog click 20002", "dialog set 20009 1", "dialog set 20010 1", "dialog click 20003"}), 0)
      << Output();
  std::vector<const CRhinoObject*> rings = LiveBreps();
  ASSERT_EQ(rings.size(), 2u) << "the one-step bezel is gone";
  std::sort(rings.begin(), rings.end(),
            [](const CRhinoObject* a, const CRhinoObject* b) { return Box(B(a)).m_max.z > Box(B(b)).m_max.z; });
  const ON_Brep& upper = B(rings[0]);
  const ON_Brep& lower = B(rings[1]);
  ExpectClosedSolid(upper);
  ExpectClosedSolid(lower);
  EXPECT_NEAR(Box(upper).m_min.z, -1, 1e-6);
  EXPECT_NEAR(Box(upper).m_max.z, 0, 1e-6);
  EXPECT_NEAR(Box(lower).m_min.z, -3, 1e-6);
  EXPECT_NEAR(Box(lower).m_max.z, -2, 1e-6);
  EXPECT_NEAR(upper.Volume(), kUpperStepVolume, 0.01);
  EXPECT_NEAR(lower.Volume(), kLowerStepVolume, 0.01);
  ExpectNear(AcrossX(upper, -0.01), {-2.5, -2.24, 2.24, 2.5}, 1e-6, "the upper ring keeps the seat");

  // A one-step build takes both rings away.
  ASSERT_EQ(Run({"dialog click 20002"}), 0);
  const std::vector<const CRhinoObject*> after = LiveBreps();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NEAR(B(after[0]).Volume(), kTubeVolume, 0.01);
}

// Degenerate steps (none deep, or deeper together than the bezel) must not
// read past a profile that did not close: nothing is added and the mode
// stays, so the next one-step build still replaces what is there.
TEST_F(HeadDialogTest, DegenerateStepsAddNothingAndKeepTheLastBuildReplaceable) {
  struct Case {
    const char* upper;
    const char* lower;
  };
  const Case cases[] = {{"0", "1"}, {"1", "0"}, {"0", "0"}};
  ASSERT_EQ(OpenTube({"dialog set 20009 1", "dialog set 20010 1", "dialog click 20003"}), 0) << Output();
  ASSERT_EQ(LiveBreps().size(), 2u);
  for (const Case& k : cases) {
    ASSERT_EQ(Run({std::string("dialog set 20009 ") + k.upper, std::string("dialog set 20010 ") + k.lower,
                   "dialog click 20003"}),
              0);
    EXPECT_TRUE(LiveBreps().empty()) << k.upper << "/" << k.lower << ": the rings went, no new ones came";
  }
  // Rings deeper together than the bezel overlap but are whole rings.
  ASSERT_EQ(Run({"dialog set 20009 2", "dialog set 20010 2", "dialog click 20003"}), 0);
  ASSERT_EQ(LiveBreps().size(), 2u);
  for (const CRhinoObject* o : LiveBreps()) ExpectClosedSolid(B(o));
}

TEST_F(HeadDialogTest, ProfilesThatBoundNoRingAddNothing) {
  struct Case {
    const char* why;
    const char *size, *wall, *height;
  };
  const Case cases[] = {
      {"no wall", "5", "0", "3"},
      {"no depth", "5", "0.5", "0"},
      {"a wall past the axis", "5", "3", "3"},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(Run({"Thozabax", std::string("dialog set 20005 ") + k.size, std::string("dialog set 20007 ") + k.wall,
                   std::string("dialog set 20006 ") + k.height, "dialog click 20002", "dialog close"}),
              0)
        << Output();
    EXPECT_TRUE(LiveBreps().empty()) << k.why;
  }
}

// ---------------------------------------------------------------- prongs

TEST_F(HeadDialogTest, StraightProngsStandOnTheTubeAndReplaceEachOther) {
  ASSERT_EQ(OpenTube({"dialog click 20002", "dialog set 20011 0.5", "dialog set 20012 0.6",
                      "dialog set 20013 3", "dialog click 20004"}),
            0)
      << Output();
  std::vector<const CRhinoObject*> prongs = LiveBreps();
  ASSERT_EQ(prongs.size(), 4u);
  prongs.erase(prongs.begin());  // the bezel came first
  // A cylinder of radius 0.3 about the vertical at radius 2.6 (d/6 outside
  // the tube), from z = -3 up to s = 0.5 above the top, and a dome whose
  // apex stands 0.66 of the radius higher.
  const double cap = 0.198, volume = ON_PI * 0.09 * 3.5 + ON_PI * cap * (3 * 0.09 + cap * cap) / 6;
  for (const CRhinoObject* o : prongs) {
    const ON_Brep& p = B(o);
    ExpectClosedSolid(p);
    EXPECT_NEAR(p.Volume(), volume, 1e-3);
    const ON_BoundingBox box = Box(p);
    EXPECT_NEAR(box.m_min.z, -3, 1e-6);
    EXPECT_NEAR(box.m_max.z, 0.698, 1e-4);
    const ON_3dPoint c = p.Centroid();
    EXPECT_NEAR(std::hypot(c.x, c.y), 2.6, 1e-3);
  }
  const std::vector<double> angles = PronglAngles(prongs);
  ExpectNear(angles, {0, 120, 240}, 1e-3, "three prongs a third of a turn apart");
  // The first stands on -Y: across it at its centre, 0.3 either side.
  std::vector<double> y;
  for (const ON_3dPoint& q : jtest::LineHits(B(prongs[0]), ON_3dPoint(0, 0, -1), ON_3dVector(0, 1, 0)))
    y.push_back(q.y);
  std::sort(y.begin(), y.end());
  ExpectNear(y, {-2.9, -2.3}, 1e-6, "the first prong's wall");

  // Count 0: the old prongs go, none come.
  ASSERT_EQ(Run({"dialog set 20013 0", "dialog click 20004"}), 0);
  EXPECT_EQ(LiveBreps().size(), 1u);
  // A new bezel leaves new prongs in place.
  ASSERT_EQ(Run({"dialog set 20013 2", "dialog click 20004", "dialog click 20002"}), 0);
  EXPECT_EQ(LiveBreps().size(), 3u);
}

TEST_F(HeadDialogTest, CurvedProngsEndWhereTheirWeightPutsThem) {
  struct Case {
    const char* weight;
    double foot_radius;  // k = 1: under the middle of the wall; 0: the straight foot
  };
  const Case cases[] = {{"1", 2.25}, {"0", 2.6}, {"0.5", 2.425}};
  ASSERT_EQ(OpenTube({"dialog click 20002", "dialog set 20011 0.5", "dialog set 20012 0.6", "dialog set 20013 5",
                      "dialog click 20016"}),
            0)
      << Output();
  for (const Case& k : cases) {
    const size_t before = Doc().ObjectCount(true);
    ASSERT_EQ(Run({std::string("dialog set 20014 ") + k.weight, "dialog click 20004"}), 0) << Output();
    std::vector<const CRhinoObject*> prongs = LiveBreps();
    ASSERT_EQ(prongs.size(), 6u) << k.weight;
    prongs.erase(prongs.begin());
    // Every copy has its flat foot where the weight puts it, a fifth of a
    // turn from the next; the first is a closed solid whose apex stands
    // 0.33 d above the top centre at s = 0.5.
    std::vector<double> angles;
    for (const CRhinoObject* o : prongs) {
      const ON_3dPoint foot = FootCentre(B(o));
      EXPECT_NEAR(foot.z, -3, 1e-3) << k.weight;
      EXPECT_NEAR(std::hypot(foot.x, foot.y), k.foot_radius, 1e-3) << k.weight;
      angles.push_back(AngleFromMinusY(foot));
    }
    std::sort(angles.begin(), angles.end());
    ExpectNear(angles, {0, 72, 144, 216, 288}, 1e-3, k.weight);
    ExpectClosedSolid(B(prongs[0]));
    ON_BoundingBox box;
    B(prongs[0]).GetLooseBoundingBox(box);
    EXPECT_GT(box.m_max.z, 0.5) << k.weight;
    const std::vector<ON_3dPoint> up = jtest::LineHits(B(prongs[0]), ON_3dPoint(0, -2.6, 0), ON_3dVector(0, 0, 1));
    ASSERT_FALSE(up.empty()) << k.weight;
    EXPECT_NEAR(up.back().z, 0.5 + 0.33 * 0.6, 1e-3) << k.weight;
    // The rail stood in the document only while the sweep ran.
    int curves = 0;
    for (const CRhinoObject* o : Live()) curves += o->ObjectType() == ON::curve_object;
    EXPECT_EQ(curves, 0);
    EXPECT_GT(Doc().ObjectCount(true), before);
  }
}

TEST_F(HeadDialogTest, AProngBuildAfterABezelThatAddedNothingStillRuns) {
  // The bezel's reference is kept when a build adds nothing, so the prong
  // button still works.
  ASSERT_EQ(OpenTube({"dialog click 20002", "dialog set 20007 0", "dialog click 20002", "dialog set 20011 0.5",
                      "dialog set 20012 0.6", "dialog set 20013 2", "dialog click 20004"}),
            0)
      << Output();
  const std::vector<const CRhinoObject*> breps = LiveBreps();
  ASSERT_EQ(breps.size(), 2u) << "two prongs, no bezel";
  for (const CRhinoObject* o : breps) ExpectClosedSolid(B(o));
}

// ---------------------------------------------------------------- keys

TEST_F(HeadDialogTest, KeysWorkThroughTheHookWhileTheDialogLives) {
  const int hooks = rhwin::HookCount();
  ASSERT_EQ(Run({"Thozabax", "dialog focus 20005", "dialog key Tab"}), 0) << Output();
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 20007) << "the edits are tab stops in template order";
  EXPECT_EQ(rhwin::HookCount(), hooks + 1);
  ASSERT_EQ(Run({"dialog key Enter"}), 0);
  EXPECT_EQ(rhdlg::LiveDialogCount(), 0) << "Enter pressed Close";
  EXPECT_EQ(rhwin::HookCount(), hooks);
  // Escape is Cancel.
  ASSERT_EQ(Run({"Thozabax", "dialog key Esc"}), 0);
  EXPECT_EQ(rhdlg::LiveDialogCount(), 0);
  EXPECT_EQ(rhwin::HookCount(), hooks);
  // The close box too; and the dialog opens again with its defaults.
  ASSERT_EQ(Run({"Thozabax", "dialog set 20005 7", "dialog close", "Thozabax", "dialog expect 20005 0"}), 0)
      << Output();
  EXPECT_EQ(rhwin::HookCount(), hooks + 1);
}


// The hook procedure itself: only keyboard messages being taken off the
// queue go to the active window's dialog manager, and only those it handled
// (messages for the dialog's own windows) become null messages.
TEST_F(HeadDialogTest, TheHookProcedureTakesOnlyRemovedKeyMessages) {
  ASSERT_EQ(Run({"Thozabax", "dialog focus 20005"}), 0) << Output();
  struct Case {
    const char* name;
    int code;
    WPARAM remove;
    UINT message;
    WPARAM key;
    bool to_dialog;  // addressed to the focused edit, else to no window of the dialog
    bool handled;
  };
  const Case cases[] = {
      {"a Tab taken off the queue", 0, PM_REMOVE, WM_KEYDOWN, VK_TAB, true, true},
      {"a Tab only looked at", 0, PM_NOREMOVE, WM_KEYDOWN, VK_TAB, true, false},
      {"a negative code", -1, PM_REMOVE, WM_KEYDOWN, VK_TAB, true, false},
      {"past the key messages", 0, PM_REMOVE, WM_UNICHAR + 1, VK_TAB, true, false},
      {"a Tab for a window outside the dialog", 0, PM_REMOVE, WM_KEYDOWN, VK_TAB, false, false},
  };
  ASSERT_TRUE(kit::DialogKeyHook::Install());
  for (const Case& k : cases) {
    MSG m;
    m.hwnd = k.to_dialog ? GetFocus() : nullptr;
    m.message = k.message;
    m.wParam = k.key;
    m.lParam = 7;
    kit::DialogKeyHook::HookProc(k.code, k.remove, (LPARAM)&m);
    EXPECT_EQ(m.message == WM_NULL, k.handled) << k.name;
    if (!k.handled) {
      EXPECT_EQ(m.lParam, 7) << k.name;
    }
  }
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 20007) << "the one handled Tab moved the focus";
  const int hooks = rhwin::HookCount();
  kit::DialogKeyHook::Remove();
  kit::DialogKeyHook::Remove();
  EXPECT_EQ(rhwin::HookCount(), hooks - 1) << "a second removal has no effect";
  EXPECT_FALSE(kit::DialogKeyHook::Installed());
}

// ---------------------------------------------------------------- pipe frames

// Tiatoult with the frame of the examples: upper ring 6 with a 0.8 pipe,
// lower ring 4 with a 0.6 pipe, 2.5 high.
// By Pappus' rule. The lower ring is the torus of R = (4 - 0.6) / 2 = 1.7,
// r = 0.3: 2 pi^2 R r^2, about 3.0201. The upper one is the torus of
// R = (6 - 0.8) / 2 = 2.6, r = 0.4 less the segment its chamfer cuts off the
// inner upper quarter: area (pi / 4 - 1 / 2) r^2, centroid 4 r sin^3(pi / 4)
// / (3 (pi / 2 - 1)) from the pipe's centre along the 45-degree bisector, so
// that much times cos(pi / 4) nearer the axis: about 7.5326.
const double kLowerPipeVolume = 2 * ON_PI * ON_PI * 1.7 * 0.3 * 0.3;
const double kUpperPipeVolume = [] {
  const double R = 2.6, r = 0.4, s45 = std::sqrt(0.5);
  const double segment = (ON_PI / 4 - 0.5) * r * r;
  const double inward = 4 * r * s45 * s45 * s45 / (3 * (ON_PI / 2 - 1)) * s45;
  return 2 * ON_PI * ON_PI * R * r * r - 2 * ON_PI * segment * (R - inward);
}();

class PipeFrameTest : public HeadDialogTest {
 protected:
  int OpenFrame(std::initializer_list<const char*> more = {}) {
    std::vector<std::string> lines = {"Tiatoult",           "dialog set 21006 6",   "dialog set 21007 0.8",
                                      "dialog set 21008 4", "dialog set 21009 0.6", "dialog set 21014 2.5"};
    for (const char* l : more) lines.push_back(l);
    return Run(lines);
  }
  // The breps, highest first (the upper ring before the lower).
  std::vector<const CRhinoObject*> Rings() const {
    std::vector<const CRhinoObject*> rings = LiveBreps();
    std::sort(rings.begin(), rings.end(),
              [](const CRhinoObject* a, const CRhinoObject* b) { return Box(B(a)).m_max.z > Box(B(b)).m_max.z; });
    return rings;
  }
};

TEST_F(PipeFrameTest, TheFrameIsTwoClosedPipeRings) {
  ASSERT_EQ(OpenFrame({"dialog expect 21010 1", "dialog expect 21013 4", "dialog click 21003",
                       "dialog expect 21010 0.666666666666667"}),
            0)
      << Output();
  const rhdlg::DialogState d = rhdlg::Describe(rhdlg::FindDialog(21003));
  EXPECT_EQ(d.caption, L"TiatoultDialog");
  const std::vector<const CRhinoObject*> rings = LiveBreps();
  ASSERT_EQ(rings.size(), 2u);
  const ON_Brep& upper = B(rings[0]);
  const ON_Brep& lower = B(rings[1]);
  ExpectClosedSolid(upper);
  ExpectClosedSolid(lower);
  EXPECT_NEAR(Box(upper).m_max.z, 0, 1e-6);
  EXPECT_NEAR(Box(upper).m_min.z, -0.8, 1e-6);
  ExpectNear(AcrossX(upper, -0.4), {-3, -2.2, 2.2, 3}, 1e-6, "the upper pipe's middle");
  // Near the top the outside is round and the inside is the chamfer (a
  // round inside would stand at 2.6 - 0.26).
  const double chord = std::sqrt(0.16 - 0.09);
  ExpectNear(AcrossX(upper, -0.1), {-2.6 - chord, -2.5, 2.5, 2.6 + chord}, 1e-6, "upper pipe near its top");
  EXPECT_NEAR(upper.Volume(), kUpperPipeVolume, 0.01);
  EXPECT_NEAR(Box(lower).m_min.z, -2.5, 1e-6);
  EXPECT_NEAR(Box(lower).m_max.x, 2, 1e-6);
  EXPECT_NEAR(lower.Volume(), kLowerPipeVolume, 0.01);

  // The ratio first: the lower diameter follows, both rings are rebuilt.
  ASSERT_EQ(Run({"dialog set 21010 0.5", "dialog click 21005", "dialog expect 21008 3"}), 0) << Output();
  const std::vector<const CRhinoObject*> again = Rings();
  ASSERT_EQ(again.size(), 2u);
  EXPECT_NEAR(Box(B(again[1])).m_max.x, 1.5, 1e-6);
  EXPECT_NEAR(B(again[0]).Volume(), kUpperPipeVolume, 0.01);
}

// The upper diameter's default 0 gives no ratio: the ratio stays, nothing is
// built and the last frame stays too.
TEST_F(PipeFrameTest, NoUpperDiameterBuildsNothingAndShowsNoNaN) {
  ASSERT_EQ(Run({"Tiatoult", "dialog click 21003", "dialog expect 21010 1", "dialog click 21005",
                 "dialog expect 21010 1", "dialog expect 21008 0"}),
            0)
      << Output();
  EXPECT_TRUE(LiveBreps().empty());
  ASSERT_EQ(Run({"dialog close"}), 0);
  ASSERT_EQ(OpenFrame({"dialog click 21003", "dialog set 21006 0", "dialog click 21003",
                       "dialog expect 21010 0.666666666666667", "dialog expect 21008 4"}),
            0)
      << Output();
  EXPECT_EQ(LiveBreps().size(), 2u) << "the frame built before stays";
  for (const rhdlg::ControlState& c : rhdlg::Describe(rhdlg::FindDialog(21003)).controls)
    EXPECT_EQ(c.text.find(L"nan"), std::wstring::npos) << c.id;
}

TEST_F(PipeFrameTest, ProngsJoinTheRings) {
  ASSERT_EQ(OpenFrame({"dialog set 21011 0.5", "dialog set 21012 0.6", "dialog click 21004"}), 0) << Output();
  EXPECT_TRUE(LiveBreps().empty()) << "no frame yet: the prong button does nothing";
  ASSERT_EQ(Run({"dialog click 21003", "dialog click 21004"}), 0) << Output();
  std::vector<const CRhinoObject*> prongs = LiveBreps();
  ASSERT_EQ(prongs.size(), 6u);
  prongs.erase(prongs.begin(), prongs.begin() + 2);
  // Straight: along the line from the upper ring's outer top corner (3, 0)
  // to the lower ring's outer bottom corner (2, -2.5), the foot d/6 outside
  // it, the apex 0.33 d beyond the top centre along that line.
  const double L = std::hypot(1.0, 2.5);
  const ON_3dVector e(0, -1 / L, 2.5 / L);
  const ON_3dPoint v(0, -2 - 0.1, -2.5), T = v + e * (L + 0.5), apex = T + e * (0.33 * 0.6);
  // The foot is square to the axis: its centre is where the shifted profile
  // line's start meets the axis.
  const ON_3dPoint foot0 = v + e * (0.3 * e.y);
  std::vector<double> angles;
  for (const CRhinoObject* o : prongs) {
    const ON_3dPoint foot = FootCentre(B(o));
    EXPECT_NEAR(foot.z, foot0.z, 1e-6);
    EXPECT_NEAR(std::hypot(foot.x, foot.y), -foot0.y, 1e-6);
    angles.push_back(AngleFromMinusY(foot));
  }
  std::sort(angles.begin(), angles.end());
  ExpectNear(angles, {0, 90, 180, 270}, 1e-3, "four straight prongs");
  ExpectClosedSolid(B(prongs[0]));
  const std::vector<ON_3dPoint> hits = jtest::LineHits(B(prongs[0]), T, e);
  ASSERT_FALSE(hits.empty());
  EXPECT_LT(hits.back().DistanceTo(apex), 1e-4);

  // Curved: they end at the centre of the lower pipe's section.
  ASSERT_EQ(Run({"dialog set 21013 1", "dialog click 21016", "dialog click 21004"}), 0) << Output();
  prongs = LiveBreps();
  ASSERT_EQ(prongs.size(), 3u) << "count 1: one prong";
  const ON_3dPoint foot = FootCentre(B(prongs[2]));
  EXPECT_NEAR(foot.y, -1.7, 1e-3);
  EXPECT_NEAR(foot.z, -2.2, 1e-3);
  ExpectClosedSolid(B(prongs[2]));

  // Count 0 is out of range: the message, no prong added and the old one
  // removed all the same; the field shows the last good count, 1.
  ASSERT_EQ(Run({"dialog set 21013 0", "dialog click 21004", "OK", "dialog expect 21013 1"}), 0) << Output();
  EXPECT_EQ(LiveBreps().size(), 2u) << "the two rings alone";
  ASSERT_EQ(rhdlg::MessageBoxes().size(), 1u);
  EXPECT_NE(Output().find("Please enter an integer between 1 and 8."), std::string::npos) << Output();
  // A count of 9 the same; a count in range builds again.
  ASSERT_EQ(Run({"dialog set 21013 9", "dialog click 21004", "OK"}), 0) << Output();
  EXPECT_EQ(LiveBreps().size(), 2u);
  ASSERT_EQ(Run({"dialog set 21013 2", "dialog click 21004"}), 0) << Output();
  EXPECT_EQ(LiveBreps().size(), 4u);
}

// Seen: a prong count of -1 in the bezel dialog said "Please enter a positive
// integer." where the count's range message was due.
TEST_F(PipeFrameTest, ANegativeCountGetsItsRangeMessage) {
  ASSERT_EQ(OpenTube({"dialog set 20011 0.5", "dialog set 20012 0.6", "dialog set 20013 3", "dialog click 20002",
                      "dialog click 20004"}),
            0)
      << Output();
  Host().ClearOutput();
  ASSERT_EQ(Run({"dialog set 20013 \"-1\"", "dialog click 20004", "OK", "dialog expect 20013 3"}), 0) << Output();
  EXPECT_EQ(CountOf(Output(), "[message] Please enter an integer between 0 and 8.\n"), 1) << Output();
  EXPECT_EQ(CountOf(Output(), "positive integer"), 0) << Output();
  // A field that is no number at all keeps its own message.
  Host().ClearOutput();
  ASSERT_EQ(Run({"dialog set 20013 \"x\"", "dialog click 20004", "OK"}), 0) << Output();
  EXPECT_EQ(CountOf(Output(), "[message] Please enter a positive integer.\n"), 1) << Output();
}

// Seen in the centre-head dialog: a value its range refused was used for the
// build anyway. In both dialogs here a refused wall, pipe or prong count is
// not used: the field keeps its last good value and the build goes on with it.
TEST_F(PipeFrameTest, AValueItsRangeRefusesIsNotUsed) {
  const char* const kNumber0To50 = "Please enter a number between 0 and 50.";
  const char* const kNumber0To100 = "Please enter a number between 0 and 100.";
  const struct {
    const char* name;
    bool frame;  // Tiatoult's frame, else Thozabax's tube
    const char* field;
    const char* text;
    const char* message;
    const char* kept;
  } cases[] = {
      {"tube wall below its range", false, "20007", "-0.5", kNumber0To50, "0.5"},
      {"tube wall above its range", false, "20007", "60", kNumber0To50, "0.5"},
      {"tube prong count", false, "20013", "9", "Please enter an integer between 0 and 8.", "3"},
      {"frame pipe below its range", true, "21007", "-1", kNumber0To100, "0.8"},
      {"frame height above its range", true, "21014", "101", kNumber0To100, "2.5"},
      {"frame prong count", true, "21013", "0", "Please enter an integer between 1 and 8.", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // The last good build: the tube (or frame) and three prongs.
    if (c.frame) {
      ASSERT_EQ(OpenFrame({"dialog set 21011 0.5", "dialog set 21012 0.6", "dialog set 21013 3",
                           "dialog click 21003", "dialog click 21004"}),
                0)
          << Output();
    } else {
      ASSERT_EQ(OpenTube({"dialog set 20011 0.5", "dialog set 20012 0.6", "dialog set 20013 3", "dialog click 20002",
                          "dialog click 20004"}),
                0)
          << Output();
    }
    std::vector<double> before;
    for (const CRhinoObject* o : LiveBreps()) before.push_back(B(o).Volume());
    std::sort(before.begin(), before.end());
    ASSERT_EQ(before.size(), c.frame ? 5u : 4u);
    Host().ClearOutput();
    const std::string build = c.frame ? "21003" : "20002", prongs = c.frame ? "21004" : "20004";
    ASSERT_EQ(Run({std::string("dialog set ") + c.field + " \"" + c.text + "\"", "dialog click " + build, "OK",
                   "dialog click " + prongs, std::string("dialog expect ") + c.field + " " + c.kept}),
              0)
        << Output();
    EXPECT_EQ(CountOf(Output(), std::string("[message] ") + c.message + "\n"), 1) << Output();
    std::vector<double> after;
    for (const CRhinoObject* o : LiveBreps()) after.push_back(B(o).Volume());
    std::sort(after.begin(), after.end());
    ExpectNear(after, before, 1e-9, "the same pieces as the last good build");
    if (!c.frame) { EXPECT_NEAR(after.back(), kTubeVolume, 0.01); }
    if (c.frame) { EXPECT_NEAR(after.back(), kUpperPipeVolume, 0.01); }
  }
}

TEST_F(PipeFrameTest, EachKeyHookedDialogHoldsItsOwnHook) {
  const int hooks = rhwin::HookCount();
  ASSERT_EQ(Run({"Thozabax", "Tiatoult"}), 0) << Output();
  EXPECT_EQ(rhwin::HookCount(), hooks + 2);
  ASSERT_EQ(Run({"dialog @21003 close"}), 0) << Output();
  EXPECT_EQ(rhwin::HookCount(), hooks + 1);
  // The other dialog's keys still work.
  ASSERT_EQ(Run({"dialog @20002 focus 20005", "dialog @20002 key Tab"}), 0) << Output();
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 20007);
  ASSERT_EQ(Run({"dialog @20002 key Enter"}), 0) << Output();
  EXPECT_EQ(rhwin::HookCount(), hooks);
  EXPECT_EQ(rhdlg::LiveDialogCount(), 0);
}

}  // namespace
