// Brezounound: prints a curve's degree and knots, and marks the curve's
// point at each knot with a point and a dot holding the knot value.
#include "kit/shell/shell.h"
#include "kit/stones/circles.h"
#include "kit/transforms/drag.h"

class CCommandBrezounound : public kit::ShellCommand {
 public:
  CCommandBrezounound() : kit::ShellCommand("Brezounound") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Brezounound)

namespace {
constexpr int kDotLength = 6;  // characters of a knot dot
}

CRhinoCommand::result CCommandBrezounound::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::curve_object);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select curve to display knot information",
                      L"ノット情報等を表示する曲線を選択。コマンドヘルプは'H'キー。", 1, 1) != CRhinoGet::object)
    return CRhinoCommand::failure;
  const ON_Curve* c = go.Object(0).Curve();
  ON_NurbsCurve nurbs;
  if (!c || !c->GetNurbForm(nurbs, 0.0)) return CRhinoCommand::failure;

  RhinoApp().Print(kit::Text(L"Curve degree = %d:\n", L"曲線の次数 degree = %d:\n"), nurbs.Degree());
  for (int i = 0; i < nurbs.KnotCount(); i++) {
    const double k = nurbs.Knot(i);
    const ON_3dPoint p = nurbs.PointAt(k);
    doc->AddPointObject(p);
    RhinoApp().Print(kit::Text(L"Knot number%d = %f\n", L"ノット番号%d = %f\n"), i, k);
    kit::AddTextDot(*doc, p, kit::FormatValueLabel(L"%g", k, kDotLength));
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
