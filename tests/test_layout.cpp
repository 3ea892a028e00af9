// Laying stones out: the intersections the seating relies on, the circle
// layout on a surface (Gifiamerk), single-circle moves and click placement
// (Troutox, Neibreveis), re-seating on a changed surface (Peireinond) and
// moves along the circles' normals (Moudrobond), run from scripts with cursor
// positions for the previews.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kit/stones/circle_layout.h"
#include "kit/stones/circles.h"
#include "support.h"

namespace {

using jtest::HostTest;

// On a sphere of radius 10 a rim point at distance 1 from the axis lies
// sqrt(100 - 1) above the centre: the seated girdle sits that high.
const double kSeatedHeight = std::sqrt(99.0);  // 9.949874...

// Reference colours for the draw records: in these tests the value texts, spacing rings and arrows
// are expected white and the profile curves red.
const ON_Color kWhite(255, 255, 255);
const ON_Color kRed(255, 0, 0);

// Each coordinate is checked on its own, so tol limits each axis separately, not the distance, and
// a failure names the axis that is off.
void ExpectNear(const ON_3dPoint& a, const ON_3dPoint& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Used for normals and arrow directions, so a reversed vector fails on the sign of every non-zero
// component even though its length matches.
void ExpectNear(const ON_3dVector& a, const ON_3dVector& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Turns the object's name into UTF-8 so failure messages can name the object.
std::string NameOf(const CRhinoObject* o) { return ON_wString(o->Attributes().Name()).ToUtf8(); }

// Every point of the record lies on the circle about c with normal n.
bool OnCircle(const std::vector<ON_3dPoint>& pts, const ON_3dPoint& c, double radius, const ON_3dVector& n,
              double tol = 1e-6) {
  // An empty record counts as off the circle, so a draw record with no points fails the check
  // instead of passing it trivially.
  if (pts.empty()) return false;
  for (const ON_3dPoint& p : pts) {
    // d * n is the component of d along the normal and must be about zero (the point is in the
    // plane); |d| must be about the radius. Example: centre (1, 1, 0), radius 1, normal z, point
    // (2, 1, 0) gives d = (1, 0, 0), d * n = 0, |d| = 1, so the point is accepted.
    const ON_3dVector d = p - c;
    if (std::fabs(d * n) > tol || std::fabs(d.Length() - radius) > tol) return false;
  }
  return true;
}

// A sphere whose poles lie on the x axis, so that its top (0, 0, r) is an
// ordinary point inside its face.
ON_Brep* SphereWithPolesOnX(const ON_3dPoint& center, double radius) {
  ON_Sphere s(center, radius);
  // The plane's z axis is set to x, so the sphere's poles lie at centre ± radius·x and the points
  // the tests click at (0, 0, ±r) are not poles.
  s.plane = ON_Plane(center, ON_3dVector(1, 0, 0));
  return ON_BrepSphere(s);
}

// Each test drives commands with Run, passing one scripted answer per prompt, then inspects what
// they left: the live objects, the accumulated command-line Output and the preview Frames drawn at
// each "cursor" line.
class LayoutTest : public HostTest {
 protected:
  // Curves the commands added (fixtures carry names).
  std::vector<CRhinoObject*> NewCurves() const {
    // The fixtures add every object with a name, so a curve with an empty name is one a command
    // created. Curves a command re-creates under an old name are found by name instead.
    std::vector<CRhinoObject*> out;
    for (CRhinoObject* o : Live())
      if (o->ObjectType() == ON::curve_object && o->Attributes().m_name.IsEmpty()) out.push_back(o);
    return out;
  }
  static kit::StoneCircle CircleOf(const CRhinoObject* o) {
    kit::StoneCircle sc;
    // EXPECT rather than ASSERT: a curve that is not a stone circle records a failure and returns
    // the default StoneCircle, so the caller's later checks fail as well.
    EXPECT_TRUE(kit::FullCircleTest(ON_Curve::Cast(o->Geometry()), &sc)) << "not a stone circle";
    return sc;
  }
  // Searches the whole output gathered so far, so text from an earlier Run in the same test also
  // matches.
  bool Printed(const std::string& text) const { return Output().find(text) != std::string::npos; }
  size_t Count(const std::string& text) const {
    const std::string out = Output();
    size_t n = 0;
    // The search resumes one character after each match, so overlapping matches are counted too;
    // "Copy=Yes" appearing in two prompts counts 2.
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) n++;
    return n;
  }
  // Returns the index the layer table gives; callers that depend on the layer assert that it is
  // not negative.
  int AddLayer(const char* name) {
    ON_Layer layer;
    layer.m_name = name;
    return Doc().LayerTable().AddLayer(layer);
  }
  CRhinoObject* AddBrep(const char* name, ON_Brep* brep) {
    // The unique_ptr frees the brep after AddNamed has used it. A null brep from a failed
    // construction adds nothing and returns nullptr.
    std::unique_ptr<ON_Brep> b(brep);
    return b ? AddNamed(name, *b) : nullptr;
  }

  // Where a text drawn `up` pixels above and 55 left of the cursor stands.
  static ON_2dPoint LabelAt(const ON_3dPoint& cursor, double up) {
    // Repeats the placement the commands are expected to use: the cursor's screen point in the
    // active viewport, 55 pixels to the left and `up` pixels higher. Screen y is subtracted, so up
    // = 20 puts the text above the cursor and up = -35 puts it 35 below.
    const ON_2dPoint s = RhinoApp().ActiveView()->ActiveViewport().VP().WorldToScreen(cursor);
    return ON_2dPoint(s.x - 55.0, s.y - up);
  }
  // Keeps draw order, so [0] and [1] of the result are the first and second records of that kind
  // in the frame.
  static std::vector<const CRhinoDrawRecord*> Of(const CRhinoDrawFrame& f, CRhinoDrawRecord::Kind kind) {
    std::vector<const CRhinoDrawRecord*> out;
    for (const CRhinoDrawRecord& r : f.records)
      if (r.kind == kind) out.push_back(&r);
    return out;
  }
  // Exact match on the whole string; returns the first matching record, or null when the frame
  // drew no such text.
  static const CRhinoDrawRecord* Text(const CRhinoDrawFrame& f, const std::wstring& text) {
    for (const CRhinoDrawRecord& r : f.records)
      if (r.kind == CRhinoDrawRecord::String && r.text == text) return &r;
    return nullptr;
  }
  // The value and size texts: white, height 24, "System", not centred.
  static void ExpectCursorText(const CRhinoDrawFrame& f, const std::wstring& text, const ON_3dPoint& cursor,
                               double up) {
    // The ASSERT leaves only this helper, so the calling test goes on with its other checks after
    // a missing text.
    const CRhinoDrawRecord* r = Text(f, text);
    ASSERT_NE(r, nullptr) << "no text \"" << ON_WideToUtf8(text) << "\"";
    EXPECT_EQ(r->color, kWhite);
    EXPECT_FALSE(r->color_unset);
    EXPECT_EQ(r->height, 24);
    EXPECT_EQ(r->font, L"System");
    EXPECT_FALSE(r->centered);
    // Held to 1e-9: the command must derive the text position from the same viewport and the same
    // offsets as LabelAt.
    EXPECT_NEAR(r->screen.x, LabelAt(cursor, up).x, 1e-9);
    EXPECT_NEAR(r->screen.y, LabelAt(cursor, up).y, 1e-9);
  }
};

// ---------------------------------------------------------------- platform intersections

TEST(LayoutIntersections, SegmentMeetsATrimmedFaceOnlyInsideAndInOrderAlongIt) {
  // Checks the platform intersections that seating depends on, before any command is run.
  std::unique_ptr<ON_Brep> sphere(jtest::MakeSphereBrep({0, 0, 0}, 10));
  std::unique_ptr<ON_Brep> plane(jtest::MakePlaneBrep(ON_Plane::World_xy, {-5, 5}, {-5, 5}));
  ASSERT_TRUE(sphere && plane);
  // Example: x = sqrt(99) ≈ 9.9499, and x² + 1² = 100, so (±x, 1, 0) are the points where the line
  // y = 1 meets the sphere of radius 10.
  const double x = std::sqrt(99.0);  // |(x, 1, 0)| = 10
  // Each case is a segment from → to and the hits expected in order along it; "the other way"
  // reverses the segment and must also reverse the order of the hits.
  struct Case {
    const char* what;
    const ON_Brep* brep;
    ON_3dPoint from, to;
    std::vector<ON_3dPoint> hits;
  } cases[] = {
      {"through the sphere", sphere.get(), {-20, 1, 0}, {20, 1, 0}, {{-x, 1, 0}, {x, 1, 0}}},
      {"the other way", sphere.get(), {20, 1, 0}, {-20, 1, 0}, {{x, 1, 0}, {-x, 1, 0}}},
      {"inside the plane's trims", plane.get(), {2, 3, 1}, {2, 3, -1}, {{2, 3, 0}}},
      {"outside the plane's trims", plane.get(), {7, 0, 1}, {7, 0, -1}, {}},
      {"stopping short of the plane", plane.get(), {2, 3, 1}, {2, 3, 0.5}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ON_LineCurve segment(c.from, c.to);
    ON_SimpleArray<ON_Curve*> overlaps;
    ON_SimpleArray<ON_3dPoint> points;
    // The tolerance 0.01 is passed to the intersector; the points are still compared to 1e-7,
    // because on these shapes the hits are exact.
    ASSERT_TRUE(RhinoCurveFaceIntersect(&segment, c.brep->Face(0), 0.01, overlaps, points));
    EXPECT_EQ(overlaps.Count(), 0);
    // The count is asserted first, so the loop below never indexes past either array; the empty
    // cases expect no points at all.
    ASSERT_EQ(points.Count(), (int)c.hits.size());
    for (int i = 0; i < points.Count(); i++) ExpectNear(points[i], c.hits[i], 1e-7);
  }
}

TEST(LayoutIntersections, PlaneCutsACylinderInItsCircle) {
  std::unique_ptr<ON_Brep> plane(jtest::MakePlaneBrep(ON_Plane::World_xy, {-5, 5}, {-5, 5}));
  ASSERT_TRUE(plane);
  // The cylinder starts at the circle at z = 1 and its height of -2 takes it down to z = -1, so
  // the plane z = 0 cuts it halfway along.
  ON_Circle top(ON_Plane(ON_3dPoint(1, 2, 1), ON_3dVector(0, 0, 1)), 1.5);
  ON_NurbsSurface cylinder;
  ASSERT_TRUE(ON_Cylinder(top, -2.0).GetNurbForm(cylinder));

  ON_SimpleArray<ON_Curve*> curves;
  // The intersection may come back as several pieces, so each piece is checked against the circle
  // and their lengths are added.
  ASSERT_TRUE(RhinoIntersectSurfaces(*plane->Face(0)->SurfaceOf(), cylinder, 0.001, curves, nullptr));
  ASSERT_GE(curves.Count(), 1);
  double length = 0;
  for (int i = 0; i < curves.Count(); i++) {
    std::vector<ON_3dPoint> pts;
    RhinoSampleCurve(*curves[i], pts);
    EXPECT_TRUE(OnCircle(pts, {1, 2, 0}, 1.5, {0, 0, 1}, 1e-3));
    double l = 0;
    curves[i]->GetLength(&l);
    length += l;
    // The returned curves belong to the caller and are deleted here after measuring.
    delete curves[i];
  }
  // Together the pieces must make the full circumference, 2π·1.5 ≈ 9.4248, so a missing piece
  // fails even when every piece found lies on the circle.
  EXPECT_NEAR(length, 2 * ON_PI * 1.5, 1e-3);

  // Apart: no curves, and no failure.
  ON_NurbsSurface far;
  // This cylinder spans z = 9 down to z = 7 and never reaches the plane: success with no curves is
  // expected, not failure.
  ON_Circle high(ON_Plane(ON_3dPoint(1, 2, 9), ON_3dVector(0, 0, 1)), 1.5);
  ASSERT_TRUE(ON_Cylinder(high, -2.0).GetNurbForm(far));
  ON_SimpleArray<ON_Curve*> none;
  EXPECT_TRUE(RhinoIntersectSurfaces(*plane->Face(0)->SurfaceOf(), far, 0.001, none, nullptr));
  EXPECT_EQ(none.Count(), 0);
}

TEST(LayoutIntersections, ReseatingOnAFaceOutOfReachLeavesTheCircle) {
  std::unique_ptr<ON_Brep> plane(jtest::MakePlaneBrep(ON_Plane::World_xy, {-5, 5}, {-5, 5}));
  ON_NurbsCurve c;
  // A circle of radius 1 at height 3; CircleReseat returns the translation it would apply, and a
  // zero vector means the circle is left where it is.
  ASSERT_TRUE(ON_Circle(ON_Plane(ON_3dPoint(0, 0, 3), ON_3dVector(0, 0, 1)), 1.0).GetNurbForm(c));
  // The segments reach 2 below the circle: the plane 3 below is not seen.
  EXPECT_EQ(kit::CircleReseat(c, {0, 0, 1}, 1.0, *plane->Face(0)).Length(), 0.0);
  // 1.5 below it is: every sample drops by 1.5.
  ASSERT_TRUE(ON_Circle(ON_Plane(ON_3dPoint(0, 0, 1.5), ON_3dVector(0, 0, 1)), 1.0).GetNurbForm(c));
  // Example: a circle at z = 1.5 over the plane z = 0 gives (0, 0, -1.5), moving it down onto the
  // plane.
  ExpectNear(kit::CircleReseat(c, {0, 0, 1}, 1.0, *plane->Face(0)), ON_3dVector(0, 0, -1.5), 1e-9);
}

// ---------------------------------------------------------------- Gifiamerk

TEST_F(LayoutTest, GifiamerkLaysAStoneCircleOnAPlane) {
  AddPlane("plane");
  // The answers are taken in order: the command with the result the script expects after "=>", the
  // base surface, a diameter of 2, one click at (1, 1, 0), then Escapes to leave.
  ASSERT_EQ(Run({"Gifiamerk => nothing", "pick plane", "2", "1,1,0", "Esc", "Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::nothing);
  const auto added = NewCurves();
  ASSERT_EQ(added.size(), 1u);
  const kit::StoneCircle sc = CircleOf(added[0]);
  // Diameter 2 gives radius 1, centred on the click, facing the plane's normal +z.
  ExpectNear(sc.center, ON_3dPoint(1, 1, 0), 1e-9);
  EXPECT_NEAR(sc.radius, 1.0, 1e-9);
  ExpectNear(sc.normal, ON_3dVector(0, 0, 1), 1e-9);
  // The NURBS form of a circle: degree 2, rational, 9 points, on the current layer.
  const ON_NurbsCurve* nc = ON_NurbsCurve::Cast(added[0]->Geometry());
  ASSERT_NE(nc, nullptr);
  // Degree 2, rational, 9 control points is the NURBS form of a full circle, so the command adds a
  // NURBS circle and not some other curve type.
  EXPECT_EQ(nc->Degree(), 2);
  EXPECT_TRUE(nc->IsRational());
  EXPECT_EQ(nc->CVCount(), 9);
  EXPECT_EQ(added[0]->Attributes().m_layer_index, Doc().LayerTable().CurrentLayerIndex());
  // The prompts are compared word for word, spelling included, so any change to their text must be
  // made here as well.
  EXPECT_TRUE(Printed("Select surface or polysurface to orient on ( Mode=Set ):")) << Output();
  EXPECT_TRUE(Printed("Diameter ( Mode=Set ):")) << Output();
  EXPECT_TRUE(Printed("Location of circle.To chande diameter,number input and press Enter.To select one-surface,"
                      "press A-key and press Enter ( Flip=No ShowProfile=No Offset distance=0.1 ):"))
      << Output();
}

// In the window a click on the base at "Diameter" (an object prompt that
// asks for a number) ended Gifiamerk silently. A pick there is refused like
// any wrong answer: a message, and the prompt asks again.
TEST_F(LayoutTest, GifiamerkRefusesAPickAtTheDiameterPromptAndAsksAgain) {
  AddPlane("plane");
  // The second "pick plane" comes at the Diameter prompt and is refused; the "2" after it still
  // answers that prompt.
  ASSERT_EQ(Run({"Gifiamerk => nothing", "pick plane", "pick plane", "2", "1,1,0", "Esc", "Esc"}), 0) << Output();
  EXPECT_TRUE(Printed("\"plane\" cannot be picked: a number is asked here.")) << Output();
  const auto added = NewCurves();
  ASSERT_EQ(added.size(), 1u);
  // Only one circle, with the diameter typed after the refusal: the refused pick added nothing and
  // did not end the command.
  EXPECT_NEAR(CircleOf(added[0]).radius, 1.0, 1e-9);
}

TEST_F(LayoutTest, GifiamerkSeatsTheGirdleOnASphereAndFlipSeatsItFromInside) {
  // Sphere of radius 10 at the origin, with poles on x, so both clicks at (0, 0, ±10) land inside
  // its face.
  AddBrep("sphere", SphereWithPolesOnX({0, 0, 0}, 10));
  struct Case {
    const char* what;
    std::vector<std::string> answers;
    ON_3dPoint center;
    ON_3dVector normal;
  } cases[] = {
      // Convex: the circle drops until its rim rests on the sphere.
      {"top", {"0,0,10"}, {0, 0, kSeatedHeight}, {0, 0, 1}},
      // Flip at the bottom: facing into the sphere, the circle rises until its rim rests on it.
      {"bottom, flipped", {"Flip", "0,0,-10"}, {0, 0, -kSeatedHeight}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Deletes the previous case's circle so that NewCurves finds only the one this case adds.
    for (CRhinoObject* o : NewCurves()) Doc().DeleteObject(o);
    // Each case's answers go between the diameter and the closing Escapes; Flip is toggled before
    // its click.
    std::vector<std::string> lines = {"Gifiamerk => nothing", "pick sphere", "2"};
    lines.insert(lines.end(), c.answers.begin(), c.answers.end());
    lines.insert(lines.end(), {"Esc", "Esc"});
    ASSERT_EQ(Run(lines), 0) << Output();
    const auto added = NewCurves();
    ASSERT_EQ(added.size(), 1u);
    const kit::StoneCircle sc = CircleOf(added[0]);
    // Example: a radius of 1 against radius 10 puts the centre at sqrt(99) ≈ 9.94987 above or
    // below the sphere's centre. This is checked to 1e-5, looser than the plane cases.
    ExpectNear(sc.center, c.center, 1e-5);
    EXPECT_NEAR(sc.radius, 1.0, 1e-9);
    ExpectNear(sc.normal, c.normal, 1e-9);
  }
}

TEST_F(LayoutTest, GifiamerkPreviewDrawsCircleRingArrowSizeAndRedProfile) {
  AddPlane("plane");
  const size_t before = Frames().size();
  // Counted before the run so the check below can show the previews added no objects.
  const size_t objects = Doc().ObjectCount();
  ASSERT_EQ(Run({"Gifiamerk => nothing", "pick plane", "2", "cursor 1,1,0", "ShowProfile", "Offset distance=0.5",
                 "cursor 1,1,0", "Esc", "Esc"}),
            0)
      << Output();
  // Each "cursor" line draws one preview frame: two here, the second after ShowProfile and the new
  // offset.
  ASSERT_EQ(Frames().size(), before + 2);
  EXPECT_EQ((size_t)Doc().ObjectCount(), objects);  // previews never change the document

  for (size_t k = 0; k < 2; k++) {
    SCOPED_TRACE(k == 0 ? "first frame" : "profile frame");
    const CRhinoDrawFrame& f = Frames()[before + k];
    // Ring radius is the stone radius plus the offset distance: 1 + 0.1 = 1.1 by default, 1 + 0.5
    // = 1.5 after "Offset distance=0.5".
    const double ring = k == 0 ? 1.1 : 1.5;
    // The size text stands 20 pixels above the cursor in both frames.
    ExpectCursorText(f, L"current size 2.000000", {1, 1, 0}, 20);
    const auto circles = Of(f, CRhinoDrawRecord::Circle);
    ASSERT_EQ(circles.size(), 2u);
    // The stone circle in the pipeline's current colour, the spacing ring white.
    EXPECT_TRUE(circles[0]->color_unset);
    EXPECT_EQ(circles[0]->color, ON_Color(0, 0, 0));
    EXPECT_TRUE(OnCircle(circles[0]->points, {1, 1, 0}, 1.0, {0, 0, 1}));
    EXPECT_EQ(circles[1]->color, kWhite);
    EXPECT_TRUE(OnCircle(circles[1]->points, {1, 1, 0}, ring, {0, 0, 1}));
    const auto arrows = Of(f, CRhinoDrawRecord::Arrow);
    ASSERT_EQ(arrows.size(), 1u);
    // One white arrow from the circle centre along its normal, +z on this plane.
    ExpectNear(arrows[0]->points[0], ON_3dPoint(1, 1, 0), 1e-9);
    ExpectNear(arrows[0]->vector, ON_3dVector(0, 0, 1), 1e-9);
    EXPECT_EQ(arrows[0]->color, kWhite);
    const auto curves = Of(f, CRhinoDrawRecord::Curve);
    // ShowProfile is off in the first frame, so the frame has no curve records.
    if (k == 0) {
      EXPECT_TRUE(curves.empty());
      continue;
    }
    // The cylinder of the stone cuts the plane in the stone's circle.
    ASSERT_FALSE(curves.empty());
    for (const CRhinoDrawRecord* r : curves) {
      EXPECT_EQ(r->color, kRed);
      EXPECT_TRUE(r->color_unset);
      EXPECT_EQ(r->thickness, 0);
      // The profile comes from a surface intersection, so its points are held to 1e-3 rather than
      // 1e-6.
      EXPECT_TRUE(OnCircle(r->points, {1, 1, 0}, 1.0, {0, 0, 1}, 1e-3));
    }
  }
}

TEST_F(LayoutTest, GifiamerkOneSurfaceStagesHoldClicksToTheKeptFace) {
  AddBox("box", {0, 0, 0}, {10, 10, 10});
  const size_t f0 = Frames().size();
  // Clicks at (10, 5, 10) fall on the box's top edge; the stage comments give what each answer
  // must do.
  ASSERT_EQ(Run({"Gifiamerk => nothing", "pick box", "2",
                 "10,5,10",          // stage 0: nearest an edge, nothing
                 "A", "cursor 5,5,10",  // frame 0: armed
                 "10,5,10",          // an edge does not choose a face
                 "cursor 5,5,10",    // frame 1: still armed
                 "5,5,10",           // chooses the top face, first circle
                 "cursor 5,5,10",    // frame 2: held
                 "10,5,10",          // on the kept face's border: nearest an edge, nothing
                 "cursor 10,5,10",   // frame 3: held, the stage text only
                 "8,2,10",           // inside the kept face: placed
                 "A", "cursor 5,5,10",       // frame 4: back to anywhere
                 "A", "A", "cursor 5,5,10",  // frame 5: armed and back
                 "Esc", "Esc"}),
            0)
      << Output();
  ASSERT_EQ(Frames().size(), f0 + 6);
  // Per frame: armed means the "first circle" text is shown, held means "on surface mode" is
  // shown. A toggles arming and a face click turns arming into holding.
  const bool armed[] = {true, true, false, false, false, false};
  const bool held[] = {true, true, true, true, false, false};
  const ON_3dPoint cursor[] = {{5, 5, 10}, {5, 5, 10}, {5, 5, 10}, {10, 5, 10}, {5, 5, 10}, {5, 5, 10}};
  for (int k = 0; k < 6; k++) {
    SCOPED_TRACE("frame " + std::to_string(k));
    const CRhinoDrawFrame& f = Frames()[f0 + k];
    EXPECT_EQ(Text(f, L"on surface mode") != nullptr, held[k]);
    EXPECT_EQ(Text(f, L"first circle") != nullptr, armed[k]);
    // Stacked below the cursor: the held text 20 pixels down and the armed text 40 down.
    if (held[k]) ExpectCursorText(f, L"on surface mode", cursor[k], -20);
    if (armed[k]) ExpectCursorText(f, L"first circle", cursor[k], -40);
    // Over an edge the preview stops after the stage texts.
    EXPECT_EQ(Of(f, CRhinoDrawRecord::Circle).size(), k == 3 ? 0u : 2u);
  }
  const auto added = NewCurves();
  ASSERT_EQ(added.size(), 2u);
  // Two circles: the click that chose the top face placed the first, the click inside the kept
  // face the second. Edge clicks added none.
  const ON_3dPoint centers[] = {{5, 5, 10}, {8, 2, 10}};
  for (int i = 0; i < 2; i++) {
    const kit::StoneCircle sc = CircleOf(added[i]);
    ExpectNear(sc.center, centers[i], 1e-9);
    ExpectNear(sc.normal, ON_3dVector(0, 0, 1), 1e-9);
  }
}

TEST_F(LayoutTest, GifiamerkRefusesDiametersAndDistancesOfZeroOrBelow) {
  AddPlane("plane");
  // 0 and -2 are refused at the Diameter prompt and 2 is accepted; -1 is refused as a typed
  // diameter at the location prompt; "Offset distance=0" is refused; one click then places a
  // circle.
  ASSERT_EQ(Run({"Gifiamerk => nothing", "pick plane", "0", "-2", "2", "-1", "Offset distance=0", "cursor 0,0,0",
                 "0,0,0", "Esc", "Esc"}),
            0)
      << Output();
  // Three refused diameters (0, -2, -1) and one refused distance.
  EXPECT_EQ(Count("The diameter must be greater than 0."), 3u) << Output();
  EXPECT_EQ(Count("The offset distance must be greater than 0."), 1u) << Output();
  const auto added = NewCurves();
  ASSERT_EQ(added.size(), 1u);
  // The refused -1 left the diameter at 2, so radius 1.
  EXPECT_NEAR(CircleOf(added[0]).radius, 1.0, 1e-9);
  // The spacing ring kept its distance.
  const auto circles = Of(Frames().back(), CRhinoDrawRecord::Circle);
  // The ring in the last frame is 1 + 0.1 = 1.1, so the refused zero did not change the offset.
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_TRUE(OnCircle(circles[1]->points, {0, 0, 0}, 1.1, {0, 0, 1}));
}

TEST_F(LayoutTest, GifiamerkEditModeMovesAndCopiesACircleKeepingItsAttributes) {
  AddPlane("plane");
  const int stones = AddLayer("stones");
  ASSERT_GE(stones, 0);
  // A radius-1 circle named c1 on the "stones" layer; moves and copies must keep that name and
  // layer.
  CRhinoObject* old = AddNamed("c1", [] {
    ON_NurbsCurve nc;
    ON_Circle(ON_Plane(ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1)), 1.0).GetNurbForm(nc);
    return nc;
  }(), stones);
  ASSERT_NE(old, nullptr);

  // Picked by runtime serial number: once the copy exists two objects are named c1, and the second
  // pick must reach the original.
  const std::string c1 = "pick #" + std::to_string(old->RuntimeSerialNumber());
  const size_t f0 = Frames().size();
  // Mode at the base prompt switches to Edit. Copy is toggled on for the first circle only, the
  // "3" sets diameter 3 before the second click, and Mode at the circle prompt goes back to Set
  // mode, whose Diameter prompt appears before the final Esc.
  ASSERT_EQ(Run({"Gifiamerk => nothing", "Mode", "pick plane",  // Edit chosen at the base prompt
                 c1, "Copy", "cursor -2,-2,0", "-2,-2,0",       // copied, the original stays
                 c1, "3", "2,2,0",                              // Copy off again; moved with diameter 3
                 "Mode", "Esc"}),                               // Set mode's prompt, then the end
            0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::nothing);
  // The current diameter is printed once for each circle picked, hence two.
  EXPECT_EQ(Count("current diameter is 2.000000\n"), 2u) << Output();
  EXPECT_TRUE(Printed("diameter is now 3.000000\n")) << Output();
  EXPECT_TRUE(Printed("Select circle to edit ( Mode=Edit ):")) << Output();
  EXPECT_TRUE(Printed("Location of circle.To chande diameter,number input and press Enter ( Flip=No Copy=No "
                      "ShowProfile=No Offset distance=0.1 ):"))
      << Output();
  // Copy=Yes for the cursor move and the click; off again at the next circle.
  EXPECT_EQ(Count("Copy=Yes"), 2u) << Output();
  // The "3" was typed at the Copy=No prompt, so the second circle is moved, not copied.
  EXPECT_TRUE(Printed("( Flip=No Copy=No ShowProfile=No Offset distance=0.1 ): 3")) << Output();
  EXPECT_TRUE(Printed("Diameter ( Mode=Set ):")) << Output();
  // The move preview: the copy text 55 pixels below the size text.
  ASSERT_EQ(Frames().size(), f0 + 1);
  // One frame, from the single cursor line during the copy.
  ExpectCursorText(Frames()[f0], L"current size 2.000000", {-2, -2, 0}, 20);
  ExpectCursorText(Frames()[f0], L"copy mode is ON", {-2, -2, 0}, -35);

  // A move replaces the picked object: the original is deleted and the new curve takes its name
  // and layer.
  EXPECT_TRUE(old->IsDeleted());
  std::vector<CRhinoObject*> named = Doc().LookupObjectsByName(L"c1");
  ASSERT_EQ(named.size(), 2u);
  // Expected: the copy at (-2, -2, 0) keeps radius 1, and the moved circle at (2, 2, 0) has the
  // typed diameter 3, so radius 1.5.
  const ON_3dPoint centers[] = {{-2, -2, 0}, {2, 2, 0}};
  const double radii[] = {1.0, 1.5};
  for (int i = 0; i < 2; i++) {
    const kit::StoneCircle sc = CircleOf(named[i]);
    ExpectNear(sc.center, centers[i], 1e-9);
    EXPECT_NEAR(sc.radius, radii[i], 1e-9);
    EXPECT_EQ(named[i]->Attributes().m_layer_index, stones);
  }
}

TEST_F(LayoutTest, GifiamerkRefusesAnExtrusionAndEndsWithFailure) {
  // The box is added as an extrusion object named ext, which the base prompt must refuse.
  std::unique_ptr<ON_Brep> box(jtest::MakeBoxBrep({0, 0, 0}, {2, 2, 2}));
  CRhinoObjectAttributes a = Doc().DefaultAttributes();
  a.SetName(L"ext");
  ASSERT_NE(Doc().AddExtrusionObject(*box, &a), nullptr);
  const int objects = Doc().ObjectCount();
  struct Case {
    const char* language;
    const char* message;
  } cases[] = {
      {"Language 1033", "Error!!! Extrusion object can not be selected."},
      {"Language 1041",
       "このコマンドではベースオブジェクトに、「押し出し」は選べません。サーフェスかポリサーフェスを選択してください。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The refused pick stays selected: unselect it before the next try.
    ASSERT_EQ(Run({c.language, "SelNone", "Gifiamerk => failure", "pick ext"}), 0) << Output();
    // The refusal ends the command with failure and adds nothing, in each language.
    EXPECT_EQ(LastResult(), CRhinoCommand::failure);
    EXPECT_TRUE(Printed(c.message)) << Output();
    EXPECT_EQ(Doc().ObjectCount(), objects);
  }
  // Escape at the base prompt also ends with failure, unlike Escape at later prompts, which ends
  // with nothing.
  ASSERT_EQ(Run({"Language 1033", "Gifiamerk => failure", "Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::failure);
}

TEST_F(LayoutTest, GifiamerkSpeaksJapanese) {
  AddPlane("plane");
  // Options are accepted both by their Japanese name and by an English name ("Distance=0.4"); the
  // printed prompt shows the new value, 0.4.
  ASSERT_EQ(Run({"Language 1041", "Gifiamerk => nothing", "pick plane", "2", "外周円との距離=0.3", "Distance=0.4",
                 "Esc", "動作モード", "Esc"}),
            0)
      << Output();
  for (const char* text : {
           "ベースとなるサーフェス、またはポリサーフェスを選択。コマンドヘルプは'H'キー。 ( 動作モード=円を配置 ):",
           "円の直径 ( 動作モード=円を配置 ):",
           "配置する位置をクリック。円の直径の変更は、数値を入力してEnterキー。サーフェスを限定するにはAキー+Enterキー ( "
           "反転=いいえ 断面線を表示=いいえ 外周円との距離=0.1 ):",
           "外周円との距離=0.4 ):",
           "移動させる円を選択 ( 動作モード=円を移動 ):",
       })
    EXPECT_TRUE(Printed(text)) << text << "\n" << Output();
}

TEST_F(LayoutTest, GifiamerkViewImageShowsThePlacedCirclesOnTheSurface) {
  AddPlane("plane");
  ASSERT_EQ(Run({"Gifiamerk => nothing", "pick plane", "2", "-2,0,0", "2,0,0", "cursor 0,3,0", "Esc", "Esc"}), 0)
      << Output();
  // Writes the top view as SVG; model wires come before the group with id "preview".
  const std::string path = PublicDir() + "/layout.svg";
  std::string err;
  ASSERT_TRUE(Host().WriteViewImage(path, "top", &err)) << err;
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string svg = ss.str();
  const size_t preview = svg.find("<g id=\"preview\">");
  ASSERT_NE(preview, std::string::npos);
  // The model: the plane's four edges and the two circles.
  size_t model_wires = 0;
  // Only polylines before the preview group count as model wires.
  for (size_t at = svg.find("<polyline"); at != std::string::npos && at < preview; at = svg.find("<polyline", at + 1))
    model_wires++;
  // Four plane edges plus the two placed circles make 6.
  EXPECT_EQ(model_wires, 6u);
  // The last preview: the size text and the circle about to be placed.
  EXPECT_NE(svg.find(">current size 2.000000</text>", preview), std::string::npos);
  // The preview group holds at least the circle about to be placed.
  EXPECT_NE(svg.find("<polyline", preview), std::string::npos);
}

TEST_F(LayoutTest, GifiamerkEditClickOffTheFacesKeepsTheCircle) {
  AddBox("box", {0, 0, 0}, {10, 10, 10});
  CRhinoObject* c = AddCircle("c", {5, 5, 10}, 1.0);
  // The click at (10, 5, 10) is on an edge of the box, off its faces.
  ASSERT_EQ(Run({"Gifiamerk => nothing", "Mode", "pick box", "pick c", "10,5,10", "Esc"}), 0) << Output();
  EXPECT_FALSE(c->IsDeleted());
  EXPECT_TRUE(NewCurves().empty());
  // The edit prompt is printed a second time: after the refused click the command asks for a
  // circle again.
  EXPECT_EQ(Count("Select circle to edit ( Mode=Edit ):"), 2u) << Output();
}

// ---------------------------------------------------------------- Troutox

TEST_F(LayoutTest, TroutoxMovesACircleIntoTheTangentPlaneOfTheClick) {
  // The stones layer is checked on both results, so a move and a copy must each keep the layer.
  const int stones = AddLayer("stones");
  // Radius 5, height 10 about the z axis; the circle starts far from it at z = 20.
  AddCylinder("wall", ON_Plane::World_xy, 5, 10, false);
  AddNamed("c", [] {
    ON_NurbsCurve nc;
    ON_Circle(ON_Plane(ON_3dPoint(0, 0, 20), ON_3dVector(0, 0, 1)), 1.0).GetNurbForm(nc);
    return nc;
  }(), stones);
  const size_t f0 = Frames().size();
  // "pick c" then Esc returns to the circle prompt. The cursor at (0, 6, 5) previews at (0, 5, 5),
  // the cylinder point under it, and the "3" sets diameter 3 before the click.
  ASSERT_EQ(Run({"Troutox => nothing", "pick wall",
                 "pick c", "Esc",                           // back to the circle prompt
                 "pick c", "cursor 0,6,5", "3", "0,6,5",    // moved to the tangent plane at (0, 5, 5)
                 "pick c", "Copy", "cursor -6,0,5", "-6,0,5",  // copied to (-5, 0, 5)
                 "Esc"}),
            0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::nothing);
  EXPECT_TRUE(Printed("current diameter is 2.000000\n")) << Output();
  EXPECT_TRUE(Printed("diameter is now 3.000000\n")) << Output();
  EXPECT_TRUE(Printed("Location of circle.To change diameter,input new diameter ( Copy=No ShowProfileCurve=No "
                      "OffsetDistance=0.1 ):"))
      << Output();
  EXPECT_EQ(Count("Copy=Yes"), 2u) << Output();  // the cursor move and the click
  // Four circle prompts: the first, after the Esc, after the move and after the copy.
  EXPECT_EQ(Count("Select circle to move:"), 4u) << Output();

  // The preview: on the cylinder at (0, 5, 5), no arrow, ring white at 1.1;
  // with Copy on, the copy text below the size text.
  ASSERT_EQ(Frames().size(), f0 + 2);
  // The first frame has Copy off and so no copy text; the second, with Copy on, does.
  EXPECT_EQ(Text(Frames()[f0], L"copy mode is ON"), nullptr);
  ExpectCursorText(Frames()[f0 + 1], L"copy mode is ON", {-5, 0, 5}, -35);
  const CRhinoDrawFrame& f = Frames()[f0];
  ExpectCursorText(f, L"current size 2.000000", {0, 5, 5}, 20);
  const auto circles = Of(f, CRhinoDrawRecord::Circle);
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_TRUE(circles[0]->color_unset);
  // At (0, 5, 5) the circle faces (0, 1, 0), the cylinder's normal there, so it lies in the
  // tangent plane.
  EXPECT_TRUE(OnCircle(circles[0]->points, {0, 5, 5}, 1.0, {0, 1, 0}));
  EXPECT_EQ(circles[1]->color, kWhite);
  EXPECT_FALSE(circles[1]->color_unset);
  EXPECT_EQ(circles[1]->thickness, 1);
  EXPECT_TRUE(OnCircle(circles[1]->points, {0, 5, 5}, 1.1, {0, 1, 0}));
  EXPECT_TRUE(Of(f, CRhinoDrawRecord::Arrow).empty());

  const std::vector<CRhinoObject*> named = Doc().LookupObjectsByName(L"c");
  ASSERT_EQ(named.size(), 2u);
  const ON_3dPoint centers[] = {{0, 5, 5}, {-5, 0, 5}};
  const ON_3dVector normals[] = {{0, 1, 0}, {-1, 0, 0}};
  for (int i = 0; i < 2; i++) {
    const kit::StoneCircle sc = CircleOf(named[i]);
    ExpectNear(sc.center, centers[i], 1e-9);
    ExpectNear(sc.normal, normals[i], 1e-9);
    // Both 1.5: the move applied diameter 3, and the later copy was made of the circle already
    // moved.
    EXPECT_NEAR(sc.radius, 1.5, 1e-9);
    EXPECT_EQ(named[i]->Attributes().m_layer_index, stones);
  }
}

TEST_F(LayoutTest, TroutoxEndings) {
  AddPlane("plane");
  AddCircle("c", {0, 0, 0}, 1);
  AddLine("line", {0, 0, 0}, {1, 0, 0});
  // Escape at the base prompt fails; escaping at the circle prompt afterwards ends with nothing.
  ASSERT_EQ(Run({"Troutox => failure", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"Troutox => nothing", "pick plane", "Esc"}), 0) << Output();
  // A typed diameter of zero is refused; the circle keeps its size.
  ASSERT_EQ(Run({"Troutox => nothing", "pick plane", "pick c", "0", "OffsetDistance=0", "3,0,0", "Esc"}), 0)
      << Output();
  // The refused "0" and the refused offset each print one message, and the click still moves the
  // circle.
  EXPECT_TRUE(Printed("The diameter must be greater than 0.")) << Output();
  EXPECT_TRUE(Printed("The offset distance must be greater than 0.")) << Output();
  // Moved to (3, 0, 0) with its radius of 1 kept.
  EXPECT_NEAR(CircleOf(Named("c")).radius, 1.0, 1e-9);
  ExpectNear(CircleOf(Named("c")).center, ON_3dPoint(3, 0, 0), 1e-9);
}

// ---------------------------------------------------------------- Neibreveis

TEST_F(LayoutTest, NeibreveisPlacesOneCirclePerClick) {
  AddPlane("plane");
  const size_t f0 = Frames().size();
  // Diameter 2 for the first two clicks. The "4" typed at the location prompt makes the third
  // circle radius 2, and ShowProfile is on for the second frame only.
  ASSERT_EQ(Run({"Neibreveis => success", "pick plane", "2", "cursor 0,0,0", "0,0,0", "3,0,0", "4", "ShowProfile",
                 "cursor -3,0,0", "-3,0,0", "Esc"}),
            0)
      << Output();
  // Neibreveis ends with success where Gifiamerk ends with nothing.
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  // A typed diameter is taken without the "diameter is now" echo the moving commands print.
  EXPECT_FALSE(Printed("diameter is now")) << Output();
  EXPECT_TRUE(Printed("Location of circle.To chande diameter,number input and press Enter ( ShowProfile=No Offset "
                      "distance=0.1 ):"))
      << Output();

  const auto added = NewCurves();
  ASSERT_EQ(added.size(), 3u);
  const ON_3dPoint centers[] = {{0, 0, 0}, {3, 0, 0}, {-3, 0, 0}};
  // Radii: diameter 2 → 1 for the first two clicks, diameter 4 → 2 for the third.
  const double radii[] = {1, 1, 2};
  for (int i = 0; i < 3; i++) {
    const kit::StoneCircle sc = CircleOf(added[i]);
    ExpectNear(sc.center, centers[i], 1e-9);
    EXPECT_NEAR(sc.radius, radii[i], 1e-9);
    ExpectNear(sc.normal, ON_3dVector(0, 0, 1), 1e-9);
  }

  // Previews: the circle in the object colour at thickness 1, the white
  // ring, no arrow; the profile drawn red.
  ASSERT_EQ(Frames().size(), f0 + 2);
  for (size_t k = 0; k < 2; k++) {
    const CRhinoDrawFrame& f = Frames()[f0 + k];
    const ON_3dPoint c = k == 0 ? ON_3dPoint(0, 0, 0) : ON_3dPoint(-3, 0, 0);
    const double r = k == 0 ? 1.0 : 2.0;
    ExpectCursorText(f, k == 0 ? L"current size 2.000000" : L"current size 4.000000", c, 20);
    const auto circles = Of(f, CRhinoDrawRecord::Circle);
    ASSERT_EQ(circles.size(), 2u);
    // Unlike Gifiamerk, the stone circle's colour is set, black, with thickness 1.
    EXPECT_FALSE(circles[0]->color_unset);
    EXPECT_EQ(circles[0]->color, ON_Color(0, 0, 0));
    EXPECT_EQ(circles[0]->thickness, 1);
    EXPECT_TRUE(OnCircle(circles[0]->points, c, r, {0, 0, 1}));
    EXPECT_EQ(circles[1]->color, kWhite);
    EXPECT_TRUE(OnCircle(circles[1]->points, c, r + 0.1, {0, 0, 1}));
    EXPECT_TRUE(Of(f, CRhinoDrawRecord::Arrow).empty());
    const auto curves = Of(f, CRhinoDrawRecord::Curve);
    // A profile curve is drawn only in the second frame, after ShowProfile.
    EXPECT_EQ(curves.empty(), k == 0);
    for (const CRhinoDrawRecord* rc : curves) {
      EXPECT_EQ(rc->color, kRed);
      EXPECT_FALSE(rc->color_unset);
      EXPECT_TRUE(OnCircle(rc->points, c, r, {0, 0, 1}, 1e-3));
    }
  }
}

TEST_F(LayoutTest, NeibreveisEndings) {
  AddPlane("plane");
  ASSERT_EQ(Run({"Neibreveis => success", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"Neibreveis => success", "pick plane", "Esc"}), 0) << Output();
  // -1 and 0 are refused at the Diameter prompt and 1 is accepted; -4 is refused at the location
  // prompt; one click places a circle and the empty answer ends.
  ASSERT_EQ(Run({"Neibreveis => success", "pick plane", "-1", "0", "1", "-4", "0,0,0", ""}), 0) << Output();
  EXPECT_EQ(Count("The diameter must be greater than 0."), 3u) << Output();
  const auto added = NewCurves();
  ASSERT_EQ(added.size(), 1u);
  // Diameter 1 gives radius 0.5: the refused -4 changed nothing.
  EXPECT_NEAR(CircleOf(added[0]).radius, 0.5, 1e-9);
}

// ---------------------------------------------------------------- texts and help keys

TEST_F(LayoutTest, PromptsInJapaneseAndTheHelpKey) {
  AddPlane("plane");
  AddCircle("c", {0, 0, 0}, 1.0);
  // plane1 is one unit above plane, the new surface for the Peireinond case.
  AddPlane("plane1", ON_Plane(ON_3dPoint(0, 0, 1), ON_3dVector(0, 0, 1)));
  // Each case is run after switching to Japanese and clearing the selection; its texts must all be
  // printed and the help letter must open one page.
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> texts;
  } cases[] = {
      {{"Troutox => nothing", "h", "pick plane", "pick c", "外周円との距離", "0.2", "Esc", "Esc"},
       {"ベースとなるサーフェスを選択。コマンドヘルプは'H'キー。:", "移動させる円を選択:",
        "移動先のポイントをクリック。円の直径の変更は、数値を打ち込んでEnterキー ( コピー=いいえ 断面線を表示=いいえ "
        "外周円との距離=0.1 ):",
        "Offset distance <0.1>:", "外周円との距離=0.2 ):"}},
      {{"Neibreveis => success", "H", "pick plane", "2", "Distance=0.3", "Esc"},
       {"円を配置するサーフェスを選択。コマンドヘルプは'H'キー。:", "円の直径:",
        "配置する位置でクリック。円の直径の変更は、数値を入力してEnterキー ( 断面線を表示=いいえ 外周円との距離=0.1 ):",
        "外周円との距離=0.3 ):"}},
      {{"Peireinond", "h", "pick c", "", "pick plane1", "反転", ""},
       {"リマップする円を選択。コマンドヘルプは'H'キー。:", "新しいサーフェスを選択:",
        "修正するところがなければEnterキーを押してください。 ( 反転=いいえ ):",
        "修正するところがなければEnterキーを押してください。 ( 反転=はい ):"}},
      {{"Moudrobond => cancel", "h", "pick c", "", "センサーの長さ", "2", "", "Esc"},
       {"法線方向に移動させる円を選択。コマンドヘルプは'H'キー。:",
        "オプションの選択 ( セットのオブジェクトも移動=いいえ センサーの長さ=3 ):", "センサーの長さを入力 <3>:",
        "CPlan上の適当なところをクリック、数値入力する場合は移動距離を入力してEnterキーを押してください:"}},
      {{"Gifiamerk => nothing", "H", "pick plane", "Esc"}, {}},
  };
  // In the same order as cases: used for the trace and for the help page anchor.
  const char* names[] = {"Troutox", "Neibreveis", "Peireinond", "Moudrobond", "Gifiamerk"};
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(names[k]);
    Host().ClearOutput();
    // The launcher records each page opened, so the count before the run shows how many this run
    // opened.
    const size_t launched = Host().Launcher().m_launched.size();
    std::vector<std::string> lines = {"Language 1041", "SelNone"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    ASSERT_EQ(Run(lines), 0) << Output();
    for (const std::string& text : c.texts) EXPECT_TRUE(Printed(text)) << text << "\n" << Output();
    // The help letter opens the command's page and asks again.
    ASSERT_EQ(Host().Launcher().m_launched.size(), launched + 1);
    // The page path must include the command's anchor, e.g. "#Troutox_command"; the Gifiamerk case
    // checks only this, with no texts.
    EXPECT_NE(Host().Launcher().m_launched.back().find(std::string("Japanese/Help/VarazUvor/VarazUvor.htm#") +
                                                       names[k] + "_command"),
              std::string::npos)
        << Host().Launcher().m_launched.back();
    k++;
  }
}

// ---------------------------------------------------------------- Peireinond

class PeireinondTest : public LayoutTest {
 protected:
  // Adds a stones layer, plane1 at z = 1, two stone circles c1 and c2 on that layer, an ellipse,
  // and a circle far out at (20, 0, 0).
  void SetUp() override {
    LayoutTest::SetUp();
    m_stones = AddLayer("stones");
    AddPlane("plane1", ON_Plane(ON_3dPoint(0, 0, 1), ON_3dVector(0, 0, 1)));
    CRhinoObjectAttributes a = Doc().DefaultAttributes();
    a.m_layer_index = m_stones;
    a.SetName(L"c1");
    ON_NurbsCurve nc;
    ON_Circle(ON_Plane(ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1)), 1.0).GetNurbForm(nc);
    m_c1 = Doc().AddCurveObject(nc, &a);
    a.SetName(L"c2");
    // c2 takes its colour from the object, so the test can check that colour and colour source
    // survive the rebuild.
    a.m_color = ON_Color(0, 128, 255);
    a.m_color_source = CRhinoObjectAttributes::color_from_object;
    // Facing down: the new circle faces the new surface's normal all the same.
    ON_Circle(ON_Plane(ON_3dPoint(3, 0, 0), ON_3dVector(0, 0, -1)), 0.5).GetNurbForm(nc);
    // c2 has radius 0.5 at (3, 0, 0) and faces -z.
    m_c2 = Doc().AddCurveObject(nc, &a);
    // Not re-seated: no stone circle, and a circle nearest the new surface's edge.
    ON_NurbsCurve ellipse;
    // A unit circle stretched 1.5 times in y, an ellipse, so it is not a stone circle.
    ON_Circle(ON_Plane(ON_3dPoint(0, -3, 0), ON_3dVector(0, 0, 1)), 1.0).GetNurbForm(ellipse);
    ellipse.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, -3, 0), 1.0, 1.5, 1.0));
    m_ellipse = AddNamed("ellipse", ellipse);
    m_far = AddCircle("far", {20, 0, 0}, 1.0);
    ASSERT_TRUE(m_c1 && m_c2 && m_ellipse && m_far);
  }
  // Rebuilt circles keep the old name, so they are found by name, not by NewCurves.
  std::vector<CRhinoObject*> Reseated(const wchar_t* name) { return Doc().LookupObjectsByName(name); }

  // Index of the stones layer set in SetUp; -1 until then.
  int m_stones = -1;
  CRhinoObject *m_c1 = nullptr, *m_c2 = nullptr, *m_ellipse = nullptr, *m_far = nullptr;
};

TEST_F(PeireinondTest, ReseatsCirclesOnTheNewSurfaceKeepingRadiiAndAttributes) {
  const size_t f0 = Frames().size();
  // The empty answer after the picks ends the selection; the cursor line draws the option preview
  // and the last empty answer accepts it.
  ASSERT_EQ(Run({"Peireinond", "pick c1 c2 ellipse far", "", "pick plane1", "cursor 0,0,0", ""}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Printed("Select circles to remap")) << Output();
  EXPECT_TRUE(Printed("Select new surface")) << Output();
  EXPECT_TRUE(Printed("Change parameter or press Enter ( Flip=No ):")) << Output();

  // Each re-seated original is deleted and replaced.
  EXPECT_TRUE(m_c1->IsDeleted());
  EXPECT_TRUE(m_c2->IsDeleted());
  // Curves that were not re-seated stay, shown again.
  for (CRhinoObject* o : {m_ellipse, m_far}) {
    // The ellipse and the far circle must stay in the document and be visible.
    EXPECT_FALSE(o->IsDeleted()) << NameOf(o);
    EXPECT_FALSE(o->IsHidden()) << NameOf(o);
  }
  // Each rebuilt circle: centre raised to plane1 at z = 1 and radius unchanged. c2's downward
  // normal becomes +z like the new surface.
  struct Want {
    const wchar_t* name;
    ON_3dPoint center;
    double radius;
  } wants[] = {{L"c1", {0, 0, 1}, 1.0}, {L"c2", {3, 0, 1}, 0.5}};
  for (const Want& w : wants) {
    const auto found = Reseated(w.name);
    ASSERT_EQ(found.size(), 1u);
    const kit::StoneCircle sc = CircleOf(found[0]);
    ExpectNear(sc.center, w.center, 1e-9);
    EXPECT_NEAR(sc.radius, w.radius, 1e-9);
    ExpectNear(sc.normal, ON_3dVector(0, 0, 1), 1e-9);
    EXPECT_EQ(found[0]->Attributes().m_layer_index, m_stones);
  }
  EXPECT_EQ(Reseated(L"c2")[0]->Attributes().m_color, ON_Color(0, 128, 255));
  EXPECT_EQ(Reseated(L"c2")[0]->Attributes().m_color_source, CRhinoObjectAttributes::color_from_object);

  // The option prompt's preview: a white arrow at each new circle.
  ASSERT_EQ(Frames().size(), f0 + 1);
  // One white arrow for each rebuilt circle, at its centre along +z.
  const auto arrows = Of(Frames()[f0], CRhinoDrawRecord::Arrow);
  ASSERT_EQ(arrows.size(), 2u);
  const ON_3dPoint at[] = {{0, 0, 1}, {3, 0, 1}};
  for (int i = 0; i < 2; i++) {
    ExpectNear(arrows[i]->points[0], at[i], 1e-9);
    ExpectNear(arrows[i]->vector, ON_3dVector(0, 0, 1), 1e-9);
    EXPECT_EQ(arrows[i]->color, kWhite);
  }
  // Exactly two records: the option preview draws only the arrows.
  EXPECT_EQ(Frames()[f0].records.size(), 2u);
}

TEST_F(PeireinondTest, FlipRebuildsFacingTheOtherWayAndEscapeKeepsTheNewCircles) {
  const size_t f0 = Frames().size();
  // Flip at the option prompt, then Esc: the circles built after Flip stay and the command still
  // succeeds.
  ASSERT_EQ(Run({"Peireinond", "pick c1 c2", "", "pick plane1", "Flip", "cursor 0,0,0", "Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(m_c1->IsDeleted());
  EXPECT_TRUE(m_c2->IsDeleted());
  for (const wchar_t* name : {L"c1", L"c2"}) {
    const auto found = Reseated(name);
    // One per name: the circles built before Flip were deleted.
    ASSERT_EQ(found.size(), 1u);  // the first build was deleted
    ExpectNear(CircleOf(found[0]).normal, ON_3dVector(0, 0, -1), 1e-9);
  }
  ExpectNear(CircleOf(Reseated(L"c1")[0]).center, ON_3dPoint(0, 0, 1), 1e-9);
  ASSERT_EQ(Frames().size(), f0 + 1);
  // With Flip every arrow points -z, like the rebuilt circles.
  for (const CRhinoDrawRecord* a : Of(Frames()[f0], CRhinoDrawRecord::Arrow))
    ExpectNear(a->vector, ON_3dVector(0, 0, -1), 1e-9);
}

TEST_F(PeireinondTest, LeavingAPickPromptFails) {
  // Escape at the circle prompt fails.
  ASSERT_EQ(Run({"Peireinond => failure", "Esc"}), 0) << Output();
  // Escape at the surface prompt also fails, and c1 stays with no new curve added.
  ASSERT_EQ(Run({"Peireinond => failure", "pick c1", "", "Esc"}), 0) << Output();
  EXPECT_FALSE(m_c1->IsDeleted());
  EXPECT_TRUE(NewCurves().empty());
}

// ---------------------------------------------------------------- Moudrobond

class MoudrobondTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    // The unit circle at the origin whose normal is +z; the objects below lie on or near that
    // axis.
    m_circle = AddCircle("c", {0, 0, 0}, 1.0);
    // On the axis: a stone above the girdle and a seat below it.
    m_stone = AddSphere("stone", {0, 0, 0.3}, 0.5);
    // Base at z = -1, height 0.8, so its box centre starts at z = -0.6.
    m_seat = AddCylinder("seat", ON_Plane(ON_3dPoint(0, 0, -1), ON_3dVector(0, 0, 1)), 1.0, 0.8, true);
    // Beside the axis (box centre 1 from it, a tenth of the diameter is 0.2).
    m_prong = AddCylinder("prong", ON_Plane(ON_3dPoint(1, 0, -0.5), ON_3dVector(0, 0, 1)), 0.1, 1.0, true);
    // Beyond the sensor's end: its centre is 2 from the end point (0, 0, 3).
    m_high = AddSphere("high", {0, 0, 5}, 0.2);
    // Beyond the end, but within 0.2 of the end point.
    m_end = AddSphere("end", {0, 0, 3.15}, 0.1);
    // A small circle near the girdle; it is locked, so it must stay where it is.
    m_locked = AddCircle("locked", {0, 0, 0.1}, 0.3);
    Doc().LockObject(CRhinoObjRef(m_locked));
    ASSERT_TRUE(m_circle && m_stone && m_seat && m_prong && m_high && m_end && m_locked);
  }
  // The centre of the live object of that name.
  ON_3dPoint CenterOf(const char* name) {
    // An EXPECT, not an ASSERT: a missing name gives the centre of an empty box and the caller's
    // comparison fails.
    CRhinoObject* o = Named(name);
    EXPECT_NE(o, nullptr) << name;
    ON_BoundingBox box;
    if (o) o->GetTightBoundingBox(box);
    return box.Center();
  }

  CRhinoObject *m_circle = nullptr, *m_stone = nullptr, *m_seat = nullptr, *m_prong = nullptr, *m_high = nullptr,
               *m_end = nullptr, *m_locked = nullptr;
};

TEST_F(MoudrobondTest, TypedDistanceMovesTheCircleAndItsSetObjects) {
  // "pick c", an empty answer ends the selection, MoveSetObjects toggles to Yes, the next empty
  // answer accepts the options, and 0.5 is typed as the distance.
  ASSERT_EQ(Run({"Moudrobond", "pick c", "", "MoveSetObjects", "", "0.5"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_FALSE(Printed("MovingDistance")) << Output();
  EXPECT_TRUE(Printed("Select circles to move normal direction")) << Output();
  EXPECT_TRUE(Printed("Select option ( MoveSetObjects=Yes SenserLength=3 ):")) << Output();
  // Moved by 0.5: the stone 0.3 → 0.8, the seat -0.6 → -0.1, the end sphere 3.15 → 3.65. The
  // prong, the high sphere and the locked circle stay.
  ExpectNear(CircleOf(Named("c")).center, ON_3dPoint(0, 0, 0.5), 1e-9);
  ExpectNear(CenterOf("stone"), ON_3dPoint(0, 0, 0.8), 1e-6);
  ExpectNear(CenterOf("seat"), ON_3dPoint(0, 0, -0.1), 1e-6);
  ExpectNear(CenterOf("end"), ON_3dPoint(0, 0, 3.65), 1e-6);
  ExpectNear(CenterOf("prong"), ON_3dPoint(1, 0, 0), 1e-6);
  ExpectNear(CenterOf("high"), ON_3dPoint(0, 0, 5), 1e-6);
  ExpectNear(CircleOf(Named("locked")).center, ON_3dPoint(0, 0, 0.1), 1e-9);
  EXPECT_FALSE(m_prong->IsDeleted());
  EXPECT_FALSE(m_locked->IsDeleted());

  // A sensor of 0.05 reaches the stone 0.3 above the girdle no more (0.25 from its end).
  ASSERT_EQ(Run({"SelNone", "Moudrobond", "pick c", "", "MoveSetObjects", "SenserLength=0.05", "", "-0.5"}), 0)
      << Output();
  // The circle returns from 0.5 to 0, while the stone and end sphere keep their 0.8 and 3.65.
  ExpectNear(CircleOf(Named("c")).center, ON_3dPoint(0, 0, 0), 1e-9);
  ExpectNear(CenterOf("stone"), ON_3dPoint(0, 0, 0.8), 1e-6);
  ExpectNear(CenterOf("end"), ON_3dPoint(0, 0, 3.65), 1e-6);
}

TEST_F(MoudrobondTest, DraggedDistancePreviewsAndEchoes) {
  const size_t f0 = Frames().size();
  // Empty answers end the selection and accept the options; the click at the origin is the base
  // point. The cursor at 3 units previews 0.3, and the click at 5 moves by 0.5.
  ASSERT_EQ(Run({"Moudrobond", "pick c", "", "", "0,0,0", "cursor 3,0,0", "5,0,0"}), 0) << Output();
  EXPECT_TRUE(Printed("MovingDistance is 0.500000\n")) << Output();
  EXPECT_TRUE(Printed("Moving distance or click on CPlan")) << Output();
  EXPECT_TRUE(Printed("Moving distance or move mouse and click")) << Output();
  ExpectNear(CircleOf(Named("c")).center, ON_3dPoint(0, 0, 0.5), 1e-9);
  ExpectNear(CenterOf("stone"), ON_3dPoint(0, 0, 0.3), 1e-6);  // MoveSetObjects is off

  ASSERT_EQ(Frames().size(), f0 + 1);
  const CRhinoDrawFrame& f = Frames()[f0];
  // The preview text has three decimals, while the echo below has six.
  ExpectCursorText(f, L"movingdistance 0.300", {3, 0, 0}, 20);
  const auto lines = Of(f, CRhinoDrawRecord::Line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->color, kWhite);
  EXPECT_EQ(lines[0]->thickness, 0);
  // A white line from the base point to the cursor.
  ExpectNear(lines[0]->points[0], ON_3dPoint(0, 0, 0), 1e-12);
  ExpectNear(lines[0]->points[1], ON_3dPoint(3, 0, 0), 1e-12);
  const auto curves = Of(f, CRhinoDrawRecord::Curve);
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_TRUE(curves[0]->color_unset);
  // The circle is previewed moved by 0.3 along its normal, at z = 0.3.
  EXPECT_TRUE(OnCircle(curves[0]->points, {0, 0, 0.3}, 1.0, {0, 0, 1}));

  // Leftwards, and straight down with equal x: against the normal.
  struct Case {
    // Each case gives the second click and the expected echo, and the z the circle should reach.
    const char* click;
    const char* echo;
    double z;
  } cases[] = {{"-2,0,0", "MovingDistance is -0.200000\n", 0.3},
               {"0.005,-1,0", "MovingDistance is -0.100001\n", 0.3 - 0.1 * std::sqrt(1 + 0.005 * 0.005)}};
  // Runs build on each other: c starts at 0.5, -0.2 takes it to 0.3, and the next case moves it by
  // -0.1·sqrt(1 + 0.005²) ≈ -0.10000125, printed as -0.100001.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click);
    Host().ClearOutput();
    ASSERT_EQ(Run({"SelNone", "Moudrobond", "pick c", "", "", "0,0,0", c.click}), 0) << Output();
    EXPECT_TRUE(Printed(c.echo)) << Output();
    ExpectNear(CircleOf(Named("c")).center, ON_3dPoint(0, 0, c.z), 1e-9);
  }
}

TEST_F(MoudrobondTest, LeavingADistancePromptCancelsAndMovesNothing) {
  // Three ways to leave: Escape at the first distance prompt; 0 then Escape at the second; a click
  // then an empty answer. Each ends with cancel.
  for (const std::vector<std::string>& answers : {std::vector<std::string>{"Esc"},
                                                  std::vector<std::string>{"0", "Esc"},
                                                  std::vector<std::string>{"1,1,0", ""}}) {
    std::vector<std::string> lines = {"SelNone", "Moudrobond => cancel", "pick c", "", "MoveSetObjects", ""};
    lines.insert(lines.end(), answers.begin(), answers.end());
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::cancel);
    EXPECT_FALSE(m_circle->IsDeleted());
    EXPECT_FALSE(m_stone->IsDeleted());
  }
  // A zero typed first: the second prompt measures from the world origin.
  ASSERT_EQ(Run({"SelNone", "Moudrobond", "pick c", "", "", "0", "0,3,0"}), 0) << Output();
  // Example: the click (0, 3, 0) is 3 from the world origin, which gives 0.3.
  EXPECT_TRUE(Printed("MovingDistance is 0.300000\n")) << Output();
  ExpectNear(CircleOf(Named("c")).center, ON_3dPoint(0, 0, 0.3), 1e-9);
  // Escape at the selection prompt fails.
  ASSERT_EQ(Run({"SelNone", "Moudrobond => failure", "Esc"}), 0) << Output();
}

TEST_F(MoudrobondTest, CirclesOnOneAxisMoveOnceEach) {
  // A second circle on the same axis, radius 1.2, selected with c.
  CRhinoObject* outer = AddCircle("outer", {0, 0, 0}, 1.2);
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(Run({"Moudrobond", "pick c outer", "", "MoveSetObjects", "", "0.5"}), 0) << Output();
  ExpectNear(CircleOf(Named("c")).center, ON_3dPoint(0, 0, 0.5), 1e-9);
  ExpectNear(CircleOf(Named("outer")).center, ON_3dPoint(0, 0, 0.5), 1e-9);
  // The stone moves once, 0.3 → 0.8, not once for each circle that reaches it.
  ExpectNear(CenterOf("stone"), ON_3dPoint(0, 0, 0.8), 1e-6);
}

TEST_F(LayoutTest, MoudrobondTakesAnyNumberOfPicks) {
  // 1001 picks in one selection, more than a thousand.
  const int n = 1001;
  // 40 per row, 3 apart: radius 1 circles never touch and all share one name.
  for (int i = 0; i < n; i++) AddCircle("many", {3.0 * (i % 40), 3.0 * (i / 40), 0}, 1.0);
  ASSERT_EQ(Run({"Moudrobond", "pick many", "", "", "0.25"}), 0) << Output();
  int moved = 0;
  for (CRhinoObject* o : Doc().LookupObjectsByName(L"many"))
    if (std::fabs(CircleOf(o).center.z - 0.25) < 1e-9) moved++;
  // Every circle must have reached z = 0.25.
  EXPECT_EQ(moved, n);
}

// ---------------------------------------------------------------- the demo

TEST_F(LayoutTest, DemoLaysStonesWithCuttersOnTheRingAndWritesItsFiles) {
  namespace fs = std::filesystem;
  // The example files are copied into a fresh demo folder, and the script writes into demo/out.
  const fs::path dir = fs::path(PublicDir()) / "demo";
  fs::create_directories(dir / "examples");
  fs::create_directories(dir / "out");
  for (const char* f : {"ring.jcd", "demo.jcs"})
    fs::copy_file(fs::path(JCAD_SOURCE_DIR) / "examples" / f, dir / "examples" / f);
  // The script uses relative paths, so the working directory is changed around the run and
  // restored before the ASSERT can end the test.
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  const int rc = Host().RunScriptFile("examples/demo.jcs");
  fs::current_path(here);
  ASSERT_EQ(rc, 0) << Output();

  for (const char* f : {"ring-stones.jcd", "ring-stones.step", "ring-stones.stl", "ring-stones.svg",
                        "ring-stones-top.svg"}) {
    EXPECT_TRUE(fs::exists(dir / "out" / f)) << f;
    // file_size throws when the file is missing, so the size is checked only for files that exist.
    if (fs::exists(dir / "out" / f)) { EXPECT_GT(fs::file_size(dir / "out" / f), 0u) << f; }
  }

  // Five stones of diameter 1.5 on top of the band (a tube of radius 1.2 at
  // 9.5 from the z axis, nudged by less than 0.01), each under a closed
  // cutter.
  std::vector<kit::StoneCircle> stones;
  // Cutters are paired with stones by their order in Live.
  std::vector<const ON_Brep*> cutters;
  for (CRhinoObject* o : Live()) {
    // Named objects are skipped; only unnamed circles and breps are counted as stones and cutters.
    if (!o->Attributes().m_name.IsEmpty()) continue;
    kit::StoneCircle sc;
    if (kit::FullCircleTest(ON_Curve::Cast(o->Geometry()), &sc)) stones.push_back(sc);
    if (const ON_Brep* b = ON_Brep::Cast(o->Geometry())) cutters.push_back(b);
  }
  ASSERT_EQ(stones.size(), 5u);
  ASSERT_EQ(cutters.size(), 5u);
  for (size_t i = 0; i < stones.size(); i++) {
    const kit::StoneCircle& sc = stones[i];
    EXPECT_NEAR(sc.radius, 0.75, 1e-9);
    ExpectNear(sc.normal, ON_3dVector(0, 0, 1), 0.01);  // the nudge tilts the top a little
    // 0.011 covers the nudge of less than 0.01 plus a small margin, both off the axis and in
    // height.
    EXPECT_NEAR(std::hypot(sc.center.x, sc.center.y), 9.5, 0.011);
    EXPECT_NEAR(sc.center.z, 1.2, 0.011);
    // Each cutter must be a closed solid.
    EXPECT_TRUE(cutters[i]->IsSolid());
    ON_BoundingBox box;
    cutters[i]->GetTightBoundingBox(box);
    // Each cutter's box must contain the centre of the stone at the same index.
    EXPECT_TRUE(box.IsPointIn(sc.center)) << "cutter " << i;
  }
}

}  // namespace
