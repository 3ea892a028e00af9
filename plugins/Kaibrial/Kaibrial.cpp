// Kaibrial: adds the ring-size circle of a typed size, stands a picked
// profile curve on the bottom of the circle, outside it, and adds copies
// evenly turned about the ring's axis (world Y), ready to loft into a band.
#include <cmath>
#include <memory>

#include "kit/stones/circles.h"
#include "kit/rings/ring_size.h"
#include "kit/shell/shell.h"

class CCommandKaibrial : public kit::ShellCommand {
 public:
  CCommandKaibrial() : kit::ShellCommand("Kaibrial") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Kaibrial)

CRhinoCommand::result CCommandKaibrial::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  // The ring size (a negative size is its absolute value).
  CRhinoGetNumber gn;
  gn.SetDefaultNumber(12.0);
  gn.AcceptString(true);
  if (kit::AskNumber(gn, *this, L"Ring size", L"リングサイズを入力。コマンドヘルプは'H'キー。") != CRhinoGet::number)
    return CRhinoCommand::cancel;
  const double radius = kit::RingSizeToRadius(std::fabs(gn.Number()));

  // The circle goes in first and stays, whatever follows.
  ON_NurbsCurve circle;
  if (!kit::RingSizeCircle(radius).GetNurbForm(circle)) return CRhinoCommand::failure;
  auto* circle_object = new CRhinoCurveObject();
  circle_object->SetCurve(circle);
  if (!doc->AddObject(circle_object)) {
    delete circle_object;
    return CRhinoCommand::failure;
  }
  doc->Redraw();

  // The profile, with the number of copies.
  int count = 6;
  const ON_Curve* profile = nullptr;
  for (;;) {
    CRhinoGetObject go;
    go.SetCommandPrompt(kit::Text(L"Select Profile curve to array", L"リング上に配置する断面線を選択"));
    go.SetGeometryFilter(ON::curve_object);
    go.AddCommandOptionInteger(RHCMDOPTNAME("NumberOfItems"), &count, kit::Text(L"Number of items", L"配置数"), 1,
                               100);
    const CRhinoGet::result r = go.GetObjects(1, 1);
    if (r == CRhinoGet::option) continue;
    if (r != CRhinoGet::object || go.ObjectCount() < 1 || !go.Object(0).Curve()) return CRhinoCommand::cancel;
    profile = go.Object(0).Curve();
    break;
  }

  // Stood on the bottom of the circle: the side at the smallest x touches
  // (0, 0, -r), mid-height on the ring's centre plane, reaching down.
  ON_BoundingBox box;
  if (!profile->GetTightBoundingBox(box)) return CRhinoCommand::failure;
  const ON_3dPoint C(box.m_min.x, (box.m_min.y + box.m_max.y) / 2, (box.m_min.z + box.m_max.z) / 2);
  std::unique_ptr<ON_Curve> placed(profile->DuplicateCurve());
  if (!placed) return CRhinoCommand::failure;
  placed->Rotate(ON_PI / 2, ON_3dVector(0, 1, 0), C);
  placed->Translate(ON_3dPoint(0, 0, -radius) - C);

  for (int i = 0; i < count; i++) {
    std::unique_ptr<ON_Curve> copy(placed->DuplicateCurve());
    copy->Rotate(360.0 / count * i * ON_PI / 180.0, ON_3dVector(0, 1, 0), ON_3dPoint(0, 0, 0));
    doc->AddCurveObject(*copy);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
