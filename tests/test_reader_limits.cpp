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

std::string Base64(const std::string& in) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t n = (uint32_t)(unsigned char)in[i] << 16;
    if (i + 1 < in.size()) n |= (uint32_t)(unsigned char)in[i + 1] << 8;
    if (i + 2 < in.size()) n |= (uint32_t)(unsigned char)in[i + 2];
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < in.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

// A brep block in the engine's binary form that asks for a curve of 20
// million poles (480 MB of points, each set to zero as it is made) and ends
// there.
std::string BombBlock() {
  std::string bytes = "\nOpen CASCADE Topology V4, (c) Open Cascade\nLocations 0\nCurve2ds 0\nCurves 1\n";
  bytes += std::string("\x07\x00\x00\x00\x03", 5);  // a B-spline, not rational, not periodic, degree 3
  const int32_t poles = 20000000, knots = 2;
  bytes.append((const char*)&poles, 4);
  bytes.append((const char*)&knots, 4);
  return "OCCT-BIN-BREP 1\n" + Base64(bytes) + "\n";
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
// readers had its own 2 GiB. With a budget of 256 MiB for all of them, a
// document of 32 blocks that each ask for 480 MB is refused naming the
// budget, and no reader grows past it (its peak, less what it shared with
// the program at the fork).
TEST_F(ReaderLimits, ABombDocumentIsRefusedWithinTheOneBudget) {
  for (int i = 0; i < 32; i++) AddBox(("plate" + std::to_string(i)).c_str(), ON_3dPoint(i, 0, 0), ON_3dPoint(i + 1, 1, 1));
  ASSERT_EQ(Run({("Save " + File("plates.jcd")).c_str()}), 0) << Output();
  std::ifstream in(File("plates.jcd"), std::ios::binary);
  std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string bomb = BombBlock();
  int blocks = 0;
  for (size_t at = doc.find("\nbrep "); at != std::string::npos; at = doc.find("\nbrep ", at + 1)) {
    const size_t line_end = doc.find('\n', at + 1);
    const size_t length = std::stoul(doc.substr(at + 6, line_end - at - 6));
    doc.replace(at + 1, line_end - at + length, "brep " + std::to_string(bomb.size()) + "\n" + bomb);
    blocks++;
  }
  ASSERT_EQ(blocks, 32);
  // The last line: the FNV-1a 64 checksum of everything above it.
  const size_t sum = doc.rfind("checksum ");
  ASSERT_NE(sum, std::string::npos);
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < sum; i++) h = (h ^ (unsigned char)doc[i]) * 0x100000001b3ull;
  char line[64];
  snprintf(line, sizeof line, "checksum %016llx\n", (unsigned long long)h);
  doc.replace(sum, std::string::npos, line);
  WriteAll(File("bomb.jcd"), doc);

  RhinoGuardedReaderLimits().memory_bytes = 256ull << 20;
  const long before = ResidentKiB();
  Host().ClearOutput();
  EXPECT_EQ(Run({"New", ("Open " + File("bomb.jcd") + " => failure").c_str()}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "budget of 256 MiB")) << Output();
  // Each of the readers that ran side by side kept to its share.
  long share_mib = 256;
  const size_t at = Output().find("its share (");
  if (at != std::string::npos) share_mib = std::stol(Output().substr(at + 11));
  rusage children;
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
  EXPECT_LT(children.ru_maxrss - before, share_mib * 1024)
      << children.ru_maxrss << " KiB at the peak, " << before << " KiB in the program";
}

}  // namespace
