// Weighing, timed: Naboper on 48 faceted brilliants through the host, beside
// the raw engine doing the work the weighing cannot do without (the
// validity check and the volume of the same 48 solids), in one run. The
// medians of several repeats are printed with their ratio.
//
//   weigh_brilliants [--count 48] [--repeats 5] [--work DIR]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <gp_Pnt.hxx>

#include "host.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double TimeMs(F f) {
  const auto a = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - a).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// A round brilliant of girdle diameter d at (x, y, 0): an octagonal table,
// 24 crown and 16 pavilion facets between a 16-sided girdle and the culet.
TopoDS_Shape Brilliant(double d, double x, double y) {
  const double r = d / 2, rt = 0.56 * r, hc = 0.32 * r, hp = 0.86 * r;
  auto girdle = [&](int j) {
    const double a = j * M_PI / 8;
    return gp_Pnt(x + r * std::cos(a), y + r * std::sin(a), 0);
  };
  auto table = [&](int k) {
    const double a = k * M_PI / 4;
    return gp_Pnt(x + rt * std::cos(a), y + rt * std::sin(a), hc);
  };
  const gp_Pnt culet(x, y, -hp);
  std::vector<std::vector<gp_Pnt>> facets;
  std::vector<gp_Pnt> top;
  for (int k = 0; k < 8; k++) top.push_back(table(k));
  facets.push_back(top);
  for (int k = 0; k < 8; k++) {
    facets.push_back({girdle(2 * k), girdle(2 * k + 1), table(k)});
    facets.push_back({girdle(2 * k + 1), table(k + 1), table(k)});
    facets.push_back({girdle(2 * k + 1), girdle(2 * k + 2), table(k + 1)});
  }
  for (int j = 0; j < 16; j++) facets.push_back({girdle(j + 1), girdle(j), culet});
  BRepBuilderAPI_Sewing sew(1e-7);
  for (const auto& f : facets) {
    BRepBuilderAPI_MakePolygon poly;
    for (const gp_Pnt& p : f) poly.Add(p);
    poly.Close();
    sew.Add(BRepBuilderAPI_MakeFace(poly.Wire(), true).Face());
  }
  sew.Perform();
  TopoDS_Shape shell = sew.SewedShape();
  TopExp_Explorer ex(shell, TopAbs_SHELL);
  BRepBuilderAPI_MakeSolid solid(TopoDS::Shell(ex.Current()));
  TopoDS_Solid s = solid.Solid();
  BRepLib::OrientClosedSolid(s);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 48, repeats = 5;
  std::string work = "/tmp";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--count")) count = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--repeats")) repeats = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--work")) work = argv[i + 1];
  }
  if (count < 1 || repeats < 1) {
    std::fprintf(stderr, "usage: weigh_brilliants [--count N] [--repeats N] [--work DIR]\n");
    return 2;
  }

  // The stones, written once as engine files: the host imports them, the
  // raw side reads them back.
  std::vector<std::string> files;
  for (int i = 0; i < count; i++) {
    const double d = 1.0 + 0.05 * (i % 20);
    const std::string f = work + "/weigh_brilliant_" + std::to_string(getpid()) + "_" + std::to_string(i) + ".brep";
    BRepTools::Write(Brilliant(d, 8.0 * (i % 8), 8.0 * (i / 8)), f.c_str());
    files.push_back(f);
  }

  std::vector<double> ours, raw;
  std::string total;
  for (int rep = 0; rep < repeats; rep++) {
    // Ours: the command as a user runs it on freshly imported stones.
    JHost host;
    host.LoadPlugins(JCAD_PLUGIN_DIR);
    for (const std::string& f : files) {
      std::string err;
      if (!host.Import(f, &err)) {
        std::fprintf(stderr, "import %s: %s\n", f.c_str(), err.c_str());
        return 1;
      }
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
    std::vector<TopoDS_Shape> shapes(files.size());
    BRep_Builder b;
    for (size_t i = 0; i < files.size(); i++) BRepTools::Read(shapes[i], files[i].c_str(), b);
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
  for (const std::string& f : files) std::remove(f.c_str());

  const double o = Median(ours), r = Median(raw);
  std::printf("%s\n", total.c_str());
  std::printf("stones %d, repeats %d\n", count, repeats);
  std::printf("Naboper        %9.2f ms (median)\n", o);
  std::printf("engine floor   %9.2f ms (median; validity check and volume)\n", r);
  std::printf("ratio          %9.2f (limit 1.5)\n", r > 0 ? o / r : 0.0);
  return 0;
}
