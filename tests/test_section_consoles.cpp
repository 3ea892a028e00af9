// The ring-surface consoles Kegronith and Dritiam driven by dialog lines:
// picking the ring, the four row operations, side gates and slider memory,
// the top section, sliders without a section, and the grips of a ring copy.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "band_fixtures.h"
#include "grip_fixtures.h"
#include "rhino_dialog_host.h"
#include "support.h"

namespace {

using jtest::CountOf;

constexpr double kDeg = ON_PI / 180.0;
// One trackbar unit of the turn row, in degrees.
const double kTurnUnit = 0.1 / ON_PI / kDeg;

// A section's six control points in v order, as (r, y) about the Y axis.
const double kR[6] = {9, 9, 9, 10, 10, 10};
const double kY[6] = {-1, 0, 1, 1, 0, -1};

// (0, 0, -r) turned by theta about +Y, at height y.
ON_3dPoint RingPoint(double r, double y, double theta_deg) {
  return ON_3dPoint(-r * std::sin(theta_deg * kDeg), y, -r * std::cos(theta_deg * kDeg));
}

// A cubic ring surface with one section per angle.
ON_NurbsSurface Ring(const std::vector<double>& thetas) {
  const int n = (int)thetas.size();
  ON_NurbsSurface s(3, false, 4, 4, n, 6);
  s.m_knot[0] = bfx::ClampedCubicKnots(n);
  s.m_knot[1] = bfx::ClampedCubicKnots(6);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < 6; j++) s.SetCV(i, j, RingPoint(kR[j], kY[j], thetas[(size_t)i]));
  return s;
}

std::vector<double> Angles(int n, double first, double step) {
  std::vector<double> t;
  for (int i = 0; i < n; i++) t.push_back(first + step * i);
  return t;
}
// Open ring A and closed ring B of the console's examples.
std::vector<double> AngA() { return Angles(20, -171, 18); }
std::vector<double> AngB() { return Angles(20, 0, -18); }

using Net = std::vector<std::vector<ON_3dPoint>>;
using Expectation = std::function<ON_3dPoint(int, int, const ON_3dPoint&)>;

// Dialog lines and where they leave every control point.
struct StepCase {
  const char* name;
  std::vector<std::string> lines;
  Expectation expect;
};

class ConsoleTest : public jtest::HostTest {
 protected:
  CRhinoObject* AddRing(const char* name, const ON_NurbsSurface& s) { return gfx::AddSurface(Doc(), name, s); }
  Net Points(const char* name) const {
    const CRhinoObject* o = Named(name);
    Net net;
    const ON_Brep* b = o ? ON_Brep::Cast(o->Geometry()) : nullptr;
    ON_NurbsSurface s;
    if (!b || b->FaceCount() != 1 || !b->Face(0)->GetNurbForm(s)) return net;
    for (int i = 0; i < s.m_cv_count[0]; i++) {
      net.emplace_back();
      for (int j = 0; j < s.m_cv_count[1]; j++) {
        ON_3dPoint p;
        s.GetCV(i, j, p);
        net.back().push_back(p);
      }
    }
    return net;
  }
  int Run(const std::vector<std::string>& lines) { return HostTest::Run(lines); }
  int Run(std::initializer_list<const char*> lines) { return HostTest::Run(lines); }
  // Each case on a fresh ring, selected, in a freshly opened console.
  template <size_t N>
  void RunCases(const char* command, const std::vector<double>& thetas, const StepCase (&cases)[N]);
};

// Every control point of `after` is where `expect(i, j, before)` puts it.
void ExpectNet(const Net& before, const Net& after, const Expectation& expect, double tol = 1e-9) {
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); i++)
    for (size_t j = 0; j < before[i].size(); j++) {
      const ON_3dPoint want = expect((int)i, (int)j, before[i][j]);
      const ON_3dPoint got = after[i][j];
      ASSERT_TRUE(got.IsValid()) << i << "," << j;
      EXPECT_LE(got.DistanceTo(want), tol) << "(" << i << "," << j << ") is " << gfx::Str(got) << ", expected "
                                           << gfx::Str(want);
    }
}

Expectation Unchanged() {
  return [](int, int, const ON_3dPoint& p) { return p; };
}

// One section changed by `f` (on its original point), the rest unchanged.
Expectation Section(int s, std::function<ON_3dPoint(int, const ON_3dPoint&)> f) {
  return [s, f](int i, int j, const ON_3dPoint& p) { return i == s ? f(j, p) : p; };
}

template <size_t N>
void ConsoleTest::RunCases(const char* command, const std::vector<double>& thetas, const StepCase (&cases)[N]) {
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    Run({"SelAll", "Delete"});
    AddRing("R", Ring(thetas))->Select(true);
    const Net before = Points("R");
    std::vector<std::string> lines = {command};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.push_back("dialog close");
    ASSERT_EQ(Run(lines), 0) << Output();
    ExpectNet(before, Points("R"), c.expect);
  }
}

// ------------------------------------------------------------ grips of a ring copy

TEST_F(ConsoleTest, GripsOfACopyOfTheOpenRing) {
  CRhinoObject* a = AddRing("A", Ring(AngA()));
  std::unique_ptr<CRhinoObject> copy(a->Duplicate());
  ASSERT_TRUE(copy);
  copy->EnableGrips(true);
  ON_SimpleArray<CRhinoGripObject*> grips;
  ASSERT_EQ(copy->GetGrips(grips), 120);
  ON_SimpleArray<ON_2dex> cvs;
  ASSERT_EQ(grips[7]->GetCVIndices(cvs), 1);
  EXPECT_EQ(cvs[0], ON_2dex(1, 1));
  grips[119]->GetCVIndices(cvs);
  EXPECT_EQ(cvs[0], ON_2dex(19, 5));

  const ON_3dPoint base = grips[7]->Point().point;
  grips[7]->MoveGrip(ON_Xform::TranslationTransformation(0, 0, 3));
  grips[7]->MoveGrip(ON_Xform::TranslationTransformation(1, 0, 0));  // replaces the first move
  std::unique_ptr<CRhinoObject> rebuilt(copy->m_grips->NewObject());
  ASSERT_TRUE(rebuilt);
  const Net before = Points("A");
  for (int i = 0; i < 20; i++)
    for (int j = 0; j < 6; j++) {
      const ON_3dPoint want = (i == 1 && j == 1) ? base + ON_3dVector(1, 0, 0) : before[i][j];
      EXPECT_EQ(gfx::ControlPoint(rebuilt.get(), i, j), want) << i << "," << j;
    }
  EXPECT_EQ(Doc().ObjectCount(), 1);
}

// ------------------------------------------------------------ picking the ring

TEST_F(ConsoleTest, CaptureTakesTheSelectedRingOrAsksForOne) {
  CRhinoObject* a = AddRing("A", Ring(AngA()));
  const ON_UUID id = a->Attributes().m_uuid;
  const Net original = Points("A");
  a->Select(true);
  ASSERT_EQ(Run({"Kegronith", "dialog click 12126"}), 0) << Output();
  CRhinoObject* now = Named("A");
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, a) << "replaced by an equal surface";
  EXPECT_TRUE(now->Attributes().m_uuid == id);
  EXPECT_TRUE(now->IsSelected());
  EXPECT_EQ(Output().find("リングサーフェスを選択"), std::string::npos) << "no prompt: " << Output();
  ExpectNet(original, Points("A"), Unchanged(), 0.0);

  // Nothing selected: the release asks and takes the pick.
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "dialog slide 12002 4", "pick A"}), 0) << Output();
  EXPECT_NE(Output().find("リングサーフェスを選択: pick A"), std::string::npos) << Output();
  ExpectNet(original, Points("A"), Section(0, [](int, const ON_3dPoint& p) { return p + ON_3dVector(0, -1.2, 0); }));

  // Escape at the prompt: nothing changes, nothing is printed, no redraw.
  const Net shifted = Points("A");
  CRhinoObject* before = Named("A");
  const int redraws = Doc().RedrawCount();
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "dialog slide 12002 1", "Esc"}), 0) << Output();
  EXPECT_EQ(Named("A"), before);
  ExpectNet(shifted, Points("A"), Unchanged(), 0.0);
  EXPECT_EQ(Doc().RedrawCount(), redraws);
  EXPECT_EQ(Output(), "Command: SelNone\nCommand: dialog slide 12002 1\nリングサーフェスを選択: Esc\n")
      << "the prompt and its answer only";
}

// ------------------------------------------------------------ the open-ring console

TEST_F(ConsoleTest, OpenRingRowsMoveWidenThickenAndTurnTheirSection) {
  const double a = kTurnUnit;
  const StepCase cases[] = {
      {"shift 4", {"dialog slide 12002 4"}, Section(0, [](int, const ON_3dPoint& p) { return p + ON_3dVector(0, -1.2, 0); })},
      // Each step applies the change since the slider's last value: -1.2, then +0.9.
      {"shift 4 then 1", {"dialog slide 12002 4", "dialog slide 12002 1"},
       Section(0, [](int, const ON_3dPoint& p) { return p + ON_3dVector(0, -0.3, 0); })},
      {"width -10", {"dialog slide 12033 -10"}, Section(0, [](int, const ON_3dPoint& p) { return ON_3dPoint(p.x, 2 * p.y, p.z); })},
      {"width -10 then 0", {"dialog slide 12033 -10", "dialog slide 12033 0"}, Unchanged()},
      {"thickness 5", {"dialog slide 12064 5"},
       Section(0, [](int j, const ON_3dPoint& p) { return kR[j] == 10 ? RingPoint(9.5, kY[j], -171) : p; })},
      {"turn right 1", {"dialog slide 12095 1"},
       Section(0, [a](int j, const ON_3dPoint&) { return RingPoint(kR[j], kY[j], -171 + a); })},
      {"turn left 1", {"dialog slide 12110 1"},
       Section(19, [a](int j, const ON_3dPoint&) { return RingPoint(kR[j], kY[j], 171 - a); })},
      // Outer sliders on the other side of the ring: back to 0, nothing moves.
      {"gated shift (section 10, x < 0)", {"dialog slide 12012 3", "dialog expect 12012 0"}, Unchanged()},
      {"gated turn (section 5, z < 0)", {"dialog slide 12100 3", "dialog expect 12100 0"}, Unchanged()},
  };
  RunCases("Kegronith", AngA(), cases);
  // The quoted point of the turn: (9, -1) of section 0.
  EXPECT_NEAR(RingPoint(9, -1, -171).x, 1.40791, 5e-6);
  EXPECT_NEAR(RingPoint(9, -1, -171).z, 8.88920, 5e-6);
  EXPECT_NEAR(RingPoint(9, -1, -171 + a).x, 1.69010, 5e-6);
  EXPECT_NEAR(RingPoint(9, -1, -171 + a).z, 8.83988, 5e-6);
}

// A gated slider keeps what it applied last: its next move is measured from it.
TEST_F(ConsoleTest, GatedSliderKeepsItsMemory) {
  AddRing("A", Ring(AngA()));
  AddRing("M", Ring(Angles(20, 171, -18)));  // A mirrored in x = 0: section 10 at x > 0
  const Net a = Points("A"), m = Points("M");
  ASSERT_EQ(Run({"Kegronith", "dialog slide 12012 3", "pick M", "SelNone", "dialog slide 12012 7", "pick A",
                 "dialog expect 12012 0", "SelNone", "dialog slide 12012 5", "pick M"}),
            0)
      << Output();
  ExpectNet(a, Points("A"), Unchanged(), 0.0);
  // -0.9 at 3, then -0.6 from the kept 3 to 5.
  ExpectNet(m, Points("M"), Section(10, [](int, const ON_3dPoint& p) { return p + ON_3dVector(0, -1.5, 0); }));
}

// A keyboard move sends no release; "Capture" then runs the slider released
// last with its position.
TEST_F(ConsoleTest, CaptureRerunsTheLastReleasedSlider) {
  AddRing("A", Ring(AngA()))->Select(true);
  const Net before = Points("A");
  ASSERT_EQ(Run({"Kegronith", "dialog slide 12002 1", "dialog keymove 12002 4"}), 0) << Output();
  ExpectNet(before, Points("A"), Section(0, [](int, const ON_3dPoint& p) { return p + ON_3dVector(0, -0.3, 0); }));
  ASSERT_EQ(Run({"dialog click 12126", "dialog click 12126"}), 0) << Output();
  ExpectNet(before, Points("A"), Section(0, [](int, const ON_3dPoint& p) { return p + ON_3dVector(0, -1.2, 0); }));
}

// The console keeps its working copy from one release to the next; a
// surface changed in between (undone, or replaced by another command) is
// taken as it is then.
TEST_F(ConsoleTest, AReleaseAfterAnotherChangeTakesTheSurfaceAsItIsThen) {
  const ON_3dVector away(5, 0, 0);
  const struct {
    const char* what;
    bool undo;  // else the ring is moved by `away` in its place
    Expectation expect;
  } cases[] = {
      // Undone to the ring as it was; then -0.3 x (2 - 1) from there.
      {"undo", true, Section(0, [](int, const ON_3dPoint& p) { return p + ON_3dVector(0, -0.3, 0); })},
      // Moved 5 along x; section 0 moved -0.3, then -0.3 more.
      {"moved by another command", false,
       [away](int i, int, const ON_3dPoint& p) { return p + away + (i == 0 ? ON_3dVector(0, -0.6, 0) : ON_3dVector()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Run({"SelAll", "Delete"});
    AddRing("R", Ring(AngA()))->Select(true);
    const Net before = Points("R");
    ASSERT_EQ(Run({"Kegronith", "dialog slide 12002 1"}), 0) << Output();
    if (c.undo) {
      ASSERT_EQ(Run({"Undo", "SelAll"}), 0) << Output();
    } else {
      const CRhinoObject* o = Named("R");
      ASSERT_TRUE(o && ON_Brep::Cast(o->Geometry()));
      ON_Brep moved(*ON_Brep::Cast(o->Geometry()));
      ASSERT_TRUE(moved.Transform(ON_Xform::TranslationTransformation(away)));
      ASSERT_TRUE(Doc().ReplaceObject(CRhinoObjRef(o), moved));
    }
    ASSERT_EQ(Run({"dialog slide 12002 2", "dialog close"}), 0) << Output();
    ExpectNet(before, Points("R"), c.expect);
  }
}

TEST_F(ConsoleTest, AReopenedConsoleStartsWithFreshMemory) {
  AddRing("A", Ring(AngA()))->Select(true);
  const Net before = Points("A");
  ASSERT_EQ(Run({"Kegronith", "dialog slide 12002 4", "dialog close", "Kegronith", "dialog expect 12002 0",
                 "dialog slide 12002 4"}),
            0)
      << Output();
  ExpectNet(before, Points("A"), Section(0, [](int, const ON_3dPoint& p) { return p + ON_3dVector(0, -2.4, 0); }));
}

// Sliders whose section does not exist, and a thickness step with no
// direction to the axis: nothing moves, the trackbar returns to 0 and no
// control point becomes NaN.
TEST_F(ConsoleTest, SlidersWithoutAUsableSectionMoveNothing) {
  ON_NurbsSurface on_axis = Ring(AngA());
  for (int j = 0; j < 6; j++) on_axis.SetCV(0, j, ON_3dPoint(j % 2 ? 0.5 : -0.5, kY[j], 0));  // centre on the Y axis
  const struct {
    const char* name;
    ON_NurbsSurface ring;
    const char* id;
  } cases[] = {
      {"left 12 of 10 sections", Ring(Angles(10, -81, 18)), "12028"},
      {"right 12 of 10 sections", Ring(Angles(10, -81, 18)), "12013"},
      {"thickness, centre on the axis", on_axis, "12064"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run({"SelAll", "Delete"});
    AddRing("R", c.ring)->Select(true);
    const Net before = Points("R");
    const std::string id = c.id;
    ASSERT_EQ(Run({"Kegronith", "dialog slide " + id + " 5", "dialog expect " + id + " 0", "dialog close"}), 0)
        << Output();
    ExpectNet(before, Points("R"), Unchanged(), 0.0);
  }
}

// A last row collapsed to one point is one grip listed first: the section
// count takes it, so the first left slider reaches it, and its thickness
// step works about a point one unit from the centre towards the axis with
// a step of 0.01 (the centre divides by the full section size).
TEST_F(ConsoleTest, CollapsedLastSectionIsCountedAndThickenedAboutItsCentre) {
  ON_NurbsSurface s = Ring(AngA());
  const ON_3dPoint pole = RingPoint(9.5, 0, 171);
  for (int j = 0; j < 6; j++) s.SetCV(19, j, pole);
  AddRing("P", s)->Select(true);
  const Net before = Points("P");
  ASSERT_EQ(Run({"Kegronith", "dialog slide 12079 5"}), 0) << Output();
  // Centre C = pole / 6 in x and z; D points from C to the axis; O = C + D/|D|.
  const double c = 9.5 / 6, o = c - 1, moved = o + 0.95 * (9.5 - o);
  ExpectNet(before, Points("P"), Section(19, [moved](int, const ON_3dPoint&) { return RingPoint(moved, 0, 171); }));
}

// ------------------------------------------------------------ the top-centred console

TEST_F(ConsoleTest, TopCentredRowsWorkAroundTheTopSection) {
  const double a = 2 * kTurnUnit;
  const StepCase cases[] = {
      {"capture first", {"dialog click 13086"}, Unchanged()},
      {"centre shift 2 (top section 10)", {"dialog slide 13002 2"},
       Section(10, [](int, const ON_3dPoint& p) { return p + ON_3dVector(0, -0.6, 0); })},
      {"centre turn never acts", {"dialog slide 13065 5", "dialog expect 13065 0"}, Unchanged()},
      {"turn right 1 (section 9)", {"dialog slide 13066 2"},
       Section(9, [a](int j, const ON_3dPoint&) { return RingPoint(kR[j], kY[j], -162 + a); })},
      {"turn left 1 (section 11)", {"dialog slide 13076 2"},
       Section(11, [a](int j, const ON_3dPoint&) { return RingPoint(kR[j], kY[j], -198 - a); })},
      {"shift left 10 wraps to section 0", {"dialog slide 13022 3"},
       Section(0, [](int, const ON_3dPoint& p) { return p + ON_3dVector(0, -0.9, 0); })},
      {"width right 7 (section 3, x > 0)", {"dialog slide 13030 -10"},
       Section(3, [](int, const ON_3dPoint& p) { return ON_3dPoint(p.x, 2 * p.y, p.z); })},
  };
  RunCases("Dritiam", AngB(), cases);
}

// On a ring of 18 sections the top is section 9 and the last left shift
// slider lies past the wrap: it jumps back and forgets its value.
TEST_F(ConsoleTest, TopCentredWrapStopsPastTheLastSection) {
  AddRing("B", Ring(AngB()));
  AddRing("B18", Ring(Angles(18, 0, -20)));
  const Net b = Points("B"), b18 = Points("B18");
  ASSERT_EQ(Run({"Dritiam", "dialog slide 13002 1", "pick B18", "SelNone", "dialog slide 13022 2", "pick B",
                 "SelNone", "dialog slide 13022 5", "pick B18", "dialog expect 13022 0", "SelNone",
                 "dialog slide 13022 2", "pick B"}),
            0)
      << Output();
  ExpectNet(b18, Points("B18"), Section(9, [](int, const ON_3dPoint& p) { return p + ON_3dVector(0, -0.3, 0); }));
  // Section 0 of B moved twice by -0.6: the stopped slider's memory went back to 0.
  ExpectNet(b, Points("B"), Section(0, [](int, const ON_3dPoint& p) { return p + ON_3dVector(0, -1.2, 0); }));
}

// ------------------------------------------------------------ a closed ring

// The example section swept into a closed ring by Taifeikirk: one face,
// clamped and closed round the ring, its seam section stored twice.
class ClosedRingConsoleTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    const std::string open = "Open " + std::string(JCAD_SOURCE_DIR) + "/examples/section.jcd";
    ASSERT_EQ(Run({open.c_str(), "Select section", "Taifeikirk", "dialog click 10002", "dialog close"}), 0)
        << Output();
    ASSERT_EQ(LiveBreps().size(), 1u);
    ASSERT_EQ(Run({"SelNone"}), 0);
  }
  const ON_Brep& Ring() const { return *ON_Brep::Cast(LiveBreps()[0]->Geometry()); }
  void SelectRing() { const_cast<CRhinoObject*>(LiveBreps()[0])->Select(true); }
  // Edges with one trim: where the ring is open.
  int FreeEdges() const {
    int n = 0;
    for (int e = 0; e < Ring().EdgeCount(); e++) n += Ring().Edge(e)->m_ti.Count() == 1 ? 1 : 0;
    return n;
  }
  std::string File(const char* name) const { return PublicDir() + "/" + name; }
};

// Seen: the innermost right (and left) slider moved one of the two seam
// rows and tore the ring open: two free edges, 70 open facets in its STL.
TEST_F(ClosedRingConsoleTest, SeamSectionMovesAsOneAndTheRingStaysClosed) {
  ASSERT_EQ(FreeEdges(), 0);
  const struct {
    const char* command;
    const char* slider;
  } cases[] = {{"Kegronith", "12002"}, {"Kegronith", "12017"}};  // sections 0 and n - 1: the seam
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.slider);
    const double volume = Ring().Volume();
    SelectRing();
    ASSERT_EQ(Run({c.command, (std::string("dialog slide ") + c.slider + " 3").c_str(), "dialog close"}), 0)
        << Output();
    ASSERT_EQ(LiveBreps().size(), 1u);
    EXPECT_EQ(FreeEdges(), 0);
    EXPECT_TRUE(Ring().IsSolid());
    EXPECT_TRUE(Ring().IsValid());
    EXPECT_NEAR(Ring().Volume(), volume, 0.05 * volume) << "a section shifted sideways, the band kept";
    ASSERT_EQ(Run({"SelNone"}), 0);
  }
  ASSERT_EQ(Run({("Export " + File("ring.stl")).c_str()}), 0) << Output();
  if (std::system("command -v admesh >/dev/null 2>&1") != 0) return;
  std::string report;
  if (FILE* p = popen(("admesh --exact '" + File("ring.stl") + "' 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) report.append(buf, n);
    pclose(p);
  }
  for (const char* open : {"Facets with 1 disconnected edge  :", "Facets with 2 disconnected edges :",
                           "Facets with 3 disconnected edges :"}) {
    const size_t at = report.find(open);
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_EQ(std::atoi(report.c_str() + at + std::strlen(open)), 0) << report;
  }
}

// Seen: one capture, even one that moved nothing, wrote the ring back as a
// shell: its STEP held a surface model, not a solid.
TEST_F(ClosedRingConsoleTest, CaptureKeepsTheSolidASolid) {
  auto step_holds_one_solid = [&](const char* name) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Run({"SelAll", ("Export " + File(name)).c_str()}), 0) << Output();
    const std::string text = jtest::ReadAll(File(name));
    EXPECT_EQ(CountOf(text, "MANIFOLD_SOLID_BREP"), 1);
    EXPECT_EQ(CountOf(text, "SHELL_BASED_SURFACE_MODEL"), 0);
    ASSERT_EQ(Run({"SelAll", "Delete", ("Import " + File(name)).c_str()}), 0) << Output();
    ASSERT_EQ(LiveBreps().size(), 1u);
    EXPECT_TRUE(Ring().IsSolid());
    EXPECT_TRUE(Ring().IsValid());
    ASSERT_EQ(Run({"SelNone"}), 0);
  };
  step_holds_one_solid("before.step");
  // A failed import leaves no ring to select.
  ASSERT_FALSE(HasFatalFailure());
  SelectRing();
  ASSERT_EQ(Run({"Kegronith", "dialog click 12126", "dialog close", "SelNone"}), 0) << Output();
  step_holds_one_solid("after.step");
}

// ------------------------------------------------------------ dialogs

TEST_F(ConsoleTest, ConsoleDialogsAndTheirRanges) {
  // The templates are declared by the libraries, which load when their command first runs.
  for (const JHost::PlugInInfo& p : Host().PlugIns())
    if (p.name == "Kegronith" || p.name == "Dritiam") { ASSERT_NE(JHost::LibraryOf(p), nullptr) << p.name; }
  const rhdlg::DialogTemplate* k = rhdlg::FindTemplate(12002);
  const rhdlg::DialogTemplate* d = rhdlg::FindTemplate(13002);
  ASSERT_TRUE(k && d);
  EXPECT_EQ(k->controls.size(), 127u);
  EXPECT_EQ(std::wstring(k->caption), L"QD3 Ring Surface Control Console");
  EXPECT_EQ(d->controls.size(), 91u);
  // Keyboard moves (no release, no pick) to either end of each row.
  const struct {
    const char* command;
    int first_of_row[4];
  } consoles[] = {{"Kegronith", {12002, 12033, 12064, 12095}}, {"Dritiam", {13002, 13023, 13044, 13065}}};
  for (const auto& c : consoles) {
    SCOPED_TRACE(c.command);
    std::vector<std::string> lines = {c.command};
    for (int r = 0; r < 4; r++) {
      const std::string id = std::to_string(c.first_of_row[r]);
      const int top = (r == 1 || r == 2) ? 9 : 10;
      lines.push_back("dialog expect " + id + " 0");
      lines.push_back("dialog keymove " + id + " 20");
      lines.push_back("dialog expect " + id + " " + std::to_string(top));
      lines.push_back("dialog keymove " + id + " -20");
      lines.push_back("dialog expect " + id + " -10");
    }
    lines.push_back("dialog close");
    ASSERT_EQ(Run(lines), 0) << Output();
  }
}

}  // namespace
