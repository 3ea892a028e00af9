// The attach loop: control points pulled onto a reference shape turn after
// turn.
//
// Each turn the member's turn step moves the worked grips towards the
// reference and gives R, the largest move it measured. R of turn j measures
// the object the turn worked on: the owner (or its working copy) in turn 0,
// the candidate built at the end of turn j - 1 afterwards. The loop then
//
//   R <= threshold, turn 0    the owner is already there: nothing changes,
//                             the member's already-attached result;
//   R <= threshold, later     the measured candidate is accepted; end;
//   R >  threshold, turn 0    the first candidate is built from the moves;
//   R >  R' (previous turn)   worse: the measured candidate is dropped; end;
//   R >  threshold, R <= R'   the measured candidate is accepted and the next
//                             one is built from its moves (equal R counts as
//                             no worse).
//
// Before each turn the Escape watcher is polled (its wait lets the host show
// the last report at once); Escape, or reaching the turn limit, drops the
// candidate not yet measured and ends. A candidate that cannot be built ends
// the loop too. At the end the last accepted candidate replaces the owner
// (same id, one undo record with the command); when none was accepted the
// owner stays as it was, its grips back where they were. Candidates never
// enter the document otherwise, and only the last accepted one is kept: at
// most two are alive at a time.
//
// A member reads:
//
//   class MyStep : public kit::AttachTurnStep {
//     double Turn(kit::AttachTurn& turn) override {
//       double R = 0;
//       for (CRhinoGripObject* g : turn.Grips()) { ... g->MoveGrip(move); R = max(R, |move|); }
//       return R;
//     }
//   };
//   MyStep step(reference);
//   kit::AttachOutcome out =
//       kit::AttachRevolutionLoop(*doc, sel.owner, sel.list.m_grips, step, kit::AttachLoopSettings::Surfaces());
//   return out.result;
#pragma once

#include "kit/grips/grip_frame.h"

#pragma GCC visibility push(hidden)

namespace kit {

class AttachLoopState;

// What the loop hands a turn step: the turn number, the worked object and
// its grips, and the work shape made from it for this turn.
class AttachTurn {
 public:
  int Number() const;                // j, from 0
  CRhinoDoc& Document() const;
  CRhinoObject* WorkedObject() const;  // owner, working copy or candidate
  // Surface members: the brep form of the worked object's surface and its
  // first surface (null for curve members).
  const ON_Brep* WorkBrep() const;
  const ON_Surface* WorkSurface() const;
  // Curve members: a copy of the worked object's curve (null for surface
  // members).
  const ON_Curve* WorkCurve() const;
  // The worked grips: the grips at the remembered grip-list indices, in the
  // order they were picked (all grips in grip-list order when every grip is
  // worked), and their indices. A seam twin of an earlier worked grip is
  // left out: it moves with that grip (OncePerSeamPoint).
  const ON_SimpleArray<CRhinoGripObject*>& Grips() const;
  const ON_SimpleArray<int>& GripIndices() const;
  // Every grip of the worked object, in grip-list order.
  const ON_SimpleArray<CRhinoGripObject*>& AllGrips() const;
  // From turn 1 on, a member may commit the moves made so far inside its
  // step: a new candidate is built from the worked grips, the candidate they
  // belong to is freed, and the worked grips, the full grip list and the
  // work shape are taken from the new candidate; the step goes on with
  // them. False in turn 0 (nothing to commit; nothing happens) and when no
  // candidate can be built: then the turn's moves are dropped and, when the
  // step returns, the loop ends with the failure message, keeping what was
  // accepted.
  bool CommitMoves();
  // A worked grip for which the member's rule found no target: it is not
  // moved. The loop counts them and, at the end, prints how many of the
  // kept shape's grips stayed.
  void Stayed();

 private:
  friend class AttachLoopState;
  explicit AttachTurn(AttachLoopState& state) : m_state(state) {}
  AttachLoopState& m_state;
};

// A member's move of one turn.
class AttachTurnStep {
 public:
  virtual ~AttachTurnStep() = default;
  // Moves the worked grips with CRhinoGripObject::MoveGrip and returns the
  // largest per-grip deviation it measured. A grip for which the member's
  // rule finds no target is not moved, adds its distance to the reference
  // where that can be measured and is told to the loop (AttachTurn::Stayed).
  virtual double Turn(AttachTurn& turn) = 0;
};

// The loop's texts. The turn report is a printf format taking the turn
// number (%d) and R (%f).
struct AttachTexts {
  TwoTexts report;
  TwoTexts worse;     // the measured candidate was worse than the one before
  TwoTexts cancel;    // Escape
  TwoTexts limit;     // the turn limit was reached
  TwoTexts failed;    // a candidate could not be built
  TwoTexts no_shape;  // the worked object has no surface (or no curve)
  TwoTexts stayed;    // printf format: how many grips found no target (%d)
};

// The suite's texts.
extern const TwoTexts kAttachReportWithEscape;  // "... %f Press Esc to cancel\n"
extern const TwoTexts kAttachReport;            // "... %f\n", no Escape hint
extern const TwoTexts kAttachWorseTurn;         // "Last revolution was canceled.\n"
extern const TwoTexts kAttachCancelled;         // "Command was canceled. \n"
extern const TwoTexts kAttachTurnLimit;         // "Stopped after 100 turns.\n"
extern const TwoTexts kFailedCurvesMessage;     // "Failed to make curves.\n"
extern const TwoTexts kAttachStayed;            // "Control points that found nothing to attach to ...: %d\n"
// The mesh offset builder's pair: its turn report and its worse-turn
// message (no line break).
extern const TwoTexts kOffsetBuilderReport;
extern const TwoTexts kOffsetBuilderWorseTurn;

// What turn 0 works on.
enum class AttachStart {
  OwnerGrips,   // the owner's own grips (turned on when they are off)
  WorkingCopy,  // the grips of a copy of the owner that never enters the document
};

// The shape each turn's step works against, made anew from the worked
// object every turn.
enum class AttachShape {
  Brep,   // brep form of the worked object's surface
  Curve,  // copy of the worked object's curve
};

struct AttachLoopSettings {
  // Surface members: the owner's picked grips, the work brep, the report
  // with the Escape hint, "Failed to make surface.\n".
  static AttachLoopSettings Surfaces();
  // Curve members: a working copy with all its grips, the work curve, the
  // report without the hint, "Failed to make curves.\n".
  static AttachLoopSettings Curves();

  AttachStart start = AttachStart::OwnerGrips;
  bool all_grips = false;  // every grip of the worked object, else the picked ones
  AttachShape shape = AttachShape::Brep;
  AttachTexts texts;
  bool escape_watch = true;
  CRhinoCommand::result attached_result = CRhinoCommand::failure;
  double threshold = 0.01;
  int turn_limit = 100;
  // Turn the replacing candidate's grips off once it is in the document.
  bool grips_off_after_replace = false;
  // Escape leaves the owner as it was, dropping the accepted candidates too.
  bool escape_keeps_owner = false;
};

// How the loop ended.
enum class AttachEnd {
  refused,    // no owner, no grips or no work shape: nothing ran
  attached,   // turn 0 within the threshold
  unreached,  // no worked grip found a target in turn 0: nothing changes, failure
  converged,  // a later turn within the threshold
  worse,      // a turn worse than the one before it
  escape,     // Escape before a turn
  limit,      // the turn limit
  failed,     // a candidate could not be built (or the document refused it)
};

struct AttachOutcome {
  CRhinoCommand::result result = CRhinoCommand::failure;
  AttachEnd end = AttachEnd::refused;
  int turns = 0;                         // turn reports printed
  int stayed = 0;                        // grips of the kept shape that found no target
  CRhinoObject* replacement = nullptr;  // the candidate that replaced the owner
};

// The loop, on `owner` (a document object). `picked` are the picked grips
// of the owner in pick order (their grip-list indices are remembered);
// unused when the settings work every grip.
//
// Results: the already-attached result of the settings; failure when no
// grip found a target in turn 0 (unreached); success when the
// loop ran its course (converged, worse, Escape, limit); failure when
// nothing ran or when a candidate could not be built and nothing had been
// accepted.
AttachOutcome AttachRevolutionLoop(CRhinoDoc& doc, CRhinoObject* owner, const ON_SimpleArray<CRhinoGripObject*>& picked,
                                   AttachTurnStep& step, const AttachLoopSettings& settings);

// The point of a list nearest to `to`: the first starts as nearest and a
// later one replaces it only when strictly nearer. False for an empty list.
bool NearestPoint(const ON_SimpleArray<ON_3dPoint>& points, const ON_3dPoint& to, ON_3dPoint& nearest);

}  // namespace kit

#pragma GCC visibility pop
