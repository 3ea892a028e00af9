// What the boolean calls share: the engine run that Escape stops, the
// pieces of an engine result, the history test that tells whether an
// operation changed anything, and the forced faults of the retry seam.
#pragma once

#include <memory>
#include <vector>

#include <BRepAlgoAPI_BooleanOperation.hxx>
#include <TopTools_ListOfShape.hxx>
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

// The check of a boolean's result against its operands by volume: the
// engine's common part of the same arguments and tools, built on the
// operation's own intersections, and the volumes of the operands, the result
// and that part (the engine's fixed rule). Used only when every operand is a
// body (a solid).
struct VolumeCheck {
  double arguments = 0;  // the arguments' volume
  double tools = 0;      // the tools' volume (their sum), when weighed
  double largest_tool = 0;
  double result = 0;     // the operation's result
  double common = 0;     // the arguments' part that the tools hold
  double slack = 0;      // what the volumes may miss by: the engine's rule on
                         // these volumes, and the tolerance over the common part's area
};
// True when every shape is a solid (or a composite of solids).
bool AllBodies(const std::vector<TopoDS_Shape>& shapes);
// Fills the check for the built operation `op` of `args` and `tools` with the
// given tolerance; the tools are weighed only with `weigh_tools`. False when the common part could not be built (the engine
// failed, or Escape stopped it: rhsdk::BooleanStopped then tells).
bool CheckByVolume(BRepAlgoAPI_BooleanOperation& op, const TopTools_ListOfShape& args,
                   const TopTools_ListOfShape& tools, bool weigh_tools, double tolerance, VolumeCheck* check);
// True while a rhsdk::WeighedDifferences lives on this thread.
bool WeighDifferences();
// How many solids a shape holds.
int SolidCount(const TopoDS_Shape& shape);

// The fault of the attempt being run (none outside a marked attempt).
rhsdk::BooleanFault CurrentFault();
// Reports the first piece invalid (the broken fault).
void MarkBroken(ON_Brep& piece);

}  // namespace boolean_run
