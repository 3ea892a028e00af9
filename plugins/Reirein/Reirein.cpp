// Reirein: moves every picked control point onto the ring-size cylinder
// (widened by the flow distance), the first and last rows onto the ring size
// itself.
#include "kit/grips/ring_fit.h"
#include "kit/shell/shell.h"

class CCommandReirein : public kit::ShellCommand {
 public:
  CCommandReirein() : kit::ShellCommand("Reirein") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunRingFit(*this, context);
  }
};

KIT_PLUGIN_SHELL(Reirein)
