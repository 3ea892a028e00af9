// Fixtures for the transform commands.
#include "engine_fixtures.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace efx {

// The old host is destroyed before the new one is made, so only one host exists at a time;
// language 1033 keeps printed texts in English, so tests can match the output.
void EngineTest::Fresh() {
  host.reset();
  host = std::make_unique<JHost>();
  host->LoadPlugins(JCAD_PLUGIN_DIR);
  RhinoApp().SetLanguageId(1033);
}

// Clearing the selection first stops objects selected by an earlier run from being used by the
// next command; the return value is RunScript's own code.
int EngineTest::Run(const std::vector<std::string>& lines, bool clear_selection) {
  if (clear_selection) Doc().UnselectAll();
  return host->RunScript(lines);
}

// The command line comes first and the answers follow in prompt order, as one script.
int EngineTest::RunWith(const std::string& command, const std::vector<std::string>& answers) {
  std::vector<std::string> lines = {command};
  lines.insert(lines.end(), answers.begin(), answers.end());
  return Run(lines);
}

// Each case needs at least one answer, because front() and back() label the trace; cases run one
// after another in the same document, so earlier cases' objects remain.
void EngineTest::ExpectResults(const std::string& command, const std::vector<ResultCase>& cases) {
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.answers.front() + " / " + c.answers.back());
    EXPECT_EQ(RunWith(command, c.answers), 0) << Out();
    EXPECT_EQ(host->LastResult(), c.expected);
  }
}

// The brep is freed when the unique_ptr goes out of scope; the ASSERT fails when the document
// returns no object.
void EngineTest::AddPlane() {
  std::unique_ptr<ON_Brep> b(PlaneBrep(10));
  ASSERT_TRUE(AddNamed(Doc(), *b, L"base"));
}

// LineEnds fails when the name matches no object, matches several, or names something that is not
// a curve; each end must lie strictly closer than tol.
void EngineTest::ExpectLine(const wchar_t* name, const ON_3dPoint& a, const ON_3dPoint& b, double tol) {
  ON_3dPoint p, q;
  ASSERT_TRUE(LineEnds(Doc(), name, p, q)) << "not exactly one live object named " << ON_wString(name).ToUtf8();
  EXPECT_LT(Dist(p, a), tol) << "start " << Str(p) << " expected " << Str(a);
  EXPECT_LT(Dist(q, b), tol) << "end " << Str(q) << " expected " << Str(b);
}

// Order 2 and two CVs in each direction give a bilinear patch with knots {0,1} (order + count - 2
// = 2 values); for PlaneBrep(10), du = (20,0,0), dv = (0,20,0) and CV(1,1) = (10,10,0).
ON_Brep* QuadBrep(const ON_3dPoint& p00, const ON_3dPoint& p10, const ON_3dPoint& p01) {
  ON_NurbsSurface* ns = new ON_NurbsSurface(3, false, 2, 2, 2, 2);
  ns->m_knot[0] = {0, 1};
  ns->m_knot[1] = {0, 1};
  const ON_3dVector du = p10 - p00, dv = p01 - p00;
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) ns->SetCV(i, j, p00 + du * i + dv * j);
  return ON_Brep::Create(ns);
}

ON_Brep* PlaneBrep(double half) {
  return QuadBrep(ON_3dPoint(-half, -half, 0), ON_3dPoint(half, -half, 0), ON_3dPoint(-half, half, 0));
}

// Each face lists p10 and p01 so that du x dv points out of the box; for the bottom face, du =
// (0,y1-y0,0) and dv = (x1-x0,0,0) give -Z.
ON_Brep* BoxBrep(const ON_3dPoint& lo, const ON_3dPoint& hi) {
  const double x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
  // Each face joins the shell along an edge it shares with the faces before it.
  std::unique_ptr<ON_Brep> faces[6] = {
      std::unique_ptr<ON_Brep>(QuadBrep({x0, y0, z0}, {x0, y1, z0}, {x1, y0, z0})),  // bottom -Z
      std::unique_ptr<ON_Brep>(QuadBrep({x0, y0, z0}, {x1, y0, z0}, {x0, y0, z1})),  // front -Y
      std::unique_ptr<ON_Brep>(QuadBrep({x1, y0, z0}, {x1, y1, z0}, {x1, y0, z1})),  // right +X
      std::unique_ptr<ON_Brep>(QuadBrep({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z0})),  // back +Y
      std::unique_ptr<ON_Brep>(QuadBrep({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z0})),  // left -X
      std::unique_ptr<ON_Brep>(QuadBrep({x0, y0, z1}, {x1, y0, z1}, {x0, y1, z1})),  // top +Z
  };
  // The box takes ownership of the first face, and the others stay with their unique_ptrs and are
  // freed on return; joins use tolerance 0.001.
  ON_Brep* box = faces[0].release();
  for (int i = 1; i < 6; i++) RhinoJoinBreps(*box, *faces[i], 0.001);
  return box;
}

ON_Brep* CylinderBrep(double radius, double height) {
  ON_Cylinder cylinder(ON_Circle(ON_Plane::World_xy, radius), height);
  ON_Surface* srf = cylinder.RevSurfaceForm();
  return ON_Brep::Create(srf);
}

ON_Brep* SphereBrep(double radius) {
  ON_Sphere sphere(ON_3dPoint(0, 0, 0), radius);
  ON_Surface* srf = sphere.RevSurfaceForm();
  return ON_Brep::Create(srf);
}

// The object starts from the document's default attributes, and only the name is changed; null
// comes back when the document refuses the brep.
CRhinoObject* AddNamed(CRhinoDoc& doc, const ON_Brep& brep, const wchar_t* name) {
  CRhinoObjectAttributes a = doc.DefaultAttributes();
  a.m_name = name;
  return doc.AddBrepObject(brep, &a);
}

CRhinoObject* AddLine(CRhinoDoc& doc, const ON_3dPoint& p, const ON_3dPoint& q, const wchar_t* name) {
  CRhinoObjectAttributes a = doc.DefaultAttributes();
  a.m_name = name;
  return doc.AddCurveObject(ON_Line(p, q), &a);
}

CRhinoObject* AddPoint(CRhinoDoc& doc, const ON_3dPoint& p, const wchar_t* name) {
  CRhinoObjectAttributes a = doc.DefaultAttributes();
  a.m_name = name;
  return doc.AddPointObject(p, &a);
}

std::vector<const CRhinoObject*> Live(const CRhinoDoc& doc, const wchar_t* name) {
  std::vector<const CRhinoObject*> out;
  for (const CRhinoObject* o : doc.LookupObjectsByName(name)) out.push_back(o);
  return out;
}

// Any curve is accepted, not only a line; a and b are left untouched on false.
bool LineEnds(const CRhinoDoc& doc, const wchar_t* name, ON_3dPoint& a, ON_3dPoint& b) {
  std::vector<const CRhinoObject*> objects = Live(doc, name);
  if (objects.size() != 1) return false;
  const ON_Curve* curve = ON_Curve::Cast(objects[0]->Geometry());
  if (!curve) return false;
  a = curve->PointAtStart();
  b = curve->PointAtEnd();
  return true;
}

// The point is taken at the middle of the edge's parameter domain, which is the length midpoint
// only for evenly parametrized edges such as lines; the first edge within 1e-6 wins.
int EdgeAt(const ON_Brep& brep, const ON_3dPoint& mid) {
  for (int i = 0; i < brep.EdgeCount(); i++) {
    const ON_BrepEdge* e = brep.Edge(i);
    if (e && e->PointAt(e->Domain().Mid()).DistanceTo(mid) < 1e-6) return i;
  }
  return -1;
}

int VertexAt(const ON_Brep& brep, const ON_3dPoint& p) {
  for (int i = 0; i < brep.VertexCount(); i++)
    if (brep.Vertex(i)->Point().DistanceTo(p) < 1e-6) return i;
  return -1;
}

// The normal is sampled at the centre of the face's domain, and the difference must be under 1e-9,
// so n must be a unit vector.
int FaceWithNormal(const ON_Brep& brep, const ON_3dVector& n) {
  for (int i = 0; i < brep.FaceCount(); i++) {
    const ON_BrepFace* f = brep.Face(i);
    const ON_Interval u = f->Domain(0), v = f->Domain(1);
    if ((f->NormalAt(u.Mid(), v.Mid()) - n).Length() < 1e-9) return i;
  }
  return -1;
}

// Example: p = (1,0,0), axis Z, 90 degrees, c at the origin: v = (1,0,0), k x v = (0,1,0), k·v =
// 0, so the result is (0,1,0) up to rounding.
ON_3dPoint Turned(const ON_3dPoint& p, const ON_3dVector& axis, double degrees, const ON_3dPoint& c) {
  const double a = degrees * ON_PI / 180.0;
  const ON_3dVector k = axis.UnitVector();
  const ON_3dVector v = p - c;
  const ON_3dVector r = v * std::cos(a) + ON_CrossProduct(k, v) * std::sin(a) + k * ((k * v) * (1 - std::cos(a)));
  return c + r;
}

std::vector<CRhinoDrawRecord::Kind> Kinds(const CRhinoDrawFrame& f) {
  std::vector<CRhinoDrawRecord::Kind> k;
  for (const CRhinoDrawRecord& r : f.records) k.push_back(r.kind);
  return k;
}

// nth counts down only on records of the wanted kind, so nth = 1 gives the second one; a negative
// nth never matches and yields null.
const CRhinoDrawRecord* FindRecord(const CRhinoDrawFrame& f, CRhinoDrawRecord::Kind kind, int nth) {
  for (const CRhinoDrawRecord& r : f.records)
    if (r.kind == kind && nth-- == 0) return &r;
  return nullptr;
}

double Dist(const ON_3dPoint& a, const ON_3dPoint& b) { return a.DistanceTo(b); }

std::string Str(const ON_3dPoint& p) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "(%.6f, %.6f, %.6f)", p.x, p.y, p.z);
  return buf;
}

// The search resumes past each match, so overlaps are not counted: "aa" occurs once in "aaa".
int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size())) n++;
  return n;
}

}  // namespace efx
