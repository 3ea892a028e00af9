// The resize of a finished upright ring: a wedge cut out of the bottom of
// the band, the rest flowed from the base ring-size circle onto the new one
// without stretching (the top kept on top), set parts moved and turned
// rigidly with it, and the gap's rails and borders prepared for a two-rail
// sweep.
//
//   kit::RingResize resize;
//   switch (kit::ResizeRing(doc, ring, attributes, base_size, new_size, resize)) { ... }
//   kit::RingGap gap;
//   if (!kit::RingGapCurves(doc, resize.r1, offset, resize.Breps(), gap)) ...  // nothing added yet
//   if (!kit::AddResizedPieces(doc, resize)) ...
//   for (const CRhinoObjRef& part : parts) kit::SetPartFollow(doc, part, resize.flow, copy);
//   kit::AddRingGap(doc, gap);
#pragma once

#include <memory>
#include <vector>

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The base circle or new circle of a ring: radius r about (0, y, 0) in the
// plane y = const with normal -Y, starting at the bottom (0, y, -r) and
// running first towards +X.
ON_Circle RingResizeCircle(double y, double radius);

// The wedge length: the circumference lost when the ring shrinks, 0.1 when
// it grows.
double RingWedgeLength(double base_radius, double new_radius);

struct RingResize {
  double r0 = 0.0, r1 = 0.0;  // base and new inner radius
  double d = 0.0;             // wedge length on each side of the bottom
  double turn = 0.0;          // the new circle's turn that keeps the top on top
  CRhinoFlowSpaceMorph flow;  // base circle onto the turned new circle
  std::vector<std::unique_ptr<CRhinoObject>> bent;  // the resized pieces, in split order, not in the document
  std::vector<CRhinoObject*> pieces;                // the same once AddResizedPieces has added them

  // The resized pieces' breps, in split order (owned by `bent`).
  std::vector<const ON_Brep*> Breps() const;
};

enum class ResizeOutcome {
  resized,      // the pieces are bent (in `bent`); the document is unchanged
  same_size,    // nothing to cut: nothing changed
  not_centred,  // the cut gave no piece: nothing changed
  failed,       // nothing changed
};

// Cuts the wedge out of the ring (which is only read) and bends what is left
// of the band, every piece of it outside the wedge, with `attributes`, their
// nets refined until they follow the flow within the document's absolute
// tolerance. The document is not changed (it only bends): the pieces are the caller's
// (`out.bent`) until AddResizedPieces.
ResizeOutcome ResizeRing(CRhinoDoc& doc, const ON_Brep& ring, const CRhinoObjectAttributes& attributes,
                         double base_size, double new_size, RingResize& out);

// Adds the bent pieces to the document (moved from `resize.bent` to
// `resize.pieces`). False when the document refuses one: what was added is
// deleted again and the document is as it was.
bool AddResizedPieces(CRhinoDoc& doc, RingResize& resize);

// Moves and turns one set part rigidly as the flow carries the ring under
// it: its box centre's closest point S on the cylinder about Y through the
// centre goes to flow(S), and the cylinder's normal there turns onto its
// image. The part is unselected first; without `copy` the picked part gives
// way to the moved one. Returns the moved object (null when the part could
// not be moved: it is then left as it was).
CRhinoObject* SetPartFollow(CRhinoDoc& doc, const CRhinoObjRef& part, const ON_SpaceMorph& flow, bool copy);

// The gap's curves: the rails and the borders, owned.
struct RingGap {
  std::vector<std::unique_ptr<ON_Curve>> rails, borders;
};

// The gap stage: two rails on the lower half of the cylinder of radius
// new_radius + offset about Y, each from one band end to the other, and the
// band's open borders, made from the resized pieces (which are only read)
// into `out`. The document is not changed. False when the curves cannot be
// made.
bool RingGapCurves(const CRhinoDoc& doc, double new_radius, double offset, const std::vector<const ON_Brep*>& pieces,
                   RingGap& out);

// Adds the gap's curves and leaves them as the document's only selection.
void AddRingGap(CRhinoDoc& doc, const RingGap& gap);

}  // namespace kit

#pragma GCC visibility pop
