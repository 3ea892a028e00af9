// ON_JoinCurves: the engine connects the pieces' edges into wires
// (ShapeAnalysis_FreeBounds::ConnectEdgesToWires at the join tolerance); the
// joining core then builds each chain from copies of the layer's own pieces,
// so lines stay lines and arcs stay arcs. A wire's edges keep their pieces'
// engine curves, which tells which piece each edge is and whether the wire
// runs it backwards.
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
#include "curvejoin/join_core.h"

namespace {

const Geom_Curve* CurveOf(const TopoDS_Edge& e) {
  double f = 0, l = 0;
  return BRep_Tool::Curve(e, f, l).get();
}

// The piece's edges in wire order with their direction, or empty when an
// edge cannot be traced back to its piece.
std::vector<curvejoin::Link> Trace(const TopoDS_Wire& wire, const std::map<const Geom_Curve*, size_t>& piece_of) {
  std::vector<curvejoin::Link> out;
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
  std::vector<std::unique_ptr<ON_Curve>> pieces;  // copies, taken by the chains
  std::map<const Geom_Curve*, size_t> piece_of;
  Handle(TopTools_HSequenceOfShape) edges = new TopTools_HSequenceOfShape();
  for (int i = 0; i < in_curves.Count(); i++) {
    const ON_Curve* c = in_curves[i];
    if (!c || !c->IsValid()) continue;
    double length = 0.0;
    if (!c->GetLength(&length) || !(length > tol)) continue;
    const TopoDS_Edge e = occt_bridge::MakeEdge(*c);
    if (e.IsNull() || !CurveOf(e)) continue;
    std::unique_ptr<ON_Curve> copy(c->DuplicateCurve());
    if (!copy) continue;
    piece_of[CurveOf(e)] = pieces.size();
    pieces.push_back(std::move(copy));
    edges->Append(e);
  }
  if (pieces.empty()) return 0;

  Handle(TopTools_HSequenceOfShape) wires;
  try {
    ShapeAnalysis_FreeBounds::ConnectEdgesToWires(edges, tol, Standard_False, wires);
  } catch (Standard_Failure&) {
    wires.Nullify();
  }
  std::vector<curvejoin::Chain> chains;
  std::vector<bool> used(pieces.size(), false);
  if (!wires.IsNull())
    for (int w = 1; w <= wires->Length(); w++) {
      if (wires->Value(w).ShapeType() != TopAbs_WIRE) continue;
      curvejoin::Chain chain{Trace(TopoDS::Wire(wires->Value(w)), piece_of)};
      bool fresh = !chain.links.empty();
      for (const curvejoin::Link& l : chain.links) fresh = fresh && !used[l.piece];
      if (!fresh) continue;
      for (const curvejoin::Link& l : chain.links) used[l.piece] = true;
      chains.push_back(std::move(chain));
    }
  // Whatever the engine could not place stands alone.
  for (size_t i = 0; i < pieces.size(); i++)
    if (!used[i]) chains.push_back({{{i, false}}});

  // A chain of several pieces closes where its last end meets its first
  // start; a single piece is copied as it is.
  auto start_of = [&](const curvejoin::Link& l) {
    return l.reversed ? pieces[l.piece]->PointAtEnd() : pieces[l.piece]->PointAtStart();
  };
  auto end_of = [&](const curvejoin::Link& l) {
    return l.reversed ? pieces[l.piece]->PointAtStart() : pieces[l.piece]->PointAtEnd();
  };
  for (curvejoin::Chain& chain : chains)
    chain.closed = chain.links.size() > 1 && end_of(chain.links.back()).DistanceTo(start_of(chain.links.front())) <= tol;

  int added = 0;
  for (const curvejoin::Chain& chain : chains) {
    std::unique_ptr<ON_Curve> c = curvejoin::ChainCurve(pieces, chain);
    if (!c) continue;
    out_curves.Append(c.release());
    added++;
  }
  return added;
}
