// Stapleis: selects the one control point of a surface with typed indices
// i and j, on a fresh duplicate of the surface put in its place.
#include <algorithm>

#include "kit/grips/grip_selection.h"
#include "kit/shell/shell.h"

class CCommandStapleis : public kit::ShellCommand {
 public:
  CCommandStapleis() : kit::ShellCommand("Stapleis") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Stapleis)

namespace {

// An index from 0 to `upper`; the getter's end when it gives no number.
CRhinoGet::result AskIndex(const wchar_t* prompt, int upper, int* value) {
  CRhinoGetInteger gi;
  gi.SetCommandPrompt(prompt);
  gi.SetLowerLimit(0);
  gi.SetUpperLimit(upper);
  const CRhinoGet::result r = gi.GetInteger();
  if (r == CRhinoGet::number) *value = gi.Number();
  return r;
}

}  // namespace

CRhinoCommand::result CCommandStapleis::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.EnableReferenceObjectSelect(false);
  if (!kit::AskForSurfaces(go, *this, 1)) return CRhinoCommand::failure;

  kit::FreshGripDuplicate fresh(go.Object(0).Object());
  ON_SimpleArray<CRhinoGripObject*> grips;
  if (fresh.GetGrips(grips) < 1) {
    RhinoApp().Print(kit::Text(L"Select surface only.", L"サーフェスしか選択できません。"));
    return CRhinoCommand::failure;
  }
  int max_i = 0, max_j = 0;
  for (const CRhinoGripObject* g : grips) {
    const ON_2dex ij = kit::FirstCVIndex(g);
    max_i = std::max(max_i, ij.i);
    max_j = std::max(max_j, ij.j);
  }

  int i = 0, j = 0;
  CRhinoGet::result r = AskIndex(kit::Text(L"i number", L"i 番号"), max_i, &i);
  if (r == CRhinoGet::number) r = AskIndex(kit::Text(L"j number", L"j 番号"), max_j, &j);
  if (r != CRhinoGet::number) {
    doc->Redraw();
    return r == CRhinoGet::cancel ? CRhinoCommand::cancel : CRhinoCommand::failure;
  }

  CRhinoObject* placed = fresh.Replace(*doc);
  if (!placed) return CRhinoCommand::failure;
  placed->GetGrips(grips);
  for (CRhinoGripObject* g : grips) kit::SelectGrip(g, kit::FirstCVIndex(g) == ON_2dex(i, j));
  doc->Redraw();
  return CRhinoCommand::success;
}
