// Nufiabround: adds a flattened copy of each picked curve: every control
// point projected onto the curve's mean plane through its sample centre,
// the knots and weights kept (a flat circle comes back as itself).
#include <memory>

#include "kit/curves/weighted_points.h"
#include "kit/grips/curve_centres.h"
#include "kit/shell/shell.h"
#include "kit/stones/circles.h"

class CCommandNufiabround : public kit::ShellCommand {
 public:
  CCommandNufiabround() : kit::ShellCommand("Nufiabround") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Nufiabround)

namespace {

constexpr double kReach = 1000.0;  // half length of the projection line

// The curve's control points projected along n onto the plane, each with
// its weight; null when the curve has no NURBS form.
std::unique_ptr<ON_NurbsCurve> Flattened(const ON_Curve& c, const ON_Plane& plane, const ON_3dVector& n) {
  ON_NurbsCurve nurbs;
  if (!c.GetNurbForm(nurbs, 0.0)) return nullptr;
  auto flat = std::make_unique<ON_NurbsCurve>(nurbs);
  for (int i = 0; i < nurbs.CVCount(); i++) {
    ON_3dPoint p;
    nurbs.GetCV(i, p);
    const ON_Line line(p - n * kReach, p + n * kReach);
    double t = 0.0;
    const ON_3dPoint q = ON_Intersect(line, plane, &t) ? line.PointAt(t) : p;
    if (!kit::MoveCV(*flat, i, q)) return nullptr;
  }
  return flat;
}

}  // namespace

CRhinoCommand::result CCommandNufiabround::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::curve_object);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select curves to flatten", L"フラットにする曲線を選択。コマンドヘルプは'H'キー。", 1,
                      0) != CRhinoGet::object)
    return CRhinoCommand::failure;

  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Curve* c = go.Object(i).Curve();
    if (!c) return CRhinoCommand::nothing;  // earlier copies stay
    const ON_3dPoint centre = kit::CurveSampleCentroid(*c, kit::CentroidForm::HundredSample);
    const kit::MeanNormal mn = kit::CurveMeanNormal(*c);
    if (!mn.Usable(kit::NormalPolicy::Any)) return CRhinoCommand::cancel;
    const ON_Plane plane(centre, -mn.normal);
    const std::unique_ptr<ON_NurbsCurve> flat = Flattened(*c, plane, mn.normal);
    if (flat) doc->AddCurveObject(*flat);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
