// Getters driven by script lines through the host: options, numbers and
// text, Enter and Escape, object picks, point previews, the viewport.
#include <cmath>

#include "support.h"

using jtest::HostTest;
using jtest::TestCommand;

namespace {

// Plain substring search over the host output, so a check can match a whole run of prompt and
// message lines, newlines included.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Adds nothing to HostTest; the tests below use its Run, Output, LastResult, Frames and Doc, and
// Run returns 0 when the script completes.
class Getters : public HostTest {};

// ---------------------------------------------------------------- options

struct OptionState {
  // These defaults are what the first prompt prints: "Flip=No Mode=Near Dist=1 Count=1".
  bool flip = false;
  int mode = 0;
  double dist = 1;
  int count = 1;
};

// Builds a new getter on each pass, so every prompt shows the values as they are now. The loop
// ends only when GetOption returns something other than an option: Enter gives nothing because of
// AcceptNothing, and Escape gives cancel. Toggle, number and integer options write through their
// pointers, but the list option is only given the current index and needs copying by hand.
CRhinoCommand::result OptionLoop(OptionState& s) {
  for (;;) {
    CRhinoGetOption go;
    go.SetCommandPrompt(L"Choose");
    go.AddCommandOptionToggle(CRhinoCommandOptionName(L"Flip", L"反転"), CRhinoCommandOptionValue(L"No", L"いいえ"),
                              CRhinoCommandOptionValue(L"Yes", L"はい"), s.flip, &s.flip);
    CRhinoCommandOptionValue modes[] = {RHCMDOPTVALUE("Near"), RHCMDOPTVALUE("Far"), RHCMDOPTVALUE("Both")};
    // The returned index is the only way to tell, after GetOption, that the chosen option was this
    // list.
    int mode_index = go.AddCommandOptionList(RHCMDOPTNAME("Mode"), 3, modes, s.mode);
    // Dist is limited to 0..10 with "Distance" as its value prompt; a typed value outside the
    // range is refused with a message and asked for again, and both limits are accepted.
    go.AddCommandOptionNumber(RHCMDOPTNAME("Dist"), &s.dist, L"Distance", false, 0, 10);
    // With no prompt given, the value prompt uses the option name ("Count <1>:"); whole numbers
    // from 1 to 5 only.
    go.AddCommandOptionInteger(RHCMDOPTNAME("Count"), &s.count, nullptr, 1, 5);
    go.AcceptNothing();
    if (go.GetOption() != CRhinoGet::option) return go.CommandResult();
    // The list value is not bound, so the picked index is stored here: "mode=far" picks index 1 of
    // Near, Far, Both.
    if (go.OptionIndex() == mode_index) s.mode = go.Option()->m_list_option_current;
  }
}

TEST_F(Getters, OptionsChangeBoundValuesAndKeepLimits) {
  OptionState s;
  TestCommand cmd(L"OptTest", [&](const CRhinoCommandContext&) { return OptionLoop(s); });
  // Trace: Flip turns it on, mode=far sets 1, "Fli" is refused, Dist refuses 12 and -1 and takes
  // 3.5, Count refuses 2.5 and takes 2, Flip=no turns it off, Dist then Enter keeps 3.5, and the
  // last Enter ends the loop.
  ASSERT_EQ(Run({"OptTest", "Flip", "mode=far", "Fli", "Dist=12", "-1", "3.5", "Count", "2.5", "2", "Flip=no",
                 "Dist", "Enter", "Enter"}),
            0)
      << Output();
  EXPECT_FALSE(s.flip);
  EXPECT_EQ(s.mode, 1);
  EXPECT_DOUBLE_EQ(s.dist, 3.5);
  EXPECT_EQ(s.count, 2);
  // The final Enter at the option prompt is an empty answer, so the command ends with nothing
  // rather than success.
  EXPECT_EQ(LastResult(), CRhinoCommand::nothing);
  std::string out = Output();
  // The prompt before and after the changes shows the bound values being read fresh on each pass
  // of the loop.
  EXPECT_TRUE(Contains(out, "Choose ( Flip=No Mode=Near Dist=1 Count=1 ): Flip\n")) << out;
  EXPECT_TRUE(Contains(out, "Choose ( Flip=Yes Mode=Far Dist=3.5 Count=2 ): Flip=no\n")) << out;
  // A prefix of an option name is not accepted; only the full name matches.
  EXPECT_TRUE(Contains(out, "Unknown option or answer \"Fli\"")) << out;
  // 12 and -1 are refused, then the value is asked again.
  EXPECT_TRUE(Contains(out, "The value must be between 0 and 10.\nDistance <1>: -1\n"
                            "The value must be between 0 and 10.\nDistance <1>: 3.5\n"))
      << out;
  // The integer option refuses a fraction even when it lies inside the limits.
  EXPECT_TRUE(Contains(out, "Count <1>: 2.5\nThe value must be a whole number.\nCount <1>: 2\n")) << out;
  // Enter at the value prompt keeps the value.
  EXPECT_TRUE(Contains(out, "Distance <3.5>: Enter\n")) << out;
}

// Both ends of each range are accepted, and a value just past one (Count=6) is refused and asked
// again, so 3 is stored.
TEST_F(Getters, LimitsAreInclusive) {
  OptionState s;
  TestCommand cmd(L"OptTest", [&](const CRhinoCommandContext&) { return OptionLoop(s); });
  ASSERT_EQ(Run({"OptTest", "Dist=10", "Count=5", "Enter"}), 0) << Output();
  EXPECT_EQ(s.dist, 10);
  EXPECT_EQ(s.count, 5);
  ASSERT_EQ(Run({"OptTest", "Dist=0", "Count=1", "Count=6", "3", "Enter"}), 0) << Output();
  EXPECT_EQ(s.dist, 0);
  EXPECT_EQ(s.count, 3);
}

// Language 1041 switches names to their local form; options with no local name (Mode, Dist, Count)
// keep the English one.
TEST_F(Getters, JapaneseShowsAndTakesLocalNames) {
  OptionState s;
  TestCommand cmd(L"OptTest", [&](const CRhinoCommandContext&) { return OptionLoop(s); });
  // Trace: the local name toggles flip to true, the English name with a local value sets false,
  // and the local pair sets true again.
  ASSERT_EQ(Run({"Language 1041", "OptTest", "反転", "Flip=いいえ", "反転=はい", "Enter"}), 0) << Output();
  EXPECT_TRUE(s.flip);
  std::string out = Output();
  EXPECT_TRUE(Contains(out, "Choose ( 反転=いいえ Mode=Near Dist=1 Count=1 ): 反転\n")) << out;
  // The prompt shows the local name even though the typed answer used the English one.
  EXPECT_TRUE(Contains(out, "Choose ( 反転=はい Mode=Near Dist=1 Count=1 ): Flip=いいえ\n")) << out;
}

// ---------------------------------------------------------------- numbers and text

struct Answer {
  // Each field starts at a value that no case expects, so a getter that never writes it fails the
  // check.
  CRhinoGet::result result = CRhinoGet::no_result;
  CRhinoCommand::result command = CRhinoCommand::unknown_command;
  double number = 0;
  std::wstring text;
  bool got_default = false;
};

// One string prompt that also takes numbers, Enter and a Flip option; the table records how each
// typed line is classified.
TEST_F(Getters, NumbersTextAndOptionsAtOnePrompt) {
  Answer a;
  TestCommand cmd(L"Ask", [&](const CRhinoCommandContext&) {
    bool flip = false;
    CRhinoGetString gs;
    gs.SetCommandPrompt(L"Value or text");
    gs.AcceptNumber(true, true);
    gs.AcceptNothing();
    gs.AddCommandOptionToggle(RHCMDOPTNAME("Flip"), RHCMDOPTVALUE("No"), RHCMDOPTVALUE("Yes"), flip, &flip);
    a.result = gs.GetString();
    a.command = gs.CommandResult();
    a.number = gs.Number();
    a.text = gs.String();
    return CRhinoCommand::success;
  });
  // Cases: a quoted number is text, "fl" is text because only the full option name "flip" matches,
  // "1,2,3" is text because a string prompt takes no point, and an empty line is the same as
  // Enter.
  struct Case {
    const char* line;
    CRhinoGet::result result;
    double number;
    const wchar_t* text;
  } cases[] = {
      {"2", CRhinoGet::number, 2, L""},           {"-0.5", CRhinoGet::number, -0.5, L""},
      {"1e-3", CRhinoGet::number, 1e-3, L""},     {"\"2\"", CRhinoGet::string, 0, L"2"},
      {"h", CRhinoGet::string, 0, L"h"},          {" h", CRhinoGet::string, 0, L" h"},
      {"help", CRhinoGet::string, 0, L"help"},    {"hh", CRhinoGet::string, 0, L"hh"},
      {"flip", CRhinoGet::option, 0, L""},        {"fl", CRhinoGet::string, 0, L"fl"},
      {"1,2,3", CRhinoGet::string, 0, L"1,2,3"},  {"Enter", CRhinoGet::nothing, 0, L""},
      {"", CRhinoGet::nothing, 0, L""},           {"Esc", CRhinoGet::cancel, 0, L""},
      {"ESCAPE", CRhinoGet::cancel, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Reset before each run so a value left by the previous case cannot satisfy this one.
    a = Answer();
    ASSERT_EQ(Run({"Ask", c.line}), 0) << Output();
    EXPECT_EQ(a.result, c.result);
    // Number and text are checked only for the result that sets them.
    if (c.result == CRhinoGet::number) {
      EXPECT_DOUBLE_EQ(a.number, c.number);
    }
    if (c.result == CRhinoGet::string) {
      EXPECT_EQ(a.text, c.text);
    }
    // The command result follows the getter result: cancel and nothing map to themselves, while
    // number, string and option all end with success.
    CRhinoCommand::result expected = c.result == CRhinoGet::cancel    ? CRhinoCommand::cancel
                                     : c.result == CRhinoGet::nothing ? CRhinoCommand::nothing
                                                                      : CRhinoCommand::success;
    EXPECT_EQ(a.command, expected);
  }
}

// One number getter, with and without a default, run through Enter, a word, a missing line and a
// missing default.
TEST_F(Getters, NumberPromptDefaultsWordsAndEndOfInput) {
  Answer a;
  bool with_default = true;
  TestCommand cmd(L"Num", [&](const CRhinoCommandContext&) {
    CRhinoGetNumber gn;
    gn.SetCommandPrompt(L"Moving distance.Default is");
    // The default is printed in the prompt as "<0.01>" and is what an empty answer gives.
    if (with_default) gn.SetDefaultNumber(0.01);
    a.result = gn.GetNumber();
    a.command = gn.CommandResult();
    a.number = gn.Number();
    a.got_default = gn.GotDefault();
    return a.command;
  });
  // The empty line takes the default: the result is number, not nothing, and GotDefault is true.
  ASSERT_EQ(Run({"Num", ""}), 0) << Output();
  EXPECT_EQ(a.result, CRhinoGet::number);
  EXPECT_DOUBLE_EQ(a.number, 0.01);
  EXPECT_TRUE(a.got_default);
  EXPECT_TRUE(Contains(Output(), "Moving distance.Default is <0.01>: \n")) << Output();

  // A word is not a number: a message and the prompt again.
  ASSERT_EQ(Run({"Num", "abc", "-4"}), 0) << Output();
  EXPECT_EQ(a.result, CRhinoGet::number);
  EXPECT_EQ(a.number, -4);
  // A typed value, even after a refused word, does not count as the default.
  EXPECT_FALSE(a.got_default);
  EXPECT_TRUE(Contains(Output(), "Unknown option or answer \"abc\"")) << Output();

  // The end of the input is Escape, and a script that ends there fails.
  EXPECT_EQ(Run({"Num"}), 1) << Output();
  EXPECT_EQ(a.result, CRhinoGet::cancel);
  EXPECT_EQ(LastResult(), CRhinoCommand::cancel);
  EXPECT_TRUE(
      Contains(Output(), "Line 1: the script ended while Num was asking \"Moving distance.Default is <0.01>\".\n"))
      << Output();

  // Read by the lambda at run time, so the next Run sets no default.
  with_default = false;
  ASSERT_EQ(Run({"Num", "Enter"}), 0) << Output();
  // Without a default Enter is an empty answer, giving nothing.
  EXPECT_EQ(a.result, CRhinoGet::nothing);
  EXPECT_EQ(LastResult(), CRhinoCommand::nothing);
}

// RhinoGetLine with the zero-length check on, then off, then cancelled.
TEST_F(Getters, LineFromTwoPointsRefusesZeroLengthWhenAsked) {
  CRhinoCommand::result got = CRhinoCommand::nothing;
  // Starts at (9,9,9) so a call that never writes the line is visible.
  ON_Line line(ON_3dPoint(9, 9, 9), ON_3dPoint(9, 9, 9));
  bool accept_zero = false;
  TestCommand cmd(L"Ln", [&](const CRhinoCommandContext&) {
    CArgsRhinoGetLine args;
    args.SetFirstPointPrompt(L"Base point for direction");
    args.SetSecondPointPrompt(L"Second direction point");
    args.EnableAcceptZeroLengthLine(accept_zero);
    got = RhinoGetLine(args, line);
    return got;
  });
  // The end on the start is refused and asked again.
  ASSERT_EQ(Run({"Ln", "1,2,3", "1,2,3", "1,2,5"}), 0) << Output();
  EXPECT_EQ(got, CRhinoCommand::success);
  EXPECT_EQ(line.from, ON_3dPoint(1, 2, 3));
  EXPECT_EQ(line.to, ON_3dPoint(1, 2, 5));
  EXPECT_TRUE(Contains(Output(), "Base point for direction")) << Output();
  EXPECT_TRUE(Contains(Output(), "Second direction point")) << Output();
  // The refused end point produces the message exactly once before the third point is taken.
  EXPECT_EQ(jtest::CountOf(Output(), "Zero-length lines are not accepted."), 1) << Output();
  accept_zero = true;
  // With zero length allowed, the same point twice is accepted.
  ASSERT_EQ(Run({"Ln", "1,1,1", "1,1,1"}), 0) << Output();
  EXPECT_EQ(got, CRhinoCommand::success);
  EXPECT_EQ(line.from, line.to);
  // Escape at either prompt: cancel, the line as it was.
  ASSERT_EQ(Run({"Ln", "4,4,4", "Esc"}), 0) << Output();
  EXPECT_EQ(got, CRhinoCommand::cancel);
  // The line still holds the previous run's (1,1,1), so the typed first point 4,4,4 was not
  // written before the cancel.
  EXPECT_EQ(line.from, ON_3dPoint(1, 1, 1));
}

// ---------------------------------------------------------------- object picks

struct PickSetup {
  // Defaults: filter 0 accepts every kind in the table below, min and max 1 end the prompt after
  // one pick, and preselection is on.
  unsigned int filter = 0, attributes = 0;
  int min = 1, max = 1;
  bool preselect = true, group = false;
  bool twice = false;
};

// second is filled only when setup.twice asks for a second GetObjects.
struct PickResult {
  CRhinoGet::result result = CRhinoGet::no_result;
  std::vector<CRhinoObjRef> refs;
  bool preselected = false;
  std::vector<CRhinoObjRef> second;
};

// Adds four named objects for each test; the Pick command reads setup and writes got through this,
// so a test changes setup between Runs without registering the command again.
class Picks : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    plane = AddPlane("Plane");
    box = AddBox("Box");
    circle = AddCircle("Circle", ON_3dPoint(20, 0, 0), 3);
    line = AddLine("Line", ON_3dPoint(0, 20, 0), ON_3dPoint(5, 20, 0));
    // ASSERT in SetUp stops the test if any object failed to be added.
    ASSERT_TRUE(plane && box && circle && line);
    cmd = std::make_unique<TestCommand>(L"Pick", [this](const CRhinoCommandContext&) {
      CRhinoGetObject go;
      go.SetCommandPrompt(L"Select objects");
      go.SetGeometryFilter(setup.filter);
      go.SetGeometryAttributeFilter(setup.attributes);
      go.EnablePreSelect(setup.preselect);
      go.EnableGroupSelect(setup.group);
      // Cleared at the start of every run so a result from an earlier Run cannot leak in.
      got = PickResult();
      got.result = go.GetObjects(setup.min, setup.max);
      for (int i = 0; i < go.ObjectCount(); i++) got.refs.push_back(go.Object(i));
      got.preselected = go.ObjectsWerePreSelected();
      // The second GetObjects runs on the same getter only after a successful first one.
      if (setup.twice && got.result == CRhinoGet::object) {
        if (go.GetObjects(setup.min, setup.max) == CRhinoGet::object)
          for (int i = 0; i < go.ObjectCount(); i++) got.second.push_back(go.Object(i));
      }
      // Any object result is success; otherwise the getter's command result (nothing or cancel) is
      // returned.
      return got.result == CRhinoGet::object ? CRhinoCommand::success : go.CommandResult();
    });
  }
  PickSetup setup;
  PickResult got;
  CRhinoObject *plane = nullptr, *box = nullptr, *circle = nullptr, *line = nullptr;
  std::unique_ptr<TestCommand> cmd;
};

// Each row sets the filters, picks one thing and states whether it is accepted and which component
// it yields.
TEST_F(Picks, FiltersAndSubObjects) {
  using GO = CRhinoGetObject;
  struct Case {
    unsigned int filter, attributes;
    const char* pick;
    bool accepted;
    ON_COMPONENT_INDEX::TYPE type;
    int index;
  } cases[] = {
      {ON::surface_object, 0, "Plane", true, ON_COMPONENT_INDEX::invalid_type, -1},
      {ON::surface_object, 0, "Box", false, ON_COMPONENT_INDEX::invalid_type, -1},
      {ON::surface_object, 0, "Box/face:2", true, ON_COMPONENT_INDEX::brep_face, 2},
      {ON::surface_object, 0, "Plane/face:0", true, ON_COMPONENT_INDEX::invalid_type, -1},
      {ON::polysrf_filter, 0, "Box", true, ON_COMPONENT_INDEX::invalid_type, -1},
      {ON::polysrf_filter, 0, "Plane", false, ON_COMPONENT_INDEX::invalid_type, -1},
      {ON::polysrf_filter, 0, "Box/face:2", false, ON_COMPONENT_INDEX::invalid_type, -1},
      {0x200008, 0, "Plane", true, ON_COMPONENT_INDEX::invalid_type, -1},
      {0x200008, 0, "Box", true, ON_COMPONENT_INDEX::invalid_type, -1},
      {ON::surface_object, GO::sub_surface, "Plane", false, ON_COMPONENT_INDEX::invalid_type, -1},
      {ON::surface_object, GO::sub_surface, "Box/face:0", true, ON_COMPONENT_INDEX::brep_face, 0},
      {ON::curve_object, GO::closed_curve, "Circle", true, ON_COMPONENT_INDEX::invalid_type, -1},
      {ON::curve_object, GO::closed_curve, "Line", false, ON_COMPONENT_INDEX::invalid_type, -1},
      {ON::curve_object, GO::open_curve, "Line", true, ON_COMPONENT_INDEX::invalid_type, -1},
      {ON::curve_object, 0, "Box", false, ON_COMPONENT_INDEX::invalid_type, -1},
      {ON::curve_object, 0, "Box/edge:3", true, ON_COMPONENT_INDEX::brep_edge, 3},
      {ON::curve_object, GO::wire_curve, "Box/edge:3", false, ON_COMPONENT_INDEX::invalid_type, -1},
      {ON::edge_filter, 0, "Box/edge:3", true, ON_COMPONENT_INDEX::brep_edge, 3},
      {ON::edge_filter, 0, "Circle", false, ON_COMPONENT_INDEX::invalid_type, -1},
      {ON::brepvertex_filter, 0, "Box/vertex:5", true, ON_COMPONENT_INDEX::brep_vertex, 5},
      {ON::point_object, 0, "Box/vertex:5", false, ON_COMPONENT_INDEX::invalid_type, -1},
      {0x20000C, 0, "Circle", true, ON_COMPONENT_INDEX::invalid_type, -1},
      {0, 0, "Box/face:4", true, ON_COMPONENT_INDEX::brep_face, 4},
      {0, 0, "#1", true, ON_COMPONENT_INDEX::invalid_type, -1},
  };
  // Rows: under a surface filter a box face comes back as a brep_face, while the face of the
  // one-face plane comes back as the whole object; the polysurface filter takes the box but none
  // of its faces.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pick) + " filter " + std::to_string(c.filter) + " attr " + std::to_string(c.attributes));
    setup.filter = c.filter;
    setup.attributes = c.attributes;
    // Cleared so the refusal message checked below can only come from this run.
    Host().ClearOutput();
    // SelNone first so no earlier selection is taken as a preselection; the final Esc ends the
    // prompt after a refused pick, which is why a refusal gives cancel.
    ASSERT_EQ(Run({"SelNone", "Pick", (std::string("pick ") + c.pick).c_str(), "Esc"}), 0) << Output();
    if (!c.accepted) {
      EXPECT_EQ(got.result, CRhinoGet::cancel);
      EXPECT_TRUE(Contains(Output(), std::string("\"") + c.pick + "\" cannot be picked: ")) << Output();
      continue;
    }
    ASSERT_EQ(got.result, CRhinoGet::object) << Output();
    ASSERT_EQ(got.refs.size(), 1u);
    EXPECT_EQ(got.refs[0].GeometryComponentIndex().m_type, c.type);
    EXPECT_EQ(got.refs[0].GeometryComponentIndex().m_index, c.index);
    // An accepted pick leaves its object selected.
    EXPECT_TRUE(got.refs[0].Object()->IsSelected());
  }
}

TEST_F(Picks, ComponentCarriesTypeAndSelectionPoint) {
  setup.filter = ON::surface_object;
  // The "@x,y,z" suffix of the pick sets the selection point.
  ASSERT_EQ(Run({"Pick", "pick Box/face:1@1,2,3"}), 0) << Output();
  ASSERT_EQ(got.refs.size(), 1u);
  const CRhinoObjRef& r = got.refs[0];
  EXPECT_EQ(r.Object(), box);
  // A face of the box reports surface_object as its geometry type.
  EXPECT_EQ(r.GeometryType(), ON::surface_object);
  ASSERT_NE(r.Face(), nullptr);
  EXPECT_EQ(r.Face()->m_face_index, 1);
  ON_3dPoint p;
  ASSERT_TRUE(r.SelectionPoint(p));
  EXPECT_EQ(p, ON_3dPoint(1, 2, 3));
}

TEST_F(Picks, CountsWrongPicksAndSecondCall) {
  // (1,1): one pick ends the prompt; a wrong pick is refused and asked again.
  setup.filter = ON::surface_object;
  ASSERT_EQ(Run({"Pick", "pick Box", "pick Plane"}), 0) << Output();
  ASSERT_EQ(got.result, CRhinoGet::object);
  ASSERT_EQ(got.refs.size(), 1u);
  EXPECT_EQ(got.refs[0].Object(), plane);
  EXPECT_TRUE(Contains(Output(), "\"Box\" cannot be picked: a polysurface is not accepted here.")) << Output();

  // (1,0): picks until Enter.
  setup = PickSetup();
  setup.max = 0;
  // One line can pick several objects; the refs keep pick order, so Line is the third.
  ASSERT_EQ(Run({"SelNone", "Pick", "pick Plane", "pick Circle Line", "Enter"}), 0) << Output();
  ASSERT_EQ(got.refs.size(), 3u);
  EXPECT_EQ(got.refs[2].Object(), line);

  // (2,0): Enter after one pick asks for more.
  setup.min = 2;
  // With min 2, Enter after one pick prints a reminder and keeps asking.
  ASSERT_EQ(Run({"SelNone", "Pick", "pick Plane", "Enter", "pick Box", "Enter"}), 0) << Output();
  EXPECT_EQ(got.refs.size(), 2u);
  EXPECT_TRUE(Contains(Output(), "Pick at least 2 objects")) << Output();

  // Enter with no pick is nothing; Escape cancels and unselects.
  setup = PickSetup();
  // Reset to one pick; Enter with nothing picked is the nothing result.
  ASSERT_EQ(Run({"SelNone", "Pick", "Enter"}), 0);
  EXPECT_EQ(got.result, CRhinoGet::nothing);
  setup.max = 0;
  ASSERT_EQ(Run({"SelNone", "Pick", "pick Plane", "Esc"}), 0);
  EXPECT_EQ(got.result, CRhinoGet::cancel);
  // Escape unselects the plane that was picked before it.
  EXPECT_FALSE(plane->IsSelected());

  // A second GetObjects on the same getter asks again.
  setup = PickSetup();
  setup.twice = true;
  // The first call takes the plane and the second call the circle.
  ASSERT_EQ(Run({"SelNone", "Pick", "pick Plane", "pick Circle"}), 0) << Output();
  ASSERT_EQ(got.second.size(), 1u);
  EXPECT_EQ(got.second[0].Object(), circle);
}

TEST_F(Picks, PreSelectionAndGroups) {
  setup.filter = 0x200008;
  // Box is already selected, so GetObjects returns it with no pick line.
  ASSERT_EQ(Run({"Select Box", "Pick"}), 0) << Output();
  ASSERT_EQ(got.result, CRhinoGet::object);
  EXPECT_TRUE(got.preselected);
  ASSERT_EQ(got.refs.size(), 1u);
  EXPECT_EQ(got.refs[0].Object(), box);

  // Unacceptable selected objects are not taken: the prompt asks.
  ASSERT_EQ(Run({"SelNone", "Select Circle", "Pick", "pick Plane"}), 0) << Output();
  EXPECT_FALSE(got.preselected);
  EXPECT_EQ(got.refs[0].Object(), plane);

  // With preselection off, the selected box is ignored and the prompt asks.
  setup.preselect = false;
  ASSERT_EQ(Run({"Select Box", "Pick", "pick Plane"}), 0) << Output();
  EXPECT_FALSE(got.preselected);
  EXPECT_EQ(got.refs[0].Object(), plane);

  // Picking one member of a group picks the group.
  int g = Doc().GroupTable().AddGroup();
  for (CRhinoObject* o : {box, circle}) {
    CRhinoObjectAttributes a = o->Attributes();
    a.AddToGroup(g);
    ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(o), a));
  }
  setup = PickSetup();
  setup.max = 0;
  setup.group = true;
  // Group select turns the pick of Box into both members, with the circle second.
  ASSERT_EQ(Run({"SelNone", "Pick", "pick Box", "Enter"}), 0) << Output();
  ASSERT_EQ(got.refs.size(), 2u);
  EXPECT_EQ(got.refs[1].Object(), circle);
  setup.group = false;
  // max stays 0 here; without group select only the picked box is returned.
  ASSERT_EQ(Run({"SelNone", "Pick", "pick Box", "Enter"}), 0) << Output();
  EXPECT_EQ(got.refs.size(), 1u);
}

// Accepts only objects whose name attribute is "Line".
class OnlyNamedGetter : public CRhinoGetObject {
 public:
  bool CustomGeometryFilter(const CRhinoObject* obj, const ON_Geometry*, ON_COMPONENT_INDEX) const override {
    return obj->Attributes().m_name == L"Line";
  }
};

TEST_F(Picks, CustomFilter) {
  CRhinoGet::result r = CRhinoGet::no_result;
  TestCommand custom(L"OnlyLine", [&](const CRhinoCommandContext&) {
    OnlyNamedGetter go;
    go.SetCommandPrompt(L"Select the line");
    r = go.GetObjects(1, 1);
    return go.CommandResult();
  });
  ASSERT_EQ(Run({"OnlyLine", "pick Circle", "pick Line"}), 0) << Output();
  EXPECT_EQ(r, CRhinoGet::object);
  // A pick refused by the custom filter gets its own reason text.
  EXPECT_TRUE(Contains(Output(), "\"Circle\" cannot be picked: it does not qualify here.")) << Output();
}

// ---------------------------------------------------------------- points and previews

class PreviewGetPoint : public CRhinoGetPoint {
 public:
  // Draws a line from the origin to the cursor and a label, and counts redraws that happen during
  // the draw.
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) override {
    dp.DrawLine(ON_3dPoint(0, 0, 0), pt);
    dp.DrawString(L"label", ON_Color(255, 255, 255), ON_2dPoint(5, 6), false, 24, L"System");
    CRhinoDoc* doc = RhinoApp().ActiveDoc();
    int before = doc->RedrawCount();
    doc->Redraw();
    // Stays 0 in the test: a redraw asked for while drawing is run after the draw.
    redraws_inside += doc->RedrawCount() - before;
  }
  int redraws_inside = 0;
};

TEST_F(Getters, CursorRunsDynamicDrawOnConstrainedPoint) {
  ON_3dPoint clicked;
  CRhinoGet::result r = CRhinoGet::no_result;
  int inside = -1;
  TestCommand cmd(L"PointTest", [&](const CRhinoCommandContext&) {
    PreviewGetPoint gp;
    gp.SetCommandPrompt(L"Point");
    // Constrained to world XY, so a typed or cursor z is dropped: 1,2,5 becomes 1,2,0 and 7,8,9
    // becomes 7,8,0.
    gp.Constrain(ON_Plane::World_xy);
    r = gp.GetPoint();
    clicked = gp.Point();
    inside = gp.redraws_inside;
    return gp.CommandResult();
  });
  int redraws = Doc().RedrawCount();
  ASSERT_EQ(Run({"PointTest", "cursor 1,2,5", "cursor 3,4,0", "7,8,9"}), 0) << Output();
  EXPECT_EQ(r, CRhinoGet::point);
  EXPECT_EQ(clicked, ON_3dPoint(7, 8, 0));
  // Each cursor line draws one frame; the final typed point draws none, so there are two.
  ASSERT_EQ(Frames().size(), 2u);
  const CRhinoDrawFrame& f = Frames()[0];
  EXPECT_EQ(f.cursor, ON_3dPoint(1, 2, 0));
  ASSERT_EQ(f.records.size(), 2u);
  EXPECT_EQ(f.records[0].kind, CRhinoDrawRecord::Line);
  EXPECT_TRUE(f.records[0].color_unset);
  // A line drawn with no colour records the object colour of a default pipeline.
  EXPECT_EQ(f.records[0].color, CRhinoDisplayPipeline().ObjectColor());
  ASSERT_EQ(f.records[0].points.size(), 2u);
  EXPECT_EQ(f.records[0].points[1], ON_3dPoint(1, 2, 0));
  EXPECT_EQ(f.records[1].text, L"label");
  EXPECT_EQ(f.records[1].color, ON_Color(255, 255, 255));
  EXPECT_EQ(f.records[1].height, 24);
  EXPECT_EQ(f.records[1].font, L"System");
  // The redraw asked for inside the draw runs once after it, never inside.
  EXPECT_EQ(inside, 0);
  // Each of the two frames asked for one redraw, run once after its draw, so the count rises by 2.
  EXPECT_EQ(Doc().RedrawCount() - redraws, 2);

  // "x,y" is on the construction plane; Enter without a default is nothing.
  ASSERT_EQ(Run({"PointTest", "2,3"}), 0) << Output();
  EXPECT_EQ(clicked, ON_3dPoint(2, 3, 0));
  ASSERT_EQ(Run({"PointTest", "Enter"}), 0) << Output();
  EXPECT_EQ(r, CRhinoGet::nothing);
}

// A view getter previews with its own DynamicDraw and returns a click as a point.
TEST_F(Getters, ViewGetterPreviewsAndTakesAClick) {
  struct Arrows : CRhinoGetView {
    void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) override {
      dp.DrawDirectionArrow(pt, ON_3dVector(0, 0, 1));
    }
  };
  CRhinoGet::result r = CRhinoGet::no_result;
  ON_3dPoint p;
  TestCommand cmd(L"ViewTest", [&](const CRhinoCommandContext&) {
    Arrows gv;
    gv.SetCommandPrompt(L"Direction");
    r = gv.GetView();
    p = gv.Point();
    return gv.CommandResult();
  });
  ASSERT_EQ(Run({"ViewTest", "cursor 1,1,1", "4,5,6"}), 0) << Output();
  EXPECT_EQ(r, CRhinoGet::point);
  // Unlike the constrained point getter, the typed point keeps its z.
  EXPECT_EQ(p, ON_3dPoint(4, 5, 6));
  ASSERT_EQ(Frames().size(), 1u);
  ASSERT_EQ(Frames()[0].records.size(), 1u);
  EXPECT_EQ(Frames()[0].records[0].kind, CRhinoDrawRecord::Arrow);
  EXPECT_EQ(Frames()[0].records[0].points[0], ON_3dPoint(1, 1, 1));
  ASSERT_EQ(Run({"ViewTest", "Enter"}), 0);
  EXPECT_EQ(r, CRhinoGet::nothing);
}

// Points constrained to a 10 x 10 x 10 box brep.
TEST_F(Getters, BrepConstraintReportsTheFace) {
  std::unique_ptr<ON_Brep> box(jtest::MakeBoxBrep(ON_3dPoint(0, 0, 0), ON_3dPoint(10, 10, 10)));
  ASSERT_TRUE(box);
  ON_3dPoint clicked;
  ON_COMPONENT_INDEX ci;
  TestCommand cmd(L"OnBox", [&](const CRhinoCommandContext&) {
    CRhinoGetPoint gp;
    gp.SetCommandPrompt(L"Point on the box");
    gp.Constrain(*box);
    CRhinoGet::result r = gp.GetPoint();
    clicked = gp.Point();
    double s, t;
    // Reports which brep component the point lies on; s and t are left unread.
    gp.PointOnBrep(&ci, &s, &t);
    return r == CRhinoGet::point ? CRhinoCommand::success : CRhinoCommand::failure;
  });
  // A cursor and a click above the box at z = 30 both land on its top face at z = 10.
  ASSERT_EQ(Run({"OnBox", "cursor 4,6,30", "4,6,30"}), 0) << Output();
  EXPECT_NEAR(clicked.x, 4, 1e-9);
  EXPECT_NEAR(clicked.y, 6, 1e-9);
  EXPECT_NEAR(clicked.z, 10, 1e-9);
  EXPECT_EQ(ci.m_type, ON_COMPONENT_INDEX::brep_face);
  ASSERT_EQ(Frames().size(), 1u);
  // The preview cursor is constrained the same way as the click.
  EXPECT_NEAR(Frames()[0].cursor.z, 10, 1e-9);
}

TEST(Viewport, DefaultTopViewMapsWorldToScreen) {
  ON_Viewport vp;
  // 1000 x 800 pixels, 20 pixels per unit, target at the origin, y down.
  ON_2dPoint s = vp.WorldToScreen(ON_3dPoint(1, 2, 7));
  // Trace: x = 500 + 1 * 20 = 520 and y = 400 - 2 * 20 = 360; the z of 7 has no effect on the top
  // view.
  EXPECT_DOUBLE_EQ(s.x, 520);
  EXPECT_DOUBLE_EQ(s.y, 360);
  ON_Xform xf;
  ASSERT_TRUE(vp.GetXform(ON::world_cs, ON::screen_cs, xf));
  // Same mapping through the transform: x = 500 - 3 * 20 = 440 and y = 400 + 1 * 20 = 420.
  ON_3dPoint p = xf * ON_3dPoint(-3, -1, 0);
  EXPECT_NEAR(p.x, 440, 1e-9);
  EXPECT_NEAR(p.y, 420, 1e-9);
  ON_Xform back;
  ASSERT_TRUE(vp.GetXform(ON::screen_cs, ON::world_cs, back));
  // The inverse transform takes the screen point back to the world x and y it came from.
  ON_3dPoint w = back * p;
  EXPECT_NEAR(w.x, -3, 1e-9);
  EXPECT_NEAR(w.y, -1, 1e-9);
}

}  // namespace
