// Value types of the geometry library: points, vectors, intervals, boxes,
// lines, planes, transforms, arrays, colours, ids and wide strings.
// Conventions follow the host modeller's geometry library (see README).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#define ON_PI 3.14159265358979323846
// Sentinel for a number that was never set; ON_IsValid rejects it, so a point or vector holding it
// fails IsValid.
#define ON_UNSET_VALUE (-1.23432101234321e+308)
#define ON_UNSET_POSITIVE_VALUE 1.23432101234321e+308
// Default tolerance of IsTiny; AxisFactor treats any extent not above it as zero and leaves that
// axis unscaled.
#define ON_ZERO_TOLERANCE 2.3283064365386962890625e-10
#define ON_SQRT_EPSILON 1.490116119385000000e-8
#define ON_EPSILON 2.2204460492503131e-16

bool ON_IsValid(double x);  // finite and not the unset value

namespace ON {
// Values are single bits so filters combine with |: curve_object | surface_object is 0x4 | 0x8 =
// 0xC, and any_object has every bit set so it covers all kinds.
enum object_type : unsigned int {
  unknown_object_type = 0,
  point_object = 0x1,
  pointset_object = 0x2,
  curve_object = 0x4,
  surface_object = 0x8,
  brep_object = 0x10,
  mesh_object = 0x20,
  annotation_object = 0x200,
  textdot_object = 0x2000,
  grip_object = 0x4000,
  morph_control_object = 0x20000,
  loop_object = 0x80000,
  brepvertex_filter = 0x100000,
  polysrf_filter = 0x200000,
  edge_filter = 0x400000,
  polyedge_filter = 0x800000,
  meshvertex_filter = 0x01000000,
  meshedge_filter = 0x02000000,
  meshface_filter = 0x04000000,
  cage_object = 0x08000000,
  phantom_object = 0x10000000,
  clipplane_object = 0x20000000,
  extrusion_object = 0x40000000,
  any_object = 0xFFFFFFFF
};
// Plain values, not bits, so modes are not combined with | as the object types are.
enum object_mode { normal_object = 0, hidden_object = 1, locked_object = 2 };
// Arrowheads drawn on a curve object's ends (bits).
enum object_decoration : unsigned int {
  no_object_decoration = 0,
  start_arrowhead = 0x08,
  end_arrowhead = 0x10,
  // both_arrowhead is start_arrowhead | end_arrowhead, 0x08 | 0x10 = 0x18, so a test for either
  // bit also matches it.
  both_arrowhead = 0x18
};
}  // namespace ON

class ON_3dVector;
class ON_Xform;

class ON_2dPoint {
 public:
  double x = 0, y = 0;
  ON_2dPoint() = default;
  ON_2dPoint(double a, double b) : x(a), y(b) {}
};
// A 2-D vector is the very same type as a 2-D point, so overloads cannot tell the two apart.
typedef ON_2dPoint ON_2dVector;

// Coordinates default to zero, so a default-built point is the origin; points and vectors are
// separate types, so point minus point yields a vector.
class ON_3dPoint {
 public:
  double x = 0, y = 0, z = 0;
  ON_3dPoint() = default;
  ON_3dPoint(double a, double b, double c) : x(a), y(b), z(c) {}
  explicit ON_3dPoint(const double* p) : x(p[0]), y(p[1]), z(p[2]) {}
  explicit ON_3dPoint(const ON_3dVector& v);
  static const ON_3dPoint Origin;
  static const ON_3dPoint UnsetPoint;
  // Indexes 0 and 1 give x and y; any other index, not only 2, gives z, with no range check.
  double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  ON_3dPoint operator+(const ON_3dVector& v) const;
  ON_3dPoint operator-(const ON_3dVector& v) const;
  // Point plus point adds componentwise, as ON_BoundingBox::Center does before halving the sum of
  // its corners.
  ON_3dPoint operator+(const ON_3dPoint& p) const { return {x + p.x, y + p.y, z + p.z}; }
  ON_3dVector operator-(const ON_3dPoint& p) const;
  ON_3dPoint operator*(double s) const { return {x * s, y * s, z * s}; }
  ON_3dPoint operator/(double s) const { return {x / s, y / s, z / s}; }
  ON_3dPoint& operator+=(const ON_3dVector& v);
  ON_3dPoint& operator-=(const ON_3dVector& v);
  ON_3dPoint& operator+=(const ON_3dPoint& p) { x += p.x; y += p.y; z += p.z; return *this; }
  ON_3dPoint& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
  ON_3dPoint& operator/=(double s) { x /= s; y /= s; z /= s; return *this; }
  // Exact comparison of the three doubles with no tolerance, so points a rounding error apart
  // compare unequal.
  bool operator==(const ON_3dPoint& p) const { return x == p.x && y == p.y && z == p.z; }
  bool operator!=(const ON_3dPoint& p) const { return !(*this == p); }
  double DistanceTo(const ON_3dPoint& p) const;
  bool IsValid() const { return ON_IsValid(x) && ON_IsValid(y) && ON_IsValid(z); }
  void Transform(const ON_Xform& xf);
  void Set(double a, double b, double c) { x = a; y = b; z = c; }
};
ON_3dPoint operator*(double s, const ON_3dPoint& p);

class ON_3dVector {
 public:
  double x = 0, y = 0, z = 0;
  ON_3dVector() = default;
  ON_3dVector(double a, double b, double c) : x(a), y(b), z(c) {}
  explicit ON_3dVector(const ON_3dPoint& p) : x(p.x), y(p.y), z(p.z) {}
  static const ON_3dVector ZeroVector, XAxis, YAxis, ZAxis;
  double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  ON_3dVector operator+(const ON_3dVector& v) const { return {x + v.x, y + v.y, z + v.z}; }
  ON_3dVector operator-(const ON_3dVector& v) const { return {x - v.x, y - v.y, z - v.z}; }
  ON_3dVector operator-() const { return {-x, -y, -z}; }
  ON_3dVector operator*(double s) const { return {x * s, y * s, z * s}; }
  ON_3dVector operator/(double s) const { return {x / s, y / s, z / s}; }
  // Vector times vector is the dot product, not a componentwise product: (1,2,3)*(4,5,6) = 4 + 10
  // + 18 = 32.
  double operator*(const ON_3dVector& v) const { return x * v.x + y * v.y + z * v.z; }
  ON_3dVector& operator+=(const ON_3dVector& v) { x += v.x; y += v.y; z += v.z; return *this; }
  ON_3dVector& operator-=(const ON_3dVector& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  ON_3dVector& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
  bool operator==(const ON_3dVector& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const ON_3dVector& v) const { return !(*this == v); }
  double Length() const;
  // Square of Length without the square root, which is enough for comparing lengths.
  double LengthSquared() const { return x * x + y * y + z * z; }
  // Makes the vector unit length; a zero (or non-finite) vector stays as it is
  // and the call returns false.
  bool Unitize();
  ON_3dVector UnitVector() const;
  // Exact test against zero; IsTiny compares each component against a tolerance instead.
  bool IsZero() const { return x == 0 && y == 0 && z == 0; }
  bool IsTiny(double tol = ON_ZERO_TOLERANCE) const;
  bool IsValid() const { return ON_IsValid(x) && ON_IsValid(y) && ON_IsValid(z); }
  // Flips in place, unlike unary minus, which returns a reversed copy and leaves the vector alone.
  void Reverse() { x = -x; y = -y; z = -z; }
  // Perpendicular by the library's component-magnitude rule (not unitized).
  bool PerpendicularTo(const ON_3dVector& v);
  void Transform(const ON_Xform& xf);  // linear part only
  // Turns the vector by angle (radians, right hand) about axis; false, the
  // vector unchanged, for a zero or non-finite axis or angle.
  bool Rotate(double angle, const ON_3dVector& axis);
  int IsParallelTo(const ON_3dVector& v, double angle_tol = ON_PI / 180.0) const;  // 1, -1 or 0
};
ON_3dVector operator*(double s, const ON_3dVector& v);
// Right-handed: XAxis crossed with YAxis gives ZAxis.
ON_3dVector ON_CrossProduct(const ON_3dVector& a, const ON_3dVector& b);
double ON_DotProduct(const ON_3dVector& a, const ON_3dVector& b);

class ON_4dPoint {
 public:
  // w defaults to 1, so a default 4-D point is the origin in homogeneous form with unit weight.
  double x = 0, y = 0, z = 0, w = 1;
  ON_4dPoint() = default;
  ON_4dPoint(double a, double b, double c, double d) : x(a), y(b), z(c), w(d) {}
};

// The ends need not be increasing: Min and Max sort them, while Length is signed, so (5, 2) has
// length -3.
class ON_Interval {
 public:
  double m_t[2] = {0, 0};
  ON_Interval() = default;
  ON_Interval(double a, double b) { m_t[0] = a; m_t[1] = b; }
  double Min() const { return m_t[0] < m_t[1] ? m_t[0] : m_t[1]; }
  double Max() const { return m_t[0] < m_t[1] ? m_t[1] : m_t[0]; }
  double Length() const { return m_t[1] - m_t[0]; }
  double Mid() const { return 0.5 * (m_t[0] + m_t[1]); }
  // Linear map from 0..1 onto the interval: on (2, 6), s = 0.25 gives 0.75*2 + 0.25*6 = 3; s
  // outside 0..1 extrapolates past the ends.
  double ParameterAt(double s) const { return (1 - s) * m_t[0] + s * m_t[1]; }
  // Inverse of ParameterAt: on (2, 6), t = 3 gives (3 - 2) / 4 = 0.25.
  double NormalizedParameterAt(double t) const { return (t - m_t[0]) / (m_t[1] - m_t[0]); }
  // Closed at both ends and indifferent to direction, since it tests against Min and Max rather
  // than m_t[0] and m_t[1].
  bool Includes(double t) const { return t >= Min() && t <= Max(); }
  bool IsIncreasing() const { return m_t[0] < m_t[1]; }
  bool Set(double a, double b) { m_t[0] = a; m_t[1] = b; return true; }
  // Index 0 is the start and 1 the end, with no range check.
  double operator[](int i) const { return m_t[i]; }
  double& operator[](int i) { return m_t[i]; }
};

class ON_BoundingBox {
 public:
  // Empty is marked by m_min.x > m_max.x; Center and Diagonal do not check it, so an empty box
  // reports centre (0, 0, 0) and diagonal (-2, 0, 0).
  ON_3dPoint m_min{1, 0, 0}, m_max{-1, 0, 0};  // empty until set
  ON_BoundingBox() = default;
  ON_BoundingBox(const ON_3dPoint& a, const ON_3dPoint& b) : m_min(a), m_max(b) {}
  static const ON_BoundingBox EmptyBoundingBox;
  bool IsValid() const;
  // Midpoint of the two corners: min (0, 0, 0) and max (2, 4, 6) give (1, 2, 3).
  ON_3dPoint Center() const { return (m_min + m_max) * 0.5; }
  // Per-axis extents as one vector: for that same box, (2, 4, 6).
  ON_3dVector Diagonal() const { return m_max - m_min; }
  double Volume() const;
  // Surface area of the box, 2 (dx dy + dy dz + dz dx); 0 when empty.
  double Area() const;
  void Set(const ON_3dPoint& p, bool grow);
  void Union(const ON_BoundingBox& b);
  // Grows the box to take in p by calling Set with grow true.
  void Union(const ON_3dPoint& p) { Set(p, true); }
  // Returns to the empty default state, not to a zero-size box at the origin.
  void Destroy() { *this = ON_BoundingBox(); }
  bool IsPointIn(const ON_3dPoint& p, bool strict = false) const;
  void GetCorners(ON_3dPoint corners[8]) const;
  ON_3dPoint Corner(int x, int y, int z) const;
};

// A growable array built on std::vector with int counts and indexes; negative sizes given to the
// constructor and the sizing calls are taken as zero.
template <class T>
class ON_SimpleArray {
 public:
  ON_SimpleArray() = default;
  explicit ON_SimpleArray(int capacity) { m_a.reserve(capacity > 0 ? capacity : 0); }
  int Count() const { return (int)m_a.size(); }
  unsigned UnsignedCount() const { return (unsigned)m_a.size(); }
  int Capacity() const { return (int)m_a.capacity(); }
  void Append(const T& v) { m_a.push_back(v); }
  // Copies n elements starting at p onto the end, in order.
  void Append(int n, const T* p) { m_a.insert(m_a.end(), p, p + n); }
  T& AppendNew() { m_a.emplace_back(); return m_a.back(); }
  void Insert(int i, const T& v) { m_a.insert(m_a.begin() + i, v); }
  void Remove(int i) { m_a.erase(m_a.begin() + i); }
  // Drops the last element; on an empty array it does nothing.
  void Remove() { if (!m_a.empty()) m_a.pop_back(); }
  // Clears the elements but keeps the capacity; Destroy also asks the vector to give its storage
  // back.
  void Empty() { m_a.clear(); }
  void Destroy() { m_a.clear(); m_a.shrink_to_fit(); }
  // New elements come from std::vector::resize and are value-initialized; a smaller n discards the
  // tail.
  void SetCount(int n) { m_a.resize(n > 0 ? n : 0); }
  void SetCapacity(int n) { m_a.reserve(n > 0 ? n : 0); }
  void Reserve(int n) { m_a.reserve(n > 0 ? n : 0); }
  // No range check here; At returns null for an index outside 0..Count()-1 instead.
  T& operator[](int i) { return m_a[i]; }
  const T& operator[](int i) const { return m_a[i]; }
  T* At(int i) { return (i >= 0 && i < Count()) ? &m_a[i] : nullptr; }
  const T* At(int i) const { return (i >= 0 && i < Count()) ? &m_a[i] : nullptr; }
  T* Array() { return m_a.data(); }
  const T* Array() const { return m_a.data(); }
  T* First() { return m_a.empty() ? nullptr : &m_a.front(); }
  T* Last() { return m_a.empty() ? nullptr : &m_a.back(); }
  // Linear scan using T's operator==; returns the first matching index, or -1 when nothing matches
  // or the array is empty.
  int Search(const T& v) const {
    for (int i = 0; i < Count(); i++) if (m_a[i] == v) return i;
    return -1;
  }
  void Reverse() { std::reverse(m_a.begin(), m_a.end()); }
  typename std::vector<T>::iterator begin() { return m_a.begin(); }
  typename std::vector<T>::iterator end() { return m_a.end(); }
  typename std::vector<T>::const_iterator begin() const { return m_a.begin(); }
  typename std::vector<T>::const_iterator end() const { return m_a.end(); }

 protected:
  // Protected so the derived arrays below can reach the storage directly.
  std::vector<T> m_a;
};
// The class and object arrays add nothing, so they behave exactly like ON_SimpleArray.
template <class T>
class ON_ClassArray : public ON_SimpleArray<T> {};
template <class T>
class ON_ObjectArray : public ON_SimpleArray<T> {};

class ON_3dPointArray : public ON_SimpleArray<ON_3dPoint> {
 public:
  ON_BoundingBox BoundingBox() const;
};
typedef ON_SimpleArray<ON_3dVector> ON_3dVectorArray;

class ON_Line {
 public:
  ON_3dPoint from, to;
  ON_Line() = default;
  ON_Line(const ON_3dPoint& a, const ON_3dPoint& b) : from(a), to(b) {}
  double Length() const { return from.DistanceTo(to); }
  // Not unitized: its length equals Length(), and it is the zero vector when both ends coincide.
  ON_3dVector Direction() const { return to - from; }
  ON_3dVector Tangent() const;
  ON_3dPoint PointAt(double t) const;  // (1-t)*from + t*to
  bool ClosestPointTo(const ON_3dPoint& p, double* t) const;  // infinite line
  ON_3dPoint ClosestPointTo(const ON_3dPoint& p) const;       // on the segment
  double DistanceTo(const ON_3dPoint& p) const;              // to the segment
  bool Transform(const ON_Xform& xf);
  // Index 0 gives from; any non-zero index gives to.
  ON_3dPoint& operator[](int i) { return i ? to : from; }
  const ON_3dPoint& operator[](int i) const { return i ? to : from; }
};

class ON_Plane {
 public:
  ON_3dPoint origin;
  // Axes default to world X, Y and Z and the origin to zero, so a default plane is world XY.
  ON_3dVector xaxis{1, 0, 0}, yaxis{0, 1, 0}, zaxis{0, 0, 1};
  // The coefficients of a x + b y + c z + d = 0 default to 0, 0, 1, 0, which is z = 0 and matches
  // the default world-XY frame.
  struct { double a = 0, b = 0, c = 1, d = 0; } plane_equation;

  ON_Plane() = default;
  // z = unit normal, x by ON_3dVector::PerpendicularTo, y = z cross x.
  ON_Plane(const ON_3dPoint& origin, const ON_3dVector& normal);
  // origin; x towards xpoint; y in the plane on ypoint's side; z = x cross y.
  ON_Plane(const ON_3dPoint& origin, const ON_3dPoint& xpoint, const ON_3dPoint& ypoint);
  ON_Plane(const ON_3dPoint& origin, const ON_3dVector& xdir, const ON_3dVector& ydir);
  static const ON_Plane World_xy, World_yz, World_zx, UnsetPlane;

  bool CreateFromNormal(const ON_3dPoint& origin, const ON_3dVector& normal);
  bool CreateFromFrame(const ON_3dPoint& origin, const ON_3dVector& xdir, const ON_3dVector& ydir);
  bool CreateFromPoints(const ON_3dPoint& origin, const ON_3dPoint& xpoint, const ON_3dPoint& ypoint);
  bool IsValid() const;
  const ON_3dPoint& Origin() const { return origin; }
  const ON_3dVector& Normal() const { return zaxis; }
  void SetOrigin(const ON_3dPoint& p);
  bool UpdateEquation();
  // Point at plane coordinates (s, t): on the default plane, (2, 3) gives (2, 3, 0).
  ON_3dPoint PointAt(double s, double t) const { return origin + xaxis * s + yaxis * t; }
  // The third coordinate steps along zaxis: (2, 3, 1) on the default plane gives (2, 3, 1).
  ON_3dPoint PointAt(double s, double t, double c) const { return origin + xaxis * s + yaxis * t + zaxis * c; }
  bool ClosestPointTo(const ON_3dPoint& p, double* s, double* t) const;
  ON_3dPoint ClosestPointTo(const ON_3dPoint& p) const;
  double DistanceTo(const ON_3dPoint& p) const;  // signed along zaxis
  bool Transform(const ON_Xform& xf);
  bool Flip();  // swaps x and y, reverses z
  bool Rotate(double angle, const ON_3dVector& axis, const ON_3dPoint& center);
  bool Translate(const ON_3dVector& v);
};

// Where the infinite line through `line` meets the plane: *t is the line's
// parameter (0 at from, 1 at to). False, *t unchanged, when the line is
// parallel to the plane (or lies in it), has zero length, or the plane is
// invalid.
bool ON_Intersect(const ON_Line& line, const ON_Plane& plane, double* t);

class ON_Xform {
 public:
  // Indexed as [row][column]; operator[] hands out a pointer to a row.
  double m_xform[4][4];
  ON_Xform();                 // zero matrix
  explicit ON_Xform(double d);  // d on the diagonal (d=1: identity)
  explicit ON_Xform(const double m[4][4]);
  static const ON_Xform IdentityTransformation, ZeroTransformation;
  double* operator[](int i) { return m_xform[i]; }
  const double* operator[](int i) const { return m_xform[i]; }
  // Composition: the product A * B applied to a point is B applied first and then A.
  ON_Xform operator*(const ON_Xform& rhs) const;
  ON_3dPoint operator*(const ON_3dPoint& p) const;
  bool IsIdentity(double tol = 0.0) const;
  bool IsValid() const;  // every entry finite
  bool IsZero() const;
  bool IsSimilarity() const;
  double Determinant() const;
  bool Invert();
  ON_Xform Inverse() const;
  void Identity();
  void Zero();

  static ON_Xform TranslationTransformation(const ON_3dVector& v);
  static ON_Xform TranslationTransformation(double dx, double dy, double dz);
  static ON_Xform RotationTransformation(double angle, const ON_3dVector& axis, const ON_3dPoint& center);
  static ON_Xform ScaleTransformation(const ON_3dPoint& fixed, double s);
  static ON_Xform ScaleTransformation(const ON_3dPoint& fixed, double sx, double sy, double sz);
  // Scales about the plane's origin by sx, sy and sz along its x, y and z axes; with a
  // world-aligned plane this is a per-world-axis scale about that point.
  static ON_Xform ScaleTransformation(const ON_Plane& plane, double sx, double sy, double sz);
  static ON_Xform PlaneToPlane(const ON_Plane& from, const ON_Plane& to);

  // Setters in the library's style. A zero rotation axis gives the identity.
  void Translation(const ON_3dVector& v);
  void Rotation(double angle, ON_3dVector axis, ON_3dPoint center);
  void Rotation(double sin_angle, double cos_angle, ON_3dVector axis, ON_3dPoint center);
  // Smallest rotation carrying dir0 onto dir1 about center.
  bool Rotation(ON_3dVector dir0, ON_3dVector dir1, ON_3dPoint center);
  // Carries plane0's origin and axes onto plane1's.
  void Rotation(const ON_Plane& plane0, const ON_Plane& plane1);
  // Replaces the whole matrix with a uniform scale instead of composing with the present one.
  void Scale(const ON_3dPoint& fixed, double s) { *this = ScaleTransformation(fixed, s); }
  void Mirror(const ON_3dPoint& point_on_plane, const ON_3dVector& normal);
  bool ChangeBasis(const ON_Plane& plane0, const ON_Plane& plane1);
};

struct ON_COMPONENT_INDEX {
  enum TYPE {
    invalid_type = 0,
    brep_vertex = 1,
    brep_edge = 2,
    brep_face = 3,
    brep_trim = 4,
    brep_loop = 5,
    mesh_vertex = 11,
    meshtop_vertex = 12,
    meshtop_edge = 13,
    mesh_face = 14,
    polycurve_segment = 31,
    pointcloud_point = 41,
    group_member = 51,
    extrusion_bottom_profile = 61,
    extrusion_top_profile = 62,
    dim_linear_point = 100,
    // no_type fills all 32 bits, far apart from the small values above it.
    no_type = 0xFFFFFFFF
  };
  TYPE m_type = invalid_type;
  int m_index = -1;
  ON_COMPONENT_INDEX() = default;
  ON_COMPONENT_INDEX(TYPE t, int i) : m_type(t), m_index(i) {}
  // Needs both a type and a non-negative index; either alone is not enough.
  bool IsSet() const { return m_type != invalid_type && m_index >= 0; }
  void UnSet() { m_type = invalid_type; m_index = -1; }
  bool operator==(const ON_COMPONENT_INDEX& o) const { return m_type == o.m_type && m_index == o.m_index; }
  bool operator!=(const ON_COMPONENT_INDEX& o) const { return !(*this == o); }
  // Orders by type first, then by index, so component indexes can key sorted containers: every
  // brep_edge (2) sorts before any mesh_vertex (11).
  bool operator<(const ON_COMPONENT_INDEX& o) const {
    return m_type != o.m_type ? m_type < o.m_type : m_index < o.m_index;
  }
};

class ON_Color {
 public:
  ON_Color() = default;
  ON_Color(int r, int g, int b, int a = 0);  // components clamped to 0..255
  // Red is the low byte: 0x00FF8040 has red 0x40 (64), green 0x80 (128) and blue 0xFF (255).
  ON_Color(unsigned int abgr) : m_color(abgr) {}  // 0x00BBGGRR as the library stores it
  static const ON_Color UnsetColor, Black, White, SaturatedRed, SaturatedGreen, SaturatedBlue;
  operator unsigned int() const { return m_color; }
  int Red() const { return m_color & 0xFF; }
  int Green() const { return (m_color >> 8) & 0xFF; }
  int Blue() const { return (m_color >> 16) & 0xFF; }
  int Alpha() const { return (m_color >> 24) & 0xFF; }
  void SetRGB(int r, int g, int b);
  bool operator==(const ON_Color& o) const { return m_color == o.m_color; }
  bool operator!=(const ON_Color& o) const { return m_color != o.m_color; }

 private:
  // Unset is every bit on, so an unset colour reads 255 for red, green, blue and alpha alike.
  unsigned int m_color = 0xFFFFFFFFu;  // unset
};

struct ON_UUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0, Data3 = 0;
  unsigned char Data4[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  bool operator==(const ON_UUID& o) const;
  bool operator!=(const ON_UUID& o) const { return !(*this == o); }
  bool operator<(const ON_UUID& o) const;
};
typedef ON_UUID UUID;
extern const ON_UUID ON_nil_uuid;
ON_UUID ON_UuidFromString(const char* s);
ON_UUID ON_UuidFromString(const wchar_t* s);
bool ON_UuidIsNil(const ON_UUID& u);
bool ON_UuidIsNotNil(const ON_UUID& u);
ON_UUID ON_CreateUuid();  // random (version 4)
std::string ON_UuidToString(const ON_UUID& u);  // upper-case 8-4-4-4-12

// 8-bit text (UTF-8 on this platform).
class ON_String {
 public:
  ON_String() = default;
  // A null pointer becomes the empty string.
  ON_String(const char* s) : m_s(s ? s : "") {}
  ON_String(const std::string& s) : m_s(s) {}
  const char* Array() const { return m_s.c_str(); }
  operator const char*() const { return m_s.c_str(); }
  int Length() const { return (int)m_s.size(); }
  bool IsEmpty() const { return m_s.empty(); }
  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  const std::string& Str() const { return m_s; }
  // A null pointer compares equal to the empty string.
  bool operator==(const char* s) const { return m_s == (s ? s : ""); }

 private:
  std::string m_s;
};

// Wide text. Stored as UTF-32 wchar_t; converted to UTF-8 at the edges.
class ON_wString {
 public:
  ON_wString() = default;
  // A null pointer becomes empty here, and the same holds for the wide assignment below.
  ON_wString(const wchar_t* s) : m_s(s ? s : L"") {}
  ON_wString(const char* utf8);
  ON_wString(const std::wstring& s) : m_s(s) {}
  ON_wString(const ON_String& s) : ON_wString(s.Array()) {}
  ON_wString& operator=(const wchar_t* s) { m_s = s ? s : L""; return *this; }
  ON_wString& operator=(const char* s) { *this = ON_wString(s); return *this; }
  // Appends in place, whereas operator+ builds and returns a new string.
  ON_wString& operator+=(const ON_wString& s) { m_s += s.m_s; return *this; }
  ON_wString operator+(const ON_wString& s) const { return ON_wString(m_s + s.m_s); }
  const wchar_t* Array() const { return m_s.c_str(); }
  operator const wchar_t*() const { return m_s.c_str(); }
  int Length() const { return (int)m_s.size(); }
  bool IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }
  // printf semantics of the C runtime (%f, %d, %g, %s with 8-bit text, %ls wide).
  void Format(const wchar_t* fmt, ...);
  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void SetLength(int n);  // cut (or pad with NUL) to n characters
  bool operator==(const ON_wString& o) const { return m_s == o.m_s; }
  bool operator!=(const ON_wString& o) const { return m_s != o.m_s; }
  // A null pointer compares equal to an empty string.
  bool operator==(const wchar_t* o) const { return m_s == (o ? o : L""); }
  bool operator!=(const wchar_t* o) const { return !(*this == o); }
  int CompareNoCase(const wchar_t* o) const;
  std::string ToUtf8() const;
  const std::wstring& Str() const { return m_s; }
  // Unchecked index into the UTF-32 storage, so one element per code point.
  wchar_t operator[](int i) const { return m_s[i]; }

 private:
  std::wstring m_s;
};

std::string ON_WideToUtf8(const std::wstring& w);
std::wstring ON_Utf8ToWide(const std::string& s);
// Formats with the C runtime's printf semantics on a wide format string.
std::string ON_FormatV(const wchar_t* fmt, va_list ap);
std::string ON_FormatV(const char* fmt, va_list ap);
