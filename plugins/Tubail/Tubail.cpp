// Tubail: capped domed cylinders whose depth follows the part's wall under
// each stone (LowerLength beyond the far side of the wall).
#include "kit/stones/seat_solids.h"
#include "kit/shell/shell.h"

class CCommandTubail : public kit::ShellCommand {
 public:
  CCommandTubail() : kit::ShellCommand("Tubail") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Tubail)

CRhinoCommand::result CCommandTubail::RunCommand(const CRhinoCommandContext& context) {
  kit::CappedCylinderSetup setup;
  setup.base = kit::SolidBase::brep;
  setup.base_prompt_en = L"Select surface of polysurface to orient on";
  setup.base_prompt_ja = L"ベースとなるサーフェス、またはポリサーフェスを選択";
  setup.wall_depth = true;
  return kit::RunCappedCylinders(*this, context, setup);
}
