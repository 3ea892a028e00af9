// Noubailand: the control points of picked curves selected, all but the
// first m and the last m of each curve.
#include <vector>

#include "kit/curves/curve_point_tools.h"

// The picked curves and the count m are asked for before anything is unselected, so a cancel at
// either prompt leaves the selection as it was.
class CCommandNoubailand : public kit::ShellCommand {
 public:
  CCommandNoubailand() : kit::ShellCommand("Noubailand") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Noubailand)

namespace {

constexpr int kMostLeftOut = 100;  // upper limit of m

}  // namespace

CRhinoCommand::result CCommandNoubailand::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  std::vector<CRhinoObjRef> curves;
  if (!kit::AskForCurveList(*this, kit::Text(L"Select curves", L"曲線を選択。コマンドヘルプは'H'キー。"), false, curves))
    return CRhinoCommand::failure;

  CRhinoGetInteger gi;
  gi.SetCommandPrompt(kit::Text(L"How many control points remove from selection",
                                L"端から何個までのコントロール補ポイントを選択から外しますか"));
  gi.SetDefaultNumber(1);
  // Both limits are inclusive (not strict), so m may be anything from 1 to kMostLeftOut.
  gi.SetLowerLimit(1, false);
  gi.SetUpperLimit(kMostLeftOut, false);
  const CRhinoGet::result r = gi.GetInteger();
  if (r == CRhinoGet::cancel) return CRhinoCommand::cancel;
  if (r != CRhinoGet::number) return CRhinoCommand::failure;
  const int m = gi.Number();

  // Clearing first means the interior control points chosen below end up as the only selection.
  doc->UnselectAll();
  for (const CRhinoObjRef& ref : curves) {
    CRhinoObject* fresh = kit::FreshCurveObject(*doc, ref);
    if (!fresh) return CRhinoCommand::failure;  // curves before it stay changed
    ON_SimpleArray<CRhinoGripObject*> grips;
    const int n = fresh->GetGrips(grips);
    // A curve keeps nothing when both ends overlap: n = 4, m = 2 gives 2 >= 2 and is skipped,
    // while n = 5, m = 2 selects only index 2.
    if (m >= n - m) continue;
    for (int k = m; k < n - m; k++) {
      grips[k]->Select(true, true, true);
      doc->Redraw();
    }
  }
  return CRhinoCommand::success;
}
