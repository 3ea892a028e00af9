// Weighing stones and metal: carats from measured volumes, the check that
// measures one object or marks it with text dots, the round-brilliant
// carat rule, and the stone-factor and alloy-density tables.
//
//   kit::CaratSum sum;
//   double v;
//   if (kit::VolumeCheckDots(doc, obj, kNaboperRule, &v) == kit::VolumeOutcome::measured) sum.Add(v);
//   RhinoApp().Print(L"... %f ... %d", sum.Carats(kit::kDiamondCaratFactor), sum.count);
#pragma once

#include <vector>

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Carats per cubic millimetre of diamond.
constexpr double kDiamondCaratFactor = 0.0176;
// A volume below this counts 1.13 times (small stones weigh more than
// their modelled volume).
constexpr double kSmallStoneVolume = 1.8;
constexpr double kSmallStoneAllowance = 1.13;

// The volume a measured stone contributes: 1.13 V below 1.8 mm^3, else V.
double CaratCountedVolume(double volume);
// Carats of a sum of counted volumes.
inline double CaratFromVolume(double counted_sum, double factor = kDiamondCaratFactor) {
  return factor * counted_sum;
}
// The inverse of the two rules above: the measured volume that weighs
// `carats`. Counted volumes from 1.8 to 2.034 mm^3 (1.13 x 1.8) come from
// two volumes, V itself and V / 1.13 under 1.8 mm^3: the one on the side of
// 1.8 mm^3 where `current_volume` lies is taken. 0 when carats or factor are
// 0 or below (or not finite).
double VolumeFromCarats(double carats, double current_volume, double factor = kDiamondCaratFactor);
// Running sum of one weighing: only positive volumes are added.
struct CaratSum {
  double counted = 0.0;  // sum of counted volumes
  int count = 0;         // stones added
  void Add(double volume) {
    if (!(volume > 0.0)) return;
    counted += CaratCountedVolume(volume);
    count++;
  }
  double Carats(double factor = kDiamondCaratFactor) const { return CaratFromVolume(counted, factor); }
};

// Round brilliant: ct = 0.003565828125 D^3 (D the girdle diameter in mm) and
// back, D = (ct / 0.003565828125)^(1/3); carats of 0 or below give D = 0.
constexpr double kBrilliantCaratPerCubicMm = 0.003565828125;
double CaratFromDiameter(double diameter);
double DiameterFromCarat(double carats);

// Stone kinds in their combo order with carats per cubic millimetre.
struct GemCaratFactor {
  const wchar_t* name;
  double factor;
};
constexpr int kGemKindCount = 16;
extern const GemCaratFactor GemCaratFactorTable[kGemKindCount];

// Alloys in their combo order with grams per cubic millimetre; the last
// entry, "None", weighs nothing and counts no parts.
struct AlloyDensity {
  const wchar_t* name;
  double density;
  bool none;
};
constexpr int kAlloyCount = 12;
extern const AlloyDensity AlloyDensityTable[kAlloyCount];

// Dot texts of one weighing command for one kind of object.
struct VolumeCheckTexts {
  const wchar_t* not_solid;
  const wchar_t* invalid;
  const wchar_t* immeasurable;
  const wchar_t* minus_volume;
};
// The dot texts the diamond weighing uses (its parts check uses them too),
// in the interface language.
extern const VolumeCheckTexts kDiamondDotTextsEn;
extern const VolumeCheckTexts kDiamondDotTextsJa;
const VolumeCheckTexts& DiamondDotTexts();
// Which box's minimum corner anchors an object's dots: the ordinary box of
// both breps and meshes, the ordinary box of breps with the tight box of
// meshes, or the tight box of both.
enum class AnchorBox { ordinary, tight_mesh, tight };
struct VolumeCheckRule {
  VolumeCheckTexts brep;  // surfaces and polysurfaces
  VolumeCheckTexts mesh;
  AnchorBox box;
};
// The second dot of an invalid object, 2 below and 2 behind the first.
extern const wchar_t* const kInvalidObjectText;  // "InValidObject!!! "

enum class VolumeOutcome { measured, skipped };

// Measures one brep or mesh object: its volume when it is an outward,
// manifold, valid solid with a computable positive volume; otherwise the dot
// of the case at the anchor (an invalid object is also selected and gets the
// second dot) and skipped. Other objects, a brep object without a brep form,
// and a solid whose faces point inwards are skipped without a dot. Every dot
// is followed by a redraw.
VolumeOutcome VolumeCheckDots(CRhinoDoc& doc, const CRhinoObject* object, const VolumeCheckRule& rule,
                              double* volume);

// The dots themselves, for the reduced checks of metal parts. Each adds the
// dot (or both dots, selecting the object) and redraws.
void AddProblemDot(CRhinoDoc& doc, const wchar_t* text, const ON_3dPoint& anchor);
void MarkInvalidObject(CRhinoDoc& doc, const CRhinoObject* object, const wchar_t* text, const ON_3dPoint& anchor);

// The prompt for the collet and parts that a stone's rescale takes along:
// surfaces and polysurfaces, one or more, pre-selected objects not used,
// Enter for none. With exclude_selected the objects selected now (the
// stone) stay selected and cannot be picked. Returns object with the picks
// in `parts`, nothing with none, or the result that ended the prompt.
CRhinoGet::result AskSetParts(const wchar_t* english_prompt, const wchar_t* japanese_prompt, bool exclude_selected,
                              std::vector<CRhinoObjRef>& parts);

}  // namespace kit

#pragma GCC visibility pop
