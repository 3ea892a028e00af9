// NURBS curves: construction, evaluation, knot insertion, degree elevation,
// reversal, transforms.
#include <algorithm>
#include <cmath>

#include "geometry/on_nurbs_math.h"

// Destroy runs first, so a rejected call leaves an empty curve. Knots start all zero, which leaves
// the domain empty until the caller fills them. Rational CVs start with weight 1.
bool ON_NurbsCurve::Create(int dim, bool is_rat, int order, int cv_count) {
  Destroy();
  if (dim < 1 || order < 2 || cv_count < order) return false;
  m_dim = dim;
  m_is_rat = is_rat ? 1 : 0;
  m_order = order;
  m_cv_count = cv_count;
  m_cv_stride = CVSize();
  // KnotCount is cv_count + order - 2 in this layout, with no extra end knots.
  m_knot.assign((size_t)KnotCount(), 0.0);
  m_cv.assign((size_t)m_cv_stride * cv_count, 0.0);
  if (m_is_rat)
    for (int i = 0; i < cv_count; i++) CV(i)[m_dim] = 1.0;
  return true;
}

void ON_NurbsCurve::Destroy() {
  m_dim = 3;
  m_is_rat = 0;
  m_order = 0;
  m_cv_count = 0;
  m_cv_stride = 0;
  m_knot.clear();
  m_cv.clear();
}

// The points become the control points directly; the curve approximates them and does not
// interpolate them. Knot i is clamp(i - (order-2), 0, n - order + 1) * delta. For order 3 and n =
// 4 that gives knots 0, 0, delta, 2delta, 2delta and the domain [0, 2delta].
bool ON_NurbsCurve::CreateClampedUniformNurbs(int dim, int order, int n, const ON_3dPoint* pts, double delta) {
  if (!pts || n < order || !(delta > 0.0) || dim < 1 || dim > 3) return false;
  if (!Create(dim, false, order, n)) return false;
  for (int i = 0; i < KnotCount(); i++) {
    int k = i - (order - 2);
    k = std::max(0, std::min(k, n - order + 1));
    m_knot[i] = k * delta;
  }
  for (int i = 0; i < n; i++)
    for (int c = 0; c < dim; c++) CV(i)[c] = pts[i][c];
  return true;
}

// There are n + order - 1 CVs, the first order-1 points repeated at the end, and the knots are
// uniform with no clamping. The domain is [0, n*delta]. For example, order 4 and 5 points give 8
// CVs: points 0 to 4, then 0, 1, 2.
bool ON_NurbsCurve::CreatePeriodicUniformNurbs(int dim, int order, int n, const ON_3dPoint* pts, double delta) {
  if (!pts || n < 2 || n < order - 1 || !(delta > 0.0) || dim < 1 || dim > 3) return false;
  const int cvc = n + order - 1;
  if (!Create(dim, false, order, cvc)) return false;
  for (int i = 0; i < KnotCount(); i++) m_knot[i] = (i - (order - 2)) * delta;
  for (int i = 0; i < cvc; i++)
    for (int c = 0; c < dim; c++) CV(i)[c] = pts[i % n][c];
  return true;
}

bool ON_NurbsCurve::IsValid() const {
  if (m_dim < 1 || m_order < 2 || m_order > onx::kMaxOrder || m_cv_count < m_order) return false;
  if (m_cv_stride < CVSize()) return false;
  if ((int)m_knot.size() < KnotCount()) return false;
  if (m_cv.size() < (size_t)(m_cv_count - 1) * m_cv_stride + CVSize()) return false;
  const int kc = KnotCount();
  for (int i = 0; i < kc; i++)
    if (!std::isfinite(m_knot[i])) return false;
  for (int i = 0; i + 1 < kc; i++)
    if (m_knot[i] > m_knot[i + 1]) return false;
  // No order-1 consecutive knots may be equal, so no knot repeats order-1 times or more, except in
  // ways that still leave the window non-empty; the domain must also be non-empty.
  for (int i = 0; i + m_order - 1 < kc; i++)
    if (!(m_knot[i] < m_knot[i + m_order - 1])) return false;
  if (!(m_knot[m_order - 2] < m_knot[m_cv_count - 1])) return false;
  for (int i = 0; i < m_cv_count; i++) {
    const double* p = CV(i);
    for (int c = 0; c < CVSize(); c++)
      if (!std::isfinite(p[c])) return false;
    // Only a zero weight is rejected here; negative weights pass this check.
    if (m_is_rat && !(p[m_dim] != 0.0)) return false;
  }
  return true;
}

// The stored coordinates are rescaled by w/old so the actual point does not move. For example,
// (2,0,0) with weight 1 set to weight 3 is stored as (6,0,0,3). A weight of 1 on a non-rational
// curve changes nothing.
bool ON_NurbsCurve::SetWeight(int i, double w) {
  if (i < 0 || i >= m_cv_count || !std::isfinite(w) || w == 0.0) return false;
  if (!m_is_rat) {
    if (w == 1.0) return true;
    MakeRational();
  }
  double* p = CV(i);
  const double old = p[m_dim];
  for (int c = 0; c < m_dim; c++) p[c] = p[c] / old * w;
  p[m_dim] = w;
  return true;
}

bool ON_NurbsCurve::GetCV(int i, ON_3dPoint& p) const {
  if (i < 0 || i >= m_cv_count) return false;
  const double* c = CV(i);
  const double w = m_is_rat ? c[m_dim] : 1.0;
  if (w == 0.0) return false;
  p = ON_3dPoint(0, 0, 0);
  // Coordinates past m_dim stay 0, and dimensions above 3 are dropped.
  for (int k = 0; k < std::min(m_dim, 3); k++) p[k] = c[k] / w;
  return true;
}

// Returns the stored homogeneous values unchanged, with w = 1 for a non-rational curve; it does
// not divide by the weight.
bool ON_NurbsCurve::GetCV(int i, ON_4dPoint& p) const {
  if (i < 0 || i >= m_cv_count) return false;
  const double* c = CV(i);
  double v[4] = {0, 0, 0, 1};
  for (int k = 0; k < std::min(m_dim, 3); k++) v[k] = c[k];
  if (m_is_rat) v[3] = c[m_dim];
  p = ON_4dPoint(v[0], v[1], v[2], v[3]);
  return true;
}

bool ON_NurbsCurve::SetCV(int i, const ON_3dPoint& p) {
  if (i < 0 || i >= m_cv_count) return false;
  double* c = CV(i);
  for (int k = 0; k < std::min(m_dim, 3); k++) c[k] = p[k];
  // Setting a 3D point resets that CV's weight to 1, so the point is stored exactly and the
  // earlier weight is lost.
  if (m_is_rat) c[m_dim] = 1.0;
  return true;
}

// p is taken as homogeneous (already weighted) values. A weight other than 1 first makes a
// non-rational curve rational.
bool ON_NurbsCurve::SetCV(int i, const ON_4dPoint& p) {
  if (i < 0 || i >= m_cv_count) return false;
  if (!m_is_rat && p.w != 1.0) {
    if (p.w == 0.0) return false;
    MakeRational();
  }
  double* c = CV(i);
  const double v[4] = {p.x, p.y, p.z, p.w};
  if (m_is_rat) {
    for (int k = 0; k < std::min(m_dim, 3); k++) c[k] = v[k];
    c[m_dim] = p.w;
  } else {
    for (int k = 0; k < std::min(m_dim, 3); k++) c[k] = v[k];
  }
  return true;
}

// The CVs are repacked at stride dim+1 with weight 1, so the curve's shape is unchanged and any
// padding from an earlier stride is dropped.
bool ON_NurbsCurve::MakeRational() {
  if (m_is_rat) return true;
  if (m_order < 2) return false;
  std::vector<double> cv((size_t)(m_dim + 1) * m_cv_count);
  for (int i = 0; i < m_cv_count; i++) {
    for (int c = 0; c < m_dim; c++) cv[(size_t)i * (m_dim + 1) + c] = CV(i)[c];
    cv[(size_t)i * (m_dim + 1) + m_dim] = 1.0;
  }
  m_cv.swap(cv);
  m_is_rat = 1;
  m_cv_stride = m_dim + 1;
  return true;
}

// Only exactly equal weights are accepted; each coordinate is divided by that weight. For example,
// weights of 2 turn (4,2,0,2) into (2,1,0).
bool ON_NurbsCurve::MakeNonRational() {
  if (!m_is_rat) return true;
  const double w0 = Weight(0);
  for (int i = 1; i < m_cv_count; i++)
    if (Weight(i) != w0) return false;
  std::vector<double> cv((size_t)m_dim * m_cv_count);
  for (int i = 0; i < m_cv_count; i++)
    for (int c = 0; c < m_dim; c++) cv[(size_t)i * m_dim + c] = CV(i)[c] / w0;
  m_cv.swap(cv);
  m_is_rat = 0;
  m_cv_stride = m_dim;
  return true;
}

// Counts every knot equal to knot i. In a valid curve's non-decreasing vector these are all
// adjacent.
int ON_NurbsCurve::KnotMultiplicity(int i) const {
  if (i < 0 || i >= KnotCount()) return 0;
  const double k = m_knot[i];
  int m = 0;
  for (int j = 0; j < KnotCount(); j++)
    if (m_knot[j] == k) m++;
  return m;
}

// The start is clamped when the first order-1 knots are equal, the end when the last order-1 knots
// are equal. For order 4 and 5 CVs this compares knot 0 with knot 2, and knot 4 with knot 6. Any
// end other than 0 or 1 asks for both.
bool ON_NurbsCurve::IsClamped(int end) const {
  if (m_order < 2 || (int)m_knot.size() < KnotCount()) return false;
  const bool c0 = m_knot[0] == m_knot[m_order - 2];
  const bool c1 = m_knot[m_cv_count - 1] == m_knot[KnotCount() - 1];
  if (end == 0) return c0;
  if (end == 1) return c1;
  return c0 && c1;
}

// The mean of knots i to i+order-2. With order 3 and knots 0, 0, 1, 2, 2 this gives 0, 0.5, 1.5,
// 2.
double ON_NurbsCurve::GrevilleAbcissa(int i) const {
  if (i < 0 || i >= m_cv_count) return 0.0;
  const int d = m_order - 1;
  double s = 0.0;
  for (int k = i; k < i + d; k++) s += m_knot[k];
  return s / d;
}

// g must hold m_cv_count values.
bool ON_NurbsCurve::GetGrevilleAbcissae(double* g) const {
  if (!g || m_order < 2 || m_cv_count < m_order || (int)m_knot.size() < KnotCount()) return false;
  for (int i = 0; i < m_cv_count; i++) g[i] = GrevilleAbcissa(i);
  return true;
}

// Uses the same clamped spacing as CreateClampedUniformNurbs; the CVs are not moved, so the shape
// changes.
bool ON_NurbsCurve::MakeClampedUniformKnotVector(double delta) {
  if (m_order < 2 || m_cv_count < m_order || !(delta > 0.0) || !std::isfinite(delta)) return false;
  m_knot.assign((size_t)KnotCount(), 0.0);
  for (int i = 0; i < KnotCount(); i++) {
    const int k = std::max(0, std::min(i - (m_order - 2), m_cv_count - m_order + 1));
    m_knot[(size_t)i] = k * delta;
  }
  return true;
}

// Only fills an empty curve with the NURBS form of c; it never joins c onto existing CVs.
bool ON_NurbsCurve::Append(const ON_Curve& c) {
  if (m_cv_count > 0 || m_order > 0) return false;
  ON_NurbsCurve form;
  if (!c.GetNurbForm(form) || !form.IsValid()) return false;
  *this = form;
  return true;
}

// Inserts t once (Boehm). The span is taken inside the domain so that
// insertion at a domain end clamps that end.
static bool InsertOnce(ON_NurbsCurve& nc, double t) {
  const int order = nc.m_order, n = nc.m_cv_count, kc = nc.KnotCount(), cvs = nc.CVSize();
  const double* kn = nc.m_knot.data();
  // Last non-empty span of the domain that starts at or before t.
  int s = -1;
  // Knots before order-2 and after cv_count-1 lie outside the domain, so only spans from order-2
  // to n-2 are searched.
  for (int i = order - 2; i <= n - 2; i++)
    if (kn[i] <= t && kn[i] < kn[i + 1]) s = i;
  if (s < 0 || t > kn[s + 1]) return false;
  std::vector<double> cv((size_t)(n + 1) * cvs);
  auto P = [&](int i) { return &nc.m_cv[(size_t)i * nc.m_cv_stride]; };
  // Full-vector index k = s + 1, p = order - 1; U[i] = knot[i-1].
  const int p = order - 1, k = s + 1;
  for (int i = 0; i <= n; i++) {
    double* q = &cv[(size_t)i * cvs];
    if (i <= k - p) {
      for (int c = 0; c < cvs; c++) q[c] = P(i)[c];
    } else if (i >= k + 1) {
      for (int c = 0; c < cvs; c++) q[c] = P(i - 1)[c];
    } else {
      const double ui = kn[i - 1], uip = kn[i + p - 1];
      const double a = (t - ui) / (uip - ui);
      for (int c = 0; c < cvs; c++) q[c] = a * P(i)[c] + (1.0 - a) * P(i - 1)[c];
    }
  }
  // The new knot goes right after knot s, which keeps the vector sorted. The CVs are rewritten at
  // a compact stride, so the stride is reset to match.
  std::vector<double> knot(nc.m_knot.begin(), nc.m_knot.begin() + kc);
  knot.insert(knot.begin() + s + 1, t);
  nc.m_knot.swap(knot);
  nc.m_cv.swap(cv);
  nc.m_cv_stride = cvs;
  nc.m_cv_count = n + 1;
  return true;
}

// The final multiplicity is capped at order-1. Example for a cubic that already has t twice: there
// is room for one more, so asking for 3 inserts once and still returns true. When t is already
// full, it returns true only if no more copies than exist were asked for.
bool ON_NurbsCurve::InsertKnot(double t, int multiplicity) {
  if (!IsValid() || multiplicity < 1 || !std::isfinite(t)) return false;
  const ON_Interval d = Domain();
  if (t < d[0] || t > d[1]) return false;
  int have = 0;
  for (int i = 0; i < KnotCount(); i++)
    if (m_knot[i] == t) have++;
  const int room = (m_order - 1) - have;
  if (room <= 0) return multiplicity <= have;
  const int todo = std::min(multiplicity, room);
  for (int i = 0; i < todo; i++)
    if (!InsertOnce(*this, t)) return false;
  return true;
}

// Keeps the part over [t0, t1] with both ends clamped.
static bool TrimCurve(ON_NurbsCurve& nc, double t0, double t1) {
  if (!(t0 < t1)) return false;
  const int p = nc.m_order - 1;
  for (double t : {t0, t1}) {
    int have = 0;
    for (int i = 0; i < nc.KnotCount(); i++)
      if (nc.m_knot[i] == t) have++;
    for (int i = have; i < p; i++)
      if (!InsertOnce(nc, t)) return false;
  }
  const int kc = nc.KnotCount();
  int i0 = -1, j1 = -1;
  for (int i = 0; i < kc; i++)
    if (nc.m_knot[i] == t0) { i0 = i; break; }
  for (int i = kc - 1; i >= 0; i--)
    if (nc.m_knot[i] == t1) { j1 = i; break; }
  if (i0 < 0 || j1 < 0) return false;
  // Exactly p copies at each end.
  {
    int cnt = 0;
    for (int i = i0; i < kc && nc.m_knot[i] == t0; i++) cnt++;
    i0 += cnt - p;
  }
  {
    int cnt = 0;
    for (int i = j1; i >= 0 && nc.m_knot[i] == t1; i--) cnt++;
    j1 -= cnt - p;
  }
  const int new_kc = j1 - i0 + 1;
  const int new_n = new_kc - nc.m_order + 2;
  if (new_n < nc.m_order || i0 < 0 || i0 + new_n > nc.m_cv_count) return false;
  std::vector<double> knot(nc.m_knot.begin() + i0, nc.m_knot.begin() + j1 + 1);
  // The CV slice uses the current stride. This holds whether or not the inserts above reset it.
  std::vector<double> cv(nc.m_cv.begin() + (size_t)i0 * nc.m_cv_stride,
                         nc.m_cv.begin() + (size_t)(i0 + new_n) * nc.m_cv_stride);
  nc.m_knot.swap(knot);
  nc.m_cv.swap(cv);
  nc.m_cv_count = new_n;
  return true;
}

// Clamping trims over the whole domain, so both ends become clamped even when only one end was
// asked for.
bool ON_NurbsCurve::ClampEnd(int end) {
  if (!IsValid()) return false;
  if (IsClamped(end)) return true;
  const ON_Interval d = Domain();
  return TrimCurve(*this, d[0], d[1]);
}

bool ON_NurbsCurve::IncreaseDegree(int desired_degree) {
  if (!IsValid()) return false;
  const int p = m_order - 1;
  if (desired_degree < p) return false;
  if (desired_degree == p) return true;
  if (desired_degree + 1 > onx::kMaxOrder) return false;
  const ON_Interval d = Domain();
  ON_NurbsCurve src(*this);
  // An unclamped curve is clamped first so the end knot multiplicities below come out right.
  if (!src.IsClamped(2) && !TrimCurve(src, d[0], d[1])) return false;
  const int q = desired_degree, inc = q - p;
  // New knots: every distinct knot gains inc copies (ends become q copies).
  std::vector<double> knot;
  const int kc = src.KnotCount();
  for (int i = 0; i < kc;) {
    int j = i;
    while (j < kc && src.m_knot[j] == src.m_knot[i]) j++;
    const int mult = j - i;
    for (int k = 0; k < mult + inc; k++) knot.push_back(src.m_knot[i]);
    i = j;
  }
  const int order = q + 1;
  const int n = (int)knot.size() - order + 2;
  if (n < order) return false;
  // Collocation at the Greville abscissae of the new knots reproduces the
  // curve exactly (it lies in the larger spline space).
  const int cvs = src.CVSize();
  std::vector<double> A((size_t)n * n, 0.0), B((size_t)n * cvs, 0.0);
  double ders[onx::kMaxOrder];
  for (int i = 0; i < n; i++) {
    double g = 0.0;
    for (int k = i; k < i + q; k++) g += knot[k];
    g /= q;
    const int s = onx::FindSpan(order, n, knot.data(), g, 0);
    onx::BasisDers(order, knot.data(), s, g, 0, ders);
    // The order basis values that are non-zero in span s belong to CVs s-order+2 through s+1,
    // which fixes the column offset.
    for (int j = 0; j < order; j++) A[(size_t)i * n + (s - order + 2 + j)] = ders[j];
    double val[8];
    // The source is evaluated in homogeneous form, so rational curves are raised in weighted
    // space.
    if (!onx::EvalCurveRaw(cvs, src.m_order, src.m_cv_count, src.m_cv_stride, src.m_knot.data(), src.m_cv.data(), g,
                           0, 0, val))
      return false;
    for (int c = 0; c < cvs; c++) B[(size_t)i * cvs + c] = val[c];
  }
  if (!onx::SolveDense(n, cvs, A, B)) return false;
  m_order = order;
  m_cv_count = n;
  m_cv_stride = cvs;
  m_knot = knot;
  m_cv = B;
  // Pin the end points exactly.
  for (int c = 0; c < cvs; c++) {
    m_cv[c] = src.m_cv[c];
    m_cv[(size_t)(n - 1) * cvs + c] = src.m_cv[(size_t)(src.m_cv_count - 1) * src.m_cv_stride + c];
  }
  return true;
}

ON_Interval ON_NurbsCurve::Domain() const {
  // An incomplete curve reports the empty interval [0,0], which the callers' t0 < t1 checks
  // reject.
  if (m_order < 2 || m_cv_count < m_order || (int)m_knot.size() < KnotCount()) return ON_Interval(0, 0);
  return ON_Interval(m_knot[m_order - 2], m_knot[m_cv_count - 1]);
}

bool ON_NurbsCurve::SetDomain(double t0, double t1) {
  if (!(t0 < t1) || !std::isfinite(t0) || !std::isfinite(t1)) return false;
  const ON_Interval d = Domain();
  if (!(d[0] < d[1])) return false;
  if (d[0] == t0 && d[1] == t1) return true;
  // Knots are mapped linearly. Knots equal to the old ends are set to the new ends exactly,
  // avoiding rounding. Example from [0,2] to [10,11]: s = 0.5, knot 1 maps to 10.5, and a leading
  // knot at -1 maps to 9.5.
  const double s = (t1 - t0) / (d[1] - d[0]);
  for (int i = 0; i < KnotCount(); i++) {
    if (m_knot[i] == d[0]) m_knot[i] = t0;
    else if (m_knot[i] == d[1]) m_knot[i] = t1;
    else m_knot[i] = t0 + (m_knot[i] - d[0]) * s;
  }
  return true;
}

bool ON_NurbsCurve::Evaluate(double t, int der_count, ON_3dPoint& p, ON_3dVector* d1, ON_3dVector* d2) const {
  if (!std::isfinite(t)) return false;
  // At most 2 derivatives are computed. out holds 3 blocks of up to 8 values, read at k*dim + c.
  // Coordinates past dim read as 0, and requested derivatives beyond nd come back as zero vectors.
  const int nd = std::max(0, std::min(der_count, 2));
  double out[3 * 8];
  if (!onx::EvalCurve(*this, t, nd, 0, out)) return false;
  const int dim = m_dim;
  auto get = [&](int k, int c) { return c < dim ? out[k * dim + c] : 0.0; };
  p = ON_3dPoint(get(0, 0), get(0, 1), get(0, 2));
  if (d1) *d1 = nd >= 1 ? ON_3dVector(get(1, 0), get(1, 1), get(1, 2)) : ON_3dVector::ZeroVector;
  if (d2) *d2 = nd >= 2 ? ON_3dVector(get(2, 0), get(2, 1), get(2, 2)) : ON_3dVector::ZeroVector;
  return true;
}

bool ON_NurbsCurve::Reverse() {
  if (m_order < 2 || m_cv_count < m_order) return false;
  const int kc = KnotCount();
  std::vector<double> knot(kc);
  // Knots are negated in reverse order, so a domain [a,b] becomes [-b,-a]. For example,
  // [0,0,1,3,3] becomes [-3,-3,-1,0,0].
  for (int i = 0; i < kc; i++) knot[i] = -m_knot[kc - 1 - i];
  m_knot.swap(knot);
  const int cvs = CVSize();
  for (int i = 0, j = m_cv_count - 1; i < j; i++, j--)
    for (int c = 0; c < cvs; c++) std::swap(CV(i)[c], CV(j)[c]);
  return true;
}

// The tolerance is ignored. The copy is repacked at a compact stride. sub is clipped to the
// domain, and the copy is trimmed only when that clipping narrows it. An invalid curve or an empty
// overlap returns 0.
int ON_NurbsCurve::GetNurbForm(ON_NurbsCurve& nc, double, const ON_Interval* sub) const {
  if (!IsValid()) return 0;
  ON_NurbsCurve r(*this);
  if (r.m_cv_stride != r.CVSize()) {
    std::vector<double> cv((size_t)r.CVSize() * m_cv_count);
    for (int i = 0; i < m_cv_count; i++)
      for (int c = 0; c < r.CVSize(); c++) cv[(size_t)i * r.CVSize() + c] = CV(i)[c];
    r.m_cv.swap(cv);
    r.m_cv_stride = r.CVSize();
  }
  r.m_knot.resize(KnotCount());
  if (sub) {
    const ON_Interval d = Domain();
    const double a = std::max(d[0], sub->Min()), b = std::min(d[1], sub->Max());
    if (!(a < b)) return 0;
    if ((a != d[0] || b != d[1]) && !TrimCurve(r, a, b)) return 0;
  }
  nc = r;
  return 1;
}

bool ON_NurbsCurve::IsClosed() const { return ON_Curve::IsClosed(); }

// The knot steps must repeat with period knot[n-1] - knot[p-1], and the last p CVs must match the
// first p in homogeneous form, within a relative tolerance. A curve made by
// CreatePeriodicUniformNurbs with order 4 and 5 points has period 5delta, and CVs 5 to 7 repeat
// CVs 0 to 2.
bool ON_NurbsCurve::IsPeriodic() const {
  if (!IsValid() || IsClamped(0) || IsClamped(1)) return false;
  const int kc = KnotCount(), p = m_order - 1, n = m_cv_count;
  const double period = m_knot[n - 1] - m_knot[p - 1];
  const double tol = 1e-12 * (std::fabs(period) + 1.0);
  for (int i = 0; i + n - p < kc; i++)
    if (std::fabs((m_knot[i + n - p] - m_knot[i]) - period) > tol) return false;
  for (int i = 0; i < p; i++) {
    ON_4dPoint a, b;
    GetCV(i, a);
    GetCV(n - p + i, b);
    if (std::fabs(a.x - b.x) > tol || std::fabs(a.y - b.y) > tol || std::fabs(a.z - b.z) > tol ||
        std::fabs(a.w - b.w) > tol)
      return false;
  }
  return true;
}

bool ON_NurbsCurve::Transform(const ON_Xform& xf) {
  if (!xf.IsValid() || m_order < 2) return false;
  ON_NurbsCurve r(*this);
  // A bottom row other than (0,0,0,1) changes the weights, so the curve is made rational before
  // the CVs are transformed.
  const bool projective =
      xf.m_xform[3][0] != 0.0 || xf.m_xform[3][1] != 0.0 || xf.m_xform[3][2] != 0.0 || xf.m_xform[3][3] != 1.0;
  if (projective) r.MakeRational();
  // The work is done on a copy, so a non-finite result leaves the curve unchanged.
  for (int i = 0; i < r.m_cv_count; i++) {
    double* c = r.CV(i);
    double v[4] = {0, 0, 0, 1};
    for (int k = 0; k < std::min(r.m_dim, 3); k++) v[k] = c[k];
    if (r.m_is_rat) v[3] = c[r.m_dim];
    double o[4];
    for (int row = 0; row < 4; row++)
      o[row] = xf.m_xform[row][0] * v[0] + xf.m_xform[row][1] * v[1] + xf.m_xform[row][2] * v[2] +
               xf.m_xform[row][3] * v[3];
    if (!r.m_is_rat) {
      // affine: o[3] == 1
      for (int k = 0; k < std::min(r.m_dim, 3); k++) c[k] = o[k];
    } else {
      for (int k = 0; k < std::min(r.m_dim, 3); k++) c[k] = o[k];
      c[r.m_dim] = o[3];
    }
    for (int k = 0; k < r.CVSize(); k++)
      if (!std::isfinite(c[k])) return false;
  }
  *this = r;
  return true;
}

// Boxes the actual control points, not the curve itself. With positive weights the curve lies
// inside this box, but the box is usually not tight.
bool ON_NurbsCurve::GetBoundingBox(ON_BoundingBox& bbox, bool grow) const {
  if (m_cv_count < 1 || m_cv.empty()) return false;
  ON_BoundingBox b;
  bool any = false;
  for (int i = 0; i < m_cv_count; i++) {
    ON_3dPoint p;
    if (!GetCV(i, p) || !p.IsValid()) return false;  // no box skips an invalid point
    b.Set(p, any);
    any = true;
  }
  if (!any) return false;
  if (grow && bbox.IsValid()) bbox.Union(b);
  else bbox = b;
  return true;
}

bool ON_NurbsCurve::SetStartPoint(ON_3dPoint p) {
  if (!IsValid() || !p.IsValid()) return false;
  // Clamping makes CV 0 the curve's start point. The current weight is kept by passing p*w as
  // homogeneous values; for example, w = 2 and p = (1,2,3) store (2,4,6,2).
  if (!IsClamped(0)) {
    const ON_Interval d = Domain();
    if (!TrimCurve(*this, d[0], d[1])) return false;
  }
  const double w = Weight(0);
  return SetCV(0, ON_4dPoint(p.x * w, p.y * w, p.z * w, w));
}

bool ON_NurbsCurve::SetEndPoint(ON_3dPoint p) {
  if (!IsValid() || !p.IsValid()) return false;
  // Same as SetStartPoint, for the last CV at the end.
  if (!IsClamped(1)) {
    const ON_Interval d = Domain();
    if (!TrimCurve(*this, d[0], d[1])) return false;
  }
  const double w = Weight(m_cv_count - 1);
  return SetCV(m_cv_count - 1, ON_4dPoint(p.x * w, p.y * w, p.z * w, w));
}
