// Grudrones: a closed part between two rails: one copy of the rails' average
// curve pushed off a base surface to one side, lofted closed with the rails.
#include "kit/sweeps/mid_curve_parts.h"

class CCommandGrudrones : public kit::ShellCommand {
 public:
  CCommandGrudrones() : kit::ShellCommand("Grudrones") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Grudrones)

CRhinoCommand::result CCommandGrudrones::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return kit::RunMidCurvePart(*this, *doc, kit::GrudronesStyle());
}
