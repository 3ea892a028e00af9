// Typed values that once kept a command busy for minutes: counts past the
// kit's limit are refused with a message naming it, distances far beyond
// the picked objects are refused, and Escape typed during the long loop
// ends the command with cancel and the document as it was.
#include <string>
#include <vector>

#include "kit/shell/run_bounds.h"
#include "support.h"

namespace {

class TypedBoundsTest : public jtest::HostTest {
 protected:
  // Fixtures for all the commands: a sphere, a curve above a plane, two
  // rails and a kinked polyline.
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

// Counts past kMaxTypedCount (10000) get the getter's message naming the
// limit and are asked again; Escape then ends the command.
TEST_F(TypedBoundsTest, CountsPastTheLimitAreRefusedWithTheLimitNamed) {
  AddFixtures();
  const size_t fixtures = Live().size();
  static_assert(kit::kMaxTypedCount == 10000, "the texts below name the limit");
  // Count prompts say "The number must be at most 10000."; Badialt's option
  // (lower limit 4) "The value must be between 4 and 10000.".
  const struct {
    std::vector<std::string> lines;
    const char* message;
  } cases[] = {
      {{"Driagrachox => cancel", "pick S", "1000000", "Esc"}, "The number must be at most 10000.\n"},
      {{"Fashiashelt => cancel", "pick S", "10000000", "Esc"}, "The number must be at most 10000.\n"},
      {{"Driagrachox => cancel", "pick S", "80", "1000000", "Esc"}, "The number must be at most 10000.\n"},
      {{"Kebicheim => cancel", "pick HIGH", "pick REF", "10000000", "Esc"}, "The number must be at most 10000.\n"},
      {{"Skailin => cancel", "pick R1", "pick R2", "10000000", "Esc"}, "The number must be at most 10000.\n"},
      {{"Badialt => failure", "SamplingPointsNumber=1000000", "Esc", "Esc"},
       "The value must be between 4 and 10000.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines[0] + " " + c.lines[c.lines.size() - 2]);
    Host().ClearOutput();
    std::vector<std::string> lines = {"SelNone"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_TRUE(Has(c.message)) << Output();
    EXPECT_EQ(Live().size(), fixtures);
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
