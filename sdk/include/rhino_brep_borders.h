// A brep's open borders and its faces merged where they lie on one surface:
// what closing an open polysurface needs before a cap or cone is joined on.
//
//   ON_SimpleArray<ON_Curve*> rims;                       // owned by the caller
//   if (RhinoJoinNakedEdges(brep, tol, rims)) ...         // the joined open borders
//   ON_Brep copy(brep); ON_BrepMergeFaces(copy);          // coplanar neighbours made one face
#pragma once

#include "on_brep.h"

// The brep's open borders: a copy of each naked edge (an edge that one trim
// uses, ON_BrepEdge::TrimCount() == 1), turned to run as its trim runs
// (and turned again on a reversed face), joined by RhinoMergeCurves with the
// tolerance, directions free. The joined curves are appended to `joined`
// (owned by the caller). False (nothing appended) when the brep has no naked
// edge or the join gives nothing; the brep is not changed.
bool RhinoJoinNakedEdges(const ON_Brep& brep, double tolerance, ON_SimpleArray<ON_Curve*>& joined);

// Merges neighbouring faces that lie on one underlying surface (coplanar
// planar faces, pieces of one cylinder ...) into one face, and edges that
// then run on along one line or curve into one edge. True when the brep lost
// faces or edges; false, and the brep unchanged, when nothing could be merged
// or the engine fails. A solid stays a solid.
bool ON_BrepMergeFaces(ON_Brep& B);
