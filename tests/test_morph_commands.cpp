// The commands that make and rebuild morph controls: straight controls on a
// base (Kliaplor, Stebiameirk), prong and cylinder controls (Vechiasteix),
// the rebuilds (Daibouzeind, Plifeistalt) and the centre-pass control
// (Driasias).
#include <cmath>
#include <memory>

#include "grip_fixtures.h"
#include "morph_fixtures.h"
#include "kit/grips/grip_frame.h"
#include "kit/grips/morph_controls.h"
#include "support.h"

namespace {

// Substring test used to check the command output for prompts, option echoes and messages.
bool Contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Collects the control points in index order as 3D points, so whole point lists can be compared
// with EXPECT_EQ, which needs exact equality.
std::vector<ON_3dPoint> CVs(const ON_NurbsCurve& c) {
  std::vector<ON_3dPoint> out;
  for (int i = 0; i < c.CVCount(); i++) {
    ON_3dPoint p;
    c.GetCV(i, p);
    out.push_back(p);
  }
  return out;
}

ON_Brep* BrepOf(const ON_NurbsSurface& s) { return gfx::BrepOf(s); }

// Rational circle net helpers: a surface of revolution about the Z axis of a
// profile given by its NURBS control points in the XZ plane.
ON_NurbsSurface Revolved(const ON_NurbsCurve& profile) {
  // ON_RevSurface owns and deletes m_curve, so the profile is duplicated and stays with the
  // caller. The default angle is a full turn, so the result closes around the axis.
  ON_RevSurface rev;
  rev.m_curve = profile.DuplicateCurve();
  rev.m_axis = ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));
  ON_NurbsSurface s;
  rev.GetNurbForm(s);
  return s;
}

// Degree 1 profile through two points, or a quarter arc (degree 2).
ON_NurbsCurve Segment(const ON_3dPoint& a, const ON_3dPoint& b) {
  ON_NurbsCurve c;
  // The NURBS form of a line is degree 1 with two control points, one at each end.
  ON_LineCurve(a, b).GetNurbForm(c);
  return c;
}
ON_NurbsCurve Quarter(const ON_3dPoint& centre, double r, double z_sign) {
  // The plane's x axis is +X and its y axis is +Z or -Z. A quarter arc therefore runs from (cx +
  // r, 0, cz) up to the top when z_sign is 1, or down to the bottom when z_sign is -1. The capsule
  // uses both.
  ON_Plane p(centre, ON_3dVector(1, 0, 0), ON_3dVector(0, 0, z_sign));
  ON_NurbsCurve c;
  ON_Arc(ON_Circle(p, r), ON_PI / 2).GetNurbForm(c);
  return c;
}

// A prong on the Z axis: wall (2 x 1) from z = 0 to z = 3, bottom disc
// (2 x 1) and hemispherical head (2 x 2), joined; radius 0.5.
std::vector<ON_NurbsSurface> ProngSurfaces() {
  // Order matters: index 0 is the wall, 1 is the disc and 2 is the head. The prong test looks up
  // parts[1] and parts[2] by these indices.
  return {Revolved(Segment(ON_3dPoint(0.5, 0, 0), ON_3dPoint(0.5, 0, 3))),
          Revolved(Segment(ON_3dPoint(0, 0, 0), ON_3dPoint(0.5, 0, 0))),
          Revolved(Quarter(ON_3dPoint(0, 0, 3), 0.5, 1))};
}

// Each surface becomes a one-face brep, held by a unique_ptr only until the join is done. Returns
// nullptr unless the join gives exactly one brep; on failure every piece the join made is deleted.
// The caller owns the returned brep.
ON_Brep* Joined(const std::vector<ON_NurbsSurface>& surfaces) {
  std::vector<std::unique_ptr<ON_Brep>> faces;
  ON_SimpleArray<const ON_Brep*> in;
  for (const ON_NurbsSurface& s : surfaces) {
    faces.emplace_back(BrepOf(s));
    in.Append(faces.back().get());
  }
  ON_SimpleArray<ON_Brep*> out;
  if (!RhinoJoinBreps(in, out, 1e-6) || out.Count() != 1) {
    for (ON_Brep* b : out) delete b;
    return nullptr;
  }
  return out[0];
}

class MorphCommandsTest : public mfx::MorphHostTest {
 protected:
  void SetUp() override {
    MorphHostTest::SetUp();
    std::unique_ptr<ON_Brep> box(gfx::Box());
    AddNamed("BOX", *box);
    // PLANE0 is the world XY plane trimmed to 40 by 40 about the origin. It serves as the base for
    // the straight controls.
    AddPlane("PLANE0", ON_Plane::World_xy, {-20, 20}, {-20, 20});
  }
};

// ---------------------------------------------------------------- straight controls on a base

TEST_F(MorphCommandsTest, KliaplorPutsAControlAlongTheBaseNormalAndCapturesTheObject) {
  // The scripted answers are: pick the object to capture, Enter to end that pick, pick the base,
  // Enter to accept the options.
  ASSERT_EQ(Run({"Kliaplor", "pick BOX", "Enter", "pick PLANE0", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  ASSERT_EQ(Controls().size(), 1u);
  const CRhinoMorphControl* c = Controls()[0];
  EXPECT_EQ(CaptivesOf(c), (std::vector<const CRhinoObject*>{Named("BOX")}));
  const ON_MorphControl& mc = *c->Control();
  ASSERT_TRUE(mc.IsCurveControl());
  // The rest curve has two points on the base normal through the origin, from z = 4 to z = 6.
  EXPECT_EQ(CVs(mc.m_curve[0]), (std::vector<ON_3dPoint>{{0, 0, 4}, {0, 0, 6}}));
  const std::vector<ON_3dPoint> cur = CVs(mc.m_curve[1]);
  ASSERT_EQ(cur.size(), 4u);
  // Four points spread evenly over the same span: 4 + k * 2/3 gives 4, 4.667, 5.333 and 6. The
  // 1e-6 tolerance covers the rounding in the literals.
  const double z[4] = {4, 4.666667, 5.333333, 6};
  for (int k = 0; k < 4; k++) EXPECT_LT(cur[k].DistanceTo(ON_3dPoint(0, 0, z[k])), 1e-6) << k;
  EXPECT_EQ(mc.m_curve[1].Degree(), 3);
  // Both curves are parametrised over [0, 2], the same figure as the 2 units from z = 4 to z = 6.
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(mc.m_curve[i].Domain()[0], 0.0);
    EXPECT_NEAR(mc.m_curve[i].Domain()[1], 2.0, 1e-12);
  }
  // After the command the selection is cleared and the new control shows its grips.
  EXPECT_TRUE(Doc().SelectedObjects().empty());
  EXPECT_TRUE(c->GripsOn());
}

TEST_F(MorphCommandsTest, DegreeAndPointCountFollowEachOther) {
  // Degree=5 pushes PointCount up to 6 (degree + 1). PointCount=3 then pulls Degree down to 2.
  // Each change echoes the option line, and both echoes are checked.
  ASSERT_EQ(Run({"Kliaplor", "pick BOX", "Enter", "pick PLANE0", "Degree=5", "PointCount=3", "Enter"}), 0)
      << Output();
  EXPECT_TRUE(Contains(Output(), "Degree=5 PointCount=6")) << Output();
  EXPECT_TRUE(Contains(Output(), "Degree=2 PointCount=3")) << Output();
  ASSERT_EQ(Controls().size(), 1u);
  EXPECT_EQ(Controls()[0]->Control()->m_curve[1].Degree(), 2);
  EXPECT_EQ(Controls()[0]->Control()->m_curve[1].CVCount(), 3);
}

TEST_F(MorphCommandsTest, ObjectsWithoutAFacePointOrABoxAreSkippedSilently) {
  AddBox("SLAB", ON_3dPoint(0, 0, -1), ON_3dPoint(10, 10, 0));
  AddSphere("BALL", ON_3dPoint(12, 5, 2), 0.5);
  // BALL's nearest point of SLAB lies on an edge.
  ASSERT_EQ(Run({"Kliaplor", "pick BALL", "Enter", "pick SLAB", "Enter"}), 0) << Output();
  // The command still ends with success even though every object was skipped.
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Controls().empty());
  // A flat piece parallel to the base has no box to cross (its faces do not
  // join): skipped; BOX in the same run still gets its control.
  AddPlane("FLAT", ON_Plane(ON_3dPoint(5, 5, 3), ON_3dVector(0, 0, 1)), {-1, 1}, {-1, 1});
  // SelNone first, so that BALL, still selected from the first run, is not carried into this one.
  ASSERT_EQ(Run({"SelNone", "Kliaplor", "pick FLAT BOX", "Enter", "pick PLANE0", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  ASSERT_EQ(Controls().size(), 1u);
  EXPECT_EQ(CaptivesOf(Controls()[0]), (std::vector<const CRhinoObject*>{Named("BOX")}));
}

TEST_F(MorphCommandsTest, StebiameirkGivesTheSameControlOnOneSurface) {
  ASSERT_EQ(Run({"Stebiameirk", "pick BOX", "Enter", "pick PLANE0", "Enter"}), 0) << Output();
  ASSERT_EQ(Controls().size(), 1u);
  const ON_MorphControl& mc = *Controls()[0]->Control();
  EXPECT_EQ(CVs(mc.m_curve[0]), (std::vector<ON_3dPoint>{{0, 0, 4}, {0, 0, 6}}));
  EXPECT_EQ(mc.m_curve[1].CVCount(), 4);
  EXPECT_EQ(CaptivesOf(Controls()[0]).size(), 1u);
  // A polysurface is no base for it; the pick asks again and Escape fails.
  AddBox("SLAB", ON_3dPoint(0, 0, -1), ON_3dPoint(10, 10, 0));
  // The "=> failure" suffix on the command line names the result this run is expected to end with.
  // The harness also uses "=> cancel" and "=> nothing".
  ASSERT_EQ(Run({"Stebiameirk => failure", "pick BOX", "Enter", "pick SLAB", "Esc"}), 0) << Output();
}

// Seen: Kliaplor with nothing selected (Enter at its first prompt) ended
// with failure and no word why; it says so in one line.
TEST_F(MorphCommandsTest, PromptsHelpKeysAndEnds) {
  // Expected only when Enter is pressed at the first prompt with nothing picked. Esc at that
  // prompt must not print it.
  const char* const kNothingPicked = "No surfaces or polysurfaces were selected to edit.\n";
  struct Case {
    std::vector<const char*> lines;
    bool says_nothing_picked;
  } cases[] = {
      {{"Kliaplor => failure", "Esc"}, false},
      {{"Kliaplor => failure", "Enter"}, true},
      {{"Kliaplor => failure", "pick BOX", "Enter", "Esc"}, false},
      {{"Kliaplor => cancel", "pick BOX", "Enter", "pick PLANE0", "Esc"}, false},
      {{"Stebiameirk => failure", "h", "Esc"}, false},
  };
  for (const Case& c : cases) {
    // Labels each case with its command line and first answer, so a failing expectation names the
    // case.
    SCOPED_TRACE(c.lines[0] + std::string(" ") + c.lines[1]);
    // Every case starts from an empty selection, so BOX picked in one case is not preselected in
    // the next.
    std::vector<std::string> lines = {"SelNone"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    // Clears the output so the message check sees only this case's text.
    Host().ClearOutput();
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_EQ(Contains(Output(), kNothingPicked), c.says_nothing_picked) << Output();
  }
  EXPECT_TRUE(Controls().empty());
  // Only the case that answers "h" opens help, so exactly one launch is recorded. Its topic anchor
  // names the command.
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
  EXPECT_TRUE(Contains(Host().Launcher().m_launched[0], "Halvik'sEditCurvePoints.htm#Stebiameirk_command"));
  // 1041 is the Japanese language id. The prompt is checked in Japanese, and the setting carries
  // over into the next Run.
  ASSERT_EQ(Run({"SelNone", "Language 1041", "Kliaplor => failure", "Esc"}), 0);
  EXPECT_TRUE(Contains(Output(), "編集するサーフェス、またはポリサーフェスを選択。コマンドヘルプは'H'キー。"));
  ASSERT_EQ(Run({"Kliaplor => failure", "Enter"}), 0);
  EXPECT_TRUE(Contains(Output(), "編集するサーフェス、またはポリサーフェスが選択されていません。\n")) << Output();
}

// ---------------------------------------------------------------- prongs and cylinders

TEST_F(MorphCommandsTest, VechiasteixRecognisesAProngAndJoinsHeadToDisc) {
  // The separate surfaces are kept so the ends of the rest curve can later be matched against
  // vertices of the head and the disc.
  const std::vector<ON_NurbsSurface> parts = ProngSurfaces();
  std::unique_ptr<ON_Brep> prong(Joined(parts));
  ASSERT_NE(prong, nullptr);
  ASSERT_EQ(prong->FaceCount(), 3);
  AddNamed("PRONG", *prong);
  ASSERT_EQ(Run({"Vechiasteix", "pick PRONG", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  ASSERT_EQ(Controls().size(), 1u);
  EXPECT_EQ(CaptivesOf(Controls()[0]), (std::vector<const CRhinoObject*>{Named("PRONG")}));
  const std::vector<ON_3dPoint> rest = CVs(Controls()[0]->Control()->m_curve[0]);
  ASSERT_EQ(rest.size(), 2u);
  // True when p lies within 1e-9 of a vertex of the one-face brep built from s. This only tells
  // which surface an end touches, not which vertex it is.
  auto vertex_of = [](const ON_NurbsSurface& s, const ON_3dPoint& p) {
    std::unique_ptr<ON_Brep> b(BrepOf(s));
    for (int v = 0; v < b->VertexCount(); v++)
      if (b->Vertex(v)->point.DistanceTo(p) < 1e-9) return true;
    return false;
  };
  EXPECT_TRUE(vertex_of(parts[2], rest[0])) << gfx::Str(rest[0]);  // the head
  EXPECT_TRUE(vertex_of(parts[1], rest[1])) << gfx::Str(rest[1]);  // the disc
  // A recognised prong prints no "not recognized" message.
  EXPECT_FALSE(Contains(Output(), "not recognized"));
}

TEST_F(MorphCommandsTest, VechiasteixSkipsWhatItDoesNotRecognise) {
  // Four faces; a capsule (two heads); a head on two stacked walls (no side
  // with two edges); a torus (one 2 x 2 surface without two vertices).
  std::unique_ptr<ON_Brep> four(Joined({Revolved(Segment(ON_3dPoint(0.5, 0, 0), ON_3dPoint(0.5, 0, 3))),
                                        Revolved(Segment(ON_3dPoint(0, 0, 0), ON_3dPoint(0.5, 0, 0))),
                                        Revolved(Segment(ON_3dPoint(0.5, 0, 3), ON_3dPoint(0.5, 0, 4))),
                                        Revolved(Quarter(ON_3dPoint(0, 0, 4), 0.5, 1))}));
  std::unique_ptr<ON_Brep> capsule(Joined({Revolved(Quarter(ON_3dPoint(0, 0, 0), 0.5, -1)),
                                           Revolved(Segment(ON_3dPoint(0.5, 0, 0), ON_3dPoint(0.5, 0, 3))),
                                           Revolved(Quarter(ON_3dPoint(0, 0, 3), 0.5, 1))}));
  std::unique_ptr<ON_Brep> stacked(Joined({Revolved(Segment(ON_3dPoint(0.5, 0, 0), ON_3dPoint(0.5, 0, 1))),
                                           Revolved(Segment(ON_3dPoint(0.5, 0, 1), ON_3dPoint(0.5, 0, 3))),
                                           Revolved(Quarter(ON_3dPoint(0, 0, 3), 0.5, 1))}));
  ON_NurbsCurve ring_profile;
  // A circle of radius 1 centred at (3, 0, 0) in the XZ plane. Revolving it gives one closed face,
  // a torus of major radius 3.
  ON_Circle(ON_Plane(ON_3dPoint(3, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 0, 1)), 1).GetNurbForm(ring_profile);
  std::unique_ptr<ON_Brep> torus(BrepOf(Revolved(ring_profile)));
  // Stops early if any join failed, before a null brep could be added.
  ASSERT_TRUE(four && capsule && stacked && torus);
  ASSERT_EQ(four->FaceCount(), 4);
  AddNamed("FOUR", *four);
  AddNamed("CAPSULE", *capsule);
  AddNamed("STACKED", *stacked);
  AddNamed("TORUS", *torus);
  ASSERT_EQ(Run({"Vechiasteix", "pick FOUR CAPSULE STACKED TORUS", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Controls().empty());  // nothing is built from the world origin
  // Each of the four shapes prints the English message exactly once.
  EXPECT_EQ(jtest::CountOf(Output(), "Selected object is not recognized to be Halvik's prong.\n"), 4) << Output();

  ASSERT_EQ(Run({"SelNone", "Language 1041", "Vechiasteix", "pick FOUR CAPSULE STACKED TORUS", "Enter"}), 0)
      << Output();
  // Output is read once so both counts below look at the same text.
  const std::string out = Output();
  EXPECT_EQ(jtest::CountOf(out, "認められませんので、パスします。\n"), 2) << out;  // capsule, stacked
  EXPECT_EQ(jtest::CountOf(out, "認められませんので、パｽします。\n"), 2) << out;  // four faces, torus
}

TEST_F(MorphCommandsTest, VechiasteixOptionsAndEnds) {
  std::unique_ptr<ON_Brep> prong(Joined(ProngSurfaces()));
  AddNamed("PRONG", *prong);
  // Degree 6 raises PointCount to 7; PointCount lowered below Degree + 1 is
  // raised back.
  ASSERT_EQ(Run({"Vechiasteix", "Degree=6", "PointCount=3", "pick PRONG", "Enter"}), 0) << Output();
  // Degree=6 raises PointCount to 7, and the later PointCount=3 is raised back to 7.
  EXPECT_TRUE(Contains(Output(), "Degree=6 PointCount=7")) << Output();
  ASSERT_EQ(Controls().size(), 1u);
  EXPECT_EQ(Controls()[0]->Control()->m_curve[1].Degree(), 6);
  EXPECT_EQ(Controls()[0]->Control()->m_curve[1].CVCount(), 7);
  // "h" at the first prompt opens help, then Esc ends the command with failure.
  ASSERT_EQ(Run({"SelNone", "Vechiasteix => failure", "h", "Esc"}), 0) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
  EXPECT_TRUE(Contains(Host().Launcher().m_launched[0], "#Vechiasteix_command"));
}

// ---------------------------------------------------------------- rebuilds

class RebuildTest : public MorphCommandsTest {
 protected:
  // A control surface of 6 x 2 points (degrees 3 and 1) over [0, 5] x [0, 1]
  // capturing three boxes, in the order C, A, B.
  void SetUp() override {
    MorphCommandsTest::SetUp();
    // Arguments: dimension 3, not rational, orders 4 and 2, and 6 by 2 control points. That needs
    // 4 + 6 - 2 = 8 U knots and 2 + 2 - 2 = 2 V knots.
    ON_NurbsSurface s(3, false, 4, 2, 6, 2);
    // Clamped knots with interior knots 1 and 2 give three cubic spans in U.
    s.m_knot[0] = {0, 0, 0, 1, 2, 3, 3, 3};
    s.m_knot[1] = {0, 1};
    for (int i = 0; i < 6; i++)
      for (int j = 0; j < 2; j++) s.SetCV(i, j, ON_3dPoint(i, j, 0));
    // The three boxes sit over the net at z from 0.5 to 1, at increasing x, but are handed over as
    // C, A, B.
    CRhinoObject* a = AddBox("A", ON_3dPoint(0.5, 0.2, 0.5), ON_3dPoint(1, 0.8, 1));
    CRhinoObject* b = AddBox("B", ON_3dPoint(2, 0.2, 0.5), ON_3dPoint(3, 0.8, 1));
    CRhinoObject* c = AddBox("C", ON_3dPoint(4, 0.2, 0.5), ON_3dPoint(4.5, 0.8, 1));
    auto* mc = new ON_MorphControl();
    mc->m_kind = ON_MorphControl::surface_control;
    // Rest and live surfaces start equal.
    mc->m_surface[0] = mc->m_surface[1] = s;
    AddControl("CTRL", mc, {c, a, b});
    // Records the capture order the tests expect every rebuild to keep.
    order = {c, a, b};
  }
  std::vector<const CRhinoObject*> order;
};

TEST_F(RebuildTest, DaibouzeindRebuildsFromTheRestShapeAndCapturesAgain) {
  // The points moved first: the rebuild still starts from the rest shape.
  MoveGripTo("CTRL", 3, ON_3dPoint(1, 1, 2));
  // Looked up again by name after the grip move, so the final comparison uses the objects the
  // document now holds under those names.
  order = {Named("C"), Named("A"), Named("B")};
  const CRhinoObject* old = Named("CTRL");
  // "3" answers the U count prompt. The default offered is the current count, 6.
  ASSERT_EQ(Run({"Daibouzeind", "pick CTRL", "3"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Contains(Output(), "Number of U-dir control points <6>")) << Output();
  ASSERT_EQ(Controls().size(), 1u);
  const CRhinoMorphControl* c = Controls()[0];
  EXPECT_NE(c, old);
  EXPECT_TRUE(old->IsDeleted());
  const ON_NurbsSurface& rest = c->Control()->m_surface[0];
  EXPECT_EQ(rest.CVCount(0), 4);  // 3 raised to degree + 1
  EXPECT_EQ(rest.CVCount(1), 2);
  EXPECT_EQ(rest.Degree(0), 3);
  EXPECT_EQ(rest.Degree(1), 1);
  // Every rest point stays at z = 0, so the moved grip (z = 2) did not reach the rebuilt rest
  // shape.
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 2; j++) {
      ON_3dPoint p;
      rest.GetCV(i, j, p);
      EXPECT_NEAR(p.z, 0.0, 1e-9);
    }
  EXPECT_EQ(CaptivesOf(c), order);
  EXPECT_TRUE(Doc().SelectedObjects().empty());
  EXPECT_TRUE(c->GripsOn());
}

TEST_F(RebuildTest, DaibouzeindThatCannotBuildKeepsTheOldControl) {
  const CRhinoObject* old = Named("CTRL");
  // Sets V_Degree=3 and answers 6 for U. The command reports that it could not make the surface
  // and ends with failure.
  ASSERT_EQ(Run({"Daibouzeind => failure", "pick CTRL", "V_Degree=3", "6"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "Failed to make surface.\n")) << Output();
  // The same object still carries the name, is not deleted and keeps its captives in order.
  EXPECT_EQ(Named("CTRL"), old);
  EXPECT_FALSE(old->IsDeleted());
  EXPECT_EQ(CaptivesOf(Controls()[0]), order);
  // Escape at the count: nothing, the captives left selected.
  ASSERT_EQ(Run({"Daibouzeind => nothing", "pick CTRL", "Esc"}), 0) << Output();
  EXPECT_EQ(Named("CTRL"), old);
  for (const CRhinoObject* o : order) EXPECT_TRUE(o->IsSelected());
  // The same failure in Japanese.
  ASSERT_EQ(Run({"SelNone", "Language 1041", "Daibouzeind => failure", "pick CTRL", "V_Degree=3", "6"}), 0);
  EXPECT_TRUE(Contains(Output(), "サーフェスの生成に失敗しました。\n"));
}

TEST_F(RebuildTest, PlifeistaltOffersCountsByClosureAndRebuildsCurves) {
  // An open control curve (the straight one Kliaplor makes) offers 9.
  ASSERT_EQ(Run({"Kliaplor", "pick BOX", "Enter", "pick PLANE0", "Enter"}), 0) << Output();
  CRhinoObject* curve_control = nullptr;
  // RebuildTest also holds the surface control CTRL, so the curve control is found by kind. The
  // const_cast only lets it be held as a plain object pointer.
  for (const CRhinoMorphControl* c : Controls())
    if (c->Control()->IsCurveControl()) curve_control = const_cast<CRhinoMorphControl*>(c);
  ASSERT_NE(curve_control, nullptr);
  // The control has no name, so it is picked by its id text in braces.
  const std::string id = "{" + std::string(ON_UuidToString(curve_control->Id())) + "}";
  // "2" answers the count prompt, whose offered default is checked to be 9.
  ASSERT_EQ(Run({"SelNone", "Plifeistalt", ("pick " + id).c_str(), "2"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "Number of control points <9>")) << Output();
  const CRhinoMorphControl* rebuilt = CRhinoMorphControl::Cast(Doc().LookupObject(curve_control->Id()));
  ASSERT_EQ(rebuilt, nullptr);  // a new control, a new id
  const CRhinoMorphControl* fresh = nullptr;
  for (const CRhinoMorphControl* c : Controls())
    if (c->Control()->IsCurveControl()) fresh = c;
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Control()->m_curve[0].CVCount(), 4);  // 2 raised to degree 3 + 1
  EXPECT_EQ(fresh->Control()->m_curve[1].CVCount(), 4);
  // The rebuilt control captures BOX again.
  EXPECT_EQ(CaptivesOf(fresh), (std::vector<const CRhinoObject*>{Named("BOX")}));

  // A closed control curve offers 6.
  ON_NurbsCurve loop;
  // A closed circle of radius 3 at z = 20, parallel to the XY plane, used for both rest and live
  // curves.
  ON_Circle(ON_3dPoint(0, 0, 20), 3).GetNurbForm(loop);
  auto* mc = new ON_MorphControl();
  mc->m_kind = ON_MorphControl::curve_control;
  mc->m_curve[0].Append(loop);
  mc->m_curve[1].Append(loop);
  // A control with no captives; only the offered count and the closure of the rebuild are checked.
  ASSERT_NE(AddControl("LOOP", mc, {}), nullptr);
  // Enter accepts the offered count of 6.
  ASSERT_EQ(Run({"SelNone", "Plifeistalt", "pick LOOP", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "Number of control points <6>")) << Output();
  const CRhinoMorphControl* loop_control = nullptr;
  for (const CRhinoMorphControl* c : Controls())
    if (c->Control()->m_curve[0].IsClosed()) loop_control = c;
  ASSERT_NE(loop_control, nullptr);
  // A closed curve rebuilds periodic: 6 distinct points, 3 repeated.
  EXPECT_EQ(loop_control->Control()->m_curve[0].CVCount(), 6 + 3);
  EXPECT_TRUE(loop_control->Control()->m_curve[0].IsPeriodic());
}

TEST_F(RebuildTest, PlifeistaltThatCannotBuildKeepsTheOldControl) {
  // A control curve whose points were all gathered onto one place has no
  // length to rebuild.
  auto* mc = mfx::StraightZ();
  // Every live point is put on (0, 0, 5), so the live curve has no length.
  for (int i = 0; i < 4; i++) mc->m_curve[1].SetCV(i, ON_3dPoint(0, 0, 5));
  CRhinoMorphControl* old = AddControl("DOT", mc, {Named("BOX")});
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(Run({"SelNone", "Plifeistalt => failure", "pick DOT", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "Failed to make curves.\n")) << Output();
  // The failed rebuild leaves the same object under the name, still holding BOX.
  EXPECT_EQ(Named("DOT"), old);
  EXPECT_EQ(CaptivesOf(old), (std::vector<const CRhinoObject*>{Named("BOX")}));
  ASSERT_EQ(Run({"SelNone", "Language 1041", "Plifeistalt => failure", "pick DOT", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "曲線の生成に失敗しました。\n"));
}

TEST_F(RebuildTest, PlifeistaltOnAControlSurfaceEndsWithNothing) {
  const CRhinoObject* old = Named("CTRL");
  // Picking a surface control ends the command with nothing. The control is kept and its captives
  // end up selected.
  ASSERT_EQ(Run({"Plifeistalt => nothing", "pick CTRL"}), 0) << Output();
  EXPECT_EQ(Named("CTRL"), old);
  for (const CRhinoObject* o : order) EXPECT_TRUE(o->IsSelected());
  // Esc at the first prompt with nothing picked ends with failure.
  ASSERT_EQ(Run({"SelNone", "Plifeistalt => failure", "Esc"}), 0) << Output();
}

// ---------------------------------------------------------------- centre-pass control

class DriasiasTest : public MorphCommandsTest {
 protected:
  void SetUp() override {
    MorphCommandsTest::SetUp();
    // BAR runs along X from 0 to 10 with a 2 by 2 section centred on the X axis.
    AddBox("BAR", ON_3dPoint(0, -1, -1), ON_3dPoint(10, 1, 1));
    // The guides lie at y = 0.5 and y = -0.5, and G2 runs the other way, from x = 9 back to x = 1.
    AddGuide("G1", ON_3dPoint(1, 0.5, 0), ON_3dPoint(9, 0.5, 0));
    AddGuide("G2", ON_3dPoint(9, -0.5, 0), ON_3dPoint(1, -0.5, 0));
  }
  // A cubic of 4 control points along a segment.
  void AddGuide(const char* name, const ON_3dPoint& a, const ON_3dPoint& b) {
    ON_3dPoint p[4];
    // Points at thirds of the segment. With 4 points and order 4 the clamped cubic is a single
    // straight span.
    for (int i = 0; i < 4; i++) p[i] = a + (b - a) * (i / 3.0);
    ON_NurbsCurve c;
    c.CreateClampedUniformNurbs(3, 4, 4, p);
    AddNamed(name, c);
  }
  void AddLoop(const char* name, double r) {
    ON_NurbsCurve c;
    // ON_Plane(origin, normal) with normal X gives a circle in the plane x = 5, around the X axis
    // and inside BAR's section for both radii used.
    ON_Circle(ON_Plane(ON_3dPoint(5, 0, 0), ON_3dVector(1, 0, 0)), r).GetNurbForm(c);
    AddNamed(name, c);
  }
};

TEST_F(DriasiasTest, CentreCurveReachesTheTipsAndCapturesTheSolid) {
  ASSERT_EQ(Run({"Driasias", "pick BAR", "pick G1 G2", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  ASSERT_EQ(Controls().size(), 1u);
  const ON_MorphControl& mc = *Controls()[0]->Control();
  ASSERT_TRUE(mc.IsCurveControl());
  // Pairing G1 and G2 only by parameter would put every midpoint at x = (1 + 8t + 9 - 8t) / 2 = 5.
  // The expected centre from x = 0 to x = 10 requires more than that.
  const std::vector<ON_3dPoint> cv = CVs(mc.m_curve[1]);
  ASSERT_EQ(cv.size(), 4u);
  for (const ON_3dPoint& p : cv) {
    EXPECT_NEAR(p.y, 0.0, 1e-6);
    EXPECT_NEAR(p.z, 0.0, 1e-6);
  }
  // The ends reach BAR's end faces at x = 0 and x = 10, beyond the guides' x = 1 and x = 9.
  EXPECT_LT(cv.front().DistanceTo(ON_3dPoint(0, 0, 0)), 1e-6);
  EXPECT_LT(cv.back().DistanceTo(ON_3dPoint(10, 0, 0)), 1e-6);
  // The rest curve equals the live curve point for point.
  EXPECT_EQ(CVs(mc.m_curve[0]), cv);
  EXPECT_EQ(CaptivesOf(Controls()[0]), (std::vector<const CRhinoObject*>{Named("BAR")}));
}

TEST_F(DriasiasTest, ClosedGuidesMixedGuidesAndDegreesThatCannotBeRebuilt) {
  AddLoop("L1", 0.5);
  AddLoop("L2", 0.8);
  ASSERT_EQ(Run({"Driasias", "pick BAR", "pick L1 L2", "Enter"}), 0) << Output();
  ASSERT_EQ(Controls().size(), 1u);
  const ON_NurbsCurve& loop = Controls()[0]->Control()->m_curve[1];
  EXPECT_TRUE(loop.IsClosed());
  // Seen: the centre of two closed loops was one clamped span pinned at the
  // seam. It is periodic and round: radius (0.5 + 0.8) / 2 = 0.65, within
  // the 1.6 % a cubic of 4 points allows (+-1.45 % about its own mean);
  // no tip search.
  EXPECT_TRUE(loop.IsPeriodic());
  for (int i = 0; i < 100; i++) {
    // 100 samples spread evenly over the domain.
    const ON_3dPoint p = loop.PointAt(loop.Domain().ParameterAt(i / 100.0));
    EXPECT_NEAR(p.x, 5.0, 1e-6) << i;
    EXPECT_NEAR(std::hypot(p.y, p.z), 0.65, 0.016 * 0.65) << i;
  }

  ASSERT_EQ(Run({"Driasias", "pick BAR", "pick G1 L1", "Enter"}), 0) << Output();
  // Mixing an open guide with a closed one prints this message, yet the run ends with success and
  // adds one control, bringing the count to two.
  EXPECT_TRUE(Contains(Output(), "All curves must be open or must be closed.")) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(Controls().size(), 2u);

  // Degree 4 with guides of 4 points: nothing can be rebuilt.
  ASSERT_EQ(Run({"Driasias => failure", "pick BAR", "Degree=4", "pick G1 G2", "Enter"}), 0) << Output();
  // Degree=4 raises PointCount to 5, which is echoed.
  EXPECT_TRUE(Contains(Output(), "Degree=4 PointCount=5")) << Output();
  EXPECT_TRUE(Contains(Output(), "Failed to make curves.\n")) << Output();
  // The failed run adds no control.
  EXPECT_EQ(Controls().size(), 2u);
  // Esc at the first prompt ends with nothing, as does Esc after picking the solid.
  ASSERT_EQ(Run({"Driasias => nothing", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"Driasias => nothing", "pick BAR", "Esc"}), 0) << Output();
}

}  // namespace
