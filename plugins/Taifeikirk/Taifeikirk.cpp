// Taifeikirk: a modeless dialog that sweeps the selected cross section
// round a closed slider-shaped rail into a closed ring; every release of a
// slider builds the ring anew.
#include "kit/rings/ring_maker_dialog.h"

namespace {

// The ids from IDC_UPDOWN_TOP to IDC_TICKNESS_LL run without a gap, so the single notify range in
// the message map covers all eighteen sliders; an id placed inside that span would be routed to
// the slider handler too.
enum : int {
  IDD_TAIFEIKIRK = 10002,
  IDC_RING_MAKE = 10002,
  IDC_SAVE = 10003,
  IDC_LOAD = 10004,
  IDC_STRAIGHT = 10005,
  IDC_DEFAULT = 10006,
  IDC_ROUND = 10007,
  IDC_RING_SIZE = 10008,
  IDC_COEFFICIENT = 10009,
  IDC_UPDOWN_TOP = 10010,
  IDC_UPDOWN_BOTTOM = 10011,
  IDC_UPDOWN_RU = 10012,  // right upper
  IDC_UPDOWN_LU = 10013,  // left upper
  IDC_UPDOWN_RL = 10014,  // right lower
  IDC_UPDOWN_LL = 10015,  // left lower
  IDC_WIDTH_TOP = 10016,
  IDC_WIDTH_BOTTOM = 10017,
  IDC_WIDTH_RU = 10018,
  IDC_WIDTH_LU = 10019,
  IDC_WIDTH_RL = 10020,
  IDC_WIDTH_LL = 10021,
  IDC_TICKNESS_TOP = 10022,
  IDC_TICKNESS_BOTTOM = 10023,
  IDC_TICKNESS_RU = 10024,
  IDC_TICKNESS_LU = 10025,
  IDC_TICKNESS_RL = 10026,
  IDC_TICKNESS_LL = 10027,
};

using namespace rhdlg;
// Each slider sets its ticks by where it sits: right-hand sliders tick on the left, left-hand
// sliders on the right, and the middle TOP and BOTTOM sliders on both sides.
constexpr DWORD kTicksLeft = kit::kTrackbarTicksLeft;
constexpr DWORD kTicksRight = kit::kTrackbarTicksRight;
constexpr DWORD kTicksBoth = kit::kTrackbarTicksBoth;

// There are three rows of six sliders (UP DOWN, WIDTH, TICKNESS), each ordered by x as BOTTOM 12,
// LL 42, LU 69, TOP 93, RU 126, RL 156. WS_GROUP on the first radio button makes the three
// ring-end choices one exclusive group.
const DialogTemplate kTaifeikirkTemplate = {
    IDD_TAIFEIKIRK, L"TAIFEIKIRK", 194, 270, L"MS Shell Dlg", 8,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 1041,
    {
        PushButton(L"RING MAKE", IDC_RING_MAKE, 31, 7, 50, 14),
        PushButton(L"Save", IDC_SAVE, 94, 7, 36, 14),
        PushButton(L"Load", IDC_LOAD, 140, 7, 36, 14),
        GroupBox(L"リングエンド", -1, 7, 23, 180, 21),
        AutoRadioButton(L"ストレート", IDC_STRAIGHT, 21, 31, 45, 10, WS_GROUP | WS_TABSTOP),
        AutoRadioButton(L"デフォルト", IDC_DEFAULT, 81, 31, 45, 10),
        AutoRadioButton(L"ラウンド", IDC_ROUND, 140, 31, 39, 10),
        EditText(IDC_RING_SIZE, 64, 44, 23, 14, ES_AUTOHSCROLL),
        EditText(IDC_COEFFICIENT, 143, 44, 23, 14, ES_AUTOHSCROLL),
        LText(L"リングサイズ", -1, 23, 47, 37, 8),
        LText(L"スケール係数", -1, 99, 47, 42, 8),
        Trackbar(IDC_UPDOWN_TOP, 93, 64, 22, 70, kTicksBoth),
        Trackbar(IDC_UPDOWN_BOTTOM, 12, 64, 22, 70, kTicksBoth),
        Trackbar(IDC_UPDOWN_RU, 126, 64, 22, 70, kTicksLeft),
        Trackbar(IDC_UPDOWN_LU, 69, 64, 22, 70, kTicksRight),
        Trackbar(IDC_UPDOWN_RL, 156, 64, 22, 70, kTicksLeft),
        Trackbar(IDC_UPDOWN_LL, 42, 64, 22, 70, kTicksRight),
        Trackbar(IDC_WIDTH_TOP, 93, 141, 22, 56, kTicksBoth),
        CText(L"UP DOWN", -1, 90, 58, 33, 8),
        CText(L"WIDTH", -1, 94, 135, 24, 8),
        CText(L"TICKNESS", -1, 90, 198, 33, 8),
        Trackbar(IDC_WIDTH_BOTTOM, 12, 141, 22, 56, kTicksBoth),
        Trackbar(IDC_WIDTH_RU, 126, 141, 22, 56, kTicksLeft),
        Trackbar(IDC_WIDTH_LU, 69, 141, 22, 56, kTicksRight),
        Trackbar(IDC_WIDTH_RL, 156, 141, 22, 56, kTicksLeft),
        Trackbar(IDC_WIDTH_LL, 42, 141, 22, 56, kTicksRight),
        Trackbar(IDC_TICKNESS_TOP, 93, 206, 22, 56, kTicksBoth),
        Trackbar(IDC_TICKNESS_BOTTOM, 12, 206, 22, 56, kTicksBoth),
        Trackbar(IDC_TICKNESS_RU, 126, 206, 22, 56, kTicksLeft),
        Trackbar(IDC_TICKNESS_LU, 69, 206, 22, 56, kTicksRight),
        Trackbar(IDC_TICKNESS_RL, 156, 206, 22, 56, kTicksLeft),
        Trackbar(IDC_TICKNESS_LL, 42, 206, 22, 56, kTicksRight),
    }};
// This registers the template under IDD_TAIFEIKIRK, the id the dialog class passes to its base.
RHINO_DIALOG_TEMPLATE(kTaifeikirkTemplate);

}  // namespace

class CCommandTaifeikirk : public kit::ShellCommand {
 public:
  CCommandTaifeikirk() : kit::ShellCommand("Taifeikirk") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_DIALOG_PLUGIN_SHELL(Taifeikirk, CTaifeikirkDialog)

class CTaifeikirkDialog : public kit::RingMakerDialog {
 public:
  enum { IDD = IDD_TAIFEIKIRK };
  // The IDD value selects the template above, and the closed-ring control set selects the closed
  // variant of the shared ring maker.
  CTaifeikirkDialog() : kit::RingMakerDialog(IDD, kit::ClosedRingMakerControls()) {}

  DECLARE_MESSAGE_MAP()
};

// Only the three buttons and slider releases are routed here. The radio buttons and edit boxes
// have no entries in this map, and a slider rebuilds on NM_RELEASEDCAPTURE rather than on each
// drag step.
BEGIN_MESSAGE_MAP(CTaifeikirkDialog, kit::RingMakerDialog)
ON_BN_CLICKED(IDC_RING_MAKE, OnRingMake)
ON_BN_CLICKED(IDC_SAVE, OnSave)
ON_BN_CLICKED(IDC_LOAD, OnLoad)
ON_NOTIFY_RANGE(NM_RELEASEDCAPTURE, IDC_UPDOWN_TOP, IDC_TICKNESS_LL, OnTrackbarReleased)
END_MESSAGE_MAP()

CRhinoCommand::result CCommandTaifeikirk::RunCommand(const CRhinoCommandContext& context) {
  (void)context;
  // The command ignores its context and hands the plug-in's m_dialog slot and a factory to the
  // helper; the factory creates the dialog with new, so whatever it returns belongs to the helper.
  return kit::OpenSingleModelessDialog(TaifeikirkPlugIn().m_dialog, [] { return new CTaifeikirkDialog(); });
}
