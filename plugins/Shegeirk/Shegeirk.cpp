// Shegeirk: the first and the last control point of each picked open
// curve selected, and the number selected printed; closed curves are left
// as they are.
#include <vector>

#include "kit/curves/curve_point_tools.h"

class CCommandShegeirk : public kit::ShellCommand {
 public:
  CCommandShegeirk() : kit::ShellCommand("Shegeirk") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Shegeirk)

CRhinoCommand::result CCommandShegeirk::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  std::vector<CRhinoObjRef> curves;
  if (!kit::AskForCurveList(*this, kit::Text(L"Select curves", L"曲線を選択。コマンドヘルプは'H'キー。"), false, curves))
    return CRhinoCommand::failure;

  doc->UnselectAll();
  int c = 0;
  for (const CRhinoObjRef& ref : curves) {
    const ON_Curve* curve = ref.Curve();
    if (!curve || curve->IsClosed()) continue;
    CRhinoObject* fresh = kit::FreshCurveObject(*doc, ref);
    if (!fresh) continue;
    ON_SimpleArray<CRhinoGripObject*> grips;
    const int n = fresh->GetGrips(grips);
    if (n < 1) continue;
    grips[0]->Select(true, true, true);
    c++;
    if (n > 1) {
      grips[n - 1]->Select(true, true, true);
      c++;
    }
  }
  RhinoApp().Print(kit::Text(L"%d個 points were selected.\n", L"%d個のポイントが選択されました。\n"), c);
  doc->Redraw();
  return CRhinoCommand::success;
}
