// Benchmark of the modelling window (run under a display: bench/window_bench.sh).
//
// On the example ring with N stones (default 48) laid by Gifiamerk and their
// cutters built by Thogialuth (with the ring and its plate: 98 objects),
// prints, as medians of paired runs in one process, each beside its target:
// - open: opening the saved document in the window to its first frame,
//   against reading the same document and loading its shapes into a bare
//   OCCT viewer (AIS shapes with the viewer's defaults) to its first frame
//   (target: at most 1.5);
// - slider: one release of Raikinax's bottom-section slider with a ring
//   made from a section added to that document, to the window's frame
//   showing the rebuilt ring, against the same release run headless plus
//   one bare-viewer frame showing the new ring (target: at most 3);
// - rotation: one step of a mouse-drag rotation of the perspective view to
//   its frame, against the bare viewer's rotation step and redraw of the
//   same scene (target: at most 1.5);
// and one preview frame of Gifiamerk's and Neibreveis's location prompts
// (a pointer move: the selector, the getter's draw, the overlay, the
// repaint) against a bare V3d_View::RedrawImmediate (no target set).
//
//   window_bench [--stones N] [--repeats R] [--work DIR]
#include <AIS_InteractiveContext.hxx>
#include <AIS_Shape.hxx>
#include <Aspect_DisplayConnection.hxx>
#include <OpenGl_Context.hxx>
#include <OpenGl_GraphicDriver.hxx>
#include <OpenGl_View.hxx>
#include <OpenGl_Window.hxx>
#include <V3d_View.hxx>
#include <V3d_Viewer.hxx>
#include <Xw_Window.hxx>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_timing.h"
#include "brep/occt_bridge.h"
#include "host.h"
#include "rhino_dialog_host.h"
#include "window.h"

namespace {

using bench::Clock;
using bench::Median;

double Ms(Clock::time_point a, Clock::time_point b) { return 1e3 * bench::Seconds(a, b); }

constexpr bench::Stop Die{"window_bench", bench::Say::err};

// The ring with n stones round the top of its band and their cutters.
bool MakeDocument(JHost& host, const std::string& ring, int n, const std::string& out) {
  std::vector<std::string> lines = {"Open \"" + ring + "\"", "Gifiamerk => nothing", "pick ring", "1.2"};
  for (int i = 0; i < n; i++) {
    double a = 2 * M_PI * i / n;
    char buf[96];
    snprintf(buf, sizeof buf, "%.6f,%.6f,1.4", 9.5 * std::cos(a), 9.5 * std::sin(a));
    lines.push_back(buf);
  }
  for (const char* l : {"Esc", "Esc", "SelAll", "Thogialuth", "pick ring", "Enter", "SelNone"}) lines.push_back(l);
  lines.push_back("Save \"" + out + "\"");
  return host.RunScript(lines) == 0;
}

// The ring maker's section (an ellipse 1.6 x 1.0 away from the ring),
// added to the document and selected.
void AddSection(CRhinoDoc& doc) {
  ON_NurbsCurve nc;
  ON_Circle(ON_3dPoint(0, 0, 0), 1.0).GetNurbForm(nc);
  nc.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 0.8, 0.5, 1.0));
  nc.Translate(ON_3dVector(20, 5, 0));
  CRhinoObjectAttributes a = doc.DefaultAttributes();
  a.m_name = "section";
  CRhinoObject* o = doc.AddCurveObject(nc, &a);
  if (!o) Die("the section could not be added");
  o->Select(true);
}

constexpr int kRaikinax = 9002, kRingMake = 9002, kBottomSlider = 9018;

// The slider line of release r: the bottom section moves between two
// places, so each release builds a different ring.
std::string SliderLine(int r) { return "dialog slide " + std::to_string(kBottomSlider) + (r % 2 ? " 2" : " 3"); }

// The ring the maker built last: the newest brep of the document.
const ON_Brep* NewestBrep(CRhinoDoc& doc) {
  const ON_Brep* out = nullptr;
  for (CRhinoObject* o : doc.Objects())
    if (!o->IsDeleted())
      if (const ON_Brep* b = ON_Brep::Cast(o->Geometry())) out = b;
  return out;
}

// A bare viewer: OCCT's own window and context, default AIS shapes.
struct Bare {
  Handle(Aspect_DisplayConnection) display = new Aspect_DisplayConnection();
  Handle(OpenGl_GraphicDriver) driver = new OpenGl_GraphicDriver(display);
  Handle(V3d_Viewer) viewer = new V3d_Viewer(driver);
  Handle(V3d_View) view;
  Handle(AIS_InteractiveContext) ctx = new AIS_InteractiveContext(viewer);
  Handle(Xw_Window) window;
  Handle(AIS_Shape) ring;  // the slider's ring shown
  Bare(int w, int h) {
    viewer->SetDefaultLights();
    viewer->SetLightOn();
    view = viewer->CreateView();
    window = new Xw_Window(display, "bare", 0, 0, w, h);
    view->SetWindow(window);
    window->Map();
    view->SetImmediateUpdate(false);
    view->SetProj(V3d_Zpos);
  }
  void Finish() {
    Handle(OpenGl_View) gv = Handle(OpenGl_View)::DownCast(view->View());
    gv->GlWindow()->GetGlContext()->core11fwd->glFinish();
  }
  void Show(const CRhinoObject& o) {
    const ON_Brep* b = ON_Brep::Cast(o.Geometry());
    TopoDS_Shape s;
    if (b)
      s = occt_bridge::Shape(*b);
    else if (const ON_Curve* c = ON_Curve::Cast(o.Geometry()))
      s = occt_bridge::MakeEdge(*c);
    if (!s.IsNull()) ctx->Display(new AIS_Shape(s), b ? AIS_Shaded : AIS_WireFrame, 0, false);
  }
  // Reads the document and shows its shapes; the first frame drawn.
  double Open(const std::string& path) {
    ctx->RemoveAll(false);
    ring.Nullify();
    Clock::time_point t0 = Clock::now();
    CRhinoDoc doc;
    std::string err;
    if (!RhinoReadDocument(doc, path, &err)) Die(err);
    for (CRhinoObject* o : doc.Objects()) Show(*o);
    view->SetProj(V3d_Zpos);
    view->FitAll(0.05, false);
    view->Redraw();
    Finish();
    return Ms(t0, Clock::now());
  }
  // The new ring shown in place of the last one; the frame drawn.
  void ShowRing(const ON_Brep& b) {
    if (!ring.IsNull()) ctx->Remove(ring, false);
    ring = new AIS_Shape(occt_bridge::Shape(b));
    ctx->Display(ring, AIS_Shaded, 0, false);
    view->Redraw();
    Finish();
  }
};

}  // namespace

const char* const kUsage =
    "usage: window_bench [--stones N (48)] [--repeats R (7)] [--work DIR]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  int n = 48, repeats = 7;
  std::string work = "/tmp";
  for (int a = 1; a + 1 < argc; a += 2) {
    if (!std::strcmp(argv[a], "--stones")) n = std::atoi(argv[a + 1]);
    else if (!std::strcmp(argv[a], "--repeats")) repeats = std::atoi(argv[a + 1]);
    else if (!std::strcmp(argv[a], "--work")) work = argv[a + 1];
  }
  if (n < 1 || repeats < 1) Die(kUsage);
  if (!bench::MakeWorkFolder(work)) Die("cannot make " + work);
  const std::string doc_path = work + "/jcad-bench-window-" + std::to_string(getpid()) + ".jcd";

  JHost host;
  host.LoadPlugins(JCAD_PLUGIN_DIR);
  if (!MakeDocument(host, JCAD_SOURCE_DIR "/examples/ring.jcd", n, doc_path))
    Die("the document could not be made:\n" + host.Output());
  int objects = 0;
  for (CRhinoObject* o : host.Doc().Objects()) objects += o->IsDeleted() ? 0 : 1;

  jwin::WindowOptions opt;
  opt.width = 1100;
  opt.height = 820;
  std::string err;
  std::unique_ptr<jwin::Window> win = jwin::Window::Open(host, opt, &err);
  if (!win) Die(err);
  const int w = win->ViewWidth(), h = win->ViewHeight();
  win.reset();
  Bare bare(w, h);

  // Headless: the slider's releases with no window, each followed by one
  // bare-viewer frame showing the new ring.
  std::vector<double> slider_floor;
  if (!host.Open(doc_path, &err)) Die(err);
  bare.Open(doc_path);
  AddSection(host.Doc());
  if (host.RunScript({"Raikinax", "dialog click " + std::to_string(kRingMake)}) != 0)
    Die("the ring maker failed:\n" + host.Output());
  for (int r = 0; r <= repeats; r++) {
    Clock::time_point t0 = Clock::now();
    if (host.RunScript({SliderLine(r)}) != 0) Die("the slider release failed:\n" + host.Output());
    const ON_Brep* ring = NewestBrep(host.Doc());
    if (!ring) Die("no ring after the slider's release");
    bare.ShowRing(*ring);
    if (r > 0) slider_floor.push_back(Ms(t0, Clock::now()));  // the first: warm-up
    host.ClearOutput();
  }
  rhdlg::DestroyAllDialogs();

  win = jwin::Window::Open(host, opt, &err);
  if (!win) Die(err);
  win->m_ask_unsaved = [] { return 1; };

  // Opening: the window against a bare viewer of the same size.
  std::vector<double> open_window, open_bare;
  for (int r = 0; r < repeats; r++) {
    Clock::time_point t0 = Clock::now();
    if (!host.Open(doc_path, &err)) Die(err);
    win->RenderNow();
    open_window.push_back(Ms(t0, Clock::now()));
    open_bare.push_back(bare.Open(doc_path));
  }

  std::vector<jwin::Window::Step> steps;

  // Rotation: steps of a drag across the perspective view, each drawn;
  // the bare viewer rotated and redrawn the same way.
  std::vector<double> rotate_window, rotate_bare;
  const int turns = 30;
  steps.push_back([](jwin::Window& x) { x.ShowView(jwin::StandardView::perspective); });
  steps.push_back([&](jwin::Window& x) {
    x.RenderNow();
    bare.view->SetProj(V3d_XposYnegZpos);
    bare.view->FitAll(0.05, false);
    bare.view->Redraw();
    bare.Finish();
    const int cx = w / 2, cy = h / 2;
    x.Engine().StartRotation(cx, cy);
    bare.view->StartRotation(cx, cy);
    for (int i = 1; i <= turns; i++) {
      Clock::time_point t0 = Clock::now();
      x.Engine().Rotation(cx + 4 * i, cy + i);
      x.RenderNow();
      Clock::time_point t1 = Clock::now();
      bare.view->Rotation(cx + 4 * i, cy + i);
      bare.view->Redraw();
      bare.Finish();
      rotate_window.push_back(Ms(t0, t1));
      rotate_bare.push_back(Ms(t1, Clock::now()));
    }
  });

  // The slider in the window: each release typed, then the frame drawn.
  std::vector<double> slider_window;
  steps.push_back([](jwin::Window& x) { x.ShowView(jwin::StandardView::top); });
  steps.push_back([](jwin::Window&) { AddSection(*RhinoApp().ActiveDoc()); });
  steps.push_back([](jwin::Window& x) { x.Type("Raikinax"); });
  steps.push_back([](jwin::Window& x) {
    if (!rhdlg::FindDialog(kRaikinax)) Die("the ring maker's dialog did not open:\n" + x.HistoryText());
    x.Type("dialog click " + std::to_string(kRingMake));
  });
  auto started = std::make_shared<Clock::time_point>();
  auto last_ring = std::make_shared<const ON_Brep*>(nullptr);
  for (int r = 0; r <= repeats; r++) {
    steps.push_back([r, started, last_ring](jwin::Window& x) {
      x.RenderNow();
      *last_ring = NewestBrep(*RhinoApp().ActiveDoc());
      *started = Clock::now();
      x.Type(SliderLine(r));
    });
    steps.push_back([r, started, last_ring, &slider_window](jwin::Window& x) {
      x.RenderNow();
      if (r > 0) slider_window.push_back(Ms(*started, Clock::now()));
      if (NewestBrep(*RhinoApp().ActiveDoc()) == *last_ring)
        Die("the slider's release built no new ring in the window:\n" + x.HistoryText());
    });
  }
  steps.push_back([](jwin::Window&) { rhdlg::DestroyAllDialogs(); });

  // Preview frames while a command asks for a location on the band. One
  // frame: the point under the pointer (the selector), the getter's draw
  // and the overlay drawn over the scene; against a bare RedrawImmediate.
  struct Row {
    std::string command;
    std::vector<double> frame;
  };
  std::vector<Row> rows = {{"Gifiamerk", {}}, {"Neibreveis", {}}};
  std::vector<double> bare_immediate;
  const int moves = 30;
  for (Row& row : rows) {
    steps.push_back([&row](jwin::Window& x) { x.Type(row.command); });
    steps.push_back([](jwin::Window& x) { x.Type("pick ring"); });
    steps.push_back([](jwin::Window& x) { x.Type("1.2"); });
    steps.push_back([&row, moves](jwin::Window& x) {
      auto* gp = dynamic_cast<const CRhinoGetPoint*>(RhinoApp().Input()->m_getter);
      if (!gp) return;
      CRhinoGetPoint* getter = const_cast<CRhinoGetPoint*>(gp);
      CRhinoViewport& vp = RhinoApp().ActiveView()->ActiveViewport();
      for (int i = 0; i < moves; i++) {
        double a = -M_PI / 2 + 0.3 * i / moves;
        ON_2dPoint p = x.Project({9.5 * std::cos(a), 9.5 * std::sin(a), 1.2});
        Clock::time_point t0 = Clock::now();
        std::vector<jwin::Hit> hits = x.Engine().Pick((int)std::lround(p.x), (int)std::lround(p.y));
        ON_3dPoint q = hits.empty() ? ON_3dPoint(0, -9.5, 1.2) : hits.front().point;
        q = getter->ConstrainPoint(q);
        CRhinoDisplayPipeline dp(&vp);
        dp.m_frame.cursor = q;
        RhinoApp().ActiveDoc()->BeginDraw();
        getter->OnMouseMove(vp, 0, q, nullptr);
        getter->DynamicDraw(dp, q);
        RhinoApp().ActiveDoc()->EndDraw();
        x.Engine().SetOverlay(&dp.m_frame);
        x.RenderNow();
        row.frame.push_back(Ms(t0, Clock::now()));
      }
    });
    steps.push_back([](jwin::Window& x) { x.PressEscape(); });
    steps.push_back([](jwin::Window& x) { x.PressEscape(); });
  }
  steps.push_back([&](jwin::Window& x) {
    x.Engine().SetOverlay(nullptr);
    x.RenderNow();
    for (int i = 0; i < 40; i++) {
      Clock::time_point t0 = Clock::now();
      x.RedrawImmediateNow();
      bare_immediate.push_back(Ms(t0, Clock::now()));
    }
  });
  win->Run(steps, true);
  unlink(doc_path.c_str());

  const double ow = Median(open_window), ob = Median(open_bare);
  const double sw = Median(slider_window), sf = Median(slider_floor);
  const double rw = Median(rotate_window), rb = Median(rotate_bare), fb = Median(bare_immediate);
  printf("window benchmark: %d stones, %d objects, view %d x %d pixels; medians of %d runs (%d rotation steps)\n", n,
         objects, w, h, repeats, turns);
  printf("open to first frame:   window %8.1f ms   bare viewer %8.1f ms                 ratio %5.2f (target at most 1.5)\n",
         ow, ob, ow / ob);
  printf("slider release:        window %8.1f ms   headless + bare frame %8.1f ms       ratio %5.2f (target at most 3)\n",
         sw, sf, sf > 0 ? sw / sf : 0.0);
  printf("rotation step:         window %8.2f ms   bare rotation and redraw %8.2f ms   ratio %5.2f (target at most 1.5)\n",
         rw, rb, rb > 0 ? rw / rb : 0.0);
  printf("bare RedrawImmediate: %.2f ms\n", fb);
  for (const Row& r : rows) {
    const double f = Median(r.frame);
    printf("%-10s preview frame %8.2f ms   ratio to a bare RedrawImmediate %5.2f (no target)\n", r.command.c_str(), f,
           fb > 0 ? f / fb : 0.0);
  }
  return 0;
}
