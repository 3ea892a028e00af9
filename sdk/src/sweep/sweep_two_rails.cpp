// Two-rail sweeps: each shape stands in the frame of the chord from its
// point on the first rail to its point on the second, scaled by the chord;
// between stations the partner on the second rail moves by arc length and
// the station machinery (sweep_stations.h) blends and skins the shapes.
// A kink of either rail is paired with the point of the other rail across
// it, along the line that halves its turn (a cusp's partner lies straight
// down its middle), or else with the other rail's kink nearest it: the pair
// parts the stretch between stations, the partner moves by arc length on
// each side, and the sweep breaks there.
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
constexpr double kBeside = 1e-7;        // of a rail's domain: the step to the tangents beside a cusp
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
    m_p.resize(kArcSteps + 1);
    for (int k = 0; k <= kArcSteps; k++) {
      m_t[k] = k == kArcSteps ? d[1] : d[0] + d.Length() * k / kArcSteps;
      m_p[k] = c.PointAt(m_t[k]);
      if (!m_p[k].IsValid()) return false;
      m_s[k] = k == 0 ? 0.0 : m_s[k - 1] + m_p[k].DistanceTo(m_p[k - 1]);
    }
    return m_s.back() > 0.0 && std::isfinite(m_s.back());
  }
  double Length() const { return m_s.back(); }
  double LengthAt(double t) const { return Lookup(m_t, m_s, t); }
  double ParamAt(double s) const { return Lookup(m_s, m_t, s); }
  // The table's points and their parameters.
  const std::vector<ON_3dPoint>& Points() const { return m_p; }
  const std::vector<double>& Params() const { return m_t; }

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
  std::vector<ON_3dPoint> m_p;
};

ON_3dVector UnitTangent(const ON_Curve& c, double t) {
  ON_3dVector v = c.TangentAt(t);
  v.Unitize();
  return v;
}

double LineDistance(const ON_3dPoint& q, const ON_3dPoint& p, const ON_3dVector& d) {
  const ON_3dVector w = q - p;
  return (w - d * (w * d)).Length();
}

// The parameter of the curve's point on the line through p along the unit
// d (within tol of it) nearest to p, p itself aside; false when the curve
// keeps farther than tol from the line. Each run of the table's chords that
// come near the line is searched on the curve for its point nearest the
// line.
bool Across(const ON_Curve& c, const ArcTable& table, const ON_3dPoint& p, const ON_3dVector& d, double tol,
            double* t) {
  const std::vector<ON_3dPoint>& pts = table.Points();
  const std::vector<double>& ts = table.Params();
  const size_t n = pts.size();
  auto near_line = [&](size_t k) {
    const ON_3dVector w = pts[k] - p, e = pts[k + 1] - pts[k];
    const ON_3dVector wp = w - d * (w * d), ep = e - d * (e * d);
    const double ee = ep * ep;
    const double f = ee > 0.0 ? std::max(0.0, std::min(1.0, -(wp * ep) / ee)) : 0.0;
    return (wp + ep * f).Length() <= tol + e.Length();
  };
  double best = 0.0;
  bool found = false;
  for (size_t k = 0; k + 1 < n; k++) {
    if (!near_line(k)) continue;
    size_t last = k;
    while (last + 2 < n && near_line(last + 1)) last++;
    // Golden section over the run and a chord either side: the distance
    // from the line falls to the crossing and rises beyond it.
    double lo = ts[k > 0 ? k - 1 : 0], hi = ts[std::min(last + 2, n - 1)];
    k = last;
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    double f1 = LineDistance(c.PointAt(x1), p, d), f2 = LineDistance(c.PointAt(x2), p, d);
    for (int it = 0; it < 100 && x2 > x1; it++) {
      if (f1 <= f2) {
        hi = x2, x2 = x1, f2 = f1;
        x1 = hi - g * (hi - lo);
        f1 = LineDistance(c.PointAt(x1), p, d);
      } else {
        lo = x1, x1 = x2, f1 = f2;
        x2 = lo + g * (hi - lo);
        f2 = LineDistance(c.PointAt(x2), p, d);
      }
    }
    const double x = f1 <= f2 ? x1 : x2;
    const ON_3dPoint q = c.PointAt(x);
    if (LineDistance(q, p, d) > tol) continue;
    const double along = q.DistanceTo(p);
    if (along <= tol) continue;
    if (!found || along < best) {
      best = along;
      *t = x;
      found = true;
    }
  }
  return found;
}

class Sweep2 : public sweep_stations::StationSweep {
 public:
  bool Setup(const CArgsRhinoSweep2& args);

 protected:
  bool FrameAt(double u, Frame& f) const override;

 private:
  bool ChordFrame(double a, double b, Frame& f) const;
  double PartnerAt(double u) const;  // the second rail's parameter paired with u
  // Pairs the rails' kinks into the nodes and sets the breaks there.
  void PairKinks(double tol);
  // The partner of a kink of one rail on the other (by the line halving its
  // turn, else the other rail's kink nearest it that has this one nearest
  // in turn), as arc length on the other rail; NaN when none.
  static double KinkPartner(const ON_Curve& c, const sweep_stations::Joint& k,
                            const std::vector<sweep_stations::Joint>& own, const ON_Curve& other,
                            const ArcTable& other_table, const std::vector<sweep_stations::Joint>& theirs, double tol);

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
  // Where both tangents run along the chord (a cusp facing a cusp), the
  // tangents just beside give the turn.
  ON_3dVector r;
  for (double side : {0.0, 1.0, -1.0}) {
    const ON_Interval da = m_a->Domain(), db = m_b->Domain();
    const double sa = std::max(da[0], std::min(da[1], a + side * kBeside * da.Length()));
    const double sb = std::max(db[0], std::min(db[1], b + side * kBeside * db.Length()));
    const ON_3dVector ta = UnitTangent(*m_a, sa);
    const ON_3dVector mean = ta + UnitTangent(*m_b, sb);
    r = mean - e * (mean * e);
    if (r.Length() < kTurnedChord) r = ta - e * (ta * e);
    if (r.Length() >= kTurnedChord) break;
  }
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

double Sweep2::KinkPartner(const ON_Curve& c, const sweep_stations::Joint& k,
                           const std::vector<sweep_stations::Joint>& own, const ON_Curve& other,
                           const ArcTable& other_table, const std::vector<sweep_stations::Joint>& theirs, double tol) {
  const ON_3dPoint p = c.PointAt(k.t);
  ON_3dVector d = k.in - k.out;
  double t = 0;
  if (d.Unitize() && Across(other, other_table, p, d, tol, &t)) {
    // A kink of the other rail that the line passes by is the partner.
    const ON_3dPoint q = other.PointAt(t);
    for (const sweep_stations::Joint& j : theirs)
      if (j.kink && other.PointAt(j.t).DistanceTo(q) <= tol) t = j.t;
    return other_table.LengthAt(t);
  }
  auto nearest = [](const ON_3dPoint& q, const ON_Curve& curve, const std::vector<sweep_stations::Joint>& list) {
    size_t best = list.size();
    double dist = 0;
    for (size_t i = 0; i < list.size(); i++) {
      if (!list[i].kink) continue;
      const double di = curve.PointAt(list[i].t).DistanceTo(q);
      if (best == list.size() || di < dist) best = i, dist = di;
    }
    return best;
  };
  const size_t j = nearest(p, other, theirs);
  if (j == theirs.size()) return NAN;
  const size_t back = nearest(other.PointAt(theirs[j].t), c, own);
  if (back == own.size() || own[back].t != k.t) return NAN;
  return other_table.LengthAt(theirs[j].t);
}

void Sweep2::PairKinks(double tol) {
  using sweep_stations::Joint;
  const std::vector<Joint> ka = sweep_stations::Joints(*m_a, m_closed), kb = sweep_stations::Joints(*m_b, m_closed);
  auto kinked = [](const std::vector<Joint>& list) {
    return std::any_of(list.begin(), list.end(), [](const Joint& j) { return j.kink; });
  };
  if (!kinked(ka) && !kinked(kb)) return;
  const double la = m_arc_a.Length(), lb = m_arc_b.Length();
  const double near_a = 1e-9 * la, near_b = 1e-9 * lb;
  std::vector<double> at_a;  // arc lengths on the first rail of the breaks
  // A closed rail's arc length taken into the nodes' round.
  auto unwrap = [&](double s, const std::vector<double>& nodes, double len) {
    if (!m_closed) return s;
    while (s < nodes.front()) s += len;
    while (s >= nodes.front() + len) s -= len;
    return s;
  };
  // Arc length x on the second rail moved by whole rounds into [lo, hi]
  // (within round-off); NaN when it lies outside.
  auto within = [&](double x, double lo, double hi) {
    if (!std::isfinite(x)) return x;
    if (m_closed) {
      x = lo + std::fmod(std::fmod(x - lo, lb) + lb, lb);
      if (x > hi + near_b && x - lb >= lo - near_b) x -= lb;
    }
    if (x < lo - near_b || x > hi + near_b) return (double)NAN;
    return std::max(lo, std::min(hi, x));
  };
  auto insert = [&](size_t i, double sa, double sb) {
    m_node_a.insert(m_node_a.begin() + (long)i + 1, sa);
    m_node_b.insert(m_node_b.begin() + (long)i + 1, sb);
    at_a.push_back(sa);
  };
  // The stretch (between nodes i and i + 1) holding arc length sa of the
  // first rail inside it; n - 1 when none does.
  auto stretch = [&](double sa) {
    size_t i = 0;
    while (i + 2 < m_node_a.size() && sa > m_node_a[i + 1]) i++;
    return sa > m_node_a[i] + near_a && sa < m_node_a[i + 1] - near_a ? i : m_node_a.size() - 1;
  };
  // A kink of the first rail at arc length sa and its partner sb (NaN: by
  // arc length within the stretch), or a break at the node that pairs it
  // already. The second rail may wait at an end of the stretch while the
  // first runs on.
  auto add_first = [&](double sa, double sb) {
    sa = unwrap(sa, m_node_a, la);
    for (size_t j = 0; j < m_node_a.size(); j++)
      if (std::fabs(sa - m_node_a[j]) <= near_a) {
        at_a.push_back(m_node_a[j]);
        return;
      }
    const size_t i = stretch(sa);
    if (i + 1 == m_node_a.size()) return;  // beyond the band's end
    double b = within(sb, m_node_b[i], m_node_b[i + 1]);
    if (!std::isfinite(b))
      b = m_node_b[i] + (m_node_b[i + 1] - m_node_b[i]) * (sa - m_node_a[i]) / (m_node_a[i + 1] - m_node_a[i]);
    insert(i, sa, b);
  };
  // A kink of the second rail at arc length sb and its partner sa (NaN:
  // none). It breaks the nodes that pair it already; the pair is added
  // where the second rail can wait at it from sa to such a node, or where
  // sa falls in the stretch that holds sb; else, when no node pairs it, it
  // is placed by arc length. The first rail never waits: its parameter runs
  // the sweep.
  auto add_second = [&](double sb, double sa) {
    sb = unwrap(sb, m_node_b, lb);
    bool on_node = false;
    for (size_t j = 0; j < m_node_b.size(); j++)
      if (std::fabs(within(sb, m_node_b[j], m_node_b[j]) - m_node_b[j]) <= near_b) {
        at_a.push_back(m_node_a[j]);
        on_node = true;
      }
    if (std::isfinite(sa)) {
      const size_t i = stretch(unwrap(sa, m_node_a, la));
      if (i + 1 < m_node_a.size()) {
        const double b = within(sb, m_node_b[i], m_node_b[i + 1]);
        if (std::isfinite(b)) {
          insert(i, unwrap(sa, m_node_a, la), b);
          return;
        }
      }
    }
    if (on_node) return;
    size_t i = 0;
    while (i + 2 < m_node_b.size() && sb > m_node_b[i + 1]) i++;
    if (!(sb > m_node_b[i] && sb < m_node_b[i + 1])) return;
    const double a = m_node_a[i] + (m_node_a[i + 1] - m_node_a[i]) * (sb - m_node_b[i]) / (m_node_b[i + 1] - m_node_b[i]);
    if (a - m_node_a[i] <= near_a || m_node_a[i + 1] - a <= near_a) {
      at_a.push_back(a - m_node_a[i] <= near_a ? m_node_a[i] : m_node_a[i + 1]);
      return;
    }
    insert(i, a, sb);
  };
  // Kinks first, then the other joints where the stretch they lie in takes
  // them (the pace of either rail may change there).
  for (const Joint& k : ka)
    if (k.kink) add_first(m_arc_a.LengthAt(k.t), KinkPartner(*m_a, k, ka, *m_b, m_arc_b, kb, tol));
  for (const Joint& k : kb)
    if (k.kink) add_second(m_arc_b.LengthAt(k.t), KinkPartner(*m_b, k, kb, *m_a, m_arc_a, ka, tol));
  for (const Joint& k : ka)
    if (!k.kink) add_first(m_arc_a.LengthAt(k.t), NAN);
  for (const Joint& k : kb)
    if (!k.kink) add_second(m_arc_b.LengthAt(k.t), NAN);
  // The breaks as parameters of the first rail, a kink of its own exactly.
  const double len = m_t1 - m_t0, merge = 1e-6 * len;
  std::vector<double> breaks;
  for (double s : at_a) {
    if (m_closed) s = std::fmod(s, la);
    double u = m_arc_a.ParamAt(s);
    for (const Joint& k : ka)
      if (std::fabs(m_arc_a.LengthAt(k.t) - s) <= near_a) u = k.t;
    if (m_closed && u >= m_t1 - merge) u = m_t0;
    if (!m_closed && (u <= m_t0 + merge || u >= m_t1 - merge)) continue;
    breaks.push_back(u);
  }
  std::sort(breaks.begin(), breaks.end());
  for (double u : breaks)
    if (m_breaks.empty() || u - m_breaks.back() > merge) m_breaks.push_back(u);
  if (m_closed && m_breaks.size() > 1 && m_breaks.front() + len - m_breaks.back() <= merge) m_breaks.pop_back();
}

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
  PairKinks(tol);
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
