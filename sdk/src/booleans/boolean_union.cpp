// Boolean union: one BRepAlgoAPI_Fuse of the first brep (argument) with the
// others (tools), non-destructive, a closed surface joined as the solid it
// bounds; each solid of the result is copied into a brep of its own. Whether
// the union changed anything is read from its history (disjoint operands
// come back unchanged). Escape stops the engine's run
// (boolean_run::BuildUnlessEscaped).
#include <cmath>
#include <memory>
#include <vector>

#include <BRepAlgoAPI_Fuse.hxx>
#include <Standard_Failure.hxx>
#include <TopTools_ListOfShape.hxx>

#include "booleans/boolean_run.h"
#include "brep/occt_bridge.h"
#include "rhino_booleans.h"

using namespace occt_bridge;

bool RhinoBooleanUnion(const ON_SimpleArray<const ON_Brep*>& breps, double tolerance, bool* performed,
                       ON_SimpleArray<ON_Brep*>& out_breps, bool manifold_only) {
  boolean_run::BeginCall();
  if (performed) *performed = false;
  if (breps.Count() < 2 || !std::isfinite(tolerance)) return false;
  for (int i = 0; i < breps.Count(); i++)
    if (!breps[i] || Shape(*breps[i]).IsNull()) return false;
  const rhsdk::BooleanFault fault = boolean_run::CurrentFault();
  if (fault == rhsdk::BooleanFault::fail) return false;
  std::vector<std::unique_ptr<ON_Brep>> pieces;
  bool changed = false;
  try {
    TopTools_ListOfShape args, tools;
    std::vector<TopoDS_Shape> operands;
    for (int i = 0; i < breps.Count(); i++) operands.push_back(boolean_run::Operand(*breps[i]));
    args.Append(operands[0]);
    for (int i = 1; i < breps.Count(); i++) tools.Append(operands[i]);
    BRepAlgoAPI_Fuse fuse;
    fuse.SetArguments(args);
    fuse.SetTools(tools);
    boolean_run::Configure(fuse, tolerance);
    if (!boolean_run::BuildUnlessEscaped(fuse) || !fuse.IsDone() || fuse.HasErrors()) return false;
    for (int i = 0; i < breps.Count() && !changed; i++)
      changed = boolean_run::FacesCutOrRemoved(fuse, operands[i]);
    if (!boolean_run::CollectPieces(fuse.Shape(), manifold_only, pieces, nullptr)) return false;
  } catch (Standard_Failure&) {
    return false;
  }
  if (pieces.empty()) return false;
  if (fault == rhsdk::BooleanFault::broken) boolean_run::MarkBroken(*pieces.front());
  if (performed) *performed = changed;
  for (std::unique_ptr<ON_Brep>& p : pieces) out_breps.Append(p.release());
  return true;
}
