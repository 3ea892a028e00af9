// Draigogailt: moves the control-point rows of picked points along world Y,
// rows further away (by first index) less, up to a chosen number of rows.
// The edit repeats until the pick is ended.
#include <vector>

#include "kit/transforms/drag.h"
#include "kit/grips/falloff.h"
#include "kit/shell/shell.h"

class CCommandDraigogailt : public kit::ShellCommand {
 public:
  CCommandDraigogailt() : kit::ShellCommand("Draigogailt") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Draigogailt)

namespace {

const ON_Color kWhite(255, 255, 255);

// The distance of the last preview frame, and the base point of the last
// click (kept while the plug-in is loaded).
double g_distance = 0.0;
ON_3dPoint g_base = ON_3dPoint::Origin;

// The drag preview: the distance next to the cursor, a line from the base
// point and every grip of the reached rows where the move puts it.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    g_distance = kit::SignedDragDistance(m_base, P);
    kit::CursorValueLabel(dp, P, kit::FormatValueLabel(L"moving distance %f", g_distance, 20));
    dp.SetObjectColor(kWhite);
    dp.DrawLine(m_base, P, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
    for (CRhinoGripObject* g : kit::MoveRowsAlongY(m_picked, m_n, g_distance)) dp.DrawPoint(g->Point().point, 3, 0, kWhite);
  }

  std::vector<CRhinoGripObject*> m_picked;
  int m_n = 1;
  ON_3dPoint m_base;
};

}  // namespace

CRhinoCommand::result CCommandDraigogailt::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;  // one getter for the run: later picks start empty
  for (int pass = 0;; pass++) {
    g_distance = 0.0;

    // The core control points of one surface.
    kit::GripPickRequest req = kit::GripPickRequest::Of(kit::GripVariant::E);
    req.prompt = {L"Select core surface control points to move world-Y direction",
                  L"ワールド座標のＹ軸方向に移動させるコントロールポイント群の基準となるコントロールポイントを選択。"
                  L"コマンドヘルプは'H'キー。"};
    req.command = this;
    req.repeat_pass = pass > 0;
    kit::GripSelection sel;
    const kit::GripPickOutcome pick = kit::SingleSurfaceGripPick(req, sel, &go);
    if (!pick.proceed) return pick.result;
    const std::vector<CRhinoGripObject*> picked(sel.list.m_grips.begin(), sel.list.m_grips.end());

    // How many rows the move reaches, the core row included.
    CRhinoGetInteger gi;
    gi.SetCommandPrompt(kit::Text(L"What number,affect neighbor grips including core control points",
                                  L"選択したコントロールポイントも含めて何列目まで、周囲のコントロールポイントに影響を与えますか"));
    gi.SetDefaultNumber(1);
    gi.SetLowerLimit(1);
    gi.SetUpperLimit(100);
    const CRhinoGet::result rn = gi.GetInteger();
    if (rn == CRhinoGet::cancel) return CRhinoCommand::cancel;
    if (rn != CRhinoGet::number) return CRhinoCommand::failure;
    const int N = gi.Number();

    // The distance: typed, or dragged from the base point (a typed 0 drags
    // from the last click).
    double d = 0.0;
    CRhinoGetPoint gp;
    gp.SetCommandPrompt(kit::Text(L"Moving distance or click on CPlan",
                                  L"CPlan上の適当なところをクリック、数値入力する場合は移動距離を入力してEnterキーを押してください"));
    gp.AcceptNumber(true, true);
    const CRhinoGet::result r1 = gp.GetPoint();
    if (r1 == CRhinoGet::number) {
      d = gp.Number();
    } else if (r1 == CRhinoGet::point) {
      g_base = gp.Point();
    } else {
      return CRhinoCommand::nothing;
    }
    if (d == 0.0) {
      CHalvikGetPoint drag;
      drag.m_picked = picked;
      drag.m_n = N;
      drag.m_base = g_base;
      drag.SetCommandPrompt(kit::Text(L"Moving distance or move mouse and click",
                                      L"マウスを移動してクリック、数値入力する場合は移動距離を入力してEnterキーを押してください"));
      drag.AcceptNumber(true, true);
      const CRhinoGet::result r2 = drag.GetPoint();
      if (r2 == CRhinoGet::number) {
        d = drag.Number();
      } else if (r2 == CRhinoGet::point) {
        d = kit::SignedDragDistance(g_base, drag.Point());
        RhinoApp().Print(L"Moving distance is %f", d);
      } else {
        d = 0.0;
      }
    }

    kit::MoveRowsAlongY(picked, N, d);
    kit::GripOwnerCommit(*doc, sel.owner, kit::CommitFlagsOf(kit::GripVariant::E));
    doc->UnselectAll();
    doc->Redraw();
  }
}
