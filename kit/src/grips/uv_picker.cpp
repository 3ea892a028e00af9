// The U/V direction picker.
#include "kit/grips/uv_picker.h"

#include <memory>

namespace kit {

// Each set holds the option label and the U and V names; the three sets differ only in letter
// width.
const DirectionNames kFullWidthDirection = {L"ＵＶ方向", L"Ｕ方向", L"Ｖ方向"};
const DirectionNames kHalfWidthDirection = {L"UV方向", L"U方向", L"V方向"};
const DirectionNames kMixedWidthDirection = {L"UＶ方向", L"Ｕ方向", L"Ｖ方向"};

// Draws three iso curves of the chosen direction at the start, middle and end of the other
// parameter. Each curve gets arrows along its tangent at start, end and middle. It returns how
// many curves could be made, 0 for a null surface.
int DrawDirectionArrows(CRhinoDisplayPipeline& dp, const ON_Surface* surface, bool v_direction) {
  if (!surface) return 0;
  // V: curves along V (direction 1) at stations of the first parameter.
  const ON_Interval across = surface->Domain(v_direction ? 0 : 1);
  const int iso_dir = v_direction ? 1 : 0;
  const double stations[3] = {across.Min(), across.Mid(), across.Max()};
  int drawn = 0;
  for (double c : stations) {
    std::unique_ptr<ON_Curve> iso(surface->IsoCurve(iso_dir, c));
    if (!iso) continue;
    const ON_Interval d = iso->Domain();
    dp.DrawCurve(*iso);
    dp.DrawDirectionArrow(iso->PointAtStart(), iso->TangentAt(d.Min()));
    dp.DrawDirectionArrow(iso->PointAtEnd(), iso->TangentAt(d.Max()));
    dp.DrawDirectionArrow(iso->PointAt(d.Mid()), iso->TangentAt(d.Mid()));
    drawn++;
  }
  return drawn;
}

void CHalvikGetView::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) {
  (void)pt;
  dp.SetObjectColor(color);
  // Only a three-state view set to Both draws both families; otherwise it draws just the current
  // direction.
  if (three_state && state == PickerState::Both) {
    DrawDirectionArrows(dp, surface, false);
    DrawDirectionArrows(dp, surface, true);
    return;
  }
  DrawDirectionArrows(dp, surface, direction);
}

// Each option answer stores the chosen list index in `*state` when it lies in 0..2. The view is
// then rebuilt so the arrows follow. Any non-option result ends the loop and is returned.
CRhinoGet::result PickDirectionState(const TwoTexts& prompt, const wchar_t* japanese_option,
                                     const ON_Surface* surface, PickerState* state) {
  const bool japanese = IsJapanese();
  const CRhinoCommandOptionValue values[3] = {
      japanese ? CRhinoCommandOptionValue(L"U_dir", L"Ｕ方向") : CRhinoCommandOptionValue(L"U", L"U"),
      japanese ? CRhinoCommandOptionValue(L"V_dir", L"Ｖ方向") : CRhinoCommandOptionValue(L"V", L"V"),
      japanese ? CRhinoCommandOptionValue(L"Both", L"ＵＶ両方向") : CRhinoCommandOptionValue(L"Both", L"Both")};
  for (;;) {
    CHalvikGetView gv(surface, *state);
    gv.AddCommandOptionList(CRhinoCommandOptionName(L"Direction", japanese ? japanese_option : L"Direction"), 3,
                            values, (int)*state);
    gv.SetCommandPrompt(prompt.Get());
    const CRhinoGet::result r = gv.GetView();
    if (r != CRhinoGet::option) return r;
    const CRhinoCommandOption* o = gv.Option();
    if (o && o->m_list_option_current >= 0 && o->m_list_option_current < 3)
      *state = (PickerState)o->m_list_option_current;
  }
}

// The direction toggle and each extra toggle write into their own flags. Rebuilding the view after
// every option answer redraws the arrows for the new direction.
CRhinoGet::result PickDirection(const DirectionPicker& picker, const ON_Surface* surface, bool* direction) {
  for (;;) {
    CHalvikGetView gv(surface, *direction, picker.color);
    gv.AddCommandOptionToggle(
        CRhinoCommandOptionName(L"Direction", Text(L"Direction", picker.japanese.option)),
        CRhinoCommandOptionValue(picker.english_u, Text(picker.english_u, picker.japanese.u)),
        CRhinoCommandOptionValue(picker.english_v, Text(picker.english_v, picker.japanese.v)), *direction, direction);
    for (const PickerToggle& t : picker.extra)
      gv.AddCommandOptionToggle(CRhinoCommandOptionName(t.name.english, t.name.Get()),
                                CRhinoCommandOptionValue(t.off.english, t.off.Get()),
                                CRhinoCommandOptionValue(t.on.english, t.on.Get()), *t.value, t.value);
    gv.SetCommandPrompt(picker.prompt.Get());
    const CRhinoGet::result r = gv.GetView();
    // Redraws the active document after every answer when the picker asks for it.
    if (picker.redraw_after_each)
      if (CRhinoDoc* doc = RhinoApp().ActiveDoc()) doc->Redraw();
    if (r != CRhinoGet::option) return r;
  }
}

}  // namespace kit
