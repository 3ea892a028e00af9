// Greleifoun: builds one surface at an offset from a mesh standing upright, from its sections and a network surface pulled onto the
// offset mesh.
#include "kit/shell/dialog_shell.h"
#include "kit/grips/mesh_offset_builder.h"

class CCommandGreleifoun : public kit::ShellCommand {
 public:
  CCommandGreleifoun() : kit::ShellCommand("Greleifoun") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_DIALOG_PLUGIN_SHELL_NO_DIALOG(Greleifoun)

CRhinoCommand::result CCommandGreleifoun::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return kit::MeshOffsetCommand(*this, *doc, /*thickness=*/false);
}
