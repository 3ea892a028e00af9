// Ring resize, timed: the inner radius probe of a torus ring (major radius
// 9, minor 1.05, about world Y) and Thibreil's inner and outer probes of the
// band of exact cylinders (tests/support/ring-band.brep), each beside the
// same runs of test cylinders sectioned with BRepAlgoAPI_Section alone from
// the run's first radius, and the resizing flow of that ring (sizes 10 to
// 8, nets refined to the tolerance) beside BRepBuilderAPI_NurbsConvert and one
// BRepTools_Modifier pass over the same ring. Each pair runs in one process;
// medians and ratios are printed (targets: at most 1.5 and at most 3).
// Then Neizevith's whole resize (the wedge cut, the flow and the pieces
// added) of the flat band of size 25 to size 8
// (tests/support/flat-band-of-size-25.brep: planar sides, whose surfaces
// span the hole) beside the same resize of the D ring of that size
// (tests/support/d-section-ring-of-size-25.brep, its sides revolved): the
// band's planes must cost no more than the D ring's sides (target: at most
// 1.5). The same for the flat band with a blind stone hole at its top
// (tests/support/flat-band-of-size-25-with-a-stone-hole.brep).
//
//   ring_resize_bench [--repeats N] [--work DIR]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepTools_Modifier.hxx>
#include <BRepTools_TrsfModification.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>

#include "bench_engine.h"
#include "bench_timing.h"
#include "host.h"
#include "kit/rings/ring_probe.h"
#include "kit/rings/ring_resize.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr bench::Stop Die{"ring_resize_bench", bench::Say::out};

ON_Brep* Torus() {
  ON_Circle tube(ON_Plane(ON_3dPoint(9, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 1, 0)), 1.05);
  auto* rev = new ON_RevSurface();
  rev->m_curve = new ON_ArcCurve(tube);
  rev->m_axis = ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 1, 0));
  ON_Surface* srf = rev;
  ON_Brep* b = ON_Brep::Create(srf);
  delete srf;
  return b;
}

// The floor of the probe: the run's cylinder walls sectioned with the ring
// until one meets it. Returns the radius found.
double EngineProbe(const TopoDS_Shape& ring, const kit::ProbeRun& run, double ymin, double height) {
  for (int i = 0; i < run.steps; i++) {
    const double rho = run.start + i * run.step;
    BRepPrimAPI_MakeCylinder cyl(gp_Ax2(gp_Pnt(0, ymin, 0), gp_Dir(0, 1, 0)), rho, height);
    const TopoDS_Shape wall = cyl.Cylinder().LateralFace();
    BRepAlgoAPI_Section section(ring, wall, Standard_False);
    section.Approximation(Standard_True);
    section.Build();
    if (section.IsDone() && TopExp_Explorer(section.Shape(), TopAbs_EDGE).More()) return rho;
  }
  return -1.0;
}

// A brep fixture of tests/support imported into the document, and read for
// the engine.
const ON_Brep* ImportFixture(JHost& host, const std::string& name, TopoDS_Shape* engine) {
  const std::string file = std::string(JCAD_SOURCE_DIR) + "/tests/support/" + name;
  CRhinoDoc& doc = host.Doc();
  const int objects = doc.ObjectCount(true);
  if (host.RunScript({"Import " + file}) != 0 || doc.ObjectCount(true) != objects + 1)
    Die("cannot import " + file + ":\n" + host.Output());
  const ON_Brep* brep = ON_Brep::Cast(doc.Objects().back()->Geometry());
  if (!brep) Die(name + " is no brep");
  if (engine) *engine = bench::ReadBrep(file, Die);
  return brep;
}

// Neizevith's resize of a ring, its pieces taken out again; seconds.
double TimedResize(CRhinoDoc& doc, const ON_Brep& ring, double base, double size) {
  kit::RingResize resize;
  const Clock::time_point t0 = Clock::now();
  const kit::ResizeOutcome outcome = kit::ResizeRing(doc, ring, CRhinoObjectAttributes(), base, size, resize);
  const bool added = outcome == kit::ResizeOutcome::resized && kit::AddResizedPieces(doc, resize);
  const Clock::time_point t1 = Clock::now();
  if (!added) Die("a ring's resize failed");
  for (CRhinoObject* piece : resize.pieces) doc.DeleteObject(piece, true, true);
  return Seconds(t0, t1);
}

// Neizevith as a user runs it on a fresh import of the fixture (base size
// 25, new size 8: the resize and the gap curves), everything it left taken
// out again; seconds.
double TimedCommand(JHost& host, const std::string& name) {
  CRhinoDoc& doc = host.Doc();
  const size_t before = doc.Objects().size();
  ImportFixture(host, name, nullptr);
  const std::string pick = "pick #" + std::to_string(doc.Objects().back()->RuntimeSerialNumber());
  if (host.RunScript({"SelNone"}) != 0) Die("SelNone failed");
  const Clock::time_point t0 = Clock::now();
  const int rc = host.RunScript({"Neizevith", pick, "Enter", "25", "8"});
  const Clock::time_point t1 = Clock::now();
  if (rc != 0 || host.LastResult() != CRhinoCommand::success) Die("Neizevith failed on " + name + ":\n" + host.Output());
  std::vector<CRhinoObject*> added;
  for (size_t i = before; i < doc.Objects().size(); i++) added.push_back(doc.Objects()[i]);
  for (CRhinoObject* o : added) doc.DeleteObject(o, true, true);
  return Seconds(t0, t1);
}

void EngineFlowFloor(const TopoDS_Shape& ring) {
  BRepBuilderAPI_NurbsConvert nc(ring, Standard_True);
  gp_Trsf t;
  t.SetTranslation(gp_Vec(0, 0, 1e-3));
  Handle(BRepTools_TrsfModification) m = new BRepTools_TrsfModification(t);
  BRepTools_Modifier mod(nc.Shape(), m);
  const TopoDS_Shape out = mod.ModifiedShape(nc.Shape());
  if (out.IsNull()) Die("the engine's pass failed");
}

}  // namespace

const char* const kUsage =
    "usage: ring_resize_bench [--repeats N] [--work DIR]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  const bench::RunOptions options = bench::ParseRunOptions(argc, argv, 5, "/tmp/ring_resize_bench");
  const int repeats = options.repeats;
  const std::string& work = options.work;
  if (!bench::MakeWorkFolder(work)) Die("cannot make " + work);

  JHost host;
  host.LoadPlugins(JCAD_PLUGIN_DIR);
  CRhinoDoc& doc = host.Doc();
  std::unique_ptr<ON_Brep> torus(Torus());
  if (!torus) Die("no torus");
  auto* object = new CRhinoBrepObject();
  object->SetBrep(torus->Duplicate());
  if (!doc.AddObject(object)) Die("the torus was refused");

  // The same ring for the engine, through a BREP file.
  const TopoDS_Shape engine_ring = bench::EngineCopy(host, object, work + "/torus.brep", Die);

  // The band, in the document and for the engine.
  const std::string band_file = std::string(JCAD_SOURCE_DIR) + "/tests/support/ring-band.brep";
  const int objects = doc.ObjectCount(true);
  if (host.RunScript({"Import " + band_file}) != 0 || doc.ObjectCount(true) != objects + 1)
    Die("cannot import " + band_file + ":\n" + host.Output());
  const ON_Brep* band = ON_Brep::Cast(doc.Objects().back()->Geometry());
  if (!band) Die("the band is no brep");
  const TopoDS_Shape engine_band = bench::ReadBrep(band_file, Die);

  const ON_Brep* flat = ImportFixture(host, "flat-band-of-size-25.brep", nullptr);
  const ON_Brep* d_ring = ImportFixture(host, "d-section-ring-of-size-25.brep", nullptr);
  const ON_Brep* holed = ImportFixture(host, "flat-band-of-size-25-with-a-stone-hole.brep", nullptr);

  const double tol = doc.AbsoluteTolerance();
  std::vector<double> flat_resize, d_resize, holed_resize, flat_command, d_command, holed_command;
  std::vector<double> probe, probe_floor, flow, flow_floor, band_probe, band_floor;
  kit::ProbeHit hit, band_inner, band_outer;
  double engine_radius = 0, engine_inner = 0, engine_outer = 0;
  kit::RingResize resize;
  if (kit::ResizeRing(doc, *torus, object->Attributes(), 10.0, 8.0, resize) != kit::ResizeOutcome::resized)
    Die("the resize failed");
  for (int r = 0; r < repeats; r++) {
    Clock::time_point t0 = Clock::now();
    hit = kit::RingRadiusProbe(*torus, kit::kInnerProbe, tol);
    Clock::time_point t1 = Clock::now();
    engine_radius = EngineProbe(engine_ring, kit::kInnerProbe, hit.base.y, hit.height);
    Clock::time_point t2 = Clock::now();
    probe.push_back(Seconds(t0, t1));
    probe_floor.push_back(Seconds(t1, t2));

    // Thibreil's pair on the band.
    t0 = Clock::now();
    band_inner = kit::RingRadiusProbe(*band, kit::kInnerProbe, tol, kit::ProbeHitRule::success_and_curves);
    band_outer = kit::RingRadiusProbe(*band, kit::kOuterProbe, tol, kit::ProbeHitRule::success_and_curves);
    t1 = Clock::now();
    engine_inner = EngineProbe(engine_band, kit::kInnerProbe, band_inner.base.y, band_inner.height);
    engine_outer = EngineProbe(engine_band, kit::kOuterProbe, band_outer.base.y, band_outer.height);
    t2 = Clock::now();
    band_probe.push_back(Seconds(t0, t1));
    band_floor.push_back(Seconds(t1, t2));

    t0 = Clock::now();
    std::unique_ptr<CRhinoObject> bent(doc.MorphObject(object, resize.flow, false, true));
    t1 = Clock::now();
    EngineFlowFloor(engine_ring);
    t2 = Clock::now();
    if (!bent) Die("the flow failed");
    flow.push_back(Seconds(t0, t1));
    flow_floor.push_back(Seconds(t1, t2));

    flat_resize.push_back(TimedResize(doc, *flat, 25.0, 8.0));
    d_resize.push_back(TimedResize(doc, *d_ring, 25.0, 8.0));
    holed_resize.push_back(TimedResize(doc, *holed, 25.0, 8.0));

    flat_command.push_back(TimedCommand(host, "flat-band-of-size-25.brep"));
    d_command.push_back(TimedCommand(host, "d-section-ring-of-size-25.brep"));
    holed_command.push_back(TimedCommand(host, "flat-band-of-size-25-with-a-stone-hole.brep"));
  }
  const double p = Median(probe), pf = Median(probe_floor), f = Median(flow), ff = Median(flow_floor);
  const double bp = Median(band_probe), bf = Median(band_floor);
  std::printf("Ring resize, torus ring (radii 9 and 1.05 about world Y), median of %d runs\n", repeats);
  std::printf("  inner probe (ours):   %9.3f ms (first hit at %.1f)\n", 1e3 * p, hit.radius);
  std::printf("  sections (OCCT):      %9.3f ms (first hit at %.1f)\n", 1e3 * pf, engine_radius);
  std::printf("  ratio:                %9.2f (target: at most 1.5)\n", pf > 0 ? p / pf : 0.0);
  std::printf("  band probes (ours):   %9.3f ms (Thibreil's inner and outer runs, hits at %.1f and %.1f)\n", 1e3 * bp,
              band_inner.radius, band_outer.radius);
  std::printf("  sections (OCCT):      %9.3f ms (hits at %.1f and %.1f)\n", 1e3 * bf, engine_inner, engine_outer);
  std::printf("  ratio:                %9.2f (target: at most 1.5)\n", bf > 0 ? bp / bf : 0.0);
  std::printf("  resizing flow (ours): %9.3f ms (sizes 10 to 8, nets refined to the tolerance)\n", 1e3 * f);
  std::printf("  floor (OCCT):         %9.3f ms (NurbsConvert and one BRepTools_Modifier pass)\n", 1e3 * ff);
  std::printf("  ratio:                %9.2f (target: at most 3)\n", ff > 0 ? f / ff : 0.0);
  const double fr = Median(flat_resize), dr = Median(d_resize), hr = Median(holed_resize);
  std::printf("  flat band resize:     %9.3f ms (sizes 25 to 8: the cut, the flow, the pieces added)\n", 1e3 * fr);
  std::printf("  D ring resize:        %9.3f ms (the same sizes)\n", 1e3 * dr);
  std::printf("  ratio:                %9.2f (target: at most 1.5)\n", dr > 0 ? fr / dr : 0.0);
  std::printf("  flat band with a stone hole: %9.3f ms (the same sizes)\n", 1e3 * hr);
  std::printf("  ratio:                %9.2f (target: at most 1.5)\n", dr > 0 ? hr / dr : 0.0);
  const double fc = Median(flat_command), dc = Median(d_command), hc = Median(holed_command);
  std::printf("  flat band, whole Neizevith: %9.3f ms (25 to 8: the resize and the gap curves)\n", 1e3 * fc);
  std::printf("  D ring, whole Neizevith:    %9.3f ms\n", 1e3 * dc);
  std::printf("  ratio:                %9.2f (target: at most 1.5)\n", dc > 0 ? fc / dc : 0.0);
  std::printf("  with a stone hole, whole:   %9.3f ms\n", 1e3 * hc);
  std::printf("  ratio:                %9.2f (target: at most 1.5)\n", dc > 0 ? hc / dc : 0.0);
  return 0;
}
