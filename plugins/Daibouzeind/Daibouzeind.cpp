// Daibouzeind: rebuilds a control surface to new degrees and point counts
// from its rest shape and captures its objects again.
#include "kit/grips/morph_controls.h"
#include "kit/shell/shell.h"

class CCommandDaibouzeind : public kit::ShellCommand {
 public:
  CCommandDaibouzeind() : kit::ShellCommand("Daibouzeind") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::MorphControlRebuild(*this, context, kit::RebuildKind::Surface);
  }
};

KIT_PLUGIN_SHELL(Daibouzeind)
