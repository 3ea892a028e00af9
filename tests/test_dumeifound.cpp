// Dumeifound: the transform engine on one untrimmed base surface (seven
// modes, no Flip, no edges), run through the host on small fixtures. Plane
// base z = 0 (normal +Z), cylinder r = 5 about Z, box [0,4]^3.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixtures.h"
#include "host.h"

using efx::Dist;
using efx::Kinds;
using efx::Str;

namespace {

constexpr double kTol = 1e-7;

class DumeifoundTest : public efx::EngineTest {};

// The line (1,1,1)-(3,3,3): centre (2,2,2), frame point (2,2,0), normal +Z.
TEST_F(DumeifoundTest, ValueModesTransformInTheObjectsFrame) {
  struct Case {
    std::vector<std::string> answers;
    ON_3dPoint a, b;
  } cases[] = {
      {{"Mode=Scale", "pick a", "Enter", "pick base", "2", "Esc"}, {0, 0, 2}, {4, 4, 6}},
      {{"Mode=1DScale", "pick a", "Enter", "pick base", "2", "Esc"}, {1, 1, 2}, {3, 3, 6}},
      {{"Mode=2DScale", "pick a", "Enter", "pick base", "2", "Esc"}, {0, 0, 1}, {4, 4, 3}},
      {{"Mode=UVScale", "pick a", "Enter", "pick base", "0,0,0", "2", "Esc"}, {0, 1, 1}, {4, 3, 3}},
      {{"Mode=UVScale", "pick a", "Enter", "pick base", "0,0,0", "Direction", "2", "Esc"}, {1, 0, 1}, {3, 4, 3}},
      {{"Mode=Rotate", "pick a", "Enter", "pick base", "90", "Esc"}, {3, 1, 1}, {1, 3, 3}},
      {{"Mode=NormalDirectionMove", "pick a", "Enter", "pick base", "2", "Esc"}, {1, 1, 3}, {3, 3, 5}},
      {{"Enter", "pick a", "Enter", "pick base", "7,5,0", "Esc"}, {6, 4, 1}, {8, 6, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers[0] + " " + c.answers[c.answers.size() - 2]);
    Fresh();
    AddPlane();
    efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
    EXPECT_EQ(RunWith("Dumeifound => any", c.answers), 0) << Out();
    EXPECT_NE(host->LastResult(), CRhinoCommand::success);
    ExpectLine(L"a", c.a, c.b);
    EXPECT_NE(Out().find("Select base surface:"), std::string::npos) << Out();
  }
}

TEST_F(DumeifoundTest, SevenModesWithoutFlip) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  // "Flip" is not a value of the list: the list's values are shown and asked for.
  EXPECT_EQ(Run({"Dumeifound => failure", "Mode=Flip", "NormalDirectionMove", "Esc"}), 0) << Out();
  EXPECT_NE(Out().find("( Move Scale Rotate 1DScale 2DScale UVScale NormalDirectionMove ):"), std::string::npos)
      << Out();
  EXPECT_EQ(Out().find("Select objects to flip"), std::string::npos) << Out();
  EXPECT_NE(Out().find("Select objects to move normal direction ( Mode=NormalDirectionMove ): Esc"), std::string::npos)
      << Out();
  EXPECT_EQ(host->LastResult(), CRhinoCommand::failure);
}

TEST_F(DumeifoundTest, ExitCodes) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  const std::vector<ResultCase> cases = {
      // Object prompts.
      {{"Mode=Scale", "Esc"}, CRhinoCommand::cancel},
      {{"Mode=Scale", "Enter"}, CRhinoCommand::nothing},
      {{"Mode=Rotate", "Esc"}, CRhinoCommand::failure},
      {{"Esc", "Esc"}, CRhinoCommand::failure},
      // Base pick.
      {{"Mode=Scale", "pick a", "Enter", "Esc"}, CRhinoCommand::failure},
      // First value prompts: nothing in 1DScale and 2DScale, failure elsewhere.
      {{"Mode=1DScale", "pick a", "Enter", "pick base", "Esc"}, CRhinoCommand::nothing},
      {{"Mode=2DScale", "pick a", "Enter", "pick base", "Enter"}, CRhinoCommand::nothing},
      {{"Mode=Scale", "pick a", "Enter", "pick base", "Esc"}, CRhinoCommand::failure},
      {{"Mode=Rotate", "pick a", "Enter", "pick base", "Esc"}, CRhinoCommand::failure},
      {{"Mode=NormalDirectionMove", "pick a", "Enter", "pick base", "Esc"}, CRhinoCommand::failure},
      {{"Mode=UVScale", "pick a", "Enter", "pick base", "Esc"}, CRhinoCommand::failure},
  };
  ExpectResults("Dumeifound => any", cases);
  ExpectLine(L"a", {1, 1, 1}, {3, 3, 3});
}

TEST_F(DumeifoundTest, ObjectsBesideTheSurfaceUseTheBoundaryFrame) {
  AddPlane();
  // Centre (12,0,1): nearest surface point (10,0,0) on the boundary, normal +Z.
  efx::AddLine(Doc(), {11, 0, 1}, {13, 0, 1}, L"b");
  EXPECT_EQ(Run({"Dumeifound => cancel", "Mode=Scale", "pick b", "Enter", "pick base", "2", "Esc"}), 0) << Out();
  ExpectLine(L"b", {12, 0, 2}, {16, 0, 2});
}

TEST_F(DumeifoundTest, AFaceOfAPolysurfaceAsTheBase) {
  std::unique_ptr<ON_Brep> box(efx::BoxBrep({0, 0, 0}, {4, 4, 4}));
  CRhinoObject* b = efx::AddNamed(Doc(), *box, L"box");
  const int top = efx::FaceWithNormal(*ON_Brep::Cast(b->Geometry()), {0, 0, 1});
  ASSERT_GE(top, 0);
  // Centre (6,1,6), beyond the top face: its frame is the nearest point of the
  // face's surface, (4,1,4) on its boundary, with the normal +Z.
  efx::AddLine(Doc(), {5, 1, 6}, {7, 1, 6}, L"a");
  EXPECT_EQ(Run({"Dumeifound => failure", "Mode=NormalDirectionMove", "pick a", "Enter",
                 "pick box/face:" + std::to_string(top), "1.5", "Esc"}),
            0)
      << Out();
  ExpectLine(L"a", {5, 1, 7.5}, {7, 1, 7.5});
}

TEST_F(DumeifoundTest, MoveAroundACylinderAndCopies) {
  std::unique_ptr<ON_Brep> c(efx::CylinderBrep(5, 10));
  efx::AddNamed(Doc(), *c, L"cyl");
  efx::AddLine(Doc(), {6, -1, 5}, {6, 1, 5}, L"a");  // P0 (5,0,5), n0 +X
  EXPECT_EQ(Run({"Dumeifound => failure", "Enter", "pick a", "Enter", "pick cyl", "Copy", "0,5,5", "5,0,8", "Enter",
                 "Esc"}),
            0)
      << Out();
  std::vector<const CRhinoObject*> live = efx::Live(Doc(), L"a");
  ASSERT_EQ(live.size(), 3u);
  struct Expected {
    ON_3dPoint a, b;
  } expected[] = {
      {{6, -1, 5}, {6, 1, 5}},  // the original stays
      {{1, 6, 5}, {-1, 6, 5}},  // a quarter turn round the cylinder
      {{6, -1, 8}, {6, 1, 8}},  // along a straight line: unturned
  };
  for (const Expected& e : expected) {
    bool found = false;
    for (const CRhinoObject* o : live) {
      const ON_Curve* curve = ON_Curve::Cast(o->Geometry());
      found = found || (Dist(curve->PointAtStart(), e.a) < 1e-6 && Dist(curve->PointAtEnd(), e.b) < 1e-6);
    }
    EXPECT_TRUE(found) << "no line from " << Str(e.a) << " to " << Str(e.b);
  }
  // Enter ended the pass: Copy is off again at the next "New location".
  EXPECT_NE(Out().find("New location ( Copy=Yes ): Enter"), std::string::npos) << Out();
}

TEST_F(DumeifoundTest, PreselectionInValueModesButNotInMove) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  // Move never takes the selected object: the object prompt is asked.
  ASSERT_EQ(Run({"Select a"}, false), 0) << Out();
  EXPECT_EQ(Run({"Dumeifound => failure", "Enter", "Esc"}, false), 0) << Out();
  EXPECT_NE(Out().find("Select objects to orient ( Mode=Move ): Esc"), std::string::npos) << Out();
  // Rotate takes it in every pass: the still-selected result of each pass
  // is rotated again without a pick.
  Doc().UnselectAll();
  EXPECT_EQ(Run({"Dumeifound => failure", "Mode=Rotate", "pick a", "Enter", "pick base", "10", "pick a", "Enter", "10",
                 "10", "Esc"}),
            0)
      << Out();
  const ON_3dVector z(0, 0, 1);
  ExpectLine(L"a", efx::Turned({1, 1, 1}, z, 30, {2, 2, 0}), efx::Turned({3, 3, 3}, z, 30, {2, 2, 0}));
}

TEST_F(DumeifoundTest, UVSecondPromptTakesNoText) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  EXPECT_EQ(Run({"Dumeifound => failure", "Mode=UVScale", "pick a", "Enter", "pick base", "0,0,0", "abc", "2", "Esc"}),
            0)
      << Out();
  // The text was not an answer; the typed 2 was.
  ExpectLine(L"a", {0, 1, 1}, {4, 3, 3});
}

TEST_F(DumeifoundTest, DragEchoes) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  EXPECT_EQ(Run({"Dumeifound => failure", "Mode=Rotate", "pick a", "Enter", "pick base", "0,0,0", "5,0,0", "Esc"}), 0)
      << Out();
  EXPECT_NE(Out().find("Rotation angle is 100.000000"), std::string::npos) << Out();
  EXPECT_EQ(Run({"Dumeifound => failure", "Mode=NormalDirectionMove", "pick a", "Enter", "pick base", "0,0,0", "5,0,0",
                 "Esc"}),
            0)
      << Out();
  EXPECT_NE(Out().find("MovingDistance is 0.500000"), std::string::npos) << Out();
  const ON_3dVector z(0, 0, 1);
  ExpectLine(L"a", efx::Turned({1, 1, 1.5}, z, 100, {2, 2, 0}), efx::Turned({3, 3, 3.5}, z, 100, {2, 2, 0}));
}

// ------------------------------------------------------------ previews

TEST_F(DumeifoundTest, ValuePreviewsDrawNoArrowsAndUVDrawsTheLine) {
  AddPlane();
  efx::AddLine(Doc(), {1, 1, 1}, {3, 3, 3}, L"a");
  using K = CRhinoDrawRecord::Kind;
  EXPECT_EQ(Run({"Dumeifound => failure", "Mode=Rotate", "pick a", "Enter", "pick base", "0,0,0", "cursor 0,4.5,0",
                 "Esc", "Esc"}),
            0)
      << Out();
  ASSERT_FALSE(host->Frames().empty());
  const CRhinoDrawFrame& rotate = host->Frames().back();
  EXPECT_EQ(Kinds(rotate), (std::vector<K>{K::String, K::Line, K::Curve}));
  EXPECT_EQ(rotate.records[0].text, L"rotation angle 90.00");
  EXPECT_LT(Dist(rotate.records[2].points.front(), {3, 1, 1}), kTol);

  EXPECT_EQ(Run({"Dumeifound => failure", "Mode=UVScale", "pick a", "Enter", "pick base", "0,0,0", "cursor 10,0,0",
                 "Esc", "Esc"}),
            0)
      << Out();
  const CRhinoDrawFrame& uv = host->Frames().back();
  EXPECT_EQ(Kinds(uv), (std::vector<K>{K::String, K::Line, K::Curve}));
  EXPECT_EQ(uv.records[0].text, L"scale factor 2.00000");
  EXPECT_LT(Dist(uv.records[2].points.front(), {0, 1, 1}), kTol);
}

TEST_F(DumeifoundTest, MovePreviewDrawsWhereTheMovedBoxCutsTheBase) {
  AddPlane();
  // A box through the base: centre (0,0,0) is its own source point.
  std::unique_ptr<ON_Brep> box(efx::BoxBrep({-1, -1, -1}, {1, 1, 1}));
  efx::AddNamed(Doc(), *box, L"cube");
  EXPECT_EQ(Run({"Dumeifound => failure", "Enter", "pick cube", "Enter", "pick base", "Copy", "cursor 3,0,0", "Esc",
                 "Esc"}),
            0)
      << Out();
  ASSERT_FALSE(host->Frames().empty());
  const CRhinoDrawFrame& f = host->Frames().back();
  using K = CRhinoDrawRecord::Kind;
  // Copy text, the moved box, and the four lines where its sides cut z = 0.
  EXPECT_EQ(Kinds(f), (std::vector<K>{K::String, K::Brep, K::Curve, K::Curve, K::Curve, K::Curve}));
  EXPECT_EQ(f.records[0].text, L"copy mode is ON");
  for (size_t i = 2; i < f.records.size(); i++) {
    for (const ON_3dPoint& p : f.records[i].points) {
      EXPECT_NEAR(p.z, 0.0, 1e-6);
      EXPECT_NEAR(std::max(std::fabs(p.x - 3.0), std::fabs(p.y)), 1.0, 1e-6) << Str(p);
    }
  }
}

}  // namespace
