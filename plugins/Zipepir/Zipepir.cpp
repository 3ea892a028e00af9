// Zipepir: pulls picked control points of a surface onto a reference mesh, turn
// after turn, to the mesh's closest point.
#include "kit/grips/mesh_attach.h"
#include "kit/shell/shell.h"

class CCommandZipepir : public kit::ShellCommand {
 public:
  CCommandZipepir() : kit::ShellCommand("Zipepir") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Zipepir)

CRhinoCommand::result CCommandZipepir::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return kit::MeshAttachCommand(*this, *doc, kit::MeshMember::Zipepir);
}
