// Thickness and deviation maps as classed text dots (layer 23 worst, 6
// middle, 13 least), click-to-measure probes, the dot class selector and
// cleaner, and curve-to-mesh distance dots, run as a user runs them on a
// document of 24 layers whose class layers are named and coloured. Planes
// are the flat squares [0,10] x [0,10] at the height named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "attach_fixtures.h"
#include "check_fixtures.h"
#include "grip_fixtures.h"
#include "kit/checks/deviation_dots.h"
#include "support.h"

namespace {

using cfx::Dots;

class DeviationMaps : public jtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    cfx::AddClassLayers(Doc());
  }
  CRhinoObject* AddSquare(const char* name, double z) {
    std::unique_ptr<ON_Brep> b(cfx::FlatSquare(z));
    return AddNamed(name, *b);
  }
  static std::string Text(const CRhinoObject* dot) { return ON_wString(ON_TextDot::Cast(dot->Geometry())->m_text).ToUtf8(); }
  static ON_3dPoint Place(const CRhinoObject* dot) { return ON_TextDot::Cast(dot->Geometry())->m_point; }
  // The face of the box whose middle is at height z.
  int FaceAt(const char* box, double z) {
    const ON_Brep* b = ON_Brep::Cast(Named(box)->Geometry());
    for (int i = 0; i < b->FaceCount(); i++) {
      const ON_BrepFace* f = b->m_F[i];
      if (std::fabs(f->PointAt(f->Domain(0).Mid(), f->Domain(1).Mid()).z - z) < 1e-9) return i;
    }
    return -1;
  }
  // The script of a 5 x 5 Druklovound run on "first" over "second".
  static std::vector<std::string> Grid5(const char* threshold = "0.38", const char* display = "Display=SelectedDots") {
    return {"Druklovound", "UPointCount=5", "VPointCount=5", display, "pick first second", threshold};
  }
};

// ---------------------------------------------------------------- two surfaces

TEST_F(DeviationMaps, DruklovoundClassesTheWallAgainstTheThreshold) {
  const struct {
    double z;          // first plane; the second is z = 0, so d = z
    int layer;         // class of every dot, -1 none
    const char* text;  // "%f" cut to 8
  } cases[] = {
      {0.25, 23, "0.250000"},  // 0.38 > 0.25 + 0.08
      {0.32, 6, "0.320000"},   // 0.38 > 0.32 + 0.04 = 0.36, not > 0.40
      {0.36, 13, "0.360000"},  // 0.38 > 0.36 only
      {0.38, -1, ""},          // d = T is in tolerance
      {0.40, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.z);
    for (CRhinoObject* o : Live()) Doc().DeleteObject(o, true, true);
    AddSquare("first", c.z);
    AddSquare("second", 0);
    ASSERT_EQ(Run(Grid5()), 0) << Output();
    const std::vector<const CRhinoObject*> dots = Dots(Doc());
    const size_t expected = c.layer < 0 ? 0 : 25;
    ASSERT_EQ(dots.size(), expected);
    for (const CRhinoObject* d : dots) {
      EXPECT_EQ(d->Attributes().m_layer_index, c.layer);
      EXPECT_EQ(Text(d), c.text);
      EXPECT_FALSE(d->IsSelected());
      EXPECT_NEAR(Place(d).z, c.z, 1e-12);  // on the first surface
    }
    // The 5 x 5 grid spans the square end to end: x and y in {0, 2.5, 5, 7.5, 10}.
    if (expected > 0) {
      std::vector<std::pair<double, double>> at, want;
      for (const CRhinoObject* d : dots) at.emplace_back(Place(d).x, Place(d).y);
      for (int i = 0; i < 5; i++)
        for (int j = 0; j < 5; j++) want.emplace_back(2.5 * i, 2.5 * j);
      std::sort(at.begin(), at.end());
      ASSERT_EQ(at.size(), want.size());
      for (size_t k = 0; k < at.size(); k++) {
        EXPECT_NEAR(at[k].first, want[k].first, 1e-9) << k;
        EXPECT_NEAR(at[k].second, want[k].second, 1e-9) << k;
      }
    }
    EXPECT_NE(Output().find(std::to_string(expected) + " Text dots were choosen.\n"), std::string::npos) << Output();
    EXPECT_EQ(Output().find("layer \""), std::string::npos);  // nothing about layers
  }
}

TEST_F(DeviationMaps, DisplayAllAddsInToleranceDotsOnTheCurrentLayerAndSelectsTheFlaggedOnes) {
  // The second surface covers x in [0, 5] only: grid columns x = 0, 2.5, 5
  // are 0.25 above it (worst), x = 7.5 and 10 are 2.5 and 5 away from its
  // edge (in tolerance): 15 flagged of 25.
  AddSquare("first", 0.25);
  AddPlane("second", ON_Plane::World_xy, {0, 5}, {0, 10});
  ASSERT_TRUE(Doc().LayerTable().SetCurrentLayerIndex(2));
  ASSERT_EQ(Run(Grid5("0.38", "Display=AllDots")), 0) << Output();
  int flagged = 0, plain = 0;
  for (const CRhinoObject* d : Dots(Doc())) {
    const bool near_side = Place(d).x <= 5 + 1e-9;
    EXPECT_EQ(d->Attributes().m_layer_index, near_side ? 23 : 2);
    EXPECT_EQ(d->IsSelected() != 0, near_side);
    if (!near_side) {
      EXPECT_NEAR(std::stod(Text(d)), std::hypot(Place(d).x - 5, 0.25), 1e-5);
    }
    (near_side ? flagged : plain)++;
  }
  EXPECT_EQ(flagged, 15);
  EXPECT_EQ(plain, 10);
  EXPECT_NE(Output().find("15 Text dots were choosen.\n"), std::string::npos) << Output();
}

TEST_F(DeviationMaps, DruklovoundRefusesAFaceOfAPolysurfaceInEitherLanguage) {
  AddBox("box", {0, 0, 0}, {10, 10, 2});
  AddSquare("second", -1);
  const size_t before = Live().size();
  for (const char* language : {"Language 1033", "Language 1041"}) {
    SCOPED_TRACE(language);
    ASSERT_EQ(Run({language, "Druklovound => failure", "pick box/face:0 second"}), 0) << Output();
    EXPECT_NE(Output().find("Error!!!一枚目はポリサーフェス内のサーフェスは選択できません。"), std::string::npos);
    EXPECT_EQ(Live().size(), before);
  }
}

TEST_F(DeviationMaps, GridCountsStayWithinTheirRangeAndFollowTheLanguage) {
  AddSquare("first", 0.25);
  AddSquare("second", 0);
  // 4 is refused and asked again; Enter keeps 100, 5 is taken for V: 100 x 5.
  ASSERT_EQ(Run({"Druklovound", "UPointCount=4", "Enter", "VPointCount=5", "pick first second", "0.38"}), 0)
      << Output();
  EXPECT_EQ(Dots(Doc()).size(), 500u);
  for (CRhinoObject* o : Live()) Doc().DeleteObject(o, true, true);
  AddSquare("first", 0.25);
  AddSquare("second", 0);
  ASSERT_EQ(Run({"Language 1041", "Druklovound", "U_count=5", "V_count=6", "pick first second", "0.38"}), 0)
      << Output();
  EXPECT_EQ(Dots(Doc()).size(), 30u);
  EXPECT_NE(Output().find("30個のテキストドットが選択されました。\n"), std::string::npos) << Output();
}

TEST_F(DeviationMaps, WithoutTheClassLayersDotsFollowTheHostsRuleForAMissingLayer) {
  // A document of one layer: layer 23 names no layer, so each dot lands on
  // the current layer, and the command says nothing about it.
  Doc().LayerTable().m_layers.resize(1);
  AddSquare("first", 0.25);
  AddSquare("second", 0);
  ASSERT_EQ(Run(Grid5()), 0) << Output();
  ASSERT_EQ(Dots(Doc()).size(), 25u);
  for (const CRhinoObject* d : Dots(Doc())) EXPECT_EQ(d->Attributes().m_layer_index, 0);
  EXPECT_NE(Output().find("25 Text dots were choosen.\n"), std::string::npos);
  EXPECT_EQ(Output().find("ayer"), std::string::npos) << Output();
}

TEST_F(DeviationMaps, FoutrunMeasuresFromTheFeetOfTheControlPoints) {
  // A flat bicubic 4 x 4 net with control points (i, j, 0.25) over the
  // plane z = 0: each control point is its own foot, 0.25 thick (worst).
  ON_NurbsSurface net = gfx::P4();
  net.Translate(ON_3dVector(0, 0, 0.25));
  AddNamed("first", net);
  AddSquare("second", 0);
  ASSERT_EQ(Run({"Foutrun", "pick first second", "0.38"}), 0) << Output();
  const std::vector<const CRhinoObject*> dots = Dots(Doc());
  ASSERT_EQ(dots.size(), 16u);
  for (int k = 0; k < 16; k++) {
    EXPECT_EQ(dots[k]->Attributes().m_layer_index, 23);
    EXPECT_NEAR(Place(dots[k]).DistanceTo(ON_3dPoint(k / 4, k % 4, 0.25)), 0.0, 1e-9) << k;
  }
  EXPECT_NE(Output().find("16 Text dots were choosen.\n"), std::string::npos);
  EXPECT_EQ(Live().size(), 18u);  // the duplicate with grips is never added

  AddBox("box", {0, 0, -5}, {10, 10, -3});
  ASSERT_EQ(Run({"Foutrun => failure", "pick box/face:1 second"}), 0) << Output();
  EXPECT_NE(Output().find("Error!!! Erst selected surface must be single surface."), std::string::npos);
  EXPECT_EQ(Dots(Doc()).size(), 16u);
}

// ---------------------------------------------------------------- surface to mesh

TEST_F(DeviationMaps, BrudraixBandsTheSurfacesDistanceFromTheMesh) {
  const ON_Mesh mesh = afx::PlaneMesh(-1, 11, 0);
  AddNamed("mesh", mesh);
  // 0.05 above: 0.05 > 0.04, not > 0.06: every dot middle.
  AddSquare("high", 0.05);
  ASSERT_EQ(Run({"Brudraix", "UPointCount=5", "VPointCount=7", "pick mesh", "pick high"}), 0) << Output();
  ASSERT_EQ(Dots(Doc()).size(), 35u);
  for (const CRhinoObject* d : Dots(Doc())) EXPECT_EQ(d->Attributes().m_layer_index, 6);
  // 0.01 above: in tolerance, no dot.
  for (const CRhinoObject* d : Dots(Doc())) Doc().DeleteObject(d, true, true);
  AddSquare("low", 0.01);
  ASSERT_EQ(Run({"Brudraix", "pick mesh", "pick low"}), 0) << Output();
  EXPECT_TRUE(Dots(Doc()).empty());
  EXPECT_NE(Output().find("0 Text dots were choosen.\n"), std::string::npos);
}

// A point whose closest-point search fails gets no dot and is not counted,
// even with all dots shown (the commands do not look at the search's
// result; a document's surfaces and meshes hardly let it fail, so the map
// is driven directly).
TEST_F(DeviationMaps, PointsWhoseSearchFailsGetNoDot) {
  const std::vector<ON_3dPoint> points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  // The search fails at x = 1; the others are 0.1 away (worst against 0.38).
  auto closest = [](const ON_3dPoint& p, ON_3dPoint* q) {
    *q = p + ON_3dVector(0, 0, 0.1);
    return p.x != 1;
  };
  const int flagged = kit::MapDistances(Doc(), true, points, closest,
                                        [](double d) { return kit::ThicknessClass(d, kit::kThicknessThreshold); });
  EXPECT_EQ(flagged, 2);
  const std::vector<const CRhinoObject*> dots = Dots(Doc());
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_EQ(Place(dots[0]).x, 0);
  EXPECT_EQ(Place(dots[1]).x, 2);
  EXPECT_EQ(Text(dots[1]), "0.100000");
}

TEST_F(DeviationMaps, RichiraimFlagsControlPointsNearerThanTheAssumedGap) {
  const ON_Mesh box = cfx::BoxMesh({0, 0, 0}, {10, 20, 50});
  AddNamed("mesh", box);
  // Largest side 50: assumed 0.5, g = 0.5 - 0.02 = 0.48. The plane's four
  // control points stand over the top face z = 50.
  const struct {
    double gap;
    int layer;
  } cases[] = {
      {0.40, 23},  // 0.48 > 0.44
      {0.45, 6},   // 0.48 > 0.47
      {0.47, 13},  // 0.47 < 0.48
      {0.50, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    for (const CRhinoObject* d : Dots(Doc())) Doc().DeleteObject(d, true, true);
    if (CRhinoObject* old = Named("srf")) Doc().DeleteObject(old, true, true);
    AddSquare("srf", 50 + c.gap);
    ASSERT_EQ(Run({"Richiraim", "pick mesh", "pick srf"}), 0) << Output();
    EXPECT_NE(Output().find("AssumedDistance=0.5 "), std::string::npos) << Output();
    const std::vector<const CRhinoObject*> dots = Dots(Doc());
    ASSERT_EQ(dots.size(), c.layer < 0 ? 0u : 4u);
    for (const CRhinoObject* d : dots) EXPECT_EQ(d->Attributes().m_layer_index, c.layer);
  }
  const ON_Mesh small = cfx::BoxMesh({0, 0, 0}, {5, 2, 1});
  AddNamed("small", small);
  ASSERT_EQ(Run({"Richiraim", "pick small", "Esc"}), 1);
  EXPECT_NE(Output().find("AssumedDistance=0.08 "), std::string::npos) << Output();
}

// ---------------------------------------------------------------- probes

class Probes : public DeviationMaps {
 protected:
  const CRhinoCurveObject* OnlyLine() {
    const CRhinoCurveObject* found = nullptr;
    int n = 0;
    for (CRhinoObject* o : Live())
      if (auto* c = dynamic_cast<const CRhinoCurveObject*>(o)) found = c, n++;
    return n == 1 ? found : nullptr;
  }
  std::string Labels() const {
    std::string all;
    for (const CRhinoDrawFrame& f : Frames())
      for (const CRhinoDrawRecord& r : f.records)
        if (r.kind == CRhinoDrawRecord::String) all += ON_WideToUtf8(r.text) + "\n";
    return all;
  }
};

TEST_F(Probes, KliafavaindMeasuresAcrossTheSolidWithADecoratedLineAndAMiddleDot) {
  AddBox("box", {0, 0, 0}, {10, 10, 2});
  const int top = FaceAt("box", 2);
  ASSERT_GE(top, 0);
  const std::string pick = "pick box/face:" + std::to_string(top);
  ASSERT_EQ(Run({"Kliafavaind", pick.c_str(), "Enter", "cursor 5,5,2", "5,5,2", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const CRhinoCurveObject* line = OnlyLine();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Attributes().m_object_decoration, ON::both_arrowhead);  // 8 + 16
  EXPECT_NEAR(line->Curve()->PointAtStart().DistanceTo({5, 5, 2}), 0, 1e-9);
  EXPECT_NEAR(line->Curve()->PointAtEnd().DistanceTo({5, 5, 0}), 0, 1e-9);
  const std::vector<const CRhinoObject*> dots = Dots(Doc());
  ASSERT_EQ(dots.size(), 1u);
  EXPECT_EQ(Text(dots[0]), "2.0000");
  EXPECT_NEAR(Place(dots[0]).DistanceTo({5, 5, 1}), 0, 1e-9);
  EXPECT_EQ(dots[0]->Attributes().m_layer_index, 0);
  // The preview: white line and the unrounded label 55 px left, 20 up of the cursor.
  ASSERT_FALSE(Frames().empty());
  EXPECT_NE(Labels().find("Current tickness is 2.000000 mm"), std::string::npos) << Labels();
  bool white_line = false;
  for (const CRhinoDrawRecord& r : Frames().back().records)
    if (r.kind == CRhinoDrawRecord::Curve && r.color == ON_Color(255, 255, 255)) white_line = true;
  EXPECT_TRUE(white_line);
}

TEST_F(Probes, KliafavaindBetweenTwoSurfacesAndWhereNoWallIsFound) {
  AddSquare("upper", 0.5);
  AddSquare("lower", 0);
  ASSERT_EQ(Run({"Kliafavaind", "pick upper lower", "2,2,0.5", "7,3,0.5", "Enter"}), 0) << Output();
  std::vector<const CRhinoObject*> dots = Dots(Doc());
  ASSERT_EQ(dots.size(), 2u);
  for (const CRhinoObject* d : dots) EXPECT_EQ(Text(d), "0.5000");

  // An open surface with nothing behind it: a message per click, nothing
  // added, the loop goes on; the preview shows no label either.
  for (CRhinoObject* o : Live()) Doc().DeleteObject(o, true, true);
  AddSquare("sheet", 0);
  ASSERT_EQ(Run({"Kliafavaind", "pick sheet", "Enter", "cursor 3,3,0", "3,3,0", "6,6,0", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(jtest::CountOf(Output(), "No wall was found behind this point; nothing was added."), 2) << Output();
  EXPECT_EQ(Live().size(), 1u);
  EXPECT_EQ(Labels().find("tickness"), std::string::npos);

  // Enter at once: success, nothing added.
  ASSERT_EQ(Run({"Kliafavaind", "pick sheet", "Enter", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(Live().size(), 1u);
}

TEST_F(Probes, BezaidulRoundsTheDotButNotTheLabel) {
  // The surface 0.00005 above the mesh: the dot reads 0 (below 0.0001), the
  // label the value itself.
  const ON_Mesh mesh = afx::PlaneMesh(-1, 11, 0);
  AddNamed("mesh", mesh);
  AddSquare("srf", 0.00005);
  ASSERT_EQ(Run({"Bezaidul", "pick srf", "pick mesh", "cursor 4,4,0", "4,4,0", "Enter"}), 0) << Output();
  ASSERT_EQ(Dots(Doc()).size(), 1u);
  EXPECT_EQ(Text(Dots(Doc())[0]), "0.0000");
  EXPECT_NE(Labels().find("Current tickness is 0.000050 mm"), std::string::npos) << Labels();
  ASSERT_EQ(Run({"Language 1041", "Bezaidul", "pick srf", "pick mesh", "cursor 4,4,0", "Enter"}), 0) << Output();
  EXPECT_NE(Labels().find("ここの厚さは 0.000050 mm"), std::string::npos) << Labels();
}

TEST_F(Probes, BadScriptInputChangesNothing) {
  AddBox("box", {0, 0, 0}, {10, 10, 2});
  const std::string pick = "pick box/face:" + std::to_string(FaceAt("box", 2));
  const size_t before = Live().size();
  // A malformed point after a good click: the whole command is rolled back.
  EXPECT_NE(Run({"Kliafavaind", pick.c_str(), "Enter", "5,5,2", "5,x,2"}), 0);
  EXPECT_EQ(Live().size(), before);
  EXPECT_NE(Run({"Druklovound", "pick nothing_here box"}), 0);
  EXPECT_EQ(Live().size(), before);
  EXPECT_NE(Output().find("nothing_here"), std::string::npos) << Output();
}

// ---------------------------------------------------------------- selector and cleaner

TEST_F(DeviationMaps, VaipliamSelectsOneClassAndGofourkClearsTheRest) {
  AddSquare("first", 0.25);
  AddSquare("second", 0);
  ASSERT_EQ(Run(Grid5()), 0) << Output();
  const size_t map_dots = Dots(Doc()).size();
  ASSERT_EQ(map_dots, 25u);
  ASSERT_EQ(Run({"SelNone", "Vaipliam", "23"}), 0) << Output();
  int selected = 0;
  for (CRhinoObject* o : Live()) selected += o->IsSelected() ? 1 : 0;
  EXPECT_EQ(selected, 25);
  EXPECT_NE(Output().find("0th object's layer is \"Default\"\n"), std::string::npos) << Output();
  EXPECT_NE(Output().find("23th object's layer is \"Worst\"\n"), std::string::npos);
  EXPECT_EQ(jtest::CountOf(Output(), "This command works correctly only with HALVIK StartUp file.\n"), 2);

  ASSERT_EQ(Run({"SelNone", "Vaipliam", "14"}), 0) << Output();
  EXPECT_TRUE(Doc().SelectedObjects().empty());
  EXPECT_NE(Output().find("0 Text dots were choosen.\n"), std::string::npos);

  // A value dot of another command and a hidden dot join the map's dots;
  // Gofourk with nothing selected deletes every visible one.
  AddNamed("value", ON_TextDot(ON_3dPoint(1, 1, 1), L"1.0000"));
  CRhinoObject* hidden = AddNamed("hidden", ON_TextDot(ON_3dPoint(2, 2, 2), L"hidden"));
  ASSERT_TRUE(Doc().HideObject(CRhinoObjRef(hidden)));
  ASSERT_EQ(Run({"SelNone", "Gofourk"}), 0) << Output();
  ASSERT_EQ(Dots(Doc()).size(), 1u);
  EXPECT_EQ(Dots(Doc())[0], hidden);
  EXPECT_NE(Output().find("0 Text dots were choosen.\n"), std::string::npos);
}

TEST_F(DeviationMaps, GofourkKeepsTheSelectedDotsAndDeselectsThem) {
  AddNamed("keep", ON_TextDot(ON_3dPoint(1, 1, 1), L"a"));
  AddNamed("drop", ON_TextDot(ON_3dPoint(2, 1, 1), L"b"));
  ASSERT_EQ(Run({"Select keep", "Language 1041", "Gofourk"}), 0) << Output();
  ASSERT_EQ(Dots(Doc()).size(), 1u);
  EXPECT_EQ(Dots(Doc())[0], Named("keep"));
  EXPECT_FALSE(Named("keep")->IsSelected());
  EXPECT_NE(Output().find("1個のテキストドットが選択されました\n"), std::string::npos) << Output();
}

// ---------------------------------------------------------------- curve to mesh

TEST_F(DeviationMaps, ThaizizumSamplesTheCurveAndSelectsTheFirstLargestDistance) {
  const ON_Mesh mesh = afx::PlaneMesh(-20, 20, 0);
  AddNamed("mesh", mesh);
  // The line rises from z = 1 to z = 3: the last sample is the farthest.
  AddLine("rising", {0, 0, 1}, {10, 0, 3});
  // The circle of radius 5 at z = 2 is 2 from the mesh everywhere (to
  // rounding): one dot is selected.
  AddCircle("circle", {0, 0, 2}, 5);
  AddLine("flat", {0, 0, 0}, {5, 0, 0});
  const struct {
    const char* curve;
    const char* n;
    size_t dots;
    int selected;  // index of the selected dot among the new ones; -1 none, -2 any one
  } cases[] = {
      {"rising", "100", 101, 100}, {"circle", "100", 100, -2}, {"rising", "1", 2, 1}, {"flat", "10", 11, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.curve) + " " + c.n);
    for (const CRhinoObject* d : Dots(Doc())) Doc().DeleteObject(d, true, true);
    ASSERT_EQ(Run({"SelNone", "Thaizizum", (std::string("pick ") + c.curve).c_str(), "pick mesh", c.n}), 0)
        << Output();
    const std::vector<const CRhinoObject*> dots = Dots(Doc());
    ASSERT_EQ(dots.size(), c.dots);
    int selected = 0;
    for (size_t k = 0; k < dots.size(); k++) {
      selected += dots[k]->IsSelected() ? 1 : 0;
      if (c.selected != -2) {
        EXPECT_EQ(dots[k]->IsSelected() != 0, (int)k == c.selected) << k;
      }
    }
    EXPECT_EQ(selected, c.selected == -1 ? 0 : 1);
    EXPECT_FALSE(Named("mesh")->IsSelected());
    if (c.selected == -1) {
      EXPECT_EQ(Text(dots[0]), "0.000000");
    }
  }
  // Samples at equal steps of the parameter, both ends included: the
  // rising line's dot k of 101 at x = k / 10, reading 1 + 2k / 100.
  ASSERT_EQ(Run({"SelNone", "Thaizizum", "pick rising", "pick mesh", "100"}), 0) << Output();
  const std::vector<const CRhinoObject*> dots = Dots(Doc());
  ASSERT_EQ(dots.size(), 11u + 101u);
  for (int k = 0; k <= 100; k += 25) {
    EXPECT_NEAR(Place(dots[11 + k]).x, k / 10.0, 1e-9);
    EXPECT_NEAR(std::stod(Text(dots[11 + k])), 1 + 2.0 * k / 100, 1e-6);
  }
}

// ---------------------------------------------------------------- reading a map

TEST_F(DeviationMaps, ViewImageListAndFileShowTheMap) {
  AddSquare("first", 0.25);
  AddSquare("second", 0);
  ASSERT_EQ(Run(Grid5()), 0) << Output();
  AddBox("box", {20, 0, 0}, {30, 10, 2});
  const std::string top = "pick box/face:" + std::to_string(FaceAt("box", 2));
  ASSERT_EQ(Run({"SelNone", "Kliafavaind", top.c_str(), "Enter", "25,5,2", "Enter"}), 0) << Output();
  const std::string svg_path = PublicDir() + "/map.svg";
  ASSERT_EQ(Run({("ViewImage " + svg_path + " front").c_str(), "List"}), 0) << Output();
  const std::string svg = jtest::ReadAll(svg_path);
  // 25 dots filled red, a legend row "Worst (23): 25 dots" with the red swatch.
  EXPECT_EQ(jtest::CountOf(svg, "fill=\"#dc1e1e\""), 25 + 1) << svg.substr(0, 400);
  EXPECT_NE(svg.find("<g id=\"legend\">"), std::string::npos);
  EXPECT_NE(svg.find("Worst (23): 25 dots"), std::string::npos);
  EXPECT_EQ(svg.find("Middle (6)"), std::string::npos);
  EXPECT_EQ(jtest::CountOf(svg, "class=\"arrowhead\""), 2);
  // List: each dot's text and place.
  EXPECT_NE(Output().find("text \"0.250000\" at 0,0,0.25"), std::string::npos) << Output();
  EXPECT_NE(Output().find("text \"2.0000\" at 25,5,1"), std::string::npos) << Output();

  const std::string path = PublicDir() + "/map.jcd";
  ASSERT_EQ(Run({("Save " + path).c_str(), ("Open " + path).c_str()}), 0) << Output();
  int worst = 0, decorated = 0;
  for (CRhinoObject* o : Live()) {
    if (ON_TextDot::Cast(o->Geometry()) && o->Attributes().m_layer_index == 23) worst++;
    if (o->Attributes().m_object_decoration == ON::both_arrowhead) decorated++;
  }
  EXPECT_EQ(worst, 25);
  EXPECT_EQ(decorated, 1);
  // A file written before decorations existed has no decoration line.
  std::string text = jtest::ReadAll(path);
  const size_t at = text.find("decoration 24\n");
  ASSERT_NE(at, std::string::npos);
  text.erase(at, std::string("decoration 24\n").size());
  jtest::WriteAll(path, jtest::Resealed(text));
  ASSERT_EQ(Run({("Open " + path).c_str()}), 0) << Output();
  decorated = 0;
  for (CRhinoObject* o : Live()) decorated += o->Attributes().m_object_decoration != 0;
  EXPECT_EQ(decorated, 0);
  EXPECT_EQ(Live().size(), 25u + 2 + 1 + 2);
}

}  // namespace
