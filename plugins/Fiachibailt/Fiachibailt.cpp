// Fiachibailt: offsets every picked curve by one typed or dragged distance,
// each in its own mean plane with the side from its centre, with a chosen
// corner style; the offsets are added as new curves.
#include "kit/curves/offsets.h"
#include "kit/shell/shell.h"

class CCommandFiachibailt : public kit::ShellCommand {
 public:
  CCommandFiachibailt() : kit::ShellCommand("Fiachibailt") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Fiachibailt)

namespace {

// This is the corner style at the start. Afterwards, the corner style is the index last chosen in
// the corner option list.
constexpr int kSharpCorner = 1;
// Previews use this fixed tolerance, and the offsets that are added use the document's absolute
// tolerance.
constexpr double kPreviewTolerance = 0.01;

// The offsets of every picked curve (a pick without a curve skipped).
void OffsetAll(const CRhinoGetObject& go, double d, int corner, double tolerance,
               const std::function<void(ON_Curve*)>& take) {
  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Curve* curve = go.Object(i).Curve();
    if (!curve) continue;
    ON_SimpleArray<ON_Curve*> out;
    // Each offset curve is handed to take, which owns it from then on; both callers delete every
    // curve after using it.
    kit::MeanPlaneOffset(*curve, d, corner, tolerance, kit::CentroidForm::OpenCurveRule, out);
    for (int k = 0; k < out.Count(); k++) take(out[k]);
  }
}

}  // namespace

CRhinoCommand::result CCommandFiachibailt::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  int corner = kSharpCorner;

  CRhinoGetObject go;
  go.SetCommandPrompt(kit::Text(L"Select curves to offset", L"オフセットする曲線を選択。コマンドヘルプは'H'キー。"));
  go.SetGeometryFilter(ON::curve_object);
  go.AcceptString(true);
  // The corner option is cleared and added again each round so that it shows the current choice.
  // An option pick or typed help text asks again, and any answer other than objects fails the
  // command.
  for (;;) {
    go.ClearCommandOptions();
    kit::AddCornerOption(go, corner);
    // At least one curve must be picked, and there is no upper limit on the count.
    const CRhinoGet::result r = go.GetObjects(1, 0);
    if (r == CRhinoGet::option) {
      // A negative list index leaves the corner style unchanged.
      if (go.Option() && go.Option()->m_list_option_current >= 0) corner = go.Option()->m_list_option_current;
      continue;
    }
    if (r == CRhinoGet::string) {
      HelpKey(go.String());
      continue;
    }
    if (r != CRhinoGet::object) return CRhinoCommand::failure;
    break;
  }

  kit::OffsetDistanceRequest req;
  req.add_options = [&](CRhinoGet& g) { kit::AddCornerOption(g, corner); };
  req.option_chosen = [&](const CRhinoGet& g) {
    if (g.Option() && g.Option()->m_list_option_current >= 0) corner = g.Option()->m_list_option_current;
  };
  // Every drawn frame recomputes the offsets of all picked curves at the dragged distance, draws
  // them and deletes them at once.
  req.draw = [&](CRhinoDisplayPipeline& dp, double d) {
    OffsetAll(go, d, corner, kPreviewTolerance, [&](ON_Curve* c) {
      dp.DrawCurve(*c, ON_Color::UnsetColor, 0, 0);
      delete c;
    });
  };
  const kit::OffsetDistance dist = kit::AskOffsetDistance(req);
  // An unfinished distance answer ends the command with nothing and adds no curves.
  if (!dist.complete) return CRhinoCommand::nothing;

  // The final offsets are recomputed at the chosen distance with the corner style as it stands
  // after the distance prompt.
  OffsetAll(go, dist.distance, corner, doc->AbsoluteTolerance(), [&](ON_Curve* c) {
    doc->AddCurveObject(*c);
    delete c;
  });
  doc->Redraw();
  return CRhinoCommand::success;
}
