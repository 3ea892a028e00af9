// The guarded reader's limits as a user meets them: the time a read may take
// follows the work in the file (blanks add none), Escape stops the wait, and
// the memory of all the reader's children is one budget.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "rhino_guarded_read.h"
#include "support.h"

namespace {

using jtest::HostTest;
using jtest::WriteAll;

// A text BREP whose 2-D curve count (2147483647) sets the engine's reader
// spinning over a file that holds none.
const char kSpinningBrep[] =
    "DBRep_DrawableShape\n\nCASCADE Topology V3, (c) Open Cascade\nLocations 0\nCurve2ds 2147483647\nCurves 1\n"
    "2 0 0 0 0 0 1 1 0 0 0 1 0 3\nPolygon3D 0\nPolygonOnTriangulations 0\nSurfaces 0\nTriangulations 0\n\n"
    "TShapes 1\nVe\n1e-07\n3 0 0\n0 0\n\n0101101\n*\n+1 0\n";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The limits the program starts with.
const RhinoReaderLimits kDefaults = RhinoGuardedReaderLimits();

class ReaderLimits : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    m_saved = RhinoGuardedReaderLimits();
    RhinoGuardedReaderLimits() = kDefaults;
  }
  void TearDown() override {
    RhinoGuardedReaderLimits() = m_saved;
    rhwin::ClearQueuedKeys();
    HostTest::TearDown();
  }
  std::string File(const std::string& name) const { return PublicDir() + "/" + name; }
  RhinoReaderLimits m_saved;
};

// A BREP with "Curve2ds 2147483647" spun for 30 s of CPU, and the same file
// padded to 50 MB for 131 s: the limit is 5 s plus 3 s per MiB of what is
// not blank, here 5 + 3 x 240 / 1048576 rounded up to 6 s, padded or not;
// Escape stops the wait at once.
TEST_F(ReaderLimits, TheTimeLimitFollowsTheWorkAndEscapeStopsTheWait) {
  WriteAll(File("spin.brep"), kSpinningBrep);
  WriteAll(File("padded.brep"), kSpinningBrep + std::string(50 << 20, ' ') + "\n");
  const size_t count = Live().size();
  for (const char* f : {"spin.brep", "padded.brep"}) {
    SCOPED_TRACE(f);
    Host().ClearOutput();
    EXPECT_EQ(Run({("Import " + File(f)).c_str()}), 1);
    EXPECT_TRUE(Contains(Output(), "Cannot import " + File(f) + ": reading it takes longer than the limit of 6 s"))
        << Output();
    EXPECT_EQ(Live().size(), count);
  }
  Host().ClearOutput();
  EXPECT_EQ(Run({"key Esc", ("Import " + File("spin.brep")).c_str()}), 1);
  EXPECT_TRUE(Contains(Output(), "Cannot import " + File("spin.brep") + ": the read was stopped (Escape)"))
      << Output();
  EXPECT_EQ(Live().size(), count);
}

// The default budget: half the machine's memory or 2 GiB, whichever is
// smaller.
TEST_F(ReaderLimits, TheDefaultBudgetIsHalfTheMemoryAtMostTwoGiB) {
  const double half = (double)sysconf(_SC_PHYS_PAGES) * (double)sysconf(_SC_PAGESIZE) / 2;
  EXPECT_EQ((double)kDefaults.memory_bytes, std::min(half, (double)(2ull << 30)));
}

}  // namespace
