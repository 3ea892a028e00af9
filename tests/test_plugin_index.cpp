// Plug-ins registered from the folder's index and loaded when their command
// first runs: the index checked against the folder, a damaged index, and a
// library the dynamic linker refuses. Each test uses plug-ins of its own (a
// library loads once per process).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "plugin_index.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A fresh folder under the test's temporary folder.
std::string NewFolder() {
  std::string tmpl = std::string(getenv("TEST_TMPDIR") ? getenv("TEST_TMPDIR") : "/tmp") + "/jcad-index-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

void CopyPlugIn(const std::string& name, const std::string& dir, const std::string& as = "",
                const std::string& from = JCAD_PLUGIN_DIR) {
  fs::copy_file(from + "/" + name + ".rhp", dir + "/" + (as.empty() ? name : as) + ".rhp",
                fs::copy_options::overwrite_existing);
}

// The index the build's tool writes for the folder (in a process of its own).
bool RunIndexTool(const std::string& dir) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return false;
  exe[n] = 0;
  const std::string tool = fs::path(exe).parent_path().string() + "/plugin_index";
  return system(("'" + tool + "' '" + dir + "' >/dev/null 2>&1").c_str()) == 0;
}

// Whether the dynamic linker holds the library now.
bool Loaded(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

// Symptom guarded: a folder changed after its index was written (a plug-in
// rebuilt, added or removed) must still give every plug-in it holds.
TEST(PlugInIndex, TheIndexIsCheckedAgainstTheFolder) {
  const std::string dir = NewFolder();
  ASSERT_FALSE(dir.empty());
  for (const char* name : {"Beipoth", "Thedous", "Naboper", "Steifirk"}) CopyPlugIn(name, dir);
  ASSERT_TRUE(RunIndexTool(dir));
  std::vector<jhost::IndexEntry> entries;
  std::string why;
  ASSERT_TRUE(jhost::ReadPlugInIndex(dir, &entries, &why)) << why;
  ASSERT_EQ(entries.size(), 4u);
  // A second file of Beipoth with an entry of its own: refused as today.
  CopyPlugIn("Beipoth", dir, "Beipoth2");
  jhost::IndexEntry copy = entries[0];
  ASSERT_EQ(copy.name, "Beipoth");
  copy.file = "Beipoth2.rhp";
  ASSERT_TRUE(jhost::StampOf(dir + "/Beipoth2.rhp", &copy.stamp));
  entries.push_back(copy);
  ASSERT_TRUE(jhost::WritePlugInIndex(dir, entries, &why)) << why;
  // Thedous rebuilt (another time), Naboper removed, Kiadoustilt added.
  const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/Thedous.rhp").c_str(), times, 0), 0);
  fs::remove(dir + "/Naboper.rhp");
  CopyPlugIn("Kiadoustilt", dir);

  JHost host;
  EXPECT_EQ(host.LoadPlugins(dir), 4);
  const std::string out = host.Output();
  EXPECT_TRUE(Contains(out, "\"Beipoth2.rhp\" is the plug-in Beipoth of \"Beipoth.rhp\", loaded already; skipped."))
      << out;
  EXPECT_FALSE(Contains(out, "index")) << out;
  const struct {
    const char* name;
    bool registered, loaded;
  } cases[] = {
      {"Beipoth", true, false},     {"Thedous", true, true},   {"Steifirk", true, false},
      {"Kiadoustilt", true, true},  {"Naboper", false, false}, {"Beipoth2", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RhinoApp().FindCommand(ON_Utf8ToWide(c.name)) != nullptr, c.registered);
    EXPECT_EQ(Loaded(dir + "/" + c.name + ".rhp"), c.loaded);
  }
  // What the host lists of a waiting plug-in is what its library says.
  const JHost::PlugInInfo* beipoth = nullptr;
  for (const JHost::PlugInInfo& p : host.PlugIns())
    if (p.name == "Beipoth") beipoth = &p;
  ASSERT_NE(beipoth, nullptr);
  EXPECT_EQ(beipoth->description, "Beipoth plug-in for Rhinoceros®");
  EXPECT_EQ(beipoth->handle, nullptr);
  CRhinoCommand* cmd = RhinoApp().FindCommand(L"Beipoth");
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd->PlugIn(), beipoth->plugin);

  // The first run loads the library and runs the command itself: its prompt, then Esc.
  host.ClearOutput();
  ASSERT_EQ(host.RunScript({"Beipoth => failure", "Esc"}), 0) << host.Output();
  EXPECT_TRUE(Contains(host.Output(), "Select surfaces and polysurfaces to move")) << host.Output();
  EXPECT_TRUE(Loaded(dir + "/Beipoth.rhp"));
  EXPECT_FALSE(Loaded(dir + "/Steifirk.rhp"));
  EXPECT_EQ(RhinoApp().FindCommand(L"Beipoth"), cmd);
  EXPECT_NE(JHost::LibraryOf(*beipoth), nullptr);
  ASSERT_EQ(host.RunScript({"Beipoth => failure", "Esc"}), 0) << host.Output();
  fs::remove_all(dir);
}

// A damaged index is not used: every plug-in loads at start, with a message
// naming the fault; an entry naming a file outside the folder loads nothing.
TEST(PlugInIndex, ADamagedIndexIsNotUsed) {
  const std::string top = NewFolder();
  ASSERT_FALSE(top.empty());
  const struct {
    const char* plugin;
    std::string index;  // {stamp} stands for the copy's size and time
    const char* message;
  } cases[] = {
      {"Katruselt", "not an index\n", "it does not start with"},
      {"Daiskiatrar", "jcad plug-in index 1\nP\tDaiskiatrar.rhp\t12\n", "line 2 is not a plug-in line"},
      {"Badialt", "jcad plug-in index 1\nC\tBadialt\tBadialt\tBadialt\tX\n", "line 2 is not a command line"},
      {"Bedaikouth", "jcad plug-in index 1\nP\tBedaikouth.rhp\t{stamp}\tBedaikouth\tv\tID\t\\q\t0\n",
       "line 2 holds a broken escape"},
      // Outside.rhp (a copy of Beitam) sits beside the folder.
      {"Bezaidul", "jcad plug-in index 1\nP\t../Outside.rhp\t{stamp}\tBeitam\tv\tID\td\t0\nC\tBeitam\tBeitam\tBeitam\tX\n",
       "names \"../Outside.rhp\", not a plug-in file of the folder"},
  };
  CopyPlugIn("Beitam", top, "Outside");
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plugin);
    const std::string dir = top + "/case" + std::to_string(k++);
    ASSERT_TRUE(fs::create_directory(dir));
    CopyPlugIn(c.plugin, dir);
    jhost::FileStamp st;
    ASSERT_TRUE(jhost::StampOf(dir + "/" + c.plugin + ".rhp", &st));
    std::string text = c.index;
    const size_t at = text.find("{stamp}");
    if (at != std::string::npos)
      text.replace(at, 7, std::to_string(st.size) + "\t" + std::to_string(st.mtime_ns));
    std::ofstream(dir + "/" + jhost::kPlugInIndexName) << text;
    JHost host;
    EXPECT_EQ(host.LoadPlugins(dir), 1);
    EXPECT_TRUE(Contains(host.Output(), "The plug-in index \"" + dir + "/jcad-plugins.index\" is not used (")) << host.Output();
    EXPECT_TRUE(Contains(host.Output(), c.message)) << host.Output();
    EXPECT_TRUE(Loaded(dir + "/" + c.plugin + ".rhp"));
    EXPECT_NE(RhinoApp().FindCommand(ON_Utf8ToWide(c.plugin)), nullptr);
  }
  EXPECT_FALSE(Loaded(top + "/Outside.rhp"));
  EXPECT_EQ(RhinoApp().FindCommand(L"Beitam"), nullptr);
  fs::remove_all(top);
}

// A library the dynamic linker refuses, with an entry from before: listed at
// start, and its command fails with the linker's reason at every run.
TEST(PlugInIndex, AMissingSymbolIsReportedWhenTheCommandRuns) {
  const std::string dir = NewFolder();
  ASSERT_FALSE(dir.empty());
  CopyPlugIn("Unresolved", dir, "", JCAD_UNRESOLVED_PLUGIN_DIR);
  jhost::IndexEntry e;
  e.file = "Unresolved.rhp";
  ASSERT_TRUE(jhost::StampOf(dir + "/" + e.file, &e.stamp));
  e.name = "Unresolved", e.version = "v", e.id = "3B0E6C52-8D4A-4F6B-9C1E-2A7D5F3E9B10";
  e.commands.push_back({"Unresolved", "Unresolved", "Unresolved", "6F2A9D13-4C7B-4E58-A3D0-91B6E8C2F475"});
  std::string why;
  ASSERT_TRUE(jhost::WritePlugInIndex(dir, {e}, &why)) << why;

  JHost host;
  EXPECT_EQ(host.LoadPlugins(dir), 1);
  EXPECT_EQ(host.Output(), "");
  for (int run = 0; run < 2; run++) {
    host.ClearOutput();
    EXPECT_EQ(host.RunScript({"Unresolved => failure"}), 0) << host.Output();
    EXPECT_TRUE(Contains(host.Output(), "Plug-in \"Unresolved.rhp\" could not be loaded: ")) << host.Output();
    EXPECT_TRUE(Contains(host.Output(), "jcad_function_no_library_defines")) << host.Output();
  }
  fs::remove_all(dir);
}

}  // namespace
