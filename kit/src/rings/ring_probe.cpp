#include "kit/rings/ring_probe.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace kit {

namespace {

// Nearest and farthest distance from the Y axis of a box's XZ rectangle.
void AxisDistanceRange(const ON_BoundingBox& box, double* near, double* far) {
  const double nx = (box.m_min.x > 0) ? box.m_min.x : (box.m_max.x < 0 ? -box.m_max.x : 0.0);
  const double nz = (box.m_min.z > 0) ? box.m_min.z : (box.m_max.z < 0 ? -box.m_max.z : 0.0);
  const double fx = std::max(std::fabs(box.m_min.x), std::fabs(box.m_max.x));
  const double fz = std::max(std::fabs(box.m_min.z), std::fabs(box.m_max.z));
  *near = std::hypot(nx, nz);
  *far = std::hypot(fx, fz);
}

}  // namespace

ON_Circle ProbeCircle(const ON_3dPoint& base, double radius) {
  ON_Circle circle(base, radius);
  circle.Rotate(ON_PI / 2.0, ON_3dVector(1, 0, 0), base);
  circle.Reverse();
  return circle;
}

ProbeHit RingRadiusProbe(const ON_Brep& ring, const ProbeRun& run, double tolerance, ProbeHitRule rule) {
  ProbeHit out;
  ON_BoundingBox box;
  ring.GetTightBoundingBox(box, false, nullptr);
  out.base = ON_3dPoint(0, box.m_min.y, 0);
  out.height = box.IsValid() ? box.m_max.y - box.m_min.y : 0.0;
  out.radius = run.start + (run.steps - 1) * run.step;
  if (!box.IsValid() || run.steps < 1) return out;
  double near = 0, far = 0;
  AxisDistanceRange(box, &near, &far);
  const double slack = std::max(tolerance, 0.0);
  for (int i = 0; i < run.steps; i++) {
    const double rho = run.start + i * run.step;
    if (rho < near - slack || rho > far + slack) continue;  // cannot reach the ring
    ON_Cylinder cylinder(ProbeCircle(out.base, rho), out.height);
    ON_NurbsSurface surface;
    if (!cylinder.GetNurbForm(surface)) continue;
    std::unique_ptr<ON_Brep> test(surface.BrepForm());
    if (!test) continue;
    ON_SimpleArray<ON_Curve*> curves;
    const bool ok = RhinoIntersectBreps(ring, *test, tolerance, curves, nullptr);
    const bool hit = curves.Count() > 0 && (ok || rule == ProbeHitRule::curves);
    for (int k = 0; k < curves.Count(); k++) delete curves[k];
    if (hit) {
      out.radius = rho;
      out.hit = true;
      return out;
    }
  }
  return out;
}

double RingSizeFromRadius(double radius) { return (radius - 6.0) * 6.0 - 2.0; }

}  // namespace kit
