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
// *performed false when the engine failed on any first brep, or for empty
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
// copies. The operands are never changed. Returns true when at least one
// piece came out; false, with nothing appended and *performed false, when
// none did, when the engine failed, or for fewer than two breps, a null brep
// or a tolerance that is not a finite number.
bool RhinoBooleanUnion(const ON_SimpleArray<const ON_Brep*>& breps, double tolerance, bool* performed,
                       ON_SimpleArray<ON_Brep*>& out_breps, bool manifold_only = true);

// Faults forced on the boolean calls of the commands that retry failed
// steps, so that every rung of their retries can be reached on purpose.
// The list names step.attempt items, 1-based, each optionally ":broken":
// "1.1,2.4:broken" makes attempt 1 of step 1 fail (false, nothing performed,
// no piece) and attempt 4 of step 2 return a first piece that fails
// ON_Brep::IsValid. The list in force is the one set here, else the setting
// JCAD_BOOLEAN_FAULTS of the environment (read at every call).
namespace rhsdk {
enum class BooleanFault {
  none,    // the call runs as usual
  fail,    // the call fails
  broken,  // the call runs, and its first piece is reported invalid
};
// Sets the list; null (or the call never made) returns to the setting. An
// empty text sets an empty list. False, with nothing changed, when the text
// is malformed.
bool SetBooleanFaults(const char* list);
// True while a non-empty list is in force.
bool BooleanFaultsActive();
// Marks the boolean calls that follow as attempt `attempt` of step `step`
// (0, 0: no step, no fault applies). Returns the fault of that attempt.
BooleanFault SetBooleanAttempt(int step, int attempt);
// The fault of a step's attempt in the list in force.
BooleanFault BooleanFaultAt(int step, int attempt);
}  // namespace rhsdk
