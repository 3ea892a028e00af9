// Thiazoth: swells or pinches a helix in world Y with a tent-shaped weight of X
// (largest half-way to the ends), about the centre or the top side.
#include "kit/grips/helix_reshape.h"
#include "kit/shell/shell.h"

class CCommandThiazoth : public kit::ShellCommand {
 public:
  CCommandThiazoth() : kit::ShellCommand("Thiazoth") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunHelixReshape(*this, context);
  }
};

KIT_PLUGIN_SHELL(Thiazoth)
