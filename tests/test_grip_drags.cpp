// Control-point drags with live previews: the five moves towards a centre or
// a target on several objects (Fikoklel, Triathogeim, Fikligeith,
// Tabreiskoum, Triavuvel), the symmetric drag across x = 0 (Testiaplax) and
// the world-Y row scale (Dounuth).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "grip_fixtures.h"
#include "morph_fixtures.h"
#include "rational_fixtures.h"
#include "support.h"

namespace {

using gfx::ControlPoint;

struct Expected {
  const char* owner;
  int i, j;
  ON_3dPoint at;
};

// A 2 x 2 x 2 cage of the corners of the unit cube.
ON_NurbsCage UnitCage() {
  ON_NurbsCage k(2, 2, 2);
  for (int a = 0; a < 2; a++)
    for (int b = 0; b < 2; b++)
      for (int c = 0; c < 2; c++) k.Point(a, b, c) = ON_3dPoint(a, b, c);
  return k;
}

// Degrees 2 x 2, control point (i, j) at (2i - 2, j, 0): symmetric about x = 0.
ON_NurbsSurface Sym() {
  ON_NurbsSurface s(3, false, 3, 3, 3, 3);
  for (int d = 0; d < 2; d++) s.m_knot[d] = {0, 0, 1, 1};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) s.SetCV(i, j, ON_3dPoint(2 * i - 2, j, 0));
  return s;
}

// Degrees 1 x 2: row i = 0 at x = 0, row i = 1 at x = 5, each with y = 0, 2, 10.
ON_NurbsSurface RowY() {
  ON_NurbsSurface s(3, false, 2, 3, 2, 3);
  s.m_knot[0] = {0, 1};
  s.m_knot[1] = {0, 0, 1, 1};
  const double y[3] = {0, 2, 10};
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 3; j++) s.SetCV(i, j, ON_3dPoint(5 * i, y[j], 0));
  return s;
}

class GripDragTest : public mfx::MorphHostTest {
 protected:
  void SetUp() override {
    MorphHostTest::SetUp();
    gfx::AddSurface(Doc(), "P4", gfx::P4());
    ON_NurbsSurface p4x = gfx::P4();
    p4x.Transform(ON_Xform::TranslationTransformation(ON_3dVector(10, 0, 0)));
    gfx::AddSurface(Doc(), "P4X", p4x);
    gfx::AddNamed(Doc(), "C6", gfx::C6());
    gfx::AddNamed(Doc(), "CAGE", UnitCage());
    gfx::AddSurface(Doc(), "SYM", Sym());
    gfx::AddSurface(Doc(), "ROWY", RowY());
    std::unique_ptr<ON_Brep> box(gfx::Box());
    gfx::AddNamed(Doc(), "BOX", *box);
    ASSERT_EQ(Run({"PointsOn P4 P4X C6 CAGE SYM ROWY BOX"}), 0) << Output();
  }
  bool Contains(const std::string& text) const { return Output().find(text) != std::string::npos; }
  void ExpectPoints(const std::vector<Expected>& points) {
    for (const Expected& e : points) {
      const ON_3dPoint p = ControlPoint(Named(e.owner), e.i, e.j);
      EXPECT_LT(p.DistanceTo(e.at), 1e-6) << e.owner << " (" << e.i << ", " << e.j << ") at " << gfx::Str(p);
    }
  }
  ON_3dPoint CagePoint(int k) const {
    const ON_NurbsCage* cage = ON_NurbsCage::Cast(Named("CAGE")->Geometry());
    return cage ? cage->m_cv[(size_t)k] : ON_3dPoint::UnsetPoint;
  }
  std::vector<CRhinoDrawRecord> LastFrame(CRhinoDrawRecord::Kind kind) const {
    std::vector<CRhinoDrawRecord> out;
    if (!Frames().empty())
      for (const CRhinoDrawRecord& r : Frames().back().records)
        if (r.kind == kind) out.push_back(r);
    return out;
  }
};

// ---------------------------------------------------------------- towards a centre or a target

TEST_F(GripDragTest, TypedDistanceTowardsEachMembersAim) {
  const struct {
    std::vector<std::string> lines;
    std::vector<Expected> points;
    const char* kind_lines;  // printed owner kinds, in owner order
  } cases[] = {
      // Towards the centre of all picked grips, each grip its own direction.
      {{"Tabreiskoum", "pick P4/cv:0,0 P4/cv:3,0", "Enter", "7,-3,0", "1"},
       {{"P4", 0, 0, {1, 0, 0}}, {"P4", 3, 0, {2, 0, 0}}, {"P4", 1, 0, {1, 0, 0}}},
       "ObjectType is brep_object\n"},
      // One direction per object, from its own centre to the common centre.
      {{"Fikoklel", "pick P4/cv:0,0 P4X/cv:0,0", "Enter", "0,0,0", "2"},
       {{"P4", 0, 0, {2, 0, 0}}, {"P4X", 0, 0, {8, 0, 0}}},
       "ObjectType is brep_object\nObjectType is brep_object\n"},
      // Grips of one object: its centre is the common centre, nothing moves.
      {{"Fikoklel", "pick P4/cv:0,0 P4/cv:3,3", "Enter", "0,0,0", "2"},
       {{"P4", 0, 0, {0, 0, 0}}, {"P4", 3, 3, {3, 3, 0}}},
       "ObjectType is brep_object\n"},
      // Towards the centre of the grip's own object; a lone grip is that centre.
      {{"Triathogeim", "pick P4/cv:0,0 P4/cv:3,0 C6/cv:5", "Enter", "0,0,0", "1"},
       {{"P4", 0, 0, {1, 0, 0}}, {"P4", 3, 0, {2, 0, 0}}, {"C6", 5, 0, {5, 0, 0}}},
       "ObjectType is brep_object\nObjectType is curve_object\n"},
      // Towards a target: each grip, and with IgnoereZ the unit direction
      // flattened (a grip right below the target stays; a slope moves less).
      {{"Triavuvel", "pick P4/cv:0,0", "Enter", "0,0,10", "0,0,0", "2"}, {{"P4", 0, 0, {0, 0, 2}}}, ""},
      {{"Triavuvel", "pick P4/cv:0,0", "Enter", "0,0,10", "IgnoereZ", "0,0,0", "2"}, {{"P4", 0, 0, {0, 0, 0}}}, ""},
      {{"Triavuvel", "pick P4/cv:0,0", "Enter", "3,0,4", "IgnoereZ=Yes", "0,0,0", "1"},
       {{"P4", 0, 0, {0.6, 0, 0}}},
       ""},
      // One direction per object from its centre; IgnoereZ flattens first.
      {{"Fikligeith", "pick P4/cv:0,0 P4/cv:3,0", "Enter", "0,0,10", "0,0,0", "1"},
       {{"P4", 0, 0, {-0.148340, 0, 0.988936}}, {"P4", 3, 0, {2.851660, 0, 0.988936}}},
       ""},
      {{"Fikligeith", "pick P4/cv:0,0 P4/cv:3,0", "Enter", "0,0,10", "IgnoereZ", "0,0,0", "1"},
       {{"P4", 0, 0, {-1, 0, 0}}, {"P4", 3, 0, {2, 0, 0}}},
       ""},
      // A distance beyond the aim carries past it; a negative one moves away.
      {{"Tabreiskoum", "pick P4/cv:0,0 P4/cv:3,0", "Enter", "0,0,0", "2"},
       {{"P4", 0, 0, {2, 0, 0}}, {"P4", 3, 0, {1, 0, 0}}},
       "ObjectType is brep_object\n"},
      {{"Triavuvel", "pick C6/cv:0", "Enter", "5,0,0", "0,0,0", "-1"}, {{"C6", 0, 0, {-1, 0, 0}}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines[0] + " " + c.lines[1] + " " + c.lines[c.lines.size() - 2]);
    Host().ClearOutput();
    const unsigned int serial = Named("P4") ? Named("P4")->RuntimeSerialNumber() : 0;
    ASSERT_EQ(Run(c.lines), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    ExpectPoints(c.points);
    EXPECT_EQ(Contains("ObjectType is"), *c.kind_lines != 0);
    if (*c.kind_lines) { EXPECT_TRUE(Contains(c.kind_lines)) << Output(); }
    // Every owner is rebuilt, even when nothing moved.
    if (c.points[0].owner == std::string("P4")) {
      EXPECT_NE(Named("P4")->RuntimeSerialNumber(), serial);
    }
    ASSERT_EQ(Run({"Undo", "SelNone"}), 0);  // back to the fixtures
  }
}

TEST_F(GripDragTest, OwnersAreRebuiltInOwnerOrderAndAFailedOneKeepsItsShape) {
  ASSERT_EQ(Run({"Triathogeim", "pick C6/cv:0 P4/cv:0,0 P4/cv:3,0 C6/cv:2", "Enter", "0,0,0", "0.5"}), 0) << Output();
  EXPECT_LT(Named("C6")->RuntimeSerialNumber(), Named("P4")->RuntimeSerialNumber());
  ExpectPoints({{"C6", 0, 0, {0.5, 0, 0}}, {"C6", 2, 0, {1.5, 0, 0}}, {"P4", 0, 0, {0.5, 0, 0}}});
  EXPECT_TRUE(Contains("ObjectType is curve_object\nObjectType is brep_object\n")) << Output();

  // A polysurface cannot be rebuilt from a moved vertex: it keeps its shape
  // with the message, and the other owner is still rebuilt.
  ASSERT_EQ(Run({"SelNone"}), 0);
  Host().ClearOutput();
  ASSERT_EQ(Run({"Tabreiskoum", "pick BOX/grip:0 P4/cv:0,0", "Enter", "0,0,0", "1"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Contains("Failed to make surface.\n"));
  const ON_Brep* box = ON_Brep::Cast(Named("BOX")->Geometry());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->FaceCount(), 6);
  ON_BoundingBox bb = box->BoundingBox();
  EXPECT_EQ(bb.m_min, ON_3dPoint(-1, -1, 4));
  EXPECT_NE(ControlPoint(Named("P4"), 0, 0), ON_3dPoint(0, 0, 0));
}

TEST_F(GripDragTest, DragPreviewMarksAimsAndGripsAndTheClickMovesATenth) {
  const struct {
    const char* command;
    ON_3dPoint second_mark;  // the red mark of grip (0, 0) in the second frame
  } cases[] = {
      {"Tabreiskoum", {1, 0, 0}},  // where the first frame left it
      {"Fikoklel", {0.5, 0, 0}},   // at its new place
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Host().ClearOutput();
    ASSERT_EQ(Run({c.command, "pick P4/cv:0,0 P4/cv:3,0 P4X/cv:0,0", "Enter", "0,0,0", "cursor 10,0,0",
                   "cursor 5,0,0", "-5,0,0"}),
              0)
        << Output();
    // A click left of the reference moves away from the aim by a tenth of
    // the drag.
    EXPECT_TRUE(Contains("MovingDistance is -0.500000\n")) << Output();
    const std::vector<CRhinoDrawRecord> labels = LastFrame(CRhinoDrawRecord::String);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, L"moving factor 0.5000");
    EXPECT_EQ(labels[0].font, L"System");
    const std::vector<CRhinoDrawRecord> lines = LastFrame(CRhinoDrawRecord::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points[1], ON_3dPoint(5, 0, 0));
    EXPECT_EQ(lines[0].color, ON_Color(255, 255, 255));
    // Per grip: its aim with the default point, then the red mark.
    const std::vector<CRhinoDrawRecord> points = LastFrame(CRhinoDrawRecord::Point);
    ASSERT_EQ(points.size(), 6u);
    for (size_t k = 0; k < points.size(); k += 2) {
      EXPECT_EQ(points[k].style, 0);
      EXPECT_TRUE(points[k].color_unset);
      EXPECT_EQ(points[k + 1].color, ON_Color(255, 0, 0));
      EXPECT_EQ(points[k + 1].thickness, 3);
      EXPECT_EQ(points[k + 1].style, 100);
    }
    EXPECT_LT(points[1].points[0].DistanceTo(c.second_mark), 1e-9) << gfx::Str(points[1].points[0]);
    // Both surfaces rebuilt in white.
    const std::vector<CRhinoDrawRecord> breps = LastFrame(CRhinoDrawRecord::Brep);
    ASSERT_EQ(breps.size(), 2u);
    for (const CRhinoDrawRecord& b : breps) EXPECT_EQ(b.color, ON_Color(255, 255, 255));
    // The common centre is (13/3, 0, 0): both ways, the grips moved 0.5 away from it.
    ExpectPoints({{"P4", 0, 0, {-0.5, 0, 0}}, {"P4X", 0, 0, {10.5, 0, 0}}});
    ASSERT_EQ(Run({"Undo", "SelNone"}), 0);
  }
}

TEST_F(GripDragTest, EscapeOrZeroAtTheDistancePromptRebuildsUnchanged) {
  for (const char* answer : {"Esc", "Enter", "0"}) {
    SCOPED_TRACE(answer);
    const unsigned int serial = Named("P4")->RuntimeSerialNumber();
    ASSERT_EQ(Run({"SelNone", "Tabreiskoum", "pick P4/cv:0,0 P4/cv:3,0", "Enter", "0,0,0", "cursor 10,0,0", answer}),
              0)
        << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    ExpectPoints({{"P4", 0, 0, {0, 0, 0}}, {"P4", 3, 0, {3, 0, 0}}});
    EXPECT_NE(Named("P4")->RuntimeSerialNumber(), serial);
  }
  // Ended before the move: nothing changes.
  const struct {
    std::vector<std::string> lines;
  } ended[] = {
      {{"Triavuvel => nothing", "pick P4/cv:0,0", "Enter", "Esc"}},             // target prompt
      {{"Fikligeith => nothing", "pick P4/cv:0,0", "Enter", "0,0,10", "Esc"}},  // reference prompt
      {{"Fikoklel => nothing", "pick P4/cv:0,0", "Enter", "IgnoereZ", "Enter"}},
      {{"Tabreiskoum => failure", "Esc"}},  // grip prompt
  };
  for (const auto& e : ended) {
    SCOPED_TRACE(e.lines[0]);
    const int undo = Doc().UndoRecordCount();
    ASSERT_EQ(Run({"SelNone"}), 0);
    ASSERT_EQ(Run(e.lines), 0) << Output();
    EXPECT_EQ(Doc().UndoRecordCount(), undo);
  }
}

TEST_F(GripDragTest, CageGripsAndControlCurveCaptives) {
  // A cage: moved and rebuilt; its preview shows only points.
  ASSERT_EQ(Run({"Tabreiskoum", "pick CAGE/cv:0 CAGE/cv:1", "Enter", "0,0,0", "cursor 1,0,0", "0.25"}), 0) << Output();
  EXPECT_TRUE(Contains("ObjectType is cage_object\n"));
  EXPECT_LT(CagePoint(0).DistanceTo(ON_3dPoint(0, 0, 0.25)), 1e-12);
  EXPECT_LT(CagePoint(1).DistanceTo(ON_3dPoint(0, 0, 0.75)), 1e-12);
  EXPECT_EQ(CagePoint(7), ON_3dPoint(1, 1, 1));
  for (const CRhinoDrawRecord& r : Frames().back().records)
    EXPECT_TRUE(r.kind == CRhinoDrawRecord::Point || r.kind == CRhinoDrawRecord::Line ||
                r.kind == CRhinoDrawRecord::String);

  // A control curve capturing a box: the box is replaced before the control,
  // bent towards the moved end; the preview draws the bent box.
  std::unique_ptr<ON_Brep> box(gfx::Box());
  CRhinoObject* captive = AddNamed("CAPTIVE", *box);
  ASSERT_NE(AddControl("ZC", mfx::StraightZ(), {captive}), nullptr);
  ASSERT_EQ(Run({"SelNone", "Triavuvel", "pick ZC/cv:3", "Enter", "3,0,6", "0,0,0", "cursor 10,0,0", "1"}), 0)
      << Output();
  bool bent_preview = false;
  for (const CRhinoDrawRecord& r : Frames().back().records)
    if (r.kind == CRhinoDrawRecord::Brep && r.color_unset)
      for (const auto& wire : r.polylines)
        for (const ON_3dPoint& p : wire) bent_preview = bent_preview || p.x > 1.5;
  EXPECT_TRUE(bent_preview);
  const CRhinoObject* moved = Named("CAPTIVE");
  const CRhinoMorphControl* control = CRhinoMorphControl::Cast(Named("ZC"));
  ASSERT_NE(moved, captive);
  ASSERT_NE(control, nullptr);
  EXPECT_LT(moved->RuntimeSerialNumber(), control->RuntimeSerialNumber());
  ON_3dPoint end;
  control->Control()->m_curve[ON_MorphControl::current].GetCV(3, end);
  EXPECT_LT(end.DistanceTo(ON_3dPoint(1, 0, 6)), 1e-12);
  EXPECT_GT(moved->BoundingBox().m_max.x, 1.5);
  EXPECT_EQ(Captives("ZC").size(), 1u);
}

TEST_F(GripDragTest, OwnerLimitOfThreeMembers) {
  std::string pick = "pick", names = "PointsOn";
  for (int k = 0; k < 100; k++) {
    const std::string name = "L" + std::to_string(k);
    AddLine(name.c_str(), ON_3dPoint(k, 0, 0), ON_3dPoint(k, 1, 0));
    names += " " + name;
    if (k < 99) pick += " " + name + "/cv:0";
  }
  ASSERT_EQ(Run({names.c_str()}), 0);
  // 99 owners are taken.
  ASSERT_EQ(Run({"Fikligeith", pick.c_str(), "Enter", "0,10,0", "0,0,0", "1"}), 0) << Output();
  EXPECT_EQ(ControlPoint(Named("L0"), 0), ON_3dPoint(0, 1, 0));
  pick += " L99/cv:0";
  for (const char* command : {"Fikligeith", "Fikoklel", "Triathogeim"}) {
    SCOPED_TRACE(command);
    Host().ClearOutput();
    const int undo = Doc().UndoRecordCount();
    ASSERT_EQ(Run({"SelNone", std::string(command) + " => failure", pick, "Enter"}), 0) << Output();
    EXPECT_TRUE(Contains("Error!!! Owner count of grips must be under 100.")) << Output();
    EXPECT_EQ(Doc().UndoRecordCount(), undo);
  }
  EXPECT_EQ(ControlPoint(Named("L99"), 0).y, 0.0);
  // Tabreiskoum takes any number.
  ASSERT_EQ(Run({"SelNone", "Tabreiskoum", pick.c_str(), "Enter", "0,0,0", "0.5"}), 0) << Output();
  const ON_3dPoint end = ControlPoint(Named("L99"), 0);
  EXPECT_NEAR(end.DistanceTo(ON_3dPoint(99, 0, 0)), 0.5, 1e-12);
  EXPECT_LT(end.x, 99.0);
}

TEST_F(GripDragTest, HelpKeysAndJapaneseTexts) {
  // Tabreiskoum opens its help page for any typed text; the others for "h".
  ASSERT_EQ(Run({"Tabreiskoum => failure", "j", "Esc"}), 0) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
  EXPECT_NE(Host().Launcher().m_launched[0].find("Halvik'sEditPoints/Halvik'sEditCurvePoints.htm#Tabreiskoum_command"),
            std::string::npos);
  for (const char* command : {"Fikoklel", "Triathogeim", "Fikligeith", "Triavuvel"}) {
    SCOPED_TRACE(command);
    ASSERT_EQ(Run({std::string(command) + " => failure", "j", "Esc"}), 0) << Output();
    EXPECT_EQ(Host().Launcher().m_launched.size(), 1u);
  }
  ASSERT_EQ(Run({"Triavuvel => failure", "H", "Esc"}), 0) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), 2u);
  EXPECT_NE(Host().Launcher().m_launched[1].find("#Triavuvel_command"), std::string::npos);

  Host().ClearOutput();
  ASSERT_EQ(Run({"Language 1041", "Fikligeith", "pick BOX/grip:0", "Enter", "0,0,10", "Ｚ方向を無視", "0,0,0", "1"}), 0)
      << Output();
  for (const char* text : {"移動させるコントロールポイント、またはケージ点を選択。コマンドヘルプは'H'キー。",
                           "目的地点をクリック、または(x,y,z)で数値入力", "CPlan上の適当なところをクリック",
                           "Ｚ方向を無視=いいえ", "Ｚ方向を無視=はい",
                           "マウスを移動してクリック、または移動距離を入力してEnterキーを押してください",
                           "サーフェスの生成に失敗しました。\n"})
    EXPECT_TRUE(Contains(text)) << text;
}

// ---------------------------------------------------------------- symmetric drag

TEST_F(GripDragTest, SymmetricDragMirrorsPartnersAndKeepsPlanePointsOnThePlane) {
  // A front view: the construction plane is set to face it.
  CRhinoViewport& vp = RhinoApp().ActiveView()->ActiveViewport();
  vp.VP().SetCameraFrame(ON_3dVector(1, 0, 0), ON_3dVector(0, 0, 1));
  ASSERT_EQ(Run({"Testiaplax", "pick SYM/cv:2,1 SYM/cv:1,1", "Enter", "0,0,0", "cursor 1,0,1", "1,0,1"}), 0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Contains("MovingDistance is 1.414214")) << Output();
  EXPECT_FALSE(Contains("MovingDistance is 1.414214\n"));
  ExpectPoints({{"SYM", 2, 1, {3, 1, 1}}, {"SYM", 0, 1, {-3, 1, 1}}, {"SYM", 1, 1, {0, 1, 1}},
                {"SYM", 2, 0, {2, 0, 0}}});
  const ON_Plane& cplane = vp.ConstructionPlane();
  EXPECT_LT((cplane.zaxis - ON_3dVector(0, -1, 0)).Length(), 1e-12);
  // The partner is no longer selected; the picked points still are.
  EXPECT_FALSE(gfx::GripAt(Named("SYM"), 0, 1)->IsSelected());
  EXPECT_TRUE(gfx::GripAt(Named("SYM"), 2, 1)->IsSelected());
  // The preview: the distance, the moved points and the surface in the object colour.
  const std::vector<CRhinoDrawRecord> labels = LastFrame(CRhinoDrawRecord::String);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].text, L"moving factor 1.4142");
  std::vector<ON_3dPoint> drawn;
  for (const CRhinoDrawRecord& r : LastFrame(CRhinoDrawRecord::Point)) drawn.push_back(r.points[0]);
  EXPECT_EQ(drawn, (std::vector<ON_3dPoint>{{3, 1, 1}, {0, 1, 1}, {-3, 1, 1}}));
  const std::vector<CRhinoDrawRecord> breps = LastFrame(CRhinoDrawRecord::Brep);
  ASSERT_EQ(breps.size(), 1u);
  EXPECT_TRUE(breps[0].color_unset);

  // A point picked with its own partner: both end with the mirrored drag.
  ASSERT_EQ(Run({"SelNone", "Undo", "Testiaplax", "pick SYM/cv:2,2 SYM/cv:0,2", "Enter", "0,0,0", "1,0,1"}), 0)
      << Output();
  ExpectPoints({{"SYM", 2, 2, {1, 2, 1}}, {"SYM", 0, 2, {-3, 2, 1}}});
}

TEST_F(GripDragTest, SymmetricDragEndsAndRefusals) {
  const int undo = Doc().UndoRecordCount();
  // Escape at the reference prompt: partners unselected, nothing moved.
  ASSERT_EQ(Run({"Testiaplax => nothing", "pick SYM/cv:2,1", "Enter", "Esc"}), 0) << Output();
  EXPECT_FALSE(gfx::GripAt(Named("SYM"), 0, 1)->IsSelected());
  EXPECT_EQ(Doc().UndoRecordCount(), undo);
  // Escape at the drag prompt: rebuilt unchanged, success.
  ASSERT_EQ(Run({"SelNone", "Testiaplax", "pick SYM/cv:2,1", "Enter", "0,0,0", "cursor 4,0,0", "Esc"}), 0) << Output();
  ExpectPoints({{"SYM", 2, 1, {2, 1, 0}}, {"SYM", 0, 1, {-2, 1, 0}}});
  EXPECT_FALSE(gfx::GripAt(Named("SYM"), 0, 1)->IsSelected());

  const struct {
    std::vector<std::string> lines;
    const char* message;
  } refused[] = {
      {{"Testiaplax => failure", "pick SYM/cv:2,1 P4/cv:0,0", "Enter"},
       "Error!!! Control points of plural object were selected.!!!"},
      {{"Testiaplax => nothing", "pick BOX/grip:0", "Enter"}, nullptr},  // no surface: silent
      {{"Testiaplax => failure", "Esc"}, nullptr},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.lines[1]);
    Host().ClearOutput();
    const int before = Doc().UndoRecordCount();
    ASSERT_EQ(Run({"SelNone"}), 0);
    ASSERT_EQ(Run(r.lines), 0) << Output();
    if (r.message) { EXPECT_TRUE(Contains(r.message)) << Output(); }
    EXPECT_FALSE(Contains("Error!!!") && !r.message);
    EXPECT_FALSE(Contains("Click on CPlan"));
    EXPECT_EQ(Doc().UndoRecordCount(), before);
  }
  ASSERT_EQ(Run({"Language 1041", "Testiaplax => nothing", "pick SYM/cv:2,1", "Enter", "Esc"}), 0) << Output();
  EXPECT_TRUE(Contains("移動させるコントロールポイントを選択。コマンドヘルプは'H'キー。"));
  EXPECT_TRUE(Contains("CPlan上の適当なところをクリック"));
}

// ---------------------------------------------------------------- world-Y row scale

TEST_F(GripDragTest, RowScaleAlongWorldY) {
  const struct {
    std::vector<std::string> answers;  // after the pick
    double y;
    const char* printed;
  } cases[] = {
      {{"2"}, 16.0, nullptr},
      {{"0"}, 4.06, nullptr},  // factor 0.01
      {{"-3"}, 4.06, nullptr},
      // Typed 1 starts the drag from the origin: 10 to the right is factor 2,
      // whatever the preview drew on the way.
      {{"1", "cursor 10,0,0", "cursor 3,0,0", "10,0,0"}, 16.0, "scale factor is 2.000000"},
      {{"1,0,0", "cursor 11,0,0", "11,0,0"}, 16.0, "scale factor is 2.000000"},
      {{"1", "cursor -20,0,0", "-20,0,0"}, 4.06, "scale factor is 0.010000"},
      {{"1", "cursor 10,0,0", "Esc"}, 10.0, nullptr},  // factor 1: rebuilt unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers.front() + " .. " + c.answers.back());
    Host().ClearOutput();
    std::vector<std::string> lines = {"Dounuth => cancel", "pick ROWY/cv:0,2", "Enter"};
    lines.insert(lines.end(), c.answers.begin(), c.answers.end());
    lines.push_back("Esc");  // ends the next pick
    ASSERT_EQ(Run(lines), 0) << Output();
    const ON_3dPoint p = ControlPoint(Named("ROWY"), 0, 2);
    EXPECT_NEAR(p.y, c.y, 1e-12);
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.z, 0.0);
    // The other row and the rest of this row stay.
    EXPECT_EQ(ControlPoint(Named("ROWY"), 0, 1), ON_3dPoint(0, 2, 0));
    EXPECT_EQ(ControlPoint(Named("ROWY"), 1, 2), ON_3dPoint(5, 10, 0));
    if (c.printed) { EXPECT_TRUE(Contains(c.printed)) << Output(); }
    EXPECT_EQ(Contains("scale factor is"), c.printed != nullptr);
    ASSERT_EQ(Run({"Undo", "SelNone"}), 0);
  }
}

TEST_F(GripDragTest, RowScaleRepeatsItsEditAndShowsTheRows) {
  // Two grips of one row scale about the same centre; the next pick starts
  // empty and the edit repeats until the pick ends.
  ASSERT_EQ(Run({"Dounuth => cancel", "pick ROWY/cv:0,0 ROWY/cv:0,2", "Enter", "1", "cursor 10,0,0", "10,0,0",
                 "pick ROWY/cv:1,2", "Enter", "0.5", "Esc"}),
            0)
      << Output();
  ExpectPoints({{"ROWY", 0, 0, {0, -4, 0}}, {"ROWY", 0, 2, {0, 16, 0}}, {"ROWY", 1, 2, {5, 7, 0}},
                {"ROWY", 0, 1, {0, 2, 0}}});
  EXPECT_TRUE(RhinoSelectedGrips(Doc()).empty());
  // The preview: the factor, the line from the origin, each grip and its
  // row centre, and the mean iso curve along u: the iso curves at v = 0,
  // 1/3, 2/3 and 1 lie at y = 0, 2, 16/3 and 10, so it runs at y = 13/3.
  std::vector<ON_3dPoint> points;
  for (const CRhinoDrawRecord& r : Frames().back().records) {
    if (r.kind == CRhinoDrawRecord::String) { EXPECT_EQ(r.text, L"scale factor 2.00000"); }
    if (r.kind == CRhinoDrawRecord::Line) { EXPECT_EQ(r.color, ON_Color(255, 255, 255)); }
    if (r.kind == CRhinoDrawRecord::Point) points.push_back(r.points[0]);
    if (r.kind == CRhinoDrawRecord::Curve) {
      EXPECT_LT(r.points.front().DistanceTo(ON_3dPoint(0, 13.0 / 3, 0)), 1e-9) << gfx::Str(r.points.front());
      EXPECT_LT(r.points.back().DistanceTo(ON_3dPoint(5, 13.0 / 3, 0)), 1e-9) << gfx::Str(r.points.back());
    }
  }
  EXPECT_EQ(points, (std::vector<ON_3dPoint>{{0, -4, 0}, {0, 4, 0}, {0, 16, 0}, {0, 4, 0}}));

  // Control points of a polysurface: nothing happens, no message.
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Dounuth => nothing", "pick BOX/grip:0", "Enter"}), 0) << Output();
  EXPECT_FALSE(Contains("Error"));
  EXPECT_FALSE(Contains("Scale factor or click on CPlan"));
  ASSERT_EQ(Run({"SelNone", "Dounuth => failure", "pick ROWY/cv:0,0 P4/cv:0,0", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains("Error!!! Control points of plural object were selected.!!!"));
  ASSERT_EQ(Run({"SelNone", "Dounuth => nothing", "pick ROWY/cv:0,0", "Enter", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"SelNone", "Dounuth => cancel", "h", "Esc"}), 0) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
  EXPECT_NE(Host().Launcher().m_launched[0].find("#Dounuth_command"), std::string::npos);

  Host().ClearOutput();
  ASSERT_EQ(Run({"Language 1041", "SelNone", "Dounuth => cancel", "pick ROWY/cv:0,0", "Enter", "1", "Esc", "Esc"}), 0)
      << Output();
  for (const char* text : {"スケールをかけるサーフェスコントロールポイントを選択。コマンドヘルプは'H'キー。",
                           "CPlan上の適当なところをクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください",
                           "マウスを移動してクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください"})
    EXPECT_TRUE(Contains(text)) << text;
}


TEST_F(GripDragTest, RowScalePreviewOfARationalTubeDrawsItsMeanCircle) {
  // Seen: the mean iso curve of a rational surface summed weighted points
  // and drew them with weight 1: a bent curve pulled towards the origin.
  // The tube of radius 3 about (2, -1, 4) along (0.2, -0.4, 0.9), height 8:
  // its circles at v = 0, 2, 4 and 6 (the middle one is closed) average to
  // the circle of radius 3 at height (0 + 2 + 4 + 6) / 4 = 3.
  const ON_Plane frame = wfx::Frame({2, -1, 4}, {0.2, -0.4, 0.9});
  gfx::AddSurface(Doc(), "TUBE", wfx::ThirdsCylinder(frame, 3, 8));
  ASSERT_EQ(Run({"PointsOn TUBE", "Dounuth => cancel", "pick TUBE/cv:1,0", "Enter", "1", "cursor 10,0,0", "Esc",
                 "Esc"}),
            0)
      << Output();
  int curves = 0;
  for (const CRhinoDrawFrame& f : Frames())
    for (const CRhinoDrawRecord& r : f.records) {
      if (r.kind != CRhinoDrawRecord::Curve) continue;
      curves++;
      for (const ON_3dPoint& p : r.points) {
        const ON_3dVector v = p - frame.origin;
        const double h = v * frame.zaxis;
        EXPECT_NEAR(h, 3.0, 1e-9);
        EXPECT_NEAR((v - h * frame.zaxis).Length(), 3.0, 1e-9);
      }
    }
  EXPECT_GT(curves, 0);
}

}  // namespace
