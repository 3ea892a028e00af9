// The maps from a control's rest shape to its current shape: where each
// point sits against the rest shape (closest parameters and the offset in
// the frame there), and its image against a current shape.
#include <algorithm>
#include <cmath>

#include "geometry/on_nurbs_math.h"
#include "morph/curve_frames.h"
#include "morph/morph_internal.h"

namespace rhmorph {

namespace {

// The same normalised parameter on another domain, and the factor that
// turns derivatives on `to` into derivatives on `from`.
double Remap(double t, const ON_Interval& from, const ON_Interval& to) {
  if (from[0] == to[0] && from[1] == to[1]) return t;
  return to.ParameterAt(from.NormalizedParameterAt(t));
}
double Scale(const ON_Interval& from, const ON_Interval& to) {
  const double a = from.Length(), b = to.Length();
  return a != 0.0 ? b / a : 1.0;
}

// ------------------------------------------------------------------ surfaces

// The relative length of a whole Newton step after which a closest-point
// search stops (the step after it would be of about its square).
constexpr double kConverged = 1e-6;

class SurfaceMap : public ShapeMap {
 public:
  explicit SurfaceMap(const ON_NurbsSurface& rest) : m_rest(rest) {
    m_periodic[0] = rest.IsPeriodic(0), m_periodic[1] = rest.IsPeriodic(1);
    const int per0 = std::max(4, rest.Degree(0) + 2), per1 = std::max(4, rest.Degree(1) + 2);
    m_us = SpanSamples(rest.m_knot[0], rest.m_order[0], rest.m_cv_count[0], per0);
    m_vs = SpanSamples(rest.m_knot[1], rest.m_order[1], rest.m_cv_count[1], per1);
    m_samples.reserve(m_us.size() * m_vs.size());
    for (double u : m_us)
      for (double v : m_vs) m_samples.push_back(rest.PointAt(u, v));
  }

  void Locate(const std::vector<ON_3dPoint>& points, std::vector<Local>& out) const override {
    out.assign(points.size(), Local());
    // Points listed one after another mostly lie side by side (a net's
    // poles, a grid's samples): each search may start from the place found
    // for the point before it.
    for (size_t k = 0; k < points.size(); k++) {
      out[k] = LocateOne(points[k], k > 0 ? out[k - 1].p : nullptr);
      KeepBasis(out[k]);
    }
  }

  bool Apply(const ON_Geometry& current, const std::vector<Local>& locals,
             std::vector<ON_3dPoint>& out) const override {
    const ON_NurbsSurface* c = ON_NurbsSurface::Cast(&current);
    if (!c || !c->IsValid()) return false;
    const ON_Interval r0 = m_rest.Domain(0), r1 = m_rest.Domain(1);
    const ON_Interval c0 = c->Domain(0), c1 = c->Domain(1);
    const double s0 = Scale(c0, r0), s1 = Scale(c1, r1);
    const bool kept = SameKnots(*c);
    out.resize(locals.size());
    for (size_t k = 0; k < locals.size(); k++) {
      const Local& l = locals[k];
      const double u = Remap(l.p[0], r0, c0), v = Remap(l.p[1], r1, c1);
      ON_3dPoint p;
      ON_3dVector du, dv;
      if (kept && l.span[0] >= 0) {
        if (!FromKept(*c, l, p, du, dv)) return false;
      } else if (!c->Evaluate(u, v, 1, p, &du, &dv)) {
        return false;
      }
      du = du * s0, dv = dv * s1;
      ON_3dVector n = ON_CrossProduct(du, dv);
      if (!n.Unitize()) n = c->NormalAt(u, v);
      out[k] = p + du * l.a + dv * l.b + n * l.h;
    }
    return true;
  }

 private:
  // Closest point: Newton steps that never leave the domain and never go
  // further away, from `seed` (u, v) when given and they end at least as
  // near as the nearest sample, else from the nearest sample.
  void Closest(const ON_3dPoint& P, const double* seed, double& u, double& v) const {
    size_t best = 0;
    double bd = INFINITY;
    for (size_t k = 0; k < m_samples.size(); k++) {
      const double x = m_samples[k].x - P.x, y = m_samples[k].y - P.y, z = m_samples[k].z - P.z;
      const double d = x * x + y * y + z * z;
      if (d < bd) bd = d, best = k;
    }
    const ON_Interval d0 = m_rest.Domain(0), d1 = m_rest.Domain(1);
    if (seed && d0.Includes(seed[0]) && d1.Includes(seed[1])) {
      u = seed[0], v = seed[1];
      const double dist = Descend(P, (m_rest.PointAt(u, v) - P).LengthSquared(), u, v);
      if (dist <= bd) return;
    }
    u = m_us[best / m_vs.size()], v = m_vs[best % m_vs.size()];
    Descend(P, bd, u, v);
  }

  // Newton steps from (u, v), `dist` away squared; the squared distance
  // where they end.
  double Descend(const ON_3dPoint& P, double dist, double& u, double& v) const {
    const ON_Interval d0 = m_rest.Domain(0), d1 = m_rest.Domain(1);
    for (int it = 0; it < 30; it++) {
      ON_3dPoint S;
      ON_3dVector Su, Sv, Suu, Suv, Svv;
      if (!m_rest.Evaluate(u, v, 2, S, &Su, &Sv, &Suu, &Suv, &Svv)) return dist;
      const ON_3dVector r = S - P;
      const double g0 = r * Su, g1 = r * Sv;
      double a = Su * Su + r * Suu, b = Su * Sv + r * Suv, c = Sv * Sv + r * Svv;
      double det = a * c - b * b;
      const bool newton = a > 0 && det > 0;
      if (!newton) {  // not convex here: Gauss-Newton
        a = Su * Su, b = Su * Sv, c = Sv * Sv;
        det = a * c - b * b;
      }
      double du, dv;
      if (det > 1e-300) {
        du = -(c * g0 - b * g1) / det;
        dv = -(a * g1 - b * g0) / det;
      } else {
        du = a > 0 ? -g0 / a : 0.0;
        dv = c > 0 ? -g1 / c : 0.0;
      }
      // Backtrack until the distance does not grow.
      bool moved = false, whole = false, nearer = false;
      for (int h = 0; h < 20; h++) {
        const double nu = Keep(u + du, d0, m_periodic[0]), nv = Keep(v + dv, d1, m_periodic[1]);
        const double nd = (m_rest.PointAt(nu, nv) - P).LengthSquared();
        if (nd <= dist) {
          moved = nu != u || nv != v;
          whole = h == 0;
          nearer = nd < dist;
          u = nu, v = nv, dist = nd;
          break;
        }
        du *= 0.5, dv *= 0.5;
      }
      if (!moved || (std::fabs(du) <= 1e-15 * (1.0 + d0.Length()) && std::fabs(dv) <= 1e-15 * (1.0 + d1.Length())))
        break;
      // A shortened step that came no nearer is rounding noise (a point far
      // off the surface, whose distance no longer tells the steps apart).
      if (!whole && !nearer) break;
      // A whole Newton step this short has converged.
      if (newton && whole && std::fabs(du) <= kConverged * (1.0 + d0.Length()) &&
          std::fabs(dv) <= kConverged * (1.0 + d1.Length()))
        break;
    }
    return dist;
  }

  Local LocateOne(const ON_3dPoint& P, const double* seed) const {
    Local l;
    double u, v;
    Closest(P, seed, u, v);
    const ON_Interval d0 = m_rest.Domain(0), d1 = m_rest.Domain(1);
    for (int attempt = 0; attempt < 4; attempt++) {
      ON_3dPoint S;
      ON_3dVector Su, Sv;
      m_rest.Evaluate(u, v, 1, S, &Su, &Sv);
      ON_3dVector n = ON_CrossProduct(Su, Sv);
      const double area = n.Length();
      const double a = Su * Su, b = Su * Sv, c = Sv * Sv, det = a * c - b * b;
      if (area > 1e-12 * std::max(1.0, std::sqrt(a * c)) && det > 0) {
        n = n / area;
        const ON_3dVector d = P - S;
        l.h = d * n;
        const ON_3dVector t = d - n * l.h;
        const double g0 = t * Su, g1 = t * Sv;
        l.a = (c * g0 - b * g1) / det;
        l.b = (a * g1 - b * g0) / det;
        l.p[0] = u, l.p[1] = v;
        return l;
      }
      // A collapsed point (a pole): step a little inside, where the frame exists.
      const double e = 1e-6 * std::pow(10.0, attempt);
      u = Clamp(u + (u <= d0.Mid() ? e : -e) * d0.Length(), d0);
      v = Clamp(v + (v <= d1.Mid() ? e : -e) * d1.Length(), d1);
    }
    // No frame anywhere near: carry the point along the normal only.
    const ON_3dPoint S = m_rest.PointAt(u, v);
    const ON_3dVector n = m_rest.NormalAt(u, v);
    l.p[0] = u, l.p[1] = v;
    l.h = (P - S) * n;
    return l;
  }

  // Keeps the rest's spans and basis at the place's parameters.
  void KeepBasis(Local& l) const {
    const int o0 = m_rest.m_order[0], o1 = m_rest.m_order[1];
    if (o0 > kKeptOrder || o1 > kKeptOrder || m_rest.m_dim != 3) return;
    double d[2 * kKeptOrder];
    for (int dir = 0; dir < 2; dir++) {
      const int o = m_rest.m_order[dir];
      const double* knot = m_rest.m_knot[dir].data();
      const int s = onx::FindSpan(o, m_rest.m_cv_count[dir], knot, l.p[dir], 0);
      onx::BasisDers(o, knot, s, l.p[dir], 1, d);
      for (int nd = 0; nd < 2; nd++)
        for (int j = 0; j < o; j++) l.basis[dir][nd][j] = d[nd * o + j];
      l.span[dir] = s;
    }
  }

  // Whether `c` has the rest's orders, counts and knots (a grip edit moves
  // control points only), so that kept bases hold for it.
  bool SameKnots(const ON_NurbsSurface& c) const {
    if (c.m_dim != 3 || c.m_cv.empty()) return false;
    for (int dir = 0; dir < 2; dir++) {
      if (c.m_order[dir] != m_rest.m_order[dir] || c.m_cv_count[dir] != m_rest.m_cv_count[dir]) return false;
      const int n = m_rest.KnotCount(dir);
      if ((int)c.m_knot[dir].size() < n || (int)m_rest.m_knot[dir].size() < n) return false;
      if (!std::equal(m_rest.m_knot[dir].begin(), m_rest.m_knot[dir].begin() + n, c.m_knot[dir].begin())) return false;
    }
    return true;
  }

  // The point and first derivatives of `c` at a place from its kept basis,
  // summed in the order the general evaluation sums them.
  static bool FromKept(const ON_NurbsSurface& c, const Local& l, ON_3dPoint& p, ON_3dVector& du, ON_3dVector& dv) {
    const int o0 = c.m_order[0], o1 = c.m_order[1], cvdim = c.CVSize();
    const int f0 = l.span[0] - o0 + 2, f1 = l.span[1] - o1 + 2;
    double A[3][4] = {};  // homogeneous: the point, d/du, d/dv
    // Each row of poles is read once: its sum by the v values serves the
    // point and d/du, its sum by the v derivatives d/dv (each sum in the
    // same order as when taken alone).
    const double *Nu0 = l.basis[0][0], *Nu1 = l.basis[0][1], *Nv0 = l.basis[1][0], *Nv1 = l.basis[1][1];
    for (int i = 0; i < o0; i++) {
      if (Nu0[i] == 0.0 && Nu1[i] == 0.0) continue;
      double t0[4] = {0, 0, 0, 0}, t1[4] = {0, 0, 0, 0};
      for (int j = 0; j < o1; j++) {
        const double* P = c.CV(f0 + i, f1 + j);
        if (Nv0[j] != 0.0)
          for (int x = 0; x < cvdim; x++) t0[x] += Nv0[j] * P[x];
        if (Nv1[j] != 0.0)
          for (int x = 0; x < cvdim; x++) t1[x] += Nv1[j] * P[x];
      }
      if (Nu0[i] != 0.0)
        for (int x = 0; x < cvdim; x++) A[0][x] += Nu0[i] * t0[x], A[2][x] += Nu0[i] * t1[x];
      if (Nu1[i] != 0.0)
        for (int x = 0; x < cvdim; x++) A[1][x] += Nu1[i] * t0[x];
    }
    if (!c.m_is_rat) {
      p = ON_3dPoint(A[0][0], A[0][1], A[0][2]);
      du = ON_3dVector(A[1][0], A[1][1], A[1][2]);
      dv = ON_3dVector(A[2][0], A[2][1], A[2][2]);
      return true;
    }
    const double w = A[0][3];
    if (w == 0.0 || !std::isfinite(w)) return false;
    double S[3], Su[3], Sv[3];
    for (int x = 0; x < 3; x++) S[x] = A[0][x] / w;
    for (int x = 0; x < 3; x++) Su[x] = (A[1][x] - A[1][3] * S[x]) / w;
    for (int x = 0; x < 3; x++) Sv[x] = (A[2][x] - A[2][3] * S[x]) / w;
    p = ON_3dPoint(S[0], S[1], S[2]);
    du = ON_3dVector(Su[0], Su[1], Su[2]);
    dv = ON_3dVector(Sv[0], Sv[1], Sv[2]);
    return true;
  }

  // A step across a periodic direction's seam goes on from its other side;
  // other directions stop at their ends.
  static double Keep(double t, const ON_Interval& d, bool periodic) {
    if (!periodic || !(d.Length() > 0.0)) return Clamp(t, d);
    const double r = std::fmod(t - d.Min(), d.Length());
    return d.Min() + (r < 0.0 ? r + d.Length() : r);
  }

  ON_NurbsSurface m_rest;
  bool m_periodic[2] = {false, false};
  std::vector<double> m_us, m_vs;
  std::vector<ON_3dPoint> m_samples;
};

// ------------------------------------------------------------------ curves

class CurveMap : public ShapeMap {
 public:
  explicit CurveMap(const ON_NurbsCurve& rest) : m_rest(rest), m_frames(m_rest) {}

  void Locate(const std::vector<ON_3dPoint>& points, std::vector<Local>& out) const override {
    out.assign(points.size(), Local());
    for (size_t k = 0; k < points.size(); k++) {
      const ON_3dPoint& P = points[k];
      Local& l = out[k];
      l.p[0] = m_frames.Closest(P);
      ON_3dPoint R;
      ON_3dVector T, X, Y;
      m_frames.At(l.p[0], R, T, X, Y);
      const ON_3dVector d = P - R;
      l.a = d * X, l.b = d * Y, l.h = d * T;
    }
  }

  bool Apply(const ON_Geometry& current, const std::vector<Local>& locals,
             std::vector<ON_3dPoint>& out) const override {
    const ON_NurbsCurve* c = ON_NurbsCurve::Cast(&current);
    if (!c || !c->IsValid()) return false;
    const CurveFrames frames(*c);
    const ON_Interval r = m_rest.Domain(), cd = c->Domain();
    out.resize(locals.size());
    for (size_t k = 0; k < locals.size(); k++) {
      const Local& l = locals[k];
      ON_3dPoint C;
      ON_3dVector T, X, Y;
      frames.At(Remap(l.p[0], r, cd), C, T, X, Y);
      out[k] = C + X * l.a + Y * l.b + T * l.h;
    }
    return true;
  }

 private:
  ON_NurbsCurve m_rest;
  CurveFrames m_frames;
};

}  // namespace

std::unique_ptr<ShapeMap> ShapeMap::Make(const ON_Geometry& rest) {
  if (const ON_NurbsSurface* s = ON_NurbsSurface::Cast(&rest))
    return s->IsValid() ? std::unique_ptr<ShapeMap>(new SurfaceMap(*s)) : nullptr;
  if (const ON_NurbsCurve* c = ON_NurbsCurve::Cast(&rest))
    return c->IsValid() ? std::unique_ptr<ShapeMap>(new CurveMap(*c)) : nullptr;
  return nullptr;
}

}  // namespace rhmorph
