// A curve rebuilt onto another curve's structure: the same degree, knots,
// weights and control-point count, and the same closure, so that control
// point i of the rebuilt curve stands where control point i of the other
// stands in its curve. Commands that carry values from one curve's control
// points onto another's (the heights of a reference curve) rebuild the
// curve this way when the two differ in structure.
//
//   kit::StructureFit fit = kit::FitOntoStructure(flat_target, reference);
//   if (!fit.curve) ...say so, change nothing...
//   fit.curve->GetCV(i, p);  // with reference.Weight(i)
//
// Nothing here touches the document.
#pragma once

#include <memory>

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Whether two NURBS curves share their structure: order, control-point
// count and knots (the knots compared after mapping one domain onto the
// other). Weights are not compared.
bool SameStructure(const ON_NurbsCurve& a, const ON_NurbsCurve& b);

struct StructureFit {
  std::unique_ptr<ON_NurbsCurve> curve;  // null when no fit could be made
  // FitOntoStructure: the farthest any sample of the curve lies from the fit;
  // FitOntoRefinedStructure: the farthest the fit and the curve lie from each
  // other, both ways, by bounds.
  double deviation = 0.0;
};

// The curve rebuilt by least squares onto the structure's degree, knots and
// weights, its points matched to the structure's parameters by length and
// then by closest points. Closure follows the structure: a closed curve on a
// periodic structure stays periodic (its repeated control points tied), and
// an end the structure clamps is the curve's own end, so a closed curve on a
// closed clamped structure stays closed. The deviation is measured at
// samples spaced far closer than the control points. Null for a structure
// or curve that cannot be evaluated or a fit that cannot be solved.
StructureFit FitOntoStructure(const ON_Curve& curve, const ON_NurbsCurve& structure);

// As FitOntoStructure, and where the fit lies more than `tolerance` from
// the curve (measured both ways over the whole of each curve by bounds:
// stretches halved until their control points show none can lie farther),
// the structure is refined by knot insertion in the spans that do not hold
// (its shape unchanged; a periodic structure is first written in its clamped
// form, which stays closed, and a closed curve smooth at its seam is fitted
// smooth there) and fitted again, for a bounded number of rounds. The fit
// returned is the first that holds, else the nearest one made, and
// `structure` becomes the (refined) structure it shares; its deviation says
// how far off it is.
StructureFit FitOntoRefinedStructure(const ON_Curve& curve, ON_NurbsCurve& structure, double tolerance);

}  // namespace kit

#pragma GCC visibility pop
