// The U/V direction picker: a view prompt whose preview shows which way a
// surface's control-point rows run, with a toggle that flips the direction.
//
//   bool v = true;                                   // the command's direction, kept per run
//   kit::DirectionPicker picker;                     // "Confirm UV direction", full-width names
//   picker.japanese = kit::kHalfWidthDirection;      // the command's own local names
//   picker.redraw_after_each = true;
//   kit::PickDirection(picker, surface, &v);         // any end but an option goes on
//
// The preview draws, in the picker's colour, three iso curves of the chosen
// direction, taken at the minimum, middle and maximum of the other
// parameter, each with three arrows (start, middle, end, along the
// tangent): three curves and nine arrows, no text. A station whose iso
// curve the surface does not give draws nothing.
#pragma once

#include <vector>

#include "kit/grips/grip_frame.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The iso curves of one direction with their arrows (false U: iso curves
// along U at v = min, mid, max; true V: along V at u = min, mid, max) in the
// pipeline's object colour.
// Returns how many iso curves were drawn.
int DrawDirectionArrows(CRhinoDisplayPipeline& dp, const ON_Surface* surface, bool v_direction);

// The states of the three-state picker.
enum class PickerState { U = 0, V = 1, Both = 2 };

// The view getter of the picker. It borrows the surface and copies the
// direction; it lives for one GetView. The two-state form draws the three
// curves and nine arrows of `direction`; the three-state form (constructed
// with a state) draws those of U or V, or for Both those of both directions
// (six curves, 18 arrows).
class CHalvikGetView : public CRhinoGetView {
 public:
  CHalvikGetView() = default;
  CHalvikGetView(const ON_Surface* surface, bool direction, const ON_Color& color = ON_Color(255, 255, 255))
      : direction(direction), surface(surface), color(color) {}
  CHalvikGetView(const ON_Surface* surface, PickerState state, const ON_Color& color = ON_Color(255, 255, 255))
      : direction(state == PickerState::V), surface(surface), color(color), three_state(true), state(state) {}
  ~CHalvikGetView() override = default;
  // Sets the object colour, then draws the curves and arrows of `direction` (of
  // `state` in the three-state form).
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) override;

  bool direction = false;              // false U, true V
  const ON_Surface* surface = nullptr;  // borrowed
  ON_Color color = ON_Color(255, 255, 255);
  bool three_state = false;
  PickerState state = PickerState::U;
};

// The three-state picker's prompt loop: a fresh getter with the current
// state for each prompt and the list option "Direction" (English values
// "U", "V", "Both"; in Japanese the script names "U_dir", "V_dir", "Both"
// shown as "Ｕ方向", "Ｖ方向", "ＵＶ両方向", the option shown as
// `japanese_option`). Choosing a value sets *state and asks again; a view
// click, Enter or Escape end it with the current state. Returns how the
// last prompt ended (never `option`).
CRhinoGet::result PickDirectionState(const TwoTexts& prompt, const wchar_t* japanese_option,
                                     const ON_Surface* surface, PickerState* state);

// Local (Japanese) names of the Direction toggle: option, U value, V value.
struct DirectionNames {
  const wchar_t* option;
  const wchar_t* u;
  const wchar_t* v;
};
extern const DirectionNames kFullWidthDirection;   // "ＵＶ方向", "Ｕ方向", "Ｖ方向"
extern const DirectionNames kHalfWidthDirection;   // "UV方向", "U方向", "V方向"
extern const DirectionNames kMixedWidthDirection;  // "UＶ方向" (half-width U), "Ｕ方向", "Ｖ方向"

// A further toggle on the picker prompt, bound to the caller's flag.
struct PickerToggle {
  TwoTexts name;  // English name; the local name in Japanese
  TwoTexts off;
  TwoTexts on;
  bool* value = nullptr;
};

// One command's picker: texts, names and what it does between prompts.
struct DirectionPicker {
  TwoTexts prompt = {L"Confirm UV direction", L"ＵＶ方向を確認"};
  DirectionNames japanese = kFullWidthDirection;
  // English values of the toggle; in English they are the local values too.
  const wchar_t* english_u = L"U";
  const wchar_t* english_v = L"V";
  std::vector<PickerToggle> extra;
  bool redraw_after_each = false;  // redraw the active document after each GetView
  ON_Color color = ON_Color(255, 255, 255);
};

// The picker loop: a fresh getter on the surface with the current direction
// for each prompt, the toggle "Direction" (off U, on V) and the extra
// toggles; an option rebuilds the getter and asks again; a view click,
// Enter or Escape end it with the current value. Returns how the last
// prompt ended (never `option`); *direction holds the choice.
CRhinoGet::result PickDirection(const DirectionPicker& picker, const ON_Surface* surface, bool* direction);

}  // namespace kit

#pragma GCC visibility pop
