// Breps split by the faces of a cutter, two breps held side by side, and
// bilinear surfaces from corners.
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRep_Builder.hxx>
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
    BRepAlgoAPI_Splitter sp;
    sp.SetArguments(Arguments(s));
    TopTools_ListOfShape tools;
    for (TopExp_Explorer ex(c, TopAbs_FACE); ex.More(); ex.Next()) tools.Append(ex.Current());
    sp.SetTools(tools);
    sp.SetRunParallel(Standard_False);
    sp.Build();
    if (!sp.IsDone() || sp.HasErrors()) return false;
    const TopTools_ListOfShape& cuts = sp.SectionEdges();
    if (cuts.IsEmpty()) return false;
    TopTools_MapOfShape cut_edges;
    for (const TopoDS_Shape& e : cuts) cut_edges.Add(e);

    // Faces joined through every edge they share except the cuts.
    const TopoDS_Shape& r = sp.Shape();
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
