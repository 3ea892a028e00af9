// Bratotand: a faceted round brilliant on every picked stone circle, oriented
// on a surface or polysurface.
#include "kit/shell/shell.h"
#include "kit/stones/stone_placing.h"

class CCommandBratotand : public kit::ShellCommand {
 public:
  CCommandBratotand() : kit::ShellCommand("Bratotand") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Bratotand)

CRhinoCommand::result CCommandBratotand::RunCommand(const CRhinoCommandContext& context) {
  return kit::RunBrilliantsOnCircles(*this, context, kit::SolidBase::brep);
}
