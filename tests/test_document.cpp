// The document: object table, ids, attributes, soft deletion, replace and
// transform, the iterator's filters, selection, deferred redraws and undo.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "rhinoSdk.h"

namespace {

// Unit square patch in the plane z = h (normal +Z), as a one-face brep.
ON_Brep* SquareBrep(double h = 0.0) {
  // Order 2 in both directions means degree 1, and two control points per direction need knot
  // vectors of length two, so {0,1} gives the parameter square [0,1]x[0,1]. Control point (i,j)
  // sits at (i,j,h), so the patch is flat at height h.
  ON_NurbsSurface* ns = new ON_NurbsSurface(3, false, 2, 2, 2, 2);
  ns->m_knot[0] = {0, 1};
  ns->m_knot[1] = {0, 1};
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) ns->SetCV(i, j, ON_3dPoint(i, j, h));
  // The caller owns the returned brep; every caller in this file holds it in a unique_ptr.
  return ON_Brep::Create(ns);
}

// Two squares joined along an edge: a two-face polysurface.
ON_Brep* TwoFaceBrep() {
  ON_Brep* a = SquareBrep();
  // Control point (i,j) goes to (1,j,i), so i = 0 lies on the edge from (1,0,0) to (1,1,0). That
  // is the same edge the square from SquareBrep has at x = 1, which gives the join a shared edge
  // to merge.
  ON_NurbsSurface* ns = new ON_NurbsSurface(3, false, 2, 2, 2, 2);
  ns->m_knot[0] = {0, 1};
  ns->m_knot[1] = {0, 1};
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) ns->SetCV(i, j, ON_3dPoint(1, j, i));  // the wall x = 1
  std::unique_ptr<ON_Brep> b(ON_Brep::Create(ns));
  // The join result is left in a, and b is freed when this function returns.
  // ObjectTypesOfEveryKind asserts that the result has two faces, so a failed join shows up there.
  RhinoJoinBreps(*a, *b, 0.001);
  return a;
}

// One triangle in the plane z = 0.
ON_Mesh OneTriangle() {
  // Three vertices and one face slot; SetTriangle then fills face 0 with vertices 0, 1 and 2.
  ON_Mesh mesh;
  mesh.m_V.Append(ON_3dPoint(0, 0, 0));
  mesh.m_V.Append(ON_3dPoint(1, 0, 0));
  mesh.m_V.Append(ON_3dPoint(0, 1, 0));
  mesh.m_F.AppendNew();
  mesh.SetTriangle(0, 0, 1, 2);
  return mesh;
}

// Only the name and layer are set; the tests identify objects by name. Passing these attributes
// counts as giving a layer, even layer 0.
CRhinoObjectAttributes Named(const wchar_t* name, int layer = 0) {
  CRhinoObjectAttributes a;
  a.m_name = name;
  a.m_layer_index = layer;
  return a;
}

// Each test gets a fresh document. Circle adds a named circle through AddCurveObject with explicit
// attributes on layer 0, so these circles stay on layer 0 even when another layer is current.
class DocTest : public ::testing::Test {
 protected:
  CRhinoDoc doc;
  CRhinoCurveObject* Circle(const wchar_t* name, double r = 1.0, ON_3dPoint c = ON_3dPoint(0, 0, 0)) {
    CRhinoObjectAttributes a = Named(name);
    return doc.AddCurveObject(ON_Circle(c, r), &a);
  }
};

// A new document starts with one layer, "Default", which is also current. It has an absolute
// tolerance of 0.001, a 1 degree angle tolerance, a world XY construction plane and no objects.
TEST_F(DocTest, NewDocumentDefaults) {
  ASSERT_EQ(doc.LayerTable().LayerCount(), 1);
  EXPECT_EQ(doc.LayerTable()[0].m_name, ON_wString(L"Default"));
  EXPECT_EQ(doc.LayerTable().CurrentLayerIndex(), 0);
  EXPECT_EQ(doc.AbsoluteTolerance(), 0.001);
  EXPECT_DOUBLE_EQ(doc.AngleToleranceDegrees(), 1.0);
  const ON_Plane& p = doc.ActiveConstructionPlane();
  EXPECT_EQ(p.origin, ON_3dPoint(0, 0, 0));
  EXPECT_EQ(p.zaxis, ON_3dVector(0, 0, 1));
  EXPECT_EQ(p.xaxis, ON_3dVector(1, 0, 0));
  EXPECT_EQ(doc.ObjectCount(), 0);
  CRhinoDoc other;
  // Two documents alive at once must not share a runtime serial number.
  EXPECT_NE(doc.RuntimeSerialNumber(), other.RuntimeSerialNumber());
}

TEST_F(DocTest, ObjectTypesOfEveryKind) {
  std::unique_ptr<ON_Brep> square(SquareBrep());
  std::unique_ptr<ON_Brep> two(TwoFaceBrep());
  ASSERT_EQ(two->FaceCount(), 2);
  const ON_Mesh mesh = OneTriangle();
  // ns receives the NURBS form of the square's only face, so the surface add paths get a bare
  // surface rather than a brep.
  ON_NurbsSurface ns;
  ASSERT_TRUE(square->Face(0)->GetNurbForm(ns));

  // Each row pairs an add call with the type the object should report. A bare surface comes back
  // as a brep object, while an extrusion added from a brep reports extrusion_object.
  struct Case {
    const char* what;
    CRhinoObject* obj;
    unsigned int type;
  } cases[] = {
      {"point", doc.AddPointObject(ON_3dPoint(1, 2, 3)), ON::point_object},
      {"circle", doc.AddCurveObject(ON_Circle(ON_3dPoint(0, 0, 0), 2.0)), ON::curve_object},
      {"line", doc.AddCurveObject(ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 1, 1))), ON::curve_object},
      {"surface", doc.AddSurfaceObject(ns), ON::brep_object},
      {"one-face brep", doc.AddBrepObject(*square), ON::brep_object},
      {"polysurface", doc.AddBrepObject(*two), ON::brep_object},
      {"mesh", doc.AddMeshObject(mesh), ON::mesh_object},
      {"text dot", doc.AddTextDot(ON_TextDot(ON_3dPoint(0, 0, 0), L"1.25")), ON::textdot_object},
      {"extrusion", doc.AddExtrusionObject(*two), ON::extrusion_object},
      {"any geometry: surface", doc.AddGeometry(ns), ON::brep_object},
  };
  // insert().second is false when a serial number was already seen, so a repeated serial fails the
  // check for that row.
  std::set<unsigned int> serials;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.obj, nullptr);
    EXPECT_EQ((unsigned int)c.obj->ObjectType(), c.type);
    EXPECT_EQ(c.obj->Document(), &doc);
    EXPECT_EQ(c.obj->Attributes().m_layer_index, 0);
    EXPECT_TRUE(serials.insert(c.obj->RuntimeSerialNumber()).second);
    EXPECT_EQ(doc.LookupObjectByRuntimeSerialNumber(c.obj->RuntimeSerialNumber()), c.obj);
    EXPECT_EQ(doc.LookupObject(c.obj->Id()), c.obj);
  }
  // A circle is kept as an arc curve: degree 2, closed.
  const ON_Curve* crv = CRhinoObjRef(cases[1].obj).Curve();
  ASSERT_NE(crv, nullptr);
  EXPECT_EQ(crv->Degree(), 2);
  EXPECT_TRUE(crv->IsClosed());
  EXPECT_EQ(doc.AddCurveObject(ON_Circle(ON_3dPoint(0, 0, 0), 0.0)), nullptr);  // radius 0: refused
}

// AddLayer returns the new index, 1 after Default, or -1 for a name already in use. FindLayer
// matches names regardless of case, as "stones" finds "Stones".
TEST_F(DocTest, AddHelpersCopyAndUseTheCurrentLayer) {
  ON_Layer l;
  l.m_name = L"Stones";
  int li = doc.m_layer_table.AddLayer(l);
  ASSERT_EQ(li, 1);
  EXPECT_EQ(doc.m_layer_table.AddLayer(l), -1);  // same name
  EXPECT_EQ(doc.m_layer_table.FindLayer(L"stones"), 1);
  ASSERT_TRUE(doc.m_layer_table.SetCurrentLayerIndex(li));

  ON_LineCurve line(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 0, 0));
  CRhinoCurveObject* o = doc.AddCurveObject(line);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Attributes().m_layer_index, li);
  line.m_line.to = ON_3dPoint(5, 0, 0);  // the document holds its own copy
  EXPECT_EQ(o->Curve()->PointAtEnd(), ON_3dPoint(1, 0, 0));

  // A prepared object is taken over; a layer that does not exist becomes the current one.
  CRhinoObjectAttributes a = Named(L"p", 7);
  // Attributes ask for layer 7, but only layers 0 and 1 exist. AddObject takes the object over and
  // puts it on the current layer li instead.
  auto* p = new CRhinoPointObject(a);
  p->SetPoint(ON_3dPoint(1, 1, 1));
  ASSERT_TRUE(doc.AddObject(p));
  EXPECT_EQ(p->Attributes().m_layer_index, li);
  EXPECT_FALSE(doc.AddObject(p));  // already in the document
}

// Seen: the weight dots of Thoutrult (a CRhinoTextDot made without
// attributes, then AddObject) landed on layer 0 while the Add*Object calls
// took the current layer. Every add path gives an object without attributes
// of its own the current layer; attributes given are kept, layer 0 included
// (a prepared object's count as given once anything in them is set).
TEST_F(DocTest, EveryAddPathPutsObjectsWithoutAttributesOnTheCurrentLayer) {
  // Two layers are added after Default. The asserts make sure "current" is neither layer 0 nor
  // "other", so each expected layer in the rows below can be told apart.
  ON_Layer l;
  l.m_name = L"Weights";
  const int current = doc.m_layer_table.AddLayer(l);
  l.m_name = L"Other";
  const int other = doc.m_layer_table.AddLayer(l);
  ASSERT_GT(other, current);
  ASSERT_GT(current, 0);
  ASSERT_TRUE(doc.m_layer_table.SetCurrentLayerIndex(current));
  std::unique_ptr<ON_Brep> square(SquareBrep()), two(TwoFaceBrep());
  ON_NurbsSurface ns;
  ASSERT_TRUE(square->Face(0)->GetNurbForm(ns));
  const ON_Mesh mesh = OneTriangle();
  const ON_LineCurve line(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 0, 0));
  // on_zero names layer 0 explicitly, and plain is default-constructed, which is also layer 0. The
  // test expects both to be kept as given rather than moved to the current layer.
  const CRhinoObjectAttributes on_zero = Named(L"zero", 0), on_other = Named(L"other", other), plain;
  // An object made without attributes, added as a command adds it.
  auto added = [&](CRhinoObject* o) -> CRhinoObject* {
    if (doc.AddObject(o)) return o;
    delete o;
    return nullptr;
  };
  // A text dot needs text and a position before AddObject will take it; the curve lambda likewise
  // sets geometry first.
  auto dot = [&](CRhinoTextDot* d) {
    d->SetTextString(L"1.5 g");
    d->SetPoint(ON_3dPoint(1, 2, 3));
    return added(d);
  };
  auto curve = [&](CRhinoCurveObject* c) {
    c->SetCurve(line);
    return added(c);
  };
  // picked is added with explicit layer 0 attributes. The last two rows reuse its copy and its
  // attributes, which must keep layer 0 rather than take the current layer.
  CRhinoObject* picked = doc.AddCurveObject(line, &on_zero);  // a picked object on layer 0
  ASSERT_NE(picked, nullptr);
  // Braced initializers are evaluated left to right, so the objects are added in row order. Each
  // row holds the object made and the layer it must land on.
  const struct {
    const char* what;
    CRhinoObject* made;
    int layer;
  } rows[] = {
      {"AddCurveObject (curve)", doc.AddCurveObject(line), current},
      {"AddCurveObject (circle)", doc.AddCurveObject(ON_Circle(ON_3dPoint(0, 0, 0), 2.0)), current},
      {"AddCurveObject (line)", doc.AddCurveObject(ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 1, 1))), current},
      {"AddSurfaceObject", doc.AddSurfaceObject(ns), current},
      {"AddBrepObject", doc.AddBrepObject(*two), current},
      {"AddPointObject", doc.AddPointObject(ON_3dPoint(1, 2, 3)), current},
      {"AddMeshObject", doc.AddMeshObject(mesh), current},
      {"AddTextDot", doc.AddTextDot(ON_TextDot(ON_3dPoint(0, 0, 0), L"1.25")), current},
      {"AddExtrusionObject", doc.AddExtrusionObject(*two), current},
      {"AddGeometry", doc.AddGeometry(ns), current},
      {"AddObject: text dot", dot(new CRhinoTextDot()), current},
      {"AddObject: curve", curve(new CRhinoCurveObject()), current},
      {"AddObject: point",
       [&] { auto* p = new CRhinoPointObject(); p->SetPoint(ON_3dPoint(4, 5, 6)); return added(p); }(), current},
      {"AddObject: brep", [&] { auto* b = new CRhinoBrepObject(); b->SetBrep(two->Duplicate()); return added(b); }(),
       current},
      {"AddObject: bare surface",
       [&] { auto* b = new CRhinoBrepObject(); b->SetSurface(ns.Duplicate()); return added(b); }(), current},
      {"AddObject: mesh", [&] { auto* m = new CRhinoMeshObject(); m->SetMesh(mesh.Duplicate()); return added(m); }(),
       current},
      {"AddObject: extrusion",
       [&] { auto* e = new CRhinoExtrusionObject(); e->SetBrep(two->Duplicate()); return added(e); }(), current},
      // Attributes given are kept.
      {"Add*Object given layer 0", doc.AddCurveObject(line, &on_zero), 0},
      {"Add*Object given plain attributes (layer 0)", doc.AddBrepObject(*two, &plain), 0},
      {"Add*Object given another layer", doc.AddPointObject(ON_3dPoint(0, 0, 1), &on_other), other},
      {"AddObject: text dot given layer 0", dot(new CRhinoTextDot(on_zero)), 0},
      {"AddObject: text dot given another layer", dot(new CRhinoTextDot(on_other)), other},
      {"AddObject: a copy of a picked object on layer 0", added(picked->Duplicate()), 0},
      {"AddObject: a new object with a picked object's attributes",
       curve(new CRhinoCurveObject(picked->Attributes())), 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_NE(r.made, nullptr);
    EXPECT_EQ(r.made->Document(), &doc);
    EXPECT_EQ(r.made->Attributes().m_layer_index, r.layer);
  }
}

// An id from the attributes is kept only when it is non-nil and no object, live or deleted,
// already uses it. Otherwise the object gets a fresh id.
TEST_F(DocTest, IdsAreFreshWhenNilOrUsed) {
  CRhinoCurveObject* first = Circle(L"first");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(ON_UuidIsNotNil(first->Id()));
  // This is a fixed id that no object holds yet. The "unused" row claims it, which is why the "now
  // used" row right after must get a fresh one.
  const ON_UUID own = ON_UuidFromString("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");

  CRhinoCurveObject* dead = Circle(L"dead");
  ASSERT_TRUE(doc.DeleteObject(dead));

  struct Case {
    const char* what;
    ON_UUID id;
    bool kept;
  } cases[] = {
      {"nil", ON_nil_uuid, false},
      {"used by a live object", first->Id(), false},
      {"used by a deleted object", dead->Id(), false},
      {"unused", own, true},
      {"now used", own, false},
  };
  // ids starts with both existing ids, so any reuse of an id, including the deleted object's,
  // fails the insert below.
  std::set<ON_UUID> ids{first->Id(), dead->Id()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the id is overridden; the copied name "first" must survive, as checked at the end of
    // the loop.
    CRhinoObjectAttributes a = first->Attributes();  // copied attributes carry the id
    a.m_uuid = c.id;
    auto* o = new CRhinoCurveObject(a);
    o->SetCurve(*first->Curve());
    ASSERT_TRUE(doc.AddObject(o));
    EXPECT_TRUE(ON_UuidIsNotNil(o->Id()));
    EXPECT_EQ(o->Id() == c.id, c.kept);
    EXPECT_TRUE(ids.insert(o->Id()).second);
    EXPECT_EQ(o->Attributes().m_name, ON_wString(L"first"));
  }
  // first is still the object found by its id, so none of the copies took it over.
  EXPECT_EQ(doc.LookupObject(first->Id()), first);
}

// Each refusal must leave no trace: the count that includes deleted objects stays 0. A refused
// object stays with the caller, which deletes it.
TEST_F(DocTest, UnusableObjectsAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto* empty = new CRhinoCurveObject();
  EXPECT_FALSE(doc.AddObject(empty));  // no geometry
  delete empty;
  auto* bad = new CRhinoPointObject();
  bad->SetPoint(ON_3dPoint(nan, 0, 0));
  EXPECT_FALSE(doc.AddObject(bad));
  delete bad;
  EXPECT_EQ(doc.AddMeshObject(ON_Mesh()), nullptr);
  EXPECT_FALSE(doc.AddObject(nullptr));
  EXPECT_EQ(doc.ObjectCount(true), 0);
}

// A soft-deleted object stays in memory with the same geometry pointer. Lookups by id and the live
// count skip it, while ObjectCount(true) still includes it.
TEST_F(DocTest, SoftDeleteKeepsObjectsReadable) {
  CRhinoCurveObject* c = Circle(L"c", 2.0);
  ASSERT_NE(c, nullptr);
  const ON_Curve* held = c->Curve();  // what a command holds during a run
  ASSERT_TRUE(doc.DeleteObject(CRhinoObjRef(c), true, false));
  EXPECT_TRUE(c->IsDeleted());
  EXPECT_EQ(c->Curve(), held);
  // A radius-2 circle around the origin starts at (2,0,0); the geometry is still readable after
  // the delete.
  EXPECT_NEAR(held->PointAtStart().DistanceTo(ON_3dPoint(2, 0, 0)), 0.0, 1e-12);
  EXPECT_EQ(doc.LookupObject(c->Id()), nullptr);
  EXPECT_EQ(doc.ObjectCount(), 0);
  EXPECT_EQ(doc.ObjectCount(true), 1);
  EXPECT_FALSE(doc.DeleteObject(c));  // already deleted
  ASSERT_TRUE(doc.UndeleteObject(c));
  EXPECT_FALSE(c->IsDeleted());
  EXPECT_EQ(doc.LookupObject(c->Id()), c);
}

// Each case builds its own document with one guarded object. Delete and transform are refused when
// the last argument is false. With it true, the transform makes a new object and deletes the
// original, and the copy can then be deleted the same way.
TEST_F(DocTest, ModesGuardDeleteAndTransform) {
  const ON_Xform move = ON_Xform::TranslationTransformation(1, 0, 0);
  struct Case {
    const char* what;
    ON::object_mode mode;
    bool layer_locked, layer_off;
  } cases[] = {
      {"locked object", ON::locked_object, false, false},
      {"hidden object", ON::hidden_object, false, false},
      {"locked layer", ON::normal_object, true, false},
      {"layer off", ON::normal_object, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRhinoDoc d;
    ON_Layer l;
    l.m_name = L"L";
    l.m_locked = c.layer_locked;
    l.m_visible = !c.layer_off;
    int li = d.m_layer_table.AddLayer(l);
    CRhinoObjectAttributes a = Named(L"x", li);
    a.m_mode = c.mode;
    CRhinoCurveObject* o = d.AddCurveObject(ON_Circle(ON_3dPoint(0, 0, 0), 1.0), &a);
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(d.DeleteObject(o, true, false));
    EXPECT_EQ(d.TransformObject(o, move, true, false), nullptr);
    EXPECT_EQ(d.ObjectCount(true), 1);
    CRhinoObject* moved = d.TransformObject(o, move, true, true);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(o->IsDeleted());
    EXPECT_TRUE(d.DeleteObject(moved, true, true));
  }
}

// A replace makes a new object under the old id and soft-deletes the old one. Name, colour and
// selection state carry over, while the geometry type follows the new geometry: a NURBS curve, not
// the original circle's curve.
TEST_F(DocTest, ReplaceKeepsIdAndAttributes) {
  CRhinoObjectAttributes a = Named(L"ring");
  a.m_color = ON_Color(255, 0, 0);
  a.m_color_source = CRhinoObjectAttributes::color_from_object;
  CRhinoCurveObject* old = doc.AddCurveObject(ON_Circle(ON_3dPoint(0, 0, 0), 1.0), &a);
  ASSERT_NE(old, nullptr);
  // Select() with no arguments gives state 2, the persistent selection that
  // SelectionStatesAndCounts exercises. The replacement must report the same state.
  ASSERT_EQ(old->Select(), 2);
  ON_NurbsCurve nc;
  ASSERT_TRUE(ON_Circle(ON_3dPoint(0, 0, 0), 3.0).GetNurbForm(nc));
  CRhinoObject* n = doc.ReplaceObject(CRhinoObjRef(old), nc);
  ASSERT_NE(n, nullptr);
  EXPECT_NE(n, old);
  EXPECT_EQ(n->Id(), old->Id());
  EXPECT_TRUE(old->IsDeleted());
  EXPECT_EQ(doc.LookupObject(old->Id()), n);
  EXPECT_EQ(n->Attributes().m_name, ON_wString(L"ring"));
  EXPECT_EQ(n->Attributes().m_color, ON_Color(255, 0, 0));
  EXPECT_EQ(n->IsSelected(), 2);
  EXPECT_NE(ON_NurbsCurve::Cast(n->Geometry()), nullptr);
  EXPECT_EQ(doc.ObjectCount(), 1);
}

// The test runs once as a move (original deleted) and once as a copy. Either way a new object with
// a new id gets all attributes, analysis modes included.
TEST_F(DocTest, TransformMakesANewObject) {
  for (bool delete_original : {true, false}) {
    SCOPED_TRACE(delete_original ? "move" : "copy");
    CRhinoDoc d;
    ON_Layer l;
    l.m_name = L"Stones";
    int li = d.m_layer_table.AddLayer(l);
    CRhinoObjectAttributes a = Named(L"stone", li);
    a.m_color = ON_Color(0, 128, 255);
    a.m_analysis_modes.push_back(ON_UuidFromString("11111111-2222-3333-4444-555555555555"));
    CRhinoCurveObject* old = d.AddCurveObject(ON_Circle(ON_3dPoint(1, 2, 3), 0.5), &a);
    ASSERT_NE(old, nullptr);
    const ON_Curve* held = old->Curve();

    CRhinoObject* n = d.TransformObject(CRhinoObjRef(old), ON_Xform::TranslationTransformation(0, 0, 10),
                                        delete_original, false, true);
    ASSERT_NE(n, nullptr);
    EXPECT_NE(n, old);
    EXPECT_NE(n->Id(), old->Id());
    EXPECT_EQ(n->ObjectType(), ON::curve_object);
    EXPECT_EQ(n->Attributes().m_layer_index, li);
    EXPECT_EQ(n->Attributes().m_name, ON_wString(L"stone"));
    EXPECT_EQ(n->Attributes().m_color, ON_Color(0, 128, 255));
    EXPECT_EQ(n->Attributes().m_analysis_modes, a.m_analysis_modes);
    EXPECT_EQ(old->IsDeleted(), delete_original);
    // Live objects only: a move leaves 1 and a copy 2.
    EXPECT_EQ(d.ObjectCount(), delete_original ? 1 : 2);
    ON_BoundingBox box;
    ASSERT_TRUE(n->GetTightBoundingBox(box));
    // The circle centre has z = 3 and the translation adds 10, so the new box centre is at z = 13.
    // The original box stays at z = 3.
    EXPECT_NEAR(box.Center().z, 13.0, 1e-12);
    // The old geometry is untouched and still readable.
    EXPECT_EQ(old->Curve(), held);
    ASSERT_TRUE(old->GetTightBoundingBox(box));
    EXPECT_NEAR(box.Center().z, 3.0, 1e-12);
  }
}

// A transform containing NaN or infinity returns null. The source object stays live and nothing is
// added, even when deleted objects are counted.
TEST_F(DocTest, NonFiniteTransformsNeverReachTheDocument) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  CRhinoCurveObject* c = Circle(L"c");
  ASSERT_NE(c, nullptr);
  struct Case {
    const char* what;
    ON_Xform xf;
  } cases[] = {
      {"NaN translation", ON_Xform::TranslationTransformation(nan, 0, 0)},
      {"infinite scale", ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), inf)},
      {"NaN in the projective row", [&] {
         // This starts from the identity and poisons only the bottom row, so the check must look
         // past the affine part.
         ON_Xform x(1.0);
         x.m_xform[3][0] = nan;
         return x;
       }()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(doc.TransformObject(c, k.xf, true), nullptr);
    EXPECT_FALSE(c->IsDeleted());
    EXPECT_EQ(doc.ObjectCount(true), 1);
  }
}

TEST_F(DocTest, ReferenceObjectsAreNotTransformed) {
  // The fourth argument marks the circle as a reference object. TransformObject refuses it even
  // with the override flag set.
  auto* r = doc.AddCurveObject(ON_Circle(ON_3dPoint(0, 0, 0), 1.0), nullptr, nullptr, true);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->IsReference());
  EXPECT_EQ(doc.TransformObject(r, ON_Xform::TranslationTransformation(1, 0, 0), true, true), nullptr);
}

// The seven objects cover each mode, the reference flag, a deleted object and an off layer. Each
// case gives a state, a category and a visibility filter, and expects the names in order.
TEST_F(DocTest, IteratorFilters) {
  ON_Layer l;
  l.m_name = L"Off";
  l.m_visible = false;
  int off = doc.m_layer_table.AddLayer(l);
  CRhinoObjectAttributes a;
  auto add = [&](const wchar_t* name, ON::object_mode mode, bool reference, int layer = 0) {
    a = Named(name, layer);
    a.m_mode = mode;
    return doc.AddCurveObject(ON_Circle(ON_3dPoint(0, 0, 0), 1.0), &a, nullptr, reference);
  };
  add(L"normal", ON::normal_object, false);
  add(L"locked", ON::locked_object, false);
  add(L"hidden", ON::hidden_object, false);
  CRhinoObject* del = add(L"deleted", ON::normal_object, false);
  add(L"reference", ON::normal_object, true);
  add(L"locked reference", ON::locked_object, true);
  add(L"on an off layer", ON::normal_object, false, off);
  // The delete comes after all adds, so the document order is the add order and matches the
  // expected strings.
  ASSERT_TRUE(doc.DeleteObject(del));

  using It = CRhinoObjectIterator;
  // Hidden objects fall outside normal_or_locked_objects. Only the visibility filter drops the
  // object on the off layer, and only all_objects returns deleted ones.
  struct Case {
    It::object_state state;
    It::object_category cat;
    bool visible_only;
    std::wstring expected;  // names in document order
  } cases[] = {
      {It::normal_or_locked_objects, It::active_objects, false, L"normal,locked,on an off layer,"},
      {It::normal_objects, It::active_objects, false, L"normal,on an off layer,"},
      {It::locked_objects, It::active_and_reference_objects, false, L"locked,locked reference,"},
      {It::hidden_objects, It::active_objects, false, L"hidden,"},
      {It::deleted_objects, It::active_objects, false, L"deleted,"},
      {It::normal_or_locked_objects, It::reference_objects, false, L"reference,locked reference,"},
      {It::normal_or_locked_objects, It::active_objects, true, L"normal,locked,"},
      {It::all_objects, It::active_and_reference_objects, false,
       L"normal,locked,hidden,deleted,reference,locked reference,on an off layer,"},
  };
  for (const Case& c : cases) {
    It it(doc, c.state, c.cat);
    it.EnableVisibleFilter(c.visible_only);
    std::wstring got;
    // Each name is followed by a comma, which is why every expected string ends with one.
    for (CRhinoObject* o = it.First(); o; o = it.Next()) got += std::wstring(o->Attributes().m_name.Array()) + L",";
    EXPECT_EQ(got, c.expected) << "state " << c.state << " category " << c.cat;
  }
}

// surface_object matches only the one-face brep and polysrf_filter only the two-face one.
// brep_object matches both, and filter 0 applies no type filter, counting all four objects.
TEST_F(DocTest, IteratorTypeFilterAndObjectsAddedDuringAWalk) {
  std::unique_ptr<ON_Brep> square(SquareBrep());
  std::unique_ptr<ON_Brep> two(TwoFaceBrep());
  doc.AddBrepObject(*square);
  doc.AddBrepObject(*two);
  doc.AddPointObject(ON_3dPoint(0, 0, 0));
  Circle(L"c");
  struct Case {
    unsigned int filter;
    int count;
  } cases[] = {{ON::surface_object, 1}, {ON::polysrf_filter, 1}, {ON::brep_object, 2},
               {ON::curve_object | ON::point_object, 2}, {0, 4}};
  for (const Case& c : cases) {
    CRhinoObjectIterator it(doc);
    it.SetObjectFilter(c.filter);
    int n = 0;
    for (CRhinoObject* o = it.First(); o; o = it.Next()) n++;
    EXPECT_EQ(n, c.count) << "filter " << std::hex << c.filter;
  }
  // Moving every object while walking visits each original once and ends.
  CRhinoObjectIterator it(doc);
  int moved = 0;
  for (CRhinoObject* o = it.First(); o; o = it.Next()) {
    ASSERT_NE(doc.TransformObject(o, ON_Xform::TranslationTransformation(0, 0, 1), true), nullptr);
    moved++;
  }
  EXPECT_EQ(moved, 4);
  EXPECT_EQ(doc.ObjectCount(), 4);
}

TEST_F(DocTest, SelectionStatesAndCounts) {
  CRhinoCurveObject* a = Circle(L"a");
  CRhinoCurveObject* b = Circle(L"b");
  CRhinoCurveObject* locked = Circle(L"locked");
  ASSERT_TRUE(doc.LockObject(CRhinoObjRef(locked)));

  // Counting the way a selection command does: every Select counts.
  int count = 0;
  // Selecting a twice still returns a positive value each time, so count reaches 3 and a ends in
  // the persistent state 2.
  for (CRhinoCurveObject* o : {a, a, b})
    if (o->Select(true, true, true, false) > 0) count++;
  EXPECT_EQ(count, 3);
  EXPECT_EQ(a->IsSelected(), 2);
  // A locked object cannot be selected, so the selected list holds only a and b.
  EXPECT_EQ(locked->Select(), 0);
  EXPECT_EQ(doc.SelectedObjects().size(), 2u);

  // Asking for a non-persistent select on an already persistent object leaves it at 2. After an
  // unselect, the same call gives state 1.
  EXPECT_EQ(b->Select(true, true, false), 2);  // stays persistent
  b->Select(false);
  EXPECT_EQ(b->IsSelected(), 0);
  EXPECT_EQ(b->Select(true, true, false), 1);
  // UnselectAll(true) clears only non-persistent selections, here b, and returns that count. The
  // plain call then clears a.
  EXPECT_EQ(doc.UnselectAll(true), 1);  // keeps the persistent one
  EXPECT_EQ(a->IsSelected(), 2);
  EXPECT_EQ(doc.UnselectAll(), 1);
  EXPECT_TRUE(doc.SelectedObjects().empty());

  // Only a and b are selected; the locked one is skipped. Hiding or deleting an object drops its
  // selection and blocks any new Select.
  EXPECT_EQ(doc.SelectAll(), 2);
  ASSERT_TRUE(doc.HideObject(CRhinoObjRef(a)));
  EXPECT_EQ(a->IsSelected(), 0);
  EXPECT_EQ(a->Select(), 0);
  ASSERT_TRUE(doc.ShowObject(CRhinoObjRef(a)));
  ASSERT_TRUE(doc.DeleteObject(b));
  EXPECT_EQ(b->IsSelected(), 0);
  EXPECT_EQ(b->Select(), 0);
}

// On a locked layer, hide and show are refused unless the second argument is true. Afterward the
// object is back to normal.
TEST_F(DocTest, HideAndShowRespectLayerModes) {
  ON_Layer l;
  l.m_name = L"Locked";
  l.m_locked = true;
  int li = doc.m_layer_table.AddLayer(l);
  CRhinoObjectAttributes a = Named(L"x", li);
  CRhinoCurveObject* o = doc.AddCurveObject(ON_Circle(ON_3dPoint(0, 0, 0), 1.0), &a);
  ASSERT_NE(o, nullptr);
  EXPECT_FALSE(doc.HideObject(CRhinoObjRef(o)));
  ASSERT_TRUE(doc.HideObject(CRhinoObjRef(o), true));
  EXPECT_TRUE(o->IsHidden());
  EXPECT_FALSE(o->IsVisible());
  EXPECT_FALSE(doc.ShowObject(CRhinoObjRef(o)));
  ASSERT_TRUE(doc.ShowObject(CRhinoObjRef(o), true));
  EXPECT_TRUE(o->IsNormal());
}

TEST_F(DocTest, RedrawInsideADrawIsDeferredAndRunsOnce) {
  int handled = 0;
  // The handler runs once per redraw, and its own Redraw call must not start another one.
  doc.SetRedrawHandler([&](CRhinoDoc& d) {
    handled++;
    d.Redraw();  // a redraw asking for a redraw does not recurse
  });
  doc.Redraw();
  EXPECT_EQ(doc.RedrawCount(), 1);
  EXPECT_EQ(handled, 1);

  // Inside nested draws, redraw requests only mark a redraw as pending. The inner EndDraw still
  // runs nothing, and the outermost EndDraw runs exactly one redraw however many were asked,
  // taking the count from 1 to 2.
  doc.BeginDraw();
  doc.BeginDraw();  // nested draw
  doc.Redraw();
  doc.Redraw();
  EXPECT_EQ(doc.RedrawCount(), 1);
  doc.EndDraw();
  doc.Redraw();
  EXPECT_EQ(doc.RedrawCount(), 1);
  doc.EndDraw();
  EXPECT_EQ(doc.RedrawCount(), 2);
  EXPECT_EQ(handled, 2);

  doc.BeginDraw();
  doc.EndDraw();  // nothing asked: nothing runs
  EXPECT_EQ(doc.RedrawCount(), 2);
}

// One record holds a delete, a transform, an add, an attribute change, a new layer and a
// current-layer change. A single Undo must reverse all of them.
TEST_F(DocTest, UndoRestoresTheTableAsAWhole) {
  CRhinoCurveObject* keep = Circle(L"keep");
  CRhinoCurveObject* gone = Circle(L"gone");
  CRhinoCurveObject* moved = Circle(L"moved");
  const CRhinoObjectAttributes before = keep->Attributes();

  doc.BeginUndoRecord(L"Command");
  ASSERT_TRUE(doc.DeleteObject(gone));
  CRhinoObject* moved_new = doc.TransformObject(moved, ON_Xform::TranslationTransformation(1, 0, 0), true);
  ASSERT_NE(moved_new, nullptr);
  CRhinoCurveObject* added = Circle(L"added");
  CRhinoObjectAttributes changed = before;
  changed.m_name = L"renamed";
  changed.m_mode = ON::locked_object;
  ASSERT_TRUE(doc.ModifyObjectAttributes(CRhinoObjRef(keep), changed));
  ON_Layer l;
  l.m_name = L"New";
  ASSERT_EQ(doc.m_layer_table.AddLayer(l), 1);
  ASSERT_TRUE(doc.m_layer_table.SetCurrentLayerIndex(1));
  doc.EndUndoRecord();
  EXPECT_EQ(doc.UndoRecordCount(), 1);

  ASSERT_TRUE(doc.Undo());
  EXPECT_FALSE(gone->IsDeleted());
  EXPECT_FALSE(moved->IsDeleted());
  EXPECT_TRUE(moved_new->IsDeleted());
  // Undoing an add soft-deletes the object rather than freeing it, so its curve pointer is still
  // valid.
  EXPECT_TRUE(added->IsDeleted());  // still in memory, readable
  EXPECT_NE(added->Curve(), nullptr);
  EXPECT_EQ(keep->Attributes().m_name, ON_wString(L"keep"));
  EXPECT_TRUE(keep->IsNormal());
  EXPECT_EQ(keep->Id(), before.m_uuid);
  EXPECT_EQ(doc.LayerTable().LayerCount(), 1);
  EXPECT_EQ(doc.LayerTable().CurrentLayerIndex(), 0);
  // The transform gave moved_new its own id, so after undo the original is again what its id
  // finds. The live objects are keep, gone and moved, for a count of 3.
  EXPECT_EQ(doc.LookupObject(moved->Id()), moved);
  EXPECT_EQ(doc.ObjectCount(), 3);
  EXPECT_FALSE(doc.Undo());  // nothing left
}

// Replace reuses the id, so undo must hand the id back to the old object and soft-delete the
// replacement.
TEST_F(DocTest, UndoOfAReplaceGivesTheIdBack) {
  CRhinoCurveObject* old = Circle(L"c");
  doc.BeginUndoRecord(L"Replace");
  CRhinoObject* n = doc.ReplaceObject(CRhinoObjRef(old), ON_LineCurve(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 0, 0)));
  ASSERT_NE(n, nullptr);
  doc.EndUndoRecord();
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(doc.LookupObject(old->Id()), old);
  EXPECT_TRUE(n->IsDeleted());
}

// Only "First" is finished; the failing record stays open across the nested Begin/End. The nested
// End does not close it, so recording is still on until the rollback.
TEST_F(DocTest, RollbackDropsAnUnfinishedRecord) {
  CRhinoCurveObject* a = Circle(L"a");
  doc.BeginUndoRecord(L"First");
  Circle(L"kept");
  doc.EndUndoRecord();
  doc.BeginUndoRecord(L"Failing line");
  CRhinoCurveObject* b = Circle(L"b");
  ASSERT_TRUE(doc.DeleteObject(a));
  doc.BeginUndoRecord(L"nested");  // joins the open record
  ASSERT_TRUE(doc.HideObject(CRhinoObjRef(b)));
  doc.EndUndoRecord();
  EXPECT_TRUE(doc.IsRecordingUndo());
  // Rollback reverses the open record: b's add becomes a soft delete and a is undeleted. That
  // leaves a and "kept" live, and only "First" in the undo list.
  doc.RollbackUndoRecord();
  EXPECT_FALSE(doc.IsRecordingUndo());
  EXPECT_FALSE(a->IsDeleted());
  EXPECT_TRUE(b->IsDeleted());
  EXPECT_EQ(doc.ObjectCount(), 2);
  EXPECT_EQ(doc.UndoRecordCount(), 1);  // the rolled-back record is not kept
  doc.BeginUndoRecord(L"Nothing");  // records without changes are not kept
  doc.EndUndoRecord();
  EXPECT_EQ(doc.UndoRecordCount(), 1);
}

// Analysis modes copy both to an object in the document and to one that was never added; both end
// with the source's list in the same order.
TEST_F(DocTest, CopyAnalysisModes) {
  CRhinoObjectAttributes a = Named(L"src");
  a.m_analysis_modes = {ON_UuidFromString("AAAAAAAA-0000-0000-0000-000000000001"),
                        ON_UuidFromString("AAAAAAAA-0000-0000-0000-000000000002")};
  CRhinoCurveObject* src = doc.AddCurveObject(ON_Circle(ON_3dPoint(0, 0, 0), 1.0), &a);
  CRhinoCurveObject* in_doc = Circle(L"dst");
  auto* loose = new CRhinoCurveObject();
  RhinoCopyAnalysisModes(src, in_doc);
  RhinoCopyAnalysisModes(src, loose);
  EXPECT_EQ(in_doc->Attributes().m_analysis_modes, a.m_analysis_modes);
  EXPECT_EQ(loose->Attributes().m_analysis_modes, a.m_analysis_modes);
  delete loose;
}

// References to the whole polysurface, to one face with a pick point, to an edge, and to a vertex
// each report their own geometry type. Each one's accessors return pointers into the same stored
// brep.
TEST_F(DocTest, ObjectReferencesToComponents) {
  std::unique_ptr<ON_Brep> two(TwoFaceBrep());
  CRhinoBrepObject* poly = doc.AddBrepObject(*two);
  std::unique_ptr<ON_Brep> square(SquareBrep());
  CRhinoBrepObject* single = doc.AddBrepObject(*square);
  ASSERT_NE(poly, nullptr);
  ASSERT_NE(single, nullptr);
  const ON_Brep* b = poly->Brep();
  ASSERT_GE(b->EdgeCount(), 1);
  ASSERT_GE(b->VertexCount(), 1);

  CRhinoObjRef whole(poly);
  EXPECT_EQ(whole.GeometryType(), ON::brep_object);
  // A whole multi-face brep has no single surface, so Surface() is null; the one-face reference at
  // the end does give one.
  EXPECT_EQ(whole.Surface(), nullptr);
  EXPECT_EQ(whole.Brep(), b);

  const ON_3dPoint pick(0.5, 0.5, 0);
  CRhinoObjRef face(poly, ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_face, 1), &pick);
  EXPECT_EQ(face.GeometryType(), ON::surface_object);
  EXPECT_EQ(face.Face(), b->Face(1));
  EXPECT_EQ(face.Surface(), b->Face(1));
  EXPECT_EQ(face.Brep(), b);  // the owning brep, the same pointer
  ON_3dPoint sp;
  ASSERT_TRUE(face.SelectionPoint(sp));
  EXPECT_EQ(sp, pick);

  CRhinoObjRef edge(poly, ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_edge, 0));
  EXPECT_EQ(edge.GeometryType(), ON::edge_filter);
  EXPECT_EQ(edge.Edge(), b->Edge(0));
  EXPECT_EQ(edge.Curve(), b->Edge(0));
  EXPECT_EQ(edge.Surface(), nullptr);
  // The edge reference was made without a pick point, so it has no selection point to report.
  EXPECT_FALSE(edge.SelectionPoint(sp));

  CRhinoObjRef vertex(poly, ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_vertex, 0));
  EXPECT_EQ(vertex.GeometryType(), ON::brepvertex_filter);
  EXPECT_EQ(vertex.BrepVertex(), b->Vertex(0));
  ASSERT_NE(vertex.Point(), nullptr);
  EXPECT_EQ(vertex.Point()->point, b->Vertex(0)->Point());
  EXPECT_EQ(vertex.Brep(), b);

  CRhinoObjRef one(single);
  EXPECT_NE(one.Surface(), nullptr);
  EXPECT_EQ(one.Face(), single->Brep()->Face(0));
  EXPECT_EQ(one.Curve(), nullptr);
}

// Three circles are named "ring", "ring" and "Ring", and the second is deleted. The single match
// means deleted objects are skipped and the lookup is case-sensitive, unlike FindLayer.
TEST_F(DocTest, LookupByName) {
  Circle(L"ring");
  CRhinoCurveObject* b = Circle(L"ring");
  Circle(L"Ring");
  ASSERT_TRUE(doc.DeleteObject(b));
  EXPECT_EQ(doc.LookupObjectsByName(L"ring").size(), 1u);
}

}  // namespace
