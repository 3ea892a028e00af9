// Toupouplirk: pulls picked control points of a surface onto a reference
// surface or polysurface, turn after turn, along the surface normal at the
// surface point nearest each control point.
#include "kit/shell/shell.h"
#include "kit/grips/surface_attach.h"

class CCommandToupouplirk : public kit::ShellCommand {
 public:
  CCommandToupouplirk() : kit::ShellCommand("Toupouplirk") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Toupouplirk)

CRhinoCommand::result CCommandToupouplirk::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return kit::SurfaceAttachCommand(*this, *doc, kit::AttachSurfacePoint::Closest);
}
