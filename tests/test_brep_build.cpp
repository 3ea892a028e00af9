// Breps built face by face: planar faces from corners, joins of brep lists,
// planar caps, cone faces on edges, single-face flips and the side order of
// a surface's brep; the circle getter and object prompts that take numbers.
#include <cmath>
#include <memory>
#include <vector>

#include "kit/stones/seat_solids.h"
#include "support.h"

using jtest::HostTest;
using jtest::TestCommand;

namespace {

using BrepPtr = std::unique_ptr<ON_Brep>;

// Evaluates at the middle of both parameter domains; the tests treat the result as the face's
// facing, comparing it before and after a flip and against corner order.
ON_3dVector FaceNormal(const ON_Brep& b, int fi) {
  const ON_BrepFace* f = b.Face(fi);
  return f->NormalAt(f->Domain(0).Mid(), f->Domain(1).Mid());
}

// Uses the same mid-parameters as FaceNormal, so the two give a point and the normal at that same
// point.
ON_3dPoint FaceMid(const ON_Brep& b, int fi) {
  const ON_BrepFace* f = b.Face(fi);
  return f->PointAt(f->Domain(0).Mid(), f->Domain(1).Mid());
}

// The unit cube's six sides as single-face breps, the top split into two
// coplanar triangles; `against` lists the faces made inward.
std::vector<BrepPtr> CubeSides(std::vector<int> against = {}) {
  // Corners 0 to 3 run counter-clockwise round the bottom square at z = 0, and 4 to 7 lie straight
  // above them at z = 1.
  const ON_3dPoint p[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // Each list runs counter-clockwise seen from outside the cube. For example, bottom {0, 3, 2, 1}
  // runs clockwise seen from above, so its normal is -Z. Entries 5 and 6 are the two top
  // triangles, seven sides in all.
  const std::vector<std::vector<int>> outward = {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5},
                                                 {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6}, {4, 6, 7}};
  std::vector<BrepPtr> sides;
  for (size_t i = 0; i < outward.size(); i++) {
    std::vector<int> c = outward[i];
    // Reversing the corner order flips the side's normal; an index outside 0 to 6 matches nothing
    // and changes nothing.
    for (int a : against)
      if (a == (int)i) std::reverse(c.begin(), c.end());
    // Only four-corner sides pass a fourth corner; triangles pass null.
    const ON_3dPoint* fourth = c.size() == 4 ? &p[c[3]] : nullptr;
    // A side whose corners give no face is stored as a null pointer.
    sides.emplace_back(RhinoCreate1FaceBrepFromPoints(p[c[0]], p[c[1]], p[c[2]], fourth));
  }
  return sides;
}

// Every face of a convex solid points away from a point inside.
void ExpectOutward(const ON_Brep& b, const ON_3dPoint& inside) {
  // The dot product is positive when the normal leans away from `inside`. For a convex solid this
  // holds for every face only if all of them face outward.
  for (int fi = 0; fi < b.FaceCount(); fi++)
    EXPECT_GT(FaceNormal(b, fi) * (FaceMid(b, fi) - inside), 0) << "face " << fi;
}

// ---------------------------------------------------------------- one face

TEST(BrepBuild, CornerOrderGivesTheNormal) {
  // The corners of a 2 by 3 rectangle at z = 1. a, b, c turn counter-clockwise seen from +Z,
  // giving +Z; a, c, b reverse it. The triangle's area is 2 * 3 / 2 = 3 and the rectangle's is 6.
  const ON_3dPoint a(0, 0, 1), b(2, 0, 1), c(0, 3, 1), d(2, 3, 1);
  BrepPtr up(RhinoCreate1FaceBrepFromPoints(a, b, c));
  BrepPtr down(RhinoCreate1FaceBrepFromPoints(a, c, b));
  // The order a, b, d, c walks round the rectangle, with the fourth corner passed by pointer.
  BrepPtr quad(RhinoCreate1FaceBrepFromPoints(a, b, d, &c));
  ASSERT_TRUE(up && down && quad);
  EXPECT_NEAR(FaceNormal(*up, 0).z, 1, 1e-12);
  EXPECT_NEAR(FaceNormal(*down, 0).z, -1, 1e-12);
  EXPECT_NEAR(FaceNormal(*quad, 0).z, 1, 1e-12);
  EXPECT_EQ(up->EdgeCount(), 3);
  EXPECT_EQ(quad->EdgeCount(), 4);
  EXPECT_EQ(quad->VertexCount(), 4);
  EXPECT_NEAR(up->Area(), 3, 1e-9);
  EXPECT_NEAR(quad->Area(), 6, 1e-9);
  EXPECT_TRUE(quad->IsValid());
}

TEST(BrepBuild, CornersThatMakeNoPlanarFaceGiveNothing) {
  // `lifted` sits 0.01 above the plane of o, x and y, so the quad o, x, lifted, y cannot be
  // planar.
  const ON_3dPoint o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), far_x(2, 0, 0), lifted(1, 1, 0.01);
  const ON_3dPoint nan(std::nan(""), 0, 0);
  struct Case {
    const char* what;
    ON_3dPoint a, b, c;
    const ON_3dPoint* d;
  } cases[] = {
      {"coincident corners", o, o, y, nullptr},
      {"collinear corners", o, x, far_x, nullptr},
      {"quad out of plane", o, x, lifted, &y},
      {"corner not finite", o, nan, y, nullptr},
  };
  // Each case must give null; the message names the failing case.
  for (const Case& c : cases) EXPECT_EQ(RhinoCreate1FaceBrepFromPoints(c.a, c.b, c.c, c.d), nullptr) << c.what;
}

// ---------------------------------------------------------------- list join

TEST(BrepBuild, ListJoinMakesOneBrepPerShellAndNeverMergesFaces) {
  // Two sides face inward: the join turns them, the top stays two triangles.
  std::vector<BrepPtr> sides = CubeSides({1, 5});
  // The triangle lies far from the cube, so it must come out as a shell of its own.
  BrepPtr apart(RhinoCreate1FaceBrepFromPoints({5, 5, 5}, {6, 5, 5}, {5, 6, 5}));
  ON_SimpleArray<const ON_Brep*> in;
  for (const BrepPtr& s : sides) in.Append(s.get());
  in.Append(apart.get());
  ON_SimpleArray<ON_Brep*> out;
  ASSERT_TRUE(RhinoJoinBreps(in, out, 0.001));
  // Takes ownership of the joined breps so they are freed.
  std::vector<BrepPtr> owned(out.begin(), out.end());
  ASSERT_EQ(owned.size(), 2u);
  // The order of the output is not assumed; the seven-face result is the cube.
  const ON_Brep& cube = owned[0]->FaceCount() == 7 ? *owned[0] : *owned[1];
  const ON_Brep& single = owned[0]->FaceCount() == 7 ? *owned[1] : *owned[0];
  EXPECT_EQ(cube.FaceCount(), 7);
  EXPECT_TRUE(cube.IsSolid());
  EXPECT_TRUE(cube.IsValid());
  // A volume of 1 and outward faces show that both inward sides were turned in the joined copy.
  EXPECT_NEAR(cube.Volume(), 1.0, 1e-9);
  ExpectOutward(cube, {0.5, 0.5, 0.5});
  EXPECT_EQ(single.FaceCount(), 1);
  // The inputs are left as they were.
  EXPECT_NEAR(FaceNormal(*sides[1], 0).y, 1, 1e-12);

  ON_SimpleArray<const ON_Brep*> none;
  // An empty list and a NaN tolerance both fail.
  EXPECT_FALSE(RhinoJoinBreps(none, out, 0.001));
  EXPECT_FALSE(RhinoJoinBreps(in, out, std::nan("")));
  // The failed calls add nothing: `out` still holds the two pointers of the first join, which
  // `owned` frees.
  EXPECT_EQ(out.Count(), 2);
}

// ---------------------------------------------------------------- caps

TEST(BrepBuild, CapClosesPlanarHolesIntoSolids) {
  // An open box (no top) and an open cylinder wall (two round holes).
  std::vector<BrepPtr> sides = CubeSides();
  ON_SimpleArray<const ON_Brep*> in;
  // The bottom and the four walls, without the two top triangles, leave one square hole at z = 1.
  for (int i = 0; i < 5; i++) in.Append(sides[i].get());
  ON_SimpleArray<ON_Brep*> out;
  ASSERT_TRUE(RhinoJoinBreps(in, out, 0.001));
  ASSERT_EQ(out.Count(), 1);
  BrepPtr open_box(out[0]);
  // Capping returns a new brep; the open box keeps its five faces.
  BrepPtr box(RhinoBrepCapPlanarHoles(open_box.get(), 0.001));
  ASSERT_TRUE(box);
  EXPECT_EQ(box->FaceCount(), 6);
  EXPECT_TRUE(box->IsSolid());
  EXPECT_TRUE(box->IsValid());
  EXPECT_NEAR(box->Volume(), 1.0, 1e-9);
  // The cap is added after the five existing faces, so it has index 5 and its middle is at z = 1.
  EXPECT_NEAR(FaceMid(*box, 5).z, 1.0, 1e-12);  // the cap comes last
  ExpectOutward(*box, {0.5, 0.5, 0.5});
  EXPECT_EQ(open_box->FaceCount(), 5);

  BrepPtr wall(jtest::MakeCylinderBrep(ON_Plane::World_xy, 2.0, 3.0, false));
  BrepPtr can(RhinoBrepCapPlanarHoles(wall.get(), 0.001));
  ASSERT_TRUE(can);
  EXPECT_EQ(can->FaceCount(), 3);
  EXPECT_TRUE(can->IsSolid());
  // Radius 2 and height 3 give a volume of pi * 2^2 * 3.
  EXPECT_NEAR(can->Volume(), ON_PI * 4 * 3, 1e-6);
}

TEST(BrepBuild, CapGivesNothingWithoutPlanarHoles) {
  BrepPtr closed(jtest::MakeBoxBrep({0, 0, 0}, {1, 1, 1}));
  // A closed box has no holes, so capping gives null.
  EXPECT_EQ(RhinoBrepCapPlanarHoles(closed.get(), 0.001), nullptr);
  // Half a cylinder wall: its one hole runs over two arcs in parallel planes.
  ON_Surface* half = nullptr;
  {
    // Sweeping the line x = 1, z from 0 to 2, half a turn about Z gives half a cylinder wall. Its
    // one border loop of two arcs and two lines is not planar.
    ON_RevSurface* rev = new ON_RevSurface();
    rev->m_curve = new ON_LineCurve(ON_3dPoint(1, 0, 0), ON_3dPoint(1, 0, 2));
    rev->m_axis = ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));
    rev->m_angle = ON_Interval(0, ON_PI);
    half = rev;
  }
  // ON_Brep::Create takes the pointer by reference and sets it to null when it takes the surface
  // over, so the delete only frees it when creation fails.
  BrepPtr open(ON_Brep::Create(half));
  delete half;
  ASSERT_TRUE(open);
  EXPECT_EQ(RhinoBrepCapPlanarHoles(open.get(), 0.001), nullptr);
  // A null brep and a NaN tolerance also give null.
  EXPECT_EQ(RhinoBrepCapPlanarHoles(nullptr, 0.001), nullptr);
  BrepPtr wall(jtest::MakeCylinderBrep(ON_Plane::World_xy, 2.0, 3.0, false));
  EXPECT_EQ(RhinoBrepCapPlanarHoles(wall.get(), std::nan("")), nullptr);
}

// ---------------------------------------------------------------- cone faces and flips

// A band between two circles of radius 1 at z = 0 and z = h, running
// counter-clockwise about +Z (the ruled wall of the seat solids).
BrepPtr Band(double h) {
  // `top` is a copy of the unit circle, lifted by h.
  ON_Circle bottom(ON_Plane::World_xy, 1.0), top = bottom;
  top.Translate(ON_3dVector(0, 0, h));
  return BrepPtr(kit::RuledWall(bottom, top, h));
}

TEST(BrepBuild, SurfaceBrepNumbersItsSidesFromVMin) {
  // Edge 0 runs along v min, then the seam (u max = u min), then v max.
  BrepPtr band = Band(0.5);
  ASSERT_TRUE(band);
  ASSERT_EQ(band->EdgeCount(), 3);
  // The bottom circle at z = 0, the seam's midpoint at h / 2 = 0.25, and the top circle at h =
  // 0.5.
  const double mid_z[3] = {0.0, 0.25, 0.5};
  for (int i = 0; i < 3; i++) {
    const ON_BrepEdge* e = band->Edge(i);
    EXPECT_NEAR(e->PointAt(e->Domain().Mid()).z, mid_z[i], 1e-9) << "edge " << i;
  }
  EXPECT_TRUE(band->Edge(1)->IsSeam());
}

TEST(BrepBuild, ConeOnAnEdgeSharesItAndFlipsAlone) {
  BrepPtr band = Band(0.5);
  const ON_3dPoint apex(0, 0, -2);
  // Builds the cone from the bottom circle (edge 0) down to the apex at z = -2, as a new face in
  // the same brep.
  ON_BrepFace* cone = ON_BrepConeEdge(*band, 0, apex);
  ASSERT_TRUE(cone);
  EXPECT_EQ(band->FaceCount(), 2);
  // The cone is appended after the band's face, at index 1.
  EXPECT_EQ(cone->m_face_index, 1);
  // Two trims on the girdle show that band and cone share the edge rather than each having a copy.
  EXPECT_EQ(band->Edge(0)->TrimCount(), 2);  // the girdle is shared
  // (along the edge) x (towards the apex) points into the cone here; the
  // band keeps its outward normal.
  EXPECT_LT(FaceNormal(*band, 1) * (FaceMid(*band, 1) - ON_3dPoint(0, 0, FaceMid(*band, 1).z)), 0);
  // The radial part of the band's normal is positive, so the band faces outward.
  EXPECT_GT(FaceNormal(*band, 0).x * FaceMid(*band, 0).x + FaceNormal(*band, 0).y * FaceMid(*band, 0).y, 0);
  ON_BoundingBox box;
  band->GetTightBoundingBox(box);
  // The apex sets the lowest z of the brep.
  EXPECT_NEAR(box.m_min.z, -2, 1e-9);

  const ON_3dVector band_before = FaceNormal(*band, 0), cone_before = FaceNormal(*band, 1);
  ASSERT_TRUE(band->FlipFace(*band->Face(1)));
  // Flipping face 1 negates its normal, and face 0's normal is unchanged.
  EXPECT_NEAR((FaceNormal(*band, 1) + cone_before).Length(), 0, 1e-9);
  EXPECT_NEAR((FaceNormal(*band, 0) - band_before).Length(), 0, 1e-9);

  // Capped, the flipped cone, band and lid make a solid.
  BrepPtr solid(RhinoBrepCapPlanarHoles(band.get(), 0.001));
  ASSERT_TRUE(solid);
  EXPECT_TRUE(solid->IsSolid());
  // The band holds pi * 1^2 * 0.5 and the cone pi * 1^2 * 2 / 3.
  EXPECT_NEAR(solid->Volume(), ON_PI * 0.5 + ON_PI * 2 / 3, 1e-6);
}

TEST(BrepBuild, ConeNeedsAnEdgeAndAnApexOffItsLine) {
  BrepPtr band = Band(0.5);
  // The band has three edges, so index 7 gives null.
  EXPECT_EQ(ON_BrepConeEdge(*band, 7, ON_3dPoint(0, 0, -1)), nullptr);
  BrepPtr tri(RhinoCreate1FaceBrepFromPoints({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  int straight = -1;
  // Finds the edge lying on the X axis, both ends at y = 0.
  for (int i = 0; i < tri->EdgeCount(); i++)
    if (std::fabs(tri->Edge(i)->PointAtStart().y) < 1e-12 && std::fabs(tri->Edge(i)->PointAtEnd().y) < 1e-12)
      straight = i;
  ASSERT_GE(straight, 0);
  // The apex (5, 0, 0) lies on that edge's line, so no cone is built and no face is added.
  EXPECT_EQ(ON_BrepConeEdge(*tri, straight, ON_3dPoint(5, 0, 0)), nullptr);
  EXPECT_EQ(tri->FaceCount(), 1);
}

// ---------------------------------------------------------------- getters

class CircleGetter : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // Each run of the DrawStone command asks for a circle and writes it into m_circle.
    m_cmd = std::make_unique<TestCommand>(L"DrawStone", [this](const CRhinoCommandContext&) {
      CArgsRhinoGetCircle args;
      args.SetFirstPrompt(L"Centre please");
      // In diameter mode an entered number is a diameter, so the radius is half of it; the default
      // 1.5 gives 0.75.
      args.SetUseDiameterMode(true);
      args.SetDefaultSize(1.5);
      return RhinoGetCircle(args, m_circle);
    });
  }
  // Starting at radius 7 lets a test see whether a run overwrote the circle.
  ON_Circle m_circle{ON_Plane::World_xy, 7.0};
  std::unique_ptr<TestCommand> m_cmd;
};

TEST_F(CircleGetter, CentreThenDiameterInTheConstructionPlane) {
  struct Case {
    const char* size;
    double radius;
  } cases[] = {{"", 0.75}, {"3", 1.5}, {"4,2,0", 3.0}};
  for (const Case& c : cases) {
    ASSERT_EQ(Run({"DrawStone", "1,2,0", c.size}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_NEAR(m_circle.Radius(), c.radius, 1e-12) << c.size;
    EXPECT_NEAR(m_circle.Center().DistanceTo({1, 2, 0}), 0, 1e-12);
    EXPECT_NEAR((m_circle.Plane().xaxis - ON_3dVector(1, 0, 0)).Length(), 0, 1e-12);
    EXPECT_NEAR((m_circle.Normal() - ON_3dVector(0, 0, 1)).Length(), 0, 1e-12);
  }
  EXPECT_NE(Output().find("Centre please: 1,2,0\nDiameter <1.5>:"), std::string::npos) << Output();

  // A tilted construction plane carries the circle.
  const ON_Plane front(ON_3dPoint(0, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 0, 1));
  RhinoApp().ActiveView()->ActiveViewport().SetConstructionPlane(front);
  ASSERT_EQ(Run({"DrawStone", "1,1,1", "2"}), 0) << Output();
  EXPECT_NEAR((m_circle.Normal() - front.zaxis).Length(), 0, 1e-12);
  EXPECT_NEAR(m_circle.Radius(), 1.0, 1e-12);
  // Puts the world plane back so later tests start from it.
  RhinoApp().ActiveView()->ActiveViewport().SetConstructionPlane(ON_Plane::World_xy);
}

TEST_F(CircleGetter, NonPositiveSizeIsAskedAgainAndEscapeLeavesTheCircle) {
  // 0 and -2 are both refused with a re-prompt, and 1 gives radius 0.5.
  ASSERT_EQ(Run({"DrawStone", "0,0,0", "0", "-2", "1"}), 0) << Output();
  EXPECT_NEAR(m_circle.Radius(), 0.5, 1e-12);
  EXPECT_NE(Output().find("The diameter must be greater than 0.\nDiameter <1.5>: -2\n"), std::string::npos)
      << Output();
  // Cancelling at the centre prompt, by Esc or an empty entry, must still let Run return 0.
  for (const char* at_centre : {"Esc", ""}) {
    ASSERT_EQ(Run({"DrawStone => cancel", at_centre}), 0) << Output();
  }
  // Cancelling at the size prompt keeps the circle from the first run: radius 0.5 at the origin.
  ASSERT_EQ(Run({"DrawStone => cancel", "5,5,0", "Esc"}), 0) << Output();
  EXPECT_NEAR(m_circle.Radius(), 0.5, 1e-12);
  EXPECT_NEAR(m_circle.Center().DistanceTo({0, 0, 0}), 0, 1e-12);
}

TEST_F(HostTest, ObjectPromptTakesNumbersZeroIncluded) {
  double got = -1;
  CRhinoGet::result res = CRhinoGet::no_result;
  // Captured by reference, so changing it between runs changes what the next prompt accepts.
  bool zero = true;
  TestCommand cmd(L"Size", [&](const CRhinoCommandContext&) {
    CRhinoGetObject go;
    go.EnablePreSelect(false);
    go.AcceptNumber(true, zero);
    go.AcceptNothing(true);
    go.SetCommandPrompt(L"Size");
    res = go.GetObjects(1, 1);
    got = go.Number();
    return CRhinoCommand::success;
  });
  ASSERT_EQ(Run({"Size", "0"}), 0);
  EXPECT_EQ(res, CRhinoGet::number);
  EXPECT_EQ(got, 0);
  zero = false;
  // With zero refused, "0" is asked again and 2.5 is taken.
  ASSERT_EQ(Run({"Size", "0", "2.5"}), 0);
  EXPECT_EQ(res, CRhinoGet::number);
  EXPECT_EQ(got, 2.5);
  // An empty entry ends the prompt with `nothing`, which AcceptNothing allows.
  ASSERT_EQ(Run({"Size", ""}), 0);
  EXPECT_EQ(res, CRhinoGet::nothing);
}

}  // namespace
