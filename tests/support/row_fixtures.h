// Tube and ring fixtures for the control-point row tools.
#pragma once

#include "rhinoSdk.h"

namespace rfx {

// TUBE10: first direction along X (cubic, clamped, 6 control points at x =
// 0, 2, 4, 6, 8, 10), second direction a periodic cubic round the X axis
// with 10 distinct control points: CV(i, l) = (x_i, 5 cos 36l°, 5 sin 36l°).
// Knots uniform, domains [0, 3] and [0, 10].
ON_NurbsSurface Tube10();
// TUBE2: TUBE10 with row i = 2 at x = 4 + 0.5 cos 36l°.
ON_NurbsSurface Tube2();
// TUBE10T: TUBE10 transposed (first direction round, second along X).
ON_NurbsSurface Tube10T();
// RING: a torus about world Y, periodic cubic both ways: 12 control points
// round the axis (radius 10), 8 round the section (radius 1.5).
ON_NurbsSurface Ring();
// A straight segment as a NURBS curve, and a circle of radius r about the
// origin in the XY plane (counter-clockwise seen from +Z), periodic cubic.
ON_NurbsCurve Segment(const ON_3dPoint& a, const ON_3dPoint& b);
ON_NurbsCurve CircleXY(double r, int points = 12);

}  // namespace rfx
