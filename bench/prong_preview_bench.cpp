// Times the live preview of the prong placed by clicking (Laifuskeil) against
// the engine's own work on the same prong: the shank and the head revolved,
// sewn, the foot capped and the solid made (and, printed apart, meshed for
// the screen). Each frame runs through the host as a cursor move does. The
// best of several runs is printed with the ratio.
//
//   build/bin/prong_preview_bench [frames] [runs]
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Geom_Circle.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "host.h"

namespace {

using bench::Clock;
using bench::Ms;

// The default prong at the origin of the plane z = 0: shank radius 0.25 from
// z = -0.2 to 0.5, a round head 0.125 high, the foot disc at z = -0.2.
bool EngineProng(bool mesh) {
  const gp_Ax1 axis(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
  const TopoDS_Edge side = BRepBuilderAPI_MakeEdge(gp_Pnt(0.25, 0, -0.2), gp_Pnt(0.25, 0, 0.5));
  Handle(Geom_TrimmedCurve) arc = GC_MakeArcOfCircle(gp_Pnt(0.25, 0, 0.5), gp_Pnt(0.1768, 0, 0.5884),
                                                     gp_Pnt(0, 0, 0.625)).Value();
  const TopoDS_Edge top = BRepBuilderAPI_MakeEdge(arc);
  const TopoDS_Shape shank = BRepPrimAPI_MakeRevol(side, axis).Shape();
  const TopoDS_Shape head = BRepPrimAPI_MakeRevol(top, axis).Shape();
  const gp_Circ rim(gp_Ax2(gp_Pnt(0, 0, -0.2), gp_Dir(0, 0, 1)), 0.25);
  const TopoDS_Face foot =
      BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, -0.2), gp_Dir(0, 0, 1)),
                              BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(rim)).Wire());
  BRepBuilderAPI_Sewing sew(0.001);
  sew.Add(shank);
  sew.Add(head);
  sew.Add(foot);
  sew.Perform();
  TopExp_Explorer shells(sew.SewedShape(), TopAbs_SHELL);
  if (!shells.More()) return false;
  BRepBuilderAPI_MakeSolid ms(TopoDS::Shell(shells.Current()));
  if (!ms.IsDone()) return false;
  TopoDS_Solid solid = ms.Solid();
  BRepLib::OrientClosedSolid(solid);
  if (mesh) BRepMesh_IncrementalMesh(solid, 0.002 * 0.9, false, 0.5, false);
  return true;
}

}  // namespace

const char* const kUsage =
    "usage: prong_preview_bench [FRAMES] [RUNS]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  JHost host;
  if (host.LoadPlugins(JCAD_PLUGIN_DIR) == 0) {
    std::fprintf(stderr, "no plug-ins in %s\n", JCAD_PLUGIN_DIR);
    return 1;
  }
  ON_PlaneSurface plane(ON_Plane::World_xy, ON_Interval(-5, 5), ON_Interval(-5, 5));
  CRhinoObjectAttributes named;
  named.m_name = L"plane10";
  host.Doc().AddSurfaceObject(plane, &named);
  std::vector<std::string> lines = {"Laifuskeil", "pick plane10"};
  for (int i = 0; i < frames; i++) lines.push_back("cursor 0,0,0");
  lines.push_back("Esc");

  double ours = 1e300, engine = 1e300, engine_mesh = 1e300;
  bool ok = true;
  for (int r = 0; r < runs; r++) {
    const size_t before = host.FramesShown();
    auto t0 = Clock::now();
    ok = host.RunScript(lines) == 0 && ok;
    auto t1 = Clock::now();
    ok = ok && host.FramesShown() == before + frames && !host.Frames().back().records.empty();
    ours = std::min(ours, Ms(t0, t1) / frames);

    t0 = Clock::now();
    for (int i = 0; i < frames; i++) ok = EngineProng(false) && ok;
    t1 = Clock::now();
    engine = std::min(engine, Ms(t0, t1) / frames);
    t0 = Clock::now();
    for (int i = 0; i < frames; i++) ok = EngineProng(true) && ok;
    t1 = Clock::now();
    engine_mesh = std::min(engine_mesh, Ms(t0, t1) / frames);
  }
  std::printf("prong preview frame:                  %8.3f ms (best of %d runs of %d frames)\n", ours, runs, frames);
  std::printf("engine revolves, join, cap:           %8.3f ms\n", engine);
  std::printf("engine revolves, join, cap and mesh:  %8.3f ms\n", engine_mesh);
  std::printf("ratio frame / engine work:            %8.2f (at most 2)\n", ours / engine);
  if (!ok) std::printf("a build failed\n");
  return ok ? 0 : 1;
}
