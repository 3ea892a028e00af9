// Bedaikouth: turns sets of objects about the normal of a base surface at
// the point nearest to each set's centre, by a typed or dragged angle.
#include <memory>

#include "kit/transforms/drag.h"
#include "kit/transforms/mode_previews.h"
#include "kit/transforms/object_moves.h"
#include "kit/shell/shell.h"

// A command that repeatedly takes a set of objects and turns it about the base surface's normal,
// previewing the turn while the angle is dragged.
class CCommandBedaikouth : public kit::ShellCommand {
 public:
  CCommandBedaikouth() : kit::ShellCommand("Bedaikouth") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Bedaikouth)

namespace {

// Ten degrees per unit of the value v.
double AngleRadians(double v) { return v * 10.0 * ON_PI / 180.0; }

// The centre of a set: the mean over its polysurfaces and surfaces (tight
// box centre), curves (box centre) and points. False when none counts.
bool SetCentre(const CRhinoGetObject& go, ON_3dPoint& M) {
  // Sums one representative point per counted object; objects of other types, or whose box is not
  // valid, add nothing and do not raise the count.
  ON_3dPoint sum(0, 0, 0);
  int counted = 0;
  for (int i = 0; i < go.ObjectCount(); i++) {
    const CRhinoObjRef& ref = go.Object(i);
    const CRhinoObject* object = ref.Object();
    if (!object) continue;
    const unsigned int type = object->ObjectType();
    ON_BoundingBox box;
    if (type == ON::brep_object || type == ON::surface_object) {
      if (!kit::TightBoxOf(ref, box)) continue;
      sum += box.Center();
    } else if (type == ON::curve_object && ref.Curve()) {
      box = ref.Curve()->BoundingBox();
      if (!box.IsValid()) continue;
      sum += box.Center();
    } else if (type == ON::point_object && ref.Point()) {
      sum += ref.Point()->point;
    } else {
      continue;
    }
    counted++;
  }
  if (counted == 0) return false;
  // Plain mean: a point at (0,0,0) and a curve box centred at (4,2,0) give M = (2,1,0).
  M = sum / (double)counted;
  return true;
}

// The second value prompt: the set turned by ten degrees per unit dragged.
class CHalvikGetPoint : public kit::GetPointWithObjectGetter {
 public:
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    // v is the signed drag length from the reference point; the label shows 10·v, the same degrees
    // AngleRadians uses, so v = 3 reads 30 and turns 30·π/180 ≈ 0.524 rad.
    const double v = kit::SignedDragDistance(m_R, P);
    kit::CursorValueLabel(dp, P, kit::FormatValueLabel(L"rotation angle %f", 10.0 * v, 20));
    dp.SetObjectColor(ON_Color(255, 255, 255));
    dp.DrawLine(m_R, P, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
    // Turns about the line through m_S along m_N, the axis the command found on the surface.
    const ON_Xform turn = ON_Xform::RotationTransformation(AngleRadians(v), m_N, m_S);
    for (int i = 0; i < m_count && i < m_go.ObjectCount(); i++) {
      const CRhinoObjRef& ref = m_go.Object(i);
      const kit::CopyKind kind = kit::CopyKindOf(ref);
      if (kind == kit::CopyKind::None) continue;
      // Each frame draws fresh copies that are released when the iteration ends; the document
      // objects are untouched until the value is accepted.
      std::unique_ptr<ON_Geometry> copy(kit::DuplicateForMove(ref, kind));
      if (!copy) {
        RhinoApp().Print("%s", kit::NoCopyMessage(kind, true));
        // A copy that cannot be made stops drawing the rest of the set for this frame.
        return;
      }
      copy->Transform(turn);
      kit::DrawMovedCopy(dp, *copy);
    }
  }
  ON_3dPoint m_S;  // base point of the axis
  ON_3dPoint m_R;  // reference point
  ON_3dVector m_N;  // axis direction
  CRhinoDoc* m_doc = nullptr;
  const ON_Surface* m_surface = nullptr;
  int m_count = 0;
};

}  // namespace

CRhinoCommand::result CCommandBedaikouth::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  std::unique_ptr<ON_Surface> base;
  const CRhinoCommand::result picked = kit::PickBaseSurface(*this, base);
  // Without a base surface there is no axis, so the picker's own result is returned.
  if (!base) return picked;

  // Each pass turns one set; the loop ends only when a set is not picked or the value prompt is
  // left.
  for (;;) {
    CRhinoGetObject go;
    if (!kit::PickObjectSet(go, kit::Text(L"Select objects to rotate", L"回転させるオブジェクトを選択"))) {
      doc->Redraw();
      return CRhinoCommand::success;
    }

    // The axis: the surface normal at the point nearest to the set's centre.
    ON_3dPoint M;
    double s = 0.0, t = 0.0;
    // A set with no countable centre, or no closest point on the base, is skipped and a new set is
    // asked for.
    if (!SetCentre(go, M) || !base->GetClosestPoint(M, &s, &t)) continue;  // nothing to turn about
    const ON_3dPoint S = base->PointAt(s, t);
    const ON_3dVector N = base->NormalAt(s, t);

    ON_3dPoint R = ON_3dPoint::Origin;
    kit::ValuePrompts prompts;
    prompts.first_prompt = kit::Text(L"Rotation angle or click on CPlan",
                                     L"CPlan上の適当なところをクリック、数値入力する場合は回転角度を入力してEnterキーを押してください");
    prompts.second_prompt = kit::Text(L"Rotation angle or move mouse and click",
                                      L"マウスを移動してクリック、数値入力する場合は回転角度を入力してEnterキーを押してください");
    prompts.reference = &R;
    // Only a typed value whose tenth is zero, such as 0, goes on to the drag prompt instead of
    // being used.
    prompts.typed_needs_second = [](double n) { return 0.1 * n == 0.0; };
    prompts.make_preview = [&](const ON_3dPoint& reference) {
      auto gp = std::make_unique<CHalvikGetPoint>();
      gp->m_S = S;
      gp->m_R = reference;
      gp->m_N = N;
      gp->m_go = go;
      gp->m_doc = doc;
      gp->m_surface = base.get();
      gp->m_count = go.ObjectCount();
      return std::unique_ptr<CRhinoGetPoint>(std::move(gp));
    };
    const kit::ValueAnswer answer = kit::AskValue(prompts);
    double v = 0.0;
    switch (answer.stage) {
      case kit::ValueAnswer::Typed:
        // Typed numbers are scaled by 0.1 so that AngleRadians' ten degrees per unit makes them
        // degrees: 45 gives v = 4.5, that is 45 degrees.
        v = 0.1 * answer.number;
        break;
      case kit::ValueAnswer::Clicked:
        v = kit::SignedDragDistance(R, answer.point);
        RhinoApp().Print("MovingDistance is %f", v);
        break;
      case kit::ValueAnswer::SecondLeft:
        v = 0.0;
        break;
      default:
        doc->Redraw();
        return CRhinoCommand::nothing;
    }

    const ON_Xform turn = ON_Xform::RotationTransformation(AngleRadians(v), N, S);
    for (int i = 0; i < go.ObjectCount(); i++) {
      const CRhinoObjRef& ref = go.Object(i);
      const kit::CopyKind kind = kit::CopyKindOf(ref);
      if (kind == kit::CopyKind::None) continue;
      ON_Geometry* copy = kit::DuplicateForMove(ref, kind);
      if (!copy) {
        RhinoApp().Print("%s", kit::NoCopyMessage(kind, true));
        // Stops this set only; the outer loop still asks for the next one.
        break;
      }
      copy->Transform(turn);
      kit::ReplaceWithMoved(*doc, ref, copy);
    }
  }
}
