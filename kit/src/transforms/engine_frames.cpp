// Object frames on the engine's base and the per-mode transforms.
#include <cmath>
#include <set>

#include "kit/transforms/transform_engine.h"

namespace kit {

// Computes local frames on a base shape and turns a frame and a drag value into a transform for
// each engine mode. EngineBase holds either a duplicate brep, with a pointer to the document brep
// it came from, or a duplicate surface; setting one clears the other. FaceFrame uses the closest
// face point's position, derivatives and normal. EdgeAwareFrame, used for rotate, 1D and 2D scale
// and normal move, can instead snap to a picked edge or vertex and combine the normals of the
// faces meeting there. ModeTransform then builds the scale, rotation, flip or translation about
// that frame.
bool IsEdgeAwareMode(EngineMode mode) {
  return mode == EngineMode::Rotate || mode == EngineMode::OneDScale || mode == EngineMode::TwoDScale ||
         mode == EngineMode::NormalDirectionMove;
}

PickKind PickKindOf(const CRhinoObjRef* pick) {
  if (!pick || !pick->Object()) return PickKind::None;
  const ON::object_type type = pick->GeometryType();
  // An edge or vertex counts only when the pick's geometry type and its component agree. A null
  // pick, a face, or anything else is None.
  if (type == ON::edge_filter && pick->Edge()) return PickKind::Edge;
  if (type == ON::brepvertex_filter && pick->GeometryComponentIndex().m_type == ON_COMPONENT_INDEX::brep_vertex)
    return PickKind::Vertex;
  return PickKind::None;
}

void EngineBase::SetBrep(const ON_Brep& document_brep) {
  // The base works on its own copy. m_document_brep is compared against picks in Owns.
  m_brep.reset(document_brep.Duplicate());
  m_document_brep = &document_brep;
  m_surface.reset();
}

void EngineBase::SetSurface(const ON_Surface& surface) {
  m_surface.reset(surface.DuplicateSurface());
  m_brep.reset();
  m_document_brep = nullptr;
}

bool EngineBase::Owns(const CRhinoObjRef& pick) const {
  // Always false while a surface is set, because SetSurface clears m_document_brep.
  return m_document_brep && pick.Brep() == m_document_brep;
}

namespace {

ON_3dVector NormalAtNearest(const ON_Surface& surface, const ON_3dPoint& p) {
  double s = 0.0, t = 0.0;
  // If the search fails, s and t stay 0 and the normal there is returned.
  surface.GetClosestPoint(p, &s, &t, 0.0);
  return surface.NormalAt(s, t);
}

// Normal sum over the trims of one edge of the base.
void AddEdgeTrimNormals(const ON_Brep& base, const ON_BrepEdge& edge, const ON_3dPoint& p, ON_3dVector& sum) {
  // Each trim of the edge lies on one face, so an edge shared by two faces adds two normals. The
  // sum is left unscaled; PickNormal unitizes the total.
  for (int i = 0; i < edge.m_ti.Count(); i++) {
    const ON_BrepTrim* trim = base.Trim(edge.m_ti[i]);
    const ON_BrepFace* face = trim ? trim->Face() : nullptr;
    const ON_Surface* surface = face ? face->SurfaceOf() : nullptr;
    if (surface) sum += NormalAtNearest(*surface, p);
  }
}

}  // namespace

bool EngineBase::NearestComponent(const ON_3dPoint& c, ON_COMPONENT_INDEX& ci, double& s, double& t,
                                  ON_3dPoint& p) const {
  // Only a brep base is searched, so a surface-only base always fails here. For a face, s and t
  // are face parameters; for an edge, s alone is the edge parameter.
  if (!m_brep || !RhinoBrepClosestPoint(*m_brep, c, &ci, &s, &t, nullptr, 0.0)) return false;
  switch (ci.m_type) {
    case ON_COMPONENT_INDEX::brep_face:
      if (const ON_BrepFace* face = m_brep->Face(ci.m_index)) {
        p = face->PointAt(s, t);
        return true;
      }
      return false;
    case ON_COMPONENT_INDEX::brep_edge:
      if (const ON_BrepEdge* edge = m_brep->Edge(ci.m_index)) {
        p = edge->PointAt(s);
        return true;
      }
      return false;
    case ON_COMPONENT_INDEX::brep_vertex:
      if (const ON_BrepVertex* vertex = m_brep->Vertex(ci.m_index)) {
        p = vertex->Point();
        return true;
      }
      return false;
    default:
      return false;
  }
}

BaseFrame EngineBase::FaceFrame(const ON_3dPoint& c) const {
  BaseFrame f;
  // A surface base is evaluated at its closest point. A brep base is evaluated only when the
  // closest component is a face, so near a bare edge or vertex found stays false.
  if (m_surface) {
    double s = 0.0, t = 0.0;
    m_surface->GetClosestPoint(c, &s, &t, 0.0);
    f.found = m_surface->Ev1Der(s, t, f.p, f.du, f.dv);
    f.n = m_surface->NormalAt(s, t);
    return f;
  }
  ON_COMPONENT_INDEX ci;
  double s = 0.0, t = 0.0;
  ON_3dPoint foot;
  if (!NearestComponent(c, ci, s, t, foot)) return f;
  if (ci.m_type != ON_COMPONENT_INDEX::brep_face) return f;  // beside the faces
  const ON_BrepFace* face = m_brep->Face(ci.m_index);
  // found comes from Ev1Der's success; the normal is filled either way.
  f.found = face->Ev1Der(s, t, f.p, f.du, f.dv);
  f.n = face->NormalAt(s, t);
  return f;
}

BaseFrame EngineBase::EdgeAwareFrame(const ON_3dPoint& c, bool on_edge, const CRhinoObjRef* pick) const {
  if (m_surface) return FaceFrame(c);
  BaseFrame f;
  ON_COMPONENT_INDEX ci;
  double s = 0.0, t = 0.0;
  if (!NearestComponent(c, ci, s, t, f.p)) return f;
  // Away from an edge, a normal is taken only when the nearest component is a face. An edge or
  // vertex leaves n at its default.
  if (ci.m_type == ON_COMPONENT_INDEX::brep_face && !on_edge) f.n = m_brep->Face(ci.m_index)->NormalAt(s, t);
  // Set whenever a nearest component exists, even when no normal was taken.
  f.found = true;
  if (on_edge) {
    // On an edge, the point snaps to the picked edge or vertex when it can, and the normal becomes
    // the unitized sum of the adjacent face normals.
    PickPoint(pick, f.p);
    f.n = PickNormal(pick, f.p);
  }
  return f;
}

bool EngineBase::PickPoint(const CRhinoObjRef* pick, ON_3dPoint& p) const {
  if (!m_brep) return false;
  switch (PickKindOf(pick)) {
    case PickKind::Edge: {
      const ON_BrepEdge* edge = m_brep->Edge(pick->GeometryComponentIndex());
      if (!edge) return false;
      std::unique_ptr<ON_Curve> curve(edge->DuplicateCurve());
      if (!curve) return false;
      double t = 0.0;
      // If the closest-point search fails, p keeps its value, but true is still returned.
      if (curve->GetClosestPoint(p, &t, 0.0)) p = curve->PointAt(t);
      return true;
    }
    case PickKind::Vertex: {
      const ON_BrepVertex* vertex = m_brep->Vertex(pick->GeometryComponentIndex());
      if (!vertex) return false;
      p = vertex->Point();
      return true;
    }
    case PickKind::None:
      break;
  }
  return false;
}

ON_3dVector EngineBase::PickNormal(const CRhinoObjRef* pick, const ON_3dPoint& p) const {
  ON_3dVector sum;
  if (!m_brep) return sum;
  switch (PickKindOf(pick)) {
    case PickKind::Edge:
      if (const ON_BrepEdge* edge = m_brep->Edge(pick->GeometryComponentIndex()))
        AddEdgeTrimNormals(*m_brep, *edge, p, sum);
      break;
    case PickKind::Vertex:
      if (const ON_BrepVertex* vertex = m_brep->Vertex(pick->GeometryComponentIndex())) {
        // A vertex sums over every edge meeting it, so a face touching two of those edges counts
        // twice. For example, a box corner adds each of its three face normals twice, which leaves
        // the direction unchanged.
        for (int i = 0; i < vertex->m_ei.Count(); i++)
          if (const ON_BrepEdge* edge = m_brep->Edge(vertex->m_ei[i])) AddEdgeTrimNormals(*m_brep, *edge, p, sum);
      }
      break;
    case PickKind::None:
      break;
  }
  sum.Unitize();
  return sum;
}

// Faces whose closest-point search fails are skipped. Only faces closer than distance to p add
// their normal before the sum is unitized.
ON_3dVector EngineBase::NearFacesNormal(const ON_3dPoint& p, double distance) const {
  ON_3dVector sum;
  if (!m_brep) return sum;
  for (int fi = 0; fi < m_brep->FaceCount(); fi++) {
    const ON_BrepFace* face = m_brep->Face(fi);
    if (!face) continue;
    double s = 0.0, t = 0.0;
    if (!face->GetClosestPoint(p, &s, &t, 0.0)) continue;
    if (face->PointAt(s, t).DistanceTo(p) < distance) sum += face->NormalAt(s, t);
  }
  sum.Unitize();
  return sum;
}

BaseFrame ModeFrame(const EngineBase& base, EngineMode mode, const ON_3dPoint& c, bool on_edge,
                    const CRhinoObjRef* pick) {
  if (IsEdgeAwareMode(mode)) return base.EdgeAwareFrame(c, on_edge, pick);
  return base.FaceFrame(c);
}

bool ModeTransform(EngineMode mode, const BaseFrame& frame, double v, bool direction_v, ON_Xform& xform) {
  if (!frame.found) return false;
  // Matches AppliedValue's scale: v = 5 gives 1.5 and v = -10 gives 0.
  const double f = 1.0 + 0.1 * v;
  switch (mode) {
    case EngineMode::UVScale: {
      ON_3dVector d = direction_v ? frame.dv : frame.du;
      if (d.IsTiny()) return false;  // no direction at a singular point
      // The plane's z axis is the chosen derivative, so only that direction is scaled by f.
      xform = ON_Xform::ScaleTransformation(ON_Plane(frame.p, d), 1.0, 1.0, f);
      break;
    }
    case EngineMode::Scale:
      if (!frame.HasNormal()) return false;
      xform = ON_Xform::ScaleTransformation(ON_Plane(frame.p, frame.n), f, f, f);
      break;
    case EngineMode::OneDScale:
      if (!frame.HasNormal()) return false;
      // 1D scale stretches only along the normal; 2D scale below it scales only within the tangent
      // plane.
      xform = ON_Xform::ScaleTransformation(ON_Plane(frame.p, frame.n), 1.0, 1.0, f);
      break;
    case EngineMode::TwoDScale:
      if (!frame.HasNormal()) return false;
      xform = ON_Xform::ScaleTransformation(ON_Plane(frame.p, frame.n), f, f, 1.0);
      break;
    case EngineMode::Rotate:
      if (!frame.HasNormal()) return false;
      xform = ON_Xform(1.0);
      // Rotates by 20·v degrees about the normal through p. For example, v = 4.5 turns 90 degrees.
      xform.Rotation(20.0 * v * ON_PI / 180.0, frame.n, frame.p);
      break;
    case EngineMode::NormalDirectionMove:
      if (!frame.HasNormal()) return false;
      xform = ON_Xform::TranslationTransformation(frame.n * v * 0.1);
      break;
    case EngineMode::Flip:
      if (!frame.HasNormal()) return false;
      xform = ON_Xform(1.0);
      // Maps the plane at p onto the plane with the opposite normal, which turns the object over
      // about p.
      xform.Rotation(ON_Plane(frame.p, frame.n), ON_Plane(frame.p, -frame.n));
      break;
    case EngineMode::Move:
      // Move builds no frame transform and always returns false here.
      return false;
  }
  return xform.IsValid();
}

bool ObjectCentre(const CRhinoObjRef& ref, ON_3dPoint& c) {
  const CRhinoObject* object = ref.Object();
  if (!object) return false;
  ON_BoundingBox box;
  if (!object->GetTightBoundingBox(box, false, nullptr)) return false;
  c = box.Center();
  return true;
}

const wchar_t* ModeEnglishName(EngineMode mode) {
  static const wchar_t* const names[] = {L"Move",    L"Scale",   L"Rotate",              L"1DScale",
                                         L"2DScale", L"UVScale", L"NormalDirectionMove", L"Flip"};
  // Indexed by the enum's integer value, so this order must match EngineMode's, as must the
  // local-name table.
  return names[static_cast<int>(mode)];
}

const wchar_t* ModeLocalName(EngineMode mode) {
  static const wchar_t* const names[] = {L"移動",         L"拡大縮小",     L"回転",         L"１Ｄスケール",
                                         L"２Ｄスケール", L"ＵＶスケール", L"法線方向移動", L"反転"};
  return IsJapanese() ? names[static_cast<int>(mode)] : ModeEnglishName(mode);
}

}  // namespace kit
