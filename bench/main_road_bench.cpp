// The main road, timed: stones laid on the example ring, their seat cutters,
// save, open, STEP, BREP, STL and view images, for several stone counts.
// Every phase runs through the host as a user runs it and is timed beside a
// floor that does the same work with OpenCASCADE alone in the same process
// (the same ring, clicks, re-seating rule with one intersector per face,
// cutter dimensions and mesh rule). Each pair is repeated and the medians
// are printed with their ratio; peak memory of a whole job is measured in
// child processes. The STEP and BREP exports are also timed beside the
// engine's own write of the very shapes they export (the document's, one
// STEP product per object, one BREP compound), target at most 1.5.
//
//   main_road_bench [--ring FILE] [--counts 12,48,192] [--repeats N] [--memory N]
//             [--work DIR] [--no-volumes] [--skip PHASE,PHASE]
//   main_road_bench --job N ours|floor --ring FILE --work DIR   (one job, for --memory)
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <BinTools.hxx>
#include <Bnd_Box.hxx>
#include <ElCLib.hxx>
#include <Extrema_ExtPS.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Circle.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Message.hxx>
#include <Message_PrinterOStream.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <gp_Circ.hxx>
#include <gp_Lin.hxx>

#include "bench_engine.h"
#include "bench_timing.h"
#include "brep/occt_bridge.h"
#include "host.h"
#include "main_road_setup.h"

namespace {

using bench::TimeMs;

// Takes the samples by value, so sorting leaves the caller's list untouched. An empty list gives
// 0, and Print then prints a ratio of 0 instead of dividing by it. With an even count the two
// middle values are averaged: {1, 3, 4, 9} gives 3.5.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Gives -1 when stat fails, for example when the BREP phase was skipped and ours.brep was never
// written. Print prints that -1 as it is.
long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

constexpr bench::Stop Die{"main_road", bench::Say::err};

// A written file's bytes synced to the disk, as a safe replace syncs its
// temporary file before the rename.
void SyncFile(const std::string& path) {
  // Descriptor is read-only: fsync flushes the file's data either way, so no write access is
  // needed. A failure to open or to sync goes to Die with the path.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) Die("cannot sync " + path);
  close(fd);
}

using namespace bench::road;

// Deflection of exchange meshes: fine enough for small parts, relative for
// large ones (the exporter's rule, on the engine's box).
double ExportDeflection(const TopoDS_Shape& s) {
  // Uses the box's diagonal times 1e-3, clamped to [1e-4, 0.01]. A diagonal of 4 gives 0.004, a
  // diagonal of 50 gives 0.05 capped to 0.01, and a diagonal of 0.05 gives 5e-5 raised to 1e-4. An
  // empty box gives 0.01.
  Bnd_Box b;
  BRepBndLib::Add(s, b, false);
  if (b.IsVoid()) return 0.01;
  return std::min(0.01, std::max(1e-4, std::sqrt(b.SquareExtent()) * 1e-3));
}

// ---------------------------------------------------------------------------
// Our road, through the host.

struct Ours {
  // Every phase on our side goes through this host: scripts, open, save, export and view images
  // all act on its one document.
  JHost host;
  std::string ring, work;
  // Plug-ins are loaded only when the host lists none yet. A count of zero or less is fatal, since
  // no script could run without them.
  explicit Ours(const std::string& plugins, const std::string& ring_file, const std::string& dir)
      : ring(ring_file), work(dir) {
    if (host.PlugIns().empty() && host.LoadPlugins(plugins) <= 0) Die("no plug-ins in " + plugins);
  }
  // A nonzero result stops the run with the host's output. The output is cleared after every
  // script, so a later failure shows only the output of its own script.
  void Script(const std::vector<std::string>& lines) {
    if (host.RunScript(lines) != 0) Die("script failed:\n" + host.Output());
    host.ClearOutput();
  }
  // Reopens the ring file. RunOnce and Job call this before laying stones, so each run starts from
  // the example document and not from the stones of the run before.
  void Start() {
    std::string err;
    if (!host.Open(ring, &err)) Die(err);
  }
  // The command lines come from the shared setup, the same source as the floor's Clicks and
  // StoneDiameter, so both sides lay the same stones.
  void Lay(int n) { Script(LayStonesLines(n)); }
  void Cutters() { Script(SeatCutterLines()); }
  void Save(const std::string& f) {
    std::string err;
    if (!host.Save(f, &err)) Die(err);
  }
  void Open(const std::string& f) {
    std::string err;
    if (!host.Open(f, &err)) Die(err);
  }
  void Export(const std::string& f) {
    std::string err;
    if (!host.Export(f, false, &err)) Die(err);
  }
  void Image(const std::string& f) {
    std::string err;
    if (!host.WriteViewImage(f, "iso", &err)) Die(err);
  }
  // Cutters are taken to be undeleted, unnamed breps. The base and box that Volumes adds carry
  // names, so they are not counted.
  int CutterCount() {
    int n = 0;
    for (const CRhinoObject* o : host.Doc().Objects())
      if (!o->IsDeleted() && ON_Brep::Cast(o->Geometry()) && o->Attributes().m_name.IsEmpty()) n++;
    return n;
  }
  // The shapes an export of the visible objects writes, in its order.
  std::vector<TopoDS_Shape> ExportedShapes() {
    std::vector<TopoDS_Shape> out;
    for (const CRhinoObject* o : host.Doc().Objects()) {
      if (!o || o->IsDeleted() || !o->Geometry() || !o->IsVisible()) continue;
      const ON_Geometry* g = o->Geometry();
      if (const ON_Brep* b = ON_Brep::Cast(g)) {
        if (!occt_bridge::Shape(*b).IsNull()) out.push_back(occt_bridge::Shape(*b));
      } else if (const ON_Surface* s = ON_Surface::Cast(g)) {
        std::unique_ptr<ON_Brep> b(s->BrepForm());
        if (!b) Die("a surface has no brep form");
        out.push_back(occt_bridge::Shape(*b));
      } else if (const ON_Curve* c = ON_Curve::Cast(g)) {
        out.push_back(occt_bridge::MakeEdge(*c));
      } else if (const ON_Point* p = ON_Point::Cast(g)) {
        out.push_back(BRepBuilderAPI_MakeVertex(occt_bridge::ToPnt(p->point)).Vertex());
      }
    }
    return out;
  }
  // Uses the same test as CutterCount and returns the first match in document order, or nullptr.
  // Volumes relies on this to find the solid a command made.
  const ON_Brep* FirstCutter() {
    for (const CRhinoObject* o : host.Doc().Objects())
      if (!o->IsDeleted() && ON_Brep::Cast(o->Geometry()) && o->Attributes().m_name.IsEmpty())
        return ON_Brep::Cast(o->Geometry());
    return nullptr;
  }
};

// ---------------------------------------------------------------------------
// The floor: the same work with the engine alone.

struct Engine {
  // Told apart in Load by bounding-box height: the plate is the face with almost no z extent.
  TopoDS_Face band, plate;
  // Per face: the engine's projection and line intersector, made once.
  std::unique_ptr<BRepAdaptor_Surface> band_adaptor;
  Extrema_ExtPS band_ext;
  IntCurvesFace_ShapeIntersector band_lines;
  // One circle per stone that OnBand placed, in click order. There may be fewer than the stone
  // count, and cutters may be fewer again.
  std::vector<gp_Circ> circles;
  std::vector<TopoDS_Shape> cutters;

  // The ring's band and plate from a BREP file the host wrote.
  void Load(const std::string& brep_file) {
    // Every face whose z extent is under 0.01 becomes the plate, and every other face becomes the
    // band. With several of either kind, the last one read wins. Missing either one is fatal.
    const TopoDS_Shape s = bench::ReadBrep(brep_file, Die);
    for (TopExp_Explorer x(s, TopAbs_FACE); x.More(); x.Next()) {
      const TopoDS_Face& f = TopoDS::Face(x.Current());
      Bnd_Box b;
      BRepBndLib::Add(f, b, false);
      double x0, y0, z0, x1, y1, z1;
      b.Get(x0, y0, z0, x1, y1, z1);
      if (z1 - z0 < 0.01)  // the flat plate
        plate = f;
      else
        band = f;
    }
    if (band.IsNull() || plate.IsNull()) Die("the ring file has no band and plate");
  }
  // Must follow Load and come before Lay. The projection covers the band's whole parameter range
  // at tolerances 1e-10, and the line intersector uses tolerance 0.01. Clearing circles and
  // cutters makes each repetition start with no stones.
  void Start() {
    band_adaptor = std::make_unique<BRepAdaptor_Surface>(band);
    band_ext.Initialize(*band_adaptor, band_adaptor->FirstUParameter(), band_adaptor->LastUParameter(),
                        band_adaptor->FirstVParameter(), band_adaptor->LastVParameter(), 1e-10, 1e-10);
    band_lines = IntCurvesFace_ShapeIntersector();
    band_lines.Load(band, 0.01);
    circles.clear();
    cutters.clear();
  }
  // Nearest point of the band, in the face, with its outward normal.
  bool OnBand(const gp_Pnt& p, gp_Pnt& q, gp_Dir& n) {
    band_ext.Perform(p);
    if (!band_ext.IsDone() || band_ext.NbExt() == 0) return false;
    int best = 1;
    for (int i = 2; i <= band_ext.NbExt(); i++)
      if (band_ext.SquareDistance(i) < band_ext.SquareDistance(best)) best = i;
    double u, v;
    band_ext.Point(best).Parameter(u, v);
    BRepClass_FaceClassifier in(band, gp_Pnt2d(u, v), 1e-6);
    if (in.State() != TopAbs_IN && in.State() != TopAbs_ON) return false;
    gp_Vec du, dv;
    band_adaptor->D1(u, v, q, du, dv);
    gp_Vec nv = du.Crossed(dv);
    if (nv.Magnitude() < 1e-14) return false;
    if (band.Orientation() == TopAbs_REVERSED) nv.Reverse();
    n = gp_Dir(nv);
    return true;
  }
  // The circle in the tangent plane, moved along the normal by the offset
  // of the probe reaching farthest that way (20 probes across 2r each way).
  void Lay(int count) {
    // Clicks that miss the band are skipped, so fewer circles than count can result.
    const double r = 0.5 * StoneDiameter(count);
    for (const gp_Pnt& click : Clicks(count)) {
      gp_Pnt P;
      gp_Dir n;
      if (!OnBand(click, P, n)) continue;
      // The circle lies in the tangent plane at the projected point, with its axis along the
      // outward normal.
      gp_Circ c(gp_Ax2(P, n), r);
      gp_Vec T(0, 0, 0);
      bool met = false;
      // Probes sit every 18 degrees around the circle. Each line starts 2r above its probe along
      // n, points down, and is searched over 0..4r, which reaches from 2r above the plane to 2r
      // below it. The smallest parameter that is not outside the face is the first band surface
      // met from above.
      for (int i = 0; i < 20; i++) {
        const gp_Pnt S = ElCLib::Value(2 * M_PI * i / 20, c);
        const gp_Pnt A = S.Translated(gp_Vec(n) * (2 * r));
        band_lines.Perform(gp_Lin(A, n.Reversed()), 0.0, 4 * r);
        if (!band_lines.IsDone()) continue;
        double w = HUGE_VAL;
        gp_Pnt H;
        for (int k = 1; k <= band_lines.NbPnt(); k++)
          if (band_lines.WParameter(k) < w && band_lines.State(k) != TopAbs_OUT)
            w = band_lines.WParameter(k), H = band_lines.Pnt(k);
        if (w == HUGE_VAL) continue;
        const gp_Vec v(S, H);
        // Every v runs along n, so |v + n| is largest for the hit farthest along n. For a hit 0.05
        // above and another 0.02 below, |v + n| is 1.05 against 0.98, so the one above wins. If no
        // probe hits, T stays zero and the circle does not move.
        if (!met || (v + gp_Vec(n)).Magnitude() > (T + gp_Vec(n)).Magnitude()) T = v;
        met = true;
      }
      c.Translate(T);
      circles.push_back(c);
    }
  }
  // The default cone cutter: the girdle 0.1 up the face normal, a cylinder
  // of height 0.5 over it closed by a disc, and the cone to the apex 0.87 r
  // below along an arc bent 0.01 toward the apex: three revolved faces.
  void Cutters() {
    // The circle's centre is projected again for the face normal, and circles that now miss are
    // skipped. The axis is reversed only when it is more than 120 degrees from that normal. For r
    // = 1, measured from o: G is (1, 0, 0), T is (1, 0, 0.5), C is (0, 0, 0.5), Q is (0, 0, -0.87)
    // and M is (0.5, 0, -0.445). The arc Q–M–G, the segment G–T and the segment T–C turned a full
    // circle about o and z give cone, cylinder and disc.
    for (const gp_Circ& c : circles) {
      gp_Pnt P;
      gp_Dir N;
      if (!OnBand(c.Location(), P, N)) continue;
      gp_Dir z = c.Axis().Direction();
      if (z.Angle(N) > 120.0 * M_PI / 180.0) z.Reverse();
      const double r = c.Radius();
      const gp_Pnt o = c.Location().Translated(gp_Vec(N) * 0.1);
      const gp_Dir x = c.XAxis().Direction();
      const gp_Pnt G = o.Translated(gp_Vec(x) * r), T = G.Translated(gp_Vec(z) * 0.5),
                   C = o.Translated(gp_Vec(z) * 0.5), Q = o.Translated(gp_Vec(z) * (-0.87 * r));
      const gp_Pnt M = gp_Pnt(0.5 * (G.XYZ() + Q.XYZ())).Translated(gp_Vec(z) * -0.01);
      BRepBuilderAPI_MakeWire w;
      w.Add(BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(Q, M, G).Value()).Edge());
      w.Add(BRepBuilderAPI_MakeEdge(G, T).Edge());
      w.Add(BRepBuilderAPI_MakeEdge(T, C).Edge());
      BRepPrimAPI_MakeRevol rev(w.Wire(), gp_Ax1(o, z), 2 * M_PI);
      TopoDS_Shell shell;
      // Takes the last shell of the revolved shape and closes it into a solid.
      for (TopExp_Explorer x2(rev.Shape(), TopAbs_SHELL); x2.More(); x2.Next()) shell = TopoDS::Shell(x2.Current());
      BRepBuilderAPI_MakeSolid ms(shell);
      cutters.push_back(ms.Solid());
    }
  }
  // Order is band, plate, cutters, then one edge per circle. Save, Compound and ImageMeshes all
  // share this order.
  std::vector<TopoDS_Shape> Shapes() const {
    std::vector<TopoDS_Shape> out = {band, plate};
    out.insert(out.end(), cutters.begin(), cutters.end());
    for (const gp_Circ& c : circles) out.push_back(BRepBuilderAPI_MakeEdge(c).Edge());
    return out;
  }
  TopoDS_Compound Compound() const {
    BRep_Builder bb;
    TopoDS_Compound c;
    bb.MakeCompound(c);
    for (const TopoDS_Shape& s : Shapes()) bb.Add(c, s);
    return c;
  }
  // Layout: an int count in native size and byte order, then each shape in the engine's binary
  // form. Open reads it back in the same layout.
  void Save(const std::string& f) {
    std::ofstream out(f, std::ios::binary);
    const std::vector<TopoDS_Shape> shapes = Shapes();
    const int n = (int)shapes.size();
    out.write((const char*)&n, sizeof n);
    for (const TopoDS_Shape& s : shapes) BinTools::Write(s, out);
  }
  // Each shape read is given a bounding box, so its geometry is actually visited, and then
  // dropped. Nothing is kept after the phase.
  void Open(const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    int n = 0;
    in.read((char*)&n, sizeof n);
    std::vector<TopoDS_Shape> shapes(n);
    for (TopoDS_Shape& s : shapes) {
      BinTools::Read(s, in);
      Bnd_Box b;
      BRepBndLib::Add(s, b, false);
    }
  }
  // A single transfer of the whole compound, unlike StepOf's one transfer per shape.
  void Step(const std::string& f) {
    STEPControl_Writer w;
    w.Transfer(Compound(), STEPControl_AsIs);
    w.Write(f.c_str());
  }
  void Brep(const std::string& f) { BRepTools::Write(Compound(), f.c_str()); }
  // The engine's own writes of given shapes: one STEP product per shape (the
  // entity graph worked out after the last), one BREP compound.
  static void StepOf(const std::vector<TopoDS_Shape>& shapes, const std::string& f) {
    STEPControl_Writer w;
    for (size_t i = 0; i < shapes.size(); i++)
      if (w.Transfer(shapes[i], STEPControl_AsIs, i + 1 == shapes.size()) != IFSelect_RetDone)
        Die("the engine could not transfer a shape to STEP");
    if (w.Write(f.c_str()) != IFSelect_RetDone) Die("the engine could not write " + f);
  }
  static void BrepOf(const std::vector<TopoDS_Shape>& shapes, const std::string& f) {
    BRep_Builder bb;
    TopoDS_Compound c;
    bb.MakeCompound(c);
    for (const TopoDS_Shape& s : shapes) bb.Add(c, s);
    if (!BRepTools::Write(c, f.c_str())) Die("the engine could not write " + f);
  }
  // Meshes of copies, at the exporter's deflection; returns the triangles.
  static long MeshTriangles(const TopoDS_Shape& s, double deflection, std::vector<float>* out) {
    TopoDS_Shape copy = BRepBuilderAPI_Copy(s, false, false).Shape();
    BRepMesh_IncrementalMesh(copy, deflection, false, 0.5, false);
    long n = 0;
    for (TopExp_Explorer x(copy, TopAbs_FACE); x.More(); x.Next()) {
      TopLoc_Location loc;
      Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(TopoDS::Face(x.Current()), loc);
      if (t.IsNull()) continue;
      n += t->NbTriangles();
      if (!out) continue;
      for (int k = 1; k <= t->NbTriangles(); k++) {
        int a, b, c;
        t->Triangle(k).Get(a, b, c);
        const gp_Pnt p[3] = {t->Node(a), t->Node(b), t->Node(c)};
        const gp_Vec nn = gp_Vec(p[0], p[1]).Crossed(gp_Vec(p[0], p[2]));
        const double m = nn.Magnitude() > 0 ? nn.Magnitude() : 1;
        out->insert(out->end(), {(float)(nn.X() / m), (float)(nn.Y() / m), (float)(nn.Z() / m)});
        for (const gp_Pnt& q : p) out->insert(out->end(), {(float)q.X(), (float)q.Y(), (float)q.Z()});
      }
    }
    return n;
  }
  // Binary STL: an 80-byte zero header, a uint32 triangle count (floats / 12), then per triangle
  // 48 bytes of floats and a 2-byte attribute. For 1000 triangles that is 80 + 4 + 50 × 1000 =
  // 50084 bytes. Circle edges have no faces, so they add nothing.
  void Stl(const std::string& f) {
    std::vector<float> rec;
    for (const TopoDS_Shape& s : {TopoDS_Shape(band), TopoDS_Shape(plate)}) MeshTriangles(s, ExportDeflection(s), &rec);
    for (const TopoDS_Shape& s : cutters) MeshTriangles(s, ExportDeflection(s), &rec);
    std::ofstream out(f, std::ios::binary);
    char header[80] = {0};
    out.write(header, 80);
    const uint32_t n = (uint32_t)(rec.size() / 12);
    out.write((const char*)&n, 4);
    const uint16_t attr = 0;
    for (size_t i = 0; i < rec.size(); i += 12) {
      out.write((const char*)&rec[i], 48);
      out.write((const char*)&attr, 2);
    }
  }
  // A view image's meshes: every face at a thousandth of the model's size.
  long ImageMeshes() {
    Bnd_Box box;
    for (const TopoDS_Shape& s : Shapes()) BRepBndLib::Add(s, box, false);
    const double d = 0.001 * std::sqrt(box.SquareExtent());
    long n = 0;
    for (const TopoDS_Shape& s : {TopoDS_Shape(band), TopoDS_Shape(plate)}) n += MeshTriangles(s, d, nullptr);
    for (const TopoDS_Shape& s : cutters) n += MeshTriangles(s, d, nullptr);
    return n;
  }
};

// ---------------------------------------------------------------------------

const char* const kPhases[] = {"lay stones", "cutters", "save", "open", "STEP", "BREP", "STL", "view image"};
// Print reads each phase with at(), so every name here must be one that RunOnce passes to both.
const int kPhaseCount = sizeof kPhases / sizeof kPhases[0];

// One per stone count. The vectors take one sample per repetition. The sizes, triangle counts and
// object counts are overwritten by each run, so Print shows the last repetition's values.
struct Figures {
  std::map<std::string, std::vector<double>> ours, engine;
  // The engine's own write of the shapes the export wrote ("STEP", "BREP"),
  // and the sync of its file afterwards.
  std::map<std::string, std::vector<double>> same, same_sync;
  double second_image = 0;  // median, ms
  std::vector<double> second_images;
  std::vector<double> one_core_ours, one_core_floor;  // the image and its floor on one core
  long brep_before = 0, brep_after = 0;
  long tri_ours = 0, tri_floor = 0;
  int objects = 0, cutters = 0;
  // Framing the list in commas makes ",STEP," match only the whole phase name.
  std::string skip;  // ",phase,phase,"
};

// Work "/tmp/x", n 48 and repetition 2 give "/tmp/x/n48_2".
std::string Dir(const std::string& work, int n, int r) {
  return work + "/n" + std::to_string(n) + "_" + std::to_string(r);
}

void RunOnce(Ours& ours, Engine& eng, int n, int rep, const std::string& work, Figures& fig) {
  const std::string d = Dir(work, n, rep);
  mkdir(d.c_str(), 0755);
  // Ours is always timed before the floor within a phase. A skipped phase records 0 on both sides,
  // so its medians are 0 and its printed ratio is 0.
  auto both = [&](const char* phase, const std::function<void()>& a, const std::function<void()>& b) {
    if (!fig.skip.empty() && fig.skip.find(std::string(",") + phase + ",") != std::string::npos) {
      fig.ours[phase].push_back(0);
      fig.engine[phase].push_back(0);
      return;
    }
    fig.ours[phase].push_back(TimeMs(a));
    fig.engine[phase].push_back(TimeMs(b));
  };
  // Both sides restart here, so stones from the previous repetition are not carried over.
  ours.Start();
  eng.Start();
  both("lay stones", [&] { ours.Lay(n); }, [&] { eng.Lay(n); });
  both("cutters", [&] { ours.Cutters(); }, [&] { eng.Cutters(); });
  both("save", [&] { ours.Save(d + "/ours.jcd"); }, [&] { eng.Save(d + "/eng.bin"); });
  both("open", [&] { ours.Open(d + "/ours.jcd"); }, [&] { eng.Open(d + "/eng.bin"); });
  // The shapes the exports write, gathered untimed: the engine's side is
  // its write alone, then (apart) the sync the program's safe replace adds.
  // Every other run writes the engine's file first, so neither side
  // always finds the memory the other freed.
  const std::vector<TopoDS_Shape> exported = ours.ExportedShapes();
  auto same = [&](const char* phase, const std::string& file,
                  const std::function<void(const std::vector<TopoDS_Shape>&, const std::string&)>& write) {
    if (fig.skip.find(std::string(",") + phase + ",") != std::string::npos) return;
    fig.same[phase].push_back(TimeMs([&] { write(exported, file); }));
    fig.same_sync[phase].push_back(TimeMs([&] { SyncFile(file); }));
  };
  // Repetition 0 writes ours first, repetition 1 the engine's same-shape file first, and so on
  // alternately.
  const bool engine_first = rep % 2 == 1;
  if (engine_first) same("STEP", d + "/same.step", Engine::StepOf);
  both("STEP", [&] { ours.Export(d + "/ours.step"); }, [&] { eng.Step(d + "/eng.step"); });
  if (!engine_first) same("STEP", d + "/same.step", Engine::StepOf);
  if (engine_first) same("BREP", d + "/same.brep", Engine::BrepOf);
  both("BREP", [&] { ours.Export(d + "/ours.brep"); }, [&] { eng.Brep(d + "/eng.brep"); });
  if (!engine_first) same("BREP", d + "/same.brep", Engine::BrepOf);
  both("STL", [&] { ours.Export(d + "/ours.stl"); }, [&] { eng.Stl(d + "/eng.stl"); });
  both("view image", [&] { ours.Image(d + "/ours.svg"); }, [&] { eng.ImageMeshes(); });
  if (fig.skip.find(",view image,") == std::string::npos) {
    // Runs right after the first image, on the same document, to show how much a repeated image
    // costs.
    fig.second_images.push_back(TimeMs([&] { ours.Image(d + "/ours2.svg"); }));
    // Once more on one core (the process pinned to the core it runs on, as
    // taskset pins it), from fresh stones and cutters.
    ours.Start();
    ours.Lay(n);
    ours.Cutters();
    cpu_set_t all, one;
    // The full mask is saved first and restored afterwards. sched_getcpu gives -1 on failure,
    // which max turns into core 0. The floor's meshes are timed under the same pin.
    if (sched_getaffinity(0, sizeof all, &all) != 0) Die("cannot read the process's cores");
    CPU_ZERO(&one);
    CPU_SET(std::max(0, sched_getcpu()), &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) Die("cannot pin the process to one core");
    fig.one_core_ours.push_back(TimeMs([&] { ours.Image(d + "/ours_one_core.svg"); }));
    fig.one_core_floor.push_back(TimeMs([&] { eng.ImageMeshes(); }));
    sched_setaffinity(0, sizeof all, &all);
  }
  // ours.brep comes from the BREP phase, so this is -1 when that phase was skipped. The second
  // export comes after the STL export, so the two sizes show whether that export changed what BREP
  // writes.
  fig.brep_before = FileSize(d + "/ours.brep");
  ours.Export(d + "/ours_after_stl.brep");
  fig.brep_after = FileSize(d + "/ours_after_stl.brep");
  fig.objects = ours.host.Doc().ObjectCount();
  fig.cutters = ours.CutterCount();
  if (const ON_Brep* b = ours.FirstCutter()) {
    // Uses the floor's first cutter deflection so both counts use the same rule. With no floor
    // cutters, an empty shape gives 0.01.
    std::unique_ptr<ON_Mesh> m(b->CreateMesh(ExportDeflection(eng.cutters.empty() ? TopoDS_Shape() : eng.cutters[0])));
    fig.tri_ours = m ? m->FaceCount() : 0;
  }
  if (!eng.cutters.empty())
    fig.tri_floor = Engine::MeshTriangles(eng.cutters[0], ExportDeflection(eng.cutters[0]), nullptr);
}

// Every ratio is ours over the floor and is printed as 0 when the floor's median is 0, as for
// skipped phases. The per-cutter and per-object figures divide by at least 1.
void Print(int n, int repeats, const Figures& f) {
  std::printf("\nN = %d stones (diameter %.3f), %d objects, %d cutters; medians of %d runs, ms\n", n,
              StoneDiameter(n), f.objects, f.cutters, repeats);
  std::printf("  %-12s %10s %10s %8s\n", "phase", "ours", "floor", "ratio");
  for (const char* p : kPhases) {
    const double a = Median(f.ours.at(p)), b = Median(f.engine.at(p));
    const bool image = std::string(p) == "view image";
    std::printf("  %-12s %10.1f %10.1f %8.2f%s\n", p, a, b, b > 0 ? a / b : 0.0, image ? "  (target: at most 1.5)" : "");
  }
  const double first = Median(f.ours.at("view image")), second = Median(f.second_images);
  std::printf("  %-12s %10.1f %10s %8s   second / first = %.3f (target: at most 0.1)\n", "image again", second, "", "",
              first > 0 ? second / first : 0.0);
  const double one_ours = Median(f.one_core_ours), one_floor = Median(f.one_core_floor);
  std::printf("  %-12s %10.1f %10.1f %8.2f  (one core; target: at most 1.5)\n", "image 1 core", one_ours, one_floor,
              one_floor > 0 ? one_ours / one_floor : 0.0);
  // Rows appear only when the same-shape writes ran, that is, when the phase was not skipped.
  for (const char* p : {"STEP", "BREP"}) {
    if (!f.same.count(p)) continue;
    const double a = Median(f.ours.at(p)), b = Median(f.same.at(p)), s = Median(f.same_sync.at(p));
    std::printf("  %-12s %10.1f %10.1f %8.2f  (export / the engine's write of the same shapes; target: at most 1.5)\n",
                (std::string(p) + " write").c_str(), a, b, b > 0 ? a / b : 0.0);
    std::printf("  %-12s %10s %10.1f %8.2f  (the engine's write and a sync of its file, as a safe replace syncs)\n",
                (std::string(p) + " synced").c_str(), "", b + s, b + s > 0 ? a / (b + s) : 0.0);
  }
  std::printf("  per cutter: ours %.2f ms, eng %.2f ms (cutters target: at most 1.5); STEP per object %.3f ms\n",
              Median(f.ours.at("cutters")) / std::max(1, f.cutters), Median(f.engine.at("cutters")) / std::max(1, f.cutters),
              Median(f.ours.at("STEP")) / std::max(1, f.objects));
  std::printf("  triangles of one cutter at the export deflection: merged %ld, three faces %ld (%.2f)\n", f.tri_ours,
              f.tri_floor, f.tri_floor ? (double)f.tri_ours / f.tri_floor : 0.0);
  std::printf("  BREP export %ld bytes before the STL export, %ld after\n", f.brep_before, f.brep_after);
}

// One whole job in this process (for peak memory).
int Job(int n, const std::string& who, const std::string& plugins, const std::string& ring, const std::string& work) {
  // The per-job folder keeps the two children's files apart. mkdir's result is not checked, so an
  // existing folder is reused.
  const std::string d = work + "/job_" + who;
  mkdir(d.c_str(), 0755);
  // The peak so far and the resident memory after each phase, on standard
  // error.
  auto mark = [](const char* phase) {
    // ru_maxrss is in KiB, hence the division by 1024. The second field of statm is resident
    // pages, scaled by the page size. If it cannot be read, resident is printed as 0.
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
      std::fclose(f);
    }
    std::fprintf(stderr, "  %-12s peak %.1f MiB, resident %.1f MiB\n", phase, ru.ru_maxrss / 1024.0,
                 resident * (sysconf(_SC_PAGESIZE) / 1048576.0));
  };
  if (who == "ours") {
    Ours ours(plugins, ring, work);
    ours.Start();
    mark("start");
    ours.Lay(n);
    mark("lay stones");
    ours.Cutters();
    mark("cutters");
    ours.Save(d + "/a.jcd");
    ours.Open(d + "/a.jcd");
    mark("save, open");
    for (const char* e : {"/a.step", "/a.brep", "/a.stl"}) {
      ours.Export(d + e);
      // Skipping "/a." leaves the format name, such as "step", as the mark.
      mark(e + 3);
    }
    ours.Image(d + "/a.svg");
    ours.Image(d + "/b.svg");
    mark("view images");
  } else {
    // The floor side prints no marks. The parent reads its peak from wait4. The ring.brep that
    // Load reads is the one main writes before starting any child.
    Engine eng;
    eng.Load(work + "/ring.brep");
    eng.Start();
    eng.Lay(n);
    eng.Cutters();
    eng.Save(d + "/a.bin");
    eng.Open(d + "/a.bin");
    eng.Step(d + "/a.step");
    eng.Brep(d + "/a.brep");
    eng.Stl(d + "/a.stl");
    eng.ImageMeshes();
  }
  return 0;
}

// Peak resident memory of a child running one job, in MiB.
double ChildPeak(const char* self, int n, const char* who, const std::string& ring, const std::string& work) {
  // The child reruns this program in --job mode with only ring and work. Plug-ins come from the
  // inherited environment or the built-in folder. A failed exec exits with 127, which the parent
  // treats as a failed job.
  const pid_t pid = fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    const std::string ns = std::to_string(n);
    execl(self, self, "--job", ns.c_str(), who, "--ring", ring.c_str(), "--work", work.c_str(), (char*)nullptr);
    _exit(127);
  }
  int status = 0;
  struct rusage ru;
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Die(std::string("the ") + who + " job failed");
  // The rusage from wait4 belongs to the child, in KiB on this platform.
  return ru.ru_maxrss / 1024.0;
}

// Volumes of the merged seat solids by the engine's default integration
// (no precision given, as other tools call it) against their exact volumes.
void Volumes(const std::string& plugins, const std::string& work) {
  // Each entry is a command's script lines, run against the named objects added below.
  struct Family {
    const char* name;
    std::vector<std::string> lines;
  } families[] = {
      {"Thogialuth", {"Thogialuth", "pick c1", "", "pick base", ""}},
      {"Toupobrand", {"Toupobrand", "pick c1", "", "pick base", ""}},
      {"Gefagriam", {"Gefagriam", "pick c1", "", "pick base", ""}},
      {"Nouklafeith", {"Nouklafeith", "pick c1", "", "pick base", ""}},
      {"Tubail", {"Tubail", "pick c1", "", "pick box", ""}},
      {"Zugeifil", {"Zugeifil", "pick c1", "", "pick base", ""}},
      {"Teistaifux", {"Teistaifux", "pick c1", "", "pick base", ""}},
      {"Neivuth", {"Neivuth", "pick c1", "", "pick base", ""}},
      {"Fubegrerk", {"Fubegrerk", "pick c1", "", "pick base", "pick ref", ""}},
  };
  std::printf("\nMerged seat solids on a circle of diameter 2 over a flat base, or a 1.2 thick box (defaults):\n");
  std::printf("  %-12s %12s %12s %9s\n", "command", "exact", "default", "error %");
  for (const Family& f : families) {
    // A fresh host per command with no ring opened. The document gets a 10 × 10 base surface at z
    // = 0, a box 1.2 thick below it, the unit circle c1 (diameter 2), and a radius-2 circle ref at
    // z = 5.
    Ours o(plugins, "", work);
    CRhinoDoc& doc = o.host.Doc();
    CRhinoObjectAttributes a = doc.DefaultAttributes();
    a.SetName(L"base");
    ON_PlaneSurface plane(ON_Plane::World_xy, ON_Interval(-5, 5), ON_Interval(-5, 5));
    doc.AddSurfaceObject(plane, &a);
    ON_NurbsCurve nc;
    ON_Circle(ON_Plane::World_xy, 1.0).GetNurbForm(nc);
    a.SetName(L"box");
    const ON_3dPoint corners[8] = {{-5, -5, -1.2}, {5, -5, -1.2}, {5, 5, -1.2}, {-5, 5, -1.2},
                                   {-5, -5, 0},    {5, -5, 0},    {5, 5, 0},    {-5, 5, 0}};
    std::unique_ptr<ON_Brep> box(ON_BrepBox(corners));
    if (box) doc.AddBrepObject(*box, &a);
    a.SetName(L"c1");
    doc.AddCurveObject(nc, &a);
    ON_NurbsCurve rc;
    ON_Circle(ON_Plane(ON_3dPoint(0, 0, 5), ON_3dVector(0, 0, 1)), 2.0).GetNurbForm(rc);
    a.SetName(L"ref");
    doc.AddCurveObject(rc, &a);
    o.Script(f.lines);
    // The base is a surface and the box is named, so the first unnamed brep is the command's
    // result.
    const ON_Brep* b = o.FirstCutter();
    if (!b) {
      std::printf("  %-12s %12s\n", f.name, "no solid");
      continue;
    }
    const std::string file = work + "/volume.brep";
    o.host.Doc().UnselectAll();
    for (const CRhinoObject* obj : o.host.Doc().Objects())
      if (!obj->IsDeleted() && ON_Brep::Cast(obj->Geometry()) == b) const_cast<CRhinoObject*>(obj)->Select(true);
    std::string err;
    if (!o.host.Export(file, true, &err)) Die(err);
    TopoDS_Shape s;
    BRep_Builder bb;
    BRepTools::Read(s, file.c_str(), bb);
    GProp_GProps quick;
    BRepGProp::VolumeProperties(s, quick);
    const double exact = b->Volume(1e-10);
    // An exact volume of 2.0 against a default of 2.01 prints +0.500.
    std::printf("  %-12s %12.6f %12.6f %+9.3f\n", f.name, exact, quick.Mass(), 100.0 * (quick.Mass() - exact) / exact);
  }
}

}  // namespace

const char* const kUsage =
    "usage: main_road_bench [--ring FILE] [--counts 12,48,192] [--repeats N] [--memory N]\n"
    "                       [--work DIR] [--no-volumes] [--skip PHASE,PHASE]";

// Job mode (--job N who) returns before the ring export below, so a child depends on the file its
// parent already wrote.
int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  std::string ring = JCAD_SOURCE_DIR "/examples/ring.jcd";
  std::string work = "/tmp/main_road_bench";
  std::string plugins = JCAD_PLUGIN_DIR;
  // A non-empty JCAD_PLUGIN_DIR overrides the built-in folder. An empty value is ignored.
  if (const char* e = std::getenv("JCAD_PLUGIN_DIR"); e && *e) plugins = e;
  std::vector<int> counts = {12, 48, 192};
  int repeats = 5, memory_n = 192, job_n = 0;
  std::string job_who;
  bool volumes = true;
  std::string skip;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    // Consumes the next argument by advancing i. An option given as the last argument is fatal.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Die(a + " needs a value");
      return argv[++i];
    };
    // --repeats is raised to at least 1. --memory of 0 or less turns the memory jobs off. --counts
    // keeps only positive items, so an empty list runs no counts.
    if (a == "--ring") ring = value();
    else if (a == "--work") work = value();
    else if (a == "--repeats") repeats = std::max(1, std::atoi(value().c_str()));
    else if (a == "--memory") memory_n = std::atoi(value().c_str());
    else if (a == "--no-volumes") volumes = false;
    else if (a == "--skip") skip = "," + value() + ",";
    else if (a == "--counts") {
      counts.clear();
      std::stringstream ss(value());
      std::string item;
      while (std::getline(ss, item, ','))
        if (std::atoi(item.c_str()) > 0) counts.push_back(std::atoi(item.c_str()));
    } else if (a == "--job") {
      job_n = std::atoi(value().c_str());
      job_who = value();
    } else {
      Die("unknown argument " + a + "; " + kUsage);
    }
  }
  // The engine's progress messages stay off the figures.
  Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
  if (!bench::MakeWorkFolder(work)) Die("cannot make " + work);
  if (job_n > 0) return Job(job_n, job_who, plugins, ring, work);

  // The floor's ring: the host's own BREP export of the example document.
  {
    Ours o(plugins, ring, work);
    o.Start();
    o.Export(work + "/ring.brep");
  }
  std::printf("Main road on %s; plug-ins %s; work folder %s\n", ring.c_str(), plugins.c_str(), work.c_str());
  if (memory_n > 0) {
    const double a = ChildPeak(argv[0], memory_n, "ours", ring, work);
    const double b = ChildPeak(argv[0], memory_n, "floor", ring, work);
    std::printf("\nPeak memory of the whole %d-stone job: ours %.1f MiB, eng %.1f MiB (%.2f)\n", memory_n, a, b, a / b);
  }
  std::map<int, Figures> all;
  {
    Ours ours(plugins, ring, work);
    Engine eng;
    eng.Load(work + "/ring.brep");
    for (int n : counts) {
      Figures& f = all[n];
      f.skip = skip;
      for (int r = 0; r < repeats; r++) RunOnce(ours, eng, n, r, work, f);
      Print(n, repeats, f);
      std::fflush(stdout);
    }
  }
  // The map is ordered, so these are the smallest and largest counts. 0.5 ms per object at N = 12
  // and 0.6 ms at N = 192 print 1.20.
  if (all.size() >= 2) {
    const int lo = all.begin()->first, hi = all.rbegin()->first;
    auto per = [&](int n) { return Median(all[n].ours["STEP"]) / std::max(1, all[n].objects); };
    std::printf("\nSTEP per object: N = %d %.3f ms, N = %d %.3f ms (%.2f)\n", lo, per(lo), hi, per(hi),
                per(lo) > 0 ? per(hi) / per(lo) : 0.0);
  }
  if (volumes) Volumes(plugins, work);
  return 0;
}
