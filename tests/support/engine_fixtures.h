// Small fixtures for the transform commands: bases (plane, box polysurface,
// cylinder and sphere surfaces), named line objects, component lookups and
// expected positions worked out with a plain rotation formula.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "rhinoSdk.h"

namespace efx {

// A host with the built plug-ins over an empty document, English texts.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override { RhinoApp().SetLanguageId(1033); }
  // A new host and an empty document.
  virtual void Fresh();

  CRhinoDoc& Doc() { return host->Doc(); }
  // Runs script lines, by default with nothing selected first.
  int Run(const std::vector<std::string>& lines, bool clear_selection = true);
  // Runs the command line followed by its answers, with nothing selected first.
  int RunWith(const std::string& command, const std::vector<std::string>& answers);
  std::string Out() const { return host->Output(); }

  // Answers to the command's prompts and the result the command must end with.
  struct ResultCase {
    std::vector<std::string> answers;
    CRhinoCommand::result expected;
  };
  // Runs the command line with each case's answers in turn and checks the result.
  void ExpectResults(const std::string& command, const std::vector<ResultCase>& cases);

  // The plane base "base": PlaneBrep(10).
  void AddPlane();
  // The live line of that name runs from a to b.
  void ExpectLine(const wchar_t* name, const ON_3dPoint& a, const ON_3dPoint& b, double tol = 1e-7);

  std::unique_ptr<JHost> host;
};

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

// A recorded preview frame: the kinds of its records in order, and the nth
// record of one kind (null when there is none).
std::vector<CRhinoDrawRecord::Kind> Kinds(const CRhinoDrawFrame& f);
const CRhinoDrawRecord* FindRecord(const CRhinoDrawFrame& f, CRhinoDrawRecord::Kind kind, int nth = 0);

// Point and record helpers.
double Dist(const ON_3dPoint& a, const ON_3dPoint& b);
std::string Str(const ON_3dPoint& p);
int CountOf(const std::string& text, const std::string& what);

}  // namespace efx
