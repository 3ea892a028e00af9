// What meshing a brep costs the engine, and coarser stand-ins for dense
// spline faces (mesh_budget.h).
#include "brep/mesh_budget.h"

#include "brep/mesh_pieces.h"

#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <BRepTools_Modification.hxx>
#include <BRepTools_Modifier.hxx>
#include <BRep_Tool.hxx>
#include <BSplCLib.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom2d_Curve.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <math_Gauss.hxx>
#include <math_Matrix.hxx>
#include <math_Vector.hxx>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace occt_bridge {

namespace {

// The mesher keeps knot rows at least half a percent of the range apart.
constexpr int kGridCap = 200;
// Faces of at most this many spans each way are left as they are.
constexpr int kDenseSpans = 8;
// The fewest spans a coarsened face gets each way, unless it had fewer: CoarsenedShape never
// raises a count, so a direction of 3 spans stays at 3.
constexpr int kMinSpans = 4;
// How closely an edge's new 3-D curve follows its 2-D curve on the new surface.
constexpr double kCurveTolerance = 1e-5;

// The face's B-spline surface, looking through one rectangular trim; null for any other kind of
// surface. Callers then count such a face as one span each way.
Handle(Geom_BSplineSurface) SplineOf(const TopoDS_Face& f) {
  Handle(Geom_Surface) s = BRep_Tool::Surface(f);
  if (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)) s = t->BasisSurface();
  return Handle(Geom_BSplineSurface)::DownCast(s);
}

// Knot spans of one direction inside [a, b].
int SpansWithin(const Handle(Geom_BSplineSurface)& s, bool u, double a, double b) {
  // Counts the distinct knots strictly inside (a, b), give or take eps, plus one. For example,
  // knots 0, 1, 2, 3 over [0, 3] have 1 and 2 inside, which gives 3 spans.
  const int n = u ? s->NbUKnots() : s->NbVKnots();
  const double eps = 1e-9 * std::max(1.0, b - a);
  int spans = 1;
  for (int i = 1; i <= n; i++) {
    const double k = u ? s->UKnot(i) : s->VKnot(i);
    if (k > a + eps && k < b - eps) spans++;
  }
  if (u ? s->IsUPeriodic() : s->IsVPeriodic()) {
    // Knots repeat each period: count whole periods.
    const double period = u ? s->UPeriod() : s->VPeriod();
    // With n knots a period holds n - 1 spans. Five knots over one and a half periods give
    // ceil(1.5 * 4) = 6.
    if (period > 0 && b - a > period) spans = (int)std::ceil((b - a) / period * (n - 1));
  }
  return std::min(spans, kGridCap);
}

struct Spans {
  int u = 1, v = 1;
};

// Fills the face's parameter bounds from its wires. A face without a spline surface keeps 1 x 1
// spans and leaves the bounds as the caller set them.
Spans FaceSpans(const TopoDS_Face& f, double& u0, double& u1, double& v0, double& v1) {
  Spans out;
  const Handle(Geom_BSplineSurface) s = SplineOf(f);
  if (s.IsNull()) return out;
  BRepTools::UVBounds(f, u0, u1, v0, v1);
  out.u = SpansWithin(s, true, u0, u1);
  out.v = SpansWithin(s, false, v0, v1);
  return out;
}

// Clamped uniform cubic knots over [a, b] with `spans` spans, the Greville
// parameters of its poles and the collocation matrix there, factored.
struct Direction {
  // `flat` has spans + 7 entries because the end knots repeat 4 times and the spans - 1 inner
  // knots once each.
  TColStd_Array1OfReal knots, flat;
  TColStd_Array1OfInteger mults;
  std::vector<double> at;
  std::unique_ptr<math_Gauss> solve;
  Direction(double a, double b, int spans) : knots(1, spans + 1), flat(1, spans + 7), mults(1, spans + 1) {
    for (int k = 0; k <= spans; k++) {
      knots(k + 1) = a + (b - a) * k / spans;
      mults(k + 1) = k == 0 || k == spans ? 4 : 1;
    }
    BSplCLib::KnotSequence(knots, mults, flat);
    // A clamped cubic has spans + 3 poles. Each row i of m holds the basis functions at pole i's
    // Greville parameter, which is the mean of the three knots flat(i+1..i+3). With one span over
    // [a, b] these are a, (2a+b)/3, (a+2b)/3 and b.
    const int n = spans + 3;
    math_Matrix m(1, n, 1, n, 0.0);
    for (int i = 1; i <= n; i++) {
      const double t = (flat(i + 1) + flat(i + 2) + flat(i + 3)) / 3;
      at.push_back(t);
      math_Matrix basis(1, 1, 1, 4);
      int first = 0;
      BSplCLib::EvalBsplineBasis(0, 4, flat, t, first, basis);
      for (int k = 1; k <= 4; k++)
        if (first + k - 1 >= 1 && first + k - 1 <= n) m(i, first + k - 1) = basis(1, k);
    }
    // The matrix is factored once here, so every row, column and coordinate in Resampled reuses
    // it. IsDone is checked there before any Solve.
    solve.reset(new math_Gauss(m));
  }
  int Poles() const { return (int)at.size(); }
};

// A cubic surface through points of `s` over [u0, u1] x [v0, v1].
Handle(Geom_BSplineSurface) Resampled(const Handle(Geom_Surface)& s, double u0, double u1, double v0, double v1,
                                      int su, int sv) {
  // Interpolates s at every pair of Greville parameters, so the result passes through those
  // surface points. It is non-rational and cubic both ways.
  Direction du(u0, u1, su), dv(v0, v1, sv);
  if (!du.solve->IsDone() || !dv.solve->IsDone()) return nullptr;
  const int nu = du.Poles(), nv = dv.Poles();
  TColgp_Array2OfPnt poles(1, nu, 1, nv);
  // Rows in u through the samples, then columns in v through their poles.
  std::vector<gp_Pnt> rows((size_t)nu * nv);
  // The first pass solves in u for each v sample row and each coordinate. The second pass solves
  // those intermediate points in v per u index, which gives the tensor-product poles.
  math_Vector b(1, nu), x(1, nu);
  for (int j = 0; j < nv; j++) {
    std::vector<gp_Pnt> p(nu);
    for (int i = 0; i < nu; i++) p[i] = s->Value(du.at[i], dv.at[j]);
    for (int c = 1; c <= 3; c++) {
      for (int i = 0; i < nu; i++) b(i + 1) = p[i].Coord(c);
      du.solve->Solve(b, x);
      for (int i = 0; i < nu; i++) rows[(size_t)i * nv + j].SetCoord(c, x(i + 1));
    }
  }
  math_Vector bv(1, nv), xv(1, nv);
  for (int i = 0; i < nu; i++)
    for (int c = 1; c <= 3; c++) {
      for (int j = 0; j < nv; j++) bv(j + 1) = rows[(size_t)i * nv + j].Coord(c);
      dv.solve->Solve(bv, xv);
      for (int j = 0; j < nv; j++) {
        // Poles start at the origin, and each pass of c overwrites one coordinate.
        gp_Pnt q = poles(i + 1, j + 1);
        q.SetCoord(c, xv(j + 1));
        poles(i + 1, j + 1) = q;
      }
    }
  return new Geom_BSplineSurface(poles, du.knots, dv.knots, du.mults, dv.mults, 3, 3);
}

// Puts the new surfaces in place; edges keep their curves and their 2-D
// curves (the new surfaces span the same parameters).
class SurfaceSwap : public BRepTools_Modification {
 public:
  // Faces sharing one TShape get one surface, which is why CoarsenedShape resamples each TShape
  // once.
  std::map<const void*, Handle(Geom_Surface)> surfaces;  // by the face's TShape

  Standard_Boolean NewSurface(const TopoDS_Face& f, Handle(Geom_Surface)& s, TopLoc_Location& l, Standard_Real& tol,
                              Standard_Boolean& rev_wires, Standard_Boolean& rev_face) override {
    const auto it = surfaces.find(f.TShape().get());
    if (it == surfaces.end()) return Standard_False;
    s = it->second;
    // Resampled worked in the surface's own frame, so the original location is handed back with
    // the new surface.
    BRep_Tool::Surface(f, l);
    tol = BRep_Tool::Tolerance(f);
    rev_wires = rev_face = Standard_False;
    return Standard_True;
  }
  Standard_Boolean NewCurve(const TopoDS_Edge&, Handle(Geom_Curve)&, TopLoc_Location&, Standard_Real&) override {
    // Edges keep their 3-D curves here; CoarsenedShape rebuilds those of the new faces afterwards.
    return Standard_False;
  }
  Standard_Boolean NewPoint(const TopoDS_Vertex&, gp_Pnt&, Standard_Real&) override { return Standard_False; }
  Standard_Boolean NewCurve2d(const TopoDS_Edge& e, const TopoDS_Face& f, const TopoDS_Edge&, const TopoDS_Face&,
                              Handle(Geom2d_Curve)& c, Standard_Real& tol) override {
    double a = 0, b = 0;
    // The old 2-D curve is reused as it stands, which relies on the new surface spanning the same
    // parameters as the old.
    c = BRep_Tool::CurveOnSurface(e, f, a, b);
    tol = BRep_Tool::Tolerance(e);
    return !c.IsNull();
  }
  Standard_Boolean NewParameter(const TopoDS_Vertex&, const TopoDS_Edge&, Standard_Real&, Standard_Real&) override {
    return Standard_False;
  }
  GeomAbs_Shape Continuity(const TopoDS_Edge& e, const TopoDS_Face& f1, const TopoDS_Face& f2, const TopoDS_Edge&,
                           const TopoDS_Face&, const TopoDS_Face&) override {
    return BRep_Tool::Continuity(e, f1, f2);
  }
};

}  // namespace

namespace {
constexpr double kGridTrianglesPerStep = 3, kMinGridTriangles = 2000;
}  // namespace

// Allows three triangles per deflection step across `size`, with a floor of 2000. Size 100 at
// deflection 0.01 gives 30000. A bad deflection or non-finite size gives the floor.
double MeshBudget(double size, double deflection) {
  if (!(deflection > 0) || !std::isfinite(size)) return kMinGridTriangles;
  return std::max(kMinGridTriangles, kGridTrianglesPerStep * size / deflection);
}

BudgetCheck CheckMeshBudget(const TopoDS_Shape& shape, double size, double deflection) {
  BudgetCheck c;
  c.grid = KnotGridTriangles(shape);
  c.budget = MeshBudget(size, deflection);
  // Triangles go with the product of the u and v spans, so scaling each direction by the square
  // root meets the budget. A grid of 80000 against a budget of 20000 gives a scale of 0.5.
  if (c.grid > c.budget) c.scale = std::sqrt(c.budget / c.grid);
  return c;
}

TrialCheck CheckTrialMesh(const TopoDS_Shape& shape, double deflection) {
  TrialCheck c;
  c.deflection = deflection;
  if (!(deflection > 0) || !std::isfinite(deflection)) return c;
  std::vector<std::vector<TopoDS_Face>> faces;
  // Meshes at kTrialFactor times the deflection, then scales the triangle count by the same
  // factor.
  if (!MeshedFaces(shape, kTrialFactor * deflection, faces)) return c;
  try {
    for (const auto& pieces : faces)
      for (const TopoDS_Face& f : pieces) {
        TopLoc_Location loc;
        const Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(f, loc);
        if (!t.IsNull()) c.trial += t->NbTriangles();
      }
  } catch (Standard_Failure&) {
    // A thrown failure gives zero counts, and the deflection is left as asked.
    return TrialCheck{0, 0, kMaxMeshTriangles, deflection};
  }
  c.foretold = kTrialFactor * c.trial;
  // The deflection grows by the share over budget. Foretelling 60000 against 20000 at 0.01 gives
  // 0.03.
  if (c.Over()) c.deflection = deflection * c.foretold / c.budget;
  return c;
}

double KnotGridTriangles(const TopoDS_Shape& shape) {
  double total = 0;
  try {
    for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) {
      double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
      const Spans s = FaceSpans(TopoDS::Face(x.Current()), u0, u1, v0, v1);
      // Counts two triangles per knot-span square. A failure part way keeps the total counted so
      // far.
      total += 2.0 * s.u * s.v;
    }
  } catch (Standard_Failure&) {
  }
  return total;
}

TopoDS_Shape CoarsenedShape(const TopoDS_Shape& shape, double scale) {
  // A scale of 1 or more, or NaN, leaves the shape as it is. A failure anywhere returns a null
  // shape.
  if (!(scale < 1)) return shape;
  try {
    Handle(SurfaceSwap) swap = new SurfaceSwap;
    for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) {
      const TopoDS_Face f = TopoDS::Face(x.Current());
      double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
      const Spans s = FaceSpans(f, u0, u1, v0, v1);
      if (s.u <= kDenseSpans && s.v <= kDenseSpans) continue;
      if (swap->surfaces.count(f.TShape().get())) continue;
      // For example, 40 spans at scale 0.3 become ceil(12) = 12, while 10 spans at 0.2 become 4,
      // the floor.
      const int su = std::min(s.u, std::max(kMinSpans, (int)std::ceil(s.u * scale)));
      const int sv = std::min(s.v, std::max(kMinSpans, (int)std::ceil(s.v * scale)));
      // In the surface's own frame: the face keeps its location.
      TopLoc_Location loc;
      Handle(Geom_BSplineSurface) r = Resampled(BRep_Tool::Surface(f, loc), u0, u1, v0, v1, su, sv);
      if (r.IsNull()) return TopoDS_Shape();
      swap->surfaces[f.TShape().get()] = r;
    }
    if (swap->surfaces.empty()) return shape;
    BRepTools_Modifier modifier(shape, swap);
    if (!modifier.IsDone()) return TopoDS_Shape();
    const TopoDS_Shape out = modifier.ModifiedShape(shape);
    // The edges of the new faces follow the new surfaces: their 3-D curves
    // are made again from their 2-D curves.
    TopTools_IndexedMapOfShape edges;
    for (TopExp_Explorer x(out, TopAbs_FACE); x.More(); x.Next()) {
      TopLoc_Location loc;
      const Handle(Geom_Surface) s = BRep_Tool::Surface(TopoDS::Face(x.Current()), loc);
      // Faces are matched by handle identity with the swapped surfaces. The indexed map holds each
      // shared edge once.
      for (const auto& kv : swap->surfaces)
        if (kv.second == s) TopExp::MapShapes(x.Current(), TopAbs_EDGE, edges);
    }
    BRep_Builder bb;
    for (int i = 1; i <= edges.Extent(); i++) {
      const TopoDS_Edge& e = TopoDS::Edge(edges(i));
      if (BRep_Tool::Degenerated(e)) continue;
      // Clearing the 3-D curve lets BuildCurve3d make it again from a 2-D curve on the new
      // surface. Degenerated edges have no 3-D curve to make.
      bb.UpdateEdge(e, Handle(Geom_Curve)(), TopLoc_Location(), BRep_Tool::Tolerance(e));
      if (!BRepLib::BuildCurve3d(e, kCurveTolerance)) return TopoDS_Shape();
    }
    // The rebuilt 3-D curves and the kept 2-D curves are brought back into same-parameter
    // agreement, forced, with tolerances updated to suit.
    BRepLib::SameParameter(out, kCurveTolerance, Standard_True);
    return out;
  } catch (Standard_Failure&) {
    return TopoDS_Shape();
  }
}

}  // namespace occt_bridge
