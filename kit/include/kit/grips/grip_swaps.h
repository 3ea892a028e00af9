// Control points exchanged in pairs, and the owner rebuilds of the
// control-point editors: in place (ReplaceObject, the swaps and level
// edits) or as a new object (the drag and delete passes).
//
//   kit::GripPairSwap(list.m_grips[0], list.m_grips[1]);
//   for (CRhinoObject* owner : list.m_grip_owners) kit::RebuildGripOwner(*doc, owner);
//
//   // a drag pass: every owner of the moved grips added anew, grips on
//   for (CRhinoObject* owner : owners) kit::RebuildOwnerAsNew(*doc, owner, owner->m_grips->NewObject());
#pragma once

#include "kit/grips/grip_frame.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Exchanges the locations of two grips: a's place is saved, a moves to b
// and b to a's saved place (MoveGrip with a point). Nothing happens for a
// null grip or a grip paired with itself.
void GripPairSwap(CRhinoGripObject* a, CRhinoGripObject* b);

// The owner's grips build a new object that replaces the owner through an
// object reference (same id), then the views are redrawn. An owner whose
// grips are off or build nothing, or that the document refuses, stays as it
// was. Returns the new object, or null.
CRhinoObject* RebuildGripOwner(CRhinoDoc& doc, CRhinoObject* owner);

// The drag and delete passes' rebuild: `built` (owned by this call, may be
// null) is added as a new object with its grips on and only then is the
// owner deleted (quiet). With no object, or one the document refuses, the
// owner stays as it was with its grips back on its control points, and the
// line kUnbuiltCurveMessage is printed. Returns the new object, or null.
CRhinoObject* RebuildOwnerAsNew(CRhinoDoc& doc, CRhinoObject* owner, CRhinoObject* built);
extern const TwoTexts kUnbuiltCurveMessage;

// Prints the text of the interface language as it is (no formatting).
void PrintText(const TwoTexts& text);

}  // namespace kit

#pragma GCC visibility pop
