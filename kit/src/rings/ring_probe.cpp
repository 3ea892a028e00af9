// The radius probe of an upright ring: test cylinders about world Y from
// where the ring can first be reached.
#include "kit/rings/ring_probe.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <queue>
#include <vector>

namespace kit {

namespace {

// Nearest and farthest distance from the Y axis of a box's XZ rectangle.
void AxisDistanceRange(const ON_BoundingBox& box, double* near, double* far) {
  const double nx = (box.m_min.x > 0) ? box.m_min.x : (box.m_max.x < 0 ? -box.m_max.x : 0.0);
  const double nz = (box.m_min.z > 0) ? box.m_min.z : (box.m_max.z < 0 ? -box.m_max.z : 0.0);
  const double fx = std::max(std::fabs(box.m_min.x), std::fabs(box.m_max.x));
  const double fz = std::max(std::fabs(box.m_min.z), std::fabs(box.m_max.z));
  *near = std::hypot(nx, nz);
  *far = std::hypot(fx, fz);
}

constexpr int kMostClosestPoints = 400;  // axis points asked before the nearest bound is taken as it stands
constexpr int kMostTurns = 200;          // turned boxes measured before the farthest bound is taken as it stands

// A distance known to lie in [lo, hi].
struct Bracket {
  double lo, hi;
};

// The ring's nearest distance to the Y axis bracketed within `gap`: lo a
// lower bound (the box's bound when a closest point fails), hi an axis
// distance some ring point has. Every ring point q with y in
// [m - h, m + h] is at least f(m), the brep's distance from the axis point
// (0, m, 0), from that point, so its distance to the axis,
// sqrt(|q - (0, m, 0)|^2 - (q.y - m)^2), is at least sqrt(f(m)^2 - h^2).
// The Y extent is halved where that bound is still more than `gap` below
// the nearest distance found. The brep's closest points keep to what its
// faces keep.
Bracket NearestToAxis(const ON_Brep& ring, double ymin, double ymax, double gap, double box_near) {
  struct Piece {
    double lower, mid, half;
    bool operator<(const Piece& o) const { return lower > o.lower; }  // the smallest bound first
  };
  double found = HUGE_VAL;  // an axis distance some ring point has
  int asked = 0;
  auto piece = [&](double mid, double half, Piece* out) {
    ON_COMPONENT_INDEX ci;
    double s = 0, t = 0;
    ON_3dPoint q;
    asked++;
    if (!RhinoBrepClosestPoint(ring, ON_3dPoint(0, mid, 0), &ci, &s, &t, &q)) return false;
    const double f = q.DistanceTo(ON_3dPoint(0, mid, 0));
    found = std::min(found, std::hypot(q.x, q.z));
    *out = {std::max(box_near, std::sqrt(std::max(0.0, f * f - half * half))), mid, half};
    return true;
  };
  std::priority_queue<Piece> open;
  Piece p;
  const Bracket unknown{box_near, HUGE_VAL};
  if (!piece(0.5 * (ymin + ymax), 0.5 * (ymax - ymin), &p)) return unknown;
  open.push(p);
  while (!open.empty()) {
    const Piece least = open.top();
    if (found - least.lower <= gap || asked >= kMostClosestPoints) return {least.lower, found};
    open.pop();
    const double h = 0.5 * least.half;
    for (double mid : {least.mid - h, least.mid + h}) {
      if (!piece(mid, h, &p)) return unknown;
      open.push(p);
    }
  }
  return unknown;
}

// The ring's farthest distance from the Y axis bracketed within `gap`: hi
// an upper bound (the box's bound when a turned box fails), lo an extent
// some ring point reaches. The ring's tight box turned by a about Y gives its
// extent h(a + k pi/2) along the four directions at a + k pi/2; between two
// directions u, v measured, the ring lies in the wedge cut by the two lines
// n . x = h(n), whose farthest point bounds the distance there. A quarter
// turn of directions covers all four quadrants; the wedge whose bound is
// farthest above the largest extent found is halved until within `gap`.
Bracket FarthestFromAxis(const ON_Brep& ring, double gap, double box_far) {
  // The extents along a, a + pi/2, a + pi, a + 3pi/2.
  struct Turn {
    double a;
    double h[4];
  };
  int measured = 0;
  auto turn = [&](double a, Turn* out) {
    measured++;
    // Turned by a about +Y, x' = x cos a + z sin a: the extent along a.
    const ON_Xform back = ON_Xform::RotationTransformation(a, ON_3dVector(0, 1, 0), ON_3dPoint(0, 0, 0));
    ON_BoundingBox box;
    if (!ring.GetTightBoundingBox(box, false, &back) || !box.IsValid()) return false;
    // Direction a is (cos a, sin a) in the XZ plane turning +X towards +Z.
    *out = {a, {box.m_max.x, box.m_max.z, -box.m_min.x, -box.m_min.z}};
    return true;
  };
  // The farthest point from the axis of the wedge between directions 0 and
  // d (0 < d <= pi/2) within n(0) . x <= ha and n(d) . x <= hb; -1 when it
  // holds no point (a negative extent: no point of the wedge is behind it).
  auto wedge = [](double ha, double d, double hb) {
    if (ha < 0 || hb < 0) return -1.0;
    const double c = std::cos(d), s = std::sin(d);
    // Along each side ray, as far as both lines allow.
    double best = std::max(std::min(ha, hb / c), std::min(hb, ha / c));
    // Where the two lines cross (r cos phi = ha, r cos(d - phi) = hb), if
    // that is inside the wedge.
    const double phi = std::atan2(hb - c * ha, s * ha);
    if (phi >= 0 && phi <= d) best = std::max(best, std::hypot(ha, (hb - c * ha) / s));
    return best;
  };
  struct Span {
    double upper;
    int first, second;  // turns
    bool operator<(const Span& o) const { return upper < o.upper; }  // the largest bound first
  };
  // Turns 0 and pi/2 close the quadrants: direction pi/2 + k pi/2 is the
  // quadrant k's far side.
  std::vector<Turn> turns(2);
  const Bracket unknown{0.0, box_far};
  if (!turn(0.0, &turns[0]) || !turn(ON_PI / 2, &turns[1])) return unknown;
  double reached = 0;  // a distance some ring point has: its extent along a direction at most
  for (const Turn& t : turns)
    for (double h : t.h) reached = std::max(reached, h);
  auto span_upper = [&](int i, int j) {
    double worst = -1;
    for (int k = 0; k < 4; k++) worst = std::max(worst, wedge(turns[i].h[k], turns[j].a - turns[i].a, turns[j].h[k]));
    return worst;
  };
  std::priority_queue<Span> open;
  open.push({span_upper(0, 1), 0, 1});
  while (!open.empty()) {
    const Span most = open.top();
    if (most.upper < 0) return unknown;
    if (most.upper - reached <= gap || measured >= kMostTurns) return {reached, std::min(most.upper, box_far)};
    open.pop();
    Turn mid;
    if (!turn(0.5 * (turns[most.first].a + turns[most.second].a), &mid)) return unknown;
    for (double h : mid.h) reached = std::max(reached, h);
    turns.push_back(mid);
    const int m = (int)turns.size() - 1;
    open.push({span_upper(most.first, m), most.first, m});
    open.push({span_upper(m, most.second), m, most.second});
  }
  return unknown;
}

}  // namespace

ON_Circle ProbeCircle(const ON_3dPoint& base, double radius) {
  ON_Circle circle(base, radius);
  circle.Rotate(ON_PI / 2.0, ON_3dVector(1, 0, 0), base);
  circle.Reverse();
  return circle;
}

ProbeHit RingRadiusProbe(const ON_Brep& ring, const ProbeRun& run, double tolerance, ProbeHitRule rule) {
  ProbeHit out;
  ON_BoundingBox box;
  ring.GetTightBoundingBox(box, false, nullptr);
  out.base = ON_3dPoint(0, box.m_min.y, 0);
  out.height = box.IsValid() ? box.m_max.y - box.m_min.y : 0.0;
  out.radius = run.start + (run.steps - 1) * run.step;
  if (!box.IsValid() || run.steps < 1) return out;
  double near = 0, far = 0;
  AxisDistanceRange(box, &near, &far);
  // Cylinders farther than the tolerance from every ring point cannot meet
  // it: the run starts at its first radius within reach of the ring's own
  // nearest (growing) or farthest (shrinking) distance to the axis. That
  // distance is bracketed to half the tolerance (a quarter step at most, so
  // that at most one cylinder more is sectioned): a cylinder within the
  // tolerance of it touches the ring there, as a hole's wall touched along
  // a whole circle does, though the section of a tangent meeting gives no
  // curve.
  const double slack = std::max(tolerance, 0.0);
  const double coarse = 0.25 * std::fabs(run.step);
  double gap = coarse;
  auto bracket = [&](double g) {
    return run.step > 0 ? NearestToAxis(ring, box.m_min.y, box.m_max.y, g, near) : FarthestFromAxis(ring, g, far);
  };
  Bracket end{0.0, -1.0};  // the run's end of the ring's axis distances; empty when not known
  if (run.step != 0) {
    end = bracket(gap);
    // Bracketed again to half the tolerance only where a radius of the run
    // may touch it.
    const double k = std::round((0.5 * (end.lo + end.hi) - run.start) / run.step);
    const double rho = run.start + k * run.step;
    if (slack > 0.0 && 0.5 * slack < gap && rho >= end.lo - slack && rho <= end.hi + slack) {
      gap = 0.5 * slack;
      end = bracket(gap);
    }
    if (run.step > 0) near = end.lo;
    else far = end.hi;
  }
  const bool known = std::isfinite(end.hi) && end.lo <= end.hi && end.hi - end.lo <= 2.0 * gap;
  double skipped = 0;  // steps short of the ring's reach
  if (run.step > 0) skipped = std::floor((near - slack - run.start) / run.step);
  if (run.step < 0) skipped = std::floor((far + slack - run.start) / run.step);
  const int first = std::isfinite(skipped) ? (int)std::clamp(skipped, 0.0, (double)run.steps) : 0;
  for (int i = first; i < run.steps; i++) {
    const double rho = run.start + i * run.step;
    if (rho < near - slack || rho > far + slack) continue;  // cannot reach the ring
    if (known && end.lo <= rho + slack && end.hi >= rho - slack) {
      out.radius = rho;
      out.hit = true;
      return out;
    }
    ON_Cylinder cylinder(ProbeCircle(out.base, rho), out.height);
    ON_NurbsSurface surface;
    if (!cylinder.GetNurbForm(surface)) continue;
    std::unique_ptr<ON_Brep> test(surface.BrepForm());
    if (!test) continue;
    ON_SimpleArray<ON_Curve*> curves;
    const bool ok = RhinoIntersectBreps(ring, *test, tolerance, curves, nullptr);
    const bool hit = curves.Count() > 0 && (ok || rule == ProbeHitRule::curves);
    for (int k = 0; k < curves.Count(); k++) delete curves[k];
    if (hit) {
      out.radius = rho;
      out.hit = true;
      return out;
    }
  }
  return out;
}

double RingSizeFromRadius(double radius) { return (radius - 6.0) * 6.0 - 2.0; }

}  // namespace kit
