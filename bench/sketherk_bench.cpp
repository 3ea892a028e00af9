// Sketherk, timed: one curve offset on a jewellery-sized ring band (closed
// in u as the ring makers build it: a periodic cubic round the world Y axis
// at radius 9.4, 3 wide) to both sides by 0.5, extended to the band's edges
// and pulled onto it, run as a user runs the command, beside one
// BRepOffsetAPI_NormalProjection of the same curve onto the same face (the
// engine's pull, read back from the document's BREP export). Two curves: the
// closed iso round the band (about 56 long) and a straight line across it.
// Medians and ratios are printed (target: at most 3, and under 0.3 s).
// Then the closed iso at a distance the band cannot hold (19, beyond its
// edges 1.5 either side), which fails with nothing added, timed beside the
// good offset of the same curve (target: at most 2). Last, a sphere of
// radius 5 (BRepPrimAPI_MakeSphere, imported from a BREP) with its equator:
// at 10, past the pole (5 pi / 2 along the face), the curve is refused with
// nothing added, timed beside the good offset at 2 (target: at most 3).
// Then two faces where the curve is no equator, each a BREP of the face and
// the curve (tests/support): a sphere of radius 5 with a great circle
// tilted 30 degrees, offset by 5 (over the sphere's pole) beside one engine
// pull of the circle onto the face (target: at most 3), and at 10, past the
// farthest point (7.854), refused beside the good offset (target: at most
// 3); two cones meeting at a point with the circle at their rim, at 5 past
// that point refused beside the good offset at 3 (target: at most 3). Last,
// corners and tight bends on a tilted plane: the triangle (0, 0) (8, 0)
// (3, 6) at 0.5 and an ellipse 5 x 0.3 at 0.1, each beside one engine pull
// of the curve onto the face (target: at most 3). Then a cylinder of radius
// 4 with an open curve through 4,001 points with a near-cusp (least radius
// 6.25e-4), at 0.2 (both sides, the fold cut away), beside the same shape
// through every 20th of its points (a cubic through 201 points): the work
// follows the shape, not the count of points (target: at most 3).
//
//   sketherk_bench [--repeats N] [--work DIR]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <BRepOffsetAPI_NormalProjection.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepTools.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include "band_fixtures.h"
#include "bench_engine.h"
#include "bench_timing.h"
#include "host.h"
#include "rhino_sweep.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr bench::Stop Die{"sketherk_bench", bench::Say::out};

constexpr int kRoundPoints = 12;     // distinct control points round the band
constexpr double kBandRadius = 9.4;  // of those control points
constexpr double kHalfWidth = 1.5;
constexpr double kDistance = 0.5;
constexpr double kFarDistance = 19.0;  // beyond the band's edges
constexpr double kTolerance = 0.001;  // Sketherk's offset tolerance
constexpr double kSphereRadius = 5.0;
constexpr double kSphereGood = 2.0, kSpherePastPole = 10.0;  // the pole is 7.854 from the equator

ON_NurbsSurface Band() { return bfx::PeriodicBand(kRoundPoints, kBandRadius, kHalfWidth); }

// The band's closed iso at y = 0.
ON_NurbsCurve RoundIso(const ON_NurbsSurface& band) {
  ON_NurbsCurve c(3, false, 4, kRoundPoints + 3);
  c.m_knot.clear();
  for (int i = 0; i < kRoundPoints + 5; i++) c.m_knot.push_back(i - 2.0);
  for (int i = 0; i < kRoundPoints + 3; i++) {
    ON_3dPoint p;
    band.GetCV(i, 0, p);
    c.SetCV(i, ON_3dPoint(p.x, 0, p.z));
  }
  return c;
}

// The engine's pull of the edge onto the face, with the layer's settings.
void EnginePull(const TopoDS_Face& face, const TopoDS_Edge& edge) {
  BRepOffsetAPI_NormalProjection np(face);
  np.Add(edge);
  np.SetParams(kTolerance, kTolerance * 1e-2, GeomAbs_C2, 14, 16);
  np.Compute3d(Standard_True);
  np.Build();
  if (!np.IsDone() || !TopExp_Explorer(np.Shape(), TopAbs_EDGE).More()) Die("the engine's pull failed");
}

std::string Pick(const CRhinoObject* o) { return "pick #" + std::to_string(o->RuntimeSerialNumber()); }

}  // namespace

const char* const kUsage =
    "usage: sketherk_bench [--repeats N] [--work DIR]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  const bench::RunOptions options = bench::ParseRunOptions(argc, argv, 5, "/tmp/sketherk_bench");
  const int repeats = options.repeats;
  const std::string& work = options.work;
  if (!bench::MakeWorkFolder(work)) Die("cannot make " + work);

  JHost host;
  host.LoadPlugins(JCAD_PLUGIN_DIR);
  CRhinoDoc& doc = host.Doc();
  const ON_NurbsSurface band_surface = Band();
  const ON_NurbsCurve round = RoundIso(band_surface);
  ON_3dPoint at;
  round.EvPoint(0.0, at);
  const ON_LineCurve across(ON_3dPoint(at.x, -0.5, at.z), ON_3dPoint(at.x, 0.5, at.z));
  CRhinoObject* band = doc.AddSurfaceObject(band_surface);
  if (!band) Die("the band was refused");
  struct Case {
    const char* name;
    const ON_Curve* curve;
    CRhinoObject* object = nullptr;
    TopoDS_Edge edge;
    std::vector<double> ours, floor;
  } cases[] = {{"closed iso round the band", &round, nullptr, {}, {}, {}},
               {"line across the band", &across, nullptr, {}, {}, {}}};

  for (Case& c : cases) {
    c.object = doc.AddCurveObject(*c.curve);
    if (!c.object) Die(std::string("the curve was refused: ") + c.name);
    // The same face and curve for the engine, through a BREP file.
    const std::string file = work + "/band.brep";
    doc.UnselectAll();
    band->Select(true);
    c.object->Select(true);
    if (host.RunScript({"Export " + file + " selected", "SelNone"}) != 0) Die("export failed:\n" + host.Output());
    const TopoDS_Shape shape = bench::ReadBrep(file, Die);
    TopExp_Explorer faces(shape, TopAbs_FACE), edges(shape, TopAbs_EDGE, TopAbs_FACE);
    if (!faces.More() || !edges.More()) Die("the export holds no face or no free edge");
    const TopoDS_Face face = TopoDS::Face(faces.Current());
    c.edge = TopoDS::Edge(edges.Current());
    for (int r = 0; r < repeats; r++) {
      const Clock::time_point t0 = Clock::now();
      const int failed = host.RunScript({"Sketherk", Pick(c.object), "", Pick(band), std::to_string(kDistance)});
      const Clock::time_point t1 = Clock::now();
      EnginePull(face, c.edge);
      const Clock::time_point t2 = Clock::now();
      if (failed || host.LastResult() != CRhinoCommand::success) Die("Sketherk failed:\n" + host.Output());
      c.ours.push_back(Seconds(t0, t1));
      c.floor.push_back(Seconds(t1, t2));
      host.RunScript({"Undo", "SelNone"});
      host.ClearOutput();
    }
  }
  // The closed iso at the far distance: a failure, with nothing added.
  Case& iso = cases[0];
  std::vector<double> far;
  for (int r = 0; r < repeats; r++) {
    const int before = doc.ObjectCount();
    const Clock::time_point t0 = Clock::now();
    host.RunScript({"Sketherk", Pick(iso.object), "", Pick(band), std::to_string(kFarDistance)});
    const Clock::time_point t1 = Clock::now();
    if (host.LastResult() != CRhinoCommand::failure || doc.ObjectCount() != before ||
        host.Output().find("No offset was made; nothing was added.") == std::string::npos)
      Die("Sketherk at the far distance did not fail as it should:\n" + host.Output());
    far.push_back(Seconds(t0, t1));
    host.RunScript({"SelNone"});
    host.ClearOutput();
  }
  // The sphere's equator: past the pole refused, nothing added, beside the good offset.
  const std::string sphere_file = work + "/sphere.brep";
  if (!BRepTools::Write(BRepPrimAPI_MakeSphere(kSphereRadius).Shape(), sphere_file.c_str()))
    Die("cannot write " + sphere_file);
  const int before_import = doc.ObjectCount();
  if (host.RunScript({"SelNone", "Import " + sphere_file, "SelNone"}) != 0 || doc.ObjectCount() != before_import + 1)
    Die("the sphere was not imported:\n" + host.Output());
  CRhinoObject* sphere = nullptr;
  CRhinoObjectIterator it(doc);
  for (CRhinoObject* o = it.First(); o; o = it.Next())
    if (o->ObjectType() == ON::brep_object && o != band) sphere = o;
  if (!sphere) Die("the imported sphere is not in the document");
  CRhinoObject* equator = doc.AddCurveObject(ON_ArcCurve(ON_Circle(ON_Plane::World_xy, kSphereRadius)));
  if (!equator) Die("the equator was refused");
  std::vector<double> sphere_good, sphere_far;
  for (int r = 0; r < repeats; r++) {
    for (const double d : {kSphereGood, kSpherePastPole}) {
      const int before = doc.ObjectCount();
      const Clock::time_point t0 = Clock::now();
      host.RunScript({"Sketherk", Pick(equator), "", Pick(sphere), std::to_string(d)});
      const Clock::time_point t1 = Clock::now();
      if (d == kSphereGood) {
        if (host.LastResult() != CRhinoCommand::success || doc.ObjectCount() != before + 2)
          Die("Sketherk on the sphere at 2 did not make two offsets:\n" + host.Output());
        sphere_good.push_back(Seconds(t0, t1));
        host.RunScript({"Undo"});
      } else {
        if (host.LastResult() != CRhinoCommand::failure || doc.ObjectCount() != before ||
            host.Output().find("the distance reaches a pole of the surface") == std::string::npos)
          Die("Sketherk on the sphere past the pole was not refused:\n" + host.Output());
        sphere_far.push_back(Seconds(t0, t1));
      }
      host.RunScript({"SelNone"});
      host.ClearOutput();
    }
  }
  // Faces where the curve is no equator: imported with their curves.
  struct Fixture {
    const char* file;
    const char* title;
    double good, refused;  // refused 0: no refusal timed
    const char* reason;
    bool pull;  // time the engine's pull of the curve beside the good offset
    CRhinoObject *face = nullptr, *curve = nullptr;
    std::vector<double> ours, floor, refusing;
  } fixtures[] = {
      {"sphere-face-and-tilted-circle", "a sphere of radius 5, a great circle tilted 30 degrees", 5, 10,
       "the distance goes past the farthest point of the surface", true, nullptr, nullptr, {}, {}, {}},
      {"two-cones-face-and-circle", "two cones meeting at (0, 0, 3), the circle at their rim", 3, 5,
       "the distance reaches a pole of the surface", false, nullptr, nullptr, {}, {}, {}},
      {"plane-face-and-triangle", "a tilted plane, the triangle (0, 0) (8, 0) (3, 6)", 0.5, 0, nullptr, true, nullptr, nullptr, {}, {}, {}},
      {"plane-face-and-thin-ellipse", "a tilted plane, an ellipse 5 x 0.3", 0.1, 0, nullptr, true, nullptr, nullptr, {}, {}, {}},
  };
  for (Fixture& f : fixtures) {
    const std::string path = std::string(JCAD_SOURCE_DIR) + "/tests/support/" + f.file + ".brep";
    const int before = doc.ObjectCount();
    if (host.RunScript({"SelNone", "Import " + path, "SelNone"}) != 0 || doc.ObjectCount() != before + 2)
      Die(std::string("cannot import ") + path + ":\n" + host.Output());
    CRhinoObjectIterator all(doc);
    int seen = 0;
    for (CRhinoObject* o = all.First(); o; o = all.Next())
      if (seen++ >= before) (o->ObjectType() == ON::brep_object ? f.face : f.curve) = o;
    if (!f.face || !f.curve) Die(std::string("no face or no curve in ") + path);
    const TopoDS_Shape shape = bench::ReadBrep(path, Die);
    TopExp_Explorer faces(shape, TopAbs_FACE), edges(shape, TopAbs_EDGE, TopAbs_FACE);
    if (!faces.More() || !edges.More()) Die(path + " holds no face or no free edge");
    for (int r = 0; r < repeats; r++) {
      const int count = doc.ObjectCount();
      Clock::time_point t0 = Clock::now();
      host.RunScript({"Sketherk", Pick(f.curve), "", Pick(f.face), std::to_string(f.good)});
      Clock::time_point t1 = Clock::now();
      if (host.LastResult() != CRhinoCommand::success || doc.ObjectCount() == count)
        Die(std::string("Sketherk on ") + f.file + " failed:\n" + host.Output());
      f.ours.push_back(Seconds(t0, t1));
      if (f.pull) {
        t0 = Clock::now();
        EnginePull(TopoDS::Face(faces.Current()), TopoDS::Edge(edges.Current()));
        f.floor.push_back(Seconds(t0, Clock::now()));
      }
      host.RunScript({"Undo", "SelNone"});
      host.ClearOutput();
      if (f.refused <= 0) continue;
      t0 = Clock::now();
      host.RunScript({"Sketherk", Pick(f.curve), "", Pick(f.face), std::to_string(f.refused)});
      t1 = Clock::now();
      if (host.LastResult() != CRhinoCommand::failure || doc.ObjectCount() != count ||
          host.Output().find(f.reason) == std::string::npos)
        Die(std::string("Sketherk on ") + f.file + " was not refused as it should:\n" + host.Output());
      f.refusing.push_back(Seconds(t0, t1));
      host.RunScript({"SelNone"});
      host.ClearOutput();
    }
  }

  // The dense near-cusp on a cylinder beside the same shape through fewer points.
  constexpr double kCuspDistance = 0.2;
  constexpr int kCoarseEvery = 20;  // of the dense curve's points, for the coarse one
  CRhinoObject *cylinder = nullptr, *dense = nullptr;
  {
    const std::string path = std::string(JCAD_SOURCE_DIR) + "/tests/support/cylinder-face-and-dense-near-cusp.brep";
    const int before = doc.ObjectCount();
    if (host.RunScript({"SelNone", "Import " + path, "SelNone"}) != 0 || doc.ObjectCount() != before + 2)
      Die("cannot import " + path + ":\n" + host.Output());
    CRhinoObjectIterator all(doc);
    int seen = 0;
    for (CRhinoObject* o = all.First(); o; o = all.Next())
      if (seen++ >= before) (o->ObjectType() == ON::brep_object ? cylinder : dense) = o;
  }
  const ON_Curve* dense_curve = dense ? ON_Curve::Cast(dense->Geometry()) : nullptr;
  ON_NurbsCurve dense_nurbs;
  if (!cylinder || !dense_curve || !dense_curve->GetNurbForm(dense_nurbs)) Die("no cylinder or no near-cusp curve");
  ON_3dPointArray coarse_points;  // the dense curve's points are its values at its knots
  for (int k = dense_nurbs.Order() - 2, i = 0; k < dense_nurbs.KnotCount() - dense_nurbs.Order() + 2; k++, i++)
    if (i % kCoarseEvery == 0) coarse_points.Append(dense_nurbs.PointAt(dense_nurbs.Knot(k)));
  std::unique_ptr<ON_NurbsCurve> coarse_curve(RhinoInterpCurve(3, coarse_points, nullptr, nullptr, 1));
  CRhinoObject* coarse = coarse_curve ? doc.AddCurveObject(*coarse_curve) : nullptr;
  if (!coarse) Die("the coarse near-cusp curve was not made");
  std::vector<double> cusp_times[2];
  CRhinoObject* const cusps[2] = {dense, coarse};
  for (int r = 0; r < repeats; r++)
    for (int n = 0; n < 2; n++) {
      const int count = doc.ObjectCount();
      const Clock::time_point t0 = Clock::now();
      host.RunScript({"Sketherk", Pick(cusps[n]), "", Pick(cylinder), std::to_string(kCuspDistance)});
      const Clock::time_point t1 = Clock::now();
      if (host.LastResult() != CRhinoCommand::success || doc.ObjectCount() != count + 2 ||
          host.Output().find("Curve 1 has") != std::string::npos)
        Die("Sketherk on the near-cusp did not make both sides:\n" + host.Output());
      cusp_times[n].push_back(Seconds(t0, t1));
      host.RunScript({"Undo", "SelNone"});
      host.ClearOutput();
    }

  std::printf("Sketherk on a ring band (periodic, radius %.1f, %.0f wide), distance %.1f, median of %d runs\n",
              kBandRadius, 2 * kHalfWidth, kDistance, repeats);
  for (const Case& c : cases) {
    const double o = Median(c.ours), f = Median(c.floor);
    std::printf("  %s\n", c.name);
    std::printf("    Sketherk, both sides (ours): %9.3f ms (target: under 300 ms)\n", 1e3 * o);
    std::printf("    one engine pull (OCCT):      %9.3f ms\n", 1e3 * f);
    std::printf("    ratio:                       %9.2f (target: at most 3)\n", f > 0 ? o / f : 0.0);
  }
  const double good = Median(iso.ours), bad = Median(far);
  std::printf("  %s at distance %.0f (beyond the band: fails, nothing added)\n", iso.name, kFarDistance);
  std::printf("    Sketherk failing (ours):     %9.3f ms\n", 1e3 * bad);
  std::printf("    Sketherk at %.1f (ours):      %9.3f ms\n", kDistance, 1e3 * good);
  std::printf("    ratio:                       %9.2f (target: at most 2)\n", good > 0 ? bad / good : 0.0);
  const double sgood = Median(sphere_good), sfar = Median(sphere_far);
  std::printf("Sketherk on a sphere of radius %.0f (imported BREP), median of %d runs\n", kSphereRadius, repeats);
  std::printf("  its equator at %.0f, past the pole (refused, nothing added)\n", kSpherePastPole);
  std::printf("    Sketherk refusing (ours):    %9.3f ms\n", 1e3 * sfar);
  std::printf("    Sketherk at %.0f (ours):        %9.3f ms\n", kSphereGood, 1e3 * sgood);
  std::printf("    ratio:                       %9.2f (target: at most 3)\n", sgood > 0 ? sfar / sgood : 0.0);
  for (const Fixture& f : fixtures) {
    const double o = Median(f.ours), no = Median(f.refusing);
    std::printf("Sketherk on %s (imported BREP), median of %d runs\n", f.title, repeats);
    std::printf("  at %g (made)\n", f.good);
    std::printf("    Sketherk, both sides (ours): %9.3f ms\n", 1e3 * o);
    if (f.pull) {
      const double fl = Median(f.floor);
      std::printf("    one engine pull (OCCT):      %9.3f ms\n", 1e3 * fl);
      std::printf("    ratio:                       %9.2f (target: at most 3)\n", fl > 0 ? o / fl : 0.0);
    }
    if (f.refused <= 0) continue;
    std::printf("  at %.0f (refused, nothing added)\n", f.refused);
    std::printf("    Sketherk refusing (ours):    %9.3f ms\n", 1e3 * no);
    std::printf("    ratio to the made offset:    %9.2f (target: at most 3)\n", o > 0 ? no / o : 0.0);
  }
  const double dense_time = Median(cusp_times[0]), coarse_time = Median(cusp_times[1]);
  std::printf("Sketherk on a cylinder of radius 4, an open curve with a near-cusp (imported BREP), median of %d runs\n",
              repeats);
  std::printf("  at %g (both sides, the fold cut away)\n", kCuspDistance);
  std::printf("    through %d points (ours):  %9.3f ms\n", coarse_points.Count() * kCoarseEvery - kCoarseEvery + 1,
              1e3 * dense_time);
  std::printf("    through %d points (ours):   %9.3f ms\n", coarse_points.Count(), 1e3 * coarse_time);
  std::printf("    ratio:                       %9.2f (target: at most 3)\n",
              coarse_time > 0 ? dense_time / coarse_time : 0.0);
  return 0;
}
