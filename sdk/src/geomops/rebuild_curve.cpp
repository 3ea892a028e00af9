// Rebuild of a curve by a least-squares fit on uniform knots over the
// curve's domain. A closed curve is fitted by a periodic curve of the asked
// degree and count of distinct control points, so the result stays closed
// and smooth through the seam (a clamped rebuild pins its ends there and
// kinks); an open one by a clamped curve through its end points.
#include "geomops/rebuild_curve.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>
#include <vector>

#include "geometry/on_nurbs_math.h"
#include "sweep/spline_fit.h"

namespace {

// Working arrays of a rebuild, kept by each thread from one rebuild to the
// next: a large rebuild then neither faults in fresh pages nor hands them
// back to the system on every call.
struct Scratch {
  std::vector<ON_3dPoint> fine, q, cv;
  std::vector<double> length, s, basis, mat, inner, schur, border, knot;
  std::vector<int> first_cv;
  std::vector<std::vector<double>> rhs, cols;
};

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

// The homogeneous point at t of the span whose first knot is knot[0], its
// first control point cv: the basis values by the recurrence of
// onx::BasisDers (without its derivative tables), then their sum. kOrder and
// kCvDim fix the loops' lengths for the common curves (0: read at run time).
template <int kOrder, int kCvDim>
inline void SpanSum(int order_rt, int cvdim_rt, const double* knot, double t, const double* cv, int stride,
                    double* hom) {
  const int order = kOrder ? kOrder : order_rt, cvdim = kCvDim ? kCvDim : cvdim_rt;
  double basis[onx::kMaxOrder], left[onx::kMaxOrder], right[onx::kMaxOrder];
  basis[0] = 1.0;
  for (int j = 1; j < order; j++) {
    left[j] = t - knot[1 - j];
    right[j] = knot[j] - t;
    double saved = 0.0;
    for (int r = 0; r < j; r++) {
      const double temp = basis[r] / (right[r + 1] + left[j - r]);
      basis[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    basis[j] = saved;
  }
  for (int j = 0; j < order; j++) {
    const double b = basis[j];
    if (b == 0.0) continue;
    const double* p = cv + (size_t)j * stride;
    for (int c = 0; c < cvdim; c++) hom[c] += b * p[c];
  }
}

// Points of a curve at parameters that mostly increase. A NURBS curve is
// evaluated span by span, the span walked on from the last one (the same
// sums as its Evaluate, without the search and the checks per point); any
// other curve through PointAt.
class PointSampler {
 public:
  explicit PointSampler(const ON_Curve& c) : curve_(c) {
    if (typeid(c) != typeid(ON_NurbsCurve)) return;
    const ON_NurbsCurve& nc = static_cast<const ON_NurbsCurve&>(c);
    if (nc.m_order < 2 || nc.m_order > onx::kMaxOrder || nc.m_cv_count < nc.m_order || nc.m_dim < 1 ||
        nc.m_dim > 7 || (int)nc.m_knot.size() < nc.KnotCount() ||
        (int)nc.m_cv.size() < (nc.m_cv_count - 1) * nc.m_cv_stride + nc.CVSize())
      return;
    nurbs_ = &nc;
    span_ = nc.m_order - 2;
  }

  ON_3dPoint At(double t) {
    if (!nurbs_) return curve_.PointAt(t);
    const ON_NurbsCurve& nc = *nurbs_;
    const int order = nc.m_order, lo = order - 2, hi = nc.m_cv_count - 2, cvdim = nc.CVSize();
    const double* knot = nc.m_knot.data();
    if (!std::isfinite(t)) return ON_3dPoint::UnsetPoint;
    if (hi > lo) {
      while (span_ < hi && !(t < knot[span_ + 1])) span_++;
      while (span_ > lo && t < knot[span_]) span_--;
      if (knot[span_] == knot[span_ + 1]) span_ = onx::FindSpan(order, nc.m_cv_count, knot, t, 0);
    }
    double hom[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const double* cv = nc.m_cv.data() + (size_t)(span_ - order + 2) * nc.m_cv_stride;
    if (order == 3 && cvdim == 4) SpanSum<3, 4>(3, 4, knot + span_, t, cv, nc.m_cv_stride, hom);
    else if (order == 4 && cvdim == 3) SpanSum<4, 3>(4, 3, knot + span_, t, cv, nc.m_cv_stride, hom);
    else if (order == 4 && cvdim == 4) SpanSum<4, 4>(4, 4, knot + span_, t, cv, nc.m_cv_stride, hom);
    else SpanSum<0, 0>(order, cvdim, knot + span_, t, cv, nc.m_cv_stride, hom);
    if (nc.m_is_rat) {
      const double w = hom[nc.m_dim];
      if (w == 0.0 || !std::isfinite(w)) return ON_3dPoint::UnsetPoint;
      const double inv_w = 1.0 / w;
      for (int c = 0; c < nc.m_dim; c++) hom[c] *= inv_w;
    }
    return ON_3dPoint(hom[0], nc.m_dim > 1 ? hom[1] : 0.0, nc.m_dim > 2 ? hom[2] : 0.0);
  }

 private:
  const ON_Curve& curve_;
  const ON_NurbsCurve* nurbs_ = nullptr;
  int span_ = 0;
};

// ON_3dPoint::IsValid, inline: each coordinate finite and not unset.
inline bool IsSet(double v) { return std::isfinite(v) && v != ON_UNSET_VALUE && v != ON_UNSET_POSITIVE_VALUE; }
inline bool IsSet(const ON_3dPoint& p) { return IsSet(p.x) && IsSet(p.y) && IsSet(p.z); }

// The distance between two points of a curve.
inline double Chord(const ON_3dPoint& a, const ON_3dPoint& b) {
  const double x = b.x - a.x, y = b.y - a.y, z = b.z - a.z;
  return std::sqrt(x * x + y * y + z * z);
}

// Points at equal steps of length round the closed curve, the seam once,
// the lengths read from a polyline of as many steps (at most 2000); false
// when the curve cannot be evaluated or has no length.
bool EvenPoints(const ON_Curve& c, int count, Scratch& w, std::vector<ON_3dPoint>& out, double* total) {
  const ON_Interval dom = c.Domain();
  const int kFine = std::min(2000, count);  // polyline steps for the length
  std::vector<ON_3dPoint>& fine = w.fine;
  std::vector<double>& length = w.length;
  fine.resize(kFine + 1);
  length.assign(kFine + 1, 0.0);
  PointSampler at(c);
  for (int k = 0; k <= kFine; k++) {
    fine[k] = at.At(dom.ParameterAt((double)k / kFine));
    if (!IsSet(fine[k])) return false;
    if (k) length[k] = length[k - 1] + Chord(fine[k - 1], fine[k]);
  }
  const double scale = 1.0 + std::max({std::fabs(fine[0].x), std::fabs(fine[0].y), std::fabs(fine[0].z)});
  if (!(length[kFine] > ON_ZERO_TOLERANCE * scale)) return false;
  *total = length[kFine];
  out.resize((size_t)count);
  int seg = 0;
  for (int k = 0; k < count; k++) {
    const double target = length[kFine] * k / count;
    while (seg + 1 < kFine && length[seg + 1] < target) seg++;
    const double step = length[seg + 1] - length[seg];
    const double f = step > 0 ? std::clamp((target - length[seg]) / step, 0.0, 1.0) : 0.0;
    out[(size_t)k] = at.At(dom.ParameterAt((seg + f) / kFine));
  }
  return true;
}

// The four cubic basis values on uniform knots 1 / inv_h apart at the
// fraction u of a span, then their first derivatives.
inline void UniformCubicBasis(double u, double inv_h, double* bd) {
  constexpr double kSixth = 1.0 / 6.0;
  const double v = 1.0 - u, u2 = u * u, u3 = u2 * u;
  bd[0] = v * v * v * kSixth;
  bd[1] = (3.0 * u3 - 6.0 * u2 + 4.0) * kSixth;
  bd[2] = (-3.0 * u3 + 3.0 * u2 + 3.0 * u + 1.0) * kSixth;
  bd[3] = u3 * kSixth;
  bd[4] = -0.5 * v * v * inv_h;
  bd[5] = (1.5 * u2 - 2.0 * u) * inv_h;
  bd[6] = (-1.5 * u2 + u + 0.5) * inv_h;
  bd[7] = 0.5 * u2 * inv_h;
}

// The normal equations of a periodic fit: symmetric, row i holding the
// columns (i + d) mod n for |d| <= w (each sample touches w + 1 cyclically
// neighbouring unknowns), in band[i * (2w + 1) + d + w]. Needs n > 2w.
// Solved as a banded system over the first n - w unknowns with the last w
// (those the wrap couples to the first) eliminated through their Schur
// complement: linear in n.
bool SolveCyclicBanded(int n, int w, Scratch& ws) {
  const std::vector<double>& band = ws.mat;
  std::vector<std::vector<double>>& rhs = ws.rhs;
  const int width = 2 * w + 1, m = n - w, dim = (int)rhs.size();
  auto a = [&](int i, int d) { return band[(size_t)i * width + (d + w)]; };
  // The inner block (plain banded), and its coupling to the border columns.
  std::vector<double>& inner = ws.inner;
  inner.assign((size_t)m * width, 0.0);
  std::vector<std::vector<double>>& cols = ws.cols;
  cols.resize((size_t)(dim + w));
  for (std::vector<double>& col : cols) col.assign((size_t)m, 0.0);
  for (int c = 0; c < dim; c++) std::copy(rhs[(size_t)c].begin(), rhs[(size_t)c].begin() + m, cols[(size_t)c].begin());
  for (int i = 0; i < m; i++)
    for (int d = -w; d <= w; d++) {
      const int j = i + d;
      if (j >= 0 && j < m) inner[(size_t)i * width + (d + w)] = a(i, d);
      else cols[(size_t)(dim + (j < 0 ? j + n : j) - m)][(size_t)i] = a(i, d);
    }
  if (!spline_fit::SolveSymmetricBanded(m, w, inner, cols)) return false;
  // Schur complement of the border: S = A_BB - A_BI X, r = b_B - A_BI y.
  std::vector<double>& s = ws.schur;
  std::vector<double>& r = ws.border;
  s.assign((size_t)w * w, 0.0);
  r.assign((size_t)w * dim, 0.0);
  for (int b = 0; b < w; b++) {
    const int row = m + b;
    for (int c = 0; c < dim; c++) r[(size_t)b * dim + c] = rhs[(size_t)c][(size_t)row];
    for (int d = -w; d <= w; d++) {
      const int j = (row + d) % n;
      const double v = a(row, d);
      if (j >= m) {
        s[(size_t)b * w + (j - m)] += v;
        continue;
      }
      for (int k = 0; k < w; k++) s[(size_t)b * w + k] -= v * cols[(size_t)(dim + k)][(size_t)j];
      for (int c = 0; c < dim; c++) r[(size_t)b * dim + c] -= v * cols[(size_t)c][(size_t)j];
    }
  }
  if (!onx::SolveDense(w, dim, s, r)) return false;
  for (int c = 0; c < dim; c++) {
    std::vector<double>& out = rhs[(size_t)c];
    for (int i = 0; i < m; i++) {
      double v = cols[(size_t)c][(size_t)i];
      for (int k = 0; k < w; k++) v -= cols[(size_t)(dim + k)][(size_t)i] * r[(size_t)k * dim + c];
      out[(size_t)i] = v;
    }
    for (int b = 0; b < w; b++) out[(size_t)(m + b)] = r[(size_t)b * dim + c];
    for (double v : out)
      if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

namespace rhgeomops {

ON_NurbsCurve* RebuildClosedCurve(const ON_Curve& curve, int degree, int cv_count) {
  const int p = degree, n = cv_count, order = p + 1, total = n + p;
  if (p < 1 || n < p + 1 || order > onx::kMaxOrder) return nullptr;
  const ON_Interval dom = curve.Domain();
  const double period = dom.Length();
  if (!(period > 0) || !std::isfinite(period)) return nullptr;
  const int samples = std::max(200, 3 * n);
  Scratch& ws = ThreadScratch();
  std::vector<ON_3dPoint>& q = ws.q;
  double length = 0.0;
  if (!EvenPoints(curve, samples, ws, q, &length)) return nullptr;

  // Uniform knots one period long; CV i + n repeats CV i.
  auto out = std::make_unique<ON_NurbsCurve>(3, false, order, total);
  const double h = period / n, inv_h = n / period;
  for (int k = 0; k < order + total - 2; k++) out->SetKnot(k, dom[0] + (k - (p - 1)) * h);
  const std::vector<double> knot(out->m_knot.begin(), out->m_knot.end());
  auto wrap = [&](double t) {
    if (t < dom[0]) t += period;
    else if (t >= dom[1]) t -= period;
    if (t < dom[0] || t >= dom[1]) t = dom[0] + std::fmod(t - dom[0], period);  // a step of more than a period
    return t < dom[0] ? t + period : t;
  };

  std::vector<double>& s = ws.s;
  s.resize((size_t)samples);
  for (int k = 0; k < samples; k++) s[(size_t)k] = dom[0] + period * k / samples;
  // Least squares for the n distinct points; then each sample's parameter
  // moves by a Newton step towards its closest place on the fit, until the
  // fit meets its samples, the parameters settle or the passes run out
  // (about kPassWork sample steps in all, 8 to 100 passes).
  const int kPassWork = 200000;
  const int kMaxPasses = std::min(100, std::max(8, kPassWork / samples));
  const double kSettled = 1e-9;
  const int w = p, width = 2 * w + 1;
  const bool dense = n <= 2 * w + 1;  // too few points for the cyclic band
  std::vector<double>& mat = ws.mat;
  std::vector<std::vector<double>>& rhs = ws.rhs;
  rhs.resize(3);
  std::vector<ON_3dPoint>& cv = ws.cv;
  cv.resize((size_t)n);
  std::vector<double>& basis = ws.basis;  // per sample: the basis values, then their first derivatives
  basis.resize((size_t)samples * 2 * order);
  std::vector<int>& first_cv = ws.first_cv;
  first_cv.resize((size_t)samples);
  // The span of t: the knots are uniform, so it is found by a product (its
  // rounding corrected against the knots).
  const int lo = order - 2, hi = total - 2;
  auto span_of = [&](double t) {
    const double steps = (t - knot[(size_t)lo]) * inv_h;
    int sp = steps > 0 ? lo + (int)std::min(steps, (double)(hi - lo)) : lo;
    while (sp < hi && !(t < knot[(size_t)sp + 1])) sp++;
    while (sp > lo && t < knot[(size_t)sp]) sp--;
    return sp;
  };
  for (int pass = 0; pass < kMaxPasses; pass++) {
    mat.assign(dense ? (size_t)n * n : (size_t)n * width, 0.0);
    for (std::vector<double>& col : rhs) col.assign((size_t)n, 0.0);
    for (int k = 0; k < samples; k++) {
      const int span = span_of(s[(size_t)k]);
      double* bd = &basis[(size_t)k * 2 * order];
      if (p == 3) {
        UniformCubicBasis((s[(size_t)k] - knot[(size_t)span]) * inv_h, inv_h, bd);
      } else {
        onx::BasisDers(order, knot.data(), span, s[(size_t)k], 1, bd);
      }
      const int first = span - order + 2;
      first_cv[(size_t)k] = first;
      const ON_3dPoint& pt = q[(size_t)k];
      for (int a = 0; a < order; a++) {
        const int i = first + a < n ? first + a : first + a - n;
        const double ba = bd[a];
        if (ba == 0.0) continue;
        if (dense) {
          for (int b = 0; b < order; b++) mat[(size_t)i * n + (first + b) % n] += ba * bd[b];
        } else {
          double* row = &mat[(size_t)i * width + (w - a)];
          for (int b = 0; b < order; b++) row[b] += ba * bd[b];
        }
        rhs[0][(size_t)i] += ba * pt.x;
        rhs[1][(size_t)i] += ba * pt.y;
        rhs[2][(size_t)i] += ba * pt.z;
      }
    }
    if (dense) {
      std::vector<double> b((size_t)n * 3);
      for (int i = 0; i < n; i++)
        for (int c = 0; c < 3; c++) b[(size_t)i * 3 + c] = rhs[(size_t)c][(size_t)i];
      if (!onx::SolveDense(n, 3, mat, b)) return nullptr;
      for (int i = 0; i < n; i++)
        for (int c = 0; c < 3; c++) rhs[(size_t)c][(size_t)i] = b[(size_t)i * 3 + c];
    } else if (!SolveCyclicBanded(n, w, ws)) {
      return nullptr;
    }
    for (int i = 0; i < n; i++) cv[(size_t)i] = ON_3dPoint(rhs[0][(size_t)i], rhs[1][(size_t)i], rhs[2][(size_t)i]);
    for (int i = 0; i < total; i++) out->SetCV(i, cv[(size_t)(i % n)]);
    if (pass + 1 == kMaxPasses) break;
    // How far the fit misses each sample, and a Gauss-Newton step of its
    // parameter towards its closest place on the fit (from the basis kept).
    double miss = 0, moved = 0;
    for (int k = 0; k < samples; k++) {
      const double* bd = &basis[(size_t)k * 2 * order];
      const int first = first_cv[(size_t)k];
      ON_3dVector e(-q[(size_t)k].x, -q[(size_t)k].y, -q[(size_t)k].z), d1(0, 0, 0);
      for (int a = 0; a < order; a++) {
        const ON_3dPoint& c = cv[(size_t)(first + a < n ? first + a : first + a - n)];
        e.x += c.x * bd[a], e.y += c.y * bd[a], e.z += c.z * bd[a];
        d1.x += c.x * bd[order + a], d1.y += c.y * bd[order + a], d1.z += c.z * bd[order + a];
      }
      miss = std::max(miss, e * e);
      const double den = d1 * d1;
      if (!(den > 0)) continue;
      const double t = wrap(s[(size_t)k] - (e * d1) / den);
      double change = std::fabs(t - s[(size_t)k]);
      change = std::min(change, period - change);
      moved = std::max(moved, change);
      s[(size_t)k] = t;
    }
    miss = std::sqrt(miss);
    if (miss <= kSettled * length || moved < 1e-10 * period) break;
  }
  if (!out->IsValid()) return nullptr;
  return out.release();
}

ON_NurbsCurve* RebuildOpenCurve(const ON_Curve& curve, int degree, int cv_count) {
  const int order = degree + 1, n = cv_count;
  if (degree < 1 || n < order || order > onx::kMaxOrder) return nullptr;
  const ON_Interval dom = curve.Domain();
  if (!(dom.Length() > 0) || !std::isfinite(dom.Length())) return nullptr;
  Scratch& ws = ThreadScratch();
  PointSampler at(curve);
  // Samples equally spaced along the curve (arc length from a fine polyline).
  const int fine = 2000;
  std::vector<ON_3dPoint>& pts = ws.fine;
  std::vector<double>& along = ws.length;
  pts.resize(fine + 1);
  along.assign(fine + 1, 0.0);
  for (int k = 0; k <= fine; k++) {
    pts[k] = at.At(dom.ParameterAt((double)k / fine));
    if (!IsSet(pts[k])) return nullptr;
    if (k) along[k] = along[k - 1] + Chord(pts[k - 1], pts[k]);
  }
  const double total = along[fine];
  // A curve gathered onto one place (its length only rounding) has no shape to rebuild.
  const ON_3dPoint& p0 = pts[0];
  const double scale = 1.0 + std::max({std::fabs(p0.x), std::fabs(p0.y), std::fabs(p0.z)});
  if (!(total > ON_ZERO_TOLERANCE * scale)) return nullptr;
  const int samples = std::max(200, 3 * n);
  std::vector<ON_3dPoint>& q = ws.q;
  std::vector<double>& s = ws.s;
  q.resize((size_t)samples);
  s.resize((size_t)samples);
  int seg = 0;
  for (int k = 0; k < samples; k++) {
    const double target = total * k / (samples - 1);
    while (seg + 1 < fine && along[seg + 1] < target) seg++;
    const double span = along[seg + 1] - along[seg];
    const double f = span > 0 ? std::min(1.0, std::max(0.0, (target - along[seg]) / span)) : 0.0;
    q[(size_t)k] = at.At(dom.ParameterAt((seg + f) / fine));
    s[(size_t)k] = dom.ParameterAt((double)k / (samples - 1));
  }
  auto out = std::make_unique<ON_NurbsCurve>(3, false, order, n);
  std::vector<double>& knot = ws.knot;
  knot.resize((size_t)(order + n - 2));
  for (int k = 0; k < (int)knot.size(); k++) {
    const int idx = std::min(std::max(k - (order - 2), 0), n - order + 1);
    knot[(size_t)k] = dom.ParameterAt((double)idx / (n - order + 1));
  }
  for (size_t k = 0; k < knot.size(); k++) out->SetKnot((int)k, knot[k]);

  const ON_3dPoint first = curve.PointAtStart(), last = curve.PointAtEnd();
  out->SetCV(0, first);
  out->SetCV(n - 1, last);
  const int m = n - 2;
  // Least squares for the inner points on the banded normal equations
  // (each sample touches `order` neighbouring points). While the fit misses
  // its samples by more than kSettled of the curve's length, each sample's
  // parameter moves by a Gauss-Newton step towards its closest place on the
  // fit (from the basis values kept) and the fit is solved again, a bounded
  // number of times and only while that helps (the fit approaches the least
  // squares of the distances from the curve).
  // Passes: at most about kPassWork sample steps in all, 8 to 100 passes.
  const int kPassWork = 200000;
  const int kMaxPasses = std::min(100, std::max(8, kPassWork / samples));
  const double kSettled = 1e-9;
  const int w = order - 1, width = 2 * w + 1;
  std::vector<double>& band = ws.mat;
  std::vector<double>& basis = ws.basis;  // per sample: the basis values, then their first derivatives
  basis.resize((size_t)samples * 2 * order);
  std::vector<int>& first_cv = ws.first_cv;
  first_cv.resize((size_t)samples);
  std::vector<std::vector<double>>& rhs = ws.rhs;
  rhs.resize(3);
  // Cubic spans whose six knots are all inner knots (uniform, 1 / inv_h apart) take
  // the basis in closed form.
  const double inv_h = (n - order + 1) / dom.Length();
  const int uniform_from = degree == 3 ? 4 : 1, uniform_to = degree == 3 ? n - 4 : 0;
  double last_miss = 1e300;
  for (int pass = 0; m > 0 && pass < kMaxPasses; pass++) {
    band.assign((size_t)m * width, 0.0);
    for (std::vector<double>& col : rhs) col.assign((size_t)m, 0.0);
    int span = order - 2;
    for (int k = 0; k < samples; k++) {
      // The samples' parameters nearly increase: the span moves from the last one.
      const double t = s[(size_t)k];
      while (span < n - 2 && !(t < knot[(size_t)span + 1])) span++;
      while (span > order - 2 && t < knot[(size_t)span]) span--;
      double* ders = &basis[(size_t)k * 2 * order];
      if (uniform_from <= span && span <= uniform_to) {
        UniformCubicBasis((t - knot[(size_t)span]) * inv_h, inv_h, ders);
      } else {
        onx::BasisDers(order, knot.data(), span, t, 1, ders);
      }
      const int c0 = span - order + 2;  // control point of ders[0]
      first_cv[(size_t)k] = c0;
      ON_3dVector r(q[(size_t)k].x, q[(size_t)k].y, q[(size_t)k].z);
      if (c0 == 0) r = r - ON_3dVector(first.x, first.y, first.z) * ders[0];
      if (c0 + order - 1 == n - 1) r = r - ON_3dVector(last.x, last.y, last.z) * ders[order - 1];
      // The lower half of the band (all the solver reads).
      for (int a = 0; a < order; a++) {
        const int i = c0 + a - 1;  // inner unknown
        if (i < 0 || i >= m || ders[a] == 0.0) continue;
        double* row = &band[(size_t)i * width + (w - a)];  // row[b]: the column of ders[b]
        for (int b = std::max(0, 1 - c0); b <= a; b++) row[b] += ders[a] * ders[b];
        rhs[0][(size_t)i] += ders[a] * r.x;
        rhs[1][(size_t)i] += ders[a] * r.y;
        rhs[2][(size_t)i] += ders[a] * r.z;
      }
    }
    if (!spline_fit::SolveSymmetricBanded(m, w, band, rhs)) return nullptr;
    for (int i = 0; i < m; i++) out->SetCV(i + 1, ON_3dPoint(rhs[0][(size_t)i], rhs[1][(size_t)i], rhs[2][(size_t)i]));
    // How far the fit misses its samples, from the basis values kept.
    double miss = 0.0;
    for (int k = 0; k < samples; k++) {
      double f[3] = {-q[(size_t)k].x, -q[(size_t)k].y, -q[(size_t)k].z};
      for (int a = 0; a < order; a++) {
        const double* cv = out->CV(first_cv[(size_t)k] + a);  // non-rational: x, y, z
        const double b = basis[(size_t)k * 2 * order + a];
        f[0] += cv[0] * b, f[1] += cv[1] * b, f[2] += cv[2] * b;
      }
      miss = std::max(miss, f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    }
    miss = std::sqrt(miss);
    if (miss <= kSettled * total || miss >= last_miss || pass + 1 == kMaxPasses) break;
    last_miss = miss;
    for (int k = 1; k + 1 < samples; k++) {
      const double* bd = &basis[(size_t)k * 2 * order];
      ON_3dPoint p(0, 0, 0);
      ON_3dVector d1(0, 0, 0);
      for (int a = 0; a < order; a++) {
        const double* cv = out->CV(first_cv[(size_t)k] + a);
        p.x += cv[0] * bd[a], p.y += cv[1] * bd[a], p.z += cv[2] * bd[a];
        d1.x += cv[0] * bd[order + a], d1.y += cv[1] * bd[order + a], d1.z += cv[2] * bd[order + a];
      }
      const double den = d1 * d1;
      if (!(den > 0)) continue;
      s[(size_t)k] = std::min(dom[1], std::max(dom[0], s[(size_t)k] - ((p - q[(size_t)k]) * d1) / den));
    }
  }
  if (!out->IsValid()) return nullptr;
  return out.release();
}

}  // namespace rhgeomops
