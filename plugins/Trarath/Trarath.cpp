// Trarath: every control point of each picked surface tested for folds
// (a neighbour whose normal turns over against its own); the control
// points that fail are left selected with the grips on.
#include "kit/checks/fold_test.h"
#include "kit/grips/grip_selection.h"
#include "kit/grips/grip_swaps.h"

class CCommandTrarath : public kit::ShellCommand {
 public:
  CCommandTrarath() : kit::ShellCommand("Trarath") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Trarath)

CRhinoCommand::result CCommandTrarath::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  // The default threshold can be changed by AskForFoldCheck through the pointer.
  double t = kit::kFoldThreshold;
  CRhinoGetObject go;
  if (!kit::AskForFoldCheck(go, *this, ON::surface_object,
                            {L"Select surfaces to check", L"チェックするサーフェスを選択。コマンドヘルプは'H'キー。"}, &t))
    return CRhinoCommand::failure;

  for (int i = 0; i < go.ObjectCount(); i++) {
    RhinoApp().SetCommandPrompt(kit::kFoldDetecting.Get());
    const CRhinoObjRef& ref = go.Object(i);
    CRhinoObject* object = const_cast<CRhinoObject*>(ref.Object());
    const ON_Brep* brep = ref.Brep();
    // Only a one-face brep is tested. A polysurface or a face within one gets the message, and the
    // loop moves on to the next pick.
    if (!object || !brep || brep->FaceCount() != 1 || !brep->Face(0)->SurfaceOf()) {
      kit::PrintText({L"Error!!! Select single surface.", L"Error!!! ポリサーフェス内のサーフェスは選択できません。"});
      continue;
    }
    const ON_Surface& surface = *brep->Face(0)->SurfaceOf();
    // The object itself is deselected, so only its failing grips remain selected.
    object->Select(false);
    object->EnableGrips(true);
    ON_SimpleArray<CRhinoGripObject*> grips;
    if (object->GetGrips(grips) < 1) {
      kit::PrintText({L"Error!!! Surface was decomposed into polysurface.", L"Error!!!ポリサーフェスに分割されました。"});
      continue;
    }
    int n = 0;
    // Each grip is first deselected and then reselected only if the fold test fails, with n
    // counting those.
    for (CRhinoGripObject* g : grips) {
      kit::SelectGrip(g, false);
      if (kit::SurfaceFoldTest(surface, g, t)) {
        kit::SelectGrip(g, true);
        n++;
      }
    }
    if (n > 0) {
      RhinoApp().Print(kit::kFoldFound.Get(), n);
    } else {
      kit::PrintText(kit::kFoldNotFound);
      // Grips are turned off when no fold is found, so only surfaces with folds keep their grips
      // shown.
      object->EnableGrips(false);
    }
  }
  doc->Redraw();
  // Success is returned even if every pick was rejected.
  return CRhinoCommand::success;
}
