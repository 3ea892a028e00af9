// Seam twins of closed nets and curves stored with their seam twice.
#include "kit/grips/seam_twins.h"

#include <set>

namespace kit {

namespace {

// The grips object of the owner that holds `g` (null for detached grips).
const CRhinoObjectGrips* OwnerGripsOf(const CRhinoGripObject* g) {
  const CRhinoObjectGrips* grips = g && g->Owner() ? g->Owner()->m_grips : nullptr;
  return grips && grips->Grip(g->GripIndex()) == g ? grips : nullptr;
}

}  // namespace

bool AreSeamTwins(const CRhinoGripObject* a, const CRhinoGripObject* b) {
  if (!a || !b || a == b || a->Owner() != b->Owner()) return false;
  const CRhinoObjectGrips* grips = OwnerGripsOf(a);
  if (!grips) return false;
  for (int t : grips->SeamTwins(a->GripIndex()))
    if (t == b->GripIndex()) return true;
  return false;
}

std::vector<CRhinoGripObject*> OncePerSeamPoint(const std::vector<CRhinoGripObject*>& grips) {
  std::vector<CRhinoGripObject*> out;
  out.reserve(grips.size());
  std::set<const CRhinoGripObject*> twins;  // of the grips kept so far
  for (CRhinoGripObject* g : grips) {
    if (!g || twins.count(g)) continue;
    out.push_back(g);
    if (const CRhinoObjectGrips* owner_grips = OwnerGripsOf(g))
      for (int t : owner_grips->SeamTwins(g->GripIndex())) twins.insert(owner_grips->Grip(t));
  }
  return out;
}

std::vector<CRhinoGripObject*> SeamTwinsOf(const CRhinoGripObject* grip) {
  std::vector<CRhinoGripObject*> out;
  if (const CRhinoObjectGrips* owner_grips = OwnerGripsOf(grip))
    for (int t : owner_grips->SeamTwins(grip->GripIndex()))
      if (CRhinoGripObject* g = owner_grips->Grip(t)) out.push_back(g);
  return out;
}

}  // namespace kit
