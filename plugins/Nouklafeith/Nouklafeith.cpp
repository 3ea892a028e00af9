// Nouklafeith: capped domed cylinders on stone circles over one surface.
#include "kit/seat_solids.h"
#include "kit/shell.h"

class CCommandNouklafeith : public kit::ShellCommand {
 public:
  CCommandNouklafeith() : kit::ShellCommand("Nouklafeith") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Nouklafeith)

CRhinoCommand::result CCommandNouklafeith::RunCommand(const CRhinoCommandContext& context) {
  kit::CappedCylinderSpec spec;
  spec.base = kit::SolidBase::surface;
  spec.base_prompt_en = L"Select surface of polysurface to orient on";
  spec.base_prompt_ja = L"ベースとなるサーフェスを選択";
  return kit::RunCappedCylinders(*this, context, spec);
}
