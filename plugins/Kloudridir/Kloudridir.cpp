// Kloudridir: moves or copies each selected object so that the centre of its
// own bounding box lands on a picked target point.
#include "kit/transforms/object_moves.h"
#include "kit/shell/shell.h"

class CCommandKloudridir : public kit::ShellCommand {
 public:
  CCommandKloudridir() : kit::ShellCommand("Kloudridir") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    CRhinoDoc* doc = context.Document();
    if (!doc) return CRhinoCommand::failure;
    return kit::MoveCentresOntoPoint(*this, *doc, /*each_own_centre=*/true);
  }
};

KIT_PLUGIN_SHELL(Kloudridir)
