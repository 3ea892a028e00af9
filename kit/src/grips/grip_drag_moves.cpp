// Grip drags towards a centre or a target (Fikoklel, Triathogeim,
// Fikligeith, Tabreiskoum, Triavuvel).
#include "kit/grips/grip_drag_moves.h"

#include <cstring>
#include <memory>

#include "kit/transforms/drag.h"
#include "kit/grips/morph_controls.h"
#include "kit/grips/seam_twins.h"

namespace kit {

namespace {

// The step format ends the line, and the bare format does not.
const wchar_t* const kStepFormat = L"MovingDistance is %f\n";
const wchar_t* const kBareFormat = L"MovingDistance is %f";

// Looked up by command name through FindGripDragMember.
const GripDragMember kMembers[] = {
    {"Fikoklel", true, GripDragAim::AllCentre, true, 100, true, kStepFormat, true},
    {"Triathogeim", false, GripDragAim::OwnerCentre, true, 100, true, kStepFormat, false},
    {"Fikligeith", true, GripDragAim::Target, true, 100, false, kBareFormat, true},
    {"Tabreiskoum", false, GripDragAim::AllCentre, false, 0, true, kStepFormat, false},
    {"Triavuvel", false, GripDragAim::Target, false, 0, false, kBareFormat, false},
};

const ON_Color kWhite(255, 255, 255);
const ON_Color kRed(255, 0, 0);
constexpr int kMarkStyle = 100;

ON_3dPoint Centre(const std::vector<CRhinoGripObject*>& grips) {
  ON_3dPoint sum(0, 0, 0);
  for (const CRhinoGripObject* g : grips) sum += g->Point().point;
  // The mean point; an empty list gives the origin.
  return grips.empty() ? sum : sum / (double)grips.size();
}

// unit(v), with z dropped before or after; a zero vector stays zero.
ON_3dVector Direction(ON_3dVector v, bool ignore_z, bool flatten_first) {
  if (ignore_z && flatten_first) v.z = 0.0;
  if (!v.Unitize()) return ON_3dVector(0, 0, 0);
  if (ignore_z && !flatten_first) v.z = 0.0;
  return v;
}

void PrintOwnerKind(const CRhinoObject* owner) {
  const wchar_t* line = nullptr;
  // Only these four kinds print a line; any other owner prints nothing.
  switch ((unsigned int)owner->ObjectType()) {
    case ON::cage_object: line = L"ObjectType is cage_object\n"; break;
    case ON::brep_object: line = L"ObjectType is brep_object\n"; break;
    case ON::curve_object: line = L"ObjectType is curve_object\n"; break;
    case ON::morph_control_object: line = L"ObjectType is morph_control_object\n"; break;
    default: break;
  }
  if (line) RhinoApp().PrintText(ON_wString(line).ToUtf8());
}

CRhinoCommandOptionValue Value(const wchar_t* english, const wchar_t* japanese) {
  return CRhinoCommandOptionValue(english, Text(english, japanese));
}

// A point prompt with nothing else; false when it ended without a point.
bool AskPoint(const wchar_t* prompt, ON_3dPoint& point, bool* ignore_z = nullptr) {
  // The IgnoereZ toggle is shown only when a flag is passed. Toggling it re-prompts and keeps the
  // new value.
  for (;;) {
    CRhinoGetPoint gp;
    gp.SetCommandPrompt(prompt);
    if (ignore_z)
      gp.AddCommandOptionToggle(CRhinoCommandOptionName(L"IgnoereZ", Text(L"IgnoereZ", L"Ｚ方向を無視")),
                                Value(L"No", L"いいえ"), Value(L"Yes", L"はい"), *ignore_z, ignore_z);
    const CRhinoGet::result r = gp.GetPoint();
    if (r == CRhinoGet::option) continue;
    if (r != CRhinoGet::point) return false;
    point = gp.Point();
    return true;
  }
}

}  // namespace

const GripDragMember* FindGripDragMember(const char* name) {
  for (const GripDragMember& m : kMembers)
    if (name && std::strcmp(m.name, name) == 0) return &m;
  return nullptr;
}

GripDragPlan PlanGripDrag(const GripDragMember& member, const GripGroups& groups, bool ignore_z,
                          const ON_3dPoint& target) {
  GripDragPlan plan;
  // A seam point picked on both its twins counts once in the centres.
  std::vector<std::vector<CRhinoGripObject*>> once;
  std::vector<CRhinoGripObject*> all;
  // Each group is reduced to one grip per seam point. Only these grips enter the plan and the
  // centres.
  for (const std::vector<CRhinoGripObject*>& group : groups.grips) {
    once.push_back(OncePerSeamPoint(group));
    all.insert(all.end(), once.back().begin(), once.back().end());
  }
  const ON_3dPoint C = Centre(all);
  for (const std::vector<CRhinoGripObject*>& group : once) {
    const ON_3dPoint Cj = Centre(group);
    // AllCentre aims at the mean of every picked grip across all owners, OwnerCentre at the
    // group's own mean, and Target at the given point.
    const ON_3dPoint aim = member.aim == GripDragAim::AllCentre ? C : member.aim == GripDragAim::OwnerCentre ? Cj : target;
    const ON_3dVector shared = Direction(aim - Cj, ignore_z, member.flatten_first);
    for (CRhinoGripObject* g : group) {
      plan.grips.push_back(g);
      plan.aims.push_back(aim);
      // per_owner gives the whole group one direction, from its centre to the aim, so the group
      // slides together. Otherwise each grip heads for the aim on its own line.
      plan.directions.push_back(member.per_owner ? shared
                                                 : Direction(aim - g->Point().point, ignore_z, member.flatten_first));
    }
  }
  return plan;
}

void MoveGripDrag(const GripDragPlan& plan, double v) {
  for (size_t i = 0; i < plan.grips.size(); i++)
    plan.grips[i]->MoveGrip(ON_Xform::TranslationTransformation(plan.directions[i] * (v * 0.1)));
}

// ---------------------------------------------------------------- preview

CHalvikGetPoint_GripDrag::~CHalvikGetPoint_GripDrag() = default;

void CHalvikGetPoint_GripDrag::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) {
  const double v = SignedDragDistance(m_R, P);
  // The last frame's distance is written back, so the command can read it.
  if (m_v) *m_v = v;
  CursorValueLabel(dp, P, FormatValueLabel(L"moving factor %f", 0.1 * v, 20));
  dp.DrawLine(m_R, P, kWhite, 0, 0xFFFFFFFF);
  const bool after = m_member && m_member->mark_after_move;
  for (size_t i = 0; i < m_plan.grips.size(); i++) {
    CRhinoGripObject* g = m_plan.grips[i];
    const ON_3dPoint before = g->Point().point;
    g->MoveGrip(ON_Xform::TranslationTransformation(m_plan.directions[i] * (v * 0.1)));
    dp.DrawPoint(m_plan.aims[i]);
    // mark_after_move chooses whether the red mark sits at the moved position or at the position
    // before this frame's move.
    dp.DrawPoint(after ? g->Point().point : before, 3, kMarkStyle, kRed);
  }
  for (CRhinoObject* owner : m_owners) {
    if (!owner || !owner->m_grips) continue;
    std::unique_ptr<CRhinoObject> shape(owner->m_grips->NewObject());
    if (!shape) continue;
    switch ((unsigned int)shape->ObjectType()) {
      case ON::brep_object:
        if (const ON_Brep* b = ON_Brep::Cast(shape->Geometry())) dp.DrawBrep(*b, kWhite, 1);
        break;
      case ON::curve_object:
        if (const ON_Curve* c = ON_Curve::Cast(shape->Geometry())) dp.DrawCurve(*c, kWhite, 0, 0);
        break;
      case ON::morph_control_object:
        DrawCaptives(dp, owner, ON_Color::UnsetColor);
        break;
      // The existing comment covers the default case.
      default:  // a cage shows only its points
        break;
    }
  }
}

// ---------------------------------------------------------------- command

CRhinoCommand::result RunGripDragMove(const ShellCommand& command, const CRhinoCommandContext& context) {
  const GripDragMember* member = FindGripDragMember(command.Info().name);
  CRhinoDoc* doc = context.Document();
  if (!member || !doc) return CRhinoCommand::failure;
  double v = 0.0;
  bool ignore_z = false;

  GripGroups groups;
  const GripPickOutcome pick =
      MultiOwnerGripPick({L"Select control points or cage control points to move",
                          L"移動させるコントロールポイント、またはケージ点を選択。コマンドヘルプは'H'キー。"},
                         &command, member->owner_limit, groups);
  if (!pick.proceed) return pick.result;
  if (member->owner_kind_lines)
    for (const CRhinoObject* owner : groups.owners) PrintOwnerKind(owner);

  ON_3dPoint T = ON_3dPoint::Origin;
  // The target is asked for only when the member aims at one. A cancel ends the command with
  // nothing done.
  if (member->aim == GripDragAim::Target &&
      !AskPoint(Text(L"Target point or input(x,y,z)", L"目的地点をクリック、または(x,y,z)で数値入力"), T))
    return CRhinoCommand::nothing;
  ON_3dPoint R = ON_3dPoint::Origin;
  if (!AskPoint(Text(L"Click on CPlan", L"CPlan上の適当なところをクリック"), R, &ignore_z))
    return CRhinoCommand::nothing;

  // The plan is made only after the IgnoereZ choice from the base-point prompt is known.
  const GripDragPlan plan = PlanGripDrag(*member, groups, ignore_z, T);
  {
    CHalvikGetPoint_GripDrag gp;
    gp.m_member = member;
    gp.m_plan = plan;
    gp.m_owners = groups.owners;
    gp.m_R = R;
    gp.m_v = &v;
    gp.SetCommandPrompt(Text(L"Moving distance or move mouse and click",
                             L"マウスを移動してクリック、または移動距離を入力してEnterキーを押してください"));
    gp.AcceptNumber(true, true);
    switch (gp.GetPoint()) {
      case CRhinoGet::number:
        // A typed distance is multiplied by ten to cancel the 0.1 factor in MoveGripDrag. Typing 2
        // gives v = 20 and a 2-unit move.
        v = 10.0 * gp.Number();
        break;
      case CRhinoGet::point:
        v = SignedDragDistance(R, gp.Point());
        // The printed distance is the one actually applied, 0.1·v.
        RhinoApp().Print(member->distance_format, 0.1 * v);
        break;
      default:
        v = 0.0;  // every owner is still rebuilt, unchanged
        break;
    }
  }

  MoveGripDrag(plan, v);
  CommitFlags flags;
  flags.redraws = 1;
  // Each owner is committed with a single redraw flag, and the document is redrawn once after all
  // of them.
  for (CRhinoObject* owner : groups.owners) GripOwnerCommit(*doc, owner, flags);
  doc->Redraw();
  return CRhinoCommand::success;
}

}  // namespace kit
