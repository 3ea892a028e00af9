// Plimuraith: one faceted round brilliant on a circle the user draws, its
// table on the side of the circle's normal.
#include <memory>

#include "kit/shell/shell.h"
#include "kit/stones/stone_placing.h"

class CCommandPlimuraith : public kit::ShellCommand {
 public:
  CCommandPlimuraith() : kit::ShellCommand("Plimuraith") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Plimuraith)

CRhinoCommand::result CCommandPlimuraith::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  ON_Circle circle;
  // Escape draws no circle: the command ends without a stone.
  if (kit::AskStoneCircle(L"Location of Diamond", L"ダイヤオブジェクトの中心点", circle) != CRhinoCommand::success)
    return CRhinoCommand::cancel;

  ON_Xform onto;
  onto.Rotation(ON_Plane(ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1)), circle.Plane());
  const ON_Xform scale = ON_Xform::ScaleTransformation(circle.Center(), circle.Diameter());
  std::unique_ptr<ON_Brep> stone(kit::RoundBrilliantModel(doc->AbsoluteTolerance()));
  if (stone && stone->Transform(onto) && stone->Transform(scale)) doc->AddBrepObject(*stone, nullptr, nullptr, false);
  doc->Redraw();
  return CRhinoCommand::success;
}
