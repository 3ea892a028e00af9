// Toufeimund: twists picked control points of a surface or of a control
// surface about the surface's averaged axis curve, each around the axis
// point nearest to the centre of its row, by one angle in degrees; with
// SelectAll on, the pick grows to whole rows. Remembers the last angle.
#include "kit/grips/row_edits.h"
#include "kit/shell/shell.h"

class CCommandToufeimund : public kit::ShellCommand {
 public:
  CCommandToufeimund() : kit::ShellCommand("Toufeimund") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    CRhinoDoc* doc = context.Document();
    if (!doc) return CRhinoCommand::failure;
    return kit::RunRowEdit(kit::RowEditCommand::Twist(), *this, *doc, nullptr);
  }
};

KIT_PLUGIN_SHELL(Toufeimund)
