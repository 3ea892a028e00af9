// Nouklafeith: capped domed cylinders on stone circles over one surface.
#include "kit/stones/seat_solids.h"
#include "kit/shell/shell.h"

class CCommandNouklafeith : public kit::ShellCommand {
 public:
  CCommandNouklafeith() : kit::ShellCommand("Nouklafeith") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Nouklafeith)

CRhinoCommand::result CCommandNouklafeith::RunCommand(const CRhinoCommandContext& context) {
  // Only the base kind and its two prompts are set here; every other field keeps its default.
  kit::CappedCylinderSetup setup;
  setup.base = kit::SolidBase::surface;
  setup.base_prompt_en = L"Select surface of polysurface to orient on";
  setup.base_prompt_ja = L"ベースとなるサーフェスを選択";
  // Picking, building and the command result all come from kit::RunCappedCylinders, given the
  // command, context and setup.
  return kit::RunCappedCylinders(*this, context, setup);
}
