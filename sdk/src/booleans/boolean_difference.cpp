// Boolean difference: BRepAlgoAPI_Cut of one first brep at a time against all
// of the second set (arguments and tools), non-destructive so the operands'
// shapes keep their tolerances; each solid of the result is copied into a
// brep of its own (open operands give their shells instead; a closed
// surface is cut as the solid it bounds). Whether the cut
// changed anything, and which cutters did, is read from its history. Where
// asked (rhsdk::WeighedDifferences) and base and cutters are bodies, the
// result is weighed: the base less what the
// cutters hold of it (the engine's common part), or the cut is made again
// without the fuzzy value, or it fails; a cut that removes nothing changed
// nothing. Escape
// stops the engine's run (boolean_run::BuildUnlessEscaped).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include <BRepAlgoAPI_Cut.hxx>
#include <Standard_Failure.hxx>
#include <TopTools_ListOfShape.hxx>

#include "booleans/boolean_run.h"
#include "brep/occt_bridge.h"
#include "rhino_booleans.h"

using namespace occt_bridge;

namespace {

bool Difference(const ON_SimpleArray<const ON_Brep*>& breps0, const ON_SimpleArray<const ON_Brep*>& breps1,
                double tolerance, bool* performed, ON_SimpleArray<ON_Brep*>& out_breps,
                ON_SimpleArray<int>& input_index, bool manifold_only, bool* non_manifold,
                ON_SimpleArray<int>* cutter_changed) {
  if (performed) *performed = false;
  if (non_manifold) *non_manifold = false;
  boolean_run::BeginCall();
  if (cutter_changed) {
    cutter_changed->SetCount(0);
    for (int k = 0; k < breps1.Count(); k++) cutter_changed->Append(0);
  }
  if (breps0.Count() == 0 || breps1.Count() == 0 || !std::isfinite(tolerance)) return false;
  const rhsdk::BooleanFault fault = boolean_run::CurrentFault();
  if (fault == rhsdk::BooleanFault::fail) return false;
  TopTools_ListOfShape tools;
  std::vector<TopoDS_Shape> cutters;
  for (int i = 0; i < breps1.Count(); i++) {
    if (!breps1[i] || Shape(*breps1[i]).IsNull()) return false;
    cutters.push_back(boolean_run::Operand(*breps1[i]));
    tools.Append(cutters.back());
  }
  std::vector<std::unique_ptr<ON_Brep>> pieces;
  std::vector<int> from;
  std::vector<bool> used(breps1.Count(), false);
  bool dropped = false, changed = false;
  const bool closed_cutters = boolean_run::WeighDifferences() && boolean_run::AllBodies(cutters);
  for (int i = 0; i < breps0.Count(); i++) {
    if (!breps0[i] || Shape(*breps0[i]).IsNull()) return false;
    const TopoDS_Shape base = boolean_run::Operand(*breps0[i]);
    const bool weigh = closed_cutters && boolean_run::AllBodies({base});
    TopoDS_Shape result;
    bool base_changed = false, sound = false;
    std::vector<bool> cut_by(breps1.Count(), false);
    // The tolerance as the engine's fuzzy value first; a result whose
    // volumes do not add up is made again without it.
    for (const double fuzzy : {tolerance, 0.0}) {
      try {
        TopTools_ListOfShape args;
        args.Append(base);
        BRepAlgoAPI_Cut cut;
        cut.SetArguments(args);
        cut.SetTools(tools);
        boolean_run::Configure(cut, fuzzy);
        if (!boolean_run::BuildUnlessEscaped(cut) || !cut.IsDone() || cut.HasErrors()) return false;
        base_changed = boolean_run::FacesCutOrRemoved(cut, base);
        for (int k = 0; k < breps1.Count(); k++) cut_by[k] = boolean_run::FacesKept(cut, cutters[k]);
        const bool touched = base_changed || std::find(cut_by.begin(), cut_by.end(), true) != cut_by.end();
        if (weigh && touched) {
          // What the cut removes is what the cutters hold of the base; a cut
          // that removes nothing changed nothing.
          boolean_run::VolumeCheck v;
          if (!boolean_run::CheckByVolume(cut, args, tools, false, tolerance, &v)) {
            if (rhsdk::BooleanStopped()) return false;
            continue;
          }
          const double removed = v.arguments - v.result;
          if (std::fabs(removed - v.common) > v.slack) continue;
          if (removed <= v.slack) {
            base_changed = false;
            cut_by.assign(breps1.Count(), false);
          }
        }
        result = cut.Shape();
        sound = true;
        break;
      } catch (Standard_Failure&) {
        return false;
      }
    }
    if (!sound) return false;
    if (base_changed) changed = true;
    for (int k = 0; k < breps1.Count(); k++)
      if (cut_by[k]) used[k] = changed = true;
    if (!boolean_run::CollectPieces(result, manifold_only, pieces, &dropped)) return false;
    from.resize(pieces.size(), i);
  }
  if (performed) *performed = changed;  // also when the cutters swallowed everything
  if (pieces.empty()) return false;
  if (fault == rhsdk::BooleanFault::broken) boolean_run::MarkBroken(*pieces.front());
  if (non_manifold) *non_manifold = dropped;
  if (cutter_changed)
    for (int k = 0; k < breps1.Count(); k++) (*cutter_changed)[k] = used[k] ? 1 : 0;
  for (size_t k = 0; k < pieces.size(); k++) {
    out_breps.Append(pieces[k].release());
    input_index.Append(from[k]);
  }
  return true;
}

}  // namespace

bool RhinoBooleanDifference(const ON_SimpleArray<const ON_Brep*>& breps0, const ON_SimpleArray<const ON_Brep*>& breps1,
                            double tolerance, bool* performed, ON_SimpleArray<ON_Brep*>& out_breps,
                            ON_SimpleArray<int>& input_index, bool manifold_only, bool* non_manifold) {
  return Difference(breps0, breps1, tolerance, performed, out_breps, input_index, manifold_only, non_manifold,
                    nullptr);
}

bool RhinoBooleanDifference(const ON_SimpleArray<const ON_Brep*>& breps0, const ON_SimpleArray<const ON_Brep*>& breps1,
                            double tolerance, bool* performed, ON_SimpleArray<ON_Brep*>& out_breps,
                            bool manifold_only) {
  ON_SimpleArray<int> index;
  return RhinoBooleanDifference(breps0, breps1, tolerance, performed, out_breps, index, manifold_only);
}

bool RhinoBooleanDifferenceByCutter(const ON_SimpleArray<const ON_Brep*>& breps0,
                                    const ON_SimpleArray<const ON_Brep*>& breps1, double tolerance, bool* performed,
                                    ON_SimpleArray<ON_Brep*>& out_breps, ON_SimpleArray<int>& input_index,
                                    ON_SimpleArray<int>& cutter_changed, bool manifold_only) {
  return Difference(breps0, breps1, tolerance, performed, out_breps, input_index, manifold_only, nullptr,
                    &cutter_changed);
}
