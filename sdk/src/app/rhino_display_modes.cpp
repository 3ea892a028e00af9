// The session's list of display modes and the per-object display-mode
// references of object attributes.
#include "rhino_display_modes.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "rhino_doc.h"

namespace {

// One row of the mode list; entries made by InsertEmptyEntry hold no attributes.
struct Entry {
  std::shared_ptr<CDisplayPipelineAttributes> attrs;  // null: an entry without attributes
};

// Guards every read and change of the list below.
std::mutex g_mutex;

std::vector<Entry> BuiltIns() {
  return {{std::make_shared<CDisplayPipelineAttributes>(CRhinoDisplayAttrsMgr::WireframeId(), L"Wireframe")},
          {std::make_shared<CDisplayPipelineAttributes>(CRhinoDisplayAttrsMgr::ShadedId(), L"Shaded")},
          {std::make_shared<CDisplayPipelineAttributes>(CRhinoDisplayAttrsMgr::RenderedId(), L"Rendered")}};
}

std::vector<Entry>& List() {
  // Built on first use with the three built-in modes, in the order wireframe, shaded, rendered.
  static std::vector<Entry> list = BuiltIns();
  return list;
}

// Clamps an insert position into 0..size, so a negative index inserts first and a large one
// appends. It is called only under g_mutex.
int Clamp(int index) { return std::max(0, std::min(index, (int)List().size())); }

}  // namespace

const ON_UUID& CRhinoDisplayAttrsMgr::WireframeId() {
  static const ON_UUID id = ON_UuidFromString("4E1B1C5A-0D2F-4C7B-9E0A-6B1D2C3E4F01");
  return id;
}
const ON_UUID& CRhinoDisplayAttrsMgr::ShadedId() {
  static const ON_UUID id = ON_UuidFromString("4E1B1C5A-0D2F-4C7B-9E0A-6B1D2C3E4F02");
  return id;
}
const ON_UUID& CRhinoDisplayAttrsMgr::RenderedId() {
  static const ON_UUID id = ON_UuidFromString("4E1B1C5A-0D2F-4C7B-9E0A-6B1D2C3E4F03");
  return id;
}

int CRhinoDisplayAttrsMgr::GetDisplayAttrsList(DisplayAttrsMgrList& list) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The output is cleared first and gets one descriptor per entry, with empty entries included as
  // a null m_pAttrs. The pointers are owned by the list and stay valid only while their entry
  // remains in it.
  list.Empty();
  for (const Entry& e : List()) {
    DisplayAttrsMgrListDesc d;
    d.m_pAttrs = e.attrs.get();
    list.Append(d);
  }
  return list.Count();
}

const CDisplayPipelineAttributes* CRhinoDisplayAttrsMgr::FindDisplayAttrs(const ON_UUID& id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Empty entries are skipped, and with duplicate ids the first match wins.
  for (const Entry& e : List())
    if (e.attrs && e.attrs->Id() == id) return e.attrs.get();
  return nullptr;
}

void CRhinoDisplayAttrsMgr::InsertDisplayAttrs(int index, const ON_UUID& id, const wchar_t* english_name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // An existing id is not checked for, so a duplicate can be inserted and FindDisplayAttrs then
  // returns the earlier entry.
  List().insert(List().begin() + Clamp(index),
                Entry{std::make_shared<CDisplayPipelineAttributes>(id, english_name ? english_name : L"")});
}

void CRhinoDisplayAttrsMgr::InsertEmptyEntry(int index) {
  std::lock_guard<std::mutex> lock(g_mutex);
  List().insert(List().begin() + Clamp(index), Entry{});
}

bool CRhinoDisplayAttrsMgr::RemoveDisplayAttrs(const ON_UUID& id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& list = List();
  // Only the first entry with the id is removed.
  auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.attrs && e.attrs->Id() == id; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

void CRhinoDisplayAttrsMgr::Reset() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Fresh built-ins replace every entry, added or built-in, so pointers obtained earlier no longer
  // refer to list entries.
  List() = BuiltIns();
}

bool CRhinoObjectAttributes::AddDisplayMaterialRef(const ON_DisplayMaterialRef& ref) {
  // Nil viewport or material ids are refused, and adding for a viewport that already has a
  // reference overwrites the first one found.
  if (ref.m_viewport_id == ON_nil_uuid || ref.m_display_material_id == ON_nil_uuid) return false;
  for (ON_DisplayMaterialRef& r : m_dmref)
    if (r.m_viewport_id == ref.m_viewport_id) {
      r = ref;
      return true;
    }
  m_dmref.push_back(ref);
  return true;
}

// ref may be null to test for presence only.
bool CRhinoObjectAttributes::FindDisplayMaterialRef(const ON_UUID& viewport_id, ON_DisplayMaterialRef* ref) const {
  for (const ON_DisplayMaterialRef& r : m_dmref)
    if (r.m_viewport_id == viewport_id) {
      if (ref) *ref = r;
      return true;
    }
  return false;
}

RhinoObjectLook RhinoObjectLookIn(const CRhinoObject& object, const ON_UUID& viewport_id) {
  ON_DisplayMaterialRef ref;
  // No reference for the viewport, or one naming a mode other than the three built-ins, gives
  // view_default.
  if (!object.Attributes().FindDisplayMaterialRef(viewport_id, &ref)) return RhinoObjectLook::view_default;
  if (ref.m_display_material_id == CRhinoDisplayAttrsMgr::WireframeId()) return RhinoObjectLook::wireframe;
  if (ref.m_display_material_id == CRhinoDisplayAttrsMgr::ShadedId()) return RhinoObjectLook::shaded;
  if (ref.m_display_material_id == CRhinoDisplayAttrsMgr::RenderedId()) return RhinoObjectLook::rendered;
  return RhinoObjectLook::view_default;
}
