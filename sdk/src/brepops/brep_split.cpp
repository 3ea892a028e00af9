// Breps split by the faces of a cutter, two breps held side by side, and
// bilinear surfaces from corners.
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomLib_IsPlanarSurface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Plane.hxx>
#include <Precision.hxx>
#include <TopoDS_Iterator.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include "brep/occt_bridge.h"
#include "rhino_brepops.h"

namespace {

// Shells of the brep, and its faces that belong to no shell.
TopTools_ListOfShape Arguments(const TopoDS_Shape& s) {
  TopTools_ListOfShape out;
  for (TopExp_Explorer ex(s, TopAbs_SHELL); ex.More(); ex.Next()) out.Append(ex.Current());
  for (TopExp_Explorer ex(s, TopAbs_FACE, TopAbs_SHELL); ex.More(); ex.Next()) out.Append(ex.Current());
  return out;
}

// A flat free-form face of the cutter as the same boundary on its plane.
// Sectioning a free-form face by another marches across the other's creases
// (a polyline section swept round a ring, degree 1 across it) and cuts their
// corners, leaving the cut open; a plane is sectioned exactly. The face
// itself when it is not flat.
TopoDS_Shape AsPlane(const TopoDS_Face& f) {
  const Handle(Geom_Surface) s = BRep_Tool::Surface(f);
  if (Handle(Geom_BSplineSurface)::DownCast(s).IsNull()) return f;
  GeomLib_IsPlanarSurface planar(s, Precision::Confusion());
  if (!planar.IsPlanar()) return f;
  // The plane's normal along the surface's, so the face keeps its side.
  const Handle(Geom_BSplineSurface) b = Handle(Geom_BSplineSurface)::DownCast(s);
  gp_Pnt p;
  gp_Vec du, dv;
  double u0, u1, v0, v1;
  b->Bounds(u0, u1, v0, v1);
  b->D1(0.5 * (u0 + u1), 0.5 * (v0 + v1), p, du, dv);
  gp_Pln pln = planar.Plan();
  if (du.Crossed(dv).Dot(gp_Vec(pln.Axis().Direction())) < 0) {
    gp_Ax3 ax = pln.Position();
    ax.ZReverse();
    pln = gp_Pln(ax);
  }
  BRepBuilderAPI_Copy copy(f);
  if (!copy.IsDone()) return f;
  const TopoDS_Face& g = TopoDS::Face(copy.Shape());
  BRep_Builder bb;
  TopoDS_Face out;
  bb.MakeFace(out, new Geom_Plane(pln), BRep_Tool::Tolerance(g));
  for (TopoDS_Iterator w(g, false, false); w.More(); w.Next()) {
    if (w.Value().ShapeType() != TopAbs_WIRE) return f;
    TopoDS_Wire nw;
    bb.MakeWire(nw);
    for (TopoDS_Iterator e(w.Value(), false, false); e.More(); e.Next()) {
      const TopoDS_Edge& edge = TopoDS::Edge(e.Value());
      // A seam or a collapsed side has no place on a plane.
      double t0 = 0, t1 = 0;
      if (BRep_Tool::Degenerated(edge) || BRep_Tool::IsClosed(edge, g) || BRep_Tool::Curve(edge, t0, t1).IsNull())
        return f;
      bb.Add(nw, edge);
    }
    nw.Closed(true);
    bb.Add(out, nw.Oriented(w.Value().Orientation()));
  }
  out.Orientation(g.Orientation());
  return out;
}

// The splitter run once; null when it fails or cuts nothing.
std::unique_ptr<BRepAlgoAPI_Splitter> Split(const TopTools_ListOfShape& args, const TopTools_ListOfShape& tools) {
  auto sp = std::make_unique<BRepAlgoAPI_Splitter>();
  sp->SetArguments(args);
  sp->SetTools(tools);
  sp->SetRunParallel(Standard_False);
  sp->Build();
  if (!sp->IsDone() || sp->HasErrors() || sp->SectionEdges().IsEmpty()) return nullptr;
  return sp;
}

// A cut edge with a face on one side only: the section stopped inside a
// face, a slit that parts nothing.
bool CutLeftOpen(BRepAlgoAPI_Splitter& sp) {
  TopTools_IndexedDataMapOfShapeListOfShape edge_faces;
  TopExp::MapShapesAndAncestors(sp.Shape(), TopAbs_EDGE, TopAbs_FACE, edge_faces);
  for (const TopoDS_Shape& e : sp.SectionEdges()) {
    const int i = edge_faces.FindIndex(e);
    if (i > 0 && edge_faces(i).Extent() < 2) return true;
  }
  return false;
}

// A face that is the whole of a free-form surface closed round a direction,
// rebuilt with each such seam half way round; null when there is none.
TopoDS_Face SeamMoved(const TopoDS_Face& f) {
  Handle(Geom_BSplineSurface) b = Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(f));
  if (b.IsNull() || !(b->IsUClosed() || b->IsVClosed())) return TopoDS_Face();
  double u0, u1, v0, v1, fu0, fu1, fv0, fv1;
  b->Bounds(u0, u1, v0, v1);
  BRepTools::UVBounds(f, fu0, fu1, fv0, fv1);
  const double eps = Precision::PConfusion();
  if (std::fabs(fu0 - u0) > eps || std::fabs(fu1 - u1) > eps || std::fabs(fv0 - v0) > eps ||
      std::fabs(fv1 - v1) > eps)
    return TopoDS_Face();
  int wires = 0;
  for (TopExp_Explorer w(f, TopAbs_WIRE); w.More(); w.Next()) wires++;
  if (wires != 1) return TopoDS_Face();
  Handle(Geom_BSplineSurface) m = Handle(Geom_BSplineSurface)::DownCast(b->Copy());
  try {
    if (m->IsUClosed()) {
      if (!m->IsUPeriodic()) m->SetUPeriodic();
      m->SetUOrigin((m->FirstUKnotIndex() + m->LastUKnotIndex()) / 2);
      m->SetUNotPeriodic();
    }
    if (m->IsVClosed()) {
      if (!m->IsVPeriodic()) m->SetVPeriodic();
      m->SetVOrigin((m->FirstVKnotIndex() + m->LastVKnotIndex()) / 2);
      m->SetVNotPeriodic();
    }
    // Clamped at the new seam (taken out of the period, the knots run on
    // past its ends).
    double su0, su1, sv0, sv1;
    m->Bounds(su0, su1, sv0, sv1);
    m->Segment(su0, su1, sv0, sv1);
  } catch (const Standard_Failure&) {
    return TopoDS_Face();
  }
  BRepBuilderAPI_MakeFace make(m, Precision::Confusion());
  if (!make.IsDone()) return TopoDS_Face();
  TopoDS_Face out = make.Face();
  out.Orientation(f.Orientation());
  return out;
}

// The arguments with each lone face's seams moved (SeamMoved); empty when
// no argument has such a face.
TopTools_ListOfShape SeamsMoved(const TopTools_ListOfShape& args) {
  TopTools_ListOfShape out;
  bool any = false;
  BRep_Builder bb;
  for (const TopoDS_Shape& a : args) {
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(a, TopAbs_FACE, faces);
    TopoDS_Face moved = faces.Extent() == 1 ? SeamMoved(TopoDS::Face(faces(1))) : TopoDS_Face();
    if (moved.IsNull()) {
      out.Append(a);
      continue;
    }
    any = true;
    if (a.ShapeType() == TopAbs_FACE) {
      out.Append(moved);
    } else {
      TopoDS_Shell shell;
      bb.MakeShell(shell);
      bb.Add(shell, moved);
      shell.Closed(a.Closed());
      out.Append(shell.Oriented(a.Orientation()));
    }
  }
  if (!any) out.Clear();
  return out;
}

int Root(std::vector<int>& parent, int i) {
  while (parent[(size_t)i] != i) i = parent[(size_t)i] = parent[(size_t)parent[(size_t)i]];
  return i;
}

}  // namespace

bool RhinoBrepSplit(const ON_Brep& brep, const ON_Brep& cutter, double tolerance, ON_SimpleArray<ON_Brep*>& pieces) {
  (void)tolerance;
  const TopoDS_Shape& s = occt_bridge::Shape(brep);
  const TopoDS_Shape& c = occt_bridge::Shape(cutter);
  if (s.IsNull() || c.IsNull()) return false;
  std::vector<ON_Brep*> made;
  try {
    TopTools_ListOfShape tools;
    for (TopExp_Explorer ex(c, TopAbs_FACE); ex.More(); ex.Next()) tools.Append(AsPlane(TopoDS::Face(ex.Current())));
    const TopTools_ListOfShape args = Arguments(s);
    std::unique_ptr<BRepAlgoAPI_Splitter> sp = Split(args, tools);
    if (!sp) return false;
    // A cut close to a closed surface's seam may stop short of parting it;
    // the seam is moved half way round and the cut made again.
    if (CutLeftOpen(*sp)) {
      const TopTools_ListOfShape moved = SeamsMoved(args);
      if (!moved.IsEmpty()) {
        std::unique_ptr<BRepAlgoAPI_Splitter> again = Split(moved, tools);
        if (again && !CutLeftOpen(*again)) sp = std::move(again);
      }
    }
    TopTools_MapOfShape cut_edges;
    for (const TopoDS_Shape& e : sp->SectionEdges()) cut_edges.Add(e);

    // Faces joined through every edge they share except the cuts.
    const TopoDS_Shape& r = sp->Shape();
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(r, TopAbs_FACE, faces);
    TopTools_IndexedDataMapOfShapeListOfShape edge_faces;
    TopExp::MapShapesAndAncestors(r, TopAbs_EDGE, TopAbs_FACE, edge_faces);
    std::vector<int> parent((size_t)faces.Extent());
    std::iota(parent.begin(), parent.end(), 0);
    for (int i = 1; i <= edge_faces.Extent(); i++) {
      if (cut_edges.Contains(edge_faces.FindKey(i))) continue;
      int first = -1;
      for (const TopoDS_Shape& f : edge_faces(i)) {
        const int fi = faces.FindIndex(f) - 1;
        if (fi < 0) continue;
        if (first < 0) first = fi;
        else parent[(size_t)Root(parent, fi)] = Root(parent, first);
      }
    }
    // One piece per root, in the order of its first face.
    std::vector<int> order;
    for (int i = 0; i < faces.Extent(); i++) {
      const int root = Root(parent, i);
      if (std::find(order.begin(), order.end(), root) == order.end()) order.push_back(root);
    }
    BRep_Builder bb;
    for (int root : order) {
      TopoDS_Shell shell;
      bb.MakeShell(shell);
      for (int i = 0; i < faces.Extent(); i++)
        if (Root(parent, i) == root) bb.Add(shell, faces(i + 1));
      // Each piece gets shapes of its own: later changes of one never reach another.
      BRepBuilderAPI_Copy copy(shell);
      ON_Brep* b = copy.IsDone() ? occt_bridge::NewBrep(copy.Shape()) : nullptr;
      if (!b) {
        for (ON_Brep* m : made) delete m;
        return false;
      }
      made.push_back(b);
    }
  } catch (const Standard_Failure&) {
    for (ON_Brep* m : made) delete m;
    return false;
  }
  for (ON_Brep* b : made) pieces.Append(b);
  return !made.empty();
}

ON_Brep* RhinoMergeBreps(const ON_Brep& b0, const ON_Brep& b1, double tolerance) {
  (void)tolerance;
  BRep_Builder bb;
  TopoDS_Compound both;
  bb.MakeCompound(both);
  bool any = false;
  for (const ON_Brep* b : {&b0, &b1}) {
    const TopoDS_Shape& s = occt_bridge::Shape(*b);
    if (s.IsNull()) continue;
    BRepBuilderAPI_Copy copy(s);
    if (!copy.IsDone()) return nullptr;
    bb.Add(both, copy.Shape());
    any = true;
  }
  return any ? occt_bridge::NewBrep(both) : nullptr;
}

ON_NurbsSurface* RhinoCreateSurfaceFromCorners(const ON_3dPoint& p0, const ON_3dPoint& p1, const ON_3dPoint& p2,
                                               const ON_3dPoint& p3, double tolerance) {
  (void)tolerance;
  const ON_3dPoint corner[4] = {p0, p1, p2, p3};
  for (const ON_3dPoint& p : corner)
    if (!p.IsValid() || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return nullptr;
  // Some pair of sides must span an area.
  double size = 0.0;
  for (const ON_3dPoint& p : corner) size = std::max(size, p.DistanceTo(p0));
  double area = 0.0;
  for (int i = 1; i < 4; i++)
    for (int j = i + 1; j < 4; j++) area = std::max(area, ON_CrossProduct(corner[i] - p0, corner[j] - p0).Length());
  if (!(size > 0.0) || !(area > 1e-12 * size * size)) return nullptr;
  auto* s = new ON_NurbsSurface(3, false, 2, 2, 2, 2);
  for (int dir = 0; dir < 2; dir++) {
    s->SetKnot(dir, 0, 0.0);
    s->SetKnot(dir, 1, 1.0);
  }
  s->SetCV(0, 0, p0);
  s->SetCV(1, 0, p1);
  s->SetCV(1, 1, p2);
  s->SetCV(0, 1, p3);
  return s;
}
