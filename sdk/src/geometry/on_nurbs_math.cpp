// B-spline kernels: span search, basis derivatives, curve and surface
// evaluation, quadrature nodes, small linear algebra.
#include "geometry/on_nurbs_math.h"

#include <algorithm>
#include <cmath>

namespace onx {

// Returns the index s of the knot interval knot[s]..knot[s+1] that holds t. The search covers the
// domain spans order-2..cv_count-2 of a knot array with order+cv_count-2 entries, and a t outside
// the domain falls into the first or last span. Example: order 3, cv_count 4, knot {0,0,1,2,2}:
// lo=1 and hi=2, so t=0.5 gives 1, and t=1 gives 2, or 1 when side<0.
int FindSpan(int order, int cv_count, const double* knot, double t, int side) {
  const int lo = order - 2, hi = cv_count - 2;
  // With cv_count no larger than order there is at most one span index, so no search is done.
  if (hi <= lo) return lo;
  // First knot in [lo+1, hi] greater than t.
  const double* b = knot + lo + 1;
  const double* e = knot + hi + 1;
  // upper_bound finds the first knot above t, and the span starts one knot before it. A t at or
  // past knot[hi] therefore lands in hi, and a t below knot[lo+1] lands in lo.
  int s = (int)(std::upper_bound(b, e, t) - knot) - 1;
  if (s < lo) s = lo;
  if (s > hi) s = hi;
  // A negative side puts a t sitting exactly on an interior knot into the span on its left, so
  // evaluation takes the left-hand limit.
  if (side < 0 && s > lo && t == knot[s]) s--;
  // Step off zero-length spans.
  if (knot[s] == knot[s + 1]) {
    int f = s;
    while (f < hi && knot[f] == knot[f + 1]) f++;
    // The forward scan finds the next span of positive length, which is used when evaluating from
    // the right or when s is the first span. Otherwise the backward scan is tried, and if neither
    // finds one, the forward end f is returned.
    if (knot[f] < knot[f + 1] && (side >= 0 || s == lo)) return f;
    int g = s;
    while (g > lo && knot[g] == knot[g + 1]) g--;
    if (knot[g] < knot[g + 1]) return g;
    return f;
  }
  return s;
}

// Fills ders with the order nonzero basis values at span s and their derivatives up to nd. Row k,
// entries k*order onward, holds the k-th derivatives, so ders needs (nd+1)*order doubles. ndu
// supplies both the basis values (column p) and the divisors used below.
void BasisDers(int order, const double* knot, int s, double t, int nd, double* ders) {
  const int p = order - 1;
  double ndu[kMaxOrder][kMaxOrder];
  double a[2][kMaxOrder];
  BasisTriangle(p, knot, s, t, ndu);
  for (int j = 0; j <= p; j++) ders[j] = ndu[j][p];
  // Derivatives above degree p are zero, so only n=min(nd,p) rows are computed and the higher rows
  // are zero-filled.
  const int n = std::min(nd, p);
  for (int k = n + 1; k <= nd; k++)
    for (int j = 0; j <= p; j++) ders[k * order + j] = 0.0;
  if (n <= 0) return;
  // For each basis function r, row s1 of a holds the coefficients of the previous derivative order
  // and row s2 the new ones. Swapping the indices reuses the two rows without copying.
  for (int r = 0; r <= p; r++) {
    int s1 = 0, s2 = 1;
    a[0][0] = 1.0;
    for (int k = 1; k <= n; k++) {
      double d = 0.0;
      const int rk = r - k, pk = p - k;
      if (r >= k) {
        a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
        d = a[s2][0] * ndu[rk][pk];
      }
      // j1 and j2 clip the middle sum to the indices where both ndu entries exist. The terms
      // before and after it exist only when r>=k and r<=p-k.
      const int j1 = (rk >= -1) ? 1 : -rk;
      const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
      for (int j = j1; j <= j2; j++) {
        a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
        d += a[s2][j] * ndu[rk + j][pk];
      }
      if (r <= pk) {
        a[s2][k] = -a[s1][k - 1] / ndu[pk + 1][r];
        d += a[s2][k] * ndu[r][pk];
      }
      ders[k * order + r] = d;
      std::swap(s1, s2);
    }
  }
  // Each row k is scaled by p!/(p-k)!, built as a running product; for p=3 the factors are 3, 6, 6
  // for k=1,2,3.
  double f = p;
  for (int k = 1; k <= n; k++) {
    for (int j = 0; j <= p; j++) ders[k * order + j] *= f;
    f *= (p - k);
  }
}

// Evaluates a B-spline from raw arrays, with CV i at cv+i*stride. out receives nd+1 rows of cvdim
// values, row k being the k-th derivative. Fails without touching out if order is outside
// 2..kMaxOrder, there are fewer CVs than order, or nd is outside 0..8, which is what the ders
// buffer holds.
bool EvalCurveRaw(int cvdim, int order, int cv_count, int stride, const double* knot, const double* cv, double t,
                  int nd, int side, double* out) {
  if (order < 2 || order > kMaxOrder || cv_count < order || nd < 0 || nd > 8) return false;
  const int s = FindSpan(order, cv_count, knot, t, side);
  double ders[9 * kMaxOrder];
  BasisDers(order, knot, s, t, nd, ders);
  // Span s is affected by CVs s-order+2 through s+1; for example, order 3 and s=1 use CVs 0, 1 and
  // 2.
  const int first = s - order + 2;
  for (int k = 0; k <= nd; k++) {
    double* o = out + k * cvdim;
    for (int c = 0; c < cvdim; c++) o[c] = 0.0;
    for (int j = 0; j < order; j++) {
      const double b = ders[k * order + j];
      if (b == 0.0) continue;
      const double* P = cv + (size_t)(first + j) * stride;
      for (int c = 0; c < cvdim; c++) o[c] += b * P[c];
    }
  }
  return true;
}

// Computes n choose k as a running product whose partial results are themselves binomials, so the
// divisions stay exact for small n. Binom(4,2) steps 1*3/1=3, then 3*4/2=6.
static double Binom(int n, int k) {
  double r = 1.0;
  for (int i = 1; i <= k; i++) r = r * (n - k + i) / i;
  return r;
}

// Turns homogeneous derivatives into Euclidean ones by the quotient rule. hom has nd+1 rows of
// dim+1 values with the weight last, and out row k is (A_k minus the sum over i of
// C(k,i)*w_i*out_{k-i})/w0. Rows go in increasing k because each reads earlier out rows, so out
// and hom must be separate buffers and w0 must be nonzero.
void RationalDers(int dim, int nd, const double* hom, double* out) {
  const int hd = dim + 1;
  const double w0 = hom[dim];
  for (int k = 0; k <= nd; k++) {
    double v[8];
    for (int c = 0; c < dim; c++) v[c] = hom[k * hd + c];
    for (int i = 1; i <= k; i++) {
      const double f = Binom(k, i) * hom[i * hd + dim];
      for (int c = 0; c < dim; c++) v[c] -= f * out[(k - i) * dim + c];
    }
    for (int c = 0; c < dim; c++) out[k * dim + c] = v[c] / w0;
  }
}

// Checks that the knot and CV arrays are long enough for the curve's counts and stride, then
// evaluates. Non-rational curves write cvdim-wide rows straight to out. Rational ones go through
// hom and are divided into m_dim-wide rows.
bool EvalCurve(const ON_NurbsCurve& nc, double t, int nd, int side, double* out) {
  if (nc.m_order < 2 || nc.m_cv_count < nc.m_order || nc.m_dim < 1 || nc.m_dim > 7) return false;
  if ((int)nc.m_knot.size() < nc.KnotCount()) return false;
  // The last CV starts at (cv_count-1)*stride and needs CVSize values after it.
  if ((int)nc.m_cv.size() < (nc.m_cv_count - 1) * nc.m_cv_stride + nc.CVSize()) return false;
  const int cvdim = nc.CVSize();
  if (!nc.m_is_rat) {
    return EvalCurveRaw(cvdim, nc.m_order, nc.m_cv_count, nc.m_cv_stride, nc.m_knot.data(), nc.m_cv.data(), t, nd,
                        side, out);
  }
  // m_dim of at most 7 keeps a homogeneous row within 8 values, and EvalCurveRaw rejects nd above
  // 8, so 9 rows of 8 suffice.
  double hom[9 * 8];
  if (!EvalCurveRaw(cvdim, nc.m_order, nc.m_cv_count, nc.m_cv_stride, nc.m_knot.data(), nc.m_cv.data(), t, nd, side,
                    hom))
    return false;
  // A zero or non-finite weight at t leaves nothing to divide by, so evaluation fails.
  if (hom[nc.m_dim] == 0.0 || !std::isfinite(hom[nc.m_dim])) return false;
  RationalDers(nc.m_dim, nd, hom, out);
  return true;
}

// Evaluates partials up to total order nd (0..2) at (u,v), taking the span to the right at knots.
// The homogeneous tensor-product partials go into A, and rational surfaces are divided through
// into S. out gets the partials in the order S, Su, Sv, Suu, Suv, Svv, cut off at nd, each m_dim
// wide.
bool EvalSurface(const ON_NurbsSurface& ns, double u, double v, int nd, double* out) {
  const int o0 = ns.m_order[0], o1 = ns.m_order[1];
  const int n0 = ns.m_cv_count[0], n1 = ns.m_cv_count[1];
  if (o0 < 2 || o1 < 2 || o0 > kMaxOrder || o1 > kMaxOrder || n0 < o0 || n1 < o1 || nd < 0 || nd > 2) return false;
  if (ns.m_dim < 1 || ns.m_dim > 7) return false;
  if ((int)ns.m_knot[0].size() < ns.KnotCount(0) || (int)ns.m_knot[1].size() < ns.KnotCount(1)) return false;
  if (ns.m_cv.empty()) return false;
  const int s0 = FindSpan(o0, n0, ns.m_knot[0].data(), u, 0);
  const int s1 = FindSpan(o1, n1, ns.m_knot[1].data(), v, 0);
  double Nu[3 * kMaxOrder], Nv[3 * kMaxOrder];
  BasisDers(o0, ns.m_knot[0].data(), s0, u, nd, Nu);
  BasisDers(o1, ns.m_knot[1].data(), s1, v, nd, Nv);
  const int cvdim = ns.CVSize();
  const int f0 = s0 - o0 + 2, f1 = s1 - o1 + 2;
  // Homogeneous partials A[a][b].
  double A[3][3][8];
  // Only pairs with a+b<=nd are formed. For each u basis function the v sum is gathered in tmp
  // first, then weighted once by bu.
  for (int a = 0; a <= nd; a++)
    for (int b = 0; a + b <= nd; b++) {
      double* r = A[a][b];
      for (int c = 0; c < cvdim; c++) r[c] = 0.0;
      for (int i = 0; i < o0; i++) {
        const double bu = Nu[a * o0 + i];
        if (bu == 0.0) continue;
        double tmp[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int j = 0; j < o1; j++) {
          const double bv = Nv[b * o1 + j];
          if (bv == 0.0) continue;
          const double* P = ns.CV(f0 + i, f1 + j);
          for (int c = 0; c < cvdim; c++) tmp[c] += bv * P[c];
        }
        for (int c = 0; c < cvdim; c++) r[c] += bu * tmp[c];
      }
    }
  const int dim = ns.m_dim;
  double S[3][3][8];
  if (!ns.m_is_rat) {
    for (int a = 0; a <= nd; a++)
      for (int b = 0; a + b <= nd; b++)
        for (int c = 0; c < dim; c++) S[a][b][c] = A[a][b][c];
  } else {
    const double w00 = A[0][0][dim];
    if (w00 == 0.0 || !std::isfinite(w00)) return false;
    // 2D quotient rule: S[k][l] is A[k][l] minus every C(k,i)C(l,j)*w_ij*S[k-i][l-j] with (i,j)
    // not (0,0), all over w00. Looping k outward and l inward means every S term on the right is
    // already filled.
    for (int k = 0; k <= nd; k++)
      for (int l = 0; k + l <= nd; l++) {
        double val[8];
        for (int c = 0; c < dim; c++) val[c] = A[k][l][c];
        for (int j = 1; j <= l; j++) {
          const double f = Binom(l, j) * A[0][j][dim];
          for (int c = 0; c < dim; c++) val[c] -= f * S[k][l - j][c];
        }
        for (int i = 1; i <= k; i++) {
          const double f = Binom(k, i) * A[i][0][dim];
          for (int c = 0; c < dim; c++) val[c] -= f * S[k - i][l][c];
          for (int j = 1; j <= l; j++) {
            const double g = Binom(k, i) * Binom(l, j) * A[i][j][dim];
            for (int c = 0; c < dim; c++) val[c] -= g * S[k - i][l - j][c];
          }
        }
        for (int c = 0; c < dim; c++) S[k][l][c] = val[c] / w00;
      }
  }
  for (int a = 0; a <= nd; a++)
    for (int b = 0; a + b <= nd; b++) {
      // The total order a+b picks the row of a triangle and b the place in it; (1,1) gives 3+1=4
      // and (0,2) gives 5.
      const int idx = (a + b) * (a + b + 1) / 2 + b;
      for (int c = 0; c < dim; c++) out[idx * dim + c] = S[a][b][c];
    }
  return true;
}

// Collects the strictly increasing values among the domain knots order-2..cv_count-1. For example,
// order 3, cv_count 5 and knot {0,0,1,1,2,2} yield {0,1,2}. Returns empty when order, count or
// knot length do not fit together.
static std::vector<double> DistinctKnots(const std::vector<double>& knot, int order, int cv_count) {
  std::vector<double> r;
  if (order < 2 || cv_count < order || (int)knot.size() < order + cv_count - 2) return r;
  for (int i = order - 2; i <= cv_count - 1; i++)
    if (r.empty() || knot[i] > r.back()) r.push_back(knot[i]);
  return r;
}

std::vector<double> CurveSpans(const ON_NurbsCurve& nc) { return DistinctKnots(nc.m_knot, nc.m_order, nc.m_cv_count); }

std::vector<double> SurfaceSpans(const ON_NurbsSurface& ns, int dir) {
  // Any nonzero dir selects the second direction.
  dir = dir ? 1 : 0;
  return DistinctKnots(ns.m_knot[dir], ns.m_order[dir], ns.m_cv_count[dir]);
}

// Works on a copy of the curve. Both ends are clamped and every interior break is raised to full
// degree multiplicity, so consecutive Bezier segments share one CV. Every failure happens before
// the first push, so out is empty on false.
bool BezierSpans(const ON_NurbsCurve& nc, std::vector<BezierSpan>& out) {
  out.clear();
  if (!nc.IsValid()) return false;
  ON_NurbsCurve b(nc);
  if (!b.IsClamped(2) && !b.ClampEnd(2)) return false;
  const std::vector<double> knots = CurveSpans(b);
  const int p = b.Degree();
  for (size_t i = 1; i + 1 < knots.size(); i++)
    if (!b.InsertKnot(knots[i], p)) return false;
  // Full insertion leaves p CVs per span plus one: degree 3 with 2 spans gives 7, and span s uses
  // CVs s*p..s*p+p.
  if (b.CVCount() != p * (int)(knots.size() - 1) + 1) return false;
  for (size_t s = 0; s + 1 < knots.size(); s++) {
    BezierSpan span;
    span.t0 = knots[s], span.t1 = knots[s + 1];
    span.cv.resize(p + 1);
    for (int i = 0; i <= p; i++) b.GetCV((int)s * p + i, span.cv[i]);
    out.push_back(std::move(span));
  }
  return true;
}

// Splits at the parameter midpoint. HalveControls gets, as its combining step, an average of all
// four homogeneous coordinates, weight included.
void HalveBezier(const BezierSpan& b, BezierSpan& left, BezierSpan& right) {
  HalveControls(b.cv, left.cv, right.cv, [](const ON_4dPoint& x, const ON_4dPoint& y) {
    return ON_4dPoint(0.5 * (x.x + y.x), 0.5 * (x.y + y.y), 0.5 * (x.z + y.z), 0.5 * (x.w + y.w));
  });
  const double m = 0.5 * (b.t0 + b.t1);
  left.t0 = b.t0, left.t1 = m, right.t0 = m, right.t1 = b.t1;
}

namespace {

// Euclidean coordinate of a homogeneous point: axis 0 is x, 1 is y, any other value is z, each
// divided by w.
double Coord(const ON_4dPoint& p, int axis) { return (axis == 0 ? p.x : axis == 1 ? p.y : p.z) / p.w; }

}  // namespace

// Raises best to the largest sign*coordinate over the spans, within gap, and sets *t where it is
// reached. Each piece's control points bound it from above and its ends are exact curve values, so
// the piece with the highest bound is halved until no bound beats best by more than gap. If no end
// exceeds the incoming best, best and *t stay unchanged.
bool SearchExtreme(const std::vector<BezierSpan>& spans, int axis, double sign, double gap, double& best, double* t) {
  // Halvings allowed: about 40 levels on each of a few hundred extremes.
  constexpr int kMaxHalvings = 1 << 15;
  struct Piece {
    double reach;
    BezierSpan span;
  };
  std::vector<Piece> pieces;
  auto less = [&](size_t a, size_t b) { return pieces[a].reach < pieces[b].reach; };
  // The heap stores indices into pieces rather than pointers, because pieces grows and may
  // reallocate.
  std::vector<size_t> heap;
  // The ends of every piece are points of the curve; its control points bound it.
  auto offer = [&](BezierSpan&& s) {
    double reach = -HUGE_VAL;
    for (const ON_4dPoint& q : s.cv) {
      // A weight that is not positive, NaN included, gives no bound, so the whole search fails.
      if (!(q.w > 0)) return false;
      reach = std::max(reach, sign * Coord(q, axis));
    }
    for (int end = 0; end < 2; end++) {
      const double v = sign * Coord(end ? s.cv.back() : s.cv.front(), axis);
      if (v > best) {
        best = v;
        if (t) *t = end ? s.t1 : s.t0;
      }
    }
    pieces.push_back({reach, std::move(s)});
    heap.push_back(pieces.size() - 1);
    std::push_heap(heap.begin(), heap.end(), less);
    return true;
  };
  for (const BezierSpan& s : spans)
    if (!offer(BezierSpan(s))) return false;
  for (int n = 0; !heap.empty(); n++) {
    std::pop_heap(heap.begin(), heap.end(), less);
    const size_t top = heap.back();
    heap.pop_back();
    if (!(pieces[top].reach > best + gap)) return true;  // the highest reach is within gap
    // The search fails once 32768 halvings are spent while some piece could still beat best by
    // more than gap.
    if (n >= kMaxHalvings) return false;
    BezierSpan left, right;
    // The halving reads pieces[top] before offer pushes new pieces, so the reference is not used
    // after a reallocation.
    HalveBezier(pieces[top].span, left, right);
    if (!offer(std::move(left)) || !offer(std::move(right))) return false;
  }
  return true;
}

// Returns n+1 evenly spaced parameters over d, with the last set to exactly d[1] so rounding
// cannot leave it short.
static std::vector<double> Uniform(ON_Interval d, int n) {
  std::vector<double> r;
  for (int i = 0; i <= n; i++) r.push_back(d.ParameterAt((double)i / n));
  r.back() = d[1];
  return r;
}

// Maps parameters linearly onto another interval, keeps only strictly increasing results and snaps
// the ends. From [0,2] to [10,20], 1 maps to 15; a zero-length source maps every value to to[0].
static std::vector<double> MapBreaks(const std::vector<double>& k, ON_Interval from, ON_Interval to) {
  std::vector<double> r;
  for (double x : k) {
    const double s = from.Length() != 0.0 ? (x - from[0]) / from.Length() : 0.0;
    double y = to.ParameterAt(s);
    if (r.empty() || y > r.back()) r.push_back(y);
  }
  if (r.size() >= 2) {
    r.front() = to[0];
    r.back() = to[1];
  }
  return r;
}

// Lists increasing parameters that cut the curve into pieces, chosen by curve type: NURBS span
// knots, line ends, arc quarter turns, polyline vertex parameters, or polycurve segment breaks
// found recursively. Other curves use their NURBS form's span knots mapped onto the domain, or 16
// equal pieces if that fails. An empty or reversed domain returns its two ends.
std::vector<double> CurveBreaks(const ON_Curve& c) {
  const ON_Interval d = c.Domain();
  if (!(d[0] < d[1])) return {d[0], d[1]};
  if (const ON_NurbsCurve* nc = dynamic_cast<const ON_NurbsCurve*>(&c)) {
    std::vector<double> k = CurveSpans(*nc);
    if (k.size() >= 2) return k;
    return {d[0], d[1]};
  }
  if (dynamic_cast<const ON_LineCurve*>(&c)) return {d[0], d[1]};
  if (const ON_ArcCurve* ac = dynamic_cast<const ON_ArcCurve*>(&c)) {
    // One piece per started quarter turn. The 1e-9 keeps exact multiples from rounding up, so a
    // half circle gives ceil(2-1e-9)=2 pieces.
    int n = (int)std::ceil(std::fabs(ac->m_arc.AngleRadians()) / (0.5 * ON_PI) - 1e-9);
    if (n < 1) n = 1;
    return Uniform(d, n);
  }
  if (const ON_PolylineCurve* pc = dynamic_cast<const ON_PolylineCurve*>(&c)) {
    std::vector<double> r;
    for (int i = 0; i < pc->m_t.Count(); i++)
      if (r.empty() || pc->m_t[i] > r.back()) r.push_back(pc->m_t[i]);
    if (r.size() >= 2) return r;
    return {d[0], d[1]};
  }
  if (const ON_PolyCurve* pc = dynamic_cast<const ON_PolyCurve*>(&c)) {
    std::vector<double> r;
    for (int i = 0; i < pc->Count(); i++) {
      const ON_Curve* seg = pc->SegmentCurve(i);
      const ON_Interval sd = pc->SegmentDomain(i);
      // Segment breaks move from the segment's own domain into its slot in the polycurve. Shared
      // joints then repeat and fail the increasing test.
      std::vector<double> k = seg ? MapBreaks(CurveBreaks(*seg), seg->Domain(), sd) : std::vector<double>{sd[0], sd[1]};
      for (double x : k)
        if (r.empty() || x > r.back()) r.push_back(x);
    }
    if (r.size() >= 2) return r;
    return {d[0], d[1]};
  }
  ON_NurbsCurve nc;
  if (c.GetNurbForm(nc) > 0) {
    std::vector<double> k = CurveSpans(nc);
    if (k.size() >= 2) return MapBreaks(k, nc.Domain(), d);
  }
  return Uniform(d, 16);
}

// Follows CurveBreaks for one direction: NURBS span knots, plane ends, mapped span knots of the
// NURBS form, or 8 equal pieces.
std::vector<double> SurfaceBreaks(const ON_Surface& s, int dir) {
  dir = dir ? 1 : 0;
  const ON_Interval d = s.Domain(dir);
  if (!(d[0] < d[1])) return {d[0], d[1]};
  if (const ON_NurbsSurface* ns = dynamic_cast<const ON_NurbsSurface*>(&s)) {
    std::vector<double> k = SurfaceSpans(*ns, dir);
    if (k.size() >= 2) return k;
    return {d[0], d[1]};
  }
  if (dynamic_cast<const ON_PlaneSurface*>(&s)) return {d[0], d[1]};
  ON_NurbsSurface ns;
  if (s.GetNurbForm(ns) > 0) {
    std::vector<double> k = SurfaceSpans(ns, dir);
    if (k.size() >= 2) return MapBreaks(k, ns.Domain(dir), d);
  }
  return Uniform(d, 8);
}

namespace {
// Builds kGaussN-point Gauss-Legendre nodes and weights on [-1,1]. Each root of P_n is found by
// Newton's method from a cosine guess, with P_n from the three-term recurrence and its derivative
// from n(zP_n-P_{n-1})/(z^2-1).
struct GaussTable {
  double x[kGaussN], w[kGaussN];
  GaussTable() {
    const int n = kGaussN;
    for (int i = 0; i < n; i++) {
      double z = std::cos(ON_PI * (i + 0.75) / (n + 0.5));
      double pp = 0.0;
      for (int it = 0; it < 100; it++) {
        double p1 = 1.0, p2 = 0.0;
        for (int j = 1; j <= n; j++) {
          const double p3 = p2;
          p2 = p1;
          p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
        }
        pp = n * (z * p1 - p2) / (z * z - 1.0);
        const double z1 = z;
        z = z1 - p1 / pp;
        if (std::fabs(z - z1) <= 1e-16) break;
      }
      // P_n and its derivative are recomputed at the final root, because the loop last evaluated
      // them at the previous z.
      double p1 = 1.0, p2 = 0.0;
      for (int j = 1; j <= n; j++) {
        const double p3 = p2;
        p2 = p1;
        p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
      }
      pp = n * (z * p1 - p2) / (z * z - 1.0);
      // The guesses fall from near 1 as i grows, so negating gives ascending nodes.
      x[i] = -z;
      w[i] = 2.0 / ((1.0 - z * z) * pp * pp);
    }
  }
};
// Function-local static: the table is built once, on first use.
const GaussTable& Table() {
  static const GaussTable t;
  return t;
}
}  // namespace

const double* GaussX() { return Table().x; }
const double* GaussW() { return Table().w; }

// Solves A X = B by Gaussian elimination with partial pivoting. a is n by n and b is n by m, both
// row-major; on success b holds X and a its upper triangle. Returns false, with both arrays partly
// reduced, when a pivot column is all zero or holds NaN.
bool SolveDense(int n, int m, std::vector<double>& a, std::vector<double>& b) {
  for (int c = 0; c < n; c++) {
    int piv = c;
    for (int r = c + 1; r < n; r++)
      if (std::fabs(a[(size_t)r * n + c]) > std::fabs(a[(size_t)piv * n + c])) piv = r;
    if (!(std::fabs(a[(size_t)piv * n + c]) > 0.0)) return false;
    if (piv != c) {
      for (int k = 0; k < n; k++) std::swap(a[(size_t)c * n + k], a[(size_t)piv * n + k]);
      for (int k = 0; k < m; k++) std::swap(b[(size_t)c * m + k], b[(size_t)piv * m + k]);
    }
    const double d = a[(size_t)c * n + c];
    for (int r = c + 1; r < n; r++) {
      const double f = a[(size_t)r * n + c] / d;
      if (f == 0.0) continue;
      for (int k = c; k < n; k++) a[(size_t)r * n + k] -= f * a[(size_t)c * n + k];
      for (int k = 0; k < m; k++) b[(size_t)r * m + k] -= f * b[(size_t)c * m + k];
    }
  }
  for (int r = n - 1; r >= 0; r--) {
    for (int k = 0; k < m; k++) {
      double v = b[(size_t)r * m + k];
      for (int j = r + 1; j < n; j++) v -= a[(size_t)r * n + j] * b[(size_t)j * m + k];
      b[(size_t)r * m + k] = v / a[(size_t)r * n + r];
    }
  }
  return true;
}

// Smallest-eigenvalue eigenvector of a symmetric 3x3 matrix (Jacobi).
static ON_3dVector SmallestEigenvector(double m[3][3]) {
  // v accumulates the rotations, so its columns become eigenvectors while the diagonal of m,
  // overwritten in place, approaches the eigenvalues.
  double v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int sweep = 0; sweep < 50; sweep++) {
    const double off = std::fabs(m[0][1]) + std::fabs(m[0][2]) + std::fabs(m[1][2]);
    if (off == 0.0) break;
    for (int p = 0; p < 2; p++)
      for (int q = p + 1; q < 3; q++) {
        if (m[p][q] == 0.0) continue;
        const double theta = (m[q][q] - m[p][p]) / (2.0 * m[p][q]);
        // Taking the smaller root keeps each rotation angle at most 45 degrees.
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 0; k < 3; k++) {
          const double mkp = m[k][p], mkq = m[k][q];
          m[k][p] = c * mkp - s * mkq;
          m[k][q] = s * mkp + c * mkq;
        }
        for (int k = 0; k < 3; k++) {
          const double mpk = m[p][k], mqk = m[q][k];
          m[p][k] = c * mpk - s * mqk;
          m[q][k] = s * mpk + c * mqk;
        }
        for (int k = 0; k < 3; k++) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
  }
  int best = 0;
  for (int i = 1; i < 3; i++)
    if (m[i][i] < m[best][best]) best = i;
  return {v[0][best], v[1][best], v[2][best]};
}

// Tests whether all points lie within tol of a plane through their centroid. The candidate normals
// are the Newell normal, a wide triangle's normal and the least-squares normal, and the one with
// the smallest largest distance wins. *plane gets that plane even when the test fails. Empty input
// or an invalid point returns false.
bool PointsArePlanar(const std::vector<ON_3dPoint>& pts, double tol, ON_Plane* plane, bool closed_polygon) {
  const size_t n = pts.size();
  if (n == 0) return false;
  for (const ON_3dPoint& p : pts)
    if (!p.IsValid()) return false;
  ON_3dPoint c(0, 0, 0);
  for (const ON_3dPoint& p : pts) c += p;
  c /= (double)n;
  // A negative or NaN tol is treated as zero.
  if (!(tol >= 0.0)) tol = 0.0;

  auto max_dist = [&](const ON_3dVector& nrm) {
    double m = 0.0;
    for (const ON_3dPoint& p : pts) m = std::max(m, std::fabs((p - c) * nrm));
    return m;
  };
  std::vector<ON_3dVector> candidates;
  // Newell normal of the polygon.
  {
    ON_3dVector nw(0, 0, 0);
    for (size_t i = 0; i < n; i++) {
      // An open polyline skips the closing edge from the last point to the first.
      if (!closed_polygon && i + 1 == n) break;
      const ON_3dVector a = pts[i] - c, b = pts[(i + 1) % n] - c;
      nw.x += (a.y - b.y) * (a.z + b.z);
      nw.y += (a.z - b.z) * (a.x + b.x);
      nw.z += (a.x - b.x) * (a.y + b.y);
    }
    if (nw.Unitize()) candidates.push_back(nw);
  }
  // Normal of the widest triangle through the farthest points.
  size_t i0 = 0;
  double d0 = -1.0;
  for (size_t i = 0; i < n; i++) {
    const double d = (pts[i] - c).LengthSquared();
    if (d > d0) { d0 = d; i0 = i; }
  }
  // i1 is the point farthest from i0, itself farthest from the centroid. The third point, farthest
  // from that line, completes the widest triangle on that base.
  size_t i1 = i0;
  double d1 = -1.0;
  for (size_t i = 0; i < n; i++) {
    const double d = (pts[i] - pts[i0]).LengthSquared();
    if (d > d1) { d1 = d; i1 = i; }
  }
  ON_3dVector axis = pts[i1] - pts[i0];
  const bool have_axis = axis.Unitize();
  double d2 = -1.0;
  ON_3dVector tri(0, 0, 0);
  if (have_axis) {
    for (size_t i = 0; i < n; i++) {
      const ON_3dVector cr = ON_CrossProduct(axis, pts[i] - pts[i0]);
      const double d = cr.LengthSquared();
      if (d > d2) { d2 = d; tri = cr; }
    }
    if (tri.Unitize()) candidates.push_back(tri);
  }
  // Least-squares plane.
  {
    double m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (const ON_3dPoint& p : pts) {
      const ON_3dVector v = p - c;
      for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) m[a][b] += v[a] * v[b];
    }
    ON_3dVector e = SmallestEigenvector(m);
    if (e.Unitize()) candidates.push_back(e);
  }
  // All points on one line (or one point): any plane through it.
  bool degenerate = !have_axis;
  if (have_axis) {
    double m = 0.0;
    for (const ON_3dPoint& p : pts) m = std::max(m, ON_CrossProduct(axis, p - pts[i0]).Length());
    if (m <= tol) degenerate = true;
  }
  if (degenerate) {
    ON_3dVector nrm(0, 0, 1);
    if (have_axis) {
      nrm.PerpendicularTo(axis);
      nrm.Unitize();
    }
    if (plane) *plane = ON_Plane(c, nrm);
    return true;
  }
  double best = -1.0;
  ON_3dVector bestn;
  for (const ON_3dVector& nrm : candidates) {
    const double d = max_dist(nrm);
    // On equal distances the earlier candidate wins.
    if (best < 0.0 || d < best) { best = d; bestn = nrm; }
  }
  if (best < 0.0) return false;
  if (plane) {
    // Orient the plane with the polygon's turning direction where it has one.
    if (!candidates.empty() && bestn * candidates[0] < 0.0) bestn = -bestn;
    *plane = ON_Plane(c, bestn);
  }
  return best <= tol;
}

// Gauss-Legendre integral of the curve's speed over [a, b] (its length there
// when it is smooth).
double SpeedIntegral(const ON_Curve& c, double a, double b) {
  // Nodes on [-1,1] map to m+h*x, and h scales the weighted speed sum. Returns NaN if any
  // evaluation fails, and b<a gives a negative result.
  const double* x = onx::GaussX();
  const double* w = onx::GaussW();
  const double h = 0.5 * (b - a), m = 0.5 * (a + b);
  double s = 0.0;
  for (int i = 0; i < onx::kGaussN; i++) {
    ON_3dPoint p;
    ON_3dVector d;
    if (!c.Evaluate(m + h * x[i], 1, p, &d, nullptr)) return NAN;
    s += w[i] * d.Length();
  }
  return s * h;
}

}  // namespace onx
