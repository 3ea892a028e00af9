// Surface services common to every surface: normals, frames, closest point,
// iso curves, planarity, boxes.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "geometry/on_nurbs_math.h"
#include "on_brep.h"
#include "on_closest_run.h"

using onx::SurfaceBreaks;

bool ON_Surface::GetDomain(int dir, double* t0, double* t1) const {
  const ON_Interval d = Domain(dir);
  if (t0) *t0 = d[0];
  if (t1) *t1 = d[1];
  return d[0] < d[1];
}

ON_3dPoint ON_Surface::PointAt(double s, double t) const {
  ON_3dPoint p = ON_3dPoint::UnsetPoint;
  if (!Evaluate(s, t, 0, p, nullptr, nullptr)) return ON_3dPoint::UnsetPoint;
  return p;
}

bool ON_Surface::EvPoint(double s, double t, ON_3dPoint& p, int, int*) const {
  return Evaluate(s, t, 0, p, nullptr, nullptr);
}

bool ON_Surface::Ev1Der(double s, double t, ON_3dPoint& p, ON_3dVector& du, ON_3dVector& dv, int, int*) const {
  return Evaluate(s, t, 1, p, &du, &dv);
}

bool ON_Surface::EvNormal(double s, double t, ON_3dPoint& p, ON_3dVector& n, int, int*) const {
  ON_3dVector du, dv;
  if (!Evaluate(s, t, 1, p, &du, &dv)) return false;
  // Degenerate when one derivative vanishes against the other (its rounding
  // noise would give an arbitrary direction).
  const double lu = du.Length(), lv = dv.Length();
  n = ON_CrossProduct(du, dv);
  const bool singular = std::min(lu, lv) <= 1e-9 * std::max(lu, lv) || n.Length() <= 1e-12 * lu * lv;
  if (!singular && n.Unitize()) return true;
  // Singular point (a pole or a collapsed edge): the normal of a nearby point
  // towards the inside of the domain.
  const ON_Interval d0 = Domain(0), d1 = Domain(1);
  const double h0 = 1e-7 * std::max(std::fabs(d0.Length()), 1e-300);
  const double h1 = 1e-7 * std::max(std::fabs(d1.Length()), 1e-300);
  const double ds = (s >= d0.Mid()) ? -h0 : h0;
  const double dt = (t >= d1.Mid()) ? -h1 : h1;
  const double tries[3][2] = {{0, dt}, {ds, 0}, {ds, dt}};
  for (const auto& tr : tries) {
    ON_3dPoint q;
    ON_3dVector a, b;
    if (!Evaluate(s + tr[0], t + tr[1], 1, q, &a, &b)) continue;
    const double la = a.Length(), lb = b.Length();
    n = ON_CrossProduct(a, b);
    if (std::min(la, lb) <= 1e-9 * std::max(la, lb)) continue;
    if (n.Unitize()) return true;
  }
  n = ON_3dVector::ZeroVector;
  return false;
}

ON_3dVector ON_Surface::NormalAt(double s, double t) const {
  ON_3dPoint p;
  ON_3dVector n;
  if (!EvNormal(s, t, p, n)) return ON_3dVector::ZeroVector;
  return n;
}

bool ON_Surface::FrameAt(double s, double t, ON_Plane& frame) const {
  ON_3dPoint p;
  ON_3dVector du, dv;
  if (!Evaluate(s, t, 1, p, &du, &dv)) return false;
  const ON_3dVector n = NormalAt(s, t);
  if (n.IsZero()) return false;
  ON_3dVector x = du - n * (du * n);
  if (!x.Unitize()) {
    x.PerpendicularTo(n);
    x.Unitize();
  }
  ON_Plane f;
  f.origin = p;
  f.zaxis = n;
  f.xaxis = x;
  f.yaxis = ON_CrossProduct(n, x);
  f.yaxis.Unitize();
  f.UpdateEquation();
  frame = f;
  return true;
}

bool ON_Surface::IsClosed(int dir) const {
  dir = dir ? 1 : 0;
  const ON_Interval d = Domain(dir), o = Domain(1 - dir);
  if (!(d[0] < d[1])) return false;
  bool distinct = false;
  for (int k = 0; k <= 8; k++) {
    const double c = o.ParameterAt(k / 8.0);
    const ON_3dPoint a = dir ? PointAt(c, d[0]) : PointAt(d[0], c);
    const ON_3dPoint b = dir ? PointAt(c, d[1]) : PointAt(d[1], c);
    const ON_3dPoint m = dir ? PointAt(c, d.Mid()) : PointAt(d.Mid(), c);
    if (!a.IsValid() || !b.IsValid()) return false;
    const double scale = 1.0 + std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
    if (a.DistanceTo(b) > 1e-9 * scale) return false;
    if (a.DistanceTo(m) > 1e-9 * scale) distinct = true;
  }
  return distinct;
}

bool ON_Surface::IsPlanar(ON_Plane* plane, double tolerance) const {
  ON_NurbsSurface ns;
  std::vector<ON_3dPoint> pts;
  if (GetNurbForm(ns) > 0) {
    for (int i = 0; i < ns.m_cv_count[0]; i++)
      for (int j = 0; j < ns.m_cv_count[1]; j++) {
        ON_3dPoint p;
        ns.GetCV(i, j, p);
        pts.push_back(p);
      }
  } else {
    const ON_Interval d0 = Domain(0), d1 = Domain(1);
    for (int i = 0; i <= 16; i++)
      for (int j = 0; j <= 16; j++) pts.push_back(PointAt(d0.ParameterAt(i / 16.0), d1.ParameterAt(j / 16.0)));
  }
  ON_Plane pl;
  if (!onx::PointsArePlanar(pts, tolerance, &pl, false)) return false;
  if (plane) {
    // Orient with the surface normal at the middle.
    const ON_3dVector n = NormalAt(Domain(0).Mid(), Domain(1).Mid());
    if (!n.IsZero() && n * pl.zaxis < 0.0) pl = ON_Plane(pl.origin, -pl.zaxis);
    *plane = pl;
  }
  return true;
}

ON_Curve* ON_Surface::IsoCurve(int dir, double c) const {
  dir = dir ? 1 : 0;
  ON_NurbsSurface ns;
  if (GetNurbForm(ns) <= 0 || !ns.IsValid()) return nullptr;
  // dir 0: curve along u at v = c; dir 1: along v at u = c.
  const int along = dir, across = 1 - dir;
  const int cvs = ns.CVSize();
  const int n = ns.m_cv_count[along], m = ns.m_cv_count[across];
  ON_NurbsCurve* nc = new ON_NurbsCurve(ns.m_dim, ns.m_is_rat != 0, ns.m_order[along], n);
  std::vector<double> row((size_t)m * cvs);
  for (int i = 0; i < n; i++) {
    for (int j = 0; j < m; j++) {
      const double* p = along == 0 ? ns.CV(i, j) : ns.CV(j, i);
      for (int k = 0; k < cvs; k++) row[(size_t)j * cvs + k] = p[k];
    }
    double out[8];
    if (!onx::EvalCurveRaw(cvs, ns.m_order[across], m, cvs, ns.m_knot[across].data(), row.data(), c, 0, 0, out)) {
      delete nc;
      return nullptr;
    }
    for (int k = 0; k < cvs; k++) nc->CV(i)[k] = out[k];
  }
  for (int i = 0; i < nc->KnotCount(); i++) nc->m_knot[i] = ns.m_knot[along][i];
  return nc;
}

ON_NurbsSurface* ON_Surface::NurbsSurface(ON_NurbsSurface* ns, double tol) const {
  ON_NurbsSurface* r = ns ? ns : new ON_NurbsSurface();
  if (GetNurbForm(*r, tol) <= 0) {
    if (!ns) delete r;
    return nullptr;
  }
  return r;
}

bool ON_Surface::GetBoundingBox(ON_BoundingBox& bbox, bool grow) const {
  ON_NurbsSurface ns;
  if (GetNurbForm(ns) <= 0) return false;
  return ns.GetBoundingBox(bbox, grow);
}

// ---------------------------------------------------------------- optimisation

namespace {

std::vector<double> ClippedBreaks(const ON_Surface& s, int dir, double a, double b) {
  std::vector<double> r{a};
  for (double x : SurfaceBreaks(s, dir))
    if (x > a && x < b) r.push_back(x);
  r.push_back(b);
  return r;
}

std::vector<double> SampleParams(const std::vector<double>& br, int per) {
  std::vector<double> r;
  for (size_t i = 0; i + 1 < br.size(); i++)
    for (int k = (i == 0 ? 0 : 1); k <= per; k++) r.push_back(k == per ? br[i + 1] : br[i] + (br[i + 1] - br[i]) * k / per);
  if (r.empty()) r.push_back(br.front());
  return r;
}

// Minimises f over [u0,u1] x [v0,v1] by projected Newton with backtracking.
// eval returns f, its gradient and Hessian at (u, v).
template <class F>
void MinimiseBox(F eval, double& u, double& v, double u0, double u1, double v0, double v1) {
  double f, gu, gv, huu, huv, hvv;
  if (!eval(u, v, f, gu, gv, huu, huv, hvv)) return;
  const double su = std::max(u1 - u0, 1e-300), sv = std::max(v1 - v0, 1e-300);
  for (int it = 0; it < 60; it++) {
    const bool fixU = (u <= u0 && gu > 0) || (u >= u1 && gu < 0);
    const bool fixV = (v <= v0 && gv > 0) || (v >= v1 && gv < 0);
    if (fixU && fixV) break;
    double du = 0.0, dv = 0.0;
    bool newton = true;  // a Newton step (not a fallback descent)
    if (fixU) {
      newton = hvv > 0;
      dv = hvv > 0 ? -gv / hvv : (gv > 0 ? -sv : sv) * 0.25;
    } else if (fixV) {
      newton = huu > 0;
      du = huu > 0 ? -gu / huu : (gu > 0 ? -su : su) * 0.25;
    } else {
      const double det = huu * hvv - huv * huv;
      newton = huu > 0 && det > 0;
      if (newton) {
        du = (-gu * hvv + gv * huv) / det;
        dv = (-gv * huu + gu * huv) / det;
      } else {
        // Steepest descent scaled to the domain.
        const double g = std::sqrt(gu * gu * su * su + gv * gv * sv * sv);
        if (!(g > 0)) break;
        du = -gu * su * su / g * 0.25;
        dv = -gv * sv * sv / g * 0.25;
      }
    }
    double un = u, vn = v, fn = f, gun = gu, gvn = gv, huun = huu, huvn = huv, hvvn = hvv;
    // A Newton step this short (a billionth of the box) leaves an error of
    // its square: taken without a line search, it ends the search (the
    // distance no longer falls measurably, and halving it would only
    // evaluate the rounding).
    if (newton && std::fabs(du) <= 1e-9 * su && std::fabs(dv) <= 1e-9 * sv) {
      un = std::min(u1, std::max(u0, u + du));
      vn = std::min(v1, std::max(v0, v + dv));
      if (eval(un, vn, fn, gun, gvn, huun, huvn, hvvn) && fn <= f * (1.0 + 1e-12)) u = un, v = vn;
      break;
    }
    // Steps below the parameters' resolution change nothing: the search
    // stops there instead of halving them further.
    const double tiny_u = 1e-15 * (std::fabs(u) + su), tiny_v = 1e-15 * (std::fabs(v) + sv);
    auto try_step = [&](double su_, double sv_) {
      double lambda = 1.0;
      for (int k = 0; k < 40; k++) {
        if (std::fabs(lambda * su_) <= tiny_u && std::fabs(lambda * sv_) <= tiny_v) return false;
        un = std::min(u1, std::max(u0, u + lambda * su_));
        vn = std::min(v1, std::max(v0, v + lambda * sv_));
        if (eval(un, vn, fn, gun, gvn, huun, huvn, hvvn) && fn <= f && (un != u || vn != v)) return true;
        lambda *= 0.5;
      }
      return false;
    };
    bool accepted = try_step(du, dv);
    // Across a knot of low continuity the one-sided derivatives mislead the
    // joint step (a ridge along the knot line): move along one parameter.
    if (!accepted && !fixU && gu != 0.0)
      accepted = try_step(huu > 0 ? -gu / huu : (gu > 0 ? -su : su) * 0.25, 0.0);
    if (!accepted && !fixV && gv != 0.0)
      accepted = try_step(0.0, hvv > 0 ? -gv / hvv : (gv > 0 ? -sv : sv) * 0.25);
    if (!accepted) break;
    const bool tiny = std::fabs(un - u) <= tiny_u && std::fabs(vn - v) <= tiny_v;
    u = un; v = vn; f = fn; gu = gun; gv = gvn; huu = huun; huv = huvn; hvv = hvvn;
    if (tiny) break;
  }
}

// Highest order whose spans the closest-point search evaluates as
// polynomials.
constexpr int kPolyOrder = 8;

// Sample grid of a surface over a parameter box. Closest-point queries come
// in runs against one surface (every grip of an object against one
// reference), so the last few grids are kept per thread, keyed by the whole
// definition of the surface (a face by its surface's): an edited surface
// never matches a stale grid. Beside the samples, a NURBS grid keeps the box
// of each knot span's control points (the span's patch lies inside it) and
// the previous answer, where the next query's search starts.
struct SampleGrid {
  int kind = 0;  // 0 NURBS, 1 plane
  int dim = 0, is_rat = 0, order[2] = {0, 0}, count[2] = {0, 0}, stride[2] = {0, 0};
  std::vector<double> knot[2], cv;
  double box[4] = {0, 0, 0, 0};
  std::vector<double> us, vs;
  std::vector<ON_3dPoint> pts;  // unset where the surface does not evaluate
  int per[2] = {1, 1};
  // Per span pair (u-major), a box holding the span (its Bezier net, else its
  // control points); empty: no bound.
  std::vector<ON_BoundingBox> hulls;
  // Per span pair, a box turned to the span's own directions (across its u
  // side, across its v side and their normal) holding the points its axis
  // box holds: the bounds of their projections on each direction. On a sloping span it
  // is far tighter than the axis box. `valid` false: no frame.
  struct SpanFrame {
    double axis[3][3];
    double lo[3], hi[3];
    bool valid = false;
  };
  std::vector<SpanFrame> frames;
  int spans[2] = {0, 0};
  // Coarse index over the span hulls: each node a rectangle of spans and the
  // box of their hulls, children after their parent (a leaf holds one span).
  struct SpanNode {
    ON_BoundingBox box;
    int a0, a1, b0, b1;  // spans [a0, a1) x [b0, b1)
    int second = -1;     // the second child's node; the first follows this one; -1 for a leaf
  };
  std::vector<SpanNode> span_tree;
  bool any_unset = false;  // some sample did not evaluate
  // Per span break of each direction, whether the surface may kink there (a
  // NURBS knot of multiplicity at least its degree); empty: none known.
  std::vector<char> kink[2];
  // A polynomial NURBS grid's span breaks, and each span's polynomial in
  // power form over its local parameters (0 to 1 across the span), made with
  // the grid: coefficient (k, l) of t^k s^l at
  // ((a * spans[1] + b) * order[0] * order[1] + k * order[1] + l) * 3.
  std::vector<double> breaks[2];
  std::vector<double> poly;
  bool seeded = false;
  double seed[2] = {0, 0};
  std::uint64_t run_stamp = 0;  // the run that checked this grid against its surface; 0 none
  bool Matches(const ON_NurbsSurface& ns, const ON_Interval& d0, const ON_Interval& d1) const {
    return kind == 0 && dim == ns.m_dim && is_rat == ns.m_is_rat && order[0] == ns.m_order[0] &&
           order[1] == ns.m_order[1] && count[0] == ns.m_cv_count[0] && count[1] == ns.m_cv_count[1] &&
           stride[0] == ns.m_cv_stride[0] && stride[1] == ns.m_cv_stride[1] && box[0] == d0[0] && box[1] == d0[1] &&
           box[2] == d1[0] && box[3] == d1[1] && knot[0] == ns.m_knot[0] && knot[1] == ns.m_knot[1] && cv == ns.m_cv;
  }
  static std::vector<double> PlaneKey(const ON_PlaneSurface& ps) {
    const ON_Plane& pl = ps.m_plane;
    std::vector<double> k;
    for (const ON_3dPoint& q : {pl.origin, ON_3dPoint(pl.xaxis), ON_3dPoint(pl.yaxis), ON_3dPoint(pl.zaxis)})
      k.insert(k.end(), {q.x, q.y, q.z});
    for (int d = 0; d < 2; d++) k.insert(k.end(), {ps.m_domain[d][0], ps.m_domain[d][1], ps.m_extents[d][0], ps.m_extents[d][1]});
    return k;
  }
  bool Matches(const ON_PlaneSurface& ps, const ON_Interval& d0, const ON_Interval& d1) const {
    return kind == 1 && box[0] == d0[0] && box[1] == d0[1] && box[2] == d1[0] && box[3] == d1[1] && cv == PlaneKey(ps);
  }
};

// The thread's open closest-point run: the surface it was opened on (a face
// or a surface), the surface it queries, and its stamp (0: none).
struct OpenRun {
  const ON_Surface* object = nullptr;
  const ON_Surface* surface = nullptr;
  std::uint64_t stamp = 0;
  bool start_set = false;  // the next query starts from `start`
  double start[2] = {0, 0};
};

// What the thread's queries keep: its open run, the last few grids (most
// recent first), and buffers for the search (the near spans and the index
// walk, the sample distances, unset ones infinite and reset where written,
// the samples written, and the local minima).
struct ClosestThread {
  struct Cell {
    std::uint32_t i, j;
  };
  OpenRun run;
  std::vector<std::unique_ptr<SampleGrid>> kept;
  std::vector<int> near_spans, stack;
  std::vector<double> dist;
  std::vector<Cell> touched;
  std::vector<std::pair<double, size_t>> starts;
};
ClosestThread& Thread() {
  thread_local ClosestThread state;
  return state;
}
std::atomic<std::uint64_t> g_run_stamps{0};

// Adds the node of spans [a0, a1) x [b0, b1) and its children (the longer
// side halved); returns its index.
int BuildSpanTree(SampleGrid& g, int a0, int a1, int b0, int b1) {
  const int at = (int)g.span_tree.size();
  g.span_tree.push_back({ON_BoundingBox(), a0, a1, b0, b1, -1});
  if (a1 - a0 == 1 && b1 - b0 == 1) {
    g.span_tree[(size_t)at].box = g.hulls[(size_t)a0 * g.spans[1] + b0];
    return at;
  }
  int first, second;
  if (a1 - a0 >= b1 - b0) {
    const int am = (a0 + a1) / 2;
    first = BuildSpanTree(g, a0, am, b0, b1);
    second = BuildSpanTree(g, am, a1, b0, b1);
  } else {
    const int bm = (b0 + b1) / 2;
    first = BuildSpanTree(g, a0, a1, b0, bm);
    second = BuildSpanTree(g, a0, a1, bm, b1);
  }
  ON_BoundingBox box = g.span_tree[(size_t)first].box;
  box.Union(g.span_tree[(size_t)second].box);
  g.span_tree[(size_t)at].box = box;
  g.span_tree[(size_t)at].second = second;
  return at;
}

// The polynomial of span (a, b) of a grid with span breaks: each direction's
// basis functions expanded at the span's start (derivative k times h^k / k!
// is the coefficient of t^k), then combined with the span's control points.
void MakeSpanPoly(const ON_NurbsSurface& ns, SampleGrid& g, int a, int b) {
  const int o0 = ns.m_order[0], o1 = ns.m_order[1];
  double c[2][kPolyOrder * kPolyOrder];  // c[d][i * order + k]
  int first[2];
  for (int d = 0; d < 2; d++) {
    const int ord = ns.m_order[d], at = d ? b : a;
    const double lo = g.breaks[d][(size_t)at], hi = g.breaks[d][(size_t)at + 1], h = hi - lo;
    const double* knot = ns.m_knot[d].data();
    const int s = onx::FindSpan(ord, ns.m_cv_count[d], knot, 0.5 * (lo + hi), 0);
    double ders[kPolyOrder * kPolyOrder];
    onx::BasisDers(ord, knot, s, lo, ord - 1, ders);
    double f = 1.0;
    for (int k = 0; k < ord; k++) {
      for (int i = 0; i < ord; i++) c[d][i * ord + k] = ders[k * ord + i] * f;
      f *= h / (k + 1);
    }
    first[d] = s - ord + 2;
  }
  double* out = &g.poly[((size_t)a * g.spans[1] + b) * o0 * o1 * 3];
  for (int i = 0; i < o0; i++)
    for (int j = 0; j < o1; j++) {
      const double* P = ns.CV(first[0] + i, first[1] + j);
      for (int k = 0; k < o0; k++) {
        const double cu = c[0][i * o0 + k];
        for (int l = 0; l < o1; l++) {
          const double w = cu * c[1][j * o1 + l];
          double* o = out + (k * o1 + l) * 3;
          o[0] += w * P[0];
          o[1] += w * P[1];
          o[2] += w * P[2];
        }
      }
    }
}

// The Bezier net (order0 x order1 points, u major) of span (a, b) from its
// polynomial: b_ij = sum over k <= i, l <= j of C(i,k)/C(p,k) C(j,l)/C(q,l) c_kl.
void BezierNet(const SampleGrid& g, int a, int b, int o0, int o1, std::vector<ON_3dPoint>& net) {
  const double* C = &g.poly[((size_t)a * g.spans[1] + b) * o0 * o1 * 3];
  auto binom = [](int n, int k) {
    double r = 1.0;
    for (int i = 1; i <= k; i++) r = r * (n - k + i) / i;
    return r;
  };
  double wu[kPolyOrder][kPolyOrder], wv[kPolyOrder][kPolyOrder];  // [i][k]: C(i,k)/C(p,k)
  for (int i = 0; i < o0; i++)
    for (int k = 0; k <= i; k++) wu[i][k] = binom(i, k) / binom(o0 - 1, k);
  for (int j = 0; j < o1; j++)
    for (int l = 0; l <= j; l++) wv[j][l] = binom(j, l) / binom(o1 - 1, l);
  net.assign((size_t)o0 * o1, ON_3dPoint(0, 0, 0));
  for (int i = 0; i < o0; i++)
    for (int j = 0; j < o1; j++) {
      double x = 0, y = 0, z = 0;
      for (int k = 0; k <= i; k++)
        for (int l = 0; l <= j; l++) {
          const double w = wu[i][k] * wv[j][l];
          const double* c = C + (k * o1 + l) * 3;
          x += w * c[0], y += w * c[1], z += w * c[2];
        }
      net[(size_t)i * o1 + j] = ON_3dPoint(x, y, z);
    }
}

void FillGrid(const ON_Surface& srf, const ON_Interval& d0, const ON_Interval& d1, SampleGrid& g) {
  g.per[0] = std::max(4, srf.Degree(0) + 2);
  g.per[1] = std::max(4, srf.Degree(1) + 2);
  const std::vector<double> b0 = ClippedBreaks(srf, 0, d0[0], d0[1]), b1 = ClippedBreaks(srf, 1, d1[0], d1[1]);
  g.us = SampleParams(b0, g.per[0]);
  g.vs = SampleParams(b1, g.per[1]);
  const size_t nu = g.us.size(), nv = g.vs.size();
  g.pts.assign(nu * nv, ON_3dPoint::UnsetPoint);
  for (size_t i = 0; i < nu; i++)
    for (size_t j = 0; j < nv; j++) {
      ON_3dPoint p;
      if (srf.Evaluate(g.us[i], g.vs[j], 0, p, nullptr, nullptr)) g.pts[i * nv + j] = p;
      else g.any_unset = true;
    }
  const ON_NurbsSurface* ns = dynamic_cast<const ON_NurbsSurface*>(&srf);
  if (ns)
    for (int d = 0; d < 2; d++) {
      const std::vector<double>& br = d ? b1 : b0;
      g.kink[d].assign(br.size(), 0);
      for (size_t a = 1; a + 1 < br.size(); a++)
        g.kink[d][a] = std::count(ns->m_knot[d].begin(), ns->m_knot[d].end(), br[a]) >= ns->m_order[d] - 1;
    }
  // Bounds of the spans of a polynomial NURBS surface.
  if (!ns || ns->m_is_rat || ns->m_dim != 3 || b0.size() < 2 || b1.size() < 2) return;
  g.spans[0] = (int)b0.size() - 1;
  g.spans[1] = (int)b1.size() - 1;
  std::vector<int> first[2];  // first control point of each span
  for (int d = 0; d < 2; d++) {
    const std::vector<double>& br = d ? b1 : b0;
    const std::vector<double>& kn = ns->m_knot[d];
    const int ord = ns->m_order[d], n = ns->m_cv_count[d];
    for (size_t a = 0; a + 1 < br.size(); a++) {
      const double mid = 0.5 * (br[a] + br[a + 1]);
      int i = ord - 2;
      while (i + 1 < n - 1 && kn[(size_t)i + 1] <= mid) i++;
      first[d].push_back(std::max(0, i - ord + 2));
    }
  }
  const bool poly = ns->m_order[0] <= kPolyOrder && ns->m_order[1] <= kPolyOrder;
  if (poly) {
    g.breaks[0] = b0;
    g.breaks[1] = b1;
    g.poly.assign((size_t)g.spans[0] * g.spans[1] * ns->m_order[0] * ns->m_order[1] * 3, 0.0);
  }
  g.hulls.assign((size_t)g.spans[0] * g.spans[1], ON_BoundingBox());
  g.frames.assign(g.hulls.size(), SampleGrid::SpanFrame());
  std::vector<ON_3dPoint> net;
  for (int a = 0; a < g.spans[0]; a++)
    for (int b = 0; b < g.spans[1]; b++) {
      // The span's own Bezier net when it has a polynomial (it hugs the
      // span; the control points of a cubic span reach three spans wide),
      // else its control points.
      int rows = 0, cols = 0;
      if (poly) {
        MakeSpanPoly(*ns, g, a, b);
        BezierNet(g, a, b, ns->m_order[0], ns->m_order[1], net);
        rows = ns->m_order[0], cols = ns->m_order[1];
      } else {
        const int i0 = first[0][a], i1 = std::min(first[0][a] + ns->m_order[0], ns->m_cv_count[0]);
        const int j0 = first[1][b], j1 = std::min(first[1][b] + ns->m_order[1], ns->m_cv_count[1]);
        rows = i1 - i0, cols = j1 - j0;
        net.resize((size_t)std::max(0, rows * cols));
        for (int i = i0; i < i1; i++)
          for (int j = j0; j < j1; j++) ns->GetCV(i, j, net[(size_t)(i - i0) * cols + (j - j0)]);
      }
      if (rows < 1 || cols < 1) continue;
      ON_BoundingBox& h = g.hulls[(size_t)a * g.spans[1] + b];
      bool any = false;
      for (const ON_3dPoint& c : net) {
        h.Set(c, any);
        any = true;
      }
      // A box turned to the net's corners: along u, then the normal.
      const ON_3dPoint &c00 = net[0], &c10 = net[(size_t)(rows - 1) * cols], &c01 = net[(size_t)cols - 1],
                       &c11 = net[(size_t)rows * cols - 1];
      ON_3dVector du = (c10 - c00) + (c11 - c01), dv = (c01 - c00) + (c11 - c10);
      ON_3dVector n = ON_CrossProduct(du, dv);
      if (!du.Unitize() || !n.Unitize()) continue;
      const ON_3dVector dw = ON_CrossProduct(n, du);
      SampleGrid::SpanFrame& f = g.frames[(size_t)a * g.spans[1] + b];
      const ON_3dVector axes[3] = {du, dw, n};
      for (int k = 0; k < 3; k++) {
        f.axis[k][0] = axes[k].x, f.axis[k][1] = axes[k].y, f.axis[k][2] = axes[k].z;
        f.lo[k] = INFINITY, f.hi[k] = -INFINITY;
      }
      for (const ON_3dPoint& c : net)
        for (int k = 0; k < 3; k++) {
          const double x = f.axis[k][0] * c.x + f.axis[k][1] * c.y + f.axis[k][2] * c.z;
          f.lo[k] = std::min(f.lo[k], x);
          f.hi[k] = std::max(f.hi[k], x);
        }
      // Rounding in the net and the projections: both boxes grow by a few
      // units of the largest coordinate.
      const double pad = 1e-13 * std::max({1.0, std::fabs(h.m_min.x), std::fabs(h.m_min.y), std::fabs(h.m_min.z),
                                          std::fabs(h.m_max.x), std::fabs(h.m_max.y), std::fabs(h.m_max.z)});
      for (int k = 0; k < 3; k++) f.lo[k] -= pad, f.hi[k] += pad;
      h.m_min -= ON_3dVector(pad, pad, pad);
      h.m_max += ON_3dVector(pad, pad, pad);
      f.valid = std::isfinite(f.lo[0] + f.lo[1] + f.lo[2] + f.hi[0] + f.hi[1] + f.hi[2]);
    }
  BuildSpanTree(g, 0, g.spans[0], 0, g.spans[1]);
}

// Point (and with nd 2 its first and second partials) of a grid's surface by
// its span polynomials, inside the grid's box. False when the grid has none.
bool SpanEval(const ON_NurbsSurface& ns, const SampleGrid& g, double u, double v, int nd, ON_3dPoint& p, ON_3dVector* d) {
  if (g.poly.empty()) return false;
  const std::vector<double>& b0 = g.breaks[0];
  const std::vector<double>& b1 = g.breaks[1];
  const int a = (int)(std::upper_bound(b0.begin() + 1, b0.end() - 1, u) - (b0.begin() + 1));
  const int b = (int)(std::upper_bound(b1.begin() + 1, b1.end() - 1, v) - (b1.begin() + 1));
  const int o0 = ns.m_order[0], o1 = ns.m_order[1];
  const double hu = b0[(size_t)a + 1] - b0[(size_t)a], hv = b1[(size_t)b + 1] - b1[(size_t)b];
  const double t = (u - b0[(size_t)a]) / hu, s = (v - b1[(size_t)b]) / hv;
  const double* C = &g.poly[((size_t)a * g.spans[1] + b) * o0 * o1 * 3];
  // Along s for each power of t: the value and its first two derivatives.
  double A[3][kPolyOrder][3];
  for (int k = 0; k < o0; k++) {
    const double* row = C + k * o1 * 3;
    for (int c = 0; c < 3; c++) {
      double q = row[(o1 - 1) * 3 + c], q1 = 0.0, q2 = 0.0;
      for (int l = o1 - 2; l >= 0; l--) {
        q2 = q2 * s + q1;
        q1 = q1 * s + q;
        q = q * s + row[l * 3 + c];
      }
      A[0][k][c] = q;
      A[1][k][c] = q1;
      A[2][k][c] = 2.0 * q2;
    }
  }
  // Along t.
  double P[3], Pu[3], Puu[3], Pv[3], Puv[3], Pvv[3];
  for (int c = 0; c < 3; c++) {
    double q = A[0][o0 - 1][c], q1 = 0.0, q2 = 0.0;
    for (int k = o0 - 2; k >= 0; k--) {
      q2 = q2 * t + q1;
      q1 = q1 * t + q;
      q = q * t + A[0][k][c];
    }
    P[c] = q;
    Pu[c] = q1;
    Puu[c] = 2.0 * q2;
    if (nd < 2) continue;
    double r = A[1][o0 - 1][c], r1 = 0.0, w = A[2][o0 - 1][c];
    for (int k = o0 - 2; k >= 0; k--) {
      r1 = r1 * t + r;
      r = r * t + A[1][k][c];
      w = w * t + A[2][k][c];
    }
    Pv[c] = r;
    Puv[c] = r1;
    Pvv[c] = w;
  }
  p = ON_3dPoint(P[0], P[1], P[2]);
  if (nd >= 2) {
    d[0] = ON_3dVector(Pu[0], Pu[1], Pu[2]) / hu;
    d[1] = ON_3dVector(Pv[0], Pv[1], Pv[2]) / hv;
    d[2] = ON_3dVector(Puu[0], Puu[1], Puu[2]) / (hu * hu);
    d[3] = ON_3dVector(Puv[0], Puv[1], Puv[2]) / (hu * hv);
    d[4] = ON_3dVector(Pvv[0], Pvv[1], Pvv[2]) / (hv * hv);
  }
  return true;
}

SampleGrid& GridOf(ClosestThread& th, const ON_Surface& srf, const ON_Interval& d0, const ON_Interval& d1,
                   SampleGrid& scratch) {
  // In a run on this surface, a grid already checked by the run stands.
  const std::uint64_t stamp = th.run.surface == &srf ? th.run.stamp : 0;
  auto same_box = [&](const SampleGrid& g) {
    return g.box[0] == d0[0] && g.box[1] == d0[1] && g.box[2] == d1[0] && g.box[3] == d1[1];
  };
  std::vector<std::unique_ptr<SampleGrid>>& kept = th.kept;
  if (stamp && !kept.empty() && kept.front()->run_stamp == stamp && same_box(*kept.front())) return *kept.front();
  const ON_NurbsSurface* ns = dynamic_cast<const ON_NurbsSurface*>(&srf);
  const ON_PlaneSurface* ps = ns ? nullptr : dynamic_cast<const ON_PlaneSurface*>(&srf);
  if (!ns && !ps) {
    FillGrid(srf, d0, d1, scratch);
    return scratch;
  }
  constexpr size_t kKept = 4;
  for (size_t k = 0; k < kept.size(); k++)
    if ((stamp && kept[k]->run_stamp == stamp && same_box(*kept[k])) ||
        (ns ? kept[k]->Matches(*ns, d0, d1) : kept[k]->Matches(*ps, d0, d1))) {
      std::rotate(kept.begin(), kept.begin() + k, kept.begin() + k + 1);
      kept.front()->run_stamp = stamp;
      return *kept.front();
    }
  auto g = std::make_unique<SampleGrid>();
  if (ns) {
    g->dim = ns->m_dim;
    g->is_rat = ns->m_is_rat;
    for (int d = 0; d < 2; d++) {
      g->order[d] = ns->m_order[d];
      g->count[d] = ns->m_cv_count[d];
      g->stride[d] = ns->m_cv_stride[d];
      g->knot[d] = ns->m_knot[d];
    }
    g->cv = ns->m_cv;
  } else {
    g->kind = 1;
    g->cv = SampleGrid::PlaneKey(*ps);
  }
  g->box[0] = d0[0]; g->box[1] = d0[1]; g->box[2] = d1[0]; g->box[3] = d1[1];
  FillGrid(srf, d0, d1, *g);
  g->run_stamp = stamp;
  if (kept.size() >= kKept) kept.pop_back();
  kept.insert(kept.begin(), std::move(g));
  return *kept.front();
}

// Squared distance from p to a box (0 inside).
double BoxDistance2(const ON_BoundingBox& b, const ON_3dPoint& p) {
  double d2 = 0.0;
  for (int k = 0; k < 3; k++) {
    const double e = std::max({b.m_min[k] - p[k], 0.0, p[k] - b.m_max[k]});
    d2 += e * e;
  }
  return d2;
}

// Squared distance from p to a span's turned box (0 without one).
double FrameDistance2(const SampleGrid::SpanFrame& f, const ON_3dPoint& p) {
  if (!f.valid) return 0.0;
  double d2 = 0.0;
  for (int k = 0; k < 3; k++) {
    const double x = f.axis[k][0] * p.x + f.axis[k][1] * p.y + f.axis[k][2] * p.z;
    const double e = std::max({f.lo[k] - x, 0.0, x - f.hi[k]});
    d2 += e * e;
  }
  return d2;
}

}  // namespace

ON_ClosestPointRun::ON_ClosestPointRun(const ON_Surface& surface) {
  OpenRun& run = Thread().run;
  m_outer_object = run.object;
  m_outer_surface = run.surface;
  m_outer_stamp = run.stamp;
  const ON_BrepFace* face = dynamic_cast<const ON_BrepFace*>(&surface);
  run.object = &surface;
  run.surface = face && face->SurfaceOf() ? face->SurfaceOf() : &surface;
  run.stamp = ++g_run_stamps;
  run.start_set = false;
}

ON_ClosestPointRun::~ON_ClosestPointRun() {
  OpenRun& run = Thread().run;
  run.object = m_outer_object;
  run.surface = m_outer_surface;
  run.stamp = m_outer_stamp;
  run.start_set = false;
}

void ON_ClosestPointRun::StartNextFrom(double s, double t) const {
  if (!std::isfinite(s) || !std::isfinite(t)) return;
  OpenRun& run = Thread().run;
  run.start_set = true;
  run.start[0] = s;
  run.start[1] = t;
}

bool ON_Surface::GetClosestPoint(const ON_3dPoint& P, double* s, double* t, double maximum_distance,
                                 const ON_Interval* sdomain, const ON_Interval* tdomain) const {
  if (!P.IsValid()) return false;
  ClosestThread& th = Thread();
  // A face answers on its untrimmed surface, through that surface's grid
  // (the run's own surface when it was opened on this one).
  const ON_Surface* base = this == th.run.object ? th.run.surface : nullptr;
  if (!base) {
    const ON_BrepFace* face = dynamic_cast<const ON_BrepFace*>(this);
    base = face && face->SurfaceOf() ? face->SurfaceOf() : this;
  }
  const ON_Surface& srf = *base;
  ON_Interval d0 = srf.Domain(0), d1 = srf.Domain(1);
  if (sdomain) d0 = ON_Interval(std::max(d0.Min(), sdomain->Min()), std::min(d0.Max(), sdomain->Max()));
  if (tdomain) d1 = ON_Interval(std::max(d1.Min(), tdomain->Min()), std::min(d1.Max(), tdomain->Max()));
  if (!(d0[0] <= d0[1]) || !(d1[0] <= d1[1])) return false;
  SampleGrid scratch;
  SampleGrid& grid = GridOf(th, srf, d0, d1, scratch);
  const std::vector<double>& us = grid.us;
  const std::vector<double>& vs = grid.vs;
  const size_t nu = us.size(), nv = vs.size();
  // A grid with span polynomials belongs to a NURBS surface: evaluated
  // through them.
  const ON_NurbsSurface* poly = grid.poly.empty() ? nullptr : static_cast<const ON_NurbsSurface*>(&srf);
  auto point = [&](double u, double v, ON_3dPoint& p) {
    return poly ? SpanEval(*poly, grid, u, v, 0, p, nullptr) : srf.Evaluate(u, v, 0, p, nullptr, nullptr);
  };
  auto eval = [&](double u, double v, double& f, double& gu, double& gv, double& huu, double& huv, double& hvv) {
    ON_3dPoint p;
    ON_3dVector d[5];  // su, sv, suu, suv, svv
    if (poly) SpanEval(*poly, grid, u, v, 2, p, d);
    else if (!srf.Evaluate(u, v, 2, p, &d[0], &d[1], &d[2], &d[3], &d[4])) return false;
    const ON_3dVector r = p - P;
    f = r * r;
    gu = d[0] * r;
    gv = d[1] * r;
    huu = d[0] * d[0] + d[2] * r;
    huv = d[0] * d[1] + d[3] * r;
    hvv = d[1] * d[1] + d[4] * r;
    return std::isfinite(f);
  };
  // The search starts from the previous answer, or where the run was told.
  bool seeded = grid.seeded;
  double seed_at[2] = {grid.seed[0], grid.seed[1]};
  OpenRun& run = th.run;
  if (run.start_set && run.surface == &srf) {
    seeded = true;
    seed_at[0] = std::min(d0[1], std::max(d0[0], run.start[0]));
    seed_at[1] = std::min(d1[1], std::max(d1[0], run.start[1]));
    run.start_set = false;
  }
  double best = INFINITY, bu = us[0], bv = vs[0];
  // Seeded: Newton from the start; its distance bounds the search, and spans
  // whose control hull lies farther are not sampled.
  if (seeded) {
    double u = seed_at[0], v = seed_at[1];
    MinimiseBox(eval, u, v, d0[0], d0[1], d1[0], d1[1]);
    ON_3dPoint p;
    if (point(u, v, p)) {
      best = (p - P).LengthSquared();
      bu = u;
      bv = v;
    }
  }
  // The spans whose hull lies within that distance, found through the index
  // (a node farther than the bound holds no near span).
  th.near_spans.clear();
  const bool bounded = std::isfinite(best) && !grid.span_tree.empty();
  if (bounded) {
    const double bound = best * (1.0 + 1e-9) + 1e-300;
    th.stack.assign(1, 0);
    while (!th.stack.empty()) {
      const int at = th.stack.back();
      const SampleGrid::SpanNode& node = grid.span_tree[(size_t)at];
      th.stack.pop_back();
      if (BoxDistance2(node.box, P) > bound) continue;
      if (node.second < 0) {
        const int span = node.a0 * grid.spans[1] + node.b0;
        if (!grid.frames.empty() && FrameDistance2(grid.frames[(size_t)span], P) > bound) continue;
        th.near_spans.push_back(span);
      } else {
        th.stack.push_back(node.second);
        th.stack.push_back(at + 1);
      }
    }
  }
  // Sample distances, only on near spans when bounded.
  std::vector<double>& dist = th.dist;
  if (dist.size() < nu * nv) dist.assign(nu * nv, INFINITY);
  if (th.touched.size() < nu * nv) th.touched.resize(nu * nv);
  ClosestThread::Cell* const touched = th.touched.data();
  size_t touched_count = 0;
  auto sample = [&](size_t i, size_t j) {
    const size_t k = i * nv + j;
    if (std::isfinite(dist[k])) return;
    const ON_3dPoint& q = grid.pts[k];
    if (grid.any_unset && q == ON_3dPoint::UnsetPoint) return;
    const double x = q.x - P.x, y = q.y - P.y, z = q.z - P.z;
    dist[k] = x * x + y * y + z * z;
    touched[touched_count++] = {(std::uint32_t)i, (std::uint32_t)j};
  };
  if (!bounded) {
    for (size_t i = 0; i < nu; i++)
      for (size_t j = 0; j < nv; j++) sample(i, j);
  } else {
    for (int span : th.near_spans) {
      const size_t a = (size_t)(span / grid.spans[1]), b = (size_t)(span % grid.spans[1]);
      const size_t i1 = std::min(nu - 1, (a + 1) * grid.per[0]);
      const size_t j1 = std::min(nv - 1, (b + 1) * grid.per[1]);
      for (size_t i = a * grid.per[0]; i <= i1; i++)
        for (size_t j = b * grid.per[1]; j <= j1; j++) sample(i, j);
    }
  }
  // Whether sample row i (column j) lies on a break where the surface may kink.
  auto kinked_u = [&](size_t i) {
    return i > 0 && i + 1 < nu && !grid.kink[0].empty() && i % (size_t)grid.per[0] == 0 && grid.kink[0][i / (size_t)grid.per[0]];
  };
  auto kinked_v = [&](size_t j) {
    return j > 0 && j + 1 < nv && !grid.kink[1].empty() && j % (size_t)grid.per[1] == 0 && grid.kink[1][j / (size_t)grid.per[1]];
  };
  // Local minima of the samples, best first.
  std::vector<std::pair<double, size_t>>& starts = th.starts;
  starts.clear();
  for (size_t n = 0; n < touched_count; n++) {
    const size_t i = touched[n].i, j = touched[n].j;
    const double d = dist[i * nv + j];
    const size_t i0 = i ? i - 1 : 0, i1 = std::min(nu - 1, i + 1);
    const size_t j0 = j ? j - 1 : 0, j1 = std::min(nv - 1, j + 1);
    auto lowest = [&](size_t ia, size_t ib, size_t ja, size_t jb) {
      for (size_t ii = ia; ii <= ib; ii++)
        for (size_t jj = ja; jj <= jb; jj++)
          if (dist[ii * nv + jj] < d) return false;
      return true;
    };
    bool localmin = lowest(i0, i1, j0, j1);
    // On a break where the surface may kink, the samples of either side
    // alone may hold a minimum that the far side's hides.
    const bool ku = kinked_u(i), kv = kinked_v(j);
    if (!localmin && (ku || kv))
      localmin = lowest(i0, ku ? i : i1, j0, kv ? j : j1) || lowest(ku ? i : i0, i1, kv ? j : j0, j1);
    if (localmin) starts.push_back({d, i * nv + j});
  }
  for (size_t n = 0; n < touched_count; n++) dist[touched[n].i * nv + touched[n].j] = INFINITY;
  if (starts.empty() && !std::isfinite(best)) return false;
  std::sort(starts.begin(), starts.end());
  if (starts.size() > 12) starts.resize(12);
  // A start whose cells hold the seeded answer, and no closer than it, lies
  // in that answer's basin at the grid's resolution: not searched again.
  const bool seed_found = seeded && std::isfinite(best);
  const double seed_u = bu, seed_v = bv, seed_best = best;
  auto search = [&](double u, double v, double u0, double u1, double v0, double v1) {
    MinimiseBox(eval, u, v, u0, u1, v0, v1);
    ON_3dPoint p;
    if (!point(u, v, p)) return;
    const double d = (p - P).LengthSquared();
    if (d < best) { best = d; bu = u; bv = v; }
  };
  for (const auto& st : starts) {
    const size_t i = st.second / nv, j = st.second % nv;
    const double u = us[i], v = vs[j];
    if (st.first < best) { best = st.first; bu = u; bv = v; }
    const bool break_u = kinked_u(i), break_v = kinked_v(j);
    // A start on a kinked break is searched even beside the seed: the seed
    // may lie in the basin on one side of the break, the closest point on
    // the other.
    if (!(seed_found && !break_u && !break_v && st.first >= seed_best && us[i ? i - 1 : 0] <= seed_u &&
          seed_u <= us[std::min(nu - 1, i + 1)] && vs[j ? j - 1 : 0] <= seed_v && seed_v <= vs[std::min(nv - 1, j + 1)]))
      search(u, v, d0[0], d0[1], d1[0], d1[1]);
    // A start on a kinked break is also searched within the spans before it:
    // where the surface kinks along the break, the derivatives there are the
    // next span's, and a search from it (or from the seed, in its basin)
    // never steps back into the span before, whose own closest point may be
    // nearer.
    if (break_u) search(us[i - 1], v, d0[0], u, d1[0], d1[1]);
    if (break_v) search(u, vs[j - 1], d0[0], d0[1], d1[0], v);
    if (break_u && break_v) search(us[i - 1], vs[j - 1], d0[0], u, d1[0], v);
  }
  if (!std::isfinite(best)) return false;
  if (&grid != &scratch) {
    grid.seeded = true;
    grid.seed[0] = bu;
    grid.seed[1] = bv;
  }
  if (maximum_distance > 0.0 && std::sqrt(best) > maximum_distance) return false;
  if (s) *s = bu;
  if (t) *t = bv;
  return true;
}

bool ON_Surface::GetTightBoundingBox(ON_BoundingBox& bbox, bool grow, const ON_Xform* xform) const {
  ON_BoundingBox box;
  if (xform) {
    if (!xform->IsValid()) return false;
    std::unique_ptr<ON_Surface> dup(DuplicateSurface());
    if (!dup || !dup->Transform(*xform)) {
      ON_NurbsSurface* ns = NurbsSurface();
      if (!ns) return false;
      dup.reset(ns);
      if (!dup->Transform(*xform)) return false;
    }
    if (!dup->GetTightBoundingBox(box, false, nullptr)) return false;
  } else {
    const ON_Interval d0 = Domain(0), d1 = Domain(1);
    const std::vector<double> us = SampleParams(ClippedBreaks(*this, 0, d0[0], d0[1]), std::max(8, 3 * Degree(0) + 2));
    const std::vector<double> vs = SampleParams(ClippedBreaks(*this, 1, d1[0], d1[1]), std::max(8, 3 * Degree(1) + 2));
    const size_t nu = us.size(), nv = vs.size();
    std::vector<ON_3dPoint> pts(nu * nv);
    bool any = false;
    for (size_t i = 0; i < nu; i++)
      for (size_t j = 0; j < nv; j++) {
        if (!Evaluate(us[i], vs[j], 0, pts[i * nv + j], nullptr, nullptr)) return false;
        box.Set(pts[i * nv + j], any);
        any = true;
      }
    if (!any) return false;
    // Boundary extremes by the exact curve method on the four edges.
    for (int dir = 0; dir < 2; dir++)
      for (int e = 0; e < 2; e++) {
        std::unique_ptr<ON_Curve> edge(IsoCurve(dir, dir == 0 ? d1[e] : d0[e]));
        ON_BoundingBox eb;
        if (edge && edge->GetTightBoundingBox(eb, false, nullptr)) box.Union(eb);
      }
    for (int k = 0; k < 3; k++)
      for (int sign = -1; sign <= 1; sign += 2) {
        // Sample extremes along axis k (local extremes of the grid).
        std::vector<std::pair<double, size_t>> starts;
        for (size_t i = 0; i < nu; i++)
          for (size_t j = 0; j < nv; j++) {
            const double val = sign * pts[i * nv + j][k];
            bool ext = true;
            for (int a = -1; a <= 1 && ext; a++)
              for (int b = -1; b <= 1; b++) {
                if (!a && !b) continue;
                const long ii = (long)i + a, jj = (long)j + b;
                if (ii < 0 || jj < 0 || ii >= (long)nu || jj >= (long)nv) continue;
                if (sign * pts[ii * nv + jj][k] > val) { ext = false; break; }
              }
            if (ext) starts.push_back({-val, i * nv + j});
          }
        std::sort(starts.begin(), starts.end());
        if (starts.size() > 10) starts.resize(10);
        auto eval = [&](double u, double v, double& f, double& gu, double& gv, double& huu, double& huv, double& hvv) {
          ON_3dPoint p;
          ON_3dVector su, sv, suu, suv, svv;
          if (!Evaluate(u, v, 2, p, &su, &sv, &suu, &suv, &svv)) return false;
          f = -sign * p[k];
          gu = -sign * su[k];
          gv = -sign * sv[k];
          huu = -sign * suu[k];
          huv = -sign * suv[k];
          hvv = -sign * svv[k];
          return std::isfinite(f);
        };
        for (const auto& st : starts) {
          double u = us[st.second / nv], v = vs[st.second % nv];
          MinimiseBox(eval, u, v, d0[0], d0[1], d1[0], d1[1]);
          ON_3dPoint p;
          if (Evaluate(u, v, 0, p, nullptr, nullptr)) box.Set(p, true);
        }
      }
  }
  if (grow && bbox.IsValid()) bbox.Union(box);
  else bbox = box;
  return true;
}
