// Space morphs: the flow along one curve onto another, the image of a
// vector, and geometry and document objects bent through their points.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "rhinoSdk.h"
#include "ring_fixtures.h"
#include "support.h"

namespace {

using BrepPtr = std::unique_ptr<ON_Brep>;

// A ring-size circle: radius r about world Y in the plane y, starting at the
// bottom (0, y, -r) and running towards +X first.
ON_NurbsCurve SizeCircle(double r, double y = 0.0, double turn = 0.0) {
  ON_Circle c(ON_3dPoint(0, y, 0), r);
  c.Rotate(ON_PI / 2, ON_3dVector(1, 0, 0), ON_3dPoint(0, y, 0));
  c.Rotate(ON_PI / 2 + turn, ON_3dVector(0, 1, 0), ON_3dPoint(0, y, 0));
  ON_NurbsCurve nc;
  c.GetNurbForm(nc);
  return nc;
}

// The point at `degrees` from the bottom, `rho` from the Y axis, at height y.
ON_3dPoint RingPoint(double degrees, double rho, double y) {
  const double a = degrees * ON_PI / 180.0;
  return ON_3dPoint(rho * std::sin(a), y, -rho * std::cos(a));
}

// The band of the torus of hole radius 7.95 left after the wedge of
// +-15 degrees at the bottom is cut away.
BrepPtr Band() {
  BrepPtr torus(rfx::TorusY(9, 1.05));
  BrepPtr cutter;
  for (double deg : {15.0, -15.0}) {
    const ON_3dPoint out = RingPoint(deg, 16, 0);
    std::unique_ptr<ON_NurbsSurface> s(RhinoCreateSurfaceFromCorners(
        ON_3dPoint(0, 50, 0), ON_3dPoint(0, -50, 0), ON_3dPoint(out.x, -50, out.z), ON_3dPoint(out.x, 50, out.z)));
    BrepPtr half(s->BrepForm());
    cutter.reset(cutter ? RhinoMergeBreps(*cutter, *half, 0.001) : half.release());
  }
  ON_SimpleArray<ON_Brep*> pieces;
  if (!RhinoBrepSplit(*torus, *cutter, 0.001, pieces)) return nullptr;
  BrepPtr band;
  for (ON_Brep* p : pieces) {
    if (!band || p->BoundingBox().Area() > band->BoundingBox().Area()) band.reset(p);
    else delete p;
  }
  return band;
}

std::pair<int, int> Degrees(const ON_Brep& b) { return {b.Face(0)->Degree(0), b.Face(0)->Degree(1)}; }

int PoleCount(const ON_Brep& b) {
  int n = 0;
  for (int i = 0; i < b.FaceCount(); i++) {
    ON_NurbsSurface ns;
    b.Face(i)->GetNurbForm(ns);
    n += ns.CVCount();
  }
  return n;
}

}  // namespace

// Ring-size circles of radius 8 and 23/3: without stretching the arc length
// from the bottom is kept (the angle grows by 8 / (23/3) = 24/23), with it the
// angle is kept; the offset from the circle in its plane and along the axis
// stays as it was.
TEST(FlowSpaceMorph, CircleOntoCircleKeepsArcLengthAndOffsets) {
  const double r0 = 8.0, r1 = 23.0 / 3.0;
  const ON_NurbsCurve c0 = SizeCircle(r0, -1.05), c1 = SizeCircle(r1, -1.05);
  CRhinoFlowSpaceMorph keep, stretch;
  ASSERT_TRUE(keep.FlowInit(&c0, false, &c1, false, true, nullptr));
  ASSERT_TRUE(stretch.FlowInit(&c0, false, &c1, false, false, nullptr));
  struct Case {
    double degrees, rho, y;
  } cases[] = {{20, 7.95, 0.3}, {90, 10.05, -1.0}, {180, 11.0, 0.0}, {300, 9.0, 1.05}};
  for (const Case& k : cases) {
    const ON_3dPoint p = RingPoint(k.degrees, k.rho, k.y);
    EXPECT_LT(keep.MorphPoint(p).DistanceTo(RingPoint(k.degrees * r0 / r1, r1 + k.rho - r0, k.y)), 1e-9) << k.degrees;
    EXPECT_LT(stretch.MorphPoint(p).DistanceTo(RingPoint(k.degrees, r1 + k.rho - r0, k.y)), 1e-9) << k.degrees;
  }
  // The top of the new size circle is carried pi / 23 past the top; a target
  // turned back by that angle brings it onto the top again.
  const ON_3dPoint top(0, 0, r1);
  const ON_3dPoint m = keep.MorphPoint(top);
  EXPECT_NEAR(std::acos(ON_DotProduct(top - ON_3dPoint::Origin, (m - ON_3dPoint::Origin).UnitVector()) / r1), ON_PI / 23,
              1e-12);
  const ON_NurbsCurve turned = SizeCircle(r1, -1.05, ON_PI / 23);
  CRhinoFlowSpaceMorph upright;
  ASSERT_TRUE(upright.FlowInit(&c0, false, &turned, false, true, nullptr));
  EXPECT_LT(upright.MorphPoint(ON_3dPoint(0, 0, 11)).DistanceTo(ON_3dPoint(0, 0, 11 - 1.0 / 3.0)), 1e-9);
  // A vector's image is the difference of the images of its ends.
  const ON_3dVector v = upright.MorphVector(ON_3dPoint(0, 0, 11), ON_3dVector(0, 0, 1));
  EXPECT_LT((v - ON_3dVector(0, 0, 1)).Length(), 1e-9);
  const ON_3dPoint q(1, 2, 9);
  EXPECT_LT((keep.MorphVector(q, ON_3dVector(0.5, 0, 0)) - (keep.MorphPoint(ON_3dPoint(1.5, 2, 9)) - keep.MorphPoint(q)))
                .Length(),
            1e-12);
}

// Open curves: beyond the target's end a point goes on along its end
// tangent; reversed curves flow from their other end.
TEST(FlowSpaceMorph, OpenCurvesAndReversal) {
  ON_LineCurve l0(ON_3dPoint(0, 0, 0), ON_3dPoint(10, 0, 0));
  ON_LineCurve l1(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 20, 0));
  CRhinoFlowSpaceMorph keep, stretch, reversed;
  ASSERT_TRUE(keep.FlowInit(&l0, false, &l1, false, true));
  ASSERT_TRUE(stretch.FlowInit(&l0, false, &l1, false, false));
  ASSERT_TRUE(reversed.FlowInit(&l0, true, &l1, false, true));
  EXPECT_LT(keep.MorphPoint(ON_3dPoint(4, 0, 0)).DistanceTo(ON_3dPoint(0, 4, 0)), 1e-9);
  EXPECT_LT(keep.MorphPoint(ON_3dPoint(12, 0, 0)).DistanceTo(ON_3dPoint(0, 12, 0)), 1e-9);
  EXPECT_LT(stretch.MorphPoint(ON_3dPoint(4, 0, 0)).DistanceTo(ON_3dPoint(0, 8, 0)), 1e-9);
  EXPECT_LT(reversed.MorphPoint(ON_3dPoint(4, 0, 0)).DistanceTo(ON_3dPoint(0, 6, 0)), 1e-9);
  EXPECT_LT(keep.MorphPoint(ON_3dPoint(-3, 0, 0)).DistanceTo(ON_3dPoint(0, -3, 0)), 1e-9);
}

// Arcs: the arc length from the start and the offset in the arc's plane and
// along its normal are kept; a point beyond an open arc's ends is placed at
// the nearer end, its offset along the tangent there kept.
TEST(FlowSpaceMorph, OpenArcsKeepArcLengthAndOffsets) {
  ON_NurbsCurve a0, a1;  // radius 5 from +X to +Y; radius 10 from +X to -X, both about +Z
  ASSERT_TRUE(ON_Arc(ON_Circle(ON_Plane::World_xy, 5.0), 0.5 * ON_PI).GetNurbForm(a0));
  ASSERT_TRUE(ON_Arc(ON_Circle(ON_Plane::World_xy, 10.0), ON_PI).GetNurbForm(a1));
  CRhinoFlowSpaceMorph keep;
  ASSERT_TRUE(keep.FlowInit(&a0, false, &a1, false, true));
  // 45 degrees at radius 6, height 2: s = 5 pi / 4, so pi / 8 round the
  // radius 10 arc, 1 outside it, 2 up.
  const double b = ON_PI / 8.0;
  EXPECT_LT(keep.MorphPoint(ON_3dPoint(6 * std::cos(ON_PI / 4), 6 * std::sin(ON_PI / 4), 2))
                .DistanceTo(ON_3dPoint(11 * std::cos(b), 11 * std::sin(b), 2)),
            1e-9);
  // (-1, -4, 0) is nearer the start (5, 0, 0) (7.2 against 9.1 from (0, 5,
  // 0)): 6 inwards and 4 back along the start tangent +Y, so from (10, 0, 0)
  // to (4, -4, 0).
  EXPECT_LT(keep.MorphPoint(ON_3dPoint(-1, -4, 0)).DistanceTo(ON_3dPoint(4, -4, 0)), 1e-9);
  // Past the end (0, 5, 0): 2 beyond it along its tangent -X, so 2 along
  // the tangent at s = 5 pi / 2, pi / 4 round the radius 10 arc.
  const double e = ON_PI / 4.0;
  EXPECT_LT(keep.MorphPoint(ON_3dPoint(-2, 5, 0))
                .DistanceTo(ON_3dPoint(10 * std::cos(e) - 2 * std::sin(e), 10 * std::sin(e) + 2 * std::cos(e), 0)),
            1e-9);
}

TEST(FlowSpaceMorph, UnusableInputLeavesPointsWhereTheyAre) {
  ON_LineCurve l0(ON_3dPoint(0, 0, 0), ON_3dPoint(10, 0, 0)), dot(ON_3dPoint(1, 1, 1), ON_3dPoint(1, 1, 1));
  ON_PlaneSurface plane(ON_Plane::World_xy, ON_Interval(0, 1), ON_Interval(0, 1));
  CRhinoFlowSpaceMorph f;
  EXPECT_FALSE(f.FlowInit(&l0, false, &l0, false, true, &plane));
  EXPECT_FALSE(f.FlowInit(&l0, false, &dot, false, true));
  EXPECT_FALSE(f.FlowInit(nullptr, false, &l0, false, true));
  EXPECT_EQ(f.MorphPoint(ON_3dPoint(3, 4, 5)), ON_3dPoint(3, 4, 5));
}

// The band bent onto the smaller size: with the structure kept its control
// points move and nothing is added (the hole within 0.1 of its new radius, the
// cut ends exactly where the flow puts them); refined, it follows closer.
TEST(MorphGeometry, BandBentOntoASmallerSize) {
  BrepPtr band = Band();
  ASSERT_TRUE(band);
  const double r0 = 8.0, r1 = 23.0 / 3.0;
  const ON_NurbsCurve c0 = SizeCircle(r0, -1.05), c1 = SizeCircle(r1, -1.05, ON_PI / 23);
  CRhinoFlowSpaceMorph flow;
  ASSERT_TRUE(flow.FlowInit(&c0, false, &c1, false, true));
  flow.SetPreserveStructure(true);
  BrepPtr kept(ON_Brep::Cast(RhinoMorphGeometry(flow, *band)));
  flow.SetPreserveStructure(false);
  BrepPtr refined(ON_Brep::Cast(RhinoMorphGeometry(flow, *band)));
  ASSERT_TRUE(kept && refined);
  EXPECT_TRUE(kept->IsValid());
  EXPECT_TRUE(refined->IsValid());
  EXPECT_EQ(kept->FaceCount(), band->FaceCount());
  EXPECT_EQ(Degrees(*kept), Degrees(*band));
  EXPECT_EQ(Degrees(*refined), std::make_pair(3, 3));
  EXPECT_GT(PoleCount(*refined), PoleCount(*kept));
  const double hole = 7.95 - r0 + r1;
  for (double deg : {20.0, 60.0, 135.0, 180.0, 250.0, 340.0}) {
    EXPECT_NEAR(rfx::HoleRadiusAt(*kept, deg), hole, 0.1) << deg;
    EXPECT_NEAR(rfx::HoleRadiusAt(*refined, deg), hole, 0.03) << deg;
  }
  // The cut ends: circles of the tube's radius at +-180/23 degrees.
  for (const ON_Brep* b : {kept.get(), refined.get()}) {
    int ends = 0;
    for (int i = 0; i < b->EdgeCount(); i++) {
      if (b->Edge(i)->TrimCount() != 1) continue;
      const std::vector<ON_3dPoint> pts = rfx::Samples(*b->Edge(i));
      const double ang = rfx::AngleFromBottom(pts[pts.size() / 2]);
      EXPECT_NEAR(std::fabs(ang), 180.0 / 23.0, 1e-6);
      EXPECT_LT(rfx::CircleDeviation(pts, RingPoint(ang, 9 - r0 + r1, 0), 1.05), 1e-6);
      ends++;
    }
    EXPECT_GE(ends, 2);
  }
}

// A face closed and periodic across its profile (a periodic cubic tube
// turned a quarter round about Y, over the top of the ring), flowed onto the
// smaller size with a tolerance: every point of it lands within the
// tolerance (plus what may stray between span middles) of its image, where
// the first refinement alone strays further.
TEST(MorphGeometry, PeriodicFacesFollowTheFlowWithinTheTolerance) {
  const ON_3dPoint profile[6] = {{0, 0, 9}, {0, 0.6, 9.8}, {0, 0, 10.2}, {0, -0.7, 9.9}, {0, -0.9, 9.2}, {0, -0.4, 8.7}};
  auto* tube = new ON_NurbsCurve();
  ASSERT_TRUE(tube->CreatePeriodicUniformNurbs(3, 4, 6, profile));
  auto* rev = new ON_RevSurface();
  rev->m_curve = tube;
  rev->m_axis = ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 1, 0));
  rev->m_angle = rev->m_t = ON_Interval(0, 0.5 * ON_PI);
  ON_Surface* surface = rev;
  BrepPtr part(ON_Brep::Create(surface));
  delete surface;
  ASSERT_TRUE(part);
  const ON_NurbsCurve c0 = SizeCircle(8.0, -1.05), c1 = SizeCircle(23.0 / 3.0, -1.05, ON_PI / 23);
  CRhinoFlowSpaceMorph flow;
  ASSERT_TRUE(flow.FlowInit(&c0, false, &c1, false, true));
  flow.SetPreserveStructure(false);
  double found[2] = {0, 0};
  for (double tolerance : {0.0, 0.001}) {
    flow.SetTolerance(tolerance);
    BrepPtr bent(ON_Brep::Cast(RhinoMorphGeometry(flow, *part)));
    ASSERT_TRUE(bent);
    EXPECT_TRUE(bent->IsValid());
    const ON_BrepFace* face = part->Face(0);
    double& worst = found[tolerance > 0.0];
    for (int i = 0; i <= 30; i++)
      for (int j = 0; j <= 30; j++) {
        const ON_3dPoint image =
            flow.MorphPoint(face->PointAt(face->Domain(0).ParameterAt(i / 30.0), face->Domain(1).ParameterAt(j / 30.0)));
        ON_3dPoint on;
        ASSERT_TRUE(RhinoBrepClosestPoint(*bent, image, nullptr, nullptr, nullptr, &on));
        worst = std::max(worst, on.DistanceTo(image));
      }
  }
  EXPECT_GT(found[0], 0.002);
  EXPECT_LT(found[1], 0.0015);
}

// Seen: Neizevith on a flat band (planar sides trimmed to the band, their
// planes spanning the hole) spent seconds sectioning the bent sides, nets of
// 55 x 101 control points that all lay in the sides' own planes again. A
// trimmed face the flow keeps flat comes back as a plane (four control
// points); the faces it bends, and an untrimmed face (a surface stays
// untrimmed), stay nets; the whole follows the flow within the tolerance
// and stays a solid facing out.
TEST(MorphGeometry, TrimmedFacesKeptFlatComeBackAsPlanes) {
  const ON_NurbsCurve c0 = SizeCircle(8.0), c1 = SizeCircle(9.0);
  CRhinoFlowSpaceMorph flow;
  ASSERT_TRUE(flow.FlowInit(&c0, false, &c1, false, true));
  flow.SetPreserveStructure(false);
  flow.SetTolerance(0.001);
  // A peg over the top of the ring, across the flow's axis: a cylinder of
  // radius 1 about (0, y, 10), y from -1.2 to 1.2, its caps disks trimmed
  // from their planes (kept flat), its wall bent.
  BrepPtr peg(jtest::MakeCylinderBrep(ON_Plane(ON_3dPoint(0, -1.2, 10), ON_3dVector(0, 1, 0)), 1.0, 2.4, true));
  ASSERT_TRUE(peg);
  BrepPtr bent(ON_Brep::Cast(RhinoMorphGeometry(flow, *peg)));
  ASSERT_TRUE(bent);
  EXPECT_TRUE(bent->IsValid());
  EXPECT_EQ(bent->SolidOrientation(), 1);
  int planes = 0;
  for (int i = 0; i < bent->FaceCount(); i++) {
    const ON_BrepFace* face = bent->Face(i);
    ON_NurbsSurface ns;
    ASSERT_TRUE(face->GetNurbForm(ns));
    ON_BoundingBox box;
    face->GetTightBoundingBox(box);
    const bool cap = box.Diagonal().y < 1e-9;
    EXPECT_EQ(ns.CVCount() == 4, cap) << "face " << i << " across y " << box.m_min.y << " to " << box.m_max.y;
    if (cap) {
      planes++;
      EXPECT_NEAR(std::fabs(box.m_min.y), 1.2, 1e-9);
    }
  }
  EXPECT_EQ(planes, 2);
  // Every point of the peg (wall and caps) lands on the bent peg, within
  // the tolerance plus what may stray between the checked places.
  double worst = 0.0;
  for (int i = 0; i <= 24; i++)
    for (int j = 0; j <= 12; j++) {
      const double phi = 2 * ON_PI * i / 24;
      const double along = -1.2 + 2.4 * j / 12;
      std::vector<ON_3dPoint> points = {{std::cos(phi), along, 10 + std::sin(phi)}};
      for (double y : {-1.2, 1.2}) points.push_back({j / 12.0 * std::cos(phi), y, 10 + j / 12.0 * std::sin(phi)});
      for (const ON_3dPoint& p : points) {
        const ON_3dPoint image = flow.MorphPoint(p);
        ON_3dPoint on;
        ASSERT_TRUE(RhinoBrepClosestPoint(*bent, image, nullptr, nullptr, nullptr, &on));
        worst = std::max(worst, on.DistanceTo(image));
      }
    }
  EXPECT_LT(worst, 0.0015);
  // A block's sides y = +-1.2 are kept flat too, but each is the whole of
  // its surface: they stay nets.
  BrepPtr block(jtest::MakeBoxBrep(ON_3dPoint(-3, -1.2, 9), ON_3dPoint(3, 1.2, 11)));
  ASSERT_TRUE(block);
  BrepPtr bent_block(ON_Brep::Cast(RhinoMorphGeometry(flow, *block)));
  ASSERT_TRUE(bent_block);
  EXPECT_TRUE(bent_block->IsValid());
  for (int i = 0; i < bent_block->FaceCount(); i++) {
    ON_NurbsSurface ns;
    ASSERT_TRUE(bent_block->Face(i)->GetNurbForm(ns));
    EXPECT_GT(ns.CVCount(), 4) << "face " << i;
  }
}

class MorphObjectTest : public jtest::HostTest {};

// A point object outside the document comes back bent and is not added; a
// brep object is added with its attributes, or the document's defaults, and
// Undo takes it back; the original stays as it was.
TEST_F(MorphObjectTest, NewObjectsWithOrWithoutTheDocument) {
  const ON_NurbsCurve c0 = SizeCircle(8.0), c1 = SizeCircle(23.0 / 3.0);
  CRhinoFlowSpaceMorph flow;
  ASSERT_TRUE(flow.FlowInit(&c0, false, &c1, false, true));
  flow.SetPreserveStructure(true);

  CRhinoPointObject loose;
  loose.SetPoint(ON_3dPoint(0, 0, 23.0 / 3.0));
  const int before = (int)Live().size();
  std::unique_ptr<CRhinoObject> moved(Doc().MorphObject(&loose, flow, false, true));
  ASSERT_TRUE(moved);
  const CRhinoPointObject* mp = dynamic_cast<const CRhinoPointObject*>(moved.get());
  ASSERT_TRUE(mp);
  EXPECT_LT(mp->Point().point.DistanceTo(flow.MorphPoint(ON_3dPoint(0, 0, 23.0 / 3.0))), 1e-12);
  EXPECT_EQ((int)Live().size(), before);
  EXPECT_EQ(loose.Point().point, ON_3dPoint(0, 0, 23.0 / 3.0));

  BrepPtr band = Band();
  CRhinoObject* ring = AddNamed("RING", *band, 0);
  ASSERT_TRUE(ring);
  CRhinoObjectAttributes a = ring->Attributes();
  a.m_color = ON_Color(200, 10, 10);
  a.m_color_source = CRhinoObjectAttributes::color_from_object;
  ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(ring), a));
  ring = Named("RING");
  const ON_Geometry* ring_geometry = ring->Geometry();
  Doc().BeginUndoRecord(L"morph");
  CRhinoObject* same = Doc().MorphObject(ring, flow, true, true);
  CRhinoObject* plain = Doc().MorphObject(ring, flow, true, false);
  Doc().EndUndoRecord();
  ASSERT_TRUE(same && plain);
  EXPECT_EQ(same->Document(), &Doc());
  EXPECT_EQ(same->Attributes().m_color, ON_Color(200, 10, 10));
  EXPECT_NE(same->Id(), ring->Id());
  EXPECT_EQ(plain->Attributes().m_color_source, CRhinoObjectAttributes::color_from_layer);
  EXPECT_NE(ON_Brep::Cast(same->Geometry()), nullptr);
  EXPECT_FALSE(ring->IsDeleted());
  EXPECT_EQ(ring->Geometry(), ring_geometry);
  EXPECT_TRUE(Doc().Undo());
  EXPECT_TRUE(same->IsDeleted());
  EXPECT_TRUE(plain->IsDeleted());
  EXPECT_EQ((int)Live().size(), before + 1);

  // A text dot has nothing to bend: nothing is made.
  CRhinoObject* dot = AddNamed("DOT", ON_TextDot(ON_3dPoint(0, 0, 9), L"x"));
  EXPECT_EQ(Doc().MorphObject(dot, flow, true, true), nullptr);
}
