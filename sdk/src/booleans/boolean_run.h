// What the boolean calls share: the engine run that Escape stops, the
// pieces of an engine result, the history test that tells whether an
// operation changed anything, and the forced faults of the retry seam.
#pragma once

#include <memory>
#include <vector>

#include <BRepAlgoAPI_BooleanOperation.hxx>
#include <TopoDS_Shape.hxx>

#include "rhino_booleans.h"

namespace boolean_run {

// The engine's settings of every boolean call: the tolerance as the fuzzy
// value, parallel mode, operands left untouched.
void Configure(BRepAlgoAPI_BooleanOperation& op, double tolerance);

// Marks the start of a boolean call on this thread (rhsdk::BooleanStopped
// turns false).
void BeginCall();
// Runs op.Build() with a progress range that Escape stops. On the
// user-interface thread the engine works on a thread of its own while this
// one takes input (rhwin::EscapePoll) and, at the first Escape, tells the
// engine to stop; elsewhere, and inside a dialog's handler, it runs here and
// is never stopped. Returns false
// when Escape came (rhsdk::BooleanStopped is then true and the operation's
// result must not be used); true when it ran to its end, done or not. An
// engine exception is passed on to the caller.
bool BuildUnlessEscaped(BRepAlgoAPI_BooleanOperation& op);

// The engine shape of a boolean operand: a closed surface (a closed,
// consistently oriented shell or face that is no solid) as the solid it
// bounds, so that it is cut or joined as a body, not as a sheet; any other
// brep's shape as it is.
TopoDS_Shape Operand(const ON_Brep& b);

// Copies of the result's solids (its shells when it has none, its faces when
// it has neither) as new breps appended to `out`. With manifold_only the
// non-manifold ones are left out and *dropped is set. False when the engine
// fails on a copy.
bool CollectPieces(const TopoDS_Shape& result, bool manifold_only, std::vector<std::unique_ptr<ON_Brep>>& out,
                   bool* dropped);

// True when some face of `operand` was modified or removed by the operation.
bool FacesCutOrRemoved(BRepAlgoAPI_BooleanOperation& op, const TopoDS_Shape& operand);
// True when some face of `operand` (or an image of it) is in the result.
bool FacesKept(BRepAlgoAPI_BooleanOperation& op, const TopoDS_Shape& operand);

// The fault of the attempt being run (none outside a marked attempt).
rhsdk::BooleanFault CurrentFault();
// Reports the first piece invalid (the broken fault).
void MarkBroken(ON_Brep& piece);

}  // namespace boolean_run
