// Sketherk: offsets the picked curves on a base surface to both sides by
// one typed or dragged distance, extended to the surface's edges. All
// offsets are made before any is added; Escape between curves cancels.
#include "kit/curves/base_offsets.h"
#include "kit/curves/offsets.h"
#include "kit/curves/self_moves.h"
#include "kit/shell/escape_watch.h"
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
  // The wire_curve filter keeps the pick to curve objects rather than edges of surfaces.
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
  // BrepForm builds a new brep from the face, and F owns it. A pick with no face, or a face that
  // gives no brep, ends the command as a failure.
  std::unique_ptr<ON_Brep> F(face ? face->BrepForm() : nullptr);
  if (!F) return CRhinoCommand::failure;

  // offset_all offsets every picked curve at distance h on F and passes each resulting curve to
  // take. Only the drag preview uses it.
  auto offset_all = [&](double h, const std::function<void(ON_Curve*)>& take) {
    for (int i = 0; i < go.ObjectCount(); i++)
      if (const ON_Curve* curve = go.Object(i).Curve()) kit::OffsetOnFace(*curve, *F, h, take);
  };
  kit::OffsetDistanceRequest req;
  // The preview draws each offset at the dragged distance d and then deletes it, so whoever
  // receives a curve from OffsetOnFace owns it.
  req.draw = [&](CRhinoDisplayPipeline& dp, double d) {
    offset_all(d, [&](ON_Curve* c) {
      dp.DrawCurve(*c, ON_Color::UnsetColor, 0, 0);
      delete c;
    });
  };
  const kit::OffsetDistance dist = kit::AskOffsetDistance(req);
  if (!dist.complete || !dist.finished) return CRhinoCommand::failure;
  // Only a distance of exactly 0 is refused here; negative distances go on to OffsetOnFace.
  if (dist.distance == 0) {
    RhinoApp().Print(kit::Text(L"The distance is 0: the offsets would be copies of the curves; nothing was added.\n",
                               L"距離が 0 です。オフセットは元の曲線と重なるため、何も追加されていません。\n"));
    return CRhinoCommand::failure;
  }

  // Every curve's offsets are made first and added together at the end;
  // Escape before a curve stops the run with nothing added.
  kit::EscapeKeyWatcher watch(true);
  // made owns every offset until the end. A cancel or early return frees them all, so nothing
  // partial reaches the document.
  std::vector<std::unique_ptr<ON_Curve>> made;
  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Curve* curve = go.Object(i).Curve();
    if (!curve) continue;
    // Escape is checked before each curve, not during one. A stopped outcome from OffsetOnFace
    // cancels in the same way.
    if (watch.IsCancelled()) {
      watch.Stop();
      RhinoApp().Print(L"\nCommand canceled.\n");
      return CRhinoCommand::cancel;
    }
    std::string why;
    const kit::FaceOffsetOutcome o =
        kit::OffsetOnFace(*curve, *F, dist.distance, [&](ON_Curve* c) { made.emplace_back(c); }, &why);
    if (o == kit::FaceOffsetOutcome::stopped) {
      watch.Stop();
      RhinoApp().Print(L"\nCommand canceled.\n");
      return CRhinoCommand::cancel;
    }
    // A failed or one-sided curve only prints a note, and the loop moves on to the next curve. The
    // number is one-based, so the third picked curve is reported as Curve 3.
    if (o == kit::FaceOffsetOutcome::failed)
      RhinoApp().Print(kit::Text(L"Curve %d has no offset on the surface: %hs.\n",
                                 L"曲線 %d はサーフェス上にオフセットできません: %hs。\n"),
                       i + 1, why.c_str());
    if (o == kit::FaceOffsetOutcome::one_side)
      RhinoApp().Print(kit::Text(L"Curve %d has an offset on one side only; the other side has none: %hs.\n",
                                 L"曲線 %d は片側にだけオフセットしました。もう片側はできません: %hs。\n"),
                       i + 1, why.c_str());
  }
  watch.Stop();
  // Nothing is added when every curve failed, including the case where every pick lacked a curve.
  if (made.empty()) {
    RhinoApp().Print(kit::Text(L"No offset was made; nothing was added.\n",
                               L"オフセットは作成されませんでした。何も追加されていません。\n"));
    return CRhinoCommand::failure;
  }
  // Offsets are added only here, after the watcher has stopped and the loop has finished without a
  // cancel.
  for (const auto& c : made) doc->AddCurveObject(*c);
  RhinoApp().Print(L"Distance=%g\n", dist.distance);
  doc->Redraw();
  return CRhinoCommand::success;
}
