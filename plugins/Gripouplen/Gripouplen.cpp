// Gripouplen: moves picked control points of one surface along the surface normal at each point by a typed or dragged distance.
#include "kit/grips/grip_normal_moves.h"
#include "kit/shell/shell.h"

class CCommandGripouplen : public kit::ShellCommand {
 public:
  CCommandGripouplen() : kit::ShellCommand("Gripouplen") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunGripNormalMove(*this, context);
  }
};

KIT_PLUGIN_SHELL(Gripouplen)
