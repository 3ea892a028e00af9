// Skaivus: picked control points of one surface all set to the height of
// the highest of them, x and y kept.
#include <algorithm>

#include "kit/grips/grip_frame.h"

class CCommandSkaivus : public kit::ShellCommand {
 public:
  CCommandSkaivus() : kit::ShellCommand("Skaivus") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Skaivus)

CRhinoCommand::result CCommandSkaivus::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  // The pick is limited to grips of a single surface; when it does not proceed, the command
  // returns whatever result the pick reports.
  kit::GripPickRequest req = kit::GripPickRequest::Of(kit::GripVariant::G);
  req.prompt = {L"Select surface control points to align",
                L"ワールド座標で、高さを揃えるサーフェスのコントロールポイントを選択。コマンドヘルプは'H'キー。"};
  req.command = this;
  kit::GripSelection sel;
  const kit::GripPickOutcome pick = kit::SingleSurfaceGripPick(req, sel);
  if (!pick.proceed) return pick.result;

  // H is the largest z among the picked grips, seeded from grip 0 so the scan starts at 1. For z
  // values 2, 5 and 3, H is 5 and all three points move to z = 5 with x and y kept.
  double H = sel.Grip(0)->Point().point.z;
  for (int k = 1; k < sel.GripCount(); k++) H = std::max(H, sel.Grip(k)->Point().point.z);
  for (int k = 0; k < sel.GripCount(); k++) {
    const ON_3dPoint p = sel.Grip(k)->Point().point;
    sel.Grip(k)->MoveGrip(ON_3dPoint(p.x, p.y, H));
  }
  // The commit runs once, after every grip has moved, so the owner receives all the new heights
  // together.
  kit::CommitFlags flags;
  flags.failure_message = false;
  flags.redraws = 1;
  kit::GripOwnerCommit(*doc, sel.owner, flags);
  return CRhinoCommand::success;
}
