/*
 * Builds a ring-size cylinder brep: a cylinder of height 200 whose radius comes from the ring
 * size, reversed in its first direction, optionally capped, and stood along world Y through the
 * origin.
 */
#include "kit/ring_size.h"

#include <cmath>
#include <memory>

namespace kit {

ON_Brep* RingSizeCylinder(double size, bool capped, double tolerance) {
  const double radius = RingSizeToRadius(size);
  // Zero, negative, NaN and infinite radii give no brep.
  if (!(radius > 0.0) || !std::isfinite(radius)) return nullptr;
  const ON_Circle circle(ON_3dPoint(0, 0, -100), radius);
  ON_NurbsSurface* srf = ON_NurbsSurface::New();
  if (!ON_Cylinder(circle, 200).GetNurbForm(*srf) || !srf->Reverse(0)) {
    delete srf;
    return nullptr;
  }
  std::unique_ptr<ON_Brep> brep(ON_Brep::Create(srf));
  delete srf;  // null when the brep took it over
  if (!brep) return nullptr;
  if (capped) {
    brep.reset(RhinoBrepCapPlanarHoles(brep.get(), tolerance));
    if (!brep) return nullptr;
  }
  // Rotating 90° about X takes the axis span z = -100..100 to y = 100..-100.
  brep->Transform(ON_Xform::RotationTransformation(ON_PI / 2, ON_3dVector(1, 0, 0), ON_3dPoint(0, 0, 0)));
  return brep.release();
}

}  // namespace kit
