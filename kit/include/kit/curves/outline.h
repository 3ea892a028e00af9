// Cutting outlines: the outer contour of a brep seen along a construction
// plane's normal, found by horizontal rays cast outward from the brep's
// central axis at many angles and heights.
//
// For each of `angles` directions the farthest hit over `levels` heights is
// kept; a closed degree-3 curve is interpolated through those points.
//
//   kit::OutlineResult r = kit::RadialOutline(*brep, view_plane, 80, 80, doc->AbsoluteTolerance(), true);
//   if (r.outcome == kit::OutlineOutcome::made) doc->AddCurveObject(*r.curve);
//
//   return kit::RunOutlineCommand(*this, context, true, L"...コマンドヘルプは'H'キー。");
#pragma once

#include <memory>

#include "kit/shell/run_bounds.h"
#include "kit/shell/shell.h"
#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

enum class OutlineOutcome {
  made,         // curve holds the outline
  too_few_hits, // fewer than three angles met the brep: no curve
  no_curve,     // the interpolation failed
  bad_input,    // counts outside the limits or a plane that is not usable
  stopped,      // Escape was pressed during the scan: no curve
};

struct OutlineResult {
  OutlineOutcome outcome = OutlineOutcome::bad_input;
  std::unique_ptr<ON_NurbsCurve> curve;  // owned by the caller
  int points = 0;                        // outline points before closing
};

constexpr int kOutlineMinAngles = 3;
constexpr int kOutlineMinLevels = 1;
// Both counts are at most kMaxTypedCount, and angles times levels (the rays
// cast) at most kMaxOutlineRays: 500 x 500, far finer than a cutting outline
// needs (the default is 80 x 80) and about half a minute of scanning.
constexpr int kMaxOutlineRays = 250000;

// The radial outline of `brep` in `plane` (a copy of the brep is worked on;
// the brep is never changed). Angles whose rays meet the brep at no level are
// left out. With `flatten` every control point's world z is set to the z of
// the curve's own centre (the mean of 100 evenly spaced curve points).
// `escape`, when given, is polled before each ray (outcome stopped).
OutlineResult RadialOutline(const ON_Brep& brep, const ON_Plane& plane, int angles, int levels, double tolerance,
                            bool flatten, EscapeCheck* escape = nullptr);

// The whole outline command: the object prompt (surfaces and polysurfaces,
// help key), the document deselected, the angle and level counts (lower
// limits kOutlineMinAngles and kOutlineMinLevels, upper kMaxTypedCount, the
// levels' lowered so that the rays stay within kMaxOutlineRays), the scan
// (Escape ends it: cancel, nothing added), the outline of the active
// view's construction plane added and selected. `flatten` makes the flat
// outline, which ends unselected ("'_SelNone"); otherwise the outline keeps
// the heights of its hits and stays selected. A picked extrusion adds nothing
// and succeeds; too few hits print one line, add nothing and succeed.
// Failure for no pick or no active view; a count prompt's other results end
// the command with that result.
CRhinoCommand::result RunOutlineCommand(const ShellCommand& command, const CRhinoCommandContext& context, bool flatten,
                                        const wchar_t* japanese_prompt);

}  // namespace kit

#pragma GCC visibility pop
