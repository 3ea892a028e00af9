// Lefeigreix: a unit object flowed into the cells of the band between two
// rails, with cross lines at the cell boundaries, the cell count from the
// base's proportions, and the Flip, Rotate, Increase and Decrease options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "attach_fixtures.h"
#include "curve_commands.h"
#include "kit/sweeps/mill_pattern.h"
#include "support.h"

namespace {

using jtest::CurveCommandTest;

class MillPatternTest : public CurveCommandTest {
 protected:
  void SetUp() override {
    CurveCommandTest::SetUp();
    AddBox("U", {0, 0, 0}, {10, 10, 1});
    AddCircle("outer", {0, 0, 0}, 10);
    AddCircle("inner", {0, 0, 0}, 8);
  }
  std::vector<CRhinoObject*> Copies() const {
    std::vector<CRhinoObject*> out;
    for (CRhinoObject* o : Live())
      if (ON_Brep::Cast(o->Geometry()) && o->Attributes().m_name.IsEmpty()) out.push_back(o);
    return out;
  }
  // Every copy lies in the band: radius 8 to 10 and within the unit's
  // height of the rails' plane (surface points on a 5 x 5 grid per face).
  static void ExpectInBand(const CRhinoObject* o) {
    const ON_Brep* b = ON_Brep::Cast(o->Geometry());
    ASSERT_NE(b, nullptr);
    for (int f = 0; f < b->m_F.Count(); f++) {
      const ON_BrepFace* face = b->m_F[f];
      for (int i = 0; i <= 4; i++)
        for (int j = 0; j <= 4; j++) {
          const ON_3dPoint p = face->PointAt(face->Domain(0).ParameterAt(i / 4.0), face->Domain(1).ParameterAt(j / 4.0));
          const double r = std::hypot(p.x, p.y);
          EXPECT_GT(r, 7.99);
          EXPECT_LT(r, 10.01);
          EXPECT_LT(std::fabs(p.z), 1.01);
        }
    }
  }
  static std::string Produced(int n) { return std::to_string(n) + " objects produced.0 objects were invalid.\n"; }
  std::vector<std::string> Picks(const char* base) const {
    return {"Lefeigreix => cancel", "pick U", std::string("pick ") + base, "pick outer", "pick inner"};
  }
};

// Circles r = 10 and r = 8 on the square base: g = 2, lengths 2 pi (10 + 8)
// = 113.1, a = 1, k = int(0.5 x 113.1 / 2) = int(28.27) = 28 cells; closed
// rails repeat no closing line, so 28 cross lines.
TEST_F(MillPatternTest, TheBandGetsOneCopyAndOneCrossLinePerCell) {
  AddPlane("W", ON_Plane::World_xy, {0, 10}, {0, 10});
  std::vector<std::string> lines = Picks("W");
  lines.push_back("esc");
  ASSERT_EQ(Run(lines), 0) << Output();
  EXPECT_TRUE(Printed(Produced(28))) << Output();
  EXPECT_EQ(NewCurves().size(), 28u);
  const std::vector<CRhinoObject*> copies = Copies();
  ASSERT_EQ(copies.size(), 28u);
  for (const CRhinoObject* c : copies) {
    EXPECT_TRUE(c->Geometry()->IsValid());
    ExpectInBand(c);
  }
  // The unit stays where it was.
  const ON_BoundingBox u = BoxOf(Named("U"));
  EXPECT_NEAR(u.m_max.x, 10.0, 1e-9);
  EXPECT_NEAR(u.m_max.z, 1.0, 1e-9);
}

// A band of few small cells shows each option rebuilding the whole band
// with the formula's count (each build prints its count): rails r = 0.5 and
// 0.1, g = 0.4, lengths 2 pi (0.5 + 0.1) = 3.770, so
// k = int(0.5 x 3.770 x a / 0.4) = int(4.712 a), at least 1.
TEST_F(MillPatternTest, OptionsRebuildTheWholeBand) {
  AddCircle("r05", {0, 0, 0}, 0.5);
  AddCircle("r01", {0, 0, 0}, 0.1);
  AddPlane("W", ON_Plane::World_xy, {0, 10}, {0, 10});
  AddPlane("W2", ON_Plane::World_xy, {0, 20}, {0, 10});
  const auto builds = [this] {
    std::vector<int> out;
    const std::string tail = " objects produced.";
    for (size_t at = Output().find(tail); at != std::string::npos; at = Output().find(tail, at + 1)) {
      size_t from = at;
      while (from > 0 && std::isdigit((unsigned char)Output()[from - 1])) from--;
      out.push_back(std::stoi(Output().substr(from, at - from)));
    }
    return out;
  };
  struct Case {
    const char* what;
    const char* base;
    std::vector<std::string> options;
    std::vector<int> counts;  // of each build, the first before any option
  } cases[] = {
      // a = 20 / 10 = 2: int(9.42) = 9; rotated, a = 0.5: int(2.36) = 2;
      // then Decrease more often than there are cells.
      {"the long base, rotated, decreased", "W2", {"Rotate", "Decrease", "Decrease"}, {9, 2, 1, 1}},
      // The square base keeps a = 1 when rotated: 4; then one more.
      {"the square base, rotated, increased", "W", {"Rotate", "Increase"}, {4, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (CRhinoObject* o : Copies()) Doc().DeleteObject(o);
    for (CRhinoObject* o : NewCurves()) Doc().DeleteObject(o);
    std::vector<std::string> lines = {"Lefeigreix => cancel", "pick U", std::string("pick ") + c.base, "pick r05",
                                      "pick r01"};
    lines.insert(lines.end(), c.options.begin(), c.options.end());
    lines.push_back("esc");
    Host().ClearOutput();
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_EQ(builds(), c.counts) << Output();
    EXPECT_EQ(Copies().size(), (size_t)c.counts.back());
    EXPECT_EQ(NewCurves().size(), (size_t)c.counts.back());
  }

  // Flip twice gives the copies of no flip.
  auto boxes = [&] {
    std::vector<ON_BoundingBox> out;
    for (const CRhinoObject* o : Copies()) out.push_back(BoxOf(o));
    std::sort(out.begin(), out.end(), [](const ON_BoundingBox& a, const ON_BoundingBox& b) {
      return std::atan2(a.Center().y, a.Center().x) < std::atan2(b.Center().y, b.Center().x);
    });
    return out;
  };
  std::vector<ON_BoundingBox> plain, flipped;
  for (int pass = 0; pass < 2; pass++) {
    for (CRhinoObject* o : Copies()) Doc().DeleteObject(o);
    std::vector<std::string> lines = {"Lefeigreix => cancel", "pick U", "pick W", "pick r05", "pick r01"};
    if (pass == 1) lines.insert(lines.end(), {"Flip", "Flip"});
    lines.push_back("esc");
    ASSERT_EQ(Run(lines), 0) << Output();
    (pass == 0 ? plain : flipped) = boxes();
  }
  ASSERT_EQ(plain.size(), 4u);
  ASSERT_EQ(plain.size(), flipped.size());
  for (size_t i = 0; i < plain.size(); i++) {
    EXPECT_LT(plain[i].m_min.DistanceTo(flipped[i].m_min), 1e-7);
    EXPECT_LT(plain[i].m_max.DistanceTo(flipped[i].m_max), 1e-7);
  }
}

// Seen: Decrease 30 times to one cell round the whole band, the copy strayed
// up to 0.07 inside the rails (volume -1.25 %), because the refinement of its
// faces stopped at 32 spans. One long cell must follow the band within the
// document's tolerance: the unit box 10 x 10 x 1 becomes the annulus between
// r = 8 and r = 10, 1 high, of volume pi (10^2 - 8^2) x 1 = 36 pi.
// A base of proportions 1:8 and a unit covering it reach one cell sooner:
// a = 10 / 80, k = int(0.5 x 113.1 x 0.125 / 2) = int(3.53) = 3, then
// Decrease twice.
TEST_F(MillPatternTest, OneCellRoundTheWholeBandFollowsTheRails) {
  AddPlane("W8", ON_Plane::World_xy, {0, 10}, {0, 80});
  AddBox("U8", {0, 0, 0}, {10, 80, 1});
  std::vector<std::string> lines = {"Lefeigreix => cancel", "pick U8", "pick W8", "pick outer", "pick inner",
                                    "Decrease", "Decrease", "esc"};
  ASSERT_EQ(Run(lines), 0) << Output();
  const std::vector<CRhinoObject*> copies = Copies();
  ASSERT_EQ(copies.size(), 1u);
  const ON_Brep* b = ON_Brep::Cast(copies[0]->Geometry());
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsValid());
  // The tolerance is checked at the middles of spans; between them a little more.
  const double tol = Doc().AbsoluteTolerance(), slack = 2.0 * tol;
  double inner = 1e9, outer = 0.0, high = 0.0;
  for (int f = 0; f < b->m_F.Count(); f++) {
    const ON_BrepFace* face = b->m_F[f];
    for (int i = 0; i <= 360; i++)
      for (int j = 0; j <= 360; j += 36) {
        const ON_Interval du = face->Domain(0), dv = face->Domain(1);
        const ON_3dPoint p = face->PointAt(du.ParameterAt(i / 360.0), dv.ParameterAt(j / 360.0));
        const ON_3dPoint q = face->PointAt(du.ParameterAt(j / 360.0), dv.ParameterAt(i / 360.0));
        for (const ON_3dPoint& s : {p, q}) {
          inner = std::min(inner, std::hypot(s.x, s.y));
          outer = std::max(outer, std::hypot(s.x, s.y));
          high = std::max(high, std::fabs(s.z));
        }
      }
  }
  EXPECT_GT(inner, 8.0 - slack);
  EXPECT_LT(inner, 8.0 + slack);
  EXPECT_LT(outer, 10.0 + slack);
  EXPECT_GT(outer, 10.0 - slack);
  EXPECT_LT(high, 1.0 + slack);
  ON_MassProperties mp;
  ASSERT_TRUE(b->VolumeMassProperties(mp, true, false));
  // A stray of one tolerance all along both rails: 2 pi (10 + 8) x 1 x 0.001 = 0.113.
  EXPECT_NEAR(std::fabs(mp.Volume()), 36.0 * ON_PI, 2.0 * ON_PI * 18.0 * tol);
}

TEST_F(MillPatternTest, EndingsAndRefusedRailPairs) {
  AddPlane("W", ON_Plane::World_xy, {0, 10}, {0, 10});
  AddLine("open", {20, 0, 0}, {30, 0, 0});
  AddCircle("twin", {0, 0, 0}, 10);
  // Enter keeps the build; Escape at the rail prompt ends with success.
  ASSERT_EQ(Run({"Lefeigreix => success", "pick U", "pick W", "pick outer", "pick inner", "", "esc"}), 0) << Output();
  EXPECT_EQ(Copies().size(), 28u);
  // A closed and an open rail, then two coincident rails: each a message and
  // the rail prompt again, nothing added.
  ASSERT_EQ(Run({"Lefeigreix => success", "pick U", "pick W", "pick outer", "pick open", "pick outer", "pick twin",
                 "esc"}),
            0)
      << Output();
  EXPECT_TRUE(Printed("Both rail-curves must be open or must be closed.")) << Output();
  EXPECT_TRUE(Printed("The rail-curves have no gap between them.\n")) << Output();
  EXPECT_EQ(Copies().size(), 28u);
  EXPECT_EQ(NewCurves().size(), 28u);
}

// Symptom: over many cells (200 faceted stones took 90 s) the band was
// filled without a word and Escape did not stop it. A band of more cells
// than kMillProgressCells says how far it is, and Escape before a cell
// cancels the command with nothing of that band left, in its first build as
// in a rebuild; a band accepted before stays. The long band has 28 cells
// (as above): progress at every second cell, the first line at the third;
// the short one 4 (as in the option cases).
TEST_F(MillPatternTest, ALongBandShowsItsProgressAndEscapeTakesItBack) {
  static_assert(28 > kit::kMillProgressCells, "the band below must be a long one");
  AddPlane("W", ON_Plane::World_xy, {0, 10}, {0, 10});
  AddCircle("r05", {0, 0, 0}, 0.5);
  AddCircle("r01", {0, 0, 0}, 0.1);
  ASSERT_EQ(Run({"Lefeigreix => success", "pick U", "pick W", "pick r05", "pick r01", "", "esc"}), 0) << Output();
  EXPECT_FALSE(Printed("Filling")) << Output();  // a short band says nothing more
  ASSERT_EQ(Copies().size(), 4u);
  const struct {
    const char* what;
    int poll;  // the wait that takes Escape: one before each cell
    std::vector<const char*> options;
    std::vector<const char*> reached;  // progress lines
    const char* not_reached;
  } cases[] = {
      {"the first build, before its sixth cell", 6, {}, {"Cell 5 of 28.\n"}, "Cell 7 of 28."},
      {"the rebuild for one more cell, before its fourth",
       28 + 4,
       {"Increase"},
       {"Cell 27 of 28.\n", "28 objects produced.", "Cell 3 of 29.\n"},
       "Cell 5 of 29."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Host().ClearOutput();
    auto arm = afx::EscapeAtPoll(c.poll);
    std::vector<std::string> lines = {"EscapeAtPoll", "Lefeigreix => cancel", "pick U", "pick W", "pick outer",
                                      "pick inner"};
    lines.insert(lines.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_TRUE(Printed("Filling 28 cells. Press Esc to cancel.\n")) << Output();
    for (const char* line : c.reached) EXPECT_TRUE(Printed(line)) << line << "\n" << Output();
    EXPECT_FALSE(Printed(c.not_reached)) << Output();
    EXPECT_TRUE(Printed("Command canceled.")) << Output();
    // Only the short band accepted first: its copies and cross lines.
    EXPECT_EQ(Copies().size(), 4u);
    EXPECT_EQ(NewCurves().size(), 4u);
  }
}

TEST(MillCellCount, FollowsTheBaseProportionsAndNeverDropsBelowOne) {
  struct Case {
    double l0, l1, sum, gap;
    int rotate, offset, cells;
    bool capped;
  } cases[] = {
      {10, 10, 113.1, 2, 0, 0, 28, false},   // int(28.27)
      {20, 10, 113.1, 2, 0, 0, 56, false},   // int(56.55)
      {20, 10, 113.1, 2, 1, 0, 14, false},   // int(14.14)
      {10, 10, 113.1, 2, 0, -30, 1, false},  // max(28 - 30, 1)
      {10, 10, 1.0, 2, 0, 0, 1, false},      // k = int(0.25) raised to 1
      {10, 10, 1e9, 1e-3, 0, 0, kit::kMaxMillCells, true},
  };
  for (const Case& c : cases) {
    bool capped = false;
    EXPECT_EQ(kit::MillCellCount(c.l0, c.l1, c.sum, c.gap, c.rotate, c.offset, &capped), c.cells);
    EXPECT_EQ(capped, c.capped);
  }
}

}  // namespace
