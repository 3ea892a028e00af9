// Document objects, object references, the object iterator and the layer
// and group tables.
#include <cmath>
#include <typeinfo>

#include "rhino_app.h"
#include "rhino_doc.h"
#include "rhino_grips.h"
#include "rhino_morph.h"
#include "rhino_events.h"

// ---------------------------------------------------------------------------
// Attributes

void CRhinoObjectAttributes::AddToGroup(int gi) {
  // A negative index is ignored and an index already listed is not added again, so m_group holds
  // each group at most once: AddToGroup(3) twice leaves a single 3.
  if (gi >= 0 && !IsInGroup(gi)) m_group.push_back(gi);
}

// Only the first matching entry is erased before returning; since AddToGroup never lists a group
// twice, that clears the group. An index that is not listed leaves m_group unchanged.
void CRhinoObjectAttributes::RemoveFromGroup(int gi) {
  for (size_t i = 0; i < m_group.size(); i++) {
    if (m_group[i] == gi) {
      m_group.erase(m_group.begin() + (long)i);
      return;
    }
  }
}

bool CRhinoObjectAttributes::IsInGroup(int gi) const {
  for (int g : m_group)
    if (g == gi) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Objects

CRhinoObject::~CRhinoObject() { delete m_grips; }

// An object with no geometry reports unknown_object_type, which ShortDescription turns into
// "object" and which no filter bit in the iterator matches.
ON::object_type CRhinoObject::ObjectType() const {
  return m_geometry ? m_geometry->ObjectType() : ON::unknown_object_type;
}

// With a document the change goes through the document's ModifyObjectAttributes, by a reference to
// this object. Without one the attributes are simply assigned and the call always succeeds.
bool CRhinoObject::ModifyAttributes(const CRhinoObjectAttributes& a) {
  if (m_doc) return m_doc->ModifyObjectAttributes(CRhinoObjRef(this), a);
  m_attributes = a;
  return true;
}

// Gives null when the object has no document or its layer index is outside the table (for example
// -1, or an index equal to LayerCount()); callers then treat the object as if no layer applied to
// it.
static const ON_Layer* LayerOf(const CRhinoObject* o) {
  const CRhinoDoc* d = o->Document();
  if (!d) return nullptr;
  int li = o->Attributes().m_layer_index;
  if (li < 0 || li >= d->m_layer_table.LayerCount()) return nullptr;
  return &d->m_layer_table[li];
}

// Deletion, hiding and the attribute flag are checked first; after that an object whose layer
// cannot be found counts as visible, and otherwise the layer's m_visible decides.
bool CRhinoObject::IsVisible() const {
  if (m_deleted || IsHidden() || !m_attributes.m_visible) return false;
  const ON_Layer* l = LayerOf(this);
  return !l || l->m_visible;
}

// A brep is judged by IsSolid and a mesh by IsClosed; any other geometry, or none, is never solid.
bool CRhinoObject::IsSolid() const {
  if (const ON_Brep* b = ON_Brep::Cast(m_geometry.get())) return b->IsSolid();
  if (const ON_Mesh* m = ON_Mesh::Cast(m_geometry.get())) return m->IsClosed();
  return false;
}

// Only undeleted objects in normal mode with geometry qualify. An already selected object fails
// unless ignore_selection_state is set, and a locked or hidden layer blocks it unless the matching
// flag is set; when LayerOf finds no layer, no layer rule applies.
bool CRhinoObject::IsSelectable(bool ignore_selection_state, bool ignore_gripsstate, bool ignore_layer_locking,
                                bool ignore_layer_visibility) const {
  (void)ignore_gripsstate;
  if (m_deleted || !m_geometry) return false;
  if (m_attributes.m_mode != ON::normal_object) return false;
  if (!ignore_selection_state && m_selected) return false;
  if (const ON_Layer* l = LayerOf(this)) {
    if (l->m_locked && !ignore_layer_locking) return false;
    if (!l->m_visible && !ignore_layer_visibility) return false;
  }
  return true;
}

int CRhinoObject::Select(bool on, bool sync_highlight, bool persistent, bool ignore_grips_state,
                         bool ignore_layer_locking, bool ignore_layer_visibility) {
  (void)sync_highlight;
  // The prior state is kept so that select and deselect events fire only when the state really
  // changes.
  const int was = m_selected;
  // Deselecting always clears the state and returns 0, and notifies watchers only if the object
  // was selected and belongs to a document.
  if (!on) {
    m_selected = 0;
    if (was && m_doc) rhsdk::NotifyObject(rhsdk::DocEvent::deselect, *m_doc, *this);
    return 0;
  }
  // The selection state is ignored here so that an object that is already selected can be selected
  // again, for example to make its selection persistent.
  if (!IsSelectable(true, ignore_grips_state, ignore_layer_locking, ignore_layer_visibility)) return 0;
  // 2 marks a persistent selection and 1 an ordinary one; once 2, it stays 2. Example: at 1, a
  // persistent Select gives 2 without a select event, because was is non-zero; at 2, a
  // non-persistent Select still returns 2.
  m_selected = (persistent || m_selected == 2) ? 2 : 1;
  if (!was && m_doc && !m_deleted) rhsdk::NotifyObject(rhsdk::DocEvent::select, *m_doc, *this);
  return m_selected;
}

bool CRhinoObject::GetTightBoundingBox(ON_BoundingBox& bbox, bool grow, const ON_Xform* xform) const {
  if (!m_geometry) return false;
  return m_geometry->GetTightBoundingBox(bbox, grow, xform);
}

// Without geometry a default-constructed box is returned; otherwise the geometry fills it without
// growing an earlier box.
ON_BoundingBox CRhinoObject::BoundingBox() const {
  ON_BoundingBox b;
  if (m_geometry) m_geometry->GetBoundingBox(b, false);
  return b;
}

const wchar_t* CRhinoObject::ShortDescription(bool plural) const {
  switch (ObjectType()) {
    case ON::point_object: return plural ? L"points" : L"point";
    case ON::curve_object: return plural ? L"curves" : L"curve";
    case ON::surface_object: return plural ? L"surfaces" : L"surface";
    // A brep with exactly one face is described as a surface; zero or several faces, or a failed
    // cast, give "polysurface".
    case ON::brep_object: {
      const ON_Brep* b = ON_Brep::Cast(m_geometry.get());
      if (b && b->FaceCount() == 1) return plural ? L"surfaces" : L"surface";
      return plural ? L"polysurfaces" : L"polysurface";
    }
    case ON::mesh_object: return plural ? L"meshes" : L"mesh";
    case ON::textdot_object: return plural ? L"text dots" : L"text dot";
    case ON::extrusion_object: return plural ? L"extrusions" : L"extrusion";
    case ON::morph_control_object: return plural ? L"morph controls" : L"morph control";
    default: return plural ? L"objects" : L"object";
  }
}

void CRhinoPointObject::SetPoint(const ON_3dPoint& p) { m_geometry = std::make_shared<ON_Point>(p); }

// A geometry of exactly type ON_Point is returned through the typeid check; a derived type goes
// through Cast, and anything else gets the shared static empty point.
const ON_Point& CRhinoPointObject::Point() const {
  static const ON_Point none;
  const ON_Geometry* g = m_geometry.get();
  if (g && typeid(*g) == typeid(ON_Point)) return *static_cast<const ON_Point*>(g);  // the usual case, quickly
  const ON_Point* p = ON_Point::Cast(g);
  return p ? *p : none;
}

// The object keeps the duplicate; the returned pointer is the one it now holds and stays valid
// only while that geometry is not replaced.
ON_Curve* CRhinoCurveObject::SetCurve(const ON_Curve& c) {
  ON_Curve* copy = c.DuplicateCurve();
  m_geometry.reset(copy);
  return copy;
}

// The object takes ownership of c; passing null leaves it with no geometry.
void CRhinoCurveObject::SetCurve(ON_Curve* c) { m_geometry.reset(c); }

const ON_Curve* CRhinoCurveObject::Curve() const { return ON_Curve::Cast(m_geometry.get()); }

void CRhinoBrepObject::SetBrep(ON_Brep* b) { m_geometry.reset(b); }

const ON_Brep* CRhinoBrepObject::Brep() const { return ON_Brep::Cast(m_geometry.get()); }

void CRhinoExtrusionObject::SetBrep(ON_Brep* b) { m_geometry.reset(b); }

const ON_Brep* CRhinoExtrusionObject::Brep() const { return ON_Brep::Cast(m_geometry.get()); }

void CRhinoMeshObject::SetMesh(ON_Mesh* m) { m_geometry.reset(m); }

const ON_Mesh* CRhinoMeshObject::Mesh() const { return ON_Mesh::Cast(m_geometry.get()); }

// Every text dot starts out with an empty ON_TextDot, so TextDot() finds a real dot instead of the
// static fallback.
CRhinoTextDot::CRhinoTextDot() { m_geometry = std::make_shared<ON_TextDot>(); }

CRhinoTextDot::CRhinoTextDot(const CRhinoObjectAttributes& a) : CRhinoObject(a) {
  m_geometry = std::make_shared<ON_TextDot>();
}

const ON_TextDot& CRhinoTextDot::TextDot() const {
  static const ON_TextDot none;
  const ON_TextDot* d = ON_TextDot::Cast(m_geometry.get());
  return d ? *d : none;
}

// A new dot is copied from the current one and swapped in, rather than editing the shared geometry
// in place, so any other holder of the old shared_ptr keeps the old text; the point is carried
// over unchanged.
void CRhinoTextDot::SetTextString(const wchar_t* s) {
  auto d = std::make_shared<ON_TextDot>(TextDot());
  d->m_text = s;
  m_geometry = d;
}

const wchar_t* CRhinoTextDot::TextString() const { return TextDot().m_text; }

// It uses the same copy-and-swap as SetTextString, so the text is kept and only the position
// changes.
void CRhinoTextDot::SetPoint(const ON_3dPoint& p) {
  auto d = std::make_shared<ON_TextDot>(TextDot());
  d->m_point = p;
  m_geometry = d;
}

ON_3dPoint CRhinoTextDot::Point() const { return TextDot().m_point; }

// It does nothing for null pointers or an object copied onto itself. Only the analysis modes are
// copied, and they are applied through ModifyAttributes, so a target in a document takes the
// document's path and its notifications.
void RhinoCopyAnalysisModes(const CRhinoObject* from, const CRhinoObject* to) {
  if (!from || !to || from == to) return;
  CRhinoObject* target = const_cast<CRhinoObject*>(to);
  CRhinoObjectAttributes a = target->Attributes();
  a.m_analysis_modes = from->Attributes().m_analysis_modes;
  target->ModifyAttributes(a);
}

// ---------------------------------------------------------------------------
// Object references

CRhinoObjRef::CRhinoObjRef(const CRhinoObject* obj) : m_object(obj) {}

// For a brep vertex the position is copied into an ON_Point held by the reference, when
// BrepVertex() finds the vertex, so that Geometry() and Point() can hand back a point for it.
CRhinoObjRef::CRhinoObjRef(const CRhinoObject* obj, ON_COMPONENT_INDEX ci, const ON_3dPoint* pick)
    : m_object(obj), m_ci(ci) {
  if (pick) SetSelectionPoint(*pick);
  if (m_ci.m_type == ON_COMPONENT_INDEX::brep_vertex) {
    if (const ON_BrepVertex* v = BrepVertex()) m_vertex_point = std::make_shared<ON_Point>(v->Point());
  }
}

static const ON_Brep* ObjectBrep(const CRhinoObject* o) {
  return o ? ON_Brep::Cast(o->Geometry()) : nullptr;
}

const ON_Brep* CRhinoObjRef::Brep() const { return ObjectBrep(m_object); }

// A face component gives that face. A reference with no component to a brep with exactly one face
// gives face 0, and any other case gives null.
const ON_BrepFace* CRhinoObjRef::Face() const {
  const ON_Brep* b = Brep();
  if (!b) return nullptr;
  if (m_ci.m_type == ON_COMPONENT_INDEX::brep_face) return b->Face(m_ci.m_index);
  if (!m_ci.IsSet() && b->FaceCount() == 1) return b->Face(0);
  return nullptr;
}

const ON_BrepEdge* CRhinoObjRef::Edge() const {
  const ON_Brep* b = Brep();
  if (!b || m_ci.m_type != ON_COMPONENT_INDEX::brep_edge) return nullptr;
  return b->Edge(m_ci.m_index);
}

const ON_BrepVertex* CRhinoObjRef::BrepVertex() const {
  const ON_Brep* b = Brep();
  if (!b || m_ci.m_type != ON_COMPONENT_INDEX::brep_vertex) return nullptr;
  return b->Vertex(m_ci.m_index);
}

// Face and edge components resolve through the brep, a vertex returns the stored point (null if
// the vertex was not found), and any other component type gives the whole object's geometry.
const ON_Geometry* CRhinoObjRef::Geometry() const {
  if (!m_object) return nullptr;
  switch (m_ci.m_type) {
    case ON_COMPONENT_INDEX::brep_face: return Face();
    case ON_COMPONENT_INDEX::brep_edge: return Edge();
    case ON_COMPONENT_INDEX::brep_vertex: return m_vertex_point.get();
    default: return m_object->Geometry();
  }
}

// Faces report surface_object, while edges and vertices report the filter values edge_filter and
// brepvertex_filter, since they have no object type of their own.
ON::object_type CRhinoObjRef::GeometryType() const {
  if (!m_object) return ON::unknown_object_type;
  switch (m_ci.m_type) {
    case ON_COMPONENT_INDEX::brep_face: return ON::surface_object;
    case ON_COMPONENT_INDEX::brep_edge: return ON::edge_filter;
    case ON_COMPONENT_INDEX::brep_vertex: return ON::brepvertex_filter;
    default: return m_object->ObjectType();
  }
}

const ON_Point* CRhinoObjRef::Point() const {
  if (m_ci.m_type == ON_COMPONENT_INDEX::brep_vertex) return m_vertex_point.get();
  return m_object ? ON_Point::Cast(m_object->Geometry()) : nullptr;
}

// An edge reference yields its brep edge, and any other set component yields null. A morph control
// yields its current curve only when it is a curve control.
const ON_Curve* CRhinoObjRef::Curve() const {
  if (m_ci.m_type == ON_COMPONENT_INDEX::brep_edge) return Edge();
  if (!m_object || m_ci.IsSet()) return nullptr;
  // A control curve gives its current curve.
  if (const ON_MorphControl* mc = ON_MorphControl::Cast(m_object->Geometry()))
    return mc->IsCurveControl() ? &mc->m_curve[ON_MorphControl::current] : nullptr;
  return ON_Curve::Cast(m_object->Geometry());
}

// A face comes first, whether from a face component or from a single-face brep with no component;
// other components give null, and otherwise the whole geometry is cast.
const ON_Surface* CRhinoObjRef::Surface() const {
  if (!m_object) return nullptr;
  if (const ON_BrepFace* f = Face()) return f;
  if (m_ci.IsSet()) return nullptr;
  return ON_Surface::Cast(m_object->Geometry());
}

const ON_Mesh* CRhinoObjRef::Mesh() const { return m_object ? ON_Mesh::Cast(m_object->Geometry()) : nullptr; }

const ON_TextDot* CRhinoObjRef::TextDot() const {
  return m_object ? ON_TextDot::Cast(m_object->Geometry()) : nullptr;
}

// It returns false and leaves p untouched when no pick point was recorded.
bool CRhinoObjRef::SelectionPoint(ON_3dPoint& p) const {
  if (!m_has_pick) return false;
  p = m_pick;
  return true;
}

// ---------------------------------------------------------------------------
// Iterator

CRhinoObjectIterator::CRhinoObjectIterator(object_state s, object_category c)
    : m_doc(RhinoApp().ActiveDoc()), m_state(s), m_cat(c) {}

CRhinoObjectIterator::CRhinoObjectIterator(CRhinoDoc& doc, object_state s, object_category c)
    : m_doc(&doc), m_state(s), m_cat(c) {}

// The state is tested in the order deleted, hidden, locked, normal, so each object gets exactly
// one state bit: a deleted object that is also hidden counts only as deleted. The reference or
// active category must then match m_cat as well.
bool CRhinoObjectIterator::StateAccept(const CRhinoObject* o) const {
  if (!o) return false;
  unsigned int state;
  if (o->IsDeleted()) state = deleted_objects;
  else if (o->IsHidden()) state = hidden_objects;
  else if (o->IsLocked()) state = locked_objects;
  else state = normal_objects;
  if (!(state & (unsigned int)m_state)) return false;
  unsigned int cat = o->IsReference() ? reference_objects : active_objects;
  return (cat & (unsigned int)m_cat) != 0;
}

// An object type outside the filter can still pass if it is a brep: with one face it passes on the
// surface bit, and with more faces on polysrf_filter. For example, a filter of surface_object
// accepts a one-face brep and rejects a three-face one.
bool CRhinoObjectIterator::Accept(const CRhinoObject* o) const {
  if (!StateAccept(o)) return false;
  if (m_selected_only && !o->IsSelected()) return false;
  if (m_visible_only && !o->IsVisible()) return false;
  if (m_filter) {
    unsigned int type = o->ObjectType();
    bool pass = (type & m_filter) != 0;
    if (!pass && type == ON::brep_object) {
      const ON_Brep* b = ON_Brep::Cast(o->Geometry());
      int faces = b ? b->FaceCount() : 0;
      pass = ((m_filter & ON::surface_object) && faces == 1) || ((m_filter & ON::polysrf_filter) && faces > 1);
    }
    if (!pass) return false;
  }
  return true;
}

// The end is captured here, so objects appended after First are not visited; the grip state is
// reset so that no grips from an earlier pass are returned.
CRhinoObject* CRhinoObjectIterator::First() {
  m_pos = 0;
  m_end = m_doc ? m_doc->m_objects.size() : 0;
  m_grip_owner = nullptr;
  m_grip_next = 0;
  return Next();
}

CRhinoObject* CRhinoObjectIterator::Next() {
  if (!m_doc) return nullptr;
  for (;;) {
    // The grips of the owner listed last come right after it.
    if (m_grip_owner) {
      const CRhinoObjectGrips* g = m_grip_owner->m_grips;
      while (g && m_grip_next < g->GripCount()) {
        CRhinoGripObject* grip = g->Grip(m_grip_next++);
        if (m_selected_only && !grip->IsSelected()) continue;
        if (m_filter && !(m_filter & ON::grip_object)) continue;
        return grip;
      }
      m_grip_owner = nullptr;
    }
    // It checks both the captured end and the current size, so a list that shrank during iteration
    // is not read past its end.
    if (m_pos >= m_end || m_pos >= m_doc->m_objects.size()) return nullptr;
    CRhinoObject* o = m_doc->m_objects[m_pos++];
    // Grips are queued from StateAccept alone, before Accept, so an owner's grips are visited even
    // when the owner itself is filtered out, for example by a filter that only allows grips.
    if (m_include_grips && o->m_grips && StateAccept(o)) {
      m_grip_owner = o;
      m_grip_next = 0;
    }
    if (Accept(o)) return o;
  }
}

// ---------------------------------------------------------------------------
// Layers and groups

bool CRhinoLayerTable::SetCurrentLayerIndex(int i) {
  // An index out of range or a deleted layer is refused. Choosing the current layer again returns
  // true without noting a table change.
  if (i < 0 || i >= LayerCount() || m_layers[i].m_deleted) return false;
  if (i == m_current) return true;
  m_doc.NoteTablesChange();
  m_current = i;
  return true;
}

// The match ignores case, skips deleted layers and returns the first hit; a null name gives -1.
int CRhinoLayerTable::FindLayer(const wchar_t* name) const {
  if (!name) return -1;
  for (int i = 0; i < LayerCount(); i++)
    if (!m_layers[i].m_deleted && m_layers[i].m_name.CompareNoCase(name) == 0) return i;
  return -1;
}

// except leaves one index out of the check; AddLayer passes -1 so that every layer is checked.
static bool LayerIdUsed(const std::vector<ON_Layer>& layers, const ON_UUID& id, int except) {
  for (int i = 0; i < (int)layers.size(); i++)
    if (i != except && layers[i].m_id == id) return true;
  return false;
}

int CRhinoLayerTable::AddLayer(const ON_Layer& l) {
  // The name must be non-empty and not used by any undeleted layer; a deleted layer's name may be
  // reused.
  if (l.m_name.IsEmpty() || FindLayer(l.m_name) >= 0) return -1;
  m_doc.NoteTablesChange();
  ON_Layer layer = l;
  layer.m_deleted = false;
  while (ON_UuidIsNil(layer.m_id) || LayerIdUsed(m_layers, layer.m_id, -1)) layer.m_id = ON_CreateUuid();
  m_layers.push_back(layer);
  return LayerCount() - 1;
}

// It fails on an out-of-range index, an empty name, or a name held by a different layer. The
// current layer cannot be marked deleted, and the slot keeps its own id whatever id l carries.
bool CRhinoLayerTable::ModifyLayer(const ON_Layer& l, int i) {
  if (i < 0 || i >= LayerCount() || l.m_name.IsEmpty()) return false;
  int other = FindLayer(l.m_name);
  if (other >= 0 && other != i) return false;
  if (l.m_deleted && i == m_current) return false;  // the current layer stays
  m_doc.NoteTablesChange();
  ON_UUID id = m_layers[i].m_id;
  m_layers[i] = l;
  m_layers[i].m_id = id;
  rhsdk::NotifyLayerTable(m_doc);
  return true;
}

// Unlike AddLayer there is no name check and the call never fails; a nil or duplicate id is
// regenerated until it is unique, and the new index is returned.
int CRhinoGroupTable::AddGroup(const ON_Group& g) {
  m_doc.NoteTablesChange();
  ON_Group group = g;
  bool used = true;
  while (used) {
    used = ON_UuidIsNil(group.m_id);
    for (const ON_Group& e : m_groups)
      if (e.m_id == group.m_id) used = true;
    if (used) group.m_id = ON_CreateUuid();
  }
  m_groups.push_back(group);
  return GroupCount() - 1;
}
