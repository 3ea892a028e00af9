// Operations on breps and curves: intersections, splits, merges without
// sewing, curve joins and divisions, pulls onto faces, surfaces from corners
// and the loft between two curves.
//
//   ON_SimpleArray<ON_Curve*> curves;                 // owned by the caller
//   if (RhinoIntersectBreps(ring, cutter, tol, curves) && curves.Count() > 0) ...
//   ON_SimpleArray<ON_Brep*> pieces;                   // owned by the caller
//   if (!RhinoBrepSplit(ring, cutter, tol, pieces)) ... // the cutter missed
#pragma once

#include "rhino_doc.h"

class CRhinoHistory;

// The curves where two breps meet, each a chain of the engine's section
// edges joined end to end within the tolerance (a closed chain comes back
// closed), as new curves owned by the caller, appended to `curves`. Points
// where the breps only touch are appended to `points` when it is given.
// True with no curve when the breps do not meet (boxes apart are not
// sectioned); false when a brep is empty or the engine fails. A tolerance of
// 0 or below means 1e-6.
bool RhinoIntersectBreps(const ON_Brep& b0, const ON_Brep& b1, double tolerance, ON_SimpleArray<ON_Curve*>& curves,
                         ON_3dPointArray* points = nullptr);

// Joins curves end to end: an end meets the nearest free end within the
// tolerance (0 or below: 1e-8, ends that are the same point). With
// preserve_direction a curve is never reversed, so only an end meets a start.
// Each chain becomes one new curve appended to `output` (a copy for a chain
// of one curve, else a poly curve whose segments are closed up at the joints),
// in the order of the first curve of each chain; a chain whose ends meet is
// closed. False (nothing appended) when no input curve is valid.
// Unlike ON_JoinCurves (on_curve_join.h), which shares its way of building a
// chain: it can keep directions, joins pieces of any length, carries a chain
// on through a place where more than two ends meet (to the nearest), and
// closes a single curve whose ends meet within the tolerance.
bool RhinoMergeCurves(const ON_SimpleArray<const ON_Curve*>& curves, ON_SimpleArray<ON_Curve*>& output,
                      double tolerance = 0.0, bool preserve_direction = false);

// Splits the brep's faces where the cutter's faces cross them and appends the
// pieces (connected sets of split faces, open: cut surfaces are not capped;
// each a new brep owned by the caller) in the order of their first face. A
// cutter that does not cut the brep gives no piece and false, as do an empty
// brep or cutter and an engine failure. The input is not changed.
bool RhinoBrepSplit(const ON_Brep& brep, const ON_Brep& cutter, double tolerance, ON_SimpleArray<ON_Brep*>& pieces);

// One brep holding the faces of both, side by side: nothing is sewn, edges
// that meet stay two edges. Null when both are empty. The tolerance is
// accepted for the host's form.
ON_Brep* RhinoMergeBreps(const ON_Brep& b0, const ON_Brep& b1, double tolerance);

// The bilinear surface through four corners: degree 1 both ways, 2 x 2
// control points, CV(0,0) = p0, CV(1,0) = p1, CV(1,1) = p2, CV(0,1) = p3,
// domains [0, 1]. Null when a corner is not finite or all four lie on one
// line. The tolerance is accepted for the host's form. Owned by the caller.
ON_NurbsSurface* RhinoCreateSurfaceFromCorners(const ON_3dPoint& p0, const ON_3dPoint& p1, const ON_3dPoint& p2,
                                               const ON_3dPoint& p3, double tolerance = 0.0);

// Division points along a curve by arc length. With seg_length > 0 (the
// count is ignored) the points lie at arc length seg_length, 2 seg_length,
// ... from the start, short of the end; with seg_count > 0 at the arc-length
// fractions 1 / n ... (n - 1) / n. Reversed, the lengths are measured from
// the end. include_end appends the end (the start when reversed) of an open
// curve. The start itself is never a division point. Points and parameters
// are appended where given. False (nothing appended) when no point results
// or the input is unusable.
bool RhinoDivideCurve(const ON_Curve& curve, int seg_count, double seg_length, bool reverse, bool include_end,
                      ON_SimpleArray<ON_3dPoint>* points, ON_SimpleArray<double>* params);

// Drops the segments of a composite curve that are not longer than the
// tolerance (ON_Curve::RemoveShortSegments), closing the gaps; other curves
// have no segments to drop. An unset, non-finite or negative tolerance means
// ON_ZERO_TOLERANCE (2^-32). True when segments were dropped; false, and
// the curve unchanged, otherwise (a null curve included).
bool RhinoRemoveShortSegments(ON_Curve* curve, double tolerance = ON_UNSET_VALUE);

// The curve pulled onto the face along the face's normals (each point to its
// closest point on the face), as the pieces that lie inside the face's trims,
// in order along the curve; new curves owned by the caller. False when
// nothing lands on the face or the input is unusable.
bool RhinoPullCurveToFace(const ON_Curve* curve, const ON_BrepFace* face, double tolerance,
                          ON_SimpleArray<ON_Curve*>& pieces);

// One curve of a loft.
class CRhinoLoftCurve {
 public:
  ON_Curve* m_curve = nullptr;  // the caller's; the loft does not delete it
  // A surface edge to match (not made: must be null).
  const ON_BrepTrim* m_trim = nullptr;
  // A point in place of a curve at an end of the loft (not made: unset).
  ON_3dPoint m_pt = ON_3dPoint::UnsetPoint;
  bool m_bClosed = false;
  bool m_bPlanar = false;
  ON_Plane m_plane;
  // Where a closed curve's seam lies (unset: at its start).
  double m_seam_t = ON_UNSET_VALUE;
};

// Settings of a loft. Curves stay the caller's.
class CArgsRhinoLoft {
 public:
  enum loft_type { normal = 0, loose = 1, tight = 2, straight = 3, developable = 4, uniform = 5 };
  enum simplify_method { no_simplify = 0, rebuild = 1, refit = 2 };
  // Loft back to the first curve (three or more curves); closed curves'
  // seams turned to line up (not made here: must stay false).
  bool m_bClosed = false;
  bool m_bAdjustSeams = false;
  ON_SimpleArray<CRhinoLoftCurve*> m_loftcurves;
  int m_loft_type = normal;
  // Only the plain loft is made (no_simplify); the start and end conditions,
  // rebuild count, tolerance and degrees are accepted for the host's form.
  int m_simplify_method = no_simplify;
  int m_start_end_condition = 0;
  int m_rebuild_point_count = 10;
  double m_refit_tolerance = 0.001;
  int m_rebuild_degree = 3;
  int m_refit_degree = 3;
};

// The loft through the curves in list order: one NURBS surface (owned by
// the caller) appended to `surfaces`, running across the curves in its first
// direction and along them in its second (the curves' own starts,
// directions and seams: the loft never moves a seam, the caller lines them
// up). The curves are made compatible first (one degree, one parameter
// range, merged knots, rational when any is). Periodic curves stay periodic
// when every curve is periodic, so closed curves give a surface periodic
// along them with no doubled seam row; when they are not all periodic (open
// curves mixed with closed ones included) every curve is lofted from its
// start in its clamped form.
// Across the curves:
// - two curves, not closed: straight rulings (degree 1, 2 control points),
//   whatever the loft type;
// - three or more: the surface passes through every curve; each homogeneous
//   control-point row is interpolated across the curves at sites spaced by
//   the rows' mean chord (uniform type: equal steps), with degree 1 for the
//   straight type and otherwise degree 3 (2 with three open curves), clamped
//   when open; with m_bClosed the loft runs back to the first curve and is
//   periodic across. The loose, tight and developable types and the normal
//   one are all made this way (the solid tools' type 2, tight, included).
// The rebuild count (the count setting), the start and end conditions and
// the refit degrees are accepted for the host's form and change nothing
// without simplification; the refit tolerance is the distance within which
// neighbouring curves count as coinciding. The history is accepted for the
// host's form. False, and nothing appended, for fewer than two curves, a
// closed loft of two, neighbouring curves that coincide within the
// tolerance, a settings value it does not make (simplification, seam
// adjustment, end points, surface edges, seam parameters), an invalid or
// missing curve, or an engine failure.
bool RhinoSdkLoftSurface(const CArgsRhinoLoft& args, ON_SimpleArray<ON_NurbsSurface*>& surfaces,
                         CRhinoHistory* history = nullptr);

// Test hooks of the loft.
namespace rhloft {
// The next `count` lofts fail at once (0 ends it).
void FailNextLofts(int count);
// The next `count` lofts that succeed append a copy of their surface after
// it, as a loft split into two surfaces would.
void DoubleNextLofts(int count);
}  // namespace rhloft
