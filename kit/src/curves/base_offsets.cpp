// Offsets on a face and along a base body's normals.
#include "kit/curves/base_offsets.h"

#include <vector>

#include "rhino_brepops_pull.h"
#include "rhino_offset.h"

namespace kit {

FaceOffsetOutcome OffsetOnFace(const ON_Curve& curve, const ON_Brep& face_brep, double h,
                               const std::function<void(ON_Curve*)>& take, std::string* why) {
  auto fail = [&](const char* text) {
    if (why) *why = text;
    return FaceOffsetOutcome::failed;
  };
  const ON_BrepFace* face = face_brep.Face(0);
  if (!face) return fail("the base is not a surface");
  std::vector<std::unique_ptr<ON_Curve>> made;
  bool offset = false;
  std::string offset_why, pull_why;
  for (double s : {h, -h}) {
    ON_SimpleArray<ON_Curve*> offsets;
    const RhinoOffsetOnSrfOutcome o =
        RhinoOffsetCurveOnSrfWhy(&curve, &face_brep, 0, s, kFaceOffsetTolerance, offsets, &offset_why);
    // A distance the face cannot hold on one side is refused for the curve.
    if (o == RhinoOffsetOnSrfOutcome::too_far_round || o == RhinoOffsetOnSrfOutcome::at_pole ||
        o == RhinoOffsetOnSrfOutcome::past_farthest || o == RhinoOffsetOnSrfOutcome::folds ||
        o == RhinoOffsetOnSrfOutcome::not_held)
      return fail(offset_why.c_str());
    if (o != RhinoOffsetOnSrfOutcome::made) continue;
    offset = true;
    for (int i = 0; i < offsets.Count(); i++) {
      std::unique_ptr<ON_Curve> off(offsets[i]);
      RhinoExtendCrvOnSrf(*face, off.get(), 2);
      ON_SimpleArray<ON_Curve*> pulled;
      const RhinoPullOutcome o = RhinoPullCurveToFaceWhy(off.get(), face, kFaceOffsetTolerance, pulled, &pull_why);
      for (int k = 0; k < pulled.Count(); k++) made.emplace_back(pulled[k]);
      if (o == RhinoPullOutcome::stopped) {
        if (why) *why = pull_why;
        return FaceOffsetOutcome::stopped;
      }
    }
  }
  if (made.empty()) {
    if (!offset) return fail(offset_why.c_str());
    if (why) *why = "its offsets cannot be pulled onto the surface: " + pull_why;
    return FaceOffsetOutcome::failed;
  }
  for (auto& c : made) take(c.release());
  return FaceOffsetOutcome::added;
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
  for (int i = 0; i < grips.Count(); i++) {
    CRhinoGripObject* g = grips[i];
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
