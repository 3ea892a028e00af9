// Stimond: the mode engine on a base surface or polysurface, run as a user
// runs it (scripted input through the host) on small fixtures. Expected
// positions are worked out from the frames: plane base z = 0 (normal +Z),
// box [0,4]^3, cylinder r = 5 about Z, sphere r = 5 about the origin.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixtures.h"
#include "host.h"
#include "kit/transforms/normal_rotation.h"

using efx::Dist;
using efx::FindRecord;
using efx::Kinds;
using efx::Str;

namespace {

constexpr double kTol = 1e-7;
const double kS2 = std::sqrt(0.5);

class StimondTest : public efx::EngineTest {
 protected:
  void Fresh() override {
    EngineTest::Fresh();
    box = nullptr;
  }

  void AddBox() {
    std::unique_ptr<ON_Brep> b(efx::BoxBrep({0, 0, 0}, {4, 4, 4}));
    ASSERT_EQ(b->FaceCount(), 6);
    box = efx::AddNamed(Doc(), *b, L"box");
    ASSERT_TRUE(box);
  }
  const ON_Brep& BoxGeometry() const { return *ON_Brep::Cast(box->Geometry()); }
  std::string BoxEdge(const ON_3dPoint& mid) {
    const int e = efx::EdgeAt(BoxGeometry(), mid);
    EXPECT_GE(e, 0) << "no box edge at " << Str(mid);
    return "box/edge:" + std::to_string(e);
  }
  std::string BoxVertex(const ON_3dPoint& p) {
    const int v = efx::VertexAt(BoxGeometry(), p);
    EXPECT_GE(v, 0) << "no box vertex at " << Str(p);
    return "box/vertex:" + std::to_string(v);
  }

  CRhinoObject* box = nullptr;
};

// ------------------------------------------------------------ NormalToNormalRotation

ON_3dVector Carried(const kit::NormalRotation& r, const ON_3dVector& v) {
  ON_3dPoint p = r.center + v;
  p.Transform(r.Xform());
  return p - r.center;
}

TEST(NormalToNormalRotation, CarriesTheSourceNormalOntoTheTarget) {
  struct Case {
    ON_3dVector n0, n1;
    double degrees;
  } cases[] = {
      {{0, 0, 1}, {1, 0, 0}, 90},
      {{1, 0, 0}, {0, 0, 1}, 90},
      {{0, 0, 1}, {0, -kS2, kS2}, 45},
      {{1, 0, 0}, {0, 1, 0}, 90},
      {{0, 1, 0}, {-1, 0, 0}, 90},
      {{0, 0, 1}, {0, std::sin(3.0), std::cos(3.0)}, 3.0 * 180.0 / ON_PI},
      {{0, 0, 1}, {std::sin(1e-9), 0, std::cos(1e-9)}, 1e-9 * 180.0 / ON_PI},
  };
  const ON_3dPoint P0(1, 2, 3), P1(-4, 5, 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(ON_3dPoint(c.n0)) + " -> " + Str(ON_3dPoint(c.n1)));
    const kit::NormalRotation r = kit::NormalToNormalRotation(P0, c.n0, P1, c.n1);
    EXPECT_TRUE(std::isfinite(r.angle));
    EXPECT_EQ(r.center, P1);
    EXPECT_LT((Carried(r, c.n0) - c.n1).Length(), 1e-9);
    // The turn is about the common normal of n0 and n1, by their angle.
    ON_3dVector axis = ON_CrossProduct(c.n0, c.n1);
    axis.Unitize();
    EXPECT_LT(std::fabs(std::fabs(r.axis * axis) - 1.0), 1e-9);
    const double net = std::remainder(r.angle, 2 * ON_PI) * 180.0 / ON_PI;
    EXPECT_NEAR(std::fabs(net), c.degrees, 1e-7);
  }
}

TEST(NormalToNormalRotation, ParallelAndZeroNormalsNeverGiveNaN) {
  const ON_3dPoint P0(0, 0, 0), P1(3, 1, 0);
  // Equal normals: no turn.
  kit::NormalRotation same = kit::NormalToNormalRotation(P0, {0, 0, 1}, P1, {0, 0, 1});
  EXPECT_FALSE(same.IsTurn());
  EXPECT_TRUE(same.Xform().IsIdentity());
  // Opposite normals: a half turn about an axis perpendicular to n0.
  for (ON_3dVector n : {ON_3dVector(0, 0, 1), ON_3dVector(1, 0, 0), ON_3dVector(0.6, 0, 0.8)}) {
    kit::NormalRotation half = kit::NormalToNormalRotation(P0, n, P1, -n);
    EXPECT_NEAR(std::fabs(half.angle), ON_PI, 1e-12);
    EXPECT_NEAR(half.axis.Length(), 1.0, 1e-12);
    EXPECT_NEAR(half.axis * n, 0.0, 1e-12);
    EXPECT_LT((Carried(half, n) + n).Length(), 1e-9);
    EXPECT_TRUE(half.Xform().IsValid());
  }
  // A zero normal on either side: no turn.
  EXPECT_FALSE(kit::NormalToNormalRotation(P0, {0, 0, 0}, P1, {0, 0, 1}).IsTurn());
  EXPECT_FALSE(kit::NormalToNormalRotation(P0, {0, 0, 1}, P1, {0, 0, 0}).IsTurn());
  EXPECT_TRUE(kit::NormalToNormalRotation(P0, {0, 0, 0}, P1, {0, 0, 0}).Xform().IsValid());
  // Non-unit input is measured as its direction.
  kit::NormalRotation scaled = kit::NormalToNormalRotation(P0, {0, 0, 3}, P1, {2, 0, 0});
  EXPECT_LT((Carried(scaled, {0, 0, 1}) - ON_3dVector(1, 0, 0)).Length(), 1e-9);
}

// ------------------------------------------------------------ mode loop

TEST_F(StimondTest, EnterOrEscapeAtModeChangeStartsMove) {
  for (const char* answer : {"", "Esc"}) {
    SCOPED_TRACE(std::string("answer '") + answer + "'");
    host->ClearOutput();
    EXPECT_EQ(Run({"Stimond => failure", answer, "Esc"}), 0) << Out();
    EXPECT_NE(Out().find("Mode change"), std::string::npos);
    EXPECT_NE(Out().find("Select objects to orient"), std::string::npos) << Out();
    EXPECT_EQ(host->LastResult(), CRhinoCommand::failure);
  }
  host->ClearOutput();
  EXPECT_EQ(Run({"Stimond => failure", "Mode=Rotate", "Esc"}), 0) << Out();
  EXPECT_NE(Out().find("Select objects to rotate"), std::string::npos) << Out();
  EXPECT_EQ(Out().find("Select objects to orient"), std::string::npos);
  // The list holds the eight modes.
  host->ClearOutput();
  EXPECT_EQ(Run({"Stimond => failure", "Mode=Nope", "Flip", "Esc"}), 0) << Out();
  EXPECT_NE(Out().find("( Move Scale Rotate 1DScale 2DScale UVScale NormalDirectionMove Flip ):"), std::string::npos)
      << Out();
  EXPECT_NE(Out().find("Select objects to flip"), std::string::npos) << Out();
}

TEST_F(StimondTest, EscapeCodesNeverSuccess) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  const std::vector<ResultCase> cases = {
      {{"Mode=Scale", "Esc"}, CRhinoCommand::cancel},
      {{"Mode=Scale", "Enter"}, CRhinoCommand::nothing},
      {{"Mode=Rotate", "Esc"}, CRhinoCommand::failure},
      {{"Mode=1DScale", "Esc"}, CRhinoCommand::failure},
      {{"Mode=2DScale", "Esc"}, CRhinoCommand::failure},
      {{"Mode=UVScale", "Esc"}, CRhinoCommand::failure},
      {{"Mode=NormalDirectionMove", "Esc"}, CRhinoCommand::failure},
      {{"Mode=Flip", "Esc"}, CRhinoCommand::failure},
      {{"Esc", "Esc"}, CRhinoCommand::failure},
      {{"Mode=Rotate", "Enter"}, CRhinoCommand::failure},
      // Base pick left, first value prompt left, UVScale's click left.
      {{"Mode=Scale", "pick a", "Enter", "Esc"}, CRhinoCommand::failure},
      {{"Mode=Scale", "pick a", "Enter", "pick base", "Esc"}, CRhinoCommand::failure},
      {{"Mode=Rotate", "pick a", "Enter", "pick base", "Enter"}, CRhinoCommand::failure},
      {{"Mode=UVScale", "pick a", "Enter", "pick base", "Enter"}, CRhinoCommand::failure},
  };
  ExpectResults("Stimond => any", cases);
  ExpectLine(L"a", {1, 1, 1}, {3, 3, 3});  // nothing was transformed
}

TEST_F(StimondTest, BaseAskedOncePerRunAfterTheFirstPick) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  // Scale takes the still-selected result of its previous pass again.
  EXPECT_EQ(Run({"Stimond => failure", "Mode=Rotate", "pick a", "Enter", "pick base", "90", "Mode=Scale", "pick a",
                 "Enter", "2", "0.5", "Esc"}),
            0)
      << Out();
  const std::string out = Out();
  EXPECT_EQ(efx::CountOf(out, "Select base surface or polysurface"), 1) << out;
  // The base prompt follows the first object prompt.
  EXPECT_LT(out.find("Select objects to rotate"), out.find("Select base surface or polysurface"));
  // 90 about Z through (2,2,0), then x2 and x0.5 about the same base point.
  ExpectLine(L"a", {3, 1, 1}, {1, 3, 3});
}

// The seven value modes and Flip, each on the line (1,1,1)-(3,3,3) above the
// plane: centre (2,2,2), frame point (2,2,0), normal +Z, plane axes X, Y.
TEST_F(StimondTest, ValueModesTransformInTheObjectsFrame) {
  struct Case {
    std::vector<std::string> answers;
    ON_3dPoint a, b;
    CRhinoCommand::result result;
  } cases[] = {
      {{"Mode=Scale", "pick a", "Enter", "pick base", "2", "Esc"}, {0, 0, 2}, {4, 4, 6}, CRhinoCommand::cancel},
      {{"Mode=1DScale", "pick a", "Enter", "pick base", "2", "Esc"}, {1, 1, 2}, {3, 3, 6}, CRhinoCommand::failure},
      {{"Mode=2DScale", "pick a", "Enter", "pick base", "2", "Esc"}, {0, 0, 1}, {4, 4, 3}, CRhinoCommand::failure},
      {{"Mode=UVScale", "pick a", "Enter", "pick base", "0,0,0", "2", "Esc"}, {0, 1, 1}, {4, 3, 3}, CRhinoCommand::failure},
      {{"Mode=UVScale", "pick a", "Enter", "pick base", "0,0,0", "Direction", "2", "Esc"},
       {1, 0, 1},
       {3, 4, 3},
       CRhinoCommand::failure},
      {{"Mode=Rotate", "pick a", "Enter", "pick base", "90", "Esc"}, {3, 1, 1}, {1, 3, 3}, CRhinoCommand::failure},
      {{"Mode=NormalDirectionMove", "pick a", "Enter", "pick base", "2", "Esc"}, {1, 1, 3}, {3, 3, 5}, CRhinoCommand::failure},
      // Half turn about the frame's y axis (0,1,0) through (2,2,0).
      {{"Mode=Flip", "pick a", "Enter", "pick base", "Esc"}, {3, 1, -1}, {1, 3, -3}, CRhinoCommand::failure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers[0] + " " + c.answers[c.answers.size() - 2]);
    Fresh();
    AddPlane();
    efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
    EXPECT_EQ(RunWith("Stimond => any", c.answers), 0) << Out();
    EXPECT_EQ(host->LastResult(), c.result);
    ExpectLine(L"a", c.a, c.b);
  }
}

// Flip has no prompt after the pick: a later pass must ask for objects again
// rather than take the just-flipped (still selected) ones and flip them back
// and forth without end.
TEST_F(StimondTest, FlipFlipsEachPickOnceAndAsksAgain) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  efx::AddLine(Doc(), {5, 6, 1}, {5, 8, 1}, L"b");  // centre (5,7,1), base point (5,7,0)
  EXPECT_EQ(Run({"Stimond => failure", "Mode=Flip", "pick a", "Enter", "pick base", "pick b", "Enter", "Esc"}), 0)
      << Out();
  // The third pass asks for objects again and takes the Escape.
  EXPECT_NE(Out().find("Select objects to flip ( Mode=Flip ): Esc"), std::string::npos) << Out();
  // Half turns about the frame's y axis through (2,2,0) and (5,7,0).
  ExpectLine(L"a", {3, 1, -1}, {1, 3, -3});
  ExpectLine(L"b", {5, 6, -1}, {5, 8, -1});
}

TEST_F(StimondTest, ScaleDoublesEachObjectAboutItsOwnBasePoint) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  efx::AddLine(Doc(), {5, 6, 1}, {5, 8, 1}, L"b");  // centre (5,7,1), base point (5,7,0)
  EXPECT_EQ(Run({"Stimond => cancel", "Mode=Scale", "pick a b", "Enter", "pick base", "2", "Esc"}), 0) << Out();
  ExpectLine(L"a", {0, 0, 2}, {4, 4, 6});
  ExpectLine(L"b", {5, 5, 2}, {5, 9, 2});
}

TEST_F(StimondTest, ScaleZeroChangesNothingAndOneAsksTheSecondPrompt) {
  AddPlane();
  CRhinoObject* a = efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  EXPECT_EQ(Run({"Stimond => cancel", "Mode=Scale", "pick a", "Enter", "pick base", "0", "Esc"}), 0) << Out();
  EXPECT_FALSE(a->IsDeleted());  // not even replaced
  EXPECT_EQ(Out().find("Scale factor or move mouse and click"), std::string::npos);

  host->ClearOutput();
  EXPECT_EQ(Run({"Stimond => cancel", "Mode=Scale", "pick a", "Enter", "pick base", "1", "3", "Esc"}), 0) << Out();
  EXPECT_NE(Out().find("Scale factor or move mouse and click"), std::string::npos) << Out();
  ExpectLine(L"a", {-1, -1, 3}, {5, 5, 9});  // x3 about (2,2,0)

  // Escape at the second prompt: the pass goes on with factor 1.
  host->ClearOutput();
  EXPECT_EQ(Run({"Stimond => cancel", "Mode=Scale", "pick a", "Enter", "pick base", "1", "Esc", "Esc"}), 0) << Out();
  ExpectLine(L"a", {-1, -1, 3}, {5, 5, 9});
  EXPECT_NE(Out().find("Scale factor or move mouse and click: Esc\nSelect objects to scale"), std::string::npos) << Out();
}

TEST_F(StimondTest, DragsEchoTheAppliedValue) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  // Rotate: 5 units to the right are 100 degrees.
  EXPECT_EQ(Run({"Stimond => failure", "Mode=Rotate", "pick a", "Enter", "pick base", "0,0,0", "5,0,0", "Esc"}), 0) << Out();
  EXPECT_NE(Out().find("Rotation angle is 100.000000"), std::string::npos) << Out();
  ExpectLine(L"a", efx::Turned({1, 1, 1}, {0, 0, 1}, 100, {2, 2, 0}), efx::Turned({3, 3, 3}, {0, 0, 1}, 100, {2, 2, 0}));

  // NormalDirectionMove: 5 units are 0.5 along the normal.
  Fresh();
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  EXPECT_EQ(Run({"Stimond => failure", "Mode=NormalDirectionMove", "pick a", "Enter", "pick base", "0,0,0", "5,0,0", "Esc"}), 0)
      << Out();
  EXPECT_NE(Out().find("MovingDistance is 0.500000"), std::string::npos) << Out();
  ExpectLine(L"a", {1, 1, 1.5}, {3, 3, 3.5});

  // Typed values are not echoed.
  host->ClearOutput();
  EXPECT_EQ(Run({"Stimond => failure", "Mode=Rotate", "pick a", "Enter", "pick base", "30", "Esc"}), 0) << Out();
  EXPECT_EQ(Out().find("Rotation angle is"), std::string::npos);
}

TEST_F(StimondTest, RotateKeepsItsReferencePointAcrossPasses) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  // First pass clicks B = (1,0,0) and drags to (2,0,0): 20 degrees. Second
  // pass types 0 and drags to (3,0,0): measured from the kept B, 40 degrees.
  EXPECT_EQ(Run({"Stimond => failure", "Mode=Rotate", "pick a", "Enter", "pick base", "1,0,0", "2,0,0", "pick a", "Enter", "0",
                 "3,0,0", "Esc"}),
            0)
      << Out();
  EXPECT_NE(Out().find("Rotation angle is 20.000000"), std::string::npos) << Out();
  EXPECT_NE(Out().find("Rotation angle is 40.000000"), std::string::npos) << Out();
  ExpectLine(L"a", efx::Turned({1, 1, 1}, {0, 0, 1}, 60, {2, 2, 0}), efx::Turned({3, 3, 3}, {0, 0, 1}, 60, {2, 2, 0}));
}

TEST_F(StimondTest, ObjectsBesideTheFacesAreLeftAlone) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  // Centre (12,0,1): its nearest base point (10,0,0) lies on the plane's edge.
  CRhinoObject* b = efx::AddLine(Doc(), {11, 0, 1}, {13, 0, 1}, L"b");
  for (const char* mode : {"Mode=Scale", "Mode=Flip", "Mode=Rotate"}) {
    SCOPED_TRACE(mode);
    std::vector<std::string> lines = {"Stimond => any", mode, "pick a b", "Enter", "pick base"};
    if (std::string(mode) != "Mode=Flip") lines.push_back("2");
    lines.push_back("Esc");
    EXPECT_EQ(Run(lines), 0) << Out();
    EXPECT_FALSE(b->IsDeleted()) << "the object beside the base was replaced";
  }
  ExpectLine(L"b", {11, 0, 1}, {13, 0, 1});
}

TEST_F(StimondTest, FramesOnCurvedBases) {
  // Cylinder: an object outside at angle 90 degrees has the frame (0,5,5), normal +Y.
  {
    std::unique_ptr<ON_Brep> c(efx::CylinderBrep(5, 10));
    efx::AddNamed(Doc(), *c, L"cyl");
    efx::AddLine(Doc(), {-1, 7, 5}, {1, 7, 5}, L"a");
    EXPECT_EQ(Run({"Stimond => failure", "Mode=Rotate", "pick a", "Enter", "pick cyl", "90", "Esc"}), 0) << Out();
    ExpectLine(L"a", {0, 7, 6}, {0, 7, 4});  // turned about +Y through (0,5,5)
  }
  // Sphere: an object at 45 degrees in the YZ plane moves 2 along (0,1,1)/sqrt2.
  {
    Fresh();
    std::unique_ptr<ON_Brep> s(efx::SphereBrep(5));
    efx::AddNamed(Doc(), *s, L"ball");
    const ON_3dPoint c(0, 7 * kS2, 7 * kS2);
    efx::AddLine(Doc(), c + ON_3dVector(-1, 0, 0), c + ON_3dVector(1, 0, 0), L"a");
    EXPECT_EQ(Run({"Stimond => failure", "Mode=NormalDirectionMove", "pick a", "Enter", "pick ball", "2", "Esc"}), 0) << Out();
    const ON_3dVector d(0, 2 * kS2, 2 * kS2);
    ExpectLine(L"a", c + ON_3dVector(-1, 0, 0) + d, c + ON_3dVector(1, 0, 0) + d, 1e-5);
  }
}

// ------------------------------------------------------------ OnEdge in the value modes

TEST_F(StimondTest, RotateOnAPickedEdgeUsesItsMeanNormal) {
  AddBox();
  efx::AddLine(Doc(), {1, 1, 5}, {3, 1, 5}, L"a");  // centre (2,1,5), over the top face
  const std::string edge = BoxEdge({2, 0, 4});       // top front edge
  EXPECT_EQ(Run({"Stimond => failure", "Mode=Rotate", "pick a", "Enter", "pick box", "OnEdge", "0,0,0", "pick " + edge, "90",
                 "Esc"}),
            0)
      << Out();
  // Frame: the edge point nearest to (2,1,4) and the mean of +Z and -Y.
  const ON_3dVector n(0, -kS2, kS2);
  ExpectLine(L"a", efx::Turned({1, 1, 5}, n, 90, {2, 0, 4}), efx::Turned({3, 1, 5}, n, 90, {2, 0, 4}));
}

TEST_F(StimondTest, OnEdgeFromTheSecondPromptAndVertexPicks) {
  AddBox();
  // OnEdge chosen at the second prompt: the edge pick follows, then the
  // second prompt again; the frame lies on the picked edge.
  efx::AddLine(Doc(), {1, 1, 5}, {3, 1, 5}, L"a");
  const std::string edge = BoxEdge({2, 0, 4});
  EXPECT_EQ(Run({"Stimond => failure", "Mode=Rotate", "pick a", "Enter", "pick box", "0,0,0", "OnEdge", "pick " + edge,
                 "90", "Esc"}),
            0)
      << Out();
  EXPECT_EQ(efx::CountOf(Out(), "Rotation angle or move mouse and click"), 2) << Out();
  const ON_3dVector n(0, -kS2, kS2);
  ExpectLine(L"a", efx::Turned({1, 1, 5}, n, 90, {2, 0, 4}), efx::Turned({3, 1, 5}, n, 90, {2, 0, 4}));

  // A vertex: the frame point is the vertex, the normal the unit sum over the
  // trims of its three edges (each face twice): (-1,-1,1)/sqrt3.
  Fresh();
  AddBox();
  efx::AddLine(Doc(), {1, 1, 5}, {3, 1, 5}, L"b");
  EXPECT_EQ(Run({"Stimond => failure", "Mode=NormalDirectionMove", "pick b", "Enter", "pick box", "OnEdge", "0,0,0",
                 "pick " + BoxVertex({0, 0, 4}), "3", "Esc"}),
            0)
      << Out();
  const double k = std::sqrt(3.0);
  ExpectLine(L"b", {1 - k, 1 - k, 5 + k}, {3 - k, 1 - k, 5 + k});

  // OnEdge switched off at the edge pick: no edge, the face frame again.
  Fresh();
  AddBox();
  efx::AddLine(Doc(), {1, 1, 5}, {3, 1, 5}, L"c");  // over the top face: frame (2,1,4), +Z
  EXPECT_EQ(Run({"Stimond => failure", "Mode=1DScale", "pick c", "Enter", "pick box", "OnEdge", "0,0,0", "OnEdge", "2",
                 "Esc"}),
            0)
      << Out();
  EXPECT_EQ(efx::CountOf(Out(), "Select edge or vertex"), 1) << Out();
  ExpectLine(L"c", {1, 1, 6}, {3, 1, 6});
}

TEST_F(StimondTest, UVScaleTextAtTheSecondPromptLeavesTheFactorOne) {
  AddPlane();
  CRhinoObject* a = efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  EXPECT_EQ(Run({"Stimond => failure", "Mode=UVScale", "pick a", "Enter", "pick base", "0,0,0", "abc", "Esc"}), 0)
      << Out();
  // The pass went on with v = 0: the line was replaced by an unchanged copy.
  EXPECT_TRUE(a->IsDeleted());
  ExpectLine(L"a", {1, 1, 1}, {3, 3, 3});
  EXPECT_NE(Out().find("Select objects to scale UV direction ( Mode=UVScale ): Esc"), std::string::npos) << Out();
}

TEST_F(StimondTest, EdgeAwareFramesWithoutNormalLeaveObjectsUnchanged) {
  AddBox();
  // Nearest box point of (2,-1,5) is on the top front edge: no normal with OnEdge off.
  CRhinoObject* a = efx::AddLine(Doc(), {1, -1, 5}, {3, -1, 5}, L"a");
  for (const char* mode : {"Mode=Rotate", "Mode=1DScale", "Mode=2DScale", "Mode=NormalDirectionMove"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(Run({"Stimond => failure", mode, "pick a", "Enter", "pick box", "2", "Esc"}), 0) << Out();
    EXPECT_FALSE(a->IsDeleted());
  }
  // OnEdge on but the value typed at the first prompt: no edge was picked.
  CRhinoObject* b = efx::AddLine(Doc(), {1, 1, 5}, {3, 1, 5}, L"b");
  EXPECT_EQ(Run({"Stimond => failure", "Mode=Rotate", "pick b", "Enter", "pick box", "OnEdge", "90", "Esc"}), 0) << Out();
  EXPECT_FALSE(b->IsDeleted());
  // OnEdge on and the edge pick left.
  EXPECT_EQ(Run({"Stimond => failure", "Mode=1DScale", "pick b", "Enter", "pick box", "OnEdge", "0,0,0", "Esc", "3", "Esc"}), 0)
      << Out();
  EXPECT_FALSE(b->IsDeleted());
  for (const CRhinoObject* o : Doc().Objects()) {
    ON_BoundingBox bb;
    if (!o->IsDeleted() && o->GetTightBoundingBox(bb)) {
      EXPECT_TRUE(bb.m_min.IsValid() && bb.m_max.IsValid());
    }
  }
}

TEST_F(StimondTest, EdgePickOfAnotherObjectIsAskedAgain) {
  AddBox();
  std::unique_ptr<ON_Brep> other(efx::BoxBrep({10, 0, 0}, {12, 2, 2}));
  CRhinoObject* o = efx::AddNamed(Doc(), *other, L"other");
  efx::AddLine(Doc(), {1, 1, 5}, {3, 1, 5}, L"a");
  const std::string edge = BoxEdge({2, 0, 4});
  EXPECT_EQ(Run({"Stimond => failure", "Mode=Rotate", "pick a", "Enter", "pick box", "OnEdge", "0,0,0", "pick other/edge:0",
                 "pick " + edge, "90", "Esc"}),
            0)
      << Out();
  EXPECT_EQ(efx::CountOf(Out(), "Select edge or vertex"), 2) << Out();
  EXPECT_FALSE(o->IsDeleted());
  const ON_3dVector n(0, -kS2, kS2);
  ExpectLine(L"a", efx::Turned({1, 1, 5}, n, 90, {2, 0, 4}), efx::Turned({3, 1, 5}, n, 90, {2, 0, 4}));
}

// ------------------------------------------------------------ Move

TEST_F(StimondTest, MoveOnAPlaneKeepsOrientation) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  EXPECT_EQ(Run({"Stimond => failure", "Enter", "pick a", "Enter", "pick base", "7,5,0", "Esc"}), 0) << Out();
  ExpectLine(L"a", {6, 4, 1}, {8, 6, 3});
  EXPECT_TRUE(efx::Live(Doc(), L"a").size() == 1);
}

TEST_F(StimondTest, MoveFromASideFaceToTheTopTurnsAQuarter) {
  AddBox();
  efx::AddLine(Doc(), {5, 1, 2}, {5, 3, 2}, L"a");  // beside the face x = 4: P0 (4,2,2), n0 +X
  std::unique_ptr<ON_Brep> small(efx::BoxBrep({5, 1, 1}, {6, 3, 3}));  // centre (5.5,2,2), same P0
  efx::AddNamed(Doc(), *small, L"s");
  EXPECT_EQ(Run({"Stimond => failure", "Enter", "pick a s", "Enter", "pick box", "2,2,4", "Esc"}), 0) << Out();
  // Moved by (-2,0,2) and turned +X onto +Z about -Y through (2,2,4).
  ExpectLine(L"a", {2, 1, 5}, {2, 3, 5});
  std::vector<const CRhinoObject*> s = efx::Live(Doc(), L"s");
  ASSERT_EQ(s.size(), 1u);
  ON_BoundingBox bb;
  ASSERT_TRUE(s[0]->GetTightBoundingBox(bb));
  EXPECT_LT(Dist(bb.m_min, {1, 1, 5}), 1e-6) << Str(bb.m_min);
  EXPECT_LT(Dist(bb.m_max, {3, 3, 6}), 1e-6) << Str(bb.m_max);
}

TEST_F(StimondTest, MovePointsAndCurvesKeepAttributes) {
  AddPlane();
  CRhinoObject* p = efx::AddPoint(Doc(), {1, 1, 1}, L"p");
  CRhinoObjectAttributes attrs = Doc().DefaultAttributes();
  attrs.m_name = L"a";
  attrs.m_analysis_modes.push_back(ON_CreateUuid());
  attrs.m_color = ON_Color(10, 20, 30);
  attrs.m_color_source = CRhinoObjectAttributes::color_from_object;
  CRhinoObject* a = Doc().AddCurveObject(ON_Line({1, 1, 1}, {3, 3, 3}), &attrs);
  ASSERT_TRUE(a);
  EXPECT_EQ(Run({"Stimond => failure", "Enter", "pick p a", "Enter", "pick base", "5,5,0", "Esc"}), 0) << Out();
  // Source centre: mean of (1,1,1) and (2,2,2); P0 (1.5,1.5,0).
  std::vector<const CRhinoObject*> pts = efx::Live(Doc(), L"p");
  ASSERT_EQ(pts.size(), 1u);
  EXPECT_LT(Dist(ON_Point::Cast(pts[0]->Geometry())->point, {4.5, 4.5, 1}), kTol);
  ExpectLine(L"a", {4.5, 4.5, 1}, {6.5, 6.5, 3});
  const CRhinoObject* moved = efx::Live(Doc(), L"a")[0];
  EXPECT_EQ(moved->Attributes().m_color, ON_Color(10, 20, 30));
  EXPECT_EQ(moved->Attributes().m_analysis_modes, attrs.m_analysis_modes);
  EXPECT_NE(moved->Id(), a->Id());
  EXPECT_TRUE(p->IsDeleted());
}

TEST_F(StimondTest, MoveCopyKeepsTheOriginal) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  EXPECT_EQ(Run({"Stimond => failure", "Enter", "pick a", "Enter", "pick base", "Copy", "7,5,0", "-3,-2,0", "Enter", "Esc"}), 0)
      << Out();
  std::vector<const CRhinoObject*> live = efx::Live(Doc(), L"a");
  ASSERT_EQ(live.size(), 3u);
  std::vector<ON_3dPoint> starts;
  for (const CRhinoObject* o : live) starts.push_back(ON_Curve::Cast(o->Geometry())->PointAtStart());
  for (ON_3dPoint expected : {ON_3dPoint(1, 1, 1), ON_3dPoint(6, 4, 1), ON_3dPoint(-4, -3, 1)}) {
    bool found = false;
    for (const ON_3dPoint& s : starts) found = found || Dist(s, expected) < kTol;
    EXPECT_TRUE(found) << "no copy starting at " << Str(expected);
  }
  // Enter ended the pass and switched Copy off: "New location" asked three times.
  EXPECT_EQ(efx::CountOf(Out(), "New location"), 4) << Out();
}

TEST_F(StimondTest, MoveOntoAnEdgeAndAVertex) {
  AddBox();
  efx::AddLine(Doc(), {1, 2, 5}, {3, 2, 5}, L"a");  // P0 (2,2,4), n0 +Z
  const std::string edge = BoxEdge({2, 0, 4});
  EXPECT_EQ(Run({"Stimond => failure", "Enter", "pick a", "Enter", "pick box", "OnEdge", "pick " + edge, "2,0,4", "Esc"}), 0) << Out();
  // Onto the top front edge: n1 = (0,-1,1)/sqrt2, a 45 degree turn about +X.
  const ON_3dVector x(1, 0, 0);
  ExpectLine(L"a", efx::Turned({1, 0, 5}, x, 45, {2, 0, 4}), efx::Turned({3, 0, 5}, x, 45, {2, 0, 4}));

  // Onto the vertex (0,0,4): P1 is the vertex, n1 the mean of three normals;
  // the flag is then off, so the next placement goes straight to "New location".
  Fresh();
  AddBox();
  efx::AddLine(Doc(), {1, 2, 5}, {3, 2, 5}, L"b");
  const std::string vertex = BoxVertex({0, 0, 4});
  EXPECT_EQ(Run({"Stimond => failure", "Enter", "pick b", "Enter", "pick box", "Copy", "OnEdge", "pick " + vertex, "1,1,1", "2,2,4",
                 "Enter", "Esc"}),
            0)
      << Out();
  EXPECT_EQ(efx::CountOf(Out(), "Select edge or vertex to orient on"), 1) << Out();
  const ON_3dVector n1 = ON_3dVector(-1, -1, 1).UnitVector();
  ON_3dVector axis = ON_CrossProduct({0, 0, 1}, n1);
  const double degrees = std::acos(n1.z) * 180.0 / ON_PI;
  const ON_3dPoint P1(0, 0, 4);
  const ON_3dVector D = P1 - ON_3dPoint(2, 2, 4);
  const ON_3dPoint ea = efx::Turned(ON_3dPoint(1, 2, 5) + D, axis, degrees, P1);
  const ON_3dPoint eb = efx::Turned(ON_3dPoint(3, 2, 5) + D, axis, degrees, P1);
  bool found = false;
  for (const CRhinoObject* o : efx::Live(Doc(), L"b")) {
    const ON_Curve* c = ON_Curve::Cast(o->Geometry());
    found = found || (Dist(c->PointAtStart(), ea) < kTol && Dist(c->PointAtEnd(), eb) < kTol);
  }
  EXPECT_TRUE(found) << "no copy at the vertex";
  EXPECT_EQ(efx::Live(Doc(), L"b").size(), 3u);
}

TEST_F(StimondTest, MoveRefusesEdgesOfOtherObjects) {
  AddBox();
  std::unique_ptr<ON_Brep> other(efx::BoxBrep({10, 0, 0}, {12, 2, 2}));
  efx::AddNamed(Doc(), *other, L"other");
  efx::AddLine(Doc(), {1, 2, 5}, {3, 2, 5}, L"a");
  const std::string edge = BoxEdge({2, 0, 4});
  EXPECT_EQ(Run({"Stimond => failure", "Enter", "pick a", "Enter", "pick box", "OnEdge", "pick other/edge:0", "pick " + edge, "2,0,4",
                 "Esc"}),
            0)
      << Out();
  EXPECT_EQ(efx::CountOf(Out(), "Select edge or vertex to orient on"), 2) << Out();
  const ON_3dVector x(1, 0, 0);
  ExpectLine(L"a", efx::Turned({1, 0, 5}, x, 45, {2, 0, 4}), efx::Turned({3, 0, 5}, x, 45, {2, 0, 4}));

  // Source edge: another object's edge is refused; Escape switches the flag
  // off and returns to the object prompt without a pass.
  host->ClearOutput();
  EXPECT_EQ(Run({"Stimond => failure", "Enter", "OnEdge", "pick a", "Enter", "pick box", "pick other/edge:0", "Esc",
                 "Esc"}),
            0)
      << Out();
  EXPECT_EQ(efx::CountOf(Out(), "Select edge or vertex"), 2) << Out();
  EXPECT_NE(Out().find("( OnEdge=Yes ): Esc\nSelect objects to orient ( Mode=Move OnEdge=No )"), std::string::npos)
      << Out();
}

TEST_F(StimondTest, MoveWithASourceEdgeTakesItsNormal) {
  AddBox();
  efx::AddLine(Doc(), {1, 2, 5}, {3, 2, 5}, L"a");  // P0 (2,2,4) on top
  const std::string edge = BoxEdge({4, 2, 4});       // top right edge: n0 = (1,0,1)/sqrt2
  EXPECT_EQ(Run({"Stimond => failure", "Enter", "OnEdge", "pick a", "Enter", "pick box", "pick " + edge, "2,2,4", "Esc"}), 0) << Out();
  // Same place, turned from (1,0,1)/sqrt2 to +Z: 45 degrees about -Y.
  const ON_3dVector axis(0, -1, 0);
  ExpectLine(L"a", efx::Turned({1, 2, 5}, axis, 45, {2, 2, 4}), efx::Turned({3, 2, 5}, axis, 45, {2, 2, 4}));
}

TEST_F(StimondTest, MoveAroundACylinderTurnsWithTheSurface) {
  std::unique_ptr<ON_Brep> c(efx::CylinderBrep(5, 10));
  efx::AddNamed(Doc(), *c, L"cyl");
  efx::AddLine(Doc(), {6, -1, 5}, {6, 1, 5}, L"a");  // P0 (5,0,5), n0 +X
  efx::AddLine(Doc(), {6, -1, 2}, {6, 1, 2}, L"b");  // P0 (5,0,2)
  EXPECT_EQ(Run({"Stimond => failure", "Enter", "pick a", "Enter", "pick cyl", "0,5,5", "pick b", "Enter", "5,0,8", "Esc"}), 0) << Out();
  ExpectLine(L"a", {1, 6, 5}, {-1, 6, 5}, 1e-6);  // a quarter turn about Z
  ExpectLine(L"b", {6, -1, 8}, {6, 1, 8}, 1e-6);  // along a straight line: unturned
}

// ------------------------------------------------------------ previews

TEST_F(StimondTest, ScalePreviewDrawsLabelLineAndScaledCopy) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  EXPECT_EQ(Run({"Stimond => cancel", "Mode=Scale", "pick a", "Enter", "pick base", "0,0,0", "cursor 5,0,0", "Esc", "Esc"}), 0)
      << Out();
  ASSERT_FALSE(host->Frames().empty());
  const CRhinoDrawFrame& f = host->Frames().back();
  using K = CRhinoDrawRecord::Kind;
  EXPECT_EQ(Kinds(f), (std::vector<K>{K::String, K::Line, K::Curve}));
  const CRhinoDrawRecord* text = FindRecord(f, K::String);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, L"scale factor 1.50000");
  EXPECT_EQ(text->color, ON_Color(255, 255, 255));
  EXPECT_EQ(text->height, 24);
  EXPECT_EQ(text->font, L"System");
  const CRhinoDrawRecord* line = FindRecord(f, K::Line);
  ASSERT_TRUE(line && line->points.size() >= 2);
  EXPECT_LT(Dist(line->points.front(), {0, 0, 0}), kTol);
  EXPECT_LT(Dist(line->points.back(), {5, 0, 0}), kTol);
  EXPECT_TRUE(line->color_unset);
  EXPECT_EQ(line->thickness, 0);
  const CRhinoDrawRecord* curve = FindRecord(f, K::Curve);
  ASSERT_TRUE(curve && curve->points.size() >= 2);
  EXPECT_LT(Dist(curve->points.front(), {0.5, 0.5, 1.5}), kTol);  // x1.5 about (2,2,0)
  EXPECT_LT(Dist(curve->points.back(), {3.5, 3.5, 4.5}), kTol);
  // Escape at the second prompt left the line as it was (factor 1).
  ExpectLine(L"a", {1, 1, 1}, {3, 3, 3});
}

TEST_F(StimondTest, PreviewRedrawRequestsRunOncePerFrame) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  efx::AddLine(Doc(), {5, 6, 1}, {5, 8, 1}, L"b");
  auto redraws = [&](int cursors) {
    std::vector<std::string> lines = {"Stimond => cancel", "Mode=Scale", "pick a b", "Enter", "pick base", "0,0,0"};
    for (int i = 0; i < cursors; i++) lines.push_back("cursor " + std::to_string(i + 1) + ",0,0");
    lines.insert(lines.end(), {"Esc", "Esc"});
    const int before = Doc().RedrawCount();
    EXPECT_EQ(Run(lines), 0) << Out();
    return Doc().RedrawCount() - before;
  };
  const size_t frames = host->FramesShown();
  const int none = redraws(0);
  const int three = redraws(3);
  // Each frame asks once per drawn object; the document redraws once after the draw.
  EXPECT_EQ(three - none, 3);
  ASSERT_EQ(host->FramesShown(), frames + 3);
  EXPECT_EQ(Kinds(host->Frames().back()).size(), 4u);  // label, line, two copies
}

TEST_F(StimondTest, EdgeAwarePreviewsDrawTheFrameArrow) {
  AddBox();
  efx::AddLine(Doc(), {1, 1, 6}, {3, 1, 6}, L"a");  // centre (2,1,6) over the top face
  const std::string edge = BoxEdge({2, 0, 4});
  EXPECT_EQ(Run({"Stimond => failure", "Mode=1DScale", "pick a", "Enter", "pick box", "OnEdge", "0,0,0", "pick " + edge,
                 "cursor 0,5,0", "Esc", "Esc"}),
            0)
      << Out();
  ASSERT_FALSE(host->Frames().empty());
  const CRhinoDrawFrame& f = host->Frames().back();
  using K = CRhinoDrawRecord::Kind;
  EXPECT_EQ(Kinds(f), (std::vector<K>{K::String, K::Line, K::Arrow, K::Curve}));
  const CRhinoDrawRecord* arrow = FindRecord(f, K::Arrow);
  ASSERT_TRUE(arrow && !arrow->points.empty());
  EXPECT_LT(Dist(arrow->points.front(), {2, 0, 4}), kTol);
  EXPECT_LT((arrow->vector - ON_3dVector(0, -kS2, kS2)).Length(), kTol);
  // Factor 1.5 along (0,-1,1)/sqrt2 about (2,0,4): (1,1,6) lies 1/sqrt2 along it.
  const CRhinoDrawRecord* curve = FindRecord(f, K::Curve);
  ASSERT_TRUE(curve && !curve->points.empty());
  EXPECT_LT(Dist(curve->points.front(), {1, 0.75, 6.25}), kTol);

  // Without a normal the preview draws no copy and no arrow.
  Fresh();
  AddBox();
  efx::AddLine(Doc(), {1, -1, 5}, {3, -1, 5}, L"b");  // beside the top front edge
  EXPECT_EQ(Run({"Stimond => failure", "Mode=Rotate", "pick b", "Enter", "pick box", "0,0,0", "cursor 1,0,0", "Esc", "Esc"}),
            0)
      << Out();
  ASSERT_FALSE(host->Frames().empty());
  EXPECT_EQ(Kinds(host->Frames().back()), (std::vector<K>{K::String, K::Line}));
  EXPECT_EQ(FindRecord(host->Frames().back(), K::String)->text, L"rotation angle 20.00");
}

TEST_F(StimondTest, UVPreviewHasNoRubberLine) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  EXPECT_EQ(Run({"Stimond => failure", "Mode=UVScale", "pick a", "Enter", "pick base", "0,0,0", "cursor 10,0,0", "Esc", "Esc"}),
            0)
      << Out();
  ASSERT_FALSE(host->Frames().empty());
  const CRhinoDrawFrame& f = host->Frames().back();
  using K = CRhinoDrawRecord::Kind;
  EXPECT_EQ(Kinds(f), (std::vector<K>{K::String, K::Curve}));
  EXPECT_EQ(FindRecord(f, K::String)->text, L"scale factor 2.00000");
  const CRhinoDrawRecord* curve = FindRecord(f, K::Curve);
  EXPECT_LT(Dist(curve->points.front(), {0, 1, 1}), kTol);  // x2 along u (world X) about (2,2,0)
}

TEST_F(StimondTest, MovePreviewDrawsCopyTextArrowsAndMovedCopy) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");  // y-extent 2: h = 1
  // The Scale label and the copy text at the same cursor: the copy text sits
  // 60h = 60 pixels higher.
  EXPECT_EQ(Run({"Stimond => cancel", "Mode=Scale", "pick a", "Enter", "pick base", "0,0,0", "cursor 7,5,0", "Esc", "Esc"}), 0)
      << Out();
  ASSERT_FALSE(host->Frames().empty());
  const ON_2dPoint label = FindRecord(host->Frames().back(), CRhinoDrawRecord::String)->screen;
  EXPECT_EQ(Run({"Stimond => failure", "Enter", "pick a", "Enter", "pick base", "Copy", "cursor 7,5,0", "Esc", "Esc"}), 0) << Out();
  const CRhinoDrawFrame& f = host->Frames().back();
  using K = CRhinoDrawRecord::Kind;
  EXPECT_EQ(Kinds(f), (std::vector<K>{K::String, K::Arrow, K::Arrow, K::Curve}));
  const CRhinoDrawRecord* text = FindRecord(f, K::String);
  EXPECT_EQ(text->text, L"copy mode is ON");
  EXPECT_NEAR(text->screen.x, label.x, 1e-9);
  EXPECT_NEAR(text->screen.y, label.y - 60.0, 1e-9);
  EXPECT_LT(Dist(FindRecord(f, K::Arrow, 0)->points.front(), {2, 2, 0}), kTol);
  EXPECT_LT(Dist(FindRecord(f, K::Arrow, 1)->points.front(), {7, 5, 0}), kTol);
  const CRhinoDrawRecord* curve = FindRecord(f, K::Curve);
  EXPECT_LT(Dist(curve->points.front(), {6, 4, 1}), kTol);
  EXPECT_LT(Dist(curve->points.back(), {8, 6, 3}), kTol);

  // A cursor on the base's boundary edge draws only the copy text.
  EXPECT_EQ(Run({"Stimond => failure", "Enter", "pick a", "Enter", "pick base", "Copy", "cursor 10,0,0", "Esc", "Esc"}), 0) << Out();
  EXPECT_EQ(Kinds(host->Frames().back()), (std::vector<K>{K::String}));
}

// ------------------------------------------------------------ texts and help

TEST_F(StimondTest, JapaneseTextsAndHelpKey) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  RhinoApp().SetLanguageId(1041);
  EXPECT_EQ(Run({"Stimond => cancel", "動作モード=拡大縮小", "h", "pick a", "Enter", "pick base", "2", "Esc"}), 0) << Out();
  const std::string out = Out();
  EXPECT_NE(out.find(ON_wString(L"動作モード変更").ToUtf8()), std::string::npos) << out;
  EXPECT_NE(out.find(ON_wString(L"スケールするオブジェクトを選択。コマンドヘルプは'H'キー。").ToUtf8()), std::string::npos);
  EXPECT_NE(out.find(ON_wString(L"ベースとなるサーフェス、またはポリサーフェスを選択").ToUtf8()), std::string::npos);
  EXPECT_EQ(host->Launcher().m_launched.size(), 1u);
  ExpectLine(L"a", {0, 0, 2}, {4, 4, 6});
}

}  // namespace
