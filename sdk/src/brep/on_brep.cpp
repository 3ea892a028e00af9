// ON_Brep over an OpenCASCADE shape.
//
// Tables: faces, edges and vertices are numbered in the order of
// TopExp::MapShapes over the shape, so a copied or transformed shape (same
// structure) keeps every index. Degenerate engine edges (poles of spheres,
// apexes of revolved heads) get no edge: their uses become singular trims
// with m_ei = -1, as the host library stores singular sides.
// Loops and trims come from each face's wires: the outer wire first, a trim
// per use of an edge (a seam edge is used twice by its face), in the order
// the wire runs around the outward normal.
// Orientation: every face surface is stored so that its normal points out
// of the solid. An engine face marked REVERSED gets its surface reversed in
// the first direction (domain kept): s' (u, v) = s (a + b - u, v).
#include <algorithm>
#include <atomic>
#include <limits>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BndLib_Add3dCurve.hxx>
#include <BndLib_AddSurface.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <BinTools.hxx>
#include <Bnd_Box.hxx>
#include <Bnd_Box2d.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <gp_Pnt2d.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <GProp_GProps.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>

#include "base/side_by_side.h"
#include "brep/affine_map.h"
#include "brep/mesh_budget.h"
#include "brep/mesh_pieces.h"
#include "brep/occt_bridge.h"
#include "brep/shape_checks.h"
#include "brep/surface_extent.h"
#include "on_finite.h"
#include "rhino_app.h"
#include "rhino_doc.h"
#include "rhino_guarded_read.h"

using namespace occt_bridge;

namespace {

template <class T>
void DeleteAll(ON_SimpleArray<T*>& a) {
  for (T* p : a) delete p;
  a.Empty();
}

void ClearTables(ON_Brep& b) {
  DeleteAll(b.m_V);
  DeleteAll(b.m_E);
  DeleteAll(b.m_T);
  DeleteAll(b.m_L);
  DeleteAll(b.m_F);
}

void ResetImpl(ON_BrepImpl& impl) {
  impl.shape.Nullify();
  impl.faces.Clear();
  impl.edges.Clear();
  impl.vertices.Clear();
  impl.edge_of_map.clear();
  impl.map_of_edge.clear();
  impl.face_reversed.clear();
  impl.face_same_params.clear();
  impl.edge_same_params.clear();
  impl.cache.reset();
}

void MapShape(ON_BrepImpl& impl) {
  TopExp::MapShapes(impl.shape, TopAbs_FACE, impl.faces);
  TopExp::MapShapes(impl.shape, TopAbs_EDGE, impl.edges);
  TopExp::MapShapes(impl.shape, TopAbs_VERTEX, impl.vertices);
}

struct EdgeUse {
  TopoDS_Edge edge;
  bool reversed;
};

// Puts the uses in running order in the face's parameter plane, from the
// first: each use starts where the one before it ends, the last closing on
// the first. False (the uses as they were) when some end meets no start or
// more than one.
bool RunsInOrder(std::vector<EdgeUse>& uses, const TopoDS_Face& fwd_face) {
  if (uses.empty()) return false;
  std::vector<gp_Pnt2d> from(uses.size()), to(uses.size());
  Bnd_Box2d ends;
  for (size_t i = 0; i < uses.size(); i++) {
    double f = 0, l = 0;
    const TopoDS_Edge e = TopoDS::Edge(uses[i].edge.Oriented(uses[i].reversed ? TopAbs_REVERSED : TopAbs_FORWARD));
    Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, fwd_face, f, l);
    if (pc.IsNull()) return false;
    from[i] = pc->Value(uses[i].reversed ? l : f);
    to[i] = pc->Value(uses[i].reversed ? f : l);
    ends.Add(from[i]);
    ends.Add(to[i]);
  }
  // Within a billionth of the wire's extent in the parameter plane.
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  ends.Get(u0, v0, u1, v1);
  const double tol = 1e-9 * std::max({1.0, u1 - u0, v1 - v0});
  std::vector<size_t> order{0};
  std::vector<char> used(uses.size(), 0);
  used[0] = 1;
  while (order.size() < uses.size()) {
    const gp_Pnt2d& end = to[order.back()];
    size_t next = uses.size();
    for (size_t j = 0; j < uses.size(); j++) {
      if (used[j] || end.Distance(from[j]) > tol) continue;
      if (next != uses.size()) return false;
      next = j;
    }
    if (next == uses.size()) return false;
    used[next] = 1;
    order.push_back(next);
  }
  if (to[order.back()].Distance(from[0]) > tol) return false;
  std::vector<EdgeUse> ordered;
  for (size_t i : order) ordered.push_back(uses[i]);
  uses = std::move(ordered);
  return true;
}

// The uses of a wire's edges in running order (as the wire lies in the
// forward face). Where each end meets exactly one start, the uses are
// chained from the wire's first, read as the engine's explorer reads them
// (it starts there too); otherwise the explorer orders them, which first
// works out the surface's parameter resolution, a costly step for large
// rational surfaces.
std::vector<EdgeUse> WireUses(const TopoDS_Wire& w, const TopoDS_Face& fwd_face) {
  std::vector<EdgeUse> plain, ordered;
  for (TopoDS_Iterator it(w); it.More(); it.Next())
    if (it.Value().ShapeType() == TopAbs_EDGE)
      plain.push_back({TopoDS::Edge(it.Value()), it.Value().Orientation() == TopAbs_REVERSED});
  bool quick = false;
  std::vector<EdgeUse> read = plain;
  try {
    quick = RunsInOrder(read, fwd_face);
    // The explorer tells a use's direction by the orientation, within the
    // edge, of the vertex the use starts from: the first such vertex, so a
    // closed edge (one vertex at both ends) always reads as forward.
    if (quick)
      for (EdgeUse& u : read) {
        const TopoDS_Edge e = TopoDS::Edge(u.edge.Oriented(u.reversed ? TopAbs_REVERSED : TopAbs_FORWARD));
        const TopoDS_Vertex start = TopExp::FirstVertex(e, true);
        for (TopoDS_Iterator vx(u.edge, false); vx.More(); vx.Next())
          if (vx.Value().IsSame(start)) {
            u.reversed = vx.Value().Orientation() == TopAbs_REVERSED;
            break;
          }
      }
  } catch (Standard_Failure&) {
    quick = false;
  }
  if (quick) return read;
  try {
    for (BRepTools_WireExplorer wx(w, fwd_face); wx.More(); wx.Next())
      ordered.push_back({wx.Current(), wx.Orientation() == TopAbs_REVERSED});
  } catch (Standard_Failure&) {
    ordered.clear();
  }
  return ordered.size() == plain.size() ? ordered : plain;
}

// The face's NURBS form as the document holds it (its normal outward: a
// reversed face's form reversed in its first direction); an empty surface
// when no conversion serves. `spline` (optional) is the face's B-spline where
// it lies: its form needs no bounds (finding the trims' costs a pass over
// every curve of the face). *same (optional): whether the form lies at the
// engine's parameters. Never null.
std::shared_ptr<ON_NurbsSurface> FaceForm(const TopoDS_Face& face, const Handle(Geom_Surface)& spline, bool* same) {
  auto ns = std::make_shared<ON_NurbsSurface>();
  bool at_params = false;
  try {
    const Handle(Geom_Surface) s = spline.IsNull() ? BRep_Tool::Surface(face) : spline;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    if (spline.IsNull()) BRepTools::UVBounds(face, u0, u1, v0, v1);
    if (!FromGeom(s, u0, u1, v0, v1, *ns, &at_params)) {
      // Last resort: the engine's NURBS conversion of the whole face.
      *ns = ON_NurbsSurface();
      at_params = false;
      const TopoDS_Shape nf = BRepBuilderAPI_NurbsConvert(face, true).Shape();
      Handle(Geom_BSplineSurface) bs;
      if (nf.ShapeType() == TopAbs_FACE)
        bs = Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(TopoDS::Face(nf)));
      if (bs.IsNull() || !FromBSpline(bs, *ns)) *ns = ON_NurbsSurface();
    }
  } catch (Standard_Failure&) {
    *ns = ON_NurbsSurface();
    at_params = false;
  }
  if (face.Orientation() == TopAbs_REVERSED) ReverseKeepingDomain(*ns, 0);
  if (same) *same = at_params;
  return ns;
}

// Poles of a brep's B-spline faces from which they are converted side by
// side.
constexpr size_t kFacesApart = 8192;

void BuildTables(ON_Brep& b) {
  ON_BrepImpl& impl = *b.m_impl;
  const int nv = impl.vertices.Extent(), ne = impl.edges.Extent(), nf = impl.faces.Extent();

  for (int i = 1; i <= nv; i++) {
    ON_BrepVertex* v = new ON_BrepVertex();
    v->m_vertex_index = i - 1;
    v->point = FromPnt(BRep_Tool::Pnt(TopoDS::Vertex(impl.vertices(i))));
    b.m_V.Append(v);
  }

  impl.edge_of_map.assign(ne, -1);
  for (int i = 1; i <= ne; i++) {
    const TopoDS_Edge e = TopoDS::Edge(impl.edges(i).Oriented(TopAbs_FORWARD));
    if (BRep_Tool::Degenerated(e)) continue;
    ON_BrepEdge* edge = new ON_BrepEdge();
    edge->m_edge_index = b.m_E.Count();
    edge->m_brep = &b;
    TopoDS_Vertex v0, v1;
    TopExp::Vertices(e, v0, v1);
    edge->m_vi[0] = v0.IsNull() ? -1 : impl.vertices.FindIndex(v0) - 1;
    edge->m_vi[1] = v1.IsNull() ? -1 : impl.vertices.FindIndex(v1) - 1;
    bool same = false;
    double f = 0, l = 0;
    try {
      Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
      if (!c.IsNull()) FromGeom(c, f, l, edge->m_curve, &same);
    } catch (Standard_Failure&) {
      same = false;
    }
    impl.edge_of_map[i - 1] = edge->m_edge_index;
    impl.map_of_edge.push_back(i - 1);
    impl.edge_same_params.push_back(same ? 1 : 0);
    b.m_E.Append(edge);
    for (int k = 0; k < 2; k++) {
      const int vi = edge->m_vi[k];
      if (vi >= 0 && (k == 0 || vi != edge->m_vi[0])) b.m_V[vi]->m_ei.Append(edge->m_edge_index);
    }
  }

  // The B-spline faces of a large brep are converted side by side first
  // (each its own), the rest below; one that fails there is converted
  // again below, as before.
  std::vector<std::shared_ptr<ON_NurbsSurface>> converted((size_t)nf);
  std::vector<Handle(Geom_BSplineSurface)> splines((size_t)nf);
  std::vector<TopLoc_Location> places((size_t)nf);
  size_t poles = 0;
  for (int i = 1; i <= nf; i++) {
    Handle(Geom_Surface) basis = BRep_Tool::Surface(TopoDS::Face(impl.faces(i)), places[(size_t)i - 1]);
    while (Handle(Geom_RectangularTrimmedSurface) ts = Handle(Geom_RectangularTrimmedSurface)::DownCast(basis))
      basis = ts->BasisSurface();
    splines[(size_t)i - 1] = Handle(Geom_BSplineSurface)::DownCast(basis);
    if (!splines[(size_t)i - 1].IsNull())
      poles += (size_t)splines[(size_t)i - 1]->NbUPoles() * (size_t)splines[(size_t)i - 1]->NbVPoles();
  }
  // Face k's B-spline where the face lies, as BRep_Tool::Surface(face) gives
  // it (a moved copy where the face has a location), without its trims.
  auto placed_spline = [&](size_t k) -> Handle(Geom_Surface) {
    if (places[k].IsIdentity()) return splines[k];
    return Handle(Geom_Surface)::DownCast(splines[k]->Transformed(places[k].Transformation()));
  };
  if (poles >= kFacesApart && nf > 1) {
    side_by_side::InPieces((size_t)nf, 1, [&](size_t k, size_t) {
      if (splines[k].IsNull()) return true;
      try {
        auto ns = std::make_shared<ON_NurbsSurface>();
        bool same = false;
        if (FromGeom(placed_spline(k), 0, 0, 0, 0, *ns, &same) && same) converted[k] = ns;
      } catch (Standard_Failure&) {
      }
      return true;
    });
  }

  for (int i = 1; i <= nf; i++) {
    const TopoDS_Face face = TopoDS::Face(impl.faces(i));
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    ON_BrepFace* f = new ON_BrepFace();
    f->m_face_index = i - 1;
    f->m_brep = &b;
    bool same = false;
    bool later = false;  // an approximated form, made when first used
    if (converted[(size_t)i - 1]) {
      f->m_srf = converted[(size_t)i - 1];
      if (reversed) ReverseKeepingDomain(*converted[(size_t)i - 1], 0);
      same = true;
    } else {
      const bool spline = !splines[(size_t)i - 1].IsNull();
      if (!spline) try {
        later = FormIsApproximated(BRep_Tool::Surface(face));
      } catch (Standard_Failure&) {
        later = false;
      }
      // Approximated forms never lie at the engine's parameters.
      if (later) f->m_srf = ON_FaceSurfacePtr::Later([face] { return FaceForm(face, nullptr, nullptr); });
      else f->m_srf = FaceForm(face, spline ? placed_spline((size_t)i - 1) : Handle(Geom_Surface)(), &same);
    }
    impl.face_reversed.push_back(reversed ? 1 : 0);
    impl.face_same_params.push_back(same ? 1 : 0);
    b.m_F.Append(f);

    // Loops: outer wire first.
    const TopoDS_Face fwd = TopoDS::Face(face.Oriented(TopAbs_FORWARD));
    TopoDS_Wire outer;
    try {
      outer = BRepTools::OuterWire(fwd);
    } catch (Standard_Failure&) {
      outer.Nullify();
    }
    std::vector<TopoDS_Wire> wires;
    if (!outer.IsNull()) wires.push_back(outer);
    for (TopoDS_Iterator it(fwd); it.More(); it.Next())
      if (it.Value().ShapeType() == TopAbs_WIRE && !it.Value().IsSame(outer)) wires.push_back(TopoDS::Wire(it.Value()));
    for (size_t w = 0; w < wires.size(); w++) {
      std::vector<EdgeUse> uses = WireUses(wires[w], fwd);
      if (reversed) {
        std::reverse(uses.begin(), uses.end());
        for (EdgeUse& u : uses) u.reversed = !u.reversed;
      }
      ON_BrepLoop* loop = new ON_BrepLoop();
      loop->m_loop_index = b.m_L.Count();
      loop->m_fi = f->m_face_index;
      loop->m_type = (!outer.IsNull() && w == 0) ? ON_BrepLoop::outer : ON_BrepLoop::inner;
      loop->m_brep = &b;
      for (const EdgeUse& u : uses) {
        ON_BrepTrim* t = new ON_BrepTrim();
        t->m_trim_index = b.m_T.Count();
        const int mi = impl.edges.FindIndex(u.edge);
        t->m_ei = mi > 0 ? impl.edge_of_map[mi - 1] : -1;
        t->m_li = loop->m_loop_index;
        t->m_fi = f->m_face_index;
        t->m_bRev3d = u.reversed;
        t->m_brep = &b;
        if (t->m_ei >= 0) b.m_E[t->m_ei]->m_ti.Append(t->m_trim_index);
        loop->m_ti.Append(t->m_trim_index);
        b.m_T.Append(t);
      }
      f->m_li.Append(loop->m_loop_index);
      b.m_L.Append(loop);
    }
  }
}

// A copy of a face's form (an empty surface when it has none). Never null.
std::shared_ptr<ON_Surface> DuplicateForm(const ON_Surface& s) {
  std::shared_ptr<ON_Surface> d(s.DuplicateSurface());
  if (!d) d = std::make_shared<ON_NurbsSurface>();
  return d;
}

// Copies the tables of o into b (b's impl maps already built on a copy of
// the same structure).
void CopyTables(ON_Brep& b, const ON_Brep& o) {
  for (const ON_BrepVertex* v : o.m_V) b.m_V.Append(new ON_BrepVertex(*v));
  for (const ON_BrepEdge* e : o.m_E) {
    ON_BrepEdge* c = new ON_BrepEdge(*e);
    c->m_brep = &b;
    b.m_E.Append(c);
  }
  for (const ON_BrepTrim* t : o.m_T) {
    ON_BrepTrim* c = new ON_BrepTrim(*t);
    c->m_brep = &b;
    b.m_T.Append(c);
  }
  for (const ON_BrepLoop* l : o.m_L) {
    ON_BrepLoop* c = new ON_BrepLoop(*l);
    c->m_brep = &b;
    b.m_L.Append(c);
  }
  for (const ON_BrepFace* f : o.m_F) {
    ON_BrepFace* c = new ON_BrepFace(*f);
    c->m_brep = &b;
    if (f->m_srf.Pending()) {
      // A copy of the original's form once that is made.
      const ON_FaceSurfacePtr from = f->m_srf;
      c->m_srf = ON_FaceSurfacePtr::Later([from] { return DuplicateForm(*from); });
    } else if (f->m_srf) {
      c->m_srf.reset(f->m_srf->DuplicateSurface());
    }
    b.m_F.Append(c);
  }
  b.m_impl->edge_of_map = o.m_impl->edge_of_map;
  b.m_impl->map_of_edge = o.m_impl->map_of_edge;
  b.m_impl->face_reversed = o.m_impl->face_reversed;
  b.m_impl->face_same_params = o.m_impl->face_same_params;
  b.m_impl->edge_same_params = o.m_impl->edge_same_params;
}

// The shape check's verdict (1 passed, 0 failed for `why`, -1 unknown)
// given to b, whose shape was copied or moved rigidly from the one it was
// found on: the engine's check can pass a copy of a shape it faults (the
// copy stores what the original's check computes on the fly).
void KeepVerdict(const ON_Brep& b, int sound, const std::string& why) {
  if (sound < 0 || !b.m_impl || b.m_impl->shape.IsNull()) return;
  ON_BrepQueryCache& c = b.m_impl->Cache(b);
  c.sound = sound;
  c.unsound_why = sound ? std::string() : why;
}

// Carries b's tables to r, its shape moved or turned by xf (no mirror, no
// scale): the parts come in the same order, checked on every vertex and
// every edge's ends, so the NURBS forms are moved rather than made again
// (an approximated face is costly to make). False, with b unchanged, when
// the order or a vertex does not match.
bool MoveTables(ON_Brep& b, const TopoDS_Shape& r, const ON_Xform& xf) {
  ON_BrepImpl& impl = *b.m_impl;
  TopTools_IndexedMapOfShape faces, edges, vertices;
  TopExp::MapShapes(r, TopAbs_FACE, faces);
  TopExp::MapShapes(r, TopAbs_EDGE, edges);
  TopExp::MapShapes(r, TopAbs_VERTEX, vertices);
  if (faces.Extent() != b.m_F.Count() || vertices.Extent() != b.m_V.Count() ||
      edges.Extent() != (int)impl.edge_of_map.size() || (int)impl.map_of_edge.size() != b.m_E.Count())
    return false;
  std::vector<ON_3dPoint> points;
  for (int i = 1; i <= vertices.Extent(); i++) {
    const ON_3dPoint p = xf * b.m_V[i - 1]->point, q = FromPnt(BRep_Tool::Pnt(TopoDS::Vertex(vertices(i))));
    const double scale = 1 + std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    if (!(p.DistanceTo(q) <= 1e-9 * scale)) return false;
    points.push_back(q);
  }
  for (int k = 0; k < b.m_E.Count(); k++) {
    const int m = impl.map_of_edge[(size_t)k];
    if (m < 0 || m >= edges.Extent()) return false;
    TopoDS_Vertex v0, v1;
    TopExp::Vertices(TopoDS::Edge(edges(m + 1).Oriented(TopAbs_FORWARD)), v0, v1);
    const int i0 = v0.IsNull() ? -1 : vertices.FindIndex(v0) - 1, i1 = v1.IsNull() ? -1 : vertices.FindIndex(v1) - 1;
    if (i0 != b.m_E[k]->m_vi[0] || i1 != b.m_E[k]->m_vi[1]) return false;
  }
  std::vector<ON_NurbsCurve> curves((size_t)b.m_E.Count());
  for (int k = 0; k < b.m_E.Count(); k++) {
    curves[(size_t)k] = b.m_E[k]->m_curve;
    if (curves[(size_t)k].m_cv_count > 0 && !curves[(size_t)k].Transform(xf)) return false;
  }
  std::vector<ON_FaceSurfacePtr> surfaces((size_t)b.m_F.Count());
  for (int k = 0; k < b.m_F.Count(); k++) {
    const ON_FaceSurfacePtr& from = b.m_F[k]->m_srf;
    if (from.Pending()) {
      // The original's form moved once that is made; where it cannot be
      // moved, the moved face's own form, as the tables made again give it.
      const TopoDS_Face moved = TopoDS::Face(faces(k + 1));
      surfaces[(size_t)k] = ON_FaceSurfacePtr::Later([from, xf, moved]() -> std::shared_ptr<ON_Surface> {
        std::shared_ptr<ON_Surface> s = DuplicateForm(*from);
        if (s->Transform(xf)) return s;
        return FaceForm(moved, nullptr, nullptr);
      });
      continue;
    }
    if (!from) continue;
    surfaces[(size_t)k].reset(from->DuplicateSurface());
    if (!surfaces[(size_t)k] || !surfaces[(size_t)k]->Transform(xf)) return false;
  }
  for (int i = 0; i < b.m_V.Count(); i++) b.m_V[i]->point = points[(size_t)i];
  for (int k = 0; k < b.m_E.Count(); k++) b.m_E[k]->m_curve = curves[(size_t)k];
  for (int k = 0; k < b.m_F.Count(); k++) b.m_F[k]->m_srf = surfaces[(size_t)k];
  impl.shape = r;
  impl.faces = faces;
  impl.edges = edges;
  impl.vertices = vertices;
  impl.cache.reset();
  return true;
}

void Assign(ON_Brep& b, const ON_Brep& o) {
  ClearTables(b);
  ResetImpl(*b.m_impl);
  if (!o.m_impl || o.m_impl->shape.IsNull()) return;
  TopoDS_Shape copy;
  try {
    copy = BRepBuilderAPI_Copy(o.m_impl->shape, true, false).Shape();
  } catch (Standard_Failure&) {
    copy = o.m_impl->shape;
  }
  b.m_impl->shape = copy;
  // A copy passes the shape check exactly when the original does, and
  // fails it for the original's reason.
  if (o.m_impl->cache) KeepVerdict(b, o.m_impl->cache->sound, o.m_impl->cache->unsound_why);
  MapShape(*b.m_impl);
  // The copy has the same structure, so the maps come out in the same
  // order; check it on the vertices before reusing the tables.
  bool same = b.m_impl->faces.Extent() == o.m_impl->faces.Extent() &&
              b.m_impl->edges.Extent() == o.m_impl->edges.Extent() &&
              b.m_impl->vertices.Extent() == o.m_impl->vertices.Extent() && o.m_V.Count() == o.m_impl->vertices.Extent();
  for (int i = 1; same && i <= b.m_impl->vertices.Extent(); i++)
    same = FromPnt(BRep_Tool::Pnt(TopoDS::Vertex(b.m_impl->vertices(i)))) == o.m_V[i - 1]->point;
  if (same)
    CopyTables(b, o);
  else
    BuildTables(b);
}

// The parameters that cut [a, b] at the surface's intervals of the
// continuity that Newton steps need, each interval cut in `parts`.
std::vector<double> SampleParams(const BRepAdaptor_Surface& s, bool u, double a, double b, int parts) {
  const int n = u ? s.NbUIntervals(GeomAbs_C2) : s.NbVIntervals(GeomAbs_C2);
  TColStd_Array1OfReal breaks(1, n + 1);
  if (u) s.UIntervals(breaks, GeomAbs_C2);
  else s.VIntervals(breaks, GeomAbs_C2);
  std::vector<double> cuts{a};
  for (int i = breaks.Lower(); i <= breaks.Upper(); i++)
    if (breaks(i) > a && breaks(i) < b) cuts.push_back(breaks(i));
  cuts.push_back(b);
  std::vector<double> t;
  for (size_t k = 0; k + 1 < cuts.size(); k++)
    for (int q = 0; q < parts; q++) t.push_back(cuts[k] + (cuts[k + 1] - cuts[k]) * q / parts);
  t.push_back(b);
  return t;
}

// The extent of a surface the bounds search cannot take (an extrusion of an
// offset curve slanted to the offset's direction, a revolution of one off a
// plane through the axis), or that it gave up on past its limit, over its
// parameter box: a grid of points through every
// interval, then from the grid's best local extremes in each coordinate a
// descent (Newton steps where the surface curves towards the extreme, else
// steps down the slope, halved until they gain; kept in the box) to the
// surface's extremes there. Extremes on the box's sides are its edges',
// added by the caller. Across a closed side a step goes on from the other
// side: an extreme just past the seam from a grid point lies inside the box
// there. Every point added lies on the surface inside `region`, whose trims
// are boxed already.
void AddSampledExtent(const BRepAdaptor_Surface& s, const brepext::FaceRegion& region, Bnd_Box& box) {
  const double u0 = s.FirstUParameter(), u1 = s.LastUParameter(), v0 = s.FirstVParameter(),
               v1 = s.LastVParameter();
  const bool closed_u = s.IsUClosed(), closed_v = s.IsVClosed();
  auto keep = [](double t, double a, double b, bool closed) {
    if (closed && t < a) t += b - a;
    else if (closed && t > b) t -= b - a;
    return std::min(std::max(t, a), b);
  };
  constexpr int kParts = 4;
  constexpr size_t kStarts = 4;  // local extremes of the grid searched from, per coordinate and side
  constexpr int kSteps = 40;     // Newton ends in a few; descents across a cell in a few more
  const std::vector<double> us = SampleParams(s, true, u0, u1, kParts), vs = SampleParams(s, false, v0, v1, kParts);
  const size_t nu = us.size(), nv = vs.size();
  // A point counts where it widens the box and the face keeps it (the trims
  // are asked only then).
  auto add = [&](const gp_Pnt& p, double u, double v) {
    if (box.IsOut(p) && region.Inside(u, v)) box.Add(p);
  };
  std::vector<gp_Pnt> pts(nu * nv);
  for (size_t i = 0; i < nu; i++)
    for (size_t j = 0; j < nv; j++) add(pts[i * nv + j] = s.Value(us[i], vs[j]), us[i], vs[j]);
  // A descent step's reach: a grid cell on average.
  const double cell_u = (u1 - u0) / std::max<size_t>(nu - 1, 1), cell_v = (v1 - v0) / std::max<size_t>(nv - 1, 1);
  for (int k = 0; k < 6; k++) {
    const int c = k / 2 + 1;
    const double sign = (k % 2) ? -1.0 : 1.0;  // minimise sign x coordinate
    // The grid's local minima (no neighbour lower), lowest first.
    std::vector<std::pair<double, size_t>> starts;
    for (size_t i = 0; i < nu; i++)
      for (size_t j = 0; j < nv; j++) {
        const double f = sign * pts[i * nv + j].Coord(c);
        bool lowest = true;
        for (int a = -1; a <= 1 && lowest; a++)
          for (int b = -1; b <= 1 && lowest; b++) {
            const long ii = (long)i + a, jj = (long)j + b;
            const bool inside = ii >= 0 && jj >= 0 && ii < (long)nu && jj < (long)nv;
            if ((a || b) && inside && sign * pts[ii * nv + jj].Coord(c) < f) lowest = false;
          }
        if (lowest) starts.push_back({f, i * nv + j});
      }
    // The lowest that the face keeps.
    std::sort(starts.begin(), starts.end());
    size_t n = 0;
    for (size_t q = 0; q < starts.size() && n < kStarts; q++)
      if (region.Inside(us[starts[q].second / nv], vs[starts[q].second % nv])) starts[n++] = starts[q];
    for (size_t q = 0; q < n; q++) {
      double u = us[starts[q].second / nv], v = vs[starts[q].second % nv], f = starts[q].first;
      for (int step = 0; step < kSteps; step++) {
        gp_Pnt p;
        gp_Vec du, dv, duu, dvv, duv;
        s.D2(u, v, p, du, dv, duu, dvv, duv);
        const double gu = sign * du.Coord(c), gv = sign * dv.Coord(c);
        const double huu = sign * duu.Coord(c), hvv = sign * dvv.Coord(c), huv = sign * duv.Coord(c);
        const double det = huu * hvv - huv * huv;
        double su, sv;
        if (huu > 0 && det > 0) {
          su = -(hvv * gu - huv * gv) / det, sv = -(huu * gv - huv * gu) / det;
        } else {
          const double g = std::hypot(gu * cell_u, gv * cell_v);
          if (!(g > 0)) break;
          su = -gu * cell_u * cell_u / g, sv = -gv * cell_v * cell_v / g;
        }
        bool gained = false;
        double nu_ = u, nv_ = v;
        for (int half = 0; half < 40 && !gained; half++, su *= 0.5, sv *= 0.5) {
          nu_ = keep(u + su, u0, u1, closed_u), nv_ = keep(v + sv, v0, v1, closed_v);
          const gp_Pnt np = s.Value(nu_, nv_);
          const double fn = sign * np.Coord(c);
          if (fn < f) {
            gained = true;
            f = fn;
            add(np, nu_, nv_);
          }
        }
        if (!gained) break;  // no lower point near: an extreme, to rounding
        const bool still =
            std::abs(nu_ - u) <= 1e-15 * (1 + std::abs(u)) && std::abs(nv_ - v) <= 1e-15 * (1 + std::abs(v));
        u = nu_, v = nv_;
        if (still) break;
      }
    }
  }
}

// The edge's extent by the layer's curve search over its NURBS form (the
// control points of every piece bound what lies between samples); the
// engine's optimal box only for a curve with no NURBS form.
void AddEdgeExtent(const TopoDS_Edge& e, Bnd_Box& box) {
  double first = 0, last = 0;
  Handle(Geom_Curve) c = BRep_Tool::Curve(e, first, last);  // placed by the edge's location
  ON_NurbsCurve nc;
  ON_BoundingBox b;
  if (!c.IsNull() && FromGeom(c, first, last, nc) && nc.GetTightBoundingBox(b) && b.IsValid()) {
    box.Add(ToPnt(b.m_min));
    box.Add(ToPnt(b.m_max));
    return;
  }
  BRepAdaptor_Curve ac(e);
  Bnd_Box eb;
  BndLib_Add3dCurve::AddOptimal(ac, ac.FirstParameter(), ac.LastParameter(), 0.0, eb);
  box.Add(eb);
}

// Exact extent: the edges' and vertices' extents, then the surfaces'
// extents over what each face keeps (planes by their edges), searched by
// the control points of their exact rational forms (extrusions and
// revolutions of their curves' pieces, at the face's own parameters),
// offsets by Taylor bounds over their bases' (brepext::AddNetExtent), with
// no tolerance added. Only a surface with no such form, or a search past
// its limit, falls back to samples.
void TightBox(const TopoDS_Shape& shape, Bnd_Box& box) {
  for (TopExp_Explorer ex(shape, TopAbs_EDGE); ex.More(); ex.Next()) {
    const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
    if (BRep_Tool::Degenerated(e) || !BRep_Tool::IsGeometric(e)) continue;
    AddEdgeExtent(e, box);
  }
  for (TopExp_Explorer vx(shape, TopAbs_VERTEX); vx.More(); vx.Next()) box.Add(BRep_Tool::Pnt(TopoDS::Vertex(vx.Current())));
  for (TopExp_Explorer fx(shape, TopAbs_FACE); fx.More(); fx.Next()) {
    const TopoDS_Face f = TopoDS::Face(fx.Current());
    const GeomAbs_SurfaceType type = BRepAdaptor_Surface(f, false).GetType();
    if (type == GeomAbs_Plane) continue;  // bounded by its edges
    const brepext::FaceRegion region(f);
    const BRepAdaptor_Surface adaptor(f, true);
    if (!brepext::AddNetExtent(adaptor, box, &region)) AddSampledExtent(adaptor, region, box);
  }
  box.SetGap(0.0);
}

}  // namespace

ON_BrepQueryCache& ON_BrepImpl::Cache(const ON_Brep&) const {
  if (!cache) cache = std::make_shared<ON_BrepQueryCache>();
  return *cache;
}

namespace occt_bridge {

const TopoDS_Shape& Shape(const ON_Brep& b) {
  static const TopoDS_Shape null_shape;
  return b.m_impl ? b.m_impl->shape : null_shape;
}

bool SetShape(ON_Brep& b, const TopoDS_Shape& s) {
  ClearTables(b);
  if (!b.m_impl) b.m_impl = std::make_unique<ON_BrepImpl>();
  ResetImpl(*b.m_impl);
  if (s.IsNull()) return false;
  b.m_impl->shape = s;
  MapShape(*b.m_impl);
  BuildTables(b);
  return true;
}

ON_Brep* NewBrep(const TopoDS_Shape& s) {
  if (s.IsNull()) return nullptr;
  TopExp_Explorer fx(s, TopAbs_FACE);
  if (!fx.More()) return nullptr;
  ON_Brep* b = new ON_Brep();
  SetShape(*b, s);
  return b;
}

TopoDS_Face Face(const ON_Brep& b, int fi) {
  if (!b.m_impl || fi < 0 || fi >= b.m_impl->faces.Extent()) return TopoDS_Face();
  return TopoDS::Face(b.m_impl->faces(fi + 1));
}

TopoDS_Edge Edge(const ON_Brep& b, int ei) {
  if (!b.m_impl || ei < 0 || ei >= (int)b.m_impl->map_of_edge.size()) return TopoDS_Edge();
  return TopoDS::Edge(b.m_impl->edges(b.m_impl->map_of_edge[ei] + 1));
}

TopoDS_Vertex Vertex(const ON_Brep& b, int vi) {
  if (!b.m_impl || vi < 0 || vi >= b.m_impl->vertices.Extent()) return TopoDS_Vertex();
  return TopoDS::Vertex(b.m_impl->vertices(vi + 1));
}

}  // namespace occt_bridge

// ---------------------------------------------------------------------------
// Components

ON_BrepVertex* ON_BrepEdge::Vertex(int evi) const {
  if (!m_brep || evi < 0 || evi > 1) return nullptr;
  return m_brep->Vertex(m_vi[evi]);
}

bool ON_BrepEdge::IsSeam() const {
  if (!m_brep || m_ti.Count() != 2) return false;
  const ON_BrepTrim* a = m_brep->Trim(m_ti[0]);
  const ON_BrepTrim* b = m_brep->Trim(m_ti[1]);
  return a && b && a->m_fi == b->m_fi;
}

ON_BrepFace* ON_BrepTrim::Face() const { return m_brep ? m_brep->Face(m_fi) : nullptr; }
ON_BrepEdge* ON_BrepTrim::Edge() const { return m_brep ? m_brep->Edge(m_ei) : nullptr; }
ON_BrepFace* ON_BrepLoop::Face() const { return m_brep ? m_brep->Face(m_fi) : nullptr; }

struct ON_FaceSurfacePtr::Pend {
  std::once_flag once;
  std::atomic<bool> made{false};
  Maker make;
  std::shared_ptr<ON_Surface> surface;
};

ON_FaceSurfacePtr ON_FaceSurfacePtr::Later(Maker make) {
  ON_FaceSurfacePtr p;
  if (!make) return p;
  p.m_later = std::make_shared<Pend>();
  p.m_later->make = std::move(make);
  return p;
}

ON_Surface* ON_FaceSurfacePtr::get() const {
  if (!m_later) return m_made.get();
  Pend& p = *m_later;
  std::call_once(p.once, [&p] {
    p.surface = p.make();
    p.make = nullptr;  // what it held (the engine's face) is let go
    p.made = true;
  });
  return p.surface.get();
}

bool ON_FaceSurfacePtr::Pending() const { return m_later && !m_later->made; }

ON_BrepLoop* ON_BrepFace::Loop(int i) const {
  if (!m_brep || i < 0 || i >= m_li.Count()) return nullptr;
  return m_brep->Loop(m_li[i]);
}

ON_Brep* ON_BrepFace::DuplicateFace(bool) const { return BrepForm(nullptr); }

ON_Brep* ON_BrepFace::BrepForm(ON_Brep* brep) const {
  if (!m_brep) return nullptr;
  const TopoDS_Face f = occt_bridge::Face(*m_brep, m_face_index);
  if (f.IsNull()) return nullptr;
  TopoDS_Shape copy;
  try {
    copy = BRepBuilderAPI_Copy(f, true, false).Shape();
  } catch (Standard_Failure&) {
    return nullptr;
  }
  if (brep) {
    SetShape(*brep, copy);
    return brep;
  }
  return NewBrep(copy);
}

ON_Brep* ON_Surface::BrepForm(ON_Brep* brep) const {
  ON_NurbsSurface* ns = new ON_NurbsSurface();
  if (!GetNurbForm(*ns)) {
    delete ns;
    return nullptr;
  }
  ON_Brep* b = ON_Brep::Create(ns);
  delete ns;  // null when taken over
  if (!b) return nullptr;
  if (brep) {
    *brep = *b;
    delete b;
    return brep;
  }
  return b;
}

// ---------------------------------------------------------------------------
// ON_Brep

ON_Brep::ON_Brep() : m_impl(std::make_unique<ON_BrepImpl>()) {}

ON_Brep::ON_Brep(const ON_Brep& o) : ON_Geometry(o), m_impl(std::make_unique<ON_BrepImpl>()) { Assign(*this, o); }

ON_Brep& ON_Brep::operator=(const ON_Brep& o) {
  if (this != &o) {
    if (!m_impl) m_impl = std::make_unique<ON_BrepImpl>();
    Assign(*this, o);
  }
  return *this;
}

ON_Brep::~ON_Brep() { ClearTables(*this); }

ON_Brep* ON_Brep::Create(ON_NurbsSurface*& srf) {
  if (!srf) return nullptr;
  TopoDS_Face f = MakeFace(ToBSpline(*srf));
  if (f.IsNull()) return nullptr;  // the caller keeps the surface
  ON_Brep* b = NewBrep(f);
  if (!b) return nullptr;
  delete srf;
  srf = nullptr;
  return b;
}

ON_BrepFace* ON_Brep::NewFace(const ON_Surface& surface) {
  if (FaceCount() > 0) return nullptr;
  ON_Surface* copy = surface.DuplicateSurface();
  if (!copy) return nullptr;
  std::unique_ptr<ON_Brep> made(Create(copy));
  delete copy;  // null when taken over
  if (!made) return nullptr;
  *this = *made;
  return Face(0);
}

ON_Brep* ON_Brep::Create(ON_Surface*& srf) {
  if (!srf) return nullptr;
  if (const ON_BrepFace* face = dynamic_cast<const ON_BrepFace*>(srf)) {
    // A face belongs to its brep: copy it, never delete it.
    ON_Brep* b = face->DuplicateFace();
    if (b) srf = nullptr;
    return b;
  }
  if (ON_NurbsSurface* ns = ON_NurbsSurface::Cast(srf)) {
    ON_NurbsSurface* p = ns;
    ON_Brep* b = Create(p);
    if (b) srf = nullptr;
    return b;
  }
  ON_NurbsSurface* ns = new ON_NurbsSurface();
  if (!srf->GetNurbForm(*ns)) {
    delete ns;
    return nullptr;
  }
  ON_Brep* b = Create(ns);
  if (!b) {
    delete ns;
    return nullptr;
  }
  delete srf;
  srf = nullptr;
  return b;
}

ON_BrepFace* ON_Brep::Face(int i) const { return (i >= 0 && i < m_F.Count()) ? m_F[i] : nullptr; }
ON_BrepFace* ON_Brep::Face(ON_COMPONENT_INDEX ci) const {
  return ci.m_type == ON_COMPONENT_INDEX::brep_face ? Face(ci.m_index) : nullptr;
}
ON_BrepEdge* ON_Brep::Edge(int i) const { return (i >= 0 && i < m_E.Count()) ? m_E[i] : nullptr; }
ON_BrepEdge* ON_Brep::Edge(ON_COMPONENT_INDEX ci) const {
  return ci.m_type == ON_COMPONENT_INDEX::brep_edge ? Edge(ci.m_index) : nullptr;
}
ON_BrepVertex* ON_Brep::Vertex(int i) const { return (i >= 0 && i < m_V.Count()) ? m_V[i] : nullptr; }
ON_BrepVertex* ON_Brep::Vertex(ON_COMPONENT_INDEX ci) const {
  return ci.m_type == ON_COMPONENT_INDEX::brep_vertex ? Vertex(ci.m_index) : nullptr;
}
ON_BrepTrim* ON_Brep::Trim(int i) const { return (i >= 0 && i < m_T.Count()) ? m_T[i] : nullptr; }
ON_BrepLoop* ON_Brep::Loop(int i) const { return (i >= 0 && i < m_L.Count()) ? m_L[i] : nullptr; }

bool ON_Brep::IsValid() const {
  if (!m_impl || m_impl->shape.IsNull() || m_F.Count() == 0) return false;
  ON_BrepQueryCache& c = m_impl->Cache(*this);
  if (c.valid < 0) {
    bool ok = false;
    try {
      ok = BRepCheck_Analyzer(m_impl->shape).IsValid();
    } catch (Standard_Failure&) {
      ok = false;
    }
    for (const ON_BrepFace* f : m_F)
      if (!f->m_srf || !ON_NurbsSurface::Cast(f->m_srf.get()) ||
          ON_NurbsSurface::Cast(f->m_srf.get())->m_order[0] < 2)
        ok = false;
    c.valid = ok ? 1 : 0;
  }
  return c.valid == 1;
}

bool ON_Brep::IsSolid() const {
  if (!m_impl || m_impl->shape.IsNull()) return false;
  ON_BrepQueryCache& c = m_impl->Cache(*this);
  if (c.solid < 0) c.solid = IsClosedOriented(m_impl->shape) ? 1 : 0;
  return c.solid == 1;
}

bool ON_Brep::IsManifold() const {
  for (const ON_BrepEdge* e : m_E)
    if (e->m_ti.Count() > 2) return false;
  return m_F.Count() > 0;
}

// Transforms keep the shape's structure, so every index stays. Rotations,
// translations, uniform scales and mirrors move the engine geometry as it
// is; other affine maps (non-uniform scales, shears) keep each face's and
// edge's own parameters (MapAffine), so the curves on faces stay true. The
// engine keeps faces outward under mirrors (it reverses them), checked by
// the tests.
//
// A map that would carry the shape past the model limit is refused before
// the engine sees it: the engine rebuilds its tables from the moved shape,
// and numbers like 1e200 break it. The box's corners may pass the limit by
// up to sqrt(3) under a rotation of a shape that stays within it; anything
// still beyond the limit after that is refused by the finiteness rule.
bool ON_Brep::Transform(const ON_Xform& xf) { return occt_bridge::TransformBrep(*this, xf, nullptr); }

namespace occt_bridge {

bool TransformBrep(ON_Brep& brep, const ON_Xform& xf, std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  why->clear();
  if (!IsFiniteAffine(xf)) return false;
  ON_BrepImpl* impl = brep.m_impl.get();
  if (!impl || impl->shape.IsNull()) return true;
  if (xf.IsIdentity()) return true;
  ON_BoundingBox box;
  if (!brep.GetLooseBoundingBox(box)) return false;
  constexpr double kMovedCornerLimit = 1.7320508075688772 * ON_MODEL_LIMIT;
  for (int k = 0; k < 8; k++) {
    const ON_3dPoint c((k & 1) ? box.m_max.x : box.m_min.x, (k & 2) ? box.m_max.y : box.m_min.y,
                       (k & 4) ? box.m_max.z : box.m_min.z);
    const ON_3dPoint m = xf * c;
    for (const double v : {m.x, m.y, m.z})
      if (!(std::fabs(v) <= kMovedCornerLimit)) return false;
  }
  TopoDS_Shape r;
  bool rigid = false;
  try {
    gp_Trsf t;
    if (ToTrsf(xf, t)) {
      rigid = std::fabs(std::fabs(t.ScaleFactor()) - 1.0) <= 1e-12;
      BRepBuilderAPI_Transform tr(impl->shape, t, true);
      if (!tr.IsDone()) return false;
      r = tr.Shape();
    } else {
      r = MapAffine(impl->shape, xf, why);
    }
  } catch (Standard_Failure&) {
    return false;
  }
  if (r.IsNull()) return false;
  TopTools_IndexedMapOfShape f, e, v;
  TopExp::MapShapes(r, TopAbs_FACE, f);
  TopExp::MapShapes(r, TopAbs_EDGE, e);
  TopExp::MapShapes(r, TopAbs_VERTEX, v);
  if (f.Extent() != impl->faces.Extent() || e.Extent() != impl->edges.Extent() ||
      v.Extent() != impl->vertices.Extent())
    return false;
  // A move, turn or mirror keeps the shape check's verdict and its reason;
  // a move or turn keeps the tables, moved.
  const int sound = rigid && impl->cache ? impl->cache->sound : -1;
  const std::string why_unsound = sound == 0 ? impl->cache->unsound_why : std::string();
  if (!(rigid && xf.Determinant() > 0 && MoveTables(brep, r, xf)) && !SetShape(brep, r)) return false;
  KeepVerdict(brep, sound, why_unsound);
  return true;
}

}  // namespace occt_bridge

bool ON_Brep::GetTightBoundingBox(ON_BoundingBox& bbox, bool grow, const ON_Xform* xform) const {
  if (!m_impl || m_impl->shape.IsNull()) return grow && bbox.IsValid();
  ON_BoundingBox box;
  if (xform && !xform->IsIdentity()) {
    ON_Brep copy(*this);
    if (!copy.Transform(*xform)) return false;
    if (!copy.GetTightBoundingBox(box, false, nullptr)) return false;
  } else {
    ON_BrepQueryCache& c = m_impl->Cache(*this);
    if (!c.has_tight_box) {
      Bnd_Box b;
      try {
        TightBox(m_impl->shape, b);
      } catch (Standard_Failure&) {
        return false;
      }
      if (b.IsVoid()) return false;
      double x0, y0, z0, x1, y1, z1;
      b.Get(x0, y0, z0, x1, y1, z1);
      c.tight_box = ON_BoundingBox(ON_3dPoint(x0, y0, z0), ON_3dPoint(x1, y1, z1));
      c.has_tight_box = true;
    }
    box = c.tight_box;
  }
  if (grow && bbox.IsValid()) {
    bbox.Union(box);
  } else {
    bbox = box;
  }
  return true;
}

bool ON_Brep::GetLooseBoundingBox(ON_BoundingBox& bbox, bool grow) const {
  if (!m_impl || m_impl->shape.IsNull()) return grow && bbox.IsValid();
  ON_BrepQueryCache& c = m_impl->Cache(*this);
  if (!c.has_loose_box) {
    Bnd_Box b;
    try {
      BRepBndLib::Add(m_impl->shape, b, false);
    } catch (Standard_Failure&) {
      return false;
    }
    if (b.IsVoid() || b.IsOpen()) return false;  // open: unbounded
    double x0, y0, z0, x1, y1, z1;
    b.Get(x0, y0, z0, x1, y1, z1);
    c.loose_box = ON_BoundingBox(ON_3dPoint(x0, y0, z0), ON_3dPoint(x1, y1, z1));
    c.has_loose_box = true;
  }
  if (grow && bbox.IsValid())
    bbox.Union(c.loose_box);
  else
    bbox = c.loose_box;
  return true;
}

// A brep's ordinary box is its exact extent too (only NURBS curves and
// surfaces use their control points).
bool ON_Brep::GetBoundingBox(ON_BoundingBox& bbox, bool grow) const { return GetTightBoundingBox(bbox, grow, nullptr); }

ON_Curve* ON_Brep::Loop3dCurve(const ON_BrepLoop& loop, bool) const {
  // Faces are never stored reversed, so the flag changes nothing.
  std::vector<ON_Curve*> segs;
  for (int i = 0; i < loop.m_ti.Count(); i++) {
    const ON_BrepTrim* t = Trim(loop.m_ti[i]);
    const ON_BrepEdge* e = t ? Edge(t->m_ei) : nullptr;
    if (!e || e->m_curve.m_cv_count == 0) continue;
    ON_NurbsCurve* c = new ON_NurbsCurve(e->m_curve);
    if (t->m_bRev3d) c->Reverse();
    segs.push_back(c);
  }
  if (segs.empty()) return nullptr;
  if (segs.size() == 1) return segs[0];
  ON_PolyCurve* pc = new ON_PolyCurve();
  for (ON_Curve* c : segs) pc->Append(c);
  return pc;
}

bool ON_Brep::Flip() {
  if (!m_impl || m_impl->shape.IsNull()) return false;
  return SetShape(*this, m_impl->shape.Reversed());
}

// Mass properties: the volume is VolumeMassProperties' (exact on elementary
// faces, the engine's adaptive rule at the precision on others).
double ON_Brep::Volume(double rel_tol) const {
  ON_MassProperties mp;
  if (!VolumeMassProperties(mp, true, false, false, false, ON_3dPoint::UnsetPoint, std::max(rel_tol, 1e-12)))
    return 0.0;
  return mp.m_mass;
}

double ON_Brep::Area(double rel_tol) const {
  if (!m_impl || m_impl->shape.IsNull()) return 0.0;
  GProp_GProps p;
  try {
    BRepGProp::SurfaceProperties(m_impl->shape, p, std::max(rel_tol, 1e-12));
  } catch (Standard_Failure&) {
    return 0.0;
  }
  return p.Mass();
}

// Centre of the volume of a solid, of the area otherwise.
ON_3dPoint ON_Brep::Centroid() const {
  if (!m_impl || m_impl->shape.IsNull()) return ON_3dPoint::UnsetPoint;
  GProp_GProps p;
  try {
    if (IsSolid())
      BRepGProp::VolumeProperties(m_impl->shape, p, 1e-9);
    else
      BRepGProp::SurfaceProperties(m_impl->shape, p, 1e-9);
  } catch (Standard_Failure&) {
    return ON_3dPoint::UnsetPoint;
  }
  return FromPnt(p.CentreOfMass());
}

namespace {

// Appends the triangles of a meshed face, turned to follow its outward
// normal; `index` welds points met before (exact coordinates).
void AppendFace(const TopoDS_Face& face, ON_Mesh& mesh, std::map<std::tuple<double, double, double>, int>& index) {
  TopLoc_Location loc;
  Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
  if (tri.IsNull()) return;
  const gp_Trsf& tr = loc.Transformation();
  std::vector<int> map(tri->NbNodes() + 1, -1);
  for (int n = 1; n <= tri->NbNodes(); n++) {
    gp_Pnt p = tri->Node(n);
    if (!loc.IsIdentity()) p.Transform(tr);
    auto key = std::make_tuple(p.X(), p.Y(), p.Z());
    auto it = index.find(key);
    if (it == index.end()) {
      it = index.emplace(key, mesh.m_V.Count()).first;
      mesh.m_V.Append(FromPnt(p));
    }
    map[n] = it->second;
  }
  const bool rev = face.Orientation() == TopAbs_REVERSED;
  for (int t = 1; t <= tri->NbTriangles(); t++) {
    int a, b, c;
    tri->Triangle(t).Get(a, b, c);
    if (rev) std::swap(b, c);
    ON_MeshFace mf;
    mf.vi[0] = map[a];
    mf.vi[1] = map[b];
    mf.vi[2] = mf.vi[3] = map[c];
    if (mf.vi[0] == mf.vi[1] || mf.vi[1] == mf.vi[2] || mf.vi[0] == mf.vi[2]) continue;
    mesh.m_F.Append(mf);
    const ON_3dPoint& A = mesh.m_V[mf.vi[0]];
    ON_3dVector n = ON_CrossProduct(mesh.m_V[mf.vi[1]] - A, mesh.m_V[mf.vi[2]] - A);
    n.Unitize();
    mesh.m_FN.Append(n);
  }
}

}  // namespace

// Triangles of every face; points shared by neighbouring faces become one
// mesh vertex, so a closed brep gives a closed mesh.
ON_Mesh* ON_Brep::CreateMesh(double deflection) const {
  if (!m_impl || m_impl->shape.IsNull()) return nullptr;
  if (!(deflection > 0.0)) deflection = 0.01;
  std::vector<std::vector<TopoDS_Face>> faces;
  if (!occt_bridge::MeshedFaces(m_impl->shape, deflection, faces)) return nullptr;
  ON_Mesh* mesh = new ON_Mesh();
  std::map<std::tuple<double, double, double>, int> index;
  for (const auto& pieces : faces)
    for (const TopoDS_Face& f : pieces) AppendFace(f, *mesh, index);
  if (mesh->m_F.Count() == 0) {
    delete mesh;
    return nullptr;
  }
  return mesh;
}

namespace {

// One line when a brep is drawn coarser than asked: the object of the
// active document that holds it by name (else #serial), or "a shape" for
// one outside the document (a preview).
void SayDrawnCoarser(const ON_Brep& b, const occt_bridge::BudgetCheck& check) {
  static std::mutex printing;
  std::lock_guard<std::mutex> lock(printing);
  std::string who = "a shape";
  if (const CRhinoDoc* doc = RhinoApp().ActiveDoc())
    for (const CRhinoObject* o : doc->Objects())
      if (o && !o->IsDeleted() && o->Geometry() == &b) {
        const std::string name = ON_WideToUtf8(o->Attributes().Name() ? o->Attributes().Name() : L"");
        who = name.empty() ? "#" + std::to_string(o->RuntimeSerialNumber()) : name;
        break;
      }
  RhinoApp().Print("%s is drawn coarser (its knot grid of %.0f triangles is over its budget of %.0f).\n", who.c_str(),
                   check.grid, check.budget);
}

}  // namespace

std::vector<std::shared_ptr<const ON_Mesh>> ON_Brep::DisplayMeshes(double deflection) const {
  if (!m_impl || m_impl->shape.IsNull()) return {};
  if (!(deflection > 0.0) || !std::isfinite(deflection)) deflection = 0.01;
  ON_BrepQueryCache& c = m_impl->Cache(*this);
  std::lock_guard<std::mutex> lock(c.display_lock);
  for (const auto& entry : c.display_meshes)
    if (entry.first == deflection) return entry.second;
  // Within the mesh budget at this deflection, else a coarser stand-in
  // meshed as much coarser as its grid (as exports do).
  ON_BoundingBox box;
  const double size = GetLooseBoundingBox(box) ? box.Diagonal().Length() : 0;
  const occt_bridge::BudgetCheck check = occt_bridge::CheckMeshBudget(m_impl->shape, size, deflection);
  if (!c.pieces || c.pieces_scale != check.scale) {
    TopoDS_Shape shape = m_impl->shape;
    if (check.Over()) {
      const TopoDS_Shape coarse = occt_bridge::CoarsenedShape(shape, check.scale);
      if (!coarse.IsNull()) shape = coarse;
    }
    // A rounded joint is drawn as one strip.
    c.pieces = occt_bridge::PiecesOf(shape, false);
    c.pieces_scale = check.scale;
  }
  if (check.Over()) SayDrawnCoarser(*this, check);
  std::vector<std::shared_ptr<const ON_Mesh>> meshes(FaceCount());
  const double mesh_deflection = deflection / (check.scale * check.scale);
  if (c.pieces && occt_bridge::MeshPiecesAt(*c.pieces, mesh_deflection)) {
    const auto& faces = c.pieces->faces;
    for (size_t fi = 0; fi < faces.size() && (int)fi < FaceCount(); fi++) {
      auto mesh = std::make_shared<ON_Mesh>();
      std::map<std::tuple<double, double, double>, int> index;
      for (const TopoDS_Face& f : faces[fi]) AppendFace(f, *mesh, index);
      if (mesh->m_F.Count() > 0) meshes[fi] = mesh;
    }
    // The triangles now live in the meshes.
    try {
      BRepTools::Clean(c.pieces->shape);
    } catch (Standard_Failure&) {
    }
  }
  if (c.display_meshes.size() >= 2) c.display_meshes.erase(c.display_meshes.begin());
  c.display_meshes.emplace_back(deflection, meshes);
  return meshes;
}

// ---------------------------------------------------------------------------
// Text form (shape_text.cpp)

// Reading rebuilds every frame of the shape's surfaces and curves from its
// stored directions (the X direction made square to the normal again and
// normalised), and a rebuilt frame rebuilt again lands an ulp away: off the
// axes the frames flip between neighbours or drift on every round, so no
// written form need read back and write the same bytes. A shape keeps the
// bytes it was read from or first written as instead, and writes them again
// for as long as it writes what it wrote then, so a file reopens and saves
// byte for byte whatever made its shapes.
//
// A shape read from a document learns what it wrote then at its first
// save: the same bytes read again make the same shape, which writes the
// same. When it writes its bytes themselves, they are its text already.
std::string ON_Brep::Serialize() const {
  if (!m_impl || m_impl->shape.IsNull()) return std::string();
  const std::string bytes = occt_bridge::ShapeBytes(m_impl->shape);
  if (bytes.empty()) return std::string();
  ON_BrepQueryCache& c = m_impl->Cache(*this);
  const size_t hash = std::hash<std::string>()(bytes);
  if (!c.stored_text.empty() && c.stored_size == 0) {
    std::string read, then;
    if (DecodeShapeText(c.stored_text, read)) {
      if (read == bytes) {
        then = bytes;
      } else {
        TopoDS_Shape again;
        try {
          if (ReadShapeBytes(read, again)) then = ShapeBytes(again);
        } catch (std::bad_alloc&) {
        }
      }
      if (!then.empty() && !IsShapeText(c.stored_text, read)) c.stored_text = ShapeText(read);
    }
    if (then.empty()) {
      c.stored_text.clear();
    } else {
      c.stored_hash = std::hash<std::string>()(then);
      c.stored_size = then.size();
    }
  }
  if (c.stored_text.empty() || c.stored_hash != hash || c.stored_size != bytes.size()) {
    c.stored_text = ShapeText(bytes);
    c.stored_hash = hash;
    c.stored_size = bytes.size();
  }
  return c.stored_text;
}

namespace occt_bridge {

bool BrepIsSound(const ON_Brep& b, std::string* why) {
  if (!b.m_impl) {
    if (why) *why = "the shape is empty";
    return false;
  }
  ON_BrepQueryCache& c = b.m_impl->Cache(b);
  if (c.sound < 0) {
    std::string w;
    c.sound = ShapeIsSound(b.m_impl->shape, true, &w, c.finite == 1) ? 1 : 0;
    c.unsound_why = w;
  }
  if (c.sound == 0 && why) *why = c.unsound_why;
  return c.sound == 1;
}

bool BrepIsFinite(const ON_Brep& b, std::string* why) {
  if (!b.m_impl) return true;
  ON_BrepQueryCache& c = b.m_impl->Cache(b);
  if (c.sound == 1) return true;  // the shape check holds the finiteness rule
  if (c.finite < 0) {
    std::string w;
    c.finite = ShapeIsFinite(b.m_impl->shape, &w) ? 1 : 0;
    if (!c.finite) c.unsound_why = w;
  }
  if (c.finite == 0 && why) *why = c.unsound_why;
  return c.finite == 1;
}

void NoteSound(const ON_Brep& b) { KeepVerdict(b, 1, std::string()); }

bool BrepKnownSound(const ON_Brep& b) {
  return b.m_impl && !b.m_impl->shape.IsNull() && b.m_impl->cache && b.m_impl->cache->sound == 1;
}

void KeepStoredText(const ON_Brep& b, std::string text) {
  if (!b.m_impl || b.m_impl->shape.IsNull() || text.empty()) return;
  ON_BrepQueryCache& c = b.m_impl->Cache(b);
  c.stored_text = std::move(text);
  c.stored_hash = 0;
  c.stored_size = 0;
}

}  // namespace occt_bridge

// Text from outside may be damaged: it is read in the guarded reader.
ON_Brep* ON_Brep::Deserialize(const std::string& text) {
  std::vector<RhinoCheckedBrep> r = RhinoReadBrepsGuarded({text}, false);
  return r.empty() ? nullptr : r[0].brep.release();
}
