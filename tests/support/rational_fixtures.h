// Rational fixtures: circles, a cylinder and a torus whose control points
// carry weights other than 1, placed in any frame (tilted, off the origin),
// so that an edit that drops the weights or sums weighted points shows.
#pragma once

#include "rhinoSdk.h"

namespace wfx {

// The circle of radius r about the frame's origin in its xy plane, as three
// rational quadratic arcs of 120 degrees: 7 control points at angles 0, 60,
// ..., 360 degrees, r from the centre at the arcs' ends (weight 1) and 2r
// at their middles (r / cos 60, weight cos 60 = 0.5); knots 0,0,1,1,2,2,3,3.
ON_NurbsCurve ThirdsCircle(const ON_Plane& frame, double r);

// The tube of radius r about the frame's z axis from height 0 to h: first
// direction round the axis (the ThirdsCircle's points and weights), second
// along it (degree 1, two rows, knots 0, h).
ON_NurbsSurface ThirdsCylinder(const ON_Plane& frame, double r, double h);

// The torus about the frame's z axis, spine radius R, tube radius r: the
// ThirdsCircle revolved about the axis. CV(i, j) = (R + r b_j.x) a_i + r
// b_j.y z, weight w_i w_j, where a_i, w_i are the unit ThirdsCircle's
// points and weights in the frame's xy plane (first direction, round the
// axis) and b_j, w_j the same in the section (second direction, round the
// tube); so the weights are 1, 0.5 and 0.25.
ON_NurbsSurface ThirdsTorus(const ON_Plane& frame, double R, double r);

// The cubic span of control points (0,0) (3,6) (7,-3) (10,1) in z = 0 with
// weights 1, 50, 2500, 125000 (weighted: the same shape as with weights 1,
// its parameter running fast through the hump) or all 1 (the shape of the
// fixture curve-with-a-hump-between-samples.brep). y(t) = 18 t - 45 t^2 +
// 28 t^3 is extreme where 84 t^2 - 90 t + 18 = 0, t = (90 -+ sqrt 2052) /
// 168 = 0.266077, 0.805351: y = kHumpTop, kHumpBottom; x = 9 t + 3 t^2 -
// 2 t^3 rises from 0 to 10.
ON_NurbsCurve HumpCurve(bool weighted);
constexpr double kHumpTop = 2.1309708235, kHumpBottom = -0.0646442929;

// The frame at `origin` whose z axis is `normal` (unitized) and whose x axis
// is the unit vector across it nearest to world X (the normal must not lie
// along world X).
ON_Plane Frame(const ON_3dPoint& origin, const ON_3dVector& normal);

}  // namespace wfx
