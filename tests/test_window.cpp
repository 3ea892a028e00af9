// The modelling window, driven as a user drives it: clicks, pointer moves,
// keys and typed lines through Qt events, each step taken while the window
// waits for input. Runs under Xvfb with Mesa's software OpenGL (the test
// command starts it). Expected values: the example ring is a tube of
// radius 1.2 about the z axis at radius 9.5 (top of the band at z = 1.2),
// above a 30 x 30 plate at z = -3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QInputDialog>
#include <QPushButton>
#include <QTimer>

#include "booleans/boolean_seam.h"
#include "brep/brep_measure_seam.h"
#include "gui/gui.h"
#include "rhino_dialog_host.h"
#include "check_fixtures.h"
#include "grip_fixtures.h"
#include "solid_fixtures.h"
#include "support.h"
#include "window.h"

namespace {

using jwin::Image;
using jwin::StandardView;
using jwin::Window;

std::string ExampleRing() { return std::string(JCAD_SOURCE_DIR) + "/examples/ring.jcd"; }

// The last point given at a prompt that starts with `prompt`, as the
// history shows it.
std::string PointAnswerOf(const std::string& history, const std::string& prompt) {
  std::string found;
  for (const std::string& l : jtest::Lines(history))
    if (l.compare(0, prompt.size(), prompt) == 0) {
      size_t colon = l.rfind(": ");
      double c[3];
      if (colon != std::string::npos && rhget::ParseCoordinates(l.substr(colon + 2), c) == 3) found = l.substr(colon + 2);
    }
  return found;
}

ON_3dPoint ParsePoint(const std::string& s) {
  double c[3] = {0, 0, 0};
  EXPECT_EQ(rhget::ParseCoordinates(s, c), 3) << s;
  return ON_3dPoint(c[0], c[1], c[2]);
}

std::vector<const CRhinoCurveObject*> Curves(CRhinoDoc& doc) {
  std::vector<const CRhinoCurveObject*> out;
  for (CRhinoObject* o : doc.Objects())
    if (!o->IsDeleted())
      if (auto* c = dynamic_cast<const CRhinoCurveObject*>(o)) out.push_back(c);
  return out;
}

bool SameCurve(const ON_Curve& a, const ON_Curve& b, double tol) {
  ON_Interval da = a.Domain(), db = b.Domain();
  for (int i = 0; i <= 16; i++) {
    double t = i / 16.0;
    if (a.PointAt(da.ParameterAt(t)).DistanceTo(b.PointAt(db.ParameterAt(t))) > tol) return false;
  }
  return true;
}

class WindowTest : public jtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    setenv("XDG_RUNTIME_DIR", PublicDir().c_str(), 0);
  }
  // The window on the host's document (opened first when a path is given).
  std::unique_ptr<Window> OpenWindow(const std::string& path = std::string(), StandardView v = StandardView::top) {
    if (!path.empty()) {
      std::string err;
      EXPECT_TRUE(Host().Open(path, &err)) << err;
    }
    jwin::WindowOptions o;
    o.width = 900;
    o.height = 760;
    o.view = v;
    std::string err;
    std::unique_ptr<Window> w = Window::Open(Host(), o, &err);
    EXPECT_TRUE(w) << err;
    if (w) w->m_ask_unsaved = [] { return 1; };
    return w;
  }
  // The window's file dialogs answer `paths` in turn, then Cancel; `asked`
  // counts every one shown.
  static void AnswerPaths(Window& w, std::vector<std::string> paths, size_t& asked) {
    w.m_ask_path = [paths = std::move(paths), &asked](const std::string&, const std::string&, const std::string&,
                                                      std::string*) {
      const size_t k = asked++;
      return k < paths.size() ? paths[k] : std::string();
    };
  }
  // The circle r = 5 at the origin (counter-clockwise seen from +Z, so its
  // axis is +Z), picked before the command; the front view shows the axis
  // upright. The pointer over (0, 0, 4) at the command's distance prompt:
  // the frame holds one surface and the label "movingdistance 4.000" (20
  // characters, white) 55 left of and 20 above the pointer; nothing is
  // added.
  void PreviewOverFrontView(const char* command);
  CRhinoObject* Ring() { return Named("ring"); }
  const ON_Brep& RingBrep() { return *ON_Brep::Cast(Ring()->Geometry()); }
};

// Pixels that differ between two images of the same view.
std::vector<std::pair<int, int>> Differences(const Image& a, const Image& b) {
  std::vector<std::pair<int, int>> out;
  if (a.width != b.width || a.height != b.height) return out;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++)
      if (a.At(x, y) != b.At(x, y)) out.push_back({x, y});
  return out;
}

void WindowTest::PreviewOverFrontView(const char* command) {
  AddCircle("circle", {0, 0, 0}, 5);
  Named("circle")->Select(true);
  auto w = OpenWindow(std::string(), StandardView::front);
  ASSERT_TRUE(w);
  const size_t objects = Doc().Objects().size();
  ON_2dPoint at;
  CRhinoDrawFrame frame;
  Image before, after;
  w->Run({[&](Window& win) { win.Type(command); },
          [&](Window& win) {
            at = win.Project({0, 0, 4});
            before = win.GrabView();
            win.Move(at.x, at.y);
          },
          [&](Window& win) {
            after = win.GrabView();
            if (win.PreviewFrame()) frame = *win.PreviewFrame();
            win.PressEscape();
          }},
         true);
  const double px = w->PixelSize({0, 0, 4});
  int surfaces = 0;
  const CRhinoDrawRecord* label = nullptr;
  for (const CRhinoDrawRecord& r : frame.records) {
    if (r.kind == CRhinoDrawRecord::Surface) surfaces++;
    if (r.kind == CRhinoDrawRecord::String) label = &r;
  }
  EXPECT_EQ(surfaces, 1) << w->HistoryText();
  ASSERT_TRUE(label) << w->HistoryText();
  EXPECT_EQ(label->text.size(), 20u);
  EXPECT_EQ(label->text.rfind(L"movingdistance ", 0), 0u);
  EXPECT_NEAR(std::wcstod(label->text.c_str() + 15, nullptr), 4.0, 2 * px + 1e-3);
  EXPECT_EQ(label->color, ON_Color(255, 255, 255));
  EXPECT_NEAR(label->screen.x, at.x - 55, 1.5);
  EXPECT_NEAR(label->screen.y, at.y - 20, 1.5);
  EXPECT_FALSE(Differences(before, after).empty());  // drawn over the view
  EXPECT_EQ(Doc().Objects().size(), objects);  // nothing added
}

// ---------------------------------------------------------------- the view

TEST_F(WindowTest, ViewShowsTheShadedBandWhereItsBoxProjectsAndFollowsTheDocument) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  CRhinoObject* plate = Named("plate");
  ASSERT_TRUE(Ring() && plate);
  int meshes = 0, shown = 0;
  Image with_ring, without;
  w->Run({[&](Window& win) {
            EXPECT_EQ(win.Engine().ShownObjectCount(), 2);
            meshes = win.Engine().MeshCount();
            // Object by object: hiding the plate removes it from the view
            // without meshing anything again.
            Doc().HideObject(CRhinoObjRef(plate), true);
            shown = win.Engine().ShownObjectCount();
            win.ZoomExtents();
            with_ring = win.GrabView();
            Doc().HideObject(CRhinoObjRef(Ring()), true);
            without = win.GrabView();
            Doc().ShowObject(CRhinoObjRef(Ring()), true);
            Doc().ShowObject(CRhinoObjRef(plate), true);
          },
          [&](Window& win) { EXPECT_EQ(win.Engine().MeshCount(), meshes); }},
         true);
  EXPECT_EQ(shown, 1);
  ASSERT_TRUE(with_ring.Valid() && without.Valid());
  // The band's box in the Top view: [-10.7, 10.7] in x and y.
  ON_2dPoint lo = w->Project({-10.7, 10.7, 1.2}), hi = w->Project({10.7, -10.7, 1.2});
  auto diffs = Differences(with_ring, without);
  ASSERT_FALSE(diffs.empty());
  for (auto [x, y] : diffs) {
    ASSERT_GE(x, lo.x - 2);
    ASSERT_LE(x, hi.x + 2);
    ASSERT_GE(y, lo.y - 2);
    ASSERT_LE(y, hi.y + 2);
  }
  // The band is there all round: its crest at four places.
  for (ON_3dPoint p : {ON_3dPoint(9.5, 0, 1.2), ON_3dPoint(0, 9.5, 1.2), ON_3dPoint(-9.5, 0, 1.2), ON_3dPoint(0, -9.5, 1.2)}) {
    ON_2dPoint s = w->Project(p);
    EXPECT_NE(with_ring.At((int)s.x, (int)s.y), without.At((int)s.x, (int)s.y)) << s.x << "," << s.y;
  }
  // Inside the ring's hole is background.
  ON_2dPoint c = w->Project({0, 0, 0});
  EXPECT_EQ(with_ring.At((int)c.x, (int)c.y), without.At((int)c.x, (int)c.y));
}

TEST_F(WindowTest, EveryKindOfObjectShowsSelectionHighlightsAndLockedObjectsAreNotPicked) {
  AddBox("box", {0, 0, 0}, {4, 4, 4});
  AddBox("locked", {10, 0, 0}, {14, 4, 4});
  AddCircle("circle", {2, 12, 0}, 2);
  AddPoint("point", {12, 12, 0});
  ON_TextDot dot;
  dot.m_point = ON_3dPoint(-6, 6, 0);
  dot.m_text = L"1.50";
  AddNamed("dot", dot);
  ON_Mesh mesh;
  mesh.m_V.Append(ON_3dPoint(-8, -8, 0));
  mesh.m_V.Append(ON_3dPoint(-4, -8, 0));
  mesh.m_V.Append(ON_3dPoint(-6, -4, 0));
  mesh.SetTriangle(0, 0, 1, 2);
  AddNamed("mesh", mesh);
  AddBox("hidden", {20, 20, 0}, {21, 21, 1});
  Doc().LockObject(CRhinoObjRef(Named("locked")));
  Doc().HideObject(CRhinoObjRef(Named("hidden")));
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  int shown = 0;
  uint32_t plain = 0, selected = 0;
  ON_2dPoint box_top, locked_top;
  w->Run({[&](Window& win) {
            shown = win.Engine().ShownObjectCount();
            box_top = win.Project({2, 2, 4});
            locked_top = win.Project({12, 2, 4});
            plain = win.GrabView().At((int)box_top.x, (int)box_top.y);
            win.Click(box_top.x, box_top.y);  // at the command prompt: selects
          },
          [&](Window& win) {
            selected = win.GrabView().At((int)box_top.x, (int)box_top.y);
            win.Type("SelNone");
          },
          [&](Window& win) { win.Type("Delete"); },  // nothing selected: nothing deleted
          [&](Window& win) { win.Type("Gifiamerk"); },
          [&](Window& win) { win.Click(locked_top.x, locked_top.y); },
          [&](Window& win) { win.PressEscape(); }},
         true);
  EXPECT_EQ(shown, 6);  // all but the hidden box
  EXPECT_NE(plain, selected);
  ASSERT_TRUE(Named("box"));
  EXPECT_FALSE(Named("box")->IsSelected());
  std::string h = w->HistoryText();
  EXPECT_NE(h.find("Command: Select box\n"), std::string::npos) << h;  // the object by its name
  EXPECT_NE(h.find("Nothing to pick there."), std::string::npos) << h;
  EXPECT_EQ(Live().size(), 7u);
}

TEST_F(WindowTest, ViewportDescribesTheViewShownAndZoomExtentsFillsThePerspectiveView) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  const ON_3dPoint probes[] = {{9.5, 0, 1.2}, {-3, 4, -3}, {0, -10.7, 0}};
  double worst_top = 0, worst_persp = 0;
  ON_BoundingBox box;
  w->Run({[&](Window& win) {
            const ON_Viewport& vp = RhinoApp().ActiveView()->ActiveViewport().VP();
            EXPECT_EQ(vp.Width(), win.ViewWidth());
            EXPECT_EQ(vp.Height(), win.ViewHeight());
            for (const ON_3dPoint& p : probes) {
              ON_2dPoint a = vp.WorldToScreen(p), b = win.Project(p);
              worst_top = std::max(worst_top, std::hypot(a.x - b.x, a.y - b.y));
            }
            Doc().HideObject(CRhinoObjRef(Named("plate")), true);
            win.ShowView(StandardView::perspective);
            win.ZoomExtents();
            const CRhinoViewport& v = RhinoApp().ActiveView()->ActiveViewport();
            EXPECT_TRUE(v.VP().IsPerspective());
            EXPECT_EQ(v.m_name, ON_wString(L"Perspective"));
            ON_Xform w2s;
            ASSERT_TRUE(v.VP().GetXform(ON::world_cs, ON::screen_cs, w2s));
            for (const ON_3dPoint& p : probes) {
              ON_2dPoint a = v.VP().WorldToScreen(p), b = win.Project(p);
              ON_3dPoint x = w2s * p;
              worst_persp = std::max({worst_persp, std::hypot(a.x - b.x, a.y - b.y), std::hypot(x.x - b.x, x.y - b.y)});
            }
            // The ring's projection: every point of its box in the view.
            for (double a = 0; a < 2 * ON_PI; a += ON_PI / 32)
              for (double z : {-1.2, 1.2})
                for (double r : {8.3, 10.7}) {
                  ON_2dPoint s = win.Project({r * std::cos(a), r * std::sin(a), z});
                  box.Set(ON_3dPoint(s.x, s.y, 0), true);
                }
          }},
         true);
  EXPECT_LT(worst_top, 0.01);
  EXPECT_LT(worst_persp, 0.01);
  ASSERT_TRUE(box.IsValid());
  int wd = w->ViewWidth(), ht = w->ViewHeight();
  EXPECT_GE(box.m_min.x, 0);
  EXPECT_GE(box.m_min.y, 0);
  EXPECT_LE(box.m_max.x, wd);
  EXPECT_LE(box.m_max.y, ht);
  // It fills the view in one direction, within the margin.
  double fill = std::max((box.m_max.x - box.m_min.x) / wd, (box.m_max.y - box.m_min.y) / ht);
  EXPECT_GT(fill, 0.8);
}

// ---------------------------------------------------------------- clicks and previews

TEST_F(WindowTest, ClickOnTheBandPlacesTheCircleOfTheScriptedRunAndTheMoveDrawsItsPreview) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  ON_3dPoint crest(0, -9.5, 1.2);
  ON_2dPoint at, moved_to;
  Image before, after;
  CRhinoDrawFrame frame;
  w->Run({[&](Window& win) { win.Type("Gifiamerk"); },
          [&](Window& win) {
            at = win.Project(crest);
            win.Click(at.x, at.y);  // the base
          },
          [&](Window& win) { win.Type("1.5"); },
          [&](Window& win) {
            moved_to = win.Project({2, -9.3, 1.0});
            before = win.GrabView();
            win.Move(moved_to.x, moved_to.y);
          },
          [&](Window& win) {
            after = win.GrabView();
            if (win.PreviewFrame()) frame = *win.PreviewFrame();
            win.Click(at.x, at.y);
          },
          [&](Window& win) { win.PressEscape(); }, [&](Window& win) { win.PressEscape(); }},
         true);
  std::string history = w->HistoryText();
  // The click answered the location prompt with the selector's point.
  std::string answer = PointAnswerOf(history, "Location of circle");
  ASSERT_FALSE(answer.empty()) << history;
  ON_3dPoint p = ParsePoint(answer);
  double px = w->PixelSize(p);
  ON_3dPoint on;
  ON_COMPONENT_INDEX ci;
  double s, t;
  ASSERT_TRUE(RhinoBrepClosestPoint(RingBrep(), p, &ci, &s, &t, &on));
  EXPECT_LE(p.DistanceTo(on), px) << "pixel " << px;
  EXPECT_LT(p.DistanceTo(crest), 3 * px);
  auto placed = Curves(Doc());
  ASSERT_EQ(placed.size(), 1u) << history;
  w.reset();

  // The scripted run with that point places the same circle.
  std::unique_ptr<ON_Curve> windowed(placed[0]->Curve()->DuplicateCurve());
  ASSERT_EQ(Run({"Open " + ExampleRing(), "Gifiamerk => nothing", "pick ring", "1.5", answer, "Esc", "Esc"}), 0) << Output();
  auto scripted = Curves(Doc());
  ASSERT_EQ(scripted.size(), 1u);
  EXPECT_TRUE(SameCurve(*windowed, *scripted[0]->Curve(), 1e-9));

  // The preview: the circle and the size label at the cursor moved by (-55, -20).
  bool circle = false;
  const CRhinoDrawRecord* label = nullptr;
  for (const CRhinoDrawRecord& r : frame.records) {
    if (r.kind == CRhinoDrawRecord::Circle) circle = true;
    if (r.kind == CRhinoDrawRecord::String && r.text.rfind(L"current size", 0) == 0) label = &r;
  }
  EXPECT_TRUE(circle);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text, L"current size 1.500000");
  EXPECT_NEAR(label->screen.x, moved_to.x - 55, 1.5);
  EXPECT_NEAR(label->screen.y, moved_to.y - 20, 1.5);
  // The screenshot changed around the cursor only: the circles (radius
  // 0.75 and 0.85), the arrow and the label.
  auto diffs = Differences(before, after);
  ASSERT_FALSE(diffs.empty());
  double reach = 2.5 / px;  // circles and the normal arrow, in pixels
  for (auto [x, y] : diffs) {
    bool near_circle = std::hypot(x - moved_to.x, y - moved_to.y) <= reach;
    bool in_label = x >= moved_to.x - 60 && x <= moved_to.x + 260 && y >= moved_to.y - 50 && y <= moved_to.y - 10;
    ASSERT_TRUE(near_circle || in_label) << x << "," << y;
  }
}

TEST_F(WindowTest, StigroulHoverMarksTheNearKnotInRedInTheView) {
  // The cubic on knots 0,0,0,1,2,3,3,3; the cursor at t = 1.2 is within
  // 0.3 of knot 1, whose curve point the preview marks (red, size 5, style 51).
  ON_NurbsCurve c(3, false, 4, 6);
  const ON_3dPoint cv[6] = {{0, 0, 0}, {1, 2, 0}, {3, 3, 0}, {5, 1, 0}, {7, 2, 0}, {8, 0, 0}};
  for (int i = 0; i < 6; i++) c.SetCV(i, cv[i]);
  c.m_knot = {0, 0, 0, 1, 2, 3, 3, 3};
  AddNamed("crv", c);
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  Image before, after;
  CRhinoDrawFrame frame;
  ON_2dPoint hover;
  w->Run({[&](Window& win) { win.Type("Stigroul"); },
          [&](Window& win) {
            const ON_2dPoint at = win.Project(c.PointAt(2.5));
            win.Click(at.x, at.y);  // the curve
          },
          [&](Window& win) {
            hover = win.Project(c.PointAt(1.2));
            before = win.GrabView();
            win.Move(hover.x, hover.y);
          },
          [&](Window& win) {
            after = win.GrabView();
            if (win.PreviewFrame()) frame = *win.PreviewFrame();
            win.PressEscape();
          }},
         true);
  const CRhinoDrawRecord* red = nullptr;
  for (const CRhinoDrawRecord& r : frame.records)
    if (r.kind == CRhinoDrawRecord::Point && r.style == 51) red = &r;
  ASSERT_TRUE(red) << w->HistoryText();
  EXPECT_EQ(red->thickness, 5);
  EXPECT_EQ(red->color, ON_Color(255, 0, 0));
  ASSERT_FALSE(red->points.empty());
  EXPECT_LT(red->points[0].DistanceTo(c.PointAt(1.0)), 1e-9);
  EXPECT_FALSE(Differences(before, after).empty());  // the preview reached the view
}

TEST_F(WindowTest, ZedrithDistancePromptPreviewsTheSurfaceOverTheViewWithoutAddingIt) {
  // The surface runs from z = 0 to about 4.
  PreviewOverFrontView("Zedrith");
}

TEST_F(WindowTest, SkipoleirHeightPromptPreviewsTheDomeOverTheViewWithoutAddingIt) {
  // The dome of height 4.
  PreviewOverFrontView("Skipoleir");
}

TEST_F(WindowTest, ZoushiadundDragPromptDrawsBothPushedCopiesAndTheLabel) {
  // Circles r = 10 and r = 8 at the origin, picked before the command; count
  // 10, distance 0: the drag prompt from the origin. The pointer over
  // (0, 0, 3) in the front view: both pushed copies and the label "moving
  // distance 3.000000" cut to 21 characters, 55 left of and 20 above it.
  AddCircle("c10", {0, 0, 0}, 10);
  AddCircle("c8", {0, 0, 0}, 8);
  Named("c10")->Select(true);
  Named("c8")->Select(true);
  auto w = OpenWindow(std::string(), StandardView::front);
  ASSERT_TRUE(w);
  const size_t objects = Doc().Objects().size();
  ON_2dPoint at;
  CRhinoDrawFrame frame;
  w->Run({[&](Window& win) { win.Type("Zoushiadund"); },
          [&](Window& win) { win.Type("10"); },
          [&](Window& win) { win.Type("0"); },
          [&](Window& win) {
            at = win.Project({0, 0, 3});
            win.Move(at.x, at.y);
          },
          [&](Window& win) {
            if (win.PreviewFrame()) frame = *win.PreviewFrame();
            win.PressEscape();
          }},
         true);
  const double px = w->PixelSize({0, 0, 3});
  int curves = 0;
  const CRhinoDrawRecord* label = nullptr;
  for (const CRhinoDrawRecord& r : frame.records) {
    if (r.kind == CRhinoDrawRecord::Curve) curves++;
    if (r.kind == CRhinoDrawRecord::String) label = &r;
  }
  EXPECT_EQ(curves, 2) << w->HistoryText();
  ASSERT_TRUE(label) << w->HistoryText();
  EXPECT_EQ(label->text.size(), 21u);
  EXPECT_EQ(label->text.rfind(L"moving distance ", 0), 0u);
  EXPECT_NEAR(std::wcstod(label->text.c_str() + 16, nullptr), 3.0, 2 * px + 1e-3);
  EXPECT_EQ(label->color, ON_Color(255, 255, 255));
  EXPECT_NEAR(label->screen.x, at.x - 55, 1.5);
  EXPECT_NEAR(label->screen.y, at.y - 20, 1.5);
  EXPECT_EQ(Doc().Objects().size(), objects);  // nothing added
}

TEST_F(WindowTest, ObjectClicksPickFacesObeyFiltersAndTakePicksBack) {
  AddBox("box", {0, 0, 0}, {10, 10, 10});
  CRhinoObject* box = Named("box");
  const ON_Brep& b = *ON_Brep::Cast(box->Geometry());
  int top = -1;
  for (int i = 0; i < b.FaceCount(); i++) {
    const ON_BrepFace* f = b.Face(i);
    if (f->PointAt(f->Domain(0).Mid(), f->Domain(1).Mid()).z > 9.999) top = i;
  }
  ASSERT_GE(top, 0);
  struct Case {
    unsigned int filter;
    int max;
    std::vector<Window::Step> steps;
    CRhinoGet::result expect;
    int picks;
    ON_COMPONENT_INDEX ci;
  };
  std::vector<CRhinoObjRef> got;
  CRhinoGet::result result = CRhinoGet::no_result;
  unsigned int filter = 0;
  int most = 1;
  jtest::TestCommand cmd(L"PickTest", [&](const CRhinoCommandContext&) {
    CRhinoGetObject go;
    go.SetCommandPrompt(L"Pick");
    go.SetGeometryFilter(filter);
    go.EnableSubObjectSelect(true);
    go.AcceptNothing(true);
    result = go.GetObjects(1, most);
    got.clear();
    for (int i = 0; i < go.ObjectCount(); i++) got.push_back(go.Object(i));
    return CRhinoCommand::success;
  });
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  ON_2dPoint on_top, empty;
  std::vector<std::string> outcomes;
  auto check = [&](const char* name, CRhinoGet::result r, int n, ON_COMPONENT_INDEX ci) {
    std::string o = name;
    if (result != r) o += " result " + std::to_string(result);
    if ((int)got.size() != n) o += " picks " + std::to_string(got.size());
    if (n > 0 && !got.empty() && (got[0].Object() != box || got[0].GeometryComponentIndex() != ci)) o += " wrong pick";
    outcomes.push_back(o);
  };
  w->Run({[&](Window& win) {
            on_top = win.Project({5, 5, 10});
            empty = win.Project({30, 30, 0});
            filter = ON::surface_object;  // a face of the box
            win.Type("PickTest");
          },
          [&](Window& win) { win.Click(on_top.x, on_top.y); },
          [&](Window&) { check("face", CRhinoGet::object, 1, ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_face, top)); },
          [&](Window& win) {
            filter = ON::curve_object;  // nothing but curves: the click picks nothing
            win.Type("PickTest");
          },
          [&](Window& win) { win.Click(empty.x, empty.y); }, [&](Window& win) { win.Click(on_top.x, on_top.y); },
          [&](Window& win) { win.PressEscape(); },
          [&](Window&) { check("curve", CRhinoGet::cancel, 0, {}); },
          [&](Window& win) {
            filter = 0;  // the whole box; Ctrl takes it back; a right click is Enter
            most = 0;
            win.Type("PickTest");
          },
          [&](Window& win) { win.Click(on_top.x, on_top.y); },
          [&](Window& win) { win.Click(on_top.x, on_top.y, Window::ctrl); },
          [&](Window& win) { win.RightClick(empty.x, empty.y); },
          [&](Window&) { check("unpicked", CRhinoGet::nothing, 0, {}); }},
         true);
  std::vector<std::string> want = {"face", "curve", "unpicked"};
  EXPECT_EQ(outcomes, want) << w->HistoryText();
  EXPECT_FALSE(box->IsSelected());
  std::string h = w->HistoryText();
  EXPECT_NE(h.find("Nothing to pick there."), std::string::npos) << h;
  EXPECT_NE(h.find("Nothing under the cursor fits this prompt: a polysurface is not accepted here."), std::string::npos) << h;
  // A click writes the object by its name and a short place, not 17 digits.
  size_t pick = h.find("Pick: pick box/face:" + std::to_string(top) + "@");
  ASSERT_NE(pick, std::string::npos) << h;
  EXPECT_LT(h.find('\n', pick) - pick, 50u) << h.substr(pick, 120);
  // The scripted line of the face pick gives the same reference.
  filter = ON::surface_object;
  most = 1;
  ASSERT_EQ(Run({"PickTest", "pick box/face:" + std::to_string(top)}), 0) << Output();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].GeometryComponentIndex(), ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_face, top));
}

// ---------------------------------------------------------------- control points

// Whether a pixel within 2 of p has the colour (r, g, b) within tol a channel.
bool ColourNear(const Image& img, const ON_2dPoint& p, int r, int g, int b, int tol = 12) {
  for (int dy = -2; dy <= 2; dy++)
    for (int dx = -2; dx <= 2; dx++) {
      int x = (int)std::lround(p.x) + dx, y = (int)std::lround(p.y) + dy;
      if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
      uint32_t c = img.At(x, y);
      if (std::abs((int)((c >> 16) & 0xFF) - r) <= tol && std::abs((int)((c >> 8) & 0xFF) - g) <= tol &&
          std::abs((int)(c & 0xFF) - b) <= tol)
        return true;
    }
  return false;
}

// P4's control points (i, j, 0) under the plane at z = 10 (FaceDown, seen
// from above it hides P4): the points show through it, a click picks the
// nearest as the script line does, a window selects those inside it.
TEST_F(WindowTest, ControlPointsShowOverSurfacesAndClicksAndWindowsPickThem) {
  gfx::AddSurface(Doc(), "P4", gfx::P4());
  gfx::AddSurface(Doc(), "ROOF", gfx::FaceDown());
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  auto cv = [](int i, int j) { return ON_3dPoint(i, j, 0); };
  bool on_from_selection = false, roof_on = true;
  Image shown, picked;
  std::vector<ON_2dex> window_grips;
  ON_2dPoint p21, p11, p22;
  w->Run({[&](Window& win) { win.Type("Select P4"); },
          [&](Window& win) { win.Type("PointsOn"); },  // the selection's points
          [&](Window& win) {
            on_from_selection = Named("P4")->GripsOn();
            roof_on = Named("ROOF")->GripsOn();
            p21 = win.Project(cv(2, 1)), p11 = win.Project(cv(1, 1)), p22 = win.Project(cv(2, 2));
            shown = win.GrabView();
            win.Type("Testiaplax");
          },
          // Three pixels off the point: still the nearest within reach.
          [&](Window& win) { win.Click(p21.x + 3, p21.y - 2); },
          [&](Window& win) { win.PressEscape(); },
          [&](Window& win) { win.Type("SelNone"); },
          // A window from below-left of (0, 0) to between (1, 1) and (2, 2).
          [&](Window& win) {
            ON_2dPoint a = win.Project({-0.4, -0.4, 0}), b = win.Project({1.5, 1.5, 0});
            win.LeftDrag(a.x, a.y, (b.x - a.x) / 8, (b.y - a.y) / 8, 8);
          },
          [&](Window& win) {
            for (CRhinoGripObject* g : RhinoSelectedGrips(Doc())) {
              ON_SimpleArray<ON_2dex> cvs;
              g->GetCVIndices(cvs);
              window_grips.push_back(cvs[0]);
            }
            picked = win.GrabView();
          }},
         true);
  EXPECT_TRUE(on_from_selection);
  EXPECT_FALSE(roof_on);
  // Points drawn dark over the roof's metal, in the selection colour once selected.
  EXPECT_TRUE(ColourNear(shown, p21, 20, 20, 24));
  const std::string h = w->HistoryText();
  EXPECT_NE(h.find(": pick P4/cv:2,1"), std::string::npos) << h;
  EXPECT_EQ(window_grips, (std::vector<ON_2dex>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  EXPECT_TRUE(ColourNear(picked, p11, 255, 234, 0));
  EXPECT_FALSE(ColourNear(picked, p22, 255, 234, 0));
}

// A drag of a picked point at Testiaplax's point prompts (the symmetric drag
// across x = 0): the press gives the point's place, the moves the live
// preview, the release the target; that control point alone moves.
TEST_F(WindowTest, DraggingAControlPointAnswersThePointPromptsWithALivePreview) {
  gfx::AddSurface(Doc(), "P4", gfx::P4());
  ASSERT_EQ(Run({"PointsOn P4"}), 0) << Output();
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  ON_2dPoint from, empty;
  double px = 0;
  size_t frames = 0;
  w->Run({[&](Window& win) {
            from = win.Project({0, 1, 0});
            empty = win.Project({1.5, -2, 0});
            px = win.PixelSize({0, 1, 0});
            win.Type("Testiaplax");
          },
          [&](Window& win) { win.Click(from.x, from.y); },
          [&](Window& win) { win.RightClick(empty.x, empty.y); },
          [&](Window& win) {
            frames = Frames().size();
            win.LeftDrag(from.x, from.y, 0, -6, 10);  // 60 px up the screen: +y
          }},
         true);
  EXPECT_GT(Frames().size(), frames) << w->HistoryText();  // the preview followed the drag
  // (0, 1, 0) moved by 60 pixels along y (it lies on x = 0, its own
  // mirror partner); every other point stays.
  const double moved = 60 * px;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
      ON_3dPoint want(i, j + (i == 0 && j == 1 ? moved : 0.0), 0);
      EXPECT_LT(gfx::ControlPoint(Named("P4"), i, j).DistanceTo(want), 0.02 * px + 1e-9) << w->HistoryText();
    }
}

// The process's resident memory now, in MB (VmRSS of /proc/self/status).
double ResidentMB() {
  FILE* f = fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  while (fgets(line, sizeof line, f))
    if (!strncmp(line, "VmRSS:", 6)) kb = atof(line + 6);
  fclose(f);
  return kb / 1024;
}

// Dragging all 3,600 control points of a 60 x 60 surface with Gripouplen
// grew the window's memory by about 4 MB a frame (671 MB after 100 frames,
// from 227 MB with none). Each frame's drawing replaces the one before: 100
// more frames leave the memory within two frames' worth of what the first
// frames took.
TEST_F(WindowTest, ALongDragOfALargeNetKeepsTheMemoryOfOneFrame) {
  constexpr int kNet = 60;
  std::vector<double> knots = {0, 0};
  for (int k = 0; k <= kNet - 3; k++) knots.push_back(k);
  knots.push_back(kNet - 3), knots.push_back(kNet - 3);  // clamped cubic: 60 + 4 - 2 values
  gfx::AddSurface(Doc(), "S", gfx::Net(kNet, kNet, knots, knots));
  std::string picks = "pick";
  for (int i = 0; i < kNet; i++)
    for (int j = 0; j < kNet; j++) picks += " S/cv:" + std::to_string(i) + "," + std::to_string(j);
  Host().RecordFrames(false);  // the host keeps the last frame only, as outside the tests
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  constexpr int kFirst = 10, kMore = 100;
  double after_first = 0, after_more = 0;
  size_t shown_first = 0, shown_more = 0;
  std::vector<Window::Step> steps = {[&](Window& win) { win.Type("PointsOn S"); },
                                     [&](Window& win) { win.ZoomExtents(); },
                                     [&](Window& win) { win.Type("Gripouplen"); },
                                     [&](Window& win) { win.Type(picks); },
                                     [&](Window& win) { win.PressEnter(); },
                                     [&](Window& win) { win.Type("0"); }};
  for (int k = 0; k < kFirst + kMore; k++) {
    steps.push_back([k](Window& win) {
      // To and fro across the middle of the view: each position a new distance.
      win.Move(win.ViewWidth() / 2 + (k % 2 ? 1 : -1) * (20 + k), win.ViewHeight() / 2 + 10 + k);
    });
    if (k == kFirst - 1 || k == kFirst + kMore - 1)
      steps.push_back([&, k](Window&) {
        (k < kFirst ? after_first : after_more) = ResidentMB();
        (k < kFirst ? shown_first : shown_more) = Host().FramesShown();
      });
  }
  steps.push_back([](Window& win) { win.PressEscape(); });
  w->Run(steps, true);
  const std::string h = w->HistoryText();
  ASSERT_GE(shown_first, (size_t)kFirst) << h;
  ASSERT_GE(shown_more - shown_first, (size_t)kMore) << h;  // every move drew a frame
  EXPECT_LT(after_more - after_first, 8.0) << after_first << " MB after " << shown_first << " frames, " << after_more
                                            << " MB after " << shown_more;
  EXPECT_EQ(gfx::ControlPoint(Named("S"), 30, 30).DistanceTo(ON_3dPoint(30, 30, 0)), 0.0);  // cancelled: unmoved
}

// The grid lies under the model: across the top of a box below the
// construction plane no grid line shows. The view names itself in its
// top-left corner and the View menu marks it; after Language 1041 the
// menus, the view's name, the command prompt, the layer box and the New
// layer box's buttons (seen: "OK" and "Cancel") are Japanese.
TEST_F(WindowTest, GridLiesUnderTheModelAndTheViewNamesItselfAndIsMarkedInTheMenu) {
  AddBox("low", {0, 0, -2}, {10, 10, -1});
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  Image top, front;
  ON_2dPoint a, b;
  bool top_marked = false, front_marked = false, top_still = true, japanese_menu = false, english_again = false;
  Image front_japanese;
  std::string japanese_prompt, japanese_new_layer;
  std::vector<std::string> new_layer_buttons;
  w->Run({[&](Window& win) {
            top = win.GrabView();
            a = win.Project({1.5, 5, -1}), b = win.Project({8.5, 5, -1});
            top_marked = win.MenuChecked("Top");
            win.TriggerMenu("Front");
          },
          [&](Window& win) {
            front = win.GrabView();
            front_marked = win.MenuChecked("Front");
            top_still = win.MenuChecked("Top");
            win.Type("Language 1041");
          },
          // The menus follow the language.
          [&](Window& win) {
            japanese_menu = win.TriggerMenu("全体表示(E)") && !win.TriggerMenu("Zoom extents");
            japanese_prompt = win.PromptText();
            japanese_new_layer = win.LayerBoxEntries().back();
            front_japanese = win.GrabView();
            // The New layer box, read and cancelled while it waits.
            QTimer::singleShot(0, [&] {
              for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QInputDialog*>(top); box && box->isVisible()) {
                  for (QPushButton* b : box->findChildren<QPushButton*>())
                    new_layer_buttons.push_back(b->text().toStdString());
                  box->reject();
                }
            });
            EXPECT_TRUE(win.ChooseLayerEntry("新規レイヤー..."));
            win.Type("Language 1033");
          },
          [&](Window& win) { english_again = win.TriggerMenu("Zoom extents"); }},
         true);
  EXPECT_TRUE(japanese_menu);
  EXPECT_TRUE(english_again);
  EXPECT_EQ(japanese_prompt, "コマンド:");
  EXPECT_EQ(japanese_new_layer, "新規レイヤー...");
  std::sort(new_layer_buttons.begin(), new_layer_buttons.end());
  EXPECT_EQ(new_layer_buttons, (std::vector<std::string>{"OK", "キャンセル"}));
  // Grid lines every unit would cross x = 2 .. 8 on that row.
  int spread = 0;
  const uint32_t first = top.At((int)a.x, (int)a.y);
  for (int x = (int)a.x; x <= (int)b.x; x++) {
    const uint32_t c = top.At(x, (int)a.y);
    for (int sh : {0, 8, 16}) spread = std::max(spread, std::abs((int)((c >> sh) & 0xFF) - (int)((first >> sh) & 0xFF)));
  }
  EXPECT_LE(spread, 3);
  // Dark text pixels in the corner, different for the two names.
  auto corner = [](const Image& img) {
    std::vector<uint32_t> px;
    for (int y = 0; y < 28; y++)
      for (int x = 0; x < 110; x++) px.push_back(img.At(x, y));
    return px;
  };
  int dark = 0;
  for (uint32_t c : corner(top)) dark += ((c >> 16) & 0xFF) < 90 ? 1 : 0;
  EXPECT_GT(dark, 20);
  EXPECT_NE(corner(top), corner(front));
  EXPECT_NE(corner(front), corner(front_japanese));  // 正面 in place of Front
  EXPECT_TRUE(top_marked);
  EXPECT_TRUE(front_marked);
  EXPECT_FALSE(top_still);
}

// Objects take their layer's colour over a metal grey darker than white;
// selected ones are tinted towards the selection colour with thick edges, a
// selected box standing on another selected one still showing its outline.
TEST_F(WindowTest, LayerColoursMetalGreyAndSelectedObjectsWithThickEdges) {
  AddBox("metal", {0, 0, 0}, {10, 10, 4});
  AddBox("stone", {3, 3, 4}, {7, 7, 8});
  ON_Layer red;
  red.m_name = L"Stones";
  red.m_color = ON_Color(220, 30, 30);
  int li = Doc().m_layer_table.AddLayer(red);
  ASSERT_GE(li, 0);
  CRhinoObjectAttributes at = Named("stone")->Attributes();
  at.m_layer_index = li;
  ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(Named("stone")), at));
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  Image plain, selected;
  ON_2dPoint on_metal, on_stone, stone_edge;
  w->Run({[&](Window& win) {
            on_metal = win.Project({1.5, 1.5, 4}), on_stone = win.Project({5, 5, 8});
            stone_edge = win.Project({3, 5, 8});
            plain = win.GrabView();
            win.Type("SelAll");
          },
          [&](Window& win) { selected = win.GrabView(); }},
         true);
  auto rgb = [](const Image& img, const ON_2dPoint& p) {
    uint32_t c = img.At((int)p.x, (int)p.y);
    return std::vector<int>{(int)((c >> 16) & 0xFF), (int)((c >> 8) & 0xFF), (int)(c & 0xFF)};
  };
  std::vector<int> m = rgb(plain, on_metal), st = rgb(plain, on_stone);
  EXPECT_LT(*std::max_element(m.begin(), m.end()), 235);  // not white
  EXPECT_LT(std::abs(m[0] - m[2]), 30);                    // grey
  EXPECT_GT(st[0], st[1] + 60);                            // red
  // Selected faces keep their shading tinted towards the selection yellow
  // (255, 234, 0), not filled with it: a selected curve on them still shows.
  auto from_yellow = [](const std::vector<int>& c) { return std::hypot(c[0] - 255, c[1] - 234, c[2] - 0); };
  for (const ON_2dPoint& p : {on_metal, on_stone}) {
    const std::vector<int> c = rgb(selected, p), o = rgb(plain, p);
    EXPECT_LT(from_yellow(c), from_yellow(o) - 30);  // towards yellow
    EXPECT_GT(from_yellow(c), 40);                   // not the flat selection colour
  }
  EXPECT_TRUE(ColourNear(selected, stone_edge, 140, 100, 0, 40));  // the stone's thick dark outline
}

// File > Open of an exchange file opens it as a new, unnamed document,
// fitted in the view; so does Open of a document.
TEST_F(WindowTest, OpenFitsTheDocumentAndAnExchangeFileOpensAsANewDocument) {
  AddBox("far", {100, 100, 0}, {110, 110, 10});
  const std::string step = PublicDir() + "/far.step";
  ASSERT_EQ(Run({"Export \"" + step + "\"", "New"}), 0) << Output();
  ASSERT_TRUE(Live().empty());
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  w->m_ask_path = [&](const std::string&, const std::string& filters, const std::string&, std::string*) {
    EXPECT_NE(filters.find("*.step"), std::string::npos) << filters;
    return step;
  };
  ON_2dPoint c0, c1;
  int width = 0;
  w->Run({[&](Window& win) { EXPECT_TRUE(win.TriggerMenu("Open...")); },
          [&](Window& win) {
            c0 = win.Project({100, 100, 10}), c1 = win.Project({110, 110, 10});
            width = win.ViewWidth();
          }},
         true);
  ASSERT_EQ(Live().size(), 1u) << w->HistoryText();
  EXPECT_TRUE(Doc().m_path.IsEmpty());
  EXPECT_FALSE(Doc().IsModified());
  // The box fills the view's height within the 5 % margins: on screen, wide.
  EXPECT_GT(std::fabs(c1.x - c0.x), 0.3 * width);
  EXPECT_GT(std::min(c0.x, c1.x), 0);
  EXPECT_LT(std::max(c0.x, c1.x), width);
}

// ---------------------------------------------------------------- prompt, keys, closing

TEST_F(WindowTest, ClickedOptionsToggleAsTypedAndEscapeCancels) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  std::vector<std::string> choices_before, choices_after;
  bool clicked = false;
  w->Run({[&](Window& win) { win.Type("Gifiamerk"); },
          [&](Window& win) {
            ON_2dPoint at = win.Project({0, -9.5, 1.2});
            win.Click(at.x, at.y);
          },
          [&](Window& win) { win.Type("2"); },
          [&](Window& win) {
            choices_before = win.Choices();
            clicked = win.ClickChoice("Flip=No");
          },
          [&](Window& win) {
            choices_after = win.Choices();
            win.PressEscape();  // leaves the clicks
          },
          [&](Window& win) { win.PressEscape(); }},
         true);
  EXPECT_TRUE(clicked);
  std::vector<std::string> want_before = {"Flip=No", "ShowProfile=No", "Offset distance=0.1"};
  std::vector<std::string> want_after = {"Flip=Yes", "ShowProfile=No", "Offset distance=0.1"};
  EXPECT_EQ(choices_before, want_before);
  EXPECT_EQ(choices_after, want_after);
  // The click was the typed option: the history shows it answered with its name.
  EXPECT_NE(w->HistoryText().find("Offset distance=0.1 ): Flip"), std::string::npos) << w->HistoryText();
  // Escape at the diameter prompt and the command's own end, as at the terminal.
  ASSERT_FALSE(Host().Results().empty());
  EXPECT_EQ(Host().Results().back(), CRhinoCommand::nothing);
  EXPECT_TRUE(Curves(Doc()).empty());
}

// The cursor on the pass line in Kibrebrias' Move mode: the preview draws
// the moved section and nothing is added before a click.
TEST_F(WindowTest, KibrebriasMovePreviewFollowsThePassLineAndAddsNothing) {
  AddLine("pass", {0, 0, -10}, {0, 0, 10});
  AddCircle("c", {0, 0, 3}, 2.0);
  auto w = OpenWindow(std::string(), StandardView::front);
  ASSERT_TRUE(w);
  CRhinoDrawFrame frame;
  size_t curves_while_previewing = 0;
  w->Run({[&](Window& win) { win.Type("Kibrebrias"); }, [&](Window& win) { win.Type(""); },
          [&](Window& win) { win.Type("pick pass"); }, [&](Window& win) { win.Type("pick c"); },
          [&](Window& win) {
            const ON_2dPoint at = win.Project({0, 0, 5});
            win.Move(at.x, at.y);
          },
          [&](Window& win) {
            if (win.PreviewFrame()) frame = *win.PreviewFrame();
            curves_while_previewing = Curves(Doc()).size();
            win.PressEscape();
          },
          [&](Window& win) { win.PressEscape(); }},
         true);
  EXPECT_EQ(curves_while_previewing, 2u);  // the pass line and the section
  std::vector<const CRhinoDrawRecord*> drawn;
  for (const CRhinoDrawRecord& r : frame.records)
    if (r.kind == CRhinoDrawRecord::Curve) drawn.push_back(&r);
  ASSERT_EQ(drawn.size(), 1u) << w->HistoryText();
  // The section moved to the cursor's place on the pass line (z about 5,
  // within a pixel of the projected cursor).
  const double px = w->PixelSize({0, 0, 5});
  for (const ON_3dPoint& p : drawn[0]->points) {
    EXPECT_NEAR(p.z, 5.0, 2 * px);
    EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 1e-6);
  }
  EXPECT_EQ(Curves(Doc()).size(), 2u);
  ASSERT_TRUE(Named("c"));
  EXPECT_FALSE(Named("c")->IsDeleted());
}

// Escape while a command works in a loop (no prompt waiting) goes to the
// keyboard hooks, where an Escape watcher takes it.
HHOOK g_hook = nullptr;
bool g_escape = false;
LRESULT CALLBACK EscapeWatch(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0 && wParam == VK_ESCAPE && !(lParam & (1u << 31))) g_escape = true;
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

TEST_F(WindowTest, EscapeDuringALongLoopReachesTheKeyboardHooks) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  int rounds = 0;
  jtest::TestCommand loop(L"LoopTest", [&](const CRhinoCommandContext&) {
    g_escape = false;
    g_hook = SetWindowsHookExW(WH_KEYBOARD, EscapeWatch, nullptr, GetCurrentThreadId());
    for (rounds = 0; rounds < 1000 && !g_escape; rounds++) {
      if (rounds == 5) w->PressEscape();
      RhinoApp().Wait(0);
    }
    UnhookWindowsHookEx(g_hook);
    return g_escape ? CRhinoCommand::cancel : CRhinoCommand::success;
  });
  w->Run({[&](Window& win) { win.Type("LoopTest"); }}, true);
  EXPECT_EQ(rounds, 6);
  ASSERT_FALSE(Host().Results().empty());
  EXPECT_EQ(Host().Results().back(), CRhinoCommand::cancel);
}

TEST_F(WindowTest, ClosingWhileACommandWaitsCancelsItFirstAndAsksAboutChanges) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  int asked = 0;
  bool running_at_close = false;
  w->m_ask_unsaved = [&] {
    asked++;
    return 1;  // discard
  };
  w->Run({[&](Window& win) { win.Type("Gifiamerk"); },
          [&](Window& win) {
            ON_2dPoint at = win.Project({0, -9.5, 1.2});
            win.Click(at.x, at.y);
          },
          [&](Window& win) { win.Type("1.5"); },
          [&](Window& win) {
            ON_2dPoint at = win.Project({0, 9.5, 1.2});
            win.Click(at.x, at.y);
          },
          [&](Window& win) {
            running_at_close = win.CommandRunning();
            win.Close();
          }});
  EXPECT_TRUE(running_at_close);
  EXPECT_FALSE(w->IsOpen());
  // Gifiamerk keeps the circles placed before it was cancelled.
  EXPECT_EQ(Curves(Doc()).size(), 1u);
  ASSERT_FALSE(Host().Results().empty());
  EXPECT_EQ(asked, 1);
}

// Open, typed or from the menu, and New ask about unsaved changes as closing
// does; Cancel keeps the document with its changes. Save As and Export add
// the extension of the filter chosen and name the file written.
TEST_F(WindowTest, OpenAndNewAskAboutChangesAndSavedFilesTakeTheirFiltersExtension) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  std::vector<int> answers = {2, 2, 1};  // cancel the typed Open, cancel the menu's, discard for New
  size_t asked = 0;
  w->m_ask_unsaved = [&] { return asked < answers.size() ? answers[asked++] : 2; };
  std::vector<std::string> folders;
  // Each dialog's answer by its title: the example ring is only ever read.
  const struct {
    const char* title;
    std::string path, filter;
  } answers_by_title[] = {{"Open", ExampleRing(), "Documents (*.jcd)"},
                          {"Save as", PublicDir() + "/copy", "Documents (*.jcd)"},
                          {"Export", PublicDir() + "/band", "STL (*.stl)"}};
  w->m_ask_path = [&](const std::string& title, const std::string&, const std::string& folder, std::string* chosen) {
    folders.push_back(folder);
    for (const auto& a : answers_by_title)
      if (title == a.title) {
        *chosen = a.filter;
        return a.path;
      }
    return std::string();
  };
  size_t after_delete = 0, after_typed = 0, after_menu = 0, after_new = 0;
  std::string ring_folder = std::string(JCAD_SOURCE_DIR) + "/examples";
  w->Run({[&](Window& win) { win.Type("Select ring"); },
          [&](Window& win) { win.Type("Delete"); },
          [&](Window& win) {
            after_delete = Live().size();
            win.Type("Open \"" + ExampleRing() + "\"");
          },
          [&](Window& win) {
            after_typed = Live().size();
            EXPECT_TRUE(win.TriggerMenu("Open..."));
          },
          [&](Window& win) {
            after_menu = Live().size();
            // Save As: the document's folder first, ".jcd" added.
            EXPECT_TRUE(win.TriggerMenu("Save As..."));
          },
          [&](Window& win) { EXPECT_TRUE(win.TriggerMenu("Export...")); },
          [&](Window& win) { EXPECT_TRUE(win.TriggerMenu("New")); },
          [&](Window&) { after_new = Live().size(); }},
         true);
  EXPECT_EQ(after_delete, 1u);  // the plate left of ring and plate
  EXPECT_EQ(after_typed, 1u);
  EXPECT_EQ(after_menu, 1u);
  // Save As cleared the changes before New, so New asked nothing more.
  EXPECT_EQ(asked, 2u);
  EXPECT_EQ(after_new, 0u);
  // The menu's Open showed its dialog (the ring chosen), then asked; Save As
  // started in the ring's folder, Export in the saved copy's.
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0], ring_folder);
  EXPECT_EQ(folders[1], ring_folder);
  EXPECT_EQ(folders[2], PublicDir());
  std::string h = w->HistoryText();
  // The typed Open and the menu's, each cancelled, write the same line.
  EXPECT_EQ(jtest::CountOf(h, "Open: cancelled; the document and its changes are kept.\n"), 2) << h;
  EXPECT_NE(h.find("Saved \"" + PublicDir() + "/copy.jcd\"."), std::string::npos) << h;
  EXPECT_NE(h.find("Exported \"" + PublicDir() + "/band.stl\"."), std::string::npos) << h;
  std::string err;
  JHost other;
  ASSERT_TRUE(other.Open(PublicDir() + "/copy.jcd", &err)) << err;
  int n = 0;
  for (CRhinoObject* o : other.Doc().Objects()) n += o && !o->IsDeleted() ? 1 : 0;
  EXPECT_EQ(n, 1);
  FILE* stl = fopen((PublicDir() + "/band.stl").c_str(), "rb");
  EXPECT_TRUE(stl);
  if (stl) fclose(stl);
}

// At an empty command line the editing keys act on the document, and Enter,
// Space or a right click repeat the last command.
TEST_F(WindowTest, EditingKeysActOnTheDocumentAndEmptyAnswersRepeatTheLastCommand) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  jtest::TestCommand add(L"AddPointTest", [&](const CRhinoCommandContext&) {
    AddPoint("p", {0, 0, 0});
    return CRhinoCommand::success;
  });
  std::vector<size_t> counts;
  auto count = [&] { counts.push_back(Live().size()); };
  size_t selected = 0;
  w->Run({[&](Window& win) { win.Type("AddPointTest"); },
          [&](Window& win) { count(), win.PressEnter(); },
          [&](Window& win) { count(), win.RightClick(5, 5); },
          [&](Window& win) { count(), win.PressKey(' '); },
          [&](Window& win) { count(), win.PressKey('Z', Window::ctrl); },
          [&](Window& win) { count(), win.PressKey('A', Window::ctrl); },
          [&](Window& win) {
            selected = Doc().SelectedObjects().size();
            win.PressKey(Window::key_delete);
          },
          [&](Window& win) { count(), win.PressKey('Z', Window::ctrl); },
          [&](Window& win) { count(), win.PressKey('Y', Window::ctrl); },
          [&](Window& win) { count(), win.PressKey('Z', Window::ctrl); },
          [&](Window&) { count(); }},
         true);
  // ring and plate, then 3, 4, 5, 6 points' worth; Ctrl+Z takes the last
  // back (5); Ctrl+A selects all 5; Delete leaves 0; Ctrl+Z brings 5 back;
  // Ctrl+Y deletes them again (0), Ctrl+Z brings them back (5).
  EXPECT_EQ(counts, (std::vector<size_t>{3, 4, 5, 6, 5, 0, 5, 0, 5}));
  EXPECT_EQ(selected, 5u);
}

// Seen: after Escape at the command prompt, Enter, Space and a right click
// each added a "Command: Esc" line and the last command never ran again.
TEST_F(WindowTest, EscapeAtTheCommandPromptLeavesTheLastCommandToRepeat) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  jtest::TestCommand add(L"AddPointTest", [&](const CRhinoCommandContext&) {
    AddPoint("p", {0, 0, 0});
    return CRhinoCommand::success;
  });
  std::vector<size_t> counts;
  auto count = [&] { counts.push_back(Live().size()); };
  w->Run({[&](Window& win) { win.Type("AddPointTest"); }, [&](Window& win) { count(), win.PressEscape(); },
          [&](Window& win) { count(), win.PressEnter(); }, [&](Window& win) { count(), win.PressEscape(); },
          [&](Window& win) { count(), win.RightClick(5, 5); }, [&](Window& win) { count(), win.PressEscape(); },
          [&](Window& win) { count(), win.PressKey(' '); }, [&](Window&) { count(); }},
         true);
  // The ring and the plate, then a point for the command and each repeat.
  EXPECT_EQ(counts, (std::vector<size_t>{3, 3, 4, 4, 5, 5, 6}));
  const std::string h = w->HistoryText();
  EXPECT_EQ(jtest::CountOf(h, "Command: AddPointTest\n"), 4) << h;
  EXPECT_EQ(jtest::CountOf(h, "Command: Esc\nCommand: Esc"), 0) << h;
}

// A drag pans by all its movements, not the last one; a wheel notch zooms
// by about 1.2 about the cursor.
TEST_F(WindowTest, PanFollowsTheWholeDragAndAWheelNotchZoomsByAboutOnePointTwo) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  ON_2dPoint before, after, kept;
  double px0 = 0, px1 = 0;
  w->Run({[&](Window& win) {
            before = win.Project({0, 0, 0});
            // Top view: a right drag pans; 40 x 5 px = 200 px.
            win.RightDrag(300, 300, 5, 0, 40);
            after = win.Project({0, 0, 0});
            px0 = win.PixelSize({0, 0, 0});
            win.Wheel(after.x, after.y, 1);
            px1 = win.PixelSize({0, 0, 0});
            kept = win.Project({0, 0, 0});  // the point under the cursor stays
          }},
         true);
  EXPECT_NEAR(after.x - before.x, 200.0, 2.0);
  EXPECT_NEAR(after.y - before.y, 0.0, 2.0);
  ASSERT_GT(px1, 0.0);
  EXPECT_GE(px0 / px1, 1.15);
  EXPECT_LE(px0 / px1, 1.25);
  EXPECT_NEAR(kept.x, after.x, 1.0);
  EXPECT_NEAR(kept.y, after.y, 1.0);
}

// Without a display the window does not open; jcad says why.
// ---------------------------------------------------------------- display modes and planes

int Brightness(uint32_t pixel) { return (int)((pixel >> 16) & 0xFF) + (int)((pixel >> 8) & 0xFF) + (int)(pixel & 0xFF); }

// The brightest pixel of an image inside the screen box of two corners.
int BrightestIn(const Image& image, ON_2dPoint a, ON_2dPoint b) {
  int best = 0;
  for (int y = (int)std::min(a.y, b.y) + 2; y <= (int)std::max(a.y, b.y) - 2; y++)
    for (int x = (int)std::min(a.x, b.x) + 2; x <= (int)std::max(a.x, b.x) - 2; x++)
      if (x >= 0 && y >= 0 && x < image.width && y < image.height) best = std::max(best, Brightness(image.At(x, y)));
  return best;
}

// Front view. The sphere's centre (0.5, 0, 0.5) lies between grid lines and
// away from its iso curves and edges: in wireframe the background shows
// there. The box's face towards the viewer (y = -2) catches the highlight of
// the light at the eye.
TEST_F(WindowTest, PerObjectModesShowAtOnceAndZaneiriandBringsBackTheWindowsLook) {
  AddSphere("S", {0.5, 0, 0.5}, 5);
  // A bronze box: shaded it stays well below white, so a highlight shows.
  CRhinoObject* box = AddBox("B", {10, -2, -2}, {14, 2, 2});
  ON_3dmObjectAttributes bronze = box->Attributes();
  bronze.m_color = ON_Color(120, 80, 40);
  bronze.m_color_source = CRhinoObjectAttributes::color_from_object;
  ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(box), bronze));
  auto w = OpenWindow(std::string(), StandardView::front);
  ASSERT_TRUE(w);
  Image plain, no_sphere, modes, cleared;
  ON_2dPoint centre, face_lo, face_hi;
  w->Run({[&](Window& win) {
            win.ZoomExtents();
            centre = win.Project({0.5, -5, 0.5});
            face_lo = win.Project({10, -2, -2});
            face_hi = win.Project({14, -2, 2});
            plain = win.GrabView();
            Doc().HideObject(CRhinoObjRef(Named("S")), true);
            no_sphere = win.GrabView();
            Doc().ShowObject(CRhinoObjRef(Named("S")), true);
            win.Type("Ratruchark");
          },
          [&](Window& win) { win.Type("pick S"); }, [&](Window& win) { win.PressEnter(); },
          [&](Window& win) { win.Type("SelNone"); }, [&](Window& win) { win.Type("Studratoul"); }, [&](Window& win) { win.Type("pick B"); },
          [&](Window& win) { win.PressEnter(); }, [&](Window& win) { win.Type("SelNone"); },
          [&](Window& win) {
            modes = win.GrabView();
            win.Type("Zaneiriand");
          },
          [&](Window& win) { cleared = win.GrabView(); }},
         true);
  ASSERT_TRUE(plain.Valid() && modes.Valid() && cleared.Valid());
  const int cx = (int)centre.x, cy = (int)centre.y;
  EXPECT_NE(plain.At(cx, cy), no_sphere.At(cx, cy));  // shaded: the sphere covers it
  EXPECT_EQ(modes.At(cx, cy), no_sphere.At(cx, cy));  // wireframe: the background
  EXPECT_GT(BrightestIn(modes, face_lo, face_hi), BrightestIn(plain, face_lo, face_hi) + 30)
      << BrightestIn(plain, face_lo, face_hi);
  // Zaneiriand: the window's own look again.
  EXPECT_EQ(cleared.At(cx, cy), plain.At(cx, cy));
  EXPECT_EQ(BrightestIn(cleared, face_lo, face_hi), BrightestIn(plain, face_lo, face_hi));
  EXPECT_TRUE(Named("S")->Attributes().m_dmref.empty());
}

// Greisimil on rails (0,0,0)-(0,10,0) and (4,0,0)-(4,10,0) at y = 6: the
// plane through (0,6,0) with x axis (1,0,0) and normal (0,-1,0). The grid
// moves into it at once, and a Top-Front-Top switch keeps it.
TEST_F(WindowTest, PushedPlaneMovesTheGridAndEachViewKeepsItsStack) {
  AddLine("R1", {0, 0, 0}, {0, 10, 0});
  AddLine("R2", {4, 0, 0}, {4, 10, 0});
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  ON_Plane pushed, in_front, back_in_top;
  w->Run({[&](Window& win) { win.Type("Greisimil"); }, [&](Window& win) { win.Type("pick R1 R2"); },
          [&](Window& win) { win.Type("0,6,0"); }, [&](Window& win) { win.Type("4,6,0"); },
          [&](Window& win) {
            pushed = win.Engine().GridPlane();
            win.ShowView(StandardView::front);
            in_front = win.Engine().GridPlane();
            win.ShowView(StandardView::top);
            back_in_top = win.Engine().GridPlane();
          }},
         true);
  for (const ON_Plane& p : {pushed, back_in_top}) {
    EXPECT_LT(p.origin.DistanceTo({0, 6, 0}), 1e-9);
    EXPECT_LT((p.xaxis - ON_3dVector(1, 0, 0)).Length(), 1e-9);
    EXPECT_LT((p.zaxis - ON_3dVector(0, -1, 0)).Length(), 1e-9);
  }
  EXPECT_LT(in_front.origin.DistanceTo({0, 0, 0}), 1e-9);  // the Front view's own plane: x along x, normal -y
  EXPECT_LT((in_front.zaxis - ON_3dVector(0, -1, 0)).Length(), 1e-9);
  const ON_Plane& active = RhinoApp().ActiveView()->ActiveViewport().ConstructionPlane();
  EXPECT_LT(active.origin.DistanceTo({0, 6, 0}), 1e-9);
}

TEST(WindowStart, NoDisplayGivesAMessage) {
  std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(JCAD_BIN_DIR) + "/jcad --window 2>&1 </dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_TRUE(p);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  int rc = pclose(p);
  EXPECT_EQ(WEXITSTATUS(rc), 1) << out;
  EXPECT_NE(out.find("the window cannot open: there is no display"), std::string::npos) << out;
}

// ---------------------------------------------------------------- dialogs

TEST_F(WindowTest, DialogsOpenAsChildrenOfTheWindowAndTheirSlidersReachTheHandlers) {
  Host().LoadPlugins(JCAD_TEST_PLUGIN_DIR);
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  constexpr UINT kProbe = 30002;
  constexpr int kSlider = 1003;
  jgui::testing::WidgetInfo info;
  bool dragged = false;
  w->Run({[&](Window& win) { win.Type("DialogProbe"); },
          [&](Window&) {
            HWND probe = rhdlg::FindDialog(kProbe);
            ASSERT_TRUE(probe);
            info = jgui::testing::Widget(probe);
            dragged = jgui::testing::Drag(rhdlg::FindControl(probe, kSlider), 4);
          },
          [&](Window& win) { win.Type("dialog slide 1003 -2"); }},
         true);
  EXPECT_TRUE(info.exists && info.shown);
  EXPECT_TRUE(info.in_main_window);
  EXPECT_TRUE(dragged);
  // The drag on screen and the script line reach the same handler, once each.
  std::string h = w->HistoryText();
  EXPECT_EQ(jtest::CountOf(h, "probe: released 1003 at 4"), 1) << h;
  EXPECT_EQ(jtest::CountOf(h, "probe: released 1003 at -2"), 1) << h;
  w.reset();
  EXPECT_EQ(rhdlg::LiveDialogCount(), 1);  // the dialog outlives the window
  rhdlg::DestroyAllDialogs();
}

// A dialog button that changes the model writes one short line in the
// history: the dialog's title and the button's text. A slider let go that
// rebuilds the ring writes one line too.
TEST_F(WindowTest, RingMakeButtonWritesTheDialogAndButtonInTheHistory) {
  ON_NurbsCurve nc;  // the section: an ellipse 1.6 x 1.0, selected
  ON_Circle(ON_3dPoint(0, 0, 0), 1.0).GetNurbForm(nc);
  nc.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 0.8, 0.5, 1.0));
  nc.Translate(ON_3dVector(20, 5, 0));
  AddNamed("section", nc)->Select(true);
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  constexpr UINT kRaikinax = 9002;
  constexpr int kRingMake = 9002;
  constexpr int kFirstSlider = 9010;  // -15 to 15
  bool clicked = false, dragged = false;
  size_t before = Live().size(), made = 0;
  w->Run({[&](Window& win) { win.Type("Raikinax"); },
          [&](Window&) {
            HWND d = rhdlg::FindDialog(kRaikinax);
            ASSERT_TRUE(d);
            clicked = jgui::testing::Click(rhdlg::FindControl(d, kRingMake));
            made = Live().size();
          },
          [&](Window&) {
            dragged = jgui::testing::Drag(rhdlg::FindControl(rhdlg::FindDialog(kRaikinax), kFirstSlider), 5);
          }},
         true);
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(dragged);
  EXPECT_EQ(made, before + 1);  // the ring
  EXPECT_EQ(Live().size(), before + 1);  // the ring rebuilt in its place
  const std::string h = w->HistoryText();
  EXPECT_EQ(jtest::CountOf(h, "Dialog RAIKINAX: RING MAKE\n"), 1) << h;
  EXPECT_EQ(jtest::CountOf(h, "Dialog RAIKINAX: model rebuilt\n"), 1) << h;
  w.reset();
  rhdlg::DestroyAllDialogs();
}

// A dialog opens to the right of a window that leaves the screen room.
TEST_F(WindowTest, DialogsOpenBesideTheWindow) {
  jwin::WindowOptions o;
  o.width = 500;  // 500 + the dialog's width fit the 1280-pixel screen
  o.height = 600;
  std::string err;
  std::unique_ptr<Window> w = Window::Open(Host(), o, &err);
  ASSERT_TRUE(w) << err;
  w->m_ask_unsaved = [] { return 1; };
  jgui::testing::WidgetInfo dialog, edit;
  w->Run({[&](Window& win) { win.Type("Raikinax"); },
          [&](Window& win) {
            HWND d = rhdlg::FindDialog(9002);  // RAIKINAX
            ASSERT_TRUE(d);
            dialog = jgui::testing::Widget(d);
            win.Type("dialog set 9008 4.38181074714046");
          },
          [&](Window&) { edit = jgui::testing::Widget(rhdlg::FindControl(rhdlg::FindDialog(9002), 9008)); }},
         true);
  EXPECT_TRUE(dialog.shown);
  EXPECT_GE(dialog.x, 500);  // right of the window, not over it
  EXPECT_EQ(edit.text, L"4.38181074714046");
  EXPECT_EQ(edit.first_shown, 0);  // "4.3818…", not "…74714046"
  w.reset();
  rhdlg::DestroyAllDialogs();
}

// A second dialog cascades from the first; a dialog with no room right of
// the window opens where the user last left it.
TEST_F(WindowTest, ASecondDialogCascadesAndOneWithoutRoomOpensWhereItWasLeft) {
  auto open = [&](int width) {
    jwin::WindowOptions o;
    o.width = width;
    o.height = 600;
    std::string err;
    std::unique_ptr<Window> w = Window::Open(Host(), o, &err);
    EXPECT_TRUE(w) << err;
    if (w) w->m_ask_unsaved = [] { return 1; };
    return w;
  };
  constexpr UINT kRaikinax = 9002, kThozabax = 20002;
  jgui::testing::WidgetInfo first, second, again;
  auto w = open(500);  // 500 + each dialog's width fit the 1280-pixel screen
  ASSERT_TRUE(w);
  w->Run({[&](Window& win) { win.Type("Raikinax"); }, [&](Window& win) { win.Type("Thozabax"); },
          [&](Window&) {
            first = jgui::testing::Widget(rhdlg::FindDialog(kRaikinax));
            second = jgui::testing::Widget(rhdlg::FindDialog(kThozabax));
          }},
         true);
  w.reset();
  rhdlg::DestroyAllDialogs();
  EXPECT_GE(first.x, 500);
  EXPECT_EQ(second.x, first.x + 28);  // one title bar down and right
  EXPECT_EQ(second.y, first.y + 28);

  w = open(1000);  // 1000 + 345 pixels of RAIKINAX pass the screen's 1280
  ASSERT_TRUE(w);
  w->Run({[&](Window& win) { win.Type("Raikinax"); },
          [&](Window&) {
            const HWND d = rhdlg::FindDialog(kRaikinax);
            ASSERT_TRUE(jgui::testing::MoveTo(d, 40, 50));
            ASSERT_TRUE(jgui::testing::CloseBox(d));
          },
          [&](Window& win) { win.Type("Raikinax"); },
          [&](Window&) { again = jgui::testing::Widget(rhdlg::FindDialog(kRaikinax)); }},
         true);
  w.reset();
  rhdlg::DestroyAllDialogs();
  EXPECT_TRUE(again.shown);
  EXPECT_EQ(again.x, 40);
  EXPECT_EQ(again.y, 50);
}

// The X server's pointer, moved and clicked as the user's hand does it
// (the XTest extension, loaded at run time): the press reaches the window
// under the pointer through the window system, activation included.
// Ready() false: Why() says why, and DisplayLost() whether the display
// itself cannot be opened (its server is gone), which fails a test; a
// display without XTest only skips it (NEED_SERVER).
class ServerPointer {
 public:
  ServerPointer() {
    m_x11 = dlopen("libX11.so.6", RTLD_NOW);
    m_xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!m_x11 || !m_xtst) {
      m_why = "libX11.so.6 or libXtst.so.6 cannot be loaded";
      return;
    }
    auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(m_x11, "XOpenDisplay"));
    auto query = reinterpret_cast<int (*)(void*, int*, int*, int*, int*)>(dlsym(m_xtst, "XTestQueryExtension"));
    m_flush = reinterpret_cast<int (*)(void*)>(dlsym(m_x11, "XFlush"));
    m_move = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(m_xtst, "XTestFakeMotionEvent"));
    m_button = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(m_xtst, "XTestFakeButtonEvent"));
    if (!open || !query || !m_flush || !m_move || !m_button) {
      m_why = "libXtst.so.6 lacks the calls used here";
      return;
    }
    const char* name = getenv("DISPLAY");
    m_display = open(nullptr);
    if (!m_display) {
      m_lost = true;
      m_why = std::string("the display ") + (name ? name : "(DISPLAY unset)") +
              " cannot be opened: its X server is gone";
      return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!query(m_display, &event, &error, &major, &minor)) m_why = "no XTest on this display";
  }
  ~ServerPointer() {
    if (m_display) reinterpret_cast<int (*)(void*)>(dlsym(m_x11, "XCloseDisplay"))(m_display);
    if (m_xtst) dlclose(m_xtst);
    if (m_x11) dlclose(m_x11);
  }
  bool Ready() const { return m_display != nullptr && m_why.empty(); }
  bool DisplayLost() const { return m_lost; }
  const std::string& Why() const { return m_why; }
  void Click(int x, int y) {
    m_move(m_display, -1, x, y, 0);
    m_button(m_display, 1, 1, 0);
    m_button(m_display, 1, 0, 0);
    m_flush(m_display);
  }

 protected:
  void *m_x11 = nullptr, *m_xtst = nullptr, *m_display = nullptr;
  int (*m_flush)(void*) = nullptr;
  int (*m_move)(void*, int, int, int, unsigned long) = nullptr;
  int (*m_button)(void*, unsigned, int, unsigned long) = nullptr;
  std::string m_why;
  bool m_lost = false;
};

#define NEED_SERVER(server)                                 \
  do {                                                      \
    if (!(server).Ready()) {                                \
      if ((server).DisplayLost()) FAIL() << (server).Why(); \
      GTEST_SKIP() << (server).Why();                       \
    }                                                       \
  } while (0)

// Lets the toolkit take what the server sent until `done` or `seconds` pass.
bool Await(const std::function<bool()>& done, double seconds = 3) {
  for (int i = 0; i < seconds * 100 && !done(); i++) {
    usleep(10000);
    rhdlg::ActiveFrontEnd()->ProcessEvents();
  }
  return done();
}

// One click on RING MAKE of a ring maker that is not the active window
// (a setting dialog opened after it is) runs the button.
TEST_F(WindowTest, OneClickOnAnInactiveDialogsButtonRunsIt) {
  ServerPointer pointer;
  NEED_SERVER(pointer);
  ON_NurbsCurve nc;  // the section: an ellipse 1.6 x 1.0, selected
  ON_Circle(ON_3dPoint(0, 0, 0), 1.0).GetNurbForm(nc);
  nc.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 0.8, 0.5, 1.0));
  nc.Translate(ON_3dVector(20, 5, 0));
  AddNamed("section", nc)->Select(true);
  jwin::WindowOptions o;
  o.width = 400;  // both dialogs right of the window, the second cascaded
  o.height = 600;
  std::string err;
  std::unique_ptr<Window> w = Window::Open(Host(), o, &err);
  ASSERT_TRUE(w) << err;
  w->m_ask_unsaved = [] { return 1; };
  const size_t before = Live().size();
  bool inactive = false, made = false;
  w->Run({[&](Window& win) { win.Type("Raikinax"); }, [&](Window& win) { win.Type("Thozabax"); },
          [&](Window&) {
            const HWND ring_maker = rhdlg::FindDialog(9002);
            ASSERT_TRUE(ring_maker);
            const HWND ring_make = rhdlg::FindControl(ring_maker, 9002);
            inactive = Await([&] { return !jgui::testing::Widget(ring_maker).active; });
            const jgui::testing::WidgetInfo button = jgui::testing::Widget(ring_make);
            pointer.Click(button.screen_x, button.screen_y);
            made = Await([&] { return Live().size() == before + 1; });
          }},
         true);
  EXPECT_TRUE(inactive);
  EXPECT_TRUE(made) << w->HistoryText();
  EXPECT_EQ(jtest::CountOf(w->HistoryText(), "Dialog RAIKINAX: RING MAKE\n"), 1) << w->HistoryText();
  w.reset();
  rhdlg::DestroyAllDialogs();
}

// A ring maker changed from the command line (its edit set) while the user
// works in the window leaves the window active: the dialog takes nothing.
// (The dialog opens without taking the keyboard; the user clicks it first.)
TEST_F(WindowTest, ADialogChangedWhileTheUserWorksInTheWindowTakesNoActivation) {
  ServerPointer pointer;
  NEED_SERVER(pointer);
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  bool window_took_it = false, dialog_kept_off = false;
  std::wstring value;
  HWND ring_maker = nullptr;
  w->Run({[&](Window& win) { win.Type("Raikinax"); },
          [&](Window& win) {
            ring_maker = rhdlg::FindDialog(9002);
            ASSERT_TRUE(ring_maker);
            const jgui::testing::WidgetInfo d = jgui::testing::Widget(ring_maker);
            pointer.Click(d.screen_x - d.width / 2 + 3, d.screen_y - d.height / 2 + 3);  // its empty top-left corner
            ASSERT_TRUE(Await([&] { return jgui::testing::Widget(ring_maker).active; }));
            pointer.Click(win.ViewWidth() / 2, win.ViewHeight() / 2);  // on the window (at 0, 0), empty space
            window_took_it = Await([&] { return !jgui::testing::Widget(ring_maker).active; });
            win.Type("dialog set 9008 13");
          },
          [&](Window&) {
            value = jgui::testing::Widget(rhdlg::FindControl(ring_maker, 9008)).text;
            dialog_kept_off = !Await([&] { return jgui::testing::Widget(ring_maker).active; }, 0.5);
          }},
         true);
  EXPECT_TRUE(window_took_it);
  EXPECT_EQ(value, L"13");
  EXPECT_TRUE(dialog_kept_off);
  w.reset();
  rhdlg::DestroyAllDialogs();
}

// A section drawn with Curve by clicks (the last click on the first point
// closes it), previewed while the pointer moves, then made into a ring by
// the ring maker's RING MAKE.
TEST_F(WindowTest, CurveDrawnByClicksPreviewsAndMakesTheRingMakersSection) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  const std::vector<ON_3dPoint> at = {{0.8, 0, 0}, {0, 0.5, 0}, {-0.8, 0, 0}, {0, -0.5, 0}};
  std::vector<Window::Step> steps = {[&](Window& win) { win.Type("Curve"); }};
  for (const ON_3dPoint& p : at) steps.push_back([p](Window& win) {
    const ON_2dPoint c = win.Project(p);
    win.Click(c.x, c.y);
  });
  bool previewed = false;
  steps.push_back([&](Window& win) {
    const ON_2dPoint c = win.Project({0.5, -0.8, 0});
    win.Move(c.x, c.y);
  });
  steps.push_back([&](Window& win) {
    previewed = win.PreviewFrame() != nullptr;
    const ON_2dPoint c = win.Project(at[0]);
    win.Click(c.x, c.y);
  });
  const ON_Curve* section = nullptr;
  steps.push_back([&](Window& win) {
    std::vector<const CRhinoCurveObject*> curves = Curves(Doc());
    if (curves.size() == 1) section = curves[0]->Curve();
    win.Type("SelAll");
  });
  steps.push_back([&](Window& win) { win.Type("Raikinax"); });
  bool clicked = false;
  steps.push_back([&](Window&) {
    HWND d = rhdlg::FindDialog(9002);  // RAIKINAX
    if (d) clicked = jgui::testing::Click(rhdlg::FindControl(d, 9002));  // RING MAKE
  });
  w->Run(steps, true);
  EXPECT_TRUE(previewed);
  ASSERT_NE(section, nullptr) << w->HistoryText();
  EXPECT_TRUE(section->IsClosed());
  for (const ON_3dPoint& p : at) {
    double t = 0;
    ASSERT_TRUE(section->GetClosestPoint(p, &t));
    EXPECT_LT(section->PointAt(t).DistanceTo(p), 1e-6);
  }
  EXPECT_TRUE(clicked);
  int rings = 0;
  for (CRhinoObject* o : Live()) rings += o->ObjectType() == ON::brep_object ? 1 : 0;
  EXPECT_EQ(rings, 1) << w->HistoryText();
  w.reset();
  rhdlg::DestroyAllDialogs();
}

// A click a few pixels from a polyline's first point closes it there,
// though the pixels are far beyond the document's absolute tolerance; a
// click 12 pixels off is one more point.
TEST_F(WindowTest, AClickNearTheFirstPointClosesAPolylineOnIt) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  double px = 0;  // model units per pixel at the origin
  // Corners 100 px apart, then 12 px above the first (+y in the top view).
  auto corner = [&](int i) {
    const double k[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 12}};
    return ON_3dPoint(k[i][0] * px, k[i][1] * px, 0);
  };
  std::vector<Window::Step> steps = {[&](Window& win) {
    px = win.PixelSize(ON_3dPoint(0, 0, 0));
    win.Type("Polyline");
  }};
  for (int i = 0; i < 4; i++) steps.push_back([&, i](Window& win) {
    const ON_2dPoint c = win.Project(corner(i));
    win.Click(c.x, c.y);
  });
  steps.push_back([&](Window& win) {  // 3 px right of and 2 px below the first
    const ON_2dPoint c = win.Project(corner(0));
    win.Click(c.x + 3, c.y + 2);
  });
  steps.push_back([&](Window& win) { win.PressEscape(); });  // were it still asking
  w->Run(steps, true);
  ASSERT_GT(3 * px, 10 * Doc().AbsoluteTolerance());  // the click alone would not close it
  std::vector<const CRhinoCurveObject*> curves = Curves(Doc());
  ASSERT_EQ(curves.size(), 1u) << w->HistoryText();
  ON_NurbsCurve nc;
  ASSERT_TRUE(curves[0]->Curve()->GetNurbForm(nc));
  // The four points and the first again: 5 control points, the last exactly
  // the first.
  ASSERT_EQ(nc.CVCount(), 5) << w->HistoryText();
  ON_3dPoint cv[5];
  for (int i = 0; i < 5; i++) {
    nc.GetCV(i, cv[i]);
    EXPECT_LT(cv[i].DistanceTo(corner(i % 4)), 1.5 * px) << i;
  }
  EXPECT_EQ(cv[4], cv[0]);
  EXPECT_TRUE(curves[0]->Curve()->IsClosed());
}

// ---------------------------------------------------------------- check maps

// Kliafavaind between two planes seen edge-on from the front: the click
// leaves the measuring line (5,5,2)-(5,5,0) with an arrowhead at each end
// and the value dot at (5,5,1) in its layer's colour.
TEST_F(WindowTest, ProbeClickShowsTheMeasuringLineWithArrowheadsAndTheDotInItsLayersColour) {
  std::unique_ptr<ON_Brep> upper(cfx::FlatSquare(2)), lower(cfx::FlatSquare(0));
  AddNamed("upper", *upper);
  AddNamed("lower", *lower);
  ON_Layer probes;
  probes.m_name = L"Probes";
  probes.m_color = ON_Color(30, 160, 60);
  const int layer = Doc().LayerTable().AddLayer(probes);
  ASSERT_TRUE(Doc().LayerTable().SetCurrentLayerIndex(layer));
  auto w = OpenWindow(std::string(), StandardView::front);
  ASSERT_TRUE(w);
  Image before, after;
  ON_2dPoint dot, stroke[2][4];
  double px = 0;
  w->Run({[&](Window& win) {
            win.ZoomExtents();
            before = win.GrabView();
            win.Type("Kliafavaind");
          },
          [&](Window& win) { win.Type("pick upper lower"); },
          [&](Window& win) { win.Type("5,5,2"); },
          [&](Window& win) { win.PressEnter(); },
          [&](Window& win) {
            after = win.GrabView();
            dot = win.Project({5, 5, 1});
            px = win.PixelSize({5, 5, 1});
            // Stroke middles: from each tip a sixth of the length (2 / 6)
            // back along the line and 0.4 of that aside, halved.
            const double h = 2.0 / 6, wd = 0.4 * h;
            const ON_3dVector sides[4] = {{wd, 0, 0}, {-wd, 0, 0}, {0, wd, 0}, {0, -wd, 0}};
            for (int k = 0; k < 4; k++) {
              stroke[0][k] = win.Project(ON_3dPoint(5, 5, 2) + (ON_3dVector(0, 0, -h) + sides[k]) * 0.5);
              stroke[1][k] = win.Project(ON_3dPoint(5, 5, 0) + (ON_3dVector(0, 0, h) + sides[k]) * 0.5);
            }
          }},
         true);
  std::string history = w->HistoryText();
  ASSERT_EQ(Curves(Doc()).size(), 1u) << history;
  EXPECT_EQ(Curves(Doc())[0]->Attributes().m_object_decoration, ON::both_arrowhead);
  ASSERT_TRUE(before.Valid() && after.Valid());
  // Each end shows strokes off the shaft (the strokes across the line of
  // sight fall on the shaft).
  const ON_2dPoint shaft = w->Project({5, 5, 1});
  for (int end = 0; end < 2; end++) {
    int shown = 0;
    for (int k = 0; k < 4; k++) {
      const ON_2dPoint p = stroke[end][k];
      if (std::fabs(p.x - shaft.x) < 3) continue;
      bool changed = false;
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
          changed |= before.At((int)p.x + dx, (int)p.y + dy) != after.At((int)p.x + dx, (int)p.y + dy);
      shown += changed ? 1 : 0;
    }
    EXPECT_EQ(shown, 2) << "end " << end;
  }
  // The dot: pixels of the layer's green around its middle.
  int green = 0;
  for (int dy = -6; dy <= 6; dy++)
    for (int dx = -30; dx <= 30; dx++) {
      const uint32_t c = after.At((int)dot.x + dx, (int)dot.y + dy);
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      green += std::abs(r - 30) <= 4 && std::abs(g - 160) <= 4 && std::abs(b - 60) <= 4;
    }
  EXPECT_GT(green, 40) << "pixel size " << px;
}

}  // namespace

namespace {

// The arrows of a frame: one record per arrow.
std::vector<CRhinoDrawRecord> ArrowsOf(const CRhinoDrawFrame& frame) {
  std::vector<CRhinoDrawRecord> out;
  for (const CRhinoDrawRecord& r : frame.records)
    if (r.kind == CRhinoDrawRecord::Arrow) out.push_back(r);
  return out;
}

TEST_F(WindowTest, IsoAverageDirectionPickerShowsItsArrowsOverTheView) {
  // A flat 10 x 10 plane in z = 0: the picker's arrows run along V (world
  // Y) until the toggle flips them to U (world X).
  AddPlane("P", ON_Plane::World_xy, {0, 10}, {0, 10});
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  CRhinoDrawFrame along_v, along_u;
  std::vector<std::string> choices;
  w->Run({[&](Window& win) { win.Type("Vichitroux"); },
          [&](Window& win) {
            const ON_2dPoint at = win.Project({5, 5, 0});
            win.Click(at.x, at.y);
          },
          [&](Window& win) { win.Move(300, 300); },
          [&](Window& win) {
            if (win.PreviewFrame()) along_v = *win.PreviewFrame();
            choices = win.Choices();
            win.ClickChoice(choices.empty() ? std::string() : choices[0]);
          },
          [&](Window& win) { win.Move(310, 300); },
          [&](Window& win) {
            if (win.PreviewFrame()) along_u = *win.PreviewFrame();
            win.PressEnter();
          }},
         true);
  const std::vector<CRhinoDrawRecord> v_arrows = ArrowsOf(along_v), u_arrows = ArrowsOf(along_u);
  ASSERT_EQ(v_arrows.size(), 9u) << w->HistoryText();
  ASSERT_EQ(u_arrows.size(), 9u) << w->HistoryText();
  for (const CRhinoDrawRecord& r : v_arrows) EXPECT_GT(std::fabs(r.vector.y), std::fabs(r.vector.x));
  for (const CRhinoDrawRecord& r : u_arrows) EXPECT_GT(std::fabs(r.vector.x), std::fabs(r.vector.y));
  // Enter built the U average: the plane's middle line along X at y = 5.
  const auto curves = Curves(Doc());
  ASSERT_EQ(curves.size(), 1u) << w->HistoryText();
  EXPECT_LT(curves[0]->Curve()->PointAtStart().DistanceTo({0, 5, 0}), 1e-9);
  EXPECT_LT(curves[0]->Curve()->PointAtEnd().DistanceTo({10, 5, 0}), 1e-9);
}

}  // namespace

namespace {

TEST_F(WindowTest, EdgePickerSetToBothDrawsEighteenArrowsAndAClickEndsWithBoth) {
  // The 4 x 4 net in z = 0: Both draws the arrows of U and of V (2 x 9),
  // and a click in the view keeps Both: the 4 inner points are selected.
  gfx::AddSurface(Doc(), "P4", gfx::P4());
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  CRhinoDrawFrame both;
  w->Run({[&](Window& win) { win.Type("Nostostoux"); },
          [&](Window& win) {
            const ON_2dPoint at = win.Project({1.5, 1.5, 0});
            win.Click(at.x, at.y);
          },
          [&](Window& win) { win.Type("Direction=Both"); },
          [&](Window& win) { win.Move(300, 300); },
          [&](Window& win) {
            if (win.PreviewFrame()) both = *win.PreviewFrame();
            win.Click(300, 300);
          }},
         true);
  const std::vector<CRhinoDrawRecord> arrows = ArrowsOf(both);
  ASSERT_EQ(arrows.size(), 18u) << w->HistoryText();
  int along_x = 0;
  for (const CRhinoDrawRecord& r : arrows) along_x += std::fabs(r.vector.x) > std::fabs(r.vector.y);
  EXPECT_EQ(along_x, 9);
  EXPECT_EQ(RhinoSelectedGrips(Doc()).size(), 4u) << w->HistoryText();
}

TEST_F(WindowTest, BrotukeimClicksOnAPlaneThenCloseGiveOneClosedCurveThroughThem) {
  AddPlane("P", ON_Plane::World_xy, {-10, 10}, {-10, 10});
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  const ON_3dPoint corners[] = {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {0, 5, 0}};
  std::vector<Window::Step> steps;
  steps.push_back([](Window& win) { win.Type("Brotukeim"); });
  steps.push_back([](Window& win) {
    const ON_2dPoint at = win.Project({-7, -7, 0});
    win.Click(at.x, at.y);  // the base
  });
  for (const ON_3dPoint& c : corners)
    steps.push_back([c](Window& win) {
      const ON_2dPoint at = win.Project(c);
      win.Click(at.x, at.y);
    });
  steps.push_back([](Window& win) { win.Type("Close"); });
  w->Run(steps, true);
  const std::string history = w->HistoryText();
  const double px = w->PixelSize(ON_3dPoint(0, 0, 0));
  w.reset();
  const auto curves = Curves(Doc());
  ASSERT_EQ(curves.size(), 1u) << history;
  const ON_Curve* c = curves[0]->Curve();
  EXPECT_TRUE(c->IsClosed());
  for (const ON_3dPoint& q : corners) {
    double t = 0;
    ASSERT_TRUE(c->GetClosestPoint(q, &t));
    EXPECT_LT(c->PointAt(t).DistanceTo(q), 2 * px) << history;
    EXPECT_NEAR(c->PointAt(t).z, 0.0, 1e-9);  // on the plane
  }
}

}  // namespace

// ---------------------------------------------------------------- display meshes

// The example ring with 48 stones round the top of its band and their
// seat cutters (98 objects), stones and cutters moved to coloured layers.
class RingDocumentTest : public WindowTest {
 protected:
  static constexpr int kStones = 48;
  const ON_Color kStoneColour{70, 130, 235}, kCutterColour{225, 40, 40};
  std::vector<CRhinoObject*> stones, cutters;
  void MakeRingDocument() {
    std::vector<std::string> lines = {"Open " + ExampleRing(), "Gifiamerk => nothing", "pick ring", "1.2"};
    for (int i = 0; i < kStones; i++) {
      const double a = 2 * ON_PI * i / kStones;
      char at[96];
      snprintf(at, sizeof at, "%.6f,%.6f,1.4", 9.5 * std::cos(a), 9.5 * std::sin(a));
      lines.push_back(at);
    }
    for (const char* l : {"Esc", "Esc", "SelAll", "Thogialuth", "pick ring", "Enter", "SelNone"}) lines.push_back(l);
    ASSERT_EQ(Run(lines), 0) << Output();
    const std::vector<CRhinoObject*> all = Live();
    ASSERT_EQ(all.size(), 98u) << Output();  // ring, plate, 48 stones, 48 cutters
    stones.assign(all.begin() + 2, all.begin() + 2 + kStones);
    cutters.assign(all.begin() + 2 + kStones, all.end());
    for (auto* set : {&stones, &cutters}) {
      ON_Layer layer;
      layer.m_name = set == &stones ? L"Stones" : L"Cutters";
      layer.m_color = set == &stones ? kStoneColour : kCutterColour;
      const int li = Doc().m_layer_table.AddLayer(layer);
      ASSERT_GE(li, 0);
      for (CRhinoObject* o : *set) {
        CRhinoObjectAttributes at = o->Attributes();
        at.m_layer_index = li;
        ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(o), at));
      }
    }
    const std::vector<CRhinoObject*> now = Live();  // modified objects are new ones
    stones.assign(now.begin() + 2, now.begin() + 2 + kStones);
    cutters.assign(now.begin() + 2 + kStones, now.end());
  }
};

namespace {

// Whether a pixel within 2 of p passes `is` (red, green, blue).
bool PixelNear(const Image& img, const ON_2dPoint& p, const std::function<bool(int, int, int)>& is) {
  for (int dy = -2; dy <= 2; dy++)
    for (int dx = -2; dx <= 2; dx++) {
      const int x = (int)std::lround(p.x) + dx, y = (int)std::lround(p.y) + dy;
      if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
      const uint32_t c = img.At(x, y);
      if (is((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF)) return true;
    }
  return false;
}

}  // namespace

// Each object drawn in its layer's colour: the seat cutters shaded red where
// they are in front; with the cutters hidden, the stones' circles blue; the
// band metal grey.
TEST_F(RingDocumentTest, StonesAndCuttersShowInTheirLayerColours) {
  MakeRingDocument();
  auto w = OpenWindow(std::string(), StandardView::perspective);
  ASSERT_TRUE(w);
  Image with_cutters, stones_only;
  std::vector<ON_2dPoint> on_cutters;               // over cutters hit first there
  std::vector<std::vector<ON_2dPoint>> on_circles;  // eight points of each stone's circle
  ON_2dPoint on_band;
  w->Run({[&](Window& win) {
            win.ZoomExtents();
            with_cutters = win.GrabView();
            for (CRhinoObject* c : cutters) {
              const ON_BoundingBox box = c->BoundingBox();
              const ON_2dPoint p = win.Project({box.Center().x, box.Center().y, box.m_max.z});
              std::vector<jwin::Hit> hits = win.Engine().Pick((int)std::lround(p.x), (int)std::lround(p.y));
              if (!hits.empty() && std::count(cutters.begin(), cutters.end(), hits.front().object)) on_cutters.push_back(p);
            }
            for (CRhinoObject* c : cutters) Doc().HideObject(CRhinoObjRef(c), true);
          },
          [&](Window& win) {
            stones_only = win.GrabView();
            for (CRhinoObject* o : stones) {
              const ON_Curve* c = ON_Curve::Cast(o->Geometry());
              ASSERT_NE(c, nullptr);
              std::vector<ON_2dPoint> ps;
              for (int k = 0; k < 8; k++) ps.push_back(win.Project(c->PointAt(c->Domain().ParameterAt(k / 8.0))));
              on_circles.push_back(ps);
            }
            on_band = win.Project({0, -10.7, 0});  // the band's outer side
          }},
         true);
  auto red = [](int r, int g, int b) { return r > g + 60 && r > b + 60; };
  auto blue = [](int r, int g, int b) { return b > r + 60 && b > g + 30; };
  EXPECT_GE(on_cutters.size(), (size_t)kStones / 2);
  for (const ON_2dPoint& p : on_cutters) EXPECT_TRUE(PixelNear(with_cutters, p, red)) << p.x << "," << p.y;
  int blue_circles = 0;
  for (const auto& ps : on_circles)
    blue_circles += std::any_of(ps.begin(), ps.end(), [&](const ON_2dPoint& p) { return PixelNear(stones_only, p, blue); });
  EXPECT_GE(blue_circles, kStones - 4);  // the band may hide a few far ones
  EXPECT_TRUE(PixelNear(stones_only, on_band, [](int r, int g, int b) { return std::abs(r - b) < 30 && g > 90; }));
  EXPECT_FALSE(PixelNear(stones_only, on_band, red) || PixelNear(stones_only, on_band, blue));
}

// The band's display mesh has chords of about 0.02 (a thousandth of its
// size), yet a pick lands on the exact surface, under the cursor.
TEST_F(WindowTest, PicksOnTheCoarseMeshedBandLandOnItsExactSurface) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  struct Sample {
    ON_2dPoint pixel, landed;  // where the pick was, where its point projects
    std::vector<jwin::Hit> hits;
  };
  std::vector<Sample> samples;
  w->Run({[&](Window& win) {
    win.ZoomExtents();
    for (int k = 0; k < 24; k++) {
      const double a = 2 * ON_PI * (k + 0.37) / 24, r = 9.5 + 0.9 * std::sin(3.1 * k);
      const ON_2dPoint p = win.Project({r * std::cos(a), r * std::sin(a), 1.2});
      Sample s;
      s.pixel = ON_2dPoint(std::lround(p.x), std::lround(p.y));
      s.hits = win.Engine().Pick((int)s.pixel.x, (int)s.pixel.y);
      if (!s.hits.empty()) s.landed = win.Project(s.hits.front().point);
      samples.push_back(s);
    }
  }}, true);
  const ON_BrepFace& face = *RingBrep().Face(0);
  for (const Sample& s : samples) {
    ASSERT_FALSE(s.hits.empty());
    const jwin::Hit& h = s.hits.front();
    EXPECT_EQ(h.object, Ring());
    double u = 0, v = 0;
    ASSERT_TRUE(face.GetClosestPoint(h.point, &u, &v));
    EXPECT_LT(face.PointAt(u, v).DistanceTo(h.point), 1e-6);
    // The torus: 1.2 from the circle of radius 9.5.
    EXPECT_NEAR(std::hypot(std::hypot(h.point.x, h.point.y) - 9.5, h.point.z), 1.2, 1e-6);
    EXPECT_LT(std::hypot(s.landed.x - s.pixel.x, s.landed.y - s.pixel.y), 0.5);
  }
}

// A wavy surface of 150 x 150 control points has a knot grid of
// 2 x 147 x 147 = 43,218 triangles, over its display budget at the window's
// deflection of a thousandth of its size (3 per deflection step along the
// diagonal: 3 x 29.8 x sqrt(2) / 0.0298 = 4243): it is drawn coarser, and
// one line says so; the box beside it is not.
TEST_F(WindowTest, AnObjectOverTheMeshBudgetIsShownCoarserWithOneLine) {
  const int n = 150;
  std::vector<double> knots;
  for (int k = 0; k < n + 2; k++) knots.push_back(std::min(std::max(k - 2, 0), n - 3));
  ON_NurbsSurface s = gfx::Net(n, n, knots, knots);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) s.SetCV(i, j, ON_3dPoint(0.2 * i, 0.2 * j, 0.3 * std::sin(i * 0.7) * std::cos(j * 0.5)));
  gfx::AddSurface(Doc(), "heavy", s);
  AddBox("light", {0, 0, 2}, {5, 5, 4});
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  w->Run({[](Window&) {}}, true);
  const std::string h = w->HistoryText();
  EXPECT_EQ(jtest::CountOf(h, "drawn coarser"), 1) << h;
  EXPECT_EQ(jtest::CountOf(h, "heavy is drawn coarser (its knot grid of 43218 triangles is over its budget of 4243)"), 1)
      << h;
}

// Zoomed in 1.2^20 = 38 times on a circle of radius 5 (about 0.0006 a
// pixel), the circle is drawn again finer: every dark pixel near it lies
// within the line's half width plus half a pixel of the exact circle (a
// chord of 0.01, the old fixed rule, would stray 17 pixels).
TEST_F(WindowTest, CurvesStayWithinHalfAPixelAfterZoomingIn) {
  AddCircle("circle", {0, 0, 0}, 5);
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  ON_2dPoint at;
  Image img;
  double px = 0;
  std::vector<std::pair<ON_2dPoint, double>> dark;  // pixel, its distance from the circle in pixels
  w->Run({[&](Window& win) {
            win.ZoomExtents();
            at = win.Project({5 * std::cos(0.3), 5 * std::sin(0.3), 0});
            win.Wheel(at.x, at.y, 20);
          },
          [&](Window& win) {
            img = win.GrabView();
            px = win.PixelSize({5, 0, 0});
            for (int y = 0; y < img.height; y++)
              for (int x = 0; x < img.width; x++) {
                const uint32_t c = img.At(x, y);
                if (((c >> 16) & 0xFF) > 60 || ((c >> 8) & 0xFF) > 60 || (c & 0xFF) > 60) continue;
                ON_3dPoint from;
                ON_3dVector dir;
                if (!win.Engine().Ray(x + 0.5, y + 0.5, &from, &dir)) continue;
                const double d = std::fabs(std::hypot(from.x, from.y) - 5) / px;
                if (d < 40) dark.push_back({ON_2dPoint(x, y), d});
              }
          }},
         true);
  ASSERT_GT(px, 0);
  EXPECT_LT(px, 0.001);
  EXPECT_GT(dark.size(), 100u);  // the circle crosses the view
  double worst = 0;
  for (const auto& d : dark) worst = std::max(worst, d.second);
  EXPECT_LT(worst, 0.75 + 0.5 + 1.0);  // half width, the chord, the pixel's own size
}

// ---------------------------------------------------------------- what stays in sight

namespace {

// Whether the pixel at p (within `reach`) has the colour, each channel within tol.
bool ColourWithin(const Image& img, const ON_2dPoint& p, const ON_Color& c, int reach = 1, int tol = 24) {
  for (int dy = -reach; dy <= reach; dy++)
    for (int dx = -reach; dx <= reach; dx++) {
      const int x = (int)std::lround(p.x) + dx, y = (int)std::lround(p.y) + dy;
      if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
      const uint32_t v = img.At(x, y);
      if (std::abs((int)((v >> 16) & 0xFF) - c.Red()) <= tol && std::abs((int)((v >> 8) & 0xFF) - c.Green()) <= tol &&
          std::abs((int)(v & 0xFF) - c.Blue()) <= tol)
        return true;
    }
  return false;
}

const ON_Color kSelectionColour(255, 234, 0);

// The band's points stack two to four deep in the Top view; selecting the
// lowest of a stack (the history says `Select ring/cv:3,6`) showed no
// yellow pixel: the points above covered it.
TEST_F(WindowTest, ASelectedControlPointUnderOthersShowsInTheTopView) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  std::string lowest;  // NAME/cv:I,J of the lowest point of a stack
  ON_3dPoint at;
  int stacked = 0;
  Image img;
  w->Run({[&](Window& win) { win.Type("PointsOn ring"); },
          [&](Window& win) {
            const std::vector<jwin::GripSpot>& spots = win.Engine().Grips();
            for (const jwin::GripSpot& a : spots) {
              int over = 0;
              for (const jwin::GripSpot& b : spots)
                if (b.grip != a.grip && std::hypot(b.at.x - a.at.x, b.at.y - a.at.y) < 1e-6 && b.at.z > a.at.z) over++;
              if (over <= stacked) continue;
              ON_SimpleArray<ON_2dex> cvs;
              a.grip->GetCVIndices(cvs);
              if (cvs.Count() == 0) continue;
              stacked = over;
              at = a.at;
              lowest = "ring/cv:" + std::to_string(cvs[0].i) + "," + std::to_string(cvs[0].j);
            }
            win.Type("Select " + lowest);
          },
          [&](Window& win) {
            img = win.GrabView();
            at = ON_3dPoint(win.Project(at).x, win.Project(at).y, 0);
          }},
         true);
  ASSERT_GE(stacked, 1) << "no stacked control points";
  EXPECT_EQ(RhinoSelectedGrips(Doc()).size(), 1u) << w->HistoryText();
  EXPECT_TRUE(ColourWithin(img, {at.x, at.y}, kSelectionColour, 1, 12)) << lowest;
}

// Seen: a click on a control point that hides others took the hidden one
// (the band's middle-row point at 12 o'clock in the Top view moved the lower
// point, 0,9.5,-1.2). A click on a stack takes the point nearest the eye, in
// the Top view (the highest) as in the Front view (the nearest in y).
TEST_F(WindowTest, AClickOnStackedControlPointsTakesTheOneInSight) {
  for (const StandardView view : {StandardView::top, StandardView::front}) {
    SCOPED_TRACE(view == StandardView::top ? "top" : "front");
    TearDown();
    SetUp();
    auto w = OpenWindow(ExampleRing(), view);
    ASSERT_TRUE(w);
    std::vector<std::string> seen;  // NAME/cv:I,J of each stack's point nearest the eye
    std::vector<ON_2dPoint> at;     // where each stack shows
    w->Run({[&](Window& win) { win.Type("PointsOn ring"); },
            [&](Window& win) {
              // Stacks: points on one pixel, nearest the eye by how far along
              // the view's ray each lies.
              const std::vector<jwin::GripSpot>& spots = win.Engine().Grips();
              for (const jwin::GripSpot& a : spots) {
                const ON_2dPoint pa = win.Project(a.at);
                ON_3dPoint from;
                ON_3dVector dir;
                ASSERT_TRUE(win.Engine().Ray(pa.x, pa.y, &from, &dir));
                int under = 0;
                bool nearest = true;
                for (const jwin::GripSpot& b : spots) {
                  if (b.grip == a.grip) continue;
                  const ON_2dPoint pb = win.Project(b.at);
                  if (std::hypot(pb.x - pa.x, pb.y - pa.y) > 0.5) continue;
                  if ((b.at - from) * dir < (a.at - from) * dir) nearest = false;
                  else under++;
                }
                ON_SimpleArray<ON_2dex> cvs;
                if (!nearest || under == 0 || a.grip->GetCVIndices(cvs) == 0 || at.size() >= 4) continue;
                seen.push_back("ring/cv:" + std::to_string(cvs[0].i) + "," + std::to_string(cvs[0].j));
                at.push_back(pa);
              }
            },
            [&](Window& win) { if (at.size() > 0) win.Click(at[0].x, at[0].y); },
            [&](Window& win) { if (at.size() > 1) win.Click(at[1].x, at[1].y); },
            [&](Window& win) { if (at.size() > 2) win.Click(at[2].x, at[2].y); },
            [&](Window& win) { if (at.size() > 3) win.Click(at[3].x, at[3].y); }},
           true);
    ASSERT_FALSE(seen.empty()) << "no stacked control points";
    const std::string h = w->HistoryText();
    for (const std::string& ref : seen) EXPECT_NE(h.find("Command: Select " + ref + "\n"), std::string::npos) << h;
  }
}

// A box's top face (z = 1) with a circle r = 2 lying in it, Top view: the
// circle's pixels were dotted (the face fought it for depth), and with
// both selected the circle was yellow on a flat yellow face. Now the circle
// shows along its whole length, in the selection colour when selected,
// over a face that is tinted, not filled with that colour.
TEST_F(WindowTest, ACurveLyingInAFaceShowsWholeAndSelectedOverItsSelectedFace) {
  AddBox("box", {-4, -4, -1}, {4, 4, 1});
  AddCircle("circle", {0, 0, 1}, 2);
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  Image plain, selected;
  std::vector<ON_2dPoint> on_circle;
  ON_2dPoint inside, top;
  w->Run({[&](Window& win) {
            win.ZoomExtents();
            for (int k = 0; k < 64; k++) {
              const double a = 2 * ON_PI * (k + 0.5) / 64;
              on_circle.push_back(win.Project({2 * std::cos(a), 2 * std::sin(a), 1}));
            }
            inside = win.Project({0.7, 0.4, 1});
            top = win.Project({0, 2, 1});
            plain = win.GrabView();
            win.Type("SelAll");
          },
          [&](Window& win) { selected = win.GrabView(); }},
         true);
  int dark = 0, yellow = 0;
  for (const ON_2dPoint& p : on_circle) {
    dark += ColourWithin(plain, p, ON_Color(0, 0, 0), 1, 40);
    yellow += ColourWithin(selected, p, kSelectionColour, 1, 12);
  }
  EXPECT_EQ(dark, (int)on_circle.size());
  EXPECT_EQ(yellow, (int)on_circle.size());
  // Selected: 3 pixels thick (where the circle crosses a column at its top).
  int thick = 0;
  for (int dy = -6; dy <= 6; dy++)
    thick += ColourWithin(selected, {top.x, top.y + dy}, kSelectionColour, 0, 12);
  EXPECT_GE(thick, 2);
  // The selected face is tinted: told apart from the circle's colour.
  EXPECT_FALSE(ColourWithin(selected, inside, kSelectionColour, 0, 30));
  EXPECT_NE(selected.At((int)inside.x, (int)inside.y), plain.At((int)inside.x, (int)inside.y));
}

// Top view: each stone's circle lies in its seat cutter's wall, under the
// rim of the cutter's top, and was drawn dotted (the two fought for the
// same pixels), at normal zoom and after the close-up meshes came. The
// curve wins every pixel of its line.
TEST_F(RingDocumentTest, StoneCirclesUnderTheirCuttersRimsAreDrawnWhole) {
  MakeRingDocument();
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  constexpr int kSamples = 32;
  // The pixels round the circle of stone `i`, where its points project.
  auto circle = [&](Window& win, int i) {
    const ON_Curve* c = ON_Curve::Cast(stones[i]->Geometry());
    std::vector<ON_2dPoint> ps;
    for (int k = 0; k < kSamples; k++)
      ps.push_back(win.Project(c->PointAt(c->Domain().ParameterAt((k + 0.5) / kSamples))));
    return ps;
  };
  // Samples with the curve's colour within a pixel (a line a pixel wide
  // steps diagonally).
  auto on_line = [&](const Image& img, const std::vector<ON_2dPoint>& ps) {
    int on = 0;
    for (const ON_2dPoint& p : ps) on += ColourWithin(img, p, kStoneColour, 1, 24);
    return on;
  };
  std::vector<std::vector<ON_2dPoint>> far_circles;
  std::vector<ON_2dPoint> close_circle;
  Image far_view, close_view;
  w->Run({[&](Window& win) {
            win.ZoomExtents();
            for (int i = 0; i < kStones; i++) far_circles.push_back(circle(win, i));
            far_view = win.GrabView();
            const ON_2dPoint at = win.Project(stones[kStones / 8]->BoundingBox().Center());
            win.Wheel(at.x, at.y, 12);  // 1.2^12 = 8.9 times closer: the meshes are made again
          },
          [&](Window& win) { win.Engine().FinishMeshes(); },
          [&](Window& win) {
            close_circle = circle(win, kStones / 8);
            close_view = win.GrabView();
          }},
         true);
  int far_on = 0;
  for (const auto& ps : far_circles) far_on += on_line(far_view, ps);
  EXPECT_GE(far_on, 0.95 * kStones * kSamples);
  EXPECT_GE(on_line(close_view, close_circle), 0.95 * kSamples);
}

// The band's seam (its meridian circle at y = 0) in the Top view, close
// up: it showed gaps where it crosses the top of the band, its chords
// sagging under the band's mesh. It is drawn whole across the band.
TEST_F(WindowTest, TheBandsSeamIsDrawnWholeAcrossTheTopOfTheBandCloseUp) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  std::vector<ON_2dPoint> seam;
  Image img;
  w->Run({[&](Window& win) {
            win.ZoomExtents();
            const ON_2dPoint at = win.Project({9.5, 0, 1.2});
            win.Wheel(at.x, at.y, 8);  // 1.2^8 = 4.3 times closer: the meshes are made again
          },
          [&](Window& win) { win.Engine().FinishMeshes(); },
          [&](Window& win) {
            // The upper half of the seam: (9.5 + 1.2 cos v, 0, 1.2 sin v).
            for (int k = 1; k < 64; k++) {
              const double v = ON_PI * k / 64;
              seam.push_back(win.Project({9.5 + 1.2 * std::cos(v), 0, 1.2 * std::sin(v)}));
            }
            img = win.GrabView();
          }},
         true);
  int dark = 0;
  for (const ON_2dPoint& p : seam) dark += ColourWithin(img, p, ON_Color(0, 0, 0), 1, 40);
  EXPECT_EQ(dark, (int)seam.size());
}

// On a gold layer (230, 180, 34) a selected box was shaded (255, 220, 30)
// against (255, 203, 41) unselected, and a selected line on a yellow layer
// kept its colour: only the edges told. On gold, black and yellow layers a
// selected face and a selected curve each differ clearly from their
// unselected look.
TEST_F(WindowTest, SelectedObjectsStandOutOnEveryLayerColour) {
  const struct {
    const wchar_t* layer;
    ON_Color colour;
  } cases[] = {{L"Gold", ON_Color(230, 180, 34)}, {L"Black", ON_Color(0, 0, 0)}, {L"Yellow", ON_Color(255, 255, 0)}};
  const int n = (int)(sizeof cases / sizeof cases[0]);
  for (int i = 0; i < n; i++) {
    ON_Layer layer;
    layer.m_name = cases[i].layer;
    layer.m_color = cases[i].colour;
    const int li = Doc().m_layer_table.AddLayer(layer);
    ASSERT_GE(li, 0);
    const double x = 8.0 * i;
    for (CRhinoObject* o : {AddBox("box", {x, 0, 0}, {x + 5, 5, 2}), AddLine("line", {x, -2, 0}, {x + 5, -2, 0})}) {
      CRhinoObjectAttributes at = o->Attributes();
      at.m_layer_index = li;
      ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(o), at));
    }
  }
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  Image plain, selected;
  std::vector<ON_2dPoint> on_face, on_line;
  w->Run({[&](Window& win) {
            win.ZoomExtents();
            for (int i = 0; i < n; i++) {
              on_face.push_back(win.Project({8.0 * i + 1.5, 3.5, 2}));  // away from the edges
              on_line.push_back(win.Project({8.0 * i + 2.5, -2, 0}));
            }
            plain = win.GrabView();
            win.Type("SelAll");
          },
          [&](Window& win) { selected = win.GrabView(); }},
         true);
  auto distance = [&](const ON_2dPoint& p) {
    const uint32_t a = plain.At((int)p.x, (int)p.y), b = selected.At((int)p.x, (int)p.y);
    auto channel = [](uint32_t c, int shift) { return (int)((c >> shift) & 0xFF); };
    return std::hypot(channel(a, 16) - channel(b, 16), channel(a, 8) - channel(b, 8), channel(a, 0) - channel(b, 0));
  };
  for (int i = 0; i < n; i++) {
    SCOPED_TRACE(cases[i].layer);
    EXPECT_GT(distance(on_face[i]), 60);
    EXPECT_GT(distance(on_line[i]), 60);
  }
}

// A dot under a box in the Top view was hidden by the box; it is a label
// over everything, as in the view image.
TEST_F(WindowTest, ADotBehindASurfaceShows) {
  AddBox("box", {-4, -4, 0}, {4, 4, 2});
  ON_TextDot dot({0, 0, -1}, L"23");
  CRhinoObject* d = AddNamed("dot", dot);
  ASSERT_TRUE(d);
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  Image with_dot, without;
  ON_2dPoint at;
  w->Run({[&](Window& win) {
            win.ZoomExtents();
            at = win.Project({0, 0, -1});
            with_dot = win.GrabView();
            Doc().HideObject(CRhinoObjRef(Named("dot")), true);
          },
          [&](Window& win) { without = win.GrabView(); }},
         true);
  int changed = 0;
  for (const auto& p : Differences(with_dot, without))
    changed += std::fabs(p.first - at.x) < 30 && std::fabs(p.second - at.y) < 15;
  EXPECT_GT(changed, 40);  // the label's box and text
}

// Zoushiadund on circles r = 10 and r = 8 at the origin, distance 0, then
// the pointer's point (0, 3, 0) typed: the copies pushed to z = +3 and -3.
// In the Top view they were clipped by the view's depth range (fitted to
// the flat model); they show in the preview's colour.
TEST_F(WindowTest, ZoushiadundCopiesOffThePlaneShowInTheTopView) {
  AddCircle("c10", {0, 0, 0}, 10);
  AddCircle("c8", {0, 0, 0}, 8);
  Named("c10")->Select(true);
  Named("c8")->Select(true);
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  CRhinoDrawFrame frame;
  Image before, after;
  std::vector<ON_2dPoint> on_copies;
  w->Run({[&](Window& win) {
            win.ZoomExtents();
            before = win.GrabView();
            win.Type("Zoushiadund");
          },
          [&](Window& win) { win.Type("10"); }, [&](Window& win) { win.Type("0"); },
          [&](Window& win) { win.Type("cursor 0,3,0"); },
          [&](Window& win) {
            after = win.GrabView();
            if (win.PreviewFrame()) frame = *win.PreviewFrame();
            for (const CRhinoDrawRecord& r : frame.records)
              if (r.kind == CRhinoDrawRecord::Curve)
                for (size_t k = 0; k < r.points.size(); k += std::max<size_t>(1, r.points.size() / 16))
                  on_copies.push_back(win.Project(r.points[k]));
            win.PressEscape();
          }},
         true);
  const CRhinoDrawRecord* copy = nullptr;
  double top = -1e300, bottom = 1e300;
  for (const CRhinoDrawRecord& r : frame.records)
    if (r.kind == CRhinoDrawRecord::Curve && !r.points.empty()) {
      copy = &r;
      top = std::max(top, r.points[0].z), bottom = std::min(bottom, r.points[0].z);
    }
  ASSERT_TRUE(copy) << w->HistoryText();
  EXPECT_NEAR(top, 3, 1e-6);
  EXPECT_NEAR(bottom, -3, 1e-6);
  // Between the originals (the view's background there before).
  ASSERT_GE(on_copies.size(), 32u);
  int originals = 0, shown = 0;
  for (const ON_2dPoint& p : on_copies) {
    originals += ColourWithin(before, p, copy->color, 1, 12);
    shown += ColourWithin(after, p, copy->color, 1, 12);
  }
  EXPECT_EQ(originals, 0);
  EXPECT_EQ(shown, (int)on_copies.size());
}

// The example band (a tube r = 1.2 round the z axis at 9.5: its outline in
// the Top view is the circle r = 10.7) zoomed to about 160 pixels a unit on
// a stone's place at its outer side: its meshes were 120-pixel pieces there,
// 3 pixels inside the surface at the outline. Now they are made again
// within half a pixel: no background shows inside the circle, and no band
// outside it, beyond 1.5 pixels (the chord, the pixel's own size).
TEST_F(WindowTest, ZoomedOnAStoneTheBandsOutlineFollowsItsSurface) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  Image img;
  double px = 0, worst = 0;
  int columns = 0;
  w->Run({[&](Window& win) {
            Doc().HideObject(CRhinoObjRef(Named("plate")), true);
            win.ZoomExtents();
            const double fitted = 1 / win.PixelSize({0, 0, 0});
            const ON_2dPoint at = win.Project({10.7 * std::cos(-1.2), 10.7 * std::sin(-1.2), 0});
            win.Wheel(at.x, at.y, (int)std::lround(std::log(160 / fitted) / std::log(1.2)));
          },
          [&](Window& win) { win.Engine().FinishMeshes(); },
          [&](Window& win) {
            img = win.GrabView();
            Doc().HideObject(CRhinoObjRef(Ring()), true);
          },
          [&](Window& win) {
            const Image bare = win.GrabView();
            px = win.PixelSize({0, 0, 0});
            // Each column from inside the band outwards: the first pixel the
            // band leaves as it was (background or grid) and the band's
            // pixel before it.
            for (int x = 1; x < img.width - 1; x += 2) {
              std::vector<std::pair<double, bool>> column;  // radius, band
              for (int y = 0; y < img.height; y++) {
                ON_3dPoint from;
                ON_3dVector dir;
                if (!win.Engine().Ray(x + 0.5, y + 0.5, &from, &dir)) break;
                const double r = std::hypot(from.x, from.y);
                if (std::fabs(r - 10.7) <= 20 * px) column.push_back({r, img.At(x, y) != bare.At(x, y)});
              }
              std::sort(column.begin(), column.end());
              if (column.size() < 20 || !column.front().second) continue;  // not across the outline
              for (size_t k = 1; k < column.size(); k++)
                if (!column[k].second) {
                  worst = std::max({worst, (10.7 - column[k].first) / px, (column[k - 1].first - 10.7) / px});
                  columns++;
                  break;
                }
            }
          }},
         true);
  ASSERT_GT(px, 0);
  EXPECT_LT(px, 1.0 / 100);
  EXPECT_GT(columns, 100);
  EXPECT_LE(worst, 1.5);
}

// Perspective view of a box: Rendered lit its three faces seen in one flat
// colour darker than Shaded. Now each face's brightness follows its normal
// and differs from the shaded one; the view image too.
TEST_F(WindowTest, RenderedBoxFacesAreLitByTheirNormalsUnlikeShaded) {
  AddBox("B", {-2, -2, -2}, {2, 2, 2});
  auto w = OpenWindow(std::string(), StandardView::perspective);
  ASSERT_TRUE(w);
  const ON_3dPoint centres[3] = {{0, 0, 2}, {0, -2, 0}, {2, 0, 0}};  // top, front, right faces
  Image shaded, rendered;
  ON_2dPoint at[3];
  w->Run({[&](Window& win) {
            win.ZoomExtents();
            for (int k = 0; k < 3; k++) at[k] = win.Project(centres[k]);
            shaded = win.GrabView();
            win.Type("Studratoul");
          },
          [&](Window& win) { win.Type("pick B"); }, [&](Window& win) { win.PressEnter(); },
          [&](Window& win) { win.Type("SelNone"); }, [&](Window& win) { rendered = win.GrabView(); }},
         true);
  int lit[3];
  for (int k = 0; k < 3; k++) {
    SCOPED_TRACE(k);
    const uint32_t s = shaded.At((int)at[k].x, (int)at[k].y), r = rendered.At((int)at[k].x, (int)at[k].y);
    lit[k] = Brightness(r);
    EXPECT_GT(std::abs(Brightness(s) - lit[k]), 15) << std::hex << s << " " << r;
  }
  // Three faces, three brightnesses.
  EXPECT_GT(std::abs(lit[0] - lit[1]), 15);
  EXPECT_GT(std::abs(lit[1] - lit[2]), 15);
  EXPECT_GT(std::abs(lit[0] - lit[2]), 15);
}

}  // namespace

namespace {

// The layer box's New entry makes "Stones" and makes it current; its colour
// button colours it blue. A stone circle laid by Gifiamerk on the band then
// lands on that layer and is drawn in blue along its circle.
TEST_F(WindowTest, TheLayerBoxMakesAColouredCurrentLayerThatTheNextStoneTakes) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  w->m_ask_layer_name = [] { return std::string("Stones"); };
  w->m_ask_colour = [](ON_Color* c) {
    *c = ON_Color(40, 90, 230);
    return true;
  };
  const size_t before = Live().size();
  std::string made_current, coloured;
  std::vector<std::string> entries;
  std::vector<ON_2dPoint> on_circle;
  Image img;
  w->Run({[&](Window& win) { EXPECT_TRUE(win.ChooseLayerEntry("New layer...")); },
          [&](Window& win) {
            made_current = win.LayerBoxText();
            win.ClickLayerColour();
          },
          [&](Window& win) {
            entries = win.LayerBoxEntries();
            win.Type("Gifiamerk");
          },
          [&](Window& win) { win.Type("pick ring"); }, [&](Window& win) { win.Type("2"); },
          [&](Window& win) {
            const ON_2dPoint top = win.Project({9.5, 0, 1.2});  // the top of the band
            win.Click(top.x, top.y);
          },
          [&](Window& win) { win.PressEscape(); }, [&](Window& win) { win.PressEscape(); },
          [&](Window& win) {
            const std::vector<CRhinoObject*> all = Live();
            ASSERT_EQ(all.size(), before + 1) << win.HistoryText();
            const ON_Curve* c = ON_Curve::Cast(all.back()->Geometry());
            ASSERT_NE(c, nullptr);
            for (int k = 0; k < 8; k++) on_circle.push_back(win.Project(c->PointAt(c->Domain().ParameterAt(k / 8.0))));
            img = win.GrabView();
          }},
         true);
  EXPECT_EQ(made_current, "Stones");
  EXPECT_EQ(entries, (std::vector<std::string>{"Default", "Stones", "New layer..."}));
  const std::string h = w->HistoryText();
  EXPECT_NE(h.find("Command: Layer \"Stones\"\n"), std::string::npos) << h;
  EXPECT_NE(h.find("Command: Layer \"Stones\" Colour=40,90,230\n"), std::string::npos) << h;
  const int stones = Doc().LayerTable().FindLayer(L"Stones");
  ASSERT_GE(stones, 0);
  EXPECT_EQ(Doc().LayerTable().CurrentLayerIndex(), stones);
  EXPECT_EQ(Doc().LayerTable()[stones].m_color, ON_Color(40, 90, 230));
  ASSERT_EQ(Live().size(), before + 1);
  EXPECT_EQ(Live().back()->Attributes().m_layer_index, stones);
  ASSERT_EQ(on_circle.size(), 8u);
  auto blue = [](int r, int g, int b) { return b > r + 90 && b > g + 60; };
  int blue_points = 0;
  for (const ON_2dPoint& p : on_circle) blue_points += PixelNear(img, p, blue) ? 1 : 0;
  EXPECT_GE(blue_points, 6) << "of 8 points along the circle";
}

// A box on a layer turned off is neither drawn nor picked; a box on a
// locked layer is drawn (grey) but not picked.
TEST_F(WindowTest, AHiddenLayersObjectIsNeitherDrawnNorPickedAndALockedOnesIsNotPicked) {
  AddBox("hidden", {0, 0, 0}, {10, 10, 4});
  AddBox("locked", {20, 0, 0}, {30, 10, 4});
  ASSERT_EQ(Run({"Layer Gone Colour=220,30,30", "Layer Fixed Colour=30,200,40", "Select hidden", "ObjectLayer Gone",
                 "SelNone", "Select locked", "ObjectLayer Fixed", "SelNone"}),
            0)
      << Output();
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  ON_2dPoint on_hidden, on_locked;
  Image shown, after;
  w->Run({[&](Window& win) {
            win.ZoomExtents();
            on_hidden = win.Project({5, 5, 4}), on_locked = win.Project({25, 5, 4});
            shown = win.GrabView();
            win.Type("Layer Gone Off");
          },
          [&](Window& win) { win.Type("Layer Fixed Lock"); },
          [&](Window& win) {
            after = win.GrabView();
            win.Click(on_hidden.x, on_hidden.y);
          },
          [&](Window& win) { win.Click(on_locked.x, on_locked.y); }},
         true);
  auto red = [](int r, int g, int b) { return r > g + 60 && r > b + 60; };
  auto green = [](int r, int g, int b) { return g > r + 60 && g > b + 60; };
  auto background = [](int r, int g, int b) {  // the view's own colour (163, 165, 170)
    return std::abs(r - 163) <= 3 && std::abs(g - 165) <= 3 && std::abs(b - 170) <= 3;
  };
  EXPECT_TRUE(PixelNear(shown, on_hidden, red));
  EXPECT_TRUE(PixelNear(shown, on_locked, green));
  EXPECT_FALSE(PixelNear(after, on_hidden, red));
  EXPECT_TRUE(PixelNear(after, on_hidden, background));
  EXPECT_FALSE(PixelNear(after, on_locked, background));  // still drawn, in the locked grey
  EXPECT_FALSE(PixelNear(after, on_locked, green));
  EXPECT_TRUE(Doc().SelectedObjects().empty());
  const std::string h = w->HistoryText();
  EXPECT_EQ(h.find("Command: Select", h.find("Command: Layer Fixed Lock")), std::string::npos) << h;
}

// Gifiamerk, the ring picked, then a click on the ring at "Diameter" ended
// the command silently. The click is refused with a line and the command
// asks again; the number typed then goes on to the next prompt, at a number
// prompt that also takes objects and at one that takes numbers alone.
TEST_F(WindowTest, AClickOnAnObjectAtANumberPromptKeepsTheCommandAndSaysWhy) {
  const struct {
    std::vector<std::string> typed;  // before the click
    const char* prompt;              // asked before and after the click
    const char* next;                // asked once a number is typed
  } cases[] = {
      {{"Gifiamerk", "pick ring"}, "Diameter", "Location of circle"},
      {{"Steifirk"}, "Minimum diamter", "Maximum diamter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed[0]);
    Host().ClearOutput();
    auto w = OpenWindow(ExampleRing());
    ASSERT_TRUE(w);
    bool running = false;
    std::string prompt_after_click, prompt_after_number;
    std::vector<Window::Step> steps;
    for (const std::string& t : c.typed) steps.push_back([t](Window& win) { win.Type(t); });
    steps.push_back([&](Window& win) {
      const ON_2dPoint top = win.Project({9.5, 0, 1.2});
      win.Click(top.x, top.y);
    });
    steps.push_back([&](Window& win) {
      running = win.CommandRunning();
      prompt_after_click = win.PromptText();
      win.Type("2");
    });
    steps.push_back([&](Window& win) {
      prompt_after_number = win.PromptText();
      win.PressEscape();
    });
    steps.push_back([&](Window& win) { win.PressEscape(); });
    w->Run(steps, true);
    EXPECT_TRUE(running);
    EXPECT_EQ(prompt_after_click.rfind(c.prompt, 0), 0u) << prompt_after_click;
    EXPECT_EQ(prompt_after_number.rfind(c.next, 0), 0u) << prompt_after_number;
    EXPECT_EQ(jtest::CountOf(w->HistoryText(), "Nothing under the cursor fits this prompt: a number is asked here.\n"),
              1)
        << w->HistoryText();
  }
}

// Typing "Thozabax" after Litoudrex had opened replaced the dialog's "12":
// a dialog that opens beside the window leaves the keyboard with the
// command line.
TEST_F(WindowTest, TypingAfterADialogOpenedReachesTheCommandLine) {
  ServerPointer pointer;
  NEED_SERVER(pointer);
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  HWND twelve = nullptr;
  bool typed_into_editor = false, window_active = false;
  w->Run({[&](Window& win) {
            pointer.Click(win.ViewWidth() / 2, win.ViewHeight() / 2);  // the user works in the window (at 0, 0)
            window_active = Await([&] { return !win.CommandLineText().empty() || win.WindowActive(); });
            win.Type("Litoudrex");
          },
          [&](Window& win) {
            const HWND d = rhdlg::CurrentDialog();
            ASSERT_TRUE(d);
            twelve = rhdlg::FindControl(d, 11021);
            ASSERT_TRUE(twelve);
            Await([] { return false; }, 0.3);  // time for the window system to hand the focus on
            win.TypeKeys("Thozab", false);
            typed_into_editor = win.CommandLineText().rfind("Thozab", 0) == 0;  // completed inline as typed
            win.TypeKeys("ax", true);
          }},
         true);
  EXPECT_TRUE(window_active);
  EXPECT_TRUE(typed_into_editor);
  EXPECT_EQ(rhdlg::ShownValue(twelve), L"12");
  EXPECT_NE(w->HistoryText().find("Command: Thozabax\n"), std::string::npos) << w->HistoryText();
  w.reset();
  rhdlg::DestroyAllDialogs();
}

// The history says what changed, briefly: a click at a point prompt gives
// at most six significant digits, a click that selects writes one line,
// Escape at the command prompt clears the selection with one line.
TEST_F(WindowTest, ClicksAndEscapeWriteOneShortLineEach) {
  AddBox("a", {0, 0, 0}, {10, 10, 4});
  AddBox("b", {20, 0, 0}, {30, 10, 4});
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  std::string point_line;
  w->Run({[&](Window& win) {
            win.ZoomExtents();
            const ON_2dPoint a = win.Project({5, 5, 4});
            win.Click(a.x, a.y);
          },
          [&](Window& win) {
            const ON_2dPoint b = win.Project({25, 5, 4});
            win.Click(b.x, b.y);
          },
          [&](Window& win) { win.PressEscape(); }, [&](Window& win) { win.Type("Line"); },
          [&](Window& win) {
            const ON_2dPoint p = win.Project({3.3, 7.7, 0});
            win.Click(p.x + 0.37, p.y + 0.21);
          },
          [&](Window& win) { win.PressEscape(); }},
         true);
  const std::string h = w->HistoryText();
  // The selection before goes with the click that selects another object.
  EXPECT_NE(h.find("Command: Select a\nCommand: Select b\nCommand: SelNone\n"), std::string::npos) << h;
  EXPECT_EQ(jtest::CountOf(h, "SelNone"), 1) << h;
  EXPECT_TRUE(Doc().SelectedObjects().empty());
  point_line = PointAnswerOf(h, "Start of line");
  ASSERT_FALSE(point_line.empty()) << h;
  std::string digits;  // each coordinate's digits after its leading zeros
  for (char ch : point_line + ",") {
    if (ch == ',') {
      EXPECT_LE(digits.size(), 6u) << point_line;
      digits.clear();
    } else if (std::isdigit((unsigned char)ch) && !(ch == '0' && digits.empty())) {
      digits += ch;
    } else if (!std::isdigit((unsigned char)ch)) {
      EXPECT_TRUE(ch == '.' || ch == '-') << point_line;  // no exponent
    }
  }
}

// Keys pressed at the X server, as the keyboard sends them: modifiers held
// while the key goes down and up (with the pointer of the same display).
class ServerKeys : public ServerPointer {
 public:
  ServerKeys() {
    if (!ServerPointer::Ready()) return;
    m_code = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(m_x11, "XKeysymToKeycode"));
    m_key = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(m_xtst, "XTestFakeKeyEvent"));
    if (!m_code || !m_key) m_why = "libX11.so.6 or libXtst.so.6 lacks the key calls used here";
  }
  enum : unsigned long { kControl = 0xffe3, kShift = 0xffe1, kF2 = 0xffbf };  // X keysyms (Control_L, Shift_L)
  // `key` is a keysym: a lower-case letter or one of the above.
  void Press(unsigned long key, bool ctrl, bool shift) {
    std::vector<unsigned long> held;
    if (ctrl) held.push_back(kControl);
    if (shift) held.push_back(kShift);
    for (unsigned long k : held) m_key(m_display, m_code(m_display, k), 1, 0);
    m_key(m_display, m_code(m_display, key), 1, 0);
    m_key(m_display, m_code(m_display, key), 0, 0);
    for (auto k = held.rbegin(); k != held.rend(); ++k) m_key(m_display, m_code(m_display, *k), 0, 0);
    m_flush(m_display);
  }

 private:
  unsigned char (*m_code)(void*, unsigned long) = nullptr;
  int (*m_key)(void*, unsigned, int, unsigned long) = nullptr;
};

// Ctrl+Shift+S did nothing under a plain window manager: the menu took the
// platform's Save As key, empty there. Each key the README lists reaches
// its menu item when pressed at the X server.
TEST_F(WindowTest, TheFileAndViewKeysWorkUnderAPlainWindowManager) {
  ServerKeys keys;  // and its pointer
  NEED_SERVER(keys);
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  std::string asked;  // the title of the file dialog asked for, then cancelled
  w->m_ask_path = [&](const std::string& title, const std::string&, const std::string&, std::string*) {
    asked = title;
    return std::string();
  };
  const struct {
    const char* keys;
    unsigned long key;
    bool shift;
    std::function<bool(Window&)> done;
  } cases[] = {
      {"Ctrl+Shift+S", 's', true, [&](Window&) { return asked == "Save as"; }},
      {"Ctrl+S", 's', false, [&](Window&) { return asked == "Save"; }},  // the document has no file yet
      {"Ctrl+O", 'o', false, [&](Window&) { return asked == "Open"; }},
      {"Ctrl+F2", ServerKeys::kF2, false, [&](Window& win) { return win.MenuChecked("Front"); }},
  };
  bool active = false;
  std::vector<bool> worked;
  std::vector<Window::Step> steps = {[&](Window& win) {
    keys.Click(win.ViewWidth() / 2, win.ViewHeight() / 2);  // empty space: nothing is selected
    active = Await([&] { return win.WindowActive(); });
  }};
  for (const auto& c : cases)
    steps.push_back([&](Window& win) {
      asked.clear();
      keys.Press(c.key, true, c.shift);
      worked.push_back(Await([&] { return c.done(win); }));
    });
  steps.push_back([&](Window&) { keys.Press('n', true, false); });  // New: a line of its own
  steps.push_back([](Window&) {});
  w->Run(steps, true);
  ASSERT_TRUE(active);
  ASSERT_EQ(worked.size(), std::size(cases));
  for (size_t i = 0; i < worked.size(); i++) EXPECT_TRUE(worked[i]) << cases[i].keys;
  EXPECT_NE(w->HistoryText().find("Command: New\n"), std::string::npos) << w->HistoryText();
}

// Seen: in the window, after a head dialog's build button was clicked, a
// click into a size box and the Return key built the head again (a new
// object, the dialog still open). Return in a box presses "Close", as the
// script's key line does, in each dialog that routes its keys.
TEST_F(WindowTest, ReturnInAHeadDialogsBoxPressesClose) {
  ServerKeys keys;  // and its pointer
  NEED_SERVER(keys);
  const struct {
    const char* command;
    int dialog, build, box;
    std::vector<std::string> sizes;
  } cases[] = {
      {"Thozabax", 20002, 20002, 20005, {"dialog set 20005 5", "dialog set 20007 0.5", "dialog set 20006 3"}},
      {"Tiatoult", 21003, 21003, 21006,
       {"dialog set 21006 6", "dialog set 21007 0.8", "dialog set 21008 4", "dialog set 21009 0.6",
        "dialog set 21014 2.5"}},
  };
  constexpr unsigned long kReturn = 0xff0d;  // X keysym
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    TearDown();
    SetUp();
    auto w = OpenWindow();
    ASSERT_TRUE(w);
    size_t built = 0, after = 0;
    bool closed = false;
    std::vector<Window::Step> steps = {[&](Window& win) { win.Type(c.command); }};
    for (const std::string& line : c.sizes) steps.push_back([&win_line = line](Window& win) { win.Type(win_line); });
    steps.push_back([&](Window&) {
      const HWND d = rhdlg::FindDialog(c.dialog);
      ASSERT_TRUE(d);
      const jgui::testing::WidgetInfo button = jgui::testing::Widget(rhdlg::FindControl(d, c.build));
      keys.Click(button.screen_x, button.screen_y);
      ASSERT_TRUE(Await([&] { return !Live().empty(); }));
      built = Live().size();
      const jgui::testing::WidgetInfo box = jgui::testing::Widget(rhdlg::FindControl(d, c.box));
      keys.Click(box.screen_x, box.screen_y);
      Await([] { return false; }, 0.3);
      keys.Press(kReturn, false, false);
      closed = Await([&] { return !rhdlg::FindDialog(c.dialog); });
      after = Live().size();
    });
    steps.push_back([](Window&) {});
    w->Run(steps, true);
    EXPECT_GT(built, 0u);
    EXPECT_TRUE(closed) << w->HistoryText();
    EXPECT_EQ(after, built) << "built again";
    w.reset();
    rhdlg::DestroyAllDialogs();
  }
}

// After Save As the title showed the whole path and never a mark of unsaved
// changes. It shows the file's name, with '*' while changes are unsaved.
// Undo back to the saved state kept the '*' (and New asked to save a file
// that would come out the same): the mark follows whether the document
// differs from what was saved. A window with no file is "Untitled".
TEST_F(WindowTest, TheTitleShowsTheFileNameAndAStarWhileChangesAreUnsaved) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  const std::string copy = PublicDir() + "/copy.jcd";
  w->m_ask_path = [&](const std::string&, const std::string&, const std::string&, std::string*) { return copy; };
  int asked = 0;
  w->m_ask_unsaved = [&] {
    asked++;
    return 1;
  };
  std::vector<std::string> titles;
  auto title_then = [&](const std::string& typed) {
    return [&titles, typed](Window& win) {
      titles.push_back(win.Title());
      win.Type(typed);
    };
  };
  w->Run({title_then("Line"), [&](Window& win) { win.Type("0,0,0"); }, [&](Window& win) { win.Type("5,0,0"); },
          title_then("Undo"), title_then("Redo"),
          [&](Window& win) {
            titles.push_back(win.Title());
            EXPECT_TRUE(win.TriggerMenu("Save As..."));
          },
          title_then("Undo"), title_then("Redo"),
          [&](Window& win) {
            titles.push_back(win.Title());
            EXPECT_TRUE(win.TriggerMenu("New"));
          },
          [&](Window& win) { titles.push_back(win.Title()); }},
         true);
  EXPECT_EQ(titles, (std::vector<std::string>{"ring.jcd - jcad", "ring.jcd* - jcad", "ring.jcd - jcad",
                                               "ring.jcd* - jcad", "copy.jcd - jcad", "copy.jcd* - jcad",
                                               "copy.jcd - jcad", "Untitled - jcad"}))
      << w->HistoryText();
  EXPECT_EQ(asked, 0) << "New after Redo back to the saved state asks nothing";
}

// A new layer started black, drawn the same grey as Default. Layers made
// in the layer box or by Layer NAME take the palette's colours in turn
// (red, blue, green ...), a colour given wins, and the next new layer skips
// a palette colour already taken.
TEST_F(WindowTest, NewLayersTakeDistinctPaletteColoursAndTheirObjectsShowIt) {
  AddBox("plain", {0, 0, 0}, {10, 10, 4});
  AddBox("stone", {20, 0, 0}, {30, 10, 4});
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  w->m_ask_layer_name = [] { return std::string("Stones"); };
  ON_2dPoint on_plain, on_stone;
  Image img;
  w->Run({[&](Window& win) { EXPECT_TRUE(win.ChooseLayerEntry("New layer...")); },
          [&](Window& win) { win.Type("Layer Wax Colour=40,90,220"); },  // the palette's blue, given
          [&](Window& win) { win.Type("Layer Metal"); }, [&](Window& win) { win.Type("Select stone"); },
          [&](Window& win) { win.Type("ObjectLayer Stones"); },
          [&](Window& win) {
            win.Type("SelNone");
            win.ZoomExtents();
          },
          [&](Window& win) {
            on_plain = win.Project({5, 5, 4}), on_stone = win.Project({25, 5, 4});
            img = win.GrabView();
          }},
         true);
  const CRhinoLayerTable& t = Doc().LayerTable();
  const struct {
    const wchar_t* name;
    ON_Color colour;
  } expected[] = {{L"Default", ON_Color(0, 0, 0)},
                  {L"Stones", ON_Color(200, 40, 40)},   // the first of the palette
                  {L"Wax", ON_Color(40, 90, 220)},      // as given
                  {L"Metal", ON_Color(30, 150, 60)}};  // the blue is taken: green
  for (const auto& e : expected) {
    SCOPED_TRACE(ON_WideToUtf8(e.name));
    const int i = t.FindLayer(e.name);
    ASSERT_GE(i, 0);
    EXPECT_EQ(t[i].m_color, e.colour);
  }
  auto red = [](int r, int g, int b) { return r > g + 60 && r > b + 60; };
  EXPECT_TRUE(PixelNear(img, on_stone, red));
  EXPECT_FALSE(PixelNear(img, on_plain, red));
}

// A clicked pick was echoed with rounding noise (pick #1@5,-1.22465e-15,0).
// Clicked points, picked or given, are written rounded to the document's
// absolute tolerance: no exponent, no more places than the tolerance has,
// and still where the click was.
TEST_F(WindowTest, ClickedPointsAreEchoedRoundedToTheDocumentsTolerance) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  // Two points on the top of the band (radius 9.5 at z = 1.2): the pick,
  // then the stone's place away from the picked point, where a click would
  // snap to it.
  const ON_3dPoint band_top(9.5, 0, 1.2), further(9.5 * std::cos(0.3), 9.5 * std::sin(0.3), 1.2);
  double pixel = 0;
  w->Run({[&](Window& win) { win.Type("Gifiamerk"); },
          [&](Window& win) {
            pixel = win.PixelSize(band_top);
            const ON_2dPoint p = win.Project(band_top);
            win.Click(p.x + 0.37, p.y + 0.21);  // between pixels: the exact point has many places
          },
          [&](Window& win) { win.Type("2"); },
          [&](Window& win) {
            const ON_2dPoint p = win.Project(further);
            win.Click(p.x + 0.37, p.y + 0.21);
          },
          [&](Window& win) { win.PressEscape(); }, [&](Window& win) { win.PressEscape(); }},
         true);
  const std::string h = w->HistoryText();
  const double tol = Doc().AbsoluteTolerance();
  const int places = (int)std::ceil(-std::log10(tol) - 1e-9);  // 0.001: 3
  std::string picked;
  const size_t at = h.find("pick ring@");
  if (at != std::string::npos) picked = h.substr(at + 10, h.find('\n', at) - at - 10);
  const std::string given = PointAnswerOf(h, "Location of circle");
  const struct {
    std::string text;
    ON_3dPoint near;
  } echoed[] = {{picked, band_top}, {given, further}};
  for (const auto& [text, near] : echoed) {
    SCOPED_TRACE(text);
    ASSERT_FALSE(text.empty()) << h;
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos);
    for (size_t from = 0; from <= text.size();) {
      const size_t end = std::min(text.find(',', from), text.size());
      const std::string v = text.substr(from, end - from);
      const size_t dot = v.find('.');
      EXPECT_LE(dot == std::string::npos ? 0 : (int)(v.size() - dot - 1), places) << v;
      from = end + 1;
    }
    EXPECT_LT(ParsePoint(text).DistanceTo(near), 3 * pixel + tol);
  }
}

// Trethind after its Enter showed neither the echoed line nor any sign of
// work until it ended. From the answer that starts the work the busy cursor
// shows, and each history line (the echo, each Object%d step) is on screen
// as it is written, not when the command ends.
TEST_F(WindowTest, AWorkingCommandShowsTheBusyCursorAndEachHistoryLineAsItComes) {
  AddBox("base", {0, 0, 0}, {10, 10, 4});
  AddBox("c1", {2, 2, -1}, {4, 4, 5});
  AddBox("c2", {6, 6, -1}, {8, 8, 5});
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  struct Seen {
    std::string line, shown;
    bool busy;
  };
  std::vector<Seen> seen;
  bool armed = false;
  Window* win_ptr = w.get();
  auto window_listener = RhinoApp().m_history_listener;
  RhinoApp().m_history_listener = [&, window_listener](const std::string& text) {
    window_listener(text);
    if (!armed || !win_ptr->CommandRunning()) return;
    std::string last;  // the text's last line with something on it
    for (const std::string& l : jtest::Lines(text))
      if (!rhget::Trim(l).empty()) last = rhget::Trim(l);
    if (!last.empty()) seen.push_back({last, rhget::Trim(win_ptr->HistoryLineShown()), win_ptr->Busy()});
  };
  bool busy_at_prompt = true;
  w->Run({[&](Window& win) { win.Type("Trethind"); }, [&](Window& win) { win.Type("pick base"); },
          [&](Window& win) { win.Type("pick c1 c2"); },
          [&](Window& win) {
            busy_at_prompt = win.Busy();
            armed = true;
            win.PressEnter();
          },
          [&](Window&) { armed = false; }},
         true);
  EXPECT_FALSE(busy_at_prompt);
  EXPECT_FALSE(w->Busy());  // the command has ended
  ASSERT_GE(seen.size(), 3u) << w->HistoryText();  // the echo, Object1, Object2
  EXPECT_EQ(seen.front().line.rfind("Select surfaces or polysurfaces to subtract with", 0), 0u);  // Enter's echo
  bool object2 = false;
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.line);
    EXPECT_EQ(s.shown, s.line);
    EXPECT_TRUE(s.busy);
    object2 = object2 || s.line == "Object2";
  }
  EXPECT_TRUE(object2) << w->HistoryText();
  EXPECT_EQ(Live().size(), 1u);  // the cut base alone
}

// Escape pressed 3.6 s into Trethind's cut of 48 seat cutters was handled
// only when the cut ended (18.9 s). Pressed while the engine works, it
// stops the engine before its end: the command is cancelled and the
// document is as it was.
TEST_F(WindowTest, EscapeStopsALongCutBeforeItsEndAndLeavesTheDocumentAsItWas) {
  std::string err;
  ASSERT_TRUE(Host().Open(ExampleRing(), &err)) << err;
  // 48 stones round the top of the band (radius 9.5), each 80 % of its
  // step (2π·9.5/48 = 1.24, so 0.995), and their seat cutters.
  const int kStones = 48;
  const double kRadius = 9.5, kDiameter = 0.8 * 2 * M_PI * kRadius / kStones;
  std::vector<std::string> lay = {"SelNone", "Gifiamerk => nothing", "pick ring", std::to_string(kDiameter)};
  for (int i = 0; i < kStones; i++) {
    const double a = 2 * M_PI * (i + 0.5) / kStones;
    char point[96];
    std::snprintf(point, sizeof point, "%.9g,%.9g,1.4", kRadius * std::cos(a), kRadius * std::sin(a));
    lay.push_back(point);
  }
  lay.insert(lay.end(), {"Esc", "Esc", "SelAll", "Thogialuth", "pick ring", "Enter", "SelNone"});
  ASSERT_EQ(Run(lay), 0) << Output();
  std::string picks = "pick";
  int cutters = 0;
  for (const CRhinoObject* o : LiveBreps())
    if (ON_wString(o->Attributes().Name()).IsEmpty()) {
      picks += " #" + std::to_string(o->RuntimeSerialNumber());
      cutters++;
    }
  ASSERT_EQ(cutters, kStones);
  std::vector<unsigned int> before;
  for (const CRhinoObject* o : Live()) before.push_back(o->RuntimeSerialNumber());

  auto w = OpenWindow();
  ASSERT_TRUE(w);
  // The key comes as the user's would: through the window's event queue,
  // once the engine's cut is under way (however long the work before it
  // takes at the machine's load).
  QTimer watch;
  w->Run({[&](Window& win) { win.Type("Trethind"); }, [&](Window& win) { win.Type("pick ring"); },
          [&](Window& win) { win.Type(picks); },
          [&](Window& win) {
            QObject::connect(&watch, &QTimer::timeout, [&win, &watch] {
              if (rhsdk::BooleanRunsWatched() == 0) return;
              watch.stop();
              win.PressEscape();
            });
            watch.start(20);
            win.PressEnter();
          },
          [&](Window&) {}},
         true);
  ASSERT_FALSE(Host().Results().empty());
  EXPECT_EQ(Host().Results().back(), CRhinoCommand::cancel) << w->HistoryText();
  EXPECT_NE(w->HistoryText().find("Command canceled."), std::string::npos) << w->HistoryText();
  // The engine saw the stop on its way (its progress short of the end).
  const double stopped_at = rhsdk::BooleanStopProgress();
  EXPECT_GE(stopped_at, 0.0);
  EXPECT_LT(stopped_at, 1.0);
  std::vector<unsigned int> after;
  for (const CRhinoObject* o : Live()) after.push_back(o->RuntimeSerialNumber());
  EXPECT_EQ(after, before);
}

// Seen: Escape pressed while Nibeizun weighed the solitaire's band, the
// last of its seven bodies, was read only when the band's weighing ended
// 30 s on, and then as an Escape nothing watched for: "Command canceled."
// and the dots of the six bodies done were gone. While the band was weighed
// the view drew nothing and took no zoom and no view key. Pressed while a
// body is measured, Escape stops the run there, the dots of the bodies done
// staying; meanwhile the window draws, zooms and changes its view.
TEST_F(WindowTest, EscapeWhileABodyIsWeighedStopsTheRunKeepingTheBodiesDoneAndTheViewWorks) {
  auto w = OpenWindow(std::string(JCAD_SOURCE_DIR) + "/tests/support/solitaire-with-its-seat-cut.jcd");
  ASSERT_TRUE(w);
  // The band's measure as long as its weighing once was (it takes a fifth of
  // a second now).
  rhsdk::SetSlowMeasure(6, 30);
  struct Fast {
    ~Fast() { rhsdk::SetSlowMeasure(0, 0); }
  } fast;
  std::vector<ON_3dPoint> anchors;  // each body's dot anchor: its box's minimum corner
  for (const CRhinoObject* o : LiveBreps()) {
    std::unique_ptr<ON_Brep> b(o->Geometry()->BrepForm());
    ASSERT_TRUE(b);
    anchors.push_back(b->BoundingBox().m_min);
  }
  ASSERT_EQ(anchors.size(), 7u);  // the band last
  size_t weighed = 0;
  const auto window_listener = RhinoApp().m_history_listener;
  RhinoApp().m_history_listener = [&, window_listener](const std::string& text) {
    window_listener(text);
    if (text.find("SolidOrienttion is") != std::string::npos) weighed++;
  };
  // Once six bodies are weighed (the band's measure under way): a zoom and
  // another view, then, from a later turn of the window's events, whether
  // it drew them while the band is still measured, and Escape.
  QTimer watch;
  int turn = 0;
  bool invalidated = false, drawn_while_measured = false;
  w->Run({[&](Window& win) {
            QObject::connect(&watch, &QTimer::timeout, [&] {
              if (weighed < 6 || !win.CommandRunning()) return;
              if (turn++ == 0) {
                win.Wheel(win.ViewWidth() / 2.0, win.ViewHeight() / 2.0, 2);
                win.ShowView(StandardView::front);
                invalidated = win.Engine().NeedsFullRedraw();
                return;
              }
              if (win.Engine().NeedsFullRedraw()) return;  // not drawn yet
              drawn_while_measured = weighed == 6;
              watch.stop();
              win.PressEscape();
            });
            watch.start(20);
            win.Type("Nibeizun");
          },
          [&](Window&) {}},
         true);
  RhinoApp().m_history_listener = window_listener;
  EXPECT_TRUE(invalidated);
  EXPECT_TRUE(drawn_while_measured) << w->HistoryText();
  EXPECT_EQ(w->Engine().CurrentView(), StandardView::front);
  EXPECT_EQ(weighed, 6u) << w->HistoryText();
  ASSERT_FALSE(Host().Results().empty());
  EXPECT_EQ(Host().Results().back(), CRhinoCommand::success) << w->HistoryText();
  EXPECT_NE(w->HistoryText().find("This command was canceled."), std::string::npos) << w->HistoryText();
  EXPECT_EQ(w->HistoryText().find("Command canceled."), std::string::npos) << w->HistoryText();
  // Every body done keeps its dots; the band has none.
  const std::vector<jtest::DotSeen> dots = jtest::LiveDots(Host().Doc());
  for (size_t i = 0; i < anchors.size(); i++) {
    SCOPED_TRACE(i);
    size_t at_anchor = 0;
    for (const jtest::DotSeen& d : dots) at_anchor += d.at.DistanceTo(anchors[i]) < 1e-9;
    if (i + 1 < anchors.size())
      EXPECT_GE(at_anchor, 1u);
    else
      EXPECT_EQ(at_anchor, 0u);
  }
}

// Escape pressed 6.7 s into Trethind's 8.9 s cut of 48 cutters, while
// Object1 ... Object48 were being written, was ignored: the cut was kept,
// then "Command: Esc" was written. An Escape at any moment before the
// command ends cancels it and leaves the document as it was: pressed
// while the results are written (the cut done), whether the window takes
// it at once or only as the command ends.
TEST_F(WindowTest, EscapeWhileACutsResultsAreWrittenCancelsItAndLeavesTheDocumentAsItWas) {
  AddBox("base", {0, 0, 0}, {10, 10, 4});
  AddBox("c1", {2, 2, -1}, {4, 4, 5});
  AddBox("c2", {6, 6, -1}, {8, 8, 5});
  const struct {
    const char* how;
    bool queued;  // the key waits in the window's queue; else the window handles it at once
  } cases[] = {{"queued", true}, {"at once", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Host().ClearOutput();
    std::vector<unsigned int> before;
    for (const CRhinoObject* o : Live()) before.push_back(o->RuntimeSerialNumber());
    auto w = OpenWindow();
    ASSERT_TRUE(w);
    bool armed = false, pressed = false;
    Window* win_ptr = w.get();
    auto window_listener = RhinoApp().m_history_listener;
    RhinoApp().m_history_listener = [&, window_listener](const std::string& text) {
      window_listener(text);
      // "Object1" comes once the cut is done, before its results are added.
      if (!armed || pressed || text.find("Object1") == std::string::npos) return;
      pressed = true;
      if (c.queued)
        win_ptr->QueueEscape();
      else
        win_ptr->PressEscape();
    };
    w->Run({[&](Window& win) { win.Type("Trethind"); }, [&](Window& win) { win.Type("pick base"); },
            [&](Window& win) { win.Type("pick c1 c2"); },
            [&](Window& win) {
              armed = true;
              win.PressEnter();
            },
            [&](Window&) { armed = false; }},
           true);
    const std::string h = w->HistoryText();
    EXPECT_TRUE(pressed) << h;
    ASSERT_FALSE(Host().Results().empty());
    EXPECT_EQ(Host().Results().back(), CRhinoCommand::cancel) << h;
    EXPECT_EQ(jtest::CountOf(h, "Object2 \nCommand canceled.\n"), 1) << h;
    EXPECT_EQ(jtest::CountOf(h, "Command: Esc"), 0) << h;  // used up by the cancel
    std::vector<unsigned int> after;
    for (const CRhinoObject* o : Live()) after.push_back(o->RuntimeSerialNumber());
    EXPECT_EQ(after, before);
    const CRhinoObject* base_object = Named("base");
    ASSERT_TRUE(base_object) << h;
    const ON_Brep* base = ON_Brep::Cast(base_object->Geometry());
    ASSERT_TRUE(base);
    EXPECT_EQ(base->m_F.Count(), 6);  // uncut
  }
}

// An Escape that comes while a command works, with no loop watching for
// it, is not lost when the command asks again: its next prompt reads it,
// and the command ends cancelled with its changes undone, even where it
// treats a cancelled prompt as the end of its input.
TEST_F(WindowTest, AnEscapeAheadOfAPromptCancelsThePromptAndTheCommand) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  CRhinoGet::result got = CRhinoGet::point;
  jtest::TestCommand add_then_ask(L"AddThenAsk", [&](const CRhinoCommandContext& context) {
    CRhinoDoc* doc = context.Document();
    ON_LineCurve line(ON_3dPoint(0, 0, 0), ON_3dPoint(5, 0, 0));
    if (!doc || !doc->AddCurveObject(line)) return CRhinoCommand::failure;
    w->PressEscape();  // while the command works: no prompt waits, no hook watches
    CRhinoGetPoint gp;
    gp.SetCommandPrompt(L"Next point");
    got = gp.GetPoint();
    return CRhinoCommand::success;  // keeps the line, whatever the prompt gave
  });
  w->Run({[&](Window& win) { win.Type("AddThenAsk"); }}, true);
  EXPECT_EQ(got, CRhinoGet::cancel) << w->HistoryText();
  ASSERT_FALSE(Host().Results().empty());
  EXPECT_EQ(Host().Results().back(), CRhinoCommand::cancel) << w->HistoryText();
  EXPECT_TRUE(Live().empty());
  EXPECT_EQ(jtest::CountOf(w->HistoryText(), "Command canceled.\n"), 1) << w->HistoryText();
}

// A dialog's button that changed the model at the command prompt left the
// title without its '*' (Litoudrex's collet, Taifeikirk's RING MAKE on a
// saved file), though closing asked to save. The mark follows every
// change, whoever makes it.
TEST_F(WindowTest, TheTitleMarksAChangeADialogsButtonMakes) {
  ON_NurbsCurve nc;  // Taifeikirk's section: an ellipse 1.6 x 1.0
  ON_Circle(ON_3dPoint(0, 0, 0), 1.0).GetNurbForm(nc);
  nc.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 0.8, 0.5, 1.0));
  nc.Translate(ON_3dVector(20, 5, 0));
  AddNamed("section", nc);
  const std::string saved = PublicDir() + "/section.jcd";
  std::string err;
  ASSERT_TRUE(Host().Save(saved, &err)) << err;
  const struct {
    const char* command;
    UINT dialog;
    int button;
  } cases[] = {{"Taifeikirk", 10002, 10002},  // RING MAKE
               {"Litoudrex", 11002, 11023}};  // the collet
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto w = OpenWindow(saved);
    ASSERT_TRUE(w);
    std::string opened, dialog_open, changed;
    size_t objects = 0;
    w->Run({[&](Window& win) { win.Type("Select section"); }, [&](Window& win) { win.Type(c.command); },
            [&](Window& win) {
              dialog_open = win.Title();
              objects = Live().size();
              HWND d = rhdlg::FindDialog(c.dialog);
              ASSERT_TRUE(d);
              EXPECT_TRUE(jgui::testing::Click(rhdlg::FindControl(d, c.button)));
            },
            [&](Window& win) { changed = win.Title(); }},
           true);
    EXPECT_EQ(dialog_open, "section.jcd - jcad");
    EXPECT_GT(Live().size(), objects) << w->HistoryText();  // the button added to the model
    EXPECT_EQ(changed, "section.jcd* - jcad") << w->HistoryText();
    w.reset();
    rhdlg::DestroyAllDialogs();
  }
}

// A typed Open asked whether to drop the changes, then said "Open needs a
// file name." and opened nothing. Without a name it shows the file dialog
// as Ctrl+O does, and asks about the changes only once a file is chosen.
TEST_F(WindowTest, ATypedOpenWithoutANameShowsTheFileDialogAndAsksOnlyForAFileChosen) {
  auto w = OpenWindow(ExampleRing());
  ASSERT_TRUE(w);
  std::vector<std::string> paths = {"", ExampleRing(), ExampleRing()};  // Cancel, then the ring twice
  std::vector<std::string> titles, filters;
  size_t dialogs = 0;
  w->m_ask_path = [&](const std::string& title, const std::string& filter, const std::string&, std::string*) {
    titles.push_back(title);
    filters.push_back(filter);
    return dialogs < paths.size() ? paths[dialogs++] : std::string();
  };
  std::vector<int> answers = {2, 1};  // keep the changes, then drop them
  size_t asked = 0;
  w->m_ask_unsaved = [&] { return asked < answers.size() ? answers[asked++] : 2; };
  std::vector<size_t> live;
  std::vector<size_t> asked_after;
  auto open_then_count = [&](Window& win) {
    live.push_back(Live().size());
    asked_after.push_back(asked);
    win.Type("Open");
  };
  w->Run({[&](Window& win) { win.Type("Select ring"); }, [&](Window& win) { win.Type("Delete"); }, open_then_count,
          open_then_count, open_then_count, [&](Window&) {
            live.push_back(Live().size());
            asked_after.push_back(asked);
          }},
         true);
  const std::string h = w->HistoryText();
  // Ring and plate, the ring deleted: 1 object until the third Open reads both.
  EXPECT_EQ(live, (std::vector<size_t>{1, 1, 1, 2})) << h;
  EXPECT_EQ(asked_after, (std::vector<size_t>{0, 0, 1, 2})) << "asked only after a file was chosen";
  ASSERT_EQ(titles.size(), 3u);
  for (size_t i = 0; i < titles.size(); i++) {
    EXPECT_EQ(titles[i], "Open");
    EXPECT_NE(filters[i].find("Documents (*.jcd)"), std::string::npos) << filters[i];
  }
  EXPECT_EQ(jtest::CountOf(h, "Open needs a file name."), 0) << h;
  // The cancelled dialog and the changes kept each say so.
  EXPECT_EQ(jtest::CountOf(h, "Open: cancelled; the document and its changes are kept.\n"), 2) << h;
  EXPECT_FALSE(Doc().IsModified());
}

// Ctrl+Z while a command worked brought back its line in the command line
// (Enter then ran it again), Ctrl+S was dropped without a word and a line
// typed with Enter was lost. Each is kept and done, in the order pressed,
// once the command ends: Ctrl+Z as the document's Undo, the typed line as
// a command, Ctrl+S as Save.
TEST_F(WindowTest, KeysAndLinesGivenWhileACommandWorksAreDoneInOrderOnceItEnds) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  const std::string saved = PublicDir() + "/ahead.jcd";
  std::vector<std::string> dialogs;
  w->m_ask_path = [&](const std::string& title, const std::string&, const std::string&, std::string*) {
    dialogs.push_back(title);
    return saved;
  };
  int line_runs = 0;
  std::string line_while_working;
  jtest::TestCommand add_line(L"AddLineTest", [&](const CRhinoCommandContext& context) {
    line_runs++;
    CRhinoDoc* doc = context.Document();
    ON_LineCurve line(ON_3dPoint(0, 0, 0), ON_3dPoint(5, 0, 0));
    if (!doc || !doc->AddCurveObject(line)) return CRhinoCommand::failure;
    // The user, while it works (no prompt waits):
    w->PressKey('Z', Window::ctrl);
    line_while_working = w->CommandLineText();
    w->Type("AddPointTest");
    w->PressKey('S', Window::ctrl);
    return CRhinoCommand::success;
  });
  jtest::TestCommand add_point(L"AddPointTest", [&](const CRhinoCommandContext&) {
    AddPoint("p", {1, 2, 3});
    return CRhinoCommand::success;
  });
  std::string line_after;
  w->Run({[&](Window& win) { win.Type("AddLineTest"); }, [&](Window& win) { line_after = win.CommandLineText(); }},
         true);
  const std::string h = w->HistoryText();
  EXPECT_EQ(line_runs, 1) << h;
  EXPECT_EQ(line_while_working, "");
  EXPECT_EQ(line_after, "");
  // Undo takes the line back, then the point is added and the document saved.
  const size_t undo = h.find("Command: Undo\n"), point = h.find("Command: AddPointTest\n"),
               save = h.find("Saved \"" + saved + "\".");
  ASSERT_NE(undo, std::string::npos) << h;
  ASSERT_NE(point, std::string::npos) << h;
  ASSERT_NE(save, std::string::npos) << h;
  EXPECT_LT(undo, point) << h;
  EXPECT_LT(point, save) << h;
  EXPECT_EQ(dialogs, std::vector<std::string>{"Save"});  // the document had no file yet
  EXPECT_TRUE(Curves(Doc()).empty());
  EXPECT_EQ(Live().size(), 1u);
  JHost other;
  std::string err;
  ASSERT_TRUE(other.Open(saved, &err)) << err;
  std::vector<CRhinoObject*> in_file;
  for (CRhinoObject* o : other.Doc().Objects())
    if (o && !o->IsDeleted()) in_file.push_back(o);
  ASSERT_EQ(in_file.size(), 1u);
  const ON_Point* p = ON_Point::Cast(in_file[0]->Geometry());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->point, ON_3dPoint(1, 2, 3));
}

// Ctrl+Z at "Center of circle:" brought back "Circle" in the command line,
// and Enter then answered "Unknown option or answer". At a prompt the
// line's own undo holds nothing that has run, and Ctrl+Z and Ctrl+S say why
// they do nothing: the document and the files stay as they were.
TEST_F(WindowTest, CtrlZAndCtrlSAtAPromptBringNothingBackAndSayWhy) {
  AddLine("l", {0, 0, 0}, {5, 0, 0});
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  size_t dialogs = 0;
  AnswerPaths(*w, {}, dialogs);
  std::vector<std::string> lines;  // the command line after each Ctrl+Z
  std::string prompt;
  w->Run({[&](Window& win) { win.Type("Circle"); },
          [&](Window& win) {
            prompt = win.PromptText();
            win.PressKey('Z', Window::ctrl);
            lines.push_back(win.CommandLineText());
            win.PressKey('S', Window::ctrl);
            win.Type(win.CommandLineText());  // Enter on what the line holds
          },
          [&](Window& win) { win.Type("Circle"); }, [&](Window& win) { win.Type("0,0,0"); },
          [&](Window& win) {
            win.PressKey('Z', Window::ctrl);
            lines.push_back(win.CommandLineText());
            win.PressEscape();
          }},
         true);
  const std::string h = w->HistoryText();
  EXPECT_EQ(prompt.rfind("Center of circle", 0), 0u) << prompt;
  EXPECT_EQ(lines, (std::vector<std::string>{"", ""})) << h;
  EXPECT_EQ(jtest::CountOf(h, "Unknown option or answer"), 0) << h;
  EXPECT_EQ(jtest::CountOf(h, "Undo: finish or cancel the running command first.\n"), 2) << h;
  EXPECT_EQ(jtest::CountOf(h, "Save: finish or cancel the running command first.\n"), 1) << h;
  EXPECT_EQ(dialogs, 0u);
  ASSERT_EQ(Live().size(), 1u) << h;  // the line, undone by nothing; no circle
  ASSERT_TRUE(Named("l"));
}

// Ctrl+Z pressed while a command worked, then Escape: the command was
// cancelled, and the kept Undo then took back the step before it without a
// word. A kept key whose command ends cancelled is dropped with a line; one
// kept while a command that succeeds works is still done.
TEST_F(WindowTest, AKeptUndoIsDroppedWithALineWhenItsCommandEndsCancelled) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  jtest::TestCommand add_point(L"AddPointTest", [&](const CRhinoCommandContext&) {
    AddPoint("p", {1, 2, 3});
    return CRhinoCommand::success;
  });
  bool escape = true;
  jtest::TestCommand add_line(L"AddLineTest", [&](const CRhinoCommandContext& context) {
    CRhinoDoc* doc = context.Document();
    ON_LineCurve line(ON_3dPoint(0, 0, 0), ON_3dPoint(5, 0, 0));
    if (!doc || !doc->AddCurveObject(line)) return CRhinoCommand::failure;
    // The user, while it works (no prompt waits):
    w->PressKey('Z', Window::ctrl);
    if (escape) w->PressEscape();
    CRhinoGetPoint gp;
    gp.SetCommandPrompt(L"Next point");
    return gp.GetPoint() == CRhinoGet::cancel ? CRhinoCommand::cancel : CRhinoCommand::success;
  });
  std::vector<size_t> live;
  w->Run({[&](Window& win) { win.Type("AddPointTest"); },
          [&](Window& win) { win.Type("AddLineTest"); },  // cancelled: its Undo dropped
          [&](Window&) {
            live.push_back(Live().size());
            escape = false;
          },
          [&](Window& win) { win.Type("AddLineTest"); },
          [&](Window& win) { win.PressEnter(); },  // ends it at its prompt: the kept Undo takes the line back
          [&](Window&) { live.push_back(Live().size()); }},
         true);
  const std::string h = w->HistoryText();
  EXPECT_EQ(jtest::CountOf(h, "Undo: not done; the command running when it was pressed was cancelled.\n"), 1) << h;
  EXPECT_EQ(jtest::CountOf(h, "Command: Undo\n"), 1) << h;
  EXPECT_EQ(live, (std::vector<size_t>{1, 1})) << h;
  ASSERT_TRUE(Named("p")) << h;  // the step before the cancelled command stays
  EXPECT_TRUE(Curves(Doc()).empty()) << h;
}

// Ctrl+N, Ctrl+O, Ctrl+Shift+S, Ctrl+Y, Ctrl+A and Delete (nothing typed)
// did nothing without a word while a command worked. Each says why, once,
// whether the command works or asks, in the language chosen; the document
// and the files stay as they were.
TEST_F(WindowTest, FileAndEditKeysWhileACommandRunsSayWhyTheyDoNothing) {
  AddLine("l", {0, 0, 0}, {5, 0, 0});
  const struct {
    const char* name;
    int key, modifiers;
  } keys[] = {{"New", 'N', Window::ctrl},      {"Open", 'O', Window::ctrl},
              {"Save as", 'S', Window::ctrl | Window::shift}, {"Redo", 'Y', Window::ctrl},
              {"Select all", 'A', Window::ctrl}, {"Delete", Window::key_delete, Window::none}};
  const struct {
    const char* language;
    const char* why;
  } languages[] = {{"1033", ": finish or cancel the running command first.\n"},
                   {"1041", ": 実行中のコマンドを先に終了するかキャンセルしてください。\n"}};
  const char* japanese[] = {"新規作成", "開く", "名前を付けて保存", "やり直し", "すべて選択", "削除"};
  for (const auto& lang : languages) {
    SCOPED_TRACE(lang.language);
    Host().ClearOutput();
    ASSERT_EQ(Run({(std::string("Language ") + lang.language).c_str()}), 0) << Output();
    auto w = OpenWindow();
    ASSERT_TRUE(w);
    size_t dialogs = 0;
    AnswerPaths(*w, {}, dialogs);
    auto press_all = [&] {
      for (const auto& k : keys) w->PressKey(k.key, k.modifiers);
    };
    jtest::TestCommand working(L"WorkTest", [&](const CRhinoCommandContext&) {
      press_all();  // while it works
      CRhinoGetPoint gp;
      gp.SetCommandPrompt(L"Next point");
      gp.GetPoint();
      return CRhinoCommand::nothing;
    });
    w->Run({[&](Window& win) { win.Type("WorkTest"); },
            [&](Window& win) {
              press_all();  // while it asks
              win.PressEscape();
            }},
           true);
    const std::string h = w->HistoryText();
    for (size_t i = 0; i < std::size(keys); i++) {
      SCOPED_TRACE(keys[i].name);
      const std::string name = std::string(lang.language) == "1041" ? japanese[i] : keys[i].name;
      EXPECT_EQ(jtest::CountOf(h, name + lang.why), 2) << h;
    }
    EXPECT_EQ(dialogs, 0u);
    ASSERT_EQ(Live().size(), 1u) << h;  // the line, neither deleted nor replaced
    EXPECT_FALSE(Named("l")->IsSelected()) << h;
    w.reset();
  }
  ASSERT_EQ(Run({"Language 1033"}), 0) << Output();
}

// In the window Ctrl+Z pressed while Trethind cut and then failed with
// nothing changed ("failed to Boolean at Object49"): the kept Undo then
// removed the circle drawn before it, with no line; a kept Ctrl+S and an
// Undo typed with Enter did the same. Each is dropped with a line when its
// command ends with nothing done, as when it ends cancelled, in the
// language chosen; the step before stays and nothing is saved.
TEST_F(WindowTest, KeptKeysAndATypedUndoAreDroppedWithALineWhenTheirCommandChangesNothing) {
  const struct {
    const char* how;
    std::function<void(Window&)> press;
    const char* key;  // the kept key's name in English
    const char* japanese;
  } presses[] = {{"Ctrl+Z", [](Window& w) { w.PressKey('Z', Window::ctrl); }, "Undo", "元に戻す"},
                 {"Ctrl+S", [](Window& w) { w.PressKey('S', Window::ctrl); }, "Save", "保存"},
                 {"typed Undo", [](Window& w) { w.Type("Undo"); }, "Undo", "元に戻す"}};
  const struct {
    const char* language;
    const char* nothing_done;
    const char* cancelled;
  } languages[] = {{"1033", ": not done; the command running when it was pressed changed nothing.\n",
                    ": not done; the command running when it was pressed was cancelled.\n"},
                   {"1041", ": 押したときに実行中だったコマンドが何も変更しなかったため、行いません。\n",
                    ": 押したときに実行中だったコマンドがキャンセルされたため、行いません。\n"}};
  for (const auto& lang : languages)
    for (const auto& p : presses)
      for (const CRhinoCommand::result ending : {CRhinoCommand::failure, CRhinoCommand::cancel}) {
        SCOPED_TRACE(std::string(lang.language) + ", " + p.how + (ending == CRhinoCommand::cancel ? ", cancelled" : ""));
        ASSERT_EQ(Run({"New", (std::string("Language ") + lang.language).c_str()}), 0) << Output();
        Host().ClearOutput();
        auto w = OpenWindow();
        ASSERT_TRUE(w);
        size_t dialogs = 0;
        AnswerPaths(*w, {PublicDir() + "/kept.jcd"}, dialogs);
        jtest::TestCommand add_point(L"AddPointTest", [&](const CRhinoCommandContext&) {
          AddPoint("p", {1, 2, 3});
          return CRhinoCommand::success;
        });
        jtest::TestCommand idle(L"IdleTest", [&](const CRhinoCommandContext&) {
          p.press(*w);  // while it works; then it ends having changed nothing
          return ending;
        });
        w->Run({[&](Window& win) { win.Type("AddPointTest"); }, [&](Window& win) { win.Type("IdleTest"); }}, true);
        const std::string h = w->HistoryText();
        const std::string name = std::string(lang.language) == "1041" ? p.japanese : p.key;
        EXPECT_EQ(jtest::CountOf(h, "\n" + name + (ending == CRhinoCommand::cancel ? lang.cancelled : lang.nothing_done)),
                  1)
            << h;
        EXPECT_EQ(jtest::CountOf(h, "Command: Undo"), 0) << h;
        EXPECT_EQ(dialogs, 0u) << h;
        EXPECT_TRUE(Named("p")) << h;  // the step before stays
        w.reset();
      }
  ASSERT_EQ(Run({"Language 1033"}), 0) << Output();
}

// An Enter with nothing typed (the view's Enter, the command line's, a
// right click), pressed while a 9 s cut worked, started the cut again once
// it ended. Each is dropped with a line in the language chosen; the
// command runs once.
TEST_F(WindowTest, AnEnterPressedWhileACommandWorksIsDroppedWithALine) {
  const struct {
    const char* language;
    const char* line;
  } languages[] = {{"1033", "Enter: not kept while a command works; press it again once the command has ended.\n"},
                   {"1041", "Enter: コマンドの実行中は保持しません。コマンドの終了後にもう一度押してください。\n"}};
  for (const auto& lang : languages) {
    SCOPED_TRACE(lang.language);
    ASSERT_EQ(Run({"New", (std::string("Language ") + lang.language).c_str()}), 0) << Output();
    Host().ClearOutput();
    auto w = OpenWindow();
    ASSERT_TRUE(w);
    int runs = 0;
    jtest::TestCommand working(L"WorkTest", [&](const CRhinoCommandContext&) {
      if (++runs == 1) {  // while it works, with nothing typed
        w->PressEnter();
        w->Type("");
        const ON_2dPoint c = w->Project({0, 0, 0});
        w->RightClick(c.x, c.y);
      }
      AddPoint(("p" + std::to_string(runs)).c_str(), {1.0 * runs, 0, 0});
      return CRhinoCommand::success;
    });
    w->Run({[&](Window& win) { win.Type("WorkTest"); }, [&](Window&) {}}, true);
    const std::string h = w->HistoryText();
    EXPECT_EQ(runs, 1) << h;
    EXPECT_EQ(jtest::CountOf(h, lang.line), 3) << h;
    EXPECT_EQ(jtest::CountOf(h, std::string("Command: WorkTest\n") + lang.line + lang.line + lang.line), 1) << h;
    EXPECT_EQ(Live().size(), 1u) << h;
    w.reset();
  }
  ASSERT_EQ(Run({"Language 1033"}), 0) << Output();
}

// After a click that selected an object, a right click or Enter at
// `Command:` repeated `Select l`, not `List` that the user ran; Escape
// (SelNone) and Ctrl+Z (Undo) became the command repeated too. Enter
// repeats the last command the user ran, whatever clicks and editing keys
// came after it.
TEST_F(WindowTest, EnterRepeatsTheLastCommandTheUserRanNotAClickOrAnEditingKey) {
  AddLine("l", {-5, 0, 0}, {5, 0, 0});
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  auto click_line = [](Window& win) {
    const ON_2dPoint at = win.Project({2, 0, 0});
    win.Click(at.x, at.y);
  };
  auto right_click = [](Window& win) {
    const ON_2dPoint at = win.Project({0, 8, 0});  // empty space
    win.RightClick(at.x, at.y);
  };
  w->Run({[&](Window& win) { win.Type("List"); }, click_line, [&](Window& win) { win.PressEnter(); },
          click_line, right_click,
          [&](Window& win) { win.PressEscape(); },  // SelNone
          [&](Window& win) { win.PressEnter(); },
          [&](Window& win) { win.PressKey('Z', Window::ctrl); },  // Undo, with nothing to undo
          [&](Window& win) { win.PressEnter(); }},
         true);
  const std::string h = w->HistoryText();
  EXPECT_EQ(jtest::CountOf(h, "Command: List\n"), 5) << h;  // typed, then repeated four times
  EXPECT_EQ(jtest::CountOf(h, "Command: Select l\n"), 2) << h;  // the two clicks, never repeated
  EXPECT_EQ(jtest::CountOf(h, "Command: SelNone\n"), 1) << h;
  EXPECT_EQ(jtest::CountOf(h, "Command: Undo\n"), 1) << h;
}

// A key's line written while a command's output line was open was glued to
// it ("Object48 Open: finish or cancel ..."), and Gripouplen's bare
// "MovingDistance is -12.345232" ran into the next message. Each line
// starts on its own; what a command prints within its own line stays.
TEST_F(WindowTest, AKeysLineAndTheNextMessageStartOnLinesOfTheirOwn) {
  auto w = OpenWindow();
  ASSERT_TRUE(w);
  jtest::TestCommand cutting(L"CutTest", [&](const CRhinoCommandContext&) {
    RhinoApp().Print(L"\nObject48 ");
    w->PressKey('O', Window::ctrl);  // while its line is open
    RhinoApp().Print(L"\nObject49 ");
    AddPoint("p", {1, 2, 3});
    return CRhinoCommand::success;
  });
  jtest::TestCommand bare(L"BareTest", [&](const CRhinoCommandContext&) {
    RhinoApp().Print(L"MovingDistance is %f", -12.345232);
    return CRhinoCommand::success;
  });
  w->Run({[&](Window& win) { win.Type("CutTest"); }, [&](Window& win) { win.Type("BareTest"); },
          [&](Window&) { RhinoApp().Print(L"The next message.\n"); }},
         true);
  const std::string h = w->HistoryText();
  EXPECT_EQ(jtest::CountOf(h, "\nObject48 \nOpen: finish or cancel the running command first.\n\nObject49 "), 1) << h;
  EXPECT_EQ(jtest::CountOf(h, "\nMovingDistance is -12.345232\nThe next message.\n"), 1) << h;
}

// Ctrl+O and File > Open asked about unsaved changes before the file
// dialog, so "Don't save" then Cancel in the dialog asked for nothing. They
// show the dialog first and ask only once a file is chosen; a cancelled
// dialog writes "Open: cancelled; ..." as a cancelled question does.
TEST_F(WindowTest, CtrlOAndFileOpenAskAboutChangesOnlyOnceAFileIsChosen) {
  ServerKeys keys;  // Ctrl+O as the keyboard sends it, through the menu's key
  NEED_SERVER(keys);
  const struct {
    const char* how;
    bool key;
  } cases[] = {{"Ctrl+O", true}, {"File > Open", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Host().ClearOutput();
    auto w = OpenWindow(ExampleRing());
    ASSERT_TRUE(w);
    size_t dialogs = 0;
    AnswerPaths(*w, {"", ExampleRing(), ExampleRing()}, dialogs);  // Cancel, then the ring twice
    std::vector<int> answers = {2, 1};  // keep the changes, then drop them
    size_t asked = 0;
    w->m_ask_unsaved = [&] { return asked < answers.size() ? answers[asked++] : 2; };
    bool active = false;
    std::vector<size_t> asked_after, live;
    auto open = [&](Window& win) {
      const size_t before = dialogs;
      if (c.key) {
        keys.Press('o', true, false);
        Await([&] { return dialogs > before; });
      } else {
        EXPECT_TRUE(win.TriggerMenu("Open..."));
      }
    };
    auto note = [&](Window&) {
      asked_after.push_back(asked);
      live.push_back(Live().size());
    };
    std::vector<Window::Step> steps = {[&](Window& win) {
                                         keys.Click(win.ViewWidth() / 2, win.ViewHeight() / 2);  // empty space
                                         active = Await([&] { return win.WindowActive(); });
                                       },
                                       [&](Window& win) { win.Type("SelNone"); },
                                       [&](Window& win) { win.Type("Select ring"); },
                                       [&](Window& win) { win.Type("Delete"); }};
    for (int i = 0; i < 3; i++) {
      steps.push_back(open);
      steps.push_back(note);
    }
    w->Run(steps, true);
    const std::string h = w->HistoryText();
    ASSERT_TRUE(active);
    EXPECT_EQ(dialogs, 3u) << h;
    EXPECT_EQ(asked_after, (std::vector<size_t>{0, 1, 2})) << h;  // nothing asked for the Cancel
    EXPECT_EQ(live, (std::vector<size_t>{1, 1, 2})) << h;  // the plate until the ring is read again
    EXPECT_EQ(jtest::CountOf(h, "Open: cancelled; the document and its changes are kept.\n"), 2) << h;
    w.reset();
  }
}

// ---------------------------------------------------------------- the tests' X servers

// A shell command's output (stdout and stderr) and exit code.
std::string Shell(const std::string& command, int* rc) {
  std::string out;
  FILE* p = popen((command + " 2>&1 </dev/null").c_str(), "r");
  if (!p) {
    *rc = -1;
    return out;
  }
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// A folder of its own under /tmp, removed with what it holds at the end.
struct ScratchDir {
  ScratchDir() {
    char name[] = "/tmp/jcad-servers-XXXXXX";
    if (mkdtemp(name)) path = name;
  }
  ~ScratchDir() {
    int rc = 0;
    if (!path.empty()) Shell("rm -rf " + path, &rc);
  }
  std::string path;  // empty when none could be made
};

// Runs a bash script as a ctest run would start the launcher: the
// launcher's path is $1 and `dir` $2. Its output; *rc its exit code.
std::string RunLauncherScript(const std::string& dir, const std::string& script, int* rc) {
  const std::string file = dir + "/run.sh";
  FILE* f = fopen(file.c_str(), "w");
  if (!f) {
    *rc = -1;
    return "cannot write " + file;
  }
  fputs(script.c_str(), f);
  fclose(f);
  return Shell("bash " + file + " " + std::string(JCAD_SOURCE_DIR) + "/tests/window_test_launcher.sh " + dir, rc);
}

// Two ctest runs of one build folder shared its servers: one run's start
// or stop removed or killed the other's, and its window tests then said
// "skipped (no XTest on this display)". Run A (this shell) and run B (a
// shell of its own, as a second ctest) start their pools at once; B runs a
// program and stops while A's program works: A's programs keep their own
// server throughout, and stopping leaves none of either.
TEST(WindowServers, TwoRunsOfOneBuildAtOnceKeepTheirOwnServers) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string& t = scratch.path;
  const std::string script = R"(set -u
L="$1"; T="$2"; P="$T/pool"
unset JCAD_XVFB_POOL
await() { for i in $(seq 400); do [ -f "$1" ] && return 0; sleep 0.05; done; return 1; }
"$L" start "$P" 1 || exit 10
bash -c '"$1" start "$2" 1 || exit 1
  JCAD_XVFB_POOL="$2" "$1" sh -c "echo \$DISPLAY >$3/b1"
  touch "$3/b-started"
  for i in $(seq 400); do [ -f "$3/a-running" ] && break; sleep 0.05; done
  "$1" stop "$2"
  touch "$3/b-stopped"' B "$L" "$P" "$T" &
await "$T/b-started" || exit 11
JCAD_XVFB_POOL="$P" "$L" sh -c "echo \$DISPLAY >$T/a1; touch $T/a-running
  for i in \$(seq 400); do [ -f $T/b-stopped ] && break; sleep 0.05; done"
echo "a1 rc $?"
wait
JCAD_XVFB_POOL="$P" "$L" sh -c "echo \$DISPLAY >$T/a2"
echo "a2 rc $?"
"$L" stop "$P"
)";
  int rc = 0;
  const std::string out = RunLauncherScript(t, script, &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("a1 rc 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("a2 rc 0\n"), std::string::npos) << out;
  auto display = [&](const char* name) {
    FILE* in = fopen((t + "/" + name).c_str(), "r");
    char buf[64] = "";
    if (in) {
      if (!fgets(buf, sizeof buf, in)) buf[0] = 0;
      fclose(in);
    }
    return rhget::Trim(buf);
  };
  const std::string a1 = display("a1"), a2 = display("a2"), b1 = display("b1");
  ASSERT_FALSE(a1.empty()) << out;
  ASSERT_FALSE(b1.empty()) << out;
  EXPECT_NE(a1, b1) << out;  // each run on its own server
  EXPECT_EQ(a2, a1) << out;  // A's server outlived B's stop
  // Stopped: neither server's socket is left (a server removes it as it ends).
  for (const std::string& d : {a1, b1}) {
    const std::string socket = "/tmp/.X11-unix/X" + d.substr(1);
    bool gone = false;
    for (int i = 0; i < 200 && !gone; i++) {
      gone = access(socket.c_str(), F_OK) != 0;
      if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone) << socket;
  }
}

// A program whose X server stops while it runs, or that finds none of its
// run's servers left, fails with a line naming why, whatever it returned.
// The program waits for the killed server's socket to go (a fixed sleep lost
// the race on a busy machine). Under an init that does not reap, the killed
// server stayed a zombie whose pid still answered; once another server took
// its display number it was counted alive and the program's 0 passed. This
// test process stands for such an init (orphans come to it, unreaped while
// the script runs), and a second server takes the number.
TEST(WindowServers, AProgramWhoseServerIsGoneFailsNamingIt) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string script = R"sh(set -u
L="$1"; T="$2"; P="$T/pool"
unset JCAD_XVFB_POOL
"$L" start "$P" 1 || exit 10
JCAD_XVFB_POOL="$P" "$L" sh -c "kill \$(cat $P/run.$$/pid.1)
  for i in \$(seq 400); do [ -S /tmp/.X11-unix/X\${DISPLAY#:} ] || break; sleep 0.05; done
  setsid Xvfb \$DISPLAY -nolisten tcp </dev/null >/dev/null 2>&1 & echo \$! >$T/other
  for i in \$(seq 400); do [ -S /tmp/.X11-unix/X\${DISPLAY#:} ] && break; sleep 0.05; done; exit 0"
echo "killed while running: rc $?"
kill "$(cat "$T/other")"
JCAD_XVFB_POOL="$P" "$L" true
echo "none left: rc $?"
"$L" stop "$P"
)sh";
  int rc = 0;
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
  const std::string out = RunLauncherScript(scratch.path, script, &rc);
  prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("stopped while sh ran on it\nkilled while running: rc 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("no X server of this run is left"), std::string::npos) << out;
  EXPECT_NE(out.find("none left: rc 1\n"), std::string::npos) << out;
}

// A window test that needs the server's pointer, on a display whose server
// is gone, was skipped as "no XTest on this display". It fails, naming the
// display it could not open.
TEST(WindowServers, AWindowTestWhoseDisplayIsGoneFailsSayingSo) {
  int free_display = 4000;  // a number no server serves: no socket of that name
  while (access(("/tmp/.X11-unix/X" + std::to_string(free_display)).c_str(), F_OK) == 0) free_display++;
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  int rc = 0;
  const std::string out = Shell("env DISPLAY=:" + std::to_string(free_display) + " " + self +
                                    " --gtest_filter=WindowTest.OneClickOnAnInactiveDialogsButtonRunsIt",
                                &rc);
  EXPECT_NE(rc, 0) << out;
  EXPECT_NE(out.find("the display :" + std::to_string(free_display) + " cannot be opened: its X server is gone"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("[  SKIPPED ]"), std::string::npos) << out;
}

}  // namespace
