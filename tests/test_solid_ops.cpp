// Curves joined end to end, full turns of closed profiles as solids, and
// boolean differences of breps.
#include <cmath>
#include <memory>
#include <vector>

#include "support.h"

namespace {

using BrepPtr = std::unique_ptr<ON_Brep>;

// Owns what ON_JoinCurves appends.
struct Joined {
  // Holds the curves that ON_JoinCurves appends; the destructor deletes each one, so a Joined must
  // not be copied, or its curves would be deleted twice.
  ON_SimpleArray<ON_Curve*> curves;
  ~Joined() {
    for (int i = 0; i < curves.Count(); i++) delete curves[i];
  }
  int Count() const { return curves.Count(); }
  const ON_Curve* operator[](int i) const { return curves[i]; }
};

// Copies the input pointers into the array type that ON_JoinCurves takes and returns that call's
// result, which the tests read as the number of joined curves. Pieces closer than tol, 0.001 by
// default, may join.
int Join(const std::vector<const ON_Curve*>& in, Joined& out, double tol = 0.001) {
  ON_SimpleArray<const ON_Curve*> list;
  for (const ON_Curve* c : in) list.Append(c);
  return ON_JoinCurves(list, out.curves, tol);
}

// Points in the x = 0 plane, so a profile drawn with them can be turned about the world Z axis.
ON_3dPoint YZ(double y, double z) { return ON_3dPoint(0, y, z); }

// A tube of outer radius 2.5 and wall 0.5 from z = -3 to 0 with a 45-degree
// seat bevel at its inner top edge: the pieces in a scrambled order, one
// reversed.
struct ColletProfile {
  // The loop runs A(-2.5, 0) down the outer wall to B(-2.5, -3), across the bottom to C(-2, -3),
  // up the inner wall to E(-2, -0.25), and along the bevel to F(-2.25, 0). The top piece runs A to
  // F, against the loop's direction.
  ON_LineCurve ab{YZ(-2.5, 0), YZ(-2.5, -3)}, bc{YZ(-2.5, -3), YZ(-2, -3)}, ce{YZ(-2, -3), YZ(-2, -0.25)},
      ef{YZ(-2, -0.25), YZ(-2.25, 0)}, af{YZ(-2.5, 0), YZ(-2.25, 0)};  // F -> A reversed
  // The order here does not follow the loop, so joining must find each neighbour by its end
  // points.
  std::vector<const ON_Curve*> Pieces() const { return {&ce, &af, &ab, &ef, &bc}; }
};
// Worked by Pappus: the annulus is pi * (6.25 - 4) * 3 = 21.2058, and the bevel's triangle of area
// 0.03125 at mean radius 2 + 0.25 / 3 sweeps 0.4091, which leaves 20.7967.
constexpr double kColletVolume = 20.7967;  // annulus 2..2.5 x 3 less the bevel's ring

// The caller owns the returned surface. The profile is duplicated, so the surface holds its own
// copy and the profile passed in is not changed.
ON_RevSurface* Revolution(const ON_Curve& profile) {
  ON_RevSurface* rev = new ON_RevSurface();
  rev->m_curve = profile.DuplicateCurve();
  rev->m_axis = ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));
  return rev;
}

// ---------------------------------------------------------------- joining

TEST(JoinCurves, ScrambledPiecesOfAClosedProfileMakeOneClosedCurve) {
  ColletProfile p;
  Joined out;
  ASSERT_EQ(Join(p.Pieces(), out), 1);
  const ON_Curve& c = *out[0];
  EXPECT_TRUE(c.IsValid());
  EXPECT_TRUE(c.IsClosed());
  double length = 0;
  ASSERT_TRUE(c.GetLength(&length));
  // The piece lengths are 3, 0.5, 2.75, 0.25 * sqrt(2) and 0.25, summed in loop order.
  EXPECT_NEAR(length, 3 + 0.5 + 2.75 + 0.25 * std::sqrt(2.0) + 0.25, 1e-9);
  // The pieces are copies of the lines, not a refit.
  const ON_PolyCurve* pc = ON_PolyCurve::Cast(const_cast<ON_Curve*>(&c));
  ASSERT_NE(pc, nullptr);
  ASSERT_EQ(pc->Count(), 5);
  for (int i = 0; i < 5; i++) {
    EXPECT_NE(ON_LineCurve::Cast(pc->SegmentCurve(i)), nullptr) << i;
    // Consecutive segments must meet end to start, so any reversed piece has been flipped in the
    // copy.
    if (i > 0) { EXPECT_LT(pc->SegmentCurve(i)->PointAtStart().DistanceTo(pc->SegmentCurve(i - 1)->PointAtEnd()), 1e-12); }
  }
  // The joined copy runs F to A, but the input line keeps its own direction.
  EXPECT_EQ(p.af.PointAtStart(), YZ(-2.5, 0)) << "the input is not changed";
}

TEST(JoinCurves, ArcsStayArcs) {
  // Three quarters of a circle closed by its chord.
  const ON_3dPoint s = YZ(-2.6, 0), o = YZ(-3, -0.4), i = YZ(-2.2, -0.4);
  // The arc passes through three points of the circle centred at (0, -2.6, -0.4) with radius 0.4:
  // s at its top, o at its left, i at its right, so it spans three quarters of the circle.
  ON_ArcCurve arc(ON_Arc(s, o, i));
  ON_LineCurve chord(s, i);
  Joined out;
  ASSERT_EQ(Join({&arc, &chord}, out), 1);
  EXPECT_TRUE(out[0]->IsClosed());
  const ON_PolyCurve* pc = ON_PolyCurve::Cast(const_cast<ON_Curve*>(out[0]));
  ASSERT_TRUE(pc && pc->Count() == 2);
  int arcs = 0;
  // Exactly one segment must still be an ON_ArcCurve, which shows the arc was copied rather than
  // converted to another form.
  for (int k = 0; k < 2; k++) arcs += ON_ArcCurve::Cast(pc->SegmentCurve(k)) != nullptr;
  EXPECT_EQ(arcs, 1);
}

TEST(JoinCurves, DegenerateAndDisjointPiecesGiveZeroOrSeveralCurves) {
  const ON_3dPoint a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), far(5, 5, 0), far2(6, 5, 0);
  // near_gap starts 0.0005 from c, inside the default tolerance of 0.001 but outside 0.0001.
  ON_LineCurve ab(a, b), bc(b, c), dot(b, b), other(far, far2), near_gap(ON_3dPoint(1.0005, 1, 0), far);
  struct Case {
    const char* name;
    std::vector<const ON_Curve*> in;
    int curves;
  };
  const Case cases[] = {
      {"nothing", {}, 0},
      {"only zero-length pieces", {&dot, &dot}, 0},
      {"a null piece", {nullptr}, 0},
      {"zero-length piece inside a chain", {&ab, &dot, &bc}, 1},
      {"two apart", {&ab, &other}, 2},
      {"a gap within the tolerance", {&ab, &bc, &near_gap}, 1},
  };
  for (const Case& k : cases) {
    Joined out;
    EXPECT_EQ(Join(k.in, out), k.curves) << k.name;
    // None of these inputs form a loop, so no result may be closed.
    for (int i = 0; i < out.Count(); i++) EXPECT_FALSE(out[i]->IsClosed()) << k.name;
  }
  Joined out;
  // out is reused here, so curves from this call stay in it until the end of the test.
  EXPECT_EQ(Join({&ab, &bc, &near_gap}, out, 0.0001), 2) << "a gap beyond the tolerance";
  EXPECT_EQ(Join({&ab}, out, std::nan("")), 0);
}

// Polylines cannot move their ends: across gaps within the tolerance they
// join in their NURBS form, every joint closed (the rule both joiners share).
TEST(JoinCurves, PiecesThatCannotMoveAnEndJoinInTheirNurbsForm) {
  ON_3dPointArray p1, p2;
  for (const ON_3dPoint& p : {ON_3dPoint(0, 0, 0), ON_3dPoint(1, 0, 0), ON_3dPoint(1, 1, 0)}) p1.Append(p);
  // Each end of b lies 0.0005 from an end of a: (1, 1.0005) beside a's end and (0, 0.0005) beside
  // a's start.
  for (const ON_3dPoint& p : {ON_3dPoint(1, 1.0005, 0), ON_3dPoint(0, 1, 0), ON_3dPoint(0, 0.0005, 0)}) p2.Append(p);
  ON_PolylineCurve a(p1), b(p2);
  Joined out;
  ASSERT_EQ(Join({&a, &b}, out), 1);
  const ON_PolyCurve* pc = ON_PolyCurve::Cast(const_cast<ON_Curve*>(out[0]));
  ASSERT_TRUE(pc && pc->Count() == 2);
  EXPECT_TRUE(pc->IsValid());
  EXPECT_TRUE(pc->IsClosed());
  // The joints must coincide exactly, not just within the tolerance.
  EXPECT_EQ(pc->SegmentCurve(1)->PointAtStart(), pc->SegmentCurve(0)->PointAtEnd());
  EXPECT_EQ(pc->SegmentCurve(1)->PointAtEnd(), pc->SegmentCurve(0)->PointAtStart());
}

// ---------------------------------------------------------------- revolutions

TEST(RevolvedProfiles, AFullTurnOfAClosedProfileIsAClosedOutwardSolid) {
  CRhinoDoc doc;
  ColletProfile p;
  Joined profile;
  ASSERT_EQ(Join(p.Pieces(), profile), 1);
  // The torus-like ring of a circle too, in its rational NURBS form.
  ON_NurbsCurve circle;
  // A circle of radius 0.3 centred 1.7 from the axis, so Pappus gives a volume of 2 * pi * 1.7 *
  // pi * 0.09.
  ON_Circle(ON_Plane(YZ(-1.7, -2.2), ON_3dVector(1, 0, 0)), 0.3).GetNurbForm(circle);
  struct Case {
    const ON_Curve* profile;
    double volume;
    int faces;  // one per profile piece
  };
  const Case cases[] = {{profile[0], kColletVolume, 5}, {&circle, 2 * ON_PI * ON_PI * 1.7 * 0.09, 1}};
  for (const Case& k : cases) {
    std::unique_ptr<ON_RevSurface> rev(Revolution(*k.profile));
    ASSERT_TRUE(rev->IsValid());
    // The surface is added as a brep object, and the checks that follow are made on that brep.
    const CRhinoBrepObject* obj = doc.AddSurfaceObject(*rev);
    ASSERT_NE(obj, nullptr);
    const ON_Brep& b = *obj->Brep();
    EXPECT_TRUE(b.IsValid());
    EXPECT_TRUE(b.IsSolid());
    // A value of 1 means the solid's normals point outward.
    EXPECT_EQ(b.SolidOrientation(), 1);
    EXPECT_NEAR(b.Volume(), k.volume, 1e-3);
    EXPECT_EQ(b.FaceCount(), k.faces);
  }
  // Reversing the profile or the turn changes nothing.
  std::unique_ptr<ON_RevSurface> rev(Revolution(*profile[0]));
  rev->m_curve->Reverse();
  // The axis now points down, a second reversal on top of the reversed profile.
  rev->m_axis = ON_Line(ON_3dPoint(0, 0, 1), ON_3dPoint(0, 0, 0));
  BrepPtr b(rev->BrepForm());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->SolidOrientation(), 1);
  EXPECT_NEAR(b->Volume(), kColletVolume, 1e-3);
}

TEST(RevolvedProfiles, OpenProfilesPartTurnsAndInvalidRevolutions) {
  ON_LineCurve wall(YZ(-2, 0), YZ(-2, -3));
  std::unique_ptr<ON_RevSurface> tube(Revolution(wall));
  BrepPtr b(tube->BrepForm());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->FaceCount(), 1);
  // An open profile sweeps only a tube wall with no caps, so the brep has one face and is not a
  // solid.
  EXPECT_FALSE(b->IsSolid());

  ColletProfile p;
  Joined profile;
  ASSERT_EQ(Join(p.Pieces(), profile), 1);
  std::unique_ptr<ON_RevSurface> half(Revolution(*profile[0]));
  half->m_angle = ON_Interval(0, ON_PI);
  BrepPtr h(half->BrepForm());
  ASSERT_TRUE(h);
  EXPECT_EQ(h->FaceCount(), 1) << "a part turn is the one face of its NURBS form";

  std::unique_ptr<ON_RevSurface> bad(Revolution(*profile[0]));
  // An axis of zero length gives no direction to turn about.
  bad->m_axis = ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 0));
  EXPECT_FALSE(bad->IsValid());
  ON_RevSurface empty;
  EXPECT_FALSE(empty.IsValid());
  // All three points coincide, so the arc has no extent.
  ON_ArcCurve point_arc(ON_Arc(YZ(1, 1), YZ(1, 1), YZ(1, 1)));
  std::unique_ptr<ON_RevSurface> degenerate(Revolution(point_arc));
  EXPECT_FALSE(degenerate->IsValid());
}

// ---------------------------------------------------------------- boolean difference

struct Differences {
  // The results are owned and deleted here. index gives, for each result, the position of its
  // source brep in the first list.
  ON_SimpleArray<ON_Brep*> out;
  ON_SimpleArray<int> index;
  bool performed = false;
  ~Differences() {
    for (int i = 0; i < out.Count(); i++) delete out[i];
  }
  // The operands are read-only, and RhinoBooleanDifference writes its results into out and index.
  bool Run(std::vector<const ON_Brep*> a, std::vector<const ON_Brep*> b, double tol = 0.001) {
    ON_SimpleArray<const ON_Brep*> s0, s1;
    for (const ON_Brep* x : a) s0.Append(x);
    for (const ON_Brep* x : b) s1.Append(x);
    return RhinoBooleanDifference(s0, s1, tol, &performed, out, index);
  }
};

TEST(BooleanDifference, EachFirstBrepLosesWhatTheCuttersHold) {
  BrepPtr bar(jtest::MakeBoxBrep({0, 0, 0}, {10, 2, 2}));
  BrepPtr block(jtest::MakeBoxBrep({20, 0, 0}, {22, 2, 2}));
  BrepPtr inside(jtest::MakeBoxBrep({4.5, 0.5, 0.5}, {5.5, 1.5, 1.5}));
  // A slab through the middle of the bar, and a drill through the block.
  BrepPtr slab(jtest::MakeBoxBrep({4, -1, -1}, {6, 3, 3}));
  ON_Plane drill_base(ON_3dPoint(21, 1, -1), ON_3dVector(0, 0, 1));
  BrepPtr drill(jtest::MakeCylinderBrep(drill_base, 0.5, 4, true));
  // Measured before the operation, so the check at the end shows the bar was not changed.
  const double bar_volume = bar->Volume();

  Differences d;
  // Worked: the slab takes x 4..6 out of the 40-unit bar, leaving two 16-unit pieces. The drill,
  // of radius 0.5, passes through the block's height of 2. The inside box lies wholly within the
  // slab.
  ASSERT_TRUE(d.Run({bar.get(), block.get(), inside.get()}, {slab.get(), drill.get()}));
  EXPECT_TRUE(d.performed);
  // The bar falls into two solids, the block keeps its drilled hole, the
  // small box inside the slab is gone.
  ASSERT_EQ(d.out.Count(), 3);
  std::vector<double> volumes(3, 0.0);
  for (int i = 0; i < 3; i++) {
    EXPECT_TRUE(d.out[i]->IsSolid()) << i;
    EXPECT_TRUE(d.out[i]->IsValid()) << i;
    // Volumes are summed by source, so the two pieces of the bar add up under index 0.
    volumes[d.index[i]] += d.out[i]->Volume();
  }
  EXPECT_EQ(d.index[0], 0);
  EXPECT_EQ(d.index[1], 0);
  EXPECT_EQ(d.index[2], 1);
  EXPECT_NEAR(volumes[0], 8 * 4, 1e-6);
  EXPECT_NEAR(volumes[1], 8 - ON_PI * 0.25 * 2, 1e-6);
  // The operands are as they were.
  EXPECT_NEAR(bar->Volume(), bar_volume, 1e-9);
  EXPECT_EQ(bar->FaceCount(), 6);
  EXPECT_EQ(slab->FaceCount(), 6);
}

TEST(BooleanDifference, NothingLeftOrNothingToWorkOnGivesFalse) {
  BrepPtr inside(jtest::MakeBoxBrep({1, 1, 1}, {2, 2, 2}));
  BrepPtr big(jtest::MakeBoxBrep({0, 0, 0}, {3, 3, 3}));
  BrepPtr apart(jtest::MakeBoxBrep({10, 0, 0}, {11, 1, 1}));
  {
    Differences d;
    // The cutter holds the whole box, so no brep remains; the call returns false even though
    // performed is set.
    EXPECT_FALSE(d.Run({inside.get()}, {big.get()}));
    EXPECT_TRUE(d.performed) << "the engine ran; nothing was left";
    EXPECT_EQ(d.out.Count(), 0);
  }
  {
    Differences d;
    ASSERT_TRUE(d.Run({apart.get()}, {big.get()})) << "an untouched brep comes back whole";
    ASSERT_EQ(d.out.Count(), 1);
    EXPECT_NEAR(d.out[0]->Volume(), 1, 1e-9);
  }
  Differences d;
  // Each of these cases is rejected: an empty list, a null brep, or a NaN tolerance.
  EXPECT_FALSE(d.Run({}, {big.get()}));
  EXPECT_FALSE(d.Run({inside.get()}, {}));
  EXPECT_FALSE(d.Run({nullptr}, {big.get()}));
  EXPECT_FALSE(d.Run({inside.get()}, {big.get()}, std::nan("")));
  EXPECT_FALSE(d.performed);
  EXPECT_EQ(d.out.Count(), 0);
}

}  // namespace
