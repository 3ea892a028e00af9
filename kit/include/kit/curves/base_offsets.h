// Offsets of curves relative to a base: on a face (both sides, extended to
// the face's edges and pulled back onto it) and along a base body's normals
// (each control point moved along the normal at its nearest curve point).
//
//   std::string why;
//   if (kit::OffsetOnFace(*curve, *face_brep, 1.5, [&](ON_Curve* c) { keep.emplace_back(c); }, &why) !=
//       kit::FaceOffsetOutcome::added) RhinoApp().Print(L"%hs\n", why.c_str());
//   std::unique_ptr<CRhinoObject> moved = kit::OffsetAlongNormals(*curve_object, base, 2.0, &points);
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Offset tolerance of the face offsets.
constexpr double kFaceOffsetTolerance = 0.001;

// What became of one curve's offsets on a face.
enum class FaceOffsetOutcome {
  added,     // the offsets of both sides were handed to `take`
  one_side,  // the offsets of one side were handed to `take`; the other side has none (its distance
             // cannot be held there, its offset leaves the face, or all of it inside the face comes
             // nearer another stretch of the curve), and `why` says why
  failed,    // nothing was handed over: the distance is 0, the curve is off the face, neither side has
             // an offset on it (more than halfway round a face that closes round, past a pole of its
             // surface or its farthest point, folding over, not within the tolerance, off the face,
             // nearer another stretch of the curve), or an offset that exists cannot be pulled onto
             // the face
  stopped,   // Escape stopped the engine's pull; nothing was handed over
};

// For each side h and -h in this order: the offsets of the curve on face 0
// of `face_brep` (a one-face brep), each extended at both ends to the face's
// boundary and pulled onto the face; every pulled curve is handed to `take`
// (which owns it), all of them once both sides are done. A side whose offset
// cannot be made gives nothing (one_side, or failed for both); an offset
// that cannot be pulled fails the curve. `why` (when given) receives the
// reason for anything but added.
FaceOffsetOutcome OffsetOnFace(const ON_Curve& curve, const ON_Brep& face_brep, double h,
                               const std::function<void(ON_Curve*)>& take, std::string* why = nullptr);

// A copy of the curve object with each control point moved by h along the
// normal of the base face nearest to the control point's nearest curve
// point; a control point whose nearest base point lies on an edge or a
// vertex stays. The new object (owned by the caller, not in a document) is
// returned; `points` (when given) receives every control point's new place.
// Null when the object holds no curve or its grips cannot rebuild it.
std::unique_ptr<CRhinoObject> OffsetAlongNormals(const CRhinoObject& curve_object, const ON_Brep& base, double h,
                                                 ON_3dPointArray* points);

}  // namespace kit

#pragma GCC visibility pop
