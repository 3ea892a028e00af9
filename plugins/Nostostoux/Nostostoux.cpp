// Nostostoux: selects every control point of one picked surface except those on the
// edges of the net for the chosen direction (U, V or both), and unselects those.
#include "kit/grips/edge_selection.h"

class CCommandNostostoux : public kit::ShellCommand {
 public:
  CCommandNostostoux() : kit::ShellCommand("Nostostoux") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Nostostoux)

CRhinoCommand::result CCommandNostostoux::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return kit::EdgeGripSelection(*this, *doc, kit::EdgeRule::AllButEdges, L"ＵＶ方向");
}
