// DialogProbe: a dialog plug-in of the tests. Its command opens one modeless
// dialog whose buttons print what the dialog holds, run getters, show boxes
// and change the document, so scripts can drive the dialog layer.
#include "kit/shell/dialog_shell.h"

namespace {
const kit::Deliverable kProbeRow = {"DialogProbe", L"A20C7F91-DEF4-401E-A5ED-48D99AD07888",
                                    L"8DEC0027-5109-479E-B096-D0A2596E58ED", "Halvik'sScripts/Probe.htm", nullptr,
                                    0, true, 0x791, 0x900088A5};
const kit::ExtraDeliverable kProbe(kProbeRow);

// Resource ids: IDD_PROBE names the template below, and each IDC_ value ties one template control
// to DoDataExchange, OnInitDialog or the message map.
enum : int {
  IDD_PROBE = 30002,
  IDC_A = 1001,
  IDC_B = 1002,
  IDC_SLIDER = 1003,
  IDC_R1 = 1004,
  IDC_R2 = 1005,
  IDC_R3 = 1006,
  IDC_KIND = 1007,
  IDC_COUNT = 1008,
  IDC_SPIN = 1009,
  IDC_READ = 1010,
  IDC_CURVES = 1012,
  IDC_PICK = 1013,
  IDC_MESSAGE = 1014,
  IDC_SAVE = 1015,
  IDC_OPEN = 1016,
  IDC_ADD = 1017,
  IDC_BUILD = 1018,
  IDC_CHECK = 1019,
  IDC_HIDDEN = 1020,
};

using namespace rhdlg;
// Sizes are dialog units, and each control takes its id, then x, y, width and height; -1 marks
// static text that nothing addresses. WS_GROUP on the first radio button starts their group and
// WS_GROUP on the trackbar ends it, so the arrow keys move only among the three. UDS_AUTOBUDDY
// pairs the up-down with the edit just before it, IDC_COUNT, and UDS_SETBUDDYINT writes its value
// there.
const DialogTemplate kProbeTemplate = {
    IDD_PROBE, L"PROBE", 230, 316, L"MS Shell Dlg", 8,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 1041,
    {
        LText(L"リングサイズ", -1, 7, 9, 40, 8),
        EditText(IDC_A, 50, 7, 40, 14, ES_AUTOHSCROLL),
        LText(L"スケール係数", -1, 100, 9, 42, 8),
        EditText(IDC_B, 150, 7, 40, 14, ES_AUTOHSCROLL),
        GroupBox(L"リングエンド", -1, 7, 26, 215, 24),
        AutoRadioButton(L"ストレート", IDC_R1, 15, 36, 50, 10, WS_GROUP | WS_TABSTOP),
        AutoRadioButton(L"デフォルト", IDC_R2, 85, 36, 50, 10),
        AutoRadioButton(L"ラウンド", IDC_R3, 155, 36, 50, 10),
        Trackbar(IDC_SLIDER, 10, 56, 19, 69, WS_GROUP | TBS_VERT | TBS_LEFT | TBS_AUTOTICKS),
        CText(L"UP DOWN", -1, 35, 86, 40, 8),
        ComboBox(IDC_KIND, 80, 56, 80, 60, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL),
        LText(L"爪の本数", -1, 80, 76, 32, 8),
        EditText(IDC_COUNT, 115, 74, 28, 14, ES_AUTOHSCROLL),
        UpDown(IDC_SPIN, 143, 74, 11, 14, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS),
        AutoCheckBox(L"ダイヤモンドをセット", IDC_CHECK, 80, 94, 90, 10),
        PushButton(L"読む", IDC_READ, 7, 140, 50, 14),
        PushButton(L"曲線", IDC_CURVES, 62, 140, 50, 14),
        PushButton(L"選択", IDC_PICK, 117, 140, 50, 14),
        PushButton(L"メッセージ", IDC_MESSAGE, 172, 140, 50, 14),
        PushButton(L"保存", IDC_SAVE, 7, 160, 50, 14),
        PushButton(L"開く", IDC_OPEN, 62, 160, 50, 14),
        PushButton(L"追加", IDC_ADD, 117, 160, 50, 14),
        PushButton(L"隠し", IDC_HIDDEN, 172, 160, 50, 14).Without(WS_VISIBLE),
        DefPushButton(L"作成", IDC_BUILD, 90, 290, 50, 14),
    }};
RHINO_DIALOG_TEMPLATE(kProbeTemplate);

// Gem names in table order: inserted by index, they keep it although the
// combo sorts what it is given with AddString.
const wchar_t* const kKinds[] = {L"ダイヤモンド", L"ルビー", L"サファイヤ", L"エメラルド", L"トルマリン", L"ペリドット",
                                 L"トパーズ", L"スピネル", L"オパール", L"真珠", L"ひすい", L"トルコ石",
                                 L"ラピスラズリ", L"オニキス", L"クォーツ", L"キュービック"};
}  // namespace

class CCommandDialogProbe : public kit::ShellCommand {
 public:
  CCommandDialogProbe() : kit::ShellCommand("DialogProbe") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_DIALOG_PLUGIN_SHELL(DialogProbe, CDialogProbeDialog)

class CDialogProbeDialog : public kit::ModelessDialog {
 public:
  CDialogProbeDialog() : kit::ModelessDialog(IDD_PROBE) {}
  ~CDialogProbeDialog() override { RhinoApp().Print("probe: deleted\n"); }

 protected:
  // Order matters here: each DDV check follows its DDX_Text. When a check fails, MFC shows a
  // message and stops the exchange, so later members keep their old values. For example, with 20
  // typed for m_a, m_b and m_count stay unchanged and UpdateData returns FALSE.
  void DoDataExchange(CDataExchange* pDX) override {
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_A, m_a);
    DDV_MinMaxDouble(pDX, m_a, 0.1, 10);
    DDX_Text(pDX, IDC_B, m_b);
    DDX_Control(pDX, IDC_SLIDER, m_slider);
    DDX_Control(pDX, IDC_KIND, m_kind);
    DDX_Text(pDX, IDC_COUNT, m_count);
    DDV_MinMaxUInt(pDX, m_count, 0, 8);
  }

  BOOL OnInitDialog() override {
    // The base runs UpdateData(FALSE), which calls DoDataExchange. That attaches m_slider and
    // m_kind to their controls, so every call below needs it to run first. It also fills the edits
    // with 0.7, 3 and 4.
    CDialogEx::OnInitDialog();
    // Thirty-one positions from -15 to 15, with a tick on every second one; arrow keys and page
    // keys both step by 1.
    m_slider.SetRange(-15, 15);
    m_slider.SetTicFreq(2);
    m_slider.SetPageSize(1);
    m_slider.SetLineSize(1);
    m_slider.SetPos(0);
    // Checks R2 and clears every other id from IDC_R1 through IDC_R3.
    CheckRadioButton(IDC_R1, IDC_R3, IDC_R2);
    // 16 is the number of names in kKinds.
    for (int i = 0; i < 16; i++) m_kind.InsertString(i, kKinds[i]);
    m_kind.SetCurSel(0);
    return TRUE;
  }

  // Not virtual here; ON_WM_DESTROY in the message map routes WM_DESTROY to it. The base runs
  // first and the line prints afterwards.
  void OnDestroy() {
    kit::ModelessDialog::OnDestroy();
    RhinoApp().Print("probe: destroy\n");
  }
  // Prints before the base runs, so this line comes ahead of whatever the base's PostNcDestroy
  // does.
  void PostNcDestroy() override {
    RhinoApp().Print("probe: post-nc-destroy\n");
    kit::ModelessDialog::PostNcDestroy();
  }

  void OnRead() {
    // TRUE copies the controls into the members. ok is FALSE when a DDV check fails, and the line
    // then prints whatever the exchange had stored before it stopped.
    const BOOL ok = UpdateData(TRUE);
    RhinoApp().Print("probe: read %s a=%.15g b=%d count=%u\n", ok ? "ok" : "failed", m_a, m_b, m_count);
  }

  // Bound to NM_RELEASEDCAPTURE, which the trackbar sends when it releases the mouse. idFrom is
  // IDC_SLIDER, 1003, and the position is read after the move.
  void OnSliderReleased(NMHDR* nmhdr, LRESULT* result) {
    RhinoApp().Print("probe: released %d at %d\n", (int)nmhdr->idFrom, m_slider.GetPos());
    *result = 0;
  }

  void OnCurves() {
    CRhinoGetObject go;
    go.SetCommandPrompt(L"Select cross section curves");
    go.SetGeometryFilter(ON::curve_object);
    go.EnablePreSelect(true, true);
    go.EnablePostSelect(false);
    go.EnableDeselectAllBeforePostSelect(false);
    // Takes one or two curves. Post-select is off, so only curves that are already selected can
    // meet the request, and the existing selection is left as it is.
    go.GetObjects(1, 2);
    RhinoApp().Print("probe: curves %s %d\n", go.CommandResult() == CRhinoCommand::success ? "success" : "other",
                     go.ObjectCount());
  }

  void OnPick() {
    CRhinoGetObject go;
    go.SetCommandPrompt(L"リングサーフェスを選択");
    go.SetGeometryFilter(ON::surface_object);
    go.EnablePreSelect(true, true);
    go.EnableDeselectAllBeforePostSelect(false);
    // Takes exactly one surface. Unlike OnCurves, post-select stays on, so the surface can also be
    // picked after the prompt appears.
    go.GetObjects(1, 1);
    if (go.CommandResult() != CRhinoCommand::success) {
      RhinoApp().Print("probe: pick cancelled\n");
      return;
    }
    RhinoApp().Print("probe: picked %d\n", go.ObjectCount());
  }

  void OnMessage() {
    // r is the button id that MessageBox returns; for the default OK-only box that is IDOK, 1.
    const int r = MessageBox(L"断面線を先に選択してください。");
    RhinoApp().Print("probe: message %d\n", r);
  }

  void OnSave() {
    // FALSE makes this a save dialog. qd3 is appended when the typed name has no extension, and
    // OFN_OVERWRITEPROMPT asks before an existing file is replaced.
    CFileDialog dlg(FALSE, L"qd3", L"無題", OFN_OVERWRITEPROMPT,
                    L"HALIVK QD3ファイル (*.qd3)|*.qd3| 全てのﾌｧｲﾙ(*.*) | *.*||");
    if (dlg.DoModal() != IDOK) {
      RhinoApp().Print("probe: save cancelled\n");
      return;
    }
    // CREATE_ALWAYS empties an existing file, so afterwards the file holds only the bytes written
    // below.
    HANDLE h = CreateFileW(dlg.GetPathName(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      RhinoApp().Print(L"ファイルの作成に失敗しました。");
      return;
    }
    const int pos = m_slider.GetPos();
    DWORD written = 0;
    // The file holds the slider position alone: the four bytes of an int in native byte order,
    // which OnOpen reads back.
    WriteFile(h, &pos, 4, &written, nullptr);
    CloseHandle(h);
    RhinoApp().Print(L"probe: saved %ls\n", dlg.GetFileName().Array());
  }

  void OnOpen() {
    // OFN_CREATEPROMPT offers to create a name that does not exist, but OPEN_EXISTING below then
    // fails on that name and the failure line prints.
    CFileDialog dlg(TRUE, L"qd3", nullptr, OFN_HIDEREADONLY | OFN_CREATEPROMPT,
                    L"HALIVK QD3ファイル (*.qd3)|*.qd3| 全てのﾌｧｲﾙ(*.*) | *.*||");
    if (dlg.DoModal() != IDOK) {
      RhinoApp().Print("probe: open cancelled\n");
      return;
    }
    HANDLE h = CreateFileW(dlg.GetPathName(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      RhinoApp().Print(L"ファイルのオーブンに失敗しました。");
      return;
    }
    int pos = 0;
    DWORD read = 0;
    ReadFile(h, &pos, 4, &read, nullptr);
    CloseHandle(h);
    // The trackbar keeps positions inside its range, so a stored 40 shows as 15. The printed value
    // is the one read from the file, not the kept one.
    m_slider.SetPos(pos);
    RhinoApp().Print("probe: loaded %d\n", pos);
  }

  void OnAdd() {
    CRhinoDoc* doc = RhinoApp().ActiveDoc();
    // Places a point at x equal to the slider position, so -4 gives (-4, 0, 0). Nothing is added
    // when there is no active document.
    if (doc) doc->AddPointObject(ON_3dPoint(m_slider.GetPos(), 0, 0));
  }

  void OnBuild() { RhinoApp().Print("probe: build\n"); }
  // This button is created without WS_VISIBLE, so the handler runs only on a BN_CLICKED sent to
  // the dialog, never on a user's click.
  void OnHidden() { RhinoApp().Print("probe: hidden button\n"); }

  DECLARE_MESSAGE_MAP()

 private:
  // These defaults lie inside the DDV ranges: 0.7 within 0.1 to 10, and 4 within 0 to 8.
  double m_a = 0.7;
  int m_b = 3;
  UINT m_count = 4;
  CSliderCtrl m_slider;
  CComboBox m_kind;
};

BEGIN_MESSAGE_MAP(CDialogProbeDialog, kit::ModelessDialog)
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_READ, OnRead)
ON_BN_CLICKED(IDC_CURVES, OnCurves)
ON_BN_CLICKED(IDC_PICK, OnPick)
ON_BN_CLICKED(IDC_MESSAGE, OnMessage)
ON_BN_CLICKED(IDC_SAVE, OnSave)
ON_BN_CLICKED(IDC_OPEN, OnOpen)
ON_BN_CLICKED(IDC_ADD, OnAdd)
ON_BN_CLICKED(IDC_BUILD, OnBuild)
ON_BN_CLICKED(IDC_HIDDEN, OnHidden)
ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_SLIDER, OnSliderReleased)
END_MESSAGE_MAP()

CRhinoCommand::result CCommandDialogProbe::RunCommand(const CRhinoCommandContext& context) {
  (void)context;
  // The helper gets the plug-in's m_dialog slot and a factory instead of a finished dialog, so a
  // CDialogProbeDialog is made only when the helper calls the factory.
  return kit::OpenSingleModelessDialog(DialogProbePlugIn().m_dialog, [] { return new CDialogProbeDialog(); });
}
