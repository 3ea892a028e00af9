// Driagrachox: the flat cutting outline of a surface or polysurface seen
// along the construction plane, at the height of the outline's own centre.
#include "kit/curves/outline.h"

class CCommandDriagrachox : public kit::ShellCommand {
 public:
  CCommandDriagrachox() : kit::ShellCommand("Driagrachox") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunOutlineCommand(*this, context, true, L"サーフェス、またはポリサーフェスを選択。コマンドヘルプは'H'キー。");
  }
};

KIT_PLUGIN_SHELL(Driagrachox)
