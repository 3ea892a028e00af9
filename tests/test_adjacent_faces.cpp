// Faces picked together in one polysurface are transformed together: their
// common edge follows both. Fixture: the box [0,2]^3. With the top (centre
// (1,1,2)) and the front y = 0 (centre (1,0,1)) each scaled by 2 about its
// centre, worked out by hand:
// - the top stays in z = 2 and the front in y = 0 (scaling about a point of
//   a plane keeps the plane);
// - a vertex of one of them only takes its scale: (0,2,2) -> (-1,3,2),
//   (2,2,2) -> (3,3,2), (0,0,0) -> (-1,0,-1), (2,0,0) -> (3,0,-1);
// - (0,2,0) and (2,2,0) stay;
// - the ends of the common edge lie in z = 2, y = 0 and the plane of the
//   side through its settled vertices: x - y + z = -2 on the left gives
//   (-4,0,2), x + y - z = 4 on the right gives (6,0,2).
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixtures.h"
#include "support.h"

namespace {

using jtest::HostTest;

const ON_Brep* BrepOf(const CRhinoObject* o) { return o ? ON_Brep::Cast(o->Geometry()) : nullptr; }

// Volume of a closed polyhedron from its faces (corner lists, outward
// winding): the divergence theorem over a fan of triangles per face.
double PolyhedronVolume(const std::vector<ON_3dPoint>& v, const std::vector<std::vector<int>>& faces) {
  double six = 0;
  for (const auto& f : faces)
    for (size_t k = 1; k + 1 < f.size(); k++) {
      const ON_3dVector a(v[f[0]]), b(v[f[k]]), c(v[f[k + 1]]);
      six += a * ON_CrossProduct(b, c);
    }
  return six / 6.0;
}

class AdjacentFaces : public HostTest {
 protected:
  std::string FaceRef(const char* name, const ON_3dVector& n) {
    const int i = efx::FaceWithNormal(*BrepOf(Named(name)), n);
    EXPECT_GE(i, 0);
    return std::string(name) + "/face:" + std::to_string(i);
  }
  const CRhinoObject* Edited(const CRhinoObject* original) const {
    const CRhinoObject* found = nullptr;
    for (CRhinoObject* o : Live())
      if (o != original) found = o;
    return Live().size() == 1 ? found : nullptr;
  }
};

TEST_F(AdjacentFaces, DrubreinOnTheTopAndASideGivesOneClosedSolid) {
  CRhinoObject* box = AddBox("part", ON_3dPoint(0, 0, 0), ON_3dPoint(2, 2, 2));
  const std::string faces = FaceRef("part", {0, 0, 1}) + " " + FaceRef("part", {0, -1, 0});
  ASSERT_EQ(Run({"Drubrein", "pick " + faces, "Enter", "pick " + faces, "Enter", "2"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(box->IsDeleted());
  const ON_Brep* b = BrepOf(Edited(box));
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->IsValid());
  EXPECT_TRUE(b->IsSolid());
  EXPECT_EQ(b->FaceCount(), 6);

  const std::vector<ON_3dPoint> v = {{-1, 0, -1}, {3, 0, -1}, {2, 2, 0}, {0, 2, 0},  // bottom
                                     {-4, 0, 2},  {6, 0, 2},  {3, 3, 2}, {-1, 3, 2}};
  const std::vector<std::vector<int>> f = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                           {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  const double volume = PolyhedronVolume(v, f);
  ASSERT_GT(volume, 8.0);
  EXPECT_NEAR(b->Volume(), volume, 1e-6);
  for (const ON_3dPoint& p : v) {
    double nearest = 1e9;
    for (int i = 0; i < b->VertexCount(); i++) nearest = std::min(nearest, b->Vertex(i)->point.DistanceTo(p));
    EXPECT_LT(nearest, 1e-9) << efx::Str(p);
  }
}

// Daiskiatrar moves two adjacent faces towards their common centre: the
// top down and the front back by the same distance, the common edge with
// both; a smaller box results.
TEST_F(AdjacentFaces, DaiskiatrarMovesTwoAdjacentFaces) {
  CRhinoObject* box = AddBox("part", ON_3dPoint(0, 0, 0), ON_3dPoint(2, 2, 2));
  const std::string faces = FaceRef("part", {0, 0, 1}) + " " + FaceRef("part", {0, -1, 0});
  // Centres (1,1,2) and (1,0,1), common centre (1,0.5,1.5): the top moves
  // along (0,-1,-1)/sqrt(2), the front along (0,1,1)/sqrt(2).
  char d[32];
  std::snprintf(d, sizeof d, "%.17g", 0.5 * std::sqrt(2.0));
  ASSERT_EQ(Run({"Daiskiatrar", "pick " + faces, "Enter", d}), 0) << Output();
  const ON_Brep* b = BrepOf(Edited(box));
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->IsSolid());
  // The top lands in z = 1.5 and the front in y = 0.5; the top's back edge
  // moves to (x, 1.5, 1.5) and the front's bottom edge to (x, 0.5, 0.5).
  const std::vector<ON_3dPoint> v = {{0, 0.5, 0.5}, {2, 0.5, 0.5}, {2, 2, 0},     {0, 2, 0},
                                     {0, 0.5, 1.5}, {2, 0.5, 1.5}, {2, 1.5, 1.5}, {0, 1.5, 1.5}};
  const std::vector<std::vector<int>> f = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                           {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  EXPECT_NEAR(b->Volume(), PolyhedronVolume(v, f), 1e-6);
}

// Moved so far that the top passes the bottom and the front the back, the
// two faces would turn the solid inside out: the message, and the box stays.
TEST_F(AdjacentFaces, AnEditThatCannotBeASolidChangesNothing) {
  CRhinoObject* box = AddBox("part", ON_3dPoint(0, 0, 0), ON_3dPoint(2, 2, 2));
  const std::string faces = FaceRef("part", {0, 0, 1}) + " " + FaceRef("part", {0, -1, 0});
  ASSERT_EQ(Run({"Daiskiatrar => failure", "pick " + faces, "Enter", "3"}), 0) << Output();
  EXPECT_NE(Output().find("The faces could not be transformed. Nothing was changed."), std::string::npos);
  EXPECT_FALSE(box->IsDeleted());
  EXPECT_EQ(Live().size(), 1u);
  EXPECT_NEAR(BrepOf(box)->Volume(), 8.0, 1e-9);
}

// The same transform for two adjacent faces moves their common edge with it.
TEST(AdjacentFacesEngine, OneTransformForTwoFaces) {
  std::unique_ptr<ON_Brep> box(jtest::MakeBoxBrep({0, 0, 0}, {2, 2, 2}));
  const ON_COMPONENT_INDEX faces[2] = {
      ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_face, efx::FaceWithNormal(*box, {0, 0, 1})),
      ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_face, efx::FaceWithNormal(*box, {1, 0, 0}))};
  ASSERT_TRUE(RhinoTransformBrepComponents(box.get(), 2, faces, ON_Xform::TranslationTransformation(1, 0, 1), 0.001,
                                           60.0, true));
  EXPECT_TRUE(box->IsSolid());
  // The common edge x = 2, z = 2 goes to x = 3, z = 3 with both faces.
  ON_BoundingBox bb;
  ASSERT_TRUE(box->GetTightBoundingBox(bb));
  EXPECT_NEAR(bb.m_max.x, 3.0, 1e-9);
  EXPECT_NEAR(bb.m_max.z, 3.0, 1e-9);
}

}  // namespace
