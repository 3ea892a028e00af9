// Stebiameirk: puts a straight control curve through each selected object
// along the normal of one base surface and captures the object.
#include "kit/grips/morph_controls.h"
#include "kit/shell/shell.h"

class CCommandStebiameirk : public kit::ShellCommand {
 public:
  CCommandStebiameirk() : kit::ShellCommand("Stebiameirk") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::StraightControlsOnBase(*this, context, kit::StraightBase::Surface);
  }
};

KIT_PLUGIN_SHELL(Stebiameirk)
