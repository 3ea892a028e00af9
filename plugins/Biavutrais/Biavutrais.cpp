// Biavutrais: a curve takes the world-Z heights of a reference curve's
// control points, control point by control point, keeping its own plan.
// The result has the reference's degree and knots and replaces the curve; a
// curve of another structure is first rebuilt onto the reference's, refined
// where it cannot hold the curve's plan, with a line saying how far off the
// plan is when no refinement holds it. A curve picked as its own reference is
// replaced by an unchanged copy.
#include <memory>

#include "kit/curves/structure_fit.h"
#include "kit/curves/weighted_points.h"
#include "kit/shell/shell.h"
#include "kit/stones/circles.h"

class CCommandBiavutrais : public kit::ShellCommand {
 public:
  CCommandBiavutrais() : kit::ShellCommand("Biavutrais") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Biavutrais)

namespace {
// How far the rebuilt plan may stray from the curve's before the reference
// is refined.
constexpr double kPlanTolerance = 0.02;
}  // namespace

CRhinoCommand::result CCommandBiavutrais::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::curve_object);
  go.EnableSubObjectSelect(false);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select curve to copy world-Z values",
                      L"ワールド軸におけるＺ値をコピーする曲線を選択。コマンドヘルプは'H'キー。", 1,
                      1) != CRhinoGet::object)
    return CRhinoCommand::failure;
  const CRhinoObjRef target = go.Object(0);
  const ON_Curve* target_curve = target.Curve();
  if (!target_curve) return CRhinoCommand::failure;

  CRhinoGetObject gr;
  gr.SetGeometryFilter(ON::curve_object);
  gr.EnableSubObjectSelect(false);
  gr.EnablePreSelect(false);
  gr.SetCommandPrompt(kit::Text(L"Select reference curve", L"リファレンス曲線を選択"));
  gr.GetObjects(1, 1);
  if (gr.CommandResult() != CRhinoCommand::success) return gr.CommandResult();
  const ON_Curve* reference = gr.Object(0).Curve();
  if (!reference) return CRhinoCommand::nothing;
  ON_NurbsCurve t, r;
  if (!target_curve->GetNurbForm(t, 0.0) || !reference->GetNurbForm(r, 0.0)) return CRhinoCommand::nothing;
  // The curve as its own reference: replaced by an unchanged copy.
  if (gr.Object(0).Object() == target.Object())
    return doc->ReplaceObject(target, r) ? CRhinoCommand::success : CRhinoCommand::failure;
  // Turned to start at the reference's start.
  const ON_3dPoint s = target_curve->PointAtStart();
  if (s.DistanceTo(reference->PointAtStart()) > s.DistanceTo(reference->PointAtEnd())) t.Reverse();
  // A curve of another structure is rebuilt onto the reference's degree,
  // knots, weights and closure; its plan is fitted, its heights do not count.
  // Where the reference's control points are too few to hold the plan, the
  // reference is refined by knot insertion (its shape and heights unchanged).
  if (!kit::SameStructure(t, r)) {
    ON_NurbsCurve plan = t;
    for (int i = 0; i < plan.CVCount(); i++) {
      ON_3dPoint p;
      plan.GetCV(i, p);
      if (!kit::MoveCV(plan, i, ON_3dPoint(p.x, p.y, 0.0))) return CRhinoCommand::nothing;
    }
    kit::StructureFit fit = kit::FitOntoRefinedStructure(plan, r, kPlanTolerance);
    if (!fit.curve) {
      RhinoApp().Print(L"%ls", kit::Text(L"The curve cannot be rebuilt to the reference's control points. Nothing was changed.\n",
                                         L"曲線をリファレンスのコントロールポイント数に再構築できません。変更はありません。\n"));
      return CRhinoCommand::nothing;
    }
    if (fit.deviation > kPlanTolerance)
      RhinoApp().Print(kit::Text(L"The rebuilt curve's plan lies up to %.4f from the curve's (aim %.2f).\n",
                                 L"再構築した曲線の平面形状は元の曲線から最大%.4f離れています（目標%.2f）。\n"),
                       fit.deviation, kPlanTolerance);
    t = *fit.curve;
  }

  // Plan from the curve, heights from the reference, each point with the
  // curve's weight, so that a rational curve keeps its plan.
  ON_NurbsCurve result = r;
  for (int i = 0; i < r.CVCount(); i++) {
    ON_3dPoint plan, height;
    t.GetCV(i, plan);
    r.GetCV(i, height);
    if (!kit::SetEuclideanCV(result, i, ON_3dPoint(plan.x, plan.y, height.z), t.Weight(i)))
      return CRhinoCommand::nothing;
  }
  if (!doc->ReplaceObject(target, result)) return CRhinoCommand::failure;
  return CRhinoCommand::success;
}
