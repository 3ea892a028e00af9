// Kebicheim: dots of the distances from evenly spaced points of a curve to
// a reference surface or polysurface; the dot of the largest distance is
// left selected.
#include <vector>

#include "kit/shell/run_bounds.h"
#include "kit/shell/shell.h"
#include "kit/stones/circles.h"
#include "kit/transforms/drag.h"

class CCommandKebicheim : public kit::ShellCommand {
 public:
  CCommandKebicheim() : kit::ShellCommand("Kebicheim") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Kebicheim)

namespace {
constexpr int kDotLength = 8;        // characters of a distance dot
constexpr int kDefaultSamples = 100;
}  // namespace

CRhinoCommand::result CCommandKebicheim::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::curve_object);
  go.SetGeometryAttributeFilter(CRhinoGetObject::wire_curve);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select curve", L"曲線を選択。コマンドヘルプは'H'キー。", 1, 1) != CRhinoGet::object)
    return CRhinoCommand::failure;
  const ON_Curve* curve = go.Object(0).Curve();
  if (!curve) return CRhinoCommand::failure;

  CRhinoGetObject gr;
  gr.SetGeometryFilter(ON::surface_object | ON::polysrf_filter);
  gr.SetCommandPrompt(kit::Text(L"Select surface or polysurface", L"リファレンスとなるサーフェス、またはポリサーフェスを選択"));
  gr.GetObjects(1, 1);
  if (gr.CommandResult() != CRhinoCommand::success) return CRhinoCommand::failure;
  const CRhinoObjRef& ref = gr.Object(0);
  if (const CRhinoObject* obj = ref.Object()) const_cast<CRhinoObject*>(obj)->Select(false, true, true, false);
  const ON_Brep* brep = ref.Brep();
  if (!brep) return CRhinoCommand::failure;

  CRhinoGetInteger gi;
  gi.SetCommandPrompt(kit::Text(L"Number of sample points", L"サンプリングするポイント数"));
  gi.SetDefaultNumber(kDefaultSamples);
  gi.SetLowerLimit(1);
  kit::LimitTypedCount(gi);
  const CRhinoGet::result rc = gi.GetInteger();
  if (rc == CRhinoGet::cancel) return CRhinoCommand::cancel;
  if (rc != CRhinoGet::number) return CRhinoCommand::failure;
  const int n = gi.Number();

  // A closed curve's end is its start: sampled once. Every distance is
  // measured before the first dot is added, so Escape leaves no dot.
  const ON_Interval dom = curve->Domain();
  const int samples = curve->IsClosed() ? n : n + 1;
  struct Sample {
    ON_3dPoint at;
    double d;
  };
  std::vector<Sample> measured;
  kit::EscapeCheck escape;
  for (int i = 0; i < samples; i++) {
    if (escape.Pressed()) return escape.Cancelled();
    const ON_3dPoint p = curve->PointAt(dom.Min() + i * dom.Length() / n);
    ON_COMPONENT_INDEX ci;
    double s = 0.0, t = 0.0;
    ON_3dPoint q;
    if (!RhinoBrepClosestPoint(*brep, p, &ci, &s, &t, &q)) continue;
    measured.push_back({p, p.DistanceTo(q)});
  }
  double largest = 0.0;
  for (const Sample& m : measured) {
    CRhinoTextDot* dot = kit::AddTextDot(*doc, m.at, kit::FormatValueLabel(L"%f", m.d, kDotLength));
    if (dot && m.d > largest) {
      doc->UnselectAll();
      dot->Select(true, true, true, false);
      largest = m.d;
    }
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
