// Control nets of clamped NURBS curves and surfaces in homogeneous form, with
// the exact edits that merging two surfaces needs: reversal, affine
// reparameterisation, knot insertion, degree elevation and joining.
//
// Knots use the library's layout (order + cv_count - 2 values, no extra end
// knots). Only clamped nets are handled: the first and the last knot value
// appear order - 1 times.
#pragma once

#include <array>
#include <vector>

#include "on_geometry.h"

namespace gnet {

using HPoint = std::array<double, 4>;  // x*w, y*w, z*w, w

// One direction of B-spline data with a list of homogeneous points.
struct Row {
  int order = 0;
  std::vector<double> knot;
  std::vector<HPoint> cv;
  int Count() const { return (int)cv.size(); }
  double Start() const { return knot[order - 2]; }
  double End() const { return knot[Count() - 1]; }
};

bool IsClamped(int order, int count, const std::vector<double>& knot);

// Curve edits (the knot vector and the points change together).
void Reverse(Row& r);
void Reparameterize(Row& r, double t0, double t1);  // affine onto [t0, t1]
bool InsertKnot(Row& r, double t);                  // one more knot at t (inside the domain)
bool ElevateDegree(Row& r, int new_order);          // exact; interior knots end with full multiplicity
// Knots of b missing from a (by multiplicity), inserted into a.
bool RefineTo(Row& a, const std::vector<double>& union_knots);
std::vector<double> KnotUnion(const std::vector<double>& a, const std::vector<double>& b, double tol);

// A surface: cv[i * count[1] + j], i along u (direction 0), j along v.
struct Net {
  int order[2] = {0, 0};
  int count[2] = {0, 0};
  std::vector<double> knot[2];
  std::vector<HPoint> cv;
  HPoint& At(int i, int j) { return cv[(size_t)i * count[1] + j]; }
  const HPoint& At(int i, int j) const { return cv[(size_t)i * count[1] + j]; }
  bool Valid() const;
};

bool FromSurface(const ON_Surface& srf, Net& net);  // its NURBS form, homogeneous
bool ToSurface(const Net& net, ON_NurbsSurface& ns);

// Direction edits applied to every row of the net.
void Transpose(Net& n);
void ReverseDir(Net& n, int dir);
void ReparameterizeDir(Net& n, int dir, double t0, double t1);
bool InsertKnotDir(Net& n, int dir, double t);
bool ElevateDegreeDir(Net& n, int dir, int new_order);
bool RefineDir(Net& n, int dir, const std::vector<double>& union_knots);

// Row of the net along direction `dir` at the index `k` of the other
// direction (dir 0: the points (i, k); dir 1: the points (k, j)).
Row BoundaryRow(const Net& n, int dir, int k);

inline ON_3dPoint Euclid(const HPoint& h) {
  const double w = h[3] != 0.0 ? h[3] : 1.0;
  return ON_3dPoint(h[0] / w, h[1] / w, h[2] / w);
}
inline HPoint Homog(const ON_3dPoint& p, double w) { return {p.x * w, p.y * w, p.z * w, w}; }

}  // namespace gnet
