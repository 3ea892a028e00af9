// Seizar: gives every object except the picked (and selected) ones the
// Wireframe display mode in the active view.
#include "kit/checks/display_modes.h"

class CCommandSeizar : public kit::ShellCommand {
 public:
  CCommandSeizar() : kit::ShellCommand("Seizar") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Seizar)

CRhinoCommand::result CCommandSeizar::RunCommand(const CRhinoCommandContext& context) {
  return kit::RunDisplayModeCommand(*this, context, L"Wireframe", kit::ModeTargets::inverted,
                                    L"Select surfaces or polysurfaces or meshes not to set display mode Wireframe",
                                    L"ワイヤーフレーム゛表示の対象から除外する、サーフェス、ポリサーフェス、およびメッシュを選択。コマンドヘルプは'H'キー。");
}
