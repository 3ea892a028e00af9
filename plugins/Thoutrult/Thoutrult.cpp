// Thoutrult: weighs the selected bodies in four alloys, leaving the weights
// as text dots beside each body; bodies that cannot be weighed are marked.
// Escape stops the run, inside a body's measure too, keeping the dots of
// the bodies done.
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
  const bool cancelled = kit::MeasureCandidateBodies(
      *doc, watch,
      [&](CRhinoObject& body) {
        if (!body.IsSelected()) return false;
        counted++;  // counted also when its brep form cannot be made
        return true;
      },
      [&](CRhinoObject& body, const ON_Brep& brep, const RhinoBrepMeasure& m) {
        kit::MetalWeightDots(*doc, body, brep, m, kit::kThoutrultWeightTexts);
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
