/*
 * Builds NURBS test surfaces and curves by filling knot vectors and control points directly. Each
 * periodic direction uses PeriodicKnots and repeats its first three control points at the end,
 * with the index taken modulo the distinct count, so the cubic closes smoothly. Tube2 and Tube10T
 * start from Tube10 and change it.
 */
#include "row_fixtures.h"

#include <cmath>
#include <vector>

namespace rfx {

namespace {

// Uniform unclamped knots of a periodic cubic with n distinct points.
std::vector<double> PeriodicKnots(int distinct) {
  std::vector<double> k;
  // With 10 distinct points this gives knots -2 to 12, which is 15 values; that equals order 4
  // plus the 13 control points, minus 2.
  for (int i = 0; i < distinct + 5; i++) k.push_back(i - 2.0);
  return k;
}

ON_3dPoint RoundPoint(double x, int l) {
  // l % 10 makes rows 10, 11 and 12 repeat rows 0, 1 and 2, which wraps the periodic direction;
  // each step is 36 degrees.
  const double a = 36.0 * (l % 10) * ON_PI / 180.0;
  return ON_3dPoint(x, 5.0 * std::cos(a), 5.0 * std::sin(a));
}

}  // namespace

ON_NurbsSurface Tube10() {
  ON_NurbsSurface s(3, false, 4, 4, 6, 13);
  // Clamped knots for 6 control points of order 4: 8 values with both ends tripled, giving the
  // domain [0, 3].
  s.m_knot[0] = {0, 0, 0, 1, 2, 3, 3, 3};
  s.m_knot[1] = PeriodicKnots(10);
  for (int i = 0; i < 6; i++)
    for (int l = 0; l < 13; l++) s.SetCV(i, l, RoundPoint(2.0 * i, l));
  return s;
}

ON_NurbsSurface Tube2() {
  ON_NurbsSurface s = Tube10();
  for (int l = 0; l < 13; l++) {
    ON_3dPoint p = RoundPoint(4.0, l);
    // Only x changes: row 2 waves along X by 0.5 times the cosine of the same angle, while y and z
    // stay on the radius-5 circle.
    p.x = 4.0 + 0.5 * std::cos(36.0 * (l % 10) * ON_PI / 180.0);
    s.SetCV(2, l, p);
  }
  return s;
}

ON_NurbsSurface Tube10T() {
  ON_NurbsSurface s = Tube10();
  s.Transpose();
  return s;
}

ON_NurbsSurface Ring() {
  const int nu = 12, nv = 8;
  ON_NurbsSurface s(3, false, 4, 4, nu + 3, nv + 3);
  s.m_knot[0] = PeriodicKnots(nu);
  s.m_knot[1] = PeriodicKnots(nv);
  for (int i = 0; i < nu + 3; i++)
    for (int j = 0; j < nv + 3; j++) {
      // i % nu and j % nv repeat the first three rows in each direction, which closes both
      // periodic directions.
      const double th = 2.0 * ON_PI * (i % nu) / nu, ph = 2.0 * ON_PI * (j % nv) / nv;
      const double rr = 10.0 + 1.5 * std::cos(ph);
      s.SetCV(i, j, ON_3dPoint(rr * std::cos(th), 1.5 * std::sin(ph), rr * std::sin(th)));
    }
  return s;
}

ON_NurbsCurve Segment(const ON_3dPoint& a, const ON_3dPoint& b) {
  ON_NurbsCurve c(3, false, 2, 2);
  c.m_knot = {0, 1};
  c.SetCV(0, a);
  c.SetCV(1, b);
  return c;
}

ON_NurbsCurve CircleXY(double r, int points) {
  ON_NurbsCurve c(3, false, 4, points + 3);
  c.m_knot = PeriodicKnots(points);
  for (int i = 0; i < points + 3; i++) {
    const double a = 2.0 * ON_PI * (i % points) / points;
    c.SetCV(i, ON_3dPoint(r * std::cos(a), r * std::sin(a), 0));
  }
  return c;
}

}  // namespace rfx
