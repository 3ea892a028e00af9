// Brotukeim: draws an interpolated curve by clicking points on a surface and adds it.
#include <memory>

#include "kit/curves/draw_on_base.h"
#include "kit/shell/shell.h"

class CCommandBrotukeim : public kit::ShellCommand {
 public:
  CCommandBrotukeim() : kit::ShellCommand("Brotukeim") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Brotukeim)

CRhinoCommand::result CCommandBrotukeim::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  // A failed base pick returns nothing rather than failure, and no point is drawn.
  if (!kit::AskForDrawBase(
          go, *this,
          kit::Text(L"Select surface to draw curve on", L"曲線を作成するサーフェスを選択。コマンドヘルプは'H'キー。"),
          ON::surface_object))
    return CRhinoCommand::nothing;
  const CRhinoObjRef& ref = go.Object(0);
  const ON_Surface* srf = ref.Surface();
  if (!srf) return CRhinoCommand::failure;

  // The getter callback constrains each clicked point to the picked surface.
  kit::DrawnPoints in = kit::DrawPointsOnBase(*doc, [&](CRhinoGetPoint& gp) { gp.Constrain(*srf, false); });
  // Fewer than two points make no curve, yet the marker is still removed so it does not stay in
  // the document.
  if (in.points.Count() < 2) {
    kit::RemoveMarker(*doc, in);
    return CRhinoCommand::nothing;
  }
  // When FinalDrawnCurve returns no curve, nothing is added, but the command still removes the
  // marker and reports success.
  if (std::unique_ptr<ON_NurbsCurve> c = kit::FinalDrawnCurve(in)) doc->AddCurveObject(*c);
  kit::RemoveMarker(*doc, in);
  return CRhinoCommand::success;
}
