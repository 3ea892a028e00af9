// Surfaces at a distance from a mesh standing upright along world Z: the
// mesh is offset, cut by two vertical planes through its middle and by
// horizontal-ish profile planes, the cuts become a network surface, which
// is rebuilt to the asked point counts, added, and pulled onto the offset
// mesh turn after turn with the attach loop.
#pragma once

#include "kit/grips/attach_loop.h"

#pragma GCC visibility push(hidden)

namespace kit {

// How a builder call ended.
enum class MeshOffsetEnd {
  no_surface,  // nothing added but the hidden target mesh (a message said why)
  surface,     // a surface was added (attached, or the network surface as built)
  cancelled,   // a surface was added and Escape stopped its turns
};

// One call: the target mesh (offset by `offset`, the mesh itself for 0) is
// added hidden when the offset is not 0; the section curves are added too
// with `show_curves`. `move` takes the mesh's box centre to the working
// point (100, 100, 100), `back` is its inverse.
MeshOffsetEnd MeshOffsetSurfaceBuilder(CRhinoDoc& doc, double offset, const ON_Mesh& mesh, const ON_Xform& move,
                                       const ON_Xform& back, int profile_count, int curve_point_count,
                                       int u_point_count, int v_point_count, bool show_curves);

// The builder's commands: the mesh pick with the five options, the offset
// (and with `thickness` the thickness), then one call at -d or two at -d
// and -d - t.
CRhinoCommand::result MeshOffsetCommand(const ShellCommand& command, CRhinoDoc& doc, bool thickness);

}  // namespace kit

#pragma GCC visibility pop
