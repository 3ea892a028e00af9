// Gefagriam: capped domed cylinders on stone circles over a surface or
// polysurface.
#include "kit/stones/seat_solids.h"
#include "kit/shell/shell.h"

// Runs the shared capped-cylinder routine with a brep base, so the cylinders are oriented on a
// picked surface or polysurface. Only the base kind and its two prompts are set here.
class CCommandGefagriam : public kit::ShellCommand {
 public:
  CCommandGefagriam() : kit::ShellCommand("Gefagriam") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Gefagriam)

CRhinoCommand::result CCommandGefagriam::RunCommand(const CRhinoCommandContext& context) {
  kit::CappedCylinderSetup setup;
  setup.base = kit::SolidBase::brep;
  setup.base_prompt_en = L"Select surface of polysurface to orient on";
  setup.base_prompt_ja = L"ベースとなるサーフェス、またはポリサーフェスを選択";
  // Whatever result the shared routine returns is returned as it is.
  return kit::RunCappedCylinders(*this, context, setup);
}
