// Thedous, Zianepourk and Gremeipix (index dots) and Kumomen and Gigaigeim
// (gathering control points).
#include <map>
#include <memory>

#include "grip_fixtures.h"
#include "support.h"

namespace {

using gfx::ControlPoint;
using jtest::HostTest;

// Fixture that puts the surfaces P4, P4b and P5, the curve C6 and the polysurface BOX into the
// document under those names, so script lines such as "pick P4/cv:1,2" can refer to them.
class GripToolsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    gfx::AddSurface(Doc(), "P4", gfx::P4());
    gfx::AddSurface(Doc(), "P4b", gfx::P4b());
    gfx::AddSurface(Doc(), "P5", gfx::P5());
    gfx::AddNamed(Doc(), "C6", gfx::C6());
    // The brep from gfx::Box is held by a unique_ptr and deleted when SetUp returns; AddNamed
    // receives only a reference to it.
    std::unique_ptr<ON_Brep> box(gfx::Box());
    gfx::AddNamed(Doc(), "BOX", *box);
  }
  // A snapshot of one text dot: its text, its position, and whether the document object holding it
  // is selected.
  struct Dot {
    std::wstring text;
    ON_3dPoint at;
    bool selected;
  };
  // Keeps only the objects whose geometry casts to ON_TextDot, in the order Live() yields them.
  // Tests index the result by position, such as dots[k], so they depend on that order.
  std::vector<Dot> Dots() const {
    std::vector<Dot> out;
    for (CRhinoObject* o : Live())
      if (const ON_TextDot* d = ON_TextDot::Cast(o->Geometry())) out.push_back({d->m_text.Str(), d->m_point, o->IsSelected() != 0});
    return out;
  }
  // Collects the location of every point object, which is how the surface point added by Gremeipix
  // is found.
  std::vector<ON_3dPoint> Points() const {
    std::vector<ON_3dPoint> out;
    for (CRhinoObject* o : Live())
      if (o->ObjectType() == ON::point_object) out.push_back(ON_Point::Cast(o->Geometry())->point);
    return out;
  }
  // Searches all command output collected so far. Host().ClearOutput() empties it, which keeps
  // messages from an earlier run from matching.
  bool Contains(const std::string& text) const { return Output().find(text) != std::string::npos; }
};

// ------------------------------------------------------------ index dots

TEST_F(GripToolsTest, ThedousNumbersEveryControlPointAndSelectsThePickedOnes) {
  // The script turns on P4's grips, runs Thedous, picks control point (1,2) and ends the pick. P4
  // is a 4 x 4 net, so 16 dots are expected.
  ASSERT_EQ(Run({"PointsOn P4", "Thedous", "pick P4/cv:1,2", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 16u);
  // Dot k sits on control point (k / 4, k % 4). For example, k = 6 gives (1,2,0), which is the
  // picked point, so dot 6 is the only selected dot.
  for (int k = 0; k < 16; k++) {
    EXPECT_EQ(dots[k].text, std::to_wstring(k));
    EXPECT_EQ(dots[k].at, ON_3dPoint(k / 4, k % 4, 0));
    EXPECT_EQ(dots[k].selected, k == 6) << k;
  }
  // The selected dot is the only selected document object. Grips are counted separately by
  // RhinoSelectedGrips.
  EXPECT_EQ(Doc().SelectedObjects().size(), 1u);
  EXPECT_EQ(RhinoSelectedGrips(Doc()).size(), 1u);  // the picked grip stays selected
}

TEST_F(GripToolsTest, ThedousSelectsEveryDotAtAPickedPosition) {
  // A surface closed in u with both seam rows as control points.
  ON_NurbsSurface ring(3, false, 2, 2, 5, 2);
  ring.m_knot[0] = {0, 1, 2, 3, 4};
  ring.m_knot[1] = {0, 1};
  const ON_3dPoint p[5] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 2; j++) ring.SetCV(i, j, p[i] + ON_3dVector(0, 0, j));
  gfx::AddSurface(Doc(), "RING", ring);
  ASSERT_EQ(Run({"PointsOn RING", "Thedous", "pick RING/cv:0,0", "Enter"}), 0) << Output();
  std::vector<std::wstring> selected;
  for (const Dot& d : Dots())
    if (d.selected) selected.push_back(d.text);
  // Dots are numbered i * 2 + j. The pick at (0,0) is dot 0, and the seam twin (4,0) is 4 * 2 + 0
  // = 8, so both dots are selected.
  EXPECT_EQ(selected, (std::vector<std::wstring>{L"0", L"8"}));
}

TEST_F(GripToolsTest, IndexDotsShowWholeNumbersAboveFourDigits) {
  // 100 x 124 control points: index 12345 must not read as 1234.
  ON_NurbsSurface big(3, false, 2, 2, 100, 124);
  // With order 2, each knot vector holds as many values as there are control points in that
  // direction.
  for (int i = 0; i < 100; i++) big.m_knot[0][i] = i;
  for (int j = 0; j < 124; j++) big.m_knot[1][j] = j;
  for (int i = 0; i < 100; i++)
    for (int j = 0; j < 124; j++) big.SetCV(i, j, ON_3dPoint(i, j, 0));
  gfx::AddSurface(Doc(), "BIG", big);
  ASSERT_EQ(Run({"Zianepourk", "pick BIG", "Enter"}), 0) << Output();
  int found = 0, short_form = 0;
  for (const Dot& d : Dots()) {
    if (d.text == L"12345") {
      found++;
      // Dots are numbered i * 124 + j, so 12345 = 99 * 124 + 69 and the dot sits at (99, 69, 0).
      EXPECT_EQ(d.at, ON_3dPoint(12345 / 124, 12345 % 124, 0));
    }
    // The text "1234" belongs to control point 1234 = 9 * 124 + 118. A dot for 12345 cut to four
    // digits would make this count 2.
    if (d.text == L"1234") short_form++;
  }
  EXPECT_EQ(found, 1);
  EXPECT_EQ(short_form, 1);  // only control point 1234 itself
  EXPECT_EQ(Dots().size(), 12400u);
}

TEST_F(GripToolsTest, ZianepourkNumbersEachSurfaceFromZeroAndSelectsNothing) {
  // Zianepourk picks whole surfaces and needs no PointsOn. P4 gives 16 dots and P5 gives 25, 41 in
  // all.
  ASSERT_EQ(Run({"Zianepourk", "pick P4 P5", "Enter"}), 0) << Output();
  std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 41u);
  for (int k = 0; k < 16; k++) EXPECT_EQ(dots[k].text, std::to_wstring(k));
  // P5's dots follow P4's in Dots(), starting at position 16. Their text restarts at 0, and their
  // positions follow the 5 x 5 layout (k / 5, k % 5).
  for (int k = 0; k < 25; k++) {
    EXPECT_EQ(dots[16 + k].text, std::to_wstring(k));
    EXPECT_EQ(dots[16 + k].at, ON_3dPoint(k / 5, k % 5, 0));
  }
  EXPECT_TRUE(Doc().SelectedObjects().empty());
  // No grips were turned on in the document.
  EXPECT_FALSE(Named("P4")->GripsOn());
}

TEST_F(GripToolsTest, ThedousOnAPolysurfaceAddsNothing) {
  // The annotation "=> nothing" is the expected command result. P4 comes before the BOX grip in
  // the pick, and its 16 dots are still made.
  ASSERT_EQ(Run({"PointsOn BOX P4", "Thedous => nothing", "pick P4/cv:0,0 BOX/grip:0", "Enter"}), 0) << Output();
  EXPECT_EQ(Dots().size(), 16u);  // the dots of the surface before it stay
  // With only a BOX grip picked, no further dots appear and the count stays at 16.
  ASSERT_EQ(Run({"SelNone", "Thedous => nothing", "pick BOX/grip:0", "Enter"}), 0) << Output();
  EXPECT_EQ(Dots().size(), 16u);
}

TEST_F(GripToolsTest, GremeipixLabelsIndexPairsAndMarksTheSurfacePoint) {
  // A single picked control point gives one dot, labelled with its index pair and placed on the
  // control point, plus one point object on the surface.
  ASSERT_EQ(Run({"PointsOn P4b P5", "Gremeipix", "pick P4b/cv:1,2", "Enter"}), 0) << Output();
  std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 1u);
  EXPECT_EQ(dots[0].text, L"i=1 j=2");
  EXPECT_EQ(dots[0].at, ON_3dPoint(1, 2, 1));
  std::vector<ON_3dPoint> points = Points();
  ASSERT_EQ(points.size(), 1u);
  // The Bernstein weights at the Greville point (1/3, 2/3) are 4/9 each.
  EXPECT_NEAR(points[0].x, 1.0, 1e-12);
  EXPECT_NEAR(points[0].y, 2.0, 1e-12);
  // z is the product of the two weights, 4/9 * 4/9 = 16/81, times the height of control point
  // (1,2) as given by the dot at z = 1.
  EXPECT_NEAR(points[0].z, 16.0 / 81.0, 1e-12);

  Host().ClearOutput();
  // Control points picked from two owners make the command fail with the error text.
  ASSERT_EQ(Run({"SelNone", "Gremeipix => failure", "pick P4b/cv:0,0 P5/cv:0,0", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains("Error!!! Control points of plural object were selected.")) << Output();
  // The message must not be followed by a second "!!!".
  EXPECT_FALSE(Contains("selected.!!!"));
  EXPECT_EQ(Dots().size(), 1u);
  // The failed run adds no dots and no points to the results of the first run.
  EXPECT_EQ(Points().size(), 1u);
}

// ------------------------------------------------------------ gathering

TEST_F(GripToolsTest, GigaigeimGathersOntoTheCommonCentre) {
  // The Id is kept so the test can show that gathering points of one surface keeps the same Id.
  const ON_UUID id = Named("P4")->Id();
  ASSERT_EQ(Run({"PointsOn P4 C6", "Gigaigeim", "pick P4/cv:0,0 P4/cv:3,3", "Enter"}), 0) << Output();
  // The centre of (0,0,0) and (3,3,0) is (1.5,1.5,0). Both picked points move there, and the
  // unpicked point (1,1) stays.
  EXPECT_EQ(ControlPoint(Named("P4"), 0, 0), ON_3dPoint(1.5, 1.5, 0));
  EXPECT_EQ(ControlPoint(Named("P4"), 3, 3), ON_3dPoint(1.5, 1.5, 0));
  EXPECT_EQ(ControlPoint(Named("P4"), 1, 1), ON_3dPoint(1, 1, 0));
  EXPECT_EQ(Named("P4")->Id(), id);

  // Owners of two kinds: both replaced.
  const CRhinoObject* c6 = Named("C6");
  const CRhinoObject* p4 = Named("P4");
  // P4's point (1,0) is at (1,0,0) and C6's point 4 is at (4,0,0). Their centre is (2.5,0,0), and
  // both owners are replaced by new objects.
  ASSERT_EQ(Run({"SelNone", "Gigaigeim", "pick P4/cv:1,0 C6/cv:4", "Enter"}), 0) << Output();
  EXPECT_NE(Named("C6"), c6);
  EXPECT_NE(Named("P4"), p4);
  EXPECT_EQ(ControlPoint(Named("P4"), 1, 0), ON_3dPoint(2.5, 0, 0));
  EXPECT_EQ(ControlPoint(Named("C6"), 4), ON_3dPoint(2.5, 0, 0));
}

TEST_F(GripToolsTest, GigaigeimNeedsTwoControlPoints) {
  // After a single pick, the command asks for more with "Pick at least 2 objects". Esc then ends
  // it as a failure, leaving P4 unchanged.
  ASSERT_EQ(Run({"PointsOn P4", "Gigaigeim => failure", "pick P4/cv:0,0", "Enter", "Esc"}), 0) << Output();
  EXPECT_TRUE(Contains("Pick at least 2 objects"));
  EXPECT_EQ(ControlPoint(Named("P4"), 0, 0), ON_3dPoint(0, 0, 0));
}

TEST_F(GripToolsTest, KumomenMovesTheFirstSetOntoTheCentreOfTheSecond) {
  // The first pick and Enter choose the points to move. The second pick and Enter choose the set
  // whose centre is the target.
  ASSERT_EQ(Run({"PointsOn P4", "Kumomen", "pick P4/cv:0,0 P4/cv:0,1", "Enter", "pick P4/cv:3,3 P4/cv:3,2", "Enter"}),
            0)
      << Output();
  EXPECT_TRUE(Contains("Select control points to search center point"));
  // The second set is (3,3,0) and (3,2,0), so its centre is (3,2.5,0). Both points of the first
  // set land there.
  EXPECT_EQ(ControlPoint(Named("P4"), 0, 0), ON_3dPoint(3, 2.5, 0));
  EXPECT_EQ(ControlPoint(Named("P4"), 0, 1), ON_3dPoint(3, 2.5, 0));
  EXPECT_EQ(ControlPoint(Named("P4"), 3, 3), ON_3dPoint(3, 3, 0));  // the centre set stays
}

TEST_F(GripToolsTest, KumomenCancelledAtTheCentreSetMovesNothing) {
  const CRhinoObject* p4 = Named("P4");
  // Esc at the second prompt cancels the command. P4 is neither replaced nor moved.
  ASSERT_EQ(Run({"PointsOn P4", "Kumomen => cancel", "pick P4/cv:0,0", "Enter", "Esc"}), 0) << Output();
  EXPECT_EQ(Named("P4"), p4);
  EXPECT_EQ(ControlPoint(p4, 0, 0), ON_3dPoint(0, 0, 0));
  // The grips selected by the first pick are not taken at the second prompt.
  ASSERT_EQ(Run({"SelNone", "Kumomen => nothing", "pick P4/cv:0,0", "Enter", "Enter"}), 0) << Output();
  EXPECT_EQ(ControlPoint(Named("P4"), 0, 0), ON_3dPoint(0, 0, 0));
}

TEST_F(GripToolsTest, HelpKeysAndJapanesePrompts) {
  // Pressing "h" or "H" at each first prompt opens that command's help and then Esc ends it. "H"
  // is used for Zianepourk, which checks that both cases work.
  ASSERT_EQ(Run({"Thedous => failure", "h", "Esc", "Zianepourk => failure", "H", "Esc", "Gremeipix => failure", "h",
                 "Esc", "Kumomen => failure", "h", "Esc", "Gigaigeim => failure", "h", "Esc"}),
            0)
      << Output();
  const auto& launched = Host().Launcher().m_launched;
  // Each help key adds one entry in order, and each entry must contain "#<name>_command".
  ASSERT_EQ(launched.size(), 5u);
  const char* names[] = {"Thedous", "Zianepourk", "Gremeipix", "Kumomen", "Gigaigeim"};
  for (int k = 0; k < 5; k++)
    EXPECT_NE(launched[k].find(std::string("#") + names[k] + "_command"), std::string::npos) << launched[k];

  Host().ClearOutput();
  // The second run sets Language 1041 first, so the prompts checked below are the localized ones.
  // Kumomen gets a pick and Enter so that its second prompt is also shown.
  ASSERT_EQ(Run({"Language 1041", "PointsOn P4", "Thedous => failure", "Esc", "Zianepourk => failure", "Esc",
                 "Gremeipix => failure", "Esc", "Gigaigeim => failure", "Esc", "Kumomen => cancel",
                 "pick P4/cv:0,0", "Enter", "Esc"}),
            0)
      << Output();
  // The last string has no help-key suffix. It can only appear once Kumomen reaches its second
  // prompt.
  for (const char* prompt : {"ナンバーを表示するサーフェスのコントロールポイントを選択。コマンドヘルプは'H'キー。",
                             "コントロールポイントのナンバーを表示するサーフェスを選択。コマンドヘルプは'H'キー。",
                             "CVindexを表示するコントロールポイントを選択。コマンドヘルプは'H'キー。",
                             "中間点に集めるコントロールポイントを選択。コマンドヘルプは'H'キー。",
                             "コントロールポイントを選択。コマンドヘルプは'H'キー。",
                             "中間点を抽出するコントロールポイント群を選択"})
    EXPECT_TRUE(Contains(prompt)) << prompt;
}

}  // namespace
