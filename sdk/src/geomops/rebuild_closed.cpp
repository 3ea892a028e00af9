// Rebuild of a closed curve: a least-squares fit by a periodic curve of the
// asked degree and count of distinct control points on uniform knots over
// the curve's domain, so the result stays closed and smooth through the
// seam (a clamped rebuild pins its ends there and kinks).
#include "geomops/rebuild_closed.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/on_nurbs_math.h"
#include "sweep/spline_fit.h"

namespace {

// Working arrays of a rebuild, kept by each thread from one rebuild to the
// next: a large rebuild then neither faults in fresh pages nor hands them
// back to the system on every call.
struct Scratch {
  std::vector<ON_3dPoint> fine, q, cv;
  std::vector<double> length, s, basis, mat, inner, schur, border;
  std::vector<int> first_cv;
  std::vector<std::vector<double>> rhs, cols;
};

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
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
  for (int k = 0; k <= kFine; k++) {
    fine[k] = c.PointAt(dom.ParameterAt((double)k / kFine));
    if (!fine[k].IsValid()) return false;
    if (k) length[k] = length[k - 1] + fine[k].DistanceTo(fine[k - 1]);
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
    out[(size_t)k] = c.PointAt(dom.ParameterAt((seg + f) / kFine));
  }
  return true;
}

// The four cubic basis values on uniform knots h apart at the fraction u
// of a span, then their first derivatives.
void UniformCubicBasis(double u, double h, double* bd) {
  const double v = 1.0 - u, u2 = u * u, u3 = u2 * u;
  bd[0] = v * v * v / 6.0;
  bd[1] = (3.0 * u3 - 6.0 * u2 + 4.0) / 6.0;
  bd[2] = (-3.0 * u3 + 3.0 * u2 + 3.0 * u + 1.0) / 6.0;
  bd[3] = u3 / 6.0;
  bd[4] = -0.5 * v * v / h;
  bd[5] = (1.5 * u2 - 2.0 * u) / h;
  bd[6] = (-1.5 * u2 + u + 0.5) / h;
  bd[7] = 0.5 * u2 / h;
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
  const double h = period / n;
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
  // The span of t: the knots are uniform, so it is found by division (the
  // division's rounding corrected against the knots).
  const int lo = order - 2, hi = total - 2;
  auto span_of = [&](double t) {
    int sp = lo + (int)std::floor((t - knot[(size_t)lo]) / h);
    sp = std::clamp(sp, lo, hi);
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
        UniformCubicBasis((s[(size_t)k] - knot[(size_t)span]) / h, h, bd);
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

}  // namespace rhgeomops
