// The host: script failures leave the document as it was, host commands,
// plug-in loading, C runtime services, view images and the jcad program.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "kit/sweeps/centroid_revolve.h"
#include "program.h"
#include "rhino_fileio.h"
#include "rhino_win32.h"
#include "support.h"

using jtest::HostTest;
using jtest::TestCommand;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class HostRun : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // Adds a point, then asks for an object and a point.
    addpick = std::make_unique<TestCommand>(L"AddPick", [this](const CRhinoCommandContext& ctx) {
      ctx.Document()->AddPointObject(ON_3dPoint(1, 1, 1));
      CRhinoGetObject go;
      go.SetCommandPrompt(L"Select");
      if (go.GetObjects(1, 1) != CRhinoGet::object) return CRhinoCommand::failure;
      CRhinoGetPoint gp;
      gp.SetCommandPrompt(L"Point");
      if (gp.GetPoint() != CRhinoGet::point) return CRhinoCommand::cancel;
      ctx.Document()->AddPointObject(gp.Point());
      return CRhinoCommand::success;
    });
    result = std::make_unique<TestCommand>(L"Result", [](const CRhinoCommandContext&) {
      CRhinoGetInteger gi;
      gi.SetCommandPrompt(L"Result code");
      if (gi.GetInteger() != CRhinoGet::number) return gi.CommandResult();
      return (CRhinoCommand::result)gi.Number();
    });
  }
  int LiveCount() const { return (int)Live().size(); }
  std::unique_ptr<TestCommand> addpick, result;
};

TEST_F(HostRun, FailedLinesStopTheScriptAndLeaveTheDocument) {
  AddPlane("Plane");
  struct Case {
    std::vector<std::string> lines;
    const char* message;
  } cases[] = {
      {{"AddPik", "pick Plane"}, "Line 1: Unknown command: \"AddPik\"."},
      {{"AddPick", "pick Missing", "1,2,3"}, "No object \"Missing\" in the document."},
      {{"AddPick", "pick Plane/face:7", "1,2,3"}, "\"Plane\" has no face 7."},
      {{"AddPick", "pick Plane", "1,2,x"}, "Malformed point \"1,2,x\""},
      {{"AddPick", "pick Plane", "cursor 1;2;3"}, "Malformed point \"1;2;3\""},
      {{"Select Nobody"}, "Select: no object \"Nobody\" in the document."},
      {{"Result", "3"}, "Line 1: Result ended with failure."},
      {{"Result => nothing", "0"}, "Line 1: Result ended with success, the script expected nothing."},
      {{"Result => sucess", "0"}, "unknown expected result \"sucess\""},
      {{"Undo"}, "Undo: there is nothing to undo."},
      {{"Redo"}, "Redo: there is nothing to redo."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0] + " / " + c.message);
    Host().ClearOutput();
    Doc().UnselectAll();
    std::vector<std::string> lines = c.lines;
    lines.push_back("AddPick");  // never reached
    lines.push_back("pick Plane");
    lines.push_back("5,5,5");
    EXPECT_EQ(Run(lines), 1);
    EXPECT_TRUE(Contains(Output(), c.message)) << Output();
    EXPECT_EQ(LiveCount(), 1);
  }
  // The same lines run when they are right.
  ASSERT_EQ(Run({"AddPick", "pick Plane", "1,2,3"}), 0) << Output();
  EXPECT_EQ(LiveCount(), 3);
}

TEST_F(HostRun, ExpectedResultsAndUndo) {
  AddPlane("Plane");
  EXPECT_EQ(Run({"Result => failure", "3", "Result => cancel", "1", "Result => any", "3", "result", "2",
                 "_Result => success", "0"}),
            0)
      << Output();
  std::vector<CRhinoCommand::result> want = {CRhinoCommand::failure, CRhinoCommand::cancel, CRhinoCommand::failure,
                                             CRhinoCommand::nothing, CRhinoCommand::success};
  EXPECT_EQ(Host().Results(), want);

  // A command is undone as a whole; Escape at its point prompt keeps its
  // first point (cancel is the command's own answer, not bad input).
  ASSERT_EQ(Run({"AddPick => cancel", "pick Plane", "Esc"}), 0) << Output();
  EXPECT_EQ(LiveCount(), 2);
  ASSERT_EQ(Run({"AddPick", "pick Plane", "0,0,1"}), 0) << Output();
  EXPECT_EQ(LiveCount(), 4);
  ASSERT_EQ(Run({"Undo", "Undo"}), 0) << Output();
  EXPECT_EQ(LiveCount(), 1);
}

TEST_F(HostRun, ACommandThatKeepsAskingAfterTheInputEndsIsStopped) {
  TestCommand stubborn(L"Stubborn", [](const CRhinoCommandContext& ctx) -> CRhinoCommand::result {
    ctx.Document()->AddPointObject(ON_3dPoint(0, 0, 0));
    for (;;) {
      CRhinoGetNumber gn;
      gn.SetCommandPrompt(L"Number");
      gn.GetNumber();
    }
  });
  EXPECT_EQ(Run({"Stubborn", "1"}), 1);
  EXPECT_TRUE(Contains(Output(), "the input has ended but the command keeps asking")) << Output().substr(0, 500);
  EXPECT_EQ(LiveCount(), 0);
}

// A script of Circle, 0,0,0, 0.0001 and Save c.jcd ended inside Circle (the
// radius refused, Save taken as an answer) and still reported success, and
// "Line => success" with one point passed with no line added.
TEST_F(HostRun, AScriptThatEndsWhileACommandAsksFails) {
  AddPlane("Plane");
  const std::string saved = PublicDir() + "/c.jcd";
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> messages;
  } cases[] = {
      {{"Circle", "0,0,0", "0.0001", "Save " + saved},
       {"Line 4: the script ended while Circle was asking \"Radius (a point on the circle, or a number)\".\n"}},
      {{"Line => success", "0,0,0"},
       {"Line 1: Line ended with cancel, the script expected success.\n",
        "Line 2: the script ended while Line was asking \"End of line\".\n"}},
      // A plug-in command fails so even when its result was the one expected;
      // comments after the last answer are still the script's end.
      {{"AddPick => cancel", "pick Plane", "; no point"},
       {"Line 3: the script ended while AddPick was asking \"Point\".\n"}},
      // Without an expected result, a command that ends with failure because
      // the script ended gets the end-of-script line alone.
      {{"SelNone", "AddPick"}, {"Line 2: the script ended while AddPick was asking \"Select\".\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    Host().ClearOutput();
    EXPECT_EQ(Run(c.lines), 1);
    for (const std::string& m : c.messages) EXPECT_EQ(jtest::CountOf(Output(), m), 1) << m << Output();
    EXPECT_EQ(jtest::CountOf(Output(), "the script ended"), 1) << Output();
    EXPECT_FALSE(Contains(Output(), "ended with failure")) << Output();
    EXPECT_FALSE(std::ifstream(saved).good());
  }
  EXPECT_EQ(Live().size(), 3u);  // the plane and AddPick's first points (kept on cancel and on failure)
  // A drawing command cancelled by Escape is a cancel, and one answered to the
  // end a success.
  Host().ClearOutput();
  EXPECT_EQ(Run({"Line => cancel", "0,0,0", "Esc", "Circle => success", "0,0,0", "2"}), 0) << Output();
  EXPECT_EQ(Live().size(), 4u);
  // At the terminal the end of the input is Escape, as before: no failure.
  for (bool script : {false, true}) {
    SCOPED_TRACE(script ? "script" : "terminal");
    Host().ClearOutput();
    std::istringstream in("Circle\n0,0,0\n");
    std::ostringstream out;
    EXPECT_EQ(script ? Run({"Circle", "0,0,0"}) : Host().RunInteractive(in, out), script ? 1 : 0);
    EXPECT_EQ(Contains(Output(), "the script ended while Circle was asking \"Radius"), script) << Output();
  }
  EXPECT_EQ(Live().size(), 4u);
}

TEST_F(HostRun, SelectionDeleteListAndLanguage) {
  CRhinoObject* plane = AddPlane("Plane");
  CRhinoObject* box = AddBox("Box");
  ASSERT_EQ(Run({"SelAll"}), 0);
  EXPECT_TRUE(plane->IsSelected() && box->IsSelected());
  ASSERT_EQ(Run({"SelNone", ("Select #" + std::to_string(box->RuntimeSerialNumber())).c_str()}), 0) << Output();
  EXPECT_TRUE(box->IsSelected());
  EXPECT_FALSE(plane->IsSelected());
  ASSERT_EQ(Run({"Delete"}), 0);
  EXPECT_TRUE(box->IsDeleted());
  EXPECT_EQ(Run({"Select Box"}), 1);
  ASSERT_EQ(Run({"Undo", ("Select {" + ON_UuidToString(box->Id()) + "}").c_str()}), 0) << Output();
  EXPECT_FALSE(box->IsDeleted());
  EXPECT_TRUE(box->IsSelected());

  Host().ClearOutput();
  ASSERT_EQ(Run({"List"}), 0);
  std::string out = Output();
  EXPECT_TRUE(Contains(out, "surface \"Plane\"")) << out;
  EXPECT_TRUE(Contains(out, "polysurface \"Box\"")) << out;
  EXPECT_TRUE(Contains(out, "2 objects.")) << out;

  ASSERT_EQ(Run({"Language 1041"}), 0);
  EXPECT_EQ(RhinoApp().AppSettings().AppearanceSettings(false).m_language_identifier, 1041u);
  EXPECT_EQ(Run({"Language Japanese"}), 1);
  RhinoApp().SetLanguageId(1033);
}

// The drawing commands on the world XY construction plane; each adds one
// curve through the points given (typed here as the window's clicks are).
TEST_F(HostRun, DrawingCommandsMakeTheirCurvesOnTheConstructionPlane) {
  const struct {
    std::vector<std::string> lines;
    std::vector<ON_3dPoint> on;  // points the curve passes through
    double length;
    int nurbs_cvs;  // control points of its NURBS form
  } cases[] = {
      {{"Line", "0,0,0", "10,0,0"}, {{0, 0, 0}, {10, 0, 0}}, 10.0, 2},
      // Centre (1,2,0); (4,2,5) projects to (4,2,0): radius 3, length 6 pi;
      // the rational quadratic circle has 9 control points.
      {{"Circle", "1,2,0", "4,2,5"}, {{4, 2, 0}, {1, 5, 0}, {-2, 2, 0}}, 6.0 * ON_PI, 9},
      // A typed radius was refused ("This prompt does not take numbers."):
      // radius 5 about (0,0,0), length 10 pi.
      {{"Circle", "0,0,0", "5"}, {{5, 0, 0}, {0, 5, 0}, {-5, 0, 0}}, 10.0 * ON_PI, 9},
      // A quarter of the radius-2 circle, anticlockwise: length pi.
      {{"Arc", "0,0,0", "2,0,0", "0,5,0"}, {{2, 0, 0}, {0, 2, 0}}, ON_PI, 3},
      // The same quarter with the radius typed: (7,0,0) gives the start's
      // direction only.
      {{"Arc", "0,0,0", "2", "7,0,0", "0,5,0"}, {{2, 0, 0}, {0, 2, 0}}, ON_PI, 3},
      {{"Rectangle", "0,0,0", "3,2,0"}, {{0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {0, 2, 0}}, 10.0, 5},
      {{"Polyline", "0,0,0", "1,0,0", "1,1,0", "Enter"}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 2.0, 3},
      // Degree 3 through four points (the layer's interpolation).
      {{"Curve", "0,0,0", "1,1,0", "2,0,0", "3,1,0", "Enter"}, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, -1, -1},
      // A point on the first closes it: periodic through the three distinct points.
      {{"Curve", "0,0,0", "4,0,0", "2,3,0", "0,0,0"}, {{0, 0, 0}, {4, 0, 0}, {2, 3, 0}}, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    const int before = LiveCount();
    ASSERT_EQ(Run(c.lines), 0) << Output();
    ASSERT_EQ(LiveCount(), before + 1);
    const ON_Curve* crv = ON_Curve::Cast(Live().back()->Geometry());
    ASSERT_NE(crv, nullptr);
    for (const ON_3dPoint& p : c.on) {
      double t = 0;
      ASSERT_TRUE(crv->GetClosestPoint(p, &t));
      EXPECT_LT(crv->PointAt(t).DistanceTo(p), 1e-9) << p.x << "," << p.y;
    }
    double length = 0;
    ASSERT_TRUE(crv->GetLength(&length));
    if (c.length > 0) {
      EXPECT_NEAR(length, c.length, 1e-9);
    }
    ON_NurbsCurve nc;
    ASSERT_TRUE(crv->GetNurbForm(nc));
    if (c.nurbs_cvs > 0) {
      EXPECT_EQ(nc.CVCount(), c.nurbs_cvs);
    }
    if (c.lines[0] == "Curve") {
      EXPECT_EQ(nc.Degree(), 3);
      EXPECT_EQ(crv->IsClosed(), c.lines.back() != "Enter");
    }
  }
  // One Undo takes a drawn curve back.
  const int before = LiveCount();
  ASSERT_EQ(Run({"Undo"}), 0);
  EXPECT_EQ(LiveCount(), before - 1);
}

// Coincident points are refused with a message and asked again; a drawing
// cancelled adds nothing.
TEST_F(HostRun, DrawingCommandsRefuseCoincidentPointsAndCancelCleanly) {
  ASSERT_EQ(Run({"Line", "1,1,0", "1,1,0", "Esc", "Circle", "0,0,0", "0,0,7", "Esc", "Curve", "0,0,0", "0,0,0", "Esc",
                 "Rectangle", "0,0,0", "5,0,0", "Esc", "Circle", "0,0,0", "0", "-3", "Esc"}),
            0)
      << Output();
  EXPECT_EQ(LiveCount(), 0);
  for (const char* m : {"line: that point gives no line from the first; give another.",
                        "circle: that point gives no circle from the first; give another.",
                        "circle: the radius must be more than the tolerance; give another.",
                        "curve: that point is on the previous one; give another.",
                        "rectangle: that point gives no rectangle from the first; give another."})
    EXPECT_TRUE(Contains(Output(), m)) << m << "\n" << Output();
}

// Redo replays the commands undone, newest undone first, with their
// geometry, layers and attributes; a new change forgets them; a save
// between is no change.
TEST_F(HostRun, RedoReplaysUndoneCommandsUntilANewChange) {
  AddBox("Box");  // the cube 0..10
  // Puts the box on a new layer "Stones" and lifts it by 5: three changes of
  // one command.
  TestCommand lift(L"Lift", [](const CRhinoCommandContext& ctx) {
    CRhinoDoc& doc = *ctx.Document();
    ON_Layer stones;
    stones.m_name = L"Stones";
    const int layer = doc.LayerTable().AddLayer(stones);
    CRhinoObject* box = doc.LookupObjectsByName(L"Box").at(0);
    CRhinoObjectAttributes a = box->Attributes();
    a.m_layer_index = layer;
    if (layer < 0 || !doc.ModifyObjectAttributes(CRhinoObjRef(box), a)) return CRhinoCommand::failure;
    return doc.TransformObject(box, ON_Xform::TranslationTransformation(0, 0, 5)) ? CRhinoCommand::success
                                                                                  : CRhinoCommand::failure;
  });
  auto lengths = [&] {
    std::vector<double> out;
    for (CRhinoObject* o : Live())
      if (const ON_Curve* c = ON_Curve::Cast(o->Geometry())) {
        double l = 0;
        c->GetLength(&l);
        out.push_back(std::round(l * 1e6) / 1e6);
      }
    std::sort(out.begin(), out.end());
    return out;
  };
  auto bottom = [&] {
    ON_BoundingBox b;
    Named("Box")->Geometry()->GetBoundingBox(b);
    return b.m_min.z;
  };
  auto lifted = [&] {
    const int stones = Doc().LayerTable().FindLayer(L"Stones");
    return std::fabs(bottom() - 5.0) < 1e-6 && stones >= 0 && Named("Box")->Attributes().m_layer_index == stones;
  };
  const double circle = std::round(6.0 * ON_PI * 1e6) / 1e6;  // radius 3

  ASSERT_EQ(Run({"Line", "0,0,0", "10,0,0", "Lift", "Circle", "0,0,0", "3,0,0"}), 0) << Output();
  ASSERT_EQ(LiveCount(), 3);
  ASSERT_TRUE(lifted());
  ASSERT_EQ(Run({"Undo", "Undo", "Undo"}), 0) << Output();
  EXPECT_EQ(LiveCount(), 1);
  EXPECT_NEAR(bottom(), 0.0, 1e-6);
  EXPECT_EQ(Doc().LayerTable().FindLayer(L"Stones"), -1);
  EXPECT_EQ(Named("Box")->Attributes().m_layer_index, 0);

  ASSERT_EQ(Run({("Save " + PublicDir() + "/redo.jcd").c_str(), "Redo"}), 0) << Output();
  EXPECT_EQ(lengths(), (std::vector<double>{10.0}));
  EXPECT_NEAR(bottom(), 0.0, 1e-6);
  ASSERT_EQ(Run({"Redo"}), 0) << Output();
  EXPECT_TRUE(lifted());
  EXPECT_EQ(LiveCount(), 2);
  ASSERT_EQ(Run({"Redo"}), 0) << Output();
  EXPECT_EQ(lengths(), (std::vector<double>{10.0, circle}));
  Host().ClearOutput();
  ASSERT_EQ(Run({"Redo => failure"}), 0);
  EXPECT_TRUE(Contains(Output(), "Redo: there is nothing to redo.")) << Output();
  // Undone again after the redo: the records replayed undo as before.
  ASSERT_EQ(Run({"Undo", "Undo"}), 0) << Output();
  EXPECT_EQ(lengths(), (std::vector<double>{10.0}));
  EXPECT_NEAR(bottom(), 0.0, 1e-6);

  // A new line: Lift and Circle cannot come back; the line itself can.
  ASSERT_EQ(Run({"Line", "0,0,0", "0,5,0", "Redo => failure", "Undo", "Redo"}), 0) << Output();
  EXPECT_EQ(lengths(), (std::vector<double>{5.0, 10.0}));
  EXPECT_NEAR(bottom(), 0.0, 1e-6);
  EXPECT_EQ(Doc().LayerTable().FindLayer(L"Stones"), -1);
  // A change made outside any command forgets what was undone too.
  ASSERT_EQ(Run({"Undo"}), 0);
  AddPoint("p", {1, 1, 1});
  EXPECT_EQ(Run({"Redo"}), 1);
  EXPECT_EQ(lengths(), (std::vector<double>{10.0}));
}

// After Undo back to the saved state the document stayed modified (the
// window's '*', and New and Close asked to save a file that would come out
// byte for byte the same). Modified means: differs from what was saved.
TEST_F(HostRun, TheModifiedMarkFollowsWhetherTheDocumentDiffersFromWhatWasSaved) {
  AddPlane("Plane");
  const std::string path = PublicDir() + "/saved.jcd";
  const std::string save = "Save " + path;
  struct Step {
    std::vector<std::string> lines;
    bool modified;
    bool outside = false;  // a point added first, outside any command
    int rc = 0;
  } steps[] = {
      {{save}, false},
      {{"Line", "0,0,0", "10,0,0"}, true},
      {{"Undo"}, false},
      {{"Redo"}, true},
      {{save, "Undo", "Circle", "0,0,0", "3"}, true},
      // The saved state went with the Line undone: neither the Circle nor
      // the state before the Line is it.
      {{"Undo"}, true},
      {{"Redo"}, true},
      {{save, "Undo"}, true},
      {{"Redo"}, false},
      // A line refused midway leaves the document as it was.
      {{"AddPick", "pick Plane", "1,2,x"}, false, false, 1},
      {{"Layer Stones"}, true},
      {{"Undo"}, false},
      // A change no record holds keeps the document modified until saved.
      {{"Line", "0,0,0", "0,5,0"}, true, true},
      {{"Undo"}, true},
      {{save}, false},
      {{"Open " + path, "Circle", "0,0,0", "2", "Undo"}, false},
      {{"New", "Line", "0,0,0", "1,0,0"}, true},
      {{"Undo"}, false},
  };
  for (const Step& s : steps) {
    std::string trace = "step " + std::to_string(&s - steps) + ":";
    for (const std::string& l : s.lines) trace += " " + l;
    SCOPED_TRACE(trace);
    if (s.outside) AddPoint("p", {1, 1, 1});
    Host().ClearOutput();
    EXPECT_EQ(Run(s.lines), s.rc) << Output();
    EXPECT_EQ(Doc().IsModified(), s.modified) << Output();
  }
}

TEST_F(HostRun, OpenKeepsTheDocumentOnFailureAndSaveRoundTrips) {
  AddPlane("Plane");
  AddCircle("Circle", ON_3dPoint(0, 0, 0), 2);
  std::string bad = PublicDir() + "/bad.jcd";
  std::ofstream(bad) << "not a document";
  EXPECT_EQ(Run({("Open " + PublicDir() + "/missing.jcd").c_str()}), 1);
  EXPECT_EQ(Run({("Open \"" + bad + "\"").c_str()}), 1);
  EXPECT_EQ(LiveCount(), 2);
  ASSERT_EQ(Run({("Open " + bad + " => failure").c_str()}), 0) << Output();

  std::string path = PublicDir() + "/model.jcd";
  ASSERT_EQ(Run({("Save " + path).c_str()}), 0) << Output();
  CRhinoDoc* before = &Doc();
  ASSERT_EQ(Run({("Open " + path).c_str(), "Select Circle"}), 0) << Output();
  EXPECT_NE(&Doc(), before);
  EXPECT_EQ(RhinoApp().ActiveDoc(), &Doc());
  EXPECT_EQ(LiveCount(), 2);
  ASSERT_NE(Named("Circle"), nullptr);
}

TEST_F(HostRun, RuntimeServices) {
  // The platform's generator from seed 1, and after a seed.
  ASSERT_EQ(Run({"Seed 1"}), 0);
  EXPECT_EQ(rhcrt::rand(), 41);
  EXPECT_EQ(rhcrt::rand(), 18467);
  EXPECT_EQ(rhcrt::rand(), 6334);
  ASSERT_EQ(Run({"Seed 0"}), 0);
  EXPECT_EQ(rhcrt::rand(), 38);  // (0*214013+2531011)>>16 & 0x7FFF
  ASSERT_EQ(Run({"Time 1700000000", "Clock 2500"}), 0);
  long long t = 0;
  EXPECT_EQ(rhcrt::time64(&t), 1700000000);
  EXPECT_EQ(t, 1700000000);
  EXPECT_EQ(rhcrt::clock(), 2500);
  EXPECT_EQ(Run({"Seed x"}), 1);

  // A command line handed to the command processor is recorded, never run.
  rhcrt::system("start chrome.exe https://example.invalid/a#b_command");
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
  EXPECT_EQ(Host().Launcher().m_launched[0], "start chrome.exe https://example.invalid/a#b_command");

  // The public folder: setting, then $JCAD_PUBLIC_DIR, then the data folder.
  EXPECT_EQ(RhinoApp().PublicFolder(), PublicDir());
  RhinoApp().m_public_folder.clear();
  setenv("JCAD_PUBLIC_DIR", "/tmp/jcad-public", 1);
  EXPECT_EQ(RhinoApp().PublicFolder(), "/tmp/jcad-public");
  // A relative folder was read from the root ("relpub/QD_3Info" as
  // "/relpub/QD_3Info"): it is taken from the folder the program started
  // in, and stays there when the program moves to another folder.
  char start[4096];
  ASSERT_NE(getcwd(start, sizeof start), nullptr);
  const std::string here = std::string(start) == "/" ? "" : start;
  setenv("JCAD_PUBLIC_DIR", "relpub", 1);
  EXPECT_EQ(RhinoApp().PublicFolder(), here + "/relpub");
  ASSERT_EQ(chdir("/tmp"), 0);
  EXPECT_EQ(RhinoApp().PublicFolder(), here + "/relpub");
  EXPECT_EQ(rhwin::MapFileName(L"C:\\Users\\Public\\QD_3Info"), here + "/relpub/QD_3Info");
  ASSERT_EQ(chdir(start), 0);
  unsetenv("JCAD_PUBLIC_DIR");
  const char* xdg = getenv("XDG_DATA_HOME");
  std::string saved = xdg ? xdg : "";
  setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(RhinoApp().PublicFolder(), "/tmp/xdg/jcad/public");
  if (xdg)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  RhinoApp().m_public_folder = PublicDir();
}

// A point prompt whose preview draws a red line from the origin to the
// cursor and a label at the cursor.
struct LinePreview : CRhinoGetPoint {
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) override {
    dp.DrawLine(ON_3dPoint(0, 0, 0), pt, ON_Color(255, 0, 0));
    dp.DrawString(L"a<b", ON_Color(255, 255, 255), dp.VP().WorldToScreen(pt));
  }
};

CRhinoCommand::result AskWithLinePreview(const CRhinoCommandContext&) {
  LinePreview gp;
  gp.SetCommandPrompt(L"Point");
  return gp.GetPoint() == CRhinoGet::point ? CRhinoCommand::success : CRhinoCommand::cancel;
}

TEST_F(HostRun, ViewImageDrawsModelAndLastPreview) {
  AddBox("Box");
  TestCommand cmd(L"Preview", AskWithLinePreview);
  std::string svg = PublicDir() + "/view.svg";
  ASSERT_EQ(Run({"Preview", "cursor 20,0,0", "Esc", ("ViewImage " + svg + " iso").c_str()}), 0) << Output();
  std::ifstream f(svg);
  std::stringstream s;
  s << f.rdbuf();
  std::string text = s.str();
  EXPECT_TRUE(Contains(text, "<svg")) << text;
  EXPECT_TRUE(Contains(text, "stroke=\"#ff0000\"")) << text;  // the preview line
  EXPECT_TRUE(Contains(text, "a&lt;b")) << text;
  // The box edges in sight as wires: seen from (1,-1,1), the three meeting at
  // the far corner (0,10,0) are hidden behind the shaded box, nine remain.
  size_t n = 0;
  for (size_t at = text.find("<g id=\"model\">"); (at = text.find("<polyline", at + 1)) < text.find("</g>");) n++;
  EXPECT_EQ(n, 9u);
  EXPECT_EQ(Run({("ViewImage " + svg + " sideways").c_str()}), 1);
  EXPECT_EQ(Run({("ViewImage " + PublicDir() + "/view.png").c_str()}), 1);
}

// A drag's preview frames were all kept by the host for good (about 1 MB a
// frame for a surface's 3,600 grips): memory grew with every frame of a drag
// and each frame's drawings landed in fresh pages. A user's host keeps the
// last frame only; a test asks for every frame.
TEST_F(HostRun, AUsersHostKeepsOnlyTheLastPreviewFrame) {
  TestCommand cmd(L"Preview", AskWithLinePreview);
  Host().RecordFrames(false);
  std::vector<std::string> drag = {"Preview"};
  for (int x = 1; x <= 40; x++) drag.push_back("cursor " + std::to_string(x) + ",0,0");
  drag.push_back("Esc");
  ASSERT_EQ(Run(drag), 0) << Output();
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Host().FramesShown(), 40u);
  // The kept frame is the last cursor's: its line runs from the origin to (40, 0, 0).
  const CRhinoDrawFrame& last = Frames().back();
  EXPECT_EQ(last.cursor, ON_3dPoint(40, 0, 0));
  ASSERT_FALSE(last.records.empty());
  EXPECT_EQ(last.records[0].points.back(), ON_3dPoint(40, 0, 0));

  // Recording: the frames shown from then on follow the kept one, in order;
  // recording stopped, the last alone stays.
  Host().RecordFrames(true);
  ASSERT_EQ(Run({"Preview", "cursor 1,2,0", "cursor 3,4,0", "Esc"}), 0) << Output();
  ASSERT_EQ(Frames().size(), 3u);
  EXPECT_EQ(Frames()[0].cursor, ON_3dPoint(40, 0, 0));
  EXPECT_EQ(Frames()[1].cursor, ON_3dPoint(1, 2, 0));
  EXPECT_EQ(Frames()[2].cursor, ON_3dPoint(3, 4, 0));
  Host().RecordFrames(false);
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0].cursor, ON_3dPoint(3, 4, 0));
  EXPECT_EQ(Host().FramesShown(), 42u);
}

TEST(PlugIns, LibrariesThatAreNotPlugInsAreSkipped) {
  char dir[] = "/tmp/jcad-plugins-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::ofstream(std::string(dir) + "/Broken.rhp") << "not a library";
  JHost host;
  EXPECT_EQ(host.LoadPlugins(dir), 0);
  EXPECT_TRUE(Contains(host.Output(), "Plug-in \"Broken.rhp\" could not be loaded")) << host.Output();
  EXPECT_EQ(host.LoadPlugins(std::string(dir) + "/none"), 0);
  std::remove((std::string(dir) + "/Broken.rhp").c_str());
  rmdir(dir);
}

TEST_F(HostRun, BuiltPlugInsLoadWithTheirExports) {
  ASSERT_FALSE(Host().PlugIns().empty());
  bool beipoth = false;
  for (const JHost::PlugInInfo& p : Host().PlugIns()) {
    SCOPED_TRACE(p.file);
    ASSERT_NE(p.plugin, nullptr);
    EXPECT_EQ(p.name, ON_WideToUtf8(p.plugin->PlugInName()));
    EXPECT_EQ(p.description, p.plugin->AddToPlugInHelpMenu() ? "" : p.name + " plug-in for Rhinoceros®");
    EXPECT_EQ(ON_wString(p.version.c_str()), ON_wString(p.plugin->PlugInVersion()));
    EXPECT_EQ(ON_UuidToString(p.plugin->PlugInID()), p.id);
    ASSERT_FALSE(p.plugin->Commands().empty());
    EXPECT_EQ(RhinoApp().FindCommand(p.plugin->Commands()[0]->EnglishCommandName()), p.plugin->Commands()[0]);
    beipoth = beipoth || p.name == "Beipoth";
  }
  EXPECT_TRUE(beipoth);
  // A second host of the process sees the same plug-ins.
  size_t n = Host().PlugIns().size();
  m_host.reset();
  m_host = std::make_unique<JHost>();
  EXPECT_EQ(m_host->LoadPlugins(JCAD_PLUGIN_DIR), (int)n);
  EXPECT_EQ(m_host->PlugIns().size(), n);
}

// ---------------------------------------------------------------- the program

using jtest::JcadPath;

int RunJcad(const std::string& args, std::string* out) {
  std::string cmd = JcadPath() + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  int st = pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(Program, ListsPlugInsAndFailsOnABadScript) {
  std::string out;
  ASSERT_EQ(RunJcad("--plugins " JCAD_PLUGIN_DIR " --list-plugins", &out), 0) << out;
  EXPECT_TRUE(Contains(out, "Beipoth\t")) << out;
  EXPECT_TRUE(Contains(out, "Beipoth plug-in for Rhinoceros®")) << out;

  char dir[] = "/tmp/jcad-prog-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string script = std::string(dir) + "/s.txt";
  std::ofstream(script) << "; a typo\nSelAll\nBeipot\n";
  out.clear();
  EXPECT_EQ(RunJcad("--script " + script + " --save " + std::string(dir) + "/out.jcd", &out), 1) << out;
  EXPECT_TRUE(Contains(out, "Unknown command: \"Beipot\"")) << out;
  EXPECT_FALSE(std::ifstream(std::string(dir) + "/out.jcd").good());

  std::ofstream(script) << "SelAll\nList\n";
  out.clear();
  std::string history = std::string(dir) + "/history.txt";
  EXPECT_EQ(RunJcad("--script " + script + " --save " + std::string(dir) + "/out.jcd --history " + history, &out), 0)
      << out;
  EXPECT_TRUE(Contains(out, "0 objects.")) << out;
  std::stringstream h;
  h << std::ifstream(history).rdbuf();
  std::string tail = "Command: SelAll\nCommand: List\n0 objects.\n";
  ASSERT_GE(h.str().size(), tail.size()) << h.str();
  EXPECT_EQ(h.str().substr(h.str().size() - tail.size()), tail);
  std::remove(history.c_str());
  EXPECT_TRUE(std::ifstream(std::string(dir) + "/out.jcd").good());
  std::remove(script.c_str());
  std::remove((std::string(dir) + "/out.jcd").c_str());
  rmdir(dir);
}

// "jcad --script" exited 0 for a script that ended inside Circle (with a
// Save left unrun) or inside "Line => success".
TEST(Program, AScriptThatEndsInsideACommandExitsWithOne) {
  char dir[] = "/tmp/jcad-prog-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string script = std::string(dir) + "/s.txt", saved = std::string(dir) + "/c.jcd";
  const struct {
    std::string text, line;
  } cases[] = {
      {"Circle\n0,0,0\n0.0001\nSave " + saved + "\n",
       "Line 4: the script ended while Circle was asking \"Radius (a point on the circle, or a number)\".\n"},
      {"Line => success\n0,0,0\n", "Line 2: the script ended while Line was asking \"End of line\".\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream(script) << c.text;
    std::string out;
    EXPECT_EQ(RunJcad("--plugins " JCAD_PLUGIN_DIR " --script " + script, &out), 1) << out;
    EXPECT_TRUE(Contains(out, c.line)) << out;
    EXPECT_FALSE(std::ifstream(saved).good());
  }
  std::remove(script.c_str());
  rmdir(dir);
}

// "jcad --view top" without --window exited 0 where "--view bogus" exited
// 2, and a second --save or --export silently replaced the first. A wrong
// command line exits 2 with a line naming what is wrong, before any work.
TEST(Program, AWrongCommandLineExitsWithTwoNamingTheFault) {
  char dir[] = "/tmp/jcad-prog-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string a = std::string(dir) + "/a", b = std::string(dir) + "/b";
  const struct {
    std::string args, line;
  } cases[] = {
      {"--view top", "jcad: --screenshot and --view need --window\n"},
      {"--view bogus", "jcad: --screenshot and --view need --window\n"},
      {"--save " + a + ".jcd --save " + b + ".jcd", "jcad: --save is given twice; give it once\n"},
      {"--export " + a + ".stl --save " + b + ".jcd --export " + b + ".stl",
       "jcad: --export is given twice; give it once\n"},
      // Any option with a value, not only the two that write: with the check
      // narrowed to those, the second --open silently replaced the first.
      {"--open " + a + ".jcd --open " + b + ".jcd", "jcad: --open is given twice; give it once\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out;
    EXPECT_EQ(RunJcad(c.args + " </dev/null", &out), 2) << out;
    EXPECT_EQ(jtest::CountOf(out, c.line), 1) << out;
    for (const char* ext : {".jcd", ".stl"}) {
      EXPECT_FALSE(std::ifstream(a + ext).good());
      EXPECT_FALSE(std::ifstream(b + ext).good());
    }
  }
  std::string help;
  EXPECT_EQ(RunJcad("--help", &help), 0);
  EXPECT_TRUE(Contains(help, "2 a wrong command line\n(an unknown or repeated option")) << help;
  rmdir(dir);
}

// A document of a box, a brep that fails the shape check (attached past the
// checks of adding, as a document of an older build may hold it) and a
// circle: opened, the faulty brep is left out and the other two are read.
void WriteDocumentWithAFaultyBrep(const std::string& path) {
  CRhinoDoc doc;
  const ON_Circle circle(ON_Plane(ON_3dPoint(0, 0, 30), ON_3dVector(0, 0, 1)), 4);
  const ON_ArcCurve rail(circle);
  const ON_3dPoint c(0, 0, 30), s(4, 0, 30), t(0, 0, 30 + 1e-9);
  std::unique_ptr<ON_NurbsSurface> dome = kit::CentroidRailRevolve(
      rail, kit::DomeProfileKind::arc, s, c, ON_3dVector(0, 0, 1), t, 4, kit::DomeAxis::centre_to_top);
  ASSERT_TRUE(dome);
  ON_Surface* srf = dome.release();
  std::unique_ptr<ON_Brep> bad(ON_Brep::Create(srf));
  delete srf;
  ASSERT_TRUE(bad && !bad->IsValid());
  std::unique_ptr<ON_Brep> box(jtest::MakeBoxBrep(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 2, 3)));
  ASSERT_NE(doc.AddBrepObject(*box), nullptr);
  auto* dome_object = new CRhinoBrepObject();
  dome_object->SetBrep(bad.release());
  ASSERT_TRUE(doc.AttachObject(dome_object));
  ASSERT_NE(doc.AddCurveObject(rail), nullptr);
  std::string err;
  ASSERT_TRUE(RhinoWriteDocument(doc, path, &err)) << err;
}

// Live objects of a document file; -1 when it cannot be read.
int ObjectsIn(const std::string& path) {
  CRhinoDoc doc;
  std::string err;
  return RhinoReadDocument(doc, path, &err) ? doc.ObjectCount() : -1;
}

// A run whose --open or Open left objects out of a damaged document exited
// 0 as a clean run does: a batch job could not tell that the document it
// saved lacked them. Such a run exits 3 and still writes what it was told
// to; a failed script exits 1 and writes nothing, as before.
TEST(Program, ARunWhoseOpenLeftObjectsOutExitsWithThree) {
  char dir[] = "/tmp/jcad-prog-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir, damaged = d + "/damaged.jcd", sound = d + "/sound.jcd", script = d + "/s.jcs",
                    saved = d + "/out.jcd", image = d + "/out.svg";
  ASSERT_NO_FATAL_FAILURE(WriteDocumentWithAFaultyBrep(damaged));
  {
    CRhinoDoc doc;
    std::unique_ptr<ON_Brep> box(jtest::MakeBoxBrep(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 1, 1)));
    ASSERT_NE(doc.AddBrepObject(*box), nullptr);
    std::string err;
    ASSERT_TRUE(RhinoWriteDocument(doc, sound, &err)) << err;
  }
  const struct {
    std::string open, text;
    int rc;
    int objects;  // in the saved document; -1: nothing saved
  } cases[] = {
      {damaged, "SelAll\nList\n", 3, 2},
      {"", "Open " + damaged + "\nList\n", 3, 2},
      // Lost once is enough, whatever is open at the end.
      {sound, "Open " + damaged + "\nOpen " + sound + "\n", 3, 1},
      {damaged, "Beipot\n", 1, -1},
      {sound, "SelAll\nList\n", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open + " / " + c.text);
    std::remove(saved.c_str());
    std::remove(image.c_str());
    std::ofstream(script) << c.text;
    std::string out;
    EXPECT_EQ(RunJcad((c.open.empty() ? "" : "--open " + c.open) + " --script " + script + " --save " + saved +
                          " --image " + image,
                      &out),
              c.rc)
        << out;
    EXPECT_EQ(ObjectsIn(saved), c.objects) << out;
    EXPECT_EQ(std::ifstream(image).good(), c.objects >= 0) << out;
    EXPECT_EQ(Contains(out, damaged + ": 1 object is left out"), c.open == damaged || c.rc == 3) << out;
  }
  for (const std::string& f : {damaged, sound, script, saved, image}) std::remove(f.c_str());
  rmdir(dir);
}

// "jcad --open ring_stones.jcd --script s --save out.jcd" with the one line
// Raikinax exited 0 and saved with the dialog still open, and so did every
// dialog command; a box left open by a dialog's button was said to be
// "dialog"'s; --image was drawn for a failed script. A script that ends with
// a command's dialog open fails with a line naming the command and the
// dialog, and a failed run writes nothing.
TEST(Program, AScriptThatEndsWithADialogOpenExitsWithOneAndWritesNothing) {
  char dir[] = "/tmp/jcad-prog-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir, script = d + "/s.jcs", saved = d + "/out.jcd", image = d + "/out.svg";
  const std::string ring = std::string(JCAD_SOURCE_DIR) + "/examples/ring_stones.jcd";
  const struct {
    std::string text;
    std::vector<std::string> lines;  // one for each dialog left open
    int rc;
  } cases[] = {
      {"Bratheikoul\n", {"Line 1: the script ended while Bratheikoul was asking in its dialog \""}, 1},
      {"Dritiam\n", {"Line 1: the script ended while Dritiam was asking in its dialog \""}, 1},
      {"Kegronith\n", {"Line 1: the script ended while Kegronith was asking in its dialog \""}, 1},
      {"Litoudrex\n", {"Line 1: the script ended while Litoudrex was asking in its dialog \""}, 1},
      {"Raikinax\n; the dialog stays\n",
       {"Line 2: the script ended while Raikinax was asking in its dialog \"RAIKINAX\".\n"}, 1},
      {"Taifeikirk\n", {"Line 1: the script ended while Taifeikirk was asking in its dialog \""}, 1},
      {"Thozabax\n", {"Line 1: the script ended while Thozabax was asking in its dialog \""}, 1},
      {"Tiatoult\n", {"Line 1: the script ended while Tiatoult was asking in its dialog \""}, 1},
      // Two commands' dialogs: each named with its own command.
      {"Raikinax\nTaifeikirk\n",
       {"Line 2: the script ended while Raikinax was asking in its dialog \"RAIKINAX\".\n",
        "Line 2: the script ended while Taifeikirk was asking in its dialog \"TAIFEIKIRK\".\n"},
       1},
      // RING MAKE with no section selected: the box asks for one.
      {"SelNone\nRaikinax\ndialog click 9002\n",
       {"Line 3: the script ended while Raikinax was asking \"Message box <OK> ( OK )\".\n"}, 1},
      {"Raikinax\ndialog close\n", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::remove(saved.c_str());
    std::remove(image.c_str());
    std::ofstream(script) << c.text;
    std::string out;
    EXPECT_EQ(RunJcad("--plugins " JCAD_PLUGIN_DIR " --open " + ring + " --script " + script + " --save " + saved +
                          " --image " + image,
                      &out),
              c.rc)
        << out;
    if (c.rc != 0) {
      for (const std::string& line : c.lines) EXPECT_EQ(jtest::CountOf(out, line), 1) << out;
      EXPECT_EQ(jtest::CountOf(out, "the script ended"), (int)c.lines.size()) << out;
      EXPECT_TRUE(Contains(out, "nothing was saved or exported")) << out;
    }
    EXPECT_EQ(std::ifstream(saved).good(), c.rc == 0) << out;
    EXPECT_EQ(std::ifstream(image).good(), c.rc == 0) << out;
  }
  for (const std::string& f : {script, saved, image}) std::remove(f.c_str());
  rmdir(dir);
}

}  // namespace
