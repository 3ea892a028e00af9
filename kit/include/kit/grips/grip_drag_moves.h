// Grip drags towards a centre or a target: the picked control points of
// several objects (surfaces, polysurfaces, curves, morph controls, cages)
// move by one typed or dragged distance, each along a direction the member
// works out:
//
//   member       direction shared by     runs from         towards          IgnoereZ
//   Fikoklel     the grips of an owner   owner's centre    all grips' centre flatten, unitize
//   Triathogeim  nothing (each grip)     the grip          owner's centre    flatten, unitize
//   Fikligeith   the grips of an owner   owner's centre    target point      flatten, unitize
//   Tabreiskoum  nothing (each grip)     the grip          all grips' centre unitize, flatten
//   Triavuvel    nothing (each grip)     the grip          target point      unitize, flatten
//
// (an owner's centre is the centre of its picked grips). Flattening first
// keeps the full distance horizontally; flattening the unit direction moves
// a sloping grip less, and a grip right above or below its aim not at all. Three members refuse 100 owners or more and three
// print each owner's kind. The drag value v is in tenths of the move: a
// typed n gives v = 10 n, a drag the signed distance from the reference
// click; every grip moves 0.1 v.
#pragma once

#include <vector>

#include "kit/grips/grip_frame.h"

#pragma GCC visibility push(hidden)

namespace kit {

enum class GripDragAim { AllCentre, OwnerCentre, Target };

struct GripDragMember {
  const char* name;
  bool per_owner;         // one direction per owner, from its centre; else one per grip, from the grip
  GripDragAim aim;        // the point each grip is drawn towards (and the preview marks)
  bool flatten_first;     // IgnoereZ: z dropped before unitizing (else after)
  int owner_limit;        // that many owners or more are refused; 0: any number
  bool owner_kind_lines;  // "ObjectType is ..." for each owner
  const wchar_t* distance_format;  // printed after a click, with 0.1 v
  // The preview's red mark at the grip's new place; else where the last
  // frame left it (read just before the move).
  bool mark_after_move;
};
const GripDragMember* FindGripDragMember(const char* name);

// Each grip with its direction and aim, owner by owner in owner order.
struct GripDragPlan {
  std::vector<CRhinoGripObject*> grips;
  std::vector<ON_3dVector> directions;  // unit, flattened or zero
  std::vector<ON_3dPoint> aims;
};
// The plan from the picked locations of the grouped grips; `target` is used
// by the target members only.
GripDragPlan PlanGripDrag(const GripDragMember& member, const GripGroups& groups, bool ignore_z,
                          const ON_3dPoint& target);
// Every grip at its picked location moved by 0.1 v along its direction.
void MoveGripDrag(const GripDragPlan& plan, double v);

// The distance prompt's preview: the value next to the cursor, a line from
// the reference point, each grip's aim and red mark, and every owner
// rebuilt from its grips (breps and curves in white, a morph control's
// captives deformed; cages only by their points).
class CHalvikGetPoint_GripDrag : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint_GripDrag() override;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override;

  const GripDragMember* m_member = nullptr;
  GripDragPlan m_plan;
  std::vector<CRhinoObject*> m_owners;
  ON_3dPoint m_R;          // reference point
  double* m_v = nullptr;   // the command's drag value, written each frame
};

// The whole command of a member (found by the command's deliverable name).
CRhinoCommand::result RunGripDragMove(const ShellCommand& command, const CRhinoCommandContext& context);

}  // namespace kit

#pragma GCC visibility pop
