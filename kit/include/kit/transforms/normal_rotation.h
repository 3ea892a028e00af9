// Carrying objects from one place of a surface to another: the rotation that
// turns one surface normal onto another, and the replacement of a moved
// point or curve by a new document object.
#pragma once

#include <memory>

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// A rotation by `angle` radians about `axis` through `center`. A zero axis
// (or a zero angle) is no turn at all.
struct NormalRotation {
  double angle = 0.0;
  ON_3dVector axis;  // unit, or zero
  ON_3dPoint center;

  bool IsTurn() const { return angle != 0.0 && !axis.IsZero(); }
  // ON_Xform::Rotation(angle, axis, center); the identity without a turn.
  ON_Xform Xform() const;
  // ON_Geometry::Rotate(angle, axis, center) on a duplicate; nothing without a turn.
  void Apply(ON_Geometry& geometry) const;
};

// The rotation about P1 that carries the source normal n0 (at P0) onto the
// target normal n1: measured on the unit circle about P1 in the plane through
// P1, P1 + n0 and P1 + n1, its sign chosen by a landing test within 1e-4.
// Where that plane does not exist: equal normals and a zero normal give no
// turn, opposite normals a half turn about an axis perpendicular to n0.
// Never returns a non-finite angle or axis.
NormalRotation NormalToNormalRotation(const ON_3dPoint& P0, const ON_3dVector& n0, const ON_3dPoint& P1,
                                      const ON_3dVector& n1);

// Takes a fresh duplicate of a picked point, curve or brep, moves it by `D`
// and turns it by `R`. Without a duplicate, prints `missing` ("noPoint!",
// "noCurve!", "noBrep!") and gives null.
template <class Geometry>
std::unique_ptr<Geometry> CarriedDuplicate(Geometry* duplicate, const ON_3dVector& D, const NormalRotation& R,
                                           const wchar_t* missing) {
  std::unique_ptr<Geometry> carried(duplicate);
  if (!carried) {
    RhinoApp().Print(missing);
    return carried;
  }
  carried->Translate(D);
  R.Apply(*carried);
  return carried;
}

// Makes the moved duplicate of a point or curve object a new document object
// on a copy of the old object's attributes (id cleared), with the old
// object's visual analysis modes; deletes the old object unless `copy`, and
// only once the new one is in the document. Redraws.
void TransformedObjectReplace(const CRhinoObjRef& old_ref, const ON_Geometry& moved, bool copy);

}  // namespace kit

#pragma GCC visibility pop
