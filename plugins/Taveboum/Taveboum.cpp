// Taveboum: flattens control-point rows of a surface. The user picks one
// point of each row to treat; every point of that row moves onto the plane
// that crosses the surface's mean curve at right angles near the row's
// centre. The mean curve runs across the rows: the average of four iso
// curves.
#include <memory>
#include <vector>

#include "kit/curves/weighted_points.h"
#include "kit/grips/row_edits.h"
#include "kit/shell/shell.h"
#include "kit/grips/uv_picker.h"

class CCommandTaveboum : public kit::ShellCommand {
 public:
  CCommandTaveboum() : kit::ShellCommand("Taveboum") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Taveboum)

namespace {

// The control-point average of four iso curves across the rows of D (V:
// curves along U at stations of v): their Euclidean points summed and
// divided by 4, with their mean weight. The stations split D's domain in four
// when those curves are closed, else they are 0, 1/3, 2/3 and the end. A
// station without an iso curve adds nothing. Null when the first station
// gives no curve.
std::unique_ptr<ON_NurbsCurve> MeanCurve(const ON_Surface& s, bool v) {
  const int across = v ? 0 : 1;  // iso direction of the curves across the rows
  const ON_Interval d = s.Domain(v ? 1 : 0);
  std::unique_ptr<ON_Curve> probe(s.IsoCurve(across, d.Mid()));
  const bool closed = probe && probe->IsClosed();
  const double open_f[4] = {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}, closed_f[4] = {0.0, 0.25, 0.5, 0.75};
  ON_NurbsCurve curves[4];
  for (int k = 0; k < 4; k++) {
    const double f = closed ? closed_f[k] : open_f[k];
    std::unique_ptr<ON_Curve> iso(s.IsoCurve(across, f == 1.0 ? d.Max() : d.ParameterAt(f)));
    if (iso) iso->GetNurbForm(curves[k], 0.0);
  }
  if (curves[0].CVCount() < 1) return nullptr;
  auto mean = std::make_unique<ON_NurbsCurve>(curves[0]);
  for (int c = 0; c < mean->CVCount(); c++) {
    kit::CVMean sum;
    for (const ON_NurbsCurve& nc : curves) sum.Add(nc, c);
    sum.WriteTo(*mean, c, 4.0);
  }
  return mean;
}

// Moves the row's points onto the 200 x 200 square that crosses the mean
// curve at right angles at the curve point nearest to the row's centre.
void FlattenRow(const std::vector<CRhinoGripObject*>& row, const ON_NurbsCurve& mean) {
  if (row.empty()) return;
  ON_3dPoint C(0, 0, 0);
  for (const CRhinoGripObject* g : row) C = C + ON_3dVector(g->Point().point);
  C = ON_3dPoint(C.x / row.size(), C.y / row.size(), C.z / row.size());
  double t = mean.Domain().Min();
  mean.GetClosestPoint(C, &t);
  ON_PlaneSurface square(ON_Plane(mean.PointAt(t), mean.TangentAt(t)));
  square.Extend(0, ON_Interval(-100, 100));
  square.Extend(1, ON_Interval(-100, 100));
  ON_NurbsSurface ns;
  if (!square.GetNurbForm(ns)) return;
  for (CRhinoGripObject* g : row) {
    double s = 0, u = 0;
    if (ns.GetClosestPoint(g->Point().point, &s, &u)) g->MoveGrip(ns.PointAt(s, u));
  }
}

}  // namespace

CRhinoCommand::result CCommandTaveboum::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  bool v = true;
  int passes = 0;

  for (;;) {
    kit::GripPickRequest req = kit::GripPickRequest::Of(kit::GripVariant::E);
    req.prompt = {L"Select surface point one by one from UorV control points column",
                  L"サーフェスポイントをＵまたはＶ列ごとにひとつづつ選択。コマンドヘルプは'H'キー。"};
    req.command = this;
    req.repeat_pass = passes > 0;
    kit::GripSelection sel;
    const kit::GripPickOutcome pick = kit::SingleSurfaceGripPick(req, sel);
    if (!pick.proceed) return pick.result;
    const ON_Surface* srf = sel.work_surface;
    if (!srf) return CRhinoCommand::nothing;

    if (passes == 0) kit::PickDirection(kit::DirectionPicker(), srf, &v);
    passes++;

    // Each row of the pick once, however many of its points were picked.
    const std::unique_ptr<ON_NurbsCurve> mean = MeanCurve(*srf, v);
    const std::vector<CRhinoGripObject*> picked(sel.list.m_grips.begin(), sel.list.m_grips.end());
    if (mean)
      for (int r : kit::DistinctRows(picked, v)) FlattenRow(kit::RowGrips(sel.owner, r, v), *mean);

    kit::GripOwnerCommit(*doc, sel.owner, kit::CommitFlagsOf(kit::GripVariant::E));
    doc->UnselectAll();
    doc->Redraw();
  }
}
