// Tiverk: swells or pinches a helix in world Z with a weight falling from the
// centre to the ends.
#include "kit/grips/helix_reshape.h"
#include "kit/shell/shell.h"

class CCommandTiverk : public kit::ShellCommand {
 public:
  CCommandTiverk() : kit::ShellCommand("Tiverk") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunHelixReshape(*this, context);
  }
};

KIT_PLUGIN_SHELL(Tiverk)
