// Rodrix: picked control points of curves dragged over a mesh: the first
// picked point lands where the user clicks on the mesh, the others move by
// the same offset, or the "d" key deletes them; pass after pass until the
// grip prompt ends.
#include "kit/curves/curve_point_drag.h"
#include "kit/shell/help_prompt.h"
#include "kit/shell/shell.h"

class CCommandRodrix : public kit::ShellCommand {
 public:
  CCommandRodrix() : kit::ShellCommand("Rodrix") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Rodrix)

CRhinoCommand::result CCommandRodrix::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetCommandPrompt(kit::Text(L"Select mesh", L"メッシュを選択。コマンドヘルプは'H'キー。"));
  go.SetGeometryFilter(ON::mesh_object);
  if (!kit::GetObjectsWithHelpKey(go, *this, 1, 1) || go.ObjectCount() < 1) return CRhinoCommand::failure;
  const CRhinoObjRef picked = go.Object(0);
  const ON_Mesh* mesh = picked.Mesh();
  if (!mesh) return CRhinoCommand::failure;
  if (CRhinoObject* o = const_cast<CRhinoObject*>(picked.Object())) o->Select(false);
  doc->Redraw();

  kit::CurveDragBase drag;
  drag.mesh = mesh;
  const kit::CurveDragTexts texts = {
      {L"Select curve control point", L"曲線のコントロールポイントを選択"},
      {L"Move mouse and click.Press 'D'key to delete previous point", L"マウスを移動してクリック、点の削除は'D'キー"},
      {L"Error!!! Non-curve control points were selected.\n", L"Error!!!曲線以外のコントロールポイントが選ばれています。\n"}};
  return kit::CurvePointDragLoop(*doc, drag, texts);
}
