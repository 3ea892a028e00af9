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

namespace {

// Points at equal steps of length round the closed curve, the seam once;
// false when the curve cannot be evaluated or has no length.
bool EvenPoints(const ON_Curve& c, int count, std::vector<ON_3dPoint>& out) {
  const ON_Interval dom = c.Domain();
  constexpr int kFine = 2000;  // polyline steps for the length
  std::vector<ON_3dPoint> fine(kFine + 1);
  std::vector<double> length(kFine + 1, 0.0);
  for (int k = 0; k <= kFine; k++) {
    fine[k] = c.PointAt(dom.ParameterAt((double)k / kFine));
    if (!fine[k].IsValid()) return false;
    if (k) length[k] = length[k - 1] + fine[k].DistanceTo(fine[k - 1]);
  }
  const double scale = 1.0 + std::max({std::fabs(fine[0].x), std::fabs(fine[0].y), std::fabs(fine[0].z)});
  if (!(length[kFine] > ON_ZERO_TOLERANCE * scale)) return false;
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

}  // namespace

namespace rhgeomops {

ON_NurbsCurve* RebuildClosedCurve(const ON_Curve& curve, int degree, int cv_count) {
  const int p = degree, n = cv_count, order = p + 1, total = n + p;
  if (p < 1 || n < p + 1 || order > onx::kMaxOrder) return nullptr;
  const ON_Interval dom = curve.Domain();
  const double period = dom.Length();
  if (!(period > 0) || !std::isfinite(period)) return nullptr;
  const int samples = std::max(200, 20 * n);
  std::vector<ON_3dPoint> q;
  if (!EvenPoints(curve, samples, q)) return nullptr;

  // Uniform knots one period long; CV i + n repeats CV i.
  auto out = std::make_unique<ON_NurbsCurve>(3, false, order, total);
  const double h = period / n;
  for (int k = 0; k < order + total - 2; k++) out->SetKnot(k, dom[0] + (k - (p - 1)) * h);
  const std::vector<double> knot(out->m_knot.begin(), out->m_knot.end());
  auto wrap = [&](double t) {
    t = dom[0] + std::fmod(t - dom[0], period);
    return t < dom[0] ? t + period : t;
  };

  std::vector<double> s((size_t)samples);
  for (int k = 0; k < samples; k++) s[(size_t)k] = dom[0] + period * k / samples;
  std::vector<double> basis((size_t)order);
  // Least squares for the n distinct points; then each sample's parameter
  // moves to its closest place on the fit, until the parameters settle.
  for (int pass = 0; pass < 100; pass++) {
    std::vector<double> ata((size_t)n * n, 0.0), atb((size_t)n * 3, 0.0);
    for (int k = 0; k < samples; k++) {
      const int span = onx::FindSpan(order, total, knot.data(), s[(size_t)k]);
      onx::BasisDers(order, knot.data(), span, s[(size_t)k], 0, basis.data());
      const int first = span - order + 2;
      for (int a = 0; a < order; a++) {
        const int i = (first + a) % n;
        for (int b = 0; b < order; b++) ata[(size_t)i * n + (first + b) % n] += basis[a] * basis[b];
        atb[(size_t)i * 3 + 0] += basis[a] * q[(size_t)k].x;
        atb[(size_t)i * 3 + 1] += basis[a] * q[(size_t)k].y;
        atb[(size_t)i * 3 + 2] += basis[a] * q[(size_t)k].z;
      }
    }
    if (!onx::SolveDense(n, 3, ata, atb)) return nullptr;
    for (int i = 0; i < total; i++) {
      const int d = i % n;
      out->SetCV(i, ON_3dPoint(atb[(size_t)d * 3], atb[(size_t)d * 3 + 1], atb[(size_t)d * 3 + 2]));
    }
    double moved = 0;
    for (int k = 0; k < samples; k++) {
      double t = s[(size_t)k];
      for (int it = 0; it < 4; it++) {
        ON_3dPoint P;
        ON_3dVector d1, d2;
        if (!out->Evaluate(t, 2, P, &d1, &d2)) break;
        const ON_3dVector e = P - q[(size_t)k];
        const double den = d1 * d1 + e * d2;
        if (!(den > 0)) break;
        t = wrap(t - (e * d1) / den);
      }
      double change = std::fabs(t - s[(size_t)k]);
      change = std::min(change, period - change);
      moved = std::max(moved, change);
      s[(size_t)k] = t;
    }
    if (moved < 1e-10 * period) break;
  }
  if (!out->IsValid()) return nullptr;
  return out.release();
}

}  // namespace rhgeomops
