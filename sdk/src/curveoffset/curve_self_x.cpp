// ON_Curve::IntersectSelf: the curve split into spans at its knots, span
// pairs intersected (in the curve's plane when it has one), the shared ends
// of neighbours and the seam dropped, overlaps merged.
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2d_Curve.hxx>
#include <GeomAPI.hxx>
#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <IntRes2d_IntersectionPoint.hxx>
#include <IntRes2d_IntersectionSegment.hxx>
#include <Standard_Failure.hxx>
#include <algorithm>
#include <cmath>
#include <gp_Pln.hxx>
#include <memory>
#include <vector>

#include "../brep/occt_bridge.h"
#include "self_x_internal.h"

namespace {

constexpr double kDefaultSelfTolerance = 0.001;

struct Span {
  ON_Interval dom;
  std::unique_ptr<ON_NurbsCurve> nc;  // in plane coordinates when planar
  Handle(Geom_BSplineCurve) c3;
  Handle(Geom2d_Curve) c2;
  ON_BoundingBox box;
  bool straight = false;
};

// Where two straight spans meet: a point or an overlap, in span fractions.
void StraightPair(const Span& s, const Span& r, double tol, std::vector<ON_X_EVENT>& out) {
  const ON_3dPoint P0 = s.nc->PointAt(s.dom[0]), P1 = s.nc->PointAt(s.dom[1]);
  const ON_3dPoint Q0 = r.nc->PointAt(r.dom[0]), Q1 = r.nc->PointAt(r.dom[1]);
  const ON_3dVector u = P1 - P0, v = Q1 - Q0;
  const double lu = u.Length(), lv = v.Length();
  if (!(lu > tol) || !(lv > tol)) return;
  auto at_s = [&](double f) { return s.dom[0] + f * (s.dom[1] - s.dom[0]); };
  auto at_r = [&](double f) { return r.dom[0] + f * (r.dom[1] - r.dom[0]); };
  const ON_3dVector uu = u * (1.0 / lu);
  const bool parallel = ON_CrossProduct(u, v).Length() <= 1e-12 * lu * lv;
  if (parallel) {
    double t = 0;
    ON_Line(P0, P1).ClosestPointTo(Q0, &t);
    if (ON_Line(P0, P1).PointAt(t).DistanceTo(Q0) > tol) return;  // parallel, apart
    const double q0 = ((Q0 - P0) * uu) / lu, q1 = ((Q1 - P0) * uu) / lu;
    const double lo = std::max(0.0, std::min(q0, q1)), hi = std::min(1.0, std::max(q0, q1));
    if (hi < lo - tol / lu) return;
    auto r_of = [&](double f) { return ((P0 + u * f) - Q0) * v / (lv * lv); };
    ON_X_EVENT e;
    if ((hi - lo) * lu <= tol) {
      e.m_type = ON_X_EVENT::ccx_point;
      e.m_a[0] = e.m_a[1] = at_s(lo);
      e.m_b[0] = e.m_b[1] = at_r(std::clamp(r_of(lo), 0.0, 1.0));
    } else {
      e.m_type = ON_X_EVENT::ccx_overlap;
      e.m_a[0] = at_s(lo), e.m_a[1] = at_s(hi);
      e.m_b[0] = at_r(std::clamp(r_of(lo), 0.0, 1.0)), e.m_b[1] = at_r(std::clamp(r_of(hi), 0.0, 1.0));
    }
    out.push_back(e);
    return;
  }
  // Closest points of the two lines.
  const ON_3dVector w = P0 - Q0;
  const double a = u * u, b = u * v, c = v * v, d = u * w, e2 = v * w;
  const double den = a * c - b * b;
  if (!(std::fabs(den) > 0)) return;
  const double fs = (b * e2 - c * d) / den, fr = (a * e2 - b * d) / den;
  const double slack_s = tol / lu, slack_r = tol / lv;
  if (fs < -slack_s || fs > 1 + slack_s || fr < -slack_r || fr > 1 + slack_r) return;
  const double cs = std::clamp(fs, 0.0, 1.0), cr = std::clamp(fr, 0.0, 1.0);
  if ((P0 + u * cs).DistanceTo(Q0 + v * cr) > tol) return;
  ON_X_EVENT e;
  e.m_type = ON_X_EVENT::ccx_point;
  e.m_a[0] = e.m_a[1] = at_s(cs);
  e.m_b[0] = e.m_b[1] = at_r(cr);
  out.push_back(e);
}

// Planar spans (or one span against itself when r is null) in the plane.
void PlanarPair(const Span& s, const Span* r, double tol, std::vector<ON_X_EVENT>& out) {
  Geom2dAPI_InterCurveCurve x;
  if (r)
    x.Init(s.c2, r->c2, tol);
  else
    x.Init(s.c2, tol);
  const IntRes2d_Intersection& res = x.Intersector();
  for (int i = 1; i <= res.NbPoints(); i++) {
    const IntRes2d_IntersectionPoint& p = res.Point(i);
    ON_X_EVENT e;
    e.m_type = ON_X_EVENT::ccx_point;
    e.m_a[0] = e.m_a[1] = p.ParamOnFirst();
    e.m_b[0] = e.m_b[1] = p.ParamOnSecond();
    if (!r && e.m_a[0] > e.m_b[0]) std::swap(e.m_a[0], e.m_b[0]), e.m_a[1] = e.m_a[0], e.m_b[1] = e.m_b[0];
    out.push_back(e);
  }
  for (int i = 1; i <= res.NbSegments(); i++) {
    const IntRes2d_IntersectionSegment& g = res.Segment(i);
    if (!g.HasFirstPoint() || !g.HasLastPoint()) continue;
    ON_X_EVENT e;
    e.m_type = ON_X_EVENT::ccx_overlap;
    e.m_a[0] = g.FirstPoint().ParamOnFirst(), e.m_a[1] = g.LastPoint().ParamOnFirst();
    e.m_b[0] = g.FirstPoint().ParamOnSecond(), e.m_b[1] = g.LastPoint().ParamOnSecond();
    if (e.m_a[0] > e.m_a[1]) std::swap(e.m_a[0], e.m_a[1]), std::swap(e.m_b[0], e.m_b[1]);
    out.push_back(e);
  }
}

void SpacePair(const Span& s, const Span& r, double tol, std::vector<ON_X_EVENT>& out) {
  GeomAPI_ExtremaCurveCurve x(s.c3, r.c3, s.dom[0], s.dom[1], r.dom[0], r.dom[1]);
  if (x.Extrema().IsParallel()) return;
  for (int i = 1; i <= x.NbExtrema(); i++) {
    if (x.Distance(i) > tol) continue;
    double a = 0, b = 0;
    x.Parameters(i, a, b);
    ON_X_EVENT e;
    e.m_type = ON_X_EVENT::ccx_point;
    e.m_a[0] = e.m_a[1] = a;
    e.m_b[0] = e.m_b[1] = b;
    out.push_back(e);
  }
}

}  // namespace

namespace curve_offset {

bool SelfEvents(const ON_Curve& curve, double tol, std::vector<ON_X_EVENT>& events) {
  events.clear();
  ON_NurbsCurve nc;
  if (!curve.GetNurbForm(nc) || !nc.IsValid()) return false;
  const ON_Interval dom = nc.Domain();
  ON_Plane plane;
  const bool planar = nc.IsPlanar(&plane, tol);
  ON_Xform to_plane;
  if (planar) to_plane = ON_Xform::PlaneToPlane(plane, ON_Plane::World_xy);

  std::vector<double> breaks{dom[0]};
  for (int k = 0; k < nc.KnotCount(); k++)
    if (nc.m_knot[k] > breaks.back() && nc.m_knot[k] < dom[1]) breaks.push_back(nc.m_knot[k]);
  breaks.push_back(dom[1]);

  std::vector<Span> spans;
  try {
    for (size_t i = 0; i + 1 < breaks.size(); i++) {
      Span sp;
      sp.dom = ON_Interval(breaks[i], breaks[i + 1]);
      std::unique_ptr<ON_Curve> piece(ON_TrimCurve(nc, sp.dom));
      auto* pn = dynamic_cast<ON_NurbsCurve*>(piece.get());
      if (!pn) continue;
      piece.release();
      sp.nc.reset(pn);
      sp.nc->SetDomain(sp.dom[0], sp.dom[1]);
      if (planar) sp.nc->Transform(to_plane);
      sp.straight = sp.nc->Degree() == 1;
      sp.nc->GetBoundingBox(sp.box);
      sp.c3 = occt_bridge::ToBSpline(*sp.nc);
      if (sp.c3.IsNull()) return false;
      if (planar) sp.c2 = GeomAPI::To2d(sp.c3, gp_Pln(gp::XOY()));
      if (planar && sp.c2.IsNull()) return false;
      spans.push_back(std::move(sp));
    }
  } catch (Standard_Failure&) {
    return false;
  }

  const bool closed = curve.IsClosed();
  const int n = (int)spans.size();
  std::vector<ON_X_EVENT> raw;
  auto boxes_meet = [&](const ON_BoundingBox& a, const ON_BoundingBox& b) {
    for (int c = 0; c < 3; c++) {
      const double lo_a = c == 0 ? a.m_min.x : c == 1 ? a.m_min.y : a.m_min.z;
      const double hi_a = c == 0 ? a.m_max.x : c == 1 ? a.m_max.y : a.m_max.z;
      const double lo_b = c == 0 ? b.m_min.x : c == 1 ? b.m_min.y : b.m_min.z;
      const double hi_b = c == 0 ? b.m_max.x : c == 1 ? b.m_max.y : b.m_max.z;
      if (lo_a > hi_b + tol || lo_b > hi_a + tol) return false;
    }
    return true;
  };
  try {
    for (int i = 0; i < n; i++) {
      if (planar && !spans[i].straight && spans[i].nc->Degree() >= 3) PlanarPair(spans[i], nullptr, tol, raw);
      for (int j = i + 1; j < n; j++) {
        if (!boxes_meet(spans[i].box, spans[j].box)) continue;
        std::vector<ON_X_EVENT> found;
        if (spans[i].straight && spans[j].straight)
          StraightPair(spans[i], spans[j], tol, found);
        else if (planar)
          PlanarPair(spans[i], &spans[j], tol, found);
        else
          SpacePair(spans[i], spans[j], tol, found);
        for (const ON_X_EVENT& e : found) {
          if (e.m_type == ON_X_EVENT::ccx_point) {
            const ON_3dPoint A = spans[i].nc->PointAt(e.m_a[0]);
            // The shared end of neighbours and the seam are not events.
            if (j == i + 1 && A.DistanceTo(spans[i].nc->PointAt(spans[i].dom[1])) <= tol &&
                std::fabs(e.m_b[0] - spans[j].dom[0]) <= std::fabs(e.m_a[0] - spans[i].dom[0]) + 1e-12)
              continue;
            if (closed && i == 0 && j == n - 1 && A.DistanceTo(spans[i].nc->PointAt(spans[i].dom[0])) <= tol &&
                spans[j].nc->PointAt(e.m_b[0]).DistanceTo(spans[j].nc->PointAt(spans[j].dom[1])) <= tol)
              continue;
          }
          raw.push_back(e);
        }
      }
    }
  } catch (Standard_Failure&) {
    return false;
  }

  // Overlaps first, merged where they run on; points inside an overlap and
  // points found twice (at a span junction) dropped.
  const double ptol = 1e-9 * std::max(1.0, dom.Length());
  std::sort(raw.begin(), raw.end(), [](const ON_X_EVENT& a, const ON_X_EVENT& b) {
    if (a.m_type != b.m_type) return a.m_type == ON_X_EVENT::ccx_overlap;
    return a.m_a[0] < b.m_a[0];
  });
  std::vector<ON_X_EVENT> kept;
  for (const ON_X_EVENT& e : raw) {
    if (e.m_type == ON_X_EVENT::ccx_overlap) {
      if (!kept.empty() && std::fabs(kept.back().m_a[1] - e.m_a[0]) <= ptol) {
        kept.back().m_a[1] = e.m_a[1];
        kept.back().m_b[1] = e.m_b[1];
        continue;
      }
      kept.push_back(e);
      continue;
    }
    const ON_3dPoint A = nc.PointAt(e.m_a[0]), B = nc.PointAt(e.m_b[0]);
    bool dup = false;
    for (const ON_X_EVENT& k : kept) {
      if (k.m_type == ON_X_EVENT::ccx_overlap) {
        const double lo = std::min(k.m_a[0], k.m_a[1]) - ptol, hi = std::max(k.m_a[0], k.m_a[1]) + ptol;
        const double blo = std::min(k.m_b[0], k.m_b[1]) - ptol, bhi = std::max(k.m_b[0], k.m_b[1]) + ptol;
        if ((e.m_a[0] >= lo && e.m_a[0] <= hi) || (e.m_b[0] >= blo && e.m_b[0] <= bhi)) dup = true;
      } else if (nc.PointAt(k.m_a[0]).DistanceTo(A) <= tol && nc.PointAt(k.m_b[0]).DistanceTo(B) <= tol &&
                 std::fabs(k.m_a[0] - e.m_a[0]) <= (dom.Length() / std::max(1, n)) &&
                 std::fabs(k.m_b[0] - e.m_b[0]) <= (dom.Length() / std::max(1, n))) {
        dup = true;
      }
      if (dup) break;
    }
    if (!dup) kept.push_back(e);
  }
  for (ON_X_EVENT& e : kept) {
    // Points in the curve's own space.
    e.m_A[0] = nc.PointAt(e.m_a[0]);
    e.m_A[1] = nc.PointAt(e.m_a[1]);
    e.m_B[0] = nc.PointAt(e.m_b[0]);
    e.m_B[1] = nc.PointAt(e.m_b[1]);
  }
  std::sort(kept.begin(), kept.end(), [](const ON_X_EVENT& a, const ON_X_EVENT& b) { return a.m_a[0] < b.m_a[0]; });
  events = std::move(kept);
  return true;
}

}  // namespace curve_offset

int ON_Curve::IntersectSelf(ON_SimpleArray<ON_X_EVENT>& events, double tolerance,
                            const ON_Interval* curve_domain) const {
  if (!IsValid()) return 0;
  const double tol = tolerance > 0 && std::isfinite(tolerance) ? tolerance : kDefaultSelfTolerance;
  std::vector<ON_X_EVENT> found;
  if (!curve_offset::SelfEvents(*this, tol, found)) return 0;
  int added = 0;
  for (const ON_X_EVENT& e : found) {
    if (curve_domain && !(curve_domain->Includes(e.m_a[0]) && curve_domain->Includes(e.m_b[0]))) continue;
    events.Append(e);
    added++;
  }
  return added;
}
