// The stone-circle commands run from scripts: selection by size (Diatokork,
// Steifirk, Sediakleirk), resizing and scaled copies (Duleibriax,
// Laigreinil), the size list and the diameter labels (Sifathun, Zumousom).
#include <cmath>
#include <set>
#include <string>

#include "kit/stones/circles.h"
#include "support.h"

namespace {

using jtest::HostTest;

// Converts the object's name to UTF-8. An unnamed object gives an empty string, which the
// Laigreinil tests use to tell new copies from the named originals.
std::string NameOf(const CRhinoObject* o) { return ON_wString(o->Attributes().Name()).ToUtf8(); }

// One text dot as the tests read it back: its string and its location, checked against fixed rows
// or offsets.
struct Dot {
  std::string text;
  ON_3dPoint at;
};

class CircleCommandTest : public HostTest {
 protected:
  // Collects the names of the selected live objects. Because the result is a set, all unnamed
  // objects fold into one empty entry, so {""} means at least one unnamed object is selected.
  std::set<std::string> SelectedNames() const {
    std::set<std::string> out;
    for (CRhinoObject* o : Live())
      if (o->IsSelected()) out.insert(NameOf(o));
    return out;
  }
  // Keeps the live objects whose type is curve, in Live() order. Circles, ellipses and arcs all
  // count; text dots do not.
  std::vector<CRhinoObject*> LiveCurves() const {
    std::vector<CRhinoObject*> out;
    for (CRhinoObject* o : Live())
      if (o->ObjectType() == ON::curve_object) out.push_back(o);
    return out;
  }
  // Collects every live text dot in Live() order. The Sifathun and Zumousom tests index this
  // result, so they rely on that order following the order in which the dots were added.
  std::vector<Dot> Dots() const {
    std::vector<Dot> out;
    for (CRhinoObject* o : Live())
      if (const ON_TextDot* d = ON_TextDot::Cast(o->Geometry()))
        out.push_back({ON_wString(d->TextString()).ToUtf8(), d->Point()});
    return out;
  }
  // An ellipse with semi-axes 2 and 2.001: a closed wire curve but no stone.
  CRhinoObject* AddEllipse(const char* name, const ON_3dPoint& center) {
    ON_NurbsCurve nc;
    ON_Circle(ON_Plane(center, ON_3dVector(0, 0, 1)), 1.0).GetNurbForm(nc);
    // Scaling only y by a further 2.001 / 2 keeps the curve closed, planar and degree 2, so only
    // the shape checks can reject it.
    nc.Transform(ON_Xform::ScaleTransformation(center, 2.0, 2.001, 1.0));
    return AddNamed(name, nc);
  }
  // Returns the index the layer table assigns, so tests can compare it with m_layer_index.
  int AddLayer(const char* name) {
    ON_Layer layer;
    layer.m_name = name;
    return Doc().LayerTable().AddLayer(layer);
  }
  // Each search restarts one character after the last hit, so overlapping hits count too. A prompt
  // printed three times gives 3.
  size_t Count(const std::string& text) const {
    const std::string out = Output();
    size_t n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) n++;
    return n;
  }
  bool Printed(const std::string& text) const { return Output().find(text) != std::string::npos; }
};

void ExpectNear(const ON_3dPoint& a, const ON_3dPoint& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// ---------------------------------------------------------------- selection by size

TEST_F(CircleCommandTest, DiatokorkSelectsVisibleUnlockedCirclesAndCountsThem) {
  // The three circles lie in different planes and all count. The locked and hidden circles, the
  // ellipse and the half arc must stay unselected.
  AddCircle("d1", {0, 0, 0}, 0.5);
  AddCircle("d2", {5, 0, 0}, 1.0, ON_3dVector(1, 1, 0));
  AddCircle("d3", {10, 0, 0}, 1.5, ON_3dVector(0, 0, -1));
  Doc().LockObject(CRhinoObjRef(AddCircle("locked", {0, 5, 0}, 1.0)));
  Doc().HideObject(CRhinoObjRef(AddCircle("hidden", {5, 5, 0}, 1.0)));
  AddEllipse("ellipse", {0, -5, 0});
  AddNamed("arc", ON_ArcCurve(ON_Arc(ON_Circle(ON_3dPoint(5, -5, 0), 1.0), ON_PI)));

  ASSERT_EQ(Run({"Diatokork"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(SelectedNames(), (std::set<std::string>{"d1", "d2", "d3"}));
  EXPECT_TRUE(Printed("3 circles were selected.\n")) << Output();

  // Already selected circles are selected and counted again.
  ASSERT_EQ(Run({"Language 1041", "Diatokork"}), 0) << Output();
  // After the language change the count line comes in the Japanese form, and the same three
  // circles are still selected.
  EXPECT_TRUE(Printed("3個の円が選ばれました。\n")) << Output();
  EXPECT_EQ(SelectedNames(), (std::set<std::string>{"d1", "d2", "d3"}));
}

TEST_F(CircleCommandTest, SteifirkSelectsTheBandOfDiameters) {
  AddCircle("d1", {0, 0, 0}, 0.5);
  AddCircle("d2", {5, 0, 0}, 1.0);
  AddCircle("d3", {10, 0, 0}, 1.5);
  AddCircle("d4", {15, 0, 0}, 2.0);
  AddCircle("low", {0, 5, 0}, 1.0 - 2e-5);   // below 1 - 1e-5
  AddCircle("high", {5, 5, 0}, 1.5 + 0.5e-5);  // below 1.5 + 1e-5
  // Each case answers the minimum prompt and then the maximum prompt. Giving 3 then 2 leaves an
  // empty band; the bounds are not swapped.
  struct Case {
    const char* first;
    const char* second;
    std::set<std::string> selected;
    const char* message;
  } cases[] = {
      {"2", "3", {"d2", "d3", "high"}, "3 circles were selected.\n"},
      {"3", "2", {}, "0 circles were selected.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    Doc().UnselectAll();
    Host().ClearOutput();
    ASSERT_EQ(Run({"Steifirk", c.first, c.second}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    // For the band 2..3 with 1e-5 of slack on the radius, d2 (radius 1), d3 (1.5) and high
    // (1.500005) are in. low (0.99998), d1 and d4 are out.
    EXPECT_EQ(SelectedNames(), c.selected);
    EXPECT_TRUE(Printed(c.message)) << Output();
    EXPECT_TRUE(Printed("Minimum diamter to select circles")) << Output();
    EXPECT_TRUE(Printed("Maximum diamter to select circles")) << Output();
  }
}

TEST_F(CircleCommandTest, SteifirkExitsAndHelpKey) {
  AddCircle("d2", {0, 0, 0}, 1.0);
  // Escape or Enter at the first prompt: failure; anything but a number at the second: cancel.
  ASSERT_EQ(Run({"Steifirk => failure", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"Steifirk => failure", ""}), 0) << Output();
  ASSERT_EQ(Run({"Steifirk => cancel", "1", "x"}), 0) << Output();
  ASSERT_EQ(Run({"Steifirk => cancel", "1", "Esc"}), 0) << Output();
  EXPECT_TRUE(SelectedNames().empty());
  EXPECT_FALSE(Printed("circles were selected")) << Output();

  // "h" opens the help page and asks again; other text only asks again.
  const size_t launched = Host().Launcher().m_launched.size();
  Host().ClearOutput();
  ASSERT_EQ(Run({"Language 1041", "Steifirk", "h", "x", "1", "3"}), 0) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), launched + 1);
  EXPECT_NE(Host().Launcher().m_launched.back().find("Japanese/Help/VarazUvor/Selection.htm#Steifirk_command"),
            std::string::npos)
      << Host().Launcher().m_launched.back();
  // The first prompt shows three times: at the start, after "h" and after "x". Then "1" and "3"
  // answer both prompts, which selects only d2.
  EXPECT_EQ(Count("選択する円の直径の最小値を入力。コマンドヘルプは'H'キー。"), 3u) << Output();
  EXPECT_TRUE(Printed("選択する円の直径の最大値を入力")) << Output();
  // The count is English whatever the language.
  EXPECT_TRUE(Printed("1 circles were selected.\n")) << Output();
  EXPECT_EQ(SelectedNames(), (std::set<std::string>{"d2"}));
}

TEST_F(CircleCommandTest, SediakleirkSelectsOneDiameterWithin0001OfTheRadius) {
  // A diameter of 2 is radius 1. "near" (1.0009) is within 0.001 and is taken; "off" (1.002) and
  // "under" (0.998) are not, and the locked circle is skipped.
  AddCircle("one", {0, 0, 0}, 1.0);
  AddCircle("near", {5, 0, 0}, 1.0009);
  AddCircle("off", {10, 0, 0}, 1.002);
  AddCircle("under", {15, 0, 0}, 0.998);
  Doc().LockObject(CRhinoObjRef(AddCircle("locked", {0, 5, 0}, 1.0)));

  ASSERT_EQ(Run({"Sediakleirk", "2"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(SelectedNames(), (std::set<std::string>{"one", "near"}));
  EXPECT_TRUE(Printed("2 circles were selected.\n")) << Output();

  Doc().UnselectAll();
  // Enter or Escape at the diameter prompt ends with failure and selects nothing.
  ASSERT_EQ(Run({"Sediakleirk => failure", ""}), 0) << Output();
  ASSERT_EQ(Run({"Sediakleirk => failure", "Esc"}), 0) << Output();
  EXPECT_TRUE(SelectedNames().empty());

  const size_t launched = Host().Launcher().m_launched.size();
  Host().ClearOutput();
  // "x" and "H" each bring the prompt back, which gives three prompts and one help page. 2.004 is
  // radius 1.002, so "off" is taken while "near" is 0.0011 away and left out.
  ASSERT_EQ(Run({"Language 1041", "Sediakleirk", "x", "H", "2.004"}), 0) << Output();
  EXPECT_EQ(Host().Launcher().m_launched.size(), launched + 1);
  EXPECT_EQ(Count("選択する円の直径を入力。コマンドヘルプは'H'キー。"), 3u) << Output();
  EXPECT_TRUE(Printed("1 circles were selected.\n")) << Output();
  EXPECT_EQ(SelectedNames(), (std::set<std::string>{"off"}));
}

// ---------------------------------------------------------------- resizing

TEST_F(CircleCommandTest, DuleibriaxListsAndReplacesWithTheOldAttributes) {
  // c2 is moved onto its own layer and given an object colour, so the replacements must carry
  // attributes over object by object.
  const int stones = AddLayer("stones");
  CRhinoObject* c1 = AddCircle("c1", {0, 0, 0}, 0.5);
  CRhinoObject* c2 = AddCircle("c2", {5, 0, 0}, 0.75, ON_3dVector(0, 1, 1));
  CRhinoObject* c3 = AddCircle("c3", {10, 0, 0}, 1.0, ON_3dVector(0, 0, -1));
  CRhinoObjectAttributes a = c2->Attributes();
  a.m_layer_index = stones;
  a.m_color = ON_Color(200, 10, 20);
  a.m_color_source = CRhinoObjectAttributes::color_from_object;
  ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(c2), a));
  const CRhinoObject* old[3] = {c1, c2, c3};
  const ON_3dPoint centres[3] = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}};
  const double h = std::sqrt(0.5);
  // (0,1,1) normalised is (0, h, h) with h = sqrt(0.5). Each replacement must keep its own centre
  // and its own normal.
  const ON_3dVector normals[3] = {{0, 0, 1}, {0, h, h}, {0, 0, -1}};

  // Three circles are picked and Enter ends the pick. Then 3 is the new diameter for all of them,
  // so every replacement has radius 1.5.
  ASSERT_EQ(Run({"Duleibriax", "pick c1 c2 c3", "", "3"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const std::string out = Output();
  // Each list line is "cicleN:" followed by the old diameter to six decimals, so radius 0.5 gives
  // 1.000000. All three lines must come before the new-diameter prompt.
  const size_t l1 = out.find("cicle1: 1.000000\n"), l2 = out.find("cicle2: 1.500000\n"),
               l3 = out.find("cicle3: 2.000000\n"), ask = out.find("New diameter");
  ASSERT_NE(l1, std::string::npos) << out;
  ASSERT_NE(l2, std::string::npos) << out;
  ASSERT_NE(l3, std::string::npos) << out;
  EXPECT_TRUE(l1 < l2 && l2 < l3 && l3 < ask) << out;

  // The originals are deleted and new objects with new ids are added. Named finds the replacements
  // because the name travels with the copied attributes.
  for (int i = 0; i < 3; i++) EXPECT_TRUE(old[i]->IsDeleted()) << i;
  const std::vector<CRhinoObject*> now = LiveCurves();
  ASSERT_EQ(now.size(), 3u);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    CRhinoObject* n = Named(("c" + std::to_string(i + 1)).c_str());
    ASSERT_NE(n, nullptr);
    kit::StoneCircle sc;
    ASSERT_TRUE(kit::FullCircleTest(ON_Curve::Cast(n->Geometry()), &sc));
    EXPECT_NEAR(sc.radius, 1.5, 1e-9);
    ExpectNear(sc.center, centres[i], 1e-9);
    ExpectNear(ON_3dPoint(sc.normal), ON_3dPoint(normals[i]), 1e-9);
    EXPECT_EQ(n->Attributes().m_layer_index, old[i]->Attributes().m_layer_index);
    EXPECT_EQ(n->Attributes().m_color, old[i]->Attributes().m_color);
    EXPECT_EQ(n->Attributes().m_color_source, old[i]->Attributes().m_color_source);
    EXPECT_NE(n->Id(), old[i]->Id());
  }
  // c2's replacement stays on the stones layer rather than moving to the current layer.
  EXPECT_EQ(Named("c2")->Attributes().m_layer_index, stones);
}

TEST_F(CircleCommandTest, DuleibriaxSkipsNonCirclesAndKeepsEverythingWithoutADiameter) {
  AddCircle("c1", {0, 0, 0}, 0.5);
  AddEllipse("ell", {5, 0, 0});
  AddCircle("c3", {10, 0, 0}, 1.0);

  // The numbering counts every pick; Enter at the diameter changes nothing.
  ASSERT_EQ(Run({"Duleibriax", "pick c1 ell c3", "", ""}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  // "ell" is the second pick, so "cicle2" is never printed while c3 keeps number 3.
  EXPECT_TRUE(Printed("cicle1: 1.000000\n")) << Output();
  EXPECT_FALSE(Printed("cicle2")) << Output();
  EXPECT_TRUE(Printed("cicle3: 2.000000\n")) << Output();
  // Enter at the diameter replaces nothing, so all three original curves remain.
  EXPECT_EQ(LiveCurves().size(), 3u);
  for (const char* n : {"c1", "ell", "c3"}) EXPECT_NE(Named(n), nullptr) << n;

  // Escape at the diameter prompt still ends with success. Escape at the pick ends with failure.
  // Neither run adds or removes objects.
  ASSERT_EQ(Run({"SelNone", "Duleibriax", "pick c1", "", "Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  ASSERT_EQ(Run({"SelNone", "Duleibriax => failure", "Esc"}), 0) << Output();
  EXPECT_EQ(LiveCurves().size(), 3u);
  EXPECT_EQ(Doc().ObjectCount(true), 3);
}

TEST_F(CircleCommandTest, DuleibriaxRefusesDiametersThatGiveNoCircle) {
  CRhinoObject* c1 = AddCircle("c1", {0, 0, 0}, 0.5);
  Host().ClearOutput();
  // 0 and -1 are refused with a "greater than 0" message and the prompt repeats, so it shows three
  // times before Escape ends the run with c1 untouched.
  ASSERT_EQ(Run({"Duleibriax", "pick c1", "", "0", "-1", "Esc"}), 0) << Output();
  EXPECT_EQ(Count("New diameter"), 3u) << Output();
  EXPECT_TRUE(Printed("greater than 0")) << Output();
  EXPECT_FALSE(c1->IsDeleted());
  EXPECT_EQ(Doc().ObjectCount(true), 1);

  // After -2 is refused, 4 is accepted and c1 is replaced by a circle of radius 2.
  ASSERT_EQ(Run({"SelNone", "Duleibriax", "pick c1", "", "-2", "4"}), 0) << Output();
  EXPECT_TRUE(c1->IsDeleted());
  kit::StoneCircle sc;
  ASSERT_NE(Named("c1"), nullptr);
  ASSERT_TRUE(kit::FullCircleTest(ON_Curve::Cast(Named("c1")->Geometry()), &sc));
  EXPECT_NEAR(sc.radius, 2.0, 1e-9);
}

// a and b sit on the stones layer while the current layer stays 0, so a copy on layer 0 shows that
// copies take the current layer.
TEST_F(CircleCommandTest, LaigreinilAddsSelectedCopiesOnTheCurrentLayer) {
  const int stones = AddLayer("stones");
  AddCircle("a", {0, 0, 0}, 1.0)->m_attributes.m_layer_index = stones;
  AddCircle("b", {10, 0, 0}, 2.0, ON_3dVector(0, 0, -1))->m_attributes.m_layer_index = stones;
  AddEllipse("ell", {0, 10, 0});
  ASSERT_EQ(Doc().LayerTable().CurrentLayerIndex(), 0);

  // After the pick, Enter answers the scale factor. The ellipse is skipped, so two copies join the
  // three original curves.
  ASSERT_EQ(Run({"Laigreinil", "pick a b ell", "", ""}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Printed("Scale factor")) << Output();

  const std::vector<CRhinoObject*> curves = LiveCurves();
  ASSERT_EQ(curves.size(), 5u);
  struct Want {
    ON_3dPoint centre;
    double radius;
    ON_3dVector normal;
  } want[2] = {{{0, 0, 0}, 0.45454545, {0, 0, 1}}, {{10, 0, 0}, 0.9090909, {0, 0, -1}}};
  int found = 0;
  for (CRhinoObject* o : curves) {
    // Named curves are originals and must end unselected. Unnamed curves are the copies and must
    // be selected.
    if (!NameOf(o).empty()) {
      EXPECT_FALSE(o->IsSelected()) << NameOf(o);
      continue;
    }
    EXPECT_TRUE(o->IsSelected());
    EXPECT_EQ(o->Attributes().m_layer_index, 0);
    kit::StoneCircle sc;
    ASSERT_TRUE(kit::FullCircleTest(ON_Curve::Cast(o->Geometry()), &sc));
    // Copies are matched to their expected values by centre: an x above 5 means the copy of b.
    const Want& w = want[sc.center.x > 5 ? 1 : 0];
    EXPECT_NEAR(sc.radius, w.radius, 1e-9);
    ExpectNear(sc.center, w.centre, 1e-9);
    ExpectNear(ON_3dPoint(sc.normal), ON_3dPoint(w.normal), 1e-9);
    found++;
  }
  EXPECT_EQ(found, 2);
  EXPECT_EQ(Named("a")->Attributes().m_layer_index, stones);
}

TEST_F(CircleCommandTest, LaigreinilCancelsOnEscapeAndRefusesFactorsThatGiveNoCircle) {
  AddCircle("a", {0, 0, 0}, 1.0);
  // Escape ends the command with cancel, whether it comes at the pick or at the factor.
  ASSERT_EQ(Run({"Laigreinil => cancel", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"SelNone", "Laigreinil => cancel", "pick a", "", "Esc"}), 0) << Output();
  // Enter without objects ends the pick with success and adds nothing.
  ASSERT_EQ(Run({"SelNone", "Laigreinil", ""}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(Doc().ObjectCount(true), 1);

  Host().ClearOutput();
  // 0 and -0.5 are refused and the factor prompt repeats. Then 2 doubles radius 1 to 2.
  ASSERT_EQ(Run({"SelNone", "Laigreinil", "pick a", "", "0", "-0.5", "2"}), 0) << Output();
  EXPECT_EQ(Count("Scale factor"), 3u) << Output();
  EXPECT_TRUE(Printed("greater than 0")) << Output();
  ASSERT_EQ(LiveCurves().size(), 2u);
  kit::StoneCircle sc;
  // The copy is taken to be the second live curve, after the original.
  const CRhinoObject* copy = LiveCurves()[1];
  ASSERT_TRUE(kit::FullCircleTest(ON_Curve::Cast(copy->Geometry()), &sc));
  EXPECT_NEAR(sc.radius, 2.0, 1e-9);
  EXPECT_EQ(SelectedNames(), (std::set<std::string>{""}));
}

// ---------------------------------------------------------------- size list and labels

TEST_F(CircleCommandTest, SifathunWritesTheSizeColumn) {
  // Three circles of diameter 1.5 and two of diameter 2 are picked in mixed order, with the
  // ellipse among them. The dots still list sizes from the largest down.
  for (int i = 0; i < 3; i++) AddCircle(("s" + std::to_string(i)).c_str(), {3.0 * i, 0, 0}, 0.75);
  AddCircle("l0", {0, 5, 0}, 1.0);
  AddCircle("l1", {3, 5, 0}, 1.0, ON_3dVector(0, 0, -1));
  AddEllipse("ell", {0, -5, 0});

  ASSERT_EQ(Run({"Sifathun", "pick s0 l0 s1 ell l1 s2", ""}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 3u);
  EXPECT_EQ(dots[0].text, "2 mm : 2 pieces");
  // Rows step down by one in y and z from (-15, 10, 7). The size rows take rows 0 and 1 and the
  // total takes row 2. A tolerance of 0 requires exact placement.
  ExpectNear(dots[0].at, ON_3dPoint(-15, 10, 7), 0);
  EXPECT_EQ(dots[1].text, "1.5 mm : 3 pieces");
  ExpectNear(dots[1].at, ON_3dPoint(-15, 9, 6), 0);
  EXPECT_EQ(dots[2].text, "Total piece count 5 pieces.");
  ExpectNear(dots[2].at, ON_3dPoint(-15, 8, 5), 0);
  for (CRhinoObject* o : Live()) {
    if (o->ObjectType() == ON::textdot_object) {
      // Every dot must land on layer 0.
      EXPECT_EQ(o->Attributes().m_layer_index, 0);
    }
  }
}

TEST_F(CircleCommandTest, SifathunGroupsFromTheLargestAndWritesTheTotalAlone) {
  // Radii 1 and 0.99994 are one size; 0.99988 is 1.2e-4 from the group's first.
  AddCircle("a", {0, 0, 0}, 1.0);
  AddCircle("b", {3, 0, 0}, 0.99994);
  AddCircle("c", {6, 0, 0}, 0.99988);
  // b (radius 0.99994) is 6e-5 from a and joins its group, which prints a's diameter 2. c
  // (0.99988) starts its own row, printed as 2 × 0.99988 = 1.99976.
  ASSERT_EQ(Run({"Sifathun", "pick c a b", ""}), 0) << Output();
  std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 3u);
  EXPECT_EQ(dots[0].text, "2 mm : 2 pieces");
  EXPECT_EQ(dots[1].text, "1.99976 mm : 1 pieces");
  ExpectNear(dots[1].at, ON_3dPoint(-15, 9, 6), 0);
  EXPECT_EQ(dots[2].text, "Total piece count 3 pieces.");
  ExpectNear(dots[2].at, ON_3dPoint(-15, 8, 5), 0);

  // No circle among the picks: the total alone, one row down.
  AddEllipse("ell", {0, -5, 0});
  ASSERT_EQ(Run({"SelNone", "Sifathun", "pick ell", ""}), 0) << Output();
  dots = Dots();
  ASSERT_EQ(dots.size(), 4u);
  EXPECT_EQ(dots[3].text, "Total piece count 0 pieces.");
  ExpectNear(dots[3].at, ON_3dPoint(-15, 9, 6), 0);

  // Escape at the pick adds no dot.
  ASSERT_EQ(Run({"SelNone", "Sifathun => failure", "Esc"}), 0) << Output();
  EXPECT_EQ(Dots().size(), 4u);
}

TEST_F(CircleCommandTest, SifathunTakes999PicksAndRefuses1000) {
  // 998 circles of diameter 2 and one of radius 4e-5, so small that the empty
  // slots belong to its run: the run reaches the end of the list and no dot
  // is written for it.
  for (int i = 0; i < 998; i++) AddCircle(nullptr, {3.0 * (i % 40), 3.0 * (i / 40), 0}, 1.0);
  AddCircle("tiny", {-5, -5, 0}, 4e-5);
  // All 999 circles are selected before the command starts.
  ASSERT_EQ(Run({"SelAll", "Sifathun"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_EQ(dots[0].text, "2 mm : 998 pieces");
  // Only the diameter-2 row is written, yet the total lands at row 2, (-15, 8, 5), so the tiny
  // circle's run still uses up a row.
  ExpectNear(dots[0].at, ON_3dPoint(-15, 10, 7), 0);
  EXPECT_EQ(dots[1].text, "Total piece count 999 pieces.");
  ExpectNear(dots[1].at, ON_3dPoint(-15, 8, 5), 0);

  // One more circle makes 1000 picks. These are refused with an error message, the run ends in
  // cancel, and no object is added.
  AddCircle("more", {-10, -10, 0}, 1.0);
  const int objects = Doc().ObjectCount(true);
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelAll", "Sifathun => cancel"}), 0) << Output();
  EXPECT_TRUE(Printed("Error ObjectCount Over the Buffer!!!")) << Output();
  EXPECT_EQ(Doc().ObjectCount(true), objects);
}

TEST_F(CircleCommandTest, ZumousomLabelsDiameters) {
  // "small" lies in a plane facing x, yet its dot gets the same offsets as the flat circle's: x
  // minus 0.3, and y and z plus radius / 3. For example, (2,3,4) with radius 0.625 gives (1.7,
  // 3.20833, 4.20833).
  AddCircle("unit", {0, 0, 0}, 1.0);
  AddCircle("small", {2, 3, 4}, 0.625, ON_3dVector(1, 0, 0));
  AddEllipse("ell", {0, -5, 0});

  // The pick, then Enter at the option prompt. The ellipse gets no dot, and the labels carry the
  // "mm" suffix: 2 × 0.625 gives "1.25mm".
  ASSERT_EQ(Run({"Zumousom", "pick unit small ell", "", ""}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Printed("Select option")) << Output();
  std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_EQ(dots[0].text, "2mm");
  ExpectNear(dots[0].at, ON_3dPoint(-0.3, 1.0 / 3, 1.0 / 3), 1e-9);
  EXPECT_EQ(dots[1].text, "1.25mm");
  ExpectNear(dots[1].at, ON_3dPoint(1.7, 3 + 0.625 / 3, 4 + 0.625 / 3), 1e-9);

  // The option off (asked again after the change); Escape still labels.
  ASSERT_EQ(Run({"SelNone", "Zumousom", "pick unit", "", "Add_mm", "Esc"}), 0) << Output();
  dots = Dots();
  ASSERT_EQ(dots.size(), 3u);
  EXPECT_EQ(dots[2].text, "2");
  ExpectNear(dots[2].at, ON_3dPoint(-0.3, 1.0 / 3, 1.0 / 3), 1e-9);

  // Japanese names; the option is on again at the start of every run. The
  // help key at the pick opens the page and asks again.
  const size_t launched = Host().Launcher().m_launched.size();
  Host().ClearOutput();
  // The option is named twice, which toggles it off and back on, and Enter then labels with the
  // suffix, so the new dot reads "2mm".
  ASSERT_EQ(Run({"Language 1041", "SelNone", "Zumousom", "h", "pick unit", "", "「mm」を追加", "「mm」を追加", ""}), 0)
      << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), launched + 1);
  EXPECT_NE(Host().Launcher().m_launched.back().find("Japanese/Help/VarazUvor/VarazUvor.htm#Zumousom_command"),
            std::string::npos)
      << Host().Launcher().m_launched.back();
  // Asked first, again after "h", and once more after the pick until Enter.
  EXPECT_EQ(Count("直径を表示する円を選択。コマンドヘルプは'H'キー。"), 3u) << Output();
  // The option prompt shows at the start and again after each of the two toggles.
  EXPECT_EQ(Count("オプションを選択"), 3u) << Output();
  dots = Dots();
  ASSERT_EQ(dots.size(), 4u);
  EXPECT_EQ(dots[3].text, "2mm");

  // Escape at the pick ends with failure and adds no dot.
  ASSERT_EQ(Run({"SelNone", "Zumousom => failure", "Esc"}), 0) << Output();
  EXPECT_EQ(Dots().size(), 4u);
}

}  // namespace
