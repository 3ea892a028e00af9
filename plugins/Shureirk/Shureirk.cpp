// Shureirk: pulls picked control points of a surface onto a reference mesh, turn
// after turn, along normals averaged with their neighbours', after evening them out.
#include "kit/grips/mesh_attach.h"
#include "kit/shell/shell.h"

class CCommandShureirk : public kit::ShellCommand {
 public:
  CCommandShureirk() : kit::ShellCommand("Shureirk") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Shureirk)

CRhinoCommand::result CCommandShureirk::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return kit::MeshAttachCommand(*this, *doc, kit::MeshMember::Shureirk);
}
