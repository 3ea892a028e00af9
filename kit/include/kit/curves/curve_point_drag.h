// Curve control points dragged over a base: picked control points of any
// number of curves move so that the first one lands where the user clicks
// on the base (a brep or a mesh), all by the same offset, or are deleted
// with the "d" key, pass after pass until the grip prompt ends.
//
//   kit::CurveDragBase base;
//   base.brep = brep.get();                  // or base.mesh = mesh
//   kit::CurveDragTexts texts = {grip_prompt, point_prompt, non_curve_error};
//   return kit::CurvePointDragLoop(*doc, base, texts);
//
// Each pass rebuilds every owner of the picked points: the new curve is
// added with its grips on and only then is the old one deleted; an owner
// whose points build no curve (a delete that leaves fewer points than the
// order) stays as it was, with kUnbuiltCurveMessage.
#pragma once

#include <vector>

#include "kit/grips/grip_frame.h"

#pragma GCC visibility push(hidden)

namespace kit {

// What the cursor and the clicks are kept on (one of the two).
struct CurveDragBase {
  const ON_Brep* brep = nullptr;
  const ON_Mesh* mesh = nullptr;
};

struct CurveDragTexts {
  TwoTexts grip_prompt;
  TwoTexts point_prompt;
  TwoTexts non_curve;  // a picked control point of something else than a curve
};

// The point prompt's preview: the cursor point, a white line from B, and
// each owner's curve rebuilt from its grips with the picked ones moved by
// C - B from where they were picked (the document is not changed).
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  CHalvikGetPoint(const ON_3dPoint& B, const CRhinoXformObjectList& list);
  ~CHalvikGetPoint() override;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& C) override;
  // The picked grips moved to where they were picked plus `delta`.
  void MovePicked(const ON_3dVector& delta);

  ON_3dPoint m_B;
  int m_owner_count = 0;
  int m_grip_count = 0;
  CRhinoXformObjectList m_list;
  std::vector<ON_3dPoint> m_picked_at;  // per picked grip
};

// The grip loop with the move, the delete and the refresh. Success when the
// grip prompt ends (Enter, Escape, nothing gathered); failure, after the
// non-curve text, when a picked point's owner is not a curve (curves edited
// in earlier passes stay edited).
CRhinoCommand::result CurvePointDragLoop(CRhinoDoc& doc, const CurveDragBase& base, const CurveDragTexts& texts);

}  // namespace kit

#pragma GCC visibility pop
