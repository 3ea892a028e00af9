// Nilairouth: moves picked control points of one object a common distance
// towards a target point, each along its own direction to the target in the
// plane of an upright ring (world XZ: heights along Y never change).
#include <memory>
#include <vector>

#include "kit/transforms/drag.h"
#include "kit/grips/grip_frame.h"
#include "kit/rings/ring_size.h"
#include "kit/shell/shell.h"

class CCommandNilairouth : public kit::ShellCommand {
 public:
  CCommandNilairouth() : kit::ShellCommand("Nilairouth") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Nilairouth)

namespace {

// The drag value v of the preview; the moving distance is 0.1 v.
double g_drag = 0.0;

const ON_Color kWhite(255, 255, 255);
const ON_Color kRed(255, 0, 0);

// A grip picked at P moved by `distance` towards T within the XZ plane (away
// from T when negative); a grip straight above or below T stays.
void MoveTowardsTarget(CRhinoGripObject* grip, const ON_3dPoint& P, const ON_3dPoint& T, double distance) {
  ON_3dVector d = T - P;
  d.y = 0.0;
  if (!d.Unitize()) d = ON_3dVector(0, 0, 0);
  grip->MoveGrip(ON_Xform::TranslationTransformation(d * distance));
}

}  // namespace

// The drag preview: the distance next to the cursor, a line from the base
// point, the target, the moved grips with the ring-size circle, and the
// object rebuilt from them.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint() override { m_list.Empty(); }
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override;

  CRhinoXformObjectList m_list;
  CRhinoObject* m_owner = nullptr;
  const ON_Surface* m_surface = nullptr;  // the owner's, when it has one
  ON_3dPoint m_base;                      // B
  ON_3dPoint m_cursor = ON_3dPoint::Origin;
  ON_3dPoint m_target;  // T
  int m_grip_count = 0;
  double m_size = 0.0;  // ring size N
  std::vector<ON_3dPoint> m_picked;  // where each grip was picked
};

void CHalvikGetPoint::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) {
  m_cursor = P;
  g_drag = kit::SignedDragDistance(m_base, P);
  kit::CursorValueLabel(dp, P, kit::FormatValueLabel(L"moving factor %f", 0.1 * g_drag, 20));
  dp.DrawLine(m_base, P, kWhite, 0, 0xFFFFFFFF);
  // A ring size without a positive radius has no circle to draw.
  const double radius = kit::RingSizeToRadius(m_size);
  ON_NurbsCurve circle;
  const bool has_circle =
      radius > 0.0 && kit::RingSizeCircle(radius, kit::RingCircleBuild::turned_from_xy).GetNurbForm(circle);
  dp.SetObjectColor(kWhite);
  dp.DrawPoint(m_target);
  for (int i = 0; i < m_grip_count; i++) {
    CRhinoGripObject* grip = m_list.m_grips[i];
    const ON_3dPoint before = grip->Point().point;
    MoveTowardsTarget(grip, m_picked[i], m_target, 0.1 * g_drag);
    dp.DrawPoint(before, 3, 0, kRed);
    if (has_circle) dp.DrawCurve(circle, kRed, 0, 0);
  }
  if (!m_owner || !m_owner->m_grips) return;
  std::unique_ptr<CRhinoObject> shape(m_owner->m_grips->NewObject());
  if (!shape) return;
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (shape->ObjectType() == ON::brep_object)
    if (const ON_Brep* b = ON_Brep::Cast(shape->Geometry())) {
      dp.DrawBrep(*b, ON_Color::UnsetColor, 1);
      if (doc) doc->Redraw();
    }
  shape.reset();
  if (doc) doc->Redraw();
}

CRhinoCommand::result CCommandNilairouth::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  double size = kit::RingSizeFromInfoFile(0.0, kit::RingInfoReadFailure(true));
  g_drag = 0.0;

  // The control points of one object of any kind.
  kit::GripPickRequest req = kit::GripPickRequest::Of(kit::GripVariant::E);
  req.prompt = {L"Select surface control points to move",
                L"移動させるコントロールポイントを選択。コマンドヘルプは'H'キー。"};
  req.command = this;
  req.surfaceless_brep = kit::SurfacelessBrep::Accept;
  kit::GripSelection sel;
  const kit::GripPickOutcome pick = kit::SingleSurfaceGripPick(req, sel);
  if (!pick.proceed) return pick.result;

  if (!kit::ConfirmRingSize(&size)) return CRhinoCommand::cancel;

  // The target; Enter takes the origin.
  CRhinoGetPoint gt;
  gt.SetCommandPrompt(
      kit::Text(L"Target point.If (0,0,0)point,right click", L"目的地点をクリック。ゼロ地点の場合は右クリック"));
  gt.SetDefaultPoint(ON_3dPoint::Origin);
  if (gt.GetPoint() != CRhinoGet::point) return CRhinoCommand::failure;
  const ON_3dPoint target = gt.Point();

  // Every grip moves along its direction from where it was picked.
  std::vector<ON_3dPoint> picked;
  for (CRhinoGripObject* g : sel.list.m_grips) picked.push_back(g->Point().point);

  // The distance: typed, or dragged from a base point (Enter at the first
  // prompt takes the origin as the base point).
  ON_3dPoint B = ON_3dPoint::Origin;
  kit::DragValueRequest drag;
  drag.kind = kit::DragKind::Distance;
  drag.base_point = &B;
  drag.first_default_point = &ON_3dPoint::Origin;
  drag.make_preview = [&](const ON_3dPoint& base) {
    auto gp = std::make_unique<CHalvikGetPoint>();
    gp->m_list = sel.list;
    gp->m_owner = sel.owner;
    gp->m_surface = sel.work_surface;
    gp->m_base = base;
    gp->m_target = target;
    gp->m_grip_count = sel.GripCount();
    gp->m_size = size;
    gp->m_picked = picked;
    return std::unique_ptr<CRhinoGetPoint>(std::move(gp));
  };
  const kit::DragValue value = kit::DragValueInput(drag);
  if (!value.complete) return CRhinoCommand::nothing;
  g_drag = value.v;
  if (value.clicked) RhinoApp().Print(L"MovingDistance is %f", 0.1 * g_drag);

  for (int i = 0; i < sel.GripCount(); i++) MoveTowardsTarget(sel.Grip(i), picked[i], target, 0.1 * g_drag);
  kit::GripOwnerCommit(*doc, sel.owner, kit::CommitFlagsOf(kit::GripVariant::E));
  return CRhinoCommand::success;
}
