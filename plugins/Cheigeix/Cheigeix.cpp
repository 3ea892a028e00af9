// Cheigeix: moves picked control points along the normals of a reference surface, rings of neighbours following with a power fall-off.
#include "kit/grips/falloff.h"
#include "kit/shell/shell.h"

class CCommandCheigeix : public kit::ShellCommand {
 public:
  CCommandCheigeix() : kit::ShellCommand("Cheigeix") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunRingFalloffMove(*this, context);
  }
};

KIT_PLUGIN_SHELL(Cheigeix)
