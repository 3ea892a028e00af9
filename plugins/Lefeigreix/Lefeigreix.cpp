// Lefeigreix: fills the band between two rails with copies of a unit object
// modelled on a base surface, one per cell, with a line across the band at
// every cell boundary; Flip, Rotate, Increase and Decrease rebuild the band,
// Enter keeps it and asks for the next rails.
#include <vector>

#include "kit/shell/shell.h"
#include "kit/sweeps/mill_pattern.h"

// The command's RunCommand asks for the unit and base once, then builds bands rail pair after rail
// pair.
class CCommandLefeigreix : public kit::ShellCommand {
 public:
  CCommandLefeigreix() : kit::ShellCommand("Lefeigreix") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Lefeigreix)

namespace {

// Printed after every finished build, including rebuilds from the options.
void PrintCounts(const kit::UnitFlowCounts& counts) {
  RhinoApp().Print(kit::Text(L"%d objects produced.%d objects were invalid.\n",
                             L"%d個のオブジェクトを作成しました。そのうちの%d個は破損オブジェクトです。\n"),
                   counts.produced, counts.invalid);
}

void PrintNoCentre() {
  RhinoApp().Print(kit::Text(L"The centre curve between the rails could not be made.\n",
                             L"レール線の中心線を作れませんでした。\n"));
}

}  // namespace

CRhinoCommand::result CCommandLefeigreix::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  kit::UnitSource source;
  // The unit and base surface asked here serve every later rail pair; a result other than success
  // is returned unchanged.
  const CRhinoCommand::result asked = kit::AskUnitAndBase(*this, source);
  if (asked != CRhinoCommand::success) return asked;
  double length0 = 0.0, length1 = 0.0;
  // The middle iso lengths of the base are measured once; without them no band can be built, so
  // the command fails.
  if (!kit::BaseIsoLengths(*source.base, &length0, &length1)) {
    RhinoApp().Print(kit::Text(L"The base surface has no middle iso curves to measure.\n",
                               L"ベースサーフェスの中央のアイソカーブを測れません。\n"));
    return CRhinoCommand::failure;
  }

  // Each pass handles one pair of rails; the loop is left only by a return.
  for (;;) {
    CRhinoGetObject go;
    go.ClearObjects();
    go.SetCommandPrompt(kit::Text(L"Select 2 rail-curves.outer or larger curve select first,better result",
                                  L"２本のレール線を選択。 外側の、もしくは、大きいほうの線を先に選ぶと、綺麗にできる確率が上がります"));
    go.SetGeometryFilter(ON::curve_object);
    // Anything but two picked curves ends the command as success.
    if (go.GetObjects(2, 2) != CRhinoGet::object || go.ObjectCount() < 2) return CRhinoCommand::success;
    for (int i = 0; i < 2; i++)
      if (CRhinoObject* o = const_cast<CRhinoObject*>(go.Object(i).Object())) o->Select(false, true, true, false);
    const ON_Curve* rail1 = go.Object(0).Curve();
    const ON_Curve* rail2 = go.Object(1).Curve();
    if (!rail1 || !rail2) return CRhinoCommand::success;

    kit::MillRails rails;
    // Mixed, gapless or centreless rails print a message and ask for rails again; any other
    // failure ends the command quietly.
    switch (kit::PrepareMillRails(*rail1, *rail2, doc->AbsoluteTolerance(), rails)) {
      case kit::MillRailsOutcome::ready:
        break;
      case kit::MillRailsOutcome::mixed:
        RhinoApp().Print(kit::Text(L"Both rail-curves must be open or must be closed.",
                                   L"レール曲線は両方とも開いているか閉じていなければなりません。"));
        continue;
      case kit::MillRailsOutcome::no_gap:
        RhinoApp().Print(kit::Text(L"The rail-curves have no gap between them.\n",
                                   L"２本のレール線の間に隙間がありません。\n"));
        continue;
      case kit::MillRailsOutcome::no_centre:
        PrintNoCentre();
        continue;
      case kit::MillRailsOutcome::failed:
        return CRhinoCommand::success;
    }

    // Flips, rotations and offset start afresh for each rail pair; run holds the objects of the
    // current build for the option loop.
    kit::MillState state;
    std::vector<const CRhinoObject*> run;
    bool no_centre = false, stopped = false;
    // Build only sets flags; the caller and the option loop's stop test read them, and counts are
    // printed only when a build finishes.
    auto build = [&] {
      kit::UnitFlowCounts counts;
      const kit::MillBuildOutcome built = kit::MillBuild(*doc, source, length0, length1, rails, state, run, counts);
      if (built == kit::MillBuildOutcome::stopped) {
        stopped = true;
        doc->Redraw();
        RhinoApp().Print(L"\nCommand canceled.\n");
        return;
      }
      if (built == kit::MillBuildOutcome::no_centre) {
        no_centre = true;
        PrintNoCentre();
        return;
      }
      doc->Redraw();
      PrintCounts(counts);
    };
    build();
    // Escape in the first build cancels the command, while a missing centre curve sends it back to
    // the rail prompt.
    if (stopped) return CRhinoCommand::cancel;
    if (no_centre) continue;

    // Each option changes the state and rebuilds at once: Increase twice, then Decrease once,
    // builds with offset 1.
    const kit::ChangeLoopEnd end = kit::UnitOptionLoop(
        *doc, true, L"このままでよければ, Enterｷｰを押してください", run, [&](kit::UnitOption option) {
          switch (option) {
            case kit::UnitOption::flip: state.flips++; break;
            case kit::UnitOption::rotate: state.rotations++; break;
            case kit::UnitOption::increase: state.offset++; break;
            case kit::UnitOption::decrease: state.offset--; break;
          }
          build();
        },
        [&] { return no_centre || stopped; });
    if (stopped) return CRhinoCommand::cancel;       // Escape during a rebuild
    if (end == kit::ChangeLoopEnd::stopped) continue;  // the rail prompt again
    if (end == kit::ChangeLoopEnd::escape) return CRhinoCommand::cancel;
    // Any other way out of the option loop is a failure.
    if (end != kit::ChangeLoopEnd::enter) return CRhinoCommand::failure;
    // Enter keeps this band; the loop then asks for the next rails.
    doc->Redraw();
  }
}
