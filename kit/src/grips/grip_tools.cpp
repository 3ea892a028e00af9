// Index dots of control points and the gathering of grips.
#include "kit/grips/grip_tools.h"

#include <memory>
#include <vector>

#include "kit/grips/seam_twins.h"

namespace kit {


// Grip positions are read from a temporary surface object built on a copy, so the document's
// object is untouched. Each grip gets one dot labelled with its place in the grip list, and a dot
// whose position equals (==, no tolerance) a select_at point is selected. Returns the dots added,
// or -1 when the copy fails or there are no grips.
int ControlPointIndexDots(CRhinoDoc& doc, const ON_Surface& surface, const std::vector<ON_3dPoint>& select_at) {
  ON_Surface* copy = surface.DuplicateSurface();
  if (!copy) return -1;
  CRhinoSurfaceObject temp;
  temp.SetSurface(copy);
  temp.EnableGrips(true);
  ON_SimpleArray<CRhinoGripObject*> grips;
  if (temp.GetGrips(grips) < 1) return -1;
  int added = 0;
  for (int i = 0; i < grips.Count(); i++) {
    ON_wString text;
    text.Format(L"%d", i);  // the whole number: a cut would show another point's index
    const ON_3dPoint at = grips[i]->Point().point;
    CRhinoTextDot* dot = AddTextDot(doc, at, text);
    if (!dot) continue;
    added++;
    for (const ON_3dPoint& p : select_at)
      if (p == at) {
        dot->Select(true, true, true, false);
        break;
      }
  }
  return added;
}

ON_3dPoint GripCentre(const ON_SimpleArray<CRhinoGripObject*>& grips) {
  std::vector<CRhinoGripObject*> all;
  for (CRhinoGripObject* g : grips) all.push_back(g);
  const std::vector<CRhinoGripObject*> once = OncePerSeamPoint(all);  // a seam point once, however often picked
  ON_3dPoint sum(0, 0, 0);
  for (const CRhinoGripObject* g : once) sum += g->Point().point;
  // With no grips the zero sum is returned, which avoids dividing by zero.
  return once.empty() ? sum : sum / (double)once.size();
}

// Every listed grip moves onto centre before any owner is committed, so each owner is committed
// once with all its grips already moved. Returns how many commits succeeded.
int GatherGripsOnto(CRhinoDoc& doc, const CRhinoXformObjectList& move, const ON_3dPoint& centre) {
  for (CRhinoGripObject* g : move.m_grips) g->MoveGrip(centre);
  CommitFlags reduced;
  reduced.failure_message = false;
  reduced.captives = false;
  reduced.duplicate_fallback = false;
  reduced.redraws = 1;
  int replaced = 0;
  for (CRhinoObject* owner : move.m_grip_owners)
    if (GripOwnerCommit(doc, owner, reduced)) replaced++;
  return replaced;
}

}  // namespace kit
