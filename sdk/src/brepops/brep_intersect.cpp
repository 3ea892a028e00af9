// Brep against brep.
//
// Intersections: every pair of faces whose boxes meet is intersected as
// surfaces (the engine's surface-surface intersection). No curve and no point
// there means the faces cannot meet, since each face lies on its surface; a
// surface that is a plane, cylinder, cone, sphere or torus in NURBS form is
// tried first in its exact form, which the engine meets far faster (that
// form reaches further, so it only ever rules a meeting out). Where both
// faces of every meeting pair cover their whole surfaces the surfaces'
// curves are the answer. Otherwise the engine's section (which follows the
// trims) of the faces that may meet gives the edges. Either way the pieces
// are chained end to end into curves.
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBndLib.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GeomInt_IntSS.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <Geom2d_Curve.hxx>
#include <ShapeCustom_Surface.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <algorithm>
#include <cmath>

#include "brep/occt_bridge.h"
#include "curvejoin/join_core.h"

namespace {

// Boxes further apart than the tolerance: the breps cannot meet.
bool BoxesApart(const ON_Brep& b0, const ON_Brep& b1, double tolerance) {
  ON_BoundingBox x0, x1;
  if (!b0.GetLooseBoundingBox(x0) || !b1.GetLooseBoundingBox(x1)) return false;
  for (int k = 0; k < 3; k++)
    if (x0.m_min[k] > x1.m_max[k] + tolerance || x1.m_min[k] > x0.m_max[k] + tolerance) return true;
  return false;
}

// A face whose one boundary runs along its surface's parameter rectangle
// covers the whole surface.
bool CoversItsSurface(const TopoDS_Face& f) {
  Handle(Geom_Surface) s = BRep_Tool::Surface(f);
  if (s.IsNull()) return false;
  double u0, u1, v0, v1;
  s->Bounds(u0, u1, v0, v1);
  if (!std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(v0) || !std::isfinite(v1)) return false;
  double fu0, fu1, fv0, fv1;
  BRepTools::UVBounds(f, fu0, fu1, fv0, fv1);
  const double eu = 1e-9 * (1.0 + u1 - u0), ev = 1e-9 * (1.0 + v1 - v0);
  if (std::fabs(fu0 - u0) > eu || std::fabs(fu1 - u1) > eu || std::fabs(fv0 - v0) > ev || std::fabs(fv1 - v1) > ev)
    return false;
  int wires = 0;
  for (TopExp_Explorer w(f, TopAbs_WIRE); w.More(); w.Next()) wires++;
  if (wires != 1) return false;
  for (TopExp_Explorer e(f, TopAbs_EDGE); e.More(); e.Next()) {
    double a, b;
    Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(TopoDS::Edge(e.Current()), f, a, b);
    if (pc.IsNull()) return false;
    for (int k = 0; k <= 4; k++) {
      const gp_Pnt2d p = pc->Value(a + (b - a) * k / 4.0);
      const bool on_side = std::fabs(p.X() - u0) <= eu || std::fabs(p.X() - u1) <= eu || std::fabs(p.Y() - v0) <= ev ||
                           std::fabs(p.Y() - v1) <= ev;
      if (!on_side) return false;
    }
  }
  return true;
}

struct FaceInfo {
  TopoDS_Face face;
  Bnd_Box box;
  Handle(Geom_Surface) surface;
  Handle(Geom_Surface) exact;  // the analytic form, when the surface is one
  int covers = -1;             // CoversItsSurface, found when needed
};

std::vector<FaceInfo> Faces(const TopoDS_Shape& s, double tolerance) {
  TopTools_IndexedMapOfShape map;
  TopExp::MapShapes(s, TopAbs_FACE, map);
  std::vector<FaceInfo> out((size_t)map.Extent());
  for (int i = 1; i <= map.Extent(); i++) {
    FaceInfo& fi = out[(size_t)i - 1];
    fi.face = TopoDS::Face(map(i));
    BRepBndLib::Add(fi.face, fi.box, Standard_False);
    fi.box.Enlarge(tolerance);
    fi.surface = BRep_Tool::Surface(fi.face);
    // The exact form only speeds the search up: a surface the engine cannot
    // convert (it throws on some degenerate nets) is met as it is.
    if (!fi.surface.IsNull()) {
      try {
        fi.exact = ShapeCustom_Surface(fi.surface).ConvertToAnalytical(std::min(1e-7, 1e-2 * tolerance), Standard_False);
      } catch (const Standard_Failure&) {
        fi.exact.Nullify();
      }
    }
  }
  return out;
}

bool Covers(FaceInfo& f) {
  if (f.covers < 0) f.covers = CoversItsSurface(f.face) ? 1 : 0;
  return f.covers == 1;
}

void AddCurve(const Handle(Geom_Curve)& c, double f, double l, std::vector<std::unique_ptr<ON_Curve>>& out) {
  if (c.IsNull() || !std::isfinite(f) || !std::isfinite(l) || !(f < l)) return;
  auto nc = std::make_unique<ON_NurbsCurve>();
  if (occt_bridge::FromGeom(c, f, l, *nc) && nc->IsValid()) out.push_back(std::move(nc));
}

// The engine's section of the shapes: its edges and lone vertices.
bool Section(const TopoDS_Shape& s0, const TopoDS_Shape& s1, std::vector<std::unique_ptr<ON_Curve>>& pieces,
             std::vector<ON_3dPoint>& touches) {
  BRepAlgoAPI_Section sec(s0, s1, Standard_False);
  sec.Approximation(Standard_True);
  // With the curves on the faces asked for, the engine measures its curves'
  // tolerance along them; without, it projects points onto the surfaces, a
  // grid search each that costs seconds on a dense net (a bent plane).
  sec.ComputePCurveOn1(Standard_True);
  sec.ComputePCurveOn2(Standard_True);
  sec.Build();
  if (!sec.IsDone() || sec.HasErrors()) return false;
  const TopoDS_Shape& r = sec.Shape();
  for (TopExp_Explorer ex(r, TopAbs_EDGE); ex.More(); ex.Next()) {
    const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
    if (BRep_Tool::Degenerated(e)) continue;
    TopLoc_Location loc;
    double f, l;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, loc, f, l);
    if (!c.IsNull() && !loc.IsIdentity()) c = Handle(Geom_Curve)::DownCast(c->Transformed(loc.Transformation()));
    AddCurve(c, f, l, pieces);
  }
  for (TopExp_Explorer ex(r, TopAbs_VERTEX, TopAbs_EDGE); ex.More(); ex.Next())
    touches.push_back(occt_bridge::FromPnt(BRep_Tool::Pnt(TopoDS::Vertex(ex.Current()))));
  return true;
}

// The shape itself when every face may meet the other side, else a compound
// of the faces that may (shared edges stay shared).
TopoDS_Shape MayMeet(const TopoDS_Shape& s, const std::vector<FaceInfo>& faces, const std::vector<char>& may) {
  if (std::all_of(may.begin(), may.end(), [](char m) { return m != 0; })) return s;
  TopoDS_Compound c;
  BRep_Builder bb;
  bb.MakeCompound(c);
  for (size_t i = 0; i < faces.size(); i++)
    if (may[i]) bb.Add(c, faces[i].face);
  return c;
}

}  // namespace

bool RhinoIntersectBreps(const ON_Brep& b0, const ON_Brep& b1, double tolerance, ON_SimpleArray<ON_Curve*>& curves,
                         ON_3dPointArray* points) {
  const TopoDS_Shape& s0 = occt_bridge::Shape(b0);
  const TopoDS_Shape& s1 = occt_bridge::Shape(b1);
  if (s0.IsNull() || s1.IsNull()) return false;
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) tolerance = 1e-6;
  if (BoxesApart(b0, b1, tolerance)) return true;

  std::vector<std::unique_ptr<ON_Curve>> pieces;
  std::vector<ON_3dPoint> touches;
  try {
    std::vector<FaceInfo> f0 = Faces(s0, tolerance), f1 = Faces(s1, tolerance);
    // Faces of each side that may meet a face of the other.
    std::vector<char> may0(f0.size(), 0), may1(f1.size(), 0);
    bool met = false, whole = true;
    for (size_t i = 0; i < f0.size(); i++)
      for (size_t j = 0; j < f1.size(); j++) {
        FaceInfo& a = f0[i];
        FaceInfo& b = f1[j];
        if (a.box.IsOut(b.box) || a.surface.IsNull() || b.surface.IsNull()) continue;
        if (!a.exact.IsNull() || !b.exact.IsNull()) {
          GeomInt_IntSS quick(a.exact.IsNull() ? a.surface : a.exact, b.exact.IsNull() ? b.surface : b.exact,
                              tolerance);
          if (quick.IsDone() && quick.NbLines() == 0 && quick.NbPoints() == 0) continue;
          // They may meet, and a trimmed face leaves it to the section: the
          // surfaces' own curves would be thrown away.
          if (whole && (!Covers(a) || !Covers(b))) met = true, whole = false;
        }
        if (!whole) {
          // The section finds what they share.
          may0[i] = may1[j] = 1;
          met = true;
          continue;
        }
        GeomInt_IntSS ss(a.surface, b.surface, tolerance);
        if (!ss.IsDone()) {
          may0[i] = may1[j] = 1;
          met = true, whole = false;
          continue;
        }
        if (ss.NbLines() == 0 && ss.NbPoints() == 0) continue;
        may0[i] = may1[j] = 1;
        met = true;
        whole = whole && Covers(a) && Covers(b);
        if (!whole) continue;
        for (int k = 1; k <= ss.NbLines(); k++) {
          Handle(Geom_Curve) c = ss.Line(k);
          if (!c.IsNull()) AddCurve(c, c->FirstParameter(), c->LastParameter(), pieces);
        }
        for (int k = 1; k <= ss.NbPoints(); k++) touches.push_back(occt_bridge::FromPnt(ss.Point(k)));
      }
    if (!met) return true;
    if (!whole) {
      pieces.clear();
      touches.clear();
      // Only the faces that may meet go to the section: a face ruled out
      // against every face of the other side adds nothing but its cost (a
      // dense net sampled against each face whose box it meets).
      if (!Section(MayMeet(s0, f0, may0), MayMeet(s1, f1, may1), pieces, touches)) return false;
    }
  } catch (const Standard_Failure&) {
    return false;
  }
  for (auto& c : curvejoin::JoinNearestEnds(std::move(pieces), tolerance, false)) curves.Append(c.release());
  if (points)
    for (const ON_3dPoint& p : touches) points->Append(p);
  return true;
}
