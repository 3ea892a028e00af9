// Fiavepoum: turns every control-point row that holds a picked point, each
// in its own plane about its own centre, by one angle in degrees. A row's
// plane and centre come from a curve through its points. Remembers the
// last angle (shared with Toufeimund).
#include <cmath>
#include <memory>
#include <vector>

#include "kit/grips/curve_centres.h"
#include "kit/transforms/drag.h"
#include "kit/grips/row_edits.h"
#include "kit/grips/row_settings.h"
#include "kit/shell/shell.h"

class CCommandFiavepoum : public kit::ShellCommand {
 public:
  CCommandFiavepoum() : kit::ShellCommand("Fiavepoum") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Fiavepoum)

namespace {

const ON_Color kWhite(255, 255, 255);

// A row of the pass: its grips, its centre and its normal.
struct Row {
  std::vector<CRhinoGripObject*> grips;
  ON_3dPoint centre;
  ON_3dVector normal;
};

ON_Xform TurnOf(const Row& row, double degrees) {
  return ON_Xform::RotationTransformation(degrees * ON_PI / 180.0, row.normal, row.centre);
}

// How many of the points stand apart from the ones before them.
int DistinctCount(const ON_3dPointArray& points) {
  int n = 0;
  for (int i = 0; i < points.Count(); i++) {
    bool seen = false;
    for (int k = 0; k < i && !seen; k++) seen = points[i].DistanceTo(points[k]) <= ON_ZERO_TOLERANCE;
    if (!seen) n++;
  }
  return n;
}

// The points a curve through a row runs through: a point on its predecessor
// is dropped, and a row that closes on itself (the net's rows are closed, or
// its last point repeats its first) loses the repeats at its end and gets
// its first point once more, so that a row stored with its first point
// repeated and one stored periodic give the same curve.
ON_3dPointArray RowCurvePoints(const ON_3dPointArray& points, bool rows_closed) {
  ON_3dPointArray out;
  for (int i = 0; i < points.Count(); i++)
    if (out.Count() == 0 || points[i].DistanceTo(*out.Last()) > ON_ZERO_TOLERANCE) out.Append(points[i]);
  const bool closed =
      rows_closed || (out.Count() > 2 && out[0].DistanceTo(points[points.Count() - 1]) <= ON_ZERO_TOLERANCE);
  if (!closed) return out;
  while (out.Count() > 1 && out.Last()->DistanceTo(out[0]) <= ON_ZERO_TOLERANCE) out.Remove(out.Count() - 1);
  if (out.Count() > 0) out.Append(out[0]);
  return out;
}

// Says why a row cannot be turned; nothing is turned then.
CRhinoCommand::result RowRefused(int row, const wchar_t* english, const wchar_t* japanese) {
  ON_wString line;
  line.Format(kit::Text(english, japanese), row);
  RhinoApp().Print(L"%ls", line.Array());
  return CRhinoCommand::failure;
}

}  // namespace

// The drag preview: the angle next to the cursor, a line from the base
// point, and the rows turned for real.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  CHalvikGetPoint(const std::vector<Row>& rows, const ON_3dPoint& base) : m_rows(rows), m_base(base) {}
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    const double degrees = 10.0 * kit::SignedDragDistance(m_base, P);
    kit::CursorValueLabel(dp, P, kit::FormatValueLabel(L"rotation angle %f", degrees, 21));
    dp.SetObjectColor(kWhite);
    dp.DrawLine(m_base, P, kWhite);
    for (const Row& row : m_rows)
      for (CRhinoGripObject* g : row.grips) {
        g->MoveGrip(TurnOf(row, degrees));
        dp.DrawPoint(g->Point().point, 3, 0, kWhite);
        dp.DrawPoint(row.centre, 3, 0, kWhite);
      }
    if (CRhinoDoc* doc = RhinoApp().ActiveDoc()) doc->Redraw();
  }

 private:
  const std::vector<Row>& m_rows;
  ON_3dPoint m_base;
};

CRhinoCommand::result CCommandFiavepoum::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  bool v = true;
  int passes = 0;
  double default_angle = 0.0;
  ON_3dPoint B = ON_3dPoint::Origin;  // the last click, kept from pass to pass

  for (;;) {
    kit::GripPickRequest req = kit::GripPickRequest::Of(kit::GripVariant::B);
    req.prompt = {L"Select surface points or morph points,One by one from the column",
                  L"回転させるサーフェスまたはモーフのコントロールポイント列からひとつずつ選択。コマンドヘルプは'H'キー。"};
    req.command = this;
    req.max_count = 100;
    req.surfaceless_brep = kit::SurfacelessBrep::Refuse;  // a polysurface has no rows to turn
    req.repeat_pass = passes > 0;
    kit::GripSelection sel;
    const kit::GripPickOutcome pick = kit::SingleSurfaceGripPick(req, sel);
    if (!pick.proceed) return pick.result;
    const ON_Surface* srf = sel.work_surface;
    if (!srf) return CRhinoCommand::failure;

    kit::RowSettings settings;
    settings.angle = default_angle;
    if (settings.Read(kit::RowSettingsReader::Rotation)) default_angle = settings.angle;

    if (passes == 0) {
      kit::DirectionPicker picker;
      picker.prompt = {L"Confirm UV direction", L"回転方向を確認"};
      picker.japanese = kit::kHalfWidthDirection;
      picker.redraw_after_each = true;
      kit::PickDirection(picker, srf, &v);
    }
    passes++;

    // Whether the rows close on themselves: the iso curve along the rows at
    // the start of the other parameter.
    bool closed = false;
    {
      std::unique_ptr<ON_Curve> probe(srf->IsoCurve(v ? 1 : 0, srf->Domain(v ? 0 : 1).Min()));
      closed = probe && probe->IsClosed();
    }

    double degrees = 0.0;
    const kit::FirstValue first = kit::AskFirstValue(
        kit::Text(L"Rotation angle or click on CPlan.Default angle",
                  L"CPlan上の適当なところをクリック、数値入力する場合は回転角度を入力してEnterキーを押してください。"
                  L"デフォルト・アングル"),
        default_angle);
    if (first.answer == kit::ValueAnswer::Number)
      degrees = first.number;
    else if (first.answer == kit::ValueAnswer::Point)
      B = first.point;
    else
      return CRhinoCommand::nothing;

    // One row per distinct row of the pick, each turning about the centre
    // and mean normal of a curve through its points. A row gathered into
    // one point (a pole) stays as it is.
    const std::vector<CRhinoGripObject*> picked(sel.list.m_grips.begin(), sel.list.m_grips.end());
    std::vector<Row> rows;
    for (int r : kit::DistinctRows(picked, v)) {
      Row row;
      row.grips = kit::RowGrips(sel.owner, r, v);
      ON_3dPointArray points;
      for (CRhinoGripObject* g : row.grips) {
        g->Select(true, true, true, false);
        points.Append(g->BasePoint());
      }
      const int distinct = DistinctCount(points);
      if (distinct < 2) continue;
      if (distinct < 3)
        return RowRefused(r, L"Row %d has only two distinct points and no plane to turn in; nothing was turned.\n",
                          L"列 %d には異なる点が2つしかなく、回転する平面がありません。何も回転しませんでした。\n");
      std::unique_ptr<ON_NurbsCurve> curve(RhinoInterpCurve(3, RowCurvePoints(points, closed), nullptr, nullptr, 3));
      if (!curve)
        return RowRefused(r, L"No curve runs through the points of row %d; nothing was turned.\n",
                          L"列 %d の点を通る曲線を作れません。何も回転しませんでした。\n");
      row.centre = kit::CurveSampleCentroid(*curve, kit::CentroidForm::OpenCurveRule);
      const kit::MeanNormal mn = kit::CurveMeanNormal(*curve);
      if (!mn.Usable(kit::NormalPolicy::Any))
        return RowRefused(r, L"The points of row %d lie on one line, with no plane to turn in; nothing was turned.\n",
                          L"列 %d の点は一直線上にあり、回転する平面がありません。何も回転しませんでした。\n");
      row.normal = mn.normal;
      rows.push_back(row);
    }
    doc->Redraw();
    if (rows.empty()) return CRhinoCommand::failure;

    if (degrees == 0.0) {
      CHalvikGetPoint gp(rows, B);
      gp.SetCommandPrompt(
          kit::Text(L"Rotation angle or move mouse and click.Default angle",
                    L"マウスを移動してクリック、数値入力する場合は回転角度を入力してEnterキーを押してください。"
                    L"デフォルト・アングル"));
      gp.SetDefaultNumber(default_angle);
      gp.AcceptNumber();
      const CRhinoGet::result r = gp.GetPoint();
      if (r == CRhinoGet::number) {
        degrees = gp.Number();
      } else if (r == CRhinoGet::point) {
        degrees = 10.0 * kit::SignedDragDistance(B, gp.Point());
        RhinoApp().Print(L"Rotation angle is %f\n", degrees);
      } else {
        degrees = 0.0;
      }
    }

    for (const Row& row : rows)
      for (CRhinoGripObject* g : row.grips) g->MoveGrip(TurnOf(row, degrees));
    kit::GripOwnerCommit(*doc, sel.owner, kit::CommitFlagsOf(kit::GripVariant::C));

    default_angle = degrees;
    settings.angle = degrees;
    settings.Write();
    doc->UnselectAll();
    doc->Redraw();
  }
}
