// Construction planes across rails: Greisimil on two rails (manual and
// automatic), Meinaiplurk on three or more, and the host's CPlane lines that
// print the plane and bring the standard one back.
#include <cmath>
#include <string>
#include <vector>

#include "support.h"

namespace {

class RailPlaneTest : public jtest::HostTest {
 protected:
  CRhinoViewport& Viewport() { return RhinoApp().ActiveView()->ActiveViewport(); }
  // The point objects the commands added (the rails are lines).
  std::vector<ON_3dPoint> Markers() const {
    std::vector<ON_3dPoint> out;
    for (CRhinoObject* o : Live())
      if (const ON_Point* p = ON_Point::Cast(o->Geometry())) out.push_back(p->point);
    return out;
  }
  // What CPlane prints now.
  std::string PrintedPlane() {
    Host().ClearOutput();
    EXPECT_EQ(Run({"CPlane"}), 0);
    return Output();
  }
  static void ExpectPlane(const ON_Plane& p, const ON_3dPoint& o, const ON_3dVector& x, const ON_3dVector& y,
                          const ON_3dVector& z) {
    EXPECT_LT(p.origin.DistanceTo(o), 1e-9);
    EXPECT_LT((p.xaxis - x).Length(), 1e-9);
    EXPECT_LT((p.yaxis - y).Length(), 1e-9);
    EXPECT_LT((p.zaxis - z).Length(), 1e-9);
  }
};

// The point prompts' preview, in white: the cursor point, and at the manual
// second point the line from the first point; in automatic mode the line
// from rail 2's nearest point (4,2,0) to the cursor (0,2,0).
TEST_F(RailPlaneTest, GreisimilPreviewDrawsTheCursorAndTheLineAcross) {
  AddLine("R1", {0, 0, 0}, {0, 10, 0});
  AddLine("R2", {4, 0, 0}, {4, 10, 0});
  const size_t f0 = Frames().size();
  ASSERT_EQ(Run({"Greisimil", "pick R1 R2", "cursor 0,2,0", "0,6,0", "cursor 4,3,0", "4,6,0", "Greisimil",
                 "pick R1 R2", "Selection=automatic", "cursor 0,2,0", "Esc"}),
            0)
      << Output();
  ASSERT_EQ(Frames().size(), f0 + 3);
  struct Case {
    size_t frame;
    int lines;
    ON_3dPoint from, to;
  } cases[] = {{f0, 0, {}, {}}, {f0 + 1, 1, {0, 6, 0}, {4, 3, 0}}, {f0 + 2, 1, {4, 2, 0}, {0, 2, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame - f0);
    int points = 0, lines = 0;
    for (const CRhinoDrawRecord& r : Frames()[c.frame].records) {
      if (r.kind == CRhinoDrawRecord::Point) points++;
      if (r.kind != CRhinoDrawRecord::Line) continue;
      lines++;
      ASSERT_EQ(r.points.size(), 2u);
      EXPECT_LT(r.points[0].DistanceTo(c.from), 1e-9);
      EXPECT_LT(r.points[1].DistanceTo(c.to), 1e-9);
      EXPECT_EQ(r.color, ON_Color(255, 255, 255));
    }
    EXPECT_GE(points, 1);
    EXPECT_EQ(lines, c.lines);
  }
}

// Rails (0,0,0)-(0,10,0) and (4,0,0)-(4,10,0), points (0,6,0) and (4,6,0):
// T1 = T2 = (0,1,0), |T1 + T2| = 2 > 1 so T = (0,2,0); turned +90 degrees
// about P2 - P1 = (4,0,0) it becomes (0,0,2). The plane: origin (0,6,0),
// x axis (1,0,0), y axis (0,0,1), normal x cross y = (0,-1,0). Rail 2 drawn
// backwards: T2 = (0,-1,0), |T1 + T2| = 0 < 1 so T = T1 - T2 = (0,2,0) again.
TEST_F(RailPlaneTest, GreisimilManualPushesThePlaneAcrossBothRailsEitherWayRound) {
  struct Case {
    const char* name;
    ON_3dPoint from, to;
  } cases[] = {{"same way", {4, 0, 0}, {4, 10, 0}}, {"rail 2 reversed", {4, 10, 0}, {4, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host().New();
    AddLine("R1", {0, 0, 0}, {0, 10, 0});
    AddLine("R2", c.from, c.to);
    const int stacked = Viewport().ConstructionPlaneStackCount();
    ASSERT_EQ(Run({"Greisimil", "pick R1 R2", "0,6,0", "4,6,0"}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_EQ(Viewport().ConstructionPlaneStackCount(), stacked + 1);
    ExpectPlane(Viewport().ConstructionPlane(), {0, 6, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
    ExpectPlane(Doc().ActiveConstructionPlane(), {0, 6, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
    EXPECT_EQ(jtest::CountOf(PrintedPlane(), "CPlane: origin 0,6,0; x axis 1,0,0; y axis 0,0,1; normal 0,-1,0."), 1)
        << Output();
    const std::vector<ON_3dPoint> markers = Markers();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_LT(markers[0].DistanceTo({0, 6, 0}), 1e-9);
    EXPECT_LT(markers[1].DistanceTo({4, 6, 0}), 1e-9);
  }
  // CPlane World: the Top view's world XY again.
  Host().ClearOutput();
  ASSERT_EQ(Run({"CPlane World"}), 0) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "CPlane: origin 0,0,0; x axis 1,0,0; y axis 0,1,0; normal 0,0,1."), 1) << Output();
  ExpectPlane(Doc().ActiveConstructionPlane(), {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  EXPECT_NE(Run({"CPlane Front"}), 0);  // not a choice: refused
}

// Edges of a box (0,0,0)-(4,10,2) serve as rails: the edges along y at x = 0
// and x = 4 on the floor give the plane of the two lines above.
TEST_F(RailPlaneTest, GreisimilTakesBrepEdgesAsRails) {
  CRhinoObject* box = AddBox("box", {0, 0, 0}, {4, 10, 2});
  const ON_Brep* brep = ON_Brep::Cast(box->Geometry());
  ASSERT_NE(brep, nullptr);
  // The floor edge along y at a given x.
  auto edge_at = [&](double x) {
    for (int i = 0; i < brep->EdgeCount(); i++) {
      const ON_BrepEdge* e = brep->Edge(i);
      const ON_3dPoint a = e->PointAtStart(), b = e->PointAtEnd();
      if (std::fabs(a.x - x) < 1e-9 && std::fabs(b.x - x) < 1e-9 && std::fabs(a.z) < 1e-9 && std::fabs(b.z) < 1e-9 &&
          std::fabs(std::fabs(a.y - b.y) - 10) < 1e-9)
        return i;
    }
    return -1;
  };
  const int e1 = edge_at(0), e2 = edge_at(4);
  ASSERT_GE(e1, 0);
  ASSERT_GE(e2, 0);
  const std::string pick = "pick box/edge:" + std::to_string(e1) + " box/edge:" + std::to_string(e2);
  ASSERT_EQ(Run({"Greisimil", pick.c_str(), "0,6,0", "4,6,0"}), 0) << Output();
  ExpectPlane(Viewport().ConstructionPlane(), {0, 6, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
  EXPECT_FALSE(box->IsDeleted());
}

TEST_F(RailPlaneTest, GreisimilAutomaticTakesTheSecondPointFromTheFirstAndEscapeSetsNothing) {
  AddLine("R1", {0, 0, 0}, {0, 10, 0});
  AddLine("R2", {4, 0, 0}, {4, 10, 0});
  // One click on rail 1 at (0,6,0): rail 2's nearest point (4,6,0).
  ASSERT_EQ(Run({"Greisimil", "pick R1 R2", "Selection=automatic", "0,6,0"}), 0) << Output();
  ExpectPlane(Viewport().ConstructionPlane(), {0, 6, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
  ASSERT_EQ(Markers().size(), 2u);
  EXPECT_LT(Markers()[1].DistanceTo({4, 6, 0}), 1e-9);

  // Escape at the second point: no plane, the first marker stays, success.
  ASSERT_EQ(Run({"CPlane World"}), 0);
  const int stacked = Viewport().ConstructionPlaneStackCount();
  ASSERT_EQ(Run({"Greisimil => success", "pick R1 R2", "0,3,0", "Esc"}), 0) << Output();
  EXPECT_EQ(Viewport().ConstructionPlaneStackCount(), stacked);
  ExpectPlane(Viewport().ConstructionPlane(), {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  ASSERT_EQ(Markers().size(), 3u);
  EXPECT_LT(Markers()[2].DistanceTo({0, 3, 0}), 1e-9);
  // Escape at the first point and no rails: nothing set.
  ASSERT_EQ(Run({"Greisimil => success", "pick R1 R2", "Esc", "Greisimil => failure", "Esc"}), 0) << Output();
  EXPECT_EQ(Viewport().ConstructionPlaneStackCount(), stacked);
}

// Rails along x: R1 (0,0,5)-(10,0,5), R2 (-5,0,0)-(5,0,0). Automatic at
// (0,0,5): rail 2's nearest point is exactly the origin, so the first prompt
// comes again. At (3,0,5): P2 = (3,0,0), T = (2,0,0) turned +90 degrees about
// P2 - P1 = (0,0,-5) is (0,0,-1) x (2,0,0) = (0,-2,0). Plane: origin (3,0,5),
// x axis (0,0,-1), y axis (0,-1,0), normal (-1,0,0).
TEST_F(RailPlaneTest, GreisimilAutomaticAsksAgainWhenTheSecondPointIsTheOrigin) {
  AddLine("R1", {0, 0, 5}, {10, 0, 5});
  AddLine("R2", {-5, 0, 0}, {5, 0, 0});
  ASSERT_EQ(Run({"Greisimil", "pick R1 R2", "Selection=automatic", "0,0,5", "3,0,5"}), 0) << Output();
  ExpectPlane(Viewport().ConstructionPlane(), {3, 0, 5}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0});
  EXPECT_EQ(Markers().size(), 4u);  // both passes leave their two markers
}

// Rails along x at y = 0, 5 and 10, the middle one drawn backwards, points at
// x = 2: N = (1,0,0), then (-1,0,0) reversed (|N + T| = 0 < 1), then (1,0,0):
// N = (3,0,0); origin the mean (2,5,0).
TEST_F(RailPlaneTest, MeinaiplurkTakesTheMeanPointAndTheSummedTangent) {
  AddLine("L0", {0, 0, 0}, {10, 0, 0});
  AddLine("L1", {10, 5, 0}, {0, 5, 0});
  AddLine("L2", {0, 10, 0}, {10, 10, 0});
  ASSERT_EQ(Run({"Meinaiplurk", "pick L0 L1 L2", "Enter", "2,0,0", "2,5,0", "2,10,0"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const ON_Plane p = Viewport().ConstructionPlane();
  EXPECT_LT(p.origin.DistanceTo({2, 5, 0}), 1e-9);
  EXPECT_LT((p.zaxis - ON_3dVector(1, 0, 0)).Length(), 1e-9);
  EXPECT_TRUE(Markers().empty());  // AddPoints is off by default

  // Escape at a point prompt: cancel, no plane; with AddPoints the points
  // given so far stay.
  const int stacked = Viewport().ConstructionPlaneStackCount();
  ASSERT_EQ(Run({"Meinaiplurk => cancel", "AddPoints=Yes", "pick L0 L1 L2", "Enter", "2,0,0", "Esc"}), 0) << Output();
  EXPECT_EQ(Viewport().ConstructionPlaneStackCount(), stacked);
  EXPECT_EQ(Markers().size(), 1u);
  ASSERT_EQ(Run({"Meinaiplurk => failure", "Esc"}), 0) << Output();
}

TEST_F(RailPlaneTest, WithoutAViewNothingIsSetAndTheHelpKeyWorksInJapanese) {
  AddLine("R1", {0, 0, 0}, {0, 10, 0});
  AddLine("R2", {4, 0, 0}, {4, 10, 0});
  RhinoApp().SetViewsClosed(true);
  ASSERT_EQ(Run({"Greisimil => success", "pick R1 R2", "0,6,0", "4,6,0"}), 0) << Output();
  RhinoApp().SetViewsClosed(false);
  EXPECT_EQ(Viewport().ConstructionPlaneStackCount(), 1);
  EXPECT_EQ(Markers().size(), 2u);

  ASSERT_EQ(Run({"Language 1041"}), 0);
  struct Case {
    const char* command;
    const char* prompt;
  } cases[] = {{"Greisimil", "２本のレール線を選択。コマンドヘルプは'H'キー。"},
               {"Meinaiplurk", "３本以上の、レール線を順に選択。選択が終わったらEnterキーを押してください。"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Host().ClearOutput();
    Host().Launcher().m_launched.clear();
    ASSERT_EQ(Run({(std::string(c.command) + " => failure").c_str(), "H", "Esc"}), 0) << Output();
    EXPECT_EQ(jtest::CountOf(Output(), c.prompt), 2) << Output();
    ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
    const std::string anchor =
        std::string("/Japanese/Help/Halvik'sEditPoints/Halvik'sEditCurvePoints.htm#") + c.command + "_command";
    const std::string& launched = Host().Launcher().m_launched[0];
    ASSERT_GE(launched.size(), anchor.size());
    EXPECT_EQ(launched.substr(launched.size() - anchor.size()), anchor);
  }
}

}  // namespace
