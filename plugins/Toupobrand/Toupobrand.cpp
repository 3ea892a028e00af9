// Toupobrand: cone seat cutters on stone circles over one surface.
#include "kit/seat_solids.h"
#include "kit/shell.h"

class CCommandToupobrand : public kit::ShellCommand {
 public:
  CCommandToupobrand() : kit::ShellCommand("Toupobrand") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Toupobrand)

CRhinoCommand::result CCommandToupobrand::RunCommand(const CRhinoCommandContext& context) {
  kit::ConeCutterSpec spec;
  spec.base = kit::SolidBase::surface;
  spec.base_prompt_en = L"Select surface to orient on";
  spec.base_prompt_ja = L"ベースとなるサーフェスを選択";
  spec.hight_prompt_ja = L"円柱部分のの高さを入力";
  spec.balance_name_ja = L"バランスファクターｰ";
  return kit::RunConeSeatCutters(*this, context, spec);
}
