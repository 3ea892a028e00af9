// The dialog plug-in shell and its one modeless dialog, the public value
// files and the ring flag.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "kit/shell/dialog_shell.h"
#include "kit/shell/public_files.h"
#include "rhino_dialog_host.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

using jtest::CountOf;

// Fixture for the shell tests. Each test starts with the test plug-ins loaded, the focus log and
// the recorded sleeps cleared, machine-registry access allowed and the host output empty.
class DialogShellTest : public jtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    Host().LoadPlugins(JCAD_TEST_PLUGIN_DIR);
    rhdlg::ClearFocusLog();
    rhwin::ClearSleeps();
    // Registry denial is state kept by the rhwin layer across tests. Resetting it here and again
    // in TearDown stops a test that denies access, such as the ring-flag test, from affecting the
    // tests after it.
    rhwin::SetMachineRegistryDenied(false);
    Host().ClearOutput();
  }
  void TearDown() override {
    rhwin::SetMachineRegistryDenied(false);
    HostTest::TearDown();
  }
  // Searches the host's plug-in list for the record named DialogProbe and returns null when none
  // was loaded. The tests assert that the result is not null before they use it.
  const JHost::PlugInInfo* Probe() const {
    for (const JHost::PlugInInfo& p : m_host->PlugIns())
      if (p.name == "DialogProbe") return &p;
    return nullptr;
  }
  // Reads the file as raw bytes and writes each byte as two lowercase hex digits. A space goes
  // before every eighth byte after the first, so each 8-byte double forms one group. For example,
  // 24 bytes give three 16-digit groups joined by single spaces. A missing or empty file gives an
  // empty string.
  std::string Hex(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::string out;
    char c;
    int n = 0;
    while (f.get(c)) {
      char b[4];
      snprintf(b, sizeof b, "%02x", (unsigned char)c);
      if (n > 0 && n % 8 == 0) out += ' ';
      out += b;
      n++;
    }
    return out;
  }
};

// Uses dlsym to check that each of the sixteen named exports is present and that the description
// and icon exports are absent. It then checks that the plug-in reports an empty description, joins
// the help menu and loads with result 1.
TEST_F(DialogShellTest, TheShellExportsSixteenFunctionsAndJoinsTheHelpMenu) {
  const JHost::PlugInInfo* p = Probe();
  ASSERT_NE(p, nullptr);
  const char* exported[] = {"RhinoPlugInName", "RhinoPlugInVersion", "RhinoPlugInId", "RhinoPlugInMfcVersion",
                            "RhinoPlugInMscVersion", "RhinoPlugInSdkVersion", "RhinoPlugInSdkServiceRelease",
                            "RhinoPlugInUsesMfc", "RhinoPlugInDeveloperOrganization", "RhinoPlugInDeveloperAddress",
                            "RhinoPlugInDeveloperCountry", "RhinoPlugInDeveloperPhone", "RhinoPlugInDeveloperFax",
                            "RhinoPlugInDeveloperEmail", "RhinoPlugInDeveloperWebsite", "RhinoPlugInUpdateURL"};
  // Streaming the name makes a failed expectation show which export was missing.
  for (const char* name : exported) EXPECT_NE(dlsym(p->handle, name), nullptr) << name;
  EXPECT_EQ(dlsym(p->handle, "RhinoPlugInDescription"), nullptr);
  EXPECT_EQ(dlsym(p->handle, "RhinoPlugInIconResourceId"), nullptr);
  EXPECT_EQ(p->description, "");
  EXPECT_TRUE(p->plugin->AddToPlugInHelpMenu());
  EXPECT_EQ(p->plugin->OnLoadPlugIn(), 1);

  // The program lists the plug-in with its help-menu mark.
  char exe[4096];
  // readlink does not add a terminator, so one byte is kept free and the terminator is written at
  // n.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  // The jcad program is looked for in the directory of the running test binary. Its stdin comes
  // from /dev/null so that it cannot wait for input, and stderr is merged into the captured text.
  std::string cmd = std::string(exe).substr(0, std::string(exe).rfind('/')) + "/jcad --list-plugins --plugins " +
                    JCAD_TEST_PLUGIN_DIR + " </dev/null 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string listed;
  char buf[512];
  while (fgets(buf, sizeof buf, pipe)) listed += buf;
  pclose(pipe);
  EXPECT_NE(listed.find("DialogProbe\t"), std::string::npos) << listed;
  // The listing is tab-separated. Here an empty field lies between the id and the help-menu mark.
  EXPECT_NE(listed.find("A20C7F91-DEF4-401E-A5ED-48D99AD07888\t\thelp-menu\n"), std::string::npos) << listed;
}

// PlugInHelp hands exactly one address to the launcher. Asking for a plug-in that is not loaded
// makes the run fail with a message that names it.
TEST_F(DialogShellTest, PlugInHelpOpensTheCommandsHelpPage) {
  ASSERT_EQ(Run({"PlugInHelp DialogProbe"}), 0) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
  const std::string& opened = Host().Launcher().m_launched[0];
  EXPECT_NE(opened.find("/English/Help/Halvik'sScripts/Probe.htm#DialogProbe_command"), std::string::npos) << opened;
  EXPECT_EQ(opened.find("start chrome.exe"), std::string::npos) << "the address alone, not the help key's line";
  EXPECT_NE(Run({"PlugInHelp Nowhere"}), 0);
  EXPECT_NE(Output().find("no plug-in \"Nowhere\" is loaded"), std::string::npos);
}

TEST_F(DialogShellTest, OneDialogPerPlugInAndAFreshOneAfterClosing) {
  ASSERT_EQ(Run({"DialogProbe", "dialog set 1001 \"5\"", "DialogProbe"}), 0) << Output();
  EXPECT_EQ(rhdlg::LiveDialogCount(), 1);
  const HWND dialog = rhdlg::FindDialog(30002);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  // UpdateWindow ran once for this window across both runs.
  EXPECT_EQ(rhdlg::UpdateWindowCount(dialog), 1);
  ASSERT_EQ(rhdlg::FocusLog().size(), 1u) << "the second run only focuses";
  EXPECT_EQ(rhdlg::FocusLog()[0], dialog);
  // The modeless dialog's parent is the main window.
  EXPECT_EQ(GetParent(dialog), RhinoApp().MainWnd());
  EXPECT_EQ(Host().Results(), (std::vector<CRhinoCommand::result>{CRhinoCommand::success, CRhinoCommand::success}));

  ASSERT_EQ(Run({"dialog close", "DialogProbe", "dialog expect 1001 0.7"}), 0) << "the constructor's defaults\n"
                                                                                 << Output();
  EXPECT_EQ(rhdlg::LiveDialogCount(), 1);
  EXPECT_NE(rhdlg::FindDialog(30002), dialog);
}

// Mended: a failed creation no longer leaves a dead dialog behind.
TEST_F(DialogShellTest, AFailedCreationLetsALaterRunOpenTheDialog) {
  // Only the next creation fails. The run still ends in success, prints the creation message once
  // and deletes the object. The later run therefore creates a dialog instead of focusing a dead
  // one, and the focus log stays empty.
  rhdlg::FailNextCreate();
  ASSERT_EQ(Run({"DialogProbe"}), 0) << Output();
  EXPECT_EQ(Host().LastResult(), CRhinoCommand::success);
  EXPECT_EQ(CountOf(Output(), "Cannot create dialog box.\n"), 1);
  EXPECT_NE(Output().find("probe: deleted"), std::string::npos) << "the object is deleted";
  EXPECT_EQ(rhdlg::LiveDialogCount(), 0);
  Host().ClearOutput();
  ASSERT_EQ(Run({"DialogProbe"}), 0);
  EXPECT_EQ(CountOf(Output(), "Cannot create"), 0);
  EXPECT_EQ(rhdlg::LiveDialogCount(), 1);
  EXPECT_TRUE(rhdlg::FocusLog().empty());
}

// Destroying the host ends the open dialog in the order destroy, post-nc-destroy, delete. A run on
// a new host then builds a fresh dialog.
TEST_F(DialogShellTest, OpenDialogsEndInTheirLifeCycleWhenTheHostEnds) {
  ASSERT_EQ(Run({"DialogProbe"}), 0);
  m_host.reset();
  const std::string out = RhinoApp().History();
  EXPECT_LT(out.find("probe: destroy"), out.find("probe: post-nc-destroy"));
  EXPECT_LT(out.find("probe: post-nc-destroy"), out.find("probe: deleted"));
  EXPECT_EQ(rhdlg::LiveDialogCount(), 0);
  // A new host's run makes a new dialog: the pointer was cleared.
  m_host = std::make_unique<JHost>();
  // The plug-ins have to be loaded again because SetUp loaded them into the host that was just
  // destroyed.
  m_host->LoadPlugins(JCAD_TEST_PLUGIN_DIR);
  ASSERT_EQ(Run({"DialogProbe"}), 0);
  EXPECT_EQ(rhdlg::LiveDialogCount(), 1);
}

// The variant whose window ends on OK as on Cancel and clears the pointer
// in its destroy handler.
const rhdlg::DialogTemplate kEnds = {31003, L"ENDS", 80, 40, L"MS Shell Dlg", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                     1041, {rhdlg::DefPushButton(L"Close", IDOK, 15, 20, 50, 14)}};
RHINO_DIALOG_TEMPLATE(kEnds);
// Counters raised by EndsDialog. Each pass of the test's loop resets them to zero.
int g_window_ends = 0, g_deleted = 0;
// Modeless dialog on template 31003 that uses the clear_in_destroy ending. It counts window ends
// and deletions so that the test can see each way of closing it.
class EndsDialog : public kit::ModelessDialog {
 public:
  EndsDialog() : kit::ModelessDialog(31003, kit::DialogEnd::clear_in_destroy) {}
  ~EndsDialog() override { g_deleted++; }
  void OnWindowEnd() override { g_window_ends++; }
};

// A click on the Close button (id 1, IDOK) and a dialog close must each clear the caller's
// pointer, delete the object once and leave no live dialog. OnWindowEnd may run more than once,
// hence the at-least check.
TEST_F(DialogShellTest, TheDestroyHandlerVariantEndsOnOkAndCancel) {
  for (const char* line : {"dialog click 1", "dialog close"}) {
    SCOPED_TRACE(line);
    EndsDialog* pointer = nullptr;
    g_window_ends = g_deleted = 0;
    // The pointer is passed by reference and the factory lambda builds the object. The next
    // assertion checks that the pointer was filled in.
    ASSERT_TRUE(kit::CreateSingleModelessDialog(pointer, [] { return new EndsDialog(); }));
    ASSERT_NE(pointer, nullptr);
    ASSERT_EQ(Run({line}), 0) << Output();
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(g_deleted, 1);
    EXPECT_GE(g_window_ends, 1);
    EXPECT_EQ(rhdlg::LiveDialogCount(), 0);
  }
}

// ---------------------------------------------------------------- public files

TEST_F(DialogShellTest, RingInfoIsWrittenWholeAndReadWithDefaults) {
  // The ring values are kept in the file QD_3Info in the public directory.
  const std::string file = PublicDir() + "/QD_3Info";
  // Writing three values gives 24 bytes, one 8-byte group for each value.
  ASSERT_TRUE(kit::WriteRingInfo(12.0, -1.5, 2.0));
  EXPECT_EQ(Hex(file), "0000000000002840 000000000000f8bf 0000000000000040");
  kit::RingInfo info;
  ASSERT_TRUE(kit::ReadRingInfo(&info));
  EXPECT_EQ(info.size, 12.0);
  EXPECT_EQ(info.right_offset, -1.5);
  EXPECT_EQ(info.left_offset, 2.0);

  // Writing two values rewrites the file at 16 bytes. Reading it back then fills the missing third
  // value with 0.
  ASSERT_TRUE(kit::WriteRingInfo(14.0, 3.0));
  EXPECT_EQ(fs::file_size(file), 16u);
  ASSERT_TRUE(kit::ReadRingInfo(&info));
  EXPECT_EQ(info.size, 14.0);
  EXPECT_EQ(info.right_offset, 3.0);
  EXPECT_EQ(info.left_offset, 0.0) << "the third value takes its default";
  // A successful write prints nothing and never sleeps, so the retry delays happen only after a
  // failed open.
  EXPECT_TRUE(Output().empty()) << Output();
  EXPECT_TRUE(rhwin::Sleeps().empty());
}

TEST_F(DialogShellTest, ThreeFailedOpensGiveOneLineAndKeepTheOldContent) {
  ASSERT_TRUE(kit::WriteRingInfo(12.0, -1.5, 2.0));
  // The three forced failures match the retry count. Each failed open sleeps 20, one failure line
  // is printed, and the bytes written earlier are kept.
  rhwin::FailNextOpens(L"C:\\Users\\Public\\QD_3Info", 3);
  EXPECT_FALSE(kit::WriteRingInfo(20.0, 0.0, 0.0));
  EXPECT_EQ(rhwin::Sleeps(), (std::vector<DWORD>{20, 20, 20}));
  EXPECT_EQ(Output(), "QD_3Infoの作成に失敗しました。\n");
  EXPECT_EQ(Hex(PublicDir() + "/QD_3Info"), "0000000000002840 000000000000f8bf 0000000000000040");

  // Two failures: the third attempt writes.
  rhwin::ClearSleeps();
  rhwin::FailNextOpens(L"C:\\Users\\Public\\QD_3Info", 2);
  // With two forced failures the third attempt writes, after two sleeps.
  EXPECT_TRUE(kit::WriteRingInfo(20.0, 0.0, 0.0));
  EXPECT_EQ(rhwin::Sleeps().size(), 2u);

  // A missing file: the message and the defaults.
  Host().ClearOutput();
  fs::remove(PublicDir() + "/QD_3Info");
  kit::RingInfo info;
  info.size = 99;
  // On a missing file, the read returns false, prints its read-failure line and overwrites the
  // preset 99 with the defaults: size 12 and both offsets 0.
  EXPECT_FALSE(kit::ReadRingInfo(&info));
  EXPECT_EQ(Output(), "QD_3Infoの読み込みに失敗しました。\n");
  EXPECT_EQ(info.size, 12.0);
  EXPECT_EQ(info.right_offset, 0.0);
  EXPECT_EQ(info.left_offset, 0.0);

  // Other files name themselves; a caller may give its own line.
  Host().ClearOutput();
  double v[2] = {1, 2};
  // A message given by the caller replaces the file's own line. On failure the array keeps its old
  // contents, so v[1] is still 2.
  EXPECT_FALSE(kit::PublicInfoFile(L"Tressumin_Info").Read(v, 2, L"Cannot read Tressumin_Info."));
  EXPECT_EQ(Output(), "Cannot read Tressumin_Info.\n");
  EXPECT_EQ(v[1], 2.0);
}

// A QD_3Info of 12, 1e200, 1e200 crashed the head dialog, and a
// Tressumin_Info holding NaN was offered as "<nan>": a damaged value is
// read as a missing file is, message and defaults.
TEST_F(DialogShellTest, DamagedValuesTakeTheMissingFilePath) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<double> file;
  };
  // Each case is written as raw doubles to both files, and each must be refused the way a missing
  // file is. ReadRingInfo gives the defaults, Read leaves v as it was, and one read-failure line
  // appears per file. The last case shows that a right offset of 1.0000001e7 is already out of
  // range.
  const Case cases[] = {{"offsets far out", {12, 1e200, 1e200}}, {"not a number", {nan, 0}},
                        {"infinite", {12, -inf}},                 {"beyond the model limit", {1e308, 1}},
                        {"just beyond the limit", {12, 1.0000001e7}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Copies the in-memory bytes of each double, 8 per value, which is the layout the writer
    // produces.
    std::string bytes(k.file.size() * 8, '\0');
    std::memcpy(&bytes[0], k.file.data(), bytes.size());
    jtest::WriteBytes(PublicDir() + "/QD_3Info", bytes);
    jtest::WriteBytes(PublicDir() + "/Tressumin_Info", bytes);
    Host().ClearOutput();
    kit::RingInfo info;
    info.size = 99;
    EXPECT_FALSE(kit::ReadRingInfo(&info));
    EXPECT_EQ(info.size, 12.0);
    EXPECT_EQ(info.right_offset, 0.0);
    EXPECT_EQ(info.left_offset, 0.0);
    double v[2] = {1, 2};
    EXPECT_FALSE(kit::PublicInfoFile(L"Tressumin_Info").Read(v, 2));
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[1], 2.0);
    EXPECT_EQ(Output(), "QD_3Infoの読み込みに失敗しました。\nTressumin_Infoの読み込みに失敗しました。\n");
  }
  // A value's own range.
  jtest::WriteBytes(PublicDir() + "/Tressumin_Info", std::string("\0\0\0\0\0\0\x08\xc0", 8));  // -3.0
  double v[1] = {1};
  // With a caller range of 0 to 100 the stored value is refused, while a read with no range
  // accepts it.
  const kit::ValueRange positive{0.0, 100.0};
  EXPECT_FALSE(kit::PublicInfoFile(L"Tressumin_Info").Read(v, 1, nullptr, &positive));
  EXPECT_TRUE(kit::PublicInfoFile(L"Tressumin_Info").Read(v, 1));
  EXPECT_EQ(v[0], -3.0);
}

// ReadRingFlag reads 0 while the flag is absent. TakeRingFlag returns true once after SetRingFlag
// and clears the flag. When machine-registry access is denied, SetRingFlag stores nothing and
// prints nothing, and the flag still reads 0.
TEST_F(DialogShellTest, TheRingFlagIsTakenOnceAndIgnoresDeniedWrites) {
  EXPECT_EQ(kit::ReadRingFlag(), 0) << "absent";
  EXPECT_FALSE(kit::TakeRingFlag());
  HKEY key = nullptr;
  DWORD disposition = 0;
  // These out-parameters expose the opened key and how it was opened, and the test has to close
  // the key itself.
  kit::SetRingFlag(&key, &disposition);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY) << "the read made the key";
  RegCloseKey(key);
  EXPECT_EQ(kit::ReadRingFlag(), 1);
  EXPECT_TRUE(kit::TakeRingFlag());
  EXPECT_EQ(kit::ReadRingFlag(), 0);
  EXPECT_FALSE(kit::TakeRingFlag());

  // Removing the registry file first lets the last check show that the denied write created
  // nothing.
  fs::remove(rhwin::RegistryFile());
  rhwin::SetMachineRegistryDenied(true);
  kit::SetRingFlag();
  EXPECT_EQ(kit::ReadRingFlag(), 0);
  EXPECT_FALSE(kit::TakeRingFlag());
  EXPECT_FALSE(fs::exists(rhwin::RegistryFile())) << "nothing is stored";
  EXPECT_TRUE(Output().empty()) << Output();
}

}  // namespace
