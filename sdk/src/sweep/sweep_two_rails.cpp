// Two-rail sweeps: each shape stands in the frame of the chord from its
// point on the first rail to its point on the second, scaled by the chord;
// between stations the partner on the second rail moves by arc length and
// the station machinery (sweep_stations.h) blends and skins the shapes.
#include <algorithm>
#include <cmath>
#include <vector>

#include <Standard_Failure.hxx>

#include "sweep/sweep_stations.h"
#include "rhino_sweep.h"

namespace {

using sweep_stations::AreaVector;
using sweep_stations::Frame;

constexpr int kArcSteps = 2048;         // chords of the arc-length tables
constexpr double kMinChord = 1e-9;      // relative to the rails' size: below it the chord collapses
constexpr double kTurnedChord = 1e-9;   // the chord's part across the tangent below which it turns along it
constexpr double kDefaultTolerance = 0.001;
constexpr int kDirectionSamples = 16;   // points of the direction test

int g_fail_sweeps = 0;  // sweeps still to fail (test hook)

// Arc length along a curve from its domain start, by a table of chords.
class ArcTable {
 public:
  bool Build(const ON_Curve& c) {
    const ON_Interval d = c.Domain();
    m_t.resize(kArcSteps + 1);
    m_s.resize(kArcSteps + 1);
    ON_3dPoint prev;
    for (int k = 0; k <= kArcSteps; k++) {
      m_t[k] = k == kArcSteps ? d[1] : d[0] + d.Length() * k / kArcSteps;
      const ON_3dPoint p = c.PointAt(m_t[k]);
      if (!p.IsValid()) return false;
      m_s[k] = k == 0 ? 0.0 : m_s[k - 1] + p.DistanceTo(prev);
      prev = p;
    }
    return m_s.back() > 0.0 && std::isfinite(m_s.back());
  }
  double Length() const { return m_s.back(); }
  double LengthAt(double t) const { return Lookup(m_t, m_s, t); }
  double ParamAt(double s) const { return Lookup(m_s, m_t, s); }

 private:
  // Piecewise-linear y(x) over increasing x, clamped at the ends.
  static double Lookup(const std::vector<double>& x, const std::vector<double>& y, double v) {
    if (v <= x.front()) return y.front();
    if (v >= x.back()) return y.back();
    const size_t k = (size_t)(std::upper_bound(x.begin(), x.end(), v) - x.begin());
    const double h = x[k] - x[k - 1];
    return h > 0.0 ? y[k - 1] + (y[k] - y[k - 1]) * (v - x[k - 1]) / h : y[k - 1];
  }
  std::vector<double> m_t, m_s;
};

ON_3dVector UnitTangent(const ON_Curve& c, double t) {
  ON_3dVector v = c.TangentAt(t);
  v.Unitize();
  return v;
}

class Sweep2 : public sweep_stations::StationSweep {
 public:
  bool Setup(const CArgsRhinoSweep2& args);

 protected:
  bool FrameAt(double u, Frame& f) const override;

 private:
  bool ChordFrame(double a, double b, Frame& f) const;
  double PartnerAt(double u) const;  // the second rail's parameter paired with u

  const ON_Curve* m_a = nullptr;
  const ON_Curve* m_b = nullptr;
  ArcTable m_arc_a, m_arc_b;
  std::vector<double> m_node_a, m_node_b;  // paired arc lengths, increasing (closed: unwrapped)
  double m_min_chord = 0;
};

bool Sweep2::ChordFrame(double a, double b, Frame& f) const {
  const ON_3dPoint pa = m_a->PointAt(a), pb = m_b->PointAt(b);
  ON_3dVector e = pb - pa;
  const double chord = e.Length();
  if (!(chord > m_min_chord) || !std::isfinite(chord)) return false;
  e = e / chord;
  const ON_3dVector ta = UnitTangent(*m_a, a);
  const ON_3dVector mean = ta + UnitTangent(*m_b, b);
  ON_3dVector r = mean - e * (mean * e);
  if (r.Length() < kTurnedChord) r = ta - e * (ta * e);
  if (r.Length() < kTurnedChord) return false;
  r.Unitize();
  f.o = pa;
  f.t = e;
  f.r = r;
  f.s = ON_CrossProduct(e, r);
  f.scale = chord;
  return true;
}

double Sweep2::PartnerAt(double u) const {
  const double la = m_arc_a.Length(), lb = m_arc_b.Length();
  double sa = m_arc_a.LengthAt(u);
  if (m_closed && sa < m_node_a.front()) sa += la;
  size_t i = 0;
  while (i + 2 < m_node_a.size() && sa > m_node_a[i + 1]) i++;
  const double h = m_node_a[i + 1] - m_node_a[i];
  const double f = h > 0.0 ? std::max(0.0, std::min(1.0, (sa - m_node_a[i]) / h)) : 0.0;
  double sb = m_node_b[i] + f * (m_node_b[i + 1] - m_node_b[i]);
  if (m_closed) {
    sb = std::fmod(sb, lb);
    if (sb < 0.0) sb += lb;
  }
  return m_arc_b.ParamAt(sb);
}

bool Sweep2::FrameAt(double u, Frame& f) const { return ChordFrame(u, PartnerAt(u), f); }

bool Sweep2::Setup(const CArgsRhinoSweep2& args) {
  m_a = args.m_rail_curves[0];
  m_b = args.m_rail_curves[1];
  const int n = args.m_shape_curves.Count();
  if (!m_a || !m_b || !m_a->IsValid() || !m_b->IsValid() || n < 1) return false;
  if (args.m_rail_params[0].Count() != n || args.m_rail_params[1].Count() != n) return false;
  if (args.m_bSimpleSweep != 0 || args.m_simplify != 0 || args.m_rebuild_count != -1 || args.m_bSameHeight != 0 ||
      args.m_shape_blend_points.Count() != 0)
    return false;
  m_closed = args.m_bClosed;
  if (m_closed && (!m_a->IsClosed() || !m_b->IsClosed())) return false;
  const ON_Interval da = m_a->Domain(), db = m_b->Domain();
  m_t0 = da[0];
  m_t1 = da[1];
  if (!m_arc_a.Build(*m_a) || !m_arc_b.Build(*m_b)) return false;
  ON_BoundingBox box = m_a->BoundingBox();
  box.Union(m_b->BoundingBox());
  m_min_chord = kMinChord * box.Diagonal().Length();
  const double tol = args.m_sweep_tolerance > 0.0 ? args.m_sweep_tolerance : kDefaultTolerance;

  std::vector<sweep_stations::Station> st;
  if (!sweep_stations::OrderStations(args.m_rail_params[0], m_t0, m_t1, m_closed, st)) return false;
  // The partners on the second rail, in the same order.
  std::vector<sweep_stations::Station> sb;
  if (!sweep_stations::OrderStations(args.m_rail_params[1], db[0], db[1], m_closed, sb)) return false;
  std::vector<double> b_of(n);
  for (const sweep_stations::Station& s : sb) b_of[s.index] = s.u;

  bool any_closed = false;
  if (!sweep_stations::ShapesAlike(args.m_shape_curves, st, any_closed)) return false;

  std::vector<double> params;
  std::vector<Frame> frames(st.size());
  std::vector<Handle(Geom_BSplineCurve)> shapes;
  const double la = m_arc_a.Length(), lb = m_arc_b.Length();
  for (size_t i = 0; i < st.size(); i++) {
    const ON_Curve* c = args.m_shape_curves[st[i].index];
    const double a = st[i].u, b = b_of[st[i].index];
    if (!ChordFrame(a, b, frames[i])) return false;
    // The shape touches its first or its second rail point.
    const ON_3dPoint pa = m_a->PointAt(a), pb = m_b->PointAt(b);
    double ca = 0, cb = 0;
    if (!c->GetClosestPoint(pa, &ca) || !c->GetClosestPoint(pb, &cb)) return false;
    if (c->PointAt(ca).DistanceTo(pa) > tol && c->PointAt(cb).DistanceTo(pb) > tol) return false;
    Handle(Geom_BSplineCurve) g = sweep_stations::EngineShape(*c, any_closed);
    if (g.IsNull()) return false;
    if (any_closed) {
      // Each closed shape turns clockwise about the rails' direction (seen
      // along it): outward normals with u along the rails.
      if (AreaVector(g) * frames[i].r > 0.0) g->Reverse();
    } else {
      // Each open shape runs from the first rail to the second.
      const ON_3dPoint s0 = c->PointAtStart(), s1 = c->PointAtEnd();
      if (s0.DistanceTo(pb) + s1.DistanceTo(pa) < s0.DistanceTo(pa) + s1.DistanceTo(pb)) g->Reverse();
    }
    shapes.push_back(g);
    params.push_back(a);
    m_node_a.push_back(m_arc_a.LengthAt(a));
    m_node_b.push_back(m_arc_b.LengthAt(b));
  }
  if (any_closed && !sweep_stations::EnclosesAny(shapes)) return false;
  if (m_closed) {
    // The partners go round once, the same way as the stations.
    for (size_t i = 1; i < m_node_b.size(); i++) {
      double step = std::fmod(m_node_b[i] - m_node_b[i - 1], lb);
      if (step < 0.0) step += lb;
      m_node_b[i] = m_node_b[i - 1] + step;
    }
    if (m_node_b.back() - m_node_b.front() >= lb) return false;
    m_node_a.push_back(m_node_a.front() + la);
    m_node_b.push_back(m_node_b.front() + lb);
  } else {
    const double near = 1e-9 * la;
    if (m_node_a.front() > near) {
      m_node_a.insert(m_node_a.begin(), 0.0);
      m_node_b.insert(m_node_b.begin(), 0.0);
    }
    if (m_node_a.back() < la - near) {
      m_node_a.push_back(la);
      m_node_b.push_back(lb);
    }
    if (m_node_a.size() == 1) {  // one station over the whole rail
      m_node_a.push_back(m_node_a.front());
      m_node_b.push_back(m_node_b.front());
    }
  }
  return SetStations(params, frames, shapes, da.Length());
}

}  // namespace

void rhsweep::FailNextSweeps(int count) { g_fail_sweeps = count > 0 ? count : 0; }

bool RhinoSweep2(const CArgsRhinoSweep2& args, ON_SimpleArray<ON_Brep*>& breps) {
  if (g_fail_sweeps > 0) {
    g_fail_sweeps--;
    return false;
  }
  try {
    Sweep2 sweep;
    return sweep.Setup(args) && sweep.AppendTo(args.m_sweep_tolerance, breps);
  } catch (const Standard_Failure&) {
    return false;
  }
}

bool RhinoDoCurveDirectionsMatch(const ON_Curve* c0, const ON_Curve* c1) {
  if (!c0 || !c1 || !c0->IsValid() || !c1->IsValid()) return false;
  double sum = 0.0;
  const int count = c0->IsClosed() ? kDirectionSamples : kDirectionSamples + 1;
  for (int k = 0; k < count; k++) {
    double t0 = 0, t1 = 0;
    if (!c0->GetNormalizedArcLengthPoint((double)k / kDirectionSamples, &t0)) return false;
    if (!c1->GetClosestPoint(c0->PointAt(t0), &t1)) return false;
    sum += UnitTangent(*c0, t0) * UnitTangent(*c1, t1);
  }
  return sum >= 0.0;
}
