// Teistaifux: round-headed prong cylinders on stone circles over one surface.
#include "kit/stones/seat_solids.h"
#include "kit/shell/shell.h"

class CCommandTeistaifux : public kit::ShellCommand {
 public:
  CCommandTeistaifux() : kit::ShellCommand("Teistaifux") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Teistaifux)

CRhinoCommand::result CCommandTeistaifux::RunCommand(const CRhinoCommandContext& context) {
  // The shared prong routine does the picking and building; this setup only chooses a surface base
  // and its two prompts.
  kit::ProngSetup setup;
  setup.base = kit::SolidBase::surface;
  setup.base_prompt_en = L"Select base surface";
  setup.base_prompt_ja = L"ベースとなるサーフェスを選択";
  return kit::RunRoundHeadedProngs(*this, context, setup);
}
