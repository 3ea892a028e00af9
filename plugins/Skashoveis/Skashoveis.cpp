// Skashoveis: moves picked control points of one surface along their mean surface normal by a typed or dragged distance.
#include "kit/grips/grip_normal_moves.h"
#include "kit/shell/shell.h"

class CCommandSkashoveis : public kit::ShellCommand {
 public:
  CCommandSkashoveis() : kit::ShellCommand("Skashoveis") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunGripNormalMove(*this, context);
  }
};

KIT_PLUGIN_SHELL(Skashoveis)
