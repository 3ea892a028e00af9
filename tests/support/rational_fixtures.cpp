/*
 * Makes rational quadratic circles, cylinders and tori from one table of seven unit control points
 * and their weights. The table is scaled by the radius, placed with the frame's axes, and stored
 * as homogeneous points (x w, y w, z w, w). Frame builds the placement plane from a normal.
 * HumpCurve builds one clamped cubic span, either with steeply growing weights or with all weights
 * 1.
 */
#include "rational_fixtures.h"

#include <cmath>
#include <vector>

namespace wfx {

namespace {

// Three arcs, each with two CVs of its own, plus a closing point that repeats the first: 3 * 2 + 1
// = 7.
constexpr int kThirdsPoints = 7;

// Control point k of the unit ThirdsCircle in plane coordinates (the last
// one exactly the first), and its weight.
ON_2dPoint UnitPoint(int k) {
  // Example: k = 1 gives 60 degrees at distance 2, so (1, 1.732); k = 6 wraps to angle 0 at
  // distance 1, which is exactly CV 0.
  const double a = (k % 6) * ON_PI / 3.0, d = k % 2 ? 2.0 : 1.0;
  return ON_2dPoint(d * std::cos(a), d * std::sin(a));
}
double UnitWeight(int k) { return k % 2 ? 0.5 : 1.0; }

// Eight knots = order 3 + 7 CVs - 2; each doubled interior knot makes every arc its own span.
void ThirdsKnots(std::vector<double>& knots) { knots = {0, 0, 1, 1, 2, 2, 3, 3}; }

ON_3dPoint At(const ON_Plane& f, double x, double y, double z) {
  return f.origin + x * f.xaxis + y * f.yaxis + z * f.zaxis;
}

ON_4dPoint Weighted(const ON_3dPoint& p, double w) { return ON_4dPoint(p.x * w, p.y * w, p.z * w, w); }

}  // namespace

ON_NurbsCurve ThirdsCircle(const ON_Plane& frame, double r) {
  ON_NurbsCurve c(3, true, 3, kThirdsPoints);
  ThirdsKnots(c.m_knot);
  for (int k = 0; k < kThirdsPoints; k++) {
    const ON_2dPoint u = UnitPoint(k);
    c.SetCV(k, Weighted(At(frame, r * u.x, r * u.y, 0), UnitWeight(k)));
  }
  return c;
}

ON_NurbsSurface ThirdsCylinder(const ON_Plane& frame, double r, double h) {
  ON_NurbsSurface s(3, true, 3, 2, kThirdsPoints, 2);
  ThirdsKnots(s.m_knot[0]);
  s.m_knot[1] = {0, h};
  for (int i = 0; i < kThirdsPoints; i++)
    for (int j = 0; j < 2; j++) {
      const ON_2dPoint u = UnitPoint(i);
      s.SetCV(i, j, Weighted(At(frame, r * u.x, r * u.y, j * h), UnitWeight(i)));
    }
  return s;
}

ON_NurbsSurface ThirdsTorus(const ON_Plane& frame, double R, double r) {
  ON_NurbsSurface s(3, true, 3, 3, kThirdsPoints, kThirdsPoints);
  ThirdsKnots(s.m_knot[0]);
  ThirdsKnots(s.m_knot[1]);
  for (int i = 0; i < kThirdsPoints; i++)
    for (int j = 0; j < kThirdsPoints; j++) {
      const ON_2dPoint a = UnitPoint(i), b = UnitPoint(j);
      // b.x moves the point in or out from the spine, and b.y lifts it along the frame's z axis.
      const double radial = R + r * b.x;
      s.SetCV(i, j, Weighted(At(frame, radial * a.x, radial * a.y, r * b.y), UnitWeight(i) * UnitWeight(j)));
    }
  return s;
}

ON_Plane Frame(const ON_3dPoint& origin, const ON_3dVector& normal) {
  ON_3dVector z = normal;
  z.Unitize();
  // World X has its component along z removed; for normal (0,0,1), x = (1,0,0) and y = z x x =
  // (0,1,0).
  ON_3dVector x = ON_3dVector(1, 0, 0) - (ON_3dVector(1, 0, 0) * z) * z;
  x.Unitize();
  return ON_Plane(origin, x, ON_CrossProduct(z, x));
}

ON_NurbsCurve HumpCurve(bool weighted) {
  const ON_3dPoint p[4] = {{0, 0, 0}, {3, 6, 0}, {7, -3, 0}, {10, 1, 0}};
  ON_NurbsCurve nc(3, weighted, 4, 4);
  for (int i = 0; i < 4; i++) {
    // Weights 50^i give 1, 50, 2500 and 125000; the stored point is p * w with weight w.
    const double w = weighted ? std::pow(50.0, i) : 1.0;
    nc.SetCV(i, ON_4dPoint(p[i].x * w, p[i].y * w, 0, w));
  }
  // Knots 0,0,0,1,1,1 (6 = 4 + 4 - 2) clamp the single span to [0, 1].
  for (int k = 0; k < 6; k++) nc.SetKnot(k, k < 3 ? 0.0 : 1.0);
  return nc;
}

}  // namespace wfx
