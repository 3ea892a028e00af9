// Closed and broken meshes for the weighing tests, and a dense sheet for
// the mesh budget (owned by the caller).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rhinoSdk.h"

namespace jtest {

// Box between two corners as twelve triangles, faces pointing out (in when
// inward is true).
ON_Mesh* MakeBoxMesh(const ON_3dPoint& min, const ON_3dPoint& max, bool inward = false);
// Any hexahedron with planar sides, corners as ON_BrepBox takes them (0-3
// the bottom counter-clockwise seen from above, 4-7 the top over them).
ON_Mesh* MakeHexahedronMesh(const ON_3dPoint corners[8], bool inward = false);
// One closed mesh of two tetrahedra that share only the edge (0,0,0)-(0,0,1)
// (a non-manifold "bowtie"), faces pointing out; each tetrahedron holds 1/6.
ON_Mesh* MakeBowtieMesh();

// A dense wavy sheet: a bicubic surface of 300 x 300 spans over the square
// 0..10 x 0..10, its control points 0.02 above and below the plane in a
// checkerboard. Null when the layer refuses it.
std::unique_ptr<ON_Brep> DenseSheet();

// The live text dots of a document in document order (text as UTF-8).
struct DotSeen {
  std::string text;
  ON_3dPoint at;
};
std::vector<DotSeen> LiveDots(const CRhinoDoc& doc);

}  // namespace jtest
