// Chiaploult: picked control points of curves dragged over a base surface
// (or, with the Selection toggle off, a polysurface): the first picked point
// lands where the user clicks, the others move by the same offset, or the
// "d" key deletes them; pass after pass until the grip prompt ends.
#include <memory>

#include "kit/curves/curve_point_drag.h"
#include "kit/shell/shell.h"

class CCommandChiaploult : public kit::ShellCommand {
 public:
  CCommandChiaploult() : kit::ShellCommand("Chiaploult") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Chiaploult)

CRhinoCommand::result CCommandChiaploult::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  // The base: a surface (a face), or with the toggle off any surface or
  // polysurface. With SurfaceOnly on any typed text opens the help page.
  const bool japanese = kit::IsJapanese();
  bool surface_only = true;
  CRhinoObjRef picked;
  for (;;) {
    CRhinoGetObject go;
    go.SetCommandPrompt(kit::Text(L"Select surface or polysurface to attach to",
                                  L"リファレンスとなるサーフェス、または、ポリサーフェスを選択。コマンドヘルプは'H'キー。"));
    go.SetGeometryFilter(surface_only ? ON::surface_object : ON::surface_object | ON::polysrf_filter);
    go.AcceptString(true);
    go.AddCommandOptionToggle(
        japanese ? CRhinoCommandOptionName(L"Selection", L"ベースとなるオブジェクト") : RHCMDOPTNAME("Selection"),
        japanese ? CRhinoCommandOptionValue(L"Poly_enable", L"ポリサーフェスも選択") : RHCMDOPTVALUE("PolysurfaceEnable"),
        japanese ? CRhinoCommandOptionValue(L"Surface", L"限定したサーフェスを選択") : RHCMDOPTVALUE("SurfaceOnly"),
        surface_only, &surface_only);
    const CRhinoGet::result r = go.GetObjects(1, 1);
    if (r == CRhinoGet::option) continue;
    if (r == CRhinoGet::string) {
      kit::Deliverable any_text = Info();
      if (surface_only) any_text.help_letter = kit::kAnyTextHelp;
      kit::HelpKeyLaunch(any_text, go.String());
      continue;
    }
    if (go.CommandResult() != CRhinoCommand::success || r != CRhinoGet::object || go.ObjectCount() < 1)
      return CRhinoCommand::failure;
    picked = go.Object(0);
    break;
  }
  if (CRhinoObject* o = const_cast<CRhinoObject*>(picked.Object())) o->Select(false);
  std::unique_ptr<ON_Brep> base;
  if (surface_only)
    base.reset(picked.Face() ? picked.Face()->BrepForm() : nullptr);
  else
    base.reset(picked.Brep() ? picked.Brep()->Duplicate() : nullptr);
  if (!base) return CRhinoCommand::failure;
  doc->Redraw();

  kit::CurveDragBase drag;
  drag.brep = base.get();
  const kit::CurveDragTexts texts = {
      {L"Select curve control points", L"曲線のコントロールポイントを選択"},
      {L"Don't drag,select control points,then move mouse and click.To delete control points,press 'D'key",
       L"移動するコントロールポイントを選択後、マウスを移動してクリック、コントロールポイントの削除はＤキー"},
      {L"Error!!!Non-curve control points are selected.\n", L"Error!!!曲線以外のコントロールポイントが選ばれています。\n"}};
  return kit::CurvePointDragLoop(*doc, drag, texts);
}
