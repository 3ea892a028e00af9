// Benchmark of the modelling window (run under a display: bench/window_bench.sh).
//
// On the example ring with N stones (default 48) laid by Gifiamerk and their
// cutters built by Thogialuth, prints, as medians of repeated runs in one
// process:
// - open: opening the saved document in the window to its first frame,
//   against reading the same document and loading its shapes into a bare
//   OCCT viewer (AIS shapes with the viewer's defaults) to its first frame;
// - frame: one preview frame of Gifiamerk's location prompt (a pointer
//   move: the getter's draw, the overlay update and the repaint), against a
//   bare V3d_View::RedrawImmediate of the same scene.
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

#include <algorithm>
#include <chrono>
#include <memory>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "brep/occt_bridge.h"
#include "host.h"
#include "window.h"

namespace {

double Now() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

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

// A bare viewer: OCCT's own window and context, default AIS shapes.
struct Bare {
  Handle(Aspect_DisplayConnection) display = new Aspect_DisplayConnection();
  Handle(OpenGl_GraphicDriver) driver = new OpenGl_GraphicDriver(display);
  Handle(V3d_Viewer) viewer = new V3d_Viewer(driver);
  Handle(V3d_View) view;
  Handle(AIS_InteractiveContext) ctx = new AIS_InteractiveContext(viewer);
  Handle(Xw_Window) window;
  Bare(int w, int h) {
    viewer->SetDefaultLights();
    viewer->SetLightOn();
    view = viewer->CreateView();
    window = new Xw_Window(display, "bare", 0, 0, w, h);
    view->SetWindow(window);
    window->Map();
    view->SetProj(V3d_Zpos);
  }
  void Finish() {
    Handle(OpenGl_View) gv = Handle(OpenGl_View)::DownCast(view->View());
    gv->GlWindow()->GetGlContext()->core11fwd->glFinish();
  }
  // Reads the document and shows its shapes; the first frame drawn.
  double Open(const std::string& path) {
    ctx->RemoveAll(false);
    double t0 = Now();
    CRhinoDoc doc;
    std::string err;
    if (!RhinoReadDocument(doc, path, &err)) {
      fprintf(stderr, "bench: %s\n", err.c_str());
      exit(1);
    }
    for (CRhinoObject* o : doc.Objects()) {
      const ON_Brep* b = ON_Brep::Cast(o->Geometry());
      TopoDS_Shape s;
      if (b)
        s = occt_bridge::Shape(*b);
      else if (const ON_Curve* c = ON_Curve::Cast(o->Geometry()))
        s = occt_bridge::MakeEdge(*c);
      if (s.IsNull()) continue;
      ctx->Display(new AIS_Shape(s), b ? AIS_Shaded : AIS_WireFrame, 0, false);
    }
    view->FitAll(0.05, false);
    view->Redraw();
    Finish();
    return Now() - t0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? atoi(argv[1]) : 48;
  int repeats = argc > 2 ? atoi(argv[2]) : 5;
  if (n < 1 || repeats < 1) {
    fprintf(stderr, "usage: window_bench [stones (48)] [repeats (5)]\n");
    return 2;
  }
  std::string src = JCAD_SOURCE_DIR;
  std::string doc_path = "/tmp/jcad-bench-window-" + std::to_string(getpid()) + ".jcd";

  JHost host;
  host.LoadPlugins(JCAD_PLUGIN_DIR);
  if (!MakeDocument(host, src + "/examples/ring.jcd", n, doc_path)) {
    fprintf(stderr, "bench: the document could not be made:\n%s\n", host.Output().c_str());
    return 1;
  }
  int objects = 0;
  for (CRhinoObject* o : host.Doc().Objects()) objects += o->IsDeleted() ? 0 : 1;

  jwin::WindowOptions opt;
  opt.width = 1100;
  opt.height = 820;
  std::string err;
  std::unique_ptr<jwin::Window> win = jwin::Window::Open(host, opt, &err);
  if (!win) {
    fprintf(stderr, "bench: %s\n", err.c_str());
    return 1;
  }
  win->m_ask_unsaved = [] { return 1; };
  int w = win->ViewWidth(), h = win->ViewHeight();

  // Opening: the window against a bare viewer of the same size.
  std::vector<double> open_window, open_bare;
  Bare bare(w, h);
  for (int r = 0; r < repeats; r++) {
    double t0 = Now();
    if (!host.Open(doc_path, &err)) {
      fprintf(stderr, "bench: %s\n", err.c_str());
      return 1;
    }
    win->RenderNow();
    open_window.push_back(Now() - t0);
    open_bare.push_back(bare.Open(doc_path));
  }

  // Preview frames while a command asks for a location on the band. One
  // frame: the point under the pointer (the selector), the getter's draw
  // and the overlay drawn over the scene; against a bare RedrawImmediate.
  // Also the frame as the screen gets it (a pointer move through Qt's
  // events, the widget repainted and composed into the window).
  struct Row {
    std::string command;
    std::vector<double> frame, screen;
  };
  std::vector<Row> rows = {{"Gifiamerk", {}, {}}, {"Neibreveis", {}, {}}};
  std::vector<double> bare_immediate;
  const int moves = 30;
  std::vector<jwin::Window::Step> steps;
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
        double t0 = Now();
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
        row.frame.push_back(Now() - t0);
      }
    });
    auto last = std::make_shared<double>(0.0);
    for (int i = 0; i <= moves; i++) {
      steps.push_back([&row, last, i, moves](jwin::Window& x) {
        double t = Now();
        if (i > 0) row.screen.push_back(t - *last);
        if (i == moves) return;
        double a = -M_PI / 2 + 0.3 * i / moves;
        ON_2dPoint p = x.Project({9.5 * std::cos(a), 9.5 * std::sin(a), 1.2});
        *last = Now();
        x.Move(p.x, p.y);
      });
    }
    steps.push_back([](jwin::Window& x) { x.PressEscape(); });
    steps.push_back([](jwin::Window& x) { x.PressEscape(); });
  }
  steps.push_back([&](jwin::Window& x) {
    x.Engine().SetOverlay(nullptr);
    x.RenderNow();
    for (int i = 0; i < 40; i++) {
      double t0 = Now();
      x.RedrawImmediateNow();
      bare_immediate.push_back(Now() - t0);
    }
  });
  win->Run(steps, true);
  unlink(doc_path.c_str());

  double ow = Median(open_window), ob = Median(open_bare), fb = Median(bare_immediate);
  printf("window benchmark: %d stones, %d objects, view %d x %d pixels, medians of %d opens and %d frames\n", n,
         objects, w, h, repeats, moves);
  printf("open to first frame:  window %9.1f ms   bare viewer %9.1f ms   ratio %5.2f (at most 2)\n", ow, ob, ow / ob);
  printf("bare RedrawImmediate: %.2f ms\n", fb);
  for (const Row& r : rows) {
    double f = Median(r.frame), sc = Median(r.screen);
    printf("%-10s preview frame %8.2f ms   ratio %5.2f (at most 2);   on screen through Qt %8.2f ms\n",
           r.command.c_str(), f, f / fb, sc);
  }
  return 0;
}
