// The maps from a control's rest shape to its current shape: where each
// point sits against the rest shape (closest parameters and the offset in
// the frame there), and its image against a current shape.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/side_by_side.h"
#include "geometry/on_nurbs_math.h"
#include "morph/curve_frames.h"
#include "morph/morph_internal.h"
#include "morph/surface_patches.h"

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

// onx::BasisDers for one order up to kKeptOrder and the first derivative
// only, the same sums in the same order in fixed-size loops: the values of
// the order basis functions of knot span s at t in ders[0..O-1], their
// derivatives in ders[O..2O-1].
template <int O>
void BasisAndSlopes(const double* knot, int s, double t, double* ders) {
  constexpr int p = O - 1;
  double ndu[O][O];
  onx::BasisTriangle(p, knot, s, t, ndu);
#pragma GCC unroll 4
  for (int r = 0; r <= p; r++) {
    ders[r] = ndu[r][p];
    double d = 0.0;
    if (r >= 1) d = 1.0 / ndu[p][r - 1] * ndu[r - 1][p - 1];
    if (r <= p - 1) d += -1.0 / ndu[p][r] * ndu[r][p - 1];
    ders[O + r] = d * p;
  }
}

// The squared distance from P to a point held as a vector.
inline double Dist2(const ON_3dVector& S, const ON_3dPoint& P) {
  const double x = S.x - P.x, y = S.y - P.y, z = S.z - P.z;
  return x * x + y * y + z * z;
}

// The squared distance from P to where a surface cannot be evaluated (as
// far as to the unset point ON_Surface::PointAt gives there: infinite, or
// NaN for a P that is not finite), so that no step goes there from a
// place that can.
inline double Dist2(bool evaluated, const ON_3dVector& S, const ON_3dPoint& P) {
  return Dist2(evaluated ? S : ON_3dVector(ON_3dPoint::UnsetPoint), P);
}

// A current surface's frame at a place: the rest's parameters, the
// current's, and the factors that turn the current's derivatives into
// derivatives on the rest's domain.
struct ApplyFrame {
  ON_Interval r0, r1, c0, c1;
  double s0 = 1, s1 = 1;
};

// The image of a place against `c` by the general evaluation.
bool ApplyOne(const ON_NurbsSurface& c, const Local& l, const ApplyFrame& f, ON_3dPoint& out) {
  const double u = Remap(l.p[0], f.r0, f.c0), v = Remap(l.p[1], f.r1, f.c1);
  ON_3dPoint p;
  ON_3dVector du, dv;
  if (!c.Evaluate(u, v, 1, p, &du, &dv)) return false;
  du = du * f.s0, dv = dv * f.s1;
  ON_3dVector n = ON_CrossProduct(du, dv);
  if (!n.Unitize()) n = c.NormalAt(u, v);
  out = p + du * l.a + dv * l.b + n * l.h;
  return true;
}

// Squared lengths between which a normal is made unit by one square root
// without overflow or loss of digits.
constexpr double kLeastSquare = 1e-280, kMostSquare = 1e280;

// Two coordinates of a pole at once (each the same sums as alone), and
// the rest of a pole after x and y: z, or z and the weight.
typedef double Pair __attribute__((vector_size(16)));
inline Pair LoadPair(const double* p) {
  Pair r;
  std::memcpy(&r, p, sizeof r);
  return r;
}
template <int D>
struct Tail;
template <>
struct Tail<3> {
  using T = double;
  static T Load(const double* p) { return p[2]; }
  static void Store(const Pair& xy, T r, double* out) { out[0] = xy[0], out[1] = xy[1], out[2] = r; }
};
template <>
struct Tail<4> {
  using T = Pair;
  static T Load(const double* p) { return LoadPair(p + 2); }
  static void Store(const Pair& xy, const T& r, double* out) {
    out[0] = xy[0], out[1] = xy[1], out[2] = r[0], out[3] = r[1];
  }
};

// The images of places [from, to) against `c` of the rest's orders O0, O1
// and knots: the point and first derivatives from each place's kept basis
// (summed in the order the general evaluation sums them), in fixed-size
// loops. Places without a kept basis take the general evaluation.
template <int O0, int O1, bool R>
bool ApplyKept(const ON_NurbsSurface& c, const std::vector<Local>& locals, const ApplyFrame& f,
               std::vector<ON_3dPoint>& out, size_t from, size_t to) {
  constexpr int D = R ? 4 : 3;
  using Rest = typename Tail<D>::T;
  const double* cv = c.m_cv.data();
  const size_t st0 = (size_t)c.m_cv_stride[0], st1 = (size_t)c.m_cv_stride[1];
  const double s0 = f.s0, s1 = f.s1;
  for (size_t k = from; k < to; k++) {
    const Local& l = locals[k];
    if (l.span[0] < 0) {
      if (!ApplyOne(c, l, f, out[k])) return false;
      continue;
    }
    const double* base = cv + (size_t)(l.span[0] - O0 + 2) * st0 + (size_t)(l.span[1] - O1 + 2) * st1;
    const double *Nu0 = l.basis[0][0], *Nu1 = l.basis[0][1], *Nv0 = l.basis[1][0], *Nv1 = l.basis[1][1];
    // Homogeneous: the point, d/du, d/dv. Each row of poles is read once:
    // its sum by the v values serves the point and d/du, its sum by the v
    // derivatives d/dv.
    Pair A0xy = {0, 0}, A1xy = {0, 0}, A2xy = {0, 0};
    Rest A0r = Rest(), A1r = Rest(), A2r = Rest();
#pragma GCC unroll 4
    for (int i = 0; i < O0; i++) {
      Pair t0xy = {0, 0}, t1xy = {0, 0};
      Rest t0r = Rest(), t1r = Rest();
#pragma GCC unroll 4
      for (int j = 0; j < O1; j++) {
        const double* P = base + i * st0 + j * st1;
        const Pair Pxy = LoadPair(P);
        const Rest Pr = Tail<D>::Load(P);
        t0xy += Nv0[j] * Pxy, t0r += Nv0[j] * Pr;
        t1xy += Nv1[j] * Pxy, t1r += Nv1[j] * Pr;
      }
      A0xy += Nu0[i] * t0xy, A0r += Nu0[i] * t0r;
      A2xy += Nu0[i] * t1xy, A2r += Nu0[i] * t1r;
      A1xy += Nu1[i] * t0xy, A1r += Nu1[i] * t0r;
    }
    double A0[D], A1[D], A2[D];
    Tail<D>::Store(A0xy, A0r, A0), Tail<D>::Store(A1xy, A1r, A1), Tail<D>::Store(A2xy, A2r, A2);
    double p[3], du[3], dv[3];
    if (R) {
      const double w = A0[D - 1];
      if (w == 0.0 || !std::isfinite(w)) return false;
#pragma GCC unroll 3
      for (int e = 0; e < 3; e++) {
        p[e] = A0[e] / w;
        du[e] = (A1[e] - A1[D - 1] * p[e]) / w * s0;
        dv[e] = (A2[e] - A2[D - 1] * p[e]) / w * s1;
      }
    } else {
#pragma GCC unroll 3
      for (int e = 0; e < 3; e++) p[e] = A0[e], du[e] = A1[e] * s0, dv[e] = A2[e] * s1;
    }
    ON_3dVector n(du[1] * dv[2] - du[2] * dv[1], du[2] * dv[0] - du[0] * dv[2], du[0] * dv[1] - du[1] * dv[0]);
    const double len2 = n.x * n.x + n.y * n.y + n.z * n.z;
    if (len2 > kLeastSquare && len2 < kMostSquare) {
      const double inv = 1.0 / std::sqrt(len2);
      n.x *= inv, n.y *= inv, n.z *= inv;
    } else if (!n.Unitize()) {
      n = c.NormalAt(Remap(l.p[0], f.r0, f.c0), Remap(l.p[1], f.r1, f.c1));
    }
    out[k] = ON_3dPoint(p[0] + du[0] * l.a + dv[0] * l.b + n.x * l.h, p[1] + du[1] * l.a + dv[1] * l.b + n.y * l.h,
                        p[2] + du[2] * l.a + dv[2] * l.b + n.z * l.h);
  }
  return true;
}

using ApplyKeptFn = bool (*)(const ON_NurbsSurface&, const std::vector<Local>&, const ApplyFrame&,
                             std::vector<ON_3dPoint>&, size_t, size_t);

// The kept-basis images for the orders o0, o1; null for other orders.
ApplyKeptFn KeptKernel(int o0, int o1, bool rational) {
  switch ((o0 * 8 + o1) * 2 + (rational ? 1 : 0)) {
#define JCAD_KEPT_CASE(a, b)                                \
  case (a * 8 + b) * 2: return &ApplyKept<a, b, false>; \
  case (a * 8 + b) * 2 + 1: return &ApplyKept<a, b, true>;
    JCAD_KEPT_CASE(2, 2)
    JCAD_KEPT_CASE(2, 3)
    JCAD_KEPT_CASE(2, 4)
    JCAD_KEPT_CASE(3, 2)
    JCAD_KEPT_CASE(3, 3)
    JCAD_KEPT_CASE(3, 4)
    JCAD_KEPT_CASE(4, 2)
    JCAD_KEPT_CASE(4, 3)
    JCAD_KEPT_CASE(4, 4)
#undef JCAD_KEPT_CASE
    default: return nullptr;
  }
}

// Places imaged in one piece, and points of a list placed in one piece
// (the pieces run side by side).
constexpr size_t kApplyPiece = 4096;
constexpr size_t kLocatePiece = 1024;

class SurfaceMap : public ShapeMap {
 public:
  explicit SurfaceMap(const ON_NurbsSurface& rest) : m_rest(rest) {
    // A closed direction, periodic or clamped with its ends meeting (as a
    // rebuild leaves a closed control, with a crease where they meet), is
    // searched across its seam: a point beside the seam is nearest the
    // other side, not the end it was first found at.
    m_wrap[0] = rest.IsPeriodic(0) || rest.IsClosed(0), m_wrap[1] = rest.IsPeriodic(1) || rest.IsClosed(1);
    m_domain[0] = rest.Domain(0), m_domain[1] = rest.Domain(1);
    m_fast.Make(m_rest);
    const int per0 = std::max(4, rest.Degree(0) + 2), per1 = std::max(4, rest.Degree(1) + 2);
    m_us = SpanSamples(rest.m_knot[0], rest.m_order[0], rest.m_cv_count[0], per0);
    m_vs = SpanSamples(rest.m_knot[1], rest.m_order[1], rest.m_cv_count[1], per1);
    m_samples.reserve(m_us.size() * m_vs.size());
    for (double u : m_us)
      for (double v : m_vs) m_samples.push_back(rest.PointAt(u, v));
    MakeBoxes();
  }

  void Locate(const std::vector<ON_3dPoint>& points, std::vector<Local>& out) const override {
    out.assign(points.size(), Local());
    std::vector<size_t> all(points.size());
    for (size_t k = 0; k < all.size(); k++) all[k] = k;
    LocateAt(points, all, out);
  }

  void LocateAt(const std::vector<ON_3dPoint>& points, const std::vector<size_t>& at,
                std::vector<Local>& out) const override {
    // Points listed one after another mostly lie side by side (a net's
    // poles, a grid's samples): each search starts from the place of the
    // point before it in its piece. The pieces are the list's, of
    // kLocatePiece points each; only those holding a point of `at` run.
    std::vector<size_t> pieces;
    for (size_t k : at)
      if (pieces.empty() || pieces.back() != k / kLocatePiece) pieces.push_back(k / kLocatePiece);
    side_by_side::InPieces(pieces.size(), 1, [&](size_t q, size_t) {
      const size_t from = pieces[q] * kLocatePiece, to = std::min(points.size(), from + kLocatePiece);
      for (auto k = std::lower_bound(at.begin(), at.end(), from); k != at.end() && *k < to; ++k) {
        LocateOne(points[*k], *k > from ? out[*k - 1].p : nullptr, out[*k]);
        KeepBasis(out[*k]);
      }
      return true;
    });
  }

  bool Apply(const ON_Geometry& current, const std::vector<Local>& locals,
             std::vector<ON_3dPoint>& out) const override {
    const ON_NurbsSurface* c = ON_NurbsSurface::Cast(&current);
    if (!c || !c->IsValid()) return false;
    ApplyFrame f;
    f.r0 = m_rest.Domain(0), f.r1 = m_rest.Domain(1);
    f.c0 = c->Domain(0), f.c1 = c->Domain(1);
    f.s0 = Scale(f.c0, f.r0), f.s1 = Scale(f.c1, f.r1);
    out.resize(locals.size());
    const ApplyKeptFn kernel = SameKnots(*c) ? KeptKernel(c->m_order[0], c->m_order[1], c->m_is_rat) : nullptr;
    return side_by_side::InPieces(locals.size(), kApplyPiece, [&](size_t from, size_t to) {
      if (kernel) return kernel(*c, locals, f, out, from, to);
      for (size_t k = from; k < to; k++)
        if (!ApplyOne(*c, locals[k], f, out[k])) return false;
      return true;
    });
  }

 private:
  // The point (at[0]) and first and second derivatives (at[1..5], as
  // SurfacePatches::Evaluate) of the rest at (u, v), or the point alone for
  // nd 0; false when it cannot be evaluated there.
  bool At(double u, double v, int nd, ON_3dVector* at) const {
    if (!m_fast.Empty()) return m_fast.Evaluate(u, v, nd, at);
    ON_3dPoint S;
    const bool ok = nd == 0 ? m_rest.Evaluate(u, v, 0, S, nullptr, nullptr)
                            : m_rest.Evaluate(u, v, 2, S, &at[1], &at[2], &at[3], &at[4], &at[5]);
    if (ok) at[0] = ON_3dVector(S.x, S.y, S.z);
    return ok;
  }

  // Closest point: Newton steps that never leave the domain and never go
  // further away, from `seed` (u, v) when given and they end at least as
  // near as the nearest sample, else from the nearest sample. `at` gets
  // the point and derivatives where they end when `known`.
  void Closest(const ON_3dPoint& P, const double* seed, double& u, double& v, ON_3dVector* at, bool& known) const {
    const ON_Interval &d0 = m_domain[0], &d1 = m_domain[1];
    if (seed && d0.Includes(seed[0]) && d1.Includes(seed[1])) {
      u = seed[0], v = seed[1];
      known = At(u, v, 2, at);
      const double dist = Descend(P, Dist2(known, at[0], P), u, v, at, known);
      if (!SampleNearer(P, dist)) return;
    }
    double bd;
    const size_t best = NearestSample(P, bd);
    u = m_us[best / m_vs.size()], v = m_vs[best % m_vs.size()];
    known = false;
    Descend(P, bd, u, v, at, known);
  }

  // Newton steps from (u, v), `dist` away squared; the squared distance
  // where they end. `at` holds the point and derivatives at (u, v) when
  // `known` comes in true, and those where the steps end when it leaves so.
  double Descend(const ON_3dPoint& P, double dist, double& u, double& v, ON_3dVector* at, bool& known) const {
    const ON_Interval &d0 = m_domain[0], &d1 = m_domain[1];
    // The evaluations at (u, v) and at the trial point, swapped when a
    // trial is taken.
    ON_3dVector other[6];
    ON_3dVector *here = at, *trial = other;
    for (int it = 0; it < 30; it++) {
      if (!known && !(known = At(u, v, 2, here))) break;
      const ON_3dVector &Su = here[1], &Sv = here[2], &Suu = here[3], &Suv = here[4], &Svv = here[5];
      const ON_3dVector r(here[0].x - P.x, here[0].y - P.y, here[0].z - P.z);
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
      // A whole Newton step this short has converged.
      const bool short_step = newton && std::fabs(du) <= kConverged * (1.0 + d0.Length()) &&
                              std::fabs(dv) <= kConverged * (1.0 + d1.Length());
      // Backtrack until the distance does not grow. The whole step's point
      // is evaluated with its derivatives, which the next step mostly
      // starts from; a shortened step's point alone.
      bool moved = false, whole = false, nearer = false;
      for (int h = 0; h < 20; h++) {
        const double nu = Keep(u + du, d0, m_wrap[0]), nv = Keep(v + dv, d1, m_wrap[1]);
        const bool ok = At(nu, nv, h == 0 ? 2 : 0, trial);
        const double nd = Dist2(ok, trial[0], P);
        if (nd <= dist) {
          moved = nu != u || nv != v;
          whole = h == 0;
          nearer = nd < dist;
          if (moved) {
            known = ok && whole;
            if (known) std::swap(here, trial);
          }
          u = nu, v = nv, dist = nd;
          break;
        }
        // A converged step inside the domain that comes no nearer: rounding
        // tells no more (a step cut short at an end of the domain is not the
        // Newton step, and halving it may still come nearer).
        if (short_step && h == 0 && d0.Includes(u + du) && d1.Includes(v + dv)) break;
        du *= 0.5, dv *= 0.5;
      }
      if (!moved || (std::fabs(du) <= 1e-15 * (1.0 + d0.Length()) && std::fabs(dv) <= 1e-15 * (1.0 + d1.Length())))
        break;
      // A shortened step that came no nearer is rounding noise (a point far
      // off the surface, whose distance no longer tells the steps apart).
      if (!whole && !nearer) break;
      if (short_step && whole) break;
    }
    if (known && here != at) std::copy(here, here + 6, at);
    return dist;
  }

  // The place of P in l (as made by Local()), without the kept basis.
  void LocateOne(const ON_3dPoint& P, const double* seed, Local& l) const {
    double u, v;
    ON_3dVector at[6];
    bool known = false;
    Closest(P, seed, u, v, at, known);
    const ON_Interval &d0 = m_domain[0], &d1 = m_domain[1];
    for (int attempt = 0; attempt < 4; attempt++) {
      if (attempt > 0 || !known)
        if (!At(u, v, 2, at)) std::fill(at, at + 3, ON_3dVector::ZeroVector);
      const ON_3dVector S = at[0], Su = at[1], Sv = at[2];
      ON_3dVector n = ON_CrossProduct(Su, Sv);
      const double area = n.Length();
      const double a = Su * Su, b = Su * Sv, c = Sv * Sv, det = a * c - b * b;
      if (area > 1e-12 * std::max(1.0, std::sqrt(a * c)) && det > 0) {
        n = n / area;
        const ON_3dVector d(P.x - S.x, P.y - S.y, P.z - S.z);
        l.h = d * n;
        const ON_3dVector t = d - n * l.h;
        const double g0 = t * Su, g1 = t * Sv;
        l.a = (c * g0 - b * g1) / det;
        l.b = (a * g1 - b * g0) / det;
        l.p[0] = u, l.p[1] = v;
        return;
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
  }

  // The samples in boxes of kBoxSide x kBoxSide neighbours in the grid of
  // samples, each box bounding its own, so that a box no nearer than the
  // best sample so far is passed over whole.
  static constexpr size_t kBoxSide = 4;
  struct SampleBox {
    ON_3dPoint lo, hi;
    size_t i0, i1, j0, j1;  // rows [i0, i1) and columns [j0, j1) of the grid
  };

  void MakeBoxes() {
    const size_t nu = m_us.size(), nv = m_vs.size();
    for (size_t i0 = 0; i0 < nu; i0 += kBoxSide)
      for (size_t j0 = 0; j0 < nv; j0 += kBoxSide) {
        SampleBox b{ON_3dPoint(INFINITY, INFINITY, INFINITY), ON_3dPoint(-INFINITY, -INFINITY, -INFINITY), i0,
                    std::min(nu, i0 + kBoxSide), j0, std::min(nv, j0 + kBoxSide)};
        for (size_t i = b.i0; i < b.i1; i++)
          for (size_t j = b.j0; j < b.j1; j++) {
            const ON_3dPoint& q = m_samples[i * nv + j];
            b.lo.x = std::min(b.lo.x, q.x), b.lo.y = std::min(b.lo.y, q.y), b.lo.z = std::min(b.lo.z, q.z);
            b.hi.x = std::max(b.hi.x, q.x), b.hi.y = std::max(b.hi.y, q.y), b.hi.z = std::max(b.hi.z, q.z);
          }
        m_boxes.push_back(b);
      }
  }

  // The squared distance from P to a box: never more than that of any
  // sample in it, as computed below (each difference rounds no shorter
  // than the box's, and the sums in the same order).
  static double BoxDist2(const SampleBox& b, const ON_3dPoint& P) {
    const double x = std::max(0.0, std::max(b.lo.x - P.x, P.x - b.hi.x));
    const double y = std::max(0.0, std::max(b.lo.y - P.y, P.y - b.hi.y));
    const double z = std::max(0.0, std::max(b.lo.z - P.z, P.z - b.hi.z));
    return x * x + y * y + z * z;
  }

  // Whether some sample lies nearer to P than sqrt(dist) (or dist is NaN).
  bool SampleNearer(const ON_3dPoint& P, double dist) const {
    if (dist != dist) return true;
    const size_t nv = m_vs.size();
    for (const SampleBox& b : m_boxes) {
      if (BoxDist2(b, P) >= dist) continue;
      for (size_t i = b.i0; i < b.i1; i++)
        for (size_t j = b.j0; j < b.j1; j++)
          if (Dist2(ON_3dVector(m_samples[i * nv + j]), P) < dist) return true;
    }
    return false;
  }

  // The first sample in the grid's order of those nearest to P (the first
  // when none has a distance), and its squared distance in `bd` (infinite
  // when none has one). The box nearest to P is searched first.
  size_t NearestSample(const ON_3dPoint& P, double& bd) const {
    const size_t nv = m_vs.size();
    size_t best = 0, first = 0;
    bd = INFINITY;
    double least = INFINITY;
    for (size_t k = 0; k < m_boxes.size(); k++) {
      const double d = BoxDist2(m_boxes[k], P);
      if (d < least) least = d, first = k;
    }
    auto search = [&](const SampleBox& b) {
      for (size_t i = b.i0; i < b.i1; i++)
        for (size_t j = b.j0; j < b.j1; j++) {
          const size_t k = i * nv + j;
          const double d = Dist2(ON_3dVector(m_samples[k]), P);
          if (d < bd || (d == bd && k < best)) bd = d, best = k;
        }
    };
    if (m_boxes.empty()) return 0;
    search(m_boxes[first]);
    for (size_t k = 0; k < m_boxes.size(); k++)
      if (k != first && !(BoxDist2(m_boxes[k], P) > bd)) search(m_boxes[k]);
    return best;
  }

  // Keeps the rest's spans and basis at the place's parameters.
  void KeepBasis(Local& l) const {
    const int o0 = m_rest.m_order[0], o1 = m_rest.m_order[1];
    if (o0 > kKeptOrder || o1 > kKeptOrder || m_rest.m_dim != 3) return;
    double d[2 * kKeptOrder];
    for (int dir = 0; dir < 2; dir++) {
      const int o = m_rest.m_order[dir];
      const double* knot = m_rest.m_knot[dir].data();
      const double t = l.p[dir];
      const int s = m_fast.Empty() ? onx::FindSpan(o, m_rest.m_cv_count[dir], knot, t, 0) : m_fast.Span(dir, t);
      switch (o) {
        case 2: BasisAndSlopes<2>(knot, s, t, d); break;
        case 3: BasisAndSlopes<3>(knot, s, t, d); break;
        case 4: BasisAndSlopes<4>(knot, s, t, d); break;
        default: onx::BasisDers(o, knot, s, t, 1, d); break;
      }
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

  // A step across a closed direction's seam goes on from its other side;
  // other directions stop at their ends.
  static double Keep(double t, const ON_Interval& d, bool wrap) {
    if (t >= d.Min() && (t < d.Max() || (t == d.Max() && !wrap))) return t;
    if (!wrap || !(d.Length() > 0.0)) return Clamp(t, d);
    const double r = std::fmod(t - d.Min(), d.Length());
    return d.Min() + (r < 0.0 ? r + d.Length() : r);
  }

  ON_NurbsSurface m_rest;
  SurfacePatches m_fast;  // m_rest span by span, when its orders allow
  bool m_wrap[2] = {false, false};  // closed: searched across the seam
  ON_Interval m_domain[2];
  std::vector<double> m_us, m_vs;
  std::vector<ON_3dPoint> m_samples;
  std::vector<SampleBox> m_boxes;
};

// ------------------------------------------------------------------ curves

class CurveMap : public ShapeMap {
 public:
  explicit CurveMap(const ON_NurbsCurve& rest) : m_rest(rest), m_frames(m_rest) {}

  void Locate(const std::vector<ON_3dPoint>& points, std::vector<Local>& out) const override {
    out.assign(points.size(), Local());
    for (size_t k = 0; k < points.size(); k++) LocateOne(points[k], out[k]);
  }

  void LocateAt(const std::vector<ON_3dPoint>& points, const std::vector<size_t>& at,
                std::vector<Local>& out) const override {
    for (size_t k : at) LocateOne(points[k], out[k]);
  }

  void LocateOne(const ON_3dPoint& P, Local& l) const {
    l.p[0] = m_frames.Closest(P);
    ON_3dPoint R;
    ON_3dVector T, X, Y;
    m_frames.At(l.p[0], R, T, X, Y);
    const ON_3dVector d = P - R;
    l.a = d * X, l.b = d * Y, l.h = d * T;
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
