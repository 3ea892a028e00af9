// Duleibriax: lists the diameters of the picked stone circles and replaces
// each by a circle of one new diameter about the same centre, in the same
// plane, with the old object's attributes.
#include <cmath>
#include <vector>

#include "kit/stones/circles.h"
#include "kit/shell/shell.h"

class CCommandDuleibriax : public kit::ShellCommand {
 public:
  CCommandDuleibriax() : kit::ShellCommand("Duleibriax") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Duleibriax)

CRhinoCommand::result CCommandDuleibriax::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document() ? context.Document() : RhinoApp().ActiveDoc();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  kit::SetCirclePickFilters(go);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select circles to change diameter",
                      L"直径を変更する円を選択。コマンドヘルプは'H'キー。") != CRhinoGet::object)
    return CRhinoCommand::failure;

  // The stone circles among the picks; a pick that holds no curve ends the list.
  struct Pick {
    const CRhinoObject* object;
    kit::StoneCircle circle;
  };
  std::vector<Pick> picks;
  kit::ForEachPickedCircle(go, kit::CircleTestForm::full, kit::NoCurvePick::ends_walk,
                           [&](int i, const CRhinoObjRef& ref, const kit::StoneCircle& sc) {
                             RhinoApp().Print(L"cicle%d: %f\n", i + 1, sc.circle.Diameter());
                             picks.push_back({ref.Object(), sc});
                           });

  // A diameter that gives no circle is refused and asked again.
  CRhinoGetNumber gn;
  gn.AcceptNothing(true);
  gn.SetLowerLimit(0.0, true);
  double diameter = 0;
  bool change = false;
  for (;;) {
    gn.SetCommandPrompt(kit::Text(L"New diameter", L"新しい円の直径を入力"));
    if (gn.GetNumber() != CRhinoGet::number) break;
    diameter = gn.Number();
    if (diameter > 0.0 && std::isfinite(diameter)) {
      change = true;
      break;
    }
  }

  if (change) {
    for (const Pick& pick : picks) {
      if (!pick.object || pick.object->IsDeleted()) continue;
      ON_Circle circle;
      ON_NurbsCurve nurbs;
      if (!kit::ResizedCircle(pick.circle, diameter / 2.0, circle) || !circle.GetNurbForm(nurbs)) continue;
      // The old circle goes only once its replacement is in the document.
      CRhinoCurveObject* replacement = new CRhinoCurveObject(pick.object->Attributes());
      replacement->SetCurve(static_cast<const ON_Curve&>(nurbs));
      if (!doc->AddObject(replacement, false, false)) {
        delete replacement;
        continue;
      }
      doc->DeleteObject(pick.object, true, false);
    }
  }

  doc->Redraw();
  return CRhinoCommand::success;
}
