// One-rail sweeps: the shapes stand in rotation-minimising frames of the
// rail at their stations; the station machinery (sweep_stations.h) blends
// and skins them.
#include <algorithm>
#include <cmath>
#include <vector>

#include <Standard_Failure.hxx>

#include "sweep/sweep_stations.h"
#include "rhino_sweep.h"

namespace {

using sweep_stations::AreaVector;
using sweep_stations::EngineShape;
using sweep_stations::Frame;

constexpr int kFrameSteps = 1024;  // rail steps of the frame march

// ---------------------------------------------------------------- frames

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

// ---------------------------------------------------------------- the sweep

class Sweep : public sweep_stations::StationSweep {
 public:
  bool Setup(const CArgsRhinoSweep1& args);

 protected:
  bool FrameAt(double u, Frame& f) const override { return m_frames.At(u, f); }

 private:
  const ON_Curve* m_rail = nullptr;
  RailFrames m_frames;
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

  std::vector<sweep_stations::Station> st;
  if (!sweep_stations::OrderStations(args.m_rail_params, m_t0, m_t1, m_closed, st)) return false;
  bool any_closed = false;
  if (!sweep_stations::ShapesAlike(args.m_shape_curves, st, any_closed)) return false;

  if (!m_frames.Build(*m_rail, args.m_planar_up, m_closed)) return false;
  std::vector<Frame> frames(st.size());
  std::vector<Handle(Geom_BSplineCurve)> shapes;
  std::vector<double> params;
  for (size_t i = 0; i < st.size(); i++) {
    params.push_back(st[i].u);
    if (!m_frames.At(st[i].u, frames[i])) return false;
    Handle(Geom_BSplineCurve) g = EngineShape(*args.m_shape_curves[st[i].index], any_closed);
    if (g.IsNull()) return false;
    shapes.push_back(g);
  }
  // Closed shapes turning clockwise about the rail (seen along it) give
  // outward normals with u along the rail; others are turned round. Closed
  // shapes that all enclose nothing would sweep a ribbon of no volume.
  if (any_closed) {
    if (!sweep_stations::EnclosesAny(shapes)) return false;
    double turn = 0.0;
    for (size_t i = 0; i < shapes.size(); i++) turn += AreaVector(shapes[i]) * frames[i].t;
    if (turn > 0.0)
      for (Handle(Geom_BSplineCurve)& g : shapes) g->Reverse();
  }
  return SetStations(params, frames, shapes, len);
}

}  // namespace

bool RhinoSweep1(const CArgsRhinoSweep1& args, ON_SimpleArray<ON_Brep*>& breps) {
  try {
    Sweep sweep;
    return sweep.Setup(args) && sweep.AppendTo(args.m_sweep_tolerance, breps);
  } catch (const Standard_Failure&) {
    return false;
  }
}
