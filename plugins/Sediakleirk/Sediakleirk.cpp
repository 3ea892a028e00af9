// Sediakleirk: selects the stone circles of one typed diameter.
#include <cmath>

#include "kit/stones/circles.h"
#include "kit/shell/shell.h"

class CCommandSediakleirk : public kit::ShellCommand {
 public:
  CCommandSediakleirk() : kit::ShellCommand("Sediakleirk") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Sediakleirk)

CRhinoCommand::result CCommandSediakleirk::RunCommand(const CRhinoCommandContext& context) {
  // When the context has no document, the active one is used.
  CRhinoDoc* doc = context.Document() ? context.Document() : RhinoApp().ActiveDoc();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetNumber gn;
  // Enter with nothing or a typed string comes back as something other than a number, and the
  // command ends with failure.
  gn.AcceptNothing(true);
  gn.AcceptString(true);

  if (kit::AskNumber(gn, *this, L"Diameter to select circles", L"選択する円の直径を入力。コマンドヘルプは'H'キー。") !=
      CRhinoGet::number)
    return CRhinoCommand::failure;
  const double diameter = gn.Number();

  // Half the typed diameter is compared with each circle's d0 within 0.001. Typing 1.5 gives 0.75,
  // so only circles whose d0 lies strictly between 0.749 and 0.751 are selected and counted.
  const unsigned int count = kit::SelectDocumentCircles(
      *doc, [&](const kit::StoneCircle& sc) { return std::fabs(diameter / 2.0 - sc.d0) < 0.001; });

  RhinoApp().Print(L"%d circles were selected.\n", count);
  doc->Redraw();
  return CRhinoCommand::success;
}
