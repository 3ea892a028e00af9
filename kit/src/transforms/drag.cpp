// Two-click value input and the cursor value label.
#include "kit/transforms/drag.h"

#include <algorithm>
#include <cmath>

#include "kit/shell/shell.h"

namespace kit {

// Turns a click-and-drag or a typed number into one signed drag value for a transform step, and
// labels it at the cursor. DragValueInput asks for a first point or number. A typed number is
// converted with TypedToDrag and, if the result is nonzero, ends the input. Otherwise a second
// prompt is asked, and a click there gives SignedDragDistance from the base point. AppliedValue
// maps the drag value to the amount the transform uses, and the prompt and label helpers display
// it. Choosing an option re-asks the same prompt through the caller's callbacks.
double SignedDragDistance(const ON_3dPoint& B, const ON_3dPoint& P) {
  double d = ON_Line(B, P).Length();
  // The sign follows x when the points differ by more than 0.01 in x, and y otherwise; a point
  // left of or below the base is negative. For example, B = (0,0) and P = (-3,4) give -5.
  if (std::fabs(B.x - P.x) > 0.01) {
    if (B.x > P.x) d = -d;
  } else if (B.y > P.y) {
    d = -d;
  }
  return d;
}

double TypedToDrag(DragKind kind, double t) {
  switch (kind) {
    // Each case inverts AppliedValue, so a typed amount comes back unchanged. For example, typed
    // scale 1.5 gives v = 5, and 1 + 0.1 × 5 = 1.5.
    case DragKind::Scale: return 10.0 * t - 10.0;
    case DragKind::Angle: return 0.05 * t;
    case DragKind::Distance: return 10.0 * t;
    case DragKind::TenDegree: return 0.1 * t;
  }
  return 0.0;
}

double AppliedValue(DragKind kind, double v) {
  switch (kind) {
    // For example, v = 5 gives scale 1.5, Angle 100, Distance 0.5, or TenDegree 50.
    case DragKind::Scale: return 1.0 + 0.1 * v;
    case DragKind::Angle: return 20.0 * v;
    case DragKind::Distance: return 0.1 * v;
    case DragKind::TenDegree: return 10.0 * v;
  }
  return 0.0;
}

// v = -10 is the drag value for scale factor 0 (1 + 0.1 × -10), tested within 0.001.
bool ScaleFactorIsZero(double v) { return std::fabs(v + 10.0) <= 0.001; }

double FlooredScaleFactor(double v) {
  constexpr double kSmallestFactor = 0.01;
  // Without the floor, drags below -9.9 give factors under 0.01 or negative ones. For example, v =
  // -12 gives -0.2, which is raised to 0.01.
  return std::max(kSmallestFactor, 1.0 + 0.1 * v);
}

const wchar_t* FirstPromptText(DragKind kind) {
  switch (kind) {
    case DragKind::Scale:
      return Text(L"Scale factor or click on CPlan",
                  L"CPlan上の適当なところをクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください");
    case DragKind::Angle:
    case DragKind::TenDegree:
      return Text(L"Rotation angle or click on CPlan",
                  L"CPlan上の適当なところをクリック、数値入力する場合は回転角度を入力してEnterキーを押してください");
    case DragKind::Distance:
      return Text(L"Moving distance or click on CPlan",
                  L"CPlan上の適当なところをクリック、数値入力する場合は移動距離を入力してEnterキーを押してください");
  }
  return L"";
}

const wchar_t* SecondPromptText(DragKind kind) {
  switch (kind) {
    case DragKind::Scale:
      return Text(L"Scale factor or move mouse and click",
                  L"マウスを移動してクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください");
    case DragKind::Angle:
    case DragKind::TenDegree:
      return Text(L"Rotation angle or move mouse and click",
                  L"マウスを移動してクリック、数値入力する場合は回転角度を入力してEnterキーを押してください");
    case DragKind::Distance:
      return Text(L"Moving distance or move mouse and click",
                  L"マウスを移動してクリック、数値入力する場合は移動距離を入力してEnterキーを押してください");
  }
  return L"";
}

ON_wString FormatValueLabel(const wchar_t* format, double value, int cut) {
  ON_wString text;
  text.Format(format, value);
  // A negative cut keeps the whole text; otherwise the text is cut to its first cut characters.
  if (cut >= 0 && text.Length() > cut) text.SetLength(cut);
  return text;
}

ON_wString CursorValueText(DragKind kind, double v, int cut) {
  const wchar_t* format = L"";
  switch (kind) {
    case DragKind::Scale: format = L"scale factor %f"; break;
    case DragKind::Angle:
    case DragKind::TenDegree: format = L"rotation angle %f"; break;
    case DragKind::Distance: format = L"movingdistance %f"; break;
  }
  // The label shows the applied amount, not the raw drag value.
  return FormatValueLabel(format, AppliedValue(kind, v), cut);
}

ON_2dPoint CursorLabelPoint(const CRhinoViewport& vp, const ON_3dPoint& cursor, double up, double left) {
  ON_Xform world_to_screen;
  vp.GetXform(ON::world_cs, ON::screen_cs, world_to_screen);
  const ON_3dPoint s = world_to_screen * cursor;
  // The offsets are subtracted in screen coordinates, so positive up and left place the label
  // above and to the left of the cursor.
  return ON_2dPoint(s.x - left, s.y - up);
}

void CursorValueLabel(CRhinoDisplayPipeline& dp, const ON_3dPoint& cursor, const wchar_t* text, double up,
                      const wchar_t* font, double left) {
  dp.DrawString(text, ON_Color(255, 255, 255), CursorLabelPoint(dp.GetRhinoVP(), cursor, up, left), false, 24, font);
}

namespace {

// Builds and asks one prompt until it ends with something other than an
// option. Returns the getter that ended it.
template <class MakeGetter>
std::unique_ptr<CRhinoGetPoint> AskUntilNotOption(const DragValueRequest& req, bool second, MakeGetter make) {
  for (;;) {
    // Runs before every round of the second prompt, including rounds repeated after an option.
    if (second && req.before_second_prompt) req.before_second_prompt();
    // A fresh getter each round lets add_options reflect any state that option_chosen changed.
    std::unique_ptr<CRhinoGetPoint> gp = make();
    if (req.add_options) req.add_options(*gp, second);
    gp->GetPoint();
    if (gp->Result() != CRhinoGet::option) return gp;
    if (req.option_chosen) req.option_chosen(*gp, second);
  }
}

}  // namespace

DragValue DragValueInput(const DragValueRequest& req) {
  DragValue out;
  ON_3dPoint local_base = ON_3dPoint::Origin;
  // When the caller passes a base point, a first click writes the new base back into it.
  ON_3dPoint& B = req.base_point ? *req.base_point : local_base;

  // First prompt: a click sets B, a number gives v.
  std::unique_ptr<CRhinoGetPoint> first = AskUntilNotOption(req, false, [&] {
    auto gp = std::make_unique<CRhinoGetPoint>();
    gp->SetCommandPrompt(req.first_prompt ? req.first_prompt : FirstPromptText(req.kind));
    gp->AcceptNumber(true, true);
    if (req.first_default_point) gp->SetDefaultPoint(*req.first_default_point);
    return gp;
  });
  out.first_result = first->Result();
  if (out.first_result == CRhinoGet::number) {
    out.v = TypedToDrag(req.kind, first->Number());
    out.typed = true;
  } else if (out.first_result == CRhinoGet::point) {
    B = first->Point();
    out.v = 0.0;
  } else {
    // Cancel and other results leave complete false and v at 0.
    return out;  // the caller's step ends
  }
  out.complete = true;
  first.reset();
  // A click, or a typed number that maps to 0 (such as scale 1), goes on to the second prompt.
  if (out.v != 0.0) return out;

  // Second prompt: the caller's preview.
  out.typed = false;
  std::unique_ptr<CRhinoGetPoint> second = AskUntilNotOption(req, true, [&] {
    // The preview getter is given B, either set by the first click or left as the caller's point.
    std::unique_ptr<CRhinoGetPoint> gp = req.make_preview ? req.make_preview(B) : nullptr;
    if (!gp) gp = std::make_unique<CRhinoGetPoint>();
    gp->SetCommandPrompt(req.second_prompt ? req.second_prompt : SecondPromptText(req.kind));
    gp->AcceptNumber(true, true);
    return gp;
  });
  switch (second->Result()) {
    case CRhinoGet::number:
      out.v = TypedToDrag(req.kind, second->Number());
      out.typed = true;
      break;
    case CRhinoGet::point:
      out.v = SignedDragDistance(B, second->Point());
      out.clicked = true;
      break;
    default:
      out.v = 0.0;  // left: the step goes on unchanged
      break;
  }
  return out;
}

}  // namespace kit
