// Chirageilt: moves the picked control points that lie inside the ring-size
// cylinder (widened by the flow distance) onto it; with RingType "Close" the
// first and last rows stop at the ring size itself.
#include "kit/grips/ring_fit.h"
#include "kit/shell/shell.h"

class CCommandChirageilt : public kit::ShellCommand {
 public:
  CCommandChirageilt() : kit::ShellCommand("Chirageilt") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunRingFit(*this, context);
  }
};

KIT_PLUGIN_SHELL(Chirageilt)
