// Volume integrals of a solid over its faces, by a quadrature whose error is
// estimated and held under a bound. Private to the layer.
#pragma once

#include <array>

#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

namespace brepvol {

// Integrals over the solid the faces bound, as they are oriented: the
// volume, the first moments (x, y, z) and the second moments (xx, yy, zz,
// xy, yz, zx), all about `origin`; `error`: the bound the volume's
// quadrature error was held under.
struct Moments {
  std::array<double, 10> m{};
  double error = 0;
  // The integral of the normal over the faces over the size squared: 0 on
  // a closed boundary; past rounding the faces leave a gap, and the
  // moments depend on the origin.
  double gap = 0;
};

// The moments of the shape's faces; false when a face has no curve in its
// parameters for an edge, the quadrature cannot meet its bound, or the
// engine fails. The volume's error stays within rel_tol x 1e-3 of the
// volume of the shape's box.
bool SolidMoments(const TopoDS_Shape& shape, const gp_Pnt& origin, double rel_tol, Moments& out);

}  // namespace brepvol
