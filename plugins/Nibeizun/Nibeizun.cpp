// Nibeizun: weighs every body of the document in four alloys, leaving the
// weights as text dots beside each body; bodies that cannot be weighed are
// marked and selected. Escape stops the run, inside a body's measure too,
// keeping the dots of the bodies done.
#include "kit/checks/metal_weights.h"
#include "kit/shell/shell.h"

class CCommandNibeizun : public kit::ShellCommand {
 public:
  CCommandNibeizun() : kit::ShellCommand("Nibeizun") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Nibeizun)

CRhinoCommand::result CCommandNibeizun::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  kit::EscapeKeyWatcher watch(false);
  kit::StartBodyRun(watch, kit::kWeighingPromptJapanese);
  doc->UnselectAll();
  const bool cancelled = kit::MeasureCandidateBodies(
      *doc, watch, nullptr, [&](CRhinoObject& body, const ON_Brep& brep, const RhinoBrepMeasure& m) {
        kit::MetalWeightDots(*doc, body, brep, m, kit::kNibeizunWeightTexts);
      });
  if (cancelled)
    kit::PrintBodyRunCancelled(true);
  doc->Redraw();
  return CRhinoCommand::success;
}
