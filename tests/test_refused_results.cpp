// What the document refuses: results that fail the checks opening a document
// applies (the shape check among them) are not added, with a line saying
// why; a command whose every result was refused fails and leaves the
// document as it was; a document holding a brep that fails the check opens
// with the rest, naming what it leaves out.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "kit/sweeps/centroid_revolve.h"
#include "rhinoSdk.h"
#include "rhino_brepbuild.h"
#include "rhino_transform_check.h"
#include "support.h"

namespace {

using jtest::HostTest;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RefusedResults : public HostTest {
 protected:
  std::string File(const std::string& name) const { return PublicDir() + "/" + name; }
  int Curves() const {
    int n = 0;
    for (CRhinoObject* o : Live()) n += ON_Curve::Cast(o->Geometry()) != nullptr;
    return n;
  }
};

// Skipoleir on a circle with the height 1e-9 added a dome whose trimming
// loop crosses itself; saved, the document could not be opened again ("the
// shape check finds faults in it") and every object in it was out of reach.
TEST_F(RefusedResults, AShapeTheCheckFaultsIsNotAddedAndTheDocumentReopens) {
  ASSERT_EQ(Run({"Circle", "0,0,30", "4,0,30"}), 0) << Output();
  const int records = Doc().UndoRecordCount();
  ASSERT_EQ(Run({"Skipoleir => failure", "pick #1", "Enter", "1e-9"}), 0) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "Nothing was added to the document: the shape check finds faults in it.\n"), 1)
      << Output();
  ASSERT_EQ(Live().size(), 1u);
  EXPECT_EQ(Doc().UndoRecordCount(), records);
  // A dome of a sensible height on the same circle is added.
  ASSERT_EQ(Run({"SelNone", "Skipoleir", "pick #1", "Enter", "2"}), 0) << Output();
  ASSERT_EQ(LiveBreps().size(), 1u);
  EXPECT_TRUE(ON_Brep::Cast(LiveBreps()[0]->Geometry())->IsValid());
  ASSERT_EQ(Run({("Save " + File("sk.jcd")).c_str(), "New", ("Open " + File("sk.jcd")).c_str()}), 0) << Output();
  EXPECT_EQ(Live().size(), 2u);
  EXPECT_FALSE(Contains(Output(), "left out")) << Output();
}

// `Circle 0,0,0 5,0,0`, `Zedrith => success`, `pick #1`, Enter, `2e7`: the
// host refused the extrusion ("a vertex lies beyond the model limit") and
// the script passed.
TEST_F(RefusedResults, ACommandWhoseEveryResultIsRefusedFails) {
  ASSERT_EQ(Run({"Circle", "0,0,0", "5,0,0", ("Save " + File("one.jcd")).c_str()}), 0) << Output();
  const int records = Doc().UndoRecordCount();
  Host().ClearOutput();
  ASSERT_EQ(Run({"Zedrith => failure", "pick #1", "Enter", "2e7"}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "Nothing was added to the document: a vertex lies beyond the model limit of 1e+07 units."))
      << Output();
  EXPECT_EQ(Live().size(), 1u);
  EXPECT_EQ(Doc().UndoRecordCount(), records);
  EXPECT_FALSE(Doc().IsModified());

  // Two circles, the second 1e7 - 1000 up: its extrusion by 2000 passes the
  // limit and is refused, the first one's is kept, and the run succeeds.
  ASSERT_EQ(Run({"Circle", "0,0,9999000", "5,0,9999000"}), 0) << Output();
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Zedrith => success", "pick #1 #2", "Enter", "2000"}), 0) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "Nothing was added to the document: "), 1) << Output();
  ASSERT_EQ(LiveBreps().size(), 1u);
  ON_BoundingBox box;
  ASSERT_TRUE(LiveBreps()[0]->Geometry()->GetBoundingBox(box));
  EXPECT_NEAR(box.m_min.z, 0.0, 1e-6);
  EXPECT_NEAR(box.m_max.z, 2000.0, 1e-6);
}

// A document saved with the dome of the first test (as an earlier version
// saved it) opens with its other objects; the dome is named with the
// reason, and the document is modified until saved without it.
TEST_F(RefusedResults, ADocumentWithABrepTheCheckFaultsOpensWithTheRest) {
  {
    CRhinoDoc doc;
    const ON_Circle circle(ON_Plane(ON_3dPoint(0, 0, 30), ON_3dVector(0, 0, 1)), 4);
    const ON_ArcCurve rail(circle);
    const ON_3dPoint c(0, 0, 30), s(4, 0, 30), t(0, 0, 30 + 1e-9);
    std::unique_ptr<ON_NurbsSurface> dome =
        kit::CentroidRailRevolve(rail, kit::DomeProfileKind::arc, s, c, ON_3dVector(0, 0, 1), t, 4,
                                 kit::DomeAxis::centre_to_top);
    ASSERT_TRUE(dome);
    ON_Surface* srf = dome.release();
    std::unique_ptr<ON_Brep> bad(ON_Brep::Create(srf));
    delete srf;
    ASSERT_TRUE(bad);
    ASSERT_FALSE(bad->IsValid());
    auto named = [](const wchar_t* name) {
      CRhinoObjectAttributes a;
      a.m_name = name;
      return a;
    };
    CRhinoObjectAttributes a = named(L"box");
    std::unique_ptr<ON_Brep> box(jtest::MakeBoxBrep(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 2, 3)));
    ASSERT_NE(doc.AddBrepObject(*box, &a), nullptr);
    // Past the checks of adding, as the document took it before.
    auto* dome_object = new CRhinoBrepObject(named(L"dome"));
    dome_object->SetBrep(bad.release());
    ASSERT_TRUE(doc.AttachObject(dome_object));
    ASSERT_NE(doc.AddCurveObject(rail, &(a = named(L"rail"))), nullptr);
    std::string err;
    ASSERT_TRUE(RhinoWriteDocument(doc, File("old.jcd"), &err)) << err;
  }
  ASSERT_EQ(Run({("Open " + File("old.jcd")).c_str()}), 0) << Output();
  ASSERT_EQ(Live().size(), 2u);
  EXPECT_NE(Named("box"), nullptr);
  EXPECT_NE(Named("rail"), nullptr);
  EXPECT_EQ(Named("dome"), nullptr);
  EXPECT_EQ(jtest::CountOf(Output(), " is left out: "), 1) << Output();
  EXPECT_TRUE(Contains(Output(), File("old.jcd") + ": object 2 (brep \"dome\" ")) << Output();
  EXPECT_TRUE(Contains(Output(), "is left out: the shape check finds faults in it.")) << Output();
  EXPECT_TRUE(Doc().IsModified());
  ASSERT_EQ(Run({("Save " + File("old.jcd")).c_str(), ("Open " + File("old.jcd")).c_str()}), 0) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), " is left out: "), 1) << "only the first open";
  EXPECT_FALSE(Doc().IsModified());
  EXPECT_EQ(Live().size(), 2u);
  EXPECT_EQ(Curves(), 1);
}

// The shape check now computes the parameter resolution of a brep's big
// rational surfaces side by side, each on its own thread, before the
// engine's check runs (which computed them one after another). Its verdict
// must not change: two big sound domes are added, and the same two with the
// dome whose trimming loop crosses itself are refused, as the engine's own
// check refuses them.
TEST_F(RefusedResults, TheCheckOfBigRationalFacesKeepsItsVerdict) {
  // The dome of the first test: 9 x 3 control points, degree 2, rational.
  auto dome = [](double height) {
    const ON_Circle circle(ON_Plane(ON_3dPoint(0, 0, 30), ON_3dVector(0, 0, 1)), 4);
    const ON_ArcCurve rail(circle);
    const ON_3dPoint c(0, 0, 30), s(4, 0, 30), t(0, 0, 30 + height);
    std::unique_ptr<ON_NurbsSurface> srf = kit::CentroidRailRevolve(
        rail, kit::DomeProfileKind::arc, s, c, ON_3dVector(0, 0, 1), t, 4, kit::DomeAxis::centre_to_top);
    EXPECT_TRUE(srf && srf->IsRational() && srf->CVCount(0) == 9 && srf->CVCount(1) == 3);
    return srf;
  };
  auto brep_of = [](std::unique_ptr<ON_NurbsSurface> srf, double dx) {
    if (!srf) return std::unique_ptr<ON_Brep>();
    ON_Surface* s = srf.release();
    std::unique_ptr<ON_Brep> b(ON_Brep::Create(s));
    delete s;
    if (b) b->Transform(ON_Xform::TranslationTransformation(dx, 0, 0));
    return b;
  };
  auto merged = [](const std::unique_ptr<ON_Brep>& a, const std::unique_ptr<ON_Brep>& b) {
    return std::unique_ptr<ON_Brep>(a && b ? RhinoMergeBreps(*a, *b, 0.001) : nullptr);
  };
  // A sound dome of height 2 refined by knots to 49 x 23 = 1127 control
  // points: its resolution takes 1127 x 9 x 9 = 91,287 window steps or more
  // (a window of 3 x 2 + 3 control points each way), past what the check
  // computes on a thread of its own.
  auto big = [&](double dx) {
    std::unique_ptr<ON_NurbsSurface> srf = dome(2.0);
    for (int dir = 0; srf && dir < 2; dir++) {
      const ON_Interval d = srf->Domain(dir);
      const int inserted = dir == 0 ? 40 : 20;
      for (int k = 1; k <= inserted; k++) srf->InsertKnot(dir, d.ParameterAt((k - 0.5) / inserted), 1);
    }
    EXPECT_TRUE(srf && srf->CVCount(0) == 49 && srf->CVCount(1) == 23);
    return brep_of(std::move(srf), dx);
  };
  std::unique_ptr<ON_Brep> good = merged(big(20), big(40));
  std::unique_ptr<ON_Brep> bad = merged(good, brep_of(dome(1e-9), 0));
  ASSERT_TRUE(good && bad);
  ASSERT_EQ(good->FaceCount(), 2);
  ASSERT_EQ(bad->FaceCount(), 3);
  // The engine's own check, on copies that have not been through the
  // document's check.
  EXPECT_TRUE(ON_Brep(*good).IsValid());
  EXPECT_FALSE(ON_Brep(*bad).IsValid());

  const std::string refused = "Nothing was added to the document: the shape check finds faults in it.\n";
  const int records = Doc().UndoRecordCount();
  EXPECT_EQ(Doc().AddBrepObject(*bad), nullptr);
  EXPECT_EQ(jtest::CountOf(Output(), refused), 1) << Output();
  EXPECT_EQ(Doc().UndoRecordCount(), records);
  CRhinoBrepObject* added = Doc().AddBrepObject(*good);
  ASSERT_NE(added, nullptr);
  // Replaced by the faulty three: refused, the sound two stay.
  auto replacement = std::make_unique<CRhinoBrepObject>();  // still ours when refused
  replacement->SetBrep(new ON_Brep(*bad));
  if (Doc().ReplaceObject(CRhinoObjRef(added), replacement.get())) {
    replacement.release();
    ADD_FAILURE() << "the faulty replacement was taken";
  }
  EXPECT_EQ(jtest::CountOf(Output(), refused), 2) << Output();
  ASSERT_EQ(LiveBreps().size(), 1u);
  EXPECT_EQ(LiveBreps()[0], added);
}


// Seen: a faulty brep with a face 5e-10 wide was refused unmoved ("the shape
// check finds faults in it") but not for that reason once moved by 20: the
// engine's check passed the moved copy. The move keeps the fault, so the
// same brep is refused for the same reason moved or not, through the
// document's transform and through ON_Brep::Transform of its copy.
TEST_F(RefusedResults, AFaultyBrepMovedIsRefusedForItsOwnFault) {
  // A unit cube along z whose edge at x = y = 1 is cut off by a face 5e-10
  // wide (its legs 5e-10 / sqrt 2 along x and y): five sides joined, capped.
  const double leg = 5e-10 / std::sqrt(2.0);
  const ON_2dPoint corners[5] = {{0, 0}, {1, 0}, {1, 1 - leg}, {1 - leg, 1}, {0, 1}};
  std::vector<std::unique_ptr<ON_Brep>> sides;
  ON_SimpleArray<const ON_Brep*> in;
  for (int i = 0; i < 5; i++) {
    const ON_2dPoint a = corners[i], b = corners[(i + 1) % 5];
    const ON_3dPoint top_b(b.x, b.y, 1), top_a(a.x, a.y, 1);
    sides.emplace_back(RhinoCreate1FaceBrepFromPoints(ON_3dPoint(a.x, a.y, 0), ON_3dPoint(b.x, b.y, 0), top_b, &top_a));
    ASSERT_TRUE(sides.back());
    in.Append(sides.back().get());
  }
  ON_SimpleArray<ON_Brep*> joined;
  ASSERT_TRUE(RhinoJoinBreps(in, joined, 1e-12));
  ASSERT_EQ(joined.Count(), 1);
  std::unique_ptr<ON_Brep> open(joined[0]);
  std::unique_ptr<ON_Brep> faulty(RhinoBrepCapPlanarHoles(open.get(), 1e-9));
  ASSERT_TRUE(faulty);
  ASSERT_EQ(faulty->m_F.Count(), 7);

  const std::string reason = "the shape check finds faults in it";
  const struct {
    const char* what;
    ON_3dVector move;
  } rows[] = {{"unmoved", {0, 0, 0}}, {"moved by 20", {20, 0, 0}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const ON_Xform xf = ON_Xform::TranslationTransformation(r.move);
    // In the document past the checks of adding, as an earlier version took it.
    auto* object = new CRhinoBrepObject();
    object->SetBrep(new ON_Brep(*faulty));
    ASSERT_TRUE(Doc().AttachObject(object));
    std::string why;
    std::unique_ptr<ON_Geometry> moved(RhinoTransformedGeometry(Doc(), object, xf, &why));
    EXPECT_FALSE(moved);
    EXPECT_EQ(why, reason);
    Host().ClearOutput();
    EXPECT_EQ(Doc().TransformObject(object, xf, true, true, false), nullptr);
    EXPECT_EQ(Output(), "Nothing was added to the document: " + reason + ".\n");
    // Its copy, moved by ON_Brep::Transform, then added.
    ON_Brep copy(*ON_Brep::Cast(object->Geometry()));
    ASSERT_TRUE(copy.Transform(xf));
    Host().ClearOutput();
    EXPECT_EQ(Doc().AddBrepObject(copy), nullptr);
    EXPECT_EQ(Output(), "Nothing was added to the document: " + reason + ".\n");
    ASSERT_TRUE(Doc().DeleteObject(object));
  }
  EXPECT_TRUE(LiveBreps().empty());
}
}  // namespace
