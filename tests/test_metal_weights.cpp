// Metal weights and problem bodies: Thoutrult (selected bodies), Nibeizun
// (all bodies) and Seiroutound (problem bodies selected and counted). The
// box [0,10]³ holds 1000 mm³: 10, 15.7, 12.19 and 19.8 grams at densities
// 0.01, 0.0157, 0.01219 and 0.0198 g/mm³.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include "attach_fixtures.h"
#include "brep/occt_bridge.h"
#include "kit/checks/metal_weights.h"
#include "solid_fixtures.h"
#include "support.h"

namespace {

using Dot = jtest::DotSeen;

class WeightTest : public jtest::HostTest {
 protected:
  std::vector<Dot> Dots() const { return jtest::LiveDots(m_host->Doc()); }
  bool Has(const std::string& text) const { return Output().find(text) != std::string::npos; }
  // A box whose faces point in.
  void AddInsideOut(const char* name) {
    std::unique_ptr<ON_Brep> b(jtest::MakeBoxBrep({20, 0, 0}, {22, 2, 2}));
    ASSERT_TRUE(b->Flip());
    AddNamed(name, *b);
  }
  std::vector<std::string> SelectedNames() const {
    std::vector<std::string> out;
    for (const CRhinoObject* o : Live())
      if (o->IsSelected()) out.push_back(ON_WideToUtf8(o->Attributes().Name()));
    return out;
  }
};

TEST(MetalWeights, DensityTableGivesGramsPerRow) {
  // 1000 mm³ in each alloy.
  const double grams[kit::kMetalRows] = {10, 15.7, 12.19, 19.8};
  for (int row = 0; row < kit::kMetalRows; row++) EXPECT_NEAR(kit::MetalGrams(row, 1000), grams[row], 1e-12) << row;
  EXPECT_EQ(std::wstring(kit::MetalDensityTable[0].alloy), L"Silver925");
  EXPECT_EQ(std::wstring(kit::MetalDensityTable[3].alloy), L"Platinum900");
}

// Seen: a valid solid facing in (or of undetermined orientation) got no dot
// and no word from the weighing: its weight was missing silently. It gets
// "Immeasurable object." at its box's corner, unselected.
TEST_F(WeightTest, NibeizunWeighsSolidsMarksOpenBodiesAndSaysInsideOutOnesCannotBeWeighed) {
  AddBox("box");
  AddPlane("open", ON_Plane::World_xy, {30, 31}, {0, 1});
  AddInsideOut("inside_out");
  ASSERT_EQ(Run({"Nibeizun"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Has("SolidOrienttion is 1\t")) << Output();
  EXPECT_TRUE(Has("SolidOrienttion is 0\t")) << Output();
  EXPECT_TRUE(Has("SolidOrienttion is -1\t")) << Output();
  const std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 6u);
  const struct {
    const char* text;
    ON_3dPoint at;
  } expected[] = {{"<Silver925> 10grams ", {0, 0, 0}},
                  {"<Gold750> 15.7grams ", {0, -2, -2}},
                  {"<Gold417> 12.19grams ", {0, -4, -4}},
                  {"<Platinum900> 19.8grams ", {0, -6, -6}},
                  {" Object is not solid ", {30, 0, 0}},
                  {"Immeasurable object.", {20, 0, 0}}};
  for (size_t i = 0; i < 6; i++) {
    EXPECT_EQ(dots[i].text, expected[i].text) << i;
    EXPECT_LT(dots[i].at.DistanceTo(expected[i].at), 1e-9) << i;
  }
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"open"});

  // Seiroutound finds both problem bodies and selects exactly them.
  Host().ClearOutput();
  ASSERT_EQ(Run({"Seiroutound"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Has("\n 2 objects have problems.\n")) << Output();
  EXPECT_TRUE(Has("breptype is 0\t")) << Output();
  EXPECT_TRUE(Has("breptype is -1\t")) << Output();
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"open", "inside_out"}));
}

// A closed body whose orientation cannot be told: an outward box and an
// inward box of the same size in one brep enclose 1 - 1 = 0. It is not
// weighed and says so, and it is counted as a problem.
TEST_F(WeightTest, ABodyOfUndeterminedOrientationGetsTheImmeasurableDotAndCountsAsAProblem) {
  std::unique_ptr<ON_Brep> out(jtest::MakeBoxBrep({0, 0, 0}, {1, 1, 1})), in(jtest::MakeBoxBrep({5, 0, 0}, {6, 1, 1}));
  ASSERT_TRUE(in->Flip());
  std::unique_ptr<ON_Brep> both(RhinoMergeBreps(*out, *in, 0.001));
  ASSERT_TRUE(both);
  ASSERT_TRUE(both->IsSolid());
  EXPECT_EQ(both->SolidOrientation(), 2);
  EXPECT_EQ(out->SolidOrientation(), 1);
  EXPECT_EQ(in->SolidOrientation(), -1);
  AddNamed("untold", *both);
  ASSERT_EQ(Run({"Nibeizun"}), 0) << Output();
  EXPECT_TRUE(Has("SolidOrienttion is 2\t")) << Output();
  const std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 1u);
  EXPECT_EQ(dots[0].text, "Immeasurable object.");
  EXPECT_LT(dots[0].at.DistanceTo(ON_3dPoint(0, 0, 0)), 1e-9);
  EXPECT_TRUE(SelectedNames().empty());
  ASSERT_EQ(Run({"Seiroutound"}), 0) << Output();
  EXPECT_TRUE(Has("breptype is 2\t\n 1 objects have problems.\n")) << Output();
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"untold"});
}

// Seen: Giachebrind's sphere on a circle of radius 0.8 printed
// "SolidOrienttion is 2" and got no dot and no word, where it bounds
// 4/3 pi 0.8^3 = 2.14466 mm3; Naiseikein's sphere the same, and Seiroutound
// counted each as a problem. A closed face alone (a sphere's form: closed
// in u, both v sides collapsed to poles) faces out: it is weighed, it is
// no problem, and a boolean cuts with the solid it bounds.
TEST_F(WeightTest, SpheresOfOneClosedFaceAreWeighedAsTheSolidsTheyBound) {
  const double kRadius = 0.8;
  const double kVolume = 4.0 / 3.0 * M_PI * kRadius * kRadius * kRadius;  // 2.144660585
  AddCircle("circle", {0, 0, 0}, kRadius);
  AddPoint("point", {10, 0, 0});
  ASSERT_EQ(Run({"Giachebrind", "pick circle", "Enter", "SelNone", "Naiseikein", "pick point", "Enter",
                 std::to_string(kRadius), "SelNone"}),
            0)
      << Output();
  const std::vector<const ON_Brep*> spheres = AddedBreps();
  ASSERT_EQ(spheres.size(), 2u);
  for (const ON_Brep* b : spheres) {
    ASSERT_EQ(b->m_F.Count(), 1);
    EXPECT_EQ(b->SolidOrientation(), 1);
    ON_MassProperties mp;
    ASSERT_TRUE(b->VolumeMassProperties(mp, true, true, true, true, ON_3dPoint::UnsetPoint, 1e-6, 1e-6));
    EXPECT_NEAR(mp.Volume(), kVolume, 1e-6 * kVolume);
  }
  Host().ClearOutput();
  ASSERT_EQ(Run({"Nibeizun"}), 0) << Output();
  EXPECT_FALSE(Has("SolidOrienttion is 2")) << Output();
  const std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 8u);
  for (size_t i = 0; i < dots.size(); i++) {
    ON_wString text;
    text.Format(kit::MetalDensityTable[i % 4].dot_format, kit::MetalGrams((int)i % 4, kVolume));
    EXPECT_EQ(dots[i].text, ON_WideToUtf8(text.Str())) << i;
  }
  ASSERT_EQ(Run({"Seiroutound"}), 0) << Output();
  EXPECT_TRUE(Has("\n 0 objects have problems.\n")) << Output();

  // Half of the first sphere lies in the box [0,2] x [-1,1] x [-1,1]:
  // 8 - 2.144660585 / 2 = 6.927669707 is left of it.
  std::unique_ptr<ON_Brep> box(jtest::MakeBoxBrep({0, -1, -1}, {2, 1, 1}));
  ON_SimpleArray<const ON_Brep*> bases, cutters;
  bases.Append(box.get());
  cutters.Append(spheres[0]);
  ON_SimpleArray<ON_Brep*> pieces;
  bool performed = false;
  ASSERT_TRUE(RhinoBooleanDifference(bases, cutters, 0.001, &performed, pieces));
  EXPECT_TRUE(performed);
  ASSERT_EQ(pieces.Count(), 1);
  ON_MassProperties mp;
  ASSERT_TRUE(pieces[0]->VolumeMassProperties(mp, true, true, true, true, ON_3dPoint::UnsetPoint, 1e-6, 1e-6));
  EXPECT_NEAR(mp.Volume(), 8 - kVolume / 2, 1e-5);
  for (int i = 0; i < pieces.Count(); i++) delete pieces[i];
}

// Seen: the shapes Lefeigreix flows onto a bangle printed "SolidOrienttion
// is 2" and got no dot (Seiroutound counted each as a problem: the same
// orientation, checked on the spheres above). Each is
// one B-spline face closed in u with both v sides collapsed to poles; it is
// weighed as the solid it bounds: the engine's Gauss-Kronrod volume of the
// face put in a closed shell and a solid (exact to 1e-13 on the sphere's
// form), within 1e-6.
TEST_F(WeightTest, FlowedShapesOfOneClosedFaceAreWeighedAsTheSolidsTheyBound) {
  const std::string path = std::string(JCAD_SOURCE_DIR) + "/tests/support/cutter-flowed-on-a-bangle.jcd";
  ASSERT_EQ(Run({"Open " + path}), 0) << Output();
  const std::vector<const CRhinoObject*> bodies = LiveBreps();
  ASSERT_EQ(bodies.size(), 1u);
  double volume = 0;
  {
    std::unique_ptr<ON_Brep> b(bodies[0]->Geometry()->BrepForm());
    ASSERT_TRUE(b);
    ASSERT_EQ(b->m_F.Count(), 1);
    BRep_Builder bb;
    TopoDS_Shell shell;
    bb.MakeShell(shell);
    for (TopExp_Explorer ex(occt_bridge::Shape(*b), TopAbs_FACE); ex.More(); ex.Next()) bb.Add(shell, ex.Current());
    shell.Closed(true);
    TopoDS_Solid solid;
    bb.MakeSolid(solid);
    bb.Add(solid, shell);
    GProp_GProps g;
    BRepGProp::VolumePropertiesGK(solid, g, 1e-9);
    ASSERT_GT(g.Mass(), 0);
    volume = g.Mass();
    EXPECT_EQ(b->SolidOrientation(), 1);
    ON_MassProperties mp;
    ASSERT_TRUE(b->VolumeMassProperties(mp, true, true, true, true, ON_3dPoint::UnsetPoint, 1e-6, 1e-6));
    EXPECT_NEAR(mp.Volume(), g.Mass(), 1e-6 * g.Mass());
  }
  Host().ClearOutput();
  ASSERT_EQ(Run({"Nibeizun"}), 0) << Output();
  EXPECT_FALSE(Has("SolidOrienttion is 2")) << Output();
  const std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 4u);
  for (int row = 0; row < kit::kMetalRows; row++) {
    ON_wString text;
    text.Format(kit::MetalDensityTable[row].dot_format, kit::MetalGrams(row, volume));
    EXPECT_EQ(dots[row].text, ON_WideToUtf8(text.Str())) << row;
  }
}

TEST_F(WeightTest, ThoutrultWeighsOnlyTheSelectionAndSaysWhenThereIsNone) {
  AddBox("box");
  AddBox("other", {20, 0, 0}, {21, 1, 1});
  ASSERT_EQ(Run({"SelNone", "Thoutrult"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Has("No Objects to check volume.")) << Output();
  EXPECT_TRUE(Dots().empty());

  Host().ClearOutput();
  ASSERT_EQ(Run({"Select other", "Thoutrult"}), 0) << Output();
  EXPECT_FALSE(Has("No Objects to check volume.")) << Output();
  const std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 4u);
  EXPECT_EQ(dots[0].text, "<Silver925> 0.01grams ");  // 1 mm³ · 0.01
  EXPECT_LT(dots[0].at.DistanceTo(ON_3dPoint(20, 0, 0)), 1e-9);
}

// Seen: the heart prism (volume 17.719722) weighed "<Silver925> 0.129693grams"
// for 0.177197 and the teardrop prism (18.956241) 0.183755 g for 0.189562,
// with success: the engine's adaptive rule missed on their side faces.
// Closed forms: the heart is two half discs r 1 over the x axis and, under
// it, two sectors of circles r 3.25 centred (+-1.25, 0) from the axis to
// the point (0, -3), each less the triangle of its centre, (0, 0) and the
// point: pi + 3.25^2 acos(5 / 13) - 3.75; the teardrop is a circle r 2
// whose tangents from (0, 6) meet it at acos(1 / 3) either side: the kite
// of the tangents 2 sqrt 32 and the sector beyond 4 (pi - acos(1 / 3)).
// Heights 1.5 and 1.
TEST_F(WeightTest, PrismsOfOneBSplineOutlineWeighToTheirClosedForms) {
  const struct {
    const char* file;
    double volume;
  } rows[] = {
      {"heart-prism.brep", 1.5 * (ON_PI + 3.25 * 3.25 * std::acos(5.0 / 13) - 3.75)},
      {"teardrop-prism.brep", 2 * std::sqrt(32.0) + 4 * (ON_PI - std::acos(1.0 / 3))},
  };
  EXPECT_NEAR(rows[0].volume, 17.719722, 1e-6);
  EXPECT_NEAR(rows[1].volume, 18.956241, 1e-6);
  for (const auto& r : rows)
    for (const char* command : {"Nibeizun", "Thoutrult"}) {
      SCOPED_TRACE(std::string(r.file) + " " + command);
      for (CRhinoObject* o : Live()) Doc().DeleteObject(o);
      ASSERT_TRUE(ImportNamed(r.file, "prism"));
      const ON_Brep* b = ON_Brep::Cast(Named("prism")->Geometry());
      ASSERT_TRUE(b);
      EXPECT_LT(std::fabs(b->Volume() - r.volume), 1e-6 * r.volume) << b->Volume();
      Host().ClearOutput();
      ASSERT_EQ(Run({"SelNone", "Select prism", command}), 0) << Output();
      EXPECT_EQ(LastResult(), CRhinoCommand::success);
      const std::vector<Dot> dots = Dots();
      ASSERT_EQ(dots.size(), (size_t)kit::kMetalRows);
      for (int row = 0; row < kit::kMetalRows; row++) {
        ON_wString text;
        text.Format(kit::MetalDensityTable[row].dot_format, kit::MetalGrams(row, r.volume));
        EXPECT_EQ(dots[row].text, ON_WideToUtf8(text.Str())) << row;
      }
      ASSERT_EQ(Run({"SelNone", "Seiroutound"}), 0) << Output();
      EXPECT_TRUE(Has("\n 0 objects have problems.\n")) << Output();
      EXPECT_TRUE(SelectedNames().empty());
    }
}

// Seen: the oval signet top (a periodic, non-rational cubic through 24
// points of an ellipse 6 x 4, extruded 2) weighed "<Silver925> 0.402064grams"
// for 0.376995 (+6.65 %), with success; a cushion top +3.56 %: a flat cap's
// area was read off by the spans of its outline taken as one piece, and the
// engine's figure, far off, was taken instead. References by Green's
// theorem on each outline: area = the integral of x y' round it, on each
// span of a cubic a polynomial of degree 5 that 3-point Gauss-Legendre
// takes exactly, times the height 2. The oval: 37.699541; the cushion (a
// periodic cubic through 32 points of |x / 3.5|^4 + |y / 3|^4 = 1):
// 2 x 38.951673312 = 77.903346624. The centroid of a right prism lies
// halfway up.
TEST_F(WeightTest, PrismsOfAPeriodicSplineOutlineWeighToGreensTheorem) {
  const struct {
    const char* file;
    double volume, mid_z;
  } rows[] = {
      {"oval-signet-top.brep", 37.699541, 1},
      {"cushion-signet-top.brep", 77.903346624, 1},
  };
  for (const auto& r : rows)
    for (const char* command : {"Nibeizun", "Thoutrult"}) {
      SCOPED_TRACE(std::string(r.file) + " " + command);
      for (CRhinoObject* o : Live()) Doc().DeleteObject(o);
      ASSERT_TRUE(ImportNamed(r.file, "top"));
      const ON_Brep* b = ON_Brep::Cast(Named("top")->Geometry());
      ASSERT_TRUE(b);
      ON_MassProperties mp;
      ASSERT_TRUE(b->VolumeMassProperties(mp, true, true, true, true, ON_3dPoint::UnsetPoint, 1e-6, 1e-6));
      EXPECT_LT(std::fabs(mp.Volume() - r.volume), 1e-6 * r.volume) << mp.Volume();
      EXPECT_NEAR(mp.Centroid().z, r.mid_z, 1e-6);
      Host().ClearOutput();
      ASSERT_EQ(Run({"SelNone", "Select top", command}), 0) << Output();
      EXPECT_EQ(LastResult(), CRhinoCommand::success);
      const std::vector<Dot> dots = Dots();
      ASSERT_EQ(dots.size(), (size_t)kit::kMetalRows);
      for (int row = 0; row < kit::kMetalRows; row++) {
        ON_wString text;
        text.Format(kit::MetalDensityTable[row].dot_format, kit::MetalGrams(row, r.volume));
        EXPECT_EQ(dots[row].text, ON_WideToUtf8(text.Array())) << row;
      }
    }
}

// A ring band (two rational B-spline faces) with a seat cut through it:
// the band's face holds the cut as a hole, the seat's face runs across its
// seam. The engine's Gauss-Kronrod rule at 1e-9 gives 58.800479 mm³ (its
// adaptive rule at 1e-6, 58.799992, is 8e-6 light).
TEST_F(WeightTest, ABandWithASeatCutWeighsToTheEnginesFinestFigure) {
  const double volume = 58.800479;
  ASSERT_EQ(Run({"Open \"" JCAD_SOURCE_DIR "/tests/support/solitaire-with-its-seat-cut.jcd\"", "SelNone", "Select #9",
                 "Thoutrult"}),
            0)
      << Output();
  EXPECT_TRUE(Has("SolidOrienttion is 1\t")) << Output();
  const std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), (size_t)kit::kMetalRows);
  for (int row = 0; row < kit::kMetalRows; row++) {
    ON_wString text;
    text.Format(kit::MetalDensityTable[row].dot_format, kit::MetalGrams(row, volume));
    EXPECT_EQ(dots[row].text, ON_WideToUtf8(text.Array())) << row;
  }
}

// Seen: with a layer Weights made current, Thoutrult's four weight dots
// were on layer 0 (Default). The dots of both weighings, the not-solid
// mark included, go on the current layer.
TEST_F(WeightTest, DotsGoOnTheCurrentLayer) {
  AddBox("box");
  AddPlane("open", ON_Plane::World_xy, {30, 31}, {0, 1});
  auto new_dot_layers = [&](const std::vector<std::string>& lines) {
    std::vector<const CRhinoObject*> before;
    for (const CRhinoObject* o : Live()) before.push_back(o);
    EXPECT_EQ(Run(lines), 0) << Output();
    std::vector<int> layers;
    for (const CRhinoObject* o : Live())
      if (ON_TextDot::Cast(o->Geometry()) && std::find(before.begin(), before.end(), o) == before.end())
        layers.push_back(o->Attributes().m_layer_index);
    return layers;
  };
  const std::vector<int> thoutrult = new_dot_layers({"Layer Weights", "SelNone", "Select box", "Thoutrult"});
  const int weights = Doc().LayerTable().FindLayer(L"Weights");
  ASSERT_GT(weights, 0);
  EXPECT_EQ(thoutrult, std::vector<int>(4, weights));
  const std::vector<int> nibeizun = new_dot_layers({"Layer Marks", "SelNone", "Nibeizun"});
  const int marks = Doc().LayerTable().FindLayer(L"Marks");
  ASSERT_GT(marks, weights);
  EXPECT_EQ(nibeizun, std::vector<int>(5, marks));  // four weights and the open body's mark
}

TEST_F(WeightTest, LockedAndHiddenBodiesAreNotVisited) {
  CRhinoObject* locked = AddBox("locked");
  CRhinoObject* hidden = AddBox("hidden", {20, 0, 0}, {21, 1, 1});
  CRhinoObjectAttributes a = locked->Attributes();
  a.SetMode(ON::locked_object);
  ASSERT_TRUE(locked->ModifyAttributes(a));
  a = hidden->Attributes();
  a.SetMode(ON::hidden_object);
  ASSERT_TRUE(hidden->ModifyAttributes(a));
  ASSERT_EQ(Run({"Nibeizun", "Seiroutound"}), 0) << Output();
  EXPECT_TRUE(Dots().empty());
  EXPECT_FALSE(Has("SolidOrienttion")) << Output();
  EXPECT_TRUE(Has("\n 0 objects have problems.\n")) << Output();
}

TEST_F(WeightTest, EscapeStopsTheWeighingKeepingWhatWasDone) {
  AddBox("first");
  AddBox("second", {20, 0, 0}, {21, 1, 1});
  {
    // Escape comes once the first body is weighed: the next wait takes it.
    const auto listener = RhinoApp().m_history_listener;
    bool pressed = false;
    RhinoApp().m_history_listener = [&](const std::string& text) {
      if (listener) listener(text);
      if (pressed || text.find("SolidOrienttion is") == std::string::npos) return;
      pressed = true;
      rhwin::QueueKeyAtWait(VK_ESCAPE, false, 1);
    };
    const int rc = Run({"Nibeizun"});
    RhinoApp().m_history_listener = listener;
    ASSERT_EQ(rc, 0) << Output();
  }
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Has("This command was canceled.\n")) << Output();
  const std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 4u);
  for (const Dot& d : dots) EXPECT_LT(d.at.x, 1) << d.text;  // all beside the first box

  // Seiroutound prints its count after a cancel too.
  Host().ClearOutput();
  {
    auto arm = afx::EscapeAtPoll(1);
    ASSERT_EQ(Run({"EscapeAtPoll", "Seiroutound"}), 0) << Output();
  }
  EXPECT_TRUE(Has("This command was canceled.\n\n 0 objects have problems.\n")) << Output();
  EXPECT_EQ(rhwin::HookCount(), 0);
}

TEST_F(WeightTest, JapaneseTexts) {
  AddPlane("open", ON_Plane::World_xy, {30, 31}, {0, 1});
  ASSERT_EQ(Run({"Language 1041", "Nibeizun", "Seiroutound", "SelNone", "Thoutrult"}), 0) << Output();
  EXPECT_EQ(Dots()[0].text, " このオブジェクトは、ソリッドではありません。!!! ");
  EXPECT_TRUE(Has("\n 問題のあるオブジェクトが 1個　見つかりました。\n")) << Output();
  EXPECT_TRUE(Has("計測されるオブジェクトがなにも選択されていません。")) << Output();

  // Thoutrult's own not-solid text (no "。" before the marks) on the selected open surface.
  ASSERT_EQ(Run({"Select open", "Thoutrult"}), 0) << Output();
  const std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_EQ(dots[1].text, " このオブジェクトは、ソリッドではありません!!! ");
  EXPECT_LT(dots[1].at.DistanceTo(ON_3dPoint(30, 0, 0)), 1e-9);
}

}  // namespace
