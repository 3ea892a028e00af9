// Private: what the document, the application and the files ask of the grips.
#pragma once

#include "rhino_grips.h"

namespace rhgrips {

// Unselects the grips of one owner; returns how many were selected.
int UnselectGrips(CRhinoObject* owner, bool ignore_persistent = false);
// Unselects the grips of every owner of the document.
int UnselectDocumentGrips(CRhinoDoc& doc, bool ignore_persistent = false);
// Indices of an owner's selected grips (2 for persistent selections, 1
// otherwise; 0 unselected), taken before ReplaceObject deletes it.
std::vector<int> GripSelection(const CRhinoObject* owner);
// After ReplaceObject: when the new object was built by the old object's own
// grips, its grips come on with the grips selected that were selected
// before; the old object's grips go back to its control points, unselected.
void AfterReplace(CRhinoObject* old_obj, CRhinoObject* new_obj, const std::vector<int>& selection);
// After a command: grips of live document owners that stand away from their
// control points go back to them.
void SyncDocumentGrips(CRhinoDoc& doc);
// The face of a one-face brep covers its whole surface (no trims).
bool IsUntrimmedFace(const ON_Brep& brep);
// The one-face brep of a net moved from `old`'s face (owned by the caller):
// a solid when `old` was one and the net still closes, else a surface; null
// when the engine cannot make the face.
ON_Brep* RebuiltFace(const ON_Brep& old, const ON_NurbsSurface& net);

}  // namespace rhgrips
