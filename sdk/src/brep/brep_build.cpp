// Breps built face by face: planar faces from corners, joins of brep lists,
// planar caps on free loops, cone faces from edges and single-face flips.
//
// Joins sew (BRepBuilderAPI_Sewing), which glues edges and orients the faces
// of each shell alike but never merges faces. Caps are built on the brep's
// own free edges, so no second sewing is needed: a cap is turned to use each
// edge against its neighbour, and a closed result becomes a solid.
// A cone face is sewn onto its edge; the sewing may turn faces, so every face
// gets its own orientation back afterwards (the caller decides with flips).
#include "rhino_brepbuild.h"
#include "rhino_brep_borders.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepLib.hxx>
#include <BRepLib_FindSurface.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Plane.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pln.hxx>

#include "brep/occt_bridge.h"

using namespace occt_bridge;

namespace occt_bridge {

int CountFaces(const TopoDS_Shape& s) {
  int n = 0;
  for (TopExp_Explorer ex(s, TopAbs_FACE); ex.More(); ex.Next()) n++;
  return n;
}

TopoDS_Face InHostSideOrder(const TopoDS_Face& face) {
  const TopoDS_Face fwd = TopoDS::Face(face.Oriented(TopAbs_FORWARD));
  TopoDS_Wire wire;
  int wires = 0;
  for (TopoDS_Iterator it(fwd); it.More(); it.Next())
    if (it.Value().ShapeType() == TopAbs_WIRE) {
      wire = TopoDS::Wire(it.Value());
      wires++;
    }
  if (wires != 1) return face;
  double u0, u1, v0, v1;
  BRepTools::UVBounds(fwd, u0, u1, v0, v1);
  std::vector<std::pair<int, TopoDS_Shape>> uses;
  for (TopoDS_Iterator it(wire); it.More(); it.Next()) {
    const TopoDS_Edge& e = TopoDS::Edge(it.Value());
    double a = 0, b = 0;
    Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, fwd, a, b);
    if (pc.IsNull()) return face;
    const gp_Pnt2d uv = pc->Value(0.5 * (a + b));
    const double off[4] = {std::fabs(uv.Y() - v0), std::fabs(uv.X() - u1), std::fabs(uv.Y() - v1),
                           std::fabs(uv.X() - u0)};
    int side = 0;
    for (int k = 1; k < 4; k++)
      if (off[k] < off[side]) side = k;
    uses.emplace_back(side, it.Value());
  }
  std::stable_sort(uses.begin(), uses.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  BRep_Builder bb;
  TopoDS_Wire ordered;
  bb.MakeWire(ordered);
  for (const auto& u : uses) bb.Add(ordered, u.second);
  ordered.Closed(wire.Closed());
  ordered.Orientation(wire.Orientation());
  TopoDS_Face out = TopoDS::Face(fwd.EmptyCopied());
  bb.Add(out, ordered);
  out.Orientation(face.Orientation());
  // The same edges with the same uses, stored in another order: the face
  // stays as valid as it was (no check needed).
  return out;
}

}  // namespace occt_bridge

namespace {

bool Finite(const ON_3dPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Normal of the face as it lies (its orientation applied) at the middle of
// its parameter box; zero when the surface gives none there.
gp_Vec FaceNormal(const TopoDS_Face& f) {
  double u0, u1, v0, v1;
  BRepTools::UVBounds(f, u0, u1, v0, v1);
  BRepAdaptor_Surface s(f, false);
  gp_Pnt p;
  gp_Vec du, dv;
  s.D1(0.5 * (u0 + u1), 0.5 * (v0 + v1), p, du, dv);
  gp_Vec n = du.Crossed(dv);
  if (f.Orientation() == TopAbs_REVERSED) n.Reverse();
  return n;
}

// The faces of a sewn shape in the order of `inputs`, each turned back to
// the side its input faced.
TopoDS_Shape InInputOrder(BRepBuilderAPI_Sewing& sew, const std::vector<TopoDS_Face>& inputs) {
  BRep_Builder bb;
  TopoDS_Shell shell;
  bb.MakeShell(shell);
  for (const TopoDS_Face& in : inputs) {
    TopoDS_Shape out = sew.IsModified(in) ? sew.Modified(in) : in;
    if (out.IsNull() || out.ShapeType() != TopAbs_FACE) return TopoDS_Shape();
    TopoDS_Face f = TopoDS::Face(out);
    if (FaceNormal(f).Dot(FaceNormal(in)) < 0) f.Reverse();
    bb.Add(shell, f);
  }
  return shell;
}

// A new brep over the shape, written into pBrep when one is given.
ON_Brep* Result(const TopoDS_Shape& s, ON_Brep* pBrep) {
  if (s.IsNull()) return nullptr;
  if (pBrep) return SetShape(*pBrep, s) ? pBrep : nullptr;
  return NewBrep(s);
}

}  // namespace

ON_Brep* RhinoCreate1FaceBrepFromPoints(const ON_3dPoint& corner1, const ON_3dPoint& corner2,
                                        const ON_3dPoint& corner3, const ON_3dPoint* corner4, double edge_tolerance,
                                        ON_Brep* pBrep) {
  (void)edge_tolerance;
  std::vector<ON_3dPoint> c = {corner1, corner2, corner3};
  if (corner4) c.push_back(*corner4);
  const size_t n = c.size();
  double size = 0;
  for (size_t i = 0; i < n; i++) {
    if (!Finite(c[i])) return nullptr;
    for (size_t j = 0; j < i; j++) size = std::max(size, c[i].DistanceTo(c[j]));
  }
  if (!(size > 0)) return nullptr;
  // Newell's normal follows the corner order.
  ON_3dVector normal(0, 0, 0);
  for (size_t i = 0; i < n; i++) {
    const ON_3dPoint &a = c[i], &b = c[(i + 1) % n];
    normal.x += (a.y - b.y) * (a.z + b.z);
    normal.y += (a.z - b.z) * (a.x + b.x);
    normal.z += (a.x - b.x) * (a.y + b.y);
  }
  const double len = normal.Length();
  if (!(len > 1e-12 * size * size)) return nullptr;
  normal = normal / len;
  for (size_t i = 0; i < n; i++) {
    if (c[i].DistanceTo(c[(i + 1) % n]) <= 1e-12 * size) return nullptr;
    if (std::fabs((c[i] - c[0]) * normal) > 1e-9 * size) return nullptr;  // not planar
  }
  try {
    BRepBuilderAPI_MakePolygon poly;
    for (const ON_3dPoint& p : c) poly.Add(ToPnt(p));
    poly.Close();
    if (!poly.IsDone()) return nullptr;
    const gp_Pln plane(ToPnt(c[0]), gp_Dir(normal.x, normal.y, normal.z));
    // The wire runs counter-clockwise about the normal, so it bounds the face.
    BRepBuilderAPI_MakeFace mf(plane, poly.Wire(), false);
    if (!mf.IsDone()) return nullptr;
    return Result(mf.Face(), pBrep);
  } catch (const Standard_Failure&) {
    return nullptr;
  }
}

bool RhinoJoinBreps(const ON_SimpleArray<const ON_Brep*>& in_breps, ON_SimpleArray<ON_Brep*>& out_breps,
                    double tolerance) {
  if (!std::isfinite(tolerance)) return false;
  try {
    BRepBuilderAPI_Sewing sew(tolerance > 0 ? tolerance : 1e-6);
    sew.SetNonManifoldMode(false);
    int faces = 0;
    for (const ON_Brep* b : in_breps) {
      if (!b) continue;
      for (TopExp_Explorer ex(Shape(*b), TopAbs_FACE); ex.More(); ex.Next()) {
        sew.Add(ex.Current());
        faces++;
      }
    }
    if (faces == 0) return false;
    sew.Perform();
    const TopoDS_Shape sewn = sew.SewedShape();
    if (sewn.IsNull() || CountFaces(sewn) != faces) return false;
    std::vector<TopoDS_Shape> parts;
    for (TopExp_Explorer ex(sewn, TopAbs_SHELL); ex.More(); ex.Next()) parts.push_back(ex.Current());
    for (TopExp_Explorer ex(sewn, TopAbs_FACE, TopAbs_SHELL); ex.More(); ex.Next()) parts.push_back(ex.Current());
    std::vector<ON_Brep*> made;
    for (const TopoDS_Shape& part : parts) {
      ON_Brep* b = NewBrep(CloseIntoSolid(part));
      if (!b) {
        for (ON_Brep* m : made) delete m;
        return false;
      }
      made.push_back(b);
    }
    for (ON_Brep* m : made) out_breps.Append(m);
    return !made.empty();
  } catch (const Standard_Failure&) {
    return false;
  }
}

bool ON_BrepMergeFaces(ON_Brep& B) {
  try {
    const TopoDS_Shape& shape = Shape(B);
    if (shape.IsNull() || CountFaces(shape) == 0) return false;
    TopTools_IndexedMapOfShape edges, merged_edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    ShapeUpgrade_UnifySameDomain unify(shape, true, true, false);
    unify.Build();
    const TopoDS_Shape merged = unify.Shape();
    if (merged.IsNull()) return false;
    TopExp::MapShapes(merged, TopAbs_EDGE, merged_edges);
    if (CountFaces(merged) == CountFaces(shape) && merged_edges.Extent() == edges.Extent()) return false;
    ON_Brep result;
    if (!SetShape(result, merged) || !result.IsValid()) return false;
    B = result;
    return true;
  } catch (const Standard_Failure&) {
    return false;
  }
}

ON_Brep* RhinoBrepCapPlanarHoles(const ON_Brep* brep, double tolerance) {
  if (!brep || !std::isfinite(tolerance)) return nullptr;
  const double tol = tolerance > 0 ? tolerance : 1e-6;
  try {
    // Caps add plane curves to the free edges: work on a copy.
    const TopoDS_Shape shape = BRepBuilderAPI_Copy(Shape(*brep), true, false).Shape();
    if (shape.IsNull() || CountFaces(shape) == 0) return nullptr;
    ShapeAnalysis_FreeBounds bounds(shape, false, true);
    const TopoDS_Compound& wires = bounds.GetClosedWires();

    // How the brep's faces use each edge (orientation as seen from outside).
    TopTools_IndexedMapOfShape used;
    std::vector<TopAbs_Orientation> use;
    for (TopExp_Explorer ex(shape, TopAbs_EDGE); ex.More(); ex.Next())
      if (used.Add(ex.Current()) > (int)use.size()) use.push_back(ex.Current().Orientation());

    std::vector<TopoDS_Face> caps;
    for (TopoDS_Iterator it(wires); it.More(); it.Next()) {
      if (it.Value().ShapeType() != TopAbs_WIRE) continue;
      const TopoDS_Wire wire = TopoDS::Wire(it.Value());
      BRepLib_FindSurface find(wire, tol, true, true);
      if (!find.Found()) continue;
      Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(find.Surface());
      if (plane.IsNull()) continue;
      BRepBuilderAPI_MakeFace mf(plane->Pln(), wire, true);
      if (!mf.IsDone()) continue;
      TopoDS_Face cap = mf.Face();
      if (!BRepCheck_Analyzer(cap).IsValid()) continue;
      // Each edge must run the other way in the cap than in its neighbour.
      for (TopExp_Explorer ex(cap, TopAbs_EDGE); ex.More(); ex.Next()) {
        const int i = used.FindIndex(ex.Current());
        if (i == 0) continue;
        if (ex.Current().Orientation() == use[i - 1]) cap.Reverse();
        break;
      }
      caps.push_back(cap);
    }
    if (caps.empty()) return nullptr;

    BRep_Builder bb;
    TopoDS_Shell shell;
    bb.MakeShell(shell);
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) bb.Add(shell, ex.Current());
    for (const TopoDS_Face& cap : caps) bb.Add(shell, cap);
    // The brep's faces were valid and each cap is: closing the shell needs
    // no check of the whole.
    return NewBrep(CloseIntoSolid(shell, false));
  } catch (const Standard_Failure&) {
    return nullptr;
  }
}

ON_BrepFace* ON_BrepConeEdge(ON_Brep& brep, int edge_index, ON_3dPoint apex_point) {
  const ON_BrepEdge* edge = brep.Edge(edge_index);
  if (!edge || !Finite(apex_point)) return nullptr;
  const ON_NurbsCurve& c = edge->m_curve;
  if (c.m_cv_count < 2 || c.m_order < 2) return nullptr;

  // First direction along the edge, second from the edge (v = 0) to the apex.
  ON_NurbsSurface ns(3, c.IsRational(), c.Order(), 2, c.CVCount(), 2);
  for (int k = 0; k < c.KnotCount(); k++) ns.m_knot[0][k] = c.Knot(k);
  ns.m_knot[1][0] = 0.0;
  ns.m_knot[1][1] = 1.0;
  double far = 0;
  for (int i = 0; i < c.CVCount(); i++) {
    const double* cv = c.CV(i);
    const double w = c.IsRational() ? cv[c.m_dim] : 1.0;
    double* a = ns.CV(i, 0);
    double* b = ns.CV(i, 1);
    for (int d = 0; d < 3; d++) a[d] = d < c.m_dim ? cv[d] : 0.0;
    b[0] = apex_point.x * w;
    b[1] = apex_point.y * w;
    b[2] = apex_point.z * w;
    if (c.IsRational()) a[3] = b[3] = w;
    far = std::max(far, ON_3dPoint(a[0] / w, a[1] / w, a[2] / w).DistanceTo(apex_point));
  }
  // The apex must not lie on the edge's line.
  const ON_3dPoint p0 = c.PointAtStart(), p1 = c.PointAt(c.Domain().Mid());
  ON_3dVector along = c.PointAtEnd() - p0;
  if (along.Length() <= 1e-12 * far) along = p1 - p0;
  if (!(far > 0) || !(ON_CrossProduct(along, apex_point - p0).Length() > 1e-12 * far * far)) return nullptr;

  try {
    const TopoDS_Face cone = MakeFace(ToBSpline(ns));
    if (cone.IsNull()) return nullptr;
    std::vector<TopoDS_Face> faces;
    for (TopExp_Explorer ex(Shape(brep), TopAbs_FACE); ex.More(); ex.Next()) faces.push_back(TopoDS::Face(ex.Current()));
    faces.push_back(cone);
    double tol = 1e-7 * std::max(1.0, far);
    tol = std::max(tol, BRep_Tool::Tolerance(Edge(brep, edge_index)));
    BRepBuilderAPI_Sewing sew(tol);
    sew.SetNonManifoldMode(false);
    for (const TopoDS_Face& f : faces) sew.Add(f);
    sew.Perform();
    const TopoDS_Shape shell = InInputOrder(sew, faces);
    if (shell.IsNull()) return nullptr;
    const int before = brep.FaceCount();
    if (CountFaces(shell) != before + 1 || !SetShape(brep, shell)) return nullptr;
    return brep.Face(before);
  } catch (const Standard_Failure&) {
    return nullptr;
  }
}

namespace {

// The shape rebuilt with every use of `face` reversed (locations composed on
// the way down to compare with the face as the shape's maps hold it).
TopoDS_Shape WithFaceReversed(const TopoDS_Shape& s, const TopoDS_Face& face, const TopLoc_Location& above) {
  if (s.ShapeType() == TopAbs_FACE) {
    const TopoDS_Shape placed = s.Located(above * s.Location());
    return placed.IsSame(face) ? s.Reversed() : s;
  }
  if (s.ShapeType() > TopAbs_FACE) return s;
  TopoDS_Shape out = s.EmptyCopied();
  BRep_Builder bb;
  const TopLoc_Location here = above * s.Location();
  for (TopoDS_Iterator it(s, false, false); it.More(); it.Next()) bb.Add(out, WithFaceReversed(it.Value(), face, here));
  out.Closed(s.Closed());
  return out;
}

}  // namespace

bool ON_Brep::FlipFace(ON_BrepFace& face) {
  if (face.m_brep != this) return false;
  const TopoDS_Face f = occt_bridge::Face(*this, face.m_face_index);
  if (f.IsNull()) return false;
  try {
    const TopoDS_Shape s = WithFaceReversed(m_impl->shape, f, TopLoc_Location());
    if (s.IsNull()) return false;
    return SetShape(*this, s);
  } catch (const Standard_Failure&) {
    return false;
  }
}
