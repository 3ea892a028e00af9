/*
 * Adds a sphere as a NURBS surface, returning null for a non-positive or non-finite radius, an
 * invalid centre or a failed conversion.
 */
#include "kit/stones/stone_spheres.h"

#include <cmath>

namespace kit {

CRhinoObject* AddStoneSphere(CRhinoDoc& doc, const ON_3dPoint& center, double radius) {
  if (!(radius > 0) || !std::isfinite(radius) || !center.IsValid()) return nullptr;
  const ON_Sphere sphere(center, radius);
  ON_NurbsSurface ns;
  if (!sphere.GetNurbForm(ns) || !ns.IsValid()) return nullptr;
  return doc.AddSurfaceObject(ns);
}

}  // namespace kit
