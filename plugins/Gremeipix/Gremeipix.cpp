// Gremeipix: labels each picked control point of one surface with its index
// pair and marks the surface point at the control point's own parameters.
#include <algorithm>

#include "kit/grips/grip_tools.h"
#include "kit/shell/shell.h"

// Labels picked control points of one surface. For each grip, a text dot with its first CV index
// pair goes at the grip's location. When the grip reports surface parameters, a point is also
// added where the owner's NURBS form evaluates at them. Dots go into the active document when
// there is one, and points go into the command's document.
class CCommandGremeipix : public kit::ShellCommand {
 public:
  CCommandGremeipix() : kit::ShellCommand("Gremeipix") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Gremeipix)

CRhinoCommand::result CCommandGremeipix::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  // The dots may land in a different document from the points when an active document exists.
  CRhinoDoc* dots = RhinoApp().ActiveDoc() ? RhinoApp().ActiveDoc() : doc;
  if (!doc || !dots) return CRhinoCommand::failure;

  CRhinoGetObject go;
  const kit::TwoTexts prompt = {L"Select control points to display CVindex",
                                L"CVindexを表示するコントロールポイントを選択。コマンドヘルプは'H'キー。"};
  if (!kit::AskForGrips(go, prompt, this, 1, 0)) return CRhinoCommand::failure;
  CRhinoXformObjectList list;
  // No grips or no owner ends quietly with nothing rather than failure.
  if (list.AddObjects(go, true) < 1 || list.GripOwnerCount() < 1) return CRhinoCommand::nothing;

  // The surface is taken from the first owner before the plural-owner check, so an invalid first
  // surface fails without the plural message.
  const ON_Surface* surface = CRhinoObjRef(list.m_grip_owners[0]).Surface();
  if (!surface || !surface->IsValid()) return CRhinoCommand::failure;
  ON_NurbsSurface nurbs;
  if (!surface->GetNurbForm(nurbs, 0.0)) return CRhinoCommand::failure;
  if (list.GripOwnerCount() > 1) {
    RhinoApp().PrintText(ON_wString(kit::Text(L"Error!!! Control points of plural object were selected.",
                                              L"Error!!! ２つ以上のオブジェクトのコントロールポイントが選ばれています!!!"))
                             .ToUtf8());
    return CRhinoCommand::failure;
  }

  for (const CRhinoGripObject* g : list.m_grips) {
    ON_SimpleArray<ON_2dex> cvs;
    g->GetCVIndices(cvs);
    // A grip with no CV indices is labelled i=0 j=0.
    const ON_2dex ij = cvs.Count() ? cvs[0] : ON_2dex(0, 0);
    double u = 0, v = 0;
    if (g->GetSurfaceParameters(u, v)) doc->AddPointObject(nurbs.PointAt(u, v));
    ON_wString text;
    text.Format(L"i=%d j=%d", ij.i, ij.j);
    // Labels are cut to at most 20 characters; "i=3 j=12" has 8 and stays whole.
    text.SetLength(std::min(text.Length(), 20));
    kit::AddTextDot(*dots, g->Point().point, text);
  }
  // Only the command's document is redrawn, even when the dots went into the active one.
  doc->Redraw();
  return CRhinoCommand::success;
}
