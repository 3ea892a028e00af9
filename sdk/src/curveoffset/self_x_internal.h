// Private: the self-intersection events of a curve, shared by
// ON_Curve::IntersectSelf and the offsets that cut away their loops.
#pragma once

#include <functional>
#include <vector>

#include "on_geometry.h"

namespace curve_offset {

// Every place where the curve meets itself within `tol` (> 0), ordered by
// m_a[0], points filled in. False when the curve cannot be handled.
bool SelfEvents(const ON_Curve& curve, double tol, std::vector<ON_X_EVENT>& events);

// The stretches of `curve` (parameters, ordered) whose points come nearer
// `other` than `too_near(point, distance from other)` allows, where that
// holds only below `reach`: pairs of Bezier pieces of the two whose bound on
// the distance (boxes, chords less their sag) is `reach` or more are ruled
// out, the rest halved until both are flat within a part of `tol`; there the
// point of `curve` nearest the other piece is judged, and a near stretch's
// ends are moved by halving to where its points stop being too near. False
// when the curves cannot be handled.
bool NearStretches(const ON_NurbsCurve& curve, const ON_Curve& other, double reach, double tol,
                   const std::function<bool(const ON_3dPoint&, double)>& too_near,
                   std::vector<ON_Interval>& stretches);

}  // namespace curve_offset
