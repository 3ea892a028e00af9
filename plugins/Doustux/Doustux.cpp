// Doustux: stretches a helix along world X, most at the centre and not at all
// at the ends; control points within 0.1 of the centre stay put.
#include "kit/grips/helix_reshape.h"
#include "kit/shell/shell.h"

class CCommandDoustux : public kit::ShellCommand {
 public:
  CCommandDoustux() : kit::ShellCommand("Doustux") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunHelixReshape(*this, context);
  }
};

KIT_PLUGIN_SHELL(Doustux)
