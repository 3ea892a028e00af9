// Native document files: a model of every kind saves and loads unchanged
// (NURBS numbers bit for bit); missing, truncated and damaged files are
// refused with a message and leave the document empty.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <typeinfo>

#include "rhinoSdk.h"
#include "support.h"

namespace {

// Compares the raw bytes rather than using ==, so -0.0 and 0.0 count as different. Two NaNs with
// the same bits count as equal. Every "unchanged" check below therefore means bit for bit.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string TempPath(const std::string& name) {
  // The process id in the name keeps test runs that happen at the same time from writing over each
  // other's files in /tmp.
  return "/tmp/jcad_docfile_" + std::to_string(getpid()) + "_" + name;
}

using jtest::ReadAll;
using jtest::Resealed;
using jtest::WriteAll;

// The file text with each counted brep block replaced by a mark, without
// the checksum line.
std::string WithoutBlocks(const std::string& s) {
  std::string out;
  size_t pos = 0;
  while (true) {
    // The brep header is only matched at the start of a line, and "\nbrep " is 6 characters, which
    // is why the count is read from at + 6.
    size_t at = s.find("\nbrep ", pos);
    if (at == std::string::npos) break;
    size_t eol = s.find('\n', at + 1);
    // The number after "brep " is the byte length of the block that follows its header line. For
    // example, "\nbrep 12\n" plus 12 bytes becomes "\nbrep 12\n<block>", and pos jumps past those
    // 12 bytes.
    size_t n = std::stoul(s.substr(at + 6, eol - at - 6));
    out += s.substr(pos, eol + 1 - pos) + "<block>";
    pos = eol + 1 + n;
  }
  out += s.substr(pos);
  // Everything from the last "checksum " onward is dropped. If there is no such text, rfind gives
  // npos and substr keeps the whole string.
  return out.substr(0, out.rfind("checksum "));
}

// Box [0,a]x[0,b]x[0,c].
ON_Brep* BoxBrep(double a, double b, double c) {
  // The bottom four corners go counterclockwise at z = 0, then the top four sit above them in the
  // same order at z = c.
  const ON_3dPoint corners[8] = {{0, 0, 0}, {a, 0, 0}, {a, b, 0}, {0, b, 0},
                                 {0, 0, c}, {a, 0, c}, {a, b, c}, {0, b, c}};
  return ON_BrepBox(corners);
}

// Torus (major radius R about world Z, minor radius r) as a rational
// 9 x 9 NURBS surface: the profile circle's control points swept by the
// unit circle's.
ON_NurbsSurface Torus(double R, double r) {
  ON_NurbsCurve around, profile;
  // Both circles come back as rational order-3 curves with 9 control points. That is why the
  // surface below is built as 9 x 9 with order 3 in each direction.
  ON_Circle(ON_Plane::World_xy, 1.0).GetNurbForm(around);
  // The profile circle lies in the xz plane, centred at (R, 0, 0), so each of its points has x >=
  // R - r and is swept around Z.
  ON_Circle(ON_Plane(ON_3dPoint(R, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 0, 1)), r).GetNurbForm(profile);
  ON_NurbsSurface ns(3, true, 3, 3, 9, 9);
  // The knot vectors are copied straight over, so the surface's parameters are exactly those of
  // the two circles.
  ns.m_knot[0] = around.m_knot;
  ns.m_knot[1] = profile.m_knot;
  for (int i = 0; i < 9; i++) {
    ON_3dPoint a, q;
    around.GetCV(i, a);
    for (int j = 0; j < 9; j++) {
      profile.GetCV(j, q);
      double w = around.Weight(i) * profile.Weight(j);
      // Scaling the profile point's x by the around point's x and y turns it about Z and keeps its
      // z. For example, around CV (1, 0) and profile CV (R + r, 0, 0) give (R + r, 0, 0).
      ON_3dPoint p(q.x * a.x, q.x * a.y, q.z);
      // The CV is stored in homogeneous form (x·w, y·w, z·w, w). The weight is the product of the
      // two circles' weights, so the corner CVs with weight √2/2 give a correct rational torus.
      ns.SetCV(i, j, ON_4dPoint(p.x * w, p.y * w, p.z * w, w));
    }
  }
  return ns;
}

void ExpectSameNurbs(const ON_NurbsCurve& a, const ON_NurbsCurve& b) {
  // The structure is asserted first, so the knot and CV loops never index past the shorter curve.
  // A failed ASSERT here only returns from this helper.
  ASSERT_EQ(a.m_dim, b.m_dim);
  ASSERT_EQ(a.m_is_rat, b.m_is_rat);
  ASSERT_EQ(a.m_order, b.m_order);
  ASSERT_EQ(a.m_cv_count, b.m_cv_count);
  for (int i = 0; i < a.KnotCount(); i++) EXPECT_TRUE(SameBits(a.Knot(i), b.Knot(i))) << "knot " << i;
  for (int i = 0; i < a.m_cv_count; i++)
    for (int k = 0; k < a.CVSize(); k++) EXPECT_TRUE(SameBits(a.CV(i)[k], b.CV(i)[k])) << "cv " << i << "," << k;
}

void ExpectSameNurbs(const ON_NurbsSurface& a, const ON_NurbsSurface& b) {
  ASSERT_EQ(a.m_is_rat, b.m_is_rat);
  for (int d = 0; d < 2; d++) {
    ASSERT_EQ(a.m_order[d], b.m_order[d]);
    ASSERT_EQ(a.m_cv_count[d], b.m_cv_count[d]);
    for (int i = 0; i < a.KnotCount(d); i++) EXPECT_TRUE(SameBits(a.Knot(d, i), b.Knot(d, i))) << "knot " << d << "," << i;
  }
  for (int i = 0; i < a.m_cv_count[0]; i++)
    for (int j = 0; j < a.m_cv_count[1]; j++)
      for (int k = 0; k < a.CVSize(); k++)
        EXPECT_TRUE(SameBits(a.CV(i, j)[k], b.CV(i, j)[k])) << "cv " << i << "," << j << "," << k;
}

void ExpectSamePoint(const ON_3dPoint& a, const ON_3dPoint& b) {
  EXPECT_TRUE(SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z));
}

void ExpectSameCurve(const ON_Curve* a, const ON_Curve* b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The types must match exactly, so each dynamic_cast of b below gives a non-null pointer of the
  // same kind as a.
  ASSERT_EQ(typeid(*a), typeid(*b));
  // NURBS curves are tested first. Any kind not handled below ends in the explicit failure at the
  // end, instead of passing silently.
  if (auto* n = ON_NurbsCurve::Cast(a)) return ExpectSameNurbs(*n, *ON_NurbsCurve::Cast(b));
  if (auto* l = dynamic_cast<const ON_LineCurve*>(a)) {
    auto* m = dynamic_cast<const ON_LineCurve*>(b);
    ExpectSamePoint(l->m_line.from, m->m_line.from);
    ExpectSamePoint(l->m_line.to, m->m_line.to);
    EXPECT_TRUE(SameBits(l->m_t[0], m->m_t[0]) && SameBits(l->m_t[1], m->m_t[1]));
    return;
  }
  if (auto* c = dynamic_cast<const ON_ArcCurve*>(a)) {
    auto* d = dynamic_cast<const ON_ArcCurve*>(b);
    ExpectSamePoint(c->m_arc.plane.origin, d->m_arc.plane.origin);
    ExpectSamePoint(ON_3dPoint(c->m_arc.plane.xaxis), ON_3dPoint(d->m_arc.plane.xaxis));
    ExpectSamePoint(ON_3dPoint(c->m_arc.plane.yaxis), ON_3dPoint(d->m_arc.plane.yaxis));
    ExpectSamePoint(ON_3dPoint(c->m_arc.plane.zaxis), ON_3dPoint(d->m_arc.plane.zaxis));
    EXPECT_TRUE(SameBits(c->m_arc.radius, d->m_arc.radius));
    EXPECT_TRUE(SameBits(c->m_arc.m_angle[1], d->m_arc.m_angle[1]));
    EXPECT_TRUE(SameBits(c->m_t[1], d->m_t[1]));
    return;
  }
  if (auto* p = dynamic_cast<const ON_PolylineCurve*>(a)) {
    auto* q = dynamic_cast<const ON_PolylineCurve*>(b);
    ASSERT_EQ(p->PointCount(), q->PointCount());
    for (int i = 0; i < p->PointCount(); i++) {
      ExpectSamePoint(p->m_pline[i], q->m_pline[i]);
      EXPECT_TRUE(SameBits(p->m_t[i], q->m_t[i]));
    }
    return;
  }
  if (auto* p = dynamic_cast<const ON_PolyCurve*>(a)) {
    auto* q = dynamic_cast<const ON_PolyCurve*>(b);
    ASSERT_EQ(p->Count(), q->Count());
    EXPECT_TRUE(SameBits(p->Domain()[0], q->Domain()[0]) && SameBits(p->Domain()[1], q->Domain()[1]));
    // Segments are compared with a recursive call, so nested polycurves and their line and arc
    // segments are checked all the way down.
    for (int i = 0; i < p->Count(); i++) ExpectSameCurve(p->SegmentCurve(i), q->SegmentCurve(i));
    return;
  }
  ADD_FAILURE() << "curve kind not compared";
}

void ExpectSameBrep(const ON_Brep* a, const ON_Brep* b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->FaceCount(), b->FaceCount());
  ASSERT_EQ(a->EdgeCount(), b->EdgeCount());
  ASSERT_EQ(a->VertexCount(), b->VertexCount());
  ASSERT_EQ(a->TrimCount(), b->TrimCount());
  // Faces are compared through their NURBS form, so a plane face and a NURBS face of the same
  // shape still have to match to the last bit.
  for (int i = 0; i < a->FaceCount(); i++) {
    ON_NurbsSurface sa, sb;
    ASSERT_TRUE(a->Face(i)->GetNurbForm(sa));
    ASSERT_TRUE(b->Face(i)->GetNurbForm(sb));
    ExpectSameNurbs(sa, sb);
  }
  for (int i = 0; i < a->EdgeCount(); i++) ExpectSameNurbs(a->Edge(i)->m_curve, b->Edge(i)->m_curve);
  for (int i = 0; i < a->VertexCount(); i++) ExpectSamePoint(a->Vertex(i)->Point(), b->Vertex(i)->Point());
  EXPECT_EQ(a->IsSolid(), b->IsSolid());
}

void ExpectSameAttributes(const CRhinoObjectAttributes& a, const CRhinoObjectAttributes& b) {
  EXPECT_EQ(a.m_uuid, b.m_uuid);
  EXPECT_EQ(a.m_name, b.m_name);
  EXPECT_EQ(a.m_layer_index, b.m_layer_index);
  EXPECT_EQ(a.m_color, b.m_color);
  EXPECT_EQ(a.m_color_source, b.m_color_source);
  EXPECT_EQ(a.m_mode, b.m_mode);
  // Display-mode references must match in count and in order, both viewport and mode per entry.
  ASSERT_EQ(a.m_dmref.size(), b.m_dmref.size());
  for (size_t i = 0; i < a.m_dmref.size(); i++) {
    EXPECT_EQ(a.m_dmref[i].m_viewport_id, b.m_dmref[i].m_viewport_id);
    EXPECT_EQ(a.m_dmref[i].m_display_material_id, b.m_dmref[i].m_display_material_id);
  }
  EXPECT_EQ(a.m_group, b.m_group);
  EXPECT_EQ(a.m_analysis_modes, b.m_analysis_modes);
  EXPECT_EQ(a.m_visible, b.m_visible);
  EXPECT_EQ(a.m_url, b.m_url);
}

void ExpectSameObject(const CRhinoObject* a, const CRhinoObject* b) {
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(typeid(*a), typeid(*b));
  EXPECT_EQ(a->ObjectType(), b->ObjectType());
  EXPECT_EQ(a->IsReference(), b->IsReference());
  ExpectSameAttributes(a->Attributes(), b->Attributes());
  const ON_Geometry* ga = a->Geometry();
  const ON_Geometry* gb = b->Geometry();
  // The object is dispatched on a's geometry kind, and b is cast the same way. A null cast of b is
  // caught by the null assert inside the helper.
  if (auto* c = ON_Curve::Cast(ga)) return ExpectSameCurve(c, ON_Curve::Cast(gb));
  if (auto* br = ON_Brep::Cast(ga)) return ExpectSameBrep(br, ON_Brep::Cast(gb));
  if (auto* m = ON_Mesh::Cast(ga)) {
    auto* n = ON_Mesh::Cast(gb);
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(m->VertexCount(), n->VertexCount());
    ASSERT_EQ(m->FaceCount(), n->FaceCount());
    ASSERT_EQ(m->m_N.Count(), n->m_N.Count());
    for (int i = 0; i < m->VertexCount(); i++) ExpectSamePoint(m->m_V[i], n->m_V[i]);
    for (int i = 0; i < m->m_N.Count(); i++) ExpectSamePoint(ON_3dPoint(m->m_N[i]), ON_3dPoint(n->m_N[i]));
    for (int i = 0; i < m->FaceCount(); i++)
      for (int k = 0; k < 4; k++) EXPECT_EQ(m->m_F[i].vi[k], n->m_F[i].vi[k]);
    return;
  }
  if (auto* d = ON_TextDot::Cast(ga)) {
    auto* e = ON_TextDot::Cast(gb);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(d->m_text, e->m_text);
    EXPECT_EQ(d->m_fontface, e->m_fontface);
    EXPECT_EQ(d->m_height, e->m_height);
    return ExpectSamePoint(d->m_point, e->m_point);
  }
  if (auto* p = ON_Point::Cast(ga)) {
    ASSERT_NE(ON_Point::Cast(gb), nullptr);
    return ExpectSamePoint(p->point, ON_Point::Cast(gb)->point);
  }
  ADD_FAILURE() << "geometry kind not compared";
}

// Circles, a box, a torus, a mesh and text dots on two layers, with every
// curve kind, attributes of every sort, a group, a reference object and a
// deleted object.
class ModelFile : public ::testing::Test {
 protected:
  CRhinoDoc doc;
  // The deleted point is kept so the load test can check that its id is absent from the loaded
  // document.
  CRhinoObject* deleted = nullptr;
  std::string path = TempPath("model.jcd");

  void SetUp() override {
    ON_Layer stones;
    stones.m_name = L"石 Stones";
    stones.m_color = ON_Color(200, 30, 40);
    stones.m_locked = true;
    int li = doc.m_layer_table.AddLayer(stones);
    // Layer 0 already exists in a new document, so the first added layer has index 1. The load
    // test expects exactly two layers.
    ASSERT_EQ(li, 1);
    ON_Group g;
    g.m_name = L"head";
    int gi = doc.m_group_table.AddGroup(g);
    doc.SetAbsoluteTolerance(0.01);
    doc.SetAngleToleranceRadians(0.5 * ON_PI / 180.0);
    doc.SetActiveConstructionPlane(ON_Plane(ON_3dPoint(1, 2, 3), ON_3dVector(0, 1, 0)));

    CRhinoObjectAttributes a;
    a.m_layer_index = li;
    // The quotes, backslash and half-width katakana check that names with characters needing
    // escapes survive the file text.
    a.m_name = L"girdle \"1\"\\ ｽｹｰﾙ";
    a.m_color = ON_Color(1, 2, 3);
    a.m_color_source = CRhinoObjectAttributes::color_from_object;
    // Two references on different viewports. The load test needs both back, in this order.
    a.AddDisplayMaterialRef({RhinoHostViewportId(), ON_UuidFromString("C0FFEE00-1111-2222-3333-444455556666")});
    a.AddDisplayMaterialRef({ON_UuidFromString("C0FFEE00-1111-2222-3333-444455556667"), CRhinoDisplayAttrsMgr::WireframeId()});
    a.m_analysis_modes = {ON_UuidFromString("DEADBEEF-0000-0000-0000-000000000001")};
    // A tab inside the URL checks that control characters in a value are written and read back.
    a.m_url = L"https://example.com/x?a=1\tb";
    a.AddToGroup(gi);
    // The circle is centred at z = -0.0. Because SameBits is used, a reader that turned it into
    // +0.0 would fail.
    ASSERT_NE(doc.AddCurveObject(ON_Circle(ON_3dPoint(0.1, 1.0 / 3, -0.0), 0.7), &a), nullptr);

    ON_NurbsCurve nc;
    ON_Circle tilted(ON_Plane(ON_3dPoint(5, 5, 1), ON_3dVector(0.3, -0.2, 0.9)), 1.0 / 7);
    ASSERT_TRUE(tilted.GetNurbForm(nc));
    a.m_name = L"nurbs circle";
    // The same attribute object is reused for the NURBS circle. Clearing the group keeps only the
    // first circle in "head", and this object is locked instead.
    a.m_group.clear();
    a.m_mode = ON::locked_object;
    ASSERT_NE(doc.AddCurveObject(nc, &a), nullptr);

    CRhinoObjectAttributes b;  // layer 0, defaults
    b.m_mode = ON::hidden_object;
    // Tiny, subnormal and the largest coordinates a document may hold.
    ASSERT_NE(doc.AddCurveObject(ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(1e-300, 5e-324, -ON_MODEL_LIMIT)), &b),
              nullptr);
    // The polyline has three points with parameters 0, 1 and 2 (per-point m_t values are compared
    // on load).
    ON_3dPointArray pts;
    pts.Append(ON_3dPoint(0, 0, 0));
    pts.Append(ON_3dPoint(1, 0.1, 0));
    pts.Append(ON_3dPoint(2, 0, 0.2));
    ASSERT_NE(doc.AddCurveObject(ON_PolylineCurve(pts)), nullptr);
    ON_PolyCurve pc;
    pc.Append(new ON_LineCurve(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 0, 0)));
    pc.Append(new ON_ArcCurve(ON_Arc(ON_3dPoint(1, 0, 0), ON_3dPoint(1.5, 0.5, 0), ON_3dPoint(2, 0, 0))));
    ASSERT_NE(doc.AddCurveObject(pc), nullptr);

    std::unique_ptr<ON_Brep> box(BoxBrep(1, 2, 3));
    ASSERT_EQ(box->FaceCount(), 6);
    // The attributes are reset so the box does not inherit the locked mode, layer 1 or references
    // from the curves above.
    a = CRhinoObjectAttributes();
    a.m_name = L"box";
    ASSERT_NE(doc.AddBrepObject(*box, &a), nullptr);
    // An extrusion is built from the same box, so two objects of different kinds share one shape.
    ASSERT_NE(doc.AddExtrusionObject(*box), nullptr);
    ON_NurbsSurface torus = Torus(3.0, 0.75);
    a.m_name = L"ring";
    a.m_layer_index = li;
    ASSERT_NE(doc.AddSurfaceObject(torus, &a), nullptr);

    ON_Mesh mesh;  // tetrahedron with vertex normals
    for (ON_3dPoint p : {ON_3dPoint(0, 0, 0), ON_3dPoint(1, 0, 0), ON_3dPoint(0, 1, 0), ON_3dPoint(0, 0, 1)})
      mesh.m_V.Append(p);
    mesh.m_F.SetCount(4);
    mesh.SetTriangle(0, 0, 2, 1);
    mesh.SetTriangle(1, 0, 1, 3);
    mesh.SetTriangle(2, 1, 2, 3);
    mesh.SetTriangle(3, 0, 3, 2);
    // Vertex normals make the mesh comparison also cover m_N, which must keep both its count and
    // its values.
    mesh.ComputeVertexNormals();
    ASSERT_NE(doc.AddMeshObject(mesh), nullptr);

    a = CRhinoObjectAttributes();
    a.m_layer_index = li;
    ON_TextDot dot(ON_3dPoint(1, 1, 1), L"１．２５ｍｍ 石");
    dot.m_height = 18;
    ASSERT_NE(doc.AddTextDot(dot, &a), nullptr);
    ASSERT_NE(doc.AddTextDot(ON_TextDot(ON_3dPoint(2, 2, 2), L"0.80")), nullptr);
    ASSERT_NE(doc.AddPointObject(ON_3dPoint(-1, -2, -3), nullptr, nullptr, true), nullptr);
    deleted = doc.AddPointObject(ON_3dPoint(9, 9, 9));
    // A deleted object stays in doc.Objects() with IsDeleted set. Both the writer and the
    // comparison loop must skip it.
    ASSERT_TRUE(doc.DeleteObject(deleted));
  }
  // Only the model file is removed here. The other tests remove their own extra files.
  void TearDown() override { remove(path.c_str()); }
};

TEST_F(ModelFile, SavesAndLoadsUnchanged) {
  // err starts out non-empty, so the check below proves that a successful write clears it.
  std::string err = "stale";
  ASSERT_TRUE(RhinoWriteDocument(doc, path, &err)) << err;
  EXPECT_TRUE(err.empty());
  CRhinoDoc loaded;
  ASSERT_TRUE(RhinoReadDocument(loaded, path, &err)) << err;

  // The tolerance is compared with the literal 0.01, so the value written and read must be exactly
  // that double.
  EXPECT_TRUE(SameBits(loaded.AbsoluteTolerance(), 0.01));
  EXPECT_TRUE(SameBits(loaded.AngleToleranceRadians(), doc.AngleToleranceRadians()));
  ExpectSamePoint(loaded.ActiveConstructionPlane().origin, doc.ActiveConstructionPlane().origin);
  ExpectSamePoint(ON_3dPoint(loaded.ActiveConstructionPlane().xaxis), ON_3dPoint(doc.ActiveConstructionPlane().xaxis));
  ASSERT_EQ(loaded.LayerTable().LayerCount(), 2);
  for (int i = 0; i < 2; i++) {
    const ON_Layer &x = doc.LayerTable()[i], &y = loaded.LayerTable()[i];
    EXPECT_EQ(x.m_name, y.m_name);
    EXPECT_EQ(x.m_id, y.m_id);
    EXPECT_EQ(x.m_color, y.m_color);
    EXPECT_EQ(x.m_locked, y.m_locked);
    EXPECT_EQ(x.m_visible, y.m_visible);
  }
  EXPECT_EQ(loaded.LayerTable()[1].m_name, ON_wString(L"石 Stones"));
  ASSERT_EQ(loaded.GroupTable().GroupCount(), 1);
  EXPECT_EQ(loaded.GroupTable()[0].m_id, doc.GroupTable()[0].m_id);
  EXPECT_EQ(loaded.GroupTable()[0].m_name, ON_wString(L"head"));

  // Deleted objects are not written; the rest come back in order.
  ASSERT_EQ(loaded.ObjectCount(true), doc.ObjectCount(false));
  EXPECT_EQ(loaded.LookupObject(deleted->Id()), nullptr);
  // k only advances for live originals, so the n-th live object of doc is paired with
  // loaded.Objects()[n], and order must be kept.
  size_t k = 0;
  for (const CRhinoObject* o : doc.Objects()) {
    if (o->IsDeleted()) continue;
    SCOPED_TRACE(std::to_string(k) + ": " + o->Attributes().m_name.ToUtf8());
    const CRhinoObject* p = loaded.Objects()[k++];
    EXPECT_EQ(loaded.LookupObject(o->Id()), p);
    ExpectSameObject(o, p);
  }
  // A freshly read document must not count as changed.
  EXPECT_FALSE(loaded.IsModified());

  // Writing the loaded document gives the same file (brep blocks aside: the
  // engine's text may differ in flags that do not change the shape).
  std::string again = TempPath("again.jcd");
  ASSERT_TRUE(RhinoWriteDocument(loaded, again, &err)) << err;
  // Both files go through WithoutBlocks, so brep text and the checksum line are left out of the
  // comparison. Every other line must be equal.
  std::istringstream first(WithoutBlocks(ReadAll(path))), second(WithoutBlocks(ReadAll(again)));
  std::string l1, l2;
  for (int line = 1; std::getline(first, l1); line++) {
    ASSERT_TRUE(std::getline(second, l2)) << "line " << line;
    ASSERT_EQ(l1, l2) << "line " << line;
  }
  // The second file must not have extra lines after the first one ends.
  EXPECT_FALSE(std::getline(second, l2));
  remove(again.c_str());
}

TEST_F(ModelFile, DamagedFilesAreRefusedWithAMessage) {
  std::string err;
  ASSERT_TRUE(RhinoWriteDocument(doc, path, &err)) << err;
  const std::string good = ReadAll(path);
  // Only the first occurrence is replaced. If the text is not found, the failure is reported and
  // the unchanged text is used, so that case's message check fails too.
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  std::string flipped = good;
  // The middle character always changes: '1' becomes '2', and anything else becomes '1'.
  flipped[good.size() / 2] = flipped[good.size() / 2] == '1' ? '2' : '1';
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"empty", "", "empty"},
      {"not a document", "solid box\nfacet normal 0 0 1\n", "not a JCAD document"},
      {"header only", "JCAD document\n", "truncated"},
      {"cut in the header", "JCAD doc", "truncated"},
      {"cut in half", good.substr(0, good.size() / 2), "truncated"},
      {"last byte missing", good.substr(0, good.size() - 1), "truncated"},
      {"one character changed", flipped, "checksum"},
      {"newer version", Resealed(edit("version 1\n", "version 2\n")), "version 2 is not supported"},
      {"unknown object kind", Resealed(edit("object mesh", "object blob")), "unknown object kind \"blob\""},
      {"layer out of range", Resealed(edit("attributes " + ON_UuidToString(doc.Objects()[0]->Id()) + " 1",
                                           "attributes " + ON_UuidToString(doc.Objects()[0]->Id()) + " 9")),
       "layer index 9 out of range"},
      {"bad number", Resealed(edit("tolerance 0x", "tolerance zz")), "bad number"},
      {"huge count", Resealed(edit("objects ", "objects 99999")), "larger than the file"},
  };
  // Every damaged text must be refused with its message and with the file's path. The target must
  // be left with no objects and only its default layer.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = TempPath("bad.jcd");
    WriteAll(bad, c.text);
    CRhinoDoc target;
    err.clear();
    EXPECT_FALSE(RhinoReadDocument(target, bad, &err));
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_NE(err.find(bad), std::string::npos) << err;  // names the file
    EXPECT_EQ(target.ObjectCount(true), 0);
    EXPECT_EQ(target.LayerTable().LayerCount(), 1);
    remove(bad.c_str());
  }
  // A line number points at the damage.
  std::string bad = TempPath("knots.jcd");
  // 0x1p+9 is 512 in hex-float, placed before 0, so the knots decrease. The file is resealed, so
  // the reader gets as far as the knot check.
  WriteAll(bad, Resealed(edit("\nknots 0x0p+0 0x0p+0", "\nknots 0x1p+9 0x0p+0")));
  CRhinoDoc target;
  EXPECT_FALSE(RhinoReadDocument(target, bad, &err));
  EXPECT_NE(err.find("knots out of order"), std::string::npos) << err;
  EXPECT_NE(err.find("line "), std::string::npos) << err;
  remove(bad.c_str());
}

TEST(DocFile, MissingFilesAndUnwritablePaths) {
  CRhinoDoc doc;
  std::string err;
  // A missing directory must fail on read, with an error that has the path and the system's "No
  // such file" text.
  EXPECT_FALSE(RhinoReadDocument(doc, "/nonexistent/dir/model.jcd", &err));
  EXPECT_NE(err.find("/nonexistent/dir/model.jcd"), std::string::npos);
  EXPECT_NE(err.find("No such file"), std::string::npos) << err;
  EXPECT_FALSE(RhinoWriteDocument(doc, "/nonexistent/dir/model.jcd", &err));
  EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
}

TEST(DocFile, ReadingNeedsAnEmptyDocument) {
  CRhinoDoc doc;
  doc.AddPointObject(ON_3dPoint(1, 2, 3));
  std::string path = TempPath("one.jcd"), err;
  ASSERT_TRUE(RhinoWriteDocument(doc, path, &err)) << err;
  // Reading into a document that already holds an object is refused, and the object stays.
  EXPECT_FALSE(RhinoReadDocument(doc, path, &err));
  EXPECT_NE(err.find("not empty"), std::string::npos) << err;
  EXPECT_EQ(doc.ObjectCount(true), 1);
  remove(path.c_str());
}

class MadeDocuments : public jtest::HostTest {};

// After Plimuraith, Raineichalt or Bratotand, every open and save changed
// the last bits of some numbers (a direction component 8.33e-17 became
// 1.11e-16): reading rebuilt the shapes' frames. Stones seated on the ring's
// band by Statrark, Raineichalt or Bratotand still saved other bytes on every
// reopening (a != b != c): their facets' frames, off every axis, never come
// back the same from a rebuild. A document saved after a command reopens and
// saves byte for byte, and again.
TEST_F(MadeDocuments, DocumentsMadeByCommandsReopenByteForByte) {
  // The ring example comes from the source tree, so the test depends on JCAD_SOURCE_DIR pointing
  // at it.
  const std::string ring = std::string(JCAD_SOURCE_DIR) + "/examples/ring.jcd";
  const struct {
    std::string command;
    bool on_ring;
    std::vector<std::string> lines;
  } cases[] = {
      {"Plimuraith", true, {"Plimuraith", "18,0.7,2.6", "Enter"}},
      {"Raineichalt", false, {"Raineichalt", "pick circle2", "", "pick plane10", ""}},
      {"Bratotand", false, {"Bratotand", "pick circle2", "", "pick plane10", "Flip=Yes", ""}},
      {"Statrark on the band", true, {"Statrark", "pick ring", "1.5", "-6,8,1", "Enter"}},
      {"Raineichalt on the band", true, {"Raineichalt", "pick girdle", "", "pick ring", ""}},
      {"Bratotand on the band", true, {"Bratotand", "pick girdle", "", "pick ring", ""}},
  };
  // Three files: a is saved after the command, b after reopening a, and c after reopening b.
  const std::string files[3] = {TempPath("made_a.jcd"), TempPath("made_b.jcd"), TempPath("made_c.jcd")};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_EQ(Run({"New"}), 0) << Output();
    if (c.on_ring) {
      // A stone's girdle seated on the outside of the band, off every axis.
      ASSERT_EQ(Run({"Open " + ring, "Gifiamerk", "pick ring", "1.5", "2.4588,-9.1763,1.4", "Esc", "Esc"}), 0)
          << Output();
      std::vector<CRhinoObject*> live = Live();
      // The newest live object must be the curve that Gifiamerk just added, which is the one
      // renamed below.
      ASSERT_TRUE(!live.empty() && ON_Curve::Cast(live.back()->Geometry())) << Output();
      CRhinoObjectAttributes named = live.back()->Attributes();
      named.m_name = L"girdle";
      // The name "girdle" lets the case lines pick the curve with "pick girdle".
      ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(live.back()), named));
    } else {
      AddPlane("plane10");
      AddCircle("circle2", ON_3dPoint(0, 0, 0), 1.0);
    }
    const int before = Doc().ObjectCount();
    ASSERT_EQ(Run(c.lines), 0) << Output();
    ASSERT_EQ(LastResult(), CRhinoCommand::success) << Output();
    // The command must add at least one object, so the saved file holds the new shapes.
    ASSERT_GT(Doc().ObjectCount(), before) << Output();
    ASSERT_EQ(Run({"Save " + files[0]}), 0) << Output();
    // When k is 1, a is opened and b saved. When k is 2, b is opened and c saved. Each step reads
    // the previous file.
    for (int k = 1; k < 3; k++) ASSERT_EQ(Run({"Open " + files[k - 1], "Save " + files[k]}), 0) << Output();
    const std::string made = ReadAll(files[0]);
    // These are compared with == inside EXPECT_TRUE, so a mismatch prints only the message and not
    // both whole files.
    EXPECT_TRUE(ReadAll(files[1]) == made) << "the first reopening saved other bytes";
    EXPECT_TRUE(ReadAll(files[2]) == made) << "the second reopening saved other bytes";
  }
  // The three files are removed only after all cases have run, since each case writes over the
  // same names.
  for (const std::string& f : files) remove(f.c_str());
}

}  // namespace
