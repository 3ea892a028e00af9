/*
 * Lets a point getter pick a signed distance along a line through a centre, by a click constrained
 * to the line or a typed number, and draws the line and its label while dragging.
 * PrepareAxisDistancePick must run before the get, and AxisDistancePick reads its result
 * afterwards. The other helpers find a normal for a curve and average the centres of picked
 * curves.
 */
#include "kit/sweeps/axis_distance_pick.h"

#include "kit/grips/curve_centres.h"
#include "kit/transforms/drag.h"

namespace kit {

namespace {
constexpr unsigned int kSolidPattern = 0xFFFFFFFF;  // all 32 pattern bits set
}

DistanceAxis DistanceAxis::Through(const ON_3dPoint& centre, const ON_3dVector& direction) {
  DistanceAxis a;
  a.centre = centre;
  a.direction = direction;
  a.forward = centre + direction * kAxisHalfLength;
  a.backward = centre - direction * kAxisHalfLength;
  // The line spans kAxisHalfLength on each side of the centre, so clicks are held within that
  // length.
  a.line = ON_Line(a.forward, a.backward);
  return a;
}

double DistanceAxis::PickedDistance(const ON_3dPoint& p) const {
  const double d = p.DistanceTo(centre);
  // A point nearer the backward end is negative, e.g. direction (0,0,1) and p = (0,0,-2) give -2;
  // a tie stays positive here.
  return p.DistanceTo(forward) > p.DistanceTo(backward) ? -d : d;
}

double DistanceAxis::LabelDistance(const ON_3dPoint& p) const {
  const double d = p.DistanceTo(centre);
  // Unlike PickedDistance, a tie is labelled negative.
  return p.DistanceTo(forward) >= p.DistanceTo(backward) ? -d : d;
}

void PrepareAxisDistancePick(CRhinoGetPoint& gp, const DistanceAxis& axis) {
  gp.Constrain(axis.line);
  gp.AcceptNumber(true, true);
}

bool AxisDistancePick(const CRhinoGetPoint& gp, CRhinoGet::result r, const DistanceAxis& axis, double* d) {
  if (r == CRhinoGet::number) {
    *d = gp.Number();
    return true;
  }
  if (r == CRhinoGet::point) {
    *d = axis.PickedDistance(gp.Point());
    return true;
  }
  // Any other result leaves *d unchanged.
  return false;
}

ON_wString AxisDistanceLabel(const DistanceAxis& axis, const ON_3dPoint& p) {
  return FormatValueLabel(kAxisDistanceFormat, axis.LabelDistance(p), kAxisDistanceCut);
}

void DrawAxisDistance(CRhinoDisplayPipeline& dp, const DistanceAxis& axis, const ON_3dPoint& p,
                      const ON_Color& line_color) {
  CursorValueLabel(dp, p, AxisDistanceLabel(axis, p));
  dp.DrawLine(axis.centre, p, line_color, 0, kSolidPattern);
  dp.DrawPoint(axis.centre);
  dp.DrawPoint(p);
}

bool ActiveCPlaneNormal(ON_3dVector* normal) {
  CRhinoView* view = RhinoApp().ActiveView();
  if (!view) return false;
  *normal = view->ActiveViewport().ConstructionPlane().zaxis;
  return true;
}

bool CurveOwnNormal(const ON_Curve& curve, ON_3dVector* normal) {
  const MeanNormal mn = CurveMeanNormal(curve);
  // If the mean normal is unusable or zero, the reversed active CPlane z axis is used instead.
  if (mn.Usable(NormalPolicy::Any) && !mn.normal.IsZero()) {
    *normal = mn.normal;
    return true;
  }
  ON_3dVector cplane;
  if (!ActiveCPlaneNormal(&cplane)) return false;
  *normal = -cplane;
  return true;
}

bool PickedCurves(const CRhinoGetObject& go, std::vector<const ON_Curve*>& curves) {
  curves.clear();
  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Curve* curve = go.Object(i).Curve();
    // A non-curve object fails the whole pick, leaving the curves gathered before it in the
    // vector.
    if (!curve) return false;
    curves.push_back(curve);
  }
  return true;
}

ON_3dPoint CurvesCentre(const std::vector<const ON_Curve*>& curves) {
  if (curves.empty()) return ON_3dPoint::UnsetPoint;
  ON_3dVector sum(0, 0, 0);
  for (const ON_Curve* c : curves)
    if (c) sum = sum + ON_3dVector(CurveSampleCentroid(*c, CentroidForm::HundredSample));
  // The result is the mean of the curves' 100-sample centroids.
  return ON_3dPoint(sum.x, sum.y, sum.z) / (double)curves.size();
}

}  // namespace kit
