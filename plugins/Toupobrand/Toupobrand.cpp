// Toupobrand: cone seat cutters on stone circles over one surface.
#include "kit/stones/seat_solids.h"
#include "kit/shell/shell.h"

class CCommandToupobrand : public kit::ShellCommand {
 public:
  CCommandToupobrand() : kit::ShellCommand("Toupobrand") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Toupobrand)

CRhinoCommand::result CCommandToupobrand::RunCommand(const CRhinoCommandContext& context) {
  // Only the base kind and these texts are set here. Every other field keeps its ConeCutterSetup
  // default, and RunConeSeatCutters does all the asking and building.
  kit::ConeCutterSetup setup;
  setup.base = kit::SolidBase::surface;
  setup.base_prompt_en = L"Select surface to orient on";
  setup.base_prompt_ja = L"ベースとなるサーフェスを選択";
  setup.hight_prompt_ja = L"円柱部分のの高さを入力";
  setup.balance_name_ja = L"バランスファクターｰ";
  return kit::RunConeSeatCutters(*this, context, setup);
}
