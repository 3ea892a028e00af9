// Control-net fixtures for grip tests: surfaces, a curve, a mesh and a
// cage with known control points, and helpers that read grips back.
#pragma once

#include <string>
#include <vector>

#include "rhinoSdk.h"

namespace gfx {

// Bicubic surface with U x V control points CV(i, j) = (i, j, 0), the given
// knots in each direction (layer layout, order + count - 2 values).
ON_NurbsSurface Net(int U, int V, const std::vector<double>& knots_u, const std::vector<double>& knots_v);
// P4: 4 x 4, clamped, domain [0, 1]^2.
ON_NurbsSurface P4();
// P4b: P4 with CV (1, 2) at z = 1.
ON_NurbsSurface P4b();
// P5: 5 x 5, knots 0,0,0,1,2,2,2 both ways.
ON_NurbsSurface P5();
// PER: cubic periodic in u with 7 control points (4 distinct, on a square
// ring of half side 2 at heights z = 0, 1, 2 along v), quadratic in v with 3.
ON_NurbsSurface Per();
// CONE: 5 x 4 bicubic whose column j = 0 is the apex (0, 0, 5); CV(i, j) =
// (i - 2, j, 0) for j > 0.
ON_NurbsSurface Cone();
// C6: cubic curve, CV(i) = (i, 0, 0), i = 0..5, clamped.
ON_NurbsCurve C6();
// M2: two triangles over the unit square (0,0,0) (1,0,0) (1,1,0) (0,1,0).
ON_Mesh M2();
// Plane surface at z = 10 facing -Z over [-20, 20]^2.
ON_NurbsSurface FaceDown();
// Box polysurface [-1, 1] x [-1, 1] x [4, 6].
ON_Brep* Box();
// A 2 x 2 x 3 cage of points (a, b, c) = (a, b, c).
ON_NurbsCage Cage();

// One-face brep of a surface (owned by the caller).
ON_Brep* BrepOf(const ON_NurbsSurface& s);
// Named document objects: any geometry, and a surface as a one-face brep.
CRhinoObject* AddNamed(CRhinoDoc& doc, const char* name, const ON_Geometry& g);
CRhinoObject* AddSurface(CRhinoDoc& doc, const char* name, const ON_NurbsSurface& s);

// The first (i, j) of each grip of an owner, in grip order.
std::vector<ON_2dex> FirstIndices(const CRhinoObject* owner);
// The grip whose first control point is (i, j); null if none.
CRhinoGripObject* GripAt(const CRhinoObject* owner, int i, int j);
// The control point (i, j) of a surface owner, (i, 0) of a curve owner.
ON_3dPoint ControlPoint(const CRhinoObject* owner, int i, int j = 0);
// "(x, y, z)" for messages.
std::string Str(const ON_3dPoint& p);

}  // namespace gfx
