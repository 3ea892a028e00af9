// Dipligroun: selects the control points of one picked surface that lie on the edges
// of the net for the chosen direction (U, V or both); the others stay as they were.
#include "kit/grips/edge_selection.h"

class CCommandDipligroun : public kit::ShellCommand {
 public:
  CCommandDipligroun() : kit::ShellCommand("Dipligroun") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Dipligroun)

CRhinoCommand::result CCommandDipligroun::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return kit::EdgeGripSelection(*this, *doc, kit::EdgeRule::OnlyEdges, L"UV方向");
}
