// Private: meshes of breps. The engine stores a triangulation on the shape
// it meshes (and hands an earlier, finer one back), so meshing works on a
// copy of the topology that shares the geometry. A face whose surface was joined
// from pieces (a merged surface: an interior knot row of full multiplicity
// across an open direction) is meshed piece by piece, split where its pieces
// and rounded joints meet, and flat pieces are meshed as planes. The engine's
// mesher lays one grid over a whole spline face, so the finest piece's rows
// and a polar cap's columns would otherwise cover the whole surface.
#pragma once

#include <memory>
#include <vector>

#include <Geom_BSplineSurface.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

namespace occt_bridge {

// A shape made ready for meshing, once per version of a brep: a copy of the
// topology (sharing the geometry) with merged faces split into their pieces
// and flat pieces on planes. `faces` holds, for each face of the source in
// the explorer's order, the faces of `shape` that cover it.
struct MeshPieces {
  TopoDS_Shape source, shape;
  std::vector<std::vector<TopoDS_Face>> faces;
  bool split = false;  // merged faces were split
  // A lone merged face over its whole surface: its pieces are the cells of
  // the grid `grid_u` x `grid_v` (u major), meshed on one grid of iso-lines.
  Handle(Geom_BSplineSurface) grid_surface;
  std::vector<double> grid_u, grid_v;
  std::vector<bool> grid_flat;
};

// The pieces of `shape` (each face whole where it has no joint or the split
// fails); null when the engine fails. With `rounds`, a rounded joint is
// split between each pair of its knots; without, its thin strips (a fiftieth
// of the surface's size across) go with the pieces beside it (kept out of a
// flat one): fewer faces, each with the mesher's cost per face. A lone
// merged face over its whole surface gets its pieces as faces over their own
// parameter ranges, without splitting its wires.
std::shared_ptr<MeshPieces> PiecesOf(const TopoDS_Shape& shape, bool rounds = true);

// Meshes the pieces at the deflection, earlier triangulations dropped
// first: a lone merged face's pieces on one grid of its iso-lines (see
// grid_mesh.h), others by the engine's mesher; a split whose piece was left
// without triangles falls back to the faces as they stand. False when the
// engine fails.
bool MeshPiecesAt(MeshPieces& p, double deflection);

// Meshes a copy of `shape` (sharing its geometry) at the deflection; `faces`
// gets, for each face of the shape in the explorer's order, the meshed faces
// that cover it. The shape itself gets no triangulation. False when the
// engine fails.
bool MeshedFaces(const TopoDS_Shape& shape, double deflection, std::vector<std::vector<TopoDS_Face>>& faces);

}  // namespace occt_bridge
