// Tavund: lays a straight line as long as the picked curve from a clicked
// start along world X, with cross marks along Y and Z at both ends, so the
// straightened length can be read off.
#include <array>
#include <memory>

#include "kit/curves/self_moves.h"
#include "kit/shell/shell.h"
#include "kit/transforms/drag.h"

class CCommandTavund : public kit::ShellCommand {
 public:
  CCommandTavund() : kit::ShellCommand("Tavund") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Tavund)

namespace {

// The length label: cut to 19 characters, 20 pixels right of and 25 below
// the cursor.
constexpr int kLengthLabelCut = 19;
constexpr double kLabelRight = 20.0, kLabelDown = 25.0;

}  // namespace

// The start preview: the curve's length next to the cursor and the five
// lines from the cursor.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    kit::CursorValueLabel(dp, P, kit::FormatValueLabel(L"curve length=%f", m_length, kLengthLabelCut), -kLabelDown,
                          L"System", -kLabelRight);
    for (const ON_Line& line : kit::StraightLengthLines(P, m_length, m_half_mark))
      dp.DrawLine(line.from, line.to, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
  }

  double m_length = 0.0;     // L
  double m_half_mark = 0.0;  // w
};

CRhinoCommand::result CCommandTavund::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  if (kit::AskForCurves(go, *this, kit::Text(L"Select a curve to straighten", L"真っ直ぐにする曲線を選択。コマンドヘルプは'H'キー。"),
                        1, 1) != CRhinoGet::object)
    return CRhinoCommand::failure;
  const ON_Curve* curve = go.Object(0).Curve();
  if (!curve) return CRhinoCommand::nothing;
  double length = 0.0;
  if (!curve->GetLength(&length, 1e-8)) return CRhinoCommand::failure;

  constexpr double kDefaultHalfMark = 3.0;
  double half_mark = kDefaultHalfMark;
  ON_3dPoint start;
  for (;;) {
    CHalvikGetPoint gp;
    gp.m_length = length;
    gp.m_half_mark = half_mark;
    gp.SetCommandPrompt(kit::Text(L"Start of line", L"スタート点をクリック"));
    gp.AddCommandOptionNumber(CRhinoCommandOptionName(L"SideLinesLength", kit::Text(L"SideLinesLength", L"補助ラインの長さ")),
                              &half_mark, kit::Text(L"Length of side lines", L"補助ラインの長さ"));
    const CRhinoGet::result r = gp.GetPoint();
    if (r == CRhinoGet::option) continue;
    if (r != CRhinoGet::point) return CRhinoCommand::failure;
    start = gp.Point();
    break;
  }
  for (const ON_Line& line : kit::StraightLengthLines(start, length, half_mark)) doc->AddCurveObject(line);
  doc->Redraw();
  return CRhinoCommand::success;
}
