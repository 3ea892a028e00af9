// Kleitrux: a dot with each picked curve's length at the curve's start.
#include "kit/shell/shell.h"
#include "kit/stones/circles.h"
#include "kit/transforms/drag.h"

// Puts a text dot at the start point of each picked curve, showing its length formatted with %g
// into a label of kDotLength characters. A pick that yields no curve, or whose length cannot be
// computed, prints a message and is skipped, so the other curves still get their dots and the run
// still succeeds.
class CCommandKleitrux : public kit::ShellCommand {
 public:
  CCommandKleitrux() : kit::ShellCommand("Kleitrux") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Kleitrux)

namespace {
constexpr int kDotLength = 6;               // characters of a length dot
constexpr double kLengthTolerance = 1e-8;   // fractional tolerance of the length
}

CRhinoCommand::result CCommandKleitrux::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::curve_object);
  go.AcceptString(true);
  // Any result but picked objects, a typed string included, ends the command with failure.
  if (kit::AskObjects(go, *this, L"Select curves to display length", L"長さを表示する線を選択。コマンドヘルプは'H'キー。",
                      1, 0) != CRhinoGet::object)
    return CRhinoCommand::failure;

  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Curve* c = go.Object(i).Curve();
    double length = 0.0;
    if (!c || !c->GetLength(&length, kLengthTolerance)) {
      RhinoApp().Print("no Curve\n");
      continue;
    }
    kit::AddTextDot(*doc, c->PointAtStart(), kit::FormatValueLabel(L"%g", length, kDotLength));
  }
  // One redraw after all dots are added.
  doc->Redraw();
  return CRhinoCommand::success;
}
