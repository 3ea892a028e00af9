// A curve rebuilt onto another curve's degree, knots, weights and closure by
// least squares, with its points matched to the structure's parameters by
// closest points.
#include "kit/curves/structure_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/curves/weighted_points.h"

namespace kit {

namespace {

// Samples of the curve per control point of the structure, and at least.
constexpr int kSamplesPerPoint = 40;
constexpr int kLeastSamples = 400;
// Rounds of matching samples to closest points and fitting again.
constexpr int kMatchRounds = 12;
// A pivot this much below the largest diagonal entry leaves a control point
// without samples: the fit cannot be solved.
constexpr double kSingularPivot = 1e-13;

// The structure's knots with one more at each end: u(j) for j = 0 .. n + p.
double FullKnot(const ON_NurbsCurve& c, int j) {
  const int kc = c.KnotCount();
  return c.Knot(std::clamp(j - 1, 0, kc - 1));
}

// The p + 1 B-spline basis functions that do not vanish at t (t within the
// domain), for control points span - p .. span; returns span.
int Basis(const ON_NurbsCurve& c, double t, std::vector<double>& N) {
  const int p = c.Degree(), n = c.CVCount();
  int span = p;
  while (span < n - 1 && t >= FullKnot(c, span + 1)) span++;
  N.assign((size_t)p + 1, 0.0);
  std::vector<double> left((size_t)p + 1), right((size_t)p + 1);
  N[0] = 1.0;
  for (int j = 1; j <= p; j++) {
    left[(size_t)j] = t - FullKnot(c, span + 1 - j);
    right[(size_t)j] = FullKnot(c, span + j) - t;
    double saved = 0.0;
    for (int r = 0; r < j; r++) {
      const double denom = right[(size_t)r + 1] + left[(size_t)(j - r)];
      const double temp = denom != 0.0 ? N[(size_t)r] / denom : 0.0;
      N[(size_t)r] = saved + right[(size_t)r + 1] * temp;
      saved = left[(size_t)(j - r)] * temp;
    }
    N[(size_t)j] = saved;
  }
  return span;
}

bool ClampedStart(const ON_NurbsCurve& c) { return c.Knot(0) == c.Knot(c.Degree() - 1); }
bool ClampedEnd(const ON_NurbsCurve& c) { return c.Knot(c.CVCount() - 1) == c.Knot(c.KnotCount() - 1); }

// Solves the square system G x = B (three right-hand columns) in place by
// elimination with partial pivoting; false when it is singular.
bool Solve(std::vector<double>& G, std::vector<ON_3dVector>& B, int m) {
  double largest = 0.0;
  for (int i = 0; i < m; i++) largest = std::max(largest, std::fabs(G[(size_t)i * m + i]));
  if (!(largest > 0.0)) return false;
  for (int col = 0; col < m; col++) {
    int pivot = col;
    for (int r = col + 1; r < m; r++)
      if (std::fabs(G[(size_t)r * m + col]) > std::fabs(G[(size_t)pivot * m + col])) pivot = r;
    if (!(std::fabs(G[(size_t)pivot * m + col]) > kSingularPivot * largest)) return false;
    if (pivot != col) {
      for (int k = 0; k < m; k++) std::swap(G[(size_t)col * m + k], G[(size_t)pivot * m + k]);
      std::swap(B[(size_t)col], B[(size_t)pivot]);
    }
    for (int r = col + 1; r < m; r++) {
      const double f = G[(size_t)r * m + col] / G[(size_t)col * m + col];
      if (f == 0.0) continue;
      for (int k = col; k < m; k++) G[(size_t)r * m + k] -= f * G[(size_t)col * m + k];
      B[(size_t)r] = B[(size_t)r] - f * B[(size_t)col];
    }
  }
  for (int r = m - 1; r >= 0; r--) {
    ON_3dVector s = B[(size_t)r];
    for (int k = r + 1; k < m; k++) s = s - G[(size_t)r * m + k] * B[(size_t)k];
    B[(size_t)r] = s / G[(size_t)r * m + r];
  }
  return true;
}

// Where each control point of the structure comes from: a column of the
// least-squares system, or a fixed point (column -1).
struct Unknowns {
  std::vector<int> column;
  std::vector<ON_3dPoint> fixed;
  int count = 0;
};

Unknowns UnknownsOf(const ON_NurbsCurve& s, const ON_Curve& curve, bool closed) {
  const int n = s.CVCount(), p = s.Degree();
  Unknowns u;
  u.column.assign((size_t)n, 0);
  u.fixed.assign((size_t)n, ON_3dPoint::Origin);
  if (closed && s.IsPeriodic()) {
    // The last p control points repeat the first p.
    for (int i = 0; i < n; i++) u.column[(size_t)i] = i % (n - p);
    u.count = n - p;
    return u;
  }
  for (int i = 0; i < n; i++) u.column[(size_t)i] = i;
  if (ClampedStart(s)) u.column[0] = -1, u.fixed[0] = curve.PointAtStart();
  if (ClampedEnd(s)) u.column[(size_t)n - 1] = -1, u.fixed[(size_t)n - 1] = curve.PointAtEnd();
  int next = 0;
  for (int i = 0; i < n; i++)
    if (u.column[(size_t)i] >= 0) u.column[(size_t)i] = next++;
  u.count = next;
  return u;
}

// The fit of the points Q at the structure's parameters t, or false.
bool FitAt(const ON_NurbsCurve& s, const Unknowns& u, const std::vector<ON_3dPoint>& Q, const std::vector<double>& t,
           ON_NurbsCurve& out) {
  const int m = u.count, p = s.Degree();
  std::vector<double> G((size_t)m * m, 0.0);
  std::vector<ON_3dVector> B((size_t)m, ON_3dVector::ZeroVector);
  std::vector<double> N, row((size_t)m, 0.0);
  std::vector<int> touched;
  for (size_t k = 0; k < Q.size(); k++) {
    const int span = Basis(s, t[k], N);
    double W = 0.0;
    for (int r = 0; r <= p; r++) W += s.Weight(span - p + r) * N[(size_t)r];
    if (!(W > 0.0)) return false;
    ON_3dVector q(Q[k].x, Q[k].y, Q[k].z);
    touched.clear();
    for (int r = 0; r <= p; r++) {
      const int i = span - p + r;
      const double R = s.Weight(i) * N[(size_t)r] / W;
      const int c = u.column[(size_t)i];
      if (c < 0) {
        q = q - R * ON_3dVector(u.fixed[(size_t)i].x, u.fixed[(size_t)i].y, u.fixed[(size_t)i].z);
        continue;
      }
      if (row[(size_t)c] == 0.0) touched.push_back(c);
      row[(size_t)c] += R;
    }
    for (int a : touched) {
      for (int b : touched) G[(size_t)a * m + b] += row[(size_t)a] * row[(size_t)b];
      B[(size_t)a] = B[(size_t)a] + row[(size_t)a] * q;
    }
    for (int a : touched) row[(size_t)a] = 0.0;
  }
  if (m > 0 && !Solve(G, B, m)) return false;
  out = s;
  for (int i = 0; i < s.CVCount(); i++) {
    const int c = u.column[(size_t)i];
    const ON_3dPoint P = c < 0 ? u.fixed[(size_t)i] : ON_3dPoint(B[(size_t)c].x, B[(size_t)c].y, B[(size_t)c].z);
    if (!SetEuclideanCV(out, i, P, s.Weight(i))) return false;
  }
  return true;
}

// Moves t to the closest point of the fit to Q near it (Newton steps), within
// the domain or wrapped round it; returns the distance there.
double MatchClosest(const ON_NurbsCurve& fit, const ON_3dPoint& Q, bool wrap, double& t) {
  const ON_Interval d = fit.Domain();
  for (int step = 0; step < 3; step++) {
    ON_3dPoint P;
    ON_3dVector d1, d2;
    if (!fit.Ev2Der(t, P, d1, d2)) break;
    const ON_3dVector off = P - Q;
    const double slope = d1 * d1 + off * d2;
    if (!(slope > 0.0)) break;
    double next = t - (off * d1) / slope;
    if (wrap) {
      next = d[0] + std::fmod(next - d[0], d.Length());
      if (next < d[0]) next += d.Length();
    } else {
      next = std::clamp(next, d[0], d[1]);
    }
    t = next;
  }
  return fit.PointAt(t).DistanceTo(Q);
}

}  // namespace

bool SameStructure(const ON_NurbsCurve& a, const ON_NurbsCurve& b) {
  if (a.Order() != b.Order() || a.CVCount() != b.CVCount()) return false;
  const ON_Interval da = a.Domain(), db = b.Domain();
  if (!(da.Length() > 0.0) || !(db.Length() > 0.0)) return false;
  for (int i = 0; i < a.KnotCount(); i++) {
    const double mapped = db[0] + (a.Knot(i) - da[0]) * db.Length() / da.Length();
    if (std::fabs(mapped - b.Knot(i)) > 1e-9 * db.Length()) return false;
  }
  return true;
}

StructureFit FitOntoStructure(const ON_Curve& curve, const ON_NurbsCurve& structure) {
  StructureFit out;
  const int n = structure.CVCount(), p = structure.Degree();
  if (!structure.IsValid() || p < 1 || n <= p) return out;
  const bool closed = curve.IsClosed() && structure.IsClosed();
  const int M = std::max(kLeastSamples, kSamplesPerPoint * n);

  // The curve at equal steps of its length, each first matched to the
  // structure's parameter at the same fraction of its length.
  std::vector<double> fraction((size_t)M), at((size_t)M), t((size_t)M);
  for (int k = 0; k < M; k++) fraction[(size_t)k] = closed ? (double)k / M : (double)k / (M - 1);
  if (!curve.GetNormalizedArcLengthPoints(M, fraction.data(), at.data())) return out;
  std::vector<ON_3dPoint> Q((size_t)M);
  for (int k = 0; k < M; k++) Q[(size_t)k] = curve.PointAt(at[(size_t)k]);
  if (!structure.GetNormalizedArcLengthPoints(M, fraction.data(), t.data()))
    for (int k = 0; k < M; k++) t[(size_t)k] = structure.Domain().ParameterAt(fraction[(size_t)k]);

  const Unknowns u = UnknownsOf(structure, curve, closed);
  ON_NurbsCurve fit;
  if (!FitAt(structure, u, Q, t, fit)) return out;
  for (int round = 0; round < kMatchRounds; round++) {
    for (int k = 0; k < M; k++) MatchClosest(fit, Q[(size_t)k], closed, t[(size_t)k]);
    ON_NurbsCurve next;
    if (!FitAt(structure, u, Q, t, next)) break;
    fit = next;
  }
  for (int k = 0; k < M; k++)
    out.deviation = std::max(out.deviation, MatchClosest(fit, Q[(size_t)k], closed, t[(size_t)k]));
  out.curve = std::make_unique<ON_NurbsCurve>(fit);
  return out;
}

}  // namespace kit
