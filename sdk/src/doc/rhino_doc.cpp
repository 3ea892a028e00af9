// The document: the object table with soft deletion, add / replace /
// transform, selection, deferred redraws and undo records.
#include <cmath>
#include <map>
#include <mutex>

#include "brep/affine_map.h"
#include "brep/shape_checks.h"
#include "doc/doc_tallies.h"
#include "doc/finite_extent.h"
#include "on_finite.h"
#include "rhino_app.h"
#include "rhino_doc.h"
#include "rhino_events.h"
#include "rhino_transform_check.h"

#include "grips/grips_internal.h"
#include "morph/morph_internal.h"

namespace {

unsigned int g_next_doc_serial = 1;

// Kept for the whole process: a document may outlive ordinary statics.
std::mutex& TallyLock() {
  static auto* lock = new std::mutex();
  return *lock;
}
std::map<const CRhinoDoc*, rhsdk::DocTallies>& TallyTable() {
  static auto* table = new std::map<const CRhinoDoc*, rhsdk::DocTallies>();
  return *table;
}

// Why geometry entering the document is refused, as the clause that follows
// "Nothing was added to the document: "; empty when it is admitted or when
// it is refused without a word (no finite extent).
// - the finiteness rule (on_finite.h), kept apart from the extent test;
// - a finite, non-empty extent;
// - the shape check reading a document applies to its breps: a brep that
//   fails it could not be opened again once saved.
bool Admissible(const ON_Geometry* g, std::string* why) {
  why->clear();
  if (g && !ON_IsFiniteGeometry(*g, why)) return false;
  if (!HasFiniteExtent(g)) return false;
  const ON_Brep* b = ON_Brep::Cast(g);
  return !b || occt_bridge::BrepIsSound(*b, why);
}

void SayNothingAdded(const std::string& why) {
  if (!why.empty()) RhinoApp().PrintText("Nothing was added to the document: " + why + ".\n");
}

// A move, turn or mirror: what passed the shape check still passes it.
bool IsRigid(const ON_Xform& xf) {
  if (!xf.IsSimilarity()) return false;
  const double(*m)[4] = xf.m_xform;
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  return std::fabs(std::fabs(det) - 1.0) < 1e-12;
}

// A transform the geometry refused (the engine cannot scale a shape to
// 1e300): why, when its result would break the rule; else empty.
std::string TransformBeyondLimit(const ON_Geometry& g, const ON_Xform& xf) {
  ON_BoundingBox b;
  if (!g.GetBoundingBox(b, false) || !b.IsValid()) return std::string();
  ON_3dPoint corners[8];
  b.GetCorners(corners);
  for (const ON_3dPoint& c : corners) {
    std::string why;
    if (!ON_IsFiniteGeometry(ON_Point(xf * c), &why)) return "the result " + why.substr(sizeof("the point ") - 1);
  }
  return std::string();
}

bool FiniteXform(const ON_Xform& xf) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      if (!std::isfinite(xf.m_xform[i][j])) return false;
  return true;
}

// A new object holding a copy of g (surfaces as one-face breps), or null.
CRhinoObject* NewObjectFor(const ON_Geometry& g) {
  CRhinoObject* o = nullptr;
  ON_Geometry* copy = nullptr;
  if (ON_Brep::Cast(&g)) {
    o = new CRhinoBrepObject();
    copy = g.DuplicateGeometry();
  } else if (const ON_Surface* s = ON_Surface::Cast(&g)) {
    o = new CRhinoBrepObject();
    copy = s->BrepForm();
  } else if (ON_Curve::Cast(&g)) {
    o = new CRhinoCurveObject();
    copy = g.DuplicateGeometry();
  } else if (ON_Mesh::Cast(&g)) {
    o = new CRhinoMeshObject();
    copy = g.DuplicateGeometry();
  } else if (ON_TextDot::Cast(&g)) {
    o = new CRhinoTextDot();
    copy = g.DuplicateGeometry();
  } else if (ON_Point::Cast(&g)) {
    o = new CRhinoPointObject();
    copy = g.DuplicateGeometry();
  } else if (ON_NurbsCage::Cast(&g)) {
    o = new CRhinoCageObject();
    copy = g.DuplicateGeometry();
  }
  if (!o) return nullptr;
  if (!copy) {
    delete o;
    return nullptr;
  }
  o->SetGeometry(copy);
  return o;
}

// The checks of geometry entering the document, as reading a document
// applies them (Admissible). A refusal is printed (but for the extent) and
// counted.
bool Admits(const CRhinoDoc& doc, const ON_Geometry* g) {
  std::string why;
  if (Admissible(g, &why)) return true;
  SayNothingAdded(why);
  rhsdk::Tallies(doc).refused++;
  return false;
}

// Before a change that Undo and Redo walk: a document that is not modified
// stands at its saved state, so the number of records then is that state's;
// one marked modified where the saved state stood has left it for good.
void NoteSavedState(const CRhinoDoc& doc, bool modified, size_t records) {
  rhsdk::DocTallies& t = rhsdk::Tallies(doc);
  if (!modified) {
    t.saved_records = records;
    t.saved_known = true;
  } else if (t.saved_known && t.saved_records == records) {
    t.saved_known = false;
  }
}

// Whether `records` undo records leave the document as it was saved.
bool AtSavedState(const CRhinoDoc& doc, size_t records) {
  const rhsdk::DocTallies& t = rhsdk::Tallies(doc);
  return t.saved_known && t.saved_records == records;
}

}  // namespace

namespace rhsdk {

DocTallies& Tallies(const CRhinoDoc& doc) {
  std::lock_guard<std::mutex> hold(TallyLock());
  return TallyTable()[&doc];  // std::map: the reference stays valid as others come and go
}

}  // namespace rhsdk

CRhinoDoc::CRhinoDoc()
    : m_layer_table(*this), m_group_table(*this), m_serial(g_next_doc_serial++),
      m_captures(std::make_shared<CRhinoCaptureTable>()) {
  ON_Layer def;
  def.m_name = L"Default";
  def.m_id = ON_CreateUuid();
  m_layer_table.m_layers.push_back(def);
  m_layer_table.m_current = 0;
}

CRhinoDoc::~CRhinoDoc() {
  m_captures.reset();  // captive grips go before their owners
  for (CRhinoObject* o : m_objects) delete o;
  std::lock_guard<std::mutex> hold(TallyLock());
  TallyTable().erase(this);
}

int CRhinoDoc::ObjectCount(bool include_deleted) const {
  int n = 0;
  for (const CRhinoObject* o : m_objects)
    if (include_deleted || !o->m_deleted) n++;
  return n;
}

ON_UUID CRhinoDoc::FreshId() const {
  ON_UUID id = ON_CreateUuid();
  while (ON_UuidIsNil(id) || IdInUse(id)) id = ON_CreateUuid();
  return id;
}

CRhinoObjectAttributes CRhinoDoc::DefaultAttributes() const {
  CRhinoObjectAttributes a;
  a.m_layer_index = m_layer_table.CurrentLayerIndex();
  return a;
}

// ---------------------------------------------------------------------------
// Undo bookkeeping

void CRhinoDoc::NoteChange(CRhinoObject* obj) {
  m_modified = true;
  NoteChangeOutsideRecords();
  if (m_undo_depth == 0 || m_undoing || !obj) return;
  if (m_open.before.count(obj)) return;
  for (CRhinoObject* a : m_open.added)
    if (a == obj) return;  // added in this record: undo deletes it anyway
  ObjectState st;
  st.deleted = obj->m_deleted;
  st.attributes = obj->m_attributes;
  m_open.before[obj] = st;
}

void CRhinoDoc::NoteTablesChange() {
  m_modified = true;
  NoteChangeOutsideRecords();
  if (m_undo_depth == 0 || m_undoing || m_open.tables_changed) return;
  m_open.tables_changed = true;
  m_open.layers = m_layer_table.m_layers;
  m_open.current_layer = m_layer_table.m_current;
  m_open.groups = m_group_table.m_groups;
}

void CRhinoDoc::NoteCapturesChange() {
  m_modified = true;
  NoteChangeOutsideRecords();
  if (m_undo_depth == 0 || m_undoing || m_open.captures) return;
  m_open.captures = rhmorph::Snapshot(*m_captures);
}

void CRhinoDoc::BeginUndoRecord(const wchar_t* description) {
  if (m_undo_depth++ > 0) return;
  rhsdk::Tallies(*this).modified_before_record = m_modified;
  NoteSavedState(*this, m_modified, m_undo.size());
  m_open = UndoRecord();
  m_open.name = description ? description : L"";
}

void CRhinoDoc::EndUndoRecord() {
  if (m_undo_depth == 0) return;
  if (--m_undo_depth > 0) return;
  if (!m_open.Empty()) {
    // A saved state among the records undone goes with them.
    rhsdk::DocTallies& t = rhsdk::Tallies(*this);
    if (t.saved_records > m_undo.size()) t.saved_known = false;
    m_undo.push_back(std::move(m_open));
    m_redo.clear();  // a new change: what was undone cannot come back
  }
  m_open = UndoRecord();
}

void CRhinoDoc::RollbackUndoRecord() {
  if (m_undo_depth == 0) return;
  m_undo_depth = 0;
  Revert(m_open);
  m_open = UndoRecord();
  m_modified = rhsdk::Tallies(*this).modified_before_record;  // back as it was
}

bool CRhinoDoc::Undo() {
  if (m_undo.empty()) return false;
  NoteSavedState(*this, m_modified, m_undo.size());
  UndoRecord r = std::move(m_undo.back());
  m_undo.pop_back();
  UndoRecord after = StateLeftBy(r);
  Revert(r);
  m_redo.emplace_back(std::move(r), std::move(after));
  return true;
}

bool CRhinoDoc::Redo() {
  if (m_redo.empty()) return false;
  NoteSavedState(*this, m_modified, m_undo.size());
  std::pair<UndoRecord, UndoRecord> r = std::move(m_redo.back());
  m_redo.pop_back();
  // The state left is written as a record of "before" states: reverting to
  // it replays the change; the record itself can be undone again.
  m_undo.push_back(std::move(r.first));
  Revert(r.second);
  return true;
}

// What r touches, as it is now (the state r left while it is the newest
// record): objects, tables and captures, in the form Revert restores.
CRhinoDoc::UndoRecord CRhinoDoc::StateLeftBy(const UndoRecord& r) const {
  UndoRecord now;
  now.name = r.name;
  auto note = [&now](CRhinoObject* o) {
    ObjectState st;
    st.deleted = o->m_deleted;
    st.attributes = o->m_attributes;
    now.before[o] = st;
  };
  for (CRhinoObject* o : r.added) note(o);
  for (const auto& kv : r.before) note(kv.first);
  if (r.tables_changed) {
    now.tables_changed = true;
    now.layers = m_layer_table.m_layers;
    now.current_layer = m_layer_table.m_current;
    now.groups = m_group_table.m_groups;
  }
  if (r.captures) now.captures = rhmorph::Snapshot(*m_captures);
  return now;
}

void CRhinoDoc::NoteChangeOutsideRecords() {
  if (m_undo_depth > 0 || m_undoing) return;
  m_redo.clear();
  rhsdk::Tallies(*this).saved_known = false;  // no record takes this change back
}

void CRhinoDoc::Revert(UndoRecord& r) {
  m_undoing = true;
  // What changed, told to the watchers once the tables are consistent again.
  struct Told {
    CRhinoObject* obj;
    rhsdk::DocEvent event;
    bool attributes;
    CRhinoObjectAttributes old;
  };
  std::vector<Told> told;
  for (auto it = r.added.rbegin(); it != r.added.rend(); ++it) {
    if (!(*it)->m_deleted) told.push_back({*it, rhsdk::DocEvent::remove, false, {}});
    (*it)->m_deleted = true;
    (*it)->m_selected = 0;
  }
  for (auto& kv : r.before) {
    CRhinoObject* o = kv.first;
    bool was_deleted = o->m_deleted;
    CRhinoObjectAttributes old = o->m_attributes;
    int was_selected = o->m_selected;
    o->m_deleted = kv.second.deleted;
    o->m_attributes = kv.second.attributes;
    if (o->m_deleted || o->IsHidden()) o->m_selected = 0;
    if (was_deleted != o->m_deleted)
      told.push_back({o, o->m_deleted ? rhsdk::DocEvent::remove : rhsdk::DocEvent::undelete, false, {}});
    else if (!o->m_deleted)
      told.push_back({o, rhsdk::DocEvent::deselect, true, old});
    if (!o->m_deleted && was_selected && !o->m_selected) told.push_back({o, rhsdk::DocEvent::deselect, false, {}});
  }
  if (r.captures) rhmorph::Restore(*m_captures, *r.captures);
  if (r.tables_changed) {
    m_layer_table.m_layers = r.layers;
    m_layer_table.m_current = r.current_layer;
    m_group_table.m_groups = r.groups;
  }
  RebuildIdIndex();
  // Undo and Redo have set the records: modified unless back where it was saved.
  m_modified = !AtSavedState(*this, m_undo.size());
  m_undoing = false;
  for (Told& t : told) {
    if (t.attributes)
      rhsdk::NotifyAttributes(*this, *t.obj, t.old);
    else
      rhsdk::NotifyObject(t.event, *this, *t.obj);
  }
  if (r.tables_changed) rhsdk::NotifyLayerTable(*this);
}

void CRhinoDoc::RebuildIdIndex() {
  m_by_id.clear();
  for (CRhinoObject* o : m_objects)
    if (!o->m_deleted) m_by_id.emplace(o->Id(), o);
}

// ---------------------------------------------------------------------------
// Adding

bool CRhinoDoc::AttachObject(CRhinoObject* obj) {
  if (!obj || obj->m_doc) return false;
  CRhinoObjectAttributes& a = obj->m_attributes;
  if (ON_UuidIsNil(a.m_uuid) || IdInUse(a.m_uuid)) a.m_uuid = FreshId();
  int li = a.m_layer_index;
  if (li < 0 || li >= m_layer_table.LayerCount() || m_layer_table[li].m_deleted)
    a.m_layer_index = m_layer_table.CurrentLayerIndex();
  obj->m_doc = this;
  obj->m_serial = m_next_object_serial++;
  obj->m_deleted = false;
  obj->m_selected = 0;
  m_objects.push_back(obj);
  m_by_id[a.m_uuid] = obj;
  m_used_ids.insert(a.m_uuid);
  m_modified = true;
  rhsdk::Tallies(*this).added++;
  NoteChangeOutsideRecords();
  if (m_undo_depth > 0 && !m_undoing) m_open.added.push_back(obj);
  rhsdk::NotifyObject(rhsdk::DocEvent::add, *this, *obj);
  return true;
}

namespace {

// Attributes no one set: those of an object made without any (a default
// CRhinoTextDot, CRhinoCurveObject ...). A copy of another object's carries
// its id, a file's object its own, and the Add*Object helpers give theirs
// an id first, so none of those match.
bool NeverSet(const CRhinoObjectAttributes& a) {
  static const CRhinoObjectAttributes fresh;
  return ON_UuidIsNil(a.m_uuid) && a.m_layer_index == fresh.m_layer_index && a.m_name.IsEmpty() &&
         a.m_color == fresh.m_color && a.m_color_source == fresh.m_color_source && a.m_mode == fresh.m_mode &&
         a.m_dmref.empty() && a.m_group.empty() && a.m_analysis_modes.empty() && a.m_visible == fresh.m_visible &&
         a.m_url.IsEmpty() && a.m_object_decoration == fresh.m_object_decoration;
}

}  // namespace

bool CRhinoDoc::AddObject(CRhinoObject* obj, bool reference, bool in_history) {
  (void)in_history;
  if (!obj || obj->m_doc) return false;
  // A surface handed to a brep object is kept as its brep form.
  if (dynamic_cast<CRhinoBrepObject*>(obj) || dynamic_cast<CRhinoExtrusionObject*>(obj)) {
    if (!ON_Brep::Cast(obj->Geometry())) {
      const ON_Surface* s = ON_Surface::Cast(obj->Geometry());
      ON_Brep* b = s ? s->BrepForm() : nullptr;
      if (!b) return false;
      obj->SetGeometry(b);
    }
  }
  if (!Admits(*this, obj->Geometry())) return false;
  // An object made without attributes of its own takes the document's
  // defaults: the current layer.
  if (NeverSet(obj->m_attributes)) obj->m_attributes = DefaultAttributes();
  if (m_add_filter && !m_add_filter(*obj)) {
    rhsdk::Tallies(*this).refused++;
    return false;
  }
  obj->m_reference = reference;
  return AttachObject(obj);
}

template <class T>
static T* AddCopy(CRhinoDoc& doc, T* obj, const CRhinoObjectAttributes* a, bool reference) {
  if (!obj) return nullptr;
  obj->m_attributes = a ? *a : doc.DefaultAttributes();
  // Given attributes stay as they are, layer 0 included (AddObject tells
  // them from none by the id; a used one is replaced there).
  if (ON_UuidIsNil(obj->m_attributes.m_uuid)) obj->m_attributes.m_uuid = ON_CreateUuid();
  if (!doc.AddObject(obj, reference)) {
    delete obj;
    return nullptr;
  }
  return obj;
}

CRhinoCurveObject* CRhinoDoc::AddCurveObject(const ON_Curve& c, const CRhinoObjectAttributes* a, void* history,
                                             bool reference) {
  (void)history;
  auto* o = new CRhinoCurveObject();
  o->SetCurve(c);
  return AddCopy(*this, o, a, reference);
}

CRhinoCurveObject* CRhinoDoc::AddCurveObject(const ON_Circle& c, const CRhinoObjectAttributes* a, void* history,
                                             bool reference) {
  if (!c.IsValid()) return nullptr;
  return AddCurveObject(ON_ArcCurve(c), a, history, reference);
}

CRhinoCurveObject* CRhinoDoc::AddCurveObject(const ON_Line& l, const CRhinoObjectAttributes* a, void* history,
                                             bool reference) {
  return AddCurveObject(ON_LineCurve(l), a, history, reference);
}

CRhinoBrepObject* CRhinoDoc::AddBrepObject(const ON_Brep& b, const CRhinoObjectAttributes* a, void* history,
                                           bool reference) {
  (void)history;
  auto* o = new CRhinoBrepObject();
  o->SetBrep(b.Duplicate());
  return AddCopy(*this, o, a, reference);
}

CRhinoBrepObject* CRhinoDoc::AddSurfaceObject(const ON_Surface& s, const CRhinoObjectAttributes* a, void* history,
                                              bool reference) {
  (void)history;
  ON_Brep* b = s.BrepForm();
  if (!b) return nullptr;
  auto* o = new CRhinoBrepObject();
  o->SetBrep(b);
  return AddCopy(*this, o, a, reference);
}

CRhinoPointObject* CRhinoDoc::AddPointObject(const ON_3dPoint& p, const CRhinoObjectAttributes* a, void* history,
                                             bool reference) {
  (void)history;
  auto* o = new CRhinoPointObject();
  o->SetPoint(p);
  return AddCopy(*this, o, a, reference);
}

CRhinoMeshObject* CRhinoDoc::AddMeshObject(const ON_Mesh& m, const CRhinoObjectAttributes* a, void* history,
                                           bool reference) {
  (void)history;
  auto* o = new CRhinoMeshObject();
  o->SetMesh(m.Duplicate());
  return AddCopy(*this, o, a, reference);
}

CRhinoTextDot* CRhinoDoc::AddTextDot(const ON_TextDot& d, const CRhinoObjectAttributes* a, void* history,
                                     bool reference) {
  (void)history;
  auto* o = new CRhinoTextDot();
  o->SetGeometry(d.DuplicateGeometry());
  return AddCopy(*this, o, a, reference);
}

CRhinoExtrusionObject* CRhinoDoc::AddExtrusionObject(const ON_Brep& b, const CRhinoObjectAttributes* a) {
  auto* o = new CRhinoExtrusionObject();
  o->SetBrep(b.Duplicate());
  return AddCopy(*this, o, a, false);
}

CRhinoObject* CRhinoDoc::AddGeometry(const ON_Geometry& g, const CRhinoObjectAttributes* a) {
  return AddCopy(*this, NewObjectFor(g), a, false);
}

// ---------------------------------------------------------------------------
// Deleting, replacing, transforming

bool CRhinoDoc::ModesAllow(const CRhinoObject* obj, bool ignore_modes) const {
  if (ignore_modes) return true;
  if (obj->IsLocked() || obj->IsHidden()) return false;
  int li = obj->m_attributes.m_layer_index;
  if (li >= 0 && li < m_layer_table.LayerCount()) {
    const ON_Layer& l = m_layer_table[li];
    if (l.m_locked || !l.m_visible) return false;
  }
  return true;
}

void CRhinoDoc::SetDeleted(CRhinoObject* obj, bool deleted, bool notify) {
  NoteChange(obj);
  obj->m_deleted = deleted;
  if (deleted) {
    obj->m_selected = 0;
    rhgrips::UnselectGrips(obj);
    auto it = m_by_id.find(obj->Id());
    if (it != m_by_id.end() && it->second == obj) m_by_id.erase(it);
  } else {
    m_by_id[obj->Id()] = obj;
  }
  if (notify) rhsdk::NotifyObject(deleted ? rhsdk::DocEvent::remove : rhsdk::DocEvent::undelete, *this, *obj);
}

bool CRhinoDoc::DeleteObject(const CRhinoObjRef& ref, bool quiet, bool ignore_modes) {
  return DeleteObject(ref.Object(), quiet, ignore_modes);
}

bool CRhinoDoc::DeleteObject(const CRhinoObject* obj, bool quiet, bool ignore_modes) {
  (void)quiet;
  if (!OwnsLive(obj) || !ModesAllow(obj, ignore_modes)) return false;
  SetDeleted(const_cast<CRhinoObject*>(obj), true);
  return true;
}

bool CRhinoDoc::UndeleteObject(const CRhinoObject* obj) {
  if (!obj || obj->m_doc != this || !obj->m_deleted) return false;
  if (m_by_id.count(obj->Id())) return false;
  SetDeleted(const_cast<CRhinoObject*>(obj), false);
  return true;
}

bool CRhinoDoc::ReplaceObject(const CRhinoObjRef& ref, CRhinoObject* new_obj, bool ignore_modes) {
  CRhinoObject* old = const_cast<CRhinoObject*>(ref.Object());
  if (!new_obj || new_obj->m_doc || !OwnsLive(old) || !ModesAllow(old, ignore_modes)) return false;
  if (dynamic_cast<CRhinoBrepObject*>(new_obj) && !ON_Brep::Cast(new_obj->Geometry())) {
    const ON_Surface* s = ON_Surface::Cast(new_obj->Geometry());
    ON_Brep* b = s ? s->BrepForm() : nullptr;
    if (!b) return false;
    new_obj->SetGeometry(b);
  }
  if (!Admits(*this, new_obj->Geometry())) return false;
  int selected = old->m_selected;
  const std::vector<int> grip_selection = rhgrips::GripSelection(old);
  SetDeleted(old, true, false);
  new_obj->m_attributes = old->m_attributes;
  new_obj->m_reference = old->m_reference;
  // The id passes to the new object.
  new_obj->m_doc = this;
  new_obj->m_serial = m_next_object_serial++;
  new_obj->m_deleted = false;
  new_obj->m_selected = selected;
  m_objects.push_back(new_obj);
  m_by_id[new_obj->Id()] = new_obj;
  if (m_undo_depth > 0 && !m_undoing) m_open.added.push_back(new_obj);
  m_modified = true;
  rhsdk::Tallies(*this).added++;
  NoteChangeOutsideRecords();
  rhgrips::AfterReplace(old, new_obj, grip_selection);
  rhmorph::AfterReplace(*this, old, new_obj);
  rhsdk::NotifyReplace(*this, *old, *new_obj);
  return true;
}

CRhinoObject* CRhinoDoc::ReplaceObject(const CRhinoObjRef& ref, const ON_Geometry& g, bool ignore_modes) {
  CRhinoObject* o = NewObjectFor(g);
  if (!o) return nullptr;
  if (!ReplaceObject(ref, o, ignore_modes)) {
    delete o;
    return nullptr;
  }
  return o;
}

CRhinoObject* CRhinoDoc::TransformObject(const CRhinoObjRef& ref, const ON_Xform& xf, bool delete_original,
                                         bool ignore_modes, bool add_history) {
  return TransformObject(ref.Object(), xf, delete_original, ignore_modes, add_history);
}

ON_Geometry* RhinoTransformedGeometry(const CRhinoDoc& doc, const CRhinoObject* obj, const ON_Xform& xf,
                                      std::string* why) {
  std::string refusal;
  if (!why) why = &refusal;
  why->clear();
  if (!obj || !obj->Geometry() || !FiniteXform(xf)) return nullptr;
  // A move, turn or mirror keeps the shape check's verdict on a brep (its
  // copy and the moved copy carry it): what passed still passes, and what
  // fails is refused for its own reason.
  if (const ON_Brep* was = ON_Brep::Cast(obj->Geometry()))
    if (IsRigid(xf)) occt_bridge::BrepIsSound(*was, nullptr);
  std::unique_ptr<ON_Geometry> g(obj->Geometry()->DuplicateGeometry());
  if (!g) return nullptr;
  // A brep says why a map it cannot take was refused.
  ON_Brep* brep = ON_Brep::Cast(g.get());
  bool moved = brep ? occt_bridge::TransformBrep(*brep, xf, why) : g->Transform(xf);
  // A curve kind that cannot take the map (an arc under a non-uniform scale
  // is no arc) takes it in its NURBS form.
  if (!moved)
    if (const ON_Curve* curve = ON_Curve::Cast(obj->Geometry())) {
      g.reset(curve->NurbsCurve());
      moved = g && g->Transform(xf);
    }
  if (!moved) {
    if (why->empty()) *why = TransformBeyondLimit(*obj->Geometry(), xf);
    return nullptr;
  }
  if (!Admissible(g.get(), why)) return nullptr;
  if (CollapsedBelow(*obj->Geometry(), *g, doc.AbsoluteTolerance())) {
    *why = "the result would be smaller than the document's absolute tolerance";
    return nullptr;
  }
  return g.release();
}

CRhinoObject* CRhinoDoc::TransformObject(const CRhinoObject* obj, const ON_Xform& xf, bool delete_original,
                                         bool ignore_modes, bool add_history) {
  (void)add_history;
  if (!OwnsLive(obj) || obj->m_reference || !ModesAllow(obj, ignore_modes)) return nullptr;
  if (!FiniteXform(xf) || !obj->Geometry()) return nullptr;
  // A refused result is said and counted.
  std::string why;
  std::unique_ptr<ON_Geometry> g(RhinoTransformedGeometry(*this, obj, xf, &why));
  if (!g) {
    SayNothingAdded(why);
    rhsdk::Tallies(*this).refused++;
    return nullptr;
  }
  CRhinoObject* n = obj->Duplicate();
  if (!n) return nullptr;
  n->SetGeometry(g.release());
  n->m_attributes = obj->m_attributes;
  n->m_attributes.m_uuid = ON_nil_uuid;
  if (!AttachObject(n)) {
    delete n;
    return nullptr;
  }
  if (delete_original) {
    CRhinoObject* old = const_cast<CRhinoObject*>(obj);
    n->m_selected = old->m_selected;
    SetDeleted(old, true);
    if (n->m_selected) rhsdk::NotifyObject(rhsdk::DocEvent::select, *this, *n);
  }
  return n;
}

// ---------------------------------------------------------------------------
// Attributes and modes

bool CRhinoDoc::ModifyObjectAttributes(const CRhinoObjRef& ref, const CRhinoObjectAttributes& a, bool quiet) {
  (void)quiet;
  CRhinoObject* o = const_cast<CRhinoObject*>(ref.Object());
  if (!OwnsLive(o)) return false;
  int li = a.m_layer_index;
  if (li < 0 || li >= m_layer_table.LayerCount() || m_layer_table[li].m_deleted) return false;
  NoteChange(o);
  ON_UUID id = o->Id();
  CRhinoObjectAttributes old = o->m_attributes;
  o->m_attributes = a;
  o->m_attributes.m_uuid = id;
  if (o->IsHidden()) o->m_selected = 0;
  rhsdk::NotifyAttributes(*this, *o, old);
  return true;
}

static bool LayerModeAllows(const CRhinoDoc& doc, const CRhinoObject* o, bool ignore_layer_mode) {
  if (ignore_layer_mode) return true;
  int li = o->Attributes().m_layer_index;
  if (li < 0 || li >= doc.m_layer_table.LayerCount()) return true;
  const ON_Layer& l = doc.m_layer_table[li];
  return !l.m_locked && l.m_visible;
}

bool CRhinoDoc::SetObjectMode(const CRhinoObjRef& ref, ON::object_mode mode, bool on, bool ignore_layer_mode) {
  CRhinoObject* o = const_cast<CRhinoObject*>(ref.Object());
  if (!OwnsLive(o) || !LayerModeAllows(*this, o, ignore_layer_mode)) return false;
  if ((o->m_attributes.m_mode == mode) == on) return true;
  NoteChange(o);
  CRhinoObjectAttributes old = o->m_attributes;
  o->m_attributes.m_mode = on ? mode : ON::normal_object;
  if (on) {
    o->m_selected = 0;
    rhgrips::UnselectGrips(o);
  }
  rhsdk::NotifyAttributes(*this, *o, old);
  return true;
}

bool CRhinoDoc::HideObject(const CRhinoObjRef& ref, bool ignore_layer_mode) {
  return SetObjectMode(ref, ON::hidden_object, true, ignore_layer_mode);
}

bool CRhinoDoc::ShowObject(const CRhinoObjRef& ref, bool ignore_layer_mode) {
  return SetObjectMode(ref, ON::hidden_object, false, ignore_layer_mode);
}

bool CRhinoDoc::LockObject(const CRhinoObjRef& ref, bool ignore_layer_mode) {
  return SetObjectMode(ref, ON::locked_object, true, ignore_layer_mode);
}

bool CRhinoDoc::UnlockObject(const CRhinoObjRef& ref, bool ignore_layer_mode) {
  return SetObjectMode(ref, ON::locked_object, false, ignore_layer_mode);
}

// ---------------------------------------------------------------------------
// Lookup and selection

CRhinoObject* CRhinoDoc::LookupObject(const ON_UUID& id) const {
  auto it = m_by_id.find(id);
  return it == m_by_id.end() ? nullptr : it->second;
}

CRhinoObject* CRhinoDoc::LookupObjectByRuntimeSerialNumber(unsigned int sn) const {
  for (CRhinoObject* o : m_objects)
    if (o->m_serial == sn) return o;
  return nullptr;
}

std::vector<CRhinoObject*> CRhinoDoc::LookupObjectsByName(const wchar_t* name) const {
  std::vector<CRhinoObject*> out;
  ON_wString n(name);
  for (CRhinoObject* o : m_objects)
    if (!o->m_deleted && o->m_attributes.m_name == n) out.push_back(o);
  return out;
}

int CRhinoDoc::UnselectAll(bool ignore_persistent) {
  int n = 0;
  for (CRhinoObject* o : m_objects) {
    if (!o->m_selected || (ignore_persistent && o->m_selected == 2)) continue;
    o->m_selected = 0;
    n++;
    rhsdk::NotifyObject(rhsdk::DocEvent::deselect, *this, *o);
  }
  return n + rhgrips::UnselectDocumentGrips(*this, ignore_persistent);
}

int CRhinoDoc::SelectAll() {
  int n = 0;
  for (CRhinoObject* o : m_objects)
    if (!o->m_deleted && o->Select(true, true, true) > 0) n++;
  return n;
}

std::vector<CRhinoObject*> CRhinoDoc::SelectedObjects() const {
  std::vector<CRhinoObject*> out;
  for (CRhinoObject* o : m_objects)
    if (!o->m_deleted && o->m_selected) out.push_back(o);
  return out;
}

// ---------------------------------------------------------------------------
// Redraw

void CRhinoDoc::Redraw(int view_mask) {
  (void)view_mask;
  if (m_in_draw > 0 || m_in_redraw) {
    m_redraw_deferred = true;
    return;
  }
  RunRedraw();
}

void CRhinoDoc::RunRedraw() {
  m_in_redraw = true;
  m_redraw_count++;
  if (m_redraw_handler) m_redraw_handler(*this);
  m_in_redraw = false;
  m_redraw_deferred = false;  // requests raised by the redraw itself are covered by it
}

void CRhinoDoc::EndDraw() {
  if (m_in_draw == 0) return;
  if (--m_in_draw > 0 || m_in_redraw || !m_redraw_deferred) return;
  RunRedraw();
}
