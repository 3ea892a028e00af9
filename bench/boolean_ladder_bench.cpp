// Trethind on the main road, timed: the example ring's band with 48 stones
// laid round it and their cone seat cutters (as Thogialuth builds them), all
// 48 subtracted in one Trethind command run through the host as a user runs
// it (picks, checks, the cut, the soundness test of the result, the new
// object added and the operands deleted), beside one BRepAlgoAPI_Cut of the
// same band (a closed surface, as the solid it bounds, made before the clock
// starts) by the same 48 cutters as tools, with the same fuzzy value (the
// document's absolute tolerance) and parallel mode, in the same process.
// Prints the medians of the repeats and their ratio (target: at most 1.5).
//
//   boolean_ladder_bench [--repeats N] [--work DIR] [--stones N]
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <BRepAlgoAPI_Cut.hxx>
#include <Message.hxx>
#include <Message_PrinterOStream.hxx>
#include <TopTools_ListOfShape.hxx>

#include "bench_timing.h"
#include "brep/occt_bridge.h"
#include "host.h"
#include "main_road_setup.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr bench::Stop Die{"boolean_ladder_bench", bench::Say::out};

void Script(JHost& host, const std::vector<std::string>& lines) {
  if (host.RunScript(lines) != 0) Die("script failed:\n" + host.Output());
  host.ClearOutput();
}

// The band (named "ring") and the seat cutters (the unnamed breps).
struct Operands {
  const CRhinoObject* ring = nullptr;
  std::vector<const CRhinoObject*> cutters;
};

Operands Find(CRhinoDoc& doc) {
  Operands out;
  for (const CRhinoObject* o : doc.Objects()) {
    if (o->IsDeleted() || !ON_Brep::Cast(o->Geometry())) continue;
    if (ON_wString(o->Attributes().Name()) == ON_wString(L"ring")) out.ring = o;
    else if (o->Attributes().m_name.IsEmpty()) out.cutters.push_back(o);
  }
  return out;
}

}  // namespace

const char* const kUsage =
    "usage: boolean_ladder_bench [--repeats N] [--work DIR] [--stones N]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  int repeats = 5, stones = 48;
  std::string work = "/tmp/boolean_ladder_bench";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--repeats") == 0) repeats = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--work") == 0) work = argv[i + 1];
    else if (std::strcmp(argv[i], "--stones") == 0) stones = std::max(2, std::atoi(argv[i + 1]));
    else Die(std::string("unknown argument ") + argv[i] + "; " + kUsage);
  }
  Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
  if (!bench::MakeWorkFolder(work)) Die("cannot make " + work);
  const std::string laid = work + "/ring_cutters.jcd";

  JHost host;
  if (host.LoadPlugins(JCAD_PLUGIN_DIR) < 1 || !RhinoApp().FindCommand(L"Trethind")) Die("Trethind is not built");
  std::string err;
  if (!host.Open(JCAD_SOURCE_DIR "/examples/ring.jcd", &err)) Die(err);
  Script(host, bench::road::LayStonesLines(stones));
  Script(host, bench::road::SeatCutterLines());
  if (!host.Save(laid, &err)) Die(err);

  std::vector<double> ours, floor;
  int cutters = 0, pieces = 0;
  for (int r = 0; r < repeats; r++) {
    if (!host.Open(laid, &err)) Die(err);
    CRhinoDoc& doc = host.Doc();
    const Operands ops = Find(doc);
    if (!ops.ring || ops.cutters.empty()) Die("no band or no cutters");
    cutters = (int)ops.cutters.size();

    // The floor: one cut of the band's solid by every cutter.
    TopTools_ListOfShape args, tools;
    args.Append(occt_bridge::CloseIntoSolid(occt_bridge::Shape(*ON_Brep::Cast(ops.ring->Geometry()))));
    for (const CRhinoObject* c : ops.cutters) tools.Append(occt_bridge::Shape(*ON_Brep::Cast(c->Geometry())));
    const Clock::time_point f0 = Clock::now();
    BRepAlgoAPI_Cut cut;
    cut.SetArguments(args);
    cut.SetTools(tools);
    cut.SetNonDestructive(Standard_True);
    cut.SetFuzzyValue(doc.AbsoluteTolerance());
    cut.SetRunParallel(Standard_True);
    cut.Build();
    const Clock::time_point f1 = Clock::now();
    if (!cut.IsDone() || cut.HasErrors()) Die("the engine's cut failed");
    floor.push_back(Seconds(f0, f1));

    // Ours: the command, as a script picks it.
    std::string picks = "pick";
    for (const CRhinoObject* c : ops.cutters) picks += " #" + std::to_string(c->RuntimeSerialNumber());
    const std::vector<std::string> lines = {"SelNone", "Trethind", "pick ring", picks, "Enter"};
    const Clock::time_point o0 = Clock::now();
    const int rc = host.RunScript(lines);
    const Clock::time_point o1 = Clock::now();
    if (rc != 0 || host.LastResult() != CRhinoCommand::success) Die("Trethind failed:\n" + host.Output());
    host.ClearOutput();
    ours.push_back(Seconds(o0, o1));
    const Operands after = Find(doc);
    if (after.ring) Die("the band is still there");
    pieces = (int)after.cutters.size();  // the unnamed breps are now the result's pieces
    for (const CRhinoObject* o : after.cutters)
      if (!ON_Brep::Cast(o->Geometry())->IsSolid()) Die("a piece of the result is open");
  }
  const double a = Median(ours), b = Median(floor);
  std::printf("Trethind with %d seat cutters on the example ring; medians of %d runs\n", cutters, repeats);
  std::printf("  Trethind (one command)        %8.3f s\n", a);
  std::printf("  BRepAlgoAPI_Cut (%d tools)    %8.3f s\n", cutters, b);
  std::printf("  ratio                         %8.2f   (target: at most 1.5)\n", b > 0 ? a / b : 0.0);
  std::printf("  result: %d piece(s)\n", pieces);
  return 0;
}
