// Litoudrex's collet boolean, timed as a user runs it (one "石枠をブール"
// click through the host on the default head with four prongs: the edits,
// the ring information, the finger-hole cylinder, the boolean difference of
// collet and prongs, the old parts deleted, the cut ones added, the dialog
// closed), beside the engine's raw cut of the same operands: BRepAlgoAPI_Cut
// of each part by the same cylinder. Prints both medians and their ratio
// (target: at most 1.5).
//
//   head_boolean_bench [--repeats N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <BRepAlgoAPI_Cut.hxx>
#include <TopTools_ListOfShape.hxx>

#include "bench_timing.h"
#include "brep/occt_bridge.h"
#include "host.h"
#include "kit/rings/ring_size.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

std::vector<CRhinoObject*> LiveBreps(CRhinoDoc& doc) {
  std::vector<CRhinoObject*> out;
  for (CRhinoObject* o : doc.Objects())
    if (!o->IsDeleted() && o->ObjectType() == ON::brep_object) out.push_back(o);
  return out;
}

}  // namespace

const char* const kUsage =
    "usage: head_boolean_bench [--repeats N]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  int repeats = 15;
  for (int i = 1; i + 1 < argc; i++)
    if (std::strcmp(argv[i], "--repeats") == 0) repeats = std::max(1, std::atoi(argv[i + 1]));

  JHost host;
  if (host.LoadPlugins(JCAD_PLUGIN_DIR) < 1 || !RhinoApp().FindCommand(L"Litoudrex")) {
    std::printf("Litoudrex is not built (plug-ins from %s)\n", JCAD_PLUGIN_DIR);
    return 1;
  }
  CRhinoDoc& doc = host.Doc();
  std::vector<double> click, engine;
  size_t pieces = 0, engine_pieces = 0;
  for (int r = 0; r < repeats; r++) {
    // A fresh head each time: the click closes the dialog.
    for (CRhinoObject* o : LiveBreps(doc)) doc.DeleteObject(o, true, true);
    if (host.RunScript({"Litoudrex", "dialog click 11023", "dialog click 11024"}) != 0) {
      std::printf("the head build failed:\n%s\n", host.Output().c_str());
      return 1;
    }
    // The raw cut of the same operands.
    std::unique_ptr<ON_Brep> cutter(
        kit::RingSizeCylinder(12.0, 0.0, kit::RingCylinderEnds::capped, doc.AbsoluteTolerance()));
    TopTools_ListOfShape tools;
    tools.Append(occt_bridge::Shape(*cutter));
    const std::vector<CRhinoObject*> parts = LiveBreps(doc);
    const Clock::time_point e0 = Clock::now();
    engine_pieces = 0;
    for (CRhinoObject* o : parts) {
      TopTools_ListOfShape args;
      args.Append(occt_bridge::Shape(*ON_Brep::Cast(o->Geometry())));
      BRepAlgoAPI_Cut cut;
      cut.SetArguments(args);
      cut.SetTools(tools);
      cut.SetNonDestructive(Standard_True);
      cut.Build();
      if (cut.IsDone()) engine_pieces++;
    }
    engine.push_back(Seconds(e0, Clock::now()));

    host.ClearOutput();
    const Clock::time_point c0 = Clock::now();
    const int rc = host.RunScript({"dialog click 11026"});
    click.push_back(Seconds(c0, Clock::now()));
    if (rc != 0) {
      std::printf("the collet boolean failed:\n%s\n", host.Output().c_str());
      return 1;
    }
    pieces = LiveBreps(doc).size();
  }
  const double c = Median(click), e = Median(engine);
  std::printf("collet boolean (click, %d runs): median %.1f ms, %zu cut parts\n", repeats, c * 1e3, pieces);
  std::printf("engine cut of the same operands:   median %.1f ms, %zu parts cut\n", e * 1e3, engine_pieces);
  std::printf("ratio %.2f (target <= 1.5)\n", e > 0 ? c / e : 0.0);
  return 0;
}
