// Test harness: a host with the built plug-ins, named fixture objects, script
// runs, and commands defined inside a test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host.h"

namespace jtest {

// A command made in a test from a function; registered while it lives.
class TestCommand : public CRhinoCommand {
 public:
  using Body = std::function<CRhinoCommand::result(const CRhinoCommandContext&)>;
  TestCommand(const wchar_t* english, Body body, const wchar_t* local = nullptr);
  ON_UUID CommandUUID() override { return m_id; }
  const wchar_t* EnglishCommandName() override { return m_english; }
  const wchar_t* LocalCommandName() const override { return m_local; }
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override { return m_body(context); }

 private:
  ON_wString m_english, m_local;
  ON_UUID m_id;
  Body m_body;
};

// Geometry of the fixtures (owned by the caller).
ON_Brep* MakePlaneBrep(const ON_Plane& plane, ON_Interval x, ON_Interval y);
ON_Brep* MakeBoxBrep(const ON_3dPoint& min, const ON_3dPoint& max);
// Closed cylinder (capped) or its wall alone, axis along the plane's normal.
ON_Brep* MakeCylinderBrep(const ON_Plane& base, double radius, double height, bool capped);
ON_Brep* MakeSphereBrep(const ON_3dPoint& center, double radius);

// Splits text into lines at '\n'.
std::vector<std::string> Lines(const std::string& text);

// Whole files as bytes, and a document file's text with its checksum line
// recomputed (for bodies edited on purpose).
std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& text);
std::string Resealed(const std::string& file_text);
// How often `what` stands in `text` (not overlapping).
int CountOf(const std::string& text, const std::string& what);

// A whole file's bytes (empty when it cannot be read), and a file written
// with exactly these bytes.
std::string FileBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// Where the whole line through p along dir meets the brep, in order along dir.
std::vector<ON_3dPoint> LineHits(const ON_Brep& brep, const ON_3dPoint& p, const ON_3dVector& dir);

// A fresh host with the plug-ins of the build loaded, English language, the
// C runtime's generator at its start, real time and clock, and the public
// folder in a fresh temporary folder.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  JHost& Host() { return *m_host; }
  CRhinoDoc& Doc() { return m_host->Doc(); }
  // Runs script lines through the host; returns its exit code.
  int Run(const std::vector<std::string>& lines);
  int Run(std::initializer_list<const char*> lines);
  int RunText(const std::string& text) { return Run(Lines(text)); }
  std::string Output() const { return m_host->Output(); }
  // Every preview frame shown since the test began.
  const std::vector<CRhinoDrawFrame>& Frames() const { return m_host->Frames(); }
  CRhinoCommand::result LastResult() const { return m_host->LastResult(); }
  std::string PublicDir() const { return m_public_dir; }

  // Named fixture objects (the name is what scripts pick).
  CRhinoObject* AddNamed(const char* name, const ON_Geometry& g, int layer = -1);
  CRhinoObject* AddPlane(const char* name, const ON_Plane& plane = ON_Plane::World_xy, ON_Interval x = {-5, 5},
                         ON_Interval y = {-5, 5});
  CRhinoObject* AddBox(const char* name, const ON_3dPoint& min = {0, 0, 0}, const ON_3dPoint& max = {10, 10, 10});
  CRhinoObject* AddCylinder(const char* name, const ON_Plane& base = ON_Plane::World_xy, double radius = 5,
                            double height = 10, bool capped = false);
  CRhinoObject* AddSphere(const char* name, const ON_3dPoint& center = {0, 0, 0}, double radius = 5);
  // A circle in its NURBS form (the platform's rational 9-point circle).
  CRhinoObject* AddCircle(const char* name, const ON_3dPoint& center, double radius,
                          const ON_3dVector& normal = ON_3dVector(0, 0, 1));
  CRhinoObject* AddLine(const char* name, const ON_3dPoint& from, const ON_3dPoint& to);
  CRhinoObject* AddPoint(const char* name, const ON_3dPoint& p);
  // Imports tests/support/<file> with the Import command and names what it
  // added `name`; the one object added (null, with a failed check, unless
  // exactly one came).
  CRhinoObject* ImportNamed(const char* file, const char* name);
  // Opens the document tests/support/<file> (in place of the test's own)
  // and names its one object `name`, as ImportNamed does.
  CRhinoObject* OpenNamed(const char* file, const char* name);
  // Names `name` the one object of `objects` (what came from `file`); null,
  // with a failed check, unless there is exactly one.
  CRhinoObject* NameTheOne(const std::vector<CRhinoObject*>& objects, const char* file, const char* name);

  // Live (not deleted) objects, and the one live object of a name (null if
  // none or several).
  std::vector<CRhinoObject*> Live() const;
  // The live brep objects in document order.
  std::vector<const CRhinoObject*> LiveBreps() const;
  CRhinoObject* Named(const char* name) const;
  // The live breps without a name: what commands added next to the named
  // fixtures. OneAddedSolid expects exactly one, a valid closed solid.
  std::vector<const ON_Brep*> AddedBreps() const;
  // The live curves without a name, in document order.
  std::vector<const ON_Curve*> AddedCurves() const;
  // Deletes every live object without a name (what commands added).
  void DeleteAdded();
  const ON_Brep* OneAddedSolid() const;

  std::unique_ptr<JHost> m_host;
  std::string m_public_dir;
};

}  // namespace jtest
