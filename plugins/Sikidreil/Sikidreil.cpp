// Sikidreil: closes both ends of a surface. After the user picks one
// surface and confirms the U or V direction, the first and the last
// control-point row of that direction are each gathered onto their own
// centre. The picked object is replaced by an edited copy.
#include <memory>
#include <vector>

#include "kit/grips/row_edits.h"
#include "kit/grips/seam_twins.h"
#include "kit/shell/shell.h"
#include "kit/grips/uv_picker.h"

class CCommandSikidreil : public kit::ShellCommand {
 public:
  CCommandSikidreil() : kit::ShellCommand("Sikidreil") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Sikidreil)

namespace {

// Moves every grip of the row onto the row's centre (the mean of where the
// grips stand, a closed row's seam point stored twice taken once).
void GatherRow(const std::vector<CRhinoGripObject*>& row) {
  const std::vector<CRhinoGripObject*> once = kit::OncePerSeamPoint(row);
  if (once.empty()) return;
  ON_3dVector sum(0, 0, 0);
  for (const CRhinoGripObject* g : once) sum = sum + ON_3dVector(g->Point().point);
  const double n = (double)once.size();
  const ON_3dPoint centre(sum.x / n, sum.y / n, sum.z / n);
  for (CRhinoGripObject* g : row) g->MoveGrip(centre);
}

}  // namespace

CRhinoCommand::result CCommandSikidreil::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  for (;;) {
    go.ClearCommandOptions();
    go.SetGeometryFilter(ON::surface_object);
    go.AcceptString(true);
    go.SetCommandPrompt(kit::Text(L"Select surface to close both ends",
                                  L"両端をクローズするサーフェスを選択。コマンドヘルプは'H'キー。"));
    const CRhinoGet::result r = go.GetObjects(1, 1);
    if (r == CRhinoGet::string) {
      HelpKey(go.String());
      continue;
    }
    if (r != CRhinoGet::object || go.ObjectCount() < 1) return CRhinoCommand::failure;
    break;
  }
  const CRhinoObjRef ref = go.Object(0);
  CRhinoObject* picked = const_cast<CRhinoObject*>(ref.Object());
  if (!picked) return CRhinoCommand::failure;
  picked->Select(false, true, true, false);

  bool v = false;
  kit::DirectionPicker picker;
  picker.prompt = {L"Choose UorV direction", L"ＵＶ方向を確認"};
  picker.english_u = L"Direction=U";
  picker.english_v = L"Direction=V";
  kit::PickDirection(picker, ref.Surface(), &v);

  RhinoApp().SetCommandPrompt(kit::Text(
      L"Calculating.......................................................................................\n",
      L"計算しています.......................................................................................\n"));

  const ON_Brep* brep = ref.Brep();
  if (!brep || brep->FaceCount() != 1) {
    RhinoApp().Print(L"%ls", kit::Text(L"Error!!!Polysurface can not be selected.",
                                       L"Error!!!ポリサーフェスは選択できません。"));
    doc->Redraw();
    return CRhinoCommand::success;
  }
  ON_NurbsSurface ns;
  const ON_Surface* srf = brep->Face(0)->SurfaceOf();
  if (!srf || !srf->GetNurbForm(ns, 0.0)) return CRhinoCommand::failure;
  const int last = ns.CVCount(v ? 0 : 1) - 1;
  if (last < 2) {
    // Both end rows are the whole net: gathered, no surface would be left.
    RhinoApp().Print(L"%ls", kit::Text(L"Error!!! The surface has no control-point row between its two ends in this "
                                       L"direction: closing both ends would leave no surface.\n",
                                       L"Error!!! この方向では両端の間にコントロールポイントの列がありません。"
                                       L"両端をクローズするとサーフェスが残りません。\n"));
    doc->Redraw();
    return CRhinoCommand::nothing;
  }

  // The copy takes the picked object's place; its rows are then gathered.
  CRhinoObject* copy = picked->Duplicate();
  if (!copy || !doc->AddObject(copy)) {
    delete copy;
    return CRhinoCommand::failure;
  }
  doc->DeleteObject(picked, true, false);
  copy->EnableGrips(true);
  GatherRow(kit::RowGrips(copy, 0, v));
  GatherRow(kit::RowGrips(copy, last, v));
  bool replaced = false;
  if (copy->m_grips)
    if (CRhinoObject* built = copy->m_grips->NewObject()) {
      replaced = doc->ReplaceObject(CRhinoObjRef(copy), built);
      if (!replaced) delete built;
    }
  doc->Redraw();
  if (!replaced) {
    // The copy stays as the surface was: say so rather than end as if closed.
    RhinoApp().Print(L"%ls", kit::Text(L"Error!!! The surface could not be rebuilt with its ends closed.\n",
                                       L"Error!!! 両端をクローズしたサーフェスを作れませんでした。\n"));
    return CRhinoCommand::failure;
  }
  return CRhinoCommand::success;
}
