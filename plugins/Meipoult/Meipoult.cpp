// Meipoult: adds a selected point on the curve or surface at the parameter
// of each picked control point.
#include "kit/grips/grip_frame.h"
#include "kit/shell/shell.h"

class CCommandMeipoult : public kit::ShellCommand {
 public:
  CCommandMeipoult() : kit::ShellCommand("Meipoult") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Meipoult)

CRhinoCommand::result CCommandMeipoult::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  const kit::TwoTexts prompt = {L"Select control points to show parameters",
                                L"パラメーター点を表示させるコントロールポイントを選択。コマンドヘルプは'H'キー。"};
  if (!kit::AskForGrips(go, prompt, this, 1, 0)) return CRhinoCommand::failure;
  CRhinoXformObjectList list;
  // The picked grips are gathered into the list. If none are added, the command reports nothing.
  if (list.AddObjects(go, true) < 1) return CRhinoCommand::nothing;

  for (const CRhinoGripObject* g : list.m_grips) {
    const CRhinoObject* owner = g ? g->Owner() : nullptr;
    if (!owner) continue;
    ON_3dPoint p = ON_3dPoint::UnsetPoint;
    // Curve grips give one curve parameter and brep grips give surface u and v. Any other owner
    // type, or a grip whose parameter can't be read, leaves p unset.
    if (owner->ObjectType() == ON::curve_object) {
      double t = 0;
      const ON_Curve* curve = CRhinoObjRef(owner).Curve();
      if (curve && g->GetCurveParameter(t)) p = curve->PointAt(t);
    } else if (owner->ObjectType() == ON::brep_object) {
      double u = 0, v = 0;
      const ON_Surface* srf = CRhinoObjRef(owner).Surface();
      if (srf && g->GetSurfaceParameters(u, v)) p = srf->PointAt(u, v);
    }
    // An unset point is invalid, so grips without a usable parameter add nothing.
    if (!p.IsValid()) continue;
    // Each added point is selected, so all the new points are left selected together.
    if (CRhinoObject* point = doc->AddPointObject(p)) point->Select(true, true, true);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
