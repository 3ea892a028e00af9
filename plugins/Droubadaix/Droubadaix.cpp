// Droubadaix: turns the control-point rows round one core point about their own axes, less and less with row distance.
#include "kit/grips/falloff.h"
#include "kit/shell/shell.h"

class CCommandDroubadaix : public kit::ShellCommand {
 public:
  CCommandDroubadaix() : kit::ShellCommand("Droubadaix") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunRowFalloffEdit(*this, context);
  }
};

KIT_PLUGIN_SHELL(Droubadaix)
