// Stiazox: pulls picked control points of a surface onto a reference surface
// or polysurface, turn after turn, along the surface normal at each control
// point's own surface parameters.
#include "kit/shell/shell.h"
#include "kit/grips/surface_attach.h"

class CCommandStiazox : public kit::ShellCommand {
 public:
  CCommandStiazox() : kit::ShellCommand("Stiazox") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Stiazox)

CRhinoCommand::result CCommandStiazox::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return kit::SurfaceAttachCommand(*this, *doc, kit::AttachSurfacePoint::GripParameters);
}
