// Thedous: labels every control point of the surfaces that own the picked
// control points with its running index, and selects the dots that sit on
// the picked control points.
#include "kit/grips/grip_tools.h"
#include "kit/shell/shell.h"

class CCommandThedous : public kit::ShellCommand {
 public:
  CCommandThedous() : kit::ShellCommand("Thedous") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Thedous)

CRhinoCommand::result CCommandThedous::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  const kit::TwoTexts prompt = {L"Select surface control points to show numbers",
                                L"ナンバーを表示するサーフェスのコントロールポイントを選択。コマンドヘルプは'H'キー。"};
  if (!kit::AskForGrips(go, prompt, this, 1, 0)) return CRhinoCommand::failure;
  CRhinoXformObjectList list;
  if (list.AddObjects(go, true) < 1) return CRhinoCommand::nothing;
  std::vector<ON_3dPoint> picked;
  for (const CRhinoGripObject* g : list.m_grips) picked.push_back(g->Point().point);

  bool failed = false;
  for (CRhinoObject* owner : list.m_grip_owners) {
    const ON_Surface* surface = CRhinoObjRef(owner).Surface();
    if (!surface) return CRhinoCommand::nothing;  // dots of earlier owners stay
    if (kit::ControlPointIndexDots(*doc, *surface, picked) < 0) failed = true;
  }
  doc->Redraw();
  return failed ? CRhinoCommand::failure : CRhinoCommand::success;
}
