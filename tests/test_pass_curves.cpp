// Section curves along a pass curve (Kibrebrias): the anchor where a
// section's mean plane cuts the pass curve, the move, scale and rotate
// modes with their previews, the remembered factor and angle in
// Kibrebrias_Info, and the signed angle of AngleInPlane.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kit/curves/pass_anchor.h"
#include "kit/shell/public_files.h"
#include "rhino_geomops.h"
#include "curve_commands.h"
#include "support.h"

namespace {

using jtest::ExpectNear;
using jtest::HostTest;

// ---------------------------------------------------------------- anchor and angle

TEST(PassAnchor, CircleOnAStraightPassAnchorsAtItsCentre) {
  ON_LineCurve pass(ON_3dPoint(0, 0, -10), ON_3dPoint(0, 0, 10));
  ON_NurbsCurve circle;
  ASSERT_TRUE(ON_Circle(ON_Plane(ON_3dPoint(0, 0, 3), ON_3dVector(0, 0, 1)), 2.0).GetNurbForm(circle));
  kit::PassAnchor a;
  ASSERT_EQ(kit::PassCurveAnchor(circle, pass, 0.001, &a), kit::AnchorOutcome::found);
  ExpectNear(a.P0, ON_3dPoint(0, 0, 3));
  ExpectNear(a.T0, ON_3dVector(0, 0, 1), 1e-9);
  EXPECT_NEAR(a.t0, 13.0, 1e-6);  // the line's parameter is its length from (0, 0, -10)

  // A straight section makes no plane: the closest point to its midpoint.
  ON_LineCurve straight(ON_3dPoint(-1, 0, 3), ON_3dPoint(1, 0, 3));
  ASSERT_EQ(kit::PassCurveAnchor(straight, pass, 0.001, &a), kit::AnchorOutcome::found);
  ExpectNear(a.P0, ON_3dPoint(0, 0, 3));

  // The reference circle: a box 2 x 0 x 0 gives R = 1, S at P0 + x.
  ON_BoundingBox box(ON_3dPoint(-1, 0, 3), ON_3dPoint(1, 0, 3));
  ASSERT_TRUE(kit::AnchorReferenceCircle(box, &a));
  EXPECT_NEAR(a.R, 1.0, 1e-12);
  ExpectNear(a.S, ON_3dPoint(1, 0, 3), 1e-12);
  ExpectNear(a.L.to, ON_3dPoint(1000, 0, 3), 1e-9);
}

TEST(PassAnchor, APassCurveThatMissesOrOnlyOverlapsTheSquareIsTooShort) {
  ON_NurbsCurve circle;
  ASSERT_TRUE(ON_Circle(ON_Plane(ON_3dPoint(0, 0, 3), ON_3dVector(0, 0, 1)), 2.0).GetNurbForm(circle));
  kit::PassAnchor a;
  struct Case {
    const char* what;
    ON_3dPoint from, to;
  } cases[] = {{"ends below the section", {0, 0, -10}, {0, 0, 2}},
               {"lies in the section's plane", {-10, 1, 3}, {10, 1, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ON_LineCurve line(c.from, c.to);
    EXPECT_EQ(kit::PassCurveAnchor(circle, line, 0.001, &a), kit::AnchorOutcome::too_short);
    // The same in-plane pass as a NURBS curve.
    ON_NurbsCurve nurbs;
    ASSERT_TRUE(line.GetNurbForm(nurbs));
    EXPECT_EQ(kit::PassCurveAnchor(circle, nurbs, 0.001, &a), kit::AnchorOutcome::too_short);
  }
}

TEST(PassAnchor, TheCrossingNearerTheSectionsCentreWins) {
  // The pass circle r = 10 in the plane y = 0 crosses the section's plane
  // z = 0 at (10, 0, 0) and (-10, 0, 0); the section sits at (-10, 0, 0).
  ON_NurbsCurve pass, section;
  ASSERT_TRUE(ON_Circle(ON_Plane(ON_3dPoint::Origin, ON_3dVector(0, 1, 0)), 10.0).GetNurbForm(pass));
  ASSERT_TRUE(ON_Circle(ON_Plane(ON_3dPoint(-10, 0, 0), ON_3dVector(0, 0, 1)), 1.0).GetNurbForm(section));
  kit::PassAnchor a;
  ASSERT_EQ(kit::PassCurveAnchor(section, pass, 0.001, &a), kit::AnchorOutcome::found);
  ExpectNear(a.P0, ON_3dPoint(-10, 0, 0));
  EXPECT_NEAR(std::fabs(a.T0.z), 1.0, 1e-9);
}

TEST(AngleInPlane, CountsCounterClockwiseFromTheStartAndRefusesPointsOffThePlane) {
  const ON_Plane plane(ON_3dPoint(0, 0, 3), ON_3dVector(0, 0, 1));
  const ON_3dPoint c(0, 0, 3), s(1, 0, 3);
  struct Case {
    ON_3dPoint q;
    bool ok;
    double degrees;
  } cases[] = {
      {{0, 1, 3}, true, 90},                  // a quarter turn left
      {{0, -1, 3}, true, 270},                // beyond the line through c and s: more than 180
      {{-1, 0, 3}, true, 180},
      {{5, 0, 3}, true, 0},                   // on s's ray
      {{0, 1, 3 + 2e-6}, false, 0},           // 2e-6 off the plane
      {{0, 0, 3}, false, 0},                  // q = c
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.q.y);
    double angle = -1.0;
    EXPECT_EQ(kit::AngleInPlane(plane, c, s, k.q, &angle), k.ok);
    if (k.ok)
      EXPECT_NEAR(angle * 180.0 / ON_PI, k.degrees, 1e-9);
    else
      EXPECT_EQ(angle, -1.0);  // left unchanged
  }
}

TEST(PassMoveTransform, OnRingTurnsAboutWorldYOnly) {
  // Tangents that differ only in y: a pure translation.
  const ON_Xform xf = kit::PassMoveTransform(kit::PassMove::on_ring, ON_3dVector(1, 0, 0), ON_3dPoint(0, 0, 0),
                                             ON_3dVector(1, 1, 0), ON_3dPoint(2, 3, 4));
  ExpectNear(xf * ON_3dPoint(1, 1, 1), ON_3dPoint(3, 4, 5), 1e-12);
  // The free-form chain ends on the real tangent: the direction T0 lands on T1.
  const ON_3dVector T0(0, 0.6, 0.8), T1(0.6, 0.8, 0);
  const ON_Xform ff = kit::PassMoveTransform(kit::PassMove::on_ring_free, T0, ON_3dPoint::Origin, T1, ON_3dPoint(1, 0, 0));
  const ON_3dPoint tip = ff * ON_3dPoint(T0.x, T0.y, T0.z);
  ExpectNear(tip - ff * ON_3dPoint::Origin, T1, 1e-9);
}

// ---------------------------------------------------------------- the offset write

TEST_F(HostTest, OffsetWriteKeepsTheOtherBytesAndCreatesTheFile) {
  const kit::PublicInfoFile file(L"Kibrebrias_Info");
  const std::string path = PublicDir() + "/Kibrebrias_Info";
  const double thirty = 30.0, two = 2.0;
  ASSERT_TRUE(file.WriteAt(8, &thirty, 1));
  // 30 = 0x403E000000000000, little-endian; bytes 0-7 are zero-filled.
  EXPECT_EQ(jtest::FileBytes(path), std::string(8, '\0') + std::string("\0\0\0\0\0\0\x3E\x40", 8));
  ASSERT_TRUE(file.WriteAt(0, &two, 1));
  EXPECT_EQ(jtest::FileBytes(path), std::string("\0\0\0\0\0\0\0\x40\0\0\0\0\0\0\x3E\x40", 16));

  // Three failed opens: one line, nothing written, 20 ms after each attempt.
  rhwin::ClearSleeps();
  rhwin::FailNextOpens(L"C:\\Users\\Public\\Kibrebrias_Info", 3);
  EXPECT_FALSE(file.WriteAt(0, &thirty, 1, L"Failed to make Kibrebrias_Info."));
  EXPECT_NE(Output().find("Failed to make Kibrebrias_Info.\n"), std::string::npos) << Output();
  EXPECT_EQ(rhwin::Sleeps(), std::vector<DWORD>({20, 20, 20}));
  EXPECT_EQ(jtest::FileBytes(path).size(), 16u);
  EXPECT_EQ(jtest::FileBytes(path).substr(0, 8), std::string("\0\0\0\0\0\0\0\x40", 8));
}

// ---------------------------------------------------------------- the command

class KibrebriasTest : public jtest::CurveCommandTest {
 protected:
  void SetUp() override {
    CurveCommandTest::SetUp();
    m_pass = AddLine("pass", {0, 0, -10}, {0, 0, 10});
    ASSERT_NE(m_pass, nullptr);
  }
  static ON_3dPoint BoxCentre(const CRhinoObject* o) { return BoxOf(o).Center(); }
  static void ExpectEnds(const CRhinoObject* o, const ON_3dPoint& a, const ON_3dPoint& b) {
    const ON_Curve* c = CurveOf(o);
    ASSERT_NE(c, nullptr);
    ExpectNear(c->PointAtStart(), a);
    ExpectNear(c->PointAtEnd(), b);
  }
  std::string InfoBytes() const { return jtest::FileBytes(PublicDir() + "/Kibrebrias_Info"); }

  CRhinoObject* m_pass = nullptr;
};

TEST_F(KibrebriasTest, MoveReplacesTheSectionOnTheCurrentLayerOrAddsCopies) {
  ON_Layer layer;
  layer.m_name = L"sections";
  const int other = Doc().LayerTable().AddLayer(layer);
  CRhinoObject* circle = nullptr;
  {
    ON_NurbsCurve nc;
    ASSERT_TRUE(ON_Circle(ON_Plane(ON_3dPoint(0, 0, 3), ON_3dVector(0, 0, 1)), 2.0).GetNurbForm(nc));
    circle = AddNamed("c", nc, other);
  }
  ASSERT_EQ(Run({"Kibrebrias => any", "", "pick pass", "pick c", "0,0,5", ""}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::failure);  // every path
  EXPECT_TRUE(Printed("ModeChange")) << Output();
  EXPECT_TRUE(Printed("New location of curve ( Copy=No ):")) << Output();
  EXPECT_TRUE(circle->IsDeleted());
  std::vector<CRhinoObject*> added = NewCurves();
  ASSERT_EQ(added.size(), 1u);
  ExpectNear(BoxCentre(added[0]), ON_3dPoint(0, 0, 5));
  EXPECT_EQ(added[0]->Attributes().m_layer_index, Doc().LayerTable().CurrentLayerIndex());
  EXPECT_NE(added[0]->Attributes().m_layer_index, other);

  // Copy on: three clicks, three copies from the section's own place.
  ON_NurbsCurve nc;
  ASSERT_TRUE(ON_Circle(ON_Plane(ON_3dPoint(0, 0, 3), ON_3dVector(0, 0, 1)), 2.0).GetNurbForm(nc));
  CRhinoObject* second = AddNamed("d", nc);
  ASSERT_EQ(Run({"Kibrebrias => any", "", "pick pass", "pick d", "Copy", "0,0,4", "0,0,6", "0,0,8", "", ""}), 0)
      << Output();
  EXPECT_FALSE(second->IsDeleted());
  added = NewCurves();
  ASSERT_EQ(added.size(), 4u);
  for (int k = 1; k < 4; k++) ExpectNear(BoxCentre(added[k]), ON_3dPoint(0, 0, 2.0 + 2.0 * k));
}

TEST_F(KibrebriasTest, MoveOnRingTurnsTheSectionAboutWorldY) {
  Doc().DeleteObject(m_pass);
  AddCircle("ring", {0, 0, 0}, 10.0, {0, 1, 0});
  CRhinoObject* section = AddCircle("s", {10, 0, 0}, 1.0);
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=MoveOnRing", "pick ring", "pick s", "0,0,10", ""}), 0) << Output();
  EXPECT_TRUE(section->IsDeleted());
  const std::vector<CRhinoObject*> added = NewCurves();
  ASSERT_EQ(added.size(), 1u);
  // The tangent turns from z at (10, 0, 0) to x at (0, 0, 10): a quarter
  // turn about Y, so the circle's plane z = 0 becomes x = 0.
  ON_BoundingBox box;
  added[0]->GetTightBoundingBox(box);
  ExpectNear(box.Center(), ON_3dPoint(0, 0, 10));
  EXPECT_NEAR(box.m_max.x - box.m_min.x, 0.0, 1e-6);
  EXPECT_NEAR(box.m_max.y - box.m_min.y, 2.0, 1e-6);
  EXPECT_NEAR(box.m_max.z - box.m_min.z, 2.0, 1e-6);
}

TEST_F(KibrebriasTest, APassCurveThatStopsShortEndsTheCommand) {
  Doc().DeleteObject(m_pass);
  AddLine("short", {0, 0, -10}, {0, 0, 2});
  CRhinoObject* circle = AddCircle("c", {0, 0, 3}, 2.0);
  ASSERT_EQ(Run({"Kibrebrias => any", "", "pick short", "pick c"}), 0) << Output();
  EXPECT_TRUE(Printed("Error!!!Pass curve is too short.\n")) << Output();
  EXPECT_FALSE(circle->IsDeleted());
  EXPECT_TRUE(NewCurves().empty());
  EXPECT_EQ(LastResult(), CRhinoCommand::failure);
}

TEST_F(KibrebriasTest, ScaleByTypedOrPickedFactorAboutEachSectionsAnchor) {
  AddLine("s", {-1, 0, 3}, {1, 0, 3});
  // R = 1 (half the box diagonal 2), S = (1, 0, 3): typed 2 doubles the line.
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Scale", "pick pass", "pick s", "", "2", ""}), 0) << Output();
  EXPECT_TRUE(Printed("Scale factor or move mouse and click.Default scale factor <1> ( Copy=No ):")) << Output();
  ExpectEnds(Named("s"), {-2, 0, 3}, {2, 0, 3});
  // A click 4 from P0 on the constraint line: factor 4 / R with R = 2 now.
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Scale", "pick pass", "pick s", "", "4,0,3", ""}), 0) << Output();
  ExpectEnds(Named("s"), {-4, 0, 3}, {4, 0, 3});
  // Zero would collapse the section into a point: the document refuses the
  // degenerate result and the section stays as it was.
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Scale", "pick pass", "pick s", "", "0", ""}), 0) << Output();
  ExpectEnds(Named("s"), {-4, 0, 3}, {4, 0, 3});

  // Three sections, one factor, each about its own anchor (0, 0, z).
  AddLine("a", {-1, 0, 1}, {1, 0, 1});
  AddLine("b", {0, -1, 5}, {0, 1, 5});
  AddLine("c", {2, 0, 7}, {4, 0, 7});
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Scale", "pick pass", "pick a b c", "", "3", ""}), 0) << Output();
  ExpectEnds(Named("a"), {-3, 0, 1}, {3, 0, 1});
  ExpectEnds(Named("b"), {0, -3, 5}, {0, 3, 5});
  ExpectEnds(Named("c"), {6, 0, 7}, {12, 0, 7});  // anchor (0, 0, 7): 2 -> 6, 4 -> 12
}

TEST_F(KibrebriasTest, AnEdgeAsSectionAddsACurveAndLeavesThePolysurface) {
  // Box [-1, 1] x [-1, 1] x [2, 4]: R = sqrt(2^2 + 2^2 + 2^2) / 2 = sqrt(3).
  CRhinoObject* box = AddBox("box", {-1, -1, 2}, {1, 1, 4});
  const ON_Brep* brep = ON_Brep::Cast(box->Geometry());
  ASSERT_NE(brep, nullptr);
  const ON_BrepEdge& edge = *brep->m_E[0];
  const ON_3dPoint a = edge.PointAtStart(), b = edge.PointAtEnd();
  const ON_3dPoint P0(0, 0, 0.5 * (a.z + b.z));  // a straight section: the pass point nearest its midpoint
  // A click 2 sqrt(3) from P0 along S's direction (+x): factor 2.
  char pick[64];
  std::snprintf(pick, sizeof pick, "%.15g,0,%.15g", 2.0 * std::sqrt(3.0), P0.z);
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Scale", "pick pass", "pick box/edge:0", "", pick, ""}), 0) << Output();
  EXPECT_FALSE(box->IsDeleted());
  EXPECT_EQ(ON_Brep::Cast(box->Geometry()), brep);  // the same geometry, unchanged
  const std::vector<CRhinoObject*> added = NewCurves();
  ASSERT_EQ(added.size(), 1u);
  ExpectEnds(added[0], P0 + 2.0 * (a - P0), P0 + 2.0 * (b - P0));
}

TEST_F(KibrebriasTest, RotateByTypedOrPickedAngleAboutTheTangent) {
  AddLine("s", {-1, 0, 3}, {1, 0, 3});
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Rotate", "pick pass", "pick s", "90", ""}), 0) << Output();
  EXPECT_TRUE(Printed("Rotation angle or move mouse and click.Default angle <0> ( Copy=No ):")) << Output();
  ExpectEnds(Named("s"), {0, -1, 3}, {0, 1, 3});
  // A click on the reference circle a quarter turn from S = (1, 0, 3).
  AddLine("t", {-1, 0, 3}, {1, 0, 3});
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Rotate", "pick pass", "pick t", "0,1,3", ""}), 0) << Output();
  ExpectEnds(Named("t"), {0, -1, 3}, {0, 1, 3});
  // 400 is refused and offered again; -90 turns by 270 and is stored so.
  AddLine("u", {-1, 0, 3}, {1, 0, 3});
  Host().ClearOutput();
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Rotate", "pick pass", "pick u", "400", "-90", ""}), 0) << Output();
  EXPECT_TRUE(Printed("Default angle <400> ( Copy=No ):")) << Output();
  ExpectEnds(Named("u"), {0, 1, 3}, {0, -1, 3});  // 270 about +z: (-1, 0) -> (0, 1)
  EXPECT_EQ(InfoBytes().substr(8), std::string("\0\0\0\0\0\xE0\x70\x40", 8));  // 270 = 0x4070E00000000000
}

TEST_F(KibrebriasTest, TheFileKeepsTheLastFactorAndAngle) {
  AddLine("s", {-1, 0, 3}, {1, 0, 3});
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Rotate", "pick pass", "pick s", "30", "Mode=Scale", "pick s", "", "Esc",
                 "Esc"}),
            0)
      << Output();
  // Written only by Rotate: the Scale slot is zero and is offered.
  EXPECT_TRUE(Printed("Default scale factor <0>")) << Output();
  EXPECT_EQ(InfoBytes(), std::string("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x3E\x40", 16));

  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Scale", "pick pass", "pick s", "", "2", ""}), 0) << Output();
  EXPECT_EQ(InfoBytes(), std::string("\0\0\0\0\0\0\0\x40\0\0\0\0\0\0\x3E\x40", 16));
  Host().ClearOutput();
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Scale", "pick pass", "pick s", "", "Esc", "Esc"}), 0) << Output();
  EXPECT_TRUE(Printed("Default scale factor <2>")) << Output();
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Rotate", "pick pass", "pick s", "Esc", "Esc"}), 0) << Output();
  EXPECT_TRUE(Printed("Default angle <30>")) << Output();

  // Every open fails: one message after three attempts, the mode's own value offered.
  Host().ClearOutput();
  rhwin::FailNextOpens(L"C:\\Users\\Public\\Kibrebrias_Info", 3);
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Scale", "pick pass", "pick s", "", "Esc", "Esc"}), 0) << Output();
  EXPECT_TRUE(Printed("Failed to read Kibrebrias_Info.\n")) << Output();
  EXPECT_TRUE(Printed("Default scale factor <1>")) << Output();
}

TEST_F(KibrebriasTest, NoFileOffersOneAndZero) {
  AddLine("s", {-1, 0, 3}, {1, 0, 3});
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Scale", "pick pass", "pick s", "", "Esc", "Esc"}), 0) << Output();
  EXPECT_TRUE(Printed("Failed to read Kibrebrias_Info.\n")) << Output();
  EXPECT_TRUE(Printed("Default scale factor <1>")) << Output();
  std::remove((PublicDir() + "/Kibrebrias_Info").c_str());
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Rotate", "pick pass", "pick s", "Esc", "Esc"}), 0) << Output();
  EXPECT_TRUE(Printed("Default angle <0>")) << Output();
  ExpectEnds(Named("s"), {-1, 0, 3}, {1, 0, 3});
}

// ---------------------------------------------------------------- previews

class KibrebriasPreviewTest : public KibrebriasTest {
 protected:
  // The screen point `left` pixels left of and `up` above the cursor.
  static ON_2dPoint Beside(const ON_3dPoint& cursor, double left, double up) {
    const ON_2dPoint s = Screen(cursor);
    return ON_2dPoint(s.x - left, s.y - up);
  }
  static void ExpectText(const CRhinoDrawFrame& f, const std::wstring& text, const ON_2dPoint& at) {
    for (const CRhinoDrawRecord* r : Of(f, CRhinoDrawRecord::String)) {
      if (r->text != text) continue;
      EXPECT_EQ(r->color, ON_Color(255, 255, 255));
      EXPECT_EQ(r->height, 24);
      EXPECT_EQ(r->font, L"System");
      EXPECT_NEAR(r->screen.x, at.x, 1e-6);
      EXPECT_NEAR(r->screen.y, at.y, 1e-6);
      return;
    }
    ADD_FAILURE() << "no text \"" << ON_wString(text.c_str()).ToUtf8() << "\"";
  }
};

TEST_F(KibrebriasPreviewTest, MovePreviewDrawsTheMovedSectionAndTheCopyNote) {
  AddCircle("c", {0, 0, 3}, 2.0);
  const size_t f0 = Frames().size();
  ASSERT_EQ(Run({"Kibrebrias => any", "", "pick pass", "pick c", "Copy", "cursor 0,0,5", "Esc", ""}), 0) << Output();
  ASSERT_EQ(Frames().size(), f0 + 1);
  const CRhinoDrawFrame& f = Frames()[f0];
  const ON_3dPoint Q(0, 0, 5);
  ExpectText(f, L"copy mode is ON", Beside(Q, 55, -20));
  ExpectText(f, L"distance is now 2.00", Beside(Q, 55, 20));  // "distance is now 2.000000" cut to 20
  const auto curves = Of(f, CRhinoDrawRecord::Curve);
  ASSERT_EQ(curves.size(), 1u);
  for (const ON_3dPoint& p : curves[0]->points) {
    EXPECT_NEAR(p.z, 5.0, 1e-6);
    EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 1e-6);
  }
  EXPECT_TRUE(NewCurves().empty());  // nothing added before a click
}

TEST_F(KibrebriasPreviewTest, ScaleShowsTheWholeFactorAndRotateCutsTheAngle) {
  AddLine("s", {-1, 0, 3}, {1, 0, 3});
  size_t f0 = Frames().size();
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Scale", "pick pass", "pick s", "", "cursor 123.456,0,3", "Esc", ""}), 0)
      << Output();
  ASSERT_EQ(Frames().size(), f0 + 1);
  ExpectText(Frames()[f0], L"scale factor 123.456000", Beside({123.456, 0, 3}, 55, 20));  // 24 characters, whole
  EXPECT_EQ(Of(Frames()[f0], CRhinoDrawRecord::String).size(), 1u);  // Copy is off: no note

  f0 = Frames().size();
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Rotate", "pick pass", "pick s", "cursor 0,1,3", "Esc", ""}), 0)
      << Output();
  ASSERT_EQ(Frames().size(), f0 + 1);
  ExpectText(Frames()[f0], L"rotation angle 90.00", Beside({0, 1, 3}, 55, 20));
  const auto curves = Of(Frames()[f0], CRhinoDrawRecord::Curve);
  ASSERT_EQ(curves.size(), 1u);
  ExpectNear(curves[0]->points.front(), ON_3dPoint(0, -1, 3));
  EXPECT_EQ(Of(Frames()[f0], CRhinoDrawRecord::Circle).size(), 1u);
}

TEST_F(KibrebriasPreviewTest, ARotatePointWhoseAngleCannotBeMeasuredIsRefusedAndDrawsNoAngle) {
  // Rotating by an angle that AngleInPlane could not measure would use an
  // unset value: the frame draws no turned section and no label, and the
  // click is asked again. A section 4e-10 long at x = 9e6 gives R = 2e-10,
  // below the spacing of doubles there (about 1.9e-9): S rounds onto P0.
  Doc().DeleteObject(m_pass);
  AddLine("far", {9e6, 0, -10}, {9e6, 0, 10});
  ASSERT_NE(AddLine("tiny", {9e6, -2e-10, 0}, {9e6, 2e-10, 0}), nullptr);
  const size_t f0 = Frames().size();
  ASSERT_EQ(Run({"Kibrebrias => any", "Mode=Rotate", "pick far", "pick tiny", "cursor 9e6,1,0", "9e6,1,0", "Esc", ""}),
            0)
      << Output();
  ASSERT_GE(Frames().size(), f0 + 1);
  EXPECT_TRUE(Of(Frames()[f0], CRhinoDrawRecord::Curve).empty());
  EXPECT_TRUE(Of(Frames()[f0], CRhinoDrawRecord::String).empty());
  EXPECT_EQ(Of(Frames()[f0], CRhinoDrawRecord::Circle).size(), 1u);
  // Asked again after the click.
  const size_t click = Output().find(": 9e6,1,0\n");
  ASSERT_NE(click, std::string::npos) << Output();
  EXPECT_NE(Output().find("Rotation angle or move mouse and click", click), std::string::npos) << Output();
  ExpectEnds(Named("tiny"), {9e6, -2e-10, 0}, {9e6, 2e-10, 0});
}

TEST_F(KibrebriasTest, JapaneseTextsHelpKeyAndBadInput) {
  AddCircle("c", {0, 0, 3}, 2.0);
  const size_t launched = Host().Launcher().m_launched.size();
  ASSERT_EQ(Run({"Language 1041", "Kibrebrias => any", "", "h", "pick pass", "Esc"}), 0) << Output();
  EXPECT_TRUE(Printed("動作モード変更")) << Output();
  EXPECT_TRUE(Printed("パス曲線を選択。コマンドヘルプは'H'キー。")) << Output();
  EXPECT_TRUE(Printed("移動させる曲線を選択")) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), launched + 1);
  EXPECT_NE(Host().Launcher().m_launched.back().find("Halvik'sEditCurvePoints.htm#Kibrebrias_command"),
            std::string::npos);
  // A pick of a missing object stops the script and changes nothing.
  EXPECT_NE(Run({"Language 1033", "Kibrebrias => any", "", "pick pass", "pick nothing_here", "0,0,5"}), 0);
  EXPECT_FALSE(Named("c")->IsDeleted());
  EXPECT_TRUE(NewCurves().empty());
}

}  // namespace
