// Kink removal (Badialt, Piadeind) and near-kink insertion (Stigroul),
// driven through script lines on small curve fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kit/shell/shell.h"
#include "kit/stones/seat_solids.h"
#include "support.h"

namespace {

std::string P(const ON_3dPoint& p) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.17g,%.17g,%.17g", p.x, p.y, p.z);
  return buf;
}

bool Contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

std::vector<double> Knots(const ON_NurbsCurve& c) {
  return std::vector<double>(c.m_knot.begin(), c.m_knot.begin() + c.KnotCount());
}

void ExpectKnots(const ON_NurbsCurve& c, const std::vector<double>& want, double tol) {
  const std::vector<double> got = Knots(c);
  ASSERT_EQ(got.size(), want.size()) << testing::PrintToString(got);
  for (size_t i = 0; i < want.size(); i++) EXPECT_NEAR(got[i], want[i], tol) << i << ": " << testing::PrintToString(got);
}

double Deviation(const ON_Curve& a, const ON_Curve& b) {
  double worst = 0;
  const ON_Interval d = a.Domain();
  for (int i = 0; i <= 300; i++) {
    const ON_3dPoint p = a.PointAt(d.ParameterAt(i / 300.0));
    double t = 0;
    b.GetClosestPoint(p, &t);
    worst = std::max(worst, p.DistanceTo(b.PointAt(t)));
  }
  return worst;
}

ON_PolylineCurve Polyline(std::initializer_list<ON_3dPoint> pts) {
  ON_Polyline pl;
  for (const ON_3dPoint& p : pts) pl.Append(p);
  return ON_PolylineCurve(pl);
}

// The cubic of six control points on knots 0,0,0,1,2,3,3,3.
ON_NurbsCurve UniformCubic() {
  ON_NurbsCurve c(3, false, 4, 6);
  const ON_3dPoint cv[6] = {{0, 0, 0}, {1, 2, 0}, {3, 3, 0}, {5, 1, 0}, {7, 2, 0}, {8, 0, 0}};
  for (int i = 0; i < 6; i++) c.SetCV(i, cv[i]);
  c.m_knot = {0, 0, 0, 1, 2, 3, 3, 3};
  return c;
}

class Kinks : public jtest::HostTest {
 protected:
  // The live curves that the command added (no name).
  std::vector<const ON_NurbsCurve*> Added() const {
    std::vector<const ON_NurbsCurve*> out;
    for (CRhinoObject* o : Live()) {
      const ON_NurbsCurve* c = ON_NurbsCurve::Cast(o->Geometry());
      if (c && o->Attributes().m_name.IsEmpty()) out.push_back(c);
    }
    return out;
  }
  const ON_NurbsCurve* OneAdded() const {
    const std::vector<const ON_NurbsCurve*> a = Added();
    return a.size() == 1 ? a[0] : nullptr;
  }
};

// ---------------------------------------------------------------- change loop

TEST_F(Kinks, ChangeLoopReportsHowItEndedAndTakesTypedText) {
  // A loop whose build adds one point; option "Size" and typed text rebuild
  // (the text "skip" asks again without one).
  const struct {
    std::vector<std::string> lines;
    kit::ChangeLoopEnd end;
    int builds;
  } cases[] = {
      {{"Enter"}, kit::ChangeLoopEnd::enter, 0},
      {{"Esc"}, kit::ChangeLoopEnd::escape, 0},
      {{"Size=3", "Enter"}, kit::ChangeLoopEnd::enter, 1},
      {{"e", "skip", "Size=2", "Esc"}, kit::ChangeLoopEnd::escape, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    kit::ChangeLoopEnd end = kit::ChangeLoopEnd::other;
    int builds = 0, size = 1;
    std::vector<std::string> texts;
    jtest::TestCommand probe(L"LoopProbe", [&](const CRhinoCommandContext& ctx) {
      CRhinoDoc& doc = *ctx.Document();
      std::vector<const CRhinoObject*> run;
      run.push_back(doc.AddPointObject(ON_3dPoint(0, 0, 0)));
      kit::ChangeLoopSettings settings;
      settings.on_text = [&](const ON_wString& t) {
        texts.push_back(ON_wString(t).ToUtf8());
        return !(t == L"skip");
      };
      end = kit::ChangeParameterLoop(
          doc, [&](CRhinoGet& get) { get.AddCommandOptionInteger(CRhinoCommandOptionName(L"Size", L"Size"), &size); },
          run,
          [&] {
            builds++;
            run.push_back(doc.AddPointObject(ON_3dPoint(size, 0, 0)));
          },
          settings);
      return CRhinoCommand::success;
    });
    const size_t before = Live().size();
    std::vector<std::string> script = {"LoopProbe"};
    script.insert(script.end(), c.lines.begin(), c.lines.end());
    ASSERT_EQ(Run(script), 0) << Output();
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(builds, c.builds);
    EXPECT_EQ(Live().size(), before + 1);  // each rebuild replaced the last point
    if (c.builds == 2) {
      EXPECT_EQ(texts, std::vector<std::string>({"e", "skip"}));
    }
    for (CRhinoObject* o : Live()) Doc().DeleteObject(o);
  }
}

// ---------------------------------------------------------------- Stigroul

TEST_F(Kinks, StigroulPutsThreeCloseKnotsAtEachClickAndKeepsTheShape) {
  const ON_NurbsCurve original = UniformCubic();
  const struct {
    double t;
    std::vector<double> knots;
  } cases[] = {
      // 1.1 is 0.1 from knot 1 (< 0.3): attached, 1 -+ 0.01 added.
      {1.1, {0, 0, 0, 0.99, 1, 1.01, 2, 3, 3, 3}},
      // 1.5 is 0.5 from 1 and 2: a knot at 1.5 and 1.5 -+ 0.01.
      {1.5, {0, 0, 0, 1, 1.49, 1.5, 1.51, 2, 3, 3, 3}},
      // 0.005 attaches to 0; 0 - 0.01 is before the start: 0.01 and 0.02.
      {0.005, {0, 0, 0, 0.01, 0.02, 1, 2, 3, 3, 3}},
      // 2.995 attaches to 3; 3 + 0.01 is past the end: 2.99 and 2.98.
      {2.995, {0, 0, 0, 1, 2, 2.98, 2.99, 3, 3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    if (CRhinoObject* old = Named("crv")) Doc().DeleteObject(old);
    AddNamed("crv", original);
    // Escape at the point prompt: failure, the clicks made stay.
    ASSERT_EQ(Run({"SelNone", "Stigroul => failure", "pick crv", P(original.PointAt(c.t)), "Esc"}), 0) << Output();
    const ON_NurbsCurve* now = ON_NurbsCurve::Cast(Named("crv")->Geometry());
    ASSERT_TRUE(now);
    ExpectKnots(*now, c.knots, 1e-7);
    EXPECT_LT(Deviation(original, *now), 1e-9);
    EXPECT_LT(Deviation(*now, original), 1e-9);
  }
}

// Seen: on curve-with-two-basins.brep, Stigroul with
// AttachNearKnotThresholdNumber 0.01 at (2.569414, 2.130971, 0), a point of
// the second span's hump, put its knots in about the first span's hump,
// 2.128 away: the second span's parameter runs fast through its hump, which
// lay between the samples of the closest-point search. The knots go in about
// the parameter of the curve's nearest point found by dense sampling: on the
// hump (0.0072 past the corner's knot 1, so attached to it: 0.99 and 1.01
// added) and beside the curve farther on (a new knot and two more).
TEST_F(Kinks, StigroulPutsItsKnotsAboutThePointClickedWhereTheParameterRunsFast) {
  for (const ON_3dPoint& click : {ON_3dPoint(2.569414, 2.130971, 0), ON_3dPoint(5.1, 1.5, 0)}) {
    SCOPED_TRACE(P(click));
    if (CRhinoObject* old = Named("basins")) Doc().DeleteObject(old);
    const CRhinoObject* obj = ImportNamed("curve-with-two-basins.brep", "basins");
    ASSERT_TRUE(obj);
    ON_NurbsCurve before;
    ASSERT_TRUE(static_cast<const CRhinoCurveObject*>(obj)->Curve()->GetNurbForm(before));
    // The nearest point by dense sampling of the curve.
    double want = 0, nearest = INFINITY;
    for (int i = 0; i <= 4000000; i++) {
      const double t = i / 2000000.0;
      const double d = before.PointAt(t).DistanceTo(click);
      if (d < nearest) nearest = d, want = t;
    }
    ASSERT_EQ(Run({"SelNone", "Stigroul => failure", "pick basins", "AttachNearKnotThresholdNumber=0.01", P(click),
                   "Esc"}),
              0)
        << Output();
    const ON_NurbsCurve* now = ON_NurbsCurve::Cast(Named("basins")->Geometry());
    ASSERT_TRUE(now);
    const std::vector<double> old_knots = Knots(before);
    std::vector<double> added;
    for (double k : Knots(*now))
      if (std::count(old_knots.begin(), old_knots.end(), k) == 0) added.push_back(k);
    if (std::fabs(want - 1) < 0.01) {
      EXPECT_EQ(added, std::vector<double>({0.99, 1.01}));
    } else {
      ASSERT_EQ(added.size(), 3u) << testing::PrintToString(Knots(*now));
      EXPECT_NEAR(added[1], want, 1e-5);
      EXPECT_LT(now->PointAt(added[1]).DistanceTo(click), nearest + 1e-6);
    }
    EXPECT_LT(Deviation(before, *now), 1e-9);
  }
}

TEST_F(Kinks, StigroulPreviewMarksTheKnotAClickWouldTake) {
  const ON_NurbsCurve c = UniformCubic();
  AddNamed("crv", c);
  const size_t f0 = Frames().size();
  ASSERT_EQ(Run({"Stigroul => failure", "pick crv", "cursor " + P(c.PointAt(1.2)), "Esc"}), 0) << Output();
  ASSERT_EQ(Frames().size(), f0 + 1);
  int plain = 0, red = 0;
  for (const CRhinoDrawRecord& r : Frames()[f0].records) {
    if (r.kind != CRhinoDrawRecord::Point) continue;
    if (r.style == 51) {
      red++;
      EXPECT_EQ(r.thickness, 5);
      EXPECT_EQ(r.color, ON_Color(255, 0, 0));
      ASSERT_FALSE(r.points.empty());
      EXPECT_LT(r.points[0].DistanceTo(c.PointAt(1.0)), 1e-9);
    } else {
      plain++;
    }
  }
  EXPECT_EQ(red, 1);
  EXPECT_EQ(plain, 8 + 1);  // the eight knot points and the cursor
}

TEST_F(Kinks, StigroulRefusesOtherDegreesAndBadInput) {
  ON_NurbsCurve quad(3, false, 3, 4);
  for (int i = 0; i < 4; i++) quad.SetCV(i, ON_3dPoint(i, i % 2, 0));
  quad.m_knot = {0, 0, 1, 2, 2};
  AddNamed("quad", quad);
  ASSERT_EQ(Run({"Stigroul => failure", "pick quad"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "Curve must be degree 3.\n")) << Output();
  EXPECT_EQ(Knots(*ON_NurbsCurve::Cast(Named("quad")->Geometry())), std::vector<double>({0, 0, 1, 2, 2}));
  ASSERT_EQ(Run({"SelNone", "Stigroul => failure", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"Language 1041", "Stigroul => failure", "pick quad"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "次数３の曲線を選択してください。\n")) << Output();
  Host().Launcher().m_launched.clear();
  ASSERT_EQ(Run({"SelNone", "Stigroul => failure", "h", "Esc"}), 0) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
  EXPECT_EQ(Host().Launcher().m_launched[0], kit::HelpLaunchLine(*kit::FindDeliverable("Stigroul")));
  EXPECT_TRUE(Contains(Output(), "キンクを追加する次数３の曲線を選択。コマンドヘルプは'H'キー。")) << Output();
}

// ---------------------------------------------------------------- Badialt

TEST_F(Kinks, BadialtPoolsProportionalPiecesIntoOneUniformCubic) {
  // A cubic with a triple knot at 1 and two equal halves (the second is the
  // first moved by 3): two pieces of 5 points, 1 + 4 + 4 = 9 pooled.
  ON_NurbsCurve halves(3, false, 4, 7);
  const ON_3dPoint cv[7] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}, {4, 1, 0}, {5, 1, 0}, {6, 0, 0}};
  for (int i = 0; i < 7; i++) halves.SetCV(i, cv[i]);
  halves.m_knot = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  AddNamed("halves", halves);
  ASSERT_EQ(Run({"Badialt => success", "pick halves", "Enter", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "Curve has 9 control points.\n")) << Output();
  const ON_NurbsCurve* c = OneAdded();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->CVCount(), 9);
  // The printed deviation is the largest over the 1000 default samples
  // t = 2i/1000 of the picked curve, not the last one.
  double worst = 0, last = 0;
  for (int i = 0; i < 1000; i++) {
    const ON_3dPoint p = halves.PointAt(2.0 * i / 1000);
    double t = 0;
    ASSERT_TRUE(c->GetClosestPoint(p, &t));
    last = p.DistanceTo(c->PointAt(t));
    worst = std::max(worst, last);
  }
  ASSERT_GT(worst, 2 * last + 1e-6);  // the fixture tells the largest from the last
  const size_t at = Output().find("Max deviation:");
  ASSERT_NE(at, std::string::npos) << Output();
  EXPECT_NEAR(std::stod(Output().substr(at + 14)), worst, worst * 1e-5) << Output();
  ExpectKnots(*c, {0, 0, 0, 1, 2, 3, 4, 5, 6, 6, 6}, 0);
  EXPECT_EQ(Named("halves"), nullptr);  // DeleteOrigin Yes

  // Sides 2, 3, 5, 7: 5 points on the shortest, 5 x 3/2, 5 x 5/2, 5 x 7/2
  // truncated to 7, 12, 17: 1 + 4 + 6 + 11 + 16 = 38 pooled.
  AddNamed("poly", Polyline({{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {7, 3, 0}, {7, 10, 0}}));
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Badialt => success", "pick poly", "Enter", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "Curve has 38 control points.\n")) << Output();
  const std::vector<const ON_NurbsCurve*> added = Added();
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[1]->CVCount(), 38);
  EXPECT_TRUE(added[1]->IsClamped());
  EXPECT_LT(added[1]->PointAtStart().DistanceTo(ON_3dPoint(0, 0, 0)), 1e-12);
  EXPECT_LT(added[1]->PointAtEnd().DistanceTo(ON_3dPoint(7, 10, 0)), 1e-12);
}

TEST_F(Kinks, BadialtClosesAClosedCurveIntoAPeriodicCubic) {
  // Four sides of 10: 5 points each, E = 16: 19 points, 16 grips.
  AddNamed("square", Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}));
  ASSERT_EQ(Run({"Badialt => success", "pick square", "Enter", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "Curve has 16 control points.\n")) << Output();
  const ON_NurbsCurve* c = OneAdded();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->CVCount(), 19);
  EXPECT_TRUE(c->IsPeriodic());
  EXPECT_TRUE(c->IsValid());
  // Its first point is P[E-1], the last two P[0] and P[1]: the corner (0, 0)
  // is an ordinary control point.
  ON_3dPoint p;
  c->GetCV(1, p);
  EXPECT_EQ(p, ON_3dPoint(0, 0, 0));
  c->GetCV(17, p);
  EXPECT_EQ(p, ON_3dPoint(0, 0, 0));
}

TEST_F(Kinks, BadialtOnlyDeletesThePickedCurvesThatGaveAResult) {
  // Symptom: a periodic curve that got the no-kink error was deleted too.
  ON_3dPointArray ring;
  for (int i = 0; i < 6; i++) ring.Append(ON_3dPoint(5 * std::cos(i * ON_PI / 3), 5 * std::sin(i * ON_PI / 3), 0));
  std::unique_ptr<ON_NurbsCurve> periodic(RhinoInterpCurve(3, ring, nullptr, nullptr, 3));
  ASSERT_TRUE(periodic);
  AddNamed("periodic", *periodic);
  ASSERT_EQ(Run({"SelNone", "Badialt => nothing", "pick periodic", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "Error!!! No Kink on curve to remove.")) << Output();
  EXPECT_TRUE(Added().empty());
  EXPECT_NE(Named("periodic"), nullptr);

  ON_NurbsCurve quintic(3, false, 6, 6);
  for (int i = 0; i < 6; i++) quintic.SetCV(i, ON_3dPoint(i, (i * i) % 3, 20));
  quintic.m_knot = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
  AddNamed("quintic", quintic);
  AddNamed("poly", Polyline({{0, 0, 0}, {2, 0, 0}, {2, 3, 0}}));
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Badialt => success", "pick periodic quintic poly", "Enter", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "Error!!! Curves over-degree3 were selected.")) << Output();
  EXPECT_EQ(Added().size(), 1u);
  EXPECT_NE(Named("periodic"), nullptr);
  EXPECT_NE(Named("quintic"), nullptr);
  EXPECT_EQ(Named("poly"), nullptr);
}

// ---------------------------------------------------------------- Piadeind

TEST_F(Kinks, PiadeindSpreadsEveryInteriorCornerKnot) {
  // Three unit sides, each a 4-point cubic over its own unit of parameter:
  // triple knots at 1 and 2 become 1 -+ 0.002 and 2 -+ 0.002.
  AddNamed("poly", Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}));
  ASSERT_EQ(Run({"Piadeind => success", "pick poly", "Enter", "Enter"}), 0) << Output();
  const ON_NurbsCurve* c = OneAdded();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->CVCount(), 10);
  ExpectKnots(*c, {0, 0, 0, 0.998, 1, 1.002, 1.998, 2, 2.002, 3, 3, 3}, 1e-12);
  EXPECT_EQ(Named("poly"), nullptr);

  // Roundness 1 (the switch flipped by "e"): limited to 0.49 of the unit
  // gaps, still increasing: 0.51, 1, 1.49 and 1.51, 2, 2.49.
  AddNamed("poly2", Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}));
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Piadeind => success", "e", "Roundness=1", "pick poly2", "Enter", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "Roundness was limited")) << Output();
  const std::vector<const ON_NurbsCurve*> added = Added();
  ASSERT_EQ(added.size(), 2u);
  EXPECT_TRUE(added[1]->IsValid());
  ExpectKnots(*added[1], {0, 0, 0, 0.51, 1, 1.49, 1.51, 2, 2.49, 3, 3, 3}, 1e-12);
}

TEST_F(Kinks, PiadeindProfileSeamStartsAtTheLeftSideMiddle) {
  AddNamed("square", Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}));
  ASSERT_EQ(Run({"Piadeind => success", "QD_Profile=Yes", "pick square", "Enter", "Enter"}), 0) << Output();
  const ON_NurbsCurve* c = OneAdded();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->IsClosed());
  EXPECT_LT(c->PointAtStart().DistanceTo(ON_3dPoint(0, 5, 0)), 1e-9);
}

TEST_F(Kinks, ChangingTheCountReplacesTheLastResults) {
  AddNamed("poly", Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}));
  const size_t before = Live().size();
  // Six points a side: 1 + 3 x 5 = 16 after the change; the first result is gone.
  ASSERT_EQ(Run({"Piadeind => success", "pick poly", "Enter", "PointCount=6", "Enter"}), 0) << Output();
  const ON_NurbsCurve* c = OneAdded();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->CVCount(), 16);
  EXPECT_EQ(Live().size(), before);  // one result in, the picked curve out

  // Typed text at Piadeind's change prompt rebuilds too.
  AddNamed("poly2", Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
  ASSERT_EQ(Run({"SelNone", "Piadeind => success", "pick poly2", "Enter", "x", "Enter"}), 0) << Output();
  EXPECT_EQ(Added().size(), 2u);
}

TEST_F(Kinks, JapaneseTextsHelpKeysAndBadInput) {
  AddNamed("poly", Polyline({{0, 0, 0}, {2, 0, 0}, {2, 3, 0}}));
  ASSERT_EQ(Run({"SelNone", "Badialt => failure", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"SelNone", "Piadeind => failure", "Esc"}), 0) << Output();
  EXPECT_TRUE(Added().empty());
  EXPECT_NE(Named("poly"), nullptr);
  ASSERT_EQ(Run({"Language 1041"}), 0);
  for (const char* name : {"Badialt", "Piadeind"}) {
    SCOPED_TRACE(name);
    Host().ClearOutput();
    Host().Launcher().m_launched.clear();
    ASSERT_EQ(Run({"SelNone", std::string(name) + " => failure", "H", "Esc"}), 0) << Output();
    ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
    EXPECT_EQ(Host().Launcher().m_launched[0], kit::HelpLaunchLine(*kit::FindDeliverable(name)));
  }
  EXPECT_TRUE(Contains(Output(), "kinkを取り除く次数３以下の線を選択してください。。コマンドヘルプは'H'キー。")) << Output();
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Badialt => success", "pick poly", "Enter", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "Kinkを取り除く次数３以下の線を選択してください。コマンドヘルプは'H'キー。")) << Output();
  EXPECT_TRUE(Contains(Output(), "これでよければEnterキーを押してください。")) << Output();
  // Sides 2 and 3: 5 and 7 points, 1 + 4 + 6 = 11.
  EXPECT_TRUE(Contains(Output(), "この曲線のコントロールポイントの数は11です。\n")) << Output();
  EXPECT_TRUE(Contains(Output(), "最大偏差:")) << Output();
}

}  // namespace
