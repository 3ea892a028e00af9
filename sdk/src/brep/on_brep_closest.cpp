// Closest point on a brep, classified as the host library does it:
// - a face only when the nearest point lies inside the face, farther than
//   the boundary tolerance from its edges;
// - an edge when the nearest point is on a boundary (within tolerance);
// - a vertex when it is at an edge end (within tolerance);
// - a seam edge (both trims on one face) and the vertices that only seams
//   and singular sides meet at belong to the face: they are inside it;
// - exact ties rank vertex, then edge, then face, lowest index first.
// The boundary tolerance is kBoundaryTol, or an edge's own engine tolerance
// when that is larger (files sewn at a coarser tolerance), at most kMaxTol.
// Parameters: (s, t) on the face's oriented surface (ON_BrepFace), s on the
// edge's curve (ON_BrepEdge).
//
// Speed: previews call this on every mouse move. The engine adaptors and
// extrema searches of each face and edge are built once per shape and kept
// in the brep's query cache; faces and edges whose boxes lie farther than
// the best point found so far are skipped.
#include <algorithm>
#include <cmath>
#include <limits>

#include <Bnd_Box.hxx>
#include <BRep_Tool.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepTools.hxx>
#include <Extrema_ExtPC.hxx>
#include <Extrema_ExtPS.hxx>
#include <Extrema_POnCurv.hxx>
#include <Extrema_POnSurf.hxx>
#include <Geom2d_Curve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TopoDS.hxx>

#include "brep/occt_bridge.h"
#include "brep/shape_checks.h"

using namespace occt_bridge;

namespace {

const double kBoundaryTol = 1e-6;
const double kMaxTol = 1e-2;

double BoxDistance(const Bnd_Box& b, const gp_Pnt& p) {
  if (b.IsVoid()) return std::numeric_limits<double>::infinity();
  double x0, y0, z0, x1, y1, z1;
  b.Get(x0, y0, z0, x1, y1, z1);
  const double dx = std::max({x0 - p.X(), 0.0, p.X() - x1});
  const double dy = std::max({y0 - p.Y(), 0.0, p.Y() - y1});
  const double dz = std::max({z0 - p.Z(), 0.0, p.Z() - z1});
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Nearest point of a curve over its range (ends included).
struct CurveSearch {
  std::unique_ptr<Adaptor3d_Curve> adaptor;
  Extrema_ExtPC ext;
  double first = 0, last = 0;
  void Init(Adaptor3d_Curve* a) {
    adaptor.reset(a);
    first = a->FirstParameter();
    last = a->LastParameter();
    ext.Initialize(*adaptor, first, last, 1e-10);
  }
  // Returns the distance; t and q get the nearest parameter and point.
  double Nearest(const gp_Pnt& p, double& t, gp_Pnt& q) {
    double best = std::numeric_limits<double>::infinity();
    const gp_Pnt a = adaptor->Value(first), b = adaptor->Value(last);
    const double da = p.SquareDistance(a), db = p.SquareDistance(b);
    if (da <= db) {
      best = da, t = first, q = a;
    } else {
      best = db, t = last, q = b;
    }
    try {
      ext.Perform(p);
      if (ext.IsDone())
        for (int i = 1; i <= ext.NbExt(); i++)
          if (ext.SquareDistance(i) < best) {
            best = ext.SquareDistance(i);
            t = ext.Point(i).Parameter();
            q = ext.Point(i).Value();
          }
    } catch (Standard_Failure&) {
    }
    return std::sqrt(best);
  }
};

struct FaceData {
  TopoDS_Face face;
  Bnd_Box box;
  bool ready = false;
  // Bounded by its surface's own parameter rectangle (IsWholeSurfaceFace):
  // every projection inside that rectangle is on the face, unclassified.
  bool whole = false;
  std::unique_ptr<BRepAdaptor_Surface> adaptor;
  Extrema_ExtPS ext;
  // Interior parameters where the surface's tangent breaks (a crease may lie
  // there), in u and v, and how near one must lie to the engine's answer
  // for the foot beyond it to escape the engine's sampling.
  std::vector<double> breaks[2];
  double reach[2] = {0, 0};
  std::vector<int> boundary_edges;  // layer edges that bound it (not seams)
  // Projection onto the layer surface when its parameters differ.
  Handle(Geom_BSplineSurface) twin;
  std::unique_ptr<GeomAdaptor_Surface> twin_adaptor;
  Extrema_ExtPS twin_ext;
  bool twin_ready = false;
};

struct EdgeData {
  TopoDS_Edge edge;
  Bnd_Box box;
  bool seam = false;
  int seam_face = -1;
  double tol = kBoundaryTol;
  bool ready = false;
  CurveSearch search;
  bool twin_ready = false;
  CurveSearch twin;
};

struct VertexData {
  gp_Pnt p;
  bool real = false;  // on an edge that is neither a seam nor singular
  int face = -1;      // a face it lies inside when not real
  double tol = kBoundaryTol;
};

}  // namespace

struct ON_BrepClosestData {
  ON_BrepClosestData(int nf, int ne, int nv) : faces(nf), edges(ne), vertices(nv) {}
  std::vector<FaceData> faces;
  std::vector<EdgeData> edges;
  std::vector<VertexData> vertices;
};

namespace {

ON_BrepClosestData& Data(const ON_Brep& b) {
  ON_BrepQueryCache& c = b.m_impl->Cache(b);
  if (c.closest) return *c.closest;
  auto d = std::make_shared<ON_BrepClosestData>(b.FaceCount(), b.EdgeCount(), b.VertexCount());
  const ON_BrepImpl& impl = *b.m_impl;
  for (int i = 0; i < b.FaceCount(); i++) {
    FaceData& f = d->faces[i];
    f.face = TopoDS::Face(impl.faces(i + 1));
    try {
      BRepBndLib::Add(f.face, f.box, false);
    } catch (Standard_Failure&) {
      f.box.SetWhole();
    }
  }
  for (int i = 0; i < b.EdgeCount(); i++) {
    EdgeData& e = d->edges[i];
    const ON_BrepEdge* edge = b.Edge(i);
    e.edge = occt_bridge::Edge(b, i);
    e.seam = edge->IsSeam();
    if (e.seam) e.seam_face = b.Trim(edge->m_ti[0])->m_fi;
    e.tol = std::min(kMaxTol, std::max(kBoundaryTol, BRep_Tool::Tolerance(e.edge)));
    try {
      BRepBndLib::Add(e.edge, e.box, false);
    } catch (Standard_Failure&) {
      e.box.SetWhole();
    }
    if (!e.seam)
      for (int k = 0; k < edge->m_ti.Count(); k++) {
        const int fi = b.Trim(edge->m_ti[k])->m_fi;
        std::vector<int>& be = d->faces[fi].boundary_edges;
        if (std::find(be.begin(), be.end(), i) == be.end()) be.push_back(i);
      }
  }
  for (int i = 0; i < b.VertexCount(); i++) {
    VertexData& v = d->vertices[i];
    const TopoDS_Vertex vx = occt_bridge::Vertex(b, i);
    v.p = BRep_Tool::Pnt(vx);
    v.tol = std::min(kMaxTol, std::max(kBoundaryTol, BRep_Tool::Tolerance(vx)));
    for (int ei : b.Vertex(i)->m_ei)
      if (!d->edges[ei].seam) v.real = true;
  }
  // Vertices inside a face: any face that uses them.
  for (int i = 0; i < b.TrimCount(); i++) {
    const ON_BrepTrim* t = b.Trim(i);
    if (t->m_ei >= 0) {
      const ON_BrepEdge* e = b.Edge(t->m_ei);
      for (int k = 0; k < 2; k++)
        if (e->m_vi[k] >= 0 && d->vertices[e->m_vi[k]].face < 0) d->vertices[e->m_vi[k]].face = t->m_fi;
    }
  }
  // Vertices of singular sides (no layer edge).
  for (int fi = 0; fi < b.FaceCount(); fi++)
    for (TopExp_Explorer vx(d->faces[fi].face, TopAbs_VERTEX); vx.More(); vx.Next()) {
      const int vi = impl.vertices.FindIndex(vx.Current()) - 1;
      if (vi >= 0 && d->vertices[vi].face < 0) d->vertices[vi].face = fi;
    }
  c.closest = d;
  return *d;
}

FaceData& ReadyFace(ON_BrepClosestData& d, int fi) {
  FaceData& f = d.faces[fi];
  if (!f.ready) {
    f.ready = true;
    try {
      f.whole = occt_bridge::IsWholeSurfaceFace(f.face);
    } catch (Standard_Failure&) {
      f.whole = false;
    }
    f.adaptor = std::make_unique<BRepAdaptor_Surface>(f.face, true);
    f.ext.Initialize(*f.adaptor, f.adaptor->FirstUParameter(), f.adaptor->LastUParameter(),
                     f.adaptor->FirstVParameter(), f.adaptor->LastVParameter(), Precision::PConfusion(),
                     Precision::PConfusion());
    try {
      const Adaptor3d_Surface& s = *f.adaptor;
      for (int dir = 0; dir < 2; dir++) {
        const int n = dir == 0 ? s.NbUIntervals(GeomAbs_C1) : s.NbVIntervals(GeomAbs_C1);
        if (n < 2) continue;
        TColStd_Array1OfReal t(1, n + 1);
        if (dir == 0) s.UIntervals(t, GeomAbs_C1);
        else s.VIntervals(t, GeomAbs_C1);
        // The engine starts its descents from a grid of 32 samples a side,
        // or of a few a span (as many as the degree) on a spline of more:
        // two feet on either side of a crease closer than a cell share one
        // start, and it finds only one of them.
        const double length = t(n + 1) - t(1);
        f.reach[dir] = length / 31.0;
        if (s.GetType() == GeomAbs_BSplineSurface) {
          const Handle(Geom_BSplineSurface) bs = s.BSpline();
          const int degree = dir == 0 ? bs->UDegree() : bs->VDegree();
          const int knots = dir == 0 ? bs->NbUKnots() : bs->NbVKnots();
          double widest = 0;
          for (int i = 1; i < knots; i++)
            widest = std::max(widest, dir == 0 ? bs->UKnot(i + 1) - bs->UKnot(i) : bs->VKnot(i + 1) - bs->VKnot(i));
          if ((knots - 1) * degree + 2 >= 32) f.reach[dir] = std::max(f.reach[dir], widest / std::max(degree, 2));
        }
        for (int i = 2; i <= n; i++) f.breaks[dir].push_back(t(i));
      }
    } catch (Standard_Failure&) {
      f.breaks[0].clear(), f.breaks[1].clear();
    }
  }
  return f;
}

EdgeData& ReadyEdge(ON_BrepClosestData& d, int ei) {
  EdgeData& e = d.edges[ei];
  if (!e.ready) {
    e.ready = true;
    e.search.Init(new BRepAdaptor_Curve(e.edge));
  }
  return e;
}

// The engine's extrema search can stop short of the minimum: along a shallow
// valley of a surface of many spans, or on a crease where the span it reads
// shows no slope across. From its answer, Newton steps on |S(u, v) - p|^2,
// each kept only when it brings the point nearer (halved otherwise), inside
// the parameter box (a periodic direction wraps); where they stall, a step a
// hair's breadth to either side in each direction that comes nearer starts
// them again in that span (a step of up to a thousandth of the domain
// reaches past a break the engine left its answer on). Returns the distance
// reached.
double Polish(const Adaptor3d_Surface& s, const gp_Pnt& p, double& u, double& v) {
  const double u0 = s.FirstUParameter(), u1 = s.LastUParameter(), v0 = s.FirstVParameter(), v1 = s.LastVParameter();
  const bool pu = s.IsUPeriodic(), pv = s.IsVPeriodic();
  const double lu = pu ? s.UPeriod() : u1 - u0, lv = pv ? s.VPeriod() : v1 - v0;
  auto keep = [](double t, double a, double b, bool periodic, double period) {
    if (periodic && period > 0) {
      t = a + std::fmod(t - a, period);
      return t < a ? t + period : t;
    }
    return std::min(std::max(t, a), b);
  };
  auto dist2 = [&](double a, double b) { return s.Value(a, b).SquareDistance(p); };
  double f = dist2(u, v);
  const double hair_u = 1e-9 * std::max(lu, 1.0), hair_v = 1e-9 * std::max(lv, 1.0);
  for (int round = 0; round < 8; round++) {
    for (int it = 0; it < 100; it++) {
      gp_Pnt q;
      gp_Vec su, sv, suu, svv, suv;
      s.D2(u, v, q, su, sv, suu, svv, suv);
      const gp_Vec r(p, q);
      const double gu = r.Dot(su), gv = r.Dot(sv);
      const double huu = su.Dot(su) + r.Dot(suu), huv = su.Dot(sv) + r.Dot(suv), hvv = sv.Dot(sv) + r.Dot(svv);
      const double det = huu * hvv - huv * huv;
      double du, dv;
      if (huu > 0 && det > 0) {
        du = -(hvv * gu - huv * gv) / det;
        dv = -(huu * gv - huv * gu) / det;
      } else {
        const double scale = su.SquareMagnitude() + sv.SquareMagnitude();
        if (!(scale > 0)) break;
        du = -gu / scale;
        dv = -gv / scale;
      }
      if (!std::isfinite(du) || !std::isfinite(dv)) break;
      bool nearer = false;
      double step = 1.0;
      for (int k = 0; k < 40 && !nearer; k++, step *= 0.5) {
        const double nu = keep(u + step * du, u0, u1, pu, lu), nv = keep(v + step * dv, v0, v1, pv, lv);
        const double nf = dist2(nu, nv);
        if (nf < f) u = nu, v = nv, f = nf, nearer = true;
      }
      if (!nearer || (std::fabs(step * du) <= hair_u && std::fabs(step * dv) <= hair_v)) break;
    }
    bool moved = false;
    for (double scale = 1.0; scale <= 1e6 && !moved; scale *= 100.0) {
      const double nudges[4][2] = {{hair_u * scale, 0}, {-hair_u * scale, 0}, {0, hair_v * scale}, {0, -hair_v * scale}};
      for (const auto& d : nudges) {
        const double nu = keep(u + d[0], u0, u1, pu, lu), nv = keep(v + d[1], v0, v1, pv, lv);
        const double nf = dist2(nu, nv);
        // Nearer by more than rounding: a nudge about a smooth minimum
        // only shuffles the last digits.
        if (f - nf > 1e-10 * f + 1e-26) {
          u = nu, v = nv, f = nf, moved = true;
          break;
        }
      }
    }
    if (!moved) break;
  }
  return std::sqrt(f);
}

// Parameters of a face point on the layer surface.
void FaceParameters(const ON_Brep& b, ON_BrepClosestData& d, int fi, double u, double v, const gp_Pnt& q, double* s,
                    double* t) {
  const ON_BrepImpl& impl = *b.m_impl;
  const ON_BrepFace* face = b.Face(fi);
  if (impl.face_same_params[fi]) {
    if (impl.face_reversed[fi]) {
      const ON_Interval dom = face->Domain(0);
      u = u == dom[1] ? dom[0] : (u == dom[0] ? dom[1] : (dom[0] + dom[1]) - u);
    }
    *s = u;
    *t = v;
    return;
  }
  FaceData& f = d.faces[fi];
  if (!f.twin_ready) {
    f.twin_ready = true;
    if (face->m_srf) f.twin = ToGeom(*face->m_srf);
    if (!f.twin.IsNull()) {
      f.twin_adaptor = std::make_unique<GeomAdaptor_Surface>(f.twin);
      double u0, u1, v0, v1;
      f.twin->Bounds(u0, u1, v0, v1);
      f.twin_ext.Initialize(*f.twin_adaptor, u0, u1, v0, v1, Precision::PConfusion(), Precision::PConfusion());
    }
  }
  *s = u;
  *t = v;
  if (f.twin.IsNull()) return;
  try {
    f.twin_ext.Perform(q);
    if (f.twin_ext.IsDone() && f.twin_ext.NbExt() > 0) {
      int best = 1;
      for (int i = 2; i <= f.twin_ext.NbExt(); i++)
        if (f.twin_ext.SquareDistance(i) < f.twin_ext.SquareDistance(best)) best = i;
      f.twin_ext.Point(best).Parameter(*s, *t);
      Polish(*f.twin_adaptor, q, *s, *t);
    }
  } catch (Standard_Failure&) {
  }
}

double EdgeParameter(const ON_Brep& b, ON_BrepClosestData& d, int ei, double w, const gp_Pnt& q) {
  if (b.m_impl->edge_same_params[ei]) return w;
  EdgeData& e = d.edges[ei];
  if (!e.twin_ready) {
    e.twin_ready = true;
    Handle(Geom_BSplineCurve) c = ToGeom(b.Edge(ei)->m_curve);
    if (!c.IsNull()) e.twin.Init(new GeomAdaptor_Curve(c));
  }
  if (!e.twin.adaptor) return w;
  double t = w;
  gp_Pnt r;
  e.twin.Nearest(q, t, r);
  return t;
}

enum Kind { kVertex = 0, kEdge = 1, kFace = 2 };

struct Candidate {
  Kind kind = kFace;
  int index = -1;
  double dist = std::numeric_limits<double>::infinity();
  gp_Pnt point;
  double a = 0, b = 0;  // engine parameters: (u, v) on a face, w on an edge
};

void Consider(Candidate& best, const Candidate& c) {
  const double eps = 1e-9 * (1.0 + c.dist);
  if (c.dist < best.dist - eps || best.index < 0) {
    best = c;
    return;
  }
  if (c.dist <= best.dist + eps && (c.kind < best.kind || (c.kind == best.kind && c.index < best.index))) best = c;
}

}  // namespace

bool RhinoBrepClosestPoint(const ON_Brep& brep, const ON_3dPoint& P, ON_COMPONENT_INDEX* ci, double* s, double* t,
                           ON_3dPoint* closest, double maximum_distance) {
  if (ci) ci->UnSet();
  if (!brep.m_impl || brep.m_impl->shape.IsNull() || brep.FaceCount() == 0 || !P.IsValid()) return false;
  ON_BrepClosestData& d = Data(brep);
  const gp_Pnt p = ToPnt(P);
  Candidate best;

  for (int i = 0; i < (int)d.vertices.size(); i++) {
    const VertexData& v = d.vertices[i];
    Candidate c;
    c.point = v.p;
    c.dist = p.Distance(v.p);
    if (v.real) {
      c.kind = kVertex;
      c.index = i;
    } else {
      if (v.face < 0) continue;
      c.kind = kFace;
      c.index = v.face;
      try {
        BRep_Tool::Parameters(occt_bridge::Vertex(brep, i), d.faces[v.face].face).Coord(c.a, c.b);
      } catch (Standard_Failure&) {
        continue;
      }
    }
    Consider(best, c);
  }

  std::vector<std::pair<double, int>> order;
  for (int i = 0; i < (int)d.edges.size(); i++) order.emplace_back(BoxDistance(d.edges[i].box, p), i);
  std::sort(order.begin(), order.end());
  for (const auto& oi : order) {
    if (oi.first > best.dist + kMaxTol) break;
    EdgeData& e = ReadyEdge(d, oi.second);
    Candidate c;
    double w = 0;
    c.dist = e.search.Nearest(p, w, c.point);
    if (e.seam) {
      // Inside its face: parameters from the edge's curve on that face.
      c.kind = kFace;
      c.index = e.seam_face;
      try {
        double f, l;
        Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e.edge, d.faces[e.seam_face].face, f, l);
        if (pc.IsNull()) continue;
        pc->Value(w).Coord(c.a, c.b);
      } catch (Standard_Failure&) {
        continue;
      }
    } else {
      c.kind = kEdge;
      c.index = oi.second;
      c.a = w;
    }
    Consider(best, c);
  }

  order.clear();
  for (int i = 0; i < (int)d.faces.size(); i++) order.emplace_back(BoxDistance(d.faces[i].box, p), i);
  std::sort(order.begin(), order.end());
  for (const auto& oi : order) {
    if (oi.first > best.dist + kMaxTol) break;
    FaceData& f = ReadyFace(d, oi.second);
    // Whether the face keeps the point at (a, b) of its surface.
    auto on_face = [&f](double a, double b) {
      return f.whole ||
             BRepClass_FaceClassifier(f.face, gp_Pnt2d(a, b), Precision::PConfusion()).State() != TopAbs_OUT;
    };
    try {
      f.ext.Perform(p);
      if (!f.ext.IsDone()) continue;
      int nearest = 1;
      for (int k = 2; k <= f.ext.NbExt(); k++)
        if (f.ext.SquareDistance(k) < f.ext.SquareDistance(nearest)) nearest = k;
      for (int k = 1; k <= f.ext.NbExt(); k++) {
        Candidate c;
        c.kind = kFace;
        c.index = oi.second;
        c.dist = std::sqrt(f.ext.SquareDistance(k));
        if (c.dist > best.dist + kMaxTol) continue;
        const Extrema_POnSurf& ps = f.ext.Point(k);
        ps.Parameter(c.a, c.b);
        c.point = ps.Value();
        // The nearest polished to the minimum, and descents started just
        // beyond each break near it (the foot on the crease's far side);
        // the nearest end the face keeps replaces it.
        double a = c.a, b = c.b, reached = c.dist;
        if (k == nearest) {
          auto descend = [&](double sa, double sb) {
            const double sd = Polish(*f.adaptor, p, sa, sb);
            if (sd < reached && on_face(sa, sb)) a = sa, b = sb, reached = sd;
          };
          descend(c.a, c.b);
          for (int dir = 0; dir < 2; dir++) {
            const double at = dir == 0 ? c.a : c.b;
            const double lo = dir == 0 ? f.adaptor->FirstUParameter() : f.adaptor->FirstVParameter();
            const double hi = dir == 0 ? f.adaptor->LastUParameter() : f.adaptor->LastVParameter();
            const double hair = 1e-7 * std::max(hi - lo, 1.0);
            for (double t : f.breaks[dir]) {
              if (std::fabs(t - at) > f.reach[dir]) continue;
              for (double side : {-1.0, 1.0}) {
                // Only across the break from the answer (both ways when on it).
                if ((t - at) * side < -hair) continue;
                const double seed = std::min(std::max(t + side * hair, lo), hi);
                if (dir == 0) descend(seed, c.b);
                else descend(c.a, seed);
              }
            }
          }
        }
        const bool kept = reached < c.dist;
        if (kept) {
          c.a = a, c.b = b, c.dist = reached;
          c.point = f.adaptor->Value(a, b);
        }
        if (kept || on_face(c.a, c.b)) Consider(best, c);
      }
    } catch (Standard_Failure&) {
      continue;
    }
  }
  if (best.index < 0) return false;

  // A face point within tolerance of one of the face's edges is on that edge.
  if (best.kind == kFace) {
    int edge = -1;
    double edge_dist = std::numeric_limits<double>::infinity();
    for (int ei : d.faces[best.index].boundary_edges) {
      EdgeData& e = ReadyEdge(d, ei);
      double w;
      gp_Pnt q;
      const double de = e.search.Nearest(best.point, w, q);
      if (de <= e.tol && de < edge_dist) {
        edge = ei;
        edge_dist = de;
      }
    }
    if (edge >= 0) {
      Candidate c;
      c.kind = kEdge;
      c.index = edge;
      c.dist = d.edges[edge].search.Nearest(p, c.a, c.point);
      best = c;
    }
  }
  // An edge point within tolerance of the edge's end is its vertex.
  if (best.kind == kEdge) {
    const ON_BrepEdge* e = brep.Edge(best.index);
    int vertex = -1;
    double vertex_dist = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 2; k++) {
      const int vi = e->m_vi[k];
      if (vi < 0 || !d.vertices[vi].real) continue;
      const double dv = best.point.Distance(d.vertices[vi].p);
      if (dv <= std::max(d.vertices[vi].tol, d.edges[best.index].tol) &&
          (dv < vertex_dist || (dv == vertex_dist && vi < vertex))) {
        vertex = vi;
        vertex_dist = dv;
      }
    }
    if (vertex >= 0) {
      Candidate c;
      c.kind = kVertex;
      c.index = vertex;
      c.point = d.vertices[vertex].p;
      c.dist = p.Distance(c.point);
      best = c;
    }
  }

  if (maximum_distance > 0.0 && best.dist > maximum_distance) return false;
  double ps = 0, pt = 0;
  ON_COMPONENT_INDEX out;
  switch (best.kind) {
    case kVertex:
      out = ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_vertex, best.index);
      break;
    case kEdge:
      out = ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_edge, best.index);
      ps = EdgeParameter(brep, d, best.index, best.a, best.point);
      break;
    case kFace:
      out = ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_face, best.index);
      FaceParameters(brep, d, best.index, best.a, best.b, best.point, &ps, &pt);
      break;
  }
  if (ci) *ci = out;
  if (s) *s = ps;
  if (t) *t = pt;
  if (closest) *closest = FromPnt(best.point);
  return true;
}
