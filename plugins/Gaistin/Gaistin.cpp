// Gaistin: selects the control points of picked surfaces that lie above a
// reference curve (each surface swapped for a fresh copy with its grips on).
#include "kit/curves/curve_point_tools.h"
#include "kit/grips/grip_selection.h"
#include "kit/grips/grip_swaps.h"

// Asks for one reference curve and a set of surfaces. For each picked surface with exactly one
// face, it adds a copy with its grips on and selects every grip of that copy that kit::AboveCurve
// places above the curve. Any pick with no face or with more than one face is reported as a
// polysurface and skipped. A count of selected points is printed per surface, and the view is
// redrawn once at the end.
class CCommandGaistin : public kit::ShellCommand {
 public:
  CCommandGaistin() : kit::ShellCommand("Gaistin") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Gaistin)

CRhinoCommand::result CCommandGaistin::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  kit::CurveAndSurfaces pick;
  const CRhinoCommand::result r = kit::AskCurveAndSurfaces(*this, pick);
  // A cancel or any other non-success result from the prompt is passed back unchanged.
  if (r != CRhinoCommand::success) return r;

  for (const CRhinoObjRef& ref : pick.surfaces) {
    RhinoApp().SetCommandPrompt(
        kit::Text(L"Seeking............................\n", L"検出しています............................\n"));
    const ON_Brep* brep = ref.Brep();
    if (!brep || brep->FaceCount() != 1) {
      kit::PrintText({L"Error!!!Polysurface was selected.", L"Error!!!ポリサーフェスは選択できません。"});
      continue;
    }
    // Grips are read from the added copy, so the selection lands on the copy and not on the picked
    // surface.
    CRhinoObject* copy = kit::FreshGripCopyAdd(*doc, ref.Object(), false, true);
    if (!copy) continue;
    ON_SimpleArray<CRhinoGripObject*> grips;
    copy->GetGrips(grips);
    // Reset for each surface, so each printed count covers only that surface's copy.
    int n = 0;
    for (CRhinoGripObject* g : grips)
      if (kit::AboveCurve(*pick.curve, g->Point().point)) {
        kit::SelectGrip(g);
        n++;
      }
    RhinoApp().Print(kit::Text(L"%d control points were selected.\n", L"%d個のコントロールポイントを選択しました\n"), n);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
