// Sustomour: a pyramid seat cutter of a set height on every picked stone
// circle over one surface.
#include "kit/shell/shell.h"
#include "kit/stones/stone_placing.h"

class CCommandSustomour : public kit::ShellCommand {
 public:
  CCommandSustomour() : kit::ShellCommand("Sustomour") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Sustomour)

CRhinoCommand::result CCommandSustomour::RunCommand(const CRhinoCommandContext& context) {
  kit::PyramidCuttersSetup setup;
  setup.base = kit::SolidBase::surface;
  setup.wall_probe = false;
  setup.even_sides = false;  // an odd count stays as typed; the cutter rounds it up
  setup.circle_prompt_ja = L"六角錐を押し出す円を選択。コマンドヘルプは'J'キー。";
  return kit::RunPyramidCutters(*this, context, setup);
}
