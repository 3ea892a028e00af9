// Grip moves along surface normals (Skashoveis, Granath, Gripouplen).
#include "kit/grips/grip_normal_moves.h"

#include <cstring>
#include <memory>

#include "kit/transforms/drag.h"
#include "kit/grips/morph_controls.h"
#include "kit/transforms/object_moves.h"

namespace kit {

namespace {

// Maps a command name to its normal rule and the font for its preview label; FindGripNormalMember
// compares names exactly and gives null for a null or unknown name.
const GripNormalMember kMembers[] = {
    {"Skashoveis", GripNormalRule::MeanOfClosest, L"System"},
    {"Granath", GripNormalRule::ReferenceClosest, L"System"},
    {"Gripouplen", GripNormalRule::OwnParameters, L"Arial"},
};

const ON_Color kWhite(255, 255, 255);

}  // namespace

const GripNormalMember* FindGripNormalMember(const char* name) {
  for (const GripNormalMember& m : kMembers)
    if (name && std::strcmp(m.name, name) == 0) return &m;
  return nullptr;
}

// Returns one normal per grip, or an empty vector when there is no surface. MeanOfClosest gives
// every grip the same unit mean of the closest-point normals. ReferenceClosest gives each grip the
// unit normal at its own closest point, so at needs an entry for each grip. OwnParameters
// evaluates the normal at the grip's own surface parameters.
std::vector<ON_3dVector> GripNormals(GripNormalRule rule, const std::vector<CRhinoGripObject*>& grips,
                                     const std::vector<ON_3dPoint>& at, const ON_Surface* surface) {
  std::vector<ON_3dVector> out;
  if (!surface) return out;
  auto closest_normal = [&](const ON_3dPoint& p) {
    double s = 0, t = 0;
    // A failed closest-point search gives a zero vector, so that grip does not move.
    if (!surface->GetClosestPoint(p, &s, &t)) return ON_3dVector(0, 0, 0);
    return surface->NormalAt(s, t);
  };
  if (rule == GripNormalRule::MeanOfClosest) {
    ON_3dVector sum(0, 0, 0);
    for (const ON_3dPoint& p : at) sum += closest_normal(p);
    // For example, normals (0,0,1) and (0,0,-1) average to (0,0,0), and the zero-tolerance test
    // below turns that into no movement.
    if (!at.empty()) sum = sum / (double)at.size();
    // Opposite normals cancel: a mean no longer than the zero tolerance is
    // round-off with no direction, and nothing moves.
    if (!(sum.Length() > ON_ZERO_TOLERANCE) || !sum.Unitize()) sum = ON_3dVector(0, 0, 0);
    // Every grip gets the same vector.
    out.assign(grips.size(), sum);
    return out;
  }
  for (size_t i = 0; i < grips.size(); i++) {
    if (rule == GripNormalRule::ReferenceClosest) {
      ON_3dVector n = closest_normal(at[i]);
      if (!n.Unitize()) n = ON_3dVector(0, 0, 0);
      out.push_back(n);
    } else {
      double u = 0, v = 0;
      // A grip without surface parameters gets a zero normal; this normal is used as the surface
      // returns it, without being unitized here.
      out.push_back(grips[i]->GetSurfaceParameters(u, v) ? surface->NormalAt(u, v) : ON_3dVector(0, 0, 0));
    }
  }
  return out;
}

// Each grip moves by normal * d, so with unit normals d is the distance moved; if the sizes
// differ, nothing moves.
void MoveGripsAlongNormals(const std::vector<CRhinoGripObject*>& grips, const std::vector<ON_3dVector>& normals,
                           double d) {
  if (normals.size() != grips.size()) return;
  for (size_t i = 0; i < grips.size(); i++) grips[i]->MoveGrip(ON_Xform::TranslationTransformation(normals[i] * d));
}

// ---------------------------------------------------------------- preview

CHalvikGetPoint_GripNormal::~CHalvikGetPoint_GripNormal() { m_list.Empty(); }

// Takes d as the signed drag from m_R and writes it back through m_d, so the command sees the last
// previewed value. It then moves the listed grips along their normals and draws them, and draws a
// temporary object built from the owner's grips: a brep shape, plus the captives when the owner is
// a morph control.
void CHalvikGetPoint_GripNormal::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) {
  const double d = SignedDragDistance(m_R, P);
  if (m_d) *m_d = d;
  CursorValueLabel(dp, P, FormatValueLabel(L"moving factor %f", d, 20), 20.0, m_font);
  dp.DrawLine(m_R, P, kWhite, 0, 0xFFFFFFFF);
  if (!m_normals.empty()) {
    std::vector<CRhinoGripObject*> grips(m_list.m_grips.begin(), m_list.m_grips.end());
    MoveGripsAlongNormals(grips, m_normals, d);
    for (CRhinoGripObject* g : grips) dp.DrawPoint(g->Point().point);
  }
  if (!m_owner || !m_owner->m_grips) return;
  std::unique_ptr<CRhinoObject> shape(m_owner->m_grips->NewObject());
  if (!shape) return;
  if (shape->ObjectType() == ON::brep_object)
    if (const ON_Brep* b = ON_Brep::Cast(shape->Geometry())) dp.DrawBrep(*b, kWhite, 1);
  if (IsMorphControl(m_owner)) DrawCaptives(dp, m_owner, kWhite);
}

// ---------------------------------------------------------------- command

CRhinoCommand::result RunGripNormalMove(const ShellCommand& command, const CRhinoCommandContext& context) {
  // The rule comes from the running command's name; a name not in the table, or no document, ends
  // in failure.
  const GripNormalMember* member = FindGripNormalMember(command.Info().name);
  CRhinoDoc* doc = context.Document();
  if (!member || !doc) return CRhinoCommand::failure;
  double d = 0.0;

  // Granath: the reference surface, locked while the grips are picked.
  const ON_Surface* reference = nullptr;
  std::unique_ptr<ScopedObjectLock> lock;
  // The reference surface is picked and locked before the grips are picked, so that the grip pick
  // cannot select it.
  if (member->rule == GripNormalRule::ReferenceClosest) {
    const CRhinoObject* ref_object = PickReferenceSurface(command, &reference);
    if (!ref_object) return CRhinoCommand::failure;
    lock = std::make_unique<ScopedObjectLock>(*doc, ref_object);
  }

  GripPickRequest req = GripPickRequest::Of(GripVariant::D);
  // With a reference surface, an unanswered prompt ends with the getter's result and the normals
  // come from the reference surface instead of the owner's. No help command is given, so typed
  // strings are not accepted.
  if (lock) {
    req.prompt = {L"Select surface control points to move", L"移動させるコントロールポイントを選択"};
    req.end_with_getter_result = true;
    req.reference_surface = reference;
  } else {
    req.prompt = {L"Select surface control points to move",
                  L"移動させるコントロールポイントを選択。コマンドヘルプは'H'キー。"};
    req.command = &command;
    // A polysurface has no surface to follow: refused rather than rebuilt
    // unchanged with success.
    req.surfaceless_brep = SurfacelessBrep::Refuse;
  }
  GripSelection sel;
  const GripPickOutcome pick = SingleSurfaceGripPick(req, sel);
  // Unlocked right after the pick, whatever its outcome, before any early return.
  if (lock) lock->Unlock();
  if (!pick.proceed) return pick.result;

  const std::vector<CRhinoGripObject*> grips(sel.list.m_grips.begin(), sel.list.m_grips.end());
  std::vector<ON_3dPoint> at;
  // Start positions are taken before any move, and the normals are computed from them once; the
  // preview and the final move reuse these normals.
  for (CRhinoGripObject* g : grips) at.push_back(g->Point().point);
  const std::vector<ON_3dVector> normals = GripNormals(member->rule, grips, at, sel.work_surface);

  // Distance: typed as it is, or dragged from the reference point.
  ON_3dPoint R = ON_3dPoint::Origin;
  ValuePrompts prompts;
  prompts.first_prompt = FirstPromptText(DragKind::Distance);
  prompts.second_prompt = SecondPromptText(DragKind::Distance);
  prompts.reference = &R;
  // A typed 0 asks for a second point to drag the distance; any other typed number is used as the
  // distance.
  prompts.typed_needs_second = [](double typed) { return typed == 0.0; };
  // Each preview gets its own copy of the grip list, the owner and the normals, with B as the
  // point the drag distance is measured from.
  prompts.make_preview = [&](const ON_3dPoint& B) {
    auto gp = std::make_unique<CHalvikGetPoint_GripNormal>();
    gp->m_list = sel.list;
    gp->m_owner = sel.owner;
    gp->m_normals = normals;
    gp->m_R = B;
    gp->m_font = member->label_font;
    gp->m_d = &d;
    return std::unique_ptr<CRhinoGetPoint>(std::move(gp));
  };
  const ValueAnswer answer = AskValue(prompts);
  // Typed uses the number, Clicked uses the signed distance from R, SecondLeft moves by 0, and any
  // other stage ends the command with nothing.
  switch (answer.stage) {
    case ValueAnswer::Typed:
      d = answer.number;
      break;
    case ValueAnswer::Clicked:
      d = SignedDragDistance(R, answer.point);
      RhinoApp().Print(L"MovingDistance is %f", d);
      break;
    case ValueAnswer::SecondLeft:
      d = 0.0;
      break;
    default:
      return CRhinoCommand::nothing;
  }

  // The commit's result is not checked; the command reports success once the grips have moved.
  MoveGripsAlongNormals(grips, normals, d);
  GripOwnerCommit(*doc, sel.owner, CommitFlagsOf(GripVariant::D));
  return CRhinoCommand::success;
}

}  // namespace kit
