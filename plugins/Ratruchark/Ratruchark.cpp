// Ratruchark: gives the picked surfaces, polysurfaces and meshes the Wireframe
// display mode in the active view.
#include "kit/checks/display_modes.h"

class CCommandRatruchark : public kit::ShellCommand {
 public:
  CCommandRatruchark() : kit::ShellCommand("Ratruchark") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Ratruchark)

CRhinoCommand::result CCommandRatruchark::RunCommand(const CRhinoCommandContext& context) {
  return kit::RunDisplayModeCommand(*this, context, L"Wireframe", kit::ModeTargets::picked,
                                    L"Select surfaces or polysurfaces or meshes to set display mode Wireframe",
                                    L"ワイヤーフレーム表示する、サーフェス、ポリサーフェス、およびメッシュを選択。コマンドヘルプは'H'キー。");
}
