// Curve centre marks and flattening (Drianoril, Nufiabround), average curves
// of a surface and of several curves (Vichitroux, Stiskukux), measurement
// dots (Kebicheim, Brezounound, Kleitrux) and heights copied from a
// reference curve (Biavutrais), run as scripts on small fixtures.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grip_fixtures.h"
#include "kit/curves/structure_fit.h"
#include "rational_fixtures.h"
#include "support.h"

namespace {

std::string U(const wchar_t* w) { return ON_wString(w).ToUtf8(); }

// A NURBS curve through the given control points: degree `degree`, clamped
// knots 0, ..., 0, 1, 2, ..., n - degree, ... (the layer's layout).
ON_NurbsCurve Clamped(const std::vector<ON_3dPoint>& cvs, int degree) {
  const int n = (int)cvs.size();
  ON_NurbsCurve c(3, false, degree + 1, n);
  for (int i = 0; i < n; i++) c.SetCV(i, cvs[i]);
  for (int k = 0; k < c.KnotCount(); k++) c.SetKnot(k, std::min(std::max(k - degree + 1, 0), n - degree));
  return c;
}

// How far a curve strays from the circle of radius r about the frame's
// origin in its xy plane: over 360 samples, the largest |distance across
// the axis - r| and the largest distance from the plane.
struct Stray {
  double radial = 0, off_plane = 0;
};
Stray StrayFromCircle(const ON_Curve& c, const ON_Plane& frame, double r) {
  Stray out;
  const ON_Interval d = c.Domain();
  for (int k = 0; k < 360; k++) {
    const ON_3dVector v = c.PointAt(d.ParameterAt(k / 360.0)) - frame.origin;
    const double h = v * frame.zaxis;
    out.radial = std::max(out.radial, std::fabs((v - h * frame.zaxis).Length() - r));
    out.off_plane = std::max(out.off_plane, std::fabs(h));
  }
  return out;
}

class CurveMarksTest : public jtest::HostTest {
 protected:
  bool Contains(const std::string& text) const { return Output().find(text) != std::string::npos; }
  std::vector<const CRhinoTextDot*> Dots() const {
    std::vector<const CRhinoTextDot*> out;
    for (CRhinoObject* o : Live())
      if (auto* d = dynamic_cast<const CRhinoTextDot*>(o)) out.push_back(d);
    return out;
  }
  std::vector<const ON_Curve*> UnnamedCurves() const {
    std::vector<const ON_Curve*> out;
    for (CRhinoObject* o : Live())
      if (auto* c = dynamic_cast<const CRhinoCurveObject*>(o))
        if (o->Attributes().m_name.IsEmpty()) out.push_back(c->Curve());
    return out;
  }
  int Points() const {
    int n = 0;
    for (CRhinoObject* o : Live()) n += dynamic_cast<const CRhinoPointObject*>(o) != nullptr;
    return n;
  }
  const ON_NurbsCurve* NurbsOf(const char* name) const {
    const auto* c = dynamic_cast<const CRhinoCurveObject*>(Named(name));
    return c ? ON_NurbsCurve::Cast(c->Curve()) : nullptr;
  }
};

// ---------------------------------------------------------------- the layer's line-plane intersection

TEST(LinePlaneIntersection, MeetsOnTheInfiniteLineAndNeverWhenParallel) {
  const ON_Plane z2(ON_3dPoint(0, 0, 2), ON_3dVector(0, 0, 1));
  double t = -1.0;
  // (2 - (-5)) / 10 = 0.7 of the way from (0,0,-5) to (0,0,5).
  ASSERT_TRUE(ON_Intersect(ON_Line({0, 0, -5}, {0, 0, 5}), z2, &t));
  EXPECT_NEAR(t, 0.7, 1e-15);
  EXPECT_LT(ON_Line({0, 0, -5}, {0, 0, 5}).PointAt(t).DistanceTo({0, 0, 2}), 1e-14);
  // Past the segment's end: 2 / 0.5 = 4.
  ASSERT_TRUE(ON_Intersect(ON_Line({1, 1, 0}, {1, 1, 0.5}), z2, &t));
  EXPECT_NEAR(t, 4.0, 1e-15);
  t = 9.0;
  EXPECT_FALSE(ON_Intersect(ON_Line({0, 0, 1}, {5, 3, 1}), z2, &t));  // in a parallel plane
  EXPECT_FALSE(ON_Intersect(ON_Line({0, 0, 2}, {5, 3, 2}), z2, &t));  // in the plane
  EXPECT_FALSE(ON_Intersect(ON_Line({0, 0, 0}, {0, 0, 0}), z2, &t));  // no direction
  EXPECT_EQ(t, 9.0);
}

// ---------------------------------------------------------------- measurement dots

TEST_F(CurveMarksTest, KnotDotsAndLinesOfAClampedCubic) {
  AddNamed("C4", Clamped({{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}}, 3));
  ASSERT_EQ(Run({"Brezounound", "pick C4"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Contains("Curve degree = 3:\n")) << Output();
  const char* lines[] = {"Knot number0 = 0.000000\n", "Knot number1 = 0.000000\n", "Knot number2 = 0.000000\n",
                         "Knot number3 = 1.000000\n", "Knot number4 = 1.000000\n", "Knot number5 = 1.000000\n"};
  for (const char* l : lines) EXPECT_TRUE(Contains(l)) << l;
  EXPECT_EQ(Points(), 6);
  const auto dots = Dots();
  ASSERT_EQ(dots.size(), 6u);
  for (size_t i = 0; i < dots.size(); i++) {
    const bool start = i < 3;
    EXPECT_EQ(U(dots[i]->TextString()), start ? "0" : "1");
    EXPECT_EQ(dots[i]->Point(), start ? ON_3dPoint(0, 0, 0) : ON_3dPoint(4, 0, 0));
    EXPECT_EQ(dots[i]->Attributes().m_layer_index, Doc().m_layer_table.CurrentLayerIndex());
  }
}

TEST_F(CurveMarksTest, LengthDotsCutToSixCharactersAtEachStart) {
  AddLine("L100", {0, 0, 0}, {100, 0, 0});
  AddLine("THIRD", {0, 5, 0}, {1.0 / 3.0, 5, 0});
  AddLine("L12", {0, 9, 1}, {0, 9, 1 + 12.3456789});
  ASSERT_EQ(Run({"Kleitrux", "pick L100 THIRD L12", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const auto dots = Dots();
  ASSERT_EQ(dots.size(), 3u);
  // "%g": 100, 0.333333 -> 0.3333, 12.3457 -> 12.345.
  const struct { const char* text; ON_3dPoint at; } want[] = {
      {"100", {0, 0, 0}}, {"0.3333", {0, 5, 0}}, {"12.345", {0, 9, 1}}};
  for (size_t i = 0; i < 3; i++) {
    SCOPED_TRACE(want[i].text);
    EXPECT_EQ(U(dots[i]->TextString()), want[i].text);
    EXPECT_LT(dots[i]->Point().DistanceTo(want[i].at), 1e-12);
  }
}

TEST_F(CurveMarksTest, DistanceDotsAboveAReferenceWithTheLargestSelected) {
  AddPlane("REF", ON_Plane::World_xy, {-6, 12}, {-6, 6});
  AddLine("HIGH", {0, 0, 2}, {10, 0, 2});
  AddCircle("RING", {0, 0, 2}, 4);
  AddLine("FLAT", {0, 1, 0}, {10, 1, 0});

  // An open curve: n + 1 = 5 dots at x = 0, 2.5, 5, 7.5, 10, each 2 above.
  ASSERT_EQ(Run({"Kebicheim", "pick HIGH", "pick REF", "4"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  auto dots = Dots();
  ASSERT_EQ(dots.size(), 5u);
  for (size_t i = 0; i < 5; i++) {
    EXPECT_EQ(U(dots[i]->TextString()), "2.000000");
    EXPECT_LT(dots[i]->Point().DistanceTo({2.5 * i, 0, 2}), 1e-9);
    EXPECT_EQ(dots[i]->IsSelected() != 0, i == 0) << "the first of equal largest distances";
  }
  EXPECT_FALSE(Named("REF")->IsSelected());

  // A closed curve: its end is its start, n = 4 dots.
  ASSERT_EQ(Run({"SelNone", "Kebicheim", "pick RING", "pick REF", "4"}), 0) << Output();
  EXPECT_EQ(Dots().size(), 5u + 4u);

  // On the reference: every dot 0, none selected.
  ASSERT_EQ(Run({"SelNone", "Kebicheim", "pick FLAT", "pick REF", "2"}), 0) << Output();
  dots = Dots();
  ASSERT_EQ(dots.size(), 12u);
  for (size_t i = 9; i < 12; i++) {
    EXPECT_EQ(U(dots[i]->TextString()), "0.000000");
    EXPECT_FALSE(dots[i]->IsSelected());
  }

  // Escape at the count: cancel, nothing added.
  ASSERT_EQ(Run({"SelNone", "Kebicheim => cancel", "pick HIGH", "pick REF", "Esc"}), 0) << Output();
  EXPECT_EQ(Dots().size(), 12u);
}

// ---------------------------------------------------------------- centres and flattening

TEST_F(CurveMarksTest, CentreMarksOfOpenClosedAndStraightCurves) {
  // An open planar arc-like cubic in z = 1.
  AddNamed("ARC", Clamped({{0, 0, 1}, {2, 3, 1}, {5, 3, 1}, {7, 0, 1}}, 3));
  AddCircle("RING", {3, 4, 0}, 2);
  AddLine("LINE", {0, 0, 0}, {10, 0, 0});
  AddLine("AFTER", {0, 5, 0}, {0, 9, 3});

  size_t before = Live().size();
  ASSERT_EQ(Run({"Drianoril", "pick ARC", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  // 101 sample points, two lines to the centre, the normal line, the centre.
  EXPECT_EQ(Live().size(), before + 105);
  const auto curves = UnnamedCurves();
  ASSERT_EQ(curves.size(), 3u);
  // The centre: the mean of the 101 sample points added (on the curve, in
  // z = 1); the normal line is 2 long along Z.
  const ON_Curve* arc = dynamic_cast<const CRhinoCurveObject*>(Named("ARC"))->Curve();
  ON_3dVector sum(0, 0, 0);
  int samples = 0;
  for (CRhinoObject* o : Live())
    if (auto* p = dynamic_cast<const CRhinoPointObject*>(o)) {
      if (samples == 101) break;  // the centre itself comes last
      double t = 0;
      ASSERT_TRUE(arc->GetClosestPoint(p->Point().point, &t));
      EXPECT_LT(arc->PointAt(t).DistanceTo(p->Point().point), 1e-6);
      sum = sum + ON_3dVector(p->Point().point);
      samples++;
    }
  ASSERT_EQ(samples, 101);
  const ON_3dPoint mean(sum.x / 101, sum.y / 101, sum.z / 101);
  const ON_Curve* normal = curves[2];
  const ON_3dPoint centre = normal->PointAt(normal->Domain().Mid());
  EXPECT_LT(centre.DistanceTo(mean), 1e-12);
  EXPECT_NEAR(normal->PointAtStart().DistanceTo(normal->PointAtEnd()), 2.0, 1e-12);
  EXPECT_NEAR(std::fabs(normal->PointAtStart().z - normal->PointAtEnd().z), 2.0, 1e-9);
  EXPECT_LT(curves[0]->PointAtStart().DistanceTo({0, 0, 1}), 1e-12);
  EXPECT_LT(curves[1]->PointAtStart().DistanceTo({7, 0, 1}), 1e-12);
  EXPECT_LT(curves[0]->PointAtEnd().DistanceTo(centre), 1e-12);

  // A closed circle: one line from the seam, the normal line, the centre.
  before = Live().size();
  ASSERT_EQ(Run({"SelNone", "Drianoril", "pick RING", "Enter"}), 0) << Output();
  EXPECT_EQ(Live().size(), before + 3);
  const CRhinoPointObject* last = dynamic_cast<const CRhinoPointObject*>(Live().back());
  ASSERT_TRUE(last);
  EXPECT_LT(last->Point().point.DistanceTo({3, 4, 0}), 1e-3);

  // A straight line: its sample points and lines, then cancel; the curve
  // picked after it gets nothing.
  before = Live().size();
  ASSERT_EQ(Run({"SelNone", "Drianoril => cancel", "pick LINE AFTER", "Enter"}), 0) << Output();
  EXPECT_EQ(Live().size(), before + 103);
  for (const ON_Curve* c : UnnamedCurves()) EXPECT_NE(c->PointAtStart(), ON_3dPoint(0, 5, 0));
}

TEST_F(CurveMarksTest, FlattenedCopiesKeepKnotsAndLieInTheMeanPlane) {
  AddNamed("FLAT", Clamped({{0, 0, 2}, {2, 3, 2}, {5, 3, 2}, {7, 0, 2}, {9, -1, 2}}, 3));
  AddNamed("BENT", Clamped({{0, 0, 0}, {10, 0, 0}, {10, 10, 1}, {0, 10, 0}, {0, 0, 0}}, 1));
  AddCircle("RING", {0, 0, 0}, 5);
  AddLine("LINE", {0, 0, 0}, {10, 0, 0});

  ASSERT_EQ(Run({"Nufiabround", "pick FLAT BENT RING", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const auto copies = UnnamedCurves();
  ASSERT_EQ(copies.size(), 3u);
  const char* names[] = {"FLAT", "BENT", "RING"};
  for (int k = 0; k < 3; k++) {
    SCOPED_TRACE(names[k]);
    const ON_NurbsCurve* original = NurbsOf(names[k]);
    const ON_NurbsCurve* copy = ON_NurbsCurve::Cast(copies[k]);
    ASSERT_TRUE(original && copy);
    ASSERT_EQ(copy->CVCount(), original->CVCount());
    ASSERT_EQ(copy->KnotCount(), original->KnotCount());
    for (int i = 0; i < copy->KnotCount(); i++) EXPECT_EQ(copy->Knot(i), original->Knot(i));
    // Every control point in one plane, with the original's weight.
    ON_3dPoint a, b, c;
    copy->GetCV(0, a), copy->GetCV(1, b), copy->GetCV(2, c);
    const ON_Plane plane(a, b, c);
    for (int i = 0; i < copy->CVCount(); i++) {
      EXPECT_NEAR(copy->Weight(i), original->Weight(i), 1e-15) << i;
      ON_3dPoint p;
      copy->GetCV(i, p);
      EXPECT_LT(std::fabs(plane.DistanceTo(p)), 1e-9) << i;
    }
  }
  // A flat curve comes back as it was, the circle too.
  for (int i = 0; i < 5; i++) {
    ON_3dPoint p, q;
    NurbsOf("FLAT")->GetCV(i, p);
    ON_NurbsCurve::Cast(copies[0])->GetCV(i, q);
    EXPECT_LT(p.DistanceTo(q), 1e-9);
  }
  for (int i = 0; i < 9; i++) {
    ON_3dPoint p, q;
    NurbsOf("RING")->GetCV(i, p);
    ON_NurbsCurve::Cast(copies[2])->GetCV(i, q);
    EXPECT_LT(p.DistanceTo(q), 1e-9);
  }
  // The bent polyline's centre lies on its plane: the mean of 100 samples.
  ASSERT_EQ(Run({"SelNone", "Nufiabround => cancel", "pick LINE", "Enter"}), 0) << Output();
  EXPECT_EQ(UnnamedCurves().size(), 3u);
}

// ---------------------------------------------------------------- average curves

TEST_F(CurveMarksTest, IsoAverageOfAFlatNetRunsThroughItsMiddle) {
  gfx::AddSurface(Doc(), "P4", gfx::P4());
  // Along V at u = 0, 0.1, ..., 1: control point j is (3u, j, 0); the mean
  // of 3u over the eleven stations is 1.5.
  ASSERT_EQ(Run({"Vichitroux", "pick P4", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  // Direction U: along U at v stations, (i, 3v, 0) -> (i, 1.5, 0).
  ASSERT_EQ(Run({"SelNone", "Vichitroux", "pick P4", "Direction", "Enter"}), 0) << Output();
  const auto curves = UnnamedCurves();
  ASSERT_EQ(curves.size(), 2u);
  for (int k = 0; k < 2; k++) {
    const ON_NurbsCurve* c = ON_NurbsCurve::Cast(curves[k]);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->CVCount(), 4);
    for (int j = 0; j < 4; j++) {
      ON_3dPoint p;
      c->GetCV(j, p);
      const ON_3dPoint want = k == 0 ? ON_3dPoint(1.5, j, 0) : ON_3dPoint(j, 1.5, 0);
      EXPECT_LT(p.DistanceTo(want), 1e-12) << k << " " << j;
    }
  }
  EXPECT_FALSE(Named("P4")->IsSelected());
}

TEST_F(CurveMarksTest, IsoAverageOfASurfaceClosedAcrossTakesTenStations) {
  const ON_NurbsSurface per = gfx::Per();  // periodic in u over [0, 4]
  gfx::AddSurface(Doc(), "PER", per);
  ASSERT_EQ(Run({"Vichitroux", "pick PER", "Enter"}), 0) << Output();
  const auto curves = UnnamedCurves();
  ASSERT_EQ(curves.size(), 1u);
  const ON_NurbsCurve* c = ON_NurbsCurve::Cast(curves[0]);
  ASSERT_TRUE(c);
  // The mean of the iso curves along V at u = 0, 0.4, ..., 3.6 (u = 4 is
  // the seam again and is not taken twice).
  for (int j = 0; j < c->CVCount(); j++) {
    ON_3dVector sum(0, 0, 0);
    for (int i = 0; i < 10; i++) {
      std::unique_ptr<ON_Curve> iso(per.IsoCurve(1, 0.4 * i));
      ON_NurbsCurve n;
      ASSERT_TRUE(iso && iso->GetNurbForm(n, 0.0));
      ON_3dPoint p;
      n.GetCV(j, p);
      sum = sum + ON_3dVector(p);
    }
    ON_3dPoint p;
    c->GetCV(j, p);
    EXPECT_LT(p.DistanceTo(ON_3dPoint(sum.x / 10, sum.y / 10, sum.z / 10)), 1e-12) << j;
  }
}

TEST_F(CurveMarksTest, CentrePassCurveOfOpposedLinesAndItsOptionRule) {
  AddLine("A", {0, 0, 0}, {10, 0, 0});
  AddLine("B", {10, 2, 0}, {0, 2, 0});
  AddCircle("RING", {0, 0, 0}, 5);

  // Two-point lines with degree 3: the count becomes 4 before the first
  // build; B runs against A and is reversed first.
  ASSERT_EQ(Run({"Stiskukux", "pick A B", "Enter", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  auto curves = UnnamedCurves();
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_LT(curves[0]->PointAtStart().DistanceTo({0, 1, 0}), 1e-9);
  EXPECT_LT(curves[0]->PointAtEnd().DistanceTo({10, 1, 0}), 1e-9);
  EXPECT_LT(curves[0]->PointAt(curves[0]->Domain().Mid()).DistanceTo({5, 1, 0}), 1e-9);
  EXPECT_TRUE(Contains("PointCount=4")) << Output();

  // Degree 5 while PointCount is 4: PointCount 6.
  ASSERT_EQ(Run({"SelNone", "Stiskukux", "pick A B", "Enter", "Degree", "5", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains("PointCount=6")) << Output();
  curves = UnnamedCurves();
  ASSERT_EQ(curves.size(), 2u);
  const ON_NurbsCurve* c = ON_NurbsCurve::Cast(curves[1]);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Degree(), 5);
  EXPECT_EQ(c->CVCount(), 6);

  // Open and closed together: the message, failure, nothing added.
  ASSERT_EQ(Run({"SelNone", "Stiskukux => failure", "pick A RING", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains("All curves must be open or must be closed.")) << Output();
  EXPECT_EQ(UnnamedCurves().size(), 2u);
}

// ---------------------------------------------------------------- heights from a reference

TEST_F(CurveMarksTest, HeightsFromAReferenceReplaceTheCurveInItsPlace) {
  CRhinoObject* target =
      AddNamed("T", Clamped({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}}, 3), 2);
  AddNamed("R", Clamped({{4, 5, 0}, {3, 5, 0.5}, {2, 5, 1}, {1, 5, 1.5}, {0, 5, 2}}, 3));
  const ON_UUID id = target->Attributes().m_uuid;
  const int layer = target->Attributes().m_layer_index;

  // T starts nearer R's end (sqrt 29 against sqrt 41): T is reversed, then
  // takes R's heights point by point.
  ASSERT_EQ(Run({"Biavutrais", "pick T", "pick R"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const ON_NurbsCurve* t = NurbsOf("T");
  ASSERT_TRUE(t);
  EXPECT_TRUE(Named("T")->Attributes().m_uuid == id);
  EXPECT_EQ(Named("T")->Attributes().m_layer_index, layer);
  const ON_3dPoint want[] = {{4, 0, 0}, {3, 1, 0.5}, {2, 0, 1}, {1, 1, 1.5}, {0, 0, 2}};
  ASSERT_EQ(t->CVCount(), 5);
  for (int i = 0; i < 5; i++) {
    ON_3dPoint p;
    t->GetCV(i, p);
    EXPECT_LT(p.DistanceTo(want[i]), 1e-12) << i;
  }

  // Five control points against nine: rebuilt to nine of R9's degree first.
  AddNamed("T5", Clamped({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}}, 3));
  std::vector<ON_3dPoint> nine;
  for (int i = 0; i < 9; i++) nine.push_back({0.5 * i, 7, 0.25 * i});
  AddNamed("R9", Clamped(nine, 2));
  ASSERT_EQ(Run({"SelNone", "Biavutrais", "pick T5", "pick R9"}), 0) << Output();
  const ON_NurbsCurve* t5 = NurbsOf("T5");
  ASSERT_TRUE(t5);
  EXPECT_EQ(t5->CVCount(), 9);
  EXPECT_EQ(t5->Degree(), 2);
  for (int i = 0; i < 9; i++) {
    ON_3dPoint p;
    t5->GetCV(i, p);
    EXPECT_NEAR(p.z, 0.25 * i, 1e-12) << i;
    EXPECT_LT(std::fabs(p.y - 0.5), 1.0) << "the plan stays T5's (y in [0, 1]), not R9's y = 7";
  }
  EXPECT_LT(t5->PointAtStart().DistanceTo({0, 0, 0}), 1e-9);
  EXPECT_LT(t5->PointAtEnd().DistanceTo({4, 0, 2}), 1e-9);
}

// Seen: a circle r 5, then a closed 8 x 8 square, lifted onto the closed
// curve through (6 cos a, 6 sin a, 2 + sin 2a), a = 0, 60, ..., 300, came
// back open, the circle's plan running from radius 5.000 to 5.607 and the
// square's 0.38 off; a circle onto a rational circle of another count ran
// from radius 4.49 to 5.53. The rebuilt curve's points were written into a
// copy of the reference, whose knots differ. Then the square came back
// closed but 0.444 off at its corners: the rail's six control points cannot
// turn them.
TEST_F(CurveMarksTest, AClosedCurveOnAClosedReferenceOfAnotherStructureStaysClosedAndKeepsItsPlan) {
  // The rail: the host's closed Curve, periodic cubic through the six points
  // at equal knot steps from its start, so at its knot k its height is
  // 2 + sin(120 k degrees). The result takes the heights of the control
  // points of the reference (refined or not, the same curve over the same
  // domain) with its knots and weights, so its height at every parameter is
  // the reference's there.
  const std::vector<std::string> rail = {
      "Curve", "6,0,2", "3,5.196152422706632,2.866025403784439", "-3,5.196152422706632,1.133974596215561",
      "-6,0,2", "-3,-5.196152422706632,2.866025403784439", "3,-5.196152422706632,1.133974596215561", "6,0,2"};
  auto circle_off = [](const ON_3dPoint& p) { return std::fabs(std::hypot(p.x, p.y) - 5); };
  // Distance in plan from the outline of the square |x - c|, |y - c| <= 4.
  auto square_off = [](double c) {
    return [c](const ON_3dPoint& p) {
      const double dx = std::fabs(p.x - c) - 4, dy = std::fabs(p.y - c) - 4;
      if (dx <= 0 && dy <= 0) return std::min(-dx, -dy);
      return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
    };
  };
  auto corners = [](double c) {
    return std::vector<ON_3dPoint>{{c - 4, c - 4, 0}, {c + 4, c - 4, 0}, {c + 4, c + 4, 0}, {c - 4, c + 4, 0}};
  };
  const struct {
    const char* name;
    std::vector<std::string> target;
    bool on_rail;  // else onto a rational three-arc circle r 6, tilted, about (0, 0, 2)
    std::function<double(const ON_3dPoint&)> off;
    double within;                  // the plan's largest distance from the target's
    std::vector<ON_3dPoint> marks;  // points of the target the plan passes within `within` of
    bool refined;                   // the reference's own structure cannot hold the plan
  } cases[] = {
      {"circle onto the rail", {"Circle", "0,0,0", "5"}, true, circle_off, 0.02, {}, false},
      // Six control points of a smooth cubic cannot turn a square's corners
      // within 0.02: the rail is refined, its shape and heights unchanged.
      {"square onto the rail",
       {"Polyline", "4,-4,0", "4,4,0", "-4,4,0", "-4,-4,0", "4,-4,0"},
       true,
       square_off(0),
       0.02,
       corners(0),
       true},
      {"square off the rail's centre",
       {"Polyline", "0,0,0", "8,0,0", "8,8,0", "0,8,0", "0,0,0"},
       true,
       square_off(4),
       0.02,
       corners(4),
       true},
      // The three-arc structure holds a circle of any radius about its
      // centre exactly.
      {"circle onto a rational circle", {"Circle", "0,0,0", "5"}, false, circle_off, 1e-6, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_EQ(Run(c.target), 0) << Output();
    const CRhinoObject* target = Live().back();
    if (c.on_rail) {
      ASSERT_EQ(Run(rail), 0) << Output();
    } else {
      AddNamed("R", wfx::ThirdsCircle(wfx::Frame({0, 0, 2}, {0.3, -0.2, 1}), 6));
    }
    const CRhinoObject* reference = Live().back();
    ON_NurbsCurve rn;
    ASSERT_TRUE(static_cast<const CRhinoCurveObject*>(reference)->Curve()->GetNurbForm(rn));
    const std::string t = "pick #" + std::to_string(target->RuntimeSerialNumber());
    const std::string ref = "pick #" + std::to_string(reference->RuntimeSerialNumber());
    ASSERT_EQ(Run({"SelNone", "Biavutrais", t.c_str(), ref.c_str()}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    const CRhinoObject* after = Doc().LookupObject(target->Attributes().m_uuid);
    ASSERT_TRUE(after && !after->IsDeleted());
    ON_NurbsCurve out;
    ASSERT_TRUE(static_cast<const CRhinoCurveObject*>(after)->Curve()->GetNurbForm(out));
    EXPECT_TRUE(out.IsClosed());
    EXPECT_EQ(out.Degree(), rn.Degree());
    if (!c.refined) {
      EXPECT_EQ(out.IsPeriodic(), rn.IsPeriodic());
      EXPECT_TRUE(kit::SameStructure(out, rn));
    }
    const ON_Interval d = out.Domain();
    EXPECT_NEAR(d.Min(), rn.Domain().Min(), 1e-12);
    EXPECT_NEAR(d.Max(), rn.Domain().Max(), 1e-12);
    constexpr int kSamples = 20000;
    double worst = 0, height_off = 0;
    std::vector<double> nearest(c.marks.size(), 1e9);
    for (int k = 0; k < kSamples; k++) {
      const double u = d.ParameterAt((double)k / kSamples);
      const ON_3dPoint p = out.PointAt(u);
      worst = std::max(worst, c.off(p));
      height_off = std::max(height_off, std::fabs(p.z - rn.PointAt(u).z));
      for (size_t m = 0; m < c.marks.size(); m++)
        nearest[m] = std::min(nearest[m], ON_3dPoint(p.x, p.y, 0).DistanceTo(c.marks[m]));
    }
    EXPECT_LT(worst, c.within);
    EXPECT_LT(height_off, 1e-9);
    for (size_t m = 0; m < c.marks.size(); m++) EXPECT_LT(nearest[m], c.within) << m;
    if (c.on_rail) {
      for (int k = 0; k < 6; k++)
        EXPECT_NEAR(out.PointAt(d.ParameterAt(k / 6.0)).z, 2 + std::sin(2 * k * ON_PI / 3), 1e-9) << k;
    }
  }
}

// The farthest, in plan, any of the points `from` lies from the polygon
// through the points `to`.
double PlanOff(const std::vector<ON_3dPoint>& from, const std::vector<ON_3dPoint>& to) {
  double worst = 0;
  for (const ON_3dPoint& p : from) {
    double d = INFINITY;
    for (size_t i = 0; i + 1 < to.size(); i++) {
      const ON_2dVector ab(to[i + 1].x - to[i].x, to[i + 1].y - to[i].y), ap(p.x - to[i].x, p.y - to[i].y);
      const double l2 = ab.x * ab.x + ab.y * ab.y;
      const double f = l2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / l2, 0.0, 1.0) : 0.0;
      d = std::min(d, std::hypot(ap.x - f * ab.x, ap.y - f * ab.y));
    }
    worst = std::max(worst, d);
  }
  return worst;
}

std::vector<ON_3dPoint> Samples(const ON_Curve& c, int n, const std::function<double(double)>& at = nullptr) {
  std::vector<ON_3dPoint> out;
  for (int i = 0; i <= n; i++) {
    const double s = (double)i / n;
    out.push_back(c.PointAt(at ? at(s) : c.Domain().ParameterAt(s)));
  }
  return out;
}

// Seen: curve-with-a-hump-between-samples.brep (a cubic whose weights 1, 50,
// 2500, 125000 run its parameter fast through its hump) onto
// reference-of-another-structure.brep (a quadratic of two spans) came back
// as the unrefined fit, its plan 0.109 off (aim 0.02), without a word, after
// 62.5 s: the fit was judged from 24 points a span. And a circle onto
// rail-with-weights.brep (a periodic rational cubic) came back closed with a
// 26-degree corner at its seam. The plans, measured both ways by dense
// sampling, are within the aim, or a line says how far off, as measured (a
// zig-zag of forty corners); a closed smooth curve stays smooth at its seam;
// heights are the reference's.
TEST_F(CurveMarksTest, AFitOntoAnotherStructureHoldsItsPlanEverywhereOrSaysHowFarOff) {
  // The hump's own polynomial parameter s: t = s / (50 (1 - s) + s).
  auto even = [](double s) { return s / (50 * (1 - s) + s); };
  const struct {
    const char* name;
    const char* target;  // a fixture, else the circle of centre (cx, cy) and radius r, else (r 0) a zig-zag
    double cx, cy, r;
    const char* reference;
    bool reached;  // else a line says how far off
  } cases[] = {
      {"fast hump onto a quadratic", "curve-with-a-hump-between-samples.brep", 0, 0, 0,
       "reference-of-another-structure.brep", true},
      {"circle onto the weighted rail", nullptr, 0, 0, 5, "rail-with-weights.brep", true},
      {"circle off the weighted rail's centre", nullptr, 0.7, -0.4, 4.5, "rail-with-weights.brep", true},
      // Forty corners 0.25 apart: the refinements cannot turn them all.
      {"zig-zag onto a quadratic", nullptr, 0, 0, 0, "reference-of-another-structure.brep", false},
      // Seen: the saw's plan came back up to 0.025, 0.037 and 0.060 off (each
      // said), where an earlier refinement fitted all three within 0.0193.
      {"saw onto a tilted rational circle", "saw-of-twelve-teeth.brep", 0, 0, 0, "tilted-rational-circle.brep",
       true},
      {"saw onto a quadratic", "saw-of-twelve-teeth.brep", 0, 0, 0, "reference-of-another-structure.brep", true},
      {"saw onto the weighted rail", "saw-of-twelve-teeth.brep", 0, 0, 0, "rail-with-weights.brep", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.target) {
      ASSERT_TRUE(ImportNamed(c.target, "T"));
    } else if (c.r > 0) {
      AddNamed("T", ON_ArcCurve(ON_Circle(ON_Plane(ON_3dPoint(c.cx, c.cy, 0), ON_3dVector(0, 0, 1)), c.r)));
    } else {
      ON_Polyline zig;
      for (int i = 0; i <= 40; i++) zig.Append(ON_3dPoint(0.25 * i, i % 2, 0));
      AddNamed("T", ON_PolylineCurve(zig));
    }
    ASSERT_TRUE(ImportNamed(c.reference, "R"));
    ON_NurbsCurve before, rn;
    ASSERT_TRUE(static_cast<const CRhinoCurveObject*>(Named("T"))->Curve()->GetNurbForm(before));
    ASSERT_TRUE(static_cast<const CRhinoCurveObject*>(Named("R"))->Curve()->GetNurbForm(rn));
    ASSERT_EQ(Run({"SelNone", "Biavutrais", "pick T", "pick R"}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    const ON_NurbsCurve* out = NurbsOf("T");
    ASSERT_TRUE(out);
    // Points 0.004 apart at most against polygons of 5000 sides: within 0.003.
    // A polyline is its own polygon.
    const bool hump = c.target && std::strstr(c.target, "hump");
    std::vector<ON_3dPoint> target = hump ? Samples(before, 5000, even) : Samples(before, 5000);
    if (before.Degree() == 1) {
      target.assign((size_t)before.CVCount(), ON_3dPoint());
      for (int i = 0; i < before.CVCount(); i++) before.GetCV(i, target[(size_t)i]);
    }
    const std::vector<ON_3dPoint> result = Samples(*out, 5000);
    const double off = std::max(PlanOff(Samples(*out, 4000), target),
                                PlanOff(hump ? Samples(before, 4000, even) : Samples(before, 4000), result));
    const size_t said = Output().find("The rebuilt curve's plan lies up to ");
    if (c.reached) {
      EXPECT_LT(off, 0.02 + 0.003) << Output();
      EXPECT_EQ(said, std::string::npos) << Output();
    } else {
      ASSERT_NE(said, std::string::npos) << Output();
      EXPECT_NEAR(std::stod(Output().substr(said + 36)), off, 0.003) << Output();
      EXPECT_TRUE(Contains("(aim 0.02).\n")) << Output();
    }
    // Heights: the reference's at the same parameter (its domain kept).
    double height_off = 0;
    for (int k = 0; k <= 2000; k++) {
      const double u = out->Domain().ParameterAt(k / 2000.0);
      height_off = std::max(height_off, std::fabs(out->PointAt(u).z - rn.PointAt(u).z));
    }
    EXPECT_LT(height_off, 1e-9);
    if (!c.target && c.r > 0) {
      EXPECT_TRUE(out->IsClosed());
      const ON_3dVector a = out->TangentAt(out->Domain()[0]), b = out->TangentAt(out->Domain()[1]);
      EXPECT_LT(std::acos(std::min(1.0, a * b)), 1e-6) << "a corner at the seam";
    }
  }
}

// ---------------------------------------------------------------- rational curves

TEST_F(CurveMarksTest, RationalCirclesComeBackAsThemselvesFlattenedOrGivenTheirOwnHeights) {
  // Seen: a circle flattened onto its own plane, or given its own heights,
  // came back 5.000 to 5.303 from its centre (a 120-degree-arc circle of
  // radius 4: 4.000 to 5.000): the control points were written with weight 1.
  const ON_Plane flat = wfx::Frame({1, 2, 0}, {0, 0, 1}), tilted = wfx::Frame({3, -2, 5}, {0.3, -0.5, 0.8});
  const struct {
    const char* name;
    ON_Plane frame;
    double r;
    bool exact;  // the Circle command's curve, else the three-arc rational B-spline
  } cases[] = {
      {"exact circle", ON_Plane::World_xy, 5, true},
      {"rational B-spline circle", flat, 5, false},
      {"tilted rational B-spline circle", tilted, 4, false},
      {"tilted exact circle", tilted, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.exact) {
      AddNamed("C", ON_ArcCurve(ON_Circle(c.frame, c.r)));
    } else {
      AddNamed("C", wfx::ThirdsCircle(c.frame, c.r));
    }
    ASSERT_EQ(Run({"Nufiabround", "pick C", "Enter"}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    const auto copies = UnnamedCurves();
    ASSERT_EQ(copies.size(), 1u);
    Stray s = StrayFromCircle(*copies[0], c.frame, c.r);
    EXPECT_LT(s.radial, 1e-9);
    EXPECT_LT(s.off_plane, 1e-9);

    // Seen: the curve picked as its own reference was refused with a line.
    // It is replaced by an unchanged copy, with success, with its id and
    // attributes (its name).
    const ON_UUID id = Named("C")->Attributes().m_uuid;
    const size_t count = Live().size();
    ON_NurbsCurve form;
    ASSERT_TRUE(static_cast<const CRhinoCurveObject*>(Named("C"))->Curve()->GetNurbForm(form));
    Host().ClearOutput();
    ASSERT_EQ(Run({"SelNone", "Biavutrais", "pick C", "pick C"}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_FALSE(Contains("Nothing was changed")) << Output();
    const auto* obj = dynamic_cast<const CRhinoCurveObject*>(Named("C"));
    ASSERT_TRUE(obj && obj->Curve());
    EXPECT_TRUE(obj->Attributes().m_uuid == id);
    EXPECT_EQ(Live().size(), count);
    ON_NurbsCurve copy;
    ASSERT_TRUE(obj->Curve()->GetNurbForm(copy));
    ASSERT_TRUE(kit::SameStructure(copy, form));
    for (int i = 0; i < form.CVCount(); i++) {
      ON_4dPoint a, b;
      form.GetCV(i, a);
      copy.GetCV(i, b);
      EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) << i;
    }
    s = StrayFromCircle(*obj->Curve(), c.frame, c.r);
    EXPECT_LT(s.radial, 1e-9);
    EXPECT_LT(s.off_plane, 1e-9);
  }
}

TEST_F(CurveMarksTest, AFlatRationalCircleTakesTheHeightsOfATiltedOneAndKeepsItsPlan) {
  // Seen: the plan of a flat circle given the heights of a tilted circle of
  // the same structure came back bent off the circle.
  // T: radius 4 about (1, 2, 0) in z = 0. R: T turned 30 degrees about the
  // x direction and lifted to (1, 2, 3); R's control point i lies at height
  // 3 + (y_i - 2) sin 30. Both start at (5, 2, *): no reversal. The result
  // has T's plan and weights, so every point of it satisfies
  // (x - 1)^2 + (y - 2)^2 = 16 and z = 3 + (y - 2) / 2 (an affine rule of the
  // control points holds on the curve when the weights are shared).
  const double c30 = std::cos(ON_PI / 6), s30 = 0.5;
  AddNamed("T", wfx::ThirdsCircle(wfx::Frame({1, 2, 0}, {0, 0, 1}), 4));
  AddNamed("R", wfx::ThirdsCircle(ON_Plane(ON_3dPoint(1, 2, 3), ON_3dVector(1, 0, 0), ON_3dVector(0, c30, s30)), 4));
  ASSERT_EQ(Run({"Biavutrais", "pick T", "pick R"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const auto* obj = dynamic_cast<const CRhinoCurveObject*>(Named("T"));
  ASSERT_TRUE(obj && obj->Curve());
  const ON_Curve& t = *obj->Curve();
  double plan = 0, height = 0;
  for (int k = 0; k < 360; k++) {
    const ON_3dPoint p = t.PointAt(t.Domain().ParameterAt(k / 360.0));
    plan = std::max(plan, std::fabs(std::hypot(p.x - 1, p.y - 2) - 4));
    height = std::max(height, std::fabs(p.z - (3 + (p.y - 2) * s30)));
  }
  EXPECT_LT(plan, 1e-9);
  EXPECT_LT(height, 1e-9);
}

TEST_F(CurveMarksTest, IsoAverageOfARationalCylinderIsItsMiddleCircle) {
  // Seen: in U on a cylinder of radius 3, the averaged circle lay 3.000 to
  // 3.750 from the axis: the averaged points were written with weight 1.
  // The circles round the axis at eleven stations of the height 0 .. 6
  // average to the circle of radius 3 at height 3.
  const ON_Plane tilted = wfx::Frame({2, -1, 4}, {0.2, -0.4, 0.9}), upright = wfx::Frame({1, 2, 0}, {0, 0, 1});
  const struct {
    const char* name;
    ON_Plane frame;
    bool exact;  // the engine's cylinder, else the three-arc rational B-spline tube
  } cases[] = {
      {"exact cylinder, tilted", tilted, true},
      {"rational B-spline cylinder", upright, false},
      {"tilted rational B-spline cylinder", tilted, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.exact) {
      AddCylinder("CYL", c.frame, 3, 6);
    } else {
      gfx::AddSurface(Doc(), "CYL", wfx::ThirdsCylinder(c.frame, 3, 6));
    }
    ASSERT_EQ(Run({"Vichitroux", "pick CYL", "Direction", "Enter"}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    const auto curves = UnnamedCurves();
    ASSERT_EQ(curves.size(), 1u);
    ON_Plane middle = c.frame;
    middle.origin = c.frame.origin + 3.0 * c.frame.zaxis;
    const Stray s = StrayFromCircle(*curves[0], middle, 3);
    EXPECT_LT(s.radial, 1e-9);
    EXPECT_LT(s.off_plane, 1e-9);
  }
}

// ---------------------------------------------------------------- texts, help and bad input

TEST_F(CurveMarksTest, JapanesePromptsAndTheHelpKeyAtTheFirstPrompt) {
  const struct { const char* command; const char* page; const char* japanese; } cases[] = {
      {"Drianoril", "HALVIK_QD/HALVIK_QD_Tools.htm", "中心点を探す曲線を選択。コマンドヘルプは'H'キー。"},
      {"Nufiabround", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", "フラットにする曲線を選択。コマンドヘルプは'H'キー。"},
      {"Vichitroux", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", "サーフェスを選択。コマンドヘルプは'H'キー。"},
      {"Stiskukux", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm",
       "センターパス曲線を合成するための複数の曲線を選択。コマンドヘルプは'H'キー。"},
      {"Kebicheim", "KESP_Tools/KESP_Tools.htm", "曲線を選択。コマンドヘルプは'H'キー。"},
      {"Brezounound", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm",
       "ノット情報等を表示する曲線を選択。コマンドヘルプは'H'キー。"},
      {"Kleitrux", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", "長さを表示する線を選択。コマンドヘルプは'H'キー。"},
      {"Biavutrais", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm",
       "ワールド軸におけるＺ値をコピーする曲線を選択。コマンドヘルプは'H'キー。"},
  };
  ASSERT_EQ(Run({"Language 1041"}), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Host().ClearOutput();
    Host().Launcher().m_launched.clear();
    ASSERT_EQ(Run({(std::string(c.command) + " => failure").c_str(), "H", "Esc"}), 0) << Output();
    EXPECT_EQ(jtest::CountOf(Output(), c.japanese), 2) << Output();
    ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
    const std::string anchor = std::string("/Japanese/Help/") + c.page + "#" + c.command + "_command";
    const std::string& launched = Host().Launcher().m_launched[0];
    ASSERT_GE(launched.size(), anchor.size());
    EXPECT_EQ(launched.substr(launched.size() - anchor.size()), anchor);
  }
  // The later prompts and the printed lines in Japanese too.
  AddNamed("C4", Clamped({{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}}, 3));
  AddLine("A", {0, 0, 0}, {10, 0, 0});
  AddCircle("RING", {0, 0, 0}, 5);
  AddPlane("REF");
  Host().ClearOutput();
  ASSERT_EQ(Run({"Brezounound", "pick C4", "Stiskukux => failure", "pick A RING", "Enter", "SelNone",
                 "Kebicheim => cancel", "pick A", "pick REF", "Esc", "SelNone", "Biavutrais => cancel", "pick A",
                 "Esc", "Vichitroux", "pick REF", "Enter"}),
            0)
      << Output();
  for (const char* text : {"曲線の次数 degree = 3:\n", "ノット番号5 = 1.000000\n", "曲線はすべて開いているか閉じていなければなりません。",
                           "リファレンスとなるサーフェス、またはポリサーフェスを選択", "サンプリングするポイント数",
                           "リファレンス曲線を選択", "ＵＶ方向を確認"})
    EXPECT_TRUE(Contains(text)) << text;
}

TEST_F(CurveMarksTest, BadPicksChangeNothing) {
  AddLine("A", {0, 0, 0}, {10, 0, 0});
  const size_t before = Live().size();
  for (const char* command : {"Kleitrux", "Brezounound", "Nufiabround", "Biavutrais"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(Run({command, "pick MISSING", "Esc"}), -1);
    EXPECT_EQ(Live().size(), before);
  }
  // A plane is no curve: the reference stays unchanged and nothing is added.
  AddPlane("P");
  ASSERT_EQ(Run({"SelNone", "Biavutrais => failure", "pick P", "Esc"}), 0) << Output();
  EXPECT_EQ(Live().size(), before + 1);
}

}  // namespace


