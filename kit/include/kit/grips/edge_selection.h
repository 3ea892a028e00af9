// Control points of one surface selected by their place on the edges of
// the control net, for a direction chosen with the three-state picker.
//
//   return kit::EdgeGripSelection(*this, *doc, kit::EdgeRule::AllButEdges, L"ＵＶ方向");
#pragma once

#include "kit/grips/uv_picker.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Whether the control point (i, j) of a U x V net is on an edge for the
// picker state: U the rows j = 0 and V - 1, V the rows i = 0 and U - 1,
// Both a grip with other than four neighbours (`neighbours`).
bool OnNetEdge(PickerState state, int i, int j, int U, int V, int neighbours);

enum class EdgeRule {
  AllButEdges,  // every grip selected except those on the edges, which are unselected
  OnlyEdges,    // the grips on the edges selected, the others left as they were
};

// The command: "Select surface" (one surface, the help key), the direction
// prompt (`japanese_option` names its list in Japanese), the status line,
// then the surface's grips turned on and selected by the rule. Failure
// when the surface prompt ends without one; success otherwise, also after
// the polysurface error (a face of a polysurface: no grips turned on).
CRhinoCommand::result EdgeGripSelection(const ShellCommand& command, CRhinoDoc& doc, EdgeRule rule,
                                        const wchar_t* japanese_option);

}  // namespace kit

#pragma GCC visibility pop
