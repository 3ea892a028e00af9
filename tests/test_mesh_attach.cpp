// The mesh search tree and the eight commands that pull surface control
// points onto a mesh.
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "attach_fixtures.h"
#include "grip_fixtures.h"
#include "support.h"

namespace {

using gfx::ControlPoint;
using jtest::HostTest;

using afx::AllCvs;
using afx::EscapeAtPoll;
using afx::ExpectAllAt;
using afx::PlaneMesh;
using afx::Report;
using afx::SphereMesh;

// Closest point by looking at every triangle.
ON_3dPoint ScanClosest(const ON_Mesh& m, const ON_3dPoint& p) {
  double best = INFINITY;
  ON_3dPoint at;
  for (const ON_MeshFace& f : m.m_F) {
    const int tris[2][3] = {{f.vi[0], f.vi[1], f.vi[2]}, {f.vi[0], f.vi[2], f.vi[3]}};
    for (int k = 0; k < (f.IsTriangle() ? 1 : 2); k++) {
      const ON_3dPoint a = m.m_V[tris[k][0]], b = m.m_V[tris[k][1]], c = m.m_V[tris[k][2]];
      // Inside the triangle's plane projection, else the nearest edge point.
      ON_3dVector n = ON_CrossProduct(b - a, c - a);
      n.Unitize();
      const ON_3dPoint q = p - ((p - a) * n) * n;
      const double w1 = ON_CrossProduct(c - b, q - b) * n, w2 = ON_CrossProduct(a - c, q - c) * n,
                   w3 = ON_CrossProduct(b - a, q - a) * n;
      ON_3dPoint cand = q;
      if (w1 < 0 || w2 < 0 || w3 < 0) {
        const ON_3dPoint e[3] = {ON_Line(a, b).ClosestPointTo(p), ON_Line(b, c).ClosestPointTo(p),
                                 ON_Line(c, a).ClosestPointTo(p)};
        cand = e[0];
        for (const ON_3dPoint& x : e)
          if (x.DistanceTo(p) < cand.DistanceTo(p)) cand = x;
      }
      if (cand.DistanceTo(p) < best) {
        best = cand.DistanceTo(p);
        at = cand;
      }
    }
  }
  return at;
}

std::vector<ON_3dPoint> Crossings(const ON_Mesh& m, const ON_3dPoint& a, const ON_3dPoint& b) {
  std::vector<ON_3dPoint> out;
  const ON_MeshTreeNode* tree = m.MeshTree(true);
  if (!tree) return out;
  const ON_3dPoint pts[2] = {a, b};
  ON_SimpleArray<ON_CMX_EVENT> events;
  EXPECT_TRUE(tree->IntersectPolyline(2, pts, events, 0, 0));
  for (const ON_CMX_EVENT& e : events) out.push_back(e.m_M[0].m_P);
  return out;
}

TEST(MeshTree, CrossingsClosestPointsAndCentroid) {
  const ON_Mesh plane = PlaneMesh(-100, 100, 1);
  const std::vector<ON_3dPoint> hits = Crossings(plane, ON_3dPoint(0.3, 0.3, 101), ON_3dPoint(0.3, 0.3, -99));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_LT(hits[0].DistanceTo(ON_3dPoint(0.3, 0.3, 1)), 1e-12);
  // A segment that stops short, and one lying in the plane, meet nothing.
  EXPECT_TRUE(Crossings(plane, ON_3dPoint(0.3, 0.3, 101), ON_3dPoint(0.3, 0.3, 1.5)).empty());
  EXPECT_TRUE(Crossings(plane, ON_3dPoint(-5, 0, 1), ON_3dPoint(5, 0.1, 1)).empty());
  // On the shared edge each triangle may report it; the point is the same.
  for (const ON_3dPoint& p : Crossings(plane, ON_3dPoint(2, -2, 5), ON_3dPoint(2, -2, -5)))
    EXPECT_LT(p.DistanceTo(ON_3dPoint(2, -2, 1)), 1e-12);

  ON_3dPoint q;
  double d = 0;
  EXPECT_GE(plane.GetClosestPoint(ON_3dPoint(0.2, 0.2, 5), &q, &d), 0);
  EXPECT_LT(q.DistanceTo(ON_3dPoint(0.2, 0.2, 1)), 1e-12);
  EXPECT_NEAR(d, 4, 1e-12);

  const ON_Mesh square = PlaneMesh(0, 1, 1);
  EXPECT_LT(square.AreaCentroid().DistanceTo(ON_3dPoint(0.5, 0.5, 1)), 1e-12);
  EXPECT_FALSE(ON_Mesh().AreaCentroid().IsValid());
  ON_3dPoint none;
  EXPECT_EQ(ON_Mesh().GetClosestPoint(ON_3dPoint(0, 0, 0), &none), -1);
}

TEST(MeshTree, AgreesWithAScanAndFollowsEdits) {
  ON_Mesh sphere = SphereMesh(10, 50, 50);
  ASSERT_GT(sphere.FaceCount(), 4800);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-15, 15);
  for (int k = 0; k < 1000; k++) {
    const ON_3dPoint p(u(rng), u(rng), u(rng));
    ON_3dPoint q;
    ASSERT_GE(sphere.GetClosestPoint(p, &q), 0);
    const ON_3dPoint s = ScanClosest(sphere, p);
    ASSERT_NEAR(q.DistanceTo(p), s.DistanceTo(p), 1e-9) << gfx::Str(p);
  }
  // Moved through the mesh's own calls or edited directly and told so: the
  // answers follow; a copy has a tree of its own.
  ON_Mesh copy = sphere;
  sphere.Transform(ON_Xform::TranslationTransformation(ON_3dVector(100, 0, 0)));
  ON_3dPoint q;
  sphere.GetClosestPoint(ON_3dPoint(200, 0, 0), &q);
  EXPECT_NEAR(q.x, 110, 1e-9);
  copy.GetClosestPoint(ON_3dPoint(200, 0, 0), &q);
  EXPECT_NEAR(q.x, 10, 1e-9);
  for (ON_3dPoint& v : copy.m_V) v.z += 50;
  copy.DestroyTree();
  copy.GetClosestPoint(ON_3dPoint(0, 0, 100), &q);
  EXPECT_NEAR(q.z, 60, 1e-9);
}

TEST(MeshTree, FindsPointsOnAMeshFarFromTheOrigin) {
  // Coordinates near 2e4 are far from single precision (spacing 2e-3 there),
  // so a search box rounded inwards would miss triangles touching its sides.
  // Every vertex is on the mesh (distance 0), and points 1e-6 off a vertex,
  // along the radius either way, are as near as a look at every triangle
  // finds them.
  const ON_3dPoint c(12345.678, -23456.789, 3456.123);
  const ON_Mesh sphere = SphereMesh(10, 30, 40, c);
  for (int i = 0; i < sphere.VertexCount(); i++) {
    const ON_3dPoint v = sphere.m_V[i];
    ON_3dPoint q;
    double d = -1;
    ASSERT_GE(sphere.GetClosestPoint(v, &q, &d), 0);
    ASSERT_EQ(d, 0.0) << i;
    ON_3dVector out = v - c;
    out.Unitize();
    for (const double off : {1e-6, -1e-6}) {
      const ON_3dPoint p = v + off * out;
      ASSERT_GE(sphere.GetClosestPoint(p, &q, &d), 0);
      ASSERT_NEAR(d, ScanClosest(sphere, p).DistanceTo(p), 1e-10) << i << " " << off;
    }
  }
}

// ------------------------------------------------------------ commands

class MeshAttachTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    gfx::AddSurface(Doc(), "P4", gfx::P4());
    gfx::AddNamed(Doc(), "MPLANE1", PlaneMesh(-100, 100, 1));
  }
  bool Has(const std::string& text) const { return Output().find(text) != std::string::npos; }
};

TEST_F(MeshAttachTest, MembersLayAFlatSurfaceOntoAPlaneMesh) {
  // Each member on its own copy of P4, named after it.
  for (const char* command : {"Zipepir", "Fithor", "Brigrougrol", "Doubrasiar", "Shureirk"}) {
    SCOPED_TRACE(command);
    Host().ClearOutput();
    gfx::AddSurface(Doc(), command, gfx::P4());
    const ON_UUID id = Named(command)->Id();
    ASSERT_EQ(Run({"SelNone", std::string("PointsOn ") + command, command, AllCvs(command), "Enter", "pick MPLANE1"}),
              0)
        << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_TRUE(Has(Report(0, "1.000000") + Report(1, "0.000000"))) << Output();
    EXPECT_EQ(jtest::CountOf(Output(), "Calculating..."), 2);
    ASSERT_TRUE(Named(command));
    EXPECT_EQ(Named(command)->Id(), id);
    ExpectAllAt(Named(command), 1);
    ASSERT_EQ(Run({"Undo"}), 0) << Output();
    ExpectAllAt(Named(command), 0);
  }
}

TEST_F(MeshAttachTest, ASurfaceAlreadyOnTheMeshStays) {
  ON_NurbsSurface up = gfx::P4();
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) up.SetCV(i, j, ON_3dPoint(i, j, 1));
  gfx::AddSurface(Doc(), "UP", up);
  const CRhinoObject* before = Named("UP");
  // Shureirk ends with nothing, the others with failure.
  for (const char* command : {"Zipepir => failure", "Fithor => failure", "Shureirk => nothing"}) {
    SCOPED_TRACE(command);
    Host().ClearOutput();
    ASSERT_EQ(Run({"SelNone", "PointsOn UP", command, AllCvs("UP"), "Enter", "pick MPLANE1"}), 0) << Output();
    EXPECT_EQ(jtest::CountOf(Output(), "Calculating..."), 1) << Output();
    EXPECT_EQ(Named("UP"), before);
  }
}

TEST_F(MeshAttachTest, AZipepirTurnOnADomeMovesEachPointByItsFootsMeshOffset) {
  // The inner control points of DOME pulled towards a ball mesh of radius 10
  // about (2, 2, 14). Escape before turn 2 keeps the candidate turn 0 built
  // (turn 1 measured and accepted it), so each control point G ends at
  // G + M - B: B the dome's point nearest G by the engine's own search, M
  // the mesh point nearest B found by looking at every triangle. The edge
  // control points stay.
  gfx::AddSurface(Doc(), "DOME", afx::Dome());
  const ON_Mesh ball = SphereMesh(10, 24, 32, ON_3dPoint(2, 2, 14));
  gfx::AddNamed(Doc(), "MBALL", ball);
  auto arm = EscapeAtPoll(3);
  ASSERT_EQ(Run({"EscapeAtPoll", "PointsOn DOME", "Zipepir", afx::InnerCvs("DOME", 5), "Enter", "pick MBALL"}), 0)
      << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "Calculating..."), 2) << Output();
  EXPECT_TRUE(Has("Command was canceled. \n")) << Output();
  afx::ExpectDomeTurn(Named("DOME"), [&](const ON_3dPoint&, const ON_3dPoint& B, const ON_3dVector&) {
    return ScanClosest(ball, B) - B;
  });
}

// Seen: the ring of size 13 scaled by 1.02 about the origin and attached
// back onto the ring (its STL, or its face for Stiazox) with all 243 points
// picked grew worse at turn 1 (0.206 to 0.510; Stiazox 1.381, Brigrougrol
// 0.665), "Last revolution was canceled.", and stayed as it was: each seam
// point was moved with its twin and then again by the twin's own move. A
// seam and its twin now move once, together: the ring attaches in five
// turns.
TEST_F(MeshAttachTest, ARingStoredWithItsSeamTwiceAttachesBackOntoItself) {
  ASSERT_NE(OpenNamed("round-section-ring-of-size-13.jcd", "RING13"), nullptr);
  ON_NurbsSurface ring;
  ASSERT_TRUE(ON_Brep::Cast(Named("RING13")->Geometry())->Face(0)->GetNurbForm(ring));
  const std::string stl = PublicDir() + "/ring.stl";
  const std::vector<CRhinoObject*> before = Live();
  ASSERT_EQ(Run({"SelNone", "Select RING13", "Export " + stl + " selected", "SelNone", "Import " + stl}), 0)
      << Output();
  for (CRhinoObject* o : Live())
    if (std::find(before.begin(), before.end(), o) == before.end()) {
      CRhinoObjectAttributes a = o->Attributes();
      a.m_name = "RINGSTL";
      ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(o), a));
    }
  ASSERT_NE(Named("RINGSTL"), nullptr);
  const ON_MeshTreeNode* tree = ON_Mesh::Cast(Named("RINGSTL")->Geometry())->MeshTree(true);
  ASSERT_NE(tree, nullptr);
  const int U = ring.CVCount(0), V = ring.CVCount(1);
  for (const char* command : {"Zipepir", "Brigrougrol", "Stiazox"}) {
    SCOPED_TRACE(command);
    Host().ClearOutput();
    ASSERT_NE(ImportNamed("round-section-ring-scaled-1.02.brep", command), nullptr);
    std::string pick = "pick";
    for (int i = 0; i < U; i++)
      for (int j = 0; j < V; j++) pick += " " + std::string(command) + "/cv:" + std::to_string(i) + "," + std::to_string(j);
    const bool mesh = std::string(command) != "Stiazox";
    const std::string reference = mesh ? "pick RINGSTL" : "pick RING13";
    ASSERT_EQ(Run({"SelNone", std::string("PointsOn ") + command, command, pick, "Enter", reference}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_FALSE(Has("Last revolution was canceled.")) << Output();
    ON_NurbsSurface attached;
    ASSERT_TRUE(ON_Brep::Cast(Named(command)->Geometry())->Face(0)->GetNurbForm(attached));
    ASSERT_EQ(attached.CVCount(0), U);
    ASSERT_EQ(attached.CVCount(1), V);
    // Every point of the attached ring near what it was attached to (the
    // STL or the face): a grid of four samples a span each way.
    const ON_Interval du = attached.Domain(0), dv = attached.Domain(1);
    const int nu = 4 * (U - 3), nv = 4 * (V - 1);
    double worst = 0.0;
    for (int a = 0; a <= nu; a++)
      for (int b = 0; b <= nv; b++) {
        const ON_3dPoint P = attached.PointAt(du.ParameterAt((double)a / nu), dv.ParameterAt((double)b / nv));
        ON_3dPoint near;
        if (mesh) {
          ASSERT_GE(tree->GetClosestPoint(P, &near), 0);
        } else {
          double s = 0.0, t = 0.0;
          ASSERT_TRUE(ring.GetClosestPoint(P, &s, &t));
          near = ring.PointAt(s, t);
        }
        worst = std::max(worst, P.DistanceTo(near));
      }
    // The turns stop within 0.01 at the control points' own surface points;
    // between them a mesh member's surface sags off the STL's flat facets
    // a little more.
    EXPECT_LT(worst, mesh ? 0.015 : 0.013) << Output();
    for (int j = 0; j < V; j++)  // still closed at its seam
      EXPECT_LT(ControlPoint(Named(command), 0, j).DistanceTo(ControlPoint(Named(command), U - 1, j)), 1e-12) << j;
  }
}

// Seen: the D-section ring of size 13 scaled by 1.03 and attached back with
// every point picked: Stiazox, Toupouplirk, Brigrougrol and Tiazouklil
// ended in 7 turns at "0.005" with success while the ring's corners stayed
// 0.303 off: the normal line of each corner grip runs past the reference's
// edge, the grip was skipped and the turn's figure left it out. A grip whose
// line meets nothing now goes to the reference's nearest point, and its
// move counts.
class DRingAttachTest : public MeshAttachTest {
 protected:
  // The scaled ring imported once per command, every point picked, attached
  // back onto the ring (its face, or its STL for the mesh members); the
  // corners checked.
  void AttachBack(std::initializer_list<const char*> commands) {
    ASSERT_NE(OpenNamed("d-section-ring-of-size-13.jcd", "DRING"), nullptr);
    ON_NurbsSurface ring;
    ASSERT_TRUE(ON_Brep::Cast(Named("DRING")->Geometry())->Face(0)->GetNurbForm(ring));
    const std::string stl = PublicDir() + "/dring.stl";
    const std::vector<CRhinoObject*> before = Live();
    ASSERT_EQ(Run({"SelNone", "Select DRING", "Export " + stl + " selected", "SelNone", "Import " + stl}), 0)
        << Output();
    for (CRhinoObject* o : Live())
      if (std::find(before.begin(), before.end(), o) == before.end()) {
        CRhinoObjectAttributes a = o->Attributes();
        a.m_name = "DRINGSTL";
        ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(o), a));
      }
    ASSERT_NE(Named("DRINGSTL"), nullptr);
    const ON_MeshTreeNode* tree = ON_Mesh::Cast(Named("DRINGSTL")->Geometry())->MeshTree(true);
    ASSERT_NE(tree, nullptr);
    const int U = ring.CVCount(0), V = ring.CVCount(1);
    for (const char* command : commands) {
      SCOPED_TRACE(command);
      Host().ClearOutput();
      ASSERT_NE(ImportNamed("d-section-ring-of-size-13-scaled-1.03.brep", command), nullptr);
      std::string pick = "pick";
      for (int i = 0; i < U; i++)
        for (int j = 0; j < V; j++) pick += " " + std::string(command) + "/cv:" + std::to_string(i) + "," + std::to_string(j);
      const bool mesh = std::string(command).find("iazox") == std::string::npos &&
                        std::string(command) != "Toupouplirk";
      ASSERT_EQ(Run({"SelNone", std::string("PointsOn ") + command, command, pick, "Enter",
                     mesh ? "pick DRINGSTL" : "pick DRING"}),
                0)
          << Output();
      EXPECT_EQ(LastResult(), CRhinoCommand::success);
      EXPECT_FALSE(Has("Last revolution was canceled.")) << Output();
      EXPECT_FALSE(Has("stayed where they were")) << Output();  // every corner found the reference
      ON_NurbsSurface attached;
      ASSERT_TRUE(ON_Brep::Cast(Named(command)->Geometry())->Face(0)->GetNurbForm(attached));
      ASSERT_EQ(attached.CVCount(0), U);
      ASSERT_EQ(attached.CVCount(1), V);
      // The corners: the control points of the two double knots of the
      // section lie on the surface, and so does the crease through them;
      // along it, sixteen samples a span, every point near the ring's face
      // (or its STL).
      const ON_Interval du = attached.Domain(0);
      const int nu = 16 * (U - 3);
      int corners = 0;
      for (int c = 1; c + 1 < V; c++) {
        const ON_Interval dv = attached.Domain(1);
        if (attached.m_knot[1][c - 1] != attached.m_knot[1][c] ||
            attached.m_knot[1][c] <= dv.Min() || attached.m_knot[1][c] >= dv.Max())
          continue;
        corners++;
        const double v = attached.m_knot[1][c];
        double worst = 0.0;
        for (int a = 0; a <= nu; a++) {
          const ON_3dPoint P = attached.PointAt(du.ParameterAt((double)a / nu), v);
          ON_3dPoint near;
          if (mesh) {
            ASSERT_GE(tree->GetClosestPoint(P, &near), 0);
          } else {
            double s = 0.0, t = 0.0;
            ASSERT_TRUE(ring.GetClosestPoint(P, &s, &t));
            near = ring.PointAt(s, t);
          }
          worst = std::max(worst, P.DistanceTo(near));
        }
        EXPECT_LT(worst, 0.013) << "corner row " << c << Output();
      }
      EXPECT_EQ(corners, 2);
      for (int j = 0; j < V; j++)  // still closed at its seam
        EXPECT_LT(ControlPoint(Named(command), 0, j).DistanceTo(ControlPoint(Named(command), U - 1, j)), 1e-12) << j;
    }
  }
};

TEST_F(DRingAttachTest, TheCornersAttachBackWithTheRestOntoTheFaceAtTheGripsParameters) { AttachBack({"Stiazox"}); }

TEST_F(DRingAttachTest, TheCornersAttachBackWithTheRestOntoTheFaceFromTheNearestPoints) {
  AttachBack({"Toupouplirk"});
}

TEST_F(DRingAttachTest, TheCornersAttachBackWithTheRestOntoTheMesh) {
  AttachBack({"Brigrougrol", "Tiazouklil", "Zipepir"});
}

TEST_F(MeshAttachTest, TiazouklilMovesTheRatioOfTheWay) {
  ASSERT_EQ(Run({"PointsOn P4", "Tiazouklil", "DistanceRatio", "0.5", AllCvs("P4"), "Enter", "pick MPLANE1"}), 0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const char* rs[] = {"1.000000", "0.500000", "0.250000", "0.125000", "0.062500", "0.031250", "0.015625", "0.007812"};
  std::string expected;
  for (int j = 0; j < 8; j++) expected += Report(j, rs[j], false);
  EXPECT_TRUE(Has(expected)) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "Calculating..."), 8);
  ExpectAllAt(Named("P4"), 0.9921875);

  // Ratio 0 (set at the mesh prompt): nothing moves, the turns stop at the
  // limit with the shape unchanged.
  Host().ClearOutput();
  gfx::AddSurface(Doc(), "P4B", gfx::P4());
  ASSERT_EQ(Run({"SelNone", "PointsOn P4B", "Tiazouklil", AllCvs("P4B"), "Enter", "DistanceRatio", "0",
                 "pick MPLANE1"}),
            0)
      << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "deviation 1.000000\n"), 100) << Output();
  EXPECT_TRUE(Has(Report(99, "1.000000", false) + "Stopped after 100 turns.\n"));
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  ExpectAllAt(Named("P4B"), 0);
}

TEST_F(MeshAttachTest, TiazouklilSkipsAGripWithNoLineDirection) {
  // Degree 2 x 1; the middle row one unit behind its surface point, where
  // the normal is +z: the blend of offset and normal is the zero vector.
  ON_NurbsSurface s(3, false, 3, 2, 3, 2);
  s.m_knot[0] = {0, 0, 1, 1};
  s.m_knot[1] = {0, 1};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 2; j++) s.SetCV(i, j, ON_3dPoint(i, j, i == 1 ? -2 : 0));
  gfx::AddSurface(Doc(), "BENT", s);
  ASSERT_EQ(Run({"PointsOn BENT", "Tiazouklil", "pick BENT/cv:0,0 BENT/cv:1,0 BENT/cv:1,1 BENT/cv:0,1", "Enter",
                 "pick MPLANE1", "key Esc"}),
            0)
      << Output();
  ASSERT_EQ(Run({"SelNone", "Tiazouklil", "pick BENT/cv:0,0 BENT/cv:1,0 BENT/cv:1,1 BENT/cv:0,1", "Enter",
                 "pick MPLANE1"}),
            0)
      << Output();
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 2; j++) EXPECT_TRUE(ControlPoint(Named("BENT"), i, j).IsValid()) << i << "," << j;
}

TEST_F(MeshAttachTest, SaliaxLooksOutwardOnlyAndReselectsTheGrips) {
  const CRhinoObject* before = Named("P4");
  ASSERT_EQ(Run({"PointsOn P4", "Saliax => failure", AllCvs("P4"), "Enter", "pick MPLANE1"}), 0) << Output();
  EXPECT_TRUE(Has(Report(0, "0.000000"))) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "Calculating..."), 1);
  EXPECT_EQ(Named("P4"), before);

  ASSERT_EQ(Run({"SelNone", "Saliax", AllCvs("P4"), "Enter", "Direction", "pick MPLANE1"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const CRhinoObject* after = Named("P4");
  ExpectAllAt(after, 1);
  ASSERT_TRUE(after->GripsOn());
  ON_SimpleArray<CRhinoGripObject*> grips;
  after->GetGrips(grips);
  ASSERT_EQ(grips.Count(), 16);
  for (CRhinoGripObject* g : grips) EXPECT_TRUE(g->IsSelected());
}

TEST_F(MeshAttachTest, ZeizundSkipsTheCentroidItselfAndStopsAtTheLimit) {
  // A 3 x 3 quadratic plane over the unit square, under a unit-square mesh
  // whose centroid lies above the middle control point.
  ON_NurbsSurface s(3, false, 3, 3, 3, 3);
  s.m_knot[0] = s.m_knot[1] = {0, 0, 1, 1};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) s.SetCV(i, j, ON_3dPoint(0.5 * i, 0.5 * j, 0));
  gfx::AddSurface(Doc(), "SQ", s);
  gfx::AddNamed(Doc(), "MSQ", PlaneMesh(0, 1, 1));
  ASSERT_EQ(Run({"PointsOn SQ", "Zeizund", "pick SQ/cv:1,1", "Enter", "pick MSQ"}), 0) << Output();
  // The distance to the mesh counts although nothing can move.
  EXPECT_EQ(jtest::CountOf(Output(), "deviation 1.000000"), 100) << Output();
  EXPECT_TRUE(Has("Stopped after 100 turns.\n"));
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) EXPECT_EQ(ControlPoint(Named("SQ"), i, j).z, 0.0);
}

TEST_F(MeshAttachTest, EscapeAtTheSecondPollKeepsTheSurface) {
  const CRhinoObject* before = Named("P4");
  for (const char* command : {"Fithor", "Tiazouklil", "Doubrasiar", "Saliax"}) {
    SCOPED_TRACE(command);
    Host().ClearOutput();
    auto arm = EscapeAtPoll(2);
    std::vector<std::string> lines = {"SelNone", "PointsOn P4", "EscapeAtPoll", command, AllCvs("P4"), "Enter"};
    if (std::string(command) == "Saliax") lines.push_back("Direction");  // upwards, where the mesh is
    lines.push_back("pick MPLANE1");
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_TRUE(Has("Command was canceled. \n")) << Output();
    EXPECT_EQ(jtest::CountOf(Output(), "Calculating..."), 1);
    EXPECT_EQ(Named("P4"), before);
    ExpectAllAt(before, 0);
  }
}

TEST_F(MeshAttachTest, RefusedPicksAndTexts) {
  // No grip picked, or no mesh: failure, nothing changed.
  ASSERT_EQ(Run({"Zipepir => failure", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"PointsOn P4", "Fithor => failure", "pick P4/cv:0,0", "Enter", "Esc"}), 0) << Output();
  EXPECT_EQ(ControlPoint(Named("P4"), 0, 0).z, 0.0);
  // Help at the grip prompt, except in Shureirk, which takes no typed text.
  ASSERT_EQ(Run({"SelNone", "Fithor => failure", "h", "Esc", "Shureirk => failure", "h", "Esc"}), 0) << Output();
  const auto& launched = Host().Launcher().m_launched;
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_NE(launched[0].find("#Fithor_command"), std::string::npos);

  Host().ClearOutput();
  ASSERT_EQ(Run({"Language 1041", "SelNone", "Shureirk", AllCvs("P4"), "Enter", "pick MPLANE1"}), 0) << Output();
  EXPECT_TRUE(Has("メッシュにアタッチさせる部分のコントロールポイントを選択\n") ||
              Has("メッシュにアタッチさせる部分のコントロールポイントを選択"));
  EXPECT_TRUE(Has("リファレンスとなるメッシュオブジェクトを選択"));
  EXPECT_TRUE(Has("計算しています。0ターン。現在の最大誤差1.000000 途中ｷｬﾝｾﾙは、Escape Key\n")) << Output();
}

}  // namespace
