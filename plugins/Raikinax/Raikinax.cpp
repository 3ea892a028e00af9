// Raikinax: a modeless dialog that sweeps the selected cross section (or
// two) along a slider-shaped rail into an open ring whose arm ends stop
// short of the top; every release of a slider builds the ring anew.
#include "kit/rings/ring_maker_dialog.h"

namespace {

// The slider notifications in the message map are bound by ID ranges, so the order of these
// numbers matters: UP DOWN R1 to B are 9010 to 9018, WIDTH R1 to B are 9023 to 9029, and TICKNESS
// R1 up to ROTATION_L are 9034 to 9042. A new ID placed inside one of these runs would send its
// release notifications to OnTrackbarReleased.
enum : int {
  IDD_RAIKINAX = 9002,
  IDC_RING_MAKE = 9002,
  IDC_SAVE = 9003,
  IDC_LOAD = 9004,
  IDC_STRAIGHT = 9005,
  IDC_DEFAULT = 9006,
  IDC_ROUND = 9007,
  IDC_RING_SIZE = 9008,
  IDC_COEFFICIENT = 9009,
  IDC_UPDOWN_R1 = 9010,   // right arm end
  IDC_UPDOWN_R2 = 9011,   // right, second
  IDC_UPDOWN_L1 = 9012,   // left arm end
  IDC_UPDOWN_L2 = 9013,   // left, second
  IDC_UPDOWN_RU = 9014,   // right upper
  IDC_UPDOWN_LU = 9015,   // left upper
  IDC_UPDOWN_RL = 9016,   // right lower
  IDC_UPDOWN_LL = 9017,   // left lower
  IDC_UPDOWN_B = 9018,    // bottom
  // The four UP DOWN copy buttons take 9019 to 9022, just past the last UP DOWN slider, so they
  // stay outside that slider range.
  IDC_UPDOWN_R2L180 = 9019,
  IDC_UPDOWN_R2L = 9020,
  IDC_UPDOWN_L2R = 9021,
  IDC_UPDOWN_L2R180 = 9022,
  IDC_WIDTH_R1 = 9023,
  IDC_WIDTH_L1 = 9024,
  IDC_WIDTH_RU = 9025,
  IDC_WIDTH_LU = 9026,
  IDC_WIDTH_RL = 9027,
  IDC_WIDTH_LL = 9028,
  IDC_WIDTH_B = 9029,
  // The WIDTH copy buttons follow the WIDTH slider run, and the TICKNESS copy buttons come just
  // before the TICKNESS sliders. Both pairs stay outside the notify ranges.
  IDC_WIDTH_R2L = 9030,
  IDC_WIDTH_L2R = 9031,
  IDC_TICKNESS_R2L = 9032,
  IDC_TICKNESS_L2R = 9033,
  IDC_TICKNESS_R1 = 9034,
  IDC_TICKNESS_L1 = 9035,
  IDC_TICKNESS_RU = 9036,
  IDC_TICKNESS_LU = 9037,
  IDC_TICKNESS_RL = 9038,
  IDC_TICKNESS_LL = 9039,
  IDC_TICKNESS_B = 9040,
  IDC_ROTATION_R = 9041,
  IDC_ROTATION_L = 9042,
};

using namespace rhdlg;
// Sliders of the right-hand group take kTicksLeft, those of the left-hand group take kTicksRight,
// and each bottom slider B takes kTicksBoth.
constexpr DWORD kTicksLeft = kit::kTrackbarTicksLeft;
constexpr DWORD kTicksRight = kit::kTrackbarTicksRight;
constexpr DWORD kTicksBoth = kit::kTrackbarTicksBoth;

// The layout is in dialog units, with one row per slider group: UP DOWN at y 67, WIDTH at y 143,
// TICKNESS at y 203 and ROTATION at y 261. Every right/left pair is mirrored about x 126.5; for
// example R1 at 129 and L1 at 105, both 19 wide, give (105 + 129 + 19) / 2 = 126.5, and RL 203
// with LL 33 gives the same. B sits apart at x 4.
const DialogTemplate kRaikinaxTemplate = {
    IDD_RAIKINAX, L"RAIKINAX", 230, 316, L"MS Shell Dlg", 8,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 1041,
    {
        PushButton(L"RING MAKE", IDC_RING_MAKE, 62, 7, 43, 14),
        PushButton(L"Save", IDC_SAVE, 113, 7, 43, 14),
        PushButton(L"Load", IDC_LOAD, 167, 7, 43, 14),
        GroupBox(L"リングエンド", -1, 7, 16, 215, 23),
        AutoRadioButton(L"ストレート", IDC_STRAIGHT, 39, 26, 45, 10, WS_GROUP | WS_TABSTOP),
        AutoRadioButton(L"デフォルト", IDC_DEFAULT, 108, 26, 45, 10),
        AutoRadioButton(L"ラウンド", IDC_ROUND, 182, 26, 39, 10),
        EditText(IDC_RING_SIZE, 79, 39, 23, 14, ES_AUTOHSCROLL),
        EditText(IDC_COEFFICIENT, 175, 39, 23, 14, ES_AUTOHSCROLL),
        LText(L"リングサイズ", -1, 33, 42, 37, 8),
        LText(L"スケール係数", -1, 125, 42, 42, 8),
        Trackbar(IDC_UPDOWN_R1, 129, 67, 19, 69, kTicksLeft),
        Trackbar(IDC_UPDOWN_R2, 153, 67, 19, 69, kTicksLeft),
        Trackbar(IDC_UPDOWN_L1, 105, 67, 19, 69, kTicksRight),
        Trackbar(IDC_UPDOWN_L2, 81, 67, 19, 69, kTicksRight),
        Trackbar(IDC_UPDOWN_RU, 177, 67, 19, 69, kTicksLeft),
        Trackbar(IDC_UPDOWN_LU, 57, 67, 19, 69, kTicksRight),
        Trackbar(IDC_UPDOWN_RL, 203, 67, 19, 69, kTicksLeft),
        Trackbar(IDC_UPDOWN_LL, 33, 67, 19, 69, kTicksRight),
        Trackbar(IDC_UPDOWN_B, 4, 67, 21, 69, kTicksBoth),
        PushButton(L"R→L180", IDC_UPDOWN_R2L180, 35, 53, 36, 14),
        PushButton(L"R→L", IDC_UPDOWN_R2L, 77, 53, 23, 14),
        PushButton(L"L→R", IDC_UPDOWN_L2R, 145, 53, 23, 14),
        PushButton(L"L→R180", IDC_UPDOWN_L2R180, 177, 53, 36, 14),
        Trackbar(IDC_WIDTH_R1, 129, 143, 19, 53, kTicksLeft),
        Trackbar(IDC_WIDTH_L1, 105, 143, 19, 53, kTicksRight),
        Trackbar(IDC_WIDTH_RU, 177, 143, 19, 53, kTicksLeft),
        Trackbar(IDC_WIDTH_LU, 57, 143, 19, 53, kTicksRight),
        Trackbar(IDC_WIDTH_RL, 203, 143, 19, 53, kTicksLeft),
        Trackbar(IDC_WIDTH_LL, 33, 143, 19, 53, kTicksRight),
        Trackbar(IDC_WIDTH_B, 4, 143, 21, 53, kTicksBoth),
        PushButton(L"R→L", IDC_WIDTH_R2L, 78, 169, 23, 14),
        PushButton(L"L→R", IDC_WIDTH_L2R, 152, 169, 23, 14),
        PushButton(L"R→L", IDC_TICKNESS_R2L, 78, 226, 23, 14),
        PushButton(L"L→R", IDC_TICKNESS_L2R, 152, 226, 23, 14),
        Trackbar(IDC_TICKNESS_R1, 129, 203, 19, 53, kTicksLeft),
        Trackbar(IDC_TICKNESS_L1, 105, 203, 19, 53, kTicksRight),
        Trackbar(IDC_TICKNESS_RU, 177, 203, 19, 53, kTicksLeft),
        Trackbar(IDC_TICKNESS_LU, 57, 203, 19, 53, kTicksRight),
        Trackbar(IDC_TICKNESS_RL, 203, 203, 19, 53, kTicksLeft),
        Trackbar(IDC_TICKNESS_LL, 33, 203, 19, 53, kTicksRight),
        Trackbar(IDC_TICKNESS_B, 4, 203, 21, 53, kTicksBoth),
        Trackbar(IDC_ROTATION_R, 153, 261, 19, 53, kTicksLeft),
        Trackbar(IDC_ROTATION_L, 81, 261, 19, 53, kTicksRight),
        CText(L"UP DOWN", -1, 108, 57, 33, 8),
        CText(L"WIDTH", -1, 108, 135, 33, 8),
        CText(L"TICKNESS", -1, 108, 195, 33, 8),
        CText(L"ROTATION", -1, 108, 257, 36, 8),
    }};
RHINO_DIALOG_TEMPLATE(kRaikinaxTemplate);

}  // namespace

class CCommandRaikinax : public kit::ShellCommand {
 public:
  CCommandRaikinax() : kit::ShellCommand("Raikinax") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

// The shell also supplies the plug-in object behind RaikinaxPlugIn(), whose m_dialog slot
// RunCommand fills.
KIT_DIALOG_PLUGIN_SHELL(Raikinax, CRaikinaxDialog)

class CRaikinaxDialog : public kit::RingMakerDialog {
 public:
  enum { IDD = IDD_RAIKINAX };
  // Making the ring, Save, Load and slider release are all handled by the base class through
  // OpenRingMakerControls(); this class only adds the copy buttons.
  CRaikinaxDialog() : kit::RingMakerDialog(IDD, kit::OpenRingMakerControls()) {}

 protected:
  // Copy buttons: the right side's UP DOWN positions to the left (mirrored
  // for "R→L180") and back, and the WIDTH and TICKNESS rows.
  void OnUpDownRightToLeft180() {
    // Each pair is {destination, source}, and the bool chooses the mirrored copy. UP DOWN copies
    // four positions, and B is never copied because it has no opposite.
    CopySliders({{IDC_UPDOWN_L1, IDC_UPDOWN_R1}, {IDC_UPDOWN_L2, IDC_UPDOWN_R2}, {IDC_UPDOWN_LU, IDC_UPDOWN_RU},
                 {IDC_UPDOWN_LL, IDC_UPDOWN_RL}},
                true);
  }
  // Same four pairs as the mirrored version, copied straight.
  void OnUpDownRightToLeft() {
    CopySliders({{IDC_UPDOWN_L1, IDC_UPDOWN_R1}, {IDC_UPDOWN_L2, IDC_UPDOWN_R2}, {IDC_UPDOWN_LU, IDC_UPDOWN_RU},
                 {IDC_UPDOWN_LL, IDC_UPDOWN_RL}},
                false);
  }
  // The pairs turn round here: right-side sliders receive the left-side positions.
  void OnUpDownLeftToRight() {
    CopySliders({{IDC_UPDOWN_R1, IDC_UPDOWN_L1}, {IDC_UPDOWN_R2, IDC_UPDOWN_L2}, {IDC_UPDOWN_RU, IDC_UPDOWN_LU},
                 {IDC_UPDOWN_RL, IDC_UPDOWN_LL}},
                false);
  }
  void OnUpDownLeftToRight180() {
    CopySliders({{IDC_UPDOWN_R1, IDC_UPDOWN_L1}, {IDC_UPDOWN_R2, IDC_UPDOWN_L2}, {IDC_UPDOWN_RU, IDC_UPDOWN_LU},
                 {IDC_UPDOWN_RL, IDC_UPDOWN_LL}},
                true);
  }
  // WIDTH copies only three pairs, because that row has no second (R2/L2) slider.
  void OnWidthRightToLeft() {
    CopySliders({{IDC_WIDTH_L1, IDC_WIDTH_R1}, {IDC_WIDTH_LU, IDC_WIDTH_RU}, {IDC_WIDTH_LL, IDC_WIDTH_RL}}, false);
  }
  void OnWidthLeftToRight() {
    CopySliders({{IDC_WIDTH_R1, IDC_WIDTH_L1}, {IDC_WIDTH_RU, IDC_WIDTH_LU}, {IDC_WIDTH_RL, IDC_WIDTH_LL}}, false);
  }
  // TICKNESS has the same three-pair layout as WIDTH.
  void OnTicknessRightToLeft() {
    CopySliders({{IDC_TICKNESS_L1, IDC_TICKNESS_R1}, {IDC_TICKNESS_LU, IDC_TICKNESS_RU},
                 {IDC_TICKNESS_LL, IDC_TICKNESS_RL}},
                false);
  }
  void OnTicknessLeftToRight() {
    CopySliders({{IDC_TICKNESS_R1, IDC_TICKNESS_L1}, {IDC_TICKNESS_RU, IDC_TICKNESS_LU},
                 {IDC_TICKNESS_RL, IDC_TICKNESS_LL}},
                false);
  }
  DECLARE_MESSAGE_MAP()
};

// NM_RELEASEDCAPTURE comes when the user lets go of a slider thumb, so dragging does not rebuild
// the ring; only the release does. The third range also takes in both ROTATION sliders.
BEGIN_MESSAGE_MAP(CRaikinaxDialog, kit::RingMakerDialog)
ON_BN_CLICKED(IDC_RING_MAKE, OnRingMake)
ON_BN_CLICKED(IDC_SAVE, OnSave)
ON_BN_CLICKED(IDC_LOAD, OnLoad)
ON_BN_CLICKED(IDC_UPDOWN_R2L180, OnUpDownRightToLeft180)
ON_BN_CLICKED(IDC_UPDOWN_R2L, OnUpDownRightToLeft)
ON_BN_CLICKED(IDC_UPDOWN_L2R, OnUpDownLeftToRight)
ON_BN_CLICKED(IDC_UPDOWN_L2R180, OnUpDownLeftToRight180)
ON_BN_CLICKED(IDC_WIDTH_R2L, OnWidthRightToLeft)
ON_BN_CLICKED(IDC_WIDTH_L2R, OnWidthLeftToRight)
ON_BN_CLICKED(IDC_TICKNESS_R2L, OnTicknessRightToLeft)
ON_BN_CLICKED(IDC_TICKNESS_L2R, OnTicknessLeftToRight)
ON_NOTIFY_RANGE(NM_RELEASEDCAPTURE, IDC_UPDOWN_R1, IDC_UPDOWN_B, OnTrackbarReleased)
ON_NOTIFY_RANGE(NM_RELEASEDCAPTURE, IDC_WIDTH_R1, IDC_WIDTH_B, OnTrackbarReleased)
ON_NOTIFY_RANGE(NM_RELEASEDCAPTURE, IDC_TICKNESS_R1, IDC_ROTATION_L, OnTrackbarReleased)
END_MESSAGE_MAP()

CRhinoCommand::result CCommandRaikinax::RunCommand(const CRhinoCommandContext& context) {
  (void)context;
  // The context is not used. The dialog is built by the lambda and kept in the plug-in's m_dialog,
  // which outlives this call.
  return kit::OpenSingleModelessDialog(RaikinaxPlugIn().m_dialog, [] { return new CRaikinaxDialog(); });
}
