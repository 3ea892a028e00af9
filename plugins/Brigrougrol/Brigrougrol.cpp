// Brigrougrol: pulls picked control points of a surface onto a reference mesh, turn
// after turn, along the surface normal at the surface point nearest each control point.
#include "kit/grips/mesh_attach.h"
#include "kit/shell/shell.h"

class CCommandBrigrougrol : public kit::ShellCommand {
 public:
  CCommandBrigrougrol() : kit::ShellCommand("Brigrougrol") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Brigrougrol)

CRhinoCommand::result CCommandBrigrougrol::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return kit::MeshAttachCommand(*this, *doc, kit::MeshMember::Brigrougrol);
}
