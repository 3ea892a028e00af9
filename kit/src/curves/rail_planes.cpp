// Construction planes across sweep rails.
#include "kit/curves/rail_planes.h"

namespace kit {

// result is left unchanged when the closest point cannot be found.
bool RailPointNear(const ON_Curve& rail, const ON_3dPoint& p, RailPoint* result) {
  double t = 0.0;
  if (!result || !rail.GetClosestPoint(p, &t)) return false;
  result->t = t;
  result->point = rail.PointAt(t);
  result->tangent = rail.TangentAt(t);
  return true;
}

// Combines the tangents in whichever sense makes them longer. For t1 = (1,0,0) and t2 = (−1,0,0)
// the sum is shorter than t1, so the result is t1 − t2 = (2,0,0). For equal lengths it returns t1.
ON_3dVector MeanRailDirection(const ON_3dVector& t1, const ON_3dVector& t2) {
  const double sum = (t1 + t2).Length(), first = t1.Length();
  if (sum > first) return t1 + t2;
  if (sum < first) return t1 - t2;
  return t1;
}

ON_3dVector AddRailTangent(const ON_3dVector& n, const ON_3dVector& t) {
  return (n + t).Length() < n.Length() ? n - t : n + t;
}

ON_Plane TwoRailPlane(const ON_3dPoint& p1, const ON_3dPoint& p2, ON_3dVector t) {
  const ON_3dVector across = p2 - p1;
  // t is turned a quarter turn about the across direction before spanning the plane at p1.
  t.Rotate(ON_PI / 2.0, across);
  return ON_Plane(p1, across, t);
}

bool PushViewConstructionPlane(const ON_Plane& plane) {
  CRhinoView* view = RhinoApp().ActiveView();
  // Fails without an active view or for an invalid or non-finite plane. Pushing keeps the other
  // construction-plane settings and lets the previous plane be restored.
  if (!view || !plane.IsValid() || !ON_IsFinitePlane(plane)) return false;
  CRhinoViewport& vp = view->ActiveViewport();
  ON_3dmConstructionPlane cplane;
  vp.GetConstructionPlane(cplane);
  cplane.m_plane = plane;
  if (!vp.PushConstructionPlane(cplane)) return false;
  view->Redraw();
  return true;
}

}  // namespace kit
