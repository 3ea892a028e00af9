// The finger hole of an upright ring measured by test cylinders about the
// world Y axis, and the ring size of a radius.
//
//   kit::ProbeHit hole = kit::RingRadiusProbe(ring, kit::kInnerProbe, tolerance);
//   double size = kit::RingSizeFromRadius(hole.radius);   // 14.9 gives 51.4
#pragma once

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// One run of test cylinders: radius start + i * step for i = 0 .. steps - 1.
struct ProbeRun {
  double start;
  double step;
  int steps;
};
constexpr ProbeRun kInnerProbe{5.0, 0.1, 100};   // 5.0, 5.1, ..., 14.9
constexpr ProbeRun kOuterProbe{15.0, -0.1, 100};  // 15.0, 14.9, ..., 5.1

// What counts as a hit: any intersection curve, or only curves of an
// intersection that also reported success.
enum class ProbeHitRule { curves, success_and_curves };

struct ProbeHit {
  double radius = 0.0;  // the first radius that touched, else the last one tried
  bool hit = false;
  ON_3dPoint base;      // (0, ymin, 0): where the test cylinders stand
  double height = 0.0;  // the ring's Y extent, the cylinders' height
};

// The test cylinder of radius rho: about world Y, standing on (0, ymin, 0)
// and spanning exactly the ring's Y extent (its tight box). The radii are
// tried in the run's order and the first cylinder that meets the ring wins.
// Radii more than the tolerance short of the ring's nearest distance to the
// axis (a growing run) or beyond its farthest (a shrinking run), both
// bounded over what the faces keep, are not sectioned: the run starts at
// the first radius that can reach the ring. A cylinder within the
// tolerance of that distance touches the ring (a wall tangent to it along
// a circle gives no section curve) and wins. The ring is only read.
ProbeHit RingRadiusProbe(const ON_Brep& ring, const ProbeRun& run, double tolerance,
                         ProbeHitRule rule = ProbeHitRule::curves);

// The circle a probe uses at radius rho: centred at `base` in the plane
// y = base.y, starting on +X, its normal +Y.
ON_Circle ProbeCircle(const ON_3dPoint& base, double radius);

// The ring size whose inner radius is r: (r - 6) * 6 - 2.
double RingSizeFromRadius(double radius);

}  // namespace kit

#pragma GCC visibility pop
