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

ON_NurbsCurve* RhinoInterpCurve(int degree, const ON_3dPointArray& points, const ON_3dVector* start_tangent,
                                const ON_3dVector* end_tangent, int knot_style, ON_NurbsCurve* nurbs_curve) {
  if (degree != 3 || knot_style < 0 || knot_style > 5) return nullptr;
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
  Handle(TColStd_HArray1OfReal) params = new TColStd_HArray1OfReal(1, count);
  Handle(TColgp_HArray1OfPnt) poles = new TColgp_HArray1OfPnt(1, n);
  double t = 0.0;
  for (int i = 0; i < count; i++) {
    if (i > 0) {
      const double d = pts[i - 1].DistanceTo(pts[i % n]);
      if (!(d > ON_ZERO_TOLERANCE)) return nullptr;
      t += spacing == 0 ? 1.0 : spacing == 1 ? d : std::sqrt(d);
    }
    params->SetValue(i + 1, t);
    if (i < n) poles->SetValue(i + 1, occt_bridge::ToPnt(pts[i]));
  }
  if (periodic) {
    // The engine's periodic interpolation is only tangent-continuous at its
    // junction; the curve here is a periodic cubic with knots at the
    // parameters, smooth all round.
    std::vector<double> sites(n);
    std::vector<std::vector<double>> cols(3, std::vector<double>(n));
    for (int i = 0; i < n; i++) {
      sites[i] = params->Value(i + 1);
      for (int c = 0; c < 3; c++) cols[c][i] = pts[i][c];
    }
    std::vector<double> knots;
    const double period = params->Value(n + 1) - params->Value(1);
    if (!spline_fit::Interpolate(sites, true, period, cols, knots)) return nullptr;
    ON_NurbsCurve result(3, false, 4, (int)cols[0].size());
    for (int i = 0; i < result.CVCount(); i++) result.SetCV(i, ON_3dPoint(cols[0][i], cols[1][i], cols[2][i]));
    for (int i = 0; i < result.KnotCount(); i++) result.m_knot[i] = knots[i];
    if (!result.IsValid()) return nullptr;
    ON_NurbsCurve* out = nurbs_curve ? nurbs_curve : new ON_NurbsCurve();
    *out = result;
    return out;
  }
  try {
    GeomAPI_Interpolate interp(poles, params, false, Precision::Confusion());
    if (start_tangent || end_tangent) {
      // The engine wants both ends; a missing one keeps its natural slope
      // through the three points next to it.
      auto natural = [&](int a, int b) { return occt_bridge::ToVec(pts[b] - pts[a]); };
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
    if (!occt_bridge::FromBSpline(c, result) || !result.IsValid()) return nullptr;
    ON_NurbsCurve* out = nurbs_curve ? nurbs_curve : new ON_NurbsCurve();
    *out = result;
    return out;
  } catch (const Standard_Failure&) {
    return nullptr;
  }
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
