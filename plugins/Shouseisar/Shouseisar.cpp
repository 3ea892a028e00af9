// Shouseisar: swells or pinches a helix in world Z with a tent-shaped weight of X
// (largest half-way to the ends).
#include "kit/grips/helix_reshape.h"
#include "kit/shell/shell.h"

class CCommandShouseisar : public kit::ShellCommand {
 public:
  CCommandShouseisar() : kit::ShellCommand("Shouseisar") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunHelixReshape(*this, context);
  }
};

KIT_PLUGIN_SHELL(Shouseisar)
