// The normal-to-normal rotation and the replacement of moved points and curves.
#include "kit/transforms/normal_rotation.h"

#include <cmath>

namespace kit {

ON_Xform NormalRotation::Xform() const {
  ON_Xform xf(1.0);
  if (IsTurn()) xf.Rotation(angle, axis, center);
  return xf;
}

void NormalRotation::Apply(ON_Geometry& geometry) const {
  if (IsTurn()) geometry.Rotate(angle, axis, center);
}

namespace {

bool Finite(const ON_3dVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const ON_3dPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Whether the rotation carries the unit vector u0 onto u1.
bool Carries(const NormalRotation& r, const ON_3dVector& u0, const ON_3dVector& u1) {
  ON_Xform xf(1.0);
  xf.Rotation(r.angle, r.axis, ON_3dPoint::Origin);
  ON_3dVector w = u0;
  w.Transform(xf);
  return (w - u1).Length() < 1e-10;
}

}  // namespace

NormalRotation NormalToNormalRotation(const ON_3dPoint& P0, const ON_3dVector& n0, const ON_3dPoint& P1,
                                      const ON_3dVector& n1) {
  NormalRotation r;
  r.center = P1;
  ON_3dVector u0 = n0, u1 = n1;
  if (!Finite(P0) || !Finite(P1) || !Finite(u0) || !Finite(u1)) return r;
  if (!u0.Unitize() || !u1.Unitize()) return r;  // a zero normal: no turn

  // Parallel normals span no plane.
  const ON_3dVector cross = ON_CrossProduct(u0, u1);
  if (cross.Length() <= 1e-12) {
    if (u0 * u1 > 0.0) return r;  // equal: no turn
    ON_3dVector perpendicular;
    perpendicular.PerpendicularTo(u0);
    if (!perpendicular.Unitize()) return r;
    r.angle = ON_PI;  // opposite: a half turn
    r.axis = perpendicular;
    return r;
  }

  // a is where n0 lands when carried to P1; e is the copy the landing test turns.
  const ON_3dVector d = P1 - P0;
  const ON_3dPoint a = P0 + u0 + d;
  ON_3dPoint e = a;
  const ON_3dPoint b = P1 + u1;

  const ON_Plane plane(P1, a, b);
  const ON_Circle circle(plane, P1, 1.0);
  double ta = 0.0, tb = 0.0;
  circle.ClosestPointTo(a, &ta);
  circle.ClosestPointTo(b, &tb);
  const ON_3dPoint A = circle.PointAt(ta);
  const ON_3dPoint B = circle.PointAt(tb);
  const ON_3dPoint M = circle.PointAt((ta + tb) * 0.5);
  const ON_Arc arc(A, B, M);
  const double alpha = arc.AngleRadians();

  double phi = -2.0 * alpha;
  ON_Xform turn(1.0);
  turn.Rotation(phi, circle.Normal(), P1);
  e.Transform(turn);
  if (!(std::fabs(e.x - b.x) < 1e-4 && std::fabs(e.y - b.y) < 1e-4)) phi = 2.0 * alpha;

  r.angle = phi;
  r.axis = circle.Normal();

  // A construction that went wrong numerically (nearly parallel normals)
  // falls back to the plain rotation from n0 to n1.
  if (!std::isfinite(r.angle) || !Finite(r.axis) || r.axis.IsZero() || !Carries(r, u0, u1)) {
    ON_3dVector axis = cross;
    axis.Unitize();
    r.axis = axis;
    r.angle = std::atan2(cross.Length(), u0 * u1);
  }
  return r;
}

void TransformedObjectReplace(const CRhinoObjRef& old_ref, const ON_Geometry& moved, bool copy) {
  const CRhinoObject* old_object = old_ref.Object();
  if (!old_object) return;
  CRhinoDoc* doc = old_object->Document() ? old_object->Document() : RhinoApp().ActiveDoc();
  if (!doc) return;

  CRhinoObjectAttributes attributes = old_object->Attributes();
  attributes.m_uuid = ON_nil_uuid;

  CRhinoObject* replacement = nullptr;
  if (const ON_Point* point = ON_Point::Cast(&moved)) {
    auto* object = new CRhinoPointObject(attributes);
    object->SetPoint(point->point);
    replacement = object;
  } else if (const ON_Curve* curve = ON_Curve::Cast(&moved)) {
    auto* object = new CRhinoCurveObject(attributes);
    object->SetCurve(*curve);
    replacement = object;
  } else {
    return;
  }

  if (doc->AddObject(replacement, false, false)) {
    RhinoCopyAnalysisModes(old_object, replacement);
    if (!copy) doc->DeleteObject(old_ref, true, false);
  } else {
    delete replacement;  // the old object stays
  }
  doc->Redraw();
}

}  // namespace kit
