// Metal weights and problem bodies: the closed bodies of a document weighed
// in four jewellery alloys, each weight left as a text dot beside the body
// (MetalWeightDots with MetalDensityTable), and the bodies that are not
// sound, outward solids of positive volume found and selected
// (ProblemBodyCheck). The walk over the candidate bodies polls an
// EscapeKeyWatcher once per visited object.
//
//   kit::EscapeKeyWatcher watch(false);
//   watch.Start();
//   const bool cancelled = kit::WalkCandidateBodies(doc, watch, [&](CRhinoObject& body) {
//     kit::MetalWeightDots(doc, body, kit::kNibeizunWeightTexts);
//   });
#pragma once

#include <functional>

#include "kit/shell/escape_watch.h"
#include "kit/shell/shell.h"
#include "rhinoSdk.h"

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

// Visits the document's candidate bodies: active objects in the normal or
// locked state that are not locked, brep or extrusion objects. Before each
// visited object (candidate or not) the watcher is polled; on Escape it is
// stopped and the walk ends. Returns true when the walk was cancelled.
bool WalkCandidateBodies(CRhinoDoc& doc, EscapeKeyWatcher& watch, const std::function<void(CRhinoObject&)>& visit);

// Weighs one body: prints "SolidOrienttion is %d\t"; a body that is not a
// solid is selected and gets " Object is not solid "; a valid, manifold
// solid facing out gets four weight dots from the minimum corner of its box
// down by (0, -2, -2) each (selected when its volume is not positive), or
// "Immeasurable object." when its volume cannot be computed; one facing in
// or of undetermined orientation is left alone; an invalid or non-manifold
// one is selected and gets "Immeasurable object." and "Invalid Object.".
// False (nothing done) when the body has no brep form.
bool MetalWeightDots(CRhinoDoc& doc, CRhinoObject& body, const WeightTexts& texts);

// True when the body is a problem: not a valid, manifold solid facing out,
// or one whose computed volume is negative or cannot be computed. Prints
// "breptype is %d\t" with its orientation and selects it when it is. A body
// without a brep form is no problem (it is not looked at).
bool ProblemBodyCheck(CRhinoObject& body);

}  // namespace kit

#pragma GCC visibility pop
