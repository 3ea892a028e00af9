// Breps measured for weighing: each brep's box, solidity, orientation,
// validity and volume worked out in child processes forked from the
// program (the guarded reader's children), while the program waits beside
// the window, which keeps drawing and taking its view keys. Escape ends the
// run at once, inside a long measure too: the children go, and the breps
// not handed over yet are never handed over.
//
//   std::vector<const ON_Brep*> breps = ...;                 // borrowed, unchanged
//   const bool stopped = !RhinoMeasureBreps(breps, 1e-6, [&](size_t i, const RhinoBrepMeasure& m) {
//     if (m.outcome == RhinoMeasured::measured && m.volume_ok) Use(i, m.volume);
//     return true;                                           // false ends the run
//   });
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "on_brep.h"

// What became of one brep's measure.
enum class RhinoMeasured {
  measured,  // the figures below hold
  failed,    // its child crashed, ran out of memory or past its time, or could not start: `why` says which
};

struct RhinoBrepMeasure {
  RhinoMeasured outcome = RhinoMeasured::failed;
  std::string why;           // for failed
  ON_BoundingBox box;        // ON_Brep::BoundingBox
  bool solid = false;        // ON_Brep::IsSolid
  int orientation = 0;       // ON_Brep::SolidOrientation
  bool manifold = false;     // ON_Brep::IsManifold
  bool valid = false;        // ON_Brep::IsValid
  // The volume, asked (ON_Brep::VolumeMassProperties, every moment, at the
  // run's relative and absolute tolerance) only of a valid, manifold solid
  // facing out; volume_ok says whether it was computed.
  bool volume_ok = false;
  double volume = 0.0;
};

// Measures breps[i] for each i (null entries are measured as failed),
// handing each result to `take` in order as soon as it and those before it
// are there; `take` runs in the program, on its thread, and returning false
// ends the run. Each child may take kRhinoMeasureCpuSeconds of CPU time for
// one brep. Returns false when Escape stopped the run (the breps not handed
// over by then are not), true otherwise. The breps are not changed.
bool RhinoMeasureBreps(const std::vector<const ON_Brep*>& breps, double tolerance,
                       const std::function<bool(size_t, const RhinoBrepMeasure&)>& take);

// The CPU time one brep's measure may take in its child: a safety net far
// above any sound body's (a cut ring band takes seconds).
constexpr double kRhinoMeasureCpuSeconds = 600.0;
