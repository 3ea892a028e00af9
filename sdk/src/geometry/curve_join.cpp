// ON_JoinCurves: the engine connects the pieces' edges into wires
// (ShapeAnalysis_FreeBounds::ConnectEdgesToWires at the join tolerance); the
// chains are then made of copies of the layer's own pieces, so lines stay
// lines and arcs stay arcs. A wire's edges keep their pieces' engine curves,
// which tells which piece each edge is and whether the wire runs it
// backwards.
#include "on_curve_join.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <BRep_Tool.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>

#include "brep/occt_bridge.h"

namespace {

const Geom_Curve* CurveOf(const TopoDS_Edge& e) {
  double f = 0, l = 0;
  return BRep_Tool::Curve(e, f, l).get();
}

// The piece's edges in wire order with their direction, or empty when an
// edge cannot be traced back to its piece.
std::vector<std::pair<int, bool>> Trace(const TopoDS_Wire& wire, const std::map<const Geom_Curve*, int>& piece_of) {
  std::vector<std::pair<int, bool>> out;
  for (BRepTools_WireExplorer ex(wire); ex.More(); ex.Next()) {
    const auto it = piece_of.find(CurveOf(ex.Current()));
    if (it == piece_of.end()) return {};
    out.push_back({it->second, ex.Current().Orientation() == TopAbs_REVERSED});
  }
  // The explorer skips nothing on a connected wire; a count that differs
  // means it could not walk the wire in order.
  int edges = 0;
  for (TopExp_Explorer ex(wire, TopAbs_EDGE); ex.More(); ex.Next()) edges++;
  if ((int)out.size() != edges) return {};
  return out;
}

}  // namespace

int ON_JoinCurves(const ON_SimpleArray<const ON_Curve*>& in_curves, ON_SimpleArray<ON_Curve*>& out_curves,
                  double join_tol) {
  if (!std::isfinite(join_tol)) return 0;
  const double tol = join_tol > 0.0 ? join_tol : ON_ZERO_TOLERANCE;
  std::vector<const ON_Curve*> pieces;
  std::map<const Geom_Curve*, int> piece_of;
  Handle(TopTools_HSequenceOfShape) edges = new TopTools_HSequenceOfShape();
  for (int i = 0; i < in_curves.Count(); i++) {
    const ON_Curve* c = in_curves[i];
    if (!c || !c->IsValid()) continue;
    double length = 0.0;
    if (!c->GetLength(&length) || !(length > tol)) continue;
    const TopoDS_Edge e = occt_bridge::MakeEdge(*c);
    if (e.IsNull() || !CurveOf(e)) continue;
    piece_of[CurveOf(e)] = (int)pieces.size();
    pieces.push_back(c);
    edges->Append(e);
  }
  if (pieces.empty()) return 0;

  Handle(TopTools_HSequenceOfShape) wires;
  try {
    ShapeAnalysis_FreeBounds::ConnectEdgesToWires(edges, tol, Standard_False, wires);
  } catch (Standard_Failure&) {
    wires.Nullify();
  }
  std::vector<std::vector<std::pair<int, bool>>> chains;
  std::vector<bool> used(pieces.size(), false);
  if (!wires.IsNull())
    for (int w = 1; w <= wires->Length(); w++) {
      if (wires->Value(w).ShapeType() != TopAbs_WIRE) continue;
      std::vector<std::pair<int, bool>> chain = Trace(TopoDS::Wire(wires->Value(w)), piece_of);
      bool fresh = !chain.empty();
      for (const auto& p : chain) fresh = fresh && !used[p.first];
      if (!fresh) continue;
      for (const auto& p : chain) used[p.first] = true;
      chains.push_back(std::move(chain));
    }
  // Whatever the engine could not place stands alone.
  for (size_t i = 0; i < pieces.size(); i++)
    if (!used[i]) chains.push_back({{(int)i, false}});

  int added = 0;
  for (const auto& chain : chains) {
    std::vector<std::unique_ptr<ON_Curve>> copies;
    for (const auto& p : chain) {
      std::unique_ptr<ON_Curve> c(pieces[p.first]->DuplicateCurve());
      if (!c || (p.second && !c->Reverse())) {
        copies.clear();
        break;
      }
      // Each piece starts where the one before it ends.
      if (!copies.empty()) {
        const ON_3dPoint end = copies.back()->PointAtEnd();
        if (c->PointAtStart().DistanceTo(end) > 0.0) c->SetStartPoint(end);
      }
      copies.push_back(std::move(c));
    }
    if (copies.empty()) continue;
    if (copies.size() > 1) {
      const ON_3dPoint start = copies.front()->PointAtStart();
      const double gap = copies.back()->PointAtEnd().DistanceTo(start);
      if (gap > 0.0 && gap <= tol) copies.back()->SetEndPoint(start);
    }
    if (copies.size() == 1) {
      out_curves.Append(copies[0].release());
    } else {
      ON_PolyCurve* pc = new ON_PolyCurve();
      for (auto& c : copies) pc->Append(c.release());
      out_curves.Append(pc);
    }
    added++;
  }
  return added;
}
