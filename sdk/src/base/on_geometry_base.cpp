// The geometry base class, points and text dots.
#include <memory>

#include "on_geometry.h"

// The caller's arrays seed the box only when grow is set and both pointers are non-null; otherwise
// b starts default-constructed while grow is still passed on. Results are written back only after
// GetBoundingBox succeeds, so on failure the arrays keep their old contents.
bool ON_Geometry::GetBBox(double* boxmin, double* boxmax, bool grow) const {
  ON_BoundingBox b;
  if (grow && boxmin && boxmax) {
    b.m_min = ON_3dPoint(boxmin);
    b.m_max = ON_3dPoint(boxmax);
  }
  if (!GetBoundingBox(b, grow)) return false;
  if (boxmin) { boxmin[0] = b.m_min.x; boxmin[1] = b.m_min.y; boxmin[2] = b.m_min.z; }
  if (boxmax) { boxmax[0] = b.m_max.x; boxmax[1] = b.m_max.y; boxmax[2] = b.m_max.z; }
  return true;
}

bool ON_Geometry::GetTightBoundingBox(ON_BoundingBox& bbox, bool grow, const ON_Xform* xform) const {
  ON_BoundingBox b;
  if (xform) {
    // The transform is applied to a duplicate so this object is never changed; the unique_ptr
    // deletes the copy on every return path.
    std::unique_ptr<ON_Geometry> dup(DuplicateGeometry());
    if (!dup || !dup->Transform(*xform) || !dup->GetBoundingBox(b, false)) return false;
  } else if (!GetBoundingBox(b, false)) {
    return false;
  }
  // Growing merges only into a valid bbox; an invalid starting box is replaced by b rather than
  // unioned with it.
  if (grow && bbox.IsValid()) bbox.Union(b);
  else bbox = b;
  return true;
}

ON_BoundingBox ON_Geometry::BoundingBox() const {
  ON_BoundingBox b;
  // The success flag is discarded, so on failure the caller gets whatever a default ON_BoundingBox
  // holds.
  GetBoundingBox(b, false);
  return b;
}

bool ON_Geometry::Translate(const ON_3dVector& v) {
  if (!v.IsValid()) return false;
  // A zero vector succeeds at once without calling Transform.
  if (v.IsZero()) return true;
  return Transform(ON_Xform::TranslationTransformation(v));
}

bool ON_Geometry::Rotate(double angle, const ON_3dVector& axis, const ON_3dPoint& center) {
  if (!std::isfinite(angle) || !axis.IsValid() || !center.IsValid()) return false;
  ON_Xform r;
  r.Rotation(angle, axis, center);
  return Transform(r);
}

bool ON_Geometry::Scale(double s) {
  if (!std::isfinite(s)) return false;
  // Scaling is about the world origin, not about the object; a factor of zero is passed through to
  // Transform.
  return Transform(ON_Xform::ScaleTransformation(ON_3dPoint::Origin, s));
}

// Shared by ON_Point and ON_TextDot: unions into bbox only when growing into an already valid box,
// and otherwise overwrites it.
static void GrowBox(ON_BoundingBox& bbox, const ON_BoundingBox& b, bool grow) {
  if (grow && bbox.IsValid()) bbox.Union(b);
  else bbox = b;
}

bool ON_Point::Transform(const ON_Xform& xf) {
  if (!xf.IsValid()) return false;
  // The result is checked before assignment, so a transform that yields an infinite or NaN
  // coordinate leaves point unchanged and returns false.
  const ON_3dPoint p = xf * point;
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  point = p;
  return true;
}

bool ON_Point::GetBoundingBox(ON_BoundingBox& bbox, bool grow) const {
  if (!point.IsValid()) return false;
  // A single point gives a degenerate box whose min and max are equal.
  GrowBox(bbox, ON_BoundingBox(point, point), grow);
  return true;
}

bool ON_TextDot::Transform(const ON_Xform& xf) {
  if (!xf.IsValid()) return false;
  const ON_3dPoint p = xf * m_point;
  // As in ON_Point::Transform, m_point changes only when all three transformed coordinates are
  // finite.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  m_point = p;
  return true;
}

bool ON_TextDot::GetBoundingBox(ON_BoundingBox& bbox, bool grow) const {
  if (!m_point.IsValid()) return false;
  GrowBox(bbox, ON_BoundingBox(m_point, m_point), grow);
  return true;
}
