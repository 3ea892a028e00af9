// Treideix: draws an interpolated curve by clicking points on a surface or polysurface and adds it.
#include <memory>

#include "kit/curves/draw_on_base.h"
#include "kit/shell/shell.h"

class CCommandTreideix : public kit::ShellCommand {
 public:
  CCommandTreideix() : kit::ShellCommand("Treideix") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Treideix)

CRhinoCommand::result CCommandTreideix::RunCommand(const CRhinoCommandContext& context) {
  // The document comes from kit::CommandDoc rather than the context directly.
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  // A failed or cancelled pick ends with nothing rather than failure.
  if (!kit::AskForDrawBase(
          go, *this,
          kit::Text(L"Select surface or polysurface to draw curve on",
                    L"曲線を作成するサーフェスまたは、ポリサーフェスを選択。コマンドヘルプは'H'キー。"),
          ON::surface_object | ON::polysrf_filter))
    return CRhinoCommand::nothing;
  const CRhinoObjRef& ref = go.Object(0);
  const ON_Brep* brep = ref.Brep();
  if (!brep) return CRhinoCommand::failure;

  // Every click is constrained to the picked brep, and the clicks come back with the marker that
  // shows them.
  kit::DrawnPoints in = kit::DrawPointsOnBase(*doc, [&](CRhinoGetPoint& gp) { gp.Constrain(*brep, -1, -1, false); });
  // A curve needs at least two points. The marker is removed on this path and after adding the
  // curve, so it never stays in the document.
  if (in.points.Count() < 2) {
    kit::RemoveMarker(*doc, in);
    return CRhinoCommand::nothing;
  }
  // If no curve can be made, nothing is added, yet the command still reports success.
  if (std::unique_ptr<ON_NurbsCurve> c = kit::FinalDrawnCurve(in)) doc->AddCurveObject(*c);
  kit::RemoveMarker(*doc, in);
  return CRhinoCommand::success;
}
