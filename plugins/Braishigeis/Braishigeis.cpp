// Braishigeis: a smooth diamond shape on every picked stone circle, oriented
// on one surface.
#include "kit/shell/shell.h"
#include "kit/stones/stone_placing.h"

class CCommandBraishigeis : public kit::ShellCommand {
 public:
  CCommandBraishigeis() : kit::ShellCommand("Braishigeis") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Braishigeis)

CRhinoCommand::result CCommandBraishigeis::RunCommand(const CRhinoCommandContext& context) {
  kit::DiamondCirclesSetup setup;
  setup.base = kit::SolidBase::surface;
  setup.flip_no = {0.001, -0.001};
  setup.flip_yes = {0.01, -0.01};
  return kit::RunDiamondShapesOnCircles(*this, context, setup);
}
