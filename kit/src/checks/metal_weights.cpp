// Weight dots in four alloys, the problem-body check and the walk over the
// candidate bodies.
#include "kit/checks/metal_weights.h"

#include <memory>

namespace kit {

const MetalDensityRow MetalDensityTable[kMetalRows] = {
    {L"Silver925", 0.01, L"<Silver925> %ggrams "},
    {L"Gold750", 0.0157, L"<Gold750> %ggrams "},
    {L"Gold417", 0.01219, L"<Gold417> %ggrams "},
    {L"Platinum900", 0.0198, L"<Platinum900> %ggrams "},
};

const WeightTexts kThoutrultWeightTexts = {L" Object is not solid ", L" このオブジェクトは、ソリッドではありません!!! "};
const WeightTexts kNibeizunWeightTexts = {L" Object is not solid ",
                                          L" このオブジェクトは、ソリッドではありません。!!! "};

const wchar_t* const kWeighingPromptJapanese =
    L"このプロセスは、数分かかることがあります．．． キャンセルするには、Escキーを押してください...\n";
const wchar_t* const kProblemCheckPromptJapanese =
    L"このプロセスは、数分かかることがあります... キャンセルするには、Escキーを押してください...\n";

void StartBodyRun(EscapeKeyWatcher& watch, const wchar_t* japanese_prompt) {
  watch.Start();
  RhinoApp().SetCommandPrompt(Text(L"This process may take a few minutes.Press Esc to cancel...\n", japanese_prompt));
}

void PrintBodyRunCancelled(bool japanese_period) {
  RhinoApp().Print(L"%ls", Text(L"This command was canceled.\n", japanese_period ? L"コマンドは、キャンセルされました。\n"
                                                                                   : L"コマンドは、キャンセルされました\n"));
}

namespace {

// Relative and absolute tolerance of the volume integration.
constexpr double kVolumeTolerance = 1.0e-6;

void AddDot(CRhinoDoc& doc, const wchar_t* text, const ON_3dPoint& at) {
  auto dot = std::make_unique<CRhinoTextDot>();
  dot->SetTextString(text);
  dot->SetPoint(at);
  if (doc.AddObject(dot.get())) dot.release();  // the document owns it
  doc.Redraw();
}

void SelectBody(CRhinoObject& body) { body.Select(true, true, true, false); }

bool Volume(const ON_Brep& brep, double* volume) {
  ON_MassProperties mp;
  const bool ok = brep.VolumeMassProperties(mp, true, true, true, true, ON_3dPoint::UnsetPoint, kVolumeTolerance,
                                            kVolumeTolerance);
  *volume = ok ? mp.Volume() : 0.0;
  return ok;
}

}  // namespace

double MetalGrams(int row, double volume) {
  return row >= 0 && row < kMetalRows ? volume * MetalDensityTable[row].grams_per_mm3 : 0.0;
}

bool WalkCandidateBodies(CRhinoDoc& doc, EscapeKeyWatcher& watch, const std::function<void(CRhinoObject&)>& visit) {
  CRhinoObjectIterator it(doc, CRhinoObjectIterator::normal_or_locked_objects, CRhinoObjectIterator::active_objects);
  for (CRhinoObject* obj = it.First(); obj; obj = it.Next()) {
    if (watch.IsCancelled()) {
      watch.Stop();
      return true;
    }
    if (obj->IsLocked()) continue;
    const ON::object_type type = obj->ObjectType();
    if (type != ON::brep_object && type != ON::extrusion_object) continue;
    visit(*obj);
  }
  return false;
}

bool MetalWeightDots(CRhinoDoc& doc, CRhinoObject& body, const WeightTexts& texts) {
  const ON_Geometry* g = body.Geometry();
  std::unique_ptr<ON_Brep> brep(g ? g->BrepForm() : nullptr);
  if (!brep) return false;
  const ON_BoundingBox box = brep->BoundingBox();
  const ON_3dPoint anchor = box.m_min;
  const ON_3dVector step(0, -kWeightDotStep, -kWeightDotStep);
  const int orientation = brep->SolidOrientation();
  RhinoApp().Print(L"SolidOrienttion is %d\t", orientation);
  if (orientation == 0 || !brep->IsSolid()) {
    SelectBody(body);
    AddDot(doc, Text(texts.not_solid_en, texts.not_solid_ja), anchor);
    return true;
  }
  const bool sound = brep->IsManifold() && brep->IsValid();
  if (sound && orientation == 1) {
    double volume = 0;
    if (!Volume(*brep, &volume)) {
      AddDot(doc, Text(L"Immeasurable object.", L" このオブジェクトは、体積を計算できません。"), anchor);
      return true;
    }
    if (volume <= 0) SelectBody(body);
    ON_3dPoint at = anchor;
    for (int row = 0; row < kMetalRows; row++) {
      ON_wString text;
      text.Format(MetalDensityTable[row].dot_format, MetalGrams(row, volume));
      AddDot(doc, text, at);
      at = at + step;
    }
    return true;
  }
  if (sound) return true;  // a solid facing in, or of undetermined orientation: left alone
  SelectBody(body);
  AddDot(doc, Text(L"Immeasurable object.", L" このオブジェクトは、体積を計算できません。"), anchor);
  AddDot(doc, Text(L"Invalid Object.", L"無効なオブジェクトです。 "), anchor + step);
  return true;
}

bool ProblemBodyCheck(CRhinoObject& body) {
  const ON_Geometry* g = body.Geometry();
  std::unique_ptr<ON_Brep> brep(g ? g->BrepForm() : nullptr);
  if (!brep) return false;
  const int orientation = brep->SolidOrientation();
  bool problem = true;
  if (orientation == 1 && brep->IsManifold() && brep->IsValid()) {
    // A volume that cannot be computed counts as a problem; a zero volume
    // does not.
    double volume = 0;
    problem = !Volume(*brep, &volume) || volume < 0;
  }
  if (!problem) return false;
  body.Select(true, true, true, false);
  RhinoApp().Print(L"breptype is %d\t", orientation);
  return true;
}

}  // namespace kit
