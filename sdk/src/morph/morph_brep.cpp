// Breps made ready to deform and rebuilt from moved control points. The
// deformable form converts every face to NURBS, shrinks it to its trims and
// raises it to at least degree 3 with at least 8 spans each way (edge curves
// likewise); a deformation then only moves control points: the face poles,
// the edge poles and the vertices, with the trims' 2-D curves kept, and the
// edge and vertex tolerances refitted to the moved geometry.
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>

#include <Adaptor3d_CurveOnSurface.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepLib.hxx>
#include <BRepLib_ValidateEdge.hxx>
#include <BRepTools.hxx>
#include <BRepTools_Modification.hxx>
#include <BRepTools_Modifier.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Builder.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_TVertex.hxx>
#include <BRep_Tool.hxx>
#include <BSplCLib.hxx>
#include <ElSLib.hxx>
#include <GeomConvert.hxx>
#include <Bnd_Box2d.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_BezierCurve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_Surface.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Plane.hxx>
#include <Precision.hxx>
#include <ShapeAnalysis_Edge.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt2d.hxx>
#include <math_Jacobi.hxx>
#include <math_Matrix.hxx>
#include <math_Vector.hxx>

#include "base/side_by_side.h"
#include "brep/occt_bridge.h"
#include "geometry/on_nurbs_math.h"
#include "morph/morph_internal.h"

namespace rhmorph {

struct BrepForm {
  TopoDS_Shape shape;
  TopTools_IndexedMapOfShape faces, edges, vertices;
  // Per face and edge (map order): the geometry in the sub-shape's own
  // frame, that frame, and where its poles start in the point list (-1: no
  // geometry, as on a degenerate edge).
  std::vector<Handle(Geom_BSplineSurface)> srf;
  std::vector<Handle(Geom_BSplineCurve)> crv;
  std::vector<TopLoc_Location> srf_loc, crv_loc;
  std::vector<int> srf_at, crv_at;
  int vertex_at = 0;
  // Where the form is checked against a map (made on first use, dropped
  // when the form is cut): per face the parameters of its samples (each
  // span cut into equal steps) and, for each (u, v) pair, the check point's index or -1 outside
  // the trims; per edge its parameters and where its points start.
  struct FaceGrid {
    int per_u = 2, per_v = 2;  // samples' steps per span
    std::vector<double> us, vs;
    std::vector<int> at;  // u outer
    // Each sample's first pole (modulo the pole count in a periodic
    // direction) and its basis (order values) each way; `order` 0 when not
    // kept.
    int order[2] = {0, 0};
    std::vector<int> first[2];
    std::vector<double> basis[2];
  };
  struct EdgeGrid {
    int per = 2;
    std::vector<double> ts;
    int at = -1;
    // As a face grid's, for the one direction.
    int order = 0;
    std::vector<int> first;
    std::vector<double> basis;
  };
  // Per face, whether each pair of parameters asked lies outside the trims;
  // shared by copies, whose cuts keep the trims and the parameters.
  struct PairKey {
    std::size_t operator()(const std::pair<double, double>& p) const {
      return (std::size_t)HashCoordinate(HashCoordinate(0, p.first), p.second);
    }
  };
  using Answers = std::unordered_map<std::pair<double, double>, bool, PairKey>;
  std::shared_ptr<std::vector<Answers>> outside = std::make_shared<std::vector<Answers>>();
  bool grids_made = false;
  std::vector<FaceGrid> face_grids;
  std::vector<EdgeGrid> edge_grids;
  std::vector<ON_3dPoint> check_points;
};

namespace {

constexpr int kMinDegree = 3;

gp_Pnt ToWorld(const gp_Pnt& p, const TopLoc_Location& l) { return l.IsIdentity() ? p : p.Transformed(l.Transformation()); }
gp_Pnt ToLocal(const gp_Pnt& p, const TopLoc_Location& l) {
  return l.IsIdentity() ? p : p.Transformed(l.Transformation().Inverted());
}

// Splits the longest span until the knot vector has `spans` spans.
template <class InsertFn>
void Refine(const TColStd_Array1OfReal& knots, int spans, InsertFn insert) {
  std::vector<double> k(knots.begin(), knots.end());
  while ((int)k.size() - 1 < spans && k.size() >= 2) {
    size_t at = 0;
    for (size_t i = 1; i + 1 < k.size(); i++)
      if (k[i + 1] - k[i] > k[at + 1] - k[at]) at = i;
    const double mid = 0.5 * (k[at] + k[at + 1]);
    insert(mid);
    k.insert(k.begin() + (long)at + 1, mid);
  }
}

// Makes weights that vary along one direction only up to rounding (as
// degree raising and knot insertion leave them) exactly even along it, so
// that the engine counts the surface rational in the other direction alone
// (its bound on the derivatives, which every wire walk on the face asks
// for, costs far less so). The surface moves by rounding at most.
void EvenWeights(const Handle(Geom_BSplineSurface)& s) {
  if (!s->IsURational() || !s->IsVRational()) return;
  constexpr double kRounding = 1e-12;
  const int nu = s->NbUPoles(), nv = s->NbVPoles();
  auto even = [&](bool along_v) {
    for (int i = 1; i <= (along_v ? nu : nv); i++) {
      const double w0 = along_v ? s->Weight(i, 1) : s->Weight(1, i);
      for (int j = 2; j <= (along_v ? nv : nu); j++)
        if (!(std::fabs((along_v ? s->Weight(i, j) : s->Weight(j, i)) - w0) <= kRounding * std::fabs(w0)))
          return false;
    }
    return true;
  };
  try {
    if (even(true)) {
      // Every column takes the weights of the first.
      TColStd_Array1OfReal w(1, nu);
      for (int i = 1; i <= nu; i++) w(i) = s->Weight(i, 1);
      for (int j = 1; j <= nv; j++) s->SetWeightCol(j, w);
    } else if (even(false)) {
      TColStd_Array1OfReal w(1, nv);
      for (int j = 1; j <= nv; j++) w(j) = s->Weight(1, j);
      for (int i = 1; i <= nu; i++) s->SetWeightRow(i, w);
    }
  } catch (Standard_Failure&) {
  }
}

Handle(Geom_BSplineSurface) RefinedSurface(const TopoDS_Face& f, const Handle(Geom_Surface)& s, bool refine,
                                           int spans) {
  Handle(Geom_BSplineSurface) b = Handle(Geom_BSplineSurface)::DownCast(s);
  if (b.IsNull()) {
    try {
      b = GeomConvert::SurfaceToBSplineSurface(s);
    } catch (Standard_Failure&) {
      return nullptr;
    }
  }
  if (b.IsNull()) return nullptr;
  b = Handle(Geom_BSplineSurface)::DownCast(b->Copy());
  // Shrunk to the trims, where they lie inside the surface.
  double u0, u1, v0, v1, U0, U1, V0, V1;
  BRepTools::UVBounds(f, u0, u1, v0, v1);
  b->Bounds(U0, U1, V0, V1);
  const double eu = 1e-9 * (U1 - U0), ev = 1e-9 * (V1 - V0);
  const bool shrink_u = b->IsUPeriodic() ? (u1 - u0) < (U1 - U0) - eu : (u0 > U0 + eu || u1 < U1 - eu);
  const bool shrink_v = b->IsVPeriodic() ? (v1 - v0) < (V1 - V0) - ev : (v0 > V0 + ev || v1 < V1 - ev);
  if ((shrink_u || shrink_v) && u1 > u0 && v1 > v0) {
    try {
      if (!b->IsUPeriodic()) u0 = std::max(u0, U0), u1 = std::min(u1, U1);
      if (!b->IsVPeriodic()) v0 = std::max(v0, V0), v1 = std::min(v1, V1);
      b->Segment(shrink_u ? u0 : U0, shrink_u ? u1 : U1, shrink_v ? v0 : V0, shrink_v ? v1 : V1);
    } catch (Standard_Failure&) {
    }
  }
  if (!refine) return b;
  b->IncreaseDegree(std::max(kMinDegree, b->UDegree()), std::max(kMinDegree, b->VDegree()));
  Refine(b->UKnots(), spans, [&](double u) { b->InsertUKnot(u, 1, 0.0, true); });
  Refine(b->VKnots(), spans, [&](double v) { b->InsertVKnot(v, 1, 0.0, true); });
  EvenWeights(b);
  return b;
}

Handle(Geom_BSplineCurve) RefinedCurve(const Handle(Geom_Curve)& c, double first, double last, bool refine,
                                       int spans) {
  Handle(Geom_BSplineCurve) b = Handle(Geom_BSplineCurve)::DownCast(c);
  if (b.IsNull()) {
    try {
      b = GeomConvert::CurveToBSplineCurve(c);
    } catch (Standard_Failure&) {
      return nullptr;
    }
  }
  if (b.IsNull()) return nullptr;
  b = Handle(Geom_BSplineCurve)::DownCast(b->Copy());
  const double t0 = b->FirstParameter(), t1 = b->LastParameter(), e = 1e-9 * (t1 - t0);
  if (last > first && (b->IsPeriodic() ? (last - first) < (t1 - t0) - e : (first > t0 + e || last < t1 - e))) {
    try {
      b->Segment(b->IsPeriodic() ? first : std::max(first, t0), b->IsPeriodic() ? last : std::min(last, t1));
    } catch (Standard_Failure&) {
    }
  }
  if (!refine) return b;
  b->IncreaseDegree(std::max(kMinDegree, b->Degree()));
  Refine(b->Knots(), spans, [&](double t) { b->InsertKnot(t, 1, 0.0, true); });
  return b;
}

// Shrinks every face and edge to its trims and, with refine, raises and
// splits it; leaves vertices and trims as they are.
class RefineModification : public BRepTools_Modification {
 public:
  RefineModification(bool refine, int spans) : m_refine(refine), m_spans(spans) {}
  Standard_Boolean NewSurface(const TopoDS_Face& F, Handle(Geom_Surface)& S, TopLoc_Location& L, Standard_Real& Tol,
                              Standard_Boolean& RevWires, Standard_Boolean& RevFace) override {
    RevWires = RevFace = Standard_False;
    Handle(Geom_Surface) s = BRep_Tool::Surface(F, L);
    if (s.IsNull()) return Standard_False;
    Handle(Geom_BSplineSurface) r = RefinedSurface(F, s, m_refine, m_spans);
    if (r.IsNull()) return Standard_False;
    S = r;
    Tol = BRep_Tool::Tolerance(F);
    return Standard_True;
  }
  Standard_Boolean NewCurve(const TopoDS_Edge& E, Handle(Geom_Curve)& C, TopLoc_Location& L,
                            Standard_Real& Tol) override {
    if (BRep_Tool::Degenerated(E)) return Standard_False;
    double f, l;
    Handle(Geom_Curve) c = BRep_Tool::Curve(E, L, f, l);
    if (c.IsNull()) return Standard_False;
    Handle(Geom_BSplineCurve) r = RefinedCurve(c, f, l, m_refine, m_spans);
    if (r.IsNull()) return Standard_False;
    C = r;
    Tol = BRep_Tool::Tolerance(E);
    return Standard_True;
  }
  Standard_Boolean NewPoint(const TopoDS_Vertex&, gp_Pnt&, Standard_Real&) override { return Standard_False; }
  Standard_Boolean NewCurve2d(const TopoDS_Edge& E, const TopoDS_Face& F, const TopoDS_Edge&, const TopoDS_Face&,
                              Handle(Geom2d_Curve)& C, Standard_Real& Tol) override {
    return SamePCurve(E, F, C, Tol);
  }
  Standard_Boolean NewParameter(const TopoDS_Vertex&, const TopoDS_Edge&, Standard_Real&, Standard_Real&) override {
    return Standard_False;
  }
  GeomAbs_Shape Continuity(const TopoDS_Edge& E, const TopoDS_Face& F1, const TopoDS_Face& F2, const TopoDS_Edge&,
                           const TopoDS_Face&, const TopoDS_Face&) override {
    return BRep_Tool::Continuity(E, F1, F2);
  }

  // The trim's 2-D curve as it was (the surfaces keep their parameters).
  static Standard_Boolean SamePCurve(const TopoDS_Edge& E, const TopoDS_Face& F, Handle(Geom2d_Curve)& C,
                                     Standard_Real& Tol) {
    double f, l;
    Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(E, F, f, l);
    if (c.IsNull()) return Standard_False;
    C = Handle(Geom2d_Curve)::DownCast(c->Copy());
    Tol = BRep_Tool::Tolerance(E);
    return Standard_True;
  }

 private:
  bool m_refine;
  int m_spans;
};

// A face's net with its poles moved to their places in `moved` (null when
// the face has none).
Handle(Geom_BSplineSurface) MovedSurface(const BrepForm& form, size_t i, const std::vector<ON_3dPoint>& moved) {
  if (form.srf_at[i] < 0) return nullptr;
  const TopLoc_Location& L = form.srf_loc[i];
  Handle(Geom_BSplineSurface) n = Handle(Geom_BSplineSurface)::DownCast(form.srf[i]->Copy());
  size_t k = (size_t)form.srf_at[i];
  for (int a = 1; a <= n->NbUPoles(); a++)
    for (int b = 1; b <= n->NbVPoles(); b++, k++) n->SetPole(a, b, ToLocal(occt_bridge::ToPnt(moved[k]), L));
  return n;
}

bool WholeSurface(const TopoDS_Face& f, const Handle(Geom_BSplineSurface)& s);

// The plane a trimmed face's moved net lies in (in the net's own frame):
// its poles and its edges' moved poles all within the face's tolerance of
// one plane, which faces the way the moved net does along the trims. Null
// when they do not, when the net turns over along the trims, when an edge
// has no curve of its own to lay on the plane (degenerate, or a seam), or
// when the face is the whole of its net (an untrimmed surface stays one).
Handle(Geom_Plane) ImagePlane(const BrepForm& form, size_t i, const Handle(Geom_BSplineSurface)& net,
                              const std::vector<ON_3dPoint>& moved) {
  const TopoDS_Face& face = TopoDS::Face(form.faces((int)i + 1));
  if (WholeSurface(face, form.srf[i])) return nullptr;
  const TopLoc_Location& L = form.srf_loc[i];
  const double tol = std::max(BRep_Tool::Tolerance(face), Precision::Confusion());
  TopTools_IndexedMapOfShape edges;
  TopExp::MapShapes(face, TopAbs_EDGE, edges);
  std::vector<int> curves;  // the edges' indices in the form
  for (int e = 1; e <= edges.Extent(); e++) {
    const TopoDS_Edge& edge = TopoDS::Edge(edges(e));
    const int j = form.edges.FindIndex(edge) - 1;
    if (j < 0 || BRep_Tool::Degenerated(edge) || BRep_Tool::IsClosed(edge, face) || form.crv_at[(size_t)j] < 0)
      return nullptr;
    curves.push_back(j);
  }
  // Every pole of the net and of its edges, in the net's frame; stops when
  // `put` says so.
  auto each = [&](auto put) {
    for (int a = 1; a <= net->NbUPoles(); a++)
      for (int b = 1; b <= net->NbVPoles(); b++)
        if (!put(net->Pole(a, b).XYZ())) return;
    for (int j : curves)
      for (int a = 0; a < form.crv[(size_t)j]->NbPoles(); a++)
        if (!put(ToLocal(occt_bridge::ToPnt(moved[(size_t)form.crv_at[(size_t)j] + (size_t)a]), L).XYZ())) return;
  };
  // The plane through the centroid across the least spread (sums taken
  // from the first pole, for their precision).
  const gp_XYZ origin = net->Pole(1, 1).XYZ();
  gp_XYZ sum(0, 0, 0);
  double count = 0.0;
  math_Matrix m(1, 3, 1, 3, 0.0);
  each([&](const gp_XYZ& p) {
    const gp_XYZ d = p - origin;
    sum += d;
    count += 1.0;
    for (int r = 1; r <= 3; r++)
      for (int q = r; q <= 3; q++) m(r, q) += d.Coord(r) * d.Coord(q);
    return true;
  });
  const gp_XYZ mean = sum / count;
  for (int r = 1; r <= 3; r++)
    for (int q = r; q <= 3; q++) {
      m(r, q) -= count * mean.Coord(r) * mean.Coord(q);
      m(q, r) = m(r, q);
    }
  const gp_XYZ c = origin + mean;
  math_Jacobi jacobi(m);
  if (!jacobi.IsDone()) return nullptr;
  int least = 1, most = 1;
  for (int r = 2; r <= 3; r++) {
    if (jacobi.Value(r) < jacobi.Value(least)) least = r;
    if (jacobi.Value(r) > jacobi.Value(most)) most = r;
  }
  if (least == most) return nullptr;
  math_Vector v(1, 3);
  jacobi.Vector(least, v);
  gp_Vec normal(v(1), v(2), v(3));
  jacobi.Vector(most, v);
  const gp_Vec across(v(1), v(2), v(3));
  if (normal.Magnitude() < 0.5 || across.Magnitude() < 0.5) return nullptr;
  normal.Normalize();
  bool flat = true;
  each([&](const gp_XYZ& p) { return flat = std::fabs((p - c).Dot(normal.XYZ())) <= tol; });
  if (!flat) return nullptr;
  // Its side: the net's normal along every trim, which must agree.
  int ahead = 0, behind = 0;
  for (int e = 1; e <= edges.Extent(); e++) {
    double f, l;
    Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(TopoDS::Edge(edges(e)), face, f, l);
    if (pc.IsNull()) return nullptr;
    for (int k = 1; k <= 3; k++) {
      const gp_Pnt2d uv = pc->Value(f + (l - f) * k / 4.0);
      gp_Pnt p;
      gp_Vec du, dv;
      net->D1(uv.X(), uv.Y(), p, du, dv);
      const gp_Vec n = du.Crossed(dv);
      const double size = n.Magnitude();
      if (!(size > 1e-12 * (du.SquareMagnitude() + dv.SquareMagnitude()))) continue;
      const double cosine = n.Dot(normal) / size;
      if (cosine > 0.5) ahead++;
      else if (cosine < -0.5) behind++;
      else return nullptr;
    }
  }
  if ((ahead > 0) == (behind > 0)) return nullptr;
  if (behind > 0) normal.Reverse();
  gp_Vec x = across - normal * across.Dot(normal);
  if (x.Magnitude() < 0.5) return nullptr;
  return new Geom_Plane(gp_Ax3(gp_Pnt(c), gp_Dir(normal), gp_Dir(x)));
}

// Poles of a brep's faces from which its moved nets are made side by side.
constexpr size_t kFacesApart = 8192;

// Moves every pole and vertex to its place in `moved`; with `planes`, a
// trimmed face whose moved net lies in a plane becomes that plane, the 2-D
// curves of its trims the moved edges laid on it.
class MoveModification : public BRepTools_Modification {
 public:
  MoveModification(const BrepForm& form, const std::vector<ON_3dPoint>& moved, bool planes)
      : m_form(form), m_moved(moved), m_nets(form.srf.size()), m_planes(form.srf.size()) {
    auto face = [&](size_t i) {
      m_nets[i] = MovedSurface(form, i, moved);
      if (planes && !m_nets[i].IsNull()) m_planes[i] = ImagePlane(form, i, m_nets[i], moved);
    };
    // Large faces side by side (each net its own); a failure is met again
    // here, one face after another, as before.
    size_t poles = 0;
    for (const Handle(Geom_BSplineSurface)& s : form.srf)
      if (!s.IsNull()) poles += (size_t)s->NbUPoles() * (size_t)s->NbVPoles();
    const bool apart = poles >= kFacesApart && side_by_side::InPieces(form.srf.size(), 1, [&](size_t i, size_t) {
      try {
        face(i);
        return true;
      } catch (Standard_Failure&) {
        return false;
      }
    });
    if (!apart)
      for (size_t i = 0; i < form.srf.size(); i++) face(i);
  }

  Standard_Boolean NewSurface(const TopoDS_Face& F, Handle(Geom_Surface)& S, TopLoc_Location& L, Standard_Real& Tol,
                              Standard_Boolean& RevWires, Standard_Boolean& RevFace) override {
    RevWires = RevFace = Standard_False;
    const int i = m_form.faces.FindIndex(F) - 1;
    if (i < 0 || m_nets[(size_t)i].IsNull()) return Standard_False;
    L = m_form.srf_loc[(size_t)i];
    if (!m_planes[(size_t)i].IsNull()) S = m_planes[(size_t)i];
    else S = m_nets[(size_t)i];
    Tol = BRep_Tool::Tolerance(F);
    return Standard_True;
  }
  Standard_Boolean NewCurve(const TopoDS_Edge& E, Handle(Geom_Curve)& C, TopLoc_Location& L,
                            Standard_Real& Tol) override {
    const int i = m_form.edges.FindIndex(E) - 1;
    if (i < 0 || m_form.crv_at[(size_t)i] < 0) return Standard_False;
    L = m_form.crv_loc[(size_t)i];
    Handle(Geom_BSplineCurve) n = Handle(Geom_BSplineCurve)::DownCast(m_form.crv[(size_t)i]->Copy());
    int k = m_form.crv_at[(size_t)i];
    for (int a = 1; a <= n->NbPoles(); a++, k++) n->SetPole(a, ToLocal(Pnt(k), L));
    C = n;
    Tol = BRep_Tool::Tolerance(E);
    return Standard_True;
  }
  Standard_Boolean NewPoint(const TopoDS_Vertex& V, gp_Pnt& P, Standard_Real& Tol) override {
    const int i = m_form.vertices.FindIndex(V) - 1;
    if (i < 0) return Standard_False;
    P = Pnt(m_form.vertex_at + i);
    Tol = BRep_Tool::Tolerance(V);
    return Standard_True;
  }
  Standard_Boolean NewCurve2d(const TopoDS_Edge& E, const TopoDS_Face& F, const TopoDS_Edge&, const TopoDS_Face&,
                              Handle(Geom2d_Curve)& C, Standard_Real& Tol) override {
    const int i = m_form.faces.FindIndex(F) - 1;
    if (i >= 0 && !m_planes[(size_t)i].IsNull()) return OnPlane(E, (size_t)i, C, Tol);
    return RefineModification::SamePCurve(E, F, C, Tol);
  }
  Standard_Boolean NewParameter(const TopoDS_Vertex&, const TopoDS_Edge&, Standard_Real&, Standard_Real&) override {
    return Standard_False;
  }
  GeomAbs_Shape Continuity(const TopoDS_Edge& E, const TopoDS_Face& F1, const TopoDS_Face& F2, const TopoDS_Edge&,
                           const TopoDS_Face&, const TopoDS_Face&) override {
    return BRep_Tool::Continuity(E, F1, F2);
  }

 private:
  gp_Pnt Pnt(int k) const { return occt_bridge::ToPnt(m_moved[(size_t)k]); }

  // The moved edge laid on face i's plane: its poles' parameters there, with
  // its knots and weights (the plane's parameters are affine in space, so
  // the 2-D curve is the edge's own, parameter for parameter).
  Standard_Boolean OnPlane(const TopoDS_Edge& E, size_t i, Handle(Geom2d_Curve)& C, Standard_Real& Tol) const {
    const int j = m_form.edges.FindIndex(E) - 1;
    if (j < 0 || m_form.crv_at[(size_t)j] < 0) return Standard_False;
    const Handle(Geom_BSplineCurve)& c = m_form.crv[(size_t)j];
    const gp_Pln plane = m_planes[i]->Pln();
    const TopLoc_Location& L = m_form.srf_loc[i];
    TColgp_Array1OfPnt2d poles(1, c->NbPoles());
    for (int a = 1; a <= c->NbPoles(); a++) {
      double u, v;
      ElSLib::Parameters(plane, ToLocal(Pnt(m_form.crv_at[(size_t)j] + a - 1), L), u, v);
      poles(a) = gp_Pnt2d(u, v);
    }
    if (c->IsRational()) {
      TColStd_Array1OfReal weights(1, c->NbPoles());
      c->Weights(weights);
      C = new Geom2d_BSplineCurve(poles, weights, c->Knots(), c->Multiplicities(), c->Degree(), c->IsPeriodic());
    } else
      C = new Geom2d_BSplineCurve(poles, c->Knots(), c->Multiplicities(), c->Degree(), c->IsPeriodic());
    Tol = BRep_Tool::Tolerance(E);
    return Standard_True;
  }

  const BrepForm& m_form;
  const std::vector<ON_3dPoint>& m_moved;
  std::vector<Handle(Geom_BSplineSurface)> m_nets;
  std::vector<Handle(Geom_Plane)> m_planes;
};

TopoDS_Shape Modify(const TopoDS_Shape& s, const Handle(BRepTools_Modification)& m) {
  try {
    BRepTools_Modifier mod(s, m);
    if (!mod.IsDone()) return TopoDS_Shape();
    return mod.ModifiedShape(s);
  } catch (Standard_Failure&) {
    return TopoDS_Shape();
  }
}

// The control points an edge's curves are compared at (the engine's own
// check takes as many).
constexpr int kDeviationPoints = 23;

// How far an edge's 3-D curve lies from its curves on faces, as the
// engine's ShapeAnalysis_Edge::CheckSameParameter measures it, without the
// copy of each face's surface it makes to place it (where the curves are
// placed as they are, the surface itself serves).
double Deviation(const TopoDS_Edge& e) {
  auto engine = [&]() {
    double d = 0.0;
    ShapeAnalysis_Edge().CheckSameParameter(e, d, kDeviationPoints);
    return d;
  };
  TopLoc_Location placed;
  double first = 0.0, last = 0.0;
  const Handle(Geom_Curve) curve = BRep_Tool::Curve(e, placed, first, last);
  if (curve.IsNull() || !placed.IsIdentity()) return engine();
  const bool same = BRep_Tool::SameParameter(e);
  Handle(Adaptor3d_Curve) along = new GeomAdaptor_Curve(curve, first, last);
  double deviation = 0.0;
  for (int k = 1;; k++) {
    Handle(Geom2d_Curve) pc;
    Handle(Geom_Surface) surface;
    TopLoc_Location at;
    double f = 0.0, l = 0.0;
    BRep_Tool::CurveOnSurface(e, pc, surface, at, f, l, k);
    if (pc.IsNull()) break;
    if (!at.IsIdentity()) return engine();
    Handle(Adaptor3d_CurveOnSurface) on =
        new Adaptor3d_CurveOnSurface(new Geom2dAdaptor_Curve(pc, f, l), new GeomAdaptor_Surface(surface));
    BRepLib_ValidateEdge validate(along, on, same);
    validate.SetControlPointsNumber(kDeviationPoints - 1);
    validate.Process();
    validate.UpdateTolerance(deviation);
  }
  return deviation;
}

// Edge tolerances that cover the moved edges' distance from their faces,
// and vertex tolerances that cover the edges' ends.
void RefitTolerances(const TopoDS_Shape& s) {
  BRep_Builder bb;
  TopTools_IndexedMapOfShape edges;
  TopExp::MapShapes(s, TopAbs_EDGE, edges);
  for (int i = 1; i <= edges.Extent(); i++) {
    const TopoDS_Edge& e = TopoDS::Edge(edges(i));
    if (BRep_Tool::Degenerated(e)) continue;
    const double deviation = Deviation(e);
    if (deviation * 1.05 > BRep_Tool::Tolerance(e)) bb.UpdateEdge(e, deviation * 1.05);
  }
  BRepLib::UpdateTolerances(s, Standard_False);
}

}  // namespace

bool RefineCurve(ON_NurbsCurve& c, int spans) {
  Handle(Geom_BSplineCurve) g = occt_bridge::ToBSpline(c);
  if (g.IsNull()) return false;
  Handle(Geom_BSplineCurve) r = RefinedCurve(g, g->FirstParameter(), g->LastParameter(), true, spans);
  return !r.IsNull() && occt_bridge::FromBSpline(r, c);
}

// Mends the 2-D curves of seam edges that the conversion to NURBS breaks
// (on a face that does not go all round a periodic surface it may jump one
// of them across the seam half way, onto the same points of the surface
// one period on): a 2-D curve whose control points all lie on the seam's
// side lines, a whole number of periods apart across the surface, is laid
// back on one side line, the two curves of the seam on the two sides.
void MendSeamCurves(const TopoDS_Shape& shape) {
  BRep_Builder bb;
  for (TopExp_Explorer fx(shape, TopAbs_FACE); fx.More(); fx.Next()) {
    const TopoDS_Face& face = TopoDS::Face(fx.Current());
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    if (surface.IsNull()) continue;
    double lo[2], hi[2];
    surface->Bounds(lo[0], hi[0], lo[1], hi[1]);
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(face, TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); i++) {
      const TopoDS_Edge e = TopoDS::Edge(edges(i).Oriented(TopAbs_FORWARD));
      if (BRep_Tool::Degenerated(e) || !BRep_Tool::IsClosed(e, face)) continue;
      double f[2], l[2];
      Handle(Geom2d_BSplineCurve) c[2];
      for (int k = 0; k < 2; k++)
        c[k] = Handle(Geom2d_BSplineCurve)::DownCast(
            BRep_Tool::CurveOnSurface(k == 0 ? e : TopoDS::Edge(e.Reversed()), face, f[k], l[k]));
      if (c[0].IsNull() || c[1].IsNull()) continue;
      for (int dir = 0; dir < 2; dir++) {
        const double period = hi[dir] - lo[dir];
        if (!(period > 0.0) || !std::isfinite(period)) continue;
        // Each curve's side: lo or hi, from its start; -1 when its control
        // points do not all lie on the side lines.
        double side[2];
        bool broken = false, on_lines = true;
        for (int k = 0; k < 2 && on_lines; k++) {
          double first = 0.0;
          for (int j = 1; j <= c[k]->NbPoles() && on_lines; j++) {
            const double x = dir == 0 ? c[k]->Pole(j).X() : c[k]->Pole(j).Y();
            const double turns = (x - lo[dir]) / period;
            on_lines = std::fabs(turns - std::round(turns)) <= 1e-9 * std::max(1.0, std::fabs(turns));
            if (j == 1) first = x;
            else if (std::fabs(x - first) > 1e-9 * period) broken = true;
          }
          side[k] = std::fabs(first - lo[dir]) <= std::fabs(first - hi[dir]) ? lo[dir] : hi[dir];
        }
        if (!on_lines || !broken) continue;
        if (side[0] == side[1]) side[1] = side[0] == lo[dir] ? hi[dir] : lo[dir];
        Handle(Geom2d_BSplineCurve) mended[2];
        for (int k = 0; k < 2; k++) {
          mended[k] = Handle(Geom2d_BSplineCurve)::DownCast(c[k]->Copy());
          for (int j = 1; j <= mended[k]->NbPoles(); j++) {
            gp_Pnt2d p = mended[k]->Pole(j);
            if (dir == 0) p.SetX(side[k]);
            else p.SetY(side[k]);
            mended[k]->SetPole(j, p);
          }
        }
        bb.UpdateEdge(e, mended[0], mended[1], face, BRep_Tool::Tolerance(e));
        // The tolerance raised to cover the broken curve, back to what the
        // mended ones need.
        double deviation = 0.0;
        ShapeAnalysis_Edge sae;
        sae.CheckSameParameter(e, deviation, 23);
        const double tol = std::max(Precision::Confusion(), 1.05 * deviation);
        if (Handle(BRep_TEdge) te = Handle(BRep_TEdge)::DownCast(e.TShape()))
          if (te->Tolerance() > tol) te->Tolerance(tol);
        // Its vertices too (the tolerances are fitted again after the move).
        for (TopExp_Explorer vx(e, TopAbs_VERTEX); vx.More(); vx.Next())
          if (Handle(BRep_TVertex) tv = Handle(BRep_TVertex)::DownCast(vx.Current().TShape()))
            if (tv->Tolerance() > tol) tv->Tolerance(tol);
        break;
      }
    }
  }
}

bool MakeBrepForm(const ON_Brep& brep, Deformable& d, bool refine, int spans) {
  const TopoDS_Shape& shape = occt_bridge::Shape(brep);
  if (shape.IsNull()) return false;
  auto form = std::make_shared<BrepForm>();
  try {
    BRepBuilderAPI_NurbsConvert nc(shape, Standard_True);
    if (!nc.IsDone()) return false;
    MendSeamCurves(nc.Shape());
    form->shape = Modify(nc.Shape(), new RefineModification(refine, spans));
  } catch (Standard_Failure&) {
    return false;
  }
  if (form->shape.IsNull()) return false;
  TopExp::MapShapes(form->shape, TopAbs_FACE, form->faces);
  TopExp::MapShapes(form->shape, TopAbs_EDGE, form->edges);
  TopExp::MapShapes(form->shape, TopAbs_VERTEX, form->vertices);
  std::vector<ON_3dPoint>& pts = d.points;
  pts.clear();
  for (int i = 1; i <= form->faces.Extent(); i++) {
    TopLoc_Location l;
    Handle(Geom_BSplineSurface) s =
        Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(TopoDS::Face(form->faces(i)), l));
    form->srf.push_back(s);
    form->srf_loc.push_back(l);
    form->srf_at.push_back(s.IsNull() ? -1 : (int)pts.size());
    if (s.IsNull()) continue;
    for (int a = 1; a <= s->NbUPoles(); a++)
      for (int b = 1; b <= s->NbVPoles(); b++) pts.push_back(occt_bridge::FromPnt(ToWorld(s->Pole(a, b), l)));
  }
  for (int i = 1; i <= form->edges.Extent(); i++) {
    const TopoDS_Edge& e = TopoDS::Edge(form->edges(i));
    TopLoc_Location l;
    double f, t;
    Handle(Geom_BSplineCurve) c;
    if (!BRep_Tool::Degenerated(e)) c = Handle(Geom_BSplineCurve)::DownCast(BRep_Tool::Curve(e, l, f, t));
    form->crv.push_back(c);
    form->crv_loc.push_back(l);
    form->crv_at.push_back(c.IsNull() ? -1 : (int)pts.size());
    if (c.IsNull()) continue;
    for (int a = 1; a <= c->NbPoles(); a++) pts.push_back(occt_bridge::FromPnt(ToWorld(c->Pole(a), l)));
  }
  form->vertex_at = (int)pts.size();
  d.grip_points.clear();
  for (int i = 1; i <= form->vertices.Extent(); i++) {
    d.grip_points.push_back((int)pts.size());
    pts.push_back(occt_bridge::FromPnt(BRep_Tool::Pnt(TopoDS::Vertex(form->vertices(i)))));
  }
  d.kind = Deformable::brep_kind;
  d.brep_form = form;
  return true;
}

namespace {

using Map = std::function<ON_3dPoint(const ON_3dPoint&)>;

// A further cut only while the last one at least halved the stray.
constexpr double kProgress = 0.5;
// The most patches a face is cut into (bounds the work on any map).
constexpr long kMostPatches = 1L << 18;
// What a cut aims at, against the tolerance it must meet (room for the
// estimate of the stray it cuts by).
constexpr double kCutAim = 0.8;

// Into how many equal pieces a span that strays by `stray` is cut: moving
// control points strays by the square of the span's length, so the cut
// aims a little under the tolerance at once (1: the span is kept).
int Pieces(double stray, double tolerance) {
  constexpr int kMostPieces = 64;  // a far stray is cut this finely, then checked again
  if (!(stray > tolerance)) return 1;
  const double k = std::ceil(1.2 * std::sqrt(stray / tolerance));
  return std::isfinite(k) ? std::min(kMostPieces, std::max(2, (int)k)) : kMostPieces;
}

// The cuts of one patch whose u part strays by eu and v part by ev (the
// patch strays by at most their sum): none while the sum is within the
// tolerance; otherwise a part within half the tolerance is kept and the
// other cut to what is left of it, or both are cut to half each.
void PatchPieces(double eu, double ev, double tolerance, int& pu, int& pv) {
  pu = pv = 1;
  if (!(eu + ev > tolerance)) return;
  if (ev <= 0.5 * tolerance)
    pu = Pieces(eu, tolerance - ev);
  else if (eu <= 0.5 * tolerance)
    pv = Pieces(ev, tolerance - eu);
  else
    pu = Pieces(eu, 0.5 * tolerance), pv = Pieces(ev, 0.5 * tolerance);
}

// Cuts the spans of the knots into their pieces (`pieces` per span) while
// the knot vector has fewer than max_spans spans, inserting every new knot
// in one call; true when any was cut.
template <class InsertFn>
bool CutSpans(const TColStd_Array1OfReal& knots, const std::vector<int>& pieces, int max_spans, InsertFn insert) {
  std::vector<double> cuts;
  const int spans = knots.Length() - 1;
  for (int a = 0; a < spans; a++) {
    const double t0 = knots(knots.Lower() + a), t1 = knots(knots.Lower() + a + 1);
    const int k = pieces[(size_t)a];
    for (int c = 1; c < k && spans + (int)cuts.size() < max_spans; c++) cuts.push_back(t0 + (t1 - t0) * c / k);
  }
  if (cuts.empty()) return false;
  TColStd_Array1OfReal at(1, (int)cuts.size());
  TColStd_Array1OfInteger once(1, (int)cuts.size());
  for (int i = 1; i <= at.Length(); i++) at(i) = cuts[(size_t)i - 1];
  once.Init(1);
  insert(at, once);
  return true;
}

// The B-spline basis functions of one direction that are not zero on one
// span: n[k] belongs to pole (first + k) modulo the pole count (0-based).
struct Basis {
  int first = 0;
  std::vector<double> n;
};

// The basis of degree p at t on the span from knots(index) to
// knots(index + 1) (the Cox-de Boor triangle on the span's knots).
Basis SpanBasis(int p, int index, bool periodic, const TColStd_Array1OfReal& knots,
                const TColStd_Array1OfInteger& mults, double t) {
  std::vector<double> lk((size_t)std::max(1, 2 * p)), left((size_t)p + 1), right((size_t)p + 1);
  BSplCLib::BuildKnots(p, index, periodic, knots, &mults, lk[0]);
  Basis basis;
  basis.first = BSplCLib::PoleIndex(p, index, periodic, mults);
  std::vector<double>& n = basis.n;
  n.assign((size_t)p + 1, 0.0);
  n[0] = 1.0;
  for (int j = 1; j <= p; j++) {
    left[(size_t)j] = t - lk[(size_t)(p - j)];
    right[(size_t)j] = lk[(size_t)(p + j - 1)] - t;
    double saved = 0.0;
    for (int r = 0; r < j; r++) {
      const double temp = n[(size_t)r] / (right[(size_t)r + 1] + left[(size_t)(j - r)]);
      n[(size_t)r] = saved + right[(size_t)r + 1] * temp;
      saved = left[(size_t)(j - r)] * temp;
    }
    n[(size_t)j] = saved;
  }
  return basis;
}

// The basis at the middle of every span of one direction of s.
std::vector<Basis> MiddleBases(const Handle(Geom_BSplineSurface)& s, bool u) {
  const TColStd_Array1OfReal knots = u ? s->UKnots() : s->VKnots();
  const TColStd_Array1OfInteger mults = u ? s->UMultiplicities() : s->VMultiplicities();
  const int p = u ? s->UDegree() : s->VDegree();
  const bool periodic = u ? s->IsUPeriodic() : s->IsVPeriodic();
  std::vector<Basis> out;
  for (int i = knots.Lower(); i < knots.Upper(); i++)
    out.push_back(SpanBasis(p, i, periodic, knots, mults, 0.5 * (knots(i) + knots(i + 1))));
  return out;
}

bool WholeSurface(const TopoDS_Face& f, const Handle(Geom_BSplineSurface)& s);
bool PolygonBox(const Handle(Geom2d_Curve)& curve, double f0, double f1, Bnd_Box2d& box);

// Which patches of a face's surface (u span outer, v span inner) may hold
// points the face keeps: a patch that no trim crosses (the boxes of each
// trim's pieces, from their control points, keep clear of it) and whose
// middle lies outside the trims is left out. All, for a face that is the
// whole of its surface or a trim whose pieces have no such box.
std::vector<char> KeptPatches(const TopoDS_Face& face, const Handle(Geom_BSplineSurface)& s) {
  const TColStd_Array1OfReal uk = s->UKnots(), vk = s->VKnots();
  const int nu = uk.Length() - 1, nv = vk.Length() - 1;
  std::vector<char> kept((size_t)nu * (size_t)nv, 1);
  if (face.IsNull() || WholeSurface(face, s)) return kept;
  constexpr int kPieces = 64;  // of each trim, boxed apart
  std::vector<Bnd_Box2d> boxes;
  for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
    double f0, f1;
    Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(TopoDS::Edge(x.Current()), face, f0, f1);
    if (c.IsNull()) return kept;
    Handle(Geom2d_Curve) basis = c;
    if (Handle(Geom2d_TrimmedCurve) t = Handle(Geom2d_TrimmedCurve)::DownCast(basis)) basis = t->BasisCurve();
    Handle(Geom2d_BSplineCurve) b = Handle(Geom2d_BSplineCurve)::DownCast(basis);
    for (int k = 0; k < kPieces; k++) {
      const double a0 = f0 + (f1 - f0) * k / kPieces, a1 = f0 + (f1 - f0) * (k + 1) / kPieces;
      Bnd_Box2d box;
      if (b) {
        // The piece's own control points, which hold it.
        Handle(Geom2d_BSplineCurve) piece = Handle(Geom2d_BSplineCurve)::DownCast(b->Copy());
        try {
          if (a1 > a0) piece->Segment(a0, a1);
        } catch (Standard_Failure&) {
          return kept;
        }
        for (int i = 1; i <= piece->NbPoles(); i++) box.Add(piece->Pole(i));
      } else if (!PolygonBox(c, a0, a1, box)) {
        return kept;
      }
      if (box.IsVoid()) return kept;
      box.Enlarge(Precision::PConfusion());
      boxes.push_back(box);
    }
  }
  BRepTopAdaptor_FClass2d inside(face, Precision::PConfusion());
  for (int a = 0; a < nu; a++) {
    const double u0 = uk(uk.Lower() + a), u1 = uk(uk.Lower() + a + 1);
    std::vector<const Bnd_Box2d*> column;
    for (const Bnd_Box2d& box : boxes) {
      double x0, y0, x1, y1;
      box.Get(x0, y0, x1, y1);
      if (x1 >= u0 && x0 <= u1) column.push_back(&box);
    }
    for (int b = 0; b < nv; b++) {
      const double v0 = vk(vk.Lower() + b), v1 = vk(vk.Lower() + b + 1);
      bool crossed = false;
      for (const Bnd_Box2d* box : column) {
        double x0, y0, x1, y1;
        box->Get(x0, y0, x1, y1);
        if (y1 >= v0 && y0 <= v1) {
          crossed = true;
          break;
        }
      }
      if (!crossed)
        kept[(size_t)a * (size_t)nv + (size_t)b] =
            inside.Perform(gp_Pnt2d(0.5 * (u0 + u1), 0.5 * (v0 + v1))) != TopAbs_OUT;
    }
  }
  return kept;
}

// Cuts the spans of one face where its copy with mapped poles strays beyond
// the tolerance; `images` gets the poles' images (u outer, v inner, world
// frame). The surface is the rational v-blend of its pole rows (curves in
// u), weighted by the rows' weight sums, so the copy's stray at (u, v) is a
// blend of the rows' strays at u (cut by u spans) plus the stray of the
// v-blend of the rows' images there (cut by v spans). Both are found at the
// u spans' middles, the second at the v spans' middles, so each direction is
// cut only for its own part. True when any span was cut.
bool SplitFace(const Handle(Geom_BSplineSurface)& s, const TopLoc_Location& l, const TopoDS_Face& face,
               const Map& map, double tolerance, int max_spans, double previous, double* worst,
               std::vector<ON_3dPoint>& images) {
  *worst = 0.0;
  images.clear();
  const int nu = s->NbUPoles(), nv = s->NbVPoles();
  // Poles (world frame), weights and images, u outer.
  std::vector<ON_3dPoint> poles;
  std::vector<double> weights;
  for (int a = 1; a <= nu; a++)
    for (int b = 1; b <= nv; b++) {
      poles.push_back(occt_bridge::FromPnt(ToWorld(s->Pole(a, b), l)));
      weights.push_back(s->Weight(a, b));
      images.push_back(map(poles.back()));
      if (!images.back().IsValid()) {
        *worst = INFINITY;
        return false;
      }
    }
  const std::vector<Basis> ub = MiddleBases(s, true), vb = MiddleBases(s, false);
  std::vector<int> pu(ub.size(), 1), pv(vb.size(), 1);
  // Only the patches that hold what the face keeps must follow the map
  // (past the trims it may not even be smooth, as a flow is not near its
  // curve's centre).
  const std::vector<char> kept = KeptPatches(face, s);
  if (kept.size() != ub.size() * vb.size()) return false;
  // Per row j at the u middle: its point, its image's place and the map's
  // image of its point, its weight sum and its stray.
  std::vector<ON_3dPoint> at((size_t)nv), want((size_t)nv);
  std::vector<double> sum((size_t)nv), row((size_t)nv);
  std::vector<char> blended((size_t)nv);
  for (size_t a = 0; a < ub.size(); a++) {
    // The rows that the kept patches of this u span blend.
    std::fill(blended.begin(), blended.end(), 0);
    bool any = false;
    for (size_t b = 0; b < vb.size(); b++) {
      if (!kept[a * vb.size() + b]) continue;
      any = true;
      for (size_t k = 0; k < vb[b].n.size(); k++) blended[(size_t)((vb[b].first + (int)k) % nv)] = 1;
    }
    if (!any) continue;
    for (int j = 0; j < nv; j++) {
      if (!blended[(size_t)j]) continue;
      double w = 0.0, px = 0, py = 0, pz = 0, qx = 0, qy = 0, qz = 0;
      for (size_t k = 0; k < ub[a].n.size(); k++) {
        const size_t i = (size_t)((ub[a].first + (int)k) % nu) * (size_t)nv + (size_t)j;
        const double c = ub[a].n[k] * weights[i];
        w += c;
        px += c * poles[i].x, py += c * poles[i].y, pz += c * poles[i].z;
        qx += c * images[i].x, qy += c * images[i].y, qz += c * images[i].z;
      }
      sum[(size_t)j] = w;
      at[(size_t)j] = ON_3dPoint(px / w, py / w, pz / w);
      want[(size_t)j] = map(at[(size_t)j]);
      if (!want[(size_t)j].IsValid()) {
        *worst = INFINITY;
        return false;
      }
      row[(size_t)j] = want[(size_t)j].DistanceTo(ON_3dPoint(qx / w, qy / w, qz / w));
    }
    for (size_t b = 0; b < vb.size(); b++) {
      if (!kept[a * vb.size() + b]) continue;
      // The u part of the patch: the strays of the rows its v span blends.
      double eu = 0.0;
      for (size_t k = 0; k < vb[b].n.size(); k++) eu = std::max(eu, row[(size_t)((vb[b].first + (int)k) % nv)]);
      double w = 0.0, px = 0, py = 0, pz = 0, qx = 0, qy = 0, qz = 0;
      for (size_t k = 0; k < vb[b].n.size(); k++) {
        const size_t j = (size_t)((vb[b].first + (int)k) % nv);
        const double c = vb[b].n[k] * sum[j];
        w += c;
        px += c * at[j].x, py += c * at[j].y, pz += c * at[j].z;
        qx += c * want[j].x, qy += c * want[j].y, qz += c * want[j].z;
      }
      const ON_3dPoint image = map(ON_3dPoint(px / w, py / w, pz / w));
      const double ev = image.IsValid() ? image.DistanceTo(ON_3dPoint(qx / w, qy / w, qz / w)) : INFINITY;
      *worst = std::max(*worst, eu + ev);
      int cu = 1, cv = 1;
      PatchPieces(eu, ev, tolerance, cu, cv);
      pu[a] = std::max(pu[a], cu);
      pv[b] = std::max(pv[b], cv);
    }
  }
  const TColStd_Array1OfReal uk = s->UKnots(), vk = s->VKnots();
  // A face that the last cut did not bring closer (a map with a jump, as at
  // a closed curve's seam) is cut no further; nor one of too many patches.
  if (!(*worst < kProgress * previous)) return false;
  long patches = 1;
  for (const std::vector<int>* pieces : {&pu, &pv}) {
    long count = 0;
    for (int k : *pieces) count += k;
    patches *= count;
  }
  if (patches > kMostPatches) return false;
  const bool u_cut = CutSpans(uk, pu, max_spans, [&](const TColStd_Array1OfReal& k, const TColStd_Array1OfInteger& m) {
    s->InsertUKnots(k, m, 0.0, true);
  });
  const bool v_cut = CutSpans(vk, pv, max_spans, [&](const TColStd_Array1OfReal& k, const TColStd_Array1OfInteger& m) {
    s->InsertVKnots(k, m, 0.0, true);
  });
  if (u_cut || v_cut) EvenWeights(s);
  return u_cut || v_cut;
}

// Cuts the spans of one edge whose copy with mapped poles strays at their
// middles beyond the tolerance; `images` gets the poles' images.
bool SplitEdge(const Handle(Geom_BSplineCurve)& c, const TopLoc_Location& l, const Map& map, double tolerance,
               int max_spans, double previous, double* worst, std::vector<ON_3dPoint>& images) {
  *worst = 0.0;
  images.clear();
  Handle(Geom_BSplineCurve) m = Handle(Geom_BSplineCurve)::DownCast(c->Copy());
  for (int a = 1; a <= m->NbPoles(); a++) {
    const ON_3dPoint q = map(occt_bridge::FromPnt(ToWorld(c->Pole(a), l)));
    if (!q.IsValid()) {
      *worst = INFINITY;
      return false;
    }
    images.push_back(q);
    m->SetPole(a, ToLocal(occt_bridge::ToPnt(q), l));
  }
  const TColStd_Array1OfReal knots = c->Knots();
  std::vector<int> pieces((size_t)knots.Length() - 1, 1);
  for (int a = 0; a + 1 < knots.Length(); a++) {
    const double t = 0.5 * (knots(knots.Lower() + a) + knots(knots.Lower() + a + 1));
    const ON_3dPoint want = map(occt_bridge::FromPnt(ToWorld(c->Value(t), l)));
    const double e = want.IsValid() ? want.DistanceTo(occt_bridge::FromPnt(ToWorld(m->Value(t), l))) : INFINITY;
    *worst = std::max(*worst, e);
    pieces[(size_t)a] = Pieces(e, tolerance);
  }
  if (!(*worst < kProgress * previous)) return false;
  return CutSpans(knots, pieces, max_spans, [&](const TColStd_Array1OfReal& k, const TColStd_Array1OfInteger& m) {
    c->InsertKnots(k, m, 0.0, true);
  });
}

// The point list of a form: face poles, edge poles, vertices, in map order.
void ListPoints(BrepForm& form, Deformable& d) {
  std::vector<ON_3dPoint>& pts = d.points;
  pts.clear();
  form.srf_at.clear();
  form.crv_at.clear();
  for (size_t i = 0; i < form.srf.size(); i++) {
    const Handle(Geom_BSplineSurface)& s = form.srf[i];
    form.srf_at.push_back(s.IsNull() ? -1 : (int)pts.size());
    if (s.IsNull()) continue;
    for (int a = 1; a <= s->NbUPoles(); a++)
      for (int b = 1; b <= s->NbVPoles(); b++)
        pts.push_back(occt_bridge::FromPnt(ToWorld(s->Pole(a, b), form.srf_loc[i])));
  }
  for (size_t i = 0; i < form.crv.size(); i++) {
    const Handle(Geom_BSplineCurve)& c = form.crv[i];
    form.crv_at.push_back(c.IsNull() ? -1 : (int)pts.size());
    if (c.IsNull()) continue;
    for (int a = 1; a <= c->NbPoles(); a++)
      pts.push_back(occt_bridge::FromPnt(ToWorld(c->Pole(a), form.crv_loc[i])));
  }
  form.vertex_at = (int)pts.size();
  d.grip_points.clear();
  for (int i = 1; i <= form.vertices.Extent(); i++) {
    d.grip_points.push_back((int)pts.size());
    pts.push_back(occt_bridge::FromPnt(BRep_Tool::Pnt(TopoDS::Vertex(form.vertices(i)))));
  }
}

}  // namespace

double RefineBrepToMap(Deformable& d, const Map& map, double tolerance, int max_spans,
                       std::vector<ON_3dPoint>* moved) {
  if (moved) moved->clear();
  if (d.kind != Deformable::brep_kind || !d.brep_form || !(tolerance > 0.0)) return 0.0;
  BrepForm& form = *d.brep_form;
  // Each face and edge is checked and cut until it follows the map or stops
  // coming closer; knot insertion leaves its shape and parameters (and so
  // the trims) as they were. strays[k]: the last check's stray (faces, then
  // edges), open[k]: still being cut, images[k]: the last check's images of
  // its poles (those of its final net once it is closed).
  const size_t faces = form.srf.size(), count = faces + form.crv.size();
  std::vector<double> strays(count, INFINITY);
  std::vector<bool> open(count, true);
  std::vector<std::vector<ON_3dPoint>> images(count);
  try {
    for (bool cut = true; cut;) {
      cut = false;
      for (size_t k = 0; k < count; k++) {
        if (!open[k]) continue;
        const double previous = strays[k];
        bool more = false;
        if (k < faces) {
          const Handle(Geom_BSplineSurface)& s = form.srf[k];
          if (!s.IsNull())
            more = SplitFace(s, form.srf_loc[k], TopoDS::Face(form.faces((int)k + 1)), map, tolerance, max_spans,
                             previous, &strays[k], images[k]);
          else
            strays[k] = 0.0;
        } else {
          const Handle(Geom_BSplineCurve)& c = form.crv[k - faces];
          if (!c.IsNull())
            more = SplitEdge(c, form.crv_loc[k - faces], map, tolerance, max_spans, previous, &strays[k], images[k]);
          else
            strays[k] = 0.0;
        }
        open[k] = more;
        cut = cut || more;
      }
    }
  } catch (Standard_Failure&) {
    ListPoints(form, d);
    return INFINITY;
  }
  ListPoints(form, d);
  double worst = 0.0;
  for (double stray : strays) worst = std::max(worst, stray);
  if (moved && std::isfinite(worst)) {
    // The poles' images in point-list order, then the vertices'.
    for (size_t k = 0; k < count; k++) moved->insert(moved->end(), images[k].begin(), images[k].end());
    for (size_t k = moved->size(); k < d.points.size(); k++) moved->push_back(map(d.points[k]));
    if (moved->size() != d.points.size()) moved->clear();
  }
  return worst;
}

namespace {

// The samples of a direction: every span cut into `per` equal steps, knots
// included, in order.
std::vector<double> SpanGrid(const TColStd_Array1OfReal& knots, int per) {
  std::vector<double> out;
  for (int i = knots.Lower(); i < knots.Upper(); i++)
    for (int k = 0; k < per; k++) out.push_back(knots(i) + (knots(i + 1) - knots(i)) * k / per);
  out.push_back(knots(knots.Upper()));
  return out;
}

// Steps a span is sampled in: even, at least 2, and enough for
// kGridAcross steps over the whole direction (so that a face trimmed to a
// small part of its surface still has samples inside its trims).
int StepsPerSpan(const TColStd_Array1OfReal& knots) {
  constexpr int kGridAcross = 32;
  const int spans = std::max(1, knots.Length() - 1);
  const int per = (kGridAcross + spans - 1) / spans;
  return std::max(2, per + per % 2);
}

// Keeps the first pole and basis of each sample of one direction.
void KeepBasis(const TColStd_Array1OfReal& flat, int order, int poles, const std::vector<double>& ts, int& kept,
               std::vector<int>& first, std::vector<double>& basis) {
  kept = 0;
  if (order < 2 || order > onx::kMaxOrder || flat.Length() != poles + order) return;
  // The flat sequence without its two outer knots.
  std::vector<double> knot(flat.begin() + 1, flat.end() - 1);
  first.assign(ts.size(), 0);
  basis.assign(ts.size() * (size_t)order, 0.0);
  for (size_t a = 0; a < ts.size(); a++) {
    const int span = onx::FindSpan(order, poles, knot.data(), ts[a], 0);
    first[a] = span - order + 2;
    if (first[a] < 0 || first[a] + order > poles) return;
    onx::BasisDers(order, knot.data(), span, ts[a], 0, &basis[a * (size_t)order]);
  }
  kept = order;
}

// The same for a periodic direction, whose samples are SpanGrid's with
// `per` steps a span: each sample's first pole (to be taken modulo the pole
// count) and its basis on its span.
void KeepPeriodicBasis(const TColStd_Array1OfReal& knots, const TColStd_Array1OfInteger& mults, int p,
                       const std::vector<double>& ts, int per, int& kept, std::vector<int>& first,
                       std::vector<double>& basis) {
  kept = 0;
  const int order = p + 1, spans = knots.Length() - 1;
  if (order < 2 || order > onx::kMaxOrder || spans < 1 || per < 1 || ts.size() != (size_t)(spans * per + 1)) return;
  first.assign(ts.size(), 0);
  basis.assign(ts.size() * (size_t)order, 0.0);
  for (size_t a = 0; a < ts.size(); a++) {
    const int span = std::min((int)a / per, spans - 1);
    const Basis b = SpanBasis(p, knots.Lower() + span, true, knots, mults, ts[a]);
    if (b.first < 0 || b.n.size() != (size_t)order) return;
    first[a] = b.first;
    std::copy(b.n.begin(), b.n.end(), basis.begin() + (long)(a * (size_t)order));
  }
  kept = order;
}

// The box of a 2-D curve's control points (a line's of its two ends), which
// holds the curve; false for other kinds of curve.
bool PolygonBox(const Handle(Geom2d_Curve)& curve, double f0, double f1, Bnd_Box2d& box) {
  Handle(Geom2d_Curve) c = curve;
  if (Handle(Geom2d_TrimmedCurve) t = Handle(Geom2d_TrimmedCurve)::DownCast(c)) c = t->BasisCurve();
  if (Handle(Geom2d_Line)::DownCast(c)) {
    box.Add(c->Value(f0));
    box.Add(c->Value(f1));
    return true;
  }
  if (Handle(Geom2d_BSplineCurve) b = Handle(Geom2d_BSplineCurve)::DownCast(c)) {
    for (int k = 1; k <= b->NbPoles(); k++) box.Add(b->Pole(k));
    return true;
  }
  if (Handle(Geom2d_BezierCurve) b = Handle(Geom2d_BezierCurve)::DownCast(c)) {
    for (int k = 1; k <= b->NbPoles(); k++) box.Add(b->Pole(k));
    return true;
  }
  return false;
}

// Whether a face is the whole of its surface: every edge of its wires runs
// along a side of the surface's parameter rectangle (its 2-D curve's
// control points on that side), so that no point of the rectangle lies
// outside it.
bool WholeSurface(const TopoDS_Face& f, const Handle(Geom_BSplineSurface)& s) {
  constexpr double kOnSide = 1e-9;  // of the rectangle's width
  double U0, U1, V0, V1;
  s->Bounds(U0, U1, V0, V1);
  const double eu = kOnSide * (U1 - U0), ev = kOnSide * (V1 - V0);
  auto on = [](double lo, double hi, double a, double b, double e) {
    return (std::fabs(lo - a) <= e && std::fabs(hi - a) <= e) || (std::fabs(lo - b) <= e && std::fabs(hi - b) <= e);
  };
  bool any = false;
  for (TopExp_Explorer x(f, TopAbs_EDGE); x.More(); x.Next()) {
    double f0, f1;
    Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(TopoDS::Edge(x.Current()), f, f0, f1);
    Bnd_Box2d box;
    if (c.IsNull() || !PolygonBox(c, f0, f1, box) || box.IsVoid()) return false;
    double x0, y0, x1, y1;
    box.Get(x0, y0, x1, y1);
    if (!on(x0, x1, U0, U1, eu) && !on(y0, y1, V0, V1, ev)) return false;
    any = true;
  }
  return any;
}

template <class Put>
void GridPoints(const BrepForm& form, size_t i, const ON_3dPoint* poles, Put put);

// Pairs of parameters a classifier of their own is made for, at the least,
// and the most classifiers of one face at work side by side.
constexpr size_t kClassifyPiece = 2048;
constexpr size_t kClassifiers = 4;

void MakeGrids(BrepForm& form, const std::vector<ON_3dPoint>& points) {
  form.face_grids.assign(form.srf.size(), {});
  form.edge_grids.assign(form.crv.size(), {});
  form.check_points.clear();
  for (size_t i = 0; i < form.srf.size(); i++) {
    const Handle(Geom_BSplineSurface)& s = form.srf[i];
    if (s.IsNull()) continue;
    BrepForm::FaceGrid& g = form.face_grids[i];
    g.per_u = StepsPerSpan(s->UKnots());
    g.per_v = StepsPerSpan(s->VKnots());
    g.us = SpanGrid(s->UKnots(), g.per_u);
    g.vs = SpanGrid(s->VKnots(), g.per_v);
    g.at.assign(g.us.size() * g.vs.size(), -1);
    for (int dir = 0; dir < 2; dir++) {
      const bool u = dir == 0;
      const std::vector<double>& ts = u ? g.us : g.vs;
      if (u ? s->IsUPeriodic() : s->IsVPeriodic())
        KeepPeriodicBasis(u ? s->UKnots() : s->VKnots(), u ? s->UMultiplicities() : s->VMultiplicities(),
                          u ? s->UDegree() : s->VDegree(), ts, u ? g.per_u : g.per_v, g.order[dir], g.first[dir],
                          g.basis[dir]);
      else
        KeepBasis(u ? s->UKnotSequence() : s->VKnotSequence(), (u ? s->UDegree() : s->VDegree()) + 1,
                  u ? s->NbUPoles() : s->NbVPoles(), ts, g.order[dir], g.first[dir], g.basis[dir]);
    }
    const TopoDS_Face& face = TopoDS::Face(form.faces((int)i + 1));
    // The classifier is asked only where trims cut into the surface, and
    // by its polygons of the trims alone (the exact test it falls back on
    // near a trim costs far more than a point on the rim is worth: the
    // edges are checked on their own samples).
    std::unique_ptr<BRepTopAdaptor_FClass2d> inside;
    if (!WholeSurface(face, s)) inside = std::make_unique<BRepTopAdaptor_FClass2d>(face, Precision::PConfusion());
    // What the classifier said at each pair of parameters, kept for the
    // grids of later cuts (which leave the trims and parameters as they
    // are).
    if (form.outside->size() != form.srf.size()) form.outside->assign(form.srf.size(), {});
    BrepForm::Answers& said = (*form.outside)[i];
    if (said.size() > 4 * g.us.size() * g.vs.size()) said.clear();  // bounded by the grids asked
    if (inside) {
      // The pairs not asked before, asked side by side, each piece of its
      // own classifier (one answers one question at a time), made here;
      // each answer is the classifier's for its pair alone. One a
      // classifier fails on is asked again here, where its failure is seen
      // as before.
      std::vector<std::pair<double, double>> pairs;
      for (double u : g.us)
        for (double v : g.vs)
          if (!said.count({u, v})) pairs.emplace_back(u, v);
      const size_t pieces = std::min(kClassifiers, std::max<size_t>(1, pairs.size() / kClassifyPiece));
      std::vector<std::unique_ptr<BRepTopAdaptor_FClass2d>> own(pieces);
      if (pieces > 1) {
        // The surface's resolution worked out once, before the pieces ask
        // for it.
        double ru = 0.0, rv = 0.0;
        s->Resolution(Precision::Confusion(), ru, rv);
        for (size_t k = 1; k < pieces; k++)
          own[k] = std::make_unique<BRepTopAdaptor_FClass2d>(face, Precision::PConfusion());
      }
      auto ask = [](const BRepTopAdaptor_FClass2d& c, const std::pair<double, double>& p) {
        return c.TestOnRestriction(gp_Pnt2d(p.first, p.second), Precision::PConfusion()) == TopAbs_OUT;
      };
      std::vector<char> answers(pairs.size(), 0);
      const size_t piece = (pairs.size() + pieces - 1) / pieces;
      side_by_side::InPieces(pairs.size(), piece, [&](size_t from, size_t to) {
        const BRepTopAdaptor_FClass2d& c = from == 0 ? *inside : *own[from / piece];
        for (size_t k = from; k < to; k++) {
          try {
            answers[k] = ask(c, pairs[k]) ? 1 : 0;
          } catch (Standard_Failure&) {
            answers[k] = 2;
          }
        }
        return true;
      });
      for (size_t k = 0; k < pairs.size(); k++)
        said.emplace(pairs[k], answers[k] == 2 ? ask(*inside, pairs[k]) : answers[k] == 1);
    }
    auto out = [&](double u, double v) { return said.at({u, v}); };
    const bool kept = g.order[0] && g.order[1] && form.srf_at[i] >= 0 &&
                      (size_t)form.srf_at[i] + (size_t)s->NbUPoles() * (size_t)s->NbVPoles() <= points.size();
    for (size_t a = 0; a < g.us.size(); a++)
      for (size_t b = 0; b < g.vs.size(); b++) {
        if (inside && out(g.us[a], g.vs[b])) continue;
        g.at[a * g.vs.size() + b] = (int)form.check_points.size();
        form.check_points.push_back(kept ? ON_3dPoint::UnsetPoint
                                         : occt_bridge::FromPnt(ToWorld(s->Value(g.us[a], g.vs[b]), form.srf_loc[i])));
      }
    // With kept bases the points are summed from the poles, a row at a time.
    if (kept)
      GridPoints(form, i, &points[(size_t)form.srf_at[i]],
                 [&](size_t cell, const ON_3dPoint& p) { form.check_points[(size_t)g.at[cell]] = p; });
  }
  for (size_t i = 0; i < form.crv.size(); i++) {
    const Handle(Geom_BSplineCurve)& c = form.crv[i];
    if (c.IsNull()) continue;
    BrepForm::EdgeGrid& g = form.edge_grids[i];
    g.per = StepsPerSpan(c->Knots());
    g.ts = SpanGrid(c->Knots(), g.per);
    g.at = (int)form.check_points.size();
    for (double t : g.ts) form.check_points.push_back(occt_bridge::FromPnt(ToWorld(c->Value(t), form.crv_loc[i])));
    if (c->IsPeriodic())
      KeepPeriodicBasis(c->Knots(), c->Multiplicities(), c->Degree(), g.ts, g.per, g.order, g.first, g.basis);
    else
      KeepBasis(c->KnotSequence(), c->Degree() + 1, c->NbPoles(), g.ts, g.order, g.first, g.basis);
  }
  form.grids_made = true;
}

// A stray's length (strays are far from the squares' overflow).
double Norm(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }
double Norm(const ON_3dVector& v) { return Norm(v.x, v.y, v.z); }

// What the quadratic through three evenly spaced samples of a stray puts
// between them beyond the chords joining them: an eighth of their second
// difference.
double Between(const ON_3dVector& d0, const ON_3dVector& d1, const ON_3dVector& d2) {
  return Norm(d0.x - 2.0 * d1.x + d2.x, d0.y - 2.0 * d1.y + d2.y, d0.z - 2.0 * d1.z + d2.z) / 8.0;
}

// Where a jump in the map lies between three evenly spaced samples of a
// stray (between the two that differ more), what the two on its far side
// reach straight on at the third's place: the far side's value at the jump,
// were it straight; both ways where the two differences are alike.
double Beyond(const ON_3dVector& d0, const ON_3dVector& d1, const ON_3dVector& d2) {
  const double before = (d1 - d0).Length(), after = (d2 - d1).Length();
  double reach = 0.0;
  if (!(before < after)) reach = Norm(2.0 * d1.x - d2.x, 2.0 * d1.y - d2.y, 2.0 * d1.z - d2.z);
  if (!(after < before)) reach = std::max(reach, Norm(2.0 * d1.x - d0.x, 2.0 * d1.y - d0.y, 2.0 * d1.z - d0.z));
  return reach;
}

// ---------------------------------------------------------------- tightening
//
// The estimate of a patch (its largest stray at the samples plus what the
// quadratics through three in a row put between them) overstates where the
// stray bends more than a quadratic does between the samples. Where it
// exceeds the tolerance, the patch is halved each way, the stray measured
// at the new points against the map's own images of them, and each half
// estimated again (its bend term a quarter of its parent's on a smooth
// map), until every part is within the tolerance or within kTight of the
// largest stray measured anywhere: the figure is then a bound that holds
// the true stray within kTight.

// The deepest a part is halved, and the most new points one check measures
// (the bounds on the work where the map is not smooth, as across a fold).
constexpr int kMostHalvings = 12;
constexpr long kMostTightPoints = 1L << 16;
// What a halving must at least shrink a part's bend term to (on a smooth
// map it shrinks to a quarter) for its halves to be halved on.
constexpr double kRough = 0.5;
// A part whose samples bend by more than this share of their largest may
// meet a jump between two of them, which no quadratic shows (beside a
// fold the stray runs up to the jump over less than a step): it is
// estimated by at least what its samples reach straight on (Beyond).
constexpr double kJumpy = 0.125;
// How many parts are halved together, their new points imaged in one call.
constexpr size_t kTightBatch = 256;

// A part of a face's patch: the parameters of its 3 x 3 samples and their
// strays, where they lie inside the trims.
struct Cell {
  static constexpr int kNew = 16, kChildren = 4;
  static constexpr bool kDeepBesideJumps = false;  // see Tighten
  double t[2][3];  // u, v
  ON_3dVector d[3][3];
  bool in[3][3];
  double estimate = -1.0, measured = -1.0;  // -1: no sample inside the trims
  double bend = 0.0;                        // what the quadratics put between the samples
  double reach = 0.0;                       // what the samples reach beside a jump (Beyond)
  double rise = -1.0;  // beside a jump: what the last halving raised the samples by; -1 elsewhere
  size_t patch = 0;
  int depth = 0;

  void Estimate() {
    double most = -1.0, bu = 0.0, bv = 0.0;
    reach = 0.0;
    for (int a = 0; a < 3; a++)
      for (int b = 0; b < 3; b++)
        if (in[a][b]) most = std::max(most, Norm(d[a][b]));
    for (int k = 0; k < 3; k++) {
      if (in[0][k] && in[1][k] && in[2][k])
        bu = std::max(bu, Between(d[0][k], d[1][k], d[2][k])), reach = std::max(reach, Beyond(d[0][k], d[1][k], d[2][k]));
      if (in[k][0] && in[k][1] && in[k][2])
        bv = std::max(bv, Between(d[k][0], d[k][1], d[k][2])), reach = std::max(reach, Beyond(d[k][0], d[k][1], d[k][2]));
    }
    measured = most;
    bend = bu + bv;
    estimate = most < 0.0 ? -1.0 : most + bend;
    if (bend > kJumpy * most) estimate = std::max(estimate, reach);
  }
  // The halved parameters of one direction: the samples' and the middles
  // between them.
  static double Half(const double* t, int i) { return i % 2 == 0 ? t[i / 2] : 0.5 * (t[i / 2] + t[i / 2 + 1]); }
  // The parameters of the k-th new sample of the 5 x 5 grid of the halves
  // (those not on the 3 x 3 grid, u outer).
  void At(int k, double* uv) const {
    int n = 0;
    for (int a = 0; a < 5; a++)
      for (int b = 0; b < 5; b++) {
        if (a % 2 == 0 && b % 2 == 0) continue;
        if (n++ == k) {
          uv[0] = Half(t[0], a), uv[1] = Half(t[1], b);
          return;
        }
      }
  }
  // The four halves, from the new samples' strays (in At's order).
  void Halves(const ON_3dVector* nd, const char* nin, Cell* out) const {
    ON_3dVector gd[5][5];
    bool gin[5][5];
    int n = 0;
    for (int a = 0; a < 5; a++)
      for (int b = 0; b < 5; b++) {
        if (a % 2 == 0 && b % 2 == 0) {
          gd[a][b] = d[a / 2][b / 2], gin[a][b] = in[a / 2][b / 2];
        } else {
          gd[a][b] = nd[n], gin[a][b] = nin[n] != 0;
          n++;
        }
      }
    for (int ca = 0; ca < 2; ca++)
      for (int cb = 0; cb < 2; cb++) {
        Cell& c = out[ca * 2 + cb];
        for (int k = 0; k < 3; k++) c.t[0][k] = Half(t[0], 2 * ca + k), c.t[1][k] = Half(t[1], 2 * cb + k);
        for (int a = 0; a < 3; a++)
          for (int b = 0; b < 3; b++) c.d[a][b] = gd[2 * ca + a][2 * cb + b], c.in[a][b] = gin[2 * ca + a][2 * cb + b];
      }
  }
};

// A part of a curve's span: its three samples, their strays, and what
// the stray bends by between them (from `bend`, the strays themselves but
// where a polyline's corner stands at the middle sample: there the stray
// is linear less the map's image on each side, and bends as the image
// does).
struct Piece {
  static constexpr int kNew = 2, kChildren = 2;
  static constexpr bool kDeepBesideJumps = true;
  double t[3];
  ON_3dVector d[3], bends[3];
  double estimate = -1.0, measured = -1.0, bend = 0.0, reach = 0.0, rise = -1.0;
  size_t patch = 0;
  int depth = 0;

  void Estimate() {
    measured = std::max({Norm(d[0]), Norm(d[1]), Norm(d[2])});
    bend = Between(bends[0], bends[1], bends[2]);
    estimate = measured + bend;
    reach = Beyond(d[0], d[1], d[2]);
    if (bend > kJumpy * measured) estimate = std::max(estimate, reach);
  }
  void At(int k, double* uv) const { uv[0] = 0.5 * (t[k] + t[k + 1]), uv[1] = 0.0; }
  void Halves(const ON_3dVector* nd, const char*, Piece* out) const {
    const double tt[5] = {t[0], 0.5 * (t[0] + t[1]), t[1], 0.5 * (t[1] + t[2]), t[2]};
    const ON_3dVector dd[5] = {d[0], nd[0], d[1], nd[1], d[2]};
    for (int c = 0; c < 2; c++)
      for (int k = 0; k < 3; k++) out[c].t[k] = tt[2 * c + k], out[c].d[k] = out[c].bends[k] = dd[2 * c + k];
  }
};

// Halves `parts` (each estimated, of patch part.patch), largest estimate
// first, while one exceeds both the tolerance and kTight times the largest
// stray measured (`measured`, which the new samples raise); sample(uv,
// original, moved) gives a new sample's point on the captive as captured
// and on the moved one, and whether it lies inside the trims (only those
// are imaged and counted). tight[patch] gets the largest estimate of the
// patch's parts left. False when the map gives no images.
template <class Part, class Sample>
bool Tighten(std::vector<Part>& parts, double tolerance, double& measured, const Sample& sample,
             const ImagesOf& exact, std::vector<double>& tight) {
  auto lower = [&parts](size_t a, size_t b) { return parts[a].estimate < parts[b].estimate; };
  std::vector<size_t> heap;
  for (size_t k = 0; k < parts.size(); k++) {
    measured = std::max(measured, parts[k].measured);
    heap.push_back(k);
  }
  std::make_heap(heap.begin(), heap.end(), lower);
  std::vector<size_t> batch, leaves;
  std::vector<ON_3dPoint> originals, moved, images;
  std::vector<char> inside;
  long spent = 0;
  while (!heap.empty() && spent < kMostTightPoints) {
    batch.clear(), originals.clear(), moved.clear(), inside.clear();
    while (!heap.empty() && batch.size() < kTightBatch) {
      const size_t k = heap.front();
      if (!(parts[k].estimate > std::max(tolerance, kTight * measured))) break;
      std::pop_heap(heap.begin(), heap.end(), lower);
      heap.pop_back();
      if (parts[k].depth >= kMostHalvings) {
        leaves.push_back(k);
        continue;
      }
      batch.push_back(k);
      for (int n = 0; n < Part::kNew; n++) {
        double uv[2] = {0.0, 0.0};
        parts[k].At(n, uv);
        ON_3dPoint o, m;
        const bool in = sample(uv, o, m);
        inside.push_back(in);
        if (in) originals.push_back(o), moved.push_back(m);
      }
    }
    if (batch.empty()) break;
    if (!originals.empty() && (!exact(originals, images) || images.size() != originals.size())) return false;
    spent += (long)originals.size();
    size_t j = 0, f = 0;
    for (size_t k : batch) {
      ON_3dVector nd[Part::kNew];
      char nin[Part::kNew];
      for (int n = 0; n < Part::kNew; n++, f++) {
        nin[n] = inside[f];
        nd[n] = nin[n] ? moved[j] - images[j] : ON_3dVector::ZeroVector;
        if (nin[n]) j++;
      }
      Part halves[Part::kChildren];
      parts[k].Halves(nd, nin, halves);
      const double bend = parts[k].bend, parent = parts[k].measured;
      for (Part& h : halves) {
        h.patch = parts[k].patch, h.depth = parts[k].depth + 1;
        h.Estimate();
        if (!std::isfinite(h.estimate)) return false;
        // A half whose bend term the halving did not shrink to kRough of
        // its parent's meets a jump in the map (a fold, a tear), where no
        // quadratic bounds the stray: there it runs up to its value at the
        // jump on one side, which the samples near as the half is halved
        // on, by less each time (by half as much on a smooth side, by more
        // beside a fold, where the map turns fast). A piece of a span
        // (one half of it beside the jump each time) is halved on, to the
        // deepest halving, while its samples and what its halving raised
        // them by come within kTight of the largest stray measured, and is
        // then estimated by its samples plus twice that rise. A cell (where
        // a jump along a line meets twice as many cells at each halving)
        // is estimated by that, or by what its far side's samples reach
        // straight on at the jump where more, and halved on while that
        // exceeds the bound.
        if (h.bend > kRough * bend) {
          h.rise = std::max(0.0, h.measured - parent);
          h.estimate = Part::kDeepBesideJumps ? kTight * kTight * (h.measured + h.rise)
                                              : std::max(h.measured + 2.0 * h.rise, h.reach);
        }
        measured = std::max(measured, h.measured);
        parts.push_back(h);
        heap.push_back(parts.size() - 1);
        std::push_heap(heap.begin(), heap.end(), lower);
      }
    }
  }
  leaves.insert(leaves.end(), heap.begin(), heap.end());
  for (size_t k : leaves) {
    const Part& p = parts[k];
    const double e = p.rise >= 0.0 && Part::kDeepBesideJumps ? p.measured + 2.0 * p.rise : p.estimate;
    tight[p.patch] = std::max(tight[p.patch], e);
  }
  return true;
}

// The stray of each sample of a face with moved poles from its image, by
// the engine's evaluation of a copy.
void FaceSamplesByEngine(const BrepForm& form, size_t i, const std::vector<ON_3dPoint>& moved,
                         const std::vector<ON_3dPoint>& images, std::vector<ON_3dVector>& d) {
  const BrepForm::FaceGrid& g = form.face_grids[i];
  const TopLoc_Location& l = form.srf_loc[i];
  const Handle(Geom_BSplineSurface) m = MovedSurface(form, i, moved);
  const size_t nv = g.vs.size();
  for (size_t a = 0; a < g.us.size(); a++)
    for (size_t b = 0; b < nv; b++) {
      const int at = g.at[a * nv + b];
      if (at >= 0) d[a * nv + b] = occt_bridge::FromPnt(ToWorld(m->Value(g.us[a], g.vs[b]), l)) - images[(size_t)at];
    }
}

// The grid's points inside the trims from the kept bases and the poles
// (`poles`, in world space, which the placement's affine map keeps, u
// outer): weighted, summed along u for a row of samples, then along v for
// each sample; put(cell, point) for each, in grid order.
template <class Put>
void GridPoints(const BrepForm& form, size_t i, const ON_3dPoint* poles, Put put) {
  const Handle(Geom_BSplineSurface)& s = form.srf[i];
  const BrepForm::FaceGrid& g = form.face_grids[i];
  const int nup = s->NbUPoles(), nvp = s->NbVPoles(), ou = g.order[0], ov = g.order[1];
  const bool rational = s->IsURational() || s->IsVRational();
  // Scratch kept between calls: every value read is written first.
  static thread_local std::vector<double> hw, row;
  hw.resize((size_t)nup * (size_t)nvp * 4);
  row.resize((size_t)nvp * 4);
  for (int a = 0; a < nup; a++)
    for (int b = 0; b < nvp; b++) {
      const size_t k = (size_t)a * (size_t)nvp + (size_t)b;
      const ON_3dPoint& P = poles[k];
      const double w = rational ? s->Weight(a + 1, b + 1) : 1.0;
      hw[4 * k] = w * P.x, hw[4 * k + 1] = w * P.y, hw[4 * k + 2] = w * P.z, hw[4 * k + 3] = w;
    }
  const size_t nu = g.us.size(), nv = g.vs.size();
  for (size_t a = 0; a < nu; a++) {
    bool any = false;
    for (size_t b = 0; b < nv && !any; b++) any = g.at[a * nv + b] >= 0;
    if (!any) continue;
    std::fill(row.begin(), row.end(), 0.0);
    for (int r = 0; r < ou; r++) {
      const double bu = g.basis[0][a * (size_t)ou + (size_t)r];
      if (bu == 0.0) continue;
      const double* src = &hw[(size_t)((g.first[0][a] + r) % nup) * (size_t)nvp * 4];
      for (size_t x = 0; x < row.size(); x++) row[x] += bu * src[x];
    }
    for (size_t b = 0; b < nv; b++) {
      if (g.at[a * nv + b] < 0) continue;
      double h[4] = {0, 0, 0, 0};
      for (int c = 0; c < ov; c++) {
        const double bv = g.basis[1][b * (size_t)ov + (size_t)c];
        const double* src = &row[(size_t)((g.first[1][b] + c) % nvp) * 4];
        for (int x = 0; x < 4; x++) h[x] += bv * src[x];
      }
      put(a * nv + b, ON_3dPoint(h[0] / h[3], h[1] / h[3], h[2] / h[3]));
    }
  }
}

// The same from the kept bases.
void FaceSamples(const BrepForm& form, size_t i, const std::vector<ON_3dPoint>& moved,
                 const std::vector<ON_3dPoint>& images, std::vector<ON_3dVector>& d) {
  GridPoints(form, i, &moved[(size_t)form.srf_at[i]], [&](size_t cell, const ON_3dPoint& p) {
    d[cell] = p - images[(size_t)form.face_grids[i].at[cell]];
  });
}

// The stray of a curve from its samples' strays `d` (at parameters `ts`,
// every span cut into `per` steps, an even number): span by span the
// largest at its samples plus what lies between them (the second
// differences taken of `bend`, d itself when null), tightened with `exact`
// where beyond the tolerance (sample(t, original, now) gives the curve's
// point as captured and as moved); with `pieces`, the pieces each span is
// to be cut into.
template <class Sample>
double SpansStray(const std::vector<ON_3dVector>& d, const std::vector<double>& ts, size_t per, double tolerance,
                  std::vector<int>* pieces, const ImagesOf* exact, const Sample& sample,
                  const std::vector<ON_3dVector>* bend = nullptr) {
  if (per < 2 || d.size() < 3 || d.size() != ts.size() || (bend && bend->size() != d.size())) return INFINITY;
  const std::vector<ON_3dVector>& b = bend ? *bend : d;
  const size_t spans = (d.size() - 1) / per;
  std::vector<double> es(spans);
  double worst = 0.0, measured = 0.0;
  bool over = false;
  for (size_t a = 0; a < spans; a++) {
    double most = 0.0, between = 0.0;
    for (size_t k = a * per; k <= (a + 1) * per; k++) {
      most = std::max(most, Norm(d[k]));
      if (k > a * per && k < (a + 1) * per) between = std::max(between, Between(b[k - 1], b[k], b[k + 1]));
    }
    es[a] = most + between;
    if (!std::isfinite(es[a])) return INFINITY;
    measured = std::max(measured, most);
    over = over || es[a] > tolerance;
  }
  if (over && exact) {
    // Each span beyond the tolerance in parts of two steps, halved on.
    std::vector<Piece> parts;
    for (size_t a = 0; a < spans; a++) {
      if (!(es[a] > tolerance)) continue;
      for (size_t k0 = a * per; k0 < (a + 1) * per; k0 += 2) {
        Piece p;
        for (size_t k = 0; k < 3; k++) p.t[k] = ts[k0 + k], p.d[k] = d[k0 + k], p.bends[k] = b[k0 + k];
        p.patch = a;
        p.Estimate();
        parts.push_back(p);
      }
    }
    std::vector<double> tight(spans, -1.0);
    auto at = [&](const double* uv, ON_3dPoint& original, ON_3dPoint& now) { return sample(uv[0], original, now); };
    if (!Tighten(parts, tolerance, measured, at, *exact, tight)) return INFINITY;
    // (Above the first estimate where the halves measured more than it
    // allowed for, as beside a jump.)
    for (size_t a = 0; a < spans; a++)
      if (tight[a] >= 0.0) es[a] = tight[a];
  }
  if (pieces) pieces->assign(spans, 1);
  for (size_t a = 0; a < spans; a++) {
    worst = std::max(worst, es[a]);
    if (pieces) (*pieces)[a] = Pieces(es[a], kCutAim * tolerance);
  }
  return worst;
}

// The stray of one face with moved poles from the images of its check
// points: per patch, the largest at its samples plus what lies between them
// along u and along v, tightened with `exact` where it exceeds the
// tolerance; with `pu`/`pv`, the pieces each span is to be cut into.
double FaceStray(const BrepForm& form, size_t i, const std::vector<ON_3dPoint>& moved,
                 const std::vector<ON_3dPoint>& images, double tolerance, std::vector<int>* pu, std::vector<int>* pv,
                 const ImagesOf* exact) {
  const BrepForm::FaceGrid& g = form.face_grids[i];
  const size_t nu = g.us.size(), nv = g.vs.size();
  // The strays at the samples, kept between calls: only those inside the
  // trims are written and read.
  static thread_local std::vector<ON_3dVector> d;
  if (d.size() < nu * nv) d.resize(nu * nv);
  if (g.order[0] && g.order[1])
    FaceSamples(form, i, moved, images, d);
  else
    FaceSamplesByEngine(form, i, moved, images, d);
  auto in = [&](size_t a, size_t b) { return g.at[a * nv + b] >= 0; };
  auto at = [&](size_t a, size_t b) -> const ON_3dVector& { return d[a * nv + b]; };
  // Squares, their roots taken once a patch.
  auto square = [](double x, double y, double z) { return x * x + y * y + z * z; };
  auto bend = [&](const ON_3dVector& d0, const ON_3dVector& d1, const ON_3dVector& d2) {
    return square(d0.x - 2.0 * d1.x + d2.x, d0.y - 2.0 * d1.y + d2.y, d0.z - 2.0 * d1.z + d2.z);
  };
  const size_t su = (size_t)g.per_u, sv = (size_t)g.per_v, cols = (nv - 1) / sv;
  if (pu) pu->assign((nu - 1) / su, 1), pv->assign(cols, 1);
  // The patches beyond the tolerance: where (u span outer), their estimate
  // and the parts of it along u and along v.
  struct Over {
    size_t patch;
    double estimate, eu, ev;
  };
  static thread_local std::vector<Over> over;
  over.clear();
  double worst = 0.0, measured = 0.0;
  for (size_t pa = 0; pa + 1 < nu; pa += su)
    for (size_t pb = 0; pb + 1 < nv; pb += sv) {
      // The patch's samples, and the quadratic through each three in a row
      // along u and along v.
      double most = -1.0, bu = 0.0, bv = 0.0;
      bool seen_u = false, seen_v = false;  // three in a row inside the trims
      for (size_t a = pa; a <= pa + su; a++)
        for (size_t b = pb; b <= pb + sv; b++) {
          if (!in(a, b)) continue;
          const ON_3dVector& e = at(a, b);
          most = std::max(most, square(e.x, e.y, e.z));
          if (a > pa && a < pa + su && in(a - 1, b) && in(a + 1, b))
            bu = std::max(bu, bend(at(a - 1, b), at(a, b), at(a + 1, b))), seen_u = true;
          if (b > pb && b < pb + sv && in(a, b - 1) && in(a, b + 1))
            bv = std::max(bv, bend(at(a, b - 1), at(a, b), at(a, b + 1))), seen_v = true;
        }
      if (most < 0.0) continue;  // the patch lies outside the trims
      most = std::sqrt(most), bu = std::sqrt(bu) / 8.0, bv = std::sqrt(bv) / 8.0;
      const double e = most + bu + bv;
      if (!std::isfinite(e)) return INFINITY;
      if (!(e > tolerance)) {
        worst = std::max(worst, e);
        measured = std::max(measured, most);
        continue;
      }
      // The samples' own stray is shared between the directions as their
      // bends are; evenly where the trims leave a direction without three
      // samples in a row (its bend unknown).
      const double share = seen_u && seen_v && bu + bv > 0.0 ? bu / (bu + bv) : 0.5;
      over.push_back({(pa / su) * cols + pb / sv, e, most * share + bu, most * (1.0 - share) + bv});
    }
  if (over.empty()) return worst;
  // The estimates beyond the tolerance tightened: each patch's parts of
  // 2 x 2 sample steps, halved on.
  std::vector<double> tight;
  if (exact) {
    const Handle(Geom_BSplineSurface)& s = form.srf[i];
    const TopoDS_Face& face = TopoDS::Face(form.faces((int)i + 1));
    // The grid was kept to the trims by their polygons, which may take in
    // points a little past a trim (where the map need not be followed);
    // here every sample is classified exactly.
    std::unique_ptr<BRepTopAdaptor_FClass2d> inside;
    if (!WholeSurface(face, s)) inside = std::make_unique<BRepTopAdaptor_FClass2d>(face, Precision::PConfusion());
    auto kept = [&](double u, double v) { return !inside || inside->Perform(gp_Pnt2d(u, v)) != TopAbs_OUT; };
    std::vector<Cell> cells;
    for (const Over& o : over) {
      const size_t pa = o.patch / cols * su, pb = o.patch % cols * sv;
      for (size_t a0 = pa; a0 < pa + su; a0 += 2)
        for (size_t b0 = pb; b0 < pb + sv; b0 += 2) {
          Cell c;
          for (size_t k = 0; k < 3; k++) c.t[0][k] = g.us[a0 + k], c.t[1][k] = g.vs[b0 + k];
          for (size_t a = 0; a < 3; a++)
            for (size_t b = 0; b < 3; b++) {
              c.in[a][b] = in(a0 + a, b0 + b) && kept(g.us[a0 + a], g.vs[b0 + b]);
              if (c.in[a][b]) c.d[a][b] = at(a0 + a, b0 + b);
            }
          c.patch = o.patch;
          c.Estimate();
          if (c.measured >= 0.0) cells.push_back(c);
        }
    }
    const Handle(Geom_BSplineSurface) m = MovedSurface(form, i, moved);
    const TopLoc_Location& l = form.srf_loc[i];
    auto sample = [&](const double* uv, ON_3dPoint& original, ON_3dPoint& now) {
      if (!kept(uv[0], uv[1])) return false;
      original = occt_bridge::FromPnt(ToWorld(s->Value(uv[0], uv[1]), l));
      now = occt_bridge::FromPnt(ToWorld(m->Value(uv[0], uv[1]), l));
      return true;
    };
    tight.assign(cols * ((nu - 1) / su), -1.0);
    if (!Tighten(cells, tolerance, measured, sample, *exact, tight)) return INFINITY;
  }
  for (const Over& o : over) {
    // (A patch with no sample inside the trims, classified exactly, has
    // nothing to follow; one whose halves measured more than its first
    // estimate allowed for, as beside a jump, is held to its halves.)
    const double e = tight.empty() ? o.estimate : std::max(0.0, tight[o.patch]);
    worst = std::max(worst, e);
    if (!pu || !(e > tolerance)) continue;
    // Each part scaled as the whole was tightened.
    const double scale = e / o.estimate;
    int cu = 1, cv = 1;
    PatchPieces(o.eu * scale, o.ev * scale, kCutAim * tolerance, cu, cv);
    const size_t a = o.patch / cols, b = o.patch % cols;
    (*pu)[a] = std::max((*pu)[a], cu);
    (*pv)[b] = std::max((*pv)[b], cv);
  }
  return worst;
}

// The same for one edge, its spans tightened with `exact` as a face's
// patches are.
double EdgeStray(const BrepForm& form, size_t i, const std::vector<ON_3dPoint>& moved,
                 const std::vector<ON_3dPoint>& images, double tolerance, std::vector<int>* pieces,
                 const ImagesOf* exact) {
  const Handle(Geom_BSplineCurve)& c = form.crv[i];
  const BrepForm::EdgeGrid& g = form.edge_grids[i];
  const TopLoc_Location& l = form.crv_loc[i];
  std::vector<ON_3dVector> d(g.ts.size());
  const int n = c->NbPoles();
  if (g.order > 0 && (size_t)form.crv_at[i] + (size_t)n <= moved.size()) {
    // From the kept bases and the moved poles (world space, which the
    // placement's affine map keeps), weighted.
    const ON_3dPoint* poles = &moved[(size_t)form.crv_at[i]];
    const bool rational = c->IsRational();
    for (size_t a = 0; a < g.ts.size(); a++) {
      double h[4] = {0, 0, 0, 0};
      for (int r = 0; r < g.order; r++) {
        const int k = (g.first[a] + r) % n;
        const double b = g.basis[a * (size_t)g.order + (size_t)r] * (rational ? c->Weight(k + 1) : 1.0);
        h[0] += b * poles[k].x, h[1] += b * poles[k].y, h[2] += b * poles[k].z, h[3] += b;
      }
      d[a] = ON_3dPoint(h[0] / h[3], h[1] / h[3], h[2] / h[3]) - images[(size_t)g.at + a];
    }
  } else {
    Handle(Geom_BSplineCurve) m = Handle(Geom_BSplineCurve)::DownCast(c->Copy());
    int k = form.crv_at[i];
    for (int a = 1; a <= m->NbPoles(); a++, k++) m->SetPole(a, ToLocal(occt_bridge::ToPnt(moved[(size_t)k]), l));
    for (size_t a = 0; a < g.ts.size(); a++)
      d[a] = occt_bridge::FromPnt(ToWorld(m->Value(g.ts[a]), l)) - images[(size_t)g.at + a];
  }
  Handle(Geom_BSplineCurve) m;  // the moved copy, made if the check is tightened
  auto sample = [&](double t, ON_3dPoint& original, ON_3dPoint& now) {
    if (m.IsNull()) {
      m = Handle(Geom_BSplineCurve)::DownCast(c->Copy());
      int k = form.crv_at[i];
      for (int a = 1; a <= m->NbPoles(); a++, k++) m->SetPole(a, ToLocal(occt_bridge::ToPnt(moved[(size_t)k]), l));
    }
    original = occt_bridge::FromPnt(ToWorld(c->Value(t), l));
    now = occt_bridge::FromPnt(ToWorld(m->Value(t), l));
    return true;
  };
  return SpansStray(d, g.ts, (size_t)g.per, tolerance, pieces, exact, sample);
}

}  // namespace

namespace {

// The breaks of a curve's spans over its domain, in order.
std::vector<double> SpanBreaks(const ON_NurbsCurve& c) {
  std::vector<double> out;
  for (int i = c.m_order - 2; i < c.m_cv_count && i < (int)c.m_knot.size(); i++)
    if (out.empty() || c.m_knot[(size_t)i] > out.back()) out.push_back(c.m_knot[(size_t)i]);
  return out;
}

// A curve's samples: every span cut into an even number of equal steps, at
// least kCurveSteps, and at least kCurveAcross over the whole curve (a
// curve costs little beside a face, so it is sampled more densely).
void MakeCurveChecks(Deformable& d) {
  constexpr int kCurveSteps = 4, kCurveAcross = 64;
  const std::vector<double> breaks = SpanBreaks(d.curve);
  d.check_ts.clear();
  d.check_points.clear();
  if (breaks.size() < 2) return;
  const int spans = (int)breaks.size() - 1;
  int per = std::max(kCurveSteps, (kCurveAcross + spans - 1) / spans);
  per += per % 2;
  d.check_per = per;
  for (int i = 0; i < spans; i++)
    for (int k = 0; k < per; k++) d.check_ts.push_back(breaks[(size_t)i] + (breaks[(size_t)i + 1] - breaks[(size_t)i]) * k / per);
  d.check_ts.push_back(breaks.back());
  for (double t : d.check_ts) d.check_points.push_back(d.curve.PointAt(t));
}

}  // namespace

void ListCurvePoints(Deformable& d) {
  d.points.clear();
  d.grip_points.clear();
  for (int i = 0; i < d.curve.CVCount(); i++) {
    ON_3dPoint p;
    d.curve.GetCV(i, p);
    d.grip_points.push_back((int)d.points.size());
    d.points.push_back(p);
  }
}

namespace {

// How far a curve strays from `images` (of d's check points, at d's check
// parameters), as CheckCurve measures it (tightened with `exact`); with
// `pieces`, the pieces each span is to be cut into.
double CurveStray(const ON_NurbsCurve& m, const Deformable& d, const std::vector<ON_3dPoint>& images,
                  double tolerance = INFINITY, const ImagesOf* exact = nullptr, std::vector<int>* pieces = nullptr) {
  const size_t n = d.check_ts.size();
  if (images.size() != n || n < 3 || d.check_per < 2) return INFINITY;
  std::vector<ON_3dVector> dv(n);
  for (size_t k = 0; k < n; k++) {
    ON_3dPoint p;
    if (!m.Evaluate(d.check_ts[k], 0, p, nullptr, nullptr)) return INFINITY;
    dv[k] = p - images[k];
  }
  // A polyline whose corners all stand at check parameters is linear
  // between samples, where its stray bends as the images do (its corners
  // put no bend between samples).
  std::vector<ON_3dVector> bend;
  bool corners_at_samples = m.Order() == 2 && !m.IsRational();
  for (int k = 0; k < m.CVCount() && corners_at_samples; k++)
    corners_at_samples = std::binary_search(d.check_ts.begin(), d.check_ts.end(), m.m_knot[(size_t)k]);
  if (corners_at_samples)
    for (size_t k = 0; k < n; k++) bend.push_back(ON_3dPoint::Origin - images[k]);
  return SpansStray(dv, d.check_ts, (size_t)d.check_per, tolerance, pieces, exact,
                    [&](double t, ON_3dPoint& original, ON_3dPoint& now) {
                      return d.curve.Evaluate(t, 0, original, nullptr, nullptr) &&
                             m.Evaluate(t, 0, now, nullptr, nullptr);
                    },
                    corners_at_samples ? &bend : nullptr);
}

}  // namespace

double CheckCurve(Deformable& d, const std::vector<ON_3dPoint>& moved, const std::vector<ON_3dPoint>& images,
                  double tolerance, int max_spans, bool* cut, const ImagesOf* exact) {
  if (cut) *cut = false;
  if (d.kind != Deformable::curve_kind) return 0.0;
  const std::vector<ON_3dPoint>& checks = CheckPoints(d);
  if (moved.size() != d.points.size() || images.size() != checks.size() || checks.size() < 3) return INFINITY;
  // The curve with its control points moved, each keeping its weight.
  ON_NurbsCurve m(d.curve);
  for (int i = 0; i < m.CVCount(); i++) {
    const double w = m.Weight(i);
    const ON_3dPoint& p = moved[(size_t)i];
    m.SetCV(i, ON_4dPoint(p.x * w, p.y * w, p.z * w, w));
  }
  std::vector<int> pieces;
  const double worst = CurveStray(m, d, images, tolerance, exact, &pieces);
  const size_t spans = pieces.size();
  if (!cut || !(worst > tolerance) || !std::isfinite(worst)) return worst;
  // The cuts go in through the engine's curve, which keeps a periodic curve
  // periodic.
  const std::vector<double> breaks = SpanBreaks(d.curve);
  Handle(Geom_BSplineCurve) g = occt_bridge::ToBSpline(d.curve);
  if (g.IsNull() || breaks.size() != spans + 1) return worst;
  TColStd_Array1OfReal knots(1, (int)breaks.size());
  for (size_t i = 0; i < breaks.size(); i++) knots((int)i + 1) = breaks[i];
  ON_NurbsCurve out;
  try {
    if (!CutSpans(knots, pieces, max_spans, [&](const TColStd_Array1OfReal& k, const TColStd_Array1OfInteger& mu) {
          g->InsertKnots(k, mu, 0.0, true);
        }))
      return worst;
    if (!occt_bridge::FromBSpline(g, out) || !out.IsValid()) return worst;
  } catch (Standard_Failure&) {
    return worst;
  }
  d.curve = out;
  ListCurvePoints(d);
  d.check_ts.clear();
  d.check_points.clear();
  *cut = true;
  return worst;
}


// How near the map a reduced curve is kept, against the tolerance.
constexpr double kReducedAim = 0.9;

namespace {

// A polyline (order 2, not rational) through as few of the map's images of
// its check points (`images`, at d's check parameters) as the map needs:
// from each corner, the chord to the farthest later image that stays within
// `aim` of the images between them (measured as CurveStray measures), never
// past the image of a corner whose parameter is in `kept` (the captive's
// own corners, always kept) or of either end. Each corner lies on its image
// at its parameter. False when it would not have fewer corners than `m`.
bool ReducePolyline(const ON_NurbsCurve& m, const Deformable& d, const std::vector<ON_3dPoint>& images,
                    const std::vector<double>& kept, double aim, ON_NurbsCurve& out) {
  const std::vector<double>& ts = d.check_ts;
  const int n = (int)ts.size();
  if (m.Order() != 2 || m.IsRational() || n < 3 || images.size() != ts.size()) return false;
  auto own = [&](int k) { return k == 0 || k == n - 1 || std::binary_search(kept.begin(), kept.end(), ts[(size_t)k]); };
  // The chord from image a to image b against the images between them.
  auto holds = [&](int a, int b) {
    const double t0 = ts[(size_t)a], t1 = ts[(size_t)b];
    if (!(t1 > t0)) return false;
    double most = 0.0, between = 0.0;
    ON_3dVector before[2];
    for (int k = a; k <= b; k++) {
      const double s = (ts[(size_t)k] - t0) / (t1 - t0);
      const ON_3dVector dv = (images[(size_t)a] + (images[(size_t)b] - images[(size_t)a]) * s) - images[(size_t)k];
      most = std::max(most, Norm(dv));
      if (k >= a + 2) between = std::max(between, Between(before[0], before[1], dv));
      before[0] = before[1], before[1] = dv;
      if (!(most + between <= aim)) return false;
    }
    return true;
  };
  std::vector<int> corners = {0};
  for (int a = 0; a < n - 1;) {
    int b = a + 1;
    while (!own(b) && b + 1 < n && holds(a, b + 1)) b++;
    corners.push_back(b);
    a = b;
  }
  if ((int)corners.size() >= m.CVCount()) return false;
  ON_NurbsCurve c(m.Dimension(), false, 2, (int)corners.size());
  for (size_t k = 0; k < corners.size(); k++) {
    c.SetKnot((int)k, ts[(size_t)corners[k]]);
    c.SetCV((int)k, images[(size_t)corners[k]]);
  }
  if (!c.IsValid()) return false;
  out = c;
  return true;
}

}  // namespace

bool ReduceCurve(const Deformable& d, const std::vector<ON_3dPoint>& moved, const std::vector<ON_3dPoint>& images,
                 const std::vector<double>& kept, double tolerance, ON_NurbsCurve& out) {
  if (d.kind != Deformable::curve_kind || moved.size() != d.points.size() || d.curve.CVCount() != (int)moved.size())
    return false;
  ON_NurbsCurve m(d.curve);
  for (int i = 0; i < m.CVCount(); i++) {
    const double w = m.Weight(i);
    const ON_3dPoint& p = moved[(size_t)i];
    m.SetCV(i, ON_4dPoint(p.x * w, p.y * w, p.z * w, w));
  }
  // What the result may stray by: most of the tolerance (room for the
  // estimate between the check points).
  const double aim = kReducedAim * tolerance;
  const double stray = CurveStray(m, d, images);
  // A polyline stays one: its corners, as few as the map needs, no farther
  // from the map than the cut curve it replaces (each chord is held to the
  // aim alone, so the whole is measured again, the chords asked tighter
  // until it holds).
  ON_NurbsCurve corners;
  const double most = std::max(aim, stray);
  if (m.Order() == 2 && most <= tolerance)
    for (double within = aim; within > 0.5 * aim; within *= 0.95)
      if (ReducePolyline(m, d, images, kept, within, corners) && CurveStray(corners, d, images) <= most) {
        out = corners;
        return true;
      }
  if (!(stray < aim)) return false;
  Handle(Geom_BSplineCurve) g = occt_bridge::ToBSpline(m);
  if (g.IsNull()) return false;
  // Each knot taken out moves the curve by up to what it is asked to keep
  // within; several together more, so the result is measured again and the
  // removals asked for tighter until it holds.
  double room = aim - stray;
  for (int attempt = 0; attempt < 6; attempt++, room *= 0.5) {
    Handle(Geom_BSplineCurve) r = Handle(Geom_BSplineCurve)::DownCast(g->Copy());
    bool removed = false;
    try {
      for (bool more = true; more;) {
        more = false;
        for (int i = r->LastUKnotIndex() - 1; i > r->FirstUKnotIndex(); i--)
          if (i <= r->LastUKnotIndex() - 1 && !std::binary_search(kept.begin(), kept.end(), r->Knot(i)) &&
              r->RemoveKnot(i, r->Multiplicity(i) - 1, room))
            more = removed = true;
      }
    } catch (Standard_Failure&) {
      continue;
    }
    if (!removed) return false;
    ON_NurbsCurve c;
    if (!occt_bridge::FromBSpline(r, c) || !c.IsValid() || c.CVCount() >= m.CVCount()) continue;
    if (CurveStray(c, d, images) <= aim) {
      out = c;
      return true;
    }
  }
  return false;
}

const std::vector<ON_3dPoint>& CheckPoints(Deformable& d) {
  static const std::vector<ON_3dPoint> none;
  if (d.kind == Deformable::curve_kind) {
    if (d.check_points.empty()) MakeCurveChecks(d);
    return d.check_points;
  }
  if (d.kind != Deformable::brep_kind || !d.brep_form) return none;
  if (!d.brep_form->grids_made) MakeGrids(*d.brep_form, d.points);
  return d.brep_form->check_points;
}

double CheckBrep(Deformable& d, const std::vector<ON_3dPoint>& moved, const std::vector<ON_3dPoint>& images,
                 double tolerance, int max_spans, bool* cut, const ImagesOf* exact) {
  if (cut) *cut = false;
  if (d.kind != Deformable::brep_kind || !d.brep_form) return 0.0;
  BrepForm& form = *d.brep_form;
  if (moved.size() != d.points.size() || images.size() != CheckPoints(d).size()) return INFINITY;
  double worst = 0.0;
  bool any = false;
  try {
    for (size_t i = 0; i < form.srf.size(); i++) {
      if (form.srf[i].IsNull()) continue;
      std::vector<int> pu, pv;
      worst = std::max(worst, FaceStray(form, i, moved, images, tolerance, cut ? &pu : nullptr, &pv, exact));
      if (!cut || !std::isfinite(worst)) continue;
      long patches = 1;
      for (const std::vector<int>* pieces : {&pu, &pv}) {
        long count = 0;
        for (int k : *pieces) count += k;
        patches *= count;
      }
      if (patches > kMostPatches) continue;
      const Handle(Geom_BSplineSurface)& s = form.srf[i];
      any = CutSpans(s->UKnots(), pu, max_spans,
                     [&](const TColStd_Array1OfReal& k, const TColStd_Array1OfInteger& m) {
                       s->InsertUKnots(k, m, 0.0, true);
                     }) || any;
      any = CutSpans(s->VKnots(), pv, max_spans,
                     [&](const TColStd_Array1OfReal& k, const TColStd_Array1OfInteger& m) {
                       s->InsertVKnots(k, m, 0.0, true);
                     }) || any;
      EvenWeights(s);
    }
    for (size_t i = 0; i < form.crv.size(); i++) {
      if (form.crv[i].IsNull()) continue;
      std::vector<int> pieces;
      worst = std::max(worst, EdgeStray(form, i, moved, images, tolerance, cut ? &pieces : nullptr, exact));
      if (!cut || !std::isfinite(worst)) continue;
      const Handle(Geom_BSplineCurve)& c = form.crv[i];
      any = CutSpans(c->Knots(), pieces, max_spans,
                     [&](const TColStd_Array1OfReal& k, const TColStd_Array1OfInteger& m) {
                       c->InsertKnots(k, m, 0.0, true);
                     }) || any;
    }
  } catch (Standard_Failure&) {
    worst = INFINITY;
  }
  if (any) {
    ListPoints(form, d);
    form.grids_made = false;
  }
  if (cut) *cut = any;
  return worst;
}

std::shared_ptr<Deformable> CopyForCutting(const Deformable& d) {
  auto copy = std::make_shared<Deformable>(d);
  if (d.brep_form) {
    copy->brep_form = std::make_shared<BrepForm>(*d.brep_form);
    for (Handle(Geom_BSplineSurface)& s : copy->brep_form->srf)
      if (!s.IsNull()) s = Handle(Geom_BSplineSurface)::DownCast(s->Copy());
    for (Handle(Geom_BSplineCurve)& c : copy->brep_form->crv)
      if (!c.IsNull()) c = Handle(Geom_BSplineCurve)::DownCast(c->Copy());
  }
  return copy;
}

ON_Brep* RebuildBrep(const BrepForm& form, const std::vector<ON_3dPoint>& moved, bool planes) {
  if (moved.size() < (size_t)form.vertex_at + (size_t)form.vertices.Extent()) return nullptr;
  for (const ON_3dPoint& p : moved)
    if (!p.IsValid()) return nullptr;
  TopoDS_Shape s;
  try {
    s = Modify(form.shape, new MoveModification(form, moved, planes));
  } catch (Standard_Failure&) {
    return nullptr;
  }
  if (s.IsNull()) return nullptr;
  try {
    RefitTolerances(s);
  } catch (Standard_Failure&) {
    return nullptr;
  }
  return occt_bridge::NewBrep(s);
}

}  // namespace rhmorph
