// Private: a general affine map (a non-uniform scale, a shear) applied to a
// shape so that every face and edge keeps its own parameters. Planes, B-spline
// and Bezier surfaces and curves, and lines are mapped exactly (their control
// points); every other surface and curve is approximated at its own
// parameters within kAffineMapRelativeTolerance of the exact mapped one,
// checked by dense sampling (checked_approx.h). The curves on faces stay as
// they are, so trims stay true.
#pragma once

#include <string>

#include <TopoDS_Shape.hxx>

#include "brep/checked_approx.h"
#include "on_brep.h"

namespace occt_bridge {

// The largest distance an approximated face or edge may lie from the mapped
// one: the layer's approximation tolerance of the mapped shape's box
// diagonal.
constexpr double kAffineMapRelativeTolerance = kApproximationRelativeTolerance;

// The mapped shape (same structure, same sub-shape order), or a null shape
// with *why (optional) saying which part could not be held.
TopoDS_Shape MapAffine(const TopoDS_Shape& shape, const ON_Xform& xf, std::string* why = nullptr);

// ON_Brep::Transform, with *why (optional) saying why a map was refused
// (empty when there is nothing to say).
bool TransformBrep(ON_Brep& brep, const ON_Xform& xf, std::string* why);

}  // namespace occt_bridge
