// Piadeind: removes the kinks of curves of degree three or less by keeping
// cubic pieces, rebuilding the others, joining them and spreading every
// interior triple knot by a small roundness; optionally the seam of a closed
// profile first goes to its left side at half height.
#include "kit/curves/kink_rebuild.h"
#include "kit/shell/shell.h"

class CCommandPiadeind : public kit::ShellCommand {
 public:
  CCommandPiadeind() : kit::ShellCommand("Piadeind") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Piadeind)

CRhinoCommand::result CCommandPiadeind::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  kit::KinkSettings settings;
  settings.mode = kit::KinkMode::spread;
  settings.point_count = 4;
  kit::KinkTexts texts;
  texts.curve_prompt = {L"Select curves degree of 3 and under to remove kink",
                        L"kinkを取り除く次数３以下の線を選択してください。。コマンドヘルプは'H'キー。"};
  texts.no_kink = {L"Error!!! No kink on curve to remove.", L"Error!!! この線には、取り除くべき、ｋｉｎｋがありません。"};
  texts.point_count_name = {L"PointCount", L"CVPoints_count"};
  texts.point_count_local_ja = L"CVPoint数";
  texts.point_count_prompt = {L"PointCount", L"一辺当たりのＣＶPoint数を入力"};
  return kit::KinkSegmentRebuild(*this, *doc, settings, texts);
}
