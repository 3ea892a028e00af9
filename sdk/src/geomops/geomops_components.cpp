// Component transforms: picked faces of a brep moved or scaled in place,
// the neighbouring faces following.
//
// Two kinds of brep are handled:
// - every vertex lies on a picked face and every face has the same
//   transform: the whole brep takes it (any geometry);
// - a brep of planar faces and straight edges: the vertices of the picked
//   faces take their transforms, the others stay, vertices where picked
//   faces with different transforms meet go where the faces' planes meet
//   (see rhino_geomops.h), and every face is rebuilt as the plane polygon
//   through its (moved) vertices. The shape is rebuilt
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

// The planar rebuild with the vertices at new_p; a null shape when the
// brep does not qualify or the result is not sound.
TopoDS_Shape RebuildPlanar(PlanarRebuild& r, const std::vector<gp_Pnt>& new_p) {
  const ON_BrepImpl& impl = r.impl;
  const double tol = r.tol;
  r.new_p = new_p;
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

// A plane as unit normal n and offset d (n . x = d), through a polygon.
struct PlaneEq {
  gp_XYZ n;
  double d = 0;
};

bool PlaneThrough(const std::vector<gp_Pnt>& pts, double tol, PlaneEq& out) {
  // The points come in no particular order: the plane is spanned by the
  // point farthest from the first and the one farthest from their line.
  if (pts.size() < 3) return false;
  const gp_Pnt& a = pts[0];
  size_t bi = 0;
  for (size_t i = 1; i < pts.size(); i++)
    if (a.SquareDistance(pts[i]) > a.SquareDistance(pts[bi])) bi = i;
  const gp_Vec ab(a, pts[bi]);
  if (ab.Magnitude() <= tol) return false;
  gp_Vec n(0, 0, 0);
  for (const gp_Pnt& p : pts) {
    const gp_Vec c = ab.Crossed(gp_Vec(a, p));
    if (c.SquareMagnitude() > n.SquareMagnitude()) n = c;
  }
  if (n.Magnitude() <= tol * ab.Magnitude()) return false;  // all on one line
  out.n = n.XYZ() / n.Magnitude();
  out.d = out.n.Dot(Mean(pts).XYZ());
  for (const gp_Pnt& p : pts)
    if (std::fabs(out.n.Dot(p.XYZ()) - out.d) > tol) return false;  // not one plane
  return true;
}

// Where the planes meet, in the least-squares sense; false when they do not
// pin a single point or miss it by more than tol.
bool MeetingPoint(const std::vector<PlaneEq>& planes, double tol, gp_Pnt& out) {
  double a[3][3] = {{0}}, b[3] = {0};
  for (const PlaneEq& p : planes)
    for (int i = 0; i < 3; i++) {
      b[i] += p.n.Coord(i + 1) * p.d;
      for (int j = 0; j < 3; j++) a[i][j] += p.n.Coord(i + 1) * p.n.Coord(j + 1);
    }
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  if (std::fabs(det) < 1e-9) return false;
  double x[3];
  for (int k = 0; k < 3; k++) {
    double m[3][3];
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) m[i][j] = j == k ? b[i] : a[i][j];
    x[k] = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
            m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
           det;
  }
  out.SetCoord(x[0], x[1], x[2]);
  for (const PlaneEq& p : planes)
    if (std::fabs(p.n.Dot(out.XYZ()) - p.d) > tol) return false;
  return true;
}

bool SameXform(const ON_Xform& a, const ON_Xform& b) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      if (std::fabs(a.m_xform[i][j] - b.m_xform[i][j]) > 1e-12 * (1.0 + std::fabs(a.m_xform[i][j]))) return false;
  return true;
}

// The faces, each with its transform (a face given twice takes both).
bool TransformFaces(ON_Brep& brep, const std::vector<int>& picked, const std::vector<ON_Xform>& xforms, double tol) {
  const ON_BrepImpl& impl = *brep.m_impl;
  const int nv = impl.vertices.Extent(), nf = impl.faces.Extent();
  std::vector<int> slot(nf, -1);  // face -> its place in faces / xf
  std::vector<int> faces;
  std::vector<ON_Xform> xf;
  for (size_t k = 0; k < picked.size(); k++) {
    const int f = picked[k];
    if (slot[f] < 0) {
      slot[f] = (int)faces.size();
      faces.push_back(f);
      xf.push_back(xforms[k]);
    } else {
      xf[slot[f]] = xforms[k] * xf[slot[f]];
    }
  }
  if (std::all_of(xf.begin(), xf.end(), [](const ON_Xform& x) { return x.IsIdentity(); })) return true;
  for (const ON_Xform& x : xf)
    if (LinearDeterminant(x) <= 0.0) return false;  // a face mirrored inside its solid

  // Faces of each vertex, vertices of each face.
  std::vector<std::vector<int>> faces_of(nv), vertices_of(nf);
  for (int f = 0; f < nf; f++) {
    TopTools_IndexedMapOfShape vs;
    TopExp::MapShapes(impl.faces(f + 1), TopAbs_VERTEX, vs);
    for (int i = 1; i <= vs.Extent(); i++) {
      const int vi = impl.vertices.FindIndex(vs(i)) - 1;
      if (vi < 0) return false;
      faces_of[vi].push_back(f);
      vertices_of[f].push_back(vi);
    }
  }
  const bool one_xform =
      std::all_of(xf.begin(), xf.end(), [&](const ON_Xform& x) { return SameXform(x, xf[0]); });
  const bool all_moved = std::all_of(faces_of.begin(), faces_of.end(), [&](const std::vector<int>& fs) {
    return std::any_of(fs.begin(), fs.end(), [&](int f) { return slot[f] >= 0; });
  });
  if (one_xform && all_moved) {
    ON_Brep copy(brep);
    if (!copy.Transform(xf[0]) || !copy.IsValid()) return false;
    brep = copy;
    return true;
  }

  PlanarRebuild r(impl, tol);
  if (!r.Qualifies()) return false;
  r.old_p.resize(nv);
  for (int i = 0; i < nv; i++) r.old_p[i] = BRep_Tool::Pnt(TopoDS::Vertex(impl.vertices(i + 1)));
  // Vertices of no picked face stay; those of picked faces that agree take
  // the transform; the others are settled by planes below.
  std::vector<gp_Pnt> new_p(r.old_p);
  std::vector<char> open(nv, 0);
  for (int v = 0; v < nv; v++) {
    bool first = true;
    for (int f : faces_of[v]) {
      if (slot[f] < 0) continue;
      const gp_Pnt p = Apply(xf[slot[f]], r.old_p[v]);
      if (first) new_p[v] = p;
      else if (p.Distance(new_p[v]) > tol) open[v] = 1;
      first = false;
    }
  }
  if (std::any_of(open.begin(), open.end(), [](char o) { return o != 0; })) {
    std::vector<PlaneEq> plane(nf);
    for (int f = 0; f < nf; f++) {
      std::vector<gp_Pnt> pts;
      if (slot[f] >= 0) {
        for (int v : vertices_of[f]) pts.push_back(Apply(xf[slot[f]], r.old_p[v]));
      } else {
        for (int v : vertices_of[f])
          if (!open[v]) pts.push_back(new_p[v]);
        // Too few settled vertices: the face keeps its plane.
        if (pts.size() < 3) {
          pts.clear();
          for (int v : vertices_of[f]) pts.push_back(r.old_p[v]);
        }
      }
      if (!PlaneThrough(pts, tol, plane[f])) return false;
    }
    for (int v = 0; v < nv; v++) {
      if (!open[v]) continue;
      std::vector<PlaneEq> meet;
      for (int f : faces_of[v]) meet.push_back(plane[f]);
      if (!MeetingPoint(meet, tol, new_p[v])) return false;
    }
  }
  TopoDS_Shape result = RebuildPlanar(r, new_p);
  if (result.IsNull()) return false;
  ON_Brep rebuilt;
  if (!SetShape(rebuilt, result) || rebuilt.FaceCount() != brep.FaceCount()) return false;
  brep = rebuilt;
  return true;
}

}  // namespace

bool RhinoTransformBrepFaces(ON_Brep* brep, int count, const ON_COMPONENT_INDEX* faces, const ON_Xform* xforms,
                             double tolerance) {
  if (!brep || count <= 0 || !faces || !xforms) return false;
  if (!brep->m_impl || brep->m_impl->shape.IsNull()) return false;
  const double tol = tolerance > 0.0 && std::isfinite(tolerance) ? tolerance : 0.001;
  std::vector<int> picked;
  std::vector<ON_Xform> xf;
  for (int k = 0; k < count; k++) {
    if (faces[k].m_type != ON_COMPONENT_INDEX::brep_face || faces[k].m_index < 0 ||
        faces[k].m_index >= brep->m_impl->faces.Extent() || !IsFiniteAffine(xforms[k]))
      return false;
    picked.push_back(faces[k].m_index);
    xf.push_back(xforms[k]);
  }
  try {
    return TransformFaces(*brep, picked, xf, tol);
  } catch (Standard_Failure&) {
    return false;
  }
}

bool RhinoTransformBrepComponents(ON_Brep* brep, int count, const ON_COMPONENT_INDEX* ci, const ON_Xform& xform,
                                  double tolerance, double time_limit, bool use_multiple_threads) {
  (void)time_limit, (void)use_multiple_threads;
  if (count <= 0 || !ci) return false;
  return RhinoTransformBrepFaces(brep, count, ci, std::vector<ON_Xform>((size_t)count, xform).data(), tolerance);
}
