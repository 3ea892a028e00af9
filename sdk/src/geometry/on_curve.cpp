// Curve services common to every curve: evaluation wrappers, length,
// closest point, planarity, closedness, boxes.
#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/on_nurbs_math.h"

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
double AdaptiveLength(const ON_Curve& c, double a, double b, double whole, double rel, double floor, int depth) {
  const double m = 0.5 * (a + b);
  const double l = onx::SpeedIntegral(c, a, m), r = onx::SpeedIntegral(c, m, b);
  const double sum = l + r;
  if (!std::isfinite(sum)) return NAN;
  if (depth >= 18 || std::fabs(sum - whole) <= rel * sum + floor * (b - a) + 1e-300) return sum;
  return AdaptiveLength(c, a, m, l, rel, floor, depth + 1) + AdaptiveLength(c, m, b, r, rel, floor, depth + 1);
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

bool ON_Curve::GetLength(double* length, double fractional_tolerance, const ON_Interval* sub) const {
  if (length) *length = 0.0;
  ON_Interval d = Domain();
  if (sub) d = ON_Interval(sub->Min(), sub->Max());
  if (!(d[0] <= d[1]) || !std::isfinite(d[0]) || !std::isfinite(d[1])) return false;
  const double rel = std::min(1e-12, fractional_tolerance > 0.0 ? fractional_tolerance : 1e-12);
  double total = 0.0;
  ON_BoundingBox box;
  double M = 0.0;
  if (GetBoundingBox(box))
    M = std::max({std::fabs(box.m_min.x), std::fabs(box.m_min.y), std::fabs(box.m_min.z), std::fabs(box.m_max.x),
                  std::fabs(box.m_max.y), std::fabs(box.m_max.z)});
  // A curve that never leaves one point (a collapsed edge) has no length,
  // not the rounding left over from its speed.
  if (box.IsValid() && box.m_min == box.m_max) return true;
  const std::vector<double> br = ClippedBreaks(*this, d[0], d[1]);
  for (size_t i = 0; i + 1 < br.size(); i++) {
    const double a = br[i], b = br[i + 1];
    if (!(b > a)) continue;
    const double whole = onx::SpeedIntegral(*this, a, b);
    const double floor = 1e-13 * M / (b - a);
    const double piece = AdaptiveLength(*this, a, b, whole, rel, floor, 0);
    if (!std::isfinite(piece)) return false;
    total += piece;
  }
  if (length) *length = total;
  return true;
}

bool ON_Curve::GetNormalizedArcLengthPoint(double s, double* t, double fractional_tolerance) const {
  const ON_Interval d = Domain();
  double L = 0.0;
  if (!GetLength(&L, fractional_tolerance) || !(L > 0.0)) return false;
  if (s <= 0.0) { if (t) *t = d[0]; return true; }
  if (s >= 1.0) { if (t) *t = d[1]; return true; }
  const double target = s * L;
  double lo = d[0], hi = d[1];
  double x = d.ParameterAt(s);
  for (int it = 0; it < 100; it++) {
    double l = 0.0;
    ON_Interval sub(d[0], x);
    GetLength(&l, fractional_tolerance, &sub);
    const double f = l - target;
    if (std::fabs(f) <= 1e-12 * L) break;
    if (f > 0) hi = x; else lo = x;
    const double speed = DerivativeAt(x).Length();
    double xn = speed > 0.0 ? x - f / speed : 0.5 * (lo + hi);
    if (!(xn > lo && xn < hi)) xn = 0.5 * (lo + hi);
    if (std::fabs(xn - x) <= 1e-15 * (std::fabs(x) + d.Length())) { x = xn; break; }
    x = xn;
  }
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
  // Lengths along the sub-domain; a piece of it when it is not the whole.
  std::unique_ptr<ON_Curve> piece;
  const ON_Curve* c = this;
  if (sub[0] != d[0] || sub[1] != d[1]) {
    piece.reset(ON_TrimCurve(*this, sub));
    if (!piece) return false;
    c = piece.get();
  }
  std::vector<double> out((size_t)count);
  for (int i = 0; i < count; i++)
    if (!c->GetNormalizedArcLengthPoint(s[i], &out[(size_t)i], fractional_tolerance)) return false;
  for (int i = 0; i < count; i++) t[i] = out[(size_t)i];
  return true;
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

// Safeguarded Newton on (C(t) - P) . C'(t) = 0 within [lo, hi].
double RefineClosest(const ON_Curve& c, const ON_3dPoint& P, double t, double lo, double hi) {
  double best_t = t, best_d = INFINITY;
  for (int it = 0; it < 60; it++) {
    ON_3dPoint p;
    ON_3dVector d1, d2;
    if (!c.Evaluate(t, 2, p, &d1, &d2)) break;
    const ON_3dVector v = p - P;
    const double dist = v.LengthSquared();
    if (dist < best_d) { best_d = dist; best_t = t; }
    const double f = v * d1;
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
  if (c.Evaluate(t, 0, p, nullptr, nullptr) && (p - P).LengthSquared() < best_d) best_t = t;
  return best_t;
}

}  // namespace

bool ON_Curve::GetClosestPoint(const ON_3dPoint& P, double* t, double maximum_distance, const ON_Interval* sub) const {
  if (!P.IsValid()) return false;
  ON_Interval d = Domain();
  if (sub) d = ON_Interval(std::max(d.Min(), sub->Min()), std::min(d.Max(), sub->Max()));
  if (!(d[0] <= d[1])) return false;
  const std::vector<double> br = ClippedBreaks(*this, d[0], d[1]);
  const int per = std::max(8, 2 * (Degree() + 1) + 4);
  std::vector<double> ts;
  std::vector<double> ds;
  for (size_t i = 0; i + 1 < br.size(); i++) {
    const double a = br[i], b = br[i + 1];
    for (int k = (i == 0 ? 0 : 1); k <= per; k++) {
      const double x = (k == per) ? b : a + (b - a) * k / per;
      ON_3dPoint p;
      if (!Evaluate(x, 0, p, nullptr, nullptr)) continue;
      ts.push_back(x);
      ds.push_back((p - P).LengthSquared());
    }
  }
  if (ts.empty()) return false;
  double best_t = ts[0], best_d = ds[0];
  for (size_t i = 0; i < ts.size(); i++) {
    const bool localmin = (i == 0 || ds[i] <= ds[i - 1]) && (i + 1 == ts.size() || ds[i] <= ds[i + 1]);
    if (!localmin) continue;
    double x = ts[i];
    if (ts.size() > 1) {
      const double lo = ts[i == 0 ? 0 : i - 1], hi = ts[i + 1 == ts.size() ? i : i + 1];
      x = RefineClosest(*this, P, ts[i], lo, hi);
    }
    ON_3dPoint p;
    if (!Evaluate(x, 0, p, nullptr, nullptr)) continue;
    const double dd = (p - P).LengthSquared();
    if (dd < best_d || (dd == best_d && x < best_t)) { best_d = dd; best_t = x; }
    // A kink at the sample (a break) can send that search the wrong way: each
    // side is also searched on its own from its middle, and taken where it is
    // plainly nearer.
    for (int side = 0; side < 2; side++) {
      const size_t j = side == 0 ? i - 1 : i + 1;
      if ((side == 0 && i == 0) || j >= ts.size()) continue;
      const double a = std::min(ts[i], ts[j]), b = std::max(ts[i], ts[j]);
      const double y = RefineClosest(*this, P, 0.5 * (a + b), a, b);
      ON_3dPoint q;
      if (!Evaluate(y, 0, q, nullptr, nullptr)) continue;
      const double dq = (q - P).LengthSquared();
      if (dq < best_d * (1.0 - 1e-9)) { best_d = dq; best_t = y; }
    }
    if (ds[i] < best_d) { best_d = ds[i]; best_t = ts[i]; }
  }
  if (maximum_distance > 0.0 && std::sqrt(best_d) > maximum_distance) return false;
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
