// Triathogeim: moves each picked control point a distance towards the centre of the picked points of its own object.
#include "kit/grips/grip_drag_moves.h"
#include "kit/shell/shell.h"

class CCommandTriathogeim : public kit::ShellCommand {
 public:
  CCommandTriathogeim() : kit::ShellCommand("Triathogeim") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunGripDragMove(*this, context);
  }
};

KIT_PLUGIN_SHELL(Triathogeim)
