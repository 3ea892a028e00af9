// Raineichalt: a faceted round brilliant on every picked stone circle,
// oriented on one surface.
#include "kit/shell/shell.h"
#include "kit/stones/stone_placing.h"

class CCommandRaineichalt : public kit::ShellCommand {
 public:
  CCommandRaineichalt() : kit::ShellCommand("Raineichalt") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Raineichalt)

CRhinoCommand::result CCommandRaineichalt::RunCommand(const CRhinoCommandContext& context) {
  return kit::RunBrilliantsOnCircles(*this, context, kit::SolidBase::surface);
}
