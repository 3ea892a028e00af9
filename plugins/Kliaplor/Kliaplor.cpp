// Kliaplor: puts a straight control curve through each selected object along
// the normal of a base surface or polysurface and captures the object.
#include "kit/grips/morph_controls.h"
#include "kit/shell/shell.h"

class CCommandKliaplor : public kit::ShellCommand {
 public:
  CCommandKliaplor() : kit::ShellCommand("Kliaplor") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::StraightControlsOnBase(*this, context, kit::StraightBase::SurfaceOrPolysurface);
  }
};

KIT_PLUGIN_SHELL(Kliaplor)
