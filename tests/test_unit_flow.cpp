// Unit objects flowed from a flat base onto other surfaces: the surface to
// surface morph, edge surfaces from 2 to 4 curves, and Gouskivus placing a
// unit on edge-surface patches with Flip and Rotate.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "curve_commands.h"
#include "rhino_brepbuild.h"
#include "rhino_spacemorph.h"
#include "support.h"

namespace {

using jtest::CurveCommandTest;
using jtest::ExpectNear;

double VolumeOf(const CRhinoObject* o) {
  const ON_Brep* b = o ? ON_Brep::Cast(o->Geometry()) : nullptr;
  ON_MassProperties mp;
  if (!b || !b->VolumeMassProperties(mp, true, false)) return 0.0;
  return std::fabs(mp.Volume());
}

double AreaOf(const ON_Brep& b) { return b.Area(); }

void ExpectBox(const ON_BoundingBox& box, const ON_3dPoint& lo, const ON_3dPoint& hi, double tol = 1e-6) {
  ExpectNear(box.m_min, lo, tol);
  ExpectNear(box.m_max, hi, tol);
}

class UnitFlowTest : public CurveCommandTest {
 protected:
  // The base W: the square [0,10] x [0,10] at z = 0.
  const ON_Surface* AddBase(const char* name = "W") {
    CRhinoObject* w = AddPlane(name, ON_Plane::World_xy, {0, 10}, {0, 10});
    return w ? CRhinoObjRef(w).Surface() : nullptr;
  }
  // The rectangle [0,20] x [0,10] as four lines, in the given order and
  // directions.
  void AddRectangleSides() {
    AddLine("s1", {0, 0, 0}, {20, 0, 0});
    AddLine("s2", {20, 10, 0}, {20, 0, 0});  // reversed
    AddLine("s3", {0, 10, 0}, {20, 10, 0});  // reversed against the loop
    AddLine("s4", {0, 10, 0}, {0, 0, 0});
  }
  // Live breps without a name: the flowed copies.
  std::vector<CRhinoObject*> Copies() const {
    std::vector<CRhinoObject*> out;
    for (CRhinoObject* o : Live())
      if (ON_Brep::Cast(o->Geometry()) && o->Attributes().m_name.IsEmpty()) out.push_back(o);
    return out;
  }
};

// ---------------------------------------------------------------- the morph

TEST_F(UnitFlowTest, TheSurfaceMorphCarriesBreps_CurvesAndMeshesOntoTheTarget) {
  const ON_Surface* w = AddBase();
  ASSERT_NE(w, nullptr);
  CRhinoObject* unit = AddBox("U", {0, 0, 0}, {10, 10, 1});
  const std::unique_ptr<ON_Brep> wide(jtest::MakePlaneBrep(ON_Plane::World_xy, {0, 20}, {0, 10}));
  const ON_Surface* same = w;
  const ON_Surface* twice = wide->m_F[0];

  struct Case {
    const char* what;
    const ON_Surface* target;
    double volume;  // 10 x 10 x 1, stretched by the target's width
    ON_3dPoint hi;
  } cases[] = {{"onto the same square", same, 100.0, {10, 10, 1}},
               {"onto a rectangle twice as long", twice, 200.0, {20, 10, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRhinoSporphSpaceMorph morph;
    morph.m_source_surface = w;
    morph.m_target_surface = c.target;
    morph.m_source_domain0 = w->Domain(0);
    morph.m_target_domain0 = c.target->Domain(0);
    morph.m_source_domain1 = w->Domain(1);
    morph.m_target_domain1 = c.target->Domain(1);
    const CRhinoObject* copy = Doc().MorphObject(unit, morph, true, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Geometry()->IsValid());
    EXPECT_NEAR(VolumeOf(copy), c.volume, 1e-6);
    ExpectBox(BoxOf(copy), {0, 0, 0}, c.hi);
  }
  // The unit stays as it was.
  EXPECT_NEAR(VolumeOf(unit), 100.0, 1e-9);
  ExpectBox(BoxOf(unit), {0, 0, 0}, {10, 10, 1});

  // A curve and a mesh lying on W go along: x doubles, y stays.
  CRhinoSporphSpaceMorph morph;
  morph.m_source_surface = w;
  morph.m_target_surface = twice;
  morph.m_source_domain0 = w->Domain(0);
  morph.m_target_domain0 = twice->Domain(0);
  morph.m_source_domain1 = w->Domain(1);
  morph.m_target_domain1 = twice->Domain(1);
  CRhinoObject* line = AddLine("line", {1, 2, 0}, {9, 8, 0});
  const CRhinoObject* moved = Doc().MorphObject(line, morph, true, false);
  ASSERT_NE(moved, nullptr);
  const ON_Curve* c = CurveOf(moved);
  ASSERT_NE(c, nullptr);
  ExpectNear(c->PointAtStart(), {2, 2, 0});
  ExpectNear(c->PointAtEnd(), {18, 8, 0});
  ExpectNear(c->PointAt(c->Domain().Mid()), {10, 5, 0});

  ON_Mesh mesh;
  mesh.m_V.Append(ON_3dPoint(1, 1, 0));
  mesh.m_V.Append(ON_3dPoint(9, 1, 0));
  mesh.m_V.Append(ON_3dPoint(9, 9, 2));
  mesh.SetTriangle(0, 0, 1, 2);
  CRhinoObject* m = AddNamed("mesh", mesh);
  const CRhinoObject* mm = Doc().MorphObject(m, morph, true, false);
  ASSERT_NE(mm, nullptr);
  ExpectBox(BoxOf(mm), {2, 1, 0}, {18, 9, 2});
}

// The unit box flowed onto an eighth of the flat ring 10 <= r <= 11: with 8
// spans the faces cut the corners of the arcs by about r d^2 / 6 = 0.0085
// (d = 45 degrees / 11 control points = 0.071); with the document tolerance
// they are split until they follow the map within it (32 spans: 0.0008).
TEST_F(UnitFlowTest, TheMorphRefinesFacesUntilTheyFollowTheMapWithinTheTolerance) {
  const ON_Surface* w = AddBase();
  ASSERT_NE(w, nullptr);
  CRhinoObject* unit = AddBox("U", {0, 0, 0}, {10, 10, 1});
  ON_NurbsCurve outer, inner;
  ASSERT_TRUE(ON_Arc(ON_Circle(ON_Plane::World_xy, 11.0), 0.25 * ON_PI).GetNurbForm(outer));
  ASSERT_TRUE(ON_Arc(ON_Circle(ON_Plane::World_xy, 10.0), 0.25 * ON_PI).GetNurbForm(inner));
  const ON_Curve* arcs[] = {&outer, &inner};
  std::unique_ptr<ON_Brep> band(RhinoCreateEdgeSrf(2, arcs, 0.001));
  ASSERT_NE(band, nullptr);
  const ON_Surface* target = band->m_F[0];

  // The worst distance of the copy's face points from the band's radii.
  auto stray = [](const CRhinoObject* o) {
    const ON_Brep* b = ON_Brep::Cast(o->Geometry());
    double worst = 0.0;
    for (int f = 0; f < b->m_F.Count(); f++)
      for (int i = 0; i <= 40; i++)
        for (int j = 0; j <= 40; j++) {
          const ON_BrepFace* face = b->m_F[f];
          const ON_3dPoint p =
              face->PointAt(face->Domain(0).ParameterAt(i / 40.0), face->Domain(1).ParameterAt(j / 40.0));
          const double r = std::hypot(p.x, p.y);
          worst = std::max(worst, std::max(10.0 - r, r - 11.0));
        }
    return worst;
  };
  double found[2] = {0, 0};
  for (int with_tolerance = 0; with_tolerance < 2; with_tolerance++) {
    CRhinoSporphSpaceMorph morph;
    morph.m_source_surface = w;
    morph.m_target_surface = target;
    morph.m_source_domain0 = w->Domain(0);
    morph.m_target_domain0 = target->Domain(0);
    morph.m_source_domain1 = w->Domain(1);
    morph.m_target_domain1 = target->Domain(1);
    if (with_tolerance) morph.SetTolerance(0.001);
    const CRhinoObject* copy = Doc().MorphObject(unit, morph, true, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Geometry()->IsValid());
    found[with_tolerance] = stray(copy);
  }
  EXPECT_GT(found[0], 0.005);
  // Checked at the middles of the spans; between them a little more.
  EXPECT_LT(found[1], 0.0015);
}

TEST_F(UnitFlowTest, AMorphWithoutSurfacesLeavesPointsWhereTheyAre) {
  CRhinoSporphSpaceMorph morph;
  ExpectNear(morph.MorphPoint({1, 2, 3}), {1, 2, 3}, 0.0);
}

// ---------------------------------------------------------------- edge surfaces

TEST_F(UnitFlowTest, EdgeSurfacesSortCurvesInAnyOrderAndDirection) {
  const ON_LineCurve bottom({0, 0, 0}, {20, 0, 0}), right({20, 10, 0}, {20, 0, 0}), top({0, 10, 0}, {20, 10, 0}),
      left({0, 10, 0}, {0, 0, 0});
  struct Case {
    const char* what;
    std::vector<const ON_Curve*> curves;
    double area;  // 20 x 10 (or the triangle's 20 x 10 / 2)
  } cases[] = {{"four sides in loop order", {&bottom, &right, &top, &left}, 200.0},
               {"four sides shuffled", {&top, &bottom, &left, &right}, 200.0},
               {"two opposite sides, one reversed", {&bottom, &top}, 200.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ON_Brep> b(RhinoCreateEdgeSrf((int)c.curves.size(), c.curves.data(), 0.001));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_F.Count(), 1);
    EXPECT_TRUE(b->IsValid());
    EXPECT_NEAR(AreaOf(*b), c.area, 1e-6);
    ON_BoundingBox box;
    b->GetTightBoundingBox(box);
    ExpectBox(box, {0, 0, 0}, {20, 10, 0});
  }

  // The triangle (0,0) (20,0) (0,10): three sides, area 100.
  const ON_LineCurve hyp({20, 0, 0}, {0, 10, 0}), leg({0, 0, 0}, {0, 10, 0});
  const ON_Curve* tri[] = {&bottom, &leg, &hyp};
  std::unique_ptr<ON_Brep> t(RhinoCreateEdgeSrf(3, tri, 0.001));
  ASSERT_NE(t, nullptr);
  EXPECT_NEAR(AreaOf(*t), 100.0, 1e-6);

  // Ends that do not meet, too few or too many curves: none.
  const ON_LineCurve apart({30, 30, 0}, {40, 30, 0});
  const ON_Curve* open[] = {&bottom, &right, &apart};
  EXPECT_EQ(RhinoCreateEdgeSrf(3, open, 0.001), nullptr);
  const ON_Curve* one[] = {&bottom};
  EXPECT_EQ(RhinoCreateEdgeSrf(1, one, 0.001), nullptr);
  const ON_Curve* five[] = {&bottom, &right, &top, &left, &hyp};
  EXPECT_EQ(RhinoCreateEdgeSrf(5, five, 0.001), nullptr);
}

// ---------------------------------------------------------------- Gouskivus

TEST_F(UnitFlowTest, GouskivusLaysTheUnitOnThePatchAndTurnsIt) {
  ASSERT_NE(AddBase(), nullptr);
  AddBox("U", {0, 0, 0}, {5, 10, 1});  // half of W
  AddRectangleSides();
  // The patch is twice W's width: the copy covers half of it, 10 x 10 x 1
  // in plan or 20 x 5, volume 50 x 2 = 100.
  auto half_of_patch = [&](const ON_BoundingBox& b) {
    const double dx = b.m_max.x - b.m_min.x, dy = b.m_max.y - b.m_min.y, dz = b.m_max.z - b.m_min.z;
    const bool ten_by_ten = std::fabs(dx - 10) < 1e-6 && std::fabs(dy - 10) < 1e-6;
    const bool twenty_by_five = std::fabs(dx - 20) < 1e-6 && std::fabs(dy - 5) < 1e-6;
    return (ten_by_ten || twenty_by_five) && std::fabs(dz - 1) < 1e-6 && b.m_min.x > -1e-6 && b.m_max.x < 20 + 1e-6 &&
           b.m_min.y > -1e-6 && b.m_max.y < 10 + 1e-6;
  };

  ASSERT_EQ(Run({"Gouskivus => cancel", "pick U", "pick W", "pick s1", "pick s2", "pick s3", "pick s4", "esc"}), 0)
      << Output();
  std::vector<CRhinoObject*> copies = Copies();
  ASSERT_EQ(copies.size(), 1u);
  const CRhinoObject* copy = copies[0];
  EXPECT_NEAR(VolumeOf(copy), 100.0, 1e-6);
  const ON_BoundingBox first = BoxOf(copy);
  EXPECT_TRUE(half_of_patch(first)) << first.m_min.x << "," << first.m_min.y << " " << first.m_max.x << ","
                                    << first.m_max.y;
  EXPECT_FALSE(Printed("invalid")) << Output();

  // Each option replaces the copy: Rotate moves it to another half, four
  // presses bring it back; Flip, Rotate, Flip equals one Rotate.
  struct Case {
    const char* what;
    std::vector<std::string> options;
    bool back_at_start;
  } cases[] = {{"Rotate once", {"Rotate"}, false},
               {"Rotate four times", {"Rotate", "Rotate", "Rotate", "Rotate"}, true},
               {"Flip twice", {"Flip", "Flip"}, true}};
  ON_BoundingBox rotated_once;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (CRhinoObject* o : Copies()) Doc().DeleteObject(o);
    std::vector<std::string> lines = {"Gouskivus => cancel", "pick U", "pick W", "pick s1", "pick s2", "pick s3",
                                      "pick s4"};
    lines.insert(lines.end(), c.options.begin(), c.options.end());
    lines.push_back("esc");
    ASSERT_EQ(Run(lines), 0) << Output();
    std::vector<CRhinoObject*> now = Copies();
    ASSERT_EQ(now.size(), 1u);
    const ON_BoundingBox b = BoxOf(now[0]);
    EXPECT_TRUE(half_of_patch(b));
    EXPECT_NEAR(VolumeOf(now[0]), 100.0, 1e-6);
    const bool same = b.m_min.DistanceTo(first.m_min) < 1e-6 && b.m_max.DistanceTo(first.m_max) < 1e-6;
    EXPECT_EQ(same, c.back_at_start);
    if (c.options.size() == 1) rotated_once = b;
  }
  for (CRhinoObject* o : Copies()) Doc().DeleteObject(o);
  ASSERT_EQ(Run({"Gouskivus => cancel", "pick U", "pick W", "pick s1", "pick s2", "pick s3", "pick s4", "Flip",
                 "Rotate", "Flip", "esc"}),
            0)
      << Output();
  std::vector<CRhinoObject*> now = Copies();
  ASSERT_EQ(now.size(), 1u);
  ExpectBox(BoxOf(now[0]), rotated_once.m_min, rotated_once.m_max);
  EXPECT_TRUE(Printed("New object is valid.\n")) << Output();
}

TEST_F(UnitFlowTest, GouskivusEndingsKeepTheCopies) {
  ASSERT_NE(AddBase(), nullptr);
  AddBox("U", {0, 0, 0}, {5, 10, 1});
  AddRectangleSides();
  AddLine("far1", {30, 0, 0}, {40, 0, 0});
  AddLine("far2", {30, 5, 0}, {40, 8, 0});
  AddLine("far3", {50, 5, 0}, {60, 8, 0});

  // Enter keeps the copy and asks for the next curves; three curves that do
  // not meet end the command with success and the message.
  ASSERT_EQ(Run({"Gouskivus => success", "pick U", "pick W", "pick s1", "pick s2", "pick s3", "pick s4", "",
                 "pick far1", "pick far2", "pick far3", ""}),
            0)
      << Output();
  EXPECT_TRUE(Printed("Unable to create surface.\n")) << Output();
  EXPECT_EQ(Copies().size(), 1u);

  // One curve is too few: they are asked again; Escape there ends the
  // command with success, nothing added.
  ASSERT_EQ(Run({"Gouskivus => success", "pick U", "pick W", "pick s1", "", "Esc"}), 0) << Output();
  EXPECT_EQ(Copies().size(), 1u);

  // A base that is not a surface ends the base prompt (failure); Escape at
  // the unit prompt fails too; nothing changes.
  ASSERT_EQ(Run({"Gouskivus => failure", "esc"}), 0) << Output();
  EXPECT_EQ(Copies().size(), 1u);
}

TEST_F(UnitFlowTest, GouskivusSpeaksJapaneseAndOpensItsHelpAtTheUnitPrompt) {
  ASSERT_NE(AddBase(), nullptr);
  AddBox("U", {0, 0, 0}, {5, 10, 1});
  AddRectangleSides();
  ASSERT_EQ(Run({"Language 1041", "Gouskivus => cancel", "h", "pick U", "pick W", "pick s1", "pick s2", "pick s3",
                 "pick s4", "esc"}),
            0)
      << Output();
  EXPECT_TRUE(Printed("配置するサーフェス、またはポリサーフェスを選択。コマンドヘルプは'H'キー。")) << Output();
  EXPECT_TRUE(Printed("ベースとなるサーフェスを選択")) << Output();
  EXPECT_TRUE(Printed("２、３、または４本の開いた曲線を選択")) << Output();
  EXPECT_TRUE(Printed("このままでよければ, Enterキーを押してください")) << Output();
  EXPECT_TRUE(Printed("反転")) << Output();
  EXPECT_TRUE(Printed("90°回転")) << Output();
  ASSERT_FALSE(Host().Launcher().m_launched.empty());
  EXPECT_NE(Host().Launcher().m_launched.back().find("/Japanese/Help/Halvik'sPlugIns/Halvik'sSolidTools.htm#Gouskivus_command"),
            std::string::npos);
}

}  // namespace
