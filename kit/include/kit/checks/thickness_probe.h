// Click-to-measure thickness: the user clicks points on a surface; a live
// preview draws the measuring line in white with the label "Current tickness
// is ... mm" beside the cursor, and each click leaves the line (arrowheads at
// both ends) and a value dot at its middle. The command says how a point is
// measured.
//
//   kit::ProbeMeasure measure = [&](const ON_3dPoint& p, bool preview, ON_Line* line) {
//     ON_3dPoint foot, far;
//     return kit::SurfaceFoot(s, p, &foot) && kit::MeshFoot(mesh, foot, &far) && (*line = ON_Line(foot, far), true);
//   };
//   return kit::RunThicknessProbe(*doc, s, measure, kNoWallMessage);
#pragma once

#include <functional>

#include "kit/shell/shell.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The measuring line for a point on the surface (a click, or the cursor
// when preview is true); false when there is nothing to measure there.
using ProbeMeasure = std::function<bool(const ON_3dPoint& p, bool preview, ON_Line* line)>;

// The click loop on the surface (the user cannot pick off it). A click with
// a line adds the line, with the default attributes and arrowheads at both
// ends, and the dot (current layer), then redraws; a click without one
// prints no_line_message and adds nothing. Ends at anything but a point
// (Enter, Escape) with success, whatever was clicked.
CRhinoCommand::result RunThicknessProbe(CRhinoDoc& doc, const ON_Surface& surface, const ProbeMeasure& measure,
                                        const wchar_t* no_line_message);

// The dot's text: the length printed with "%f" and cut to 6 characters, 0
// for a length below 0.0001 ("0.3800" for 0.38).
ON_wString ProbeValueText(double length);

// The preview label for a length, in the interface language of the moment.
ON_wString ProbeLabel(double length);

// The wall across a solid from a point of one of its faces: the foot P0 of
// `from` on the face and the nearest other place where the line through
// `projected` along the face normal at P0 meets the brep (within 1000, the
// rule of PartWallProbe). False when the foot or the wall cannot be found.
bool AcrossTheSolid(const ON_Brep& brep, const ON_Surface& face, const ON_3dPoint& from, bool project_foot,
                    double tolerance, ON_Line* line);

}  // namespace kit

#pragma GCC visibility pop
