// Fashiashelt: the cutting outline of a surface or polysurface seen along the
// construction plane, through the hits at their own heights; left selected.
#include "kit/curves/outline.h"

class CCommandFashiashelt : public kit::ShellCommand {
 public:
  CCommandFashiashelt() : kit::ShellCommand("Fashiashelt") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunOutlineCommand(*this, context, false, L"サーフェス、または、ポリサーフェスを選択。コマンドヘルプは'H'キー。");
  }
};

KIT_PLUGIN_SHELL(Fashiashelt)
