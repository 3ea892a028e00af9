// Litoudrex: a modeless dialog that builds the head of a centre round
// diamond on the ring the ring makers published: a collet in one or two
// steps, the brilliant and round prongs, placed on the ring by its size, its
// arm offsets and three sliders. The collet boolean cuts the finger hole out
// of the collet and prongs and closes the dialog; the ring boolean (a button
// the template keeps hidden) cuts the head's seat out of the ring and sets
// the ring flag.
#include "kit/stones/carats.h"
#include "kit/shell/dialog_shell.h"
#include "kit/shell/public_files.h"
#include "kit/rings/ring_size.h"
#include "kit/stones/setting_heads.h"
#include "kit/stones/stone_models.h"

#include <memory>
#include <vector>

namespace {

enum : int {
  IDD_LITOUDREX = 11002,
  IDC_CARATS = 11002,
  IDC_DEPTH = 11003,
  IDC_WALL = 11004,
  IDC_TAPER = 11005,
  IDC_UPPER_STEP = 11006,
  IDC_LOWER_STEP = 11007,
  IDC_SEAT = 11008,
  IDC_PRONG_WEIGHT = 11009,
  IDC_PRONG_COUNT = 11010,
  IDC_PRONG_THICKNESS = 11011,
  IDC_UP_DOWN = 11012,
  IDC_TURN_Y = 11013,
  IDC_PRONG_TURN = 11014,
  IDC_ONE_STEP = 11015,
  IDC_TWO_STEP = 11016,
  IDC_RIGHT_ARM = 11017,
  IDC_CENTRE = 11018,
  IDC_LEFT_ARM = 11019,
  IDC_CURVED = 11020,
  IDC_RING_SIZE = 11021,
  IDC_ARM_INFO = 11022,
  IDC_COLLET = 11023,
  IDC_PRONGS = 11024,
  IDC_RING_BOOLEAN = 11025,
  IDC_COLLET_BOOLEAN = 11026,
  IDC_FROM_DIAMETER = 11027,
  IDC_FROM_CARATS = 11028,
  IDC_DIAMOND = 11029,
  IDC_PRONG_SPIN = 11030,
  IDC_DIAMETER = 11031,
};

using namespace rhdlg;
constexpr DWORD kTicksRight = TBS_VERT | TBS_RIGHT | TBS_AUTOTICKS;
constexpr DWORD kTicksLeft = TBS_VERT | TBS_LEFT | TBS_AUTOTICKS;
constexpr DWORD kTicksTop = TBS_HORZ | TBS_TOP | TBS_AUTOTICKS;

const DialogTemplate kLitoudrexTemplate = {
    IDD_LITOUDREX, L"CenterRoundDiamond", 184, 268, L"MS Shell Dlg", 8,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 1041,
    {
        LText(L"リングサイズ", -1, 15, 25, 37, 8),
        EditText(IDC_RING_SIZE, 55, 23, 19, 14, ES_AUTOHSCROLL),
        PushButton(L"アームの情報を取得", IDC_ARM_INFO, 91, 24, 78, 14),
        GroupBox(L"石枠", -1, 7, 37, 169, 87),
        AutoRadioButton(L"右腕先端", IDC_RIGHT_ARM, 117, 13, 48, 10),
        AutoRadioButton(L"中心", IDC_CENTRE, 76, 13, 32, 10),
        AutoRadioButton(L"左腕先端", IDC_LEFT_ARM, 10, 13, 48, 10),
        LText(L"ダイヤサイズ", -1, 9, 53, 39, 8),
        EditText(IDC_DIAMETER, 47, 41, 24, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 73, 43, 14, 8),
        PushButton(L"直径で計算", IDC_FROM_DIAMETER, 87, 40, 43, 14),
        LText(L"肉厚", -1, 145, 46, 17, 8),
        EditText(IDC_CARATS, 47, 57, 24, 14, ES_AUTOHSCROLL),
        LText(L"ct", -1, 73, 59, 14, 8),
        PushButton(L"カラットで計算", IDC_FROM_CARATS, 87, 57, 51, 14),
        EditText(IDC_WALL, 142, 57, 17, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 162, 58, 14, 8),
        LText(L"奥行", -1, 15, 77, 25, 8),
        EditText(IDC_DEPTH, 43, 74, 24, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 73, 76, 14, 8),
        LText(L"テーパーファクター", -1, 90, 78, 59, 8),
        EditText(IDC_TAPER, 152, 75, 17, 14, ES_AUTOHSCROLL),
        LText(L"上段の奥行", -1, 7, 91, 43, 8),
        EditText(IDC_UPPER_STEP, 50, 89, 23, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 75, 91, 14, 8),
        AutoCheckBox(L"ダイヤモンドをセット", IDC_DIAMOND, 102, 91, 75, 10),
        LText(L"下段の奥行", -1, 7, 106, 43, 8),
        EditText(IDC_LOWER_STEP, 50, 105, 23, 14, ES_AUTOHSCROLL),
        LText(L"mm", -1, 75, 108, 14, 8),
        AutoRadioButton(L"一段腰", IDC_ONE_STEP, 90, 101, 40, 10),
        AutoRadioButton(L"二段腰", IDC_TWO_STEP, 90, 110, 40, 10),
        PushButton(L"石枠作成", IDC_COLLET, 126, 107, 50, 14),
        LText(L"留め代", -1, 18, 138, 25, 8),
        EditText(IDC_SEAT, 47, 135, 22, 14, ES_AUTOHSCROLL),
        LText(L"爪の太さ", -1, 84, 137, 28, 8),
        EditText(IDC_PRONG_THICKNESS, 116, 135, 22, 14, ES_AUTOHSCROLL),
        AutoCheckBox(L"爪の下側を巻き込む", IDC_CURVED, 79, 149, 81, 10),
        LText(L"爪の本数", -1, 14, 164, 32, 8),
        EditText(IDC_PRONG_COUNT, 49, 161, 28, 14, ES_AUTOHSCROLL),
        UpDown(IDC_PRONG_SPIN, 76, 162, 11, 14, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS),
        LText(L"ウェイト", -1, 88, 164, 25, 8),
        EditText(IDC_PRONG_WEIGHT, 115, 161, 22, 14, ES_AUTOHSCROLL),
        PushButton(L"爪の作成", IDC_PRONGS, 138, 161, 38, 14),
        LText(L"UP DOWN", -1, 14, 182, 37, 8),
        Trackbar(IDC_UP_DOWN, 19, 190, 25, 64, kTicksRight),
        GroupBox(L"爪", -1, 7, 123, 170, 58),
        LText(L"石枠角度", -1, 130, 183, 34, 8),
        Trackbar(IDC_PRONG_TURN, 133, 190, 25, 64, kTicksLeft),
        PushButton(L"石枠をブール", IDC_COLLET_BOOLEAN, 60, 184, 50, 14),
        PushButton(L"リングをブール", IDC_RING_BOOLEAN, 60, 200, 50, 14).Without(WS_VISIBLE),
        LText(L"水平回転角度", -1, 61, 215, 52, 8),
        Trackbar(IDC_TURN_Y, 40, 242, 87, 19, kTicksTop),
        LText(L"アーム情報", -1, 11, 3, 36, 8),
    }};
RHINO_DIALOG_TEMPLATE(kLitoudrexTemplate);

// Set by every press of the prong button; the slider rebuild then rebuilds
// the prongs too.
int prongsBuilt = 0;

}  // namespace

class CCommandLitoudrex : public kit::ShellCommand {
 public:
  CCommandLitoudrex() : kit::ShellCommand("Litoudrex") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

class CLitoudrexDialog;
// The plug-in opens its dialog itself (or focuses the open one).
KIT_SHELL_OBJECTS_(Litoudrex, kit::DialogShellPlugIn, CLitoudrexDialog* m_dialog = nullptr; bool OpenDialog();)
KIT_PLUGIN_EXPORTS_16(Litoudrex)

class CLitoudrexDialog : public kit::ModelessDialog {
 public:
  enum { IDD = IDD_LITOUDREX };
  CLitoudrexDialog() : kit::ModelessDialog(IDD) { prongsBuilt = 0; }
  ~CLitoudrexDialog() override {
    if (ringFlagKey) RegCloseKey(ringFlagKey);
  }

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CARATS, caratWeight);
    DDV_MinMaxDouble(pDX, caratWeight, 0, 100);
    DDX_Text(pDX, IDC_WALL, wallThickness);
    DDV_MinMaxDouble(pDX, wallThickness, 0, 100);
    DDX_Text(pDX, IDC_DEPTH, bezelDepth);
    DDV_MinMaxDouble(pDX, bezelDepth, 0, 100);
    DDX_Text(pDX, IDC_TAPER, taperFactor);
    DDV_MinMaxDouble(pDX, taperFactor, 0, 2);
    DDX_Text(pDX, IDC_UPPER_STEP, upperStepDepth);
    DDV_MinMaxDouble(pDX, upperStepDepth, 0, 50);
    DDX_Text(pDX, IDC_LOWER_STEP, lowerStepDepth);
    DDV_MinMaxDouble(pDX, lowerStepDepth, 0, 50);
    DDX_Text(pDX, IDC_SEAT, seatAllowance);
    DDV_MinMaxDouble(pDX, seatAllowance, 0, 100);
    DDX_Text(pDX, IDC_PRONG_THICKNESS, prongThickness);
    DDV_MinMaxDouble(pDX, prongThickness, 0, 100);
    DDX_Text(pDX, IDC_PRONG_COUNT, prongCount);
    DDV_MinMaxUInt(pDX, prongCount, 0, 8);
    DDX_Control(pDX, IDC_CURVED, m_curved);
    DDX_Text(pDX, IDC_PRONG_WEIGHT, prongWeight);
    DDV_MinMaxDouble(pDX, prongWeight, 0, 2);
    DDX_Control(pDX, IDC_DIAMOND, m_diamond);
    DDX_Control(pDX, IDC_UP_DOWN, m_up_down);
    DDX_Control(pDX, IDC_TURN_Y, m_turn_y);
    DDX_Control(pDX, IDC_PRONG_TURN, m_prong_turn);
    DDX_Text(pDX, IDC_RING_SIZE, ringSize);
    DDV_MinMaxDouble(pDX, ringSize, kit::kRingInfoSizeLow, kit::kRingInfoSizeHigh);
    DDX_Text(pDX, IDC_DIAMETER, stoneDiameter);
    DDV_MinMaxDouble(pDX, stoneDiameter, 0, 1000);
  }

  BOOL OnInitDialog() override {
    CDialogEx::OnInitDialog();
    for (CSliderCtrl* t : {&m_up_down, &m_turn_y, &m_prong_turn}) {
      t->SetRange(-10, 10, FALSE);
      t->SetTicFreq(2);
      t->SetPageSize(1);
      t->SetLineSize(1);
      t->SetPos(0);
    }
    CheckRadioButton(IDC_ONE_STEP, IDC_TWO_STEP, IDC_ONE_STEP);
    CheckRadioButton(IDC_RIGHT_ARM, IDC_LEFT_ARM, IDC_RIGHT_ARM);
    return TRUE;
  }

  // Where the head goes, from the ring and the sliders as they stand now.
  kit::HeadPlacement Placement() const {
    return kit::RingHeadPlacement(ringSize, bezelDepth, armOffset, m_up_down.GetPos(), m_turn_y.GetPos(),
                                  m_prong_turn.GetPos());
  }
  kit::HeadSize Size(double diameter) const {
    kit::HeadSize s;
    s.D = diameter;
    s.t = taperFactor;
    s.h = bezelDepth;
    s.w = wallThickness;
    s.u = upperStepDepth;
    s.l = lowerStepDepth;
    s.s = seatAllowance;
    s.d = prongThickness;
    s.k = prongWeight;
    s.n = (int)prongCount;
    s.curved = IsDlgButtonChecked(IDC_CURVED) != 0;
    return s;
  }

  // "石枠作成": the collet in one or two steps on the stone's diameter,
  // then the stone when "ダイヤモンドをセット" is checked (each replacing the
  // last of its kind).
  void OnCollet() {
    CRhinoDoc* doc = RhinoApp().ActiveDoc();
    if (!doc) return;
    UpdateData(TRUE);
    kit::ReplaceCollet(*doc, m_slots, true);
    workDiameter = stoneDiameter;
    caratWeight = kit::CaratFromDiameter(stoneDiameter);
    UpdateData(FALSE);
    const kit::HeadPlacement place = Placement();
    if (IsDlgButtonChecked(IDC_ONE_STEP))
      kit::BezelRevolveOneStep(*doc, m_slots, Size(stoneDiameter), place.head);
    else if (IsDlgButtonChecked(IDC_TWO_STEP))
      kit::BezelRevolveTwoStep(*doc, m_slots, Size(stoneDiameter), place.head);

    if (CRhinoObject* old = m_slots.diamondObject.Live()) doc->DeleteObject(old, true, false);
    m_slots.diamondObject.Forget();
    if (IsDlgButtonChecked(IDC_DIAMOND)) {
      workDiameter = kit::DiameterFromCarat(caratWeight);
      std::unique_ptr<ON_Brep> stone(kit::RoundBrilliantModel(doc->AbsoluteTolerance()));
      if (stone && stone->IsValid() && workDiameter > 0 &&
          stone->Transform(place.head * ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), workDiameter))) {
        // The stone goes on layer 0 whatever the current layer.
        CRhinoObjectAttributes attributes;
        attributes.m_layer_index = 0;
        m_slots.diamondObject.Set(doc->AddBrepObject(*stone, &attributes));
      }
    }
    doc->Redraw();
  }

  // "爪の作成": prongs on the collet this dialog built.
  void OnProngs() {
    CRhinoDoc* doc = RhinoApp().ActiveDoc();
    if (!doc) return;
    UpdateData(TRUE);
    prongsBuilt = 1;
    if (!m_slots.colletObject.IsSet()) return;
    workDiameter = kit::DiameterFromCarat(caratWeight);
    kit::ProngSweep(*doc, m_slots, Size(workDiameter), kit::ProngStyle(), Placement());
  }

  // A slider let go: the collet (and stone) again, and the prongs once
  // they have been built.
  void OnSliderReleased(UINT id, NMHDR* nmhdr, LRESULT* result) {
    (void)id, (void)nmhdr;
    *result = 0;
    OnCollet();
    if (prongsBuilt == 1) OnProngs();
  }

  // The published ring: its size, and the arm offset of the checked arm
  // end (or the middle of the two). Without the file: size 12, offset 0.
  void ReadRingInformation() {
    kit::RingInfo info;
    if (!kit::ReadRingInfo(&info)) {
      UpdateData(TRUE);
      ringSize = 12.0;
      armOffset = 0.0;
      return;
    }
    ringSize = info.size;
    if (IsDlgButtonChecked(IDC_RIGHT_ARM)) armOffset = info.right_offset;
    if (IsDlgButtonChecked(IDC_LEFT_ARM)) armOffset = info.left_offset;
    if (IsDlgButtonChecked(IDC_CENTRE)) armOffset = (info.right_offset + info.left_offset) / 2;
  }
  void OnArmInfo() {
    ReadRingInformation();
    UpdateData(FALSE);
  }

  void OnFromDiameter() {
    UpdateData(TRUE);
    caratWeight = kit::CaratFromDiameter(stoneDiameter);
    UpdateData(FALSE);
  }
  void OnFromCarats() {
    UpdateData(TRUE);
    stoneDiameter = kit::DiameterFromCarat(caratWeight);
    UpdateData(FALSE);
  }

  // "石枠をブール": the finger hole out of the collet (the lower step after
  // a two-step build) and the prongs; the stone stays whole. The dialog
  // closes whatever the boolean gave.
  void OnColletBoolean() {
    CRhinoDoc* doc = RhinoApp().ActiveDoc();
    if (!doc) return;
    UpdateData(TRUE);
    if (ringInfoRead == 0) {
      ReadRingInformation();
      UpdateData(FALSE);
    }
    std::vector<HeadSlot*> cut;
    bool keep_upper = false;
    if (m_slots.lowerStepObject.IsSet()) {
      keep_upper = true;
      if (m_slots.lowerStepObject.Live()) cut.push_back(&m_slots.lowerStepObject);
    } else if (m_slots.colletObject.Live()) {
      cut.push_back(&m_slots.colletObject);
    }
    for (HeadSlot& p : m_slots.prongObjects)
      if (p.Live()) cut.push_back(&p);
    ON_SimpleArray<const ON_Brep*> first, second;
    for (HeadSlot* s : cut)
      if (const ON_Brep* b = ON_Brep::Cast(s->Live()->Geometry())) first.Append(b);
    std::unique_ptr<ON_Brep> cutter(
        kit::RingSizeCylinder(ringSize, 0.0, kit::RingCylinderEnds::capped, doc->AbsoluteTolerance()));
    ON_SimpleArray<ON_Brep*> pieces;
    if (cutter && first.Count() > 0) {
      second.Append(cutter.get());
      bool performed = false;
      RhinoBooleanDifference(first, second, doc->AbsoluteTolerance(), &performed, pieces, true);
    }
    if (pieces.Count() > 0) {
      if (!keep_upper) DeleteAndForget(*doc, m_slots.colletObject);
      if (m_slots.stepMode == 2) DeleteAndForget(*doc, m_slots.lowerStepObject);
      for (HeadSlot& p : m_slots.prongObjects) DeleteAndForget(*doc, p);
      for (int i = 0; i < pieces.Count(); i++) doc->AddBrepObject(*pieces[i]);
    }
    for (int i = 0; i < pieces.Count(); i++) delete pieces[i];
    doc->Redraw();
    OnCancel();
  }

  // "リングをブール": the head's seat out of the ring (the last unlocked,
  // visible solid), then the ring flag, so that the ring makers leave this
  // ring alone. Without a ring or a result nothing changes and the flag is
  // not written.
  void OnRingBoolean() {
    CRhinoDoc* doc = RhinoApp().ActiveDoc();
    if (!doc) return;
    workDiameter = kit::DiameterFromCarat(caratWeight);
    std::unique_ptr<ON_Brep> cutter(
        kit::HeadCutter(workDiameter, taperFactor, bezelDepth, doc->AbsoluteTolerance()));
    const CRhinoObject* ring = kit::LastRingSolid(*doc);
    if (!cutter || !ring || !cutter->Transform(Placement().head)) return;
    ON_SimpleArray<const ON_Brep*> first, second;
    first.Append(ON_Brep::Cast(ring->Geometry()));
    second.Append(cutter.get());
    ON_SimpleArray<ON_Brep*> pieces;
    bool performed = false;
    if (!RhinoBooleanDifference(first, second, doc->AbsoluteTolerance(), &performed, pieces, true)) return;
    doc->DeleteObject(ring, true, false);
    doc->AddBrepObject(*pieces[0]);
    for (int i = 0; i < pieces.Count(); i++) delete pieces[i];
    doc->Redraw();
    if (ringFlagKey) RegCloseKey(ringFlagKey);
    ringFlagKey = nullptr;
    kit::SetRingFlag(&ringFlagKey, &ringFlagDisposition);
  }

  DECLARE_MESSAGE_MAP()

 private:
  using HeadSlot = kit::HeadSlot;
  static void DeleteAndForget(CRhinoDoc& doc, HeadSlot& slot) {
    if (CRhinoObject* o = slot.Live()) {
      doc.DeleteObject(o, true, false);
      slot.Forget();
    }
  }

  kit::HeadSlots m_slots;
  HKEY ringFlagKey = nullptr;
  DWORD ringFlagDisposition = 0;
  double workDiameter = 0;
  double caratWeight = 0.3;
  double wallThickness = 0.6;
  double bezelDepth = 3.0;
  double taperFactor = 1.0;
  double upperStepDepth = 1.5;
  double lowerStepDepth = 1.0;
  double seatAllowance = 1.0;
  double prongThickness = 0.8;
  double armOffset = 0;
  // Nothing ever sets it: the collet boolean always reads the ring first.
  int ringInfoRead = 0;
  UINT prongCount = 4;
  CButton m_curved;
  double prongWeight = 0.5;
  CButton m_diamond;
  CSliderCtrl m_up_down, m_turn_y, m_prong_turn;
  double ringSize = 12.0;
  double stoneDiameter = kit::DiameterFromCarat(0.3);
};

BEGIN_MESSAGE_MAP(CLitoudrexDialog, kit::ModelessDialog)
ON_BN_CLICKED(IDC_COLLET, OnCollet)
ON_BN_CLICKED(IDC_PRONGS, OnProngs)
ON_BN_CLICKED(IDC_RING_BOOLEAN, OnRingBoolean)
ON_BN_CLICKED(IDC_COLLET_BOOLEAN, OnColletBoolean)
ON_NOTIFY_RANGE(NM_RELEASEDCAPTURE, IDC_UP_DOWN, IDC_PRONG_TURN, OnSliderReleased)
ON_BN_CLICKED(IDC_ARM_INFO, OnArmInfo)
ON_BN_CLICKED(IDC_FROM_DIAMETER, OnFromDiameter)
ON_BN_CLICKED(IDC_FROM_CARATS, OnFromCarats)
END_MESSAGE_MAP()

bool CLitoudrexPlugIn::OpenDialog() {
  return kit::CreateSingleModelessDialog(m_dialog, [] { return new CLitoudrexDialog(); });
}

CRhinoCommand::result CCommandLitoudrex::RunCommand(const CRhinoCommandContext& context) {
  (void)context;
  if (!LitoudrexPlugIn().OpenDialog()) kit::ReportDialogCreationFailure();
  return CRhinoCommand::success;
}
