// The dialogs' on-screen front end, drawn off screen: widgets made from the
// templates, their events fed to the dialogs, images of the dialogs, and Qt
// started only for a dialog.
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gui/gui.h"
#include "rhino_dialog_host.h"
#include "support.h"

namespace {

using jtest::CountOf;
constexpr UINT kProbe = 30002;
constexpr int kQtKeyTab = 0x01000001, kQtKeyEnd = 0x01000011, kQtKey1 = 0x31, kQtKey2 = 0x32, kQtKey5 = 0x35,
              kQtKey7 = 0x37;

class FrontEndTest : public jtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    Host().LoadPlugins(JCAD_TEST_PLUGIN_DIR);
    ASSERT_EQ(Run({"DialogProbe"}), 0) << Output();
    Host().ClearOutput();
  }
  HWND Probe() const { return rhdlg::FindDialog(kProbe); }
  HWND Control(int id) const { return rhdlg::FindControl(Probe(), id); }
};

// Width and height of a PNG file from its header.
bool PngSize(const std::string& path, int* w, int* h) {
  std::ifstream f(path, std::ios::binary);
  unsigned char b[24];
  if (!f.read(reinterpret_cast<char*>(b), 24) || b[1] != 'P' || b[2] != 'N' || b[3] != 'G') return false;
  *w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
  *h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
  return true;
}

TEST_F(FrontEndTest, TheImageHasTheDialogsSizeInPixelsAndItsFontHasTheCaptions) {
  const std::string png = PublicDir() + "/probe.png";
  ASSERT_EQ(Run({("dialog image " + png).c_str()}), 0) << Output();
  int w = 0, h = 0;
  ASSERT_TRUE(PngSize(png, &w, &h));
  // 230 x 316 dialog units: 230 * 6 / 4 and 316 * 13 / 8 rounded half up.
  EXPECT_EQ(w, 345);
  EXPECT_EQ(h, 514);
  EXPECT_TRUE(jgui::DialogFontCovers(L"リングサイズスケール係数リングエンドストレートデフォルトラウンド爪の本数"));
  EXPECT_NE(Run({"dialog image probe.svg"}), 0);
  EXPECT_NE(Output().find("must end in .png"), std::string::npos);
}

// On a full disk `dialog image` left a 4 KB partial PNG in place of the
// old one: the old file stays and the line fails with the reason.
TEST_F(FrontEndTest, AnImageThatCannotBeWrittenWhollyLeavesTheOldFile) {
  const std::string png = PublicDir() + "/probe.png", old = "an older image";
  jtest::WriteBytes(png, old);
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit full = saved;
  full.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  const int rc = Run({("dialog image " + png).c_str()});
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_NE(rc, 0);
  EXPECT_NE(Output().find("cannot write " + png + ": File too large"), std::string::npos) << Output();
  EXPECT_EQ(jtest::FileBytes(png), old);
}

TEST_F(FrontEndTest, WidgetsStandWhereTheTemplateSaysAndShowTheState) {
  // Edit A: 50, 7, 40 x 14 dialog units.
  jgui::testing::WidgetInfo a = jgui::testing::Widget(Control(1001));
  ASSERT_TRUE(a.exists);
  EXPECT_EQ(a.x, 75);
  EXPECT_EQ(a.y, 11);
  EXPECT_EQ(a.width, 60);
  EXPECT_EQ(a.height, 23);
  EXPECT_EQ(a.text, L"0.7");
  EXPECT_TRUE(a.shown);
  EXPECT_FALSE(jgui::testing::Widget(Control(1020)).shown) << "a hidden control is never shown";
  ASSERT_EQ(Run({"dialog slide 1003 -7", "dialog click 1006"}), 0);
  jgui::testing::WidgetInfo slider = jgui::testing::Widget(Control(1003));
  EXPECT_TRUE(slider.minimum_at_top);
  EXPECT_EQ(slider.value, -7);
  EXPECT_TRUE(jgui::testing::Widget(Control(1006)).checked);
  EXPECT_FALSE(jgui::testing::Widget(Control(1005)).checked);
}

HHOOK g_keys = nullptr;
LRESULT CALLBACK DialogKeys(int code, WPARAM wParam, LPARAM lParam) {
  MSG* msg = reinterpret_cast<MSG*>(lParam);
  if (code >= 0 && wParam == PM_REMOVE && msg->message >= WM_KEYDOWN && msg->message <= WM_UNICHAR &&
      IsDialogMessageW(GetActiveWindow(), msg))
    msg->message = WM_NULL;
  return CallNextHookEx(g_keys, code, wParam, lParam);
}

TEST_F(FrontEndTest, WidgetEventsReachTheDialogAsScriptLinesDo) {
  ASSERT_TRUE(jgui::testing::Click(Control(1010)));
  EXPECT_EQ(CountOf(Output(), "probe: read ok a=0.7"), 1) << Output();
  ASSERT_TRUE(jgui::testing::Click(Control(1004)));
  EXPECT_EQ(rhdlg::ShownValue(Control(1004)), L"checked");
  EXPECT_EQ(rhdlg::ShownValue(Control(1005)), L"unchecked");
  EXPECT_FALSE(jgui::testing::Widget(Control(1005)).checked);

  // Typing into the edit, clicked after its text; Tab does nothing until a
  // hook offers it to the dialog manager.
  ASSERT_TRUE(jgui::testing::ClickIn(Control(1001)));
  ASSERT_TRUE(jgui::testing::Type(Control(1001), kQtKey5, L"5"));
  EXPECT_EQ(rhdlg::ShownValue(Control(1001)), L"0.75");
  SetFocus(Control(1001));
  jgui::testing::Type(Control(1001), kQtKeyTab);
  EXPECT_EQ(GetFocus(), Control(1001));
  g_keys = SetWindowsHookExW(WH_GETMESSAGE, DialogKeys, nullptr, GetCurrentThreadId());
  jgui::testing::Type(Control(1001), kQtKeyTab);
  EXPECT_EQ(GetFocus(), Control(1002));
  UnhookWindowsHookEx(g_keys);

  ASSERT_TRUE(jgui::testing::CloseBox(Probe()));
  EXPECT_EQ(rhdlg::LiveDialogCount(), 0);
  EXPECT_NE(Output().find("probe: post-nc-destroy"), std::string::npos);
}

// A value longer than its edit read "…74714046": it shows from its first
// digit, and the user still gets what they type: after a click and End the
// keys go to the end in order; after Tab the value is selected and a key
// replaces it.
TEST_F(FrontEndTest, AValueSetShowsItsFirstDigitsAndTypingGoesWhereTheUserTypes) {
  const std::string png = PublicDir() + "/probe.png";
  ASSERT_EQ(Run({"dialog set 1001 4.38181074714046", "dialog set 1002 12.5", ("dialog image " + png).c_str()}), 0)
      << Output();
  for (int id : {1001, 1002}) {
    const jgui::testing::WidgetInfo e = jgui::testing::Widget(Control(id));
    SCOPED_TRACE(id);
    EXPECT_EQ(e.cursor, 0);
    EXPECT_EQ(e.first_shown, 0);
  }
  ASSERT_TRUE(jgui::testing::ClickIn(Control(1001)));
  for (auto key : {std::pair<int, const wchar_t*>{kQtKeyEnd, L""}, {kQtKey1, L"1"}, {kQtKey2, L"2"}})
    ASSERT_TRUE(jgui::testing::Type(Control(1001), key.first, key.second));
  EXPECT_EQ(rhdlg::ShownValue(Control(1001)), L"4.3818107471404612");

  g_keys = SetWindowsHookExW(WH_GETMESSAGE, DialogKeys, nullptr, GetCurrentThreadId());
  jgui::testing::Type(Control(1001), kQtKeyTab);
  UnhookWindowsHookEx(g_keys);
  ASSERT_EQ(GetFocus(), Control(1002));
  EXPECT_EQ(jgui::testing::Widget(Control(1002)).cursor, 0);
  ASSERT_TRUE(jgui::testing::Type(Control(1002), kQtKey7, L"7"));
  EXPECT_EQ(rhdlg::ShownValue(Control(1002)), L"7");
}

// Input that looks at the dialog while a prompt waits for its answer.
class WatchingInput : public CRhinoInput {
 public:
  explicit WatchingInput(HWND dialog) : m_dialog(dialog) {}
  bool ReadLine(const std::wstring&, std::string& line) override {
    m_enabled_while_asked = jgui::testing::Widget(m_dialog).enabled;
    line = "\"text\"";
    return true;
  }
  HWND m_dialog;
  bool m_enabled_while_asked = true;
};

TEST_F(FrontEndTest, DialogsAreDisabledWhileAPromptWaits) {
  WatchingInput in(Probe());
  CRhinoInput* before = RhinoApp().Input();
  RhinoApp().SetInput(&in);
  CRhinoGetString gs;
  gs.SetCommandPrompt(L"Name");
  EXPECT_EQ(gs.GetString(), CRhinoGet::string);
  RhinoApp().SetInput(before);
  EXPECT_FALSE(in.m_enabled_while_asked);
  EXPECT_TRUE(jgui::testing::Widget(Probe()).enabled);
}

// Every dialog of the suite, drawn in English and in Japanese after a long
// value went into each of its edits: no label's text (font metrics of its
// font) is wider than its rectangle, no combo box's entry wider than the
// room its style leaves for the text (Bratheikoul's "Silver925" lost half
// its "S" in Japanese), and every edit shows its value from the first
// character. An edit without the focus shows the value rounded to the
// decimals its room holds: Litoudrex's diameter box showed "4.381", cut off
// (and half a digit more in Japanese), for a value that rounds to 4.382.
// The images stay in the build folder.
TEST_F(FrontEndTest, EveryDialogShowsItsLabelsWholeAndItsValuesFromTheirFirstCharacter) {
  rhdlg::DestroyAllDialogs();
  const std::string folder = JCAD_DIALOG_IMAGE_DIR;
  std::filesystem::create_directories(folder);
  const char* const commands[] = {"Raikinax", "Taifeikirk", "Kegronith", "Dritiam",    "Litoudrex",
                                  "Thozabax", "Tiatoult",   "Bratheikoul", "DialogProbe"};
  for (const char* language : {"1033", "1041"})
    for (const char* command : commands) {
      SCOPED_TRACE(std::string(command) + " in " + language);
      ASSERT_EQ(Run(std::vector<std::string>{std::string("Language ") + language, command}), 0) << Output();
      const HWND d = rhdlg::CurrentDialog();
      ASSERT_TRUE(d);
      std::vector<std::string> lines;
      for (const rhdlg::ControlState& c : rhdlg::Describe(d).controls)
        if (c.cls == rhdlg::ControlClass::edit && c.visible && c.enabled)
          lines.push_back("dialog set " + std::to_string(c.id) + " 4.38181074714046");
      const std::string png = folder + "/" + command + "_" + language + ".png";
      lines.push_back("dialog image " + png);
      ASSERT_EQ(Run(lines), 0) << Output();
      if (std::string(command) == "Litoudrex") {
        const HWND diameter = rhdlg::FindControl(d, 11031);
        ASSERT_NE(GetFocus(), diameter);
        EXPECT_EQ(jgui::testing::Widget(diameter).shown_text, L"4.382");
      }
      for (const rhdlg::ControlState& c : rhdlg::Describe(d).controls) {
        const jgui::testing::WidgetInfo w = jgui::testing::Widget(c.hwnd);
        if (!w.shown) continue;
        SCOPED_TRACE(ON_WideToUtf8(c.text) + " (control " + std::to_string(c.id) + ")");
        if (c.cls == rhdlg::ControlClass::static_text) {
          EXPECT_LE(w.text_width, w.width);
        }
        if (c.cls == rhdlg::ControlClass::combo_box) {
          EXPECT_LE(w.text_width, w.text_room);
        }
        if (c.cls == rhdlg::ControlClass::edit && !w.text.empty()) {
          EXPECT_EQ(w.cursor, 0);
          EXPECT_EQ(w.first_shown, 0);
          // Away from the focus the value shows whole in its room, rounded.
          if (GetFocus() != c.hwnd && w.text == L"4.38181074714046") {
            const std::string shown = ON_WideToUtf8(w.shown_text);
            const size_t point = shown.find('.');
            const int decimals = point == std::string::npos ? 0 : (int)(shown.size() - point - 1);
            EXPECT_LE(w.text_width, w.text_room) << shown;
            EXPECT_NEAR(std::atof(shown.c_str()), 4.38181074714046, 0.5 * std::pow(10.0, -decimals) + 1e-12) << shown;
          }
        }
      }
      rhdlg::DestroyAllDialogs();
    }
}

// In a process of its own: a script that opens no dialog starts no Qt.
TEST(FrontEndStart, QtStartsWithTheFirstDialogOnly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        JHost host;
        host.LoadPlugins(JCAD_TEST_PLUGIN_DIR);
        const bool quiet = host.RunScript({"SelAll", "List"}) == 0 && !jgui::ApplicationStarted();
        const bool started = host.RunScript({"DialogProbe"}) == 0 && jgui::ApplicationStarted();
        std::exit(quiet && started ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
