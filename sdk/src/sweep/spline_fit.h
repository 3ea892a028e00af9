// Cubic interpolation of several values at shared sites, the common core of
// curves through points and of skinned sweeps.
#pragma once

#include <vector>

namespace spline_fit {

// Replaces each column (one value per site) by the control values of the
// cubic through it; sites increase. Open: clamped, knots averaged from the
// sites (at least four sites), one control value per site. Closed:
// periodic with knots at the sites and the given period (at least three
// sites, all within one period); the first three control values repeat at
// the end, as the layer lays out periodic curves. `knots` receives the
// layer's knots (the full sequence without its two ends). False when the
// system cannot be solved.
bool Interpolate(const std::vector<double>& sites, bool closed, double period,
                 std::vector<std::vector<double>>& columns, std::vector<double>& knots);

// Solves A X = B for several right-hand sides (each column n values).
bool Solve(const std::vector<double>& a, int n, std::vector<std::vector<double>>& columns);

}  // namespace spline_fit
