// Laigreinil: adds a concentric copy of every picked stone circle, scaled by
// one factor, and leaves exactly the copies selected.
#include <cmath>
#include <vector>

#include "kit/stones/circles.h"
#include "kit/shell/shell.h"

// The command's RunCommand picks circles, asks for one factor, and leaves only the scaled copies
// selected.
class CCommandLaigreinil : public kit::ShellCommand {
 public:
  CCommandLaigreinil() : kit::ShellCommand("Laigreinil") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Laigreinil)

CRhinoCommand::result CCommandLaigreinil::RunCommand(const CRhinoCommandContext& context) {
  // The context's document is used when there is one, otherwise the active document; with neither,
  // the command fails before any prompt.
  CRhinoDoc* doc = context.Document() ? context.Document() : RhinoApp().ActiveDoc();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  kit::SetCirclePickFilters(go);
  go.AcceptString(true);
  const CRhinoGet::result picked =
      kit::AskObjects(go, *this, L"Select circles to scale", L"スケールする円を選択。コマンドヘルプは'H'キー。");
  // Any pick result other than objects ends here: cancel stays cancel, and every other result
  // returns success with nothing added.
  if (picked != CRhinoGet::object) {
    doc->Redraw();
    return picked == CRhinoGet::cancel ? CRhinoCommand::cancel : CRhinoCommand::success;
  }

  // A factor that gives no circle is refused and asked again; Escape ends the command.
  CRhinoGetNumber gn;
  gn.SetDefaultNumber(0.45454545);
  gn.SetLowerLimit(0.0, true);
  double factor = 0;
  for (;;) {
    gn.SetCommandPrompt(kit::Text(L"Scale factor", L"スケール係数を入力"));
    if (gn.GetNumber() == CRhinoGet::cancel) {
      doc->Redraw();
      return CRhinoCommand::cancel;
    }
    factor = gn.Number();
    // Only a positive, finite factor leaves the loop; zero, infinity or NaN goes back to the
    // prompt with the same default.
    if (factor > 0.0 && std::isfinite(factor)) break;
  }

  CRhinoObjectIterator it(*doc, CRhinoObjectIterator::normal_or_locked_objects, CRhinoObjectIterator::active_objects);
  // Every normal or locked active object is unselected first, so the new copies are the only
  // selection afterwards.
  for (CRhinoObject* obj = it.First(); obj; obj = it.Next()) obj->Select(false, true, true);

  kit::ForEachPickedCircle(go, kit::CircleTestForm::full, kit::NoCurvePick::ends_walk,
                           [&](int, const CRhinoObjRef&, const kit::StoneCircle& sc) {
                             ON_Circle circle;
                             ON_NurbsCurve nurbs;
                             // For example, radius 2 with factor 0.5 asks for radius 1; a circle
                             // that cannot be resized or turned into NURBS is skipped silently.
                             if (!kit::ResizedCircle(sc, sc.radius * factor, circle) || !circle.GetNurbForm(nurbs))
                               return;
                             CRhinoCurveObject* copy =
                                 doc->AddCurveObject(static_cast<const ON_Curve&>(nurbs), nullptr, nullptr, false);
                             // A copy the document refuses is not selected, and the command still
                             // succeeds.
                             if (copy) copy->Select(true, true, true);
                           });

  doc->Redraw();
  return CRhinoCommand::success;
}
