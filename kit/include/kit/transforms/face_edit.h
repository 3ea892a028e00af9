// Edits of single faces inside polysurfaces (face scaling and face moves):
// the face pick with its world-axis options, the face centres, one working
// duplicate per polysurface, the per-face transforms through the component
// transform, the preview of the edited duplicates and the finishing step.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kit/transforms/mode_previews.h"
#include "kit/shell/shell.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The options Dir_World_X, Dir_World_Y, Dir_World_Z.
struct WorldAxes {
  bool x = false, y = false, z = false;
  int Count() const { return (x ? 1 : 0) + (y ? 1 : 0) + (z ? 1 : 0); }
};
void AddWorldAxisOptions(CRhinoGet& getter, WorldAxes& axes);

// Centre of the ordinary bounding box of the 3-D curve of the picked face's
// outer loop; false when the pick has no face or loop.
bool FaceLoopCentre(const CRhinoObjRef& pick, ON_3dPoint& centre);

// Scale about c by s: along the axes that are on when one or two are,
// uniformly otherwise.
ON_Xform FaceScaleXform(const ON_3dPoint& c, double s, const WorldAxes& axes);
// Translation by d along v = C - c_i kept to the axes that are on (all of v
// when none or all are). With exactly one axis on, a kept vector of length
// 0 and exactly two picks, the direction is +1 along that axis for the
// first pick and -1 for the second. A zero direction gives no move.
ON_Xform FaceMoveXform(const ON_3dVector& v, double d, const WorldAxes& axes, int pick, int pick_count);

// Per-run records, in pick order.
struct FaceEditRecords {
  std::vector<CRhinoObjRef> picks;
  std::vector<const CRhinoObject*> objects;  // document object of each pick
  ON_3dPointArray centres;                   // FaceLoopCentre of each pick
  std::vector<const ON_Brep*> sources;       // distinct polysurfaces, first-pick order
  std::vector<std::unique_ptr<ON_Brep>> duplicates;  // working duplicate of each
  std::vector<int> first_pick;               // pick that brought each polysurface in
  std::vector<int> dup_index;                // polysurface of each pick

  int Count() const { return (int)picks.size(); }
  // False when a pick has no polysurface, face or loop.
  bool Collect(const CRhinoGetObject& go);
  std::vector<ON_Brep*> DuplicatePointers() const;
};

// Transforms the face of every pick inside its polysurface's brep in
// `breps` (indexed by dup_index) with xform_of(pick), the faces of one
// polysurface together. False when any polysurface's transform fails (the
// others stay done).
bool TransformPickedFaces(const std::vector<ON_Brep*>& breps, const std::vector<int>& dup_index,
                          const std::vector<ON_COMPONENT_INDEX>& faces, const std::function<ON_Xform(int)>& xform_of,
                          double tolerance);

// Ends the run: with `transformed` false or an invalid duplicate, prints
// why, adds nothing and returns failure. Otherwise adds every duplicate as
// a new polysurface on a copy of its original's attributes, deletes the
// originals unless `copy`, redraws and returns success.
CRhinoCommand::result FinishFaceEdit(CRhinoDoc& doc, FaceEditRecords& records, bool transformed, bool copy);

// The face pick: faces of polysurfaces only, typed text taken (the help
// letter opens the help page), the three axis options. Options and text ask
// again. Returns object, or how the prompt ended otherwise.
CRhinoGet::result PickSubSurfaces(const ShellCommand& command, CRhinoGetObject& go, const wchar_t* prompt,
                                  int minimum, WorldAxes& axes);

// Point prompts: constrained to the active construction plane moved to the
// base point; the Copy toggle.
void SetUpFacePointPrompt(CRhinoGetPoint& gp, const CRhinoDoc& doc, const ON_3dPoint& base, bool* copy);

// The live preview of both commands: the edited duplicates for the value
// at the cursor.
class FaceEditPreview : public GetPointWithObjectGetter {
 public:
  CRhinoDoc* m_doc = nullptr;
  ON_3dPoint m_base;  // base point (Drubrein) or common centre (Daiskiatrar)
  int m_count = 0;
  ON_3dPointArray m_centres;
  std::vector<ON_Brep*> m_breps;  // the command's duplicates (not owned)
  std::vector<int> m_dup_index;
  WorldAxes m_axes;
  double m_pause = 0.0;  // seconds

 protected:
  // Draws local copies of the duplicates edited by xform_of(pick) in white,
  // and prints the time the edit took.
  void DrawEdited(CRhinoDisplayPipeline& dp, const std::function<ON_Xform(int)>& xform_of);
};

}  // namespace kit

#pragma GCC visibility pop
