// Rounabeix: builds two surfaces at an offset from a mesh standing upright, the second a thickness further in, from its sections and a network surface pulled onto the
// offset mesh.
#include "kit/shell/dialog_shell.h"
#include "kit/grips/mesh_offset_builder.h"

class CCommandRounabeix : public kit::ShellCommand {
 public:
  CCommandRounabeix() : kit::ShellCommand("Rounabeix") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_DIALOG_PLUGIN_SHELL_NO_DIALOG(Rounabeix)

CRhinoCommand::result CCommandRounabeix::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return kit::MeshOffsetCommand(*this, *doc, /*thickness=*/true);
}
