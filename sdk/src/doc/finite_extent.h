// Private: the extent check of geometry that enters a document (added,
// replaced, transformed or read from a file).
#pragma once

#include <cmath>

#include "on_brep.h"

// Present, with a finite, non-empty box. Breps are checked on their loose
// box (control nets and tolerances), which needs no search; their tight box
// is made only when someone asks for it.
inline bool HasFiniteExtent(const ON_Geometry* g) {
  if (!g) return false;
  ON_BoundingBox b;
  const ON_Brep* brep = ON_Brep::Cast(g);
  if (!(brep ? brep->GetLooseBoundingBox(b, false) : g->GetBoundingBox(b, false))) return false;
  for (int i = 0; i < 3; i++)
    if (!std::isfinite(b.m_min[i]) || !std::isfinite(b.m_max[i]) || b.m_min[i] > b.m_max[i]) return false;
  return true;
}
