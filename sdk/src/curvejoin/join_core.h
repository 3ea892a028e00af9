// Private: the joining core shared by the layer's two curve joiners.
//
// Both joiners find chains their own way (ON_JoinCurves through the engine's
// wire building, RhinoMergeCurves by nearest free ends) and then build each
// chain here by one rule: the pieces are turned where the chain runs them
// backwards, each piece starts where the one before it ends, a closed chain
// ends where it starts, and a chain of one piece is that piece.
//
// What each joiner does that the other does not:
// - ON_JoinCurves (on_join_curves.cpp) leaves out pieces no longer than the
//   tolerance, stops a chain where more than two ends meet, never closes a
//   single piece, turns pieces as the engine's wires run them, and gives its
//   chains in the engine's wire order, unjoined pieces last.
// - RhinoMergeCurves (merge_curves.cpp, JoinNearestEnds below) can keep
//   directions, joins pieces of any length, carries a chain on through a
//   place where more than two ends meet (to the nearest end), closes a
//   single curve whose ends meet within the tolerance, and gives its chains
//   in the order of their first curve.
//
//   curvejoin::Chain chain{{{0, false}, {2, true}, {1, false}}, true};
//   std::unique_ptr<ON_Curve> loop = curvejoin::ChainCurve(pieces, chain);
#pragma once

#include <memory>
#include <vector>

#include "on_geometry.h"

namespace curvejoin {

// One piece of a chain: its index among the pieces and whether the chain
// runs it from its end to its start.
struct Link {
  size_t piece = 0;
  bool reversed = false;
};

// Pieces in chain order; closed when the chain's last end meets its first
// start (the finder decides within its own tolerance).
struct Chain {
  std::vector<Link> links;
  bool closed = false;
};

// The chain as one curve: the pieces (taken out of `pieces`, which must hold
// each linked index once) turned, their joints moved together and, when
// closed, the last end moved onto the first start. A piece whose kind cannot
// move an end or turn is replaced by its NURBS form. A chain of one piece is
// that piece, otherwise a poly curve owning the pieces. Null for an empty
// chain or a piece that cannot be turned even as NURBS (no valid curve of the
// layer).
std::unique_ptr<ON_Curve> ChainCurve(std::vector<std::unique_ptr<ON_Curve>>& pieces, const Chain& chain);

// Joins the curves (taken over) by nearest free ends: a chain grows at its
// end, then at its start, each time by the free curve end nearest to its own
// end within the tolerance (ties: the lower index), and stops when its two
// ends meet; with preserve_direction only an end meets a start. Each chain
// becomes one curve (ChainCurve), in the order of its first curve. A single
// curve whose ends meet is closed unless it is no longer than twice the
// tolerance (a speck). A tolerance that is not a positive finite number
// means 1e-8. (RhinoMergeCurves, the sections of RhinoIntersectBreps and the
// pieces of RhinoPullCurveToFace.)
std::vector<std::unique_ptr<ON_Curve>> JoinNearestEnds(std::vector<std::unique_ptr<ON_Curve>> curves,
                                                       double tolerance, bool preserve_direction);

}  // namespace curvejoin
