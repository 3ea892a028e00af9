// Klemougrind: gives every object except the picked (and selected) ones the
// Shaded display mode in the active view.
#include "kit/checks/display_modes.h"

class CCommandKlemougrind : public kit::ShellCommand {
 public:
  CCommandKlemougrind() : kit::ShellCommand("Klemougrind") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Klemougrind)

CRhinoCommand::result CCommandKlemougrind::RunCommand(const CRhinoCommandContext& context) {
  return kit::RunDisplayModeCommand(*this, context, L"Shaded", kit::ModeTargets::inverted,
                                    L"Select surfaces or polysurfaces or meshes not to set display mode Shaded",
                                    L"シェーディング表示の対象から除外する、サーフェス、ポリサーフェス、およびメッシュを選択。コマンドヘルプは'H'キー。");
}
