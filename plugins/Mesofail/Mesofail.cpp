// Mesofail: a pyramid seat cutter on every picked stone circle over a
// surface or polysurface, reaching through the part's wall and beyond it.
#include "kit/shell/shell.h"
#include "kit/stones/stone_placing.h"

class CCommandMesofail : public kit::ShellCommand {
 public:
  CCommandMesofail() : kit::ShellCommand("Mesofail") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Mesofail)

CRhinoCommand::result CCommandMesofail::RunCommand(const CRhinoCommandContext& context) {
  kit::PyramidCuttersSetup setup;
  setup.base = kit::SolidBase::brep;
  setup.wall_probe = true;
  setup.even_sides = true;
  setup.circle_prompt_ja = L"六角錐を押し出す円を選択。コマンドヘルプは'H'キー。";
  return kit::RunPyramidCutters(*this, context, setup);
}
