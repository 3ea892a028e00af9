// Drag value input: the signed drag distance, the two prompts and the
// cursor label.
#include <cmath>

#include "kit/transforms/drag.h"
#include "support.h"

namespace {

using jtest::HostTest;
using kit::DragKind;

// The magnitude is the full 3D distance from B to P; its sign comes from P.x - B.x when that
// exceeds 0.01 in size, else from P.y - B.y, and z adds only length. For B (2,0,0) and P (-1,4,0):
// dx = -3, distance 5, so -5; with dx and dy both zero the sign is positive.
TEST(SignedDragDistance, SignFromWorldXThenY) {
  const ON_3dPoint O(0, 0, 0);
  const struct {
    ON_3dPoint B, P;
    double v;
  } cases[] = {
      {O, {3, 4, 0}, 5.0},
      {O, {-3, 4, 0}, -5.0},
      {O, {0.01, -2, 0}, -std::sqrt(0.0001 + 4.0)},  // |dx| <= 0.01: y decides
      {O, {0.01, 2, 0}, std::sqrt(0.0001 + 4.0)},
      {O, {0.02, -2, 0}, std::sqrt(0.0004 + 4.0)},   // |dx| > 0.01: x decides
      {O, {0, 0, 5}, 5.0},                            // z never decides
      {O, {0, 0, -5}, 5.0},
      {O, O, 0.0},
      {{0.005, 0, 0}, {0, 1, 0}, std::sqrt(0.000025 + 1.0)},
      {{0.005, 0, 0}, {0, -1, 0}, -std::sqrt(0.000025 + 1.0)},
      {{1, 1, 1}, {1, 1, 1}, 0.0},
      {{2, 0, 0}, {-1, 4, 0}, -5.0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(kit::SignedDragDistance(c.B, c.P), c.v, 1e-12)
        << "B " << c.B.x << "," << c.B.y << "," << c.B.z << " P " << c.P.x << "," << c.P.y << "," << c.P.z;
}

// TypedToDrag maps a factor f to 10 (f - 1), an angle a to a / 20 and a distance d to 10 d: factor
// 2 is 10, factor 1 is 0, 30 degrees is 1.5, distance 2 is 20; AppliedValue undoes each.
TEST(DragConversions, TypedValuesArriveUnchanged) {
  for (double t : {-1.0, 0.0, 0.5, 1.0, 1.5, 2.0, 30.0, 90.0}) {
    EXPECT_NEAR(kit::AppliedValue(DragKind::Scale, kit::TypedToDrag(DragKind::Scale, t)), t, 1e-12);
    EXPECT_NEAR(kit::AppliedValue(DragKind::Angle, kit::TypedToDrag(DragKind::Angle, t)), t, 1e-12);
    EXPECT_NEAR(kit::AppliedValue(DragKind::Distance, kit::TypedToDrag(DragKind::Distance, t)), t, 1e-12);
  }
  EXPECT_DOUBLE_EQ(kit::TypedToDrag(DragKind::Scale, 2), 10.0);
  EXPECT_DOUBLE_EQ(kit::TypedToDrag(DragKind::Scale, 1), 0.0);
  EXPECT_DOUBLE_EQ(kit::TypedToDrag(DragKind::Angle, 30), 1.5);
  EXPECT_DOUBLE_EQ(kit::TypedToDrag(DragKind::Distance, 2), 20.0);
  // One unit of drag: 0.1 of factor, 20 degrees, 0.1 of distance.
  EXPECT_DOUBLE_EQ(kit::AppliedValue(DragKind::Scale, 5), 1.5);
  EXPECT_DOUBLE_EQ(kit::AppliedValue(DragKind::Angle, 5), 100.0);
  EXPECT_DOUBLE_EQ(kit::AppliedValue(DragKind::Distance, 5), 0.5);
  // A factor within 0.0001 of zero is not applied.
  EXPECT_TRUE(kit::ScaleFactorIsZero(kit::TypedToDrag(DragKind::Scale, 0)));
  // ScaleFactorIsZero takes a drag value, so factor 0 is drag -10 and the 0.0001 band of factor is
  // 0.001 of drag: -10.0009 and -9.9991 fall inside it, -10.0011 (factor -0.00011) does not.
  EXPECT_TRUE(kit::ScaleFactorIsZero(-10.0009));
  EXPECT_TRUE(kit::ScaleFactorIsZero(-9.9991));
  EXPECT_FALSE(kit::ScaleFactorIsZero(-10.0011));
  EXPECT_FALSE(kit::ScaleFactorIsZero(kit::TypedToDrag(DragKind::Scale, -1)));
}

// Each text is the label and the applied value, 20 characters in every case, with the decimals
// shortened to fit: drag -15 is factor 1 - 1.5 = -0.5, shown as -0.5000, and distance drag -3 is
// -0.3, shown as -0.30.
TEST(CursorValueText, FormattedAndCutToTwenty) {
  const struct {
    DragKind kind;
    double v;
    const wchar_t* text;
  } cases[] = {
      {DragKind::Scale, 5, L"scale factor 1.50000"},      {DragKind::Angle, 5, L"rotation angle 100.0"},
      {DragKind::Distance, 5, L"movingdistance 0.500"},   {DragKind::Angle, 1.5, L"rotation angle 30.00"},
      {DragKind::Distance, 20, L"movingdistance 2.000"},  {DragKind::Scale, 0, L"scale factor 1.00000"},
      {DragKind::Scale, -15, L"scale factor -0.5000"},    {DragKind::Distance, -3, L"movingdistance -0.30"},
  };
  for (const auto& c : cases) {
    ON_wString s = kit::CursorValueText(c.kind, c.v);
    EXPECT_EQ(s.Length(), 20);
    EXPECT_EQ(s.ToUtf8(), ON_wString(c.text).ToUtf8());
  }
  // The third argument caps the length, -1 leaving it whole: at 19 the formatted "current size
  // 2.500000mm" keeps only its first 19 characters, losing the unit.
  EXPECT_EQ(kit::FormatValueLabel(L"current size %f", 2.5, -1).ToUtf8(), "current size 2.500000");
  EXPECT_EQ(kit::FormatValueLabel(L"current size %fmm", 2.5, 19).ToUtf8(), "current size 2.5000");
}

// A command that asks DragValueInput with a Flip toggle on both prompts and
// a preview that draws the label; it keeps what came back.
class DragTest : public HostTest {
 protected:
  // Draws the cursor label at each cursor point P, its value the signed drag from m_B to P turned
  // into text for m_kind.
  class Preview : public CRhinoGetPoint {
   public:
    Preview(DragKind kind, const ON_3dPoint& B) : m_kind(kind), m_B(B) {}
    void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
      kit::CursorValueLabel(dp, P, kit::CursorValueText(m_kind, kit::SignedDragDistance(m_B, P)));
    }
    DragKind m_kind;
    ON_3dPoint m_B;
  };

  // DragProbe's body builds a request from the fixture's fields, keeps the result in got and
  // succeeds only when it is complete; the viewport is then fixed so world points land on known
  // pixels.
  void SetUp() override {
    HostTest::SetUp();
    m_command = std::make_unique<jtest::TestCommand>(L"DragProbe", [this](const CRhinoCommandContext&) {
      kit::DragValueRequest req;
      req.kind = kind;
      // B is passed by address: the cases' B_after shows that a click at the first prompt is
      // written back into it.
      req.base_point = &B;
      // Called on each build of a prompt; the counts tell whether the second prompt was shown and
      // how often a prompt was rebuilt after an option was chosen.
      req.add_options = [this](CRhinoGet& g, bool second) {
        g.AddCommandOptionToggle(RHCMDOPTNAME("Flip"), RHCMDOPTVALUE("No"), RHCMDOPTVALUE("Yes"), flip, &flip);
        (second ? second_builds : first_builds)++;
      };
      req.option_chosen = [this](const CRhinoGet&, bool) { options_chosen++; };
      req.make_preview = [this](const ON_3dPoint& b) { return std::make_unique<Preview>(kind, b); };
      got = kit::DragValueInput(req);
      return got.complete ? CRhinoCommand::success : CRhinoCommand::failure;
    });
    CRhinoViewport& vp = RhinoApp().ActiveView()->ActiveViewport();
    saved_vp = vp.VP();
    // With x right, y up, the origin as target and 10 pixels per unit in 800 x 600, the origin is
    // pixel (400, 300) and (5,0,0) is (450, 300).
    vp.VP().SetCameraFrame(ON_3dVector(1, 0, 0), ON_3dVector(0, 1, 0));
    vp.VP().SetTarget(ON_3dPoint(0, 0, 0));
    vp.VP().SetScale(10.0);
    vp.VP().SetScreenPort(800, 600);
  }
  void TearDown() override {
    RhinoApp().ActiveView()->ActiveViewport().VP() = saved_vp;
    m_command.reset();
    HostTest::TearDown();
  }
  // Runs DragProbe with the answers; B starts at `b`.
  void Ask(DragKind k, std::vector<std::string> answers, ON_3dPoint b = ON_3dPoint(0, 0, 0)) {
    // Every per-run field is reset so no case carries a toggle, count or result into the next; B
    // comes from the argument since a click changes it.
    kind = k;
    B = b;
    got = kit::DragValue();
    flip = false;
    first_builds = second_builds = options_chosen = 0;
    answers.insert(answers.begin(), "DragProbe => any");
    Host().ClearOutput();
    EXPECT_EQ(Run(answers), 0) << Output();
  }

  DragKind kind = DragKind::Scale;
  ON_3dPoint B;
  kit::DragValue got;
  bool flip = false;
  int first_builds = 0, second_builds = 0, options_chosen = 0;
  std::unique_ptr<jtest::TestCommand> m_command;
  ON_Viewport saved_vp;
};

// A typed value whose drag is nonzero ends at the first prompt; a typed value whose drag is 0
// (factor 1, angle 0, distance 0), or a click, leads to the second prompt, where a typed value or
// the signed drag from B to the click gives v. With "1,1,0" then "90", B becomes (1,1,0) and 90
// degrees is drag 4.5.
TEST_F(DragTest, TypedAndClickedValuesThroughBothPrompts) {
  const struct {
    DragKind kind;
    std::vector<std::string> answers;
    bool complete;
    double v;
    bool second_prompt, typed, clicked;
    ON_3dPoint B_after;
  } cases[] = {
      // Typed factor 2: v = 10, no second prompt.
      {DragKind::Scale, {"2"}, true, 10.0, false, true, false, {0, 0, 0}},
      // Typed factor 1: v = 0, the second prompt follows with B at the origin.
      {DragKind::Scale, {"1", "1.5"}, true, 5.0, true, true, false, {0, 0, 0}},
      {DragKind::Scale, {"1", "3,4,0"}, true, 5.0, true, false, true, {0, 0, 0}},
      // Typed factor 0 (v = -10) and -1 (v = -20): no second prompt.
      {DragKind::Scale, {"0"}, true, -10.0, false, true, false, {0, 0, 0}},
      {DragKind::Scale, {"-1"}, true, -20.0, false, true, false, {0, 0, 0}},
      // A click sets B; the drag runs from there.
      {DragKind::Scale, {"2,0,0", "-1,4,0"}, true, -5.0, true, false, true, {2, 0, 0}},
      {DragKind::Angle, {"30"}, true, 1.5, false, true, false, {0, 0, 0}},
      {DragKind::Angle, {"0", "5,0,0"}, true, 5.0, true, false, true, {0, 0, 0}},
      {DragKind::Angle, {"1,1,0", "90"}, true, 4.5, true, true, false, {1, 1, 0}},
      {DragKind::Distance, {"2"}, true, 20.0, false, true, false, {0, 0, 0}},
      {DragKind::Distance, {"0", "0,-2,0"}, true, -2.0, true, false, true, {0, 0, 0}},
      // Leaving the second prompt: the step goes on with v = 0.
      {DragKind::Scale, {"1", "Esc"}, true, 0.0, true, false, false, {0, 0, 0}},
      {DragKind::Distance, {"4,4,0", "Enter"}, true, 0.0, true, false, false, {4, 4, 0}},
      // Leaving the first prompt ends the step.
      {DragKind::Scale, {"Esc"}, false, 0.0, false, false, false, {0, 0, 0}},
      {DragKind::Angle, {"Enter"}, false, 0.0, false, false, false, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers.front() + (c.answers.size() > 1 ? " / " + c.answers[1] : std::string()));
    Ask(c.kind, c.answers);
    EXPECT_EQ(got.complete, c.complete);
    EXPECT_NEAR(got.v, c.v, 1e-12);
    EXPECT_EQ(got.typed, c.typed);
    EXPECT_EQ(got.clicked, c.clicked);
    EXPECT_EQ(second_builds > 0, c.second_prompt);
    EXPECT_EQ(B.DistanceTo(c.B_after), 0.0);
    EXPECT_EQ(LastResult(), c.complete ? CRhinoCommand::success : CRhinoCommand::failure);
  }
  // A typed value keeps an earlier click of the caller as B.
  Ask(DragKind::Scale, {"1", "7,3,0"}, ON_3dPoint(4, 3, 0));
  EXPECT_NEAR(got.v, 3.0, 1e-12);
}

// Languages 1033 and 1031 both get the English prompts and 1041 the Japanese ones; each kind has
// distinct first and second texts.
TEST_F(DragTest, PromptTextsOfEachKindInBothLanguages) {
  const struct {
    const char* language;
    DragKind kind;
    const char* first;
    const char* second;
  } cases[] = {
      {"1033", DragKind::Scale, "Scale factor or click on CPlan", "Scale factor or move mouse and click"},
      {"1033", DragKind::Angle, "Rotation angle or click on CPlan", "Rotation angle or move mouse and click"},
      {"1033", DragKind::Distance, "Moving distance or click on CPlan", "Moving distance or move mouse and click"},
      {"1041", DragKind::Scale, "CPlan上の適当なところをクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください",
       "マウスを移動してクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください"},
      {"1041", DragKind::Angle, "CPlan上の適当なところをクリック、数値入力する場合は回転角度を入力してEnterキーを押してください",
       "マウスを移動してクリック、数値入力する場合は回転角度を入力してEnterキーを押してください"},
      {"1041", DragKind::Distance, "CPlan上の適当なところをクリック、数値入力する場合は移動距離を入力してEnterキーを押してください",
       "マウスを移動してクリック、数値入力する場合は移動距離を入力してEnterキーを押してください"},
      {"1031", DragKind::Scale, "Scale factor or click on CPlan", "Scale factor or move mouse and click"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.first);
    ASSERT_EQ(Run({(std::string("Language ") + c.language).c_str()}), 0);
    // The click at (1,1,0) reaches the second prompt and Esc leaves it, so both prompt texts are
    // echoed to the output.
    Ask(c.kind, {"1,1,0", "Esc"});
    EXPECT_NE(Output().find(c.first), std::string::npos) << Output();
    EXPECT_NE(Output().find(c.second), std::string::npos) << Output();
  }
}

TEST_F(DragTest, TogglesRebuildTheirPrompt) {
  // Choosing Flip at the first prompt rebuilds it once, giving two builds and one choice; the
  // typed 2 then ends there with v = 10.
  Ask(DragKind::Scale, {"Flip", "2"});
  EXPECT_TRUE(flip);
  EXPECT_EQ(first_builds, 2);
  EXPECT_EQ(options_chosen, 1);
  EXPECT_NEAR(got.v, 10.0, 1e-12);
  EXPECT_EQ(second_builds, 0);

  // The click brings the second prompt's first build; Flip=Yes, Flip and Flip are three choices
  // and three rebuilds, leaving flip true (true, false, true), and the click at (4,0,0) is a drag
  // of 3.
  Ask(DragKind::Distance, {"1,0,0", "Flip=Yes", "Flip", "Flip", "4,0,0"});
  EXPECT_TRUE(flip);
  EXPECT_EQ(first_builds, 1);
  EXPECT_EQ(second_builds, 4);
  EXPECT_EQ(options_chosen, 3);
  EXPECT_NEAR(got.v, 3.0, 1e-12);
  EXPECT_TRUE(got.clicked);
  // The rebuilt prompt shows the toggle's current value.
  EXPECT_NE(Output().find("Flip=Yes"), std::string::npos);
}

// The label: white, height 24, font "System", not centred, 55 pixels left
// of and 20 above the cursor's screen point. The view: target at the
// origin, 10 pixels per unit, an 800 x 600 port, world x right, y up.
TEST_F(DragTest, CursorLabelTextPositionAndColour) {
  // Cursor (3,-4,0) is pixel (430, 340), so the label sits at (375, 320), its drag 5 being factor
  // 1.5; (0,0,7) projects onto the target (400, 300), giving (345, 280), and its drag 7 reads
  // 0.700.
  const struct {
    DragKind kind;
    const char* cursor;
    const wchar_t* text;
    double sx, sy;
  } cases[] = {
      {DragKind::Scale, "cursor 5,0,0", L"scale factor 1.50000", 400 + 50 - 55, 300 - 20},
      {DragKind::Angle, "cursor 5,0,0", L"rotation angle 100.0", 395, 280},
      {DragKind::Distance, "cursor 5,0,0", L"movingdistance 0.500", 395, 280},
      {DragKind::Scale, "cursor 3,-4,0", L"scale factor 1.50000", 400 + 30 - 55, 300 + 40 - 20},
      {DragKind::Scale, "cursor -3,4,0", L"scale factor 0.50000", 400 - 30 - 55, 300 - 40 - 20},
      {DragKind::Distance, "cursor 0,0,7", L"movingdistance 0.700", 345, 280},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cursor);
    // The click at the origin sets B, the cursor line moves the point without picking so a preview
    // frame is drawn, and Esc leaves the second prompt.
    Ask(c.kind, {"0,0,0", c.cursor, "Esc"});
    ASSERT_FALSE(Frames().empty());
    const CRhinoDrawFrame& f = Frames().back();
    const CRhinoDrawRecord* label = nullptr;
    for (const CRhinoDrawRecord& r : f.records)
      if (r.kind == CRhinoDrawRecord::String) label = &r;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(ON_WideToUtf8(label->text), ON_wString(c.text).ToUtf8());
    EXPECT_NEAR(label->screen.x, c.sx, 1e-9);
    EXPECT_NEAR(label->screen.y, c.sy, 1e-9);
    EXPECT_EQ(label->color, ON_Color(255, 255, 255));
    EXPECT_FALSE(label->color_unset);
    EXPECT_EQ(label->height, 24);
    EXPECT_EQ(ON_WideToUtf8(label->font), "System");
    EXPECT_FALSE(label->centered);
    // A cursor move picks nothing; Escape then leaves v = 0.
    EXPECT_TRUE(got.complete);
    EXPECT_EQ(got.v, 0.0);
  }
  // The offset upwards is the caller's.
  CRhinoViewport& vp = RhinoApp().ActiveView()->ActiveViewport();
  // The third argument is the upward offset, here 20 + 60 x 0.5 = 50: (1,1,0) is pixel (410, 290),
  // so the label point is (355, 240).
  ON_2dPoint p = kit::CursorLabelPoint(vp, ON_3dPoint(1, 1, 0), 20.0 + 60.0 * 0.5);
  EXPECT_NEAR(p.x, 400 + 10 - 55, 1e-9);
  EXPECT_NEAR(p.y, 300 - 10 - 50, 1e-9);
}

}  // namespace
