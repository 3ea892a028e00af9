/*
 * Exact edits on clamped NURBS control data in homogeneous form, first on a single Row and then
 * lifted to a Net of rows. Knots stay in the library's layout; FullKnots adds the end values back
 * where the standard recurrences need them. Direction edits either copy each row out with
 * BoundaryRow, edit it and write the net back through EditRows, or, for knot insertion, blend
 * every row with factors worked out once. FromSurface and ToSurface convert between a library
 * surface and a Net, and Valid checks the clamped shape every edit assumes.
 */
#include "geomops/geomops_net.h"

#include <cmath>

namespace gnet {

namespace {

// Full knot vector (one extra value at each end) of a row.
std::vector<double> FullKnots(const Row& r) {
  std::vector<double> u;
  u.reserve(r.knot.size() + 2);
  // Repeating both end values turns the order + count - 2 library knots into the full vector;
  // order 3 knots {0,0,1,2,2} become {0,0,0,1,2,2,2}.
  u.push_back(r.knot.front());
  u.insert(u.end(), r.knot.begin(), r.knot.end());
  u.push_back(r.knot.back());
  return u;
}

HPoint Lerp(const HPoint& a, const HPoint& b, double t) {  // (1-t) a + t b
  // Weighted coordinates and weight blend together, so rational curves stay exact.
  return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2]), a[3] + t * (b[3] - a[3])};
}

// Callers pass tol 0 for an exact count, matching the exact knot comparisons in InsertKnot and
// ElevateDegree.
int Multiplicity(const std::vector<double>& knot, double t, double tol) {
  int m = 0;
  for (double k : knot)
    if (std::fabs(k - t) <= tol) m++;
  return m;
}

double KnotTolerance(const std::vector<double>& knot) {
  const double len = std::fabs(knot.back() - knot.front());
  // A zero-length span falls back to an absolute 1e-9.
  return 1e-9 * (len > 0 ? len : 1.0);
}

}  // namespace

// For order 4 and count 4, the six knots {0,0,0,1,1,1} pass: equal ends, never decreasing, and
// knot[2] < knot[3].
bool IsClamped(int order, int count, const std::vector<double>& knot) {
  if (order < 2 || count < order || (int)knot.size() != order + count - 2) return false;
  for (int i = 1; i < order - 1; i++) {
    if (knot[i] != knot[0]) return false;
    if (knot[knot.size() - 1 - i] != knot.back()) return false;
  }
  for (size_t i = 1; i < knot.size(); i++)
    if (knot[i] < knot[i - 1]) return false;
  return knot[order - 2] < knot[count - 1];
}

void Reverse(Row& r) {
  const double a = r.Start(), b = r.End();
  std::vector<double> k(r.knot.size());
  // Mirroring each knot about the middle of [a, b] keeps the domain while the reversed points
  // trace the curve backwards.
  for (size_t i = 0; i < k.size(); i++) k[i] = a + b - r.knot[r.knot.size() - 1 - i];
  r.knot = k;
  std::reverse(r.cv.begin(), r.cv.end());
}

void Reparameterize(Row& r, double t0, double t1) {
  const double a = r.Start(), b = r.End();
  for (double& k : r.knot) k = t0 + (k - a) * (t1 - t0) / (b - a);
  // Keep the ends exact.
  const int p = r.order - 1;
  // Rounding in the affine map can leave end values slightly off, which IsClamped's exact
  // comparisons would reject.
  for (int i = 0; i < p; i++) {
    r.knot[i] = t0;
    r.knot[r.knot.size() - 1 - i] = t1;
  }
}

bool InsertKnot(Row& r, double t) {
  const int p = r.order - 1;
  const int n = r.Count();
  if (!(t > r.Start() && t < r.End())) return false;
  // A knot already at multiplicity p = order - 1 is refused, counted exactly.
  if (Multiplicity(r.knot, t, 0.0) >= p) return false;
  const std::vector<double> u = FullKnots(r);
  int k = p;
  while (k + 1 < n && !(u[k] <= t && t < u[k + 1])) k++;
  std::vector<HPoint> q(n + 1);
  for (int i = 0; i <= k - p; i++) q[i] = r.cv[i];
  // Order 3, knots {0,0,1,2,2}, t = 0.5: k = 2, q1 = (cv0 + cv1)/2, q2 = 0.75 cv1 + 0.25 cv2, then
  // cv2 and cv3 shift up one.
  for (int i = k - p + 1; i <= k; i++) {
    const double den = u[i + p] - u[i];
    const double a = den > 0 ? (t - u[i]) / den : 0.0;
    q[i] = Lerp(r.cv[i - 1], r.cv[i], a);
  }
  for (int i = k + 1; i <= n; i++) q[i] = r.cv[i - 1];
  // u[k] <= t < u[k+1] in the full vector is ON knot index k-1 .. k.
  r.knot.insert(r.knot.begin() + k, t);
  r.cv = q;
  return true;
}

// Raises the order one step per pass until new_order; a row already there is left unchanged.
bool ElevateDegree(Row& r, int new_order) {
  while (r.order < new_order) {
    const int p = r.order - 1;
    if (p < 1) return false;
    // Split into Bezier pieces: every interior knot to multiplicity p.
    std::vector<double> distinct;
    for (double k : r.knot)
      if (distinct.empty() || k != distinct.back()) distinct.push_back(k);
    for (size_t d = 1; d + 1 < distinct.size(); d++) {
      while (Multiplicity(r.knot, distinct[d], 0.0) < p)
        if (!InsertKnot(r, distinct[d])) return false;
    }
    const int spans = (int)distinct.size() - 1;
    // Split pieces share their end points, so a clamped row of spans pieces has spans * p + 1
    // points; any other count is refused.
    if (r.Count() != spans * p + 1) return false;
    std::vector<HPoint> q;
    q.reserve(spans * (p + 1) + 1);
    for (int s = 0; s < spans; s++) {
      const HPoint* b = &r.cv[s * p];
      if (s == 0) q.push_back(b[0]);
      for (int i = 1; i <= p; i++) {
        // Q0 = b0, Qi = i/(p+1) b[i-1] + (1 - i/(p+1)) b[i], Q(p+1) = b[p]; for a line (p = 1) the
        // middle point is the midpoint.
        const double a = (double)i / (p + 1);
        q.push_back(Lerp(b[i], b[i - 1], a));  // a*b[i-1] + (1-a)*b[i]
      }
      q.push_back(b[p]);
    }
    // (spans + 1)(p + 1) knots equals order + count - 2 for order p + 2 and count spans(p + 1) +
    // 1.
    std::vector<double> knot;
    for (double v : distinct)
      for (int m = 0; m < p + 1; m++) knot.push_back(v);
    r.order = p + 2;
    r.knot = knot;
    r.cv = q;
  }
  return true;
}

// Pairs values within tol one to one, keeping a's value, so each multiplicity is the larger of the
// two: {1,1} with {1} gives {1,1}.
std::vector<double> KnotUnion(const std::vector<double>& a, const std::vector<double>& b, double tol) {
  std::vector<double> out;
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j >= b.size() || (i < a.size() && a[i] < b[j] - tol)) {
      out.push_back(a[i++]);
    } else if (i >= a.size() || b[j] < a[i] - tol) {
      out.push_back(b[j++]);
    } else {
      out.push_back(a[i]);
      i++;
      j++;
    }
  }
  return out;
}

bool RefineTo(Row& a, const std::vector<double>& union_knots) {
  const double tol = KnotTolerance(a.knot);
  std::vector<double> distinct;
  for (double k : union_knots)
    if (distinct.empty() || std::fabs(k - distinct.back()) > tol) distinct.push_back(k);
  // Each interior value is inserted until a has the union's multiplicity; a failed insertion
  // leaves the row partly refined.
  for (size_t d = 1; d + 1 < distinct.size(); d++) {
    const double t = distinct[d];
    const int want = Multiplicity(union_knots, t, tol);
    int have = Multiplicity(a.knot, t, tol);
    // Use a's own value when it has this knot already.
    double value = t;
    // Inserting a's own value keeps InsertKnot's exact multiplicity count in step with knots a
    // already has.
    for (double k : a.knot)
      if (std::fabs(k - t) <= tol) value = k;
    while (have < want) {
      if (!InsertKnot(a, value)) return false;
      have++;
    }
  }
  return true;
}

bool Net::Valid() const {
  return order[0] >= 2 && order[1] >= 2 && count[0] >= order[0] && count[1] >= order[1] &&
         (int)cv.size() == count[0] * count[1] && IsClamped(order[0], count[0], knot[0]) &&
         IsClamped(order[1], count[1], knot[1]);
}

bool FromSurface(const ON_Surface& srf, Net& net) {
  ON_NurbsSurface ns;
  if (!srf.GetNurbForm(ns, 0.0)) return false;
  net = Net();
  for (int d = 0; d < 2; d++) {
    net.order[d] = ns.m_order[d];
    net.count[d] = ns.m_cv_count[d];
    net.knot[d].assign(ns.m_knot[d].begin(), ns.m_knot[d].begin() + ns.KnotCount(d));
  }
  net.cv.resize((size_t)net.count[0] * net.count[1]);
  for (int i = 0; i < net.count[0]; i++) {
    for (int j = 0; j < net.count[1]; j++) {
      const double* c = ns.CV(i, j);
      HPoint h = {c[0], c[1], c[2], 1.0};
      // A rational CV's fourth value is its weight; a non-rational surface gets weight 1.
      if (ns.IsRational()) h[3] = c[3];
      net.At(i, j) = h;
    }
  }
  return net.Valid();
}

bool ToSurface(const Net& net, ON_NurbsSurface& ns) {
  if (!net.Valid()) return false;
  bool rational = false;
  for (const HPoint& h : net.cv)
    if (std::fabs(h[3] - 1.0) > 1e-14) rational = true;
  if (!ns.Create(3, rational, net.order[0], net.order[1], net.count[0], net.count[1])) return false;
  for (int d = 0; d < 2; d++)
    for (size_t k = 0; k < net.knot[d].size(); k++) ns.SetKnot(d, (int)k, net.knot[d][k]);
  for (int i = 0; i < net.count[0]; i++) {
    for (int j = 0; j < net.count[1]; j++) {
      const HPoint& h = net.At(i, j);
      double* c = ns.CV(i, j);
      if (rational) {
        c[0] = h[0]; c[1] = h[1]; c[2] = h[2]; c[3] = h[3];
      } else {
        c[0] = h[0] / h[3]; c[1] = h[1] / h[3]; c[2] = h[2] / h[3];
      }
    }
  }
  return true;
}

void Transpose(Net& n) {
  Net t;
  t.order[0] = n.order[1]; t.order[1] = n.order[0];
  t.count[0] = n.count[1]; t.count[1] = n.count[0];
  t.knot[0] = n.knot[1]; t.knot[1] = n.knot[0];
  t.cv.resize(n.cv.size());
  for (int i = 0; i < n.count[0]; i++)
    for (int j = 0; j < n.count[1]; j++) t.At(j, i) = n.At(i, j);
  n = t;
}

namespace {

// Runs `edit` on every row along `dir` and writes the rows back.
template <class Edit>
bool EditRows(Net& n, int dir, Edit edit) {
  const int other = 1 - dir;
  std::vector<Row> rows(n.count[other]);
  for (int k = 0; k < n.count[other]; k++) {
    rows[k] = BoundaryRow(n, dir, k);
    if (!edit(rows[k])) return false;
  }
  // The net keeps one knot vector per direction, taken from the first row; only counts are
  // compared, not knot values.
  const Row& r0 = rows[0];
  for (const Row& r : rows)
    if (r.Count() != r0.Count() || r.knot.size() != r0.knot.size()) return false;
  // A failed edit has already returned, leaving n unchanged.
  Net out = n;
  out.order[dir] = r0.order;
  out.count[dir] = r0.Count();
  out.knot[dir] = r0.knot;
  out.cv.assign((size_t)out.count[0] * out.count[1], HPoint{0, 0, 0, 1});
  for (int k = 0; k < n.count[other]; k++) {
    for (int m = 0; m < r0.Count(); m++) {
      if (dir == 0)
        out.At(m, k) = rows[k].cv[m];
      else
        out.At(k, m) = rows[k].cv[m];
    }
  }
  n = out;
  return true;
}

}  // namespace

Row BoundaryRow(const Net& n, int dir, int k) {
  Row r;
  r.order = n.order[dir];
  r.knot = n.knot[dir];
  r.cv.resize(n.count[dir]);
  for (int m = 0; m < n.count[dir]; m++) r.cv[m] = dir == 0 ? n.At(m, k) : n.At(k, m);
  return r;
}

void ReverseDir(Net& n, int dir) {
  EditRows(n, dir, [](Row& r) { Reverse(r); return true; });
}

void ReparameterizeDir(Net& n, int dir, double t0, double t1) {
  EditRows(n, dir, [&](Row& r) { Reparameterize(r, t0, t1); return true; });
}

// InsertKnot on every row at once: the rows share their knots, so the
// blending factors are worked out once.
bool InsertKnotDir(Net& n, int dir, double t) {
  const int p = n.order[dir] - 1;
  const int cnt = n.count[dir];
  const std::vector<double>& knot = n.knot[dir];
  if (p < 1 || cnt < 1 || (int)knot.size() < cnt) return false;
  // knot[p - 1] and knot[cnt - 1] are the domain ends for this order, so t must lie strictly
  // inside.
  if (!(t > knot[p - 1] && t < knot[cnt - 1])) return false;
  if (Multiplicity(knot, t, 0.0) >= p) return false;
  Row shape;
  shape.order = n.order[dir];
  shape.knot = knot;
  const std::vector<double> u = FullKnots(shape);
  int k = p;
  while (k + 1 < cnt && !(u[k] <= t && t < u[k + 1])) k++;
  std::vector<double> alpha(p + 1, 0.0);
  for (int i = k - p + 1; i <= k; i++) {
    const double den = u[i + p] - u[i];
    alpha[i - (k - p + 1)] = den > 0 ? (t - u[i]) / den : 0.0;
  }
  const int other = 1 - dir;
  Net out;
  out.order[0] = n.order[0];
  out.order[1] = n.order[1];
  out.count[dir] = cnt + 1;
  out.count[other] = n.count[other];
  out.knot[other] = n.knot[other];
  out.knot[dir] = knot;
  out.knot[dir].insert(out.knot[dir].begin() + k, t);
  out.cv.resize((size_t)out.count[0] * out.count[1]);
  auto in_at = [&](int o, int m) -> const HPoint& { return dir == 0 ? n.At(m, o) : n.At(o, m); };
  auto out_at = [&](int o, int m) -> HPoint& { return dir == 0 ? out.At(m, o) : out.At(o, m); };
  for (int o = 0; o < n.count[other]; o++) {
    for (int i = 0; i <= k - p; i++) out_at(o, i) = in_at(o, i);
    // Same three runs as InsertKnot on each row o, with the shared factors.
    for (int i = k - p + 1; i <= k; i++) out_at(o, i) = Lerp(in_at(o, i - 1), in_at(o, i), alpha[i - (k - p + 1)]);
    for (int i = k + 1; i <= cnt; i++) out_at(o, i) = in_at(o, i - 1);
  }
  n = std::move(out);
  return true;
}

bool ElevateDegreeDir(Net& n, int dir, int new_order) {
  if (n.order[dir] >= new_order) return true;
  return EditRows(n, dir, [&](Row& r) { return ElevateDegree(r, new_order); });
}

// All rows share the net's knots, so each gets the same insertions and EditRows's count check
// holds.
bool RefineDir(Net& n, int dir, const std::vector<double>& union_knots) {
  return EditRows(n, dir, [&](Row& r) { return RefineTo(r, union_knots); });
}

}  // namespace gnet
