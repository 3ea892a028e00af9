// Edge surfaces: 2 to 4 boundary curves sorted into a loop, their corners
// closed exactly, and the engine's Coons fill (GeomFill_BSplineCurves).
#include <cmath>
#include <vector>

#include <GeomFill_BSplineCurves.hxx>
#include <Standard_Failure.hxx>

#include "brep/occt_bridge.h"
#include "rhino_app.h"
#include "rhino_brepbuild.h"

namespace {

constexpr double kNoDocumentTolerance = 0.001;
constexpr int kMinDegree = 3;

struct Side {
  Handle(Geom_BSplineCurve) c;
  gp_Pnt Start() const { return c->StartPoint(); }
  gp_Pnt End() const { return c->EndPoint(); }
};

// Clamped, non-periodic engine form of an open curve; null otherwise.
Handle(Geom_BSplineCurve) OpenSide(const ON_Curve* curve, double tolerance) {
  if (!curve || !curve->IsValid()) return nullptr;
  Handle(Geom_BSplineCurve) c = occt_bridge::ToGeom(*curve);
  if (c.IsNull()) return nullptr;
  if (c->IsPeriodic()) c->SetNotPeriodic();
  // The Coons fill wants at least four poles a side.
  if (c->Degree() < kMinDegree) c->IncreaseDegree(kMinDegree);
  if (c->StartPoint().Distance(c->EndPoint()) <= tolerance) return nullptr;
  return c;
}

// Moves the curve's start (or end) to p: the clamped end pole is the point.
void SetEnd(Handle(Geom_BSplineCurve)& c, bool start, const gp_Pnt& p) {
  c->SetPole(start ? 1 : c->NbPoles(), p);
}

// Sorts the sides into a loop head to tail from the first one as given and
// closes every corner on the midpoint of its two ends. False when an end
// finds no neighbour within the tolerance.
bool MakeLoop(std::vector<Side>& sides, double tolerance) {
  const size_t n = sides.size();
  for (size_t k = 1; k < n; k++) {
    const gp_Pnt end = sides[k - 1].End();
    size_t best = n;
    bool reverse = false;
    double best_d = INFINITY;
    for (size_t j = k; j < n; j++) {
      const double ds = end.Distance(sides[j].Start()), de = end.Distance(sides[j].End());
      if (ds < best_d) best_d = ds, best = j, reverse = false;
      if (de < best_d) best_d = de, best = j, reverse = true;
    }
    if (best == n || best_d > tolerance) return false;
    std::swap(sides[k], sides[best]);
    if (reverse) sides[k].c->Reverse();
  }
  if (sides.back().End().Distance(sides.front().Start()) > tolerance) return false;
  for (size_t k = 0; k < n; k++) {
    Side& a = sides[k];
    Side& b = sides[(k + 1) % n];
    const gp_Pnt mid((a.End().XYZ() + b.Start().XYZ()) * 0.5);
    SetEnd(a.c, false, mid);
    SetEnd(b.c, true, mid);
  }
  return true;
}

}  // namespace

ON_Brep* RhinoCreateEdgeSrf(int curve_count, const ON_Curve* const* curves, double tolerance) {
  if (curve_count < 2 || curve_count > 4 || !curves) return nullptr;
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) {
    const CRhinoDoc* doc = RhinoApp().ActiveDoc();
    tolerance = doc ? doc->AbsoluteTolerance() : kNoDocumentTolerance;
  }
  try {
    std::vector<Side> sides;
    for (int k = 0; k < curve_count; k++) {
      Side s{OpenSide(curves[k], tolerance)};
      if (s.c.IsNull()) return nullptr;
      sides.push_back(s);
    }
    GeomFill_BSplineCurves fill;
    if (curve_count == 2) {
      // Ruled: the second side runs like the first.
      Side& a = sides[0];
      Side& b = sides[1];
      if (a.Start().Distance(b.Start()) + a.End().Distance(b.End()) >
          a.Start().Distance(b.End()) + a.End().Distance(b.Start()))
        b.c->Reverse();
      fill.Init(a.c, b.c, GeomFill_CoonsStyle);
    } else {
      if (!MakeLoop(sides, tolerance)) return nullptr;
      if (curve_count == 3)
        fill.Init(sides[0].c, sides[1].c, sides[2].c, GeomFill_CoonsStyle);
      else
        fill.Init(sides[0].c, sides[1].c, sides[2].c, sides[3].c, GeomFill_CoonsStyle);
    }
    Handle(Geom_BSplineSurface) s = fill.Surface();
    if (s.IsNull()) return nullptr;
    ON_NurbsSurface* ns = ON_NurbsSurface::New();
    if (!occt_bridge::FromBSpline(s, *ns) || !ns->IsValid()) {
      delete ns;
      return nullptr;
    }
    ON_Brep* brep = ON_Brep::Create(ns);
    delete ns;  // still ours when Create failed
    return brep;
  } catch (Standard_Failure&) {
    return nullptr;
  }
}
