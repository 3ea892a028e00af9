// Cubic interpolation at shared sites (see spline_fit.h).
#include "sweep/spline_fit.h"

#include <cmath>

#include <BSplCLib.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <math_Gauss.hxx>
#include <math_Matrix.hxx>
#include <math_Vector.hxx>

namespace spline_fit {

bool Solve(const std::vector<double>& a, int n, std::vector<std::vector<double>>& columns) {
  try {
    math_Matrix m(1, n, 1, n);
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) m(i + 1, j + 1) = a[(size_t)i * n + j];
    math_Gauss gauss(m, 1e-20);
    if (!gauss.IsDone()) return false;
    math_Vector b(1, n), x(1, n);
    for (std::vector<double>& col : columns) {
      for (int i = 0; i < n; i++) b(i + 1) = col[i];
      gauss.Solve(b, x);
      for (int i = 0; i < n; i++) {
        if (!std::isfinite(x(i + 1))) return false;
        col[i] = x(i + 1);
      }
    }
    return true;
  } catch (const Standard_Failure&) {
    return false;
  }
}

bool Interpolate(const std::vector<double>& sites, bool closed, double period,
                 std::vector<std::vector<double>>& columns, std::vector<double>& knots) {
  const int n = (int)sites.size();
  const int p = 3;
  if (n < (closed ? 3 : 4)) return false;
  for (int i = 1; i < n; i++)
    if (!(sites[i] > sites[i - 1])) return false;
  if (closed && !(sites[0] + period > sites[n - 1])) return false;
  std::vector<double> flat;  // full knot sequence
  if (closed) {
    // Knot i (from -p to n + p) is site i mod n, shifted by whole periods.
    for (int i = -p; i <= n + p; i++) {
      const int k = ((i % n) + n) % n;
      flat.push_back(sites[k] + std::floor((double)i / n) * period);
    }
  } else {
    for (int i = 0; i <= p; i++) flat.push_back(sites[0]);
    for (int j = 1; j <= n - p - 1; j++) flat.push_back((sites[j] + sites[j + 1] + sites[j + 2]) / 3.0);
    for (int i = 0; i <= p; i++) flat.push_back(sites[n - 1]);
  }
  try {
    TColStd_Array1OfReal fk(1, (int)flat.size());
    for (size_t i = 0; i < flat.size(); i++) fk((int)i + 1) = flat[i];
    // Row j: the basis functions at site j. Closed, function f belongs to
    // control value f mod n (the repeated ones at the end are the first).
    std::vector<double> a((size_t)n * n, 0.0);
    math_Matrix basis(1, 1, 1, p + 1);
    for (int j = 0; j < n; j++) {
      int first = 0;
      BSplCLib::EvalBsplineBasis(0, p + 1, fk, sites[j], first, basis);
      for (int k = 0; k <= p; k++) {
        const int f = first - 1 + k;
        const int c = closed ? f % n : f;
        if (c < 0 || c >= n) return false;
        a[(size_t)j * n + c] += basis(1, k + 1);
      }
    }
    if (!Solve(a, n, columns)) return false;
  } catch (const Standard_Failure&) {
    return false;
  }
  if (closed)
    for (std::vector<double>& col : columns)
      for (int i = 0; i < p; i++) col.push_back(col[i]);
  knots.assign(flat.begin() + 1, flat.end() - 1);
  return true;
}

}  // namespace spline_fit
