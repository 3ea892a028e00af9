// Fikoklel: moves the picked control points of several objects a distance towards the centre of all picked points, each object's points along one line from their own centre.
#include "kit/grips/grip_drag_moves.h"
#include "kit/shell/shell.h"

class CCommandFikoklel : public kit::ShellCommand {
 public:
  CCommandFikoklel() : kit::ShellCommand("Fikoklel") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunGripDragMove(*this, context);
  }
};

KIT_PLUGIN_SHELL(Fikoklel)
