// Sikidreil: closes both ends of a surface. After the user picks one
// surface and confirms the U or V direction, the first and the last
// control-point row of that direction are each gathered onto their own
// centre. The picked object is replaced by an edited copy.
#include <memory>
#include <vector>

#include "kit/grips/row_edits.h"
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
// grips stand).
void GatherRow(const std::vector<CRhinoGripObject*>& row) {
  if (row.empty()) return;
  ON_3dVector sum(0, 0, 0);
  for (const CRhinoGripObject* g : row) sum = sum + ON_3dVector(g->Point().point);
  const ON_3dPoint centre(sum.x / row.size(), sum.y / row.size(), sum.z / row.size());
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
  if (copy->m_grips)
    if (CRhinoObject* built = copy->m_grips->NewObject()) {
      if (doc->ReplaceObject(CRhinoObjRef(copy), built))
        doc->Redraw();
      else
        delete built;
    }
  doc->Redraw();
  return CRhinoCommand::success;
}
