// Control-point tools that label or gather grips: index dots of a surface's
// control points and the gathering of picked grips onto one centre.
#pragma once

#include <vector>

#include "kit/grips/grip_frame.h"
#include "kit/stones/circles.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Dots numbering every control point of the surface in grip order ("0",
// "1", ..., the whole number), made on the grips of a temporary surface
// object that is never added. Dots standing exactly on one of `select_at`
// are selected. Returns how many dots were added; -1 when the surface could
// not be copied or showed no control points.
int ControlPointIndexDots(CRhinoDoc& doc, const ON_Surface& surface, const std::vector<ON_3dPoint>& select_at);

// The arithmetic mean of the grips' locations, a seam point counted once
// when several of its twins are listed.
ON_3dPoint GripCentre(const ON_SimpleArray<CRhinoGripObject*>& grips);

// Every grip of `move` onto `centre` (MoveGrip with the point), then each of
// its owners, in owner order, replaced by the object its grips build; an
// owner whose grips build nothing is skipped. One redraw per replaced owner,
// no captives, nothing printed. Returns how many owners were replaced.
int GatherGripsOnto(CRhinoDoc& doc, const CRhinoXformObjectList& move, const ON_3dPoint& centre);

}  // namespace kit

#pragma GCC visibility pop
