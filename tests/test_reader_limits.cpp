// The guarded reader's limits as a user meets them: the time a read may take
// follows the work in the file (blanks add none), Escape stops the wait, and
// the memory of all the reader's children is one budget.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "damaged_exchange.h"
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
// padded with blanks (padded to 50 MB it spun for 131 s); here 8 MiB of
// blanks, which counted as work would raise the limit to its 120 s ceiling.
// The limit is a base plus an allowance per MiB
// of what is not blank. With no base and the allowance set so that the
// file's non-blank bytes W earn 0.9 s, both are stopped at the limit of
// 1 s (0.9 rounded up): the work sets it, the padding adds none. Escape
// stops the wait at once.
TEST_F(ReaderLimits, TheTimeLimitFollowsTheWorkAndEscapeStopsTheWait) {
  // The program starts with 5 s and 3 s per MiB.
  EXPECT_EQ(kDefaults.cpu_seconds, 5.0);
  EXPECT_EQ(kDefaults.cpu_seconds_per_mib, 3.0);
  const std::string spin = kSpinningBrep;
  const double work = (double)std::count_if(spin.begin(), spin.end(), [](char c) { return !std::isspace((unsigned char)c); });
  RhinoGuardedReaderLimits().cpu_seconds = 0;
  RhinoGuardedReaderLimits().cpu_seconds_per_mib = 0.9 * 1048576.0 / work;
  WriteAll(File("spin.brep"), spin);
  WriteAll(File("padded.brep"), spin + std::string(8 << 20, ' ') + "\n");
  const size_t count = Live().size();
  for (const char* f : {"spin.brep", "padded.brep"}) {
    SCOPED_TRACE(f);
    Host().ClearOutput();
    EXPECT_EQ(Run({("Import " + File(f)).c_str()}), 1);
    EXPECT_TRUE(Contains(Output(), "Cannot import " + File(f) + ": reading it takes longer than the limit of 1 s"))
        << Output();
    EXPECT_EQ(Live().size(), count);
  }
  Host().ClearOutput();
  EXPECT_EQ(Run({"key Esc", ("Import " + File("spin.brep")).c_str()}), 1);
  EXPECT_TRUE(Contains(Output(), "Cannot import " + File("spin.brep") + ": the read was stopped (Escape)"))
      << Output();
  EXPECT_EQ(Live().size(), count);
}

// Sends `sig` to this process's reader programs that are running (state R);
// true when there was one.
bool SignalRunningReaders(int sig) {
  bool sent = false;
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  while (dirent* e = readdir(proc)) {
    const int pid = atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream in("/proc/" + std::string(e->d_name) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
    const char state = stat[close + 2];
    const int parent = atoi(stat.c_str() + close + 4);
    if (stat.substr(open + 1, close - open - 1) == "jcad-reader" && parent == getpid() && state == 'R')
      sent = kill(pid, sig) == 0 || sent;
  }
  closedir(proc);
  return sent;
}

// A reader that crashes in the middle of a read (the spinning BREP, with a
// SIGSEGV sent while it spins) refuses the file with the engine's crash
// message and loses nothing; the next read is served by a fresh reader.
TEST_F(ReaderLimits, AReaderThatCrashesIsReportedAndTheNextReadWorks) {
  RhinoGuardedReaderLimits().cpu_seconds = 60;
  WriteAll(File("spin.brep"), kSpinningBrep);
  AddBox("plate");
  ASSERT_EQ(Run({("Save " + File("plate.jcd")).c_str()}), 0) << Output();
  std::thread crash([] {
    for (int i = 0; i < 500 && !SignalRunningReaders(SIGSEGV); i++) usleep(20000);
  });
  Host().ClearOutput();
  EXPECT_EQ(Run({("Import " + File("spin.brep")).c_str()}), 1);
  crash.join();
  EXPECT_TRUE(Contains(Output(), "Cannot import " + File("spin.brep") + ": the engine's reader crashed on it (SIGSEGV)"))
      << Output();
  EXPECT_EQ(Live().size(), 1u);
  ASSERT_EQ(Run({"New", ("Open " + File("plate.jcd")).c_str()}), 0) << Output();
  EXPECT_EQ(Live().size(), 1u);
}

// The default budget: half the machine's memory or 2 GiB, whichever is
// smaller.
TEST_F(ReaderLimits, TheDefaultBudgetIsHalfTheMemoryAtMostTwoGiB) {
  const double half = (double)sysconf(_SC_PHYS_PAGES) * (double)sysconf(_SC_PAGESIZE) / 2;
  EXPECT_EQ((double)kDefaults.memory_bytes, std::min(half, (double)(2ull << 30)));
}

long ResidentKiB() {
  long pages = 0, resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f) {
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A 67 KB document of 32 damaged blocks peaked at 5.4 GiB: each of four
// readers had its own 2 GiB. Documents of such blocks (each asking for a
// curve of 20 million poles in a few bytes) then took minutes of CPU to
// refuse, one reader's failed try after another. Each block is refused from
// the sizes it declares, before any reader makes anything of it: the
// document of 32 such blocks alone is refused naming the first, and no
// reader grows (its peak, less what it shared with the program at the fork,
// stays under its share of the budget of 256 MiB).
TEST_F(ReaderLimits, ABombDocumentIsRefusedFromItsDeclaredSizes) {
  for (int i = 0; i < 32; i++) AddBox(("plate" + std::to_string(i)).c_str(), ON_3dPoint(i, 0, 0), ON_3dPoint(i + 1, 1, 1));
  ASSERT_EQ(Run({("Save " + File("plates.jcd")).c_str()}), 0) << Output();
  std::ifstream in(File("plates.jcd"), std::ios::binary);
  const std::string plates((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string doc = dfx::WithEveryBrepBlock(plates, dfx::BombBrepBlock());
  ASSERT_EQ(jtest::CountOf(doc, dfx::BombBrepBlock()), 32);
  WriteAll(File("bomb.jcd"), doc);

  RhinoGuardedReaderLimits().memory_bytes = 256ull << 20;
  const long before = ResidentKiB();
  Host().ClearOutput();
  EXPECT_EQ(Run({"New", ("Open " + File("bomb.jcd") + " => failure").c_str()}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "the file is damaged: object 1 (brep \"plate0\" ")) << Output();
  EXPECT_TRUE(Contains(Output(), "its shape data declares 20000000 control points, more than its ")) << Output();
  rusage children;
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
  EXPECT_LT(children.ru_maxrss - before, 64 * 1024)
      << children.ru_maxrss << " KiB at the peak, " << before << " KiB in the program";
}

}  // namespace
