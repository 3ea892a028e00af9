// Exported STL files pass a mesh checker as they are: every facet's stored
// normal is the one its winding gives, so the checker fixes no normal.
// The checker is admesh; without it the test is skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "support.h"

namespace {

using jtest::HostTest;

bool HaveAdmesh() { return std::system("command -v admesh >/dev/null 2>&1") == 0; }

// The checker's report for the file; the checks named by options, or all.
std::string Admesh(const std::string& options, const std::string& file) {
  std::string out;
  const std::string command = "admesh " + options + " '" + file + "' 2>&1";
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The figure of a report line ("Normals fixed  :  3"); -1 when missing.
int Figure(const std::string& report, const std::string& what) {
  std::smatch m;
  if (!std::regex_search(report, m, std::regex(what + R"(\s*:\s*(\d+))"))) return -1;
  return std::stoi(m[1]);
}

class StlCheck : public HostTest {
 protected:
  std::string File(const std::string& name) const { return PublicDir() + "/" + name; }
  std::string Example(const char* name) const { return std::string(JCAD_SOURCE_DIR) + "/examples/" + name; }
};

TEST_F(StlCheck, TheCheckerFixesNoNormal) {
  if (!HaveAdmesh()) GTEST_SKIP() << "admesh is not installed";
  // Closed solids: the checker's whole run (joins, holes, directions,
  // normals) changes nothing.
  AddBox("box", ON_3dPoint(0, 0, 0), ON_3dPoint(1, 2, 3));
  AddSphere("ball", ON_3dPoint(5, 0, 0), 1.0);
  AddCylinder("pin", ON_Plane(ON_3dPoint(-4, 0, 0), ON_3dVector(1, 1, 1)), 0.4, 3.0, true);
  ASSERT_EQ(Run({("Export " + File("solids.stl")).c_str()}), 0) << Output();
  ASSERT_EQ(Run({("Open " + Example("ring_stones.jcd")).c_str(), ("Export " + File("stones.stl")).c_str()}), 0)
      << Output();
  for (const char* file : {"solids.stl", "stones.stl"}) {
    SCOPED_TRACE(file);
    const std::string report = Admesh("", File(file));
    EXPECT_EQ(Figure(report, "Normals fixed"), 0) << report;
    EXPECT_EQ(Figure(report, "Facets reversed"), 0) << report;
    EXPECT_EQ(Figure(report, "Degenerate facets"), 0) << report;
  }
  // The example ring holds an open ground plate, whose hole a full run
  // would fill: there the stored normals and their directions are checked.
  ASSERT_EQ(Run({("Open " + Example("ring.jcd")).c_str(), ("Export " + File("ring.stl")).c_str()}), 0) << Output();
  const std::string report = Admesh("--exact --normal-directions --normal-values", File("ring.stl"));
  EXPECT_EQ(Figure(report, "Normals fixed"), 0) << report;
  EXPECT_EQ(Figure(report, "Facets reversed"), 0) << report;
}

}  // namespace
