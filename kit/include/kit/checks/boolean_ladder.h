// Booleans that retry: a step whose boolean call fails, or gives a broken
// first piece, is tried again up to three more times with a fresh copy of the
// moving operand nudged by a small random vector (RandomNudge), then nudged
// and shrunk, then nudged and enlarged (RandomNudgeScale). The commands that
// run such steps change the document all at once, after the last step.
//
//   kit::NudgeSettings nudge;                       // MovingFactor, ScaleFactor
//   std::vector<std::unique_ptr<ON_Brep>> pieces;
//   if (!kit::BooleanRetryLadder(1, cutter, nudge, tol, kit::DifferenceCall(first), pieces)) ...
//   kit::CutterRun run = kit::SubtractCutters(base, cutters, nudge, tol);   // every cutter, all or nothing
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kit/shell/shell.h"
#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The two option values of the retrying commands.
struct NudgeSettings {
  double moving = 0.01;  // MovingFactor: length of every nudge, model units
  double scale = 0.01;   // ScaleFactor: attempts 3 and 4 scale by 1 - s and 1 + s
};
constexpr double kNudgeDefault = 0.01;
constexpr double kNudgeLowest = 0.0;
constexpr double kNudgeHighest = 100.0;
// Attempts of one step: the plain call and three nudged ones.
constexpr int kLadderAttempts = 4;

// Adds MovingFactor and ScaleFactor as number options (0 to 100) bound to
// the settings, with their typing prompts; the two scale texts replace the
// usual ScaleFactor typing prompt when given.
void AddNudgeOptions(CRhinoGet& get, NudgeSettings& settings, const wchar_t* scale_prompt_english = nullptr,
                     const wchar_t* scale_prompt_japanese = nullptr);

// The nudge direction of three draws (each 0 to 32767) by type: type 1 is
// (b, c, a) signed by a, type 2 (c, a, b) signed by b, any other type
// (a, b, c) signed by c; the sign is + for an even draw, - for an odd one.
ON_3dVector NudgeDirection(int type, int a, int b, int c);

// Moves the geometry by `distance` along a random direction: reseeds
// rhcrt::srand with rhcrt::time64(), draws three numbers with rhcrt::rand
// (printing "rand[1]=%d," ...), and prints "Movefactor x=%g,y=%g,z=%g,
// vectorlength=%g". Three zero draws are drawn again (no reseeding) until
// the direction is not zero. The geometry is changed in place.
void RandomNudge(ON_Geometry& geometry, int type, double distance);
// The same move with the trace ending ",scalefactor=%g", then a uniform
// scale by `factor` about the centre of the moved geometry's bounding box.
void RandomNudgeScale(ON_Geometry& geometry, int type, double distance, double factor);

// The boolean call of a step: the moving operand in (unchanged), the pieces
// appended (owned by the caller), true when the call succeeded.
using LadderCall =
    std::function<bool(const ON_Brep& moving, double tolerance, bool* performed, ON_SimpleArray<ON_Brep*>& pieces)>;
// RhinoBooleanDifference of the first list (kept by the caller) and the
// moving operand; RhinoBooleanUnion of the list followed by the moving one.
LadderCall DifferenceCall(const std::vector<const ON_Brep*>& first);
LadderCall UnionCall(const std::vector<const ON_Brep*>& first);

// The acceptance test of an attempt: at least one piece, the first valid and
// manifold.
bool FirstPieceSound(const ON_SimpleArray<ON_Brep*>& pieces);

// What the pieces of a step must keep of the operands it works on (its first
// operand list): when every operand is closed, every piece is closed; and the
// pieces of a nudged attempt hold at least kLeastKept of the operands'
// volume, since a nudge only dodges faces that touch (a copy of the base
// nudged off itself leaves a skin). The volume is found once, when first
// asked. With `one_piece` (a union, whose step goes on with its first piece
// alone) the pieces must be exactly one, so that it holds every operand.
constexpr double kLeastKept = 0.5;
class StepOperands {
 public:
  explicit StepOperands(std::vector<const ON_Brep*> breps, bool one_piece = false);
  bool Closed() const { return m_closed; }
  bool Kept(const std::vector<const ON_Brep*>& pieces, bool nudged) const;

 private:
  std::vector<const ON_Brep*> m_breps;
  bool m_closed = false;
  bool m_one_piece = false;
  mutable double m_volume = -1;
};

// How a step's ladder ends.
enum class LadderOutcome {
  accepted,  // an attempt was accepted; `pieces` hold its pieces
  rejected,  // four attempts were rejected
  stopped,   // Escape stopped an attempt's boolean; no more attempts were made
};
// One step (1-based `step`, for the fault seam of rhino_booleans.h): attempt
// 1 with `moving` as it is, attempts 2 to 4 with fresh copies nudged by
// RandomNudge (type 1), then RandomNudgeScale (type 2, 1 - s) and (type 3,
// 1 + s). An attempt is accepted when the call returns true, performed is
// true, FirstPieceSound holds and its pieces keep what `operands` ask. Every piece of the accepted attempt goes
// into `pieces` (owned, replaced); it is left empty otherwise. A boolean
// stopped by Escape (rhsdk::BooleanStopped) ends the ladder at once, not
// retried. `moving` is never changed.
LadderOutcome BooleanRetryLadder(int step, const ON_Brep& moving, const NudgeSettings& settings, double tolerance,
                                 const LadderCall& call, const StepOperands& operands,
                                 std::vector<std::unique_ptr<ON_Brep>>& pieces);

// What a run of steps ends with.
enum class StepsOutcome {
  done,         // every step accepted; `pieces` hold the result
  step_failed,  // a step was rejected four times; `failed_step` names it (1-based)
  broken,       // a final piece is not valid or not manifold
  cancelled,    // Escape stopped a boolean; nothing came out
};
struct StepsRun {
  StepsOutcome outcome = StepsOutcome::step_failed;
  int failed_step = 0;
  std::vector<std::unique_ptr<ON_Brep>> pieces;
};

// Subtracts the cutters from the base in order, printing "\nObject%d " for
// each step: every piece of a step goes on to the next cutter and into the
// result. With no forced faults and two or more cutters, one cut by all the
// cutters at once is tried first and taken when every cutter changed the
// base and every piece is sound, and closed where the base is (the transcript is then that of a run whose
// first attempts all succeeded); otherwise the steps run one by one. Every
// cut is weighed (rhsdk::WeighedDifferences): one that removes less than its
// cutters hold of the base, or nothing, is a failed attempt. Escape during a
// boolean ends the run as cancelled. Nothing given is changed.
StepsRun SubtractCutters(const ON_Brep& base, const std::vector<const ON_Brep*>& cutters,
                         const NudgeSettings& settings, double tolerance);
// Unites the breps (two or more) in order: step k (1-based) unites the result
// so far with breps[k], printing "\nObject%d " with k; only breps[k] is ever
// nudged. The result is the first piece of the last step. Escape during a
// boolean ends the run as cancelled.
StepsRun UniteInOrder(const std::vector<const ON_Brep*>& breps, const NudgeSettings& settings, double tolerance);

}  // namespace kit

#pragma GCC visibility pop
