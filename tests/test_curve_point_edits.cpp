// Control-point edits of curves: Chiaploult and Rodrix (points dragged over
// a base or a mesh, or deleted), Zeilitrum, Nipleigrond and Beitam (swaps),
// Noubailand and Shegeirk (selection by distance from the ends) and
// Nudriand (curves pulled onto a mesh), and the grips' delete operation.
#include <memory>
#include <string>
#include <vector>

#include "attach_fixtures.h"
#include "grip_fixtures.h"
#include "support.h"

namespace {

using gfx::ControlPoint;
using jtest::CountOf;
using jtest::HostTest;

// A clamped cubic through control points (x0 + i, y, z), i = 0 .. n-1.
ON_NurbsCurve Cubic(int n, double y, double z = 0.0, double x0 = 0.0) {
  ON_NurbsCurve c(3, false, 4, n);
  for (int k = 0; k < n + 2; k++) c.m_knot[(size_t)k] = std::min(std::max(k - 2, 0), n - 3);
  for (int i = 0; i < n; i++) c.SetCV(i, ON_3dPoint(x0 + i, y, z));
  return c;
}

int CVCount(const CRhinoObject* o) {
  const CRhinoCurveObject* co = dynamic_cast<const CRhinoCurveObject*>(o);
  ON_NurbsCurve nc;
  return co && co->Curve() && co->Curve()->GetNurbForm(nc) ? nc.CVCount() : -1;
}

class CurvePointEditTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    AddPlane("BASE", ON_Plane::World_xy, {-10, 10}, {-10, 10});
    gfx::AddNamed(Doc(), "CA", Cubic(5, 0));
    gfx::AddNamed(Doc(), "CB", Cubic(5, 2));
    gfx::AddNamed(Doc(), "C4", Cubic(4, 4));
    gfx::AddSurface(Doc(), "P4", gfx::P4());
  }
  bool Has(const std::string& text) const { return Output().find(text) != std::string::npos; }
  std::vector<CRhinoGripObject*> Selected() { return RhinoSelectedGrips(Doc()); }
};

// ------------------------------------------------------------ delete operation

TEST_F(CurvePointEditTest, DeletedGripsLeaveACurveOfTheSameDegreeOverTheOldDomain) {
  // CA: 5 points, knots 0 0 0 1 2 2 2. Without points 1 and 3 nothing is
  // left of order 4; without point 1 the rest keep their order, and the
  // 4 points make one span over [0, 2]: knots 0 0 0 2 2 2.
  CRhinoObject* ca = Named("CA");
  ca->EnableGrips(true);
  ON_SimpleArray<int> two;
  two.Append(1);
  two.Append(3);
  EXPECT_EQ(ca->m_grips->NewObjectWithoutGrips(two), nullptr);
  ON_SimpleArray<int> one;
  one.Append(1);
  one.Append(1);   // repeats count once
  one.Append(99);  // out of range: ignored
  std::unique_ptr<CRhinoObject> out(ca->m_grips->NewObjectWithoutGrips(one));
  ASSERT_TRUE(out);
  ON_NurbsCurve nc;
  ASSERT_TRUE(dynamic_cast<CRhinoCurveObject*>(out.get())->Curve()->GetNurbForm(nc));
  EXPECT_EQ(nc.Order(), 4);
  ASSERT_EQ(nc.CVCount(), 4);
  EXPECT_EQ(nc.m_knot, (std::vector<double>{0, 0, 0, 2, 2, 2}));
  const double xs[4] = {0, 2, 3, 4};
  for (int i = 0; i < 4; i++) {
    ON_3dPoint p;
    nc.GetCV(i, p);
    EXPECT_EQ(p, ON_3dPoint(xs[i], 0, 0)) << i;
  }
  // A periodic cubic of 6 distinct points loses one: 5 distinct points,
  // 8 control points, knots one period (6 / 5) apart over [0, 6].
  ON_NurbsCurve ring;
  std::vector<ON_3dPoint> pts;
  for (int k = 0; k < 6; k++) pts.push_back(ON_3dPoint(std::cos(k * ON_PI / 3), std::sin(k * ON_PI / 3), 0));
  ASSERT_TRUE(ring.CreatePeriodicUniformNurbs(3, 4, 6, pts.data()));
  CRhinoObject* r = gfx::AddNamed(Doc(), "RING", ring);
  r->EnableGrips(true);
  ASSERT_EQ(r->m_grips->GripCount(), 6);
  ON_SimpleArray<int> first;
  first.Append(0);
  std::unique_ptr<CRhinoObject> five(r->m_grips->NewObjectWithoutGrips(first));
  ASSERT_TRUE(five);
  const ON_Curve* c5 = dynamic_cast<CRhinoCurveObject*>(five.get())->Curve();
  ASSERT_TRUE(c5->GetNurbForm(nc));
  EXPECT_EQ(nc.CVCount(), 8);
  EXPECT_TRUE(c5->IsPeriodic());
  EXPECT_NEAR(nc.Domain()[0], 0.0, 1e-12);
  EXPECT_NEAR(nc.Domain()[1], 6.0, 1e-12);
  EXPECT_NEAR(nc.m_knot[3] - nc.m_knot[2], 1.2, 1e-12);
  // Surfaces do not take it.
  CRhinoObject* p4 = Named("P4");
  p4->EnableGrips(true);
  EXPECT_EQ(p4->m_grips->NewObjectWithoutGrips(first), nullptr);
}

// ------------------------------------------------------------ Chiaploult, Rodrix

TEST_F(CurvePointEditTest, ChiaploultMovesThePickedPointsOfTwoCurvesByTheFirstOnesOffset) {
  // B = CA's point 1 (1, 0, 0); the click (3, 4, 0): every picked point
  // moves by (2, 4, 0).
  const CRhinoObject* ca = Named("CA");
  ASSERT_EQ(Run({"PointsOn CA CB", "Chiaploult", "pick BASE", "pick CA/cv:1 CB/cv:0 CB/cv:1", "Enter", "3,4,0",
                 "Enter"}),
            0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  ASSERT_NE(Named("CA"), ca);  // a new object
  EXPECT_TRUE(Named("CA")->GripsOn() && Named("CB")->GripsOn());
  EXPECT_EQ(ControlPoint(Named("CA"), 1), ON_3dPoint(3, 4, 0));
  EXPECT_EQ(ControlPoint(Named("CA"), 2), ON_3dPoint(2, 0, 0));
  EXPECT_EQ(ControlPoint(Named("CB"), 0), ON_3dPoint(2, 6, 0));
  EXPECT_EQ(ControlPoint(Named("CB"), 1), ON_3dPoint(3, 6, 0));
  EXPECT_EQ(ControlPoint(Named("CB"), 4), ON_3dPoint(4, 2, 0));
  EXPECT_TRUE(ca->IsDeleted());
  // The preview drew the line from B and both edited curves.
  Host().ClearOutput();
  ASSERT_EQ(Run({"Chiaploult", "pick BASE", "pick CA/cv:0", "Enter", "cursor 0,1,7", "Escape", "Enter"}), 0)
      << Output();
  ASSERT_FALSE(Frames().empty());
  int curves = 0, lines = 0;
  for (const CRhinoDrawRecord& rec : Frames().back().records) {
    curves += rec.kind == CRhinoDrawRecord::Curve;
    lines += rec.kind == CRhinoDrawRecord::Line;
  }
  EXPECT_EQ(curves, 1);
  EXPECT_EQ(lines, 1);
  // Escape at the point prompt: the grip prompt again, the curve as it was.
  EXPECT_EQ(ControlPoint(Named("CA"), 0), ON_3dPoint(0, 0, 0));
  EXPECT_TRUE(Named("CA")->GripsOn());
}

TEST_F(CurvePointEditTest, ChiaploultDeletesPointsOfEachCurveAndKeepsACurveThatWouldBeLost) {
  ASSERT_EQ(Run({"PointsOn CA CB C4", "Chiaploult", "pick BASE", "pick CA/cv:1 CB/cv:3", "Enter", "d",
                 "pick C4/cv:0 C4/cv:1", "Enter", "D", "Enter"}),
            0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  ASSERT_EQ(CVCount(Named("CA")), 4);
  EXPECT_EQ(ControlPoint(Named("CA"), 1), ON_3dPoint(2, 0, 0));
  ASSERT_EQ(CVCount(Named("CB")), 4);
  EXPECT_EQ(ControlPoint(Named("CB"), 3), ON_3dPoint(4, 2, 0));
  // Two of the four points of a cubic: no curve of order 4 is left.
  EXPECT_EQ(CVCount(Named("C4")), 4);
  EXPECT_EQ(CountOf(Output(), "The control points left make no curve: the curve stays as it was.\n"), 1);
  // "x" only redraws.
  const CRhinoObject* ca = Named("CA");
  ASSERT_EQ(Run({"Chiaploult", "pick BASE", "pick CA/cv:0", "Enter", "x", "Enter"}), 0) << Output();
  EXPECT_EQ(Named("CA"), ca);
  EXPECT_EQ(CVCount(ca), 4);
}

TEST_F(CurvePointEditTest, ChiaploultDeletesPointsOfMoreThanAHundredCurvesInOnePass) {
  // The bookkeeping holds one list per curve, however many there are.
  std::string picks = "pick";
  for (int k = 0; k < 101; k++) {
    const std::string name = "K" + std::to_string(k);
    gfx::AddNamed(Doc(), name.c_str(), Cubic(5, 10 + k));
    Named(name.c_str())->EnableGrips(true);
    picks += " " + name + "/cv:0";
  }
  ASSERT_EQ(Run({"Chiaploult", "pick BASE", picks.c_str(), "Enter", "d", "Enter"}), 0) << Output();
  for (int k = 0; k < 101; k++) {
    SCOPED_TRACE(k);
    const CRhinoObject* o = Named(("K" + std::to_string(k)).c_str());
    ASSERT_EQ(CVCount(o), 4);
    EXPECT_EQ(ControlPoint(o, 0), ON_3dPoint(1, 10 + k, 0));
  }
}

TEST_F(CurvePointEditTest, ChiaploultBasePromptTogglesItsFilterAndHelpAndRefusesOtherOwners) {
  ASSERT_EQ(Run({"Chiaploult", "x", "pick BASE", "Enter"}), 0) << Output();
  EXPECT_EQ(Host().Launcher().m_launched.size(), 1u);  // any text opens help with SurfaceOnly on
  ASSERT_EQ(Run({"Chiaploult", "Selection", "x", "h", "pick BASE", "Enter"}), 0) << Output();
  EXPECT_EQ(Host().Launcher().m_launched.size(), 2u);  // only "h" with it off
  ASSERT_EQ(Run({"Chiaploult => failure", "Escape"}), 0) << Output();
  ASSERT_EQ(Run({"PointsOn P4", "Chiaploult => failure", "pick BASE", "pick P4/cv:1,1", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("Error!!!Non-curve control points are selected.\n")) << Output();
  ASSERT_EQ(Run({"Language 1041", "Chiaploult => failure", "Escape"}), 0) << Output();
  EXPECT_TRUE(Has("リファレンスとなるサーフェス、または、ポリサーフェスを選択。コマンドヘルプは'H'キー。")) << Output();
}

TEST_F(CurvePointEditTest, RodrixKeepsTheClickOnTheMesh) {
  gfx::AddNamed(Doc(), "MESH", afx::PlaneMesh(-10, 10, 0));
  // The click (3, 4, 5) lands on the mesh at (3, 4, 0): offset (2, 4, 0) from CA's point 1.
  ASSERT_EQ(Run({"PointsOn CA CB", "Rodrix", "pick MESH", "pick CA/cv:1 CB/cv:0", "Enter", "3,4,5", "pick CB/cv:4",
                 "Enter", "d", "Enter"}),
            0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(ControlPoint(Named("CA"), 1), ON_3dPoint(3, 4, 0));
  EXPECT_EQ(ControlPoint(Named("CB"), 0), ON_3dPoint(2, 6, 0));
  EXPECT_EQ(CVCount(Named("CB")), 4);
  ASSERT_EQ(Run({"Rodrix => failure", "pick BASE", "Escape"}), 0) << Output();  // not a mesh: refused, then Escape
  ASSERT_EQ(Run({"Rodrix => failure", "h", "Escape"}), 0) << Output();
  EXPECT_EQ(Host().Launcher().m_launched.size(), 1u);
}

// ------------------------------------------------------------ swaps

TEST_F(CurvePointEditTest, ZeilitrumAndNipleigrondExchangePointsInPickingOrder) {
  const ON_UUID id = Named("CA")->Id();
  ASSERT_EQ(Run({"PointsOn CA CB", "Zeilitrum", "pick CA/cv:1 CA/cv:3"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(Named("CA")->Id(), id);  // replaced in place
  EXPECT_EQ(ControlPoint(Named("CA"), 1), ON_3dPoint(3, 0, 0));
  EXPECT_EQ(ControlPoint(Named("CA"), 3), ON_3dPoint(1, 0, 0));

  // Sets of 3 and 2: nothing moves.
  ASSERT_EQ(Run({"SelNone", "Nipleigrond => failure", "pick CB/cv:0 CB/cv:1 CB/cv:2", "Enter", "pick CB/cv:3 CB/cv:4",
                 "Enter"}),
            0)
      << Output();
  EXPECT_TRUE(Has("Number of first set and number of second set must be same number.")) << Output();
  for (int i = 0; i < 5; i++) EXPECT_EQ(ControlPoint(Named("CB"), i), ON_3dPoint(i, 2, 0));

  // a, b then c, d: a with c, b with d.
  ASSERT_EQ(Run({"SelNone", "Nipleigrond", "pick CB/cv:0 CB/cv:1", "Enter", "pick CB/cv:4 CB/cv:3", "Enter"}), 0)
      << Output();
  EXPECT_EQ(ControlPoint(Named("CB"), 0), ON_3dPoint(4, 2, 0));
  EXPECT_EQ(ControlPoint(Named("CB"), 1), ON_3dPoint(3, 2, 0));
  EXPECT_EQ(ControlPoint(Named("CB"), 4), ON_3dPoint(0, 2, 0));
}

TEST_F(CurvePointEditTest, NipleigrondRebuildsEveryOwner) {
  // Three curves: CA0 <-> C4's point 0 and CB0 <-> CA4; the third owner
  // (C4, first seen in the second set) is written too.
  ASSERT_EQ(Run({"PointsOn CA CB C4", "Nipleigrond", "pick CA/cv:0 CB/cv:0", "Enter", "pick C4/cv:0 CA/cv:4",
                 "Enter"}),
            0)
      << Output();
  EXPECT_EQ(ControlPoint(Named("CA"), 0), ON_3dPoint(0, 4, 0));
  EXPECT_EQ(ControlPoint(Named("CA"), 4), ON_3dPoint(0, 2, 0));
  EXPECT_EQ(ControlPoint(Named("CB"), 0), ON_3dPoint(4, 0, 0));
  EXPECT_EQ(ControlPoint(Named("C4"), 0), ON_3dPoint(0, 0, 0));
}

TEST_F(CurvePointEditTest, BeitamExchangesARowWithTheTargetRowAfterCheckingEverything) {
  gfx::AddSurface(Doc(), "Q4", gfx::P4());
  ASSERT_EQ(Run({"PointsOn P4 Q4", "Beitam", "pick P4/cv:1,0 P4/cv:1,1 P4/cv:1,2 P4/cv:1,3", "Enter",
                 "pick P4/cv:3,2"}),
            0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  for (int j = 0; j < 4; j++) {
    EXPECT_EQ(ControlPoint(Named("P4"), 1, j), ON_3dPoint(3, j, 0));
    EXPECT_EQ(ControlPoint(Named("P4"), 3, j), ON_3dPoint(1, j, 0));
    EXPECT_EQ(ControlPoint(Named("P4"), 0, j), ON_3dPoint(0, j, 0));
  }
  struct Case {
    std::vector<std::string> lines;
    const char* message;
  };
  const Case cases[] = {
      {{"SelNone", "Beitam => failure", "pick Q4/cv:0,0 Q4/cv:1,1", "Enter", "pick Q4/cv:3,3"},
       "First set and second set don't match."},
      {{"SelNone", "Beitam => failure", "pick Q4/cv:1,0 Q4/cv:1,1", "Enter", "pick P4/cv:0,0"},
       "Error!!! Control points of another object are selected."},
      {{"SelNone", "Beitam => failure", "pick Q4/cv:1,0 P4/cv:1,1", "Enter"},
       "Error!!! Control points of plural object were selected.!!!"},
      {{"SelNone", "PointsOn CA", "Beitam => failure", "pick CA/cv:1 CA/cv:2", "Enter"},
       "Error!!! Non-surface control points were selected.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Host().ClearOutput();
    ASSERT_EQ(Run(c.lines), 0) << Output();
    EXPECT_TRUE(Has(c.message)) << Output();
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) EXPECT_EQ(ControlPoint(Named("Q4"), i, j), ON_3dPoint(i, j, 0));
  }
}

// ------------------------------------------------------------ selection by ends

TEST_F(CurvePointEditTest, NoubailandLeavesOutMPointsAtEachEnd) {
  gfx::AddNamed(Doc(), "C6", gfx::C6());
  struct Case {
    const char* curve;
    const char* m;
    std::vector<int> selected;  // control-point positions
  };
  const Case cases[] = {{"C6", "1", {1, 2, 3, 4}}, {"C6", "3", {}}, {"CA", "2", {2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.curve) + " m = " + c.m);
    ASSERT_EQ(Run({"SelNone", "Noubailand", (std::string("pick ") + c.curve).c_str(), "Enter", c.m}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    std::vector<int> got;
    for (const CRhinoGripObject* g : Selected()) got.push_back(g->GripIndex());
    EXPECT_EQ(got, c.selected);
  }
  // 0 and 101 are refused and asked again; Escape then cancels.
  ASSERT_EQ(Run({"Noubailand => cancel", "pick C6", "Enter", "0", "101", "Escape"}), 0) << Output();
}

TEST_F(CurvePointEditTest, ShegeirkSelectsTheEndsOfOpenCurvesOnly) {
  AddCircle("RING", ON_3dPoint(0, 10, 0), 2);
  const CRhinoObject* ring = Named("RING");
  ASSERT_EQ(Run({"Shegeirk", "pick CA CB RING", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Has("4個 points were selected.\n")) << Output();
  EXPECT_EQ(Named("RING"), ring);
  EXPECT_FALSE(ring->GripsOn());
  std::vector<int> got;
  for (const CRhinoGripObject* g : Selected()) got.push_back(g->GripIndex());
  EXPECT_EQ(got, (std::vector<int>{0, 4, 0, 4}));
  ASSERT_EQ(Run({"Language 1041", "Shegeirk", "pick C4", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("2個のポイントが選択されました。\n")) << Output();
}

// ------------------------------------------------------------ Nudriand

class NudriandTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    gfx::AddNamed(Doc(), "MESH", afx::PlaneMesh(-20, 20, 0));
    gfx::AddNamed(Doc(), "UP", Cubic(4, 0, 1));
    gfx::AddNamed(Doc(), "ON", Cubic(4, 3, 0));
  }
  bool Has(const std::string& text) const { return Output().find(text) != std::string::npos; }
};

TEST_F(NudriandTest, ACurveAboveAFlatMeshIsLaidOnItInTwoPasses) {
  const ON_UUID id = Named("UP")->Id();
  ASSERT_EQ(Run({"Nudriand", "pick UP", "Enter", "pick MESH"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  // Pass 0 moves every point by 1 (z 1 -> 0); pass 1 finds nothing to move.
  EXPECT_TRUE(Has("Calculating...0 revolution.Current maximam deviation 1.000000\n"
                  "Calculating...1 revolution.Current maximam deviation 0.000000\n"))
      << Output();
  EXPECT_EQ(Named("UP")->Id(), id);
  for (int i = 0; i < 4; i++) EXPECT_NEAR(ControlPoint(Named("UP"), i).z, 0.0, 1e-6) << i;
  EXPECT_NEAR(ControlPoint(Named("UP"), 3).x, 3.0, 1e-9);
}

TEST_F(NudriandTest, ACurveAlreadyOnTheMeshEndsTheCommandWithFailure) {
  const CRhinoObject* on = Named("ON");
  ASSERT_EQ(Run({"Nudriand => failure", "pick UP ON", "Enter", "pick MESH"}), 0) << Output();
  EXPECT_EQ(CountOf(Output(), "Calculating...0 revolution"), 2);
  EXPECT_EQ(Named("ON"), on);
  EXPECT_NEAR(ControlPoint(Named("UP"), 0).z, 0.0, 1e-6);  // the first stays replaced
}

TEST_F(NudriandTest, EscapeDuringThePassesCancelsAndLeavesTheCurve) {
  const CRhinoObject* up = Named("UP");
  auto arm = afx::EscapeAtPoll(2);  // before pass 1
  ASSERT_EQ(Run({"EscapeAtPoll", "Nudriand => cancel", "pick UP", "Enter", "pick MESH"}), 0) << Output();
  EXPECT_EQ(Named("UP"), up);
  EXPECT_EQ(ControlPoint(up, 0).z, 1.0);
  EXPECT_EQ(CountOf(Output(), "Calculating..."), 1);
  // Escape after a pass was accepted: the curve still stays as it was.
  gfx::AddNamed(Doc(), "BALL", afx::SphereMesh(5, 24, 48));
  gfx::AddNamed(Doc(), "ARC", Cubic(4, 0.5, 7, -1.5));
  const CRhinoObject* arc = Named("ARC");
  Host().ClearOutput();
  arm.reset();
  auto later = afx::EscapeAtPoll(3);  // before pass 2
  ASSERT_EQ(Run({"EscapeAtPoll", "Nudriand => cancel", "pick ARC", "Enter", "pick BALL"}), 0) << Output();
  EXPECT_EQ(CountOf(Output(), "Calculating..."), 2) << Output();
  EXPECT_EQ(Named("ARC"), arc);
  EXPECT_EQ(ControlPoint(arc, 0), ON_3dPoint(-1.5, 0.5, 7));
  // Bad input at either prompt changes nothing.
  ASSERT_EQ(Run({"Nudriand => failure", "pick UP", "Enter", "Escape"}), 0) << Output();
  ASSERT_EQ(Run({"Nudriand => failure", "Escape"}), 0) << Output();
  EXPECT_EQ(Named("UP"), up);
}

}  // namespace
