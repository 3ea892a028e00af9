// Moving the seam of a closed NURBS curve.
#include <cmath>

#include <Geom_BSplineCurve.hxx>
#include <Standard_Failure.hxx>

#include "brep/occt_bridge.h"
#include "on_geometry.h"

namespace {

// Tangent-continuous where the curve closes.
bool SmoothAtSeam(const ON_NurbsCurve& c) {
  const ON_Interval d = c.Domain();
  ON_3dVector a = c.TangentAt(d[0]), b = c.TangentAt(d[1]);
  return a.Length() > 0.5 && b.Length() > 0.5 && a * b > 1.0 - 1e-10;
}

// Seam at t through the periodic form (the engine moves the origin).
bool MovePeriodic(ON_NurbsCurve& c, double t) {
  try {
    Handle(Geom_BSplineCurve) g = occt_bridge::ToBSpline(c);
    if (g.IsNull()) return false;
    if (!g->IsPeriodic()) g->SetPeriodic();
    g->SetOrigin(t, 1e-12);
    ON_NurbsCurve r;
    if (!occt_bridge::FromBSpline(g, r) || !r.IsValid()) return false;
    c = r;
    return true;
  } catch (const Standard_Failure&) {
    return false;
  }
}

// Seam at t of a clamped closed curve: full knot at t, the two pieces
// swapped. Each piece is clamped at both ends, so the piece that moves
// behind may be reweighted to meet the other with equal weights.
bool MoveClamped(ON_NurbsCurve& c, double t) {
  ON_NurbsCurve w = c;
  if (!w.ClampEnd(2) || !w.InsertKnot(t, w.Degree())) return false;
  const int p = w.Degree(), n = w.CVCount(), kc = w.KnotCount();
  int j = -1;
  for (int i = 0; i < kc; i++)
    if (w.m_knot[i] == t) { j = i; break; }
  if (j < 1 || j >= n - 1) return false;
  const double a = w.m_knot[0], b = w.m_knot[kc - 1];
  const double lambda = w.Weight(n - 1) / w.Weight(0);
  ON_NurbsCurve r(3, w.IsRational(), p + 1, n);
  const int size = w.CVSize();
  int k = 0;
  for (int i = j; i < n; i++, k++)
    for (int q = 0; q < size; q++) r.CV(k)[q] = w.CV(i)[q];
  for (int i = 1; i <= j; i++, k++)
    for (int q = 0; q < size; q++) r.CV(k)[q] = w.CV(i)[q] * (w.IsRational() ? lambda : 1.0);
  k = 0;
  for (int i = j; i < kc; i++) r.m_knot[k++] = w.m_knot[i];
  for (int i = p; i < j + p; i++) r.m_knot[k++] = w.m_knot[i] + (b - a);
  if (!r.IsValid()) return false;
  c = r;
  return true;
}

}  // namespace

bool ON_NurbsCurve::ChangeClosedCurveSeam(double t) {
  if (!IsValid() || !IsClosed() || !std::isfinite(t)) return false;
  const ON_Interval d = Domain();
  const double len = d.Length();
  double s = d[0] + std::fmod(t - d[0], len);
  if (s < d[0]) s += len;
  const double eps = 1e-12 * (std::fabs(d[0]) + std::fabs(d[1]) + 1.0);
  if (std::fabs(s - d[0]) <= eps || std::fabs(s - d[1]) <= eps) return SetDomain(t, t + len);
  ON_NurbsCurve r = *this;
  const bool moved = SmoothAtSeam(r) ? MovePeriodic(r, s) : MoveClamped(r, s);
  if (!moved || !r.SetDomain(t, t + len)) return false;
  *this = r;
  return true;
}
