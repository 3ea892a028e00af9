// Foutrun: the wall between two surfaces at the first one's control points
// (measured from their feet on it); points thinner than the threshold get
// classed dots.
#include "kit/checks/check_prompts.h"
#include "kit/checks/deviation_dots.h"
#include "kit/shell/shell.h"

class CCommandFoutrun : public kit::ShellCommand {
 public:
  CCommandFoutrun() : kit::ShellCommand("Foutrun") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Foutrun)

CRhinoCommand::result CCommandFoutrun::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CheckDocument(context);
  if (!doc) return CRhinoCommand::failure;
  // The display option is the only one here: there are no grid counts, since the points come from
  // the control points.
  bool display_all = false;

  CRhinoGetObject go;
  if (!kit::PickSurfaceCouple(go, *this)) return CRhinoCommand::failure;
  // The first pick must be a single surface; otherwise the message is printed and the command
  // fails.
  if (!kit::SingleFacePick(go.Object(0), kit::Text(L"Error!!! Erst selected surface must be single surface.",
                                                   L"Error!!!一枚目はポリサーフェス内のサーフェスは選択できません。")))
    return CRhinoCommand::failure;
  double threshold = kit::kThicknessThreshold;
  // The threshold prompt offers only the display option. If it does not succeed, the command fails
  // before anything is measured.
  if (!kit::AskThreshold(L"閾値を入力。", [&](CRhinoGet& get) { kit::AddDisplayOption(get, &display_all); },
                         &threshold))
    return CRhinoCommand::failure;

  const ON_Surface* first = go.Object(0).Surface();
  const ON_Surface* second = go.Object(1).Surface();
  const CRhinoObject* owner = go.Object(0).Object();
  std::vector<ON_3dPoint> feet;
  // If either surface or the owning object is missing, or no feet can be found, the command fails
  // before anything is drawn.
  if (!first || !second || !owner || !kit::ControlPointFeet(*owner, *first, feet)) return CRhinoCommand::failure;
  // Each foot is measured against the second surface and classed against the threshold. Unlike the
  // grid variant, no row count is passed.
  kit::MapSurfaceDistances(*doc, display_all, feet, *second,
                           [threshold](double d) { return kit::ThicknessClass(d, threshold); });
  return CRhinoCommand::success;
}
