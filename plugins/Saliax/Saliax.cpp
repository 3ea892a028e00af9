// Saliax: pulls picked control points of a surface onto a reference mesh, turn
// after turn, vertically, to the lowest or highest crossing, outward only.
#include "kit/grips/mesh_attach.h"
#include "kit/shell/shell.h"

class CCommandSaliax : public kit::ShellCommand {
 public:
  CCommandSaliax() : kit::ShellCommand("Saliax") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Saliax)

CRhinoCommand::result CCommandSaliax::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return kit::MeshAttachCommand(*this, *doc, kit::MeshMember::Saliax);
}
