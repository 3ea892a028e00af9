// Checks of engine shapes: finiteness, and soundness of shapes read from
// outside (see shape_checks.h).
#include "brep/shape_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

#include "base/side_by_side.h"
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

// The tolerance a part holds. BRep_Tool::Tolerance answers at least the
// engine's confusion, so a NaN or -inf held would read as 1e-7 there.
template <class TShape, class Part>
double OwnTolerance(const Part& p) {
  const opencascade::handle<TShape> t = opencascade::handle<TShape>::DownCast(p.TShape());
  return t.IsNull() ? 0.0 : t->Tolerance();
}
double OwnTolerance(const TopoDS_Vertex& v) { return OwnTolerance<BRep_TVertex>(v); }
double OwnTolerance(const TopoDS_Edge& e) { return OwnTolerance<BRep_TEdge>(e); }
double OwnTolerance(const TopoDS_Face& f) { return OwnTolerance<BRep_TFace>(f); }

bool IsFiniteShape(const TopoDS_Shape& s, FiniteCheck& fc) {
  for (TopExp_Explorer x(s, TopAbs_VERTEX); x.More(); x.Next()) {
    const TopoDS_Vertex& v = TopoDS::Vertex(x.Current());
    if (!fc.Point(BRep_Tool::Pnt(v).XYZ(), "a vertex") || !fc.Pos(OwnTolerance(v), "a vertex tolerance"))
      return false;
  }
  for (TopExp_Explorer x(s, TopAbs_EDGE); x.More(); x.Next()) {
    const TopoDS_Edge& e = TopoDS::Edge(x.Current());
    if (!fc.Pos(OwnTolerance(e), "an edge tolerance")) return false;
    if (BRep_Tool::Degenerated(e)) continue;
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
    if (!fc.Curve(c, f, l, "an edge curve")) return false;
  }
  for (TopExp_Explorer x(s, TopAbs_FACE); x.More(); x.Next()) {
    const TopoDS_Face& face = TopoDS::Face(x.Current());
    if (!fc.Pos(OwnTolerance(face), "a face tolerance")) return false;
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
    // Parts are taken with their parents' locations, as the face is: a curve
    // on a face is found by the edge's placement relative to the face's.
    for (TopoDS_Iterator it(s, false, true); it.More(); it.Next()) {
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

// The steps of a B-spline surface's parameter resolution as the engine
// computes it (BSplSLib::Resolution): a pass over the poles in each
// direction, and in a rational direction a window of up to (3p + 3) x
// (3q + 3) poles around each pole. About 4 ns a step here.
double ResolutionSteps(const Geom_BSplineSurface& s) {
  const double nu = s.NbUPoles(), nv = s.NbVPoles();
  const double window = std::min(3.0 * s.UDegree() + 3.0, nu) * std::min(3.0 * s.VDegree() + 3.0, nv);
  return nu * nv * ((s.IsURational() ? window : 1.0) + (s.IsVRational() ? window : 1.0));
}

// A surface whose resolution takes about 0.2 ms or more: worth a thread.
constexpr double kStepsWorthAThread = 50000;

// The engine's check asks each B-spline surface of the shape for its
// parameter resolution, which the surface computes from all its poles once
// and keeps; on a big rational surface that is a millisecond or more, and
// the check, which runs on one thread, computes them one after another.
// Where two or more surfaces are that costly, they are computed here first,
// side by side on the engine's threads, so that the check finds them kept.
// Each piece works on its own surface and nothing else runs meanwhile; the
// values are the surface's own whichever thread computes them, so the
// check's verdict is the same. A surface that fails here is left for the
// check, which meets the failure where it always has. (The engine's own
// parallel check is not used: its tasks for two faces share the adaptor of
// the edge between them.)
void KeepSurfaceResolutions(const TopoDS_Shape& s) {
  // Where the pieces would run on this thread alone (a forked child), the
  // check computes them as well.
  if (!side_by_side::OnThreads()) return;
  std::vector<Handle(Geom_BSplineSurface)> costly;
  std::unordered_set<const Geom_Surface*> seen;
  for (TopExp_Explorer x(s, TopAbs_FACE); x.More(); x.Next()) {
    TopLoc_Location loc;
    Handle(Geom_Surface) g = BRep_Tool::Surface(TopoDS::Face(x.Current()), loc);
    // A trimmed surface is resolved through the surface it trims (never
    // itself a trimmed one: the engine takes the inner one's).
    Handle(Geom_RectangularTrimmedSurface) t = Handle(Geom_RectangularTrimmedSurface)::DownCast(g);
    if (!t.IsNull()) g = t->BasisSurface();
    Handle(Geom_BSplineSurface) b = Handle(Geom_BSplineSurface)::DownCast(g);
    if (!b.IsNull() && seen.insert(b.get()).second && ResolutionSteps(*b) >= kStepsWorthAThread)
      costly.push_back(b);
  }
  if (costly.size() < 2) return;
  side_by_side::InPieces(costly.size(), 1, [&costly](size_t i, size_t) {
    try {
      double u = 0, v = 0;
      costly[i]->Resolution(1.0, u, v);
    } catch (...) {
    }
    return true;
  });
}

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

bool ShapeIsSound(const TopoDS_Shape& s, bool needs_faces, std::string* why, bool known_finite) {
  std::string w;
  try {
    StructureCheck sc(&w);
    if (s.IsNull()) w = "the shape is empty";
    else if (!sc.Walk(s, nullptr, 0)) {
    } else if (needs_faces && !TopExp_Explorer(s, TopAbs_FACE).More()) {
      w = "the shape has no face";
    } else if (!known_finite && !ShapeIsFinite(s, &w)) {
    } else {
      KeepSurfaceResolutions(s);
      if (!BRepCheck_Analyzer(s).IsValid()) w = "the shape check finds faults in it";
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
// The binary form walked before the engine reads it.

namespace {

// What the engine takes at most: a B-spline's or Bezier's degree, and how
// deep trimmed and offset curves and surfaces may nest here.
constexpr int kMaxDegree = 25, kMaxNesting = 64;
// The engine reads a header word into a buffer of 255 characters.
constexpr size_t kMaxWord = 254;
// Its version lines, by format number (the engine's own texts).
const char* const kVersions[] = {"", "Open CASCADE Topology V1 (c)", "Open CASCADE Topology V2 (c)",
                                 "Open CASCADE Topology V3 (c)", "Open CASCADE Topology V4, (c) Open Cascade"};

// Follows the bytes as the engine's reader (BinTools) takes them: numbers in
// the machine's order, header words and table counts as text. Each step
// returns false when the walk ends, refused: a fault found, or bytes it does
// not follow (the engine may read on where the walk cannot).
class ByteScan {
 public:
  ByteScan(const std::string& bytes, std::string* why) : m_b(bytes), m_why(why) {}
  bool refused = false;

  bool Walk() {
    if (!Version() || !Locations()) return false;
    if (!Table("Curve2ds", true, [&] { return Curve2d(0); })) return false;
    if (!Table("Curves", true, [&] { return Curve(0); })) return false;
    if (!Table("Polygon3D", false, [&] { return Polygon3D(); })) return false;
    if (!Table("PolygonOnTriangulations", false, [&] { return PolygonOnTriangulation(); })) return false;
    if (!Table("Surfaces", true, [&] { return Surface(0); })) return false;
    if (!Table("Triangulations", false, [&] { return Triangulation(); })) return false;
    if (!Table("TShapes", true, [&] { return TShape(); })) return false;
    return Sub(nullptr);
  }

 private:
  size_t Left() const { return m_b.size() - m_at; }
  // Bytes the walk does not follow: the engine would read numbers that
  // nothing here has looked at, so the block is refused.
  bool Lost() {
    return Refuse("its shape data is not in the engine's form (at byte " + std::to_string(m_at) + ")");
  }
  bool Refuse(const std::string& what) {
    if (m_why) *m_why = what;
    refused = true;
    return false;
  }
  bool Byte(int& c) {
    if (m_at >= m_b.size()) return Lost();
    c = (unsigned char)m_b[m_at++];
    return true;
  }
  bool Skip(size_t n) {
    if (Left() < n) return Lost();
    m_at += n;
    return true;
  }
  bool Int(int32_t& v) {
    if (Left() < 4) return Lost();
    std::memcpy(&v, m_b.data() + m_at, 4);
    m_at += 4;
    return true;
  }
  bool Ints(int n) { return Skip(4 * (size_t)n); }
  bool Ext(int& v) {
    if (Left() < 2) return Lost();
    uint16_t x;
    std::memcpy(&x, m_b.data() + m_at, 2);
    m_at += 2;
    v = x;
    return true;
  }
  bool Real(const char* what) {
    if (Left() < 8) return Lost();
    double x;
    std::memcpy(&x, m_b.data() + m_at, 8);
    m_at += 8;
    if (!std::isfinite(x)) return Refuse(std::string("its shape data holds ") + what + " that is not finite");
    return true;
  }
  bool Reals(int n, const char* what) {
    for (int i = 0; i < n; i++)
      if (!Real(what)) return false;
    return true;
  }
  bool ShortReals(long long n, const char* what) {
    for (long long i = 0; i < n; i++) {
      if (Left() < 4) return Lost();
      float x;
      std::memcpy(&x, m_b.data() + m_at, 4);
      m_at += 4;
      if (!std::isfinite(x)) return Refuse(std::string("its shape data holds ") + what + " that is not finite");
    }
    return true;
  }
  // `count` items of at least `each` bytes must fit in what is left.
  bool Fits(long long count, unsigned long long each, const char* what) {
    if (count < 0) return Refuse("its shape data declares a negative count of " + std::string(what));
    if ((unsigned long long)count > Left() / each)
      return Refuse("its shape data declares " + std::to_string(count) + " " + what + ", more than its " +
                    std::to_string(m_b.size()) + " bytes can hold");
    return true;
  }
  bool Degree(int degree) {
    if (degree > kMaxDegree)
      return Refuse("its shape data declares a degree of " + std::to_string(degree) + ", past the engine's " +
                    std::to_string(kMaxDegree));
    return true;
  }
  bool Nesting(int depth) {
    if (depth > kMaxNesting) return Refuse("its shape data nests curves or surfaces too deeply");
    return true;
  }
  static bool Space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  void SkipSpace() {
    while (m_at < m_b.size() && Space(m_b[m_at])) m_at++;
  }
  // A word as `stream >> buffer` reads it.
  bool Word(std::string& w) {
    SkipSpace();
    const size_t from = m_at;
    while (m_at < m_b.size() && !Space(m_b[m_at])) m_at++;
    if (m_at == from) return Lost();
    if (m_at - from > kMaxWord) return Refuse("a header word of its shape data is longer than the engine reads");
    w.assign(m_b, from, m_at - from);
    return true;
  }
  // A count as `stream >> n` reads it, and the character after it.
  bool TextCount(long long& n) {
    SkipSpace();
    bool negative = false;
    if (m_at < m_b.size() && (m_b[m_at] == '+' || m_b[m_at] == '-')) negative = m_b[m_at++] == '-';
    const size_t from = m_at;
    n = 0;
    while (m_at < m_b.size() && m_b[m_at] >= '0' && m_b[m_at] <= '9') {
      n = n * 10 + (m_b[m_at++] - '0');
      if (n > INT32_MAX) return Lost();  // the engine's stream fails
    }
    if (m_at == from) return Lost();
    if (negative) n = -n;
    return Skip(1);
  }
  bool Version() {
    for (;;) {
      const size_t nl = m_b.find('\n', m_at);
      if (nl == std::string::npos || nl - m_at > 99) return Lost();
      std::string line = m_b.substr(m_at, nl - m_at);
      line.resize(std::strlen(line.c_str()));
      m_at = nl + 1;
      while (line.size() > 1 && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      for (int v = 1; v <= 4; v++)
        if (line == kVersions[v]) {
          m_format = v;
          return true;
        }
    }
  }
  // A table: its header word, its count, and each entry.
  template <class Entry>
  bool Table(const char* name, bool exact, const Entry& entry) {
    std::string w;
    if (!Word(w)) return false;
    if (exact ? w != name : w.find(name) == std::string::npos) return Lost();
    long long n = 0;
    if (!TextCount(n) || !Fits(n, 1, name)) return false;
    for (long long i = 0; i < n; i++)
      if (!entry()) return false;
    return true;
  }
  bool Locations() {
    return Table("Locations", true, [&] {
      int type = 0;
      if (!Byte(type)) return false;
      if (type == 1) return Reals(12, "a placement");
      if (type != 2) return Lost();
      for (int32_t l = 0;;) {
        if (!Int(l)) return false;
        if (l == 0) return true;
        if (!Ints(1)) return false;
      }
    });
  }
  // Control points of `dim` coordinates (and a weight when rational).
  bool Poles(long long n, int dim, bool rational) {
    if (!Fits(n, (unsigned long long)(dim + (rational ? 1 : 0)) * 8, "control points")) return false;
    for (long long i = 0; i < n; i++)
      if (!Reals(dim, "a control point") || (rational && !Real("a weight"))) return false;
    return true;
  }
  bool Knots(int32_t n) {
    if (!Fits(n, 12, "knots")) return false;
    for (int32_t i = 0; i < n; i++)
      if (!Real("a knot") || !Ints(1)) return false;
    return true;
  }
  bool Bezier(int dim) {
    int rational = 0, degree = 0;
    if (!Byte(rational) || !Ext(degree) || !Degree(degree)) return false;
    return Poles(degree + 1, dim, rational != 0);
  }
  bool BSpline(int dim) {
    int rational = 0, degree = 0;
    int32_t poles = 0, knots = 0;
    if (!Byte(rational) || !Skip(1) || !Ext(degree) || !Int(poles) || !Int(knots)) return false;
    // The sizes first: the engine makes its arrays before it looks at the degree.
    if (!Fits(poles, (unsigned long long)(dim + (rational != 0)) * 8, "control points") || !Fits(knots, 12, "knots") ||
        !Degree(degree))
      return false;
    return Poles(poles, dim, rational != 0) && Knots(knots);
  }
  bool Curve(int depth) {
    int type = 0;
    if (!Nesting(depth) || !Byte(type)) return false;
    switch (type) {
      case 1: return Reals(6, "a line");
      case 2: case 4: return Reals(13, "a conic");
      case 3: case 5: return Reals(14, "a conic");
      case 6: return Bezier(3);
      case 7: return BSpline(3);
      case 8: return Reals(2, "a range") && Curve(depth + 1);
      case 9: return Reals(4, "an offset") && Curve(depth + 1);
      default: return Lost();
    }
  }
  bool Curve2d(int depth) {
    int type = 0;
    if (!Nesting(depth) || !Byte(type)) return false;
    switch (type) {
      case 1: return Reals(4, "a line");
      case 2: case 4: return Reals(7, "a conic");
      case 3: case 5: return Reals(8, "a conic");
      case 6: return Bezier(2);
      case 7: return BSpline(2);
      case 8: return Reals(2, "a range") && Curve2d(depth + 1);
      case 9: return Real("an offset") && Curve2d(depth + 1);
      default: return Lost();
    }
  }
  bool Surface(int depth) {
    int type = 0;
    if (!Nesting(depth) || !Byte(type)) return false;
    switch (type) {
      case 1: return Reals(12, "a plane");
      case 2: case 4: return Reals(13, "a surface frame");
      case 3: case 5: return Reals(14, "a surface frame");
      case 6: return Reals(3, "a direction") && Curve(depth + 1);
      case 7: return Reals(6, "an axis") && Curve(depth + 1);
      case 8: {
        int ur = 0, vr = 0, ud = 0, vd = 0;
        if (!Byte(ur) || !Byte(vr) || !Ext(ud) || !Degree(ud) || !Ext(vd) || !Degree(vd)) return false;
        return Poles((long long)(ud + 1) * (vd + 1), 3, ur || vr);
      }
      case 9: {
        int ur = 0, vr = 0, ud = 0, vd = 0;
        int32_t nu = 0, nv = 0, ku = 0, kv = 0;
        if (!Byte(ur) || !Byte(vr) || !Skip(2) || !Ext(ud) || !Ext(vd) || !Int(nu) || !Int(nv) || !Int(ku) ||
            !Int(kv))
          return false;
        if (nu < 0 || nv < 0) return Fits(std::min(nu, nv), 1, "control points");
        const long long poles = (long long)nu * nv;
        if (!Fits(poles, (ur || vr) ? 32 : 24, "control points") || !Fits(ku, 12, "knots") || !Fits(kv, 12, "knots") ||
            !Degree(ud) || !Degree(vd))
          return false;
        return Poles(poles, 3, ur || vr) && Knots(ku) && Knots(kv);
      }
      case 10: return Reals(4, "a range") && Surface(depth + 1);
      case 11: return Real("an offset") && Surface(depth + 1);
      default: return Lost();
    }
  }
  bool Polygon3D() {
    int32_t n = 0;
    int params = 0;
    if (!Int(n) || !Byte(params) || !Real("a deflection")) return false;
    if (!Fits(n, params ? 32 : 24, "polygon nodes")) return false;
    return Reals(3 * n, "a polygon node") && (!params || Reals(n, "a parameter"));
  }
  bool PolygonOnTriangulation() {
    int32_t n = 0;
    int params = 0;
    if (!Int(n) || !Fits(n, 4, "polygon nodes") || !Ints(n) || !Real("a deflection") || !Byte(params)) return false;
    if (!params) return true;
    return Fits(n, 8, "parameters") && Reals(n, "a parameter");
  }
  bool Triangulation() {
    int32_t nodes = 0, triangles = 0;
    int uv = 0, normals = 0;
    if (!Int(nodes) || !Int(triangles) || !Byte(uv)) return false;
    if (m_format >= 4 && !Byte(normals)) return false;
    if (!Real("a deflection")) return false;
    if (!Fits(nodes, 24 + (uv ? 16 : 0) + (normals ? 12 : 0), "mesh nodes") || !Fits(triangles, 12, "triangles"))
      return false;
    if (!Reals(3 * nodes, "a mesh node") || (uv && !Reals(2 * nodes, "a mesh node")) || !Ints(3 * triangles))
      return false;
    return !normals || ShortReals(3LL * nodes, "a mesh normal");
  }
  bool Vertex() {
    if (!Real("a tolerance") || !Reals(3, "a vertex")) return false;
    for (int val = 1; val > 0;) {
      if (m_format == 3) {
        if (!Byte(val)) return false;
        if (val > 0 && val <= 3 && !Real("a parameter")) return false;
      } else {
        // The engine tries the parameter before the kind, and goes back
        // when the byte after it names no kind.
        if (Left() < 9) return Lost();
        val = (unsigned char)m_b[m_at + 8];
        if (val >= 1 && val <= 3) {
          if (!Real("a parameter")) return false;
          m_at++;
        } else {
          if (!Byte(val)) return false;
          if (val > 0 && val <= 3 && !Real("a parameter")) return false;
        }
      }
      switch (val) {
        case 0: break;
        case 1: if (!Ints(1)) return false; break;
        case 2: if (!Ints(2)) return false; break;
        case 3: if (!Real("a parameter") || !Ints(1)) return false; break;
        default: return Lost();
      }
      if (val > 0 && !Ints(1)) return false;
    }
    return true;
  }
  bool Edge() {
    if (!Real("a tolerance") || !Skip(3)) return false;
    for (int val = 1; val > 0;) {
      if (!Byte(val)) return false;
      switch (val) {
        case 0: break;
        case 1:
          if (!Ints(2) || !Reals(2, "a range")) return false;
          break;
        case 2:
        case 3:
          if (!Ints(1) || (val == 3 && (!Ints(1) || !Skip(1))) || !Ints(2) || !Reals(2, "a range")) return false;
          if ((m_format == 2 || m_format == 3) && !Reals(4, "a parameter")) return false;
          break;
        case 4:
          if (!Skip(1) || !Ints(4)) return false;
          break;
        case 5:
          if (!Ints(2)) return false;
          break;
        case 6:
        case 7:
          if (!Ints(val == 7 ? 4 : 3)) return false;
          break;
        default: return Lost();
      }
    }
    return true;
  }
  bool Face() {
    int triangulated = 0;
    if (!Skip(1) || !Real("a tolerance") || !Ints(2) || !Byte(triangulated)) return false;
    return triangulated != 2 || Ints(1);
  }
  // One entry of the shape table: its kind, geometry, flags and parts.
  bool TShape() {
    int type = 0;
    if (!Byte(type)) return false;
    bool ok = true;
    switch (type) {
      case 7: ok = Vertex(); break;
      case 6: ok = Edge(); break;
      case 4: ok = Face(); break;
      case 0: case 1: case 2: case 3: case 5: break;
      default: return Lost();
    }
    if (!ok || !Skip(7)) return false;
    for (bool more = true; more;)
      if (!Sub(&more)) return false;
    return true;
  }
  // A part: '*' ends the list, else its orientation, index and placement.
  bool Sub(bool* more) {
    SkipSpace();
    int c = 0;
    if (!Byte(c)) return false;
    if (more) *more = c != '*';
    return c == '*' || Ints(2);
  }

  const std::string& m_b;
  std::string* m_why;
  size_t m_at = 0;
  int m_format = 4;
};

}  // namespace

bool ScanShapeBytes(const std::string& bytes, std::string* why) {
  ByteScan scan(bytes, why);
  scan.Walk();
  return !scan.refused;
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
