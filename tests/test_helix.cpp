// Helix reshaping: the weights, the seven commands typed and dragged, the
// side toggle, the preview, odd curves, the help key and the languages.
#include <cmath>

#include "kit/grips/helix_reshape.h"
#include "support.h"

namespace {

using kit::HelixWeightShape;

const char kCurvePromptEn[] = "Select helix";
const char kCurvePromptJa[] = "ヘリカルを選択。コマンドヘルプは'H'キー。";
const char kValuePromptEn[] = "Scale factor or click origin point on CPlan. then move mouse and click";
const char kValuePromptJa[] =
    "目で見て確認する場合は、CPlan上の適当なところをクリック、数値入力する場合は、スケール係数を入力してEnterキーを押してください";
const char kDoustuxValuePromptJa[] =
    "目で見て確認する場合は、CPlan上の適当なところをクリック、数値入力する場合は、スケール係数を入力して、Enterキーを押してください";
const char kNoExtentEn[] = "The curve has no extent along X; it is left as it was.\n";
const char kNoExtentJa[] = "X方向に幅のない曲線はそのままにします。\n";

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
  return n;
}

std::string U(const std::wstring& w) { return ON_WideToUtf8(w.c_str()); }

TEST(HelixWeight, PlainAndTentAcrossTheBox) {
  const double W = 10.0;
  const struct {
    double x, plain, tent;
  } cases[] = {
      {0.0, 1.0, 0.0},   {2.5, 0.75, 0.25},  {-2.5, 0.75, 0.25}, {5.0, 0.5, 0.5},  {-5.0, 0.5, 0.5},
      {7.5, 0.25, 0.25}, {-7.5, 0.25, 0.25}, {10.0, 0.0, 0.0},   {-10.0, 0.0, 0.0}, {5.000001, 0.4999999, 0.4999999},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(kit::HelixWeight(HelixWeightShape::Plain, c.x, W), c.plain, 1e-12) << c.x;
    EXPECT_NEAR(kit::HelixWeight(HelixWeightShape::Tent, c.x, W), c.tent, 1e-12) << c.x;
  }
}

// The toggle bound to an int: 1 is on, any other value off; a choice writes
// 1 or 0 back.
class IntToggleTest : public jtest::HostTest {};

TEST_F(IntToggleTest, AnyValueButOneShowsOffAndAChoiceWritesZeroOrOne) {
  int flag = 0;
  jtest::TestCommand probe(L"ToggleProbe", [&flag](const CRhinoCommandContext&) {
    CRhinoGetOption get;
    get.SetCommandPrompt(L"Probe");
    get.AcceptNothing(true);
    get.AddCommandOptionToggle(RHCMDOPTNAME("Side"), RHCMDOPTVALUE("Off"), RHCMDOPTVALUE("On"), flag, &flag);
    get.GetOption();
    return CRhinoCommand::success;
  });
  const struct {
    int start;
    const char* answer;
    const char* shown;
    int after;
  } cases[] = {
      {0, "Side", "Side=Off", 1}, {1, "Side", "Side=On", 0},    {7, "Side", "Side=Off", 1},
      {-1, "Side=Off", "Side=Off", 0}, {2, "Side=On", "Side=Off", 1},
      {5, "Enter", "Side=Off", 5},  // not chosen: the flag is left alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + c.answer);
    flag = c.start;
    Host().ClearOutput();
    ASSERT_EQ(Run({"ToggleProbe", c.answer}), 0) << Output();
    EXPECT_NE(Output().find(std::string("Probe ( ") + c.shown + " )"), std::string::npos) << Output();
    EXPECT_EQ(flag, c.after);
  }
}

// HX: a cubic along X whose control-point box has centre C = (0, 0, 1.5),
// half width W = 10 and top T = (0, 2, 1.5).
const ON_3dPoint kHX[5] = {{-10, 0, 0}, {-5, 2, 2}, {0, 0, 3}, {5, -2, 2}, {10, 0, 0}};

class HelixTest : public jtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    AddHX();
  }

  // A fresh HX in place of the one there is.
  void AddHX() {
    if (CRhinoObject* old = Named("HX")) Doc().DeleteObject(old);
    ON_NurbsCurve hx;
    ASSERT_TRUE(hx.CreateClampedUniformNurbs(3, 4, 5, kHX));
    CRhinoObjectAttributes a = Doc().DefaultAttributes();
    a.m_name = "HX";
    a.m_color = ON_Color(200, 30, 40);
    a.m_color_source = CRhinoObjectAttributes::color_from_object;
    hx_object = Doc().AddGeometry(hx, &a);
    ASSERT_NE(hx_object, nullptr);
    hx_id = hx_object->Id();
  }

  // The control points of the live object named `name` (empty when it is
  // not a NURBS curve).
  std::vector<ON_3dPoint> ControlPoints(const char* name) const {
    std::vector<ON_3dPoint> cvs;
    const auto* object = dynamic_cast<const CRhinoCurveObject*>(Named(name));
    const ON_NurbsCurve* nc = object ? ON_NurbsCurve::Cast(object->Curve()) : nullptr;
    if (!nc) return cvs;
    for (int i = 0; i < nc->CVCount(); i++) {
      ON_3dPoint p;
      nc->GetCV(i, p);
      cvs.push_back(p);
    }
    return cvs;
  }

  // HX's control points with some coordinates replaced (null: unchanged).
  static std::vector<ON_3dPoint> HXWith(const double* x, const double* y, const double* z) {
    std::vector<ON_3dPoint> p(kHX, kHX + 5);
    for (int i = 0; i < 5; i++) {
      if (x) p[i].x = x[i];
      if (y) p[i].y = y[i];
      if (z) p[i].z = z[i];
    }
    return p;
  }

  void ExpectPoints(const std::vector<ON_3dPoint>& got, const std::vector<ON_3dPoint>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << "control point " << i;
      EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << "control point " << i;
      EXPECT_NEAR(got[i].z, want[i].z, 1e-9) << "control point " << i;
    }
  }

  // HX is still the object it was, with its id, name and colour.
  void ExpectHXKeptItsIdentity() {
    const CRhinoObject* now = Named("HX");
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(now->Id() == hx_id);
    EXPECT_EQ(now->Attributes().m_color, ON_Color(200, 30, 40));
    EXPECT_EQ(now->Attributes().m_color_source, CRhinoObjectAttributes::color_from_object);
  }

  CRhinoObject* hx_object = nullptr;
  ON_UUID hx_id;
};

// Typed values: one run per row, each on a fresh HX (answers after the pick).
TEST_F(HelixTest, TypedValuesScaleTheMembersCoordinates) {
  const double y_plain[] = {0, 3, 0, -3, 0};           // plain about C, factors 1, 1.5, 2, 1.5, 1
  const double y_tent[] = {0, 3, 0, -3, 0};            // tent about C, factors 1, 1.5, 1, 1.5, 1
  const double y_plain_top[] = {0, 2, -2, -4, 0};      // plain about T: the top point keeps its y
  const double y_tent_top[] = {0, 2, 0, -4, 0};        // tent about T
  const double z_plain[] = {0, 2.25, 4.5, 2.25, 0};    // plain about C.z = 1.5
  const double z_tent[] = {0, 2.25, 3, 2.25, 0};       // tent about C.z
  const double z_flat[] = {0, 1.75, 1.5, 1.75, 0};     // typed 0: factors 1, 0.5, 0, 0.5, 1
  const double z_mirror[] = {0, 1.5, 0, 1.5, 0};       // typed -1: factors 1, 0, -1, 0, 1
  const struct {
    const char* command;
    std::vector<std::string> answers;
    const double *y, *z;
    const char* side;  // the toggle's value at the prompt that took the number
  } cases[] = {
      {"Tiverk", {"2"}, nullptr, z_plain, nullptr},
      {"Tiverk", {"0"}, nullptr, z_flat, nullptr},
      {"Tiverk", {"-1"}, nullptr, z_mirror, nullptr},
      {"Shouseisar", {"2"}, nullptr, z_tent, nullptr},
      {"Dreitrias", {"2"}, y_plain, nullptr, "OneSide"},
      {"Dreitrias", {"Direction", "2"}, y_plain_top, nullptr, "BothSide"},
      {"Dreitrias", {"Direction", "Direction", "2"}, y_plain, nullptr, "OneSide"},
      {"Dreitrias", {"Direction=BothSide", "2"}, y_plain_top, nullptr, "BothSide"},
      {"Thiazoth", {"2"}, y_tent, nullptr, "OneSide"},
      {"Thiazoth", {"Direction", "2"}, y_tent_top, nullptr, "BothSide"},
      {"Stoklistil", {"2"}, y_tent, z_tent, "Oneside"},
      {"Stoklistil", {"Direction=Bothside", "2"}, y_tent_top, z_tent, "Bothside"},
      {"Zeichiark", {"2"}, y_plain, z_plain, "Oneside"},
      {"Zeichiark", {"Direction", "2"}, y_plain_top, z_plain, "Bothside"},
  };
  for (const auto& c : cases) {
    std::string trace = c.command;
    for (const auto& a : c.answers) trace += " | " + a;
    SCOPED_TRACE(trace);
    AddHX();
    Host().ClearOutput();
    std::vector<std::string> lines = {std::string(c.command), "pick HX"};
    lines.insert(lines.end(), c.answers.begin(), c.answers.end());
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    ExpectPoints(ControlPoints("HX"), HXWith(nullptr, c.y, c.z));
    ExpectHXKeptItsIdentity();
    // A toggle choice starts over at the curve prompt, which takes the still
    // selected curve at once; the value prompt then shows the new side.
    if (c.side)
      EXPECT_NE(Output().find(std::string(kValuePromptEn) + " ( Direction=" + c.side + " ): " + c.answers.back()),
                std::string::npos)
          << Output();
    else
      EXPECT_EQ(Output().find("Direction"), std::string::npos);
  }
}

TEST_F(HelixTest, DoustuxStretchesXAwayFromTheMiddleAndPrintsTheHalfWidth) {
  ASSERT_EQ(Run({"Doustux", "pick HX", "100"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const double x[] = {-10, -7.5, 0, 7.5, 10};  // the middle point (|x| < 0.1) stays
  ExpectPoints(ControlPoints("HX"), HXWith(x, nullptr, nullptr));
  EXPECT_EQ(CountOf(Output(), "max_x=10.000000,mim_x=-10.000000"), 1);
  EXPECT_EQ(CountOf(Output(), "MovingDistance"), 0);
  ExpectHXKeptItsIdentity();
}

TEST_F(HelixTest, DoustuxDragStoresTheDistanceAndAppliesATenth) {
  // Base (-3, 0, 0); the click 2 above it: G = 2, v = 0.2, label 1 + G.
  ASSERT_EQ(Run({"Doustux", "pick HX", "-3,0,0", "cursor -3,2,0", "-3,2,0"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const double x[] = {-10, -5.5, 0, 5.5, 10};
  ExpectPoints(ControlPoints("HX"), HXWith(x, nullptr, nullptr));
  ASSERT_FALSE(Frames().empty());
  bool label = false;
  for (const auto& r : Frames().back().records)
    if (r.kind == CRhinoDrawRecord::String) label = U(r.text) == "scale factor 3.00000";
  EXPECT_TRUE(label);
  // Once per preview frame and once for the command's own reshape.
  EXPECT_EQ(CountOf(Output(), "max_x=10.000000,mim_x=-10.000000"), 2);
  EXPECT_NE(Output().find("MovingDistance is 2.000000"), std::string::npos);
  // A typed 0 asks for the drag too, from the latest base point.
  AddHX();
  ASSERT_EQ(Run({"Doustux", "pick HX", "0", "-3,2,0"}), 0) << Output();
  ExpectPoints(ControlPoints("HX"), HXWith(x, nullptr, nullptr));
}

// A typed 1 asks for the drag from the latest base point (the origin while
// no base was clicked); the preview shows what the click then applies.
TEST_F(HelixTest, TiverkTypedOneDragsFromTheOriginWithALivePreview) {
  ASSERT_EQ(Run({"Tiverk", "pick HX", "1", "cursor -5,0,0", "cursor 5,0,0", "5,0,0"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(CountOf(Output(), kValuePromptEn), 4);  // one per answer: first, two cursors, the click
  const double z[] = {0, 2.125, 3.75, 2.125, 0};  // v = 0.5
  ExpectPoints(ControlPoints("HX"), HXWith(nullptr, nullptr, z));
  ExpectHXKeptItsIdentity();

  ASSERT_EQ(Frames().size(), 2u);
  const auto label_of = [](const CRhinoDrawFrame& f) {
    for (const auto& r : f.records)
      if (r.kind == CRhinoDrawRecord::String) return U(r.text);
    return std::string();
  };
  EXPECT_EQ(label_of(Frames()[0]), "scale factor 0.50000");  // left of the base: the curve shrinks
  EXPECT_EQ(label_of(Frames()[1]), "scale factor 1.50000");
  // The last frame: the line from the base and the curve the click wrote.
  const CRhinoDrawFrame& f = Frames()[1];
  const CRhinoDrawRecord* line = nullptr;
  const CRhinoDrawRecord* curve = nullptr;
  for (const auto& r : f.records) {
    if (r.kind == CRhinoDrawRecord::Line) line = &r;
    if (r.kind == CRhinoDrawRecord::Curve) curve = &r;
  }
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->points.size(), 2u);
  EXPECT_EQ(line->points[0], ON_3dPoint(0, 0, 0));
  EXPECT_EQ(line->points[1], ON_3dPoint(5, 0, 0));
  ASSERT_NE(curve, nullptr);
  const auto* written = dynamic_cast<const CRhinoCurveObject*>(Named("HX"));
  ASSERT_NE(written, nullptr);
  std::vector<ON_3dPoint> samples;
  RhinoSampleCurve(*written->Curve(), samples);
  ASSERT_EQ(curve->points.size(), samples.size());
  for (size_t i = 0; i < samples.size(); i++) EXPECT_LT(curve->points[i].DistanceTo(samples[i]), 1e-9) << i;
}

TEST_F(HelixTest, DragStartsFromTheLatestBaseOfAnEarlierRun) {
  // The first run clicks the base (2, 0, 0) and leaves the drag with Escape.
  ASSERT_EQ(Run({"Shouseisar", "pick HX", "2,0,0", "Esc"}), 0) << Output();
  ExpectPoints(ControlPoints("HX"), HXWith(nullptr, nullptr, nullptr));
  // The next run types 1 and clicks 3 above that base: v = 0.3.
  ASSERT_EQ(Run({"Shouseisar", "pick HX", "1", "cursor 2,3,0", "2,3,0"}), 0) << Output();
  const double z[] = {0, 2.075, 3, 2.075, 0};
  ExpectPoints(ControlPoints("HX"), HXWith(nullptr, nullptr, z));
  bool line_from_base = false;
  for (const auto& r : Frames().back().records)
    if (r.kind == CRhinoDrawRecord::Line) line_from_base = r.points.front() == ON_3dPoint(2, 0, 0);
  EXPECT_TRUE(line_from_base);
  // Each plug-in keeps its own base: Tiverk still drags from the origin.
  AddHX();
  ASSERT_EQ(Run({"Tiverk", "pick HX", "1", "5,0,0"}), 0) << Output();
  const double z_tiverk[] = {0, 2.125, 3.75, 2.125, 0};
  ExpectPoints(ControlPoints("HX"), HXWith(nullptr, nullptr, z_tiverk));
}

TEST_F(HelixTest, EndsOfThePrompts) {
  // Escape at the drag prompt: HX becomes its own NURBS form, unchanged.
  ASSERT_EQ(Run({"Tiverk", "pick HX", "1", "Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_NE(Named("HX"), hx_object);
  ExpectPoints(ControlPoints("HX"), HXWith(nullptr, nullptr, nullptr));
  ExpectHXKeptItsIdentity();

  // Escape or Enter at the first value prompt: nothing changes.
  for (const char* end : {"Esc", "Enter"}) {
    SCOPED_TRACE(end);
    CRhinoObject* before = Named("HX");
    ASSERT_EQ(Run({"Zeichiark", "pick HX", end}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_EQ(Named("HX"), before);
  }

  // Escape or Enter at the curve prompt: failure.
  for (const char* end : {"Esc", "Enter"}) {
    SCOPED_TRACE(end);
    CRhinoObject* before = Named("HX");
    ASSERT_EQ(Run({"SelNone", "Thiazoth => failure", end}), 0) << Output();
    EXPECT_EQ(Named("HX"), before);
  }
}

TEST_F(HelixTest, TheSideToggleIsOffAgainAtTheNextRun) {
  ASSERT_EQ(Run({"Dreitrias", "pick HX", "Direction", "Esc"}), 0) << Output();
  EXPECT_NE(Output().find("Direction=BothSide"), std::string::npos);
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Dreitrias", "pick HX", "2"}), 0) << Output();
  EXPECT_NE(Output().find("Direction=OneSide"), std::string::npos);
  EXPECT_EQ(Output().find("Direction=BothSide"), std::string::npos);
  const double y[] = {0, 3, 0, -3, 0};
  ExpectPoints(ControlPoints("HX"), HXWith(nullptr, y, nullptr));
  // Members without the toggle do not offer it.
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Tiverk", "pick HX", "Esc"}), 0) << Output();
  EXPECT_EQ(Output().find("Direction"), std::string::npos);
}

TEST_F(HelixTest, AnArcComesBackAsTheSameCurveInNurbsForm) {
  // An arc in the XZ plane from (-10, 0, 0) over (0, 0, 10) to (10, 0, 0).
  const ON_Arc arc(ON_3dPoint(-10, 0, 0), ON_3dPoint(0, 0, 10), ON_3dPoint(10, 0, 0));
  AddNamed("ARC", ON_ArcCurve(arc));
  ASSERT_EQ(Run({"Tiverk", "pick ARC", "1", "Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const auto* object = dynamic_cast<const CRhinoCurveObject*>(Named("ARC"));
  ASSERT_NE(object, nullptr);
  const ON_NurbsCurve* nc = ON_NurbsCurve::Cast(object->Curve());
  ASSERT_NE(nc, nullptr);
  const ON_Interval d = nc->Domain();
  for (int i = 0; i <= 8; i++) {
    const ON_3dPoint p = nc->PointAt(d.ParameterAt(i / 8.0));
    EXPECT_NEAR(p.DistanceTo(ON_3dPoint(0, 0, 0)), 10.0, 1e-9) << i;
    EXPECT_NEAR(p.y, 0.0, 1e-12) << i;
  }
  // Typed 2: the middle rises, the ends stay.
  ASSERT_EQ(Run({"Tiverk", "pick ARC", "2"}), 0) << Output();
  const auto* raised = dynamic_cast<const CRhinoCurveObject*>(Named("ARC"));
  ASSERT_NE(ON_NurbsCurve::Cast(raised->Curve()), nullptr);
  EXPECT_LT(raised->Curve()->PointAtStart().DistanceTo(ON_3dPoint(-10, 0, 0)), 1e-9);
  EXPECT_LT(raised->Curve()->PointAtEnd().DistanceTo(ON_3dPoint(10, 0, 0)), 1e-9);
  EXPECT_GT(raised->Curve()->BoundingBox().m_max.z, 10.5);
}

// Control points all at one x have no weight: the curve stays as it was.
TEST_F(HelixTest, ACurveWithoutExtentAlongXIsLeftWithAMessage) {
  CRhinoObject* vline = AddLine("VLINE", ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 5));
  for (const char* command : {"Tiverk", "Doustux", "Stoklistil"}) {
    SCOPED_TRACE(command);
    Host().ClearOutput();
    ASSERT_EQ(Run({"SelNone", (std::string(command) + " => nothing").c_str(), "pick VLINE"}), 0) << Output();
    EXPECT_EQ(CountOf(Output(), kNoExtentEn), 1);
    EXPECT_EQ(CountOf(Output(), kValuePromptEn), 0);
    EXPECT_EQ(Named("VLINE"), vline);
    const auto* line = dynamic_cast<const CRhinoCurveObject*>(vline);
    EXPECT_EQ(line->Curve()->PointAtEnd(), ON_3dPoint(0, 0, 5));
  }
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Language 1041", "Tiverk => nothing", "pick VLINE"}), 0) << Output();
  EXPECT_EQ(CountOf(Output(), kNoExtentJa), 1);
}

TEST_F(HelixTest, HelpKeyAtTheCurvePromptOnly) {
  ASSERT_EQ(Run({"Tiverk", "h", "pick HX", "h", "2"}), 0) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
  const std::string& launched = Host().Launcher().m_launched[0];
  EXPECT_EQ(launched.rfind("start chrome.exe --window-position=120,160 --window-size=400,600 ", 0), 0u) << launched;
  const std::string anchor = "/Japanese/Help/Halvik'sEditPoints/Halvik'sEditCurvePoints.htm#Tiverk_command";
  EXPECT_EQ(launched.substr(launched.size() - anchor.size()), anchor);
  EXPECT_EQ(CountOf(Output(), kCurvePromptEn), 2);
  EXPECT_EQ(CountOf(Output(), kValuePromptEn), 2);  // the value prompt took no text and asked again
  const double z[] = {0, 2.25, 4.5, 2.25, 0};
  ExpectPoints(ControlPoints("HX"), HXWith(nullptr, nullptr, z));
}

TEST_F(HelixTest, JapanesePromptsWithTheToggleAndLabelInEnglish) {
  ASSERT_EQ(Run({"Language 1041", "Zeichiark", "pick HX", "1", "cursor 5,0,0", "5,0,0"}), 0) << Output();
  EXPECT_EQ(CountOf(Output(), kCurvePromptJa), 1);
  EXPECT_EQ(CountOf(Output(), kValuePromptJa), 3);  // the typed 1, the cursor, the click
  EXPECT_EQ(CountOf(Output(), kValuePromptEn), 0);
  EXPECT_NE(Output().find("Direction=Oneside"), std::string::npos);
  bool label = false;
  for (const auto& r : Frames().back().records)
    if (r.kind == CRhinoDrawRecord::String) label = U(r.text) == "scale factor 1.50000";
  EXPECT_TRUE(label);
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Language 1041", "Doustux", "pick HX", "Esc"}), 0) << Output();
  EXPECT_EQ(CountOf(Output(), kDoustuxValuePromptJa), 1);
  EXPECT_EQ(CountOf(Output(), kValuePromptJa), 0);
}

}  // namespace
