// Private: chains of curves joined end to end (RhinoMergeCurves and the
// section curves of RhinoIntersectBreps).
#pragma once

#include <memory>
#include <vector>

#include "rhino_brepops.h"

namespace brepops {

// Joins the curves (taken over) into chains within the tolerance; each chain
// becomes one curve (the curve itself, or a poly curve closed up at its
// joints). Chains come in the order of their first curve.
std::vector<std::unique_ptr<ON_Curve>> JoinCurves(std::vector<std::unique_ptr<ON_Curve>> curves, double tolerance,
                                                  bool preserve_direction);

}  // namespace brepops
