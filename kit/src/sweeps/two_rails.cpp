// The rail steps of the two-rail commands (see kit/sweeps/two_rails.h).
#include "kit/sweeps/two_rails.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// Prepares two-rail sweeps and works with pairs of rails. SweepTwoRails wraps both rails as
// poly-edges, makes the second run with the first, and finds each profile's parameter on both
// rails with ProfileParameterOnRail. It then hands everything to RhinoSweep2 at the document's
// tolerances. RailPairAlign returns a NURBS copy of the second rail, reversed or re-seamed where
// needed so it runs with the first. RailMidCurve pairs sample points on the first rail with points
// on that aligned copy and interpolates their midpoints into a cubic; ArcLengthMidSamples sizes
// the arc-length form.
constexpr int kMinMidSamples = 100;     // the arc-length form's least sample count
constexpr int kMidSampleMargin = 10;    // added to the larger CV count
// Accuracy passed to GetNormalizedArcLengthPoints when RailMidCurve splits the first rail.
constexpr double kArcFractionTol = 1e-8;
// Passed as the last argument of RhinoInterpCurve; RailMidCurve uses the value 3 only for
// equal-parameter midcurves between two closed rails.
constexpr int kChordKnots = 1;          // RhinoInterpCurve knot styles
constexpr int kPeriodicChordKnots = 3;

// Scaling to unit length makes TangentTest compare directions only, whatever the parameter speed.
ON_3dVector UnitTangent(const ON_Curve& c, double t) {
  ON_3dVector v = c.TangentAt(t);
  v.Unitize();
  return v;
}

// Reverses r2 when its tangent at t2 nearly cancels r1's at its start.
void TangentTest(const ON_Curve& r1, ON_NurbsCurve& r2, double t2) {
  const ON_3dVector sum = UnitTangent(r1, r1.Domain()[0]) + UnitTangent(r2, t2);
  // Two unit vectors sum to less than 1 only when the angle between them is over 120 degrees,
  // since |a+b|² = 2 + 2cos θ. For example, opposite tangents sum to 0 and r2 is reversed, while
  // perpendicular ones give about 1.41 and r2 is kept.
  if (sum.Length() < 1.0) r2.Reverse();
}

double NearestParam(const ON_Curve& c, const ON_3dPoint& p) {
  // The search starts from the domain start, so a failed GetClosestPoint yields the start
  // parameter.
  double t = c.Domain()[0];
  c.GetClosestPoint(p, &t);
  return t;
}

void MoveSeamNear(ON_NurbsCurve& r2, const ON_3dPoint& p) {
  // Open curves are left as they are. A closed one gets its seam at the point nearest p, so both
  // rails start near the same place.
  if (r2.IsClosed()) r2.ChangeClosedCurveSeam(NearestParam(r2, p));
}

}  // namespace

// Tries, in order, the rail point closest to the profile's start and then to its end, each only
// within tolerance. If neither is found, it uses the single intersection of profile and rail. It
// returns false for a null profile or output, for no hit, or when the intersection is not exactly
// one point event.
bool ProfileParameterOnRail(const ON_Curve* profile, const ON_Curve& rail, double tolerance, double* t) {
  if (!profile || !t) return false;
  const ON_Interval d = rail.Domain();
  double found = 0;
  bool ok = rail.GetClosestPoint(profile->PointAtStart(), &found, tolerance) ||
            rail.GetClosestPoint(profile->PointAtEnd(), &found, tolerance);
  if (!ok) {
    ON_SimpleArray<ON_X_EVENT> x;
    // No events, several events, or an overlap all reject the profile, because its place on the
    // rail would not be single.
    if (rail.IntersectCurve(profile, x, tolerance, 0.0) != 1 || !x[0].IsPointEvent()) return false;
    found = x[0].m_a[0];
  }
  if (rail.IsClosed()) {
    // On a closed rail the domain end is the same point as the start, so the parameter snaps to
    // d[0]. For example, on domain [0,10] a found 10 becomes 0.
    if (std::fabs(found - d[1]) < ON_SQRT_EPSILON) found = d[0];
    if (std::fabs(found - d[0]) < ON_SQRT_EPSILON) found = d[0];
  }
  *t = found;
  return true;
}

// Null profiles are skipped. A null rail or object, no active document, or any profile not on both
// rails gives false; otherwise the result is RhinoSweep2's.
bool SweepTwoRails(const ON_Curve* rail_a, const CRhinoObject* object_a, const ON_Curve* rail_b,
                   const CRhinoObject* object_b, ON_SimpleArray<const ON_Curve*> profiles,
                   ON_SimpleArray<ON_Brep*>& breps, bool closed) {
  if (!rail_a || !object_a || !rail_b || !object_b) return false;
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) return false;
  CRhinoPolyEdge edge_a, edge_b;
  edge_a.Create(rail_a, object_a);
  edge_b.Create(rail_b, object_b);
  // The reversal happens before any profile parameter is measured, so the parameters on edge_b
  // refer to its final direction.
  if (!RhinoDoCurveDirectionsMatch(&edge_a, &edge_b)) edge_b.Reverse();
  CArgsRhinoSweep2 args;
  args.m_rail_curves[0] = &edge_a;
  args.m_rail_curves[1] = &edge_b;
  const double tol = doc->AbsoluteTolerance();
  for (const ON_Curve* p : profiles) {
    if (!p) continue;
    double ta = 0, tb = 0;
    // A single profile off either rail fails the whole sweep, so the shape array and both
    // parameter arrays always stay the same length and in step.
    if (!ProfileParameterOnRail(p, edge_a, tol, &ta) || !ProfileParameterOnRail(p, edge_b, tol, &tb)) return false;
    args.m_shape_curves.Append(const_cast<ON_Curve*>(p));  // the sweep only reads its shapes
    args.m_rail_params[0].Append(ta);
    args.m_rail_params[1].Append(tb);
  }
  args.m_bSimpleSweep = 0;
  args.m_bClosed = closed;
  args.m_simplify = 0;
  args.m_rebuild_count = -1;
  args.m_refit_tolerance = tol;
  args.m_sweep_tolerance = tol;
  args.m_angle_tolerance = doc->AngleToleranceRadians();
  args.m_bSameHeight = 0;
  return RhinoSweep2(args, breps);
}

// rail1 itself is never changed. The function returns null if either rail has no NURBS form.
std::unique_ptr<ON_NurbsCurve> RailPairAlign(const ON_Curve& rail1, const ON_Curve& rail2, RailAlignForm form) {
  ON_NurbsCurve n1;
  auto r2 = std::make_unique<ON_NurbsCurve>();
  if (!rail1.GetNurbForm(n1, 0.0) || !rail2.GetNurbForm(*r2, 0.0)) return nullptr;
  const ON_3dPoint start1 = n1.PointAtStart();
  switch (form) {
    case RailAlignForm::kTangentAtNearest:
      // Direction is judged at the point of r2 nearest rail1's start, before the seam is moved
      // there.
      TangentTest(n1, *r2, NearestParam(*r2, start1));
      MoveSeamNear(*r2, start1);
      break;
    case RailAlignForm::kSeamThenTangent:
    case RailAlignForm::kSeamThenStartTangent:
      // Here the seam moves first, so the tangent is compared at r2's new start.
      MoveSeamNear(*r2, start1);
      TangentTest(n1, *r2, r2->Domain()[0]);
      break;
    case RailAlignForm::kOpenTangent:
      TangentTest(n1, *r2, NearestParam(*r2, start1));
      break;
    case RailAlignForm::kEndDistances: {
      const ON_3dPoint end1 = n1.PointAtEnd(), s2 = r2->PointAtStart(), e2 = r2->PointAtEnd();
      // r2 is reversed only when both ends agree: rail1's start is nearer r2's end, and rail1's
      // end is nearer r2's start. For example, start distances 5 against 1 and end distances 6
      // against 2 reverse it; a mixed result keeps it.
      if (start1.DistanceTo(s2) > start1.DistanceTo(e2) && end1.DistanceTo(e2) > end1.DistanceTo(s2)) r2->Reverse();
      break;
    }
  }
  return r2;
}

int ArcLengthMidSamples(const ON_Curve& rail1, const ON_Curve& aligned2) {
  ON_NurbsCurve a, b;
  const int ca = rail1.GetNurbForm(a, 0.0) ? a.CVCount() : 0;
  const int cb = aligned2.GetNurbForm(b, 0.0) ? b.CVCount() : 0;
  // The count is at least 100, or 10 more than the larger CV count. For example, 40 and 95 CVs
  // give max(100, 105) = 105. A curve without a NURBS form counts as 0 CVs.
  return std::max(kMinMidSamples, kMidSampleMargin + std::max(ca, cb));
}

// Averages n point pairs from the two rails and interpolates the averages as a degree-3 curve. n
// below 2, a failed arc-length split, or a failed interpolation returns null. pairs is filled only
// on success.
std::unique_ptr<ON_NurbsCurve> RailMidCurve(const ON_Curve& rail1, const ON_Curve& aligned2, MidCurveForm form,
                                            int n, std::vector<std::pair<ON_3dPoint, ON_3dPoint>>* pairs) {
  if (n < 2) return nullptr;
  std::vector<std::pair<ON_3dPoint, ON_3dPoint>> pp((size_t)n);
  if (form == MidCurveForm::kArcLength) {
    std::vector<double> t((size_t)n);
    // The fractions are 0, 1/(n-1), …, 1; for example, n = 5 gives 0, 0.25, 0.5, 0.75, 1.
    // GetNormalizedArcLengthPoints overwrites them in place with rail1 parameters at those
    // arc-length fractions.
    for (int j = 0; j < n; j++) t[(size_t)j] = (double)j / (n - 1);
    if (!rail1.GetNormalizedArcLengthPoints(n, t.data(), t.data(), 0.0, kArcFractionTol)) return nullptr;
    for (int j = 0; j < n; j++) {
      // Ends pair with ends, so the midcurve begins and ends exactly halfway between the rails'
      // ends. Inner samples take the point of aligned2 nearest each rail1 sample.
      if (j == 0) {
        pp[0] = {rail1.PointAtStart(), aligned2.PointAtStart()};
      } else if (j == n - 1) {
        pp[(size_t)j] = {rail1.PointAtEnd(), aligned2.PointAtEnd()};
      } else {
        const ON_3dPoint P = rail1.PointAt(t[(size_t)j]);
        pp[(size_t)j] = {P, aligned2.PointAt(NearestParam(aligned2, P))};
      }
    }
  } else {
    // Both rails are sampled at the same fraction of their own domains. For example, f = 0.5 on
    // domains [0,10] and [2,4] gives parameters 5 and 3.
    const ON_Interval d1 = rail1.Domain(), d2 = aligned2.Domain();
    const bool closed = rail1.IsClosed() && aligned2.IsClosed();
    for (int j = 0; j < n; j++) {
      const double f = (double)j / (n - 1);
      ON_3dPoint Q = aligned2.PointAt(d2.ParameterAt(f));
      if (!closed && j == 0) Q = aligned2.PointAtStart();
      if (!closed && j == n - 1) Q = aligned2.PointAtEnd();
      pp[(size_t)j] = {rail1.PointAt(d1.ParameterAt(f)), Q};
    }
  }
  ON_3dPointArray mids;
  for (const auto& p : pp) mids.Append((p.first + p.second) * 0.5);
  // The periodic style closes the curve through its points, so open rails
  // take its open counterpart: the average then runs once from end to end.
  const bool closed_mid = rail1.IsClosed() && aligned2.IsClosed();
  const int style = form == MidCurveForm::kEqualParameter && closed_mid ? kPeriodicChordKnots : kChordKnots;
  std::unique_ptr<ON_NurbsCurve> mid(RhinoInterpCurve(3, mids, nullptr, nullptr, style));
  if (!mid) return nullptr;
  if (pairs) *pairs = pp;
  return mid;
}

// Builds a straight cubic with CVs at thirds of the segment and clamped knots 0,0,0,1,1,1. For
// example, P at x = 0 and Q at x = 3 give CVs at x = 0, 1, 2, 3, so the parameter runs uniformly
// along the line.
ON_NurbsCurve StraightCubic(const ON_3dPoint& P, const ON_3dPoint& Q) {
  ON_NurbsCurve c(3, false, 4, 4);
  c.SetCV(0, P);
  c.SetCV(1, (2.0 * P + Q) / 3.0);
  c.SetCV(2, (P + 2.0 * Q) / 3.0);
  c.SetCV(3, Q);
  const double knots[] = {0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 6; i++) c.SetKnot(i, knots[i]);
  return c;
}

ON_3dPoint NearerEnd(const ON_Curve& c, const ON_3dPoint& p) {
  const ON_3dPoint s = c.PointAtStart(), e = c.PointAtEnd();
  // Ties go to the start point.
  return p.DistanceTo(s) <= p.DistanceTo(e) ? s : e;
}

}  // namespace kit
