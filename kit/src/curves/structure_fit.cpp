// A curve rebuilt onto another curve's degree, knots, weights and closure by
// least squares, with its points matched to the structure's parameters by
// closest points.
#include "kit/curves/structure_fit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "kit/curves/weighted_points.h"

namespace kit {

namespace {

// Samples of the curve per control point of the structure, and at least.
constexpr int kSamplesPerPoint = 40;
constexpr int kLeastSamples = 400;
// Rounds of matching samples to closest points and fitting again.
constexpr int kMatchRounds = 12;
// Refinement of a structure whose fit does not hold: rounds, and the most
// control points it grows to. A curve with sharp corners (a saw of twelve
// teeth) wants a dozen rounds or more, each adding a few knots at the
// corners still off; the point count bounds the work.
constexpr int kRefineRounds = 24;
constexpr int kMostRefinedPoints = 400;
// The deviation is measured to this fraction of the tolerance.
constexpr double kDeviationResolution = 1e-3;
// Pieces of a curve measured, at most, in one search of its deviation.
constexpr int kMostMeasuredPieces = 1 << 16;
// A closed curve whose tangents at its seam differ by less than this is
// smooth there (the host's default angle tolerance, 1 degree).
constexpr double kSmoothSeamAngle = ON_PI / 180.0;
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

// Where each control point of the structure comes from: fixed + scale x the
// unknown of its column of the least-squares system, or the fixed point
// alone (column -1).
struct Unknowns {
  std::vector<int> column;
  std::vector<ON_3dPoint> fixed;
  std::vector<double> scale;
  int count = 0;
};

// Whether a closed curve turns less than kSmoothSeamAngle at its seam.
bool SmoothSeam(const ON_Curve& curve) {
  const ON_Interval d = curve.Domain();
  const ON_3dVector a = curve.TangentAt(d[0]), b = curve.TangentAt(d[1]);
  return a.Length() > 0.5 && b.Length() > 0.5 && a * b >= std::cos(kSmoothSeamAngle);
}

Unknowns UnknownsOf(const ON_NurbsCurve& s, const ON_Curve& curve, bool closed) {
  const int n = s.CVCount(), p = s.Degree();
  Unknowns u;
  u.column.assign((size_t)n, 0);
  u.fixed.assign((size_t)n, ON_3dPoint::Origin);
  u.scale.assign((size_t)n, 1.0);
  if (closed && s.IsPeriodic()) {
    // The last p control points repeat the first p.
    for (int i = 0; i < n; i++) u.column[(size_t)i] = i % (n - p);
    u.count = n - p;
    return u;
  }
  for (int i = 0; i < n; i++) u.column[(size_t)i] = i;
  if (ClampedStart(s)) u.column[0] = -1, u.fixed[0] = curve.PointAtStart();
  if (ClampedEnd(s)) u.column[(size_t)n - 1] = -1, u.fixed[(size_t)n - 1] = curve.PointAtEnd();
  // A closed curve smooth at its seam, on a closed structure clamped there:
  // the seam's second control points tied so that the derivatives at both
  // ends agree. C'(start) = p (w1 / w0) (P1 - P0) / ds and C'(end) =
  // p (w[n-2] / w[n-1]) (P0 - P[n-2]) / de give P[n-2] = (1 + a) P0 - a P1,
  // a = (w1 w[n-1] de) / (w0 w[n-2] ds).
  bool tied = false;
  if (closed && n >= 4 && ClampedStart(s) && ClampedEnd(s) && SmoothSeam(curve)) {
    const double ds = s.Knot(p) - s.Knot(p - 1), de = s.Knot(n - 1) - s.Knot(n - 2);
    const double a = (s.Weight(1) * s.Weight(n - 1) * de) / (s.Weight(0) * s.Weight(n - 2) * ds);
    if (ds > 0.0 && de > 0.0 && std::isfinite(a) && a > 0.0) {
      u.column[(size_t)n - 2] = -2;  // numbered with control point 1 below
      u.scale[(size_t)n - 2] = -a;
      u.fixed[(size_t)n - 2] = u.fixed[0] * (1.0 + a);
      tied = true;
    }
  }
  int next = 0;
  for (int i = 0; i < n; i++)
    if (u.column[(size_t)i] >= 0) u.column[(size_t)i] = next++;
  if (tied) u.column[(size_t)n - 2] = u.column[1];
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
      q = q - R * ON_3dVector(u.fixed[(size_t)i].x, u.fixed[(size_t)i].y, u.fixed[(size_t)i].z);
      if (c < 0) continue;
      if (std::find(touched.begin(), touched.end(), c) == touched.end()) touched.push_back(c);
      row[(size_t)c] += R * u.scale[(size_t)i];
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
    const ON_3dPoint P = c < 0 ? u.fixed[(size_t)i] : u.fixed[(size_t)i] + u.scale[(size_t)i] * B[(size_t)c];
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

// The farthest the points of `from` lie from `to`, searched by halving: a
// stretch of from's NURBS form is halved while its middle point's distance
// plus the farthest its control points lie from that point (the stretch lies
// in their hull) could pass max(farthest found, limit) + resolution. `seen`
// gets each point measured: its parameter on from, its distance, and the
// parameter of its closest point on to. False when from has no NURBS form
// with positive weights, a closest point cannot be found, or the pieces run
// past their limit.
bool FarthestByBounds(const ON_Curve& from, const ON_Curve& to, double limit, double resolution,
                      const std::function<void(double, double, double)>& seen, double* farthest) {
  ON_NurbsCurve form;
  if (!from.GetNurbForm(form, 0.0) || !form.IsValid()) return false;
  struct Piece {
    double reach;
    std::shared_ptr<ON_Curve> curve;
  };
  std::vector<Piece> heap;
  auto lower = [](const Piece& x, const Piece& y) { return x.reach < y.reach; };
  double best = 0.0;
  auto measure = [&](ON_Curve* made) {
    std::shared_ptr<ON_Curve> c(made);
    const ON_NurbsCurve* n = ON_NurbsCurve::Cast(c.get());
    if (!n) return false;
    const double m = n->Domain().Mid();
    const ON_3dPoint M = n->PointAt(m);
    double u = 0.0;
    if (!M.IsValid() || !to.GetClosestPoint(M, &u)) return false;
    const double v = M.DistanceTo(to.PointAt(u));
    seen(m, v, u);
    best = std::max(best, v);
    double spread = 0.0;
    for (int i = 0; i < n->CVCount(); i++) {
      if (!(n->Weight(i) > 0.0)) return false;
      ON_3dPoint q;
      n->GetCV(i, q);
      spread = std::max(spread, q.DistanceTo(M));
    }
    heap.push_back({v + spread, c});
    std::push_heap(heap.begin(), heap.end(), lower);
    return true;
  };
  const std::vector<double> bounds = SpanBounds(form);
  for (size_t j = 0; j + 1 < bounds.size(); j++)
    if (!measure(ON_TrimCurve(form, ON_Interval(bounds[j], bounds[j + 1])))) return false;
  const double least_piece = 1e-12 * form.Domain().Length();
  for (int count = 0; !heap.empty();) {
    std::pop_heap(heap.begin(), heap.end(), lower);
    const Piece top = heap.back();
    heap.pop_back();
    if (!(top.reach > std::max(best, limit) + resolution)) break;
    const ON_Interval d = top.curve->Domain();
    if (!(d.Length() > least_piece)) continue;  // as small as parameters go
    if ((count += 2) > kMostMeasuredPieces) return false;
    if (!measure(ON_TrimCurve(*top.curve, ON_Interval(d[0], d.Mid()))) ||
        !measure(ON_TrimCurve(*top.curve, ON_Interval(d.Mid(), d[1]))))
      return false;
  }
  *farthest = best;
  return true;
}

// The farthest the fit and the curve lie from each other, both ways, to
// within kDeviationResolution of the tolerance where it passes the tolerance;
// and within each span of the fit, the farthest of the points measured that
// belong to it (points of the fit by their parameter, points of the curve by
// that of their closest point on the fit). False when either cannot be
// measured.
bool SpanDeviations(const ON_Curve& curve, const ON_NurbsCurve& fit, double tolerance, std::vector<double>& worst,
                    double* farthest) {
  const std::vector<double> bounds = SpanBounds(fit);
  if (bounds.size() < 2) return false;
  worst.assign(bounds.size() - 1, 0.0);
  const double resolution = kDeviationResolution * tolerance;
  double fit_off = 0.0, curve_off = 0.0;
  if (!FarthestByBounds(curve, fit, tolerance, resolution,
                        [&](double, double v, double u) {
                          double& w = worst[(size_t)SpanOf(bounds, u)];
                          w = std::max(w, v);
                        },
                        &curve_off) ||
      !FarthestByBounds(fit, curve, tolerance, resolution,
                        [&](double t, double v, double) {
                          double& w = worst[(size_t)SpanOf(bounds, t)];
                          w = std::max(w, v);
                        },
                        &fit_off))
    return false;
  *farthest = std::max(fit_off, curve_off);
  return true;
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

StructureFit FitOntoRefinedStructure(const ON_Curve& curve, ON_NurbsCurve& structure, double tolerance) {
  StructureFit first = FitOntoStructure(curve, structure);
  std::vector<double> worst;
  double farthest = 0.0;
  if (!first.curve || !SpanDeviations(curve, *first.curve, tolerance, worst, &farthest)) return first;
  first.deviation = farthest;
  if (farthest <= tolerance) return first;
  // Knots inserted into a clamped form: a closed structure stays closed.
  ON_NurbsCurve refined = structure;
  if (!refined.IsClamped(2) && !refined.ClampEnd(2)) return first;
  StructureFit best = std::move(first);
  ON_NurbsCurve best_structure = structure;
  for (int round = 0; round < kRefineRounds; round++) {
    const std::vector<double> bounds = SpanBounds(refined);
    std::vector<double> mids;
    for (size_t j = 0; j + 1 < bounds.size() && j < worst.size(); j++)
      if (worst[j] > tolerance) mids.push_back(0.5 * (bounds[j] + bounds[j + 1]));
    if (mids.empty() || refined.CVCount() + (int)mids.size() > kMostRefinedPoints) break;
    for (double u : mids)
      if (!refined.InsertKnot(u, 1)) break;
    StructureFit fit = FitOntoStructure(curve, refined);
    if (!fit.curve || !SpanDeviations(curve, *fit.curve, tolerance, worst, &farthest)) break;
    fit.deviation = farthest;
    if (farthest < best.deviation) {
      best = std::move(fit);
      best_structure = refined;
    }
    if (farthest <= tolerance) break;
  }
  structure = best_structure;
  return best;
}

}  // namespace kit
