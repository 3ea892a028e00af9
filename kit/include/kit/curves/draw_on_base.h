// Curves drawn by clicking points on a base: the point loop with its
// Degree, Knot, Close and Undo options and the live preview of the curve
// through the points and the cursor, and the final curve built from them.
//
//   kit::DrawnPoints in = kit::DrawPointsOnBase(*doc, [&](CRhinoGetPoint& gp) { gp.Constrain(*srf); });
//   std::unique_ptr<ON_NurbsCurve> c = kit::FinalDrawnCurve(in);   // null: no curve
//   kit::RemoveMarker(*doc, in);
#pragma once

#include <functional>
#include <memory>

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

class ShellCommand;

// The base prompt: one object of `filter`, typed text taken (the command's
// help letter opens its help page) and the prompt asked again. The picked
// object is unselected and the views redrawn. False when the prompt ended
// without an object.
bool AskForDrawBase(CRhinoGetObject& go, const ShellCommand& command, const wchar_t* prompt, unsigned int filter);

struct DrawnPoints {
  ON_3dPointArray points;          // in click order; Close repeats the first at the end
  int degree = 3;                  // 3 .. 11
  int knot_style = 0;              // 0 uniform, 1 chord, 2 square root of chord
  CRhinoObject* marker = nullptr;  // the point object added at the first click (the document's)
};

// Asks for points until a prompt ends with anything but a point or an
// option (Enter and Escape alike finish). Each prompt is a new preview
// getter that `constrain` ties to the base; from three points on the first
// point is a construction point. A point object marks the first click.
DrawnPoints DrawPointsOnBase(CRhinoDoc& doc, const std::function<void(CRhinoGetPoint&)>& constrain);

// The curve through the points: interpolated once without end tangents to
// find D, its first derivative at the start, then again with D at both ends.
// Null when fewer than two points or an interpolation fails.
std::unique_ptr<ON_NurbsCurve> FinalDrawnCurve(const DrawnPoints& in);

// Deletes the marker point (if any) and redraws.
void RemoveMarker(CRhinoDoc& doc, DrawnPoints& in);

}  // namespace kit

#pragma GCC visibility pop
