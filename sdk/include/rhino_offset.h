// Offsets of curves: in a plane with a corner style, on a brep face, and
// curves on a face extended to its boundary.
//
//   ON_SimpleArray<ON_Curve*> out;                        // owned by the caller
//   RhinoOffsetCurve(*circle, 0.5, centre, ON_3dVector(0, 0, 1), 1, 0.001, out);
//   // -> the concentric circle of radius r - 0.5
//   RhinoOffsetCurveOnSrf(curve, brep, 0, 1.5, 0.001, out);  // on face 0
#pragma once

#include <string>

#include "on_brep.h"

// Corner styles of RhinoOffsetCurve.
enum RhinoOffsetCorner {
  // The offset pieces between the curve's kinks are left apart where they
  // open a gap (a square gives four separate sides); where they cross they
  // are cut at the crossing as with every style.
  kOffsetCornerNone = 0,
  kOffsetCornerSharp = 1,    // pieces extended along their end tangents until they meet
  kOffsetCornerRound = 2,    // an arc of radius |distance| about the corner
  kOffsetCornerSmooth = 3,   // a parabolic blend tangent to both pieces, inside the sharp corner
  kOffsetCornerChamfer = 4,  // a straight cut from end to end
};

// The offset of `curve` in the plane through its start point normal to
// `normal` (a zero normal: the curve's own plane), the curve projected onto
// that plane first. distance > 0 offsets towards direction_point (projected
// onto the plane), distance < 0 away from it; a direction point on the curve
// counts as lying on the left of its direction about the normal; distance 0
// appends a copy of the curve. Loops that the offset makes by crossing
// itself are cut away, and so is every part that comes closer to the curve
// than |distance| (a circle offset inwards past its centre gives nothing).
// Appends zero or more new curves (owned by the caller) within `tolerance`
// (<= 0: 0.001) of the exact offset, in the curve's plane. False, nothing
// appended, for an invalid or non-finite input, an unknown corner style or a
// curve without a plane; true with nothing appended when the offset vanishes.
bool RhinoOffsetCurve(const ON_Curve& curve, double distance, const ON_3dPoint& direction_point,
                      const ON_3dVector& normal, int corner_style, double tolerance, ON_SimpleArray<ON_Curve*>& output);

// The offset of a curve lying on face `face_index` of `brep`, within the
// face: points sampled along the curve are moved by `distance` along the
// face in the direction N x T (N the face's normal, T the curve's tangent;
// a negative distance goes the other way), walked in space in small steps
// along the face whose lengths add up to the distance (over a pole of the
// face's parameters as over any other point), and the curve is fitted in
// space through them. Before it is returned, every offset is checked
// against walks between its fitted points: it lies on the face and
// `distance` along the face from the curve within `tolerance` (<= 0: 0.001)
// there, or more points are walked and fitted, or it is refused. Where an
// offset crosses itself (near or far along it) it is cut there, and parts
// that come nearer another stretch of the curve than the distance are
// dropped; where neighbours on the inner side of corners do not meet (a
// short stretch whose offset falls away) the corners go round and that loop
// is cut away the same way. Parts that leave the face's trims, or where
// the walk runs off the surface, are cut away: each piece inside is one new
// curve appended to `output` (owned by
// the caller); a closed curve walked whole gives a closed offset. False,
// nothing appended, for bad input, a curve farther than 10 tolerances from
// the surface, when no point lands inside the face, and when the distance
// cannot be held (see RhinoOffsetOnSrfOutcome and RhinoOffsetCurveOnSrfWhy).
bool RhinoOffsetCurveOnSrf(const ON_Curve* curve, const ON_Brep* brep, int face_index, double distance,
                           double tolerance, ON_SimpleArray<ON_Curve*>& output);

// What became of an offset on a face.
enum class RhinoOffsetOnSrfOutcome {
  made,           // offsets were appended
  bad_input,      // a null or invalid curve or brep, a bad face index, a distance that is not finite
  off_face,       // the curve is not on the face's surface
  missed,         // no offset lands inside the face (the walks run off its surface)
  too_far_round,  // a walk went a quarter period round a periodic direction and then headed back
                  // towards its start by more than half the tolerance: past halfway round, where
                  // the rest of the way round is the shorter, so the distance cannot be held
  at_pole,        // the walks meet at a pole of the surface (a point where a side or an iso-line of its
                  // parameters collapses: a sphere's pole, a cone's apex, a point where a revolved profile
                  // meets its axis) short of the distance: past it they come back nearer the curve
  past_farthest,  // the walks all meet short of the distance at a point that is no pole: the distance goes
                  // past the farthest point of the surface from the curve
  folds,          // some neighbouring walks meet short of the distance: the offset folds over where the
                  // curve bends more tightly than the distance
  not_held,       // the fit cannot meet the walks between its points within the tolerance
  too_near,       // every part of the offset on the face comes nearer another stretch of the curve than the
                  // distance (stretches far apart along the curve lie closer than twice the distance)
};

// As RhinoOffsetCurveOnSrf, telling why nothing was appended; `why` (when
// given) receives a short reason for anything but made. A walk held at a
// bound of the surface short of the distance stops there, so a distance far
// beyond the face fails at about the cost of an offset that lands.
RhinoOffsetOnSrfOutcome RhinoOffsetCurveOnSrfWhy(const ON_Curve* curve, const ON_Brep* brep, int face_index,
                                                 double distance, double tolerance,
                                                 ON_SimpleArray<ON_Curve*>& output, std::string* why = nullptr);

// Extends a curve lying on the face tangentially in the face's parameters
// up to the face's trimmed boundary (its edges, whatever the surface: an
// unbounded plane or cylinder stops at its edges; a seam is no boundary):
// at its start (end 0), its end (1) or both (2). The curve must be an
// ON_NurbsCurve; it is replaced in place by the extended curve (one NURBS
// curve, its domain changed). An end already on the boundary, or one whose
// tangent line meets no edge ahead (within one turn round a periodic
// direction), stays. False, and the curve unchanged, for bad input or a
// curve off the face.
bool RhinoExtendCrvOnSrf(const ON_BrepFace& face, ON_Curve* curve, int end);
