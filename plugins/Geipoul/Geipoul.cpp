// Geipoul: the picked control points of one surface tested for folds (a
// neighbour whose normal turns over against their own); those that fail
// stay selected, the other picked ones are unselected.
#include "kit/checks/fold_test.h"
#include "kit/grips/grip_selection.h"
#include "kit/grips/grip_swaps.h"

// Asks for control points together with a fold threshold t, which starts at kit::kFoldThreshold
// and is passed by pointer so the prompt can change it. The picks go into a transform list, which
// must hold at least one grip from exactly one brep-owned surface. Each grip is then tested by
// kit::SurfaceFoldTest against that surface with t, and its selection is set to the test result.
// Failures are counted in k and reported, or a not-found message is printed.
class CCommandGeipoul : public kit::ShellCommand {
 public:
  CCommandGeipoul() : kit::ShellCommand("Geipoul") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Geipoul)

CRhinoCommand::result CCommandGeipoul::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  double t = kit::kFoldThreshold;
  CRhinoGetObject go;
  if (!kit::AskForFoldCheck(go, *this, ON::grip_object,
                            {L"Select surface control points to check",
                             L"チェックするコントロールポイントを選択。コマンドヘルプは'H'キー。"},
                            &t))
    return CRhinoCommand::failure;
  CRhinoXformObjectList list;
  list.AddObjects(go, true);
  // An empty pick fails here, before the owner and surface checks.
  if (list.GripCount() < 1) return CRhinoCommand::failure;
  if (list.GripOwnerCount() > 1) {
    kit::PrintText(kit::kPluralOwnersMessage);
    return CRhinoCommand::failure;
  }
  const CRhinoObject* owner = list.m_grip_owners[0];
  // Only a brep owner yields a surface; any other owner type leaves null and takes the error path
  // below.
  const ON_Surface* surface = owner->ObjectType() == ON::brep_object ? CRhinoObjRef(owner).Surface() : nullptr;
  if (!surface) {
    kit::PrintText({L"Non-surface control points were selected.",
                    L"サーフェス以外のオブジェクトのコントロールポイントが選ばれています"});
    return CRhinoCommand::failure;
  }
  RhinoApp().SetCommandPrompt(kit::kFoldDetecting.Get());
  int k = 0;
  for (CRhinoGripObject* g : list.m_grips) {
    const bool folds = kit::SurfaceFoldTest(*surface, g, t);
    // The grip's selection follows the result: a fold keeps it selected and a pass unselects it.
    kit::SelectGrip(g, folds);
    k += folds ? 1 : 0;
  }
  // With k at 3, the found-message format receives 3; with 0, the fixed not-found text is printed
  // instead.
  if (k > 0)
    RhinoApp().Print(kit::kFoldFound.Get(), k);
  else
    kit::PrintText(kit::kFoldNotFound);
  doc->Redraw();
  return CRhinoCommand::success;
}
