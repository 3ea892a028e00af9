#include "brep/affine_map.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <map>

#include <BRepBndLib.hxx>
#include <BRepTools.hxx>
#include <BRepTools_Modification.hxx>
#include <BRepTools_Modifier.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <GeomConvert.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_BezierCurve.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pnt2d.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <BRep_Builder.hxx>
#include <vector>

namespace occt_bridge {
namespace {

Affine FromXform(const ON_Xform& xf) {
  Affine a;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) a.m[r][c] = xf.m_xform[r][c];
  return a;
}

// a after the location l.
Affine After(const Affine& a, const TopLoc_Location& l) {
  if (l.IsIdentity()) return a;
  const gp_Trsf t = l.Transformation();
  Affine r;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) {
      double s = j == 3 ? a.m[i][3] : 0.0;
      for (int k = 0; k < 3; k++) s += a.m[i][k] * t.Value(k + 1, j + 1);
      r.m[i][j] = s;
    }
  return r;
}

// A plane mapped as a plane: its new frame, and the map of its parameters
// (u, v) -> (a u + b v, d v) that keeps each point where the map takes it.
struct PlaneMap {
  Handle(Geom_Plane) plane;
  double a = 1, b = 0, d = 1;
  gp_Pnt2d Point(const gp_Pnt2d& p) const { return gp_Pnt2d(a * p.X() + b * p.Y(), d * p.Y()); }
};

bool MapPlane(const Handle(Geom_Plane)& p, const Affine& m, PlaneMap& out) {
  const gp_Ax3 pos = p->Position();
  const gp_Vec x = m.Vector(gp_Vec(pos.XDirection())), y = m.Vector(gp_Vec(pos.YDirection()));
  const gp_Vec n = x.Crossed(y);
  if (!(x.Magnitude() > 0) || !(n.Magnitude() > 0)) return false;
  const gp_Dir nx(x), nn(n);
  const gp_Dir ny = nn.Crossed(nx);
  out.plane = new Geom_Plane(gp_Ax3(m.Point(pos.Location()), nn, nx));
  out.a = x.Magnitude();
  out.b = y.Dot(gp_Vec(nx));
  out.d = y.Dot(gp_Vec(ny));
  return out.d > 0;
}

// A copy of a B-spline or Bezier curve (2D or 3D) with each pole moved by
// `point`, its knots and weights kept.
template <class Curve, class Point>
Handle(Curve) WithMovedPoles(const Handle(Curve)& c, const Point& point) {
  Handle(Curve) r = Handle(Curve)::DownCast(c->Copy());
  for (int i = 1; i <= r->NbPoles(); i++) r->SetPole(i, point(c->Pole(i)));
  return r;
}

// The same for a B-spline or Bezier surface's net.
template <class Surface, class Point>
Handle(Surface) WithMovedNet(const Handle(Surface)& s, const Point& point) {
  Handle(Surface) r = Handle(Surface)::DownCast(s->Copy());
  for (int i = 1; i <= r->NbUPoles(); i++)
    for (int j = 1; j <= r->NbVPoles(); j++) r->SetPole(i, j, point(s->Pole(i, j)));
  return r;
}

// A curve on a plane under its PlaneMap, at its own parameters over
// [f, l]: exact for lines, B-splines and Beziers; null for other kinds.
Handle(Geom2d_Curve) MapOnPlane(const Handle(Geom2d_Curve)& curve, double f, double l, const PlaneMap& pm) {
  Handle(Geom2d_Curve) c = curve;
  while (c->IsKind(STANDARD_TYPE(Geom2d_TrimmedCurve))) c = Handle(Geom2d_TrimmedCurve)::DownCast(c)->BasisCurve();
  const auto point = [&pm](const gp_Pnt2d& p) { return pm.Point(p); };
  if (Handle(Geom2d_BSplineCurve) bs = Handle(Geom2d_BSplineCurve)::DownCast(c)) return WithMovedPoles(bs, point);
  if (Handle(Geom2d_BezierCurve) bz = Handle(Geom2d_BezierCurve)::DownCast(c)) return WithMovedPoles(bz, point);
  if (c->IsKind(STANDARD_TYPE(Geom2d_Line)) && l > f && std::isfinite(f + l)) {
    TColgp_Array1OfPnt2d poles(1, 2);
    poles(1) = pm.Point(c->Value(f)), poles(2) = pm.Point(c->Value(l));
    TColStd_Array1OfReal knots(1, 2);
    TColStd_Array1OfInteger mult(1, 2);
    knots(1) = f, knots(2) = l, mult(1) = mult(2) = 2;
    return new Geom2d_BSplineCurve(poles, knots, mult, 1);
  }
  return nullptr;
}

// The face's plane mapped as a plane when the face sits unplaced on an
// unplaced plane, no edge runs along it twice (a seam) and every curve on
// it maps exactly; its curves go into `curves` by face and edge.
bool KeepPlane(const TopoDS_Face& face, const Affine& map, PlaneMap& pm,
               std::map<std::pair<const TopoDS_TShape*, const TopoDS_TShape*>, Handle(Geom2d_Curve)>& curves) {
  TopLoc_Location loc;
  Handle(Geom_Plane) p = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, loc));
  if (p.IsNull() || !loc.IsIdentity() || !MapPlane(p, map, pm)) return false;
  std::map<std::pair<const TopoDS_TShape*, const TopoDS_TShape*>, Handle(Geom2d_Curve)> made;
  for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
    const TopoDS_Edge& e = TopoDS::Edge(x.Current());
    if (!e.Location().IsIdentity() || BRep_Tool::IsClosed(e, face)) return false;
    double f, l;
    Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(e, face, f, l);
    if (c.IsNull()) return false;
    Handle(Geom2d_Curve) m = MapOnPlane(c, f, l, pm);
    if (m.IsNull()) return false;
    made[{face.TShape().get(), e.TShape().get()}] = m;
  }
  for (auto& kv : made) curves[kv.first] = kv.second;
  return true;
}

// A line over [f, l] as a degree-1 spline at its own parameters.
Handle(Geom_BSplineCurve) LineSpline(const Handle(Geom_Curve)& line, double f, double l) {
  if (!(l > f) || !std::isfinite(f + l)) return nullptr;
  TColgp_Array1OfPnt poles(1, 2);
  poles(1) = line->Value(f), poles(2) = line->Value(l);
  TColStd_Array1OfReal knots(1, 2);
  TColStd_Array1OfInteger mult(1, 2);
  knots(1) = f, knots(2) = l, mult(1) = mult(2) = 2;
  return new Geom_BSplineCurve(poles, knots, mult, 1);
}

// The mapped surface of the face over its parameter box, exact for planes,
// B-spline and Bezier surfaces and extrusions of splines and lines, else
// approximated and checked; null when it cannot be held within tol.
Handle(Geom_Surface) MapFaceSurface(const TopoDS_Face& face, const Affine& map, double tol) {
  TopLoc_Location loc;
  Handle(Geom_Surface) s = BRep_Tool::Surface(face, loc);
  if (s.IsNull()) return nullptr;
  const Affine a = After(map, loc);
  while (s->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
    s = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)->BasisSurface();
  const auto point = [&a](const gp_Pnt& p) { return a.Point(p); };
  if (Handle(Geom_BSplineSurface) b = Handle(Geom_BSplineSurface)::DownCast(s)) return WithMovedNet(b, point);
  if (Handle(Geom_BezierSurface) b = Handle(Geom_BezierSurface)::DownCast(s)) return WithMovedNet(b, point);
  double u0, u1, v0, v1;
  BRepTools::UVBounds(face, u0, u1, v0, v1);
  if (!(u1 > u0) || !(v1 > v0) || !std::isfinite(u0 + u1 + v0 + v1)) return nullptr;
  if (Handle(Geom_Plane) p = Handle(Geom_Plane)::DownCast(s)) {
    // Bilinear over the face's box: flat and exact.
    TColgp_Array2OfPnt poles(1, 2, 1, 2);
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++) poles(i + 1, j + 1) = a.Point(p->Value(i ? u1 : u0, j ? v1 : v0));
    TColStd_Array1OfReal uk(1, 2), vk(1, 2);
    TColStd_Array1OfInteger mult(1, 2);
    uk(1) = u0, uk(2) = u1, vk(1) = v0, vk(2) = v1, mult(1) = mult(2) = 2;
    return new Geom_BSplineSurface(poles, uk, vk, mult, mult, 1, 1);
  }
  if (Handle(Geom_SurfaceOfLinearExtrusion) e = Handle(Geom_SurfaceOfLinearExtrusion)::DownCast(s)) {
    // An extrusion of a spline or a line: its curve's poles mapped, straight
    // along the mapped direction, over the face's heights.
    Handle(Geom_Curve) c = e->BasisCurve();
    while (c->IsKind(STANDARD_TYPE(Geom_TrimmedCurve))) c = Handle(Geom_TrimmedCurve)::DownCast(c)->BasisCurve();
    Handle(Geom_BSplineCurve) bs = Handle(Geom_BSplineCurve)::DownCast(c);
    if (Handle(Geom_BezierCurve) bz = Handle(Geom_BezierCurve)::DownCast(c)) bs = GeomConvert::CurveToBSplineCurve(bz);
    if (c->IsKind(STANDARD_TYPE(Geom_Line))) bs = LineSpline(c, u0, u1);
    if (!bs.IsNull()) {
      if (bs->IsPeriodic()) {
        bs = Handle(Geom_BSplineCurve)::DownCast(bs->Copy());
        bs->SetNotPeriodic();
      }
      const gp_Vec d(e->Direction());
      const int n = bs->NbPoles();
      TColgp_Array2OfPnt poles(1, n, 1, 2);
      TColStd_Array2OfReal weights(1, n, 1, 2);
      for (int i = 1; i <= n; i++) {
        const gp_Pnt p = bs->Pole(i);
        poles(i, 1) = a.Point(p.Translated(v0 * d));
        poles(i, 2) = a.Point(p.Translated(v1 * d));
        weights(i, 1) = weights(i, 2) = bs->Weight(i);
      }
      TColStd_Array1OfReal vk(1, 2);
      TColStd_Array1OfInteger vm(1, 2);
      vk(1) = v0, vk(2) = v1, vm(1) = vm(2) = 2;
      return new Geom_BSplineSurface(poles, weights, bs->Knots(), vk, bs->Multiplicities(), vm, bs->Degree(), 1);
    }
  }
  // Over the face's own box, which may pass the surface's nominal bounds
  // (a face may run past the range its surface was trimmed to).
  return ApproximateChecked(s, u0, u1, v0, v1, a, tol);
}

// The edge's mapped 3D curve over [f, l] at its own parameters: exact for
// lines, B-spline and Bezier curves, else approximated and checked.
Handle(Geom_Curve) MapEdgeCurve(const Handle(Geom_Curve)& curve, double f, double l, const Affine& a, double tol) {
  Handle(Geom_Curve) c = curve;
  while (c->IsKind(STANDARD_TYPE(Geom_TrimmedCurve))) c = Handle(Geom_TrimmedCurve)::DownCast(c)->BasisCurve();
  const auto point = [&a](const gp_Pnt& p) { return a.Point(p); };
  if (Handle(Geom_BSplineCurve) b = Handle(Geom_BSplineCurve)::DownCast(c)) return WithMovedPoles(b, point);
  if (Handle(Geom_BezierCurve) b = Handle(Geom_BezierCurve)::DownCast(c)) return WithMovedPoles(b, point);
  if (!(l > f) || !std::isfinite(f + l)) return nullptr;
  if (c->IsKind(STANDARD_TYPE(Geom_Line))) {
    Handle(Geom_BSplineCurve) r = LineSpline(c, f, l);
    for (int i = 1; i <= 2; i++) r->SetPole(i, a.Point(r->Pole(i)));
    return r;
  }
  return ApproximateChecked(c, f, l, a, tol);
}

// Geometry made beforehand, in world coordinates, with the placement of
// the one place its part occurs.
template <class G>
struct Made {
  G geometry;
  TopLoc_Location placed;
};

// The part of the placement `placed` that lies above the occurrence s the
// modifier hands over: what is applied on top of what it gets back.
gp_Trsf Above(const TopLoc_Location& placed, const TopoDS_Shape& s) {
  return (placed * s.Location().Inverted()).Transformation();
}

// Hands the modifier the geometry made beforehand, each brought into the
// frame of the occurrence it is asked for.
class AffineModification : public BRepTools_Modification {
 public:
  Affine a;
  double stretch = 1, tol = 0;
  bool reverses = false;
  std::map<const TopoDS_TShape*, Made<Handle(Geom_Surface)>> surfaces;
  std::map<const TopoDS_TShape*, Made<Handle(Geom_Curve)>> curves;
  std::map<const TopoDS_TShape*, Made<gp_Pnt>> points;
  // Faces kept as planes, and the curves on them by face and edge.
  std::map<const TopoDS_TShape*, bool> planes;
  std::map<std::pair<const TopoDS_TShape*, const TopoDS_TShape*>, Handle(Geom2d_Curve)> on_planes;

  Standard_Boolean NewSurface(const TopoDS_Face& f, Handle(Geom_Surface)& s, TopLoc_Location& l, Standard_Real& t,
                              Standard_Boolean& rev_wires, Standard_Boolean& rev_face) override {
    auto it = surfaces.find(f.TShape().get());
    if (it == surfaces.end()) return Standard_False;
    s = Handle(Geom_Surface)::DownCast(it->second.geometry->Transformed(Above(it->second.placed, f).Inverted()));
    l.Identity();
    t = BRep_Tool::Tolerance(f) * stretch + tol;
    rev_wires = Standard_False;
    rev_face = reverses;
    return Standard_True;
  }
  Standard_Boolean NewCurve(const TopoDS_Edge& e, Handle(Geom_Curve)& c, TopLoc_Location& l,
                            Standard_Real& t) override {
    auto it = curves.find(e.TShape().get());
    c.Nullify();
    if (it != curves.end())
      c = Handle(Geom_Curve)::DownCast(it->second.geometry->Transformed(Above(it->second.placed, e).Inverted()));
    l.Identity();
    t = EdgeTolerance(e);
    return Standard_True;
  }
  Standard_Boolean NewPoint(const TopoDS_Vertex& v, gp_Pnt& p, Standard_Real& t) override {
    auto it = points.find(v.TShape().get());
    if (it == points.end()) return Standard_False;
    p = it->second.geometry.Transformed(Above(it->second.placed, v).Inverted());
    t = BRep_Tool::Tolerance(v) * stretch + 2 * tol;
    return Standard_True;
  }
  Standard_Boolean NewCurve2d(const TopoDS_Edge& e, const TopoDS_Face& f, const TopoDS_Edge&, const TopoDS_Face&,
                              Handle(Geom2d_Curve)& c, Standard_Real& t) override {
    if (planes.count(f.TShape().get())) {
      auto it = on_planes.find({f.TShape().get(), e.TShape().get()});
      if (it == on_planes.end()) return Standard_False;
      c = Handle(Geom2d_Curve)::DownCast(it->second->Copy());
      t = EdgeTolerance(e);
      return Standard_True;
    }
    double first, last;
    c = BRep_Tool::CurveOnSurface(e, f, first, last);
    if (c.IsNull()) return Standard_False;
    c = Handle(Geom2d_Curve)::DownCast(c->Copy());
    t = EdgeTolerance(e);
    return Standard_True;
  }
  Standard_Boolean NewParameter(const TopoDS_Vertex& v, const TopoDS_Edge& e, Standard_Real& p,
                                Standard_Real& t) override {
    p = BRep_Tool::Parameter(v, e);
    t = BRep_Tool::Tolerance(v) * stretch + 2 * tol;
    return Standard_True;
  }
  GeomAbs_Shape Continuity(const TopoDS_Edge& e, const TopoDS_Face& f1, const TopoDS_Face& f2, const TopoDS_Edge&,
                           const TopoDS_Face&, const TopoDS_Face&) override {
    return BRep_Tool::Continuity(e, f1, f2);
  }

 private:
  // The 3D curve and each curve on a face lie within tol of the exact
  // mapped edge, so within 2 tol of each other.
  double EdgeTolerance(const TopoDS_Edge& e) const { return BRep_Tool::Tolerance(e) * stretch + 2 * tol; }
};

// Whether every occurrence of each part of `kind` has one placement (a part
// placed twice would need two mapped forms).
bool PlacedOnce(const TopoDS_Shape& shape, TopAbs_ShapeEnum kind) {
  std::map<const TopoDS_TShape*, TopLoc_Location> seen;
  for (TopExp_Explorer x(shape, kind); x.More(); x.Next()) {
    auto r = seen.emplace(x.Current().TShape().get(), x.Current().Location());
    if (!r.second && !(r.first->second == x.Current().Location())) return false;
  }
  return true;
}

// A copy of the shape in which every part placed in more than one place
// (a prism's top edges are its bottom's, moved) becomes one part for each
// place, with its geometry where that place puts it; parts keep their order,
// so the engine's maps of the copy list what they listed before.
class Unsharer {
 public:
  TopoDS_Shape Copy(const TopoDS_Shape& s) {
    // s carries its whole placement from the root.
    const TopoDS_Shape known = Find(s);
    if (!known.IsNull()) return known.Oriented(s.Orientation());
    TopoDS_Shape made;
    switch (s.ShapeType()) {
      case TopAbs_VERTEX: {
        TopoDS_Vertex v;
        m_b.MakeVertex(v, BRep_Tool::Pnt(TopoDS::Vertex(s)), BRep_Tool::Tolerance(TopoDS::Vertex(s)));
        made = v;
        break;
      }
      case TopAbs_EDGE: {
        const TopoDS_Edge e = TopoDS::Edge(s.Oriented(TopAbs_FORWARD));
        TopoDS_Edge n;
        double f, l;
        Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
        if (c.IsNull()) m_b.MakeEdge(n);
        else m_b.MakeEdge(n, c, BRep_Tool::Tolerance(e));
        if (!c.IsNull()) m_b.Range(n, f, l);
        m_b.Degenerated(n, BRep_Tool::Degenerated(e));
        for (TopoDS_Iterator it(e, Standard_False, Standard_True); it.More(); it.Next()) {
          const TopoDS_Vertex v = TopoDS::Vertex(it.Value());
          const TopoDS_Vertex nv = TopoDS::Vertex(Copy(v));
          m_b.Add(n, nv);
        }
        made = n;
        break;
      }
      default: {
        TopoDS_Shape n = s.EmptyCopied();
        n.Location(TopLoc_Location());
        n.Orientation(TopAbs_FORWARD);
        if (s.ShapeType() == TopAbs_FACE) {
          const TopoDS_Face f = TopoDS::Face(s.Oriented(TopAbs_FORWARD));
          TopoDS_Face nf;
          m_b.MakeFace(nf, BRep_Tool::Surface(f), BRep_Tool::Tolerance(f));
          m_b.NaturalRestriction(nf, BRep_Tool::NaturalRestriction(f));
          n = nf;
        }
        n.Free(Standard_True);
        for (TopoDS_Iterator it(s.Oriented(TopAbs_FORWARD), Standard_False, Standard_True); it.More(); it.Next())
          m_b.Add(n, Copy(it.Value()));
        made = n;
        break;
      }
    }
    m_done[s.TShape().get()].push_back({s.Location(), made});
    return made.Oriented(s.Orientation());
  }

  // Curves on faces and vertices' places on edges, once every part is made.
  void Finish(const TopoDS_Shape& root) {
    for (TopExp_Explorer fx(root, TopAbs_FACE); fx.More(); fx.Next()) {
      const TopoDS_Face f = TopoDS::Face(fx.Current().Oriented(TopAbs_FORWARD));
      const TopoDS_Face nf = TopoDS::Face(Find(f));
      for (TopExp_Explorer ex(f, TopAbs_EDGE); ex.More(); ex.Next()) {
        const TopoDS_Edge e = TopoDS::Edge(ex.Current());
        const TopoDS_Edge ne = TopoDS::Edge(Find(e).Oriented(TopAbs_FORWARD));
        double a, b;
        const double tol = BRep_Tool::Tolerance(e);
        if (BRep_Tool::IsClosed(e, f)) {
          Handle(Geom2d_Curve) c1 = BRep_Tool::CurveOnSurface(TopoDS::Edge(e.Oriented(TopAbs_FORWARD)), f, a, b);
          Handle(Geom2d_Curve) c2 = BRep_Tool::CurveOnSurface(TopoDS::Edge(e.Oriented(TopAbs_REVERSED)), f, a, b);
          if (c1.IsNull() || c2.IsNull()) continue;
          m_b.UpdateEdge(ne, c1, c2, nf, tol);
        } else {
          Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(TopoDS::Edge(e.Oriented(TopAbs_FORWARD)), f, a, b);
          if (c.IsNull()) continue;
          m_b.UpdateEdge(ne, c, nf, tol);
        }
        m_b.Range(ne, nf, a, b);
      }
    }
    for (TopExp_Explorer ex(root, TopAbs_EDGE); ex.More(); ex.Next()) {
      const TopoDS_Edge e = TopoDS::Edge(ex.Current().Oriented(TopAbs_FORWARD));
      const TopoDS_Edge ne = TopoDS::Edge(Find(e).Oriented(TopAbs_FORWARD));
      for (TopoDS_Iterator it(e, Standard_False, Standard_True); it.More(); it.Next()) {
        const TopoDS_Vertex v = TopoDS::Vertex(it.Value());
        // An end's parameter is the end of the edge's range.
        if (v.Orientation() == TopAbs_FORWARD || v.Orientation() == TopAbs_REVERSED) continue;
        m_b.UpdateVertex(TopoDS::Vertex(Find(v).Oriented(v.Orientation())), BRep_Tool::Parameter(v, e), ne,
                         BRep_Tool::Tolerance(v));
      }
      m_b.SameRange(ne, BRep_Tool::SameRange(e));
      m_b.SameParameter(ne, BRep_Tool::SameParameter(e));
    }
  }

 private:
  TopoDS_Shape Find(const TopoDS_Shape& s) const {
    auto it = m_done.find(s.TShape().get());
    if (it != m_done.end())
      for (const auto& kv : it->second)
        if (kv.first == s.Location()) return kv.second;
    return TopoDS_Shape();
  }
  BRep_Builder m_b;
  // Made parts by part and placement.
  std::map<const TopoDS_TShape*, std::vector<std::pair<TopLoc_Location, TopoDS_Shape>>> m_done;
};

TopoDS_Shape Unshared(const TopoDS_Shape& shape) {
  Unsharer u;
  TopoDS_Shape r = u.Copy(shape);
  u.Finish(shape);
  return r;
}

std::string Figure(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2g", x);
  return text;
}

}  // namespace

TopoDS_Shape MapAffine(const TopoDS_Shape& shape, const ON_Xform& xf, std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  why->clear();
  if (shape.IsNull()) return TopoDS_Shape();
  Handle(AffineModification) mod = new AffineModification();
  mod->a = FromXform(xf);
  mod->stretch = mod->a.Stretch();
  mod->reverses = mod->a.Determinant() < 0;
  if (!(std::fabs(mod->a.Determinant()) > 0)) {
    *why = "the map flattens the shape";
    return TopoDS_Shape();
  }
  // The tolerance from the mapped box of the shape's vertices and poles.
  Bnd_Box box;
  BRepBndLib::Add(shape, box, false);
  if (box.IsVoid() || box.IsOpen()) return TopoDS_Shape();
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  Bnd_Box mapped_box;
  for (int k = 0; k < 8; k++)
    mapped_box.Add(mod->a.Point(gp_Pnt(k & 1 ? x1 : x0, k & 2 ? y1 : y0, k & 4 ? z1 : z0)));
  mapped_box.Get(x0, y0, z0, x1, y1, z1);
  const double diagonal = std::sqrt(std::pow(x1 - x0, 2) + std::pow(y1 - y0, 2) + std::pow(z1 - z0, 2));
  mod->tol = std::max(kAffineMapRelativeTolerance * diagonal, 1e-12);

  // A part placed in two places needs two mapped forms.
  TopoDS_Shape unshared;
  if (!PlacedOnce(shape, TopAbs_FACE) || !PlacedOnce(shape, TopAbs_EDGE) || !PlacedOnce(shape, TopAbs_VERTEX)) {
    unshared = Unshared(shape);
    if (unshared.IsNull()) return TopoDS_Shape();
    return MapAffine(unshared, xf, why);
  }
  TopTools_IndexedMapOfShape faces, edges, vertices;
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
  try {
    for (int i = 1; i <= faces.Extent(); i++) {
      const TopoDS_Face& f = TopoDS::Face(faces(i));
      PlaneMap pm;
      if (KeepPlane(f, mod->a, pm, mod->on_planes)) {
        mod->planes[f.TShape().get()] = true;
        mod->surfaces[f.TShape().get()] = {pm.plane, f.Location()};
        continue;
      }
      Handle(Geom_Surface) s = MapFaceSurface(f, mod->a, mod->tol);
      if (s.IsNull()) {
        *why = "a face cannot be stretched within " + Figure(mod->tol) + " of its shape";
        return TopoDS_Shape();
      }
      mod->surfaces[f.TShape().get()] = {s, f.Location()};
    }
    for (int i = 1; i <= edges.Extent(); i++) {
      const TopoDS_Edge& e = TopoDS::Edge(edges(i));
      TopLoc_Location loc;
      double f, l;
      Handle(Geom_Curve) c = BRep_Tool::Curve(e, loc, f, l);
      if (c.IsNull()) continue;  // a collapsed side
      Handle(Geom_Curve) m = MapEdgeCurve(c, f, l, After(mod->a, loc), mod->tol);
      if (m.IsNull()) {
        *why = "an edge cannot be stretched within " + Figure(mod->tol) + " of its shape";
        return TopoDS_Shape();
      }
      mod->curves[e.TShape().get()] = {m, e.Location()};
    }
    for (int i = 1; i <= vertices.Extent(); i++) {
      const TopoDS_Vertex& v = TopoDS::Vertex(vertices(i));
      mod->points[v.TShape().get()] = {mod->a.Point(BRep_Tool::Pnt(v)), v.Location()};
    }
    BRepTools_Modifier modifier(shape, mod);
    if (!modifier.IsDone()) return TopoDS_Shape();
    TopoDS_Shape r = modifier.ModifiedShape(shape);
    if (r.IsNull()) return r;
    BRepTools::Clean(r);
    return r;
  } catch (Standard_Failure&) {
    return TopoDS_Shape();
  }
}

}  // namespace occt_bridge
