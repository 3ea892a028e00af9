// Seams stored twice: the first and last rows of a clamped closed direction
// of a surface net, the end points of a clamped closed curve. The grips on
// one seam point are twins, and MoveGrip moves each with the others, so the
// seam is one point: counted once in means and row curves, moved once.
//
//   for (CRhinoGripObject* g : kit::OncePerSeamPoint(grips)) ...
#pragma once

#include <vector>

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Whether two grips of one owner stand on one seam point.
bool AreSeamTwins(const CRhinoGripObject* a, const CRhinoGripObject* b);

// The grips with every twin of an earlier one left out, order kept.
std::vector<CRhinoGripObject*> OncePerSeamPoint(const std::vector<CRhinoGripObject*>& grips);

// The other grips on the seam point of `grip` (empty off the seams, for a
// null grip or one detached from its owner).
std::vector<CRhinoGripObject*> SeamTwinsOf(const CRhinoGripObject* grip);

}  // namespace kit

#pragma GCC visibility pop
