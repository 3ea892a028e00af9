// One slider step of the ring surface console, timed: a ring surface of
// 100 x 12 control points selected, Kegronith open, and its first shift
// slider released at alternating positions, release after release (each
// takes the surface, moves one section of the working copy's grips and
// writes the copy back; the copy and its grips are kept from the release
// before). The first release after another change of the surface, which
// turns on the grips of a new copy, is timed apart and shown beside it.
// The dialog event itself (the script line, the dialog's redraw on the
// front end, the undo record) is timed apart, by the same number of
// keyboard moves, which run no step, and taken off. Beside it, in the same
// process, the floor: a plain duplicate of that surface, a surface rebuilt
// from its control points and the replace of the document object by it.
// Prints the medians per step and their ratio (target: at most 2).
//
//   section_console_bench [--sections N] [--steps N] [--repeats N]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_surfaces.h"
#include "bench_timing.h"
#include "host.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

// A band around the Y axis: `sections` sections of 12 points each (an
// oval cross-section of radius 9.5 +- 0.5 and half width 1.5).
ON_NurbsSurface Band(int sections) {
  const int v = 12;
  ON_NurbsSurface s(3, false, 4, 4, sections, v);
  s.m_knot[0] = bench::Knots(sections);
  s.m_knot[1] = bench::Knots(v);
  for (int i = 0; i < sections; i++) {
    const double theta = -170.0 + 340.0 * i / (sections - 1);
    for (int j = 0; j < v; j++) {
      const double a = 2.0 * ON_PI * j / (v - 1);
      const double r = 9.5 + 0.5 * std::cos(a), y = 1.5 * std::sin(a);
      s.SetCV(i, j, ON_3dPoint(-r * std::sin(theta * ON_PI / 180), y, -r * std::cos(theta * ON_PI / 180)));
    }
  }
  return s;
}

CRhinoObject* Object(JHost& host) {
  std::vector<CRhinoObject*> found = host.Doc().LookupObjectsByName(L"R");
  return found.empty() ? nullptr : found.front();
}

// The floor: duplicate, rebuild from the control points, replace, select.
double FloorStep(JHost& host) {
  CRhinoDoc& doc = host.Doc();
  const Clock::time_point t0 = Clock::now();
  CRhinoObject* o = Object(host);
  std::unique_ptr<CRhinoObject> copy(o->Duplicate());
  const ON_Brep* b = ON_Brep::Cast(copy->Geometry());
  ON_NurbsSurface form;
  b->Face(0)->GetNurbForm(form);
  ON_NurbsSurface* rebuilt = new ON_NurbsSurface(3, false, form.m_order[0], form.m_order[1], form.m_cv_count[0],
                                                 form.m_cv_count[1]);
  rebuilt->m_knot[0] = form.m_knot[0];
  rebuilt->m_knot[1] = form.m_knot[1];
  for (int i = 0; i < form.m_cv_count[0]; i++)
    for (int j = 0; j < form.m_cv_count[1]; j++) {
      ON_3dPoint p;
      form.GetCV(i, j, p);
      rebuilt->SetCV(i, j, p);
    }
  ON_Brep* nb = ON_Brep::Create(rebuilt);
  delete rebuilt;
  auto fresh = std::make_unique<CRhinoBrepObject>();
  fresh->SetBrep(nb);
  CRhinoBrepObject* f = fresh.release();
  if (doc.ReplaceObject(CRhinoObjRef(o), f, false))
    f->Select(true, true, true, false);
  else
    delete f;
  doc.Redraw();
  copy.reset();
  doc.Redraw();
  return Seconds(t0, Clock::now());
}

}  // namespace

const char* const kUsage =
    "usage: section_console_bench [--sections N] [--steps N] [--repeats N]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  int sections = 100, steps = 20, repeats = 5;
  for (int a = 1; a + 1 < argc; a += 2) {
    if (!std::strcmp(argv[a], "--sections")) sections = std::max(4, std::atoi(argv[a + 1]));
    else if (!std::strcmp(argv[a], "--steps")) steps = std::max(1, std::atoi(argv[a + 1]));
    else if (!std::strcmp(argv[a], "--repeats")) repeats = std::max(1, std::atoi(argv[a + 1]));
  }

  JHost host;
  if (host.LoadPlugins(JCAD_PLUGIN_DIR) < 1 || !RhinoApp().FindCommand(L"Kegronith")) {
    std::printf("Kegronith is not built (%s)\n", JCAD_PLUGIN_DIR);
    return 1;
  }
  CRhinoObjectAttributes attributes = host.Doc().DefaultAttributes();
  attributes.m_name = "R";
  CRhinoObject* ring = host.Doc().AddSurfaceObject(Band(sections), &attributes);
  if (!ring) {
    std::printf("the surface was not added\n");
    return 1;
  }
  ring->Select(true);
  if (host.RunScript({"Kegronith"}) != 0) {
    std::printf("the console did not open:\n%s\n", host.Output().c_str());
    return 1;
  }

  // One dialog line, timed alone: a release of the first shift slider at
  // 1 or 2 (each moves section 0 by 0.3) or a keyboard move (no step).
  auto line = [&](const char* verb, int pos) {
    const std::string text = std::string("dialog ") + verb + " 12002 " + std::to_string(pos);
    const Clock::time_point t0 = Clock::now();
    const int rc = host.RunScript({text});
    const Clock::time_point t1 = Clock::now();
    if (rc != 0) std::printf("the script failed:\n%s\n", host.Output().c_str());
    host.ClearOutput();
    return Seconds(t0, t1);
  };

  std::vector<double> ours, firsts, events, floor;
  line("slide", 2);  // warm-up
  FloorStep(host);
  for (int r = 0; r < repeats; r++) {
    // The floor's replace before: the first release makes a new copy.
    const double first = line("slide", 2);
    std::vector<double> slide, event, f;
    for (int k = 0; k < steps; k++) slide.push_back(line("slide", 1 + k % 2));
    for (int k = 0; k < steps; k++) event.push_back(line("keymove", 1 + k % 2));
    for (int k = 0; k < steps; k++) f.push_back(FloorStep(host));
    ours.push_back(std::max(0.0, Median(slide) - Median(event)));
    firsts.push_back(std::max(0.0, first - Median(event)));
    events.push_back(Median(event));
    floor.push_back(Median(f));
  }
  const CRhinoObject* last = Object(host);
  const double o = Median(ours), fl = Median(floor);
  std::printf("Kegronith slider step, %d x 12 ring surface (%d grips)\n", sections, sections * 12);
  std::printf("  step (ours):   %9.3f ms (median of %d runs of %d releases, each timed alone)\n", 1e3 * o, repeats,
              steps);
  std::printf("  first step:    %9.3f ms (median of %d; the first release after another change, a new copy's grips)\n",
              1e3 * Median(firsts), repeats);
  std::printf("  dialog event:  %9.3f ms (taken off the step: a keyboard move, no step)\n", 1e3 * Median(events));
  std::printf("  floor:         %9.3f ms (duplicate, rebuild from control points, replace)\n", 1e3 * fl);
  std::printf("  ratio:         %9.2f (target: at most 2; the first step %.2f)\n", fl > 0 ? o / fl : 0.0,
              fl > 0 ? Median(firsts) / fl : 0.0);
  std::printf("  surface still selected: %s\n", last && last->IsSelected() ? "yes" : "no");
  return 0;
}
