// Spheres and centre points on stone positions: placeholder stones and ball
// cutters on stone circles or picked points.
//
//   if (!kit::AddStoneSphere(doc, sc.center, sc.radius)) ...;  // nothing added
#pragma once

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Adds the sphere of the centre and radius as one NURBS surface object on
// the document's default attributes. Null (nothing added) for a radius that
// is not a positive finite number, a centre that is not finite, or a
// refused object.
CRhinoObject* AddStoneSphere(CRhinoDoc& doc, const ON_3dPoint& center, double radius);

}  // namespace kit

#pragma GCC visibility pop
