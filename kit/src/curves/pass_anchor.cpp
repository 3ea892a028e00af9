// Anchors of section curves on a pass curve, their reference circles, the
// moves along the pass curve and AngleInPlane.
#include "kit/curves/pass_anchor.h"

#include <cmath>
#include <memory>

#include "kit/grips/curve_centres.h"
#include "rhino_geomops.h"

namespace kit {

namespace {

// The pass curve's point and unit tangent at t.
bool AnchorAt(const ON_Curve& pass, double t, PassAnchor* out) {
  // out is written only when the point is valid and the tangent can be unitized, so a zero tangent
  // leaves it untouched.
  const ON_3dPoint p = pass.PointAt(t);
  ON_3dVector tangent = pass.TangentAt(t);
  if (!p.IsValid() || !tangent.Unitize()) return false;
  out->t0 = t;
  out->P0 = p;
  out->T0 = tangent;
  return true;
}

bool ClosestParameter(const ON_Curve& pass, const ON_3dPoint& p, double* t) {
  return p.IsValid() && pass.GetClosestPoint(p, t);
}

// Drops y, projecting a direction onto the world XZ plane.
ON_3dVector Xz(const ON_3dVector& v) { return ON_3dVector(v.x, 0.0, v.z); }

ON_Xform Turn(const ON_3dVector& from, const ON_3dVector& to, const ON_3dPoint& centre) {
  ON_Xform xf;
  xf.Rotation(from, to, centre);  // identity when a direction vanishes
  return xf;
}

}  // namespace

// out is written only on found. A section whose mean normal fails the All policy is treated as
// straight. Otherwise the pass curve is cut with a square of side kAnchorSquareSide in the
// section's mean plane, centred on the centroid G.
AnchorOutcome PassCurveAnchor(const ON_Curve& section, const ON_Curve& pass, double tolerance, PassAnchor* out) {
  if (!out) return AnchorOutcome::unusable;
  const ON_3dPoint G = CurveSampleCentroid(section, CentroidForm::OpenCurveRule);
  if (!G.IsValid()) return AnchorOutcome::unusable;
  const MeanNormal mn = CurveMeanNormal(section);
  PassAnchor anchor;
  double t = 0.0;
  if (!mn.Usable(NormalPolicy::All)) {
    // A straight section: the pass curve's closest point to its centre.
    if (!ClosestParameter(pass, G, &t) || !AnchorAt(pass, t, &anchor)) return AnchorOutcome::unusable;
    *out = anchor;
    return AnchorOutcome::found;
  }

  // The square of side 1000 centred on G in the section's mean plane.
  const double half = 0.5 * kAnchorSquareSide;
  ON_PlaneSurface square(ON_Plane(G, mn.normal), ON_Interval(-half, half), ON_Interval(-half, half));
  std::unique_ptr<ON_Brep> brep(square.BrepForm());
  if (!brep) return AnchorOutcome::unusable;
  ON_SimpleArray<ON_Curve*> overlaps;
  ON_SimpleArray<ON_3dPoint> hits;
  const bool cut = RhinoCurveBrepIntersect(&pass, brep.get(), tolerance, overlaps, hits);
  for (int i = 0; i < overlaps.Count(); i++) delete overlaps[i];
  if (!cut) return AnchorOutcome::unusable;
  // The pass curve never reaches the square.
  if (hits.Count() == 0) return AnchorOutcome::too_short;

  // The cut nearest the centre; a later one only when strictly nearer.
  int best = 0;
  // Ties keep the earlier hit.
  for (int i = 1; i < hits.Count(); i++)
    if (hits[i].DistanceTo(G) < hits[best].DistanceTo(G)) best = i;
  // The chosen hit is projected back onto the pass curve to get the anchor's parameter.
  if (!ClosestParameter(pass, hits[best], &t) || !AnchorAt(pass, t, &anchor)) return AnchorOutcome::unusable;
  *out = anchor;
  return AnchorOutcome::found;
}

// R is the half-diagonal of the box. For a 2 × 2 × 1 box, R = √(1 + 1 + 0.25) = 1.5. A point box
// (R = 0) or a non-finite R fails without touching anchor.
bool AnchorReferenceCircle(const ON_BoundingBox& box, PassAnchor* anchor) {
  if (!anchor || !box.IsValid()) return false;
  ON_3dPoint corners[8];
  box.GetCorners(corners);
  const ON_3dPoint centre = box.Center();
  double R = centre.DistanceTo(corners[0]);
  for (int i = 1; i < 8; i++) R = std::max(R, centre.DistanceTo(corners[i]));
  if (!(R > 0.0) || !std::isfinite(R)) return false;
  // The circle lies in the plane through P0 normal to the tangent. S is its point at angle 0, on
  // that plane's x axis.
  ON_Circle C(ON_Plane(anchor->P0, anchor->T0), R);
  if (!C.IsValid()) return false;
  const ON_3dPoint S = C.PointAt(0.0);
  ON_Line L(anchor->P0, S);
  // L runs from P0 through S, stretched about P0 to R × kAnchorSquareSide long.
  L.Transform(ON_Xform::ScaleTransformation(anchor->P0, kAnchorSquareSide));
  anchor->R = R;
  anchor->C = C;
  anchor->S = S;
  anchor->L = L;
  return true;
}

// Maps (P0, T0) onto (P1, T1). In each product the rightmost transform acts first.
ON_Xform PassMoveTransform(PassMove move, const ON_3dVector& T0, const ON_3dPoint& P0, const ON_3dVector& T1,
                           const ON_3dPoint& P1) {
  const ON_Xform shift = ON_Xform::TranslationTransformation(P1 - P0);
  switch (move) {
    case PassMove::plain:
      return shift * Turn(T0, T1, P0);
    case PassMove::on_ring:
      // Turns only between the XZ projections, which is a rotation about world Y, then translates.
      return shift * Turn(Xz(T0), Xz(T1), P0);
    case PassMove::on_ring_free:
      // Tilts T0 down into XZ, turns within XZ, translates, then tilts up from Xz(T1) to T1 about
      // P1.
      return Turn(Xz(T1), T1, P1) * shift * Turn(Xz(T0), Xz(T1), P0) * Turn(T0, Xz(T0), P0);
  }
  return ON_Xform::IdentityTransformation;
}

// Gives the angle at c from s to q in [0, 2π), counterclockwise about the plane's z axis. With v
// along x, a q at +y gives π/2 and a q at −y gives 3π/2.
bool AngleInPlane(const ON_Plane& plane, const ON_3dPoint& c, const ON_3dPoint& s, const ON_3dPoint& q,
                  double* angle) {
  if (!angle) return false;
  for (const ON_3dPoint* p : {&c, &s, &q})
    if (!(std::fabs(plane.DistanceTo(*p)) <= kInPlaneTolerance)) return false;
  if (c == q || c == s) return false;
  ON_3dVector u = q - c, v = s - c;
  if (!u.Unitize() || !v.Unitize()) return false;
  // The dot product is clamped against rounding before acos.
  const double alpha = std::acos(std::max(-1.0, std::min(1.0, v * u)));
  ON_3dVector m = ON_CrossProduct(plane.zaxis, v);
  if (!m.Unitize()) return false;
  ON_Plane side;
  // side splits the plane along v. A q on its negative side lies past π, so the angle becomes 2π −
  // α.
  side.CreateFromNormal(c, m);
  *angle = side.DistanceTo(q) < 0.0 ? 2.0 * ON_PI - alpha : alpha;
  return true;
}

}  // namespace kit
