// Value types: points, vectors, boxes, lines, planes, transforms, colours.
#include <cfloat>
#include <cmath>

#include "on_base.h"

// Rejects NaN, infinities and both unset sentinels.
bool ON_IsValid(double x) { return std::isfinite(x) && x != ON_UNSET_VALUE && x != ON_UNSET_POSITIVE_VALUE; }

// ---------------------------------------------------------------- points

const ON_3dPoint ON_3dPoint::Origin(0, 0, 0);
const ON_3dPoint ON_3dPoint::UnsetPoint(ON_UNSET_VALUE, ON_UNSET_VALUE, ON_UNSET_VALUE);

ON_3dPoint::ON_3dPoint(const ON_3dVector& v) : x(v.x), y(v.y), z(v.z) {}
ON_3dPoint ON_3dPoint::operator+(const ON_3dVector& v) const { return {x + v.x, y + v.y, z + v.z}; }
ON_3dPoint ON_3dPoint::operator-(const ON_3dVector& v) const { return {x - v.x, y - v.y, z - v.z}; }
ON_3dVector ON_3dPoint::operator-(const ON_3dPoint& p) const { return {x - p.x, y - p.y, z - p.z}; }
ON_3dPoint& ON_3dPoint::operator+=(const ON_3dVector& v) {
  x += v.x; y += v.y; z += v.z;
  return *this;
}
ON_3dPoint& ON_3dPoint::operator-=(const ON_3dVector& v) {
  x -= v.x; y -= v.y; z -= v.z;
  return *this;
}
double ON_3dPoint::DistanceTo(const ON_3dPoint& p) const { return (p - *this).Length(); }
// The point goes through the full matrix, including the homogeneous divide.
void ON_3dPoint::Transform(const ON_Xform& xf) { *this = xf * *this; }
ON_3dPoint operator*(double s, const ON_3dPoint& p) { return p * s; }

// ---------------------------------------------------------------- vectors

const ON_3dVector ON_3dVector::ZeroVector(0, 0, 0);
const ON_3dVector ON_3dVector::XAxis(1, 0, 0);
const ON_3dVector ON_3dVector::YAxis(0, 1, 0);
const ON_3dVector ON_3dVector::ZAxis(0, 0, 1);

double ON_3dVector::Length() const {
  // Scaled to avoid overflow and underflow of the squares.
  double a = std::fabs(x), b = std::fabs(y), c = std::fabs(z);
  double m = std::max(a, std::max(b, c));
  if (!(m > 0.0)) return m == 0.0 ? 0.0 : m;  // zero or NaN
  if (!std::isfinite(m)) return m;
  a /= m; b /= m; c /= m;
  // Example: (3e200, 4e200, 0) scales to (0.75, 1, 0) with m = 4e200 and gives 5e200, where
  // squaring directly would overflow.
  return m * std::sqrt(a * a + b * b + c * c);
}

// On failure (a zero, infinite or NaN length, or quotients that are not finite) the vector is left
// unchanged.
bool ON_3dVector::Unitize() {
  const double len = Length();
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  const double ux = x / len, uy = y / len, uz = z / len;
  if (!std::isfinite(ux) || !std::isfinite(uy) || !std::isfinite(uz)) return false;
  x = ux; y = uy; z = uz;
  return true;
}

// A vector that cannot be unitized comes back unchanged, not zero.
ON_3dVector ON_3dVector::UnitVector() const {
  ON_3dVector v(*this);
  v.Unitize();
  return v;
}

// Each component is compared separately, so the test region is a cube of half-width tol, not a
// sphere.
bool ON_3dVector::IsTiny(double tol) const { return std::fabs(x) <= tol && std::fabs(y) <= tol && std::fabs(z) <= tol; }

// Builds a perpendicular by swapping the two components of largest magnitude, negating one and
// zeroing the third, which stays non-zero for any non-zero v. For v = (0, 0, 5), r = (5, 0, 0).
// The result is not unitized.
bool ON_3dVector::PerpendicularTo(const ON_3dVector& v) {
  const double ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
  ON_3dVector r;
  if (ay > ax) {
    if (az > ay) r = {0, v.z, -v.y};
    else if (az >= ax) r = {0, -v.z, v.y};
    else r = {v.y, -v.x, 0};
  } else if (az > ax) {
    r = {v.z, 0, -v.x};
  } else if (az > ay) {
    r = {-v.z, 0, v.x};
  } else {
    r = {-v.y, v.x, 0};
  }
  *this = r;
  return !r.IsZero();
}

// Only the upper 3 by 3 part is used, so translation and the homogeneous row do not act on
// vectors.
void ON_3dVector::Transform(const ON_Xform& xf) {
  const double a = xf.m_xform[0][0] * x + xf.m_xform[0][1] * y + xf.m_xform[0][2] * z;
  const double b = xf.m_xform[1][0] * x + xf.m_xform[1][1] * y + xf.m_xform[1][2] * z;
  const double c = xf.m_xform[2][0] * x + xf.m_xform[2][1] * y + xf.m_xform[2][2] * z;
  x = a; y = b; z = c;
}

// Rotates about an axis through the origin; an invalid angle or axis fails and leaves the vector
// unchanged.
bool ON_3dVector::Rotate(double angle, const ON_3dVector& axis) {
  if (!ON_IsValid(angle) || !axis.IsValid() || axis.IsZero()) return false;
  Transform(ON_Xform::RotationTransformation(angle, axis, ON_3dPoint(0, 0, 0)));
  return true;
}

// Returns 1 when the angle between the vectors is within angle_tol, -1 when within angle_tol of
// opposite, and 0 otherwise or for a zero vector. With angle_tol 0.01 rad, the cosine threshold is
// about 0.99995.
int ON_3dVector::IsParallelTo(const ON_3dVector& v, double angle_tol) const {
  const double l0 = Length(), l1 = v.Length();
  if (!(l0 > 0.0) || !(l1 > 0.0)) return 0;
  const double c = (*this * v) / (l0 * l1);
  const double ct = std::cos(angle_tol);
  if (c >= ct) return 1;
  if (c <= -ct) return -1;
  return 0;
}

ON_3dVector operator*(double s, const ON_3dVector& v) { return v * s; }
ON_3dVector ON_CrossProduct(const ON_3dVector& a, const ON_3dVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double ON_DotProduct(const ON_3dVector& a, const ON_3dVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// ---------------------------------------------------------------- boxes

const ON_BoundingBox ON_BoundingBox::EmptyBoundingBox;

// Validity needs min <= max on every axis and both corners valid, so a flat box or a single point
// counts as valid.
bool ON_BoundingBox::IsValid() const {
  return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z && m_min.IsValid() && m_max.IsValid();
}

// Invalid boxes report zero, and a flat box also has zero volume.
double ON_BoundingBox::Volume() const {
  if (!IsValid()) return 0.0;
  const ON_3dVector d = m_max - m_min;
  return d.x * d.y * d.z;
}

double ON_BoundingBox::Area() const {
  if (!IsValid()) return 0.0;
  const ON_3dVector d = m_max - m_min;
  return 2.0 * (d.x * d.y + d.y * d.z + d.z * d.x);
}

namespace {
// A box that took a point that is not finite: NaN corners, never valid.
bool Spoiled(const ON_BoundingBox& b) {
  return std::isnan(b.m_min.x) || std::isnan(b.m_min.y) || std::isnan(b.m_min.z) || std::isnan(b.m_max.x) ||
         std::isnan(b.m_max.y) || std::isnan(b.m_max.z);
}
void Spoil(ON_BoundingBox& b) { b.m_min = b.m_max = ON_3dPoint(NAN, NAN, NAN); }
}  // namespace

// A point that is not finite spoils the box: it stays invalid however it
// grows afterwards, so no box skips an invalid point.
void ON_BoundingBox::Set(const ON_3dPoint& p, bool grow) {
  // Once spoiled, growing does nothing; only Set with grow false can start the box again.
  if (grow && Spoiled(*this)) return;
  if (!p.IsValid()) {
    Spoil(*this);
    return;
  }
  // Without grow, or when growing a box that is still invalid, the box collapses to the point.
  if (grow && IsValid()) {
    m_min.x = std::min(m_min.x, p.x); m_min.y = std::min(m_min.y, p.y); m_min.z = std::min(m_min.z, p.z);
    m_max.x = std::max(m_max.x, p.x); m_max.y = std::max(m_max.y, p.y); m_max.z = std::max(m_max.z, p.z);
  } else {
    m_min = m_max = p;
  }
}

// A spoiled argument spoils this box, an invalid but unspoiled argument is ignored, and an invalid
// box here takes the argument whole.
void ON_BoundingBox::Union(const ON_BoundingBox& b) {
  if (Spoiled(*this)) return;
  if (Spoiled(b)) {
    Spoil(*this);
    return;
  }
  if (!b.IsValid()) return;
  if (!IsValid()) { *this = b; return; }
  // Growing by the argument's two corners covers the whole argument box.
  Set(b.m_min, true);
  Set(b.m_max, true);
}

// strict excludes points lying on the faces.
bool ON_BoundingBox::IsPointIn(const ON_3dPoint& p, bool strict) const {
  if (!IsValid()) return false;
  if (strict)
    return p.x > m_min.x && p.x < m_max.x && p.y > m_min.y && p.y < m_max.y && p.z > m_min.z && p.z < m_max.z;
  return p.x >= m_min.x && p.x <= m_max.x && p.y >= m_min.y && p.y <= m_max.y && p.z >= m_min.z && p.z <= m_max.z;
}

// Each index picks min for 0 and max for any other value.
ON_3dPoint ON_BoundingBox::Corner(int ix, int iy, int iz) const {
  return {ix ? m_max.x : m_min.x, iy ? m_max.y : m_min.y, iz ? m_max.z : m_min.z};
}

// Corners come with x slowest and z fastest: corners[0] is m_min, corners[1] is (min x, min y, max
// z) and corners[7] is m_max.
void ON_BoundingBox::GetCorners(ON_3dPoint corners[8]) const {
  int n = 0;
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++)
      for (int k = 0; k < 2; k++) corners[n++] = Corner(i, j, k);
}

ON_BoundingBox ON_3dPointArray::BoundingBox() const {
  ON_BoundingBox b;
  // The first point resets the box and the rest grow it; an empty array returns the box as
  // default-constructed.
  for (int i = 0; i < Count(); i++) b.Set(m_a[i], i > 0);
  return b;
}

// ---------------------------------------------------------------- lines

ON_3dVector ON_Line::Tangent() const { return Direction().UnitVector(); }
// Unclamped: t = 0 gives from, t = 1 gives to, and other values extend the line.
ON_3dPoint ON_Line::PointAt(double t) const {
  const double s = 1.0 - t;
  return {s * from.x + t * to.x, s * from.y + t * to.y, s * from.z + t * to.z};
}

// Reports the unclamped parameter of the foot of the perpendicular on the infinite line.
bool ON_Line::ClosestPointTo(const ON_3dPoint& p, double* t) const {
  const ON_3dVector d = Direction();
  const double dd = d * d;
  // A zero-length line has no direction, so t is set to 0 and the call fails.
  if (!(dd > 0.0)) {
    if (t) *t = 0.0;
    return false;
  }
  // Measured from the nearer end for accuracy.
  double s;
  // Example: for from (0,0,0) and to (10,0,0), p (15,3,0) is nearer to to, so s = 1 + 50/100 =
  // 1.5.
  if ((p - from).LengthSquared() <= (p - to).LengthSquared())
    s = ((p - from) * d) / dd;
  else
    s = 1.0 + ((p - to) * d) / dd;
  if (t) *t = s;
  return true;
}

ON_3dPoint ON_Line::ClosestPointTo(const ON_3dPoint& p) const {
  double t = 0.0;
  ClosestPointTo(p, &t);
  // Clamped to the segment, so the point in the example above lands at to.
  if (t < 0.0) t = 0.0;
  if (t > 1.0) t = 1.0;
  return PointAt(t);
}

// Distance to the segment, not to the infinite line.
double ON_Line::DistanceTo(const ON_3dPoint& p) const { return ClosestPointTo(p).DistanceTo(p); }

// Non-finite transforms are refused and the line is left as it is.
bool ON_Line::Transform(const ON_Xform& xf) {
  if (!xf.IsValid()) return false;
  from = xf * from;
  to = xf * to;
  return true;
}

// ---------------------------------------------------------------- planes

const ON_Plane ON_Plane::World_xy(ON_3dPoint(0, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 1, 0));
const ON_Plane ON_Plane::World_yz(ON_3dPoint(0, 0, 0), ON_3dVector(0, 1, 0), ON_3dVector(0, 0, 1));
const ON_Plane ON_Plane::World_zx(ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1), ON_3dVector(1, 0, 0));
// Every field holds the unset value, so IsValid fails on it.
static ON_Plane MakeUnsetPlane() {
  ON_Plane p;
  p.origin = ON_3dPoint::UnsetPoint;
  p.xaxis = p.yaxis = p.zaxis = ON_3dVector(ON_UNSET_VALUE, ON_UNSET_VALUE, ON_UNSET_VALUE);
  return p;
}
const ON_Plane ON_Plane::UnsetPlane = MakeUnsetPlane();

ON_Plane::ON_Plane(const ON_3dPoint& o, const ON_3dVector& n) { CreateFromNormal(o, n); }
ON_Plane::ON_Plane(const ON_3dPoint& o, const ON_3dPoint& xp, const ON_3dPoint& yp) { CreateFromPoints(o, xp, yp); }
ON_Plane::ON_Plane(const ON_3dPoint& o, const ON_3dVector& xd, const ON_3dVector& yd) { CreateFromFrame(o, xd, yd); }

// Zero axes make IsValid fail and give a zero plane equation.
static void InvalidatePlane(ON_Plane& p) {
  p.xaxis = p.yaxis = p.zaxis = ON_3dVector::ZeroVector;
  p.UpdateEquation();
}

// The x axis comes from PerpendicularTo and the y axis is z cross x, which gives a right-handed
// frame about the unitized normal. A zero normal gives an invalid plane and false.
bool ON_Plane::CreateFromNormal(const ON_3dPoint& o, const ON_3dVector& n) {
  origin = o;
  zaxis = n;
  if (!zaxis.Unitize()) {
    InvalidatePlane(*this);
    return false;
  }
  xaxis.PerpendicularTo(zaxis);
  xaxis.Unitize();
  yaxis = ON_CrossProduct(zaxis, xaxis);
  yaxis.Unitize();
  UpdateEquation();
  return IsValid();
}

// x is xd unitized, and y is yd with its x component removed. The plane fails when that remainder
// is under 1e-12 of yd's length, that is, when the two directions are parallel.
bool ON_Plane::CreateFromFrame(const ON_3dPoint& o, const ON_3dVector& xd, const ON_3dVector& yd) {
  origin = o;
  xaxis = xd;
  if (!xaxis.Unitize()) {
    InvalidatePlane(*this);
    return false;
  }
  ON_3dVector y = yd - xaxis * (yd * xaxis);
  // A second pass keeps y perpendicular when xd and yd are nearly parallel.
  y = y - xaxis * (y * xaxis);
  const double ly = y.Length(), lyd = yd.Length();
  if (!(ly > 1e-12 * lyd) || !y.Unitize()) {
    InvalidatePlane(*this);
    return false;
  }
  yaxis = y;
  zaxis = ON_CrossProduct(xaxis, yaxis);
  zaxis.Unitize();
  UpdateEquation();
  return IsValid();
}

// The normal is (xp - o) cross (yp - o). Zero-length legs, or a cross product under 1e-12 of the
// legs' product (collinear points), fail. x points from o toward xp and y is z cross x, so yp only
// picks the side.
bool ON_Plane::CreateFromPoints(const ON_3dPoint& o, const ON_3dPoint& xp, const ON_3dPoint& yp) {
  const ON_3dVector a = xp - o, b = yp - o;
  const ON_3dVector n = ON_CrossProduct(a, b);
  const double la = a.Length(), lb = b.Length(), ln = n.Length();
  origin = o;
  if (!(la > 0.0) || !(lb > 0.0) || !(ln > 1e-12 * la * lb) || !std::isfinite(ln)) {
    InvalidatePlane(*this);
    return false;
  }
  xaxis = a;
  xaxis.Unitize();
  zaxis = n;
  zaxis.Unitize();
  yaxis = ON_CrossProduct(zaxis, xaxis);
  yaxis.Unitize();
  UpdateEquation();
  return IsValid();
}

// Checks unit axes and pairwise perpendicularity to 1e-8, and a right-handed frame.
bool ON_Plane::IsValid() const {
  if (!origin.IsValid() || !xaxis.IsValid() || !yaxis.IsValid() || !zaxis.IsValid()) return false;
  const double tol = 1e-8;
  if (std::fabs(xaxis.Length() - 1.0) > tol || std::fabs(yaxis.Length() - 1.0) > tol ||
      std::fabs(zaxis.Length() - 1.0) > tol)
    return false;
  if (std::fabs(xaxis * yaxis) > tol || std::fabs(yaxis * zaxis) > tol || std::fabs(zaxis * xaxis) > tol) return false;
  return ON_CrossProduct(xaxis, yaxis) * zaxis > 0.0;
}

void ON_Plane::SetOrigin(const ON_3dPoint& p) {
  origin = p;
  UpdateEquation();
}

// Stores a*x + b*y + c*z + d = 0 with the normal as (a, b, c) and d = -(normal dot origin);
// returns false for an invalid or zero normal.
bool ON_Plane::UpdateEquation() {
  plane_equation.a = zaxis.x;
  plane_equation.b = zaxis.y;
  plane_equation.c = zaxis.z;
  plane_equation.d = -(zaxis.x * origin.x + zaxis.y * origin.y + zaxis.z * origin.z);
  return zaxis.IsValid() && !zaxis.IsZero();
}

// s and t are p's coordinates along xaxis and yaxis; the return value only reports whether the
// plane is valid.
bool ON_Plane::ClosestPointTo(const ON_3dPoint& p, double* s, double* t) const {
  const ON_3dVector v = p - origin;
  if (s) *s = v * xaxis;
  if (t) *t = v * yaxis;
  return IsValid();
}

ON_3dPoint ON_Plane::ClosestPointTo(const ON_3dPoint& p) const {
  double s = 0, t = 0;
  ClosestPointTo(p, &s, &t);
  return PointAt(s, t);
}

// Signed: positive on the side zaxis points to.
double ON_Plane::DistanceTo(const ON_3dPoint& p) const { return (p - origin) * zaxis; }

// t is the line parameter of the hit, 0 at from and 1 at to, with values outside that range on the
// extended line. From (0,0,-2) to (0,0,2) against the world xy plane gives -(-2)/4 = 0.5.
bool ON_Intersect(const ON_Line& line, const ON_Plane& plane, double* t) {
  if (!plane.IsValid()) return false;
  const ON_3dVector d = line.to - line.from;
  const double len = d.Length();
  const double along = d * plane.zaxis;  // zaxis is unit
  // Parallel when the direction's angle to the plane is below ~1e-12 rad.
  if (!(len > 0.0) || !std::isfinite(len) || !(std::fabs(along) > 1e-12 * len)) return false;
  const double u = -plane.DistanceTo(line.from) / along;
  if (!std::isfinite(u)) return false;
  if (t) *t = u;
  return true;
}

// The axes are mapped as point differences so translation drops out, then rebuilt by
// CreateFromFrame, which normalises away any scale or shear. On failure the plane stays as it was.
bool ON_Plane::Transform(const ON_Xform& xf) {
  if (!xf.IsValid()) return false;
  const ON_3dPoint o = xf * origin;
  const ON_3dVector x = (xf * (origin + xaxis)) - o;
  const ON_3dVector y = (xf * (origin + yaxis)) - o;
  ON_Plane p;
  if (!p.CreateFromFrame(o, x, y)) return false;
  *this = p;
  return true;
}

// Swapping x and y and negating z keeps the frame right-handed, since y cross x is -z.
bool ON_Plane::Flip() {
  std::swap(xaxis, yaxis);
  zaxis = -zaxis;
  UpdateEquation();
  return true;
}

// An invalid angle or axis gives the identity rotation, which leaves the plane where it was and
// still returns true.
bool ON_Plane::Rotate(double angle, const ON_3dVector& axis, const ON_3dPoint& center) {
  ON_Xform r;
  r.Rotation(angle, axis, center);
  return Transform(r);
}

bool ON_Plane::Translate(const ON_3dVector& v) {
  if (!v.IsValid()) return false;
  origin += v;
  UpdateEquation();
  return true;
}

// ---------------------------------------------------------------- transforms

ON_Xform::ON_Xform() { Zero(); }
ON_Xform::ON_Xform(double d) {
  Zero();
  m_xform[0][0] = m_xform[1][1] = m_xform[2][2] = d;
  m_xform[3][3] = 1.0;
}
ON_Xform::ON_Xform(const double m[4][4]) { std::memcpy(m_xform, m, sizeof(m_xform)); }

const ON_Xform ON_Xform::IdentityTransformation(1.0);
const ON_Xform ON_Xform::ZeroTransformation;

void ON_Xform::Zero() { std::memset(m_xform, 0, sizeof(m_xform)); }
void ON_Xform::Identity() { *this = ON_Xform(1.0); }

// Ordinary matrix product; points are columns, so (A * B) * p applies B first.
ON_Xform ON_Xform::operator*(const ON_Xform& b) const {
  ON_Xform r;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      double s = 0.0;
      for (int k = 0; k < 4; k++) s += m_xform[i][k] * b.m_xform[k][j];
      r.m_xform[i][j] = s;
    }
  return r;
}

ON_3dPoint ON_Xform::operator*(const ON_3dPoint& p) const {
  const double* m0 = m_xform[0];
  const double* m1 = m_xform[1];
  const double* m2 = m_xform[2];
  const double* m3 = m_xform[3];
  double x = m0[0] * p.x + m0[1] * p.y + m0[2] * p.z + m0[3];
  double y = m1[0] * p.x + m1[1] * p.y + m1[2] * p.z + m1[3];
  double z = m2[0] * p.x + m2[1] * p.y + m2[2] * p.z + m2[3];
  // The homogeneous weight is divided out unless it is 1 or 0; with 0 the coordinates come back
  // undivided.
  const double w = m3[0] * p.x + m3[1] * p.y + m3[2] * p.z + m3[3];
  if (w != 1.0 && w != 0.0) {
    x /= w; y /= w; z /= w;
  }
  return {x, y, z};
}

// Each entry must lie within tol of the identity; NaN entries fail.
bool ON_Xform::IsIdentity(double tol) const {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      if (!(std::fabs(m_xform[i][j] - (i == j ? 1.0 : 0.0)) <= tol)) return false;
  return true;
}

bool ON_Xform::IsValid() const {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      if (!std::isfinite(m_xform[i][j])) return false;
  return true;
}

bool ON_Xform::IsZero() const {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      if (m_xform[i][j] != 0.0) return false;
  return true;
}

// Requires an affine matrix whose three columns have equal length and are mutually perpendicular,
// to a relative 1e-10. A rotation with uniform scale passes, and so does a mirror, because the
// sign of the determinant is not checked.
bool ON_Xform::IsSimilarity() const {
  if (!IsValid()) return false;
  if (m_xform[3][0] != 0.0 || m_xform[3][1] != 0.0 || m_xform[3][2] != 0.0 || m_xform[3][3] != 1.0) return false;
  ON_3dVector c[3];
  for (int j = 0; j < 3; j++) c[j] = ON_3dVector(m_xform[0][j], m_xform[1][j], m_xform[2][j]);
  const double l0 = c[0].Length(), l1 = c[1].Length(), l2 = c[2].Length();
  if (!(l0 > 0.0)) return false;
  const double tol = 1e-10;
  if (std::fabs(l1 - l0) > tol * l0 || std::fabs(l2 - l0) > tol * l0) return false;
  const double s2 = l0 * l0;
  return std::fabs(c[0] * c[1]) <= tol * s2 && std::fabs(c[1] * c[2]) <= tol * s2 && std::fabs(c[2] * c[0]) <= tol * s2;
}

// Gaussian elimination with partial pivoting: each row swap flips the sign, and the product of the
// pivots is the determinant. A column with a zero pivot returns 0.
double ON_Xform::Determinant() const {
  double a[4][4];
  std::memcpy(a, m_xform, sizeof(a));
  double det = 1.0;
  for (int c = 0; c < 4; c++) {
    int piv = c;
    for (int r = c + 1; r < 4; r++)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    if (a[piv][c] == 0.0) return 0.0;
    if (piv != c) {
      for (int k = 0; k < 4; k++) std::swap(a[c][k], a[piv][k]);
      det = -det;
    }
    det *= a[c][c];
    for (int r = c + 1; r < 4; r++) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < 4; k++) a[r][k] -= f * a[c][k];
    }
  }
  return det;
}

// Gauss-Jordan elimination on [M | I] with partial pivoting; when it finishes, the right half
// holds the inverse.
bool ON_Xform::Invert() {
  double a[4][8];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      a[i][j] = m_xform[i][j];
      a[i][j + 4] = (i == j) ? 1.0 : 0.0;
    }
  for (int c = 0; c < 4; c++) {
    int piv = c;
    for (int r = c + 1; r < 4; r++)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    // A singular matrix fails here before anything is written back, so the matrix is left
    // unchanged.
    if (!(std::fabs(a[piv][c]) > 0.0)) return false;
    if (piv != c)
      for (int k = 0; k < 8; k++) std::swap(a[c][k], a[piv][k]);
    const double d = a[c][c];
    for (int k = 0; k < 8; k++) a[c][k] /= d;
    for (int r = 0; r < 4; r++) {
      if (r == c) continue;
      const double f = a[r][c];
      if (f == 0.0) continue;
      for (int k = 0; k < 8; k++) a[r][k] -= f * a[c][k];
    }
  }
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) m_xform[i][j] = a[i][j + 4];
  // Also false when the inverse has non-finite entries, which by then have been written back.
  return IsValid();
}

ON_Xform ON_Xform::Inverse() const {
  ON_Xform r(*this);
  // A failed inverse is returned as the zero matrix.
  if (!r.Invert()) r.Zero();
  return r;
}

ON_Xform ON_Xform::TranslationTransformation(const ON_3dVector& v) {
  ON_Xform r(1.0);
  r.m_xform[0][3] = v.x;
  r.m_xform[1][3] = v.y;
  r.m_xform[2][3] = v.z;
  return r;
}

ON_Xform ON_Xform::TranslationTransformation(double dx, double dy, double dz) {
  return TranslationTransformation(ON_3dVector(dx, dy, dz));
}

ON_Xform ON_Xform::RotationTransformation(double angle, const ON_3dVector& axis, const ON_3dPoint& center) {
  ON_Xform r;
  r.Rotation(angle, axis, center);
  return r;
}

ON_Xform ON_Xform::ScaleTransformation(const ON_3dPoint& fixed, double s) { return ScaleTransformation(fixed, s, s, s); }

// The translation column keeps f fixed: with f = (1, 0, 0) and sx = 2, x' = 2x - 1, so x = 1 stays
// 1.
ON_Xform ON_Xform::ScaleTransformation(const ON_3dPoint& f, double sx, double sy, double sz) {
  ON_Xform r(1.0);
  r.m_xform[0][0] = sx;
  r.m_xform[1][1] = sy;
  r.m_xform[2][2] = sz;
  r.m_xform[0][3] = f.x - sx * f.x;
  r.m_xform[1][3] = f.y - sy * f.y;
  r.m_xform[2][3] = f.z - sz * f.z;
  return r;
}

ON_Xform ON_Xform::ScaleTransformation(const ON_Plane& plane, double sx, double sy, double sz) {
  // M = T(o) * R * S * R^T * T(-o) with R the plane's axes as columns.
  const ON_3dVector ax[3] = {plane.xaxis, plane.yaxis, plane.zaxis};
  const double s[3] = {sx, sy, sz};
  ON_Xform r(1.0);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      double v = 0.0;
      for (int k = 0; k < 3; k++) v += ax[k][i] * s[k] * ax[k][j];
      r.m_xform[i][j] = v;
    }
  const ON_3dPoint& o = plane.origin;
  // The translation is o minus the scaled o, which keeps the plane's origin fixed.
  for (int i = 0; i < 3; i++)
    r.m_xform[i][3] = o[i] - (r.m_xform[i][0] * o.x + r.m_xform[i][1] * o.y + r.m_xform[i][2] * o.z);
  return r;
}

ON_Xform ON_Xform::PlaneToPlane(const ON_Plane& from, const ON_Plane& to) {
  ON_Xform r;
  r.Rotation(from, to);
  return r;
}

void ON_Xform::Translation(const ON_3dVector& v) { *this = TranslationTransformation(v); }

void ON_Xform::Rotation(double angle, ON_3dVector axis, ON_3dPoint center) {
  Rotation(std::sin(angle), std::cos(angle), axis, center);
}

// Starts as the identity, which is the result any invalid input leaves behind.
void ON_Xform::Rotation(double sin_angle, double cos_angle, ON_3dVector axis, ON_3dPoint center) {
  Identity();
  if (!std::isfinite(sin_angle) || !std::isfinite(cos_angle) || !center.IsValid()) return;
  if (!axis.Unitize()) return;  // zero axis: identity
  // Renormalise the pair so the matrix stays orthogonal.
  const double l = std::sqrt(sin_angle * sin_angle + cos_angle * cos_angle);
  if (!(l > 0.0)) return;
  // Dividing by the pair's length makes s squared plus c squared equal 1, so any multiple of a
  // sine and cosine pair works: (0, -1) gives a half turn, and (|a cross b|, a dot b) gives the
  // angle from a to b.
  const double s = sin_angle / l, c = cos_angle / l, t = 1.0 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  m_xform[0][0] = t * x * x + c;
  m_xform[0][1] = t * x * y - s * z;
  m_xform[0][2] = t * x * z + s * y;
  m_xform[1][0] = t * x * y + s * z;
  m_xform[1][1] = t * y * y + c;
  m_xform[1][2] = t * y * z - s * x;
  m_xform[2][0] = t * x * z - s * y;
  m_xform[2][1] = t * y * z + s * x;
  m_xform[2][2] = t * z * z + c;
  // The translation column makes center map to itself.
  for (int i = 0; i < 3; i++)
    m_xform[i][3] = center[i] - (m_xform[i][0] * center.x + m_xform[i][1] * center.y + m_xform[i][2] * center.z);
}

// Rotation taking direction d0 to d1 about the axis d0 cross d1, whose length and the dot product
// serve as the unnormalised sine and cosine. An invalid center, or a direction that cannot be
// unitized, leaves the identity and returns false.
bool ON_Xform::Rotation(ON_3dVector d0, ON_3dVector d1, ON_3dPoint center) {
  Identity();
  if (!center.IsValid() || !d0.Unitize() || !d1.Unitize()) return false;
  ON_3dVector axis = ON_CrossProduct(d0, d1);
  const double s = axis.Length();
  const double c = d0 * d1;
  // Parallel within 1e-15: the same direction gives the identity, and the opposite direction gives
  // a half turn about a perpendicular of d0.
  if (s <= 1e-15) {
    if (c > 0.0) return true;  // same direction
    // Opposite directions: half turn about a perpendicular.
    ON_3dVector p;
    p.PerpendicularTo(d0);
    Rotation(0.0, -1.0, p, center);
    return true;
  }
  Rotation(s, c, axis, center);
  return true;
}

// Maps p0's frame onto p1's: the linear part is A1 times A0 transposed, which undoes p0's frame
// exactly only when p0's axes are orthonormal.
void ON_Xform::Rotation(const ON_Plane& p0, const ON_Plane& p1) {
  // x -> o1 + sum_k ((x - o0) . a0_k) a1_k
  const ON_3dVector a0[3] = {p0.xaxis, p0.yaxis, p0.zaxis};
  const ON_3dVector a1[3] = {p1.xaxis, p1.yaxis, p1.zaxis};
  Identity();
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      double v = 0.0;
      for (int k = 0; k < 3; k++) v += a1[k][i] * a0[k][j];
      m_xform[i][j] = v;
    }
  for (int i = 0; i < 3; i++)
    m_xform[i][3] =
        p1.origin[i] - (m_xform[i][0] * p0.origin.x + m_xform[i][1] * p0.origin.y + m_xform[i][2] * p0.origin.z);
}

// Householder reflection I - 2nn^T in the plane through point_on_plane with the given normal; a
// zero normal leaves the identity. For the plane z = 3, the point (0, 0, 5) maps to -5 + 6 = 1.
void ON_Xform::Mirror(const ON_3dPoint& point_on_plane, const ON_3dVector& normal) {
  Identity();
  ON_3dVector n = normal;
  if (!n.Unitize()) return;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m_xform[i][j] = (i == j ? 1.0 : 0.0) - 2.0 * n[i] * n[j];
  const double d = 2.0 * (ON_3dVector(point_on_plane) * n);
  for (int i = 0; i < 3; i++) m_xform[i][3] = d * n[i];
}

// to_world places plane1 coordinates in the world, and from_world is the inverse of plane0's frame
// matrix, so frames that are not orthogonal work too. A degenerate plane0 leaves the identity and
// returns false.
bool ON_Xform::ChangeBasis(const ON_Plane& plane0, const ON_Plane& plane1) {
  // Coordinates relative to plane1 -> coordinates relative to plane0.
  ON_Xform to_world;  // plane1 coordinates to world
  to_world.Identity();
  const ON_3dVector a1[3] = {plane1.xaxis, plane1.yaxis, plane1.zaxis};
  for (int i = 0; i < 3; i++) {
    for (int k = 0; k < 3; k++) to_world.m_xform[i][k] = a1[k][i];
    to_world.m_xform[i][3] = plane1.origin[i];
  }
  ON_Xform from_world;  // world to plane0 coordinates (general frames)
  from_world.Identity();
  const ON_3dVector a0[3] = {plane0.xaxis, plane0.yaxis, plane0.zaxis};
  for (int i = 0; i < 3; i++) {
    for (int k = 0; k < 3; k++) from_world.m_xform[i][k] = a0[k][i];
    from_world.m_xform[i][3] = plane0.origin[i];
  }
  if (!from_world.Invert()) {
    Identity();
    return false;
  }
  *this = from_world * to_world;
  return IsValid();
}

// ---------------------------------------------------------------- colours

ON_Color::ON_Color(int r, int g, int b, int a) { m_color = 0; SetRGB(r, g, b); m_color |= ((unsigned)(a & 0xFF)) << 24; }
// Red sits in the low byte, then green and blue, with alpha in the top byte. The current alpha is
// kept except on the unset color, whose alpha is cleared. SetRGB(300, -5, 128) stores 255, 0 and
// 128.
void ON_Color::SetRGB(int r, int g, int b) {
  // components outside 0..255 are clamped (256 is full intensity)
  auto c = [](int v) { return (unsigned)(v < 0 ? 0 : v > 255 ? 255 : v); };
  const unsigned a = m_color == 0xFFFFFFFFu ? 0u : (m_color & 0xFF000000u);
  m_color = c(r) | (c(g) << 8) | (c(b) << 16) | a;
}
// All bits set marks the unset color, which the display pipeline compares against to substitute
// the object color.
const ON_Color ON_Color::UnsetColor(0xFFFFFFFFu);
const ON_Color ON_Color::Black(0, 0, 0);
const ON_Color ON_Color::White(255, 255, 255);
const ON_Color ON_Color::SaturatedRed(255, 0, 0);
const ON_Color ON_Color::SaturatedGreen(0, 255, 0);
const ON_Color ON_Color::SaturatedBlue(0, 0, 255);
