// Keiriaram: moves picked control points along the surface normals by a typed or dragged distance, rings of neighbours following with a power fall-off.
#include "kit/grips/falloff.h"
#include "kit/shell/shell.h"

class CCommandKeiriaram : public kit::ShellCommand {
 public:
  CCommandKeiriaram() : kit::ShellCommand("Keiriaram") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunRingFalloffMove(*this, context);
  }
};

KIT_PLUGIN_SHELL(Keiriaram)
