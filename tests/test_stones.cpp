// Stone models and the commands that place them: the faceted round
// brilliant, the smooth diamond shape in its three forms, stones on stone
// circles, on drawn circles and placed by clicking. Expected figures come
// from the stone's proportions (girdle diameter D: crown 0.16 D above the
// rim, culet 0.435 D below, table corners at 0.271 D).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kit/shell/shell.h"
#include "kit/stones/stone_models.h"
#include "support.h"

namespace {

using BrepPtr = std::unique_ptr<ON_Brep>;

const double kUnitBrilliantVolume = 0.2026041;  // the facet table's enclosed volume

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

ON_BoundingBox Box(const ON_Brep& b) {
  ON_BoundingBox box;
  b.GetTightBoundingBox(box);
  return box;
}

// The vertices of a brep lying at height z (within 1e-6).
std::vector<ON_3dPoint> VerticesAt(const ON_Brep& b, double z) {
  std::vector<ON_3dPoint> out;
  for (const ON_BrepVertex* v : b.m_V)
    if (std::fabs(v->point.z - z) < 1e-6) out.push_back(v->point);
  return out;
}

// n vertices at height z, all at distance r from the axis point (cx, cy).
void ExpectRing(const ON_Brep& b, double z, int n, double r, double cx = 0, double cy = 0) {
  const std::vector<ON_3dPoint> ring = VerticesAt(b, z);
  EXPECT_EQ((int)ring.size(), n) << "at z = " << z;
  for (const ON_3dPoint& p : ring) EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), r, 1e-6) << "at z = " << z;
}

// The lowest (or highest) vertex.
ON_3dPoint Extreme(const ON_Brep& b, bool lowest) {
  ON_3dPoint best = b.m_V[0]->point;
  for (const ON_BrepVertex* v : b.m_V)
    if (lowest ? v->point.z < best.z : v->point.z > best.z) best = v->point;
  return best;
}

bool HasVertex(const ON_Brep& b, const ON_3dPoint& p) {
  for (const ON_BrepVertex* v : b.m_V)
    if (v->point.DistanceTo(p) < 1e-6) return true;
  return false;
}

// ---------------------------------------------------------------- models

TEST(StoneModels, RoundBrilliantIsTheTabledSolid) {
  BrepPtr b(kit::RoundBrilliantModel(0.001));
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->IsValid());
  EXPECT_TRUE(b->IsSolid());
  EXPECT_EQ(b->FaceCount(), 89);
  EXPECT_EQ(b->VertexCount(), 57);
  EXPECT_NEAR(b->Volume(), kUnitBrilliantVolume, 1e-6);

  const ON_BoundingBox box = Box(*b);
  EXPECT_NEAR(box.m_min.x, -0.5, 1e-9);
  EXPECT_NEAR(box.m_max.x, 0.5, 1e-9);
  EXPECT_NEAR(box.m_min.y, -0.5, 1e-9);
  EXPECT_NEAR(box.m_max.y, 0.5, 1e-9);
  EXPECT_NEAR(box.m_min.z, -0.435, 1e-9);
  EXPECT_NEAR(box.m_max.z, 0.16, 1e-9);

  // Girdle: a regular 16-gon of radius 0.5 at z = 0 with a corner on -Y;
  // across flats 2 * 0.5 * cos(pi / 16).
  ExpectRing(*b, 0.0, 16, 0.5);
  ExpectRing(*b, 0.04, 16, 0.5);
  EXPECT_TRUE(HasVertex(*b, {0, -0.5, 0}));
  for (const ON_BrepEdge* e : b->m_E) {
    const ON_3dPoint a = e->PointAtStart(), c = e->PointAtEnd();
    if (std::fabs(a.z) < 1e-9 && std::fabs(c.z) < 1e-9) {
      EXPECT_NEAR(ON_3dVector(0.5 * (a + c)).Length(), 0.5 * std::cos(ON_PI / 16), 1e-9);
    }
  }
  // Table: an octagon of corner radius 0.271 at z = 0.16, a corner at -67.5
  // degrees; one face, whose eight edges were the only free ones.
  ExpectRing(*b, 0.16, 8, 0.271);
  const double a = -67.5 * ON_PI / 180;
  EXPECT_TRUE(HasVertex(*b, {0.271 * std::cos(a), 0.271 * std::sin(a), 0.16}));
  int table_faces = 0, table_edges = 0;
  for (int fi = 0; fi < b->FaceCount(); fi++) {
    ON_BoundingBox fb;
    std::unique_ptr<ON_Brep> face(b->Face(fi)->DuplicateFace());
    face->GetTightBoundingBox(fb);
    if (fb.m_min.z > 0.16 - 1e-9) table_faces++;
  }
  for (const ON_BrepEdge* e : b->m_E) {
    EXPECT_EQ(e->TrimCount(), 2);
    if (std::fabs(e->PointAtStart().z - 0.16) < 1e-9 && std::fabs(e->PointAtEnd().z - 0.16) < 1e-9) table_edges++;
  }
  EXPECT_EQ(table_faces, 1);
  EXPECT_EQ(table_edges, 8);
  // Culet and the eight-fold symmetry with the mirror in the YZ plane.
  EXPECT_TRUE(HasVertex(*b, {0, 0, -0.435}));
  const ON_Xform turn = ON_Xform::RotationTransformation(ON_PI / 4, ON_3dVector(0, 0, 1), ON_3dPoint(0, 0, 0));
  for (const ON_BrepVertex* v : b->m_V) {
    EXPECT_TRUE(HasVertex(*b, turn * v->point));
    EXPECT_TRUE(HasVertex(*b, {-v->point.x, v->point.y, v->point.z}));
  }
  // Outward facets: each points away from a point inside.
  for (int fi = 0; fi < b->FaceCount(); fi++) {
    const ON_BrepFace* f = b->Face(fi);
    const double s = f->Domain(0).Mid(), t = f->Domain(1).Mid();
    EXPECT_GT(f->NormalAt(s, t) * (f->PointAt(s, t) - ON_3dPoint(0, 0, -0.1)), 0) << "face " << fi;
  }
}

TEST(StoneModels, UnitPreviewDiamondIsTheCappedCrownAndCone) {
  BrepPtr b(kit::DiamondShapeModel::UnitPreview());
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->IsSolid());
  EXPECT_TRUE(b->IsValid());
  EXPECT_EQ(b->FaceCount(), 3);
  const ON_BoundingBox box = Box(*b);
  EXPECT_NEAR(box.m_min.z, -0.435, 1e-9);
  EXPECT_NEAR(box.m_max.z, 0.165, 1e-9);
  EXPECT_NEAR(box.m_max.x, 0.5, 1e-9);
  EXPECT_TRUE(HasVertex(*b, {0, 0, -0.435}));
  // The table's rim is a circle of radius 0.3325 at z = 0.165.
  int rims = 0;
  for (const ON_BrepEdge* e : b->m_E) {
    const ON_3dPoint p = e->PointAt(e->Domain().Mid());
    if (std::fabs(p.z - 0.165) < 1e-9) {
      rims++;
      EXPECT_NEAR(std::hypot(p.x, p.y), 0.3325, 1e-9);
    }
  }
  EXPECT_EQ(rims, 1);
  // Frustum from r = 0.5 to 0.3325 over 0.165, cone 0.435 below.
  const double frustum = ON_PI * 0.165 / 3 * (0.25 + 0.5 * 0.3325 + 0.3325 * 0.3325);
  EXPECT_NEAR(b->Volume(), frustum + ON_PI * 0.25 * 0.435 / 3, 1e-6);
}

TEST(StoneModels, RuledPiecesOfDifferentFormsBuildNothing) {
  ON_Circle bad(ON_Plane::World_xy, 0.0);
  kit::DiamondBuild how = kit::DiamondBuild::made;
  EXPECT_EQ(kit::DiamondShapeModel::Joined(bad, 0.001, &how), nullptr);
  EXPECT_EQ(how, kit::DiamondBuild::pieces_differ);
  EXPECT_EQ(kit::DiamondShapeModel::Merged(bad, ON_3dVector(0, 0, 1), 0.001, -0.001, 0.001, 0.01, &how), nullptr);
  EXPECT_EQ(how, kit::DiamondBuild::pieces_differ);
}

// ---------------------------------------------------------------- commands

class Stones : public jtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    Doc().SetAbsoluteTolerance(0.001);
    Doc().SetAngleToleranceRadians(ON_PI / 180);
  }
  // circle2 on plane10: a circle of diameter 2 at the origin in world XY.
  void Circle2OnPlane10() {
    AddPlane("plane10");
    AddCircle("circle2", ON_3dPoint(0, 0, 0), 1.0);
  }
  void RunOnCircle(const char* command, std::vector<std::string> at_change = {}) {
    std::vector<std::string> lines = {command, "pick circle2", "", "pick plane10"};
    lines.insert(lines.end(), at_change.begin(), at_change.end());
    lines.push_back("");
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
  }
};

// A brilliant of diameter D whose rim lies at z = rim, table up (+1) or down.
void ExpectBrilliant(const ON_Brep& b, double D, double rim, double up) {
  ExpectRing(b, rim, 16, D / 2);
  ExpectRing(b, rim + up * 0.16 * D, 8, 0.271 * D);
  const ON_3dPoint culet = Extreme(b, up > 0);
  EXPECT_NEAR(culet.DistanceTo({0, 0, rim - up * 0.435 * D}), 0, 1e-6);
  EXPECT_NEAR(b.Volume(), kUnitBrilliantVolume * D * D * D, 1e-5);
}

TEST_F(Stones, BrilliantOnCircleFollowsFlipAndStealth) {
  Circle2OnPlane10();
  RunOnCircle("Bratotand");
  const ON_Brep* b = OneAddedSolid();
  ASSERT_TRUE(b);
  ExpectBrilliant(*b, 2, 0.1, +1);  // table at 0.42, culet at -0.77
  EXPECT_NEAR(b->Volume(), 1.620833, 1e-5);

  struct Case {
    std::vector<std::string> change;
    double rim, up;
  } cases[] = {
      {{"Flip=Yes"}, -0.1, -1},         // table at -0.42, culet at 0.77
      {{"StealthMode=Yes"}, -0.226, 1},  // table 0.003 D inside the base
      {{"FloatDistance=0", "Flip=Yes"}, 0.0, -1},
      {{"FloatDistance=-0.5"}, -0.5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change[0]);
    Run({"Undo"});
    RunOnCircle("Bratotand", c.change);
    b = OneAddedSolid();  // each change replaced the stone
    ASSERT_TRUE(b);
    ExpectBrilliant(*b, 2, c.rim, c.up);
  }
  // The circle itself never moves.
  ON_BoundingBox cb;
  Named("circle2")->Geometry()->GetTightBoundingBox(cb);
  EXPECT_NEAR(cb.m_max.z, 0, 1e-12);
}

TEST_F(Stones, BrilliantOnOneSurfaceAndTheNumberLimits) {
  Circle2OnPlane10();
  RunOnCircle("Raineichalt");
  const ON_Brep* b = OneAddedSolid();
  ASSERT_TRUE(b);
  ExpectBrilliant(*b, 2, 0.1, +1);
  Run({"Undo"});
  ASSERT_EQ(Run({"Bratotand", "FloatDistance=200", "100", "pick circle2", "", "pick plane10", ""}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "The value must be between -100 and 100.")) << Output();
  b = OneAddedSolid();
  ASSERT_TRUE(b);
  EXPECT_NEAR(Box(*b).m_min.z, 100 - 0.87, 1e-6);
}

TEST_F(Stones, StoneCircleCommandsSkipBadCirclesAndFailWithoutPicks) {
  // A circle over a box edge gets no stone and no message; the others do.
  AddBox("box", {0, 0, -2}, {4, 4, 0});
  AddCircle("over_edge", ON_3dPoint(0, 2, 1), 0.5);
  AddCircle("inside", ON_3dPoint(2, 2, 0), 0.5);
  for (const char* command : {"Bratotand", "Raichouth"}) {
    SCOPED_TRACE(command);
    Host().ClearOutput();
    ASSERT_EQ(Run({command, "pick over_edge inside", "", "pick box", ""}), 0) << Output();
    EXPECT_EQ(AddedBreps().size(), 1u);
    EXPECT_FALSE(Contains(Output(), "rror")) << Output();
    Run({"Undo"});
    ASSERT_EQ(Run({(std::string(command) + " => failure").c_str(), "Esc"}), 0) << Output();
    ASSERT_EQ(Run({(std::string(command) + " => failure").c_str(), "pick inside", "", "Esc"}), 0) << Output();
    EXPECT_TRUE(AddedBreps().empty());
  }
}

TEST_F(Stones, DrawnCircleStones) {
  // Enter takes the default diameter 1.5.
  ASSERT_EQ(Run({"Plimuraith", "0,0,0", ""}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const ON_Brep* b = OneAddedSolid();
  ASSERT_TRUE(b);
  ExpectBrilliant(*b, 1.5, 0, +1);  // table 0.24, culet -0.6525
  EXPECT_TRUE(HasVertex(*b, {0, -0.75, 0}));
  EXPECT_NEAR(b->Volume(), 0.683789, 1e-5);
  Run({"Undo"});

  ASSERT_EQ(Run({"Sichoudend", "0,0,0", ""}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  b = OneAddedSolid();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->FaceCount(), 4);
  const ON_BoundingBox box = Box(*b);
  EXPECT_NEAR(box.m_min.z, -0.6525, 1e-6);
  EXPECT_NEAR(box.m_max.z, 0.3225, 1e-6);
  EXPECT_NEAR(box.m_max.x, 0.75, 1e-6);
  int tables = 0;
  for (int fi = 0; fi < b->FaceCount(); fi++) {
    std::unique_ptr<ON_Brep> face(b->Face(fi)->DuplicateFace());
    const ON_BoundingBox fb = Box(*face);
    if (fb.m_min.z > 0.3225 - 1e-6) {
      tables++;
      EXPECT_NEAR(fb.m_max.x - fb.m_min.x, 0.9975, 1e-6);
    }
  }
  EXPECT_EQ(tables, 1);
  // Band, frustum and cone of a girdle of radius 0.75.
  const double R = 0.75, r = 0.665 * R;
  const double volume = ON_PI * R * R * 0.1 * R + ON_PI * 0.33 * R / 3 * (R * R + R * r + r * r) +
                        ON_PI * R * R * 0.87 * R / 3;
  EXPECT_NEAR(b->Volume(), volume, 1e-4);
}

TEST_F(Stones, DrawnCircleFollowsTheConstructionPlaneNormal) {
  const ON_Plane down(ON_3dPoint(0, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, -1, 0));
  RhinoApp().ActiveView()->ActiveViewport().SetConstructionPlane(down);
  ASSERT_EQ(Run({"Plimuraith", "0,0,0", "2"}), 0) << Output();
  RhinoApp().ActiveView()->ActiveViewport().SetConstructionPlane(ON_Plane::World_xy);
  const ON_Brep* b = OneAddedSolid();
  ASSERT_TRUE(b);
  ExpectBrilliant(*b, 2, 0, -1);
}

TEST_F(Stones, EscapeAtTheDrawnCircleAddsNothing) {
  for (const char* command : {"Plimuraith", "Sichoudend"}) {
    SCOPED_TRACE(command);
    for (std::vector<std::string> answers : {std::vector<std::string>{"Esc"}, {"0,0,0", "Esc"}}) {
      std::vector<std::string> lines = {std::string(command) + " => cancel"};
      lines.insert(lines.end(), answers.begin(), answers.end());
      ASSERT_EQ(Run(lines), 0) << Output();
      EXPECT_TRUE(AddedBreps().empty());
    }
  }
}

// The extent of a one-face brep from a grid of its surface points (the
// exact box of a merged rational surface takes long to find).
ON_BoundingBox SampledBox(const ON_Brep& b) {
  ON_BoundingBox box;
  const ON_BrepFace* f = b.Face(0);
  const int n = 200;
  for (int i = 0; i <= n; i++)
    for (int j = 0; j <= n; j++) {
      const ON_3dPoint p = f->PointAt(f->Domain(0).ParameterAt((double)i / n), f->Domain(1).ParameterAt((double)j / n));
      box.Set(p, box.IsValid());
    }
  return box;
}

// The merged diamond on circle2: one closed face, girdle radius 1 at
// girdle_z, apex at apex_z and the table's middle at table_z (bowed off the
// flat table by the command's nudge).
void ExpectMergedDiamond(const ON_Brep& b, double girdle_z, double apex_z, double table_z, double volume_tolerance) {
  EXPECT_EQ(b.FaceCount(), 1);
  const ON_BoundingBox box = SampledBox(b);
  EXPECT_NEAR(box.m_max.x, 1, 1e-3);
  EXPECT_NEAR(box.m_min.y, -1, 1e-3);
  EXPECT_NEAR(apex_z < girdle_z ? box.m_min.z : box.m_max.z, apex_z, 1e-6);
  // The surface closes on the axis at the apex and at the table's middle.
  EXPECT_TRUE(HasVertex(b, {0, 0, apex_z}));
  EXPECT_TRUE(HasVertex(b, {0, 0, table_z}));
  // The girdle: the widest section lies at the girdle.
  const ON_BrepFace* f = b.Face(0);
  double s = 0, t = 0;
  ASSERT_TRUE(f->GetClosestPoint(ON_3dPoint(2, 0, girdle_z), &s, &t));
  EXPECT_NEAR(f->PointAt(s, t).DistanceTo({1, 0, girdle_z}), 0, 1e-3);
  // The joined form's volume: band, frustum and cone.
  const double r = 0.665;
  const double joined = ON_PI * 0.1 + ON_PI * 0.33 / 3 * (1 + r + r * r) + ON_PI * 0.87 / 3;
  EXPECT_NEAR(b.Volume(1e-6), joined, volume_tolerance * joined);
}

// The table bows by the command's nudge along the circle's normal (+Z):
// -0.001 with Flip No, +0.001 (Raichouth) or -0.01 (Braishigeis) with Flip
// Yes; Braishigeis' stronger bows swell its turned stone beyond 1 %.
struct DiamondCase {
  const char* command;
  bool flip;
  double table_bow, volume_tolerance;
};

class DiamondsOnCircles : public Stones, public ::testing::WithParamInterface<DiamondCase> {};

TEST_P(DiamondsOnCircles, FloatedAndTurnedByFlip) {
  const DiamondCase& c = GetParam();
  Circle2OnPlane10();
  RunOnCircle(c.command, c.flip ? std::vector<std::string>{"Flip=Yes"} : std::vector<std::string>{});
  const ON_Brep* b = OneAddedSolid();
  ASSERT_TRUE(b);
  const double up = c.flip ? -1 : 1;
  ExpectMergedDiamond(*b, 0.1 * up, -0.77 * up, 0.53 * up + c.table_bow, c.volume_tolerance);
}

INSTANTIATE_TEST_SUITE_P(Stones, DiamondsOnCircles,
                         ::testing::Values(DiamondCase{"Raichouth", false, -0.001, 0.01},
                                           DiamondCase{"Raichouth", true, 0.001, 0.01},
                                           DiamondCase{"Braishigeis", false, -0.001, 0.01},
                                           DiamondCase{"Braishigeis", true, -0.01, 0.03}),
                         [](const ::testing::TestParamInfo<DiamondCase>& info) {
                           return std::string(info.param.command) + (info.param.flip ? "Flipped" : "");
                         });

TEST_F(Stones, DiamondOnACircleDrawnAgainstTheBaseIsTheSameStone) {
  // Only the bows turn with the circle's normal.
  AddPlane("plane10");
  AddCircle("down", ON_3dPoint(0, 0, 0), 1.0, ON_3dVector(0, 0, -1));
  ASSERT_EQ(Run({"Raichouth", "pick down", "", "pick plane10", ""}), 0) << Output();
  const ON_Brep* b = OneAddedSolid();
  ASSERT_TRUE(b);
  ExpectMergedDiamond(*b, 0.1, -0.77, 0.53 + 0.001, 0.01);
}

TEST_F(Stones, NoBrilliantWithAnUnusableToleranceAndNothingSaid) {
  // The model cannot be joined at a tolerance that is no number: the
  // commands add nothing and say what they say with a stone, no more.
  Circle2OnPlane10();
  const std::vector<std::string> runs[] = {
      {"Bratotand", "pick circle2", "", "pick plane10", "Flip=Yes", ""},
      {"Plimuraith", "0,0,0", ""},
      {"Statrark", "pick plane10", "2", "1,1,0", ""},
  };
  for (const auto& lines : runs) {
    SCOPED_TRACE(lines[0]);
    Doc().SetAbsoluteTolerance(0.001);
    Host().ClearOutput();
    ASSERT_EQ(Run(lines), 0) << Output();
    const std::string with_stone = Output();
    EXPECT_EQ(AddedBreps().size(), 1u);
    Run({"Undo"});
    Doc().SetAbsoluteTolerance(std::nan(""));
    Host().ClearOutput();
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_TRUE(AddedBreps().empty());
    EXPECT_EQ(Output(), with_stone);
  }
}

// ---------------------------------------------------------------- placed by clicking

class Clicked : public Stones {
 protected:
  void SetUp() override {
    Stones::SetUp();
    AddPlane("plane10");
  }
  static const CRhinoDrawRecord* Find(const CRhinoDrawFrame& f, CRhinoDrawRecord::Kind kind, int* count = nullptr) {
    const CRhinoDrawRecord* found = nullptr;
    int n = 0;
    for (const CRhinoDrawRecord& r : f.records)
      if (r.kind == kind) {
        found = &r;
        n++;
      }
    if (count) *count = n;
    return found;
  }
};

TEST_F(Clicked, TypedDiametersSizeTheStonesClickedOnTheSurface) {
  ASSERT_EQ(Run({"Statrark", "pick plane10", "2", "1,1,0", "3", "-2,-2,0", ""}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const auto stones = AddedBreps();
  ASSERT_EQ(stones.size(), 2u);
  for (const ON_Brep* b : stones) {
    EXPECT_TRUE(b->IsSolid());
    const ON_BoundingBox box = Box(*b);
    const double D = box.m_max.x - box.m_min.x;
    const double cx = 0.5 * (box.m_min.x + box.m_max.x), cy = 0.5 * (box.m_min.y + box.m_max.y);
    // Each girdle floats 0.1 above the surface, table up.
    ExpectRing(*b, 0.1, 16, D / 2, cx, cy);
    EXPECT_NEAR(box.m_max.z, 0.1 + 0.16 * D, 1e-6);
    if (cx > 0) {
      EXPECT_NEAR(D, 2, 1e-6);
      EXPECT_NEAR(cx, 1, 1e-6);
      EXPECT_NEAR(box.m_max.z, 0.42, 1e-6);
    } else {
      EXPECT_NEAR(D, 3, 1e-6);
      EXPECT_NEAR(cx, -2, 1e-6);
    }
  }
  EXPECT_TRUE(Contains(Output(), "diameter is now 2.000000mm")) << Output();
  EXPECT_TRUE(Contains(Output(), "diameter is now 3.000000mm")) << Output();
}

TEST_F(Clicked, FlipFloatsTheOtherWayTableIntoTheSurface) {
  ASSERT_EQ(Run({"Statrark", "pick plane10", "2", "Flip=Yes", "FloatingDistance=0.3", "0,0,0", ""}), 0) << Output();
  const ON_Brep* b = OneAddedSolid();
  ASSERT_TRUE(b);
  ExpectBrilliant(*b, 2, -0.3, -1);
}

TEST_F(Clicked, PreviewIsTheSmoothStoneWithItsSizeCut) {
  const size_t f0 = Frames().size();
  ASSERT_EQ(Run({"Statrark", "pick plane10", "1.5", "cursor 1,1,0", "Esc"}), 0) << Output();
  ASSERT_EQ(Frames().size(), f0 + 1);
  const CRhinoDrawFrame& f = Frames()[f0];
  int breps = 0;
  const CRhinoDrawRecord* brep = Find(f, CRhinoDrawRecord::Brep, &breps);
  ASSERT_EQ(breps, 1);
  EXPECT_TRUE(brep->color_unset);
  double zmin = 1e9, zmax = -1e9;
  for (const auto& wire : brep->polylines)
    for (const ON_3dPoint& p : wire) {
      zmin = std::min(zmin, p.z);
      zmax = std::max(zmax, p.z);
      if (std::fabs(p.z - 0.3475) < 1e-9) {
        EXPECT_NEAR(std::hypot(p.x - 1, p.y - 1), 0.49875, 1e-6);
      }
    }
  EXPECT_NEAR(zmax, 0.1 + 0.165 * 1.5, 1e-9);   // table circle
  EXPECT_NEAR(zmin, 0.1 - 0.435 * 1.5, 1e-9);   // apex
  const CRhinoDrawRecord* text = Find(f, CRhinoDrawRecord::String);
  ASSERT_TRUE(text);
  // "current size %fmm" with the diameter, cut to 19 characters.
  char label[64];
  std::snprintf(label, sizeof label, "current size %fmm", 1.5);
  EXPECT_EQ(text->text, std::wstring(label, label + 19));
  EXPECT_EQ(text->color, ON_Color(255, 255, 255));
  EXPECT_EQ(text->height, 24);
  EXPECT_EQ(text->font, L"System");
  // 55 pixels left of and 20 above the cursor's screen point.
  ON_Xform to_screen;
  ASSERT_TRUE(RhinoApp().ActiveView()->ActiveViewport().VP().GetXform(ON::world_cs, ON::screen_cs, to_screen));
  const ON_3dPoint cursor = to_screen * ON_3dPoint(1, 1, 0);
  EXPECT_NEAR(text->screen.x, cursor.x - 55, 1e-9);
  EXPECT_NEAR(text->screen.y, cursor.y - 20, 1e-9);
  EXPECT_TRUE(AddedBreps().empty());
}

TEST_F(Clicked, DiametersOfZeroOrBelowAreRefusedAndAskedAgain) {
  ASSERT_EQ(Run({"Statrark", "pick plane10", "0", "-1", "2", "0", "-1", "0,0,0", ""}), 0) << Output();
  const ON_Brep* b = OneAddedSolid();
  ASSERT_TRUE(b);
  EXPECT_NEAR(Box(*b).m_max.x - Box(*b).m_min.x, 2, 1e-6);
  size_t refused = 0;
  for (size_t at = Output().find("The diameter must be greater than 0."); at != std::string::npos;
       at = Output().find("The diameter must be greater than 0.", at + 1))
    refused++;
  EXPECT_EQ(refused, 4u) << Output();
}

TEST_F(Clicked, ResultsWithoutASurfaceOrADiameter) {
  AddPlane("preselected");
  Named("preselected")->Select(true);
  Host().Launcher().m_launched.clear();
  // Pre-selection is not taken; "h" opens the help and asks again.
  ASSERT_EQ(Run({"Statrark => failure", "h", "Esc"}), 0) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
  EXPECT_EQ(Host().Launcher().m_launched[0], kit::HelpLaunchLine(*kit::FindDeliverable("Statrark")));
  ASSERT_EQ(Run({"Statrark => nothing", "pick plane10", ""}), 0) << Output();
  ASSERT_EQ(Run({"Statrark => nothing", "pick plane10", "pick preselected", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"Statrark => success", "pick plane10", "2", "Esc"}), 0) << Output();
  EXPECT_TRUE(AddedBreps().empty());
}

// ---------------------------------------------------------------- texts

TEST_F(Stones, HelpKeyAtTheCirclePrompt) {
  for (const char* command : {"Bratotand", "Raineichalt", "Raichouth", "Braishigeis"}) {
    SCOPED_TRACE(command);
    Host().Launcher().m_launched.clear();
    ASSERT_EQ(Run({(std::string(command) + " => failure").c_str(), "H", "j", "Esc"}), 0) << Output();
    ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
    EXPECT_EQ(Host().Launcher().m_launched[0], kit::HelpLaunchLine(*kit::FindDeliverable(command)));
  }
}

TEST_F(Stones, JapanesePrompts) {
  Circle2OnPlane10();
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> texts;
  } cases[] = {
      {{"Bratotand", "pick circle2", "", "pick plane10", ""},
       {"円を選択。コマンドヘルプは'H'キー。 ( 反転=いいえ 浮かせる距離=0.1 スティルスモード=いいえ ):",
        "ベースとなるサーフェス、またはポリサーフェスを選択", "修正するところがなければEnterキーを押してください。"}},
      {{"Raineichalt", "pick circle2", "", "pick plane10", "浮かせる距離", "0.2", ""},
       {"ベースとなるサーフェスを選択 (", "浮かせる距離を入力"}},
      {{"Raichouth", "pick circle2", "", "pick plane10", ""},
       {"円を選択。コマンドヘルプは'H'キー。 ( 反転=いいえ 浮かせる距離=0.1 ):",
        "ベースとなるサーフェス、またはポリサーフェスを選択"}},
      {{"Braishigeis", "pick circle2", "", "pick plane10", ""}, {"ベースとなるサーフェスを選択 ("}},
      {{"Plimuraith", "0,0,0", ""}, {"ダイヤオブジェクトの中心点:"}},
      {{"Sichoudend", "0,0,0", ""}, {"ダイヤシェープオブジェクトを作る基点をクリック:"}},
      {{"Statrark", "pick plane10", "2", "浮かせる距離", "0.1", "1,1,0", ""},
       {"配置するサーフェスを選択。コマンドヘルプは'H'キー。:", "石の直径:",
        "石を入れるポイントをクリック。直径を変更するには数字入力をしてEnterｷｰを押してください ( 反転=いいえ 浮かせる距離=0.1 ):",
        "浮かせる距離を入力"}},
  };
  ASSERT_EQ(Run({"Language 1041"}), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    Host().ClearOutput();
    ASSERT_EQ(Run(c.lines), 0) << Output();
    for (const std::string& t : c.texts) EXPECT_TRUE(Contains(Output(), t)) << t << "\n" << Output();
  }
}

TEST_F(Clicked, EnglishOptionNamesAndTheIdeographicSpace) {
  ASSERT_EQ(Run({"Statrark", "pick plane10", "2", "FloatingDistance", "0.2", ""}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "Location of stone.To change diameter,input number and press Enter ( Flip=No "
                                 "FloatingDistance=0.1 ):"))
      << Output();
  EXPECT_TRUE(Contains(Output(), "Floating　distance")) << Output();
  EXPECT_TRUE(Contains(Output(), "Select surface to orient:"));
  EXPECT_TRUE(Contains(Output(), "Diameter of stone:"));
}

}  // namespace
