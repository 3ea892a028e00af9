// Global B-spline interpolation on one banded solver (see spline_fit.h).
#include "sweep/spline_fit.h"

#include <algorithm>
#include <cmath>

#include <BSplCLib.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <math_Gauss.hxx>
#include <math_Matrix.hxx>
#include <math_Vector.hxx>

#include "geometry/on_nurbs_math.h"

namespace spline_fit {

// Dense counterpart of the banded solvers. It copies the row-major n×n matrix a into a 1-based
// OCCT matrix and factors it once with math_Gauss, where pivots below 1e-20 count as singular.
// That factorisation is reused for every right-hand side, each column being overwritten by its
// solution. A failed factorisation, a non-finite solution or an OCCT exception gives false;
// columns handled before the failure keep their new values.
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

bool SolveBanded(BandedRows& rows, std::vector<std::vector<double>>& columns) {
  const int n = rows.n;
  // An empty system, or runs and columns that do not hold n entries each, give false before
  // anything is changed.
  if (n <= 0 || (int)rows.first.size() != n || (int)rows.values.size() != n) return false;
  for (const std::vector<double>& col : columns)
    if ((int)col.size() != n) return false;
  // Rows from index tail on are the wrapped ones. A wrapped count above n is clamped, so then
  // every row counts as wrapped and is scanned in full.
  const int tail = n - std::min(std::max(rows.wrapped, 0), n);
  // Entry (i, c) of the current matrix: the stored value when c lies in row i's run, zero
  // otherwise.
  auto value = [&](int i, int c) {
    const int o = c - rows.first[i];
    return o >= 0 && o < (int)rows.values[i].size() ? rows.values[i][(size_t)o] : 0.0;
  };
  // Rows that may reach column k: the banded run from k while their first
  // column is at most k, then every wrapped row.
  std::vector<int> reach;
  // Collects into reach the rows from `from` on that have a nonzero in column k. Banded rows start
  // at non-decreasing columns, so the first one starting past k ends the banded scan and jumps to
  // tail. With tail 5 and first {0, 0, 1, 2, 3}, gather(1, 1) checks rows 1 and 2, meets row 3
  // (first 2), sets i to 4, and the loop goes on at row 5.
  auto gather = [&](int k, int from) {
    reach.clear();
    for (int i = from; i < n; i++) {
      if (i < tail && rows.first[i] > k) {
        i = std::max(i, tail) - 1;
        continue;
      }
      if (value(i, k) != 0.0) reach.push_back(i);
    }
  };
  for (int k = 0; k < n; k++) {
    gather(k, k);
    // Partial pivoting takes the largest magnitude in column k among the rows that reach it.
    // Finding none means the column is all zero and the system singular.
    int pivot = -1;
    double best = 0.0;
    for (int i : reach)
      if (std::fabs(value(i, k)) > best) best = std::fabs(value(i, k)), pivot = i;
    if (pivot < 0 || !std::isfinite(best)) return false;
    // The pivot row becomes row k. Its run and its right-hand side entries move with it, so each
    // equation stays whole.
    if (pivot != k) {
      std::swap(rows.first[k], rows.first[pivot]);
      std::swap(rows.values[k], rows.values[pivot]);
      for (std::vector<double>& col : columns) std::swap(col[k], col[pivot]);
    }
    // Drop the pivot row's entries left of k (they are zero by now).
    if (rows.first[k] < k) {
      std::vector<double>& v = rows.values[k];
      const int cut = std::min((int)v.size(), k - rows.first[k]);
      v.erase(v.begin(), v.begin() + cut);
      rows.first[k] = k;
    }
    const std::vector<double>& pv = rows.values[k];
    // last is the pivot row's last stored column. p is its diagonal, nonzero because it was the
    // largest magnitude found.
    const int last = k + (int)pv.size() - 1;
    const double p = pv[0];
    // Eliminate column k from every later row that still reaches it.
    gather(k, k + 1);
    for (int i : reach) {
      const double f = value(i, k) / p;
      std::vector<double>& v = rows.values[i];
      int& first = rows.first[i];
      // A row ending before the pivot row grows with zeros up to column last, the fill-in that
      // elimination can create. A row holding columns 2..4, eliminated by a pivot row holding
      // 2..6, grows to 2..6.
      if (first + (int)v.size() - 1 < last) v.resize((size_t)(last - first + 1), 0.0);
      for (int c = k; c <= last; c++) v[(size_t)(c - first)] -= f * pv[(size_t)(c - k)];
      for (std::vector<double>& col : columns) col[i] -= f * col[k];
      // Column k is now zero and every column before it was already cleared, so the run restarts
      // at k + 1. first <= k here because value(i, k) was nonzero, so at least one entry is cut.
      const int cut = k + 1 - first;
      v.erase(v.begin(), v.begin() + cut);
      first = k + 1;
    }
  }
  // Back substitution runs per column. Row k is upper triangular, its diagonal at values[k][0],
  // and it reaches at most column k + size - 1, clipped at n.
  for (std::vector<double>& col : columns) {
    for (int k = n - 1; k >= 0; k--) {
      const std::vector<double>& v = rows.values[k];
      double s = col[k];
      for (int c = k + 1; c < k + (int)v.size() && c < n; c++) s -= v[(size_t)(c - k)] * col[c];
      col[k] = s / v[0];
      if (!std::isfinite(col[k])) return false;
    }
  }
  return true;
}

// Factors the band in place, overwriting its lower half with L, then solves L y = b and L^T x = y
// for each column. False on a diagonal that is not positive or on a non-finite solution.
bool SolveSymmetricBanded(int n, int half_width, std::vector<double>& band, std::vector<std::vector<double>>& columns) {
  const int w = half_width, width = 2 * w + 1;
  if (n <= 0 || w < 0 || (int)band.size() != n * width) return false;
  for (const std::vector<double>& col : columns)
    if ((int)col.size() != n) return false;
  // row(i)[j] is the entry (i, j), |i - j| <= w.
  double* const data = band.data();
  // row(i) points at offset i * (width - 1) + w, so row(i)[j] lands at i * width + w + (j - i),
  // inside row i's slot. With w = 1, row(2)[1] is band[6], the first of row 2's three entries.
  auto row = [&](int i) { return data + (size_t)i * (width - 1) + w; };
  // Lower factor L (L L^T = A) kept in the lower half of the band.
  for (int i = 0; i < n; i++) {
    double* ri = row(i);
    const int k0 = std::max(0, i - w);
    // This is Cholesky within the band: L(i, j) = (A(i, j) - sum of L(i, k) L(j, k)) / L(j, j),
    // with k from max(0, i - w). L is zero outside the band, so no sum leaves it.
    for (int j = k0; j <= i; j++) {
      const double* rj = row(j);
      double s = ri[j];
      for (int k = k0; k < j; k++) s -= ri[k] * rj[k];
      if (i == j) {
        // A zero, negative or NaN value under the root means A is not positive definite.
        if (!(s > 0.0) || !std::isfinite(s)) return false;
        ri[i] = std::sqrt(s);
      } else {
        ri[j] = s / rj[j];
      }
    }
  }
  // The columns a few at a time, row by row: their substitutions are
  // independent chains that overlap.
  constexpr int kGroup = 4;
  for (size_t g = 0; g < columns.size(); g += kGroup) {
    const int count = (int)std::min<size_t>(kGroup, columns.size() - g);
    double* col[kGroup];
    for (int e = 0; e < count; e++) col[e] = columns[g + (size_t)e].data();
    // Forward substitution with L, where row i reaches back at most w columns.
    for (int i = 0; i < n; i++) {
      const double* ri = row(i);
      const int k0 = std::max(0, i - w);
      for (int e = 0; e < count; e++) {
        double s = col[e][i];
        for (int k = k0; k < i; k++) s -= ri[k] * col[e][k];
        col[e][i] = s / ri[i];
      }
    }
    // Back substitution with L^T. Its row i is column i of L, read as row(k)[i] for the at most w
    // rows below i.
    for (int i = n - 1; i >= 0; i--) {
      const int k1 = std::min(n - 1, i + w);
      for (int e = 0; e < count; e++) {
        double s = col[e][i];
        for (int k = i + 1; k <= k1; k++) s -= row(k)[i] * col[e][k];
        col[e][i] = s / row(i)[i];
        if (!std::isfinite(col[e][i])) return false;
      }
    }
  }
  return true;
}

namespace {

// Knot i of a periodic sequence (i may run past either end): a site for an
// odd degree, the middle between a site and the one before for an even one,
// shifted by whole periods.
double PeriodicKnot(int degree, const std::vector<double>& sites, double period, int i) {
  const int n = (int)sites.size();
  // i is reduced mod n to a non-negative k, and wraps counts whole periods. With n = 3, period 3
  // and sites {0, 1, 2}, i = -1 gives k = 2 and wraps = -1. The knot is then 2 - 3 = -1 for an odd
  // degree and (1 + 2) / 2 - 3 = -1.5 for an even one.
  const int k = ((i % n) + n) % n;
  const double wraps = std::floor((double)i / n);
  double v = sites[(size_t)k];
  // For k = 0 the site before is the last one moved back a period. With the sites above, i = 0
  // gives (2 - 3 + 0) / 2 = -0.5.
  if (degree % 2 == 0) v = k == 0 ? (sites[(size_t)n - 1] - period + sites[0]) / 2 : (sites[(size_t)k - 1] + sites[(size_t)k]) / 2;
  return v + wraps * period;
}

}  // namespace

// Builds one equation per site, plus one per end derivative when open. Each equation becomes a
// banded row of the nonzero basis functions, or their derivatives, at its site. SolveBanded then
// solves every column at once. columns and knots are assigned only after a successful solve.
bool Interpolate(int degree, const std::vector<double>& sites, bool closed, double period,
                 std::vector<std::vector<double>>& columns, std::vector<double>& knots,
                 const EndDerivatives& derivatives) {
  const int n = (int)sites.size();
  const int p = degree, order = degree + 1;
  // kMaxOrder also bounds the ders buffer filled below.
  if (p < 1 || order > onx::kMaxOrder) return false;
  // Sites must increase strictly; a NaN fails this test too.
  for (int i = 1; i < n; i++)
    if (!(sites[i] > sites[i - 1])) return false;
  for (const std::vector<double>& col : columns)
    if ((int)col.size() != n) return false;
  // Closed curves take no end derivatives, even when some are passed.
  const std::vector<double>* d0 = closed ? nullptr : derivatives.start;
  const std::vector<double>* d1 = closed ? nullptr : derivatives.end;
  for (const std::vector<double>* d : {d0, d1})
    if (d && d->size() != columns.size()) return false;

  // Equations: (site, derivative order, right-hand side index or -1/-2 for
  // the start/end derivative).
  struct Equation {
    double t;
    int der;
    int point;
  };
  std::vector<Equation> eqs;
  std::vector<double> knot;  // the layer's layout
  int count = 0;
  if (closed) {
    if (n < 3 || !(sites[0] + period > sites[(size_t)n - 1])) return false;
    // The layer's periodic layout holds n + p control values. Only n are unknown, since the last p
    // repeat the first.
    count = n + p;
    // This gives n + 2p - 1 knots, i.e. order + count - 2. For n = 4 and p = 3, i runs from -2 to
    // 6: nine knots.
    for (int i = -p + 1; i <= n + p - 1; i++) knot.push_back(PeriodicKnot(p, sites, period, i));
    for (int j = 0; j < n; j++) eqs.push_back({sites[(size_t)j], 0, j});
  } else {
    // One control value per site plus one per given end derivative.
    count = n + (d0 ? 1 : 0) + (d1 ? 1 : 0);
    if (n < 2 || count < order) return false;
    // Sites with a repeat for each end derivative; knots averaged over them.
    std::vector<double> s;
    if (d0) s.push_back(sites[0]);
    s.insert(s.end(), sites.begin(), sites.end());
    if (d1) s.push_back(sites.back());
    // The knots are clamped: p copies of the first site, then count - p - 1 knots each the mean of
    // p consecutive entries of s, then p copies of the last site, order + count - 2 in all. A
    // cubic through five sites without derivatives gets a single inner knot (s1 + s2 + s3) / 3.
    knot.assign((size_t)p, sites[0]);
    for (int j = 1; j <= count - p - 1; j++) {
      double sum = 0.0;
      for (int i = j; i < j + p; i++) sum += s[(size_t)i];
      knot.push_back(sum / p);
    }
    knot.insert(knot.end(), (size_t)p, sites.back());
    // Equations follow the sites in order, each derivative equation next to its end point.
    eqs.push_back({sites[0], 0, 0});
    if (d0) eqs.push_back({sites[0], 1, -1});
    for (int j = 1; j + 1 < n; j++) eqs.push_back({sites[(size_t)j], 0, j});
    if (d1) eqs.push_back({sites.back(), 1, -2});
    eqs.push_back({sites.back(), 0, n - 1});
  }
  const int unknowns = closed ? n : count;
  if ((int)eqs.size() != unknowns) return false;

  BandedRows rows;
  rows.n = unknowns;
  rows.first.resize((size_t)unknowns);
  rows.values.resize((size_t)unknowns);
  std::vector<std::vector<double>> rhs(columns.size(), std::vector<double>((size_t)unknowns));
  double ders[2 * onx::kMaxOrder];
  for (int r = 0; r < unknowns; r++) {
    const Equation& e = eqs[(size_t)r];
    // The row holds derivative e.der of the order nonzero basis functions, read from ders[e.der *
    // order + j]. first is the column of the first of them.
    const int span = onx::FindSpan(order, count, knot.data(), e.t, 0);
    onx::BasisDers(order, knot.data(), span, e.t, e.der, ders);
    const int first = span - order + 2;
    bool wraps = false;
    // In the closed layout, indices from n on are the repeated control values and fold onto index
    // mod n. Such a row is stored dense from column 0 and counted as wrapped. With n = 5, p = 3
    // and first 3, the indices 3, 4, 5, 6 land on columns 3, 4, 0, 1.
    for (int j = 0; j < order; j++) wraps = wraps || first + j >= unknowns;
    if (wraps) {
      rows.first[(size_t)r] = 0;
      rows.values[(size_t)r].assign((size_t)unknowns, 0.0);
      for (int j = 0; j < order; j++) rows.values[(size_t)r][(size_t)((first + j) % unknowns)] += ders[e.der * order + j];
      rows.wrapped++;
    } else {
      rows.first[(size_t)r] = first;
      rows.values[(size_t)r].assign(ders + e.der * order, ders + e.der * order + order);
    }
    // The right-hand side is the site's value, or the start or end derivative for point -1 or -2.
    for (size_t c = 0; c < columns.size(); c++)
      rhs[c][(size_t)r] = e.point >= 0 ? columns[c][(size_t)e.point] : e.point == -1 ? (*d0)[c] : (*d1)[c];
  }
  // Sites increase, so the wrapped rows come last, as the solver expects.
  if (!SolveBanded(rows, rhs)) return false;
  columns = rhs;
  // Closed: copies of the first p control values are appended, completing the layer's periodic
  // layout of n + p.
  if (closed)
    for (std::vector<double>& col : columns)
      for (int i = 0; i < p; i++) col.push_back(col[(size_t)i]);
  knots = knot;
  return true;
}

// A cubic only. It assembles the full n×n matrix from OCCT's basis evaluation and solves it
// densely with Solve. Closed knots sit at the sites; open inner knots are means of three
// consecutive sites.
bool Interpolate(const std::vector<double>& sites, bool closed, double period,
                 std::vector<std::vector<double>>& columns, std::vector<double>& knots) {
  const int n = (int)sites.size();
  const int p = 3;
  if (n < (closed ? 3 : 4)) return false;
  for (int i = 1; i < n; i++)
    if (!(sites[i] > sites[i - 1])) return false;
  if (closed && !(sites[0] + period > sites[n - 1])) return false;
  std::vector<double> flat;  // full knot sequence
  // Closed: n + 7 knots. With sites {0, 1, 2} and period 3 they are -3, -2, ..., 6.
  if (closed) {
    // Knot i (from -p to n + p) is site i mod n, shifted by whole periods.
    for (int i = -p; i <= n + p; i++) {
      const int k = ((i % n) + n) % n;
      flat.push_back(sites[k] + std::floor((double)i / n) * period);
    }
  } else {
    // Open: n + 4 knots. For five sites: four of site 0, one at (s1 + s2 + s3) / 3, four of site
    // 4.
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
      // first receives the 1-based index of the first of the p + 1 nonzero functions, so f below
      // is its 0-based index.
      BSplCLib::EvalBsplineBasis(0, p + 1, fk, sites[j], first, basis);
      for (int k = 0; k <= p; k++) {
        const int f = first - 1 + k;
        // Closed: the n + 7 knots carry n + 3 functions. f = n, n + 1 and n + 2 fold onto columns
        // 0, 1 and 2, and their values add in.
        const int c = closed ? f % n : f;
        // A function with no unknown column leaves the system unable to hold the equation, so the
        // fit fails.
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
  // The layer's knots are the full sequence without its first and last value.
  knots.assign(flat.begin() + 1, flat.end() - 1);
  return true;
}

}  // namespace spline_fit
