// Sichoudend: one smooth diamond shape (band, crown, flat table and a cone
// to the apex, joined) on a circle the user draws, its table on the side of
// the circle's normal.
#include <memory>

#include "kit/shell/shell.h"
#include "kit/stones/stone_placing.h"

class CCommandSichoudend : public kit::ShellCommand {
 public:
  CCommandSichoudend() : kit::ShellCommand("Sichoudend") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Sichoudend)

CRhinoCommand::result CCommandSichoudend::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  ON_Circle circle;
  // Escape draws no circle: the command ends without a stone.
  if (kit::AskStoneCircle(L"Location of diamond shape object", L"ダイヤシェープオブジェクトを作る基点をクリック",
                          circle) != CRhinoCommand::success)
    return CRhinoCommand::cancel;

  kit::DiamondBuild how = kit::DiamondBuild::failed;
  std::unique_ptr<ON_Brep> stone(kit::DiamondShapeModel::Joined(circle, doc->AbsoluteTolerance(), &how));
  if (how == kit::DiamondBuild::pieces_differ) return CRhinoCommand::failure;
  if (stone) doc->AddBrepObject(*stone, nullptr, nullptr, false);
  doc->Redraw();
  return CRhinoCommand::success;
}
