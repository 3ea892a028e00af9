// RhinoMergeCurves: copies of the valid curves joined by nearest free ends
// (the joining core).
#include "curvejoin/join_core.h"
#include "rhino_brepops.h"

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
