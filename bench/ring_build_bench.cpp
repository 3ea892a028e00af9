// Raikinax's ring build with its defaults, timed as a user runs it (one
// "RING MAKE" click through the host: ring flag, edits, rail, section
// getter, shapes, sweep into one surface, the old ring deleted, the new one
// added, redraw, ring info written), beside the raw engine sweep of the
// same seven sections: BRepOffsetAPI_MakePipeShell along the same rail,
// split at the stations so that each section stands on a vertex of the
// spine. Prints both medians, their ratio (target: at most 3) and what the
// two results are (checked after the timing).
//
//   ring_build_bench [--repeats N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRep_Tool.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>

#include "bench_timing.h"
#include "host.h"
#include "kit/rings/ring_maker.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

ON_NurbsCurve Ellipse() {
  ON_NurbsCurve nc;
  ON_Circle(ON_3dPoint(0, 0, 0), 1.0).GetNurbForm(nc);
  nc.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 0.8, 0.5, 1.0));
  nc.Translate(ON_3dVector(20, 5, 0));
  return nc;
}

// The engine's form of a layer curve (clamped first).
Handle(Geom_BSplineCurve) Engine(const ON_Curve& c) {
  ON_NurbsCurve nc;
  if (!c.GetNurbForm(nc) || !nc.ClampEnd(2)) return nullptr;
  const int n = nc.CVCount(), p = nc.Degree();
  std::vector<double> flat = {nc.m_knot.front()};
  flat.insert(flat.end(), nc.m_knot.begin(), nc.m_knot.end());
  flat.push_back(nc.m_knot.back());
  std::vector<double> k;
  std::vector<int> m;
  for (double x : flat) {
    if (!k.empty() && k.back() == x)
      m.back()++;
    else
      k.push_back(x), m.push_back(1);
  }
  TColgp_Array1OfPnt poles(1, n);
  TColStd_Array1OfReal w(1, n), K(1, (int)k.size());
  TColStd_Array1OfInteger M(1, (int)m.size());
  for (int i = 0; i < n; i++) {
    ON_3dPoint q;
    nc.GetCV(i, q);
    poles(i + 1) = gp_Pnt(q.x, q.y, q.z);
    w(i + 1) = nc.Weight(i);
  }
  for (size_t i = 0; i < k.size(); i++) K((int)i + 1) = k[i], M((int)i + 1) = m[i];
  return new Geom_BSplineCurve(poles, w, K, M, p);
}

// The raw sweep: the rail split at the stations, one section per vertex.
bool PipeShell(const ON_NurbsCurve& rail, const kit::RingShapes& shapes, TopoDS_Shape* out) {
  Handle(Geom_BSplineCurve) g = Engine(rail);
  if (g.IsNull()) return false;
  std::vector<double> cuts = {g->FirstParameter()};
  for (double t : shapes.params)
    if (t > cuts.back() + 1e-9 && t < g->LastParameter() - 1e-9) cuts.push_back(t);
  cuts.push_back(g->LastParameter());
  BRepBuilderAPI_MakeWire spine;
  for (size_t i = 0; i + 1 < cuts.size(); i++) spine.Add(BRepBuilderAPI_MakeEdge(g, cuts[i], cuts[i + 1]).Edge());
  const TopoDS_Wire wire = spine.Wire();
  BRepOffsetAPI_MakePipeShell pipe(wire);
  for (size_t i = 0; i < shapes.shapes.size(); i++) {
    Handle(Geom_BSplineCurve) s = Engine(*shapes.shapes[i]);
    if (s.IsNull()) return false;
    const TopoDS_Wire profile = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(s).Edge()).Wire();
    // The spine vertex nearest the station.
    TopoDS_Vertex v;
    double best = 1e300;
    const gp_Pnt p = g->Value(shapes.params[i]);
    for (TopExp_Explorer ex(wire, TopAbs_VERTEX); ex.More(); ex.Next()) {
      const double d = BRep_Tool::Pnt(TopoDS::Vertex(ex.Current())).Distance(p);
      if (d < best) best = d, v = TopoDS::Vertex(ex.Current());
    }
    pipe.Add(profile, v, false, false);
  }
  pipe.Build();
  if (!pipe.IsDone()) return false;
  *out = pipe.Shape();
  return true;
}

}  // namespace

const char* const kUsage =
    "usage: ring_build_bench [--repeats N]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  int repeats = 21;
  for (int a = 1; a + 1 < argc; a += 2)
    if (!std::strcmp(argv[a], "--repeats")) repeats = std::max(1, std::atoi(argv[a + 1]));

  JHost host;
  if (host.LoadPlugins(JCAD_PLUGIN_DIR) < 1 || !RhinoApp().FindCommand(L"Raikinax")) {
    std::printf("Raikinax is not built (%s)\n", JCAD_PLUGIN_DIR);
    return 1;
  }
  const ON_NurbsCurve section = Ellipse();
  CRhinoObjectAttributes a = host.Doc().DefaultAttributes();
  a.m_name = "section";
  CRhinoObject* obj = host.Doc().AddCurveObject(section, &a);
  if (!obj) return 1;
  obj->Select(true);
  if (host.RunScript({"Raikinax"}) != 0) {
    std::printf("%s\n", host.Output().c_str());
    return 1;
  }

  // The same seven sections and rail, made by the kit as the build makes them.
  const kit::RingMaker& maker = kit::OpenRingMaker();
  const kit::SliderPositions P = [](int id) { return (id == 9041 || id == 9042) ? 1 : 0; };
  std::unique_ptr<ON_NurbsCurve> rail(
      kit::RingMakerRail(maker, kit::RingSizeToRadius(12.0), P, kit::RingEndStyle::standard));
  kit::RingShapes shapes;
  if (!rail || !kit::PlaceRingShapes(maker, 12.0, 0.7, kit::RingEndStyle::standard, P, {&section}, *rail, shapes)) {
    std::printf("the shapes could not be made\n");
    return 1;
  }

  std::vector<double> build, raw;
  int faces = 0;
  bool valid = false, raw_ok = true;
  for (int r = 0; r <= repeats; r++) {
    Clock::time_point t0 = Clock::now();
    const int rc = host.RunScript({"dialog click 9002"});
    Clock::time_point t1 = Clock::now();
    if (rc != 0) {
      std::printf("the build failed:\n%s\n", host.Output().c_str());
      return 1;
    }
    host.ClearOutput();
    TopoDS_Shape pipe;
    try {
      raw_ok = PipeShell(*rail, shapes, &pipe) && raw_ok;
    } catch (const Standard_Failure& e) {
      std::printf("the engine sweep failed: %s\n", e.GetMessageString());
      raw_ok = false;
    }
    Clock::time_point t2 = Clock::now();
    if (raw_ok && r == repeats) {
      for (TopExp_Explorer ex(pipe, TopAbs_FACE); ex.More(); ex.Next()) faces++;
      valid = BRepCheck_Analyzer(pipe).IsValid();
    }
    if (r == 0) continue;  // warm-up
    build.push_back(Seconds(t0, t1));
    raw.push_back(Seconds(t1, t2));
  }

  int rings = 0, ring_faces = 0;
  bool ring_valid = false;
  for (CRhinoObject* o : host.Doc().Objects())
    if (!o->IsDeleted() && o->ObjectType() == ON::brep_object) {
      const ON_Brep* b = ON_Brep::Cast(o->Geometry());
      rings++;
      ring_faces = b->FaceCount();
      ring_valid = b->IsValid();
    }
  const double mb = Median(build), mr = Median(raw);
  std::printf("Raikinax default build (one RING MAKE click): median %.2f ms over %d builds\n", mb * 1e3, repeats);
  std::printf("  result: %d ring(s) in the document, %d face(s), %s\n", rings, ring_faces,
              ring_valid ? "valid" : "not valid");
  std::printf("Engine sweep of the same seven sections (MakePipeShell, spine split at the stations): median %.2f ms\n",
              mr * 1e3);
  std::printf("  result: %s, %d face(s), %s\n", raw_ok ? "built" : "failed", faces, valid ? "valid" : "not valid");
  if (mr > 0) std::printf("ratio build / engine sweep: %.2f (target: at most 3)\n", mb / mr);
  return 0;
}
