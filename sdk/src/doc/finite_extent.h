// Private: the extent checks of geometry that enters a document (added,
// replaced, transformed or read from a file).
#pragma once

#include <cmath>

#include "on_brep.h"

// Present, with a finite, non-empty box. Breps are checked on their loose
// box (control nets and tolerances), which needs no search; their tight box
// is made only when someone asks for it.
inline bool GetExtent(const ON_Geometry* g, ON_BoundingBox& b) {
  if (!g) return false;
  const ON_Brep* brep = ON_Brep::Cast(g);
  return brep ? brep->GetLooseBoundingBox(b, false) : g->GetBoundingBox(b, false);
}

inline bool HasFiniteExtent(const ON_Geometry* g) {
  ON_BoundingBox b;
  if (!GetExtent(g, b)) return false;
  for (int i = 0; i < 3; i++)
    if (!std::isfinite(b.m_min[i]) || !std::isfinite(b.m_max[i]) || b.m_min[i] > b.m_max[i]) return false;
  return true;
}

// Geometry larger than `tolerance` that a transform left no larger than it:
// collapsed to a speck the document cannot model (a scale by 1e-100).
inline bool CollapsedBelow(const ON_Geometry& before, const ON_Geometry& after, double tolerance) {
  ON_BoundingBox a, b;
  if (!GetExtent(&before, b) || !GetExtent(&after, a)) return false;
  return b.Diagonal().Length() > tolerance && !(a.Diagonal().Length() > tolerance);
}
