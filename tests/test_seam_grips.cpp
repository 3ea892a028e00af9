// Grip commands on closed nets and curves whose seam point is stored twice:
// the seam is one point, counted once in centres and rings, moved once.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "grip_fixtures.h"
#include "support.h"

namespace {

using gfx::ControlPoint;

class SeamGripTest : public jtest::HostTest {
 protected:
  // Every control point of a one-face brep or a curve, i-major.
  std::vector<ON_3dPoint> Net(const char* name, int* V = nullptr) const {
    std::vector<ON_3dPoint> out;
    const CRhinoObject* o = Named(name);
    if (!o) return out;
    if (const ON_Brep* b = ON_Brep::Cast(o->Geometry())) {
      ON_NurbsSurface s;
      if (b->FaceCount() != 1 || !b->Face(0)->GetNurbForm(s)) return out;
      for (int i = 0; i < s.CVCount(0); i++)
        for (int j = 0; j < s.CVCount(1); j++) {
          ON_3dPoint p;
          s.GetCV(i, j, p);
          out.push_back(p);
        }
      if (V) *V = s.CVCount(1);
    } else if (const ON_Curve* c = ON_Curve::Cast(o->Geometry())) {
      ON_NurbsCurve n;
      if (!c->GetNurbForm(n)) return out;
      for (int i = 0; i < n.CVCount(); i++) {
        ON_3dPoint p;
        n.GetCV(i, p);
        out.push_back(p);
      }
      if (V) *V = 1;
    }
    return out;
  }
  static std::string AllCurvePicks(const char* name, int n) {
    std::string s = "pick";
    for (int i = 0; i < n; i++) s += " " + std::string(name) + "/cv:" + std::to_string(i);
    return s;
  }
  // The lines with every '@' replaced by `name`.
  static std::vector<std::string> WithName(const std::vector<std::string>& lines, const std::string& name) {
    std::vector<std::string> out;
    for (std::string l : lines) {
      for (size_t at = l.find('@'); at != std::string::npos; at = l.find('@', at + name.size())) l.replace(at, 1, name);
      out.push_back(l);
    }
    return out;
  }
};

// Seen: on the ring of size 13 (27 x 9 points, closed both ways, its seams
// stored twice), Keiriaram at the seam pole (0, 4) with three rings by 1
// moved the pole 0.5 and its first ring 0.25: the pole's twin (26, 4) and
// the twins of the first ring joined later rings, whose smaller moves, made
// last, won for both twins. Cheigeix (the same rings, normals of a copy)
// moved the pole 0.75. Every grip now moves by its ring's share along the
// unit normal: ring k of 3 by 1 - (k / 4)^p (Keiriaram's p = 1: the pole and
// its twin 1, the first ring and its twins 0.75, then 0.5 and 0.25;
// Cheigeix's p = 2: 0.9375, 0.75, 0.4375), the rest stays.
TEST_F(SeamGripTest, RingFalloffAtTheSeamOfARing) {
  // The default ScaleArrangeFactor p: 1 for Keiriaram, 2 for Cheigeix.
  for (const auto& [command, p] : {std::pair<const char*, double>{"Keiriaram", 1.0}, {"Cheigeix", 2.0}}) {
    SCOPED_TRACE(command);
    ASSERT_NE(OpenNamed("round-section-ring-of-size-13.jcd", "RING"), nullptr);
    int V = 0;
    const std::vector<ON_3dPoint> was = Net("RING", &V);
    ASSERT_EQ(was.size(), 27u * 9u);
    std::vector<std::string> lines = {"SelNone", "PointsOn RING", command};
    if (std::string(command) == "Cheigeix") {
      AddNamed("REF", *Named("RING")->Geometry());
      lines.push_back("pick REF");
    }
    for (const char* l : {"pick RING/cv:0,4", "Enter", "InfluencedPointsCount=3", "1"}) lines.push_back(l);
    ASSERT_EQ(Run(lines), 0) << Output();
    const std::vector<ON_3dPoint> now = Net("RING");
    ASSERT_EQ(now.size(), was.size());
    // Ring distance on the net closed both ways (row 26 is row 0, column 8
    // column 0): steps along either direction, each counted round the seam.
    auto steps = [](int a, int b, int n) {
      const int d = std::abs(a - b) % n;
      return std::min(d, n - d);
    };
    for (int i = 0; i < 27; i++)
      for (int j = 0; j < 9; j++) {
        const int k = steps(i % 26, 0, 26) + steps(j % 8, 4, 8);
        const double want = k <= 3 ? 1.0 - std::pow(k / 4.0, p) : 0.0;
        const double moved = now[(size_t)(i * V + j)].DistanceTo(was[(size_t)(i * V + j)]);
        EXPECT_NEAR(moved, want, 1e-9) << i << "," << j;
      }
    // Closed still: each seam pole with its twin.
    for (int j = 0; j < 9; j++) EXPECT_EQ(now[(size_t)j], now[(size_t)(26 * V + j)]) << j;
    for (int i = 0; i < 27; i++) EXPECT_EQ(now[(size_t)(i * V)], now[(size_t)(i * V + 8)]) << i;
  }
}

// Seen on a radius-1 tube along x (4 x 9 rational points, each round row a
// square of 8 distinct points with its seam point stored twice): Stiakifir
// by 2 and Dounuth by 2 moved the pole (1, 0) at (1, 1, 0) 0.889 for 1, its
// row centre taken 1/9 off the axis; Sikidreil on the 7 x 6 tube gathered
// its end rows onto (8/7, 0, +-5) for (0, 0, +-5). Row centres now take the
// seam once: the pole goes to (1, 2, 0) with its twin, the end rows onto
// the axis.
TEST_F(SeamGripTest, RowCentresOfATubeTakeItsSeamOnce) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    // (both repeat their edit until the next pick ends)
  } cases[] = {
      {"Stiakifir", {"Stiakifir => any", "pick @/cv:1,0", "Enter", "Enter", "2", "Esc"}},
      {"Dounuth", {"Dounuth => cancel", "pick @/cv:1,0", "Enter", "2", "Esc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("T") + c.name;
    ASSERT_NE(ImportNamed("rational-tube.brep", name.c_str()), nullptr);
    int V = 0;
    const std::vector<ON_3dPoint> was = Net(name.c_str(), &V);
    ASSERT_EQ(V, 9);
    ASSERT_EQ(was[(size_t)V], ON_3dPoint(1, 1, 0));
    std::vector<std::string> lines = {"SelNone", "PointsOn " + name};
    for (const std::string& l : WithName(c.lines, name)) lines.push_back(l);
    ASSERT_EQ(Run(lines), 0) << Output();
    const std::vector<ON_3dPoint> now = Net(name.c_str());
    ASSERT_EQ(now.size(), was.size());
    // (1, 1, 0) scaled by 2 about the row centre (1, 0, 0), in y alone for
    // Dounuth: (1, 2, 0) either way; its twin (1, 8) with it.
    for (size_t k = 0; k < now.size(); k++) {
      const bool pole = k == (size_t)V || k == (size_t)(2 * V - 1);
      EXPECT_LT(now[k].DistanceTo(pole ? ON_3dPoint(1, 2, 0) : was[k]), 1e-9) << k << " " << gfx::Str(now[k]);
    }
  }

  ASSERT_NE(ImportNamed("tube-of-seven-by-six-points.brep", "T7"), nullptr);
  int V = 0;
  const std::vector<ON_3dPoint> was = Net("T7", &V);
  ASSERT_EQ(V, 6);
  ASSERT_EQ(Run({"Sikidreil", "pick T7", "Enter"}), 0) << Output();
  const std::vector<ON_3dPoint> now = Net("T7");
  ASSERT_EQ(now.size(), 7u * 6u);
  // The six distinct points of each end row, (8, 0), (8, +-13.8564),
  // (-4, +-6.9282) and (-16, 0), sum to (0, 0): the centre is on the axis.
  for (int i = 0; i < 7; i++)
    for (int j = 0; j < 6; j++) {
      const ON_3dPoint want = j == 0 ? ON_3dPoint(0, 0, -5) : j == 5 ? ON_3dPoint(0, 0, 5) : was[(size_t)(i * V + j)];
      const ON_3dPoint p = now[(size_t)(i * V + j)];
      EXPECT_LT(p.DistanceTo(want), 1e-9) << i << "," << j << " " << gfx::Str(p);
    }

  // Seen on the ring of size 16 (27 x 25 points, its seam row 26 row 0
  // again): Stiakifir along U by 2 at the top of the inner circle (13, 0)
  // put that point 0.31 low, its row centre taken with the seam point
  // (0, 0, -9) twice. The centre is the mean of the row's 26 distinct points.
  ASSERT_NE(OpenNamed("ring-of-size-16.jcd", "R16"), nullptr);
  const std::vector<ON_3dPoint> ring = Net("R16", &V);
  ASSERT_EQ(ring.size(), 27u * 25u);
  ON_3dPoint centre(0, 0, 0);
  for (int i = 0; i < 26; i++) centre += ring[(size_t)(i * V)];
  centre = centre / 26.0;
  ASSERT_EQ(Run({"PointsOn R16", "Stiakifir => any", "pick R16/cv:13,0", "Enter", "Direction", "Enter", "2", "Esc"}), 0)
      << Output();
  const std::vector<ON_3dPoint> scaled = Net("R16");
  ASSERT_EQ(scaled.size(), ring.size());
  const ON_3dPoint top = scaled[(size_t)(13 * V)];
  EXPECT_LT(top.DistanceTo(centre + 2.0 * (ring[(size_t)(13 * V)] - centre)), 1e-9) << gfx::Str(top);
  EXPECT_EQ(scaled[(size_t)(13 * V + 24)], top);  // its twin across the round section's seam
  for (size_t k = 0; k < ring.size(); k++)
    if (k != (size_t)(13 * V) && k != (size_t)(13 * V + 24)) { EXPECT_EQ(scaled[k], ring[k]) << k; }
}

// Seen: with every point of the heart outline picked (13 points, point 12
// its point 0 again), the grip moves aimed at (-0.1538, -0.1026), the mean
// with the seam counted twice, for (0, -1/9), the mean of its 12 distinct
// points: x sums to 0, y to -4/3. Each now aims at (0, -1/9).
TEST_F(SeamGripTest, GripMovesOnAClosedCurveCountItsSeamOnce) {
  const ON_3dPoint C(0, -1.0 / 9.0, 0);
  const std::string all = AllCurvePicks("@", 13);
  enum class Want { Gathered, OneTowardsCentre, OneUp };
  const struct {
    const char* name;
    std::vector<std::string> lines;
    Want want;
  } cases[] = {
      {"Gigaigeim", {"Gigaigeim", all, "Enter"}, Want::Gathered},
      {"Kumomen", {"Kumomen", "pick @/cv:0 @/cv:12", "Enter", all, "Enter"}, Want::Gathered},
      {"Tabreiskoum", {"Tabreiskoum", all, "Enter", "0,0,0", "1"}, Want::OneTowardsCentre},
      {"Triathogeim", {"Triathogeim", all, "Enter", "0,0,0", "1"}, Want::OneTowardsCentre},
      // Towards (0, 10, 0) from the outline's centre: straight up.
      {"Fikligeith", {"Fikligeith", all, "Enter", "0,10,0", "0,0,0", "1"}, Want::OneUp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("H") + c.name;
    ASSERT_NE(ImportNamed("heart-outline.brep", name.c_str()), nullptr);
    const std::vector<ON_3dPoint> was = Net(name.c_str());
    ASSERT_EQ(was.size(), 13u);
    ASSERT_LT(was[0].DistanceTo(was[12]), 1e-12);
    std::vector<std::string> lines = {"SelNone", "PointsOff", "PointsOn " + name};
    for (const std::string& l : WithName(c.lines, name)) lines.push_back(l);
    ASSERT_EQ(Run(lines), 0) << Output();
    const std::vector<ON_3dPoint> now = Net(name.c_str());
    ASSERT_EQ(now.size(), 13u);
    for (size_t k = 0; k < 13; k++) {
      ON_3dPoint want = was[k];
      if (c.want == Want::Gathered) {
        // Kumomen moves the seam alone (both twins picked), onto the centre.
        if (std::string(c.name) == "Gigaigeim" || k == 0 || k == 12) want = C;
      } else if (c.want == Want::OneTowardsCentre) {
        ON_3dVector d = C - was[k];
        d.Unitize();
        want = was[k] + d;
      } else {
        want = was[k] + ON_3dVector(0, 1, 0);
      }
      EXPECT_LT(now[k].DistanceTo(want), 1e-9) << k << " " << gfx::Str(now[k]) << " for " << gfx::Str(want);
    }
  }
}

// Seen: Sikidreil on a tube of two rows along its length (a cylinder, as
// the engine's analytic surface or as its spline form) ended with success:
// the analytic one changed nothing, the spline one collapsed into a surface
// of no area. Both end rows are the whole net there: the command now says
// so and leaves the surface as it was.
TEST_F(SeamGripTest, ClosingTheEndsOfATubeOfTwoRowsIsRefused) {
  ASSERT_NE(ImportNamed("cylinder-tube.brep", "CYL"), nullptr);
  ON_NurbsSurface spline;
  ASSERT_TRUE(ON_Brep::Cast(Named("CYL")->Geometry())->Face(0)->GetNurbForm(spline));
  ASSERT_EQ(spline.CVCount(1), 2);
  gfx::AddSurface(Doc(), "SPL", spline);
  for (const char* name : {"CYL", "SPL"}) {
    SCOPED_TRACE(name);
    const CRhinoObject* before = Named(name);
    const std::vector<ON_3dPoint> was = Net(name);
    Host().ClearOutput();
    ASSERT_EQ(Run({"SelNone", "Sikidreil => nothing", std::string("pick ") + name, "Enter"}), 0) << Output();
    EXPECT_NE(Output().find("Error!!! The surface has no control-point row between its two ends"), std::string::npos)
        << Output();
    EXPECT_EQ(Named(name), before);
    EXPECT_EQ(Net(name), was);
  }
}

}  // namespace
