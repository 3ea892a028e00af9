// Richiraim: how near a surface's control points (their feet on it) come to
// a mesh; points closer than the assumed gap less the threshold get classed
// dots.
#include "kit/checks/check_prompts.h"
#include "kit/checks/deviation_dots.h"
#include "kit/shell/shell.h"

class CCommandRichiraim : public kit::ShellCommand {
 public:
  CCommandRichiraim() : kit::ShellCommand("Richiraim") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Richiraim)

namespace {

// Subtracted from the assumed gap at the end to give the class boundary.
constexpr double kThresholdDefault = 0.02;

}  // namespace

CRhinoCommand::result CCommandRichiraim::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CheckDocument(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject gm;
  const ON_Mesh* mesh = kit::PickReferenceMesh(gm, L"Select mesh", L"メッシュを選択", true, false);
  if (!mesh) return CRhinoCommand::failure;
  ON_BoundingBox box;
  // The mesh's tight box gives the starting value of the assumed gap.
  mesh->GetTightBoundingBox(box);

  bool display_all = false;
  // assumed and threshold are read again after picking, because the number options write into them
  // through their pointers.
  double assumed = kit::AssumedGapDefault(box);
  double threshold = kThresholdDefault;
  CRhinoGetObject gs;
  gs.SetCommandPrompt(kit::Text(L"Select surface", L"サーフェスを選択"));
  gs.SetGeometryFilter(ON::surface_object);
  gs.EnableReferenceObjectSelect(false);
  // Pre-selection is turned off, so the surface has to be picked at this prompt.
  gs.EnablePreSelect(false, true);
  kit::AddDisplayOption(gs, &display_all);
  if (kit::IsJapanese()) {
    gs.AddCommandOptionNumber(CRhinoCommandOptionName(L"Base_distance", L"閾値の基準となる距離"), &assumed,
                              L"閾値の基準となる距離を入力");
    gs.AddCommandOptionNumber(CRhinoCommandOptionName(L"Threshold_distance", L"閾値"), &threshold, L"閾値を入力");
  } else {
    gs.AddCommandOptionNumber(RHCMDOPTNAME("AssumedDistance"), &assumed, L"Assumed distance");
    gs.AddCommandOptionNumber(RHCMDOPTNAME("ThresholdDistance"), &threshold, L"Threshold distance");
  }
  // Exactly one object must come back. Cancel, options ending the get, or a wrong count all end in
  // failure.
  if (kit::GetObjectsWithHelp(gs, *this, 1, 1) != CRhinoGet::object || gs.ObjectCount() != 1)
    return CRhinoCommand::failure;
  // A face picked inside a polysurface is refused with the message.
  if (!kit::SingleFacePick(gs.Object(0), kit::Text(L"Error!!! Select single surface.",
                                                   L"Error!!! ポリサーフェス内のサーフェスは選択できません。")))
    return CRhinoCommand::failure;
  const ON_Surface* surface = gs.Object(0).Surface();
  const CRhinoObject* owner = gs.Object(0).Object();
  std::vector<ON_3dPoint> feet;
  // The feet are taken from the owner's control points on the surface; a missing surface, a
  // missing owner or a failed foot search stops the command.
  if (!surface || !owner || !kit::ControlPointFeet(*owner, *surface, feet)) return CRhinoCommand::failure;

  // The class boundary is fixed once here. For example, with an assumed gap of 0.5 and the
  // threshold of 0.02, g = 0.48, and each foot's distance to the mesh is classed by GapClass
  // against 0.48.
  const double g = assumed - threshold;
  // For each foot, MeshFoot finds the matching point on the mesh. display_all passes the option
  // toggle on unchanged.
  kit::MapDistances(
      *doc, display_all, feet, [mesh](const ON_3dPoint& p, ON_3dPoint* q) { return kit::MeshFoot(*mesh, p, q); },
      [g](double d) { return kit::GapClass(d, g); });
  return CRhinoCommand::success;
}
