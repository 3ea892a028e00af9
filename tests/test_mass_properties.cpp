// Volume mass properties of breps and meshes, solid orientation, mesh
// topology tests, tight boxes and the command prompt notice.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "rhinoSdk.h"
#include "solid_fixtures.h"
#include "support.h"

namespace {

// Analytic integrals over the box [1,3] x [2,3] x [0,4].
struct BoxIntegrals {
  double v = 8, x = 16, y = 20, z = 16;
  double xx = 104.0 / 3, yy = 152.0 / 3, zz = 128.0 / 3;
  double xy = 40, yz = 40, zx = 32;
};

void ExpectBoxProperties(const ON_MassProperties& mp, double sign, double tol) {
  const BoxIntegrals b;
  EXPECT_NEAR(mp.Volume(), sign * b.v, tol);
  EXPECT_NEAR(mp.m_world_x, sign * b.x, tol);
  EXPECT_NEAR(mp.m_world_y, sign * b.y, tol);
  EXPECT_NEAR(mp.m_world_z, sign * b.z, tol);
  EXPECT_NEAR(mp.m_world_xx, sign * b.xx, tol);
  EXPECT_NEAR(mp.m_world_yy, sign * b.yy, tol);
  EXPECT_NEAR(mp.m_world_zz, sign * b.zz, tol);
  EXPECT_NEAR(mp.m_world_xy, sign * b.xy, tol);
  EXPECT_NEAR(mp.m_world_yz, sign * b.yz, tol);
  EXPECT_NEAR(mp.m_world_zx, sign * b.zx, tol);
  const ON_3dPoint c = mp.Centroid();
  EXPECT_NEAR(c.x, 2.0, tol);
  EXPECT_NEAR(c.y, 2.5, tol);
  EXPECT_NEAR(c.z, 2.0, tol);
}

TEST(MassProperties, BrepAndMeshBoxesGiveTheAnalyticMomentsSignedByOrientation) {
  for (bool inward : {false, true}) {
    SCOPED_TRACE(inward ? "inward" : "outward");
    const double sign = inward ? -1.0 : 1.0;

    std::unique_ptr<ON_Brep> brep(jtest::MakeBoxBrep({1, 2, 0}, {3, 3, 4}));
    ASSERT_TRUE(brep);
    if (inward) { ASSERT_TRUE(brep->Flip()); }
    EXPECT_TRUE(brep->IsSolid());
    EXPECT_EQ(brep->SolidOrientation(), inward ? -1 : 1);
    ON_MassProperties mp;
    ASSERT_TRUE(brep->VolumeMassProperties(mp, true, true, true, true, ON_3dPoint::UnsetPoint, 1e-6, 1e-6));
    ExpectBoxProperties(mp, sign, 1e-9);

    std::unique_ptr<ON_Mesh> mesh(jtest::MakeBoxMesh({1, 2, 0}, {3, 3, 4}, inward));
    EXPECT_TRUE(mesh->IsSolid());
    EXPECT_EQ(mesh->SolidOrientation(), inward ? -1 : 1);
    ON_MassProperties mm;
    ASSERT_TRUE(mesh->VolumeMassProperties(mm));
    ExpectBoxProperties(mm, sign, 1e-9);
  }
}

// A box sheared along x as z rises: x runs from z to z + 1, so the product
// moment about the centroid is not zero (integral of xz = 7/12).
TEST(MassProperties, ProductMomentsOfAShearedSolidAgreeBetweenBrepAndMesh) {
  const ON_3dPoint c[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 1}, {2, 0, 1}, {2, 1, 1}, {1, 1, 1}};
  std::unique_ptr<ON_Brep> brep(ON_BrepBox(c));
  ASSERT_TRUE(brep);
  std::unique_ptr<ON_Mesh> mesh(jtest::MakeHexahedronMesh(c));
  ON_MassProperties b, m;
  ASSERT_TRUE(brep->VolumeMassProperties(b));
  ASSERT_TRUE(mesh->VolumeMassProperties(m));
  for (const ON_MassProperties* mp : {&b, &m}) {
    EXPECT_NEAR(mp->Volume(), 1.0, 1e-9);
    EXPECT_NEAR(mp->m_world_zx, 7.0 / 12.0, 1e-9);
    EXPECT_NEAR(mp->m_world_xy, 0.5, 1e-9);   // x0 * y0 with y symmetric
    EXPECT_NEAR(mp->m_world_xx, 7.0 / 6.0, 1e-9);
    EXPECT_NEAR(mp->Centroid().x, 1.0, 1e-9);
  }
}

TEST(MassProperties, CurvedSolidMeetsTheRequestedPrecisionAndSkipsUnaskedParts) {
  std::unique_ptr<ON_Brep> sphere(jtest::MakeSphereBrep({1, 1, 1}, 2));
  ON_MassProperties mp;
  ASSERT_TRUE(sphere->VolumeMassProperties(mp, true, false, false, false));
  const double v = 4.0 / 3.0 * ON_PI * 8.0;
  EXPECT_NEAR(mp.Volume(), v, v * 1e-6);
  EXPECT_EQ(sphere->SolidOrientation(), 1);
  EXPECT_TRUE(mp.m_bValidMass);
  EXPECT_FALSE(mp.m_bValidFirstMoments);
  EXPECT_FALSE(mp.m_bValidSecondMoments);
  EXPECT_EQ(mp.m_world_xx, 0.0);
}

TEST(MassProperties, OpenAndEmptyShapesAreNotSolidsAndNeverGiveNaN) {
  std::unique_ptr<ON_Brep> plane(jtest::MakePlaneBrep(ON_Plane::World_xy, {0, 2}, {0, 2}));
  EXPECT_FALSE(plane->IsSolid());
  EXPECT_EQ(plane->SolidOrientation(), 0);
  ON_MassProperties mp;
  EXPECT_TRUE(plane->VolumeMassProperties(mp));  // whatever the face encloses
  EXPECT_TRUE(std::isfinite(mp.Volume()));

  ON_Brep empty;
  EXPECT_FALSE(empty.VolumeMassProperties(mp));
  EXPECT_EQ(mp.Volume(), 0.0);
  EXPECT_EQ(empty.SolidOrientation(), 0);
  EXPECT_FALSE(empty.IsValidGeometry());

  ON_Mesh none;
  EXPECT_FALSE(none.VolumeMassProperties(mp));
  EXPECT_EQ(none.SolidOrientation(), 0);

  std::unique_ptr<ON_Mesh> bad_index(jtest::MakeBoxMesh({0, 0, 0}, {1, 1, 1}));
  bad_index->m_F[3].vi[1] = 99;
  EXPECT_FALSE(bad_index->VolumeMassProperties(mp));
  EXPECT_FALSE(bad_index->IsSolid());

  std::unique_ptr<ON_Mesh> not_finite(jtest::MakeBoxMesh({0, 0, 0}, {1, 1, 1}));
  not_finite->m_V[6] = ON_3dPoint(NAN, 1, 1);
  EXPECT_FALSE(not_finite->VolumeMassProperties(mp));
  EXPECT_FALSE(mp.m_bValidMass);
  EXPECT_EQ(mp.Volume(), 0.0);
}

TEST(MassProperties, MeshTopologyTests) {
  std::unique_ptr<ON_Mesh> cube(jtest::MakeBoxMesh({0, 0, 0}, {1, 1, 1}));
  std::unique_ptr<ON_Mesh> inward(jtest::MakeBoxMesh({0, 0, 0}, {1, 1, 1}, true));
  std::unique_ptr<ON_Mesh> open(jtest::MakeBoxMesh({0, 0, 0}, {1, 1, 1}));
  open->m_F.Remove(11);
  open->m_F.Remove(10);
  std::unique_ptr<ON_Mesh> bowtie(jtest::MakeBowtieMesh());
  // One face turned against its neighbours: closed but not oriented.
  std::unique_ptr<ON_Mesh> twisted(jtest::MakeBoxMesh({0, 0, 0}, {1, 1, 1}));
  std::swap(twisted->m_F[0].vi[1], twisted->m_F[0].vi[2]);
  twisted->m_F[0].vi[3] = twisted->m_F[0].vi[2];

  struct Case {
    const char* name;
    const ON_Mesh* mesh;
    bool closed, manifold, solid;
    int orientation;
    double volume;
  } cases[] = {
      {"cube", cube.get(), true, true, true, 1, 1.0},
      {"inward", inward.get(), true, true, true, -1, -1.0},
      {"open", open.get(), false, true, false, 0, NAN},
      {"bowtie", bowtie.get(), false, false, true, 1, 1.0 / 3.0},
      {"twisted", twisted.get(), true, true, false, 0, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.mesh->IsClosed(), c.closed);
    EXPECT_EQ(c.mesh->IsManifold(), c.manifold);
    EXPECT_EQ(c.mesh->IsSolid(), c.solid);
    EXPECT_EQ(c.mesh->SolidOrientation(), c.orientation);
    if (!std::isnan(c.volume)) {
      ON_MassProperties mp;
      ASSERT_TRUE(c.mesh->VolumeMassProperties(mp));
      EXPECT_NEAR(mp.Volume(), c.volume, 1e-12);
    }
  }
}

TEST(MassProperties, MeshTightBoxFollowsItsVerticesAndTheTransform) {
  std::unique_ptr<ON_Mesh> m(jtest::MakeBoxMesh({1, 2, 3}, {2, 4, 6}));
  ON_BoundingBox b;
  ASSERT_TRUE(m->GetTightBoundingBox(b));
  EXPECT_EQ(b.m_min, ON_3dPoint(1, 2, 3));
  EXPECT_EQ(b.m_max, ON_3dPoint(2, 4, 6));
  const ON_Xform twice = ON_Xform::ScaleTransformation(ON_3dPoint::Origin, 2.0);
  ASSERT_TRUE(m->GetTightBoundingBox(b, false, &twice));
  EXPECT_EQ(b.m_min, ON_3dPoint(2, 4, 6));
  EXPECT_EQ(b.m_max, ON_3dPoint(4, 8, 12));
  // Growing keeps what the box held.
  ON_BoundingBox grown(ON_3dPoint(-1, -1, -1), ON_3dPoint(0, 0, 0));
  ASSERT_TRUE(m->GetTightBoundingBox(grown, true));
  EXPECT_EQ(grown.m_min, ON_3dPoint(-1, -1, -1));
  EXPECT_EQ(grown.m_max, ON_3dPoint(2, 4, 6));
}

TEST(MassProperties, BrepGeometryCheck) {
  std::unique_ptr<ON_Brep> box(jtest::MakeBoxBrep({0, 0, 0}, {1, 2, 3}));
  EXPECT_TRUE(box->IsValidGeometry());
  std::unique_ptr<ON_Brep> sphere(jtest::MakeSphereBrep({0, 0, 0}, 1));
  EXPECT_TRUE(sphere->IsValidGeometry());
}

TEST(CommandPromptNotice, IsRecordedAsALineOfItsOwn) {
  CRhinoApp& app = RhinoApp();
  app.ClearHistory();
  app.Print("weighing");
  app.SetCommandPrompt(L"Process may take a few minutes...Press Esc to cancel\n");
  app.Print("next");
  EXPECT_EQ(app.History(), "weighing\nProcess may take a few minutes...Press Esc to cancel\nnext");
  EXPECT_EQ(app.CommandPrompt(), L"Process may take a few minutes...Press Esc to cancel");
  app.ClearHistory();
  app.SetCommandPrompt(L"Size", L"2.5");
  EXPECT_EQ(app.History(), "Size <2.5>\n");
  app.ClearHistory();
}

}  // namespace

namespace {

// A full turn of a closed profile about world Z, as a brep (owned).
ON_Brep* Revolved(ON_Curve* profile) {
  ON_RevSurface rev;
  rev.m_curve = profile;  // the surface takes it over
  rev.m_axis = ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));
  return rev.BrepForm();
}

// The same turn stored as a rational B-spline surface (as files and the
// example ring's band hold it), as a brep (owned).
ON_Brep* RevolvedRational(ON_Curve* profile) {
  ON_RevSurface rev;
  rev.m_curve = profile;
  rev.m_axis = ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));
  ON_NurbsSurface* ns = rev.NurbsSurface();
  if (ns) ns->Reverse(0);  // faces out, as Revolved's
  if (!ns) return nullptr;
  ON_Brep* b = ON_Brep::Create(ns);
  delete ns;  // null when taken over
  return b;
}

// b turned about an axis off the world's and moved off the origin (volume
// kept); null stays null.
ON_Brep* Tilted(ON_Brep* b) {
  if (b && !b->Transform(ON_Xform::TranslationTransformation(ON_3dVector(2.5, -1, 0.7)) *
                         ON_Xform::RotationTransformation(0.7, ON_3dVector(1, 2, 0.5), ON_3dPoint(0, 0, 0)))) {
    delete b;
    return nullptr;
  }
  return b;
}

}  // namespace

// Seen: a revolved pipe ring read 2.6e-5 too large, and the gram figure of
// the price calculator was off in its sixth digit. Volumes for weights agree
// with the closed forms to 1e-7.
TEST(MassProperties, VolumesOfRoundSolidsMatchTheirClosedForms) {
  const double pi = ON_PI;
  ON_3dPointArray triangle;
  for (const ON_3dPoint& p : {ON_3dPoint(3, 0, 0), ON_3dPoint(5, 0, 0), ON_3dPoint(3, 0, 2), ON_3dPoint(3, 0, 0)})
    triangle.Append(p);
  ON_3dPointArray capped_wall;
  for (const ON_3dPoint& p : {ON_3dPoint(0, 0, 4), ON_3dPoint(1.3, 0, 4), ON_3dPoint(1.3, 0, 0), ON_3dPoint(0, 0, 0)})
    capped_wall.Append(p);
  const struct {
    const char* what;
    ON_Brep* brep;
    double volume;
  } cases[] = {
      // 2 pi^2 R r^2
      {"torus 9 / 1.05", Revolved(new ON_ArcCurve(ON_Circle(ON_Plane(ON_3dPoint(9, 0, 0), ON_3dVector(0, 1, 0)), 1.05))),
       2 * pi * pi * 9 * 1.05 * 1.05},
      {"pipe ring 2.1 / 0.25",
       Revolved(new ON_ArcCurve(ON_Circle(ON_Plane(ON_3dPoint(2.1, 0, 0), ON_3dVector(0, 1, 0)), 0.25))),
       2 * pi * pi * 2.1 * 0.25 * 0.25},
      // Seen: the example ring's band as a rational B-spline weighed 3.447177 ct for
      // the closed form's 3.447176 (1.48e-7 heavy). 2 pi^2 R r^2 = 195.862 mm³.
      {"rational B-spline torus 9 / 1.05",
       RevolvedRational(new ON_ArcCurve(ON_Circle(ON_Plane(ON_3dPoint(9, 0, 0), ON_3dVector(0, 1, 0)), 1.05))),
       2 * pi * pi * 9 * 1.05 * 1.05},
      // Pappus: area 2, centroid at x = (3 + 5 + 3) / 3 = 11/3: 2 pi (11/3) 2
      {"revolved triangle", Revolved(new ON_PolylineCurve(triangle)), 2 * pi * 11.0 / 3.0 * 2},
      // pi r^2 h
      {"cylinder 1.3 x 4", jtest::MakeCylinderBrep(ON_Plane::World_xy, 1.3, 4, true), pi * 1.3 * 1.3 * 4},
      // One rational B-spline face: a cap from the pole out, the wall, the
      // other cap back to the pole (kinks at the rims). The span rule read
      // 3.7e-4 off here; taken only where the adaptive rule agrees, it is
      // not. pi r^2 h = pi x 1.69 x 4 = 21.237 mm³.
      {"rational B-spline cylinder with its caps 1.3 x 4, tilted",
       Tilted(RevolvedRational(new ON_PolylineCurve(capped_wall))), pi * 1.3 * 1.3 * 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ON_Brep> b(c.brep);
    ASSERT_TRUE(b && b->IsSolid());
    ON_MassProperties mp;
    ASSERT_TRUE(b->VolumeMassProperties(mp, true, false, false, false));
    EXPECT_NEAR(mp.Volume(), c.volume, 1e-7 * c.volume);
    EXPECT_NEAR(b->Volume(), c.volume, 1e-7 * c.volume);
  }
}
