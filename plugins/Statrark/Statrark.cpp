// Statrark: faceted round brilliants placed on a surface, one at each click,
// their girdle in the tangent plane at the clicked point and floated off it.
// The diameter is typed first and may be typed again at any click; a smooth
// stone of the current size follows the cursor.
#include <memory>

#include "kit/stones/circle_layout.h"
#include "kit/stones/circles.h"
#include "kit/transforms/drag.h"
#include "kit/shell/shell.h"
#include "kit/stones/stone_models.h"

class CCommandStatrark : public kit::ShellCommand {
 public:
  CCommandStatrark() : kit::ShellCommand("Statrark") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Statrark)

namespace {

// The girdle circle of a stone at p: in the tangent plane at the surface
// point nearest p, moved off the surface along the normal (the other way
// with Flip). False when the surface gives no point or normal there.
bool StoneGirdleAt(const ON_Surface& surface, const ON_3dPoint& p, double radius, bool flip, double floating,
                   ON_Circle& girdle) {
  double s = 0, t = 0;
  if (!surface.GetClosestPoint(p, &s, &t, 0.0)) return false;
  const ON_3dVector n = surface.NormalAt(s, t);
  girdle = ON_Circle(ON_Plane(surface.PointAt(s, t), n), radius);
  girdle.Translate(n * (flip ? -floating : floating));
  return girdle.IsValid();
}

// Brings a unit stone (girdle diameter 1 in world XY about the origin,
// table towards +Z; turned over first with Flip) onto the girdle circle.
bool PutOnGirdle(ON_Brep& stone, const ON_Circle& girdle, bool flip) {
  if (flip && !stone.Transform(ON_Xform::RotationTransformation(ON_PI, ON_3dVector(0, 1, 0), ON_3dPoint(0, 0, 0))))
    return false;
  ON_Xform onto;
  onto.Rotation(ON_Plane::World_xy, girdle.Plane());
  return stone.Transform(onto) &&
         stone.Transform(ON_Xform::ScaleTransformation(girdle.Center(), girdle.Diameter()));
}

}  // namespace

// The live stone at the cursor: the smooth unit preview put where a click
// would place the brilliant, and its size beside the cursor.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) override;

  const ON_Surface* m_surface = nullptr;  // not owned
  bool m_flip = false;
  double m_floating_distance = 0.0;
  double m_radius = 0.0;
};

void CHalvikGetPoint::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) {
  ON_Circle girdle;
  if (m_surface && StoneGirdleAt(*m_surface, pt, m_radius, m_flip, m_floating_distance, girdle)) {
    std::unique_ptr<ON_Brep> stone(kit::DiamondShapeModel::UnitPreview());
    if (stone && PutOnGirdle(*stone, girdle, m_flip)) dp.DrawBrep(*stone, ON_Color::UnsetColor, 1);
    kit::CursorValueLabel(dp, pt, kit::FormatValueLabel(L"current size %fmm", girdle.Diameter(), 19));
  }
  CRhinoGetPoint::DynamicDraw(dp, pt);
  if (CRhinoDoc* doc = RhinoApp().ActiveDoc()) doc->Redraw();
}

CRhinoCommand::result CCommandStatrark::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document() ? context.Document() : RhinoApp().ActiveDoc();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::surface_object);
  go.EnablePreSelect(false);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select surface to orient", L"配置するサーフェスを選択。コマンドヘルプは'H'キー。", 1, 1) !=
          CRhinoGet::object ||
      go.ObjectCount() < 1)
    return CRhinoCommand::failure;
  const CRhinoObjRef base = go.Object(0);
  const ON_Brep* brep = base.Brep();
  const ON_Surface* surface = base.Surface();
  if (!brep || !surface || !brep->IsManifold() || !brep->IsValid()) {
    RhinoApp().Print(kit::Text(L"ERROR!!! Selected surface is not valid.",
                               L"ERROR!!! オブジェクトが有効でないか、ノンマニホールドオブジェクトが含まれています。"));
    return CRhinoCommand::nothing;
  }

  // A stone size of zero or below is refused and asked again.
  double radius = 0;
  for (;;) {
    CRhinoGetObject gd;
    gd.EnablePreSelect(false);
    gd.AcceptNumber(true, true);
    gd.AcceptNothing(true);
    gd.SetCommandPrompt(kit::Text(L"Diameter of stone", L"石の直径"));
    if (gd.GetObjects(1, 1) != CRhinoGet::number) return CRhinoCommand::nothing;
    if (!kit::AcceptDiameter(gd.Number())) continue;
    radius = gd.Number() / 2;
    break;
  }

  bool flip = false;
  double floating_distance = 0.1;
  for (;;) {
    CHalvikGetPoint gp;
    gp.m_surface = surface;
    gp.m_flip = flip;
    gp.m_floating_distance = floating_distance;
    gp.m_radius = radius;
    gp.Constrain(*brep, -1, -1, false);
    gp.AcceptNumber(true, true);
    kit::AddToggleOption(gp, L"Flip", L"反転", &flip);
    gp.AddCommandOptionNumber(CRhinoCommandOptionName(L"FloatingDistance", kit::Text(L"FloatingDistance", L"浮かせる距離")),
                              &floating_distance, kit::Text(L"Floating　distance", L"浮かせる距離を入力"));
    gp.SetCommandPrompt(kit::Text(L"Location of stone.To change diameter,input number and press Enter",
                                  L"石を入れるポイントをクリック。直径を変更するには数字入力をしてEnterｷｰを押してください"));
    switch (gp.GetPoint()) {
      case CRhinoGet::number:
        if (kit::AcceptDiameter(gp.Number())) radius = gp.Number() / 2;
        continue;
      case CRhinoGet::option:
        continue;
      case CRhinoGet::point: {
        RhinoApp().Print(L"diameter is now %fmm", 2 * radius);
        ON_Circle girdle;
        if (!StoneGirdleAt(*surface, gp.Point(), radius, flip, floating_distance, girdle)) continue;
        std::unique_ptr<ON_Brep> stone(kit::RoundBrilliantModel(doc->AbsoluteTolerance()));
        if (stone && PutOnGirdle(*stone, girdle, flip)) doc->AddBrepObject(*stone, nullptr, nullptr, false);
        doc->Redraw();
        continue;
      }
      default:
        doc->Redraw();
        return CRhinoCommand::success;
    }
  }
}
