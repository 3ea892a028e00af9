// Pyramid seat cutters on stone circles and round-headed prongs placed by
// clicking; shaded breps in previews and view images. Expected figures come
// from the cutters' and prongs' dimensions (slab2: the box x, y in [-5, 5],
// z in [-2, 0]; plane10: z = 0, x and y in [-5, 5]).
#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kit/shell/shell.h"
#include "kit/stones/stone_models.h"
#include "support.h"

namespace {

using BrepPtr = std::unique_ptr<ON_Brep>;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

double Degrees(const ON_3dPoint& p) { return std::atan2(p.y, p.x) * 180 / ON_PI; }

// The vertices of a brep in the plane z (within 1e-6).
std::vector<ON_3dPoint> VerticesAt(const ON_Brep& b, double z) {
  std::vector<ON_3dPoint> out;
  for (const ON_BrepVertex* v : b.m_V)
    if (std::fabs(v->point.z - z) < 1e-6) out.push_back(v->point);
  return out;
}

bool HasVertex(const ON_Brep& b, const ON_3dPoint& p, double tol = 1e-6) {
  for (const ON_BrepVertex* v : b.m_V)
    if (v->point.DistanceTo(p) < tol) return true;
  return false;
}

// Area of the regular m-gon of circumradius r.
double PolygonArea(int m, double r) { return 0.5 * m * r * r * std::sin(2 * ON_PI / m); }

// ---------------------------------------------------------------- the model

TEST(PyramidCutter, SidesAreEvenAtLeastFourAndTheSolidFacesOut) {
  // Each case pairs a requested side count n with the count m the model is expected to build:
  // counts below 4 become 4 and odd counts become the next even one (5 gives 6). first_corner is
  // where the base corners start.
  struct Case {
    int n, m;
    double first_corner;  // degrees, counter-clockwise from +X
  } cases[] = {{-2, 4, 45}, {0, 4, 45}, {3, 4, 45}, {4, 4, 45}, {5, 6, 0}, {6, 6, 0}, {8, 8, 22.5}, {10, 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    BrepPtr b(kit::PyramidCutterModel(c.n, 0.001));
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->IsSolid());
    EXPECT_TRUE(b->IsValid());
    // The faces are m sloped sides plus one flat base, e.g. n = 5 builds a hexagon and 7 faces.
    EXPECT_EQ(b->FaceCount(), c.m + 1);
    // The apex sits at the origin and the base lies at z = -1, so each cutter is 1 high.
    EXPECT_TRUE(HasVertex(*b, {0, 0, 0}));
    const std::vector<ON_3dPoint> base = VerticesAt(*b, -1);
    ASSERT_EQ((int)base.size(), c.m);
    for (const ON_3dPoint& p : base) {
      EXPECT_NEAR(std::hypot(p.x, p.y), 0.5, 1e-9);
      // Corners every 360 / m degrees from the first one.
      const double k = (Degrees(p) - c.first_corner) / (360.0 / c.m);
      EXPECT_NEAR(k, std::round(k), 1e-9) << Degrees(p);
    }
    // Outward: a positive volume, that of the pyramid.
    EXPECT_NEAR(b->Volume(), PolygonArea(c.m, 0.5) / 3, 1e-6);
  }
  // The volumes of the even cutters.
  EXPECT_NEAR(PolygonArea(4, 0.5) / 3, 0.166667, 1e-6);
  EXPECT_NEAR(PolygonArea(6, 0.5) / 3, 0.216506, 1e-6);
  EXPECT_NEAR(PolygonArea(8, 0.5) / 3, 0.235702, 1e-6);
  EXPECT_NEAR(PolygonArea(10, 0.5) / 3, 0.244911, 1e-6);
  // The decagon has a base side across +Y: its two corners there at 72 and 108 degrees.
  BrepPtr ten(kit::PyramidCutterModel(10, 0.001));
  // 0.4 pi is 72 degrees. Decagon corners start at 0 and step 36 degrees, so corners 2 and 3 lie
  // at 72 and 108, either side of +Y at 90.
  EXPECT_TRUE(HasVertex(*ten, {0.5 * std::cos(0.4 * ON_PI), 0.5 * std::sin(0.4 * ON_PI), -1}));
  EXPECT_TRUE(HasVertex(*ten, {-0.5 * std::cos(0.4 * ON_PI), 0.5 * std::sin(0.4 * ON_PI), -1}));
}

// The layer's turn between opposite directions and the zero vector's unit
// form, on which the cutters' placing relies.
TEST(PyramidCutter, HalfTurnBetweenOppositeDirectionsAndZeroStaysZero) {
  ON_Xform xf;
  // The two vectors are antiparallel, so the turn axis is not fixed by them alone; the next check
  // pins it to the X axis.
  ASSERT_TRUE(xf.Rotation(ON_3dVector(0, 0, -1), ON_3dVector(0, 0, 1), ON_3dPoint(0, 0, 0)));
  // A half turn about the X axis: y and z change sign, x stays.
  const ON_3dPoint p = xf * ON_3dPoint(1, 2, 3);
  // Under a half turn about X, (1, 2, 3) maps to (1, -2, -3).
  EXPECT_NEAR(p.DistanceTo({1, -2, -3}), 0, 1e-12);
  ON_3dVector zero(0, 0, 0);
  // Unitize reports failure on a zero vector and leaves it zero, which the next line confirms.
  EXPECT_FALSE(zero.Unitize());
  EXPECT_TRUE(zero.IsZero());
  // An exact comparison: the dot product of the zero vector with any vector is exactly 0.
  EXPECT_EQ(zero * ON_3dVector(0, -1, 0), 0.0);
}

// ---------------------------------------------------------------- cutters on circles

class Cutters : public jtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The expected vertices and volumes below are computed with this tolerance and a one-degree
    // angle tolerance.
    Doc().SetAbsoluteTolerance(0.001);
    Doc().SetAngleToleranceRadians(ON_PI / 180);
  }
  void Slab2() { AddBox("slab2", {-5, -5, -2}, {5, 5, 0}); }
  // Runs a command on the circles and base with options at the circle
  // prompt and lines at the change prompt, then Enter.
  void RunCutters(const char* command, const char* circles, const char* base, std::vector<std::string> options = {},
                  std::vector<std::string> change = {}) {
    // The script is the command, then its options, the circle pick, an empty line to end the
    // circle selection, the base pick, the change lines and a final Enter. For example,
    // {"Flip=Yes"} as change gives Mesofail, pick c1, "", pick slab2, Flip=Yes, "".
    std::vector<std::string> lines = {command};
    lines.insert(lines.end(), options.begin(), options.end());
    lines.insert(lines.end(), {circles, "", base});
    lines.insert(lines.end(), change.begin(), change.end());
    lines.push_back("");
    // A nonzero return fails the test with the host output attached.
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
  }
};

TEST_F(Cutters, MesofailReachesThroughTheWallAndFlips) {
  Slab2();
  AddCircle("c1", ON_3dPoint(0, 0, 0), 0.5);
  // base_z is the plane of the hexagon base. By default it is 2.2 above the circle, the slab's
  // depth of 2 plus 0.2, and Flip=Yes mirrors it to -2.2. corner is one base corner expected in
  // that case.
  struct Case {
    std::vector<std::string> change;
    double base_z;
    ON_3dPoint corner;
  } cases[] = {
      {{}, 2.2, {0, 0.5, 2.2}},
      {{"Flip=Yes"}, -2.2, {0, 0.5, -2.2}},
      {{"RotationAngle=30"}, 2.2, {0.5, 0, 2.2}},
      {{"RotationAngle=-30"}, 2.2, {0.5, 0, 2.2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change.empty() ? "defaults" : c.change[0]);
    // Each case ends with Undo, so OneAddedSolid sees only this run's cutter.
    RunCutters("Mesofail", "pick c1", "pick slab2", {}, c.change);
    const ON_Brep* b = OneAddedSolid();
    ASSERT_TRUE(b);
    EXPECT_TRUE(HasVertex(*b, {0, 0, 0}));
    const std::vector<ON_3dPoint> base = VerticesAt(*b, c.base_z);
    EXPECT_EQ(base.size(), 6u);
    for (const ON_3dPoint& p : base) EXPECT_NEAR(std::hypot(p.x, p.y), 0.5, 1e-6);
    // Default corners sit at 90 degrees and every 60 degrees from there. A turn of +30 gives 120,
    // 60, 0, and so on; a turn of -30 gives 60, 0, and so on. Both sets hold 0 degrees, so both
    // rows expect (0.5, 0).
    EXPECT_TRUE(HasVertex(*b, c.corner));
    // The hexagon has an even side count, so each corner has one mirrored through the Z axis.
    EXPECT_TRUE(HasVertex(*b, {-c.corner.x, -c.corner.y, c.corner.z}));
    // The volume is 0.649519 * 2.2 / 3 = 0.476314, as pinned after the loop.
    EXPECT_NEAR(b->Volume(), PolygonArea(6, 0.5) * 2.2 / 3, 1e-5);
    Run({"Undo"});
  }
  EXPECT_NEAR(PolygonArea(6, 0.5) * 2.2 / 3, 0.476314, 1e-6);
}

TEST_F(Cutters, TheRadialTurnAndTheTaperFollowTheCircleAroundZ) {
  // UdirTaperFactor 0.5 halves the cutter along the line from the Z axis
  // to the circle; a circle on the axis gets a quarter turn.
  Slab2();
  AddCircle("south", ON_3dPoint(0, -3, 0), 0.5);
  AddCircle("north", ON_3dPoint(0, 3, 0), 0.5);
  AddCircle("east", ON_3dPoint(3, 0, 0), 0.5);
  AddCircle("west", ON_3dPoint(-3, 0, 0), 0.5);
  AddCircle("axis", ON_3dPoint(0, 0, 0), 0.5);
  RunCutters("Mesofail", "pick south north east west axis", "pick slab2", {"UdirTaperFactor=0.5"});
  const auto cutters = AddedBreps();
  ASSERT_EQ(cutters.size(), 5u);
  // The hexagon's inradius 0.5 * sin(60) = 0.433 is halved by the taper factor, giving 0.2165 on
  // each side of the centre.
  const double half = 0.5 * 0.5 * std::sin(ON_PI / 3);  // 0.2165
  for (const ON_Brep* b : cutters) {
    ON_BoundingBox box;
    // The first Set call gets false and starts the box at p; later calls grow it.
    for (const ON_3dPoint& p : VerticesAt(*b, 2.2)) box.Set(p, box.IsValid());
    const ON_3dPoint c = box.Center();
    // North and south are found by a centre on the Y axis away from the origin. The axis circle,
    // like east and west, falls to the other branch: it is 0.433 wide in X and 1.0 in Y.
    const bool radial_y = std::fabs(c.x) < 1e-6 && std::fabs(c.y) > 1;  // on the Y axis
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_NEAR(box.m_max.x - box.m_min.x, radial_y ? 1.0 : 2 * half, 1e-6);
    EXPECT_NEAR(box.m_max.y - box.m_min.y, radial_y ? 2 * half : 1.0, 1e-6);
  }
  // The south cutter spans y from -3.2165 to -2.7835.
  bool south = false;
  for (const ON_Brep* b : cutters)
    if (HasVertex(*b, {0, -3, 0})) {
      south = true;
      ON_BoundingBox box;
      for (const ON_3dPoint& p : VerticesAt(*b, 2.2)) box.Set(p, box.IsValid());
      // -3 - 0.2165 = -3.2165; the maximum is -3 + 0.2165.
      EXPECT_NEAR(box.m_min.y, -3.2165, 1e-4);
      EXPECT_NEAR(box.m_max.y, -2.7835, 1e-4);
      // The corners point along X at radius 0.5, because the taper acts along Y here.
      EXPECT_NEAR(box.m_min.x, -0.5, 1e-6);
    }
  EXPECT_TRUE(south);
}

TEST_F(Cutters, OddSideCountsShowRaisedInMesofailAsTypedInSustomour) {
  Slab2();
  AddPlane("plane10");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 0.5);
  struct Case {
    const char* command;
    const char* base;
    const char* sides;
    // shown is the side count the prompt echoes, and corners is the count built. Mesofail echoes
    // the raised even count, while Sustomour echoes what was typed but builds the next even count
    // (9 builds 10).
    const char* shown;
    size_t corners;
    double base_z;
  } cases[] = {
      {"Mesofail", "pick slab2", "NumSides=5", "NumSides=6", 6, 2.2},
      {"Sustomour", "pick plane10", "NumSides=5", "NumSides=5", 6, 1.0},
      {"Mesofail", "pick slab2", "NumSides=4", "NumSides=4", 4, 2.2},
      {"Sustomour", "pick plane10", "NumSides=9", "NumSides=9", 10, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.sides);
    // Output is cleared so that Contains sees only this run's prompts.
    Host().ClearOutput();
    RunCutters(c.command, "pick c1", c.base, {c.sides});
    EXPECT_TRUE(Contains(Output(), c.shown)) << Output();
    const ON_Brep* b = OneAddedSolid();
    ASSERT_TRUE(b);
    EXPECT_EQ(VerticesAt(*b, c.base_z).size(), c.corners);
    Run({"Undo"});
  }
  // Changed at the change prompt too.
  Host().ClearOutput();
  RunCutters("Mesofail", "pick c1", "pick slab2", {}, {"NumSides=7"});
  // Seven typed at the change prompt builds 8 corners, and the next change prompt already shows 8.
  EXPECT_EQ(VerticesAt(*OneAddedSolid(), 2.2).size(), 8u);
  EXPECT_TRUE(Contains(Output(), "Change parameter or press Enter ( NumSides=8 ")) << Output();
}

TEST_F(Cutters, SustomourHasASetHeightAndItsOwnHelpKey) {
  AddPlane("plane10");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 0.5);
  RunCutters("Sustomour", "pick c1", "pick plane10", {"Flip=Yes", "Height=1.5"});
  const ON_Brep* b = OneAddedSolid();
  ASSERT_TRUE(b);
  // Flip=Yes puts the base below the plane, at the typed height of -1.5.
  EXPECT_EQ(VerticesAt(*b, -1.5).size(), 6u);
  Run({"Undo"});

  struct Case {
    const char* command;
    const char* typed;
    bool launches;
  } cases[] = {{"Sustomour", "j", true}, {"Sustomour", "h", false}, {"Mesofail", "H", true}, {"Mesofail", "j", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.typed);
    Host().Launcher().m_launched.clear();
    // Esc ends each run, so the command ends as a failure with nothing added.
    ASSERT_EQ(Run({(std::string(c.command) + " => failure").c_str(), c.typed, "Esc"}), 0) << Output();
    EXPECT_EQ(Host().Launcher().m_launched.size(), c.launches ? 1u : 0u);
    if (c.launches) {
      // The launched line must match the one built from the command's own deliverable.
      EXPECT_EQ(Host().Launcher().m_launched[0], kit::HelpLaunchLine(*kit::FindDeliverable(c.command)));
    }
  }
  // Escape at the base prompt, after circles were picked, still adds no cutter.
  ASSERT_EQ(Run({"Sustomour => failure", "pick c1", "", "Esc"}), 0) << Output();
  EXPECT_TRUE(AddedBreps().empty());
}

TEST_F(Cutters, MesofailWorksOnAnExtrusionsBrepForm) {
  std::unique_ptr<ON_Brep> slab(jtest::MakeBoxBrep({-5, -5, -2}, {5, 5, 0}));
  ASSERT_NE(Doc().AddExtrusionObject(*slab), nullptr);
  AddCircle("c1", ON_3dPoint(0, 0, 0), 0.5);
  const CRhinoObject* extrusion = nullptr;
  // The slab is the only extrusion here, so the loop finds it and nothing else.
  for (CRhinoObject* o : Live())
    if (o->ObjectType() == ON::extrusion_object) extrusion = o;
  ASSERT_TRUE(extrusion);
  // The extrusion is picked by its runtime serial number. The cutter still gets 6 base corners, so
  // the base works through the extrusion's brep form.
  RunCutters("Mesofail", "pick c1", ("pick #" + std::to_string(extrusion->RuntimeSerialNumber())).c_str());
  const ON_Brep* b = OneAddedSolid();
  ASSERT_TRUE(b);
  EXPECT_EQ(VerticesAt(*b, 2.2).size(), 6u);
}

TEST_F(Cutters, NoUnitCutterMeansAnEmptyPass) {
  // A tolerance that is no number joins nothing: the pass adds nothing and
  // the change prompt still follows.
  Slab2();
  AddCircle("c1", ON_3dPoint(0, 0, 0), 0.5);
  // A NaN tolerance fails every comparison made with it.
  Doc().SetAbsoluteTolerance(std::nan(""));
  RunCutters("Mesofail", "pick c1", "pick slab2", {}, {"Flip=Yes"});
  EXPECT_TRUE(AddedBreps().empty());
  EXPECT_TRUE(Contains(Output(), "Change parameter or press Enter")) << Output();
}

// ---------------------------------------------------------------- prongs by clicking

// The extent of a brep from a grid over each face (merged surfaces have no
// cheap exact box).
ON_BoundingBox SampledBox(const ON_Brep& b) {
  ON_BoundingBox box;
  for (int fi = 0; fi < b.FaceCount(); fi++) {
    const ON_BrepFace* f = b.Face(fi);
    // The grid spans each face's whole surface domain, both ends included, so a face contributes
    // 101 x 101 points; trims are not applied.
    const int n = 100;
    for (int i = 0; i <= n; i++)
      for (int j = 0; j <= n; j++)
        box.Set(f->PointAt(f->Domain(0).ParameterAt((double)i / n), f->Domain(1).ParameterAt((double)j / n)),
                box.IsValid());
  }
  return box;
}

// The prong's radius at height z: where the line through (0, 0, z) along X
// meets it.
double RadiusAt(const ON_Brep& b, double z) {
  ON_SimpleArray<const ON_Brep*> breps;
  breps.Append(&b);
  ON_SimpleArray<ON_3dPoint> points, hits;
  points.Append(ON_3dPoint(0, 0, z));
  ON_SimpleArray<int> indices;
  // This projects the point along +X onto the brep. A failed call reports radius 0.
  if (!RhinoProjectPointsToBreps(breps, points, ON_3dVector(1, 0, 0), hits, indices, 1e-9)) return 0;
  double radius = 0;
  // The larger |x| of the hits is taken, so a hit on either side of the Z axis gives the radius.
  for (const ON_3dPoint& p : hits) radius = std::max(radius, std::fabs(p.x));
  return radius;
}

class Prongs : public Cutters {
 protected:
  void SetUp() override {
    Cutters::SetUp();
    // Every prong test starts with plane10 in the document.
    AddPlane("plane10");
  }
};

TEST_F(Prongs, DefaultProngIsOneClosedSurfaceOnTheClick) {
  ASSERT_EQ(Run({"Laifuskeil", "pick plane10", "0,0,0", ""}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const ON_Brep* b = OneAddedSolid();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->FaceCount(), 1);
  const ON_BoundingBox box = SampledBox(*b);
  // The prong reaches 0.2 below the plane and 0.5 above it, plus a cap of 0.25 * 0.5 = 0.125,
  // which gives 0.625 at the top.
  EXPECT_NEAR(box.m_min.z, -0.2, 1e-6);
  EXPECT_NEAR(box.m_max.z, 0.625, 1e-6);
  for (double z : {-0.15, 0.0, 0.25, 0.45}) EXPECT_NEAR(RadiusAt(*b, z), 0.25, 1e-6) << z;
  // A cylinder 0.7 long and a spherical cap 0.125 high on radius 0.25.
  const double cap = ON_PI * 0.125 * (3 * 0.25 * 0.25 + 0.125 * 0.125) / 6;
  // The cylinder is 0.2 + 0.5 = 0.7 long, giving pi * 0.0625 * 0.7 = 0.137445; with the cap that
  // makes 0.15074.
  const double volume = ON_PI * 0.25 * 0.25 * 0.7 + cap;
  EXPECT_NEAR(volume, 0.15074, 1e-5);
  EXPECT_NEAR(b->Volume(1e-6), volume, 0.01 * volume);
}

TEST_F(Prongs, OptionsShapeTheProng) {
  // In the taper row the radius goes from 0.25 at z = 0 down to 0.125 at z = 0.5, that is 0.25 -
  // 0.25 z: at z = -0.19 this is 0.2975, and at z = 0.49 it is 0.1275. Its cap height 0.0625 gives
  // the 0.5625 top. The round row's top is 0.5 + 0.25 * 1.5 * 0.5 = 0.6875.
  struct Case {
    std::vector<std::string> options;
    double zmin, zmax;
    std::vector<std::pair<double, double>> radii;  // (z, radius)
    int faces;
  } cases[] = {
      {{"TaperFactor=0.5"}, -0.2, 0.5625, {{-0.19, 0.2975}, {0, 0.25}, {0.49, 0.1275}}, 1},
      {{"Flip=Yes"}, -0.625, 0.2, {{-0.3, 0.25}}, 1},
      {{"Round_factor=1.5", "FactorOfScaleRoundHead=0.5"}, -0.2, 0.6875, {{0.3, 0.25}}, 1},
      {{"SingleSurface=No"}, -0.2, 0.625, {{0.3, 0.25}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0]);
    std::vector<std::string> lines = {"Laifuskeil", "pick plane10"};
    lines.insert(lines.end(), c.options.begin(), c.options.end());
    lines.insert(lines.end(), {"0,0,0", ""});
    ASSERT_EQ(Run(lines), 0) << Output();
    const ON_Brep* b = OneAddedSolid();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->FaceCount(), c.faces);
    const ON_BoundingBox box = SampledBox(*b);
    EXPECT_NEAR(box.m_min.z, c.zmin, 1e-6);
    EXPECT_NEAR(box.m_max.z, c.zmax, 1e-6);
    for (const auto& [z, r] : c.radii) EXPECT_NEAR(RadiusAt(*b, z), r, 1e-3) << z;
    Run({"Undo"});
  }
}

TEST_F(Prongs, ConditionalOptionsAppearFromTheNextPrompt) {
  // Three location prompts appear: the first, the one after Round_factor=1.5, and the one after
  // SingleSurface=No.
  ASSERT_EQ(Run({"Laifuskeil", "pick plane10", "Round_factor=1.5", "SingleSurface=No", ""}), 0) << Output();
  const std::vector<std::string> lines = jtest::Lines(Output());
  std::vector<std::string> prompts;
  for (const std::string& l : lines)
    if (l.rfind("Location of plong", 0) == 0) prompts.push_back(l);
  ASSERT_EQ(prompts.size(), 3u) << Output();
  EXPECT_TRUE(Contains(prompts[0], "( Flip=No Diameter=0.5 Height=0.5 TaperFactor=1 Round_factor=0.5 "
                                   "SingleSurface=Yes MergeRoundFactor=0.01 ):"))
      << prompts[0];
  // After Round_factor=1.5, the FactorOfScaleRoundHead option joins the prompt.
  EXPECT_TRUE(Contains(prompts[1], "Round_factor=1.5 FactorOfScaleRoundHead=0.5 SingleSurface=Yes MergeRoundFactor"))
      << prompts[1];
  EXPECT_TRUE(Contains(prompts[2], "SingleSurface=No ):")) << prompts[2];
  // With SingleSurface=No, MergeRoundFactor is no longer offered.
  EXPECT_FALSE(Contains(prompts[2], "MergeRoundFactor")) << prompts[2];
}

TEST_F(Prongs, ClicksAndEndsThatAddNothing) {
  // A click nearest an edge of the slab adds nothing; Escape keeps what was
  // placed and every end is a success.
  Slab2();
  // The first click, nearest a slab edge, adds nothing; the two clicks on the top face add the two
  // prongs kept after Esc.
  ASSERT_EQ(Run({"Laifuskeil", "pick slab2", "5,0,0.5", "1,1,0", "-1,-1,0", "Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(AddedBreps().size(), 2u);
  // Escape at the surface prompt, or right after the pick, still ends as success and adds no
  // prong.
  ASSERT_EQ(Run({"Laifuskeil => success", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"Laifuskeil => success", "pick plane10", "Esc"}), 0) << Output();
  EXPECT_EQ(AddedBreps().size(), 2u);
  Host().Launcher().m_launched.clear();
  ASSERT_EQ(Run({"Laifuskeil => success", "h", "Esc"}), 0) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
  EXPECT_EQ(Host().Launcher().m_launched[0], kit::HelpLaunchLine(*kit::FindDeliverable("Laifuskeil")));
}

TEST_F(Prongs, PreviewIsTheShadedProngWithItsFootprintAndSize) {
  const size_t f0 = Frames().size();
  ASSERT_EQ(Run({"Laifuskeil", "pick plane10", "cursor 0,0,0", "Esc"}), 0) << Output();
  // The one cursor move draws exactly one frame.
  ASSERT_EQ(Frames().size(), f0 + 1);
  const CRhinoDrawFrame& f = Frames()[f0];
  std::vector<const CRhinoDrawRecord*> shaded, circles, texts;
  for (const CRhinoDrawRecord& r : f.records) {
    if (r.kind == CRhinoDrawRecord::ShadedBreps) shaded.push_back(&r);
    if (r.kind == CRhinoDrawRecord::Circle) circles.push_back(&r);
    if (r.kind == CRhinoDrawRecord::String) texts.push_back(&r);
  }
  ASSERT_EQ(shaded.size(), 1u);
  ASSERT_EQ(shaded[0]->shades.size(), 1u);
  EXPECT_TRUE(shaded[0]->shades[0].Closed());
  EXPECT_EQ(shaded[0]->color, CDisplayPipelineMaterial::Default().m_diffuse);
  // The preview has no foot disc: joined and capped flat at z = -0.2.
  ON_BoundingBox box;
  ASSERT_TRUE(shaded[0]->shades[0].Mesh());
  for (const ON_3dPoint& p : shaded[0]->shades[0].Mesh()->m_V) box.Set(p, box.IsValid());
  EXPECT_NEAR(box.m_min.z, -0.2, 1e-6);
  // These are mesh vertices of the rounded top, so the top is checked only to 1e-3.
  EXPECT_NEAR(box.m_max.z, 0.625, 1e-3);
  ASSERT_EQ(circles.size(), 1u);
  // The footprint circle has the prong's radius of 0.25 around the cursor.
  for (const ON_3dPoint& p : circles[0]->points) EXPECT_NEAR(p.DistanceTo({0, 0, 0}), 0.25, 1e-9);
  ASSERT_EQ(texts.size(), 1u);
  // The text shows the diameter, 0.5, with three decimals.
  EXPECT_EQ(texts[0]->text, L"current size 0.500");
  EXPECT_EQ(texts[0]->color, ON_Color(255, 255, 255));
  EXPECT_EQ(texts[0]->height, 24);
  EXPECT_EQ(texts[0]->font, L"System");
  EXPECT_NEAR(texts[0]->screen.x, 445, 1e-9);
  EXPECT_NEAR(texts[0]->screen.y, 350, 1e-9);
  EXPECT_TRUE(AddedBreps().empty());

  // Nothing is drawn for a cursor nearest an edge.
  Slab2();
  const size_t f1 = Frames().size();
  ASSERT_EQ(Run({"Laifuskeil", "pick slab2", "cursor 5,0,0.5", "Esc"}), 0) << Output();
  ASSERT_EQ(Frames().size(), f1 + 1);
  // A frame is still drawn for that cursor, but it is empty.
  EXPECT_TRUE(Frames()[f1].records.empty());
}

// ---------------------------------------------------------------- texts

TEST_F(Cutters, JapanesePromptsAndOptionNames) {
  Slab2();
  AddPlane("plane10");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 0.5);
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> texts;
  } cases[] = {
      {{"Mesofail", "辺の数", "5", "pick c1", "", "pick slab2", ""},
       {"六角錐を押し出す円を選択。コマンドヘルプは'H'キー。 ( 辺の数=6 反転=いいえ オーバーさせる長さ=0.2 回転角度=0 "
        "水平方向のスケール係数=1 垂直方向のスケール係数=1 ):",
        "辺の数を入力。奇数は入力できません", "ベースとなるサーフェス、またはポリサーフェスを選択",
        "修正するところがなければEnterキーを押してください。"}},
      {{"Sustomour", "pick c1", "", "pick plane10", "長さ", "2", "回転角度", "10", ""},
       {"六角錐を押し出す円を選択。コマンドヘルプは'J'キー。 ( 辺の数=6 反転=いいえ 長さ=1 ", "ベースとなるサーフェスを選択 (",
        "長さを入力", "回転角度を入力"}},
      {{"Laifuskeil", "pick plane10", "先端の丸め", "2", "0,0,0", ""},
       {"爪を配置するサーフェス、または、ポリサーフェスを選択。コマンドヘルプは'H'キー。:",
        "配置するサーフェス、またはポリサーフェス上をクリック ( 反転=いいえ 爪の直径=0.5 爪の長さ=0.5 テーパーファクター=1 "
        "先端の丸め=0.5 シングルサーフェスで出力=はい マージ時の丸め=0.01 ):",
        "0.01から5の間で数値を入力", "先端の丸め=2 先端の丸め部分のｽｹｰﾙ=0.5"}},
  };
  // 1041 is the Japanese locale ID; the prompts below are checked in that language.
  ASSERT_EQ(Run({"Language 1041"}), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    Host().ClearOutput();
    ASSERT_EQ(Run(c.lines), 0) << Output();
    // Each listed fragment must appear in this run's output.
    for (const std::string& t : c.texts) EXPECT_TRUE(Contains(Output(), t)) << t << "\n" << Output();
  }
  // The round factor goes by "RoundFactor" in Japanese.
  ASSERT_EQ(Run({"Laifuskeil", "pick plane10", "RoundFactor=1", "Esc"}), 0) << Output();
}

// ---------------------------------------------------------------- shaded breps

TEST_F(Cutters, ShadedBrepsAreRecordedMeshedAndPaintedInTheViewImage) {
  BrepPtr box(jtest::MakeBoxBrep({0, 0, 0}, {2, 1, 1}));
  const CDisplayPipelineMaterial gold(ON_Color(200, 160, 40));
  struct Shaded : CRhinoGetPoint {
    const ON_Brep* brep = nullptr;
    const CDisplayPipelineMaterial* material = nullptr;
    void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint&) override {
      ON_SimpleArray<const ON_Brep*> breps;
      breps.Append(brep);
      // The null entry produces no shade; only the box is recorded.
      breps.Append(nullptr);
      dp.DrawShadedBreps(breps, material);
    }
  };
  // The lambda captures material by reference, so the second run draws with gold.
  const CDisplayPipelineMaterial* material = nullptr;
  jtest::TestCommand cmd(L"ShadeIt", [&](const CRhinoCommandContext&) {
    Shaded gp;
    gp.brep = box.get();
    gp.material = material;
    gp.GetPoint();
    return CRhinoCommand::success;
  });
  ASSERT_EQ(Run({"ShadeIt", "cursor 0,0,0", "Esc"}), 0) << Output();
  const CRhinoDrawRecord& r = Frames().back().records.at(0);
  ASSERT_EQ(r.kind, CRhinoDrawRecord::ShadedBreps);
  ASSERT_EQ(r.shades.size(), 1u);
  EXPECT_TRUE(r.shades[0].Closed());
  ASSERT_TRUE(r.shades[0].Mesh());
  // A null material is drawn with the default material's diffuse colour.
  EXPECT_EQ(r.color, CDisplayPipelineMaterial::Default().m_diffuse);
  ON_BoundingBox meshed;
  for (const ON_3dPoint& p : r.shades[0].Mesh()->m_V) meshed.Set(p, meshed.IsValid());
  EXPECT_NEAR(meshed.m_max.x, 2, 1e-9);
  // A box's 6 quads need at least 12 triangles.
  EXPECT_GE(r.shades[0].Mesh()->FaceCount(), 12);

  material = &gold;
  ASSERT_EQ(Run({"ShadeIt", "cursor 0,0,0", "Esc"}), 0) << Output();
  EXPECT_EQ(Frames().back().records.at(0).color, ON_Color(200, 160, 40));
  // The image of the (empty) document shows the preview's box lit in gold.
  const std::string path = PublicDir() + "/shaded.svg";
  ASSERT_EQ(Run({("ViewImage " + path + " iso").c_str()}), 0) << Output();
  std::ifstream in(path);
  std::stringstream svg;
  svg << in.rdbuf();
  const std::string text = svg.str();
  const size_t model = text.find("<g id=\"model\">");
  ASSERT_NE(model, std::string::npos);
  size_t polygons = 0, warm = 0;
  // Only polygons before the first closing group tag after the model group are counted.
  for (size_t at = text.find("<polygon fill=\"#", model); at != std::string::npos && at < text.find("</g>", model);
       at = text.find("<polygon fill=\"#", at + 1)) {
    polygons++;
    unsigned red = 0, green = 0, blue = 0;
    // Skipping 16 characters passes over <polygon fill="# to reach the six hex digits of the
    // colour.
    sscanf(text.c_str() + at + 16, "%02x%02x%02x", &red, &green, &blue);
    // A polygon counts as warm when both its red and green exceed its blue; gold (200, 160, 40) is
    // such a colour.
    if (red > blue && green > blue) warm++;
  }
  EXPECT_GE(polygons, 6u);
  // Every counted polygon must be warm, so each face drawn in the model group is the gold-lit box.
  EXPECT_EQ(warm, polygons);
}

}  // namespace
