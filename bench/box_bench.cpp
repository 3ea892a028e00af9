// Boxes, timed: the layer's tight box (ON_Brep::GetTightBoundingBox, every
// face searched by bounds over what it keeps) of a bead (a sphere r 4)
// drilled through by a hole r 0.5 and turned 20 degrees about z, plain and
// with its sphere an offset by 0.5 of a rational B-spline sphere r 3.5 (the
// tests' offset-bead-drilled-through.brep), each on a fresh copy, beside the
// engine's own optimal box (`BRepBndLib::AddOptimal`, no triangulation, no
// tolerances) of the same bead undrilled: its sphere face over its whole
// domain, in the engine's NURBS form for the plain bead (the engine boxes
// its own sphere by formula), the offset face as it is. Also prints the
// engine's optimal box of the drilled bead itself. Prints the medians and
// the ratio to the floor for each. Target: at most 1x.
// Then the beads whose extremes lie all along a hole's rim: drilled along y
// by a hole r 0.5 (bead-drilled-along-y.brep) and along x and y by holes
// r 1 (bead-drilled-crosswise.brep), as read and turned 30 degrees about y
// (the holes' rims still the extremes in y). Each box beside its closed
// form (the rims' sqrt(16 - r^2) where a hole runs along an axis, else 4)
// and the engine's optimal boxes as above. Target: each within 1 s (the
// floor's ratio printed for reference).
//
//   box_bench [--repeats 21]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Surface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include "bench_engine.h"
#include "bench_timing.h"
#include "brep/occt_bridge.h"
#include "host.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

const char* const kUsage = "usage: box_bench [--repeats N (21)]";

constexpr bench::Stop Die{"box_bench", bench::Say::err};

TopoDS_Shape Turned(const TopoDS_Shape& s, double degrees, const gp_Dir& axis = gp_Dir(0, 0, 1)) {
  gp_Trsf t;
  t.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), axis), degrees * M_PI / 180);
  return BRepBuilderAPI_Transform(s, t, true).Shape();
}

// The face of the shape that is not a plane or a cylinder (the bead's
// sphere or its offset) over its surface's whole domain.
TopoDS_Shape Untrimmed(const TopoDS_Shape& s) {
  for (TopExp_Explorer x(s, TopAbs_FACE); x.More(); x.Next()) {
    const TopoDS_Face& f = TopoDS::Face(x.Current());
    Handle(Geom_Surface) g = BRep_Tool::Surface(f);
    const bool sphere = g->IsKind(STANDARD_TYPE(Geom_OffsetSurface)) || g->DynamicType()->Name() == std::string("Geom_SphericalSurface");
    if (!sphere) continue;
    double u0, u1, v0, v1;
    g->Bounds(u0, u1, v0, v1);
    const TopoDS_Shape face = BRepBuilderAPI_MakeFace(g, u0, u1, v0, v1, 1e-7).Shape();
    return g->IsKind(STANDARD_TYPE(Geom_OffsetSurface)) ? face : BRepBuilderAPI_NurbsConvert(face, true).Shape();
  }
  Die("no sphere face");
}

// Times the boxes of the bead; with `exact` (x, y, z half extents of its
// closed form) prints how far the layer's box lies from it and stops past
// 1e-6.
void Time(const char* what, const TopoDS_Shape& bead, int repeats, const double* exact = nullptr) {
  const std::unique_ptr<ON_Brep> brep(occt_bridge::NewBrep(bead));
  if (!brep) Die("no brep");
  const TopoDS_Shape whole = Untrimmed(bead);
  std::vector<double> ours, engine, drilled;
  ON_BoundingBox box;
  Bnd_Box floor_box;
  for (int rep = 0; rep < repeats; rep++) {
    ON_Brep copy(*brep);  // a fresh copy: no box kept
    Clock::time_point t0 = Clock::now();
    if (!copy.GetTightBoundingBox(box)) Die("no box");
    ours.push_back(Seconds(t0, Clock::now()));
    floor_box.SetVoid();
    t0 = Clock::now();
    BRepBndLib::AddOptimal(whole, floor_box, false, false);
    engine.push_back(Seconds(t0, Clock::now()));
    Bnd_Box b;
    t0 = Clock::now();
    BRepBndLib::AddOptimal(bead, b, false, false);
    drilled.push_back(Seconds(t0, Clock::now()));
  }
  double x0, y0, z0, x1, y1, z1;
  floor_box.Get(x0, y0, z0, x1, y1, z1);
  const double o = Median(ours), e = Median(engine);
  std::printf("%s, repeats %d\n", what, repeats);
  std::printf("  tight box      %9.3f ms (median; %.6f .. %.6f, %.6f .. %.6f, %.6f .. %.6f)\n", 1e3 * o, box.m_min.x,
              box.m_max.x, box.m_min.y, box.m_max.y, box.m_min.z, box.m_max.z);
  std::printf("  engine optimal %9.3f ms (median; undrilled: %.6f .. %.6f in x)\n", 1e3 * e, x0, x1);
  std::printf("  engine drilled %9.3f ms (median; its optimal box of the drilled bead, for reference)\n",
              1e3 * Median(drilled));
  std::printf("  ratio          %9.2f (%s)\n", e > 0 ? o / e : 0.0, exact ? "for reference" : "target 1");
  if (exact) {
    const double lo[3] = {box.m_min.x, box.m_min.y, box.m_min.z}, hi[3] = {box.m_max.x, box.m_max.y, box.m_max.z};
    double off = 0;
    for (int k = 0; k < 3; k++) off = std::max({off, std::fabs(hi[k] - exact[k]), std::fabs(lo[k] + exact[k])});
    std::printf("  closed form    %.6f, %.6f, %.6f either way; the box %.2g from it; %.3f s (target 1 s)\n", exact[0],
                exact[1], exact[2], off, o);
    if (off > 1e-6) Die(std::string(what) + ": the box is off its closed form");
  }
}

}  // namespace

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  const bench::RunOptions run = bench::ParseRunOptions(argc, argv, 21, "/tmp");
  const TopoDS_Shape hole =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, -5, 0), gp_Dir(0, 1, 0)), 0.5, 10).Shape();
  const TopoDS_Shape plain = BRepAlgoAPI_Cut(BRepPrimAPI_MakeSphere(4).Shape(), hole).Shape();
  Time("bead drilled through, turned 20", Turned(plain, 20), run.repeats);
  TopoDS_Shape offset;
  BRep_Builder b;
  if (!BRepTools::Read(offset, JCAD_SOURCE_DIR "/tests/support/offset-bead-drilled-through.brep", b))
    Die("cannot read the offset bead");
  Time("offset bead drilled through, turned 20", Turned(offset, 20), run.repeats);
  // Rims sqrt(16 - 0.25) and sqrt(16 - 1) from the centre.
  const double along_y[3] = {4, std::sqrt(15.75), 4}, crosswise[3] = {std::sqrt(15.0), std::sqrt(15.0), 4},
               crosswise_turned[3] = {4, std::sqrt(15.0), 4};
  const TopoDS_Shape y = bench::ReadBrep(JCAD_SOURCE_DIR "/tests/support/bead-drilled-along-y.brep", Die),
                     xy = bench::ReadBrep(JCAD_SOURCE_DIR "/tests/support/bead-drilled-crosswise.brep", Die);
  Time("bead drilled along y", y, run.repeats, along_y);
  Time("bead drilled along y, turned 30 about y", Turned(y, 30, gp_Dir(0, 1, 0)), run.repeats, along_y);
  Time("bead drilled along x and y", xy, run.repeats, crosswise);
  Time("bead drilled along x and y, turned 30 about y", Turned(xy, 30, gp_Dir(0, 1, 0)), run.repeats, crosswise_turned);
  return 0;
}
