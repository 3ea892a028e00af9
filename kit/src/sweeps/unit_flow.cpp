// Unit objects flowed from their base onto target surfaces.
#include "kit/sweeps/unit_flow.h"

#include "kit/shell/help_prompt.h"
#include "rhino_spacemorph.h"

namespace kit {

namespace {
// Flows a unit object from a base surface onto target surfaces. AskUnitAndBase gets the unit and
// its base surface. UnitFlow copies the base, turns a copy of the target with OrientedTarget, and
// morphs the unit between the two surfaces into the document; it tallies every attempt and every
// missing or invalid result. UnitOptionLoop runs a change loop offering flip and rotate, plus
// count changes when cells are used, and passes the chosen option to the caller's rebuild.
constexpr int kQuarterTurns = 4;  // four quarter turns restore a surface
}  // namespace

CRhinoCommand::result AskUnitAndBase(const ShellCommand& command, UnitSource& out) {
  // Cleared first, so a failed step leaves no earlier unit or base behind.
  out = UnitSource();
  {
    CRhinoGetObject go;
    go.SetGeometryFilter(ON::surface_object | ON::polysrf_filter);
    go.SetCommandPrompt(Text(L"Select surface of polysurface to put side by side",
                             L"配置するサーフェス、またはポリサーフェスを選択。コマンドヘルプは'H'キー。"));
    if (!GetObjectsWithHelpKey(go, command, 1, 1) || go.ObjectCount() < 1) return CRhinoCommand::failure;
    out.unit = go.Object(0).Object();
    if (!out.unit) return CRhinoCommand::failure;
  }
  CRhinoGetObject go;
  go.EnablePreSelect(false, true);
  go.SetGeometryFilter(ON::surface_object);
  go.SetCommandPrompt(Text(L"Select base surface", L"ベースとなるサーフェスを選択"));
  if (go.GetObjects(1, 1) != CRhinoGet::object || go.ObjectCount() < 1) return CRhinoCommand::failure;
  const CRhinoObjRef& ref = go.Object(0);
  out.base = ref.Surface();
  // When the pick yields no surface, the underlying surface of the picked face is used instead.
  if (!out.base && ref.Face()) out.base = ref.Face()->SurfaceOf();
  // Having no base after a successful pick returns cancel, not failure.
  return out.base ? CRhinoCommand::success : CRhinoCommand::cancel;
}

// Each quarter turn transposes u and v and then reverses u; an odd flip count reverses u once
// more. Negative counts wrap: rotate_count -1 gives ((-1 % 4) + 4) % 4 = 3 turns. Any failed step
// returns null.
std::unique_ptr<ON_Surface> OrientedTarget(const ON_Surface& target, int rotate_count, int flip_count) {
  std::unique_ptr<ON_Surface> s(target.DuplicateSurface());
  if (!s) return nullptr;
  const int turns = ((rotate_count % kQuarterTurns) + kQuarterTurns) % kQuarterTurns;
  for (int k = 0; k < turns; k++)
    if (!s->Transpose() || !s->Reverse(0)) return nullptr;
  if (flip_count % 2 != 0 && !s->Reverse(0)) return nullptr;
  return s;
}

const CRhinoObject* UnitFlow(CRhinoDoc& doc, const UnitSource& source, const ON_Surface& target, int rotate_count,
                             int flip_count, UnitFlowCounts& counts) {
  // Counted before anything can fail, so produced includes attempts that make nothing.
  counts.produced++;
  std::unique_ptr<ON_Surface> from(source.base ? source.base->DuplicateSurface() : nullptr);
  std::unique_ptr<ON_Surface> to = OrientedTarget(target, rotate_count, flip_count);
  const CRhinoObject* made = nullptr;
  if (from && to && source.unit) {
    CRhinoSporphSpaceMorph morph;
    morph.m_source_surface = from.get();
    morph.m_target_surface = to.get();
    morph.m_source_domain0 = from->Domain(0);
    morph.m_target_domain0 = to->Domain(0);
    morph.m_source_domain1 = from->Domain(1);
    morph.m_target_domain1 = to->Domain(1);
    morph.SetTolerance(doc.AbsoluteTolerance());
    made = doc.MorphObject(source.unit, morph, true, false);
  }
  // A missing object, or one with invalid geometry, is counted as invalid, but any object that was
  // made is still returned.
  if (!made || !made->Geometry() || !made->Geometry()->IsValid()) counts.invalid++;
  return made;
}

ChangeLoopEnd UnitOptionLoop(CRhinoDoc& doc, bool with_cells, const wchar_t* prompt_ja,
                             std::vector<const CRhinoObject*>& run, const std::function<void(UnitOption)>& rebuild,
                             const std::function<bool()>& stop) {
  struct Entry {
    const wchar_t* english;
    const wchar_t* japanese;
    UnitOption option;
  };
  static const Entry kEntries[] = {{L"Flip", L"反転", UnitOption::flip},
                                   {L"Rotate", L"90°回転", UnitOption::rotate},
                                   {L"Increase", L"数を増やす", UnitOption::increase},
                                   {L"Decrease", L"数を減らす", UnitOption::decrease}};
  // The count options, the last two entries, are offered only when cells are used.
  const int offered = with_cells ? 4 : 2;
  UnitOption chosen = UnitOption::flip;
  ChangeLoopSettings settings;
  settings.prompt_ja = prompt_ja;
  settings.stop = stop;
  settings.on_option = [&](const CRhinoCommandOption& option) {
    // Option indexes are 1-based in the order added, so index k maps to kEntries[k-1]. Indexes
    // beyond the offered count are refused.
    if (option.m_index < 1 || option.m_index > offered) return false;
    chosen = kEntries[option.m_index - 1].option;
    return true;
  };
  // rebuild receives chosen, which starts as flip and then holds the last option accepted by
  // on_option.
  return ChangeParameterLoop(
      doc,
      [&](CRhinoGet& get) {
        for (int k = 0; k < offered; k++)
          get.AddCommandOption(CRhinoCommandOptionName(kEntries[k].english, Text(kEntries[k].english, kEntries[k].japanese)));
      },
      run, [&] { rebuild(chosen); }, settings);
}

}  // namespace kit
