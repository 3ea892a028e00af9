// Zugeifil: round-headed prong cylinders on stone circles over a surface or
// polysurface.
#include "kit/stones/seat_solids.h"
#include "kit/shell/shell.h"

class CCommandZugeifil : public kit::ShellCommand {
 public:
  CCommandZugeifil() : kit::ShellCommand("Zugeifil") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Zugeifil)

CRhinoCommand::result CCommandZugeifil::RunCommand(const CRhinoCommandContext& context) {
  // Only the base kind and its two prompts, English and Japanese, are set here; every other field
  // of the setup keeps its default from kit::ProngSetup.
  kit::ProngSetup setup;
  setup.base = kit::SolidBase::brep;
  setup.base_prompt_en = L"Select base surface or polysurface";
  setup.base_prompt_ja = L"ベースとなるサーフェス、またはポリサーフェスを選択";
  return kit::RunRoundHeadedProngs(*this, context, setup);
}
