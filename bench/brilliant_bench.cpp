// Times the round brilliant model against the engine's own work on the
// same facets: sewing the 88 facets and the table into a shell and making
// the solid. Prints the best of several runs of each and their ratio.
//
//   build/bin/brilliant_bench [runs]
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepLib.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_timing.h"
#include "kit/stones/stone_models.h"

namespace {

using bench::Clock;
using bench::Ms;

// Point at radius r, angle deg degrees about z and height z; for example At(0.5, 90, 0) gives (0,
// 0.5, 0).
gp_Pnt At(double r, double deg, double z) {
  const double a = deg * M_PI / 180.0;
  return gp_Pnt(r * std::cos(a), r * std::sin(a), z);
}

// The stone's 88 facets and its table, each with its corners in order.
std::vector<std::vector<gp_Pnt>> Facets() {
  // G0 and G4 both use radius 0.5, at heights 0 and 0.04; C uses 0.333 at 0.135, T uses 0.271 at
  // 0.16, P uses 0.2 at -0.275, and K sits on the axis at -0.435.
  auto G0 = [](double a) { return At(0.5, a, 0); };
  auto G4 = [](double a) { return At(0.5, a, 0.04); };
  auto C = [](double a) { return At(0.333333333333333, a, 0.135); };
  auto T = [](double a) { return At(0.271, a, 0.16); };
  auto P = [](double a) { return At(0.2, a, -0.275); };
  const gp_Pnt K(0, 0, -0.435);
  std::vector<std::vector<gp_Pnt>> f;
  // Sixteen quads between the G0 and G4 rings, each spanning 22.5 degrees starting at -90.
  for (int j = 0; j < 16; j++) {
    const double b = -90 + j * 22.5;
    f.push_back({G0(b), G4(b), G4(b + 22.5), G0(b + 22.5)});
  }
  // Nine triangles for each of eight 45 degree steps make 72; with the 16 quads that gives 88
  // facets.
  for (int k = 0; k < 8; k++) {
    const double a = -90 + k * 45;
    f.push_back({G4(a), G4(a + 22.5), C(a)});
    f.push_back({G4(a), G4(a - 22.5), C(a)});
    f.push_back({T(a + 22.5), G4(a + 22.5), C(a)});
    f.push_back({T(a - 22.5), G4(a - 22.5), C(a)});
    f.push_back({T(a + 22.5), T(a - 22.5), C(a)});
    f.push_back({G0(a), P(a), G0(a + 22.5)});
    f.push_back({G0(a), P(a), G0(a - 22.5)});
    f.push_back({K, P(a), G0(a + 22.5)});
    f.push_back({K, P(a), G0(a - 22.5)});
  }
  std::vector<gp_Pnt> table;
  // The table's eight corners sit at -67.5 + 45k, the same T points that the triangles above use
  // at a ± 22.5.
  for (int k = 0; k < 8; k++) table.push_back(T(-67.5 + k * 45));
  f.push_back(table);
  return f;
}

// One face per corner list, each from a closed polygon wire; true asks for a planar face.
std::vector<TopoDS_Face> EngineFaces(const std::vector<std::vector<gp_Pnt>>& corners) {
  std::vector<TopoDS_Face> faces;
  for (const auto& c : corners) {
    BRepBuilderAPI_MakePolygon poly;
    for (const gp_Pnt& p : c) poly.Add(p);
    poly.Close();
    faces.push_back(BRepBuilderAPI_MakeFace(poly.Wire(), true).Face());
  }
  return faces;
}

// Sewing and solid making of the prepared faces.
bool EngineSolid(const std::vector<TopoDS_Face>& faces) {
  // The sewing tolerance 0.001 matches the tolerance given to RoundBrilliantModel.
  BRepBuilderAPI_Sewing sew(0.001);
  for (const TopoDS_Face& f : faces) sew.Add(f);
  sew.Perform();
  // Only the first shell of the sewn shape is made into a solid; without any shell the build
  // counts as failed.
  TopExp_Explorer ex(sew.SewedShape(), TopAbs_SHELL);
  if (!ex.More()) return false;
  BRepBuilderAPI_MakeSolid ms(TopoDS::Shell(ex.Current()));
  if (!ms.IsDone()) return false;
  TopoDS_Solid solid = ms.Solid();
  // The oriented solid is not kept; only whether each step succeeded is returned.
  BRepLib::OrientClosedSolid(solid);
  return true;
}

}  // namespace

const char* const kUsage =
    "usage: brilliant_bench [RUNS]";

int main(int argc, char** argv) {
  bench::UsageOnHelp(argc, argv, kUsage);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const auto corners = Facets();
  // Starting at 1e300 lets std::min keep the best run from the first one onward.
  double model = 1e300, engine = 1e300, engine_with_faces = 1e300;
  bool ok = true;
  for (int r = 0; r < runs; r++) {
    auto t0 = Clock::now();
    std::unique_ptr<ON_Brep> stone(kit::RoundBrilliantModel(0.001));
    auto t1 = Clock::now();
    // A good model has 89 faces: the 88 facets and the table.
    ok = ok && stone && stone->FaceCount() == 89;
    model = std::min(model, Ms(t0, t1));

    t0 = Clock::now();
    const std::vector<TopoDS_Face> faces = EngineFaces(corners);
    auto t2 = Clock::now();
    // EngineSolid is called first so it is still timed after an earlier failure.
    ok = EngineSolid(faces) && ok;
    auto t3 = Clock::now();
    // engine times sewing and solid making only, while engine_with_faces also includes making the
    // faces.
    engine = std::min(engine, Ms(t2, t3));
    engine_with_faces = std::min(engine_with_faces, Ms(t0, t3));
  }
  std::printf("round brilliant model:                 %8.3f ms (best of %d)\n", model, runs);
  std::printf("engine sewing and solid (89 faces):    %8.3f ms\n", engine);
  std::printf("engine faces, sewing and solid:        %8.3f ms\n", engine_with_faces);
  std::printf("ratio model / engine sewing and solid: %8.2f (at most 2)\n", model / engine);
  if (!ok) std::printf("a build failed\n");
  // The exit code is 1 if any run failed.
  return ok ? 0 : 1;
}
