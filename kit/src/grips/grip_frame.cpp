// The grip edit frame: picks, owner checks, work surfaces, rows and the
// write-back of edited owners.
#include "kit/grips/grip_frame.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "kit/shell/help_prompt.h"

namespace kit {

// Printed by SingleSurfaceGripPick when the picked grips belong to more than one owner, and the
// pick then ends with the request's plural_result.
const TwoTexts kPluralOwnersMessage = {L"Error!!! Control points of plural object were selected.!!!",
                                       L"Error!!! ２つ以上のオブジェクトのコントロールポイントが選ばれています!!!"};
const TwoTexts kNonSurfaceMessage = {L"Error!!! Non-surface control points were selected.\n",
                                     L"Error!!! サーフェス以外のコントロールポイントが選ばれています。\n"};
const TwoTexts kFailedSurfaceMessage = {L"Failed to make surface.\n", L"サーフェスの生成に失敗しました。\n"};
// Printed by MultiOwnerGripPick when none of the picked grips has an owner of an accepted kind.
const wchar_t* const kNoOwnerMessage = L"Error!!!";
// Printed by MultiOwnerGripPick when the number of grouped owners reaches its owner_limit
// argument.
const wchar_t* const kOwnerLimitMessage = L"Error!!! Owner count of grips must be under 100.";

namespace {

// Variant A's refusal text for a morph control whose rest surface is not valid; B and C use
// kNonMorphTexts instead.
const TwoTexts kNonMorphCageTexts = {L"Error!!! Non-morph control points were selected.\n",
                                     L"Error!!! ケージコントロール以外のコントロールポイントが選ばれています。\n"};
const TwoTexts kNeitherCageTexts = {
    L"Error!!! Neither surface control nor morph control points were selected.\n",
    L"Error!!! サーフェスでもケージコントロールでもないコントロールポイントが選ばれています。\n"};
const TwoTexts kNonMorphTexts = {L"Error!!! Non-morph control points were selected.\n",
                                 L"Error!!! モーフコントロール以外のコントロールポイントが選ばれています。\n"};
const TwoTexts kNeitherTexts = {
    L"Error!!! Neither surface control nor morph control points were selected.\n",
    L"Error!!! サーフェスでもモーフコントロールでもないコントロールポイントが選ばれています。\n"};

// Prints the text as given, converted to UTF-8, with no formatting applied, so a '%' in it is
// printed unchanged.
void Say(const wchar_t* text) { RhinoApp().PrintText(ON_wString(text).ToUtf8()); }

// Both predicates accept null and return false for it, so callers can pass an unchecked owner or
// surface.
bool IsBrep(const CRhinoObject* o) { return o && o->ObjectType() == ON::brep_object; }

bool ValidSurface(const ON_Surface* s) { return s && s->IsValid(); }

}  // namespace

// Loops until the getter gives an answer other than a typed string or a repeated option. It
// returns true only for an object answer. Typed strings are accepted only when a command is given,
// and each one goes to that command's HelpKey before the prompt is shown again.
bool AskForGrips(CRhinoGetObject& go, const TwoTexts& prompt, const ShellCommand* command, int min_count,
                 int max_count, bool exclude_reference, bool options_ask_again) {
  go.SetCommandPrompt(prompt.Get());
  go.SetGeometryFilter(ON::grip_object);
  go.EnableReferenceObjectSelect(!exclude_reference);
  go.AcceptString(command != nullptr);
  for (;;) {
    const CRhinoGet::result r = go.GetObjects(min_count, max_count);
    if (r == CRhinoGet::string) {
      if (command) command->HelpKey(go.String());
      continue;
    }
    // Option answers ask again only when options_ask_again is set; otherwise an option ends the
    // prompt and returns false, like cancel.
    if (r == CRhinoGet::option && options_ask_again) continue;
    return r == CRhinoGet::object;
  }
}

// Maps a variant to its pick settings; any field a case does not set keeps the value of a
// default-constructed GripPickRequest.
GripPickRequest GripPickRequest::Of(GripVariant v) {
  GripPickRequest r;
  r.variant = v;
  switch (v) {
    case GripVariant::A:
      r.owner_rule = GripOwnerRule::MorphOrBrep;
      r.non_morph_message = kNonMorphCageTexts;
      r.other_kind_message = kNeitherCageTexts;
      r.surfaceless_brep = SurfacelessBrep::Nothing;
      break;
    case GripVariant::B:
    // B and C share every setting, and C additionally limits the pick to a single grip.
    case GripVariant::C:
      r.owner_rule = GripOwnerRule::MorphOrBrep;
      r.non_morph_message = kNonMorphTexts;
      r.other_kind_message = kNeitherTexts;
      r.end_with_getter_result = true;
      r.surfaceless_brep = SurfacelessBrep::Nothing;
      if (v == GripVariant::C) r.max_count = 1;
      break;
    // D refuses any owner that is neither a morph control with a valid rest surface nor a brep,
    // and leaves surfaceless_brep at its default.
    case GripVariant::D:
      r.owner_rule = GripOwnerRule::SurfaceOnly;
      r.other_kind_message = kNonSurfaceMessage;
      break;
    case GripVariant::E:
      r.owner_rule = GripOwnerRule::Any;
      r.surfaceless_brep = SurfacelessBrep::Nothing;
      break;
    // F checks for plural owners before the owner kind, and ends with the getter's own result when
    // the prompt is not answered with objects.
    case GripVariant::F:
      r.owner_rule = GripOwnerRule::MorphOrFirstSurface;
      r.other_kind_message = kNonSurfaceMessage;
      r.count_first = true;
      r.end_with_getter_result = true;
      break;
    // G accepts only breps and refuses one without a surface with a message, instead of ending
    // quietly.
    case GripVariant::G:
      r.owner_rule = GripOwnerRule::BrepOnly;
      r.other_kind_message = kNonSurfaceMessage;
      r.count_first = true;
      r.surfaceless_brep = SurfacelessBrep::Refuse;
      break;
  }
  return r;
}

// Only C and E differ from the default flags: C prints no failure text and unselects everything
// afterwards, and E prints no failure text and leaves captive objects untouched.
CommitFlags CommitFlagsOf(GripVariant v) {
  CommitFlags f;
  if (v == GripVariant::C) {
    f.failure_message = false;
    f.unselect_all = true;
  } else if (v == GripVariant::E) {
    f.failure_message = false;
    f.captives = false;
  }
  return f;
}

// ---------------------------------------------------------------- owners

bool IsMorphControl(const CRhinoObject* owner) { return owner && owner->ObjectType() == ON::morph_control_object; }

// Returns the address of the control's rest surface, or null for anything that is not a morph
// control; callers test it with ValidSurface, because a control curve leaves that surface empty.
const ON_Surface* MorphRestSurface(const CRhinoObject* owner) {
  const CRhinoMorphControl* control = CRhinoMorphControl::Cast(owner);
  const ON_MorphControl* mc = control ? control->Control() : nullptr;
  return mc ? &mc->m_surface[ON_MorphControl::rest] : nullptr;  // empty for a control curve
}

// A morph control gives its rest surface and a brep gives the surface its object reference yields,
// which can be null. Every other kind, and a null owner, gives null.
const ON_Surface* GripWorkSurface(const CRhinoObject* owner) {
  if (!owner) return nullptr;
  if (IsMorphControl(owner)) return MorphRestSurface(owner);
  if (IsBrep(owner)) return CRhinoObjRef(owner).Surface();
  return nullptr;
}

// ---------------------------------------------------------------- picks

GripPickOutcome SingleSurfaceGripPick(const GripPickRequest& req, GripSelection& sel, CRhinoGetObject* getter) {
  // A local getter is used when the caller passes none; a caller's getter keeps its state between
  // passes, which repeat_pass relies on.
  CRhinoGetObject local;
  CRhinoGetObject& go = getter ? *getter : local;
  // On a repeat pass the previous picks are cleared and preselection is turned off, so the user
  // must pick again.
  if (req.repeat_pass) {
    go.ClearObjects();
    go.EnablePreSelect(false, true);
  }
  // Cleared before asking, so every early return leaves an empty selection, with no owner and no
  // work surface.
  sel = GripSelection();
  // An unanswered prompt ends with the getter's command result (for example a cancel) when
  // end_with_getter_result is set, and with failure otherwise.
  if (!AskForGrips(go, req.prompt, req.command, req.min_count, req.max_count, req.exclude_reference_objects,
                   req.options_ask_again))
    return {false, req.end_with_getter_result ? go.CommandResult() : CRhinoCommand::failure};
  // Grips that add nothing to the list, or that have no owner, end with the request's
  // no_object_result and print no message.
  if (sel.list.AddObjects(go, true) < 1 || sel.list.GripOwnerCount() < 1) return {false, req.no_object_result};
  // Only the first owner is checked for its kind and used for the work surface and saved
  // positions; further owners only matter to the plural check.
  sel.owner = sel.list.m_grip_owners[0];
  CRhinoObject* owner = sel.owner;

  // True only for more than one owner, after printing the plural-owner message.
  auto plural = [&]() -> bool {
    if (sel.list.GripOwnerCount() <= 1) return false;
    Say(kPluralOwnersMessage.Get());
    return true;
  };
  // With count_first the plural check runs before the kind check; otherwise it runs last, so a
  // refused first owner prints its kind message instead.
  if (req.count_first && plural()) return {false, req.plural_result};

  // The kind of the first owner.
  const TwoTexts* refused = nullptr;
  // Set for a brep owner whose reference gives no surface; what follows is decided by
  // surfaceless_brep.
  bool surfaceless = false;
  switch (req.owner_rule) {
    case GripOwnerRule::MorphOrBrep:
    case GripOwnerRule::SurfaceOnly:
      // A morph control without a valid rest surface is refused: with non_morph_message under
      // MorphOrBrep and with other_kind_message under SurfaceOnly.
      if (IsMorphControl(owner)) {
        if (!ValidSurface(MorphRestSurface(owner)))
          refused = req.owner_rule == GripOwnerRule::MorphOrBrep ? &req.non_morph_message : &req.other_kind_message;
      } else if (IsBrep(owner)) {
        surfaceless = !CRhinoObjRef(owner).Surface();
      } else {
        refused = &req.other_kind_message;
      }
      break;
    case GripOwnerRule::Any:
      // Any refuses no kind of owner; only the surfaceless test applies.
      surfaceless = !CRhinoObjRef(owner).Surface();
      break;
    // Accepts a morph control with a valid rest surface, or a brep whose first face has a valid
    // surface, so a brep with several faces passes here when its first face is valid.
    case GripOwnerRule::MorphOrFirstSurface: {
      bool ok = IsMorphControl(owner) && ValidSurface(MorphRestSurface(owner));
      if (!ok && IsBrep(owner)) {
        const ON_Brep* b = ON_Brep::Cast(owner->Geometry());
        ok = b && b->FaceCount() > 0 && ValidSurface(b->Face(0)->SurfaceOf());
      }
      if (!ok) refused = &req.other_kind_message;
      break;
    }
    case GripOwnerRule::BrepOnly:
      if (!IsBrep(owner))
        refused = &req.other_kind_message;
      else
        surfaceless = !CRhinoObjRef(owner).Surface();
      break;
  }
  // Only an owner that has not been refused is handled here. Nothing ends quietly with
  // no_surface_result, Refuse turns it into a refusal, and any other setting lets the pick go on.
  if (!refused && surfaceless) {
    if (req.surfaceless_brep == SurfacelessBrep::Nothing) return {false, req.no_surface_result};
    if (req.surfaceless_brep == SurfacelessBrep::Refuse) refused = &req.other_kind_message;
  }
  if (refused) {
    Say(refused->Get());
    return {false, CRhinoCommand::failure};
  }

  // The request's reference surface, when given, wins over the owner's own. Under Any the object
  // reference's surface is used directly, and otherwise GripWorkSurface chooses it.
  sel.work_surface = req.reference_surface ? req.reference_surface
                     : req.owner_rule == GripOwnerRule::Any ? CRhinoObjRef(owner).Surface()
                                                           : GripWorkSurface(owner);
  // Positions are saved from the first owner before the late plural check, so they are filled in
  // even when that check then ends the pick.
  if (req.save_positions) sel.saved = SaveGripPositions(owner);
  if (!req.count_first && plural()) return {false, req.plural_result};
  return {true, CRhinoCommand::success};
}

// Groups the picked grips by owner into two parallel vectors: grips[i] holds the grips of
// owners[i], with owners in the order they are first met. Owners that are not breps, curves, morph
// controls or cages are skipped, and so are grips with no owner (type 0).
GripPickOutcome MultiOwnerGripPick(const TwoTexts& prompt, const ShellCommand* command, int owner_limit,
                                   GripGroups& groups) {
  groups = GripGroups();
  CRhinoGetObject go;
  // Asks for at least one grip, with no upper bound, and excludes reference objects.
  if (!AskForGrips(go, prompt, command, 1, 0, true)) return {false, CRhinoCommand::failure};
  if (groups.list.AddObjects(go, true) < 1) return {false, CRhinoCommand::nothing};
  for (CRhinoGripObject* g : groups.list.m_grips) {
    CRhinoObject* owner = g->Owner();
    const unsigned int type = owner ? (unsigned int)owner->ObjectType() : 0u;
    if (type != ON::brep_object && type != ON::curve_object && type != ON::morph_control_object &&
        type != ON::cage_object)
      continue;
    // Linear search, so each owner appears once; a new owner gets an empty grip vector at the same
    // index.
    auto at = std::find(groups.owners.begin(), groups.owners.end(), owner);
    if (at == groups.owners.end()) {
      groups.owners.push_back(owner);
      groups.grips.emplace_back();
      at = groups.owners.end() - 1;
    }
    groups.grips[(size_t)(at - groups.owners.begin())].push_back(g);
  }
  if (groups.owners.empty()) {
    Say(kNoOwnerMessage);
    return {false, CRhinoCommand::failure};
  }
  // An owner_limit of zero or less turns the check off. With a limit of 100, 99 owners pass and
  // 100 are refused.
  if (owner_limit > 0 && (int)groups.owners.size() >= owner_limit) {
    Say(kOwnerLimitMessage);
    return {false, CRhinoCommand::failure};
  }
  return {true, CRhinoCommand::success};
}

// ---------------------------------------------------------------- positions and rows

ON_3dPointArray SaveGripPositions(const CRhinoObject* owner) {
  // Positions follow the order the owner's GetGrips returns; an owner that is null gives an empty
  // array.
  ON_3dPointArray out;
  ON_SimpleArray<CRhinoGripObject*> grips;
  if (owner) owner->GetGrips(grips);
  for (CRhinoGripObject* g : grips) out.Append(g->Point().point);
  return out;
}

void RestoreGripPositions(const CRhinoObject* owner, const ON_3dPointArray& saved) {
  ON_SimpleArray<CRhinoGripObject*> grips;
  if (owner) owner->GetGrips(grips);
  // Pairs grips and saved points by index, so it depends on GetGrips keeping the same order. Extra
  // entries on either side are ignored, and a grip already at its saved point is not touched.
  for (int i = 0; i < grips.Count() && i < saved.Count(); i++)
    if (grips[i]->Point().point != saved[i]) grips[i]->SetPoint(saved[i]);
}

// Collects every grip of the same owner that shares the first CV index of the given grip: with dir
// 0 it keeps those with the same j, and otherwise those with the same i. For example, a grip at
// (2,3) with dir 0 gives every grip with j == 3, itself included. Grips without CV indices are
// skipped.
std::vector<CRhinoGripObject*> GripRow(const CRhinoGripObject* grip, int dir) {
  std::vector<CRhinoGripObject*> row;
  if (!grip || !grip->Owner()) return row;
  ON_SimpleArray<ON_2dex> cvs;
  if (grip->GetCVIndices(cvs) < 1) return row;
  const ON_2dex at = cvs[0];
  ON_SimpleArray<CRhinoGripObject*> grips;
  grip->Owner()->GetGrips(grips);
  for (CRhinoGripObject* g : grips) {
    if (g->GetCVIndices(cvs) < 1) continue;
    if (dir == 0 ? cvs[0].j == at.j : cvs[0].i == at.i) row.push_back(g);
  }
  return row;
}

// ---------------------------------------------------------------- write-back

int CaptiveObjectUpdate(CRhinoDoc& doc, CRhinoObject* control) {
  // Returns the number of captives replaced, 0 when the object is not a morph control, and -1 when
  // the edit is refused and nothing is replaced.
  const CRhinoMorphControl* mc = CRhinoMorphControl::Cast(control);
  if (!mc) return 0;
  ON_SimpleArray<const CRhinoObject*> captives;
  RhinoGetCaptiveObjects(mc, captives);
  // Every captive is deformed before any is put in, so that one that
  // cannot follow its control within the tolerance (cut to its finest, its
  // stray measured to within a few percent) leaves them all (and the
  // control) as they were.
  std::vector<std::pair<const CRhinoObject*, std::unique_ptr<CRhinoObject>>> updated;
  // With no captives worst stays 0, which passes the tolerance test, and the function returns 0.
  double worst = 0.0;
  for (const CRhinoObject* captive : captives) {
    if (!captive) continue;
    // A captive whose grips cannot be turned on, or that gives no new object, counts as infinitely
    // far off, so it refuses the whole edit.
    double stray = INFINITY;
    CRhinoObjectGrips* grips = RhinoTurnOnCaptiveGrips(mc, captive, &stray);
    std::unique_ptr<CRhinoObject> o(grips ? grips->NewObject() : nullptr);
    if (!o) stray = INFINITY;
    worst = std::max(worst, stray);
    updated.emplace_back(captive, std::move(o));
  }
  // Written as a negated <= so that a NaN stray is refused as well.
  if (!(worst <= RhinoCaptiveTolerance)) {
    // A finite worst case is printed with the tolerance and the distance; an infinite one, meaning
    // a captive that could not be deformed at all, gets the plain message.
    if (std::isfinite(worst))
      RhinoApp().Print(Text(L"A captive object cannot follow its control within %g (it would lie %.4g off): "
                            L"the edit is refused.\n",
                            L"ケージコントロールの変形に %g 以内で沿えないオブジェクトがあります（%.4g 離れます）。"
                            L"編集を取り消しました。\n"),
                       RhinoCaptiveTolerance, worst);
    else
      Say(Text(L"A captive object cannot be deformed by its control: the edit is refused.\n",
               L"ケージコントロールで変形できないオブジェクトがあります。編集を取り消しました。\n"));
    // The unique_ptrs in updated delete every deformed copy, so neither the document nor the
    // control is changed.
    return -1;
  }
  int n = 0;
  // A copy is released only when the document took it; a copy whose replace fails is deleted by
  // its unique_ptr and is not counted.
  for (auto& [captive, o] : updated)
    if (doc.ReplaceObject(CRhinoObjRef(captive), o.get(), false)) o.release(), n++;
  return n;
}

// Builds a new object from the owner's grips and puts it in place of the owner. For a morph
// control with flags.captives, the captives are updated first. Returns true only when the object
// built from the grips replaced the owner.
bool GripOwnerCommit(CRhinoDoc& doc, CRhinoObject* owner, const CommitFlags& flags) {
  if (!owner || !owner->m_grips) {
    // An owner without grips only triggers a redraw, and only when the duplicate fallback is on.
    if (flags.duplicate_fallback) doc.Redraw();
    return false;
  }
  const CRhinoObjRef ref(owner);
  bool replaced = false;
  // The new object is deleted on every path where the document did not take it.
  if (CRhinoObject* n = owner->m_grips->NewObject()) {
    // A captive that cannot follow refuses the edit: nothing is written.
    if (flags.captives && IsMorphControl(owner) && CaptiveObjectUpdate(doc, owner) < 0) {
      delete n;
      return false;
    }
    replaced = doc.ReplaceObject(ref, n, false);
    if (!replaced) delete n;
  }
  // With the fallback on, a duplicate of the owner is put in its place, and the failure text is
  // printed when failure_message is set. The function still returns false.
  if (!replaced) {
    if (!flags.duplicate_fallback) return false;  // skipped, as it was
    CRhinoObject* d = owner->Duplicate();
    if (d && !doc.ReplaceObject(ref, d, false)) delete d;
    if (flags.failure_message) Say(kFailedSurfaceMessage.Get());
  }
  // flags.redraws sets how many redraws run; zero or less gives none.
  for (int i = 0; i < flags.redraws; i++) doc.Redraw();
  if (flags.unselect_all) doc.UnselectAll();
  return replaced;
}

// ---------------------------------------------------------------- reference surface

const CRhinoObject* PickReferenceSurface(const ShellCommand& command, const ON_Surface** surface) {
  // Asks for exactly one surface, with no reference objects and no preselection. It returns the
  // picked object and writes the surface through the pointer, or returns null when the pick fails
  // or gives no surface.
  CRhinoGetObject go;
  go.SetCommandPrompt(Text(L"Select reference surface",
                           L"リファレンスとなるサーフェスを選択。コマンドヘルプは'H'キー。"));
  go.SetGeometryFilter(ON::surface_object);
  go.EnableReferenceObjectSelect(false);
  go.EnablePreSelect(false, true);
  if (!GetObjectsWithHelpKey(go, command, 1, 1) || go.ObjectCount() < 1) return nullptr;
  *surface = go.Object(0).Surface();
  return *surface ? go.Object(0).Object() : nullptr;
}

// ---------------------------------------------------------------- locks

ScopedObjectLock::ScopedObjectLock(CRhinoDoc& doc, const CRhinoObject* obj) : m_doc(doc), m_obj(obj) {
  // Locks only an object that is not already locked, so Unlock never unlocks one that was locked
  // before.
  if (obj && !obj->IsLocked()) m_locked = doc.LockObject(CRhinoObjRef(obj));
}

// Unlock can be called more than once; only the first call after a lock taken here unlocks
// anything.
void ScopedObjectLock::Unlock() {
  if (!m_locked) return;
  m_locked = false;
  m_doc.UnlockObject(CRhinoObjRef(m_obj));
}

}  // namespace kit
