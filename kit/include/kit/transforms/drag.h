// Two-click value input and the value label drawn next to the cursor.
//
// A value (scale factor, rotation angle, moving distance) is typed or
// dragged. Internally it is the drag value v in model units; the kinds
// convert at both ends:
//
//   kind       typed t becomes   applied value      cursor text
//   Scale      v = 10t - 10      factor 1 + 0.1v    "scale factor %f"
//   Angle      v = 0.05t         20v degrees        "rotation angle %f"
//   Distance   v = 10t           0.1v               "movingdistance %f"
//   TenDegree  v = 0.1t          10v degrees        "rotation angle %f"
//
// so a typed value arrives unchanged and one unit of drag is 0.1 of factor,
// 20 (or 10) degrees or 0.1 of distance.
//
// Typical use (a command with a preview class derived from CRhinoGetPoint):
//
//   ON_3dPoint B = ON_3dPoint::Origin;            // kept by the caller
//   kit::DragValueRequest req;
//   req.kind = kit::DragKind::Scale;
//   req.base_point = &B;
//   req.add_options = [&](CRhinoGet& g, bool second) { g.AddCommandOptionToggle(..., onedge, &onedge); };
//   req.make_preview = [&](const ON_3dPoint& b) {
//     auto gp = std::make_unique<MyPreview>(objects_getter, brep, count, b, doc, onedge);
//     return std::unique_ptr<CRhinoGetPoint>(std::move(gp));
//   };
//   kit::DragValue r = kit::DragValueInput(req);
//   if (!r.complete) return CRhinoCommand::failure;   // first prompt left
//   double f = kit::AppliedValue(req.kind, r.v);
//
// Inside the preview's DynamicDraw(dp, P):
//   double v = kit::SignedDragDistance(m_base, P);
//   kit::CursorValueLabel(dp, P, kit::CursorValueText(kind, v));
#pragma once

#include <functional>
#include <memory>

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The signed length from reference B to cursor P: the full 3-D distance,
// negative when |B.x - P.x| > 0.01 and B.x > P.x, or when |B.x - P.x| <= 0.01
// and B.y > P.y. Equal coordinates give a positive value; z never decides.
double SignedDragDistance(const ON_3dPoint& B, const ON_3dPoint& P);

enum class DragKind { Scale, Angle, Distance, TenDegree };

// Typed number -> drag value v.
double TypedToDrag(DragKind kind, double typed);
// Drag value v -> applied value (factor, degrees, distance).
double AppliedValue(DragKind kind, double v);
// A scale factor this close to zero (|v + 10| <= 0.001) is not applied.
bool ScaleFactorIsZero(double v);
// The Scale kind's factor held at 0.01 at least: max(0.01, 1 + 0.1v).
double FlooredScaleFactor(double v);

// Prompt texts of the kind in the interface language (read at each call).
const wchar_t* FirstPromptText(DragKind kind);
const wchar_t* SecondPromptText(DragKind kind);

// The label text: `format` (one %f) with `value`, cut to `cut` characters
// (cut < 0: full length).
ON_wString FormatValueLabel(const wchar_t* format, double value, int cut = 20);
// The kind's cursor text for drag value v, cut to `cut` characters (20:
// "scale factor 1.50000", "rotation angle 100.0", "movingdistance 0.500").
ON_wString CursorValueText(DragKind kind, double v, int cut = 20);

// Screen position of the label: the cursor's world point through the
// viewport's world-to-screen transform, moved `left` pixels left and `up`
// pixels up (screen y grows downwards; negative values move right and down).
ON_2dPoint CursorLabelPoint(const CRhinoViewport& vp, const ON_3dPoint& cursor, double up = 20.0, double left = 55.0);
// Draws `text` at CursorLabelPoint of the pipeline's viewport: white, not
// centred, height 24, font `font`.
void CursorValueLabel(CRhinoDisplayPipeline& dp, const ON_3dPoint& cursor, const wchar_t* text, double up = 20.0,
                      const wchar_t* font = L"System", double left = 55.0);

// What the caller gives DragValueInput.
struct DragValueRequest {
  DragKind kind = DragKind::Scale;
  // The reference point B, kept by the caller: a click at the first prompt
  // sets it; otherwise it keeps its value. Required.
  ON_3dPoint* base_point = nullptr;
  // The first prompt's default point (Enter acts as a click there); null: none.
  const ON_3dPoint* first_default_point = nullptr;
  // Prompt texts; null: the kind's texts in the interface language.
  const wchar_t* first_prompt = nullptr;
  const wchar_t* second_prompt = nullptr;
  // Adds the caller's options (toggles) to a prompt each time it is built,
  // first and second prompt alike. Toggle values are written through the
  // pointers the caller gave the getter.
  std::function<void(CRhinoGet& getter, bool second_prompt)> add_options;
  // Told when an option was chosen, before the prompt is built again.
  std::function<void(const CRhinoGet& getter, bool second_prompt)> option_chosen;
  // Runs each time the second prompt is about to be built (after B is known).
  std::function<void()> before_second_prompt;
  // Builds the second prompt's preview getter for reference point B (a
  // class derived from CRhinoGetPoint with its own DynamicDraw). Null: a
  // plain CRhinoGetPoint. DragValueInput sets the prompt text and accepts
  // numbers (zero included) on it; the rest is the caller's.
  std::function<std::unique_ptr<CRhinoGetPoint>(const ON_3dPoint& B)> make_preview;
};

struct DragValue {
  // False when the first prompt was left with anything but a click, a
  // number or an option: the caller's step ends.
  bool complete = false;
  CRhinoGet::result first_result = CRhinoGet::no_result;  // how the first prompt ended
  double v = 0.0;        // drag value
  bool typed = false;    // v came from a typed number (either prompt)
  bool clicked = false;  // v came from a click at the second prompt
};

// First prompt: a point getter that also takes numbers (zero included).
// A number gives v = TypedToDrag(t); a click sets B and gives v = 0. When
// v = 0 the second prompt follows: the preview getter, again taking numbers;
// a number gives TypedToDrag(t), a click at P gives SignedDragDistance(B, P),
// anything else v = 0 (the step goes on).
DragValue DragValueInput(const DragValueRequest& request);

}  // namespace kit

#pragma GCC visibility pop
