// Louskiax: scales every picked curve by one typed or dragged factor, each
// about its own sample centre, as new curves with the picked curves'
// attributes; the picked curves are deleted unless DeleteOrigin is No.
#include <cmath>
#include <memory>
#include <vector>

#include "kit/curves/self_moves.h"
#include "kit/shell/shell.h"
#include "kit/transforms/drag.h"

class CCommandLouskiax : public kit::ShellCommand {
 public:
  CCommandLouskiax() : kit::ShellCommand("Louskiax") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Louskiax)

namespace {

const ON_Color kWhite(255, 255, 255);

// A drag value this close to -10 is a factor of (almost) zero: nothing is
// scaled and nothing deleted.
constexpr double kZeroFactorDrag = 0.01;

// The picked curve scaled by f about its centre, in its NURBS form; null
// when the curve gives none.
std::unique_ptr<ON_NurbsCurve> ScaledCopy(const ON_Curve& curve, double f) {
  std::unique_ptr<ON_NurbsCurve> copy(curve.NurbsCurve());
  if (copy) copy->Transform(kit::ScaleAboutCentre(curve, f));
  return copy;
}

}  // namespace

// The drag preview: the factor next to the cursor, a white line from the
// base point and every picked curve scaled by it.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    const double f = kit::FlooredScaleFactor(kit::SignedDragDistance(m_base, P));
    kit::CursorValueLabel(dp, P, kit::FormatValueLabel(L"scale factor %f", f, 20));
    dp.SetObjectColor(kWhite);
    dp.DrawLine(m_base, P, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
    if (!(f > 0.01)) return;  // the floor: drawn as nothing
    for (int i = 0; i < m_count; i++) {
      const ON_Curve* curve = m_getter.Object(i).Curve();
      if (!curve) continue;
      if (std::unique_ptr<ON_NurbsCurve> c = ScaledCopy(*curve, f)) dp.DrawCurve(*c, ON_Color::UnsetColor, 0, 0);
    }
  }

  CRhinoGetObject m_getter;  // copy of the curve prompt
  ON_3dPoint m_base;
  int m_count = 0;
  CRhinoDoc* m_doc = nullptr;
};

CRhinoCommand::result CCommandLouskiax::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  const CRhinoGet::result picked =
      kit::AskForCurves(go, *this, kit::Text(L"Select curves to scale", L"スケールする曲線を選択。コマンドヘルプは'H'キー。"), 1, 0);
  if (picked != CRhinoGet::object) return go.CommandResult();

  bool delete_origin = true;
  ON_3dPoint B = ON_3dPoint::Origin;
  kit::DragValueRequest req;
  req.kind = kit::DragKind::Scale;
  req.base_point = &B;
  req.first_prompt = kit::Text(L"ScaleTransformation factor or click on CPlan",
                               L"CPlan上の適当なところをクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください");
  req.second_prompt = kit::Text(L"ScaleTransformation factor or move mouse and click",
                                L"マウスを移動してクリック、数値入力する場合は移動距離を入力してEnterキーを押してください");
  req.add_options = [&](CRhinoGet& g, bool) {
    g.AddCommandOptionToggle(CRhinoCommandOptionName(L"DeleteOrigin", kit::Text(L"DeleteOrigin", L"オリジナルをデリート")),
                             CRhinoCommandOptionValue(L"No", kit::Text(L"No", L"いいえ")),
                             CRhinoCommandOptionValue(L"Yes", kit::Text(L"Yes", L"はい")), delete_origin, &delete_origin);
  };
  req.make_preview = [&](const ON_3dPoint& base) {
    auto gp = std::make_unique<CHalvikGetPoint>();
    gp->m_getter = go;
    gp->m_base = base;
    gp->m_count = go.ObjectCount();
    gp->m_doc = doc;
    return std::unique_ptr<CRhinoGetPoint>(std::move(gp));
  };
  const kit::DragValue value = kit::DragValueInput(req);
  if (!value.complete) return CRhinoCommand::nothing;

  const double v = value.v;
  if (std::fabs(v + 10.0) > kZeroFactorDrag) {
    const double f = kit::FlooredScaleFactor(v);
    for (int i = 0; i < go.ObjectCount(); i++) {
      const CRhinoObjRef& ref = go.Object(i);
      const ON_Curve* curve = ref.Curve();
      const CRhinoObject* object = ref.Object();
      if (!curve || !object) continue;
      std::unique_ptr<ON_NurbsCurve> copy = ScaledCopy(*curve, f);
      if (!copy || !doc->AddCurveObject(*copy, &object->Attributes())) continue;
      // An edge's owner is never deleted: only the picked curve is replaced.
      if (delete_origin && object->ObjectType() == ON::curve_object) doc->DeleteObject(ref, true);
    }
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
