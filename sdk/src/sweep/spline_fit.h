// Global B-spline interpolation of several values at shared sites, in any
// degree, on one banded solver: the common core of curves through points,
// of skinned sweeps and of least-squares rebuilds.
#pragma once

#include <vector>

namespace spline_fit {

// Linear system whose rows are short runs of columns: row i holds the
// values of columns first[i] .. first[i] + size - 1 (every other entry is
// zero). Rows of an open interpolation or fit start at non-decreasing
// columns; the last `wrapped` rows may start anywhere (a periodic system).
struct BandedRows {
  int n = 0;
  std::vector<int> first;
  std::vector<std::vector<double>> values;
  int wrapped = 0;
};

// Solves A X = B in place for each column of B (n values each), by Gaussian
// elimination with partial pivoting over the rows that reach the column, so
// that the work grows with n times the band's width. False when singular or
// not finite. `rows` is consumed.
bool SolveBanded(BandedRows& rows, std::vector<std::vector<double>>& columns);

// Solves the symmetric positive definite banded system (row i holds columns
// i - half_width .. i + half_width in band[i * (2 * half_width + 1)]) by a
// banded Cholesky factorisation (only the lower half, columns i - half_width
// .. i, is read); false when not positive definite.
bool SolveSymmetricBanded(int n, int half_width, std::vector<double>& band, std::vector<std::vector<double>>& columns);

// Optional end derivatives of an open interpolation, one value per column.
struct EndDerivatives {
  const std::vector<double>* start = nullptr;
  const std::vector<double>* end = nullptr;
};

// Replaces each column (one value per site) by the control values of the
// curve of the degree through it; sites increase. Open: clamped, knots
// averaged from the sites (at least degree + 1 sites), one control value
// per site plus one per given end derivative. Closed: periodic with the
// given period (at least three sites, all within one period), knots at the
// sites for odd degrees and half-way between them for even ones; the first
// `degree` control values repeat at the end, as the layer lays out periodic
// curves. `knots` receives the layer's knots (the full sequence without its
// two ends). False when the system cannot be solved.
bool Interpolate(int degree, const std::vector<double>& sites, bool closed, double period,
                 std::vector<std::vector<double>>& columns, std::vector<double>& knots,
                 const EndDerivatives& derivatives = EndDerivatives());

// The cubic as the sweeps and the periodic curves through points have always
// had it (a dense solve of the same system: their seams stay bit for bit).
// Open needs at least four sites, closed three.
bool Interpolate(const std::vector<double>& sites, bool closed, double period,
                 std::vector<std::vector<double>>& columns, std::vector<double>& knots);

// Solves A X = B for several right-hand sides (each column n values).
bool Solve(const std::vector<double>& a, int n, std::vector<std::vector<double>>& columns);

}  // namespace spline_fit
