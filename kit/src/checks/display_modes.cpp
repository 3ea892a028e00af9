// Display modes per object: the name rule, the lookup and the edits.
#include "kit/checks/display_modes.h"

#include "kit/checks/deviation_dots.h"
#include "kit/shell/help_prompt.h"

#include <cwchar>
#include <string>

namespace kit {
namespace {

// Separators are dropped only from the mode name, never from the target.
bool IsSeparator(wchar_t c) { return c == L'_' || c == L' ' || c == L'-' || c == L',' || c == L'.'; }

// Folds ASCII A–Z only; every other character stays as it is.
wchar_t Fold(wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c; }

}  // namespace

// For example, "Zebra_Check" matches "zebracheck" and "ZEBRACHECK", but not "zebra check", because
// the target keeps its space. A null argument on either side never matches.
bool DisplayModeNameMatches(const wchar_t* english_name, const wchar_t* target) {
  if (!english_name || !target) return false;
  std::wstring stripped;
  for (const wchar_t* p = english_name; *p; p++)
    if (!IsSeparator(*p)) stripped += Fold(*p);
  std::wstring wanted;
  for (const wchar_t* p = target; *p; p++) wanted += Fold(*p);
  return stripped == wanted;
}

}  // namespace kit

namespace kit {
namespace {

// Writes the object's attributes back with the reference added; false when
// the document refused the copy.
bool GiveReference(CRhinoDoc& doc, const CRhinoObject* object, const ON_DisplayMaterialRef& ref) {
  // The attributes are copied, the reference is added to the copy, and the copy is written back
  // with ModifyObjectAttributes.
  ON_3dmObjectAttributes attributes = object->Attributes();
  attributes.AddDisplayMaterialRef(ref);
  return doc.ModifyObjectAttributes(CRhinoObjRef(object), attributes, false);
}

}  // namespace

// Takes the first mode whose English name matches. mode_id may be null when only existence
// matters. A miss prints the target name.
bool DisplayModeByName(const wchar_t* target, ON_UUID* mode_id) {
  DisplayAttrsMgrList list;
  if (CRhinoDisplayAttrsMgr::GetDisplayAttrsList(list) < 1) return false;
  for (int i = 0; i < list.Count(); i++) {
    const CDisplayPipelineAttributes* attrs = list[i].m_pAttrs;
    if (!attrs || !DisplayModeNameMatches(attrs->EnglishName(), target)) continue;
    if (mode_id) *mode_id = attrs->Id();
    return true;
  }
  RhinoApp().Print(L" \"%ls\" display mode not found.\n", target ? target : L"");
  return false;
}

// The reference ties the mode to the active view's viewport only. A picked object is used only if
// the document still maps its id to that same pointer and it is not deleted. The second branch
// selects the picks and gives the mode to every active object left unselected. It fails only with
// no active view.
bool DisplayModeOverride(CRhinoDoc& doc, const std::vector<CRhinoObject*>& picked, const ON_UUID& mode_id,
                         ModeTargets targets) {
  CRhinoView* view = RhinoApp().ActiveView();
  if (!view) return false;
  ON_DisplayMaterialRef ref;
  ref.m_viewport_id = view->Viewport().VP().ViewportId();
  ref.m_display_material_id = mode_id;
  if (targets == ModeTargets::picked) {
    for (CRhinoObject* o : picked)
      if (doc.LookupObject(o->Id()) == o && !o->IsDeleted()) GiveReference(doc, o, ref);
  } else {
    for (CRhinoObject* o : picked)
      if (doc.LookupObject(o->Id()) == o && !o->IsDeleted()) o->Select(true, true, true);
    // The unselected objects are gathered during the iteration and only edited after it ends.
    std::vector<CRhinoObject*> others;
    CRhinoObjectIterator it(doc, CRhinoObjectIterator::normal_or_locked_objects, CRhinoObjectIterator::active_objects);
    for (CRhinoObject* o = it.First(); o; o = it.Next())
      if (!o->IsSelected()) others.push_back(o);
    for (CRhinoObject* o : others) GiveReference(doc, o, ref);
  }
  doc.Redraw();
  return true;
}

// The mode is looked up before any prompt, so an unknown mode ends with nothing and without
// asking. The limits 1 and 0 allow any number of picks.
CRhinoCommand::result RunDisplayModeCommand(const ShellCommand& command, const CRhinoCommandContext& context,
                                            const wchar_t* mode_name,
                                            ModeTargets targets, const wchar_t* english_prompt,
                                            const wchar_t* japanese_prompt) {
  ON_UUID mode_id = ON_nil_uuid;
  if (!DisplayModeByName(mode_name, &mode_id)) return CRhinoCommand::nothing;
  CRhinoDoc* doc = CheckDocument(context);
  if (!doc) return CRhinoCommand::failure;
  CRhinoGetObject go;
  go.SetGeometryFilter(ON::surface_object | ON::brep_object | ON::mesh_object);
  go.SetCommandPrompt(Text(english_prompt, japanese_prompt));
  if (!GetObjectsWithHelpKey(go, command, 1, 0)) return CRhinoCommand::failure;
  std::vector<CRhinoObject*> picked;
  for (int i = 0; i < go.ObjectCount(); i++)
    if (const CRhinoObject* o = go.Object(i).Object()) picked.push_back(const_cast<CRhinoObject*>(o));
  return DisplayModeOverride(*doc, picked, mode_id, targets) ? CRhinoCommand::success : CRhinoCommand::failure;
}

// Gathers every active object that carries display references, then strips them all. It returns
// the count of objects changed.
int ClearDisplayModes(CRhinoDoc& doc) {
  std::vector<CRhinoObject*> with_modes;
  CRhinoObjectIterator it(doc, CRhinoObjectIterator::normal_or_locked_objects, CRhinoObjectIterator::active_objects);
  for (CRhinoObject* o = it.First(); o; o = it.Next())
    if (o->Attributes().DisplayMaterialRefCount() > 0) with_modes.push_back(o);
  for (CRhinoObject* o : with_modes) {
    ON_3dmObjectAttributes attributes = o->Attributes();
    attributes.RemoveAllDisplayMaterialRefs();
    doc.ModifyObjectAttributes(CRhinoObjRef(o), attributes, false);
  }
  doc.Redraw();
  return (int)with_modes.size();
}

// Each locked active object is unlocked and then hidden, and the count of these objects is
// returned.
int HideLockedObjects(CRhinoDoc& doc) {
  std::vector<CRhinoObject*> locked;
  CRhinoObjectIterator it(doc, CRhinoObjectIterator::normal_or_locked_objects, CRhinoObjectIterator::active_objects);
  for (CRhinoObject* o = it.First(); o; o = it.Next())
    if (o->IsLocked()) locked.push_back(o);
  for (CRhinoObject* o : locked) {
    doc.UnlockObject(CRhinoObjRef(o), false);
    doc.HideObject(CRhinoObjRef(o), false);
  }
  doc.Redraw();
  return (int)locked.size();
}

}  // namespace kit
