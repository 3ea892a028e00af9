// Fikligeith: moves the picked control points of several objects a distance towards a target point, each object's points along one line from their own centre.
#include "kit/grips/grip_drag_moves.h"
#include "kit/shell/shell.h"

class CCommandFikligeith : public kit::ShellCommand {
 public:
  CCommandFikligeith() : kit::ShellCommand("Fikligeith") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunGripDragMove(*this, context);
  }
};

KIT_PLUGIN_SHELL(Fikligeith)
