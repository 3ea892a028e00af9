// Plifeistalt: rebuilds a control curve to a new degree and point count and
// captures its objects again.
#include "kit/grips/morph_controls.h"
#include "kit/shell/shell.h"

class CCommandPlifeistalt : public kit::ShellCommand {
 public:
  CCommandPlifeistalt() : kit::ShellCommand("Plifeistalt") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::MorphControlRebuild(*this, context, kit::RebuildKind::Curve);
  }
};

KIT_PLUGIN_SHELL(Plifeistalt)
