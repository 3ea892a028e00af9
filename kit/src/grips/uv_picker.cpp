// The U/V direction picker.
#include "kit/grips/uv_picker.h"

#include <memory>

namespace kit {

const DirectionNames kFullWidthDirection = {L"ＵＶ方向", L"Ｕ方向", L"Ｖ方向"};
const DirectionNames kHalfWidthDirection = {L"UV方向", L"U方向", L"V方向"};
const DirectionNames kMixedWidthDirection = {L"UＶ方向", L"Ｕ方向", L"Ｖ方向"};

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
  DrawDirectionArrows(dp, surface, direction);
}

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
    if (picker.redraw_after_each)
      if (CRhinoDoc* doc = RhinoApp().ActiveDoc()) doc->Redraw();
    if (r != CRhinoGet::option) return r;
  }
}

}  // namespace kit
