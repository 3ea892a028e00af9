// Badialt: removes the kinks of curves of degree three or less by rebuilding
// every piece between corners with a count proportional to its length and
// pooling all control points into one uniform cubic, then reports the count
// and the largest deviation.
#include "kit/curves/kink_rebuild.h"
#include "kit/shell/shell.h"

class CCommandBadialt : public kit::ShellCommand {
 public:
  CCommandBadialt() : kit::ShellCommand("Badialt") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Badialt)

CRhinoCommand::result CCommandBadialt::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  kit::KinkSettings settings;
  settings.mode = kit::KinkMode::pooled;
  settings.point_count = 5;
  kit::KinkTexts texts;
  texts.curve_prompt = {L"Select curves degree of 3 and under to remove Kink",
                        L"Kinkを取り除く次数３以下の線を選択してください。コマンドヘルプは'H'キー。"};
  texts.no_kink = {L"Error!!! No Kink on curve to remove.", L"Error!!! この線には、取り除くべき、Kinkがありません。"};
  texts.point_count_name = {L"PointCount", L"CVPoints_count"};
  texts.point_count_local_ja = L"CVPoint数";
  texts.point_count_prompt = {L"PointCount", L"最も短い辺のCVPoint数を入力"};
  return kit::KinkSegmentRebuild(*this, *doc, settings, texts);
}
