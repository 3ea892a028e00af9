// Brinoudound: scales the control-point rows round one core point about their own centres, less and less with row distance.
#include "kit/grips/falloff.h"
#include "kit/shell/shell.h"

class CCommandBrinoudound : public kit::ShellCommand {
 public:
  CCommandBrinoudound() : kit::ShellCommand("Brinoudound") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunRowFalloffEdit(*this, context);
  }
};

KIT_PLUGIN_SHELL(Brinoudound)
