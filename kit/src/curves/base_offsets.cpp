// Offsets on a face and along a base body's normals.
#include "kit/curves/base_offsets.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "kit/grips/seam_twins.h"
#include "rhino_brepops_pull.h"
#include "rhino_offset.h"

namespace kit {

FaceOffsetOutcome OffsetOnFace(const ON_Curve& curve, const ON_Brep& face_brep, double h,
                               const std::function<void(ON_Curve*)>& take, std::string* why) {
  auto fail = [&](const std::string& text) {
    if (why) *why = text;
    return FaceOffsetOutcome::failed;
  };
  const ON_BrepFace* face = face_brep.Face(0);
  if (!face) return fail("the base is not a surface");
  if (h == 0) return fail("the distance is 0");
  std::vector<std::unique_ptr<ON_Curve>> made;
  std::string missing[2];  // why a side has no offset, empty for a side made
  bool leaves[2] = {false, false};  // the side's offset only leaves the face
  for (int side = 0; side < 2; side++) {
    const double s = side ? -h : h;
    ON_SimpleArray<ON_Curve*> offsets;
    std::string offset_why;
    const RhinoOffsetOnSrfOutcome o =
        RhinoOffsetCurveOnSrfWhy(&curve, &face_brep, 0, s, kFaceOffsetTolerance, offsets, &offset_why);
    // The curve itself cannot be used: neither side can be made.
    if (o == RhinoOffsetOnSrfOutcome::bad_input || o == RhinoOffsetOnSrfOutcome::off_face) return fail(offset_why);
    if (o != RhinoOffsetOnSrfOutcome::made) {
      missing[side] = offset_why;
      leaves[side] = o == RhinoOffsetOnSrfOutcome::missed;
      continue;
    }
    std::vector<std::unique_ptr<ON_Curve>> owned;
    for (int i = 0; i < offsets.Count(); i++) owned.emplace_back(offsets[i]);
    for (auto& off : owned) {
      RhinoExtendCrvOnSrf(*face, off.get(), 2);
      ON_SimpleArray<ON_Curve*> pulled;
      std::string pull_why;
      const RhinoPullOutcome p = RhinoPullCurveToFaceWhy(off.get(), face, kFaceOffsetTolerance, pulled, &pull_why);
      for (int k = 0; k < pulled.Count(); k++) made.emplace_back(pulled[k]);
      if (p == RhinoPullOutcome::stopped) {
        if (why) *why = pull_why;
        return FaceOffsetOutcome::stopped;
      }
      // An offset that exists but cannot be pulled: the curve is refused
      // rather than given one side, or part of one.
      if (p != RhinoPullOutcome::pulled || pulled.Count() == 0) {
        char at[64];
        std::snprintf(at, sizeof at, "%g", s);
        return fail(std::string("its offset at ") + at + " cannot be pulled onto the surface: " +
                    (pull_why.empty() ? "nothing lands on it" : pull_why));
      }
    }
  }
  if (made.empty()) {
    // A distance refused on one side is the reason when the other only leaves the face.
    if (missing[0] == missing[1] || leaves[1]) return fail(missing[0]);
    if (leaves[0]) return fail(missing[1]);
    return fail(missing[0] + "; on the other side, " + missing[1]);
  }
  for (auto& c : made) take(c.release());
  const std::string& other = missing[0].empty() ? missing[1] : missing[0];
  if (other.empty()) return FaceOffsetOutcome::added;
  if (why) *why = other;
  return FaceOffsetOutcome::one_side;
}

std::unique_ptr<CRhinoObject> OffsetAlongNormals(const CRhinoObject& curve_object, const ON_Brep& base, double h,
                                                 ON_3dPointArray* points) {
  const ON_Curve* curve = ON_Curve::Cast(curve_object.Geometry());
  if (!curve) return nullptr;
  std::unique_ptr<CRhinoObject> copy(curve_object.Duplicate());
  if (!copy) return nullptr;
  copy->EnableGrips(true);
  ON_SimpleArray<CRhinoGripObject*> grips;
  copy->GetGrips(grips);
  // A closed curve's seam stored twice moves once: its twin goes with it.
  std::vector<CRhinoGripObject*> all(grips.Array(), grips.Array() + grips.Count());
  const std::vector<CRhinoGripObject*> once = OncePerSeamPoint(all);
  for (int i = 0; i < grips.Count(); i++) {
    CRhinoGripObject* g = grips[i];
    if (std::find(once.begin(), once.end(), g) == once.end()) {
      if (points) points->Append(g->Point().point);
      continue;
    }
    const ON_3dPoint P = g->Point().point;
    double t = 0;
    if (!curve->GetClosestPoint(P, &t)) continue;
    ON_COMPONENT_INDEX ci;
    double u = 0, v = 0;
    if (RhinoBrepClosestPoint(base, curve->PointAt(t), &ci, &u, &v) && ci.m_type == ON_COMPONENT_INDEX::brep_face) {
      const ON_BrepFace* f = base.Face(ci.m_index);
      if (f) g->MoveGrip(f->NormalAt(u, v) * h);
    }
    if (points) points->Append(g->Point().point);
  }
  if (!copy->m_grips) return nullptr;
  return std::unique_ptr<CRhinoObject>(copy->m_grips->NewObject());
}

}  // namespace kit
