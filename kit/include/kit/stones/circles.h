// Stone circles: the girdle test, the common circle pick and the document
// scan that gather them, and the new-circle rule of the resizing commands.
//
// A stone is a full planar circle among the document's curves; nothing marks
// it but its geometry. Callers decide with FullCircleTest and skip failing
// curves without a word.
//
//   kit::StoneCircle sc;
//   if (kit::FullCircleTest(curve, &sc)) { use sc.center, sc.radius, sc.normal ... }
//
//   CRhinoGetObject go;
//   kit::SetCirclePickFilters(go);                 // curves, closed wire curves
//   auto rc = kit::AskObjects(go, *this, L"Select circles", L"円を選択", 1, 0);
//
//   kit::ScanDocumentCircles(doc, [&](CRhinoObject& obj, const kit::StoneCircle& sc) { ... });
#pragma once

#include <functional>

#include "kit/shell/shell.h"
#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The two forms of the test. The degree-only form leaves out the closed and
// planar checks (steps 1 and 2).
enum class CircleTestForm { full, degree_only };

// The step at which a curve failed (kPass when it is a stone circle).
enum CircleTestStep {
  kCirclePass = 0,
  kCircleNotClosed = 1,   // ON_Curve::IsClosed
  kCircleNotPlanar = 2,   // ON_Curve::IsPlanar(nullptr, 2^-32)
  kCircleNotDegree2 = 3,  // ON_Curve::Degree() != 2
  kCircleNoCircle = 5,    // the three points give no circle (collinear, coincident, not finite)
  kCircleDistance = 7,    // a distance at 1, 2, 0.5 or 1.5 differs from d0 by 1e-4 or more
  kCircleNoLength = 8,    // the length cannot be measured
  kCircleRatio = 9,       // |L / 2R| not strictly inside (3.141592, 3.141593)
};

// What the test hands back. The evaluation points are at the raw parameters
// 0, 1, 2, 0.5 and 1.5 (never fractions of the domain).
struct StoneCircle {
  ON_3dPoint p0, p1, p2, p05, p15;
  ON_Circle circle;    // through p0, p1, p2 in this order
  ON_3dPoint center;   // circle.Center()
  double radius = 0;   // circle.Radius(): the girdle radius R
  ON_Plane plane;      // circle.Plane(); its normal follows the curve's direction
  ON_3dVector normal;  // plane.zaxis
  double d0 = 0;       // |p0 - center|: the start distance (equals R up to rounding)
  double length = 0;   // the curve's length L
  double Diameter() const { return 2.0 * radius; }
};

// The stone circle test. Steps in order, the first failing one ends it:
//  1 closed, 2 planar within 2^-32 (full form only), 3 degree exactly 2,
//  4 points at 0, 1, 2, 0.5, 1.5 (evaluation flags not read), 5 circle through
//  the first three, 6-7 each of the four other distances to its centre within
//  1e-4 of d0 (strict), 8 length with fractional tolerance 1e-8 over the whole
//  curve, 9 3.141592 < |L / 2R| < 3.141593 (strict).
// Every comparison is written so that a NaN fails. `out` is filled on a pass
// (and partly on a failure past step 5); it may be null.
CircleTestStep CircleTest(const ON_Curve& curve, CircleTestForm form, StoneCircle* out = nullptr);
// True when the curve is a stone circle; a null curve fails.
bool FullCircleTest(const ON_Curve* curve, StoneCircle* out = nullptr, CircleTestForm form = CircleTestForm::full);

// The common circle pick: geometry filter 4 (curve objects) and attribute
// filter 5 (wire curves | closed curves: closed curves that are not edges).
// The filters do not guarantee a circle; put each pick through the test.
constexpr unsigned int kCirclePickGeometryFilter = ON::curve_object;
constexpr unsigned int kCirclePickAttributeFilter = CRhinoGetObject::wire_curve | CRhinoGetObject::closed_curve;
void SetCirclePickFilters(CRhinoGetObject& go);

// Asks `go` for objects with GetObjects(minimum, maximum). The prompt is
// chosen by the interface language every time it is shown. Typed text goes
// to the command's help key and asks again (the getter must accept strings
// for that). When `add_options` is given it is called before each round
// (after the options were cleared) and an option change asks again.
// Returns the getter's last result (object, or cancel, nothing, ...).
CRhinoGet::result AskObjects(CRhinoGetObject& go, const ShellCommand& command, const wchar_t* english_prompt,
                             const wchar_t* japanese_prompt, int minimum = 1, int maximum = 0,
                             const std::function<void(CRhinoGetObject&)>& add_options = nullptr);

// Asks `gn` for a number the same way: the prompt chosen by the interface
// language each round, typed text to the command's help key and asked again
// (the getter must accept strings for that), options as for AskObjects.
// Returns the last result.
CRhinoGet::result AskNumber(CRhinoGetNumber& gn, const ShellCommand& command, const wchar_t* english_prompt,
                            const wchar_t* japanese_prompt,
                            const std::function<void(CRhinoGetNumber&)>& add_options = nullptr);

// A pick read as a curve (its geometry cast with ON_Curve::Cast); null when
// the pick holds no curve.
const ON_Curve* PickedCurve(const CRhinoObjRef& ref);

// What a pick that holds no curve does to a walk over the picks.
enum class NoCurvePick {
  ends_walk,  // the picks after it are not read
  reported,   // "no Curve" is printed and the walk goes on
};
// Walks the getter's picks in order and visits the stone circles among them
// (with their pick index); curves failing the test are skipped silently.
void ForEachPickedCircle(const CRhinoGetObject& go, CircleTestForm form, NoCurvePick no_curve,
                         const std::function<void(int, const CRhinoObjRef&, const StoneCircle&)>& visit);

// The document scan: objects in the normal-or-locked state of the active
// category (neither hidden nor deleted, not reference objects), skipping
// those that report themselves locked and every object that is not a curve
// object, in the iterator's order. `visit` may change selection states.
void ScanDocumentCurves(CRhinoDoc& doc, const std::function<void(CRhinoObject&, const ON_Curve&)>& visit);
// The scan with every curve put through the test; failing curves are
// skipped silently.
void ScanDocumentCircles(CRhinoDoc& doc, const std::function<void(CRhinoObject&, const StoneCircle&)>& visit,
                         CircleTestForm form = CircleTestForm::full);

// Selects every stone circle of the document scan that `wanted` accepts
// (every one without it); returns how many were selected.
unsigned int SelectDocumentCircles(CRhinoDoc& doc, const std::function<bool(const StoneCircle&)>& wanted = nullptr);

// Adds a text dot at `at` on the document's default attributes (its
// current layer). Returns the document's dot, or null (nothing added) when
// the document refuses it.
CRhinoTextDot* AddTextDot(CRhinoDoc& doc, const ON_3dPoint& at, const wchar_t* text);

// The new circle of the resizing commands: in the plane through p0, p1, p2
// (origin p0, x axis towards p1) about the old centre with the given radius.
// It starts at center + radius * (p1 - p0) / |p1 - p0| and runs the old
// circle's way. False (and `out` untouched) when the result is no valid
// circle, e.g. for a radius <= 0 or not finite.
bool ResizedCircle(const StoneCircle& sc, double radius, ON_Circle& out);

}  // namespace kit

#pragma GCC visibility pop
