// Tiaklaith: merges the faces of each picked polysurface among themselves
// into as few untrimmed surfaces as possible, in the polysurface's place.
#include "kit/grips/face_merge.h"
#include "kit/shell/shell.h"

class CCommandTiaklaith : public kit::ShellCommand {
 public:
  CCommandTiaklaith() : kit::ShellCommand("Tiaklaith") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Tiaklaith)

CRhinoCommand::result CCommandTiaklaith::RunCommand(const CRhinoCommandContext& context) {
  (void)context;
  kit::FaceMergeCommand cmd;
  cmd.within_each = true;
  cmd.prompt = {L"Select polysurface to merge to surface", L"サーフェス化するポリサーフェスを選択。コマンドヘルプは'H'キー。"};
  cmd.failed_message = {L"Failed to marge.\n", L"サーフェス変換できませんでした。\n"};
  return kit::RunFaceMerge(*this, cmd);
}
