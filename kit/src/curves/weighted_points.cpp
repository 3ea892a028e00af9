// Control points set, moved and averaged with their weights.
#include "kit/curves/weighted_points.h"

#include <cmath>

namespace kit {

// The point is stored in homogeneous form, scaled by w, so a zero or non-finite weight is refused
// because it could not be divided back out. For example, p=(1,2,3) with w=2 stores (2,4,6,2).
bool SetEuclideanCV(ON_NurbsCurve& curve, int i, const ON_3dPoint& p, double w) {
  if (i < 0 || i >= curve.CVCount() || !p.IsValid() || !std::isfinite(w) || w == 0.0) return false;
  return curve.SetCV(i, ON_4dPoint(p.x * w, p.y * w, p.z * w, w));
}

bool MoveCV(ON_NurbsCurve& curve, int i, const ON_3dPoint& p) {
  if (i < 0 || i >= curve.CVCount()) return false;
  // The control point keeps its current weight and only its position changes. For example, with
  // weight 0.5, moving to (4,0,0) stores (2,0,0,0.5).
  return SetEuclideanCV(curve, i, p, curve.Weight(i));
}

bool CVMean::Add(const ON_NurbsCurve& curve, int i) {
  ON_3dPoint p;
  // GetCV into a 3d point yields the position with the weight divided out. The position sum stays
  // unweighted, and weights are totalled separately.
  if (i < 0 || i >= curve.CVCount() || !curve.GetCV(i, p)) return false;
  Add(p, curve.Weight(i));
  return true;
}

void CVMean::Add(const ON_3dPoint& p, double w) {
  m_sum[0] += p.x, m_sum[1] += p.y, m_sum[2] += p.z;
  m_weight_sum += w;
  m_count++;
}

ON_3dPoint CVMean::Point(double divisor) const {
  // A zero divisor falls back to the number of points added. For example, sums (6,0,3) after three
  // adds give (2,0,1), while a divisor of 4 gives (1.5,0,0.75).
  const double m = divisor != 0.0 ? divisor : m_count;
  if (m == 0.0) return ON_3dPoint(0, 0, 0);
  return ON_3dPoint(m_sum[0] / m, m_sum[1] / m, m_sum[2] / m);
}

// An empty mean reports weight 1 rather than dividing by zero.
double CVMean::Weight() const { return m_count > 0 ? m_weight_sum / m_count : 1.0; }

bool CVMean::WriteTo(ON_NurbsCurve& out, int i, double divisor) const {
  return SetEuclideanCV(out, i, Point(divisor), Weight());
}

}  // namespace kit
