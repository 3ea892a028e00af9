// A grip move of a morph control committed, timed: a bicubic control
// surface under the example ring captures it; each commit moves control point (1, 2)
// up by 1 or back down and writes the control back through the
// grip frame, which deforms the ring from its capture-time shape and
// replaces it (kit::GripOwnerCommit, as the grip commands do). Beside it, in
// the same process, the floor: the ring (read back from a BREP file the host
// writes) converted to NURBS by BRepBuilderAPI_NurbsConvert and one pass of
// BRepTools_Modifier over the result. Prints the capture time, both medians
// and their ratio (target: at most 3).
//
// Then the band's twist: the solid band of the shared fixtures under
// Thibreil's control, whose inner ring of points is turned about the band's
// axis by 3 degrees and by 6 in turn (a bend of the control, which the band
// follows within the captive tolerance everywhere), each turn committed the
// same way; its first commit (which refines the band) is printed apart. The
// floor is the same engine pass on the band (target: at most 3), and the
// first commit is set against the later ones (target: at most 10 times).
//
//   morph_commit_bench [--repeats N] [--commits N] [--ring FILE] [--band FILE] [--work DIR]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepTools_Modifier.hxx>
#include <BRepTools_TrsfModification.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Trsf.hxx>

#include "bench_engine.h"
#include "bench_timing.h"
#include "host.h"
#include "kit/grips/grip_frame.h"
#include "kit/grips/morph_controls.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr bench::Stop Die{"morph_commit", bench::Say::out};

// A flat bicubic net of n x n points over the box's plan at its lowest z.
ON_NurbsSurface ControlNet(const ON_BoundingBox& box, int n) {
  ON_NurbsSurface s(3, false, 4, 4, n, n);
  for (int dir = 0; dir < 2; dir++)
    for (int k = 0; k < s.KnotCount(dir); k++) s.m_knot[dir][(size_t)k] = std::min(std::max(k - 2, 0), n - 3);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      const double u = (double)i / (n - 1), v = (double)j / (n - 1);
      s.SetCV(i, j,
              ON_3dPoint(box.m_min.x + u * (box.m_max.x - box.m_min.x), box.m_min.y + v * (box.m_max.y - box.m_min.y),
                         box.m_min.z));
    }
  return s;
}

// The floor: NURBS conversion of the ring and one modifier pass over it.
double Floor(const TopoDS_Shape& ring) {
  const Clock::time_point t0 = Clock::now();
  BRepBuilderAPI_NurbsConvert nc(ring, Standard_True);
  gp_Trsf t;
  t.SetTranslation(gp_Vec(0, 0, 1e-3));
  Handle(BRepTools_TrsfModification) m = new BRepTools_TrsfModification(t);
  BRepTools_Modifier mod(nc.Shape(), m);
  const TopoDS_Shape out = mod.ModifiedShape(nc.Shape());
  const Clock::time_point t1 = Clock::now();
  if (out.IsNull()) Die("the engine's pass failed");
  return Seconds(t0, t1);
}

// Runs of commits and of the floor in turn: the median of each run.
template <class Commit>
void TimeRuns(int repeats, int commits, Commit& commit, const TopoDS_Shape& engine_shape, std::vector<double>& ours,
              std::vector<double>& floor) {
  for (int r = 0; r < repeats; r++) {
    std::vector<double> o, f;
    for (int k = 0; k < commits; k++) o.push_back(commit());
    for (int k = 0; k < commits; k++) f.push_back(Floor(engine_shape));
    ours.push_back(Median(o));
    floor.push_back(Median(f));
  }
}

// The band's twist: see the opening comment.
void BandTwist(JHost& host, const std::string& band_file, const std::string& work, int repeats, int commits) {
  if (!std::filesystem::exists(band_file)) {
    std::printf("Band twist: skipped, no %s (give --band FILE)\n", band_file.c_str());
    return;
  }
  if (host.RunScript({"New", "Import " + band_file}) != 0) Die("cannot import " + band_file + ":\n" + host.Output());
  CRhinoDoc& doc = host.Doc();
  CRhinoObject* band = nullptr;
  for (CRhinoObject* o : doc.Objects())
    if (!o->IsDeleted() && ON_Brep::Cast(o->Geometry())) band = o;
  if (!band) Die("no band in " + band_file);
  const ON_UUID band_id = band->Id();
  if (host.RunScript({"SelNone", "Thibreil", "pick #" + std::to_string(band->RuntimeSerialNumber())}) != 0)
    Die("Thibreil failed:\n" + host.Output());
  CRhinoMorphControl* control = nullptr;
  for (CRhinoObject* o : doc.Objects())
    if (!o->IsDeleted() && CRhinoMorphControl::Cast(o)) control = CRhinoMorphControl::Cast(o);
  if (!control || !control->Control()) Die("Thibreil made no control");
  const ON_UUID control_id = control->Id();
  control->EnableGrips(true);

  // The band for the floor, through a BREP file.
  const TopoDS_Shape engine_band = bench::EngineCopy(host, doc.LookupObject(band_id), work + "/band.brep", Die);

  // The inner ring's rest points, turned about the Y axis by 3 or 6 degrees.
  const ON_NurbsSurface rest = control->Control()->m_surface[ON_MorphControl::rest];
  int turn = 0;
  auto commit = [&]() {
    CRhinoMorphControl* c = CRhinoMorphControl::Cast(doc.LookupObject(control_id));
    if (!c || !c->m_grips) Die("the control shows no grips");
    const double degrees = (turn++ % 2) ? 6.0 : 3.0;
    const ON_Xform xf = ON_Xform::RotationTransformation(degrees * ON_PI / 180.0, ON_3dVector(0, 1, 0), ON_3dPoint(0, 0, 0));
    ON_SimpleArray<CRhinoGripObject*> grips;
    c->GetGrips(grips);
    for (CRhinoGripObject* g : grips) {
      ON_SimpleArray<ON_2dex> cvs;
      if (g->GetCVIndices(cvs) < 1 || cvs[0].j != 0) continue;
      ON_3dPoint p;
      rest.GetCV(cvs[0].i, cvs[0].j, p);
      g->MoveGrip(xf * p);
    }
    const Clock::time_point t0 = Clock::now();
    const bool ok = kit::GripOwnerCommit(doc, c, kit::CommitFlagsOf(kit::GripVariant::D));
    const Clock::time_point t1 = Clock::now();
    if (!ok) Die("the band's commit failed");
    return Seconds(t0, t1);
  };
  const double first = commit();
  std::vector<double> ours, floor;
  TimeRuns(repeats, commits, commit, engine_band, ours, floor);
  const CRhinoObject* moved = doc.LookupObject(band_id);
  const ON_Brep* b = moved ? ON_Brep::Cast(moved->Geometry()) : nullptr;
  const double o = Median(ours), fl = Median(floor);
  std::printf("Band twist, the shared band under Thibreil's control, its inner ring turned 3 and 6 degrees in turn\n");
  std::printf("  first commit:  %9.3f ms (the band refined where the map bends)\n", 1e3 * first);
  std::printf("  commit (ours): %9.3f ms (median of %d runs of %d commits; the band %s)\n", 1e3 * o, repeats, commits,
              b && b->IsValid() ? "stays valid" : "IS NOT VALID");
  std::printf("  floor (OCCT):  %9.3f ms (NurbsConvert and one BRepTools_Modifier pass)\n", 1e3 * fl);
  std::printf("  ratio:         %9.2f (target: at most 3)\n", fl > 0 ? o / fl : 0.0);
  std::printf("  first / later: %9.2f (target: at most 10)\n", o > 0 ? first / o : 0.0);
}

}  // namespace

const char* const kUsage =
    "usage: morph_commit_bench [--repeats N] [--commits N] [--ring FILE] [--band FILE] [--work DIR]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  int repeats = 5, commits = 6;
  std::string ring_file = std::string(JCAD_SOURCE_DIR) + "/examples/ring.jcd", work = "/tmp/morph_commit_bench";
  std::string band_file = std::string(JCAD_SOURCE_DIR) + "/tests/support/ring-band.brep";
  for (int a = 1; a + 1 < argc; a += 2) {
    if (!std::strcmp(argv[a], "--repeats")) repeats = std::max(1, std::atoi(argv[a + 1]));
    else if (!std::strcmp(argv[a], "--commits")) commits = std::max(2, std::atoi(argv[a + 1]));
    else if (!std::strcmp(argv[a], "--ring")) ring_file = argv[a + 1];
    else if (!std::strcmp(argv[a], "--band")) band_file = argv[a + 1];
    else if (!std::strcmp(argv[a], "--work")) work = argv[a + 1];
  }
  if (!bench::MakeWorkFolder(work)) Die("cannot make " + work);

  JHost host;
  host.LoadPlugins(JCAD_PLUGIN_DIR);
  std::string err;
  if (!host.Open(ring_file, &err)) Die(err);
  CRhinoDoc& doc = host.Doc();
  // The ring: the brep of the largest volume.
  CRhinoObject* ring = nullptr;
  double most = 0;
  for (CRhinoObject* o : doc.Objects()) {
    const ON_Brep* b = o->IsDeleted() ? nullptr : ON_Brep::Cast(o->Geometry());
    const double v = b ? std::fabs(b->Volume()) : 0.0;
    if (v > most) most = v, ring = o;
  }
  if (!ring) Die("no ring in " + ring_file);
  const ON_Brep* ring_brep = ON_Brep::Cast(ring->Geometry());
  const int faces = ring_brep->FaceCount();

  // The same ring for the floor, through a BREP file.
  const TopoDS_Shape engine_ring = bench::EngineCopy(host, ring, work + "/ring.brep", Die);

  // The control under the ring, capturing it.
  ON_BoundingBox box;
  ring->GetTightBoundingBox(box);
  auto* mc = new ON_MorphControl();
  mc->m_kind = ON_MorphControl::surface_control;
  mc->m_surface[0] = mc->m_surface[1] = ControlNet(box, 6);
  const Clock::time_point c0 = Clock::now();
  CRhinoMorphControl* control = kit::MorphControlCapture(doc, mc, {ring});
  const Clock::time_point c1 = Clock::now();
  if (!control) Die("the control was refused");

  // Commits: grip (1, 2), next to the band, up by 1, then back, and so on.
  int up = 0;
  auto commit = [&]() {
    CRhinoMorphControl* c = CRhinoMorphControl::Cast(doc.LookupObject(control->Id()));
    CRhinoGripObject* g = c && c->m_grips ? c->m_grips->Grip(1 * 6 + 2) : nullptr;
    if (!g) Die("the control shows no grips");
    g->MoveGrip(g->Point().point + ON_3dVector(0, 0, (up++ % 2) ? -1.0 : 1.0));
    const Clock::time_point t0 = Clock::now();
    const bool ok = kit::GripOwnerCommit(doc, c, kit::CommitFlagsOf(kit::GripVariant::D));
    const Clock::time_point t1 = Clock::now();
    if (!ok) Die("the commit failed");
    return Seconds(t0, t1);
  };
  // Warm-up: up (the ring must follow) and back (an even number of moves
  // leaves the ring as read).
  auto ring_top = [&]() {
    ON_SimpleArray<const CRhinoObject*> held;
    RhinoGetCaptiveObjects(CRhinoMorphControl::Cast(doc.LookupObject(control->Id())), held);
    ON_BoundingBox b;
    if (held.Count() != 1 || !held[0]->GetTightBoundingBox(b)) Die("the ring is no longer captured");
    return b.m_max.z;
  };
  const double top0 = ring_top();
  commit();
  const double lift = ring_top() - top0;
  commit();
  if (!(lift > 0.01)) Die("the ring did not follow its control");
  std::vector<double> ours, floor;
  TimeRuns(repeats, commits, commit, engine_ring, ours, floor);
  ON_SimpleArray<const CRhinoObject*> captives;
  const int held = RhinoGetCaptiveObjects(CRhinoMorphControl::Cast(doc.LookupObject(control->Id())), captives);
  const ON_Brep* moved = held ? ON_Brep::Cast(captives[0]->Geometry()) : nullptr;

  const double o = Median(ours), fl = Median(floor);
  std::printf("Morph control commit, example ring (%d faces) under a 6 x 6 bicubic control surface\n", faces);
  std::printf("  capture:       %9.3f ms (NURBS form, refinement and the places of its points, once)\n",
              1e3 * Seconds(c0, c1));
  std::printf("  one move of a control point by 1 lifts the ring's top by %.3f\n", lift);
  std::printf("  commit (ours): %9.3f ms (median of %d runs of %d commits; the ring %s)\n", 1e3 * o, repeats,
              commits, moved && moved->IsValid() ? "stays valid" : "IS NOT VALID");
  std::printf("  floor (OCCT):  %9.3f ms (NurbsConvert and one BRepTools_Modifier pass)\n", 1e3 * fl);
  std::printf("  ratio:         %9.2f (target: at most 3)\n", fl > 0 ? o / fl : 0.0);
  BandTwist(host, band_file, work, repeats, commits);
  return 0;
}
