// The signed distance of the extrusion, dome and wall commands: typed, or
// picked on a straight axis through the curves' centre, with its live label;
// and the directions those axes follow.
//
//   kit::DistanceAxis axis = kit::DistanceAxis::Through(centre, u);
//   kit::PrepareAxisDistancePick(gp, axis);          // gp: the command's preview getter
//   double d = 0;
//   if (!kit::AxisDistancePick(gp, gp.GetPoint(), axis, &d)) return CRhinoCommand::nothing;
//   // in DynamicDraw(dp, P): kit::DrawAxisDistance(dp, axis, P, ON_Color(255, 255, 255));
#pragma once

#include <vector>

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// How far the axis reaches from the centre on either side.
constexpr double kAxisHalfLength = 1000.0;
// The label's text and the characters it keeps.
constexpr const wchar_t* kAxisDistanceFormat = L"movingdistance %f";
constexpr int kAxisDistanceCut = 20;

// The axis through the centre C along the unit direction u: forward end
// M = C + 1000 u, backward end N = C - 1000 u, the line from M to N.
struct DistanceAxis {
  ON_3dPoint centre, forward, backward;
  ON_3dVector direction;
  ON_Line line;
  static DistanceAxis Through(const ON_3dPoint& centre, const ON_3dVector& direction);
  // |P - C|, negative when P is nearer N than M (|P - M| > |P - N|).
  double PickedDistance(const ON_3dPoint& p) const;
  // The label's distance: as PickedDistance, also negative at equal
  // distances (the centre itself gives 0 either way).
  double LabelDistance(const ON_3dPoint& p) const;
};

// The getter constrained to the axis, typed numbers accepted.
void PrepareAxisDistancePick(CRhinoGetPoint& gp, const DistanceAxis& axis);
// The distance of a getter's result: a typed number as it is, a point by
// PickedDistance. False for any other result.
bool AxisDistancePick(const CRhinoGetPoint& gp, CRhinoGet::result r, const DistanceAxis& axis, double* d);
// "movingdistance %f" of the label distance at P, cut to 20 characters.
ON_wString AxisDistanceLabel(const DistanceAxis& axis, const ON_3dPoint& p);
// The preview's marks for cursor P: the label (CursorValueLabel: white,
// "System", height 24, 55 pixels left of and 20 above the cursor), the line
// from C to P in `line_color` (unset: the pipeline's colour; thickness 0,
// solid), and points at C and P.
void DrawAxisDistance(CRhinoDisplayPipeline& dp, const DistanceAxis& axis, const ON_3dPoint& p,
                      const ON_Color& line_color);

// The active view's construction-plane normal; false when there is no
// active view (nothing written).
bool ActiveCPlaneNormal(ON_3dVector* normal);
// A curve's own direction: its CurveMeanNormal when any of the three planes
// can be made, else the reversed construction-plane normal of the active
// view. False when neither is defined (no plane and no view).
bool CurveOwnNormal(const ON_Curve& curve, ON_3dVector* normal);
// The picked objects' curves (the document's) in pick order; false when
// one of them has no curve.
bool PickedCurves(const CRhinoGetObject& go, std::vector<const ON_Curve*>& curves);
// The mean of the curves' CurveSampleCentroid (100 samples each); null
// entries count in the divisor but add nothing. Unset for an empty list.
ON_3dPoint CurvesCentre(const std::vector<const ON_Curve*>& curves);

}  // namespace kit

#pragma GCC visibility pop
