// Circles, arcs and arc curves with their exact rational forms.
#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/on_nurbs_math.h"

namespace {

// Full turn in radians; PlaneAngle results lie in [0, kTwoPi), and ArcBox uses it both as the span
// of a whole circle and as the period for wrapping angles.
constexpr double kTwoPi = 2.0 * ON_PI;

// Angle of a point in a circle's plane, in [0, 2pi).
double PlaneAngle(const ON_Plane& pl, const ON_3dPoint& p) {
  const ON_3dVector v = p - pl.origin;
  const double s = v * pl.xaxis, t = v * pl.yaxis;
  // A point on the plane's normal through the origin has no direction in the plane, so it is given
  // angle 0 rather than whatever atan2(0, 0) yields.
  if (s == 0.0 && t == 0.0) return 0.0;
  double a = std::atan2(t, s);
  if (a < 0.0) a += kTwoPi;
  // atan2 returns values in [-pi, pi]; adding 2pi to a tiny negative angle can round up to exactly
  // 2pi, so this step keeps the result below kTwoPi.
  if (a >= kTwoPi) a -= kTwoPi;
  return a;
}

// Extent of c + r (cos a x + sin a y) over [a0, a1] along each world axis.
ON_BoundingBox ArcBox(const ON_Plane& pl, double r, double a0, double a1) {
  ON_BoundingBox b;
  // Along world axis k, the coordinate is c + r (xk cos a + yk sin a) = c + h cos(a - amax). Its
  // maximum c + h is at amax and its minimum c - h is at amax + pi; only these two angles can
  // extend the box beyond the end points.
  auto pt = [&](double a) { return pl.origin + pl.xaxis * (r * std::cos(a)) + pl.yaxis * (r * std::sin(a)); };
  b.Set(pt(a0), false);
  b.Set(pt(a1), true);
  // The tolerance lets a span computed as exactly 2pi, with rounding, still count as a full turn.
  const bool full = (a1 - a0) >= kTwoPi * (1.0 - 1e-15);
  for (int k = 0; k < 3; k++) {
    const double xk = pl.xaxis[k], yk = pl.yaxis[k];
    const double h = r * std::sqrt(xk * xk + yk * yk);
    if (h == 0.0) continue;
    const double amax = std::atan2(yk, xk);  // angle of the maximum along axis k
    for (double e : {amax, amax + ON_PI}) {
      bool inside = full;
      if (!inside) {
        // shift e into [a0, a0 + 2pi)
        double s = e - a0;
        // This wraps e - a0 into [0, 2pi). Example: for the arc [0, pi/2] in world XY on axis x,
        // amax = 0 gives s = 0, so it is inside and the max becomes c + r. e = pi gives s = pi >
        // pi/2, so it is outside, and the min stays at the end points.
        s -= kTwoPi * std::floor(s / kTwoPi);
        inside = s <= (a1 - a0);
      }
      if (!inside) continue;
      const double c = pl.origin[k];
      if (e == amax) b.m_max[k] = std::max(b.m_max[k], c + h);
      else b.m_min[k] = std::min(b.m_min[k], c - h);
    }
  }
  return b;
}

void SetBox(ON_BoundingBox& bbox, const ON_BoundingBox& b, bool grow) {
  // The box is merged only when growing an already valid box. Otherwise it is replaced, so an
  // unset box passed with grow = true simply takes b.
  if (grow && bbox.IsValid()) bbox.Union(b);
  else bbox = b;
}

}  // namespace

// ---------------------------------------------------------------- circle

ON_Circle::ON_Circle(const ON_Plane& p, double r) { Create(p, r); }
ON_Circle::ON_Circle(const ON_3dPoint& center, double r) { Create(center, r); }
ON_Circle::ON_Circle(const ON_Plane& p, const ON_3dPoint& center, double r) { Create(p, center, r); }
ON_Circle::ON_Circle(const ON_3dPoint& p, const ON_3dPoint& q, const ON_3dPoint& r) { Create(p, q, r); }

// Every other Create overload ends up here or sets plane and radius itself. The plane equation is
// refreshed before validity is judged.
bool ON_Circle::Create(const ON_Plane& p, double r) {
  plane = p;
  plane.UpdateEquation();
  radius = r;
  return IsValid();
}

bool ON_Circle::Create(const ON_3dPoint& center, double r) {
  // With only a centre, the circle lies parallel to world XY.
  ON_Plane p = ON_Plane::World_xy;
  p.SetOrigin(center);
  return Create(p, r);
}

bool ON_Circle::Create(const ON_Plane& p, const ON_3dPoint& center, double r) {
  ON_Plane q = p;
  q.SetOrigin(center);
  return Create(q, r);
}

// Builds the circle through P with tangent direction T at P that also passes through Q. P ends up
// at angle 0 and T is the plane's y axis.
bool ON_Circle::Create(const ON_3dPoint& P, const ON_3dVector& T, const ON_3dPoint& Q) {
  if (!P.IsValid() || !T.IsValid() || !Q.IsValid()) return false;
  ON_3dVector x = T;
  if (!x.Unitize()) return false;
  const ON_3dVector d = Q - P;
  const double along = d * x;
  ON_3dVector y = d - x * along;  // towards q, across the tangent
  const double across = y.Length();
  // Q on the tangent line through P, or too close to it relative to |d|, leaves no finite radius.
  // Then false is returned and *this is untouched.
  if (!(across > ON_ZERO_TOLERANCE * (1.0 + d.Length())) || !y.Unitize()) return false;
  // The centre lies on y: |q - (p + r*y)| = r gives r = |d|^2 / (2 d.y).
  const double r = (d * d) / (2.0 * across);
  const ON_3dPoint centre = P + y * r;
  // The x axis points from the centre back to P, so P is at parameter 0 and the motion at P
  // follows x = T.
  ON_Plane made(centre, -y, x);
  made.UpdateEquation();
  ON_Circle c;
  // The result is built in a temporary so that *this changes only when the whole construction
  // succeeds.
  if (!c.Create(made, r)) return false;
  *this = c;
  return true;
}

bool ON_Circle::Create(const ON_3dPoint& P, const ON_3dPoint& Q, const ON_3dPoint& R) {
  // Zeroing the radius first means every failure below leaves the circle invalid.
  radius = 0.0;
  if (!P.IsValid() || !Q.IsValid() || !R.IsValid()) return false;
  const ON_3dVector a = Q - P, b = R - P;
  const ON_3dVector n = ON_CrossProduct(a, b);
  const double la = a.Length(), lb = b.Length(), lc = (R - Q).Length(), ln = n.Length();
  // Collinear or coincident points define no circle.
  if (!(la > 0.0) || !(lb > 0.0) || !(lc > 0.0) || !(ln > 1e-12 * la * lb) || !std::isfinite(ln)) {
    plane = ON_Plane::World_xy;
    // On failure the plane is still moved to the centroid of the three points, in world XY
    // orientation.
    plane.SetOrigin(ON_3dPoint((P.x + Q.x + R.x) / 3.0, (P.y + Q.y + R.y) / 3.0, (P.z + Q.z + R.z) / 3.0));
    return false;
  }
  const double n2 = n * n;
  // This is the circumcentre offset from P, ((|a|^2 (b x n) + |b|^2 (n x a)) / (2 |n|^2). It is
  // equidistant from P, Q and R and lies in their plane.
  const ON_3dVector off = (ON_CrossProduct(b, n) * (a * a) + ON_CrossProduct(n, a) * (b * b)) / (2.0 * n2);
  const ON_3dPoint c = P + off;
  ON_3dVector x = P - c;
  const double r = x.Length();
  ON_3dVector z = n;
  if (!x.Unitize() || !z.Unitize()) return false;
  // x points to P and z = (Q-P) x (R-P), so P, Q and R run counterclockwise in the plane. Going
  // from angle 0, Q is reached before R, which ON_Arc::Create relies on.
  ON_3dVector y = ON_CrossProduct(z, x);
  y.Unitize();
  plane.origin = c;
  plane.xaxis = x;
  plane.yaxis = y;
  plane.zaxis = z;
  plane.UpdateEquation();
  radius = r;
  return IsValid();
}

bool ON_Circle::IsValid() const { return ON_IsValid(radius) && radius > 0.0 && plane.IsValid(); }

ON_3dPoint ON_Circle::PointAt(double t) const {
  return plane.origin + plane.xaxis * (radius * std::cos(t)) + plane.yaxis * (radius * std::sin(t));
}

ON_3dVector ON_Circle::DerivativeAt(int d, double t) const {
  double c = std::cos(t), s = std::sin(t);
  // d-th derivative of (cos, sin) cycles with period 4.
  double a = 0, b = 0;
  // The derivative order is reduced modulo 4 with a non-negative result, so d = -1 maps to case 3.
  switch (((d % 4) + 4) % 4) {
    case 0: a = c; b = s; break;
    case 1: a = -s; b = c; break;
    case 2: a = -c; b = -s; break;
    default: a = s; b = -c; break;
  }
  return plane.xaxis * (radius * a) + plane.yaxis * (radius * b);
}

ON_3dVector ON_Circle::TangentAt(double t) const {
  ON_3dVector v = plane.yaxis * std::cos(t) - plane.xaxis * std::sin(t);
  v.Unitize();
  return v;
}

bool ON_Circle::ClosestPointTo(const ON_3dPoint& p, double* t) const {
  if (!p.IsValid()) return false;
  double a = PlaneAngle(plane, p);
  // Angles within 1e-12 of either end of the turn snap to 0, so points at the seam return one
  // parameter. The return value reports only circle validity; t is written anyway.
  if (a >= kTwoPi - 1e-12 || a <= 1e-12) a = 0.0;
  if (t) *t = a;
  return IsValid();
}

ON_3dPoint ON_Circle::ClosestPointTo(const ON_3dPoint& p) const {
  double t = 0.0;
  ClosestPointTo(p, &t);
  return PointAt(t);
}

bool ON_Circle::Translate(const ON_3dVector& v) {
  if (!v.IsValid()) return false;
  return plane.Translate(v);
}

bool ON_Circle::Transform(const ON_Xform& xf) {
  if (!xf.IsValid()) return false;
  const ON_3dPoint o = xf * plane.origin;
  // The images of the radius vectors along x and y are taken as points, so translations and other
  // affine maps act correctly.
  const ON_3dVector X = (xf * (plane.origin + plane.xaxis * radius)) - o;
  const ON_3dVector Y = (xf * (plane.origin + plane.yaxis * radius)) - o;
  const double lx = X.Length(), ly = Y.Length();
  if (!(lx > 0.0) || !(ly > 0.0) || !std::isfinite(lx) || !std::isfinite(ly)) return false;
  // Only transforms that keep the circle a circle (similar in its plane).
  if (std::fabs(lx - ly) > 1e-9 * std::max(lx, ly) || std::fabs(X * Y) > 1e-9 * lx * ly) return false;
  ON_Plane p;
  if (!p.CreateFromFrame(o, X, Y)) return false;
  plane = p;
  // The two lengths agree to 1e-9, so their mean is used as the new radius. A uniform scale by 2
  // of radius 3 gives 6.
  radius = 0.5 * (lx + ly);
  return true;
}

bool ON_Circle::Rotate(double angle, const ON_3dVector& axis, const ON_3dPoint& center) {
  ON_Xform r;
  r.Rotation(angle, axis, center);
  return Transform(r);
}

bool ON_Circle::Reverse() {
  // Negating y and z keeps the frame right-handed. The point at t in the new frame is the old
  // point at -t.
  plane.yaxis = -plane.yaxis;
  plane.zaxis = -plane.zaxis;
  plane.UpdateEquation();
  return true;
}

ON_BoundingBox ON_Circle::BoundingBox() const { return ArcBox(plane, radius, 0.0, kTwoPi); }

int ON_Circle::GetNurbForm(ON_NurbsCurve& nc) const {
  if (!IsValid()) {
    nc.Destroy();
    return 0;
  }
  // Degree 2 (order 3) rational form with 9 control points: the square's corners carry weight
  // sqrt(0.5) and its edge midpoints carry weight 1. Control points are stored homogeneous,
  // already multiplied by their weight.
  nc.Create(3, true, 3, 9);
  const double w = std::sqrt(0.5);
  const ON_3dPoint& c = plane.origin;
  const ON_3dVector X = plane.xaxis * radius, Y = plane.yaxis * radius;
  const ON_3dPoint P[9] = {c + X, c + X + Y, c + Y, c - X + Y, c - X, c - X - Y, c - Y, c + X - Y, c + X};
  for (int i = 0; i < 9; i++) {
    const double wi = (i % 2) ? w : 1.0;
    double* cv = nc.CV(i);
    cv[0] = P[i].x * wi;
    cv[1] = P[i].y * wi;
    cv[2] = P[i].z * wi;
    cv[3] = wi;
  }
  // Double knots at each quarter turn give 10 = order + cv_count - 2 knots. The curve matches the
  // angle only at these knots, not in between.
  const double k[10] = {0.0, 0.0, 0.5 * ON_PI, 0.5 * ON_PI, ON_PI, ON_PI, 1.5 * ON_PI, 1.5 * ON_PI, kTwoPi, kTwoPi};
  for (int i = 0; i < 10; i++) nc.m_knot[i] = k[i];
  return 1;
}

// ---------------------------------------------------------------- arc

ON_Arc::ON_Arc(const ON_Circle& c, double angle_radians) : ON_Circle(c), m_angle(0.0, angle_radians) {}
ON_Arc::ON_Arc(const ON_Circle& c, ON_Interval angle_interval) : ON_Circle(c), m_angle(angle_interval) {}
ON_Arc::ON_Arc(const ON_3dPoint& p, const ON_3dPoint& q, const ON_3dPoint& r) { Create(p, q, r); }

bool ON_Arc::Create(const ON_3dPoint& p, const ON_3dPoint& q, const ON_3dPoint& r) {
  m_angle = ON_Interval(0.0, 0.0);
  if (!ON_Circle::Create(p, q, r)) return false;
  double a = PlaneAngle(plane, r);
  // A zero angle for the third point is treated as a full turn.
  if (!(a > 0.0)) a = kTwoPi;  // end on the start: not an arc
  m_angle = ON_Interval(0.0, a);
  return IsValid();
}

bool ON_Arc::Create(const ON_Circle& c, ON_Interval angle_interval) {
  static_cast<ON_Circle&>(*this) = c;
  m_angle = angle_interval;
  return IsValid();
}

bool ON_Arc::IsValid() const {
  const double a = m_angle.Length();
  // The span must be positive and may exceed 2pi only by a relative 1e-12.
  return ON_Circle::IsValid() && ON_IsValid(m_angle[0]) && ON_IsValid(m_angle[1]) && a > 0.0 &&
         a <= kTwoPi * (1.0 + 1e-12);
}

bool ON_Arc::IsCircle() const { return std::fabs(m_angle.Length() - kTwoPi) <= ON_ZERO_TOLERANCE; }

bool ON_Arc::Reverse() {
  // Together with the circle's reversal, the new interval [-a1, -a0] traces the same points
  // backwards.
  m_angle = ON_Interval(-m_angle[1], -m_angle[0]);
  return ON_Circle::Reverse();
}

int ON_Arc::GetNurbForm(ON_NurbsCurve& nc) const {
  if (!IsValid()) {
    nc.Destroy();
    return 0;
  }
  const double a0 = m_angle[0], a1 = m_angle[1], ang = a1 - a0;
  // A whole circle starting at angle 0 reuses the circle's 9-point form. A whole turn starting
  // elsewhere gets 4 spans below.
  if (IsCircle() && a0 == 0.0) return ON_Circle::GetNurbForm(nc);
  // Each span covers at most a quarter turn. The 1e-8 keeps a span of exactly 90 degrees, with
  // rounding, to one span. Example: 3pi/4 gives ceil(1.5) = 2 spans, d = 3pi/8, w = cos(3pi/16).
  int n = (int)std::ceil(ang / (0.5 * ON_PI) - 1e-8);
  n = std::max(1, std::min(n, 4));
  const double d = ang / n, w = std::cos(0.5 * d);
  nc.Create(3, true, 3, 2 * n + 1);
  const ON_3dPoint& c = plane.origin;
  for (int k = 0; k <= 2 * n; k++) {
    ON_3dPoint P;
    double wk = 1.0;
    if (k % 2 == 0) {
      const double t = (k == 2 * n) ? a1 : a0 + (k / 2) * d;
      P = PointAt(t);
    } else {
      const double t = a0 + ((k - 1) / 2 + 0.5) * d;
      // The middle control point sits on the span's bisector at radius / cos(d/2), where the end
      // tangents meet, with weight cos(d/2).
      P = c + (plane.xaxis * std::cos(t) + plane.yaxis * std::sin(t)) * (radius / w);
      wk = w;
    }
    double* cv = nc.CV(k);
    cv[0] = P.x * wk;
    cv[1] = P.y * wk;
    cv[2] = P.z * wk;
    cv[3] = wk;
  }
  for (int i = 0; i <= n; i++) {
    const double t = (i == n) ? a1 : a0 + i * d;
    if (i == 0) {
      // Each interior span break and the end get a double knot, and the start gets the first two
      // knots. The final knot is set to a1 itself rather than a0 + n d, avoiding rounding.
      nc.m_knot[0] = nc.m_knot[1] = t;
    } else {
      nc.m_knot[2 * i] = t;
      nc.m_knot[2 * i + 1] = t;
    }
  }
  nc.m_knot.resize(nc.KnotCount());
  return 1;
}

// ---------------------------------------------------------------- arc curve

ON_ArcCurve::ON_ArcCurve(const ON_Arc& a) : m_arc(a), m_t(a.m_angle) {}
// The ON_Arc(circle, double) constructor makes the angle interval [0, 2pi], matching this domain.
ON_ArcCurve::ON_ArcCurve(const ON_Circle& c) : m_arc(c, kTwoPi), m_t(0.0, kTwoPi) {}

bool ON_ArcCurve::IsValid() const { return m_arc.IsValid() && m_t[0] < m_t[1]; }

bool ON_ArcCurve::SetDomain(double t0, double t1) {
  if (!(t0 < t1) || !std::isfinite(t0) || !std::isfinite(t1)) return false;
  m_t = ON_Interval(t0, t1);
  return true;
}

bool ON_ArcCurve::Evaluate(double t, int der_count, ON_3dPoint& p, ON_3dVector* d1, ON_3dVector* d2) const {
  const double tl = m_t.Length();
  if (!(tl != 0.0) || !std::isfinite(t)) return false;
  // The curve parameter maps linearly onto the angle, so by the chain rule the derivatives scale
  // by f and f squared. Example: angle [0, pi] over domain [0, 1] gives f = pi, and t = 0.5
  // evaluates at angle pi/2.
  const double f = m_arc.m_angle.Length() / tl;
  const double a = m_arc.m_angle[0] + (t - m_t[0]) * f;
  p = m_arc.PointAt(a);
  if (d1) *d1 = der_count >= 1 ? m_arc.DerivativeAt(1, a) * f : ON_3dVector::ZeroVector;
  if (d2) *d2 = der_count >= 2 ? m_arc.DerivativeAt(2, a) * (f * f) : ON_3dVector::ZeroVector;
  return true;
}

bool ON_ArcCurve::Reverse() {
  m_arc.Reverse();
  // The domain is mirrored like the angle interval, keeping the linear map between them.
  m_t = ON_Interval(-m_t[1], -m_t[0]);
  return true;
}

int ON_ArcCurve::GetNurbForm(ON_NurbsCurve& nc, double tol, const ON_Interval* sub) const {
  if (!IsValid()) return 0;
  ON_NurbsCurve r;
  if (m_arc.GetNurbForm(r) <= 0) return 0;
  // The knots are rescaled from angles to the curve's domain. The NURBS form still differs from
  // Evaluate between knots.
  if (!r.SetDomain(m_t[0], m_t[1])) return 0;
  // The rational form is not parametrised by angle; keep knots at the arc's
  // span breaks in the curve's parameters.
  if (sub) return r.GetNurbForm(nc, tol, sub);
  nc = r;
  return 1;
}

bool ON_ArcCurve::Transform(const ON_Xform& xf) {
  if (!xf.IsValid()) return false;
  ON_Arc a = m_arc;
  // Transforming a copy leaves m_arc unchanged when the map is not a similarity.
  if (!a.Transform(xf)) return false;
  m_arc = a;
  return true;
}

bool ON_ArcCurve::GetBoundingBox(ON_BoundingBox& bbox, bool grow) const {
  // Only the circle part is checked here; the angle interval is used as stored.
  if (!m_arc.ON_Circle::IsValid()) return false;
  const ON_BoundingBox b = ArcBox(m_arc.plane, m_arc.radius, m_arc.m_angle[0], m_arc.m_angle[1]);
  if (!b.IsValid()) return false;
  SetBox(bbox, b, grow);
  return true;
}

bool ON_ArcCurve::GetTightBoundingBox(ON_BoundingBox& bbox, bool grow, const ON_Xform* xform) const {
  if (!xform) return GetBoundingBox(bbox, grow);
  if (!xform->IsValid()) return false;
  ON_ArcCurve c(*this);
  // A similarity keeps an arc, so its exact box is used. Otherwise the transformed NURBS form is
  // boxed.
  if (c.Transform(*xform)) return c.GetBoundingBox(bbox, grow);
  // Not a similarity: the image is an elliptical arc.
  ON_NurbsCurve nc;
  if (GetNurbForm(nc) <= 0 || !nc.Transform(*xform)) return false;
  return nc.ON_Curve::GetTightBoundingBox(bbox, grow, nullptr);
}

bool ON_ArcCurve::SetEndPoint(ON_3dPoint E) {
  if (!E.IsValid() || !IsValid()) return false;
  const ON_3dPoint S = PointAtStart();
  ON_3dVector T = m_arc.DerivativeAt(1, m_arc.m_angle[0]);
  if (!T.Unitize()) return false;
  const ON_3dVector d = E - S;
  const double dl = d.Length();
  // The new end must be separated from the start by more than a tolerance scaled by the radius.
  if (!(dl > ON_ZERO_TOLERANCE * (1.0 + m_arc.radius))) return false;
  // Arc from S with tangent T through E: centre on S + r N.
  ON_3dVector z = ON_CrossProduct(T, d);
  if (!(z.Length() > 1e-12 * dl) || !z.Unitize()) return false;  // E on the tangent line
  ON_3dVector N = ON_CrossProduct(z, T);
  N.Unitize();
  // The centre lies at S + r N, and |E - centre| = r gives r = |d|^2 / (2 d.N). Example: S at the
  // origin, T = x, E = (1, 1, 0) gives N = y, r = 1, centre (0, 1, 0) and end angle pi/2.
  const double r = (d * d) / (2.0 * (d * N));
  if (!(r > 0.0) || !std::isfinite(r)) return false;
  ON_Arc a;
  a.plane.origin = S + N * r;
  // The x axis points from the centre to S, so the new arc starts at S, at angle 0, with y = T.
  a.plane.xaxis = -N;
  a.plane.zaxis = z;
  a.plane.yaxis = ON_CrossProduct(z, a.plane.xaxis);
  a.plane.yaxis.Unitize();
  a.plane.UpdateEquation();
  a.radius = r;
  double ang = PlaneAngle(a.plane, E);
  if (!(ang > 0.0)) return false;
  a.m_angle = ON_Interval(0.0, ang);
  if (!a.IsValid()) return false;
  // Same parameter speed as before.
  const double speed = m_t.Length() / m_arc.m_angle.Length();
  m_arc = a;
  // The start parameter and parameter speed are kept. Example: old angle pi over [0, 2] and new
  // angle pi/2 give [0, 1].
  m_t = ON_Interval(m_t[0], m_t[0] + ang * speed);
  return true;
}

bool ON_ArcCurve::SetStartPoint(ON_3dPoint p) {
  ON_ArcCurve c(*this);
  // This works on a copy so any failed step leaves *this unchanged. The reversals turn the start
  // into the end SetEndPoint moves.
  if (!c.Reverse() || !c.SetEndPoint(p) || !c.Reverse()) return false;
  *this = c;
  return true;
}
