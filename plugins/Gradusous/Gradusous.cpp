// Gradusous: thickens or thins a ring surface around its finger hole. Picked
// control points farther than a threshold from the ring-size cylinder have
// their distance from it multiplied by a typed or dragged factor, along the
// cylinder's normal; those within the threshold stay, so an inner face that
// already sits on the ring size keeps it.
#include <algorithm>
#include <memory>
#include <vector>

#include "kit/transforms/drag.h"
#include "kit/grips/grip_frame.h"
#include "kit/rings/ring_size.h"
#include "kit/shell/shell.h"

class CCommandGradusous : public kit::ShellCommand {
 public:
  CCommandGradusous() : kit::ShellCommand("Gradusous") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Gradusous)

namespace {

// The drag value v of the preview; the factor is 1 + 0.1 v.
double g_drag = 0.0;

const ON_Color kWhite(255, 255, 255);

// A grip picked at P, scaled about the cylinder by factor f (at least 0.01)
// along the normal through its closest point, when it lies farther than t
// from the cylinder. Returns whether it moved.
bool ScaleFromCylinder(CRhinoGripObject* grip, const ON_3dPoint& P, const ON_Surface& wall, double t, double f) {
  ON_3dPoint S;
  if (!kit::RingCylinderClosestPoint(wall, P, &S)) return false;
  ON_3dVector m = S - P;
  if (!(m.Length() > t) || !m.Unitize()) return false;
  return grip->MoveGrip(ON_Xform::ScaleTransformation(ON_Plane(S, m), 1.0, 1.0, std::max(0.01, f)));
}

}  // namespace

// The drag preview: the factor next to the cursor, a line from the base
// point, and every grip that the click would move, moved, with the
// ring-size circle.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint() override { m_list.Empty(); }
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override;

  double m_size = 0.0;       // ring size N
  double m_threshold = 0.0;  // t
  CRhinoXformObjectList m_list;
  CRhinoObject* m_owner = nullptr;
  const ON_Surface* m_surface = nullptr;  // the owner's (borrowed)
  const ON_Surface* m_wall = nullptr;     // the cylinder's (borrowed)
  ON_3dPoint m_base;                      // B
  int m_grip_count = 0;
  std::vector<ON_3dPoint> m_picked;  // where each grip was picked
};

void CHalvikGetPoint::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) {
  g_drag = kit::SignedDragDistance(m_base, P);
  const double f = std::max(0.01, 1.0 + 0.1 * g_drag);
  kit::CursorValueLabel(dp, P, kit::FormatValueLabel(L"scale factor %f", f, 20));
  dp.SetObjectColor(kWhite);
  dp.DrawLine(m_base, P, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
  ON_NurbsCurve circle;
  kit::RingSizeCircle(kit::RingSizeToRadius(m_size), kit::RingCircleBuild::turned_from_xy).GetNurbForm(circle);
  // The same test as the click's: a grip moves while it lies farther than
  // the threshold from the cylinder, whatever the factor.
  for (int i = 0; i < m_grip_count; i++) {
    CRhinoGripObject* grip = m_list.m_grips[i];
    if (!ScaleFromCylinder(grip, m_picked[i], *m_wall, m_threshold, f)) continue;
    dp.DrawPoint(grip->Point().point);
    dp.DrawCurve(circle, ON_Color::UnsetColor, 0, 0);
    if (CRhinoDoc* doc = RhinoApp().ActiveDoc()) doc->Redraw();
  }
}

CRhinoCommand::result CCommandGradusous::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  double size = kit::RingSizeFromInfoFile(0.0, kit::RingInfoReadFailure(true));

  // The control points of one surface.
  kit::GripPickRequest req = kit::GripPickRequest::Of(kit::GripVariant::E);
  req.prompt = {L"Select surface control points to scale",
                L"スケールをかけるサーフェスのコントロールポイントを選択。コマンドヘルプは'H'キー。"};
  req.command = this;
  kit::GripSelection sel;
  const kit::GripPickOutcome pick = kit::SingleSurfaceGripPick(req, sel);
  if (!pick.proceed) return pick.result;

  // Ring size and threshold.
  if (!kit::ConfirmRingSize(&size)) return CRhinoCommand::cancel;
  std::unique_ptr<ON_Brep> cylinder(kit::RingSizeCylinder(size, 0.0));
  const ON_Surface* wall = cylinder ? kit::RingCylinderWall(*cylinder) : nullptr;
  if (!wall) {
    RhinoApp().Print(L"%ls", kit::InvalidRingSizeMessage());
    return CRhinoCommand::failure;
  }
  CRhinoGetNumber gn;
  gn.SetCommandPrompt(kit::Text(L"Threshold value not to move", L"動かさないコントロールポイントの閾値を設定"));
  gn.SetDefaultNumber(0.45);
  if (gn.GetNumber() != CRhinoGet::number) return CRhinoCommand::cancel;
  const double threshold = gn.Number();

  // Every grip is measured where it was picked, by the preview and by the
  // click alike.
  std::vector<ON_3dPoint> picked;
  for (CRhinoGripObject* g : sel.list.m_grips) picked.push_back(g->Point().point);

  // The factor: typed, or dragged from a base point.
  g_drag = 0.0;
  ON_3dPoint B = ON_3dPoint::Origin;
  kit::DragValueRequest drag;
  drag.kind = kit::DragKind::Scale;
  drag.base_point = &B;
  drag.make_preview = [&](const ON_3dPoint& base) {
    auto gp = std::make_unique<CHalvikGetPoint>();
    gp->m_size = size;
    gp->m_threshold = threshold;
    gp->m_list = sel.list;
    gp->m_owner = sel.owner;
    gp->m_surface = sel.work_surface;
    gp->m_wall = wall;
    gp->m_base = base;
    gp->m_grip_count = sel.GripCount();
    gp->m_picked = picked;
    return std::unique_ptr<CRhinoGetPoint>(std::move(gp));
  };
  const kit::DragValue value = kit::DragValueInput(drag);
  if (!value.complete) return CRhinoCommand::nothing;
  g_drag = value.v;
  if (value.clicked) RhinoApp().Print(L"scale factor is %f\n", 1.0 + 0.1 * g_drag);

  // Factor 0 is the cancel value.
  const double factor = 1.0 + 0.1 * g_drag;
  if (factor == 0.0) return CRhinoCommand::cancel;
  for (int i = 0; i < sel.GripCount(); i++) ScaleFromCylinder(sel.Grip(i), picked[i], *wall, threshold, factor);

  kit::GripOwnerCommit(*doc, sel.owner, kit::CommitFlagsOf(kit::GripVariant::E));
  doc->UnselectAll();
  doc->Redraw();
  return CRhinoCommand::success;
}
