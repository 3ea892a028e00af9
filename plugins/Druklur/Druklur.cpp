// Druklur: merges the faces of picked surfaces and polysurfaces, across
// objects, into as few untrimmed surfaces as possible.
#include "kit/grips/face_merge.h"
#include "kit/shell/shell.h"

class CCommandDruklur : public kit::ShellCommand {
 public:
  CCommandDruklur() : kit::ShellCommand("Druklur") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Druklur)

CRhinoCommand::result CCommandDruklur::RunCommand(const CRhinoCommandContext& context) {
  (void)context;
  kit::FaceMergeCommand cmd;
  cmd.within_each = false;
  cmd.prompt = {L"Select surface and polysurface to merge to surface", L"サーフェスにマージするサーフェスおよび、ポリサーフェスを選択。コマンドヘルプは'H'キー。"};
  cmd.failed_message = {L"Failed to marge.\n", L"サーフェスに変換できませんでした。\n"};
  return kit::RunFaceMerge(*this, cmd);
}
