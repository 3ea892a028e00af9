// Thiskegom: puts a crease along a whole control-point line: the lines on
// both sides of the line through one picked control point are pulled onto
// it, point by point, and the surface degree across the line is reported.
#include <vector>

#include "kit/grips/falloff.h"
#include "kit/shell/shell.h"
#include "kit/grips/uv_picker.h"

class CCommandThiskegom : public kit::ShellCommand {
 public:
  CCommandThiskegom() : kit::ShellCommand("Thiskegom") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Thiskegom)

CRhinoCommand::result CCommandThiskegom::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  // One control point of one surface.
  kit::GripPickRequest req = kit::GripPickRequest::Of(kit::GripVariant::E);
  req.prompt = {L"Select a surface control point",
                L"基準となるサーフェスのコントロールポイントをひとつだけ選択。コマンドヘルプは'H'キー。"};
  req.command = this;
  req.max_count = 1;
  req.end_with_getter_result = true;
  req.no_object_result = CRhinoCommand::failure;
  req.no_surface_result = CRhinoCommand::failure;
  kit::GripSelection sel;
  const kit::GripPickOutcome pick = kit::SingleSurfaceGripPick(req, sel);
  if (!pick.proceed) return pick.result;

  bool v_direction = false;
  kit::DirectionPicker picker;
  picker.prompt = {L"Confirm direction", L"コントロールポイントの列の向きを確認"};
  kit::PickDirection(picker, sel.work_surface, &v_direction);

  // The core line: V compares first indices, U second ones.
  const int compared = v_direction ? 0 : 1;
  const int other = 1 - compared;
  const int L = kit::GripIndex(sel.Grip(0), compared);
  RhinoApp().Print(kit::Text(L"Selected U or V direction is degree %d.\n",
                             L"このサーフェスの選択されたＵまたは、Ｖ方向は、次数%dです。\n"),
                   sel.work_surface->Degree(v_direction ? 0 : 1));

  const CRhinoObjectGrips* grips = sel.owner->m_grips;
  const int count = grips ? grips->GripCount() : 0;
  for (int a = 0; a < count; a++) {
    CRhinoGripObject* g = grips->Grip(a);
    if (!g || kit::GripIndex(g, compared) != L) continue;
    g->Select(true);
    const ON_3dPoint P = g->Point().point;
    const int at = kit::GripIndex(g, other);
    for (int b = 0; b < count; b++) {
      CRhinoGripObject* h = grips->Grip(b);
      const int line = kit::GripIndex(h, compared);
      if (!h || (line != L - 1 && line != L + 1) || kit::GripIndex(h, other) != at) continue;
      h->MoveGrip(P);
      h->Select(true);
    }
  }

  kit::GripOwnerCommit(*doc, sel.owner, kit::CommitFlagsOf(kit::GripVariant::E));
  doc->Redraw();
  return CRhinoCommand::success;
}
