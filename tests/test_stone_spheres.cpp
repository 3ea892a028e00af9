// Centre points and spheres on stone circles and points, driven as a user
// does: Tanian (centre points), Giachebrind (spheres on circles) and
// Naiseikein (spheres of a typed radius on point objects).
#include <cmath>
#include <memory>

#include "support.h"

using jtest::HostTest;

namespace {

class StoneSphereTest : public HostTest {
 protected:
  bool Has(const std::string& what) const { return Output().find(what) != std::string::npos; }
  // Added objects (without a name) of a geometry type.
  template <class T>
  std::vector<const T*> Added() const {
    std::vector<const T*> out;
    for (const CRhinoObject* o : Live())
      if (o->Attributes().m_name.IsEmpty())
        if (const T* g = dynamic_cast<const T*>(o->Geometry())) out.push_back(g);
    return out;
  }
  // A closed, planar, degree-2 ellipse: the rational circle r = 1 scaled by
  // 2 along x and 3 along y.
  void AddEllipse(const char* name) {
    ON_NurbsCurve nc;
    ON_Circle(ON_3dPoint(0, 0, 0), 1.0).GetNurbForm(nc);
    nc.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 2, 3, 1));
    AddNamed(name, nc);
  }
};

void ExpectSphere(const ON_Brep& b, const ON_3dPoint& centre, double r) {
  EXPECT_TRUE(b.IsValid());
  EXPECT_NEAR(b.Area(), 4 * ON_PI * r * r, 1e-3);  // 4 pi r^2
  ON_BoundingBox box;
  b.GetTightBoundingBox(box);
  EXPECT_LT(box.Center().DistanceTo(centre), 1e-6);
  EXPECT_NEAR(box.Diagonal().x, 2 * r, 1e-6);
}

TEST_F(StoneSphereTest, TanianMarksCircleCentresAndSkipsTheRest) {
  AddCircle("circle", {2, 3, 0}, 5);
  AddEllipse("ellipse");
  AddPlane("plane");
  ASSERT_EQ(Run({"Tanian", "pick circle", "pick ellipse", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const auto points = Added<ON_Point>();
  ASSERT_EQ(points.size(), 1u);
  EXPECT_LT(points[0]->point.DistanceTo(ON_3dPoint(2, 3, 0)), 1e-9);
  EXPECT_EQ(Output().find("no Curve"), std::string::npos);  // the ellipse is skipped without a word
  // Cancelled: failure, nothing added.
  ASSERT_EQ(Run({"SelNone", "Tanian => failure", "Esc"}), 0) << Output();
  EXPECT_EQ(Added<ON_Point>().size(), 1u);
}

TEST_F(StoneSphereTest, GiachebrindPutsASphereOnEachCircle) {
  AddCircle("circle", {1, 2, 3}, 2);
  AddCircle("other", {10, 0, 0}, 1);
  AddEllipse("ellipse");
  ASSERT_EQ(Run({"Giachebrind", "pick circle", "pick ellipse", "pick other", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const std::vector<const ON_Brep*> spheres = AddedBreps();
  ASSERT_EQ(spheres.size(), 2u);
  ExpectSphere(*spheres[0], {1, 2, 3}, 2);  // area 4 pi 4 = 50.265
  ExpectSphere(*spheres[1], {10, 0, 0}, 1);
  // The circles stay as they were, unselected by the command.
  EXPECT_NE(Named("circle"), nullptr);
  EXPECT_NE(Named("ellipse"), nullptr);
}

TEST_F(StoneSphereTest, NaiseikeinPutsSpheresOfTheTypedRadiusOnPoints) {
  AddPoint("p", {0, 0, 0});
  AddPoint("q", {10, 0, 5});
  // 0 and a negative radius are refused and asked again.
  ASSERT_EQ(Run({"Naiseikein", "pick p", "pick q", "Enter", "0", "-1", "3"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const std::vector<const ON_Brep*> spheres = AddedBreps();
  ASSERT_EQ(spheres.size(), 2u);
  ExpectSphere(*spheres[0], {0, 0, 0}, 3);
  ExpectSphere(*spheres[1], {10, 0, 5}, 3);
  EXPECT_EQ(jtest::CountOf(Output(), "The radius must be more than 0."), 2);
  // Escape at the radius: nothing more, success.
  ASSERT_EQ(Run({"SelNone", "Naiseikein", "pick p", "Enter", "Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(AddedBreps().size(), 2u);
}

TEST_F(StoneSphereTest, JapanesePromptsAndTheHelpKey) {
  AddCircle("circle", {0, 0, 0}, 1);
  AddPoint("p", {0, 0, 0});
  struct Case {
    const char* command;
    const char* pick;
    const char* prompt;
  } cases[] = {
      {"Tanian", "pick circle", "円を選択。コマンドヘルプは'H'キー。"},
      {"Giachebrind", "pick circle", "球のベースとなる円を選択。メッシュエッジは選択しないようにしてください。"},
      {"Naiseikein", "pick p", "点を選択。コマンドヘルプは'H'キー。"},
  };
  ASSERT_EQ(Run({"Language 1041"}), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const size_t launched = Host().Launcher().m_launched.size();
    std::vector<std::string> script = {"SelNone", c.command, "h", c.pick, "Enter"};
    if (std::string(c.command) == "Naiseikein") script.push_back("1");
    ASSERT_EQ(Run(script), 0) << Output();
    EXPECT_TRUE(Has(c.prompt));
    ASSERT_EQ(Host().Launcher().m_launched.size(), launched + 1);
    EXPECT_NE(Host().Launcher().m_launched.back().find(std::string("Japanese/Help/Halvik'sPlugIns/Halvik'sPlugIns.htm#") +
                                                       c.command + "_command"),
              std::string::npos);
  }
  ASSERT_EQ(Run({"SelNone", "Naiseikein", "pick p", "Enter", "x", "Esc"}), 0);
  EXPECT_TRUE(Has("球の半径"));
}

}  // namespace
