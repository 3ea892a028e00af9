// Sipeind: offsets the picked curves off a base surface or polysurface: each
// control point moves along the base normal at its nearest curve point.
#include "kit/curves/base_offsets.h"
#include "kit/curves/offsets.h"
#include "kit/curves/self_moves.h"
#include "kit/shell/shell.h"

class CCommandSipeind : public kit::ShellCommand {
 public:
  CCommandSipeind() : kit::ShellCommand("Sipeind") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Sipeind)

CRhinoCommand::result CCommandSipeind::RunCommand(const CRhinoCommandContext& context) {
  // Filter for the base pick once the BaseObject option allows polysurfaces as well as single
  // surfaces.
  constexpr unsigned int kSurfaceOrPolysurface = ON::surface_object | ON::polysrf_filter;
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryAttributeFilter(CRhinoGetObject::wire_curve);
  if (kit::AskForCurves(go, *this,
                        kit::Text(L"Select curves to offset", L"オフセットする曲線を選択。コマンドヘルプは'H'キー。"),
                        1, 0) != CRhinoGet::object)
    return CRhinoCommand::failure;

  bool surface_only = true;
  std::unique_ptr<ON_Brep> base;
  // Each option change builds a fresh getter and asks again, so the geometry filter follows the
  // current toggle value.
  for (;;) {
    CRhinoGetObject gb;
    gb.SetCommandPrompt(
        kit::Text(L"Select base surface or polysurface", L"ベースとなるサーフェス、またはポリサーフェスを選択"));
    gb.SetGeometryFilter(surface_only ? (unsigned int)ON::surface_object : kSurfaceOrPolysurface);
    gb.AddCommandOptionToggle(
        CRhinoCommandOptionName(L"BaseObject", kit::Text(L"BaseObject", L"ベースとなるオブジェクト")),
        CRhinoCommandOptionValue(L"PolysurfaceAlso", kit::Text(L"PolysurfaceAlso", L"ポリサーフェスも選択")),
        CRhinoCommandOptionValue(L"SurfaceOnly", kit::Text(L"SurfaceOnly", L"限定したサーフェスを選択")), surface_only,
        &surface_only);
    const CRhinoGet::result r = gb.GetObjects(1, 1);
    if (r == CRhinoGet::option) continue;
    if (r != CRhinoGet::object) return CRhinoCommand::failure;
    const CRhinoObjRef& ref = gb.Object(0);
    // With SurfaceOnly, the base is just the picked face turned into its own brep, not the whole
    // polysurface it belongs to.
    if (surface_only) {
      const ON_BrepFace* face = ref.Face();
      base.reset(face ? face->BrepForm() : nullptr);
    } else if (const ON_Brep* b = ref.Brep()) {
      base.reset(b->Duplicate());
    }
    // Failing to build the base ends the command before any distance is asked for.
    if (!base) return CRhinoCommand::failure;
    if (const CRhinoObject* o = ref.Object()) const_cast<CRhinoObject*>(o)->Select(false);
    break;
  }

  kit::OffsetDistanceRequest req;
  // Preview only: for the distance being chosen, each picked curve's control points are moved
  // along the base normals into a point list and drawn; nothing is added to the document here.
  req.draw = [&](CRhinoDisplayPipeline& dp, double d) {
    for (int i = 0; i < go.ObjectCount(); i++) {
      const CRhinoObject* o = go.Object(i).Object();
      ON_3dPointArray points;
      if (o) kit::OffsetAlongNormals(*o, *base, d, &points);
      for (int k = 0; k < points.Count(); k++) dp.DrawPoint(points[k]);
    }
  };
  const kit::OffsetDistance dist = kit::AskOffsetDistance(req);
  // Both flags must be set; otherwise nothing is offset.
  if (!dist.complete || !dist.finished) return CRhinoCommand::failure;

  for (int i = 0; i < go.ObjectCount(); i++) {
    const CRhinoObject* o = go.Object(i).Object();
    // Picks that no longer give an object or a curve are skipped rather than failing the whole
    // run.
    if (!o || !go.Object(i).Curve()) continue;
    // The same offset as the preview, now at the chosen distance, yields a new object; the picked
    // curves are left in place.
    std::unique_ptr<CRhinoObject> moved = kit::OffsetAlongNormals(*o, *base, dist.distance, nullptr);
    if (moved) doc->AddObject(moved.release());
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
