// No NaN or inf reaches a document: boxes never skip an invalid point, the
// document refuses geometry that breaks the finiteness rule (with a
// message, keeping the old object), files holding such numbers are refused
// naming the object, and no saved file holds one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

using jtest::ReadAll;
using jtest::HostTest;
using jtest::WriteAll;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

ON_NurbsCurve Cubic(int bad, double value, int bad_weight = -1, double weight = 1) {
  ON_NurbsCurve c(3, bad_weight >= 0, 4, 5);
  for (int i = 0; i < c.KnotCount(); i++) c.SetKnot(i, i < 3 ? 0.0 : i > 4 ? 2.0 : i - 2.0);
  for (int i = 0; i < 5; i++) {
    const double w = i == bad_weight ? weight : 1.0;
    c.SetCV(i, ON_4dPoint(i * w, (i == bad ? value : 0.5 * i) * w, 0, w));
  }
  return c;
}

ON_Mesh Triangle(const ON_3dPoint& c) {
  ON_Mesh m;
  m.m_V.Append(ON_3dPoint(0, 0, 0));
  m.m_V.Append(ON_3dPoint(1, 0, 0));
  m.m_V.Append(c);
  ON_MeshFace f;
  f.vi[0] = 0, f.vi[1] = 1, f.vi[2] = f.vi[3] = 2;
  m.m_F.Append(f);
  return m;
}

// A point that is not finite spoils every box it enters, wherever it is.
TEST(Finiteness, BoxesNeverSkipAnInvalidPoint) {
  ON_BoundingBox b;
  b.Set(ON_3dPoint(0, 0, 0), false);
  b.Set(ON_3dPoint(kNaN, 0, 0), true);
  b.Set(ON_3dPoint(5, 5, 5), true);
  EXPECT_FALSE(b.IsValid());
  ON_BoundingBox u(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 1, 1));
  u.Union(b);
  EXPECT_FALSE(u.IsValid());

  ON_3dPointArray pts;
  for (double y : {0.0, kInf, 2.0}) pts.Append(ON_3dPoint(1, y, 0));
  ON_NurbsSurface srf(3, false, 2, 2, 2, 2);
  for (int i = 0; i < 4; i++) srf.SetKnot(i / 2, i % 2, i % 2);
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) srf.SetCV(i, j, ON_3dPoint(i, j, i == 1 && j == 0 ? kNaN : 0));
  ON_PolyCurve pc;
  pc.Append(new ON_LineCurve(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 0, 0)));
  pc.Append(new ON_NurbsCurve(Cubic(2, kInf)));
  const struct {
    const char* what;
    ON_Geometry* g;
  } cases[] = {
      {"NURBS curve, NaN in the middle", new ON_NurbsCurve(Cubic(2, kNaN))},
      {"NURBS curve, inf at the end", new ON_NurbsCurve(Cubic(4, kInf))},
      {"NURBS curve, weight 0", new ON_NurbsCurve(Cubic(-1, 0, 2, 0.0))},
      {"NURBS surface, NaN corner", new ON_NurbsSurface(srf)},
      {"polyline, inf in the middle", new ON_PolylineCurve(pts)},
      {"polycurve, inf in its second segment", new ON_PolyCurve(pc)},
      {"mesh, NaN vertex", new ON_Mesh(Triangle(ON_3dPoint(0, kNaN, 0)))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ON_BoundingBox box;
    EXPECT_FALSE(c.g->GetBoundingBox(box, false) && box.IsValid());
    EXPECT_FALSE(ON_IsFiniteGeometry(*c.g));
    CRhinoDoc doc;
    EXPECT_EQ(doc.AddGeometry(*c.g), nullptr);
    delete c.g;
  }
}

// The rule itself: positions within the model limit, weights positive,
// domains finite and increasing, and the message names what breaks it.
TEST(Finiteness, TheRuleNamesWhatBreaksIt) {
  ON_Plane tilted = ON_Plane::World_xy;
  tilted.yaxis.z = kNaN;
  ON_LineCurve flipped(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 0, 0));
  flipped.m_t[0] = 1, flipped.m_t[1] = kInf;
  const struct {
    const char* what;
    ON_Geometry* g;
    const char* why;  // null: obeys the rule
  } cases[] = {
      {"at the limit", new ON_Point(ON_3dPoint(ON_MODEL_LIMIT, -ON_MODEL_LIMIT, 0)), nullptr},
      {"beyond the limit", new ON_Point(ON_3dPoint(0, 1.0000001e7, 0)), "lies beyond the model limit of 1e+07 units"},
      {"dot at inf", new ON_TextDot(ON_3dPoint(kInf, 0, 0), L"x"), "the dot's point is not finite"},
      {"negative weight", new ON_NurbsCurve(Cubic(-1, 0, 3, -0.5)), "the weight of control point 3 of the curve is not positive"},
      {"NaN control point", new ON_NurbsCurve(Cubic(1, kNaN)), "control point 1 of the curve is not finite"},
      {"line domain", new ON_LineCurve(flipped), "the domain of the curve is not finite"},
      {"mesh normal", new ON_Mesh(Triangle(ON_3dPoint(0, 1, 0))), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_EQ(ON_IsFiniteGeometry(*c.g, &why), c.why == nullptr) << why;
    if (c.why) { EXPECT_TRUE(Contains(why, c.why)) << why; }
    delete c.g;
  }
  ON_Mesh m = Triangle(ON_3dPoint(0, 1, 0));
  m.m_N.Append(ON_3dVector(0, 0, 1));
  m.m_N.Append(ON_3dVector(0, kNaN, 1));
  std::string why;
  EXPECT_FALSE(ON_IsFiniteGeometry(m, &why));
  EXPECT_TRUE(Contains(why, "normal 1 of the mesh is not finite")) << why;
  EXPECT_FALSE(ON_IsFinitePlane(tilted));
  CRhinoDoc doc;
  doc.SetActiveConstructionPlane(tilted);
  EXPECT_TRUE(ON_IsFinitePlane(doc.ActiveConstructionPlane()));
}

// A brep moved by 1e200 crashed the program while the engine rebuilt its
// tables: a map that leaves the model limit is refused, the brep unchanged.
TEST(Finiteness, TransformsBeyondTheModelLimitAreRefusedBeforeTheEngine) {
  const struct {
    const char* what;
    ON_Xform xf;
    bool ok;
  } cases[] = {
      {"moved by 1e200", ON_Xform::TranslationTransformation(ON_3dVector(0, 1e200, 0)), false},
      {"scaled by 1e10", ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 1e10), false},
      // Past sqrt(3) x 1e7 = 1.73e7, the farthest a rotation may carry a box
      // corner of a shape that stays within the limit.
      {"moved by 2e7", ON_Xform::TranslationTransformation(ON_3dVector(2e7, 0, 0)), false},
      {"moved by 1e6", ON_Xform::TranslationTransformation(ON_3dVector(1e6, 0, 0)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ON_Brep> b(jtest::MakeBoxBrep(ON_3dPoint(0, 0, 0), ON_3dPoint(10, 10, 10)));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Transform(c.xf), c.ok);
    ON_BoundingBox box;
    ASSERT_TRUE(b->GetBoundingBox(box));
    EXPECT_NEAR(box.m_min.x, c.ok ? 1e6 : 0.0, 1e-6);
    EXPECT_NEAR(box.m_max.y, 10.0, 1e-6);
    EXPECT_TRUE(b->IsValid());
  }
}

class FinitenessHost : public HostTest {
 protected:
  std::string File(const std::string& name) const { return PublicDir() + "/" + name; }
};

// A command whose result breaks the rule adds nothing, says so, and leaves
// the old object; no saved document holds a number that is not finite.
TEST_F(FinitenessHost, CommandsAddNothingThatBreaksTheRule) {
  AddCircle("stone", ON_3dPoint(1, 2, 0), 0.5);
  AddBox("box", ON_3dPoint(0, 0, 0), ON_3dPoint(2, 2, 2));
  ASSERT_EQ(Run({"Laigreinil => failure", "pick stone", "", "1.7976931348623157e308"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "Nothing was added to the document: ")) << Output();
  EXPECT_TRUE(Contains(Output(), "beyond the model limit")) << Output();
  EXPECT_EQ(Live().size(), 2u);

  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Theisugais => failure", "pick box", "Enter", "1e300"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "Nothing was added to the document: ")) << Output();
  ASSERT_EQ(Live().size(), 2u);
  EXPECT_NE(Named("box"), nullptr);
  ON_BoundingBox b;
  ASSERT_TRUE(Named("box")->Geometry()->GetBoundingBox(b));
  EXPECT_NEAR(b.m_max.x, 2.0, 1e-9);

  ASSERT_EQ(Run({("Save " + File("model.jcd")).c_str()}), 0) << Output();
  const std::string text = ReadAll(File("model.jcd"));
  EXPECT_FALSE(Contains(text, "nan") || Contains(text, "inf")) << text.substr(0, 400);

  // Geometry spoiled in place (as a faulty plug-in could) is not saved.
  const double spoiled = kNaN;
  Named("stone")->SetGeometry(new ON_Point(ON_3dPoint(0, spoiled, 0)));
  Host().ClearOutput();
  EXPECT_EQ(Run({("Save " + File("spoiled.jcd")).c_str()}), 1);
  EXPECT_TRUE(Contains(Output(), "the point is not finite")) << Output();
  EXPECT_TRUE(ReadAll(File("spoiled.jcd")).empty());
}

// A document file holding NaN, inf or a weight that is not positive in any
// of its records is refused, naming the object; the open document stays.
TEST_F(FinitenessHost, FilesWithNumbersThatAreNotFiniteAreRefused) {
  {
    CRhinoDoc doc;
    auto named = [](const char* n) {
      CRhinoObjectAttributes a;
      a.m_name = n;
      return a;
    };
    CRhinoObjectAttributes a = named("line");
    ASSERT_NE(doc.AddCurveObject(ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 1, 0)), &(a = named("line"))), nullptr);
    ON_3dPointArray pts;
    for (int i = 0; i < 3; i++) pts.Append(ON_3dPoint(i, i * i, 0));
    ASSERT_NE(doc.AddCurveObject(ON_PolylineCurve(pts), &(a = named("poly"))), nullptr);
    ASSERT_NE(doc.AddCurveObject(Cubic(-1, 0, 2, 0.5), &(a = named("nurbs"))), nullptr);
    ON_Mesh m = Triangle(ON_3dPoint(0, 1, 0));
    m.ComputeFaceNormals();
    m.ComputeVertexNormals();
    ASSERT_NE(doc.AddMeshObject(m, &(a = named("mesh"))), nullptr);
    ASSERT_NE(doc.AddPointObject(ON_3dPoint(1, 2, 3), &(a = named("point"))), nullptr);
    std::string err;
    ASSERT_TRUE(RhinoWriteDocument(doc, File("good.jcd"), &err)) << err;
  }
  const std::string good = ReadAll(File("good.jcd"));
  // Replaces the token-th number (counting from 1 after the record's word)
  // of the first line that starts with `record`.
  auto edited = [&](const std::string& record, int token, const std::string& value) {
    const size_t at = good.find("\n" + record + " ") + 1;
    const size_t eol = good.find('\n', at);
    std::istringstream words(good.substr(at, eol - at));
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    w[(size_t)token] = value;
    std::string line;
    for (const std::string& s : w) line += (line.empty() ? "" : " ") + s;
    return jtest::Resealed(good.substr(0, at) + line + good.substr(eol));
  };
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"construction plane", edited("cplane", 2, "nan"), "the construction plane: the origin of the plane is not finite"},
      {"line end", edited("line", 4, "inf"), "(curve \"line\""},
      {"line domain", edited("line", 7, "nan"), "the domain of the curve is not finite"},
      {"NURBS weight 0", edited("cv", 4, "0x0p+0"), "is not positive"},
      {"NURBS weight negative", edited("cv", 4, "-0x1p-1"), "is not positive"},
      {"NURBS control point", edited("cv", 2, "-inf"), "(curve \"nurbs\""},
      {"NURBS knot", edited("knots", 7, "inf"), "knot 6 of the curve is not finite"},
      {"mesh vertex", edited("v", 2, "nan"), "vertex 0 of the mesh is not finite"},
      {"mesh normal", edited("n", 3, "inf"), "normal 0 of the mesh is not finite"},
      {"mesh face normal", edited("fn", 1, "nan"), "face normal 0 of the mesh is not finite"},
      {"point", edited("point", 1, "1e400"), "(point \"point\""},
  };
  AddBox("kept");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(File("bad.jcd"), c.text);
    Host().ClearOutput();
    EXPECT_EQ(Run({("Open " + File("bad.jcd")).c_str()}), 1);
    EXPECT_TRUE(Contains(Output(), "Open: cannot read '" + File("bad.jcd") + "'")) << Output();
    EXPECT_TRUE(Contains(Output(), c.message)) << Output();
    ASSERT_EQ(Live().size(), 1u);
    EXPECT_NE(Named("kept"), nullptr);
  }
  // The polyline's point and parameter, found by their record.
  const size_t poly = good.find("polyline 3\n");
  ASSERT_NE(poly, std::string::npos);
  for (int token : {1, 3}) {
    SCOPED_TRACE(token);
    const size_t at = poly + 11, eol = good.find('\n', at);
    std::istringstream words(good.substr(at, eol - at));
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    w[(size_t)token] = "nan";
    std::string line;
    for (const std::string& s : w) line += (line.empty() ? "" : " ") + s;
    WriteAll(File("bad.jcd"), jtest::Resealed(good.substr(0, at) + line + good.substr(eol)));
    Host().ClearOutput();
    EXPECT_EQ(Run({("Open " + File("bad.jcd")).c_str()}), 1);
    EXPECT_TRUE(Contains(Output(), token == 1 ? "point 0 of the curve is not finite"
                                              : "parameter 0 of the curve is not finite"))
        << Output();
    EXPECT_TRUE(Contains(Output(), "(curve \"poly\"")) << Output();
    ASSERT_EQ(Live().size(), 1u);
  }
}

// A binary STL with a coordinate that is not finite is refused.
TEST_F(FinitenessHost, BinarySTLWithNumbersThatAreNotFiniteIsRefused) {
  AddBox("kept");
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    std::string stl(80, '\0');
    const uint32_t n = 1;
    stl.append((const char*)&n, 4);
    const float rec[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, bad, 0};
    stl.append((const char*)rec, sizeof rec);
    stl.append(2, '\0');
    WriteAll(File("bad.stl"), stl);
    Host().ClearOutput();
    EXPECT_EQ(Run({("Import " + File("bad.stl")).c_str()}), 1);
    EXPECT_TRUE(Contains(Output(), "Import: Cannot import " + File("bad.stl") + ": vertex 2 of the mesh is not finite"))
        << Output();
    EXPECT_EQ(Live().size(), 1u);
  }
}

}  // namespace
