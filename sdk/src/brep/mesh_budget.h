// Private: what meshing a brep costs the engine, and a coarser stand-in for
// a brep that costs too much. The engine's mesher starts a spline face from
// a grid through its knots, whatever the deflection (it keeps at most about
// 200 rows a way: rows closer than half a percent of the range are
// dropped), and its time grows faster than that grid; the grid's triangles
// are the measure of the cost.
#pragma once

#include <TopoDS_Shape.hxx>

namespace occt_bridge {

// The mesh budget of a shape whose box has diagonal `size`, meshed at
// `deflection`: the knot-grid triangles (below) the mesher may start from,
// kGridTrianglesPerStep per step of the deflection along the diagonal, at
// least kMinGridTriangles. Exports, view images and the window share it.
double MeshBudget(double size, double deflection);

// The knot grid of `shape` against its budget; `scale` is 1 within it, else
// the share of spans each way (0 .. 1) that brings the grid to the budget.
struct BudgetCheck {
  double grid = 0, budget = 0, scale = 1;
  bool Over() const { return scale < 1; }
};
BudgetCheck CheckMeshBudget(const TopoDS_Shape& shape, double size, double deflection);

// The triangles of the faces' knot grids: 2 x spans(u) x spans(v) over each
// face's parameter range (a face on another kind of surface counts 2).
double KnotGridTriangles(const TopoDS_Shape& shape);

// The triangles one brep's mesh may have, whatever its size: on a folded or
// pinched surface the mesher spends up to a tenth of a millisecond on each.
constexpr double kMaxMeshTriangles = 100000;
// The trial mesh is made at this many times the deflection.
constexpr double kTrialFactor = 16;

// What a trial mesh foretells of meshing `shape` at `deflection`: the trial
// (a copy of the shape sharing its geometry, at kTrialFactor times the
// deflection) has `trial` triangles, and the mesh is foretold to have
// kTrialFactor times as many (meshes of sound and folded surfaces alike
// grow more slowly than the inverse of the deflection, so this is an upper
// estimate). Over the budget, `deflection` is the one whose foretold count
// is the budget; else it is the deflection asked for. A trial the engine
// cannot make foretells nothing (never over).
struct TrialCheck {
  double trial = 0, foretold = 0, budget = kMaxMeshTriangles, deflection = 0;
  bool Over() const { return foretold > budget; }
};
TrialCheck CheckTrialMesh(const TopoDS_Shape& shape, double deflection);

// A copy of `shape` (its other geometry shared) whose spline faces of more
// than 8 x 8 spans have their surface replaced by a cubic one through
// points of it, with `scale` (0 .. 1) times their spans each way (at least
// 4), over the face's parameter range: its edges and their 2-D curves are
// kept. The shape itself is returned when scale is not below 1; a null
// shape when the engine fails.
TopoDS_Shape CoarsenedShape(const TopoDS_Shape& shape, double scale);

}  // namespace occt_bridge
