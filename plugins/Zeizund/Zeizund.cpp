// Zeizund: pulls picked control points of a surface onto a reference mesh, turn
// after turn, along the line from the mesh's nearest point towards its centroid.
#include "kit/grips/mesh_attach.h"
#include "kit/shell/shell.h"

class CCommandZeizund : public kit::ShellCommand {
 public:
  CCommandZeizund() : kit::ShellCommand("Zeizund") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Zeizund)

CRhinoCommand::result CCommandZeizund::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return kit::MeshAttachCommand(*this, *doc, kit::MeshMember::Zeizund);
}
