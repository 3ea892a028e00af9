// Object moves, turns and box scaling run as a user runs them: Zeitheith and
// Bedaikouth on a base surface, Trainaitran, Broulaskas and Kloudridir
// towards a point, Zomoth and Theisugais by bounding boxes. Expected places
// are worked out by hand from the boxes, centres and normals of the
// fixtures.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixtures.h"
#include "rational_fixtures.h"
#include "rhino_booleans.h"
#include "solid_fixtures.h"
#include "support.h"

namespace {

using jtest::HostTest;

constexpr double kTol = 1e-6;

ON_BoundingBox TightBox(const CRhinoObject* o) {
  ON_BoundingBox b;
  if (o) o->GetTightBoundingBox(b);
  return b;
}

void ExpectBox(const ON_BoundingBox& b, const ON_3dPoint& lo, const ON_3dPoint& hi, double tol = kTol) {
  EXPECT_LT(b.m_min.DistanceTo(lo), tol) << "min " << efx::Str(b.m_min) << " expected " << efx::Str(lo);
  EXPECT_LT(b.m_max.DistanceTo(hi), tol) << "max " << efx::Str(b.m_max) << " expected " << efx::Str(hi);
}

void ExpectPoint(const ON_3dPoint& p, const ON_3dPoint& expected, double tol = kTol) {
  EXPECT_LT(p.DistanceTo(expected), tol) << efx::Str(p) << " expected " << efx::Str(expected);
}

// A square mesh of one quad in the plane z = 0.
ON_Mesh SquareMesh(double x0, double y0, double size) {
  ON_Mesh m;
  m.SetVertex(0, {x0, y0, 0});
  m.SetVertex(1, {x0 + size, y0, 0});
  m.SetVertex(2, {x0 + size, y0 + size, 0});
  m.SetVertex(3, {x0, y0 + size, 0});
  m.SetQuad(0, 0, 1, 2, 3);
  return m;
}

// Dense sampling of what a brep keeps: each edge at 20,000 points and each
// face on a 200 x 200 grid of its domain where `kept` (face, s, t) says the
// face keeps the point, then about each coordinate's best sample grids of
// 21 (21 x 21 on a face), each a tenth of the last. Short of the true
// extent by rounding once the steps fall below 1e-10; past the box by
// rounding alone (evaluations of a degree-20 patch differ by some 1e-11).
using Kept = std::function<bool(int, double, double)>;

ON_BoundingBox DenseKeptBox(const ON_Brep& b, const Kept& kept) {
  ON_BoundingBox box;
  auto search = [&](int dims, const ON_Interval& du, const ON_Interval& dv, int n,
                    const std::function<bool(double, double, ON_3dPoint&)>& at) {
    double best[6], bu[6], bv[6];  // sign x coordinate k / 2, the sign - for odd k
    std::fill(best, best + 6, -HUGE_VAL);
    auto take = [&](double u, double v) {
      ON_3dPoint p;
      if (!at(u, v, p)) return;
      box.Set(p, box.IsValid());
      for (int k = 0; k < 6; k++) {
        const double f = (k % 2 ? -1.0 : 1.0) * p[k / 2];
        if (f > best[k]) best[k] = f, bu[k] = u, bv[k] = v;
      }
    };
    for (int i = 0; i <= n; i++)
      for (int j = 0; j <= (dims == 2 ? n : 0); j++) take(du.ParameterAt((double)i / n), dv.ParameterAt((double)j / n));
    for (int k = 0; k < 6 && best[k] > -HUGE_VAL; k++) {
      double step_u = du.Length() / n, step_v = dv.Length() / n;
      for (int round = 0; round < 10; round++) {
        const double cu = bu[k], cv = bv[k];
        for (int i = -10; i <= 10; i++)
          for (int j = (dims == 2 ? -10 : 0); j <= (dims == 2 ? 10 : 0); j++)
            take(std::clamp(cu + step_u * i / 10, du.Min(), du.Max()), std::clamp(cv + step_v * j / 10, dv.Min(), dv.Max()));
        step_u /= 10, step_v /= 10;
      }
    }
  };
  for (int ei = 0; ei < b.m_E.Count(); ei++) {
    const ON_BrepEdge& e = *b.m_E[ei];
    search(1, e.Domain(), ON_Interval(0, 0), 20000, [&](double t, double, ON_3dPoint& p) {
      p = e.PointAt(t);
      return true;
    });
  }
  for (int fi = 0; fi < b.m_F.Count(); fi++) {
    const ON_BrepFace& f = *b.m_F[fi];
    search(2, f.Domain(0), f.Domain(1), 200, [&](double s, double t, ON_3dPoint& p) {
      if (!kept(fi, s, t)) return false;
      p = f.PointAt(s, t);
      return true;
    });
  }
  return box;
}

class TransformTest : public HostTest {
 protected:
  // Each run starts with nothing selected (a moved object keeps the selection).
  int Run(const std::vector<std::string>& lines) {
    Doc().UnselectAll();
    return HostTest::Run(lines);
  }
  // An object with its own layer, colour and name.
  CRhinoObject* AddStyled(const char* name, const ON_Geometry& g) {
    if (m_layer < 0) {
      ON_Layer layer;
      layer.m_name = L"work";
      m_layer = Doc().m_layer_table.AddLayer(layer);
    }
    CRhinoObjectAttributes a = Doc().DefaultAttributes();
    a.m_name = name;
    a.m_layer_index = m_layer;
    a.m_color = ON_Color(10, 120, 30);
    a.m_color_source = CRhinoObjectAttributes::color_from_object;
    return Doc().AddGeometry(g, &a);
  }
  CRhinoObject* AddStyledBox(const char* name, const ON_3dPoint& lo, const ON_3dPoint& hi) {
    std::unique_ptr<ON_Brep> b(jtest::MakeBoxBrep(lo, hi));
    return AddStyled(name, *b);
  }
  // The live object of that name that replaced `old` (same attributes, new id).
  const CRhinoObject* Replacement(const char* name, const CRhinoObject* old) {
    const CRhinoObject* now = Named(name);
    EXPECT_TRUE(now) << "not exactly one live " << name;
    if (!now || !old) return now;
    EXPECT_TRUE(old->IsDeleted());
    EXPECT_NE(now->Id(), old->Id());
    EXPECT_EQ(now->Attributes().m_layer_index, old->Attributes().m_layer_index);
    EXPECT_EQ(now->Attributes().m_color, old->Attributes().m_color);
    EXPECT_EQ(now->Attributes().m_color_source, old->Attributes().m_color_source);
    return now;
  }
  void ExpectLine(const char* name, const ON_3dPoint& a, const ON_3dPoint& b) {
    const CRhinoObject* o = Named(name);
    const ON_Curve* c = o ? ON_Curve::Cast(o->Geometry()) : nullptr;
    ASSERT_TRUE(c) << "no live curve " << name;
    ExpectPoint(c->PointAtStart(), a);
    ExpectPoint(c->PointAtEnd(), b);
  }
  static std::vector<const CRhinoDrawRecord*> Records(const CRhinoDrawFrame& f, CRhinoDrawRecord::Kind kind) {
    std::vector<const CRhinoDrawRecord*> out;
    for (const CRhinoDrawRecord& r : f.records)
      if (r.kind == kind) out.push_back(&r);
    return out;
  }
  static ON_BoundingBox WireBox(const CRhinoDrawRecord& r) {
    ON_BoundingBox b;
    for (const ON_3dPoint& p : r.points) b.Union(p);
    for (const auto& pl : r.polylines)
      for (const ON_3dPoint& p : pl) b.Union(p);
    return b;
  }
  // The table of turned beads (sheets = false) or sheets (true) below, each
  // through every box command.
  void TurnedShapesKeepTheirBox(bool sheets);
  int m_layer = -1;
};

// ------------------------------------------------------------ Zeitheith

TEST_F(TransformTest, ZeitheithSlidesRoundACylinderTurningWithTheNormal) {
  // From (5,0,5), normal +X, to (0,5,5), normal +Y: moved by (-5,5,0) and
  // turned 90 degrees about Z through (0,5,5).
  AddCylinder("base", ON_Plane::World_xy, 5, 10, false);
  CRhinoObject* stick = AddStyled("stick", ON_LineCurve(ON_3dPoint(5, 0, 5), ON_3dPoint(7, 0, 5)));
  CRhinoObject* dot = AddStyled("dot", ON_Point(ON_3dPoint(6, 0, 6)));
  ASSERT_EQ(Run({"Zeitheith", "pick base", "pick stick dot", "Enter", "5,0,5", "cursor 0,5,5", "0,5,5", "Enter"}), 0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  Replacement("stick", stick);
  ExpectLine("stick", {0, 5, 5}, {0, 7, 5});
  const CRhinoObject* moved_dot = Replacement("dot", dot);
  ASSERT_TRUE(moved_dot && ON_Point::Cast(moved_dot->Geometry()));
  ExpectPoint(ON_Point::Cast(moved_dot->Geometry())->point, {0, 6, 6});
  // The preview drew the same slide.
  ASSERT_FALSE(Frames().empty());
  const auto curves = Records(Frames().back(), CRhinoDrawRecord::Curve);
  ASSERT_EQ(curves.size(), 1u);
  ExpectPoint(curves[0]->points.front(), {0, 5, 5});
  ExpectPoint(curves[0]->points.back(), {0, 7, 5});
  EXPECT_EQ(Records(Frames().back(), CRhinoDrawRecord::Point).size(), 1u);
  for (const char* text : {"Select base surface", "Select objects to move", "Base point on surface",
                           "New location or input(x,y,z)"})
    EXPECT_NE(Output().find(text), std::string::npos) << text;
}

TEST_F(TransformTest, ZeitheithMovesTheBaseItselfAndKeepsSlidingOnIt) {
  // Equal normals on a plane: moved only. The base is among the first set;
  // the second set still slides on the base as it was picked.
  CRhinoObject* base = AddPlane("base");
  CRhinoObject* post = AddStyled("post", ON_LineCurve(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1)));
  ASSERT_EQ(Run({"Zeitheith", "pick base", "pick base post", "Enter", "0,0,0", "2,0,0", "pick post", "Enter",
                 "2,0,0", "2,3,0", "Escape"}),
            0)
      << Output();
  EXPECT_TRUE(base->IsDeleted());
  ExpectBox(TightBox(Named("base")), {-3, -5, 0}, {7, 5, 0});
  EXPECT_TRUE(post->IsDeleted());
  ExpectLine("post", {2, 3, 0}, {2, 3, 1});
}

TEST_F(TransformTest, ZeitheithOppositeNormalsGiveAHalfTurn) {
  // North pole to south pole of a sphere: moved by (0,0,-10) and turned
  // half round, so the post that stood out still stands out.
  AddSphere("ball", {0, 0, 0}, 5);
  AddStyled("post", ON_LineCurve(ON_3dPoint(0, 0, 5), ON_3dPoint(0, 0, 6)));
  ASSERT_EQ(Run({"Zeitheith", "pick ball", "pick post", "Enter", "0,0,5", "0,0,-5", "Enter"}), 0) << Output();
  const CRhinoObject* post = Named("post");
  const ON_Curve* c = post ? ON_Curve::Cast(post->Geometry()) : nullptr;
  ASSERT_TRUE(c);
  ExpectPoint(c->PointAtStart(), {0, 0, -5}, 1e-5);
  ExpectPoint(c->PointAtEnd(), {0, 0, -6}, 1e-5);
}

TEST_F(TransformTest, ZeitheithOnAFaceOfAPolysurfaceAndItsExits) {
  // A face of a box picked as the base (its untrimmed plane, normal +Z).
  AddBox("box", {0, 0, 0}, {4, 4, 4});
  const int top = efx::FaceWithNormal(*ON_Brep::Cast(Named("box")->Geometry()), {0, 0, 1});
  CRhinoObject* part = AddStyledBox("part", {1, 1, 4}, {2, 2, 5});
  ASSERT_EQ(Run({"Zeitheith", "pick box/face:" + std::to_string(top), "pick part", "Enter", "1.5,1.5,4", "3,3,4",
                 "Escape"}),
            0)
      << Output();
  Replacement("part", part);
  ExpectBox(TightBox(Named("part")), {2.5, 2.5, 4}, {3.5, 3.5, 5});

  ASSERT_EQ(Run({"Zeitheith => failure", "Escape"}), 0) << Output();
  ASSERT_EQ(Run({"Zeitheith", "pick box/face:" + std::to_string(top), "pick part", "Enter", "Escape"}), 0);
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
}

// ------------------------------------------------------------ Bedaikouth

TEST_F(TransformTest, BedaikouthTurnsASetAboutItsCentresNormal) {
  // Box centre (2,1,0.5): the plane's point below it (2,1,0), normal +Z; a
  // quarter turn swaps the extents about x = 2, y = 1.
  AddPlane("base", ON_Plane::World_xy, {-10, 10}, {-10, 10});
  CRhinoObject* box = AddStyledBox("box", {0, 0, 0}, {4, 2, 1});
  ASSERT_EQ(Run({"Bedaikouth", "pick base", "pick box", "Enter", "90", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  Replacement("box", box);
  ExpectBox(TightBox(Named("box")), {1, -1, 0}, {3, 3, 1});
  for (const char* text : {"Select objects to rotate", "Rotation angle or click on CPlan"})
    EXPECT_NE(Output().find(text), std::string::npos) << text;
}

TEST_F(TransformTest, BedaikouthCentreIsTheMeanOfCurvesAndPolysurfaces) {
  // Box centre (1,1,1), line centre (11,0,0): mean (6,0.5,0.5), axis
  // through (6,0.5,0) along Z.
  AddPlane("base", ON_Plane::World_xy, {-20, 20}, {-20, 20});
  AddStyledBox("box", {0, 0, 0}, {2, 2, 2});
  AddStyled("line", ON_LineCurve(ON_3dPoint(10, 0, 0), ON_3dPoint(12, 0, 0)));
  ASSERT_EQ(Run({"Bedaikouth", "pick base", "pick box line", "Enter", "90", "Enter"}), 0) << Output();
  ExpectBox(TightBox(Named("box")), {4.5, -5.5, 0}, {6.5, -3.5, 2});
  ExpectLine("line", {6.5, 4.5, 0}, {6.5, 6.5, 0});
}

TEST_F(TransformTest, BedaikouthDraggedAngle) {
  // Typed 0: the second prompt with the origin as reference; 10 degrees per
  // unit dragged. The line's box centre (3,0,0) lies on the axis.
  const double c = std::cos(20 * ON_PI / 180), s = std::sin(20 * ON_PI / 180);
  struct Case {
    const char* click;
    double sign;
    const char* printed;
  } cases[] = {{"2,0,0", 1, "MovingDistance is 2.000000"}, {"-2,0,0", -1, "MovingDistance is -2.000000"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.click);
    AddPlane("base", ON_Plane::World_xy, {-10, 10}, {-10, 10});
    AddStyled("line", ON_LineCurve(ON_3dPoint(2, 0, 0), ON_3dPoint(4, 0, 0)));
    ASSERT_EQ(Run({"Bedaikouth", "pick base", "pick line", "Enter", "0", "cursor 2,0,0", k.click, "Enter"}), 0)
        << Output();
    ExpectLine("line", {3 - c, -k.sign * s, 0}, {3 + c, k.sign * s, 0});
    EXPECT_NE(Output().find(k.printed), std::string::npos);
    for (CRhinoObject* o : Live()) Doc().DeleteObject(o);
  }
  // The preview at a drag of 2: 20 degrees, white, with the rubber line.
  const CRhinoDrawFrame& f = Frames().back();
  const auto labels = Records(f, CRhinoDrawRecord::String);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0]->text, L"rotation angle 20.00");
  const auto lines = Records(f, CRhinoDrawRecord::Line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->color, ON_Color(255, 255, 255));
  const auto curves = Records(f, CRhinoDrawRecord::Curve);
  ASSERT_EQ(curves.size(), 1u);
  ExpectPoint(curves[0]->points.back(), {3 + c, s, 0});
}

TEST_F(TransformTest, BedaikouthEscapeAtTheSecondPromptReplacesUnturned) {
  AddPlane("base");
  CRhinoObject* box = AddStyledBox("box", {0, 0, 0}, {4, 2, 1});
  ASSERT_EQ(Run({"Bedaikouth", "pick base", "pick box", "Enter", "1,1,0", "Escape", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  Replacement("box", box);
  ExpectBox(TightBox(Named("box")), {0, 0, 0}, {4, 2, 1});
  // Leaving the first value prompt ends with nothing.
  ASSERT_EQ(Run({"Bedaikouth => nothing", "pick base", "pick box", "Enter", "Escape"}), 0) << Output();
}

TEST_F(TransformTest, BedaikouthSkipsASetWithNothingToCentreOn) {
  // An extrusion counts for no centre: its set is passed over untouched.
  AddPlane("base");
  std::unique_ptr<ON_Brep> b(jtest::MakeBoxBrep({0, 0, 0}, {4, 2, 1}));
  CRhinoObjectAttributes a = Doc().DefaultAttributes();
  a.m_name = L"ext";
  CRhinoObject* ext = Doc().AddExtrusionObject(*b, &a);
  ASSERT_TRUE(ext);
  ASSERT_EQ(Run({"Bedaikouth", "pick base", "pick ext", "Enter", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_FALSE(ext->IsDeleted());
  EXPECT_EQ(Output().find("Rotation angle or click on CPlan"), std::string::npos);
  ExpectBox(TightBox(ext), {0, 0, 0}, {4, 2, 1});
}

// ------------------------------------------------------------ Trainaitran

TEST_F(TransformTest, TrainaitranMovesTowardsTheTarget) {
  struct Case {
    std::vector<std::string> lines;
    ON_3dPoint centre;
  } cases[] = {
      // Centre (10,0,0), 3 towards the origin.
      {{"Trainaitran", "pick box", "Enter", "0,0,0", "3"}, {7, 0, 0}},
      // A negative distance moves away.
      {{"Trainaitran", "pick box", "Enter", "0,0,0", "-2"}, {12, 0, 0}},
      // Dragged: reference (0,0,0), click 20 to the right: 2 units.
      {{"Trainaitran", "pick box", "Enter", "0,0,0", "0,0,0", "20,0,0"}, {8, 0, 0}},
      // A target at the centre: no direction, no move.
      {{"Trainaitran", "pick box", "Enter", "10,0,0", "3"}, {10, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    CRhinoObject* box = AddStyledBox("box", {9, -1, -1}, {11, 1, 1});
    ASSERT_EQ(Run(c.lines), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    const CRhinoObject* moved = Replacement("box", box);
    ExpectPoint(TightBox(moved).Center(), c.centre);
    Doc().DeleteObject(moved);
  }
  EXPECT_NE(Output().find("MovingDistance is 20.000000\n"), std::string::npos);
}

TEST_F(TransformTest, TrainaitranIgnoredAxisKeepsTheHeight) {
  // Centre (10,0,5): with Z ignored it moves along -X only; without, along
  // (-10,0,-5) = (-2,0,-1) sqrt(5) / sqrt(5).
  const ON_3dVector towards = ON_3dVector(-2, 0, -1) / std::sqrt(5.0);
  AddStyledBox("kept", {9, -1, 4}, {11, 1, 6});
  ASSERT_EQ(Run({"Trainaitran", "pick kept", "Enter", "ZDir_Ignore", "0,0,0", "3"}), 0) << Output();
  ExpectPoint(TightBox(Named("kept")).Center(), {7, 0, 5});
  AddStyledBox("free", {9, -1, 4}, {11, 1, 6});
  ASSERT_EQ(Run({"Trainaitran", "pick free", "Enter", "0,0,0", "3"}), 0) << Output();
  ExpectPoint(TightBox(Named("free")).Center(), ON_3dPoint(10, 0, 5) + towards * 3.0);
  // Each object along its own line; a curve as well.
  AddStyledBox("b", {-1, 9, -1}, {1, 11, 1});
  AddStyled("l", ON_LineCurve(ON_3dPoint(4, 4, 0), ON_3dPoint(6, 6, 0)));
  ASSERT_EQ(Run({"Trainaitran", "pick b l", "Enter", "0,0,0", "1"}), 0) << Output();
  ExpectPoint(TightBox(Named("b")).Center(), {0, 9, 0});
  const double r = std::sqrt(0.5);
  ExpectLine("l", {4 - r, 4 - r, 0}, {6 - r, 6 - r, 0});
}

TEST_F(TransformTest, TrainaitranIgnoredAxisSwitchedOffAgainUsesTheWholeTarget) {
  // Target (10,0,10) straight above the centre (10,0,0). Z ignored at the
  // target prompt and switched back on before the typed distance: the
  // target keeps its z, so the box rises.
  AddStyledBox("box", {9, -1, -1}, {11, 1, 1});
  ASSERT_EQ(Run({"Trainaitran", "pick box", "Enter", "ZDir_Ignore", "10,0,10", "0,0,0", "ZDir_Ignore", "3"}), 0)
      << Output();
  ExpectPoint(TightBox(Named("box")).Center(), {10, 0, 3});
}

TEST_F(TransformTest, TrainaitranLeavingTheSecondDistancePrompt) {
  // Escape: cancel, nothing changed. Enter: a zero move (replaced, or with
  // Copy a copy in place).
  CRhinoObject* box = AddStyledBox("box", {9, -1, -1}, {11, 1, 1});
  ASSERT_EQ(Run({"Trainaitran => cancel", "pick box", "Enter", "0,0,0", "0,0,0", "Escape"}), 0) << Output();
  EXPECT_FALSE(box->IsDeleted());
  EXPECT_EQ(Live().size(), 1u);
  ASSERT_EQ(Run({"Trainaitran", "pick box", "Enter", "0,0,0", "0", "Copy", "Enter"}), 0) << Output();
  EXPECT_FALSE(box->IsDeleted());
  ASSERT_EQ(Live().size(), 2u);
  for (CRhinoObject* o : Live()) ExpectBox(TightBox(o), {9, -1, -1}, {11, 1, 1});
  ASSERT_EQ(Run({"Trainaitran => nothing", "pick box", "Enter", "Escape"}), 0) << Output();
  ASSERT_EQ(Run({"Trainaitran => cancel", "Escape"}), 0) << Output();
  ASSERT_EQ(Run({"Trainaitran => nothing", "Enter"}), 0) << Output();
}

TEST_F(TransformTest, TrainaitranReferencePointCarriesIntoTheNextRun) {
  // Run 1 clicks the reference (5,0,0) and drags to (25,0,0): 2 towards the
  // origin. Run 2 types 0, so its drag starts from the kept (5,0,0): a click
  // at (15,0,0) is a drag of 10, a move of 1 (from the origin it would be 1.5).
  AddStyledBox("first", {9, -1, -1}, {11, 1, 1});
  ASSERT_EQ(Run({"Trainaitran", "pick first", "Enter", "0,0,0", "5,0,0", "25,0,0"}), 0) << Output();
  ExpectPoint(TightBox(Named("first")).Center(), {8, 0, 0});
  AddStyledBox("second", {9, -1, -1}, {11, 1, 1});
  ASSERT_EQ(Run({"Trainaitran", "pick second", "Enter", "0,0,0", "0", "15,0,0"}), 0) << Output();
  ExpectPoint(TightBox(Named("second")).Center(), {9, 0, 0});
  EXPECT_NE(Output().find("MovingDistance is 10.000000\n"), std::string::npos);
}

TEST_F(TransformTest, TrainaitranPreview) {
  AddStyledBox("box", {9, -1, -1}, {11, 1, 1});
  AddStyled("m", SquareMesh(-1, 9, 2));
  ASSERT_EQ(Run({"Trainaitran => cancel", "pick box m", "Enter", "0,0,0", "0,0,0", "cursor 20,0,0", "Escape"}), 0)
      << Output();
  const CRhinoDrawFrame& f = Frames().back();
  const auto labels = Records(f, CRhinoDrawRecord::String);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0]->text, L"movingdistance 2.000");
  const auto breps = Records(f, CRhinoDrawRecord::Brep);
  ASSERT_EQ(breps.size(), 1u);
  EXPECT_EQ(breps[0]->color, ON_Color(255, 255, 255));
  ExpectBox(WireBox(*breps[0]), {7, -1, -1}, {9, 1, 1});
  const auto points = Records(f, CRhinoDrawRecord::Point);
  ASSERT_EQ(points.size(), 1u);
  ExpectPoint(points[0]->points[0], {0, 0, 0});
  // The mesh (centre (0,10,0)) shaded, 2 towards the target.
  const auto meshes = Records(f, CRhinoDrawRecord::ShadedMesh);
  ASSERT_EQ(meshes.size(), 1u);
  ExpectBox(WireBox(*meshes[0]), {-1, 7, 0}, {1, 9, 0});
}

TEST_F(TransformTest, TrainaitranJapaneseOptionNames) {
  AddStyledBox("box", {9, -1, 4}, {11, 1, 6});
  RhinoApp().SetLanguageId(1041);
  const int code = Run({"Trainaitran", "pick box", "Enter", "Z", "0,0,0", "3"});
  RhinoApp().SetLanguageId(1033);
  ASSERT_EQ(code, 0) << Output();
  ExpectPoint(TightBox(Named("box")).Center(), {7, 0, 5});
  for (const char* text : {"移動させるオブジェクトを選択。コマンドヘルプは'H'キー。", "目的地点をクリック", "Ｚ方向を無視"})
    EXPECT_NE(Output().find(text), std::string::npos) << text;
}

// ------------------------------------------------------------ Broulaskas, Kloudridir

TEST_F(TransformTest, CentreMovesOntoThePickedPoint) {
  // Boxes [0,2]^3 and [4,6]^3: common centre (3,3,3); own centres (1,1,1), (5,5,5).
  struct Case {
    const char* command;
    ON_3dPoint a_lo, a_hi, b_lo, b_hi;
  } cases[] = {
      {"Broulaskas", {-3, -3, -3}, {-1, -1, -1}, {1, 1, 1}, {3, 3, 3}},
      {"Kloudridir", {-1, -1, -1}, {1, 1, 1}, {-1, -1, -1}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    CRhinoObject* a = AddStyledBox("a", {0, 0, 0}, {2, 2, 2});
    CRhinoObject* b = AddStyledBox("b", {4, 4, 4}, {6, 6, 6});
    ASSERT_EQ(Run({c.command, "pick a b", "Enter", "0,0,0"}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    ExpectBox(TightBox(Replacement("a", a)), c.a_lo, c.a_hi);
    ExpectBox(TightBox(Replacement("b", b)), c.b_lo, c.b_hi);
    for (CRhinoObject* o : Live()) Doc().DeleteObject(o);
  }
  EXPECT_NE(Output().find("Target point or input(x,y,z)"), std::string::npos);
}

TEST_F(TransformTest, CentreMovesCopyAndExits) {
  CRhinoObject* a = AddStyledBox("a", {0, 0, 0}, {2, 2, 2});
  ASSERT_EQ(Run({"Kloudridir", "pick a", "Enter", "Copy", "10,0,0"}), 0) << Output();
  EXPECT_FALSE(a->IsDeleted());
  ASSERT_EQ(Live().size(), 2u);
  ExpectBox(TightBox(Live()[1]), {9, -1, -1}, {11, 1, 1});
  ASSERT_EQ(Run({"Broulaskas => nothing", "pick a", "Enter", "Escape"}), 0) << Output();
  ASSERT_EQ(Run({"Broulaskas => failure", "Escape"}), 0) << Output();
  ASSERT_EQ(Run({"Kloudridir => failure", "Enter"}), 0) << Output();
  EXPECT_EQ(Live().size(), 2u);
}

// ------------------------------------------------------------ Zomoth

TEST_F(TransformTest, ZomothScalesToTheReferenceBox) {
  // Reference 10 x 4 x 2 centred (25,2,1); object 5 x 2 x 2 centred
  // (2.5,1,1): factors (2, 2, 1) about the object's centre.
  struct Case {
    std::vector<const char*> options;
    ON_3dPoint lo, hi;
  } cases[] = {
      {{}, {-2.5, -1, 0}, {7.5, 3, 2}},
      {{"YDirScale", "ZDirScale"}, {-2.5, 0, 0}, {7.5, 2, 2}},  // X only
      {{"XDirScale", "YDirScale", "ZDirScale", "Align"}, {0, 0, 0}, {5, 2, 2}},  // all off: untouched
      {{"Align"}, {20, 0, 0}, {30, 4, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "defaults" : c.options.back());
    AddBox("ref", {20, 0, 0}, {30, 4, 2});
    CRhinoObject* obj = AddStyledBox("obj", {0, 0, 0}, {5, 2, 2});
    std::vector<std::string> lines = {"Zomoth", "pick ref", "pick ref"};
    lines.insert(lines.end(), c.options.begin(), c.options.end());
    lines.insert(lines.end(), {"pick obj", "Enter"});
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    ExpectBox(TightBox(Named("obj")), c.lo, c.hi);
    EXPECT_EQ(Named("obj") != obj, c.options.size() != 4);  // untouched keeps the object
    for (CRhinoObject* o : Live()) Doc().DeleteObject(o);
  }
}

TEST_F(TransformTest, ZomothLeavesZeroExtentsUnscaled) {
  // A flat XY line with every axis on: x and y scaled, z (no extent) left.
  AddBox("ref", {20, 0, 0}, {30, 4, 2});
  AddStyled("flat", ON_LineCurve(ON_3dPoint(0, 0, 0), ON_3dPoint(4, 2, 0)));
  ASSERT_EQ(Run({"Zomoth", "pick ref", "pick ref", "pick flat", "Enter"}), 0) << Output();
  ExpectLine("flat", {-3, -1, 0}, {7, 3, 0});  // factors (2.5, 2, 1) about (2,1,0)
  // A flat reference: the object keeps its height.
  AddStyled("flatref", ON_LineCurve(ON_3dPoint(0, 0, 0), ON_3dPoint(10, 4, 0)));
  AddStyledBox("obj", {0, 0, 0}, {5, 2, 2});
  ASSERT_EQ(Run({"Zomoth", "pick flatref", "pick flatref", "pick obj", "Enter"}), 0) << Output();
  ExpectBox(TightBox(Named("obj")), {-2.5, -1, 0}, {7.5, 3, 2});
}

TEST_F(TransformTest, ZomothCopyWithAlignMovesTheCopy) {
  AddBox("ref", {20, 0, 0}, {30, 4, 2});
  CRhinoObject* obj = AddStyledBox("obj", {0, 0, 0}, {5, 2, 2});
  ASSERT_EQ(Run({"Zomoth", "pick ref", "pick ref", "Copy", "Align", "pick obj", "Enter"}), 0) << Output();
  EXPECT_FALSE(obj->IsDeleted());
  ExpectBox(TightBox(obj), {0, 0, 0}, {5, 2, 2});
  std::vector<CRhinoObject*> named = Doc().LookupObjectsByName(L"obj");
  ASSERT_EQ(named.size(), 2u);
  ExpectBox(TightBox(named[0] == obj ? named[1] : named[0]), {20, 0, 0}, {30, 4, 2});
  ASSERT_EQ(Run({"Zomoth => nothing", "pick ref", "Escape"}), 0) << Output();
  ASSERT_EQ(Run({"Zomoth => nothing", "pick ref", "pick ref", "Escape"}), 0) << Output();
}

// ------------------------------------------------------------ Theisugais

TEST_F(TransformTest, TheisugaisScalesEachObjectAboutItsOwnCentre) {
  struct Case {
    std::vector<const char*> answers;
    double f;  // 0: unchanged
  } cases[] = {
      {{"2"}, 2.0},
      {{"-3"}, 0.01},
      {{"1", "5,0,0"}, 1.5},
      {{"1", "-5,0,0"}, 0.5},
      {{"1", "1.5"}, 1.5},
      {{"1", "-10,0,0"}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answers[0]) + (c.answers.size() > 1 ? std::string(" ") + c.answers[1] : ""));
    CRhinoObject* a = AddStyledBox("a", {0, 0, 0}, {2, 2, 2});
    CRhinoObject* b = AddStyledBox("b", {10, 0, 0}, {12, 4, 2});
    std::vector<std::string> lines = {"Theisugais", "pick a b", "Enter"};
    lines.insert(lines.end(), c.answers.begin(), c.answers.end());
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    if (c.f == 0.0) {
      EXPECT_FALSE(a->IsDeleted());
      EXPECT_FALSE(b->IsDeleted());
    } else {
      ExpectBox(TightBox(Replacement("a", a)), {1 - c.f, 1 - c.f, 1 - c.f}, {1 + c.f, 1 + c.f, 1 + c.f});
      ExpectBox(TightBox(Replacement("b", b)), {11 - c.f, 2 - 2 * c.f, 1 - c.f}, {11 + c.f, 2 + 2 * c.f, 1 + c.f});
    }
    for (CRhinoObject* o : Live()) Doc().DeleteObject(o);
  }
}

TEST_F(TransformTest, TheisugaisDeleteOriginNoKeepsTheOriginals) {
  // The option at the first prompt goes back to the objects pick, which
  // takes the objects still selected.
  CRhinoObject* a = AddStyledBox("a", {0, 0, 0}, {2, 2, 2});
  ASSERT_EQ(Run({"Theisugais", "pick a", "Enter", "DeleteOrigin", "2"}), 0) << Output();
  EXPECT_FALSE(a->IsDeleted());
  std::vector<CRhinoObject*> named = Doc().LookupObjectsByName(L"a");
  ASSERT_EQ(named.size(), 2u);
  ExpectBox(TightBox(named[1]), {-1, -1, -1}, {3, 3, 3});
  EXPECT_EQ(efx::CountOf(Output(), "Scale factor or click on CPlan ( DeleteOrigin=Yes )"), 1);
  EXPECT_EQ(efx::CountOf(Output(), "Scale factor or click on CPlan ( DeleteOrigin=No )"), 1);
}

// Symptom: Theisugais x2 on a rational cubic whose hump falls between the
// box's samples scaled about a centre 0.28 too low and landed 0.565 off;
// on a degree-20 patch whose narrow peak (z 0.058966) stands between the
// grid's points it gave z -0.020520 to 0.097412 for -0.029483 to 0.088449.
// Each shape scales about the centre of its true box, beside the same
// shape parameterised so that a sample lands on the feature.
TEST_F(TransformTest, TheisugaisScalesAboutTheTrueBoxOfAFeatureBetweenSamples) {
  ASSERT_TRUE(ImportNamed("curve-with-a-hump-between-samples.brep", "hump"));
  AddNamed("easy-hump", wfx::HumpCurve(false));
  ASSERT_TRUE(ImportNamed("patch-with-a-narrow-peak.brep", "peak"));
  // The peak of the patch by dense sampling: a 200 x 200 grid, then grids
  // of 21 x 21 about the best point, each a tenth of the last.
  const ON_Brep* patch = ON_Brep::Cast(Named("peak")->Geometry());
  ASSERT_TRUE(patch);
  const ON_Surface& srf = *patch->m_F[0]->SurfaceOf();
  const ON_Interval du = srf.Domain(0), dv = srf.Domain(1);
  double top = -1, pu = 0, pv = 0, step_u = du.Length() / 200, step_v = dv.Length() / 200;
  for (int i = 0; i <= 200; i++)
    for (int j = 0; j <= 200; j++) {
      const double u = du.ParameterAt(i / 200.0), v = dv.ParameterAt(j / 200.0), z = srf.PointAt(u, v).z;
      if (z > top) top = z, pu = u, pv = v;
    }
  for (int round = 0; round < 8; round++) {
    const double cu = pu, cv = pv;
    for (int i = -10; i <= 10; i++)
      for (int j = -10; j <= 10; j++) {
        const double u = std::clamp(cu + step_u * i / 10, du[0], du[1]), v = std::clamp(cv + step_v * j / 10, dv[0], dv[1]);
        const double z = srf.PointAt(u, v).z;
        if (z > top) top = z, pu = u, pv = v;
      }
    step_u /= 10, step_v /= 10;
  }
  EXPECT_NEAR(top, 0.058966, 1e-6);
  // The same patch cut at the peak (knots of multiplicity 19 in degree 20
  // leave it C1 there), so that the grid's points stand on the peak.
  ON_NurbsSurface cut;
  ASSERT_TRUE(srf.GetNurbForm(cut));
  ASSERT_TRUE(cut.InsertKnot(0, pu, 19) && cut.InsertKnot(1, pv, 19));
  std::unique_ptr<ON_Brep> easy_patch(cut.BrepForm());
  ASSERT_TRUE(easy_patch);
  AddNamed("easy-peak", *easy_patch);
  // Centre (5, (2.130971 - 0.064644) / 2) = (5, 1.033163) and half height
  // (2.130971 + 0.064644) / 2 = 1.097808 of the cubic; the patch rises from
  // its edges (z 0) to its peak over [0, 10]^2.
  const double cy = (wfx::kHumpTop + wfx::kHumpBottom) / 2, hy = (wfx::kHumpTop - wfx::kHumpBottom) / 2;
  struct Case {
    const char* name;
    ON_3dPoint lo, hi;
  } cases[] = {
      {"hump", {-5, cy - 2 * hy, 0}, {15, cy + 2 * hy, 0}},
      {"easy-hump", {-5, cy - 2 * hy, 0}, {15, cy + 2 * hy, 0}},
      {"peak", {-5, -5, -top / 2}, {15, 15, 1.5 * top}},  // z -0.029483 to 0.088449
      {"easy-peak", {-5, -5, -top / 2}, {15, 15, 1.5 * top}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRhinoObject* o = Named(c.name);
    ASSERT_TRUE(o);
    std::unique_ptr<ON_Geometry> before(o->Geometry()->DuplicateGeometry());
    ASSERT_EQ(Run({"Theisugais", (std::string("pick ") + c.name).c_str(), "Enter", "2"}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    const CRhinoObject* now = Named(c.name);
    ASSERT_TRUE(now);
    ExpectBox(TightBox(now), c.lo, c.hi);
    // Every control point went to C + 2 (P - C) about the true centre.
    const ON_3dPoint centre = 0.5 * (c.lo + c.hi);
    if (const ON_Curve* was = ON_Curve::Cast(before.get())) {
      ON_NurbsCurve a, b;
      ASSERT_TRUE(was->GetNurbForm(a) && ON_Curve::Cast(now->Geometry())->GetNurbForm(b));
      ASSERT_EQ(a.CVCount(), b.CVCount());
      for (int i = 0; i < a.CVCount(); i++) {
        ON_3dPoint p, q;
        a.GetCV(i, p), b.GetCV(i, q);
        ExpectPoint(q, centre + 2 * (p - centre), 1e-6);
      }
    }
  }
}

// Symptoms: a patch trimmed to a disc beside its peak was boxed to the peak
// (z 0.058966) that the face leaves out, for z 0.000655 .. 0.041039; a plane
// face edged by a fast hump took the edge's box from the engine, which
// stopped at y 1.0 for 2.130971; an extrusion of the hump and a half
// revolution of it (dip to z -0.064644) were boxed from samples. Each box
// holds what the brep keeps, by dense sampling, and no more.
// What a fixture's brep keeps: a patch trimmed to the disc of radius 0.4
// about (0.5, 0.5) of its parameters, or every curved face its whole domain
// (a plane face's extent is its edges'). `axis`, `lo`, `hi`: an extent as
// reported (NaN where none was).
struct KeptCase {
  const char* file;
  bool disc;
  int axis;
  double lo, hi;
};

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
const KeptCase kKeptCases[] = {
    {"patch-trimmed-to-a-disc-beside-its-peak.brep", true, 2, 0.000655, 0.041039},
    {"plane-face-edged-by-a-fast-hump.brep", false, 1, kNone, wfx::kHumpTop},
    {"extrusion-of-a-fast-hump.brep", false, 1, kNone, wfx::kHumpTop},
    {"half-revolution-of-a-hump.brep", false, 2, wfx::kHumpBottom, kNone},
};

Kept KeptBy(const KeptCase& c, const ON_Brep& b) {
  if (c.disc) return [](int, double s, double t) { return std::hypot(s - 0.5, t - 0.5) <= 0.4; };
  return [&b](int fi, double, double) { return !b.m_F[fi]->IsPlanar(nullptr, 1e-9); };
}

TEST_F(TransformTest, BrepBoxesHoldWhatTheBrepKeepsAndNoMore) {
  for (const KeptCase& c : kKeptCases)
    for (bool tilted : {false, true}) {
      SCOPED_TRACE(std::string(c.file) + (tilted ? " tilted" : ""));
      for (CRhinoObject* o : Live()) Doc().DeleteObject(o);
      ASSERT_TRUE(ImportNamed(c.file, "kept"));
      std::unique_ptr<ON_Brep> b(ON_Brep::Cast(Named("kept")->Geometry()->DuplicateGeometry()));
      ASSERT_TRUE(b);
      // Turned off the axes, so that no extreme lies where one did.
      if (tilted) {
        ASSERT_TRUE(b->Transform(ON_Xform::RotationTransformation(0.7, {1, 2, 0.5}, {0, 0, 0})));
      }
      if (c.disc && !tilted) {  // the disc leaves the patch's peak out
        EXPECT_NEAR(DenseKeptBox(*b, [](int, double, double) { return true; }).m_max.z, 0.058966, 1e-6);
      }
      ON_BoundingBox bb;
      ASSERT_TRUE(b->GetTightBoundingBox(bb));
      const ON_BoundingBox dense = DenseKeptBox(*b, KeptBy(c, *b));
      for (int k = 0; k < 3; k++) {
        EXPECT_LE(bb.m_min[k], dense.m_min[k] + 1e-10) << k;
        EXPECT_GE(bb.m_max[k], dense.m_max[k] - 1e-10) << k;
        EXPECT_NEAR(bb.m_min[k], dense.m_min[k], 1e-8) << k;
        EXPECT_NEAR(bb.m_max[k], dense.m_max[k], 1e-8) << k;
      }
      if (tilted) continue;
      if (!std::isnan(c.lo)) {
        EXPECT_NEAR(dense.m_min[c.axis], c.lo, 1e-6);
      }
      if (!std::isnan(c.hi)) {
        EXPECT_NEAR(dense.m_max[c.axis], c.hi, 1e-6);
      }
    }
}

// Theisugais x2 landed these 0.009 (the disc) to 0.565 (the hump's plane
// face and extrusion) off, and Zomoth fitted the disc into a box 6 tall at
// 4.155. Run as a user runs them, each scales about the centre of the box
// found by dense sampling: every vertex goes to C + F (V - C), and the box
// comes out 2 x as large (Theisugais) or 4 x 5 x 6 (Zomoth; a flat extent
// stays flat).
TEST_F(TransformTest, BoxScalingTakesTheBoxOfWhatTheBrepKeeps) {
  ASSERT_TRUE(ImportNamed("box-4-5-6.brep", "ref"));
  const ON_Brep* box = ON_Brep::Cast(Named("ref")->Geometry());
  ASSERT_TRUE(box);
  const ON_BoundingBox ref = DenseKeptBox(*box, KeptBy({}, *box));
  for (const KeptCase& c : kKeptCases) {
    ASSERT_TRUE(ImportNamed(c.file, "kept"));
    const ON_Brep* b = ON_Brep::Cast(Named("kept")->Geometry());
    ASSERT_TRUE(b);
    const ON_BoundingBox dense = DenseKeptBox(*b, KeptBy(c, *b));
    const ON_3dPoint centre = dense.Center();
    Doc().DeleteObject(Named("kept"));
    for (const char* command : {"Theisugais", "Zomoth"}) {
      SCOPED_TRACE(std::string(command) + " " + c.file);
      ASSERT_TRUE(ImportNamed(c.file, "kept"));
      b = ON_Brep::Cast(Named("kept")->Geometry());
      ON_3dVector f(2, 2, 2);
      std::vector<std::string> lines = {"SelNone", command, "pick kept", "Enter", "2"};
      if (std::string(command) == "Zomoth") {
        lines = {"SelNone", command, "pick ref", "pick ref", "pick kept", "Enter"};
        for (int k = 0; k < 3; k++) {
          const double size = dense.m_max[k] - dense.m_min[k];
          f[k] = size > 1e-9 ? (ref.m_max[k] - ref.m_min[k]) / size : 1.0;
        }
      }
      std::vector<ON_3dPoint> was;
      for (int vi = 0; vi < b->m_V.Count(); vi++) was.push_back(b->m_V[vi]->point);
      ASSERT_EQ(HostTest::Run(lines), 0) << Output();
      EXPECT_EQ(LastResult(), CRhinoCommand::success);
      const ON_Brep* now = ON_Brep::Cast(Named("kept")->Geometry());
      ASSERT_TRUE(now);
      ASSERT_EQ(now->m_V.Count(), (int)was.size());
      auto map = [&](const ON_3dPoint& p) {
        ON_3dPoint q;
        for (int k = 0; k < 3; k++) q[k] = centre[k] + f[k] * (p[k] - centre[k]);
        return q;
      };
      for (size_t vi = 0; vi < was.size(); vi++) ExpectPoint(now->m_V[(int)vi]->point, map(was[vi]), 1e-6);
      ExpectBox(TightBox(Named("kept")), map(dense.m_min), map(dense.m_max), 1e-6);
      Doc().DeleteObject(Named("kept"));
    }
  }
}

// Zomoth refused the heart and teardrop prisms (closed prisms of one
// B-spline outline) with "an edge has no curve on its face". Each scales
// like any solid: about its box's centre C, every vertex to C + F (V - C)
// with F the box-4-5-6 extents over its own, its box 4 x 5 x 6 about C.
TEST_F(TransformTest, ZomothScalesPrismsOfOneSplineOutline) {
  ASSERT_TRUE(ImportNamed("box-4-5-6.brep", "ref"));
  for (const char* file : {"heart-prism.brep", "teardrop-prism.brep"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(ImportNamed(file, "prism"));
    const ON_Brep* b = ON_Brep::Cast(Named("prism")->Geometry());
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->IsSolid());
    const ON_BoundingBox box = TightBox(Named("prism"));
    const ON_3dPoint c = box.Center();
    const ON_3dVector f(4 / (box.m_max.x - box.m_min.x), 5 / (box.m_max.y - box.m_min.y),
                        6 / (box.m_max.z - box.m_min.z));
    std::vector<ON_3dPoint> was;
    for (int vi = 0; vi < b->m_V.Count(); vi++) was.push_back(b->m_V[vi]->point);
    ASSERT_EQ(Run({"SelNone", "Zomoth", "pick ref", "pick ref", "pick prism", "Enter"}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    const ON_Brep* now = ON_Brep::Cast(Named("prism")->Geometry());
    ASSERT_TRUE(now);
    EXPECT_TRUE(now->IsValid());
    EXPECT_TRUE(now->IsSolid());
    ASSERT_EQ(now->m_V.Count(), (int)was.size());
    for (size_t vi = 0; vi < was.size(); vi++)
      ExpectPoint(now->m_V[(int)vi]->point,
                  ON_3dPoint(c.x + f.x * (was[vi].x - c.x), c.y + f.y * (was[vi].y - c.y), c.z + f.z * (was[vi].z - c.z)),
                  1e-6);
    ExpectBox(TightBox(Named("prism")), c - ON_3dVector(2, 2.5, 3), c + ON_3dVector(2, 2.5, 3), 1e-6);
    Doc().DeleteObject(Named("prism"));
  }
}

// Stretched, every face but a plane's or a B-spline's is carried at its own
// parameters as a B-spline (the engine's conversion, used before,
// re-parameterised faces under their trims): a sphere r 2 and a capped
// cylinder r 1, 3 tall (its caps' circles on planes), Zomoth'd into the 4 x 5
// x 6 box, are valid solids whose every face point lies on the ellipsoid or
// elliptic cylinder, and whose volumes are the factors' product times theirs.
TEST_F(TransformTest, ZomothStretchesSpheresAndCylindersOntoTheirClosedForms) {
  ASSERT_TRUE(ImportNamed("box-4-5-6.brep", "ref"));
  struct Solid {
    const char* what;
    std::unique_ptr<ON_Brep> brep;
    ON_3dVector extents;
    double volume;
    // How far an unstretched point lies from the solid's surface.
    std::function<double(const ON_3dPoint&)> off;
  };
  Solid solids[] = {
      {"sphere", std::unique_ptr<ON_Brep>(ON_BrepSphere(ON_Sphere(ON_3dPoint(0, 0, 0), 2))), {4, 4, 4},
       4 * ON_PI * 8 / 3, [](const ON_3dPoint& q) { return std::fabs(ON_3dVector(q).Length() - 2); }},
      {"cylinder",
       std::unique_ptr<ON_Brep>(ON_BrepCylinder(ON_Cylinder(ON_Circle(ON_Plane::World_xy, 1), 3), true, true)),
       {2, 2, 3}, 3 * ON_PI, [](const ON_3dPoint& q) {
         return std::min({std::fabs(std::hypot(q.x, q.y) - 1), std::fabs(q.z), std::fabs(q.z - 3)});
       }},
  };
  for (Solid& s : solids) {
    SCOPED_TRACE(s.what);
    ASSERT_TRUE(s.brep);
    ON_BoundingBox box;
    ASSERT_TRUE(s.brep->GetTightBoundingBox(box));
    const ON_3dPoint c = box.Center();
    const ON_3dVector f(4 / s.extents.x, 5 / s.extents.y, 6 / s.extents.z);
    ASSERT_TRUE(AddNamed("solid", *s.brep));
    ASSERT_EQ(Run({"SelNone", "Zomoth", "pick ref", "pick ref", "pick solid", "Enter"}), 0) << Output();
    const ON_Brep* now = ON_Brep::Cast(Named("solid")->Geometry());
    ASSERT_TRUE(now);
    EXPECT_TRUE(now->IsValid());
    EXPECT_TRUE(now->IsSolid());
    EXPECT_NEAR(now->Volume(), f.x * f.y * f.z * s.volume, 1e-6 * s.volume);
    ExpectBox(TightBox(Named("solid")), c - ON_3dVector(2, 2.5, 3), c + ON_3dVector(2, 2.5, 3), 2e-6);
    // Each face over its whole parameter box (a cap's plane past its
    // circle too), taken back through the stretch.
    double far = 0;
    for (int fi = 0; fi < now->m_F.Count(); fi++) {
      const ON_BrepFace* face = now->m_F[fi];
      const ON_Interval du = face->Domain(0), dv = face->Domain(1);
      for (int i = 0; i < 200; i++)
        for (int j = 0; j < 200; j++) {
          const ON_3dPoint p = face->PointAt(du.ParameterAt(i / 199.0), dv.ParameterAt(j / 199.0));
          far = std::max(far, s.off(ON_3dPoint(c.x + (p.x - c.x) / f.x, c.y + (p.y - c.y) / f.y, c.z + (p.z - c.z) / f.z)));
        }
    }
    EXPECT_LT(far * std::max({f.x, f.y, f.z}), 5e-6);
    Doc().DeleteObject(Named("solid"));
  }
}

// Closed-form boxes of the offsets of extrusions and revolutions in the
// box table below, turned by `turn` radians about z.
// An extrusion along z (heights z0 .. z1) of a plane curve Q(u), u0 .. u1:
// in each direction e of the plane its extreme lies at an end or where Q's
// tangent runs across e (`across` gives those parameters for e turned
// back by the turn).
ON_BoundingBox ExtrusionBox(const std::function<ON_2dPoint(double)>& q,
                            const std::function<std::vector<double>(const ON_2dVector&)>& across, double u0, double u1,
                            double z0, double z1, double turn) {
  ON_BoundingBox b;
  b.m_min.z = z0, b.m_max.z = z1;
  const double c = std::cos(turn), s = std::sin(turn);
  for (int k = 0; k < 2; k++)
    for (double sign : {1.0, -1.0}) {
      const ON_2dVector e(sign * (k == 0 ? c : s), sign * (k == 0 ? -s : c));  // the world axis turned back
      std::vector<double> us = across(e);
      us.push_back(u0), us.push_back(u1);
      double best = -HUGE_VAL;
      for (double u : us)
        if (u >= u0 && u <= u1) {
          const ON_2dPoint p = q(u);
          best = std::max(best, e.x * p.x + e.y * p.y);
        }
      (sign > 0 ? b.m_max : b.m_min)[k] = sign * best;
    }
  return b;
}

// A revolution about z over the angles a .. b (before the turn) of a
// profile at distances from the axis up to rho_max (down to rho_min) and
// heights z0 .. z1.
ON_BoundingBox RevolutionBox(double rho_min, double rho_max, double z0, double z1, double a, double b, double turn) {
  a += turn, b += turn;
  // The most of cos (u - phase) over [a, b]: 1 where the range holds a
  // phase + 2 k pi, else at an end.
  auto most = [&](double phase) {
    if (std::floor((b - phase) / (2 * ON_PI)) * 2 * ON_PI + phase >= a) return 1.0;
    return std::max(std::cos(a - phase), std::cos(b - phase));
  };
  auto reach = [&](double m) { return m >= 0 ? rho_max * m : rho_min * m; };
  ON_BoundingBox box;
  box.m_max = ON_3dPoint(reach(most(0)), reach(most(ON_PI / 2)), z1);
  box.m_min = ON_3dPoint(-reach(most(ON_PI)), -reach(most(-ON_PI / 2)), z0);
  return box;
}

// A profile point (distance from the axis, height) at t: the point
// (r, h) plus d along the unit normal (nr, nh).
ON_2dPoint Along(double r, double h, double nr, double nh, double d) {
  const double l = std::hypot(nr, nh);
  return ON_2dPoint(r + d * nr / l, h + d * nh / l);
}

// A sheet's section: a curve over t0 .. t1 in the plane across z (an
// extrusion along z) or in the half plane through z, as (distance from z,
// height) (a revolution about z).
struct Section {
  std::function<ON_2dPoint(double)> at;
  double t0 = 0, t1 = 0;
  bool revolved = false;
};

// How far p lies from the sheet of the section (its extrusion or
// revolution, unbounded): the nearest point of the section from 64 samples
// refined by golden section. A wrong local minimum can only make the
// distance larger.
double FromSection(const Section& s, const ON_3dPoint& p) {
  const ON_2dPoint q = s.revolved ? ON_2dPoint(std::hypot(p.x, p.y), p.z) : ON_2dPoint(p.x, p.y);
  auto d = [&](double t) {
    const ON_2dPoint a = s.at(t);
    return std::hypot(a.x - q.x, a.y - q.y);
  };
  const double lo = s.t0 - 0.05 * (s.t1 - s.t0), hi = s.t1 + 0.05 * (s.t1 - s.t0), step = (hi - lo) / 64;
  double best = lo;
  for (int k = 1; k <= 64; k++)
    if (d(lo + k * step) < d(best)) best = lo + k * step;
  double a = std::max(lo, best - step), b = std::min(hi, best + step);
  const double g = (std::sqrt(5.0) - 1) / 2;
  for (int it = 0; it < 60; it++) {
    const double x1 = b - g * (b - a), x2 = a + g * (b - a);
    if (d(x1) < d(x2)) b = x2;
    else a = x1;
  }
  return d((a + b) / 2);
}

// The farthest that the brep's faces (each sampled 200 x 200 over its
// whole parameter box; with `faces`) and edges (1,000 points each), taken
// back by `back`, lie from the sheet of the section.
double FarthestFromSection(const ON_Brep& b, const Section& s, const std::function<ON_3dPoint(const ON_3dPoint&)>& back,
                           bool faces = true) {
  double far = 0;
  for (int fi = 0; faces && fi < b.m_F.Count(); fi++) {
    const ON_BrepFace* f = b.m_F[fi];
    const ON_Interval du = f->Domain(0), dv = f->Domain(1);
    for (int i = 0; i < 200; i++)
      for (int j = 0; j < 200; j++)
        far = std::max(far, FromSection(s, back(f->PointAt(du.ParameterAt(i / 199.0), dv.ParameterAt(j / 199.0)))));
  }
  for (int ei = 0; ei < b.m_E.Count(); ei++) {
    const ON_BrepEdge* e = b.m_E[ei];
    const ON_Interval dt = e->Domain();
    for (int i = 0; i < 1000; i++) far = std::max(far, FromSection(s, back(e->PointAt(dt.ParameterAt(i / 999.0)))));
  }
  return far;
}

// Seen: a bead r 4 drilled through by a hole r 0.5 and turned 45 degrees
// about z (box -4 .. 4 each way) landed at x -8.4201 .. 7.5799 under
// Theisugais x2; turned 20 degrees every box command missed y by 0.0997
// (Zomoth 5.063 tall in a 5 box, Kloudridir, Broulaskas, the weight dots)
// and Stimond's Rotate 90 carried it 0.0705 sideways; a blind hole the
// same. The box of each, turned 20, 30 or 45 degrees, is -4 .. 4 each way
// (no extreme of the sphere falls in the hole: the hole's axis lies
// 4 sin 20 = 1.37 or more from each, past its radius 0.5), centred on the
// origin, so each command's map of every vertex is known by hand.
void TransformTest::TurnedShapesKeepTheirBox(bool sheets) {
  // A sphere r 4 less a hole r 0.5 along y, through (y -5 .. 5) or blind
  // (y 1 .. 5, a flat floor inside), turned about z.
  auto bead = [](bool through, double degrees) {
    std::unique_ptr<ON_Brep> sphere(ON_BrepSphere(ON_Sphere(ON_3dPoint(0, 0, 0), 4)));
    const double from = through ? -5 : 1;
    const ON_Plane base(ON_3dPoint(0, from, 0), ON_3dVector(0, 1, 0));
    std::unique_ptr<ON_Brep> hole(ON_BrepCylinder(ON_Cylinder(ON_Circle(base, 0.5), 5 - from), true, true));
    std::unique_ptr<ON_Brep> out;
    if (!sphere || !hole) return out;
    ON_SimpleArray<const ON_Brep*> a, b;
    a.Append(sphere.get());
    b.Append(hole.get());
    ON_SimpleArray<ON_Brep*> pieces;
    bool performed = false;
    if (RhinoBooleanDifference(a, b, 1e-6, &performed, pieces) && pieces.Count() == 1) out.reset(pieces[0]);
    else
      for (int i = 0; i < pieces.Count(); i++) delete pieces[i];
    if (out) out->Transform(ON_Xform::RotationTransformation(degrees * ON_PI / 180, ON_3dVector(0, 0, 1), ON_3dPoint(0, 0, 0)));
    return out;
  };
  // The same beads with their sphere an offset by 0.5 of a rational
  // B-spline sphere r 3.5 (a sphere r 4 again), read unturned and turned
  // here. Their boxes came from a grid of samples and a local search: the
  // drilled one turned 20 and 30 degrees reached y only -+3.9003 and
  // -+3.6869, turned 45 its least x and y -3.1598 (-4 .. 4 each way).
  auto offset_bead = [&](const char* file, double degrees) {
    std::unique_ptr<ON_Brep> out;
    CRhinoObject* read = ImportNamed(file, "read");
    if (!read) return out;
    out.reset(ON_Brep::Cast(read->Geometry()->DuplicateGeometry()));
    Doc().DeleteObject(read);
    if (out) out->Transform(ON_Xform::RotationTransformation(degrees * ON_PI / 180, ON_3dVector(0, 0, 1), ON_3dPoint(0, 0, 0)));
    return out;
  };
  struct Row {
    const char* what;
    const char* file;  // or built here
    bool through;
    double degrees;
    const char* offset_file = nullptr;  // the offset bead, or the sheet below, turned here
    std::function<ON_BoundingBox(double)> box = nullptr;  // by the turn in radians; else -4 .. 4 each way
    Section section = {};  // a sheet's section, unturned
    ON_3dVector half = ON_3dVector(4, 4, 4);  // a bead's box about the origin, half its extents
  };
  // Sheets of offsets of extrusions and revolutions of curves with no
  // rational form at their own parameters (their boxes came from a grid of
  // samples and a local search), and of an offset curve; each face's edges
  // lie within 1e-7 of it.
  // A parabola (u^2 / 4, u), u -3 .. 2, along z -1 .. 1.5, offset 0.4 to
  // (1, -u / 2) (towards its focus), a hole r 0.3 at u -2 (no extreme
  // there): where the tangent (u / 2, 1) runs across e, u = -2 e.y / e.x.
  const auto parabola = [](double turn) {
    return ExtrusionBox([](double u) { return Along(u * u / 4, u, 1, -u / 2, 0.4); },
                        [](const ON_2dVector& e) { return std::vector<double>{e.x != 0 ? -2 * e.y / e.x : 0}; },
                        -3, 2, -1, 1.5, turn);
  };
  // A hyperbola (2 cosh u, sinh u), u -1.2 .. 1.5, along z 0 .. 2, offset
  // 0.3 outwards (cosh u, -2 sinh u), a hole r 0.25 at u 1: tanh u = -e.y / 2 e.x.
  const auto hyperbola = [](double turn) {
    return ExtrusionBox(
        [](double u) { return Along(2 * std::cosh(u), std::sinh(u), std::cosh(u), -2 * std::sinh(u), 0.3); },
        [](const ON_2dVector& e) {
          const double t = e.x != 0 ? -e.y / (2 * e.x) : 2;
          return std::fabs(t) < 1 ? std::vector<double>{std::atanh(t)} : std::vector<double>{};
        },
        -1.2, 1.5, 0, 2, turn);
  };
  // The ellipse (3 cos u, 1.5 sin u), u -1 .. 2.5, offset 0.25 outwards
  // (the offset curve), along z 0 .. 1.2, the extrusion offset `more`
  // outwards: where the tangent runs across e, u = atan2(1.5 e.y, 3 e.x) + k pi.
  const auto offset_ellipse = [](double more) {
    return [more](double turn) {
      return ExtrusionBox(
          [more](double u) { return Along(3 * std::cos(u), 1.5 * std::sin(u), 1.5 * std::cos(u), 3 * std::sin(u), 0.25 + more); },
          [](const ON_2dVector& e) {
            std::vector<double> us;
            for (int k = -2; k <= 2; k++) us.push_back(std::atan2(1.5 * e.y, 3 * e.x) + k * ON_PI);
            return us;
          },
          -1, 2.5, 0, 1.2, turn);
    };
  };
  const auto ellipse_section = [](double more) {
    return Section{[more](double u) {
                     return Along(3 * std::cos(u), 1.5 * std::sin(u), 1.5 * std::cos(u), 3 * std::sin(u), 0.25 + more);
                   },
                   -1, 2.5, false};
  };
  // Profiles turned about z, each offset outwards, their farthest point
  // from the axis inside (the range of angles holds every axis once turned),
  // nearest and highest and lowest at their ends.
  // The parabola (3 - t^2 / 6, t), t -1.5 .. 1.2, offset 0.3 along
  // (1, t / 3), over the angles -0.7 .. 4.9.
  const auto revolved_parabola = [](double turn) {
    auto at = [](double t) { return Along(3 - t * t / 6, t, 1, t / 3, 0.3); };
    return RevolutionBox(std::min(at(-1.5).x, at(1.2).x), 3.3, at(-1.5).y, at(1.2).y, -0.7, 4.9, turn);
  };
  // The hyperbola (4.5 - 1.5 cosh t, 1.2 sinh t), t -1.1 .. 0.9, offset 0.25
  // along (1.2 cosh t, 1.5 sinh t), over -0.5 .. 5.3.
  const auto revolved_hyperbola = [](double turn) {
    auto at = [](double t) {
      return Along(4.5 - 1.5 * std::cosh(t), 1.2 * std::sinh(t), 1.2 * std::cosh(t), 1.5 * std::sinh(t), 0.25);
    };
    return RevolutionBox(std::min(at(-1.1).x, at(0.9).x), 3.25, at(-1.1).y, at(0.9).y, -0.5, 5.3, turn);
  };
  // The ellipse (3 + 0.8 sin t, 1.2 cos t), t 0.27 .. 2.67, offset 0.2
  // outwards (the offset curve) and 0.15 more (the revolution's offset),
  // along (1.2 sin t, 0.8 cos t), over -2.2 .. 3.
  const auto revolved_offset_ellipse = [](double turn) {
    auto at = [](double t) {
      return Along(3 + 0.8 * std::sin(t), 1.2 * std::cos(t), 1.2 * std::sin(t), 0.8 * std::cos(t), 0.35);
    };
    return RevolutionBox(std::min(at(0.27).x, at(2.67).x), 4.15, at(2.67).y, at(0.27).y, -2.2, 3, turn);
  };
  const Row rows[] = {
      {"fixture turned 20", "bead-drilled-through-and-turned-20.brep", true, 20},
      {"fixture turned 45", "bead-drilled-through-and-turned-45.brep", true, 45},
      {"through, 20", nullptr, true, 20},   {"through, 30", nullptr, true, 30},
      {"through, 45", nullptr, true, 45},   {"blind, 20", nullptr, false, 20},
      {"blind, 30", nullptr, false, 30},    {"blind, 45", nullptr, false, 45},
      {"offset, through, 20", nullptr, true, 20, "offset-bead-drilled-through.brep"},
      {"offset, through, 30", nullptr, true, 30, "offset-bead-drilled-through.brep"},
      {"offset, through, 45", nullptr, true, 45, "offset-bead-drilled-through.brep"},
      {"offset, blind, 20", nullptr, false, 20, "offset-bead-drilled-blind.brep"},
      {"offset, blind, 45", nullptr, false, 45, "offset-bead-drilled-blind.brep"},
      // Seen: drilled along y by a hole r 0.5, Kloudridir took 31 s; along x
      // and y by holes r 1, every box command and Nibeizun minutes. Their
      // extremes in y (and x) lie all along a hole's rim, sqrt(16 - 0.25)
      // and sqrt(16 - 1) from the centre; turned 20 degrees no extreme falls
      // in a hole (4 sin 20 = 1.37 from each axis).
      {"along y", nullptr, true, 0, "bead-drilled-along-y.brep", nullptr, {}, {4, std::sqrt(15.75), 4}},
      {"along y, 20", nullptr, true, 20, "bead-drilled-along-y.brep"},
      {"along x and y", nullptr, true, 0, "bead-drilled-crosswise.brep", nullptr, {}, {std::sqrt(15.0), std::sqrt(15.0), 4}},
      {"along x and y, 20", nullptr, true, 20, "bead-drilled-crosswise.brep"},
      {"offset extrusion of a parabola, 25", nullptr, false, 25, "offset-extrusion-of-a-parabola.brep", parabola,
       {[](double u) { return Along(u * u / 4, u, 1, -u / 2, 0.4); }, -3, 2, false}},
      {"offset extrusion of a hyperbola, 30", nullptr, false, 30, "offset-extrusion-of-a-hyperbola.brep", hyperbola,
       {[](double u) { return Along(2 * std::cosh(u), std::sinh(u), std::cosh(u), -2 * std::sinh(u), 0.3); }, -1.2, 1.5,
        false}},
      {"offset extrusion of an offset ellipse, 20", nullptr, false, 20, "offset-extrusion-of-an-offset-ellipse.brep",
       offset_ellipse(0.35), ellipse_section(0.35)},
      {"extrusion of an offset ellipse, 35", nullptr, false, 35, "extrusion-of-an-offset-ellipse.brep", offset_ellipse(0),
       ellipse_section(0)},
      {"offset revolution of a parabola, 20", nullptr, false, 20, "offset-revolution-of-a-parabola.brep", revolved_parabola,
       {[](double t) { return Along(3 - t * t / 6, t, 1, t / 3, 0.3); }, -1.5, 1.2, true}},
      {"offset revolution of a hyperbola, 17", nullptr, false, 17, "offset-revolution-of-a-hyperbola.brep",
       revolved_hyperbola,
       {[](double t) {
          return Along(4.5 - 1.5 * std::cosh(t), 1.2 * std::sinh(t), 1.2 * std::cosh(t), 1.5 * std::sinh(t), 0.25);
        },
        -1.1, 0.9, true}},
      {"offset revolution of an offset ellipse, 29", nullptr, false, 29, "offset-revolution-of-an-offset-ellipse.brep",
       revolved_offset_ellipse,
       {[](double t) { return Along(3 + 0.8 * std::sin(t), 1.2 * std::cos(t), 1.2 * std::sin(t), 0.8 * std::cos(t), 0.35); },
        0.27, 2.67, true}},
  };
  // Each command's map of a point of the bead, about the centre c of its
  // box of extents w, and the box it leaves.
  struct Command {
    const char* name;
    std::vector<std::string> lines;
    std::function<ON_3dPoint(const ON_3dPoint&, const ON_3dPoint&, const ON_3dVector&)> map;
  };
  const Command commands[] = {
      {"Theisugais",
       {"Theisugais", "pick bead", "Enter", "2"},
       [](const ON_3dPoint& p, const ON_3dPoint& c, const ON_3dVector&) { return c + 2 * (p - c); }},
      // Into box-4-5-6 (4 x 5 x 6) about the bead's own centre.
      {"Zomoth",
       {"Zomoth", "pick ref", "pick ref", "pick bead", "Enter"},
       [](const ON_3dPoint& p, const ON_3dPoint& c, const ON_3dVector& w) {
         return ON_3dPoint(c.x + (p.x - c.x) * 4 / w.x, c.y + (p.y - c.y) * 5 / w.y, c.z + (p.z - c.z) * 6 / w.z);
       }},
      {"Kloudridir",
       {"Kloudridir", "pick bead", "Enter", "10,0,0"},
       [](const ON_3dPoint& p, const ON_3dPoint& c, const ON_3dVector&) { return p + (ON_3dPoint(10, 0, 0) - c); }},
      {"Broulaskas",
       {"Broulaskas", "pick bead", "Enter", "10,0,0"},
       [](const ON_3dPoint& p, const ON_3dPoint& c, const ON_3dVector&) { return p + (ON_3dPoint(10, 0, 0) - c); }},
      // A quarter turn about the base's normal through the centre's foot.
      {"Stimond Rotate",
       {"Stimond => failure", "Mode=Rotate", "pick bead", "Enter", "pick base", "90", "Escape"},
       [](const ON_3dPoint& p, const ON_3dPoint& c, const ON_3dVector&) {
         return ON_3dPoint(c.x - (p.y - c.y), c.y + (p.x - c.x), p.z);
       }},
  };
  for (const Row& r : rows) {
    if ((bool)r.box != sheets) continue;
    SCOPED_TRACE(r.what);
    std::unique_ptr<ON_Brep> made;
    if (!r.file) {
      made = r.offset_file ? offset_bead(r.offset_file, r.degrees) : bead(r.through, r.degrees);
      ASSERT_TRUE(made);
      ASSERT_EQ(made->IsSolid(), !r.box);
    }
    auto add = [&] {
      for (CRhinoObject* o : Live()) Doc().DeleteObject(o);
      if (r.file) ASSERT_TRUE(ImportNamed(r.file, "bead"));
      else ASSERT_TRUE(AddNamed("bead", *made));
    };
    ON_BoundingBox box(ON_3dPoint(0, 0, 0) - r.half, ON_3dPoint(0, 0, 0) + r.half);
    if (r.box) box = r.box(r.degrees * ON_PI / 180);
    const ON_3dPoint centre = box.Center();
    const ON_3dVector extents = box.m_max - box.m_min;
    add();
    ON_BoundingBox bb;
    ASSERT_TRUE(Named("bead")->GetTightBoundingBox(bb));
    ExpectBox(bb, box.m_min, box.m_max);
    if (r.box) {
      // The section is the sheet's: its face and edges lie on it as the
      // layer shows them (within 1e-7 of their size, some 7 to 12).
      const double turn = r.degrees * ON_PI / 180;
      const auto unturn = [&](const ON_3dPoint& p) {
        return ON_3dPoint(std::cos(turn) * p.x + std::sin(turn) * p.y, -std::sin(turn) * p.x + std::cos(turn) * p.y, p.z);
      };
      EXPECT_LT(FarthestFromSection(*ON_Brep::Cast(Named("bead")->Geometry()), r.section, unturn), 1e-6);
    }
    for (const Command& c : commands) {
      SCOPED_TRACE(c.name);
      const bool stretched_sheet = r.box && std::string(c.name) == "Zomoth";
      add();
      ASSERT_TRUE(ImportNamed("box-4-5-6.brep", "ref"));
      AddPlane("base", ON_Plane::World_xy, {-10, 10}, {-10, 10});
      const ON_Brep* was = ON_Brep::Cast(Named("bead")->Geometry());
      std::vector<ON_3dPoint> points;
      for (int vi = 0; vi < was->m_V.Count(); vi++) points.push_back(was->m_V[vi]->point);
      ASSERT_EQ(Run(c.lines), 0) << Output();
      const ON_Brep* now = ON_Brep::Cast(Named("bead")->Geometry());
      ASSERT_TRUE(now);
      ASSERT_EQ(now->m_V.Count(), (int)points.size());
      for (size_t vi = 0; vi < points.size(); vi++) ExpectPoint(now->m_V[(int)vi]->point, c.map(points[vi], centre, extents));
      const ON_3dPoint a = c.map(box.m_min, centre, extents), b = c.map(box.m_max, centre, extents);
      // Stretched, an offset is no longer one: it is carried as a B-spline
      // within 1e-7 of the shape's size (here under 1e-6) of it.
      const double tol = r.offset_file && std::string(c.name) == "Zomoth" ? 2e-6 : kTol;
      ExpectBox(TightBox(Named("bead")), {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}, tol);
      if (stretched_sheet) {
        // Every point of the face and its edges, taken back through the
        // stretch and the turn, lies on the sheet; a point d off it there
        // lies at most d times the largest factor off the stretched sheet
        // (a bound that may be the factors' ratio above the true distance).
        const double turn = r.degrees * ON_PI / 180;
        const ON_3dVector f(4 / extents.x, 5 / extents.y, 6 / extents.z);
        const auto back = [&](const ON_3dPoint& p) {
          const ON_3dPoint q(centre.x + (p.x - centre.x) / f.x, centre.y + (p.y - centre.y) / f.y,
                             centre.z + (p.z - centre.z) / f.z);
          return ON_3dPoint(std::cos(turn) * q.x + std::sin(turn) * q.y, -std::sin(turn) * q.x + std::cos(turn) * q.y, q.z);
        };
        EXPECT_LT(FarthestFromSection(*now, r.section, back) * std::max({f.x, f.y, f.z}), 5e-6);
      }
    }
    // The weight dots start at the box's low corner, a step apart; a sheet
    // gets one, saying it is not a solid.
    add();
    ASSERT_EQ(Run({"Nibeizun"}), 0) << Output();
    const std::vector<jtest::DotSeen> dots = jtest::LiveDots(Doc());
    ASSERT_EQ(dots.size(), r.box ? 1u : 4u);
    for (size_t k = 0; k < dots.size(); k++)
      ExpectPoint(dots[k].at, box.m_min + ON_3dVector(0, -2.0 * k, -2.0 * k));
  }
}

TEST_F(TransformTest, TurnedDrilledBeadsKeepTheirBoxInEveryBoxCommand) { TurnedShapesKeepTheirBox(false); }

// Sheets of offsets of extrusions and revolutions of a parabola, a
// hyperbola and an offset ellipse were boxed from a grid of samples and a
// local search, the plain extrusion of the offset ellipse from its B-spline
// approximation (its box 1e-5 off, and every box command's map with it);
// turned off the axes, each keeps its box in closed form. Stretched by
// Zomoth, the revolved hyperbola's sheet strayed up to 0.04 from the
// stretched shape (its box 0.0412 off), the others up to 1.6e-4, and the
// revolved offset ellipse was refused: each now lies on its stretched
// closed form and fills its box.
TEST_F(TransformTest, TurnedOffsetsOfExtrusionsAndRevolutionsKeepTheirBoxInEveryBoxCommand) {
  TurnedShapesKeepTheirBox(true);
}

// Seen: the NURBS form of an edge offset from an ellipse (the engine's offset
// curve) lay up to 3.2e-5 off the curve, and the face of a revolution of an
// offset ellipse had no NURBS form at all (GetNurbForm failed, its surface
// empty). Every face's and edge's form of these sheets lies within 1e-7 of
// its size of the exact shape: the section (an ellipse point plus d along
// its unit normal) swept along z or turned about it, sampled densely.
// A brep moved or turned keeps its NURBS forms, moved with it (not made
// again): the offset bead (a sphere r 4 about the origin, the offset by 0.5
// of a B-spline sphere r 3.5, drilled along y by a hole r 0.5), moved by 20
// and turned 30 degrees about a line through (1, 2, 3), has every point of
// its faces' and edges' forms on the moved sphere or the moved hole.
TEST_F(TransformTest, AMovedOrTurnedBrepCarriesItsFormsAlong) {
  ASSERT_TRUE(ImportNamed("offset-bead-drilled-through.brep", "bead"));
  const ON_Brep& bead = *ON_Brep::Cast(Named("bead")->Geometry());
  const ON_Xform moves[] = {ON_Xform::TranslationTransformation(20, 0, 0),
                            ON_Xform::RotationTransformation(ON_PI / 6, ON_3dVector(1, 1, 0), ON_3dPoint(1, 2, 3))};
  for (const ON_Xform& xf : moves) {
    ON_Brep moved(bead);
    ASSERT_TRUE(moved.Transform(xf));
    ASSERT_EQ(moved.m_F.Count(), bead.m_F.Count());
    const ON_3dPoint centre = xf * ON_3dPoint(0, 0, 0);
    const ON_3dVector axis = xf * ON_3dPoint(0, 1, 0) - centre;
    // How far p lies from the sphere r 4 and from the hole's cylinder.
    const auto off = [&](const ON_3dPoint& p) {
      const ON_3dVector d = p - centre;
      const double along = d * axis;
      return std::min(std::fabs(d.Length() - 4), std::fabs(std::sqrt(std::max(0.0, d * d - along * along)) - 0.5));
    };
    double far = 0;
    for (const ON_BrepFace* f : moved.m_F) {
      const ON_Interval du = f->Domain(0), dv = f->Domain(1);
      for (int i = 0; i <= 60; i++)
        for (int j = 0; j <= 60; j++) far = std::max(far, off(f->PointAt(du.ParameterAt(i / 60.0), dv.ParameterAt(j / 60.0))));
    }
    for (const ON_BrepEdge* e : moved.m_E)
      for (int i = 0; i <= 200; i++) far = std::max(far, off(e->PointAt(e->Domain().ParameterAt(i / 200.0))));
    for (const ON_BrepVertex* v : moved.m_V) far = std::max(far, off(v->point));
    EXPECT_LT(far, 1e-6);
  }
}

TEST_F(TransformTest, NurbsFormsOfOffsetEllipsesFollowTheExactOffset) {
  // The ellipse (3 cos u, 1.5 sin u), u -1 .. 2.5, offset 0.25 outwards
  // along (1.5 cos u, 3 sin u), and 0.35 more for the offset extrusion; the
  // ellipse (3 + 0.8 sin t, 1.2 cos t), t 0.27 .. 2.67, offset 0.2 + 0.15
  // along (1.2 sin t, 0.8 cos t), turned about z over the angles -2.2 .. 3.
  const auto ellipse = [](double d) {
    return Section{[d](double u) { return Along(3 * std::cos(u), 1.5 * std::sin(u), 1.5 * std::cos(u), 3 * std::sin(u), d); },
                   -1, 2.5, false};
  };
  struct Row {
    const char* file;
    Section section;
  } rows[] = {
      {"extrusion-of-an-offset-ellipse.brep", ellipse(0.25)},
      {"offset-extrusion-of-an-offset-ellipse.brep", ellipse(0.6)},
      {"offset-revolution-of-an-offset-ellipse.brep",
       {[](double t) { return Along(3 + 0.8 * std::sin(t), 1.2 * std::cos(t), 1.2 * std::sin(t), 0.8 * std::cos(t), 0.35); },
        0.27, 2.67, true}},
  };
  const auto size = [](const ON_Geometry& g) {
    ON_BoundingBox b;
    return g.GetBoundingBox(b) ? b.Diagonal().Length() : 0.0;
  };
  // Revolved: every point lies between the angles too.
  const auto within_angles = [](const Section& s, const ON_3dPoint& p) {
    const double a = std::atan2(p.y, p.x);
    return !s.revolved || (a >= -2.2 - 1e-9 && a <= 3 + 1e-9);
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    ASSERT_TRUE(ImportNamed(r.file, "sheet"));
    const ON_Brep& b = *ON_Brep::Cast(Named("sheet")->Geometry());
    ASSERT_EQ(b.m_F.Count(), 1);
    ASSERT_EQ(b.m_E.Count(), 4);
    ON_NurbsSurface ns;
    ASSERT_GT(b.m_F[0]->GetNurbForm(ns), 0);
    ASSERT_TRUE(ns.IsValid());
    double far = 0;
    bool between = true;
    const ON_Interval du = ns.Domain(0), dv = ns.Domain(1);
    for (int i = 0; i <= 200; i++)
      for (int j = 0; j <= 200; j++) {
        const ON_3dPoint p = ns.PointAt(du.ParameterAt(i / 200.0), dv.ParameterAt(j / 200.0));
        far = std::max(far, FromSection(r.section, p));
        between = between && within_angles(r.section, p);
      }
    EXPECT_LT(far, 1e-7 * size(ns));
    EXPECT_TRUE(between);
    for (int ei = 0; ei < b.m_E.Count(); ei++) {
      SCOPED_TRACE(ei);
      ON_NurbsCurve nc;
      ASSERT_GT(b.m_E[ei]->GetNurbForm(nc), 0);
      const ON_Interval dt = nc.Domain();
      far = 0;
      for (int i = 0; i <= 5000; i++) far = std::max(far, FromSection(r.section, nc.PointAt(dt.ParameterAt(i / 5000.0))));
      EXPECT_LT(far, 1e-7 * size(nc));
    }
    Doc().DeleteObject(Named("sheet"));
  }
}

TEST_F(TransformTest, TheisugaisPreviewAndExits) {
  CRhinoObject* a = AddStyledBox("a", {0, 0, 0}, {2, 2, 2});
  AddStyled("m", SquareMesh(10, 0, 2));
  ASSERT_EQ(Run({"Theisugais => nothing", "pick a", "Enter", "1", "cursor 5,0,0", "Escape"}), 0) << Output();
  ASSERT_EQ(Run({"Theisugais => nothing", "pick m", "Enter", "1", "cursor 5,0,0", "Escape"}), 0) << Output();
  const auto meshes = Records(Frames().back(), CRhinoDrawRecord::WireMesh);
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0]->color, ON_Color(0, 0, 0));
  ExpectBox(WireBox(*meshes[0]), {9.5, -0.5, 0}, {12.5, 2.5, 0});
  EXPECT_FALSE(a->IsDeleted());
  const CRhinoDrawFrame& f = Frames()[Frames().size() - 2];
  const auto labels = Records(f, CRhinoDrawRecord::String);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0]->text, L"scale factor 1.50000");
  const auto breps = Records(f, CRhinoDrawRecord::Brep);
  ASSERT_EQ(breps.size(), 1u);
  ExpectBox(WireBox(*breps[0]), {-0.5, -0.5, -0.5}, {2.5, 2.5, 2.5});
  ASSERT_EQ(Run({"Theisugais => nothing", "pick a", "Enter", "Escape"}), 0) << Output();
  ASSERT_EQ(Run({"Theisugais => cancel", "Escape"}), 0) << Output();
  ASSERT_EQ(Run({"Theisugais => nothing", "Enter"}), 0) << Output();
  EXPECT_EQ(Live().size(), 2u);  // the box and the mesh, untouched
}

// ------------------------------------------------------------ all

TEST_F(TransformTest, JapanesePromptsAndOptionNames) {
  AddPlane("base");
  AddStyledBox("a", {0, 0, 0}, {2, 2, 2});
  struct Case {
    std::vector<std::string> lines;
    std::vector<const char*> texts;
  } cases[] = {
      {{"Zeitheith => any", "pick base", "pick a", "Enter", "0,0,0", "Escape"},
       {"ベースとなるサーフェスを選択。コマンドヘルプは'H'キー。", "移動させるオブジェクトを選択:",
        "サーフェス上の基準となるポイントをクリック", "移動先のポイントをクリック、または(x,y,z)で数値入力"}},
      {{"Bedaikouth => any", "pick base", "pick a", "Enter", "0", "Escape", "Escape"},
       {"回転させるオブジェクトを選択",
        "CPlan上の適当なところをクリック、数値入力する場合は回転角度を入力してEnterキーを押してください",
        "マウスを移動してクリック、数値入力する場合は回転角度を入力してEnterキーを押してください"}},
      {{"Trainaitran => any", "pick a", "Enter", "0,0,0", "0", "Escape"},
       {"目的地点をクリック ( Ｘ方向を無視=いいえ Ｙ方向を無視=いいえ Ｚ方向を無視=いいえ コピー=いいえ )",
        "目で見て確認する場合は、CPlan上の適当なところをクリック、数値入力する場合は、移動距離を入力して、Enterキーを押してください"}},
      {{"Broulaskas => any", "pick a", "Enter", "Escape"},
       {"移動させるオブジェクトを選択。コマンドヘルプは'H'キー。", "目的地点をクリック、または(x,y,z)で数値入力 ( コピー=いいえ )"}},
      {{"Kloudridir => any", "pick a", "Enter", "Escape"},
       {"移動させるオブジェクトを選択。コマンドヘルプは'H'キー。", "目的地点をクリック、または(x,y,z)で数値入力 ( コピー=いいえ )"}},
      {{"Zomoth => any", "pick a", "pick a", "Escape"},
       {"基準のオブジェクトを選択。'H'キーでコマンドヘルプ。",
        "サイズを変更するオブジェクトを選択 ( Ｘ方向ｽｹｰﾙ=はい Ｙ方向ｽｹｰﾙ=はい Ｚ方向ｽｹｰﾙ=はい コピー=いいえ "
        "基準のオブジェクトに整列=いいえ )"}},
      {{"Theisugais => any", "pick a", "Enter", "1", "Escape"},
       {"スケールするオブジェクトを選択。コマンドヘルプは'H'キー。",
        "CPlan上の適当なところをクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください ( "
        "オリジナルをデリート=はい )",
        "マウスを移動してクリック、数値入力する場合は移動距離を入力してEnterキーを押してください ( "
        "オリジナルをデリート=はい )"}},
  };
  RhinoApp().SetLanguageId(1041);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    const size_t from = Output().size();
    EXPECT_EQ(Run(c.lines), 0) << Output();
    const std::string out = Output().substr(from);
    for (const char* text : c.texts) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  }
  RhinoApp().SetLanguageId(1033);
}

TEST_F(TransformTest, HelpLetterAtTheFirstPickOpensTheCommandsPage) {
  for (const char* name : {"Drubrein", "Daiskiatrar", "Zeitheith", "Bedaikouth", "Trainaitran", "Broulaskas",
                           "Kloudridir", "Zomoth", "Theisugais"}) {
    SCOPED_TRACE(name);
    Host().Launcher().m_launched.clear();
    ASSERT_EQ(Run({std::string(name) + " => any", "h", "H", "Escape", "Escape"}), 0) << Output();
    ASSERT_EQ(Host().Launcher().m_launched.size(), 2u);
    const std::string tail = std::string("/Japanese/Help/Halvik'sScripts/Halvik'sScripts.htm#") + name + "_command";
    for (const std::string& line : Host().Launcher().m_launched)
      EXPECT_EQ(line.substr(line.size() - std::min(line.size(), tail.size())), tail);
  }
}

}  // namespace
