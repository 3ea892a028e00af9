// Control-net tools: Faideidiath and Stapleis (selection by index), Braifom
// and Toumopialt (neighbour rings), Paithutian (whole rows), Zesoubrus (the
// net mirrored across x = 0), Druklur and Tiaklaith (face merge), and the
// one-direction surface rebuild they rely on.
#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "grip_fixtures.h"
#include "morph_fixtures.h"
#include "row_fixtures.h"
#include "support.h"

namespace {

using Index = std::pair<int, int>;
using IndexSet = std::set<Index>;

// Bicubic n x n, clamped, CV(i, j) = (i + dx, j, 0).
ON_NurbsSurface Square(int n, double dx = 0, double dy = 0) {
  // The knot vector has n + 2 entries, which is the count a degree-3 net of n points needs. For n
  // = 4 it is 0,0,0,1,1,1, giving one span over [0, 1]; for n = 6 it is 0,0,0,1,2,3,3,3, giving a
  // domain of [0, 3] with clamped ends.
  std::vector<double> k;
  for (int i = 0; i < n + 2; i++) k.push_back(std::min(std::max(i - 2, 0), n - 3));
  // Both directions take the same knot vector, so the patch is square in parameter space as well
  // as in its points.
  ON_NurbsSurface s = gfx::Net(n, n, k, k);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) s.SetCV(i, j, ON_3dPoint(i + dx, j + dy, 0));
  return s;
}

// Degrees 2 x 1, rows i at (x_i, j, z_i), j = 0, 1.
ON_NurbsSurface Rows21(const std::vector<double>& x, const std::vector<double>& z) {
  const int U = (int)x.size();
  // The arguments give 3-D, non-rational, order 3 (degree 2) over U points in the first direction,
  // and order 2 (degree 1) over two points in the second.
  ON_NurbsSurface s(3, false, 3, 2, U, 2);
  s.m_knot[0].clear();
  // The U + 1 knots clamp both ends. For U = 5 they are 0,0,1,2,3,3, so the domain is [0, 3].
  for (int i = 0; i < U + 1; i++) s.m_knot[0].push_back(std::min(std::max(i - 1, 0), U - 2));
  // Two points at order 2 need exactly two knots.
  s.m_knot[1] = {0, 1};
  for (int i = 0; i < U; i++)
    for (int j = 0; j < 2; j++) s.SetCV(i, j, ON_3dPoint(x[(size_t)i], j, z[(size_t)i]));
  return s;
}

// A plane patch of degree 1 x 1 over [x0, x1] x [y0, y1].
ON_NurbsSurface Flat(double x0, double x1, double y0, double y1) {
  // Order 2 with two points in each direction gives a bilinear patch. Each knot vector needs only
  // its two end values.
  ON_NurbsSurface s(3, false, 2, 2, 2, 2);
  s.m_knot[0] = {0, 1};
  s.m_knot[1] = {0, 1};
  s.SetCV(0, 0, ON_3dPoint(x0, y0, 0));
  s.SetCV(0, 1, ON_3dPoint(x0, y1, 0));
  s.SetCV(1, 0, ON_3dPoint(x1, y0, 0));
  s.SetCV(1, 1, ON_3dPoint(x1, y1, 0));
  return s;
}

// P4 and P4R joined into one polysurface of two faces.
ON_Brep* JoinedP4() {
  // The second square is shifted 3 in x, so its first column lies on the first square's last
  // column and the join has an edge to close. The merged result stays in a, and b is freed at
  // return.
  std::unique_ptr<ON_Brep> a(gfx::BrepOf(Square(4))), b(gfx::BrepOf(Square(4, 3)));
  EXPECT_TRUE(RhinoJoinBreps(*a, *b, 0.001));
  EXPECT_EQ(a->FaceCount(), 2);
  // The caller takes ownership of the joined brep.
  return a.release();
}

class NetToolsTest : public mfx::MorphHostTest {
 protected:
  CRhinoObject* Add(const char* name, const ON_NurbsSurface& s) { return gfx::AddSurface(Doc(), name, s); }
  CRhinoObject* AddPoly(const char* name) {
    // The joined brep is freed when AddPoly returns.
    std::unique_ptr<ON_Brep> b(JoinedP4());
    return gfx::AddNamed(Doc(), name, *b);
  }
  // First indices of the owner's selected grips.
  static IndexSet Selected(const CRhinoObject* owner) {
    // Each grip reports only its first CV index. A grip that stands for several points, such as a
    // pole, counts under that one pair, and the set drops repeats.
    IndexSet out;
    ON_SimpleArray<CRhinoGripObject*> grips;
    owner->GetGrips(grips);
    for (const CRhinoGripObject* g : grips) {
      ON_SimpleArray<ON_2dex> cvs;
      g->GetCVIndices(cvs);
      // cvs[0] is read only for selected grips.
      if (g->IsSelected()) out.insert({cvs[0].i, cvs[0].j});
    }
    return out;
  }
  // Walks the full n x n grid and keeps the pairs the predicate accepts. For example, Where(6, 1
  // <= i, j <= 4) yields the 16 inner pairs.
  static IndexSet Where(int n, const std::function<bool(int, int)>& f) {
    IndexSet out;
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++)
        if (f(i, j)) out.insert({i, j});
    return out;
  }
  // Searches the whole command output collected so far, so a message from any earlier Run in the
  // same test also matches.
  bool Contains(const std::string& text) const { return Output().find(text) != std::string::npos; }
  // The live breps added by a command (no name), with their objects.
  std::vector<CRhinoObject*> Unnamed() const {
    std::vector<CRhinoObject*> out;
    for (CRhinoObject* o : Live())
      if (ON_Brep::Cast(o->Geometry()) && o->Attributes().m_name.IsEmpty()) out.push_back(o);
    return out;
  }
  static ON_BoundingBox Box(const CRhinoObject* o) {
    ON_BoundingBox b;
    o->Geometry()->GetBoundingBox(b);
    return b;
  }
  // Each of the six coordinates is compared separately, with a tolerance of 1e-6.
  static void ExpectBox(const ON_BoundingBox& b, const ON_3dPoint& lo, const ON_3dPoint& hi) {
    EXPECT_NEAR(b.m_min.x, lo.x, 1e-6);
    EXPECT_NEAR(b.m_min.y, lo.y, 1e-6);
    EXPECT_NEAR(b.m_min.z, lo.z, 1e-6);
    EXPECT_NEAR(b.m_max.x, hi.x, 1e-6);
    EXPECT_NEAR(b.m_max.y, hi.y, 1e-6);
    EXPECT_NEAR(b.m_max.z, hi.z, 1e-6);
  }
  void RefuseAdds() {
    // The filter rejects every object, so every add after this call fails for the rest of the
    // test.
    Doc().SetAddFilter([](const CRhinoObject&) { return false; });
  }
};

// ------------------------------------------------------------ selection by index

TEST_F(NetToolsTest, FaideidiathLeavesTheBorderRowsOutOnAFreshCopy) {
  // The custom colour set below shows that the replacement copy keeps the original's attributes.
  CRhinoObject* p6 = Add("P6", Square(6));
  CRhinoObjectAttributes a = p6->Attributes();
  a.m_color = ON_Color(10, 20, 30);
  a.m_color_source = CRhinoObjectAttributes::color_from_object;
  ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(p6), a));
  // With 1, a 6 x 6 net keeps indices 1 to 4 in both directions, losing one border row on each
  // side.
  ASSERT_EQ(Run({"Faideidiath", "pick P6", "1"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  CRhinoObject* copy = Named("P6");
  ASSERT_NE(copy, nullptr);
  // The copy takes over the name but is a different object, and the original is deleted.
  EXPECT_NE(copy, p6);
  EXPECT_TRUE(p6->IsDeleted());
  EXPECT_EQ(copy->Attributes().m_color, ON_Color(10, 20, 30));
  EXPECT_TRUE(copy->GripsOn());
  EXPECT_EQ(Selected(copy), Where(6, [](int i, int j) { return i >= 1 && i <= 4 && j >= 1 && j <= 4; }));

  // With 3, removing three rows from each side of six leaves nothing selected.
  ASSERT_EQ(Run({"Faideidiath", "pick P6", "3"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Selected(Named("P6")).empty());
}

TEST_F(NetToolsTest, FaideidiathReadsWrappedAndCollapsedLayouts) {
  // Periodic round its first direction: rows round the seam stay in, the
  // open ends of the second direction lose one column each.
  CRhinoObject* tube = Add("TUBET", rfx::Tube10T());
  // Grips are turned on only to count them, then turned off so that the command starts from the
  // same state as on the other surfaces.
  tube->EnableGrips(true);
  // 60 grips are 10 rows round the seam times 6 columns. The expected selection drops columns 0
  // and 5 and keeps all 10 rows.
  ASSERT_EQ(tube->m_grips->GripCount(), 60);
  tube->EnableGrips(false);
  ASSERT_EQ(Run({"Faideidiath", "pick TUBET", "1"}), 0) << Output();
  IndexSet want;
  for (int i = 0; i < 10; i++)
    for (int j = 1; j <= 4; j++) want.insert({i, j});
  EXPECT_EQ(Selected(Named("TUBET")), want);

  // Column j = 0 collapsed to an apex (its pole grip listed first): the
  // apex, the end rows and the last column stay out.
  CRhinoObject* apex = Add("CONE", gfx::Cone());
  apex->EnableGrips(true);
  ASSERT_EQ(apex->m_grips->GripCount(), 16);
  apex->EnableGrips(false);
  ASSERT_EQ(Run({"Faideidiath", "pick CONE", "1"}), 0) << Output();
  IndexSet cone;
  for (int i = 1; i <= 3; i++)
    for (int j = 1; j <= 2; j++) cone.insert({i, j});
  EXPECT_EQ(Selected(Named("CONE")), cone);

  // Both ends of the second direction collapsed (two pole grips first):
  // the end rows stay out, every column between the poles stays in.
  ON_NurbsSurface lemon = Square(5);
  // Every point of column 0 meets at (0, 0, -3) and every point of column 4 meets at (0, 0, 3),
  // which collapses both ends to poles.
  for (int i = 0; i < 5; i++) {
    lemon.SetCV(i, 0, ON_3dPoint(0, 0, -3));
    lemon.SetCV(i, 4, ON_3dPoint(0, 0, 3));
  }
  Add("LEMON", lemon);
  ASSERT_EQ(Run({"Faideidiath", "pick LEMON", "1"}), 0) << Output();
  IndexSet inner;
  for (int i = 1; i <= 3; i++)
    for (int j = 1; j <= 3; j++) inner.insert({i, j});
  EXPECT_EQ(Selected(Named("LEMON")), inner);
}

TEST_F(NetToolsTest, FaideidiathLeavesPolysurfaceFacesAndRefusedCopiesAlone) {
  CRhinoObject* poly = AddPoly("POLY");
  // Picking a face of a polysurface still reports success, but the object stays the same and its
  // grips stay off.
  ASSERT_EQ(Run({"Faideidiath", "pick POLY/face:0", "1"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(Named("POLY"), poly);
  EXPECT_FALSE(poly->GripsOn());

  // The document refuses the copy: the picked surface must survive.
  CRhinoObject* p6 = Add("P6", Square(6));
  RefuseAdds();
  // With adds refused the command fails with a message, and the picked surface must neither be
  // deleted nor replaced.
  ASSERT_EQ(Run({"Faideidiath => failure", "pick P6", "1"}), 0) << Output();
  EXPECT_TRUE(Contains("Invalid surface.")) << Output();
  EXPECT_EQ(Named("P6"), p6);
  EXPECT_FALSE(p6->IsDeleted());
}

TEST_F(NetToolsTest, StapleisSelectsOnePointWithinTheIndexLimits) {
  CRhinoObject* p6 = Add("P6", Square(6));
  // CV 2,2 is selected beforehand. Then "6" is rejected because a six-point net has indices 0 to
  // 5, and 0, 0 is entered. The earlier selection is cleared, so only one grip remains selected.
  ASSERT_EQ(Run({"PointsOn P6", "Select P6/cv:2,2", "Stapleis", "pick P6", "6", "0", "0"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  CRhinoObject* now = Named("P6");
  ASSERT_NE(now, nullptr);
  // The object is replaced under the same id, not added as a new one.
  EXPECT_EQ(now->Id(), p6->Id());  // replaced in place
  EXPECT_TRUE(now->GripsOn());
  EXPECT_EQ(Selected(now), (IndexSet{{0, 0}}));
  EXPECT_EQ(RhinoSelectedGrips(Doc()).size(), 1u);
  EXPECT_TRUE(Contains("The number must be at most 5.")) << Output();  // 6 is above the largest index
}

TEST_F(NetToolsTest, StapleisCancelLeavesTheSurfaceAsItWas) {
  CRhinoObject* p6 = Add("P6", Square(6));
  // The first run escapes at the first prompt, and the second escapes after one index. Neither run
  // may replace the surface.
  ASSERT_EQ(Run({"Stapleis => cancel", "pick P6", "Esc"}), 0) << Output();
  EXPECT_EQ(Named("P6"), p6);
  EXPECT_FALSE(p6->GripsOn());
  ASSERT_EQ(Run({"Stapleis => cancel", "pick P6", "2", "Esc"}), 0) << Output();
  EXPECT_EQ(Named("P6"), p6);
}

// ------------------------------------------------------------ neighbour rings

TEST_F(NetToolsTest, BraifomGrowsTheSelectionByRings) {
  Add("P7", Square(7));
  // Rings count steps along the net, so one ring round 3,3 selects the 5 points within Manhattan
  // distance 1.
  ASSERT_EQ(Run({"PointsOn P7", "Braifom", "pick P7/cv:3,3", "Enter", "1"}), 0) << Output();
  EXPECT_EQ(Selected(Named("P7")), Where(7, [](int i, int j) { return std::abs(i - 3) + std::abs(j - 3) <= 1; }));
  ASSERT_EQ(Run({"SelNone", "Braifom", "pick P7/cv:3,3", "Enter", "2"}), 0) << Output();
  // Two rings give 1 + 4 + 8 = 13 points.
  EXPECT_EQ(Selected(Named("P7")).size(), 13u);
  EXPECT_EQ(Selected(Named("P7")), Where(7, [](int i, int j) { return std::abs(i - 3) + std::abs(j - 3) <= 2; }));
}

TEST_F(NetToolsTest, BraifomGrowsEachOwnerInItsOwnNet) {
  Add("P7", Square(7));
  std::unique_ptr<ON_Brep> box(gfx::Box());
  CRhinoObject* b = AddNamed("BOX", *box);
  ON_NurbsSurface cs = Square(4, -1.5, -1.5);
  ASSERT_NE(AddControl("CS", mfx::SurfaceControl(cs), {b}), nullptr);
  // Rings never cross from one net to another. Corner 0,0 of P7 has only 3 points within one step,
  // and the inner point 1,1 of the 4 x 4 control net has 5.
  ASSERT_EQ(Run({"PointsOn P7", "Braifom", "pick P7/cv:0,0 CS/cv:1,1", "Enter", "1"}), 0) << Output();
  EXPECT_EQ(Selected(Named("P7")), (IndexSet{{0, 0}, {0, 1}, {1, 0}}));
  EXPECT_EQ(Selected(Named("CS")), (IndexSet{{1, 1}, {0, 1}, {2, 1}, {1, 0}, {1, 2}}));
}

TEST_F(NetToolsTest, BraifomRefusesCurvePointsAndOutOfRangeCounts) {
  Add("P7", Square(7));
  gfx::AddNamed(Doc(), "C6", gfx::C6());
  // A curve point mixed with a surface point makes the command fail, and both grips stay selected
  // as they were.
  ASSERT_EQ(Run({"PointsOn P7 C6", "Braifom => failure", "pick C6/cv:2 P7/cv:3,3", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains("Non-control nor non-surface control points were selected.")) << Output();
  EXPECT_EQ(Selected(Named("P7")), (IndexSet{{3, 3}}));
  EXPECT_EQ(RhinoSelectedGrips(Doc()).size(), 2u);

  // Counts outside 1 to 100 are rejected with a message and asked for again; then Esc cancels with
  // the selection unchanged.
  ASSERT_EQ(Run({"SelNone", "Braifom => cancel", "pick P7/cv:3,3", "Enter", "0", "101", "Esc"}), 0) << Output();
  EXPECT_TRUE(Contains("The number must be at least 1.")) << Output();
  EXPECT_TRUE(Contains("The number must be at most 100.")) << Output();
  EXPECT_EQ(Selected(Named("P7")), (IndexSet{{3, 3}}));
  // From the centre of a 7 x 7 net the farthest point is 6 steps away, so 100 rings cover all 49
  // points.
  ASSERT_EQ(Run({"SelNone", "Braifom", "pick P7/cv:3,3", "Enter", "100"}), 0) << Output();
  EXPECT_EQ(Selected(Named("P7")).size(), 49u);
}

TEST_F(NetToolsTest, ToumopialtSelectsOnlyTheRingsAroundThePicks) {
  CRhinoObject* p7 = Add("P7", Square(7));
  // The picked point itself is left out. Only points at distance 1 or 2 are selected, on a fresh
  // copy that replaces P7.
  ASSERT_EQ(Run({"PointsOn P7", "Toumopialt", "pick P7/cv:3,3", "Enter", "2"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(p7->IsDeleted());
  EXPECT_EQ(Selected(Named("P7")), Where(7, [](int i, int j) {
              const int d = std::abs(i - 3) + std::abs(j - 3);
              return d == 1 || d == 2;
            }));
  // The neighbours of 3,3 and 3,4 each include the other pick. Dropping both picks from the union
  // leaves these 6 points.
  ASSERT_EQ(Run({"SelNone", "Toumopialt", "pick P7/cv:3,3 P7/cv:3,4", "Enter", "1"}), 0) << Output();
  EXPECT_EQ(Selected(Named("P7")), (IndexSet{{2, 3}, {4, 3}, {3, 2}, {2, 4}, {4, 4}, {3, 5}}));
}

TEST_F(NetToolsTest, ToumopialtCancelKeepsAFreshCopyAndARefusedCopyKeepsThePick) {
  CRhinoObject* p7 = Add("P7", Square(7));
  CRhinoObjectAttributes a = p7->Attributes();
  a.m_color = ON_Color(1, 2, 3);
  ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(p7), a));
  // Cancelling at the count prompt still leaves the copy in place, with its grips off and its
  // geometry unchanged.
  ASSERT_EQ(Run({"PointsOn P7", "Toumopialt => cancel", "pick P7/cv:3,3", "Enter", "Esc"}), 0) << Output();
  CRhinoObject* copy = Named("P7");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, p7);
  EXPECT_EQ(copy->Attributes().m_color, ON_Color(1, 2, 3));
  EXPECT_FALSE(copy->GripsOn());
  ON_NurbsSurface ns;
  ASSERT_TRUE(CRhinoObjRef(copy).Surface()->GetNurbForm(ns));
  EXPECT_EQ(gfx::ControlPoint(copy, 5, 6), ON_3dPoint(5, 6, 0));
  EXPECT_EQ(ns.CVCount(0), 7);

  // With adds refused, the copy made by the first run stays in place and is not deleted.
  RefuseAdds();
  ASSERT_EQ(Run({"PointsOn P7", "Toumopialt => failure", "pick P7/cv:3,3", "Enter", "1"}), 0) << Output();
  EXPECT_EQ(Named("P7"), copy);
  EXPECT_FALSE(copy->IsDeleted());
}

// ------------------------------------------------------------ whole rows

TEST_F(NetToolsTest, PaithutianSelectsWholeRows) {
  Add("P7", Square(7));
  // Picking 2,5 and accepting the default direction selects the whole row j = 5.
  ASSERT_EQ(Run({"PointsOn P7", "Paithutian", "pick P7/cv:2,5", "Enter", "Enter"}), 0) << Output();
  EXPECT_EQ(Selected(Named("P7")), Where(7, [](int, int j) { return j == 5; }));
  // The Direction option switches rows, so the two picks select all of i = 1 and all of i = 4.
  ASSERT_EQ(Run({"SelNone", "Paithutian", "pick P7/cv:1,0 P7/cv:4,3", "Enter", "Direction", "Esc"}), 0) << Output();
  EXPECT_EQ(Selected(Named("P7")), Where(7, [](int i, int) { return i == 1 || i == 4; }));
}

TEST_F(NetToolsTest, PaithutianRefusesAControlCurvesPoints) {
  std::unique_ptr<ON_Brep> box(gfx::Box());
  CRhinoObject* b = AddNamed("BOX", *box);
  // CC is a control curve attached to the box. Its points are not surface points, so the command
  // fails.
  ASSERT_NE(AddControl("CC", mfx::StraightZ(), {b}), nullptr);
  ASSERT_EQ(Run({"Paithutian => failure", "pick CC/cv:1", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains("Error!!! Non-surface control points were selected.\n")) << Output();
}

// ------------------------------------------------------------ net mirror

class ZesoubrusTest : public NetToolsTest {
 protected:
  void SetUp() override {
    NetToolsTest::SetUp();
    // Z5 has an odd number of rows with a middle row at x = 0.2. Z4 has an even number and no
    // middle row, which checks the pairing both ways.
    Add("Z5", Rows21({-2, -1, 0.2, 1.5, 2.5}, {0, 1, 2, 3, 4}));
    Add("Z4", Rows21({-2, -1, 1.5, 2.5}, {0, 1, 3, 4}));
  }
  // Row i is expected at rows[i] for j = 0, and 1 further in y for j = 1.
  void ExpectRows(const char* name, const std::vector<ON_3dPoint>& rows) {
    for (size_t i = 0; i < rows.size(); i++)
      for (int j = 0; j < 2; j++)
        EXPECT_EQ(gfx::ControlPoint(Named(name), (int)i, j), rows[i] + ON_3dVector(0, j, 0)) << name << " row " << i;
  }
};

TEST_F(ZesoubrusTest, MirrorsTheSecondHalfByDefault) {
  // By default rows 0 and 1 are kept, and rows 4 and 3 become their mirrors. The middle row moves
  // from x = 0.2 onto x = 0 and keeps its z of 2.
  const std::vector<ON_3dPoint> mirrored = {{-2, 0, 0}, {-1, 0, 1}, {0, 0, 2}, {1, 0, 1}, {2, 0, 0}};
  ASSERT_EQ(Run({"Zesoubrus", "pick Z5 Z4", "Enter", "Enter"}), 0) << Output();
  ExpectRows("Z5", mirrored);
  ExpectRows("Z4", {{-2, 0, 0}, {-1, 0, 1}, {1, 0, 1}, {2, 0, 0}});  // nothing pressed onto the plane
  // Besides checking the geometry, the test checks that the progress line is printed.
  EXPECT_TRUE(Contains("Calculating" + std::string(87, '.'))) << Output();
  Add("Z5b", Rows21({-2, -1, 0.2, 1.5, 2.5}, {0, 1, 2, 3, 4}));
  // Escaping at the direction prompt still applies the default mirror.
  ASSERT_EQ(Run({"SelNone", "Zesoubrus", "pick Z5b", "Enter", "Esc"}), 0) << Output();
  ExpectRows("Z5b", mirrored);
}

TEST_F(ZesoubrusTest, TypedFMirrorsTheFirstHalf) {
  ASSERT_EQ(Run({"Zesoubrus", "pick Z5", "Enter", "F"}), 0) << Output();
  // With F, rows 3 and 4 are kept and rows 1 and 0 become their mirrors, (-1.5, 0, 3) and (-2.5,
  // 0, 4).
  ExpectRows("Z5", {{-2.5, 0, 4}, {-1.5, 0, 3}, {0, 0, 2}, {1.5, 0, 3}, {2.5, 0, 4}});
  // Only the ASCII letter reverses.
  ASSERT_EQ(Run({"SelNone", "Zesoubrus", "pick Z4", "Enter", "\"Ｆ\""}), 0) << Output();
  ExpectRows("Z4", {{-2, 0, 0}, {-1, 0, 1}, {1, 0, 1}, {2, 0, 0}});
}

TEST_F(ZesoubrusTest, SpeaksJapanese) {
  ASSERT_EQ(Run({"Language 1041", "Zesoubrus", "pick Z5", "Enter", "\"Ｆ\""}), 0) << Output();
  EXPECT_TRUE(Contains("デフォルトではindexの若い方からコピー。反転するには'Ｆ'キー")) << Output();
  EXPECT_TRUE(Contains("計算しています" + std::string(87, '.'))) << Output();
  // The full-width letter leaves the default direction, so Z5 ends the same as with Enter.
  ExpectRows("Z5", {{-2, 0, 0}, {-1, 0, 1}, {0, 0, 2}, {1, 0, 1}, {2, 0, 0}});  // the full-width letter is not "f"
}

TEST_F(ZesoubrusTest, SkipsPolysurfacesAndGoesOn) {
  CRhinoObject* poly = AddPoly("POLY");
  // The polysurface face is reported and skipped. The command still succeeds and mirrors Z5.
  ASSERT_EQ(Run({"Zesoubrus", "pick Z5 POLY/face:1", "Enter", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Contains("Error!!! Polysurface is selected.")) << Output();
  EXPECT_EQ(Named("POLY"), poly);
  ExpectRows("Z5", {{-2, 0, 0}, {-1, 0, 1}, {0, 0, 2}, {1, 0, 1}, {2, 0, 0}});
}

TEST_F(ZesoubrusTest, ASurfaceWhosePointsBuildNothingStaysAndTheOthersGoOn) {
  // A trimmed cap: its control points cannot rebuild it.
  std::unique_ptr<ON_Brep> cylinder(jtest::MakeCylinderBrep(ON_Plane(ON_3dPoint(1, 0, 0), ON_3dVector(0, 0, 1)), 2, 3, true));
  // Each face of a capped cylinder is added in turn, and the first one whose grips cannot build a
  // new object is kept. Faces that can build one are deleted again.
  CRhinoObject* trimmed = nullptr;
  for (int f = 0; f < cylinder->FaceCount() && !trimmed; f++) {
    std::unique_ptr<ON_Brep> face(cylinder->Face(f)->DuplicateFace());
    CRhinoObject* o = gfx::AddNamed(Doc(), "TRIM", *face);
    o->EnableGrips(true);
    // The probe object built from the grips is owned here and freed at once.
    std::unique_ptr<CRhinoObject> built(o->m_grips ? o->m_grips->NewObject() : nullptr);
    o->EnableGrips(false);
    if (!built) trimmed = o;
    else Doc().DeleteObject(o);
  }
  ASSERT_NE(trimmed, nullptr);
  // The surface that cannot be rebuilt stays as it was, and Z5 is still mirrored.
  ASSERT_EQ(Run({"Zesoubrus", "pick TRIM Z5", "Enter", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(Named("TRIM"), trimmed);
  EXPECT_FALSE(trimmed->IsDeleted());
  ExpectRows("Z5", {{-2, 0, 0}, {-1, 0, 1}, {0, 0, 2}, {1, 0, 1}, {2, 0, 0}});
}

TEST_F(ZesoubrusTest, PressesThePoleOfAClosedFirstDirectionOntoThePlane) {
  // Periodic round its first direction, the end row of the second
  // direction collapsed to a pole off the plane.
  ON_NurbsSurface s(3, false, 4, 2, 9, 2);
  // Order 4 over 9 points needs 11 knots. Uniform knots and points 6 to 8 repeating 0 to 2 close
  // the first direction periodically.
  s.m_knot[0] = {-2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  s.m_knot[1] = {0, 1};
  for (int i = 0; i < 9; i++) {
    const double a = 2 * ON_PI * (i % 6) / 6;
    s.SetCV(i, 0, ON_3dPoint(3 * cos(a) + 0.5, 3 * sin(a), 0));
    // Every point of row j = 1 sits at (0.5, 0, 5), a pole off the plane. After the mirror it must
    // lie on x = 0 from every row index.
    s.SetCV(i, 1, ON_3dPoint(0.5, 0, 5));
  }
  Add("DOME", s);
  ASSERT_EQ(Run({"Zesoubrus", "pick DOME", "Enter", "Enter"}), 0) << Output();
  EXPECT_EQ(gfx::ControlPoint(Named("DOME"), 0, 1), ON_3dPoint(0, 0, 5));
  EXPECT_EQ(gfx::ControlPoint(Named("DOME"), 4, 1), ON_3dPoint(0, 0, 5));
}

// Seen: the ring of size 13 (27 x 9 points closed round its first direction,
// its seam row stored twice, exactly symmetric about x = 0) came out 0.910
// from symmetric (row 1 pressed onto the plane, its partner row 25 left at
// x -0.7436; reversed, rows 0 to 2 all on the seam: 2.730), and the ring
// moved 0.4 in x 1.310. Rows i and 26 - i now pair, the seam rows (0 and 26)
// and the middle row go onto the plane, in both modes.
TEST_F(ZesoubrusTest, PairsTheRowsOfARingStoredWithItsSeamTwice) {
  ASSERT_NE(OpenNamed("round-section-ring-of-size-13.jcd", "RING13"), nullptr);
  ON_NurbsSurface ring;
  ASSERT_TRUE(ON_Brep::Cast(Named("RING13")->Geometry())->Face(0)->GetNurbForm(ring));
  // With 27 rows, row i pairs with row 26 - i, and row 13 is the middle.
  ASSERT_EQ(ring.CVCount(0), 27);
  const int U = 27, V = ring.CVCount(1);
  auto source = [&](int i, int j, double dx) {
    ON_3dPoint p;
    ring.GetCV(i, j, p);
    return p + ON_3dVector(dx, 0, 0);
  };
  for (const char* mode : {"Enter", "F"}) {
    SCOPED_TRACE(mode);
    const bool reversed = std::string(mode) == "F";
    // The unmoved copy is already symmetric and must come back unchanged. The copy shifted 0.4 in
    // x shows which half is kept.
    ON_Brep sym(*ON_Brep::Cast(Named("RING13")->Geometry())), moved(sym);
    moved.Translate(ON_3dVector(0.4, 0, 0));
    const std::string sym_name = reversed ? "SYMF" : "SYM", moved_name = reversed ? "MOVEDF" : "MOVED";
    AddNamed(sym_name.c_str(), sym);
    AddNamed(moved_name.c_str(), moved);
    ASSERT_EQ(Run({"SelNone", "Zesoubrus", "pick " + sym_name + " " + moved_name, "Enter", mode}), 0) << Output();
    const CRhinoObject* symmetric = Named(sym_name.c_str());
    const CRhinoObject* mirrored = Named(moved_name.c_str());
    ASSERT_TRUE(symmetric && mirrored);
    for (int i = 0; i < U; i++)
      for (int j = 0; j < V; j++) {
        // The symmetric ring stays.
        EXPECT_LT(gfx::ControlPoint(symmetric, i, j).DistanceTo(source(i, j, 0)), 1e-12) << i << "," << j;
        // The moved one: the kept half as it was, its mirror opposite, the
        // seam and middle rows on the plane.
        const ON_3dPoint p = gfx::ControlPoint(mirrored, i, j);
        const ON_3dPoint q = gfx::ControlPoint(mirrored, U - 1 - i, j);
        // Every point must be the exact mirror across x = 0 of its partner row.
        EXPECT_LT(p.DistanceTo(ON_3dPoint(-q.x, q.y, q.z)), 1e-12) << i << "," << j;
        const ON_3dPoint s = source(i, j, 0.4);
        // The two seam rows and the middle row are pressed onto x = 0, keeping their y and z.
        if (i == 0 || i == 13 || i == 26) {
          EXPECT_NEAR(p.x, 0.0, 1e-12) << i << "," << j;
          EXPECT_LT(p.DistanceTo(ON_3dPoint(0, s.y, s.z)), 1e-12) << i << "," << j;
        } else if (reversed ? i > 13 : i < 13) {
          EXPECT_LT(p.DistanceTo(s), 1e-12) << i << "," << j;
        }
      }
  }
}

// ------------------------------------------------------------ face merge

class FaceMergeTest : public NetToolsTest {
 protected:
  void SetUp() override {
    NetToolsTest::SetUp();
    // P4 covers [0, 3] x [0, 3] and P4R covers [3, 6] x [0, 3], so they meet along x = 3.
    Add("P4", Square(4));
    Add("P4R", Square(4, 3));
  }
};

TEST_F(FaceMergeTest, DruklurMergesNeighboursIntoOneUntrimmedSurface) {
  ASSERT_EQ(Run({"Druklur", "pick P4 P4R", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  std::vector<CRhinoObject*> added = Unnamed();
  ASSERT_EQ(added.size(), 1u);
  const ON_Brep* b = ON_Brep::Cast(added[0]->Geometry());
  EXPECT_EQ(b->FaceCount(), 1);
  EXPECT_TRUE(added[0]->GripsOn());
  // One untrimmed face over both squares has grips on, and the originals are gone.
  ExpectBox(Box(added[0]), {0, 0, 0}, {6, 3, 0});
  EXPECT_EQ(Named("P4"), nullptr);
  EXPECT_EQ(Named("P4R"), nullptr);
}

TEST_F(FaceMergeTest, DruklurOnOneSurfaceChangesNothing) {
  const size_t before = Live().size();
  ASSERT_EQ(Run({"Druklur", "pick P4", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  // A single surface has nothing to merge with, so the object count stays the same.
  EXPECT_EQ(Live().size(), before);
  EXPECT_NE(Named("P4"), nullptr);
  // Escaping with nothing picked fails.
  ASSERT_EQ(Run({"SelNone", "Druklur => failure", "Esc"}), 0) << Output();
}

TEST_F(FaceMergeTest, DruklurRebuildsADegreeOneSeedFirst) {
  // FLAT is bilinear over [-3, 0] x [0, 3] and meets P4 along x = 0. The merge must come out cubic
  // in both directions.
  Add("FLAT", Flat(-3, 0, 0, 3));
  ASSERT_EQ(Run({"Druklur", "pick FLAT P4", "Enter"}), 0) << Output();
  std::vector<CRhinoObject*> added = Unnamed();
  ASSERT_EQ(added.size(), 1u);
  const ON_Surface* s = CRhinoObjRef(added[0]).Surface();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Degree(0), 3);
  EXPECT_EQ(s->Degree(1), 3);
  ExpectBox(Box(added[0]), {-3, 0, 0}, {3, 3, 0});
  EXPECT_EQ(Named("FLAT"), nullptr);
}

TEST_F(FaceMergeTest, DruklurKeepsOrDropsTheFacesThatMergeWithNothing) {
  Add("FAR", Square(4, 100, 100));
  // FAR touches nothing. With the option set to Yes it is deleted, and only the merge is added.
  ASSERT_EQ(Run({"Druklur", "DeleteInconvertibleSurfaces=Yes", "pick P4 P4R FAR", "Enter"}), 0) << Output();
  ASSERT_EQ(Unnamed().size(), 1u);
  ExpectBox(Box(Unnamed()[0]), {0, 0, 0}, {6, 3, 0});
  EXPECT_EQ(Named("FAR"), nullptr);

  Add("P4", Square(4));
  Add("P4R", Square(4, 3));
  Add("FAR", Square(4, 100, 100));
  // Clears the selection left by the first run before picking again.
  Doc().UnselectAll();
  // FAR is picked first. Under these options three objects come back, and FAR returns as an
  // unnamed copy of its own box.
  ASSERT_EQ(Run({"Druklur", "Roundness=0", "pick FAR P4 P4R", "Enter"}), 0) << Output();
  std::vector<CRhinoObject*> added = Unnamed();
  ASSERT_EQ(added.size(), 3u);  // the first merge, the second, FAR again
  EXPECT_EQ(Named("FAR"), nullptr);
  ExpectBox(Box(added[2]), {100, 100, 0}, {103, 103, 0});
  ExpectBox(Box(added[1]), {0, 0, 0}, {6, 3, 0});
}

TEST_F(FaceMergeTest, DruklurGathersAFaceLikeAnEarlierSurfaceOnce) {
  // POLY's first face is P4 again: picked after P4 it is not gathered, so
  // P4 and POLY's second face make one surface and nothing is left over.
  AddPoly("POLY");
  // P4 and POLY's first face are the same surface, so that face is taken only once. It merges with
  // POLY's second face, and P4R is left untouched.
  ASSERT_EQ(Run({"Druklur", "pick P4 POLY", "Enter"}), 0) << Output();
  std::vector<CRhinoObject*> added = Unnamed();
  ASSERT_EQ(added.size(), 1u);
  ExpectBox(Box(added[0]), {0, 0, 0}, {6, 3, 0});
  EXPECT_EQ(Named("POLY"), nullptr);
  EXPECT_EQ(Named("P4"), nullptr);
  EXPECT_NE(Named("P4R"), nullptr);
}

TEST_F(FaceMergeTest, DruklurSpeaksJapanese) {
  // Language 1041 switches prompts and option names to Japanese.
  ASSERT_EQ(Run({"Language 1041", "Druklur", "ShowSurfaceNumber", "pick P4", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains("サーフェスにマージするサーフェスおよび、ポリサーフェスを選択。コマンドヘルプは'H'キー。")) << Output();
  EXPECT_TRUE(Contains("サブサーフェスをナンバリング=はい")) << Output();
  EXPECT_TRUE(Contains("丸み=0.001")) << Output();
}

TEST_F(FaceMergeTest, DruklurNumbersTheFacesOfPickedObjects) {
  AddPoly("POLY");
  // One dot per face is placed at the face centre, (1.5, 1.5) and (4.5, 1.5) for the two 3 x 3
  // faces, numbered from 0.
  ASSERT_EQ(Run({"Druklur", "ShowSurfaceNumber", "pick POLY", "Enter"}), 0) << Output();
  std::vector<std::pair<std::wstring, ON_3dPoint>> dots;
  for (CRhinoObject* o : Live())
    if (const ON_TextDot* d = ON_TextDot::Cast(o->Geometry())) dots.push_back({d->m_text.Str(), d->m_point});
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_EQ(dots[0].first, L"0");
  EXPECT_EQ(dots[1].first, L"1");
  EXPECT_TRUE(dots[0].second.DistanceTo({1.5, 1.5, 0}) < 1e-9) << gfx::Str(dots[0].second);
  EXPECT_TRUE(dots[1].second.DistanceTo({4.5, 1.5, 0}) < 1e-9) << gfx::Str(dots[1].second);
}

TEST_F(FaceMergeTest, TiaklaithMergesAPolysurfaceInItsOwnPlace) {
  CRhinoObject* poly = AddPoly("POLY");
  CRhinoObjectAttributes a = poly->Attributes();
  a.m_color = ON_Color(7, 8, 9);
  ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(poly), a));
  // The polysurface is replaced under its own name by a one-face brep that keeps its colour. No
  // unnamed object is left behind.
  ASSERT_EQ(Run({"Tiaklaith", "pick POLY", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  CRhinoObject* merged = Named("POLY");
  ASSERT_NE(merged, nullptr);
  EXPECT_NE(merged, poly);
  EXPECT_EQ(ON_Brep::Cast(merged->Geometry())->FaceCount(), 1);
  EXPECT_EQ(merged->Attributes().m_color, ON_Color(7, 8, 9));
  ExpectBox(Box(merged), {0, 0, 0}, {6, 3, 0});
  EXPECT_TRUE(Unnamed().empty());
  EXPECT_NE(Named("P4"), nullptr);  // not picked, untouched
}

// ------------------------------------------------------------ one-direction rebuild

TEST(RebuildOneDirection, RaisesOneDirectionAndKeepsTheOther) {
  // Linear in u, cubic in v: the cubic rebuild of u keeps the shape exactly.
  ON_NurbsSurface s(3, false, 2, 4, 2, 5);
  // Two points and order 2 in u need knots {0, 1}. Five points and order 4 in v need seven knots,
  // clamped over [0, 2].
  s.m_knot[0] = {0, 1};
  s.m_knot[1] = {0, 0, 0, 1, 2, 2, 2};
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 5; j++) s.SetCV(i, j, ON_3dPoint(4 * i, j, (j % 2) * (1 + i)));
  // Rebuilding u to degree 3 reproduces a linear direction exactly, so the points must agree to
  // 1e-9 at every sampled (u, v).
  std::unique_ptr<ON_NurbsSurface> r(RhinoRebuildSurfaceOneDirection(&s, 0, 4, 2, 0.001));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Degree(0), 3);
  EXPECT_EQ(r->CVCount(0), 4);
  EXPECT_EQ(r->Degree(1), 3);
  EXPECT_EQ(r->CVCount(1), 5);
  // The direction that is not rebuilt keeps its knots unchanged.
  EXPECT_EQ(r->m_knot[1], s.m_knot[1]);
  for (double u : {0.0, 0.3, 0.5, 1.0})
    for (double v : {0.0, 0.7, 1.5, 2.0}) EXPECT_LT(r->PointAt(u, v).DistanceTo(s.PointAt(u, v)), 1e-9) << u << " " << v;
  // The second direction likewise.
  ON_NurbsSurface t = s;
  // Transposing swaps the directions, so rebuilding direction 1 must give the same result with the
  // CV counts swapped.
  ASSERT_TRUE(t.Transpose());
  std::unique_ptr<ON_NurbsSurface> rt(RhinoRebuildSurfaceOneDirection(&t, 1, 4, 2, 0.001));
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->CVCount(0), 5);
  EXPECT_EQ(rt->CVCount(1), 4);
  EXPECT_LT(rt->PointAt(0.7, 0.3).DistanceTo(t.PointAt(0.7, 0.3)), 1e-9);
  // A third argument of 1 returns no surface, and so does a null input.
  EXPECT_EQ(RhinoRebuildSurfaceOneDirection(&s, 0, 1, 2, 0.001), nullptr);
  EXPECT_EQ(RhinoRebuildSurfaceOneDirection(nullptr, 0, 4, 2, 0.001), nullptr);
}

}  // namespace
