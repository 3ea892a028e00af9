// Typed values that once kept a command busy for minutes: counts past the
// kit's limit are refused with a message naming it, distances far beyond
// the picked objects are refused, and Escape typed during the long loop
// ends the command with cancel and the document as it was.
#include <string>
#include <vector>

#include "attach_fixtures.h"
#include "grip_fixtures.h"
#include "kit/shell/run_bounds.h"
#include "morph_fixtures.h"
#include "support.h"

namespace {

class TypedBoundsTest : public mfx::MorphHostTest {
 protected:
  // Fixtures for all the commands: a sphere, a curve above a plane, two
  // rails and a kinked polyline; a circle off to the side, a flat mesh below
  // them, a 5 x 5 net and a cubic curve with their points on, a cylinder
  // wall with a ring on it, and a curve and a surface control.
  void AddFixtures() {
    AddSphere("S");
    AddPlane("REF", ON_Plane::World_xy, {-6, 12}, {-6, 6});
    AddLine("HIGH", {0, 0, 2}, {10, 0, 2});
    AddLine("R1", {0, 0, 0}, {10, 0, 0});
    AddLine("R2", {0, 3, 0}, {10, 3, 0});
    ON_Polyline pl;
    for (const ON_3dPoint& p : {ON_3dPoint(0, 0, 0), ON_3dPoint(2, 0, 0), ON_3dPoint(2, 3, 0), ON_3dPoint(7, 3, 0)})
      pl.Append(p);
    AddNamed("POLY", ON_PolylineCurve(pl));
    AddCircle("C", {30, 0, 0}, 3);
    AddNamed("MESH", afx::PlaneMesh(-20, 20, -3));
    gfx::AddSurface(Doc(), "P5", gfx::P5());
    AddNamed("C6", gfx::C6());
    AddCylinder("WALL", ON_Plane(ON_3dPoint(0, 40, 0), ON_3dVector::ZAxis), 10, 10);
    AddCircle("RING", {0, 40, 5}, 10);
    AddControl("LCTRL", mfx::StraightZ(), {});
    AddControl("SCTRL", mfx::SurfaceControl(gfx::P4()), {});
    ASSERT_EQ(Run({"PointsOn P5 C6"}), 0) << Output();
  }
  bool Has(const std::string& text) const { return Output().find(text) != std::string::npos; }
};

// Each command with the input that starts its long loop: Escape typed then
// must stop it before anything is added. Without the check these runs take
// seconds (and with the counts of the report, minutes to hours).
TEST_F(TypedBoundsTest, EscapeDuringTheLoopCancelsAndAddsNothing) {
  AddFixtures();
  const size_t fixtures = Live().size();
  const std::vector<std::vector<std::string>> cases = {
      {"Driagrachox => cancel", "pick S", "200", "200"},
      {"Fashiashelt => cancel", "pick S", "200", "200"},
      {"Kebicheim => cancel", "pick HIGH", "pick REF", "10000"},
      {"Skailin => cancel", "pick R1", "pick R2", "10000"},
      {"Badialt => cancel", "SamplingPointsNumber=10000", "pick POLY", "Enter"},
      {"Tiabeistith => cancel", "pick HIGH", "Enter", "pick REF", "1"},
      {"Thaizizum => cancel", "pick HIGH", "pick MESH", "10000"},
      {"Paplailt => cancel", "NumberOfCVPoints=10000", "pick C", "Enter"},
  };
  for (const std::vector<std::string>& c : cases) {
    SCOPED_TRACE(c[0]);
    Host().ClearOutput();
    std::vector<std::string> lines = {"SelNone"};
    lines.insert(lines.end(), c.begin(), c.end());
    lines.push_back("key Esc");
    EXPECT_EQ(Run(lines), 0) << Output();
    EXPECT_TRUE(Has("Command canceled.\n")) << Output();
    EXPECT_EQ(Live().size(), fixtures) << Output();
    EXPECT_NE(Named("POLY"), nullptr) << "Badialt deletes its curve only at the end";
  }
}

// Every command's typed counts, each at a value far past any limit: counts
// with no limit of their own stop at kMaxTypedCount (10000), the others at
// their own limits. The getter's message names the limit and asks again;
// Escape then leaves the prompt and the command, and the document is as it
// was (how each command ends after Escape is its own: the exit code is not
// checked).
TEST_F(TypedBoundsTest, CountsPastTheLimitAreRefusedWithTheLimitNamed) {
  AddFixtures();
  const size_t fixtures = Live().size();
  static_assert(kit::kMaxTypedCount == 10000, "the texts below name the limit");
  // Count prompts say "The number must be at most N."; options with a lower
  // limit "The value must be between L and N.", without one "The value must
  // be at most N.".
  const struct {
    std::vector<std::string> lines;
    const char* message;
    size_t added = 0;
  } cases[] = {
      {{"Driagrachox => cancel", "pick S", "1000000", "Esc"}, "The number must be at most 10000.\n"},
      {{"Fashiashelt => cancel", "pick S", "10000000", "Esc"}, "The number must be at most 10000.\n"},
      // After 80 angles at most 250000 / 80 levels.
      {{"Driagrachox => cancel", "pick S", "80", "1000000", "Esc"}, "The number must be at most 3125.\n"},
      {{"Kebicheim => cancel", "pick HIGH", "pick REF", "10000000", "Esc"}, "The number must be at most 10000.\n"},
      {{"Skailin => cancel", "pick R1", "pick R2", "10000000", "Esc"}, "The number must be at most 10000.\n"},
      {{"Badialt => failure", "SamplingPointsNumber=1000000", "Esc", "Esc"},
       "The value must be between 4 and 10000.\n"},
      // Typed 10^7 once ran until the machine's memory was gone.
      {{"Gistotriam", "pick C", "PointCount=10000000", "Esc", "Esc"}, "The value must be between 4 and 10000.\n"},
      {{"Cheskobrur", "pick C", "PointCount=10000000", "Esc", "Esc"}, "The value must be between 4 and 10000.\n"},
      {{"Piaploux", "pick C", "PointCount=10000000", "Esc", "Esc"}, "The value must be between 4 and 10000.\n"},
      {{"Paplailt", "NumberOfCVPoints=20000000", "Esc", "Esc"}, "The value must be at most 10000.\n"},
      {{"Thaizizum", "pick HIGH", "pick MESH", "10000000", "Esc"}, "The number must be at most 10000.\n"},
      // Driagrachox's rays (angles x levels) are at most 500 x 500: after
      // 10000 angles at most 25 levels (10000 x 10000 once took hours).
      {{"Driagrachox", "pick S", "10000", "26", "Esc"}, "The number must be at most 25.\n"},
      {{"Fashiashelt", "pick S", "3", "10000000", "Esc"}, "The number must be at most 10000.\n"},
      // Counts whose own limits are smaller.
      {{"Badialt", "PointCount=10000000", "Esc", "Esc"}, "The value must be between 4 and 100.\n"},
      {{"Piadeind", "PointCount=10000000", "Esc", "Esc"}, "The value must be between 4 and 100.\n"},
      {{"Thibreil", "PointCount=10000000", "Esc", "Esc"}, "The value must be between 4 and 100.\n"},
      {{"Shiabrunil", "PointCount=10000000", "Esc", "Esc"}, "The value must be between 4 and 100.\n"},
      {{"Trounitrial", "PointCount=10000000", "Esc", "Esc"}, "The value must be between 2 and 100.\n"},
      // Escape at Stiskukux's option prompt builds with the counts kept (4).
      {{"Stiskukux", "pick R1 R2", "Enter", "PointCount=10000000", "Esc", "Esc"},
       "The value must be between 2 and 100.\n",
       1},
      {{"Kliaplor", "pick S", "Enter", "pick REF", "PointCount=10000000", "Esc", "Esc"},
       "The value must be between 2 and 100.\n"},
      {{"Stebiameirk", "pick S", "Enter", "pick REF", "PointCount=10000000", "Esc", "Esc"},
       "The value must be between 2 and 100.\n"},
      {{"Plifeistalt", "pick LCTRL", "10000000", "Esc"}, "The number must be at most 100.\n"},
      {{"Daibouzeind", "pick SCTRL", "10000000", "Esc"}, "The number must be at most 100.\n"},
      // Kaibrial's ring-size circle is added before the profile prompt.
      {{"Kaibrial", "Enter", "NumberOfItems=10000000", "Esc", "Esc"}, "The value must be between 1 and 100.\n", 1},
      {{"Voklodun", "NumberOfProfileCurves=10000000", "Esc", "Esc"}, "The value must be between 1 and 1000.\n"},
      {{"Tiabeistith", "NumberOfProfileCurves=10000000", "Esc", "Esc"}, "The value must be between 1 and 1000.\n"},
      {{"Theigriar", "pick RING", "Enter", "pick WALL", "NumberOfCtrlPoints=10000000", "Esc", "Esc"},
       "The value must be between 4 and 1000.\n"},
      {{"Meidriam", "pick R1", "pick R2", "10000000", "Esc"}, "The number must be at most 1000.\n"},
      {{"Zoushiadund", "pick R1", "pick R2", "10000000", "Esc"}, "The number must be at most 1000.\n"},
      {{"Grudrones", "pick R1", "pick R2", "10000000", "Esc"}, "The number must be at most 1000.\n"},
      {{"Druklovound", "UPointCount=10000000", "Esc", "Esc"}, "The value must be between 5 and 1000.\n"},
      {{"Brudraix", "VPointCount=10000000", "Esc", "Esc"}, "The value must be between 5 and 1000.\n"},
      {{"Rounabeix", "pick MESH", "UPointCount=10000000", "Esc", "Esc"}, "The value must be between 4 and 1000.\n"},
      {{"Greleifoun", "pick MESH", "ProfileCrvCount=10000000", "Esc", "Esc"}, "The value must be between 1 and 10.\n"},
      {{"Sustomour", "pick C", "pick REF", "NumSides=10000000", "Esc", "Esc"}, "The value must be between 4 and 10.\n"},
      {{"Mesofail", "pick C", "pick REF", "NumSides=10000000", "Esc", "Esc"}, "The value must be between 4 and 10.\n"},
      {{"Brinoudound", "pick P5/cv:2,0", "Enter", "InfluencedPointsCount=10000000", "Esc", "Esc"},
       "The value must be between 1 and 100.\n"},
      {{"Droubadaix", "pick P5/cv:2,0", "Enter", "InfluencedPointsCount=10000000", "Esc", "Esc"},
       "The value must be between 1 and 100.\n"},
      {{"Keiriaram", "pick P5/cv:2,2", "Enter", "InfluencedPointsCount=10000000", "Esc", "Esc"},
       "The value must be between 1 and 100.\n"},
      {{"Cheigeix", "pick REF", "pick P5/cv:2,2", "Enter", "InfluencedPointsCount=10000000", "Esc", "Esc"},
       "The value must be between 1 and 100.\n"},
      {{"Draigogailt", "pick P5/cv:2,1", "Enter", "10000000", "Esc"}, "The number must be at most 100.\n"},
      {{"Braifom", "pick P5/cv:2,2", "Enter", "10000000", "Esc"}, "The number must be at most 100.\n"},
      {{"Toumopialt", "pick P5/cv:2,2", "Enter", "10000000", "Esc"}, "The number must be at most 100.\n"},
      {{"Faideidiath", "pick P5", "10000000", "Esc"}, "The number must be at most 100.\n"},
      {{"Noubailand", "pick C6", "Enter", "10000000", "Esc"}, "The number must be at most 100.\n"},
      // Stapleis asks a control-point index: at most the net's last (4).
      {{"Stapleis", "pick P5", "10000000", "Esc"}, "The number must be at most 4.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    Host().ClearOutput();
    std::vector<std::string> lines = {"SelNone"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    Run(lines);
    EXPECT_TRUE(Has(c.message)) << Output();
    EXPECT_EQ(Live().size(), fixtures + c.added) << Output();
    DeleteAdded();
  }
}

// Badialt rebuilds each piece with the point count times its length over
// the shortest: sides 0.001 and 10 ask 5 x 10 / 0.001 = 50000 points for the
// long one, past the limit: the curve is skipped with a message.
TEST_F(TypedBoundsTest, BadialtSkipsACurveWhosePieceWouldNeedTooManyPoints) {
  ON_Polyline pl;
  for (const ON_3dPoint& p : {ON_3dPoint(0, 0, 0), ON_3dPoint(0.001, 0, 0), ON_3dPoint(0.001, 10, 0)}) pl.Append(p);
  AddNamed("LOPSIDED", ON_PolylineCurve(pl));
  ASSERT_EQ(Run({"Badialt => nothing", "pick LOPSIDED", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("Error!!! A piece would need more than 10000 control points; the curve is skipped.\n")) << Output();
  EXPECT_EQ(Live().size(), 1u);
  EXPECT_NE(Named("LOPSIDED"), nullptr);
}

// Tiabeistith at distance -360 on the demo's ring took 83 s of CPU (and
// -10 on its stones minutes): a distance beyond half the size of the
// smallest picked curve is refused with its limit. The curves: a line 10
// long and a circle of radius 2 (box diagonal sqrt(4^2 + 4^2) = 5.657):
// limit 2.828.
TEST_F(TypedBoundsTest, TiabeistithRefusesADistanceBeyondThePickedCurves) {
  AddFixtures();
  AddCircle("SMALL", {5, 3, 2}, 2);
  const size_t fixtures = Live().size();
  for (const char* d : {"-360", "2.83", "1e300"}) {
    SCOPED_TRACE(d);
    Host().ClearOutput();
    ASSERT_EQ(Run({"SelNone", "Tiabeistith => failure", "pick HIGH", "pick SMALL", "Enter", "pick REF", d}), 0)
        << Output();
    EXPECT_TRUE(Has("it may be at most 2.82843, half the size of the smallest picked object.\n")) << Output();
    EXPECT_EQ(Live().size(), fixtures);
  }
  // Within the limit a band is made along each curve.
  ASSERT_EQ(Run({"SelNone", "Tiabeistith => success", "pick HIGH", "pick SMALL", "Enter", "pick REF", "-2.8",
                 "Enter"}),
            0)
      << Output();
  EXPECT_EQ(AddedBreps().size(), 2u);
}

}  // namespace
