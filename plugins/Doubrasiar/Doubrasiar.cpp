// Doubrasiar: pulls picked control points of a surface onto a reference mesh, turn
// after turn, to the mesh's closest point after evening them out in place.
#include "kit/grips/mesh_attach.h"
#include "kit/shell/shell.h"

class CCommandDoubrasiar : public kit::ShellCommand {
 public:
  CCommandDoubrasiar() : kit::ShellCommand("Doubrasiar") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Doubrasiar)

CRhinoCommand::result CCommandDoubrasiar::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return kit::MeshAttachCommand(*this, *doc, kit::MeshMember::Doubrasiar);
}
