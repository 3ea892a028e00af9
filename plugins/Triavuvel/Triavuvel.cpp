// Triavuvel: moves every picked control point a distance towards a target point.
#include "kit/grips/grip_drag_moves.h"
#include "kit/shell/shell.h"

class CCommandTriavuvel : public kit::ShellCommand {
 public:
  CCommandTriavuvel() : kit::ShellCommand("Triavuvel") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunGripDragMove(*this, context);
  }
};

KIT_PLUGIN_SHELL(Triavuvel)
