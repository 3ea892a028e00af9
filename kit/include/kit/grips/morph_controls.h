// Morph controls made by the commands: a new control that captures objects,
// the straight control curve laid on a segment, the control options and
// their coupling, the rebuild of a control with other degrees and counts,
// and the captives drawn by previews.
//
//   ON_MorphControl* mc = new ON_MorphControl();
//   kit::StraightControlCurve(segment, degree, point_count, *mc);
//   if (!kit::MorphControlCapture(*doc, mc, {object})) return CRhinoCommand::failure;
#pragma once

#include <vector>

#include "kit/grips/grip_frame.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Adds a new control holding `record` (taken over) and captures the objects
// in order; then nothing stays selected and the control shows its control
// points. Null when the document refuses the control: the record is gone,
// nothing is captured and the selection is untouched.
CRhinoMorphControl* MorphControlCapture(CRhinoDoc& doc, ON_MorphControl* record,
                                        const std::vector<const CRhinoObject*>& objects);

// The curve pair of a straight control on the segment (kind 1): the rest
// curve is the two-point line A-B, the current curve has `point_count`
// control points of degree `degree` at the Greville spacing along it (first
// at A, last at B). Both run over [0, length], or over [0, 1] when the
// segment is not longer than 1.490116119385e-08. False (record unchanged)
// when point_count is not above degree.
bool StraightControlCurve(const ON_Line& segment, int degree, int point_count, ON_MorphControl& record);

// The control-curve options Degree (1 to 11) and PointCount (2 to 100) with
// their texts.
struct ControlCurveOptions {
  int degree = 3;
  int point_count = 4;
  int degree_index = 0, point_count_index = 0;  // option indices once added
  void AddTo(CRhinoGet& get);
  // After an option change that leaves PointCount not above Degree, the
  // option that was not changed follows (Degree + 1, or PointCount - 1).
  void FollowChange(int changed_index);
  // After any option change: PointCount raised to Degree + 1 when Degree is
  // not below it.
  void RaiseCount();
};

// Every captive of the control deformed as the control's grips stand now,
// drawn in the colour (previews of grip edits), until the pipeline reports
// an interruption.
void DrawCaptives(CRhinoDisplayPipeline& dp, const CRhinoObject* control, const ON_Color& color);

// The rebuild of a picked control to new degrees and point counts that
// captures its objects again (surface controls or control curves).
enum class RebuildKind { Surface, Curve };
CRhinoCommand::result MorphControlRebuild(const ShellCommand& command, const CRhinoCommandContext& context,
                                          RebuildKind kind);

// The straight controls along a base's normal through each picked object.
enum class StraightBase { SurfaceOrPolysurface, Surface };
CRhinoCommand::result StraightControlsOnBase(const ShellCommand& command, const CRhinoCommandContext& context,
                                             StraightBase base);

}  // namespace kit

#pragma GCC visibility pop
