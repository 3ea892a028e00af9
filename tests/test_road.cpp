// The layer's work on the main road (stones laid, cutters built, documents
// saved, opened and exported): boxes kept per shape, the face intersector
// reused across probes, faces of collapsed surfaces refused, and merged
// surfaces closing into outward solids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "support.h"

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

// The farthest a mesh strays from a face: the distance to the face from
// every point of a grid of 28 on each triangle (its corners, edges and
// inside), where a triangle's worst point may lie.
double WorstOff(const ON_Mesh& t, const ON_BrepFace& face) {
  double worst = 0;
  for (const ON_MeshFace& f : t.m_F) {
    const ON_3dPoint a = t.m_V[f.vi[0]], b = t.m_V[f.vi[1]], c = t.m_V[f.vi[2]];
    for (int i = 0; i <= 6; i++)
      for (int j = 0; i + j <= 6; j++) {
        const ON_3dPoint q = a + (b - a) * (i / 6.0) + (c - a) * (j / 6.0);
        double u = 0, v = 0;
        worst = std::max(worst, face.GetClosestPoint(q, &u, &v) ? q.DistanceTo(face.PointAt(u, v)) : 1e9);
      }
  }
  return worst;
}

ON_NurbsCurve CircleForm(const ON_Circle& c) {
  ON_NurbsCurve nc;
  c.GetNurbForm(nc);
  return nc;
}

// A seat cutter of radius 1: a wall of height 0.5, a head revolved from an
// arc bowed 0.01 inward to an apex 0.87 below the rim, a flat cap; merged
// with sharp or with rounded joints into one face.
BrepPtr MergedCutter(bool smooth) {
  const ON_NurbsCurve rim = CircleForm(ON_Circle(ON_Plane::World_xy, 1.0));
  const ON_Circle top_rim(ON_Plane(ON_3dPoint(0, 0, 0.5), ON_3dVector(0, 0, 1)), 1.0);
  const ON_Line axis(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));
  const ON_3dPoint G(1, 0, 0), Q(0, 0, -0.87);
  const ON_3dPoint M = (G + Q) * 0.5 + ON_3dVector(0, 0, -0.01);
  ON_Arc arc;
  if (!arc.Create(G, M, Q)) return nullptr;
  const ON_ArcCurve profile(arc);
  const ON_NurbsCurve top_form = CircleForm(top_rim);
  const ON_LineCurve radius(top_form.PointAtStart(), top_rim.Center());
  BrepPtr wall = FromSurface(Ruled(rim, top_form, 0.5));
  BrepPtr head = FromSurface(RhinoRailRevolve(&profile, &rim, axis, false));
  BrepPtr cap = FromSurface(RhinoRailRevolve(&radius, &top_form, ON_Line(top_rim.Center(), top_rim.Center() + ON_3dVector(0, 0, 1)), false));
  if (!wall || !head || !cap) return nullptr;
  BrepPtr m1(RhinoMergeSrf(*head, *wall, 0.001, kPi / 180, nullptr, nullptr, 0.02, smooth));
  if (!m1) return nullptr;
  return BrepPtr(RhinoMergeSrf(*m1, *cap, 0.001, kPi / 180, nullptr, nullptr, 0.02, smooth));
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
    if (b) { EXPECT_TRUE(b->IsValid()); }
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
    if (flipped) { ASSERT_TRUE(wall->Flip()); }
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

TEST(RoadFaces, MergedPiecesGetParameterLengthsInProportionToTheirSizeAndKeepTheirShape) {
  // A wall of height 2 whose v runs over 0.01, and a bottom disc of radius 1
  // whose v runs over 50: merged exactly, the wall takes two thirds of the
  // merged v domain and the surface stays on the two pieces.
  const ON_Circle rim(ON_Plane::World_xy, 1.0);
  ON_Circle top = rim;
  top.Translate(ON_3dVector(0, 0, 2));
  BrepPtr wall = FromSurface(Ruled(CircleForm(rim), CircleForm(top), 0.01));
  const ON_NurbsCurve form = CircleForm(rim);
  const ON_LineCurve radius(form.PointAtStart(), rim.Center());
  std::unique_ptr<ON_NurbsSurface> disc_srf(
      RhinoRailRevolve(&radius, &form, ON_Line(rim.Center(), rim.Center() + ON_3dVector(0, 0, 1)), false));
  ASSERT_TRUE(disc_srf);
  for (int k = 0; k < disc_srf->KnotCount(1); k++) disc_srf->SetKnot(1, k, 50.0 * disc_srf->Knot(1, k));
  BrepPtr disc = FromSurface(disc_srf.release());
  ASSERT_TRUE(wall && disc);
  BrepPtr merged(RhinoMergeSrf(*wall, *disc, 0.001, kPi / 180, nullptr, nullptr, 0.01, false));
  ASSERT_TRUE(merged);
  ON_NurbsSurface ns;
  ASSERT_TRUE(merged->Face(0)->GetNurbForm(ns));
  // The joint: the interior v knot of full multiplicity.
  const int p = ns.Degree(1);
  std::vector<double> joints;
  for (int k = p; k + p < ns.KnotCount(1); k++) {
    int m = 1;
    while (k + m < ns.KnotCount(1) && ns.Knot(1, k + m) == ns.Knot(1, k)) m++;
    if (m >= p && k + m < ns.KnotCount(1) - p + 1) joints.push_back(ns.Knot(1, k));
    k += m - 1;
  }
  ASSERT_EQ(joints.size(), 1u);
  const ON_Interval v = ns.Domain(1);
  const double wall_share = std::fabs(joints[0] - v[0]) / v.Length();
  EXPECT_NEAR(std::max(wall_share, 1 - wall_share), 2.0 / 3.0, 0.01);
  // Every point lies on the wall (r = 1, 0 <= z <= 2) or on the disc (z = 0, r <= 1).
  const ON_Interval u = ns.Domain(0);
  double worst = 0;
  for (int i = 0; i <= 24; i++)
    for (int j = 0; j <= 60; j++) {
      const ON_3dPoint q = ns.PointAt(u.ParameterAt(i / 24.0), v.ParameterAt(j / 60.0));
      const double r = std::hypot(q.x, q.y);
      const double on_wall = std::hypot(r - 1, std::max({0.0, -q.z, q.z - 2}));
      const double on_disc = std::hypot(q.z, std::max(0.0, r - 1));
      worst = std::max(worst, std::min(on_wall, on_disc));
    }
  EXPECT_LT(worst, 1e-9);
}

TEST(RoadFaces, RoundedMergeWhoseBandMeetsAKnotOfAPiece) {
  // Walls of radius 1 with a knot row a hundredth of their height below the
  // top: the rounded band next to the top (a hundredth of the wall's length)
  // ends on that knot, up to rounding. The merge with the top disc rounds
  // the joint all the same.
  const ON_NurbsCurve bottom = CircleForm(ON_Circle(ON_Plane::World_xy, 1.0));
  for (double h : {0.3, 0.7, 1.1, 1.3, 2.0, 2.9, 3.7, 5.1, 7.3, 11.9}) {
    SCOPED_TRACE("height " + std::to_string(h));
    auto* srf = new ON_NurbsSurface();
    ASSERT_TRUE(srf->Create(3, true, bottom.Order(), 2, bottom.CVCount(), 3));
    for (int k = 0; k < bottom.KnotCount(); k++) srf->SetKnot(0, k, bottom.Knot(k));
    const double heights[3] = {0.0, 0.99 * h, h};
    for (int j = 0; j < 3; j++) srf->SetKnot(1, j, heights[j]);
    for (int i = 0; i < bottom.CVCount(); i++) {
      ON_4dPoint p;
      bottom.GetCV(i, p);
      for (int j = 0; j < 3; j++) srf->SetCV(i, j, ON_4dPoint(p.x, p.y, heights[j] * p.w, p.w));
    }
    BrepPtr wall = FromSurface(srf);
    const ON_Circle rim(ON_Plane(ON_3dPoint(0, 0, h), ON_3dVector(0, 0, 1)), 1.0);
    const ON_NurbsCurve form = CircleForm(rim);
    const ON_LineCurve radius(form.PointAtStart(), rim.Center());
    std::unique_ptr<ON_NurbsSurface> disc(
        RhinoRailRevolve(&radius, &form, ON_Line(rim.Center(), rim.Center() + ON_3dVector(0, 0, 1)), false));
    ASSERT_TRUE(wall && disc);
    BrepPtr top = FromSurface(disc.release());
    BrepPtr merged(RhinoMergeSrf(*wall, *top, 0.001, kPi / 180, nullptr, nullptr, 0.02, true));
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->FaceCount(), 1);
    EXPECT_TRUE(merged->IsValid());
    // The crease is rounded: the corner (r = 1 at the top) is cut.
    const ON_BrepFace* f = merged->Face(0);
    double u = 0, v = 0;
    ASSERT_TRUE(f->GetClosestPoint(ON_3dPoint(1, 0, h), &u, &v));
    EXPECT_GT(f->PointAt(u, v).DistanceTo(ON_3dPoint(1, 0, h)), 1e-4);
  }
}

TEST(RoadMeshes, DisplayMeshesAreMadeOncePerShapeAndLeaveItUntouched) {
  BrepPtr b(ON_BrepCylinder(ON_Cylinder(ON_Circle(ON_Plane::World_xy, 2), 3), true, true));
  ASSERT_TRUE(b);
  const std::string stored = b->Serialize();
  const auto first = b->DisplayMeshes(0.01);
  ASSERT_EQ((int)first.size(), b->FaceCount());
  for (const auto& m : first) {
    ASSERT_TRUE(m);
    EXPECT_GT(m->FaceCount(), 0);
    ON_BoundingBox box = m->BoundingBox();
    EXPECT_LE(box.m_max.z, 3 + 1e-9);
    EXPECT_GE(box.m_min.z, -1e-9);
  }
  // Asked again, the same meshes; another deflection makes its own, and the
  // first ones are still kept.
  const auto again = b->DisplayMeshes(0.01);
  const auto finer = b->DisplayMeshes(0.001);
  for (size_t i = 0; i < first.size(); i++) {
    EXPECT_EQ(again[i], first[i]);
    EXPECT_NE(finer[i], first[i]);
  }
  EXPECT_EQ(b->DisplayMeshes(0.01)[0], first[0]);
  // The shape itself carries no triangulation, and a changed shape gets new
  // meshes in its new place.
  EXPECT_EQ(b->Serialize(), stored);
  ASSERT_TRUE(b->Transform(ON_Xform::TranslationTransformation(ON_3dVector(0, 0, 10))));
  const auto moved = b->DisplayMeshes(0.01);
  ASSERT_TRUE(moved[0]);
  EXPECT_NE(moved[0], first[0]);
  EXPECT_GE(moved[0]->BoundingBox().m_min.z, 10 - 1e-9);
}

TEST(RoadMeshes, MergedSolidMeshesClosedWithItsFlatCapsAsPlanes) {
  // The cylinder of radius 1 and height 2 merged from its wall and two
  // discs (polar surfaces: every column of the rim would run to the centre),
  // with and without rounded joints, meshed for export and for display.
  auto disc = [](double z) {
    const ON_Circle rim(ON_Plane(ON_3dPoint(0, 0, z), ON_3dVector(0, 0, 1)), 1.0);
    const ON_NurbsCurve form = CircleForm(rim);
    const ON_LineCurve profile(form.PointAtStart(), rim.Center());
    std::unique_ptr<ON_NurbsSurface> s(
        RhinoRailRevolve(&profile, &form, ON_Line(rim.Center(), rim.Center() + ON_3dVector(0, 0, 1)), false));
    return BrepPtr(s ? s->BrepForm() : nullptr);
  };
  ON_Circle top(ON_Plane(ON_3dPoint(0, 0, 2), ON_3dVector(0, 0, 1)), 1.0);
  const double deflection = 0.002;
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "rounded joints" : "sharp joints");
    BrepPtr wall = FromSurface(Ruled(CircleForm(ON_Circle(ON_Plane::World_xy, 1.0)), CircleForm(top), 2.0));
    BrepPtr bottom = disc(0), cap = disc(2);
    ASSERT_TRUE(wall && bottom && cap);
    BrepPtr m1(RhinoMergeSrf(*wall, *bottom, 0.001, kPi / 180, nullptr, nullptr, 0.01, smooth));
    ASSERT_TRUE(m1);
    BrepPtr m(RhinoMergeSrf(*m1, *cap, 0.001, kPi / 180, nullptr, nullptr, 0.01, smooth));
    ASSERT_TRUE(m && m->IsSolid());
    const std::string stored = m->Serialize();
    const double exact = m->Volume(1e-9);

    std::unique_ptr<ON_Mesh> mesh(m->CreateMesh(deflection));
    ASSERT_TRUE(mesh);
    const auto shown = m->DisplayMeshes(deflection);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(shown[0]);
    for (const ON_Mesh* t : {static_cast<const ON_Mesh*>(mesh.get()), shown[0].get()}) {
      EXPECT_TRUE(t->IsClosed());
      EXPECT_EQ(t->SolidOrientation(), 1);
      // Chords lie inside the curved wall: a little less volume, never more.
      EXPECT_LT(t->Volume(), exact);
      EXPECT_GT(t->Volume(), exact * (1 - 4 * deflection));
      // The flat caps hold no point inside their rims.
      int inside = 0;
      for (const ON_3dPoint& p : t->m_V)
        if ((std::fabs(p.z) < 1e-9 || std::fabs(p.z - 2) < 1e-9) && std::hypot(p.x, p.y) < 0.98) inside++;
      EXPECT_EQ(inside, 0);
    }
    // The solid itself is left as it was: same surface, no triangulation.
    EXPECT_EQ(m->Serialize(), stored);
  }
}

TEST(RoadMeshes, MergedCutterMeshesHoldTheDeflection) {
  // The seat cutter merged with sharp and with rounded joints. Every mesh
  // point lies on the surface, and every point of every triangle lies within
  // the deflection of it.
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "rounded joints" : "sharp joints");
    BrepPtr m = MergedCutter(smooth);
    ASSERT_TRUE(m && m->IsSolid());
    const ON_BrepFace* face = m->Face(0);
    auto off = [&](const ON_3dPoint& p) {
      double u = 0, v = 0;
      return face->GetClosestPoint(p, &u, &v) ? p.DistanceTo(face->PointAt(u, v)) : 1e9;
    };
    for (double deflection : {0.05, 0.01}) {
      SCOPED_TRACE("deflection " + std::to_string(deflection));
      std::unique_ptr<ON_Mesh> mesh(m->CreateMesh(deflection));
      const auto shown = m->DisplayMeshes(deflection);
      ASSERT_TRUE(mesh && shown.size() == 1u && shown[0]);
      for (const ON_Mesh* t : {static_cast<const ON_Mesh*>(mesh.get()), shown[0].get()}) {
        EXPECT_TRUE(t->IsClosed());
        EXPECT_EQ(t->SolidOrientation(), 1);
        double worst_point = 0;
        for (const ON_3dPoint& p : t->m_V) worst_point = std::max(worst_point, off(p));
        const double worst_chord = WorstOff(*t, *face);
        EXPECT_LT(worst_point, 1e-6);
        EXPECT_LE(worst_chord, deflection);
        EXPECT_GT(worst_chord, 0.1 * deflection);  // not needlessly fine
      }
    }
  }
}

TEST(RoadFaces, ClosestPointOnAMergedCutterIsTheNearestOfAllItsPieces) {
  // The face closest-point search gave a point on the wall (0.20 off) for a
  // point inside a seat cutter whose cone lay 0.135 away: at a sharp joint
  // the samples fell all the way across it, so the cone's own minimum just
  // before the joint was never searched. Each answer is checked against the
  // nearest of 400 x 400 points of the surface.
  // Points inside, near the rim where the wall meets the cone.
  const ON_3dPoint probes[] = {{-0.5157, -0.6377, 0.0651}, {0.1324, 0.8843, 0.4079}, {0.4076, 0.7858, 0.0315},
                               {0.7478, 0.5357, 0.0165},   {0.7780, -0.1874, 0.0015}, {-0.1851, -0.6447, 0.1295},
                               {-0.6904, 0.5233, 0.0544},  {-0.5578, 0.6108, 0.0631}, {0.8992, 0.2059, 0.4291},
                               {0.7694, -0.2209, 0.0084},  {-0.2798, 0.8493, 0.4905}, {-0.9353, 0.1693, 0.0101}};
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "rounded joints" : "sharp joints");
    BrepPtr m = MergedCutter(smooth);
    ASSERT_TRUE(m);
    const ON_BrepFace* face = m->Face(0);
    const ON_Interval D0 = face->Domain(0), D1 = face->Domain(1);
    std::vector<ON_3dPoint> dense;
    for (int i = 0; i <= 400; i++)
      for (int j = 0; j <= 400; j++) dense.push_back(face->PointAt(D0.ParameterAt(i / 400.0), D1.ParameterAt(j / 400.0)));
    for (const ON_3dPoint& p : probes) {
      double u = 0, v = 0, nearest = 1e9;
      for (const ON_3dPoint& q : dense) nearest = std::min(nearest, p.DistanceTo(q));
      ASSERT_TRUE(face->GetClosestPoint(p, &u, &v));
      EXPECT_LE(p.DistanceTo(face->PointAt(u, v)), nearest + 1e-6) << p.x << " " << p.y << " " << p.z;
    }
  }
}

TEST(RoadMeshes, TwistedMergedSurfaceMeshesHoldTheDeflection) {
  // Meshes of a merged face were judged by how its iso-lines bend alone: two
  // bilinear patches (straight iso-lines, one far corner raised 1) met at a
  // joint were meshed as four triangles, 0.21 off the surface at a
  // deflection of 0.01.
  auto* s = new ON_NurbsSurface();
  ASSERT_TRUE(s->Create(3, false, 2, 2, 3, 2));
  const double knots_u[] = {0, 1, 2};
  for (int k = 0; k < 3; k++) s->SetKnot(0, k, knots_u[k]);
  s->SetKnot(1, 0, 0.0);
  s->SetKnot(1, 1, 1.0);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 2; j++) s->SetCV(i, j, ON_3dPoint(i, j, i == 1 && j == 1 ? 1.0 : 0.0));
  BrepPtr b = FromSurface(s);
  ASSERT_TRUE(b);
  for (double deflection : {0.05, 0.01}) {
    SCOPED_TRACE("deflection " + std::to_string(deflection));
    std::unique_ptr<ON_Mesh> mesh(b->CreateMesh(deflection));
    const auto shown = b->DisplayMeshes(deflection);
    ASSERT_TRUE(mesh && shown.size() == 1u && shown[0]);
    for (const ON_Mesh* t : {static_cast<const ON_Mesh*>(mesh.get()), shown[0].get()}) {
      const double worst = WorstOff(*t, *b->Face(0));
      EXPECT_LE(worst, deflection);
      EXPECT_GT(worst, 0.1 * deflection);  // not needlessly fine
    }
  }
}

// A document of stone cutters exported as a jeweller does: STL first, then
// STEP and BREP.
class RoadExchange : public jtest::HostTest {
 protected:
  std::string File(const char* name) const { return PublicDir() + "/" + name; }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  }
};

TEST_F(RoadExchange, ExportsLeaveNoMeshesAndStepHasOneProductPerSolid) {
  AddPlane("base", ON_Plane::World_xy, {-20, 20}, {-5, 5});
  const int stones = 3;
  for (int i = 0; i < stones; i++)
    AddCircle(("c" + std::to_string(i)).c_str(), ON_3dPoint(-15 + 6 * i, 0, 0), 1.0 + 0.1 * i);
  ASSERT_EQ(Run({"SelAll", "Thogialuth", "pick base", "", "SelNone"}), 0) << Output();
  std::vector<double> volumes;
  for (CRhinoObject* o : Live())
    if (o->Attributes().m_name.IsEmpty()) volumes.push_back(ON_Brep::Cast(o->Geometry())->Volume());
  ASSERT_EQ((int)volumes.size(), stones);

  const std::string before = File("before.brep"), after = File("after.brep");
  ASSERT_EQ(Run({("Export " + before).c_str(), ("Export " + File("road.stl")).c_str(),
                 ("Export " + File("road.step")).c_str(), ("Export " + after).c_str()}),
            0)
      << Output();
  // The STL export meshed copies: the shapes write out as they did before it.
  EXPECT_EQ(jtest::FileBytes(after), jtest::FileBytes(before));
  EXPECT_EQ(Count(jtest::FileBytes(after), "\nTriangulations 0"), 1);

  // The STL holds each object's triangles in the objects' order, as each
  // object exported alone gives them (the objects are meshed side by side).
  const std::string whole = jtest::FileBytes(File("road.stl"));
  ASSERT_GT(whole.size(), 84u);
  std::string records;
  uint32_t count = 0;
  int parts = 0;
  for (CRhinoObject* o : Live()) {
    Doc().UnselectAll();
    o->Select(true);
    const std::string one = File(("one" + std::to_string(parts) + ".stl").c_str());
    std::string why;
    if (!RhinoExportFile(Doc(), one, true, &why)) continue;  // curves alone give nothing
    const std::string bytes = jtest::FileBytes(one);
    ASSERT_GT(bytes.size(), 84u);
    uint32_t n = 0;
    std::memcpy(&n, bytes.data() + 80, 4);
    count += n;
    records += bytes.substr(84);
    parts++;
  }
  Doc().UnselectAll();
  EXPECT_EQ(parts, 1 + stones);
  uint32_t whole_count = 0;
  std::memcpy(&whole_count, whole.data() + 80, 4);
  EXPECT_EQ(whole_count, count);
  EXPECT_TRUE(whole.substr(84) == records);

  // One product per object (the plane, the circles and the solids), and the
  // solids read back as they were.
  const std::string step = jtest::FileBytes(File("road.step"));
  EXPECT_EQ(Count(step, "PRODUCT("), 1 + stones + stones);
  for (CRhinoObject* o : Live()) Doc().DeleteObject(o);
  ASSERT_EQ(Run({("Import " + File("road.step")).c_str()}), 0) << Output();
  std::vector<double> back;
  for (CRhinoObject* o : Live())
    if (const ON_Brep* b = ON_Brep::Cast(o->Geometry()))
      if (b->IsSolid()) back.push_back(b->Volume());
  ASSERT_EQ(back.size(), volumes.size());
  std::sort(volumes.begin(), volumes.end());
  std::sort(back.begin(), back.end());
  for (size_t i = 0; i < back.size(); i++) EXPECT_NEAR(back[i], volumes[i], 1e-6 * volumes[i]);
}

}  // namespace
