// Whether the face of a one-face brep is its whole surface: grips edit the
// untrimmed surface, and a rebuild from them keeps no trims; and the one-face
// brep rebuilt from a moved net, a solid again when the old one was.
#include <cmath>

#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <Standard_Failure.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include "brep/occt_bridge.h"
#include "grips/grips_internal.h"

namespace rhgrips {

bool IsUntrimmedFace(const ON_Brep& brep) {
  if (brep.FaceCount() != 1) return false;
  try {
    const TopoDS_Face face = TopoDS::Face(occt_bridge::Face(brep, 0).Oriented(TopAbs_FORWARD));
    if (face.IsNull()) return false;
    Handle(Geom_Surface) s = BRep_Tool::Surface(face);
    if (s.IsNull()) return false;
    double u0, u1, v0, v1;
    s->Bounds(u0, u1, v0, v1);
    if (!std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(v0) || !std::isfinite(v1)) return false;
    const double tu = 1e-7 * (u1 - u0), tv = 1e-7 * (v1 - v0);
    int wires = 0;
    for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next()) wires++;
    if (wires != 1) return false;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
      const TopoDS_Edge edge = TopoDS::Edge(e.Current());
      double f = 0, l = 0;
      Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(edge, face, f, l);
      if (pc.IsNull()) return false;
      for (double t : {f, 0.5 * (f + l), l}) {
        const gp_Pnt2d p = pc->Value(t);
        const bool on_u = std::fabs(p.X() - u0) <= tu || std::fabs(p.X() - u1) <= tu;
        const bool on_v = std::fabs(p.Y() - v0) <= tv || std::fabs(p.Y() - v1) <= tv;
        if (!on_u && !on_v) return false;
      }
    }
    return true;
  } catch (Standard_Failure&) {
    return false;
  }
}

ON_Brep* RebuiltFace(const ON_Brep& old, const ON_NurbsSurface& net) {
  ON_NurbsSurface* ns = new ON_NurbsSurface(net);
  ON_Brep* nb = ON_Brep::Create(ns);
  delete ns;  // null when taken over
  if (!nb) return nullptr;
  try {
    const TopoDS_Shape& was = occt_bridge::Shape(old);
    bool solid = !was.IsNull() && was.ShapeType() == TopAbs_SOLID;
    if (!solid && !was.IsNull()) solid = TopExp_Explorer(was, TopAbs_SOLID).More();
    if (solid) {
      const TopoDS_Shape closed = occt_bridge::CloseIntoSolid(occt_bridge::Shape(*nb));
      if (!closed.IsNull() && closed.ShapeType() == TopAbs_SOLID) occt_bridge::SetShape(*nb, closed);
    }
  } catch (Standard_Failure&) {
  }
  return nb;
}

}  // namespace rhgrips
