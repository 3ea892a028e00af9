// Import and export of exchange files (STEP, IGES, BREP, STL, OBJ) through
// the host's Import and Export commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rhino_booleans.h"
#include "solid_fixtures.h"
#include "support.h"

namespace {

using jtest::HostTest;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

class Exchange : public HostTest {
 protected:
  std::string File(const std::string& name) const { return PublicDir() + "/" + name; }

  // The model of the round trips: a box, a closed cylinder, a rational
  // torus and a tilted circle.
  void AddModel() {
    AddBox("box", ON_3dPoint(0, 0, 0), ON_3dPoint(1, 2, 3));
    AddCylinder("cylinder", ON_Plane(ON_3dPoint(5, 0, 0), ON_3dVector(0, 0, 1)), 1.5, 2.0, true);
    ON_Circle profile(ON_Plane(ON_3dPoint(14, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 0, 1)), 1);
    ON_RevSurface* rev = new ON_RevSurface();
    rev->m_curve = new ON_ArcCurve(profile);
    rev->m_axis = ON_Line(ON_3dPoint(10, 0, 0), ON_3dPoint(10, 0, 1));
    ON_Surface* srf = rev;
    std::unique_ptr<ON_Brep> torus(ON_Brep::Create(srf));
    delete srf;
    ASSERT_TRUE(torus);
    AddNamed("torus", *torus);
    AddNamed("circle", ON_ArcCurve(m_circle));
  }

  std::vector<double> Volumes() const {
    std::vector<double> v;
    for (CRhinoObject* o : Live())
      if (const ON_Brep* b = ON_Brep::Cast(o->Geometry())) v.push_back(b->Volume());
    std::sort(v.begin(), v.end());
    return v;
  }

  template <class T>
  std::vector<const T*> LiveOf() const {
    std::vector<const T*> out;
    for (CRhinoObject* o : Live())
      if (const T* g = dynamic_cast<const T*>(o->Geometry())) out.push_back(g);
    return out;
  }

  // Moves everything out of the document, so imports land in an empty one.
  void ClearModel() {
    for (CRhinoObject* o : Live()) Doc().DeleteObject(o);
    ASSERT_TRUE(Live().empty());
  }

  // Exports the selection (or everything) to `target`, which holds "earlier"
  // first, and checks the outcome: the file reads back as one solid within
  // 1e-6 of `volume`, or the export said why and left the earlier file. True
  // when it was written.
  bool ExportedWholeOrRefused(const std::string& target, bool selected, double volume) {
    Spit(target, "earlier");
    Host().ClearOutput();
    if (Run({("Export " + target + (selected ? " selected" : "")).c_str()}) != 0) {
      EXPECT_NE(Output().find("reads back from the written file as"), std::string::npos) << Output();
      EXPECT_EQ(Output().find("Exported"), std::string::npos) << Output();
      EXPECT_EQ(Slurp(target), "earlier");
      return false;
    }
    ClearModel();
    EXPECT_EQ(Run({("Import " + target).c_str()}), 0) << Output();
    const std::vector<double> back = Volumes();
    EXPECT_EQ(back.size(), 1u);
    if (back.size() == 1) EXPECT_LT(std::fabs(back[0] - volume) / volume, 1e-6) << back[0] << " in place of " << volume;
    return true;
  }

  const ON_Circle m_circle{ON_Plane(ON_3dPoint(-3, 1, 2), ON_3dVector(0.2, -0.5, 1)), 1.25};
};

const double kModelVolumes[] = {6.0, ON_PI * 1.5 * 1.5 * 2.0, 2 * ON_PI * ON_PI * 4.0};

// The model's solids' tight boxes, by their lowest x: the box; the cylinder
// about (5, 0) of radius 1.5 and height 2; the torus about x = 10 of radii 4
// and 1 (the circle of radius 1 about (14, 0, 0) turned about the Z axis).
const double kExchangeTolerance = 1e-6;  // the files' precision of placement
const ON_BoundingBox kModelBoxes[] = {{{0, 0, 0}, {1, 2, 3}}, {{3.5, -1.5, 0}, {6.5, 1.5, 2}}, {{5, -5, -1}, {15, 5, 1}}};

TEST_F(Exchange, ShapeFormatsKeepVolumesAndPlaces) {
  struct Case {
    const char* file;
    double rel;  // against the volumes before the round trip
  };
  for (const Case& c : {Case{"model.step", 1e-6}, Case{"model.stp", 1e-6}, Case{"model.brep", 1e-9},
                        Case{"model.igs", 1e-6}}) {
    SCOPED_TRACE(c.file);
    AddModel();
    const std::vector<double> before = Volumes();
    ASSERT_EQ(Run({("Export " + File(c.file)).c_str()}), 0) << Output();
    ClearModel();
    ASSERT_EQ(Run({("Import " + File(c.file)).c_str()}), 0) << Output();
    const std::vector<double> after = Volumes();
    ASSERT_EQ(after.size(), 3u);
    std::vector<double> expect(std::begin(kModelVolumes), std::end(kModelVolumes));
    std::sort(expect.begin(), expect.end());
    for (size_t i = 0; i < 3; i++) {
      EXPECT_LT(std::fabs(after[i] - expect[i]) / expect[i], 1e-6) << after[i];
      EXPECT_LT(std::fabs(after[i] - before[i]) / before[i], c.rel) << after[i];
    }
    // Each solid stays where it was: its tight box within the exchange
    // tolerance of the model's.
    std::vector<ON_BoundingBox> boxes;
    for (const ON_Brep* b : LiveOf<ON_Brep>()) {
      EXPECT_TRUE(b->IsValid());
      EXPECT_TRUE(b->IsSolid());
      ON_BoundingBox box;
      ASSERT_TRUE(b->GetTightBoundingBox(box));
      boxes.push_back(box);
    }
    std::sort(boxes.begin(), boxes.end(),
              [](const ON_BoundingBox& a, const ON_BoundingBox& b) { return a.m_min.x < b.m_min.x; });
    ASSERT_EQ(boxes.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
      EXPECT_LT(boxes[i].m_min.DistanceTo(kModelBoxes[i].m_min), kExchangeTolerance) << i;
      EXPECT_LT(boxes[i].m_max.DistanceTo(kModelBoxes[i].m_max), kExchangeTolerance) << i;
    }
    ClearModel();
  }
}

// The IGES file with the second parameter of its first entity (a number:
// a matrix entry, an arc's displacement or a curve's index) replaced, the
// 80 columns kept by taking blanks from the end of its line's data. A
// replacement "*D0" is the field's own number with "D0" behind it.
std::string WithField(const std::string& iges, std::string replacement) {
  std::vector<std::string> lines;
  std::istringstream in(iges);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  int field = 0;
  for (std::string& l : lines) {
    if (l.size() < 80 || l[72] != 'P') continue;
    size_t start = 0;
    for (size_t i = 0; i < 64; i++) {
      if (l[i] != ',' && l[i] != ';') continue;
      if (field++ == 2) {
        if (replacement == "*D0") replacement = l.substr(start, i - start) + "D0";
        std::string data = l.substr(0, start) + replacement + l.substr(i, 64 - i);
        while (data.size() > 64 && data.back() == ' ') data.pop_back();
        data.resize(64, ' ');
        l = data + l.substr(64);
        std::string out;
        for (const std::string& k : lines) out += k + "\n";
        return out;
      }
      start = i + 1;
    }
  }
  return std::string();
}

// A coordinate field reading NaN, abc or nothing was imported as 0
// without a word: the file is refused with a message naming it, the
// document unchanged.
TEST_F(Exchange, IgesWithAnUnreadableNumberIsRefused) {
  AddNamed("circle", ON_ArcCurve(m_circle));
  ASSERT_EQ(Run({("Export " + File("circle.igs")).c_str()}), 0) << Output();
  const std::string good = Slurp(File("circle.igs"));
  const struct {
    const char* field;
    const char* message;
  } cases[] = {{"NaN", "not a number (\"NaN\")"}, {"abc", "not a number (\"abc\")"}, {"", "an empty parameter"},
               {"1.5E", "not a number (\"1.5E\")"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string bad = WithField(good, c.field);
    ASSERT_FALSE(bad.empty());
    Spit(File("bad.igs"), bad);
    Host().ClearOutput();
    EXPECT_EQ(Run({("Import " + File("bad.igs")).c_str()}), 1);
    EXPECT_TRUE(Output().find("Cannot import " + File("bad.igs") + ": the IGES file has ") != std::string::npos) << Output();
    EXPECT_NE(Output().find(c.message), std::string::npos) << Output();
    EXPECT_EQ(Live().size(), 1u);
  }
  // The same number in another form (an exponent D0) reads.
  Spit(File("fine.igs"), WithField(good, "*D0"));
  ASSERT_EQ(Run({("Import " + File("fine.igs")).c_str()}), 0) << Output();
  EXPECT_EQ(Live().size(), 2u);
}

// Files with Japanese names, with the language set to Japanese: the document
// saved and opened, the box exported and imported, each the same box.
TEST_F(Exchange, JapaneseFileNamesSaveOpenExportAndImport) {
  AddBox("box", ON_3dPoint(0, 0, 0), ON_3dPoint(1, 2, 3));
  const std::string doc = File("指輪の箱.jcd"), step = File("指輪の箱.step");
  ASSERT_EQ(Run({"Language 1041", ("Save " + doc).c_str(), ("Export " + step).c_str()}), 0) << Output();
  ASSERT_TRUE(Exists(doc));
  ASSERT_TRUE(Exists(step));
  for (const std::string& line : {"Open " + doc, "Import " + step}) {
    SCOPED_TRACE(line);
    ClearModel();
    ASSERT_EQ(Run({line.c_str()}), 0) << Output();
    ASSERT_EQ(Volumes().size(), 1u);
    EXPECT_NEAR(Volumes()[0], 6.0, 1e-6);  // 1 x 2 x 3
  }
}

// A circle read from a file comes back in the host's circle form.
TEST_F(Exchange, ImportedCircleUsesTheHostCircleForm) {
  for (const char* file : {"circle.step", "circle.igs", "circle.brep"}) {
    SCOPED_TRACE(file);
    AddModel();
    ASSERT_EQ(Run({("Export " + File(file)).c_str()}), 0) << Output();
    ClearModel();
    ASSERT_EQ(Run({("Import " + File(file)).c_str()}), 0) << Output();
    const std::vector<const ON_Curve*> curves = LiveOf<ON_Curve>();
    ASSERT_EQ(curves.size(), 1u);
    const ON_NurbsCurve* nc = ON_NurbsCurve::Cast(curves[0]);
    ASSERT_TRUE(nc);
    EXPECT_TRUE(nc->IsRational());
    EXPECT_EQ(nc->Order(), 3);
    EXPECT_EQ(nc->CVCount(), 9);
    const ON_Interval d = nc->Domain();
    EXPECT_NEAR(d[0], 0.0, 1e-12);
    EXPECT_NEAR(d[1], 2 * ON_PI, 1e-12);
    EXPECT_LT(nc->PointAtStart().DistanceTo(m_circle.PointAt(0)), 1e-9);
    EXPECT_LT(nc->PointAt(ON_PI / 2).DistanceTo(m_circle.PointAt(ON_PI / 2)), 1e-9);
    // The raw parameters the stone-circle test samples lie on the circle.
    for (double t : {0.0, 0.5, 1.0, 1.5, 2.0}) {
      const ON_3dPoint p = nc->PointAt(t);
      EXPECT_NEAR(p.DistanceTo(m_circle.Center()), m_circle.Radius(), 1e-9) << t;
      EXPECT_NEAR((p - m_circle.Center()) * m_circle.Normal(), 0.0, 1e-9) << t;
    }
    ClearModel();
  }
}

// A stone circle in its NURBS form (as the layout commands add them) comes
// back whole from every format, not split at its double knots.
TEST_F(Exchange, NurbsStoneCircleComesBackWhole) {
  ON_NurbsCurve form;
  ASSERT_TRUE(m_circle.GetNurbForm(form));
  for (const char* file : {"stone.step", "stone.igs", "stone.brep"}) {
    SCOPED_TRACE(file);
    AddNamed("stone", form);
    ASSERT_EQ(Run({("Export " + File(file)).c_str()}), 0) << Output();
    ClearModel();
    ASSERT_EQ(Run({("Import " + File(file)).c_str()}), 0) << Output();
    const std::vector<const ON_Curve*> curves = LiveOf<ON_Curve>();
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_TRUE(curves[0]->IsClosed());
    double length = 0;
    ASSERT_TRUE(curves[0]->GetLength(&length));
    EXPECT_NEAR(length, 2 * ON_PI * m_circle.Radius(), 1e-8);
    for (double t : {0.0, 0.5, 1.0, 1.5, 2.0})
      EXPECT_NEAR(curves[0]->PointAt(t).DistanceTo(m_circle.Center()), m_circle.Radius(), 1e-9) << t;
    ClearModel();
  }
}

// Meshes: breps are triangulated into one closed mesh per file.
TEST_F(Exchange, MeshFormatsGiveClosedMeshes) {
  for (const char* file : {"model.stl", "model.obj"}) {
    SCOPED_TRACE(file);
    AddBox("box", ON_3dPoint(0, 0, 0), ON_3dPoint(1, 2, 3));
    AddSphere("ball", ON_3dPoint(5, 0, 0), 1.0);
    ASSERT_EQ(Run({("Export " + File(file)).c_str()}), 0) << Output();
    ClearModel();
    ASSERT_EQ(Run({("Import " + File(file)).c_str()}), 0) << Output();
    const std::vector<const ON_Mesh*> meshes = LiveOf<ON_Mesh>();
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_TRUE(meshes[0]->IsClosed());
    // A fine triangulation of the sphere: volume within half a percent.
    const double expect = 6.0 + 4.0 / 3.0 * ON_PI;
    EXPECT_LT(std::fabs(std::fabs(meshes[0]->Volume()) - expect) / expect, 5e-3) << meshes[0]->Volume();
    ON_BoundingBox bb;
    ASSERT_TRUE(meshes[0]->GetBoundingBox(bb));
    EXPECT_LT(bb.m_min.DistanceTo(ON_3dPoint(0, -1, -1)), 5e-3);
    EXPECT_LT(bb.m_max.DistanceTo(ON_3dPoint(6, 2, 3)), 5e-3);
    ClearModel();
  }
}

TEST_F(Exchange, ExportSelectedWritesOnlyTheSelection) {
  AddBox("box", ON_3dPoint(0, 0, 0), ON_3dPoint(1, 1, 1));
  AddBox("big", ON_3dPoint(0, 0, 0), ON_3dPoint(2, 2, 2));
  ASSERT_EQ(Run({"Select big", ("Export " + File("sel.step") + " selected").c_str()}), 0) << Output();
  ClearModel();
  ASSERT_EQ(Run({("Import " + File("sel.step")).c_str()}), 0) << Output();
  const std::vector<double> v = Volumes();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_NEAR(v[0], 8.0, 1e-9);
}

// Symptom: a bezel, its frame and a bail united (63.0773) were exported as
// STEP with "Exported" and read back as one valid solid of 58.340, the bail
// gone (the engine's reader took the wrong side of its torus face, whose
// boundary runs along the seam); two pipe rings united (16.694) read back
// as 11.957. A STEP export now reads back with every solid's volume within
// 1e-6, or says so and writes nothing: an earlier file of the name stays.
TEST_F(Exchange, AStepExportThatDoesNotReadBackWholeSaysSoAndKeepsTheEarlierFile) {
  for (const char* doc : {"bezel-pendant-with-bail.jcd", "two-pipe-rings-united.jcd"}) {
    SCOPED_TRACE(doc);
    ASSERT_EQ(Run({("Open " + std::string(JCAD_SOURCE_DIR) + "/tests/support/" + doc).c_str()}), 0) << Output();
    // The united solid: the largest.
    const CRhinoObject* united = nullptr;
    double volume = 0;
    for (CRhinoObject* o : Live())
      if (const ON_Brep* b = ON_Brep::Cast(o->Geometry()); b && b->Volume() > volume) united = o, volume = b->Volume();
    ASSERT_TRUE(united);
    const std::string select = "Select #" + std::to_string(united->RuntimeSerialNumber());
    ASSERT_EQ(Run({"SelNone", select.c_str()}), 0) << Output();
    ExportedWholeOrRefused(File("pendant.step"), true, volume);
    ClearModel();
  }
}

// A ring of tube radius r about the circle of radius R in the plane (its
// circle of tube centres about the plane's origin).
std::unique_ptr<ON_Brep> Ring(const ON_Plane& plane, double R, double r) {
  const ON_Plane tube(plane.origin + R * plane.xaxis, plane.xaxis, plane.zaxis);
  ON_RevSurface* rev = new ON_RevSurface();
  rev->m_curve = new ON_ArcCurve(ON_Circle(tube, r));
  rev->m_axis = ON_Line(plane.origin, plane.origin + plane.zaxis);
  ON_Surface* srf = rev;
  std::unique_ptr<ON_Brep> b(ON_Brep::Create(srf));
  delete srf;
  return b;
}

// Rings, heads and bails united by the layer: each STEP export reads back
// whole or is refused as above; tubes crossing read back whole. (A bail
// through a ring is refused: its file read back as 3.38 of 259.2.)
TEST_F(Exchange, UnitedRingsHeadsAndBailsReadBackWholeFromStepOrAreRefused) {
  const ON_Plane xy = ON_Plane::World_xy;
  const ON_Plane xz(ON_3dPoint(0, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 0, 1));
  const ON_Plane bail(ON_3dPoint(10, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 0, 1));
  ON_Plane collet = ON_Plane::World_xy;
  collet.origin = ON_3dPoint(0, 9.5, -1.5);
  AddCylinder("collet", collet, 2.0, 4.0, true);
  std::unique_ptr<ON_Brep> head(ON_Brep::Cast(Named("collet")->Geometry())->Duplicate());
  ClearModel();
  struct Case {
    const char* name;
    std::unique_ptr<ON_Brep> a, b;
    bool whole;  // known to read back whole
  };
  Case cases[] = {
      {"two pipe rings crossing", Ring(xy, 9, 1.2), Ring(xz, 9, 1.2), true},
      {"a bail through a ring", Ring(xy, 9, 1.2), Ring(bail, 1.5, 0.4), false},
      {"a collet on a band", Ring(xy, 9, 1.2), std::move(head), true},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.a && c.b);
    ON_SimpleArray<const ON_Brep*> in;
    in.Append(c.a.get());
    in.Append(c.b.get());
    ON_SimpleArray<ON_Brep*> out;
    bool performed = false;
    ASSERT_TRUE(RhinoBooleanUnion(in, 0.001, &performed, out));
    ASSERT_EQ(out.Count(), 1);
    EXPECT_TRUE(performed);
    std::unique_ptr<ON_Brep> united(out[0]);
    AddNamed("united", *united);
    const bool written = ExportedWholeOrRefused(File("united.step"), false, united->Volume());
    if (c.whole) EXPECT_TRUE(written);
    ClearModel();
  }
}

TEST_F(Exchange, NothingToExportWritesNoFile) {
  AddNamed("dot", ON_TextDot(ON_3dPoint(0, 0, 0), L"A"));
  EXPECT_EQ(Run({("Export " + File("empty.step") + " => failure").c_str()}), 0) << Output();
  EXPECT_NE(Output().find("nothing to export"), std::string::npos) << Output();
  EXPECT_FALSE(Exists(File("empty.step")));
  EXPECT_EQ(Run({("Export " + File("model.xyz") + " => failure").c_str()}), 0) << Output();
  EXPECT_NE(Output().find("unknown file type"), std::string::npos) << Output();
}

// A file that cannot be written says why, for every exchange format.
TEST_F(Exchange, UnwritableTargetsSayWhy) {
  AddBox("box", ON_3dPoint(0, 0, 0), ON_3dPoint(1, 1, 1));
  for (const char* ext : {"step", "igs", "brep", "stl", "obj"}) {
    const std::string target = File("missing-folder/model.") + ext;
    EXPECT_EQ(Run({("Export " + target + " => failure").c_str()}), 0) << Output();
    EXPECT_NE(Output().find("the folder " + File("missing-folder") + " does not exist"), std::string::npos)
        << ext << ": " << Output();
    EXPECT_FALSE(Exists(target));
  }
}

// A ring with every slider at an end took 294 s and 870 MB to export as
// STL: the engine's mesher lays a grid through every knot span, whatever
// the tolerance. A dense object is meshed within its budget, coarser, with
// one line naming it; Escape stops the export and the old file stays.
TEST_F(Exchange, ADenseObjectIsMeshedWithinItsBudgetAndEscapeKeepsTheOldFile) {
  std::unique_ptr<ON_Brep> sheet = jtest::DenseSheet();
  ASSERT_TRUE(sheet);
  AddNamed("sheet", *sheet);
  AddBox("box", ON_3dPoint(20, 0, 0), ON_3dPoint(21, 1, 1));
  // The mesher keeps at most 200 knot rows a way: 2 x 200 x 200 = 80000
  // grid triangles. Budget: 3 per deflection step of the box's diagonal,
  // sqrt(10^2 + 10^2 + 0.04^2) = 14.1422 / 0.01 x 3 = 4243.
  for (const char* file : {"sheet.stl", "sheet.obj"}) {
    SCOPED_TRACE(file);
    Host().ClearOutput();
    ASSERT_EQ(Run({("Export " + File(file)).c_str()}), 0) << Output();
    EXPECT_NE(Output().find(File(file) + ": sheet is meshed coarser (its knot grid of 80000 triangles is over its "
                                         "budget of 4243)."),
              std::string::npos)
        << Output();
    EXPECT_EQ(Output().find("box is meshed coarser"), std::string::npos) << Output();
  }
  // The coarser sheet still covers the square, within the waves' height.
  ClearModel();
  ASSERT_EQ(Run({("Import " + File("sheet.stl")).c_str()}), 0) << Output();
  const std::vector<const ON_Mesh*> meshes = LiveOf<ON_Mesh>();
  ASSERT_EQ(meshes.size(), 1u);
  ON_BoundingBox bb;
  ASSERT_TRUE(meshes[0]->GetBoundingBox(bb));
  EXPECT_LT(bb.m_min.DistanceTo(ON_3dPoint(0, 0, bb.m_min.z)), 1e-6);
  EXPECT_LT(bb.m_max.DistanceTo(ON_3dPoint(21, 10, 1)), 1e-6);
  EXPECT_GT(bb.m_min.z, -0.02);
  ClearModel();
  AddNamed("sheet", *sheet);
  Spit(File("old.stl"), "the old file");
  Host().ClearOutput();
  EXPECT_EQ(Run({"key Esc", ("Export " + File("old.stl") + " => failure").c_str()}), 0) << Output();
  EXPECT_NE(Output().find("Cannot export " + File("old.stl") + ": sheet: the export was stopped (Escape)"),
            std::string::npos)
      << Output();
  EXPECT_EQ(Slurp(File("old.stl")), "the old file");
}

// A rational torus (centre circle 10, tube 2) as the tensor product of two
// nine-point circles; `pinched` moves one inner control point at 45 degrees,
// (8, 8, 0), onto its neighbour (0, 8, 0), as a damaged BREP file did: the
// surface's u tangent vanishes there.
std::unique_ptr<ON_Brep> RingSurface(bool pinched) {
  const double kSquare[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  ON_NurbsSurface* s = new ON_NurbsSurface(3, true, 3, 3, 9, 9);
  for (int dir = 0; dir < 2; dir++)
    for (int k = 0; k < 10; k++) s->SetKnot(dir, k, (k / 2) * ON_PI / 2);
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) {
      const double w = (i % 2 ? M_SQRT1_2 : 1.0) * (j % 2 ? M_SQRT1_2 : 1.0);
      const double radius = 10 + 2 * kSquare[j][0];
      ON_3dPoint p(radius * kSquare[i][0], radius * kSquare[i][1], 2 * kSquare[j][1]);
      if (pinched && i == 1 && j == 4) p = ON_3dPoint(0, 8, 0);
      s->SetCV(i, j, ON_4dPoint(p.x * w, p.y * w, p.z * w, w));
    }
  ON_Surface* srf = s;
  std::unique_ptr<ON_Brep> b(ON_Brep::Create(srf));
  delete srf;
  return b;
}

// The triangles of a binary STL file, as its header counts them.
unsigned StlTriangles(const std::string& bytes) {
  unsigned n = 0;
  if (bytes.size() >= 84) std::memcpy(&n, bytes.data() + 80, 4);
  return n;
}

// A damaged BREP ring (one control point moved onto its neighbour) took
// 2.7 times the triangles and 3.5 times the time of the sound ring to
// export: the mesher refined round the pinched spot down to a tenth of the
// deflection. Triangle edges stay at least the deflection long, so the
// damaged ring costs about what the sound one does.
TEST_F(Exchange, APinchedSurfaceMeshesAboutAsTheSoundOne) {
  unsigned triangles[2] = {0, 0};
  for (bool pinched : {false, true}) {
    SCOPED_TRACE(pinched ? "pinched" : "sound");
    std::unique_ptr<ON_Brep> ring = RingSurface(pinched);
    ASSERT_TRUE(ring);
    ClearModel();
    AddNamed("ring", *ring);
    const std::string file = File(pinched ? "pinched.stl" : "sound.stl");
    ASSERT_EQ(Run({("Export " + file).c_str()}), 0) << Output();
    triangles[pinched] = StlTriangles(Slurp(file));
  }
  ASSERT_GT(triangles[0], 0u);
  // The pinch bends a quarter of the ring: twice the triangles is well above
  // what it needs, and below the 2.7 times of the unbounded mesher.
  EXPECT_LT(triangles[1], 2 * triangles[0]);
}

// Damaged files are refused with a message and add nothing.
TEST_F(Exchange, DamagedFilesAreRefusedAndAddNothing) {
  AddModel();
  AddSphere("ball", ON_3dPoint(5, 0, 0), 1.0);
  for (const char* f : {"good.step", "good.igs", "good.brep", "good.stl", "good.obj"})
    ASSERT_EQ(Run({("Export " + File(f)).c_str()}), 0) << Output();
  const std::string step = Slurp(File("good.step")), iges = Slurp(File("good.igs")),
                    brep = Slurp(File("good.brep")), stl = Slurp(File("good.stl")), obj = Slurp(File("good.obj"));
  std::string damaged_step = step;
  damaged_step.replace(damaged_step.size() / 2, 40, "#### garbage ((( ,,, ;;; $$$ )))))))) !!");
  std::string ascii_stl = "solid x\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n";
  // A convex face of 5000 corners stopped the engine's reader as a crash.
  std::string wide_face = obj, corners = "f";
  for (int i = 0; i < 5000; i++) {
    wide_face += "v " + std::to_string(std::cos(i * 2 * ON_PI / 5000)) + " " +
                 std::to_string(std::sin(i * 2 * ON_PI / 5000)) + " 0\n";
    corners += " " + std::to_string(i - 5000);
  }
  wide_face += corners + "\n";
  // Numbers run together ("1.0.0") were read silently as 1.0 and .0; a face
  // corner "3x" was read as 3. A line appended to the good file is this one:
  const std::string joined_line = std::to_string(std::count(obj.begin(), obj.end(), '\n') + 1);
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;  // none: the file is missing
    std::string why;
  };
  const Case cases[] = {
      {"missing file", "missing.step", "", "cannot be opened"},
      {"empty file", "empty.step", "   \n", "empty"},
      {"not a STEP file", "text.step", "hello world\n", "not a STEP file"},
      {"cut STEP", "cut.step", step.substr(0, step.size() / 2), "truncated"},
      {"damaged STEP record", "bad.step", damaged_step, "damaged"},
      {"cut IGES", "cut.igs", iges.substr(0, iges.size() / 2), "truncated"},
      {"cut BREP", "cut.brep", brep.substr(0, brep.size() / 2), "truncated"},
      {"cut binary STL", "cut.stl", stl.substr(0, stl.size() - 30), "truncated"},
      {"cut text STL", "cut2.stl", ascii_stl, "truncated"},
      {"damaged OBJ face", "bad.obj", obj + "f 1 2 999999\n", "damaged"},
      {"OBJ numbers run together", "joined.obj", obj + "v 1.0.0 1 0\n",
       "the OBJ file has a damaged vertex line (line " + joined_line + ": \"v 1.0.0 1 0\")"},
      {"OBJ vertex of two numbers", "flat.obj", obj + "v 1 0\n",
       "the OBJ file has a damaged vertex line (line " + joined_line + ": \"v 1 0\")"},
      {"OBJ face corner with junk", "junk.obj", obj + "f 1 2 3x\n",
       "the OBJ file has a damaged face line (line " + joined_line + ": \"f 1 2 3x\")"},
      {"OBJ face corner with junk after a slash", "slash.obj", obj + "f 1//1 2//1 3//x\n",
       "the OBJ file has a damaged face line (line " + joined_line + ": \"f 1//1 2//1 3//x\")"},
      {"OBJ face corner with junk in its middle index", "middle.obj", obj + "f 1/x/1 2/x/1 3/x/1\n",
       "the OBJ file has a damaged face line (line " + joined_line + ": \"f 1/x/1 2/x/1 3/x/1\")"},
      {"OBJ face of 5000 corners", "wide.obj", wide_face,
       "the OBJ file has a face of 5000 corners; faces of at most 1024 corners are read"},
  };
  const size_t count = Live().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) != "missing file") Spit(File(c.file), c.bytes);
    Host().ClearOutput();
    EXPECT_EQ(Run({("Import " + File(c.file) + " => failure").c_str()}), 0) << Output();
    EXPECT_NE(Output().find(c.why), std::string::npos) << Output();
    EXPECT_NE(Output().find(File(c.file)), std::string::npos) << Output();
    EXPECT_EQ(Live().size(), count);
  }
  // The same files whole are read, and faces whose corners name texture
  // points and normals (v/vt/vn, v//vn, v/vt).
  Spit(File("corners.obj"),
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n"
       "f 1/1/1 2/2/1 3/3/1\nf 1//1 2//1 3//1\nf -3/1 -2/2 -1/3\n");
  for (const char* f : {"good.step", "good.igs", "good.brep", "good.stl", "good.obj", "corners.obj"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(Run({("Import " + File(f)).c_str()}), 0) << Output();
  }
}

// Every damaged file above fails before any piece is taken. Files whose
// first pieces read and a later one fails (a damaged second solid, or a
// piece the document refuses after the first was added) leave the document
// as it was: nothing added, no undo record, not modified.
TEST_F(Exchange, AnImportRefusedAfterItsFirstPiecesLeavesTheDocument) {
  AddBox("first", ON_3dPoint(0, 0, 0), ON_3dPoint(1, 2, 3));
  AddBox("second", ON_3dPoint(5, 0, 0), ON_3dPoint(6, 1, 1));
  ASSERT_EQ(Run({("Export " + File("two.brep")).c_str()}), 0) << Output();
  ClearModel();
  AddLine("line", ON_3dPoint(0, 0, 0), ON_3dPoint(4, 0, 0));
  AddBox("box", ON_3dPoint(0, 0, 0), ON_3dPoint(1, 2, 3));
  ASSERT_EQ(Run({"SelAll", ("Export " + File("box-line.brep") + " selected").c_str()}), 0) << Output();
  ClearModel();
  // The second solid's last face put on the first solid's first plane
  // (surface 1): its edges leave its surface, beyond the engine's mending.
  std::string damaged = Slurp(File("two.brep"));
  const size_t face = damaged.rfind("\nFa\n");
  ASSERT_NE(face, std::string::npos);
  const size_t line = face + 4, end = damaged.find('\n', line);
  std::istringstream words(damaged.substr(line, end - line));
  std::string flag, tolerance, surface, location;
  ASSERT_TRUE(words >> flag >> tolerance >> surface >> location);
  ASSERT_NE(surface, "1");
  damaged.replace(line, end - line, flag + " " + tolerance + " 1 " + location);
  Spit(File("damaged.brep"), damaged);

  AddSphere("kept", ON_3dPoint(20, 0, 0), 1.0);
  ASSERT_EQ(Run({("Save " + File("kept.jcd")).c_str()}), 0) << Output();
  struct Case {
    const char* name;
    const char* file;
    bool refuse_curves;  // the document refuses the curve that follows the box
    const char* why;
  } cases[] = {
      {"damaged second solid", "damaged.brep", false, "a solid or surface in it is damaged"},
      {"curve refused after the box was added", "box-line.brep", true, "the document refused an object"},
  };
  // Through the host's Import (whose undo record is rolled back on a
  // failure) and through the layer's call alone.
  for (const Case& c : cases) {
    for (const bool host : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (host ? ", Import" : ", RhinoImportFile"));
      if (c.refuse_curves) Doc().SetAddFilter([](const CRhinoObject& o) { return !ON_Curve::Cast(o.Geometry()); });
      const int records = Doc().UndoRecordCount();
      Host().ClearOutput();
      std::string err;
      if (host) EXPECT_EQ(Run({("Import " + File(c.file) + " => failure").c_str()}), 0) << Output();
      else EXPECT_FALSE(RhinoImportFile(Doc(), File(c.file), &err));
      EXPECT_NE((host ? Output() : err).find(c.why), std::string::npos) << Output() << err;
      Doc().SetAddFilter(nullptr);
      ASSERT_EQ(Live().size(), 1u);
      EXPECT_NE(Named("kept"), nullptr);
      EXPECT_FALSE(Doc().IsModified());
      EXPECT_EQ(Doc().UndoRecordCount(), records);
    }
  }
  // Whole, the same pieces are read.
  EXPECT_EQ(Run({("Import " + File("two.brep")).c_str(), ("Import " + File("box-line.brep")).c_str()}), 0)
      << Output();
  EXPECT_EQ(Live().size(), 5u);
}

// Symptom: a cylinder's side turned by a location (as engine-based programs
// write moved faces), alone or inside a compound, was refused on Import as
// damaged ("an edge has no curve on its face") though the engine's check
// passes it. Each imports, saves and reopens the same, with a location at
// any level. The side: radius 2, z 0 to 5, turned about x by t; its area
// 2 pi 2 5, its box x -2..2, y -2 cos t - 5 sin t .. 2 cos t,
// z -2 sin t .. 2 sin t + 5 cos t.
TEST_F(Exchange, FacesMovedByLocationsImportAndReopen) {
  const std::string support = std::string(JCAD_SOURCE_DIR) + "/tests/support/";
  const std::string compound = Slurp(support + "compound-holding-a-face-moved-by-a-location.brep");
  // The compound placed by the same location too: the face is turned twice.
  std::string twice = compound;
  const size_t root = twice.rfind("+1 0");
  ASSERT_NE(root, std::string::npos);
  twice.replace(root, 4, "+1 1");
  Spit(File("turned-twice.brep"), twice);
  struct Case {
    std::string file;
    double turn;
  } cases[] = {
      {support + "face-moved-by-a-location.brep", 0.5},
      {support + "compound-holding-a-face-moved-by-a-location.brep", 0.5},
      {File("turned-twice.brep"), 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ClearModel();
    const double ct = std::cos(c.turn), st = std::sin(c.turn);
    const ON_BoundingBox want({-2, -2 * ct - 5 * st, -2 * st}, {2, 2 * ct, 2 * st + 5 * ct});
    auto expect_side = [&](const char* when) {
      SCOPED_TRACE(when);
      const std::vector<const ON_Brep*> breps = LiveOf<ON_Brep>();
      ASSERT_EQ(breps.size(), 1u);
      EXPECT_TRUE(breps[0]->IsValid());
      EXPECT_NEAR(breps[0]->Area(), 20 * ON_PI, 20 * ON_PI * 1e-6);
      ON_BoundingBox box;
      ASSERT_TRUE(breps[0]->GetTightBoundingBox(box));
      for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(box.m_min[k], want.m_min[k], 1e-6) << k;
        EXPECT_NEAR(box.m_max[k], want.m_max[k], 1e-6) << k;
      }
    };
    ASSERT_EQ(Run({("Import " + c.file).c_str()}), 0) << Output();
    expect_side("imported");
    const std::string doc = File("moved.jcd"), again = File("moved-again.jcd");
    std::string err;
    ASSERT_TRUE(Host().Save(doc, &err)) << err;
    ClearModel();
    ASSERT_TRUE(Host().Open(doc, &err)) << err;
    expect_side("reopened");
    ASSERT_TRUE(Host().Save(again, &err)) << err;
    EXPECT_EQ(Slurp(again), Slurp(doc));
  }
}

}  // namespace
