// Interpolated curves, poly-edges, one-rail and two-rail sweeps.
#pragma once

#include "rhino_doc.h"

// Highest degree that RhinoInterpCurve builds.
constexpr int kMaxInterpDegree = 11;

// Curve of degree 1 to kMaxInterpDegree through every point (in order, each
// at its own parameter). knot_style: 0 uniform, 1 chord length, 2 square
// root of the chord length (open curves, clamped, domain 0 .. the summed
// spacings); 3, 4, 5 the same spacings closed into a periodic curve (no end
// tangents) whose junction is the first point, a list that repeats its
// first point at its end having the repeat dropped; an open list is closed
// the same way. Control points: open, one per point plus one per given end
// tangent; periodic, one per distinct point plus `degree` repeats. Given end
// tangents fix the directions of the end derivatives (the other end keeps
// its natural slope); a degree-1 curve is the polyline and ignores them.
// Fewer points than the degree needs lower the degree to points - 1, except
// for the cubic, which the engine builds from two points on and which stays
// periodic from three. Other periodic degrees: odd ones have their knots at
// the points' parameters; even ones half-way between, so that their domain
// starts half a spacing before the first point. Null on failure: a degree
// or style out of range, fewer than two distinct points (three periodic),
// coincident neighbours, a non-finite point or a zero tangent. The result is
// new unless nurbs_curve is given, which is then filled and returned.
ON_NurbsCurve* RhinoInterpCurve(int degree, const ON_3dPointArray& points, const ON_3dVector* start_tangent,
                                const ON_3dVector* end_tangent, int knot_style, ON_NurbsCurve* nurbs_curve = nullptr);

// A chain of curves used as one rail. Made from a copy of a curve, or of a
// curve object's curve; parameters are those of the curve it was made from.
// Closest points (ON_Curve::GetClosestPoint) search the whole domain, ends
// included, with no distance limit unless one is given.
class CRhinoPolyEdge : public ON_PolyCurve {
 public:
  CRhinoPolyEdge() = default;
  // False (and the poly-edge left empty) for a null or invalid curve.
  bool Create(const ON_Curve* curve, const CRhinoObject* object = nullptr);
  bool Create(const CRhinoObject* curve_object);
  const CRhinoObject* Object() const { return m_object; }
  CRhinoPolyEdge* Duplicate() const { return new CRhinoPolyEdge(*this); }
  ON_Curve* DuplicateCurve() const override { return Duplicate(); }

 private:
  const CRhinoObject* m_object = nullptr;
};

// Settings of a one-rail sweep. Shapes and rail stay the caller's.
class CArgsRhinoSweep1 {
 public:
  CRhinoPolyEdge* m_rail_curve = nullptr;
  ON_SimpleArray<ON_Curve*> m_shape_curves;
  // One rail parameter per shape: where on the rail the shape stands.
  ON_SimpleArray<double> m_rail_params;
  // Closed sweep around a closed rail (shapes repeat after the seam).
  bool m_bClosed = false;
  // Orients the first frame only; the result does not depend on it.
  ON_3dVector m_planar_up = ON_3dVector(0, 0, 1);
  // Only the plain free-form sweep is made: simplify 0, no rebuild (-1).
  int m_simplify = 0;
  int m_rebuild_count = -1;
  // The surface keeps within m_sweep_tolerance of the ideal sweep (0 or
  // less: 0.001); the other two are accepted for the host's form.
  double m_refit_tolerance = 0.01;
  double m_sweep_tolerance = 0.01;
  double m_angle_tolerance = 0.1;
};

// Sweeps the shapes along the rail into one surface (u along the rail from
// its start, v along the shapes): each shape is met exactly at its rail
// parameter, in between the shapes blend smoothly in rotation-minimising
// frames of the rail; before the first and after the last shape of an open
// rail the nearest shape is carried to the rail's end. Closed shapes give a
// tube with outward normals, open at the rail's ends, or, closed, a solid.
// Appends the new breps (owned by the caller) and returns true, or returns
// false and appends nothing for bad input: no rail, no shapes, a parameter
// off the rail or two at one place, mixed open and closed shapes, closed
// shapes that all enclose nothing (a ribbon of no volume), a closed sweep on
// an open rail, settings it does not make.
bool RhinoSweep1(const CArgsRhinoSweep1& args, ON_SimpleArray<ON_Brep*>& breps);

// Settings of a two-rail sweep, in the host record's order. Rails and shapes
// stay the caller's.
class CArgsRhinoSweep2 {
 public:
  CRhinoPolyEdge* m_rail_curves[2] = {nullptr, nullptr};
  // Where the rails were picked (unused: the rails are taken whole).
  ON_3dPoint m_rail_pick_points[2] = {ON_3dPoint::UnsetPoint, ON_3dPoint::UnsetPoint};
  ON_SimpleArray<ON_Curve*> m_shape_curves;
  // Blend points of the shapes (not made: must stay empty).
  ON_SimpleArray<ON_3dPoint> m_shape_blend_points;
  // One parameter per shape on each rail: where the shape stands.
  ON_SimpleArray<double> m_rail_params[2];
  // The free-form sweep only (0).
  int m_bSimpleSweep = 0;
  // Closed sweep along closed rails (the surface is periodic along them).
  bool m_bClosed = false;
  // Only the plain sweep is made: simplify 0, no rebuild (-1).
  int m_simplify = 0;
  int m_rebuild_count = -1;
  // The surface keeps within m_sweep_tolerance of the ideal sweep (0 or
  // less: 0.001); the other two are accepted for the host's form.
  double m_refit_tolerance = 0.01;
  double m_sweep_tolerance = 0.01;
  double m_angle_tolerance = 0.1;
  // Shapes keep their height (not made: must stay 0).
  int m_bSameHeight = 0;
};

// Sweeps the shapes along both rails into one surface (u along the first
// rail from its start, v from the first rail to the second). The rails run
// the same way (see RhinoDoCurveDirectionsMatch); each shape stands at its
// pair of rail parameters and is met there exactly. A kink of either rail
// is paired with the point of the other on the line that halves its turn
// (else with the other's kink nearest it both ways; the second rail may
// wait at a kink while the first runs on), and the surface is creased
// there. Between these the partner on the second rail moves by arc length,
// and the neighbouring shapes are blended in the frame of the rail-to-rail
// chord (one axis along the chord, one across it along the rails' mean
// tangent) and scaled with the chord: the similarity that carries a shape's
// ends onto its two rail points carries the blend onto the rails. Before
// the first and after the last shape of open rails the nearest shape is
// carried to the rails' ends; along closed rails with m_bClosed the surface
// closes round (from a crease when it has one). Open shapes may run either
// way across (each is turned to run from the first rail).
// Closed shapes (all of them closed) give a tube with outward normals, open
// at the rails' ends, or, along closed rails with m_bClosed, a solid.
// Appends one brep (owned by the caller) and returns true, or returns false
// and appends nothing: no rails or shapes, a parameter list of another
// length than the shapes, a parameter off its rail or two shapes at one
// place, mixed open and closed shapes, closed shapes that all enclose
// nothing, a shape that touches neither of its rail points (farther than
// the sweep tolerance from both), a chord that collapses (the rails meet)
// or turns along the rails' tangent anywhere, a closed sweep on open rails,
// settings it does not make, or the test hook below.
bool RhinoSweep2(const CArgsRhinoSweep2& args, ON_SimpleArray<ON_Brep*>& breps);

// True when the two curves run the same way: the sum over points of c0 at
// equal arc-length steps of the tangent of c0 dotted with the tangent of c1
// at its closest point is not negative. False for a null or invalid curve.
bool RhinoDoCurveDirectionsMatch(const ON_Curve* c0, const ON_Curve* c1);

// Test hooks of the sweeps.
namespace rhsweep {
// The next `count` calls of RhinoSweep2 fail at once (0 ends it).
void FailNextSweeps(int count);
}  // namespace rhsweep
