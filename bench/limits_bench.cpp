// What the biggest sound inputs of the benchmarks use of the limits that can
// end a command's work, each counted as the limit counts it: the reader's CPU
// time of one request (opening the example ring with N stones and their seat
// cutters, read once to start the readers and then measured) and the most a
// reader's address space reaches above an idle reader's, beside a reader's
// share of the memory budget, the mesher's
// CPU time of one object (an STL export of the band, of the plate and of one
// cutter alone, and of the whole document) and the pull's CPU time (the
// closed iso round sketherk_bench's ring band moved off it, and a circle
// over a sphere of radius 5, each pulled onto the face) and the weighing
// measure's CPU time of one body (the band of the solitaire with its seat
// cut, the slowest body of the documents weighed). Each figure is the
// largest of --repeats runs, printed beside its limit with their share
// (target: at most 0.05, each limit twenty times what sound input needs or
// more, so that a busy machine's slower CPU never reaches it).
//
//   limits_bench [--stones N] [--repeats R] [--work DIR]
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "band_fixtures.h"
#include "bench_timing.h"
#include "fileio/guarded_reader.h"
#include "host.h"
#include "main_road_setup.h"
#include "rhino_brep_measure.h"
#include "rhino_brepops_pull.h"

namespace {

constexpr bench::Stop Die{"limits_bench", bench::Say::out};

// The limits as the layer sets them: an object's meshing in an export
// (fileio_exchange.cpp) and one pull (curve_ops.cpp), in CPU seconds.
constexpr double kMeshLimit = 60.0, kPullLimit = 20.0;

// CPU seconds of the children this process has waited for.
double ReapedChildrenCpu() {
  rusage u;
  getrusage(RUSAGE_CHILDREN, &u);
  return (double)u.ru_utime.tv_sec + 1e-6 * (double)u.ru_utime.tv_usec + (double)u.ru_stime.tv_sec +
         1e-6 * (double)u.ru_stime.tv_usec;
}

// A running child of this process (a reader program): its CPU seconds and
// its address space now and at its peak, in bytes.
struct Child {
  double cpu = 0;
  double size = 0, peak = 0;
};

// Each running child of this process, by pid.
std::map<int, Child> RunningChildren() {
  std::map<int, Child> out;
  const double tick = (double)sysconf(_SC_CLK_TCK);
  DIR* proc = opendir("/proc");
  if (!proc) return out;
  while (dirent* e = readdir(proc)) {
    const int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    const std::string dir = "/proc/" + std::to_string(pid);
    FILE* f = std::fopen((dir + "/stat").c_str(), "r");
    if (!f) continue;
    char line[4096];
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // Fields after the command's closing parenthesis: state, ppid, ... utime (14), stime (15).
    const char* p = std::strrchr(line, ')');
    if (!p) continue;
    char state = 0;
    int ppid = 0;
    unsigned long long utime = 0, stime = 0;
    // pgrp, session, tty, tpgid, flags and four fault counts lie between.
    if (std::sscanf(p + 2, "%c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &state, &ppid, &utime, &stime) != 4)
      continue;
    if (ppid != getpid()) continue;
    Child c;
    c.cpu = (double)(utime + stime) / tick;
    if (FILE* st = std::fopen((dir + "/status").c_str(), "r")) {
      char row[256];
      double kb = 0;
      while (std::fgets(row, sizeof row, st)) {
        if (std::sscanf(row, "VmPeak: %lf", &kb) == 1) c.peak = kb * 1024;
        if (std::sscanf(row, "VmSize: %lf", &kb) == 1) c.size = kb * 1024;
      }
      std::fclose(st);
    }
    out[pid] = c;
  }
  closedir(proc);
  return out;
}

void Row(const char* limit, const char* counts, double value, const char* input, double used) {
  std::printf("  %-22s %-28s %8.1f s  %-42s %9.3f s  %8.5f\n", limit, counts, value, input, used, used / value);
}

}  // namespace

const char* const kUsage =
    "usage: limits_bench [--stones N] [--repeats R] [--work DIR]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  const bench::RunOptions options = bench::ParseRunOptions(argc, argv, 3, "/tmp/limits_bench");
  int stones = 768;
  for (int a = 1; a + 1 < argc; a += 2)
    if (!std::strcmp(argv[a], "--stones")) stones = std::max(1, std::atoi(argv[a + 1]));
  if (!bench::MakeWorkFolder(options.work)) Die("cannot make " + options.work);
  const std::string doc_path = options.work + "/stones.jcd";

  JHost host;
  if (host.LoadPlugins(JCAD_BUILD_DIR "/plugins") <= 0) Die("no plug-ins");
  std::string err;
  if (!host.Open(JCAD_SOURCE_DIR "/examples/ring.jcd", &err)) Die(err);
  std::vector<std::string> lines = bench::road::LayStonesLines(stones);
  for (const std::string& l : bench::road::SeatCutterLines()) lines.push_back(l);
  if (host.RunScript(lines) != 0) Die("the stones could not be laid:\n" + host.Output());
  if (!host.Save(doc_path, &err)) Die(err);
  // The document's reads get the reader's plan for its brep blocks' bytes.
  std::string doc_text;
  if (!RhinoReadRegularFile(doc_path, doc_text, &err)) Die(err);
  size_t block_bytes = 0;
  for (size_t pos = doc_text.find("\nbrep "); pos != std::string::npos; pos = doc_text.find("\nbrep ", pos + 1))
    block_bytes += std::stoul(doc_text.substr(pos + 6, doc_text.find('\n', pos + 1) - pos - 6));

  // Reads: the largest CPU time one reader program spent on one Open's request.
  // Its memory: the most a reader's address space reached above an idle
  // reader's (one started by the example ring's Open), beside its share of
  // the memory budget. The first Open starts the readers it needs; the CPU
  // time counts the later ones.
  double base = 0;
  for (const auto& [pid, c] : RunningChildren()) base = base > 0 ? std::min(base, c.size) : c.size;
  if (!(base > 0)) Die("no reader program ran for the example ring");
  double read = 0, read_memory = 0;
  size_t readers = 0;
  for (int r = 0; r <= options.repeats; r++) {
    const std::map<int, Child> before = RunningChildren();
    if (!host.Open(doc_path, &err)) Die(err);
    const std::map<int, Child> after = RunningChildren();
    readers = std::max(readers, after.size());
    for (const auto& [pid, now] : after) {
      read_memory = std::max(read_memory, now.peak - base);
      const auto was = before.find(pid);
      if (r > 0 && was != before.end()) read = std::max(read, now.cpu - was->second.cpu);
    }
  }
  if (readers == 0) Die("no reader program ran");
  const double memory_share = (double)RhinoGuardedReaderLimits().memory_bytes / (double)readers;
  const double read_limit = guarded::ReaderPlan(block_bytes).cpu_seconds;

  // Meshing: one object alone (the band, the plate, a cutter), and the whole document.
  CRhinoDoc& doc = host.Doc();
  std::vector<CRhinoObject*> breps;
  CRhinoObjectIterator it(doc);
  for (CRhinoObject* o = it.First(); o; o = it.Next())
    if (o->ObjectType() == ON::brep_object) breps.push_back(o);
  if (breps.size() < 3) Die("the document holds fewer than three breps");
  double mesh_one = 0, mesh_all = 0;
  for (int r = 0; r < options.repeats; r++) {
    // The example's band and plate first, then the stones' cutters.
    for (CRhinoObject* o : {breps[0], breps[1], breps.back()}) {
      doc.UnselectAll();
      o->Select(true);
      const double c0 = ReapedChildrenCpu();
      if (!host.Export(options.work + "/one.stl", true, &err)) Die(err);
      mesh_one = std::max(mesh_one, ReapedChildrenCpu() - c0);
    }
    doc.UnselectAll();
    const double c0 = ReapedChildrenCpu();
    if (!host.Export(options.work + "/all.stl", false, &err)) Die(err);
    mesh_all = std::max(mesh_all, ReapedChildrenCpu() - c0);
  }

  // Pulls (the layer's call, a child each): the closed iso round sketherk_bench's
  // ring band, 2 % out from the band's axis, onto the band; a circle of radius
  // 5.5 at z = 1 onto a sphere of radius 5.
  const ON_NurbsSurface band_surface = bfx::PeriodicBand(12, 9.4, 1.5);
  ON_NurbsCurve iso(3, false, 4, 15);
  for (int i = 0; i < 17; i++) iso.m_knot[i] = i - 2.0;
  for (int i = 0; i < 15; i++) {
    ON_3dPoint p;
    band_surface.GetCV(i, 0, p);
    iso.SetCV(i, ON_3dPoint(1.02 * p.x, 0, 1.02 * p.z));
  }
  std::unique_ptr<ON_Brep> band(band_surface.BrepForm());
  std::unique_ptr<ON_Brep> sphere(ON_BrepSphere(ON_Sphere(ON_3dPoint(0, 0, 0), 5.0)));
  if (!band || !sphere) Die("the pulls' faces cannot be made");
  const ON_ArcCurve circle(ON_Circle(ON_Plane(ON_3dPoint(0, 0, 1), ON_3dVector(0, 0, 1)), 5.5));
  double pull = 0;
  for (int r = 0; r < options.repeats; r++)
    for (const auto& [curve, face] : {std::pair<const ON_Curve*, const ON_BrepFace*>{&iso, band->Face(0)},
                                      std::pair<const ON_Curve*, const ON_BrepFace*>{&circle, sphere->Face(0)}}) {
      ON_SimpleArray<ON_Curve*> pieces;
      std::string why;
      const double c0 = ReapedChildrenCpu();
      if (RhinoPullCurveToFaceWhy(curve, face, 0.001, pieces, &why) != RhinoPullOutcome::pulled)
        Die("a pull failed: " + why);
      pull = std::max(pull, ReapedChildrenCpu() - c0);
      for (int i = 0; i < pieces.Count(); i++) delete pieces[i];
    }

  // A weighing's measure (a child each): the solitaire's band, its last brep.
  double measure = 0;
  {
    JHost solitaire;
    if (!solitaire.Open(JCAD_SOURCE_DIR "/tests/support/solitaire-with-its-seat-cut.jcd", &err)) Die(err);
    const ON_Brep* band_body = nullptr;
    CRhinoObjectIterator bodies(solitaire.Doc());
    for (CRhinoObject* o = bodies.First(); o; o = bodies.Next())
      if (const ON_Brep* b = ON_Brep::Cast(o->Geometry())) band_body = b;
    if (!band_body) Die("the solitaire holds no brep");
    for (int r = 0; r < options.repeats; r++) {
      const double c0 = ReapedChildrenCpu();
      bool measured = false;
      RhinoMeasureBreps({band_body}, 1e-6, [&](size_t, const RhinoBrepMeasure& m) {
        measured = m.outcome == RhinoMeasured::measured && m.volume_ok;
        return true;
      });
      if (!measured) Die("the solitaire's band was not measured");
      measure = std::max(measure, ReapedChildrenCpu() - c0);
    }
  }

  std::printf("Limits that can end a command's work, and the most of each that the biggest sound inputs use\n");
  std::printf("(%d stones and their cutters on the example ring; largest of %d runs):\n", stones, options.repeats);
  std::printf("  %-22s %-28s %10s  %-42s %11s  %8s\n", "limit", "counts", "value", "input", "uses", "share");
  Row("reader, one request", "the reader's CPU time", read_limit,
      (std::to_string(stones) + "-stone document, Open (" + std::to_string(breps.size()) + " breps)").c_str(), read);
  std::printf("  %-22s %-28s %6.0f MiB  %-42s %7.1f MiB  %8.5f\n", "reader memory, one", "its address space, added",
              memory_share / 1048576.0, ("the same, one of " + std::to_string(readers) + " readers").c_str(),
              read_memory / 1048576.0, read_memory / memory_share);
  Row("mesher, one object", "the child's CPU time", kMeshLimit, "STL export of one: band, plate, a cutter",
      mesh_one);
  Row("pull, one curve", "the child's CPU time", kPullLimit, "a ring band's iso, a circle onto a sphere", pull);
  Row("weighing, one body", "the child's CPU time", kRhinoMeasureCpuSeconds, "the solitaire's band, cut by its seat",
      measure);
  std::printf("  (the whole document's STL export: %.3f s of CPU in its children, every object with its own limit)\n",
              mesh_all);
  return 0;
}
