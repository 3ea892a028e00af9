// Plane surfaces, surfaces of revolution, cylinders and spheres.
#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/on_nurbs_math.h"

namespace {
// A full turn in radians; the revolution code uses it as the angle range of closed surfaces and as
// the ceiling on the swept angle.
constexpr double kTwoPi = 2.0 * ON_PI;
}

// ---------------------------------------------------------------- plane surface

ON_PlaneSurface::ON_PlaneSurface(const ON_Plane& p) : m_plane(p) {}

// The domain starts equal to the extents, so Evaluate's scale factors are 1 and a parameter is the
// plane coordinate itself.
ON_PlaneSurface::ON_PlaneSurface(const ON_Plane& p, ON_Interval x, ON_Interval y) : m_plane(p) {
  m_extents[0] = x;
  m_extents[1] = y;
  m_domain[0] = x;
  m_domain[1] = y;
}

// Only the parameterization changes; the extents stay, so Evaluate maps the new domain linearly
// onto the same rectangle. With extents [0,10] and domain set to [0,1], s=0.5 gives x=5. Any
// nonzero dir means direction 1.
bool ON_PlaneSurface::SetDomain(int dir, double t0, double t1) {
  if (!(t0 < t1) || !std::isfinite(t0) || !std::isfinite(t1)) return false;
  m_domain[dir ? 1 : 0] = ON_Interval(t0, t1);
  return true;
}

// With sync_domain false the old domain is kept, so the same parameters now reach across the new
// extents.
bool ON_PlaneSurface::SetExtents(int dir, ON_Interval extents, bool sync_domain) {
  if (!(extents[0] < extents[1])) return false;
  dir = dir ? 1 : 0;
  m_extents[dir] = extents;
  if (sync_domain) m_domain[dir] = extents;
  return true;
}

// The domain only grows, to the union with the requested interval, and the extents grow at the
// same ratio so existing parameters keep their points. Domain [0,1], extents [0,10], request
// [-1,1]: f=10, giving extents [-10,10] and domain [-1,1].
bool ON_PlaneSurface::Extend(int dir, const ON_Interval& domain) {
  dir = dir ? 1 : 0;
  if (!domain.IsIncreasing() || !std::isfinite(domain[0]) || !std::isfinite(domain[1])) return false;
  const ON_Interval d = m_domain[dir], e = m_extents[dir];
  // A zero-length domain would make the ratio infinite; the negated test also rejects NaN.
  if (!(d.Length() != 0.0)) return false;
  const double a = std::min(d[0], domain[0]), b = std::max(d[1], domain[1]);
  const double f = e.Length() / d.Length();
  m_extents[dir] = ON_Interval(e[0] + (a - d[0]) * f, e[0] + (b - d[0]) * f);
  m_domain[dir] = ON_Interval(a, b);
  return true;
}

// The parameters are mapped linearly from the domain onto the extents, and the point is taken on
// the plane. Extents [0,10], domain [0,2], s=1: f0=5, x=5. The first derivatives are the plane
// axes times these constant ratios, and every second derivative is zero.
bool ON_PlaneSurface::Evaluate(double s, double t, int der_count, ON_3dPoint& p, ON_3dVector* du, ON_3dVector* dv,
                               ON_3dVector* duu, ON_3dVector* duv, ON_3dVector* dvv) const {
  const double l0 = m_domain[0].Length(), l1 = m_domain[1].Length();
  if (!(l0 != 0.0) || !(l1 != 0.0) || !std::isfinite(s) || !std::isfinite(t)) return false;
  const double f0 = m_extents[0].Length() / l0, f1 = m_extents[1].Length() / l1;
  const double x = m_extents[0][0] + (s - m_domain[0][0]) * f0;
  const double y = m_extents[1][0] + (t - m_domain[1][0]) * f1;
  p = m_plane.PointAt(x, y);
  // If der_count is below 1, any requested first derivatives come back as zero vectors.
  if (du) *du = der_count >= 1 ? m_plane.xaxis * f0 : ON_3dVector::ZeroVector;
  if (dv) *dv = der_count >= 1 ? m_plane.yaxis * f1 : ON_3dVector::ZeroVector;
  if (duu) *duu = ON_3dVector::ZeroVector;
  if (duv) *duv = ON_3dVector::ZeroVector;
  if (dvv) *dvv = ON_3dVector::ZeroVector;
  return true;
}

// The rectangle becomes a non-rational bilinear patch with order 2 and two control points per
// direction, one at each corner. That leaves two knots per direction, the domain ends. The
// tolerance is ignored.
int ON_PlaneSurface::GetNurbForm(ON_NurbsSurface& ns, double) const {
  if (!m_plane.IsValid() || !(m_domain[0][0] < m_domain[0][1]) || !(m_domain[1][0] < m_domain[1][1])) return 0;
  ns.Create(3, false, 2, 2, 2, 2);
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) ns.SetCV(i, j, m_plane.PointAt(m_extents[0][i], m_extents[1][j]));
  ns.m_knot[0][0] = m_domain[0][0];
  ns.m_knot[0][1] = m_domain[0][1];
  ns.m_knot[1][0] = m_domain[1][0];
  ns.m_knot[1][1] = m_domain[1][1];
  return 1;
}

// Negating both the domain and the extents, and flipping the axis, leaves the point at parameter
// -s where s was before. The normal flips with it, and the plane equation is refreshed.
bool ON_PlaneSurface::Reverse(int dir) {
  dir = dir ? 1 : 0;
  m_domain[dir] = ON_Interval(-m_domain[dir][1], -m_domain[dir][0]);
  m_extents[dir] = ON_Interval(-m_extents[dir][1], -m_extents[dir][0]);
  if (dir == 0) m_plane.xaxis = -m_plane.xaxis;
  else m_plane.yaxis = -m_plane.yaxis;
  m_plane.zaxis = -m_plane.zaxis;
  m_plane.UpdateEquation();
  return true;
}

// Swapping the x and y axes makes the frame left-handed, so z is negated to restore it; the normal
// reverses as it does for any transposed surface.
bool ON_PlaneSurface::Transpose() {
  std::swap(m_domain[0], m_domain[1]);
  std::swap(m_extents[0], m_extents[1]);
  std::swap(m_plane.xaxis, m_plane.yaxis);
  m_plane.zaxis = -m_plane.zaxis;
  m_plane.UpdateEquation();
  return true;
}

// The origin and the tips of the unit axes are mapped. The lengths of the axis images become scale
// factors on the extents, because the new axes are unitized. A uniform scale of 2 turns extents
// [0,5] into [0,10]. The domain is kept, so parameters keep mapping onto the same rectangle.
bool ON_PlaneSurface::Transform(const ON_Xform& xf) {
  if (!xf.IsValid()) return false;
  const ON_3dPoint o = xf * m_plane.origin;
  const ON_3dVector X = (xf * (m_plane.origin + m_plane.xaxis)) - o;
  const ON_3dVector Y = (xf * (m_plane.origin + m_plane.yaxis)) - o;
  const double lx = X.Length(), ly = Y.Length();
  if (!(lx > 0.0) || !(ly > 0.0) || !std::isfinite(lx) || !std::isfinite(ly)) return false;
  // A rectangle stays a rectangle only when the axes stay perpendicular.
  if (std::fabs(X * Y) > 1e-9 * lx * ly) return false;
  ON_Plane p;
  p.origin = o;
  p.xaxis = X / lx;
  p.yaxis = Y / ly;
  p.zaxis = ON_CrossProduct(p.xaxis, p.yaxis);
  p.zaxis.Unitize();
  p.UpdateEquation();
  m_plane = p;
  m_extents[0] = ON_Interval(m_extents[0][0] * lx, m_extents[0][1] * lx);
  m_extents[1] = ON_Interval(m_extents[1][0] * ly, m_extents[1][1] * ly);
  return true;
}

// ---------------------------------------------------------------- revolution

ON_RevSurface::ON_RevSurface(const ON_RevSurface& o)
    : ON_Surface(o),
      m_curve(o.m_curve ? o.m_curve->DuplicateCurve() : nullptr),
      m_axis(o.m_axis),
      m_angle(o.m_angle),
      m_t(o.m_t),
      m_bTransposed(o.m_bTransposed) {}

// The surface owns m_curve: the source curve is duplicated before the old one is deleted, and the
// destructor frees it.
ON_RevSurface& ON_RevSurface::operator=(const ON_RevSurface& o) {
  if (this == &o) return *this;
  ON_Curve* c = o.m_curve ? o.m_curve->DuplicateCurve() : nullptr;
  delete m_curve;
  m_curve = c;
  m_axis = o.m_axis;
  m_angle = o.m_angle;
  m_t = o.m_t;
  m_bTransposed = o.m_bTransposed;
  return *this;
}

ON_RevSurface::~ON_RevSurface() { delete m_curve; }

// When untransposed, direction 0 is the angle (m_t) and direction 1 is the profile curve's domain;
// when transposed, these swap. Without a curve the result is the interval (0,0).
ON_Interval ON_RevSurface::Domain(int dir) const {
  const bool angle_dir = ((dir ? 1 : 0) == (m_bTransposed ? 1 : 0));
  if (angle_dir) return m_t;
  return m_curve ? m_curve->Domain() : ON_Interval(0, 0);
}

// In the angle direction only m_t changes while m_angle is kept, which changes the
// angle-per-parameter ratio Evaluate uses.
bool ON_RevSurface::SetDomain(int dir, double t0, double t1) {
  if (!(t0 < t1) || !std::isfinite(t0) || !std::isfinite(t1)) return false;
  const bool angle_dir = ((dir ? 1 : 0) == (m_bTransposed ? 1 : 0));
  if (angle_dir) {
    m_t = ON_Interval(t0, t1);
    return true;
  }
  return m_curve && m_curve->SetDomain(t0, t1);
}

// Degree 2 in the angle direction matches the rational quadratic arcs built by GetNurbForm.
int ON_RevSurface::Degree(int dir) const {
  const bool angle_dir = ((dir ? 1 : 0) == (m_bTransposed ? 1 : 0));
  if (angle_dir) return 2;
  return m_curve ? m_curve->Degree() : 0;
}

// Here a is the angle parameter and v the curve parameter. The angle is theta = m_angle[0] + (a -
// m_t[0]) * f; with m_t [0,1] and m_angle [0,2π], a=0.25 gives π/2. The curve point is then
// rotated about the axis through m_axis.from.
bool ON_RevSurface::Evaluate(double s, double t, int der_count, ON_3dPoint& p, ON_3dVector* du, ON_3dVector* dv,
                             ON_3dVector* duu, ON_3dVector* duv, ON_3dVector* dvv) const {
  if (!m_curve) return false;
  const double a = m_bTransposed ? t : s;
  const double v = m_bTransposed ? s : t;
  const double tl = m_t.Length();
  if (!(tl != 0.0) || !std::isfinite(a) || !std::isfinite(v)) return false;
  ON_3dVector A = m_axis.Direction();
  // A zero-length axis cannot be unitized, so evaluation fails.
  if (!A.Unitize()) return false;
  const double f = m_angle.Length() / tl;
  const double theta = m_angle[0] + (a - m_t[0]) * f;
  // The curve is asked for at most two derivatives, because only up to second derivatives are
  // returned.
  const int nd = std::max(0, std::min(der_count, 2));
  ON_3dPoint c;
  ON_3dVector c1, c2;
  if (!m_curve->Evaluate(v, nd, c, &c1, &c2)) return false;
  ON_Xform R;
  R.Rotation(theta, A, m_axis.from);
  p = R * c;
  const ON_3dVector w = p - m_axis.from;
  // Rotating by theta about unit A moves a point at rate A×w per radian, where w is its offset
  // from the axis point; the chain rule multiplies by f. Applying the cross product twice and
  // scaling by f² gives the second derivative.
  ON_3dVector Pa = ON_CrossProduct(A, w) * f;                    // d/da
  ON_3dVector Pv = c1, Paa = ON_CrossProduct(A, ON_CrossProduct(A, w)) * (f * f), Pav, Pvv = c2;
  Pv.Transform(R);
  Pvv.Transform(R);
  Pav = ON_CrossProduct(A, Pv) * f;
  // The derivatives are computed unconditionally and then zeroed, above the requested count.
  if (nd < 1) Pa = Pv = ON_3dVector::ZeroVector;
  if (nd < 2) Paa = Pav = Pvv = ON_3dVector::ZeroVector;
  // In the transposed case the angle and curve roles trade places between u and v; the mixed
  // derivative is the same either way.
  if (!m_bTransposed) {
    if (du) *du = Pa;
    if (dv) *dv = Pv;
    if (duu) *duu = Paa;
    if (dvv) *dvv = Pvv;
  } else {
    if (du) *du = Pv;
    if (dv) *dv = Pa;
    if (duu) *duu = Pvv;
    if (dvv) *dvv = Paa;
  }
  if (duv) *duv = Pav;
  return true;
}

// The profile's NURBS form is swept so that each control point traces a rational quadratic arc of
// n equal spans, each at most a quarter turn, with 2n+1 control points. In the tensor product,
// each weight is the profile weight times the arc weight.
int ON_RevSurface::GetNurbForm(ON_NurbsSurface& ns, double) const {
  if (!m_curve) return 0;
  ON_NurbsCurve pc;
  if (m_curve->GetNurbForm(pc) <= 0 || !pc.IsValid()) return 0;
  ON_3dVector A = m_axis.Direction();
  if (!A.Unitize()) return 0;
  const double a0 = m_angle[0], a1 = m_angle[1], ang = a1 - a0;
  // Rejects an empty or reversed angle, an angle beyond a full turn (allowing a tiny slack), and a
  // non-increasing m_t.
  if (!(ang > 0.0) || ang > kTwoPi * (1.0 + 1e-12) || !(m_t[0] < m_t[1])) return 0;
  // A full turn that starts at 0 uses the fixed nine-point square table: corners at (±1,±1) with
  // weight √½, which is cos 45°.
  const bool full = std::fabs(ang - kTwoPi) <= ON_ZERO_TOLERANCE && a0 == 0.0;
  // If ang = 3π/4, ang/(π/2) = 1.5, so n=2, d=3π/8 and wm=cos(3π/16). The small subtraction stops
  // an exact quarter turn from rounding up to two spans.
  int n = (int)std::ceil(ang / (0.5 * ON_PI) - 1e-8);
  n = std::max(1, std::min(n, 4));
  const double d = ang / n, wm = full ? std::sqrt(0.5) : std::cos(0.5 * d);
  // (cos, sin) of the 2n+1 arc control directions (middle ones divided by wm).
  std::vector<double> cs(2 * n + 1), sn(2 * n + 1), wt(2 * n + 1);
  for (int k = 0; k <= 2 * n; k++) {
    if (full) {
      static const double fc[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1};
      static const double fs[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
      cs[k] = fc[k];
      sn[k] = fs[k];
      wt[k] = (k % 2) ? wm : 1.0;
    } else if (k % 2 == 0) {
      // The last point uses a1 itself, so the arc ends exactly there despite rounding in a0 + n·d.
      const double t = (k == 2 * n) ? a1 : a0 + (k / 2) * d;
      cs[k] = std::cos(t);
      sn[k] = std::sin(t);
      wt[k] = 1.0;
    } else {
      // The middle control point lies along the half-span direction at distance 1/cos(d/2), where
      // the tangents at the span's ends cross.
      const double t = a0 + ((k - 1) / 2 + 0.5) * d;
      cs[k] = std::cos(t) / wm;
      sn[k] = std::sin(t) / wm;
      wt[k] = wm;
    }
  }
  const int nv = pc.m_cv_count;
  ns.Create(3, true, 3, pc.m_order, 2 * n + 1, nv);
  for (int j = 0; j < nv; j++) {
    ON_3dPoint Q;
    pc.GetCV(j, Q);
    const double wj = pc.Weight(j);
    // O is Q projected onto the axis, X the radial offset, and Y the same offset turned a quarter
    // turn about A. The arc therefore has radius |X| in a plane square to the axis. A control
    // point on the axis gives coincident arc points.
    const ON_3dPoint O = m_axis.from + A * ((Q - m_axis.from) * A);
    const ON_3dVector X = Q - O;
    const ON_3dVector Y = ON_CrossProduct(A, X);
    for (int k = 0; k <= 2 * n; k++) {
      const ON_3dPoint P = O + X * cs[k] + Y * sn[k];
      const double w = wj * wt[k];
      // The coordinates are stored premultiplied by the weight, in homogeneous form.
      ns.SetCV(k, j, ON_4dPoint(P.x * w, P.y * w, P.z * w, w));
    }
  }
  // Order 3 with 2n+1 control points needs 2n+2 knots: each span end of m_t is doubled. For n=2
  // and m_t [0,1] this gives 0,0,0.5,0.5,1,1.
  for (int i = 0; i <= n; i++) {
    const double t = (i == n) ? m_t[1] : m_t[0] + m_t.Length() * i / n;
    if (i == 0) {
      ns.m_knot[0][0] = ns.m_knot[0][1] = t;
    } else {
      ns.m_knot[0][2 * i] = t;
      ns.m_knot[0][2 * i + 1] = t;
    }
  }
  ns.m_knot[0].resize(ns.KnotCount(0));
  // The profile's knots are copied unchanged, since this direction takes its order and control
  // point count from the profile.
  for (int i = 0; i < ns.KnotCount(1); i++) ns.m_knot[1][i] = pc.m_knot[i];
  // The patch is built with angle as the first direction and is transposed afterwards to match
  // Domain and Evaluate.
  if (m_bTransposed) ns.Transpose();
  return 1;
}

// The angle direction counts as closed for any full-turn range, whatever its start angle.
bool ON_RevSurface::IsClosed(int dir) const {
  const bool angle_dir = ((dir ? 1 : 0) == (m_bTransposed ? 1 : 0));
  if (angle_dir) return std::fabs(m_angle.Length() - kTwoPi) <= ON_ZERO_TOLERANCE;
  return m_curve && m_curve->IsClosed();
}

// Swapping the axis ends reverses the turning sense, and negating both m_angle and m_t sends
// parameter -a to -theta about -A. That is the same rotation as theta about A, so the points are
// unchanged.
bool ON_RevSurface::Reverse(int dir) {
  const bool angle_dir = ((dir ? 1 : 0) == (m_bTransposed ? 1 : 0));
  if (angle_dir) {
    // Turning the other way about the reversed axis.
    std::swap(m_axis.from, m_axis.to);
    m_angle = ON_Interval(-m_angle[1], -m_angle[0]);
    m_t = ON_Interval(-m_t[1], -m_t[0]);
    return true;
  }
  return m_curve && m_curve->Reverse();
}

// Only the flag changes; every direction-dependent method reads it.
bool ON_RevSurface::Transpose() {
  m_bTransposed = !m_bTransposed;
  return true;
}

// The curve is transformed on a duplicate, so the surface stays as it was if that or the axis
// transform fails; unique_ptr frees the duplicate on the early returns.
bool ON_RevSurface::Transform(const ON_Xform& xf) {
  if (!xf.IsValid() || !m_curve) return false;
  if (!xf.IsSimilarity()) return false;  // the image would not be a revolution
  std::unique_ptr<ON_Curve> c(m_curve->DuplicateCurve());
  if (!c || !c->Transform(xf)) return false;
  ON_Line axis = m_axis;
  if (!axis.Transform(xf)) return false;
  // A mirror turns the other way about the image axis.
  if (xf.Determinant() < 0.0) std::swap(axis.from, axis.to);
  delete m_curve;
  m_curve = c.release();
  m_axis = axis;
  return true;
}

// ---------------------------------------------------------------- cylinder

ON_Cylinder::ON_Cylinder(const ON_Circle& c, double h) { Create(c, h); }

// The height runs from 0 to h along the circle plane's normal; h may be negative, which the NURBS
// and revolution forms handle with min and max.
bool ON_Cylinder::Create(const ON_Circle& c, double h) {
  circle = c;
  height[0] = 0.0;
  height[1] = h;
  return IsValid();
}

bool ON_Cylinder::IsValid() const {
  return circle.IsValid() && std::isfinite(height[0]) && std::isfinite(height[1]);
}

// The circle's rational form, taken here as 9 control points and 10 knots, is extruded into a
// patch of degree 1 in height. Its height knots are the lower and upper heights, and each circle
// weight is carried to both rows.
int ON_Cylinder::GetNurbForm(ON_NurbsSurface& ns) const {
  if (!IsValid() || !IsFinite()) return 0;
  ON_NurbsCurve c;
  if (circle.GetNurbForm(c) <= 0) return 0;
  const double h0 = std::min(height[0], height[1]), h1 = std::max(height[0], height[1]);
  const ON_3dVector z = circle.plane.zaxis;
  ns.Create(3, true, 3, 2, 9, 2);
  for (int i = 0; i < 9; i++) {
    ON_3dPoint p;
    c.GetCV(i, p);
    const double w = c.Weight(i);
    for (int j = 0; j < 2; j++) {
      const ON_3dPoint q = p + z * (j ? h1 : h0);
      ns.SetCV(i, j, ON_4dPoint(q.x * w, q.y * w, q.z * w, w));
    }
  }
  for (int i = 0; i < 10; i++) ns.m_knot[0][i] = c.m_knot[i];
  ns.m_knot[1][0] = h0;
  ns.m_knot[1][1] = h1;
  return 1;
}

// A segment parallel to the axis, through the circle point at angle 0, is revolved a full turn. If
// srf is given, it is reused and its old curve deleted; otherwise a new surface is allocated for
// the caller.
ON_RevSurface* ON_Cylinder::RevSurfaceForm(ON_RevSurface* srf) const {
  if (!IsValid() || !IsFinite()) return nullptr;
  const double h0 = std::min(height[0], height[1]), h1 = std::max(height[0], height[1]);
  const ON_3dVector z = circle.plane.zaxis;
  const ON_3dPoint c = circle.plane.origin, s = circle.PointAt(0.0);
  ON_RevSurface* r = srf ? srf : new ON_RevSurface();
  delete r->m_curve;
  r->m_curve = new ON_LineCurve(s + z * h0, s + z * h1);
  // The line's parameter is set to equal the height along the axis.
  r->m_curve->SetDomain(h0, h1);
  r->m_axis = ON_Line(c + z * h0, c + z * h1);
  r->m_angle = ON_Interval(0.0, kTwoPi);
  r->m_t = ON_Interval(0.0, kTwoPi);
  r->m_bTransposed = false;
  return r;
}

// ---------------------------------------------------------------- sphere

ON_Sphere::ON_Sphere(const ON_3dPoint& center, double r) : plane(ON_Plane::World_xy), radius(r) {
  plane.SetOrigin(center);
}

// The profile is a half circle in the plane spanned by -z and x. Angle 0 is the south pole, π/2
// lies on +x, and π is the north pole. The axis runs from pole to pole, and m_t equals m_angle, so
// the angle parameter is in radians.
ON_RevSurface* ON_Sphere::RevSurfaceForm(ON_RevSurface* srf) const {
  if (!IsValid() || !plane.IsValid()) return nullptr;
  // Half circle from the south pole through the x axis to the north pole.
  ON_Arc arc;
  arc.plane.origin = plane.origin;
  arc.plane.xaxis = -plane.zaxis;
  arc.plane.yaxis = plane.xaxis;
  arc.plane.zaxis = ON_CrossProduct(arc.plane.xaxis, arc.plane.yaxis);
  arc.plane.UpdateEquation();
  arc.radius = radius;
  arc.m_angle = ON_Interval(0.0, ON_PI);
  ON_RevSurface* r = srf ? srf : new ON_RevSurface();
  delete r->m_curve;
  r->m_curve = new ON_ArcCurve(arc);
  r->m_axis = ON_Line(plane.origin - plane.zaxis * radius, plane.origin + plane.zaxis * radius);
  r->m_angle = ON_Interval(0.0, kTwoPi);
  r->m_t = ON_Interval(0.0, kTwoPi);
  r->m_bTransposed = false;
  return r;
}

// The temporary revolution form is freed by unique_ptr. Since it is a full turn starting at 0, it
// takes the fixed nine-point arc table.
int ON_Sphere::GetNurbForm(ON_NurbsSurface& ns) const {
  std::unique_ptr<ON_RevSurface> r(RevSurfaceForm());
  if (!r) return 0;
  return r->GetNurbForm(ns);
}
