// RhinoOffsetCurve: the curve is laid into the xy plane, split at its kinks,
// each smooth piece offset (straight pieces moved, arcs scaled about their
// centre, others through the engine's offset curve and an approximation),
// the corners closed by the corner style or cut where the pieces cross,
// loops and parts too close to the curve cut away, and the result put back.
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2dConvert_ApproxCurve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_OffsetCurve.hxx>
#include <GeomAPI.hxx>
#include <Geom_Curve.hxx>
#include <IntRes2d_IntersectionPoint.hxx>
#include <Standard_Failure.hxx>
#include <algorithm>
#include <cmath>
#include <gp_Pln.hxx>
#include <memory>
#include <vector>

#include "../brep/occt_bridge.h"
#include "rhino_brepops.h"
#include "rhino_offset.h"
#include "self_x_internal.h"

namespace {

using CurvePtr = std::unique_ptr<ON_Curve>;
using NurbsPtr = std::unique_ptr<ON_NurbsCurve>;

constexpr double kDefaultOffsetTolerance = 0.001;
// Two tangents closer than this (1 - cos of the angle) meet smoothly.
constexpr double kKinkCosine = 1e-8;
// A turn whose tangents are this near opposite (sine of what it lacks of a
// half turn) is a cusp: the lines along them meet nowhere near.
constexpr double kCuspSine = 1e-6;

ON_3dVector Left(const ON_3dVector& t) { return ON_3dVector(-t.y, t.x, 0.0); }
double CrossZ(const ON_3dVector& a, const ON_3dVector& b) { return a.x * b.y - a.y * b.x; }

NurbsPtr Trimmed(const ON_NurbsCurve& nc, double a, double b) {
  CurvePtr c(ON_TrimCurve(nc, ON_Interval(a, b)));
  auto* n = dynamic_cast<ON_NurbsCurve*>(c.get());
  if (!n) return nullptr;
  c.release();
  return NurbsPtr(n);
}

// One-sided unit tangents at an interior parameter.
bool SideTangents(const ON_NurbsCurve& nc, double t, double before, double after, ON_3dVector* left,
                  ON_3dVector* right) {
  NurbsPtr l = Trimmed(nc, before, t), r = Trimmed(nc, t, after);
  if (!l || !r) return false;
  *left = l->TangentAt(l->Domain()[1]);
  *right = r->TangentAt(r->Domain()[0]);
  return true;
}

bool IsKink(const ON_3dVector& a, const ON_3dVector& b) { return a * b < 1.0 - kKinkCosine; }

// The curvature at t, positive where the curve bends to its left.
double SignedCurvature(const ON_Curve& c, double t) { return c.CurvatureAt(t) * Left(c.TangentAt(t)); }

// Parameters where the tangent jumps (interior knots of full multiplicity).
std::vector<double> Kinks(const ON_NurbsCurve& nc) {
  std::vector<double> knots;
  const ON_Interval dom = nc.Domain();
  for (int k = 0; k < nc.KnotCount(); k++)
    if (nc.m_knot[k] > dom[0] && nc.m_knot[k] < dom[1] && (knots.empty() || nc.m_knot[k] > knots.back()))
      knots.push_back(nc.m_knot[k]);
  std::vector<double> kinks;
  for (size_t i = 0; i < knots.size(); i++) {
    int mult = 0;
    for (int k = 0; k < nc.KnotCount(); k++)
      if (nc.m_knot[k] == knots[i]) mult++;
    if (mult < nc.Degree()) continue;
    const double before = i > 0 ? knots[i - 1] : dom[0], after = i + 1 < knots.size() ? knots[i + 1] : dom[1];
    ON_3dVector l, r;
    if (SideTangents(nc, knots[i], before, after, &l, &r) && IsKink(l, r)) kinks.push_back(knots[i]);
  }
  return kinks;
}

bool AllCVsOnLine(const ON_NurbsCurve& nc, double tol) {
  const ON_3dPoint a = nc.PointAtStart(), b = nc.PointAtEnd();
  if (a.DistanceTo(b) <= tol) return false;
  const ON_Line line(a, b);
  for (int i = 0; i < nc.CVCount(); i++) {
    ON_3dPoint p;
    nc.GetCV(i, p);
    double t = 0;
    line.ClosestPointTo(p, &t);
    if (line.PointAt(t).DistanceTo(p) > 1e-10 * (1.0 + a.DistanceTo(b))) return false;
  }
  return true;
}

// The circle the piece runs on, when it runs on one. On each span
// w^2 (|P - C|^2 - r^2) is a polynomial of degree 2p, so its largest value
// there is at most the Lebesgue constant of 2p + 1 Chebyshev points times its
// largest value at them; with the weights between wmin and wmax this bounds
// how far every point of the span lies from the circle, not only the points
// looked at.
bool OnCircle(const ON_NurbsCurve& nc, ON_3dPoint* centre, double* radius) {
  const ON_Interval d = nc.Domain();
  const ON_Circle c(nc.PointAt(d[0]), nc.PointAt(d.ParameterAt(0.5)), nc.PointAt(d[1]));
  if (!c.IsValid()) {
    // A whole circle starts and ends at one point: take three inner points.
    const ON_Circle c2(nc.PointAt(d.ParameterAt(0.2)), nc.PointAt(d.ParameterAt(0.5)), nc.PointAt(d.ParameterAt(0.8)));
    if (!c2.IsValid()) return false;
    *centre = c2.Center(), *radius = c2.Radius();
  } else {
    *centre = c.Center(), *radius = c.Radius();
  }
  const double r = *radius;
  if (!(r > 0) || !std::isfinite(r)) return false;
  double wmin = 1.0, wmax = 1.0;
  for (int i = 0; i < nc.CVCount(); i++) {
    const double w = nc.Weight(i);
    if (!(w > 0) || !std::isfinite(w)) return false;
    wmin = std::min(wmin, w), wmax = std::max(wmax, w);
  }
  const int n = 2 * nc.Degree();  // degree of the polynomial on a span
  const double lebesgue = 2.0 / ON_PI * std::log(n + 1.0) + 1.0;
  const double allowed = 1e-9 * (1.0 + r);
  std::vector<double> knots;
  for (int k = 0; k < nc.KnotCount(); k++)
    if (nc.m_knot[k] >= d[0] && nc.m_knot[k] <= d[1] && (knots.empty() || nc.m_knot[k] > knots.back()))
      knots.push_back(nc.m_knot[k]);
  for (size_t s = 0; s + 1 < knots.size(); s++) {
    const ON_Interval span(knots[s], knots[s + 1]);
    double most = 0;  // largest |w^2 (|P - C|^2 - r^2)| / (wmin^2 r) at the nodes
    for (int j = 0; j <= n; j++) {
      const double x = 0.5 * (1.0 - std::cos((2 * j + 1) * ON_PI / (2.0 * (n + 1))));
      const double e = nc.PointAt(span.ParameterAt(x)).DistanceTo(*centre) - r;
      most = std::max(most, wmax * wmax * std::fabs(e) * (2 * r + std::fabs(e)) / (wmin * wmin * r));
    }
    if (lebesgue * most > allowed) return false;
  }
  return true;
}

void MoveCVs(ON_NurbsCurve& nc, const ON_Xform& xf) { nc.Transform(xf); }

// The piece moved by k along Left(T) (k > 0: left); null when it vanishes.
NurbsPtr OffsetPiece(const ON_NurbsCurve& piece, double k, double tol) {
  auto out = std::make_unique<ON_NurbsCurve>(piece);
  if (AllCVsOnLine(piece, tol)) {
    ON_3dVector dir = piece.PointAtEnd() - piece.PointAtStart();
    dir.Unitize();
    MoveCVs(*out, ON_Xform::TranslationTransformation(Left(dir) * k));
    return out;
  }
  ON_3dPoint C;
  double r = 0;
  if (OnCircle(piece, &C, &r)) {
    const double tm = piece.Domain().ParameterAt(0.5);
    const bool left_inward = Left(piece.TangentAt(tm)) * (C - piece.PointAt(tm)) > 0;
    const double r2 = left_inward ? r - k : r + k;
    if (!(r2 > tol)) return nullptr;
    MoveCVs(*out, ON_Xform::ScaleTransformation(C, r2 / r));
    return out;
  }
  try {
    Handle(Geom_BSplineCurve) c3 = occt_bridge::ToBSpline(piece);
    if (c3.IsNull()) return nullptr;
    const gp_Pln xy(gp::XOY());
    Handle(Geom2d_Curve) c2 = GeomAPI::To2d(c3, xy);
    if (c2.IsNull()) return nullptr;
    // The engine's positive offset goes to the right of the direction.
    Handle(Geom2d_OffsetCurve) off = new Geom2d_OffsetCurve(c2, -k);
    Geom2dConvert_ApproxCurve approx(off, std::max(tol * 0.1, 1e-7), GeomAbs_C2, 200, 9);
    if (!approx.HasResult()) return nullptr;
    Handle(Geom_Curve) back = GeomAPI::To3d(approx.Curve(), xy);
    ON_NurbsCurve nc;
    if (!occt_bridge::FromGeom(back, back->FirstParameter(), back->LastParameter(), nc)) return nullptr;
    *out = nc;
    return out;
  } catch (Standard_Failure&) {
    return nullptr;
  }
}

NurbsPtr LineCurve(const ON_3dPoint& a, const ON_3dPoint& b) {
  auto nc = std::make_unique<ON_NurbsCurve>();
  if (!ON_LineCurve(a, b).GetNurbForm(*nc)) return nullptr;
  return nc;
}

// Where the lines a + s ta and b + u tb meet (s along ta).
bool LineMeet(const ON_3dPoint& a, const ON_3dVector& ta, const ON_3dPoint& b, const ON_3dVector& tb, ON_3dPoint* x) {
  const double den = CrossZ(ta, tb);
  if (std::fabs(den) < 1e-12) return false;
  const double s = CrossZ(b - a, tb) / den;
  if (!(s >= 0)) return false;
  *x = a + ta * s;
  return true;
}

// The segments that close a gap from `ea` (tangent ta) to `sb` (tangent tb)
// round the corner `p`; empty for the style "none". A cusp (the tangents
// opposite) is gone round in two halves, through the point the distance
// beyond it along ta: its sharp corner is the square there, its chamfer two
// chords, never a line back through the cusp.
std::vector<NurbsPtr> GapSegments(int style, const ON_3dPoint& p, const ON_3dPoint& ea, const ON_3dVector& ta,
                                  const ON_3dPoint& sb, const ON_3dVector& tb, bool cusp, double tol) {
  std::vector<NurbsPtr> out;
  if (style == kOffsetCornerNone) return out;
  if (cusp) {
    ON_3dVector ahead = ta - tb, across = sb - ea;
    if (ahead.Unitize() && across.Unitize()) {
      const ON_3dPoint middle = p + ahead * ea.DistanceTo(p);
      out = GapSegments(style, p, ea, ta, middle, across, false, tol);
      for (NurbsPtr& s : GapSegments(style, p, middle, across, sb, tb, false, tol)) out.push_back(std::move(s));
      return out;
    }
  }
  if (ea.DistanceTo(sb) <= tol * 0.01) return out;
  ON_3dPoint x;
  const bool meet = LineMeet(ea, ta, sb, tb * -1.0, &x);
  auto add_line = [&](const ON_3dPoint& a, const ON_3dPoint& b) {
    if (a.DistanceTo(b) > tol * 0.01)
      if (NurbsPtr l = LineCurve(a, b)) out.push_back(std::move(l));
  };
  auto add_arc = [&] {
    ON_3dVector bis = (ea - p) + (sb - p);
    if (!bis.Unitize()) {
      add_line(ea, sb);
      return;
    }
    const ON_Arc arc(ea, p + bis * ea.DistanceTo(p), sb);
    auto nc = std::make_unique<ON_NurbsCurve>();
    if (arc.IsValid() && arc.GetNurbForm(*nc))
      out.push_back(std::move(nc));
    else
      add_line(ea, sb);
  };
  switch (style) {
    case kOffsetCornerNone:
      break;
    case kOffsetCornerSharp:
      if (!meet) {
        add_line(ea, sb);
        break;
      }
      add_line(ea, x);
      add_line(x, sb);
      break;
    case kOffsetCornerRound:
      add_arc();
      break;
    case kOffsetCornerSmooth: {
      if (!meet) {
        add_arc();
        break;
      }
      auto nc = std::make_unique<ON_NurbsCurve>(3, false, 3, 3);
      nc->SetCV(0, ea), nc->SetCV(1, x), nc->SetCV(2, sb);
      nc->MakeClampedUniformKnotVector(1.0);
      out.push_back(std::move(nc));
      break;
    }
    case kOffsetCornerChamfer:
    default:
      add_line(ea, sb);
      break;
  }
  return out;
}

// Cuts a's end and b's start back to where they cross, nearest the corner.
bool CutAtCrossing(NurbsPtr& a, NurbsPtr& b, const ON_3dPoint& corner, double tol) {
  try {
    const gp_Pln xy(gp::XOY());
    Handle(Geom_BSplineCurve) ca = occt_bridge::ToBSpline(*a), cb = occt_bridge::ToBSpline(*b);
    if (ca.IsNull() || cb.IsNull()) return false;
    Geom2dAPI_InterCurveCurve x(GeomAPI::To2d(ca, xy), GeomAPI::To2d(cb, xy), tol * 0.01);
    double best = -1, ta = 0, tb = 0;
    for (int i = 1; i <= x.NbPoints(); i++) {
      const IntRes2d_IntersectionPoint& p = x.Intersector().Point(i);
      const ON_3dPoint q = a->PointAt(p.ParamOnFirst());
      const double d = q.DistanceTo(corner);
      if (best < 0 || d < best) best = d, ta = p.ParamOnFirst(), tb = p.ParamOnSecond();
    }
    if (best < 0) return false;
    const ON_Interval da = a->Domain(), db = b->Domain();
    if (ta - da[0] <= 1e-12 * (1 + da.Length()) || db[1] - tb <= 1e-12 * (1 + db.Length())) return false;
    NurbsPtr na = ta < da[1] ? Trimmed(*a, da[0], ta) : nullptr;
    NurbsPtr nb = tb > db[0] ? Trimmed(*b, tb, db[1]) : nullptr;
    if (na) a = std::move(na);
    if (nb) b = std::move(nb);
    // Both ends on the same crossing point.
    const ON_3dPoint m = (a->PointAtEnd() + b->PointAtStart()) * 0.5;
    a->SetEndPoint(m);
    b->SetStartPoint(m);
    return true;
  } catch (Standard_Failure&) {
    return false;
  }
}

double DistanceTo(const ON_Curve& c, const ON_3dPoint& p) {
  double t = 0;
  if (!c.GetClosestPoint(p, &t)) return 0.0;
  return c.PointAt(t).DistanceTo(p);
}

// A segment that closes the offset round the corner `corner` (a chamfer, a
// smooth corner, a line across an inner corner): its points may come nearer
// the corner than the distance (a chamfer's middle d cos(theta/2) for a turn
// theta).
struct CornerFill {
  std::shared_ptr<const ON_NurbsCurve> curve;
  ON_BoundingBox box;
  ON_3dPoint corner;
};

CornerFill MakeFill(const ON_NurbsCurve& c, const ON_3dPoint& corner) {
  CornerFill f{std::make_shared<ON_NurbsCurve>(c), ON_BoundingBox(), corner};
  c.GetBoundingBox(f.box);  // holds the control points
  return f;
}

// How near the curve a point of the offset may come: |k|, and on a corner's
// fill its distance from that corner when that is less (the corner must
// still be the nearest point of the curve).
double LeastDistance(const ON_3dPoint& p, double k, const std::vector<CornerFill>& fills, double tol) {
  double least = std::fabs(k);
  const double near = tol * 0.01;
  for (const CornerFill& f : fills) {
    if (p.x < f.box.m_min.x - near || p.x > f.box.m_max.x + near || p.y < f.box.m_min.y - near ||
        p.y > f.box.m_max.y + near)
      continue;
    if (DistanceTo(*f.curve, p) <= near) least = std::min(least, p.DistanceTo(f.corner));
  }
  return least;
}

// The chains' pieces joined, loops cut at the crossings and the parts that
// come closer to the curve than they may dropped. Where a chain runs twice
// along one stretch the same way (sharp corners that reach past each other
// across a notch), the second run is dropped.
// `loose`, when given, gets the stretches at the distance of the parts
// between crossings that are dropped.
void Clean(std::vector<CurvePtr>& curves, const ON_Curve& base, double k, const std::vector<CornerFill>& fills,
           double tol, std::vector<CurvePtr>* loose = nullptr) {
  std::vector<CurvePtr> kept;
  // The pieces are made within a tenth of the tolerance.
  const double margin = std::max(0.5 * tol, 1e-6);
  for (CurvePtr& c : curves) {
    std::vector<ON_X_EVENT> events;
    std::vector<double> cuts;
    std::vector<ON_Interval> second_runs;
    if (curve_offset::SelfEvents(*c, tol, events))
      for (const ON_X_EVENT& e : events) {
        cuts.push_back(e.m_a[0]);
        cuts.push_back(e.m_b[0]);
        if (e.m_type != ON_X_EVENT::ccx_overlap) continue;
        cuts.push_back(e.m_a[1]), cuts.push_back(e.m_b[1]);
        const bool same_way = (e.m_a[1] - e.m_a[0]) * (e.m_b[1] - e.m_b[0]) > 0;
        if (same_way) second_runs.emplace_back(std::max(e.m_a[0], e.m_b[0]), std::max(e.m_a[1], e.m_b[1]));
      }
    const ON_Interval dom = c->Domain();
    cuts.push_back(dom[0]);
    cuts.push_back(dom[1]);
    std::sort(cuts.begin(), cuts.end());
    std::vector<CurvePtr> parts;
    if (cuts.size() == 2) {
      parts.push_back(std::move(c));
    } else {
      for (size_t i = 0; i + 1 < cuts.size(); i++) {
        if (cuts[i + 1] - cuts[i] <= 1e-9 * (1 + dom.Length())) continue;
        const double middle = (cuts[i] + cuts[i + 1]) * 0.5;
        if (std::any_of(second_runs.begin(), second_runs.end(),
                        [&](const ON_Interval& run) { return middle > run[0] && middle < run[1]; }))
          continue;
        if (ON_Curve* p = ON_TrimCurve(*c, ON_Interval(cuts[i], cuts[i + 1]))) parts.emplace_back(p);
      }
    }
    // Each part searched by bounds for where it comes nearer the curve than
    // it may: a part between crossings that does is part of a loop and
    // dropped; an offset that crosses nowhere has those stretches cut away.
    const bool uncrossed = parts.size() == 1 && cuts.size() == 2;
    auto too_near = [&](const ON_3dPoint& q, double d) { return d < LeastDistance(q, k, fills, tol) - margin; };
    for (CurvePtr& p : parts) {
      ON_NurbsCurve nc;
      std::vector<ON_Interval> near;
      if (!p->GetNurbForm(nc) || !curve_offset::NearStretches(nc, base, std::fabs(k) - margin, tol, too_near, near))
        continue;
      if (near.empty()) {
        kept.push_back(std::move(p));
        continue;
      }
      if (!uncrossed && !loose) continue;
      std::vector<CurvePtr>& into = uncrossed ? kept : *loose;
      const ON_Interval d = nc.Domain();
      const double least = 1e-9 * (1 + d.Length());
      double from = d[0];
      near.emplace_back(d[1], d[1]);
      for (const ON_Interval& n : near) {
        if (n[0] - from > least)
          if (ON_Curve* rest = ON_TrimCurve(nc, ON_Interval(from, n[0]))) into.emplace_back(rest);
        from = std::max(from, n[1]);
      }
    }
  }
  curves.clear();
  if (kept.empty()) return;
  ON_SimpleArray<const ON_Curve*> in;
  for (const CurvePtr& c : kept) in.Append(c.get());
  ON_SimpleArray<ON_Curve*> joined;
  if (!RhinoMergeCurves(in, joined, tol, true)) return;
  for (int i = 0; i < joined.Count(); i++) {
    // What lies within the tolerance of a point (a loop cut off at a cusp) is no part of the offset.
    ON_BoundingBox box;
    if (joined[i]->GetTightBoundingBox(box) && box.Diagonal().Length() <= tol)
      delete joined[i];
    else
      curves.emplace_back(joined[i]);
  }
}

// The offset by k (along Left(T)) of the smooth pieces of `base` between
// `breaks`, their corners cut or closed by the style, joined into chains;
// `fills` gets the corner segments. False when a piece cannot be made.
bool RawOffset(const ON_NurbsCurve& base, const std::vector<double>& breaks, bool closed, bool seam_kink, double k,
               int corner_style, double tol, std::vector<CurvePtr>& chains, std::vector<CornerFill>& fills) {
  std::vector<NurbsPtr> originals, offsets;
  for (size_t i = 0; i + 1 < breaks.size(); i++) {
    NurbsPtr piece =
        breaks.size() == 2 ? std::make_unique<ON_NurbsCurve>(base) : Trimmed(base, breaks[i], breaks[i + 1]);
    if (!piece) return false;
    offsets.push_back(OffsetPiece(*piece, k, tol));
    originals.push_back(std::move(piece));
  }

  // Corners: cut where the pieces cross, else close the gap.
  const size_t m = offsets.size();
  const size_t corners = closed && seam_kink ? m : m - 1;
  std::vector<std::vector<NurbsPtr>> after(m);  // segments after piece i
  std::vector<bool> broken(m, false);           // chain broken after piece i
  for (size_t i = 0; i < corners; i++) {
    const size_t j = (i + 1) % m;
    NurbsPtr& a = offsets[i];
    NurbsPtr& b = offsets[j];
    if (!a || !b) {
      broken[i] = true;
      continue;
    }
    const ON_3dPoint corner = originals[i]->PointAtEnd();
    const double end_a = originals[i]->Domain()[1], start_b = originals[j]->Domain()[0];
    const ON_3dVector ta = originals[i]->TangentAt(end_a);
    const ON_3dVector tb = originals[j]->TangentAt(start_b);
    const bool cusp = ta * tb < 0 && std::fabs(CrossZ(ta, tb)) <= kCuspSine;
    // The offsets meet across an inner corner; at a cusp the turn tells
    // nothing, and the side the pieces bend away from is the one whose
    // offsets part (bending the same way as much, they part on both sides).
    const double bend = SignedCurvature(*originals[i], end_a) + SignedCurvature(*originals[j], start_b);
    const bool inner = cusp ? bend * k < -kCuspSine : CrossZ(ta, tb) * k > 0;
    if (inner) {
      // One piece round to its own start: the clean-up cuts it where it crosses itself.
      if (i == j) continue;
      if (!CutAtCrossing(a, b, corner, tol))
        if (NurbsPtr l = LineCurve(a->PointAtEnd(), b->PointAtStart())) {
          fills.push_back(MakeFill(*l, corner));
          after[i].push_back(std::move(l));
        }
      continue;
    }
    after[i] = GapSegments(corner_style, corner, a->PointAtEnd(), ta, b->PointAtStart(), tb, cusp, tol);
    for (const NurbsPtr& g : after[i]) fills.push_back(MakeFill(*g, corner));
    if (corner_style == kOffsetCornerNone) broken[i] = true;
  }

  // Chains of pieces and corner segments, joined in order.
  std::vector<const ON_Curve*> chain;
  auto flush = [&] {
    if (chain.empty()) return;
    ON_SimpleArray<const ON_Curve*> in;
    for (const ON_Curve* c : chain) in.Append(c);
    ON_SimpleArray<ON_Curve*> joined;
    if (RhinoMergeCurves(in, joined, tol, true))
      for (int i = 0; i < joined.Count(); i++) chains.emplace_back(joined[i]);
    chain.clear();
  };
  for (size_t i = 0; i < m; i++) {
    if (offsets[i]) chain.push_back(offsets[i].get());
    for (const NurbsPtr& s : after[i]) chain.push_back(s.get());
    if (broken[i]) flush();
  }
  flush();
  // A closed curve broken at a corner: its last chain runs on into its first.
  if (closed && chains.size() > 1 && !broken[m - 1]) {
    ON_SimpleArray<const ON_Curve*> in;
    in.Append(chains.back().get());
    in.Append(chains.front().get());
    ON_SimpleArray<ON_Curve*> joined;
    if (RhinoMergeCurves(in, joined, tol, true) && joined.Count() == 1) {
      chains.front().reset(joined[0]);
      chains.pop_back();
    } else {
      for (int i = 0; i < joined.Count(); i++) delete joined[i];
    }
  }

  return true;
}

// A closed curve that crosses itself turns its sides over inside its loops:
// where this side's offset is left open (cut where it came too near), the
// other side's offset goes round the loop. Its stretches at the distance
// from the whole curve whose two ends meet two open ends (within twice the
// tolerance; set onto them) close the offset.
void CloseOverLoops(const ON_NurbsCurve& base, const std::vector<double>& breaks, bool seam_kink, double k,
                    int corner_style, double tol, std::vector<CurvePtr>& chains) {
  std::vector<ON_3dPoint> open_ends;
  for (const CurvePtr& c : chains)
    if (!c->IsClosed()) open_ends.push_back(c->PointAtStart()), open_ends.push_back(c->PointAtEnd());
  if (open_ends.empty()) return;
  std::vector<CurvePtr> other, loose;
  std::vector<CornerFill> other_fills;
  if (!RawOffset(base, breaks, true, seam_kink, -k, corner_style, tol, other, other_fills)) return;
  Clean(other, base, -k, other_fills, tol, &loose);
  for (CurvePtr& c : other)
    if (!c->IsClosed()) loose.push_back(std::move(c));
  auto end_at = [&](const ON_3dPoint& p) {
    int best = -1;
    for (size_t i = 0; i < open_ends.size(); i++)
      if (open_ends[i].DistanceTo(p) <= 2 * tol && (best < 0 || open_ends[i].DistanceTo(p) < open_ends[best].DistanceTo(p)))
        best = (int)i;
    return best;
  };
  std::vector<CurvePtr> used;
  for (CurvePtr& c : loose) {
    const int i = end_at(c->PointAtStart()), j = end_at(c->PointAtEnd());
    if (i < 0 || j < 0 || i == j) continue;
    if (!c->SetStartPoint(open_ends[i]) || !c->SetEndPoint(open_ends[j])) continue;
    used.push_back(std::move(c));
  }
  if (used.empty()) return;
  ON_SimpleArray<const ON_Curve*> in;
  for (const CurvePtr& c : chains) in.Append(c.get());
  for (const CurvePtr& c : used) in.Append(c.get());
  ON_SimpleArray<ON_Curve*> joined;
  if (!RhinoMergeCurves(in, joined, tol, true)) return;
  chains.clear();
  for (int i = 0; i < joined.Count(); i++) chains.emplace_back(joined[i]);
}

bool Finite(const ON_3dVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

bool RhinoOffsetCurve(const ON_Curve& curve, double distance, const ON_3dPoint& direction_point,
                      const ON_3dVector& normal, int corner_style, double tolerance,
                      ON_SimpleArray<ON_Curve*>& output) {
  if (!curve.IsValid() || !std::isfinite(distance) || !direction_point.IsValid() || !Finite(normal)) return false;
  if (corner_style < kOffsetCornerNone || corner_style > kOffsetCornerChamfer) return false;
  const double tol = tolerance > 0 && std::isfinite(tolerance) ? tolerance : kDefaultOffsetTolerance;
  ON_3dVector n = normal;
  if (!n.Unitize()) {
    ON_Plane own;
    if (!curve.IsPlanar(&own, tol)) return false;
    n = own.zaxis;
  }
  if (distance == 0.0) {
    ON_Curve* copy = curve.DuplicateCurve();
    if (!copy) return false;
    output.Append(copy);
    return true;
  }
  const ON_Plane plane(curve.PointAtStart(), n);
  if (!plane.IsValid()) return false;
  const ON_Xform to_xy = ON_Xform::PlaneToPlane(plane, ON_Plane::World_xy);
  const ON_Xform from_xy = to_xy.Inverse();

  ON_NurbsCurve base;
  if (!curve.GetNurbForm(base) || !base.IsValid()) return false;
  base.Transform(to_xy);
  for (int i = 0; i < base.CVCount(); i++) base.CV(i)[2] = 0.0;  // projected onto the plane
  const bool closed = base.IsClosed();

  // The side: the direction point's side of the curve at its closest point.
  ON_3dPoint dp = to_xy * direction_point;
  dp.z = 0;
  double tc = 0;
  if (!base.GetClosestPoint(dp, &tc)) return false;
  const double side = (dp - base.PointAt(tc)) * Left(base.TangentAt(tc));
  const double k = side < 0 ? -distance : distance;  // along Left(T)

  // Smooth pieces between kinks; a closed curve starts at a kink when it has one.
  std::vector<double> kinks = Kinks(base);
  bool seam_kink = false;
  if (closed) {
    const ON_Interval d = base.Domain();
    seam_kink = IsKink(base.TangentAt(d[1]), base.TangentAt(d[0]));
    if (!seam_kink && !kinks.empty()) {
      if (!base.ChangeClosedCurveSeam(kinks.front())) return false;
      kinks = Kinks(base);
      seam_kink = true;
    }
  }
  std::vector<double> breaks{base.Domain()[0]};
  breaks.insert(breaks.end(), kinks.begin(), kinks.end());
  breaks.push_back(base.Domain()[1]);
  std::vector<CurvePtr> chains;
  std::vector<CornerFill> fills;
  if (!RawOffset(base, breaks, closed, seam_kink, k, corner_style, tol, chains, fills)) return false;
  Clean(chains, base, k, fills, tol);
  if (closed && corner_style != kOffsetCornerNone) CloseOverLoops(base, breaks, seam_kink, k, corner_style, tol, chains);
  for (CurvePtr& c : chains) {
    c->Transform(from_xy);
    output.Append(c.release());
  }
  return true;
}
