// The layer's work on the main road (stones laid, cutters built, documents
// saved, opened and exported): boxes kept per shape, the face intersector
// reused across probes, faces of collapsed surfaces refused, and merged
// surfaces closing into outward solids.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "rhinoSdk.h"

namespace {

const double kPi = ON_PI;

using BrepPtr = std::unique_ptr<ON_Brep>;

BrepPtr FromSurface(ON_Surface* s) {
  ON_Surface* srf = s;
  ON_Brep* b = ON_Brep::Create(srf);
  delete srf;  // null when taken over
  return BrepPtr(b);
}

// The example ring's band: a tube of radius r about a circle of radius R.
BrepPtr Torus(double R, double r) {
  auto* rev = new ON_RevSurface();
  rev->m_curve = new ON_ArcCurve(ON_Circle(ON_Plane(ON_3dPoint(R, 0, 0), ON_3dVector(0, -1, 0)), r));
  rev->m_axis = ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));
  return FromSurface(rev);
}

// Order-2 surface between two curves (the ruled wall of the seat commands).
ON_NurbsSurface* Ruled(const ON_NurbsCurve& a, const ON_NurbsCurve& b, double length) {
  auto* s = new ON_NurbsSurface();
  s->Create(3, true, a.Order(), 2, a.CVCount(), 2);
  for (int k = 0; k < a.KnotCount(); k++) s->SetKnot(0, k, a.Knot(k));
  s->SetKnot(1, 0, 0.0);
  s->SetKnot(1, 1, length);
  for (int i = 0; i < a.CVCount(); i++) {
    ON_4dPoint p, q;
    a.GetCV(i, p);
    b.GetCV(i, q);
    s->SetCV(i, 0, p);
    s->SetCV(i, 1, q);
  }
  return s;
}

ON_NurbsCurve CircleForm(const ON_Circle& c) {
  ON_NurbsCurve nc;
  c.GetNurbForm(nc);
  return nc;
}

TEST(RoadBoxes, LooseBoxHoldsTheTightBoxAndBothFollowTheShape) {
  struct Case {
    const char* name;
    BrepPtr brep;
    ON_BoundingBox exact;
  };
  std::vector<Case> cases;
  cases.push_back({"torus", Torus(9.5, 1.2), ON_BoundingBox(ON_3dPoint(-10.7, -10.7, -1.2), ON_3dPoint(10.7, 10.7, 1.2))});
  cases.push_back({"cylinder", BrepPtr(ON_BrepCylinder(ON_Cylinder(ON_Circle(ON_Plane::World_xy, 2), 3), true, true)),
                   ON_BoundingBox(ON_3dPoint(-2, -2, 0), ON_3dPoint(2, 2, 3))});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.brep);
    ON_BoundingBox tight, loose;
    ASSERT_TRUE(c.brep->GetTightBoundingBox(tight));
    ASSERT_TRUE(c.brep->GetLooseBoundingBox(loose));
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(tight.m_min[i], c.exact.m_min[i], 1e-6);
      EXPECT_NEAR(tight.m_max[i], c.exact.m_max[i], 1e-6);
      EXPECT_LE(loose.m_min[i], tight.m_min[i]);
      EXPECT_GE(loose.m_max[i], tight.m_max[i]);
    }
    // Both boxes are kept with the shape and dropped when it moves.
    ASSERT_TRUE(c.brep->Transform(ON_Xform::TranslationTransformation(ON_3dVector(100, 0, 0))));
    ON_BoundingBox moved, moved_loose;
    ASSERT_TRUE(c.brep->GetTightBoundingBox(moved));
    ASSERT_TRUE(c.brep->GetLooseBoundingBox(moved_loose));
    EXPECT_NEAR(moved.m_min.x, c.exact.m_min.x + 100, 1e-6);
    EXPECT_NEAR(moved.m_max.x, c.exact.m_max.x + 100, 1e-6);
    EXPECT_LE(moved_loose.m_min.x, moved.m_min.x);
    EXPECT_GE(moved_loose.m_min.x, loose.m_min.x + 100 - 1e-9);
  }
}

TEST(RoadIntersector, ProbesOfOneFaceFollowTheFaceThroughChanges) {
  BrepPtr band = Torus(9.5, 1.2);
  ASSERT_TRUE(band);
  const ON_BrepFace* face = band->Face(0);
  auto probe = [&](const ON_BrepFace* f, const ON_3dPoint& from, const ON_3dPoint& to, double tol) {
    ON_SimpleArray<ON_Curve*> overlaps;
    ON_SimpleArray<ON_3dPoint> points;
    const ON_LineCurve line(from, to);
    EXPECT_TRUE(RhinoCurveFaceIntersect(&line, f, tol, overlaps, points));
    return std::vector<ON_3dPoint>(points.Array(), points.Array() + points.Count());
  };
  // Vertical lines at distance 9.5 + d from the axis meet the tube at z = +-sqrt(1.44 - d^2).
  for (int pass = 0; pass < 2; pass++)
    for (double x : {0.0, 0.6, 1.1}) {
      const std::vector<ON_3dPoint> hits = probe(face, ON_3dPoint(9.5 + x, 0.3, 5), ON_3dPoint(9.5 + x, 0.3, -5), 0.01);
      const double d = std::sqrt(std::pow(9.5 + x, 2) + 0.09) - 9.5;
      const double z = std::sqrt(1.44 - d * d);
      ASSERT_EQ(hits.size(), 2u);
      EXPECT_NEAR(hits[0].z, z, 1e-6);
      EXPECT_NEAR(hits[1].z, -z, 1e-6);
    }
  // A line that misses.
  EXPECT_TRUE(probe(face, ON_3dPoint(0, 0, 5), ON_3dPoint(0, 0, -5), 0.01).empty());
  // Moved, the same face answers at its new place, under any tolerance.
  ASSERT_TRUE(band->Transform(ON_Xform::TranslationTransformation(ON_3dVector(0, 0, 10))));
  for (double tol : {0.01, 0.001}) {
    const std::vector<ON_3dPoint> hits = probe(band->Face(0), ON_3dPoint(9.5, 0, 20), ON_3dPoint(9.5, 0, -20), tol);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0].z, 11.2, 1e-6);
    EXPECT_NEAR(hits[1].z, 8.8, 1e-6);
  }
  // A copy has its own.
  BrepPtr copy(band->Duplicate());
  ASSERT_TRUE(copy->Transform(ON_Xform::TranslationTransformation(ON_3dVector(0, 0, -10))));
  EXPECT_NEAR(probe(copy->Face(0), ON_3dPoint(9.5, 0, 20), ON_3dPoint(9.5, 0, -20), 0.01)[0].z, 1.2, 1e-6);
  EXPECT_NEAR(probe(band->Face(0), ON_3dPoint(9.5, 0, 20), ON_3dPoint(9.5, 0, -20), 0.01)[0].z, 11.2, 1e-6);
}

TEST(RoadFaces, SurfacesCollapsedAlongADirectionAreRefused) {
  // Walls between two rims, as the seat commands build them; a wall whose
  // rims and parameter span both vanish (a height summed to rounding) makes
  // no face.
  const ON_Circle c(ON_Plane::World_xy, 1.0);
  struct Case {
    const char* name;
    double lift, span;
    bool face;
  } cases[] = {
      {"rims apart", 0.5, 0.5, true},
      {"rims a micrometre apart", 1e-3, 1e-3, true},
      {"rims on each other over a rounding span", 0.0, 2.2e-16, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ON_Circle lifted = c;
    lifted.Translate(ON_3dVector(0, 0, k.lift));
    BrepPtr b = FromSurface(Ruled(CircleForm(c), CircleForm(lifted), k.span));
    EXPECT_EQ(b != nullptr, k.face);
    if (b) EXPECT_TRUE(b->IsValid());
  }
}

TEST(RoadFaces, MergedClosedSurfaceIsAnOutwardSolidWhicheverWayItsPiecesFace) {
  // A cylinder of radius 1 and height 2 from its wall and two discs.
  auto disc = [](double z) {
    const ON_Circle rim(ON_Plane(ON_3dPoint(0, 0, z), ON_3dVector(0, 0, 1)), 1.0);
    const ON_NurbsCurve form = CircleForm(rim);
    const ON_LineCurve profile(form.PointAtStart(), rim.Center());
    std::unique_ptr<ON_NurbsSurface> s(
        RhinoRailRevolve(&profile, &form, ON_Line(rim.Center(), rim.Center() + ON_3dVector(0, 0, 1)), false));
    return BrepPtr(s ? s->BrepForm() : nullptr);
  };
  ON_Circle top(ON_Plane(ON_3dPoint(0, 0, 2), ON_3dVector(0, 0, 1)), 1.0);
  for (bool flipped : {false, true}) {
    SCOPED_TRACE(flipped ? "wall facing in" : "wall facing out");
    BrepPtr wall = FromSurface(Ruled(CircleForm(ON_Circle(ON_Plane::World_xy, 1.0)), CircleForm(top), 2.0));
    ASSERT_TRUE(wall);
    if (flipped) ASSERT_TRUE(wall->Flip());
    BrepPtr bottom = disc(0), cap = disc(2);
    ASSERT_TRUE(bottom && cap);
    BrepPtr m1(RhinoMergeSrf(*wall, *bottom, 0.001, kPi / 180, nullptr, nullptr, 0.01, true));
    ASSERT_TRUE(m1);
    BrepPtr m2(RhinoMergeSrf(*m1, *cap, 0.001, kPi / 180, nullptr, nullptr, 0.01, true));
    ASSERT_TRUE(m2);
    EXPECT_EQ(m2->FaceCount(), 1);
    EXPECT_TRUE(m2->IsValid());
    EXPECT_TRUE(m2->IsSolid());
    EXPECT_NEAR(m2->Volume(), 2 * kPi, 0.01 * 2 * kPi);
    // The face's normal points away from the axis on the side.
    const ON_BrepFace* f = m2->Face(0);
    double s = 0, t = 0;
    ASSERT_TRUE(f->GetClosestPoint(ON_3dPoint(3, 0, 1), &s, &t));
    EXPECT_GT(f->NormalAt(s, t).x, 0.9);
  }
}

}  // namespace
