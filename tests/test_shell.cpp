// The plug-in frame: loading, exports, interface languages, help addresses
// and the help key; the README's catalogue of the commands and of the
// dialogs' controls, against the loaded plug-ins and their templates.
#include <dirent.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "kit/shell/shell.h"
#include "support.h"

namespace {

class ShellTest : public jtest::HostTest {};

const char kLaunchPrefix[] = "start chrome.exe --window-position=120,160 --window-size=400,600 ";
const char kBeipothPage[] = "Halvik'sScripts/Halvik'sScripts.htm#Beipoth_command";
const char kBeipothPromptEn[] = "Select surfaces and polysurfaces to move";
const char kBeipothPromptJa[] = "移動させるサーフェス、またはポリサーフェスを選択。コマンドヘルプは'H'キー。";

std::string U(const wchar_t* w) { return ON_WideToUtf8(w ? w : L""); }

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
  return n;
}

std::vector<std::string> PluginFiles() {
  std::vector<std::string> names;
  if (DIR* d = opendir(JCAD_PLUGIN_DIR)) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".rhp") == 0) names.push_back(n.substr(0, n.size() - 4));
    }
    closedir(d);
  }
  return names;
}

template <class F>
F Export(void* handle, const char* name) {
  return reinterpret_cast<F>(dlsym(handle, name));
}

const JHost::PlugInInfo* Find(const JHost& host, const std::string& name) {
  for (const JHost::PlugInInfo& p : host.PlugIns())
    if (p.name == name) return &p;
  return nullptr;
}

// The website export of a loaded plug-in: the help site's base address.
std::string SiteOf(const JHost::PlugInInfo& p) {
  auto site = Export<const wchar_t* (*)()>(JHost::LibraryOf(p), "RhinoPlugInDeveloperWebsite");
  return site ? U(site()) : std::string();
}

const std::regex kGuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
// "Nov 21 2023  14:43:02" (the day is blank-padded).
const std::regex kStamp("^(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4}  [0-2][0-9]:[0-5][0-9]:[0-6][0-9]$");

TEST(ShellTable, GuidsAreWellFormedAndDistinct) {
  int n = 0;
  const kit::Deliverable* rows = kit::Deliverables(&n);
  ASSERT_GE(n, 33);  // the first deliverables; later ones add rows
  std::set<std::string> seen, names;
  for (int i = 0; i < n; i++) {
    for (const wchar_t* g : {rows[i].plugin_guid, rows[i].command_guid}) {
      EXPECT_TRUE(std::regex_match(U(g), kGuid)) << rows[i].name << ": " << U(g);
      EXPECT_TRUE(seen.insert(U(g)).second) << rows[i].name << ": GUID used twice";
    }
    EXPECT_TRUE(names.insert(rows[i].name).second) << rows[i].name;
    // Tiabeistith is built against the older SDK and says so.
    const bool older = std::string(rows[i].name) == "Tiabeistith";
    EXPECT_EQ(rows[i].msc_version, older ? 0x788u : 0x791u) << rows[i].name;
    EXPECT_EQ(rows[i].sdk_service_release, older ? 0x8E04780Du : 0x900088A5u) << rows[i].name;
  }
}

// Every plug-in of the build's folder loads, and what the host lists of it
// agrees with the plug-in object and with the suite's table.
TEST_F(ShellTest, EveryBuiltPlugInLoadsWithItsFixedValues) {
  const std::vector<std::string> files = PluginFiles();
  ASSERT_FALSE(files.empty());
  ASSERT_NE(Find(Host(), "Beipoth"), nullptr);
  EXPECT_EQ(Host().PlugIns().size(), files.size());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const JHost::PlugInInfo* p = Find(Host(), file);
    ASSERT_NE(p, nullptr) << "not loaded";
    const kit::Deliverable* row = kit::FindDeliverable(file.c_str());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(p->id, U(row->plugin_guid));
    EXPECT_TRUE(std::regex_match(p->id, kGuid)) << p->id;
    EXPECT_TRUE(p->plugin->PlugInID() == ON_UuidFromString(p->id.c_str()));
    EXPECT_EQ(U(p->plugin->PlugInName()), file);
    // Dialog deliverables (listed in the help menu) export no description.
    EXPECT_EQ(p->description, p->plugin->AddToPlugInHelpMenu() ? "" : file + " plug-in for Rhinoceros®");
    // The stamp: 8-bit export and wide member give the same text.
    EXPECT_TRUE(std::regex_match(p->version, kStamp)) << p->version;
    EXPECT_EQ(U(p->plugin->PlugInVersion()), p->version);
    // The command: registered under its name, with its own fixed GUID.
    CRhinoCommand* cmd = RhinoApp().FindCommand(ON_Utf8ToWide(file));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->PlugIn(), p->plugin);
    EXPECT_EQ(U(cmd->EnglishCommandName()), file);
    EXPECT_EQ(U(cmd->LocalCommandName()), file);
    EXPECT_TRUE(cmd->CommandUUID() == ON_UuidFromString(row->command_guid));
    EXPECT_FALSE(cmd->CommandUUID() == p->plugin->PlugInID());
  }
}

TEST_F(ShellTest, ExportsReadByTheirCNames) {
  for (const JHost::PlugInInfo& p : Host().PlugIns()) {
    SCOPED_TRACE(p.name);
    void* h = JHost::LibraryOf(p);
    ASSERT_NE(h, nullptr);
    using WideFn = const wchar_t* (*)();
    using UIntFn = unsigned int (*)();
    // The dialog deliverables' shell (listed in the help menu) exports no
    // description and no icon.
    const bool dialog_shell = p.plugin->AddToPlugInHelpMenu();
    EXPECT_EQ(Export<void*>(h, "RhinoPlugInDescription") == nullptr, dialog_shell);
    EXPECT_EQ(Export<void*>(h, "RhinoPlugInIconResourceId") == nullptr, dialog_shell);
    const char* wide_exports[] = {"RhinoPlugInName", "RhinoPlugInId", "RhinoPlugInDeveloperOrganization", "RhinoPlugInDeveloperAddress",
                                  "RhinoPlugInDeveloperCountry", "RhinoPlugInDeveloperPhone",
                                  "RhinoPlugInDeveloperFax", "RhinoPlugInDeveloperEmail",
                                  "RhinoPlugInDeveloperWebsite", "RhinoPlugInUpdateURL"};
    for (const char* name : wide_exports) {
      auto f = Export<WideFn>(h, name);
      ASSERT_NE(f, nullptr) << name;
      EXPECT_NE(f(), nullptr) << name;
    }
    EXPECT_EQ(U(Export<WideFn>(h, "RhinoPlugInName")()), p.name);
    EXPECT_EQ(U(Export<WideFn>(h, "RhinoPlugInDeveloperOrganization")()), "HALVIK-ZT");
    const std::string site = U(Export<WideFn>(h, "RhinoPlugInDeveloperWebsite")());
    EXPECT_EQ(U(Export<WideFn>(h, "RhinoPlugInUpdateURL")()), site);
    EXPECT_FALSE(site.empty());
    EXPECT_EQ(site.back(), '/');

    auto version = Export<const char* (*)()>(h, "RhinoPlugInVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version()), p.version);

    auto mfc = Export<UIntFn>(h, "RhinoPlugInMfcVersion");
    auto msc = Export<UIntFn>(h, "RhinoPlugInMscVersion");
    auto sdk = Export<UIntFn>(h, "RhinoPlugInSdkVersion");
    auto sr = Export<UIntFn>(h, "RhinoPlugInSdkServiceRelease");
    auto uses_mfc = Export<bool (*)()>(h, "RhinoPlugInUsesMfc");
    ASSERT_TRUE(mfc && msc && sdk && sr && uses_mfc);
    if (!dialog_shell) { EXPECT_EQ(Export<int (*)()>(h, "RhinoPlugInIconResourceId")(), 100); }
    EXPECT_EQ(mfc(), 0xE00u);
    const bool older = p.name == "Tiabeistith";  // built against the older SDK
    EXPECT_EQ(msc(), older ? 0x788u : 0x791u);
    EXPECT_EQ(sdk(), 0x8C006509u);
    EXPECT_EQ(sr(), older ? 0x8E04780Du : 0x900088A5u);
    EXPECT_FALSE(uses_mfc());
  }
}

TEST(ShellLanguage, NamesOfLanguageIds) {
  const struct {
    unsigned int id;
    const wchar_t* name;
  } cases[] = {{1041, L"Japanese"}, {1033, L"English - United States"}, {1031, L"German - Germany"},
               {2052, L"Chinese - China"}, {1045, L"Polish"}, {1028, L"Chinese - Taiwan"},
               {1040, L"Italian - Italy"}, {1032, L"unknown"}, {0, L"unknown"}, {4242, L"unknown"}};
  for (const auto& c : cases) {
    RhinoApp().SetLanguageId(c.id);
    ON_wString name;
    EXPECT_EQ(U(kit::AppLanguageName(name)), U(c.name)) << c.id;
    EXPECT_EQ(kit::IsJapanese(), c.id == 1041) << c.id;
  }
  RhinoApp().SetLanguageId(1033);
}

// Prompt texts follow the language at the time the prompt is built.
TEST_F(ShellTest, OnlyJapaneseGivesJapaneseTexts) {
  const struct {
    const char* id;
    bool japanese;
  } cases[] = {{"1041", true}, {"1033", false}, {"1031", false}, {"1036", false}, {"31337", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Host().ClearOutput();
    EXPECT_EQ(Run({(std::string("Language ") + c.id).c_str(), "Beipoth => failure", "Esc"}), 0);
    EXPECT_EQ(CountOf(Output(), kBeipothPromptJa), c.japanese ? 1 : 0);
    EXPECT_EQ(CountOf(Output(), kBeipothPromptEn), c.japanese ? 0 : 1);
  }
}

// The help address is fixed when the plug-in loads, from the language and
// the help site of that moment. A library loads once per process, so each
// case loads it in a fresh process.
class ShellHelpAddress : public ::testing::TestWithParam<std::pair<unsigned int, std::string>> {};

TEST_P(ShellHelpAddress, FollowsTheLanguageReadAtLoad) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const unsigned int id = GetParam().first;
  const std::string expected = std::string("https://docs.test.invalid/jcad/HALVIK_Corvantis7/") + GetParam().second +
                               "/Help/" + kBeipothPage;
  EXPECT_EXIT(
      {
        setenv("JCAD_HELP_SITE", "https://docs.test.invalid/jcad", 1);
        RhinoApp().SetLanguageId(id);
        JHost host;
        host.LoadPlugins(JCAD_PLUGIN_DIR);
        const JHost::PlugInInfo* p = Find(host, "Beipoth");
        CRhinoCommand* cmd = RhinoApp().FindCommand(L"Beipoth");
        ON_wString url;
        if (!p || !cmd || !cmd->CommandHelpURL(url)) {
          fprintf(stderr, "Beipoth not loaded\n");
          exit(1);
        }
        if (SiteOf(*p) != "https://docs.test.invalid/jcad/") {
          fprintf(stderr, "website %s\n", SiteOf(*p).c_str());
          exit(1);
        }
        // Switching the language later does not change the address.
        RhinoApp().SetLanguageId(id == 1041 ? 1033 : 1041);
        ON_wString later;
        cmd->CommandHelpURL(later);
        if (U(url) != expected || U(later) != expected) {
          fprintf(stderr, "address %s, later %s\n", U(url).c_str(), U(later).c_str());
          exit(1);
        }
        exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// JCAD_HELP_SITE of file:///etc made the help opener show local files:
// only http:// and https:// sites are taken, others give the default.
TEST(ShellHelpSite, OnlyWebAddressesAreTaken) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* site : {"file:///etc", "javascript:alert(1)", "ftp://x.invalid/"}) {
    SCOPED_TRACE(site);
    EXPECT_EXIT(
        {
          setenv("JCAD_HELP_SITE", site, 1);
          JHost host;
          host.LoadPlugins(JCAD_PLUGIN_DIR);
          const JHost::PlugInInfo* p = Find(host, "Beipoth");
          if (!p || SiteOf(*p) != "https://help.example.com/") {
            fprintf(stderr, "website %s\n", p ? SiteOf(*p).c_str() : "none");
            exit(1);
          }
          exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, ShellHelpAddress,
                         ::testing::Values(std::make_pair(1041u, std::string("Japanese")), std::make_pair(1033u, std::string("English")),
                                           std::make_pair(1031u, std::string("English")), std::make_pair(9999u, std::string("English"))),
                         [](const auto& info) { return "Id" + std::to_string(info.param.first); });

// The help letter, typed whole, launches the Japanese page (whatever the
// language) and asks again; other texts only ask again.
TEST_F(ShellTest, HelpKeyLaunchesTheJapanesePageAndAsksAgain) {
  const JHost::PlugInInfo* p = Find(Host(), "Beipoth");
  ASSERT_NE(p, nullptr);
  const std::string line = kLaunchPrefix + SiteOf(*p) + "HALVIK_Corvantis7/Japanese/Help/" + kBeipothPage;
  const struct {
    const char* language;
    const char* typed;
    bool launches;
  } cases[] = {{"1033", "h", true},      {"1033", "H", true},     {"1041", "h", true},
               {"1033", "help", false},  {"1033", "hh", false},   {"1033", "\" h\"", false},
               {"1033", "\"h \"", false}, {"1033", "j", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in " + c.language);
    Host().Launcher().m_launched.clear();
    Host().ClearOutput();
    EXPECT_EQ(Run({(std::string("Language ") + c.language).c_str(), "Beipoth => failure", c.typed, "Esc"}), 0);
    const std::vector<std::string> expected = c.launches ? std::vector<std::string>{line} : std::vector<std::string>{};
    EXPECT_EQ(Host().Launcher().m_launched, expected);
    const char* prompt = std::string(c.language) == "1041" ? kBeipothPromptJa : kBeipothPromptEn;
    EXPECT_EQ(CountOf(Output(), prompt), 2);
  }
}

// A probe command of another deliverable: the kit fixes its address at
// construction from the language of that moment.
class ProbeCommand : public kit::ShellCommand {
 public:
  explicit ProbeCommand(const char* name) : kit::ShellCommand(name) {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext&) override { return success; }
};

TEST_F(ShellTest, HelpLettersAndPagesOfOtherDeliverables) {
  const std::string site = kit::HelpSite();
  ASSERT_EQ(site.back(), '/');

  RhinoApp().SetLanguageId(1033);
  ON_wString en;
  ProbeCommand("Gefagriam").CommandHelpURL(en);
  EXPECT_EQ(U(en), site + "HALVIK_Corvantis7/English/Help/_RESOURCE/VarazUvor/VarazUvor.htm#Gefagriam_command");
  RhinoApp().SetLanguageId(1041);
  ON_wString ja;
  ProbeCommand("Gefagriam").CommandHelpURL(ja);
  EXPECT_EQ(U(ja), site + "HALVIK_Corvantis7/Japanese/Help/VarazUvor/VarazUvor.htm#Gefagriam_command");
  ON_wString sel;
  ProbeCommand("Steifirk").CommandHelpURL(sel);
  EXPECT_EQ(U(sel), site + "HALVIK_Corvantis7/Japanese/Help/VarazUvor/Selection.htm#Steifirk_command");
  RhinoApp().SetLanguageId(1033);

  const struct {
    const char* deliverable;
    const wchar_t* typed;
    bool launches;
  } cases[] = {{"Fubegrerk", L"j", true}, {"Fubegrerk", L"J", true},  {"Fubegrerk", L"h", false},
               {"Gifiamerk", L"H", true}, {"Gifiamerk", L"j", false}, {"Diatokork", L"h", false},
               {"Diatokork", L"H", false}};
  for (const auto& c : cases) {
    const kit::Deliverable* d = kit::FindDeliverable(c.deliverable);
    ASSERT_NE(d, nullptr) << c.deliverable;
    RhinoApp().Launcher().m_launched.clear();
    EXPECT_EQ(kit::HelpKeyLaunch(*d, c.typed), c.launches) << c.deliverable << " " << U(c.typed);
    std::vector<std::string> expected;
    if (c.launches)
      expected.push_back(kLaunchPrefix + site + "HALVIK_Corvantis7/Japanese/Help/VarazUvor/VarazUvor.htm#" +
                         c.deliverable + "_command");
    EXPECT_EQ(RhinoApp().Launcher().m_launched, expected) << c.deliverable;
  }
}

// The lines of the README's section under `heading` ("## Name"), up to the
// next heading of the same level; empty when there is none.
std::vector<std::string> ReadmeSection(const std::string& heading) {
  std::ifstream in(std::string(JCAD_SOURCE_DIR) + "/README.md");
  std::vector<std::string> out;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) inside = line == heading;
    else if (inside) out.push_back(line);
  }
  return out;
}

// The cells of a table row "| a | b | c |", trimmed; empty for other lines
// and for the header's rule.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  if (line.size() < 2 || line[0] != '|' || line.rfind("|---", 0) == 0) return cells;
  size_t from = 1;
  for (size_t bar = line.find('|', from); bar != std::string::npos; bar = line.find('|', from)) {
    std::string c = line.substr(from, bar - from);
    c.erase(0, c.find_first_not_of(' '));
    c.erase(c.find_last_not_of(' ') + 1);
    cells.push_back(c);
    from = bar + 1;
  }
  return cells;
}

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Symptom: 92 of the 219 commands were named nowhere in the README, and
// --list-plugins gives every plug-in the same kind of description. The
// README's catalogue names every loaded command exactly once, with what it
// does and its subsystem, and names no command that does not exist.
TEST_F(ShellTest, TheReadmeCatalogueNamesEveryLoadedCommandOnce) {
  const std::vector<std::string> section = ReadmeSection("## Command catalogue");
  ASSERT_FALSE(section.empty());
  const std::set<std::string> subsystems = {"transforms",   "stone circles", "stone models", "ring dialogs",
                                            "ring forms",   "surface rows",  "surface tools", "curve tools",
                                            "solids",       "analysis"};
  std::map<std::string, int> named;
  for (const std::string& line : section) {
    const std::vector<std::string> cells = Cells(line);
    if (cells.empty() || cells[0] == "Command") continue;
    SCOPED_TRACE(line);
    ASSERT_EQ(cells.size(), 3u);
    ASSERT_TRUE(cells[0].size() > 2 && cells[0].front() == '`' && cells[0].back() == '`');
    named[cells[0].substr(1, cells[0].size() - 2)]++;
    EXPECT_GT(cells[1].size(), 20u);  // a sentence of what it does
    EXPECT_EQ(subsystems.count(cells[2]), 1u);
  }
  for (const JHost::PlugInInfo& p : Host().PlugIns())
    EXPECT_EQ(named[p.name], 1) << p.name;  // counted in place: a missing one shows as 0
  for (const auto& [name, times] : named) EXPECT_NE(Find(Host(), name), nullptr) << name << " is no loaded plug-in";
  EXPECT_EQ(named.size(), Host().PlugIns().size());
}

// Symptom: a script drives a dialog by control ids, yet the only id a
// newcomer could find was in one example. For each dialog the README lists,
// its rows name every control with an id of the dialog's template, each of
// the kind it says, and the label quoted is the control's own text (a
// button) or a text of the template (the label beside a field or slider).
TEST_F(ShellTest, TheReadmeDialogControlsAreThoseOfTheTemplates) {
  using rhdlg::ControlClass;
  const std::vector<std::string> section = ReadmeSection("## Dialog controls");
  ASSERT_FALSE(section.empty());
  const std::regex heading("^### (\\w+) \\(template (\\d+), \"(.*)\"\\)$");
  const std::regex ids("^`(\\d+)`(?:-`(\\d+)`)?$");
  const std::regex label("^\"([^\"]+)\"");
  // The kind a row names: the control class and, for buttons, the style.
  auto kind_of = [](const rhdlg::ControlTemplate& c) -> std::string {
    const DWORD button = c.style & BS_TYPEMASK;
    if (c.cls == ControlClass::button)
      return button == BS_AUTORADIOBUTTON                               ? "radio button"
             : button == BS_AUTOCHECKBOX                                ? "check box"
             : button == BS_PUSHBUTTON || button == BS_DEFPUSHBUTTON ? "button"
                                                                        : "other";
    if (c.cls == ControlClass::edit) return "edit";
    if (c.cls == ControlClass::trackbar) return "slider";
    if (c.cls == ControlClass::combo_box) return "combo box";
    if (c.cls == ControlClass::up_down) return "up-down";
    return "other";
  };
  std::set<std::string> dialogs;
  const rhdlg::DialogTemplate* t = nullptr;
  std::set<int> listed;
  auto all_listed = [&] {
    if (!t) return;
    for (const rhdlg::ControlTemplate& c : t->controls) {
      if (c.id == -1) continue;
      EXPECT_EQ(listed.count(c.id), 1u) << "template " << t->id << ": control " << c.id << " unlisted";
    }
  };
  for (const std::string& line : section) {
    std::smatch m;
    if (std::regex_match(line, m, heading)) {
      all_listed();
      SCOPED_TRACE(line);
      const JHost::PlugInInfo* p = Find(Host(), m[1]);
      ASSERT_NE(p, nullptr);
      ASSERT_NE(JHost::LibraryOf(*p), nullptr);  // its templates are declared as its library loads
      t = rhdlg::FindTemplate((UINT)std::stoi(m[2]));
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(U(t->caption), m[3].str());
      dialogs.insert(m[1]);
      listed.clear();
      continue;
    }
    const std::vector<std::string> cells = Cells(line);
    if (cells.empty() || cells[0] == "Id") continue;
    SCOPED_TRACE(line);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(cells.size(), 3u);
    std::smatch r, l;
    ASSERT_TRUE(std::regex_match(cells[0], r, ids));
    ASSERT_TRUE(std::regex_search(cells[2], l, label));
    const int first = std::stoi(r[1]), last = r[2].matched ? std::stoi(r[2]) : first;
    ASSERT_LE(first, last);
    for (int id = first; id <= last; id++) {
      EXPECT_TRUE(listed.insert(id).second) << id << " listed twice";
      const rhdlg::ControlTemplate* c = nullptr;
      for (const rhdlg::ControlTemplate& k : t->controls)
        if (k.id == id) c = &k;
      ASSERT_NE(c, nullptr) << id;
      EXPECT_EQ(kind_of(*c), cells[1]) << id;
      if (c->cls == ControlClass::button) {
        EXPECT_EQ(U(c->text), l[1].str()) << id;
      } else {
        bool found = false;
        for (const rhdlg::ControlTemplate& k : t->controls)
          if (k.id == -1 && Trimmed(U(k.text)) == l[1].str()) found = true;
        EXPECT_TRUE(found) << id << ": no text \"" << l[1] << "\" in the template";
      }
    }
  }
  all_listed();
  for (const char* d : {"Raikinax", "Taifeikirk", "Kegronith", "Dritiam", "Litoudrex", "Thozabax", "Tiatoult",
                        "Bratheikoul"})
    EXPECT_EQ(dialogs.count(d), 1u) << d;
}

}  // namespace
