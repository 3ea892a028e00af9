// Seat solids on stone circles: the cone cutters, capped and domed cylinders,
// wall-depth cylinders and the three kinds of prongs, run from scripts on
// small fixtures and checked against volumes and extents worked out from the
// commands' dimensions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "kit/stones/seat_solids.h"
#include "support.h"

namespace {

const double kPi = ON_PI;

// Volume of the solid bounded by the arc through rim, mid and apex (given as
// (radius, height) in a half-plane through the axis) turned about the axis,
// and the disc on the rim: pi * |integral of r^2 dz| along the arc.
double RevolvedArcVolume(ON_2dPoint rim, ON_2dPoint mid, ON_2dPoint apex) {
  const double ax = rim.x, ay = rim.y, bx = mid.x, by = mid.y, cx = apex.x, cy = apex.y;
  const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
  const double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / d;
  const double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / d;
  const double R = std::hypot(ax - ux, ay - uy);
  double t0 = std::atan2(ay - uy, ax - ux), t1 = std::atan2(cy - uy, cx - ux);
  const double tm = std::atan2(by - uy, bx - ux);
  // Walk the way that passes the middle point.
  auto between = [](double a, double m, double b) { return (a < b) ? (a < m && m < b) : (b < m && m < a); };
  if (!between(t0, tm, t1)) t1 += (t1 < t0 ? 2 * kPi : -2 * kPi);
  const int n = 20000;
  double v = 0;
  for (int k = 0; k < n; k++) {
    const double s0 = t0 + (t1 - t0) * k / n, s1 = t0 + (t1 - t0) * (k + 1) / n;
    const double r = ux + R * std::cos(0.5 * (s0 + s1));
    v += kPi * r * r * (R * std::sin(s1) - R * std::sin(s0));
  }
  return std::fabs(v);
}

// Spherical cap of base radius a and height h.
double CapVolume(double a, double h) { return kPi * h * (3 * a * a + h * h) / 6; }

// The cone cutter of a circle of radius 1 with the default options: a
// cylinder of height 0.5 and the arc from the girdle point through the
// chord's midpoint moved 0.01 towards the apex 0.87 below.
double DefaultCutterVolume() {
  const ON_2dPoint G(1, 0.1), Q(0, 0.1 - 0.87);
  const ON_2dPoint M(0.5 * (G.x + Q.x), 0.5 * (G.y + Q.y) - 0.01);
  return 0.5 * kPi + RevolvedArcVolume(G, M, Q);
}

class SeatSolids : public jtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    Doc().SetAbsoluteTolerance(0.001);
    Doc().SetAngleToleranceRadians(kPi / 180);
  }

  // The live brep objects the commands added (fixtures carry names).
  std::vector<const CRhinoObject*> Solids() const {
    std::vector<const CRhinoObject*> out;
    for (CRhinoObject* o : Live())
      if (o->ObjectType() == ON::brep_object && o->Attributes().m_name.IsEmpty()) out.push_back(o);
    return out;
  }
  static const ON_Brep& BrepOf(const CRhinoObject* o) { return *ON_Brep::Cast(o->Geometry()); }
  static ON_BoundingBox Box(const ON_Brep& b) {
    ON_BoundingBox box;
    b.GetTightBoundingBox(box);
    return box;
  }
  // The one solid the run left, checked to be a valid closed solid.
  const ON_Brep* OneSolid() {
    const auto solids = Solids();
    EXPECT_EQ(solids.size(), 1u);
    if (solids.size() != 1) return nullptr;
    const ON_Brep& b = BrepOf(solids[0]);
    EXPECT_TRUE(b.IsValid());
    EXPECT_TRUE(b.IsSolid());
    return &b;
  }
  void ExpectExtent(const ON_Brep& b, double zmin, double zmax, double half_width, double tol) {
    const ON_BoundingBox box = Box(b);
    EXPECT_NEAR(box.m_min.z, zmin, tol);
    EXPECT_NEAR(box.m_max.z, zmax, tol);
    EXPECT_NEAR(box.m_max.x, half_width, tol);
    EXPECT_NEAR(box.m_min.x, -half_width, tol);
    EXPECT_NEAR(box.m_max.y, half_width, tol);
  }
  // Runs a command on circle c1 and the fixture "base" with option lines at
  // the circle prompt, then ends the option loop with Enter.
  void RunOn(const char* command, std::vector<std::string> options = {}, const char* circles = "pick c1") {
    std::vector<std::string> lines = {command};
    lines.insert(lines.end(), options.begin(), options.end());
    lines.insert(lines.end(), {circles, "", "pick base", ""});
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
  }
};

// ---------------------------------------------------------------------------
// Cone seat cutters.

TEST_F(SeatSolids, ThogialuthJoinedCutterIsThreeFacesOfTheComputedSolid) {
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  RunOn("Thogialuth", {"SingleSurface=No"});
  const ON_Brep* b = OneSolid();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->FaceCount(), 3);
  ExpectExtent(*b, -0.77, 0.6, 1.0, 1e-6);
  EXPECT_NEAR(DefaultCutterVolume(), 2.50289, 1e-5);
  EXPECT_NEAR(b->Volume(), DefaultCutterVolume(), 1e-4);
}

TEST_F(SeatSolids, ThogialuthMergedCutterIsOneClosedFace) {
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  RunOn("Thogialuth");
  const ON_Brep* b = OneSolid();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->FaceCount(), 1);
  EXPECT_NEAR(b->Volume(), DefaultCutterVolume(), 0.01 * DefaultCutterVolume());
  ExpectExtent(*b, -0.77, 0.6, 1.0, 0.01);
}

TEST_F(SeatSolids, ThogialuthSideFollowsTheFaceNormalAndFlip) {
  struct Case {
    double normal_z;
    const char* flip;
    double zmin, zmax;
  } cases[] = {
      {1, "Flip=No", -0.77, 0.6},
      {-1, "Flip=No", -0.77, 0.6},  // the facing sign makes up for the reversed circle
      {1, "Flip=Yes", -0.6, 0.77},
      {-1, "Flip=Yes", -0.6, 0.77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flip) + (c.normal_z > 0 ? " +z" : " -z"));
    TearDown();
    SetUp();
    AddPlane("base");
    AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0, ON_3dVector(0, 0, c.normal_z));
    RunOn("Thogialuth", {c.flip, "SingleSurface=No"});
    const ON_Brep* b = OneSolid();
    ASSERT_TRUE(b);
    ExpectExtent(*b, c.zmin, c.zmax, 1.0, 1e-6);
    EXPECT_NEAR(b->Volume(), DefaultCutterVolume(), 1e-4);
  }
}

TEST_F(SeatSolids, ThogialuthOptionChangeRebuildsTheRun) {
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  AddCircle("c2", ON_3dPoint(3, 0, 0), 1.0);
  ASSERT_EQ(Run({"Thogialuth", "pick c1 c2", "", "pick base", "Hight=1", "SingleSurface=No", ""}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const auto solids = Solids();
  ASSERT_EQ(solids.size(), 2u);
  int deleted = 0;
  for (const CRhinoObject* o : Doc().Objects())
    if (o->IsDeleted() && o->ObjectType() == ON::brep_object) deleted++;
  EXPECT_EQ(deleted, 4);  // two passes before the last
  for (const CRhinoObject* o : solids) {
    EXPECT_EQ(BrepOf(o).FaceCount(), 3);
    EXPECT_NEAR(Box(BrepOf(o)).m_max.z, 1.1, 1e-6);
    EXPECT_NEAR(BrepOf(o).Volume(), DefaultCutterVolume() + 0.5 * kPi, 1e-4);
  }
}

TEST_F(SeatSolids, ThogialuthEscapeInTheLoopKeepsTheSolidsAndSucceeds) {
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  ASSERT_EQ(Run({"Thogialuth", "pick c1", "", "pick base", "Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(Solids().size(), 1u);
}

TEST_F(SeatSolids, ThogialuthGivesNothingForACircleNearestAnEdge) {
  AddBox("base", ON_3dPoint(0, -5, -2), ON_3dPoint(10, 5, 0));
  AddCircle("c_off", ON_3dPoint(-0.5, 0, 0.5), 1.0);  // nearest the top edge x = 0
  AddCircle("c1", ON_3dPoint(5, 0, 0), 1.0);           // over the top face
  ASSERT_EQ(Run({"Thogialuth", "pick c_off c1", "", "pick base", ""}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const ON_Brep* b = OneSolid();
  ASSERT_TRUE(b);
  EXPECT_NEAR(Box(*b).Center().x, 5.0, 0.01);
  // Only the prompts and the answers were printed.
  for (const std::string& line : jtest::Lines(Output())) {
    if (line.empty()) continue;
    const bool known = line.rfind("Command: ", 0) == 0 || line.rfind("Select circles to extrude", 0) == 0 ||
                       line.rfind("Select surface or polysurface to orient on", 0) == 0 ||
                       line.rfind("Change parameter or press Enter", 0) == 0;
    EXPECT_TRUE(known) << line;
  }
}

TEST_F(SeatSolids, ThogialuthPicksOnlyFullCirclesAndRefusesEmptyPicks) {
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  ON_Circle ell_base(ON_Plane::World_xy, 1.0);
  ON_NurbsCurve ell;
  ell_base.GetNurbForm(ell);
  ell.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 1.0, 1.2, 1.0));
  ell.Translate(ON_3dVector(3, 0, 0));
  AddNamed("ellipse", ell);
  RunOn("Thogialuth", {}, "pick ellipse c1");
  EXPECT_EQ(Solids().size(), 1u);
  ASSERT_EQ(Run({"Thogialuth => failure", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"Thogialuth => failure", "pick c1", "", "Esc"}), 0) << Output();
  EXPECT_EQ(Solids().size(), 1u);
}

TEST_F(SeatSolids, ToupobrandBuildsOverASingleSurface) {
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  RunOn("Toupobrand", {"SingleSurface=No"});
  const ON_Brep* b = OneSolid();
  ASSERT_TRUE(b);
  ExpectExtent(*b, -0.77, 0.6, 1.0, 1e-6);
  EXPECT_NEAR(b->Volume(), DefaultCutterVolume(), 1e-4);
}

TEST_F(SeatSolids, ConeCutterOptionsShapeTheSolid) {
  // StealthMode sinks the girdle by 0.163 * D; BalanceFactor narrows the top;
  // TaperFactor sets the apex depth.
  struct Case {
    std::vector<std::string> options;
    double zmin, zmax, top_radius, taper, girdle;
  } cases[] = {
      {{"StealthMode=Yes"}, 0.1 - 0.326 - 0.87, 0.1 - 0.326 + 0.5, 1.0, 0.87, 0.1 - 0.326},
      {{"BalanceFactor=0.5"}, -0.77, 0.6, 0.5, 0.87, 0.1},
      {{"TaperFactor=2"}, 0.1 - 2.0, 0.6, 1.0, 2.0, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0]);
    TearDown();
    SetUp();
    AddPlane("base");
    AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
    std::vector<std::string> opts = c.options;
    opts.push_back("SingleSurface=No");
    RunOn("Thogialuth", opts);
    const ON_Brep* b = OneSolid();
    ASSERT_TRUE(b);
    const ON_BoundingBox box = Box(*b);
    EXPECT_NEAR(box.m_min.z, c.zmin, 1e-6);
    EXPECT_NEAR(box.m_max.z, c.zmax, 1e-6);
    // Truncated cone of height 0.5 and the revolved arc under the girdle.
    const double h = 0.5, r0 = 1.0, r1 = c.top_radius;
    const ON_2dPoint G(1, c.girdle), Q(0, c.girdle - c.taper);
    const ON_2dPoint M(0.5, 0.5 * (G.y + Q.y) - 0.01);
    const double expected = kPi * h * (r0 * r0 + r0 * r1 + r1 * r1) / 3 + RevolvedArcVolume(G, M, Q);
    EXPECT_NEAR(b->Volume(), expected, 1e-4);
  }
}

// ---------------------------------------------------------------------------
// Capped domed cylinders.

TEST_F(SeatSolids, CappedCylindersWithDefaults) {
  // Cylinder from 0.3 above the plane to 1 - 0.01 below, dome 0.01 high.
  const double expected = kPi * (0.3 + 0.99) + CapVolume(1.0, 0.01);
  for (const char* command : {"Gefagriam", "Nouklafeith"})
    for (const char* single : {"SingleSurface=No", "SingleSurface=Yes"}) {
      SCOPED_TRACE(std::string(command) + " " + single);
      TearDown();
      SetUp();
      AddPlane("base");
      AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0, ON_3dVector(0, 0, -1));  // drawn against the face normal
      RunOn(command, {single});
      const ON_Brep* b = OneSolid();
      ASSERT_TRUE(b);
      const bool joined = std::string(single) == "SingleSurface=No";
      EXPECT_EQ(b->FaceCount(), joined ? 3 : 1);
      ExpectExtent(*b, -1.0, 0.3, 1.0, joined ? 1e-6 : 0.01);
      EXPECT_NEAR(b->Volume(), expected, joined ? 1e-5 : 0.01 * expected);
    }
}

TEST_F(SeatSolids, TiltedCirclesGiveObliqueSolids) {
  // A circle tilted 30 degrees from the face normal: the cap moves along the
  // face normal, the head along the circle's axis, so the side is an oblique
  // cylinder whose volume is its section times the distance between the
  // rims' planes; the cap stays a flat disc on its rim.
  const double a = 30.0 * kPi / 180.0, c = std::cos(a);
  struct Case {
    const char* command;
    double expected;
  } cases[] = {
      {"Gefagriam", kPi * (0.3 * c + 0.99) + CapVolume(1.0, 0.01)},
      {"Zugeifil", kPi * (0.2 * c + 0.6) + CapVolume(1.0, 0.5)},
  };
  for (const Case& k : cases)
    for (const char* single : {"SingleSurface=No", "SingleSurface=Yes"}) {
      SCOPED_TRACE(std::string(k.command) + " " + single);
      TearDown();
      SetUp();
      AddPlane("base");
      AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0, ON_3dVector(0, std::sin(a), c));
      RunOn(k.command, {single});
      const ON_Brep* b = OneSolid();
      ASSERT_TRUE(b);
      const bool joined = std::string(single) == "SingleSurface=No";
      EXPECT_NEAR(b->Volume(), k.expected, joined ? 1e-5 : 0.01 * k.expected);
    }
}

TEST_F(SeatSolids, CappedCylinderFlipAndHemisphere) {
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  RunOn("Gefagriam", {"Flip=Yes", "HeadRoundness=1", "SingleSurface=No"});
  const ON_Brep* b = OneSolid();
  ASSERT_TRUE(b);
  // Cap 0.3 below, hemisphere of radius 1 with its tip 1 above the centre.
  ExpectExtent(*b, -0.3, 1.0, 1.0, 1e-6);
  EXPECT_NEAR(b->Volume(), kPi * 0.3 + 2.0 / 3.0 * kPi, 1e-5);
}

TEST_F(SeatSolids, CappedCylinderSkipsCoincidentSideKnotsAndRebuilds) {
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  // D + U = 0: no side surface; D = -0.1: the head turns back to the cap's side.
  ASSERT_EQ(Run({"Gefagriam", "DownwardDirectionLength=-0.3", "SingleSurface=No", "pick c1", "", "pick base",
                 "DownwardDirectionLength=-0.1", ""}),
            0)
      << Output();
  const ON_Brep* b = OneSolid();
  ASSERT_TRUE(b);
  ExpectExtent(*b, 0.1, 0.3, 1.0, 1e-6);
  EXPECT_NEAR(b->Volume(), kPi * 0.19 + CapVolume(1.0, 0.01), 1e-5);
}

TEST_F(SeatSolids, TubailFollowsTheWallUnderTheStone) {
  AddBox("base", ON_3dPoint(-5, -5, -1.2), ON_3dPoint(5, 5, 0));
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  RunOn("Tubail", {"SingleSurface=No"});
  const ON_Brep* b = OneSolid();
  ASSERT_TRUE(b);
  // Tip 1.2 + 0.5 below the centre, dome 0.1 high, cap 0.3 above.
  ExpectExtent(*b, -1.7, 0.3, 1.0, 1e-6);
  EXPECT_NEAR(b->Volume(), kPi * (0.3 + 1.6) + CapVolume(1.0, 0.1), 1e-5);
}

TEST_F(SeatSolids, TubailSkipsCoincidentSideKnotsAndReachesTheFarFace) {
  AddBox("base", ON_3dPoint(-5, -5, -1.2), ON_3dPoint(5, 5, 0));
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  // t + U + L = 1.2 + 0.3 - 1.5 = 0: nothing; L = -t: the tip on the far face.
  ASSERT_EQ(Run({"Tubail", "LowerLength=-1.5", "SingleSurface=No", "pick c1", "", "pick base", "LowerLength=-1.2",
                 ""}),
            0)
      << Output();
  const ON_Brep* b = OneSolid();
  ASSERT_TRUE(b);
  ExpectExtent(*b, 0.0, 0.3, 1.0, 1e-6);
  EXPECT_NEAR(b->Volume(), kPi * 0.2 + CapVolume(1.0, 0.1), 1e-5);
}

TEST_F(SeatSolids, TubailWithoutAFarWallBuildsTheLongCylinder) {
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  RunOn("Tubail", {"SingleSurface=No"});
  const ON_Brep* b = OneSolid();
  ASSERT_TRUE(b);
  EXPECT_NEAR(Box(*b).m_min.z, -1000.5, 1e-6);
}

// ---------------------------------------------------------------------------
// Round-headed prongs.

TEST_F(SeatSolids, RoundHeadedProngsWithDefaults) {
  // Cap 0.2 into the base, side to 0.6, head apex 0.5 beyond: a spherical
  // cap of base radius 1 and height 0.5.
  const double expected = kPi * 0.8 + CapVolume(1.0, 0.5);
  for (const char* command : {"Zugeifil", "Teistaifux"})
    for (const char* single : {"SingleSurface=No", "SingleSurface=Yes"}) {
      SCOPED_TRACE(std::string(command) + " " + single);
      TearDown();
      SetUp();
      AddPlane("base");
      AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
      RunOn(command, {single});
      const ON_Brep* b = OneSolid();
      ASSERT_TRUE(b);
      const bool joined = std::string(single) == "SingleSurface=No";
      ExpectExtent(*b, -0.2, 1.1, 1.0, joined ? 1e-6 : 0.01);
      EXPECT_NEAR(b->Volume(), expected, joined ? 1e-5 : 0.01 * expected);
    }
}

TEST_F(SeatSolids, ProngTaperAndRebuiltHead) {
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  // T 0.5: base radius 1 + 0.5 * 0.2 / 0.6, head radius 0.5, hemisphere (R 1).
  RunOn("Zugeifil", {"TaperFactor=0.5", "Roundness=1", "SingleSurface=No"});
  const ON_Brep* b = OneSolid();
  ASSERT_TRUE(b);
  const double rb = 1 + 0.5 * 0.2 / 0.6, re = 0.5;
  const ON_BoundingBox box = Box(*b);
  EXPECT_NEAR(box.m_min.z, -0.2, 1e-6);
  EXPECT_NEAR(box.m_max.z, 0.6 + 0.5, 1e-6);
  EXPECT_NEAR(box.m_max.x, rb, 1e-6);
  EXPECT_NEAR(b->Volume(), kPi * 0.8 * (rb * rb + rb * re + re * re) / 3 + 2.0 / 3.0 * kPi * re * re * re, 1e-5);

  // Roundness above 1: the head is rebuilt and scaled by 0.5 along the axis.
  TearDown();
  SetUp();
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  RunOn("Zugeifil", {"Roundness=2"});
  const ON_Brep* r = OneSolid();
  ASSERT_TRUE(r);
  EXPECT_NEAR(Box(*r).m_max.z, 0.6 + 0.5 * 2.0, 0.01);
  EXPECT_NE(Output().find("FactorOfScaleRoundHead"), std::string::npos);
}

TEST_F(SeatSolids, ProngWithoutAPositiveBaseRadiusBuildsOnceTheValuesAllowIt) {
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  AddCircle("c2", ON_3dPoint(4, 0, 0), 1.0);
  ASSERT_EQ(Run({"Zugeifil", "TaperFactor=2", "Hight=0.1", "pick c1 c2", "", "pick base", "Hight=0.3", ""}), 0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(Solids().size(), 2u);
}

TEST_F(SeatSolids, NeivuthBuildsHemisphereProngsOnReducedCircles) {
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  AddCircle("c_small", ON_3dPoint(4, 0, 0), 0.105);  // 0.005 after the offset: skipped
  RunOn("Neivuth", {"SingleSurface=No"}, "pick c_small c1");
  const ON_Brep* b = OneSolid();
  ASSERT_TRUE(b);
  // Flip Yes: cap 0.5 along the face normal, hemisphere of radius 0.9 below.
  ExpectExtent(*b, -0.9, 0.5, 0.9, 1e-6);
  EXPECT_NEAR(b->Volume(), kPi * 0.81 * 0.5 + 2.0 / 3.0 * kPi * 0.729, 1e-5);
}

TEST_F(SeatSolids, NeivuthMovesAlongTheNormalAndSkipsTooSmallCircles) {
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  RunOn("Neivuth", {"NormalMoveDistance=0.3", "SingleSurface=No"});
  const ON_Brep* b = OneSolid();
  ASSERT_TRUE(b);
  ExpectExtent(*b, -1.2, 0.2, 0.9, 1e-6);

  TearDown();
  SetUp();
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  RunOn("Neivuth", {"OffsetDistance=1"});
  EXPECT_TRUE(Solids().empty());
}

TEST_F(SeatSolids, FubegrerkLeansAlongTheReferencePlane) {
  const double head = CapVolume(1.0, 0.5);
  // Flat, reference parallel to the girdle: the upright prong.
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  AddCircle("ref", ON_3dPoint(0, 0, 5), 2.0);
  ASSERT_EQ(Run({"Fubegrerk", "SingleSurface=No", "pick c1", "", "pick base", "pick ref", ""}), 0) << Output();
  const ON_Brep* b = OneSolid();
  ASSERT_TRUE(b);
  ExpectExtent(*b, -0.2, 1.1, 1.0, 1e-6);
  EXPECT_NEAR(b->Volume(), kPi * 0.8 + head, 1e-5);

  // Slant with the reference tilted by 30 degrees: an oblique cylinder of
  // perpendicular height 0.2 + 0.6 cos 30 and the head square to the girdle.
  TearDown();
  SetUp();
  const double a = 30.0 * kPi / 180.0;
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  AddCircle("ref", ON_3dPoint(0, 0, 5), 2.0, ON_3dVector(0, std::sin(a), std::cos(a)));
  ASSERT_EQ(Run({"Fubegrerk", "Prong=Slant", "SingleSurface=No", "pick c1", "", "pick base", "pick ref", ""}), 0)
      << Output();
  const ON_Brep* s = OneSolid();
  ASSERT_TRUE(s);
  const ON_BoundingBox box = Box(*s);
  EXPECT_NEAR(box.m_min.z, -0.2, 1e-6);
  EXPECT_NEAR(box.m_max.z, 0.6 * std::cos(a) + 0.5, 1e-6);
  EXPECT_NEAR(box.m_max.y, 1.0 + 0.6 * std::sin(a), 1e-6);
  EXPECT_NEAR(s->Volume(), kPi * (0.2 + 0.6 * std::cos(a)) + head, 1e-5);
}

TEST_F(SeatSolids, FubegrerkKeepsTheReferenceTurnOfACircleWithoutABaseRadius) {
  // On a cylinder wall (axis z, radius 5) a stone facing -x turns the kept
  // reference direction +x round before its cap is tried, even in a pass whose
  // base radius is not positive (TaperFactor 2, Hight 0.1: 1 - 0.2 / 0.1 < 0).
  // In the next pass the stone 75 degrees round the wall, picked first, lies
  // within 120 degrees of both directions and keeps the turned one: its Slant
  // top moves 0.1 along -x, so the wall between the rims' planes is
  // 0.2 - 0.1 cos 75 high.
  const double a = 75.0 * kPi / 180.0;
  const ON_3dVector na(std::cos(a), std::sin(a), 0);
  const ON_3dPoint ca = ON_3dPoint(0, 0, 5) + 5.0 * na;
  AddCylinder("base", ON_Plane::World_xy, 5, 10, false);
  AddCircle("a", ca, 1.0, na);
  AddCircle("b", ON_3dPoint(-5, 0, 5), 1.0, ON_3dVector(-1, 0, 0));
  AddCircle("ref", ON_3dPoint(20, 0, 5), 2.0, ON_3dVector(1, 0, 0));
  ASSERT_EQ(Run({"Fubegrerk", "TaperFactor=2", "Hight=0.1", "Prong=Slant", "SingleSurface=No", "pick a b", "",
                 "pick base", "pick ref", "TaperFactor=1", ""}),
            0)
      << Output();
  const auto solids = Solids();
  ASSERT_EQ(solids.size(), 2u);
  const double head = CapVolume(1.0, 0.5);
  for (const CRhinoObject* o : solids) {
    const ON_Brep& b = BrepOf(o);
    EXPECT_TRUE(b.IsSolid());
    const bool at_a = Box(b).Center().DistanceTo(ca) < 2.0;
    SCOPED_TRACE(at_a ? "a" : "b");
    EXPECT_NEAR(b.Volume(), kPi * (at_a ? 0.2 - 0.1 * std::cos(a) : 0.3) + head, 1e-5);
  }
}

TEST_F(SeatSolids, FubegrerkRefusesAStraightReference) {
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  AddLine("ref", ON_3dPoint(0, 0, 5), ON_3dPoint(5, 0, 5));
  ASSERT_EQ(Run({"Fubegrerk => failure", "pick c1", "", "pick base", "pick ref"}), 0) << Output();
  EXPECT_TRUE(Solids().empty());
}

// ---------------------------------------------------------------------------
// Texts and help keys.

TEST_F(SeatSolids, PromptsInEachLanguage) {
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  RunOn("Toupobrand");
  const std::string en = Output();
  EXPECT_NE(en.find("Select circles to extrude"), std::string::npos);
  EXPECT_NE(en.find("Select surface to orient on"), std::string::npos);
  EXPECT_NE(en.find("Change parameter or press Enter"), std::string::npos);
  EXPECT_NE(en.find("BalanceFactor"), std::string::npos);
  EXPECT_NE(en.find("MergeRoundness"), std::string::npos);

  Host().ClearOutput();
  ASSERT_EQ(Run({"Language 1041", "Toupobrand", "pick c1", "", "pick base", "SingleSurface=No", ""}), 0) << Output();
  const std::string ja = Output();
  EXPECT_NE(ja.find("円柱および、円錐を押し出す円を選択。コマンドヘルプは'J'キー。"), std::string::npos);
  EXPECT_NE(ja.find("ベースとなるサーフェスを選択"), std::string::npos);
  EXPECT_NE(ja.find("修正するところがなければEnterキーを押してください。"), std::string::npos);
  EXPECT_NE(ja.find("バランスファクターｰ"), std::string::npos);
  EXPECT_NE(ja.find("スティルスモード"), std::string::npos);
  // MergeRoundness leaves the prompt after SingleSurface was turned off.
  const size_t last_prompt = ja.rfind("修正するところがなければ");
  EXPECT_EQ(ja.find("マージ時の丸め", last_prompt), std::string::npos);
}

TEST_F(SeatSolids, JapaneseNumberPromptsDifferBetweenPrompts) {
  // Neivuth's HeadRoundness asks with ordinary digits at the circle prompt
  // and with full-width digits at the change prompt.
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  ASSERT_EQ(Run({"Language 1041", "Neivuth", "先端の丸め", "0.5", "pick c1", "", "pick base", "先端の丸め", "1", ""}), 0)
      << Output();
  const std::string out = Output();
  const size_t circle_ask = out.find("0.01から2の間で数値を入力");
  const size_t change_ask = out.find("0.0１から２の間で数値を入力");
  ASSERT_NE(circle_ask, std::string::npos) << out;
  ASSERT_NE(change_ask, std::string::npos) << out;
  EXPECT_LT(circle_ask, out.find("修正するところがなければ"));
  EXPECT_GT(change_ask, out.find("修正するところがなければ"));
  EXPECT_NE(out.find("半球を押し出す円を選択。コマンドヘルプは'J'キー。"), std::string::npos);
  EXPECT_NE(out.find("反転=はい"), std::string::npos) << out;
  const ON_Brep* b = OneSolid();
  ASSERT_TRUE(b);
  EXPECT_NEAR(Box(*b).m_min.z, -0.9, 0.01);  // the last value, a hemisphere again
}

TEST_F(SeatSolids, HelpKeysWhereTheCommandsTakeThem) {
  struct Case {
    const char* command;
    const char* language;
    const char* typed;
    bool launches;
  } cases[] = {
      {"Thogialuth", "Language 1033", "j", true},  {"Thogialuth", "Language 1033", "h", false},
      {"Zugeifil", "Language 1033", "J", true},    {"Fubegrerk", "Language 1033", "j", true},
      {"Gefagriam", "Language 1033", "j", false},  // typed text only with the Japanese texts
      {"Gefagriam", "Language 1041", "j", true},   {"Tubail", "Language 1041", "J", true},
      {"Neivuth", "Language 1041", "h", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.language + " " + c.typed);
    Host().Launcher().m_launched.clear();
    ASSERT_EQ(Run({c.language, (std::string(c.command) + " => failure").c_str(), c.typed, "Esc"}), 0) << Output();
    if (c.launches) {
      ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
      EXPECT_EQ(Host().Launcher().m_launched[0], kit::HelpLaunchLine(*kit::FindDeliverable(c.command)));
    } else {
      EXPECT_TRUE(Host().Launcher().m_launched.empty());
    }
  }
}

// ---------------------------------------------------------------------------
// Exchange and the ring.

TEST_F(SeatSolids, SolidsExportToStepAndStlThatReadBackClosed) {
  AddPlane("base");
  AddCircle("c1", ON_3dPoint(0, 0, 0), 1.0);
  AddCircle("ref", ON_3dPoint(0, 0, 5), 2.0, ON_3dVector(0, 0.5, std::sqrt(0.75)));
  const std::vector<std::vector<std::string>> runs = {
      {"Thogialuth", "pick c1", "", "pick base", ""},
      {"Thogialuth", "SingleSurface=No", "pick c1", "", "pick base", ""},
      {"Gefagriam", "pick c1", "", "pick base", ""},
      {"Zugeifil", "Roundness=2", "pick c1", "", "pick base", ""},
      {"Neivuth", "pick c1", "", "pick base", ""},
      {"Fubegrerk", "Prong=Slant", "pick c1", "", "pick base", "pick ref", ""},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run[0] + " " + run[1]);
    for (const CRhinoObject* o : Solids()) Doc().DeleteObject(o);
    ASSERT_EQ(Run(run), 0) << Output();
    const auto solids = Solids();
    ASSERT_EQ(solids.size(), 1u);
    const ON_Brep& solid = BrepOf(solids[0]);
    EXPECT_TRUE(solid.IsValid());
    EXPECT_TRUE(solid.IsSolid());
    Doc().UnselectAll();
    const_cast<CRhinoObject*>(solids[0])->Select(true);
    const double volume = solid.Volume();
    for (const char* ext : {".step", ".stl"}) {
      SCOPED_TRACE(ext);
      const std::string path = PublicDir() + "/solid" + ext;
      std::string err;
      ASSERT_TRUE(RhinoExportFile(Doc(), path, true, &err)) << err;
      CRhinoDoc back;
      ASSERT_TRUE(RhinoImportFile(back, path, &err)) << err;
      int read = 0;
      for (const CRhinoObject* r : back.Objects()) {
        if (const ON_Brep* b = ON_Brep::Cast(r->Geometry())) {
          EXPECT_TRUE(b->IsSolid());
          EXPECT_NEAR(b->Volume(), volume, 1e-6 * volume);
          read++;
        } else if (const ON_Mesh* m = ON_Mesh::Cast(r->Geometry())) {
          EXPECT_TRUE(m->IsClosed());
          EXPECT_NEAR(m->Volume(), volume, 0.02 * volume);
          read++;
        }
      }
      EXPECT_EQ(read, 1);
      std::remove(path.c_str());
    }
  }
}

TEST_F(SeatSolids, CuttersOverTheSeamsOfARingAreBuiltLikeTheOthers) {
  // The example ring: a tube of radius 2 about a circle of radius 10 whose
  // profile starts on the outer equator; stones of radius 1 over its turn
  // seam, its profile seam, both, and away from them.
  const std::string model = std::string(JCAD_SOURCE_DIR) + "/examples/ring_stones.jcd";
  for (const char* single : {"SingleSurface=No", "SingleSurface=Yes"}) {
    SCOPED_TRACE(single);
    ASSERT_EQ(Run({("Open " + model).c_str(), "Thogialuth", single,
                   "pick stone_turn_seam stone_profile_seam stone_both_seams stone_top stone_inside", "", "pick ring",
                   ""}),
              0)
        << Output();
    const auto solids = Solids();
    ASSERT_EQ(solids.size(), 5u);
    const bool joined = std::string(single) == "SingleSurface=No";
    for (const CRhinoObject* o : solids) {
      EXPECT_TRUE(BrepOf(o).IsValid());
      EXPECT_TRUE(BrepOf(o).IsSolid());
      EXPECT_NEAR(BrepOf(o).Volume(), DefaultCutterVolume(), joined ? 1e-4 : 0.01 * DefaultCutterVolume());
    }
  }
}

// ---------------------------------------------------------------------------
// The frame's pieces.

TEST(SeatSolidPieces, FacingSignAndItsTie) {
  const ON_3dVector up(0, 0, 1);
  EXPECT_EQ(kit::CircleFacingSign(up, up, -1), 1);
  EXPECT_EQ(kit::CircleFacingSign(up, -up, 1), -1);
  const double a = 119.0 * kPi / 180, b = 121.0 * kPi / 180;
  EXPECT_EQ(kit::CircleFacingSign(up, ON_3dVector(std::sin(a), 0, std::cos(a)), -1), 1);
  EXPECT_EQ(kit::CircleFacingSign(up, ON_3dVector(std::sin(b), 0, std::cos(b)), 1), -1);
  // |N + n| exactly 1: the family's tie sign.
  EXPECT_EQ(kit::CircleFacingSign(ON_3dVector(1, 0, 0), ON_3dVector(-1, 1, 0), 1), 1);
  EXPECT_EQ(kit::CircleFacingSign(ON_3dVector(1, 0, 0), ON_3dVector(-1, 1, 0), -1), -1);
}

TEST(SeatSolidPieces, FailedPiecesGiveNothing) {
  const ON_Circle good(ON_Plane::World_xy, 1.0);
  ON_Circle bad(ON_Plane::World_xy, 1.0);
  bad.radius = -0.5;
  EXPECT_EQ(kit::RuledWall(good, bad, 1.0), nullptr);
  EXPECT_EQ(kit::RuledWall(good, good, 0.0), nullptr);
  EXPECT_EQ(kit::RailRevolvedCap(bad, ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1))), nullptr);
  EXPECT_EQ(kit::RoundHeadProfile(good, good.PointAt(0), false, 1.0), nullptr);
  EXPECT_EQ(kit::RevolvedHead(nullptr, ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1))), nullptr);
}

TEST(SeatSolidPieces, JoinThatDoesNotCloseGivesNoSolid) {
  ON_Circle top(ON_Plane::World_xy, 1.0);
  top.Translate(ON_3dVector(0, 0, 1));
  const ON_Line axis(ON_3dPoint(0, 0, 1), ON_3dPoint(0, 0, 0));
  auto pieces = [&](double cap_height) {
    kit::SolidPieces p;
    p.wall.reset(kit::RuledWall(ON_Circle(ON_Plane::World_xy, 1.0), top, 1.0));
    ON_Circle rim = top;
    rim.Translate(ON_3dVector(0, 0, cap_height - 1));
    p.cap.reset(kit::RailRevolvedCap(rim, axis));
    ON_Circle head_rim(ON_Plane::World_xy, 1.0);
    const ON_3dPoint apex(0, 0, -1);
    p.head.reset(kit::RevolvedHead(kit::RoundHeadProfile(head_rim, apex, false, 1.0), ON_Line(apex, ON_3dPoint(0, 0, 0))));
    return p;
  };
  kit::SolidPieces closed = pieces(1.0);
  std::unique_ptr<ON_Brep> solid(kit::CombineSolidPieces(closed, false, 0.01, 0.001, kPi / 180));
  ASSERT_TRUE(solid);
  EXPECT_NEAR(solid->Volume(), kPi + 2.0 / 3.0 * kPi, 1e-5);
  kit::SolidPieces open = pieces(0.5);  // the cap floats inside the wall
  EXPECT_EQ(kit::CombineSolidPieces(open, false, 0.01, 0.001, kPi / 180), nullptr);
  kit::SolidPieces open2 = pieces(0.5);
  EXPECT_EQ(kit::CombineSolidPieces(open2, true, 0.01, 0.001, kPi / 180), nullptr);
}

TEST(SeatSolidPieces, ThicknessProbe) {
  std::unique_ptr<ON_Brep> plate(jtest::MakeBoxBrep(ON_3dPoint(-5, -5, -1.2), ON_3dPoint(5, 5, 0)));
  std::unique_ptr<ON_Brep> thick(jtest::MakeBoxBrep(ON_3dPoint(-5, -5, -1500), ON_3dPoint(5, 5, 0)));
  std::unique_ptr<ON_Brep> sheet(jtest::MakePlaneBrep(ON_Plane::World_xy, {-5, 5}, {-5, 5}));
  const ON_3dPoint P(1, 1, 0);
  const ON_3dVector up(0, 0, 1);
  EXPECT_NEAR(kit::PartThicknessProbe(*plate, P, up, P, 0.001), 1.2, 1e-9);
  // Measured from the reference point: a stone centre 0.3 above the face.
  EXPECT_NEAR(kit::PartThicknessProbe(*plate, P, up, ON_3dPoint(1, 1, 0.3), 0.001), 1.5, 1e-9);
  EXPECT_EQ(kit::PartThicknessProbe(*sheet, P, up, P, 0.001), 1000.0);
  EXPECT_EQ(kit::PartThicknessProbe(*thick, P, up, P, 0.001), 1000.0);
}

}  // namespace
