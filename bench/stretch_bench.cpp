// Stretches, timed: ON_Brep::Transform by an uneven scale (1, 1.25, 1.5
// about the origin, as Zomoth makes) of shapes whose faces are no planes or
// B-splines, each on a fresh copy: the tests' offset revolutions of a
// hyperbola and of an offset ellipse, the offset bead drilled through, a
// sphere r 4 drilled through by a hole r 0.5, and the heart prism. Beside
// it, the engine's own general transform (`BRepBuilderAPI_GTransform`, its
// NURBS conversion, looser and re-parameterised) of the same shape. Prints
// the medians and the ratio for each shape the engine stretches. Target: at
// most 4x.
//
//   stretch_bench [--repeats 11]
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>
#include <gp_GTrsf.hxx>

#include "bench_timing.h"
#include "brep/occt_bridge.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

const char* const kUsage = "usage: stretch_bench [--repeats N (11)]";

constexpr bench::Stop Die{"stretch_bench", bench::Say::err};

TopoDS_Shape Read(const char* name) {
  TopoDS_Shape s;
  BRep_Builder b;
  if (!BRepTools::Read(s, (std::string(JCAD_SOURCE_DIR "/tests/support/") + name).c_str(), b))
    Die(std::string("cannot read ") + name);
  return s;
}

void Time(const char* what, const TopoDS_Shape& shape, int repeats) {
  const std::unique_ptr<ON_Brep> brep(occt_bridge::NewBrep(shape));
  if (!brep) Die("no brep");
  const ON_Xform xf = ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 1.0, 1.25, 1.5);
  gp_GTrsf g;
  g.SetValue(2, 2, 1.25);
  g.SetValue(3, 3, 1.5);
  g.SetForm();
  std::vector<double> ours, engine;
  bool engine_done = true;
  for (int rep = 0; rep < repeats; rep++) {
    ON_Brep copy(*brep);
    Clock::time_point t0 = Clock::now();
    if (!copy.Transform(xf)) Die(std::string(what) + ": not stretched");
    ours.push_back(Seconds(t0, Clock::now()));
    t0 = Clock::now();
    try {
      BRepBuilderAPI_GTransform tr(shape, g, true);
      engine_done = engine_done && tr.IsDone() && !tr.Shape().IsNull();
    } catch (Standard_Failure&) {
      engine_done = false;
    }
    engine.push_back(Seconds(t0, Clock::now()));
  }
  const double o = Median(ours), e = Median(engine);
  std::printf("%s, repeats %d\n", what, repeats);
  std::printf("  stretch        %9.3f ms (median)\n", 1e3 * o);
  std::printf("  engine         %9.3f ms (median%s)\n", 1e3 * e, engine_done ? "" : "; it failed");
  if (engine_done) std::printf("  ratio          %9.2f (target 4)\n", e > 0 ? o / e : 0.0);
  else std::printf("  ratio              -   (the engine cannot stretch it)\n");
}

}  // namespace

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  const bench::RunOptions run = bench::ParseRunOptions(argc, argv, 11, "/tmp");
  Time("offset revolution of a hyperbola", Read("offset-revolution-of-a-hyperbola.brep"), run.repeats);
  Time("offset revolution of an offset ellipse", Read("offset-revolution-of-an-offset-ellipse.brep"), run.repeats);
  Time("offset bead drilled through", Read("offset-bead-drilled-through.brep"), run.repeats);
  const TopoDS_Shape hole = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, -5, 0), gp_Dir(0, 1, 0)), 0.5, 10).Shape();
  Time("bead drilled through", BRepAlgoAPI_Cut(BRepPrimAPI_MakeSphere(4).Shape(), hole).Shape(), run.repeats);
  Time("heart prism", Read("heart-prism.brep"), run.repeats);
  return 0;
}
