// Dradrialt: puts creases into a surface: for each picked control point, its
// two neighbours along the chosen direction (across a seam too) are pulled
// onto it, so that three control points of the row coincide.
#include <vector>

#include "kit/grips/falloff.h"
#include "kit/shell/shell.h"
#include "kit/grips/uv_picker.h"

class CCommandDradrialt : public kit::ShellCommand {
 public:
  CCommandDradrialt() : kit::ShellCommand("Dradrialt") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Dradrialt)

CRhinoCommand::result CCommandDradrialt::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  // The centre control points, of one surface.
  kit::GripPickRequest req = kit::GripPickRequest::Of(kit::GripVariant::E);
  req.prompt = {L"Select center control points",
                L"中心となるコントロールポイントを選択してください。コマンドヘルプは'H'キー。"};
  req.command = this;
  req.end_with_getter_result = true;
  req.exclude_reference_objects = false;
  req.count_first = true;
  kit::GripSelection sel;
  const kit::GripPickOutcome pick = kit::SingleSurfaceGripPick(req, sel);
  if (!pick.proceed) return pick.result;

  // The direction the crease line runs in: U pulls the neighbours with the
  // same first index, V those with the same second index.
  bool v_direction = false;
  kit::DirectionPicker picker;
  picker.prompt = {L"Confirm direction", L"コントロールポイントの列の向きを確認"};
  kit::PickDirection(picker, sel.work_surface, &v_direction);
  const int same = v_direction ? 1 : 0;

  for (int k = 0; k < sel.GripCount(); k++) {
    CRhinoGripObject* centre = sel.Grip(k);
    const ON_3dPoint P = centre->Point().point;
    const int index = kit::GripIndex(centre, same);
    ON_SimpleArray<CRhinoGripObject*> near;
    centre->GetNeighborGrips(near, true);
    for (int n = 0; n < near.Count(); n++) {
      CRhinoGripObject* g = near[n];
      if (!g || kit::GripIndex(g, same) != index) continue;
      g->MoveGrip(P);
      g->Select(true);
    }
  }

  kit::GripOwnerCommit(*doc, sel.owner, kit::CommitFlagsOf(kit::GripVariant::E));
  doc->Redraw();
  return CRhinoCommand::success;
}
