// Mesh sections and offsets, curve splits, network surfaces, and the two
// commands that build surfaces at an offset from a mesh.
#include <cmath>
#include <memory>
#include <string>

#include "attach_fixtures.h"
#include "grip_fixtures.h"
#include "support.h"

namespace {

using jtest::HostTest;

using afx::SphereMesh;

// The cut of a mesh by a plane, joined.
int LoopsOf(const ON_Mesh& m, const ON_3dPoint& P, const ON_3dVector& N, bool* closed = nullptr) {
  ON_PlaneEquation e;
  EXPECT_TRUE(e.Create(P, N));
  ON_SimpleArray<ON_Line> segments;
  m.IntersectPlane(e, segments);
  std::vector<std::unique_ptr<ON_LineCurve>> lines;
  ON_SimpleArray<const ON_Curve*> in;
  for (const ON_Line& s : segments) {
    EXPECT_GT(s.Length(), 0.0);
    lines.emplace_back(new ON_LineCurve(s.from, s.to));
    in.Append(lines.back().get());
  }
  ON_SimpleArray<ON_Curve*> out;
  const int n = ON_JoinCurves(in, out, 1e-9);
  if (closed) *closed = n == 1 && out[0]->IsClosed();
  for (ON_Curve* c : out) delete c;
  return n;
}

TEST(MeshSections, OffsetsAndCutsOfASphere) {
  const ON_Mesh sphere = SphereMesh(10, 50, 50);
  std::unique_ptr<ON_Mesh> inner(RhinoMeshOffset(&sphere, -0.5));
  ASSERT_TRUE(inner);
  for (const ON_3dPoint& v : inner->m_V) ASSERT_NEAR(ON_3dVector(v).Length(), 9.5, 1e-3);
  std::unique_ptr<ON_Mesh> outer(RhinoMeshOffset(&sphere, 0.5));
  for (const ON_3dPoint& v : outer->m_V) ASSERT_NEAR(ON_3dVector(v).Length(), 10.5, 1e-3);
  EXPECT_EQ(RhinoMeshOffset(&sphere, NAN), nullptr);

  // x = 0 passes through the poles only; z = 0 and y = 0 through rows of
  // vertices and along edges: each cut is one closed loop, no piece of
  // zero length, no edge twice.
  struct Cut {
    ON_3dVector normal;
    int segments;  // -1: not checked
  } cuts[] = {{{1, 0, 0}, -1}, {{0, 0, 1}, 50}, {{0, 1, 0}, 100}};
  for (const Cut& c : cuts) {
    bool closed = false;
    EXPECT_EQ(LoopsOf(sphere, ON_3dPoint(0, 0, 0), c.normal, &closed), 1);
    EXPECT_TRUE(closed);
    EXPECT_EQ(LoopsOf(*inner, ON_3dPoint(0, 0, 0), c.normal, &closed), 1);
    EXPECT_TRUE(closed);
    ON_PlaneEquation e;
    e.Create(ON_3dPoint(0, 0, 0), c.normal);
    ON_SimpleArray<ON_Line> segments;
    sphere.IntersectPlane(e, segments);
    if (c.segments > 0) { EXPECT_EQ(segments.Count(), c.segments); }
  }
  // A plane that misses: nothing.
  ON_PlaneEquation far;
  far.Create(ON_3dPoint(0, 0, 50), ON_3dVector(0, 0, 1));
  ON_SimpleArray<ON_Line> none;
  EXPECT_FALSE(sphere.IntersectPlane(far, none));
}

// Half meridians of x = 0 and y = 0 of the sphere of radius r about the
// origin, from the south to the north pole, appended to a network.
void AddHalfMeridians(double r, std::vector<std::unique_ptr<ON_Curve>>& owned, ON_SimpleArray<const ON_Curve*>& net) {
  for (int k = 0; k < 4; k++) {
    const double th = k * ON_PI / 2;
    ON_Arc arc(ON_3dPoint(0, 0, -r), ON_3dPoint(r * cos(th), r * sin(th), 0), ON_3dPoint(0, 0, r));
    owned.emplace_back(new ON_ArcCurve(arc));
    net.Append(owned.back().get());
  }
}

TEST(MeshSections, CurveSplitAndNetworkSurface) {
  const double r = 9.5;
  // Half meridians of x = 0 and y = 0 from the south to the north pole, and
  // the equator.
  std::vector<std::unique_ptr<ON_Curve>> owned;
  ON_SimpleArray<const ON_Curve*> net;
  AddHalfMeridians(r, owned, net);
  owned.emplace_back(new ON_ArcCurve(ON_Circle(ON_Plane::World_xy, r)));
  net.Append(owned.back().get());
  ON_NurbsSurface s;
  ASSERT_EQ(RhinoNetworkSurface(net, 0, s, 0.001, 0.01, 0), 0);
  ASSERT_TRUE(s.IsValid());
  const ON_Interval u = s.Domain(0), v = s.Domain(1);
  for (int i = 0; i < 10; i++)
    for (int j = 0; j < 10; j++) {
      const ON_3dPoint p = s.PointAt(u.ParameterAt((i + 0.5) / 10), v.ParameterAt((j + 0.5) / 10));
      EXPECT_NEAR(ON_3dVector(p).Length(), r, 0.2) << gfx::Str(p);
    }
  ON_SimpleArray<const ON_Curve*> empty;
  EXPECT_EQ(RhinoNetworkSurface(empty, 0, s, 0.001, 0.01, 0), 1);
  ON_SimpleArray<const ON_Curve*> rings;
  rings.Append(net[4]);
  EXPECT_EQ(RhinoNetworkSurface(rings, 0, s, 0.001, 0.01, 0), 1);

  // The equator split by a square across y = 0: two halves; an open arc
  // crossing it once: two pieces; a square it misses: none.
  ON_PlaneSurface square(ON_Plane(ON_3dPoint(0, 0, 0), ON_3dVector(0, 1, 0)), ON_Interval(-50, 50),
                         ON_Interval(-50, 50));
  std::unique_ptr<ON_Brep> splitter(square.BrepForm());
  ON_SimpleArray<ON_Curve*> pieces;
  ASSERT_TRUE(RhinoCurveSplit(net[4], splitter.get(), 0.001, 0.01, pieces));
  ASSERT_EQ(pieces.Count(), 2);
  for (ON_Curve* c : pieces) {
    double length = 0;
    c->GetLength(&length);
    EXPECT_NEAR(length, ON_PI * r, 1e-6);
    delete c;
  }
  pieces.Empty();
  ON_PlaneSurface far(ON_Plane(ON_3dPoint(0, 20, 0), ON_3dVector(0, 1, 0)), ON_Interval(-50, 50),
                      ON_Interval(-50, 50));
  std::unique_ptr<ON_Brep> away(far.BrepForm());
  EXPECT_FALSE(RhinoCurveSplit(net[4], away.get(), 0.001, 0.01, pieces));
  EXPECT_EQ(pieces.Count(), 0);
}

// Seen: a rebuilt profile whose ends missed by about 7e-8 was sorted as an
// extra meridian, and the offset surface fell between radius 0.31 and 10.93
// of the target 9.5 with success reported. Ends within the edge tolerance
// make a closed curve: a profile.
TEST(MeshSections, AProfileClosedWithinTheEdgeToleranceIsNoMeridian) {
  const double r = 9.5;
  std::vector<std::unique_ptr<ON_Curve>> owned;
  ON_SimpleArray<const ON_Curve*> net;
  AddHalfMeridians(r, owned, net);
  // The equator at 0.3 above the middle, its last point 7e-8 off its first.
  auto* profile = new ON_NurbsCurve();
  ON_Circle(ON_Plane(ON_3dPoint(0, 0, 0.3), ON_3dVector(0, 0, 1)), std::sqrt(r * r - 0.09)).GetNurbForm(*profile);
  ON_3dPoint last;
  profile->GetCV(profile->CVCount() - 1, last);
  profile->SetCV(profile->CVCount() - 1, last + ON_3dVector(0, 7e-8, 0));
  ASSERT_FALSE(profile->IsClosed());
  owned.emplace_back(profile);
  net.Append(profile);
  ON_NurbsSurface s;
  ASSERT_EQ(RhinoNetworkSurface(net, 0, s, 0.001, 0.01, 0), 0);
  const ON_Interval u = s.Domain(0), v = s.Domain(1);
  for (int i = 0; i < 10; i++)
    for (int j = 0; j < 10; j++) {
      const ON_3dPoint p = s.PointAt(u.ParameterAt((i + 0.5) / 10), v.ParameterAt((j + 0.5) / 10));
      EXPECT_NEAR(ON_3dVector(p).Length(), r, 0.2) << gfx::Str(p);
    }
}

// ------------------------------------------------------------ commands

class MeshOffsetTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    gfx::AddNamed(Doc(), "MSPHERE", SphereMesh(10, 50, 50));
  }
  bool Has(const std::string& text) const { return Output().find(text) != std::string::npos; }
  // The largest distance from the sphere of the radius about the origin of
  // the surface points at the face's control points' (Greville) parameters.
  static double WorstOffSphere(const ON_Brep& b, double radius) {
    ON_NurbsSurface ns;
    EXPECT_TRUE(b.Face(0)->GetNurbForm(ns));
    auto greville = [&](int dir, int k) {
      double sum = 0;
      for (int i = 0; i < ns.Degree(dir); i++) sum += ns.Knot(dir, k + i);
      return sum / ns.Degree(dir);
    };
    double worst = 0;
    for (int i = 0; i < ns.CVCount(0); i++)
      for (int j = 0; j < ns.CVCount(1); j++) {
        const ON_3dPoint p = ns.PointAt(greville(0, i), greville(1, j));
        worst = std::max(worst, std::fabs(ON_3dVector(p).Length() - radius));
      }
    return worst;
  }
  // The document's objects of a type, hidden ones too.
  std::vector<const CRhinoObject*> Objects(ON::object_type type) {
    std::vector<const CRhinoObject*> out;
    CRhinoObjectIterator it(Doc(), CRhinoObjectIterator::object_state(CRhinoObjectIterator::normal_or_locked_objects |
                                                                      CRhinoObjectIterator::hidden_objects));
    for (const CRhinoObject* o = it.First(); o; o = it.Next())
      if (o->ObjectType() == type) out.push_back(o);
    return out;
  }
};

TEST_F(MeshOffsetTest, GreleifounBuildsOneSurfaceAtTheOffset) {
  ASSERT_EQ(Run({"Greleifoun", "pick MSPHERE", "UPointCount", "20", "VPointCount", "20", "Show_curves", "Enter",
                 "0.5"}),
            0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  // The offset prompt offers 0.01 of the box's largest extent.
  EXPECT_TRUE(Has("Offset distance <0.2>")) << Output();
  const auto meshes = Objects(ON::mesh_object);
  ASSERT_EQ(meshes.size(), 2u);
  const CRhinoObject* hidden = meshes[0]->IsHidden() ? meshes[0] : meshes[1];
  ASSERT_TRUE(hidden->IsHidden());
  for (const ON_3dPoint& v : ON_Mesh::Cast(hidden->Geometry())->m_V)
    ASSERT_NEAR(ON_3dVector(v).Length(), 9.5, 1e-3);
  EXPECT_EQ(Objects(ON::curve_object).size(), 5u);
  const auto surfaces = Objects(ON::brep_object);
  ASSERT_EQ(surfaces.size(), 1u);
  const ON_Brep* b = ON_Brep::Cast(surfaces[0]->Geometry());
  ON_NurbsSurface ns;
  ASSERT_TRUE(b->Face(0)->GetNurbForm(ns));
  EXPECT_EQ(ns.CVCount(0), 20);
  EXPECT_EQ(ns.CVCount(1), 20);
  EXPECT_EQ(ns.Degree(0), 3);
  EXPECT_EQ(ns.Degree(1), 3);
  // The surface points at the control points' parameters lie on the
  // offset sphere.
  double worst = 0;
  for (int i = 0; i < 20; i++)
    for (int j = 0; j < 20; j++) {
      auto greville = [&](int dir, int k) {
        return (ns.Knot(dir, k) + ns.Knot(dir, k + 1) + ns.Knot(dir, k + 2)) / 3.0;
      };
      const ON_3dPoint p = ns.PointAt(greville(0, i), greville(1, j));
      worst = std::max(worst, std::fabs(ON_3dVector(p).Length() - 9.5));
    }
  EXPECT_LT(worst, 0.05);
  EXPECT_FALSE(surfaces[0]->GripsOn());
  EXPECT_TRUE(Has("calculating.....0turn. Maximum deviation")) << Output();
}

TEST_F(MeshOffsetTest, OtherGripsOnDoNotStopTheBuilder) {
  gfx::AddSurface(Doc(), "P4", gfx::P4());
  ASSERT_EQ(Run({"PointsOn P4", "Greleifoun", "pick MSPHERE", "UPointCount", "12", "VPointCount", "12", "Enter",
                 "0.5"}),
            0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_FALSE(Has("Error!!!")) << Output();
  EXPECT_EQ(Objects(ON::brep_object).size(), 2u);
  EXPECT_TRUE(Has("calculating.....0turn.")) << Output();
}

TEST_F(MeshOffsetTest, RounabeixBuildsTwoAndRefusesANonNumber) {
  // Offset 0.3 and thickness 0.5, neither the default (0.2 and 0.4): the
  // surfaces lie inside the sphere of radius 10, at 10 - 0.3 = 9.7 and
  // 10 - 0.3 - 0.5 = 9.2.
  ASSERT_EQ(Run({"Rounabeix", "pick MSPHERE", "UPointCount", "12", "VPointCount", "12", "Enter", "0.3", "0.5"}), 0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const auto surfaces = Objects(ON::brep_object);
  ASSERT_EQ(surfaces.size(), 2u);
  EXPECT_LT(WorstOffSphere(*ON_Brep::Cast(surfaces[0]->Geometry()), 9.7), 0.03);
  EXPECT_LT(WorstOffSphere(*ON_Brep::Cast(surfaces[1]->Geometry()), 9.2), 0.03);
  // The picked mesh and the two hidden offset meshes the surfaces attach to.
  EXPECT_EQ(Objects(ON::mesh_object).size(), 3u);

  // A word at the thickness prompt is refused and asked again; Escape there
  // ends the command; nothing is added.
  Host().ClearOutput();
  ASSERT_EQ(Run({"Rounabeix => failure", "pick MSPHERE", "Enter", "0.3", "thick", "Esc"}), 0) << Output();
  EXPECT_NE(Output().find("Unknown option or answer \"thick\"."), std::string::npos) << Output();
  EXPECT_EQ(Objects(ON::brep_object).size(), 2u);
  EXPECT_EQ(Objects(ON::mesh_object).size(), 3u);
}

// Seen: a sphere of radius 4 meshed finely (deflection 0.0005, 80,118
// triangles, binary STL written by the engine) and read back gave "Error!!!
// Plural number of curves." and "Error!!! fail to split curve." at every
// offset, with only the hidden offset mesh added and success: the section's
// segments were joined at 1e-9, finer than the mesh's own points. The fine
// scan and a coarse one (0.01) give the surface at the offset, 4 - d from
// the centre.
TEST_F(MeshOffsetTest, GreleifounBuildsTheOffsetOfAFineScanAsOfACoarseOne) {
  const struct {
    double deflection, offset;
  } cases[] = {{0.01, 0.5}, {0.0005, 0.5}, {0.0005, 0.1}, {0.0005, 0.3}, {0.0005, 1}, {0.0005, -0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.deflection) + " " + std::to_string(c.offset));
    TearDown();
    SetUp();
    // The scan: the sphere meshed by the engine, written as STL and read back.
    std::unique_ptr<ON_Mesh> mesh;
    {
      CRhinoObject* ball = AddSphere("BALL", ON_3dPoint(0, 0, 0), 4);
      ASSERT_NE(ball, nullptr);
      mesh.reset(ON_Brep::Cast(ball->Geometry())->CreateMesh(c.deflection));
      ASSERT_TRUE(mesh);
      Doc().DeleteObject(CRhinoObjRef(ball));
    }
    gfx::AddNamed(Doc(), "MESH", *mesh);
    const std::string file = PublicDir() + "/scan.stl";
    ASSERT_EQ(Run({"SelNone", "Select MESH", ("Export " + file + " selected").c_str()}), 0) << Output();
    const int before = (int)Objects(ON::mesh_object).size();
    ASSERT_EQ(Run({("Import " + file).c_str()}), 0) << Output();
    const std::vector<const CRhinoObject*> meshes = Objects(ON::mesh_object);
    ASSERT_EQ((int)meshes.size(), before + 1);
    // Triangles of about sqrt(8 r deflection) a side over the sphere's 201
    // square units: 80,000 at 0.0005.
    if (c.deflection < 0.001) { EXPECT_GT(ON_Mesh::Cast(meshes.back()->Geometry())->FaceCount(), 60000); }
    Host().ClearOutput();
    const std::string pick = "pick #" + std::to_string(meshes.back()->RuntimeSerialNumber());
    const std::string offset = std::to_string(c.offset);
    ASSERT_EQ(Run({"SelNone", "Greleifoun", pick.c_str(), "UPointCount", "20", "VPointCount", "20", "Enter",
                   offset.c_str()}),
              0)
        << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_FALSE(Has("Error!!!")) << Output();
    const auto surfaces = Objects(ON::brep_object);
    ASSERT_EQ(surfaces.size(), 1u);
    EXPECT_LT(WorstOffSphere(*ON_Brep::Cast(surfaces[0]->Geometry()), 4 - c.offset), 0.03);
  }
}

TEST_F(MeshOffsetTest, AWallGivesNoSurfaceAndFails) {
  // An upright square across world Y: its offset's section across world X
  // runs beside the splitting plane and never crosses it.
  ON_Mesh flat;
  flat.SetVertex(0, ON_3dPoint(0, 0, 0));
  flat.SetVertex(1, ON_3dPoint(1, 0, 0));
  flat.SetVertex(2, ON_3dPoint(1, 0, 1));
  flat.SetVertex(3, ON_3dPoint(0, 0, 1));
  flat.SetTriangle(0, 0, 1, 2);
  flat.SetTriangle(1, 0, 2, 3);
  gfx::AddNamed(Doc(), "FLAT", flat);
  ASSERT_EQ(Run({"Greleifoun => failure", "pick FLAT", "Enter", "0.1"}), 0) << Output();
  EXPECT_TRUE(Has("Error!!! fail to split curve.\n")) << Output();
  EXPECT_TRUE(Has("Error!!! No surface was made at this offset.\n")) << Output();
  EXPECT_EQ(Objects(ON::brep_object).size(), 0u);
}

TEST_F(MeshOffsetTest, JapaneseTextsAndTheHelpKey) {
  ASSERT_EQ(Run({"Language 1041", "Rounabeix => failure", "h", "pick MSPHERE", "Esc", "1", "Esc"}), 0) << Output();
  EXPECT_TRUE(Has("メッシュを選択。コマンドヘルプは'H'キー。")) << Output();
  EXPECT_TRUE(Has("オプションを選択"));
  EXPECT_TRUE(Has("曲線リビルド時のコントロールポイント数=15"));
  EXPECT_TRUE(Has("オフセット距離を入力"));
  EXPECT_TRUE(Has("厚みを入力"));
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
  EXPECT_NE(Host().Launcher().m_launched[0].find("#Rounabeix_command"), std::string::npos);
  EXPECT_EQ(Objects(ON::brep_object).size(), 0u);
}

}  // namespace
