// Granath: moves picked control points of one surface along the normals of a reference surface by a typed or dragged distance.
#include "kit/grips/grip_normal_moves.h"
#include "kit/shell/shell.h"

class CCommandGranath : public kit::ShellCommand {
 public:
  CCommandGranath() : kit::ShellCommand("Granath") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunGripNormalMove(*this, context);
  }
};

KIT_PLUGIN_SHELL(Granath)
