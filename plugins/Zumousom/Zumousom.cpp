// Zumousom: puts a text dot with its diameter beside every picked stone circle.
#include "kit/stones/circles.h"
#include "kit/shell/shell.h"

class CCommandZumousom : public kit::ShellCommand {
 public:
  CCommandZumousom() : kit::ShellCommand("Zumousom") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Zumousom)

CRhinoCommand::result CCommandZumousom::RunCommand(const CRhinoCommandContext& context) {
  // Prefers the command's own document and falls back to the active one; with neither, the command
  // fails before any prompt.
  CRhinoDoc* doc = context.Document() ? context.Document() : RhinoApp().ActiveDoc();
  if (!doc) return CRhinoCommand::failure;

  bool add_mm = true;

  CRhinoGetObject go;
  kit::SetCirclePickFilters(go);
  go.EnablePreSelect(true);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select circles to display diameter",
                      L"直径を表示する円を選択。コマンドヘルプは'H'キー。") != CRhinoGet::object)
    return CRhinoCommand::failure;

  // Each toggle click returns option and shows the prompt again with the new value; Enter, cancel
  // or any other result ends the loop, and the dots are still made with add_mm as last set.
  for (;;) {
    CRhinoGetOption gopt;
    gopt.SetCommandPrompt(kit::Text(L"Select option", L"オプションを選択"));
    gopt.AddCommandOptionToggle(CRhinoCommandOptionName(L"Add_mm", kit::Text(L"Add_mm", L"「mm」を追加")),
                                CRhinoCommandOptionValue(L"No", kit::Text(L"No", L"いいえ")),
                                CRhinoCommandOptionValue(L"Yes", kit::Text(L"Yes", L"はい")), add_mm, &add_mm);
    if (gopt.GetOption() != CRhinoGet::option) break;
  }

  kit::ForEachPickedCircle(
      go, kit::CircleTestForm::degree_only, kit::NoCurvePick::reported,
      [&](int, const CRhinoObjRef&, const kit::StoneCircle& sc) {
        ON_wString text;
        // The label is the diameter, twice the radius, printed with %g so trailing zeros go: a
        // radius of 1.25 gives "2.5mm", or "2.5" without the suffix.
        text.Format(add_mm ? L"%gmm" : L"%g", 2.0 * sc.radius);
        // The dot sits 0.3 units towards -x and a third of the radius up in y and z from the
        // centre: a centre at the origin with radius 1.5 gives (-0.3, 0.5, 0.5).
        kit::AddTextDot(
            *doc, ON_3dPoint(sc.center.x - 0.3, sc.center.y + sc.radius / 3.0, sc.center.z + sc.radius / 3.0), text);
      });

  doc->Redraw();
  return CRhinoCommand::success;
}
