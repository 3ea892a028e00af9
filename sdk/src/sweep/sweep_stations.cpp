// The station machinery that the one-rail and the two-rail sweeps share
// (see sweep_stations.h).
#include "sweep/sweep_stations.h"

#include <algorithm>
#include <cmath>

#include <BRepCheck_Analyzer.hxx>
#include <BSplCLib.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TopoDS_Face.hxx>
#include <math_Matrix.hxx>

#include "brep/occt_bridge.h"
#include "geometry/on_nurbs_math.h"
#include "sweep/spline_fit.h"

namespace sweep_stations {

namespace {

// The base step of BaseSites and PieceSites is the rail's parameter length over this count.
constexpr int kBaseSites = 24;  // sections along the whole rail at least
// Refinement stops once a fit has used this many sites or more.
constexpr int kMaxSites = 400;
// Refinement rounds allowed after the first fit.
constexpr int kRefineRounds = 4;
// Used when the caller's tolerance is zero or negative.
constexpr double kDefaultSweepTolerance = 0.001;
// Unit tangents whose dot product is below 1 - 1e-8 count as a kink, a turn of roughly 1.4e-4
// radians or more.
constexpr double kKinkCosine = 1e-8;  // 1 - cos of the least turn that is a kink
// The difference step is 1e-5 times the piece's length.
constexpr double kSlopeStep = 1e-5;   // of a piece, the step of its ends' slopes

// The unit tangent arriving at t (side -1) or leaving it (side +1); where the
// first derivative vanishes the second one gives the direction.
bool SideTangent(const ON_NurbsCurve& nc, double t, int side, ON_3dVector& tangent) {
  // Only curves of one to three dimensions. out receives the point, first and second derivative,
  // dim values each, evaluated from the given side.
  const int dim = nc.m_dim;
  if (dim < 1 || dim > 3) return false;
  double out[9];
  if (!onx::EvalCurve(nc, t, 2, side, out)) return false;
  auto vec = [&](int k) {
    ON_3dVector v(0, 0, 0);
    for (int c = 0; c < dim; c++) v[c] = out[k * dim + c];
    return v;
  };
  tangent = vec(1);
  if (tangent.Unitize()) return true;
  // Where the first derivative vanishes, just before t it is about the second derivative times a
  // negative step. Hence the second derivative is flipped on the arriving side.
  tangent = vec(2) * (side < 0 ? -1.0 : 1.0);
  return tangent.Unitize();
}

}  // namespace

// Lists where the curve's tangent may break: the seam of a closed curve and each interior knot of
// multiplicity at least the degree. The seam compares the arrival at the domain end with the
// departure at its start. Each joint keeps both side tangents and whether they differ enough to be
// a kink. A curve without a valid NURBS form gives no joints, and a joint whose tangents cannot be
// found is left out.
std::vector<Joint> Joints(const ON_Curve& c, bool closed) {
  std::vector<Joint> joints;
  ON_NurbsCurve nc;
  if (!c.GetNurbForm(nc) || !nc.IsValid()) return joints;
  const ON_Interval dom = nc.Domain();
  const int degree = nc.Degree();
  auto add = [&](double t, double at_in, double at_out) {
    Joint j{t, {}, {}, false};
    if (!SideTangent(nc, at_in, -1, j.in) || !SideTangent(nc, at_out, +1, j.out)) return;
    j.kink = j.in * j.out < 1.0 - kKinkCosine;
    joints.push_back(j);
  };
  if (closed && c.IsClosed()) add(dom[0], dom[1], dom[0]);
  const int count = nc.KnotCount();
  // Walk the runs of equal knots; m counts the repeats of knot k.
  for (int k = 0; k < count;) {
    int m = 1;
    while (k + m < count && nc.m_knot[k + m] == nc.m_knot[k]) m++;
    const double t = nc.m_knot[k];
    if (m >= degree && t > dom[0] && t < dom[1]) add(t, t, t);
    k += m;
  }
  return joints;
}

// Prepares a piecewise cubic Hermite blend of every value through the stations. Its slopes come
// from Build and its values come from At. A closed blend's last interval runs from the last
// station to the first plus period. Gaps that are not positive give false.
bool StationBlend::Build(const std::vector<double>& s, bool closed, double period, const std::vector<std::vector<double>>& values) {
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
  // Each slope is the weighted harmonic mean of the two neighbouring secants, as in monotone
  // piecewise cubic Hermite interpolation. It is zero where they differ in sign or one is zero.
  // Open end stations keep slope zero. With h0 = h1 = 1 and secants 1 and 3, the weights are 3 and
  // 3 and the slope is 6 / (3 + 1) = 1.5.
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

// Returns the blended values at u, found in the interval that holds u.
std::vector<double> StationBlend::At(double u) const {
  const int n = (int)m_s.size();
  if (n == 1) return m_y[0];
  int i;
  double x0, x1;
  // Closed: u is moved by whole periods into [s0, s0 + period). The last interval closes to s0 +
  // period.
  if (m_closed) {
    while (u < m_s[0]) u += m_period;
    while (u >= m_s[0] + m_period) u -= m_period;
    i = n - 1;
    for (int k = 0; k + 1 < n; k++)
      if (u < m_s[k + 1]) { i = k; break; }
    x0 = m_s[i];
    x1 = i + 1 < n ? m_s[i + 1] : m_s[0] + m_period;
  } else {
    // Open: values stay at the end stations' values beyond them.
    if (u <= m_s[0]) return m_y[0];
    if (u >= m_s[n - 1]) return m_y[n - 1];
    i = n - 2;
    for (int k = 0; k + 1 < n; k++)
      if (u < m_s[k + 1]) { i = k; break; }
    x0 = m_s[i];
    x1 = m_s[i + 1];
  }
  // j is the interval's right station, station 0 on a closed blend's last interval.
  const int j = (i + 1) % n;
  const double h = x1 - x0, t = (u - x0) / h, t2 = t * t, t3 = t2 * t;
  // Hermite basis on t in [0, 1], with slopes scaled by the interval length h. At t = 0.5, h00 =
  // h01 = 0.5, h10 = 0.125 and h11 = -0.125.
  const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
  std::vector<double> y(m_y[i].size());
  for (size_t c = 0; c < y.size(); c++)
    y[c] = h00 * m_y[i][c] + h10 * h * m_d[i][c] + h01 * m_y[j][c] + h11 * h * m_d[j][c];
  return y;
}

// Turns a shape into an OCCT B-spline with clamped ends and knots on [0, 1]. A closed shape gets
// its last pole set exactly to the first. Failure gives a null handle.
Handle(Geom_BSplineCurve) EngineShape(const ON_Curve& c, bool closed) {
  ON_NurbsCurve nc;
  if (!c.GetNurbForm(nc) || !nc.IsValid() || !nc.ClampEnd(2)) return nullptr;
  Handle(Geom_BSplineCurve) g = occt_bridge::ToBSpline(nc);
  if (g.IsNull()) return nullptr;
  // A closed polyline comes back periodic, its seam pole held once: the
  // clamped form (ends of full multiplicity) repeats it at the end, keeps
  // every corner and matches the other shapes' form.
  if (g->IsPeriodic()) {
    g->SetNotPeriodic();
    g->Segment(g->FirstParameter(), g->LastParameter());
  }
  // Mapping every shape's knots onto [0, 1] gives all shapes one v domain. MakeProfile's knot
  // union, AreaVector's samples and MidDeviation's v range rely on it.
  TColStd_Array1OfReal k = g->Knots();
  BSplCLib::Reparametrize(0.0, 1.0, k);
  g->SetKnots(k);
  if (closed) g->SetPole(g->NbPoles(), g->Pole(1));  // exactly closed
  return g;
}

// Area vector of a closed shape's outline (twice the area, along its axis).
ON_3dVector AreaVector(const Handle(Geom_BSplineCurve)& g) {
  const int n = 128;
  ON_3dVector a(0, 0, 0);
  gp_Pnt first = g->Value(0.0), prev = first;
  // A fan from the first of 128 samples: the cross products of consecutive chords sum to twice the
  // polygon's area, along the right-hand normal of its traversal.
  for (int i = 1; i <= n; i++) {
    const gp_Pnt p = i == n ? first : g->Value((double)i / n);
    const ON_3dVector u(prev.X() - first.X(), prev.Y() - first.Y(), prev.Z() - first.Z());
    const ON_3dVector v(p.X() - first.X(), p.Y() - first.Y(), p.Z() - first.Z());
    a += ON_CrossProduct(u, v);
    prev = p;
  }
  return a;
}

// True as soon as one shape's area vector exceeds kFlatShapeArea times the squared diagonal of its
// pole box. Measuring against the squared size keeps the test independent of scale.
bool EnclosesAny(const std::vector<Handle(Geom_BSplineCurve)>& shapes) {
  for (const Handle(Geom_BSplineCurve)& g : shapes) {
    ON_BoundingBox box;
    for (int k = 1; k <= g->NbPoles(); k++) box.Set(occt_bridge::FromPnt(g->Pole(k)), true);
    const double size = box.Diagonal().Length();
    if (AreaVector(g).Length() > kFlatShapeArea * size * size) return true;
  }
  return false;
}

// Makes all shapes compatible in place: one degree, one knot vector, and so one pole count. It
// then copies their poles in homogeneous form into prof. False when the counts still differ or
// fewer than two poles result.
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
      // Knots within tol of one already listed merge with it, keeping the higher multiplicity.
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
    // Multiplicities are capped at degree + 1, OCCT's full multiplicity at a clamped end.
    M((int)i + 1) = std::min(um[order[i]], degree + 1);
  }
  // With Add false, each knot is raised to at least the given multiplicity rather than raised by
  // it. A shape already holding a knot that often keeps it unchanged.
  for (Handle(Geom_BSplineCurve)& g : shapes) g->InsertKnots(K, M, tol, false);
  const int np = shapes[0]->NbPoles();
  // Shapes that still differ in pole or knot count cannot be skinned into one surface.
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
      // Homogeneous form: the coordinates multiplied by the weight, then the weight.
      prof.cv[i][j] = {p.X() * w, p.Y() * w, p.Z() * w, w};
    }
  return np >= 2;
}

// Maps the rail parameters of the shapes to stations sorted by parameter, each keeping the index
// of its shape. Parameters outside the rail fail an open sweep and wrap around a closed one. A
// NaN, an infinity or stations too close together give false.
bool OrderStations(const ON_SimpleArray<double>& params, double t0, double t1, bool closed,
                   std::vector<Station>& st) {
  const double len = t1 - t0;
  // The tolerance scales with the parameters: t0 = 0 and t1 = 10 give 2e-8.
  const double eps = 1e-9 * (std::fabs(t0) + std::fabs(t1) + len);
  st.clear();
  for (int i = 0; i < params.Count(); i++) {
    double u = params[i];
    if (!std::isfinite(u)) return false;
    if (u < t0 - eps || u > t1 + eps) {
      if (!closed) return false;
      // With t0 = 0 and length 10, 23 wraps to 3 and -2 to 8.
      u = t0 + std::fmod(u - t0, len);
      if (u < t0) u += len;
    }
    u = std::max(t0, std::min(t1, u));
    // On a closed rail the end is the same place as the start, so a station there moves to t0.
    if (closed && u >= t1 - eps) u = t0;
    st.push_back({u, i});
  }
  std::stable_sort(st.begin(), st.end(), [](const Station& a, const Station& b) { return a.u < b.u; });
  // Stations no more than eps apart would leave the blend a gap that is not positive.
  for (size_t i = 1; i < st.size(); i++)
    if (st[i].u - st[i - 1].u <= eps) return false;
  return true;
}

// False for a missing curve, or when closed and open shapes are mixed. Otherwise closed reports
// whether the shapes are closed.
bool ShapesAlike(const ON_SimpleArray<ON_Curve*>& curves, const std::vector<Station>& stations, bool& closed) {
  bool any_closed = false, any_open = false;
  for (const Station& station : stations) {
    const ON_Curve* c = curves[station.index];
    if (!c) return false;
    (c->IsClosed() ? any_closed : any_open) = true;
  }
  if (any_closed && any_open) return false;
  closed = any_closed;
  return true;
}

// frames[i] and shapes[i] belong to params[i]. shapes are modified by MakeProfile. Each profile's
// poles move into its station's frame, so the blend between stations works in frame coordinates
// and the sections turn with the rail. The blend carries four values per pole. The profile's knots
// are expanded into the flat v sequence that EvalSection and MakeSurface read.
bool StationSweep::SetStations(const std::vector<double>& params, const std::vector<Frame>& frames,
                               std::vector<Handle(Geom_BSplineCurve)>& shapes, double period) {
  m_params = params;
  if (!MakeProfile(shapes, m_prof)) return false;
  for (size_t i = 0; i < params.size(); i++) {
    std::vector<HPoint> loc;
    for (const HPoint& h : m_prof.cv[i]) {
      if (!(h[3] > 0.0)) return false;
      // The frame transform applies to the Cartesian point, so the weight is divided out first and
      // multiplied back after.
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
  if (!m_blend.Build(m_params, m_closed, period, values)) return false;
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

// The section at rail parameter u: a closed rail's u is wrapped into its domain. The blended local
// poles are carried into the world by the frame at u. False where FrameAt fails or a blended
// weight is not positive.
bool StationSweep::Section(double u, std::vector<HPoint>& cv) const {
  if (m_closed && (u < m_t0 || u > m_t1)) {
    const double len = m_t1 - m_t0;
    u = m_t0 + std::fmod(u - m_t0, len);
    if (u < m_t0) u += len;
  }
  Frame f;
  if (!FrameAt(u, f)) return false;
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

// The point at v of a homogeneous section. first is 1-based, hence cv[first - 1 + k].
ON_3dPoint StationSweep::EvalSection(const std::vector<HPoint>& cv, double v) const {
  const int order = m_prof.degree + 1;
  math_Matrix basis(1, 1, 1, order);
  int first = 0;
  BSplCLib::EvalBsplineBasis(0, order, m_vflat, v, first, basis);
  double h[4] = {0, 0, 0, 0};
  for (int k = 0; k < order; k++)
    for (int q = 0; q < 4; q++) h[q] += basis(1, k + 1) * cv[first - 1 + k][q];
  return ON_3dPoint(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
}

// Sites for the whole rail: the stations and the rail's ends as breaks, merged within 1e-6 of the
// length. Each gap between breaks is split into equal steps no longer than the base step.
std::vector<double> StationSweep::BaseSites() const {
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
  // On a closed rail, a break this close to the end is the seam again.
  if (m_closed && keep.size() > 1 && m_t1 - keep.back() <= merge) keep.pop_back();
  const double step = len / kBaseSites;
  std::vector<double> sites;
  const size_t gaps = m_closed ? keep.size() : keep.size() - 1;
  for (size_t i = 0; i < gaps; i++) {
    const double a = keep[i], b = i + 1 < keep.size() ? keep[i + 1] : keep[0] + len;
    // On a rail of length 24 (step 1), a gap of 2.5 gives three pieces at a, a + 5/6 and a + 5/3.
    // The 1e-9 keeps a gap of exactly two steps at two pieces.
    const int pieces = std::max(1, (int)std::ceil((b - a) / step - 1e-9));
    for (int k = 0; k < pieces; k++) sites.push_back(a + (b - a) * k / pieces);
  }
  // Open sites end at the last break. Closed sites stop short of the seam, which the periodic fit
  // closes.
  if (!m_closed) sites.push_back(keep.back());
  return sites;
}

// The sections at the sites, as columns of homogeneous coordinates.
bool StationSweep::SectionColumns(const std::vector<double>& sites, Rows& rows) const {
  // Column c * 4 + q holds coordinate q of pole c at every site, so each column is one function of
  // u sampled at the sites. The pole count is taken from the first station.
  const int n = (int)sites.size();
  const size_t np = m_local[0].size();
  rows.cols.assign(np * 4, std::vector<double>(n));
  std::vector<HPoint> sec;
  for (int j = 0; j < n; j++) {
    if (!Section(sites[j], sec)) return false;
    for (size_t c = 0; c < np; c++)
      for (int q = 0; q < 4; q++) rows.cols[c * 4 + q][j] = sec[c][q];
  }
  return true;
}

// Interpolates the sections at the sites: open, a clamped cubic; closed, a
// periodic cubic (the seam at the first site).
bool StationSweep::Interpolate(const std::vector<double>& sites, bool closed, Rows& rows) const {
  if (!SectionColumns(sites, rows)) return false;
  return spline_fit::Interpolate(sites, closed, m_t1 - m_t0, rows.cols, rows.knots);
}

// Open cubic through a piece's sections, with end derivatives estimated from inside the piece. Two
// pieces meeting at a break therefore each follow their own side.
bool StationSweep::InterpolatePiece(const std::vector<double>& sites, Rows& rows) const {
  if (!SectionColumns(sites, rows)) return false;
  const int n = (int)sites.size();
  const size_t np = m_local[0].size();
  // One-sided second-order differences from within the piece.
  const double a = sites.front(), b = sites.back(), h = kSlopeStep * (b - a);
  std::vector<double> start(np * 4), end(np * 4);
  std::vector<HPoint> s1, s2;
  for (int side = 0; side < 2; side++) {
    const double at = side == 0 ? a : b, step = side == 0 ? h : -h;
    if (!Section(at + step, s1) || !Section(at + 2 * step, s2)) return false;
    std::vector<double>& d = side == 0 ? start : end;
    const int j = side == 0 ? 0 : n - 1;
    // The one-sided estimate is (-3 f(a) + 4 f(a + h) - f(a + 2h)) / 2h. At the end the step is
    // -h, so the same formula holds: f(x) = x gives 1 at both ends.
    for (size_t c = 0; c < np; c++)
      for (int q = 0; q < 4; q++)
        d[c * 4 + q] = (-3 * rows.cols[c * 4 + q][j] + 4 * s1[c][q] - s2[c][q]) / (2 * step);
  }
  spline_fit::EndDerivatives ends;
  ends.start = &start;
  ends.end = &end;
  // n sites and two derivatives give n + 2 control values.
  return spline_fit::Interpolate(3, sites, false, 0.0, rows.cols, rows.knots, ends);
}

// Builds the surface from the columns: cubic in u, the profile's degree in v. The control points
// come from the homogeneous columns, divided by the weight when the profile is not rational.
bool StationSweep::MakeSurface(const Rows& rows, bool periodic, Handle(Geom_BSplineSurface)& srf) const {
  const int cu = (int)rows.cols[0].size(), cvn = (int)m_local[0].size();
  ON_NurbsSurface ns(3, m_prof.rational, 4, m_prof.degree + 1, cu, cvn);
  for (int i = 0; i < cu; i++)
    for (int c = 0; c < cvn; c++) {
      const double* h[4] = {&rows.cols[(size_t)c * 4][i], &rows.cols[(size_t)c * 4 + 1][i],
                            &rows.cols[(size_t)c * 4 + 2][i], &rows.cols[(size_t)c * 4 + 3][i]};
      const double w = *h[3];
      if (!(w > 0.0)) return false;
      if (m_prof.rational)
        ns.SetCV(i, c, ON_4dPoint(*h[0], *h[1], *h[2], w));
      else
        ns.SetCV(i, c, ON_3dPoint(*h[0] / w, *h[1] / w, *h[2] / w));
    }
  // The u knots must match the layer's count, control values + 2 for a cubic.
  if ((int)rows.knots.size() != ns.KnotCount(0)) return false;
  for (int i = 0; i < ns.KnotCount(0); i++) ns.m_knot[0][i] = rows.knots[i];
  // The v knots are the flat sequence without its first value.
  for (int i = 0; i < ns.KnotCount(1); i++) ns.m_knot[1][i] = m_vflat(m_vflat.Lower() + 1 + i);
  srf = occt_bridge::ToBSpline(ns);
  // The result must have the requested periodicity in u.
  return !srf.IsNull() && srf->IsUPeriodic() == periodic;
}

bool StationSweep::Fit(const std::vector<double>& sites, Handle(Geom_BSplineSurface)& srf) const {
  Rows rows;
  return Interpolate(sites, m_closed, rows) && MakeSurface(rows, m_closed, srf);
}

// Largest distance between the surface and the exact blended section at u. The surface's u is the
// rail parameter because its knots are built from rail sites.
bool StationSweep::MidDeviation(const Handle(Geom_BSplineSurface)& srf, double u, double& dev) const {
  std::vector<HPoint> sec;
  if (!Section(u, sec)) return false;
  dev = 0.0;
  // 2 × pole count + 1 evenly spaced v in [0, 1].
  const int samples = 2 * (int)sec.size();
  for (int k = 0; k <= samples; k++) {
    const double v = (double)k / samples;
    const gp_Pnt s = srf->Value(u, v);
    dev = std::max(dev, occt_bridge::FromPnt(s).DistanceTo(EvalSection(sec, v)));
  }
  return true;
}

// Fits the whole rail, then refines. Each round adds the midpoint of every gap whose mid deviation
// exceeds tol, until no gap does, the round limit is reached or the site count reaches kMaxSites.
Handle(Geom_BSplineSurface) StationSweep::FitWhole(double tol) const {
  std::vector<double> sites = BaseSites();
  Handle(Geom_BSplineSurface) srf;
  for (int round = 0;; round++) {
    if (!Fit(sites, srf)) return nullptr;
    if (round == kRefineRounds || (int)sites.size() >= kMaxSites) break;
    std::vector<double> more;
    const size_t gaps = m_closed ? sites.size() : sites.size() - 1;
    for (size_t i = 0; i < gaps; i++) {
      // A closed sweep's last gap runs to the rail's end.
      const double a = sites[i], b = i + 1 < sites.size() ? sites[i + 1] : m_t1;
      double dev = 0.0;
      if (!MidDeviation(srf, 0.5 * (a + b), dev)) return nullptr;
      if (dev > tol) more.push_back(0.5 * (a + b));
    }
    if (more.empty()) break;
    sites.insert(sites.end(), more.begin(), more.end());
    std::sort(sites.begin(), sites.end());
  }
  // A closed result is handed on in its non-periodic form.
  if (m_closed) srf->SetUNotPeriodic();
  return srf;
}

// The sites of the piece [a, b]: its ends, the stations within it and even
// steps between them no longer than the whole rail's base step, three at
// least.
std::vector<double> StationSweep::PieceSites(double a, double b) const {
  const double len = m_t1 - m_t0;
  const double merge = 1e-6 * len;
  std::vector<double> keep;
  for (double s : m_params)
    for (double w : {s, s + len})  // a closed sweep's last piece runs past the rail's end
      if (w > a + merge && w < b - merge) keep.push_back(w);
  std::sort(keep.begin(), keep.end());
  keep.insert(keep.begin(), a);
  keep.push_back(b);
  // Capping the step at a third of the piece gives at least three steps, four sites. A piece 0.5
  // long on a rail 24 long steps by 1/6.
  const double step = std::min(len / kBaseSites, (b - a) / 3);
  std::vector<double> sites;
  for (size_t i = 0; i + 1 < keep.size(); i++) {
    const int pieces = std::max(1, (int)std::ceil((keep[i + 1] - keep[i]) / step - 1e-9));
    for (int k = 0; k < pieces; k++) sites.push_back(keep[i] + (keep[i + 1] - keep[i]) * k / pieces);
  }
  sites.push_back(b);
  return sites;
}

// The same refinement as FitWhole, over one open piece. rows holds the last fit when a limit ends
// the loop.
bool StationSweep::FitPiece(double a, double b, double tol, Rows& rows) const {
  std::vector<double> sites = PieceSites(a, b);
  Handle(Geom_BSplineSurface) srf;
  for (int round = 0;; round++) {
    if (!InterpolatePiece(sites, rows) || !MakeSurface(rows, false, srf)) return false;
    // Reaching a limit is not a failure: the last fit stands.
    if (round == kRefineRounds || (int)sites.size() >= kMaxSites) return true;
    std::vector<double> more;
    for (size_t i = 0; i + 1 < sites.size(); i++) {
      double dev = 0.0;
      if (!MidDeviation(srf, 0.5 * (sites[i] + sites[i + 1]), dev)) return false;
      if (dev > tol) more.push_back(0.5 * (sites[i] + sites[i + 1]));
    }
    if (more.empty()) return true;
    sites.insert(sites.end(), more.begin(), more.end());
    std::sort(sites.begin(), sites.end());
  }
}

// The pieces between the breaks joined into one clamped surface whose u
// knots have full multiplicity at the breaks: each piece ends in the
// section at its break, which the next one starts with. A closed sweep
// starts at its first break and comes round to it.
Handle(Geom_BSplineSurface) StationSweep::FitPieces(double tol) const {
  // Piece ends: the breaks, plus the rail's ends when open. Closed, the breaks plus the first
  // break one length on.
  std::vector<double> ends;
  if (!m_closed) ends.push_back(m_t0);
  ends.insert(ends.end(), m_breaks.begin(), m_breaks.end());
  ends.push_back(m_closed ? m_breaks.front() + (m_t1 - m_t0) : m_t1);
  const int degree = 3;
  Rows all;
  for (size_t k = 0; k + 1 < ends.size(); k++) {
    Rows piece;
    if (!FitPiece(ends[k], ends[k + 1], tol, piece)) return nullptr;
    // Each later piece drops its first control value, the same section that ended the previous
    // piece, and its first three knots. Joining [a, a, a, ..., b, b, b] with [b, b, b, ..., c, c,
    // c] so leaves b three times, full multiplicity for a cubic.
    const size_t skip_row = k == 0 ? 0 : 1, skip_knots = k == 0 ? 0 : degree;
    if (k == 0) all.cols.resize(piece.cols.size());
    for (size_t c = 0; c < piece.cols.size(); c++)
      all.cols[c].insert(all.cols[c].end(), piece.cols[c].begin() + (long)skip_row, piece.cols[c].end());
    all.knots.insert(all.knots.end(), piece.knots.begin() + (long)skip_knots, piece.knots.end());
  }
  if (m_closed)
    for (std::vector<double>& col : all.cols) col.back() = col.front();  // exactly round
  Handle(Geom_BSplineSurface) srf;
  if (!MakeSurface(all, false, srf)) return nullptr;
  return srf;
}

// Fits one surface when there are no breaks and joined pieces otherwise. The face is checked with
// BRepCheck_Analyzer before being passed to CloseIntoSolid and NewBrep.
ON_Brep* StationSweep::Build(double tol) {
  Handle(Geom_BSplineSurface) srf = m_breaks.empty() ? FitWhole(tol) : FitPieces(tol);
  if (srf.IsNull()) return nullptr;
  TopoDS_Face face = occt_bridge::MakeFace(srf);
  if (face.IsNull() || !BRepCheck_Analyzer(face).IsValid()) return nullptr;
  return occt_bridge::NewBrep(occt_bridge::CloseIntoSolid(face));
}

// A zero or negative tolerance falls back to the default. An invalid brep is deleted; a valid one
// is appended to breps, which then holds the pointer.
bool StationSweep::AppendTo(double tol, ON_SimpleArray<ON_Brep*>& breps) {
  ON_Brep* b = Build(tol > 0.0 ? tol : kDefaultSweepTolerance);
  if (!b) return false;
  if (!b->IsValid()) {
    delete b;
    return false;
  }
  breps.Append(b);
  return true;
}

}  // namespace sweep_stations
