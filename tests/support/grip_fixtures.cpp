/*
 * Builds NURBS surfaces, a curve, a mesh and a cage whose control points sit on whole-number
 * coordinates, so a test can predict where each grip is. Surfaces go into the document as named
 * one-face breps through BrepOf, and other geometry goes in through AddNamed with default
 * attributes. FirstIndices, GripAt and ControlPoint then read an owner back: they match grips by
 * the first control-point index each grip reports, and they take control points from the owner's
 * NURBS form.
 */
#include "grip_fixtures.h"

#include <cstdio>
#include <memory>

namespace gfx {

// Order 4 in both directions; each knot vector must hold order + count - 2 values, for example 6
// when U = 4.
ON_NurbsSurface Net(int U, int V, const std::vector<double>& ku, const std::vector<double>& kv) {
  ON_NurbsSurface s(3, false, 4, 4, U, V);
  s.m_knot[0] = ku;
  s.m_knot[1] = kv;
  for (int i = 0; i < U; i++)
    for (int j = 0; j < V; j++) s.SetCV(i, j, ON_3dPoint(i, j, 0));
  return s;
}

// Six knots with triple ends clamp the surface to its corner CVs.
ON_NurbsSurface P4() { return Net(4, 4, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}); }

ON_NurbsSurface P4b() {
  ON_NurbsSurface s = P4();
  s.SetCV(1, 2, ON_3dPoint(1, 2, 1));
  return s;
}

// Seven knots (4 + 5 - 2) with one interior knot at 1 give the domain [0, 2] in each direction.
ON_NurbsSurface P5() { return Net(5, 5, {0, 0, 0, 1, 2, 2, 2}, {0, 0, 0, 1, 2, 2, 2}); }

// In u, uniform knots -2..6 (9 = 4 + 7 - 2) and i % 4 make CVs 4, 5 and 6 repeat CVs 0, 1 and 2,
// which wraps the surface; v has order 3, three rows at z = j, and knots {0,0,1,1}.
ON_NurbsSurface Per() {
  ON_NurbsSurface s(3, false, 4, 3, 7, 3);
  s.m_knot[0] = {-2, -1, 0, 1, 2, 3, 4, 5, 6};
  s.m_knot[1] = {0, 0, 1, 1};
  const ON_3dPoint ring[4] = {{2, 0, 0}, {0, 2, 0}, {-2, 0, 0}, {0, -2, 0}};
  for (int i = 0; i < 7; i++)
    for (int j = 0; j < 3; j++) s.SetCV(i, j, ring[i % 4] + ON_3dVector(0, 0, j));
  return s;
}

// Every CV in row j = 0 is the same apex point, so that whole edge collapses to one point.
ON_NurbsSurface Cone() {
  ON_NurbsSurface s(3, false, 4, 4, 5, 4);
  s.m_knot[0] = {0, 0, 0, 1, 2, 2, 2};
  s.m_knot[1] = {0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 4; j++) s.SetCV(i, j, j == 0 ? ON_3dPoint(0, 0, 5) : ON_3dPoint(i - 2, j, 0));
  return s;
}

// Eight knots (4 + 6 - 2) with triple ends span the domain [0, 3].
ON_NurbsCurve C6() {
  ON_NurbsCurve c(3, false, 4, 6);
  c.m_knot = {0, 0, 0, 1, 2, 3, 3, 3};
  for (int i = 0; i < 6; i++) c.SetCV(i, ON_3dPoint(i, 0, 0));
  return c;
}

// Both triangles share the diagonal from vertex 0 to vertex 2.
ON_Mesh M2() {
  ON_Mesh m;
  m.m_V.Append(ON_3dPoint(0, 0, 0));
  m.m_V.Append(ON_3dPoint(1, 0, 0));
  m.m_V.Append(ON_3dPoint(1, 1, 0));
  m.m_V.Append(ON_3dPoint(0, 1, 0));
  m.m_F.SetCount(2);
  m.SetTriangle(0, 0, 1, 2);
  m.SetTriangle(1, 0, 2, 3);
  return m;
}

ON_NurbsSurface FaceDown() {
  // u along +Y, v along +X: Du x Dv points to -Z.
  ON_NurbsSurface s(3, false, 2, 2, 2, 2);
  s.m_knot[0] = {0, 1};
  s.m_knot[1] = {0, 1};
  s.SetCV(0, 0, ON_3dPoint(-20, -20, 10));
  s.SetCV(1, 0, ON_3dPoint(-20, 20, 10));
  s.SetCV(0, 1, ON_3dPoint(20, -20, 10));
  s.SetCV(1, 1, ON_3dPoint(20, 20, 10));
  return s;
}

ON_Brep* Box() {
  const ON_3dPoint a(-1, -1, 4), b(1, 1, 6);
  ON_3dPoint c[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                     {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
  return ON_BrepBox(c);
}

ON_NurbsCage Cage() {
  ON_NurbsCage k(2, 2, 3);
  for (int a = 0; a < 2; a++)
    for (int b = 0; b < 2; b++)
      for (int c = 0; c < 3; c++) k.Point(a, b, c) = ON_3dPoint(a, b, c);
  return k;
}

// Create is handed a heap copy, so the caller's s is never changed.
ON_Brep* BrepOf(const ON_NurbsSurface& s) {
  ON_NurbsSurface* copy = new ON_NurbsSurface(s);
  ON_Brep* b = ON_Brep::Create(copy);
  delete copy;
  return b;
}

CRhinoObject* AddNamed(CRhinoDoc& doc, const char* name, const ON_Geometry& g) {
  CRhinoObjectAttributes a = doc.DefaultAttributes();
  a.m_name = name;
  return doc.AddGeometry(g, &a);
}

CRhinoObject* AddSurface(CRhinoDoc& doc, const char* name, const ON_NurbsSurface& s) {
  std::unique_ptr<ON_Brep> b(BrepOf(s));
  return b ? AddNamed(doc, name, *b) : nullptr;
}

// The owner must not be null; a grip that reports no CV index gives (-1,-1), so the result keeps
// one entry per grip.
std::vector<ON_2dex> FirstIndices(const CRhinoObject* owner) {
  std::vector<ON_2dex> out;
  ON_SimpleArray<CRhinoGripObject*> grips;
  owner->GetGrips(grips);
  for (CRhinoGripObject* g : grips) {
    ON_SimpleArray<ON_2dex> cvs;
    g->GetCVIndices(cvs);
    out.push_back(cvs.Count() ? cvs[0] : ON_2dex(-1, -1));
  }
  return out;
}

// Only each grip's first CV index is compared, and the first matching grip is returned.
CRhinoGripObject* GripAt(const CRhinoObject* owner, int i, int j) {
  ON_SimpleArray<CRhinoGripObject*> grips;
  owner->GetGrips(grips);
  for (CRhinoGripObject* g : grips) {
    ON_SimpleArray<ON_2dex> cvs;
    g->GetCVIndices(cvs);
    if (cvs.Count() && cvs[0] == ON_2dex(i, j)) return g;
  }
  return nullptr;
}

// The point stays unset for a null owner, missing geometry, a brep with more than one face, or a
// failed NURBS form; curves ignore j.
ON_3dPoint ControlPoint(const CRhinoObject* owner, int i, int j) {
  ON_3dPoint p = ON_3dPoint::UnsetPoint;
  if (!owner || !owner->Geometry()) return p;
  const ON_Geometry* g = owner->Geometry();
  if (const ON_Brep* b = ON_Brep::Cast(g)) {
    if (b->FaceCount() != 1) return p;
    ON_NurbsSurface ns;
    if (b->Face(0)->GetNurbForm(ns)) ns.GetCV(i, j, p);
  } else if (const ON_Surface* s = ON_Surface::Cast(g)) {
    ON_NurbsSurface ns;
    if (s->GetNurbForm(ns)) ns.GetCV(i, j, p);
  } else if (const ON_Curve* c = ON_Curve::Cast(g)) {
    ON_NurbsCurve nc;
    if (c->GetNurbForm(nc)) nc.GetCV(i, p);
  }
  return p;
}

std::string Str(const ON_3dPoint& p) {
  char buf[128];
  snprintf(buf, sizeof buf, "(%g, %g, %g)", p.x, p.y, p.z);
  return buf;
}

}  // namespace gfx
