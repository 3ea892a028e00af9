// Beitam: a row (or column) of one surface's control points exchanges
// places with the row (column) that one more picked point names, point by
// point at the same position along the row.
#include <vector>

#include "kit/grips/grip_selection.h"
#include "kit/grips/grip_swaps.h"
#include "kit/shell/shell.h"

class CCommandBeitam : public kit::ShellCommand {
 public:
  CCommandBeitam() : kit::ShellCommand("Beitam") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Beitam)

namespace {

const kit::TwoTexts& kNotSurface = kit::kNonSurfaceMessage;
// Printed when a first-set grip has no partner on the target row or column.
const kit::TwoTexts kNoRow = {L"First set and second set don't match.", L"二つのセットがマッチしません。"};

// A surface object whose surface passes the validity test.
bool IsValidSurfaceOwner(const CRhinoObject* owner) {
  // Only brep objects qualify; the surface taken from them must also pass IsValid.
  if (!owner || owner->ObjectType() != ON::brep_object) return false;
  const ON_Surface* s = CRhinoObjRef(owner).Surface();
  return s && s->IsValid();
}

}  // namespace

CRhinoCommand::result CCommandBeitam::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  CRhinoGetObject go;
  const kit::TwoTexts first = {L"Select first set of surface control points",
                               L"位置を入れ替えるサーフェスのコントロールポイントの一つ目のセットを選択。選び終わったら、Enterキーを押してください。コマンドヘルプは'H'キー。"};
  if (!kit::AskForGrips(go, first, this, 2, 0)) return CRhinoCommand::failure;
  CRhinoXformObjectList list;
  list.AddObjects(go, true);
  if (list.GripCount() < 1) return CRhinoCommand::failure;
  // Every grip of the first set must belong to one object, since partners are looked up on that
  // owner.
  if (list.GripOwnerCount() != 1) {
    kit::PrintText(kit::kPluralOwnersMessage);
    return CRhinoCommand::failure;
  }
  CRhinoObject* owner = list.m_grip_owners[0];
  if (!IsValidSurfaceOwner(owner)) {
    kit::PrintText(kNotSurface);
    return CRhinoCommand::failure;
  }

  go.ClearObjects();
  go.EnablePreSelect(false, true);
  const kit::TwoTexts second = {L"Select Second set of surface control points",
                                L"位置を入れ替えるサーフェスのコントロールポイントの二つ目のセットを選択。選び終えたら、Enterキーを押してください"};
  // Returns the getter's own result rather than a fixed failure.
  if (!kit::AskForGrips(go, second, nullptr, 1, 1)) return go.CommandResult();
  CRhinoXformObjectList target;
  target.AddObjects(go, true);
  if (target.GripCount() < 1) return CRhinoCommand::failure;
  if (!IsValidSurfaceOwner(target.m_grip_owners[0])) {
    kit::PrintText(kNotSurface);
    return CRhinoCommand::failure;
  }
  // Only the first grip of the second set is checked; it must sit on the same surface as the first
  // set.
  if (target.m_grip_owners[0] != owner) {
    kit::PrintText({L"Error!!! Control points of another object are selected.",
                    L"Error!!!１つ目と２つ目のセットで別のオブジェクトのコントロールポイントが選ばれています。"});
    return CRhinoCommand::failure;
  }

  // The partner of each first-set grip, all found before anything moves.
  const ON_2dex A0 = kit::FirstCVIndex(list.m_grips[0]), A1 = kit::FirstCVIndex(list.m_grips[1]);
  const ON_2dex T = kit::FirstCVIndex(target.m_grips[0]);
  // The first two grips decide the direction: equal i means a row, else equal j means a column; if
  // neither, no partner is ever found and the command fails.
  const bool row = A1.i == A0.i, column = !row && A1.j == A0.j;
  std::vector<CRhinoGripObject*> partners;
  for (const CRhinoGripObject* g : list.m_grips) {
    const ON_2dex a = kit::FirstCVIndex(g);
    CRhinoGripObject* partner = nullptr;
    // A row grip at (i, j) pairs with the target's row at the same j: with A0 = (2,0), A1 = (2,3)
    // and T = (5,1), grip (2,3) pairs with (5,3).
    if (row && a.i == A0.i) partner = owner->m_grips->GripAtCV(T.i, a.j);
    if (column && a.j == A0.j) partner = owner->m_grips->GripAtCV(a.i, T.j);
    if (!partner) {
      kit::PrintText(kNoRow);
      return CRhinoCommand::failure;
    }
    partners.push_back(partner);
  }
  // Swaps start only after every partner is found, so a missing partner leaves the surface
  // unchanged.
  for (int k = 0; k < list.GripCount(); k++) {
    kit::GripPairSwap(list.m_grips[k], partners[(size_t)k]);
    partners[(size_t)k]->Select(true, true, true);
  }
  // The owner is rebuilt once, after all swaps are done.
  kit::RebuildGripOwner(*doc, owner);
  return CRhinoCommand::success;
}
