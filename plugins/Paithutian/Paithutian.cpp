// Paithutian: extends a control-point selection to the whole U or V rows
// through the picked points.
#include <algorithm>

#include "kit/grips/grip_selection.h"
#include "kit/shell/shell.h"
#include "kit/grips/uv_picker.h"

class CCommandPaithutian : public kit::ShellCommand {
 public:
  CCommandPaithutian() : kit::ShellCommand("Paithutian") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Paithutian)

CRhinoCommand::result CCommandPaithutian::RunCommand(const CRhinoCommandContext& context) {
  // The active document is preferred, and the context's document is used only when there is none.
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  kit::GripPickRequest req = kit::GripPickRequest::Of(kit::GripVariant::F);
  req.prompt = {L"Select surface control points", L"サーフェスのコントロールポイントを選択。コマンドヘルプは'H'キー。"};
  req.command = this;
  kit::GripSelection sel;
  const kit::GripPickOutcome pick = kit::SingleSurfaceGripPick(req, sel);
  if (!pick.proceed) return pick.result;

  bool v_direction = false;  // U at the start of every run
  kit::DirectionPicker picker;
  picker.prompt = {L"Choose UorV direction", L"ＵＶ方向を確認"};
  // The picker may change v_direction through the pointer; U stays when it leaves it alone.
  kit::PickDirection(picker, sel.work_surface, &v_direction);

  // The first and the second indices of the picked grips.
  std::vector<int> firsts, seconds;
  // Each distinct first and second CV index is kept once, so picks at (1,2), (1,3) and (4,2) give
  // firsts {1,4} and seconds {2,3}.
  for (int g = 0; g < sel.GripCount(); g++) {
    const ON_2dex ij = kit::FirstCVIndex(sel.Grip(g));
    if (std::find(firsts.begin(), firsts.end(), ij.i) == firsts.end()) firsts.push_back(ij.i);
    if (std::find(seconds.begin(), seconds.end(), ij.j) == seconds.end()) seconds.push_back(ij.j);
  }
  ON_SimpleArray<CRhinoGripObject*> grips;
  sel.owner->GetGrips(grips);
  // Every grip of the owner is tested, not just the picked ones.
  for (CRhinoGripObject* g : grips) {
    const ON_2dex ij = kit::FirstCVIndex(g);
    // In V every grip whose first index is in firsts matches; in U the second index must be in
    // seconds. With the example above, V takes each grip with i = 1 or 4.
    const bool in_row = v_direction ? std::find(firsts.begin(), firsts.end(), ij.i) != firsts.end()
                                    : std::find(seconds.begin(), seconds.end(), ij.j) != seconds.end();
    if (in_row) kit::SelectGrip(g);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
