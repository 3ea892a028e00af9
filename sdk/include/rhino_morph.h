// Morph controls: a control curve or a control surface kept in the document
// that captures objects and bends them along when its shape changes.
//
//   auto* mc = new ON_MorphControl();
//   mc->m_kind = ON_MorphControl::curve_control;
//   mc->m_curve[0] = rest;       // the shape the captives are captured against
//   mc->m_curve[1] = current;    // the shape whose control points are edited
//   auto* control = new CRhinoMorphControl();
//   control->SetControl(mc);                 // the object owns the record
//   if (doc.AddObject(control)) RhinoCaptureObject(control, object);
//
// The map. A captive is always deformed from its geometry at capture time
// (kept with the capture) by the map from the rest shape to the current
// shape, so a second edit never deforms twice and moving the points back
// restores it:
// - control surface: a point P goes to (u, v) of its closest point on the
//   rest surface R; P - R(u, v) = a Ru + b Rv + h N (N the unit normal); its
//   image is C(u, v) + a Cu + b Cv + h Nc on the current surface C;
// - control curve: t of P's closest point on the rest curve (clamped to its
//   domain); P - R(t) is written in the rest curve's frame at t (unit tangent
//   and a rotation-minimising frame started from the axes ON_Plane(point,
//   tangent) gives at the start; a closed curve shares its frame's turn out
//   evenly so that it closes) and re-applied in the current curve's frame
//   carried the same way. Points beyond an end keep their offset along the
//   end tangent. Both curves are read at the same normalised parameter.
// Only control points move: brep faces are converted to NURBS, shrunk to
// their trims and given at least degree 3 and 8 spans each way (so a captive
// can bend), edge curves likewise, and vertices follow; a closed solid stays
// closed and valid (edge tolerances refitted). A brep lands within 0.002 of
// the map everywhere: its faces (inside their trims) and edges are checked
// against the map on a grid and between its samples, and where they stray
// their spans are cut (the shape kept) until they follow; an affine map
// moves the control points exactly and cuts nothing. A captive that cannot
// be brought within 0.002 (512 spans a direction) is still deformed, and
// RhinoTurnOnCaptiveGrips says how far off it is (the grip commit refuses the
// edit when that shows a jump in the map). Curves are held to the map the same
// way (their NURBS control points moved, their spans cut where they stray);
// meshes keep their vertices; points move.
//
// Captures. RhinoCaptureObject(control, object) after the control is in the
// document; RhinoGetCaptiveObjects lists the captives in capture order. An
// object is captured by one control at a time (capturing it again moves it
// to the new control). Captures are kept by id, so they survive
// ReplaceObject of the control and of a captive. When a captive is replaced
// by anything but its control's own update (RhinoTurnOnCaptiveGrips), its
// new geometry is captured anew against the control's current shape, so the
// edit is kept and later control edits bend it from there. A deleted captive
// drops out of the list (undo brings it back captured); deleting the
// control leaves its captives as they are. Undo restores controls, captives
// and captures together; .jcd files keep them (controls with both shapes,
// their captives in order and each one's capture-time geometry).
//
// A control that is replaced keeps its captures: replacements should keep
// the rest shape (the grips do), since captives are held relative to it.
#pragma once

#include "rhino_grips.h"

// Control geometry: kind 1 a control curve, kind 2 a control surface, each a
// pair (rest shape first, current shape second).
class ON_MorphControl : public ON_Geometry {
 public:
  enum { no_control = 0, curve_control = 1, surface_control = 2 };
  enum { rest = 0, current = 1 };
  int m_kind = no_control;
  ON_NurbsCurve m_curve[2];      // kind 1
  ON_NurbsSurface m_surface[2];  // kind 2

  ON_MorphControl() = default;
  static ON_MorphControl* Cast(ON_Object* o) { return dynamic_cast<ON_MorphControl*>(o); }
  static const ON_MorphControl* Cast(const ON_Object* o) { return dynamic_cast<const ON_MorphControl*>(o); }
  ON::object_type ObjectType() const override { return ON::morph_control_object; }
  // Kind 1 or 2 with both shapes valid and finite.
  bool IsValid() const override;
  ON_Geometry* DuplicateGeometry() const override { return new ON_MorphControl(*this); }
  // Both shapes.
  bool Transform(const ON_Xform& xf) override;
  // The box of both shapes' control points; false for an invalid record.
  bool GetBoundingBox(ON_BoundingBox& bbox, bool grow = false) const override;
  bool IsCurveControl() const { return m_kind == curve_control; }
  bool IsSurfaceControl() const { return m_kind == surface_control; }
};

// The document object of a control (object type 0x20000). Its grips are the
// control points of the current shape (a surface control's grips answer
// GetSurfaceParameters); the object its grips build is a new control with
// the same rest shape and the moved current shape.
class CRhinoMorphControl : public CRhinoObject {
 public:
  CRhinoMorphControl() = default;
  explicit CRhinoMorphControl(const CRhinoObjectAttributes& a) : CRhinoObject(a) {}
  static CRhinoMorphControl* Cast(CRhinoObject* o) { return dynamic_cast<CRhinoMorphControl*>(o); }
  static const CRhinoMorphControl* Cast(const CRhinoObject* o) { return dynamic_cast<const CRhinoMorphControl*>(o); }
  // Takes the record over (false for null; an object already in a document
  // keeps its record).
  bool SetControl(ON_MorphControl* control);
  const ON_MorphControl* Control() const { return ON_MorphControl::Cast(Geometry()); }

  bool GetGripNet(CRhinoGripNet& net) const override;
  CRhinoObject* NewObjectFromGripNet(const CRhinoGripNet& net) const override;
  CRhinoObject* Duplicate() const override;
};

// Captures an object (curve, surface, polysurface, extrusion, mesh or point,
// live in the control's document) by a control that is in a document. False
// for anything else: the control itself, another control, grips, deleted
// objects, objects of another document.
bool RhinoCaptureObject(const CRhinoMorphControl* control, const CRhinoObject* object);
// The live captives in capture order (the list is emptied first); returns
// the count.
int RhinoGetCaptiveObjects(const CRhinoMorphControl* control, ON_SimpleArray<const CRhinoObject*>& captives);
// The captive's grips at their deformed places under the control as it
// stands now (its grips' places when they are on, else its current shape).
// Their NewObject is the deformed captive (owned by the caller); putting it
// in with ReplaceObject is the control's update of that captive. The grips
// are not the captive's own (not pickable, not in captive->m_grips) and live
// until the next call for the same pair or the document closes. Null when
// the object is not the control's captive or the map cannot be applied to
// it. `stray`, when given, gets how far the deformed captive lies from
// where the map sends it, at most RhinoCaptiveTolerance when it follows.
CRhinoObjectGrips* RhinoTurnOnCaptiveGrips(const CRhinoMorphControl* control, const CRhinoObject* captive,
                                           double* stray = nullptr);
// How near its control's map a captive curve or brep is held.
constexpr double RhinoCaptiveTolerance = 0.002;

// Geometry deformed from the control's rest shape to its current shape, as
// captives are (owned by the caller); null when it cannot be, or cannot
// follow the map within RhinoCaptiveTolerance.
ON_Geometry* RhinoMorphGeometry(const ON_MorphControl& control, const ON_Geometry& geometry);
