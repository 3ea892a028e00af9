// Construction planes across sweep rails: where a point lies on a rail and
// which way the rail runs there, the mean direction of rails that may be
// drawn against each other, the plane across two rails, and the push of a
// plane onto the active view's construction-plane stack.
//
//   kit::RailPoint a = kit::RailPointNear(*rail1, p1), b = kit::RailPointNear(*rail2, p2);
//   const ON_3dVector t = kit::MeanRailDirection(a.tangent, b.tangent);
//   kit::PushViewConstructionPlane(kit::TwoRailPlane(a.point, b.point, t));
#pragma once

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// A rail's point nearest a given point, its parameter and unit tangent.
struct RailPoint {
  double t = 0.0;
  ON_3dPoint point;
  ON_3dVector tangent;
};

// The point of the rail nearest p over its whole domain; false when the
// search fails (result unchanged).
bool RailPointNear(const ON_Curve& rail, const ON_3dPoint& p, RailPoint* result);

// The direction of two rails from their tangents: t1 + t2 when that is
// longer than t1, t1 - t2 (the second rail runs the other way) when it is
// shorter, t1 when the two are equally long.
ON_3dVector MeanRailDirection(const ON_3dVector& t1, const ON_3dVector& t2);

// The next rail's tangent added to the running sum n, reversed first when
// adding it would shorten n. Returns the new sum.
ON_3dVector AddRailTangent(const ON_3dVector& n, const ON_3dVector& t);

// The plane across two rails: origin p1, x axis towards p2 and y axis the
// direction t turned by a quarter turn about p2 - p1.
ON_Plane TwoRailPlane(const ON_3dPoint& p1, const ON_3dPoint& p2, ON_3dVector t);

// Copies the active view's construction plane, gives it plane (its other
// settings kept), pushes it and redraws. False, nothing changed, without an
// active view or for a plane that is not valid and finite (rail points
// that coincide).
bool PushViewConstructionPlane(const ON_Plane& plane);

}  // namespace kit

#pragma GCC visibility pop
