// RhinoMergeCurves: copies of the valid curves joined by nearest free ends
// (the joining core); RhinoJoinNakedEdges: a brep's open borders joined the
// same way.
#include "curvejoin/join_core.h"
#include "rhino_brep_borders.h"
#include "rhino_brepops.h"

// Null or invalid curves and copies that fail are skipped; false only when none is left. Joined
// curves are appended after whatever output already holds, each released to the array.
bool RhinoMergeCurves(const ON_SimpleArray<const ON_Curve*>& curves, ON_SimpleArray<ON_Curve*>& output,
                      double tolerance, bool preserve_direction) {
  std::vector<std::unique_ptr<ON_Curve>> copies;
  for (const ON_Curve* c : curves)
    if (c && c->IsValid())
      if (ON_Curve* copy = c->DuplicateCurve()) copies.emplace_back(copy);
  if (copies.empty()) return false;
  for (auto& c : curvejoin::JoinNearestEnds(std::move(copies), tolerance, preserve_direction))
    output.Append(c.release());
  return true;
}

bool RhinoJoinNakedEdges(const ON_Brep& brep, double tolerance, ON_SimpleArray<ON_Curve*>& joined) {
  std::vector<std::unique_ptr<ON_Curve>> copies;
  for (int ei = 0; ei < brep.m_E.Count(); ei++) {
    const ON_BrepEdge* edge = brep.m_E[ei];
    // An edge used by exactly one trim borders only one face, so it is an open border.
    if (!edge || edge->TrimCount() != 1) continue;
    const int ti = edge->m_ti[0];
    const ON_BrepTrim* trim = ti >= 0 && ti < brep.m_T.Count() ? brep.m_T[ti] : nullptr;
    std::unique_ptr<ON_Curve> copy(edge->DuplicateCurve());
    if (!copy) continue;
    // Each flag turns the copy once, so a reversed trim on a reversed face cancels out and the
    // copy keeps the edge's own direction.
    if (trim && trim->m_bRev3d) copy->Reverse();
    const ON_BrepFace* face = trim ? trim->Face() : nullptr;
    if (face && face->m_bRev) copy->Reverse();
    copies.push_back(std::move(copy));
  }
  if (copies.empty()) return false;
  ON_SimpleArray<const ON_Curve*> in;
  for (const auto& c : copies) in.Append(c.get());
  // Directions are not kept here, so an end may join an end.
  return RhinoMergeCurves(in, joined, tolerance, false);
}
