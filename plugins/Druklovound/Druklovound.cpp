// Druklovound: the wall between two surfaces on a grid of the first one's
// parameters; every point thinner than the threshold gets a classed dot.
#include "kit/checks/check_prompts.h"
#include "kit/checks/deviation_dots.h"
#include "kit/shell/shell.h"

class CCommandDruklovound : public kit::ShellCommand {
 public:
  CCommandDruklovound() : kit::ShellCommand("Druklovound") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Druklovound)

CRhinoCommand::result CCommandDruklovound::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CheckDocument(context);
  if (!doc) return CRhinoCommand::failure;
  bool display_all = false;
  // Both counts start at kit::kGridCountDefault and are changed through the grid options; nv also
  // goes to MapSurfaceDistances as its last argument.
  int nu = kit::kGridCountDefault, nv = kit::kGridCountDefault;
  // The same display and grid options are added to the surface pick and to the threshold prompt,
  // so they can be set at either step; they write straight into the locals captured by reference.
  auto add_options = [&](CRhinoGet& get) {
    kit::AddDisplayOption(get, &display_all);
    kit::AddGridCountOptions(get, &nu, &nv);
  };

  CRhinoGetObject go;
  add_options(go);
  if (!kit::PickSurfaceCouple(go, *this)) return CRhinoCommand::failure;
  // The same text in both languages.
  if (!kit::SingleFacePick(go.Object(0), L"Error!!!一枚目はポリサーフェス内のサーフェスは選択できません。"))
    return CRhinoCommand::failure;
  double threshold = kit::kThicknessThreshold;
  // If the threshold prompt does not succeed, the command fails before anything is measured.
  if (!kit::AskThreshold(L"閾値を入力", add_options, &threshold)) return CRhinoCommand::failure;

  const ON_Surface* first = go.Object(0).Surface();
  const ON_Surface* second = go.Object(1).Surface();
  // Either reference can give no surface, so both are checked before they are dereferenced.
  if (!first || !second) return CRhinoCommand::failure;
  // The first surface's nu by nv grid points are measured against the second, and each distance is
  // classed against the threshold, which the lambda captures by value.
  kit::MapSurfaceDistances(*doc, display_all, kit::SurfaceGridPoints(*first, nu, nv), *second,
                           [threshold](double d) { return kit::ThicknessClass(d, threshold); }, nv);
  return CRhinoCommand::success;
}
