// The rail steps of the two-rail commands: the two-rail sweep through a
// list of profiles, the placing of a profile on a rail, the pairing of two
// rails (one runs as the other and starts where it starts) and their average
// curve. Pure geometry: nothing here touches the document except the
// active document's tolerances that the sweep reads.
//
//   std::unique_ptr<ON_NurbsCurve> r2 = kit::RailPairAlign(rail1, rail2, kit::RailAlignForm::kTangentAtNearest);
//   std::unique_ptr<ON_NurbsCurve> mid = kit::RailMidCurve(rail1, *r2, kit::MidCurveForm::kArcLength,
//                                                           kit::ArcLengthMidSamples(rail1, *r2));
//   ON_SimpleArray<ON_Brep*> breps;
//   kit::SweepTwoRails(&rail1, obj1, r2.get(), obj2, profiles, breps, false);
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The two-rail sweep of the profiles (null entries skipped) between rail A
// and rail B, each with its document object (or a duplicate of it). The
// rails are taken as poly-edges; rail B's edge is reversed when the two do
// not run the same way (RhinoDoCurveDirectionsMatch); each profile stands at
// its parameters on the two edges (ProfileParameterOnRail with the active
// document's absolute tolerance). closed: a sweep along closed rails.
// Appends the new breps (the caller owns them) and returns true when
// RhinoSweep2 succeeds (the list may still be empty). False, nothing
// appended and nothing printed, for a missing rail or object, no active
// document, a profile that lies on neither end of a rail nor crosses it once,
// or a failed sweep. Rails, objects and profiles stay unchanged.
bool SweepTwoRails(const ON_Curve* rail_a, const CRhinoObject* object_a, const ON_Curve* rail_b,
                   const CRhinoObject* object_b, ON_SimpleArray<const ON_Curve*> profiles,
                   ON_SimpleArray<ON_Brep*>& breps, bool closed);

// Where the profile meets the rail, as a rail parameter in *t: the closest
// rail point to the profile's start when within the tolerance, else to its
// end, else the one point where the two cross (exactly one point event of
// ON_Curve::IntersectCurve). On a closed rail a parameter within
// ON_SQRT_EPSILON of the domain's end or start becomes the domain start.
// False (and *t unchanged) when none of these is found.
bool ProfileParameterOnRail(const ON_Curve* profile, const ON_Curve& rail, double tolerance, double* t);

// True when both curves are open or both closed; the commands refuse other
// pairs with their own message before pairing.
inline bool SameOpenness(const ON_Curve& a, const ON_Curve& b) { return a.IsClosed() == b.IsClosed(); }

// The forms of RailPairAlign (R1 = rail 1, R2 = rail 2's copy; the tangent
// test reverses R2 when |T1 + T2| < 1, T1 being R1's unit tangent at its
// start).
enum class RailAlignForm {
  // Tangent test with T2 at R2's point nearest R1's start; then, closed, the
  // seam moved to that nearest point (TangentDir placement).
  kTangentAtNearest,
  // Closed: seam moved first, then the tangent test at R2's new start
  // (NearestPt placement along closed rails).
  kSeamThenTangent,
  // Open: the tangent test at R2's point nearest R1's start (NearestPt
  // placement along open rails).
  kOpenTangent,
  // Closed: seam moved, then the tangent test at R2's start (mid-curve parts).
  kSeamThenStartTangent,
  // Open: R2 reversed when R1's start is farther from R2's start than from
  // its end and R1's end farther from R2's end than from its start (both
  // strict; mid-curve parts).
  kEndDistances,
};

// A new copy of rail 2 in its NURBS form, aligned with rail 1 by the form;
// both rails stay unchanged. Null when either rail has no NURBS form.
std::unique_ptr<ON_NurbsCurve> RailPairAlign(const ON_Curve& rail1, const ON_Curve& rail2, RailAlignForm form);

enum class MidCurveForm {
  // Rail 1 sampled at equal arc-length steps; each sample's partner is the
  // aligned rail's closest point; the first and last pair the two starts and
  // the two ends. Chord-length knots.
  kArcLength,
  // Equal parameter steps on each rail (open rails: the aligned rail's ends
  // at the first and last sample). Closed rails: periodic chord-length knots
  // (style 3), a closed curve; open rails: chord-length knots, an open curve
  // from the rails' starts to their ends.
  kEqualParameter,
};

// The sample count of the arc-length form: max(100, 10 + the larger CV count
// of the two rails' NURBS forms).
int ArcLengthMidSamples(const ON_Curve& rail1, const ON_Curve& aligned2);

// The degree-3 curve through the n midpoints of rail 1 and its aligned
// partner (a new curve, the caller's). *pairs (optional) receives the n
// sample pairs (point on rail 1, partner). Null for n < 2, a rail of no
// length or a failed interpolation.
std::unique_ptr<ON_NurbsCurve> RailMidCurve(const ON_Curve& rail1, const ON_Curve& aligned2, MidCurveForm form,
                                            int n, std::vector<std::pair<ON_3dPoint, ON_3dPoint>>* pairs = nullptr);

// The straight cubic from P to Q: four control points at 0, 1/3, 2/3 and 1
// of the way, knots 0, 0, 0, 1, 1, 1 (Q == P gives an invalid curve).
ON_NurbsCurve StraightCubic(const ON_3dPoint& P, const ON_3dPoint& Q);

// The end of the curve nearer to p (its start when the distances are equal).
ON_3dPoint NearerEnd(const ON_Curve& c, const ON_3dPoint& p);

}  // namespace kit

#pragma GCC visibility pop
