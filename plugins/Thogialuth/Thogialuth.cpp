// Thogialuth: cone seat cutters on stone circles over a surface or
// polysurface.
#include "kit/seat_solids.h"
#include "kit/shell.h"

class CCommandThogialuth : public kit::ShellCommand {
 public:
  CCommandThogialuth() : kit::ShellCommand("Thogialuth") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Thogialuth)

CRhinoCommand::result CCommandThogialuth::RunCommand(const CRhinoCommandContext& context) {
  kit::ConeCutterSpec spec;
  spec.base = kit::SolidBase::brep;
  spec.base_prompt_en = L"Select surface or polysurface to orient on";
  spec.base_prompt_ja = L"ベースとなるサーフェス、またはポリサーフェスを選択";
  spec.hight_prompt_ja = L"円柱部分の高さを入力";
  spec.balance_name_ja = L"バランスファクター";
  return kit::RunConeSeatCutters(*this, context, spec);
}
