// Network surfaces through meridians and profiles around a vertical axis,
// and curves split by a brep.
//
// The network is read as a shape around a vertical axis: the open curves
// are meridians (each in its own half-plane through the axis, from the
// bottom to the top), the closed curves are profiles (horizontal rings).
// The surface is a Gordon-type blend in cylindrical coordinates: at each
// height fraction s along the meridians, radius and height are
// interpolated round the axis between the meridians (periodic cubic
// Hermite in the angle), and each profile adds its difference from that
// interpolation at its own height, fading linearly to none at the next
// profile or at the ends. The result is sampled on a dense grid whose
// points become the control points of a clamped uniform bicubic surface
// (closed round the axis). It lies near the network rather than through
// it: the callers rebuild it and pull it onto their target afterwards.
#include <algorithm>
#include <cmath>
#include <vector>

#include "on_curve_join.h"
#include "rhino_geomops.h"
#include "rhino_mesh_ops.h"

namespace {

struct Meridian {
  double angle = 0.0;
  std::vector<double> r, z;  // at the grid's height fractions
};

// Periodic cubic Hermite through (angle, value) pairs sorted by angle.
double Periodic(const std::vector<double>& a, const std::vector<double>& v, double t) {
  const int n = (int)a.size();
  if (n == 1) return v[0];
  const double two_pi = 2.0 * ON_PI;
  auto A = [&](int i) { return a[(size_t)((i % n + n) % n)] + two_pi * std::floor((double)i / n); };
  auto V = [&](int i) { return v[(size_t)((i % n + n) % n)]; };
  // The interval [A(k), A(k + 1)] holding t.
  int k = n - 1;
  for (int i = 0; i < n; i++)
    if (a[(size_t)i] <= t) k = i;
  if (t < a[0]) k = -1;
  const double t0 = A(k), t1 = A(k + 1), h = t1 - t0;
  if (!(h > 0)) return V(k);
  auto slope = [&](int i) {
    const double d = A(i + 1) - A(i - 1);
    return d > 0 ? (V(i + 1) - V(i - 1)) / d : 0.0;
  };
  const double s = (t - t0) / h, s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * V(k) + (s3 - 2 * s2 + s) * h * slope(k) + (-2 * s3 + 3 * s2) * V(k + 1) +
         (s3 - s2) * h * slope(k + 1);
}

void ClampedUniform(std::vector<double>& knots, int order, int count) {
  knots.clear();
  for (int i = 0; i < order - 1; i++) knots.push_back(0.0);
  for (int i = 1; i < count - order + 1; i++) knots.push_back((double)i);
  for (int i = 0; i < order - 1; i++) knots.push_back((double)(count - order + 1));
}

}  // namespace

int RhinoNetworkSurface(const ON_SimpleArray<const ON_Curve*>& curves, int, ON_NurbsSurface& srf,
                        double edge_tolerance, double, double) {
  // Sort the curves: open ones are meridians, closed ones profiles. Closed
  // means closed within the edge tolerance: a profile whose ends miss by
  // round-off is no meridian.
  const double closure = std::isfinite(edge_tolerance) && edge_tolerance > 0.0 ? edge_tolerance : 0.0;
  std::vector<const ON_Curve*> meridians, profiles;
  for (const ON_Curve* c : curves) {
    if (!c || !c->IsValid()) continue;
    const bool closed = c->IsClosed() || c->PointAtStart().DistanceTo(c->PointAtEnd()) <= closure;
    (closed ? profiles : meridians).push_back(c);
  }
  if (meridians.size() < 2) return 1;

  // The axis: through the middle of the meridians' ends.
  double ax = 0.0, ay = 0.0;
  for (const ON_Curve* c : meridians) {
    ax += c->PointAtStart().x + c->PointAtEnd().x;
    ay += c->PointAtStart().y + c->PointAtEnd().y;
  }
  ax /= 2.0 * meridians.size();
  ay /= 2.0 * meridians.size();

  const int L = 41;  // height fractions
  const int K = 48;  // angles round the axis
  std::vector<Meridian> ms;
  for (const ON_Curve* c : meridians) {
    Meridian m;
    const bool up = c->PointAtStart().z <= c->PointAtEnd().z;
    double t = 0.0;
    if (!c->GetNormalizedArcLengthPoint(0.5, &t)) return 2;
    const ON_3dPoint mid = c->PointAt(t);
    if (std::hypot(mid.x - ax, mid.y - ay) <= 0.0) return 2;
    m.angle = std::atan2(mid.y - ay, mid.x - ax);
    if (m.angle < 0) m.angle += 2.0 * ON_PI;
    const double cs = std::cos(m.angle), sn = std::sin(m.angle);
    for (int j = 0; j < L; j++) {
      const double s = (double)j / (L - 1);
      if (!c->GetNormalizedArcLengthPoint(up ? s : 1.0 - s, &t)) return 2;
      const ON_3dPoint p = c->PointAt(t);
      m.r.push_back((p.x - ax) * cs + (p.y - ay) * sn);
      m.z.push_back(p.z);
    }
    ms.push_back(m);
  }
  std::sort(ms.begin(), ms.end(), [](const Meridian& a, const Meridian& b) { return a.angle < b.angle; });
  for (size_t i = 1; i < ms.size(); i++)
    if (!(ms[i].angle > ms[i - 1].angle + 1e-9)) return 2;
  std::vector<double> angles;
  for (const Meridian& m : ms) angles.push_back(m.angle);
  auto along = [&](int j, bool radius, double theta) {
    std::vector<double> v;
    for (const Meridian& m : ms) v.push_back(radius ? m.r[(size_t)j] : m.z[(size_t)j]);
    return Periodic(angles, v, theta);
  };

  // The profiles' corrections, at their height fractions.
  struct Correction {
    double s;
    std::vector<double> dr;  // per grid angle
  };
  std::vector<Correction> corrections;
  for (const ON_Curve* c : profiles) {
    ON_BoundingBox box;
    if (!c->GetBoundingBox(box)) continue;
    const double zp = box.Center().z;
    // Where the meridians pass that height, on average.
    double sum = 0.0;
    int count = 0;
    for (const Meridian& m : ms)
      for (int j = 0; j + 1 < L; j++) {
        const double z0 = m.z[(size_t)j], z1 = m.z[(size_t)j + 1];
        if ((z0 - zp) * (z1 - zp) <= 0 && z0 != z1) {
          sum += (j + (zp - z0) / (z1 - z0)) / (L - 1);
          count++;
          break;
        }
      }
    if (count == 0) continue;
    const double sp = sum / count;
    // The profile's radius round the axis.
    std::vector<double> pa, pr;
    const int n = 360;
    ON_Interval d = c->Domain();
    std::vector<std::pair<double, double>> samples;
    for (int i = 0; i < n; i++) {
      const ON_3dPoint p = c->PointAt(d.ParameterAt((double)i / n));
      double a = std::atan2(p.y - ay, p.x - ax);
      if (a < 0) a += 2.0 * ON_PI;
      samples.push_back({a, std::hypot(p.x - ax, p.y - ay)});
    }
    std::sort(samples.begin(), samples.end());
    for (const auto& s : samples)
      if (pa.empty() || s.first > pa.back() + 1e-12) {
        pa.push_back(s.first);
        pr.push_back(s.second);
      }
    if (pa.size() < 3) continue;
    // The meridians' radius at that fraction, by linear steps between rows.
    const double js = sp * (L - 1);
    const int j0 = std::min(L - 2, (int)std::floor(js));
    const double f = js - j0;
    Correction corr{sp, {}};
    for (int k = 0; k < K; k++) {
      const double theta = 2.0 * ON_PI * k / K;
      const double meridian_r = (1 - f) * along(j0, true, theta) + f * along(j0 + 1, true, theta);
      corr.dr.push_back(Periodic(pa, pr, theta) - meridian_r);
    }
    corrections.push_back(corr);
  }
  std::sort(corrections.begin(), corrections.end(),
            [](const Correction& a, const Correction& b) { return a.s < b.s; });
  // Hat blend: full at a profile, none at the next one or at the ends.
  auto correction = [&](double s, int k) {
    double prev_s = 0.0, next_s = 1.0;
    for (size_t i = 0; i < corrections.size(); i++) {
      const Correction& c = corrections[i];
      prev_s = i > 0 ? corrections[i - 1].s : 0.0;
      next_s = i + 1 < corrections.size() ? corrections[i + 1].s : 1.0;
      if (s <= c.s && s > prev_s && c.s > prev_s) return c.dr[(size_t)k] * (s - prev_s) / (c.s - prev_s);
      if (s >= c.s && s < next_s && next_s > c.s) return c.dr[(size_t)k] * (next_s - s) / (next_s - c.s);
      if (s == c.s) return c.dr[(size_t)k];
    }
    return 0.0;
  };

  ON_NurbsSurface out(3, false, 4, 4, L, K + 1);
  ClampedUniform(out.m_knot[0], 4, L);
  ClampedUniform(out.m_knot[1], 4, K + 1);
  for (int j = 0; j < L; j++) {
    const double s = (double)j / (L - 1);
    for (int k = 0; k <= K; k++) {
      const int kk = k % K;
      const double theta = 2.0 * ON_PI * kk / K;
      const double r = along(j, true, theta) + correction(s, kk);
      const double z = along(j, false, theta);
      const ON_3dPoint p(ax + r * std::cos(theta), ay + r * std::sin(theta), z);
      if (!p.IsValid()) return 3;
      out.SetCV(j, k, p);
    }
  }
  if (!out.IsValid()) return 4;
  srf = out;
  return 0;
}

bool RhinoCurveSplit(const ON_Curve* curve, const ON_Brep* splitter, double tolerance, double,
                     ON_SimpleArray<ON_Curve*>& pieces) {
  if (!curve || !splitter || !curve->IsValid()) return false;
  ON_SimpleArray<ON_Curve*> overlaps;
  ON_SimpleArray<ON_3dPoint> points;
  const bool ok = RhinoCurveBrepIntersect(curve, splitter, tolerance > 0 ? tolerance : 1e-6, overlaps, points);
  for (ON_Curve* c : overlaps) delete c;
  if (!ok || points.Count() < 1) return false;
  const ON_Interval dom = curve->Domain();
  const bool closed = curve->IsClosed();
  // The split parameters, in order, without repeats or the open ends.
  const double gap = 1e-9 * std::max(1.0, dom.Length());
  std::vector<double> ts;
  for (const ON_3dPoint& p : points) {
    double t = 0.0;
    if (!curve->GetClosestPoint(p, &t)) continue;
    if (!closed && (t <= dom.Min() + gap || t >= dom.Max() - gap)) continue;
    ts.push_back(t);
  }
  std::sort(ts.begin(), ts.end());
  std::vector<double> cuts;
  for (double t : ts)
    if (cuts.empty() || t > cuts.back() + gap) cuts.push_back(t);
  if (closed && cuts.size() > 1 && cuts.front() + dom.Length() - cuts.back() <= gap) cuts.pop_back();
  if (cuts.empty() || (closed && cuts.size() < 2)) return false;

  auto piece = [&](double a, double b) -> ON_Curve* {
    ON_NurbsCurve* nc = new ON_NurbsCurve;
    const ON_Interval sub(a, b);
    if (b - a <= gap || !curve->GetNurbForm(*nc, 0.0, &sub) || !nc->IsValid()) {
      delete nc;
      return nullptr;
    }
    return nc;
  };
  const int before = pieces.Count();
  if (!closed) {
    double a = dom.Min();
    for (double t : cuts) {
      if (ON_Curve* c = piece(a, t)) pieces.Append(c);
      a = t;
    }
    if (ON_Curve* c = piece(a, dom.Max())) pieces.Append(c);
  } else {
    for (size_t i = 0; i + 1 < cuts.size(); i++)
      if (ON_Curve* c = piece(cuts[i], cuts[i + 1])) pieces.Append(c);
    // The piece across the seam: its two parts joined.
    ON_Curve* tail = cuts.back() < dom.Max() - gap ? piece(cuts.back(), dom.Max()) : nullptr;
    ON_Curve* head = cuts.front() > dom.Min() + gap ? piece(dom.Min(), cuts.front()) : nullptr;
    if (tail && head) {
      ON_SimpleArray<const ON_Curve*> parts;
      parts.Append(tail);
      parts.Append(head);
      ON_SimpleArray<ON_Curve*> joined;
      if (ON_JoinCurves(parts, joined, std::max(tolerance, 1e-9)) == 1) {
        pieces.Append(joined[0]);
      } else {
        for (ON_Curve* c : joined) delete c;
      }
      delete tail;
      delete head;
    } else if (tail || head) {
      pieces.Append(tail ? tail : head);
    }
  }
  return pieces.Count() - before >= 2;
}
