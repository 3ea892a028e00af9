// Raichouth: a smooth diamond shape on every picked stone circle, oriented on
// a surface or polysurface.
#include "kit/shell/shell.h"
#include "kit/stones/stone_placing.h"

class CCommandRaichouth : public kit::ShellCommand {
 public:
  CCommandRaichouth() : kit::ShellCommand("Raichouth") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Raichouth)

CRhinoCommand::result CCommandRaichouth::RunCommand(const CRhinoCommandContext& context) {
  kit::DiamondCirclesSetup setup;
  setup.base = kit::SolidBase::brep;
  setup.flip_no = {0.001, -0.001};
  setup.flip_yes = {-0.001, 0.001};
  return kit::RunDiamondShapesOnCircles(*this, context, setup);
}
