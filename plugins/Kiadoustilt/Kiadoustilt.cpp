// Kiadoustilt: weighs one stone in carats and scales it, with its collet and
// parts, about a point under the stone's centre at the lowest height of the
// set, so that the stone weighs the typed carats.
#include <cmath>
#include <memory>
#include <vector>

#include "kit/stones/carats.h"
#include "kit/stones/circles.h"
#include "kit/shell/escape_watch.h"
#include "kit/shell/shell.h"
#include "kit/transforms/object_moves.h"

class CCommandKiadoustilt : public kit::ShellCommand {
 public:
  CCommandKiadoustilt() : kit::ShellCommand("Kiadoustilt") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Kiadoustilt)

namespace {

// Dot texts: a brep stone, a mesh stone, and the parts (English, then Japanese).
const kit::VolumeCheckTexts kStoneBrepEn = {L" This object is not solid. ", L" Object may be invalid or non-manifold ",
                                            L"Immeasurable object", L" This object has minus volume. "};
const kit::VolumeCheckTexts kStoneBrepJa = {
    L" このオブジェクトは、ソリッドではありません。 ",
    L" このオブジェクトは有効なオブジェクトではないか、ノンマニホールドオブジェクトです!!! ",
    L" このオブジェクトは、体積を計算できません。", L" このオブジェクトは、マイナスの体積を持っています。"};
kit::VolumeCheckRule StoneRule() {
  const bool ja = kit::IsJapanese();
  // A mesh stone has the diamond weighing's texts, but for the Japanese
  // immeasurable text.
  kit::VolumeCheckTexts mesh = kit::DiamondDotTexts();
  if (ja) mesh.immeasurable = L" このオブジェクトは、体積を計算できません。";
  return {ja ? kStoneBrepJa : kStoneBrepEn, mesh, kit::AnchorBox::tight};
}

kit::VolumeCheckRule PartRule() {
  const kit::VolumeCheckTexts& t = kit::DiamondDotTexts();
  return {t, t, kit::AnchorBox::tight};
}

// The tight box of a stone that can be weighed: of its brep form or of its
// mesh. False for other objects.
bool StoneBox(const CRhinoObject* obj, ON_BoundingBox& box) {
  if (!obj || !obj->Geometry()) return false;
  if (obj->ObjectType() == ON::brep_object) {
    std::unique_ptr<ON_Brep> copy(obj->Geometry()->BrepForm());
    return copy && copy->GetTightBoundingBox(box, false, nullptr);
  }
  if (obj->ObjectType() == ON::mesh_object) {
    const ON_Mesh* mesh = ON_Mesh::Cast(obj->Geometry());
    return mesh && mesh->GetTightBoundingBox(box, false, nullptr);
  }
  return false;
}

// The uniform factor that makes a stone of `volume` weigh `new_carats` by
// the weighing's own rule: the ratio of the cube roots of the volume that
// weighs that much and the stone's volume (not of the two weights, which
// differ by 1.13 more than the volumes when they lie on both sides of the
// small-stone limit).
double CaratScaleFactor(double new_carats, double volume) {
  const double new_volume = kit::VolumeFromCarats(new_carats, volume, kit::kDiamondCaratFactor);
  return std::pow(new_volume, 1.0 / 3.0) / std::pow(volume, 1.0 / 3.0);
}

}  // namespace

CRhinoCommand::result CCommandKiadoustilt::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document() ? context.Document() : RhinoApp().ActiveDoc();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject stone_get;
  stone_get.SetGeometryFilter(0x200028);
  stone_get.AcceptString(true);
  if (kit::AskObjects(stone_get, *this, L"Select Diamond", L"ダイヤモンドを選択。コマンドヘルプは'H'キー。", 1, 1) !=
      CRhinoGet::object)
    return CRhinoCommand::failure;
  const CRhinoObjRef stone = stone_get.Object(0);

  // Escape stops the weighing and the part checks; the watcher stays armed to
  // the end of the command.
  kit::EscapeKeyWatcher watch(false);
  watch.Start();
  auto cancelled = [&] {
    watch.Stop();
    RhinoApp().Print(L"\nCommand canceled.\n");
    doc->Redraw();
    return CRhinoCommand::success;
  };
  RhinoApp().SetCommandPrompt(kit::Text(L"This process may take a few minutes... To cancel,press Esc...\n",
                                        L"このプロセスには、数分かかることがあります... "
                                        L"キャンセルするには、Escキーを押してください...\n"));
  ON_3dPoint pivot(0, 0, 0);

  // Weighing: the pivot lies under the centre of the stone's tight box.
  if (watch.IsCancelled()) return cancelled();
  kit::CaratSum sum;
  ON_BoundingBox box;
  double volume = 0;
  if (StoneBox(stone.Object(), box)) {
    pivot = ON_3dPoint(box.Center().x, box.Center().y, box.m_min.z);
    if (kit::VolumeCheckDots(*doc, stone.Object(), StoneRule(), &volume) == kit::VolumeOutcome::measured)
      sum.Add(volume);
  }
  const double weight = sum.Carats(kit::kDiamondCaratFactor);
  RhinoApp().Print(kit::Text(L"Total weight is %f carats with %d diamonds\n",
                             L"トータルのカラット数は %f carats ダイヤモンドの数は %d diamonds\n"),
                   weight, sum.count);
  // A stone without a weight gives no scale factor.
  if (!(weight > 0.0)) {
    RhinoApp().Print(kit::Text(L"The stone could not be weighed, so nothing is scaled.\n",
                               L"石の重さを計算できないため、スケールしません。\n"));
    doc->Redraw();
    return CRhinoCommand::nothing;
  }

  // Collet and parts that follow the stone.
  std::vector<CRhinoObjRef> parts;
  const CRhinoGet::result parts_rc =
      kit::AskSetParts(L"Select collet and parts to scale together or Press Enter",
                       L"セットでスケールする石枠及びパーツがあれば選択。"
                       L"選択しない場合は、Enterキーを押してください",
                       false, parts);
  if (parts_rc != CRhinoGet::object && parts_rc != CRhinoGet::nothing) return CRhinoCommand::cancel;

  // The new weight; 0 and below give no factor and are asked again.
  CRhinoGetNumber number_get;
  number_get.SetCommandPrompt(kit::Text(L"New carat number.Current value:", L"変更するカラット数を指定。現在値:"));
  number_get.SetDefaultNumber(weight);
  number_get.SetLowerLimit(0.0, true);
  if (number_get.GetNumber() != CRhinoGet::number) return number_get.CommandResult();
  const double wanted = number_get.Number();

  // Parts lower the pivot to the lowest point of the set and are checked
  // (problem parts get their dots and are still scaled).
  for (const CRhinoObjRef& part : parts) {
    if (watch.IsCancelled()) return cancelled();
    const CRhinoObject* obj = part.Object();
    if (!obj || obj->ObjectType() != ON::brep_object || !obj->Geometry() || !obj->Geometry()->HasBrepForm())
      continue;
    ON_BoundingBox part_box;
    if (obj->GetTightBoundingBox(part_box, false, nullptr) && part_box.m_min.z < pivot.z) pivot.z = part_box.m_min.z;
    kit::VolumeCheckDots(*doc, obj, PartRule(), nullptr);
  }

  const ON_Xform scale = ON_Xform::ScaleTransformation(pivot, CaratScaleFactor(wanted, volume));
  // The stone and every part with a brep form, scaled together or not at
  // all; a part that is the stone again is scaled once.
  std::vector<const CRhinoObject*> set = {stone.Object()};
  std::vector<int> pick_number = {0};  // of each part in the parts prompt, from 1
  for (size_t i = 0; i < parts.size(); i++) {
    const CRhinoObject* obj = parts[i].Object();
    if (!obj || !obj->Geometry() || !obj->Geometry()->HasBrepForm()) {
      RhinoApp().Print(L"noBrep!");
      continue;
    }
    set.push_back(obj);
    pick_number.push_back((int)i + 1);
  }
  const kit::WholeTransform scaled = kit::TransformWhole(*doc, set, scale);
  if (!scaled.done) {
    kit::PrintScaleRefusal(scaled, set, pick_number);
    doc->Redraw();
    return CRhinoCommand::failure;
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
