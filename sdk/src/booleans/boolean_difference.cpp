// Boolean difference: BRepAlgoAPI_Cut of one first brep at a time against all
// of the second set (arguments and tools), non-destructive so the operands'
// shapes keep their tolerances; each solid of the result is copied into a
// brep of its own (open operands give their shells instead).
#include "rhino_booleans.h"

#include <cmath>
#include <memory>
#include <vector>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>

#include "brep/occt_bridge.h"

using namespace occt_bridge;

namespace {

// The pieces of a result: its solids, or its shells when it has none, or
// its faces when it has neither.
std::vector<TopoDS_Shape> Pieces(const TopoDS_Shape& result) {
  std::vector<TopoDS_Shape> out;
  for (TopAbs_ShapeEnum kind : {TopAbs_SOLID, TopAbs_SHELL, TopAbs_FACE}) {
    for (TopExp_Explorer ex(result, kind); ex.More(); ex.Next()) out.push_back(ex.Current());
    if (!out.empty()) break;
  }
  return out;
}

}  // namespace

bool RhinoBooleanDifference(const ON_SimpleArray<const ON_Brep*>& breps0, const ON_SimpleArray<const ON_Brep*>& breps1,
                            double tolerance, bool* performed, ON_SimpleArray<ON_Brep*>& out_breps,
                            ON_SimpleArray<int>& input_index, bool manifold_only, bool* non_manifold) {
  if (performed) *performed = false;
  if (non_manifold) *non_manifold = false;
  if (breps0.Count() == 0 || breps1.Count() == 0 || !std::isfinite(tolerance)) return false;
  TopTools_ListOfShape tools;
  for (int i = 0; i < breps1.Count(); i++) {
    if (!breps1[i] || Shape(*breps1[i]).IsNull()) return false;
    tools.Append(Shape(*breps1[i]));
  }
  std::vector<std::unique_ptr<ON_Brep>> pieces;
  std::vector<int> from;
  bool dropped = false;
  for (int i = 0; i < breps0.Count(); i++) {
    if (!breps0[i] || Shape(*breps0[i]).IsNull()) return false;
    TopoDS_Shape result;
    try {
      TopTools_ListOfShape args;
      args.Append(Shape(*breps0[i]));
      BRepAlgoAPI_Cut cut;
      cut.SetArguments(args);
      cut.SetTools(tools);
      cut.SetNonDestructive(Standard_True);
      cut.Build();
      if (!cut.IsDone() || cut.HasErrors()) return false;
      result = cut.Shape();
    } catch (Standard_Failure&) {
      return false;
    }
    if (result.IsNull()) continue;
    for (const TopoDS_Shape& s : Pieces(result)) {
      TopoDS_Shape copy;
      try {
        copy = BRepBuilderAPI_Copy(s, true, false).Shape();
      } catch (Standard_Failure&) {
        return false;
      }
      std::unique_ptr<ON_Brep> b(NewBrep(copy));
      if (!b) continue;
      if (manifold_only && !b->IsManifold()) {
        dropped = true;
        continue;
      }
      pieces.push_back(std::move(b));
      from.push_back(i);
    }
  }
  if (performed) *performed = true;
  if (non_manifold) *non_manifold = dropped;
  if (pieces.empty()) return false;
  for (size_t k = 0; k < pieces.size(); k++) {
    out_breps.Append(pieces[k].release());
    input_index.Append(from[k]);
  }
  return true;
}

bool RhinoBooleanDifference(const ON_SimpleArray<const ON_Brep*>& breps0, const ON_SimpleArray<const ON_Brep*>& breps1,
                            double tolerance, bool* performed, ON_SimpleArray<ON_Brep*>& out_breps,
                            bool manifold_only) {
  ON_SimpleArray<int> index;
  return RhinoBooleanDifference(breps0, breps1, tolerance, performed, out_breps, index, manifold_only);
}
