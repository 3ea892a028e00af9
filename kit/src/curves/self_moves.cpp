// Curves scaled and turned about themselves, straight-length lines and the
// profile fit to a base line.
#include "kit/curves/self_moves.h"

#include <cmath>

#include "kit/grips/curve_centres.h"

namespace kit {

// A typed string is passed to HelpKey and the prompt repeats. Any other result, including cancel,
// is returned.
CRhinoGet::result AskForCurves(CRhinoGetObject& go, const ShellCommand& command, const wchar_t* prompt,
                               int min_count, int max_count) {
  go.SetCommandPrompt(prompt);
  go.SetGeometryFilter(ON::curve_object);
  go.AcceptString(true);
  for (;;) {
    const CRhinoGet::result r = go.GetObjects(min_count, max_count);
    if (r != CRhinoGet::string) return r;
    command.HelpKey(go.String());
  }
}

ON_Xform ScaleAboutCentre(const ON_Curve& curve, double factor) {
  // Scales about the sample centroid, not the bounding-box centre.
  return ON_Xform::ScaleTransformation(CurveSampleCentroid(curve, CentroidForm::OpenCurveRule), factor);
}

// xf is reset to identity first, so a failure leaves no rotation. For an open curve the axis runs
// from start to end. For a closed curve start and end coincide, so the axis runs from the start
// through the mid-domain point.
bool RotationAboutOwnAxis(const ON_Curve& curve, double radians, ON_Xform* xf) {
  *xf = ON_Xform::IdentityTransformation;
  const ON_Interval domain = curve.Domain();
  const ON_3dPoint start = curve.PointAtStart(), end = curve.PointAtEnd();
  const ON_3dPoint from = curve.IsClosed() ? curve.PointAt(domain.Mid()) : start;
  if (!start.IsValid() || !end.IsValid() || !from.IsValid()) return false;
  xf->Rotation(radians, end - from, start);
  return true;
}

// Returns the x-axis line from S to E, then ticks of length 2w across each end: two in y and two
// in z.
std::array<ON_Line, 5> StraightLengthLines(const ON_3dPoint& S, double length, double w) {
  const ON_3dPoint E(S.x + length, S.y, S.z);
  return {ON_Line(S, E),
          ON_Line(ON_3dPoint(S.x, S.y - w, S.z), ON_3dPoint(S.x, S.y + w, S.z)),
          ON_Line(ON_3dPoint(E.x, E.y - w, E.z), ON_3dPoint(E.x, E.y + w, E.z)),
          ON_Line(ON_3dPoint(S.x, S.y, S.z - w), ON_3dPoint(S.x, S.y, S.z + w)),
          ON_Line(ON_3dPoint(E.x, E.y, E.z - w), ON_3dPoint(E.x, E.y, E.z + w))};
}

// Width is the box's x extent; a width below min_width, zero or not finite fails. With base_length
// 50 and width 20, s = 2.5. one_d scales only x, about the origin; otherwise the scale is uniform
// about the box centre.
bool ProfileFitScale(ProfileFit fit, const ON_BoundingBox& box, double base_length, double min_width, ON_Xform* xf) {
  const double width = box.m_max.x - box.m_min.x;
  if (!box.IsValid() || !std::isfinite(width) || !(width >= min_width) || !(width > 0.0)) return false;
  const double s = base_length / width;
  if (!std::isfinite(s)) return false;
  *xf = fit == ProfileFit::one_d ? ON_Xform::ScaleTransformation(ON_3dPoint::Origin, s, 1.0, 1.0)
                                 : ON_Xform::ScaleTransformation(box.Center(), s);
  return true;
}

ON_3dPoint BaseLineLeftEnd(const ON_Curve& base) {
  const ON_3dPoint a = base.PointAtStart(), b = base.PointAtEnd();
  // When both ends have the same x, the start is returned.
  return a.x > b.x ? b : a;
}

// Measures the profile's box as it would be after scale, then shifts in x so its left side lands
// on left_x.
bool ProfileFitTransform(const ON_Curve& profile, const ON_Xform& scale, double left_x, ON_Xform* xf) {
  ON_BoundingBox box;
  if (!profile.GetTightBoundingBox(box, false, &scale) || !box.IsValid()) return false;
  const double dx = left_x - box.m_min.x;
  if (!std::isfinite(dx)) return false;
  *xf = ON_Xform::TranslationTransformation(dx, 0.0, 0.0) * scale;
  return true;
}

}  // namespace kit
