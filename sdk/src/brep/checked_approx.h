// Private: B-spline forms of engine curves and surfaces that have none of
// their own (offsets, revolutions and extrusions of offsets, ...), optionally
// under an affine map: approximated at the engine's own parameters, then
// checked against the exact (mapped) geometry by dense sampling, off the
// knots. The layer's NURBS forms of such geometry and its stretches of it
// both come from here, at kApproximationRelativeTolerance of their size.
#pragma once

#include <cmath>

#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

namespace occt_bridge {

// The largest distance an approximated form may lie from the exact one: 1e-7
// of the size (box diagonal) of the piece it stands for.
constexpr double kApproximationRelativeTolerance = 1e-7;

// x -> m x + t, as rows of a 3 x 4 matrix.
struct Affine {
  double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

  gp_Pnt Point(const gp_Pnt& p) const {
    const double x = p.X(), y = p.Y(), z = p.Z();
    return gp_Pnt(m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3], m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3],
                  m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3]);
  }
  gp_Vec Vector(const gp_Vec& v) const {
    const double x = v.X(), y = v.Y(), z = v.Z();
    return gp_Vec(m[0][0] * x + m[0][1] * y + m[0][2] * z, m[1][0] * x + m[1][1] * y + m[1][2] * z,
                  m[2][0] * x + m[2][1] * y + m[2][2] * z);
  }
  double Determinant() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  }
  // The largest factor by which the map stretches a length.
  double Stretch() const {
    double v[3] = {1, 1, 1}, norm = 0;
    for (int it = 0; it < 60; it++) {
      double w[3], u[3];
      for (int r = 0; r < 3; r++) w[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
      for (int c = 0; c < 3; c++) u[c] = m[0][c] * w[0] + m[1][c] * w[1] + m[2][c] * w[2];
      const double n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      if (!(n > 0)) break;
      norm = n;
      for (int c = 0; c < 3; c++) v[c] = u[c] / n;
    }
    return std::sqrt(norm) * (1 + 1e-9);
  }
};

// The curve over [f, l] mapped by a, as a B-spline at the curve's own
// parameters lying within tol of it at every check sample; null when no
// approximation holds (or the range is not finite). The curve is unchanged.
Handle(Geom_BSplineCurve) ApproximateChecked(const Handle(Geom_Curve)& c, double f, double l, const Affine& a,
                                             double tol);
// The same for a surface over [u0, u1] x [v0, v1] (which may pass the
// surface's own bounds).
Handle(Geom_BSplineSurface) ApproximateChecked(const Handle(Geom_Surface)& s, double u0, double u1, double v0,
                                               double v1, const Affine& a, double tol);

// The diagonal of the box of a grid of points over the piece: its size for
// the tolerance (at most a little under the true box's). 0 when a point
// cannot be evaluated.
double SampledSize(const Handle(Geom_Curve)& c, double f, double l);
double SampledSize(const Handle(Geom_Surface)& s, double u0, double u1, double v0, double v1);

}  // namespace occt_bridge
