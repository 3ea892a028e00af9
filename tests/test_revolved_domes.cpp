// Domes, caps and cones revolved along closed curves, driven as a user does:
// Stousur, Cheskobrur, Skipoleir, Gistotriam and Piaploux (domes to a typed
// or dragged height), Putrainim and Paplailt (flat caps), Tiagiagruth and
// Viapiatril (cones to picked points); and the layer calls under them.
// Fixture: the circle r = 5 at the origin in the plane z = 0, counter-
// clockwise seen from +Z (mean normal +Z).
#include <cmath>
#include <memory>

#include "kit/sweeps/centroid_revolve.h"
#include "rhino_brep_borders.h"
#include "support.h"

using jtest::HostTest;

namespace {

ON_BoundingBox Box(const ON_Brep& b) {
  ON_BoundingBox box;
  b.GetTightBoundingBox(box);
  return box;
}

void ExpectBox(const ON_BoundingBox& box, const ON_3dPoint& min, const ON_3dPoint& max, double tol) {
  EXPECT_LT(box.m_min.DistanceTo(min), tol) << box.m_min.x << "," << box.m_min.y << "," << box.m_min.z;
  EXPECT_LT(box.m_max.DistanceTo(max), tol) << box.m_max.x << "," << box.m_max.y << "," << box.m_max.z;
}

double Distance(const ON_Brep& b, const ON_3dPoint& p) {
  ON_COMPONENT_INDEX ci;
  double s = 0, t = 0;
  ON_3dPoint q;
  if (!RhinoBrepClosestPoint(b, p, &ci, &s, &t, &q)) return 1e9;
  return p.DistanceTo(q);
}

// The open box [0,10]^3 without its top face, five planar faces joined.
std::unique_ptr<ON_Brep> OpenBox() {
  const ON_3dPoint p[8] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0},
                           {0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10}};
  const int quads[5][4] = {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  std::vector<std::unique_ptr<ON_Brep>> faces;
  ON_SimpleArray<const ON_Brep*> in;
  for (const auto& q : quads) {
    faces.emplace_back(RhinoCreate1FaceBrepFromPoints(p[q[0]], p[q[1]], p[q[2]], &p[q[3]]));
    in.Append(faces.back().get());
  }
  ON_SimpleArray<ON_Brep*> out;
  if (!RhinoJoinBreps(in, out, 1e-6) || out.Count() != 1) return nullptr;
  return std::unique_ptr<ON_Brep>(out[0]);
}

// A smooth closed cubic of 6 control points (3 of them the wrapped first
// three) around the origin in z = 0, counter-clockwise.
ON_NurbsCurve ClosedCubic() {
  ON_3dPoint pts[3];
  for (int i = 0; i < 3; i++) pts[i] = ON_3dPoint(8 * cos(2 * ON_PI * i / 3), 8 * sin(2 * ON_PI * i / 3), 0);
  ON_NurbsCurve nc;
  nc.CreatePeriodicUniformNurbs(3, 4, 3, pts, 1.0);
  return nc;
}

// ------------------------------------------------------------------ layer

TEST(RevolveLayer, NakedEdgesOfAnOpenBoxAreItsOpening) {
  std::unique_ptr<ON_Brep> box = OpenBox();
  ASSERT_NE(box, nullptr);
  ON_SimpleArray<ON_Curve*> joined;
  ASSERT_TRUE(RhinoJoinNakedEdges(*box, 0.0, joined));
  ASSERT_EQ(joined.Count(), 1);
  std::unique_ptr<ON_Curve> rim(joined[0]);
  EXPECT_TRUE(rim->IsClosed());
  double length = 0;
  rim->GetLength(&length);
  EXPECT_NEAR(length, 40.0, 1e-9);  // the four edges of the opening, 4 x 10
  ON_BoundingBox b;
  rim->GetTightBoundingBox(b);
  ExpectBox(b, {0, 0, 10}, {10, 10, 10}, 1e-9);
  // A closed box has no naked edge.
  std::unique_ptr<ON_Brep> closed(jtest::MakeBoxBrep({0, 0, 0}, {1, 1, 1}));
  ON_SimpleArray<ON_Curve*> none;
  EXPECT_FALSE(RhinoJoinNakedEdges(*closed, 0.0, none));
  EXPECT_EQ(none.Count(), 0);
}

TEST(RevolveLayer, MergeFacesJoinsCoplanarNeighboursOnly) {
  ON_3dPoint c(0, 1, 0), d(1, 1, 0);
  std::unique_ptr<ON_Brep> a(RhinoCreate1FaceBrepFromPoints({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, &c));
  std::unique_ptr<ON_Brep> b(RhinoCreate1FaceBrepFromPoints({1, 0, 0}, {2, 0, 0}, {2, 1, 0}, &d));
  ON_SimpleArray<const ON_Brep*> in;
  in.Append(a.get());
  in.Append(b.get());
  ON_SimpleArray<ON_Brep*> out;
  ASSERT_TRUE(RhinoJoinBreps(in, out, 1e-6));
  ASSERT_EQ(out.Count(), 1);
  std::unique_ptr<ON_Brep> two(out[0]);
  ASSERT_EQ(two->FaceCount(), 2);
  EXPECT_TRUE(ON_BrepMergeFaces(*two));
  EXPECT_EQ(two->FaceCount(), 1);
  EXPECT_TRUE(two->IsValid());
  EXPECT_NEAR(two->Area(), 2.0, 1e-9);  // 2 x 1
  // A box has no coplanar neighbours: unchanged, false.
  std::unique_ptr<ON_Brep> box(jtest::MakeBoxBrep({0, 0, 0}, {1, 1, 1}));
  EXPECT_FALSE(ON_BrepMergeFaces(*box));
  EXPECT_EQ(box->FaceCount(), 6);
  EXPECT_TRUE(box->IsSolid());
}

TEST(RevolveLayer, SquareRailAndLineToAnApexGiveThePyramid) {
  const ON_3dPoint sq[5] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
  ON_NurbsCurve rail;
  ASSERT_TRUE(rail.CreateClampedUniformNurbs(3, 2, 5, sq, 1.0));
  const ON_LineCurve profile(ON_3dPoint(0, 0, 0), ON_3dPoint(5, 5, 10));
  std::unique_ptr<ON_NurbsSurface> s(
      RhinoRailRevolve(&profile, &rail, ON_Line(ON_3dPoint(5, 5, 0), ON_3dPoint(5, 5, 10)), false));
  ASSERT_NE(s, nullptr);
  std::unique_ptr<ON_Brep> b(s->BrepForm());
  ASSERT_NE(b, nullptr);
  // Four triangles of base 10 and slant height sqrt(5^2 + 10^2): 4 x 5 x sqrt(125).
  EXPECT_NEAR(b->Area(), 20.0 * std::sqrt(125.0), 1e-6);
  EXPECT_LT(Distance(*b, {5, 5, 10}), 1e-9);
  EXPECT_LT(Distance(*b, {2.5, 2.5, 5}), 1e-9);  // half-way up the corner line
}

// The fan from a centre folds unless every ray from it meets the curve once.
TEST(RevolveLayer, FanFoldsUnlessEveryRayFromTheCentreMeetsTheCurveOnce) {
  const ON_Xform tilt = ON_Xform::TranslationTransformation(3, -2, 5) *
                        ON_Xform::RotationTransformation(0.61, ON_3dVector(1, 2, 0.5), ON_3dPoint(0, 0, 0));
  auto polyline = [&](std::initializer_list<ON_3dPoint> pts) {
    ON_3dPointArray a;
    for (const ON_3dPoint& p : pts) a.Append(tilt * p);
    return ON_PolylineCurve(a);
  };
  const ON_PolylineCurve ell = polyline({{0, 0, 0}, {6, 0, 0}, {6, 2, 0}, {2, 2, 0}, {2, 5, 0}, {0, 5, 0}, {0, 0, 0}});
  const ON_PolylineCurve twice = polyline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}, {4, 0, 0},
                                           {4, 4, 0}, {0, 4, 0}, {0, 0, 0}});
  const ON_Plane tilted(tilt * ON_3dPoint(0, 0, 0), tilt * ON_3dPoint(1, 0, 0), tilt * ON_3dPoint(0, 1, 0));
  ON_ArcCurve circle(ON_Circle(tilted, 5));
  ON_ArcCurve backwards(circle);
  backwards.Reverse();
  // The smooth closed cubic on the L's corners: seen from (0.7, 2.9) it
  // turns back 0.0445 across the rays near the inner corner (2000 samples a
  // span), between its span ends (one sample a span sees nothing).
  ON_3dPoint corners[6] = {{0, 0, 0}, {6, 0, 0}, {6, 2, 0}, {2, 2, 0}, {2, 5, 0}, {0, 5, 0}};
  for (ON_3dPoint& p : corners) p = tilt * p;
  ON_NurbsCurve smooth_ell;
  ASSERT_TRUE(smooth_ell.CreatePeriodicUniformNurbs(3, 4, 6, corners, 1.0));
  const ON_3dVector n = tilt * ON_3dPoint(0, 0, 1) - tilt * ON_3dPoint(0, 0, 0);
  struct Case {
    const char* name;
    const ON_Curve* curve;
    ON_3dPoint centre;  // in the untilted plane
    ON_3dVector normal;
    bool folds;
  } cases[] = {
      {"L about (2.45, 1.95)", &ell, {2.45, 1.95, 0}, n, true},  // the notch turns back
      {"L about (1, 1)", &ell, {1, 1, 0}, n, false},             // inside [0,2]^2: every ray once
      {"L seen from below", &ell, {1, 1, 0}, -n, false},
      {"L about a point outside it", &ell, {4, 4, 0}, n, true},  // no turn at all
      {"circle", &circle, {0, 0, 0}, n, false},
      {"circle backwards", &backwards, {0, 0, 0}, n, false},
      {"circle about a point on it", &circle, {5, 0, 0}, n, true},
      {"square twice round", &twice, {2, 2, 0}, n, true},
      {"smooth L about (0.7, 2.9)", &smooth_ell, {0.7, 2.9, 0}, n, true},
      {"no axis", &ell, {1, 1, 0}, ON_3dVector::ZeroVector, false},  // nothing to tell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kit::FanFolds(*c.curve, tilt * c.centre, c.normal, 0.001), c.folds);
  }
}

// ------------------------------------------------------------------ domes

class DomeTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    AddCircle("circle", {0, 0, 0}, 5);
  }
  bool Has(const std::string& what) const { return Output().find(what) != std::string::npos; }
  const ON_Brep* OneAdded() const {
    const std::vector<const ON_Brep*> added = AddedBreps();
    EXPECT_EQ(added.size(), 1u);
    if (added.size() != 1) return nullptr;
    EXPECT_TRUE(added[0]->IsValid());
    EXPECT_EQ(added[0]->FaceCount(), 1);
    return added[0];
  }
  // The control points of the added surface across the profile (its second
  // direction).
  int ProfileCount(const ON_Brep& b) const {
    ON_NurbsSurface ns;
    if (!b.m_F[0]->GetNurbForm(ns)) return -1;
    return ns.CVCount(1);
  }
};

TEST_F(DomeTest, StousurRaisesTheDomeToTheTypedHeight) {
  struct Case {
    const char* height;
    double z0, z1;
  } cases[] = {{"3", 0, 3}, {"-3", -3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    ASSERT_EQ(Run({"SelNone", "Stousur", "pick circle", "Enter", c.height}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    const ON_Brep* b = OneAdded();
    ASSERT_NE(b, nullptr);
    ExpectBox(Box(*b), {-5, -5, c.z0}, {5, 5, c.z1}, 1e-3);
    EXPECT_LT(Distance(*b, {0, 0, c.z0 + c.z1}), 1e-6);  // the top T = C + d n
    EXPECT_LT(Distance(*b, {5, 0, 0}), 1e-6);            // the circle on its boundary
    EXPECT_LT(Distance(*b, {0, -5, 0}), 1e-6);
    DeleteAdded();
  }
  // A typed 0: the flat surface in z = 0, the disc of area pi 25 = 78.54.
  ASSERT_EQ(Run({"SelNone", "Stousur", "pick circle", "Enter", "0"}), 0) << Output();
  const ON_Brep* flat = OneAdded();
  ASSERT_NE(flat, nullptr);
  ExpectBox(Box(*flat), {-5, -5, 0}, {5, 5, 0}, 1e-3);
  EXPECT_NEAR(flat->Area(), ON_PI * 25, 0.05);
}

TEST_F(DomeTest, StousurGivesEveryCurveTheDraggedHeight) {
  AddCircle("east", {20, 0, 0}, 5);
  AddCircle("north", {0, 20, 0}, 3);
  ASSERT_EQ(Run({"Stousur", "pick circle", "pick east", "pick north", "Enter", "cursor 0,0,2", "0,0,2"}), 0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const std::vector<const ON_Brep*> added = AddedBreps();
  ASSERT_EQ(added.size(), 3u);
  ExpectBox(Box(*added[0]), {-5, -5, 0}, {5, 5, 2}, 1e-3);
  ExpectBox(Box(*added[1]), {15, -5, 0}, {25, 5, 2}, 1e-3);
  ExpectBox(Box(*added[2]), {-3, 17, 0}, {3, 23, 2}, 1e-3);
  // Cancelled at the height prompt: nothing, and the further curves are not
  // built with the height kept from the earlier run.
  DeleteAdded();
  ASSERT_EQ(Run({"Stousur", "pick east", "pick circle", "Enter", "Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::nothing);
  EXPECT_TRUE(AddedBreps().empty());
  // A click before any preview frame adds nothing for the first curve: the
  // surface added is the one the user saw.
  ASSERT_EQ(Run({"SelNone", "Stousur", "pick circle", "Enter", "0,0,2"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(AddedBreps().empty());
}

TEST_F(DomeTest, SkipoleirHemisphereAndNothingAtTheCentre) {
  ASSERT_EQ(Run({"Skipoleir", "pick circle", "Enter", "5"}), 0) << Output();
  const ON_Brep* b = OneAdded();
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(b->Area(), 2 * ON_PI * 25, 0.1);  // the hemisphere: 2 pi r^2 = 157.08
  EXPECT_LT(Distance(*b, {0, 0, 5}), 1e-6);
  ExpectBox(Box(*b), {-5, -5, 0}, {5, 5, 5}, 1e-3);
  DeleteAdded();
  // A typed 0: the arc's three points are collinear, nothing is added.
  ASSERT_EQ(Run({"SelNone", "Skipoleir", "pick circle", "Enter", "0"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(AddedBreps().empty());
  // The cursor exactly at C draws nothing, and a click there adds nothing.
  ASSERT_EQ(Run({"SelNone", "Skipoleir", "pick circle", "Enter", "cursor 0,0,0", "0,0,0"}), 0) << Output();
  ASSERT_FALSE(Frames().empty());
  EXPECT_TRUE(Frames().back().records.empty());
  EXPECT_TRUE(AddedBreps().empty());
}

TEST_F(DomeTest, SkipoleirHoverPreviewsTheDomeWithItsLabel) {
  ON_Viewport& vp = RhinoApp().ActiveView()->ActiveViewport().VP();
  vp.SetCameraFrame(ON_3dVector(1, 0, 0), ON_3dVector(0, 1, 0));
  vp.SetTarget(ON_3dPoint(0, 0, 0));
  vp.SetScale(10.0);
  vp.SetScreenPort(800, 600);
  const size_t objects = Live().size();
  ASSERT_EQ(Run({"Skipoleir", "pick circle", "Enter", "cursor 0,0,4", "Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::nothing);
  EXPECT_EQ(Live().size(), objects);
  ASSERT_FALSE(Frames().empty());
  int labels = 0, lines = 0, points = 0, surfaces = 0;
  for (const CRhinoDrawRecord& r : Frames().back().records) {
    switch (r.kind) {
      case CRhinoDrawRecord::String:
        labels++;
        EXPECT_EQ(ON_WideToUtf8(r.text), "movingdistance 4.000");  // "%f" of 4 cut to 20
        EXPECT_EQ(r.color, ON_Color(255, 255, 255));
        EXPECT_NEAR(r.screen.x, 345, 1e-9);  // the port's centre 400, 55 to the left
        EXPECT_NEAR(r.screen.y, 280, 1e-9);  // 300, 20 up
        break;
      case CRhinoDrawRecord::Line:
        lines++;
        EXPECT_EQ(r.color, ON_Color(255, 255, 255));
        break;
      case CRhinoDrawRecord::Point: points++; break;
      case CRhinoDrawRecord::Surface: surfaces++; break;
      default: break;
    }
  }
  EXPECT_EQ(labels, 1);
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(points, 2);
  EXPECT_EQ(surfaces, 1);
}

TEST_F(DomeTest, CheskobrurPointCountStartsAtHalfTheControlPoints) {
  const ON_NurbsCurve cubic = ClosedCubic();
  ASSERT_EQ(cubic.CVCount(), 6);
  ASSERT_TRUE(cubic.IsClosed());
  AddNamed("cubic", cubic);
  // 6 control points / 2 = 3: offered, and the S-bend's 5 points kept.
  ASSERT_EQ(Run({"Cheskobrur", "pick cubic", "2"}), 0) << Output();
  EXPECT_TRUE(Has("PointCount=3"));
  const ON_Brep* b = OneAdded();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ProfileCount(*b), 5);
  DeleteAdded();
  struct Case {
    const char* option;
    int count;
  } cases[] = {{"PointCount=4", 5}, {"PointCount=5", 5}, {"PointCount=7", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    ASSERT_EQ(Run({"SelNone", "Cheskobrur", "pick cubic", c.option, "2"}), 0) << Output();
    const ON_Brep* r = OneAdded();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ProfileCount(*r), c.count);
    DeleteAdded();
  }
}

TEST_F(DomeTest, GistotriamAndPiaplouxOnOneCurve) {
  ASSERT_EQ(Run({"Gistotriam", "pick circle", "5"}), 0) << Output();
  const ON_Brep* dome = OneAdded();
  ASSERT_NE(dome, nullptr);
  EXPECT_NEAR(dome->Area(), 2 * ON_PI * 25, 0.1);  // the hemisphere again
  DeleteAdded();
  // The peak: a cone to (0,0,4), lateral area pi r s = pi 5 sqrt(25 + 16) = 100.580.
  for (const char* option : {"", "PointCount=6"}) {
    SCOPED_TRACE(option);
    std::vector<std::string> script = {"SelNone", "Piaploux", "pick circle"};
    if (*option) script.push_back(option);
    script.push_back("4");
    ASSERT_EQ(Run(script), 0) << Output();
    const ON_Brep* peak = OneAdded();
    ASSERT_NE(peak, nullptr);
    EXPECT_NEAR(peak->Area(), ON_PI * 5 * std::sqrt(41.0), 0.05);
    EXPECT_LT(Distance(*peak, {0, 0, 4}), 1e-6);
    DeleteAdded();
  }
  // A closed curve that is not flat is refused with success.
  const ON_3dPoint bent[5] = {{0, 0, 0}, {10, 0, 2}, {10, 10, 0}, {0, 10, 2}, {0, 0, 0}};
  ON_NurbsCurve nc;
  nc.CreateClampedUniformNurbs(3, 2, 5, bent, 1.0);
  AddNamed("bent", nc);
  ASSERT_EQ(Run({"SelNone", "Piaploux", "pick bent"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Has("Error!!! Select only flat closed curve.\n"));
  EXPECT_TRUE(AddedBreps().empty());
}

TEST_F(DomeTest, JapanesePromptsAndHelpKeyOfTheDomes) {
  ASSERT_EQ(Run({"Language 1041", "Stousur", "h", "pick circle", "Enter", "1"}), 0) << Output();
  EXPECT_TRUE(Has("ベースとなる閉じた曲線またはエッジを選択。コマンドヘルプは'H'キー。"));
  EXPECT_TRUE(Has("マウスを移動してクリック、数値入力する場合は移動距離を入力してEnterキーを押してください"));
  ASSERT_FALSE(Host().Launcher().m_launched.empty());
  EXPECT_NE(Host().Launcher().m_launched.back().find("Japanese/Help/Halvik'sPlugIns/Halvik'sSolidTools.htm#Stousur_command"),
            std::string::npos);
  ASSERT_EQ(Run({"SelNone", "Cheskobrur", "pick circle", "Esc"}), 0) << Output();
  EXPECT_TRUE(Has("コントロールポイントの数"));
  // Bad input at the height prompt changes nothing.
  const size_t objects = Live().size();
  ASSERT_EQ(Run({"SelNone", "Stousur", "pick circle", "Enter", "x", "Esc"}), 0) << Output();
  EXPECT_EQ(Live().size(), objects);
}

// ------------------------------------------------------------------ caps and cones

TEST_F(DomeTest, PutrainimCapsTheClosedCurveAndRefusesTheOpenOne) {
  AddNamed("arc", ON_ArcCurve(ON_Arc(ON_3dPoint(20, 0, 0), ON_3dPoint(25, 5, 0), ON_3dPoint(30, 0, 0))));
  ASSERT_EQ(Run({"Putrainim", "pick arc", "pick circle", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(jtest::CountOf(Output(), "Curve or edge must be closed.\n"), 1);
  const ON_Brep* cap = OneAdded();
  ASSERT_NE(cap, nullptr);
  EXPECT_NEAR(cap->Area(), ON_PI * 25, 0.05);  // pi r^2
  ExpectBox(Box(*cap), {-5, -5, 0}, {5, 5, 0}, 1e-3);
  ASSERT_EQ(Run({"SelNone", "Putrainim => failure", "Esc"}), 0) << Output();
}

// The outline through the points, turned 35 degrees about (1, 2, 0.5) and
// moved by (3, -2, 5): a tilted plane off the origin.
ON_PolylineCurve TiltedOutline(std::initializer_list<ON_3dPoint> pts) {
  const ON_Xform xf = ON_Xform::TranslationTransformation(3, -2, 5) *
                      ON_Xform::RotationTransformation(35 * ON_PI / 180, ON_3dVector(1, 2, 0.5), ON_3dPoint(0, 0, 0));
  ON_3dPointArray a;
  for (const ON_3dPoint& p : pts) a.Append(xf * p);
  return ON_PolylineCurve(a);
}

// Symptom: Putrainim on a tilted L (area 18) ended with success and one flat
// surface of area 19.362, a fan from the centre folded over the notch. The
// L's centre lies near (2.45, 1.95), outside the square [0,2]^2 from which
// every point of the L can be seen.
TEST_F(DomeTest, CapsAndDomesRefuseAnOutlineThatIsNotStarShapedAboutItsCentre) {
  AddNamed("ell", TiltedOutline({{0, 0, 0}, {6, 0, 0}, {6, 2, 0}, {2, 2, 0}, {2, 5, 0}, {0, 5, 0}, {0, 0, 0}}));
  const std::vector<std::vector<std::string>> scripts = {
      {"Putrainim", "pick ell", "Enter"},  {"Paplailt", "pick ell", "Enter"},   {"Stousur", "pick ell", "Enter"},
      {"Cheskobrur", "pick ell", "Enter"}, {"Skipoleir", "pick ell", "Enter"}, {"Gistotriam", "pick ell", "Enter"},
      {"Piaploux", "pick ell"},
  };
  const char* refusal = "Error!!! The curve is not star-shaped about its centre";
  const size_t objects = Live().size();
  for (const std::vector<std::string>& script : scripts) {
    SCOPED_TRACE(script[0]);
    std::vector<std::string> run{"SelNone"};
    run.insert(run.end(), script.begin(), script.end());
    const int before = jtest::CountOf(Output(), refusal);
    ASSERT_EQ(Run(run), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_EQ(jtest::CountOf(Output(), refusal), before + 1) << Output();
    EXPECT_EQ(Live().size(), objects);  // nothing added, not even Paplailt's profile
  }
  ASSERT_EQ(Run({"Language 1041", "SelNone", "Putrainim", "pick ell", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("Error!!! 曲線が中心に対して星形ではありません。"));
  EXPECT_EQ(Live().size(), objects);
}

// The circle r 5 about the origin in z = 0 whose span from -10 to 10
// degrees is the cubic (4.924, -0.868) (4.88, -0.958) (4.973, 0.697)
// (4.924, 0.868): it turns back round the origin by 0.0040 across the rays
// (20000 samples), between two of sixteen samples of the span. The rest:
// three cubic arcs of 113.33 degrees (handles 4/3 tan(113.33 / 4) r long).
ON_NurbsCurve DentedCircle() {
  const double r = 5, a = 10 * ON_PI / 180, third = (2 * ON_PI - 2 * a) / 3, k = 4.0 / 3 * std::tan(third / 4) * r;
  std::vector<ON_3dPoint> cv = {{r * std::cos(a), -r * std::sin(a), 0}, {4.88, -0.958, 0}, {4.973, 0.697, 0}};
  for (int s = 0; s < 3; s++) {
    const double b0 = a + s * third, b1 = b0 + third;
    cv.push_back({r * std::cos(b0), r * std::sin(b0), 0});
    cv.push_back(cv.back() + ON_3dVector(-std::sin(b0), std::cos(b0), 0) * k);
    cv.push_back(ON_3dPoint(r * std::cos(b1), r * std::sin(b1), 0) - ON_3dVector(-std::sin(b1), std::cos(b1), 0) * k);
  }
  cv.push_back(cv.front());
  ON_NurbsCurve nc(3, false, 4, (int)cv.size());
  for (int i = 0; i < (int)cv.size(); i++) nc.SetCV(i, cv[i]);
  for (int i = 0; i < nc.KnotCount(); i++) nc.SetKnot(i, i / 3);  // 0,0,0, 1,1,1, ..., 4,4,4
  return nc;
}

// Symptom: Putrainim, Paplailt and Stousur capped
// circle-with-a-fold-between-samples.brep with a folded surface and no
// message, while the same points with weights 1 were refused; and a plain
// cubic dent that steps back between the fold test's samples was capped
// too. The fixture's dent is the cubic (4.924, -0.868) (3, 2) (3, -2)
// (4.924, 0.868) with weights 1, 50, 2500, 125000 (r = 50 a point: the same
// shape as with weights 1): at t = 1/3 it is at (3.641, 0.218), 3.43
// degrees, at t = 2/3 at (3.641, -0.218), -3.43 degrees, so it turns back
// 6.9 degrees (0.44 across the rays) round the centre.
TEST_F(DomeTest, CapsAndDomesRefuseAFoldBetweenTheSamplesOfTheFoldTest) {
  CRhinoObject* fold = ImportNamed("circle-with-a-fold-between-samples.brep", "fold");
  ASSERT_TRUE(fold);
  ON_NurbsCurve even;  // weights 1 on the dent, the arcs' weights divided by 125000
  ASSERT_TRUE(ON_Curve::Cast(fold->Geometry())->GetNurbForm(even));
  ASSERT_TRUE(even.IsRational());
  const double last = even.Weight(3);
  for (int i = 0; i < even.CVCount(); i++) {
    ON_3dPoint p;
    even.GetCV(i, p);
    const double w = i < 3 ? 1.0 : even.Weight(i) / last;
    even.SetCV(i, ON_4dPoint(p.x * w, p.y * w, p.z * w, w));
  }
  AddNamed("even-fold", even);
  AddNamed("dent", DentedCircle());
  const char* refusal = "Error!!! The curve is not star-shaped about its centre";
  const size_t objects = Live().size();
  for (const char* outline : {"fold", "even-fold", "dent"})
    for (const char* command : {"Putrainim", "Paplailt", "Stousur"}) {
      SCOPED_TRACE(std::string(command) + " " + outline);
      const int before = jtest::CountOf(Output(), refusal);
      // Stousur asks for the height of a curve it accepts, which this script does not give.
      EXPECT_EQ(Run({"SelNone", command, (std::string("pick ") + outline).c_str(), "Enter"}), 0) << Output();
      EXPECT_EQ(LastResult(), CRhinoCommand::success);
      EXPECT_EQ(jtest::CountOf(Output(), refusal), before + 1) << Output();
      EXPECT_EQ(Live().size(), objects);
      DeleteAdded();
    }
}

// Outlines that are not convex but that every ray from their centre meets
// once are capped as before, flat and exact (areas of the polygons):
// - the plus of two 6 x 2 bars: 12 + 12 - 4 = 20, seen whole from [-1,1]^2;
// - the star of 5 points 5 from its middle and 5 inner corners 2 from it:
//   10 triangles of area 5 x 2 x sin 36 / 2, 50 sin 36 = 29.389263.
TEST_F(DomeTest, CapsCloseAStarShapedOutlineThatIsNotConvex) {
  AddNamed("plus", TiltedOutline({{3, -1, 0}, {3, 1, 0}, {1, 1, 0}, {1, 3, 0}, {-1, 3, 0}, {-1, 1, 0}, {-3, 1, 0},
                                  {-3, -1, 0}, {-1, -1, 0}, {-1, -3, 0}, {1, -3, 0}, {1, -1, 0}, {3, -1, 0}}));
  ON_3dPointArray star;
  for (int i = 0; i <= 10; i++) {
    const double a = ON_PI / 2 + i * ON_PI / 5, r = i % 2 ? 2.0 : 5.0;
    star.Append(ON_3dPoint(r * std::cos(a), r * std::sin(a), 0));
  }
  ON_PolylineCurve star_curve(star);
  star_curve.Translate(ON_3dVector(-4, 7, 2));
  AddNamed("star", star_curve);
  struct Case {
    const char* name;
    double area;
  } outlines[] = {{"plus", 20.0}, {"star", 50 * std::sin(ON_PI / 5)}};
  const char* commands[][3] = {{"Putrainim", "Enter", ""}, {"Paplailt", "Enter", ""}, {"Stousur", "Enter", "0"}};
  for (const Case& o : outlines)
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(command[0]) + " " + o.name);
      std::vector<std::string> run{"SelNone", command[0], std::string("pick ") + o.name, command[1]};
      if (*command[2]) run.push_back(command[2]);
      ASSERT_EQ(Run(run), 0) << Output();
      EXPECT_EQ(LastResult(), CRhinoCommand::success);
      EXPECT_FALSE(Has("Error!!!"));
      const ON_Brep* cap = OneAdded();
      ASSERT_NE(cap, nullptr);
      EXPECT_NEAR(cap->Area(), o.area, 1e-4);
      // Flat: in the outline's plane.
      const ON_Curve* outline = ON_Curve::Cast(Named(o.name)->Geometry());
      ON_Plane plane;
      ASSERT_TRUE(outline->IsPlanar(&plane, 1e-9));
      const ON_Surface& srf = *cap->m_F[0]->SurfaceOf();
      const ON_Interval u = srf.Domain(0), v = srf.Domain(1);
      for (int i = 0; i <= 8; i++)
        for (int j = 0; j <= 8; j++)
          EXPECT_LT(std::fabs(plane.DistanceTo(srf.PointAt(u.ParameterAt(i / 8.0), v.ParameterAt(j / 8.0)))), 1e-9);
      DeleteAdded();
    }
}

TEST_F(DomeTest, PaplailtAddsTheProfileAndSkipsWhenItCannotBeBuilt) {
  ASSERT_EQ(Run({"Paplailt", "pick circle", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const ON_Brep* cap = OneAdded();
  ASSERT_NE(cap, nullptr);
  EXPECT_NEAR(cap->Area(), ON_PI * 25, 0.05);
  EXPECT_EQ(ProfileCount(*cap), 4);
  const std::vector<const ON_Curve*> curves = AddedCurves();
  ASSERT_EQ(curves.size(), 1u);
  const ON_NurbsCurve* profile = ON_NurbsCurve::Cast(curves[0]);
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->Degree(), 3);
  EXPECT_EQ(profile->CVCount(), 4);
  EXPECT_LT(profile->PointAtStart().DistanceTo(ON_3dPoint(5, 0, 0)), 1e-6);  // S: the circle's start
  EXPECT_LT(profile->PointAtEnd().DistanceTo(ON_3dPoint(0, 0, 0)), 1e-6);    // C
  DeleteAdded();
  // 5 control points of degree 5: the warning before the pick, nothing built.
  ASSERT_EQ(Run({"SelNone", "Paplailt", "Degree=5", "NumberOfCVPoints=5", "pick circle", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Has("Number of Control points must more than degree"));
  EXPECT_TRUE(AddedBreps().empty());
  EXPECT_TRUE(AddedCurves().empty());
  ASSERT_EQ(Run({"SelNone", "Paplailt => nothing", "Esc"}), 0) << Output();
}

TEST_F(DomeTest, TiagiagruthConeToTheFirstOfTheNearestPoints) {
  AddPoint("up", {0, 0, 10});
  AddPoint("down", {0, 0, -10});
  ASSERT_EQ(Run({"Tiagiagruth", "pick circle", "Enter", "pick up", "pick down", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const ON_Brep* cone = OneAdded();
  ASSERT_NE(cone, nullptr);
  // Equal distances from B = (0,0,0): the first picked point is the apex.
  EXPECT_NEAR(cone->Area(), ON_PI * 5 * std::sqrt(125.0), 0.05);  // pi 5 sqrt(25 + 100) = 175.620
  ExpectBox(Box(*cone), {-5, -5, 0}, {5, 5, 10}, 1e-3);
  ASSERT_EQ(Run({"SelNone", "Tiagiagruth => failure", "pick circle", "Enter", "Esc"}), 0) << Output();
}

TEST_F(DomeTest, ViapiatrilClosesAnOpenBoxWithAPyramid) {
  std::unique_ptr<ON_Brep> box = OpenBox();
  ASSERT_NE(box, nullptr);
  AddNamed("box", *box);
  AddPoint("apex", {5, 5, 20});
  ASSERT_EQ(Run({"Viapiatril", "pick box", "Enter", "pick apex", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  CRhinoObject* replaced = Named("box");  // the object keeps its attributes
  ASSERT_NE(replaced, nullptr);
  const ON_Brep* solid = ON_Brep::Cast(replaced->Geometry());
  ASSERT_NE(solid, nullptr);
  EXPECT_TRUE(solid->IsSolid());
  EXPECT_NEAR(solid->Volume(), 1000.0 + 1000.0 / 3.0, 1e-3);  // the box and the pyramid 100 x 10 / 3
  // Moved 0.1 from the apex towards B = (5,5,10): down.
  ExpectBox(Box(*solid), {0, 0, -0.1}, {10, 10, 19.9}, 1e-6);
  EXPECT_EQ(replaced->IsSelected(), 0);
  EXPECT_FALSE(Has("Error!!!"));
}

TEST_F(DomeTest, ViapiatrilRefusesExtrusionsInJapaneseOnly) {
  std::unique_ptr<ON_Brep> shape(jtest::MakeBoxBrep({0, 0, 0}, {1, 1, 1}));
  CRhinoObjectAttributes a;
  a.m_name = L"ext";
  ASSERT_NE(Doc().AddExtrusionObject(*shape, &a), nullptr);
  AddPoint("apex", {0, 0, 5});
  const ON_Geometry* before = Named("ext")->Geometry();
  ASSERT_EQ(Run({"Viapiatril", "pick ext", "Enter", "pick apex", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Has("このコマンドではベースオブジェクトに、「押し出し」は選べません。"));
  EXPECT_EQ(Named("ext")->Geometry(), before);
}

TEST_F(DomeTest, ViapiatrilSelectsAResultThatIsNotSolidAndCountsIt) {
  // The open tube r = 5, 0 <= z <= 10: two open borders of equal length, the
  // first one gets the cone and the other stays open.
  AddCylinder("tube", ON_Plane::World_xy, 5, 10, false);
  AddPoint("apex", {0, 0, 20});
  ASSERT_EQ(Run({"Viapiatril", "pick tube", "Enter", "pick apex", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  CRhinoObject* replaced = Named("tube");
  ASSERT_NE(replaced, nullptr);
  const ON_Brep* b = ON_Brep::Cast(replaced->Geometry());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->FaceCount(), 2);  // the wall and the cone
  EXPECT_FALSE(b->IsSolid());
  EXPECT_NE(replaced->IsSelected(), 0);
  EXPECT_TRUE(Has("Error!!! 1個の新規オブジェクトはソリッドではありません。チェックが必要です。\n"));
}

TEST_F(DomeTest, ViapiatrilLeavesTheObjectWhenTheConeDoesNotJoinIt) {
  // Symptom: a join that gives no single brep replaced the object by
  // nothing. Two squares apart in one brep: the cone closes the first, the
  // second stays apart, and the object is left as it was with one line.
  std::unique_ptr<ON_Brep> a(jtest::MakePlaneBrep(ON_Plane::World_xy, {0, 10}, {0, 10}));
  std::unique_ptr<ON_Brep> b(jtest::MakePlaneBrep(ON_Plane::World_xy, {30, 40}, {0, 10}));
  std::unique_ptr<ON_Brep> both(RhinoMergeBreps(*a, *b, 1e-6));
  ASSERT_NE(both, nullptr);
  AddNamed("two", *both);
  AddPoint("apex", {5, 5, 10});
  const ON_Geometry* before = Named("two")->Geometry();
  ASSERT_EQ(Run({"Viapiatril", "pick two", "Enter", "pick apex", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(Named("two")->Geometry(), before);
  EXPECT_EQ(jtest::CountOf(Output(), "it is left unchanged"), 1);
}

TEST_F(DomeTest, JapanesePromptsAndHelpKeyOfTheCapsAndCones) {
  struct Case {
    const char* command;
    const char* cancelled;  // the result of Escape at the first prompt
    const char* prompt;
  } cases[] = {
      {"Putrainim", "failure", "キャップをする閉じた曲線またはエッジを選択。コマンドヘルプは'H'キー。"},
      {"Paplailt", "nothing", "キャップをする閉じた曲線またはエッジを選択。コマンドヘルプは'H'キー。"},
      {"Tiagiagruth", "failure", "ボーダー線を選択。コマンドヘルプは'H'キー。"},
      {"Viapiatril", "failure", "ベースとなるサーフェス、またはポリサーフェスを選択。コマンドヘルプは'H'キー。"},
  };
  ASSERT_EQ(Run({"Language 1041"}), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const size_t launched = Host().Launcher().m_launched.size();
    ASSERT_EQ(Run({"SelNone", std::string(c.command) + " => " + c.cancelled, "H", "Esc"}), 0) << Output();
    EXPECT_TRUE(Has(c.prompt));
    ASSERT_EQ(Host().Launcher().m_launched.size(), launched + 1);
    EXPECT_NE(Host().Launcher().m_launched.back().find(std::string("Halvik'sSolidTools.htm#") + c.command + "_command"),
              std::string::npos);
  }
  EXPECT_TRUE(AddedBreps().empty());
  // The pull distance's English name in the Japanese interface.
  std::unique_ptr<ON_Brep> box = OpenBox();
  ASSERT_NE(box, nullptr);
  AddNamed("box", *box);
  AddPoint("apex", {5, 5, 20});
  ASSERT_EQ(Run({"SelNone", "Viapiatril", "PulleDistance=0.5", "pick box", "Enter", "pick apex", "Enter"}), 0)
      << Output();
  const ON_Brep* solid = ON_Brep::Cast(Named("box")->Geometry());
  ASSERT_NE(solid, nullptr);
  ExpectBox(Box(*solid), {0, 0, -0.5}, {10, 10, 19.5}, 1e-6);  // moved 0.5 away from the apex
}

}  // namespace
