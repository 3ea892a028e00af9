// Surfaces of revolution as breps. A full turn of a closed profile bounds a
// solid: the engine revolves the planar face inside the profile, which gives
// one face per profile piece (planes, cylinders, cones and tori for lines and
// arcs) and a closed, valid solid that booleans and mass properties take as
// it is. Every other revolution is the one face of its NURBS form.
#include <cmath>
#include <memory>
#include <vector>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <gp_Ax1.hxx>

#include "brep/occt_bridge.h"

using namespace occt_bridge;

namespace {

constexpr double kTwoPi = 2.0 * ON_PI;

// The profile's pieces in order; a polyline gives its segments as lines
// (kept in `owned`), so that they revolve into planes, cylinders and cones.
void CollectPieces(const ON_Curve* c, std::vector<const ON_Curve*>& out,
                   std::vector<std::unique_ptr<ON_Curve>>& owned) {
  if (const ON_PolyCurve* pc = dynamic_cast<const ON_PolyCurve*>(c)) {
    for (int i = 0; i < pc->Count(); i++) CollectPieces(pc->SegmentCurve(i), out, owned);
    return;
  }
  if (const ON_PolylineCurve* pl = dynamic_cast<const ON_PolylineCurve*>(c)) {
    for (int i = 0; i + 1 < pl->PointCount(); i++) {
      const ON_3dPoint a = pl->m_pline[i], b = pl->m_pline[i + 1];
      if (a == b) continue;
      owned.push_back(std::make_unique<ON_LineCurve>(a, b));
      out.push_back(owned.back().get());
    }
    return;
  }
  if (c) out.push_back(c);
}

// The solid bounded by a full turn of the closed profile, or a null shape.
TopoDS_Shape RevolvedSolid(const ON_Curve& profile, const ON_Line& axis) {
  ON_3dVector A = axis.Direction();
  if (!A.Unitize() || !profile.IsClosed()) return TopoDS_Shape();
  ON_BoundingBox box;
  profile.GetBoundingBox(box);
  const double size = std::max(box.Diagonal().Length(), 1.0);
  ON_Plane plane;
  if (!profile.IsPlanar(&plane, 1e-9 * size)) return TopoDS_Shape();
  // The axis must lie in the profile's plane.
  if (std::fabs(plane.zaxis * A) > 1e-9 || std::fabs(plane.DistanceTo(axis.from)) > 1e-9 * size)
    return TopoDS_Shape();
  std::vector<const ON_Curve*> pieces;
  std::vector<std::unique_ptr<ON_Curve>> owned;
  CollectPieces(&profile, pieces, owned);
  try {
    BRepBuilderAPI_MakeWire mw;
    for (const ON_Curve* c : pieces) {
      const TopoDS_Edge e = MakeEdge(*c);
      if (e.IsNull()) return TopoDS_Shape();
      mw.Add(e);
      if (!mw.IsDone()) return TopoDS_Shape();
    }
    BRepBuilderAPI_MakeFace mf(mw.Wire(), Standard_True);
    if (!mf.IsDone()) return TopoDS_Shape();
    BRepPrimAPI_MakeRevol rev(mf.Face(), gp_Ax1(ToPnt(axis.from), gp_Dir(A.x, A.y, A.z)), kTwoPi, Standard_True);
    if (!rev.IsDone()) return TopoDS_Shape();
    TopoDS_Shape solid = rev.Shape();
    if (solid.ShapeType() != TopAbs_SOLID) return TopoDS_Shape();
    GProp_GProps props;
    BRepGProp::VolumeProperties(solid, props);
    if (!(std::fabs(props.Mass()) > 0.0)) return TopoDS_Shape();
    if (props.Mass() < 0.0) solid.Reverse();
    if (!BRepCheck_Analyzer(solid).IsValid()) return TopoDS_Shape();
    return solid;
  } catch (Standard_Failure&) {
    return TopoDS_Shape();
  }
}

}  // namespace

bool ON_RevSurface::IsValid() const {
  if (!m_curve || !m_curve->IsValid()) return false;
  if (!m_axis.from.IsValid() || !m_axis.to.IsValid() || !(m_axis.Length() > 0.0)) return false;
  const double a = m_angle.Length();
  if (!std::isfinite(m_angle[0]) || !(a > 0.0) || a > kTwoPi * (1.0 + 1e-12)) return false;
  return std::isfinite(m_t[0]) && std::isfinite(m_t[1]) && m_t[0] < m_t[1];
}

ON_Brep* ON_RevSurface::BrepForm(ON_Brep* brep) const {
  if (m_curve && std::fabs(m_angle.Length() - kTwoPi) <= ON_ZERO_TOLERANCE) {
    const TopoDS_Shape solid = RevolvedSolid(*m_curve, m_axis);
    if (!solid.IsNull()) {
      if (brep) return SetShape(*brep, solid) ? brep : nullptr;
      return NewBrep(solid);
    }
  }
  return ON_Surface::BrepForm(brep);
}
