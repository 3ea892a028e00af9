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
// Refinement of a structure whose fit does not hold: rounds, points of the
// fit and of the curve checked a span, and the most control points it grows to.
constexpr int kRefineRounds = 8;
constexpr int kCheckPointsPerSpan = 24;
constexpr int kMostRefinedPoints = 400;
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

// The distinct knots that bound the spans of the domain.
std::vector<double> SpanBounds(const ON_NurbsCurve& c) {
  std::vector<double> b;
  for (int i = c.Degree() - 1; i < c.CVCount(); i++)
    if (b.empty() || c.Knot(i) > b.back()) b.push_back(c.Knot(i));
  return b;
}

int SpanOf(const std::vector<double>& bounds, double u) {
  const long j = std::upper_bound(bounds.begin(), bounds.end(), u) - bounds.begin() - 1;
  return (int)std::clamp(j, 0L, (long)bounds.size() - 2);
}

// Distance from P to the segment a b.
double SegmentDistance(const ON_3dPoint& P, const ON_3dPoint& a, const ON_3dPoint& b) {
  const ON_3dVector ab = b - a;
  const double l2 = ab * ab;
  const double f = l2 > 0.0 ? std::clamp(((P - a) * ab) / l2, 0.0, 1.0) : 0.0;
  return P.DistanceTo(a + f * ab);
}

// The farthest the fit and the curve lie from each other within each span
// of the fit: points of every span of the curve to their closest points of
// the fit, and points of every span of the fit to the curve's polygon of
// those points (the curve itself where it is straight), each counted in the
// fit's span it lands in. False when a closest point cannot be found.
bool SpanDeviations(const ON_Curve& curve, const ON_NurbsCurve& fit, std::vector<double>& worst) {
  const std::vector<double> bounds = SpanBounds(fit);
  ON_NurbsCurve cn;
  if (bounds.size() < 2 || !curve.GetNurbForm(cn, 0.0)) return false;
  worst.assign(bounds.size() - 1, 0.0);
  const std::vector<double> own = SpanBounds(cn);
  std::vector<ON_3dPoint> polygon;
  for (size_t j = 0; j + 1 < own.size(); j++)
    for (int k = j == 0 ? 0 : 1; k <= kCheckPointsPerSpan; k++) {
      const ON_3dPoint Q = cn.PointAt(own[j] + (own[j + 1] - own[j]) * k / kCheckPointsPerSpan);
      polygon.push_back(Q);
      double u = 0.0;
      if (!fit.GetClosestPoint(Q, &u)) return false;
      double& w = worst[(size_t)SpanOf(bounds, u)];
      w = std::max(w, Q.DistanceTo(fit.PointAt(u)));
    }
  for (size_t j = 0; j + 1 < bounds.size(); j++)
    for (int k = 0; k <= kCheckPointsPerSpan; k++) {
      const ON_3dPoint P = fit.PointAt(bounds[j] + (bounds[j + 1] - bounds[j]) * k / kCheckPointsPerSpan);
      double nearest = P.DistanceTo(polygon[0]);
      for (size_t i = 0; i + 1 < polygon.size(); i++)
        nearest = std::min(nearest, SegmentDistance(P, polygon[i], polygon[i + 1]));
      worst[j] = std::max(worst[j], nearest);
    }
  return true;
}

double Largest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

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

StructureFit FitOntoRefinedStructure(const ON_Curve& curve, ON_NurbsCurve& structure, double tolerance) {
  StructureFit first = FitOntoStructure(curve, structure);
  std::vector<double> worst;
  if (!first.curve || !SpanDeviations(curve, *first.curve, worst) || Largest(worst) <= tolerance) return first;
  // Knots inserted into a clamped form: a closed structure stays closed.
  ON_NurbsCurve refined = structure;
  if (!refined.IsClamped(2) && !refined.ClampEnd(2)) return first;
  for (int round = 0; round < kRefineRounds; round++) {
    const std::vector<double> bounds = SpanBounds(refined);
    std::vector<double> mids;
    for (size_t j = 0; j + 1 < bounds.size() && j < worst.size(); j++)
      if (worst[j] > tolerance) mids.push_back(0.5 * (bounds[j] + bounds[j + 1]));
    if (mids.empty() || refined.CVCount() + (int)mids.size() > kMostRefinedPoints) break;
    for (double u : mids)
      if (!refined.InsertKnot(u, 1)) return first;
    StructureFit fit = FitOntoStructure(curve, refined);
    if (!fit.curve || !SpanDeviations(curve, *fit.curve, worst)) break;
    if (Largest(worst) <= tolerance) {
      fit.deviation = Largest(worst);
      structure = refined;
      return fit;
    }
  }
  return first;
}

}  // namespace kit
