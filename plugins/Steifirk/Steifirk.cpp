// Steifirk: selects the stone circles whose diameter lies between two typed values.
#include "kit/circles.h"
#include "kit/shell.h"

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

  double smallest = 0;
  for (;;) {
    gn.SetCommandPrompt(kit::Text(L"Minimum diamter to select circles",
                                  L"選択する円の直径の最小値を入力。コマンドヘルプは'H'キー。"));
    const CRhinoGet::result rc = gn.GetNumber();
    if (rc == CRhinoGet::string) {
      HelpKey(gn.String());
      continue;
    }
    if (rc != CRhinoGet::number) return CRhinoCommand::failure;
    smallest = gn.Number();
    break;
  }

  gn.SetCommandPrompt(kit::Text(L"Maximum diamter to select circles", L"選択する円の直径の最大値を入力"));
  if (gn.GetNumber() != CRhinoGet::number) return CRhinoCommand::cancel;
  const double largest = gn.Number();

  unsigned int count = 0;
  kit::ScanDocumentCircles(*doc, [&](CRhinoObject& obj, const kit::StoneCircle& sc) {
    if (smallest / 2.0 - 1e-5 < sc.d0 && sc.d0 < largest / 2.0 + 1e-5) {
      obj.Select(true, true, true, false);
      count++;
    }
  });

  RhinoApp().Print(L"%d circles were selected.\n", count);
  doc->Redraw();
  return CRhinoCommand::success;
}
