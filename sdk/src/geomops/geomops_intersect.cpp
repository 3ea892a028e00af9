// Intersections: a curve against one trimmed brep face, and two untrimmed
// surfaces against each other.
//
// RhinoCurveFaceIntersect (and RhinoCurveBrepIntersect over every face of a
// brep): the places where the curve meets the face inside
// its trims (points on a trim count), in the order of the curve's parameter;
// a place met twice (a seam, where the face touches itself) is given once.
// Overlaps are not looked for: overlap_curves stays empty, and where the
// curve lies in the face over a stretch (a line in a plane) no point is
// given for that stretch; a tangent touch is a point. False when the
// input is unusable or the engine fails; true with no points when the curve
// misses the face.
//
// RhinoIntersectSurfaces: the intersection curves of the two surfaces over
// their whole (untrimmed) domains, as new NURBS curves owned by the caller.
// False when the input is unusable or the engine fails; true with no curves
// when the surfaces do not meet.
#include <BRep_Tool.hxx>
#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Line.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "brep/occt_bridge.h"
#include "rhino_geomops.h"

namespace {

bool Finite(const ON_3dPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// How far along the curve, in multiples of the tolerance, a tangent place
// is probed on both sides to tell a stretch lying in the face from a touch.
constexpr double kOverlapProbe = 100.0;

// Whether the curve lies in the face's surface on both sides of the
// tangent place at parameter w (one side at an end of [first, last]): the
// probes a short chord away stay within the tolerance of the surface.
bool LiesInFace(const Adaptor3d_Curve& c, double first, double last, double w, const TopoDS_Face& face,
                double tolerance) {
  Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
  if (surface.IsNull()) return false;
  gp_Pnt p;
  gp_Vec d1;
  c.D1(w, p, d1);
  const double speed = d1.Magnitude();
  if (!(speed > 0.0)) return false;
  const double step = kOverlapProbe * tolerance / speed;
  int probed = 0;
  for (double at : {w - step, w + step}) {
    if (at < first || at > last) continue;
    GeomAPI_ProjectPointOnSurf projection(c.Value(at), surface);
    if (projection.NbPoints() < 1 || projection.LowerDistance() > tolerance) return false;
    probed++;
  }
  return probed > 0;
}

// The curve against a loaded intersector: places inside or on the trims, in
// the order of the curve's parameter (a line's is the length from its
// start), a place reported again at once (a seam, an edge or a vertex where
// faces meet) given once. False when the curve is unusable or the engine
// fails.
bool CurveCrossings(IntCurvesFace_ShapeIntersector& inter, const ON_Curve* curve, double tolerance,
                    ON_SimpleArray<ON_3dPoint>& points) {
  std::vector<std::pair<double, ON_3dPoint>> hits;
  try {
    // The curve as the engine sees it: a line by its length from the start.
    Handle(GeomAdaptor_Curve) hc;
    double first = 0.0, last = 0.0;
    if (const ON_LineCurve* line = dynamic_cast<const ON_LineCurve*>(curve)) {
      const ON_3dPoint a = line->m_line.from, b = line->m_line.to;
      const double length = a.DistanceTo(b);
      if (!(length > 0.0) || !Finite(a) || !Finite(b)) return false;
      const ON_3dVector d = (b - a) / length;
      const gp_Lin lin(occt_bridge::ToPnt(a), gp_Dir(d.x, d.y, d.z));
      last = length;
      hc = new GeomAdaptor_Curve(new Geom_Line(lin), first, last);
      inter.Perform(lin, first, last);
    } else {
      Handle(Geom_BSplineCurve) g = occt_bridge::ToGeom(*curve);
      if (g.IsNull()) return false;
      first = g->FirstParameter();
      last = g->LastParameter();
      hc = new GeomAdaptor_Curve(g);
      inter.Perform(hc, first, last);
    }
    if (!inter.IsDone()) return false;
    for (int k = 1; k <= inter.NbPnt(); k++) {
      const TopAbs_State st = inter.State(k);
      if (st != TopAbs_IN && st != TopAbs_ON) continue;
      if (inter.Transition(k) == IntCurveSurface_Tangent &&
          LiesInFace(*hc, first, last, inter.WParameter(k), inter.Face(k), tolerance))
        continue;  // a place of a stretch lying in the face
      hits.emplace_back(inter.WParameter(k), occt_bridge::FromPnt(inter.Pnt(k)));
    }
  } catch (const Standard_Failure&) {
    return false;
  }
  std::sort(hits.begin(), hits.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (size_t k = 0; k < hits.size(); k++) {
    if (k && hits[k].second.DistanceTo(hits[k - 1].second) <= tolerance) continue;
    points.Append(hits[k].second);
  }
  return true;
}

double UsableTolerance(double tolerance) {
  return tolerance > 0.0 && std::isfinite(tolerance) ? tolerance : ON_ZERO_TOLERANCE;
}

}  // namespace

bool RhinoCurveFaceIntersect(const ON_Curve* curve, const ON_BrepFace* face, double tolerance,
                             ON_SimpleArray<ON_Curve*>& overlap_curves, ON_SimpleArray<ON_3dPoint>& points) {
  (void)overlap_curves;
  if (!curve || !face || !face->m_brep) return false;
  const TopoDS_Face F = occt_bridge::Face(*face->m_brep, face->m_face_index);
  if (F.IsNull()) return false;
  tolerance = UsableTolerance(tolerance);
  try {
    // The face's intersector is kept with the brep (dropped when it changes).
    auto& slot = face->m_brep->m_impl->Cache(*face->m_brep).face_intersectors[{face->m_face_index, tolerance}];
    if (!slot) {
      slot = std::make_shared<IntCurvesFace_ShapeIntersector>();
      slot->Load(F, tolerance);
    }
    return CurveCrossings(*slot, curve, tolerance, points);
  } catch (const Standard_Failure&) {
    return false;
  }
}

bool RhinoCurveBrepIntersect(const ON_Curve* curve, const ON_Brep* brep, double tolerance,
                             ON_SimpleArray<ON_Curve*>& overlap_curves, ON_SimpleArray<ON_3dPoint>& points) {
  (void)overlap_curves;
  if (!curve || !brep || !brep->m_impl) return false;
  const TopoDS_Shape& shape = occt_bridge::Shape(*brep);
  if (shape.IsNull()) return false;
  tolerance = UsableTolerance(tolerance);
  try {
    // The shape's intersector is kept with the brep (dropped when it changes),
    // so a run of probes against one brep sets the engine up once.
    auto& slot = brep->m_impl->Cache(*brep).shape_intersectors[tolerance];
    if (!slot) {
      auto loaded = std::make_shared<IntCurvesFace_ShapeIntersector>();
      loaded->Load(shape, tolerance);
      slot = loaded;
    }
    return CurveCrossings(*slot, curve, tolerance, points);
  } catch (const Standard_Failure&) {
    return false;
  }
}

bool RhinoIntersectSurfaces(const ON_Surface& s0, const ON_Surface& s1, double tolerance,
                            ON_SimpleArray<ON_Curve*>& curves, ON_SimpleArray<ON_3dPoint>* points) {
  (void)points;
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) tolerance = ON_ZERO_TOLERANCE;
  Handle(Geom_BSplineSurface) g0 = occt_bridge::ToGeom(s0);
  Handle(Geom_BSplineSurface) g1 = occt_bridge::ToGeom(s1);
  if (g0.IsNull() || g1.IsNull()) return false;
  std::vector<ON_NurbsCurve*> found;
  try {
    GeomAPI_IntSS inter(g0, g1, tolerance);
    if (!inter.IsDone()) return false;
    for (int i = 1; i <= inter.NbLines(); i++) {
      Handle(Geom_Curve) c = inter.Line(i);
      if (c.IsNull()) continue;
      const double first = c->FirstParameter(), last = c->LastParameter();
      if (!std::isfinite(first) || !std::isfinite(last) || !(first < last)) continue;
      auto* nc = new ON_NurbsCurve();
      if (occt_bridge::FromGeom(c, first, last, *nc) && nc->IsValid())
        found.push_back(nc);
      else
        delete nc;
    }
  } catch (const Standard_Failure&) {
    for (ON_NurbsCurve* nc : found) delete nc;
    return false;
  }
  for (ON_NurbsCurve* nc : found) curves.Append(nc);
  return true;
}
