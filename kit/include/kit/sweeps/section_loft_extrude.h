// The extrusion of a curve as a two-section loft: the curve (or its copy
// moved back) and its copy moved forward by an offset vector, the far copy
// optionally flattened onto a plane across the direction.
//
//   ON_Plane top(centre, direction);
//   kit::ExtrudeSettings s{/*both_sides=*/true, &top};
//   if (!kit::SectionLoftExtrude(*doc, *curve, direction * d, s)) ...nothing added for this curve...
//
// The picked curve is read, never changed.
#pragma once

#include <memory>
#include <vector>

#include "kit/sweeps/axis_distance_pick.h"

#pragma GCC visibility push(hidden)

namespace kit {

struct ExtrudeSettings {
  bool both_sides = false;             // sections at -v and +v instead of at the curve and +v
  const ON_Plane* flat_top = nullptr;  // the far section flattened onto this plane (null: not flattened)
};

// The side of the square patch that the flattened control points are
// pulled onto (a point farther across lands on the patch's edge).
constexpr double kFlatPatchSide = 1000.0;

// The curve's NURBS form with every control point moved to its closest
// point on the square patch of the plane (side 1000, centred half a unit
// off the plane's origin along both axes, as a unit patch scaled about its
// middle), knots and weights kept; so a circle flattened onto its own plane
// is itself. Null when the curve has no NURBS form.
std::unique_ptr<ON_NurbsCurve> FlattenedCurve(const ON_Curve& curve, const ON_Plane& plane);

// The two sections (owned by the caller): section 1 the curve, moved by -v
// when both sides are on; section 2 the curve moved by +v. With a flat top,
// section 2 is the flattened curve moved by +v and, with both sides also
// on, section 1 is the flattened curve moved by -v. False when a copy or
// the flattened curve cannot be made.
bool ExtrusionSections(const ON_Curve& curve, const ON_3dVector& v, const ExtrudeSettings& settings,
                       std::unique_ptr<ON_Curve>& section1, std::unique_ptr<ON_Curve>& section2);

// The solid tools' loft (kit::LoftPreset with the loft type 2) of the two
// sections: the surface when it gives exactly one, else null.
std::unique_ptr<ON_NurbsSurface> SectionLoftSurface(const ON_Curve& curve, const ON_3dVector& v,
                                                    const ExtrudeSettings& settings);

// SectionLoftSurface added to the document (default attributes, no
// history). The new object, or null when nothing was added.
CRhinoObject* SectionLoftExtrude(CRhinoDoc& doc, const ON_Curve& curve, const ON_3dVector& v,
                                 const ExtrudeSettings& settings);

// The extrusion preview for the cursor P: every curve (null entries and
// zero directions skipped) lofted as SectionLoftSurface with v = its
// direction times the axis's label distance at P; each that gives a
// surface draws the axis marks (DrawAxisDistance, line in `line_color`) and
// the surface (wire density 1). Nothing is added to the document.
void DrawExtrusionPreview(CRhinoDisplayPipeline& dp, const DistanceAxis& axis, const ON_3dPoint& p,
                          const std::vector<const ON_Curve*>& curves, const std::vector<ON_3dVector>& directions,
                          const ExtrudeSettings& settings, const ON_Color& line_color);

}  // namespace kit

#pragma GCC visibility pop
