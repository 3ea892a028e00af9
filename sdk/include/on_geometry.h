// Geometry objects: the common base, points, curves, surfaces, text dots
// and meshes. Every curve and surface has an exact NURBS form; heavy
// geometry runs on those forms in the engine behind the layer.
#pragma once

#include "on_base.h"
#include "on_mesh_tree.h"

class ON_Brep;
class ON_NurbsCurve;
class ON_NurbsSurface;
class ON_Mesh;
class ON_MassProperties;

class ON_Object {
 public:
  virtual ~ON_Object() = default;
  virtual bool IsValid() const { return true; }
  virtual ON::object_type ObjectType() const { return ON::unknown_object_type; }
};

class ON_Geometry : public ON_Object {
 public:
  // New owned copy of the same kind.
  virtual ON_Geometry* DuplicateGeometry() const = 0;
  // Affine transform in place (non-uniform scales and mirrors included).
  virtual bool Transform(const ON_Xform& xf) = 0;
  // Ordinary box: for NURBS geometry the box of the control points.
  virtual bool GetBBox(double* boxmin, double* boxmax, bool grow = false) const;
  virtual bool GetBoundingBox(ON_BoundingBox& bbox, bool grow = false) const = 0;
  // Exact extent (no padding).
  virtual bool GetTightBoundingBox(ON_BoundingBox& bbox, bool grow = false, const ON_Xform* xform = nullptr) const;
  ON_BoundingBox BoundingBox() const;
  virtual bool HasBrepForm() const { return false; }
  // New brep owned by the caller, or null.
  virtual ON_Brep* BrepForm(ON_Brep* brep = nullptr) const { (void)brep; return nullptr; }
  bool Translate(const ON_3dVector& v);
  bool Rotate(double angle, const ON_3dVector& axis, const ON_3dPoint& center);
  bool Scale(double s);
  int Dimension() const { return 3; }
};

class ON_Point : public ON_Geometry {
 public:
  ON_3dPoint point;
  ON_Point() = default;
  explicit ON_Point(const ON_3dPoint& p) : point(p) {}
  ON::object_type ObjectType() const override { return ON::point_object; }
  ON_Geometry* DuplicateGeometry() const override { return new ON_Point(*this); }
  ON_Point* Duplicate() const { return new ON_Point(*this); }
  bool Transform(const ON_Xform& xf) override;
  bool GetBoundingBox(ON_BoundingBox& bbox, bool grow = false) const override;
  static ON_Point* Cast(ON_Object* o) { return dynamic_cast<ON_Point*>(o); }
  static const ON_Point* Cast(const ON_Object* o) { return dynamic_cast<const ON_Point*>(o); }
};

// One place where two curves meet (ON_Curve::IntersectCurve): a point, or
// an overlap (then the parameters run from the overlap's start to its end
// on each curve; m_A, m_a on the first curve, m_B, m_b on the second).
// Where a curve meets itself (ON_Curve::IntersectSelf): a crossing or
// touching point (m_A[0] = m_A[1] at parameter m_a[0] = m_a[1], the same
// point m_B[0] reached again at m_b[0] > m_a[0]), or an overlap, the stretch
// m_a[0]..m_a[1] of the curve running over m_b[0]..m_b[1] (m_A, m_B their
// end points; m_b may run backwards).
struct ON_X_EVENT {
  enum TYPE { no_x_event = 0, ccx_point = 1, ccx_overlap = 2 };
  TYPE m_type = no_x_event;
  ON_3dPoint m_A[2];
  ON_3dPoint m_B[2];
  double m_a[2] = {0, 0};
  double m_b[2] = {0, 0};
  bool IsPointEvent() const { return m_type == ccx_point; }
  bool IsOverlapEvent() const { return m_type == ccx_overlap; }
};

class ON_Curve : public ON_Geometry {
 public:
  ON::object_type ObjectType() const override { return ON::curve_object; }
  static ON_Curve* Cast(ON_Object* o) { return dynamic_cast<ON_Curve*>(o); }
  static const ON_Curve* Cast(const ON_Object* o) { return dynamic_cast<const ON_Curve*>(o); }

  virtual ON_Curve* DuplicateCurve() const = 0;
  ON_Curve* Duplicate() const { return DuplicateCurve(); }
  ON_Geometry* DuplicateGeometry() const override { return DuplicateCurve(); }

  virtual ON_Interval Domain() const = 0;
  bool GetDomain(double* t0, double* t1) const;
  virtual bool SetDomain(double t0, double t1) = 0;
  virtual int Degree() const = 0;
  // Point and derivatives at t (der_count 0..2). Parameters outside the
  // domain extrapolate the end spans.
  virtual bool Evaluate(double t, int der_count, ON_3dPoint& p, ON_3dVector* d1, ON_3dVector* d2) const = 0;
  virtual bool Reverse() = 0;
  // Exact NURBS form; returns 0 on failure, 1 exact.
  virtual int GetNurbForm(ON_NurbsCurve& nc, double tol = 0.0, const ON_Interval* sub = nullptr) const = 0;
  virtual bool IsClosed() const;
  virtual bool IsPeriodic() const { return false; }
  virtual bool IsPlanar(ON_Plane* plane = nullptr, double tolerance = ON_ZERO_TOLERANCE) const;
  virtual bool IsLinear(double tolerance = ON_ZERO_TOLERANCE) const;
  virtual bool SetStartPoint(ON_3dPoint p);
  virtual bool SetEndPoint(ON_3dPoint p);
  // Drops segments not longer than the tolerance (with remove false it only
  // says whether there are any); true when there were. Only composite curves
  // have segments to drop.
  virtual bool RemoveShortSegments(double tolerance, bool remove = true) { (void)tolerance; (void)remove; return false; }

  bool EvPoint(double t, ON_3dPoint& p, int side = 0, int* hint = nullptr) const;
  bool Ev1Der(double t, ON_3dPoint& p, ON_3dVector& d1, int side = 0, int* hint = nullptr) const;
  bool Ev2Der(double t, ON_3dPoint& p, ON_3dVector& d1, ON_3dVector& d2, int side = 0, int* hint = nullptr) const;
  ON_3dPoint PointAt(double t) const;
  ON_3dPoint PointAtStart() const;
  ON_3dPoint PointAtEnd() const;
  ON_3dVector DerivativeAt(double t) const;
  ON_3dVector TangentAt(double t) const;
  // Curvature vector at t (towards the centre of curvature, length 1/radius)
  // from the first and second derivatives; zero where the first derivative
  // vanishes or the curve cannot be evaluated. A length below
  // 1.490116119385e-8 means the curve is straight there.
  ON_3dVector CurvatureAt(double t) const;
  bool GetLength(double* length, double fractional_tolerance = 1.0e-8, const ON_Interval* sub = nullptr) const;
  // The parameter of the curve's nearest point to p over its domain (over sub
  // when given), searched by bounds over every span; of points equally near
  // (within rounding), the one of the lowest parameter. False (t unchanged)
  // when p is not valid, the curve cannot be evaluated, or the nearest point
  // lies farther than maximum_distance (0: no limit).
  bool GetClosestPoint(const ON_3dPoint& p, double* t, double maximum_distance = 0.0, const ON_Interval* sub = nullptr) const;
  bool GetNormalizedArcLengthPoint(double s, double* t, double fractional_tolerance = 1.0e-8) const;
  // Where this curve meets the other within intersection_tolerance: events
  // appended in order along this curve, one per crossing or touch (a
  // near-tangent crossing included) and one per overlap; the count of new
  // events, 0 for none or unusable input. The overlap tolerance and the
  // sub-domains are accepted for the host's form (whole curves are used).
  int IntersectCurve(const ON_Curve* other, ON_SimpleArray<ON_X_EVENT>& x, double intersection_tolerance = 0.0,
                     double overlap_tolerance = 0.0, const ON_Interval* this_domain = nullptr,
                     const ON_Interval* other_domain = nullptr) const;
  // The parameters of count fractions s of the length (0 start, 1 end),
  // measured over sub_domain when given; s and t may be the same array
  // (fractions turned into parameters in place). The absolute tolerance is
  // accepted for the host's form. False, t unchanged, for a curve of no
  // length, a bad sub-domain or a non-finite fraction.
  bool GetNormalizedArcLengthPoints(int count, const double* s, double* t, double absolute_tolerance = 0.0,
                                    double fractional_tolerance = 1.0e-8, const ON_Interval* sub_domain = nullptr) const;
  // Divides into count equal-length pieces (count+1 parameters, or count when closed).
  bool DivideByCount(int count, ON_SimpleArray<double>& t, bool include_end = true) const;
  ON_NurbsCurve* NurbsCurve(ON_NurbsCurve* nc = nullptr, double tol = 0.0, const ON_Interval* sub = nullptr) const;
  bool GetBoundingBox(ON_BoundingBox& bbox, bool grow = false) const override;
  bool GetTightBoundingBox(ON_BoundingBox& bbox, bool grow = false, const ON_Xform* xform = nullptr) const override;
  // Where the curve crosses, touches or runs over itself, appended to
  // `events` ordered by m_a[0]; returns how many were appended. The shared
  // end of two neighbouring spans and the seam of a closed curve are not
  // events; an overlap (also one between neighbouring spans) is one event
  // from where it starts. Planar curves are intersected in their plane,
  // others span pair by span pair. tolerance <= 0: 0.001. A sub-domain
  // limits the events to those whose both parameters lie in it. 0 for an
  // invalid curve.
  int IntersectSelf(ON_SimpleArray<ON_X_EVENT>& events, double tolerance = 0.0,
                    const ON_Interval* curve_domain = nullptr) const;
};

// NURBS curve in the host library's layout. Knot vector without the extra
// end knots: KnotCount = order + cv_count - 2, domain = [knot[order-2],
// knot[cv_count-1]]. Rational CVs are stored homogeneous (x*w, y*w, z*w, w).
class ON_NurbsCurve : public ON_Curve {
 public:
  int m_dim = 3;
  int m_is_rat = 0;
  int m_order = 0;
  int m_cv_count = 0;
  int m_cv_stride = 0;
  std::vector<double> m_knot;
  std::vector<double> m_cv;

  ON_NurbsCurve() = default;
  ON_NurbsCurve(int dim, bool is_rat, int order, int cv_count) { Create(dim, is_rat, order, cv_count); }
  static ON_NurbsCurve* New() { return new ON_NurbsCurve(); }
  static ON_NurbsCurve* Cast(ON_Object* o) { return dynamic_cast<ON_NurbsCurve*>(o); }
  static const ON_NurbsCurve* Cast(const ON_Object* o) { return dynamic_cast<const ON_NurbsCurve*>(o); }
  bool Create(int dim, bool is_rat, int order, int cv_count);
  bool CreateClampedUniformNurbs(int dim, int order, int point_count, const ON_3dPoint* points, double knot_delta = 1.0);
  bool CreatePeriodicUniformNurbs(int dim, int order, int point_count, const ON_3dPoint* points, double knot_delta = 1.0);
  void Destroy();
  bool IsValid() const override;

  int Dimension() const { return m_dim; }
  bool IsRational() const { return m_is_rat != 0; }
  int Order() const { return m_order; }
  int CVCount() const { return m_cv_count; }
  int KnotCount() const { return m_order + m_cv_count - 2; }
  int CVSize() const { return m_is_rat ? m_dim + 1 : m_dim; }
  double Knot(int i) const { return m_knot[i]; }
  bool SetKnot(int i, double k) { m_knot[i] = k; return true; }
  double* CV(int i) { return &m_cv[(size_t)i * m_cv_stride]; }
  const double* CV(int i) const { return &m_cv[(size_t)i * m_cv_stride]; }
  double Weight(int i) const { return m_is_rat ? CV(i)[m_dim] : 1.0; }
  bool SetWeight(int i, double w);
  bool GetCV(int i, ON_3dPoint& p) const;   // Euclidean
  bool GetCV(int i, ON_4dPoint& p) const;   // homogeneous
  // Euclidean: a rational curve's weight there becomes 1 (as the host
  // library does); a weight that must stay goes through the homogeneous form.
  bool SetCV(int i, const ON_3dPoint& p);
  bool SetCV(int i, const ON_4dPoint& p);   // homogeneous
  bool MakeRational();
  bool MakeNonRational();
  bool IncreaseDegree(int desired_degree);
  bool InsertKnot(double t, int multiplicity);
  int KnotMultiplicity(int i) const;
  bool IsClamped(int end = 2) const;
  // Makes the end (0 start, 1 end, 2 both) clamped; the curve is unchanged.
  bool ClampEnd(int end = 2);
  double GrevilleAbcissa(int i) const;
  // Greville abscissae of every control point (g holds CVCount() values).
  bool GetGrevilleAbcissae(double* g) const;
  // Clamped uniform knots for the curve's order and count: the domain is
  // [0, delta * (cv_count - order + 1)], each end knot repeated order - 1 times.
  bool MakeClampedUniformKnotVector(double delta = 1.0);
  // Appended to an empty curve: the curve becomes a copy of c's NURBS form.
  // Joining onto a curve that already has control points is not supported
  // (false, unchanged).
  bool Append(const ON_Curve& c);

  ON_Curve* DuplicateCurve() const override { return new ON_NurbsCurve(*this); }
  ON_NurbsCurve* Duplicate() const { return new ON_NurbsCurve(*this); }
  ON_Interval Domain() const override;
  bool SetDomain(double t0, double t1) override;
  int Degree() const override { return m_order - 1; }
  bool Evaluate(double t, int der_count, ON_3dPoint& p, ON_3dVector* d1, ON_3dVector* d2) const override;
  bool Reverse() override;
  int GetNurbForm(ON_NurbsCurve& nc, double tol = 0.0, const ON_Interval* sub = nullptr) const override;
  bool IsClosed() const override;
  bool IsPeriodic() const override;
  bool Transform(const ON_Xform& xf) override;
  bool GetBoundingBox(ON_BoundingBox& bbox, bool grow = false) const override;
  bool SetStartPoint(ON_3dPoint p) override;
  bool SetEndPoint(ON_3dPoint p) override;
  // Closed curves: the start and end move to the point at t (taken round
  // the domain), the shape stays, and the domain becomes [t, t + its
  // length]; smooth closed curves come back periodic. False, and the curve
  // unchanged, for an open curve.
  bool ChangeClosedCurveSeam(double t);
};

// New curve (owned by the caller): the part of curve over the interval, in
// the NURBS form with the curve's parameters there. Null for an interval
// that is not increasing or meets the domain in less than an interval.
ON_Curve* ON_TrimCurve(const ON_Curve& curve, ON_Interval trim_parameters);

class ON_Circle;
class ON_Arc;

class ON_LineCurve : public ON_Curve {
 public:
  ON_Line m_line;
  ON_Interval m_t{0, 1};
  ON_LineCurve() = default;
  explicit ON_LineCurve(const ON_Line& l);
  ON_LineCurve(const ON_3dPoint& a, const ON_3dPoint& b);
  static ON_LineCurve* Cast(ON_Object* o) { return dynamic_cast<ON_LineCurve*>(o); }
  bool IsValid() const override;
  ON_Curve* DuplicateCurve() const override { return new ON_LineCurve(*this); }
  ON_Interval Domain() const override { return m_t; }
  bool SetDomain(double t0, double t1) override;
  int Degree() const override { return 1; }
  bool Evaluate(double t, int der_count, ON_3dPoint& p, ON_3dVector* d1, ON_3dVector* d2) const override;
  bool Reverse() override;
  int GetNurbForm(ON_NurbsCurve& nc, double tol = 0.0, const ON_Interval* sub = nullptr) const override;
  bool IsClosed() const override { return false; }
  bool Transform(const ON_Xform& xf) override;
  bool GetBoundingBox(ON_BoundingBox& bbox, bool grow = false) const override;
  bool SetStartPoint(ON_3dPoint p) override;
  bool SetEndPoint(ON_3dPoint p) override;
};

class ON_Polyline : public ON_3dPointArray {
 public:
  ON_Polyline() = default;
  explicit ON_Polyline(const ON_3dPointArray& a) : ON_3dPointArray(a) {}
  int PointCount() const { return Count(); }
  int SegmentCount() const { return Count() > 0 ? Count() - 1 : 0; }
  bool IsClosed(double tol = 0.0) const;
  double Length() const;
};

class ON_PolylineCurve : public ON_Curve {
 public:
  ON_Polyline m_pline;
  ON_SimpleArray<double> m_t;  // one parameter per point
  ON_PolylineCurve() = default;
  explicit ON_PolylineCurve(const ON_3dPointArray& pts);
  static ON_PolylineCurve* Cast(ON_Object* o) { return dynamic_cast<ON_PolylineCurve*>(o); }
  int PointCount() const { return m_pline.Count(); }
  bool IsValid() const override;
  ON_Curve* DuplicateCurve() const override { return new ON_PolylineCurve(*this); }
  ON_Interval Domain() const override;
  bool SetDomain(double t0, double t1) override;
  int Degree() const override { return 1; }
  bool Evaluate(double t, int der_count, ON_3dPoint& p, ON_3dVector* d1, ON_3dVector* d2) const override;
  bool Reverse() override;
  int GetNurbForm(ON_NurbsCurve& nc, double tol = 0.0, const ON_Interval* sub = nullptr) const override;
  bool Transform(const ON_Xform& xf) override;
  bool GetBoundingBox(ON_BoundingBox& bbox, bool grow = false) const override;
};

class ON_Circle {
 public:
  ON_Plane plane;  // origin is the centre
  double radius = 1.0;

  ON_Circle() = default;
  ON_Circle(const ON_Plane& p, double r);
  ON_Circle(const ON_3dPoint& center, double r);  // parallel to world XY
  ON_Circle(const ON_Plane& p, const ON_3dPoint& center, double r);  // keeps p's axes
  // Through three points: x axis towards p, normal by the right-hand rule
  // over p, q, r in order. Collinear or coincident points: invalid circle.
  ON_Circle(const ON_3dPoint& p, const ON_3dPoint& q, const ON_3dPoint& r);
  bool Create(const ON_Plane& p, double r);
  bool Create(const ON_3dPoint& center, double r);
  bool Create(const ON_Plane& p, const ON_3dPoint& center, double r);
  bool Create(const ON_3dPoint& p, const ON_3dPoint& q, const ON_3dPoint& r);
  // Through p with tangent t there (PointAt(0) = p, running along t) and
  // through q. False, and the circle unchanged, when t is zero or q lies on
  // the tangent line through p.
  bool Create(const ON_3dPoint& p, const ON_3dVector& t, const ON_3dPoint& q);

  bool IsValid() const;  // radius > 0, finite, valid plane
  const ON_3dPoint& Center() const { return plane.origin; }
  double Radius() const { return radius; }
  double Diameter() const { return 2.0 * radius; }
  double Circumference() const { return 2.0 * ON_PI * radius; }
  const ON_3dVector& Normal() const { return plane.zaxis; }
  const ON_Plane& Plane() const { return plane; }
  ON_3dPoint PointAt(double angle) const;
  ON_3dVector DerivativeAt(int d, double angle) const;
  ON_3dVector TangentAt(double angle) const;
  // Angle in [0, 2pi) of the closest point; angles within 1e-12 of 0 or 2pi
  // snap to 0.
  bool ClosestPointTo(const ON_3dPoint& p, double* t) const;
  ON_3dPoint ClosestPointTo(const ON_3dPoint& p) const;
  bool Translate(const ON_3dVector& v);
  bool Transform(const ON_Xform& xf);  // similarity transforms keep it a circle
  bool Rotate(double angle, const ON_3dVector& axis, const ON_3dPoint& center);
  bool Reverse();  // flips the normal (y axis reversed)
  ON_BoundingBox BoundingBox() const;
  // Degree 2, rational, 9 CVs, knots {0,0,pi/2,pi/2,pi,pi,3pi/2,3pi/2,2pi,2pi},
  // domain [0, 2pi], starting at PointAt(0). Returns 0 for an invalid circle.
  int GetNurbForm(ON_NurbsCurve& nc) const;
};

class ON_Arc : public ON_Circle {
 public:
  ON_Interval m_angle{0, 2.0 * ON_PI};
  ON_Arc() = default;
  ON_Arc(const ON_Circle& c, double angle_radians);
  ON_Arc(const ON_Circle& c, ON_Interval angle_interval);
  // Starts at p, passes through q, ends at r. Angle in (0, 2pi).
  ON_Arc(const ON_3dPoint& p, const ON_3dPoint& q, const ON_3dPoint& r);
  bool Create(const ON_3dPoint& p, const ON_3dPoint& q, const ON_3dPoint& r);
  bool Create(const ON_Circle& c, ON_Interval angle_interval);
  bool IsValid() const;
  double AngleRadians() const { return m_angle.Length(); }
  double AngleDegrees() const { return AngleRadians() * 180.0 / ON_PI; }
  ON_Interval DomainRadians() const { return m_angle; }
  ON_3dPoint StartPoint() const { return PointAt(m_angle[0]); }
  ON_3dPoint MidPoint() const { return PointAt(m_angle.Mid()); }
  ON_3dPoint EndPoint() const { return PointAt(m_angle[1]); }
  double Length() const { return AngleRadians() * radius; }
  bool IsCircle() const;
  bool Reverse();
  int GetNurbForm(ON_NurbsCurve& nc) const;
};

class ON_ArcCurve : public ON_Curve {
 public:
  ON_Arc m_arc;
  ON_Interval m_t;  // parameter domain (defaults to the angle interval)
  ON_ArcCurve() = default;
  explicit ON_ArcCurve(const ON_Arc& a);
  explicit ON_ArcCurve(const ON_Circle& c);
  static ON_ArcCurve* Cast(ON_Object* o) { return dynamic_cast<ON_ArcCurve*>(o); }
  static const ON_ArcCurve* Cast(const ON_Object* o) { return dynamic_cast<const ON_ArcCurve*>(o); }
  bool IsCircle() const { return m_arc.IsCircle(); }
  double Radius() const { return m_arc.radius; }
  bool IsValid() const override;
  ON_Curve* DuplicateCurve() const override { return new ON_ArcCurve(*this); }
  ON_Interval Domain() const override { return m_t; }
  bool SetDomain(double t0, double t1) override;
  int Degree() const override { return 2; }
  bool Evaluate(double t, int der_count, ON_3dPoint& p, ON_3dVector* d1, ON_3dVector* d2) const override;
  bool Reverse() override;
  int GetNurbForm(ON_NurbsCurve& nc, double tol = 0.0, const ON_Interval* sub = nullptr) const override;
  bool IsClosed() const override { return IsCircle(); }
  bool Transform(const ON_Xform& xf) override;
  bool GetBoundingBox(ON_BoundingBox& bbox, bool grow = false) const override;
  bool GetTightBoundingBox(ON_BoundingBox& bbox, bool grow = false, const ON_Xform* xform = nullptr) const override;
  // Moves the end onto a point of the same circle keeping the start point and
  // start tangent.
  bool SetEndPoint(ON_3dPoint p) override;
  bool SetStartPoint(ON_3dPoint p) override;
};

// Composite curve of segments joined end to start.
class ON_PolyCurve : public ON_Curve {
 public:
  ON_PolyCurve() = default;
  ON_PolyCurve(const ON_PolyCurve& o);
  ON_PolyCurve& operator=(const ON_PolyCurve& o);
  ~ON_PolyCurve() override;
  static ON_PolyCurve* Cast(ON_Object* o) { return dynamic_cast<ON_PolyCurve*>(o); }
  bool Append(ON_Curve* c);  // takes ownership
  int Count() const { return (int)m_segment.size(); }
  bool IsValid() const override;
  ON_Curve* SegmentCurve(int i) const { return (i >= 0 && i < Count()) ? m_segment[i] : nullptr; }
  // Part of the domain that segment i covers.
  ON_Interval SegmentDomain(int i) const;
  ON_Curve* DuplicateCurve() const override { return new ON_PolyCurve(*this); }
  ON_Interval Domain() const override;
  bool SetDomain(double t0, double t1) override;
  int Degree() const override;
  bool Evaluate(double t, int der_count, ON_3dPoint& p, ON_3dVector* d1, ON_3dVector* d2) const override;
  bool Reverse() override;
  int GetNurbForm(ON_NurbsCurve& nc, double tol = 0.0, const ON_Interval* sub = nullptr) const override;
  bool Transform(const ON_Xform& xf) override;
  bool GetBoundingBox(ON_BoundingBox& bbox, bool grow = false) const override;
  // A dropped segment's gap is closed by moving the start of the next one
  // (the end of the previous one for the last); one segment always stays.
  bool RemoveShortSegments(double tolerance, bool remove = true) override;

 private:
  std::vector<ON_Curve*> m_segment;
  std::vector<double> m_t;  // segment parameter breaks, Count()+1 values
};

class ON_Surface : public ON_Geometry {
 public:
  ON::object_type ObjectType() const override { return ON::surface_object; }
  static ON_Surface* Cast(ON_Object* o) { return dynamic_cast<ON_Surface*>(o); }
  static const ON_Surface* Cast(const ON_Object* o) { return dynamic_cast<const ON_Surface*>(o); }

  virtual ON_Surface* DuplicateSurface() const = 0;
  ON_Geometry* DuplicateGeometry() const override { return DuplicateSurface(); }
  virtual ON_Interval Domain(int dir) const = 0;
  bool GetDomain(int dir, double* t0, double* t1) const;
  virtual bool SetDomain(int dir, double t0, double t1) = 0;
  virtual int Degree(int dir) const = 0;
  // Point and first derivatives (der_count 0 or 1; 2 adds Duu, Duv, Dvv).
  virtual bool Evaluate(double s, double t, int der_count, ON_3dPoint& p, ON_3dVector* du, ON_3dVector* dv,
                        ON_3dVector* duu = nullptr, ON_3dVector* duv = nullptr, ON_3dVector* dvv = nullptr) const = 0;
  virtual int GetNurbForm(ON_NurbsSurface& ns, double tol = 0.0) const = 0;
  virtual bool IsClosed(int dir) const;
  virtual bool IsPeriodic(int dir) const { return IsClosed(dir); }
  virtual bool IsPlanar(ON_Plane* plane = nullptr, double tolerance = ON_ZERO_TOLERANCE) const;
  // Iso curve: dir 0 = curve along u at constant v=c, dir 1 = along v at u=c.
  virtual ON_Curve* IsoCurve(int dir, double c) const;
  virtual bool Reverse(int dir) = 0;
  virtual bool Transpose() = 0;

  bool HasBrepForm() const override { return true; }
  ON_Brep* BrepForm(ON_Brep* brep = nullptr) const override;
  bool GetBoundingBox(ON_BoundingBox& bbox, bool grow = false) const override;
  bool GetTightBoundingBox(ON_BoundingBox& bbox, bool grow = false, const ON_Xform* xform = nullptr) const override;

  ON_3dPoint PointAt(double s, double t) const;
  // Unit normal Du x Dv (at singular points from neighbouring derivatives).
  ON_3dVector NormalAt(double s, double t) const;
  bool EvPoint(double s, double t, ON_3dPoint& p, int quadrant = 0, int* hint = nullptr) const;
  bool Ev1Der(double s, double t, ON_3dPoint& p, ON_3dVector& du, ON_3dVector& dv, int quadrant = 0, int* hint = nullptr) const;
  bool EvNormal(double s, double t, ON_3dPoint& p, ON_3dVector& n, int quadrant = 0, int* hint = nullptr) const;
  bool FrameAt(double s, double t, ON_Plane& frame) const;
  // Closest point on the untrimmed surface, boundary included.
  bool GetClosestPoint(const ON_3dPoint& p, double* s, double* t, double maximum_distance = 0.0,
                       const ON_Interval* sdomain = nullptr, const ON_Interval* tdomain = nullptr) const;
  ON_NurbsSurface* NurbsSurface(ON_NurbsSurface* ns = nullptr, double tol = 0.0) const;
};

// NURBS surface in the host library's layout (see ON_NurbsCurve).
// CV(i, j): i along the first (u) direction, j along the second (v).
class ON_NurbsSurface : public ON_Surface {
 public:
  int m_dim = 3;
  int m_is_rat = 0;
  int m_order[2] = {0, 0};
  int m_cv_count[2] = {0, 0};
  int m_cv_stride[2] = {0, 0};
  std::vector<double> m_knot[2];
  std::vector<double> m_cv;

  ON_NurbsSurface() = default;
  ON_NurbsSurface(int dim, bool is_rat, int order0, int order1, int cv_count0, int cv_count1) {
    Create(dim, is_rat, order0, order1, cv_count0, cv_count1);
  }
  static ON_NurbsSurface* New() { return new ON_NurbsSurface(); }
  static ON_NurbsSurface* Cast(ON_Object* o) { return dynamic_cast<ON_NurbsSurface*>(o); }
  static const ON_NurbsSurface* Cast(const ON_Object* o) { return dynamic_cast<const ON_NurbsSurface*>(o); }
  bool Create(int dim, bool is_rat, int order0, int order1, int cv_count0, int cv_count1);
  void Destroy();
  bool IsValid() const override;
  bool IsRational() const { return m_is_rat != 0; }
  int Order(int dir) const { return m_order[dir]; }
  int CVCount(int dir) const { return m_cv_count[dir]; }
  int CVCount() const { return m_cv_count[0] * m_cv_count[1]; }
  int KnotCount(int dir) const { return m_order[dir] + m_cv_count[dir] - 2; }
  int CVSize() const { return m_is_rat ? m_dim + 1 : m_dim; }
  double Knot(int dir, int i) const { return m_knot[dir][i]; }
  bool SetKnot(int dir, int i, double k) { m_knot[dir][i] = k; return true; }
  double* Knot(int dir) { return m_knot[dir].data(); }
  double* CV(int i, int j) { return &m_cv[(size_t)i * m_cv_stride[0] + (size_t)j * m_cv_stride[1]]; }
  const double* CV(int i, int j) const { return &m_cv[(size_t)i * m_cv_stride[0] + (size_t)j * m_cv_stride[1]]; }
  double Weight(int i, int j) const { return m_is_rat ? CV(i, j)[m_dim] : 1.0; }
  bool GetCV(int i, int j, ON_3dPoint& p) const;
  bool GetCV(int i, int j, ON_4dPoint& p) const;
  bool SetCV(int i, int j, const ON_3dPoint& p);
  bool SetCV(int i, int j, const ON_4dPoint& p);
  // style 2: homogeneous rational (x*w, y*w, z*w, w); style 1: Euclidean + weight.
  bool SetCV(int i, int j, int style, const double* cv);
  bool MakeRational();
  bool MakeNonRational();
  bool IncreaseDegree(int dir, int desired_degree);
  bool InsertKnot(int dir, double t, int multiplicity);

  ON_Surface* DuplicateSurface() const override { return new ON_NurbsSurface(*this); }
  ON_NurbsSurface* Duplicate() const { return new ON_NurbsSurface(*this); }
  ON_Interval Domain(int dir) const override;
  bool SetDomain(int dir, double t0, double t1) override;
  int Degree(int dir) const override { return m_order[dir] - 1; }
  bool Evaluate(double s, double t, int der_count, ON_3dPoint& p, ON_3dVector* du, ON_3dVector* dv,
                ON_3dVector* duu = nullptr, ON_3dVector* duv = nullptr, ON_3dVector* dvv = nullptr) const override;
  int GetNurbForm(ON_NurbsSurface& ns, double tol = 0.0) const override;
  bool IsClosed(int dir) const override;
  // Periodic in the direction: unclamped knots spaced by one period at both
  // ends and the last degree rows of control points equal to the first.
  bool IsPeriodic(int dir) const override;
  bool Reverse(int dir) override;
  bool Transpose() override;
  bool Transform(const ON_Xform& xf) override;
  bool GetBoundingBox(ON_BoundingBox& bbox, bool grow = false) const override;
};

class ON_PlaneSurface : public ON_Surface {
 public:
  ON_Plane m_plane;
  ON_Interval m_domain[2]{{0, 1}, {0, 1}};
  ON_Interval m_extents[2]{{0, 1}, {0, 1}};
  ON_PlaneSurface() = default;
  explicit ON_PlaneSurface(const ON_Plane& p);
  ON_PlaneSurface(const ON_Plane& p, ON_Interval x, ON_Interval y);
  ON_Surface* DuplicateSurface() const override { return new ON_PlaneSurface(*this); }
  ON_Interval Domain(int dir) const override { return m_domain[dir ? 1 : 0]; }
  bool SetDomain(int dir, double t0, double t1) override;
  bool SetExtents(int dir, ON_Interval extents, bool sync_domain = false);
  // Grows the rectangle in one direction so that its domain covers
  // `domain`, keeping the map from parameters to plane coordinates (a plane
  // surface on a plane spans [-100, 100] in plane units after Extend(dir,
  // {-100, 100}) both ways). False for an interval that is not increasing
  // and finite; the surface is then unchanged.
  bool Extend(int dir, const ON_Interval& domain);
  int Degree(int) const override { return 1; }
  bool Evaluate(double s, double t, int der_count, ON_3dPoint& p, ON_3dVector* du, ON_3dVector* dv,
                ON_3dVector* duu = nullptr, ON_3dVector* duv = nullptr, ON_3dVector* dvv = nullptr) const override;
  int GetNurbForm(ON_NurbsSurface& ns, double tol = 0.0) const override;
  bool IsClosed(int) const override { return false; }
  bool Reverse(int dir) override;
  bool Transpose() override;
  bool Transform(const ON_Xform& xf) override;
};

// Surface of revolution: u runs around the axis (angle), v along the profile
// (the library's default, m_bTransposed false).
class ON_RevSurface : public ON_Surface {
 public:
  ON_Curve* m_curve = nullptr;  // owned profile
  ON_Line m_axis;
  ON_Interval m_angle{0, 2.0 * ON_PI};
  ON_Interval m_t{0, 2.0 * ON_PI};
  bool m_bTransposed = false;
  ON_RevSurface() = default;
  ON_RevSurface(const ON_RevSurface& o);
  ON_RevSurface& operator=(const ON_RevSurface& o);
  ~ON_RevSurface() override;
  static ON_RevSurface* New() { return new ON_RevSurface(); }
  // A valid profile, an axis of some length, an increasing angle of at most
  // a full turn and an increasing domain.
  bool IsValid() const override;
  ON_Surface* DuplicateSurface() const override { return new ON_RevSurface(*this); }
  // A full turn of a closed planar profile whose plane holds the axis gives a
  // closed solid with outward faces, one face per smooth piece of the profile
  // (a polycurve's segments); any other revolution gives the one face of its
  // NURBS form.
  ON_Brep* BrepForm(ON_Brep* brep = nullptr) const override;
  ON_Interval Domain(int dir) const override;
  bool SetDomain(int dir, double t0, double t1) override;
  int Degree(int dir) const override;
  bool Evaluate(double s, double t, int der_count, ON_3dPoint& p, ON_3dVector* du, ON_3dVector* dv,
                ON_3dVector* duu = nullptr, ON_3dVector* duv = nullptr, ON_3dVector* dvv = nullptr) const override;
  int GetNurbForm(ON_NurbsSurface& ns, double tol = 0.0) const override;
  bool IsClosed(int dir) const override;
  bool Reverse(int dir) override;
  bool Transpose() override;
  bool Transform(const ON_Xform& xf) override;
};

class ON_Cylinder {
 public:
  ON_Circle circle;
  double height[2] = {0, 0};
  ON_Cylinder() = default;
  ON_Cylinder(const ON_Circle& c, double h);  // h may be negative
  bool Create(const ON_Circle& c, double h);
  bool IsValid() const;
  bool IsFinite() const { return height[0] != height[1]; }
  ON_3dVector Axis() const { return circle.plane.zaxis; }
  ON_3dPoint Center() const { return circle.plane.origin; }
  double Height() const { return height[1] - height[0]; }
  // u around (angle, [0, 2pi]), v along the axis over [min, max] of the
  // heights (increasing along the axis; negative heights allowed).
  int GetNurbForm(ON_NurbsSurface& ns) const;
  ON_RevSurface* RevSurfaceForm(ON_RevSurface* srf = nullptr) const;
};

class ON_Sphere {
 public:
  ON_Plane plane;
  double radius = 1.0;
  ON_Sphere() = default;
  ON_Sphere(const ON_3dPoint& center, double r);
  bool IsValid() const { return radius > 0; }
  ON_3dPoint Center() const { return plane.origin; }
  double Radius() const { return radius; }
  int GetNurbForm(ON_NurbsSurface& ns) const;
  ON_RevSurface* RevSurfaceForm(ON_RevSurface* srf = nullptr) const;
};

class ON_TextDot : public ON_Geometry {
 public:
  ON_3dPoint m_point;
  ON_wString m_text;
  int m_height = 14;
  ON_wString m_fontface = L"Arial";
  ON_TextDot() = default;
  ON_TextDot(const ON_3dPoint& p, const wchar_t* text) : m_point(p), m_text(text) {}
  ON::object_type ObjectType() const override { return ON::textdot_object; }
  static ON_TextDot* Cast(ON_Object* o) { return dynamic_cast<ON_TextDot*>(o); }
  static const ON_TextDot* Cast(const ON_Object* o) { return dynamic_cast<const ON_TextDot*>(o); }
  ON_Geometry* DuplicateGeometry() const override { return new ON_TextDot(*this); }
  bool Transform(const ON_Xform& xf) override;
  bool GetBoundingBox(ON_BoundingBox& bbox, bool grow = false) const override;
  const ON_3dPoint& CenterPoint() const { return m_point; }
  void SetCenterPoint(const ON_3dPoint& p) { m_point = p; }
  const wchar_t* PrimaryText() const { return m_text; }
  void SetPrimaryText(const wchar_t* t) { m_text = t; }
  void SetTextString(const wchar_t* t) { m_text = t; }
  const wchar_t* TextString() const { return m_text; }
  void SetPoint(const ON_3dPoint& p) { m_point = p; }
  const ON_3dPoint& Point() const { return m_point; }
};

struct ON_MeshFace {
  int vi[4] = {0, 0, 0, 0};  // vi[2] == vi[3] for a triangle
  bool IsTriangle() const { return vi[2] == vi[3]; }
  bool IsQuad() const { return vi[2] != vi[3]; }
};

// A point on a mesh: where it is, the face it lies on and its weights on
// the face's vertices (m_t[k] belongs to vertex vi[k]; a quad's point lies
// in one of its two triangles, split along 0-2, and the vertex off that
// triangle weighs 0).
struct ON_MESH_POINT {
  const ON_Mesh* m_mesh = nullptr;
  int m_face_index = -1;
  double m_t[4] = {0, 0, 0, 0};
  ON_3dPoint m_P = ON_3dPoint::UnsetPoint;
  bool IsValid() const { return m_mesh && m_face_index >= 0 && m_P.IsValid(); }
};

class ON_Mesh : public ON_Geometry {
 public:
  ON_SimpleArray<ON_3dPoint> m_V;
  ON_SimpleArray<ON_MeshFace> m_F;
  ON_SimpleArray<ON_3dVector> m_N;   // vertex normals (may be empty)
  ON_SimpleArray<ON_3dVector> m_FN;  // face normals (may be empty)
  ON::object_type ObjectType() const override { return ON::mesh_object; }
  static ON_Mesh* Cast(ON_Object* o) { return dynamic_cast<ON_Mesh*>(o); }
  static const ON_Mesh* Cast(const ON_Object* o) { return dynamic_cast<const ON_Mesh*>(o); }
  ON_Geometry* DuplicateGeometry() const override { return new ON_Mesh(*this); }
  ON_Mesh* Duplicate() const { return new ON_Mesh(*this); }
  bool IsValid() const override;
  int VertexCount() const { return m_V.Count(); }
  int FaceCount() const { return m_F.Count(); }
  bool HasVertexNormals() const { return m_N.Count() == m_V.Count() && m_V.Count() > 0; }
  bool HasFaceNormals() const { return m_FN.Count() == m_F.Count() && m_F.Count() > 0; }
  int SetVertex(int i, const ON_3dPoint& p);
  bool SetTriangle(int i, int a, int b, int c);
  bool SetQuad(int i, int a, int b, int c, int d);
  bool ComputeFaceNormals();
  bool ComputeVertexNormals();
  bool UnitizeVertexNormals();
  bool IsClosed() const;  // every edge shared by exactly two faces
  // Vertices at one location count as one in the three tests below.
  // No edge is used by more than two faces.
  bool IsManifold() const;
  // Closed and consistently oriented: every edge is used as often in one
  // direction as in the other (manifold or not).
  bool IsSolid() const;
  // +1 solid with outward faces, -1 solid with inward faces, 0 otherwise.
  int SolidOrientation() const;
  // Signed tetrahedron sums of the faces' triangles: volume, centroid and
  // moments about the world axes. False with no faces, a face index out of
  // range or a result that is not finite.
  bool VolumeMassProperties(ON_MassProperties& mp, bool bVolume = true, bool bFirstMoments = true,
                            bool bSecondMoments = true, bool bProductMoments = true,
                            ON_3dPoint base_point = ON_3dPoint::UnsetPoint) const;
  // The box of the vertices (exact), optionally of the transformed vertices.
  bool GetTightBoundingBox(ON_BoundingBox& bbox, bool grow = false, const ON_Xform* xform = nullptr) const override;
  bool Transform(const ON_Xform& xf) override;
  bool GetBoundingBox(ON_BoundingBox& bbox, bool grow = false) const override;
  // Closest point on the mesh triangles; returns the face index, -1 if empty.
  // Answered through the mesh's search tree (built on first use); ties go to
  // the lowest face index.
  int GetClosestPoint(const ON_3dPoint& p, ON_3dPoint* closest, double* distance = nullptr) const;
  // The same search into a mesh point (point, face, weights). A positive
  // maximum_distance refuses a closest point farther than it; 0 means no
  // limit. False, and *mesh_point unchanged, for an empty mesh, a point that
  // is not valid, a null mesh_point or a refused distance.
  bool GetClosestPoint(const ON_3dPoint& p, ON_MESH_POINT* mesh_point, double maximum_distance = 0.0) const;
  // The search tree over the triangles, kept with the mesh; built when asked
  // (`build`) and not yet there. Null when it is absent or cannot be built
  // (no valid triangle). See on_mesh_tree.h.
  const ON_MeshTreeNode* MeshTree(bool build = true) const;
  // Drops the tree: needed after m_V or m_F are edited directly.
  void DestroyTree() const;
  // Area-weighted centroid of the triangles; UnsetPoint when the mesh has
  // no area.
  ON_3dPoint AreaCentroid() const;
  // The cut of the triangles by a plane, as segments (a vertex on the plane
  // gives no piece of zero length, an edge in the plane comes once, a face
  // in the plane gives none by itself). False when nothing is cut.
  bool IntersectPlane(const ON_PlaneEquation& plane, ON_SimpleArray<ON_Line>& segments) const;
  double Volume() const;  // of a closed mesh
  double Area() const;

 private:
  mutable ON_MeshTreeCache m_tree_cache;
};
