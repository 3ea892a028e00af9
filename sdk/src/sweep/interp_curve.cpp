// Curves through points, and the poly-edges that carry rails.
#include <cmath>

#include <GeomAPI_Interpolate.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_HArray1OfPnt.hxx>

#include "brep/occt_bridge.h"
#include "sweep/spline_fit.h"
#include "rhino_sweep.h"

namespace {

ON_NurbsCurve* Deliver(const ON_NurbsCurve& result, ON_NurbsCurve* nurbs_curve) {
  if (!result.IsValid()) return nullptr;
  ON_NurbsCurve* out = nurbs_curve ? nurbs_curve : new ON_NurbsCurve();
  *out = result;
  return out;
}

// The engine's cubic through the points (open styles), the form its
// callers have always had.
ON_NurbsCurve* EngineCubic(const std::vector<ON_3dPoint>& pts, const std::vector<double>& params,
                           const ON_3dVector* start_tangent, const ON_3dVector* end_tangent,
                           ON_NurbsCurve* nurbs_curve) {
  const int n = (int)pts.size();
  try {
    Handle(TColStd_HArray1OfReal) hp = new TColStd_HArray1OfReal(1, n);
    Handle(TColgp_HArray1OfPnt) poles = new TColgp_HArray1OfPnt(1, n);
    for (int i = 0; i < n; i++) {
      hp->SetValue(i + 1, params[(size_t)i]);
      poles->SetValue(i + 1, occt_bridge::ToPnt(pts[(size_t)i]));
    }
    GeomAPI_Interpolate interp(poles, hp, false, Precision::Confusion());
    if (start_tangent || end_tangent) {
      // The engine wants both ends; a missing one keeps its natural slope
      // through the three points next to it.
      auto natural = [&](int a, int b) { return occt_bridge::ToVec(pts[(size_t)b] - pts[(size_t)a]); };
      const gp_Vec t0 = start_tangent ? occt_bridge::ToVec(*start_tangent) : natural(0, std::min(1, n - 1));
      const gp_Vec t1 = end_tangent ? occt_bridge::ToVec(*end_tangent) : natural(std::max(0, n - 2), n - 1);
      if (t0.Magnitude() <= ON_ZERO_TOLERANCE || t1.Magnitude() <= ON_ZERO_TOLERANCE) return nullptr;
      interp.Load(t0, t1);
    }
    interp.Perform();
    if (!interp.IsDone()) return nullptr;
    Handle(Geom_BSplineCurve) c = interp.Curve();
    if (c.IsNull()) return nullptr;
    if (c->Degree() < 3) c->IncreaseDegree(3);
    ON_NurbsCurve result;
    if (!occt_bridge::FromBSpline(c, result)) return nullptr;
    return Deliver(result, nurbs_curve);
  } catch (const Standard_Failure&) {
    return nullptr;
  }
}

}  // namespace

ON_NurbsCurve* RhinoInterpCurve(int degree, const ON_3dPointArray& points, const ON_3dVector* start_tangent,
                                const ON_3dVector* end_tangent, int knot_style, ON_NurbsCurve* nurbs_curve) {
  if (degree < 1 || degree > kMaxInterpDegree || knot_style < 0 || knot_style > 5) return nullptr;
  const bool periodic = knot_style >= 3;
  if (periodic && (start_tangent || end_tangent)) return nullptr;
  std::vector<ON_3dPoint> pts(points.begin(), points.end());
  for (const ON_3dPoint& p : pts)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return nullptr;
  if (periodic && pts.size() > 2 && pts.front().DistanceTo(pts.back()) <= ON_ZERO_TOLERANCE) pts.pop_back();
  const int n = (int)pts.size();
  if (n < 2 || (periodic && n < 3)) return nullptr;

  // Parameters: the spacing of the style, summed; a periodic curve also
  // needs the parameter of its return to the first point.
  const int spacing = knot_style % 3;
  const int count = periodic ? n + 1 : n;
  std::vector<double> params((size_t)count);
  double t = 0.0, chord = 0.0;
  for (int i = 0; i < count; i++) {
    if (i > 0) {
      const double d = pts[(size_t)i - 1].DistanceTo(pts[(size_t)(i % n)]);
      if (!(d > ON_ZERO_TOLERANCE)) return nullptr;
      t += spacing == 0 ? 1.0 : spacing == 1 ? d : std::sqrt(d);
      chord += d;
    }
    params[(size_t)i] = t;
  }
  if (degree == 3 && !periodic) return EngineCubic(pts, params, start_tangent, end_tangent, nurbs_curve);

  // Every other case on the banded global solver. Too few points lower the
  // degree (the periodic cubic keeps its degree from three points on).
  const int p = degree == 3 ? 3 : std::min(degree, n - 1);
  std::vector<std::vector<double>> cols(3, std::vector<double>((size_t)n));
  for (int i = 0; i < n; i++)
    for (int c = 0; c < 3; c++) cols[(size_t)c][(size_t)i] = pts[(size_t)i][c];
  // End tangents set the end derivatives: the given direction at the mean
  // speed of the points over their parameters. A polyline has none to set.
  std::vector<double> start_d(3), end_d(3);
  spline_fit::EndDerivatives ends;
  for (int e = 0; e < 2 && p > 1; e++) {
    const ON_3dVector* given = e == 0 ? start_tangent : end_tangent;
    if (!given) continue;
    ON_3dVector d = *given;
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z) || !d.Unitize()) return nullptr;
    d = d * (chord / params.back());
    std::vector<double>& v = e == 0 ? start_d : end_d;
    v = {d.x, d.y, d.z};
    (e == 0 ? ends.start : ends.end) = &v;
  }
  std::vector<double> sites(params.begin(), params.begin() + n), knots;
  const double period = periodic ? params[(size_t)n] - params[0] : 0.0;
  const bool solved = periodic && p == 3 ? spline_fit::Interpolate(sites, true, period, cols, knots)
                             : spline_fit::Interpolate(p, sites, periodic, period, cols, knots, ends);
  if (!solved) return nullptr;
  ON_NurbsCurve result(3, false, p + 1, (int)cols[0].size());
  for (int i = 0; i < result.CVCount(); i++)
    result.SetCV(i, ON_3dPoint(cols[0][(size_t)i], cols[1][(size_t)i], cols[2][(size_t)i]));
  for (int i = 0; i < result.KnotCount(); i++) result.m_knot[(size_t)i] = knots[(size_t)i];
  return Deliver(result, nurbs_curve);
}

bool CRhinoPolyEdge::Create(const ON_Curve* curve, const CRhinoObject* object) {
  *this = CRhinoPolyEdge();
  if (!curve || !curve->IsValid()) return false;
  ON_Curve* copy = curve->DuplicateCurve();
  if (!copy || !Append(copy)) {
    delete copy;
    *this = CRhinoPolyEdge();
    return false;
  }
  m_object = object;
  return true;
}

bool CRhinoPolyEdge::Create(const CRhinoObject* curve_object) {
  const ON_Curve* c = curve_object ? ON_Curve::Cast(curve_object->Geometry()) : nullptr;
  return Create(c, curve_object);
}
