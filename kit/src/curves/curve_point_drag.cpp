// Curve control points dragged over a base, moved or deleted pass by pass.
#include "kit/curves/curve_point_drag.h"

#include <memory>

#include "kit/grips/grip_swaps.h"

namespace kit {

namespace {

// All bits set. It is passed as the pattern of the rubber-band line from B to the cursor.
constexpr unsigned int kSolidPattern = 0xFFFFFFFF;

// A null owner counts as not a curve. One such owner makes CurvePointDragLoop fail the whole
// command.
bool IsCurveOwner(const CRhinoObject* owner) {
  return owner && dynamic_cast<const CRhinoCurveObject*>(owner) != nullptr;
}

// Only a typed "d" or "D" deletes the picked points. Any other string just puts them back.
bool IsDeleteKey(const ON_wString& typed) { return typed == L"d" || typed == L"D"; }

}  // namespace

// Records each picked grip's start position in the same order as m_list.m_grips. MovePicked pairs
// them by that shared index.
CHalvikGetPoint::CHalvikGetPoint(const ON_3dPoint& B, const CRhinoXformObjectList& list)
    : m_B(B), m_owner_count(list.GripOwnerCount()), m_grip_count(list.GripCount()), m_list(list) {
  for (const CRhinoGripObject* g : m_list.m_grips) m_picked_at.push_back(g->Point().point);
}

CHalvikGetPoint::~CHalvikGetPoint() = default;

// Every move starts from the recorded start positions, not the current ones, so calls never
// accumulate. A zero delta puts each grip back where it was picked.
void CHalvikGetPoint::MovePicked(const ON_3dVector& delta) {
  for (int k = 0; k < m_list.GripCount(); k++) m_list.m_grips[k]->MoveGrip(m_picked_at[(size_t)k] + delta);
}

// Moves the real grips by the cursor's offset from B. Each owner then builds a temporary object
// from its moved grips, and that object is drawn and freed within the same frame.
void CHalvikGetPoint::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& C) {
  dp.DrawPoint(C);
  dp.DrawLine(m_B, C, ON_Color(255, 255, 255), 0, kSolidPattern);
  MovePicked(C - m_B);
  for (CRhinoObject* owner : m_list.m_grip_owners) {
    if (!owner->m_grips) continue;
    std::unique_ptr<CRhinoObject> temp(owner->m_grips->NewObject());
    const CRhinoCurveObject* co = dynamic_cast<const CRhinoCurveObject*>(temp.get());
    if (co && co->Curve()) dp.DrawCurve(*co->Curve(), ON_Color::UnsetColor, 0, 0);
  }
}

// Each pass picks grips, refuses non-curve owners, asks for a point on the base, then moves,
// deletes or restores. The loop ends when the pick is cancelled or yields no grips. It returns
// failure only for a non-curve owner.
CRhinoCommand::result CurvePointDragLoop(CRhinoDoc& doc, const CurveDragBase& base, const CurveDragTexts& texts) {
  for (;;) {
    CRhinoGetObject go;
    go.SetCommandPrompt(texts.grip_prompt.Get());
    go.SetGeometryFilter(ON::grip_object);
    go.EnableAlreadySelectedObjectSelect(true);
    go.EnablePreSelect(false, true);
    // One or more grips; any non-object result ends the loop.
    if (go.GetObjects(1, 0) != CRhinoGet::object || go.CommandResult() != CRhinoCommand::success) break;
    CRhinoXformObjectList list;
    list.AddObjects(go, true);
    if (list.GripCount() < 1) break;
    for (const CRhinoObject* owner : list.m_grip_owners)
      if (!IsCurveOwner(owner)) {
        PrintText(texts.non_curve);
        return CRhinoCommand::failure;
      }

    // The drag offset is measured from the first picked grip, so that grip lands exactly on the
    // clicked point.
    const ON_3dPoint B = list.m_grips[0]->Point().point;
    CHalvikGetPoint gp(B, list);
    // A mesh base wins over a brep base; with neither, the point is unconstrained.
    if (base.mesh)
      gp.Constrain(*base.mesh, false);
    else if (base.brep)
      gp.Constrain(*base.brep, -1, -1, false);
    gp.AcceptString(true);
    gp.SetCommandPrompt(texts.point_prompt.Get());
    const CRhinoGet::result r = gp.GetPoint();

    // Every owner of the picked grips, rebuilt by `build`.
    auto rebuild = [&](auto build) {
      for (CRhinoObject* owner : list.m_grip_owners) RebuildOwnerAsNew(doc, owner, build(owner));
    };
    if (r == CRhinoGet::point) {
      // MovePicked recomputes from the start positions, so the last preview offset is replaced,
      // not added to.
      gp.MovePicked(gp.Point() - B);
      rebuild([](CRhinoObject* owner) { return owner->m_grips ? owner->m_grips->NewObject() : nullptr; });
    } else if (r == CRhinoGet::string && IsDeleteKey(gp.StringResult())) {
      // Grips go back to their start positions before the owners are rebuilt, so the remaining
      // points stay unmoved.
      gp.MovePicked(ON_3dVector(0, 0, 0));
      // One index list per owner, however many owners there are.
      std::vector<ON_SimpleArray<int>> gone(list.m_grip_owners.Count());
      // Grips are matched to owners by pointer. For example, two grips of owner 0 and one grip of
      // owner 1 give gone = {{i, j}, {k}}.
      for (const CRhinoGripObject* g : list.m_grips)
        for (int o = 0; o < list.m_grip_owners.Count(); o++)
          if (g->Owner() == list.m_grip_owners[o]) gone[(size_t)o].Append(g->GripIndex());
      for (int o = 0; o < list.m_grip_owners.Count(); o++) {
        CRhinoObject* owner = list.m_grip_owners[o];
        CRhinoObject* built = owner->m_grips ? owner->m_grips->NewObjectWithoutGrips(gone[(size_t)o]) : nullptr;
        RebuildOwnerAsNew(doc, owner, built);
      }
    } else if (r == CRhinoGet::string) {
      // Any other typed text cancels the move, and the next pass asks for grips again.
      gp.MovePicked(ON_3dVector(0, 0, 0));
    } else {
      // The preview's moves are dropped: each owner is put back as a copy.
      gp.MovePicked(ON_3dVector(0, 0, 0));
      rebuild([](CRhinoObject* owner) { return owner->Duplicate(); });
    }
    doc.Redraw();
  }
  return CRhinoCommand::success;
}

}  // namespace kit
