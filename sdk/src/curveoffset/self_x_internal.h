// Private: the self-intersection events of a curve, shared by
// ON_Curve::IntersectSelf and the offsets that cut away their loops.
#pragma once

#include <vector>

#include "on_geometry.h"

namespace curve_offset {

// Every place where the curve meets itself within `tol` (> 0), ordered by
// m_a[0], points filled in. False when the curve cannot be handled.
bool SelfEvents(const ON_Curve& curve, double tol, std::vector<ON_X_EVENT>& events);

}  // namespace curve_offset
