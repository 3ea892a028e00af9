// Drianoril: marks each picked curve's centre and mean normal. A 1000-point
// analysis copy is sampled at 101 (open) or 100 (closed) parameters; the
// centre gets construction lines from the curve's ends, a normal line two
// units long and a point. An open copy's sample points are added too.
#include <memory>

#include "kit/grips/curve_centres.h"
#include "kit/shell/shell.h"
#include "kit/stones/circles.h"

class CCommandDrianoril : public kit::ShellCommand {
 public:
  CCommandDrianoril() : kit::ShellCommand("Drianoril") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Drianoril)

namespace {
constexpr int kAnalysisPoints = 1000;  // control points of the analysis copy
constexpr int kSamples = 100;          // parameter steps over the domain
}  // namespace

CRhinoCommand::result CCommandDrianoril::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::curve_object);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select curves to seek center point",
                      L"中心点を探す曲線を選択。コマンドヘルプは'H'キー。", 1, 0) != CRhinoGet::object)
    return CRhinoCommand::failure;

  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Curve* c = go.Object(i).Curve();
    if (!c) continue;
    const std::unique_ptr<ON_NurbsCurve> r(RhinoRebuildCurve(c, 3, kAnalysisPoints));
    if (!r) continue;
    const ON_Interval dom = r->Domain();
    const double step = dom.Length() / kSamples;

    ON_3dPoint centre;
    if (r->IsClosed()) {
      centre = kit::CurveSampleCentroid(*r, kit::CentroidForm::HundredSample);
      doc->AddCurveObject(ON_Line(c->PointAtStart(), centre));
    } else {
      ON_3dVector sum(0, 0, 0);
      for (int j = 0; j <= kSamples; j++) {
        const ON_3dPoint p = r->PointAt(dom.Min() + j * step);
        doc->AddPointObject(p);
        sum = sum + ON_3dVector(p);
      }
      centre = ON_3dPoint(sum.x / (kSamples + 1), sum.y / (kSamples + 1), sum.z / (kSamples + 1));
      doc->AddCurveObject(ON_Line(c->PointAtStart(), centre));
      doc->AddCurveObject(ON_Line(c->PointAtEnd(), centre));
    }

    const kit::MeanNormal mn = kit::CurveMeanNormal(*r);
    if (!mn.Usable(kit::NormalPolicy::All)) {
      doc->Redraw();
      return CRhinoCommand::cancel;
    }
    doc->AddCurveObject(ON_Line(centre + mn.normal, centre - mn.normal));
    doc->AddPointObject(centre);
    doc->Redraw();
  }
  return CRhinoCommand::success;
}
