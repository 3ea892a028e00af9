// Thogialuth: cone seat cutters on stone circles over a surface or
// polysurface.
#include "kit/stones/seat_solids.h"
#include "kit/shell/shell.h"

class CCommandThogialuth : public kit::ShellCommand {
 public:
  CCommandThogialuth() : kit::ShellCommand("Thogialuth") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Thogialuth)

CRhinoCommand::result CCommandThogialuth::RunCommand(const CRhinoCommandContext& context) {
  // The setup names a brep as the base and gives the base prompt in both languages, but the height
  // prompt and the balance-factor name in Japanese only. The cutters themselves are built by
  // RunConeSeatCutters.
  kit::ConeCutterSetup setup;
  setup.base = kit::SolidBase::brep;
  setup.base_prompt_en = L"Select surface or polysurface to orient on";
  setup.base_prompt_ja = L"ベースとなるサーフェス、またはポリサーフェスを選択";
  setup.hight_prompt_ja = L"円柱部分の高さを入力";
  setup.balance_name_ja = L"バランスファクター";
  return kit::RunConeSeatCutters(*this, context, setup);
}
