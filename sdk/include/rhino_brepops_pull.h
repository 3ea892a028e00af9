// Curves pulled onto faces, telling why a pull gave nothing.
//
//   std::string why;
//   ON_SimpleArray<ON_Curve*> pieces;                   // owned by the caller
//   if (RhinoPullCurveToFaceWhy(curve, face, 0.001, pieces, &why) != RhinoPullOutcome::pulled)
//     RhinoApp().Print(L"%hs\n", why.c_str());
#pragma once

#include <string>

#include "rhino_brepops.h"

// What became of a pull.
enum class RhinoPullOutcome {
  pulled,         // pieces were appended
  bad_input,      // a null, invalid or unconvertible curve or face
  missed,         // nothing of the curve lands on the face
  engine_failed,  // the engine's projection failed, crashed or ran past its time (the program goes on)
  stopped,        // Escape stopped the projection
};

// As RhinoPullCurveToFace (rhino_brepops.h), telling why nothing was
// appended; `why` (when given) receives a short reason for anything but
// pulled. A curve that already lies on the face (within the tolerance,
// inside its trims) comes back as one copy; any other is projected by the
// engine in a guarded child process, so that a crash of the projection is a
// failed pull and the program goes on.
RhinoPullOutcome RhinoPullCurveToFaceWhy(const ON_Curve* curve, const ON_BrepFace* face, double tolerance,
                                         ON_SimpleArray<ON_Curve*>& pieces, std::string* why = nullptr);
