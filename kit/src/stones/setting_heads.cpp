// Setting heads (see kit/stones/setting_heads.h).
#include "kit/stones/setting_heads.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kit/rings/ring_maker.h"
#include "kit/stones/seat_solids.h"

namespace kit {

namespace {

using BrepPtr = std::unique_ptr<ON_Brep>;
using CurvePtr = std::unique_ptr<ON_Curve>;

// A point (y, z) of the profile plane x = 0.
ON_3dPoint YZ(double y, double z) { return ON_3dPoint(0, y, z); }

const ON_Line kHeadAxis(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));

double Cross(double ay, double az, double by, double bz) { return ay * bz - az * by; }

// Distance from p to the segment a b in the profile plane.
double PointSegment(const ON_3dPoint& p, const ON_3dPoint& a, const ON_3dPoint& b) {
  const ON_Line l(a, b);
  return l.DistanceTo(p);
}

// Whether the segments a b and c d meet (within tol) in the profile plane.
bool SegmentsMeet(const ON_3dPoint& a, const ON_3dPoint& b, const ON_3dPoint& c, const ON_3dPoint& d, double tol) {
  const double d1 = Cross(b.y - a.y, b.z - a.z, c.y - a.y, c.z - a.z);
  const double d2 = Cross(b.y - a.y, b.z - a.z, d.y - a.y, d.z - a.z);
  const double d3 = Cross(d.y - c.y, d.z - c.z, a.y - c.y, a.z - c.z);
  const double d4 = Cross(d.y - c.y, d.z - c.z, b.y - c.y, b.z - c.z);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  return std::min({PointSegment(a, c, d), PointSegment(b, c, d), PointSegment(c, a, b), PointSegment(d, a, b)}) <= tol;
}

// The closed polygon through the corners as one joined curve, or null
// unless it bounds a region on the -Y side of the head axis: corners that
// coincide count once, and what is left must join into exactly one closed
// curve that neither folds back on itself nor crosses itself or the axis.
CurvePtr ClosedProfile(const std::vector<ON_3dPoint>& in, double tol) {
  std::vector<ON_3dPoint> corners;
  for (const ON_3dPoint& p : in) {
    if (!p.IsValid() || p.y > tol) return nullptr;
    if (corners.empty() || corners.back().DistanceTo(p) > tol) corners.push_back(p);
  }
  while (corners.size() > 1 && corners.back().DistanceTo(corners.front()) <= tol) corners.pop_back();
  const size_t n = corners.size();
  if (n < 3) return nullptr;
  for (size_t i = 0; i < n; i++) {
    const ON_3dPoint &a = corners[i], &b = corners[(i + 1) % n], &c = corners[(i + 2) % n];
    // Two pieces in a row running back over each other.
    const ON_3dVector u = b - a, v = c - b;
    if (std::fabs(Cross(u.y, u.z, v.y, v.z)) <= tol * (u.Length() + v.Length()) && u * v < 0) return nullptr;
    for (size_t j = i + 2; j < n; j++) {
      if ((j + 1) % n == i) continue;  // the piece before a: they share a
      if (SegmentsMeet(a, b, corners[j], corners[(j + 1) % n], tol)) return nullptr;
    }
  }
  std::vector<ON_LineCurve> lines;
  lines.reserve(n);
  for (size_t i = 0; i < n; i++) lines.emplace_back(corners[i], corners[(i + 1) % n]);
  ON_SimpleArray<const ON_Curve*> pieces;
  for (const ON_LineCurve& l : lines) pieces.Append(&l);
  ON_SimpleArray<ON_Curve*> joined;
  ON_JoinCurves(pieces, joined, tol);
  CurvePtr out;
  if (joined.Count() == 1 && joined[0]->IsClosed()) out.reset(joined[0]);
  else
    for (int i = 0; i < joined.Count(); i++) delete joined[i];
  return out;
}

// The full turn of a closed profile about the axis as a closed solid, or
// null.
BrepPtr RevolvedRing(const ON_Curve& profile, const ON_Line& axis) {
  ON_RevSurface rev;
  rev.m_curve = profile.DuplicateCurve();
  rev.m_axis = axis;
  if (!rev.IsValid()) return nullptr;
  BrepPtr b(rev.BrepForm());
  if (!b || !b->IsValid() || !b->IsSolid()) return nullptr;
  return b;
}

// Places the ring and adds it; the added object, or null.
CRhinoBrepObject* AddPlaced(CRhinoDoc& doc, ON_Brep& brep, const ON_Xform& placement) {
  if (!brep.Transform(placement)) return nullptr;
  return doc.AddBrepObject(brep);
}

void DeleteLive(CRhinoDoc& doc, HeadSlot& slot, bool forget) {
  if (CRhinoObject* o = slot.Live()) doc.DeleteObject(o, true, false);
  if (forget) slot.Forget();
}

// The outer side of the collet and the prong's axis, in the profile plane.
struct ProngFrame {
  ON_3dPoint A, B, v, T;
  ON_3dVector e;  // up the outer side, from B to A
  double L = 0;
  bool ok = false;
};

ProngFrame FrameOf(const HeadSize& s) {
  ProngFrame f;
  f.A = YZ(-s.D / 2, 0);
  f.B = YZ(-s.t * s.D / 2, -s.h);
  f.L = f.A.DistanceTo(f.B);
  f.e = f.A - f.B;
  f.v = YZ(-s.t * s.D / 2 - s.d / 6, -s.h);
  f.ok = f.L > 0 && std::isfinite(f.L) && f.e.Unitize() && s.d > 0 && std::isfinite(s.d) && (f.L + s.s) > 0;
  f.T = f.v + f.e * (f.L + s.s);
  return f;
}

// The domed tip: the arc from `side` through the apex to the point opposite
// `side`, ended at the apex, revolved about the line from `base` to the apex.
BrepPtr Tip(const ON_3dPoint& side, const ON_3dPoint& apex, const ON_3dPoint& opposite, const ON_3dPoint& base) {
  ON_Arc arc(side, apex, opposite);
  if (!arc.IsValid()) return nullptr;
  ON_ArcCurve* tip = new ON_ArcCurve(arc);
  tip->SetEndPoint(apex);
  BrepPtr b(RevolvedHead(tip, ON_Line(base, apex)));
  if (!b || !b->IsValid()) return nullptr;
  return b;
}

}  // namespace

// ---------------------------------------------------------------- slots

void HeadSlot::Set(const CRhinoObject* object) {
  if (!object || !object->Document()) {
    Forget();
    return;
  }
  m_doc = object->Document()->RuntimeSerialNumber();
  m_object = object->RuntimeSerialNumber();
}

CRhinoObject* HeadSlot::Live() const {
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!m_object || !doc || doc->RuntimeSerialNumber() != m_doc) return nullptr;
  CRhinoObject* o = doc->LookupObjectByRuntimeSerialNumber(m_object);
  return o && !o->IsDeleted() ? o : nullptr;
}

// ---------------------------------------------------------------- placement

HeadPlacement RingHeadPlacement(double ring_size, double depth, double arm_offset, int up_down, int turn_y,
                                int prong_turn) {
  const double h0 = RingSizeToRadius(ring_size) + depth - 0.35;
  const double y = arm_offset - 0.1 * up_down;
  const ON_Xform turn =
      ON_Xform::RotationTransformation(0.02 * ON_PI * turn_y, ON_3dVector(0, 1, 0), ON_3dPoint(0, 0, 0));
  HeadPlacement p;
  p.head = turn * ON_Xform::TranslationTransformation(0, y, 0) * ON_Xform::TranslationTransformation(0, 0, h0);
  p.centre = turn * ON_3dPoint(0, y, h0);
  p.axis = ON_3dVector(0, 0, 1);
  p.axis.Transform(turn);
  p.prongs = ON_Xform::RotationTransformation(0.05 * ON_PI * prong_turn, p.axis, p.centre) * p.head;
  return p;
}

// ---------------------------------------------------------------- collets

void ReplaceCollet(CRhinoDoc& doc, HeadSlots& slots, bool forget) {
  DeleteLive(doc, slots.colletObject, forget);
  if (slots.lowerStepObject.Live() && slots.stepMode == 2) DeleteLive(doc, slots.lowerStepObject, forget);
}

bool BezelRevolveOneStep(CRhinoDoc& doc, HeadSlots& slots, const HeadSize& s, const ON_Xform& placement) {
  const double tol = doc.AbsoluteTolerance();
  const ON_3dPoint A = YZ(-s.D / 2, 0), B = YZ(-s.t * s.D / 2, -s.h), C = YZ(s.w - s.t * s.D / 2, -s.h),
                   E = YZ(s.w - s.D / 2, -s.w / 2), F = YZ(s.w / 2 - s.D / 2, 0);
  CurvePtr profile = ClosedProfile({A, B, C, E, F}, tol);
  if (!profile) return false;
  BrepPtr collet = RevolvedRing(*profile, kHeadAxis);
  if (!collet) return false;
  CRhinoBrepObject* added = AddPlaced(doc, *collet, placement);
  if (!added) return false;
  slots.colletObject.Set(added);
  doc.Redraw();
  slots.stepMode = 1;
  return true;
}

bool BezelRevolveTwoStep(CRhinoDoc& doc, HeadSlots& slots, const HeadSize& s, const ON_Xform& placement) {
  const double tol = doc.AbsoluteTolerance();
  // The outer radius at depth z: straight from the top's to the bottom's.
  const auto rho = [&s](double z) { return s.D / 2 - (s.D / 2 - s.t * s.D / 2) * z / s.h; };
  const ON_3dPoint A = YZ(-s.D / 2, 0), B = YZ(-s.t * s.D / 2, -s.h), C = YZ(s.w - s.t * s.D / 2, -s.h),
                   E = YZ(s.w - s.D / 2, -s.w / 2), F = YZ(s.w / 2 - s.D / 2, 0);
  const ON_3dPoint U1 = YZ(-rho(s.u), -s.u), U2 = YZ(s.w - rho(s.u), -s.u);
  const ON_3dPoint L1 = YZ(-rho(s.h - s.l), s.l - s.h), L2 = YZ(s.w - rho(s.h - s.l), s.l - s.h);
  CurvePtr upper = ClosedProfile({A, U1, U2, E, F}, tol);
  CurvePtr lower = ClosedProfile({L1, B, C, L2}, tol);
  if (!upper || !lower) return false;
  BrepPtr upper_ring = RevolvedRing(*upper, kHeadAxis);
  BrepPtr lower_ring = RevolvedRing(*lower, kHeadAxis);
  if (!upper_ring || !lower_ring) return false;
  CRhinoBrepObject* top = AddPlaced(doc, *upper_ring, placement);
  if (!top) return false;
  slots.colletObject.Set(top);
  CRhinoBrepObject* bottom = AddPlaced(doc, *lower_ring, placement);
  if (!bottom) {
    // Never half a collet: the upper ring goes again.
    doc.DeleteObject(top, true, true);
    slots.colletObject.Forget();
    return false;
  }
  slots.lowerStepObject.Set(bottom);
  doc.Redraw();
  slots.stepMode = 2;
  return true;
}

// ---------------------------------------------------------------- prongs

ON_Brep* StraightProng(const HeadSize& s, const ProngStyle& style, double tolerance) {
  const ProngFrame f = FrameOf(s);
  if (!f.ok) return nullptr;
  const ON_3dVector shift(0, s.d / 2, 0);
  const ON_3dPoint v1 = f.v + shift, T1 = f.T + shift;
  const ON_Line axis(f.v, f.T);
  // The point opposite T1 across the axis, the axis point beside T1 and the apex.
  const ON_3dPoint R = ON_Xform::RotationTransformation(ON_PI, f.e, f.v) * T1;
  const ON_3dPoint M = (T1 + R) * 0.5;
  const double radius = R.DistanceTo(M);
  const ON_3dPoint Q = style.apex_beyond_top ? f.T + f.e * (0.33 * s.d) : M + f.e * (0.66 * radius);
  BrepPtr side(RevolvedHead(new ON_LineCurve(v1, T1), axis));
  BrepPtr tip = Tip(T1, Q, R, f.v);
  if (!side || !tip || !side->IsValid()) return nullptr;
  if (!RhinoJoinBreps(*side, *tip, tolerance)) return nullptr;
  BrepPtr prong(RhinoBrepCapPlanarHoles(side.get(), tolerance));
  if (!prong || !prong->IsValid() || !prong->IsSolid()) return nullptr;
  return prong.release();
}

ON_Brep* CurvedProng(CRhinoDoc& doc, const HeadSize& s, const ProngStyle& style) {
  const ProngFrame f = FrameOf(s);
  if (!f.ok) return nullptr;
  const double tol = doc.AbsoluteTolerance();
  ON_3dPoint P;
  if (style.fixed_lower_end) {
    P = YZ(style.lower_end_y, style.lower_end_z);
  } else {
    const double yv = -s.t * s.D / 2 - s.d / 6, c = s.w / 2 - s.t * s.D / 2;
    P = YZ((1 - s.k) * (yv - c) + c, -s.h);
  }
  if (!P.IsValid()) return nullptr;
  // The rail: a Bezier segment leaving the top along the collet's side.
  ON_NurbsCurve rail(3, false, 4, 4);
  const ON_3dPoint cv[4] = {f.T, (f.v + f.T * 2) / 3, (f.v * 2 + f.T) / 3, P};
  for (int i = 0; i < 4; i++) rail.SetCV(i, cv[i]);
  const double knots[6] = {0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 6; i++) rail.SetKnot(i, knots[i]);
  ON_3dVector n = rail.DerivativeAt(0);
  if (!rail.IsValid() || !n.Unitize()) return nullptr;
  const ON_Circle circle(ON_Plane(f.T, n), s.d / 2);
  ON_NurbsCurve shape;
  if (!circle.IsValid() || !circle.GetNurbForm(shape)) return nullptr;

  // The rail stands in the document while the sweep runs.
  CRhinoCurveObject* rail_object = doc.AddCurveObject(rail);
  if (!rail_object) return nullptr;
  BrepPtr prong;
  CRhinoPolyEdge edge;
  if (edge.Create(rail_object)) {
    std::unique_ptr<CRhinoPolyEdge> rail_copy(edge.Duplicate());
    std::unique_ptr<ON_NurbsCurve> shape_copy(shape.Duplicate());
    double t0 = 0;
    rail_copy->GetClosestPoint(shape_copy->PointAtStart(), &t0);
    CArgsRhinoSweep1 args;
    args.m_rail_curve = rail_copy.get();
    args.m_shape_curves.Append(shape_copy.get());
    args.m_rail_params.Append(t0);
    args.m_bClosed = false;
    args.m_planar_up = ON_3dVector(0, 0, 1);
    args.m_simplify = 0;
    args.m_rebuild_count = -1;
    args.m_refit_tolerance = tol;
    args.m_sweep_tolerance = tol;
    args.m_angle_tolerance = doc.AngleToleranceRadians();
    // The tip: from the circle's start over the apex, 0.33 d beyond the top.
    const ON_3dPoint C0 = circle.PointAt(0);
    const ON_3dPoint Q = f.T - n * (0.33 * s.d);
    const ON_3dPoint C1 = ON_Xform::RotationTransformation(ON_PI, n, f.T) * C0;
    BrepPtr tip = Tip(C0, Q, C1, f.T);
    ON_SimpleArray<ON_Brep*> swept;
    if (tip && RhinoSweep1(args, swept)) {
      for (int i = 0; i < swept.Count(); i++) {
        BrepPtr piece(swept[i]);
        if (!RhinoJoinBreps(*piece, *tip, tol) || !piece->IsValid()) {
          prong.reset();
          continue;
        }
        BrepPtr capped(RhinoBrepCapPlanarHoles(piece.get(), tol));
        if (capped && capped->IsValid() && capped->IsSolid()) prong = std::move(capped);
        else
          prong.reset();
      }
    }
  }
  doc.DeleteObject(rail_object, true, true);
  return prong.release();
}

int ProngSweep(CRhinoDoc& doc, HeadSlots& slots, const HeadSize& s, const ProngStyle& style,
               const HeadPlacement& placement) {
  for (HeadSlot& slot : slots.prongObjects) DeleteLive(doc, slot, true);
  BrepPtr prong(s.curved ? CurvedProng(doc, s, style) : StraightProng(s, style, doc.AbsoluteTolerance()));
  int added = 0;
  if (prong && s.n >= 1 && s.n <= 8 && prong->Transform(placement.prongs)) {
    const ON_Xform step = ON_Xform::RotationTransformation(2 * ON_PI / s.n, placement.axis, placement.centre);
    for (int i = 0; i < s.n; i++) {
      if (i > 0 && !prong->Transform(step)) break;
      CRhinoBrepObject* o = doc.AddBrepObject(*prong);
      if (!o) break;
      slots.prongObjects[i].Set(o);
      added++;
    }
  }
  doc.Redraw();
  return added;
}

// ---------------------------------------------------------------- pipe frame

int PipeFrameBuild(CRhinoDoc& doc, HeadSlots& slots, const PipeFrame& f) {
  DeleteLive(doc, slots.colletObject, false);
  DeleteLive(doc, slots.lowerStepObject, false);
  const double tol = doc.AbsoluteTolerance();
  const double Du = f.upper_diameter, wu = f.upper_pipe, Dl = f.lower_diameter, wl = f.lower_pipe, H = f.height;
  // Upper ring: three quarters of the pipe from its top over the outside to
  // its inner point, closed by the chamfer facing the stone.
  const ON_3dPoint S = YZ((wu - Du) / 2, 0), O = YZ(-Du / 2, -wu / 2), I = YZ(wu - Du / 2, -wu / 2);
  ON_ArcCurve arc{ON_Arc(S, O, I)};
  ON_LineCurve chamfer(S, I);
  ON_SimpleArray<const ON_Curve*> pieces;
  pieces.Append(&arc);
  pieces.Append(&chamfer);
  ON_SimpleArray<ON_Curve*> joined;
  ON_JoinCurves(pieces, joined, tol);
  std::vector<CurvePtr> owned;
  for (int i = 0; i < joined.Count(); i++) owned.emplace_back(joined[i]);
  if (owned.size() != 1 || !owned[0]->IsClosed()) return 0;
  BrepPtr upper = RevolvedRing(*owned[0], kHeadAxis);
  if (!upper) return 0;
  CRhinoBrepObject* top = doc.AddBrepObject(*upper);
  if (!top) return 0;
  slots.colletObject.Set(top);
  doc.Redraw();
  // Lower ring: the full pipe section through its inner top, outer middle
  // and bottom points.
  const ON_Circle section(YZ(wl / 2 - Dl / 2, wl - H), YZ(-Dl / 2, wl / 2 - H), YZ(wl / 2 - Dl / 2, -H));
  ON_NurbsCurve nc;
  if (!section.IsValid() || !section.GetNurbForm(nc)) return 1;
  BrepPtr lower = RevolvedRing(nc, kHeadAxis);
  if (!lower) return 1;
  CRhinoBrepObject* bottom = doc.AddBrepObject(*lower);
  if (!bottom) return 1;
  slots.lowerStepObject.Set(bottom);
  doc.Redraw();
  return 2;
}

// ---------------------------------------------------------------- the ring

ON_Brep* HeadCutter(double D, double t, double depth, double tolerance) {
  const ON_Circle top(ON_3dPoint(0, 0, 0), D / 2 - 0.2);
  const ON_Circle bottom(ON_3dPoint(0, 0, -depth), t * D / 2 - 0.2);
  if (!top.IsValid() || !bottom.IsValid()) return nullptr;
  BrepPtr wall(RuledWall(top, bottom, depth));
  if (!wall) return nullptr;
  return RhinoBrepCapPlanarHoles(wall.get(), tolerance);
}

const CRhinoObject* LastRingSolid(CRhinoDoc& doc) {
  const CRhinoObject* ring = nullptr;
  CRhinoObjectIterator it(doc, CRhinoObjectIterator::normal_or_locked_objects, CRhinoObjectIterator::active_objects);
  for (const CRhinoObject* o = it.First(); o; o = it.Next()) {
    if (o->IsLocked() || !o->IsVisible() || o->ObjectType() != ON::brep_object) continue;
    const ON_Brep* b = ON_Brep::Cast(o->Geometry());
    ON_MassProperties mp;
    if (b && b->VolumeMassProperties(mp, true, true, true, true, ON_3dPoint::UnsetPoint, 1e-6, 1e-6) &&
        mp.Volume() > 0)
      ring = o;
  }
  return ring;
}

}  // namespace kit
