// Boolean union: one BRepAlgoAPI_Fuse of the first brep (argument) with the
// others (tools), non-destructive, a closed surface joined as the solid it
// bounds; each solid of the result is copied into a brep of its own. Where
// every operand is a body, a union that changed something is weighed against
// the operands less their common part (the engine's) and must join them into
// fewer solids, or it is made again without the fuzzy value, or it fails. Whether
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
    int operand_solids = 0;
    for (int i = 0; i < breps.Count(); i++) {
      operands.push_back(boolean_run::Operand(*breps[i]));
      operand_solids += boolean_run::SolidCount(operands.back());
    }
    args.Append(operands[0]);
    for (int i = 1; i < breps.Count(); i++) tools.Append(operands[i]);
    const bool weigh = boolean_run::AllBodies(operands);
    bool sound = false;
    // The tolerance as the engine's fuzzy value first; a union that loses
    // volume, or leaves the operands it joined apart, is made again without it.
    for (const double fuzzy : {tolerance, 0.0}) {
      BRepAlgoAPI_Fuse fuse;
      fuse.SetArguments(args);
      fuse.SetTools(tools);
      boolean_run::Configure(fuse, fuzzy);
      if (!boolean_run::BuildUnlessEscaped(fuse) || !fuse.IsDone() || fuse.HasErrors()) return false;
      changed = false;
      for (int i = 0; i < breps.Count() && !changed; i++)
        changed = boolean_run::FacesCutOrRemoved(fuse, operands[i]);
      if (weigh && changed) {
        // The union holds the first operand and the others less what they
        // share with it: exactly that for two operands, between the bounds
        // below for more. Solids that were joined make fewer solids.
        boolean_run::VolumeCheck v;
        if (!boolean_run::CheckByVolume(fuse, args, tools, true, tolerance, &v)) {
          if (rhsdk::BooleanStopped()) return false;
          continue;
        }
        const double most = v.arguments + v.tools - v.common, least = v.arguments + v.largest_tool - v.common;
        if (v.result > most + v.slack || v.result < least - v.slack) continue;
        if (boolean_run::SolidCount(fuse.Shape()) >= operand_solids) continue;
      }
      pieces.clear();
      if (!boolean_run::CollectPieces(fuse.Shape(), manifold_only, pieces, nullptr)) return false;
      sound = true;
      break;
    }
    if (!sound) return false;
  } catch (Standard_Failure&) {
    return false;
  }
  if (pieces.empty()) return false;
  if (fault == rhsdk::BooleanFault::broken) boolean_run::MarkBroken(*pieces.front());
  if (performed) *performed = changed;
  for (std::unique_ptr<ON_Brep>& p : pieces) out_breps.Append(p.release());
  return true;
}
