// Reading faces whose NURBS form is approximated and checked, timed: the
// Import of twenty offsets of rational B-spline faces (the tests'
// twenty-offset-faces.brep: the guarded reader, its shape check and the
// layer's tables), and the Open of a document holding them (saved once
// first), each in a host whose reader program has started (a small file
// imported first). Beside them, the floor: the engine's read of the same file, its
// shape check and the engine's own NURBS conversion of every face (how the
// layer converted offsets before their forms were checked), in this process.
// A third row, for information: the first use of every face's NURBS form
// after an Import (each approximated and checked then). Prints the medians
// and the ratios Import / floor and Open / floor. Target: at most 1.5 each.
//
//   offset_read_bench [--repeats 7] [--work DIR]
#include <cstdio>
#include <string>
#include <vector>

#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include "bench_engine.h"
#include "bench_timing.h"
#include "brep/shape_checks.h"
#include "host.h"

namespace {

using bench::Median;

const char* const kUsage = "usage: offset_read_bench [--repeats N (7)] [--work DIR (/tmp/offset_read_bench)]";

constexpr bench::Stop Die{"offset_read_bench", bench::Say::err};

const std::string kFile = JCAD_SOURCE_DIR "/tests/support/twenty-offset-faces.brep";
// A small file imported first in each host, which starts its reader program.
const std::string kStarter = JCAD_SOURCE_DIR "/tests/support/box-4-5-6.brep";

// The engine's read, its shape check and its NURBS conversion of each face
// over the face's parameter box.
void EngineRead() {
  const TopoDS_Shape shape = bench::ReadBrep(kFile, Die);
  std::string why;
  if (!occt_bridge::ShapeIsSound(shape, true, &why)) Die("the engine's check faults the file: " + why);
  int faces = 0;
  for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next(), faces++) {
    const TopoDS_Face face = TopoDS::Face(x.Current());
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    try {
      if (GeomConvert::SurfaceToBSplineSurface(
              new Geom_RectangularTrimmedSurface(BRep_Tool::Surface(face), u0, u1, v0, v1))
              .IsNull())
        Die("the engine converts no face");
    } catch (Standard_Failure&) {
      Die("the engine's conversion of a face failed");
    }
  }
  if (faces != 20) Die("the file holds " + std::to_string(faces) + " faces, not 20");
}

// Every face of every brep of the document, its NURBS form asked for.
void UseForms(JHost& host) {
  for (CRhinoObject* o : host.Doc().Objects())
    if (const ON_Brep* b = ON_Brep::Cast(o->Geometry()))
      for (int i = 0; i < b->m_F.Count(); i++)
        if (!b->m_F[i]->SurfaceOf()) Die("a face has no surface");
}

}  // namespace

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  const bench::RunOptions run = bench::ParseRunOptions(argc, argv, 7, "/tmp/offset_read_bench");
  if (!bench::MakeWorkFolder(run.work)) Die("cannot make " + run.work);
  const std::string doc = run.work + "/twenty-offset-faces.jcd";
  {
    JHost host;
    if (host.RunScript({"Import " + kFile, "Save " + doc}) != 0) Die("import and save failed:\n" + host.Output());
  }
  std::vector<double> floor, import, open, use;
  for (int rep = 0; rep < run.repeats; rep++) {
    floor.push_back(bench::TimeMs(EngineRead));
    // The reader program started first (its start is guarded_read_bench's).
    JHost host;
    if (host.RunScript({"Import " + kStarter}) != 0) Die("the starting import failed:\n" + host.Output());
    import.push_back(bench::TimeMs([&] {
      if (host.RunScript({"Import " + kFile}) != 0) Die("import failed:\n" + host.Output());
    }));
    use.push_back(bench::TimeMs([&] { UseForms(host); }));
    JHost other;
    if (other.RunScript({"Import " + kStarter}) != 0) Die("the starting import failed:\n" + other.Output());
    open.push_back(bench::TimeMs([&] {
      if (other.RunScript({"Open " + doc}) != 0) Die("open failed:\n" + other.Output());
    }));
  }
  const double f = Median(floor), i = Median(import), o = Median(open);
  std::printf("twenty offset faces, medians of %d (ms):\n", run.repeats);
  std::printf("  floor (engine read, check, conversion) %8.1f\n", f);
  std::printf("  Import                                 %8.1f   ratio %.2f (target 1.5)\n", i, i / f);
  std::printf("  Open                                   %8.1f   ratio %.2f (target 1.5)\n", o, o / f);
  std::printf("  first use of every face's form         %8.1f\n", Median(use));
  return 0;
}
