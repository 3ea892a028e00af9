// Steifirk: selects the stone circles whose diameter lies between two typed values.
#include "kit/stones/circles.h"
#include "kit/shell/shell.h"

class CCommandSteifirk : public kit::ShellCommand {
 public:
  CCommandSteifirk() : kit::ShellCommand("Steifirk") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Steifirk)

CRhinoCommand::result CCommandSteifirk::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document() ? context.Document() : RhinoApp().ActiveDoc();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetNumber gn;
  gn.AcceptString(true);

  // The first value comes through AskNumber. Anything but a number ends the command as a failure,
  // while the second prompt ends it as a cancel.
  if (kit::AskNumber(gn, *this, L"Minimum diamter to select circles",
                     L"選択する円の直径の最小値を入力。コマンドヘルプは'H'キー。") != CRhinoGet::number)
    return CRhinoCommand::failure;
  const double smallest = gn.Number();

  gn.SetCommandPrompt(kit::Text(L"Maximum diamter to select circles", L"選択する円の直径の最大値を入力"));
  if (gn.GetNumber() != CRhinoGet::number) return CRhinoCommand::cancel;
  const double largest = gn.Number();

  // d0 is compared with half of each typed value, widened by 1e-5 at both ends. Typing 1 and 2
  // accepts d0 strictly between 0.49999 and 1.00001. A minimum larger than the maximum accepts
  // nothing.
  const unsigned int count = kit::SelectDocumentCircles(
      *doc, [&](const kit::StoneCircle& sc) { return smallest / 2.0 - 1e-5 < sc.d0 && sc.d0 < largest / 2.0 + 1e-5; });

  RhinoApp().Print(L"%d circles were selected.\n", count);
  doc->Redraw();
  return CRhinoCommand::success;
}
