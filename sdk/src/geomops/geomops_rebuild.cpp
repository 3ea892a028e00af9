// Surface rebuild: a least-squares fit to exact degrees and counts on
// clamped uniform knots over the surface's domain. The fit is separable:
// rows of samples along u are fitted first (their ends held on the
// surface's boundary), then the fitted control values along v (ends held
// likewise), so boundary rows that coincide (a closed surface) come out
// coinciding.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/on_nurbs_math.h"
#include "rhino_geomops.h"

namespace {

// Clamped uniform knots (layer layout) over the domain.
std::vector<double> ClampedKnots(int order, int count, const ON_Interval& d) {
  std::vector<double> k((size_t)(order + count - 2));
  for (int i = 0; i < (int)k.size(); i++) {
    const int idx = std::min(std::max(i - (order - 2), 0), count - order + 1);
    k[(size_t)i] = d.ParameterAt((double)idx / (count - order + 1));
  }
  return k;
}

// Basis values of every control point at each site: rows sites, columns count.
std::vector<double> BasisMatrix(int order, int count, const std::vector<double>& knot, const std::vector<double>& sites) {
  std::vector<double> a(sites.size() * (size_t)count, 0.0);
  double ders[onx::kMaxOrder];
  for (size_t r = 0; r < sites.size(); r++) {
    const int s = onx::FindSpan(order, count, knot.data(), sites[r], 0);
    onx::BasisDers(order, knot.data(), s, sites[r], 0, ders);
    for (int j = 0; j < order; j++) a[r * count + (size_t)(s - order + 2 + j)] = ders[j];
  }
  return a;
}

// Least-squares fits on one basis (sites x count, row major, `order`
// non-zeros a row) whose first and last control values are the first and
// last sample. The normal matrix of the inner control values is banded
// (bandwidth order - 1): it is made and Cholesky-factored once, in time
// linear in the count, and every fit on the basis reuses it.
class EndFit {
 public:
  EndFit(const std::vector<double>& basis, int count, int order)
      : m_basis(basis), m_count(count), m_n(count - 2), m_p(order - 1), m_sites(basis.size() / (size_t)count) {
    // The first column of each row's window of non-zeros.
    m_first.assign(m_sites, 0);
    for (size_t r = 0; r < m_sites; r++) {
      const double* row = &basis[r * (size_t)count];
      int c = 0;
      while (c < count - 1 && row[c] == 0.0) c++;
      m_first[r] = c;
    }
    if (m_n <= 0) return;
    const int w = m_p + 1;
    m_l.assign((size_t)m_n * w, 0.0);  // m_l[i * w + (i - j)] = L(i, j), j in [i - p, i]
    for (size_t r = 0; r < m_sites; r++) {
      const double* row = &basis[r * (size_t)count];
      const int lo = std::max(m_first[r], 1), hi = std::min(m_first[r] + m_p, count - 2);
      for (int a = lo; a <= hi; a++)
        for (int b = std::max(lo, a - m_p); b <= a; b++) m_l[(size_t)(a - 1) * w + (a - b)] += row[a] * row[b];
    }
    for (int i = 0; i < m_n; i++) {
      for (int j = std::max(0, i - m_p); j <= i; j++) {
        double v = m_l[(size_t)i * w + (i - j)];
        for (int k = std::max(0, i - m_p); k < j; k++) v -= m_l[(size_t)i * w + (i - k)] * m_l[(size_t)j * w + (j - k)];
        if (i == j) {
          if (!(v > 0.0) || !std::isfinite(v)) return;  // singular: every fit fails
          m_l[(size_t)i * w] = std::sqrt(v);
        } else {
          m_l[(size_t)i * w + (i - j)] = v / m_l[(size_t)j * w];
        }
      }
    }
    m_ok = true;
  }

  // Fits `values` (sites x dim, row major) into `out` (count x dim). False
  // when the normal matrix is singular.
  bool Fit(int dim, const std::vector<double>& values, std::vector<double>& out) const {
    const size_t m = values.size() / (size_t)dim;
    const int count = m_count;
    out.assign((size_t)count * dim, 0.0);
    for (int c = 0; c < dim; c++) {
      out[(size_t)c] = values[(size_t)c];
      out[(size_t)(count - 1) * dim + c] = values[(m - 1) * dim + c];
    }
    if (m_n <= 0) return true;
    if (!m_ok || m != m_sites) return false;
    const int w = m_p + 1;
    std::vector<double> x((size_t)m_n * dim, 0.0);
    for (size_t r = 0; r < m; r++) {
      const double* row = &m_basis[r * (size_t)count];
      double rhs[4];
      for (int c = 0; c < dim; c++)
        rhs[c] = values[r * dim + c] - row[0] * out[(size_t)c] - row[count - 1] * out[(size_t)(count - 1) * dim + c];
      const int lo = std::max(m_first[r], 1), hi = std::min(m_first[r] + m_p, count - 2);
      for (int a = lo; a <= hi; a++)
        for (int c = 0; c < dim; c++) x[(size_t)(a - 1) * dim + c] += row[a] * rhs[c];
    }
    // L y = b, then L^T x = y.
    for (int i = 0; i < m_n; i++)
      for (int c = 0; c < dim; c++) {
        double v = x[(size_t)i * dim + c];
        for (int k = std::max(0, i - m_p); k < i; k++) v -= m_l[(size_t)i * w + (i - k)] * x[(size_t)k * dim + c];
        x[(size_t)i * dim + c] = v / m_l[(size_t)i * w];
      }
    for (int i = m_n - 1; i >= 0; i--)
      for (int c = 0; c < dim; c++) {
        double v = x[(size_t)i * dim + c];
        for (int k = i + 1; k <= std::min(m_n - 1, i + m_p); k++)
          v -= m_l[(size_t)k * w + (k - i)] * x[(size_t)k * dim + c];
        x[(size_t)i * dim + c] = v / m_l[(size_t)i * w];
      }
    for (int i = 0; i < m_n; i++)
      for (int c = 0; c < dim; c++) out[(size_t)(i + 1) * dim + c] = x[(size_t)i * dim + c];
    return true;
  }

 private:
  const std::vector<double>& m_basis;
  int m_count, m_n, m_p;
  size_t m_sites;
  std::vector<int> m_first;
  std::vector<double> m_l;
  bool m_ok = false;
};

}  // namespace

ON_NurbsSurface* RhinoRebuildSurface(const ON_Surface* surface, int u_degree, int v_degree, int u_count, int v_count) {
  if (!surface || u_degree < 1 || v_degree < 1 || u_count <= u_degree || v_count <= v_degree) return nullptr;
  if (u_degree + 1 > onx::kMaxOrder || v_degree + 1 > onx::kMaxOrder) return nullptr;
  const ON_Interval du = surface->Domain(0), dv = surface->Domain(1);
  if (!(du.Length() > 0) || !(dv.Length() > 0) || !std::isfinite(du.Length()) || !std::isfinite(dv.Length()))
    return nullptr;
  const int ou = u_degree + 1, ov = v_degree + 1;
  const std::vector<double> ku = ClampedKnots(ou, u_count, du), kv = ClampedKnots(ov, v_count, dv);
  const int mu = std::max(64, 6 * u_count), mv = std::max(64, 6 * v_count);
  std::vector<double> su((size_t)mu), sv((size_t)mv);
  for (int i = 0; i < mu; i++) su[(size_t)i] = du.ParameterAt((double)i / (mu - 1));
  for (int j = 0; j < mv; j++) sv[(size_t)j] = dv.ParameterAt((double)j / (mv - 1));
  const std::vector<double> bu = BasisMatrix(ou, u_count, ku, su), bv = BasisMatrix(ov, v_count, kv, sv);
  const EndFit fit_u(bu, u_count, ou), fit_v(bv, v_count, ov);

  // Rows along u at every v sample: the u control values of each.
  std::vector<std::vector<double>> rows((size_t)mv);
  std::vector<double> values((size_t)mu * 3);
  for (int j = 0; j < mv; j++) {
    for (int i = 0; i < mu; i++) {
      const ON_3dPoint p = surface->PointAt(su[(size_t)i], sv[(size_t)j]);
      if (!p.IsValid()) return nullptr;
      values[(size_t)i * 3] = p.x, values[(size_t)i * 3 + 1] = p.y, values[(size_t)i * 3 + 2] = p.z;
    }
    if (!fit_u.Fit(3, values, rows[(size_t)j])) return nullptr;
  }
  auto* out = new ON_NurbsSurface(3, false, ou, ov, u_count, v_count);
  for (int k = 0; k < (int)ku.size(); k++) out->SetKnot(0, k, ku[(size_t)k]);
  for (int k = 0; k < (int)kv.size(); k++) out->SetKnot(1, k, kv[(size_t)k]);
  // Then each u column along v.
  std::vector<double> column((size_t)mv * 3), fitted;
  for (int i = 0; i < u_count; i++) {
    for (int j = 0; j < mv; j++)
      for (int c = 0; c < 3; c++) column[(size_t)j * 3 + c] = rows[(size_t)j][(size_t)i * 3 + c];
    if (!fit_v.Fit(3, column, fitted)) {
      delete out;
      return nullptr;
    }
    for (int j = 0; j < v_count; j++)
      out->SetCV(i, j, ON_3dPoint(fitted[(size_t)j * 3], fitted[(size_t)j * 3 + 1], fitted[(size_t)j * 3 + 2]));
  }
  if (!out->IsValid()) {
    delete out;
    return nullptr;
  }
  return out;
}

ON_NurbsSurface* RhinoRebuildSurfaceOneDirection(const ON_Surface* surface, int dir, int point_count, int loft_type,
                                                 double tolerance) {
  (void)loft_type, (void)tolerance;  // the fit is fixed: least squares on clamped uniform knots
  if (!surface || (dir != 0 && dir != 1) || point_count < 2) return nullptr;
  ON_NurbsSurface ns;
  if (!surface->GetNurbForm(ns, 0.0) || !ns.IsValid()) return nullptr;
  const ON_Interval d = ns.Domain(dir);
  if (!(d.Length() > 0) || !std::isfinite(d.Length())) return nullptr;
  const int other = 1 - dir;
  const int order = std::min(3, point_count - 1) + 1;
  const int dim = ns.CVSize();  // homogeneous values for a rational net
  const std::vector<double> knots = ClampedKnots(order, point_count, d);
  const int m = std::max(64, 6 * point_count);
  std::vector<double> sites((size_t)m);
  for (int s = 0; s < m; s++) sites[(size_t)s] = d.ParameterAt((double)s / (m - 1));
  const std::vector<double> fit_basis = BasisMatrix(order, point_count, knots, sites);
  const EndFit fit(fit_basis, point_count, order);
  // The old basis of the rebuilt direction at the same sites.
  const int old_order = ns.Order(dir), old_count = ns.CVCount(dir);
  const std::vector<double> old_knots(ns.m_knot[dir].begin(), ns.m_knot[dir].end());
  const std::vector<double> old_basis = BasisMatrix(old_order, old_count, old_knots, sites);

  const int n_other = ns.CVCount(other);
  int counts[2], orders[2];
  counts[dir] = point_count, counts[other] = n_other;
  orders[dir] = order, orders[other] = ns.Order(other);
  auto* out = new ON_NurbsSurface(3, ns.IsRational(), orders[0], orders[1], counts[0], counts[1]);
  for (int k = 0; k < (int)knots.size(); k++) out->SetKnot(dir, k, knots[(size_t)k]);
  for (int k = 0; k < ns.KnotCount(other); k++) out->SetKnot(other, k, ns.Knot(other, k));
  std::vector<double> values((size_t)m * dim), fitted;
  for (int j = 0; j < n_other; j++) {
    // The curve of the j-th control row across the other direction.
    std::fill(values.begin(), values.end(), 0.0);
    for (int s = 0; s < m; s++)
      for (int i = 0; i < old_count; i++) {
        const double b = old_basis[(size_t)s * old_count + (size_t)i];
        if (b == 0.0) continue;
        const double* cv = dir == 0 ? ns.CV(i, j) : ns.CV(j, i);
        for (int c = 0; c < dim; c++) values[(size_t)s * dim + c] += b * cv[c];
      }
    if (!fit.Fit(dim, values, fitted)) {
      delete out;
      return nullptr;
    }
    for (int i = 0; i < point_count; i++) {
      double* cv = dir == 0 ? out->CV(i, j) : out->CV(j, i);
      for (int c = 0; c < dim; c++) cv[c] = fitted[(size_t)i * dim + c];
    }
  }
  if (!out->IsValid()) {
    delete out;
    return nullptr;
  }
  return out;
}
