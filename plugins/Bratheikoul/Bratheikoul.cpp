// Bratheikoul: the material price calculator. A modeless dialog weighs the
// stones and metal parts selected in the document (carats by stone kind,
// grams by alloy) and works out the metal price from unit prices per gram,
// the total of the typed stone prices and the total material price, in yen.
// The dialog, its lines and its dots are Japanese only.
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kit/stones/carats.h"
#include "kit/shell/dialog_shell.h"

class CCommandBratheikoul : public kit::ShellCommand {
 public:
  CCommandBratheikoul() : kit::ShellCommand("Bratheikoul") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_DIALOG_PLUGIN_SHELL(Bratheikoul, CBratheikoulDialog)

namespace {

enum : int {
  IDD_BRATHEIKOUL = 28002,
  IDC_MEASURE_MAIN = 28002,
  IDC_MEASURE_MELEE = 28003,
  IDC_MEASURE_BODY = 28004,
  IDC_MEASURE_SET1 = 28005,
  IDC_MEASURE_SET2 = 28006,
  IDC_MAIN_CARATS = 28007,
  IDC_MELEE_CARATS = 28008,
  IDC_BODY_WEIGHT = 28009,
  IDC_SET1_WEIGHT = 28010,
  IDC_SET2_WEIGHT = 28011,
  IDC_METAL_PRICE = 28012,
  IDC_MAIN_COUNT = 28013,
  IDC_MELEE_COUNT = 28014,
  IDC_BODY_COUNT = 28015,
  IDC_SET1_COUNT = 28016,
  IDC_SET2_COUNT = 28017,
  IDC_BODY_UNIT_PRICE = 28019,
  IDC_SET1_UNIT_PRICE = 28020,
  IDC_SET2_UNIT_PRICE = 28021,
  IDC_TOTAL_PRICE = 28022,
  IDC_MAIN_KIND = 28023,
  IDC_MELEE_KIND = 28024,
  IDC_BODY_ALLOY = 28026,
  IDC_SET1_ALLOY = 28027,
  IDC_SET2_ALLOY = 28028,
  IDC_METAL_PRICE_CALC = 28029,
  IDC_MAIN_PRICE = 28030,
  IDC_SUB_PRICE = 28031,
  IDC_STONE_TOTAL = 28032,
  IDC_STONE_TOTAL_CALC = 28033,
  IDC_TOTAL_CALC = 28034,
};

using namespace rhdlg;
constexpr DWORD kEdit = ES_RIGHT | ES_AUTOHSCROLL;
constexpr DWORD kCombo = CBS_DROPDOWN | CBS_SORT | WS_VSCROLL;

// Template order is the tab order.
const DialogTemplate kTemplate = {
    IDD_BRATHEIKOUL, L"BRATHEIKOUL", 191, 285, L"MS Shell Dlg", 8,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS, 1041,
    {
        GroupBox(L"メインストーン", -1, 7, 7, 177, 37),
        GroupBox(L"メレーダイヤモンドなど", -1, 7, 50, 177, 39),
        GroupBox(L"プレシャスメタル", -1, 11, 146, 170, 83),
        PushButton(L"計測", IDC_MEASURE_MAIN, 7, 14, 35, 14),
        PushButton(L"計測", IDC_MEASURE_MELEE, 7, 57, 35, 14),
        PushButton(L"計測", IDC_MEASURE_BODY, 7, 163, 35, 14),
        PushButton(L"計測", IDC_MEASURE_SET1, 7, 188, 35, 14),
        PushButton(L"計測", IDC_MEASURE_SET2, 7, 212, 35, 14),
        EditText(IDC_MAIN_CARATS, 148, 14, 25, 14, kEdit),
        EditText(IDC_MELEE_CARATS, 147, 57, 25, 14, kEdit),
        EditText(IDC_BODY_WEIGHT, 127, 163, 30, 14, kEdit),
        EditText(IDC_SET1_WEIGHT, 127, 188, 30, 14, kEdit),
        EditText(IDC_SET2_WEIGHT, 127, 212, 30, 14, kEdit),
        EditText(IDC_METAL_PRICE, 73, 238, 44, 14, kEdit),
        EditText(IDC_MAIN_COUNT, 110, 14, 26, 14, kEdit),
        EditText(IDC_MELEE_COUNT, 110, 57, 26, 14, kEdit),
        EditText(IDC_BODY_COUNT, 99, 163, 21, 14, kEdit),
        EditText(IDC_SET1_COUNT, 99, 188, 21, 14, kEdit),
        EditText(IDC_SET2_COUNT, 99, 212, 21, 14, kEdit),
        EditText(IDC_BODY_UNIT_PRICE, 58, 130, 25, 14, kEdit),
        EditText(IDC_SET1_UNIT_PRICE, 101, 130, 25, 14, kEdit),
        EditText(IDC_SET2_UNIT_PRICE, 145, 130, 25, 14, kEdit),
        ComboBox(IDC_BODY_ALLOY, 46, 163, 48, 30, kCombo),
        ComboBox(IDC_SET1_ALLOY, 46, 188, 48, 30, kCombo),
        ComboBox(IDC_SET2_ALLOY, 46, 212, 48, 30, kCombo),
        LText(L"pc", -1, 137, 17, 8, 14),
        LText(L"ct", -1, 175, 17, 8, 14),
        LText(L"メインストーン価格", -1, 31, 30, 58, 8),
        LText(L"pc", -1, 137, 61, 8, 8),
        LText(L"ct", -1, 176, 61, 8, 8),
        LText(L"サブストーン価格", -1, 31, 74, 54, 8),
        LText(L"価格を算出する場合、先に入力してください。", -1, 37, 110, 142, 8),
        LText(L"本体地金", -1, 53, 121, 33, 8),
        LText(L"パーツセット(1)", -1, 88, 121, 46, 8),
        LText(L"パーツセット(2)", -1, 137, 121, 46, 8),
        LText(L"本体", -1, 14, 153, 17, 8),
        LText(L"パーツセット(１)", -1, 7, 179, 48, 8),
        LText(L"パーツセット(２)", -1, 7, 204, 48, 8),
        LText(L"金種", -1, 56, 153, 17, 8),
        LText(L"パーツ点数", -1, 90, 153, 36, 8),
        LText(L"重量", -1, 131, 153, 17, 8),
        LText(L"grum", -1, 160, 167, 17, 8),
        LText(L"grum", -1, 160, 191, 17, 8),
        LText(L"grum", -1, 160, 215, 17, 8),
        LText(L"円", -1, 125, 242, 9, 8),
        PushButton(L"計算", IDC_METAL_PRICE_CALC, 139, 238, 32, 14),
        LText(L"地金単価", -1, 14, 132, 33, 8),
        EditText(IDC_MAIN_PRICE, 98, 29, 42, 14, kEdit),
        EditText(IDC_SUB_PRICE, 98, 73, 42, 14, kEdit),
        EditText(IDC_STONE_TOTAL, 98, 90, 42, 14, kEdit),
        LText(L"ストーン価格合計", -1, 31, 91, 57, 8),
        EditText(IDC_TOTAL_PRICE, 73, 261, 44, 14, kEdit),
        GroupBox(L"合計素材価格", -1, 7, 255, 177, 22),
        GroupBox(L"地金価格", -1, 7, 233, 177, 20),
        LText(L"円", -1, 125, 265, 9, 8),
        PushButton(L"計算", IDC_STONE_TOTAL_CALC, 143, 90, 32, 14),
        PushButton(L"計算", IDC_TOTAL_CALC, 139, 261, 32, 14),
        ComboBox(IDC_MAIN_KIND, 44, 14, 62, 30, kCombo),
        ComboBox(IDC_MELEE_KIND, 44, 57, 62, 30, kCombo),
        GroupBox(L"地金価格", -1, 7, 101, 177, 46),
    }};
RHINO_DIALOG_TEMPLATE(kTemplate);

// The largest metal price the field takes, in yen.
constexpr double kMostMetalPrice = 1000000;

// Default rows of the combos.
constexpr int kDiamond = 0, kPt950 = 1, kK18 = 6, kSilver925 = 10;

const kit::VolumeCheckTexts kDotTexts = {
    L" このオブジェクトは、ソリッドではありません!!! ",
    L" このオブジェクトは、有効なオブジェクトではないか、もしくは、ノンマニホールドオブジェクトです!!! ",
    L" このオブジェクトは、体積を計算できません!!! ", L" このオブジェクトは、マイナスの体積を持っています!!! "};

// A product in yen truncated toward zero to 64 bits; a value outside that
// range (or not a number) gives the platform's indefinite integer.
int64_t TruncatedYen(double v) {
  if (!(std::fabs(v) < 9223372036854775808.0)) return INT64_MIN;
  return (int64_t)v;
}

}  // namespace

class CBratheikoulDialog : public kit::ModelessDialog {
  DECLARE_DYNAMIC(CBratheikoulDialog)

 public:
  CBratheikoulDialog() : kit::ModelessDialog(IDD_BRATHEIKOUL) {}
  ~CBratheikoulDialog() override = default;

  double mainStoneCarats = 0;
  double meleeCarats = 0;
  double bodyWeight = 0;
  double partsSet1Weight = 0;
  double partsSet2Weight = 0;
  UINT mainStoneCount = 0;
  UINT meleeCount = 0;
  UINT bodyPartCount = 0;
  UINT partsSet1Count = 0;
  UINT partsSet2Count = 0;
  CComboBox bodyAlloyCombo;
  CComboBox partsSet1AlloyCombo;
  CComboBox partsSet2AlloyCombo;
  double bodyRowWeight = 0;
  double partsSet2RowWeight = 0;
  double partsSet1RowWeight = 0;
  UINT bodyUnitPrice = 0;
  UINT partsSet1UnitPrice = 0;
  UINT partsSet2UnitPrice = 0;
  UINT metalPrice = 0;
  UINT mainStonePrice = 0;
  UINT subStonePrice = 0;
  UINT stonePriceTotal = 0;
  UINT totalMaterialPrice = 0;
  CComboBox mainStoneKindCombo;
  CComboBox meleeKindCombo;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  DECLARE_MESSAGE_MAP()

 private:
  void OnMeasureMainStones() {
    MeasureStones(mainStoneKindCombo, {IDC_MAIN_CARATS, mainStoneCarats, IDC_MAIN_COUNT, mainStoneCount});
  }
  void OnMeasureMelee() { MeasureStones(meleeKindCombo, {IDC_MELEE_CARATS, meleeCarats, IDC_MELEE_COUNT, meleeCount}); }
  void OnMeasureBody() {
    MeasureMetal(L"計量する本体および、同じ金種のセットを選択", bodyAlloyCombo, bodyRowWeight,
                 {IDC_BODY_WEIGHT, bodyWeight, IDC_BODY_COUNT, bodyPartCount});
  }
  void OnMeasureSet1() {
    MeasureMetal(L"計量する１つ目の同じ金種のパーツセットを選択", partsSet1AlloyCombo, partsSet1RowWeight,
                 {IDC_SET1_WEIGHT, partsSet1Weight, IDC_SET1_COUNT, partsSet1Count});
  }
  void OnMeasureSet2() {
    MeasureMetal(L"計量する２つ目の同じ金種のパーツセットを選択", partsSet2AlloyCombo, partsSet2RowWeight,
                 {IDC_SET2_WEIGHT, partsSet2Weight, IDC_SET2_COUNT, partsSet2Count});
  }
  void OnMetalPrice();
  void OnStonePriceTotal();
  void OnTotalMaterialPrice();

  // A measured row: its value (carats or grams) and its count, with their fields.
  struct Row {
    int value_id;
    double& value;
    int count_id;
    UINT& count;
  };
  void MeasureStones(CComboBox& kind, Row row);
  void MeasureMetal(const wchar_t* prompt, CComboBox& alloy, double& row_weight, Row row);
  bool ReadFields();
  void ShowRow(const Row& row, bool fields_read);
};

IMPLEMENT_DYNAMIC(CBratheikoulDialog, CDialogEx)

BEGIN_MESSAGE_MAP(CBratheikoulDialog, kit::ModelessDialog)
ON_BN_CLICKED(IDC_MEASURE_MAIN, OnMeasureMainStones)
ON_BN_CLICKED(IDC_MEASURE_MELEE, OnMeasureMelee)
ON_BN_CLICKED(IDC_MEASURE_BODY, OnMeasureBody)
ON_BN_CLICKED(IDC_MEASURE_SET1, OnMeasureSet1)
ON_BN_CLICKED(IDC_MEASURE_SET2, OnMeasureSet2)
ON_BN_CLICKED(IDC_METAL_PRICE_CALC, OnMetalPrice)
ON_BN_CLICKED(IDC_STONE_TOTAL_CALC, OnStonePriceTotal)
ON_BN_CLICKED(IDC_TOTAL_CALC, OnTotalMaterialPrice)
END_MESSAGE_MAP()

// The metal price is read within 0 .. kMostMetalPrice yen.
void CBratheikoulDialog::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_MAIN_CARATS, mainStoneCarats);
  DDX_Text(pDX, IDC_MELEE_CARATS, meleeCarats);
  DDX_Text(pDX, IDC_BODY_WEIGHT, bodyWeight);
  DDX_Text(pDX, IDC_SET1_WEIGHT, partsSet1Weight);
  DDX_Text(pDX, IDC_SET2_WEIGHT, partsSet2Weight);
  DDX_Text(pDX, IDC_MAIN_COUNT, mainStoneCount);
  DDX_Text(pDX, IDC_MELEE_COUNT, meleeCount);
  DDX_Text(pDX, IDC_BODY_COUNT, bodyPartCount);
  DDX_Text(pDX, IDC_SET1_COUNT, partsSet1Count);
  DDX_Text(pDX, IDC_SET2_COUNT, partsSet2Count);
  DDX_Control(pDX, IDC_BODY_ALLOY, bodyAlloyCombo);
  DDX_Control(pDX, IDC_SET1_ALLOY, partsSet1AlloyCombo);
  DDX_Control(pDX, IDC_SET2_ALLOY, partsSet2AlloyCombo);
  DDX_Text(pDX, IDC_BODY_UNIT_PRICE, bodyUnitPrice);
  DDX_Text(pDX, IDC_SET1_UNIT_PRICE, partsSet1UnitPrice);
  DDX_Text(pDX, IDC_SET2_UNIT_PRICE, partsSet2UnitPrice);
  DDX_Text(pDX, IDC_METAL_PRICE, metalPrice);
  DDV_MinMaxDouble(pDX, metalPrice, 0, kMostMetalPrice);
  DDX_Text(pDX, IDC_MAIN_PRICE, mainStonePrice);
  DDX_Text(pDX, IDC_SUB_PRICE, subStonePrice);
  DDX_Text(pDX, IDC_STONE_TOTAL, stonePriceTotal);
  DDX_Text(pDX, IDC_TOTAL_PRICE, totalMaterialPrice);
  DDX_Control(pDX, IDC_MAIN_KIND, mainStoneKindCombo);
  DDX_Control(pDX, IDC_MELEE_KIND, meleeKindCombo);
}

// The combos are filled by index, which keeps the tables' order although
// they carry the sort style.
BOOL CBratheikoulDialog::OnInitDialog() {
  CDialogEx::OnInitDialog();
  for (CComboBox* kind : {&mainStoneKindCombo, &meleeKindCombo}) {
    for (int i = 0; i < kit::kGemKindCount; i++) kind->InsertString(i, kit::GemCaratFactorTable[i].name);
    kind->SetCurSel(kDiamond);
  }
  for (CComboBox* alloy : {&bodyAlloyCombo, &partsSet1AlloyCombo, &partsSet2AlloyCombo})
    for (int i = 0; i < kit::kAlloyCount; i++) alloy->InsertString(i, kit::AlloyDensityTable[i].name);
  bodyAlloyCombo.SetCurSel(kPt950);
  partsSet1AlloyCombo.SetCurSel(kK18);
  partsSet2AlloyCombo.SetCurSel(kSilver925);
  return TRUE;
}

// Reads every field into its member. A field refused for its range gets its
// last good value back (with the range message) and the fields after it are
// still read, so no typed value is lost to a refusal before it. False when a
// field holds no number: the reading stops there, and the caller uses none
// of what was read and writes no field back.
bool CBratheikoulDialog::ReadFields() {
  static const int kEdits[] = {IDC_MAIN_CARATS,     IDC_MELEE_CARATS,    IDC_BODY_WEIGHT,     IDC_SET1_WEIGHT,
                               IDC_SET2_WEIGHT,     IDC_METAL_PRICE,     IDC_MAIN_COUNT,      IDC_MELEE_COUNT,
                               IDC_BODY_COUNT,      IDC_SET1_COUNT,      IDC_SET2_COUNT,      IDC_BODY_UNIT_PRICE,
                               IDC_SET1_UNIT_PRICE, IDC_SET2_UNIT_PRICE, IDC_TOTAL_PRICE,     IDC_MAIN_PRICE,
                               IDC_SUB_PRICE,       IDC_STONE_TOTAL};
  const auto texts = [this] {
    std::vector<std::wstring> t;
    for (int id : kEdits) {
      ON_wString s;
      GetDlgItemText(id, s);
      t.push_back(s.Str());
    }
    return t;
  };
  // Each round that goes on has put one refused field back to a value in range.
  for (size_t round = 0; round <= std::size(kEdits); round++) {
    const std::vector<std::wstring> before = texts();
    if (UpdateData(TRUE)) return true;
    if (texts() == before) return false;
  }
  return false;
}

// Shows a measured row: every field when they were read, else the row's own
// two, so that what the user typed elsewhere stays.
void CBratheikoulDialog::ShowRow(const Row& row, bool fields_read) {
  if (fields_read) {
    UpdateData(FALSE);
    return;
  }
  ON_wString value, count;
  value.Format(L"%.15g", row.value);
  count.Format(L"%u", row.count);
  SetDlgItemText(row.value_id, value);
  SetDlgItemText(row.count_id, count);
}

// Weighs the selected stones by the row's stone kind. A kind typed into the
// combo has no factor: the row keeps its carats and takes the measured count.
void CBratheikoulDialog::MeasureStones(CComboBox& kind, Row out) {
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) return;
  CRhinoGetObject go;
  go.SetCommandPrompt(L"計量する石を選択");
  go.EnablePostSelect(false);
  go.SetGeometryFilter(0x200028);
  go.GetObjects(1, 0);

  const kit::VolumeCheckRule rule = {kDotTexts, kDotTexts, kit::AnchorBox::ordinary};
  kit::CaratSum sum;
  for (int i = 0; i < go.ObjectCount(); i++) {
    double volume = 0;
    if (kit::VolumeCheckDots(*doc, go.Object(i).Object(), rule, &volume) == kit::VolumeOutcome::measured)
      sum.Add(volume);
  }
  const bool read = ReadFields();
  const int row = kind.GetCurSel();
  double weight = out.value;
  if (row >= 0 && row < kit::kGemKindCount) weight = sum.Carats(kit::GemCaratFactorTable[row].factor);
  RhinoApp().Print(L"トータルのカラット数は %f carats 石の数は %d 個\n", weight, sum.count);
  out.value = weight;
  out.count = (UINT)sum.count;
  ShowRow(out, read);
  doc->Redraw();
}

// Weighs the selected metal parts by the row's alloy. Breps and extrusions
// are checked for validity; no part is tested for being closed, so an open
// surface weighs whatever volume the faces enclose.
void CBratheikoulDialog::MeasureMetal(const wchar_t* prompt, CComboBox& alloy, double& row_weight, Row out) {
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) return;
  CRhinoGetObject go;
  go.SetCommandPrompt(prompt);
  go.EnablePostSelect(false);
  go.SetGeometryFilter(0x40200028);
  go.GetObjects(1, 0);

  double volume = 0;
  int parts = 0;
  for (int i = 0; i < go.ObjectCount(); i++) {
    const CRhinoObject* obj = go.Object(i).Object();
    if (!obj || !obj->Geometry()) continue;
    ON_MassProperties mp;
    if (obj->ObjectType() == ON::brep_object || obj->ObjectType() == ON::extrusion_object) {
      std::unique_ptr<ON_Brep> brep(obj->Geometry()->BrepForm());
      if (!brep) continue;
      const ON_3dPoint anchor = brep->BoundingBox().m_min;
      if (!brep->IsManifold() || !brep->IsValid()) {
        kit::MarkInvalidObject(*doc, obj, kDotTexts.invalid, anchor);
        continue;
      }
      if (!brep->VolumeMassProperties(mp, true, true, true, true, ON_3dPoint::UnsetPoint, 1.0e-6, 1.0e-6)) {
        kit::AddProblemDot(*doc, kDotTexts.immeasurable, anchor);
        continue;
      }
    } else if (obj->ObjectType() == ON::mesh_object) {
      const ON_Mesh* mesh = go.Object(i).Mesh();
      if (!mesh) continue;
      // A mesh whose volume cannot be computed is marked, not counted.
      if (!mesh->VolumeMassProperties(mp, true, true, true, true, ON_3dPoint::UnsetPoint)) {
        kit::AddProblemDot(*doc, kDotTexts.immeasurable, mesh->BoundingBox().m_min);
        continue;
      }
    } else {
      continue;
    }
    volume += std::fabs(mp.Volume());
    parts++;
  }
  const bool read = ReadFields();
  const int row = alloy.GetCurSel();
  if (row >= 0 && row < kit::kAlloyCount) {
    if (kit::AlloyDensityTable[row].none) {
      row_weight = 0;
      parts = 0;
    } else {
      row_weight = volume * kit::AlloyDensityTable[row].density;
    }
  }
  RhinoApp().Print(L"トータルの地金重量は %f グラム、パーツの数は %d パーツ\n", row_weight, parts);
  out.value = row_weight;
  out.count = (UINT)parts;
  ShowRow(out, read);
  doc->Redraw();
}

// Each row's price is truncated toward zero; the sum wraps in 32 bits. A
// price beyond the field's range is said and not taken: the field keeps the
// price it had.
void CBratheikoulDialog::OnMetalPrice() {
  if (!ReadFields()) return;
  const uint32_t set2 = (uint32_t)TruncatedYen((double)partsSet2UnitPrice * partsSet2Weight);
  const uint32_t set1 = (uint32_t)TruncatedYen((double)partsSet1UnitPrice * partsSet1Weight);
  const uint32_t body = (uint32_t)TruncatedYen((double)bodyUnitPrice * bodyWeight);
  const uint32_t price = set2 + set1 + body;
  if (price > kMostMetalPrice) {
    ON_wString said;
    said.Format(L"The metal price comes to %u yen, beyond the field's range of 0 to %.0f; it is not used.", price,
                kMostMetalPrice);
    AfxMessageBox(said, MB_ICONEXCLAMATION);
  } else {
    metalPrice = price;
  }
  UpdateData(FALSE);
}

void CBratheikoulDialog::OnStonePriceTotal() {
  if (!ReadFields()) return;
  stonePriceTotal = subStonePrice + mainStonePrice;
  UpdateData(FALSE);
}

// From the typed stone prices, not from the stone total field.
void CBratheikoulDialog::OnTotalMaterialPrice() {
  if (!ReadFields()) return;
  totalMaterialPrice = subStonePrice + mainStonePrice + metalPrice;
  UpdateData(FALSE);
}

CRhinoCommand::result CCommandBratheikoul::RunCommand(const CRhinoCommandContext& context) {
  (void)context;
  if (!kit::CreateSingleModelessDialog(BratheikoulPlugIn().m_dialog, [] { return new CBratheikoulDialog(); }))
    kit::ReportDialogCreationFailure();
  return CRhinoCommand::success;
}
