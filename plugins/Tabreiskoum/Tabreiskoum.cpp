// Tabreiskoum: moves every picked control point a distance towards the centre of all picked points.
#include "kit/grips/grip_drag_moves.h"
#include "kit/shell/shell.h"

class CCommandTabreiskoum : public kit::ShellCommand {
 public:
  CCommandTabreiskoum() : kit::ShellCommand("Tabreiskoum") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    return kit::RunGripDragMove(*this, context);
  }
};

KIT_PLUGIN_SHELL(Tabreiskoum)
