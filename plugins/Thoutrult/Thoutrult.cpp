// Thoutrult: weighs the selected bodies in four alloys, leaving the weights
// as text dots beside each body; bodies that cannot be weighed are marked.
// Escape stops the run between two bodies.
#include "kit/checks/metal_weights.h"
#include "kit/shell/shell.h"

class CCommandThoutrult : public kit::ShellCommand {
 public:
  CCommandThoutrult() : kit::ShellCommand("Thoutrult") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Thoutrult)

CRhinoCommand::result CCommandThoutrult::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  kit::EscapeKeyWatcher watch(false);
  kit::StartBodyRun(watch, kit::kWeighingPromptJapanese);
  int counted = 0;
  const bool cancelled = kit::WalkCandidateBodies(*doc, watch, [&](CRhinoObject& body) {
    if (!body.IsSelected()) return;
    counted++;
    kit::MetalWeightDots(*doc, body, kit::kThoutrultWeightTexts);
  });
  if (cancelled) {
    kit::PrintBodyRunCancelled(false);
  } else if (counted == 0) {
    RhinoApp().Print(L"%ls", kit::Text(L"No Objects to check volume.",
                                       L"計測されるオブジェクトがなにも選択されていません。"));
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
