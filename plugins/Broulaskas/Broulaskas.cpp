// Broulaskas: moves or copies the selection so that the centre of its common
// bounding box lands on a picked target point.
#include "kit/transforms/object_moves.h"
#include "kit/shell/shell.h"

class CCommandBroulaskas : public kit::ShellCommand {
 public:
  CCommandBroulaskas() : kit::ShellCommand("Broulaskas") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    CRhinoDoc* doc = context.Document();
    if (!doc) return CRhinoCommand::failure;
    return kit::MoveCentresOntoPoint(*this, *doc, /*each_own_centre=*/false);
  }
};

KIT_PLUGIN_SHELL(Broulaskas)
