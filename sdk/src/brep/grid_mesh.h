// Private: a structured mesh of a spline face over its whole parameter
// range. The engine's mesher triangulates each face from scratch (Delaunay
// insertion, then refinement until every triangle holds the deflection); a
// face that is a rectangle of its surface's parameters needs neither: one
// grid of iso-lines, as dense in each knot span as the span's bending asks,
// gives the same deflection at a fraction of the cost.
#pragma once

#include <vector>

#include <Geom_BSplineSurface.hxx>
#include <TopoDS_Face.hxx>

namespace occt_bridge {

// The faces that cover surface `s` over its whole range, cut at the
// parameters `us` and `vs` (each from the range's start to its end): cell
// (i, j), between us[i], us[i + 1] and vs[j], vs[j + 1], is `cells[i * (vs.size()
// - 1) + j]`. Each gets a triangulation from one grid of iso-lines, so the
// cells' triangles meet node for node (a closed surface closes, a collapsed
// side is one node). A cell marked `flat` is triangulated from its boundary
// nodes alone. Every iso-line of the grid, in each knot span, sags at most
// half the deflection from its chords and turns at most the mesher's edge
// angle across one, with chords no shorter than the deflection on the span's
// longest line; grid lines nearer than half the deflection to their
// neighbour everywhere are left out (but the cuts); spans whose triangles
// stray from the surface more than the deflection allows, judged at the
// middles of each square's sides and its centre, are cut finer. False
// (nothing changed) for a periodic surface, a grid beyond its budget or a
// non-finite point.
bool GridMesh(const Handle(Geom_BSplineSurface)& s, const std::vector<double>& us, const std::vector<double>& vs,
              const std::vector<TopoDS_Face>& cells, const std::vector<bool>& flat, double deflection);

}  // namespace occt_bridge
