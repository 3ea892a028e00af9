// Ring fixtures: tori standing about the world Y axis as the ring commands
// expect them, and measures of curves and breps against circles.
#pragma once

#include <vector>

#include "support.h"

namespace rfx {

// Torus about the world Y axis (tube circle of radius `minor` whose centre
// runs on the circle of radius `major` in the plane y = 0), moved by
// `offset`; made through the layer as a surface of revolution.
ON_Brep* TorusY(double major, double minor, const ON_3dVector& offset = ON_3dVector(0, 0, 0));
// The surface of revolution of `section` (taken over) about the world Y axis.
ON_Brep* RevolvedAboutY(ON_Curve* section);

// n points spread over the curve's domain (ends included).
std::vector<ON_3dPoint> Samples(const ON_Curve& c, int n = 40);
// Largest |distance(p, centre) - radius| over the points.
double CircleDeviation(const std::vector<ON_3dPoint>& pts, const ON_3dPoint& centre, double radius);
// Distance of p from the world Y axis.
double AxisDistance(const ON_3dPoint& p);
// Angle in degrees of p about the world Y axis, measured from -Z towards +X
// (0 at the bottom of an upright ring, +90 on its right side).
double AngleFromBottom(const ON_3dPoint& p);
// Distance from the Y axis of the first place where the brep meets the ray
// from (0, y, 0) outwards at `degrees` from the bottom (AngleFromBottom);
// -1 when it does not.
double HoleRadiusAt(const ON_Brep& b, double degrees, double y = 0.0);
// Centre of the points' box.
ON_3dPoint BoxCentre(const std::vector<ON_3dPoint>& pts);

}  // namespace rfx
