// Gouskivus: flows one copy of a unit object from its base surface onto the
// edge surface of 2, 3 or 4 picked curves; Flip and Rotate turn the copy in
// its patch, Enter keeps it and asks for the next curves.
#include <memory>
#include <vector>

#include "kit/shell/shell.h"
#include "kit/sweeps/unit_flow.h"
#include "rhino_brepbuild.h"

class CCommandGouskivus : public kit::ShellCommand {
 public:
  CCommandGouskivus() : kit::ShellCommand("Gouskivus") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Gouskivus)

namespace {

// The patch's target surface from 2 to 4 curves in pick order; null (after
// the message) when no edge surface can be made.
std::unique_ptr<ON_NurbsSurface> PatchSurface(const CRhinoGetObject& go) {
  std::vector<const ON_Curve*> curves;
  for (int i = 0; i < go.ObjectCount(); i++) curves.push_back(go.Object(i).Curve());
  std::unique_ptr<ON_Brep> brep(RhinoCreateEdgeSrf((int)curves.size(), curves.data()));
  auto target = std::make_unique<ON_NurbsSurface>();
  if (!brep || brep->m_F.Count() < 1 || brep->m_F[0]->GetNurbForm(*target, 0.0) <= 0) {
    RhinoApp().Print(L"Unable to create surface.\n");
    return nullptr;
  }
  return target;
}

}  // namespace

CRhinoCommand::result CCommandGouskivus::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  kit::UnitSource source;
  const CRhinoCommand::result asked = kit::AskUnitAndBase(*this, source);
  if (asked != CRhinoCommand::success) return asked;

  for (;;) {
    CRhinoGetObject go;
    go.SetGeometryFilter(ON::curve_object);
    go.EnablePreSelect(false, true);
    go.ClearObjects();
    go.SetCommandPrompt(kit::Text(L"Select 2, 3, or 4 open curves", L"２、３、または４本の開いた曲線を選択"));
    go.GetObjects(2, 4);
    if (go.CommandResult() != CRhinoCommand::success || go.ObjectCount() < 2 || go.ObjectCount() > 4)
      return CRhinoCommand::success;
    const std::unique_ptr<ON_NurbsSurface> target = PatchSurface(go);
    if (!target) return CRhinoCommand::success;

    int flips = 0, rotations = 0;
    kit::UnitFlowCounts counts;
    std::vector<const CRhinoObject*> run;
    const CRhinoObject* copy = kit::UnitFlow(*doc, source, *target, rotations, flips, counts);
    if (copy) run.push_back(copy);
    if (counts.invalid > 0)
      RhinoApp().Print(kit::Text(L"New object is invalid object.\n", L"作成されたオブジェクトは無効なオブジェクトです。\n"));
    doc->Redraw();

    const kit::ChangeLoopEnd end = kit::UnitOptionLoop(
        *doc, false, L"このままでよければ, Enterキーを押してください", run, [&](kit::UnitOption option) {
          if (option == kit::UnitOption::flip) flips++;
          if (option == kit::UnitOption::rotate) rotations++;
          kit::UnitFlowCounts again;
          if (const CRhinoObject* made = kit::UnitFlow(*doc, source, *target, rotations, flips, again))
            run.push_back(made);
          RhinoApp().Print(again.invalid == 0
                               ? kit::Text(L"New object is valid.\n", L"作成されたオブジェクトは有効です。\n")
                               : kit::Text(L"New object is invalid.\n", L"作成されたオブジェクトは破損しています。\n"));
        });
    if (end == kit::ChangeLoopEnd::escape) return CRhinoCommand::cancel;
    if (end != kit::ChangeLoopEnd::enter) return CRhinoCommand::failure;
  }
}
