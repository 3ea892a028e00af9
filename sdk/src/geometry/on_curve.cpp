// Curve services common to every curve: evaluation wrappers, length,
// closest point, planarity, closedness, boxes.
#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/on_nurbs_math.h"
#include "on_brep.h"

using onx::CurveBreaks;

bool ON_Curve::GetDomain(double* t0, double* t1) const {
  const ON_Interval d = Domain();
  if (t0) *t0 = d[0];
  if (t1) *t1 = d[1];
  return d[0] < d[1];
}

bool ON_Curve::EvPoint(double t, ON_3dPoint& p, int, int*) const { return Evaluate(t, 0, p, nullptr, nullptr); }
bool ON_Curve::Ev1Der(double t, ON_3dPoint& p, ON_3dVector& d1, int, int*) const {
  return Evaluate(t, 1, p, &d1, nullptr);
}
bool ON_Curve::Ev2Der(double t, ON_3dPoint& p, ON_3dVector& d1, ON_3dVector& d2, int, int*) const {
  return Evaluate(t, 2, p, &d1, &d2);
}

ON_3dPoint ON_Curve::PointAt(double t) const {
  ON_3dPoint p = ON_3dPoint::UnsetPoint;
  if (!Evaluate(t, 0, p, nullptr, nullptr)) return ON_3dPoint::UnsetPoint;
  return p;
}
ON_3dPoint ON_Curve::PointAtStart() const { return PointAt(Domain()[0]); }
ON_3dPoint ON_Curve::PointAtEnd() const { return PointAt(Domain()[1]); }

ON_3dVector ON_Curve::DerivativeAt(double t) const {
  ON_3dPoint p;
  ON_3dVector d;
  if (!Evaluate(t, 1, p, &d, nullptr)) return ON_3dVector::ZeroVector;
  return d;
}

ON_3dVector ON_Curve::CurvatureAt(double t) const {
  ON_3dPoint p;
  ON_3dVector d1, d2;
  if (!Evaluate(t, 2, p, &d1, &d2)) return ON_3dVector::ZeroVector;
  const double d1_squared = d1 * d1;
  if (!(d1_squared > 0.0) || !std::isfinite(d1_squared)) return ON_3dVector::ZeroVector;
  // The part of d2 across the tangent, over |d1|^2.
  const ON_3dVector k = (d2 - d1 * ((d1 * d2) / d1_squared)) / d1_squared;
  return k.IsValid() ? k : ON_3dVector::ZeroVector;
}

ON_3dVector ON_Curve::TangentAt(double t) const {
  ON_3dPoint p;
  ON_3dVector d1, d2;
  if (!Evaluate(t, 2, p, &d1, &d2)) return ON_3dVector::ZeroVector;
  ON_3dVector u = d1;
  if (u.Unitize()) return u;
  // Degenerate first derivative: the second one gives the direction.
  const ON_Interval d = Domain();
  const double eps = 1e-8 * (d.Length() != 0.0 ? std::fabs(d.Length()) : 1.0);
  u = d2;
  if (t >= d[1]) u = -u;
  if (u.Unitize()) return u;
  const double t2 = (t >= d[1]) ? t - eps : t + eps;
  ON_3dVector d3 = DerivativeAt(t2);
  d3.Unitize();
  (void)p;
  return d3;
}

namespace {

bool CoincidentPoints(const ON_3dPoint& a, const ON_3dPoint& b) {
  if (!a.IsValid() || !b.IsValid()) return false;
  const double scale = 1.0 + std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
  return a.DistanceTo(b) <= ON_ZERO_TOLERANCE * scale;
}

}  // namespace

bool ON_Curve::IsClosed() const {
  const ON_Interval d = Domain();
  if (!(d[0] < d[1])) return false;
  const ON_3dPoint a = PointAt(d[0]), b = PointAt(d[1]);
  if (!CoincidentPoints(a, b)) return false;
  // A closed curve encloses something: not all of it on its start point, and
  // more than a segment there and back.
  const ON_3dPoint p1 = PointAt(d.ParameterAt(1.0 / 3.0)), p2 = PointAt(d.ParameterAt(2.0 / 3.0));
  if (CoincidentPoints(a, p1) && CoincidentPoints(a, p2)) return false;
  if (Degree() == 1) {
    const std::vector<double> br = CurveBreaks(*this);
    if (br.size() < 4) return false;  // fewer than three segments
  }
  return true;
}

bool ON_Curve::IsPlanar(ON_Plane* plane, double tolerance) const {
  ON_NurbsCurve nc;
  std::vector<ON_3dPoint> pts;
  if (GetNurbForm(nc) > 0) {
    for (int i = 0; i < nc.m_cv_count; i++) {
      ON_3dPoint p;
      nc.GetCV(i, p);
      pts.push_back(p);
    }
  } else {
    const ON_Interval d = Domain();
    for (int i = 0; i <= 64; i++) pts.push_back(PointAt(d.ParameterAt(i / 64.0)));
  }
  return onx::PointsArePlanar(pts, tolerance, plane, true);
}

bool ON_Curve::IsLinear(double tolerance) const {
  const ON_3dPoint a = PointAtStart(), b = PointAtEnd();
  if (!a.IsValid() || !b.IsValid() || CoincidentPoints(a, b)) return false;
  const ON_Line line(a, b);
  ON_NurbsCurve nc;
  if (GetNurbForm(nc) > 0) {
    for (int i = 0; i < nc.m_cv_count; i++) {
      ON_3dPoint p;
      nc.GetCV(i, p);
      if (!(line.DistanceTo(p) <= tolerance)) return false;
    }
    return true;
  }
  const ON_Interval d = Domain();
  for (int i = 0; i <= 64; i++)
    if (!(line.DistanceTo(PointAt(d.ParameterAt(i / 64.0))) <= tolerance)) return false;
  return true;
}

bool ON_Curve::SetStartPoint(ON_3dPoint) { return false; }
bool ON_Curve::SetEndPoint(ON_3dPoint) { return false; }

// ---------------------------------------------------------------- length

namespace {

// floor: error per unit of parameter that rounding alone causes (derivatives
// of a small curve far from the origin carry cancellation noise).
// A stretch of parameters whose length is settled, and that length.
struct LengthPiece {
  double a, b, length;
};

// The settled stretches are appended to `pieces` when it is given.
double AdaptiveLength(const ON_Curve& c, double a, double b, double whole, double rel, double floor, int depth,
                      std::vector<LengthPiece>* pieces) {
  const double m = 0.5 * (a + b);
  const double l = onx::SpeedIntegral(c, a, m), r = onx::SpeedIntegral(c, m, b);
  const double sum = l + r;
  if (!std::isfinite(sum)) return NAN;
  if (depth >= 18 || std::fabs(sum - whole) <= rel * sum + floor * (b - a) + 1e-300) {
    if (pieces) {
      pieces->push_back({a, m, l});
      pieces->push_back({m, b, r});
    }
    return sum;
  }
  return AdaptiveLength(c, a, m, l, rel, floor, depth + 1, pieces) +
         AdaptiveLength(c, m, b, r, rel, floor, depth + 1, pieces);
}

// Breaks clipped to [a, b].
std::vector<double> ClippedBreaks(const ON_Curve& c, double a, double b) {
  std::vector<double> r{a};
  for (double x : CurveBreaks(c))
    if (x > a && x < b) r.push_back(x);
  r.push_back(b);
  return r;
}

}  // namespace

namespace {

// The length of the curve over d, and, when `pieces` is given, the settled
// stretches it is the sum of, in order. False for a length that cannot be
// evaluated.
bool LengthOver(const ON_Curve& c, ON_Interval d, double fractional_tolerance, double* length,
                std::vector<LengthPiece>* pieces) {
  *length = 0.0;
  const double rel = std::min(1e-12, fractional_tolerance > 0.0 ? fractional_tolerance : 1e-12);
  double total = 0.0;
  ON_BoundingBox box;
  double M = 0.0;
  if (c.GetBoundingBox(box))
    M = std::max({std::fabs(box.m_min.x), std::fabs(box.m_min.y), std::fabs(box.m_min.z), std::fabs(box.m_max.x),
                  std::fabs(box.m_max.y), std::fabs(box.m_max.z)});
  // A curve that never leaves one point (a collapsed edge) has no length,
  // not the rounding left over from its speed.
  if (box.IsValid() && box.m_min == box.m_max) return true;
  const std::vector<double> br = ClippedBreaks(c, d[0], d[1]);
  for (size_t i = 0; i + 1 < br.size(); i++) {
    const double a = br[i], b = br[i + 1];
    if (!(b > a)) continue;
    const double whole = onx::SpeedIntegral(c, a, b);
    const double floor = 1e-13 * M / (b - a);
    const double piece = AdaptiveLength(c, a, b, whole, rel, floor, 0, pieces);
    if (!std::isfinite(piece)) return false;
    total += piece;
  }
  *length = total;
  return true;
}

// The parameter within the settled stretch p at which the length from its
// start is r (0 <= r <= p.length); L, the whole length, scales the rounding.
double ParameterAtLength(const ON_Curve& c, const LengthPiece& p, double r, double L) {
  double lo = p.a, hi = p.b;
  double x = p.length > 0.0 ? p.a + (p.b - p.a) * (r / p.length) : 0.5 * (p.a + p.b);
  for (int it = 0; it < 100; it++) {
    const double f = onx::SpeedIntegral(c, p.a, x) - r;
    if (!std::isfinite(f) || std::fabs(f) <= 1e-13 * L) break;
    if (f > 0) hi = x; else lo = x;
    const double speed = c.DerivativeAt(x).Length();
    double xn = speed > 0.0 ? x - f / speed : 0.5 * (lo + hi);
    if (!(xn > lo && xn < hi)) xn = 0.5 * (lo + hi);
    if (std::fabs(xn - x) <= 1e-15 * (std::fabs(x) + (p.b - p.a))) {
      x = xn;
      break;
    }
    x = xn;
  }
  return x;
}

// The parameters over d at the fractions s of its length, from one pass
// over the curve's settled stretches; false (t unchanged) for no length.
bool ArcLengthParameters(const ON_Curve& c, ON_Interval d, int count, const double* s, double* t,
                         double fractional_tolerance) {
  std::vector<LengthPiece> pieces;
  double L = 0.0;
  if (!LengthOver(c, d, fractional_tolerance, &L, &pieces) || !(L > 0.0) || pieces.empty()) return false;
  std::vector<double> before(pieces.size() + 1, 0.0);  // length up to each stretch's start
  for (size_t i = 0; i < pieces.size(); i++) before[i + 1] = before[i] + pieces[i].length;
  std::vector<double> out((size_t)count);
  for (int i = 0; i < count; i++) {
    if (s[i] <= 0.0) { out[(size_t)i] = d[0]; continue; }
    if (s[i] >= 1.0) { out[(size_t)i] = d[1]; continue; }
    const double target = s[i] * before.back();
    size_t k = std::upper_bound(before.begin(), before.end(), target) - before.begin();
    k = std::min(std::max<size_t>(k, 1), pieces.size()) - 1;
    const double r = std::min(std::max(target - before[k], 0.0), pieces[k].length);
    out[(size_t)i] = ParameterAtLength(c, pieces[k], r, L);
  }
  for (int i = 0; i < count; i++) t[i] = out[(size_t)i];
  return true;
}

}  // namespace

bool ON_Curve::GetLength(double* length, double fractional_tolerance, const ON_Interval* sub) const {
  if (length) *length = 0.0;
  ON_Interval d = Domain();
  if (sub) d = ON_Interval(sub->Min(), sub->Max());
  if (!(d[0] <= d[1]) || !std::isfinite(d[0]) || !std::isfinite(d[1])) return false;
  double total = 0.0;
  if (!LengthOver(*this, d, fractional_tolerance, &total, nullptr)) return false;
  if (length) *length = total;
  return true;
}

bool ON_Curve::GetNormalizedArcLengthPoint(double s, double* t, double fractional_tolerance) const {
  if (!std::isfinite(s)) return false;
  double x = 0.0;
  if (!ArcLengthParameters(*this, Domain(), 1, &s, &x, fractional_tolerance)) return false;
  if (t) *t = x;
  return true;
}

bool ON_Curve::GetNormalizedArcLengthPoints(int count, const double* s, double* t, double absolute_tolerance,
                                            double fractional_tolerance, const ON_Interval* sub_domain) const {
  (void)absolute_tolerance;
  if (count < 0 || (count > 0 && (!s || !t))) return false;
  const ON_Interval d = Domain();
  ON_Interval sub = d;
  if (sub_domain) {
    sub = ON_Interval(std::max(d[0], sub_domain->Min()), std::min(d[1], sub_domain->Max()));
    if (!(sub[0] < sub[1])) return false;
  }
  for (int i = 0; i < count; i++)
    if (!std::isfinite(s[i])) return false;
  if (count == 0) {
    double L = 0.0;
    return LengthOver(*this, sub, fractional_tolerance, &L, nullptr) && L > 0.0;
  }
  return ArcLengthParameters(*this, sub, count, s, t, fractional_tolerance);
}

ON_Curve* ON_TrimCurve(const ON_Curve& curve, ON_Interval trim_parameters) {
  const double a = trim_parameters[0], b = trim_parameters[1];
  if (!std::isfinite(a) || !std::isfinite(b) || !(a < b)) return nullptr;
  const ON_Interval d = curve.Domain();
  if (!(std::max(a, d[0]) < std::min(b, d[1]))) return nullptr;
  ON_NurbsCurve* nc = new ON_NurbsCurve();
  if (curve.GetNurbForm(*nc, 0.0, &trim_parameters) <= 0 || !nc->IsValid()) {
    delete nc;
    return nullptr;
  }
  return nc;
}

bool ON_Curve::DivideByCount(int count, ON_SimpleArray<double>& t, bool include_end) const {
  t.Empty();
  if (count < 1) return false;
  const ON_Interval d = Domain();
  const bool closed = IsClosed();
  t.Append(d[0]);
  for (int i = 1; i < count; i++) {
    double x = 0.0;
    if (!GetNormalizedArcLengthPoint((double)i / count, &x)) return false;
    t.Append(x);
  }
  if (include_end && !closed) t.Append(d[1]);
  return true;
}

ON_NurbsCurve* ON_Curve::NurbsCurve(ON_NurbsCurve* nc, double tol, const ON_Interval* sub) const {
  ON_NurbsCurve* r = nc ? nc : new ON_NurbsCurve();
  if (GetNurbForm(*r, tol, sub) <= 0) {
    if (!nc) delete r;
    return nullptr;
  }
  return r;
}

// ---------------------------------------------------------------- closest point

namespace {

// Safeguarded Newton on (C(t) - P) . C'(t) = 0 within [lo, hi]: the nearest
// point reached, and of points as near within rounding (about a minimum the
// distance settles long before the parameter), the one of least slope.
double RefineClosest(const ON_Curve& c, const ON_3dPoint& P, double t, double lo, double hi) {
  constexpr double kSameDistance = 1e-15;  // relative rounding of a squared distance
  double best_t = t, best_d = INFINITY, best_f = INFINITY;
  for (int it = 0; it < 60; it++) {
    ON_3dPoint p;
    ON_3dVector d1, d2;
    if (!c.Evaluate(t, 2, p, &d1, &d2)) break;
    const ON_3dVector v = p - P;
    const double dist = v.LengthSquared();
    const double f = v * d1;
    if (dist < best_d * (1.0 - kSameDistance) || (dist <= best_d * (1.0 + kSameDistance) && std::fabs(f) < best_f)) {
      best_d = std::min(best_d, dist);
      best_t = t;
      best_f = std::fabs(f);
    }
    const double fp = v * d2 + d1 * d1;
    if (f > 0) hi = t; else if (f < 0) lo = t; else break;
    double tn = (fp > 0.0) ? t - f / fp : 0.5 * (lo + hi);
    if (!(tn >= lo && tn <= hi)) tn = 0.5 * (lo + hi);
    if (std::fabs(tn - t) <= 1e-16 * (std::fabs(t) + (hi - lo) + 1.0)) {
      t = tn;
      break;
    }
    t = tn;
    if (hi - lo <= 1e-16 * (std::fabs(t) + 1.0)) break;
  }
  ON_3dPoint p;
  if (c.Evaluate(t, 0, p, nullptr, nullptr) && (p - P).LengthSquared() < best_d * (1.0 - kSameDistance)) best_t = t;
  return best_t;
}

// The closest point of a curve without a NURBS form whose hull can be
// trusted: samples of every span, refined about each sampled minimum.
bool SampledClosest(const ON_Curve& c, const ON_3dPoint& P, ON_Interval d, double* t_out, double* d_out) {
  const std::vector<double> br = ClippedBreaks(c, d[0], d[1]);
  const int per = std::max(8, 2 * (c.Degree() + 1) + 4);
  std::vector<double> ts;
  std::vector<double> ds;
  for (size_t i = 0; i + 1 < br.size(); i++) {
    const double a = br[i], b = br[i + 1];
    for (int k = (i == 0 ? 0 : 1); k <= per; k++) {
      const double x = (k == per) ? b : a + (b - a) * k / per;
      ON_3dPoint p;
      if (!c.Evaluate(x, 0, p, nullptr, nullptr)) continue;
      ts.push_back(x);
      ds.push_back((p - P).LengthSquared());
    }
  }
  if (ts.empty()) return false;
  double best_t = ts[0], best_d = ds[0];
  for (size_t i = 0; i < ts.size(); i++) {
    const bool localmin = (i == 0 || ds[i] <= ds[i - 1]) && (i + 1 == ts.size() || ds[i] <= ds[i + 1]);
    if (!localmin) continue;
    if (ds[i] < best_d) { best_d = ds[i]; best_t = ts[i]; }
    // Each side of the sample on its own from its middle: a kink at the
    // sample would send one search the wrong way.
    for (int side = 0; side < 2; side++) {
      const size_t j = side == 0 ? i - 1 : i + 1;
      if ((side == 0 && i == 0) || j >= ts.size()) continue;
      const double a = std::min(ts[i], ts[j]), b = std::max(ts[i], ts[j]);
      const double y = RefineClosest(c, P, 0.5 * (a + b), a, b);
      ON_3dPoint q;
      if (!c.Evaluate(y, 0, q, nullptr, nullptr)) continue;
      const double dq = (q - P).LengthSquared();
      if (dq < best_d * (1.0 - 1e-9)) { best_d = dq; best_t = y; }
    }
  }
  *t_out = best_t;
  *d_out = std::sqrt(best_d);
  return true;
}

// A piece of a curve in Bezier form and a lower bound of its distance from
// the query point; `span` >= 0 marks a span of the NURBS form not yet
// written in Bezier form (its bound then comes from its B-spline control
// points, which hold it as well).
struct NearPiece {
  double bound = 0;
  int span = -1;
  onx::BezierSpan bez;
};

// Lower bound of the distance from P to the hull of points: the larger of the
// distance to their box and their least reach along the direction from P
// to their centre (quadratically close once the points hug the curve).
double HullBound(const std::vector<ON_3dPoint>& pts, const ON_3dPoint& P) {
  ON_3dPoint lo = pts[0], hi = pts[0], centre(0, 0, 0);
  for (const ON_3dPoint& q : pts) {
    lo = ON_3dPoint(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
    hi = ON_3dPoint(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
    centre = centre + ON_3dVector(q.x, q.y, q.z) / (double)pts.size();
  }
  const ON_3dVector out(std::max({lo.x - P.x, 0.0, P.x - hi.x}), std::max({lo.y - P.y, 0.0, P.y - hi.y}),
                        std::max({lo.z - P.z, 0.0, P.z - hi.z}));
  double bound = out.Length();
  ON_3dVector n = centre - P;
  if (n.Unitize()) {
    double reach = HUGE_VAL;
    for (const ON_3dPoint& q : pts) reach = std::min(reach, (q - P) * n);
    bound = std::max(bound, reach);
  }
  return bound;
}

// Lower bound of |C(t) - P| over a Bezier piece with positive weights, from
// the Bernstein forms of |X - P w|^2 and w^2 (X, w its homogeneous point and
// weight), both of degree 2p: the least ratio of their coefficients bounds
// the squared distance. It is exact where the distance does not change (a
// circle about a point of its axis), where the hull's bounds are not.
double BernsteinBound(const onx::BezierSpan& b, const ON_3dPoint& P) {
  const int p = (int)b.cv.size() - 1;
  std::vector<double> binomial((size_t)p + 1, 1.0);
  for (int i = 1; i <= p; i++) binomial[(size_t)i] = binomial[(size_t)i - 1] * (p - i + 1) / i;
  std::vector<ON_3dVector> a((size_t)p + 1);
  for (int i = 0; i <= p; i++) {
    const ON_4dPoint& q = b.cv[(size_t)i];
    a[(size_t)i] = ON_3dVector(q.x - P.x * q.w, q.y - P.y * q.w, q.z - P.z * q.w);
  }
  // The coefficient k of a product is the sum over i + j = k of
  // C(p, i) C(p, j) / C(2p, k) times the factors' coefficients; the common
  // C(2p, k) leaves the ratio.
  double least = HUGE_VAL;
  for (int k = 0; k <= 2 * p; k++) {
    double n = 0.0, d = 0.0;
    for (int i = std::max(0, k - p); i <= std::min(p, k); i++) {
      const double c = binomial[(size_t)i] * binomial[(size_t)(k - i)];
      n += c * (a[(size_t)i] * a[(size_t)(k - i)]);
      d += c * b.cv[(size_t)i].w * b.cv[(size_t)(k - i)].w;
    }
    if (!(d > 0.0)) return 0.0;
    least = std::min(least, n / d);
  }
  return least > 0.0 && std::isfinite(least) ? std::sqrt(least) : 0.0;
}

// Euclidean control points of a Bezier piece; false when a weight is not
// positive (no hull to trust).
bool PieceHull(const onx::BezierSpan& b, std::vector<ON_3dPoint>& pts) {
  pts.clear();
  for (const ON_4dPoint& q : b.cv) {
    if (!(q.w > 0) || !std::isfinite(q.w)) return false;
    pts.push_back(ON_3dPoint(q.x / q.w, q.y / q.w, q.z / q.w));
  }
  return true;
}

// The Bezier form of span s of nc (its B-spline control points and the 2p
// knots about it), cut to [lo, hi] where the span runs past them.
bool SpanBezier(const ON_NurbsCurve& nc, int s, double lo, double hi, onx::BezierSpan& out) {
  const int p = nc.m_order - 1;
  ON_NurbsCurve local(nc.m_dim, true, nc.m_order, nc.m_order);
  for (int j = 0; j < 2 * p; j++) local.m_knot[(size_t)j] = nc.m_knot[(size_t)(s - p + 1 + j)];
  for (int i = 0; i <= p; i++) {
    ON_4dPoint q;
    if (!nc.GetCV(s - p + 1 + i, q)) return false;
    local.SetCV(i, q);
  }
  std::vector<onx::BezierSpan> spans;
  if (!onx::BezierSpans(local, spans) || spans.size() != 1) return false;
  out = std::move(spans[0]);
  // Cut by de Casteljau at the fraction of the ends that lie inside.
  for (int end = 0; end < 2; end++) {
    const double cut = end == 0 ? lo : hi;
    if (!(cut > out.t0 && cut < out.t1)) continue;
    const double f = (cut - out.t0) / (out.t1 - out.t0);
    std::vector<ON_4dPoint> w = out.cv, left(w.size()), right(w.size());
    const size_t n = w.size();
    for (size_t r = 0; r < n; r++) {
      left[r] = w[0];
      right[n - 1 - r] = w[n - 1 - r];
      for (size_t i = 0; i + 1 < n - r; i++)
        w[i] = ON_4dPoint(w[i].x + f * (w[i + 1].x - w[i].x), w[i].y + f * (w[i + 1].y - w[i].y),
                          w[i].z + f * (w[i + 1].z - w[i].z), w[i].w + f * (w[i + 1].w - w[i].w));
    }
    if (end == 0) {
      out.cv = right;
      out.t0 = cut;
    } else {
      out.cv = left;
      out.t1 = cut;
    }
  }
  return true;
}

// (C(t) - P) . C'(t) on the given side of t (-1 from below), and what it
// may be and still count as zero: `flat` of |C - P| |C'|, and `rounding` of
// |C'| (P on the curve); false when nc cannot be evaluated there.
bool Slope(const ON_NurbsCurve& nc, const ON_3dPoint& P, double t, int side, double flat, double rounding, double* f,
           double* zero) {
  double out[6];
  if (!onx::EvalCurve(nc, t, 1, side, out)) return false;
  const ON_3dVector v(out[0] - P.x, out[1] - P.y, out[2] - P.z), d1(out[3], out[4], out[5]);
  *f = v * d1;
  *zero = (flat * v.Length() + rounding) * d1.Length();
  return std::isfinite(*f) && std::isfinite(*zero);
}

// The closest point of a NURBS curve over [d0, d1], searched by bounds: the
// spans whose control points come nearer than the nearest point found are
// written in Bezier form and halved, nearest bound first, until no piece
// can come more than a rounding-sized gap nearer; then every piece that
// could hold a nearest point is searched by Newton, and its ends at knots
// and at the domain's ends are taken where the curve turns away on both
// sides. Of nearest points equally near (within rounding), the one of the
// lowest parameter. False (nothing set) when a weight is not positive or
// the curve cannot be evaluated.
bool BoundedClosest(const ON_NurbsCurve& nc, const ON_3dPoint& P, double d0, double d1, double* t_out,
                    double* d_out) {
  // A stationary point: the slope within this fraction of |C - P| |C'|.
  constexpr double kFlat = 1e-10;
  // Halvings allowed: a few hundred suffice about one nearest point; far
  // more only where the curve keeps nearly one distance (a circle about P).
  constexpr int kMaxHalvings = 4096;
  // Pieces searched by Newton, at most (more only where the distance hardly
  // changes along the curve).
  constexpr size_t kMostNear = 64;
  if (nc.m_dim != 3 || !nc.IsValid()) return false;
  const int p = nc.m_order - 1;
  double magnitude = std::max({std::fabs(P.x), std::fabs(P.y), std::fabs(P.z)});
  ON_BoundingBox whole;
  std::vector<NearPiece> pieces;
  std::vector<ON_3dPoint> pts;
  for (int s = p - 1; s <= nc.m_cv_count - 2; s++) {
    const double a = nc.m_knot[(size_t)s], b = nc.m_knot[(size_t)s + 1];
    if (!(a < b) || b < d0 || a > d1) continue;
    if (b == d0 && d0 < d1) continue;  // touches the range at its start only
    if (a == d1 && d0 < d1) continue;
    pts.clear();
    for (int i = s - p + 1; i <= s + 1; i++) {
      const double w = nc.Weight(i);
      if (!(w > 0) || !std::isfinite(w)) return false;
      ON_3dPoint q;
      nc.GetCV(i, q);
      pts.push_back(q);
      whole.Set(q, whole.IsValid());
      magnitude = std::max({magnitude, std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)});
    }
    NearPiece piece;
    piece.bound = HullBound(pts, P);
    piece.span = s;
    pieces.push_back(std::move(piece));
  }
  if (pieces.empty() || !std::isfinite(magnitude)) return false;
  const double rounding = 1e-13 * std::max(magnitude, 1e-300);
  const double size = whole.IsValid() ? whole.Diagonal().Length() : 0.0;
  const double gap = 1e-10 * size + rounding;

  auto later = [&](size_t x, size_t y) { return pieces[x].bound > pieces[y].bound; };
  std::vector<size_t> heap(pieces.size());
  for (size_t i = 0; i < heap.size(); i++) heap[i] = i;
  std::make_heap(heap.begin(), heap.end(), later);
  double best = HUGE_VAL;
  // A piece in Bezier form: its ends are points of the curve.
  auto offer = [&](NearPiece&& piece) {
    if (!PieceHull(piece.bez, pts)) return false;
    best = std::min({best, pts.front().DistanceTo(P), pts.back().DistanceTo(P)});
    piece.bound = std::max(HullBound(pts, P), BernsteinBound(piece.bez, P));
    piece.span = -1;
    pieces.push_back(std::move(piece));
    heap.push_back(pieces.size() - 1);
    std::push_heap(heap.begin(), heap.end(), later);
    return true;
  };
  auto write = [&](NearPiece& piece) {
    if (piece.span < 0) return true;
    if (!SpanBezier(nc, piece.span, d0, d1, piece.bez)) return false;
    piece.span = -1;
    return PieceHull(piece.bez, pts);
  };
  bool capped = false;
  for (int halvings = 0; !heap.empty();) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const size_t top = heap.back();
    if (!(pieces[top].bound < best - gap)) {
      std::push_heap(heap.begin(), heap.end(), later);
      break;
    }
    heap.pop_back();
    if (pieces[top].span >= 0) {
      NearPiece piece;
      piece.span = pieces[top].span;
      if (!write(piece) || !offer(std::move(piece))) return false;
      continue;
    }
    if (halvings++ >= kMaxHalvings) {
      heap.push_back(top);
      std::push_heap(heap.begin(), heap.end(), later);
      capped = true;
      break;
    }
    NearPiece left, right;
    onx::HalveBezier(pieces[top].bez, left.bez, right.bez);
    if (!offer(std::move(left)) || !offer(std::move(right))) return false;
  }
  if (!std::isfinite(best)) return false;

  // Nearest points of the pieces that could hold one.
  const double tie = 1e-9 * best + rounding;
  struct Found {
    double t, d;
    ON_3dPoint q;
    bool end;  // a knot or an end of the range
  };
  std::vector<Found> found;
  auto add = [&](double t, bool end) {
    ON_3dPoint q;
    if (nc.Evaluate(t, 0, q, nullptr, nullptr) && q.IsValid()) found.push_back({t, q.DistanceTo(P), q, end});
  };
  // An end of a piece counts where the curve turns away from P on both sides
  // (a kink or the domain's end), within rounding of the slope.
  auto end_counts = [&](double t) {
    double f = 0, zero = 0;
    if (t > d0 && (!Slope(nc, P, t, -1, kFlat, rounding, &f, &zero) || f > zero)) return false;
    if (t < d1 && (!Slope(nc, P, t, 1, kFlat, rounding, &f, &zero) || f < -zero)) return false;
    return true;
  };
  std::vector<size_t> near;
  for (size_t i : heap)
    if (pieces[i].bound <= best + tie) near.push_back(i);
  if (capped || near.size() > kMostNear) {
    // Nearly one distance over much of the curve: only the first few pieces
    // (by parameter) whose ends come within rounding of the best.
    std::vector<std::pair<double, size_t>> keep;
    for (size_t i : near) {
      if (!write(pieces[i])) return false;
      PieceHull(pieces[i].bez, pts);
      if (std::min(pts.front().DistanceTo(P), pts.back().DistanceTo(P)) <= best + tie)
        keep.push_back({pieces[i].bez.t0, i});
    }
    std::sort(keep.begin(), keep.end());
    near.clear();
    for (size_t k = 0; k < keep.size() && near.size() < kMostNear; k++) near.push_back(keep[k].second);
  }
  for (size_t i : near) {
    if (!write(pieces[i])) return false;
    const double a = pieces[i].bez.t0, b = pieces[i].bez.t1;
    const double x = RefineClosest(nc, P, 0.5 * (a + b), a, b);
    double f = 0, zero = 0;
    if (Slope(nc, P, x, 0, kFlat, rounding, &f, &zero) && std::fabs(f) <= zero) add(x, false);
    for (double e : {a, b})
      if ((e == d0 || e == d1 || std::binary_search(nc.m_knot.begin(), nc.m_knot.end(), e)) && end_counts(e))
        add(e, true);
  }
  // A nearest point always: the ends reached, should no piece show a
  // stationary point (rounding at a cusp).
  if (found.empty())
    for (size_t i : near) {
      add(pieces[i].bez.t0, true);
      add(pieces[i].bez.t1, true);
    }
  if (found.empty()) return false;
  // Points found within rounding of each other are one nearest point, taken
  // at a knot or end where one is as near, else where nearest. Of distinct
  // nearest points equally near, the one of the lowest parameter.
  std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.t < y.t; });
  const double same = 1e-9 * (size + best) + rounding;
  std::vector<bool> taken(found.size(), false);
  std::vector<Found> distinct;
  for (size_t i = 0; i < found.size(); i++) {
    if (taken[i]) continue;
    std::vector<size_t> group;
    for (size_t j = i; j < found.size(); j++)
      if (!taken[j] && found[j].q.DistanceTo(found[i].q) <= same) group.push_back(j), taken[j] = true;
    size_t pick = group[0];
    for (size_t j : group)
      if (found[j].d < found[pick].d) pick = j;
    for (size_t j : group)
      if (found[j].end && found[j].d <= found[pick].d + rounding) {
        pick = j;
        break;
      }
    distinct.push_back(found[pick]);
  }
  double least = HUGE_VAL;
  for (const Found& c : distinct) least = std::min(least, c.d);
  for (const Found& c : distinct)
    if (c.d <= least + tie) {
      *t_out = c.t;
      *d_out = c.d;
      return true;
    }
  return false;
}

}  // namespace

bool ON_Curve::GetClosestPoint(const ON_3dPoint& P, double* t, double maximum_distance, const ON_Interval* sub) const {
  if (!P.IsValid()) return false;
  ON_Interval d = Domain();
  if (sub) d = ON_Interval(std::max(d.Min(), sub->Min()), std::min(d.Max(), sub->Max()));
  if (!(d[0] <= d[1])) return false;
  if (d[0] == d[1]) {
    if (maximum_distance > 0.0 && !(PointAt(d[0]).DistanceTo(P) <= maximum_distance)) return false;
    if (t) *t = d[0];
    return true;
  }
  // Searched by bounds on the NURBS form (the curve itself, or its form over
  // the same domain and spans); a form parametrised otherwise (an arc's) is
  // searched again on the curve within the span of the point found.
  double best_t = d[0], best_d = HUGE_VAL;
  bool searched = false;
  const ON_NurbsCurve* nurbs = dynamic_cast<const ON_NurbsCurve*>(this);
  if (const ON_BrepEdge* edge = dynamic_cast<const ON_BrepEdge*>(this)) nurbs = &edge->m_curve;
  ON_NurbsCurve form;
  if (!nurbs && GetNurbForm(form) > 0 && form.Domain()[0] == Domain()[0] && form.Domain()[1] == Domain()[1]) nurbs = &form;
  if (nurbs && BoundedClosest(*nurbs, P, d[0], d[1], &best_t, &best_d)) {
    searched = true;
    if (nurbs == &form) {
      const ON_3dPoint q = form.PointAt(best_t);
      const double rounding = 1e-12 * (std::max({std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)}) + 1.0);
      if (!(PointAt(best_t).DistanceTo(q) <= rounding)) {
        const std::vector<double> br = ClippedBreaks(*this, d[0], d[1]);
        size_t k = std::upper_bound(br.begin(), br.end(), best_t) - br.begin();
        k = std::min(std::max<size_t>(k, 1), br.size() - 1);
        const double lo = br[k - 1], hi = br[k];
        const double x = RefineClosest(*this, P, std::min(std::max(best_t, lo), hi), lo, hi);
        best_t = x;
        best_d = PointAt(x).DistanceTo(P);
        for (double e : {lo, hi}) {
          const double de = PointAt(e).DistanceTo(P);
          if (de < best_d) best_d = de, best_t = e;
        }
      }
    }
  }
  if (!searched && !SampledClosest(*this, P, d, &best_t, &best_d)) return false;
  if (maximum_distance > 0.0 && best_d > maximum_distance) return false;
  if (t) *t = best_t;
  return true;
}

// ---------------------------------------------------------------- boxes

bool ON_Curve::GetBoundingBox(ON_BoundingBox& bbox, bool grow) const {
  ON_NurbsCurve nc;
  if (GetNurbForm(nc) <= 0) return false;
  return nc.GetBoundingBox(bbox, grow);
}

namespace {

// Extent of a curve without a usable NURBS form: samples per span, extreme
// coordinates refined on the zeros of the derivative.
bool SampledTightBox(const ON_Curve& c, ON_BoundingBox& out) {
  const ON_Interval d = c.Domain();
  const std::vector<double> br = ClippedBreaks(c, d[0], d[1]);
  const int per = std::max(16, 4 * (c.Degree() + 1));
  ON_BoundingBox box;
  bool any = false;
  auto add = [&](const ON_3dPoint& p) {
    if (!p.IsValid()) return;
    box.Set(p, any);
    any = true;
  };
  for (size_t i = 0; i + 1 < br.size(); i++) {
    const double a = br[i], b = br[i + 1];
    std::vector<double> ts(per + 1);
    std::vector<ON_3dPoint> ps(per + 1);
    for (int k = 0; k <= per; k++) {
      ts[k] = (k == per) ? b : a + (b - a) * k / per;
      if (!c.Evaluate(ts[k], 0, ps[k], nullptr, nullptr)) return false;
      add(ps[k]);
    }
    for (int axis = 0; axis < 3; axis++) {
      for (int k = 1; k < per; k++) {
        const double v = ps[k][axis], vl = ps[k - 1][axis], vr = ps[k + 1][axis];
        const bool isMax = v >= vl && v >= vr, isMin = v <= vl && v <= vr;
        if (!isMax && !isMin) continue;
        if (v == vl && v == vr) continue;
        // Newton on the derivative's coordinate inside [t(k-1), t(k+1)].
        double lo = ts[k - 1], hi = ts[k + 1], t = ts[k];
        for (int it = 0; it < 50; it++) {
          ON_3dPoint p;
          ON_3dVector d1, d2;
          if (!c.Evaluate(t, 2, p, &d1, &d2)) break;
          add(p);
          const double g = d1[axis], gp = d2[axis];
          // For a maximum g decreases through zero; for a minimum it increases.
          if ((isMax && g > 0) || (isMin && g < 0)) lo = t; else hi = t;
          double tn = (gp != 0.0) ? t - g / gp : 0.5 * (lo + hi);
          if (!(tn > lo && tn < hi)) tn = 0.5 * (lo + hi);
          if (std::fabs(tn - t) <= 1e-16 * (std::fabs(t) + 1.0) || hi - lo <= 1e-15 * (std::fabs(t) + 1.0)) {
            t = tn;
            break;
          }
          t = tn;
        }
        ON_3dPoint p;
        if (c.Evaluate(t, 0, p, nullptr, nullptr)) add(p);
      }
    }
  }
  if (!any) return false;
  out = box;
  return true;
}

// Exact extent of a curve: in each coordinate and direction the greatest
// value over its NURBS form's spans, searched until the control points of
// every piece are within a rounding-sized gap of a point reached, so an
// extreme between any samples is found. Every point added lies on the curve.
bool CurveTightBox(const ON_Curve& c, ON_BoundingBox& out) {
  constexpr double kGap = 1e-12;  // of the curve's size: rounding of the halvings
  ON_NurbsCurve nc;
  std::vector<onx::BezierSpan> spans;
  if (c.GetNurbForm(nc) <= 0 || !onx::BezierSpans(nc, spans)) return SampledTightBox(c, out);
  double size = 0;
  for (const onx::BezierSpan& s : spans)
    for (const ON_4dPoint& q : s.cv)
      size = std::max({size, std::fabs(q.x / q.w), std::fabs(q.y / q.w), std::fabs(q.z / q.w)});
  if (!std::isfinite(size)) return SampledTightBox(c, out);
  ON_BoundingBox box;
  bool any = false;
  for (int axis = 0; axis < 3; axis++)
    for (double sign : {1.0, -1.0}) {
      double best = -HUGE_VAL, t = spans.front().t0;
      if (!onx::SearchExtreme(spans, axis, sign, kGap * size, best, &t)) return SampledTightBox(c, out);
      ON_3dPoint p;
      if (!nc.Evaluate(t, 0, p, nullptr, nullptr) || !p.IsValid()) return false;
      box.Set(p, any);
      any = true;
    }
  out = box;
  return true;
}

}  // namespace

bool ON_Curve::GetTightBoundingBox(ON_BoundingBox& bbox, bool grow, const ON_Xform* xform) const {
  ON_BoundingBox b;
  if (xform) {
    if (!xform->IsValid()) return false;
    std::unique_ptr<ON_Curve> dup(DuplicateCurve());
    if (!dup || !dup->Transform(*xform)) {
      // Kinds that cannot take the map (an arc under a non-uniform scale).
      dup.reset(NurbsCurve());
      if (!dup || !dup->Transform(*xform)) return false;
    }
    if (!dup->GetTightBoundingBox(b, false, nullptr)) return false;
  } else if (!CurveTightBox(*this, b)) {
    return false;
  }
  if (grow && bbox.IsValid()) bbox.Union(b);
  else bbox = b;
  return true;
}
