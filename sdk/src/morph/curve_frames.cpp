// Closest parameters and rotation-minimising frames of NURBS curves.
#include "morph/curve_frames.h"

#include <algorithm>
#include <cmath>

namespace rhmorph {

// Limits x to the closed interval [d.Min(), d.Max()], so a reversed interval is handled too.
double Clamp(double x, const ON_Interval& d) { return std::min(std::max(x, d.Min()), d.Max()); }

// Parameters in every span of a direction, `per` samples a span.
std::vector<double> SpanSamples(const std::vector<double>& knots, int order, int count, int per) {
  // Keeps each distinct knot from index order-2 to count-1, which are the span breaks of the
  // domain; repeated knots add no empty span.
  std::vector<double> breaks;
  for (int i = order - 2; i <= count - 1; i++)
    if (breaks.empty() || knots[(size_t)i] > breaks.back()) breaks.push_back(knots[(size_t)i]);
  std::vector<double> out;
  for (size_t s = 0; s + 1 < breaks.size(); s++)
    for (int k = 0; k < per; k++) out.push_back(breaks[s] + (breaks[s + 1] - breaks[s]) * k / per);
  // The domain's end is added once; with no breaks the result stays empty.
  if (!breaks.empty()) out.push_back(breaks.back());
  return out;
}

namespace {

// Double reflection: r0 and t0 are reflected in the plane that bisects x0 and x1, then in the
// plane that bisects the reflected tangent and t1. A coincident point pair or matching tangents
// skip that reflection.
ON_3dVector Reflect(const ON_3dPoint& x0, const ON_3dVector& t0, const ON_3dVector& r0, const ON_3dPoint& x1,
                    const ON_3dVector& t1) {
  const ON_3dVector v1 = x1 - x0;
  const double c1 = v1 * v1;
  ON_3dVector rl = r0, tl = t0;
  if (c1 > 1e-300) {
    rl = r0 - v1 * (2.0 / c1 * (v1 * r0));
    tl = t0 - v1 * (2.0 / c1 * (v1 * t0));
  }
  const ON_3dVector v2 = t1 - tl;
  const double c2 = v2 * v2;
  return c2 > 1e-300 ? rl - v2 * (2.0 / c2 * (v2 * rl)) : rl;
}

}  // namespace

CurveFrames::CurveFrames(const ON_NurbsCurve& c, const ON_3dVector* start_axis) : m_c(c) {
  m_dom = c.Domain();
  const int per = std::max(16, 8 * c.Degree());
  // A degree-1 curve has a constant tangent on each span, so one sample per span is enough.
  m_t = SpanSamples(c.m_knot, c.m_order, c.m_cv_count, c.Degree() <= 1 ? 1 : per);
  m_x.resize(m_t.size());
  m_tan.resize(m_t.size());
  m_r.resize(m_t.size());
  for (size_t k = 0; k < m_t.size(); k++) {
    m_x[k] = c.PointAt(m_t[k]);
    m_tan[k] = c.TangentAt(m_t[k]);
  }
  ON_3dVector r0;
  // The start axis has its tangent part removed; a null axis, or one parallel to the tangent
  // (Unitize fails), falls back to the plane's x axis.
  if (start_axis) r0 = *start_axis - m_tan[0] * (*start_axis * m_tan[0]);
  if (!start_axis || !r0.Unitize()) r0 = ON_Plane(m_x[0], m_tan[0]).xaxis;
  m_r[0] = r0;
  for (size_t k = 0; k + 1 < m_t.size(); k++) m_r[k + 1] = Reflect(m_x[k], m_tan[k], m_r[k], m_x[k + 1], m_tan[k + 1]);
  // The turn is measured only when the end tangents agree, since the first and last frames must
  // share an axis.
  if (c.IsClosed() && m_t.size() > 2 && (m_tan.front() - m_tan.back()).Length() < 1e-6) {
    const ON_3dVector& t0 = m_tan.front();
    const ON_3dVector& r1 = m_r.back();
    // Signed angle, about t0, from the carried-over last axis to the first one.
    m_turn = std::atan2(ON_CrossProduct(r1, m_r.front()) * t0, r1 * m_r.front());
  }
}

void CurveFrames::At(double t, ON_3dPoint& p, ON_3dVector& tan, ON_3dVector& x, ON_3dVector& y) const {
  t = Clamp(t, m_dom);
  // k is the last sample at or below t; at the domain's end it steps back so that k+1 stays a
  // valid index.
  size_t k = (size_t)(std::upper_bound(m_t.begin(), m_t.end(), t) - m_t.begin());
  k = k == 0 ? 0 : k - 1;
  if (k + 1 >= m_t.size() && k > 0) k = m_t.size() - 2;
  p = m_c.PointAt(t);
  tan = m_c.TangentAt(t);
  x = Reflect(m_x[k], m_tan[k], m_r[k], p, tan);
  if (m_turn != 0.0 && m_dom.Length() > 0) {
    // The angle grows linearly from 0 at the start to m_turn at the end, closing the gap at the
    // seam.
    const double angle = m_turn * (t - m_dom[0]) / m_dom.Length();
    const ON_3dVector ox = ON_CrossProduct(tan, x);
    x = x * std::cos(angle) + ox * std::sin(angle);
  }
  // Rotation and rounding can leave a tangent part, so x is squared to the tangent again.
  x = x - tan * (x * tan);
  if (!x.Unitize()) {
    x.PerpendicularTo(tan);
    x.Unitize();
  }
  y = ON_CrossProduct(tan, x);
  y.Unitize();
}

double CurveFrames::Closest(const ON_3dPoint& P) const {
  if (m_samples.empty()) {
    const int per = std::max(8, 4 * m_c.Degree());
    m_ts = SpanSamples(m_c.m_knot, m_c.m_order, m_c.m_cv_count, per);
    for (double t : m_ts) m_samples.push_back(m_c.PointAt(t));
  }
  size_t best = 0;
  double bd = INFINITY;
  for (size_t k = 0; k < m_samples.size(); k++) {
    const double d = (m_samples[k] - P).LengthSquared();
    if (d < bd) bd = d, best = k;
  }
  const ON_Interval dom = m_c.Domain();
  // A closed curve is searched across its seam: a step past one end comes
  // in from the other, so points just before the seam keep their place.
  const bool closed = m_c.IsClosed() && dom.Length() > 0.0;
  auto next = [&](double x) {
    if (!closed) return Clamp(x, dom);
    x = dom[0] + std::fmod(x - dom[0], dom.Length());
    return x < dom[0] ? x + dom.Length() : x;
  };
  double t = m_ts[best], dist = bd;
  for (int it = 0; it < 30; it++) {
    ON_3dPoint C;
    ON_3dVector d1, d2;
    if (!m_c.Evaluate(t, 2, C, &d1, &d2)) break;
    const ON_3dVector r = C - P;
    const double g = r * d1;
    // Newton step on g = (C-P)·C'; where the second derivative is not positive, the Gauss-Newton
    // term |C'|² is used instead.
    double h = d1 * d1 + r * d2;
    if (!(h > 0)) h = d1 * d1;
    if (!(h > 0)) break;
    double step = -g / h;
    bool moved = false;
    // The step is halved up to 20 times until the distance does not grow.
    for (int b = 0; b < 20; b++) {
      const double nt = next(t + step);
      const double nd = (m_c.PointAt(nt) - P).LengthSquared();
      if (nd <= dist) {
        moved = nt != t;
        t = nt, dist = nd;
        break;
      }
      step *= 0.5;
    }
    // Stops when no step moved t, or when the last step is below rounding in the domain's scale.
    if (!moved || std::fabs(step) <= 1e-15 * (1.0 + dom.Length())) break;
  }
  return t;
}

}  // namespace rhmorph
