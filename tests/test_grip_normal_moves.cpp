// Skashoveis, Granath and Gripouplen: picked control points of one surface
// moved along surface normals by a typed or dragged distance.
#include <cmath>
#include <memory>

#include "grip_fixtures.h"
#include "row_fixtures.h"
#include "support.h"

namespace {

using gfx::ControlPoint;
using jtest::HostTest;

class GripNormalMoveTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    gfx::AddSurface(Doc(), "P4", gfx::P4());
    gfx::AddSurface(Doc(), "P5", gfx::P5());
    gfx::AddSurface(Doc(), "FACEDOWN", gfx::FaceDown());
    std::unique_ptr<ON_Brep> box(gfx::Box());
    gfx::AddNamed(Doc(), "BOX", *box);
    ASSERT_EQ(Run({"PointsOn P4 P5 BOX"}), 0) << Output();
  }
  // The z of P4's control point (i, j).
  double Z(int i, int j) { return ControlPoint(Named("P4"), i, j).z; }
  bool Contains(const std::string& text) const { return Output().find(text) != std::string::npos; }
  int LiveCount() const { return (int)Live().size(); }
};

TEST_F(GripNormalMoveTest, TypedDistanceMovesAlongTheNormalAtOnce) {
  for (const char* command : {"Gripouplen", "Skashoveis"}) {
    SCOPED_TRACE(command);
    Host().ClearOutput();
    ASSERT_EQ(Run({command, "pick P4/cv:1,1 P4/cv:2,2", "Enter", "2"}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_DOUBLE_EQ(Z(1, 1), 2.0);
    EXPECT_DOUBLE_EQ(Z(2, 2), 2.0);
    EXPECT_DOUBLE_EQ(Z(1, 2), 0.0);
    EXPECT_FALSE(Contains("Moving distance or move mouse and click")) << "no drag prompt";
    // The surface keeps its identity and shows its grips, the two still selected.
    ASSERT_TRUE(Named("P4")->GripsOn());
    EXPECT_EQ(RhinoSelectedGrips(Doc()).size(), 2u);
    ASSERT_EQ(Run({"Undo"}), 0);
    EXPECT_DOUBLE_EQ(Z(1, 1), 0.0);
    ASSERT_EQ(Run({"SelNone"}), 0);
  }
}

TEST_F(GripNormalMoveTest, TypedZeroThenADragMeasuredFromTheOrigin) {
  ASSERT_EQ(Run({"Gripouplen", "pick P4/cv:1,1 P4/cv:2,2", "Enter", "0", "cursor -1,0,0", "-3,0,0"}), 0) << Output();
  EXPECT_TRUE(Contains("MovingDistance is -3.000000")) << Output();
  EXPECT_DOUBLE_EQ(Z(1, 1), -3.0);
  EXPECT_DOUBLE_EQ(Z(2, 2), -3.0);
  // The preview: the value in Arial, the white line from the origin, the
  // moved grips and the rebuilt surface in white.
  ASSERT_FALSE(Frames().empty());
  const CRhinoDrawFrame& f = Frames().back();
  bool label = false, line = false, brep = false;
  int points = 0;
  for (const CRhinoDrawRecord& r : f.records) {
    if (r.kind == CRhinoDrawRecord::String) {
      label = r.text == L"moving factor -1.000" && r.font == L"Arial" && r.height == 24;
    } else if (r.kind == CRhinoDrawRecord::Line) {
      line = r.points[0] == ON_3dPoint(0, 0, 0) && r.points[1] == ON_3dPoint(-1, 0, 0) &&
             r.color == ON_Color(255, 255, 255) && r.thickness == 0;
    } else if (r.kind == CRhinoDrawRecord::Point) {
      EXPECT_DOUBLE_EQ(r.points[0].z, -1.0);
      points++;
    } else if (r.kind == CRhinoDrawRecord::Brep) {
      brep = r.color == ON_Color(255, 255, 255);
    }
  }
  EXPECT_TRUE(label);
  EXPECT_TRUE(line);
  EXPECT_TRUE(brep);
  EXPECT_EQ(points, 2);
}

TEST_F(GripNormalMoveTest, ClickedReferenceAndDragToTheRightMovesUp) {
  ASSERT_EQ(Run({"Skashoveis", "pick P4/cv:1,1", "Enter", "1,1,0", "cursor 2,1,0", "4,1,0"}), 0) << Output();
  EXPECT_TRUE(Contains("MovingDistance is 3.000000"));
  EXPECT_DOUBLE_EQ(Z(1, 1), 3.0);
  const CRhinoDrawFrame& f = Frames().back();
  for (const CRhinoDrawRecord& r : f.records)
    if (r.kind == CRhinoDrawRecord::String) { EXPECT_EQ(r.font, L"System"); }
}

TEST_F(GripNormalMoveTest, EscapeAtTheDragPromptMovesNothingAndSucceeds) {
  const ON_UUID id = Named("P4")->Id();
  ASSERT_EQ(Run({"Gripouplen", "pick P4/cv:1,1", "Enter", "0", "cursor 5,0,0", "Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_EQ(ControlPoint(Named("P4"), i, j), ON_3dPoint(i, j, 0));
  EXPECT_EQ(Named("P4")->Id(), id);
  // Escape at the first distance prompt: nothing.
  ASSERT_EQ(Run({"SelNone", "Gripouplen => nothing", "pick P4/cv:1,1", "Enter", "Esc"}), 0) << Output();
}

TEST_F(GripNormalMoveTest, RefusedPicksChangeNothing) {
  const int before = LiveCount();
  const struct {
    const char* command;
    const char* pick;
    const char* message;
  } cases[] = {
      {"Gripouplen", "pick P4/cv:1,1 P5/cv:1,1", "Error!!! Control points of plural object were selected.!!!"},
      {"Skashoveis", "pick P5/cv:0,0 P4/cv:0,0", "Error!!! Control points of plural object were selected.!!!"},
      {"Skashoveis", "pick BOX/grip:0", "Error!!! Non-surface control points were selected.\n"},
      {"Gripouplen", "pick BOX/grip:0 BOX/grip:3", "Error!!! Non-surface control points were selected.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.pick);
    Host().ClearOutput();
    ASSERT_EQ(Run({"SelNone", std::string(c.command) + " => failure", c.pick, "Enter"}), 0) << Output();
    EXPECT_TRUE(Contains(c.message)) << Output();
    EXPECT_FALSE(Contains("Moving distance")) << "no distance prompt after a refused pick";
    EXPECT_EQ(LiveCount(), before);
    EXPECT_EQ(Doc().UndoRecordCount(), 0);
  }
  // Escape at the grip prompt: failure.
  ASSERT_EQ(Run({"Skashoveis => failure", "Esc"}), 0) << Output();
}

TEST_F(GripNormalMoveTest, MeanNormalOfGripsOnOppositeSidesIsZeroAndNothingMoves) {
  // A flat strip bent back over itself: its first and last control points
  // face opposite ways.
  ON_NurbsSurface fold(3, false, 2, 2, 4, 2);
  fold.m_knot[0] = {0, 1, 2, 3};
  fold.m_knot[1] = {0, 1};
  const ON_3dPoint row[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 2; j++) fold.SetCV(i, j, row[i] + ON_3dVector(0, j, 0));
  gfx::AddSurface(Doc(), "FOLD", fold);
  ASSERT_EQ(Run({"PointsOn FOLD", "Skashoveis", "pick FOLD/cv:0,0 FOLD/cv:3,0", "Enter", "2"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(ControlPoint(Named("FOLD"), 0, 0), ON_3dPoint(0, 0, 0));
  EXPECT_EQ(ControlPoint(Named("FOLD"), 3, 0), ON_3dPoint(0, 0, 1));

  // Seen: on a torus the normals at control points (0, 0) and (6, 0), half
  // a turn apart round the axis, cancel only to round-off, and both grips
  // moved the full distance along that round-off's direction.
  gfx::AddSurface(Doc(), "RING", rfx::Ring());
  const ON_3dPoint p0 = ControlPoint(Named("RING"), 0, 0), p6 = ControlPoint(Named("RING"), 6, 0);
  ASSERT_EQ(Run({"SelNone", "PointsOn RING", "Skashoveis", "pick RING/cv:0,0 RING/cv:6,0", "Enter", "2"}), 0)
      << Output();
  EXPECT_EQ(ControlPoint(Named("RING"), 0, 0), p0);
  EXPECT_EQ(ControlPoint(Named("RING"), 6, 0), p6);
}

TEST_F(GripNormalMoveTest, GranathFollowsTheReferenceAndAlwaysUnlocksIt) {
  ASSERT_EQ(Run({"Granath", "pick FACEDOWN", "pick P4/cv:1,1", "Enter", "2"}), 0) << Output();
  EXPECT_DOUBLE_EQ(Z(1, 1), -2.0);
  EXPECT_FALSE(Named("FACEDOWN")->IsLocked());
  // Escape at the grip prompt: cancel, unlocked.
  ASSERT_EQ(Run({"SelNone", "Granath => cancel", "pick FACEDOWN", "Esc"}), 0) << Output();
  EXPECT_FALSE(Named("FACEDOWN")->IsLocked());
  // Malformed input at the grip prompt stops the script: still unlocked.
  EXPECT_NE(Run({"SelNone", "Granath", "pick FACEDOWN", "pick P4/cv:9,9"}), 0);
  EXPECT_FALSE(Named("FACEDOWN")->IsLocked());
  // The reference's own grips cannot be picked while it is locked.
  ASSERT_EQ(Run({"PointsOn FACEDOWN", "SelNone", "Granath => cancel", "pick FACEDOWN", "pick FACEDOWN/cv:0,0",
                 "Esc"}),
            0)
      << Output();
  EXPECT_TRUE(Contains("its object is locked"));
  EXPECT_FALSE(Named("FACEDOWN")->IsLocked());
}

TEST_F(GripNormalMoveTest, GranathMovesPolysurfaceGripsAlongItsReference) {
  // The vertices move along the reference; a polysurface cannot be rebuilt
  // from moved vertices, so it stays as it was with the message.
  ASSERT_EQ(Run({"Granath", "pick FACEDOWN", "pick BOX/grip:0", "Enter", "1"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Contains("Failed to make surface.\n"));
  EXPECT_EQ(ON_Brep::Cast(Named("BOX")->Geometry())->FaceCount(), 6);
}

TEST_F(GripNormalMoveTest, HelpKeyAndJapanesePrompts) {
  ASSERT_EQ(Run({"Gripouplen => failure", "h", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"Granath => failure", "H", "Esc"}), 0) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), 2u);
  EXPECT_NE(Host().Launcher().m_launched[0].find("Halvik'sEditPoints/Halvik'sEditCurvePoints.htm#Gripouplen_command"),
            std::string::npos);
  EXPECT_NE(Host().Launcher().m_launched[1].find("#Granath_command"), std::string::npos);
  // Granath's grip prompt takes no text: "h" there is no help.
  ASSERT_EQ(Run({"Granath => cancel", "pick FACEDOWN", "h", "Esc"}), 0) << Output();
  EXPECT_EQ(Host().Launcher().m_launched.size(), 2u);

  Host().ClearOutput();
  ASSERT_EQ(Run({"Language 1041", "Skashoveis => failure", "pick P4/cv:0,0 P5/cv:0,0", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains("移動させるコントロールポイントを選択。コマンドヘルプは'H'キー。"));
  EXPECT_TRUE(Contains("Error!!! ２つ以上のオブジェクトのコントロールポイントが選ばれています!!!"));
  ASSERT_EQ(Run({"Granath", "pick FACEDOWN", "pick P4/cv:0,0", "Enter", "0", "Esc"}), 0) << Output();
  EXPECT_TRUE(Contains("リファレンスとなるサーフェスを選択。コマンドヘルプは'H'キー。"));
  EXPECT_TRUE(Contains("CPlan上の適当なところをクリック、数値入力する場合は移動距離を入力してEnterキーを押してください"));
  EXPECT_TRUE(Contains("マウスを移動してクリック、数値入力する場合は移動距離を入力してEnterキーを押してください"));
}

}  // namespace
