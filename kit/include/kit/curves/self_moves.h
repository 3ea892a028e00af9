// Curves moved about themselves: scaled about their own sample centre,
// turned about their own chord, laid out straight as long as they are, and
// a profile fitted to a base line's length along world X.
//
//   ON_Xform s = kit::ScaleAboutCentre(*curve, 2.0);
//   ON_Xform r; if (kit::RotationAboutOwnAxis(*curve, ON_PI / 2, &r)) ...;
//   std::array<ON_Line, 5> lines = kit::StraightLengthLines(start, length, 3.0);
//   ON_Xform fit; if (kit::ProfileFitScale(kit::ProfileFit::one_d, box, base_length, &fit)) ...;
//
// Besides the curve prompt they share, pure rules: nothing here touches the
// document; inputs stay unchanged.
#pragma once

#include <array>

#include "kit/shell/shell.h"
#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The curve prompt of these commands: curves (edges too), typed text taken
// and the command's help letter opening its help page, the prompt asked
// again after any typed text. Returns how the prompt ended (object: picked).
CRhinoGet::result AskForCurves(CRhinoGetObject& go, const ShellCommand& command, const wchar_t* prompt,
                               int min_count, int max_count);

// Scale by `factor` about the curve's centre: the mean of 100 points at
// equal parameter steps, an open curve's end point added (divided by 101).
ON_Xform ScaleAboutCentre(const ON_Curve& curve, double factor);

// The curve's own axis: through its start point, along end - start for an
// open curve and along end - the point at mid-domain for a closed one.
// Rotation by `radians` about it. False (the identity in *xf) when the
// curve's points cannot be evaluated; a vanishing axis turns nothing.
bool RotationAboutOwnAxis(const ON_Curve& curve, double radians, ON_Xform* xf);

// From S along world +X for `length`: the line S-E, then cross marks of
// half length `half_mark` along Y at S and at E, then along Z at S and at E.
std::array<ON_Line, 5> StraightLengthLines(const ON_3dPoint& S, double length, double half_mark);

enum class ProfileFit {
  one_d = 1,  // scaled in X only, about the world origin
  two_d = 2,  // scaled uniformly about the box centre
};
// The scale that makes the box's X extent `base_length`. False, with *xf
// unchanged, when that extent is below `min_width` (or not finite): the fit
// would divide by (almost) zero.
bool ProfileFitScale(ProfileFit fit, const ON_BoundingBox& box, double base_length, double min_width, ON_Xform* xf);
// The base line's left end: the end with the smaller world x (the start on
// equal x).
ON_3dPoint BaseLineLeftEnd(const ON_Curve& base);
// The whole fit of `profile`: `scale`, then the move along X that puts the
// left edge of the scaled curve's own extent (not its control points') at
// `left_x`. The profile is read only. False, with *xf unchanged, when the
// scaled curve cannot be measured.
bool ProfileFitTransform(const ON_Curve& profile, const ON_Xform& scale, double left_x, ON_Xform* xf);

}  // namespace kit

#pragma GCC visibility pop
