// Space morphs: maps of space that bend geometry by moving its points. A
// morph only says where a point goes (MorphPoint); curves, surfaces, breps,
// meshes and point objects follow through their control points, vertices
// and points (RhinoMorphGeometry, CRhinoDoc::MorphObject).
//
//   CRhinoFlowSpaceMorph flow;                  // bend along c0 onto c1
//   if (flow.FlowInit(&c0, false, &c1, false, true, nullptr)) {
//     flow.SetPreserveStructure(true);
//     CRhinoObject* bent = doc.MorphObject(object, flow, true, true);
//   }
#pragma once

#include <memory>

#include "rhino_doc.h"

class ON_SpaceMorph {
 public:
  ON_SpaceMorph() = default;
  virtual ~ON_SpaceMorph() = default;
  // Where the point goes.
  virtual ON_3dPoint MorphPoint(ON_3dPoint point) const = 0;
  // The image of the vector standing at tail_point:
  // MorphPoint(tail_point + vector) - MorphPoint(tail_point).
  virtual ON_3dVector MorphVector(ON_3dPoint tail_point, ON_3dVector vector) const;
  // With the structure preserved only the existing control points move
  // (degrees and knots stay; brep faces are first shrunk to their trims, so
  // that no surface reaches beyond a cut). Otherwise faces and curves are
  // first raised to degree 3 and split to at least 8 spans each way, so that
  // they can follow the bend. Off by default.
  bool PreserveStructure() const { return m_preserve_structure; }
  void SetPreserveStructure(bool on) { m_preserve_structure = on; }
  // How closely refined brep faces and edges must follow the map (0, the
  // default: the first refinement is kept). With a positive tolerance every
  // span of a face or edge that would stray further at its middle is split
  // again, in that direction only (a face's stray is parted into what its u
  // spans and its v spans cause), until none does (at most 2048 spans a
  // direction).
  double Tolerance() const { return m_tolerance; }
  void SetTolerance(double tolerance) { m_tolerance = tolerance; }

 private:
  bool m_preserve_structure = false;
  double m_tolerance = 0.0;
};

// The flow along a curve onto another curve. A point is placed against the
// first curve c0 by its closest point there: the arc length s from c0's
// start, and the point's offset in c0's frame at that place (along the
// tangent, the binormal and the third axis square to both). Its image is the
// point at arc length s along c1 (at the same fraction of c1's length when
// stretching is allowed) plus the same offset in c1's frame there. A planar
// curve's binormal is its plane's normal, taken on the side about which the
// curve turns (positively); other curves carry their start frame along
// without twist. Offsets in the plane of planar curves and along their
// binormals are thus kept exactly. Beyond the end of an open c1 the image
// goes on along its end tangent; on a closed c1 the arc length goes round.
// Arcs and circles are placed and framed by their angle, without a search.
class CRhinoFlowSpaceMorph : public ON_SpaceMorph {
 public:
  CRhinoFlowSpaceMorph();
  ~CRhinoFlowSpaceMorph() override;
  // Each curve is reversed first when asked. False, and the flow unset
  // (every point stays), for a missing or invalid curve, a curve of no
  // length, or a surface (flows onto surfaces are not made).
  bool FlowInit(const ON_Curve* c0, bool reverse0, const ON_Curve* c1, bool reverse1, bool prevent_stretching,
                const ON_Surface* surface = nullptr);
  ON_3dPoint MorphPoint(ON_3dPoint point) const override;

  struct Flow;  // private

 private:
  std::shared_ptr<const Flow> m_flow;
};

// The morph from one surface onto another ("surface to surface"). A point P
// is placed against the source by its closest point there (parameters u, v,
// boundary included) and its offset in the source's frame at (u, v): the
// tangent parts a, b (P - S = a Su + b Sv + h N) and the signed height h
// along the unit normal N = Su x Sv. Its image is the target at the mapped
// parameters plus the same offset in the target's frame there, the
// derivatives taken per unit of source parameter:
//   T(u', v') + a Tu' + b Tv' + h N_T,  u' = linear map of u from
//   m_source_domain0 to m_target_domain0 (v' likewise in direction 1).
// A point that projects square onto the source (a = b = 0) thus goes to
// T(u', v') + h N_T. An affine map between planar surfaces is carried
// exactly. Set the fields, then morph; the surfaces are not owned and must
// live while the morph is used. With a field missing, or a point that finds
// no closest point or no frame on the target, the point does not move
// (MorphPoint gives it back unchanged, or unset when it cannot be placed).
class CRhinoSporphSpaceMorph : public ON_SpaceMorph {
 public:
  CRhinoSporphSpaceMorph();
  ~CRhinoSporphSpaceMorph() override;
  const ON_Surface* m_source_surface = nullptr;
  const ON_Surface* m_target_surface = nullptr;
  ON_Interval m_source_domain0, m_target_domain0;
  ON_Interval m_source_domain1, m_target_domain1;
  ON_3dPoint MorphPoint(ON_3dPoint point) const override;
};

// A new morphed copy of a curve (as a NURBS curve), surface or brep (as a
// brep), mesh or point, owned by the caller; null when the geometry cannot be
// morphed or a point goes somewhere not finite.
ON_Geometry* RhinoMorphGeometry(const ON_SpaceMorph& morph, const ON_Geometry& geometry);
