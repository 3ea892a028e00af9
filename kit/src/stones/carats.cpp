// Carat rules, the weighing tables and the check that measures one object
// or marks it.
#include "kit/stones/carats.h"

#include "kit/shell/shell.h"

#include <cmath>
#include <memory>

namespace kit {

// A measured volume this close below the small-stone limit is the limit
// itself less round-off (a 1 x 1 x 1.8 box integrates to 1.7999999999999998).
constexpr double kVolumeRoundOff = 1e-12;

// The round-off margin is relative: a volume less than kSmallStoneVolume times 1e-12 below the
// limit counts as the limit and is left unscaled.
double CaratCountedVolume(double volume) {
  return volume < kSmallStoneVolume * (1.0 - kVolumeRoundOff) ? kSmallStoneAllowance * volume : volume;
}

// Inverts CaratCountedVolume. counted = carats/factor is the counted volume, and the raw volume is
// either counted itself or counted / kSmallStoneAllowance. Non-positive, NaN or non-finite inputs
// give 0.
double VolumeFromCarats(double carats, double current_volume, double factor) {
  const double counted = carats / factor;
  if (!(carats > 0.0) || !(factor > 0.0) || !std::isfinite(counted) || !(counted > 0.0)) return 0.0;
  const double small = counted / kSmallStoneAllowance;
  // small_counts: counted / allowance lies below the limit and so maps back to counted;
  // large_counts: counted lies at or above the limit and maps to itself.
  const bool small_counts = CaratCountedVolume(small) != small;  // below the limit: raised
  const bool large_counts = CaratCountedVolume(counted) == counted;
  // The small volume wins when it alone is consistent, or when both are and current_volume lies in
  // the small band, so a stone stays on its current side of the limit.
  if (small_counts && (!large_counts || CaratCountedVolume(current_volume) != current_volume)) return small;
  return counted;
}

// Carats grow with the cube of the diameter; DiameterFromCarat is the inverse.
double CaratFromDiameter(double diameter) { return kBrilliantCaratPerCubicMm * diameter * diameter * diameter; }

double DiameterFromCarat(double carats) {
  // The negated comparison also returns 0 for a NaN carat value.
  if (!(carats > 0.0)) return 0.0;
  return std::pow(carats / kBrilliantCaratPerCubicMm, 1.0 / 3.0);
}

// Rows are carats per unit of counted volume, used as factor in VolumeFromCarats, with Japanese
// display names.
const GemCaratFactor GemCaratFactorTable[kGemKindCount] = {
    {L"ダイヤモンド", 0.0176}, {L"ルビー", 0.02},      {L"サファイヤ", 0.02},   {L"エメラルド", 0.01355},
    {L"トルマリン", 0.0153},   {L"ペリドット", 0.0167}, {L"トパーズ", 0.0177},   {L"スピネル", 0.018},
    {L"オパール", 0.0105},     {L"真珠", 0.01355},      {L"ひすい", 0.01665},    {L"トルコ石", 0.014},
    {L"ラピスラズリ", 0.014},  {L"オニキス", 0.01305},  {L"クォーツ", 0.01325},  {L"キュービック", 0.029},
};

// The last row, with density 0 and the third field true, is the only one of its kind.
const AlloyDensity AlloyDensityTable[kAlloyCount] = {
    {L"Pt1000", 0.0215, false},  {L"Pt950", 0.0207, false},     {L"Pt900", 0.0198, false},
    {L"Pt850", 0.0184, false},   {L"K24WG", 0.0193, false},     {L"K20WG", 0.0166, false},
    {L"K18", 0.015, false},      {L"K14", 0.014, false},        {L"K10", 0.0125, false},
    {L"Silver950", 0.01035, false}, {L"Silver925", 0.01035, false}, {L"None", 0.0, true},
};

const wchar_t* const kInvalidObjectText = L"InValidObject!!! ";

// Four messages, in the order not solid, invalid, immeasurable and minus volume; DiamondDotTexts
// picks the set that matches the application language.
const VolumeCheckTexts kDiamondDotTextsEn = {L" Object is not solid ", L" Object may be invalid or non-manifold ",
                                             L"Immeasurable object", L" Object has minus volume "};
const VolumeCheckTexts kDiamondDotTextsJa = {
    L" このオブジェクトは、ソリッドではありません!!! ",
    L" このオブジェクトは有効なオブジェクトではないか、ノンマニホールドオブジェクトです!!! ",
    L" このオブジェクトは、体積を計算できません!!! ", L" このオブジェクトは、マイナスの体積を持っています!!! "};

const VolumeCheckTexts& DiamondDotTexts() { return IsJapanese() ? kDiamondDotTextsJa : kDiamondDotTextsEn; }

namespace {

// The weighing's orientation of a brep: the sign of its enclosed volume
// (0 when it is not a solid or has no volume). A solid that
// ON_Brep::SolidOrientation cannot orient (2) is told apart by that sign
// alone, as the weighing always has.
int VolumeSign(const ON_Brep& brep) {
  const int orientation = brep.SolidOrientation();
  if (orientation != 2) return orientation;
  ON_MassProperties mp;
  // Only the volume is computed, with relative and absolute tolerances of 1e-6; a failed
  // computation counts as no volume.
  if (!brep.VolumeMassProperties(mp, true, false, false, false, ON_3dPoint::UnsetPoint, 1.0e-6, 1.0e-6)) return 0;
  return mp.Volume() > 0.0 ? 1 : (mp.Volume() < 0.0 ? -1 : 0);
}

bool AddDot(CRhinoDoc& doc, const wchar_t* text, const ON_3dPoint& at) {
  auto dot = std::make_unique<CRhinoTextDot>();
  dot->SetTextString(text);
  dot->SetPoint(at);
  // On failure the unique_ptr still owns the dot and frees it.
  if (!doc.AddObject(dot.get(), false, false)) return false;
  dot.release();  // the document owns it
  return true;
}

// The dot sits at the box's minimum corner. tight asks for the exact box, and otherwise the
// quicker, possibly larger box is used.
ON_3dPoint Anchor(const ON_Geometry& g, bool tight) {
  ON_BoundingBox box;
  if (tight)
    g.GetTightBoundingBox(box, false, nullptr);
  else
    box = g.BoundingBox();
  return box.m_min;
}

}  // namespace

void AddProblemDot(CRhinoDoc& doc, const wchar_t* text, const ON_3dPoint& anchor) {
  AddDot(doc, text, anchor);
  doc.Redraw();
}

void MarkInvalidObject(CRhinoDoc& doc, const CRhinoObject* object, const wchar_t* text, const ON_3dPoint& anchor) {
  // The object is selected so the marked object stands out.
  if (object) const_cast<CRhinoObject*>(object)->Select(true, true, true, false);
  AddDot(doc, text, anchor);
  // The second dot is shifted by -2 in y and z so the two dots do not sit on top of each other.
  AddDot(doc, kInvalidObjectText, anchor + ON_3dVector(0, -2, -2));
  doc.Redraw();
}

// The checks run in order: object kind, orientation and solidity, manifold state and validity,
// outward orientation, then volume. Every failure except an inward orientation leaves a dot and
// returns skipped. volume is zeroed first and set only on measured.
VolumeOutcome VolumeCheckDots(CRhinoDoc& doc, const CRhinoObject* object, const VolumeCheckRule& rule,
                              double* volume) {
  if (volume) *volume = 0.0;
  if (!object || !object->Geometry()) return VolumeOutcome::skipped;
  std::unique_ptr<ON_Brep> brep;
  const ON_Mesh* mesh = nullptr;
  const VolumeCheckTexts* texts = nullptr;
  const ON_Geometry* shape = nullptr;
  if (object->ObjectType() == ON::brep_object) {
    // BrepForm returns a new brep that this function owns and frees on return.
    brep.reset(object->Geometry()->BrepForm());
    if (!brep) return VolumeOutcome::skipped;
    texts = &rule.brep;
    shape = brep.get();
  } else if (object->ObjectType() == ON::mesh_object) {
    mesh = ON_Mesh::Cast(object->Geometry());
    if (!mesh) return VolumeOutcome::skipped;
    texts = &rule.mesh;
    shape = mesh;
  } else {
    return VolumeOutcome::skipped;
  }
  // tight_mesh asks for a tight box only for meshes; breps then get the plain box.
  const bool tight = rule.box == AnchorBox::tight || (mesh && rule.box == AnchorBox::tight_mesh);
  const ON_3dPoint anchor = Anchor(*shape, tight);

  // Breps go through VolumeSign, which resolves orientation 2 from the volume's sign, while meshes
  // report their own orientation.
  const int orientation = brep ? VolumeSign(*brep) : mesh->SolidOrientation();
  const bool solid = brep ? brep->IsSolid() : mesh->IsSolid();
  if (orientation == 0 || !solid) {
    AddProblemDot(doc, texts->not_solid, anchor);
    return VolumeOutcome::skipped;
  }
  const bool manifold = brep ? brep->IsManifold() : mesh->IsManifold();
  const bool valid = brep ? brep->IsValid() : mesh->IsValid();
  if (!manifold || !valid) {
    MarkInvalidObject(doc, object, texts->invalid, anchor);
    return VolumeOutcome::skipped;
  }
  // A valid solid facing inward, or any orientation other than 1, is skipped without a dot.
  if (orientation != 1) return VolumeOutcome::skipped;

  ON_MassProperties mp;
  const bool ok = brep ? brep->VolumeMassProperties(mp, true, true, true, true, ON_3dPoint::UnsetPoint, 1.0e-6, 1.0e-6)
                       : mesh->VolumeMassProperties(mp, true, true, true, true, ON_3dPoint::UnsetPoint);
  if (!ok) {
    AddProblemDot(doc, texts->immeasurable, anchor);
    return VolumeOutcome::skipped;
  }
  const double v = mp.Volume();
  // The negated test also catches a NaN volume.
  if (!(v > 0.0)) {
    AddProblemDot(doc, texts->minus_volume, anchor);
    return VolumeOutcome::skipped;
  }
  if (volume) *volume = v;
  return VolumeOutcome::measured;
}

// parts is cleared first and filled only when objects are picked. Pressing Enter is accepted and
// returns with parts empty.
CRhinoGet::result AskSetParts(const wchar_t* english_prompt, const wchar_t* japanese_prompt, bool exclude_selected,
                              std::vector<CRhinoObjRef>& parts) {
  parts.clear();
  CRhinoGetObject go;
  go.SetCommandPrompt(Text(english_prompt, japanese_prompt));
  go.SetGeometryFilter(0x200008);
  go.EnablePreSelect(false, true);
  if (exclude_selected) {
    // Already selected objects cannot be picked, and the current selection is kept when picking
    // starts.
    go.EnableAlreadySelectedObjectSelect(false);
    go.EnableDeselectAllBeforePostSelect(false);
  }
  go.AcceptNothing(true);
  // At least one object, with no upper limit.
  const CRhinoGet::result rc = go.GetObjects(1, 0);
  if (rc == CRhinoGet::object)
    for (int i = 0; i < go.ObjectCount(); i++) parts.push_back(go.Object(i));
  return rc;
}

}  // namespace kit
