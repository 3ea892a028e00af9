// The shared pieces of the control-point row tools: curve centres and mean
// normals, the averaged iso curve, the U/V direction picker and the plane
// and periodic queries they rely on.
#include <cmath>
#include <memory>

#include "grip_fixtures.h"
#include "kit/grips/curve_centres.h"
#include "kit/grips/uv_picker.h"
#include "row_fixtures.h"
#include "support.h"

namespace {

using jtest::HostTest;
using jtest::TestCommand;

void ExpectNear(const ON_3dPoint& got, const ON_3dPoint& want, double tol, const char* what) {
  EXPECT_LT(got.DistanceTo(want), tol) << what << ": (" << got.x << ", " << got.y << ", " << got.z << ")";
}

// ---------------------------------------------------------------- centres and normals

TEST(CurveCentres, CentroidForms) {
  const ON_NurbsCurve seg = rfx::Segment({0, 0, 0}, {10, 0, 0});
  const ON_NurbsCurve circle = rfx::CircleXY(3.0);
  struct Case {
    const ON_Curve* curve;
    kit::CentroidForm form;
    ON_3dPoint want;
    const char* what;
  } cases[] = {
      {&seg, kit::CentroidForm::HundredSample, {4.95, 0, 0}, "segment, end not sampled"},
      {&seg, kit::CentroidForm::OpenCurveRule, {5, 0, 0}, "segment, end added"},
      {&seg, kit::CentroidForm::EndInclusive, {5, 0, 0}, "segment, 101 points"},
      // fractions k/9 (eight decimals) and the start once more, over 10
      {&seg, kit::CentroidForm::NinePoint, {3.99999999, 0, 0}, "segment, nine points"},
      {&circle, kit::CentroidForm::OpenCurveRule, {0, 0, 0}, "closed: 100 samples only"},
      {&circle, kit::CentroidForm::NinePoint, {0, 0, 0}, "closed: nine points"},
  };
  for (const Case& c : cases) ExpectNear(kit::CurveSampleCentroid(*c.curve, c.form), c.want, 1e-7, c.what);
  // A closed curve never adds its end: the open-curve rule gives the plain
  // hundred-sample centre.
  ON_NurbsCurve shifted = circle;
  shifted.Transform(ON_Xform::TranslationTransformation(1, 2, 3));
  EXPECT_EQ(kit::CurveSampleCentroid(shifted, kit::CentroidForm::OpenCurveRule),
            kit::CurveSampleCentroid(shifted, kit::CentroidForm::HundredSample));
}

TEST(CurveCentres, MeanNormalFollowsTheRunningDirectionAndNeedsPlanes) {
  ON_NurbsCurve ccw = rfx::CircleXY(2.0);
  kit::MeanNormal n = kit::CurveMeanNormal(ccw);
  EXPECT_TRUE(n.made[0] && n.made[1] && n.made[2]);
  ExpectNear(ON_3dPoint(n.normal.x, n.normal.y, n.normal.z), {0, 0, 1}, 1e-12, "counter-clockwise");
  ccw.Reverse();
  n = kit::CurveMeanNormal(ccw);
  ExpectNear(ON_3dPoint(n.normal.x, n.normal.y, n.normal.z), {0, 0, -1}, 1e-12, "reversed");

  const ON_NurbsCurve line = rfx::Segment({0, 0, 0}, {10, 0, 0});
  n = kit::CurveMeanNormal(line);
  EXPECT_FALSE(n.made[0] || n.made[1] || n.made[2]);
  EXPECT_TRUE(n.normal.IsZero());
  EXPECT_FALSE(n.Usable(kit::NormalPolicy::Any));
  EXPECT_FALSE(n.Usable(kit::NormalPolicy::All));
  EXPECT_TRUE(n.Usable(kit::NormalPolicy::None));

  // An L-shaped polyline: the points of plane A (0, 1/3, 2/3) all lie on
  // its first leg, the other two planes are made.
  ON_NurbsCurve l(3, false, 2, 3);
  l.m_knot = {0, 3, 4};
  l.SetCV(0, ON_3dPoint(0, 0, 0));
  l.SetCV(1, ON_3dPoint(9, 0, 0));
  l.SetCV(2, ON_3dPoint(9, 3, 0));
  n = kit::CurveMeanNormal(l);
  EXPECT_FALSE(n.made[0]);
  EXPECT_TRUE(n.made[1] && n.made[2]);
  EXPECT_TRUE(n.Usable(kit::NormalPolicy::Any));
  EXPECT_FALSE(n.Usable(kit::NormalPolicy::All));
  ExpectNear(ON_3dPoint(n.normal.x, n.normal.y, n.normal.z), {0, 0, 1}, 1e-12, "two planes");
}

// ---------------------------------------------------------------- averaged iso curves

std::vector<ON_3dPoint> CVs(const ON_NurbsCurve& c) {
  std::vector<ON_3dPoint> out;
  for (int i = 0; i < c.CVCount(); i++) {
    ON_3dPoint p;
    c.GetCV(i, p);
    out.push_back(p);
  }
  return out;
}

TEST(AverageIsoCurve, StationsFollowTheClosedDirection) {
  const ON_NurbsSurface tube = rfx::Tube10(), p4 = gfx::P4();
  {
    const kit::IsoAverage a = kit::AverageIsoCurve(tube, true);
    EXPECT_TRUE(a.closed);
    EXPECT_EQ(a.stations, 10);
    EXPECT_EQ(a.used, 10);
    ASSERT_TRUE(a.curve);
    const std::vector<ON_3dPoint> cv = CVs(*a.curve);
    ASSERT_EQ(cv.size(), 6u);
    for (int i = 0; i < 6; i++) ExpectNear(cv[(size_t)i], {2.0 * i, 0, 0}, 1e-9, "TUBE10 V");
  }
  {
    const kit::IsoAverage a = kit::AverageIsoCurve(p4, true);
    EXPECT_FALSE(a.closed);
    EXPECT_EQ(a.stations, 11);
    ASSERT_TRUE(a.curve);
    const std::vector<ON_3dPoint> cv = CVs(*a.curve);
    ASSERT_EQ(cv.size(), 4u);
    for (int i = 0; i < 4; i++) ExpectNear(cv[(size_t)i], {double(i), 1.5, 0}, 1e-12, "P4 V");
  }
  {
    // The other variant: curves along the rows, the probe across them at
    // the middle of their own parameter.
    const kit::IsoAverage a = kit::AverageIsoCurve(p4, true, kit::IsoFamily::AlongRows, kit::ProbePlace::Middle);
    EXPECT_EQ(a.stations, 11);
    ASSERT_TRUE(a.curve);
    const std::vector<ON_3dPoint> cv = CVs(*a.curve);
    ASSERT_EQ(cv.size(), 4u);
    for (int j = 0; j < 4; j++) ExpectNear(cv[(size_t)j], {1.5, double(j), 0}, 1e-12, "P4 along V");
  }
  {
    // TUBE10 in U: the probe along U is open (11 stations); the curves run
    // round the tube and stay closed after averaging (every point averaged).
    const kit::IsoAverage a = kit::AverageIsoCurve(tube, false);
    EXPECT_FALSE(a.closed);
    EXPECT_EQ(a.stations, 11);
    ASSERT_TRUE(a.curve);
    EXPECT_TRUE(a.curve->IsClosed());
    EXPECT_NEAR(a.curve->PointAtStart().x, 5.0, 1e-9);
  }
}

TEST(AverageIsoCurve, RationalIsoCurvesAverageTheirPointsAndKeepTheirWeights) {
  // Seen: rational iso curves were summed as weighted points and written
  // with weight 1, so the mean moved with the surface's distance from the
  // world origin.
  // P4 with its second column (j = 1) weighing 2: the iso curve along U at v
  // has control point i at x = i (every point of column i has x = i) with
  // weight W(v) = 1 + N1(v), N1(v) = 3 v (1 - v)^2. Over v = 0, 0.1, ..., 1
  // the N1 values sum to 0.243 + 0.384 + 0.441 + 0.432 + 0.375 + 0.288 +
  // 0.189 + 0.096 + 0.027 = 2.475, so the mean weight is 1 + 2.475 / 11 =
  // 1.225 and control point 3 lies at x = 3 wherever the net is moved.
  for (const ON_3dVector& move : {ON_3dVector(0, 0, 0), ON_3dVector(5, -7, 2)}) {
    ON_NurbsSurface s = gfx::P4();
    s.MakeRational();
    for (int i = 0; i < 4; i++) {
      ON_3dPoint p;
      s.GetCV(i, 1, p);
      s.SetCV(i, 1, ON_4dPoint(2 * p.x, 2 * p.y, 2 * p.z, 2.0));
    }
    s.Transform(ON_Xform::TranslationTransformation(move));
    const kit::IsoAverage a = kit::AverageIsoCurve(s, true);
    ASSERT_TRUE(a.curve);
    ON_3dPoint p;
    ASSERT_TRUE(a.curve->GetCV(3, p));
    EXPECT_NEAR(a.curve->Weight(3), 1.225, 1e-12);
    EXPECT_NEAR(p.x, 3.0 + move.x, 1e-12);
    EXPECT_NEAR(p.z, move.z, 1e-12);
  }
}

// ---------------------------------------------------------------- platform pieces

TEST(RowPlatform, PlaneSurfaceExtendsToASquareAboutItsOrigin) {
  ON_PlaneSurface ps(ON_Plane(ON_3dPoint(4, 1, 2), ON_3dVector(1, 0, 0)));
  ASSERT_TRUE(ps.Extend(0, ON_Interval(-100, 100)));
  ASSERT_TRUE(ps.Extend(1, ON_Interval(-100, 100)));
  ON_NurbsSurface ns;
  ASSERT_TRUE(ps.GetNurbForm(ns));
  ON_BoundingBox box;
  ns.GetBoundingBox(box);
  ExpectNear(box.m_min, {4, -99, -98}, 1e-12, "min");
  ExpectNear(box.m_max, {4, 101, 102}, 1e-12, "max");
  // A bad interval changes nothing.
  EXPECT_FALSE(ps.Extend(0, ON_Interval(5, 1)));
  EXPECT_FALSE(ps.Extend(1, ON_Interval(0, INFINITY)));
  EXPECT_EQ(ps.Domain(0)[0], -100.0);
  EXPECT_EQ(ps.Domain(0)[1], 100.0);
}

TEST(RowPlatform, PeriodicDirectionsOfNurbsSurfaces) {
  const ON_NurbsSurface tube = rfx::Tube10(), ring = rfx::Ring(), t = rfx::Tube10T(), p4 = gfx::P4();
  EXPECT_FALSE(tube.IsPeriodic(0));
  EXPECT_TRUE(tube.IsPeriodic(1));
  EXPECT_TRUE(t.IsPeriodic(0));
  EXPECT_FALSE(t.IsPeriodic(1));
  EXPECT_TRUE(ring.IsPeriodic(0) && ring.IsPeriodic(1));
  EXPECT_FALSE(p4.IsPeriodic(0) || p4.IsPeriodic(1));
  // Closed but clamped is not periodic; a broken seam row is not either.
  ON_NurbsSurface broken = tube;
  broken.SetCV(3, 11, ON_3dPoint(6, 0, 9));
  EXPECT_TRUE(tube.IsClosed(1));
  EXPECT_FALSE(broken.IsPeriodic(1));
}

// ---------------------------------------------------------------- the picker

// A surface that gives no iso curve in the middle of either domain.
class GappySurface : public ON_NurbsSurface {
 public:
  explicit GappySurface(const ON_NurbsSurface& s) : ON_NurbsSurface(s) {}
  ON_Curve* IsoCurve(int dir, double c) const override {
    if (c == Domain(1 - dir).Mid()) return nullptr;
    return ON_NurbsSurface::IsoCurve(dir, c);
  }
};

class PickerTest : public HostTest {
 protected:
  int ArrowCount(const CRhinoDrawFrame& f, bool* all_white, bool* along_x, bool* across_x) const {
    int n = 0;
    *all_white = *along_x = *across_x = true;
    for (const CRhinoDrawRecord& r : f.records) {
      if (r.kind != CRhinoDrawRecord::Arrow) continue;
      n++;
      *all_white = *all_white && r.color == ON_Color(255, 255, 255);
      ON_3dVector v = r.vector;
      v.Unitize();
      *along_x = *along_x && std::fabs(std::fabs(v.x) - 1.0) < 1e-9;
      *across_x = *across_x && std::fabs(v.x) < 1e-9;
    }
    return n;
  }
};

TEST_F(PickerTest, ArrowsFollowTheToggleWithAFreshGetterEachTime) {
  const ON_NurbsSurface tube = rfx::Tube10();
  bool direction = true;
  CRhinoGet::result r = CRhinoGet::no_result;
  TestCommand cmd(L"PickerTest", [&](const CRhinoCommandContext&) {
    r = kit::PickDirection(kit::DirectionPicker(), &tube, &direction);
    return CRhinoCommand::success;
  });
  ASSERT_EQ(Run({"PickerTest", "cursor 1,2,3", "Direction", "cursor 1,2,3", "Direction", "cursor 1,2,3", "Enter"}),
            0)
      << Output();
  EXPECT_EQ(r, CRhinoGet::nothing);
  EXPECT_TRUE(direction) << "two flips return to V";
  // Each prompt is a new getter showing the current value.
  const std::string o = Output();
  const size_t a = o.find("( Direction=V ): Direction"), b = o.find("( Direction=U ): Direction"),
               c = o.find("( Direction=V ): Enter");
  EXPECT_TRUE(a < b && b < c && c != std::string::npos) << o;
  ASSERT_EQ(Frames().size(), 3u);
  bool white = false, along = false, across = false;
  // V: arrows run round the tube (perpendicular to X); U: along X.
  EXPECT_EQ(ArrowCount(Frames()[0], &white, &along, &across), 9);
  EXPECT_TRUE(white && across);
  EXPECT_EQ(ArrowCount(Frames()[1], &white, &along, &across), 9);
  EXPECT_TRUE(white && along);
  EXPECT_EQ(ArrowCount(Frames()[2], &white, &along, &across), 9);
  EXPECT_TRUE(across);
  // The V arrows stand on the curves at x = 0, 5 and 10.
  int at_x[3] = {0, 0, 0};
  for (const CRhinoDrawRecord& rec : Frames()[0].records)
    for (int k = 0; k < 3; k++)
      if (rec.kind == CRhinoDrawRecord::Arrow && std::fabs(rec.points[0].x - 5.0 * k) < 1e-9) at_x[k]++;
  EXPECT_EQ(at_x[0], 3);
  EXPECT_EQ(at_x[1], 3);
  EXPECT_EQ(at_x[2], 3);
  // Preview showed the arrows but not the iso curves they stand on. The
  // curves are drawn in white: V, the closed sections round the tube at
  // x = 0, 5 and 10; U, lines along the tube from x = 0 to x = 10.
  for (int f = 0; f < 2; f++) {
    SCOPED_TRACE(f == 0 ? "V" : "U");
    std::vector<const CRhinoDrawRecord*> curves;
    for (const CRhinoDrawRecord& rec : Frames()[f].records)
      if (rec.kind == CRhinoDrawRecord::Curve) curves.push_back(&rec);
    ASSERT_EQ(curves.size(), 3u);
    for (size_t k = 0; k < curves.size(); k++) {
      const std::vector<ON_3dPoint>& pts = curves[k]->points;
      ASSERT_GT(pts.size(), 2u);
      EXPECT_EQ(curves[k]->color, ON_Color(255, 255, 255));
      double x_min = 1e300, x_max = -1e300;
      for (const ON_3dPoint& p : pts) x_min = std::min(x_min, p.x), x_max = std::max(x_max, p.x);
      if (f == 0) {
        EXPECT_NEAR(x_min, 5.0 * k, 1e-9);
        EXPECT_NEAR(x_max, 5.0 * k, 1e-9);
        EXPECT_LT(pts.front().DistanceTo(pts.back()), 1e-9) << "a closed circle";
      } else {
        EXPECT_NEAR(x_min, 0.0, 1e-9);
        EXPECT_NEAR(x_max, 10.0, 1e-9);
      }
    }
  }
}

TEST_F(PickerTest, AnyOtherEndGoesOnWithTheCurrentValue) {
  const ON_NurbsSurface p4 = gfx::P4();
  struct Case {
    std::vector<std::string> answers;
    CRhinoGet::result result;
  } cases[] = {
      {{"Direction", "Esc"}, CRhinoGet::cancel},
      {{"Direction", "Enter"}, CRhinoGet::nothing},
      {{"Direction", "3,4,0"}, CRhinoGet::point},
  };
  for (const Case& c : cases) {
    bool direction = true;
    CRhinoGet::result r = CRhinoGet::no_result;
    TestCommand cmd(L"PickerEnd", [&](const CRhinoCommandContext&) {
      r = kit::PickDirection(kit::DirectionPicker(), &p4, &direction);
      return CRhinoCommand::success;
    });
    std::vector<std::string> lines = {"PickerEnd"};
    lines.insert(lines.end(), c.answers.begin(), c.answers.end());
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_EQ(r, c.result) << c.answers.back();
    EXPECT_FALSE(direction) << c.answers.back();
  }
}

TEST_F(PickerTest, AStationWithoutAnIsoCurveDrawsNothing) {
  const GappySurface s(rfx::Tube10());
  bool direction = false;
  TestCommand cmd(L"PickerGap", [&](const CRhinoCommandContext&) {
    kit::PickDirection(kit::DirectionPicker(), &s, &direction);
    return CRhinoCommand::success;
  });
  ASSERT_EQ(Run({"PickerGap", "cursor 0,0,0", "Enter"}), 0) << Output();
  ASSERT_EQ(Frames().size(), 1u);
  bool white = false, along = false, across = false;
  EXPECT_EQ(ArrowCount(Frames()[0], &white, &along, &across), 6);
}

TEST_F(PickerTest, JapaneseNamesExtraToggleAndColour) {
  const ON_NurbsSurface p4 = gfx::P4();
  bool direction = true, extra = false;
  kit::DirectionPicker picker;
  picker.prompt = {L"Confirm UV direction", L"回転方向を確認"};
  picker.japanese = kit::kMixedWidthDirection;
  picker.extra.push_back({{L"SelectAll", L"いまの方向のコントロールポイントをすべて選択"},
                          {L"No", L"いいえ"},
                          {L"Yes", L"はい"},
                          &extra});
  picker.color = ON_Color(256, 256, 256);  // full intensity: white
  TestCommand cmd(L"PickerJa", [&](const CRhinoCommandContext&) {
    kit::PickDirection(picker, &p4, &direction);
    return CRhinoCommand::success;
  });
  ASSERT_EQ(Run({"Language 1041", "PickerJa", "SelectAll", "cursor 0,0,0", "Enter"}), 0) << Output();
  EXPECT_TRUE(extra);
  EXPECT_TRUE(direction);
  EXPECT_NE(Output().find("回転方向を確認 ( UＶ方向=Ｖ方向 いまの方向のコントロールポイントをすべて選択=いいえ )"),
            std::string::npos)
      << Output();
  EXPECT_NE(Output().find("いまの方向のコントロールポイントをすべて選択=はい"), std::string::npos) << Output();
  bool white = false, along = false, across = false;
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(ArrowCount(Frames()[0], &white, &along, &across), 9);
  EXPECT_TRUE(white);
}

}  // namespace
