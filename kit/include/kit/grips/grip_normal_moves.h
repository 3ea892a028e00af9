// Grip moves along surface normals: picked control points of one surface
// (or surface morph control) move by one typed or dragged distance, each
// along a normal chosen by the member:
//
//   member       normal followed by every grip                          label font
//   Skashoveis   one for all: the mean of the owner surface's normals    System
//                at the closest points of the picked grips, unitized
//   Granath      its own, on a reference surface picked first, at that   System
//                surface's closest point to the grip
//   Gripouplen   its own, on the owner surface at the grip's own         Arial
//                surface parameters
//
// The distance is used as typed or dragged (no scaling). The drag preview
// moves the real grips and draws the owner rebuilt from them in white.
#pragma once

#include <vector>

#include "kit/grips/grip_frame.h"

#pragma GCC visibility push(hidden)

namespace kit {

enum class GripNormalRule { MeanOfClosest, ReferenceClosest, OwnParameters };

struct GripNormalMember {
  const char* name;
  GripNormalRule rule;
  const wchar_t* label_font;
};
const GripNormalMember* FindGripNormalMember(const char* name);

// The direction each picked grip follows (the picked locations `at` give
// the closest points); empty when the surface is null. A zero mean normal
// gives zero vectors.
std::vector<ON_3dVector> GripNormals(GripNormalRule rule, const std::vector<CRhinoGripObject*>& grips,
                                     const std::vector<ON_3dPoint>& at, const ON_Surface* surface);
// Each grip at its base location moved by d along its direction (nothing
// when there are no directions).
void MoveGripsAlongNormals(const std::vector<CRhinoGripObject*>& grips, const std::vector<ON_3dVector>& normals,
                           double d);

// The drag preview: the value next to the cursor, a line from the reference
// point, the moved grips and the rebuilt owner in white.
class CHalvikGetPoint_GripNormal : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint_GripNormal() override;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override;

  CRhinoXformObjectList m_list;  // copy of the picked grips
  CRhinoObject* m_owner = nullptr;
  std::vector<ON_3dVector> m_normals;  // per grip; empty: nothing moves
  ON_3dPoint m_R;                      // reference point
  const wchar_t* m_font = L"System";
  double* m_d = nullptr;               // the command's distance, written each frame
};

// The whole command of a member (found by the command's deliverable name).
CRhinoCommand::result RunGripNormalMove(const ShellCommand& command, const CRhinoCommandContext& context);

}  // namespace kit

#pragma GCC visibility pop
