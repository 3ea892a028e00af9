// The finger hole of a ring size as a reference cylinder on the finger axis
// (world Y), for booleans against a head and for ring-size tools.
#pragma once

#include "kit/ring_maker.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The cylinder of radius RingSizeToRadius(size) about world Y, 200 long,
// from y = +100 to y = -100 (made about world Z from z = -100 to +100 and
// turned a quarter about world X). Open, its normals face the axis; capped,
// its ends are closed at the tolerance into a solid with outward faces. A new
// brep owned by the caller; null when the radius is not positive or the ends
// cannot be capped.
ON_Brep* RingSizeCylinder(double size, bool capped, double tolerance);

}  // namespace kit

#pragma GCC visibility pop
