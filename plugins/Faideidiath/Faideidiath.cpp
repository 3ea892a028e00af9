// Faideidiath: selects every control point of a surface except those within
// a chosen number of rows from its edges, on a fresh copy of the surface
// with its grips on.
#include "kit/grips/grip_selection.h"
#include "kit/shell/shell.h"

class CCommandFaideidiath : public kit::ShellCommand {
 public:
  CCommandFaideidiath() : kit::ShellCommand("Faideidiath") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Faideidiath)

CRhinoCommand::result CCommandFaideidiath::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  if (!kit::AskForSurfaces(go, *this, 1)) return CRhinoCommand::failure;
  const CRhinoObjRef ref = go.Object(0);
  const ON_Surface* surface = ref.Surface();
  const ON_Brep* brep = ref.Brep();
  if (!surface || !brep) return CRhinoCommand::failure;

  CRhinoGetInteger gi;
  gi.SetCommandPrompt(kit::Text(L"How many near edge points remove from selection",
                                L"端から幾つ目までのコントロールポイントを選択から外しますか"));
  gi.SetDefaultNumber(1);
  gi.SetLowerLimit(1);
  gi.SetUpperLimit(100);
  const CRhinoGet::result ri = gi.GetInteger();
  if (ri == CRhinoGet::cancel) return CRhinoCommand::cancel;
  if (ri != CRhinoGet::number) return CRhinoCommand::failure;
  const int m = gi.Number();

  const kit::NetEdges edges = kit::NetEdgesOf(*surface);
  if (brep->FaceCount() != 1) return CRhinoCommand::success;  // a face of a polysurface: nothing to do

  CRhinoObject* copy = kit::FreshGripCopyAdd(*doc, ref.Object(), true, true);
  if (!copy) {
    RhinoApp().Print(kit::Text(L"Invalid surface.", L"このRhinoサーフェスオブジェクトは無効なオブジェクトです。"));
    return CRhinoCommand::failure;
  }
  ON_SimpleArray<CRhinoGripObject*> grips;
  copy->GetGrips(grips);
  std::vector<bool> selected;
  if (!kit::InnerGripSelection(edges, grips.Count(), m, selected)) return CRhinoCommand::failure;
  for (int k = 0; k < grips.Count(); k++)
    if (selected[(size_t)k]) kit::SelectGrip(grips[k]);
  doc->Redraw();
  return CRhinoCommand::success;
}
