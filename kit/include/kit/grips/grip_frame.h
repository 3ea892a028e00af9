// The grip edit frame: the pick of control points (grips) with its owner
// checks, the work surface, saved grip positions, rows of a control net and
// the write-back of edited owners.
//
// A single-owner grip command reads:
//
//   kit::GripPickRequest req = kit::GripPickRequest::Of(kit::GripVariant::D);
//   req.prompt = {L"Select surface control points to move", L"移動させる..."};
//   req.command = this;                       // help key at the prompt
//   kit::GripSelection sel;
//   kit::GripPickOutcome pick = kit::SingleSurfaceGripPick(req, sel);
//   if (!pick.proceed) return pick.result;
//   ... move sel.list.m_grips with MoveGrip ...
//   kit::GripOwnerCommit(*doc, sel.owner, kit::CommitFlagsOf(kit::GripVariant::D));
//   return CRhinoCommand::success;
//
// The variants differ only in data (GripPickRequest::Of, CommitFlagsOf):
//
//   variant  count  help  owners accepted (messages)                 order        end of pick
//   A        1+     yes   morph control with a surface, brep          kind, count  failure
//   B        1+     no    as A (morph texts of B)                     kind, count  getter's result
//   C        1      yes   as B                                        kind, count  getter's result
//   D        1+     yes   morph control with a surface, brep          kind, count  failure
//                         (else the non-surface message)
//   E        1+     yes   any; no work surface ends without message   count        failure
//   F        1+     yes   morph control with a surface, brep whose    count, kind  getter's result
//                         first surface is valid (non-surface message)
//   G        1+     yes   surface (non-surface message)               count, kind  failure
//
// A morph-control owner's work surface is its rest surface; committing it
// replaces its captives (CaptiveObjectUpdate) before the control itself.
#pragma once

#include <vector>

#include "kit/shell/shell.h"

#pragma GCC visibility push(hidden)

namespace kit {

// A text in both interface languages.
struct TwoTexts {
  const wchar_t* english = L"";
  const wchar_t* japanese = L"";
  const wchar_t* Get() const { return Text(english, japanese); }
};

// The frame's messages.
extern const TwoTexts kPluralOwnersMessage;     // grips of several objects
extern const TwoTexts kNonSurfaceMessage;       // D, F, G
extern const TwoTexts kFailedSurfaceMessage;    // the owner could not be rebuilt
extern const wchar_t* const kNoOwnerMessage;    // several-owner pick without an owner
extern const wchar_t* const kOwnerLimitMessage;  // several-owner pick with too many owners

// The grip prompt: filter 0x4000, reference objects excluded unless told;
// with a command, typed text is taken and its help letter opens the help
// page, then the prompt is asked again. False when it ended without grips
// (the getter's result tells how). With options_ask_again, an option
// answer (the getter's own options) asks again too.
bool AskForGrips(CRhinoGetObject& go, const TwoTexts& prompt, const ShellCommand* command, int min_count,
                 int max_count, bool exclude_reference = true, bool options_ask_again = false);

enum class GripVariant { A, B, C, D, E, F, G };

enum class GripOwnerRule {
  MorphOrBrep,          // A, B, C: morph control with a valid surface, or brep
  SurfaceOnly,          // D: as A, one message for everything else
  Any,                  // E: no kind check
  MorphOrFirstSurface,  // F: morph control with a valid surface, or brep whose first surface is valid
  BrepOnly,             // G
};

// What a brep owner without a work surface (a polysurface) does.
enum class SurfacelessBrep {
  Accept,   // goes on without a work surface
  Nothing,  // ends the command with `no_surface_result`, no message
  Refuse,   // the variant's other-kind message, failure
};

struct GripPickRequest {
  // The variant's row; commands change the fields they differ in.
  static GripPickRequest Of(GripVariant v);

  GripVariant variant = GripVariant::D;
  TwoTexts prompt;
  // Help key at the grip prompt: typed text is taken and the command's
  // letter opens its help page (null: no typed text at the prompt).
  const ShellCommand* command = nullptr;
  int min_count = 1, max_count = 0;
  GripOwnerRule owner_rule = GripOwnerRule::SurfaceOnly;
  bool count_first = false;           // owner count before the kind check
  TwoTexts non_morph_message;         // a morph control without a valid surface (A, B, C)
  TwoTexts other_kind_message;        // any other refused owner
  bool end_with_getter_result = false;  // else an unfinished pick ends with failure
  CRhinoCommand::result no_object_result = CRhinoCommand::nothing;
  CRhinoCommand::result plural_result = CRhinoCommand::failure;
  SurfacelessBrep surfaceless_brep = SurfacelessBrep::Accept;
  CRhinoCommand::result no_surface_result = CRhinoCommand::nothing;
  bool exclude_reference_objects = true;
  // Repeating commands: from the second pass on the getter starts empty and
  // ignores grips that are still selected.
  bool repeat_pass = false;
  // The command's reference surface (B, Granath): the work surface.
  const ON_Surface* reference_surface = nullptr;
  // Keep the positions of all the owner's grips after the pick.
  bool save_positions = false;
  // Options added to the given getter change their values and ask again.
  bool options_ask_again = false;
};

// The result of a grip pick.
struct GripSelection {
  CRhinoXformObjectList list;               // grips in pick order, distinct owners
  CRhinoObject* owner = nullptr;            // the first owner
  const ON_Surface* work_surface = nullptr;
  ON_3dPointArray saved;                    // every grip of the owner, grip-list order
  int GripCount() const { return list.GripCount(); }
  CRhinoGripObject* Grip(int i) const { return list.m_grips[i]; }
};

struct GripPickOutcome {
  bool proceed = false;  // the selection is ready; otherwise end with `result`
  CRhinoCommand::result result = CRhinoCommand::failure;
};

// The one-owner pick, in the frame's order: getter, count, AddObjects, kind
// and count checks (order per variant), work surface, saved positions.
// `getter` (optional) is kept across passes by repeating commands.
GripPickOutcome SingleSurfaceGripPick(const GripPickRequest& req, GripSelection& sel,
                                      CRhinoGetObject* getter = nullptr);

// The several-owner pick: one or more grips; owners of the accepted kinds
// (brep, curve, morph control, cage) grouped in order of first appearance,
// grips of other owners left out. No owner: "Error!!!"; with a limit, that
// many owners or more: the limit message; both end with failure.
struct GripGroups {
  CRhinoXformObjectList list;
  std::vector<CRhinoObject*> owners;
  std::vector<std::vector<CRhinoGripObject*>> grips;  // per owner, pick order
};
GripPickOutcome MultiOwnerGripPick(const TwoTexts& prompt, const ShellCommand* command, int owner_limit,
                                   GripGroups& groups);

// The work surface of an owner: a brep's CRhinoObjRef surface (null for a
// polysurface), a morph control's rest surface.
const ON_Surface* GripWorkSurface(const CRhinoObject* owner);
bool IsMorphControl(const CRhinoObject* owner);
// The rest surface of a morph control (first of its pair), valid only for a
// surface control (a control curve's is empty); null for other owners.
const ON_Surface* MorphRestSurface(const CRhinoObject* owner);

// Saved positions of all the owner's grips, and putting them back (SetPoint).
ON_3dPointArray SaveGripPositions(const CRhinoObject* owner);
void RestoreGripPositions(const CRhinoObject* owner, const ON_3dPointArray& saved);

// The row of a grip: the owner's grips whose first control point shares its
// index of the other direction. dir 0: the row along U (same j); dir 1: along
// V (same i). In grip-list order, the grip itself included.
std::vector<CRhinoGripObject*> GripRow(const CRhinoGripObject* grip, int dir);

// Write-back of an edited owner.
struct CommitFlags {
  bool failure_message = true;     // "Failed to make surface.\n" when no object is built
  bool captives = true;            // CaptiveObjectUpdate for a morph-control owner
  // No object built: replace by a plain duplicate. Without it an owner that
  // is not written (no grips, nothing built) is skipped with no redraw.
  bool duplicate_fallback = true;
  int redraws = 2;                 // after a write; an owner without grips: one
  bool unselect_all = false;
};
CommitFlags CommitFlagsOf(GripVariant v);
// No grips object: a redraw only. Otherwise the owner's grips build the new
// object that replaces the owner (captives first for a morph control); when
// none is built (or the document refuses it) the plain duplicate replaces it,
// as the flags say. Returns whether a new object took the owner's place.
bool GripOwnerCommit(CRhinoDoc& doc, CRhinoObject* owner, const CommitFlags& flags);
// Replaces every object the morph control captures, in capture order, by
// the captive deformed under the control as its grips show it now; returns
// how many. When one cannot be deformed, or cannot be brought near the map
// (a jump in it), none is replaced, one line says so and -1 is returned
// (the commit then leaves the control as it was too). A captive the
// document refuses stays as it was and stays captured.
int CaptiveObjectUpdate(CRhinoDoc& doc, CRhinoObject* control);

// The reference surface of the commands that take normals from one
// ("Select reference surface"): exactly one surface, no pre-selection,
// reference objects excluded; typed text opens the command's help page and
// the prompt is asked again. Null when the prompt ended without a surface.
const CRhinoObject* PickReferenceSurface(const ShellCommand& command, const ON_Surface** surface);

// Locks an object for as long as it lives (unlocked however the command
// ends), or until Unlock.
class ScopedObjectLock {
 public:
  ScopedObjectLock(CRhinoDoc& doc, const CRhinoObject* obj);
  ~ScopedObjectLock() { Unlock(); }
  ScopedObjectLock(const ScopedObjectLock&) = delete;
  ScopedObjectLock& operator=(const ScopedObjectLock&) = delete;
  void Unlock();

 private:
  CRhinoDoc& m_doc;
  const CRhinoObject* m_obj;
  bool m_locked = false;
};

}  // namespace kit

#pragma GCC visibility pop
