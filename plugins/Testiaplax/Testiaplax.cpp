// Testiaplax: drags picked control points of one surface and keeps its
// control net symmetric about the world plane x = 0. Each picked point off
// that plane takes as partner the point nearest its mirror image, which
// moves by the mirrored drag; points on the plane move only in y and z.
#include <cmath>
#include <memory>
#include <vector>

#include "kit/transforms/drag.h"
#include "kit/grips/grip_frame.h"
#include "kit/shell/shell.h"

class CCommandTestiaplax : public kit::ShellCommand {
 public:
  CCommandTestiaplax() : kit::ShellCommand("Testiaplax") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Testiaplax)

namespace {

// Shared with the preview: the reference point R, the last cursor point Q
// and the signed drag distance d.
ON_3dPoint g_R, g_Q;
double g_d = 0.0;

const ON_Color kWhite(255, 255, 255);
constexpr double kOnPlane = 0.001;

// The grip of the owner nearest to p, the first in grip-list order on a tie.
CRhinoGripObject* NearestGrip(const CRhinoObject* owner, const ON_3dPoint& p) {
  ON_SimpleArray<CRhinoGripObject*> grips;
  owner->GetGrips(grips);
  CRhinoGripObject* best = nullptr;
  double best_d = 0.0;
  for (CRhinoGripObject* g : grips) {
    const double d = ON_Line(p, g->Point().point).Length();
    if (!best || d < best_d) {
      best = g;
      best_d = d;
    }
  }
  return best;
}

// Picked grips by V (by V0 = (0, V.y, V.z) on the plane), then every partner
// by Vm = (-V.x, V.y, V.z), so a grip that is also a partner ends with Vm.
void MoveSymmetric(const std::vector<CRhinoGripObject*>& picked, const std::vector<ON_3dPoint>& at,
                   const std::vector<CRhinoGripObject*>& partners, const ON_3dVector& V) {
  const ON_3dVector V0(0, V.y, V.z), Vm(-V.x, V.y, V.z);
  for (size_t i = 0; i < picked.size(); i++)
    picked[i]->MoveGrip(ON_Xform::TranslationTransformation(std::fabs(at[i].x) < kOnPlane ? V0 : V));
  for (CRhinoGripObject* p : partners) p->MoveGrip(ON_Xform::TranslationTransformation(Vm));
}

}  // namespace

// The drag preview: the distance next to the cursor, a white line from the
// reference point, the moved grips and partners, and the surface rebuilt
// from them.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint() override { m_list.Empty(); }
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override;

  CRhinoXformObjectList m_list;
  CRhinoObject* m_owner = nullptr;
  const ON_Surface* m_surface = nullptr;  // the owner's (borrowed)
  std::vector<CRhinoGripObject*> m_partners;
  std::vector<ON_3dPoint> m_at;  // where each picked grip was picked
};

void CHalvikGetPoint::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) {
  g_Q = P;
  g_d = kit::SignedDragDistance(g_R, g_Q);
  kit::CursorValueLabel(dp, P, kit::FormatValueLabel(L"moving factor %f", g_d, 20));
  dp.DrawLine(g_R, g_Q, kWhite, 0, 0xFFFFFFFF);
  const std::vector<CRhinoGripObject*> picked(m_list.m_grips.begin(), m_list.m_grips.end());
  MoveSymmetric(picked, m_at, m_partners, g_Q - g_R);
  for (CRhinoGripObject* g : picked) dp.DrawPoint(g->Point().point);
  for (CRhinoGripObject* g : m_partners) dp.DrawPoint(g->Point().point);
  if (!m_owner || !m_owner->m_grips) return;
  std::unique_ptr<CRhinoObject> shape(m_owner->m_grips->NewObject());
  if (const ON_Brep* b = shape ? ON_Brep::Cast(shape->Geometry()) : nullptr) dp.DrawBrep(*b, ON_Color::UnsetColor, 1);
}

CRhinoCommand::result CCommandTestiaplax::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  g_d = 0.0;

  // The control points of one surface.
  kit::GripPickRequest req = kit::GripPickRequest::Of(kit::GripVariant::E);
  req.prompt = {L"Select surface control points to move",
                L"移動させるコントロールポイントを選択。コマンドヘルプは'H'キー。"};
  req.command = this;
  kit::GripSelection sel;
  const kit::GripPickOutcome pick = kit::SingleSurfaceGripPick(req, sel);
  if (!pick.proceed) return pick.result;
  const std::vector<CRhinoGripObject*> picked(sel.list.m_grips.begin(), sel.list.m_grips.end());
  std::vector<ON_3dPoint> at;
  for (CRhinoGripObject* g : picked) at.push_back(g->Point().point);

  // A partner for each picked grip off the plane, selected so that the user
  // sees which points will follow.
  std::vector<CRhinoGripObject*> partners;
  for (const ON_3dPoint& P : at) {
    if (!(std::fabs(P.x) > kOnPlane)) continue;
    if (CRhinoGripObject* partner = NearestGrip(sel.owner, ON_3dPoint(-P.x, P.y, P.z))) {
      partner->Select(true, true, true, false);
      partners.push_back(partner);
    }
  }

  // The drag runs in a plane seen face-on.
  RhinoApp().RunScript(L"'_CPlane _View", 1);
  CRhinoGetPoint ref;
  ref.SetCommandPrompt(kit::Text(L"Click on CPlan", L"CPlan上の適当なところをクリック"));
  if (ref.GetPoint() != CRhinoGet::point) {
    for (CRhinoGripObject* p : partners) p->Select(false);
    doc->Redraw();
    return CRhinoCommand::nothing;
  }
  g_R = ref.Point();
  g_Q = g_R;

  ON_3dVector V(0, 0, 0);
  {
    CHalvikGetPoint gp;
    gp.m_list = sel.list;
    gp.m_owner = sel.owner;
    gp.m_surface = sel.work_surface;
    gp.m_partners = partners;
    gp.m_at = at;
    gp.SetCommandPrompt(
        kit::Text(L"Moving distance or move mouse and click",
                  L"マウスを移動してクリック、数値入力する場合は移動距離を入力してEnterキーを押してください"));
    if (gp.GetPoint() == CRhinoGet::point) {
      g_Q = gp.Point();
      g_d = kit::SignedDragDistance(g_R, g_Q);
      RhinoApp().Print(L"MovingDistance is %f", g_d);
      V = g_Q - g_R;
    } else {
      g_d = 0.0;  // nothing moves; the surface is rebuilt unchanged
    }
  }

  MoveSymmetric(picked, at, partners, V);
  for (CRhinoGripObject* p : partners) p->Select(false);
  kit::GripOwnerCommit(*doc, sel.owner, kit::CommitFlagsOf(kit::GripVariant::E));
  return CRhinoCommand::success;
}
