// Face scaling and face moves inside polysurfaces (Drubrein, Daiskiatrar) and
// the component transform under them. Fixtures: the box [0,2]^3 (top face
// centre (1,1,2)), capped cylinders. Expected extents and volumes are worked
// out by hand: the top face of the box scaled by 2 gives the frustum with a
// 2 x 2 bottom and a 4 x 4 top, volume h/3 (A1 + A2 + sqrt(A1 A2)) = 56/3.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixtures.h"
#include "support.h"

namespace {

using jtest::HostTest;

// Used by ExpectBox as the largest allowed 3D distance between a measured corner and the expected
// one.
constexpr double kTol = 1e-6;

// Returns null both for a null object and for an object whose geometry is not a brep, so LiveBreps
// can use it as a filter.
const ON_Brep* BrepOf(const CRhinoObject* o) { return o ? ON_Brep::Cast(o->Geometry()) : nullptr; }

// Compares whole corners by distance, so one check covers all three coordinates of each corner,
// and the messages print both points on a miss.
void ExpectBox(const ON_BoundingBox& b, const ON_3dPoint& lo, const ON_3dPoint& hi) {
  EXPECT_LT(b.m_min.DistanceTo(lo), kTol) << "min " << efx::Str(b.m_min) << " expected " << efx::Str(lo);
  EXPECT_LT(b.m_max.DistanceTo(hi), kTol) << "max " << efx::Str(b.m_max) << " expected " << efx::Str(hi);
}

// The bool from GetTightBoundingBox is dropped, so callers rely on ExpectBox to expose a bad box.
ON_BoundingBox TightBox(const ON_Geometry& g) {
  ON_BoundingBox b;
  g.GetTightBoundingBox(b);
  return b;
}

ON_Brep* Box(const ON_3dPoint& a, const ON_3dPoint& b) { return jtest::MakeBoxBrep(a, b); }

// The index from efx::FaceWithNormal is passed through unchanged, so it can be negative when no
// face has normal n; the tests check m_index before using it.
ON_COMPONENT_INDEX FaceIndex(const ON_Brep& brep, const ON_3dVector& n) {
  return ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_face, efx::FaceWithNormal(brep, n));
}

// ------------------------------------------------------------ the component transform

TEST(TransformBrepComponents, ScaledTopFaceDrawsTheSidesAlong) {
  // The engine's box and a box joined from six NURBS patches.
  std::unique_ptr<ON_Brep> boxes[] = {std::unique_ptr<ON_Brep>(Box({0, 0, 0}, {2, 2, 2})),
                                      std::unique_ptr<ON_Brep>(efx::BoxBrep({0, 0, 0}, {2, 2, 2}))};
  // Both builds get the same edit and the same expectations, so the result must not depend on how
  // the box was made.
  for (auto& box : boxes) {
    ASSERT_TRUE(box && box->IsSolid());
    const ON_COMPONENT_INDEX top = FaceIndex(*box, {0, 0, 1});
    ASSERT_GE(top.m_index, 0);
    // Scaling about the top centre (1,1,2) by 2 sends top corner (0,0,2) to (-1,-1,2) and (2,2,2)
    // to (3,3,2); the bottom face is not picked and stays at z = 0.
    ASSERT_TRUE(RhinoTransformBrepComponents(box.get(), 1, &top, ON_Xform::ScaleTransformation({1, 1, 2}, 2.0), 0.001,
                                             60.0, true));
    EXPECT_TRUE(box->IsValid());
    EXPECT_TRUE(box->IsSolid());
    // The sides tilt but are not split or merged, so the count stays at six.
    EXPECT_EQ(box->FaceCount(), 6);
    ExpectBox(TightBox(*box), {-1, -1, 0}, {3, 3, 2});
    EXPECT_NEAR(box->Volume(), 56.0 / 3.0, 1e-6);
    // The index still names the top face, so a second edit can use it.
    EXPECT_EQ(efx::FaceWithNormal(*box, {0, 0, 1}), top.m_index);
    // The side x = 0 now leans out: its outward normal is (-2, 0, -1)/sqrt(5).
    EXPECT_GE(efx::FaceWithNormal(*box, ON_3dVector(-2, 0, -1) / std::sqrt(5.0)), 0);
  }
}

// The bottom is scaled about its own centre (1,1,0), so both caps end 4 x 4 and the sides stand
// upright again.
TEST(TransformBrepComponents, FacesEditedOneAfterAnother) {
  std::unique_ptr<ON_Brep> box(Box({0, 0, 0}, {2, 2, 2}));
  // Both indices are taken before either edit; the bottom index stays usable only because an edit
  // keeps face indices, as the previous test checks.
  const ON_COMPONENT_INDEX top = FaceIndex(*box, {0, 0, 1}), bottom = FaceIndex(*box, {0, 0, -1});
  ASSERT_TRUE(RhinoTransformBrepComponents(box.get(), 1, &top, ON_Xform::ScaleTransformation({1, 1, 2}, 2.0), 0.001,
                                           60.0, true));
  ASSERT_TRUE(RhinoTransformBrepComponents(box.get(), 1, &bottom, ON_Xform::ScaleTransformation({1, 1, 0}, 2.0),
                                           0.001, 60.0, true));
  ExpectBox(TightBox(*box), {-1, -1, 0}, {3, 3, 2});
  EXPECT_NEAR(box->Volume(), 32.0, 1e-6);  // 4 x 4 x 2
}

TEST(TransformBrepComponents, WholeBrepMovesWhenEveryVertexIsPicked) {
  // Both caps of a capped cylinder carry every vertex: the curved wall follows.
  std::unique_ptr<ON_Brep> cyl(jtest::MakeCylinderBrep(ON_Plane::World_xy, 1.0, 2.0, true));
  // A wall and two caps; the caps are found by their normals below.
  ASSERT_EQ(cyl->FaceCount(), 3);
  const ON_COMPONENT_INDEX caps[2] = {FaceIndex(*cyl, {0, 0, 1}), FaceIndex(*cyl, {0, 0, -1})};
  ASSERT_GE(caps[0].m_index, 0);
  ASSERT_GE(caps[1].m_index, 0);
  // Moving both caps by 5 in z moves every vertex, so the result is the same cylinder shifted: z
  // spans 5..7 and the volume stays pi * 1^2 * 2.
  ASSERT_TRUE(RhinoTransformBrepComponents(cyl.get(), 2, caps, ON_Xform::TranslationTransformation(0, 0, 5), 0.001,
                                           60.0, true));
  ExpectBox(TightBox(*cyl), {-1, -1, 5}, {1, 1, 7});
  EXPECT_NEAR(cyl->Volume(), 2.0 * ON_PI, 1e-6);
}

// A refused edit must report false and leave the serialized brep identical. This also lets all box
// cases share one box, since none of them may change it.
TEST(TransformBrepComponents, RefusedEditsLeaveTheBrepAsItWas) {
  std::unique_ptr<ON_Brep> box(Box({0, 0, 0}, {2, 2, 2}));
  std::unique_ptr<ON_Brep> cyl(jtest::MakeCylinderBrep(ON_Plane::World_xy, 1.0, 2.0, true));
  const ON_COMPONENT_INDEX top = FaceIndex(*box, {0, 0, 1}), left = FaceIndex(*box, {-1, 0, 0});
  const ON_COMPONENT_INDEX cap = FaceIndex(*cyl, {0, 0, 1});
  ON_Xform nan_move = ON_Xform::TranslationTransformation(0, 0, 1);
  // Only the x translation entry is made NaN; the rest stays a valid translation.
  nan_move[0][3] = std::nan("");
  struct Case {
    const char* what;
    ON_Brep* brep;
    ON_COMPONENT_INDEX ci;
    ON_Xform xform;
  } cases[] = {
      {"cap of a curved wall", cyl.get(), cap, ON_Xform::TranslationTransformation(0, 0, 1)},
      {"sides twisted out of plane", box.get(), top, ON_Xform::RotationTransformation(ON_PI / 6, {0, 0, 1}, {1, 1, 2})},
      {"solid turned inside out", box.get(), left, ON_Xform::TranslationTransformation(3, 0, 0)},
      {"face mirrored", box.get(), top, ON_Xform::ScaleTransformation({1, 1, 2}, -1.0)},
      {"face collapsed", box.get(), top, ON_Xform::ScaleTransformation({1, 1, 2}, 0.0)},
      {"an edge, not a face", box.get(), ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_edge, 0),
       ON_Xform::TranslationTransformation(0, 0, 1)},
      {"no such face", box.get(), ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_face, 6),
       ON_Xform::TranslationTransformation(0, 0, 1)},
      {"non-finite transform", box.get(), top, nan_move},
  };
  // Each case passes a single component index and is traced by its description.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Snapshot of the whole brep, compared after the refused call.
    const std::string before = c.brep->Serialize();
    EXPECT_FALSE(RhinoTransformBrepComponents(c.brep, 1, &c.ci, c.xform, 0.001, 60.0, true));
    EXPECT_EQ(c.brep->Serialize(), before);
  }
}

// ------------------------------------------------------------ commands

class FaceEditTest : public HostTest {
 protected:
  // The box [lo, hi] named `name` on its own layer with its own colour.
  CRhinoObject* AddPart(const char* name, const ON_3dPoint& lo = {0, 0, 0}, const ON_3dPoint& hi = {2, 2, 2}) {
    // The "parts" layer is added on the first call only and its index is reused, so every part in
    // one test shares a layer.
    if (m_layer < 0) {
      ON_Layer layer;
      layer.m_name = L"parts";
      m_layer = Doc().m_layer_table.AddLayer(layer);
    }
    std::unique_ptr<ON_Brep> b(Box(lo, hi));
    // Name, layer and an explicit object colour are set so ExpectSameAttributes can see them
    // carried over to the edited object.
    CRhinoObjectAttributes a = Doc().DefaultAttributes();
    a.m_name = name;
    a.m_layer_index = m_layer;
    a.m_color = ON_Color(200, 10, 20);
    a.m_color_source = CRhinoObjectAttributes::color_from_object;
    return Doc().AddBrepObject(*b, &a);
  }
  // "name/face:i" of the face with outward normal n.
  std::string FaceRef(const char* name, const ON_3dVector& n) {
    // If the object or face is missing, i is -1; the EXPECT fails but the string is still
    // returned, so the script runs with that index.
    const CRhinoObject* o = Named(name);
    const int i = o ? efx::FaceWithNormal(*BrepOf(o), n) : -1;
    EXPECT_GE(i, 0) << "no face " << efx::Str(ON_3dPoint(n)) << " on " << name;
    // This string is what the "pick " script lines name.
    return std::string(name) + "/face:" + std::to_string(i);
  }
  // Keeps the order of Live(); tests read live[0] and live[1] and rely on that order.
  std::vector<CRhinoObject*> LiveBreps() const {
    std::vector<CRhinoObject*> out;
    for (CRhinoObject* o : Live())
      if (BrepOf(o)) out.push_back(o);
    return out;
  }
  // The one live object that is not `original`.
  const CRhinoObject* Edited(const CRhinoObject* original) const {
    // Counts every live object other than original, brep or not.
    const CRhinoObject* found = nullptr;
    int n = 0;
    for (CRhinoObject* o : Live())
      if (o != original) found = o, n++;
    EXPECT_EQ(n, 1);
    // Null unless exactly one other object is live, so the callers' ASSERT_TRUE(edited) stops the
    // test.
    return n == 1 ? found : nullptr;
  }
  // The new Id shows the edit adds a new object instead of changing the original in place.
  void ExpectSameAttributes(const CRhinoObject* edited, const CRhinoObject* original) {
    ASSERT_TRUE(edited && original);
    EXPECT_EQ(edited->Attributes().m_layer_index, original->Attributes().m_layer_index);
    EXPECT_EQ(edited->Attributes().m_color, original->Attributes().m_color);
    EXPECT_EQ(edited->Attributes().m_color_source, original->Attributes().m_color_source);
    EXPECT_EQ(edited->Attributes().m_name, original->Attributes().m_name);
    EXPECT_NE(edited->Id(), original->Id());
  }
  // -1 means the layer has not been added yet.
  int m_layer = -1;
};

// Drubrein asks for the faces twice; both answers pick the same faces.
std::vector<std::string> DrubreinRun(const std::string& faces, std::initializer_list<const char*> rest,
                                     const char* expect = "") {
  // expect is appended to the command word, as in " => cancel" or " => failure". The two picks
  // answer the two face prompts, then rest answers the later prompts in order.
  std::vector<std::string> lines = {std::string("Drubrein") + expect, "pick " + faces, "Enter", "pick " + faces,
                                    "Enter"};
  lines.insert(lines.end(), rest.begin(), rest.end());
  return lines;
}

TEST_F(FaceEditTest, DrubreinScalesTheTopFaceIntoANewPolysurface) {
  CRhinoObject* box = AddPart("part");
  const std::string top = FaceRef("part", {0, 0, 1});
  ASSERT_EQ(Run(DrubreinRun(top, {"2"})), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  // Without Copy the original is deleted and replaced.
  EXPECT_TRUE(box->IsDeleted());
  const CRhinoObject* edited = Edited(box);
  ASSERT_TRUE(edited);
  ExpectBox(TightBox(*edited->Geometry()), {-1, -1, 0}, {3, 3, 2});
  EXPECT_NEAR(BrepOf(edited)->Volume(), 56.0 / 3.0, 1e-6);
  EXPECT_TRUE(BrepOf(edited)->IsSolid());
  // The new object takes over layer, colour and name but gets a new Id.
  ExpectSameAttributes(edited, box);
  EXPECT_NE(Output().find("Select sub-surfaces to scale"), std::string::npos);
  EXPECT_NE(Output().find("Scale factor or select first point"), std::string::npos);
}

TEST_F(FaceEditTest, DrubreinAxisOptionsOnTheRightFace) {
  // The face x = 2 (centre (2,1,1)) scaled by 2: it is flat in x, so only
  // its y and z extents can grow.
  struct Case {
    // Options are typed before the faces are picked; an empty list means no axis option.
    std::vector<const char*> options;
    ON_3dPoint lo, hi;
  } cases[] = {
      {{}, {0, -1, -1}, {2, 3, 3}},
      {{"Dir_World_X"}, {0, 0, 0}, {2, 2, 2}},
      {{"Dir_World_Y"}, {0, -1, 0}, {2, 3, 2}},
      {{"Dir_World_Z"}, {0, 0, -1}, {2, 2, 3}},
      {{"Dir_World_X", "Dir_World_Z"}, {0, 0, -1}, {2, 2, 3}},
      {{"Dir_World_X", "Dir_World_Y", "Dir_World_Z"}, {0, -1, -1}, {2, 3, 3}},
  };
  // With no option, y and z grow about (2,1,1): y 0..2 becomes -1..3. With Dir_World_X only, the
  // face is flat in x, so the box stays [0,2]^3; adding X to Z gives the same result as Z alone.
  for (const Case& c : cases) {
    std::string name = "part";
    // Each case adds another part, so its name must be unique for FaceRef to find it.
    for (const char* o : c.options) name += std::string("_") + o;
    SCOPED_TRACE(name);
    CRhinoObject* box = AddPart(name.c_str());
    const std::string face = FaceRef(name.c_str(), {1, 0, 0});
    std::vector<std::string> lines = {"Drubrein"};
    lines.insert(lines.end(), c.options.begin(), c.options.end());
    lines.insert(lines.end(), {"pick " + face, "Enter", "pick " + face, "Enter", "2"});
    ASSERT_EQ(Run(lines), 0) << Output();
    const CRhinoObject* edited = Edited(box);
    ASSERT_TRUE(edited);
    ExpectBox(TightBox(*edited->Geometry()), c.lo, c.hi);
    // Removing the result keeps Edited's single-object count right in the next case.
    Doc().DeleteObject(edited);
  }
}

TEST_F(FaceEditTest, DrubreinWorldXOnlyOnTheTopFace) {
  CRhinoObject* box = AddPart("part");
  const std::string top = FaceRef("part", {0, 0, 1});
  ASSERT_EQ(Run({"Drubrein", "Dir_World_X", "pick " + top, "Enter", "pick " + top, "Enter", "2"}), 0) << Output();
  const CRhinoObject* edited = Edited(box);
  ASSERT_TRUE(edited);
  // Only x grows: the top spans -1..3 in x while y stays 0..2.
  ExpectBox(TightBox(*edited->Geometry()), {-1, 0, 0}, {3, 2, 2});
  EXPECT_NEAR(BrepOf(edited)->Volume(), 12.0, 1e-6);  // trapezoid (2 + 4) / 2 * 2, 2 deep
}

TEST_F(FaceEditTest, DrubreinFactorFromReferencePoints) {
  // Base (1,1,2); the point prompts lie in the construction plane z = 2.
  struct Case {
    std::vector<const char*> answers;
    double s;
  } cases[] = {
      {{"2,1,2", "4,1,2"}, 3.0},    // |P2 - base| / |P1 - base| = 3 / 1
      {{"1,3,2", "1,2,2"}, 0.5},    // 1 / 2
      {{"1", "2"}, 2.0},            // typed 1: first reference at the origin, then a typed factor
      {{"1", "0,0,2"}, std::sqrt(2.0) / std::sqrt(6.0)},  // |(-1,-1,0)| / |(-1,-1,-2)| from the origin
  };
  // Each case starts from a fresh part and deletes its result at the end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers[0] + std::string(" ") + c.answers[1]);
    CRhinoObject* box = AddPart("part");
    const std::string top = FaceRef("part", {0, 0, 1});
    std::vector<std::string> lines = DrubreinRun(top, {});
    lines.insert(lines.end(), c.answers.begin(), c.answers.end());
    ASSERT_EQ(Run(lines), 0) << Output();
    const CRhinoObject* edited = Edited(box);
    ASSERT_TRUE(edited);
    // The top spans 1 - s..1 + s while the 2 x 2 bottom stays put, so for s < 1 the bottom still
    // bounds the box; for s = 0.5 it stays 0..2.
    ExpectBox(TightBox(*edited->Geometry()), {std::min(0.0, 1 - c.s), std::min(0.0, 1 - c.s), 0},
              {std::max(2.0, 1 + c.s), std::max(2.0, 1 + c.s), 2});
    const double a = 4.0 * c.s * c.s;  // top area
    // Frustum volume with h = 2, A1 = 4 and A2 = a; for s = 3, a = 36 and 2/3 (4 + 36 + 12) =
    // 104/3.
    EXPECT_NEAR(BrepOf(edited)->Volume(), 2.0 / 3.0 * (4.0 + a + std::sqrt(4.0 * a)), 1e-6);
    Doc().DeleteObject(edited);
  }
}

TEST_F(FaceEditTest, DrubreinRefusesFactorsAtOrBelowZeroAndAsksAgain) {
  CRhinoObject* box = AddPart("part");
  const std::string top = FaceRef("part", {0, 0, 1});
  // First prompt: 0 and -1 refused; second prompt: a click on the base (factor 0) and -2 refused.
  ASSERT_EQ(Run(DrubreinRun(top, {"0", "-1", "2,1,2", "1,1,2", "-2", "2"})), 0) << Output();
  // Four refusals: typed 0 and -1, the click on the base and -2; only the final 2 is taken.
  EXPECT_EQ(efx::CountOf(Output(), "The scale factor must be greater than 0."), 4);
  const CRhinoObject* edited = Edited(box);
  ASSERT_TRUE(edited);
  ExpectBox(TightBox(*edited->Geometry()), {-1, -1, 0}, {3, 3, 2});
}

TEST_F(FaceEditTest, DrubreinRefusesAFirstReferenceOnTheBase) {
  // A click on the base point, and a typed 1 when the base is the origin.
  CRhinoObject* box = AddPart("part", {-1, -1, -2}, {1, 1, 0});
  const std::string top = FaceRef("part", {0, 0, 1});
  // The click 0,0,0 and the typed 1, which puts the first reference at the origin, both hit the
  // base and are refused; the typed 2 then acts as the factor.
  ASSERT_EQ(Run(DrubreinRun(top, {"0,0,0", "1", "2"})), 0) << Output();
  EXPECT_EQ(efx::CountOf(Output(), "The first reference point must differ from the base point."), 2);
  const CRhinoObject* edited = Edited(box);
  ASSERT_TRUE(edited);
  // Factor 2 about the origin: the top spans -2..2 while the bottom stays at z = -2.
  ExpectBox(TightBox(*edited->Geometry()), {-2, -2, -2}, {2, 2, 0});
}

TEST_F(FaceEditTest, FailedEditKeepsTheOriginalAndAddsNothing) {
  CRhinoObject* cyl = AddCylinder("cyl", ON_Plane::World_xy, 1.0, 2.0, true);
  ASSERT_TRUE(cyl);
  const std::string cap = FaceRef("cyl", {0, 0, 1});
  // A cap on a curved wall is refused, as in the component-transform cases, so the command ends in
  // failure.
  ASSERT_EQ(Run(DrubreinRun(cap, {"2"}, " => failure")), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::failure);
  EXPECT_NE(Output().find("The faces could not be transformed. Nothing was changed."), std::string::npos);
  EXPECT_FALSE(cyl->IsDeleted());
  // The cylinder is the only live object: nothing was added.
  EXPECT_EQ(Live().size(), 1u);

  // Daiskiatrar: faces moved through each other would turn the box inside out.
  CRhinoObject* box = AddPart("part");
  // Each side moves 1.5 towards the centre (1,1,1), so x = 0 would go to 1.5 and x = 2 to 0.5; the
  // faces would cross.
  ASSERT_EQ(Run({"Daiskiatrar => failure", "pick " + FaceRef("part", {-1, 0, 0}) + " " + FaceRef("part", {1, 0, 0}),
                 "Enter", "1.5"}),
            0)
      << Output();
  EXPECT_FALSE(box->IsDeleted());
  // The cylinder from the first half and the unchanged box.
  EXPECT_EQ(Live().size(), 2u);
  ExpectBox(TightBox(*box->Geometry()), {0, 0, 0}, {2, 2, 2});
}

TEST_F(FaceEditTest, FailureMessageInJapanese) {
  AddCylinder("cyl", ON_Plane::World_xy, 1.0, 2.0, true);
  const std::string cap = FaceRef("cyl", {0, 0, 1});
  // The language is set back before the ASSERT, so a failed assertion cannot leave the application
  // in the other language for later tests.
  RhinoApp().SetLanguageId(1041);
  const int code = Run(DrubreinRun(cap, {"2"}, " => failure"));
  RhinoApp().SetLanguageId(1033);
  ASSERT_EQ(code, 0) << Output();
  EXPECT_NE(Output().find("スケールするポリサーフェス内のサーフェスを選択。コマンドヘルプは'H'キー。"), std::string::npos);
  EXPECT_NE(Output().find("スケールまたは1つ目の参照点"), std::string::npos);
  EXPECT_NE(Output().find("サーフェスを変形できませんでした。何も変更していません。"), std::string::npos);
}

TEST_F(FaceEditTest, JapanesePointPromptsAndOptionNames) {
  AddPart("part");
  const std::string top = FaceRef("part", {0, 0, 1});
  const std::string sides = FaceRef("part", {-1, 0, 0}) + " " + FaceRef("part", {1, 0, 0});
  RhinoApp().SetLanguageId(1041);
  // A click 2,1,2 answers the first reference prompt, and Escape leaves at the second, whose
  // prompt is checked below.
  EXPECT_EQ(Run(DrubreinRun(top, {"2,1,2", "Escape"}, " => cancel")), 0) << Output();
  // The option is typed by its localized name; the prompt checked below then shows the Y limit set
  // to yes.
  EXPECT_EQ(Run({"Daiskiatrar => cancel", "ワールドＹ方向に限定", "pick " + sides, "Enter", "Escape"}), 0) << Output();
  RhinoApp().SetLanguageId(1033);
  for (const char* text : {
           // The second reference prompt ends with a blank of its own.
           "スケールまたは２つ目の参照点  ( コピー=いいえ )",
           "移動させるポリサーフェス内のサーフェスを選択。コマンドヘルプは'H'キー。 ( ワールドＸ方向に限定=いいえ "
           "ワールドＹ方向に限定=はい ワールドＺ方向に限定=いいえ )",
           "移動距離または、参照点 ( コピー=いいえ )",
       })
    EXPECT_NE(Output().find(text), std::string::npos) << text << "\n" << Output();
  // Both runs are cancelled, so only the part is live.
  EXPECT_EQ(Live().size(), 1u);
}

TEST_F(FaceEditTest, OnePolysurfacePerObjectWhateverThePickOrder) {
  // Top and bottom of A (one new object), then a face of B: two new objects,
  // both originals deleted once.
  CRhinoObject* a = AddPart("a");
  CRhinoObject* b = AddPart("b", {10, 0, 0}, {12, 2, 2});
  const std::string faces = FaceRef("a", {0, 0, 1}) + " " + FaceRef("a", {0, 0, -1}) + " " + FaceRef("b", {0, 0, 1});
  // Each object's faces are scaled about their own centres: A's two caps make it 4 x 4 x 2 = 32,
  // and B's top alone spans x 9..13.
  ASSERT_EQ(Run(DrubreinRun(faces, {"2"})), 0) << Output();
  EXPECT_TRUE(a->IsDeleted());
  EXPECT_TRUE(b->IsDeleted());
  // The originals are deleted, so only the two results are live breps.
  std::vector<CRhinoObject*> live = LiveBreps();
  ASSERT_EQ(live.size(), 2u);
  // First-pick order: A's edit first.
  ExpectBox(TightBox(*live[0]->Geometry()), {-1, -1, 0}, {3, 3, 2});
  EXPECT_NEAR(BrepOf(live[0])->Volume(), 32.0, 1e-6);
  ExpectBox(TightBox(*live[1]->Geometry()), {9, -1, 0}, {13, 3, 2});
  EXPECT_EQ(live[0]->Attributes().m_name, ON_wString(L"a"));
  EXPECT_EQ(live[1]->Attributes().m_name, ON_wString(L"b"));
}

// The one box serves every case, since each case must leave it undeleted and add nothing.
TEST_F(FaceEditTest, LeavingAPromptChangesNothing) {
  CRhinoObject* box = AddPart("part");
  const std::string top = FaceRef("part", {0, 0, 1});
  struct Case {
    std::vector<std::string> lines;
    CRhinoCommand::result result;
  } cases[] = {
      {{"Drubrein => cancel", "Escape"}, CRhinoCommand::cancel},
      {{"Drubrein => cancel", "pick " + top, "Enter", "Escape"}, CRhinoCommand::cancel},
      {DrubreinRun(top, {"Escape"}, " => cancel"), CRhinoCommand::cancel},
      {DrubreinRun(top, {"2,1,2", "Enter"}, " => cancel"), CRhinoCommand::cancel},
      {{"Daiskiatrar => failure", "Escape"}, CRhinoCommand::failure},
      {{"Daiskiatrar => failure", "pick " + top, "Enter", "Escape"}, CRhinoCommand::failure},  // fewer than two
      {{"Daiskiatrar => cancel", "pick " + top + " " + FaceRef("part", {0, 0, -1}), "Enter", "Escape"},
       CRhinoCommand::cancel},
  };
  // Daiskiatrar with fewer than two faces, or with none, ends in failure rather than cancel.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    ASSERT_EQ(Run(c.lines), 0) << Output();
    EXPECT_EQ(LastResult(), c.result);
    EXPECT_FALSE(box->IsDeleted());
    EXPECT_EQ(Live().size(), 1u);
  }
}

TEST_F(FaceEditTest, DrubreinPreviewDrawsTheEditedPolysurface) {
  // The clock is set before the run and reset with -1 right after; the display interval it yields
  // in the output is checked below.
  rhcrt::SetClock(1000);
  AddPart("part");
  const std::string top = FaceRef("part", {0, 0, 1});
  // First reference 1 from the base; the cursor 2 from it: factor 2.
  ASSERT_EQ(Run(DrubreinRun(top, {"2,1,2", "cursor 3,1,2", "Escape"}, " => cancel")), 0) << Output();
  rhcrt::SetClock(-1);
  ASSERT_FALSE(Frames().empty());
  const CRhinoDrawFrame& f = Frames().back();
  const CRhinoDrawRecord* brep = nullptr;
  const CRhinoDrawRecord* label = nullptr;
  int lines = 0;
  // Keeps the last brep and the last string record of the final frame and counts its lines.
  for (const CRhinoDrawRecord& r : f.records) {
    if (r.kind == CRhinoDrawRecord::Brep) brep = &r;
    if (r.kind == CRhinoDrawRecord::String) label = &r;
    if (r.kind == CRhinoDrawRecord::Line) lines++;
  }
  ASSERT_TRUE(brep);
  EXPECT_EQ(brep->color, ON_Color(255, 255, 255));
  ON_BoundingBox wires;
  for (const auto& pl : brep->polylines)
    for (const ON_3dPoint& p : pl) wires.Union(p);
  // The preview wires span the same box as the committed factor-2 edit.
  ExpectBox(wires, {-1, -1, 0}, {3, 3, 2});
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text, L"scale factor 2.00000");
  EXPECT_EQ(label->color, ON_Color(255, 255, 255));
  EXPECT_EQ(lines, 2);  // base to first reference, base to cursor
  EXPECT_NE(Output().find("display_interval:0.00seconds."), std::string::npos);
  EXPECT_EQ(Live().size(), 1u);  // the preview changes nothing
}

TEST_F(FaceEditTest, DaiskiatrarMovesTwoFacesTowardsTheirCommonCentre) {
  CRhinoObject* box = AddPart("part");
  const std::string faces = FaceRef("part", {-1, 0, 0}) + " " + FaceRef("part", {1, 0, 0});
  // Face centres (0,1,1) and (2,1,1) give the common centre (1,1,1); each face moves 0.5 towards
  // it, leaving a 1 x 2 x 2 box of volume 4.
  ASSERT_EQ(Run({"Daiskiatrar", "pick " + faces, "Enter", "0.5"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(box->IsDeleted());
  const CRhinoObject* edited = Edited(box);
  ASSERT_TRUE(edited);
  ExpectBox(TightBox(*edited->Geometry()), {0.5, 0, 0}, {1.5, 2, 2});
  EXPECT_NEAR(BrepOf(edited)->Volume(), 4.0, 1e-6);
  ExpectSameAttributes(edited, box);
  EXPECT_NE(Output().find("Select sub-surfaces to move"), std::string::npos);
  EXPECT_NE(Output().find("Move distance or select point"), std::string::npos);
}

TEST_F(FaceEditTest, DaiskiatrarCopyKeepsTheOriginal) {
  CRhinoObject* box = AddPart("part");
  const std::string faces = FaceRef("part", {-1, 0, 0}) + " " + FaceRef("part", {1, 0, 0});
  // Copy is typed at the distance prompt, before the distance.
  ASSERT_EQ(Run({"Daiskiatrar", "pick " + faces, "Enter", "Copy", "0.5"}), 0) << Output();
  EXPECT_FALSE(box->IsDeleted());
  // With Copy the original stays live, so Edited finds the one copy beside it.
  const CRhinoObject* edited = Edited(box);
  ASSERT_TRUE(edited);
  ExpectBox(TightBox(*edited->Geometry()), {0.5, 0, 0}, {1.5, 2, 2});
  ExpectBox(TightBox(*box->Geometry()), {0, 0, 0}, {2, 2, 2});
}

TEST_F(FaceEditTest, DaiskiatrarSingleAxisTieMovesTheTwoFacesApart) {
  // Faces y = 0 and y = 2 have centres (1,0,1) and (1,2,1): nothing along x
  // to the common centre, so with Dir_World_X alone the first moves +0.5 in
  // x and the second -0.5, shearing the box.
  CRhinoObject* box = AddPart("part");
  const std::string faces = FaceRef("part", {0, -1, 0}) + " " + FaceRef("part", {0, 1, 0});
  ASSERT_EQ(Run({"Daiskiatrar", "Dir_World_X", "pick " + faces, "Enter", "0.5"}), 0) << Output();
  const CRhinoObject* edited = Edited(box);
  ASSERT_TRUE(edited);
  const ON_Brep& b = *BrepOf(edited);
  // The bottom edge (2,0,0) moves to (2.5,0,0) and the top edge (0,2,2) to (-0.5,2,2), which gives
  // these extents.
  ExpectBox(TightBox(b), {-0.5, 0, 0}, {2.5, 2, 2});
  EXPECT_GE(efx::VertexAt(b, {2.5, 0, 0}), 0);
  EXPECT_GE(efx::VertexAt(b, {-0.5, 2, 2}), 0);
  // The shear keeps the 2 x 2 x 2 volume.
  EXPECT_NEAR(b.Volume(), 8.0, 1e-6);
}

TEST_F(FaceEditTest, DaiskiatrarClickDistanceAndItsSign) {
  // C = (1,1,1); a click gives a tenth of its distance from C, negative left
  // of C (any x difference) or, within 0.01 of C's x, below it.
  const double r = 0.1 * std::sqrt(0.005 * 0.005 + 1.0);
  struct Case {
    const char* click;
    double d;
  } cases[] = {
      {"0,1,1", -0.1}, {"1,0,1", -0.1}, {"1,2,1", 0.1}, {"3,1,1", 0.2}, {"1.005,0,1", -r}, {"0.995,2,1", -r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click);
    CRhinoObject* box = AddPart("part");
    const std::string faces = FaceRef("part", {-1, 0, 0}) + " " + FaceRef("part", {1, 0, 0});
    ASSERT_EQ(Run({"Daiskiatrar", "pick " + faces, "Enter", c.click}), 0) << Output();
    const CRhinoObject* edited = Edited(box);
    ASSERT_TRUE(edited);
    // Both faces move d towards C: for d = 0.2 the box spans 0.2..1.8; a negative d moves them
    // apart, as for d = -0.1 giving -0.1..2.1.
    ExpectBox(TightBox(*edited->Geometry()), {c.d, 0, 0}, {2 - c.d, 2, 2});
    Doc().DeleteObject(edited);
  }
}

TEST_F(FaceEditTest, DaiskiatrarFacesOfTwoPolysurfaces) {
  // Centres (0,1,1), (2,1,1), (10,1,1): C = (4,1,1). A's faces both move +x,
  // B's face -x.
  CRhinoObject* a = AddPart("a");
  CRhinoObject* b = AddPart("b", {10, 0, 0}, {12, 2, 2});
  const std::string faces = FaceRef("a", {-1, 0, 0}) + " " + FaceRef("a", {1, 0, 0}) + " " + FaceRef("b", {-1, 0, 0});
  // With C = (4,1,1), A's faces at x = 0 and x = 2 move +0.5 together and B's face at x = 10 moves
  // -0.5.
  ASSERT_EQ(Run({"Daiskiatrar", "pick " + faces, "Enter", "0.5"}), 0) << Output();
  EXPECT_TRUE(a->IsDeleted());
  EXPECT_TRUE(b->IsDeleted());
  std::vector<CRhinoObject*> live = LiveBreps();
  ASSERT_EQ(live.size(), 2u);
  // A is shifted whole to 0.5..2.5; B only grows on its left, to 9.5..12.
  ExpectBox(TightBox(*live[0]->Geometry()), {0.5, 0, 0}, {2.5, 2, 2});
  ExpectBox(TightBox(*live[1]->Geometry()), {9.5, 0, 0}, {12, 2, 2});
}

TEST_F(FaceEditTest, DaiskiatrarPreviewLabel) {
  AddPart("part");
  const std::string faces = FaceRef("part", {-1, 0, 0}) + " " + FaceRef("part", {1, 0, 0});
  // The cursor (6,1,1) lies 5 right of C = (1,1,1), so a tenth gives distance +0.5.
  ASSERT_EQ(Run({"Daiskiatrar => cancel", "pick " + faces, "Enter", "cursor 6,1,1", "Escape"}), 0) << Output();
  ASSERT_FALSE(Frames().empty());
  const CRhinoDrawFrame& f = Frames().back();
  bool label = false, brep = false;
  for (const CRhinoDrawRecord& r : f.records) {
    // Each string record overwrites the flag, so the last one decides.
    if (r.kind == CRhinoDrawRecord::String) label = r.text == L"move distance 0.5000";
    // Every brep record in the frame must match, each face moved in by 0.5.
    if (r.kind == CRhinoDrawRecord::Brep) {
      ON_BoundingBox wires;
      for (const auto& pl : r.polylines)
        for (const ON_3dPoint& p : pl) wires.Union(p);
      ExpectBox(wires, {0.5, 0, 0}, {1.5, 2, 2});
      brep = true;
    }
  }
  EXPECT_TRUE(label);
  EXPECT_TRUE(brep);
}

}  // namespace
