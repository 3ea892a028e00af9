// Grips of the layer: grip order and neighbours of every owner kind, moves
// and rebuilt objects, grips in the document (picks, selection, iterator,
// replace, files) and the host's grip commands.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "grip_fixtures.h"
#include "support.h"

namespace {

using gfx::GripAt;
using jtest::HostTest;
using jtest::TestCommand;

// Joins every (i,j) control point index the grip stands for, in the order GetCVIndices returns
// them. A periodic seam grip gives, for example, "(0,1)(4,1)".
std::string Pairs(const CRhinoGripObject* g) {
  ON_SimpleArray<ON_2dex> cvs;
  g->GetCVIndices(cvs);
  std::string s;
  for (const ON_2dex& cv : cvs) s += "(" + std::to_string(cv.i) + "," + std::to_string(cv.j) + ")";
  return s;
}

// Describes each neighbour by its first control point index only. The strings are sorted so the
// result does not depend on the order GetNeighborGrips uses. wrap is passed through to allow
// neighbours across a closed seam.
std::string NeighborPairs(const CRhinoGripObject* g, bool wrap) {
  ON_SimpleArray<CRhinoGripObject*> list;
  g->GetNeighborGrips(list, wrap);
  std::vector<std::string> firsts;
  for (CRhinoGripObject* n : list) {
    ON_SimpleArray<ON_2dex> cvs;
    n->GetCVIndices(cvs);
    firsts.push_back("(" + std::to_string(cvs[0].i) + "," + std::to_string(cvs[0].j) + ")");
  }
  // The sort compares strings, which matches numeric order for the one-digit indices used here.
  std::sort(firsts.begin(), firsts.end());
  std::string s;
  for (const std::string& f : firsts) s += f;
  return s;
}

// Unlike GripToolsTest, this fixture adds nothing in SetUp; each test adds the fixtures it needs.
class GripsTest : public HostTest {
 protected:
  // The surface is wrapped in a brep with gfx::BrepOf. EXPECT is used instead of ASSERT because
  // googletest allows ASSERT only in functions returning void, so a failure returns nullptr.
  CRhinoObject* AddSurface(const char* name, const ON_NurbsSurface& s) {
    std::unique_ptr<ON_Brep> b(gfx::BrepOf(s));
    EXPECT_TRUE(b) << name;
    return b ? AddNamed(name, *b) : nullptr;
  }
  // Turns grips on for the named object. An unknown name returns nullptr without any call.
  CRhinoObject* GripsOf(const char* name) {
    CRhinoObject* o = Named(name);
    if (o) o->EnableGrips(true);
    return o;
  }
};

// ------------------------------------------------------------ layout

TEST_F(GripsTest, GripCountsOfEveryOwnerKind) {
  AddSurface("P4", gfx::P4());
  AddSurface("PER", gfx::Per());
  AddSurface("CONE", gfx::Cone());
  AddNamed("C6", gfx::C6());
  AddNamed("M2", gfx::M2());
  std::unique_ptr<ON_Brep> box(gfx::Box());
  AddNamed("BOX", *box);
  AddNamed("CAGE", gfx::Cage());
  AddPoint("PT", ON_3dPoint(1, 2, 3));
  // Expected grip counts: P4 is 4 x 4, M2 has 4 vertices, BOX has 8 corners, CAGE is 2 x 2 x 3,
  // and a point has none.
  const struct {
    const char* name;
    int grips;
  } cases[] = {{"P4", 16}, {"PER", 12}, {"CONE", 16}, {"C6", 6}, {"M2", 4}, {"BOX", 8}, {"CAGE", 12}, {"PT", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRhinoObject* o = GripsOf(c.name);
    ASSERT_NE(o, nullptr);
    ON_SimpleArray<CRhinoGripObject*> grips;
    EXPECT_EQ(o->GetGrips(grips), c.grips);
    // GripsOn is true only for owners that actually have grips, so PT stays off.
    EXPECT_EQ(o->GripsOn(), c.grips > 0);
    for (int k = 0; k < grips.Count(); k++) {
      // A grip's index equals its position in GetGrips, and each grip reports the object it was
      // read from as its owner.
      EXPECT_EQ(grips[k]->GripIndex(), k);
      EXPECT_EQ(grips[k]->Owner(), o);
      EXPECT_EQ(grips[k]->ObjectType(), ON::grip_object);
    }
  }
}

TEST_F(GripsTest, PlainNetIsUMajorWithNeighboursAndGrevilleParameters) {
  CRhinoObject* p4 = AddSurface("P4", gfx::P4());
  p4->EnableGrips(true);
  std::vector<ON_2dex> first = gfx::FirstIndices(p4);
  ASSERT_EQ(first.size(), 16u);
  ON_SimpleArray<CRhinoGripObject*> grips;
  p4->GetGrips(grips);
  for (int k = 0; k < 16; k++) {
    // Grips are listed u-major. For example, k = 6 is (6 / 4, 6 % 4) = (1,2), which also lies at
    // (1,2,0).
    EXPECT_EQ(first[k], ON_2dex(k / 4, k % 4)) << k;
    EXPECT_EQ(grips[k]->Point().point, ON_3dPoint(k / 4, k % 4, 0)) << k;
    ON_SimpleArray<ON_2dex> cvs;
    // On an open net each grip stands for exactly one control point.
    EXPECT_EQ(grips[k]->GetCVIndices(cvs), 1);
  }
  // Corner, edge and inner grips.
  EXPECT_EQ(NeighborPairs(GripAt(p4, 0, 0), false), "(0,1)(1,0)");
  EXPECT_EQ(NeighborPairs(GripAt(p4, 0, 2), false), "(0,1)(0,3)(1,2)");
  EXPECT_EQ(NeighborPairs(GripAt(p4, 1, 2), false), "(0,2)(1,1)(1,3)(2,2)");
  // An open net has no seam: wrap adds nothing.
  EXPECT_EQ(NeighborPairs(GripAt(p4, 0, 0), true), "(0,1)(1,0)");
  double u = -1, v = -1;
  // For 4 cubic control points on [0,1], the Greville values are 0, 1/3, 2/3 and 1, so grip (1,2)
  // gives (1/3, 2/3).
  ASSERT_TRUE(GripAt(p4, 1, 2)->GetSurfaceParameters(u, v));
  EXPECT_NEAR(u, 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(v, 2.0 / 3.0, 1e-12);
}

TEST_F(GripsTest, PeriodicDirectionShowsDistinctPointsAndWrapsAcrossTheSeam) {
  CRhinoObject* per = AddSurface("PER", gfx::Per());
  per->EnableGrips(true);
  std::vector<ON_2dex> first = gfx::FirstIndices(per);
  ASSERT_EQ(first.size(), 12u);
  // Only 12 grips appear although u index 4 exists. Row 4 repeats row 0, so 4 distinct u rows
  // times 3 v columns make 12, and k maps to (k / 3, k % 3).
  for (int k = 0; k < 12; k++) EXPECT_EQ(first[k], ON_2dex(k / 3, k % 3)) << k;
  CRhinoGripObject* g = GripAt(per, 0, 1);
  ASSERT_NE(g, nullptr);
  // The seam grip stands for both copies, while grip (3,1) has only its own point.
  EXPECT_EQ(Pairs(g), "(0,1)(4,1)");
  EXPECT_EQ(Pairs(GripAt(per, 3, 1)), "(3,1)");
  EXPECT_EQ(NeighborPairs(g, false), "(0,0)(0,2)(1,1)");
  // With wrap, (0,1) also reaches (3,1) across the seam, and (3,1) reaches (0,1) back.
  EXPECT_EQ(NeighborPairs(g, true), "(0,0)(0,2)(1,1)(3,1)");
  EXPECT_EQ(NeighborPairs(GripAt(per, 3, 1), true), "(0,1)(2,1)(3,0)(3,2)");
  // Parameters stay inside the periodic domain.
  double u = -1, v = -1;
  ASSERT_TRUE(g->GetSurfaceParameters(u, v));
  EXPECT_GE(u, 0.0);
  EXPECT_LT(u, 4.0);
}

TEST_F(GripsTest, CollapsedColumnIsOnePoleGripListedFirst) {
  CRhinoObject* cone = AddSurface("CONE", gfx::Cone());
  cone->EnableGrips(true);
  ON_SimpleArray<CRhinoGripObject*> grips;
  ASSERT_EQ(cone->GetGrips(grips), 16);
  // Column j = 0 collapses to the apex (0,0,5). Its five control points become one pole grip at
  // position 0.
  EXPECT_EQ(Pairs(grips[0]), "(0,0)(1,0)(2,0)(3,0)(4,0)");
  EXPECT_EQ(grips[0]->Point().point, ON_3dPoint(0, 0, 5));
  EXPECT_EQ(NeighborPairs(grips[0], false), "(0,1)(1,1)(2,1)(3,1)(4,1)");
  // The others u-major after the pole; the pole neighbours them back.
  EXPECT_EQ(gfx::FirstIndices(cone)[1], ON_2dex(0, 1));
  EXPECT_EQ(gfx::FirstIndices(cone)[15], ON_2dex(4, 3));
  // The pole appears among the neighbours of (2,1) under its first index, (0,0).
  EXPECT_EQ(NeighborPairs(GripAt(cone, 2, 1), false), "(0,0)(1,1)(2,2)(3,1)");
}

TEST_F(GripsTest, ClampedClosedDirectionKeepsBothSeamRows) {
  // A closed degree-1 ring of 5 points (the last on the first): 5 grips,
  // the seam neighbours reached only with wrap.
  ON_NurbsCurve ring(3, false, 2, 5);
  ring.m_knot = {0, 1, 2, 3, 4};
  const ON_3dPoint p[5] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
  for (int i = 0; i < 5; i++) ring.SetCV(i, p[i]);
  CRhinoObject* o = AddNamed("RING", ring);
  o->EnableGrips(true);
  ON_SimpleArray<CRhinoGripObject*> grips;
  ASSERT_EQ(o->GetGrips(grips), 5);
  EXPECT_EQ(NeighborPairs(grips[0], false), "(1,0)");
  EXPECT_EQ(NeighborPairs(grips[0], true), "(1,0)(3,0)");
  // Grip 4 lies on grip 0. With wrap it has the same neighbours: (1,0) and (3,0), the point before
  // the seam.
  EXPECT_EQ(NeighborPairs(grips[4], true), "(1,0)(3,0)");
}

TEST_F(GripsTest, CurveMeshPolysurfaceAndCageGrips) {
  CRhinoObject* c6 = AddNamed("C6", gfx::C6());
  CRhinoObject* m2 = AddNamed("M2", gfx::M2());
  std::unique_ptr<ON_Brep> box(gfx::Box());
  CRhinoObject* bx = AddNamed("BOX", *box);
  CRhinoObject* cage = AddNamed("CAGE", gfx::Cage());
  for (CRhinoObject* o : {c6, m2, bx, cage}) o->EnableGrips(true);
  std::vector<ON_2dex> f = gfx::FirstIndices(c6);
  // Curve grips use j = 0, and i is the control point index.
  for (int i = 0; i < 6; i++) EXPECT_EQ(f[i], ON_2dex(i, 0));
  EXPECT_EQ(NeighborPairs(GripAt(c6, 0, 0), false), "(1,0)");
  // An end point has one neighbour and an inner point has two.
  EXPECT_EQ(NeighborPairs(GripAt(c6, 3, 0), false), "(2,0)(4,0)");
  // Mesh: vertex 0 shares edges with 1, 2 (the diagonal) and 3.
  EXPECT_EQ(NeighborPairs(GripAt(m2, 0, 0), false), "(1,0)(2,0)(3,0)");
  EXPECT_EQ(NeighborPairs(GripAt(m2, 1, 0), false), "(0,0)(2,0)");
  // Box corners: three edges each.
  ON_SimpleArray<CRhinoGripObject*> corners;
  bx->GetGrips(corners);
  for (CRhinoGripObject* g : corners) {
    ON_SimpleArray<CRhinoGripObject*> n;
    EXPECT_EQ(g->GetNeighborGrips(n, false), 3);
  }
  // Cage 2 x 2 x 3: the point (1, 1, 1) has 4 lattice neighbours.
  CRhinoGripObject* mid = GripAt(cage, gfx::Cage().Index(1, 1, 1), 0);
  ASSERT_NE(mid, nullptr);
  EXPECT_EQ(mid->Point().point, ON_3dPoint(1, 1, 1));
  ON_SimpleArray<CRhinoGripObject*> n;
  EXPECT_EQ(mid->GetNeighborGrips(n, false), 4);
  double u, v;
  // Grips of curves, meshes, polysurfaces and cages have no surface parameters.
  for (CRhinoObject* o : {c6, m2, bx, cage}) EXPECT_FALSE(GripAt(o, 0, 0)->GetSurfaceParameters(u, v));
}

// ------------------------------------------------------------ moves and rebuilds

TEST_F(GripsTest, MovesReplaceOrAddAndNewObjectChangesOnlyTheMovedPoint) {
  CRhinoObject* doc_p4 = AddSurface("P4", gfx::P4());
  // The same on the document object and on a duplicate outside the document.
  std::unique_ptr<CRhinoObject> dup(doc_p4->Duplicate());
  ASSERT_TRUE(dup);
  EXPECT_EQ(dup->Document(), nullptr);
  for (CRhinoObject* owner : {doc_p4, dup.get()}) {
    SCOPED_TRACE(owner == dup.get() ? "duplicate" : "document");
    owner->EnableGrips(true);
    CRhinoGripObject* g = GripAt(owner, 1, 2);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Owner(), owner);
    // A transform acts on the base point and does not add to earlier moves. Lifting by 5 and then
    // by 2 leaves (1,2,2), not (1,2,7), and the base point stays (1,2,0).
    g->MoveGrip(ON_Xform::TranslationTransformation(0, 0, 5));
    g->MoveGrip(ON_Xform::TranslationTransformation(0, 0, 2));
    EXPECT_EQ(g->Point().point, ON_3dPoint(1, 2, 2));
    EXPECT_EQ(g->BasePoint(), ON_3dPoint(1, 2, 0));
    CRhinoGripObject* h = GripAt(owner, 2, 1);
    // A point overload sets the position and a vector overload adds to the current position:
    // (7,7,7) + (0,0,1) = (7,7,8).
    h->MoveGrip(ON_3dPoint(7, 7, 7));
    h->MoveGrip(ON_3dVector(0, 0, 1));
    EXPECT_EQ(h->Point().point, ON_3dPoint(7, 7, 8));
    // A move to a point that is not finite is refused.
    EXPECT_FALSE(h->MoveGrip(ON_3dPoint(NAN, 0, 0)));
    EXPECT_EQ(h->Point().point, ON_3dPoint(7, 7, 8));

    // NewObject rebuilds the owner from the grip positions into an object outside the document,
    // which the unique_ptr then owns.
    std::unique_ptr<CRhinoObject> rebuilt(owner->m_grips->NewObject());
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->Document(), nullptr);
    EXPECT_EQ(rebuilt->ObjectType(), ON::brep_object);
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) {
        ON_3dPoint expect(i, j, 0);
        if (i == 1 && j == 2) expect = ON_3dPoint(1, 2, 2);
        if (i == 2 && j == 1) expect = ON_3dPoint(7, 7, 8);
        EXPECT_EQ(gfx::ControlPoint(rebuilt.get(), i, j), expect) << i << "," << j;
      }
  }
  // Only the original P4 is in the document: neither the duplicate nor the rebuilt objects were
  // added.
  EXPECT_EQ(Doc().ObjectCount(), 1);  // NewObject adds nothing
}

TEST_F(GripsTest, NewObjectOfEveryKind) {
  CRhinoObject* c6 = AddNamed("C6", gfx::C6());
  CRhinoObject* m2 = AddNamed("M2", gfx::M2());
  CRhinoObject* cage = AddNamed("CAGE", gfx::Cage());
  std::unique_ptr<ON_Brep> box(gfx::Box());
  CRhinoObject* bx = AddNamed("BOX", *box);
  CRhinoObject* per = AddSurface("PER", gfx::Per());
  for (CRhinoObject* o : {c6, m2, cage, bx, per}) o->EnableGrips(true);

  // Only the moved control point 5 changes in the rebuilt curve; point 4 keeps (4,0,0).
  GripAt(c6, 5, 0)->MoveGrip(ON_3dPoint(5, 1, 0));
  std::unique_ptr<CRhinoObject> c(c6->m_grips->NewObject());
  ASSERT_TRUE(c);
  EXPECT_EQ(gfx::ControlPoint(c.get(), 5), ON_3dPoint(5, 1, 0));
  EXPECT_EQ(gfx::ControlPoint(c.get(), 4), ON_3dPoint(4, 0, 0));

  // Vertex 2 rises from z = 0 to (1,1,1), and the faces are kept.
  GripAt(m2, 2, 0)->MoveGrip(ON_3dVector(0, 0, 1));
  std::unique_ptr<CRhinoObject> m(m2->m_grips->NewObject());
  ASSERT_TRUE(m);
  EXPECT_EQ(ON_Mesh::Cast(m->Geometry())->m_V[2], ON_3dPoint(1, 1, 1));
  EXPECT_EQ(ON_Mesh::Cast(m->Geometry())->m_F.Count(), 2);

  // The rebuilt cage keeps its type, and control point 0 takes the new place.
  GripAt(cage, 0, 0)->MoveGrip(ON_3dPoint(-1, -1, -1));
  std::unique_ptr<CRhinoObject> k(cage->m_grips->NewObject());
  ASSERT_TRUE(k);
  EXPECT_EQ(k->ObjectType(), ON::cage_object);
  EXPECT_EQ(ON_NurbsCage::Cast(k->Geometry())->m_cv[0], ON_3dPoint(-1, -1, -1));

  // A polysurface: an unchanged copy while no grip moved, nothing after.
  std::unique_ptr<CRhinoObject> same(bx->m_grips->NewObject());
  ASSERT_TRUE(same);
  EXPECT_EQ(ON_Brep::Cast(same->Geometry())->FaceCount(), 6);
  // Once a box grip has moved, NewObject returns nullptr for the polysurface.
  bx->m_grips->Grip(0)->MoveGrip(ON_3dVector(0, 0, 1));
  EXPECT_EQ(bx->m_grips->NewObject(), nullptr);

  // A periodic grip moves every control point it stands for.
  GripAt(per, 0, 1)->MoveGrip(ON_3dVector(0, 0, 3));
  std::unique_ptr<CRhinoObject> p(per->m_grips->NewObject());
  ASSERT_TRUE(p);
  EXPECT_EQ(gfx::ControlPoint(p.get(), 0, 1), ON_3dPoint(2, 0, 4));
  EXPECT_EQ(gfx::ControlPoint(p.get(), 4, 1), ON_3dPoint(2, 0, 4));
}

TEST_F(GripsTest, TemporarySurfaceObjectHasGripsAndIsNeverAdded) {
  // A surface object made directly, never added to the document; SetSurface receives a heap copy
  // made by Duplicate.
  auto tmp = std::make_unique<CRhinoSurfaceObject>();
  ON_NurbsSurface s = gfx::P5();
  tmp->SetSurface(s.Duplicate());
  tmp->EnableGrips(true);
  ON_SimpleArray<CRhinoGripObject*> grips;
  EXPECT_EQ(tmp->GetGrips(grips), 25);
  // In the 5 x 5 net, grip 24 is (24 / 5, 24 % 5) = (4,4).
  grips[24]->MoveGrip(ON_3dPoint(4, 4, 1));
  std::unique_ptr<CRhinoObject> n(tmp->m_grips->NewObject());
  ASSERT_TRUE(n);
  EXPECT_EQ(gfx::ControlPoint(n.get(), 4, 4), ON_3dPoint(4, 4, 1));
  EXPECT_EQ(Doc().ObjectCount(), 0);
}

// ------------------------------------------------------------ document

TEST_F(GripsTest, ReplacingAnOwnerByItsGripsObjectKeepsGripsAndSelection) {
  CRhinoObject* p4 = AddSurface("P4", gfx::P4());
  p4->EnableGrips(true);
  ASSERT_EQ(GripAt(p4, 1, 1)->Select(true), 2);
  ASSERT_GT(GripAt(p4, 2, 3)->Select(true), 0);
  GripAt(p4, 1, 1)->MoveGrip(ON_3dVector(0, 0, 1));
  CRhinoObject* n = p4->m_grips->NewObject();
  // Replacing P4 by the object rebuilt from its grips keeps grips on and keeps the selection of
  // grips (1,1) and (2,3).
  ASSERT_TRUE(Doc().ReplaceObject(CRhinoObjRef(p4), n));
  EXPECT_EQ(Named("P4"), n);
  ASSERT_TRUE(n->GripsOn());
  std::vector<CRhinoGripObject*> sel = RhinoSelectedGrips(Doc());
  ASSERT_EQ(sel.size(), 2u);
  EXPECT_EQ(sel[0], GripAt(n, 1, 1));
  EXPECT_EQ(sel[1], GripAt(n, 2, 3));
  // The moved grip's base point becomes its new place (1,1,1), taken from the rebuilt surface.
  EXPECT_EQ(GripAt(n, 1, 1)->BasePoint(), ON_3dPoint(1, 1, 1));
  // A plain duplicate in its place does not bring grips.
  CRhinoObject* d = n->Duplicate();
  ASSERT_TRUE(Doc().ReplaceObject(CRhinoObjRef(n), d));
  EXPECT_FALSE(d->GripsOn());
  EXPECT_TRUE(RhinoSelectedGrips(Doc()).empty());
}

TEST_F(GripsTest, SelectionRulesOfGrips) {
  CRhinoObject* p4 = AddSurface("P4", gfx::P4());
  CRhinoObject* off = AddSurface("OFF", gfx::P5());
  p4->EnableGrips(true);
  CRhinoGripObject* g = GripAt(p4, 0, 0);
  EXPECT_TRUE(g->IsSelectable());
  g->Select(true);
  // A selected grip is reported as not selectable by the call without arguments, but as selectable
  // when passed true.
  EXPECT_FALSE(g->IsSelectable());  // already selected
  EXPECT_TRUE(g->IsSelectable(true));
  // Grips are not in the document's object list.
  EXPECT_EQ(Doc().ObjectCount(), 2);
  EXPECT_EQ(Doc().SelectedObjects().size(), 0u);
  EXPECT_EQ(Doc().UnselectAll(), 1);
  EXPECT_FALSE(g->IsSelected());
  // Locked or hidden owners: no grip selection.
  g->Select(true);
  // Locking the owner drops the grip's selection, and Select then returns 0; hiding the owner has
  // the same effect.
  ASSERT_TRUE(Doc().LockObject(CRhinoObjRef(p4)));
  EXPECT_FALSE(g->IsSelected());
  EXPECT_EQ(g->Select(true), 0);
  ASSERT_TRUE(Doc().UnlockObject(CRhinoObjRef(p4)));
  ASSERT_TRUE(Doc().HideObject(CRhinoObjRef(p4)));
  EXPECT_EQ(g->Select(true), 0);
  ASSERT_TRUE(Doc().ShowObject(CRhinoObjRef(p4)));
  // Grips of an owner outside the document are not selectable.
  std::unique_ptr<CRhinoObject> dup(off->Duplicate());
  dup->EnableGrips(true);
  // An owner without a document gives grips that Select refuses, returning 0.
  EXPECT_EQ(dup->m_grips->Grip(0)->Select(true), 0);
  // Turning grips off drops their selection.
  g->Select(true);
  p4->EnableGrips(false);
  EXPECT_TRUE(RhinoSelectedGrips(Doc()).empty());
}

TEST_F(GripsTest, IteratorListsGripsAfterTheirOwnerOnlyWhenAsked) {
  CRhinoObject* c6 = AddNamed("C6", gfx::C6());
  CRhinoObject* m2 = AddNamed("M2", gfx::M2());
  CRhinoObject* other = AddPoint("PT", ON_3dPoint(9, 9, 9));
  c6->EnableGrips(true);
  (void)m2;
  std::vector<const CRhinoObject*> plain, with;
  CRhinoObjectIterator it(Doc());
  for (CRhinoObject* o = it.First(); o; o = it.Next()) plain.push_back(o);
  // Without IncludeGrips, iteration yields only the 3 objects.
  EXPECT_EQ(plain.size(), 3u);
  CRhinoObjectIterator git(Doc());
  git.IncludeGrips();
  for (CRhinoObject* o = git.First(); o; o = git.Next()) with.push_back(o);
  // With IncludeGrips, C6's 6 grips follow it directly: 3 objects plus 6 grips make 9. M2 has
  // grips off and adds none.
  ASSERT_EQ(with.size(), 9u);
  EXPECT_EQ(with[0], c6);
  for (int k = 1; k <= 6; k++) EXPECT_EQ(with[k], c6->m_grips->Grip(k - 1));
  EXPECT_EQ(with[8], other);

  CRhinoXformObjectList list;
  CRhinoObjectIterator lit(Doc());
  // AddObjects counts all 9 items but sorts them: 6 grips with their single owner C6, and 3 plain
  // objects.
  EXPECT_EQ(list.AddObjects(lit, true), 9);
  EXPECT_EQ(list.GripCount(), 6);
  ASSERT_EQ(list.GripOwnerCount(), 1);
  EXPECT_EQ(list.m_grip_owners[0], c6);
  EXPECT_EQ(list.ObjectCount(), 3);
}

TEST_F(GripsTest, DocumentGripsReturnToTheirPointsWhenACommandLeavesThemMoved) {
  CRhinoObject* p4 = AddSurface("P4", gfx::P4());
  p4->EnableGrips(true);
  // The command moves a grip and returns success without replacing P4.
  TestCommand nudge(L"NudgeGrip", [&](const CRhinoCommandContext&) {
    GripAt(p4, 1, 1)->MoveGrip(ON_3dVector(0, 0, 1));
    return CRhinoCommand::success;
  });
  ASSERT_EQ(Run({"NudgeGrip"}), 0) << Output();
  // After the command ends, the grip is back on its point, and P4 is still the same object.
  EXPECT_EQ(GripAt(p4, 1, 1)->Point().point, ON_3dPoint(1, 1, 0));
  EXPECT_EQ(Named("P4"), p4);
}

TEST_F(GripsTest, SavedDocumentKeepsGripsPlacesSelectionAndCages) {
  CRhinoObject* p4 = AddSurface("P4", gfx::P4());
  AddSurface("P5", gfx::P5());
  AddNamed("CAGE", gfx::Cage());
  // Turns on grips of P4 and CAGE, then selects one grip of each. P5 stays off.
  ASSERT_EQ(Run({"PointsOn P4 CAGE", "Select P4/cv:1,2 CAGE/cv:3"}), 0) << Output();
  // Moving the grip to a point away from its own keeps a position that differs from the base
  // point, so both can be checked after reopening.
  GripAt(p4, 3, 3)->MoveGrip(ON_3dPoint(3, 3, 2));  // a place away from its point
  const std::string path = PublicDir() + "/grips.jcd";
  std::string err;
  ASSERT_TRUE(Host().Save(path, &err)) << err;
  ASSERT_TRUE(Host().Open(path, &err)) << err;
  CRhinoObject* q = Named("P4");
  ASSERT_NE(q, nullptr);
  // Opening the file gives new objects, so the test looks them up again by name.
  ASSERT_NE(q, p4);
  ASSERT_TRUE(q->GripsOn());
  EXPECT_FALSE(Named("P5")->GripsOn());
  EXPECT_EQ(GripAt(q, 3, 3)->Point().point, ON_3dPoint(3, 3, 2));
  // The moved position and the base point are both restored.
  EXPECT_EQ(GripAt(q, 3, 3)->BasePoint(), ON_3dPoint(3, 3, 0));
  CRhinoObject* cage = Named("CAGE");
  ASSERT_NE(cage, nullptr);
  EXPECT_EQ(cage->ObjectType(), ON::cage_object);
  ASSERT_TRUE(cage->GripsOn());
  std::vector<CRhinoGripObject*> sel = RhinoSelectedGrips(Doc());
  // The selection is restored in the order P4 grip first, then the cage grip.
  ASSERT_EQ(sel.size(), 2u);
  EXPECT_EQ(sel[0], GripAt(q, 1, 2));
  EXPECT_EQ(sel[1], cage->m_grips->Grip(3));
  EXPECT_EQ(sel[1]->Point().point, ON_3dPoint(0, 1, 0));
}

TEST_F(GripsTest, FileWithAnotherNumberOfGripPlacesKeepsTheGripsOnTheirPoints) {
  AddSurface("P4", gfx::P4());
  ASSERT_EQ(Run({"PointsOn P4", "Select P4/cv:0,1"}), 0);
  const std::string path = PublicDir() + "/short.jcd";
  std::string err;
  ASSERT_TRUE(Host().Save(path, &err)) << err;
  // Only the first two grip lines remain: a list that no longer fits the net.
  std::string text = jtest::ReadAll(path);
  // The saved text has a header "grips 16" followed by one line per grip.
  const size_t at = text.find("grips 16\n");
  ASSERT_NE(at, std::string::npos);
  const size_t first = at + std::string("grips 16\n").size();
  size_t keep = first, drop;
  // keep advances past 2 grip lines, then drop advances past 14 more, 16 in all. The text is
  // rebuilt with header "grips 2" and only the first 2 lines.
  for (int k = 0; k < 2; k++) keep = text.find('\n', keep) + 1;
  drop = keep;
  for (int k = 0; k < 14; k++) drop = text.find('\n', drop) + 1;
  text = text.substr(0, at) + "grips 2\n" + text.substr(first, keep - first) + text.substr(drop);
  jtest::WriteAll(path, jtest::Resealed(text));
  ASSERT_TRUE(Host().Open(path, &err)) << err;
  CRhinoObject* q = Named("P4");
  ASSERT_NE(q, nullptr);
  ASSERT_TRUE(q->GripsOn());
  // With only 2 of 16 places stored, the grips stay on but sit on their control points.
  EXPECT_EQ(GripAt(q, 0, 1)->Point().point, ON_3dPoint(0, 1, 0));
  // The selection does not survive the shortened list.
  EXPECT_TRUE(RhinoSelectedGrips(Doc()).empty());
  // A damaged grip line is refused with the line named; the open document stays.
  jtest::WriteAll(path, jtest::Resealed(std::string(text).replace(text.find("grip 0x"), 7, "grip zz")));
  EXPECT_FALSE(Host().Open(path, &err));
  EXPECT_NE(err.find("bad number"), std::string::npos) << err;
  // The failed Open keeps the open document, so P4 is still the same object.
  EXPECT_EQ(Named("P4"), q);
}

// ------------------------------------------------------------ picks

class GripPickTest : public GripsTest {
 protected:
  // Adds P4, P5, C6 and M2 and registers the command PickGrips. Its lambda captures this, so the
  // fields below, set by a test before Run, control each run.
  void SetUp() override {
    GripsTest::SetUp();
    AddSurface("P4", gfx::P4());
    AddSurface("P5", gfx::P5());
    AddNamed("C6", gfx::C6());
    AddNamed("M2", gfx::M2());
    picker = std::make_unique<TestCommand>(L"PickGrips", [this](const CRhinoCommandContext&) {
      CRhinoGetObject go;
      go.SetCommandPrompt(L"Select control points");
      go.SetGeometryFilter(filter);
      go.EnablePreSelect(preselect, true);
      go.EnableReferenceObjectSelect(reference);
      // The list is reset on every run, so its counts describe only the latest pick.
      list = CRhinoXformObjectList();
      // Asks for at least one object; a maximum of 0 means any number.
      if (go.GetObjects(1, 0) != CRhinoGet::object) return go.CommandResult();
      // asked records whether a prompt was actually shown, as opposed to preselected objects being
      // taken.
      asked = !go.ObjectsWerePreSelected();
      added = list.AddObjects(go, true);
      return CRhinoCommand::success;
    });
  }
  std::unique_ptr<TestCommand> picker;
  unsigned int filter = ON::grip_object;
  bool preselect = true, reference = false, asked = false;
  int added = 0;
  CRhinoXformObjectList list;
};

TEST_F(GripPickTest, ReferencesNameGripsInPickOrderWithDistinctOwners) {
  ASSERT_EQ(Run({"PointsOn P4 P5 C6 M2", "PickGrips", "pick P5/cv:4,4 P4/cv:1,2 C6/cv:5 P5/grip:0 M2/cv:3", "Enter"}),
            0)
      << Output();
  // P5 appears twice in the pick, and list.m_grips keeps pick order.
  ASSERT_EQ(added, 5);
  ASSERT_EQ(list.GripCount(), 5);
  EXPECT_EQ(list.m_grips[0]->Point().point, ON_3dPoint(4, 4, 0));
  EXPECT_EQ(list.m_grips[1]->Point().point, ON_3dPoint(1, 2, 0));
  EXPECT_EQ(list.m_grips[2]->Point().point, ON_3dPoint(5, 0, 0));
  EXPECT_EQ(list.m_grips[3]->Point().point, ON_3dPoint(0, 0, 0));
  EXPECT_EQ(list.m_grips[4]->Point().point, ON_3dPoint(0, 1, 0));
  // Owners are listed once each, in order of first appearance, so P5 counts once and there are 4
  // owners.
  ASSERT_EQ(list.GripOwnerCount(), 4);
  EXPECT_EQ(list.m_grip_owners[0], Named("P5"));
  EXPECT_EQ(list.m_grip_owners[1], Named("P4"));
  EXPECT_EQ(list.m_grip_owners[2], Named("C6"));
  EXPECT_EQ(list.m_grip_owners[3], Named("M2"));
  // Grips do not count as objects in the list.
  EXPECT_EQ(list.ObjectCount(), 0);
  // The picks stay selected after the command.
  EXPECT_EQ(RhinoSelectedGrips(Doc()).size(), 5u);
}

TEST_F(GripPickTest, MalformedGripReferencesAbortTheScript) {
  const char* bad[] = {
      "pick P4/cv:1,2",   // grips off
      "pick C6/cv:9",     // no such control point
      "pick P5/cv:2",     // a surface needs I,J
      "pick C6/cv:1,1",   // a curve has one index
      "pick P5/grip:25",  // past the grip list
      "pick P5/cv:x",     // not a number
  };
  // Only P5 and C6 get grips, so the first bad line fails because P4's grips are off.
  ASSERT_EQ(Run({"PointsOn P5 C6"}), 0);
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    Host().ClearOutput();
    // Each bad line stops the script, prints the message and selects no grip.
    EXPECT_NE(Run({"PickGrips", line, "Enter"}), 0);
    EXPECT_NE(Output().find("was stopped by malformed input"), std::string::npos) << Output();
    EXPECT_TRUE(RhinoSelectedGrips(Doc()).empty());
  }
}

TEST_F(GripPickTest, RefusedGripsAskAgain) {
  ASSERT_EQ(Run({"PointsOn P4 P5"}), 0);
  // A filter without grips, a locked owner, a reference owner.
  filter = ON::surface_object;
  ASSERT_EQ(Run({"PickGrips", "pick P4/cv:0,0", "Esc"}), 0);
  EXPECT_NE(Output().find("\"P4/cv:0,0\" cannot be picked: a control point is not accepted here."), std::string::npos)
      << Output();
  filter = ON::grip_object;
  ASSERT_TRUE(Doc().LockObject(CRhinoObjRef(Named("P4"))));
  ASSERT_EQ(Run({"PickGrips", "pick P4/cv:0,0", "Esc"}), 0);
  EXPECT_NE(Output().find("its object is locked"), std::string::npos);
  ASSERT_TRUE(Doc().UnlockObject(CRhinoObjRef(Named("P4"))));
  Named("P5")->m_reference = true;
  ASSERT_EQ(Run({"PickGrips", "pick P5/cv:0,0", "Esc"}), 0);
  EXPECT_NE(Output().find("control points of reference objects are not accepted"), std::string::npos);
  reference = true;
  // With reference selection enabled, the grip of the reference object is accepted.
  ASSERT_EQ(Run({"PickGrips", "pick P5/cv:0,0", "Enter"}), 0) << Output();
  EXPECT_EQ(list.GripCount(), 1);
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
}

TEST_F(GripPickTest, PreSelectedGripsAreTakenWithoutAskingUnlessPreSelectionIsOff) {
  // The grips are preselected before PickGrips runs, so no prompt is shown.
  ASSERT_EQ(Run({"PointsOn P4", "Select P4/cv:3,3 P4/cv:0,1", "PickGrips"}), 0) << Output();
  EXPECT_FALSE(asked);
  ASSERT_EQ(list.GripCount(), 2);
  // Preselected grips come in grip-list order: (0,1) is index 1 and comes before (3,3), index 15,
  // whatever the order of selection.
  EXPECT_EQ(list.m_grips[0]->Point().point, ON_3dPoint(0, 1, 0));  // grip-list order
  EXPECT_EQ(list.m_grips[1]->Point().point, ON_3dPoint(3, 3, 0));

  preselect = false;
  // With preselection off, the command prompts and takes only the new pick.
  ASSERT_EQ(Run({"PickGrips", "pick P4/cv:2,2", "Enter"}), 0) << Output();
  EXPECT_TRUE(asked);
  ASSERT_EQ(list.GripCount(), 1);
  EXPECT_EQ(list.m_grips[0]->Point().point, ON_3dPoint(2, 2, 0));

  // SelNone clears the grip selection.
  ASSERT_EQ(Run({"SelNone"}), 0);
  EXPECT_TRUE(RhinoSelectedGrips(Doc()).empty());
}

TEST_F(GripPickTest, HostPointsCommands) {
  // "points 16" in List's output refers to P4's grips.
  ASSERT_EQ(Run({"PointsOn P4 C6", "List"}), 0) << Output();
  EXPECT_TRUE(Named("P4")->GripsOn());
  EXPECT_TRUE(Named("C6")->GripsOn());
  EXPECT_FALSE(Named("P5")->GripsOn());
  EXPECT_NE(Output().find("points 16"), std::string::npos) << Output();
  ASSERT_EQ(Run({"PointsOff C6"}), 0);
  EXPECT_FALSE(Named("C6")->GripsOn());
  EXPECT_TRUE(Named("P4")->GripsOn());
  ASSERT_EQ(Run({"PointsOff"}), 0);
  EXPECT_FALSE(Named("P4")->GripsOn());
  // A name that does not exist and an object without control points fail.
  AddPoint("PT", ON_3dPoint(0, 0, 0));
  // Each failing run returns nonzero: an unknown name, an object without control points, or a grip
  // reference while grips are off.
  EXPECT_NE(Run({"PointsOn NOPE"}), 0);
  EXPECT_NE(Run({"PointsOn PT"}), 0);
  EXPECT_NE(Run({"Select P4/cv:0,0"}), 0);  // grips off

  // Without names: the selected objects; with none selected PointsOn asks
  // (nothing picked changes nothing) and PointsOff takes every object.
  ASSERT_EQ(Run({"Select C6", "PointsOn"}), 0) << Output();
  EXPECT_TRUE(Named("C6")->GripsOn());
  EXPECT_FALSE(Named("P4")->GripsOn());
  ASSERT_EQ(Run({"SelNone", "PointsOn", "pick P4", "Enter"}), 0) << Output();
  EXPECT_TRUE(Named("P4")->GripsOn());
  EXPECT_FALSE(Named("P5")->GripsOn());
  // An empty pick turns nothing on.
  ASSERT_EQ(Run({"PointsOn", "Enter"}), 0) << Output();
  EXPECT_FALSE(Named("P5")->GripsOn());
  ASSERT_EQ(Run({"Select P4", "PointsOff"}), 0) << Output();
  EXPECT_FALSE(Named("P4")->GripsOn());
  EXPECT_TRUE(Named("C6")->GripsOn());
  // Unselect takes the same references as Select.
  ASSERT_EQ(Run({"SelNone", "Select C6/cv:1 C6/cv:2", "Unselect C6/cv:1"}), 0) << Output();
  ASSERT_EQ(RhinoSelectedGrips(Doc()).size(), 1u);
  EXPECT_EQ(RhinoSelectedGrips(Doc())[0], gfx::GripAt(Named("C6"), 2, 0));
  ASSERT_EQ(Run({"SelNone", "PointsOff"}), 0);
  EXPECT_FALSE(Named("C6")->GripsOn());
}

// ------------------------------------------------------------ display

TEST_F(GripsTest, PipelineRecordsTransformedObjectsColoursAndPointStyles) {
  CRhinoObject* c6 = AddNamed("C6", gfx::C6());
  CRhinoDisplayPipeline dp(&RhinoApp().ActiveView()->ActiveViewport());
  EXPECT_FALSE(dp.InterruptDrawing());
  const ON_Xform up = ON_Xform::TranslationTransformation(0, 0, 2);
  // The translation is applied to the drawn object. C6 runs from (0,0,0) to (5,0,0), so the record
  // goes from (0,0,2) to (5,0,2).
  dp.DrawObject(c6, &up, ON_Color(255, 0, 0));
  dp.DrawPoint(ON_3dPoint(1, 2, 3), 6, 2, ON_Color(0, 255, 0));
  dp.DrawNurbsCurve(gfx::C6(), ON_Color(0, 0, 255));
  const auto& recs = dp.Frame().records;
  // Each draw call adds one record in call order, with the colour it was given. The point record
  // keeps thickness 6 and style 2.
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].kind, CRhinoDrawRecord::Curve);
  EXPECT_EQ(recs[0].color, ON_Color(255, 0, 0));
  EXPECT_EQ(recs[0].points.front(), ON_3dPoint(0, 0, 2));
  EXPECT_EQ(recs[0].points.back(), ON_3dPoint(5, 0, 2));
  EXPECT_EQ(recs[1].thickness, 6);
  EXPECT_EQ(recs[1].style, 2);
  EXPECT_EQ(recs[2].kind, CRhinoDrawRecord::Curve);
  EXPECT_EQ(recs[2].color, ON_Color(0, 0, 255));
}

}  // namespace
