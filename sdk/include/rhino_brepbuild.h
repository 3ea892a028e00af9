// Building breps face by face: planar one-face breps from corners, joining
// lists of breps, capping planar holes, cone faces from edges and edge
// surfaces from 2 to 4 curves.
//
//   ON_Brep* tri = RhinoCreate1FaceBrepFromPoints(a, b, c);      // normal (b-a) x (c-a)
//   ON_SimpleArray<const ON_Brep*> in; ON_SimpleArray<ON_Brep*> out;
//   RhinoJoinBreps(in, out, tol);                               // one brep per shell
//   ON_Brep* solid = RhinoBrepCapPlanarHoles(out[0], tol);      // null: nothing capped
#pragma once

#include "on_brep.h"

// A planar triangle (corner4 null) or quad. The corners are the face's
// vertices in order and fix its normal by the right-hand rule. Null when two
// corners coincide, three are collinear, a corner is not finite or the four
// corners of a quad are not in one plane (within 1e-9 of its size). Edges
// are exact; edge_tolerance is accepted and not needed. With pBrep the result
// goes there.
ON_Brep* RhinoCreate1FaceBrepFromPoints(const ON_3dPoint& corner1, const ON_3dPoint& corner2,
                                        const ON_3dPoint& corner3, const ON_3dPoint* corner4 = nullptr,
                                        double edge_tolerance = 0.0, ON_Brep* pBrep = nullptr);

// Joins the breps of the list: edges that meet within the tolerance are
// sewn into one, and every connected set of faces becomes one new brep in
// out_breps (owned by the caller; a face that meets nothing comes out on its
// own). Faces are never merged or simplified, however flat their neighbours:
// every input face is one output face. A closed result is a solid with its
// faces pointing out; an open one has its faces oriented alike. The input
// breps are not changed. A tolerance of 0 or below means 1e-6. False
// (nothing appended) when the list holds no face, the tolerance is not a
// finite number or the engine fails.
bool RhinoJoinBreps(const ON_SimpleArray<const ON_Brep*>& in_breps, ON_SimpleArray<ON_Brep*>& out_breps,
                    double tolerance);

// A new brep with every planar hole of `brep` closed: each closed loop of
// free edges that lies in a plane within the tolerance gets a planar face on
// those edges (appended after the brep's faces). A closed result is a solid
// with its faces pointing out. Null when no hole could be capped (none, or
// none planar) or the tolerance is not a finite number; the input is not
// changed.
ON_Brep* RhinoBrepCapPlanarHoles(const ON_Brep* brep, double tolerance);

// The edge surface of 2, 3 or 4 curves given in any order and direction: the
// curves are sorted into a loop by their nearest ends (each gap within the
// tolerance; the corners are closed on their midpoints) and a Coons patch is
// laid inside (two curves give the ruled surface between them, turned to run
// alike). A tolerance that is not positive means the active document's
// absolute tolerance (0.001 without a document). A new one-face brep, owned
// by the caller; null for another count, a missing, invalid or closed curve,
// ends that do not meet, or when the engine fails. The curves stay unchanged.
ON_Brep* RhinoCreateEdgeSrf(int curve_count, const ON_Curve* const* curves, double tolerance = 0.0);

// Adds a cone face from the edge to the apex: the surface runs along the
// edge's NURBS form (first direction, the edge's parameters) and straight to
// the apex (second direction, 0 at the edge, 1 at the apex, where that side
// collapses). The new face shares the edge and is the brep's last face; its
// normal is (along the edge) x (towards the apex), whatever the other faces
// do (flip it with ON_Brep::FlipFace when needed). Every other face and its
// orientation stay. Null (the brep unchanged) when the edge index is not an
// edge or the apex lies on the edge's line.
ON_BrepFace* ON_BrepConeEdge(ON_Brep& brep, int edge_index, ON_3dPoint apex_point);
