// Cost of reading a document's shapes through the guarded reader.
//
// Builds the example ring with N stones and their seat cutters (N = 48 by
// default; the stones evenly round the top of the band), saves it, then
// reads its brep blocks two ways, each the median of several repeats:
//   unguarded  the engine's binary reader and the layer's tables, in this
//              process (how documents were read before the guard);
//   guarded    the same shapes through the guarded reader (child process:
//              read, check, hand back; here: read back and tables).
// and the whole Open of the document. Prints the figures and the ratio.
// Usage: guarded_read_bench [--stones N] [--repeats R] [--plugins DIR]
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "brep/occt_bridge.h"
#include "brep/shape_checks.h"
#include "fileio/guarded_reader.h"
#include "host.h"

namespace {

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

[[noreturn]] void Die(const std::string& what) {
  fprintf(stderr, "guarded_read: %s\n", what.c_str());
  exit(1);
}

std::string Num(double v) {
  char buf[64];
  snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

std::vector<std::string> BrepBlocks(const std::string& doc) {
  std::vector<std::string> out;
  for (size_t pos = doc.find("\nbrep "); pos != std::string::npos; pos = doc.find("\nbrep ", pos + 1)) {
    const size_t eol = doc.find('\n', pos + 1);
    out.push_back(doc.substr(eol + 1, std::stoul(doc.substr(pos + 6, eol - pos - 6))));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int stones = 48, repeats = 7;
  std::string plugins = JCAD_BUILD_DIR "/plugins";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--stones")) stones = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--repeats")) repeats = std::max(1, atoi(argv[i + 1]));
    else if (!strcmp(argv[i], "--plugins")) plugins = argv[i + 1];
  }
  JHost host;
  if (host.LoadPlugins(plugins) <= 0) Die("no plug-ins in " + plugins);
  std::string err;
  if (!host.Open(JCAD_SOURCE_DIR "/examples/ring.jcd", &err)) Die(err);
  const double radius = 9.5, height = 1.4;
  const double diameter = std::min(1.5, 0.8 * 2 * M_PI * radius / stones);
  std::vector<std::string> lines = {"SelNone", "Gifiamerk => nothing", "pick ring", Num(diameter)};
  for (int i = 0; i < stones; i++) {
    const double a = 2 * M_PI * (i + 0.5) / stones;
    lines.push_back(Num(radius * std::cos(a)) + "," + Num(radius * std::sin(a)) + "," + Num(height));
  }
  lines.insert(lines.end(), {"Esc", "Esc", "SelAll", "Thogialuth", "pick ring", "Enter", "SelNone"});
  if (host.RunScript(lines) != 0) Die("the stones could not be laid:\n" + host.Output());
  char dir[] = "/tmp/guarded_read_bench.XXXXXX";
  if (!mkdtemp(dir)) Die("no temporary folder");
  const std::string path = std::string(dir) + "/stones.jcd";
  if (!host.Save(path, &err)) Die(err);
  std::string doc;
  if (!RhinoReadRegularFile(path, doc, &err)) Die(err);
  const std::vector<std::string> blocks = BrepBlocks(doc);

  std::vector<double> unguarded, guarded, open, checks, empty;
  for (int r = 0; r < repeats; r++) {
    double t0 = Now();
    for (const std::string& text : blocks) {
      std::string bytes;
      TopoDS_Shape s;
      if (!occt_bridge::DecodeShapeText(text, bytes) || !occt_bridge::ReadShapeBytes(bytes, s)) Die("unreadable");
      std::unique_ptr<ON_Brep> b(occt_bridge::NewBrep(s));
      if (!b) Die("no brep");
      if (getenv("BOXES")) { ON_BoundingBox bb; b->GetBoundingBox(bb); }
    }
    unguarded.push_back(Now() - t0);
    t0 = Now();
    for (const std::string& text : blocks) {
      std::string bytes, why;
      TopoDS_Shape s;
      if (!occt_bridge::DecodeShapeText(text, bytes) || !occt_bridge::ReadShapeBytes(bytes, s)) Die("unreadable");
      if (!occt_bridge::ShapeIsSound(s, true, &why)) Die("unsound: " + why);
    }
    checks.push_back(Now() - t0);
    t0 = Now();
    guarded::Run(
        1, 0, [](size_t, std::string& o) { o = "x"; return true; },
        [](size_t, bool, std::string&) { return true; }, false);
    empty.push_back(Now() - t0);
    t0 = Now();
    for (const RhinoCheckedBrep& c : RhinoReadBrepsGuarded(blocks, false)) {
      if (!c.brep) Die("refused: " + c.why);
      if (getenv("BOXES")) { ON_BoundingBox bb; c.brep->GetBoundingBox(bb); }
    }
    guarded.push_back(Now() - t0);
    t0 = Now();
    CRhinoDoc fresh;
    if (!RhinoReadDocument(fresh, path, &err)) Die(err);
    open.push_back(Now() - t0);
  }
  if (getenv("GUARDED_READ_KEEP")) printf("kept %s\n", path.c_str());
  else unlink(path.c_str()), rmdir(dir);
  const double u = Median(unguarded), g = Median(guarded);
  printf("document: %d stones, %zu breps, %zu bytes\n", stones, blocks.size(), doc.size());
  printf("unguarded read of the shapes: %8.1f ms\n", 1e3 * u);
  printf("guarded read of the shapes:   %8.1f ms\n", 1e3 * g);
  printf("(reading and checking them:   %8.1f ms in one process)\n", 1e3 * Median(checks));
  printf("(an empty guarded run:        %8.1f ms)\n", 1e3 * Median(empty));
  printf("ratio guarded / unguarded:    %8.2f\n", g / u);
  printf("whole Open of the document:   %8.1f ms\n", 1e3 * Median(open));
  return 0;
}
