// Control points fitted onto the ring-size cylinder (Chirageilt, Reirein).
#include "kit/grips/ring_fit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "kit/stones/circles.h"
#include "kit/grips/grip_frame.h"
#include "kit/rings/ring_size.h"

namespace kit {

namespace {

// Moves picked surface control points onto a cylinder sized from a ring size plus a flow distance,
// measured from the Y-axis segment used here. The command's name picks a member row. That row says
// whether the Open/Close option is offered and whether only points inside the widened radius move.
// Points whose first CV index is an owner's smallest or largest go to the ring size itself, and
// the others go to the widened wall. Every grip owner is then committed and the view redrawn.
const RingFitMember kMembers[] = {
    {"Chirageilt", true, true, L"ERROR!!!"},
    {"Reirein", false, false, L"エラー!!!"},
};

// The first index of a grip's first control point (-1 without one).
int FirstIndex(const CRhinoGripObject* grip) {
  ON_SimpleArray<ON_2dex> cvs;
  // Only the first CV index pair is read, and its i part is returned.
  return grip->GetCVIndices(cvs) > 0 ? cvs[0].i : -1;
}

// The smallest and the largest first index over all the owner's grips.
std::pair<int, int> EndRows(const CRhinoObject* owner) {
  ON_SimpleArray<CRhinoGripObject*> grips;
  owner->GetGrips(grips);
  // An owner with no indexed grips keeps (INT_MAX, INT_MIN), which no index can equal.
  std::pair<int, int> ends(INT_MAX, INT_MIN);
  for (const CRhinoGripObject* g : grips) {
    const int i = FirstIndex(g);
    if (i < 0) continue;
    ends.first = std::min(ends.first, i);
    ends.second = std::max(ends.second, i);
  }
  return ends;
}

// The axis segment from (0, 100, 0) to (0, -100, 0): its closest point.
ON_3dPoint AxisPoint(const ON_3dPoint& P) { return ON_3dPoint(0, std::max(-100.0, std::min(100.0, P.y)), 0); }

// The grip prompt with the member's options; false when it ended without
// grips.
bool PickGrips(const ShellCommand& command, const RingFitMember& member, CRhinoGetObject& go, bool* close,
               double* size, double* flow) {
  go.SetGeometryFilter(ON::grip_object);
  go.EnableReferenceObjectSelect(false);
  go.EnablePreSelect(false, true);
  go.AcceptString(true);
  const CRhinoGet::result r = AskObjects(
      go, command, L"Select surface control points to attach",
      L"リングサイズにアタッチさせるサーフェスコントロールポイントを選択。コマンドヘルプは'H'キー。", 1, 0,
      [&](CRhinoGetObject& g) {
        // RingType is offered only to members that ask for it. The close, size and flow values are
        // written back through the pointers.
        if (member.ring_type_option)
          g.AddCommandOptionToggle(CRhinoCommandOptionName(L"RingType", Text(L"RingType", L"リング先端のタイプ")),
                                   CRhinoCommandOptionValue(L"Open", Text(L"Open", L"オープン")),
                                   CRhinoCommandOptionValue(L"Close", Text(L"Close", L"クローズ")), *close, close);
        g.AddCommandOptionNumber(CRhinoCommandOptionName(L"RingSize", Text(L"RingSize", L"リングサイズ")), size,
                                 Text(L"Ring size", L"リングサイズを入力"));
        g.AddCommandOptionNumber(CRhinoCommandOptionName(L"FlowDistance", Text(L"FlowDistance",
                                                                               L"コントロールポイントとサーフェスの推定誤差")),
                                 flow, Text(L"Flow distance", L"コントロールポイントとサーフェスの推定誤差を入力"));
      });
  return r == CRhinoGet::object;
}

}  // namespace

const RingFitMember* FindRingFitMember(const char* name) {
  // A null name matches no member.
  for (const RingFitMember& m : kMembers)
    if (name && std::strcmp(m.name, name) == 0) return &m;
  return nullptr;
}

// Returns false when no closest point is found on the wall. Example: r=8, R=8.2 and S=(8.2, 1, 0)
// give on_axis (0, 1, 0) and a target of (8, 1, 0).
bool RingFitTarget(const ON_Surface& widened_wall, double r, double R, const ON_3dPoint& P, bool end_row,
                   ON_3dPoint* target) {
  ON_3dPoint S;
  if (!RingCylinderClosestPoint(widened_wall, P, &S)) return false;
  if (!end_row) {
    *target = S;
    return true;
  }
  // The ring size itself, on the same ray from the axis.
  const ON_3dPoint on_axis(0, S.y, 0);
  *target = on_axis + (S - on_axis) * (r / R);
  return true;
}

CRhinoCommand::result RunRingFit(const ShellCommand& command, const CRhinoCommandContext& context) {
  const RingFitMember* member = FindRingFitMember(command.Info().name);
  CRhinoDoc* doc = context.Document();
  if (!member || !doc) return CRhinoCommand::failure;
  double size = RingSizeFromInfoFile(12.0, RingInfoReadFailure(true));
  bool close = true;
  double flow = 0.2;

  CRhinoGetObject go;
  if (!PickGrips(command, *member, go, &close, &size, &flow)) return CRhinoCommand::failure;
  CRhinoXformObjectList list;
  if (list.AddObjects(go, true) < 1) return CRhinoCommand::nothing;
  if (list.GripOwnerCount() < 1) {
    RhinoApp().Print(L"%ls", member->no_owner_message);
    return CRhinoCommand::failure;
  }

  // The widened cylinder; both the ring size and the widened radius must be
  // real radii.
  const double r = RingSizeToRadius(size), R = r + flow;
  std::unique_ptr<ON_Brep> cylinder(RingSizeCylinder(size, flow));
  const ON_Surface* wall = cylinder ? RingCylinderWall(*cylinder) : nullptr;
  if (!wall || !(r > 0.0) || !std::isfinite(r)) {
    RhinoApp().Print(L"%ls", InvalidRingSizeMessage());
    return CRhinoCommand::failure;
  }

  std::map<const CRhinoObject*, std::pair<int, int>> end_rows;
  for (CRhinoGripObject* grip : list.m_grips) {
    const CRhinoObject* owner = grip->Owner();
    // End indices are computed once per owner and then cached in the map.
    if (!end_rows.count(owner)) end_rows[owner] = EndRows(owner);
    const int i = FirstIndex(grip);
    const bool end_row = i == end_rows[owner].first || i == end_rows[owner].second;
    const ON_3dPoint P = grip->Point().point;
    // For inside-only members, points at distance R or more from the axis stay where they are.
    if (member->inside_only && !(P.DistanceTo(AxisPoint(P)) < R)) continue;
    ON_3dPoint target;
    // The ring-size target is used for end rows when Close is on, or when the member has no
    // RingType option.
    if (!RingFitTarget(*wall, r, R, P, end_row && (close || !member->ring_type_option), &target)) continue;
    grip->MoveGrip(ON_Xform::TranslationTransformation(target - P));
  }

  CommitFlags flags = CommitFlagsOf(GripVariant::E);
  flags.redraws = 1;
  // Commit flags come from variant E with redraws set, and each grip owner is committed once.
  for (CRhinoObject* owner : list.m_grip_owners) GripOwnerCommit(*doc, owner, flags);
  doc->Redraw();
  return CRhinoCommand::success;
}

}  // namespace kit
