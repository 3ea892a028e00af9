// Stiakifir: scales picked control points of a surface or of a control
// surface about the centres of their rows by one factor; SelectAll at the
// value prompt grows the pick to whole rows. Remembers the last factor.
#include "kit/grips/row_edits.h"
#include "kit/shell/shell.h"

namespace {
// The last factor, for as long as the plug-in is loaded.
double g_factor = 0.0;
}  // namespace

class CCommandStiakifir : public kit::ShellCommand {
 public:
  CCommandStiakifir() : kit::ShellCommand("Stiakifir") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override {
    CRhinoDoc* doc = context.Document();
    if (!doc) return CRhinoCommand::failure;
    return kit::RunRowEdit(kit::RowEditCommand::Scale(), *this, *doc, &g_factor);
  }
};

KIT_PLUGIN_SHELL(Stiakifir)
