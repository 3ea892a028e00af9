// Curves on a brep face: offsets within the face (points moved along the
// face, interpolated in its parameters, lifted, cut by the trims) and ends
// extended along the face up to its boundary. Everything runs in the
// engine face's own parameters; along a periodic direction the parameters
// run on continuously (a curve round a ring band does not jump at the seam)
// and are brought back into the face's period only to test the trims.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2dAPI_Interpolate.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_Surface.hxx>
#include <IntRes2d_IntersectionPoint.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <Standard_Failure.hxx>
#include <Precision.hxx>
#include <TColgp_HArray1OfPnt2d.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS.hxx>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "../brep/occt_bridge.h"
#include "brepops/on_face.h"
#include "rhino_brepops.h"
#include "rhino_offset.h"

namespace {

using occt_bridge::FromPnt;
using occt_bridge::FromVec;
using occt_bridge::ToPnt;

// Samples along the curve for the offset's interpolation: 8 a span of the
// curve, within these bounds.
constexpr int kOffsetSamplesMin = 64, kOffsetSamplesMax = 256;
// Steps of the march along the face for one sample (more, up to four times
// as many, while the lengths walked fall short of the distance).
constexpr int kMarchSteps = 16;
// Samples of the interpolated curve tested against the trims.
constexpr int kTrimSamples = 200;
// A curve farther than this many tolerances from the face's surface is not
// on the face.
constexpr double kOffFaceTolerances = 10.0;
// A walk that passes within this many tolerances of a pole of the surface
// reaches it.
constexpr double kPoleTolerances = 10.0;
// Points of an iso-line at a bound of the surface tested for a collapsed side.
constexpr int kPoleSamples = 16;

struct FaceData {
  TopoDS_Face face;
  Handle(Geom_Surface) surface;
  bool reversed = false;
};

bool Load(const ON_Brep& brep, int fi, FaceData* fd) {
  fd->face = occt_bridge::Face(brep, fi);
  if (fd->face.IsNull()) return false;
  fd->surface = brepops::PeriodicForm(BRep_Tool::Surface(fd->face));
  fd->reversed = fd->face.Orientation() == TopAbs_REVERSED;
  return !fd->surface.IsNull();
}

ON_3dVector Normal(const FaceData& fd, const gp_Pnt2d& uv, ON_3dPoint* p) {
  gp_Pnt P;
  gp_Vec du, dv;
  fd.surface->D1(uv.X(), uv.Y(), P, du, dv);
  *p = FromPnt(P);
  ON_3dVector n = ON_CrossProduct(FromVec(du), FromVec(dv));
  n.Unitize();
  return fd.reversed ? n * -1.0 : n;
}

// uv moved by whole periods to lie nearest `near`.
gp_Pnt2d Unwrap(const brepops::FaceUV& fuv, gp_Pnt2d uv, const gp_Pnt2d& near) {
  if (fuv.u_period > 0) uv.SetX(uv.X() + fuv.u_period * std::round((near.X() - uv.X()) / fuv.u_period));
  if (fuv.v_period > 0) uv.SetY(uv.Y() + fuv.v_period * std::round((near.Y() - uv.Y()) / fuv.v_period));
  return uv;
}

// The 3-D curve of a curve in the face's parameters.
bool Lift(const FaceData& fd, const Handle(Geom2d_Curve) & c2, double f, double l, double tol, ON_NurbsCurve* out) {
  BRepBuilderAPI_MakeEdge me(c2, fd.surface, f, l);
  if (!me.IsDone()) return false;
  TopoDS_Edge e = me.Edge();
  if (!BRepLib::BuildCurves3d(e, std::max(tol * 0.01, 1e-7))) return false;
  double a = 0, b = 0;
  TopLoc_Location loc;
  Handle(Geom_Curve) c = BRep_Tool::Curve(e, loc, a, b);
  if (c.IsNull()) return false;
  return occt_bridge::FromGeom(c, a, b, *out) && out->IsValid();
}

// Ends that meet within tol are made to coincide, so the curve is closed.
void CloseUp(ON_NurbsCurve* c, double tol) {
  const int n = c->CVCount();
  if (n < 3 || c->PointAtStart().DistanceTo(c->PointAtEnd()) > tol) return;
  ON_4dPoint first;
  c->GetCV(0, first);
  ON_4dPoint last;
  c->GetCV(n - 1, last);
  if (first.w == last.w) c->SetCV(n - 1, first);
}

// One curve from pieces that follow one another end to start.
std::unique_ptr<ON_Curve> Joined(const std::vector<const ON_Curve*>& pieces, double tol) {
  ON_SimpleArray<const ON_Curve*> in;
  for (const ON_Curve* p : pieces) in.Append(p);
  ON_SimpleArray<ON_Curve*> joined;
  if (!RhinoMergeCurves(in, joined, tol, true) || joined.Count() != 1) {
    for (int i = 0; i < joined.Count(); i++) delete joined[i];
    return nullptr;
  }
  return std::unique_ptr<ON_Curve>(joined[0]);
}

// The length along the face of one step of a walk from X (at `a`) to Y (at
// `b`): the chords through the point at the middle parameters, with the
// chord's own error taken out (Richardson's rule), so that the steps' sum
// holds the distance on a face curved across the walk.
double Walked(const FaceData& fd, const gp_Pnt2d& a, const gp_Pnt2d& b, const ON_3dPoint& X,
              const ON_3dPoint& Y) {
  const ON_3dPoint M = FromPnt(fd.surface->Value(0.5 * (a.X() + b.X()), 0.5 * (a.Y() + b.Y())));
  const double one = X.DistanceTo(Y), two = X.DistanceTo(M) + M.DistanceTo(Y);
  return two + (two - one) / 3.0;
}

// At a bound of the surface along a direction that is not periodic (where
// the search for the nearest point holds a point that runs past it).
bool AtBound(const brepops::FaceUV& fuv, const gp_Pnt2d& uv) {
  return (fuv.u_period <= 0 && (uv.X() <= fuv.su0 || uv.X() >= fuv.su1)) ||
         (fuv.v_period <= 0 && (uv.Y() <= fuv.sv0 || uv.Y() >= fuv.sv1));
}

// The poles of the face's surface: where a side of its parameters collapses
// to a point (within tol): the face's degenerate edges, an iso-line at a
// bound of the surface along a direction that is not periodic (a sphere's
// poles, a revolved profile's end on its axis, a B-spline's collapsed side)
// and a cone's apex (its surface runs on past it).
std::vector<ON_3dPoint> Poles(const FaceData& fd, const brepops::FaceUV& fuv, double tol) {
  std::vector<ON_3dPoint> poles;
  auto add = [&](const ON_3dPoint& p) {
    for (const ON_3dPoint& q : poles)
      if (q.DistanceTo(p) <= tol) return;
    poles.push_back(p);
  };
  for (TopExp_Explorer ex(fd.face, TopAbs_EDGE); ex.More(); ex.Next()) {
    const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
    if (!BRep_Tool::Degenerated(e)) continue;
    TopoDS_Vertex a, b;
    TopExp::Vertices(e, a, b);
    if (!a.IsNull()) add(FromPnt(BRep_Tool::Pnt(a)));
  }
  // Along u (k = 0) the iso-lines at the u bounds run over v, and the other way.
  const double lo[2] = {fuv.su0, fuv.sv0}, hi[2] = {fuv.su1, fuv.sv1}, period[2] = {fuv.u_period, fuv.v_period};
  const double box_lo[2] = {fuv.u0, fuv.v0}, box_hi[2] = {fuv.u1, fuv.v1};
  for (int k = 0; k < 2; k++) {
    if (period[k] > 0) continue;
    const int o = 1 - k;
    const double a = Precision::IsInfinite(lo[o]) ? box_lo[o] : lo[o];
    const double b = Precision::IsInfinite(hi[o]) ? box_hi[o] : hi[o];
    for (const double at : {lo[k], hi[k]}) {
      if (Precision::IsInfinite(at)) continue;
      auto point = [&](int i) {
        const double t = a + (b - a) * i / kPoleSamples;
        return FromPnt(k == 0 ? fd.surface->Value(at, t) : fd.surface->Value(t, at));
      };
      const ON_3dPoint first = point(0);
      bool collapsed = true;
      for (int i = 1; i <= kPoleSamples && collapsed; i++) collapsed = point(i).DistanceTo(first) <= tol;
      if (collapsed) add(first);
    }
  }
  Handle(Geom_Surface) basis = fd.surface;
  if (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(basis)) basis = t->BasisSurface();
  if (auto cone = Handle(Geom_ConicalSurface)::DownCast(basis)) add(FromPnt(cone->Apex()));
  return poles;
}

// The step of a walk from X (normal N there, the face's normal) along the
// unit direction D for `go` reaches a pole: one within `near` of X when the
// walk has left its start, or one ahead within the step (and `near` more)
// whose place in the tangent plane lies within `near` of the walk's line.
bool ReachesPole(const std::vector<ON_3dPoint>& poles, const ON_3dPoint& X, const ON_3dVector& N,
                 const ON_3dVector& D, double go, double near, bool started) {
  for (const ON_3dPoint& P : poles) {
    const ON_3dVector w = P - X;
    const double r = w.Length();
    if (r <= near) {
      if (started) return true;
      continue;  // the curve itself touches the pole: its walk there stops at once
    }
    if (r > go + near) continue;
    const ON_3dVector flat = w - N * (w * N);
    const double along = flat * D;
    if (along > 0 && along <= go + near && (flat - D * along).Length() <= near) return true;
  }
  return false;
}

// A walk round a periodic direction of the face that heads back towards its
// start (the step ending at Y, with normal NY there, runs nearer `start` by
// more than half the tolerance) has gone past halfway round: the rest of the
// way round is the shorter, and the distance cannot be held. Only a walk
// that has gone a quarter period round counts, so a face curving back on
// itself (a channel) does not.
bool TurnedBack(const brepops::FaceUV& fuv, const gp_Pnt2d& from, const gp_Pnt2d& uv, const ON_3dPoint& start,
                const ON_3dPoint& X, const ON_3dPoint& Y, const ON_3dVector& NY, double tol) {
  const bool round = (fuv.u_period > 0 && std::fabs(uv.X() - from.X()) >= 0.25 * fuv.u_period) ||
                     (fuv.v_period > 0 && std::fabs(uv.Y() - from.Y()) >= 0.25 * fuv.v_period);
  if (!round) return false;
  ON_3dVector t = Y - X;
  t = t - NY * (t * NY);  // the walk's direction at Y
  if (!t.Unitize()) return false;
  return (Y - start) * t < -0.5 * tol;
}

// The offset through `uvs` (the face's parameters, run on across periods)
// as the pieces inside the trims, lifted onto the surface. A closed offset
// whose parameters end `shift` on from where they start (round a periodic
// direction) is interpolated open with the same tangent at both ends.
std::vector<std::unique_ptr<ON_NurbsCurve>> OffsetPieces(const FaceData& fd, const brepops::FaceUV& fuv,
                                                         std::vector<gp_Pnt2d> uvs, bool closed,
                                                         const gp_Vec2d& shift, double tol) {
  std::vector<std::unique_ptr<ON_NurbsCurve>> lifted;
  const bool round = closed && shift.Magnitude() > 0;
  if (round) uvs.push_back(uvs.front().Translated(shift));
  Handle(TColgp_HArray1OfPnt2d) pts = new TColgp_HArray1OfPnt2d(1, (int)uvs.size());
  for (size_t i = 0; i < uvs.size(); i++) pts->SetValue((int)i + 1, uvs[i]);
  Geom2dAPI_Interpolate interp(pts, closed && !round, 1e-9);
  if (round && uvs.size() >= 3) {
    const gp_Vec2d tangent(uvs[uvs.size() - 2].Translated(-shift), uvs[1]);
    if (tangent.Magnitude() > 0) interp.Load(tangent, tangent, Standard_True);
  }
  interp.Perform();
  if (!interp.IsDone()) return lifted;
  Handle(Geom2d_BSplineCurve) c2 = interp.Curve();
  const double f = c2->FirstParameter(), l = c2->LastParameter();

  // Runs of the curve inside the trims.
  auto inside = [&](double t) { return fuv.Inside(c2->Value(t)); };
  auto edge = [&](double a, double b) {  // a inside, b outside (or the other way)
    const bool ia = inside(a);
    for (int k = 0; k < 40; k++) {
      const double m = 0.5 * (a + b);
      (inside(m) == ia ? a : b) = m;
    }
    return 0.5 * (a + b);
  };
  std::vector<std::pair<double, double>> runs;
  double run_start = 0;
  bool in = false;
  double prev = f;
  for (int i = 0; i <= kTrimSamples; i++) {
    const double t = f + (l - f) * i / kTrimSamples;
    const bool now = inside(t);
    if (i == 0) {
      in = now;
      run_start = f;
    } else if (now != in) {
      const double x = edge(prev, t);
      if (in) runs.emplace_back(run_start, x);
      run_start = x;
      in = now;
    }
    prev = t;
  }
  if (in) runs.emplace_back(run_start, l);
  for (const auto& r : runs) {
    if (r.second - r.first <= 1e-9 * (l - f)) continue;
    auto nc = std::make_unique<ON_NurbsCurve>();
    if (Lift(fd, c2, r.first, r.second, tol, nc.get())) lifted.push_back(std::move(nc));
  }
  if (closed && lifted.size() == 1 && runs.size() == 1 && runs[0].first == f && runs[0].second == l) {
    CloseUp(lifted[0].get(), tol);
  } else if (closed && lifted.size() >= 2 && runs.front().first == f && runs.back().second == l) {
    // A closed curve cut by the trims: the runs at its two ends are one piece.
    if (std::unique_ptr<ON_Curve> j = Joined({lifted.back().get(), lifted.front().get()}, tol)) {
      auto nc = std::make_unique<ON_NurbsCurve>();
      if (j->GetNurbForm(*nc) && nc->IsValid()) {
        lifted.front() = std::move(nc);
        lifted.pop_back();
      }
    }
  }
  return lifted;
}

}  // namespace

RhinoOffsetOnSrfOutcome RhinoOffsetCurveOnSrfWhy(const ON_Curve* curve, const ON_Brep* brep, int face_index,
                                                 double distance, double tolerance,
                                                 ON_SimpleArray<ON_Curve*>& output, std::string* why) {
  auto outcome = [&](RhinoOffsetOnSrfOutcome o) {
    if (why) {
      switch (o) {
        case RhinoOffsetOnSrfOutcome::made: why->clear(); break;
        case RhinoOffsetOnSrfOutcome::bad_input: *why = "the curve or the surface cannot be used"; break;
        case RhinoOffsetOnSrfOutcome::off_face: *why = "the curve does not lie on the surface"; break;
        case RhinoOffsetOnSrfOutcome::missed: *why = "its offsets leave the surface"; break;
        case RhinoOffsetOnSrfOutcome::too_far_round:
          *why = "the distance goes more than halfway round the surface";
          break;
        case RhinoOffsetOnSrfOutcome::at_pole: *why = "the distance reaches a pole of the surface"; break;
      }
    }
    return o;
  };
  if (!curve || !curve->IsValid() || !brep || !std::isfinite(distance))
    return outcome(RhinoOffsetOnSrfOutcome::bad_input);
  if (face_index < 0 || face_index >= brep->m_F.Count()) return outcome(RhinoOffsetOnSrfOutcome::bad_input);
  const double tol = tolerance > 0 && std::isfinite(tolerance) ? tolerance : 0.001;
  std::vector<std::unique_ptr<ON_Curve>> found;
  try {
    FaceData fd;
    if (!Load(*brep, face_index, &fd)) return outcome(RhinoOffsetOnSrfOutcome::bad_input);
    const brepops::FaceUV fuv(fd.face);
    ShapeAnalysis_Surface sas(fd.surface);
    const std::vector<ON_3dPoint> poles = Poles(fd, fuv, tol);
    const ON_Interval dom = curve->Domain();
    const bool closed = curve->IsClosed();
    const int samples = std::clamp(8 * brepops::Spans(*curve), kOffsetSamplesMin, kOffsetSamplesMax);
    // The curve's points in the face's parameters, run on across periods,
    // and their offsets.
    std::vector<gp_Pnt2d> base, uvs;
    std::vector<char> reached;  // the march walked the whole distance on the face
    const int n = closed ? samples : samples + 1;
    for (int i = 0; i < n; i++) {
      const double t = dom.ParameterAt((double)i / samples);
      ON_3dPoint P = curve->PointAt(t);
      const ON_3dVector T = curve->TangentAt(t);
      double gap = 0;
      gp_Pnt2d uv;
      if (base.empty()) {
        uv = fuv.Project(sas, ToPnt(P), tol * 0.01);
        gap = sas.Gap();
      } else {
        uv = Unwrap(fuv, fuv.Closest(sas, base.back(), ToPnt(P), tol * 0.01, &gap), base.back());
      }
      if (!(gap <= kOffFaceTolerances * tol)) return outcome(RhinoOffsetOnSrfOutcome::off_face);
      base.push_back(uv);
      // Steps along the face until the lengths walked add up to the distance.
      const gp_Pnt2d from = uv;
      ON_3dPoint start;
      const double step = std::fabs(distance) / kMarchSteps;
      double left = std::fabs(distance);
      for (int s = 0; s < 4 * kMarchSteps && left > 1e-9 * std::fabs(distance); s++) {
        ON_3dPoint X;
        const ON_3dVector N = Normal(fd, uv, &X);
        if (s == 0) start = X;
        ON_3dVector D = ON_CrossProduct(N, T - N * (T * N));
        if (!D.Unitize()) break;
        const double go = std::min(step, left);
        // Past a pole the walk comes back nearer the curve: the distance cannot be held.
        if (ReachesPole(poles, X, N, distance < 0 ? D * -1.0 : D, go, kPoleTolerances * tol, s > 0))
          return outcome(RhinoOffsetOnSrfOutcome::at_pole);
        const gp_Pnt2d was = uv;
        uv = Unwrap(fuv, fuv.Closest(sas, uv, ToPnt(X + D * (distance < 0 ? -go : go)), tol * 0.01, nullptr), uv);
        ON_3dPoint Y;
        const ON_3dVector NY = Normal(fd, uv, &Y);
        const double walked = Walked(fd, was, uv, X, Y);
        if (!(walked > 1e-12)) break;  // the surface ends here
        left -= walked;
        // Held at a bound of the surface short of the distance: it ends here.
        if (left > tol && AtBound(fuv, uv)) break;
        if (TurnedBack(fuv, from, uv, start, X, Y, NY, tol)) return outcome(RhinoOffsetOnSrfOutcome::too_far_round);
      }
      if (!uvs.empty() && uvs.back().Distance(uv) <= 1e-12) continue;
      uvs.push_back(uv);
      reached.push_back(left <= tol);
    }
    if (uvs.size() < 2) return outcome(RhinoOffsetOnSrfOutcome::missed);
    // A closed curve round a periodic direction ends a period on from where
    // it starts: its parameter curve is open, with the same tangent at both ends.
    gp_Vec2d shift(0, 0);
    if (closed) shift = gp_Vec2d(base.front(), Unwrap(fuv, base.front(), base.back()));
    const bool round = closed && shift.Magnitude() > 0;
    const size_t missed = std::count(reached.begin(), reached.end(), 0);
    if (missed == 0) {
      for (auto& c : OffsetPieces(fd, fuv, uvs, closed, shift, tol)) found.push_back(std::move(c));
    } else {
      // Where the offset runs off the surface the pieces between stay, each
      // open; a closed curve's pieces are taken from a sample that missed on.
      size_t first = 0;
      if (closed)
        while (reached[first]) first++;
      std::vector<gp_Pnt2d> run;
      for (size_t k = 0; k <= uvs.size(); k++) {
        const size_t i = (first + k) % uvs.size();
        const bool at_end = k == uvs.size();
        if (!at_end && reached[i]) {
          // Past the closing point a closed curve's parameters run on by the shift.
          run.push_back(closed && round && i < first ? uvs[i].Translated(shift) : uvs[i]);
          continue;
        }
        if (run.size() >= 2)
          for (auto& c : OffsetPieces(fd, fuv, run, false, gp_Vec2d(0, 0), tol)) found.push_back(std::move(c));
        run.clear();
        if (at_end) break;
      }
    }
  } catch (Standard_Failure&) {
    return outcome(RhinoOffsetOnSrfOutcome::missed);
  }
  if (found.empty()) return outcome(RhinoOffsetOnSrfOutcome::missed);
  for (auto& c : found) output.Append(c.release());
  return outcome(RhinoOffsetOnSrfOutcome::made);
}

bool RhinoOffsetCurveOnSrf(const ON_Curve* curve, const ON_Brep* brep, int face_index, double distance,
                           double tolerance, ON_SimpleArray<ON_Curve*>& output) {
  return RhinoOffsetCurveOnSrfWhy(curve, brep, face_index, distance, tolerance, output) ==
         RhinoOffsetOnSrfOutcome::made;
}

bool RhinoExtendCrvOnSrf(const ON_BrepFace& face, ON_Curve* curve, int end) {
  auto* nc = dynamic_cast<ON_NurbsCurve*>(curve);
  if (!nc || !nc->IsValid() || !face.m_brep || end < 0 || end > 2 || nc->IsClosed()) return false;
  constexpr double kTol = 1e-7;
  // An end within this of the boundary (in the face's parameters) is on it.
  constexpr double kOnEdge = 1e-6;
  std::unique_ptr<ON_Curve> ext[2];
  try {
    FaceData fd;
    if (!Load(*face.m_brep, face.m_face_index, &fd)) return false;
    const brepops::FaceUV fuv(fd.face);
    ShapeAnalysis_Surface sas(fd.surface);
    // The face's boundary in its parameters; seams are no boundary.
    std::vector<Handle(Geom2d_Curve)> bounds;
    for (TopExp_Explorer ex(fd.face, TopAbs_EDGE); ex.More(); ex.Next()) {
      const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
      if (BRep_Tool::IsClosed(e, fd.face) && !BRep_Tool::Degenerated(e)) continue;
      double f = 0, l = 0;
      Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, fd.face, f, l);
      if (!pc.IsNull()) bounds.push_back(new Geom2d_TrimmedCurve(pc, f, l));
    }
    double su0, su1, sv0, sv1;
    fd.surface->Bounds(su0, su1, sv0, sv1);
    for (int side = 0; side < 2; side++) {
      if (end != 2 && end != side) continue;
      const ON_Interval dom = nc->Domain();
      const double t = side ? dom[1] : dom[0];
      const ON_3dPoint P = nc->PointAt(t);
      ON_3dVector T = nc->TangentAt(t);
      if (!side) T = T * -1.0;
      // The end's parameters, near those of a point just inside the curve
      // (a curve round a periodic direction runs on past the period).
      const ON_3dPoint Q = nc->PointAt(dom.ParameterAt(side ? 0.99 : 0.01));
      const gp_Pnt2d uv_q = fuv.Project(sas, ToPnt(Q), kTol);
      double gap = 0;
      const gp_Pnt2d uv = Unwrap(fuv, fuv.Closest(sas, uv_q, ToPnt(P), kTol, &gap), uv_q);
      if (gap > 1e-4) return false;  // the curve is off the face
      gp_Pnt X;
      gp_Vec su, sv;
      fd.surface->D1(uv.X(), uv.Y(), X, su, sv);
      const ON_3dVector a = FromVec(su), b = FromVec(sv);
      const double aa = a * a, ab = a * b, bb = b * b, at = a * T, bt = b * T, det = aa * bb - ab * ab;
      if (!(std::fabs(det) > 0)) continue;
      gp_Vec2d dir((bb * at - ab * bt) / det, (aa * bt - ab * at) / det);
      if (dir.Magnitude() <= 0) continue;
      dir.Normalize();
      // How far the ray may run: out of the face's box along a direction
      // that is not periodic, at most once round along one that is.
      double reach = 1e300;
      const double lo[2] = {fuv.u0, fuv.v0}, hi[2] = {fuv.u1, fuv.v1}, period[2] = {fuv.u_period, fuv.v_period};
      const double at_uv[2] = {uv.X(), uv.Y()}, d[2] = {dir.X(), dir.Y()};
      for (int k = 0; k < 2; k++) {
        if (std::fabs(d[k]) < 1e-15) continue;
        if (period[k] > 0) {
          reach = std::min(reach, period[k] / std::fabs(d[k]));
        } else {
          const double margin = 1e-6 * (hi[k] - lo[k]) + kOnEdge;
          const double to = d[k] > 0 ? hi[k] + margin - at_uv[k] : at_uv[k] - (lo[k] - margin);
          reach = std::min(reach, std::max(to, 0.0) / std::fabs(d[k]));
        }
      }
      if (!(reach > kOnEdge) || !std::isfinite(reach)) continue;
      Handle(Geom2d_Line) line = new Geom2d_Line(uv, gp_Dir2d(dir));
      Handle(Geom2d_TrimmedCurve) ray = new Geom2d_TrimmedCurve(line, 0.0, reach);
      // The boundary is repeated a period on and back where the ray crosses periods.
      auto copies = [&](int k) {
        std::vector<int> out = {0};
        if (period[k] <= 0) return out;
        const double e0 = at_uv[k], e1 = at_uv[k] + d[k] * reach;
        const int first = (int)std::floor((std::min(e0, e1) - hi[k]) / period[k]) - 1;
        const int last = (int)std::ceil((std::max(e0, e1) - lo[k]) / period[k]) + 1;
        out.clear();
        for (int i = first; i <= last; i++) out.push_back(i);
        return out;
      };
      double best = -1, nearest = 1e300;
      for (int iu : copies(0))
        for (int iv : copies(1))
          for (const Handle(Geom2d_Curve) & pc : bounds) {
            Handle(Geom2d_Curve) moved = pc;
            if (iu || iv)
              moved = Handle(Geom2d_Curve)::DownCast(pc->Translated(gp_Vec2d(iu * period[0], iv * period[1])));
            Geom2dAPI_InterCurveCurve x(ray, moved, kTol);
            for (int i = 1; i <= x.NbPoints(); i++) {
              const double s = x.Intersector().Point(i).ParamOnFirst();
              nearest = std::min(nearest, std::fabs(s));
              if (s > kOnEdge && (best < 0 || s < best)) best = s;
            }
          }
      // An end already on the boundary stays; so does one whose ray meets
      // no boundary (round a periodic direction).
      if (nearest <= kOnEdge || best <= 0) continue;
      // Along a direction that is not periodic the surface ends at its bounds.
      const gp_Pnt2d hit = line->Value(best);
      if ((period[0] <= 0 && (hit.X() < su0 - kOnEdge || hit.X() > su1 + kOnEdge)) ||
          (period[1] <= 0 && (hit.Y() < sv0 - kOnEdge || hit.Y() > sv1 + kOnEdge)))
        continue;
      auto piece = std::make_unique<ON_NurbsCurve>();
      if (!Lift(fd, line, 0.0, best, 1e-6, piece.get())) continue;
      if (!side) piece->Reverse();
      ext[side] = std::move(piece);
    }
  } catch (Standard_Failure&) {
    return false;
  }
  if (!ext[0] && !ext[1]) return true;
  std::vector<const ON_Curve*> in;
  if (ext[0]) in.push_back(ext[0].get());
  in.push_back(nc);
  if (ext[1]) in.push_back(ext[1].get());
  std::unique_ptr<ON_Curve> j = Joined(in, 1e-6);
  ON_NurbsCurve result;
  if (!j || !j->GetNurbForm(result) || !result.IsValid()) return false;
  *nc = result;
  return true;
}
