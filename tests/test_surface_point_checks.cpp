// Surface control points by height, edge and fold: Gaistin, Shuskound and
// Skaivus (heights against a reference curve), Nostostoux and Dipligroun
// (selection by the edges of the net), Trarath and Geipoul (fold test).
#include <memory>
#include <string>
#include <vector>

#include "grip_fixtures.h"
#include "support.h"

#include "kit/checks/fold_test.h"

namespace {

using gfx::ControlPoint;
using jtest::CountOf;
using jtest::HostTest;

// The 4 x 4 net P4 with some control points raised.
ON_NurbsSurface Raised(std::initializer_list<std::pair<ON_2dex, double>> raised) {
  // Each pair replaces control point (i, j) with (i, j, height), so only the height differs from
  // P4's net, whose point (3, 3) sits at (3, 3, 0).
  ON_NurbsSurface s = gfx::P4();
  for (const auto& r : raised) s.SetCV(r.first.i, r.first.j, ON_3dPoint(r.first.i, r.first.j, r.second));
  return s;
}

// A degree-1 tube about the X axis from x = 0 to x = 10: a diamond section
// (y, z) = (0, -12), (2, -10), (0, -8), (-2, -10), closed by its first row,
// in the direction given (the other one runs along X).
ON_NurbsSurface Tube(bool closed_in_first) {
  // The fifth point repeats the first, so the degree-1 section closes on itself. Its z values run
  // -12, -10, -8, -10, -12, so -8 is the highest.
  const ON_3dPoint ring[5] = {{0, 0, -12}, {0, 2, -10}, {0, 0, -8}, {0, -2, -10}, {0, 0, -12}};
  // The closed direction gets the 5 ring points and the other gets 2 rows: closed_in_first true
  // gives 5 x 2, false gives 2 x 5.
  const int U = closed_in_first ? 5 : 2, V = closed_in_first ? 2 : 5;
  ON_NurbsSurface s(3, false, 2, 2, U, V);
  // An order-2 direction with n points needs order + n - 2 knots: 5 points take 5 knots {0..4} and
  // 2 points take 2 knots {0, 4}, both over the same range.
  s.m_knot[0] = closed_in_first ? std::vector<double>{0, 1, 2, 3, 4} : std::vector<double>{0, 4};
  s.m_knot[1] = closed_in_first ? std::vector<double>{0, 4} : std::vector<double>{0, 1, 2, 3, 4};
  for (int a = 0; a < 5; a++)
    for (int b = 0; b < 2; b++) {
      // Row b = 0 lies at x = 0 and row b = 1 at x = 10, so every ring point is copied once at
      // each end of the tube.
      const ON_3dPoint p = ring[a] + ON_3dVector(10.0 * b, 0, 0);
      // Only the index order changes here: the ring index goes first or second, which decides
      // which direction is closed.
      if (closed_in_first)
        s.SetCV(a, b, p);
      else
        s.SetCV(b, a, p);
    }
  return s;
}

// Every test starts from the flat 4 x 4 surface P4, the polysurface BOX (used for faces and
// refusals) and the curve C6 (used for non-surface grips).
class SurfacePointCheckTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    gfx::AddSurface(Doc(), "P4", gfx::P4());
    std::unique_ptr<ON_Brep> box(gfx::Box());
    gfx::AddNamed(Doc(), "BOX", *box);
    gfx::AddNamed(Doc(), "C6", gfx::C6());
  }
  bool Has(const std::string& text) const { return Output().find(text) != std::string::npos; }
  // Takes only the first CV index each selected grip reports, in the order RhinoSelectedGrips
  // returns them, so tests can check both the count and the net positions.
  std::vector<ON_2dex> SelectedCvs() {
    std::vector<ON_2dex> out;
    for (const CRhinoGripObject* g : RhinoSelectedGrips(Doc())) {
      ON_SimpleArray<ON_2dex> cvs;
      g->GetCVIndices(cvs);
      out.push_back(cvs[0]);
    }
    return out;
  }
};

// ------------------------------------------------------------ heights

TEST_F(SurfacePointCheckTest, GaistinSelectsThePointsAboveTheCurveSurfaceBySurface) {
  // Only (1, 1) lies above the line (-1,-1,0)-(4,4,0); points at its height are not above.
  gfx::AddSurface(Doc(), "UP1", Raised({{{1, 1}, 2}}));
  // UP2 lifts two points above z 0, at heights 1 and 0.5, so it gives the second report of 2
  // points. UP1 gives the single point (1, 1).
  gfx::AddSurface(Doc(), "UP2", Raised({{{2, 1}, 1}, {{0, 3}, 0.5}}));
  AddLine("REF", ON_3dPoint(-1, -1, 0), ON_3dPoint(4, 4, 0));
  // BOX/face:0 is picked with the surfaces and is refused with one polysurface error, but the
  // command still succeeds with the other two.
  ASSERT_EQ(Run({"Gaistin", "pick REF", "pick UP1 UP2 BOX/face:0", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const size_t first = Output().find("1 control points were selected.\n");
  const size_t second = Output().find("2 control points were selected.\n");
  // The reports must appear in pick order: UP1's count before UP2's.
  EXPECT_TRUE(first != std::string::npos && second != std::string::npos && first < second) << Output();
  EXPECT_EQ(CountOf(Output(), "Error!!!Polysurface was selected."), 1);
  std::vector<ON_2dex> got = SelectedCvs();
  ASSERT_EQ(got.size(), 3u);
  // Only the first entry is pinned to UP1's (1, 1). The order of UP2's two points is left
  // unchecked.
  EXPECT_EQ(got[0], ON_2dex(1, 1));
  EXPECT_TRUE(Named("UP1")->GripsOn() && Named("UP2")->GripsOn());
  // The "h" key during the Japanese run is expected to open help exactly once, which makes the
  // single launched entry.
  ASSERT_EQ(Run({"Language 1041", "SelNone", "Gaistin", "h", "pick REF", "pick UP1", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("1個のコントロールポイントを選択しました\n")) << Output();
  EXPECT_EQ(Host().Launcher().m_launched.size(), 1u);
}

TEST_F(SurfacePointCheckTest, SkaivusLevelsPointsOfOneSurfaceToTheHighest) {
  gfx::AddSurface(Doc(), "LV", Raised({{{0, 0}, 1}, {{1, 1}, 2}, {{2, 2}, 5}}));
  // The picked points sit at heights 1, 2 and 5, so all three should rise to 5.
  ASSERT_EQ(Run({"PointsOn LV", "Skaivus", "pick LV/cv:0,0 LV/cv:1,1 LV/cv:2,2", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  for (int k = 0; k < 3; k++) EXPECT_EQ(ControlPoint(Named("LV"), k, k), ON_3dPoint(k, k, 5));
  // (3, 3) was not picked and must keep its height of 0.
  EXPECT_EQ(ControlPoint(Named("LV"), 3, 3), ON_3dPoint(3, 3, 0));
  // Grips of the curve C6 are refused before any point moves.
  ASSERT_EQ(Run({"SelNone", "PointsOn C6", "Skaivus => failure", "pick C6/cv:1 C6/cv:2", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("Error!!! Non-surface control points were selected.\n")) << Output();
  // Grips from two objects are refused together, and LV's (3, 3) is checked again to show the
  // refusal moved nothing.
  ASSERT_EQ(Run({"PointsOn P4", "SelNone", "Skaivus => failure", "pick LV/cv:3,3 P4/cv:0,0", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("Error!!! Control points of plural object were selected.!!!")) << Output();
  EXPECT_EQ(ControlPoint(Named("LV"), 3, 3), ON_3dPoint(3, 3, 0));
}

TEST_F(SurfacePointCheckTest, ShuskoundTransposesATubeClosedInItsSecondDirection) {
  gfx::AddSurface(Doc(), "TV", Tube(false));
  AddLine("REF", ON_3dPoint(-5, 0, -20), ON_3dPoint(15, 0, -20));
  // Tube(false) puts the closed 5-point ring in V. The command swaps U and V, so CVCount(0)
  // becomes 5.
  ASSERT_EQ(Run({"Shuskound", "pick REF", "pick TV", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Has("1th surface had U and V the wrong way round: they were exchanged\n")) << Output();
  ON_NurbsSurface ns;
  ASSERT_TRUE(CRhinoObjRef(Named("TV")).Surface()->GetNurbForm(ns));
  EXPECT_EQ(ns.CVCount(0), 5);  // the closed direction comes first now
  EXPECT_TRUE(Named("TV")->GripsOn());
}

TEST_F(SurfacePointCheckTest, ShuskoundStartsTheEndRowHeightLowAtTheFirstSurfaceThatReachesIt) {
  // The open P4 comes first and is skipped; the tube's end rows (all of it:
  // both rows are end rows) rise to the highest of them, z = -8, not to 0.
  gfx::AddSurface(Doc(), "TU", Tube(true));
  AddLine("REF", ON_3dPoint(-5, 0, -20), ON_3dPoint(15, 0, -20));
  // P4 is open, so it is reported by its index 0 and skipped before TU is handled.
  ASSERT_EQ(Run({"Shuskound", "pick REF", "pick P4 TU", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Has("0th surface is open surface\n")) << Output();
  ON_NurbsSurface ns;
  ASSERT_TRUE(CRhinoObjRef(Named("TU")).Surface()->GetNurbForm(ns));
  // Each tube row is an end row, so all 10 points must end at the ring's highest z of -8.
  for (int i = 0; i < ns.CVCount(0); i++)
    for (int j = 0; j < ns.CVCount(1); j++) {
      ON_3dPoint p;
      ns.GetCV(i, j, p);
      EXPECT_NEAR(p.z, -8.0, 1e-9) << i << "," << j;
    }
  // A face of BOX ends with the "nothing" result rather than failure.
  ASSERT_EQ(Run({"Shuskound => nothing", "pick REF", "pick BOX/face:0", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("Polysurface cannot be selected.")) << Output();
}

// ------------------------------------------------------------ edges

TEST_F(SurfacePointCheckTest, EdgeSelectionsFollowTheChosenDirection) {
  struct Case {
    const char* command;
    const char* direction;  // answer at the direction prompt, then Enter
    int selected;
    bool inner;  // the selected points are the inner ones of the direction
  };
  // P4 has 16 points. In one direction the inner rows 1 and 2 hold 8 points and the edge rows 0
  // and 3 hold the other 8. With Both, the inner 2 x 2 block holds 4 and the border holds 12.
  const Case cases[] = {
      {"Nostostoux", nullptr, 8, true},  {"Dipligroun", nullptr, 8, false},
      {"Nostostoux", "Direction=Both", 4, true}, {"Dipligroun", "Direction=Both", 12, false},
      {"Nostostoux", "Direction=V", 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + (c.direction ? c.direction : "U"));
    std::vector<std::string> lines = {"SelNone", "PointsOff P4", c.command, "pick P4"};
    if (c.direction) lines.push_back(c.direction);
    lines.push_back("Enter");
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    const std::vector<ON_2dex> got = SelectedCvs();
    EXPECT_EQ((int)got.size(), c.selected);
    const bool both = c.direction && std::string(c.direction) == "Direction=Both";
    const bool v = c.direction && std::string(c.direction) == "Direction=V";
    for (const ON_2dex& cv : got) {
      // By default the j index is tested against the edges. Direction=V swaps the roles so that i
      // is tested.
      const int a = v ? cv.i : cv.j, b = v ? cv.j : cv.i;
      // With Both, a point is on the edge when either index is 0 or 3.
      const bool on_edge = both ? (a == 0 || a == 3 || b == 0 || b == 3) : (a == 0 || a == 3);
      EXPECT_EQ(on_edge, !c.inner) << cv.i << "," << cv.j;
    }
  }
  // Escape at the direction prompt still selects.
  ASSERT_EQ(Run({"SelNone", "Nostostoux", "pick P4", "Escape"}), 0) << Output();
  EXPECT_EQ(SelectedCvs().size(), 8u);
  // A face of a polysurface: the error, success, no grips.
  ASSERT_EQ(Run({"Dipligroun", "pick BOX/face:0", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Has("Error!!! Polysurface was selected.\n")) << Output();
  EXPECT_FALSE(Named("BOX")->GripsOn());
}

// ------------------------------------------------------------ folds

TEST(FoldRule, ANeighbourFailsWhenTheNormalsTurnOver) {
  struct Case {
    ON_3dVector N, M;
    double t;
    bool fails;
  };
  const Case cases[] = {
      {{0, 0, 1}, {0, 0, 1}, 0.45, false},  // |N + M| = 2
      {{0, 0, 1}, {0, 0, -1}, 0.45, true},  // |N + M| = 0 < 0.45
      {{0, 0, 1}, {0, 0, 1}, 2.5, true},    // 2.5 > 2
      {{0, 0, 1}, {0, 0, 1}, 2.0, false},   // 2 > 2 is false
      {{0, 0, 0}, {0, 0, -1}, 0.45, false},  // a zero normal never fails
      // 160 degrees apart: |N + M| = 2 cos 80 = 0.347 < 0.45.
      {{0, 0, 1}, {std::sin(160 * ON_PI / 180), 0, std::cos(160 * ON_PI / 180)}, 0.45, true},
  };
  // Across these cases a neighbour fails when |N + M| is below t, unless a normal is zero. Because
  // |N + M| is at most 2 for unit normals, any t above 2 flags every neighbour.
  for (const Case& c : cases) EXPECT_EQ(kit::FoldNeighbourFails(c.N, c.M, c.t), c.fails) << c.t;
}

TEST_F(SurfacePointCheckTest, TrarathChecksEverySurfaceAndTurnsGripsOffWhenNothingFolds) {
  // On the flat P4 no normals turn over at the default threshold, so nothing is selected and the
  // grips are turned off.
  ASSERT_EQ(Run({"Trarath", "pick P4", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Has("Problem was not found.\n")) << Output();
  EXPECT_FALSE(Named("P4")->GripsOn());
  // At 2.5, even equal unit normals fail, so all 16 points are selected.
  ASSERT_EQ(Run({"SelNone", "Trarath", "ThresholdNumber=2.5", "pick P4", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("16 control points were selected.\n")) << Output();
  EXPECT_TRUE(Named("P4")->GripsOn());
  EXPECT_EQ(SelectedCvs().size(), 16u);
  Host().ClearOutput();
  // At 2, nothing fails on the flat net. The BOX face is refused with its own message, but the run
  // still succeeds.
  ASSERT_EQ(Run({"SelNone", "PointsOff P4", "Trarath", "ThresholdNumber=2", "pick P4 BOX/face:0", "Enter"}), 0)
      << Output();
  EXPECT_TRUE(Has("Error!!! Select single surface.")) << Output();
  EXPECT_TRUE(Has("Problem was not found.\n")) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  // The Japanese option name differs, and threshold 3 again flags all 16 points.
  ASSERT_EQ(Run({"Language 1041", "Trarath", "Threshold_number=3", "pick P4", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("16個のコントロールポイントを選択しました。\n")) << Output();
}

TEST_F(SurfacePointCheckTest, GeipoulTestsThePickedPointsOfOneSurface) {
  gfx::AddSurface(Doc(), "Q4", gfx::P4());
  // Only the two picked points of P4 are tested, and at 2.5 both are flagged.
  ASSERT_EQ(Run({"PointsOn P4 Q4 C6", "Geipoul", "ThresholdNumber=2.5", "pick P4/cv:0,0 P4/cv:1,1", "Enter"}), 0)
      << Output();
  EXPECT_TRUE(Has("2 control points were selected.\n")) << Output();
  EXPECT_EQ(SelectedCvs().size(), 2u);
  // At the default threshold, the single picked point is not flagged and nothing stays selected.
  ASSERT_EQ(Run({"SelNone", "Geipoul", "pick P4/cv:0,0", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("Problem was not found.\n")) << Output();
  EXPECT_TRUE(SelectedCvs().empty());
  // A grip from Q4 alongside one from P4 is a refusal, as is a grip from the curve C6 below.
  ASSERT_EQ(Run({"SelNone", "Geipoul => failure", "pick P4/cv:0,0 Q4/cv:0,0", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("Error!!! Control points of plural object were selected.!!!")) << Output();
  ASSERT_EQ(Run({"SelNone", "Geipoul => failure", "pick C6/cv:1", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("Non-surface control points were selected.")) << Output();
}

}  // namespace
