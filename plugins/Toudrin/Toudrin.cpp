// Toudrin: gives the picked surfaces, polysurfaces and meshes the Shaded
// display mode in the active view.
#include "kit/checks/display_modes.h"

class CCommandToudrin : public kit::ShellCommand {
 public:
  CCommandToudrin() : kit::ShellCommand("Toudrin") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Toudrin)

CRhinoCommand::result CCommandToudrin::RunCommand(const CRhinoCommandContext& context) {
  return kit::RunDisplayModeCommand(*this, context, L"Shaded", kit::ModeTargets::picked,
                                    L"Select surfaces or polysurfaces or meshes to set display mode Shaded",
                                    L"シェード表示する、サーフェス、ポリサーフェス、およびメッシュを選択。コマンドヘルプは'H'キー。");
}
