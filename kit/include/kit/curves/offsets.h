// Curve offsets shared by the offset commands: one curve offset in its own
// mean plane with the side from its sample centre, the corner-style list
// option, and the offset distance typed or dragged with a live preview.
//
//   ON_SimpleArray<ON_Curve*> out;                     // owned by the caller
//   kit::MeanPlaneOffset(*curve, 0.5, 1, doc->AbsoluteTolerance(), kit::CentroidForm::OpenCurveRule, out);
//   kit::OffsetDistance d = kit::AskOffsetDistance(req);  // "offset distance %f" preview
//   if (!d.complete) return CRhinoCommand::nothing;
#pragma once

#include <functional>

#include "kit/grips/curve_centres.h"
#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

enum class MeanOffset {
  done,      // offset (zero or more curves appended)
  no_plane,  // none of the three mean-normal planes could be made: nothing appended
};
// The offset of `curve` by `distance` in the plane of its reversed mean
// normal, the side told by its centroid (`form`), corner style `corner`
// (RhinoOffsetCurve's styles); the pieces merged (tolerance 0) and cleaned
// of short segments. The new curves are appended to `out` (owned by the
// caller); the curve stays unchanged.
MeanOffset MeanPlaneOffset(const ON_Curve& curve, double distance, int corner, double tolerance, CentroidForm form,
                           ON_SimpleArray<ON_Curve*>& out);

// The Corner list option (five styles, names by the interface language).
void AddCornerOption(CRhinoGet& getter, int corner);

// What the offset commands give AskOffsetDistance.
struct OffsetDistanceRequest {
  // Options of both prompts (added each time a prompt is built) and what
  // happens when one is chosen (the prompt is asked again afterwards).
  std::function<void(CRhinoGet& getter)> add_options;
  std::function<void(const CRhinoGet& getter)> option_chosen;
  // Draws the result for drag distance d (the label and the white line from
  // the base point are drawn already).
  std::function<void(CRhinoDisplayPipeline& dp, double d)> draw;
};
struct OffsetDistance {
  bool complete = false;   // false: the reference prompt ended with anything but a number or a click
  bool finished = false;   // the distance came from a number or a click (not a left drag prompt)
  double distance = 0.0;   // a left drag prompt leaves 0
};
// Reference prompt "Offset distance or click on CPlan" (a non-zero number is
// the distance; 0 puts the base point at the origin; a click sets it), then
// the drag prompt "Offset distance or move mouse and click" with the
// preview: a number is the distance, a click P gives 0.1 x
// SignedDragDistance(B, P); anything else leaves 0.
OffsetDistance AskOffsetDistance(const OffsetDistanceRequest& request);

}  // namespace kit

#pragma GCC visibility pop
