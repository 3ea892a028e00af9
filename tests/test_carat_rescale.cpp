// Kiadoustilt (rescale a stone and its parts to a carat weight) and
// Katruselt (resize a stone and its parts to typed sizes).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "solid_fixtures.h"
#include "support.h"

namespace {

using jtest::HostTest;

const double kCubeRootOf2 = std::cbrt(2.0);

using Dot = jtest::DotSeen;

class RescaleTest : public HostTest {
 protected:
  std::vector<Dot> Dots() const { return jtest::LiveDots(m_host->Doc()); }
  ON_BoundingBox BoxOf(const char* name) const {
    ON_BoundingBox b;
    const CRhinoObject* o = Named(name);
    EXPECT_NE(o, nullptr) << name;
    if (o) o->GetTightBoundingBox(b);
    return b;
  }
  void ExpectBox(const char* name, const ON_3dPoint& min, const ON_3dPoint& max, double tol = 1e-6) {
    SCOPED_TRACE(name);
    const ON_BoundingBox b = BoxOf(name);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(b.m_min[i], min[i], tol) << "min " << i;
      EXPECT_NEAR(b.m_max[i], max[i], tol) << "max " << i;
    }
  }
  bool Has(const std::string& text) const { return Output().find(text) != std::string::npos; }
  // After a refused scale: the line naming the part "part", and the same
  // live objects as `before`, "stone", "collet" and "part" among them.
  void ExpectPartRefusedAndNothingChanged(const char* why, const std::vector<CRhinoObject*>& before,
                                          const std::vector<const CRhinoObject*>& stone_collet_part) {
    EXPECT_TRUE(Has(std::string("The part \"part\" cannot take the scale: ") + why +
                    ". Nothing was added to the document.\n"))
        << Output();
    EXPECT_EQ(Live(), before);
    const char* names[] = {"stone", "collet", "part"};
    for (size_t i = 0; i < 3; i++) EXPECT_EQ(Named(names[i]), stone_collet_part[i]) << names[i];
  }
};

// ------------------------------------------------------------- Kiadoustilt

TEST_F(RescaleTest, KiadoustiltWeighsAndScalesTheStoneByTheRatioOfBrilliantDiameters) {
  AddBox("cube10", {0, 0, 0}, {2, 2, 2.5});
  ASSERT_EQ(Run({"Kiadoustilt", "pick cube10", "Enter", "0.352"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Has("This process may take a few minutes... To cancel,press Esc...\n")) << Output();
  EXPECT_TRUE(Has("Total weight is 0.176000 carats with 1 diamonds\n")) << Output();
  // Factor 2^(1/3) about (1, 1, 0).
  const double f = kCubeRootOf2;
  ExpectBox("cube10", {1 - f, 1 - f, 0}, {1 + f, 1 + f, 2.5 * f});
  ExpectBox("cube10", {-0.259921, -0.259921, 0}, {2.259921, 2.259921, 3.149803}, 1e-6);
  EXPECT_TRUE(Dots().empty());
}

// Seen: a 0.83 mm^3 stone (0.016504 ct) asked for 0.05 ct weighed 0.044248 ct
// in Naboper, and asked back down to 0.025 ct, 0.028250 ct: the factor
// followed the weights, which the small-stone rule raises by 1.13 below
// 1.8 mm^3 only. Each step on a tilted box off the axes, weighed again.
TEST_F(RescaleTest, KiadoustiltMakesTheStoneWeighTheAskedCaratsAcrossTheSmallStoneLimit) {
  AddBox("stone", {3, -2, 5}, {4, -1, 5.8});  // 0.8 mm^3: 0.8 x 1.13 x 0.0176 = 0.015910 ct
  ON_Xform tilt;
  tilt.Rotation(0.6, ON_3dVector(1, 2, 3), ON_3dPoint(1, -4, 2));
  ASSERT_NE(Doc().TransformObject(Named("stone"), tilt, true, true, true), nullptr);
  struct Step {
    const char *asked, *before;
    double volume;  // mm^3
  } steps[] = {
      {"0.05", "0.015910", 0.05 / 0.0176},            // 2.840909, not raised
      {"0.025", "0.050000", 0.025 / 0.0176 / 1.13},   // 1.257040, raised
      {"0.033", "0.025000", 0.033 / 0.0176 / 1.13},   // 1.659292: stays under 1.8
      {"0.06", "0.033000", 0.06 / 0.0176},            // 3.409091
      {"0.033", "0.060000", 0.033 / 0.0176},          // 1.875: stays over 1.8
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.before) + " to " + s.asked);
    Host().ClearOutput();
    ASSERT_EQ(Run({"SelNone", "Kiadoustilt", "pick stone", "Enter", s.asked}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_TRUE(Has(std::string("Total weight is ") + s.before + " carats with 1 diamonds\n")) << Output();
    ON_MassProperties mp;
    const ON_Brep* brep = ON_Brep::Cast(Named("stone")->Geometry());
    ASSERT_NE(brep, nullptr);
    ASSERT_TRUE(brep->VolumeMassProperties(mp, true, false, false, false, ON_3dPoint::UnsetPoint, 1e-9, 1e-9));
    EXPECT_NEAR(mp.Volume(), s.volume, 1e-6);
    Host().ClearOutput();
    ASSERT_EQ(Run({"SelNone", "Naboper", "pick stone", "Enter"}), 0) << Output();
    // std::to_string prints "%f", as the summary does.
    EXPECT_TRUE(Has("Total weight: " + std::to_string(std::stod(s.asked)) + " carats Number of diamonds: 1 diamonds"))
        << Output();
  }
}

// Seen: a target of 1e-300 ct scaled the stone by about 1e-100 and left six
// unbounded planes with no vertex. A scale that collapses the stone is
// refused with a message; the stone and its collet stay as they were.
TEST_F(RescaleTest, KiadoustiltRefusesAScaleThatCollapsesTheStone) {
  AddBox("cube10", {0, 0, 0}, {2, 2, 2.5});
  AddBox("collet", {0.5, 0.5, -1}, {1.5, 1.5, 0});
  const CRhinoObject* stone = Named("cube10");
  const CRhinoObject* collet = Named("collet");
  ASSERT_EQ(Run({"Kiadoustilt => failure", "pick cube10", "pick collet", "Enter", "1e-300"}), 0) << Output();
  EXPECT_TRUE(Has("Nothing was added to the document")) << Output();
  EXPECT_EQ(Named("cube10"), stone);
  EXPECT_EQ(Named("collet"), collet);
  ExpectBox("cube10", {0, 0, 0}, {2, 2, 2.5}, 0.0);
  ExpectBox("collet", {0.5, 0.5, -1}, {1.5, 1.5, 0}, 0.0);
}

TEST_F(RescaleTest, KiadoustiltPivotDropsToTheLowestPartAndPartsScaleAlong) {
  AddBox("cube10", {0, 0, 0}, {2, 2, 2.5});
  AddBox("collet", {0.5, 0.5, -1}, {1.5, 1.5, 0});
  AddPlane("open", ON_Plane(ON_3dPoint(0, 0, 3), ON_3dVector(0, 0, 1)), {0, 1}, {0, 1});
  ASSERT_EQ(Run({"Kiadoustilt", "pick cube10", "pick collet open", "Enter", "0.352"}), 0) << Output();
  const double f = kCubeRootOf2;
  // Pivot (1, 1, -1).
  ExpectBox("cube10", {1 - f, 1 - f, -1 + f}, {1 + f, 1 + f, -1 + 3.5 * f});
  ExpectBox("collet", {1 - 0.5 * f, 1 - 0.5 * f, -1}, {1 + 0.5 * f, 1 + 0.5 * f, -1 + f});
  // A problem part is marked and still scaled.
  ExpectBox("open", {1 - f, 1 - f, -1 + 4 * f}, {1, 1, -1 + 4 * f});
  const std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 1u);
  EXPECT_EQ(dots[0].text, " Object is not solid ");
  EXPECT_EQ(dots[0].at, ON_3dPoint(0, 0, 3));
}

TEST_F(RescaleTest, KiadoustiltEnterKeepsTheWeightAndReplacesTheObjects) {
  CRhinoObject* before = AddBox("cube10", {0, 0, 0}, {2, 2, 2.5});
  ASSERT_EQ(Run({"Kiadoustilt", "pick cube10", "Enter", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(before->IsDeleted());
  ExpectBox("cube10", {0, 0, 0}, {2, 2, 2.5}, 1e-9);
}

TEST_F(RescaleTest, KiadoustiltRefusesWeightsOfZeroAndBelow) {
  AddBox("cube10", {0, 0, 0}, {2, 2, 2.5});
  ASSERT_EQ(Run({"Kiadoustilt", "pick cube10", "Enter", "0", "-1", "0.352"}), 0) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "The number must be greater than 0."), 2) << Output();
  ExpectBox("cube10", {-0.259921, -0.259921, 0}, {2.259921, 2.259921, 3.149803});
}

TEST_F(RescaleTest, KiadoustiltEndsWithNothingWhenTheStoneCannotBeWeighed) {
  CRhinoObject* plane = AddPlane("open", ON_Plane::World_xy, {1, 3}, {2, 4});
  AddBox("part", {0, 0, 0}, {1, 1, 1});
  // No parts or number prompt follows: the next lines would pick and scale.
  ASSERT_EQ(Run({"Kiadoustilt => nothing", "pick open"}), 0) << Output();
  EXPECT_TRUE(Has("Total weight is 0.000000 carats with 0 diamonds\n"
                  "The stone could not be weighed, so nothing is scaled.\n"))
      << Output();
  EXPECT_FALSE(Has("Select collet")) << Output();
  EXPECT_FALSE(plane->IsDeleted());
  const std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 1u);
  EXPECT_EQ(dots[0].text, " This object is not solid. ");
  EXPECT_EQ(dots[0].at, ON_3dPoint(1, 2, 0));
}

TEST_F(RescaleTest, KiadoustiltEndsOnEscapeAndFailsWithoutAStone) {
  CRhinoObject* cube = AddBox("cube10", {0, 0, 0}, {2, 2, 2.5});
  ASSERT_EQ(Run({"Kiadoustilt => cancel", "pick cube10", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"SelNone", "Kiadoustilt => cancel", "pick cube10", "Enter", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"SelNone", "Kiadoustilt => failure", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"Kiadoustilt => failure", "x", "Enter"}), 0) << Output();
  EXPECT_FALSE(cube->IsDeleted());
  ExpectBox("cube10", {0, 0, 0}, {2, 2, 2.5}, 1e-9);
}

TEST_F(RescaleTest, KiadoustiltStopsOnEscapeWhileWeighingOrCheckingParts) {
  CRhinoObject* cube = AddBox("cube10", {0, 0, 0}, {2, 2, 2.5});
  CRhinoObject* collet = AddBox("collet", {0.5, 0.5, -1}, {1.5, 1.5, 0});
  ASSERT_EQ(Run({"Kiadoustilt => success", "pick cube10", "key Esc"}), 0) << Output();
  EXPECT_TRUE(Has("\nCommand canceled.\n")) << Output();
  EXPECT_FALSE(Has("Total weight")) << Output();
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Kiadoustilt => success", "pick cube10", "pick collet", "Enter", "0.352", "key Esc"}), 0)
      << Output();
  EXPECT_TRUE(Has("Total weight is 0.176000 carats with 1 diamonds\n")) << Output();
  EXPECT_TRUE(Has("\nCommand canceled.\n")) << Output();
  EXPECT_FALSE(cube->IsDeleted());
  EXPECT_FALSE(collet->IsDeleted());
  EXPECT_EQ(rhwin::HookCount(), 0);
}

TEST_F(RescaleTest, KiadoustiltWeighsAMeshStoneAndSpeaksJapanese) {
  std::unique_ptr<ON_Mesh> mesh(jtest::MakeBoxMesh({0, 0, 0}, {1, 1, 1}));
  AddNamed("mesh1", *mesh);
  ASSERT_EQ(Run({"Language 1041", "Kiadoustilt", "h", "pick mesh1", "Enter", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("トータルのカラット数は 0.019888 carats ダイヤモンドの数は 1 diamonds\n")) << Output();
  EXPECT_TRUE(Has("ダイヤモンドを選択。コマンドヘルプは'H'キー。")) << Output();
  EXPECT_TRUE(Has("変更するカラット数を指定。現在値:")) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
  EXPECT_NE(Host().Launcher().m_launched[0].find("HALVIK_QD/HALVIK_QD_Tools.htm#Kiadoustilt_command"),
            std::string::npos);
}

// Seen: a stone (a sphere r 3), its collet and a box at x = 6e6 asked for
// 16 ct: the stone and the collet were scaled, the box was refused (beyond
// the model limit) and stayed, and the command ended with success; the same
// with a 0.01 cube and a large reduction (smaller than the tolerance).
TEST_F(RescaleTest, KiadoustiltScalesTheWholeSetOrNothingAndNamesThePartThatCannotTakeIt) {
  const struct {
    const char* name;
    ON_3dPoint min, max;
    const char* asked;
    const char* why;
  } cases[] = {
      // 16 ct: 16 / 0.0176 = 909.09 mm^3 against 36 pi = 113.10 mm^3, factor
      // 2.0032 about (0, 0, -4): x = 6e6 + 1 goes to 1.2019e7 > 1e7.
      {"past the model limit", {6e6 - 1, -1, -1}, {6e6 + 1, 1, 1}, "16",
       "a vertex lies beyond the model limit of 1e+07 units"},
      // 1e-6 ct: factor (1e-6 / 0.0176 / 113.10)^(1/3) = 0.0079; the cube's
      // diagonal 0.0173 becomes 0.00014, under the tolerance 0.001; the
      // stone's 10.39 becomes 0.083.
      {"under the tolerance", {2, 2, 0}, {2.01, 2.01, 0.01}, "1e-6",
       "the result would be smaller than the document's absolute tolerance"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_LT(Doc().AbsoluteTolerance(), 0.01);
    const CRhinoObject* stone = AddSphere("stone", {0, 0, 0}, 3);
    const CRhinoObject* collet = AddBox("collet", {-2, -2, -4}, {2, 2, -3});
    const CRhinoObject* part = AddBox("part", c.min, c.max);
    const std::vector<CRhinoObject*> before = Live();
    ASSERT_EQ(Run({"Kiadoustilt => failure", "pick stone", "pick collet part", "Enter", c.asked}), 0) << Output();
    ExpectPartRefusedAndNothingChanged(c.why, before, {stone, collet, part});
    ExpectBox("stone", {-3, -3, -3}, {3, 3, 3}, 1e-6);
    ExpectBox("collet", {-2, -2, -4}, {2, 2, -3}, 0.0);
    ExpectBox("part", c.min, c.max, 0.0);
  }
}

TEST_F(RescaleTest, KiadoustiltScalesTheStoneOnceWhenItIsPickedAgainAsAPart) {
  AddSphere("stone", {0, 0, 0}, 3);
  AddBox("collet", {-2, -2, -4}, {2, 2, -3});
  ASSERT_EQ(Run({"Kiadoustilt", "pick stone", "pick stone collet", "Enter", "16"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  // The stone weighs 36 pi x 0.0176 = 1.990513 ct; 16 ct is 16 / 0.0176 mm^3,
  // so f = (16 / 0.0176 / (36 pi))^(1/3) = 2.00317, about (0, 0, -4).
  const double f = std::cbrt(16 / 0.0176 / (36 * ON_PI));
  ExpectBox("stone", {-3 * f, -3 * f, -4 + f}, {3 * f, 3 * f, -4 + 7 * f}, 1e-3);
  ExpectBox("collet", {-2 * f, -2 * f, -4}, {2 * f, 2 * f, -4 + f}, 1e-6);
}

// --------------------------------------------------------------- Katruselt

class ResizeTest : public RescaleTest {
 protected:
  // 6.5 wide (x), 6.5 high (y), 4 thick (z), centred on the Z axis from z = 0.
  CRhinoObject* AddStone() { return AddBox("stone", {-3.25, -3.25, 0}, {3.25, 3.25, 4}); }
};

TEST_F(ResizeTest, KatruseltScalesEachAxisByItsSizeAndFuzzySizesFollow) {
  struct Case {
    const char* name;
    const char *height, *width, *thickness;
    ON_3dVector extent;
  } cases[] = {
      {"all typed", "6", "7", "5", {7, 6, 5}},
      {"height fuzzy, thickness kept", "x", "7", "Enter", {7, 6.75, 4}},
      {"height and thickness fuzzy", "x", "7", "y", {7, 7, 4 * 7 / 6.5}},
      {"width fuzzy", "6", "w", "5", {6.5 * (6 / 6.5 + 5 / 4.0) / 2, 6, 5}},
      {"width and thickness fuzzy", "7", "w", "t", {7, 7, 4 * 7 / 6.5}},
      {"width and height fuzzy", "h", "w", "5", {6.5 * 1.25, 6.5 * 1.25, 5}},
      {"thickness fuzzy", "6", "7", "t", {7, 6, 4 * (6 / 6.5 + 7 / 6.5) / 2}},
      {"Enter everywhere", "Enter", "Enter", "Enter", {6.5, 6.5, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc().SelectAll();
    Run({"Delete"});
    AddStone();
    ASSERT_EQ(Run({"Katruselt", "pick stone", "Enter", c.height, c.width, c.thickness}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    const ON_3dVector e = c.extent;
    ExpectBox("stone", {-e.x / 2, -e.y / 2, 0}, {e.x / 2, e.y / 2, e.z});
  }
}

TEST_F(ResizeTest, KatruseltScalesPartsAboutTheStonesPivotAndSkipsTheStoneAsAPart) {
  AddStone();
  AddBox("collet", {-4, -4, -2}, {4, 4, 0});
  ASSERT_EQ(Run({"Katruselt", "pick stone", "pick stone collet", "Enter", "x", "7", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("already selected")) << Output();
  const double fx = 7 / 6.5, fy = (1 + 7 / 6.5) / 2;
  ExpectBox("stone", {-3.5, -3.375, 0}, {3.5, 3.375, 4});
  ExpectBox("collet", {-4 * fx, -4 * fy, -2}, {4 * fx, 4 * fy, 0});
}

// Seen: a stone, its collet and a box at x = 6e6 given twice the width: the
// stone and the collet were scaled, the box was refused (beyond the model
// limit) and stayed, and the command ended with success; the same with a
// 0.01 cube and a reduction to a thousandth (smaller than the tolerance).
TEST_F(ResizeTest, KatruseltScalesTheWholeSetOrNothingAndNamesThePartThatCannotTakeIt) {
  const struct {
    const char* name;
    ON_3dPoint min, max;
    const char *height, *width, *thickness;
    const char* why;
  } cases[] = {
      // Width 13 over 6.5: x doubles about x = 0, so x = 6e6 + 1 goes to
      // 1.2e7 + 2 > 1e7.
      {"past the model limit", {6e6 - 1, -1, -1}, {6e6 + 1, 1, 1}, "Enter", "13", "Enter",
       "a vertex lies beyond the model limit of 1e+07 units"},
      // 0.0065 x 0.0065 x 0.004: every axis by 0.001; the cube's diagonal
      // 0.0173 becomes 1.7e-5, under the tolerance 0.001; the stone's 10.02
      // becomes 0.010.
      {"under the tolerance", {2, 2, 0}, {2.01, 2.01, 0.01}, "0.0065", "0.0065", "0.004",
       "the result would be smaller than the document's absolute tolerance"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_LT(Doc().AbsoluteTolerance(), 0.01);
    const CRhinoObject* stone = AddStone();
    const CRhinoObject* collet = AddBox("collet", {-4, -4, -2}, {4, 4, 0});
    const CRhinoObject* part = AddBox("part", c.min, c.max);
    const std::vector<CRhinoObject*> before = Live();
    ASSERT_EQ(Run({"Katruselt => failure", "pick stone", "pick collet part", "Enter", c.height, c.width, c.thickness}),
              0)
        << Output();
    ExpectPartRefusedAndNothingChanged(c.why, before, {stone, collet, part});
    ExpectBox("stone", {-3.25, -3.25, 0}, {3.25, 3.25, 4}, 0.0);
    ExpectBox("collet", {-4, -4, -2}, {4, 4, 0}, 0.0);
    ExpectBox("part", c.min, c.max, 0.0);
  }

  // Within bounds the stone and an off-axis part are scaled together:
  // height 9.75 / 6.5 = 1.5, width 13 / 6.5 = 2, thickness 2 / 4 = 0.5
  // about (0, 0, 0); the part's x 5..8 goes to 10..16, y -7..-4 to
  // -10.5..-6 and z -3..-1 to -1.5..-0.5.
  TearDown();
  SetUp();
  AddStone();
  AddBox("part", {5, -7, -3}, {8, -4, -1});
  ASSERT_EQ(Run({"Katruselt => success", "pick stone", "pick part", "Enter", "9.75", "13", "2"}), 0) << Output();
  EXPECT_FALSE(Has("cannot take the scale")) << Output();
  ExpectBox("stone", {-6.5, -4.875, 0}, {6.5, 4.875, 2});
  ExpectBox("part", {10, -10.5, -1.5}, {16, -6, -0.5});
}

TEST_F(ResizeTest, KatruseltAllFuzzyChangesNothing) {
  CRhinoObject* stone = AddStone();
  ASSERT_EQ(Run({"Katruselt", "pick stone", "Enter", "a", "b", "c"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_FALSE(stone->IsDeleted());
}

TEST_F(ResizeTest, KatruseltRefusesSizesOfZeroAndBelowAndFlatStonesKeepTheirHeight) {
  AddStone();
  ASSERT_EQ(Run({"Katruselt", "pick stone", "Enter", "0", "-2", "Enter", "7", "Enter"}), 0) << Output();
  ExpectBox("stone", {-3.5, -3.25, 0}, {3.5, 3.25, 4});

  // No thickness: that axis keeps its size whatever the others do.
  AddPlane("flat", ON_Plane(ON_3dPoint(0, 0, 1), ON_3dVector(0, 0, 1)), {-3.25, 3.25}, {-3.25, 3.25});
  ASSERT_EQ(Run({"SelNone", "Katruselt", "pick flat", "Enter", "x", "7", "Enter"}), 0) << Output();
  ExpectBox("flat", {-3.5, -3.5 * (1 + 7 / 6.5) / 2 * 6.5 / 7, 1}, {3.5, 3.5 * (1 + 7 / 6.5) / 2 * 6.5 / 7, 1});
}

TEST_F(ResizeTest, KatruseltCancelsAtEveryPromptWithoutChanges) {
  CRhinoObject* stone = AddStone();
  ASSERT_EQ(Run({"Katruselt => failure", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"SelNone", "Katruselt => cancel", "pick stone", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"SelNone", "Katruselt => cancel", "pick stone", "Enter", "7", "Esc"}), 0) << Output();
  EXPECT_FALSE(stone->IsDeleted());
  ASSERT_EQ(Run({"Language 1041", "SelNone", "Katruselt => cancel", "pick stone", "Enter", "Esc"}), 0) << Output();
  EXPECT_TRUE(Has("変更する石の縦の長さを指定。変更しないときはEnterキー。キャラクターキーでファジー設定。現在値:"))
      << Output();
}

}  // namespace
