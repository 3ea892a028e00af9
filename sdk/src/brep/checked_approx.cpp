// Checked approximations of engine curves and surfaces, optionally under an
// affine map (checked_approx.h).
#include "brep/checked_approx.h"

#include <algorithm>
#include <cmath>

#include <Adaptor3d_Curve.hxx>
#include <Adaptor3d_Surface.hxx>
#include <Bnd_Box.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomConvert_ApproxCurve.hxx>
#include <GeomConvert_ApproxSurface.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfReal.hxx>

namespace occt_bridge {
namespace {

// The mapped surface at the base surface's own parameters.
class MappedSurface : public Adaptor3d_Surface {
 public:
  // Only the base adaptor handle and the map are stored, and every query is forwarded to the base.
  // The approximator therefore sees the mapped shape at the base's own (u, v), so a B-spline built
  // from it can be compared point for point with the exact surface at equal parameters.
  MappedSurface(const Handle(GeomAdaptor_Surface)& base, const Affine& a) : m_base(base), m_a(a) {}

  // The copy holds the same base handle and a copy of the map, and it recomputes its stretch from
  // that map.
  Handle(Adaptor3d_Surface) ShallowCopy() const override { return new MappedSurface(m_base, m_a); }
  Standard_Real FirstUParameter() const override { return m_base->FirstUParameter(); }
  Standard_Real LastUParameter() const override { return m_base->LastUParameter(); }
  Standard_Real FirstVParameter() const override { return m_base->FirstVParameter(); }
  Standard_Real LastVParameter() const override { return m_base->LastVParameter(); }
  GeomAbs_Shape UContinuity() const override { return m_base->UContinuity(); }
  GeomAbs_Shape VContinuity() const override { return m_base->VContinuity(); }
  Standard_Integer NbUIntervals(const GeomAbs_Shape s) const override { return m_base->NbUIntervals(s); }
  Standard_Integer NbVIntervals(const GeomAbs_Shape s) const override { return m_base->NbVIntervals(s); }
  void UIntervals(TColStd_Array1OfReal& t, const GeomAbs_Shape s) const override { m_base->UIntervals(t, s); }
  void VIntervals(TColStd_Array1OfReal& t, const GeomAbs_Shape s) const override { m_base->VIntervals(t, s); }
  // The trimmed piece keeps the same map, so parameters on the trim still match those of the base
  // surface.
  Handle(Adaptor3d_Surface) UTrim(const Standard_Real f, const Standard_Real l, const Standard_Real tol) const override {
    return new MappedSurface(Handle(GeomAdaptor_Surface)::DownCast(m_base->UTrim(f, l, tol)), m_a);
  }
  Handle(Adaptor3d_Surface) VTrim(const Standard_Real f, const Standard_Real l, const Standard_Real tol) const override {
    return new MappedSurface(Handle(GeomAdaptor_Surface)::DownCast(m_base->VTrim(f, l, tol)), m_a);
  }
  Standard_Boolean IsUClosed() const override { return m_base->IsUClosed(); }
  Standard_Boolean IsVClosed() const override { return m_base->IsVClosed(); }
  // Reported as never periodic, whatever the base says. Closedness is still passed through from
  // the base.
  Standard_Boolean IsUPeriodic() const override { return Standard_False; }
  Standard_Boolean IsVPeriodic() const override { return Standard_False; }
  gp_Pnt Value(const Standard_Real u, const Standard_Real v) const override { return m_a.Point(m_base->Value(u, v)); }
  void D0(const Standard_Real u, const Standard_Real v, gp_Pnt& p) const override { p = Value(u, v); }
  // An affine map x -> m x + t sends each derivative through m alone: Vector leaves out the
  // translation column, while the point goes through Point with it. The same split holds in D2, D3
  // and DN.
  void D1(const Standard_Real u, const Standard_Real v, gp_Pnt& p, gp_Vec& du, gp_Vec& dv) const override {
    m_base->D1(u, v, p, du, dv);
    p = m_a.Point(p), du = m_a.Vector(du), dv = m_a.Vector(dv);
  }
  void D2(const Standard_Real u, const Standard_Real v, gp_Pnt& p, gp_Vec& du, gp_Vec& dv, gp_Vec& duu, gp_Vec& dvv,
          gp_Vec& duv) const override {
    m_base->D2(u, v, p, du, dv, duu, dvv, duv);
    p = m_a.Point(p), du = m_a.Vector(du), dv = m_a.Vector(dv);
    duu = m_a.Vector(duu), dvv = m_a.Vector(dvv), duv = m_a.Vector(duv);
  }
  void D3(const Standard_Real u, const Standard_Real v, gp_Pnt& p, gp_Vec& du, gp_Vec& dv, gp_Vec& duu, gp_Vec& dvv,
          gp_Vec& duv, gp_Vec& duuu, gp_Vec& dvvv, gp_Vec& duuv, gp_Vec& duvv) const override {
    m_base->D3(u, v, p, du, dv, duu, dvv, duv, duuu, dvvv, duuv, duvv);
    p = m_a.Point(p), du = m_a.Vector(du), dv = m_a.Vector(dv);
    duu = m_a.Vector(duu), dvv = m_a.Vector(dvv), duv = m_a.Vector(duv);
    duuu = m_a.Vector(duuu), dvvv = m_a.Vector(dvvv), duuv = m_a.Vector(duuv), duvv = m_a.Vector(duvv);
  }
  gp_Vec DN(const Standard_Real u, const Standard_Real v, const Standard_Integer nu,
            const Standard_Integer nv) const override {
    return m_a.Vector(m_base->DN(u, v, nu, nv));
  }
  // A mapped length is at most m_stretch times the base length. The base is therefore asked about
  // r / m_stretch, which gives a parameter step no longer than r needs on the mapped surface. With
  // a stretch of 2 and r = 0.01, the base is asked for 0.005.
  Standard_Real UResolution(const Standard_Real r) const override { return m_base->UResolution(r / m_stretch); }
  Standard_Real VResolution(const Standard_Real r) const override { return m_base->VResolution(r / m_stretch); }
  // Reported as a general surface, because an affine map such as a non-uniform scale can turn, for
  // example, a circular cylinder into one that the base's type no longer describes.
  GeomAbs_SurfaceType GetType() const override { return GeomAbs_OtherSurface; }

 private:
  Handle(GeomAdaptor_Surface) m_base;
  Affine m_a;
  // Declared after m_a, so this initializer reads the map that the constructor has already set.
  // The 1e-12 floor keeps the divisions in UResolution and VResolution finite when Stretch returns
  // 0 for a zero matrix.
  double m_stretch = std::max(1e-12, m_a.Stretch());
};

// The mapped curve at the base curve's own parameters.
class MappedCurve : public Adaptor3d_Curve {
 public:
  MappedCurve(const Handle(GeomAdaptor_Curve)& base, const Affine& a) : m_base(base), m_a(a) {}

  Handle(Adaptor3d_Curve) ShallowCopy() const override { return new MappedCurve(m_base, m_a); }
  Standard_Real FirstParameter() const override { return m_base->FirstParameter(); }
  Standard_Real LastParameter() const override { return m_base->LastParameter(); }
  GeomAbs_Shape Continuity() const override { return m_base->Continuity(); }
  Standard_Integer NbIntervals(const GeomAbs_Shape s) const override { return m_base->NbIntervals(s); }
  void Intervals(TColStd_Array1OfReal& t, const GeomAbs_Shape s) const override { m_base->Intervals(t, s); }
  Handle(Adaptor3d_Curve) Trim(const Standard_Real f, const Standard_Real l, const Standard_Real tol) const override {
    return new MappedCurve(Handle(GeomAdaptor_Curve)::DownCast(m_base->Trim(f, l, tol)), m_a);
  }
  Standard_Boolean IsClosed() const override { return m_base->IsClosed(); }
  Standard_Boolean IsPeriodic() const override { return Standard_False; }
  gp_Pnt Value(const Standard_Real t) const override { return m_a.Point(m_base->Value(t)); }
  void D0(const Standard_Real t, gp_Pnt& p) const override { p = Value(t); }
  void D1(const Standard_Real t, gp_Pnt& p, gp_Vec& d1) const override {
    m_base->D1(t, p, d1);
    p = m_a.Point(p), d1 = m_a.Vector(d1);
  }
  void D2(const Standard_Real t, gp_Pnt& p, gp_Vec& d1, gp_Vec& d2) const override {
    m_base->D2(t, p, d1, d2);
    p = m_a.Point(p), d1 = m_a.Vector(d1), d2 = m_a.Vector(d2);
  }
  void D3(const Standard_Real t, gp_Pnt& p, gp_Vec& d1, gp_Vec& d2, gp_Vec& d3) const override {
    m_base->D3(t, p, d1, d2, d3);
    p = m_a.Point(p), d1 = m_a.Vector(d1), d2 = m_a.Vector(d2), d3 = m_a.Vector(d3);
  }
  gp_Vec DN(const Standard_Real t, const Standard_Integer n) const override { return m_a.Vector(m_base->DN(t, n)); }
  Standard_Real Resolution(const Standard_Real r) const override { return m_base->Resolution(r / m_stretch); }
  GeomAbs_CurveType GetType() const override { return GeomAbs_OtherCurve; }

 private:
  Handle(GeomAdaptor_Curve) m_base;
  Affine m_a;
  double m_stretch = std::max(1e-12, m_a.Stretch());
};

// Samples a side of the dense check takes (at least 200 each way).
constexpr int kSurfaceSamples = 200;
// 1001 points along one curve; a surface check takes 201 x 201.
constexpr int kCurveSamples = 1000;

// Approximations tried in turn: smooth and low first, then looser
// continuity and more pieces.
struct Attempt {
  // The continuity asked of the approximation, lowered to the base's own continuity at the call.
  GeomAbs_Shape cont;
  // The largest degree and the largest number of spans the approximator may use.
  int degree, segments;
};
// The later attempts loosen continuity and allow higher degree and more spans. When derivatives
// fail the check, only the last, C0, attempt is made.
constexpr Attempt kAttempts[] = {{GeomAbs_C2, 9, 100}, {GeomAbs_C1, 11, 400}, {GeomAbs_C0, 14, 1500}};

// Whether the engine's first and second derivatives of s agree with its
// values (they do not on some offsets of revolutions of offset curves): approximations
// that match derivatives are only tried on surfaces whose derivatives hold.
bool DerivativesHold(const Adaptor3d_Surface& s, double u0, double u1, double v0, double v1) {
  const double hu = (u1 - u0) * 1e-5, hv = (v1 - v0) * 1e-5;
  // The sample fractions stay well inside the range, so u ± hu and v ± hv never leave it.
  for (double fu : {0.23, 0.5, 0.77})
    for (double fv : {0.31, 0.5, 0.69}) {
      const double u = u0 + (u1 - u0) * fu, v = v0 + (v1 - v0) * fv;
      gp_Pnt p, q;
      gp_Vec du, dv, duu, dvv, duv, a, b, c, d;
      s.D2(u, v, p, du, dv, duu, dvv, duv);
      // gp_Vec(p1, p2) is p2 - p1, so nu / (2 hu) is the central difference of the values in u.
      const gp_Vec nu(s.Value(u - hu, v), s.Value(u + hu, v)), nv(s.Value(u, v - hv), s.Value(u, v + hv));
      // The 1e-12 keeps the tolerance above zero where both first derivatives vanish, as at a
      // pole.
      const double s1 = du.Magnitude() + dv.Magnitude() + 1e-12;
      if ((du - nu / (2 * hu)).Magnitude() > 1e-5 * s1 || (dv - nv / (2 * hv)).Magnitude() > 1e-5 * s1) return false;
      s.D1(u - hu, v, q, a, b);
      s.D1(u + hu, v, q, c, d);
      // Second derivatives come from central differences of D1. The change in du across u gives
      // duu, and the change in dv across u gives duv.
      const gp_Vec nuu = (c - a) / (2 * hu), nuv = (d - b) / (2 * hu);
      s.D1(u, v - hv, q, a, b);
      s.D1(u, v + hv, q, c, d);
      const gp_Vec nvv = (d - b) / (2 * hv);
      // Including s1 keeps this scale nonzero when all second derivatives are zero.
      const double s2 = duu.Magnitude() + dvv.Magnitude() + duv.Magnitude() + s1;
      if ((duu - nuu).Magnitude() > 1e-4 * s2 || (dvv - nvv).Magnitude() > 1e-4 * s2 ||
          (duv - nuv).Magnitude() > 1e-4 * s2)
        return false;
    }
  // Reached only when all 9 sample points pass both tests.
  return true;
}

bool DerivativesHold(const Adaptor3d_Curve& c, double f, double l) {
  const double h = (l - f) * 1e-5;
  for (double ft : {0.13, 0.37, 0.5, 0.71, 0.89}) {
    const double t = f + (l - f) * ft;
    gp_Pnt p, q;
    gp_Vec d, dd, a, b;
    c.D2(t, p, d, dd);
    const gp_Vec n(c.Value(t - h), c.Value(t + h));
    // The same relative tests as for surfaces, with 5 samples along the curve.
    if ((d - n / (2 * h)).Magnitude() > 1e-5 * (d.Magnitude() + 1e-12)) return false;
    c.D1(t - h, q, a);
    c.D1(t + h, q, b);
    if ((dd - (b - a) / (2 * h)).Magnitude() > 1e-4 * (dd.Magnitude() + d.Magnitude() + 1e-12)) return false;
  }
  return true;
}

}  // namespace

Handle(Geom_BSplineSurface) ApproximateChecked(const Handle(Geom_Surface)& s, double u0, double u1, double v0,
                                               double v1, const Affine& a, double tol) {
  // A NaN or an infinite bound makes the sum non-finite, and !(tol > 0) also rejects a NaN
  // tolerance.
  if (s.IsNull() || !(u1 > u0) || !(v1 > v0) || !std::isfinite(u0 + u1 + v0 + v1) || !(tol > 0)) return nullptr;
  Handle(GeomAdaptor_Surface) base = new GeomAdaptor_Surface(s, u0, u1, v0, v1);
  Handle(MappedSurface) mapped = new MappedSurface(base, a);
  // Checked once on the mapped adaptor, before any attempt is made.
  const bool smooth = DerivativesHold(*mapped, u0, u1, v0, v1);
  for (const Attempt& at : kAttempts) {
    if (!smooth && at.cont != GeomAbs_C0) continue;
    // GeomAbs_Shape is ordered C0 < C1 < C2. With a C1 base and the C2 attempt, C1 is asked in
    // both directions.
    const GeomAbs_Shape ucont = std::min(at.cont, base->UContinuity()), vcont = std::min(at.cont, base->VContinuity());
    Handle(Geom_BSplineSurface) r;
    try {
      // Half the tolerance goes to the approximator, and the full tol is kept for the dense check
      // below, which leaves room between the two.
      GeomConvert_ApproxSurface approx(mapped, tol / 2, ucont, vcont, at.degree, at.degree, at.segments, 1);
      // Written as !(x <= tol / 2) so that a NaN error also rejects the attempt.
      if (!approx.HasResult() || !(approx.MaxError() <= tol / 2)) continue;
      r = approx.Surface();
    } catch (Standard_Failure&) {
      continue;
    }
    if (r.IsNull()) continue;
    // Dense check against the exact mapped surface, off the knots. The
    // approximation is evaluated along its u-isos, one curve a row (asked
    // point by point, it sets up the span of nearly every point afresh: a
    // high-degree surface cost ten times as much).
    bool held = true;
    for (int i = 0; i <= kSurfaceSamples && held; i++) {
      // Odd rows are shifted 0.37 of a step. For example, i = 3 gives 3.37 / 200 of the range. The
      // min clamps the shift so no sample passes u1, and i = 200 lands exactly on u1.
      const double u = u0 + (u1 - u0) * std::min(1.0, (i + (i % 2 ? 0.37 : 0.0)) / kSurfaceSamples);
      Handle(Geom_Curve) row;
      try {
        row = r->UIso(u);
      } catch (Standard_Failure&) {
        row.Nullify();
      }
      // A null row clears held, so the inner loop never reads row.
      if (row.IsNull()) held = false;
      for (int j = 0; j <= kSurfaceSamples && held; j++) {
        const double v = v0 + (v1 - v0) * std::min(1.0, (j + (j % 2 ? 0.61 : 0.0)) / kSurfaceSamples);
        // A single sample beyond tol rejects the whole attempt, and the next attempt in kAttempts
        // is tried.
        held = mapped->Value(u, v).Distance(row->Value(v)) <= tol;
      }
    }
    // The first attempt that passes wins, so the lowest degree and the fewest spans that hold are
    // returned.
    if (held) return r;
  }
  // Null when every attempt was skipped, failed, threw or missed the dense check.
  return nullptr;
}

Handle(Geom_BSplineCurve) ApproximateChecked(const Handle(Geom_Curve)& c, double f, double l, const Affine& a,
                                             double tol) {
  if (c.IsNull() || !(l > f) || !std::isfinite(f + l) || !(tol > 0)) return nullptr;
  Handle(GeomAdaptor_Curve) base = new GeomAdaptor_Curve(c, f, l);
  Handle(MappedCurve) mapped = new MappedCurve(base, a);
  const bool smooth = DerivativesHold(*mapped, f, l);
  for (const Attempt& at : kAttempts) {
    if (!smooth && at.cont != GeomAbs_C0) continue;
    Handle(Geom_BSplineCurve) r;
    try {
      // Unlike the surface call, this constructor takes the span count before the degree.
      GeomConvert_ApproxCurve approx(mapped, tol / 2, std::min(at.cont, base->Continuity()), at.segments, at.degree);
      if (!approx.HasResult() || !(approx.MaxError() <= tol / 2)) continue;
      r = approx.Curve();
    } catch (Standard_Failure&) {
      continue;
    }
    if (r.IsNull()) continue;
    bool held = true;
    for (int i = 0; i <= kCurveSamples && held; i++) {
      // Odd samples are shifted 0.43 of a step. For example, i = 999 gives 999.43 / 1000 of the
      // range.
      const double t = f + (l - f) * std::min(1.0, (i + (i % 2 ? 0.43 : 0.0)) / kCurveSamples);
      held = mapped->Value(t).Distance(r->Value(t)) <= tol;
    }
    if (held) return r;
  }
  return nullptr;
}

namespace {

// Points of a grid per side for SampledSize.
constexpr int kSizeSamples = 16;

// SquareExtent is the squared diagonal, and an empty box counts as size 0.
double Diagonal(const Bnd_Box& b) { return b.IsVoid() ? 0.0 : std::sqrt(b.SquareExtent()); }

}  // namespace

double SampledSize(const Handle(Geom_Curve)& c, double f, double l) {
  if (c.IsNull() || !std::isfinite(f + l)) return 0;
  Bnd_Box b;
  try {
    // 17 points from f to l. The order of f and l does not matter to the box.
    for (int i = 0; i <= kSizeSamples; i++) b.Add(c->Value(f + (l - f) * i / kSizeSamples));
  } catch (Standard_Failure&) {
    // A throw from any single evaluation makes the size 0, which the caller must treat as unknown.
    return 0;
  }
  return Diagonal(b);
}

double SampledSize(const Handle(Geom_Surface)& s, double u0, double u1, double v0, double v1) {
  if (s.IsNull() || !std::isfinite(u0 + u1 + v0 + v1)) return 0;
  Bnd_Box b;
  try {
    // A 17 x 17 grid, so 289 evaluations, with both end rows and end columns included.
    for (int i = 0; i <= kSizeSamples; i++)
      for (int j = 0; j <= kSizeSamples; j++)
        b.Add(s->Value(u0 + (u1 - u0) * i / kSizeSamples, v0 + (v1 - v0) * j / kSizeSamples));
  } catch (Standard_Failure&) {
    return 0;
  }
  return Diagonal(b);
}

}  // namespace occt_bridge
