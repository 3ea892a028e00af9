// Private: a NURBS curve's closest parameters and its rotation-minimising
// frames, shared by the control-curve map and the flow morph.
#pragma once

#include <vector>

#include "on_geometry.h"

namespace rhmorph {

double Clamp(double x, const ON_Interval& d);
// Parameters in every span of a direction, `per` samples a span, and the last break.
std::vector<double> SpanSamples(const std::vector<double>& knots, int order, int count, int per);

// Rotation-minimising frames along a curve (double reflection). The first
// axis starts as `start_axis` made square to the start tangent, or, without
// one, as the x axis ON_Plane(point, tangent) gives. A closed curve shares
// the frame's turn over one round out evenly along its domain. The curve
// must outlive the table.
class CurveFrames {
 public:
  explicit CurveFrames(const ON_NurbsCurve& c, const ON_3dVector* start_axis = nullptr);
  // Point, unit tangent and the two unit normal axes (y = tangent x x) at t,
  // clamped to the domain.
  void At(double t, ON_3dPoint& p, ON_3dVector& tan, ON_3dVector& x, ON_3dVector& y) const;
  // The parameter of the point of the curve closest to P; on a closed curve
  // the search runs across the seam and the parameter lies in [start, end).
  double Closest(const ON_3dPoint& P) const;

 private:
  const ON_NurbsCurve& m_c;
  ON_Interval m_dom;
  std::vector<double> m_t;  // frame samples
  std::vector<ON_3dPoint> m_x;
  std::vector<ON_3dVector> m_tan, m_r;
  double m_turn = 0.0;
  mutable std::vector<double> m_ts;  // closest-point samples, made on first use
  mutable std::vector<ON_3dPoint> m_samples;
};

}  // namespace rhmorph
