// Kluklishel: adds the inner circle of a typed ring size, centred on the
// origin, about world Y (an upright ring) or world Z (a ring lying flat).
#include <cmath>

#include "kit/stones/circles.h"
#include "kit/rings/ring_size.h"
#include "kit/shell/shell.h"

class CCommandKluklishel : public kit::ShellCommand {
 public:
  CCommandKluklishel() : kit::ShellCommand("Kluklishel") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Kluklishel)

CRhinoCommand::result CCommandKluklishel::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  bool world_z = false;

  // The ring size, with the axis toggle.
  CRhinoGetNumber gn;
  gn.AcceptString(true);
  const CRhinoGet::result r =
      kit::AskNumber(gn, *this, L"Ring size", L"リングサイズを入力。コマンドヘルプは'H'キー。", [&](CRhinoGetNumber& g) {
        g.AddCommandOptionToggle(RHCMDOPTNAME("Central_axis"), RHCMDOPTVALUE("World-Y"), RHCMDOPTVALUE("World-Z"),
                                 world_z, &world_z);
      });
  if (r != CRhinoGet::number) return CRhinoCommand::cancel;
  const double size = gn.Number();

  // A negative size gives the circle of its absolute value.
  const double radius = kit::RingSizeToRadius(std::fabs(size));
  const ON_Circle circle = world_z ? ON_Circle(ON_Plane::World_xy, radius) : kit::RingSizeCircle(radius);
  ON_NurbsCurve nc;
  if (!circle.GetNurbForm(nc)) return CRhinoCommand::failure;
  auto* obj = new CRhinoCurveObject();
  obj->SetCurve(nc);
  if (!doc->AddObject(obj)) {
    delete obj;
    return CRhinoCommand::failure;
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
