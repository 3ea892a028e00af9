// Putrainim: closes each picked closed curve with a flat cap revolved along
// it to its centre; a curve that is not star-shaped about its centre is
// refused.
#include "kit/shell/shell.h"
#include "kit/stones/circles.h"
#include "kit/sweeps/centroid_revolve.h"

class CCommandPutrainim : public kit::ShellCommand {
 public:
  CCommandPutrainim() : kit::ShellCommand("Putrainim") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Putrainim)

CRhinoCommand::result CCommandPutrainim::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  CRhinoGetObject go;
  // Only the first wave of picking filters anything; whatever else arrives is sorted per curve in
  // the loop, so a bad pick costs one message, not the run.
  go.SetGeometryFilter(ON::curve_object);  // open curves are refused below
  go.AcceptString(true);
  CRhinoGet::result r;
  // AskObjects asks for at least one curve with no upper limit (a maximum of 0), and the prompt is
  // asked again whenever an option such as help comes back.
  do {
    r = kit::AskObjects(go, *this, L"Select closed curves or closed edges",
                        L"キャップをする閉じた曲線またはエッジを選択。コマンドヘルプは'H'キー。", 1, 0);
  } while (r == CRhinoGet::option);
  // Cancel, Enter with nothing or a typed string all end here with failure before any cap is made.
  if (r != CRhinoGet::object) return CRhinoCommand::failure;

  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Curve* curve = go.Object(i).Curve();
    kit::RevolveFrame frame;
    // A missing curve, or one whose revolve frame cannot be built, is skipped with no message and
    // no redraw.
    if (!curve || !kit::MakeRevolveFrame(*curve, kit::kDomeAnalysisCount, &frame)) continue;
    // The fold test runs first, so a closed curve that folds about its centre gets the message and
    // no cap.
    if (frame.analysis->IsClosed() && kit::FanFolds(*curve, frame.centre, frame.normal, doc->AbsoluteTolerance())) {
      RhinoApp().Print(kit::kFoldedFanMessage.Get());
    } else if (frame.analysis->IsClosed()) {
      // The profile runs straight from the analysis curve's start to the frame centre, and
      // CapSurface sweeps it round the curve.
      const ON_LineCurve profile(frame.analysis->PointAtStart(), frame.centre);
      if (auto srf = kit::CapSurface(*curve, profile, frame.centre, frame.normal)) doc->AddSurfaceObject(*srf);
    } else {
      RhinoApp().Print(kit::Text(L"Curve or edge must be closed.\n",
                                 L"閉じていない曲線、閉じていないエッジにキャップは出来ません。\n"));
    }
    doc->Redraw();
  }
  // Success is returned even when every curve was skipped or refused.
  return CRhinoCommand::success;
}
