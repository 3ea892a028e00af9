/*
 * Builds the inputs and checks for the attach tests: pick lines naming the control points of an n
 * x n net, the text of a turn report, a test command that queues Escape for a later wait, a dome
 * surface, and plane and sphere meshes. The checks read control points back through
 * gfx::ControlPoint and compare them with positions computed here. ExpectDomeTurn rebuilds the net
 * from Dome(), so its expectations rest on the same control points.
 */
#include "attach_fixtures.h"

#include <cmath>
#include <memory>
#include <string>

#include "grip_fixtures.h"

namespace afx {

std::string AllCvs(const char* name, int n) {
  std::string line = "pick";
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) line += " " + std::string(name) + "/cv:" + std::to_string(i) + "," + std::to_string(j);
  return line;
}

std::string InnerCvs(const char* name, int n) {
  std::string line = "pick";
  // Runs i and j from 1 to n - 2, so n = 4 gives 1,1 1,2 2,1 2,2, and any n of 2 or less gives a
  // bare "pick".
  for (int i = 1; i + 1 < n; i++)
    for (int j = 1; j + 1 < n; j++) line += " " + std::string(name) + "/cv:" + std::to_string(i) + "," + std::to_string(j);
  return line;
}

std::string Report(int j, const char* r, bool escape_hint) {
  // Report(2, "1.000000") gives "Calculating...2 revolution.Current maximam deviation 1.000000
  // Press Esc to cancel\n".
  return "Calculating..." + std::to_string(j) + " revolution.Current maximam deviation " + r +
         (escape_hint ? " Press Esc to cancel\n" : "\n");
}

void ExpectAllAt(const CRhinoObject* owner, double z, int n) {
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      const ON_3dPoint p = gfx::ControlPoint(owner, i, j);
      EXPECT_NEAR(p.z, z, 1e-9) << i << "," << j;
      EXPECT_NEAR(p.x, i, 1e-9);
      EXPECT_NEAR(p.y, j, 1e-9);
    }
}

std::unique_ptr<jtest::TestCommand> EscapeAtPoll(int n) {
  return std::make_unique<jtest::TestCommand>(L"EscapeAtPoll", [n](const CRhinoCommandContext&) {
    // n is captured by value, and the key is queued when the command runs, not when the command is
    // made.
    rhwin::QueueKeyAtWait(VK_ESCAPE, false, n);
    return CRhinoCommand::success;
  });
}

ON_NurbsSurface Dome() {
  ON_NurbsSurface s = gfx::P5();
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 5; j++) s.SetCV(i, j, ON_3dPoint(i, j, 1 - 0.1 * ((i - 2) * (i - 2) + (j - 2) * (j - 2))));
  return s;
}

void ExpectDomeTurn(const CRhinoObject* owner, const DomeMove& move) {
  const ON_NurbsSurface dome = Dome();
  std::unique_ptr<ON_Brep> brep(gfx::BrepOf(dome));
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 5; j++) {
      SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
      ON_3dPoint G;
      dome.GetCV(i, j, G);
      ON_3dPoint expected = G;
      // Only indices 1 to 3 in both directions move; each edge point is expected exactly where it
      // started.
      if (i > 0 && i < 4 && j > 0 && j < 4) {
        ON_COMPONENT_INDEX ci;
        double s = 0, t = 0;
        ON_3dPoint B;
        ASSERT_TRUE(RhinoBrepClosestPoint(*brep, G, &ci, &s, &t, &B));
        // The nearest point must fall inside a face and not on an edge or vertex, so that NormalAt
        // gives the normal there.
        ASSERT_EQ(ci.m_type, ON_COMPONENT_INDEX::brep_face);
        ON_3dVector n = brep->Face(ci.m_index)->NormalAt(s, t);
        ASSERT_TRUE(n.Unitize());
        expected = G + move(G, B, n);
      }
      EXPECT_LT(gfx::ControlPoint(owner, i, j).DistanceTo(expected), 1e-9);
    }
}

ON_Mesh PlaneMesh(double lo, double hi, double z) {
  ON_Mesh m;
  m.SetVertex(0, ON_3dPoint(lo, lo, z));
  m.SetVertex(1, ON_3dPoint(hi, lo, z));
  m.SetVertex(2, ON_3dPoint(hi, hi, z));
  m.SetVertex(3, ON_3dPoint(lo, hi, z));
  // Both triangles run counterclockwise seen from +z and share the diagonal from (hi, lo) to (lo,
  // hi).
  m.SetTriangle(0, 0, 1, 3);
  m.SetTriangle(1, 1, 2, 3);
  return m;
}

ON_Mesh SphereMesh(double r, int rings, int segments, const ON_3dPoint& c) {
  ON_Mesh m;
  auto index = [&](int i, int j) {
    // The south pole is 0 and the north pole is last, at 1 + (rings - 1) * segments. j % segments
    // makes j = segments wrap back to 0, which closes the seam. With rings = 4 and segments = 6
    // there are 20 vertices and 36 triangles.
    return i == 0 ? 0 : i == rings ? 1 + (rings - 1) * segments : 1 + (i - 1) * segments + j % segments;
  };
  m.SetVertex(0, c + ON_3dVector(0, 0, -r));
  for (int i = 1; i < rings; i++) {
    const double phi = -ON_PI / 2 + ON_PI * i / rings;
    for (int j = 0; j < segments; j++) {
      const double th = 2 * ON_PI * j / segments;
      m.SetVertex(index(i, j), c + ON_3dVector(r * cos(phi) * cos(th), r * cos(phi) * sin(th), r * sin(phi)));
    }
  }
  m.SetVertex(index(rings, 0), c + ON_3dVector(0, 0, r));
  int f = 0;
  for (int i = 0; i < rings; i++)
    for (int j = 0; j < segments; j++) {
      const int a = index(i, j), b = index(i, j + 1), cc = index(i + 1, j + 1), d = index(i + 1, j);
      // In the bottom band a and b are both the south pole, and in the top band cc and d are both
      // the north pole, so each quad there becomes one triangle.
      if (i == 0)
        m.SetTriangle(f++, a, cc, d);
      else if (i == rings - 1)
        m.SetTriangle(f++, a, b, d);
      else {
        m.SetTriangle(f++, a, b, cc);
        m.SetTriangle(f++, a, cc, d);
      }
    }
  return m;
}

}  // namespace afx
