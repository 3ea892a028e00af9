// Peireinond: re-creates stone circles on a changed surface: each at the
// surface point nearest its old centre, with its old radius and attributes,
// seated on the surface; Flip turns them all over. Accepting deletes the old
// circles that were re-seated.
#include <memory>
#include <vector>

#include "kit/stones/circle_layout.h"
#include "kit/stones/circles.h"
#include "kit/shell/shell.h"

class CCommandPeireinond : public kit::ShellCommand {
 public:
  CCommandPeireinond() : kit::ShellCommand("Peireinond") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Peireinond)

namespace {

// The option prompt's preview: a white arrow at each new circle's surface
// point along the normal it faces.
class CHalvikGetView : public CRhinoGetView {
 public:
  ~CHalvikGetView() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) override {
    (void)pt;
    dp.SetObjectColor(ON_Color(0xFFFFFF));
    for (int i = 0; i < m_points.Count() && i < m_normals.Count(); i++) dp.DrawDirectionArrow(m_points[i], m_normals[i]);
  }

  bool m_flip = false;
  const ON_Surface* m_surface = nullptr;
  ON_3dPointArray m_points;
  ON_SimpleArray<ON_3dVector> m_normals;
};

// One build: the new circles in the document and where they sit.
struct Build {
  ON_3dPointArray points;
  ON_SimpleArray<ON_3dVector> normals;
  std::vector<const CRhinoObject*> added;
  std::vector<CRhinoObjRef> reseated;  // picks that got a new circle
};

void Reseat(CRhinoDoc& doc, const CRhinoGetObject& go, const ON_Surface* surface, bool flip, Build& out) {
  out = Build();
  std::unique_ptr<ON_Brep> brep;
  for (int i = 0; i < go.ObjectCount(); i++) {
    const CRhinoObjRef& ref = go.Object(i);
    const ON_Curve* curve = kit::PickedCurve(ref);
    if (!curve) break;
    kit::StoneCircle sc;
    if (!kit::FullCircleTest(curve, &sc) || !surface || !ref.Object()) continue;
    if (!brep) brep.reset(surface->BrepForm());
    if (!brep) continue;
    kit::CirclePlacement pl;
    if (!kit::PlaceCircleOnBrep(*brep, sc.center, sc.radius, flip, nullptr, pl)) continue;
    if (const CRhinoCurveObject* obj = kit::AddStoneCircle(doc, pl.curve, ref.Object()->Attributes())) {
      out.points.Append(pl.P);
      out.normals.Append(pl.n);
      out.added.push_back(obj);
      out.reseated.push_back(ref);
    }
  }
}

}  // namespace

CRhinoCommand::result CCommandPeireinond::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  bool flip = false;

  // The circles; typed text is the help key.
  CRhinoGetObject go;
  kit::SetCirclePickFilters(go);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select circles to remap", L"リマップする円を選択。コマンドヘルプは'H'キー。", 1, 0) !=
      CRhinoGet::object)
    return CRhinoCommand::failure;

  // The new surface.
  CRhinoGetObject gs;
  gs.SetGeometryFilter(ON::surface_object);
  gs.SetCommandPrompt(kit::Text(L"Select new surface", L"新しいサーフェスを選択"));
  if (gs.GetObjects(1, 1) != CRhinoGet::object) return CRhinoCommand::failure;
  kit::UnselectPick(gs.Object(0));
  const ON_Surface* surface = gs.Object(0).Surface();

  Build build;
  for (;;) {
    Reseat(*doc, go, surface, flip, build);
    for (int i = 0; i < go.ObjectCount(); i++) doc->HideObject(go.Object(i));
    doc->Redraw();

    CHalvikGetView gv;
    gv.m_flip = flip;
    gv.m_surface = surface;
    gv.m_points = build.points;
    gv.m_normals = build.normals;
    kit::AddToggleOption(gv, L"Flip", L"反転", &flip);
    gv.SetCommandPrompt(kit::Text(L"Change parameter or press Enter", L"修正するところがなければEnterキーを押してください。"));
    const CRhinoGet::result res = gv.GetView();

    for (int i = 0; i < go.ObjectCount(); i++) doc->ShowObject(go.Object(i));
    if (res != CRhinoGet::option) break;
    for (const CRhinoObject* obj : build.added) doc->DeleteObject(CRhinoObjRef(obj), true, false);
  }

  // Only circles that were re-seated lose their old copy.
  for (const CRhinoObjRef& ref : build.reseated) doc->DeleteObject(ref, true, false);
  doc->Redraw();
  return CRhinoCommand::success;
}
