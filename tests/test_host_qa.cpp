// The host as a modeller meets it: picks kept across options and typed text,
// keys of a terminal, copies of plug-ins, folders given as files, and whole
// numbers beyond what their setting holds.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "support.h"

using jtest::HostTest;
using jtest::TestCommand;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class HostQa : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    box = AddBox("Box");
    circle = AddCircle("Circle", ON_3dPoint(20, 0, 0), 3);
    line = AddLine("Line", ON_3dPoint(0, 20, 0), ON_3dPoint(5, 20, 0));
    ASSERT_TRUE(box && circle && line);
  }
  CRhinoObject *box = nullptr, *circle = nullptr, *line = nullptr;
};

// One getter for the whole pick, as the commands use it: an option or typed
// text asks again.
struct PickLoop {
  unsigned int filter = 0, attributes = 0;
  int minimum = 1;
  bool flip = false;
  int texts = 0;
  CRhinoGet::result result = CRhinoGet::no_result;
  std::vector<CRhinoObjRef> picks;

  CRhinoCommand::result Run() {
    CRhinoGetObject go;
    go.SetGeometryFilter(filter);
    go.SetGeometryAttributeFilter(attributes);
    go.AcceptString(true);
    for (;;) {
      go.ClearCommandOptions();
      go.SetCommandPrompt(L"Select");
      go.AddCommandOptionToggle(RHCMDOPTNAME("Flip"), RHCMDOPTVALUE("No"), RHCMDOPTVALUE("Yes"), flip, &flip);
      result = go.GetObjects(minimum, 0);
      if (result == CRhinoGet::option) continue;
      if (result == CRhinoGet::string) {
        texts++;
        continue;
      }
      break;
    }
    picks.clear();
    for (int i = 0; i < go.ObjectCount(); i++) picks.push_back(go.Object(i));
    return result == CRhinoGet::object ? CRhinoCommand::success : go.CommandResult();
  }
};

TEST_F(HostQa, OptionsAndTypedTextAskAgainKeepingThePicks) {
  PickLoop loop;
  TestCommand cmd(L"PickLoop", [&](const CRhinoCommandContext&) { return loop.Run(); });
  struct Case {
    unsigned int filter, attributes;
    int minimum;
    std::vector<std::string> answers;
    std::vector<int> faces;  // picked face indices, or -1 for whole objects
    std::vector<std::string> names;
  } cases[] = {
      // Whole objects: the prompt is asked again after the option and the text.
      {ON::curve_object, 0, 1, {"pick Circle", "Flip", "h", "pick Line", "Enter"}, {-1, -1}, {"Circle", "Line"}},
      // Faces of a polysurface stay picked although the object is selected as a whole.
      {ON::surface_object, CRhinoGetObject::sub_surface, 2,
       {"pick Box/face:1", "Flip", "pick Box/face:3", "Flip", "Enter"}, {1, 3}, {"Box", "Box"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers[0] + " ... " + c.answers[c.answers.size() - 2]);
    loop = PickLoop();
    loop.filter = c.filter;
    loop.attributes = c.attributes;
    loop.minimum = c.minimum;
    Host().ClearOutput();
    std::vector<std::string> lines = {"SelNone", "PickLoop"};
    lines.insert(lines.end(), c.answers.begin(), c.answers.end());
    ASSERT_EQ(Run(lines), 0) << Output();
    ASSERT_EQ(loop.result, CRhinoGet::object) << Output();
    ASSERT_EQ(loop.picks.size(), c.names.size()) << Output();
    for (size_t i = 0; i < loop.picks.size(); i++) {
      EXPECT_EQ(loop.picks[i].Object(), Named(c.names[i].c_str()));
      EXPECT_EQ(loop.picks[i].GeometryComponentIndex().m_index, c.faces[i]);
    }
    // The prompt came back after each option with the option's new value.
    EXPECT_TRUE(Contains(Output(), "Select ( Flip=Yes ): pick ")) << Output();
  }

  // Escape after an option unselects what the prompt had picked.
  loop = PickLoop();
  loop.filter = ON::curve_object;
  ASSERT_EQ(Run({"SelNone", "PickLoop => cancel", "pick Circle", "Flip", "h", "Esc"}), 0) << Output();
  EXPECT_EQ(loop.texts, 1);
  EXPECT_TRUE(loop.picks.empty());
  EXPECT_FALSE(circle->IsSelected());
}

TEST_F(HostQa, TerminalKeysAreEscapeOrNothing) {
  CRhinoGet::result got = CRhinoGet::no_result;
  TestCommand cmd(L"AskOne", [&](const CRhinoCommandContext&) {
    CRhinoGetObject go;
    go.SetCommandPrompt(L"Select");
    go.AcceptString(true);
    got = go.GetObjects(1, 1);
    return go.CommandResult();
  });
  struct Case {
    const char* typed;  // lines typed at the object prompt
    CRhinoGet::result result;
    int prompts;  // times the object prompt was shown
  } cases[] = {
      {"\x1b\n", CRhinoGet::cancel, 1},                        // the Esc key, then Enter
      {"pick Bo\x1b\n", CRhinoGet::cancel, 1},                 // Esc after typing
      {"\x1b[A\n\n", CRhinoGet::nothing, 2},                   // an arrow key is ignored; Enter
      {"\x1b[1;5C\x1bOA\npick Box\n", CRhinoGet::object, 2},  // other key sequences too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    got = CRhinoGet::no_result;
    Host().ClearOutput();
    std::istringstream in(std::string("SelNone\nAskOne\n") + c.typed);
    std::ostringstream out;
    Host().RunInteractive(in, out);
    EXPECT_EQ(got, c.result) << out.str();
    std::string shown = out.str();
    int prompts = 0;
    for (size_t at = 0; (at = shown.find("Select: ", at)) != std::string::npos; at++) prompts++;
    EXPECT_EQ(prompts, c.prompts) << shown;
    // No control sequence is repeated back to the terminal.
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    EXPECT_EQ(Output().find('\x1b'), std::string::npos) << Output();
    EXPECT_FALSE(Contains(Output(), "Unknown")) << Output();
  }
}

TEST_F(HostQa, ACopyOfALoadedPlugInIsSkipped) {
  std::string copy = PublicDir() + "/BeipothOld.rhp";
  {
    std::ifstream src(std::string(JCAD_PLUGIN_DIR) + "/Beipoth.rhp", std::ios::binary);
    ASSERT_TRUE(src.good());
    std::ofstream dst(copy, std::ios::binary);
    dst << src.rdbuf();
  }
  size_t before = Host().PlugIns().size();
  CRhinoCommand* beipoth = RhinoApp().FindCommand(L"Beipoth");
  ASSERT_NE(beipoth, nullptr);
  EXPECT_EQ(Host().LoadPlugins(PublicDir()), 0);
  EXPECT_TRUE(Contains(Output(), "\"BeipothOld.rhp\" is the plug-in Beipoth of \"Beipoth.rhp\", loaded already;"))
      << Output();
  EXPECT_EQ(Host().PlugIns().size(), before);
  EXPECT_EQ(RhinoApp().FindCommand(L"Beipoth"), beipoth);
}

TEST_F(HostQa, FoldersGivenAsFilesGetAPlainMessage) {
  std::string dir = PublicDir() + "/model.jcd";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  for (const char* verb : {"Open", "Import", "Save", "Export", "ViewImage"}) {
    SCOPED_TRACE(verb);
    Host().ClearOutput();
    EXPECT_EQ(Run({(std::string(verb) + " " + dir).c_str()}), 1);
    EXPECT_TRUE(Contains(Output(), std::string(verb) + ": \"" + dir + "\" is a folder, not a file.")) << Output();
    EXPECT_EQ(Live().size(), 3u);
  }
  Host().ClearOutput();
  EXPECT_EQ(Host().RunScriptFile(PublicDir()), 1);
  EXPECT_TRUE(Contains(Output(), "The script \"" + PublicDir() + "\" cannot be read: it is a folder.")) << Output();
}

// A document whose objects repeat an id was opened with new ids given
// without a word: it opens whole and says so once.
TEST_F(HostQa, RepeatedObjectIdsAreRenewedAndSaidOnce) {
  const std::string file = PublicDir() + "/twice.jcd";
  ASSERT_EQ(Run({("Save " + file).c_str()}), 0) << Output();
  std::string text = jtest::ReadAll(file);
  std::vector<size_t> at;
  for (size_t p = text.find("\nattributes "); p != std::string::npos; p = text.find("\nattributes ", p + 1))
    at.push_back(p + 12);
  ASSERT_EQ(at.size(), 3u);
  const std::string first = text.substr(at[0], 36);
  text.replace(at[1], 36, first);
  text.replace(at[2], 36, first);
  jtest::WriteAll(file, jtest::Resealed(text));
  Host().ClearOutput();
  ASSERT_EQ(Run({("Open " + file).c_str()}), 0) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "2 objects have an id an earlier object has; given new ids."), 1) << Output();
  std::set<std::string> ids;
  for (const CRhinoObject* o : Live()) ids.insert(ON_UuidToString(o->Id()));
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids.count(first), 1u);
}

// `--script /dev/zero` read until allocation failed: a script is a
// regular file of at most 64 MiB.
TEST_F(HostQa, ScriptsThatAreNotSmallRegularFilesAreRefused) {
  const std::string big = PublicDir() + "/big.jcs";
  jtest::WriteAll(big, "");
  ASSERT_EQ(truncate(big.c_str(), (64ll << 20) + 1), 0);  // sparse: 64 MiB and one byte
  const struct {
    std::string path, reason;
  } cases[] = {{"/dev/zero", "it is not a regular file"}, {big, "it is larger than 64 MiB"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Host().ClearOutput();
    EXPECT_EQ(Host().RunScriptFile(c.path), 1);
    EXPECT_TRUE(Contains(Output(), "The script \"" + c.path + "\" cannot be read: " + c.reason + ".")) << Output();
  }
}

TEST_F(HostQa, WholeNumbersBeyondTheirSettingAreRefused) {
  // Host settings: the refused line fails the script and changes nothing.
  rhcrt::srand(7);
  int expected = rhcrt::rand();
  struct Line {
    const char* text;
    const char* message;
  } lines[] = {
      {"Seed 5e9", "Seed needs a whole number from 0 to 4294967295."},
      {"Seed -1", "Seed needs a whole number from 0 to 4294967295."},
      {"Language 1e12", "Language needs a language id"},
      {"Clock 1e30", "Clock needs a whole number."},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.text);
    rhcrt::srand(7);
    Host().ClearOutput();
    EXPECT_EQ(Run({l.text}), 1);
    EXPECT_TRUE(Contains(Output(), l.message)) << Output();
    EXPECT_EQ(rhcrt::rand(), expected);
  }
  EXPECT_EQ(RhinoApp().AppSettings().AppearanceSettings(false).m_language_identifier, 1033u);
  ASSERT_EQ(Run({"Seed 4294967295"}), 0) << Output();

  // An integer option without limits and an integer prompt hold ints.
  int count = 1;
  int typed = 0;
  TestCommand cmd(L"Ints", [&](const CRhinoCommandContext&) {
    CRhinoGetInteger gi;
    gi.SetCommandPrompt(L"Whole number");
    gi.AddCommandOptionInteger(RHCMDOPTNAME("Count"), &count);
    for (;;) {
      CRhinoGet::result r = gi.GetInteger();
      if (r == CRhinoGet::option) continue;
      if (r != CRhinoGet::number) return gi.CommandResult();
      typed = gi.Number();
      return CRhinoCommand::success;
    }
  });
  Host().ClearOutput();
  ASSERT_EQ(Run({"Ints", "Count=1e12", "7", "3e9", "-2147483648"}), 0) << Output();
  EXPECT_EQ(count, 7);
  EXPECT_EQ(typed, -2147483648);
  EXPECT_TRUE(Contains(Output(), "The value must be a whole number from -2147483648 to 2147483647.\nCount <1>: 7"))
      << Output();
  EXPECT_TRUE(Contains(Output(), "The number must be a whole number from -2147483648 to 2147483647.\n"
                                 "Whole number ( Count=7 ): -2147483648"))
      << Output();
}

}  // namespace
