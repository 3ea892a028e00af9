// Daineisaith: smooths picked control points of a curve, or of a surface
// along its U or V rows: each point moves towards the middle between itself
// and the mean of its row neighbours, by a strength from 0 to 100 percent
// that is typed or shown on a vertical scale above the object. Passes repeat
// until the pick is ended.
#include <algorithm>
#include <memory>
#include <vector>

#include "kit/transforms/drag.h"
#include "kit/grips/falloff.h"
#include "kit/shell/shell.h"
#include "kit/grips/uv_picker.h"

class CCommandDaineisaith : public kit::ShellCommand {
 public:
  CCommandDaineisaith() : kit::ShellCommand("Daineisaith") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Daineisaith)

namespace {

const ON_Color kWhite(255, 255, 255);

// What the move of a grip depends on.
struct SmoothNet {
  const CRhinoObject* owner = nullptr;
  bool curve = false;
  bool v_direction = false;           // surfaces: rows along V share the first index
  bool closed[2] = {false, false};    // curve: closed[0]
  int imax = 0, jmax = 0;
};

// The scale line above the owner: from S at the top of its box, straight
// up by R, half the box diagonal.
struct ScaleLine {
  ON_3dPoint S;
  double R = 0.0;
  ON_Line line;
};

ScaleLine ScaleLineOf(const CRhinoObject* owner) {
  const ON_BoundingBox box = owner->BoundingBox();
  ScaleLine s;
  const ON_3dPoint C = box.Center();
  s.S = ON_3dPoint(C.x, C.y, box.m_max.z);
  s.R = box.m_min.DistanceTo(box.m_max) / 2.0;
  s.line = ON_Line(s.S, ON_3dPoint(C.x, C.y, box.m_max.z + s.R));
  return s;
}

double Ratio(const ScaleLine& s, const ON_3dPoint& P) {
  return s.R > 0.0 ? std::min(1.0, P.DistanceTo(s.S) / s.R) : 0.0;
}

SmoothNet NetOf(const CRhinoObject* owner, bool curve, const ON_Curve* c, const ON_Surface* srf, bool v_direction) {
  SmoothNet net;
  net.owner = owner;
  net.curve = curve;
  net.v_direction = v_direction;
  if (curve) {
    net.closed[0] = c->IsClosed();
  } else {
    ON_NurbsSurface ns;
    if (srf->GetNurbForm(ns)) {
      net.closed[0] = ns.IsClosed(0);
      net.closed[1] = ns.IsClosed(1);
    }
  }
  if (owner->m_grips)
    for (int k = 0; k < owner->m_grips->GripCount(); k++) {
      net.imax = std::max(net.imax, kit::GripIndex(owner->m_grips->Grip(k), 0));
      net.jmax = std::max(net.jmax, kit::GripIndex(owner->m_grips->Grip(k), 1));
    }
  return net;
}

// The move towards the middle between the grip and the mean A of its row
// neighbours: (A + P) / 2 - P. An end of an open row, or a grip with no
// neighbour at all, stays. The seam of a closed row stored twice moves with
// its twin (MoveGrip), so a closed row stays closed.
ON_3dVector SmoothMove(const CRhinoGripObject* grip, const SmoothNet& net) {
  // The row index and the index along the row, with its last value and
  // whether the row closes.
  const int row_component = net.curve ? -1 : (net.v_direction ? 0 : 1);
  const int along = net.curve ? 0 : 1 - row_component;
  const int at = kit::GripIndex(grip, along);
  const int last = along == 0 ? net.imax : net.jmax;
  const bool closed = net.closed[along];
  auto same_row = [&](const CRhinoGripObject* g) {
    return row_component < 0 || kit::GripIndex(g, row_component) == kit::GripIndex(grip, row_component);
  };

  std::vector<const CRhinoGripObject*> found;
  ON_SimpleArray<CRhinoGripObject*> near;
  grip->GetNeighborGrips(near, false);
  for (int n = 0; n < near.Count(); n++)
    if (near[n] && same_row(near[n])) found.push_back(near[n]);

  if (found.size() < 2 && (at == last || at == 0)) {
    if (!closed) return ON_3dVector::ZeroVector;
    // Across the seam: the neighbours as the closed row runs on, on both
    // sides. A seam stored twice is one point, so the neighbour beyond it is
    // the next distinct point, not the seam's own twin at the other end.
    found.clear();
    ON_SimpleArray<CRhinoGripObject*> round;
    grip->GetNeighborGrips(round, true);
    for (int n = 0; n < round.Count(); n++)
      if (round[n] && same_row(round[n])) found.push_back(round[n]);
  }
  if (found.empty()) return ON_3dVector::ZeroVector;
  ON_3dPoint A(0, 0, 0);
  for (const CRhinoGripObject* g : found) A += g->Point().point;
  A = A / (double)found.size();
  const ON_3dPoint P = grip->Point().point;
  return (A + P) / 2.0 - P;
}

// The strength preview: the percentage next to the cursor, the scale line
// from S to the cursor, and each picked point where the strength would put
// it (the grips themselves stay).
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    const double ratio = Ratio(m_scale, P);
    kit::CursorValueLabel(dp, P, kit::FormatValueLabel(L"moving distance ratio %f", 100.0 * ratio, 27));
    dp.SetObjectColor(kWhite);
    dp.DrawPoint(m_scale.S);
    dp.DrawPoint(P);
    dp.DrawLine(m_scale.S, P, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
    for (const CRhinoGripObject* g : m_picked)
      dp.DrawPoint(g->Point().point + ratio * SmoothMove(g, m_net), 3, 0, kWhite);
  }

  ScaleLine m_scale;
  SmoothNet m_net;
  std::vector<CRhinoGripObject*> m_picked;
};

}  // namespace

CRhinoCommand::result CCommandDaineisaith::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  bool v_direction = false;  // asked once, in the first surface pass
  int passes = 0;            // completed passes

  for (;;) {
    // The control points of one curve or surface.
    CRhinoGetObject go;
    if (!kit::AskForGrips(go, {L"Select surface control points to smooth", L"スムージングするコントロールポイントを選択"},
                          nullptr, 1, 0))
      return go.CommandResult();
    CRhinoXformObjectList list;
    if (list.AddObjects(go, true) < 1 || list.GripOwnerCount() < 1) return CRhinoCommand::nothing;
    if (list.GripOwnerCount() > 1) {
      RhinoApp().Print(L"%ls", kit::kPluralOwnersMessage.Get());
      return CRhinoCommand::failure;
    }
    CRhinoObject* owner = list.m_grip_owners[0];
    const bool curve = owner->ObjectType() == ON::curve_object;
    if (!curve && owner->ObjectType() != ON::brep_object) {
      // Other kinds: the pass is skipped. Their grips are let go, or the
      // next pass would take them again at once, without end.
      for (CRhinoGripObject* g : list.m_grips) g->Select(false);
      continue;
    }

    const CRhinoObjRef ref(owner);
    const ON_Curve* c = curve ? ref.Curve() : nullptr;
    const ON_Surface* srf = curve ? nullptr : ref.Surface();
    if (curve ? !(c && c->IsValid()) : !(srf && srf->IsValid())) return CRhinoCommand::failure;
    const ScaleLine scale = ScaleLineOf(owner);
    if (!curve && passes == 0) {
      kit::DirectionPicker picker;
      picker.prompt = {L"Confirm UV dir", L"ＵＶ方向を確認"};
      kit::PickDirection(picker, srf, &v_direction);
    }
    const SmoothNet net = NetOf(owner, curve, c, srf, v_direction);
    const std::vector<CRhinoGripObject*> picked(list.m_grips.begin(), list.m_grips.end());

    // The strength, typed in percent or clicked on the scale line.
    CHalvikGetPoint gp;
    gp.m_scale = scale;
    gp.m_net = net;
    gp.m_picked = picked;
    gp.SetCommandPrompt(kit::Text(L"Smoothing factor(0to100) or move mouse and click",
                                  L"マウスを移動してクリック、数値入力する場合はスムージングの強度を０から１００の間で入力してEnterキーを押してください"));
    gp.AcceptNumber(true, true);
    gp.Constrain(scale.line);
    double s = 0.0;
    const CRhinoGet::result r = gp.GetPoint();
    if (r == CRhinoGet::number)
      s = std::min(1.0, gp.Number() * 0.01);
    else if (r == CRhinoGet::point)
      s = Ratio(scale, gp.Point());
    else
      return CRhinoCommand::cancel;

    // Every move from the points as they stand, then the moves.
    std::vector<ON_3dVector> moves;
    for (const CRhinoGripObject* g : picked) moves.push_back(SmoothMove(g, net));
    for (size_t k = 0; k < picked.size(); k++)
      picked[k]->MoveGrip(ON_Xform::TranslationTransformation(s * moves[k]));

    kit::CommitFlags flags;
    flags.failure_message = false;
    const bool had_grips = owner->m_grips != nullptr;
    const ON_UUID id = owner->Id();
    if (!kit::GripOwnerCommit(*doc, owner, flags) && had_grips)
      RhinoApp().Print(L"%ls", curve ? kit::Text(L"Failed to make curves.\n", L"曲線の生成に失敗しました。\n")
                                     : kit::kFailedSurfaceMessage.Get());
    if (!curve && had_grips) {
      // The rebuilt surface (or the unchanged one) must stay one face.
      const CRhinoObject* now = doc->LookupObject(id);
      const ON_Geometry* g = now ? now->Geometry() : nullptr;
      std::unique_ptr<ON_Brep> form(g && g->HasBrepForm() ? g->BrepForm() : nullptr);
      if (form && form->FaceCount() > 1)
        RhinoApp().Print(L"%ls", kit::Text(L"Error!!! Surface was decomposed into polysurface.",
                                           L"Error!!!ポリサーフェスに分割されました。"));
    }
    // The smoothed points are let go (the rebuilt object has them selected),
    // so that the next pass asks for points again.
    if (const CRhinoObject* now = doc->LookupObject(id); now && now->m_grips)
      for (int i = 0; i < now->m_grips->GripCount(); i++)
        if (CRhinoGripObject* g = now->m_grips->Grip(i)) g->Select(false);
    doc->Redraw();
    passes++;
  }
}
