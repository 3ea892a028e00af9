// NURBS surfaces: construction, evaluation, reversal, transposition,
// transforms and row-wise knot operations.
#include <algorithm>
#include <cmath>

#include "geometry/on_nurbs_math.h"

// Checks the sizes before setting anything, so a rejected call still leaves the surface emptied by
// Destroy. The CVs are packed i-major: with CVSize() = 4 and cv_count1 = 5, stride[1] = 4 and
// stride[0] = 20, so CV (i, j) starts at 20 i + 4 j.
bool ON_NurbsSurface::Create(int dim, bool is_rat, int order0, int order1, int cv_count0, int cv_count1) {
  Destroy();
  if (dim < 1 || order0 < 2 || order1 < 2 || cv_count0 < order0 || cv_count1 < order1) return false;
  m_dim = dim;
  m_is_rat = is_rat ? 1 : 0;
  m_order[0] = order0;
  m_order[1] = order1;
  m_cv_count[0] = cv_count0;
  m_cv_count[1] = cv_count1;
  const int cvs = CVSize();
  m_cv_stride[1] = cvs;
  m_cv_stride[0] = cvs * cv_count1;
  m_knot[0].assign((size_t)KnotCount(0), 0.0);
  m_knot[1].assign((size_t)KnotCount(1), 0.0);
  m_cv.assign((size_t)cvs * cv_count0 * cv_count1, 0.0);
  // Each weight starts at 1, so a new rational surface has the same shape as a polynomial one with
  // the same points.
  if (m_is_rat)
    for (int i = 0; i < cv_count0; i++)
      for (int j = 0; j < cv_count1; j++) CV(i, j)[m_dim] = 1.0;
  return true;
}

// Returns to the empty state that Create starts from. The dimension goes back to 3, while orders
// and counts of 0 make IsValid and Domain reject the surface.
void ON_NurbsSurface::Destroy() {
  m_dim = 3;
  m_is_rat = 0;
  m_order[0] = m_order[1] = 0;
  m_cv_count[0] = m_cv_count[1] = 0;
  m_cv_stride[0] = m_cv_stride[1] = 0;
  m_knot[0].clear();
  m_knot[1].clear();
  m_cv.clear();
}

bool ON_NurbsSurface::IsValid() const {
  if (m_dim < 1) return false;
  for (int d = 0; d < 2; d++) {
    const int o = m_order[d], n = m_cv_count[d];
    if (o < 2 || o > onx::kMaxOrder || n < o) return false;
    const int kc = KnotCount(d);
    if ((int)m_knot[d].size() < kc) return false;
    for (int i = 0; i < kc; i++)
      if (!std::isfinite(m_knot[d][i])) return false;
    for (int i = 0; i + 1 < kc; i++)
      if (m_knot[d][i] > m_knot[d][i + 1]) return false;
    // No knot may repeat order - 1 times or more. For order 4, knot[i] < knot[i+3], so at most
    // three knots are equal.
    for (int i = 0; i + o - 1 < kc; i++)
      if (!(m_knot[d][i] < m_knot[d][i + o - 1])) return false;
    // The domain knot[order-2] .. knot[cv_count-1] must not be empty.
    if (!(m_knot[d][o - 2] < m_knot[d][n - 1])) return false;
  }
  if (m_cv_stride[0] < 1 || m_cv_stride[1] < 1) return false;
  // Offset of the last CV. It and its CVSize() values must fit in m_cv, whatever the strides are.
  const size_t last = (size_t)(m_cv_count[0] - 1) * m_cv_stride[0] + (size_t)(m_cv_count[1] - 1) * m_cv_stride[1];
  if (m_cv.size() < last + CVSize()) return false;
  for (int i = 0; i < m_cv_count[0]; i++)
    for (int j = 0; j < m_cv_count[1]; j++) {
      const double* p = CV(i, j);
      for (int c = 0; c < CVSize(); c++)
        if (!std::isfinite(p[c])) return false;
      // NaN was already rejected above, so this leaves out only a zero weight.
      if (m_is_rat && !(p[m_dim] != 0.0)) return false;
    }
  return true;
}

// Returns the Euclidean point: homogeneous coordinates divided by the weight. Coordinates past
// m_dim stay 0, and a zero weight fails.
bool ON_NurbsSurface::GetCV(int i, int j, ON_3dPoint& p) const {
  if (i < 0 || j < 0 || i >= m_cv_count[0] || j >= m_cv_count[1]) return false;
  const double* c = CV(i, j);
  const double w = m_is_rat ? c[m_dim] : 1.0;
  if (w == 0.0) return false;
  p = ON_3dPoint(0, 0, 0);
  for (int k = 0; k < std::min(m_dim, 3); k++) p[k] = c[k] / w;
  return true;
}

// Returns the homogeneous values, with w = 1 for a polynomial surface. Nothing is divided, so a
// zero weight passes.
bool ON_NurbsSurface::GetCV(int i, int j, ON_4dPoint& p) const {
  if (i < 0 || j < 0 || i >= m_cv_count[0] || j >= m_cv_count[1]) return false;
  const double* c = CV(i, j);
  double v[4] = {0, 0, 0, 1};
  for (int k = 0; k < std::min(m_dim, 3); k++) v[k] = c[k];
  if (m_is_rat) v[3] = c[m_dim];
  p = ON_4dPoint(v[0], v[1], v[2], v[3]);
  return true;
}

// Keeps the CV's weight and stores p times it, so the Euclidean point becomes p.
bool ON_NurbsSurface::SetCV(int i, int j, const ON_3dPoint& p) {
  if (i < 0 || j < 0 || i >= m_cv_count[0] || j >= m_cv_count[1]) return false;
  double* c = CV(i, j);
  const double w = m_is_rat ? c[m_dim] : 1.0;
  for (int k = 0; k < std::min(m_dim, 3); k++) c[k] = p[k] * w;
  return true;
}

bool ON_NurbsSurface::SetCV(int i, int j, const ON_4dPoint& p) {
  if (i < 0 || j < 0 || i >= m_cv_count[0] || j >= m_cv_count[1]) return false;
  // A polynomial surface turns rational only for a weight other than 1. MakeRational repacks m_cv,
  // so the CV pointer must be taken after it.
  if (!m_is_rat && p.w != 1.0) {
    if (p.w == 0.0) return false;
    MakeRational();
  }
  double* c = CV(i, j);
  const double v[3] = {p.x, p.y, p.z};
  for (int k = 0; k < std::min(m_dim, 3); k++) c[k] = v[k];
  if (m_is_rat) c[m_dim] = p.w;
  return true;
}

bool ON_NurbsSurface::SetCV(int i, int j, int style, const double* cv) {
  if (!cv) return false;
  // Style 2 passes homogeneous values. Style 1 passes Euclidean values scaled here by the weight.
  // Any other style sets the point and keeps the existing weight. cv[3] is read only for a
  // rational surface.
  if (style == 2) return SetCV(i, j, ON_4dPoint(cv[0], cv[1], cv[2], m_is_rat ? cv[3] : 1.0));
  if (style == 1) {
    const double w = m_is_rat ? cv[3] : 1.0;
    return SetCV(i, j, ON_4dPoint(cv[0] * w, cv[1] * w, cv[2] * w, w));
  }
  return SetCV(i, j, ON_3dPoint(cv[0], cv[1], cv[2]));
}

// Rewrites the CVs in the canonical layout (i-major, contiguous).
static void Relayout(ON_NurbsSurface& s, int new_cvsize, bool add_weight) {
  // Copies the first min(old, new) values of each CV. Going from 4 values to 3 drops the weight;
  // with add_weight, the last slot is set to 1. CV() reads the old strides, which change only
  // after the swap.
  const int n0 = s.m_cv_count[0], n1 = s.m_cv_count[1], old = s.CVSize();
  std::vector<double> cv((size_t)new_cvsize * n0 * n1);
  for (int i = 0; i < n0; i++)
    for (int j = 0; j < n1; j++) {
      const double* p = s.CV(i, j);
      double* q = &cv[((size_t)i * n1 + j) * new_cvsize];
      for (int c = 0; c < std::min(old, new_cvsize); c++) q[c] = p[c];
      if (add_weight) q[new_cvsize - 1] = 1.0;
    }
  s.m_cv.swap(cv);
  s.m_cv_stride[1] = new_cvsize;
  s.m_cv_stride[0] = new_cvsize * n1;
}

bool ON_NurbsSurface::MakeRational() {
  if (m_is_rat) return true;
  if (m_cv_count[0] < 1) return false;
  // Relayout reads the old CVSize(), so m_is_rat may change only after it.
  Relayout(*this, m_dim + 1, true);
  m_is_rat = 1;
  return true;
}

// Possible only when every weight equals the first. Dividing the coordinates by it keeps the
// points: with weight 2, (2, 4, 6, 2) becomes (1, 2, 3).
bool ON_NurbsSurface::MakeNonRational() {
  if (!m_is_rat) return true;
  const double w0 = Weight(0, 0);
  for (int i = 0; i < m_cv_count[0]; i++)
    for (int j = 0; j < m_cv_count[1]; j++)
      if (Weight(i, j) != w0) return false;
  for (int i = 0; i < m_cv_count[0]; i++)
    for (int j = 0; j < m_cv_count[1]; j++)
      for (int c = 0; c < m_dim; c++) CV(i, j)[c] /= w0;
  Relayout(*this, m_dim, false);
  m_is_rat = 0;
  return true;
}

// Applies a curve operation to every row along dir (homogeneous coordinates
// handled as plain ones, so every row changes in the same way).
template <class Op>
static bool RowOperation(ON_NurbsSurface& s, int dir, Op op) {
  // Each row along dir becomes a polynomial curve whose dimension is CVSize(). The op therefore
  // acts linearly on the homogeneous values, and weights change with the coordinates.
  dir = dir ? 1 : 0;
  const int cvs = s.CVSize();
  const int n = s.m_cv_count[dir], m = s.m_cv_count[1 - dir];
  std::vector<ON_NurbsCurve> rows(m);
  for (int j = 0; j < m; j++) {
    ON_NurbsCurve& c = rows[j];
    c.Create(cvs, false, s.m_order[dir], n);
    for (int i = 0; i < c.KnotCount(); i++) c.m_knot[i] = s.m_knot[dir][i];
    for (int i = 0; i < n; i++) {
      const double* p = dir == 0 ? s.CV(i, j) : s.CV(j, i);
      for (int k = 0; k < cvs; k++) c.CV(i)[k] = p[k];
    }
    // Returning here leaves s untouched, because it is replaced only at the end.
    if (!op(c)) return false;
  }
  const int nn = rows[0].m_cv_count;
  for (int j = 1; j < m; j++)
    if (rows[j].m_cv_count != nn || rows[j].m_order != rows[0].m_order) return false;
  ON_NurbsSurface r;
  const int o0 = dir == 0 ? rows[0].m_order : s.m_order[0];
  const int o1 = dir == 1 ? rows[0].m_order : s.m_order[1];
  const int c0 = dir == 0 ? nn : s.m_cv_count[0];
  const int c1 = dir == 1 ? nn : s.m_cv_count[1];
  r.Create(s.m_dim, s.m_is_rat != 0, o0, o1, c0, c1);
  // The curve's knot array can be longer than its knot count, so it is trimmed. The other
  // direction keeps its knots, sized to the new surface.
  r.m_knot[dir] = std::vector<double>(rows[0].m_knot.begin(), rows[0].m_knot.begin() + rows[0].KnotCount());
  r.m_knot[1 - dir] = s.m_knot[1 - dir];
  r.m_knot[1 - dir].resize(r.KnotCount(1 - dir));
  for (int j = 0; j < m; j++)
    for (int i = 0; i < nn; i++) {
      double* q = dir == 0 ? r.CV(i, j) : r.CV(j, i);
      for (int k = 0; k < cvs; k++) q[k] = rows[j].CV(i)[k];
    }
  s = r;
  return true;
}

bool ON_NurbsSurface::IncreaseDegree(int dir, int desired_degree) {
  dir = dir ? 1 : 0;
  if (!IsValid()) return false;
  // Asking for the current degree succeeds without rebuilding. Any other value, lower ones
  // included, is left to the curve's IncreaseDegree on each row.
  if (desired_degree == m_order[dir] - 1) return true;
  return RowOperation(*this, dir, [&](ON_NurbsCurve& c) { return c.IncreaseDegree(desired_degree); });
}

bool ON_NurbsSurface::InsertKnot(int dir, double t, int multiplicity) {
  dir = dir ? 1 : 0;
  if (!IsValid()) return false;
  return RowOperation(*this, dir, [&](ON_NurbsCurve& c) { return c.InsertKnot(t, multiplicity); });
}

// For order 4 with 7 CVs (9 knots), the domain is knot[2] .. knot[6]. Unset or short data gives
// (0, 0).
ON_Interval ON_NurbsSurface::Domain(int dir) const {
  dir = dir ? 1 : 0;
  const int o = m_order[dir], n = m_cv_count[dir];
  if (o < 2 || n < o || (int)m_knot[dir].size() < KnotCount(dir)) return ON_Interval(0, 0);
  return ON_Interval(m_knot[dir][o - 2], m_knot[dir][n - 1]);
}

// Knots map linearly, end knots included. Knots equal to the old domain ends get t0 and t1
// exactly, so the new domain has no rounding. Mapping [0, 2] to [10, 14] gives s = 2, so knot 1
// becomes 12.
bool ON_NurbsSurface::SetDomain(int dir, double t0, double t1) {
  dir = dir ? 1 : 0;
  if (!(t0 < t1) || !std::isfinite(t0) || !std::isfinite(t1)) return false;
  const ON_Interval d = Domain(dir);
  if (!(d[0] < d[1])) return false;
  if (d[0] == t0 && d[1] == t1) return true;
  const double s = (t1 - t0) / (d[1] - d[0]);
  for (int i = 0; i < KnotCount(dir); i++) {
    double& k = m_knot[dir][i];
    if (k == d[0]) k = t0;
    else if (k == d[1]) k = t1;
    else k = t0 + (k - d[0]) * s;
  }
  return true;
}

bool ON_NurbsSurface::Evaluate(double s, double t, int der_count, ON_3dPoint& p, ON_3dVector* du, ON_3dVector* dv,
                               ON_3dVector* duu, ON_3dVector* duv, ON_3dVector* dvv) const {
  if (!std::isfinite(s) || !std::isfinite(t)) return false;
  // der_count is clamped to 0..2. out holds the six partials of order up to 2, each with up to 8
  // values.
  const int nd = std::max(0, std::min(der_count, 2));
  double out[6 * 8];
  if (!onx::EvalSurface(*this, s, t, nd, out)) return false;
  const int dim = m_dim;
  // Keeps the first three coordinates of entry idx and fills the missing ones with 0.
  auto vec = [&](int idx) {
    double v[3] = {0, 0, 0};
    for (int c = 0; c < std::min(dim, 3); c++) v[c] = out[idx * dim + c];
    return ON_3dVector(v[0], v[1], v[2]);
  };
  p = ON_3dPoint(vec(0));
  if (du) *du = nd >= 1 ? vec(1) : ON_3dVector::ZeroVector;
  if (dv) *dv = nd >= 1 ? vec(2) : ON_3dVector::ZeroVector;
  if (duu) *duu = nd >= 2 ? vec(3) : ON_3dVector::ZeroVector;
  if (duv) *duv = nd >= 2 ? vec(4) : ON_3dVector::ZeroVector;
  if (dvv) *dvv = nd >= 2 ? vec(5) : ON_3dVector::ZeroVector;
  return true;
}

int ON_NurbsSurface::GetNurbForm(ON_NurbsSurface& ns, double) const {
  if (!IsValid()) return 0;
  if (&ns == this) return 1;
  ns = *this;
  // The copy is repacked into the contiguous i-major layout when its strides differ from it, and
  // extra knots are dropped.
  if (ns.m_cv_stride[1] != CVSize() || ns.m_cv_stride[0] != CVSize() * m_cv_count[1]) Relayout(ns, CVSize(), false);
  ns.m_knot[0].resize(KnotCount(0));
  ns.m_knot[1].resize(KnotCount(1));
  return 1;
}

bool ON_NurbsSurface::IsClosed(int dir) const { return ON_Surface::IsClosed(dir); }

// Periodic here means unclamped ends, knots repeating with one period, and the first degree rows
// of CVs equal to the last. For a cubic with 7 CVs (9 knots), the period is k[6] - k[2]; k[4]-k[0]
// through k[8]-k[4] must match it, and CV rows 0..2 must match rows 4..6.
bool ON_NurbsSurface::IsPeriodic(int dir) const {
  dir = dir ? 1 : 0;
  if (!IsValid()) return false;
  const int order = m_order[dir], p = order - 1, n = m_cv_count[dir], kc = KnotCount(dir);
  const std::vector<double>& k = m_knot[dir];
  if (p < 2 || n <= p || (int)k.size() < kc) return false;  // degree 1 is never periodic
  // Degree equal knots at either end clamp it there: k[0..p-1] at the start, k[n-1..n+p-2] at the
  // end.
  if (k[0] == k[p - 1] || k[n - 1] == k[kc - 1]) return false;  // a clamped end
  const double period = k[n - 1] - k[p - 1];
  if (!(period > 0)) return false;
  // The knot and CV tolerances are relative to the values' size, plus 1.
  const double tol = 1e-12 * (std::fabs(period) + 1.0);
  for (int i = 0; i + n - p < kc; i++)
    if (std::fabs((k[i + n - p] - k[i]) - period) > tol) return false;
  const int m = m_cv_count[1 - dir];
  for (int i = 0; i < p; i++)
    for (int j = 0; j < m; j++) {
      ON_4dPoint a, b;
      if (dir == 0) {
        GetCV(i, j, a);
        GetCV(n - p + i, j, b);
      } else {
        GetCV(j, i, a);
        GetCV(j, n - p + i, b);
      }
      const double s = std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z) + std::fabs(a.w) + 1.0;
      if (std::fabs(a.x - b.x) > 1e-12 * s || std::fabs(a.y - b.y) > 1e-12 * s || std::fabs(a.z - b.z) > 1e-12 * s ||
          std::fabs(a.w - b.w) > 1e-12 * s)
        return false;
    }
  return true;
}

// Knots are negated in reverse order, so {0, 0, 1, 2, 2} becomes {-2, -2, -1, 0, 0} and domain [a,
// b] becomes [-b, -a]. Each row's CVs are then swapped end for end.
bool ON_NurbsSurface::Reverse(int dir) {
  dir = dir ? 1 : 0;
  if (!IsValid()) return false;
  const int kc = KnotCount(dir);
  std::vector<double> k(kc);
  for (int i = 0; i < kc; i++) k[i] = -m_knot[dir][kc - 1 - i];
  m_knot[dir].swap(k);
  const int cvs = CVSize();
  const int n = m_cv_count[dir], m = m_cv_count[1 - dir];
  for (int j = 0; j < m; j++)
    for (int a = 0, b = n - 1; a < b; a++, b--) {
      double* p = dir == 0 ? CV(a, j) : CV(j, a);
      double* q = dir == 0 ? CV(b, j) : CV(j, b);
      for (int c = 0; c < cvs; c++) std::swap(p[c], q[c]);
    }
  return true;
}

// Reads through CV(), so any stride layout works. Old CV (i, j) is written to the packed j-major
// slot, which is (j, i) in the swapped layout.
bool ON_NurbsSurface::Transpose() {
  if (m_cv_count[0] < 1 || m_cv_count[1] < 1) return false;
  const int cvs = CVSize();
  const int n0 = m_cv_count[0], n1 = m_cv_count[1];
  std::vector<double> cv((size_t)cvs * n0 * n1);
  for (int i = 0; i < n0; i++)
    for (int j = 0; j < n1; j++) {
      const double* p = CV(i, j);
      double* q = &cv[((size_t)j * n0 + i) * cvs];
      for (int c = 0; c < cvs; c++) q[c] = p[c];
    }
  m_cv.swap(cv);
  std::swap(m_order[0], m_order[1]);
  std::swap(m_cv_count[0], m_cv_count[1]);
  std::swap(m_knot[0], m_knot[1]);
  m_cv_stride[1] = cvs;
  m_cv_stride[0] = cvs * m_cv_count[1];
  return true;
}

bool ON_NurbsSurface::Transform(const ON_Xform& xf) {
  if (!xf.IsValid() || m_cv_count[0] < 1) return false;
  ON_NurbsSurface r(*this);
  // A bottom row other than (0, 0, 0, 1) makes w vary. The copy turns rational so the weights can
  // carry it. Otherwise o[3] stays 1 and is dropped for a polynomial surface.
  const bool projective =
      xf.m_xform[3][0] != 0.0 || xf.m_xform[3][1] != 0.0 || xf.m_xform[3][2] != 0.0 || xf.m_xform[3][3] != 1.0;
  if (projective) r.MakeRational();
  for (int i = 0; i < r.m_cv_count[0]; i++)
    for (int j = 0; j < r.m_cv_count[1]; j++) {
      double* c = r.CV(i, j);
      double v[4] = {0, 0, 0, 1};
      for (int k = 0; k < std::min(r.m_dim, 3); k++) v[k] = c[k];
      if (r.m_is_rat) v[3] = c[r.m_dim];
      double o[4];
      // The 4x4 matrix acts on the homogeneous CV (x w, y w, z w, w).
      for (int row = 0; row < 4; row++)
        o[row] = xf.m_xform[row][0] * v[0] + xf.m_xform[row][1] * v[1] + xf.m_xform[row][2] * v[2] +
                 xf.m_xform[row][3] * v[3];
      for (int k = 0; k < std::min(r.m_dim, 3); k++) c[k] = o[k];
      if (r.m_is_rat) c[r.m_dim] = o[3];
      // Non-finite output stops here, before r replaces this surface, so this surface is left as
      // it was.
      for (int k = 0; k < r.CVSize(); k++)
        if (!std::isfinite(c[k])) return false;
    }
  *this = r;
  return true;
}

// A box of the Euclidean control points, not of the surface itself.
bool ON_NurbsSurface::GetBoundingBox(ON_BoundingBox& bbox, bool grow) const {
  ON_BoundingBox b;
  bool any = false;
  for (int i = 0; i < m_cv_count[0]; i++)
    for (int j = 0; j < m_cv_count[1]; j++) {
      ON_3dPoint p;
      // A zero weight or invalid point returns before bbox is touched.
      if (!GetCV(i, j, p) || !p.IsValid()) return false;  // no box skips an invalid point
      b.Set(p, any);
      any = true;
    }
  if (!any) return false;
  // grow joins the existing box only when that box is valid; otherwise bbox is replaced.
  if (grow && bbox.IsValid()) bbox.Union(b);
  else bbox = b;
  return true;
}
