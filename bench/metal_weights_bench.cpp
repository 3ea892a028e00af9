// Weights, timed: Nibeizun on N seat cutters (stones of 1.5, or 0.8 of their share of the band, laid round the
// example ring's band by Gifiamerk, their cutters built by Thogialuth, the
// ring then deleted), run on the document freshly opened, beside the
// engine's volume (`BRepGProp::VolumeProperties` at the command's relative
// precision, 1e-6) of the same solids copied fresh. Prints both medians and
// their ratio for each count of cutters (4, 12, 24 and 48 unless a list is
// given: up to 1.5 mm stones hold few cutters, 48 smaller ones). Then the
// weighing of cut bands and whole pieces, each beside the engine's volume of
// the same solids: Thoutrult on the solitaire's band with its seat cut
// (#9 of solitaire-with-its-seat-cut.jcd), Nibeizun and Seiroutound on the
// whole solitaire, the bezel pendant and its bail ring, the channel band
// with its stones and cutters, the example ring with and without its stones,
// and an eternity band of 24 seats (the example ring's band less 24 seat
// cutters by Trethind). Target: at most 1.5x at each count and on each
// document. Then Escape inside a body's measure: Nibeizun on the solitaire
// with its seat cut, Escape pressed once the six bodies before its band are
// weighed, timed from the press to the command's end, beside the band's
// whole measure (the same run without Escape). Target: at most 1 s.
//
//   metal_weights_bench [--cutters 4,12,24,48] [--repeats 5] [--work DIR]
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include "bench_timing.h"
#include "brep/occt_bridge.h"
#include "host.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr bench::Stop Die{"metal_weights_bench", bench::Say::err};

using bench::Num;

// The document's solids.
std::vector<const ON_Brep*> Solids(CRhinoDoc& doc) {
  std::vector<const ON_Brep*> out;
  CRhinoObjectIterator it(doc, CRhinoObjectIterator::normal_or_locked_objects, CRhinoObjectIterator::active_objects);
  for (CRhinoObject* o = it.First(); o; o = it.Next())
    if (const ON_Brep* b = ON_Brep::Cast(o->Geometry()))
      if (b->IsSolid()) out.push_back(b);
  return out;
}

}  // namespace

const char* const kUsage =
    "usage: metal_weights_bench [--cutters N[,N...] (4,12,24,48)] [--repeats N (5)] [--work DIR]";

namespace {

// Makes the example ring's band with `cutters` seat cutters round it (and
// the stones' curves) and saves it as `file`: the ring deleted when `keep`
// is false, else cut by the cutters (an eternity band).
void MakeCutters(int cutters, bool keep, const std::string& file) {
  {
    JHost maker;
    if (maker.LoadPlugins(JCAD_BUILD_DIR "/plugins") <= 0) Die("no plug-ins");
    const double radius = 9.5, diameter = std::min(1.5, 0.8 * 2 * M_PI * radius / cutters);
    std::vector<std::string> lines = {"Open \"" JCAD_SOURCE_DIR "/examples/ring.jcd\"", "Gifiamerk => nothing",
                                      "pick ring", Num(diameter)};
    for (int i = 0; i < cutters; i++) {
      const double a = 2 * M_PI * (i + 0.5) / cutters;
      lines.push_back(Num(radius * std::cos(a)) + "," + Num(radius * std::sin(a)) + ",1.4");
    }
    for (const char* l : {"Esc", "Esc", "SelAll", "Thogialuth", "pick ring", "Enter", "SelNone"}) lines.push_back(l);
    if (maker.RunScript(lines) != 0) Die("the cutters could not be made:\n" + maker.Output());
    CRhinoObjectIterator it(maker.Doc(), CRhinoObjectIterator::normal_or_locked_objects,
                            CRhinoObjectIterator::active_objects);
    if (keep) {
      // The band less every cutter, picked by serial.
      std::vector<std::string> cut = {"Trethind", "pick ring"};
      for (CRhinoObject* o = it.First(); o; o = it.Next())
        if (const ON_Brep* b = ON_Brep::Cast(o->Geometry()); b && b->IsSolid() && o->Attributes().m_name != L"ring")
          cut.push_back("pick #" + std::to_string(o->RuntimeSerialNumber()));
      cut.push_back("Enter");
      if (maker.RunScript(cut) != 0) Die("the band could not be cut:\n" + maker.Output());
      if (Solids(maker.Doc()).size() != 1) Die("not one cut band:\n" + maker.Output());
    } else {
      // The ring goes: the document holds the cutters (and the stones' curves).
      for (CRhinoObject* o = it.First(); o; o = it.Next())
        if (o->Attributes().m_name == L"ring") maker.Doc().DeleteObject(o);
      if ((int)Solids(maker.Doc()).size() != cutters) Die("not " + std::to_string(cutters) + " cutters");
    }
    std::string err;
    if (!maker.Save(file, &err)) Die(err);
  }
}

// The engine's volume (`BRepGProp::VolumeProperties` at 1e-6) of the solids,
// copied fresh so nothing is kept from an earlier integration: its time,
// and the volume into `volume`.
double EngineSeconds(const std::vector<const ON_Brep*>& solids, double& volume) {
  std::vector<TopoDS_Shape> shapes;
  for (const ON_Brep* b : solids) shapes.push_back(BRepBuilderAPI_Copy(occt_bridge::Shape(*b)).Shape());
  const Clock::time_point t0 = Clock::now();
  volume = 0;
  for (const TopoDS_Shape& s : shapes) {
    GProp_GProps p;
    BRepGProp::VolumeProperties(s, p, 1e-6);
    volume += p.Mass();
  }
  return Seconds(t0, Clock::now());
}

// One document weighed: `select` run first, then `command` timed, on the
// document freshly opened each repeat, beside the engine's volume of the
// solids the command weighs (the selected ones for Thoutrult).
void TimeDocument(const std::string& label, const std::string& file, const std::vector<std::string>& select,
                  const std::string& command, const bench::RunOptions& run) {
  std::vector<double> ours, engine;
  double volume = 0;
  size_t count = 0;
  for (int rep = 0; rep < run.repeats; rep++) {
    JHost host;
    host.LoadPlugins(JCAD_BUILD_DIR "/plugins");
    std::string err;
    if (!host.Open(file, &err)) Die(err);
    if (!select.empty() && host.RunScript(select) != 0) Die(label + ": " + host.Output());
    std::vector<const ON_Brep*> solids;
    for (const ON_Brep* b : Solids(host.Doc())) solids.push_back(b);
    if (command == "Thoutrult") {
      solids.clear();
      CRhinoObjectIterator it(host.Doc(), CRhinoObjectIterator::normal_or_locked_objects,
                              CRhinoObjectIterator::active_objects);
      for (CRhinoObject* o = it.First(); o; o = it.Next())
        if (const ON_Brep* b = ON_Brep::Cast(o->Geometry()))
          if (o->IsSelected() && b->IsSolid()) solids.push_back(b);
    }
    if (solids.empty()) Die(label + ": no solids");
    count = solids.size();
    engine.push_back(EngineSeconds(solids, volume));
    host.ClearOutput();
    const Clock::time_point t0 = Clock::now();
    if (host.RunScript({command}) != 0) Die(command + " failed:\n" + host.Output());
    ours.push_back(Seconds(t0, Clock::now()));
  }
  const double o = Median(ours), e = Median(engine);
  std::printf("%s: %s on %zu solids (volume %.6f mm3), repeats %d\n", label.c_str(), command.c_str(), count, volume,
              run.repeats);
  std::printf("  %-14s %9.3f s (median)\n", command.c_str(), o);
  std::printf("  engine volume  %9.3f s (median; BRepGProp::VolumeProperties at 1e-6)\n", e);
  std::printf("  ratio          %9.2f (target 1.5)\n", e > 0 ? o / e : 0.0);
}

// One count of cutters timed: the document made, then each side's median.
void TimeCutters(int cutters, const bench::RunOptions& run) {
  const std::string file = run.work + "/metal_weights_" + std::to_string(getpid()) + ".jcd";
  MakeCutters(cutters, false, file);

  std::vector<double> ours, engine;
  double sum = 0;
  std::string dots;
  for (int rep = 0; rep < run.repeats; rep++) {
    JHost host;
    host.LoadPlugins(JCAD_BUILD_DIR "/plugins");
    std::string err;
    if (!host.Open(file, &err)) Die(err);
    double volume = 0;
    engine.push_back(EngineSeconds(Solids(host.Doc()), volume));
    sum = volume;

    host.ClearOutput();
    const Clock::time_point t0 = Clock::now();
    if (host.RunScript({"Nibeizun"}) != 0) Die("Nibeizun failed:\n" + host.Output());
    ours.push_back(Seconds(t0, Clock::now()));
    dots = std::to_string((int)Solids(host.Doc()).size()) + " solids";
  }
  std::remove(file.c_str());

  const double o = Median(ours), e = Median(engine);
  std::printf("cutters %d (%s, volume %.6f mm3), repeats %d\n", cutters, dots.c_str(), sum, run.repeats);
  std::printf("  Nibeizun       %9.3f s (median)\n", o);
  std::printf("  engine volume  %9.3f s (median; BRepGProp::VolumeProperties at 1e-6)\n", e);
  std::printf("  ratio          %9.2f (target 1.5)\n", e > 0 ? o / e : 0.0);
}

// Nibeizun on the solitaire with its seat cut: from its sixth body's line
// (the band's measure then under way) to the command's end, with Escape
// pressed at that line (read at the next wait) or not.
double FromSixthBody(bool escape) {
  JHost host;
  host.LoadPlugins(JCAD_BUILD_DIR "/plugins");
  std::string err;
  if (!host.Open(JCAD_SOURCE_DIR "/tests/support/solitaire-with-its-seat-cut.jcd", &err)) Die(err);
  int weighed = 0;
  Clock::time_point sixth;
  const auto listener = RhinoApp().m_history_listener;
  RhinoApp().m_history_listener = [&](const std::string& text) {
    if (listener) listener(text);
    if (text.find("SolidOrienttion is") == std::string::npos || ++weighed != 6) return;
    sixth = Clock::now();
    if (escape) rhwin::QueueKeyAtWait(VK_ESCAPE, false, 1);
  };
  const int rc = host.RunScript({"Nibeizun"});
  const Clock::time_point end = Clock::now();
  RhinoApp().m_history_listener = listener;
  if (rc != 0 || weighed < 6) Die("Nibeizun failed on the solitaire:\n" + host.Output());
  if (escape && (weighed != 6 || host.Output().find("This command was canceled.") == std::string::npos))
    Die("Escape did not stop the band's measure:\n" + host.Output());
  return Seconds(sixth, end);
}

void TimeEscape(const bench::RunOptions& run) {
  std::vector<double> stopped, whole;
  for (int rep = 0; rep < run.repeats; rep++) {
    stopped.push_back(FromSixthBody(true));
    whole.push_back(FromSixthBody(false));
  }
  std::printf("Escape inside the band's measure (solitaire with its seat cut), repeats %d\n", run.repeats);
  std::printf("  to the end      %9.3f s (median; largest %.3f s; target 1)\n", Median(stopped),
              *std::max_element(stopped.begin(), stopped.end()));
  std::printf("  band's measure  %9.3f s (median; without Escape)\n", Median(whole));
}

}  // namespace

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  const bench::RunOptions run = bench::ParseRunOptions(argc, argv, 5, "/tmp");
  std::vector<int> counts = {4, 12, 24, 48};
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--cutters")) continue;
    counts.clear();
    for (const char* c = argv[i + 1]; *c;) {
      char* end = nullptr;
      const long n = std::strtol(c, &end, 10);
      if (end == c || n < 1 || n > 10000 || (*end && *end != ',')) Die(kUsage);
      counts.push_back((int)n);
      c = *end ? end + 1 : end;
    }
  }
  if (counts.empty()) Die(kUsage);
  if (!bench::MakeWorkFolder(run.work)) Die("no folder " + run.work);
  for (int cutters : counts) TimeCutters(cutters, run);

  const std::string support = JCAD_SOURCE_DIR "/tests/support/", examples = JCAD_SOURCE_DIR "/examples/";
  const std::string solitaire = support + "solitaire-with-its-seat-cut.jcd";
  TimeDocument("solitaire's band with its seat cut", solitaire, {"SelNone", "Select #9"}, "Thoutrult", run);
  const struct {
    const char* label;
    std::string file;
  } documents[] = {
      {"solitaire with its seat cut", solitaire},
      {"bezel pendant with its bail", support + "bezel-pendant-with-bail.jcd"},
      {"channel band with stones and cutters", support + "channel-band-with-stones-and-cutters.jcd"},
      {"example ring", examples + "ring.jcd"},
      {"example ring's stones", examples + "ring_stones.jcd"},
  };
  for (const auto& d : documents)
    for (const char* command : {"Nibeizun", "Seiroutound"}) TimeDocument(d.label, d.file, {}, command, run);
  const std::string band = run.work + "/metal_weights_band_" + std::to_string(getpid()) + ".jcd";
  MakeCutters(24, true, band);
  TimeDocument("eternity band of 24 seats", band, {}, "Nibeizun", run);
  std::remove(band.c_str());
  TimeEscape(run);
  return 0;
}
