// Sketherk: offsets the picked curves on a base surface to both sides by
// one typed or dragged distance, extended to the surface's edges.
#include "kit/curves/base_offsets.h"
#include "kit/curves/offsets.h"
#include "kit/curves/self_moves.h"
#include "kit/shell/shell.h"

class CCommandSketherk : public kit::ShellCommand {
 public:
  CCommandSketherk() : kit::ShellCommand("Sketherk") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Sketherk)

CRhinoCommand::result CCommandSketherk::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryAttributeFilter(CRhinoGetObject::wire_curve);
  if (kit::AskForCurves(go, *this,
                        kit::Text(L"Select curves to offset", L"オフセットする曲線を選択。コマンドヘルプは'H'キー。"),
                        1, 0) != CRhinoGet::object)
    return CRhinoCommand::failure;

  CRhinoGetObject gb;
  gb.SetCommandPrompt(kit::Text(L"Select base surface", L"ベースとなるサーフェスを選択"));
  gb.SetGeometryFilter(ON::surface_object);
  if (gb.GetObjects(1, 1) != CRhinoGet::object) return CRhinoCommand::failure;
  const ON_BrepFace* face = gb.Object(0).Face();
  std::unique_ptr<ON_Brep> F(face ? face->BrepForm() : nullptr);
  if (!F) return CRhinoCommand::failure;

  auto offset_all = [&](double h, const std::function<void(ON_Curve*)>& take) {
    for (int i = 0; i < go.ObjectCount(); i++)
      if (const ON_Curve* curve = go.Object(i).Curve()) kit::OffsetOnFace(*curve, *F, h, take);
  };
  kit::OffsetDistanceRequest req;
  req.draw = [&](CRhinoDisplayPipeline& dp, double d) {
    offset_all(d, [&](ON_Curve* c) {
      dp.DrawCurve(*c, ON_Color::UnsetColor, 0, 0);
      delete c;
    });
  };
  const kit::OffsetDistance dist = kit::AskOffsetDistance(req);
  if (!dist.complete || !dist.finished) return CRhinoCommand::failure;

  offset_all(dist.distance, [&](ON_Curve* c) {
    doc->AddCurveObject(*c);
    delete c;
  });
  RhinoApp().Print(L"Distance=%g\n", dist.distance);
  doc->Redraw();
  return CRhinoCommand::success;
}
