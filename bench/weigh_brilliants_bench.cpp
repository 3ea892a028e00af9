// Weighing, timed: Naboper on 48 round brilliants through the host, beside
// the raw engine doing the work the weighing cannot do without (the
// validity check and the volume of the same 48 solids), in one run. The
// medians of several repeats are printed with their ratio.
//
//   weigh_brilliants_bench [--count 48] [--repeats 5] [--work DIR]
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>

#include "bench_timing.h"
#include "host.h"
#include "kit/stones/stone_models.h"

namespace {

using bench::Median;
using bench::TimeMs;

}  // namespace

const char* const kUsage =
    "usage: weigh_brilliants_bench [--count N (48)] [--repeats N (5)] [--work DIR]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  int count = 48, repeats = 5;
  std::string work = "/tmp";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--count")) count = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--repeats")) repeats = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--work")) work = argv[i + 1];
  }
  if (count < 1 || repeats < 1) {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  if (!bench::MakeWorkFolder(work)) {
    std::fprintf(stderr, "weigh_brilliants_bench: cannot make %s\n", work.c_str());
    return 1;
  }

  // The stones (the suite's brilliant model, 1 to 1.95 mm), written once as
  // one engine file: the host imports it, the raw side reads it back.
  const std::string file = work + "/weigh_brilliants_" + std::to_string(getpid()) + ".brep";
  {
    JHost maker;
    for (int i = 0; i < count; i++) {
      std::unique_ptr<ON_Brep> stone(kit::RoundBrilliantModel(maker.Doc().AbsoluteTolerance()));
      if (!stone) {
        std::fprintf(stderr, "no brilliant model\n");
        return 1;
      }
      const double d = 1.0 + 0.05 * (i % 20);
      stone->Transform(ON_Xform::TranslationTransformation(8.0 * (i % 8), 8.0 * (i / 8), 0) *
                       ON_Xform::ScaleTransformation(ON_3dPoint::Origin, d));
      maker.Doc().AddBrepObject(*stone);
    }
    std::string err;
    if (!maker.Export(file, false, &err)) {
      std::fprintf(stderr, "export %s: %s\n", file.c_str(), err.c_str());
      return 1;
    }
  }

  std::vector<double> ours, raw;
  std::string total;
  for (int rep = 0; rep < repeats; rep++) {
    // Ours: the command as a user runs it on freshly imported stones.
    JHost host;
    host.LoadPlugins(JCAD_PLUGIN_DIR);
    std::string err;
    if (!host.Import(file, &err)) {
      std::fprintf(stderr, "import %s: %s\n", file.c_str(), err.c_str());
      return 1;
    }
    host.ClearOutput();
    int rc = 0;
    ours.push_back(TimeMs([&] { rc = host.RunScript({"SelAll", "Naboper"}); }));
    if (rc != 0) {
      std::fprintf(stderr, "Naboper failed:\n%s\n", host.Output().c_str());
      return 1;
    }
    const std::string out = host.Output();
    const size_t at = out.find("Total weight:");
    total = at == std::string::npos ? "(no total)" : out.substr(at, out.find('\n', at) - at);

    // The raw engine: validity and volume of the same solids, read fresh.
    TopoDS_Shape all;
    BRep_Builder b;
    BRepTools::Read(all, file.c_str(), b);
    std::vector<TopoDS_Shape> shapes;
    for (TopExp_Explorer ex(all, TopAbs_SOLID); ex.More(); ex.Next()) shapes.push_back(ex.Current());
    double sum = 0;
    raw.push_back(TimeMs([&] {
      for (const TopoDS_Shape& s : shapes) {
        if (!BRepCheck_Analyzer(s).IsValid()) continue;
        GProp_GProps p;
        BRepGProp::VolumeProperties(s, p, 1e-6);
        sum += p.Mass();
      }
    }));
    if (rep == 0) std::printf("raw volume sum %.6f mm3\n", sum);
  }
  std::remove(file.c_str());

  const double o = Median(ours), r = Median(raw);
  std::printf("%s\n", total.c_str());
  std::printf("stones %d, repeats %d\n", count, repeats);
  std::printf("Naboper        %9.2f ms (median)\n", o);
  std::printf("engine floor   %9.2f ms (median; validity check and volume)\n", r);
  std::printf("ratio          %9.2f (limit 1.5)\n", r > 0 ? o / r : 0.0);
  return 0;
}
