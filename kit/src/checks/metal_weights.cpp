// Weight dots in four alloys, the problem-body check and the walk over the
// candidate bodies.
#include "kit/checks/metal_weights.h"

#include <memory>
#include <vector>

namespace kit {

// Densities are grams per mm³, and weight is volume × density. For example, 100 mm³ of Gold750
// gives 1.57, printed through %g.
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

// The watcher is started before the prompt is shown.
void StartBodyRun(EscapeKeyWatcher& watch, const wchar_t* japanese_prompt) {
  watch.Start();
  RhinoApp().SetCommandPrompt(Text(L"This process may take a few minutes.Press Esc to cancel...\n", japanese_prompt));
}

// japanese_period chooses between the two Japanese endings.
void PrintBodyRunCancelled(bool japanese_period) {
  RhinoApp().Print(L"%ls", Text(L"This command was canceled.\n", japanese_period ? L"コマンドは、キャンセルされました。\n"
                                                                                   : L"コマンドは、キャンセルされました\n"));
}

namespace {

// Relative and absolute tolerance of the volume integration.
constexpr double kVolumeTolerance = 1.0e-6;

// The document takes ownership only on a successful add; a refused dot is freed. Each dot triggers
// a redraw.
void AddDot(CRhinoDoc& doc, const wchar_t* text, const ON_3dPoint& at) {
  auto dot = std::make_unique<CRhinoTextDot>();
  dot->SetTextString(text);
  dot->SetPoint(at);
  if (doc.AddObject(dot.get())) dot.release();  // the document owns it
  doc.Redraw();
}

void SelectBody(CRhinoObject& body) { body.Select(true, true, true, false); }

const wchar_t* ImmeasurableText() { return Text(L"Immeasurable object.", L" このオブジェクトは、体積を計算できません。"); }

}  // namespace

// A row outside the table gives 0 grams.
double MetalGrams(int row, double volume) {
  return row >= 0 && row < kMetalRows ? volume * MetalDensityTable[row].grams_per_mm3 : 0.0;
}

// Gathers unlocked brep and extrusion objects that pass wanted and have a brep form. The breps
// live here for the whole measurement, and index i matches bodies and breps. It returns true when
// measuring failed or Esc stopped it, and the watcher is stopped only on that path. False means
// every body was handed to use.
bool MeasureCandidateBodies(CRhinoDoc& doc, EscapeKeyWatcher& watch, const std::function<bool(CRhinoObject&)>& wanted,
                            const std::function<void(CRhinoObject&, const ON_Brep&, const RhinoBrepMeasure&)>& use) {
  std::vector<CRhinoObject*> bodies;
  std::vector<std::unique_ptr<ON_Brep>> breps;
  CRhinoObjectIterator it(doc, CRhinoObjectIterator::normal_or_locked_objects, CRhinoObjectIterator::active_objects);
  for (CRhinoObject* obj = it.First(); obj; obj = it.Next()) {
    if (obj->IsLocked()) continue;
    const ON::object_type type = obj->ObjectType();
    if (type != ON::brep_object && type != ON::extrusion_object) continue;
    if (wanted && !wanted(*obj)) continue;
    const ON_Geometry* g = obj->Geometry();
    std::unique_ptr<ON_Brep> brep(g ? g->BrepForm() : nullptr);
    if (!brep) continue;  // no brep form: not looked at
    bodies.push_back(obj);
    breps.push_back(std::move(brep));
  }
  std::vector<const ON_Brep*> measured;
  for (const auto& b : breps) measured.push_back(b.get());
  bool cancelled = false;
  const bool ran = RhinoMeasureBreps(measured, kVolumeTolerance, [&](size_t i, const RhinoBrepMeasure& m) {
    // Esc is checked before each body; returning false asks RhinoMeasureBreps to stop.
    if (watch.IsCancelled()) {
      cancelled = true;
      return false;
    }
    use(*bodies[i], *breps[i], m);
    return true;
  });
  if (!ran || cancelled) {
    watch.Stop();
    return true;
  }
  return false;
}

// The dots depend on the measure. An unmeasured body gets a dot at its box corner. A body that is
// not solid, or has orientation 0, is selected and gets a not-solid dot. A sound body facing out
// gets one weight dot per metal. Any other body gets immeasurable dots.
void MetalWeightDots(CRhinoDoc& doc, CRhinoObject& body, const ON_Brep& brep, const RhinoBrepMeasure& m,
                     const WeightTexts& texts) {
  if (m.outcome != RhinoMeasured::measured) {
    RhinoApp().Print(L"%hs\n", m.why.c_str());
    AddDot(doc, ImmeasurableText(), brep.BoundingBox().m_min);
    return;
  }
  const ON_3dPoint anchor = m.box.m_min;
  // Each further dot moves down in y and z by kWeightDotStep. For example, anchor (0, 0, 0) is
  // followed by (0, −s, −s) and then (0, −2s, −2s).
  const ON_3dVector step(0, -kWeightDotStep, -kWeightDotStep);
  RhinoApp().Print(L"SolidOrienttion is %d\t", m.orientation);
  if (m.orientation == 0 || !m.solid) {
    SelectBody(body);
    AddDot(doc, Text(texts.not_solid_en, texts.not_solid_ja), anchor);
    return;
  }
  const bool sound = m.manifold && m.valid;
  if (sound && m.orientation == 1) {
    if (!m.volume_ok) {
      AddDot(doc, ImmeasurableText(), anchor);
      return;
    }
    // A non-positive volume still gets its dots, but the body is selected to flag it.
    if (m.volume <= 0) SelectBody(body);
    ON_3dPoint at = anchor;
    for (int row = 0; row < kMetalRows; row++) {
      ON_wString text;
      text.Format(MetalDensityTable[row].dot_format, MetalGrams(row, m.volume));
      AddDot(doc, text, at);
      at = at + step;
    }
    return;
  }
  if (sound) {
    // A solid facing in, or of undetermined orientation: its weight is not
    // given, and the dot says so.
    AddDot(doc, ImmeasurableText(), anchor);
    return;
  }
  SelectBody(body);
  AddDot(doc, ImmeasurableText(), anchor);
  AddDot(doc, Text(L"Invalid Object.", L"無効なオブジェクトです。 "), anchor + step);
}

// A body counts as fine only if it was measured, faces out, is manifold and valid, and has a
// computable, non-negative volume. Any other body is selected and its orientation is printed.
bool ProblemBodyCheck(CRhinoObject& body, const RhinoBrepMeasure& m) {
  bool problem = true;
  if (m.outcome == RhinoMeasured::measured && m.orientation == 1 && m.manifold && m.valid) {
    // A volume that cannot be computed counts as a problem; a zero volume
    // does not.
    problem = !m.volume_ok || m.volume < 0;
  }
  if (!problem) return false;
  SelectBody(body);
  RhinoApp().Print(L"breptype is %d\t", m.orientation);
  return true;
}

}  // namespace kit
