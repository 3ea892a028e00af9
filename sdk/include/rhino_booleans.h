// Boolean operations on breps, and the fault seam of the commands that retry
// them.
#pragma once

#include "on_brep.h"

// Cuts everything of the second set out of each brep of the first set, one
// first brep at a time (the first breps are not cut by each other), with the
// tolerance as the engine's fuzzy value and its parallel mode on. Every
// piece left is a new brep appended to out_breps (owned by the caller):
// the solids of the result, each a brep of its own with its faces pointing
// out (the shells when an operand is open), with the index of the first-set
// brep it came from in input_index; a first brep that the cutters swallow
// leaves nothing. The operands are never changed. With manifold_only, pieces
// that are not manifold are left out (and *non_manifold, when given, tells
// that some were). *performed (when given) is true when the operation
// changed something, read from its history: some face of a first brep was
// cut or removed, or some face of a cutter went into a result; a cutter that
// misses every first brep leaves it false, and the first breps then come
// back as copies. The tolerance must be a finite number. Returns true when
// at least one piece came out; false, with nothing appended, when none did
// (*performed is then true: the cutters swallowed everything), and false with
// *performed false when the engine failed on any first brep or Escape
// stopped it (see below), or for empty
// sets, a null brep or a tolerance that is not a finite number.
bool RhinoBooleanDifference(const ON_SimpleArray<const ON_Brep*>& breps0, const ON_SimpleArray<const ON_Brep*>& breps1,
                            double tolerance, bool* performed, ON_SimpleArray<ON_Brep*>& out_breps,
                            ON_SimpleArray<int>& input_index, bool manifold_only = true, bool* non_manifold = nullptr);
// The same without the per-piece indices.
bool RhinoBooleanDifference(const ON_SimpleArray<const ON_Brep*>& breps0, const ON_SimpleArray<const ON_Brep*>& breps1,
                            double tolerance, bool* performed, ON_SimpleArray<ON_Brep*>& out_breps,
                            bool manifold_only = true);
// The difference above, telling for each brep of the second set whether it
// changed some first brep (cutter_changed gets one flag per second brep,
// replaced: 1 changed, 0 not; all 0 when the call fails). One engine run cuts a first
// brep with all the cutters together.
bool RhinoBooleanDifferenceByCutter(const ON_SimpleArray<const ON_Brep*>& breps0,
                                    const ON_SimpleArray<const ON_Brep*>& breps1, double tolerance, bool* performed,
                                    ON_SimpleArray<ON_Brep*>& out_breps, ON_SimpleArray<int>& input_index,
                                    ON_SimpleArray<int>& cutter_changed, bool manifold_only = true);

// Unites the breps (two or more) in one engine run, with the tolerance as the
// fuzzy value and the parallel mode on. The solids of the result (the shells
// when an operand is open) are appended to out_breps as new breps with their
// faces pointing out (owned by the caller); with manifold_only, pieces that
// are not manifold are left out. *performed (when given) is true when the
// operation changed something, read from its history: a face of some brep
// was cut, merged or removed; disjoint breps leave it false and come back as
// copies. Where every operand is a body, a union that changed something
// must hold the operands less their common part (the engine's, built on the
// union's own intersections; exactly that for two operands, between bounds
// for more) and join them into fewer solids; otherwise it is made again
// without the fuzzy value, and fails when that does not hold either. The
// operands are never changed. Returns true when at least one
// piece came out; false, with nothing appended and *performed false, when
// none did, when the engine failed or Escape stopped it, or for fewer than
// two breps, a null brep or a tolerance that is not a finite number.
bool RhinoBooleanUnion(const ON_SimpleArray<const ON_Brep*>& breps, double tolerance, bool* performed,
                       ON_SimpleArray<ON_Brep*>& out_breps, bool manifold_only = true);

// Escape stops a boolean call made on the user-interface thread while the
// engine works (within a fraction of a second): the call returns false with
// nothing appended and *performed false, and BooleanStopped() tells why.
//
// The commands that retry failed steps mark each attempt, so that faults
// forced by the tests (on the layer's test seam; the program never forces
// any) reach every rung of their retries.
namespace rhsdk {
enum class BooleanFault {
  none,    // the call runs as usual
  fail,    // the call fails
  broken,  // the call runs, and its first piece is reported invalid
};
// True when the last boolean call on this thread was stopped by Escape.
bool BooleanStopped();
// While an object of this class lives, the differences made on its thread
// weigh their result where base and cutters are bodies: a cut must take
// away what the cutters hold of the base (the engine's common part, built
// on the cut's own intersections), or it is made again without the fuzzy
// value, or the call fails as an engine failure does; a cut that removes
// no volume leaves *performed false (and its cutters unchanged). The
// retrying commands weigh their cuts; other callers keep the plain cut's
// speed.
class WeighedDifferences {
 public:
  WeighedDifferences();
  ~WeighedDifferences();
  WeighedDifferences(const WeighedDifferences&) = delete;
  WeighedDifferences& operator=(const WeighedDifferences&) = delete;

 private:
  bool m_outer;
};
// True while faults are forced.
bool BooleanFaultsActive();
// Marks the boolean calls that follow as attempt `attempt` of step `step`
// (0, 0: no step, no fault applies). Returns the fault of that attempt.
BooleanFault SetBooleanAttempt(int step, int attempt);
}  // namespace rhsdk
