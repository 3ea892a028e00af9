// Curve-curve intersection events: the engine's edge-edge intersector finds
// the common parts (points and overlaps) within the tolerance; the layer's
// parameters come from the closest points on each curve, so that composite
// curves and curves whose NURBS form is parameterised differently get their
// own parameters.
#include <algorithm>
#include <cmath>

#include <BRep_Tool.hxx>
#include <IntTools_CommonPrt.hxx>
#include <IntTools_EdgeEdge.hxx>
#include <IntTools_SequenceOfCommonPrts.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Edge.hxx>

#include "brep/occt_bridge.h"
#include "on_geometry.h"

namespace {

// The tolerance used whenever the caller's is zero, negative or not finite.
constexpr double kDefaultTolerance = 0.001;  // an unset intersection tolerance

// Evaluates the edge's engine curve at an engine parameter, which need not match the layer curve's
// own parameter; the curve's range is not used.
ON_3dPoint EdgePoint(const TopoDS_Edge& e, double t) {
  double first = 0, last = 0;
  Handle(Geom_Curve) c = BRep_Tool::Curve(e, first, last);
  return occt_bridge::FromPnt(c->Value(t));
}

}  // namespace

// Appends the events sorted by this curve's parameter and returns how many; the overlap tolerance
// and both domains are ignored, and an engine failure returns 0.
int ON_Curve::IntersectCurve(const ON_Curve* other, ON_SimpleArray<ON_X_EVENT>& x, double intersection_tolerance,
                             double overlap_tolerance, const ON_Interval* this_domain,
                             const ON_Interval* other_domain) const {
  (void)overlap_tolerance, (void)this_domain, (void)other_domain;
  if (!other || !IsValid() || !other->IsValid()) return 0;
  // For example, a tolerance of 0 or NaN becomes 0.001, while 0.01 stays 0.01.
  const double tol = intersection_tolerance > 0.0 && std::isfinite(intersection_tolerance) ? intersection_tolerance
                                                                                            : kDefaultTolerance;
  // Events are gathered here first, so any early return leaves x unchanged.
  std::vector<ON_X_EVENT> found;
  try {
    const TopoDS_Edge ea = occt_bridge::MakeEdge(*this);
    const TopoDS_Edge eb = occt_bridge::MakeEdge(*other);
    if (ea.IsNull() || eb.IsNull()) return 0;
    IntTools_EdgeEdge ee(ea, eb);
    ee.SetFuzzyValue(tol);
    ee.Perform();
    if (!ee.IsDone()) return 0;
    const IntTools_SequenceOfCommonPrts& parts = ee.CommonParts();
    // The engine's sequences count from 1.
    for (int i = 1; i <= parts.Length(); i++) {
      const IntTools_CommonPrt& cp = parts(i);
      ON_X_EVENT ev;
      if (cp.Type() == TopAbs_VERTEX) {
        const double ta = cp.VertexParameter1(), tb = cp.VertexParameter2();
        ev.m_type = ON_X_EVENT::ccx_point;
        ev.m_A[0] = ev.m_A[1] = EdgePoint(ea, ta);
        ev.m_B[0] = ev.m_B[1] = EdgePoint(eb, tb);
      } else if (cp.Type() == TopAbs_EDGE && cp.Ranges2().Length() > 0) {
        double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        cp.Range1(a0, a1);
        cp.Ranges2()(1).Range(b0, b1);
        ev.m_type = ON_X_EVENT::ccx_overlap;
        ev.m_A[0] = EdgePoint(ea, a0);
        ev.m_A[1] = EdgePoint(ea, a1);
        ev.m_B[0] = EdgePoint(eb, b0);
        ev.m_B[1] = EdgePoint(eb, b1);
      } else {
        // Common parts of any other type give no event.
        continue;
      }
      // Re-projecting the engine's points gives each curve's own parameters, and A and B are then
      // re-evaluated to lie on the curves exactly; one failed projection drops every event.
      for (int k = 0; k < 2; k++) {
        if (!GetClosestPoint(ev.m_A[k], &ev.m_a[k]) || !other->GetClosestPoint(ev.m_B[k], &ev.m_b[k])) return 0;
        ev.m_A[k] = PointAt(ev.m_a[k]);
        ev.m_B[k] = other->PointAt(ev.m_b[k]);
      }
      // An overlap is made to run with increasing parameter on this curve, and the other curve's
      // ends are swapped with it so each pair stays matched.
      if (ev.m_type == ON_X_EVENT::ccx_overlap && ev.m_a[0] > ev.m_a[1]) {
        std::swap(ev.m_a[0], ev.m_a[1]);
        std::swap(ev.m_A[0], ev.m_A[1]);
        std::swap(ev.m_b[0], ev.m_b[1]);
        std::swap(ev.m_B[0], ev.m_B[1]);
      }
      found.push_back(ev);
    }
  } catch (const Standard_Failure&) {
    return 0;
  }
  std::sort(found.begin(), found.end(), [](const ON_X_EVENT& a, const ON_X_EVENT& b) { return a.m_a[0] < b.m_a[0]; });
  for (const ON_X_EVENT& ev : found) x.Append(ev);
  return (int)found.size();
}
