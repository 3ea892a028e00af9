// Checks of engine shapes: finiteness, and soundness of shapes read from
// outside (see shape_checks.h).
#include "brep/shape_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <sstream>
#include <unordered_set>
#include <vector>

#include <BRepCheck_Analyzer.hxx>
#include <BRepTools.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_TFace.hxx>
#include <BRep_TVertex.hxx>
#include <BRep_Tool.hxx>
#include <BinTools.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_BezierCurve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_OffsetCurve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <gp_Pnt2d.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_OffsetCurve.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>

#include "brep/occt_bridge.h"
#include "on_finite.h"

namespace occt_bridge {

namespace {

// The finiteness rule over engine geometry; the first fault is kept.
class FiniteCheck {
 public:
  // A fault's text, put together only when it is reported.
  struct Of {
    const char* head;
    const std::string& what;
  };
  static std::string Text(const std::string& s) { return s; }
  static std::string Text(const char* s) { return s; }
  static std::string Text(const Of& o) { return o.head + o.what; }

  explicit FiniteCheck(std::string* why) : m_why(why) {}

  bool Fail(const std::string& what) {
    if (m_why && m_why->empty()) *m_why = what;
    return false;
  }
  template <class W>
  bool Number(double x, double limit, const W& what) {
    if (!std::isfinite(x)) return Fail(Text(what) + " is not finite");
    if (std::fabs(x) > limit) return Fail(Text(what) + " lies beyond the " + LimitName(limit));
    return true;
  }
  template <class W>
  bool Pos(double x, const W& what) { return Number(x, ON_MODEL_LIMIT, what); }
  template <class W>
  bool Par(double x, const W& what) { return Number(x, ON_PARAMETER_LIMIT, what); }
  template <class W>
  bool Point(const gp_XYZ& p, const W& what) {
    return Pos(p.X(), what) && Pos(p.Y(), what) && Pos(p.Z(), what);
  }
  template <class W>
  bool Weight(double w, const W& what) {
    if (!std::isfinite(w) || !(w > 0.0)) return Fail(Text(what) + " is not positive");
    return true;
  }
  bool Trsf(const gp_Trsf& t, const std::string& what) {
    if (!Pos(t.TranslationPart().X(), what) || !Pos(t.TranslationPart().Y(), what) ||
        !Pos(t.TranslationPart().Z(), what) || !Par(t.ScaleFactor(), what))
      return false;
    for (int i = 1; i <= 3; i++)
      for (int j = 1; j <= 3; j++)
        if (!Par(t.Value(i, j), what)) return false;
    return true;
  }

  bool Curve(const Handle(Geom_Curve)& c, double f, double l, const std::string& what) {
    return AnyCurve<Geom_BSplineCurve, Geom_BezierCurve, Geom_TrimmedCurve, Geom_OffsetCurve>(
        c, f, l, what, ON_MODEL_LIMIT, [](const gp_Pnt& p) { return p.XYZ(); }, 0);
  }
  // Trimming curves lie in a surface's parameters.
  bool Curve2d(const Handle(Geom2d_Curve)& c, double f, double l, const std::string& what) {
    return AnyCurve<Geom2d_BSplineCurve, Geom2d_BezierCurve, Geom2d_TrimmedCurve, Geom2d_OffsetCurve>(
        c, f, l, what, ON_PARAMETER_LIMIT, [](const gp_Pnt2d& p) { return gp_XYZ(p.X(), p.Y(), 0.0); }, 0);
  }

  // Curves in space or in a surface's parameters: control points and
  // weights of B-splines and Beziers, the bases of trimmed and offset
  // curves, and for every kind its points over the range used.
  template <class BSpline, class Bezier, class Trimmed, class Offset, class Handle_, class Coords>
  bool AnyCurve(const Handle_& c, double f, double l, const std::string& what, double limit, const Coords& xyz,
                int depth) {
    if (c.IsNull()) return true;
    if (depth > 8) return Fail(what + " is nested too deeply");
    if (!Par(f, Of{"the range of ", what}) || !Par(l, Of{"the range of ", what})) return false;
    auto point = [&](const gp_XYZ& p, const auto& w) {
      return Number(p.X(), limit, w) && Number(p.Y(), limit, w) && Number(p.Z(), limit, w);
    };
    if (opencascade::handle<BSpline> b = opencascade::handle<BSpline>::DownCast(c)) {
      for (int i = 1; i <= b->NbPoles(); i++)
        if (!point(xyz(b->Pole(i)), Of{"a control point of ", what}) ||
            (b->IsRational() && !Weight(b->Weight(i), Of{"a weight of ", what})))
          return false;
      for (int i = 1; i <= b->NbKnots(); i++)
        if (!Par(b->Knot(i), Of{"a knot of ", what})) return false;
    } else if (opencascade::handle<Bezier> z = opencascade::handle<Bezier>::DownCast(c)) {
      for (int i = 1; i <= z->NbPoles(); i++)
        if (!point(xyz(z->Pole(i)), Of{"a control point of ", what}) ||
            (z->IsRational() && !Weight(z->Weight(i), Of{"a weight of ", what})))
          return false;
    } else if (opencascade::handle<Trimmed> t = opencascade::handle<Trimmed>::DownCast(c)) {
      if (!AnyCurve<BSpline, Bezier, Trimmed, Offset>(t->BasisCurve(), t->FirstParameter(), t->LastParameter(), what,
                                                       limit, xyz, depth + 1))
        return false;
    } else if (opencascade::handle<Offset> o = opencascade::handle<Offset>::DownCast(c)) {
      if (!Number(o->Offset(), limit, Of{"the offset of ", what}) ||
          !AnyCurve<BSpline, Bezier, Trimmed, Offset>(o->BasisCurve(), f, l, what, limit, xyz, depth + 1))
        return false;
    }
    try {
      for (double t : {f, 0.5 * (f + l), l})
        if (!point(xyz(c->Value(t)), Of{"a point of ", what})) return false;
    } catch (Standard_Failure&) {
      return Fail(what + " cannot be evaluated");
    }
    return true;
  }

  bool Surface(const Handle(Geom_Surface)& s, double u0, double u1, double v0, double v1, const std::string& what,
               int depth = 0) {
    if (s.IsNull()) return true;
    if (depth > 8) return Fail(what + " is nested too deeply");
    for (double p : {u0, u1, v0, v1})
      if (!Par(p, Of{"the parameter range of ", what})) return false;
    if (Handle(Geom_BSplineSurface) b = Handle(Geom_BSplineSurface)::DownCast(s)) {
      for (int i = 1; i <= b->NbUPoles(); i++)
        for (int j = 1; j <= b->NbVPoles(); j++)
          if (!Point(b->Pole(i, j).XYZ(), Of{"a control point of ", what}) ||
              ((b->IsURational() || b->IsVRational()) && !Weight(b->Weight(i, j), Of{"a weight of ", what})))
            return false;
      for (int i = 1; i <= b->NbUKnots(); i++)
        if (!Par(b->UKnot(i), Of{"a knot of ", what})) return false;
      for (int i = 1; i <= b->NbVKnots(); i++)
        if (!Par(b->VKnot(i), Of{"a knot of ", what})) return false;
    } else if (Handle(Geom_BezierSurface) z = Handle(Geom_BezierSurface)::DownCast(s)) {
      for (int i = 1; i <= z->NbUPoles(); i++)
        for (int j = 1; j <= z->NbVPoles(); j++)
          if (!Point(z->Pole(i, j).XYZ(), Of{"a control point of ", what}) ||
              ((z->IsURational() || z->IsVRational()) && !Weight(z->Weight(i, j), Of{"a weight of ", what})))
            return false;
    } else if (Handle(Geom_RectangularTrimmedSurface) t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)) {
      double a, b, c, d;
      t->Bounds(a, b, c, d);
      if (!Surface(t->BasisSurface(), a, b, c, d, what, depth + 1)) return false;
    } else if (Handle(Geom_OffsetSurface) o = Handle(Geom_OffsetSurface)::DownCast(s)) {
      if (!Pos(o->Offset(), Of{"the offset of ", what}) || !Surface(o->BasisSurface(), u0, u1, v0, v1, what, depth + 1))
        return false;
    } else if (Handle(Geom_SurfaceOfRevolution) r = Handle(Geom_SurfaceOfRevolution)::DownCast(s)) {
      if (!Point(r->Location().XYZ(), Of{"the axis of ", what}) ||
          !Curve(r->BasisCurve(), v0, v1, Text(Of{"the profile of ", what})))
        return false;
    } else if (Handle(Geom_SurfaceOfLinearExtrusion) e = Handle(Geom_SurfaceOfLinearExtrusion)::DownCast(s)) {
      if (!Curve(e->BasisCurve(), u0, u1, Text(Of{"the profile of ", what}))) return false;
    }
    try {
      for (double u : {u0, 0.5 * (u0 + u1), u1})
        for (double v : {v0, 0.5 * (v0 + v1), v1})
          if (!Point(s->Value(u, v).XYZ(), Of{"a point of ", what})) return false;
    } catch (Standard_Failure&) {
      return Fail(what + " cannot be evaluated");
    }
    return true;
  }

 private:
  static std::string LimitName(double limit) {
    char buf[64];
    snprintf(buf, sizeof buf, "%s of %g%s", limit == ON_MODEL_LIMIT ? "model limit" : "parameter limit", limit,
             limit == ON_MODEL_LIMIT ? " units" : "");
    return buf;
  }
  std::string* m_why;
};

bool IsFiniteShape(const TopoDS_Shape& s, FiniteCheck& fc) {
  for (TopExp_Explorer x(s, TopAbs_VERTEX); x.More(); x.Next()) {
    const TopoDS_Vertex& v = TopoDS::Vertex(x.Current());
    if (!fc.Point(BRep_Tool::Pnt(v).XYZ(), "a vertex") || !fc.Pos(BRep_Tool::Tolerance(v), "a vertex tolerance"))
      return false;
  }
  for (TopExp_Explorer x(s, TopAbs_EDGE); x.More(); x.Next()) {
    const TopoDS_Edge& e = TopoDS::Edge(x.Current());
    if (!fc.Pos(BRep_Tool::Tolerance(e), "an edge tolerance")) return false;
    if (BRep_Tool::Degenerated(e)) continue;
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
    if (!fc.Curve(c, f, l, "an edge curve")) return false;
  }
  for (TopExp_Explorer x(s, TopAbs_FACE); x.More(); x.Next()) {
    const TopoDS_Face& face = TopoDS::Face(x.Current());
    if (!fc.Pos(BRep_Tool::Tolerance(face), "a face tolerance")) return false;
    for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next()) {
      double f = 0, l = 0;
      Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(TopoDS::Edge(ex.Current()), face, f, l);
      if (!fc.Curve2d(pc, f, l, "a trimming curve")) return false;
    }
    Handle(Geom_Surface) srf = BRep_Tool::Surface(face);
    if (!srf.IsNull()) {
      double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
      BRepTools::UVBounds(face, u0, u1, v0, v1);
      if (!fc.Surface(srf, u0, u1, v0, v1, "a face surface")) return false;
    }
    TopLoc_Location loc;
    const Handle(Poly_Triangulation)& tri = BRep_Tool::Triangulation(face, loc);
    if (!tri.IsNull())
      for (int i = 1; i <= tri->NbNodes(); i++)
        if (!fc.Point(tri->Node(i).XYZ(), "a mesh vertex of a face")) return false;
  }
  return true;
}

// The structure of a shape read from outside.
class StructureCheck {
 public:
  explicit StructureCheck(std::string* why) : m_why(why), m_fc(why) {}

  bool Fail(const std::string& what) {
    if (m_why && m_why->empty()) *m_why = what;
    return false;
  }

  bool Walk(const TopoDS_Shape& s, const TopoDS_Face* face, int depth) {
    if (s.IsNull() || s.TShape().IsNull()) return Fail("a part of the shape is missing");
    if (depth > 32) return Fail("the shape is nested too deeply");
    const int o = (int)s.Orientation();
    if (o < (int)TopAbs_FORWARD || o > (int)TopAbs_EXTERNAL) return Fail("a part of the shape has no orientation");
    if (!s.Location().IsIdentity() && !m_fc.Trsf(s.Location().Transformation(), "a placement of a part"))
      return false;
    const TopAbs_ShapeEnum type = s.ShapeType();
    switch (type) {
      case TopAbs_VERTEX:
        if (Handle(BRep_TVertex)::DownCast(s.TShape()).IsNull()) return Fail("a vertex has no point");
        break;
      case TopAbs_EDGE: {
        if (Handle(BRep_TEdge)::DownCast(s.TShape()).IsNull()) return Fail("an edge has no geometry");
        const TopoDS_Edge& e = TopoDS::Edge(s);
        if (!BRep_Tool::Degenerated(e)) {
          TopLoc_Location loc;
          double f = 0, l = 0;
          if (BRep_Tool::Curve(e, loc, f, l).IsNull()) return Fail("an edge has no curve");
        }
        if (face) {
          double f = 0, l = 0;
          if (BRep_Tool::CurveOnSurface(e, *face, f, l).IsNull()) return Fail("an edge has no curve on its face");
        }
        break;
      }
      case TopAbs_FACE:
        if (Handle(BRep_TFace)::DownCast(s.TShape()).IsNull() || BRep_Tool::Surface(TopoDS::Face(s)).IsNull())
          return Fail("a face has no surface");
        break;
      default:
        break;
    }
    // Shared parts are walked once (with their first face, for the
    // curves on it).
    const bool first = m_seen.insert(s.TShape().get()).second;
    if (!first && type != TopAbs_WIRE && type != TopAbs_FACE) return true;
    if (type == TopAbs_FACE && !first) return true;
    TopoDS_Face here;
    if (type == TopAbs_FACE) here = TopoDS::Face(s);
    for (TopoDS_Iterator it(s, false, false); it.More(); it.Next()) {
      const TopoDS_Shape& c = it.Value();
      if (c.IsNull() || c.TShape().IsNull()) return Fail("a part of the shape is missing");
      if (!MayHold(type, c.ShapeType())) return Fail("a part of the shape holds a part of the wrong kind");
      if (!Walk(c, type == TopAbs_FACE ? &here : (type == TopAbs_WIRE ? face : nullptr), depth + 1)) return false;
    }
    return true;
  }

 private:
  static bool MayHold(TopAbs_ShapeEnum parent, TopAbs_ShapeEnum child) {
    switch (parent) {
      case TopAbs_COMPOUND: return child >= TopAbs_COMPOUND && child <= TopAbs_VERTEX;
      case TopAbs_COMPSOLID: return child == TopAbs_SOLID;
      case TopAbs_SOLID: return child == TopAbs_SHELL || child == TopAbs_FACE || child == TopAbs_EDGE ||
                                child == TopAbs_VERTEX;
      case TopAbs_SHELL: return child == TopAbs_FACE;
      case TopAbs_FACE: return child == TopAbs_WIRE || child == TopAbs_EDGE || child == TopAbs_VERTEX;
      case TopAbs_WIRE: return child == TopAbs_EDGE;
      case TopAbs_EDGE: return child == TopAbs_VERTEX;
      default: return false;
    }
  }
  std::string* m_why;
  FiniteCheck m_fc;
  std::unordered_set<const void*> m_seen;
};

// A stream that refuses every read past its bytes.
class CheckedStream : public std::istringstream {
 public:
  explicit CheckedStream(const std::string& bytes) : std::istringstream(bytes, std::ios::in | std::ios::binary) {
    exceptions(std::ios::failbit | std::ios::badbit);
  }
};

}  // namespace

bool ShapeIsFinite(const TopoDS_Shape& s, std::string* why) {
  if (s.IsNull()) return true;
  FiniteCheck fc(why);
  try {
    return IsFiniteShape(s, fc);
  } catch (Standard_Failure&) {
    return fc.Fail("the shape cannot be evaluated");
  }
}

bool ShapeIsSound(const TopoDS_Shape& s, bool needs_faces, std::string* why) {
  std::string w;
  try {
    StructureCheck sc(&w);
    if (s.IsNull()) w = "the shape is empty";
    else if (!sc.Walk(s, nullptr, 0)) {
    } else if (needs_faces && !TopExp_Explorer(s, TopAbs_FACE).More()) {
      w = "the shape has no face";
    } else if (!ShapeIsFinite(s, &w)) {
    } else if (!BRepCheck_Analyzer(s).IsValid()) {
      w = "the shape check finds faults in it";
    }
  } catch (Standard_Failure& e) {
    w = std::string("the shape cannot be checked: ") + e.GetMessageString();
  }
  if (w.empty()) return true;
  if (why) *why = w;
  return false;
}

std::string ShapeBytes(const TopoDS_Shape& s) {
  std::ostringstream os(std::ios::out | std::ios::binary);
  try {
    BinTools::Write(s, os, false, false, BinTools_FormatVersion_CURRENT);
  } catch (Standard_Failure&) {
    return std::string();
  }
  return os ? os.str() : std::string();
}

bool ReadShapeBytes(const std::string& bytes, TopoDS_Shape& s) {
  s.Nullify();
  try {
    CheckedStream is(bytes);
    BinTools::Read(s, is);
  } catch (Standard_OutOfMemory&) {
    throw std::bad_alloc();
  } catch (Standard_Failure& e) {
    // The engine's readers pass memory failures on in their own words.
    const char* what = e.GetMessageString();
    if (what && std::strstr(what, "Standard_OutOfMemory")) throw std::bad_alloc();
    s.Nullify();
  } catch (std::bad_alloc&) {
    throw;
  } catch (std::exception&) {
    s.Nullify();
  }
  return !s.IsNull();
}

// ---------------------------------------------------------------------------
// Faces over their whole surface.

namespace {

// How near a parameter must lie to a side of the surface's rectangle, as a
// part of the rectangle's width.
constexpr double kWholeSide = 1e-9;

// True when the curve lies on one side of the rectangle [u0, u1] x [v0, v1]:
// a line along it, or a spline whose control points all lie on it.
bool OnRectangleSide(const Handle(Geom2d_Curve)& c, double u0, double u1, double v0, double v1) {
  Handle(Geom2d_Curve) basis = c;
  while (auto trimmed = Handle(Geom2d_TrimmedCurve)::DownCast(basis)) basis = trimmed->BasisCurve();
  std::vector<gp_Pnt2d> pts;
  if (auto line = Handle(Geom2d_Line)::DownCast(basis)) {
    const gp_Dir2d dir = line->Direction();
    if (std::fabs(dir.X()) > 1e-15 && std::fabs(dir.Y()) > 1e-15) return false;
    pts.push_back(line->Location());
    pts.push_back(line->Location().Translated(gp_Vec2d(dir)));
  } else if (auto bs = Handle(Geom2d_BSplineCurve)::DownCast(basis)) {
    for (int i = 1; i <= bs->NbPoles(); i++) pts.push_back(bs->Pole(i));
  } else if (auto bz = Handle(Geom2d_BezierCurve)::DownCast(basis)) {
    for (int i = 1; i <= bz->NbPoles(); i++) pts.push_back(bz->Pole(i));
  } else {
    return false;
  }
  const double eu = kWholeSide * std::fabs(u1 - u0), ev = kWholeSide * std::fabs(v1 - v0);
  for (double side : {u0, u1}) {
    bool all = true;
    for (const gp_Pnt2d& q : pts) all = all && std::fabs(q.X() - side) <= eu;
    if (all) return true;
  }
  for (double side : {v0, v1}) {
    bool all = true;
    for (const gp_Pnt2d& q : pts) all = all && std::fabs(q.Y() - side) <= ev;
    if (all) return true;
  }
  return false;
}

}  // namespace

bool IsWholeSurfaceFace(const TopoDS_Face& face) {
  TopLoc_Location loc;
  const Handle(Geom_Surface) s = BRep_Tool::Surface(face, loc);
  if (s.IsNull()) return false;
  double su0 = 0, su1 = 0, sv0 = 0, sv1 = 0, u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  s->Bounds(su0, su1, sv0, sv1);
  if (!std::isfinite(su0) || !std::isfinite(su1) || !std::isfinite(sv0) || !std::isfinite(sv1)) return false;
  BRepTools::UVBounds(face, u0, u1, v0, v1);
  const double eu = kWholeSide * (su1 - su0), ev = kWholeSide * (sv1 - sv0);
  if (std::fabs(u0 - su0) > eu || std::fabs(u1 - su1) > eu || std::fabs(v0 - sv0) > ev || std::fabs(v1 - sv1) > ev)
    return false;
  int wires = 0;
  for (TopoDS_Iterator w(face, false, false); w.More(); w.Next()) {
    if (w.Value().ShapeType() != TopAbs_WIRE || ++wires > 1) return false;
    for (TopExp_Explorer x(w.Value(), TopAbs_EDGE); x.More(); x.Next()) {
      const TopoDS_Edge& e = TopoDS::Edge(x.Current());
      double f = 0, l = 0;
      const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, face, f, l);
      if (pc.IsNull() || !OnRectangleSide(pc, su0, su1, sv0, sv1)) return false;
      // A seam has a second curve on the surface, on the opposite side.
      if (BRep_Tool::IsClosed(e, face)) {
        const Handle(Geom2d_Curve) other =
            BRep_Tool::CurveOnSurface(TopoDS::Edge(e.Reversed()), face, f, l);
        if (other.IsNull() || !OnRectangleSide(other, su0, su1, sv0, sv1)) return false;
      }
    }
  }
  return wires == 1;
}

}  // namespace occt_bridge
