// Theisugais: scales every selected object uniformly about its own box
// centre by one factor, typed or dragged.
#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/transforms/drag.h"
#include "kit/transforms/mode_previews.h"
#include "kit/transforms/object_moves.h"
#include "kit/shell/shell.h"
#include "kit/transforms/transform_engine.h"

class CCommandTheisugais : public kit::ShellCommand {
 public:
  CCommandTheisugais() : kit::ShellCommand("Theisugais") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Theisugais)

namespace {

// The factor of drag value v, held at 0.01 and above.
double Factor(double v) { return std::max(0.01, 1.0 + 0.1 * v); }

// The second factor prompt: every object scaled by the factor at the cursor.
class CHalvikGetPoint : public kit::GetPointWithObjectGetter {
 public:
  // The factor is worked out as in Factor. A drag of 10 units from m_R gives f = 2, and one of -20
  // gives f = -1, which is shown as the clamped 0.01. The label and the line from m_R are always
  // drawn, but the scaled copies are skipped while f lies within 0.01 of zero.
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    const double f = 1.0 + 0.1 * kit::SignedDragDistance(m_R, P);
    const double fc = std::max(0.01, f);
    kit::CursorValueLabel(dp, P, kit::FormatValueLabel(L"scale factor %f", fc, 20));
    dp.SetObjectColor(ON_Color(255, 255, 255));
    dp.DrawLine(m_R, P, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
    if (!(std::fabs(f) > 0.01)) return;
    // Both m_count and the getter's own count bound the loop. Each object is scaled about its own
    // box centre, and one whose centre cannot be found is skipped.
    for (int i = 0; i < m_count && i < m_go.ObjectCount(); i++) {
      const CRhinoObjRef& ref = m_go.Object(i);
      const CRhinoObject* object = ref.Object();
      ON_3dPoint c;
      if (!object || !kit::ObjectCentre(ref, c)) continue;
      const ON_Xform scale = ON_Xform::ScaleTransformation(c, fc);
      // Only breps, curves and meshes are previewed, each through a duplicate freed at the end of
      // its branch. Other object types and failed transforms draw nothing.
      if (object->ObjectType() == ON::brep_object && ref.Brep()) {
        std::unique_ptr<ON_Brep> copy(ref.Brep()->Duplicate());
        if (copy->Transform(scale)) dp.DrawBrep(*copy, ON_Color::UnsetColor, 1);
      } else if (object->ObjectType() == ON::curve_object && ref.Curve()) {
        std::unique_ptr<ON_Curve> copy(ref.Curve()->Duplicate());
        if (copy->Transform(scale)) dp.DrawCurve(*copy, ON_Color::UnsetColor, 0, 0);
      } else if (object->ObjectType() == ON::mesh_object && ref.Mesh()) {
        std::unique_ptr<ON_Mesh> copy(ref.Mesh()->Duplicate());
        if (copy->Transform(scale)) dp.DrawWireframeMesh(*copy, ON_Color(0, 0, 0));
      }
    }
  }
  CRhinoDoc* m_doc = nullptr;
  ON_3dPoint m_R;
  int m_count = 0;
};

}  // namespace

CRhinoCommand::result CCommandTheisugais::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  // It is declared outside the loop, so a DeleteOrigin toggle survives when the objects are asked
  // for again.
  bool delete_origin = true;

  for (;;) {
    CRhinoGetObject go;
    go.SetCommandPrompt(kit::Text(L"Select objects to scale", L"スケールするオブジェクトを選択。コマンドヘルプは'H'キー。"));
    go.SetGeometryFilter(ON::curve_object | ON::surface_object | ON::mesh_object | ON::polysrf_filter);
    go.AcceptString(true);
    // GetObjects(1, 0) asks for one or more objects with no upper limit.
    const CRhinoGet::result picked = go.GetObjects(1, 0);
    if (picked == CRhinoGet::string) {
      HelpKey(go.String());
      continue;
    }
    // A cancel or any other non-success ends the command with the getter's result. Any other
    // answer that is not an object starts the selection over.
    if (go.CommandResult() != CRhinoCommand::success) return go.CommandResult();
    if (picked != CRhinoGet::object) continue;

    // Factor: typed, or dragged from the reference point R.
    ON_3dPoint R = ON_3dPoint::Origin;
    kit::ValuePrompts prompts;
    prompts.first_prompt = kit::Text(L"Scale factor or click on CPlan",
                                     L"CPlan上の適当なところをクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください");
    prompts.second_prompt = kit::Text(L"Scale factor or move mouse and click",
                                      L"マウスを移動してクリック、数値入力する場合は移動距離を入力してEnterキーを押してください");
    prompts.reference = &R;
    prompts.add_options = [&](CRhinoGet& getter, bool) {
      kit::AddYesNoToggle(getter, L"DeleteOrigin", L"オリジナルをデリート", &delete_origin);
    };
    prompts.first_option_ends = true;
    // This is true only when the typed number n gives v = 0, that is, when n is exactly 1.
    prompts.typed_needs_second = [](double n) { return 10.0 * n - 10.0 == 0.0; };
    prompts.make_preview = [&](const ON_3dPoint& reference) {
      auto gp = std::make_unique<CHalvikGetPoint>();
      gp->m_go = go;
      gp->m_doc = doc;
      gp->m_R = reference;
      gp->m_count = go.ObjectCount();
      return std::unique_ptr<CRhinoGetPoint>(std::move(gp));
    };
    const kit::ValueAnswer answer = kit::AskValue(prompts);
    double v = 0.0;
    if (answer.stage == kit::ValueAnswer::FirstOption) continue;  // the objects are asked for again
    if (answer.stage == kit::ValueAnswer::Typed) {
      // The formula is chosen so that Factor gives back the typed number: n = 2 gives v = 10 and a
      // factor of 2, and n = 0.5 gives v = -5 and a factor of 0.5.
      v = 10.0 * answer.number - 10.0;
    } else if (answer.stage == kit::ValueAnswer::Clicked) {
      // A drag of 10 units gives v = 10 and a factor of 2.
      v = kit::SignedDragDistance(R, answer.point);
    } else {
      return CRhinoCommand::nothing;
    }

    for (int i = 0; i < go.ObjectCount(); i++) {
      const CRhinoObject* object = go.Object(i).Object();
      ON_3dPoint c;
      if (!object || !kit::ObjectCentre(go.Object(i), c)) continue;
      // v + 10 is ten times the raw factor 1 + 0.1v, so objects stay untransformed while that
      // factor lies within 0.001 of zero. delete_origin decides whether the original is kept.
      if (std::fabs(v + 10.0) > 0.01)
        doc->TransformObject(object, ON_Xform::ScaleTransformation(c, Factor(v)), delete_origin, false, true);
      doc->Redraw();
    }
    // Success is returned even when no object had a centre to scale about.
    return CRhinoCommand::success;
  }
}
