// Curves divided by arc length and curves pulled onto faces. A curve that
// already lies on the face is its own pull; any other goes to the engine's
// normal projection, which runs in a guarded child process (its crashes and
// endless runs end the child, not the program).
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepOffsetAPI_NormalProjection.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <ElCLib.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <algorithm>
#include <cmath>

#include "brep/occt_bridge.h"
#include "brep/shape_checks.h"
#include "brepops/on_face.h"
#include "curvejoin/join_core.h"
#include "fileio/guarded_reader.h"
#include "rhino_brepops_pull.h"

bool RhinoRemoveShortSegments(ON_Curve* curve, double tolerance) {
  if (!curve) return false;
  if (tolerance == ON_UNSET_VALUE || !std::isfinite(tolerance) || tolerance < 0.0) tolerance = ON_ZERO_TOLERANCE;
  return curve->RemoveShortSegments(tolerance, true);
}

bool RhinoDivideCurve(const ON_Curve& curve, int seg_count, double seg_length, bool reverse, bool include_end,
                      ON_SimpleArray<ON_3dPoint>* points, ON_SimpleArray<double>* params) {
  if (!curve.IsValid()) return false;
  double L = 0.0;
  if (!curve.GetLength(&L) || !(L > 0.0) || !std::isfinite(L)) return false;
  // Division lengths from the start (or from the end when reversed).
  std::vector<double> at;
  if (seg_length > 0.0 && std::isfinite(seg_length)) {
    for (int k = 1; k * seg_length < L * (1.0 - 1e-12); k++) {
      at.push_back(k * seg_length);
      if (at.size() > 1000000) return false;
    }
  } else if (seg_count > 0) {
    for (int k = 1; k < seg_count; k++) at.push_back(L * k / seg_count);
  } else {
    return false;
  }
  const ON_Interval d = curve.Domain();
  std::vector<double> ts;
  for (double s : at) {
    double t;
    if (!curve.GetNormalizedArcLengthPoint(reverse ? 1.0 - s / L : s / L, &t)) return false;
    ts.push_back(t);
  }
  if (include_end && !curve.IsClosed()) ts.push_back(reverse ? d[0] : d[1]);
  if (ts.empty()) return false;
  for (double t : ts) {
    if (points) points->Append(curve.PointAt(t));
    if (params) params->Append(t);
  }
  return true;
}

namespace brepops {

Handle(Geom_Surface) PeriodicForm(const Handle(Geom_Surface)& s) {
  Handle(Geom_BSplineSurface) b = Handle(Geom_BSplineSurface)::DownCast(s);
  if (b.IsNull()) return s;
  const bool u = b->IsUClosed() && !b->IsUPeriodic(), v = b->IsVClosed() && !b->IsVPeriodic();
  if (!u && !v) return s;
  try {
    Handle(Geom_BSplineSurface) p = Handle(Geom_BSplineSurface)::DownCast(b->Copy());
    if (u) p->SetUPeriodic();
    if (v) p->SetVPeriodic();
    return p;
  } catch (const Standard_Failure&) {
    return s;
  }
}

FaceUV::FaceUV(const TopoDS_Face& f) : face(f), cls(f, kClassifyTolerance) {
  surface = PeriodicForm(BRep_Tool::Surface(f));
  BRepTools::UVBounds(f, u0, u1, v0, v1);
  surface->Bounds(su0, su1, sv0, sv1);
  if (surface->IsUPeriodic()) u_period = surface->UPeriod();
  if (surface->IsVPeriodic()) v_period = surface->VPeriod();
}

gp_Pnt2d FaceUV::Wrap(const gp_Pnt2d& uv) const {
  double u = uv.X(), v = uv.Y();
  // A point on the face's own first edge stays there rather than going a period on.
  if (u_period > 0 && (u < u0 - kClassifyTolerance || u > u0 + u_period - kClassifyTolerance))
    u = ElCLib::InPeriod(u, u0, u0 + u_period);
  if (v_period > 0 && (v < v0 - kClassifyTolerance || v > v0 + v_period - kClassifyTolerance))
    v = ElCLib::InPeriod(v, v0, v0 + v_period);
  return gp_Pnt2d(u, v);
}

bool FaceUV::Inside(const gp_Pnt2d& uv) const { return cls.Perform(Wrap(uv)) != TopAbs_OUT; }

gp_Pnt2d FaceUV::Project(ShapeAnalysis_Surface& sas, const gp_Pnt& p, double preci) const {
  gp_Pnt2d best(u0, v0);
  double nearest = 1e300;
  for (int i = 0; i <= kProjectGrid; i++)
    for (int j = 0; j <= kProjectGrid; j++) {
      const gp_Pnt2d uv(u0 + (u1 - u0) * i / kProjectGrid, v0 + (v1 - v0) * j / kProjectGrid);
      const double d = surface->Value(uv.X(), uv.Y()).SquareDistance(p);
      if (d < nearest) {
        nearest = d;
        best = uv;
      }
    }
  const gp_Pnt2d uv = sas.NextValueOfUV(best, p, preci);
  // Within the grid's spacing of the point the refinement is trusted.
  if (sas.Gap() <= preci || sas.Gap() * sas.Gap() <= nearest * 1e-6) return uv;
  const gp_Pnt2d global = sas.ValueOfUV(p, preci);
  return global;
}

gp_Pnt2d FaceUV::Closest(ShapeAnalysis_Surface& sas, const gp_Pnt2d& guess, const gp_Pnt& p, double preci,
                         double* gap) const {
  constexpr int kSteps = 30;
  double u = guess.X(), v = guess.Y();
  for (int k = 0; k < kSteps; k++) {
    gp_Pnt S;
    gp_Vec su, sv;
    surface->D1(u, v, S, su, sv);
    const gp_Vec r(S, p);
    const double a = su.Dot(su), b = su.Dot(sv), c = sv.Dot(sv), det = a * c - b * b;
    if (!(det > 1e-300)) break;
    const double ru = su.Dot(r), rv = sv.Dot(r);
    const double du = (c * ru - b * rv) / det, dv = (a * rv - b * ru) / det;
    const double u_was = u, v_was = v;
    u += du;
    v += dv;
    if (u_period <= 0) u = std::clamp(u, su0, su1);
    if (v_period <= 0) v = std::clamp(v, sv0, sv1);
    // Settled: the step, as held within the bounds, moves the point by a
    // tiny fraction of the precision.
    const double mu = u - u_was, mv = v - v_was;
    if ((mu * mu * a + mv * mv * c) <= 1e-4 * preci * preci) {
      const double d = surface->Value(u, v).Distance(p);
      // On the surface, or a true foot point: the offset is along the
      // normal, or at a bound of the surface it points out past that bound.
      gp_Pnt S2;
      gp_Vec su2, sv2;
      surface->D1(u, v, S2, su2, sv2);
      const gp_Vec r2(S2, p);
      const double m = r2.Magnitude();
      auto foot = [&](double x, double lo, double hi, double period, const gp_Vec& dir) {
        const double along = r2.Dot(dir), level = 1e-6 * m * dir.Magnitude();
        if (std::fabs(along) <= level) return true;
        return period <= 0 && ((x <= lo && along < 0) || (x >= hi && along > 0));
      };
      if (d <= preci ||
          (m > 0 && foot(u, su0, su1, u_period, su2) && foot(v, sv0, sv1, v_period, sv2))) {
        if (gap) *gap = d;
        return gp_Pnt2d(u, v);
      }
      break;
    }
  }
  const gp_Pnt2d uv = sas.NextValueOfUV(guess, p, preci);
  if (gap) *gap = sas.Gap();
  return uv;
}

bool FaceUV::Near(const gp_Pnt& p, double tol) const {
  BRepExtrema_DistShapeShape d(BRepBuilderAPI_MakeVertex(p).Vertex(), face);
  return d.IsDone() && d.NbSolution() > 0 && d.Value() <= tol;
}

namespace {

// Steps along a face's surface no longer than a part of the span of the
// surface they start or end in, along each direction: so every span of a
// B-spline or Bezier surface that a curve crosses is sampled at least
// degree + 1 times, and a groove or a ridge narrower than the curve's own
// samples is seen. Other surfaces set no limit.
class SpanSteps {
 public:
  explicit SpanSteps(const Handle(Geom_Surface)& s) {
    if (auto bs = Handle(Geom_BSplineSurface)::DownCast(s)) {
      for (int i = 1; i <= bs->NbUKnots(); i++) m_breaks[0].push_back(bs->UKnot(i));
      for (int i = 1; i <= bs->NbVKnots(); i++) m_breaks[1].push_back(bs->VKnot(i));
      m_parts[0] = bs->UDegree() + 1, m_parts[1] = bs->VDegree() + 1;
      if (bs->IsUPeriodic()) m_period[0] = bs->UPeriod();
      if (bs->IsVPeriodic()) m_period[1] = bs->VPeriod();
    } else if (auto bz = Handle(Geom_BezierSurface)::DownCast(s)) {
      m_breaks[0] = m_breaks[1] = {0.0, 1.0};
      m_parts[0] = bz->UDegree() + 1, m_parts[1] = bz->VDegree() + 1;
    }
  }
  // The step from a to b is longer than the spans it starts and ends in allow.
  bool TooLong(const gp_Pnt2d& a, const gp_Pnt2d& b) const {
    for (int d = 0; d < 2; d++) {
      const double x = d ? a.Y() : a.X(), y = d ? b.Y() : b.X(), limit = std::min(Width(d, x), Width(d, y));
      if (std::fabs(y - x) > limit / m_parts[d]) return true;
    }
    return false;
  }

 private:
  // The width of the span holding x along direction d (infinite without spans).
  double Width(int d, double x) const {
    const std::vector<double>& k = m_breaks[d];
    if (k.size() < 2) return HUGE_VAL;
    if (m_period[d] > 0) x = ElCLib::InPeriod(x, k.front(), k.front() + m_period[d]);
    const size_t i = std::upper_bound(k.begin() + 1, k.end() - 1, x) - k.begin();
    return k[i] - k[i - 1];
  }
  std::vector<double> m_breaks[2];
  int m_parts[2] = {1, 1};
  double m_period[2] = {0, 0};
};

}  // namespace

bool CurveLiesOnFace(const ON_Curve& curve, const TopoDS_Face& face, double tol) {
  // Samples of the surface walk at most, and the least parameter step.
  constexpr int kMaxOnFaceSamples = 1 << 16;
  constexpr double kLeastStep = 1e-12;  // of the curve's domain
  FaceUV fuv(face);
  if (fuv.surface.IsNull()) return false;
  ShapeAnalysis_Surface sas(fuv.surface);
  const SpanSteps steps(fuv.surface);
  const ON_Interval dom = curve.Domain();
  const int n = std::clamp(8 * Spans(curve), kOnFaceSamplesMin, kOnFaceSamplesMax);
  auto on = [&](const gp_Pnt& P, const gp_Pnt2d& uv, double gap) {
    return gap <= tol && (fuv.Inside(uv) || fuv.Near(P, tol));
  };
  const gp_Pnt start = occt_bridge::ToPnt(curve.PointAt(dom[0]));
  gp_Pnt2d uv = fuv.Project(sas, start, tol * 0.1);
  if (!on(start, uv, sas.Gap())) return false;
  // From each sample to the next of the curve's own, halving the step while
  // it runs further over the surface than its spans allow.
  double t = dom[0];
  int samples = 0;
  for (int i = 1; i <= n; i++) {
    const double target = dom.ParameterAt((double)i / n);
    double next = target;
    while (true) {
      if (++samples > kMaxOnFaceSamples) return false;
      const gp_Pnt P = occt_bridge::ToPnt(curve.PointAt(next));
      double gap = 0;
      const gp_Pnt2d to = fuv.Closest(sas, uv, P, tol * 0.1, &gap);
      if (steps.TooLong(uv, to) && next - t > kLeastStep * dom.Length()) {
        next = 0.5 * (t + next);
        continue;
      }
      if (!on(P, to, gap)) return false;
      t = next, uv = to;
      if (next == target) break;
      next = target;
    }
  }
  return true;
}

}  // namespace brepops

namespace {

// CPU time of one guarded projection, counted in the child's own time: a
// safety net for damaged or hostile input, about a hundred times what the
// benchmarks' pulls use (limits_bench: at most 0.22 s), so the load of the
// machine never decides a sound pull.
constexpr double kPullCpuSeconds = 20.0;

// The engine's normal projection of the edge onto the face: its edges as a
// compound in the engine's binary form, run in the child.
bool ProjectInChild(const TopoDS_Edge& E, const TopoDS_Face& F, double tolerance, std::string& out) {
  BRepOffsetAPI_NormalProjection np(F);
  np.Add(E);
  np.SetParams(tolerance, std::max(tolerance * 1e-2, 1e-7), GeomAbs_C2, 14, 16);
  np.Compute3d(Standard_True);
  np.Build();
  if (!np.IsDone()) {
    out = "the engine's projection finds nothing";
    return false;
  }
  BRep_Builder bb;
  TopoDS_Compound c;
  bb.MakeCompound(c);
  for (TopExp_Explorer ex(np.Shape(), TopAbs_EDGE); ex.More(); ex.Next()) bb.Add(c, ex.Current());
  out = occt_bridge::ShapeBytes(c);
  return !out.empty();
}

}  // namespace

RhinoPullOutcome RhinoPullCurveToFaceWhy(const ON_Curve* curve, const ON_BrepFace* face, double tolerance,
                                         ON_SimpleArray<ON_Curve*>& pieces, std::string* why) {
  auto fail = [&](RhinoPullOutcome o, const std::string& text) {
    if (why) *why = text;
    return o;
  };
  if (!curve || !curve->IsValid() || !face || !face->m_brep)
    return fail(RhinoPullOutcome::bad_input, "the curve or the face is unusable");
  const TopoDS_Face F = occt_bridge::Face(*face->m_brep, face->m_face_index);
  if (F.IsNull()) return fail(RhinoPullOutcome::bad_input, "the face is unusable");
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) tolerance = 1e-6;
  // A curve already on the face is its own pull.
  try {
    if (brepops::CurveLiesOnFace(*curve, F, tolerance)) {
      auto nc = std::make_unique<ON_NurbsCurve>();
      if (curve->GetNurbForm(*nc) && nc->IsValid()) {
        pieces.Append(nc.release());
        return RhinoPullOutcome::pulled;
      }
    }
  } catch (const Standard_Failure&) {
  }
  TopoDS_Edge E;
  try {
    E = occt_bridge::MakeEdge(*curve);
  } catch (const Standard_Failure&) {
  }
  if (E.IsNull()) return fail(RhinoPullOutcome::bad_input, "the curve cannot be handed to the engine");

  // The projection runs in a child: some inputs crash it.
  guarded::Plan plan;
  plan.cpu_seconds = kPullCpuSeconds;
  plan.children = 1;
  plan.doing = "pulling the curve onto the face:";
  plan.tool = "projection";
  plan.stopped = "the pull was stopped (Escape)";
  bool ok = false;
  std::string data;
  guarded::Run(
      1, plan, [&](size_t, std::string& out) { return ProjectInChild(E, F, tolerance, out); },
      [&](size_t, bool done, std::string& bytes) {
        ok = done;
        data.swap(bytes);
        return true;
      },
      false);
  if (!ok) {
    if (data == plan.stopped) return fail(RhinoPullOutcome::stopped, data);
    if (data == "the engine's projection finds nothing")
      return fail(RhinoPullOutcome::missed, "the curve does not land on the face");
    return fail(RhinoPullOutcome::engine_failed, data.empty() ? "the engine's projection failed" : data);
  }
  std::vector<std::unique_ptr<ON_Curve>> found;
  try {
    TopoDS_Shape shape;
    if (!occt_bridge::ReadShapeBytes(data, shape))
      return fail(RhinoPullOutcome::engine_failed, "the projection's result cannot be read back");
    for (TopExp_Explorer ex(shape, TopAbs_EDGE); ex.More(); ex.Next()) {
      const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
      if (BRep_Tool::Degenerated(e)) continue;
      TopLoc_Location loc;
      double f, l;
      Handle(Geom_Curve) c = BRep_Tool::Curve(e, loc, f, l);
      if (c.IsNull()) continue;
      if (!loc.IsIdentity()) c = Handle(Geom_Curve)::DownCast(c->Transformed(loc.Transformation()));
      auto nc = std::make_unique<ON_NurbsCurve>();
      if (occt_bridge::FromGeom(c, f, l, *nc) && nc->IsValid()) found.push_back(std::move(nc));
    }
  } catch (const Standard_Failure&) {
    return fail(RhinoPullOutcome::engine_failed, "the projection's result cannot be read back");
  }
  if (found.empty()) return fail(RhinoPullOutcome::missed, "the curve does not land on the face");
  // Pieces that meet are one piece; each runs the way the curve runs, and
  // they come in the order of the curve.
  std::vector<std::unique_ptr<ON_Curve>> joined = curvejoin::JoinNearestEnds(std::move(found), tolerance, false);
  std::vector<std::pair<double, size_t>> order;
  for (size_t i = 0; i < joined.size(); i++) {
    double t0 = 0.0, t1 = 0.0;
    curve->GetClosestPoint(joined[i]->PointAtStart(), &t0);
    curve->GetClosestPoint(joined[i]->PointAtEnd(), &t1);
    if (t1 < t0 && !joined[i]->IsClosed()) {
      joined[i]->Reverse();
      std::swap(t0, t1);
    }
    order.emplace_back(t0, i);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& o : order) pieces.Append(joined[o.second].release());
  return RhinoPullOutcome::pulled;
}

bool RhinoPullCurveToFace(const ON_Curve* curve, const ON_BrepFace* face, double tolerance,
                          ON_SimpleArray<ON_Curve*>& pieces) {
  return RhinoPullCurveToFaceWhy(curve, face, tolerance, pieces, nullptr) == RhinoPullOutcome::pulled;
}
