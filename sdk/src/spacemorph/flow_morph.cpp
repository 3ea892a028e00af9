// The flow along one curve onto another: closest point, arc length and the
// offset in the curve's frame, carried to the same arc length (or fraction)
// of the target curve. Arcs and circles are placed and framed by their
// angle, directly; other curves by a closest-point search, an arc-length
// table and its inversion.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/on_nurbs_math.h"
#include "morph/curve_frames.h"
#include "rhino_spacemorph.h"

namespace {

// One curve of a flow: its NURBS form, frames and arc-length table.
class FlowCurve {
 public:
  bool Init(const ON_Curve& c, bool reverse) {
    if (!c.IsValid() || c.GetNurbForm(m_c) <= 0 || !m_c.IsValid()) return false;
    if (reverse && !m_c.Reverse()) return false;
    m_closed = m_c.IsClosed();
    // Arc length at sub-steps of every span.
    const std::vector<double> br = onx::CurveBreaks(m_c);
    if (br.size() < 2) return false;
    constexpr int kPer = 8;
    m_t.assign(1, br.front());
    m_s.assign(1, 0.0);
    for (size_t i = 0; i + 1 < br.size(); i++)
      for (int k = 1; k <= kPer; k++) {
        const double b = k == kPer ? br[i + 1] : br[i] + (br[i + 1] - br[i]) * k / kPer;
        const double piece = Integral(m_t.back(), b);
        if (!std::isfinite(piece)) return false;
        m_t.push_back(b);
        m_s.push_back(m_s.back() + piece);
      }
    if (!(Length() > 0.0)) return false;
    const ON_3dVector axis = StartAxis();
    m_frames = std::make_unique<rhmorph::CurveFrames>(m_c, axis.IsZero() ? nullptr : &axis);
    m_arc = FindArc();
    return true;
  }

  double Length() const { return m_s.back(); }
  bool Closed() const { return m_closed; }

  // The arc length s of the curve's point closest to p, and the frame there:
  // its point r, unit tangent and the two unit normal axes.
  double Locate(const ON_3dPoint& p, ON_3dPoint& r, ON_3dVector& tan, ON_3dVector& x, ON_3dVector& y) const {
    if (m_arc.on) {
      const ON_3dVector d = p - m_arc.centre;
      double phi = std::atan2(d * m_arc.Y, d * m_arc.X);
      if (phi < 0.0) phi += 2.0 * ON_PI;
      if (phi >= 2.0 * ON_PI * (1.0 - kArcTolerance)) phi = 0.0;  // the start, not the end, as the search finds
      if (!m_closed && phi > m_arc.sweep) {
        // Beyond the ends: the nearer end.
        phi = p.DistanceTo(ArcPoint(m_arc.sweep)) < p.DistanceTo(ArcPoint(0.0)) ? m_arc.sweep : 0.0;
        ArcFrame(phi, r, tan, x, y);
        return m_arc.radius * phi;
      }
      // Within the arc the frame is the point's own direction from the axis.
      ON_3dVector out = d - m_arc.N * (d * m_arc.N);
      const double rho = out.Length();
      if (!(rho > 0.0)) {
        ArcFrame(phi, r, tan, x, y);
      } else {
        out = out * (1.0 / rho);
        r = m_arc.centre + out * m_arc.radius;
        tan = ON_CrossProduct(m_arc.N, out);
        x = m_arc.N;
        y = out;
      }
      return m_arc.radius * phi;
    }
    const double t = m_frames->Closest(p);
    m_frames->At(t, r, tan, x, y);
    return ArcLength(t);
  }

  // The frame at arc length s (0 <= s <= Length()).
  void FrameAt(double s, ON_3dPoint& r, ON_3dVector& tan, ON_3dVector& x, ON_3dVector& y) const {
    if (m_arc.on) return ArcFrame(std::min(std::max(s, 0.0), Length()) / m_arc.radius, r, tan, x, y);
    m_frames->At(ParameterAt(s), r, tan, x, y);
  }

  // Arc length from the start to t.
  double ArcLength(double t) const {
    t = rhmorph::Clamp(t, m_c.Domain());
    size_t k = (size_t)(std::upper_bound(m_t.begin(), m_t.end(), t) - m_t.begin());
    k = k == 0 ? 0 : std::min(k - 1, m_t.size() - 2);
    return m_s[k] + Integral(m_t[k], t);
  }

  // The parameter at arc length s (0 <= s <= Length()).
  double ParameterAt(double s) const {
    s = std::min(std::max(s, 0.0), Length());
    size_t k = (size_t)(std::upper_bound(m_s.begin(), m_s.end(), s) - m_s.begin());
    k = k == 0 ? 0 : std::min(k - 1, m_s.size() - 2);
    double lo = m_t[k], hi = m_t[k + 1];
    if (m_s[k + 1] <= m_s[k]) return lo;
    double t = lo + (hi - lo) * (s - m_s[k]) / (m_s[k + 1] - m_s[k]);
    for (int it = 0; it < 40; it++) {
      const double f = m_s[k] + Integral(m_t[k], t) - s;
      if (std::fabs(f) <= 1e-13 * (1.0 + Length())) break;
      if (f > 0) hi = t; else lo = t;
      const double speed = m_c.DerivativeAt(t).Length();
      double tn = speed > 0.0 ? t - f / speed : 0.5 * (lo + hi);
      if (!(tn > lo && tn < hi)) tn = 0.5 * (lo + hi);
      if (tn == t) break;
      t = tn;
    }
    return t;
  }

 private:
  // A curve that is an arc or a circle: its centre, the unit axes X (to the
  // start) and Y (the start tangent), the plane's normal X x Y (about which
  // it turns), its radius and sweep (2 pi when closed).
  struct Arc {
    bool on = false;
    ON_3dPoint centre;
    ON_3dVector X, Y, N;
    double radius = 0.0, sweep = 0.0;
  };

  ON_3dPoint ArcPoint(double phi) const {
    return m_arc.centre + m_arc.radius * (std::cos(phi) * m_arc.X + std::sin(phi) * m_arc.Y);
  }

  // The frame of the arc at angle phi from its start: a planar curve's
  // frame keeps the plane's normal as its first axis.
  void ArcFrame(double phi, ON_3dPoint& r, ON_3dVector& tan, ON_3dVector& x, ON_3dVector& y) const {
    const double c = std::cos(phi), s = std::sin(phi);
    r = m_arc.centre + m_arc.radius * (c * m_arc.X + s * m_arc.Y);
    tan = -s * m_arc.X + c * m_arc.Y;
    x = m_arc.N;
    y = c * m_arc.X + s * m_arc.Y;  // tan x N: outwards
  }

  // The arc through the curve's start, the point a third of the way round
  // and the point two thirds round, when every tabled point lies on it, it
  // turns one way about its normal and its length is its radius times its
  // sweep; otherwise none.
  Arc FindArc() const {
    Arc a;
    const double L = Length();
    const ON_3dPoint P0 = m_c.PointAt(m_t.front()), P1 = m_c.PointAt(ParameterAt(L / 3.0)),
                     P2 = m_c.PointAt(ParameterAt(2.0 * L / 3.0));
    ON_Circle circle;
    if (!circle.Create(P0, P1, P2) || !(circle.radius > 0.0)) return a;
    const double eps = kArcTolerance * (1.0 + circle.radius + ON_3dVector(circle.Center()).Length());
    a.centre = circle.Center();
    a.radius = circle.radius;
    a.X = P0 - a.centre;
    a.Y = m_c.TangentAt(m_t.front());
    if (!a.X.Unitize()) return Arc();
    a.Y = a.Y - a.X * (a.Y * a.X);
    if (!a.Y.Unitize()) return Arc();
    a.N = ON_CrossProduct(a.X, a.Y);
    double last = 0.0;
    for (size_t k = 0; k < m_t.size(); k++) {
      const ON_3dVector d = m_c.PointAt(m_t[k]) - a.centre;
      if (std::fabs(d * a.N) > eps || std::fabs(d.Length() - a.radius) > eps) return Arc();
      double phi = std::atan2(d * a.Y, d * a.X);
      if (phi < 0.0) phi += 2.0 * ON_PI;
      if (k == 0) phi = 0.0;
      if (k + 1 == m_t.size() && m_closed) phi = 2.0 * ON_PI;
      if (k > 0 && phi < last - kArcTolerance) return Arc();  // turns back
      if (std::fabs(a.radius * phi - m_s[k]) > eps) return Arc();
      last = phi;
    }
    a.sweep = last;
    a.on = a.sweep > 0.0;
    return a;
  }

  // How far, relative to the arc's size, every tabled point may lie off it.
  static constexpr double kArcTolerance = 1e-10;

  double Integral(double a, double b) const { return onx::SpeedIntegral(m_c, a, b); }

  // The frame's first axis at the start: the binormal. A planar curve's is
  // its plane's normal on the side the curve turns about; any other curve's
  // is the mean of its turning (none when it does not turn).
  ON_3dVector StartAxis() const {
    ON_3dVector turning;
    const ON_Interval d = m_c.Domain();
    constexpr int kSamples = 256;
    ON_3dVector prev = m_c.TangentAt(d[0]);
    for (int k = 1; k <= kSamples; k++) {
      const ON_3dVector tan = m_c.TangentAt(d.ParameterAt((double)k / kSamples));
      turning += ON_CrossProduct(prev, tan);
      prev = tan;
    }
    ON_BoundingBox box;
    m_c.GetBoundingBox(box);
    ON_Plane plane;
    if (m_c.IsPlanar(&plane, 1e-9 * (1.0 + box.Diagonal().Length()))) {
      ON_3dVector n = plane.zaxis;
      if (turning * n < 0.0) n.Reverse();
      return n;
    }
    if (turning.Length() > 1e-9) return turning.UnitVector();
    return ON_3dVector::ZeroVector;
  }

  ON_NurbsCurve m_c;
  bool m_closed = false;
  std::vector<double> m_t, m_s;
  std::unique_ptr<rhmorph::CurveFrames> m_frames;
  Arc m_arc;
};

}  // namespace

struct CRhinoFlowSpaceMorph::Flow {
  FlowCurve from, to;
  bool stretch = false;
};

CRhinoFlowSpaceMorph::CRhinoFlowSpaceMorph() = default;
CRhinoFlowSpaceMorph::~CRhinoFlowSpaceMorph() = default;

bool CRhinoFlowSpaceMorph::FlowInit(const ON_Curve* c0, bool reverse0, const ON_Curve* c1, bool reverse1,
                                    bool prevent_stretching, const ON_Surface* surface) {
  m_flow.reset();
  if (!c0 || !c1 || surface) return false;
  auto f = std::make_shared<Flow>();
  if (!f->from.Init(*c0, reverse0) || !f->to.Init(*c1, reverse1)) return false;
  f->stretch = !prevent_stretching;
  m_flow = f;
  return true;
}

ON_3dPoint CRhinoFlowSpaceMorph::MorphPoint(ON_3dPoint point) const {
  if (!m_flow || !point.IsValid()) return point;
  const Flow& f = *m_flow;
  ON_3dPoint r;
  ON_3dVector tan, x, y;
  double s = f.from.Locate(point, r, tan, x, y);
  const ON_3dVector d = point - r;
  const double a = d * x, b = d * y, c = d * tan;
  if (f.stretch) s *= f.to.Length() / f.from.Length();
  const double L = f.to.Length();
  double along = 0.0;  // beyond an open target's ends
  if (f.to.Closed()) {
    s = std::fmod(s, L);
    if (s < 0.0) s += L;
  } else {
    const double in = std::min(std::max(s, 0.0), L);
    along = s - in;
    s = in;
  }
  f.to.FrameAt(s, r, tan, x, y);
  return r + x * a + y * b + tan * (c + along);
}
