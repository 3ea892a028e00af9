// Boolean operations on breps.
#pragma once

#include "on_brep.h"

// Cuts everything of the second set out of each brep of the first set, one
// first brep at a time (the first breps are not cut by each other). Every
// piece left is a new brep appended to out_breps (owned by the caller),
// solids split into one brep each, with the index of the first-set brep it
// came from in input_index; a first brep that the cutters swallow leaves
// nothing. The operands are never changed. With manifold_only, pieces that
// are not manifold are left out (and *non_manifold, when given, tells that
// some were). *performed (when given) is true when the engine ran on every
// first brep. The tolerance must be a finite number; the engine works to the
// operands' own precision. Returns true when at least one piece came out; false, with
// nothing appended, when none did, when the engine failed on any first brep,
// or for empty sets, a null brep or a tolerance that is not a finite number.
bool RhinoBooleanDifference(const ON_SimpleArray<const ON_Brep*>& breps0, const ON_SimpleArray<const ON_Brep*>& breps1,
                            double tolerance, bool* performed, ON_SimpleArray<ON_Brep*>& out_breps,
                            ON_SimpleArray<int>& input_index, bool manifold_only = true, bool* non_manifold = nullptr);
// The same without the per-piece indices.
bool RhinoBooleanDifference(const ON_SimpleArray<const ON_Brep*>& breps0, const ON_SimpleArray<const ON_Brep*>& breps1,
                            double tolerance, bool* performed, ON_SimpleArray<ON_Brep*>& out_breps,
                            bool manifold_only = true);
