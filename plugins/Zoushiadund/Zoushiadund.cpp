// Zoushiadund: a lens-shaped tube between two rails: two copies of the rails'
// average curve pushed off a base surface to either side, lofted closed with
// the rails; the copies and a cross-section curve stay in the document.
#include "kit/sweeps/mid_curve_parts.h"

class CCommandZoushiadund : public kit::ShellCommand {
 public:
  CCommandZoushiadund() : kit::ShellCommand("Zoushiadund") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Zoushiadund)

CRhinoCommand::result CCommandZoushiadund::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return kit::RunMidCurvePart(*this, *doc, kit::ZoushiadundStyle());
}
