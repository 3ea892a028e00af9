// Grip selections by place in the control net: a surface swapped for a
// fresh copy with its grips on (so grip indices are stable and the grips
// start unselected), and neighbour rings grown around the grip selection.
#pragma once

#include <vector>

#include "kit/grips/grip_frame.h"

#pragma GCC visibility push(hidden)

namespace kit {

// FreshGripCopy comes in forms: delete-and-add (FreshGripCopyAdd) and
// duplicate-and-replace (FreshGripDuplicate); further forms belong here.

// Delete-and-add: the picked object's brep is added again as a new object
// with its attributes (no history, not a reference object); only when that
// add succeeded is the picked object deleted (quiet, modes not ignored).
// With `unselect_all` the document's selection is cleared next, with
// `grips_on` the copy's grips are turned on. The copy's grips list the same
// control points in the same order as the picked object's, so an index
// taken before names the same point after. Null when the object has no brep
// or the add was refused: the picked object then stays as it was.
CRhinoObject* FreshGripCopyAdd(CRhinoDoc& doc, const CRhinoObject* picked, bool unselect_all, bool grips_on);

// Duplicate-and-replace: the duplicate is made with its grips on when
// constructed and stays outside the document until Replace; if it never
// goes in, it is discarded with this object.
class FreshGripDuplicate {
 public:
  explicit FreshGripDuplicate(const CRhinoObject* picked);
  ~FreshGripDuplicate();
  FreshGripDuplicate(const FreshGripDuplicate&) = delete;
  FreshGripDuplicate& operator=(const FreshGripDuplicate&) = delete;

  CRhinoObject* Object() const { return m_dup; }
  // The duplicate's grips in grip-list order (none when it has no grips).
  int GetGrips(ON_SimpleArray<CRhinoGripObject*>& grips) const;
  // Puts the duplicate in the place of the picked object (ReplaceObject,
  // modes not ignored) and turns its grips on again. Null when refused (the
  // duplicate is then discarded with this object).
  CRhinoObject* Replace(CRhinoDoc& doc);

 private:
  const CRhinoObject* m_picked;
  CRhinoObject* m_dup;
};

// The surface prompt of the net tools ("Select surface"): surfaces (faces
// of polysurfaces too), typed text taken and the help letter opening the
// command's help page before asking again. False when it ended without
// objects.
bool AskForSurfaces(CRhinoGetObject& go, const ShellCommand& command, int max_count);

// Selects a grip as the selection tools do (synchronised highlight,
// persistent, grips state not ignored), or unselects it.
void SelectGrip(CRhinoGripObject* grip, bool on = true);

// One pass: the grips selected now (a fresh grip getter that asks nothing)
// each get their control-net neighbours selected. Returns how many grips
// the pass started from.
int NeighborRingExpansion();

// The ring count prompt of the neighbour-ring tools ("What number, select
// connected points", 1 to 100, default 1): the count, kRingCountCancelled
// for a cancel, 0 for any other end without a number.
constexpr int kRingCountCancelled = -1;
int AskRingCount();


// The first control-point index pair of a grip ((0, 0) when it has none).
ON_2dex FirstCVIndex(const CRhinoGripObject* grip);

// The edges of a surface's control net as the border selection reads them:
// control-point counts, the lengths of the four boundary iso curves (S and N
// along the first direction at the start and end of the second; W and E
// along the second at the start and end of the first; an invalid curve
// counts 0) and whether S and N are closed.
struct NetEdges {
  int U = 0, V = 0;
  double L0 = 0, L1 = 0, L2 = 0, L3 = 0;  // S, N, W, E
  bool s_closed = false, n_closed = false;
};
NetEdges NetEdgesOf(const ON_Surface& surface);

// Which of the n grips of a surface to select so that m rows at each edge
// stay out, read from the grip layout that the count gives (a plain net, a
// wrapping direction, collapsed edges with their poles first). False when
// the count fits no layout.
bool InnerGripSelection(const NetEdges& e, int n, int m, std::vector<bool>& selected);

}  // namespace kit

#pragma GCC visibility pop
