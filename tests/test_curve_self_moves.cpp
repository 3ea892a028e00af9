// Curves moved about themselves: Louskiax scales each picked curve about
// its own centre, Moufeind turns each about its own chord, Tavund lays a
// straight line as long as a curve, Diafiakim fits a profile to a base
// line. Driven from scripts, with the drag previews' frames.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kit/transforms/drag.h"
#include "curve_commands.h"
#include "support.h"

namespace {

using jtest::ExpectNear;

class SelfMovesTest : public jtest::CurveCommandTest {
 protected:
  // The frame's one text (null when it drew none or several).
  static const CRhinoDrawRecord* TextOf(const CRhinoDrawFrame& f) {
    const auto texts = Of(f, CRhinoDrawRecord::String);
    return texts.size() == 1 ? texts[0] : nullptr;
  }
};

// ---------------------------------------------------------------- drag kinds

TEST(DragKinds, TenDegreeKindAndFactorFloorAndLabelOffsets) {
  EXPECT_DOUBLE_EQ(kit::TypedToDrag(kit::DragKind::TenDegree, 90.0), 9.0);     // v = 0.1 a
  EXPECT_DOUBLE_EQ(kit::AppliedValue(kit::DragKind::TenDegree, -3.0), -30.0);  // 10 v degrees
  EXPECT_DOUBLE_EQ(kit::AppliedValue(kit::DragKind::Angle, 1.0), 20.0);        // the landed kind unchanged
  EXPECT_DOUBLE_EQ(kit::FlooredScaleFactor(5.0), 1.5);
  EXPECT_DOUBLE_EQ(kit::FlooredScaleFactor(-15.0), 0.01);  // max(0.01, -0.5)
  EXPECT_EQ(std::wstring(kit::CursorValueText(kit::DragKind::TenDegree, 9.0, 22).Array()), L"rotation angle 90.0000");  // 22 characters
}

// ---------------------------------------------------------------- Louskiax

TEST_F(SelfMovesTest, LouskiaxScalesEachCurveAboutItsCentreKeepingItsAttributes) {
  ON_Layer layer;
  layer.m_name = L"red";
  const int red = Doc().LayerTable().AddLayer(layer);
  CRhinoObject* c = AddCircle("c", {5, 0, 0}, 1.0);
  CRhinoObjectAttributes attrs = c->Attributes();
  attrs.m_layer_index = red;
  attrs.m_color = ON_Color(255, 0, 0);
  attrs.m_color_source = CRhinoObjectAttributes::color_from_object;
  ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(c), attrs));
  CRhinoObject* d = AddCircle("d", {0, 5, 0}, 1.0);

  ASSERT_EQ(Run({"Louskiax => success", "pick c d", "", "2"}), 0) << Output();
  EXPECT_TRUE(Printed("ScaleTransformation factor or click on CPlan ( DeleteOrigin=Yes ):")) << Output();
  EXPECT_TRUE(c->IsDeleted());
  EXPECT_TRUE(d->IsDeleted());
  std::vector<CRhinoObject*> added = NewCurves();
  ASSERT_EQ(added.size(), 0u);  // the copies carry the picked names
  ON_BoundingBox box = BoxOf(Named("c"));
  ExpectNear(box.Center(), ON_3dPoint(5, 0, 0));
  EXPECT_NEAR(box.m_max.x - box.m_min.x, 4.0, 1e-6);  // r = 2
  EXPECT_EQ(Named("c")->Attributes().m_layer_index, red);
  EXPECT_EQ(Named("c")->Attributes().m_color, ON_Color(255, 0, 0));
  ExpectNear(BoxOf(Named("d")).Center(), ON_3dPoint(0, 5, 0));

  // -3 is held at 0.01; DeleteOrigin No keeps the picked curve.
  CRhinoObject* e = AddCircle("e", {0, 0, 0}, 1.0);
  ASSERT_EQ(Run({"Louskiax => success", "pick e", "", "DeleteOrigin", "-3"}), 0) << Output();
  EXPECT_FALSE(e->IsDeleted());
  std::vector<CRhinoObject*> es;
  for (CRhinoObject* o : Live())
    if (ON_wString(o->Attributes().Name()) == ON_wString(L"e")) es.push_back(o);
  ASSERT_EQ(es.size(), 2u);
  const ON_BoundingBox small = BoxOf(es[1] == e ? es[0] : es[1]);
  EXPECT_NEAR(small.m_max.x - small.m_min.x, 0.02, 1e-9);  // 2 x 0.01
}

TEST_F(SelfMovesTest, LouskiaxOnAnEdgeKeepsThePolysurface) {
  // Deleting "the picked object" of an edge pick would delete the whole
  // polysurface: the scaled edge is added and the polysurface stays.
  CRhinoObject* box = AddBox("box", {0, 0, 0}, {2, 2, 2});
  ASSERT_EQ(Run({"Louskiax => success", "pick box/edge:0", "", "2"}), 0) << Output();
  EXPECT_FALSE(box->IsDeleted());
  std::vector<CRhinoObject*> scaled;
  for (CRhinoObject* o : Live())
    if (o->ObjectType() == ON::curve_object) scaled.push_back(o);
  ASSERT_EQ(scaled.size(), 1u);
  double length = 0.0;
  ASSERT_TRUE(CurveOf(scaled[0])->GetLength(&length));
  EXPECT_NEAR(length, 4.0, 1e-9);  // an edge of 2, doubled
}

TEST_F(SelfMovesTest, LouskiaxTypedOneOpensTheDragAndPreviewsTheFactor) {
  AddCircle("c", {5, 0, 0}, 1.0);
  const size_t f0 = Frames().size();
  ASSERT_EQ(Run({"Louskiax => success", "pick c", "", "1", "cursor 5,0,0", "cursor -15,0,0", "Esc"}), 0) << Output();
  EXPECT_TRUE(Printed("ScaleTransformation factor or move mouse and click ( DeleteOrigin=Yes ):")) << Output();
  ASSERT_EQ(Frames().size(), f0 + 2);
  // Base at the origin; 5 to the right: 1 + 0.1 x 5 = 1.5.
  const CRhinoDrawRecord* label = TextOf(Frames()[f0]);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, L"scale factor 1.50000");
  const ON_2dPoint s = Screen({5, 0, 0});
  EXPECT_NEAR(label->screen.x, s.x - 55, 1e-6);
  EXPECT_NEAR(label->screen.y, s.y - 20, 1e-6);
  const auto lines = Of(Frames()[f0], CRhinoDrawRecord::Line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->color, ON_Color(255, 255, 255));
  ASSERT_EQ(Of(Frames()[f0], CRhinoDrawRecord::Curve).size(), 1u);
  // 15 to the left: max(0.01, -0.5), the curve is not drawn.
  EXPECT_TRUE(Of(Frames()[f0 + 1], CRhinoDrawRecord::Curve).empty());
  // Escape at the drag: factor 1, the curve replaced by an identical copy.
  ON_BoundingBox box = BoxOf(Named("c"));
  EXPECT_NEAR(box.m_max.x - box.m_min.x, 2.0, 1e-9);
}

// ---------------------------------------------------------------- Moufeind

TEST_F(SelfMovesTest, MoufeindTurnsAnArcAboutItsChord) {
  // The arc from (-5, 0, 0) through (0, 5, 0) to (5, 0, 0): a quarter turn
  // about its chord (along +x) carries its middle (0, 5, 0) to (0, 0, 5).
  ON_Arc arc(ON_3dPoint(-5, 0, 0), ON_3dPoint(0, 5, 0), ON_3dPoint(5, 0, 0));
  ON_NurbsCurve nc;
  ASSERT_TRUE(arc.GetNurbForm(nc));
  CRhinoObject* a = AddNamed("arc", nc);
  ASSERT_EQ(Run({"Moufeind => success", "pick arc", "", "90"}), 0) << Output();
  EXPECT_TRUE(Printed("Rotation angle or click on CPlan ( Copy=No ):")) << Output();
  EXPECT_TRUE(a->IsDeleted());
  const ON_Curve* c = CurveOf(Named("arc"));
  ASSERT_NE(c, nullptr);
  ExpectNear(c->PointAt(c->Domain().Mid()), ON_3dPoint(0, 0, 5));
  ExpectNear(c->PointAtStart(), ON_3dPoint(-5, 0, 0));
  EXPECT_TRUE(NewCurves().empty());
}

TEST_F(SelfMovesTest, MoufeindDragLeftTurnsBackAndCopyYesKeepsTheUnturnedCurve) {
  ON_Arc arc(ON_3dPoint(-5, 0, 0), ON_3dPoint(0, 5, 0), ON_3dPoint(5, 0, 0));
  ON_NurbsCurve nc;
  ASSERT_TRUE(arc.GetNurbForm(nc));
  AddNamed("arc", nc);
  const size_t f0 = Frames().size();
  ASSERT_EQ(Run({"Moufeind => success", "pick arc", "", "0,0,0", "Copy", "cursor -3,0,0", "-3,0,0"}), 0) << Output();
  EXPECT_TRUE(Printed("MovingDistance is -3.000000\n")) << Output();
  ASSERT_EQ(Frames().size(), f0 + 1);
  ASSERT_NE(TextOf(Frames()[f0]), nullptr);
  EXPECT_EQ(TextOf(Frames()[f0])->text, L"rotation angle -30.0");
  // -30 degrees about +x: (0, 5, 0) -> (0, 5 cos 30, -5 sin 30).
  const ON_Curve* c = CurveOf(Named("arc"));
  ASSERT_NE(c, nullptr);
  ExpectNear(c->PointAt(c->Domain().Mid()), ON_3dPoint(0, 5 * std::cos(ON_PI / 6), -2.5));
  const std::vector<CRhinoObject*> copies = NewCurves();
  ASSERT_EQ(copies.size(), 1u);
  const ON_Curve* u = CurveOf(copies[0]);
  ExpectNear(u->PointAt(u->Domain().Mid()), ON_3dPoint(0, 5, 0));
}

// ---------------------------------------------------------------- Tavund

TEST_F(SelfMovesTest, TavundLaysTheLengthAlongXWithMarks) {
  AddCircle("c", {3, 4, 5}, 5.0, {0, 1, 0});
  const size_t f0 = Frames().size();
  ASSERT_EQ(Run({"Tavund => success", "pick c", "cursor 1,2,3", "0,0,0"}), 0) << Output();
  const std::vector<CRhinoObject*> lines = NewCurves();
  ASSERT_EQ(lines.size(), 5u);
  const double L = 10.0 * ON_PI;  // 31.415927
  const ON_3dPoint ends[5][2] = {{{0, 0, 0}, {L, 0, 0}}, {{0, -3, 0}, {0, 3, 0}}, {{L, -3, 0}, {L, 3, 0}},
                                 {{0, 0, -3}, {0, 0, 3}}, {{L, 0, -3}, {L, 0, 3}}};
  for (int k = 0; k < 5; k++) {
    SCOPED_TRACE(k);
    ExpectNear(CurveOf(lines[k])->PointAtStart(), ends[k][0]);
    ExpectNear(CurveOf(lines[k])->PointAtEnd(), ends[k][1]);
  }
  // The hover label: 19 characters, 20 right of and 25 below the cursor.
  ASSERT_EQ(Frames().size(), f0 + 1);
  const CRhinoDrawRecord* label = TextOf(Frames()[f0]);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, L"curve length=31.415");
  const ON_2dPoint s = Screen({1, 2, 3});
  EXPECT_NEAR(label->screen.x, s.x + 20, 1e-6);
  EXPECT_NEAR(label->screen.y, s.y + 25, 1e-6);
  EXPECT_EQ(Of(Frames()[f0], CRhinoDrawRecord::Line).size(), 5u);
}

TEST_F(SelfMovesTest, TavundSideLinesOptionAndEscape) {
  AddLine("l", {0, 0, 0}, {0, 4, 0});
  const size_t f0 = Frames().size();
  ASSERT_EQ(Run({"Tavund => success", "pick l", "SideLinesLength=1", "cursor 0,0,0", "10,0,0"}), 0) << Output();
  ASSERT_EQ(Frames().size(), f0 + 1);
  const auto drawn = Of(Frames()[f0], CRhinoDrawRecord::Line);
  ASSERT_EQ(drawn.size(), 5u);
  ExpectNear(drawn[1]->points.front(), ON_3dPoint(0, -1, 0));
  const std::vector<CRhinoObject*> lines = NewCurves();
  ASSERT_EQ(lines.size(), 5u);
  ExpectNear(CurveOf(lines[0])->PointAtEnd(), ON_3dPoint(14, 0, 0));
  ExpectNear(CurveOf(lines[4])->PointAtStart(), ON_3dPoint(14, 0, -1));
  ASSERT_EQ(Run({"Tavund => failure", "pick l", "Esc"}), 0) << Output();
  EXPECT_EQ(NewCurves().size(), 5u);
}

// ---------------------------------------------------------------- Diafiakim

class DiafiakimTest : public SelfMovesTest {
 protected:
  void SetUp() override {
    SelfMovesTest::SetUp();
    AddProfile();
    AddLine("base", {20, 0, 0}, {10, 0, 0});
  }
  // The closed rectangle [0, 4] x [0, 2] at z = 0.
  CRhinoObject* AddProfile() {
    ON_Polyline rect;
    for (ON_3dPoint p : {ON_3dPoint(0, 0, 0), ON_3dPoint(4, 0, 0), ON_3dPoint(4, 2, 0), ON_3dPoint(0, 2, 0),
                         ON_3dPoint(0, 0, 0)})
      rect.Append(p);
    return AddNamed("profile", ON_PolylineCurve(rect));
  }
};

TEST_F(DiafiakimTest, FitsTheProfileInXOrUniformly) {
  struct Case {
    const char* type;
    ON_3dPoint min, max;
  } cases[] = {
      {"1", {10, 0, 0}, {20, 2, 0}},     // x scaled 2.5 about the origin: [0, 10], then moved by 10
      {"2", {10, -1.5, 0}, {20, 3.5, 0}},  // 2.5 about (2, 1, 0): x [-3, 7], y [-1.5, 3.5]; moved by 13
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CRhinoObject* before = Named("profile");
    ASSERT_EQ(Run({"SelNone", "Diafiakim => success", "pick profile", "pick base", c.type}), 0) << Output();
    EXPECT_TRUE(before->IsDeleted());
    const ON_BoundingBox box = BoxOf(Named("profile"));
    ExpectNear(box.m_min, c.min);
    ExpectNear(box.m_max, c.max);
    Doc().DeleteObject(Named("profile"));
    AddProfile();
  }
}

// Seen: a tilted rational ellipse landed at x 9.966 to 23.966 on a base line
// from x 3 to 17 (moved by its control points' box, not its own extent), and
// a circle or an arc with type 1 ended with failure without a word.
TEST_F(DiafiakimTest, FitsRationalCurvesCirclesAndArcsByTheirOwnExtent) {
  AddLine("line", {3, 20, 1}, {17, 20, 1});
  // Ellipse about C = (3, -2, 5), semi-axes 5 along u = (cos 30, 0, sin 30)
  // and 2 along v = (-sin 30 sin 45, cos 45, cos 30 sin 45) (u.v = 0): the
  // rational unit circle mapped by [5u 2v n | C].
  const ON_3dPoint C(3, -2, 5);
  const double r2 = std::sqrt(0.5);
  const ON_3dVector u(std::sqrt(0.75), 0, 0.5), v(-0.5 * r2, r2, std::sqrt(0.75) * r2);
  const ON_3dVector n = ON_CrossProduct(u, v);
  ON_NurbsCurve ellipse;
  ASSERT_GT(ON_Circle(ON_Plane::World_xy, 1.0).GetNurbForm(ellipse), 0);
  ON_Xform map(1.0);
  for (int i = 0; i < 3; i++) {
    map.m_xform[i][0] = 5 * u[i];
    map.m_xform[i][1] = 2 * v[i];
    map.m_xform[i][2] = n[i];
    map.m_xform[i][3] = C[i];
  }
  ASSERT_TRUE(ellipse.Transform(map));
  AddNamed("ellipse", ellipse);
  // Half extents sqrt(a^2 w.x^2 + b^2 v'.x^2) per axis: x sqrt(25 x 0.75 +
  // 4 x 0.125) = sqrt(19.25), y sqrt(4 x 0.5) = sqrt(2), z sqrt(25 x 0.25 +
  // 4 x 0.375) = sqrt(7.75).
  const ON_3dVector half(std::sqrt(19.25), std::sqrt(2.0), std::sqrt(7.75));
  const std::vector<ON_3dPoint> vertices = {C + 5 * u, C - 5 * u, C + 2 * v, C - 2 * v};
  // Circle of radius 4 about C, normal (sin 30, 0, cos 30): half extents
  // 4 sqrt(1 - n.x^2) = 4 sqrt(0.75), 4 and 4 sqrt(1 - 0.75) = 2. The
  // points at y -6 and 2 lie on x = 3, the centre of the x range; the x
  // extremes are C -+ 4 (cos 30, 0, -sin 30) = (-0.4641, -2, 7), (6.4641, -2, 3).
  AddNamed("circle", ON_ArcCurve(ON_Circle(ON_Plane(C, ON_3dVector(0.5, 0, std::sqrt(0.75))), 4.0)));
  // Arc about (2, 3, 1), radius 4, from 30 to 150 degrees: x from
  // 2 - 2 sqrt(3) to 2 + 2 sqrt(3), width 4 sqrt(3); y from 5 to 7.
  ON_Circle arc_circle(ON_Plane(ON_3dPoint(2, 3, 1), ON_3dVector(0, 0, 1)), 4.0);
  AddNamed("arc", ON_ArcCurve(ON_Arc(arc_circle, ON_Interval(ON_PI / 6, 5 * ON_PI / 6))));

  const double s1 = 14 / (2 * half.x);  // the ellipse's uniform factor with type 2
  const double k = 14 / (4 * std::sqrt(3.0));
  struct Case {
    const char* profile;
    const char* type;
    ON_3dPoint min, max;
    std::vector<ON_3dPoint> on;  // points the fitted curve passes through
  } cases[] = {
      // x: (p.x - (3 - half.x)) 14 / (2 half.x) + 3; y and z kept.
      {"ellipse", "1", {3, C.y - half.y, C.z - half.z}, {17, C.y + half.y, C.z + half.z}, {}},
      // Uniform about the box centre C, then its left edge to x 3.
      {"ellipse", "2", {3, C.y - s1 * half.y, C.z - s1 * half.z}, {17, C.y + s1 * half.y, C.z + s1 * half.z}, {}},
      {"circle", "1", {3, -6, 3}, {17, 2, 7}, {{10, 2, 5}, {10, -6, 5}, {3, -2, 7}, {17, -2, 3}}},
      // The top (2, 7, 1) and the ends (2 +- 2 sqrt(3), 5, 1): x 3 + k (x + 2 sqrt(3) - 2).
      {"arc", "1", {3, 5, 1}, {17, 7, 1}, {{3 + k * 2 * std::sqrt(3.0), 7, 1}, {3, 5, 1}, {17, 5, 1}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " type " + c.type);
    if (std::string(c.profile) == "ellipse")
      for (const ON_3dPoint& p : vertices)
        c.on.push_back(std::string(c.type) == "1"
                           ? ON_3dPoint(3 + (p.x - C.x + half.x) * s1, p.y, p.z)
                           : ON_3dPoint(3 + s1 * (p.x - C.x + half.x), C.y + s1 * (p.y - C.y), C.z + s1 * (p.z - C.z)));
    const ON_Curve* before = CurveOf(Named(c.profile));
    std::unique_ptr<ON_Curve> kept(before->DuplicateCurve());
    Host().ClearOutput();
    ASSERT_EQ(Run({"SelNone", "Diafiakim => success", std::string("pick ") + c.profile, "pick line", c.type}), 0)
        << Output();
    const ON_Curve* fitted = CurveOf(Named(c.profile));
    ASSERT_NE(fitted, nullptr);
    EXPECT_TRUE(fitted->IsValid());
    EXPECT_EQ(fitted->IsClosed(), kept->IsClosed());
    const ON_BoundingBox box = BoxOf(Named(c.profile));
    ExpectNear(box.m_min, c.min);
    ExpectNear(box.m_max, c.max);
    for (const ON_3dPoint& p : c.on) {
      double t = 0;
      ASSERT_TRUE(fitted->GetClosestPoint(p, &t));
      EXPECT_NEAR(fitted->PointAt(t).DistanceTo(p), 0.0, 1e-6) << p.x << " " << p.y << " " << p.z;
    }
    // Put the profile back for the next row.
    Doc().DeleteObject(Named(c.profile));
    AddNamed(c.profile, *kept);
  }
}

TEST_F(DiafiakimTest, ABentBaseOrAFlatProfileIsRefusedUnchanged) {
  ON_Polyline bent;
  for (ON_3dPoint p : {ON_3dPoint(0, 5, 0), ON_3dPoint(5, 5, 0), ON_3dPoint(5, 10, 0)}) bent.Append(p);
  AddNamed("bent", ON_PolylineCurve(bent));
  // Along Y: no X extent to stretch (the fit would divide by zero).
  AddLine("upright", {1, 0, 0}, {1, 3, 0});
  // Scaled uniformly by 1e-6 / 4 the profile falls below the tolerance.
  AddLine("speck", {0, 0, 0}, {1e-6, 0, 0});
  struct Case {
    const char* profile;
    const char* base;
    const char* message;
    const char* type;  // the bent base ends the command before the type prompt
  } cases[] = {{"profile", "bent", "Error!!! Base line in not in a straight line.", nullptr},
               {"upright", "base", "Error!!! The curve to edit has no width along X.", "1"},
               {"profile", "speck", "Error!!! The curve to edit could not be fitted to the base line.", "2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    CRhinoObject* before = Named(c.profile);
    const ON_BoundingBox box0 = BoxOf(before);
    Host().ClearOutput();
    std::vector<std::string> lines = {"SelNone", "Diafiakim => failure", std::string("pick ") + c.profile,
                                      std::string("pick ") + c.base};
    if (c.type) lines.push_back(c.type);
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_TRUE(Printed(c.message)) << Output();
    EXPECT_FALSE(before->IsDeleted());
    ExpectNear(BoxOf(Named(c.profile)).m_max, box0.m_max);
  }
}

// ---------------------------------------------------------------- texts and help keys

TEST_F(SelfMovesTest, JapanesePromptsAndHelpKeys) {
  AddCircle("c", {0, 0, 0}, 1.0);
  AddLine("base", {0, 0, 0}, {10, 0, 0});
  struct Case {
    std::vector<std::string> lines;
    std::string command, prompt;
  } cases[] = {
      {{"Louskiax => cancel", "h", "Esc"}, "Louskiax", "スケールする曲線を選択。コマンドヘルプは'H'キー。"},
      {{"Moufeind => failure", "H", "Esc"}, "Moufeind", "回転させる曲線を選択。コマンドヘルプは'H'キー。"},
      {{"Tavund => failure", "h", "pick c", "Esc"}, "Tavund", "スタート点をクリック ( 補助ラインの長さ=3 )"},
      {{"Diafiakim => cancel", "h", "pick c", "Esc"}, "Diafiakim", "整列先の直線を選択"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Host().ClearOutput();
    const size_t launched = Host().Launcher().m_launched.size();
    std::vector<std::string> lines = {"Language 1041", "SelNone"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_TRUE(Printed(c.prompt)) << Output();
    ASSERT_EQ(Host().Launcher().m_launched.size(), launched + 1);
    EXPECT_NE(Host().Launcher().m_launched.back().find("#" + c.command + "_command"), std::string::npos);
  }
  EXPECT_TRUE(NewCurves().empty());
}

}  // namespace
