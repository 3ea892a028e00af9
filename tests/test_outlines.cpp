// Cutting outlines: the radial scan of Driagrachox and Fashiashelt on small
// fixtures, the count limits, angles that miss, and the language texts.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support.h"

namespace {

class OutlineTest : public jtest::HostTest {
 protected:
  // The curves the command added (everything live that is not a fixture).
  std::vector<const CRhinoObject*> AddedCurves() const {
    std::vector<const CRhinoObject*> out;
    for (CRhinoObject* o : Live())
      if (o->ObjectType() == ON::curve_object && o->Attributes().m_name.IsEmpty()) out.push_back(o);
    return out;
  }
  // Curve points at n even steps of the domain.
  static std::vector<ON_3dPoint> Samples(const ON_Curve& c, int n = 400) {
    std::vector<ON_3dPoint> out;
    const ON_Interval d = c.Domain();
    for (int i = 0; i < n; i++) out.push_back(c.PointAt(d.Min() + d.Length() * i / n));
    return out;
  }
  // An open half cylinder wall, radius 5, axis along z from 0 to 10, y >= 0.
  CRhinoObject* AddHalfCylinder(const char* name) {
    ON_RevSurface* rev = new ON_RevSurface();
    rev->m_curve = new ON_LineCurve(ON_3dPoint(5, 0, 0), ON_3dPoint(5, 0, 10));
    rev->m_axis = ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));
    rev->m_angle = ON_Interval(0, ON_PI);
    rev->m_t = rev->m_angle;
    ON_Surface* srf = rev;
    std::unique_ptr<ON_Brep> brep(ON_Brep::Create(srf));
    delete srf;  // null when the brep took it
    return brep ? AddNamed(name, *brep) : nullptr;
  }
};

// A sphere of radius 5 at the origin seen from Top, at the counts offered
// (80 angles, 80 levels): the levels lie at
// z = 5 - i * 10 / 80, level 40 is the equator, so every angle's farthest hit
// lies on the circle of radius 5 at z = 0.
TEST_F(OutlineTest, SphereGivesTheEquatorFlatOrAtItsHeights) {
  AddSphere("S");
  struct Case {
    const char* command;
    bool selected_after;
  } cases[] = {{"Driagrachox", false}, {"Fashiashelt", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    for (const CRhinoObject* o : AddedCurves()) Doc().DeleteObject(CRhinoObjRef(o));
    Host().ClearOutput();
    ASSERT_EQ(Run({c.command, "pick S", "Enter", "Enter"}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    // Both counts offer 80.
    EXPECT_NE(Output().find("Horizontal points count <80>"), std::string::npos) << Output();
    EXPECT_NE(Output().find("Vertical points count <80>"), std::string::npos) << Output();
    const std::vector<const CRhinoObject*> added = AddedCurves();
    ASSERT_EQ(added.size(), 1u);
    const ON_Curve* curve = CRhinoObjRef(added[0]).Curve();
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->IsClosed());
    EXPECT_EQ(curve->Degree(), 3);
    // A closed cubic through one hit a ray: 80 points and the first again,
    // 81 + 2 control points.
    ON_NurbsCurve nc;
    ASSERT_TRUE(curve->GetNurbForm(nc));
    EXPECT_EQ(nc.CVCount(), 81 + 2);
    for (const ON_3dPoint& p : Samples(*curve)) {
      EXPECT_NEAR(std::hypot(p.x, p.y), 5.0, 1e-3);
      EXPECT_NEAR(p.z, 0.0, 1e-6);
    }
    // The first ray points at the box corner (5, 5): its hit 5 * (cos 45, sin 45).
    double t = 0;
    const ON_3dPoint first(5 / std::sqrt(2.0), 5 / std::sqrt(2.0), 0);
    ASSERT_TRUE(curve->GetClosestPoint(first, &t));
    EXPECT_LT(curve->PointAt(t).DistanceTo(first), 1e-6);
    EXPECT_EQ(added[0]->IsSelected() != 0, c.selected_after);
    EXPECT_FALSE(Named("S")->IsSelected());
  }
}

// Counts below three angles or one level are refused and asked again; with
// 12 angles and 4 levels (z = 5, 2.5, 0, -2.5) the outline passes through the
// 12 equator points 30 degrees apart, turning clockwise from 45 degrees.
TEST_F(OutlineTest, CountsBelowTheLimitsAreAskedAgain) {
  AddSphere("S");
  ASSERT_EQ(Run({"Fashiashelt", "pick S", "2", "12", "0", "4"}), 0) << Output();
  const std::vector<const CRhinoObject*> added = AddedCurves();
  ASSERT_EQ(added.size(), 1u);
  const ON_Curve* curve = CRhinoObjRef(added[0]).Curve();
  ASSERT_NE(curve, nullptr);
  for (int k = 0; k < 12; k++) {
    const double a = ON_PI / 4 - k * ON_PI / 6;
    const ON_3dPoint p(5 * std::cos(a), 5 * std::sin(a), 0);
    double t = 0;
    ASSERT_TRUE(curve->GetClosestPoint(p, &t));
    EXPECT_LT(curve->PointAt(t).DistanceTo(p), 1e-6) << k;
  }
  // Escape at a count: cancel, nothing added, the sphere untouched.
  for (const CRhinoObject* o : AddedCurves()) Doc().DeleteObject(CRhinoObjRef(o));
  ASSERT_EQ(Run({"Driagrachox => cancel", "pick S", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"Driagrachox => cancel", "pick S", "10", "Esc"}), 0) << Output();
  EXPECT_TRUE(AddedCurves().empty());
  // Nothing picked: failure.
  ASSERT_EQ(Run({"Driagrachox => failure", "Esc"}), 0) << Output();
}

// Symptom: rays that met nothing put the scan's centre into the outline, so
// the curve of an open shell ran back through the middle of the part.
// Half cylinder wall (radius 5, y >= 0): box centre (0, 2.5, 5); rays turned
// more than about 25 degrees below +x or -x (length 5.59, the half diagonal
// of the 10 x 5 box) end short of the wall and are left out.
TEST_F(OutlineTest, AnglesThatMissAreLeftOut) {
  ASSERT_NE(AddHalfCylinder("HALF"), nullptr);
  ASSERT_EQ(Run({"Fashiashelt", "pick HALF", "40", "8"}), 0) << Output();
  const std::vector<const CRhinoObject*> added = AddedCurves();
  ASSERT_EQ(added.size(), 1u);
  const ON_Curve* curve = CRhinoObjRef(added[0]).Curve();
  ASSERT_NE(curve, nullptr);
  EXPECT_TRUE(curve->IsClosed());
  for (const ON_3dPoint& p : Samples(*curve)) {
    // Never near the axis of the scan; the chord across the open side runs
    // near y = 0.18 (the last hits at about (+-5.0, 0.18)), 2.3 from it.
    EXPECT_GT(std::hypot(p.x, p.y - 2.5), 1.5);
  }
}

TEST_F(OutlineTest, JapanesePromptsAndHelpPages) {
  struct Case {
    const char* command;
    const char* prompt;
  } cases[] = {
      {"Driagrachox", "サーフェス、またはポリサーフェスを選択。コマンドヘルプは'H'キー。"},
      {"Fashiashelt", "サーフェス、または、ポリサーフェスを選択。コマンドヘルプは'H'キー。"},
  };
  AddSphere("S");
  ASSERT_EQ(Run({"Language 1041"}), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Host().ClearOutput();
    Host().Launcher().m_launched.clear();
    ASSERT_EQ(Run({(std::string(c.command) + " => cancel").c_str(), "H", "pick S", "Esc"}), 0) << Output();
    EXPECT_EQ(jtest::CountOf(Output(), c.prompt), 2) << Output();
    EXPECT_EQ(jtest::CountOf(Output(), "水平方向のポイント数"), 1) << Output();
    ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
    const std::string anchor = std::string("/Japanese/Help/KESP_Tools/KESP_Tools.htm#") + c.command + "_command";
    const std::string& launched = Host().Launcher().m_launched[0];
    ASSERT_GE(launched.size(), anchor.size());
    EXPECT_EQ(launched.substr(launched.size() - anchor.size()), anchor);
  }
}

}  // namespace
