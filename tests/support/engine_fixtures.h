// Small fixtures for the transform commands: bases (plane, box polysurface,
// cylinder and sphere surfaces), named line objects, component lookups and
// expected positions worked out with a plain rotation formula.
#pragma once

#include <string>
#include <vector>

#include "rhinoSdk.h"

namespace efx {

// Bilinear patch with CV(i,j) = p00 + i*(p10 - p00) + j*(p01 - p00); its
// normal is (p10 - p00) x (p01 - p00).
ON_Brep* QuadBrep(const ON_3dPoint& p00, const ON_3dPoint& p10, const ON_3dPoint& p01);
// The square [-half, half]^2 in the plane z = 0, normal +Z, u along +X.
ON_Brep* PlaneBrep(double half = 10.0);
// Closed box polysurface of six faces with outward normals.
ON_Brep* BoxBrep(const ON_3dPoint& lo, const ON_3dPoint& hi);
// Cylinder surface about the world Z axis from z = 0 to z = height (outward normal).
ON_Brep* CylinderBrep(double radius, double height);
// Sphere surface about the origin (outward normal).
ON_Brep* SphereBrep(double radius);

CRhinoObject* AddNamed(CRhinoDoc& doc, const ON_Brep& brep, const wchar_t* name);
CRhinoObject* AddLine(CRhinoDoc& doc, const ON_3dPoint& a, const ON_3dPoint& b, const wchar_t* name);
CRhinoObject* AddPoint(CRhinoDoc& doc, const ON_3dPoint& p, const wchar_t* name);

// Live (not deleted) objects of that name.
std::vector<const CRhinoObject*> Live(const CRhinoDoc& doc, const wchar_t* name);
// The one live line of that name: its end points; false when not exactly one.
bool LineEnds(const CRhinoDoc& doc, const wchar_t* name, ON_3dPoint& a, ON_3dPoint& b);

// Index of the brep's edge whose midpoint is p (-1 when none), of the vertex at p.
int EdgeAt(const ON_Brep& brep, const ON_3dPoint& mid);
int VertexAt(const ON_Brep& brep, const ON_3dPoint& p);
int FaceWithNormal(const ON_Brep& brep, const ON_3dVector& n);

// Rodrigues' formula: p turned by `degrees` about the unit axis through c.
ON_3dPoint Turned(const ON_3dPoint& p, const ON_3dVector& axis, double degrees, const ON_3dPoint& c);

// Point and record helpers.
double Dist(const ON_3dPoint& a, const ON_3dPoint& b);
std::string Str(const ON_3dPoint& p);
int CountOf(const std::string& text, const std::string& what);

}  // namespace efx
