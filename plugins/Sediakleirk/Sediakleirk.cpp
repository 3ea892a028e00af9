// Sediakleirk: selects the stone circles of one typed diameter.
#include <cmath>

#include "kit/circles.h"
#include "kit/shell.h"

class CCommandSediakleirk : public kit::ShellCommand {
 public:
  CCommandSediakleirk() : kit::ShellCommand("Sediakleirk") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Sediakleirk)

CRhinoCommand::result CCommandSediakleirk::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document() ? context.Document() : RhinoApp().ActiveDoc();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetNumber gn;
  gn.AcceptNothing(true);
  gn.AcceptString(true);

  double diameter = 0;
  for (;;) {
    gn.SetCommandPrompt(kit::Text(L"Diameter to select circles", L"選択する円の直径を入力。コマンドヘルプは'H'キー。"));
    const CRhinoGet::result rc = gn.GetNumber();
    if (rc == CRhinoGet::string) {
      HelpKey(gn.String());
      continue;
    }
    if (rc != CRhinoGet::number) return CRhinoCommand::failure;
    diameter = gn.Number();
    break;
  }

  unsigned int count = 0;
  kit::ScanDocumentCircles(*doc, [&](CRhinoObject& obj, const kit::StoneCircle& sc) {
    if (std::fabs(diameter / 2.0 - sc.d0) < 0.001) {
      obj.Select(true, true, true, false);
      count++;
    }
  });

  RhinoApp().Print(L"%d circles were selected.\n", count);
  doc->Redraw();
  return CRhinoCommand::success;
}
