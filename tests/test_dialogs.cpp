// Dialogs driven by script lines: data exchange, trackbars, buttons, combo
// boxes, up-downs, the dialog manager's keys, boxes, getters run from
// handlers, the life cycle and undo.
#include <filesystem>
#include <fstream>

#include "rhino_dialog_host.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

using jtest::CountOf;

// The probe plug-in's dialog (tests/plugins/DialogProbe.cpp).
constexpr UINT kProbe = 30002;
// Control ids of the probe dialog. Script lines give them as plain numbers.
enum { A = 1001, B = 1002, SLIDER = 1003, R1 = 1004, R2 = 1005, R3 = 1006, KIND = 1007, COUNT = 1008, SPIN = 1009,
       READ = 1010, CURVES = 1012, PICK = 1013, MESSAGE = 1014, SAVE = 1015, OPEN = 1016, ADD = 1017, BUILD = 1018,
       CHECK = 1019, HIDDEN = 1020 };

// Fixture that loads the test plug-ins and clears the modal and focus records and the output
// before each test.
class DialogTest : public jtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    Host().LoadPlugins(JCAD_TEST_PLUGIN_DIR);
    rhdlg::ClearModalRecords();
    rhdlg::ClearFocusLog();
    Host().ClearOutput();
  }
  HWND Probe() const { return rhdlg::FindDialog(kProbe); }
  // Text that a control of the open probe dialog shows, converted to UTF-8 for comparison.
  std::string Shown(int id) const { return ON_WideToUtf8(rhdlg::ShownValue(rhdlg::FindControl(Probe(), id))); }
  int FocusId() const { return GetDlgCtrlID(GetFocus()); }
};

// A read click stops at the first bad field. Field A is refused, field B is never read, and one
// message box owned by the dialog and captioned jcad appears. The OK line in the script answers
// that box.
TEST_F(DialogTest, ReadingStopsAtTheFirstFailureWithOneMessage) {
  ASSERT_EQ(Run({"DialogProbe", "dialog set 1002 \"9\"", "dialog set 1001 \"abc\"", "dialog click 1010", "OK"}), 0)
      << Output();
  EXPECT_EQ(CountOf(Output(), "[message] "), 1) << Output();
  EXPECT_NE(Output().find("[message] Please enter a number.\n"), std::string::npos);
  EXPECT_NE(Output().find("probe: read failed a=0.7 b=3 count=4"), std::string::npos) << "A unchanged, B unread";
  EXPECT_EQ(FocusId(), A) << "the failing edit takes the focus";
  ASSERT_EQ(rhdlg::MessageBoxes().size(), 1u);
  EXPECT_EQ(rhdlg::MessageBoxes()[0].request.owner, Probe());
  EXPECT_EQ(rhdlg::MessageBoxes()[0].request.caption, L"jcad");

  Host().ClearOutput();
  // The spaces around 20 are accepted, but 20 is outside 0.1 to 10. So the range message appears
  // and the field shows 0.7 again.
  ASSERT_EQ(Run({"dialog set 1001 \" 20 \"", "dialog click 1010", "OK"}), 0) << Output();
  EXPECT_EQ(CountOf(Output(), "[message] "), 1) << Output();
  EXPECT_NE(Output().find("[message] Please enter a number between 0.1 and 10.\n"), std::string::npos);
  // Seen: the refused 20 stayed in the member and was used. A and its field
  // keep their last good value.
  EXPECT_NE(Output().find("probe: read failed a=0.7 b=3"), std::string::npos) << Output();
  EXPECT_EQ(Shown(A), "0.7");

  Host().ClearOutput();
  // There is no OK line here because a successful read opens no box. B now reads 9, the value
  // typed earlier.
  ASSERT_EQ(Run({"dialog set 1001 \"2.5\"", "dialog click 1010"}), 0) << Output();
  EXPECT_EQ(CountOf(Output(), "[message] "), 0);
  EXPECT_NE(Output().find("probe: read ok a=2.5 b=9 count=4"), std::string::npos) << Output();

  // An unsigned field's whole numbers below 0 and above its range alike get
  // the range message that follows it (seen: -1 said "Please enter a positive
  // integer." where the range was due) and its last good value back; a text
  // that is no whole number gets the field's own message and stays to be
  // mended.
  const struct {
    const char* text;
    const char* message;
    const char* shown;
  } counts[] = {{"-1", "Please enter an integer between 0 and 8.", "4"},
                {"9", "Please enter an integer between 0 and 8.", "4"},
                {"-x", "Please enter a positive integer.", "-x"},
                {"1.5", "Please enter a positive integer.", "1.5"}};
  // Each pass types one text into the count field, clicks read and answers the box with OK. The
  // checks then compare the message, the shown text and the focus.
  for (const auto& c : counts) {
    SCOPED_TRACE(c.text);
    Host().ClearOutput();
    ASSERT_EQ(Run({(std::string("dialog set 1008 \"") + c.text + "\"").c_str(), "dialog click 1010", "OK"}), 0);
    EXPECT_EQ(CountOf(Output(), "[message] "), 1) << Output();
    EXPECT_NE(Output().find(std::string("[message] ") + c.message), std::string::npos) << Output();
    EXPECT_EQ(Shown(COUNT), c.shown);
    EXPECT_EQ(FocusId(), COUNT);
  }
}

// Releases are reported after a slide and after a page, but not after a key move. A page of +1
// from 7 reaches 8.
TEST_F(DialogTest, TrackbarsNotifyTheirReleaseOnlyAfterMouseMoves) {
  ASSERT_EQ(Run({"DialogProbe", "dialog slide 1003 4", "dialog expect 1003 4"}), 0) << Output();
  EXPECT_EQ(CountOf(Output(), "probe: released 1003 at 4"), 1);
  Host().ClearOutput();
  ASSERT_EQ(Run({"dialog keymove 1003 7", "dialog expect 1003 7"}), 0) << Output();
  EXPECT_EQ(CountOf(Output(), "released"), 0);
  Host().ClearOutput();
  ASSERT_EQ(Run({"dialog page 1003 +1", "dialog expect 1003 8"}), 0) << Output();
  EXPECT_EQ(CountOf(Output(), "probe: released 1003 at 8"), 1);
  Host().ClearOutput();
  // The values 99 and -99 are clamped to the ends of the range, 15 and -15.
  ASSERT_EQ(Run({"dialog slide 1003 99", "dialog expect 1003 15", "dialog slide 1003 -99", "dialog expect 1003 -15"}), 0)
      << Output();
  // Keys move the focused trackbar by its line size, without a release.
  Host().ClearOutput();
  SetFocus(rhdlg::FindControl(Probe(), SLIDER));
  // Two Down presses from -15 reach -13, so each Down raises the value by one here.
  ASSERT_EQ(Run({"dialog key Down", "dialog key Down", "dialog expect 1003 -13"}), 0) << Output();
  EXPECT_EQ(CountOf(Output(), "released"), 0);
  // A failing expect reports both the shown text and the expected text.
  EXPECT_NE(Run({"dialog expect 1003 0"}), 0);
  EXPECT_NE(Output().find("control 1003 shows \"-13\", not \"0\""), std::string::npos) << Output();
}

// Checks radios, the check box, the combo and the up-down. In the up-down trace the field starts
// at 4. A +1 gives 3, and two -1 steps give 5. At 0 a +1 stays at 0, and at 100 a -1 stays at 100.
TEST_F(DialogTest, ButtonsRadiosCombosAndUpDowns) {
  ASSERT_EQ(Run({"DialogProbe", "dialog expect 1005 checked", "dialog click 1004", "dialog expect 1004 checked",
                 "dialog expect 1005 unchecked", "dialog expect 1006 0", "dialog click 1019", "dialog expect 1019 1",
                 "dialog click 1019", "dialog expect 1019 unchecked"}),
            0)
      << Output();

  // Sixteen entries inserted by index keep their order in a sorting combo.
  const rhdlg::ControlState kind = rhdlg::DescribeControl(rhdlg::FindControl(Probe(), KIND));
  ASSERT_EQ(kind.items.size(), 16u);
  EXPECT_EQ(kind.items[0], L"ダイヤモンド");
  EXPECT_EQ(kind.items[1], L"ルビー");
  EXPECT_EQ(kind.items[15], L"キュービック");
  EXPECT_EQ(kind.cur_sel, 0);
  ASSERT_EQ(Run({"dialog select 1007 \"真珠\"", "dialog expect 1007 真珠"}), 0) << Output();
  // Selecting by text leaves index 9 as the current selection.
  EXPECT_EQ(SendMessageW(rhdlg::FindControl(Probe(), KIND), CB_GETCURSEL, 0, 0), 9);
  ASSERT_EQ(Run({"dialog type 1007 \"ガーネット\"", "dialog expect 1007 ガーネット"}), 0) << Output();
  // Typing a text that is not chosen from the list leaves the combo with no current selection.
  EXPECT_EQ(SendMessageW(rhdlg::FindControl(Probe(), KIND), CB_GETCURSEL, 0, 0), CB_ERR);
  // A number selects by index, so 2 picks the third entry.
  ASSERT_EQ(Run({"dialog select 1007 2", "dialog expect 1007 サファイヤ"}), 0) << Output();

  // With no range set the up arrow lowers the buddy's value, within 0..100.
  ASSERT_EQ(Run({"dialog expect 1008 4", "dialog spin 1009 +1", "dialog expect 1008 3", "dialog spin 1009 -1",
                 "dialog spin 1009 -1", "dialog expect 1008 5", "dialog set 1008 \"0\"", "dialog spin 1009 +1",
                 "dialog expect 1008 0", "dialog set 1008 \"100\"", "dialog spin 1009 -1", "dialog expect 1008 100"}),
            0)
      << Output();

  // What cannot be done fails the script with a reason.
  struct Refused {
    const char* line;
    const char* message;
  } refused[] = {
      {"dialog click 1020", "control 1020 is hidden"},
      {"dialog click 1003", "control 1003 is not a button"},
      {"dialog select 1007 16", "has no entry 16"},
      {"dialog page 1003 2", "takes +1 or -1"},
      {"dialog click 4242", "@30002 has no control 4242"},
      {"dialog @99 list", "no dialog of template @99 is open"},
      {"dialog wiggle 1003", "unknown verb"},
  };
  // Output is cleared before each refused line, so each reason is searched for in that line's
  // output alone.
  for (const Refused& r : refused) {
    Host().ClearOutput();
    EXPECT_NE(Run({r.line}), 0) << r.line;
    EXPECT_NE(Output().find(r.message), std::string::npos) << r.line << "\n" << Output();
  }
  // Only the output of the last refused line is left here.
  EXPECT_EQ(CountOf(Output(), "hidden button"), 0);
}

// The dialog list line reports the template, caption, state and focused control. Closing runs
// destroy, post-nc-destroy and delete in that order, and a second close fails because no dialog is
// left.
TEST_F(DialogTest, CloseRunsTheDestroyHandlerThenTheLastMessage) {
  ASSERT_EQ(Run({"DialogProbe", "dialog list"}), 0) << Output();
  EXPECT_EQ(rhdlg::LiveDialogCount(), 1);
  EXPECT_NE(Output().find("@30002 \"PROBE\" shown, active, focus 1001, current"), std::string::npos) << Output();
  Host().ClearOutput();
  ASSERT_EQ(Run({"dialog close"}), 0) << Output();
  const std::string out = Output();
  const size_t destroy = out.find("probe: destroy"), last = out.find("probe: post-nc-destroy"),
               deleted = out.find("probe: deleted");
  ASSERT_NE(destroy, std::string::npos) << out;
  EXPECT_LT(destroy, last);
  EXPECT_LT(last, deleted);
  EXPECT_EQ(rhdlg::LiveDialogCount(), 0);
  EXPECT_NE(Run({"dialog close"}), 0);
  EXPECT_NE(Output().find("no dialog is open"), std::string::npos);
}

// ---------------------------------------------------------------- the dialog manager

HHOOK g_keys = nullptr;

// A message hook that offers key messages to the active window's dialog manager.
LRESULT CALLBACK DialogKeys(int code, WPARAM wParam, LPARAM lParam) {
  // The hook offers the dialog manager only messages that are being removed from the queue and
  // that fall in the keyboard range.
  MSG* msg = reinterpret_cast<MSG*>(lParam);
  HWND active = GetActiveWindow();
  if (code >= 0 && wParam == PM_REMOVE && msg->message >= WM_KEYDOWN && msg->message <= WM_UNICHAR &&
      IsDialogMessageW(active, msg)) {
    // A message the dialog manager handled becomes WM_NULL, so the normal dispatch passes over it.
    msg->message = WM_NULL;
    msg->wParam = 0;
    msg->lParam = 0;
  }
  // Every call is passed on to the next hook, including those with a negative code.
  return CallNextHookEx(g_keys, code, wParam, lParam);
}

// Without the hook, keys reach no dialog handling. With a hook on this thread, Tab follows the tab
// stops and Enter presses a button. Down moves through the radios 1004, 1005, 1006 and wraps back
// to 1004. Esc ends the dialog, and the hook is removed at the end.
TEST_F(DialogTest, TheDialogManagerTakesKeysOnlyThroughAMessageHook) {
  ASSERT_EQ(Run({"DialogProbe", "dialog key Enter", "dialog key Tab", "dialog key Esc"}), 0) << Output();
  EXPECT_EQ(CountOf(Output(), "probe: build"), 0);
  EXPECT_EQ(FocusId(), A) << "Tab does nothing without the hook";
  EXPECT_EQ(rhdlg::LiveDialogCount(), 1);

  g_keys = SetWindowsHookExW(WH_GETMESSAGE, DialogKeys, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_keys, nullptr);
  // Tab follows the tab stops in template order, Shift+Tab goes back.
  const int order[] = {B, R1, SLIDER, KIND, COUNT, CHECK, READ};
  for (int id : order) {
    ASSERT_EQ(Run({"dialog key Tab"}), 0);
    EXPECT_EQ(FocusId(), id);
  }
  ASSERT_EQ(Run({"dialog key Shift+Tab"}), 0);
  EXPECT_EQ(FocusId(), CHECK);
  // Enter: the default button, or the focused push button.
  Host().ClearOutput();
  // The first Enter presses the default button, which builds. The second Enter, with the read
  // button focused, clicks it.
  ASSERT_EQ(Run({"dialog key Enter", "dialog focus 1010", "dialog key Enter"}), 0);
  EXPECT_EQ(CountOf(Output(), "probe: build"), 1);
  EXPECT_EQ(CountOf(Output(), "probe: read ok"), 1) << Output();
  // Arrows move within the radio group and check what they reach.
  ASSERT_EQ(Run({"dialog focus 1004", "dialog key Down", "dialog expect 1005 checked", "dialog key Down",
                 "dialog key Down", "dialog expect 1004 checked", "dialog expect 1006 unchecked"}),
            0)
      << Output();
  // Escape is Cancel: the dialog ends.
  ASSERT_EQ(Run({"dialog key Esc"}), 0);
  EXPECT_EQ(rhdlg::LiveDialogCount(), 0);
  EXPECT_TRUE(UnhookWindowsHookEx(g_keys));
}

// ---------------------------------------------------------------- getters and boxes

TEST_F(DialogTest, GettersRunFromHandlers) {
  // With post-selection off, the curves button returns at once with the current selection. It
  // finds 0 before the selection and 2 after it.
  AddLine("c1", {0, 0, 0}, {1, 0, 0});
  AddLine("c2", {0, 1, 0}, {1, 1, 0});
  AddPlane("band");
  // Post-selection off: no waiting; the selected curves, or none.
  ASSERT_EQ(Run({"DialogProbe", "dialog click 1012", "Select c1", "Select c2", "dialog click 1012"}), 0) << Output();
  EXPECT_NE(Output().find("probe: curves success 0"), std::string::npos) << Output();
  EXPECT_NE(Output().find("probe: curves success 2"), std::string::npos) << Output();
  EXPECT_TRUE(Named("c1")->IsSelected()) << "the getter leaves the selection";

  // With post-selection the prompt reads the next line.
  Host().ClearOutput();
  // The pick prompt reads the next script line as its answer.
  ASSERT_EQ(Run({"SelNone", "dialog click 1013", "pick band"}), 0) << Output();
  EXPECT_NE(Output().find("リングサーフェスを選択: pick band"), std::string::npos) << Output();
  EXPECT_NE(Output().find("probe: picked 1"), std::string::npos);

  // Dialog input waits for the answer: a dialog line there fails the script.
  Host().ClearOutput();
  // A dialog line given while the prompt waits fails the script, so no read happens.
  EXPECT_NE(Run({"SelNone", "dialog click 1013", "dialog click 1010"}), 0);
  EXPECT_NE(Output().find("The dialogs wait while a prompt is open"), std::string::npos) << Output();
  EXPECT_NE(Output().find("dialog click was stopped by malformed input"), std::string::npos) << Output();
  EXPECT_EQ(CountOf(Output(), "probe: read"), 0);
}

// Two Add clicks make two objects and two undo records. The slide adds no record, so the third
// Undo fails as the script expects.
TEST_F(DialogTest, EachDialogEventIsOneUndoRecord) {
  ASSERT_EQ(Run({"DialogProbe", "dialog slide 1003 5", "dialog click 1017", "dialog click 1017"}), 0) << Output();
  EXPECT_EQ(Live().size(), 2u);
  ASSERT_EQ(Run({"Undo"}), 0);
  EXPECT_EQ(Live().size(), 1u);
  ASSERT_EQ(Run({"Undo", "Undo => failure"}), 0) << "nothing else changed the document";
  EXPECT_TRUE(Live().empty());
}

TEST_F(DialogTest, MessageBoxesTakeTheirButtonFromTheNextLine) {
  // The end of the input answers the box too, but the script fails for it.
  EXPECT_EQ(Run({"DialogProbe", "dialog click 1014", "OK", "dialog click 1014", "Esc", "dialog click 1014"}), 1)
      << Output();
  EXPECT_EQ(CountOf(Output(), "[message] 断面線を先に選択してください。"), 3);
  EXPECT_EQ(CountOf(Output(), "probe: message 1"), 3) << "OK, Esc and the end of the input all give OK";
  // The box is named by the command whose dialog's button opened it.
  EXPECT_EQ(CountOf(Output(), "Line 6: the script ended while DialogProbe was asking \"Message box <OK> ( OK )\".\n"),
            1)
      << Output();
  EXPECT_NE(Run({"dialog click 1014", "Yes"}), 0) << "an OK box has no Yes";
  EXPECT_NE(Output().find("The message box takes OK"), std::string::npos) << Output();
}

// Works in the public directory so that bare file names land there.
TEST_F(DialogTest, FileDialogsTakeAFileOrEscape) {
  const fs::path here = fs::current_path();
  fs::current_path(PublicDir());
  // Restores the working directory when the test leaves, also when an assertion returns early.
  struct Back {
    fs::path p;
    ~Back() { fs::current_path(p); }
  } back{here};

  // The slide sets 6 before saving, so the saved file holds that value in 4 bytes.
  ASSERT_EQ(Run({"DialogProbe", "dialog slide 1003 6", "dialog click 1015", "file preset"}), 0) << Output();
  EXPECT_NE(Output().find("probe: saved preset.qd3"), std::string::npos) << Output();
  EXPECT_EQ(fs::file_size(PublicDir() + "/preset.qd3"), 4u);
  ASSERT_EQ(rhdlg::FileDialogs().size(), 1u);
  const rhdlg::FileDialogRequest& save = rhdlg::FileDialogs()[0].request;
  EXPECT_FALSE(save.open);
  EXPECT_EQ(save.proposed_name, L"無題");
  ASSERT_EQ(save.filters.size(), 2u);
  EXPECT_EQ(save.filters[0].second, L"*.qd3");
  EXPECT_TRUE(save.flags & OFN_OVERWRITEPROMPT);

  // An existing file: No asks again, Yes replaces; Enter takes the proposed name.
  Host().ClearOutput();
  // Choosing an existing name asks to replace it. No brings the file dialog back, where Esc
  // cancels. Yes replaces the file, and Enter takes the proposed name.
  ASSERT_EQ(Run({"dialog click 1015", "file preset.qd3", "No", "Esc", "dialog click 1015", "file preset", "Yes",
                 "dialog click 1015", "Enter"}),
            0)
      << Output();
  EXPECT_NE(Output().find("[message] \"preset.qd3\" already exists.\nDo you want to replace it?"), std::string::npos);
  EXPECT_EQ(CountOf(Output(), "probe: save cancelled"), 1);
  EXPECT_EQ(CountOf(Output(), "probe: saved preset.qd3"), 1);
  EXPECT_TRUE(fs::exists(PublicDir() + "/無題.qd3"));

  // Open: the read-only box hidden; a missing name asks before it is taken.
  Host().ClearOutput();
  // Opening preset restores the slider from 0 to 6. A missing name is asked about first, then the
  // load fails, and Esc cancels the last open.
  ASSERT_EQ(Run({"dialog slide 1003 0", "dialog click 1016", "file preset", "dialog expect 1003 6",
                 "dialog click 1016", "file nothing-here", "Yes", "dialog click 1016", "Esc"}),
            0)
      << Output();
  EXPECT_NE(Output().find("probe: loaded 6"), std::string::npos);
  EXPECT_NE(Output().find("\"nothing-here.qd3\" does not exist."), std::string::npos) << Output();
  EXPECT_NE(Output().find("ファイルのオーブンに失敗しました。"), std::string::npos);
  EXPECT_EQ(CountOf(Output(), "probe: open cancelled"), 1);
  EXPECT_TRUE(rhdlg::FileDialogs().back().request.flags & OFN_HIDEREADONLY);
}

// ---------------------------------------------------------------- a dialog of the test itself

enum { VA = 101, VB = 102, VC = 103, VLIST = 104 };
// Template 31002: three edits and a sorting drop-down combo.
const rhdlg::DialogTemplate kValues = {
    31002, L"VALUES", 120, 80, L"MS Shell Dlg", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU, 1033,
    {rhdlg::EditText(VA, 5, 5, 50, 14), rhdlg::EditText(VB, 5, 22, 50, 14), rhdlg::EditText(VC, 5, 39, 50, 14),
     rhdlg::ComboBox(VLIST, 60, 5, 50, 60, CBS_DROPDOWN | CBS_SORT)}};
RHINO_DIALOG_TEMPLATE(kValues);

// Dialog that exchanges a double, an int and an unsigned int through DDX_Text and attaches the
// combo with DDX_Control.
class ValuesDialog : public CDialogEx {
 public:
  ValuesDialog() : CDialogEx(31002) {}
  double a = 0;
  int b = 0;
  UINT c = 0;
  CComboBox list;
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, VA, a);
    DDX_Text(pDX, VB, b);
    DDX_Text(pDX, VC, c);
    DDX_Control(pDX, VLIST, list);
  }
};

// Writes use fifteen significant digits, so 2/3 is shown as 0.666666666666667. Reads accept only a
// whole number text. Surrounding spaces and a sign are allowed, but an empty text, a comma, inf, a
// fraction in an integer field and an integer beyond the int range are refused.
TEST_F(DialogTest, NumbersAreWrittenWithFifteenDigitsAndReadWhole) {
  ValuesDialog d;
  ASSERT_TRUE(d.Create(31002, nullptr));
  for (auto [value, text] : {std::pair<double, const wchar_t*>{0.7, L"0.7"}, {2.4999, L"2.4999"},
                             {2.0 / 3.0, L"0.666666666666667"}, {1e-20, L"1e-20"}, {-12.0, L"-12"}}) {
    d.a = value;
    ASSERT_TRUE(d.UpdateData(FALSE));
    EXPECT_EQ(rhdlg::ShownValue(d.GetDlgItem(VA)->m_hWnd), text);
  }
  struct Read {
    const wchar_t* a;
    const wchar_t* b;
    bool ok;
  } reads[] = {
      {L" 2.5 ", L"-3", true}, {L"1e3", L"+7", true}, {L"", L"1", false}, {L"1,5", L"1", false},
      {L"inf", L"1", false},   {L"1", L"2.5", false}, {L"1", L"99999999999", false},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(ON_WideToUtf8(r.a) + " / " + ON_WideToUtf8(r.b));
    d.SetDlgItemText(VA, r.a);
    d.SetDlgItemText(VB, r.b);
    d.SetDlgItemText(VC, L"0");
    // UpdateData(TRUE) reads every field and returns FALSE as soon as one field is refused.
    EXPECT_EQ(d.UpdateData(TRUE), r.ok ? TRUE : FALSE);
  }
  d.SetDlgItemText(VA, L" 2.5 ");
  d.SetDlgItemText(VB, L"-3");
  ASSERT_TRUE(d.UpdateData(TRUE));
  EXPECT_EQ(d.a, 2.5);
  EXPECT_EQ(d.b, -3);

  // AddString sorts in a sorting combo; InsertString puts the entry where asked.
  d.list.AddString(L"b");
  d.list.AddString(L"C");
  d.list.AddString(L"a");
  d.list.InsertString(0, L"z");
  ON_wString t;
  std::vector<std::wstring> got;
  for (int i = 0; i < d.list.GetCount(); i++) {
    d.list.GetLBText(i, t);
    got.push_back(t.Str());
  }
  // AddString placed a, b and C in case-blind order, while InsertString put z at index 0 without
  // sorting.
  EXPECT_EQ(got, (std::vector<std::wstring>{L"z", L"a", L"b", L"C"}));
  // A search that starts at -1 covers the whole list and ignores case, so c finds C at index 3.
  EXPECT_EQ(d.list.FindStringExact(-1, L"c"), 3);
  // The list has four entries, so index 9 is past the end and the insert is refused.
  EXPECT_EQ(d.list.InsertString(9, L"far"), CB_ERR);
  d.DestroyWindow();
  EXPECT_EQ(d.m_hWnd, nullptr);
}

// A template id with no template fails, and a forced failure affects one Create only. The later
// Create succeeds and leaves the window hidden.
TEST_F(DialogTest, AMissingTemplateOrAForcedFailureCreatesNothing) {
  ValuesDialog d;
  EXPECT_FALSE(d.Create(4711, nullptr));
  rhdlg::FailNextCreate();
  EXPECT_FALSE(d.Create(31002, nullptr));
  EXPECT_EQ(rhdlg::LiveDialogCount(), 0);
  EXPECT_TRUE(d.Create(31002, nullptr)) << "the failure is for one Create only";
  EXPECT_FALSE(d.IsWindowVisible()) << "created hidden";
}

}  // namespace
