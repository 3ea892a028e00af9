// Dreitrias: swells or pinches a helix in world Y with a weight falling from the
// centre to the ends, about the centre or the top side.
#include "kit/grips/helix_reshape.h"
#include "kit/shell/shell.h"

class CCommandDreitrias : public kit::ShellCommand {
 public:
  CCommandDreitrias() : kit::ShellCommand("Dreitrias") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunHelixReshape(*this, context);
  }
};

KIT_PLUGIN_SHELL(Dreitrias)
