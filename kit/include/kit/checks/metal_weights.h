// Metal weights and problem bodies: the closed bodies of a document weighed
// in four jewellery alloys, each weight left as a text dot beside the body
// (MetalWeightDots with MetalDensityTable), and the bodies that are not
// sound, outward solids of positive volume found and selected
// (ProblemBodyCheck). The bodies are measured beside the window
// (RhinoMeasureBreps: it keeps drawing, and Escape stops a long measure at
// once); an EscapeKeyWatcher is polled before each body's result is used.
//
//   kit::EscapeKeyWatcher watch(false);
//   watch.Start();
//   const bool cancelled = kit::MeasureCandidateBodies(doc, watch, nullptr,
//       [&](CRhinoObject& body, const ON_Brep& brep, const RhinoBrepMeasure& m) {
//         kit::MetalWeightDots(doc, body, brep, m, kit::kNibeizunWeightTexts);
//       });
#pragma once

#include <functional>

#include "kit/shell/escape_watch.h"
#include "kit/shell/shell.h"
#include "rhinoSdk.h"
#include "rhino_brep_measure.h"

#pragma GCC visibility push(hidden)

namespace kit {

// One alloy: its label, grams per cubic millimetre and dot format (the same
// in both languages; %g takes the weight in grams).
struct MetalDensityRow {
  const wchar_t* alloy;
  double grams_per_mm3;
  const wchar_t* dot_format;
};
constexpr int kMetalRows = 4;
// Silver925, Gold750, Gold417, Platinum900, in the order the dots are written.
extern const MetalDensityRow MetalDensityTable[kMetalRows];
// Each further dot of a body stands this much lower in y and in z.
constexpr double kWeightDotStep = 2.0;

// The weight of a volume (mm³) in grams, by row.
double MetalGrams(int row, double volume);

// The texts of a weighing command (English / Japanese).
struct WeightTexts {
  const wchar_t* not_solid_en;
  const wchar_t* not_solid_ja;
};
extern const WeightTexts kThoutrultWeightTexts;
extern const WeightTexts kNibeizunWeightTexts;

// The Japanese run prompts: of the weighing commands, and of the problem check.
extern const wchar_t* const kWeighingPromptJapanese;
extern const wchar_t* const kProblemCheckPromptJapanese;
// Starts the watcher and shows the run's prompt ("This process may take a few
// minutes.Press Esc to cancel...").
void StartBodyRun(EscapeKeyWatcher& watch, const wchar_t* japanese_prompt);
// Prints the cancel text; `japanese_period` ends the Japanese one with "。".
void PrintBodyRunCancelled(bool japanese_period);

// The candidate bodies (active objects in the normal or locked state that
// are not locked, brep or extrusion objects) that `wanted` takes (every one
// when it is empty) and whose brep form can be made are measured beside
// the window (RhinoMeasureBreps), then handed to `use` in document order
// with their temporary brep and measure. The watcher is polled before each
// body is handed over; Escape there or inside a measure stops the watcher
// and ends the run, the bodies handed over staying done. Returns true when
// the run was cancelled.
bool MeasureCandidateBodies(CRhinoDoc& doc, EscapeKeyWatcher& watch, const std::function<bool(CRhinoObject&)>& wanted,
                            const std::function<void(CRhinoObject&, const ON_Brep&, const RhinoBrepMeasure&)>& use);

// Weighs one measured body: prints "SolidOrienttion is %d\t"; a body that is
// not a solid is selected and gets " Object is not solid "; a valid,
// manifold solid facing out gets four weight dots from the minimum corner
// of its box down by (0, -2, -2) each (selected when its volume is not
// positive), or "Immeasurable object." when its volume cannot be computed;
// one facing in or of undetermined orientation gets "Immeasurable object."
// too (never a weight missing without a word); an invalid or non-manifold
// one is selected and gets "Immeasurable object." and "Invalid Object.". A
// body whose measure failed (its child crashed or ran past its time) gets
// "Immeasurable object." and a line saying why.
void MetalWeightDots(CRhinoDoc& doc, CRhinoObject& body, const ON_Brep& brep, const RhinoBrepMeasure& m,
                     const WeightTexts& texts);

// True when the measured body is a problem: not a valid, manifold solid
// facing out, or one whose computed volume is negative or cannot be
// computed (or whose measure failed). Prints "breptype is %d\t" with its
// orientation and selects it when it is.
bool ProblemBodyCheck(CRhinoObject& body, const RhinoBrepMeasure& m);

}  // namespace kit

#pragma GCC visibility pop
