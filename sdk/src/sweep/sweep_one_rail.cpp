// One-rail sweeps. The shapes are made alike (degree, knots, seams kept),
// written in rotation-minimising frames of the rail at their stations,
// blended between the stations by monotone cubics of those local control
// points, and the blended sections, put back into the frames at sites
// along the rail, are interpolated into one surface: u along the rail, v
// along the shapes. Sites are added where the surface strays from the
// blended sweep by more than the sweep tolerance.
#include <algorithm>
#include <cmath>
#include <vector>

#include <BRepCheck_Analyzer.hxx>
#include <BSplCLib.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <array>
#include <TopoDS_Face.hxx>
#include <math_Matrix.hxx>

#include "brep/occt_bridge.h"
#include "sweep/spline_fit.h"
#include "rhino_sweep.h"

namespace {

constexpr int kFrameSteps = 1024;  // rail steps of the frame march
constexpr int kBaseSites = 24;     // sections along the whole rail at least
constexpr int kMaxSites = 400;
constexpr int kRefineRounds = 4;

using HPoint = std::array<double, 4>;  // x*w, y*w, z*w, w

// ---------------------------------------------------------------- frames

struct Frame {
  ON_3dPoint o;
  ON_3dVector t, r, s;  // tangent, normal, s = t x r
  ON_3dPoint ToWorld(double x, double y, double z) const { return o + t * x + r * y + s * z; }
  ON_3dPoint ToLocal(const ON_3dPoint& p) const {
    const ON_3dVector d = p - o;
    return ON_3dPoint(d * t, d * r, d * s);
  }
};

ON_3dVector Rotate(const ON_3dVector& r, const ON_3dVector& axis, double a) {
  return r * std::cos(a) + ON_CrossProduct(axis, r) * std::sin(a);
}

// Rotation-minimising frames by double reflection, marched over a fine grid
// of the rail; a closed rail spreads the frame's twist after one round
// evenly over the round so that the frames meet again at the seam.
class RailFrames {
 public:
  bool Build(const ON_Curve& rail, const ON_3dVector& up, bool closed) {
    m_rail = &rail;
    const ON_Interval d = rail.Domain();
    m_t0 = d[0];
    m_len = d.Length();
    m_closed = closed;
    if (!(m_len > 0.0) || !std::isfinite(m_len)) return false;
    m_grid.resize(kFrameSteps + 1);
    for (int k = 0; k <= kFrameSteps; k++) {
      Frame& f = m_grid[k];
      const double u = k == kFrameSteps ? d[1] : m_t0 + m_len * k / kFrameSteps;
      if (!PointAndTangent(u, f.o, f.t)) return false;
      if (k == 0) {
        ON_3dVector r = up - f.t * (up * f.t);
        if (!r.Unitize()) {
          r.PerpendicularTo(f.t);
          if (!r.Unitize()) return false;
        }
        f.r = r;
      } else {
        f.r = Reflect(m_grid[k - 1], f.o, f.t);
      }
      f.s = ON_CrossProduct(f.t, f.r);
    }
    if (closed) {
      const Frame& a = m_grid.front();
      const Frame& b = m_grid.back();
      m_twist = std::atan2(ON_CrossProduct(b.r, a.r) * a.t, b.r * a.r);
    }
    return true;
  }

  bool At(double u, Frame& f) const {
    if (!PointAndTangent(u, f.o, f.t)) return false;
    double x = (u - m_t0) / m_len * kFrameSteps;
    int k = (int)std::floor(x);
    k = std::max(0, std::min(kFrameSteps, k));
    f.r = Reflect(m_grid[k], f.o, f.t);
    if (m_closed) f.r = Rotate(f.r, f.t, m_twist * (u - m_t0) / m_len);
    f.s = ON_CrossProduct(f.t, f.r);
    return true;
  }

 private:
  bool PointAndTangent(double u, ON_3dPoint& p, ON_3dVector& t) const {
    ON_3dVector d1;
    if (!m_rail->Evaluate(u, 1, p, &d1, nullptr)) return false;
    if (d1.Unitize()) {
      t = d1;
      return true;
    }
    // A stationary point: the direction through its neighbours.
    const ON_Interval d = m_rail->Domain();
    const double h = 1e-6 * d.Length();
    t = m_rail->PointAt(std::min(d[1], u + h)) - m_rail->PointAt(std::max(d[0], u - h));
    return t.Unitize();
  }

  static ON_3dVector Reflect(const Frame& a, const ON_3dPoint& o, const ON_3dVector& t) {
    const ON_3dVector v1 = o - a.o;
    const double c1 = v1 * v1;
    ON_3dVector rl = a.r, tl = a.t;
    if (c1 > 1e-300) {
      rl = a.r - v1 * (2.0 / c1 * (v1 * a.r));
      tl = a.t - v1 * (2.0 / c1 * (v1 * a.t));
    }
    const ON_3dVector v2 = t - tl;
    const double c2 = v2 * v2;
    ON_3dVector r = c2 > 1e-300 ? rl - v2 * (2.0 / c2 * (v2 * rl)) : rl;
    r = r - t * (r * t);
    r.Unitize();
    return r;
  }

  const ON_Curve* m_rail = nullptr;
  double m_t0 = 0, m_len = 1, m_twist = 0;
  bool m_closed = false;
  std::vector<Frame> m_grid;
};

// ---------------------------------------------------------------- station blend

// Blend of values given at the stations: monotone piecewise cubic
// (tangent-continuous, never beyond the two neighbouring stations' values,
// level where they agree). An open rail's blend is level at its end
// stations and keeps their values beyond them; a closed rail's wraps round.
class StationBlend {
 public:
  // values[i] holds the station i's coordinates (all the same count).
  bool Build(const std::vector<double>& s, bool closed, double period, const std::vector<std::vector<double>>& values) {
    m_s = s;
    m_closed = closed;
    m_period = period;
    m_y = values;
    const int n = (int)s.size();
    if (n < 1 || (int)values.size() != n) return false;
    const size_t dim = values[0].size();
    m_d.assign(n, std::vector<double>(dim, 0.0));
    if (n == 1) return true;
    auto gap = [&](int i) { return (i + 1 < n ? s[i + 1] : s[0] + period) - s[i]; };  // after station i
    for (int i = 0; i < (closed ? n : n - 1); i++)
      if (!(gap(i) > 0.0)) return false;
    for (int i = 0; i < n; i++) {
      if (!closed && (i == 0 || i == n - 1)) continue;
      const int ip = (i + n - 1) % n, in = (i + 1) % n;
      const double h0 = gap(ip), h1 = gap(i);
      for (size_t c = 0; c < dim; c++) {
        const double d0 = (values[i][c] - values[ip][c]) / h0, d1 = (values[in][c] - values[i][c]) / h1;
        if (d0 * d1 <= 0.0) continue;
        const double w0 = 2 * h1 + h0, w1 = h1 + 2 * h0;
        m_d[i][c] = (w0 + w1) / (w0 / d0 + w1 / d1);
      }
    }
    return true;
  }

  std::vector<double> At(double u) const {
    const int n = (int)m_s.size();
    if (n == 1) return m_y[0];
    int i;
    double x0, x1;
    if (m_closed) {
      while (u < m_s[0]) u += m_period;
      while (u >= m_s[0] + m_period) u -= m_period;
      i = n - 1;
      for (int k = 0; k + 1 < n; k++)
        if (u < m_s[k + 1]) { i = k; break; }
      x0 = m_s[i];
      x1 = i + 1 < n ? m_s[i + 1] : m_s[0] + m_period;
    } else {
      if (u <= m_s[0]) return m_y[0];
      if (u >= m_s[n - 1]) return m_y[n - 1];
      i = n - 2;
      for (int k = 0; k + 1 < n; k++)
        if (u < m_s[k + 1]) { i = k; break; }
      x0 = m_s[i];
      x1 = m_s[i + 1];
    }
    const int j = (i + 1) % n;
    const double h = x1 - x0, t = (u - x0) / h, t2 = t * t, t3 = t2 * t;
    const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
    std::vector<double> y(m_y[i].size());
    for (size_t c = 0; c < y.size(); c++)
      y[c] = h00 * m_y[i][c] + h10 * h * m_d[i][c] + h01 * m_y[j][c] + h11 * h * m_d[j][c];
    return y;
  }

 private:
  std::vector<double> m_s;
  bool m_closed = false;
  double m_period = 0;
  std::vector<std::vector<double>> m_y, m_d;
};

// ---------------------------------------------------------------- shapes

// The shapes made alike: one degree and knot vector over [0, 1], in the
// same order along the shape.
struct Profile {
  int degree = 0;
  std::vector<double> knots;
  std::vector<int> mults;
  bool rational = false;
  std::vector<std::vector<HPoint>> cv;  // per station, world homogeneous
};

Handle(Geom_BSplineCurve) EngineShape(const ON_Curve& c, bool closed) {
  ON_NurbsCurve nc;
  if (!c.GetNurbForm(nc) || !nc.IsValid() || !nc.ClampEnd(2)) return nullptr;
  Handle(Geom_BSplineCurve) g = occt_bridge::ToBSpline(nc);
  if (g.IsNull()) return nullptr;
  TColStd_Array1OfReal k = g->Knots();
  BSplCLib::Reparametrize(0.0, 1.0, k);
  g->SetKnots(k);
  if (closed) g->SetPole(g->NbPoles(), g->Pole(1));  // exactly closed
  return g;
}

// Twice the area of a closed shape, relative to its size squared, below
// which it encloses nothing (round-off of a shape flattened to a line).
constexpr double kFlatShapeArea = 1e-9;

// Area vector of a closed shape's outline (twice the area, along its axis).
ON_3dVector AreaVector(const Handle(Geom_BSplineCurve)& g) {
  const int n = 128;
  ON_3dVector a(0, 0, 0);
  gp_Pnt first = g->Value(0.0), prev = first;
  for (int i = 1; i <= n; i++) {
    const gp_Pnt p = i == n ? first : g->Value((double)i / n);
    const ON_3dVector u(prev.X() - first.X(), prev.Y() - first.Y(), prev.Z() - first.Z());
    const ON_3dVector v(p.X() - first.X(), p.Y() - first.Y(), p.Z() - first.Z());
    a += ON_CrossProduct(u, v);
    prev = p;
  }
  return a;
}

bool MakeProfile(std::vector<Handle(Geom_BSplineCurve)>& shapes, Profile& prof) {
  // One degree, then the union of the knots (each at its highest
  // multiplicity; values closer than the tolerance count as one).
  const double tol = 1e-9;
  int degree = 1;
  for (const Handle(Geom_BSplineCurve)& g : shapes) degree = std::max(degree, g->Degree());
  std::vector<double> uk;
  std::vector<int> um;
  for (const Handle(Geom_BSplineCurve)& g : shapes) {
    if (g->Degree() < degree) g->IncreaseDegree(degree);
    for (int i = 1; i <= g->NbKnots(); i++) {
      const double k = g->Knot(i);
      const int m = g->Multiplicity(i);
      size_t j = 0;
      while (j < uk.size() && std::fabs(uk[j] - k) > tol) j++;
      if (j == uk.size()) {
        uk.push_back(k);
        um.push_back(m);
      } else {
        um[j] = std::max(um[j], m);
      }
    }
  }
  std::vector<size_t> order(uk.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return uk[a] < uk[b]; });
  TColStd_Array1OfReal K(1, (int)uk.size());
  TColStd_Array1OfInteger M(1, (int)uk.size());
  for (size_t i = 0; i < order.size(); i++) {
    K((int)i + 1) = uk[order[i]];
    M((int)i + 1) = std::min(um[order[i]], degree + 1);
  }
  for (Handle(Geom_BSplineCurve)& g : shapes) g->InsertKnots(K, M, tol, false);
  const int np = shapes[0]->NbPoles();
  for (const Handle(Geom_BSplineCurve)& g : shapes)
    if (g->NbPoles() != np || g->NbKnots() != shapes[0]->NbKnots()) return false;
  prof.degree = degree;
  prof.knots.assign(shapes[0]->Knots().begin(), shapes[0]->Knots().end());
  prof.mults.assign(shapes[0]->Multiplicities().begin(), shapes[0]->Multiplicities().end());
  prof.rational = false;
  prof.cv.assign(shapes.size(), std::vector<HPoint>(np));
  for (size_t i = 0; i < shapes.size(); i++)
    for (int j = 0; j < np; j++) {
      const gp_Pnt& p = shapes[i]->Pole(j + 1);
      const double w = shapes[i]->Weight(j + 1);
      if (std::fabs(w - 1.0) > 1e-14) prof.rational = true;
      prof.cv[i][j] = {p.X() * w, p.Y() * w, p.Z() * w, w};
    }
  return np >= 2;
}

// ---------------------------------------------------------------- the sweep

class Sweep {
 public:
  bool Setup(const CArgsRhinoSweep1& args);
  ON_Brep* Build(double tol);

 private:
  // The blended section at u in world homogeneous coordinates.
  bool Section(double u, std::vector<HPoint>& cv) const;
  bool Fit(const std::vector<double>& sites, Handle(Geom_BSplineSurface)& srf) const;
  bool MidDeviation(const Handle(Geom_BSplineSurface)& srf, double u, double& dev) const;
  ON_3dPoint EvalSection(const std::vector<HPoint>& cv, double v) const;
  std::vector<double> BaseSites() const;

  const ON_Curve* m_rail = nullptr;
  bool m_closed = false;
  double m_t0 = 0, m_t1 = 1;
  RailFrames m_frames;
  StationBlend m_blend;
  std::vector<double> m_params;               // sorted stations
  std::vector<std::vector<HPoint>> m_local;  // per station, local homogeneous
  Profile m_prof;
  TColStd_Array1OfReal m_vflat;
};

bool Sweep::Setup(const CArgsRhinoSweep1& args) {
  m_rail = args.m_rail_curve;
  const int n = args.m_shape_curves.Count();
  if (!m_rail || !m_rail->IsValid() || n < 1 || args.m_rail_params.Count() != n) return false;
  if (args.m_simplify != 0 || args.m_rebuild_count != -1) return false;
  const ON_Interval d = m_rail->Domain();
  m_t0 = d[0];
  m_t1 = d[1];
  const double len = d.Length();
  m_closed = args.m_bClosed;
  if (m_closed && !m_rail->IsClosed()) return false;

  // Stations in rail order. On a closed rail a station at the end of the
  // domain is the one at its start.
  const double eps = 1e-9 * (std::fabs(m_t0) + std::fabs(m_t1) + len);
  struct Station {
    double u;
    const ON_Curve* shape;
  };
  std::vector<Station> st;
  bool any_closed = false, any_open = false;
  for (int i = 0; i < n; i++) {
    double u = args.m_rail_params[i];
    const ON_Curve* c = args.m_shape_curves[i];
    if (!c || !std::isfinite(u)) return false;
    if (u < m_t0 - eps || u > m_t1 + eps) {
      if (!m_closed) return false;
      u = m_t0 + std::fmod(u - m_t0, len);
      if (u < m_t0) u += len;
    }
    u = std::max(m_t0, std::min(m_t1, u));
    if (m_closed && u >= m_t1 - eps) u = m_t0;
    (c->IsClosed() ? any_closed : any_open) = true;
    st.push_back({u, c});
  }
  if (any_closed && any_open) return false;
  std::stable_sort(st.begin(), st.end(), [](const Station& a, const Station& b) { return a.u < b.u; });
  for (size_t i = 1; i < st.size(); i++)
    if (st[i].u - st[i - 1].u <= eps) return false;

  if (!m_frames.Build(*m_rail, args.m_planar_up, m_closed)) return false;
  std::vector<Frame> frames(st.size());
  std::vector<Handle(Geom_BSplineCurve)> shapes;
  for (size_t i = 0; i < st.size(); i++) {
    m_params.push_back(st[i].u);
    if (!m_frames.At(st[i].u, frames[i])) return false;
    Handle(Geom_BSplineCurve) g = EngineShape(*st[i].shape, any_closed);
    if (g.IsNull()) return false;
    shapes.push_back(g);
  }
  // Closed shapes turning clockwise about the rail (seen along it) give
  // outward normals with u along the rail; others are turned round.
  if (any_closed) {
    // Closed shapes that all enclose nothing (flattened to lines) would
    // sweep a ribbon of no volume: no sweep.
    bool encloses = false;
    for (const Handle(Geom_BSplineCurve)& g : shapes) {
      ON_BoundingBox box;
      for (int k = 1; k <= g->NbPoles(); k++) box.Set(occt_bridge::FromPnt(g->Pole(k)), true);
      const double size = box.Diagonal().Length();
      if (AreaVector(g).Length() > kFlatShapeArea * size * size) encloses = true;
    }
    if (!encloses) return false;
    double turn = 0.0;
    for (size_t i = 0; i < shapes.size(); i++) turn += AreaVector(shapes[i]) * frames[i].t;
    if (turn > 0.0)
      for (Handle(Geom_BSplineCurve)& g : shapes) g->Reverse();
  }
  if (!MakeProfile(shapes, m_prof)) return false;
  for (size_t i = 0; i < st.size(); i++) {
    std::vector<HPoint> loc;
    for (const HPoint& h : m_prof.cv[i]) {
      if (!(h[3] > 0.0)) return false;
      const ON_3dPoint l = frames[i].ToLocal(ON_3dPoint(h[0] / h[3], h[1] / h[3], h[2] / h[3]));
      loc.push_back({l.x * h[3], l.y * h[3], l.z * h[3], h[3]});
    }
    m_local.push_back(loc);
  }
  std::vector<std::vector<double>> values;
  for (const std::vector<HPoint>& loc : m_local) {
    std::vector<double> v;
    for (const HPoint& h : loc) v.insert(v.end(), h.begin(), h.end());
    values.push_back(v);
  }
  if (!m_blend.Build(m_params, m_closed, len, values)) return false;
  TColStd_Array1OfInteger vm(1, (int)m_prof.mults.size());
  TColStd_Array1OfReal vk(1, (int)m_prof.knots.size());
  for (size_t i = 0; i < m_prof.knots.size(); i++) {
    vk((int)i + 1) = m_prof.knots[i];
    vm((int)i + 1) = m_prof.mults[i];
  }
  m_vflat.Resize(1, BSplCLib::KnotSequenceLength(vm, m_prof.degree, false), false);
  BSplCLib::KnotSequence(vk, vm, m_vflat);
  return true;
}

bool Sweep::Section(double u, std::vector<HPoint>& cv) const {
  Frame f;
  if (!m_frames.At(u, f)) return false;
  const std::vector<double> y = m_blend.At(u);
  const size_t np = m_local[0].size();
  cv.assign(np, {0, 0, 0, 0});
  for (size_t j = 0; j < np; j++) {
    const HPoint h = {y[4 * j], y[4 * j + 1], y[4 * j + 2], y[4 * j + 3]};
    if (!(h[3] > 0.0)) return false;
    const ON_3dPoint p = f.ToWorld(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
    cv[j] = {p.x * h[3], p.y * h[3], p.z * h[3], h[3]};
  }
  return true;
}

ON_3dPoint Sweep::EvalSection(const std::vector<HPoint>& cv, double v) const {
  const int order = m_prof.degree + 1;
  math_Matrix basis(1, 1, 1, order);
  int first = 0;
  BSplCLib::EvalBsplineBasis(0, order, m_vflat, v, first, basis);
  double h[4] = {0, 0, 0, 0};
  for (int k = 0; k < order; k++)
    for (int q = 0; q < 4; q++) h[q] += basis(1, k + 1) * cv[first - 1 + k][q];
  return ON_3dPoint(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
}

std::vector<double> Sweep::BaseSites() const {
  const double len = m_t1 - m_t0;
  const double merge = 1e-6 * len;
  std::vector<double> br = m_params;
  br.push_back(m_t0);
  if (!m_closed) br.push_back(m_t1);
  std::sort(br.begin(), br.end());
  // A rail end next to a station gives way to the station.
  std::vector<double> keep;
  for (double b : br) {
    const bool station = std::find(m_params.begin(), m_params.end(), b) != m_params.end();
    if (!keep.empty() && b - keep.back() <= merge) {
      if (station) keep.back() = b;
      continue;
    }
    keep.push_back(b);
  }
  if (m_closed && keep.size() > 1 && m_t1 - keep.back() <= merge) keep.pop_back();
  const double step = len / kBaseSites;
  std::vector<double> sites;
  const size_t gaps = m_closed ? keep.size() : keep.size() - 1;
  for (size_t i = 0; i < gaps; i++) {
    const double a = keep[i], b = i + 1 < keep.size() ? keep[i + 1] : keep[0] + len;
    const int pieces = std::max(1, (int)std::ceil((b - a) / step - 1e-9));
    for (int k = 0; k < pieces; k++) sites.push_back(a + (b - a) * k / pieces);
  }
  if (!m_closed) sites.push_back(keep.back());
  return sites;
}

// Interpolates the sections at the sites: an open rail gives a clamped
// cubic, a closed one a periodic cubic (made clamped at the end, the seam
// at the first site).
bool Sweep::Fit(const std::vector<double>& sites, Handle(Geom_BSplineSurface)& srf) const {
  const int n = (int)sites.size();
  const size_t np = m_local[0].size();
  std::vector<std::vector<double>> cols(np * 4, std::vector<double>(n));
  std::vector<HPoint> sec;
  for (int j = 0; j < n; j++) {
    if (!Section(sites[j], sec)) return false;
    for (size_t c = 0; c < np; c++)
      for (int q = 0; q < 4; q++) cols[c * 4 + q][j] = sec[c][q];
  }
  std::vector<double> uknots;
  if (!spline_fit::Interpolate(sites, m_closed, m_t1 - m_t0, cols, uknots)) return false;
  const int cu = (int)cols[0].size(), cvn = (int)np;
  ON_NurbsSurface ns(3, m_prof.rational, 4, m_prof.degree + 1, cu, cvn);
  for (int i = 0; i < cu; i++)
    for (int c = 0; c < cvn; c++) {
      const double* h[4] = {&cols[(size_t)c * 4][i], &cols[(size_t)c * 4 + 1][i], &cols[(size_t)c * 4 + 2][i],
                            &cols[(size_t)c * 4 + 3][i]};
      const double w = *h[3];
      if (!(w > 0.0)) return false;
      if (m_prof.rational)
        ns.SetCV(i, c, ON_4dPoint(*h[0], *h[1], *h[2], w));
      else
        ns.SetCV(i, c, ON_3dPoint(*h[0] / w, *h[1] / w, *h[2] / w));
    }
  for (int i = 0; i < ns.KnotCount(0); i++) ns.m_knot[0][i] = uknots[i];
  for (int i = 0; i < ns.KnotCount(1); i++) ns.m_knot[1][i] = m_vflat(m_vflat.Lower() + 1 + i);
  srf = occt_bridge::ToBSpline(ns);
  return !srf.IsNull() && srf->IsUPeriodic() == m_closed;
}

bool Sweep::MidDeviation(const Handle(Geom_BSplineSurface)& srf, double u, double& dev) const {
  std::vector<HPoint> sec;
  if (!Section(u, sec)) return false;
  dev = 0.0;
  const int samples = 2 * (int)sec.size();
  for (int k = 0; k <= samples; k++) {
    const double v = (double)k / samples;
    const gp_Pnt s = srf->Value(u, v);
    dev = std::max(dev, occt_bridge::FromPnt(s).DistanceTo(EvalSection(sec, v)));
  }
  return true;
}

ON_Brep* Sweep::Build(double tol) {
  std::vector<double> sites = BaseSites();
  Handle(Geom_BSplineSurface) srf;
  for (int round = 0;; round++) {
    if (!Fit(sites, srf)) return nullptr;
    if (round == kRefineRounds || (int)sites.size() >= kMaxSites) break;
    std::vector<double> more;
    const size_t gaps = m_closed ? sites.size() : sites.size() - 1;
    for (size_t i = 0; i < gaps; i++) {
      const double a = sites[i], b = i + 1 < sites.size() ? sites[i + 1] : m_t1;
      double dev = 0.0;
      if (!MidDeviation(srf, 0.5 * (a + b), dev)) return nullptr;
      if (dev > tol) more.push_back(0.5 * (a + b));
    }
    if (more.empty()) break;
    sites.insert(sites.end(), more.begin(), more.end());
    std::sort(sites.begin(), sites.end());
  }
  if (m_closed) srf->SetUNotPeriodic();
  TopoDS_Face face = occt_bridge::MakeFace(srf);
  if (face.IsNull() || !BRepCheck_Analyzer(face).IsValid()) return nullptr;
  return occt_bridge::NewBrep(occt_bridge::CloseIntoSolid(face));
}

}  // namespace

bool RhinoSweep1(const CArgsRhinoSweep1& args, ON_SimpleArray<ON_Brep*>& breps) {
  try {
    Sweep sweep;
    if (!sweep.Setup(args)) return false;
    const double tol = args.m_sweep_tolerance > 0.0 ? args.m_sweep_tolerance : 0.001;
    ON_Brep* b = sweep.Build(tol);
    if (!b) return false;
    if (!b->IsValid()) {
      delete b;
      return false;
    }
    breps.Append(b);
    return true;
  } catch (const Standard_Failure&) {
    return false;
  }
}
