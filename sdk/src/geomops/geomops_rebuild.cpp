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

// Fits `values` (sites x dim, row major) by `count` control values whose
// first and last are the first and last sample. False when singular.
bool FitWithEnds(const std::vector<double>& basis, int count, int dim, const std::vector<double>& values,
                 std::vector<double>& out) {
  const size_t m = values.size() / (size_t)dim;
  out.assign((size_t)count * dim, 0.0);
  for (int c = 0; c < dim; c++) {
    out[(size_t)c] = values[(size_t)c];
    out[(size_t)(count - 1) * dim + c] = values[(m - 1) * dim + c];
  }
  const int n = count - 2;
  if (n <= 0) return true;
  std::vector<double> ata((size_t)n * n, 0.0), atb((size_t)n * dim, 0.0);
  for (size_t r = 0; r < m; r++) {
    const double* row = &basis[r * count];
    double rhs[4];
    for (int c = 0; c < dim; c++)
      rhs[c] = values[r * dim + c] - row[0] * out[(size_t)c] - row[count - 1] * out[(size_t)(count - 1) * dim + c];
    for (int i = 0; i < n; i++) {
      const double bi = row[i + 1];
      if (bi == 0.0) continue;
      for (int j = 0; j < n; j++) ata[(size_t)i * n + j] += bi * row[j + 1];
      for (int c = 0; c < dim; c++) atb[(size_t)i * dim + c] += bi * rhs[c];
    }
  }
  if (!onx::SolveDense(n, dim, ata, atb)) return false;
  for (int i = 0; i < n; i++)
    for (int c = 0; c < dim; c++) out[(size_t)(i + 1) * dim + c] = atb[(size_t)i * dim + c];
  return true;
}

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

  // Rows along u at every v sample: the u control values of each.
  std::vector<std::vector<double>> rows((size_t)mv);
  std::vector<double> values((size_t)mu * 3);
  for (int j = 0; j < mv; j++) {
    for (int i = 0; i < mu; i++) {
      const ON_3dPoint p = surface->PointAt(su[(size_t)i], sv[(size_t)j]);
      if (!p.IsValid()) return nullptr;
      values[(size_t)i * 3] = p.x, values[(size_t)i * 3 + 1] = p.y, values[(size_t)i * 3 + 2] = p.z;
    }
    if (!FitWithEnds(bu, u_count, 3, values, rows[(size_t)j])) return nullptr;
  }
  auto* out = new ON_NurbsSurface(3, false, ou, ov, u_count, v_count);
  for (int k = 0; k < (int)ku.size(); k++) out->SetKnot(0, k, ku[(size_t)k]);
  for (int k = 0; k < (int)kv.size(); k++) out->SetKnot(1, k, kv[(size_t)k]);
  // Then each u column along v.
  std::vector<double> column((size_t)mv * 3), fitted;
  for (int i = 0; i < u_count; i++) {
    for (int j = 0; j < mv; j++)
      for (int c = 0; c < 3; c++) column[(size_t)j * 3 + c] = rows[(size_t)j][(size_t)i * 3 + c];
    if (!FitWithEnds(bv, v_count, 3, column, fitted)) {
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
    if (!FitWithEnds(fit_basis, point_count, dim, values, fitted)) {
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
