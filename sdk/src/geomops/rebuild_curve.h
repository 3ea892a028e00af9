// Private: the two branches of RhinoRebuildCurve.
#pragma once

#include "on_geometry.h"

namespace rhgeomops {

// A closed curve rebuilt as a periodic, non-rational curve of the degree with
// cv_count distinct control points (cv_count + degree stored, the last
// degree repeating the first) on uniform knots over the curve's domain,
// fitted by least squares to points evenly spaced along it. The curve is
// unchanged; the result is the caller's. Null when cv_count <= degree or the
// curve has no length or cannot be evaluated.
ON_NurbsCurve* RebuildClosedCurve(const ON_Curve& curve, int degree, int cv_count);

// An open curve rebuilt as a clamped, non-rational curve of the degree with
// cv_count control points on uniform knots over the curve's domain, its end
// points kept and the inner points fitted by least squares to points evenly
// spaced along it. The result is the caller's. Null when cv_count <= degree
// or the curve has no length or cannot be evaluated.
ON_NurbsCurve* RebuildOpenCurve(const ON_Curve& curve, int degree, int cv_count);

}  // namespace rhgeomops
