// Tiatoult: a modeless dialog that builds a stone frame of two pipe rings
// and the prongs that join them, at the world origin: the frame's top in the
// plane z = 0, its axis world Z. A ratio ties the two ring diameters; its
// keys work through the dialog key hook.
#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <string>

#include "kit/shell/dialog_key_hook.h"
#include "kit/stones/setting_heads.h"

namespace {

enum : int {
  IDD_TIATOULT = 21003,
  IDC_FRAME = 21003,
  IDC_PRONGS = 21004,
  IDC_RATIO_FIRST = 21005,
  IDC_UPPER_DIAMETER = 21006,
  IDC_UPPER_PIPE = 21007,
  IDC_LOWER_DIAMETER = 21008,
  IDC_LOWER_PIPE = 21009,
  IDC_RATIO = 21010,
  IDC_SEAT = 21011,
  IDC_PRONG_DIAMETER = 21012,
  IDC_PRONG_COUNT = 21013,
  IDC_HEIGHT = 21014,
  IDC_CURVED = 21016,
  IDC_PRONG_SPIN = 21019,
};

using namespace rhdlg;

// The prong count's range.
constexpr int kFewestProngs = 1, kMostProngs = 8;

const DialogTemplate kTiatoultTemplate = {
    IDD_TIATOULT, L"TiatoultDialog", 184, 153, L"MS Shell Dlg", 8,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 1041,
    {
        EditText(IDC_PRONG_COUNT, 47, 111, 21, 14, ES_AUTOHSCROLL, WS_EX_LEFTSCROLLBAR),
        UpDown(IDC_PRONG_SPIN, 68, 111, 11, 14, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS),
        GroupBox(L"パイプ枠", -1, 7, 3, 170, 67),
        LText(L"上枠の直径", -1, 7, 17, 40, 8),
        EditText(IDC_UPPER_DIAMETER, 47, 14, 23, 14, ES_AUTOHSCROLL),
        LText(L"下枠の直径", -1, 7, 36, 40, 8),
        EditText(IDC_LOWER_DIAMETER, 47, 33, 23, 14, ES_AUTOHSCROLL),
        LText(L"枠の高さ", -1, 12, 55, 29, 8),
        EditText(IDC_HEIGHT, 47, 52, 23, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 71, 17, 12, 8),
        LText(L"パイプ径", -1, 87, 17, 28, 8),
        LText(L"mm", -1, 71, 36, 12, 8),
        LText(L" パイプ径", -1, 87, 36, 30, 8),
        LText(L"mm", -1, 71, 55, 12, 8),
        LText(L"比率", -1, 91, 55, 17, 8),
        EditText(IDC_UPPER_PIPE, 117, 14, 23, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 142, 17, 12, 8),
        EditText(IDC_LOWER_PIPE, 117, 33, 23, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 142, 36, 12, 8),
        EditText(IDC_RATIO, 110, 52, 23, 14, ES_AUTOHSCROLL),
        PushButton(L"比率を優先", IDC_RATIO_FIRST, 134, 52, 43, 14),
        PushButton(L"枠を作る。", IDC_FRAME, 27, 73, 50, 14),
        PushButton(L"爪を作る。", IDC_PRONGS, 109, 73, 50, 14),
        GroupBox(L"爪", -1, 7, 86, 170, 45),
        LText(L"留めシロ", -1, 16, 96, 28, 8),
        EditText(IDC_SEAT, 47, 94, 23, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 71, 96, 12, 8),
        LText(L"爪の本数", -1, 15, 114, 32, 8),
        LText(L"爪の直径", -1, 85, 96, 32, 8),
        EditText(IDC_PRONG_DIAMETER, 117, 94, 23, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 142, 96, 12, 8),
        AutoCheckBox(L"爪をカープさせる。", IDC_CURVED, 102, 113, 72, 10),
        DefPushButton(L"Close", IDOK, 73, 131, 50, 14),
    }};
RHINO_DIALOG_TEMPLATE(kTiatoultTemplate);

}  // namespace

class CCommandTiatoult : public kit::ShellCommand {
 public:
  CCommandTiatoult() : kit::ShellCommand("Tiatoult") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_DIALOG_PLUGIN_SHELL(Tiatoult, CTiatoultDialog)

class CTiatoultDialog : public kit::KeyHookedDialog {
 public:
  enum { IDD = IDD_TIATOULT };
  CTiatoultDialog() : kit::KeyHookedDialog(IDD) {}

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_UPPER_DIAMETER, upperFrameDiameter);
    DDV_MinMaxDouble(pDX, upperFrameDiameter, 0, 100);
    DDX_Text(pDX, IDC_UPPER_PIPE, upperPipeDiameter);
    DDV_MinMaxDouble(pDX, upperPipeDiameter, 0, 100);
    DDX_Text(pDX, IDC_LOWER_DIAMETER, lowerFrameDiameter);
    DDV_MinMaxDouble(pDX, lowerFrameDiameter, 0, 100);
    DDX_Text(pDX, IDC_LOWER_PIPE, lowerPipeDiameter);
    DDV_MinMaxDouble(pDX, lowerPipeDiameter, 0, 100);
    DDX_Text(pDX, IDC_RATIO, frameRatio);
    DDV_MinMaxDouble(pDX, frameRatio, 0, 100);
    DDX_Text(pDX, IDC_SEAT, seatAllowance);
    DDV_MinMaxDouble(pDX, seatAllowance, 0, 100);
    DDX_Text(pDX, IDC_PRONG_DIAMETER, prongDiameter);
    DDV_MinMaxDouble(pDX, prongDiameter, 0, 100);
    DDX_Text(pDX, IDC_PRONG_COUNT, prongCount);
    DDV_MinMaxInt(pDX, prongCount, kFewestProngs, kMostProngs);
    DDX_Control(pDX, IDC_CURVED, m_curved);
    DDX_Text(pDX, IDC_HEIGHT, frameHeight);
    DDV_MinMaxDouble(pDX, frameHeight, 0, 100);
  }

  kit::PipeFrame Frame() const {
    kit::PipeFrame f;
    f.upper_diameter = upperFrameDiameter;
    f.upper_pipe = upperPipeDiameter;
    f.lower_diameter = lowerFrameDiameter;
    f.lower_pipe = lowerPipeDiameter;
    f.height = frameHeight;
    return f;
  }

  // "枠を作る。": the ratio of the two diameters, then the two rings, which
  // replace the last frame. Without an upper diameter there is no ratio to
  // take: the ratio stays as it was and nothing is built.
  void OnFrame() {
    CRhinoDoc* doc = RhinoApp().ActiveDoc();
    if (!doc) return;
    UpdateData(TRUE);
    const bool has_ratio = upperFrameDiameter != 0.0;
    if (has_ratio) frameRatio = lowerFrameDiameter / upperFrameDiameter;
    UpdateData(FALSE);
    if (has_ratio) kit::PipeFrameBuild(*doc, m_slots, Frame());
    doc->Redraw();
  }
  // "比率を優先": the lower diameter from the ratio, then the frame.
  void OnRatioFirst() {
    CRhinoDoc* doc = RhinoApp().ActiveDoc();
    if (!doc) return;
    UpdateData(TRUE);
    lowerFrameDiameter = frameRatio * upperFrameDiameter;
    UpdateData(FALSE);
    OnFrame();
  }
  // "爪を作る。": prongs from the upper ring's outer top corner down to the
  // lower ring; curved ones end at the centre of the lower pipe. A count out
  // of its range gets the range message and builds no prong, the old ones
  // removed all the same.
  void OnProngs() {
    CRhinoDoc* doc = RhinoApp().ActiveDoc();
    if (!doc || !m_slots.colletObject.IsSet()) return;
    const bool count_refused = CountOutOfRange();
    UpdateData(TRUE);
    const kit::PipeFrame f = Frame();
    kit::HeadSize s;
    s.D = upperFrameDiameter;
    s.t = frameRatio;
    s.h = frameHeight;
    s.s = seatAllowance;
    s.d = prongDiameter;
    s.n = count_refused ? 0 : prongCount;
    s.curved = IsDlgButtonChecked(IDC_CURVED) != 0;
    kit::ProngStyle style;
    style.apex_beyond_top = true;
    style.fixed_lower_end = true;
    style.lower_end_y = f.LowerCentreY();
    style.lower_end_z = f.LowerCentreZ();
    kit::ProngSweep(*doc, m_slots, s, style, kit::HeadPlacement());
  }
  DECLARE_MESSAGE_MAP()

  // Whether the count field holds a whole number outside 1..8.
  bool CountOutOfRange() const {
    ON_wString typed;
    GetDlgItemText(IDC_PRONG_COUNT, typed);
    const std::wstring& t = typed.Str();
    wchar_t* end = nullptr;
    errno = 0;
    const long long n = std::wcstoll(t.c_str(), &end, 10);
    if (t.empty() || !end || errno == ERANGE) return false;
    while (*end && std::iswspace(*end)) end++;
    return !*end && (n < kFewestProngs || n > kMostProngs);
  }

  double upperFrameDiameter = 0;
  double upperPipeDiameter = 0;
  double lowerFrameDiameter = 0;
  double lowerPipeDiameter = 0;
  double frameRatio = 1.0;
  double seatAllowance = 0;
  double prongDiameter = 0;
  int prongCount = 4;
  CButton m_curved;
  double frameHeight = 0;
  kit::HeadSlots m_slots;
};

BEGIN_MESSAGE_MAP(CTiatoultDialog, kit::KeyHookedDialog)
ON_BN_CLICKED(IDC_FRAME, OnFrame)
ON_BN_CLICKED(IDC_PRONGS, OnProngs)
ON_BN_CLICKED(IDC_RATIO_FIRST, OnRatioFirst)
END_MESSAGE_MAP()

CRhinoCommand::result CCommandTiatoult::RunCommand(const CRhinoCommandContext& context) {
  (void)context;
  return kit::OpenSingleModelessDialog(TiatoultPlugIn().m_dialog, [] { return new CTiatoultDialog(); });
}
