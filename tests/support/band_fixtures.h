// A ring band closed in u as the ring makers build it, for the offset tests
// and bench/sketherk_bench.cpp, and the clamped knots of cubic nets (header
// only, no test framework).
//
//   const ON_NurbsSurface band = bfx::PeriodicBand(12, 9.4, 1.5);
//   s.m_knot[0] = bfx::ClampedCubicKnots(100);
#pragma once

#include <cmath>
#include <vector>

#include "on_geometry.h"

namespace bfx {

// Clamped uniform cubic knots for n control points (layer layout: n + 2
// values, 0 and n - 3 three times each).
inline std::vector<double> ClampedCubicKnots(int n) {
  std::vector<double> k = {0, 0};
  for (int i = 0; i <= n - 3; i++) k.push_back(i);
  k.push_back(n - 3);
  k.push_back(n - 3);
  return k;
}

// A periodic cubic round the world Y axis (n distinct control points at
// `radius` in the XZ plane, uniform knots), straight across from
// y = -half_width to y = half_width: every v-iso is the same closed curve
// moved along Y.
inline ON_NurbsSurface PeriodicBand(int n, double radius, double half_width) {
  ON_NurbsSurface s(3, false, 4, 2, n + 3, 2);
  s.m_knot[0].clear();
  for (int i = 0; i < n + 5; i++) s.m_knot[0].push_back(i - 2.0);
  s.m_knot[1] = {0, 1};
  for (int i = 0; i < n + 3; i++)
    for (int j = 0; j < 2; j++) {
      const double a = 2.0 * ON_PI * (i % n) / n;
      s.SetCV(i, j, ON_3dPoint(radius * std::cos(a), j ? half_width : -half_width, radius * std::sin(a)));
    }
  return s;
}

}  // namespace bfx
