// Zianepourk: labels every control point of the picked surfaces with its
// running index, each surface from 0; no dot is selected.
#include "kit/grips/grip_tools.h"
#include "kit/shell/help_prompt.h"
#include "kit/shell/shell.h"

class CCommandZianepourk : public kit::ShellCommand {
 public:
  CCommandZianepourk() : kit::ShellCommand("Zianepourk") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Zianepourk)

CRhinoCommand::result CCommandZianepourk::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetCommandPrompt(kit::Text(L"Select surfaces to show numbers of control points",
                                L"コントロールポイントのナンバーを表示するサーフェスを選択。コマンドヘルプは'H'キー。"));
  go.SetGeometryFilter(ON::surface_object);
  if (!kit::GetObjectsWithHelpKey(go, *this, 1, 0)) return CRhinoCommand::failure;

  bool failed = false;
  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Surface* surface = go.Object(i).Surface();
    if (!surface) return CRhinoCommand::failure;  // dots of earlier surfaces stay
    doc->UnselectAll();
    if (kit::ControlPointIndexDots(*doc, *surface, {}) < 0) failed = true;
  }
  doc->Redraw();
  return failed ? CRhinoCommand::failure : CRhinoCommand::success;
}
