// Section curves tied to a pass curve: the anchor where a section's mean
// plane cuts the pass curve, the reference circle that scale and rotation
// values are measured against, the moves along the pass curve and the
// signed angle of a point about a centre in a plane.
//
//   kit::PassAnchor a;
//   if (kit::PassCurveAnchor(*section, *pass, doc->AbsoluteTolerance(), &a) != kit::AnchorOutcome::found) ...;
//   kit::AnchorReferenceCircle(owner_box, &a);            // Scale and Rotate
//   ON_Xform xf = kit::PassMoveTransform(kit::PassMove::on_ring, a.T0, a.P0, T1, P1);
//   double angle; if (kit::AngleInPlane(ON_Plane(a.P0, a.T0), a.P0, a.S, q, &angle)) ...;
//
// Nothing here touches the document; inputs stay unchanged.
#pragma once

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The anchor record of a section curve.
struct PassAnchor {
  double t0 = 0.0;                        // parameter on the pass curve
  ON_3dPoint P0 = ON_3dPoint::Origin;     // pass curve at t0
  ON_3dVector T0 = ON_3dVector::ZeroVector;  // unit tangent at t0
  // Set by AnchorReferenceCircle:
  double R = 0.0;   // reference radius: half the diagonal of the owner's box
  ON_Circle C;      // centre P0, radius R, normal T0
  ON_3dPoint S = ON_3dPoint::Origin;  // start point of C
  ON_Line L;        // from P0 through S, 1000 R long
};

enum class AnchorOutcome {
  found,      // the record is filled
  too_short,  // the section's mean-plane square does not reach the pass curve
  unusable,   // a curve could not be evaluated or the cut failed
};

// Side of the square, centred on the section's centre in its mean plane,
// that the pass curve must cross.
constexpr double kAnchorSquareSide = 1000.0;

// The section's centre G (100 samples, an open curve's end point added);
// its mean normal from three sample planes. With all three planes made, the
// pass curve is cut by the square of side 1000 in the plane (G, normal)
// and the cut nearest G wins (the earlier one on equal distances); a curve
// lying in the plane only (an overlap) gives no cut. Without the planes (a
// straight section) the anchor is the pass curve's closest point to G.
// Fills t0, P0 and T0.
AnchorOutcome PassCurveAnchor(const ON_Curve& section, const ON_Curve& pass, double tolerance, PassAnchor* out);

// R = the largest distance from the box's centre to its corners, C, S and
// L from it (S = P0 + R times the x axis of ON_Plane(P0, T0)). False, with
// the record unchanged, when the box is invalid or R is not positive.
bool AnchorReferenceCircle(const ON_BoundingBox& owner_box, PassAnchor* anchor);

// The three ways a section follows the pass curve from (P0, T0) to (P1, T1).
enum class PassMove {
  plain,         // Rot(T0, T1, P0), then the move P1 - P0
  on_ring,       // Rot(T0xz, T1xz, P0), then the move: turned about world Y only
  on_ring_free,  // Rot(T0, T0xz, P0), Rot(T0xz, T1xz, P0), the move, Rot(T1xz, T1, P1)
};
// The chain as one transform (applied in the order listed above). A
// direction whose XZ part vanishes turns nothing.
ON_Xform PassMoveTransform(PassMove move, const ON_3dVector& T0, const ON_3dPoint& P0, const ON_3dVector& T1,
                           const ON_3dPoint& P1);

// Off-plane limit of AngleInPlane's points (plane-equation value).
constexpr double kInPlaneTolerance = 1e-6;
// The angle in [0, 2pi) that turns the direction of s about c onto that of
// q, counter-clockwise seen from the side the plane's z axis points to.
// False, with *angle unchanged, when c, s or q lies more than 1e-6 off the
// plane or q or s equals c.
bool AngleInPlane(const ON_Plane& plane, const ON_3dPoint& c, const ON_3dPoint& s, const ON_3dPoint& q,
                  double* angle);

}  // namespace kit

#pragma GCC visibility pop
