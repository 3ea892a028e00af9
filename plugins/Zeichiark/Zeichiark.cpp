// Zeichiark: swells or pinches a helix in world Y and Z with a weight falling from
// the centre to the ends, about the centre or the top side.
#include "kit/grips/helix_reshape.h"
#include "kit/shell/shell.h"

class CCommandZeichiark : public kit::ShellCommand {
 public:
  CCommandZeichiark() : kit::ShellCommand("Zeichiark") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunHelixReshape(*this, context);
  }
};

KIT_PLUGIN_SHELL(Zeichiark)
