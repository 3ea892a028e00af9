// Mesh offsets, curves split by a brep and network surfaces: what the mesh
// offset surface builder needs besides the mesh queries of on_mesh_tree.h.
#pragma once

#include "on_brep.h"
#include "on_geometry.h"

// A new mesh (owned by the caller) whose vertices are moved by `distance`
// along their area-weighted normals (vertices at one place share theirs);
// a negative distance moves inwards on a mesh with outward faces. Null for
// an empty mesh, a distance that is not finite or a result that is not.
ON_Mesh* RhinoMeshOffset(const ON_Mesh* mesh, double distance);

// Splits the curve where it crosses the brep (within the tolerance) and
// appends the pieces (owned by the caller) in order along the curve; a
// closed curve's piece across its seam is one curve. True when at least
// two pieces were made.
bool RhinoCurveSplit(const ON_Curve* curve, const ON_Brep* splitter, double tolerance, double angle_tolerance,
                     ON_SimpleArray<ON_Curve*>& pieces);

// A surface near a network of curves around a vertical axis: the open
// curves are meridians (at least two, each in its own half-plane through
// the axis), the closed curves (ends within edge_tolerance) are profiles.
// Codes: 0 the surface was made; 1 "curve sorter failed" (fewer than two
// meridians); 2 "network initializing failed" (meridians that do not stand
// round an axis); 3 "failed to build surface"; 4 "network surface is not
// valid". The continuity and the other tolerances are accepted for the
// call's shape.
int RhinoNetworkSurface(const ON_SimpleArray<const ON_Curve*>& curves, int continuity, ON_NurbsSurface& surface,
                        double edge_tolerance, double interior_tolerance, double angle_tolerance);
