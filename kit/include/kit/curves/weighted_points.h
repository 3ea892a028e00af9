// Control points written back with their weights. A rational curve (a
// circle, an arc, a conic) stays the same kind of curve under a projection
// or an average of its control points only when the work is done on the
// Euclidean points and every result keeps a weight (stored x w, y w, z w, w).
// The layer's SetCV(i, ON_3dPoint) gives weight 1, which bends a circle.
//
//   kit::CVMean mean;
//   for (const ON_NurbsCurve& c : curves) mean.Add(c, j);
//   mean.WriteTo(out, j);                       // the mean point with the mean weight
//   kit::MoveCV(flat, i, plane.ClosestPointTo(p));  // point i moved, its weight kept
//
// Nothing here touches the document.
#pragma once

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Control point i of the curve becomes the Euclidean point p with weight w
// (stored p w, w); a non-rational curve becomes rational when w is not 1.
// False, and the curve unchanged, for an index out of range, a point that
// is not finite or a weight that is zero or not finite.
bool SetEuclideanCV(ON_NurbsCurve& curve, int i, const ON_3dPoint& p, double w);

// Control point i moved to the Euclidean point p, its weight kept. False,
// and the curve unchanged, as for SetEuclideanCV.
bool MoveCV(ON_NurbsCurve& curve, int i, const ON_3dPoint& p);

// A running mean of control points: the Euclidean points and the weights
// are averaged apart, so that the mean does not depend on where the points
// lie (a homogeneous sum x w would pull it towards the world origin).
class CVMean {
 public:
  // Adds control point i of the curve; false, nothing added, when the curve
  // has no point i.
  bool Add(const ON_NurbsCurve& curve, int i);
  void Add(const ON_3dPoint& p, double w);
  int Count() const { return m_count; }
  // The sum of the points divided by `divisor` (by Count() when 0); the
  // origin when nothing was added.
  ON_3dPoint Point(double divisor = 0.0) const;
  // The mean weight; 1 when nothing was added.
  double Weight() const;
  // Control point i of `out` set to Point(divisor) with Weight(); false as
  // for SetEuclideanCV.
  bool WriteTo(ON_NurbsCurve& out, int i, double divisor = 0.0) const;

 private:
  double m_sum[3] = {0, 0, 0};
  double m_weight_sum = 0.0;
  int m_count = 0;
};

}  // namespace kit

#pragma GCC visibility pop
