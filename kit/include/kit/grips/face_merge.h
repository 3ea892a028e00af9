// Face merge: faces of picked surfaces and polysurfaces merged into as few
// untrimmed single surfaces as possible, so their control points can be
// edited.
//
// A seed face (rebuilt to degree 3 where it is of degree 1) absorbs one
// neighbouring face after another through RhinoMergeSrf; a seed that absorbs
// nothing goes back to the end of the queue. The merged surfaces then take
// the place of the picked objects; the faces that merged with nothing are
// kept as separate surfaces or dropped.
#pragma once

#include <memory>
#include <vector>

#include "kit/grips/grip_frame.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Two faces are the same when they share their surface object, or when
// their NURBS forms have the same control-point counts and exactly equal
// control points (weights, degrees and knots not compared).
bool SameFace(const ON_BrepFace& a, const ON_BrepFace& b);

// One run of the merge. The faces point into the picked objects' breps,
// which stay in the document until the output step is done.
struct FaceMergeRun {
  std::vector<const ON_BrepFace*> faces;
  std::vector<std::unique_ptr<ON_Brep>> merged;  // one per group
  int failures = 0;                              // seeds that merged with nothing
};

// Gathering. Across objects: a one-face object's face is taken as it is, a
// face of a polysurface only when no listed face is the same. Within one
// polysurface: its first face and every further face unlike all listed ones.
void GatherFacesAcross(FaceMergeRun& run, const ON_Brep& brep);
void GatherFacesWithin(FaceMergeRun& run, const ON_Brep& brep);

// The merge loop with the document's tolerances; roundness below 0.001 is
// raised to 0.001.
void FaceMergeLoop(CRhinoDoc& doc, FaceMergeRun& run, double roundness);

struct FaceMergeOutput {
  const CRhinoObjectAttributes* attributes = nullptr;  // null: the document's defaults
  bool delete_inconvertible = false;                   // drop the faces that merged with nothing
  TwoTexts failed_message;                             // a merged object without control points
};
// Only when something merged: the merged surfaces added with their grips on,
// the leftover faces (one of each same kind) added unless dropped, then the
// picked objects deleted. Returns how many merged surfaces were added.
int FaceMergeOutputStep(CRhinoDoc& doc, FaceMergeRun& run, const FaceMergeOutput& out,
                        const std::vector<const CRhinoObject*>& picked);

// A text dot "i" at the centre of the box of every face i of the brep.
int FaceNumberDots(CRhinoDoc& doc, const ON_Brep& brep);

// The whole command: the pick with the options Roundness, ShowSurfaceNumber
// and DeleteInconvertibleSurfaces, then the merge across all picked objects
// (`within_each` false) or polysurface by polysurface with each one's
// attributes (true).
struct FaceMergeCommand {
  bool within_each = false;
  TwoTexts prompt;
  TwoTexts failed_message;
};
CRhinoCommand::result RunFaceMerge(const ShellCommand& command, const FaceMergeCommand& cmd);

}  // namespace kit

#pragma GCC visibility pop
