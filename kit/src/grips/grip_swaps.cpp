// Grip pair swaps and the owner rebuilds of the control-point editors.
#include "kit/grips/grip_swaps.h"

#include <memory>

namespace kit {

const TwoTexts kUnbuiltCurveMessage = {
    L"The control points left make no curve: the curve stays as it was.\n",
    L"残りのコントロールポイントでは曲線が作れないため、曲線はそのままです。\n"};

void GripPairSwap(CRhinoGripObject* a, CRhinoGripObject* b) {
  if (!a || !b || a == b) return;
  // The position of a is saved before a moves, because afterwards a's Point() would read b's
  // position and b would not move.
  const ON_3dPoint saved = a->Point().point;
  a->MoveGrip(b->Point().point);
  b->MoveGrip(saved);
}

CRhinoObject* RebuildGripOwner(CRhinoDoc& doc, CRhinoObject* owner) {
  if (!owner || !owner->m_grips) return nullptr;
  // The unique_ptr deletes the built object on each early return; it is released only after the
  // document has replaced the owner with it.
  std::unique_ptr<CRhinoObject> built(owner->m_grips->NewObject());
  if (!built) return nullptr;
  if (!doc.ReplaceObject(CRhinoObjRef(owner), built.get())) return nullptr;
  doc.Redraw();
  return built.release();
}

CRhinoObject* RebuildOwnerAsNew(CRhinoDoc& doc, CRhinoObject* owner, CRhinoObject* built) {
  std::unique_ptr<CRhinoObject> fresh(built);
  if (!owner) return nullptr;
  // If the built object is null, or the document does not add it, the owner stays, its grips are
  // reset and the message is printed.
  if (fresh && doc.AddObject(fresh.get())) {
    CRhinoObject* added = fresh.release();
    added->EnableGrips(true);
    doc.DeleteObject(owner, true);
    return added;
  }
  if (owner->m_grips) owner->m_grips->Reset();
  PrintText(kUnbuiltCurveMessage);
  return nullptr;
}

void PrintText(const TwoTexts& text) { RhinoApp().PrintText(ON_wString(text.Get()).ToUtf8()); }

}  // namespace kit
