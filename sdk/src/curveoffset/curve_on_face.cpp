// Curves on a brep face: offsets within the face and ends extended along
// the face up to its boundary. An offset walks out from points of the curve
// in space, step by step along the face (each step projected onto it, the
// walk's direction carried along), so a walk goes over a pole of the face's
// parameters as over any other point; the offset is fitted in space through
// the walked points, checked against walks between them, and cut by the
// trims. Extensions run in the engine face's own parameters; along a
// periodic direction the parameters run on continuously (a curve round a
// ring band does not jump at the seam) and are brought back into the face's
// period only to test the trims.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <Bnd_Box.hxx>
#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_Surface.hxx>
#include <IntRes2d_IntersectionPoint.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <Standard_Failure.hxx>
#include <Precision.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS.hxx>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "../brep/occt_bridge.h"
#include "brepops/on_face.h"
#include "rhino_brepops.h"
#include "rhino_offset.h"
#include "self_x_internal.h"

namespace {

using occt_bridge::FromPnt;
using occt_bridge::FromVec;
using occt_bridge::ToPnt;

// Samples along each smooth stretch of the curve (between its kinks): even
// steps, kSpanSamples a span of the curve (of at most kSpansSampled spans:
// a curve through many points is sampled by its turning, not its count of
// points) and at least kPieceSamplesMin, each halved while the curve's
// tangent turns by more than kSampleTurn radians over it (read at its ends
// and middle), at most kSampleDepth times and up to kPieceSamplesMax
// samples a stretch.
constexpr int kSpanSamples = 2, kSpansSampled = 128, kPieceSamplesMin = 4, kSampleDepth = 16;
constexpr size_t kPieceSamplesMax = 2048;
constexpr double kSampleTurn = 0.15;
// Steps of the walk along the face for one sample: the first is a 16th of
// the distance; then each is as long as turns the walk by 0.1 radians,
// within a 4th and a 64th of the distance, up to twice as many steps as
// the most those give.
constexpr int kMarchSteps = 16, kMarchStepsMin = 4, kMarchStepsMax = 64;
constexpr double kStepTurn = 0.1;
// A curve farther than this many tolerances from the face's surface is not
// on the face.
constexpr double kOffFaceTolerances = 10.0;
// A walk that passes within this many tolerances of a pole of the surface
// goes over it.
constexpr double kPoleTolerances = 10.0;
// Walks that cross within this share of the distance of a pole meet at it.
constexpr double kPoleShare = 0.05;
// Beside a pole, a foot found from a guess is trusted when it lies nearer
// the point than this share of the point's distance from the pole.
constexpr double kPoleTrust = 0.25;
// Points of an iso-line tested for a collapsed side, and iso-lines scanned
// across the surface for one that collapses inside it.
constexpr int kPoleSamples = 16, kAxisScan = 24, kAxisScanSamples = 8;
// Rounds of the check between the fitted points, and the most samples an
// offset may take, before it is refused.
constexpr int kRefineRounds = 6;
constexpr size_t kRefineSamplesMax = 4096;
// Runs of one side that may be cut where they fold between their walks.
constexpr int kFoldSplitsMax = 64;
// Part of the tolerance a fitted offset may stray from the walk between two
// of its points.
constexpr double kFitShare = 0.5;
// A kink of the curve: the tangents either side of a knot (or a closed
// curve's seam), read this share of the domain away, part by more than
// kKinkAngleMin radians and by more than turns the offsets a tenth of the
// tolerance apart.
constexpr double kSideStep = 1e-9, kKinkAngleMin = 1e-6;
// A knot where the bend jumps by more than this over the distance parts
// the offset's fit too.
constexpr double kBendJumpMin = 1e-6;
// Newton steps for where two offsets cross, the samples a span of each for
// the first guesses, and the segments between samples boxed together to
// pass over pairs far apart.
constexpr int kMeetSteps = 40, kMeetSamples = 8, kMeetChunk = 16;
// An end of a kept stretch this many tolerances from the end of a run
// across a fold whose neighbour it does not meet ends there.
constexpr double kUnmetTolerances = 10.0;
// Bisection steps for where an offset crosses the trims.
constexpr int kTrimBisections = 40;
// What is left of a part of an offset beside a stretch too near the curve
// is a sliver, dropped, when no longer than this share of the distance or
// this many tolerances (a crossing's neighbourhood where the distance only
// starts to fall).
constexpr double kSliverShare = 0.1, kSliverTolerances = 50.0;
// Samples of a part of an offset (a span, at least, at most) checked for
// coming too near the curve before it is searched by bounds.
constexpr int kNearSamplesPerSpan = 4, kNearSamplesMin = 64, kNearSamplesMax = 1024;
// Samples of the curve a span, and at most, for those checks.
constexpr int kPolylinePerSpan = 2, kPolylineMax = 8192;
// Samples of the curve unrolled on a cylinder, for distances along it.
constexpr int kUnrolledPerSpan = 16, kUnrolledMin = 2000, kUnrolledMax = 20000;
// An end of a part within this share of the domain of a knot is moved onto it.
constexpr double kKnotHair = 1e-7;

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

// The face's unit normal at (u, v) and the point there. At a pole of the
// parameters (a side collapsed to a point) the normal is taken a hair's
// breadth towards the middle of the face's box.
ON_3dVector Normal(const FaceData& fd, const brepops::FaceUV& fuv, const gp_Pnt2d& uv, ON_3dPoint* p) {
  gp_Pnt P;
  gp_Vec du, dv;
  fd.surface->D1(uv.X(), uv.Y(), P, du, dv);
  *p = FromPnt(P);
  gp_Vec n = du.Crossed(dv);
  if (!(n.Magnitude() > 1e-14 * (du.SquareMagnitude() + dv.SquareMagnitude()))) {
    constexpr double kNudge = 1e-7;  // of the face's box
    const double eu = kNudge * std::max(1.0, fuv.u1 - fuv.u0) * (uv.X() < 0.5 * (fuv.u0 + fuv.u1) ? 1 : -1);
    const double ev = kNudge * std::max(1.0, fuv.v1 - fuv.v0) * (uv.Y() < 0.5 * (fuv.v0 + fuv.v1) ? 1 : -1);
    const double nudges[3][2] = {{0, ev}, {eu, 0}, {eu, ev}};
    for (const auto& e : nudges) {
      gp_Pnt Q;
      fd.surface->D1(uv.X() + e[0], uv.Y() + e[1], Q, du, dv);
      n = du.Crossed(dv);
      if (n.Magnitude() > 1e-14 * (du.SquareMagnitude() + dv.SquareMagnitude())) break;
    }
  }
  ON_3dVector N = FromVec(n);
  N.Unitize();
  return fd.reversed ? N * -1.0 : N;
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

// The poles of the face's surface: points where a side or an iso-line of
// its parameters collapses (within tol): the face's degenerate edges, an
// iso-line at a bound of the surface along a direction that is not periodic
// (a sphere's poles, a revolved profile's end on its axis, a B-spline's
// collapsed side), an iso-line inside the surface (a profile that crosses
// its axis: two cones meeting at a point, a spindle torus) and a cone's apex
// (its surface runs on past it). `collapsed[k][side]` tells which bounds
// (k = 0: u, 1: v; side 0: low, 1: high) are poles.
struct Poles {
  std::vector<ON_3dPoint> points;
  bool collapsed[2][2] = {{false, false}, {false, false}};
};

Poles FindPoles(const FaceData& fd, const brepops::FaceUV& fuv, double tol) {
  Poles poles;
  auto add = [&](const ON_3dPoint& p) {
    for (const ON_3dPoint& q : poles.points)
      if (q.DistanceTo(p) <= tol) return;
    poles.points.push_back(p);
  };
  for (TopExp_Explorer ex(fd.face, TopAbs_EDGE); ex.More(); ex.Next()) {
    const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
    if (!BRep_Tool::Degenerated(e)) continue;
    TopoDS_Vertex a, b;
    TopExp::Vertices(e, a, b);
    if (!a.IsNull()) add(FromPnt(BRep_Tool::Pnt(a)));
  }
  // Along u (k = 0) the iso-lines at fixed u run over v, and the other way.
  // Each direction is scanned over the surface's bounds where they are
  // finite, else over the face's box; a periodic one over one period.
  const double lo[2] = {fuv.su0, fuv.sv0}, hi[2] = {fuv.su1, fuv.sv1}, period[2] = {fuv.u_period, fuv.v_period};
  const double box_lo[2] = {fuv.u0, fuv.v0}, box_hi[2] = {fuv.u1, fuv.v1};
  double from[2], to[2];
  for (int k = 0; k < 2; k++) {
    from[k] = period[k] > 0 ? box_lo[k] : Precision::IsInfinite(lo[k]) ? box_lo[k] : lo[k];
    to[k] = period[k] > 0 ? box_lo[k] + period[k] : Precision::IsInfinite(hi[k]) ? box_hi[k] : hi[k];
  }
  auto iso_point = [&](int k, double at, int i, int of) {
    const int o = 1 - k;
    const double t = from[o] + (to[o] - from[o]) * i / of;
    return FromPnt(k == 0 ? fd.surface->Value(at, t) : fd.surface->Value(t, at));
  };
  auto iso_length = [&](int k, double at, int of = kPoleSamples) {
    double l = 0;
    ON_3dPoint prev = iso_point(k, at, 0, of);
    for (int i = 1; i <= of; i++) {
      const ON_3dPoint p = iso_point(k, at, i, of);
      l += p.DistanceTo(prev);
      prev = p;
    }
    return l;
  };
  for (int k = 0; k < 2; k++) {
    if (period[k] > 0) continue;
    for (int side = 0; side < 2; side++) {
      const double at = side ? hi[k] : lo[k];
      if (Precision::IsInfinite(at)) continue;
      if (iso_length(k, at) <= tol) {
        poles.collapsed[k][side] = true;
        add(iso_point(k, at, 0, kPoleSamples));
      }
    }
  }
  // Iso-lines that collapse inside: the least lengths of a scan, refined by
  // golden sections. Planes, cylinders, spheres and tori whose tube misses
  // their axis have none; a cone's apex is added below.
  Handle(Geom_Surface) basis = fd.surface;
  if (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(basis)) basis = t->BasisSurface();
  auto torus = Handle(Geom_ToroidalSurface)::DownCast(basis);
  const bool plain = basis->IsKind(STANDARD_TYPE(Geom_Plane)) ||
                     basis->IsKind(STANDARD_TYPE(Geom_CylindricalSurface)) ||
                     basis->IsKind(STANDARD_TYPE(Geom_SphericalSurface)) ||
                     basis->IsKind(STANDARD_TYPE(Geom_ConicalSurface)) ||
                     (!torus.IsNull() && torus->MajorRadius() > torus->MinorRadius());
  for (int k = 0; k < 2 && !plain; k++) {
    if (!(to[k] > from[k])) continue;
    std::vector<double> at(kAxisScan + 1), len(kAxisScan + 1);
    for (int i = 0; i <= kAxisScan; i++) {
      at[i] = from[k] + (to[k] - from[k]) * i / kAxisScan;
      len[i] = iso_length(k, at[i], kAxisScanSamples);
    }
    for (int i = 1; i < kAxisScan; i++) {
      // Near a collapse the lengths fall to it in a V: the least at most
      // half the larger neighbour's.
      if (!(len[i] <= len[i - 1] && len[i] <= len[i + 1] && len[i] <= 0.5 * std::max(len[i - 1], len[i + 1])))
        continue;
      constexpr double kGolden = 0.6180339887498949;
      constexpr int kGoldenSteps = 60;
      double a = at[i - 1], b = at[i + 1];
      double c = b - kGolden * (b - a), d = a + kGolden * (b - a);
      double fc = iso_length(k, c, kAxisScanSamples), fd2 = iso_length(k, d, kAxisScanSamples);
      for (int s = 0; s < kGoldenSteps && b - a > 1e-15 * (to[k] - from[k]); s++) {
        if (fc < fd2) {
          b = d, d = c, fd2 = fc;
          c = b - kGolden * (b - a);
          fc = iso_length(k, c, kAxisScanSamples);
        } else {
          a = c, c = d, fc = fd2;
          d = a + kGolden * (b - a);
          fd2 = iso_length(k, d, kAxisScanSamples);
        }
      }
      const double best = fc < fd2 ? c : d;
      if (std::min(fc, fd2) <= tol) add(iso_point(k, best, 0, kPoleSamples));
    }
  }
  if (auto cone = Handle(Geom_ConicalSurface)::DownCast(basis)) add(FromPnt(cone->Apex()));
  return poles;
}

// At a bound of the surface along a direction that is not periodic, one
// that is no pole (where the search for the nearest point holds a point
// that runs past it).
bool AtBound(const brepops::FaceUV& fuv, const Poles& poles, const gp_Pnt2d& uv) {
  return (fuv.u_period <= 0 && ((uv.X() <= fuv.su0 && !poles.collapsed[0][0]) ||
                                (uv.X() >= fuv.su1 && !poles.collapsed[0][1]))) ||
         (fuv.v_period <= 0 && ((uv.Y() <= fuv.sv0 && !poles.collapsed[1][0]) ||
                                (uv.Y() >= fuv.sv1 && !poles.collapsed[1][1])));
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

// One walk from the curve's point at parameter t.
struct Walk {
  double t = 0;             // on the curve, run on past its end for a closed curve
  gp_Pnt2d base_uv;         // the curve's point in the face's parameters
  ON_3dVector tangent;      // the curve's unit tangent there
  ON_3dPoint end;           // where the walk ends, on the surface
  gp_Pnt2d uv;              // and its parameters
  bool reached = false;     // the walk went the whole distance on the surface
  bool by_pole = false;     // it passed over a pole of the surface on the way
  double pole_gap = 1e300;  // how near its path came to a pole (not one at its start)
  bool turned_back = false;  // it went past halfway round (see TurnedBack) and stopped there
  bool at_break = false;     // from a place where the curve's bend may jump
  ON_3dPoint from;                    // where it starts, on the curve
  ON_3dVector across_from, across_end;  // the direction across the walk at its start and end
  std::vector<ON_3dPoint> path;     // the points of its steps, when kept
  std::vector<ON_3dVector> across;  // the direction across the walk at each
};

enum class WalkEnd { done, off_face, too_far_round };

// What a walk needs: the face, the curve and the distance.
struct Walker {
  const FaceData& fd;
  const brepops::FaceUV& fuv;
  ShapeAnalysis_Surface& sas;
  const Poles& poles;
  const ON_Curve& curve;
  double distance, tol, period;  // period: the curve's domain length when closed, else 0

  // The parameters of the surface point nearest p, from `hint`; near a pole,
  // or where the search from the hint lands farther than `reach`, the
  // face-wide search decides.
  gp_Pnt2d Foot(const gp_Pnt2d& hint, const ON_3dPoint& p, double reach, double* gap) const {
    double g = 1e300;
    gp_Pnt2d uv = hint;
    try {
      uv = Unwrap(fuv, fuv.Closest(sas, hint, ToPnt(p), tol * 0.01, &g), hint);
    } catch (Standard_Failure&) {
      // Newton's steps thrown far off near a pole: the face-wide search decides.
    }
    bool doubt = !(g <= reach);
    double pole = 1e300;  // how far p lies from the nearest pole
    for (const ON_3dPoint& P : poles.points) pole = std::min(pole, P.DistanceTo(p));
    if (!doubt && pole <= 2 * reach + kPoleTolerances * tol) {
      // Beside a pole Newton's steps may stop on the pole itself, whose
      // parameters hold every point of it: a foot far nearer p than the pole
      // is trusted, from the hint or (for a walk that went over the pole)
      // half a period round from it; else the face-wide search decides.
      auto from = [&](const gp_Pnt2d& seed) {
        double gs = 1e300;
        try {
          const gp_Pnt2d at = Unwrap(fuv, fuv.Closest(sas, seed, ToPnt(p), tol * 0.01, &gs), hint);
          if (gs < g) g = gs, uv = at;
        } catch (Standard_Failure&) {
        }
      };
      if (fuv.u_period > 0) from(gp_Pnt2d(hint.X() + 0.5 * fuv.u_period, hint.Y()));
      if (fuv.v_period > 0) from(gp_Pnt2d(hint.X(), hint.Y() + 0.5 * fuv.v_period));
      doubt = !(g <= kPoleTrust * pole);
    }
    if (doubt) {
      const gp_Pnt2d wide = fuv.Project(sas, ToPnt(p), tol * 0.01);
      if (sas.Gap() < g) {
        g = sas.Gap();
        uv = Unwrap(fuv, wide, hint);
      }
    }
    *gap = g;
    return uv;
  }

  // Walks from the curve's point at t (its parameters found from `hint`, or
  // over the face without one) by the distance along the face, across the
  // curve: each step goes straight ahead in the tangent plane and is
  // projected onto the surface; the walk stays in the plane of the surface's
  // normal and its direction (a normal section, step by step), so on a
  // sphere or along a meridian it is exact. A step's length along the face
  // is its chord lengthened by the turn of the walk over it (exact on a
  // circle). Keeps the steps' points when `keep`.
  // The curve's tangent there is `tangent` when given (a side of a kink, or
  // a direction round a corner).
  WalkEnd Run(double t, const gp_Pnt2d* hint, bool keep, Walk* w, const ON_3dVector* tangent = nullptr) const {
    const double tc = period > 0 ? curve.Domain().ParameterAt(std::fmod(std::fmod(t - curve.Domain()[0], period) +
                                                                            period,
                                                                        period) /
                                                               period)
                                 : t;
    const ON_3dPoint P = curve.PointAt(tc);
    ON_3dVector T = tangent ? *tangent : curve.TangentAt(tc);
    w->t = t;
    w->tangent = T;
    double gap = 0;
    gp_Pnt2d uv;
    if (!hint) {
      uv = fuv.Project(sas, ToPnt(P), tol * 0.01);
      gap = sas.Gap();
    } else {
      uv = Foot(*hint, P, kOffFaceTolerances * tol, &gap);
    }
    if (!(gap <= kOffFaceTolerances * tol)) return WalkEnd::off_face;
    w->base_uv = uv;
    ON_3dPoint X;
    ON_3dVector N = Normal(fd, fuv, uv, &X);
    ON_3dVector A = T - N * (T * N);
    const double sign = distance < 0 ? -1.0 : 1.0;
    const double whole = std::fabs(distance), near = kPoleTolerances * tol;
    w->end = X;
    w->uv = uv;
    if (!A.Unitize()) return WalkEnd::done;  // not reached: the curve runs along the normal
    ON_3dVector D = ON_CrossProduct(N, A) * sign;
    if (!D.Unitize()) return WalkEnd::done;
    w->from = X;
    w->across_from = A;
    const ON_3dPoint start = X;
    const gp_Pnt2d from = uv;
    // The last steps aim at what is left: a step of `go` walks about
    // go - bend go^3 along the face, `bend` read from the step before; a step
    // past the distance is taken back.
    double left = whole, go = whole / kMarchSteps, bend = 0;
    for (int s = 0; s < 2 * kMarchStepsMax && std::fabs(left) > 1e-9 * whole; s++) {
      if (keep) {
        w->path.push_back(X);
        w->across.push_back(A);
      }
      double g = 0;
      const gp_Pnt2d next = Foot(uv, X + D * go, std::fabs(go), &g);
      ON_3dPoint Y;
      const ON_3dVector NY = Normal(fd, fuv, next, &Y);
      ON_3dVector DY = ON_CrossProduct(NY, A) * sign;
      const double chord = X.DistanceTo(Y);
      if (!DY.Unitize() || !(chord > 1e-12 * whole)) break;  // the surface ends here
      const double turn = std::acos(std::clamp(D * DY, -1.0, 1.0));
      const double walked = turn > 1e-8 ? chord * 0.5 * turn / std::sin(0.5 * turn) : chord;
      for (const ON_3dPoint& pole : poles.points) {
        if (pole.DistanceTo(start) <= near) continue;
        const double gap = ON_Line(X, Y).DistanceTo(pole);
        w->pole_gap = std::min(w->pole_gap, gap);
        if (gap <= near + 0.25 * chord * turn) w->by_pole = true;
      }
      left -= go < 0 ? -walked : walked;
      bend = std::max(0.0, (std::fabs(go) - walked) / (std::fabs(go) * go * go));
      uv = next;
      // Held at a bound of the surface short of the distance: it ends here.
      if (left > tol && AtBound(fuv, poles, uv)) {
        X = Y;
        break;
      }
      if (go > 0 && TurnedBack(fuv, from, uv, start, X, Y, NY, tol)) {
        if (!keep) return WalkEnd::too_far_round;
        // Told once the walks' crossings are known, which come first.
        w->turned_back = true;
        X = Y;
        break;
      }
      const double pace = std::clamp(std::fabs(go) * kStepTurn / std::max(turn, 1e-12), whole / kMarchStepsMax,
                                     whole / kMarchStepsMin);
      go = std::clamp(left + bend * left * left * left, -pace, pace);
      X = Y;
      D = DY;
      A = ON_CrossProduct(DY, NY) * sign;
      A.Unitize();
    }
    if (keep) {
      w->path.push_back(X);
      w->across.push_back(A);
    }
    w->end = X;
    w->uv = uv;
    w->across_end = A;
    w->reached = std::fabs(left) <= 0.1 * tol;
    return WalkEnd::done;
  }
};

// A kink of the curve: where its tangent jumps, with the unit tangents
// arriving and leaving.
struct Kink {
  double t = 0;
  ON_3dVector in, out;
  bool smooth = false;  // the tangent goes on; only the bend may jump here
};

double Angle(const ON_3dVector& a, const ON_3dVector& b) { return std::acos(std::clamp(a * b, -1.0, 1.0)); }

// The kinks of the curve, by parameter: knots of its NURBS form as many as
// its degree (where its tangent may jump, and its bend, so its offset is
// fitted either side of them apart), knots one fewer where its bend jumps
// (any knot of a quadratic: the offset's pace jumps there by the distance
// times the jump of the bend), and a closed curve's seam where the tangents
// either side part by more than turns offsets at `distance` apart by a
// tenth of the tolerance.
std::vector<Kink> FindKinks(const ON_Curve& c, double distance, double tol) {
  std::vector<Kink> kinks;
  ON_NurbsCurve nc;
  if (!c.GetNurbForm(nc) || nc.CVCount() < 2) return kinks;
  const ON_Interval dom = c.Domain(), ndom = nc.Domain();
  const double eps = kSideStep * dom.Length();
  const double least = std::max(kKinkAngleMin, 0.1 * tol / std::max(std::fabs(distance), tol));
  auto consider = [&](double t, double before, double after, bool smooth_too) {
    ON_3dVector in = c.TangentAt(before), out = c.TangentAt(after);
    if (!in.Unitize() || !out.Unitize()) return;
    const bool kink = Angle(in, out) > least;
    if (kink || smooth_too) kinks.push_back({t, in, out, !kink});
  };
  if (c.IsClosed()) consider(dom[0], dom[1] - eps, dom[0] + eps, !nc.IsPeriodic());
  const int order = nc.Order(), cvs = nc.CVCount();
  for (int i = order - 1; i < cvs - 1;) {
    const double k = nc.Knot(i);
    int mult = 1;
    while (i + mult < cvs - 1 && nc.Knot(i + mult) == k) mult++;
    const double t = dom.ParameterAt(ndom.NormalizedParameterAt(k));
    if (mult >= order - 1) {
      if (t > dom[0] && t < dom[1]) consider(t, t - eps, t + eps, true);
    } else if (mult >= order - 2 && t > dom[0] && t < dom[1] &&
               (c.CurvatureAt(t + eps) - c.CurvatureAt(t - eps)).Length() * std::fabs(distance) > kBendJumpMin) {
      consider(t, t - eps, t + eps, true);
    }
    i += mult;
  }
  std::sort(kinks.begin(), kinks.end(), [](const Kink& a, const Kink& b) { return a.t < b.t; });
  kinks.erase(std::unique(kinks.begin(), kinks.end(),
                          [&](const Kink& a, const Kink& b) { return b.t - a.t <= 1e-12 * dom.Length(); }),
              kinks.end());
  return kinks;
}

// Parameters on [a, b] where the curve turns: `steps` even steps, each
// halved while the tangent turns by more than kSampleTurn over it.
std::vector<double> SampleByTurn(const std::function<ON_3dVector(double)>& tangent, double a, double b, int steps) {
  struct Part {
    double x, y;
    ON_3dVector tx, ty;
    int depth;
  };
  std::vector<Part> todo;
  for (int i = steps - 1; i >= 0; i--) {
    // The ends exactly: a kink there is told by its parameter.
    const double x = i == 0 ? a : a + (b - a) * i / steps, y = i + 1 == steps ? b : a + (b - a) * (i + 1) / steps;
    todo.push_back({x, y, tangent(x), tangent(y), 0});
  }
  std::vector<double> out = {a};
  while (!todo.empty()) {
    const Part p = todo.back();
    todo.pop_back();
    const double m = 0.5 * (p.x + p.y);
    const ON_3dVector tm = tangent(m);
    if (Angle(p.tx, tm) + Angle(tm, p.ty) > kSampleTurn && p.depth < kSampleDepth &&
        out.size() + todo.size() < kPieceSamplesMax) {
      todo.push_back({m, p.y, tm, p.ty, p.depth + 1});
      todo.push_back({p.x, m, p.tx, tm, p.depth + 1});
      continue;
    }
    out.push_back(p.y);
  }
  return out;
}

// v turned by `angle` radians about the unit axis n.
ON_3dVector Turned(const ON_3dVector& v, const ON_3dVector& n, double angle) {
  return v * std::cos(angle) + ON_CrossProduct(n, v) * std::sin(angle) + n * ((n * v) * (1 - std::cos(angle)));
}

// The neighbouring walks a and b (in the curve's order) cross on the way:
// their order across the walks flips, so past the crossing (a focal point,
// where walks from the curve meet) the offset comes back nearer the curve.
bool Cross(const Walk& a, const Walk& b) {
  const size_t n = std::min(a.path.size(), b.path.size());
  if (n < 2) return false;
  auto order = [&](size_t k) { return (b.path[k] - a.path[k]) * (a.across[k] + b.across[k]); };
  const double first = order(0);
  if (!(first > 0)) return false;
  for (size_t k = 1; k < n; k++)
    if (order(k) < -1e-6 * first) return true;
  return false;
}

// The neighbouring walks a and b (in the curve's order, both reached) end
// in the other order across the walks than they start, by more than
// `depth`: they crossed on the way (read from their ends alone, for walks
// whose steps are not kept).
bool EndsCrossed(const Walk& a, const Walk& b, double depth) {
  ON_3dVector across = a.across_end + b.across_end;
  return (b.from - a.from) * (a.across_from + b.across_from) > 0 && across.Unitize() &&
         (b.end - a.end) * across < -depth;
}

using Segment = std::pair<double, double>;

// Where A on [a0, a1] and B on [b0, b1] cross (within tol), the crossing
// latest on A: first guesses from the closest segments of their polygons,
// then Newton's steps on the gap. False where they do not meet.
bool Meet(const Handle(Geom_BSplineCurve) & A, double a0, double a1, const Handle(Geom_BSplineCurve) & B, double b0,
          double b1, double tol, double* ta, double* tb) {
  // kMeetSamples a knot span over [f, l] (at least 16 in all): a fit
  // through walks of uneven pace (round a near-cusp) is sampled where it goes.
  auto samples = [](const Handle(Geom_BSplineCurve) & c, double f, double l) {
    std::vector<double> at = {f};
    for (int k = 1; k <= c->NbKnots(); k++)
      if (c->Knot(k) > f && c->Knot(k) < l) at.push_back(c->Knot(k));
    at.push_back(l);
    const int per = std::max(kMeetSamples, (16 + (int)at.size() - 2) / ((int)at.size() - 1));
    std::vector<std::pair<double, gp_Pnt>> out;
    for (size_t s = 0; s + 1 < at.size(); s++)
      for (int i = s == 0 ? 0 : 1; i <= per; i++) {
        const double t = at[s] + (at[s + 1] - at[s]) * i / per;
        out.emplace_back(t, c->Value(t));
      }
    return out;
  };
  if (!(a1 > a0) || !(b1 > b0)) return false;
  const auto pa = samples(A, a0, a1), pb = samples(B, b0, b1);
  // Boxes of runs of kMeetChunk segments, grown by half their longest
  // segment and the tolerance: two segments that pass the test below lie in
  // boxes that meet.
  struct Chunk {
    size_t first, last;  // segments first .. last - 1
    Bnd_Box box;
  };
  auto chunks = [&](const std::vector<std::pair<double, gp_Pnt>>& p) {
    std::vector<Chunk> out;
    for (size_t f = 0; f + 1 < p.size(); f += kMeetChunk) {
      Chunk c{f, std::min(f + kMeetChunk, p.size() - 1), Bnd_Box()};
      double longest = 0;
      for (size_t i = c.first; i <= c.last; i++) {
        c.box.Add(p[i].second);
        if (i < c.last) longest = std::max(longest, p[i].second.Distance(p[i + 1].second));
      }
      c.box.Enlarge(0.5 * longest + tol);
      out.push_back(std::move(c));
    }
    return out;
  };
  const std::vector<Chunk> ca = chunks(pa), cb = chunks(pb);
  bool found = false;
  auto try_pair = [&](size_t i, size_t j) {
    const gp_Vec da(pa[i].second, pa[i + 1].second);
    const gp_Vec db(pb[j].second, pb[j + 1].second);
    // Closest points of the two segments, clamped to them.
    const gp_Vec r(pb[j].second, pa[i].second);
    const double aa = da.Dot(da), bb = db.Dot(db), ab = da.Dot(db), ar = da.Dot(r), br = db.Dot(r);
    const double det = aa * bb - ab * ab;
    double s = det > 1e-18 * aa * bb ? std::clamp((ab * br - bb * ar) / det, 0.0, 1.0) : 0.0;
    double q = bb > 0 ? std::clamp((ab * s + br) / bb, 0.0, 1.0) : 0.0;
    s = aa > 0 ? std::clamp((ab * q - ar) / aa, 0.0, 1.0) : 0.0;
    const double gap = (r + da * s - db * q).Magnitude();
    if (gap > 0.5 * std::max(std::sqrt(aa), std::sqrt(bb)) + tol) return;
    double u = pa[i].first + s * (pa[i + 1].first - pa[i].first);
    double v = pb[j].first + q * (pb[j + 1].first - pb[j].first);
    for (int k = 0; k < kMeetSteps; k++) {
      gp_Pnt P, Q;
      gp_Vec dA, dB;
      A->D1(u, P, dA);
      B->D1(v, Q, dB);
      const gp_Vec g(Q, P);
      const double m11 = dA.Dot(dA), m12 = -dA.Dot(dB), m22 = dB.Dot(dB);
      const double r1 = -dA.Dot(g), r2 = dB.Dot(g), dt = m11 * m22 - m12 * m12;
      if (!(std::fabs(dt) > 0)) break;
      u = std::clamp(u + (r1 * m22 - r2 * m12) / dt, a0, a1);
      v = std::clamp(v + (m11 * r2 - m12 * r1) / dt, b0, b1);
    }
    const double miss = A->Value(u).Distance(B->Value(v));
    const double span_a = 1e-9 * (a1 - a0), span_b = 1e-9 * (b1 - b0);
    if (miss > tol || u <= a0 + span_a || v >= b1 - span_b) return;
    if (!found || u > *ta) {
      *ta = u;
      *tb = v;
      found = true;
    }
  };
  for (const Chunk& x : ca)
    for (const Chunk& y : cb)
      if (!x.box.IsOut(y.box))
        for (size_t i = x.first; i < x.last; i++)
          for (size_t j = y.first; j < y.last; j++) try_pair(i, j);
  return found;
}

// The curve as a dense polyline in chunks with boxes: the nearest sample
// to a point, fast on a curve of many spans.
class Samples {
 public:
  explicit Samples(const ON_Curve& c) {
    const int n = std::clamp(kPolylinePerSpan * brepops::Spans(c), 256, kPolylineMax);
    const ON_Interval d = c.Domain();
    for (int i = 0; i <= n; i++) {
      t_.push_back(d.ParameterAt(double(i) / n));
      p_.push_back(c.PointAt(t_.back()));
    }
    for (size_t f = 0; f < p_.size(); f += kChunk) {
      ON_BoundingBox b;
      for (size_t i = f; i < std::min(p_.size(), f + kChunk); i++) b.Set(p_[i], i > f);
      boxes_.push_back(b);
    }
  }
  // The parameter of the sample nearest q and its distance.
  double Nearest(const ON_3dPoint& q, double* t) const {
    double best = 1e300;
    size_t at = 0;
    auto box_gap = [&](const ON_BoundingBox& b) {
      const double dx = std::max({b.m_min.x - q.x, 0.0, q.x - b.m_max.x});
      const double dy = std::max({b.m_min.y - q.y, 0.0, q.y - b.m_max.y});
      const double dz = std::max({b.m_min.z - q.z, 0.0, q.z - b.m_max.z});
      return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    // Chunks nearest first, up to the first whose box lies farther than
    // the nearest sample found.
    std::vector<std::pair<double, size_t>> order(boxes_.size());
    for (size_t k = 0; k < boxes_.size(); k++) order[k] = {box_gap(boxes_[k]), k};
    std::sort(order.begin(), order.end());
    for (const auto& [gap, k] : order) {
      if (gap >= best) break;
      for (size_t i = k * kChunk; i < std::min(p_.size(), (k + 1) * kChunk); i++) {
        const double d = (p_[i] - q).LengthSquared();
        if (d < best * best) best = std::sqrt(d), at = i;
      }
    }
    *t = t_[at];
    return best;
  }
  // The stretches of the curve (parameters, in order) that may come within
  // `reach` of the box: runs of chunks whose boxes, grown by their longest
  // step, do.
  std::vector<ON_Interval> Near(const ON_BoundingBox& box, double reach) const {
    std::vector<ON_Interval> out;
    for (size_t k = 0; k < boxes_.size(); k++) {
      const size_t f = k * kChunk, l = std::min(p_.size() - 1, (k + 1) * kChunk);
      double step = 0;
      for (size_t i = f; i < l; i++) step = std::max(step, p_[i].DistanceTo(p_[i + 1]));
      const ON_BoundingBox& b = boxes_[k];
      const double gx = std::max({b.m_min.x - box.m_max.x, 0.0, box.m_min.x - b.m_max.x});
      const double gy = std::max({b.m_min.y - box.m_max.y, 0.0, box.m_min.y - b.m_max.y});
      const double gz = std::max({b.m_min.z - box.m_max.z, 0.0, box.m_min.z - b.m_max.z});
      if (std::sqrt(gx * gx + gy * gy + gz * gz) - step > reach) continue;
      const double a = t_[f > 0 ? f - 1 : 0], z = t_[l];
      if (!out.empty() && out.back()[1] >= a)
        out.back()[1] = z;
      else
        out.emplace_back(a, z);
    }
    return out;
  }

 private:
  static constexpr size_t kChunk = 32;
  std::vector<double> t_;
  std::vector<ON_3dPoint> p_;
  std::vector<ON_BoundingBox> boxes_;
};

// How far along the face points lie from the curve: exactly on planes
// (straight), spheres (the great circle through the chord) and cylinders
// (the cylinder unrolled); on other faces by the straight distance against
// the least straight reach of the walks.
class AlongFace {
 public:
  AlongFace(const FaceData& fd, const ON_Curve& curve, double distance, double least, double tol)
      : curve_(curve), limit_(std::fabs(distance) - tol), tol_(tol) {
    Handle(Geom_Surface) basis = fd.surface;
    if (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(basis)) basis = t->BasisSurface();
    auto chord_of = [&](double r) { return 2 * r * std::sin(std::min(limit_, ON_PI * r) / (2 * r)); };
    if (basis->IsKind(STANDARD_TYPE(Geom_Plane))) {
      reach_ = near_ = limit_;
    } else if (auto sphere = Handle(Geom_SphericalSurface)::DownCast(basis)) {
      reach_ = near_ = chord_of(sphere->Radius());
    } else if (auto cyl = Handle(Geom_CylindricalSurface)::DownCast(basis)) {
      // A chord c is c to 2 r asin(c / 2 r) along the cylinder.
      radius_ = cyl->Radius();
      axis_ = cyl->Position();
      near_ = chord_of(radius_);
      reach_ = limit_;
      cylinder_ = true;
    } else {
      reach_ = near_ = least - tol;
    }
  }
  // Straight distances from the curve of this or more are no nearer than
  // the distance (less the tolerance) along the face.
  double Reach() const { return reach_; }
  double Distance() const { return limit_ + tol_; }
  // Whether q, `straight` or less from the curve in space, lies nearer
  // than the distance less the tolerance along the face.
  bool TooNear(const ON_3dPoint& q, double straight) const {
    if (straight < near_) return true;
    if (straight >= reach_ || !cylinder_) return false;
    return OnCylinder(q) < limit_;
  }

 private:
  ON_2dPoint Unrolled(const ON_3dPoint& p) const {
    const gp_Vec v(axis_.Location(), ToPnt(p));
    return ON_2dPoint(std::atan2(v.Dot(axis_.YDirection()), v.Dot(axis_.XDirection())), v.Dot(axis_.Direction()));
  }
  double Along(const ON_2dPoint& a, const ON_2dPoint& b) const {
    const double turn = std::remainder(a.x - b.x, 2 * ON_PI);
    return std::hypot(radius_ * turn, a.y - b.y);
  }
  // Along the cylinder from the curve: the nearest sample, then golden
  // sections between its neighbours.
  double OnCylinder(const ON_3dPoint& q) const {
    if (samples_.empty()) {  // made on first use
      const int n = std::clamp(kUnrolledPerSpan * brepops::Spans(curve_), kUnrolledMin, kUnrolledMax);
      const ON_Interval d = curve_.Domain();
      for (int i = 0; i <= n; i++) {
        const double t = d.ParameterAt(double(i) / n);
        samples_.push_back({t, Unrolled(curve_.PointAt(t))});
      }
    }
    const ON_2dPoint u = Unrolled(q);
    size_t best = 0;
    double least = 1e300;
    for (size_t i = 0; i < samples_.size(); i++) {
      const double g = Along(u, samples_[i].second);
      if (g < least) least = g, best = i;
    }
    double a = samples_[best > 0 ? best - 1 : 0].first, b = samples_[std::min(best + 1, samples_.size() - 1)].first;
    auto f = [&](double t) { return Along(u, Unrolled(curve_.PointAt(t))); };
    constexpr double kGolden = 0.6180339887498949;
    for (int k = 0; k < 50; k++) {
      const double x = b - kGolden * (b - a), y = a + kGolden * (b - a);
      if (f(x) < f(y))
        b = y;
      else
        a = x;
    }
    return std::min(least, f(0.5 * (a + b)));
  }

  const ON_Curve& curve_;
  double limit_, tol_, reach_ = 0, near_ = 0, radius_ = 0;
  gp_Ax3 axis_;
  bool cylinder_ = false;
  mutable std::vector<std::pair<double, ON_2dPoint>> samples_;
};

// Whether the part runs against the curve: about its middle (at 3/8, 1/2
// and 5/8 of its parameters), where the nearest point of the curve is no
// kink, its tangent points back along the curve's (the inside-out stretch
// of a fold too small for the walks to see, cut off at its crossing).
bool RunsBack(const ON_Curve& curve, const Samples& samples, const ON_Curve& part) {
  const ON_Interval d = part.Domain(), cd = curve.Domain();
  const double eps = kSideStep * cd.Length();
  for (double f : {0.375, 0.5, 0.625}) {
    const double s = d.ParameterAt(f);
    ON_3dVector T = part.TangentAt(s);
    double t = 0;
    if (!T.Unitize()) return false;
    samples.Nearest(part.PointAt(s), &t);
    ON_3dVector a = curve.TangentAt(std::max(cd[0], t - eps)), b = curve.TangentAt(std::min(cd[1], t + eps));
    if (!a.Unitize() || !b.Unitize() || !(T * a < -0.5 && T * b < -0.5)) return false;
  }
  return true;
}

// The part of the curve over [a, b], each end moved onto a knot of the
// curve that lies within a hair of it (no span too short for a file to
// carry).
std::unique_ptr<ON_Curve> TrimmedAtKnots(const ON_Curve& c, double a, double b) {
  ON_NurbsCurve nc;
  if (c.GetNurbForm(nc) && nc.IsValid()) {
    const double hair = kKnotHair * nc.Domain().Length();
    for (int i = 0; i < nc.KnotCount(); i++) {
      const double k = nc.Knot(i);
      if (std::fabs(k - a) <= hair) a = k;
      if (std::fabs(k - b) <= hair) b = k;
    }
  }
  if (!(a < b)) return nullptr;
  return std::unique_ptr<ON_Curve>(ON_TrimCurve(c, ON_Interval(a, b)));
}

// The offsets judged by their distance from the whole curve: each is cut
// where it crosses or touches itself or another; stretches that run back
// over one another are dropped (both, or the second where they run the same
// way); of the rest, the stretches nearer the curve along the face than the
// distance (less the tolerance) and the parts that run against the curve
// are cut away; what is left is joined where pieces meet.
void KeepAtDistance(const ON_Curve& curve, const AlongFace& along, double tol, bool maybe_near,
                    std::vector<std::unique_ptr<ON_Curve>>& curves, bool again = true) {
  const size_t n = curves.size();
  const double sliver = std::max(kSliverShare * along.Distance(), kSliverTolerances * tol);
  std::vector<std::vector<double>> cuts(n);
  std::vector<std::vector<ON_Interval>> over(n);  // stretches dropped as run over
  auto stretch = [](double a, double b) { return ON_Interval(std::min(a, b), std::max(a, b)); };
  for (size_t i = 0; i < n; i++) {
    std::vector<ON_X_EVENT> events;
    if (!curve_offset::SelfEvents(*curves[i], tol, events)) continue;
    for (const ON_X_EVENT& e : events) {
      cuts[i].push_back(e.m_a[0]);
      cuts[i].push_back(e.m_b[0]);
      if (e.m_type != ON_X_EVENT::ccx_overlap) continue;
      cuts[i].push_back(e.m_a[1]);
      cuts[i].push_back(e.m_b[1]);
      const bool same_way = (e.m_a[1] - e.m_a[0]) * (e.m_b[1] - e.m_b[0]) > 0;
      // Run back over itself: where the turn between is short (a gap or a
      // cusp closed exactly) the turn goes too.
      double turn = 0;
      const ON_Interval between = stretch(e.m_a[1], e.m_b[1]);
      std::unique_ptr<ON_Curve> tip =
          same_way ? nullptr : TrimmedAtKnots(*curves[i], between[0], between[1]);
      if (!same_way && (!tip || (tip->GetLength(&turn) && turn <= sliver))) {
        over[i].push_back(stretch(std::min(e.m_a[0], e.m_b[0]), std::max(e.m_a[0], e.m_b[0])));
        continue;
      }
      if (!same_way) over[i].push_back(stretch(e.m_a[0], e.m_a[1]));
      over[i].push_back(stretch(e.m_b[0], e.m_b[1]));
    }
  }
  for (size_t i = 0; i < n; i++)
    for (size_t j = i + 1; j < n; j++) {
      ON_SimpleArray<ON_X_EVENT> x;
      curves[i]->IntersectCurve(curves[j].get(), x, tol);
      for (int k = 0; k < x.Count(); k++) {
        const ON_X_EVENT& e = x[k];
        cuts[i].push_back(e.m_a[0]);
        cuts[j].push_back(e.m_b[0]);
        if (e.m_type != ON_X_EVENT::ccx_overlap) continue;
        cuts[i].push_back(e.m_a[1]);
        cuts[j].push_back(e.m_b[1]);
        const bool same_way = (e.m_a[1] - e.m_a[0]) * (e.m_b[1] - e.m_b[0]) > 0;
        if (!same_way) over[i].push_back(stretch(e.m_a[0], e.m_a[1]));
        over[j].push_back(stretch(e.m_b[0], e.m_b[1]));
      }
    }
  auto too_near = [&](const ON_3dPoint& q, double straight) { return along.TooNear(q, straight); };
  const Samples samples(curve);
  std::vector<std::unique_ptr<ON_Curve>> kept;
  for (size_t i = 0; i < n; i++) {
    const ON_Curve& c = *curves[i];
    const ON_Interval dom = c.Domain();
    std::vector<double>& at = cuts[i];
    at.push_back(dom[0]);
    at.push_back(dom[1]);
    std::sort(at.begin(), at.end());
    const double least = 1e-9 * (1 + dom.Length());
    for (size_t k = 0; k + 1 < at.size(); k++) {
      if (at[k + 1] - at[k] <= least) continue;
      const double mid = 0.5 * (at[k] + at[k + 1]);
      if (std::any_of(over[i].begin(), over[i].end(), [&](const ON_Interval& o) { return mid > o[0] && mid < o[1]; }))
        continue;
      std::unique_ptr<ON_Curve> part;
      if (at.size() == 2)
        part.reset(c.DuplicateCurve());
      else
        part = TrimmedAtKnots(c, at[k], at[k + 1]);
      ON_NurbsCurve nc;
      if (!part || !part->GetNurbForm(nc) || !nc.IsValid() || RunsBack(curve, samples, nc)) continue;
      // A sliver between two cuts (a tip left between crossings) goes.
      const bool cut_both = (k > 0 || c.IsClosed()) && (k + 2 < at.size() || c.IsClosed()) && at.size() > 2;
      double part_length = 0;
      if (cut_both && nc.GetLength(&part_length) && part_length <= sliver) continue;
      // Samples of the part that come too near the curve (the walks' own
      // feet lie at the distance) mark where it is searched by bounds: from
      // the sample before the first of a run of them to the one after its
      // last. A part of an offset of a closed curve that crosses nothing,
      // neither cut by the trims nor gone round an inner corner, lies at the
      // distance.
      std::vector<ON_Interval> near;
      if (at.size() > 2 || maybe_near || !curve.IsClosed()) {
        const int count = std::clamp(kNearSamplesPerSpan * brepops::Spans(nc), kNearSamplesMin, kNearSamplesMax);
        const ON_Interval nd = nc.Domain();
        std::vector<char> flag(count + 1, 0);
        for (int q = 0; q <= count; q++) {
          const ON_3dPoint p = nc.PointAt(nd.ParameterAt(double(q) / count));
          double t = 0;
          flag[q] = along.TooNear(p, samples.Nearest(p, &t));
        }
        bool failed = false;
        for (int q = 0; q <= count && !failed;) {
          if (!flag[q]) {
            q++;
            continue;
          }
          int r = q;
          while (r < count && flag[r + 1]) r++;
          const ON_Interval window(nd.ParameterAt(double(std::max(q - 1, 0)) / count),
                                   nd.ParameterAt(double(std::min(r + 1, count)) / count));
          // Searched against the stretches of the curve that may come near.
          std::unique_ptr<ON_Curve> piece(ON_TrimCurve(nc, window));
          ON_NurbsCurve pn;
          ON_BoundingBox box;
          if (!piece || !piece->GetNurbForm(pn) || !pn.GetBoundingBox(box)) {
            failed = true;
            break;
          }
          const ON_Interval cd = curve.Domain();
          for (const ON_Interval& range : samples.Near(box, along.Reach())) {
            std::unique_ptr<ON_Curve> whole_or_part(
                range[0] <= cd[0] && range[1] >= cd[1] ? curve.DuplicateCurve() : ON_TrimCurve(curve, range));
            std::vector<ON_Interval> found_near;
            if (!whole_or_part ||
                !curve_offset::NearStretches(pn, *whole_or_part, along.Reach(), tol, too_near, found_near)) {
              failed = true;
              break;
            }
            near.insert(near.end(), found_near.begin(), found_near.end());
          }
          q = r + 1;
        }
        if (failed) continue;
        std::sort(near.begin(), near.end(), [](const ON_Interval& x, const ON_Interval& y) { return x[0] < y[0]; });
      }
      if (near.empty()) {
        kept.push_back(std::move(part));
        continue;
      }
      // What is left between near stretches, or between one and a cut,
      // is kept unless it is a sliver where the distance only starts to
      // fall (beside a crossing).
      const ON_Interval d = nc.Domain();
      const double tiny = 1e-9 * (1 + d.Length());
      double from = d[0];
      near.emplace_back(d[1], d[1]);
      for (const ON_Interval& s : near) {
        if (s[0] - from > tiny) {
          std::unique_ptr<ON_Curve> rest = TrimmedAtKnots(nc, from, s[0]);
          const bool own_end = !c.IsClosed() && ((k == 0 && from == d[0]) || (k + 2 == at.size() && s[0] == d[1]));
          double length = 0;
          if (rest && (own_end || (rest->GetLength(&length) && length > sliver))) kept.push_back(std::move(rest));
        }
        from = std::max(from, s[1]);
      }
    }
  }
  curves.clear();
  if (kept.empty()) return;
  ON_SimpleArray<const ON_Curve*> in;
  for (const auto& c : kept) in.Append(c.get());
  ON_SimpleArray<ON_Curve*> joined;
  // The ends of stretches that ran over one another lie up to the
  // tolerance apart. One piece, closed or with its ends apart, is itself.
  const ON_Curve& only = *kept.front();
  if (kept.size() == 1 && (only.IsClosed() || only.PointAtStart().DistanceTo(only.PointAtEnd()) > 2 * tol))
    joined.Append(kept.front().release());
  else
    RhinoMergeCurves(in, joined, 2 * tol, true);
  bool meets_itself = false;
  for (int i = 0; i < joined.Count(); i++) {
    std::unique_ptr<ON_Curve> j(joined[i]);
    // What lies within the tolerance of a point is no part of the offset
    // (its box told only where no two of a few points of it lie farther
    // apart).
    const ON_Interval jd = j->Domain();
    const ON_3dPoint p0 = j->PointAtStart(), p1 = j->PointAt(jd.ParameterAt(1.0 / 3)),
                     p2 = j->PointAt(jd.ParameterAt(2.0 / 3));
    const bool wide = p0.DistanceTo(p1) > tol || p0.DistanceTo(p2) > tol || p1.DistanceTo(p2) > tol;
    ON_BoundingBox box;
    if (!wide && j->GetTightBoundingBox(box) && box.Diagonal().Length() <= tol) continue;
    auto nc = std::make_unique<ON_NurbsCurve>();
    if (!j->GetNurbForm(*nc) || !nc->IsValid()) continue;
    // Only a curve joined from pieces may meet itself anew.
    std::vector<ON_X_EVENT> events;
    meets_itself = meets_itself || (ON_PolyCurve::Cast(j.get()) && curve_offset::SelfEvents(*nc, tol, events) &&
                                    !events.empty());
    curves.push_back(std::move(nc));
  }
  // Pieces joined where they meet may touch themselves there (the cusps of
  // a gap closed exactly): judged once more.
  if (meets_itself && again) KeepAtDistance(curve, along, tol, maybe_near, curves, false);
}

// The offset fitted in space through the walks' ends at their parameters
// on the curve: periodic (the curve's domain on) for a closed curve walked
// whole. Null where the fit fails.
Handle(Geom_BSplineCurve) Fit(const std::vector<const Walk*>& run, bool periodic, double period) {
  std::vector<const Walk*> kept;
  for (const Walk* w : run)
    if (kept.empty() || kept.back()->end.DistanceTo(w->end) > 1e-12) kept.push_back(w);
  if (periodic && kept.size() > 1 && kept.back()->end.DistanceTo(kept.front()->end) <= 1e-12) kept.pop_back();
  if (kept.size() < 2) return nullptr;
  const int n = (int)kept.size();
  Handle(TColgp_HArray1OfPnt) pts = new TColgp_HArray1OfPnt(1, n);
  Handle(TColStd_HArray1OfReal) ts = new TColStd_HArray1OfReal(1, periodic ? n + 1 : n);
  for (int i = 0; i < n; i++) {
    pts->SetValue(i + 1, ToPnt(kept[i]->end));
    ts->SetValue(i + 1, kept[i]->t);
  }
  if (periodic) ts->SetValue(n + 1, kept[0]->t + period);
  GeomAPI_Interpolate interp(pts, ts, periodic, 1e-9);
  interp.Perform();
  if (!interp.IsDone()) return nullptr;
  return interp.Curve();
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
        case RhinoOffsetOnSrfOutcome::past_farthest:
          *why = "the distance goes past the farthest point of the surface";
          break;
        case RhinoOffsetOnSrfOutcome::folds:
          *why = "the offset folds over where the curve bends more tightly than the distance";
          break;
        case RhinoOffsetOnSrfOutcome::not_held:
          *why = "its offset cannot be held within the tolerance";
          break;
        case RhinoOffsetOnSrfOutcome::too_near:
          *why = "every part of its offset on the surface comes nearer another stretch of the curve than the distance";
          break;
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
    const Poles poles = FindPoles(fd, fuv, tol);
    const ON_Interval dom = curve->Domain();
    const bool closed = curve->IsClosed();
    const double period = closed ? dom.Length() : 0.0;
    const Walker walker{fd, fuv, sas, poles, *curve, distance, tol, period};
    auto failed = [&](WalkEnd e) {
      return outcome(e == WalkEnd::off_face ? RhinoOffsetOnSrfOutcome::off_face
                                            : RhinoOffsetOnSrfOutcome::too_far_round);
    };

    // The curve's smooth stretches, between its kinks; a closed curve's last
    // stretch runs on past its end to the first kink.
    std::vector<Kink> kinks, smooth;
    for (const Kink& k : FindKinks(*curve, distance, tol)) (k.smooth ? smooth : kinks).push_back(k);
    struct Piece {
      double a, b;
      int from, to;  // the kinks at its ends, -1: none
      bool periodic;  // a closed curve with no kink
    };
    std::vector<Piece> pieces;
    if (kinks.empty()) {
      pieces.push_back({dom[0], dom[1], -1, -1, closed});
    } else if (closed) {
      for (size_t i = 0; i < kinks.size(); i++) {
        const size_t j = (i + 1) % kinks.size();
        pieces.push_back({kinks[i].t, kinks[j].t + (j == 0 ? period : 0.0), (int)i, (int)j, false});
      }
    } else {
      double a = dom[0];
      int from = -1;
      for (size_t i = 0; i < kinks.size(); i++) {
        pieces.push_back({a, kinks[i].t, from, (int)i, false});
        a = kinks[i].t;
        from = (int)i;
      }
      pieces.push_back({a, dom[1], from, -1, false});
    }
    const double sign = distance < 0 ? -1.0 : 1.0;
    auto wrapped = [&](double x) {
      return period > 0 ? dom[0] + std::fmod(std::fmod(x - dom[0], period) + period, period) : x;
    };
    // The tangent of a stretch: at an end at a kink, the kink's side.
    auto tangent_of = [&](const Piece& p, double x) {
      if (p.from >= 0 && x <= p.a) return kinks[p.from].out;
      if (p.to >= 0 && x >= p.b) return kinks[p.to].in;
      ON_3dVector T = curve->TangentAt(wrapped(x));
      T.Unitize();
      return T;
    };
    auto walk_on = [&](const Piece& p, double x, const gp_Pnt2d* hint, bool keep, Walk* w) {
      const bool end = (p.from >= 0 && x <= p.a) || (p.to >= 0 && x >= p.b);
      const ON_3dVector T = tangent_of(p, x);
      return walker.Run(x, hint, keep, w, end ? &T : nullptr);
    };

    // The walks from the stretches' samples, in order; their steps are kept
    // to tell where neighbouring walks cross.
    const int spans = std::min(brepops::Spans(*curve), kSpansSampled);
    std::vector<std::vector<Walk>> piece_walks(pieces.size());
    const gp_Pnt2d* hint = nullptr;
    for (size_t pi = 0; pi < pieces.size(); pi++) {
      const Piece& p = pieces[pi];
      // Sampled between the places where its bend may jump, which are
      // sampled too (its runs are fitted apart there).
      std::vector<double> cuts = {p.a};
      for (const Kink& k : smooth)
        for (double t : {k.t, k.t + period})
          if (t > p.a && t < p.b) cuts.push_back(t);
      std::sort(cuts.begin(), cuts.end());
      cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
      cuts.push_back(p.b);
      std::vector<double> xs;
      std::vector<char> at_break;
      for (size_t c = 0; c + 1 < cuts.size(); c++) {
        const int steps = std::max(kPieceSamplesMin,
                                   (int)std::ceil(kSpanSamples * spans * (cuts[c + 1] - cuts[c]) / dom.Length()));
        std::vector<double> part = SampleByTurn([&](double x) { return tangent_of(p, x); }, cuts[c], cuts[c + 1], steps);
        if (c + 1 < cuts.size() - 1) part.pop_back();
        for (size_t q = 0; q < part.size(); q++) {
          xs.push_back(part[q]);
          at_break.push_back(q == 0 && c > 0);
        }
      }
      // A periodic stretch's start is a break where its closed form is clamped there.
      if (p.periodic && !smooth.empty() && std::fabs(smooth.front().t - dom[0]) <= 1e-12 * dom.Length())
        at_break[0] = 1;
      if (p.periodic) {  // the start again
        xs.pop_back();
        at_break.pop_back();
      }
      for (size_t q = 0; q < xs.size(); q++) {
        const double x = xs[q];
        Walk w;
        const WalkEnd e = walk_on(p, x, hint, true, &w);
        if (e != WalkEnd::done) return failed(e);
        w.at_break = at_break[q];
        piece_walks[pi].push_back(std::move(w));
        hint = &piece_walks[pi].back().base_uv;
      }
      hint = nullptr;
      if (!piece_walks[pi].empty()) hint = &piece_walks[pi].back().base_uv;
    }
    // Where no walk ends inside the face the offset lies wholly off it: a
    // refusal for folding or the tolerance gives that as the reason.
    bool lands = false;
    double reach = 1e300;  // the least straight reach of a walk
    for (const auto& W : piece_walks)
      for (const Walk& w : W) {
        if (!w.reached) continue;
        lands = lands || fuv.Inside(w.uv);
        reach = std::min(reach, FromPnt(fd.surface->Value(w.base_uv.X(), w.base_uv.Y())).DistanceTo(w.end));
      }
    auto refuse = [&](RhinoOffsetOnSrfOutcome o) { return outcome(lands ? o : RhinoOffsetOnSrfOutcome::missed); };
    // Walks that cross: past the crossing the offset comes back nearer the
    // curve. Where all crossings lie on poles of the surface the distance
    // reaches a pole; where every pair crosses it goes past the farthest
    // point; else the offset folds where the curve bends tightly, and the
    // fold is cut away below.
    size_t told = 0, crossed = 0, at_pole = 0;
    std::vector<std::vector<char>> folds(pieces.size());
    for (size_t pi = 0; pi < pieces.size(); pi++) {
      const std::vector<Walk>& W = piece_walks[pi];
      const size_t pairs = W.size() < 2 ? 0 : W.size() - (pieces[pi].periodic ? 0 : 1);
      folds[pi].assign(W.size(), 0);
      for (size_t k = 0; k < pairs; k++) {
        const Walk& a = W[k];
        const Walk& b = W[(k + 1) % W.size()];
        told++;
        if (!Cross(a, b)) continue;
        crossed++;
        folds[pi][k] = 1;
        // Walks that meet beside a pole (a horn torus's axis point, just
        // past the distance) meet there, not at the farthest point.
        if ((a.by_pole && b.by_pole) || std::max(a.pole_gap, b.pole_gap) <= kPoleShare * std::fabs(distance))
          at_pole++;
      }
    }
    if (crossed > 0) {
      if (at_pole == crossed) return outcome(RhinoOffsetOnSrfOutcome::at_pole);
      if (crossed == told) return outcome(RhinoOffsetOnSrfOutcome::past_farthest);
    }
    for (const auto& W : piece_walks)
      if (std::any_of(W.begin(), W.end(), [](const Walk& w) { return w.turned_back; }))
        return outcome(RhinoOffsetOnSrfOutcome::too_far_round);
    for (auto& W : piece_walks)
      for (Walk& w : W) {
        w.path = {};
        w.across = {};
      }

    // Where a walk reaches and its neighbour does not, the last walk that
    // reaches is sought between them, so the offset runs on up to where the
    // surface ends.
    for (size_t pi = 0; pi < pieces.size(); pi++) {
      std::vector<Walk>& W = piece_walks[pi];
      const size_t n = W.size();
      std::vector<Walk> with;
      std::vector<char> with_folds;
      for (size_t k = 0; k < n; k++) {
        with.push_back(W[k]);
        with_folds.push_back(folds[pi][k]);
        if (k + 1 == n && !pieces[pi].periodic) break;
        const Walk& b = W[(k + 1) % n];
        if (W[k].reached == b.reached || folds[pi][k]) continue;
        double in = W[k].t, out = k + 1 == n ? b.t + period : b.t;
        if (!W[k].reached) std::swap(in, out);
        Walk last;
        for (int s = 0; s < kTrimBisections / 2; s++) {
          const double m = 0.5 * (in + out);
          Walk w;
          const WalkEnd e = walk_on(pieces[pi], m, &W[k].base_uv, false, &w);
          if (e != WalkEnd::done) return failed(e);
          if (w.reached) {
            in = m;
            last = std::move(w);
          } else {
            out = m;
          }
        }
        if (!last.reached) continue;
        with.push_back(std::move(last));
        with_folds.push_back(0);
      }
      W = std::move(with);
      folds[pi] = std::move(with_folds);
    }

    // Runs of walks fitted as one curve each, in the curve's order; each
    // meets the next (the first after the last, for a closed curve) as its
    // joint says.
    enum class Joint { none, cut, touch };
    // The joint left where a run between two joints goes: none beside a
    // gap, else cut beside a cut (the neighbours are cut where they meet).
    auto Combined = [](Joint a, Joint b) {
      return a == Joint::none || b == Joint::none ? Joint::none
             : a == Joint::cut || b == Joint::cut ? Joint::cut
                                                  : Joint::touch;
    };
    struct Run {
      std::vector<Walk> walks;  // by key
      std::function<WalkEnd(double, const gp_Pnt2d*, Walk*)> walk;  // a walk at a key
      bool periodic = false;
      Joint after = Joint::none;
      int kink = -1;  // the kink at its end, for a joint there
      Handle(Geom_BSplineCurve) fit;
      double lo = 0, hi = 0;  // the part of the fit kept
      std::vector<std::pair<double, gp_Pnt2d>> at;  // its walked points' keys (fitted and checked)
    };
    std::vector<Run> runs;
    for (size_t pi = 0; pi < pieces.size(); pi++) {
      const Piece p = pieces[pi];
      std::vector<Walk>& W = piece_walks[pi];
      const size_t n = W.size();
      auto walk = [&, p](double x, const gp_Pnt2d* h, Walk* w) { return walk_on(p, x, h, false, w); };
      // A break after walk k: the pair k, k + 1 folds, or one of them missed.
      auto break_after = [&](size_t k) {
        if (folds[pi][k]) return 2;
        return W[k].reached && W[(k + 1) % n].reached ? 0 : 1;
      };
      size_t start = 0;
      bool round_to_start = false;  // a periodic stretch split only where its bend may jump
      if (p.periodic) {
        while (start < n && break_after(start) == 0) start++;
        if (start == n) {
          start = 0;
          while (start < n && !W[start].at_break) start++;
          if (start == n) {
            Run r;
            r.walks = W;
            r.walk = walk;
            r.periodic = true;
            runs.push_back(std::move(r));
            continue;
          }
          round_to_start = true;
        } else {
          start = (start + 1) % n;
        }
      }
      Run cur;
      cur.walk = walk;
      for (size_t m = 0; m < n; m++) {
        const size_t k = (start + m) % n;
        Walk w = W[k];
        if (p.periodic && k < start) w.t += period;
        const bool reached = w.reached;
        if (reached) cur.walks.push_back(w);
        // Fitted apart either side of a place where the bend may jump.
        if (w.at_break && m > 0 && reached && !folds[pi][k] && !folds[pi][(k + n - 1) % n]) {
          cur.after = Joint::touch;
          runs.push_back(std::move(cur));
          cur = Run();
          cur.walk = walk;
          cur.walks.push_back(w);
        }
        const bool last = m + 1 == n;
        if (last && !p.periodic) break;
        if (last && round_to_start) {
          Walk w0 = W[start];
          w0.t += period;
          if (w0.reached) cur.walks.push_back(std::move(w0));
          cur.after = Joint::touch;
          runs.push_back(std::move(cur));
          break;
        }
        const int b = break_after(k);
        if (!b && !last) continue;
        cur.after = b == 2 ? Joint::cut : Joint::none;
        runs.push_back(std::move(cur));
        cur = Run();
        cur.walk = walk;
      }
      if (!p.periodic) {
        // Its last run meets the next stretch's first at the kink.
        const bool reached = n > 0 && W.back().reached;
        cur.after = p.to >= 0 && reached ? Joint::touch : Joint::none;
        cur.kink = p.to;
        runs.push_back(std::move(cur));
      }
    }
    // A run of fewer than two walks is dropped; its neighbours are cut where
    // they meet when it lay between a cut and a cut or a touch.
    for (size_t i = 0; i < runs.size();) {
      if (runs[i].walks.size() >= 2) {
        i++;
        continue;
      }
      if (i > 0 || closed) {
        Run& prev = runs[i > 0 ? i - 1 : runs.size() - 1];
        if (&prev != &runs[i]) prev.after = Combined(prev.after, runs[i].after);
      }
      runs.erase(runs.begin() + i);
    }
    // At a kink the offset goes round the corner on its outer side (walks
    // from the corner, their tangent turned from the one arriving to the one
    // leaving) and is cut where the neighbours meet on its inner side. Where
    // neighbours on the inner side do not meet, or a run between two such
    // corners vanishes (a short stretch whose offset falls away), those
    // corners go round too and are tried again: the loop this makes is cut
    // away with the offset's other crossings, so the runs beyond meet.
    std::vector<char> round_inner(kinks.size(), 0);
    const std::vector<Run> plain_runs = runs;
    int fold_splits = 0;  // runs cut where they fold between walks
    // The ends of neighbours across a fold that do not meet.
    std::vector<ON_3dPoint> unmet;
    for (bool again = true; again;) {
      again = false;
      runs = plain_runs;
      unmet.clear();
      for (size_t i = 0; i < runs.size(); i++) {
        if (runs[i].after != Joint::touch) continue;
        const size_t j = (i + 1) % runs.size();
        if (runs[i].kink < 0) continue;  // where the bend may jump: the runs go on from one point
        const Kink& k = kinks[runs[i].kink];
        // The next run starts at the kink unless its first walk missed.
        if ((j == 0 && !closed) || runs[j].walks.empty() ||
            std::fabs(wrapped(runs[j].walks.front().t) - wrapped(k.t)) > 1e-12 * dom.Length()) {
          runs[i].after = Joint::none;
          continue;
        }
        const Walk& end = runs[i].walks.back();
        ON_3dPoint X;
        const ON_3dVector N = Normal(fd, fuv, end.base_uv, &X);
        const double turn = std::atan2(ON_CrossProduct(k.in, k.out) * N, k.in * k.out);
        const double length = std::fabs(distance * turn);
        if (length <= 0.1 * tol) continue;  // the neighbours' ends meet within the tolerance
        if (sign * turn > 0 && !round_inner[runs[i].kink]) {
          runs[i].after = Joint::cut;
          continue;
        }
        const double t = k.t;
        const gp_Pnt2d base = end.base_uv;
        Run arc;
        arc.walk = [&, t, k, N, turn, length, base](double x, const gp_Pnt2d*, Walk* w) {
          const ON_3dVector T = Turned(k.in, N, turn * x / length);
          return walker.Run(t, &base, false, w, &T);
        };
        arc.after = Joint::touch;
        const int steps = std::max(2, (int)std::ceil(std::fabs(turn) / kSampleTurn));
        for (int s = 0; s <= steps; s++) {
          Walk w;
          const WalkEnd e = arc.walk(length * s / steps, nullptr, &w);
          if (e != WalkEnd::done) return failed(e);
          w.t = length * s / steps;
          if (!w.reached) {
            arc.walks.clear();
            break;
          }
          arc.walks.push_back(std::move(w));
        }
        if (arc.walks.empty()) {
          runs[i].after = Joint::none;
          continue;
        }
        runs.insert(runs.begin() + i + 1, std::move(arc));
        i++;
      }

      // Each run fitted, checked between its fitted points and refined: every
      // pair of neighbouring walks gets a walk between them, which the fit
      // must meet within a share of the tolerance; where it misses, that walk
      // joins the fit. A run goes apart where a walk between does not reach.
      for (size_t i = 0; i < runs.size();) {
        Run& run = runs[i];
        std::map<double, Walk> between;
        bool held = false, pole_miss = false, split = false;
        std::vector<double> fold_after;  // keys of walks the run folds after
        for (int round = 0; round < kRefineRounds && !held && !split; round++) {
          std::vector<const Walk*> ordered;
          for (const Walk& w : run.walks) ordered.push_back(&w);
          run.fit = Fit(ordered, run.periodic, period);
          if (run.fit.IsNull()) break;
          run.at.clear();
          std::vector<Walk> more;
          const size_t pairs = ordered.size() - 1 + (run.periodic ? 1 : 0);
          for (size_t k = 0; k < pairs; k++) {
            const Walk& a = *ordered[k];
            const Walk& b = *ordered[(k + 1) % ordered.size()];
            const double tb = k + 1 == ordered.size() ? b.t + period : b.t;
            const double tm = 0.5 * (a.t + tb);
            auto it = between.find(tm);
            if (it == between.end()) {
              Walk m;
              const WalkEnd e = run.walk(tm, &a.base_uv, &m);
              if (e != WalkEnd::done) return failed(e);
              m.t = tm;
              it = between.emplace(tm, std::move(m)).first;
            }
            const Walk& m = it->second;
            if (!m.reached) split = true;
            const double miss = m.reached ? FromPnt(run.fit->Value(tm)).DistanceTo(m.end) : 2 * tol;
            if (miss > kFitShare * tol) {
              Walk add = m;
              if (run.periodic && add.t >= run.walks.front().t + period) add.t -= period;
              more.push_back(std::move(add));
              if (a.by_pole || b.by_pole || m.by_pole) pole_miss = true;
            } else {
              run.at.emplace_back(tm, m.uv);
            }
          }
          for (const Walk* w : ordered) run.at.emplace_back(w->t, w->uv);
          if (more.empty()) {
            held = true;
            break;
          }
          if (run.walks.size() + more.size() > kRefineSamplesMax) break;
          for (Walk& w : more) run.walks.push_back(std::move(w));
          std::sort(run.walks.begin(), run.walks.end(), [](const Walk& a, const Walk& b) { return a.t < b.t; });
        }
        // A run not held may fold between walks too near for the first
        // walks to tell (past a cusp of the offset beside a near-cusp of the
        // curve): it is cut where neighbours among its walks cross, by more
        // than a fitted offset may stray.
        if (!held && !split && !pole_miss && run.walks.size() >= 2 && fold_splits < kFoldSplitsMax) {
          const size_t n = run.walks.size();
          for (size_t k = 0; k + 1 < n + (run.periodic ? 1 : 0); k++) {
            const Walk& a = run.walks[k];
            const Walk& b = run.walks[(k + 1) % n];
            if (!a.by_pole && !b.by_pole && EndsCrossed(a, b, kFitShare * tol)) fold_after.push_back(a.t);
          }
          if (!fold_after.empty()) fold_splits++;
        }
        if (split || !fold_after.empty()) {
          // The walks that reached, in runs of their own: apart (no joint)
          // where a walk missed, cut where they meet where the run folds. A
          // periodic run starts after a walk that missed, or where it folds.
          std::sort(fold_after.begin(), fold_after.end());
          auto folds_after = [&](const Walk& w) {
            return std::binary_search(fold_after.begin(), fold_after.end(), w.t);
          };
          std::vector<Walk> ws = std::move(run.walks);
          size_t first = 0;
          if (run.periodic) {
            while (first < ws.size() && ws[first].reached) first++;
            if (first == ws.size()) {
              first = 0;
              while (!folds_after(ws[first])) first++;
            }
            first = (first + 1) % ws.size();
          }
          const Joint after = run.after;
          const int kink = run.kink;
          const bool last_reached = ws.back().reached && !run.periodic;
          const bool first_reached = ws.front().reached && !run.periodic;
          auto walk = run.walk;
          std::vector<Run> parts(1);
          for (size_t m = 0; m < ws.size(); m++) {
            const size_t k = (first + m) % ws.size();
            if (!ws[k].reached) {
              parts.emplace_back();
              continue;
            }
            parts.back().walks.push_back(ws[k]);
            if (run.periodic && k < first) parts.back().walks.back().t += period;
            if (folds_after(ws[k]) && m + 1 < ws.size()) {
              parts.back().after = Joint::cut;
              parts.emplace_back();
            }
          }
          if (run.periodic && folds_after(ws[(first + ws.size() - 1) % ws.size()])) parts.back().after = Joint::cut;
          if (last_reached) {
            parts.back().after = after;
            parts.back().kink = kink;
          }
          // A part of fewer than two walks goes; the joints either side of it
          // become one, as for a run that vanishes below.
          Joint before = run.periodic || first_reached ? Joint::touch : Joint::none;
          std::vector<Run> kept_parts;
          for (Run& r : parts) {
            r.walk = walk;
            if (r.walks.size() >= 2) {
              kept_parts.push_back(std::move(r));
              continue;
            }
            Joint& prev = kept_parts.empty() ? before : kept_parts.back().after;
            prev = Combined(prev, r.after);
            if (!kept_parts.empty() && &r == &parts.back()) kept_parts.back().kink = r.kink;
          }
          if (run.periodic) {
            // Its parts go round: the last meets the first.
            if (!kept_parts.empty()) kept_parts.back().after = Combined(kept_parts.back().after, before);
          } else if (i > 0 || (closed && runs.size() > 1)) {
            Joint& prev = runs[i > 0 ? i - 1 : runs.size() - 1].after;
            prev = Combined(prev, before);
          }
          runs.erase(runs.begin() + i);
          runs.insert(runs.begin() + i, kept_parts.begin(), kept_parts.end());
          continue;
        }
      if (!held && pole_miss) return outcome(RhinoOffsetOnSrfOutcome::at_pole);
        if (!held) return refuse(RhinoOffsetOnSrfOutcome::not_held);
        run.lo = run.fit->FirstParameter();
        run.hi = run.fit->LastParameter();
        i++;
      }

      // Neighbours cut where they meet: the first is kept up to the crossing,
      // the next from it. A run whose end meets its own start meets itself.
      // Neighbours that do not meet (with no corner left to go round) are
      // kept whole, for their distance from the whole curve to judge: the
      // side folds only where a stretch kept at the distance ends there.
      for (size_t i = 0; i < runs.size() && !again; i++) {
        if (runs[i].after != Joint::cut) continue;
        const size_t j = (i + 1) % runs.size();
        if (j == 0 && !closed) continue;
        Run& A = runs[i];
        Run& B = runs[j];
        double ta = 0, tb = 0;
        bool met = false;
        if (i == j) {
          const double mid = 0.5 * (A.lo + A.hi);
          met = Meet(A.fit, mid, A.hi, A.fit, A.lo, mid, tol, &ta, &tb);
        } else {
          met = Meet(A.fit, A.lo, A.hi, B.fit, B.lo, B.hi, tol, &ta, &tb);
        }
        const double a_hi = A.hi, b_lo = B.lo;
        if (met) {
          A.hi = ta;
          B.lo = tb;
        }
        if (met && A.hi > A.lo && B.hi > B.lo) continue;
        // The corners at this joint and at the far end of a run that
        // vanished go round, if they are not round already.
        std::vector<int> corners = {A.kink};
        if (met && !(A.hi > A.lo) && (i > 0 || closed)) corners.push_back(runs[i > 0 ? i - 1 : runs.size() - 1].kink);
        if (met && !(B.hi > B.lo)) corners.push_back(B.kink);
        for (int c : corners)
          if (c >= 0 && !round_inner[c]) again = (round_inner[c] = 1);
        if (again) break;
        A.hi = a_hi;
        B.lo = b_lo;
        A.after = Joint::none;
        unmet.push_back(FromPnt(A.fit->Value(A.hi)));
        unmet.push_back(FromPnt(B.fit->Value(B.lo)));
      }
    }

    // Each run cut by the trims: the walked points (fitted and checked)
    // tell inside from outside, bisection on the fit finds the crossings.
    std::vector<std::unique_ptr<ON_NurbsCurve>> pieces_in;
    bool trimmed = false;  // some run left the face
    for (Run& run : runs) {
      const Handle(Geom_BSplineCurve)& fit = run.fit;
      const double f = run.lo, l = run.hi;
      const bool whole = run.periodic && f == fit->FirstParameter() && l == fit->LastParameter();
      auto uv_at = [&](double t) {
        const auto near = std::min_element(run.at.begin(), run.at.end(), [&](const auto& a, const auto& b) {
          return std::fabs(a.first - t) < std::fabs(b.first - t);
        });
        double gap = 0;
        return fuv.Closest(sas, near->second, fit->Value(t), tol * 0.01, &gap);
      };
      std::vector<std::pair<double, gp_Pnt2d>> ws;
      for (const auto& a : run.at)
        if (a.first > f && a.first < l) ws.push_back(a);
      std::sort(ws.begin(), ws.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      ws.insert(ws.begin(), {f, uv_at(f)});
      ws.emplace_back(l, uv_at(l));
      auto inside_at = [&](double t, const gp_Pnt2d& hint) {
        double gap = 0;
        const gp_Pnt2d uv = fuv.Closest(sas, hint, fit->Value(t), tol * 0.01, &gap);
        return fuv.Inside(uv);
      };
      std::vector<Segment> cut;
      bool in = fuv.Inside(ws.front().second);
      double run_start = f;
      for (size_t k = 1; k < ws.size(); k++) {
        const bool now = fuv.Inside(ws[k].second);
        if (now == in) continue;
        double a = ws[k - 1].first, b = ws[k].first;
        for (int s = 0; s < kTrimBisections; s++) {
          const double m = 0.5 * (a + b);
          (inside_at(m, ws[k - 1].second) == in ? a : b) = m;
        }
        const double x = 0.5 * (a + b);
        if (in) cut.emplace_back(run_start, x);
        run_start = x;
        in = now;
      }
      if (in) cut.emplace_back(run_start, l);
      trimmed = trimmed || cut.size() != 1 || cut[0].first != f || cut[0].second != l;
      // A periodic fit cut by the trims: its runs at the two ends are one piece.
      if (whole && cut.size() >= 2 && cut.front().first == f && cut.back().second == l) {
        cut.front().first = cut.back().first;
        cut.front().second += l - f;
        cut.pop_back();
      }
      for (const Segment& r : cut) {
        if (r.second - r.first <= 1e-9 * (l - f)) continue;
        Handle(Geom_BSplineCurve) piece = Handle(Geom_BSplineCurve)::DownCast(fit->Copy());
        if (whole && r.first == f && r.second == l) {
          piece->SetNotPeriodic();
        } else {
          piece->Segment(r.first, r.second);
          if (piece->IsPeriodic()) piece->SetNotPeriodic();
        }
        auto nc = std::make_unique<ON_NurbsCurve>();
        if (!occt_bridge::FromGeom(piece, piece->FirstParameter(), piece->LastParameter(), *nc) || !nc->IsValid())
          continue;
        pieces_in.push_back(std::move(nc));
      }
    }
    // Pieces that follow one another end to start are one curve.
    if (pieces_in.size() == 1) {
      found.push_back(std::move(pieces_in[0]));
    } else if (!pieces_in.empty()) {
      ON_SimpleArray<const ON_Curve*> in;
      for (const auto& c : pieces_in) in.Append(c.get());
      ON_SimpleArray<ON_Curve*> joined;
      RhinoMergeCurves(in, joined, tol, true);
      for (int i = 0; i < joined.Count(); i++) {
        std::unique_ptr<ON_Curve> j(joined[i]);
        auto nc = std::make_unique<ON_NurbsCurve>();
        if (j->GetNurbForm(*nc) && nc->IsValid()) found.push_back(std::move(nc));
      }
    }
    if (!found.empty()) {
      const bool went_round = std::any_of(round_inner.begin(), round_inner.end(), [](char r) { return r != 0; });
      KeepAtDistance(*curve, AlongFace(fd, *curve, distance, reach, tol), tol, trimmed || went_round || !unmet.empty(),
                     found);
      if (found.empty()) return outcome(RhinoOffsetOnSrfOutcome::too_near);
      for (const auto& c : found)
        for (const ON_3dPoint& p : unmet)
          if (!c->IsClosed() && (c->PointAtStart().DistanceTo(p) <= kUnmetTolerances * tol ||
                                 c->PointAtEnd().DistanceTo(p) <= kUnmetTolerances * tol))
            return refuse(RhinoOffsetOnSrfOutcome::folds);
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
