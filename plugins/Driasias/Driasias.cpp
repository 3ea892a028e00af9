// Driasias: a control curve through the middle of a solid, averaged from
// guide curves drawn along it, its open ends pushed out to the solid's tips
// by sensor segments; the control captures the solid.
#include <memory>
#include <vector>

#include "kit/curves/weighted_points.h"
#include "kit/grips/morph_controls.h"
#include "kit/shell/shell.h"

namespace {

void Say(const wchar_t* text) { RhinoApp().PrintText(ON_wString(text).ToUtf8()); }

const wchar_t* FailedCurvesMessage() { return kit::Text(L"Failed to make curves.\n", L"曲線の生成に失敗しました。\n"); }

// Reversed when more than five of ten samples along the reference find the
// curve running the other way (tangents more than 120 degrees apart).
bool RunsAgainst(const ON_Curve& curve, const ON_NurbsCurve& reference) {
  const ON_Interval d = reference.Domain();
  int against = 0;
  for (int k = 0; k < 10; k++) {
    const double t = d[0] + (d[1] - d[0]) * 0.1 * k;
    const ON_3dVector A = reference.TangentAt(t);
    double s = 0.0;
    curve.GetClosestPoint(reference.PointAt(t), &s);
    const ON_3dVector B = curve.TangentAt(s);
    if ((A + B).Length() < 1.0) against++;
  }
  return against > 5;
}

// The sensor's crossing farthest along its reported order that lies away
// from the end point; the end point itself when there is none.
ON_3dPoint Tip(const ON_3dPoint& end, const ON_3dVector& out, double length, const ON_Brep& solid) {
  const ON_LineCurve sensor(end, end + out * length);
  ON_SimpleArray<ON_Curve*> overlaps;
  ON_SimpleArray<ON_3dPoint> points;
  RhinoCurveBrepIntersect(&sensor, &solid, 0.01, overlaps, points);
  for (ON_Curve* c : overlaps) delete c;
  ON_3dPoint tip = end;
  for (const ON_3dPoint& p : points)
    if (p.DistanceTo(end) > 0.0) tip = p;
  return tip;
}

}  // namespace

class CCommandDriasias : public kit::ShellCommand {
 public:
  CCommandDriasias() : kit::ShellCommand("Driasias") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Driasias)

CRhinoCommand::result CCommandDriasias::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  // The solid.
  CRhinoGetObject go;
  go.SetCommandPrompt(kit::Text(L"Select surface or polysurface to edit",
                                L"編集するサーフェス、またはポリサーフェスを選択。コマンドヘルプは'H'キー。"));
  go.SetGeometryFilter(ON::surface_object | ON::polysrf_filter);
  go.AcceptString(true);
  CRhinoGet::result r;
  while ((r = go.GetObjects(1, 1)) == CRhinoGet::string) HelpKey(go.String());
  if (r != CRhinoGet::object || go.ObjectCount() < 1) return CRhinoCommand::nothing;
  const CRhinoObjRef solid_ref = go.Object(0);
  const CRhinoObject* solid = solid_ref.Object();
  if (!solid) return CRhinoCommand::failure;
  const ON_Brep* solid_brep = solid_ref.Brep();

  // The guide curves, with the options.
  kit::ControlCurveOptions options;
  double sensor_length = 5.0;
  go.ClearObjects();
  go.SetCommandPrompt(kit::Text(L"Select plural curve to make center pass curve",
                                L"センターパス曲線を合成するための複数の曲線を選択"));
  go.SetGeometryFilter(ON::curve_object);
  for (;;) {
    go.ClearCommandOptions();
    options.AddTo(go);
    go.AddCommandOptionNumber(
        CRhinoCommandOptionName(L"SensorLength", kit::Text(L"SensorLength", L"先端を検出するセンサーの長さ")),
        &sensor_length, kit::Text(L"Sensor length", L"先端を検出するセンサーの長さ"));
    r = go.GetObjects(2, 0);
    if (r == CRhinoGet::option) {
      options.RaiseCount();
      continue;
    }
    if (r != CRhinoGet::object) return CRhinoCommand::nothing;
    break;
  }

  // The reference: the guide with the most control points (the first on a
  // tie); open and closed guides mixed are reported and the search stops.
  ON_NurbsCurve reference;
  int most = 0;
  bool have = false, closed = false;
  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Curve* c = go.Object(i).Curve();
    ON_NurbsCurve form;
    if (!c || !c->GetNurbForm(form, 0.0)) continue;
    if (!have) {
      reference = form, most = form.CVCount(), closed = form.IsClosed(), have = true;
      continue;
    }
    if (form.IsClosed() != closed) {
      Say(kit::Text(L"All curves must be open or must be closed.", L"曲線はすべて開いているか閉じていなければなりません。"));
      break;
    }
    if (form.CVCount() > most) reference = form, most = form.CVCount();
  }
  if (!have) return CRhinoCommand::nothing;

  // Every guide aligned with the reference and rebuilt alike.
  std::vector<std::unique_ptr<ON_NurbsCurve>> rebuilt;
  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Curve* c = go.Object(i).Curve();
    if (!c) continue;
    std::unique_ptr<ON_Curve> guide(c->DuplicateCurve());
    if (RunsAgainst(*guide, reference)) guide->Reverse();
    std::unique_ptr<ON_NurbsCurve> r1(RhinoRebuildCurve(guide.get(), options.degree, most));
    if (!r1) {  // a degree not below the reference's count cannot be rebuilt
      Say(FailedCurvesMessage());
      return CRhinoCommand::failure;
    }
    rebuilt.push_back(std::move(r1));
  }

  // Their mean, point by point, rebuilt to the control's count.
  ON_NurbsCurve mean = *rebuilt[0];
  for (int k = 0; k < mean.CVCount(); k++) {
    kit::CVMean sum;
    for (const auto& c : rebuilt) sum.Add(*c, k);
    sum.WriteTo(mean, k, (double)rebuilt.size());
  }
  std::unique_ptr<ON_NurbsCurve> centre(RhinoRebuildCurve(&mean, options.degree, options.point_count));
  if (!centre) {
    Say(FailedCurvesMessage());
    return CRhinoCommand::failure;
  }

  // An open centre curve reaches out to the solid's tips.
  if (!centre->IsClosed() && solid_brep) {
    const ON_Interval d = centre->Domain();
    centre->SetCV(0, Tip(centre->PointAtStart(), -centre->TangentAt(d[0]), sensor_length, *solid_brep));
    centre->SetCV(centre->CVCount() - 1,
                  Tip(centre->PointAtEnd(), centre->TangentAt(d[1]), sensor_length, *solid_brep));
    std::unique_ptr<ON_NurbsCurve> tipped(RhinoRebuildCurve(centre.get(), options.degree, options.point_count));
    if (!tipped) {
      Say(FailedCurvesMessage());
      return CRhinoCommand::failure;
    }
    centre = std::move(tipped);
  }

  auto* record = new ON_MorphControl();
  record->m_kind = ON_MorphControl::curve_control;
  record->m_curve[ON_MorphControl::rest].Append(*centre);
  record->m_curve[ON_MorphControl::current].Append(*centre);
  if (!kit::MorphControlCapture(*doc, record, {solid})) return CRhinoCommand::failure;
  doc->Redraw();
  return CRhinoCommand::success;
}
