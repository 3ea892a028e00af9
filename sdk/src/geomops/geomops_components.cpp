// Component transforms: picked faces of a brep moved or scaled in place,
// the neighbouring faces following.
//
// Two kinds of brep are handled:
// - every vertex lies on a picked face: the whole brep takes the transform
//   (any geometry);
// - a brep of planar faces and straight edges: the vertices of the picked
//   faces take the transform, the others stay, and every face is rebuilt as
//   the plane polygon through its (moved) vertices. The shape is rebuilt
//   with the same structure (same sub-shape order and orientations), so
//   every face, edge and vertex index stays.
// Anything else, and any result that is not a valid brep of the same kind
// (a face that is no longer planar, a face turned over, a solid turned
// inside out or running through itself), leaves the brep as it was and
// returns false.
#include <algorithm>
#include <cmath>
#include <vector>

#include <BOPAlgo_ArgumentAnalyzer.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <GeomLib_IsPlanarSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_CompSolid.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pln.hxx>

#include "brep/occt_bridge.h"
#include "rhino_geomops.h"

using namespace occt_bridge;

namespace {

double LinearDeterminant(const ON_Xform& xf) {
  const double(*m)[4] = xf.m_xform;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

gp_Pnt Apply(const ON_Xform& xf, const gp_Pnt& p) { return ToPnt(xf * FromPnt(p)); }

// Newell's normal of a closed polygon: its length is twice the area.
gp_Vec PolygonNormal(const std::vector<gp_Pnt>& pts) {
  gp_Vec n(0, 0, 0);
  const size_t k = pts.size();
  for (size_t i = 0; i < k; i++) {
    const gp_Pnt& a = pts[i];
    const gp_Pnt& b = pts[(i + 1) % k];
    n += gp_Vec((a.Y() - b.Y()) * (a.Z() + b.Z()), (a.Z() - b.Z()) * (a.X() + b.X()),
                (a.X() - b.X()) * (a.Y() + b.Y()));
  }
  return n * 0.5;
}

gp_Pnt Mean(const std::vector<gp_Pnt>& pts) {
  gp_XYZ s(0, 0, 0);
  for (const gp_Pnt& p : pts) s += p.XYZ();
  return gp_Pnt(s / (double)std::max<size_t>(1, pts.size()));
}

// The shape being rebuilt: maps of the old shape, old and new vertex
// positions and the new sub-shapes.
struct PlanarRebuild {
  const ON_BrepImpl& impl;
  double tol;
  std::vector<gp_Pnt> old_p, new_p;
  std::vector<TopoDS_Vertex> vertices;
  std::vector<TopoDS_Edge> edges;
  std::vector<TopoDS_Face> faces;
  BRep_Builder bb;

  PlanarRebuild(const ON_BrepImpl& i, double t) : impl(i), tol(t) {}

  int VertexIndex(const TopoDS_Shape& v) const { return impl.vertices.FindIndex(v) - 1; }
  int EdgeIndex(const TopoDS_Shape& e) const { return impl.edges.FindIndex(e) - 1; }
  int FaceIndex(const TopoDS_Shape& f) const { return impl.faces.FindIndex(f) - 1; }

  // Every face planar, every edge a straight segment between two vertices.
  bool Qualifies() const {
    for (int i = 1; i <= impl.faces.Extent(); i++) {
      const TopoDS_Face f = TopoDS::Face(impl.faces(i));
      BRepAdaptor_Surface ad(f, false);
      if (ad.GetType() == GeomAbs_Plane) continue;
      Handle(Geom_Surface) s = BRep_Tool::Surface(f);
      if (s.IsNull() || !GeomLib_IsPlanarSurface(s, tol).IsPlanar()) return false;
    }
    for (int i = 1; i <= impl.edges.Extent(); i++) {
      const TopoDS_Edge e = TopoDS::Edge(impl.edges(i).Oriented(TopAbs_FORWARD));
      if (BRep_Tool::Degenerated(e)) return false;
      TopoDS_Vertex v0, v1;
      TopExp::Vertices(e, v0, v1);
      if (v0.IsNull() || v1.IsNull() || v0.IsSame(v1)) return false;
      BRepAdaptor_Curve c(e);
      if (c.GetType() == GeomAbs_Line) continue;
      const gp_Pnt a = BRep_Tool::Pnt(v0), b = BRep_Tool::Pnt(v1);
      const gp_Vec ab(a, b);
      const double len = ab.Magnitude();
      if (len <= tol) return false;
      for (int k = 0; k <= 16; k++) {
        const gp_Pnt p = c.Value(c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * k / 16.0);
        const gp_Vec ap(a, p);
        const double along = ap.Dot(ab) / len;
        if (along < -tol || along > len + tol || ap.Crossed(ab).Magnitude() / len > tol) return false;
      }
    }
    return true;
  }

  bool MakeVertices() {
    vertices.resize(old_p.size());
    for (size_t i = 0; i < old_p.size(); i++) bb.MakeVertex(vertices[i], new_p[i], Precision::Confusion());
    return true;
  }

  bool MakeEdges() {
    const int ne = impl.edges.Extent();
    edges.resize(ne);
    for (int i = 0; i < ne; i++) {
      const TopoDS_Edge e = TopoDS::Edge(impl.edges(i + 1).Oriented(TopAbs_FORWARD));
      TopoDS_Vertex v0, v1;
      TopExp::Vertices(e, v0, v1);
      const int i0 = VertexIndex(v0), i1 = VertexIndex(v1);
      if (i0 < 0 || i1 < 0) return false;
      const gp_Pnt a = new_p[i0], b = new_p[i1];
      const double len = a.Distance(b);
      if (len <= tol) return false;  // the edge collapsed
      Handle(Geom_Line) line = new Geom_Line(a, gp_Dir(gp_Vec(a, b)));
      TopoDS_Edge ne_;
      bb.MakeEdge(ne_, line, Precision::Confusion());
      for (TopoDS_Iterator it(e, false, true); it.More(); it.Next()) {
        const int vi = VertexIndex(it.Value());
        if (vi < 0) return false;
        bb.Add(ne_, vertices[vi].Oriented(it.Value().Orientation()));
      }
      bb.Range(ne_, 0.0, len);
      bb.UpdateVertex(vertices[i0], 0.0, ne_, Precision::Confusion());
      bb.UpdateVertex(vertices[i1], len, ne_, Precision::Confusion());
      edges[i] = ne_;
    }
    return true;
  }

  // The vertex cycle of a wire in running order (as it lies in the forward face).
  bool Cycle(const TopoDS_Wire& w, const TopoDS_Face& fwd, std::vector<int>& cycle) const {
    cycle.clear();
    for (BRepTools_WireExplorer wx(w, fwd); wx.More(); wx.Next()) {
      const int vi = VertexIndex(wx.CurrentVertex());
      if (vi < 0) return false;
      cycle.push_back(vi);
    }
    return cycle.size() >= 3;
  }

  bool MakeFaces() {
    const int nf = impl.faces.Extent();
    faces.resize(nf);
    for (int i = 0; i < nf; i++) {
      const TopoDS_Face f = TopoDS::Face(impl.faces(i + 1).Oriented(TopAbs_FORWARD));
      // The surface's own normal (the forward face's side).
      BRepAdaptor_Surface ad(f, true);
      const double u = 0.5 * (ad.FirstUParameter() + ad.LastUParameter());
      const double v = 0.5 * (ad.FirstVParameter() + ad.LastVParameter());
      gp_Pnt p;
      gp_Vec du, dv;
      ad.D1(u, v, p, du, dv);
      const gp_Vec natural = du.Crossed(dv);
      if (natural.Magnitude() <= Precision::Confusion()) return false;

      const TopoDS_Wire outer = BRepTools::OuterWire(f);
      if (outer.IsNull()) return false;
      std::vector<int> cycle;
      if (!Cycle(outer, f, cycle)) return false;
      std::vector<gp_Pnt> before, after;
      for (int vi : cycle) {
        before.push_back(old_p[vi]);
        after.push_back(new_p[vi]);
      }
      const gp_Vec n_old = PolygonNormal(before), n_new = PolygonNormal(after);
      const double a_old = n_old.Magnitude(), a_new = n_new.Magnitude();
      if (a_old <= tol * tol || a_new <= tol * tol) return false;
      // A face turned over (or folded) is refused.
      if (n_old.Dot(n_new) <= 0.0) return false;
      gp_Dir normal(n_new);
      if (n_old.Dot(natural) < 0.0) normal.Reverse();
      const gp_Pln plane(Mean(after), normal);

      // Every vertex of the face on that plane.
      for (TopExp_Explorer vx(f, TopAbs_VERTEX); vx.More(); vx.Next()) {
        const int vi = VertexIndex(vx.Current());
        if (vi < 0 || plane.Distance(new_p[vi]) > tol) return false;
      }

      TopoDS_Face nf_;
      Handle(Geom_Plane) surface = new Geom_Plane(plane);
      bb.MakeFace(nf_, surface, Precision::Confusion());
      for (TopoDS_Iterator wit(f, false, true); wit.More(); wit.Next()) {
        if (wit.Value().ShapeType() != TopAbs_WIRE) return false;
        const TopoDS_Shape& w = wit.Value();
        TopoDS_Wire nw;
        bb.MakeWire(nw);
        for (TopoDS_Iterator eit(w.Oriented(TopAbs_FORWARD), false, true); eit.More(); eit.Next()) {
          const int ei = EdgeIndex(eit.Value());
          if (ei < 0) return false;
          bb.Add(nw, edges[ei].Oriented(eit.Value().Orientation()));
        }
        nw.Closed(w.Closed());
        bb.Add(nf_, nw.Oriented(w.Orientation()));
      }
      for (TopExp_Explorer ex(nf_, TopAbs_EDGE); ex.More(); ex.Next())
        BRepLib::BuildPCurveForEdgeOnPlane(TopoDS::Edge(ex.Current()), nf_);
      faces[i] = nf_;
    }
    return true;
  }

  // The containers above the faces, child by child.
  TopoDS_Shape Rebuild(const TopoDS_Shape& s) {
    if (s.ShapeType() == TopAbs_FACE) {
      const int fi = FaceIndex(s);
      if (fi < 0) return TopoDS_Shape();
      return faces[fi].Oriented(s.Orientation());
    }
    TopoDS_Shape out;
    switch (s.ShapeType()) {
      case TopAbs_COMPOUND: {
        TopoDS_Compound c;
        bb.MakeCompound(c);
        out = c;
        break;
      }
      case TopAbs_COMPSOLID: {
        TopoDS_CompSolid c;
        bb.MakeCompSolid(c);
        out = c;
        break;
      }
      case TopAbs_SOLID: {
        TopoDS_Solid c;
        bb.MakeSolid(c);
        out = c;
        break;
      }
      case TopAbs_SHELL: {
        TopoDS_Shell c;
        bb.MakeShell(c);
        out = c;
        break;
      }
      default:
        return TopoDS_Shape();  // free wires, edges or vertices
    }
    for (TopoDS_Iterator it(s.Oriented(TopAbs_FORWARD), false, true); it.More(); it.Next()) {
      TopoDS_Shape child = Rebuild(it.Value());
      if (child.IsNull()) return TopoDS_Shape();
      bb.Add(out, child);
    }
    out.Closed(s.Closed());
    return out.Oriented(s.Orientation());
  }
};

double SignedVolume(const TopoDS_Shape& s) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(s, props);
  return props.Mass();
}

bool RunsThroughItself(const TopoDS_Shape& s) {
  BOPAlgo_ArgumentAnalyzer analyzer;
  analyzer.SetShape1(s);
  analyzer.ArgumentTypeMode() = false;
  analyzer.SelfInterMode() = true;
  analyzer.SmallEdgeMode() = false;
  analyzer.RebuildFaceMode() = false;
  analyzer.TangentMode() = false;
  analyzer.MergeVertexMode() = false;
  analyzer.MergeEdgeMode() = false;
  analyzer.ContinuityMode() = false;
  analyzer.CurveOnSurfaceMode() = false;
  analyzer.Perform();
  return analyzer.HasFaulty();
}

// The planar rebuild; a null shape when the brep does not qualify or the
// result is not sound.
TopoDS_Shape RebuildPlanar(const ON_Brep& brep, const std::vector<char>& moved, const ON_Xform& xform, double tol) {
  const ON_BrepImpl& impl = *brep.m_impl;
  PlanarRebuild r(impl, tol);
  if (!r.Qualifies()) return TopoDS_Shape();
  const int nv = impl.vertices.Extent();
  r.old_p.resize(nv);
  r.new_p.resize(nv);
  for (int i = 0; i < nv; i++) {
    r.old_p[i] = BRep_Tool::Pnt(TopoDS::Vertex(impl.vertices(i + 1)));
    r.new_p[i] = moved[i] ? Apply(xform, r.old_p[i]) : r.old_p[i];
  }
  if (!r.MakeVertices() || !r.MakeEdges() || !r.MakeFaces()) return TopoDS_Shape();
  const TopoDS_Shape& old_shape = impl.shape;
  TopoDS_Shape result = r.Rebuild(old_shape);
  if (result.IsNull()) return TopoDS_Shape();
  result.Location(TopLoc_Location());
  if (!BRepCheck_Analyzer(result).IsValid()) return TopoDS_Shape();
  if (IsClosedOriented(old_shape)) {
    if (!IsClosedOriented(result)) return TopoDS_Shape();
    // Inside out or flattened.
    const double v0 = SignedVolume(old_shape), v1 = SignedVolume(result);
    if (!(v0 * v1 > 0.0) || std::fabs(v1) <= tol * tol * tol) return TopoDS_Shape();
  }
  if (RunsThroughItself(result)) return TopoDS_Shape();
  return result;
}

}  // namespace

bool RhinoTransformBrepComponents(ON_Brep* brep, int count, const ON_COMPONENT_INDEX* ci, const ON_Xform& xform,
                                  double tolerance, double time_limit, bool use_multiple_threads) {
  (void)time_limit, (void)use_multiple_threads;
  if (!brep || count <= 0 || !ci || !IsFiniteAffine(xform)) return false;
  if (!brep->m_impl || brep->m_impl->shape.IsNull()) return false;
  const double tol = tolerance > 0.0 && std::isfinite(tolerance) ? tolerance : 0.001;
  const ON_BrepImpl& impl = *brep->m_impl;
  try {
    // The vertices of the picked faces move.
    const int nv = impl.vertices.Extent();
    std::vector<char> moved(nv, 0);
    for (int k = 0; k < count; k++) {
      if (ci[k].m_type != ON_COMPONENT_INDEX::brep_face || ci[k].m_index < 0 ||
          ci[k].m_index >= impl.faces.Extent())
        return false;
      TopTools_IndexedMapOfShape vs;
      TopExp::MapShapes(impl.faces(ci[k].m_index + 1), TopAbs_VERTEX, vs);
      for (int i = 1; i <= vs.Extent(); i++) {
        const int vi = impl.vertices.FindIndex(vs(i)) - 1;
        if (vi >= 0) moved[vi] = 1;
      }
    }
    if (xform.IsIdentity()) return true;
    if (std::all_of(moved.begin(), moved.end(), [](char m) { return m != 0; })) {
      ON_Brep copy(*brep);
      if (!copy.Transform(xform) || !copy.IsValid()) return false;
      *brep = copy;
      return true;
    }
    if (LinearDeterminant(xform) <= 0.0) return false;  // a face mirrored inside its solid
    TopoDS_Shape result = RebuildPlanar(*brep, moved, xform, tol);
    if (result.IsNull()) return false;
    ON_Brep rebuilt;
    if (!SetShape(rebuilt, result) || rebuilt.FaceCount() != brep->FaceCount()) return false;
    *brep = rebuilt;
    return true;
  } catch (Standard_Failure&) {
    return false;
  }
}
