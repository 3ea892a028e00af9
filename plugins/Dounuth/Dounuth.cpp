// Dounuth: scales picked control points of one surface along world Y. Each
// picked point's y is pulled towards or pushed away from the centre of its
// row (the points sharing its first index) by a typed or dragged factor; x
// and z stay. The edit repeats until the pick is ended.
#include <algorithm>
#include <memory>
#include <vector>

#include "kit/curves/weighted_points.h"
#include "kit/transforms/drag.h"
#include "kit/grips/grip_frame.h"
#include "kit/grips/seam_twins.h"
#include "kit/shell/shell.h"

class CCommandDounuth : public kit::ShellCommand {
 public:
  CCommandDounuth() : kit::ShellCommand("Dounuth") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Dounuth)

namespace {

// The drag value W of the preview; the factor is max(0.01, 1 + 0.1 W).
double g_drag = 0.0;

const ON_Color kWhite(255, 255, 255);

double Factor(double W) { return std::max(0.01, 1.0 + 0.1 * W); }

// The centre of the row of each grip: the mean of the places of the owner's
// grips with the same first index, as they stand at the pick, a seam point
// stored twice taken once. The preview
// moves picked grips, so the centres are never read again after that.
std::vector<ON_3dPoint> RowCentres(const CRhinoXformObjectList& list) {
  std::vector<ON_3dPoint> centres;
  for (CRhinoGripObject* grip : list.m_grips) {
    const std::vector<CRhinoGripObject*> row = kit::OncePerSeamPoint(kit::GripRow(grip, 1));
    ON_3dPoint sum(0, 0, 0);
    for (const CRhinoGripObject* g : row) sum += g->Point().point;
    centres.push_back(row.empty() ? grip->Point().point : sum / (double)row.size());
  }
  return centres;
}

// y' = C.y + f (y - C.y), x and z kept.
void ScaleAlongY(CRhinoGripObject* grip, const ON_3dPoint& C, double f) {
  grip->MoveGrip(ON_Xform::ScaleTransformation(ON_Plane(C, ON_3dVector(1, 0, 0), ON_3dVector(0, 1, 0)), 1.0, f, 1.0));
}

// The control-point mean of four iso curves along u: at 0, 1/4, 1/2 and 3/4
// of v when the middle one is closed, else at 0, 1/3, 2/3 and the end of v:
// Euclidean points summed and divided by 4, with their mean weight.
// Empty when the surface gives no iso curve.
ON_NurbsCurve MeanIsoCurve(const ON_Surface* s) {
  ON_NurbsCurve mean;
  if (!s) return mean;
  const ON_Interval v = s->Domain(1);
  std::unique_ptr<ON_Curve> middle(s->IsoCurve(0, v.ParameterAt(0.5)));
  const bool closed = middle && middle->IsClosed();
  const double at[4] = {0.0, closed ? 0.25 : 1.0 / 3.0, closed ? 0.5 : 2.0 / 3.0, closed ? 0.75 : 1.0};
  ON_NurbsCurve iso[4];
  for (int k = 0; k < 4; k++) {
    std::unique_ptr<ON_Curve> c(s->IsoCurve(0, k == 3 && !closed ? v.Max() : v.ParameterAt(at[k])));
    if (!c || !c->GetNurbForm(iso[k])) return ON_NurbsCurve();
  }
  mean = iso[0];
  for (int i = 0; i < mean.CVCount(); i++) {
    kit::CVMean sum;
    for (const ON_NurbsCurve& c : iso) sum.Add(c, i);
    sum.WriteTo(mean, i, 4.0);
  }
  return mean;
}

}  // namespace

// The drag preview: the factor next to the cursor, a white line from the
// base point, each picked grip scaled with its row centre, and the mean iso
// curve of the surface.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint() override { m_list.Empty(); }
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override;

  CRhinoXformObjectList m_list;
  CRhinoObject* m_owner = nullptr;
  const ON_Surface* m_surface = nullptr;  // the owner's (borrowed)
  ON_3dPoint m_base;                      // B
  ON_NurbsCurve m_mean;
  int m_grip_count = 0;
  std::vector<ON_3dPoint> m_centres;  // row centre of each picked grip
};

void CHalvikGetPoint::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) {
  g_drag = kit::SignedDragDistance(m_base, P);
  const double f = Factor(g_drag);
  kit::CursorValueLabel(dp, P, kit::FormatValueLabel(L"scale factor %f", f, 20));
  dp.SetObjectColor(kWhite);
  dp.DrawLine(m_base, P, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
  for (int i = 0; i < m_grip_count; i++) {
    CRhinoGripObject* grip = m_list.m_grips[i];
    ScaleAlongY(grip, m_centres[i], f);
    dp.DrawPoint(grip->Point().point);
    dp.DrawPoint(m_centres[i]);
    if (m_mean.CVCount() > 0) dp.DrawNurbsCurve(m_mean);
    if (CRhinoDoc* doc = RhinoApp().ActiveDoc()) doc->Redraw();
  }
}

CRhinoCommand::result CCommandDounuth::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;  // one getter for the run: later picks start empty
  for (int pass = 0;; pass++) {
    // The control points of one surface.
    kit::GripPickRequest req = kit::GripPickRequest::Of(kit::GripVariant::E);
    req.prompt = {L"Select surface control points to scale",
                  L"スケールをかけるサーフェスコントロールポイントを選択。コマンドヘルプは'H'キー。"};
    req.command = this;
    req.end_with_getter_result = true;
    req.repeat_pass = pass > 0;
    kit::GripSelection sel;
    const kit::GripPickOutcome pick = kit::SingleSurfaceGripPick(req, sel, &go);
    if (!pick.proceed) return pick.result;
    const std::vector<ON_3dPoint> centres = RowCentres(sel.list);
    const ON_NurbsCurve mean = MeanIsoCurve(sel.work_surface);

    // The factor: typed, or dragged from a base point (the origin until a click).
    g_drag = 0.0;
    ON_3dPoint B = ON_3dPoint::Origin;
    kit::DragValueRequest drag;
    drag.kind = kit::DragKind::Scale;
    drag.base_point = &B;
    drag.first_prompt =
        kit::Text(L"Scale factor or click on CPlan",
                  L"CPlan上の適当なところをクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください");
    drag.second_prompt =
        kit::Text(L"Scale factor or move mouse and click",
                  L"マウスを移動してクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください");
    drag.make_preview = [&](const ON_3dPoint& base) {
      auto gp = std::make_unique<CHalvikGetPoint>();
      gp->m_list = sel.list;
      gp->m_owner = sel.owner;
      gp->m_surface = sel.work_surface;
      gp->m_base = base;
      gp->m_mean = mean;
      gp->m_grip_count = sel.GripCount();
      gp->m_centres = centres;
      return std::unique_ptr<CRhinoGetPoint>(std::move(gp));
    };
    const kit::DragValue value = kit::DragValueInput(drag);
    if (!value.complete) return CRhinoCommand::nothing;
    g_drag = value.v;
    const double f = Factor(g_drag);
    if (value.clicked) RhinoApp().Print(L"scale factor is %f", f);

    for (int i = 0; i < sel.GripCount(); i++) ScaleAlongY(sel.Grip(i), centres[i], f);
    kit::GripOwnerCommit(*doc, sel.owner, kit::CommitFlagsOf(kit::GripVariant::E));
    doc->UnselectAll();
    doc->Redraw();
  }
}
