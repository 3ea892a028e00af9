// Control points above a reference curve, and the curve-then-surfaces prompts.
#include "kit/curves/curve_point_tools.h"

#include <memory>

#include "kit/shell/help_prompt.h"

namespace kit {

// True only when P lies strictly higher in z than the closest curve point. Equal heights, an
// invalid P or a failed closest-point search all give false.
bool AboveCurve(const ON_Curve& curve, const ON_3dPoint& P) {
  double t = 0.0;
  if (!P.IsValid() || !curve.GetClosestPoint(P, &t)) return false;
  return P.z > curve.PointAt(t).z;
}

// Typed text during the curve pick goes to HelpKey and the prompt repeats. Any other non-object
// result returns failure, whereas the surface step returns the getter's own CommandResult.
CRhinoCommand::result AskCurveAndSurfaces(const ShellCommand& command, CurveAndSurfaces& out) {
  CRhinoGetObject gc;
  gc.SetCommandPrompt(Text(L"Select reference curve", L"リファレンス曲線を選択。コマンドヘルプは'H'キー。"));
  gc.SetGeometryFilter(ON::curve_object);
  gc.AcceptString(true);
  for (;;) {
    const CRhinoGet::result r = gc.GetObjects(1, 1);
    if (r == CRhinoGet::string) {
      command.HelpKey(gc.String());
      continue;
    }
    if (r != CRhinoGet::object || gc.ObjectCount() < 1) return CRhinoCommand::failure;
    break;
  }
  out.curve = gc.Object(0).Curve();
  if (!out.curve) return CRhinoCommand::failure;

  CRhinoGetObject gs;
  gs.SetCommandPrompt(Text(L"Select surface", L"サーフェスを選択"));
  gs.SetGeometryFilter(ON::surface_object);
  if (gs.GetObjects(1, 0) != CRhinoGet::object) return gs.CommandResult();
  // Cleared only after the surface pick succeeded, so a cancel leaves the caller's old list.
  out.surfaces.clear();
  for (int i = 0; i < gs.ObjectCount(); i++) out.surfaces.push_back(gs.Object(i));
  return out.surfaces.empty() ? CRhinoCommand::nothing : CRhinoCommand::success;
}

// wire_only narrows the filter to wire curves. The caller's list is cleared and refilled only when
// at least one curve was picked.
bool AskForCurveList(const ShellCommand& command, const wchar_t* prompt, bool wire_only,
                     std::vector<CRhinoObjRef>& curves) {
  CRhinoGetObject go;
  go.SetCommandPrompt(prompt);
  go.SetGeometryFilter(ON::curve_object);
  if (wire_only) go.SetGeometryAttributeFilter(CRhinoGetObject::wire_curve);
  if (!GetObjectsWithHelpKey(go, command, 1, 0) || go.ObjectCount() < 1) return false;
  curves.clear();
  for (int i = 0; i < go.ObjectCount(); i++) curves.push_back(go.Object(i));
  return true;
}

// Puts a new curve object with a copy of the picked curve in place of the picked one. If the
// replace fails, the unique_ptr deletes the new object and null is returned. On success, grips are
// turned on for the returned object.
CRhinoObject* FreshCurveObject(CRhinoDoc& doc, const CRhinoObjRef& ref) {
  const CRhinoCurveObject* picked = dynamic_cast<const CRhinoCurveObject*>(ref.Object());
  const ON_Curve* curve = picked ? picked->Curve() : nullptr;
  if (!curve) return nullptr;
  auto fresh = std::make_unique<CRhinoCurveObject>();
  fresh->SetCurve(*curve);
  if (!fresh->Curve() || !doc.ReplaceObject(CRhinoObjRef(picked), fresh.get())) return nullptr;
  CRhinoObject* out = fresh.release();
  out->EnableGrips(true);
  return out;
}

}  // namespace kit
