// Control-point rows of one surface (or of a morph control's control
// surface) and the twist and scale commands that edit picked points row by
// row.
//
// A row of direction V is the set of grips sharing the first control-point
// index i, a row of U those sharing the second index j; a grip stands for
// the lowest control point it carries.
//
// A twist or scale command is data:
//
//   static double factor = 0.0;                 // lives while the plug-in is loaded
//   kit::RowEditCommand cmd = kit::RowEditCommand::Scale();
//   return kit::RunRowEdit(cmd, *this, *doc, &factor);
#pragma once

#include <functional>
#include <vector>

#include "kit/grips/grip_frame.h"
#include "kit/grips/uv_picker.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The row index of a grip: i for V, j for U; -1 for a grip without a
// control point.
int GripRowIndex(const CRhinoGripObject* grip, bool v_direction);

// The owner's grips in grip-list order.
std::vector<CRhinoGripObject*> OwnerGrips(const CRhinoObject* owner);

// Rows of an owner: n rows of R points, from the largest first and second
// indices over all its grips (n = imax + 1 for V, jmax + 1 for U).
struct RowCounts {
  int rows = 0;    // n
  int points = 0;  // R
};
RowCounts CountRows(const CRhinoObject* owner, bool v_direction);

// Row centres from the places where the grips were picked (their base
// points): row r is the sum over the owner's grips of index r divided by R,
// a seam point stored twice in the row taken once (and R one less).
std::vector<ON_3dPoint> RowCentresAtPick(const CRhinoObject* owner, bool v_direction, const RowCounts& counts);

// Distinct row indices of the grips in the order first met.
std::vector<int> DistinctRows(const std::vector<CRhinoGripObject*>& grips, bool v_direction);

// The owner's grips of the given row, in grip-list order.
std::vector<CRhinoGripObject*> RowGrips(const CRhinoObject* owner, int row, bool v_direction);

// Selects (persistently) every grip of the owner that shares a row with one
// of `grips`.
void SelectRowsOf(const CRhinoObject* owner, const std::vector<CRhinoGripObject*>& grips, bool v_direction);

// The value prompts of a row command: a first prompt that takes a number or
// a click (the base point), and a drag prompt run by a preview getter.
enum class ValueAnswer { Number, Point, Option, Other };
struct FirstValue {
  ValueAnswer answer = ValueAnswer::Other;
  double number = 0.0;
  ON_3dPoint point;
};
// A plain point getter with the prompt, the default number and number input;
// `add_options` (optional) adds toggles to it.
FirstValue AskFirstValue(const wchar_t* prompt, double default_number,
                         const std::function<void(CRhinoGetPoint&)>& add_options = nullptr);

// The twist and scale commands.
enum class RowEditKind { Twist, Scale };
struct RowEditCommand {
  static RowEditCommand Twist();  // Toufeimund's texts and rules
  static RowEditCommand Scale();  // Stiakifir's

  RowEditKind kind = RowEditKind::Twist;
  TwoTexts grip_prompt;
  DirectionPicker picker;
  TwoTexts select_all;                 // option name (English; local)
  TwoTexts first_prompt, drag_prompt;  // value prompts
  const wchar_t* click_report = L"";   // printed after a drag click, with the value
  const wchar_t* label = L"";          // preview label format
  int label_cut = 20;
};

// Passes of pick, direction (first pass), value and write-back until the
// grip prompt ends. `factor` is the scale command's remembered factor (it
// outlives the run); the twist command ignores it.
CRhinoCommand::result RunRowEdit(const RowEditCommand& cmd, const ShellCommand& command, CRhinoDoc& doc,
                                 double* factor);

}  // namespace kit

#pragma GCC visibility pop
