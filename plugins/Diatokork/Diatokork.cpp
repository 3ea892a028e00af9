// Diatokork: selects every stone circle of the model and prints how many.
#include "kit/stones/circles.h"
#include "kit/shell/shell.h"

// Selects the circles found by SelectDocumentCircles, prints the count that call returns in
// Japanese or English, then redraws.
class CCommandDiatokork : public kit::ShellCommand {
 public:
  CCommandDiatokork() : kit::ShellCommand("Diatokork") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Diatokork)

CRhinoCommand::result CCommandDiatokork::RunCommand(const CRhinoCommandContext& context) {
  // With no document in the context, the active document is used.
  CRhinoDoc* doc = context.Document() ? context.Document() : RhinoApp().ActiveDoc();
  if (!doc) return CRhinoCommand::failure;

  const unsigned int count = kit::SelectDocumentCircles(*doc);

  if (kit::IsJapanese())
    RhinoApp().Print(L"%d個の円が選ばれました。\n", count);
  else
    RhinoApp().Print(L"%d circles were selected.\n", count);
  doc->Redraw();
  return CRhinoCommand::success;
}
