// Trounitrial: makes a control curve along the middle of a tube-like
// single surface and lets it capture the surface. Eight iso curves taken
// at equal steps round the closed direction are rebuilt alike and averaged
// point by point; the direction is asked when both directions are closed.
#include <memory>
#include <vector>

#include "kit/curves/weighted_points.h"
#include "kit/grips/morph_controls.h"
#include "kit/shell/shell.h"
#include "kit/grips/uv_picker.h"

class CCommandTrounitrial : public kit::ShellCommand {
 public:
  CCommandTrounitrial() : kit::ShellCommand("Trounitrial") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Trounitrial)

namespace {

bool IsoClosed(const ON_Surface& s, int dir) {
  const std::unique_ptr<ON_Curve> iso(s.IsoCurve(dir, s.Domain(1 - dir).Mid()));
  return iso && iso->IsClosed();
}

// The eight iso curves of direction `dir` (1: along V at stations of u)
// rebuilt to the degree and point count; null entries where the surface
// gives no curve or the rebuild fails.
std::vector<std::unique_ptr<ON_NurbsCurve>> RebuiltIsoCurves(const ON_Surface& s, int dir, int degree, int count) {
  std::vector<std::unique_ptr<ON_NurbsCurve>> out;
  const ON_Interval d = s.Domain(1 - dir);
  for (int k = 0; k < 8; k++) {
    const std::unique_ptr<ON_Curve> iso(s.IsoCurve(dir, d.Min() + k * d.Length() / 8.0));
    out.emplace_back(iso ? RhinoRebuildCurve(iso.get(), degree, count) : nullptr);
  }
  return out;
}

// Control point k of the first curve becomes the mean of point k of all
// eight; the result rebuilt once more. Null when a curve is missing.
std::unique_ptr<ON_NurbsCurve> AveragedCurve(const std::vector<std::unique_ptr<ON_NurbsCurve>>& curves, int degree,
                                             int count) {
  for (const auto& c : curves)
    if (!c) return nullptr;
  ON_NurbsCurve mean = *curves[0];
  for (int k = 0; k < mean.CVCount(); k++) {
    kit::CVMean sum;
    for (const auto& c : curves) sum.Add(*c, k);
    sum.WriteTo(mean, k, 8.0);
  }
  return std::unique_ptr<ON_NurbsCurve>(RhinoRebuildCurve(&mean, degree, count));
}

}  // namespace

CRhinoCommand::result CCommandTrounitrial::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  int degree = 3, count = 4;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::surface_object | ON::polysrf_filter);
  go.AcceptString(true);
  for (;;) {
    go.SetCommandPrompt(kit::Text(L"Select solid surfaces", L"サーフェスを選択。コマンドヘルプは'H'キー。"));
    go.ClearCommandOptions();
    go.AddCommandOptionInteger(CRhinoCommandOptionName(L"Degree", kit::Text(L"Degree", L"コントロール曲線の次数")),
                               &degree, kit::Text(L"Curve degree", L"コントロール曲線の次数"), 1, 11);
    go.AddCommandOptionInteger(
        CRhinoCommandOptionName(L"PointCount", kit::Text(L"PointCount", L"コントロールポイント数")), &count,
        kit::Text(L"Number of control points", L"コントロールポイント数"), 2, 100);
    const CRhinoGet::result r = go.GetObjects(1, 0);
    if (r == CRhinoGet::option) {
      if (degree >= count) count = degree + 1;
      continue;
    }
    if (r == CRhinoGet::string) {
      HelpKey(go.String());
      continue;
    }
    if (r != CRhinoGet::object) return CRhinoCommand::nothing;
    break;
  }
  if (go.ObjectCount() < 1) return CRhinoCommand::failure;

  for (int i = 0; i < go.ObjectCount(); i++) {
    const CRhinoObjRef ref = go.Object(i);
    const CRhinoObject* obj = ref.Object();
    const ON_Brep* brep = ref.Brep();
    if (!obj || !brep || brep->FaceCount() != 1 || !brep->Face(0)->SurfaceOf()) continue;
    ON_NurbsSurface ns;
    if (!brep->Face(0)->SurfaceOf()->GetNurbForm(ns, 0.0)) continue;

    const bool closed_u = IsoClosed(ns, 0), closed_v = IsoClosed(ns, 1);
    if (!closed_u && !closed_v) {
      doc->Redraw();
      return CRhinoCommand::nothing;
    }
    // Curves along V (at stations of u) when U is closed, along U when V is.
    int dir = closed_u ? 1 : 0;
    bool add_curves = false;
    if (closed_u && closed_v) {
      bool v = true;
      kit::DirectionPicker picker;
      picker.color = ON_Color(256, 256, 256);
      kit::PickDirection(picker, ref.Surface(), &v);
      dir = v ? 1 : 0;
      add_curves = v;
    }
    const std::vector<std::unique_ptr<ON_NurbsCurve>> rebuilt = RebuiltIsoCurves(ns, dir, degree, count);
    if (add_curves)
      for (const auto& c : rebuilt)
        if (c) doc->AddCurveObject(*c);
    const std::unique_ptr<ON_NurbsCurve> control = AveragedCurve(rebuilt, degree, count);
    if (!control) continue;

    auto* record = new ON_MorphControl();
    record->m_kind = ON_MorphControl::curve_control;
    record->m_curve[ON_MorphControl::rest] = *control;
    record->m_curve[ON_MorphControl::current] = *control;
    kit::MorphControlCapture(*doc, record, {obj});
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
