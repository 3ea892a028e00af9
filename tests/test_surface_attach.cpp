// Stiazox and Toupouplirk (surface control points onto a surface or
// polysurface) and Plainoubos (curves onto a surface or polysurface).
#include <memory>

#include "attach_fixtures.h"
#include "grip_fixtures.h"
#include "support.h"

namespace {

using gfx::ControlPoint;
using jtest::HostTest;

using afx::AllCvs;
using afx::EscapeAtPoll;
using afx::ExpectAllAt;
using afx::Report;

class SurfaceAttachTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    gfx::AddSurface(Doc(), "P4", gfx::P4());
    gfx::AddSurface(Doc(), "P4C", gfx::P4());
    AddPlane("PLANE1", ON_Plane(ON_3dPoint(0, 0, 1), ON_3dVector(0, 0, 1)), {-20, 20}, {-20, 20});
    AddPlane("PLANE150", ON_Plane(ON_3dPoint(0, 0, 150), ON_3dVector(0, 0, 1)), {-20, 20}, {-20, 20});
    std::unique_ptr<ON_Brep> box(gfx::Box());
    gfx::AddNamed(Doc(), "BOX", *box);
    AddPlane("TOP", ON_Plane(ON_3dPoint(0, 0, 6), ON_3dVector(0, 0, 1)), {-1, 1}, {-1, 1});
    ON_NurbsCurve c4(3, false, 4, 4);
    c4.m_knot = {0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 4; i++) c4.SetCV(i, ON_3dPoint(i, 0, 0));
    gfx::AddNamed(Doc(), "C4", c4);
    AddLine("SEG", ON_3dPoint(2, -0.5, 5), ON_3dPoint(2, 0.5, 5));
  }
  bool Has(const std::string& text) const { return Output().find(text) != std::string::npos; }
};

// ------------------------------------------------------------ surfaces

TEST_F(SurfaceAttachTest, BothMembersLayTheSurfaceOntoTheReferenceInOneUndo) {
  for (const char* command : {"Stiazox", "Toupouplirk"}) {
    SCOPED_TRACE(command);
    Host().ClearOutput();
    const ON_UUID id = Named("P4")->Id();
    ASSERT_EQ(Run({"PointsOn P4", command, AllCvs("P4"), "Enter", "pick PLANE1"}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_TRUE(Has(Report(0, "1.000000") + Report(1, "0.000000"))) << Output();
    EXPECT_EQ(jtest::CountOf(Output(), "Calculating..."), 2);
    EXPECT_EQ(Named("P4")->Id(), id);
    ExpectAllAt(Named("P4"), 1);
    EXPECT_TRUE(Named("P4")->GripsOn());
    ASSERT_EQ(Run({"Undo"}), 0) << Output();
    ExpectAllAt(Named("P4"), 0);
  }
}

TEST_F(SurfaceAttachTest, TheCrossingNearestTheControlPointCounts) {
  // The normal line of a small plane under BOX meets its top (first along
  // the line) and its bottom (nearest the control points): the plane goes to
  // the bottom.
  AddPlane("SQ", ON_Plane(ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1)), {-0.5, 0.5}, {-0.5, 0.5});
  ASSERT_EQ(Run({"PointsOn SQ", "Stiazox", "pick SQ/grip:0 SQ/grip:1 SQ/grip:2 SQ/grip:3", "Enter", "pick BOX"}), 0)
      << Output();
  EXPECT_TRUE(Has(Report(0, "4.000000") + Report(1, "0.000000"))) << Output();
  ON_BoundingBox box = Named("SQ")->BoundingBox();
  EXPECT_NEAR(box.m_min.z, 4, 1e-9);
  EXPECT_NEAR(box.m_max.z, 4, 1e-9);
}

TEST_F(SurfaceAttachTest, AToupouplirkTurnOnADomeMovesEachPointAlongItsFootNormal) {
  // The inner control points of DOME pulled towards a ball of radius 10 about
  // (2, 2, 14) (bottom at z 4). Escape before turn 2 keeps the candidate
  // turn 0 built (turn 1 measured and accepted it), so each control point G
  // ends at G + Q - B: B the dome's point nearest G by the engine's own
  // search, Q the crossing of B + s n (n the normal at B) with the ball
  // nearest G: |B - c + s n|^2 = r^2 gives s = -(n.w) +- sqrt((n.w)^2 - w.w + r^2),
  // w = B - c. The edge control points stay.
  gfx::AddSurface(Doc(), "DOME", afx::Dome());
  AddSphere("BALL", ON_3dPoint(2, 2, 14), 10);
  auto arm = EscapeAtPoll(3);
  ASSERT_EQ(Run({"EscapeAtPoll", "PointsOn DOME", "Toupouplirk", afx::InnerCvs("DOME", 5), "Enter", "pick BALL"}), 0)
      << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "Calculating..."), 2) << Output();
  EXPECT_TRUE(Has("Command was canceled. \n")) << Output();
  const ON_3dPoint c(2, 2, 14);
  afx::ExpectDomeTurn(Named("DOME"), [&](const ON_3dPoint& G, const ON_3dPoint& B, const ON_3dVector& n) {
    const ON_3dVector w = B - c;
    const double h = n * w, root = std::sqrt(h * h - w * w + 100.0);  // r^2 = 100
    const ON_3dPoint Q1 = B + (-h + root) * n, Q2 = B + (-h - root) * n;
    return (Q1.DistanceTo(G) < Q2.DistanceTo(G) ? Q1 : Q2) - B;
  });
}

TEST_F(SurfaceAttachTest, NothingToDoOrNothingMetLeavesTheSurfaceAndFails) {
  // A plane 150 away is out of the normal lines' reach (100): no grip moves,
  // their distance is the turn's figure and a line says they all stayed.
  struct Case {
    const char* reference;
    const char* report;
    bool stayed;
  };
  for (const Case& c : {Case{"P4C", "0.000000", false}, Case{"PLANE150", "150.000000", true}}) {
    const char* reference = c.reference;
    SCOPED_TRACE(reference);
    Host().ClearOutput();
    const CRhinoObject* before = Named("P4");
    ASSERT_EQ(Run({"SelNone", "PointsOn P4", "Stiazox => failure", AllCvs("P4"), "Enter",
                   std::string("pick ") + reference}),
              0)
        << Output();
    EXPECT_TRUE(Has(Report(0, c.report))) << Output();
    EXPECT_EQ(Has("Control points that found nothing to attach to and stayed where they were: 16\n"), c.stayed)
        << Output();
    EXPECT_EQ(jtest::CountOf(Output(), "Calculating..."), 1);
    EXPECT_EQ(Named("P4"), before);
    ExpectAllAt(before, 0);
  }
}

TEST_F(SurfaceAttachTest, ATrimmedSurfaceThatCannotBeRebuiltStays) {
  // A triangle trims its plane: the moved control points cannot make it again.
  std::unique_ptr<ON_Brep> tri(
      RhinoCreate1FaceBrepFromPoints(ON_3dPoint(0, 0, 0), ON_3dPoint(4, 0, 0), ON_3dPoint(0, 4, 0)));
  gfx::AddNamed(Doc(), "TRI", *tri);
  const CRhinoObject* before = Named("TRI");
  ASSERT_EQ(Run({"PointsOn TRI", "Stiazox => failure", "pick TRI/grip:0 TRI/grip:1 TRI/grip:2 TRI/grip:3", "Enter",
                 "pick PLANE1"}),
            0)
      << Output();
  EXPECT_TRUE(Has(Report(0, "1.000000") + "Failed to make surface.\n")) << Output();
  EXPECT_EQ(Named("TRI"), before);
  ON_BoundingBox box = before->BoundingBox();
  EXPECT_EQ(box.m_max.z, 0.0);
}

TEST_F(SurfaceAttachTest, RefusedPicksChangeNothing) {
  struct Case {
    const char* grips;
    const char* message;
  };
  const Case cases[] = {
      {"pick P4/cv:0,0 P4C/cv:1,1", "Error!!! Control points of plural object were selected.!!!"},
      // A polysurface's control points have no surface to work on.
      {"pick BOX/grip:0", "Error!!! Non-surface control points were selected.\n"},
      {"pick BOX/grip:0 P4/cv:0,0", "Error!!! Control points of plural object were selected.!!!"},
  };
  ASSERT_EQ(Run({"PointsOn P4 P4C BOX"}), 0) << Output();
  const CRhinoObject* box = Named("BOX");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grips);
    Host().ClearOutput();
    ASSERT_EQ(Run({"SelNone", "Toupouplirk => failure", c.grips, "Enter"}), 0) << Output();
    EXPECT_TRUE(Has(c.message)) << Output();
    EXPECT_FALSE(Has("Select surface or polysurface to attach to"));
    EXPECT_EQ(Named("BOX"), box);
  }
  // No reference: failure, nothing changed.
  const CRhinoObject* p4 = Named("P4");
  ASSERT_EQ(Run({"SelNone", "Stiazox => failure", "pick P4/cv:0,0", "Enter", "Esc"}), 0) << Output();
  EXPECT_EQ(Named("P4"), p4);
}

TEST_F(SurfaceAttachTest, TheReferenceMustBePickedAfresh) {
  // PLANE1 selected before the command is neither taken at once nor
  // pickable; once unselected it can be picked.
  ASSERT_EQ(Run({"PointsOn P4", "Select PLANE1 P4/cv:0,0", "Stiazox => failure", "pick PLANE1", "Esc"}), 0)
      << Output();
  EXPECT_TRUE(Has("\"PLANE1\" is already selected and cannot be picked again.")) << Output();
  EXPECT_FALSE(Has("Calculating"));
  EXPECT_EQ(ControlPoint(Named("P4"), 0, 0).z, 0.0);
  ASSERT_EQ(Run({"SelNone", "Select P4/cv:0,0", "Stiazox", "pick PLANE1"}), 0) << Output();
  EXPECT_NEAR(ControlPoint(Named("P4"), 0, 0).z, 1.0, 1e-9);
}

TEST_F(SurfaceAttachTest, EscapeBetweenTurnsKeepsTheSurface) {
  const CRhinoObject* p4 = Named("P4");
  // Escape at the first poll: no turn at all.
  ASSERT_EQ(Run({"PointsOn P4", "Stiazox", AllCvs("P4"), "Enter", "pick PLANE1", "key Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_FALSE(Has("Calculating"));
  EXPECT_TRUE(Has("Command was canceled. \n"));
  EXPECT_EQ(Named("P4"), p4);

  // At the second: turn 0 reported, its moves dropped, the grips back.
  Host().ClearOutput();
  auto arm = EscapeAtPoll(2);
  ASSERT_EQ(Run({"EscapeAtPoll", "SelNone", "Toupouplirk", AllCvs("P4"), "Enter", "pick PLANE1"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Has(Report(0, "1.000000") + "Command was canceled. \n")) << Output();
  EXPECT_EQ(Named("P4"), p4);
  ExpectAllAt(p4, 0);
  ON_SimpleArray<CRhinoGripObject*> grips;
  p4->GetGrips(grips);
  for (CRhinoGripObject* g : grips) EXPECT_EQ(g->Point().point.z, 0.0);
}

TEST_F(SurfaceAttachTest, HelpKeyAndJapaneseTexts) {
  ASSERT_EQ(Run({"Stiazox => failure", "h", "Esc", "Toupouplirk => failure", "H", "Esc"}), 0) << Output();
  const auto& launched = Host().Launcher().m_launched;
  ASSERT_EQ(launched.size(), 2u);
  EXPECT_NE(launched[0].find("#Stiazox_command"), std::string::npos);
  EXPECT_NE(launched[1].find("#Toupouplirk_command"), std::string::npos);

  Host().ClearOutput();
  ASSERT_EQ(Run({"Language 1041", "PointsOn P4", "Stiazox", AllCvs("P4"), "Enter", "pick PLANE1"}), 0) << Output();
  EXPECT_TRUE(Has("アタッチさせる部分のコントロールポイントを選択。コマンドヘルプは'H'キー。"));
  EXPECT_TRUE(Has("リファレンスとなるサーフェス、または、ポリサーフェスを選択"));
  EXPECT_TRUE(Has("計算しています。0ターン。現在の最大誤差1.000000 途中キャンセルは、Escape Key\n"
                  "計算しています。1ターン。現在の最大誤差0.000000 途中キャンセルは、Escape Key\n"))
      << Output();
  Host().ClearOutput();
  ASSERT_EQ(Run({"PointsOn P4C BOX", "Toupouplirk => failure", "pick BOX/grip:0", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("Error!!! サーフェス以外のコントロールポイントが選ばれています。\n")) << Output();
}

// ------------------------------------------------------------ curves

TEST_F(SurfaceAttachTest, PlainoubosPullsEachCurveOnItsOwn) {
  ON_NurbsCurve far(3, false, 4, 4);
  far.m_knot = {0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 4; i++) far.SetCV(i, ON_3dPoint(i, 5, -2));
  gfx::AddNamed(Doc(), "C4B", far);
  const ON_UUID id = Named("C4")->Id();
  ASSERT_EQ(Run({"Plainoubos", "pick C4 C4B", "Enter", "pick PLANE1"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Has(Report(0, "1.000000", false) + Report(1, "0.000000", false) + Report(0, "3.000000", false) +
                  Report(1, "0.000000", false)))
      << Output();
  EXPECT_EQ(Named("C4")->Id(), id);
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(ControlPoint(Named("C4"), i).z, 1, 1e-9);
    EXPECT_NEAR(ControlPoint(Named("C4"), i).x, i, 1e-9);
    EXPECT_NEAR(ControlPoint(Named("C4B"), i).z, 1, 1e-9);
  }
  EXPECT_FALSE(Named("C4")->GripsOn());  // its points were not shown before

  // Already on the reference: one report, the curve stays.
  Host().ClearOutput();
  const CRhinoObject* c4 = Named("C4");
  ASSERT_EQ(Run({"SelNone", "Plainoubos", "pick C4", "Enter", "pick PLANE1"}), 0) << Output();
  EXPECT_TRUE(Has(Report(0, "0.000000", false))) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "Calculating..."), 1);
  EXPECT_EQ(Named("C4"), c4);
}

TEST_F(SurfaceAttachTest, PlainoubosFollowsFacesEdgesAndTheSelectionToggle) {
  // The face of BOX on top, for the SurfaceOnly pick of one face.
  const ON_Brep* box = ON_Brep::Cast(Named("BOX")->Geometry());
  int top = -1;
  for (int f = 0; f < box->FaceCount(); f++) {
    ON_BoundingBox b;
    box->Face(f)->GetBoundingBox(b);
    if (b.m_min.z > 5.9) top = f;
  }
  ASSERT_GE(top, 0);
  struct Case {
    std::vector<std::string> reference;
    const char* first;    // deviation of turn 0
    double x, z;          // where SEG ends
  };
  const Case cases[] = {
      // The whole box: its side x = 1 is nearest.
      {{"Selection=PolysurfaceEnable", "pick BOX"}, "1.000000", 1, 5},
      {{"Selection", "pick BOX"}, "1.000000", 1, 5},
      // The square alone: its edge x = 1 is nearest.
      {{"pick TOP"}, "1.414214", 1, 6},
      // The box's top face alone: the rest of the box does not count.
      {{"pick BOX/face:" + std::to_string(top)}, "1.414214", 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference.front());
    Host().ClearOutput();
    std::vector<std::string> script = {"SelNone", "Plainoubos", "pick SEG", "Enter"};
    script.insert(script.end(), c.reference.begin(), c.reference.end());
    ASSERT_EQ(Run(script), 0) << Output();
    EXPECT_TRUE(Has(Report(0, c.first, false) + Report(1, "0.000000", false))) << Output();
    const ON_Curve* seg = ON_Curve::Cast(Named("SEG")->Geometry());
    ASSERT_NE(seg, nullptr);
    EXPECT_LT(seg->PointAtStart().DistanceTo(ON_3dPoint(c.x, -0.5, c.z)), 1e-6);
    EXPECT_LT(seg->PointAtEnd().DistanceTo(ON_3dPoint(c.x, 0.5, c.z)), 1e-6);
    ASSERT_EQ(Run({"Undo"}), 0);
    EXPECT_EQ(ON_Curve::Cast(Named("SEG")->Geometry())->PointAtStart(), ON_3dPoint(2, -0.5, 5));
  }
}

TEST_F(SurfaceAttachTest, PlainoubosCanBeStoppedAndRefusesEdges) {
  // Escape at the second poll: the curve stays.
  const CRhinoObject* c4 = Named("C4");
  auto arm = EscapeAtPoll(2);
  ASSERT_EQ(Run({"EscapeAtPoll", "Plainoubos", "pick C4", "Enter", "pick PLANE1"}), 0) << Output();
  EXPECT_TRUE(Has(Report(0, "1.000000", false) + "Command was canceled. \n")) << Output();
  EXPECT_EQ(Named("C4"), c4);
  EXPECT_EQ(ControlPoint(c4, 1).z, 0.0);

  // A surface edge is not a curve here; nothing picked is a failure.
  Host().ClearOutput();
  ASSERT_EQ(Run({"Plainoubos => failure", "pick BOX/edge:0", "Esc"}), 0) << Output();
  EXPECT_FALSE(Has("Select surface or polysurface to attach to"));
  // No reference: failure.
  ASSERT_EQ(Run({"Plainoubos => failure", "pick C4", "Enter", "Esc"}), 0) << Output();
  EXPECT_EQ(Named("C4"), c4);
}

TEST_F(SurfaceAttachTest, PlainoubosHelpKeyAndJapaneseTexts) {
  ASSERT_EQ(Run({"Plainoubos => failure", "h", "Esc"}), 0) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
  EXPECT_NE(Host().Launcher().m_launched[0].find("#Plainoubos_command"), std::string::npos);

  Host().ClearOutput();
  ASSERT_EQ(Run({"Language 1041", "Plainoubos", "pick C4", "Enter", "Selection", "pick BOX"}), 0) << Output();
  EXPECT_TRUE(Has("アタッチする曲線を選択。コマンドヘルプは'H'キー。"));
  EXPECT_TRUE(Has("リファレンスとなるサーフェス、または、ポリサーフェスを選択"));
  EXPECT_TRUE(Has("ベースとなるオブジェクト=限定したサーフェスを選択"));
  EXPECT_TRUE(Has("リファレンスとなるサーフェス、またはポリサーフェスを選択"));
  EXPECT_TRUE(Has("ベースとなるオブジェクト=ポリサーフェスも選択"));
  EXPECT_TRUE(Has("計算しています。0ターン。現在の最大誤差"));
}

}  // namespace
