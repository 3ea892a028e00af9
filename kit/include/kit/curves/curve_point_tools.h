// Control-point tools of curves: whether a point lies above a reference
// curve, the two prompts of the commands that ask for a reference curve and
// then surfaces, and a picked curve swapped for a fresh object with its
// grips on.
//
//   kit::CurveAndSurfaces pick;
//   CRhinoCommand::result r = kit::AskCurveAndSurfaces(*this, pick);
//   if (r != CRhinoCommand::success) return r;
//   for (const CRhinoObjRef& s : pick.surfaces) ... kit::AboveCurve(*pick.curve, grip_location) ...
#pragma once

#include <vector>

#include "kit/shell/shell.h"

#pragma GCC visibility push(hidden)

namespace kit {

// P lies above the curve when P.z is greater than the z of the curve point
// closest to P (whole curve). Equal heights are not above; false when no
// closest point is found.
bool AboveCurve(const ON_Curve& curve, const ON_3dPoint& P);

struct CurveAndSurfaces {
  const ON_Curve* curve = nullptr;  // the document's
  std::vector<CRhinoObjRef> surfaces;
};

// "Select reference curve" (exactly one curve; typed text asks again, the
// help letter opening the help page first), then "Select surface" (one or
// more). Failure when the curve prompt ends without a curve or the object
// has none; the surface getter's own result when it ends without objects;
// success with both.
CRhinoCommand::result AskCurveAndSurfaces(const ShellCommand& command, CurveAndSurfaces& out);

// A curve prompt: curves (with `wire_only` no surface edges), one or more,
// typed text taken and the help letter opening the command's help page,
// then the prompt asked again. False when it ended without curves; the
// picks, in picking order, in *curves.
bool AskForCurveList(const ShellCommand& command, const wchar_t* prompt, bool wire_only,
                     std::vector<CRhinoObjRef>& curves);

// A new curve object holding a copy of the picked curve object's curve
// replaces it (same id and attributes), its grips turned on so that grip k
// is control point k. Null, and nothing changed, when the reference is not
// a curve object (an edge, say) or the document refuses the swap.
CRhinoObject* FreshCurveObject(CRhinoDoc& doc, const CRhinoObjRef& ref);

}  // namespace kit

#pragma GCC visibility pop
