// Live previews of the transform engine.
#include "kit/transforms/mode_previews.h"

#include <memory>

#include "kit/transforms/drag.h"

namespace kit {

// Empties the getter's picked objects and its command options; the destructor below runs it, so
// every such getter is emptied when it goes away.
void DestroyGetPointWithObjectGetter(GetPointWithObjectGetter& getter) {
  getter.m_go.ClearObjects();
  getter.m_go.ClearCommandOptions();
}

GetPointWithObjectGetter::~GetPointWithObjectGetter() { DestroyGetPointWithObjectGetter(*this); }

namespace {

// Redraw request of the value previews; the document defers it while a
// preview draws.
void RedrawActiveDocument() {
  // Does nothing when no document is active.
  if (CRhinoDoc* doc = RhinoApp().ActiveDoc()) doc->Redraw();
}

void DrawArrow(CRhinoDisplayPipeline& dp, const ON_3dPoint& p, const ON_3dVector& v) {
  // A zero vector gives no direction, so no arrow is drawn for it.
  if (!v.IsZero()) dp.DrawDirectionArrow(p, v);
}

// Rotate maps to Angle and NormalDirectionMove to Distance; every other mode, Move and Flip
// included, falls through to Scale.
DragKind KindOf(EngineMode mode) {
  if (mode == EngineMode::Rotate) return DragKind::Angle;
  if (mode == EngineMode::NormalDirectionMove) return DragKind::Distance;
  return DragKind::Scale;
}

// A duplicate of the picked object moved by X, drawn by its kind. False
// when the reference is none of a brep, a curve or a point.
bool DrawTransformedDuplicate(CRhinoDisplayPipeline& dp, const CRhinoObjRef& ref, const ON_Xform& X) {
  // The brep test runs first, so a reference that yields a brep never reaches the curve or point
  // branches. A failed brep form still returns true: nothing is drawn, but the reference counts as
  // handled.
  if (ref.Brep()) {
    const ON_Geometry* geometry = ref.Geometry();
    // The brep form is a new brep owned by this pointer and freed once drawn.
    std::unique_ptr<ON_Brep> brep(geometry ? geometry->BrepForm() : nullptr);
    if (brep) {
      brep->Transform(X);
      // The moved copy's surfaces are shrunk to their used parts and unused surfaces are dropped
      // before drawing.
      brep->ShrinkSurfaces();
      brep->CullUnusedSurfaces();
      dp.DrawBrep(*brep, ON_Color::UnsetColor, 1);
    }
    return true;
  }
  if (const ON_Curve* curve = ref.Curve()) {
    std::unique_ptr<ON_Curve> duplicate(curve->Duplicate());
    if (duplicate) {
      duplicate->Transform(X);
      dp.DrawCurve(*duplicate, ON_Color::UnsetColor, 0, 0);
    }
    return true;
  }
  if (const ON_Point* point = ref.Point()) {
    std::unique_ptr<ON_Point> duplicate(point->Duplicate());
    if (duplicate) {
      duplicate->Transform(X);
      dp.DrawPoint(duplicate->point);
    }
    return true;
  }
  return false;
}

}  // namespace

// Move has its own preview class and Flip asks no value, so both return null; ValuePass only calls
// this for the six other modes.
std::unique_ptr<ValueModePreview> MakeValuePreview(EngineMode mode, const EngineProfile& profile) {
  switch (mode) {
    case EngineMode::Scale: return std::make_unique<CHalvikGetPoint_Scale>(profile);
    case EngineMode::Rotate: return std::make_unique<CHalvikGetPoint_Rotate>(profile);
    case EngineMode::OneDScale: return std::make_unique<CHalvikGetPoint_1DScale>(profile);
    case EngineMode::TwoDScale: return std::make_unique<CHalvikGetPoint_2DScale>(profile);
    case EngineMode::UVScale: return std::make_unique<CHalvikGetPoint_UV>(profile);
    case EngineMode::NormalDirectionMove: return std::make_unique<CHalvikGetPoint_Normal>(profile);
    case EngineMode::Move:
    case EngineMode::Flip: break;
  }
  return nullptr;
}

// The value v is measured from the reference point m_B to the cursor P, and the label text depends
// on the kind of the current mode.
void ValueModePreview::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) {
  const double v = SignedDragDistance(m_B, P);
  CursorValueLabel(dp, P, CursorValueText(KindOf(m_mode), v));
  // UVScale draws its rubber line only when the profile asks for it; every other mode always draws
  // it.
  if (m_mode != EngineMode::UVScale || m_profile.uv_rubber_line)
    dp.DrawLine(m_B, P, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
  // Without a base there is no frame, so only the label and the line are drawn.
  if (!m_base) return;

  const bool edge_aware = IsEdgeAwareMode(m_mode);
  // For the four listed modes the profile can request a redraw for every object, whether or not it
  // was drawn.
  const bool redraw_every = m_profile.redraw_after_every_object &&
                            (m_mode == EngineMode::OneDScale || m_mode == EngineMode::TwoDScale ||
                             m_mode == EngineMode::NormalDirectionMove || m_mode == EngineMode::UVScale);
  // Only the first edge or vertex pick is used.
  const CRhinoObjRef* pick = m_edge_go.ObjectCount() > 0 ? &m_edge_go.Object(0) : nullptr;
  // Clamped to the objects actually held: m_count 5 with 3 objects in m_go draws 3.
  const int count = m_count < m_go.ObjectCount() ? m_count : m_go.ObjectCount();
  for (int i = 0; i < count; i++) {
    const CRhinoObjRef& ref = m_go.Object(i);
    bool drawn = false;
    ON_3dPoint c;
    ON_Xform X;
    // Each object gets its own frame from its own centre, so several objects are previewed each at
    // its own spot on the base.
    if (ObjectCentre(ref, c)) {
      const BaseFrame frame = ModeFrame(*m_base, m_mode, c, m_on_edge, pick);
      // An object without a frame (or without a normal) stays as it is.
      if (ModeTransform(m_mode, frame, v, m_direction_v, X)) {
        if (edge_aware && m_profile.preview_arrows) DrawArrow(dp, frame.p, frame.n);
        drawn = DrawTransformedDuplicate(dp, ref, X);
      }
    }
    // A redraw is requested per object, not once per frame.
    if (drawn || redraw_every) RedrawActiveDocument();
  }
}

void CHalvikGetPoint_Move::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) {
  // The label is lifted by 20 plus 60 times m_h; with m_h 2 (half of a box 4 high) it sits at 140.
  if (m_copy) CursorValueLabel(dp, P, L"copy mode is ON", 20.0 + 60.0 * m_h);
  if (!m_base) return;
  // A brep base is checked before a surface base, so a base holding both is previewed as a brep.
  if (m_base->Brep())
    DrawOnBrep(dp, P);
  else if (m_base->Surface())
    DrawOnSurface(dp, P);
}

void CHalvikGetPoint_Move::DrawOnBrep(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) {
  ON_COMPONENT_INDEX ci;
  double s = 0.0, t = 0.0;
  ON_3dPoint P1;
  // The preview needs a face under the cursor; nearest to an edge or vertex, nothing is drawn this
  // frame.
  if (!m_base->NearestComponent(P, ci, s, t, P1) || ci.m_type != ON_COMPONENT_INDEX::brep_face) return;
  const ON_BrepFace* face = m_base->Brep()->Face(ci.m_index);

  // The target pick is used only with OnEdge and only when one was made.
  const CRhinoObjRef* pick = m_on_edge && m_target_go.ObjectCount() > 0 ? &m_target_go.Object(0) : nullptr;
  // D is taken after PickPoint, so the translation uses the point PickPoint leaves in P1.
  if (m_on_edge) m_base->PickPoint(pick, P1);
  const ON_3dVector D = P1 - m_P0;
  // Points follow the face, also on an edge; curves and breps the picked
  // edge or vertex with OnEdge.
  ON_3dVector point_normal = face->NormalAt(s, t);
  ON_3dVector n1 = m_on_edge ? m_base->PickNormal(pick, P1) : point_normal;
  // Reversing flips both target normals, so both rotations turn the objects to the other side.
  if (m_reverse) {
    point_normal.Reverse();
    n1.Reverse();
  }
  const NormalRotation point_turn = NormalToNormalRotation(m_P0, m_n0, P1, point_normal);
  const NormalRotation turn = NormalToNormalRotation(m_P0, m_n0, P1, n1);
  auto arrows = [&] {
    DrawArrow(dp, m_P0, m_n0);
    DrawArrow(dp, P1, n1);
  };

  // Clamped to the held objects, as in the value preview.
  const int count = m_count < m_go.ObjectCount() ? m_count : m_go.ObjectCount();
  for (int i = 0; i < count; i++) {
    const CRhinoObjRef& ref = m_go.Object(i);
    const ON_Geometry* geometry = ref.Geometry();
    if (const ON_Point* point = ref.Point()) {
      const std::unique_ptr<ON_Point> duplicate = CarriedDuplicate(point->Duplicate(), D, point_turn, L"noPoint!");
      // A failed duplicate ends the whole frame, so the objects after it are not drawn either.
      if (!duplicate) return;
      dp.DrawPoint(duplicate->point);
    } else if (const ON_Curve* curve = ref.Curve()) {
      const std::unique_ptr<ON_Curve> duplicate = CarriedDuplicate(curve->Duplicate(), D, turn, L"noCurve!");
      if (!duplicate) return;
      // Curves and breps draw the source and target normal arrows; points draw none.
      arrows();
      dp.DrawCurve(*duplicate, ON_Color::UnsetColor, 0, 0);
    } else if (geometry && geometry->HasBrepForm()) {
      const std::unique_ptr<ON_Brep> duplicate = CarriedDuplicate(geometry->BrepForm(), D, turn, L"noBrep!");
      if (!duplicate) return;
      duplicate->ShrinkSurfaces();
      duplicate->CullUnusedSurfaces();
      arrows();
      dp.DrawBrep(*duplicate, ON_Color::UnsetColor, 1);
    }
  }
}

void CHalvikGetPoint_Move::DrawOnSurface(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) {
  const ON_Surface& base = *m_base->Surface();
  double s = 0.0, t = 0.0;
  // A maximum distance of 0 sets no limit on how far P may lie from the base.
  base.GetClosestPoint(P, &s, &t, 0.0);
  const ON_3dPoint P1 = base.PointAt(s, t);
  const ON_3dVector D = P1 - m_P0;
  // The source normal is taken from the base at the stored m_s0, m_t0, and one rotation R serves
  // points, curves and breps alike.
  const ON_3dVector n0 = base.NormalAt(m_s0, m_t0);
  const ON_3dVector n1 = base.NormalAt(s, t);
  const NormalRotation R = NormalToNormalRotation(m_P0, n0, P1, n1);

  const int count = m_count < m_go.ObjectCount() ? m_count : m_go.ObjectCount();
  for (int i = 0; i < count; i++) {
    const CRhinoObjRef& ref = m_go.Object(i);
    if (const ON_Point* point = ref.Point()) {
      const std::unique_ptr<ON_Point> duplicate = CarriedDuplicate(point->Duplicate(), D, R, L"noPoint!");
      if (!duplicate) return;
      dp.DrawPoint(duplicate->point);
    } else if (const ON_Curve* curve = ref.Curve()) {
      const std::unique_ptr<ON_Curve> duplicate = CarriedDuplicate(curve->Duplicate(), D, R, L"noCurve!");
      if (!duplicate) return;
      dp.DrawCurve(*duplicate, ON_Color::UnsetColor, 0, 0);
    } else if (const ON_Brep* brep = ref.Brep()) {
      // Here only references that are breps are drawn; other geometry with a brep form is skipped.
      const std::unique_ptr<ON_Brep> duplicate = CarriedDuplicate(brep->Duplicate(), D, R, L"noBrep!");
      if (!duplicate) return;
      // The copy is drawn before shrinking; the shrunk surfaces are used only for the
      // intersections below.
      dp.DrawBrep(*duplicate, ON_Color::UnsetColor, 1);
      duplicate->ShrinkSurfaces();
      duplicate->CullUnusedSurfaces();
      // Where the moved brep cuts the base.
      for (int fi = 0; fi < duplicate->FaceCount(); fi++) {
        const ON_BrepFace* face = duplicate->Face(fi);
        const ON_Surface* surface = face ? face->SurfaceOf() : nullptr;
        if (!surface) continue;
        ON_SimpleArray<ON_Curve*> curves;
        // Intersections use a tolerance of 0.001; each returned curve is owned here and is deleted
        // right after drawing, and null entries are skipped when drawing.
        RhinoIntersectSurfaces(*surface, base, 0.001, curves, nullptr);
        for (int k = 0; k < curves.Count(); k++) {
          if (curves[k]) dp.DrawCurve(*curves[k], ON_Color::UnsetColor, 0, 0);
          delete curves[k];
        }
      }
    }
  }
}

}  // namespace kit
