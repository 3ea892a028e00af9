// The surface fold test: a control point whose surface normal turns over
// against a neighbouring control point's normal marks a place where the
// surface folds back over itself.
//
//   double t = kFoldThreshold;
//   for (CRhinoGripObject* g : grips)
//     if (kit::SurfaceFoldTest(*surface, g, t)) kit::SelectGrip(g);
//
// For unit normals |N + M| = 2 cos(θ/2), θ the angle between them, so the
// default 0.45 flags a neighbour turned by more than about 154 degrees.
#pragma once

#include "kit/grips/grip_frame.h"

#pragma GCC visibility push(hidden)

namespace kit {

constexpr double kFoldThreshold = 0.45;  // default threshold t

// The pure rule: neighbour normal M makes normal N fail when
// |N| · t > |N + M|. A zero N never fails.
bool FoldNeighbourFails(const ON_3dVector& N, const ON_3dVector& M, double t);

// Whether grip G folds: N is the surface normal at G's surface parameters,
// and any neighbour grip (no wrapping) whose normal fails the rule makes
// it fold. False for a grip that reports no surface parameters.
bool SurfaceFoldTest(const ON_Surface& surface, const CRhinoGripObject* grip, double t);

// The object prompt of the fold checks with its threshold option
// ("ThresholdNumber"; in Japanese "Threshold_number" shown as "閾値"):
// `filter` objects, one or more, typed text taken (the help letter opens
// the help page), an option or text asks again. False when it ended
// without objects.
bool AskForFoldCheck(CRhinoGetObject& go, const ShellCommand& command, unsigned int filter, const TwoTexts& prompt,
                     double* threshold);

// The status line while the check runs, and the result lines.
extern const TwoTexts kFoldDetecting;
extern const TwoTexts kFoldFound;      // "%d control points were selected.\n"
extern const TwoTexts kFoldNotFound;   // "Problem was not found.\n"

}  // namespace kit

#pragma GCC visibility pop
