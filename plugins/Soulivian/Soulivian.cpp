// Soulivian: gives every object except the picked (and selected) ones the
// Rendered display mode in the active view.
#include "kit/checks/display_modes.h"

class CCommandSoulivian : public kit::ShellCommand {
 public:
  CCommandSoulivian() : kit::ShellCommand("Soulivian") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Soulivian)

CRhinoCommand::result CCommandSoulivian::RunCommand(const CRhinoCommandContext& context) {
  return kit::RunDisplayModeCommand(*this, context, L"Rendered", kit::ModeTargets::inverted,
                                    L"Select surfaces or polysurfaces or meshes not to set display mode Rendered",
                                    L"レンダリング表示の対象から除外する、サーフェス、ポリサーフェス、およびメッシュを選択。コマンドヘルプは'H'キー。");
}
