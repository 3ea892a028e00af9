// Tiazouklil: pulls picked control points of a surface onto a reference mesh, turn
// after turn, along the blend of their offset and the surface normal, a set ratio of the way each turn.
#include "kit/grips/mesh_attach.h"
#include "kit/shell/shell.h"

class CCommandTiazouklil : public kit::ShellCommand {
 public:
  CCommandTiazouklil() : kit::ShellCommand("Tiazouklil") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Tiazouklil)

CRhinoCommand::result CCommandTiazouklil::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return kit::MeshAttachCommand(*this, *doc, kit::MeshMember::Tiazouklil);
}
