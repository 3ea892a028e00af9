// Thozabax: a modeless dialog that builds a bezel (collet) in one or two
// steps and round prongs on it, at the world origin: the bezel's top in the
// plane z = 0, its axis world Z. Its keys work through the dialog key hook.
#include "kit/shell/dialog_key_hook.h"
#include "kit/stones/setting_heads.h"

namespace {

enum : int {
  IDD_THOZABAX = 20002,
  IDC_ONE_STEP = 20002,
  IDC_TWO_STEP = 20003,
  IDC_PRONGS = 20004,
  IDC_SIZE = 20005,
  IDC_HEIGHT = 20006,
  IDC_WALL = 20007,
  IDC_TAPER = 20008,
  IDC_UPPER_STEP = 20009,
  IDC_LOWER_STEP = 20010,
  IDC_SEAT = 20011,
  IDC_PRONG_DIAMETER = 20012,
  IDC_PRONG_COUNT = 20013,
  IDC_PRONG_WEIGHT = 20014,
  IDC_PRONG_SPIN = 20015,
  IDC_CURVED = 20016,
};

using namespace rhdlg;

// UpDown uses UDS_AUTOBUDDY, which takes the control before it in this list as its buddy, so it
// must stay right after the IDC_PRONG_COUNT edit. UDS_SETBUDDYINT writes the spin position into
// that edit as an integer. The Close button carries IDOK.
const DialogTemplate kThozabaxTemplate = {
    IDD_THOZABAX, L"ThozabaxDialog", 231, 169, L"MS Shell Dlg", 8,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 1041,
    {
        LText(L"石枠のサイズ", -1, 8, 26, 43, 8),
        EditText(IDC_SIZE, 50, 23, 26, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 77, 26, 12, 8),
        LText(L"肉厚", -1, 97, 26, 25, 8),
        EditText(IDC_WALL, 126, 22, 26, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 153, 27, 12, 8),
        LText(L"石枠の高さ", -1, 8, 49, 39, 8),
        EditText(IDC_HEIGHT, 50, 47, 26, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 77, 49, 12, 8),
        LText(L"テーパーファクター", -1, 91, 50, 53, 8),
        EditText(IDC_TAPER, 145, 47, 19, 14, ES_AUTOHSCROLL),
        PushButton(L"一段の石枠", IDC_ONE_STEP, 174, 35, 50, 14),
        LText(L"上の段", -1, 8, 74, 25, 8),
        EditText(IDC_UPPER_STEP, 50, 70, 26, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 77, 74, 12, 8),
        LText(L"下の段", -1, 96, 74, 25, 8),
        EditText(IDC_LOWER_STEP, 126, 70, 26, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 153, 74, 12, 8),
        PushButton(L"二段の石枠", IDC_TWO_STEP, 174, 70, 50, 14),
        GroupBox(L"爪", -1, 7, 85, 217, 60),
        LText(L"留めシロ", -1, 16, 100, 34, 8),
        EditText(IDC_SEAT, 50, 97, 26, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 77, 101, 12, 8),
        LText(L"直径", -1, 103, 100, 22, 8),
        EditText(IDC_PRONG_DIAMETER, 126, 97, 26, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 153, 101, 12, 8),
        PushButton(L"爪を作る", IDC_PRONGS, 174, 97, 50, 14),
        LText(L"爪の本数", -1, 19, 122, 25, 8),
        EditText(IDC_PRONG_COUNT, 50, 120, 26, 14, ES_AUTOHSCROLL),
        UpDown(IDC_PRONG_SPIN, 75, 120, 10, 14, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS),
        AutoCheckBox(L"爪をカーブさせる", IDC_CURVED, 92, 131, 63, 10),
        LText(L"ウェイト", -1, 161, 133, 26, 8),
        EditText(IDC_PRONG_WEIGHT, 189, 130, 26, 14, ES_AUTOHSCROLL),
        DefPushButton(L"Close", IDOK, 95, 146, 50, 14),
        GroupBox(L"石枠", -1, 7, 7, 217, 80),
    }};
RHINO_DIALOG_TEMPLATE(kThozabaxTemplate);

}  // namespace

class CCommandThozabax : public kit::ShellCommand {
 public:
  CCommandThozabax() : kit::ShellCommand("Thozabax") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_DIALOG_PLUGIN_SHELL(Thozabax, CThozabaxDialog)

class CThozabaxDialog : public kit::KeyHookedDialog {
 public:
  enum { IDD = IDD_THOZABAX };
  CThozabaxDialog() : kit::KeyHookedDialog(IDD) {}

 protected:
  // UpdateData(TRUE) runs this to copy each edit into its field, and each DDV check then holds the
  // value in its range. Size and height run from 0 to 100 mm; wall, step depths, seat and prong
  // diameter from 0 to 50; taper and prong weight from 0 to 2; and prong count from 0 to 8.
  void DoDataExchange(CDataExchange* pDX) override {
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SIZE, bezelSize);
    DDV_MinMaxDouble(pDX, bezelSize, 0, 100);
    DDX_Text(pDX, IDC_WALL, wallThickness);
    DDV_MinMaxDouble(pDX, wallThickness, 0, 50);
    DDX_Text(pDX, IDC_HEIGHT, bezelHeight);
    DDV_MinMaxDouble(pDX, bezelHeight, 0, 100);
    DDX_Text(pDX, IDC_TAPER, taperFactor);
    DDV_MinMaxDouble(pDX, taperFactor, 0, 2);
    DDX_Text(pDX, IDC_UPPER_STEP, upperStepDepth);
    DDV_MinMaxDouble(pDX, upperStepDepth, 0, 50);
    DDX_Text(pDX, IDC_LOWER_STEP, lowerStepDepth);
    DDV_MinMaxDouble(pDX, lowerStepDepth, 0, 50);
    DDX_Text(pDX, IDC_SEAT, seatAllowance);
    DDV_MinMaxDouble(pDX, seatAllowance, 0, 50);
    DDX_Text(pDX, IDC_PRONG_DIAMETER, prongDiameter);
    DDV_MinMaxDouble(pDX, prongDiameter, 0, 50);
    DDX_Text(pDX, IDC_PRONG_COUNT, prongCount);
    DDV_MinMaxUInt(pDX, prongCount, 0, 8);
    // The curved box is bound as a control, not as a value, and Size reads its checked state
    // directly.
    DDX_Control(pDX, IDC_CURVED, m_curved);
    DDX_Text(pDX, IDC_PRONG_WEIGHT, prongWeight);
    DDV_MinMaxDouble(pDX, prongWeight, 0, 2);
  }

  // Packs the fields, as last read by UpdateData, into the HeadSize the builders take. It must
  // follow UpdateData(TRUE) to see the user's edits.
  kit::HeadSize Size() const {
    kit::HeadSize s;
    s.D = bezelSize;
    s.t = taperFactor;
    s.h = bezelHeight;
    s.w = wallThickness;
    s.u = upperStepDepth;
    s.l = lowerStepDepth;
    s.s = seatAllowance;
    s.d = prongDiameter;
    s.k = prongWeight;
    s.n = (int)prongCount;
    s.curved = IsDlgButtonChecked(IDC_CURVED) != 0;
    return s;
  }

  // The bezel builds replace the last bezel but keep its references: a
  // prong build after a bezel that added nothing still runs.
  void OnOneStep() { BuildBezel(false); }
  void OnTwoStep() { BuildBezel(true); }
  // Reads the edits before the old bezel is replaced, then revolves the new one with the identity
  // transform. m_slots carries the bezel record from one click to the next.
  void BuildBezel(bool two_step) {
    CRhinoDoc* doc = RhinoApp().ActiveDoc();
    if (!doc) return;
    UpdateData(TRUE);
    kit::ReplaceCollet(*doc, m_slots, false);
    if (two_step)
      kit::BezelRevolveTwoStep(*doc, m_slots, Size(), ON_Xform::IdentityTransformation);
    else
      kit::BezelRevolveOneStep(*doc, m_slots, Size(), ON_Xform::IdentityTransformation);
    doc->Redraw();
  }
  void OnProngs() {
    CRhinoDoc* doc = RhinoApp().ActiveDoc();
    // Without a bezel object recorded in m_slots there is nothing to put prongs on, so the click
    // does nothing.
    if (!doc || !m_slots.colletObject.IsSet()) return;
    UpdateData(TRUE);
    kit::ProngSweep(*doc, m_slots, Size(), kit::ProngStyle(), kit::HeadPlacement());
  }
  DECLARE_MESSAGE_MAP()

  double bezelSize = 0;
  double wallThickness = 0;
  double bezelHeight = 0;
  double taperFactor = 1.0;
  double upperStepDepth = 0;
  double lowerStepDepth = 0;
  double seatAllowance = 0;
  double prongDiameter = 0;
  UINT prongCount = 4;
  CButton m_curved;
  double prongWeight = 1.0;
  // It lives as long as the dialog, so prongs and rebuilt bezels refer to the bezel made by an
  // earlier click.
  kit::HeadSlots m_slots;
};

// Only the three build buttons are routed here; Close is not handled in this map.
BEGIN_MESSAGE_MAP(CThozabaxDialog, kit::KeyHookedDialog)
ON_BN_CLICKED(IDC_ONE_STEP, OnOneStep)
ON_BN_CLICKED(IDC_TWO_STEP, OnTwoStep)
ON_BN_CLICKED(IDC_PRONGS, OnProngs)
END_MESSAGE_MAP()

CRhinoCommand::result CCommandThozabax::RunCommand(const CRhinoCommandContext& context) {
  (void)context;
  // The dialog is handed to the plug-in's m_dialog slot together with a factory for a new one. The
  // building happens in the dialog's button handlers, not in this command.
  return kit::OpenSingleModelessDialog(ThozabaxPlugIn().m_dialog, [] { return new CThozabaxDialog(); });
}
