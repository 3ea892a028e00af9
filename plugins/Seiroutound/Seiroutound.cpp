// Seiroutound: selects every body that is not a sound solid facing out with
// a computable, non-negative volume, and prints how many it found. Escape
// stops the run, inside a body's measure too.
#include "kit/checks/metal_weights.h"
#include "kit/shell/shell.h"

class CCommandSeiroutound : public kit::ShellCommand {
 public:
  CCommandSeiroutound() : kit::ShellCommand("Seiroutound") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Seiroutound)

CRhinoCommand::result CCommandSeiroutound::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  kit::EscapeKeyWatcher watch(false);
  kit::StartBodyRun(watch, kit::kProblemCheckPromptJapanese);
  doc->UnselectAll();
  int problems = 0;
  const bool cancelled = kit::MeasureCandidateBodies(
      *doc, watch, nullptr, [&](CRhinoObject& body, const ON_Brep&, const RhinoBrepMeasure& m) {
        if (kit::ProblemBodyCheck(body, m)) problems++;
      });
  if (cancelled)
    kit::PrintBodyRunCancelled(true);
  RhinoApp().Print(kit::Text(L"\n %d objects have problems.\n", L"\n 問題のあるオブジェクトが %d個　見つかりました。\n"),
                   problems);
  doc->Redraw();
  return CRhinoCommand::success;
}
