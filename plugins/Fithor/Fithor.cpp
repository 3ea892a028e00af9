// Fithor: pulls picked control points of a surface onto a reference mesh, turn
// after turn, along the surface normal after evening them out with their neighbours.
#include "kit/grips/mesh_attach.h"
#include "kit/shell/shell.h"

class CCommandFithor : public kit::ShellCommand {
 public:
  CCommandFithor() : kit::ShellCommand("Fithor") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Fithor)

CRhinoCommand::result CCommandFithor::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return kit::MeshAttachCommand(*this, *doc, kit::MeshMember::Fithor);
}
