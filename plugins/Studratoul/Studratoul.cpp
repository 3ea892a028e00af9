// Studratoul: gives the picked surfaces, polysurfaces and meshes the Rendered
// display mode in the active view.
#include "kit/checks/display_modes.h"

class CCommandStudratoul : public kit::ShellCommand {
 public:
  CCommandStudratoul() : kit::ShellCommand("Studratoul") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Studratoul)

CRhinoCommand::result CCommandStudratoul::RunCommand(const CRhinoCommandContext& context) {
  return kit::RunDisplayModeCommand(*this, context, L"Rendered", kit::ModeTargets::picked,
                                    L"Select surfaces or polysurfaces or meshes to set display mode Rendered",
                                    L"レンダリング表示する、サーフェス、ポリサーフェス、およびメッシュを選択。コマンドヘルプは'H'キー。");
}
