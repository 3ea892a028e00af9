// The document: objects, attributes, layers, groups, selection, undo.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "on_brep.h"
#include "on_finite.h"

class CRhinoDoc;
class CRhinoObject;
class CRhinoGripObject;
class CRhinoObjectGrips;
struct CRhinoGripNet;
class ON_SpaceMorph;
class CRhinoCaptureTable;  // morph-control captures (rhino_morph.h)

// A per-object display mode: the object is drawn in the display mode
// m_display_material_id in the viewport m_viewport_id only.
struct ON_DisplayMaterialRef {
  ON_UUID m_viewport_id = ON_nil_uuid;
  ON_UUID m_display_material_id = ON_nil_uuid;
};

class CRhinoObjectAttributes {
 public:
  enum COLOR_SOURCE { color_from_layer = 0, color_from_object = 1 };
  ON_UUID m_uuid = ON_nil_uuid;
  ON_wString m_name;
  int m_layer_index = 0;
  ON_Color m_color = ON_Color(0, 0, 0);
  COLOR_SOURCE m_color_source = color_from_layer;
  ON::object_mode m_mode = ON::normal_object;
  std::vector<ON_DisplayMaterialRef> m_dmref;  // per-object display modes, one per viewport
  std::vector<int> m_group;                 // group indices
  std::vector<ON_UUID> m_analysis_modes;    // visual analysis modes
  bool m_visible = true;
  ON_wString m_url;
  // Arrowheads of a curve object (ON::object_decoration bits).
  ON::object_decoration m_object_decoration = ON::no_object_decoration;
  ON::object_mode Mode() const { return m_mode; }
  void SetMode(ON::object_mode m) { m_mode = m; }
  const wchar_t* Name() const { return m_name; }
  void SetName(const wchar_t* n) { m_name = n; }
  int GroupCount() const { return (int)m_group.size(); }
  // Adds the reference, replacing one of the same viewport; false (nothing
  // changed) for a nil viewport or mode id.
  bool AddDisplayMaterialRef(const ON_DisplayMaterialRef& ref);
  // The reference of a viewport; false when it has none.
  bool FindDisplayMaterialRef(const ON_UUID& viewport_id, ON_DisplayMaterialRef* ref) const;
  int DisplayMaterialRefCount() const { return (int)m_dmref.size(); }
  void RemoveAllDisplayMaterialRefs() { m_dmref.clear(); }
  void AddToGroup(int gi);
  void RemoveFromGroup(int gi);
  bool IsInGroup(int gi) const;
};
typedef CRhinoObjectAttributes ON_3dmObjectAttributes;

class CRhinoObject {
 public:
  virtual ~CRhinoObject();
  CRhinoObject(const CRhinoObject&) = delete;
  CRhinoObject& operator=(const CRhinoObject&) = delete;
  // The geometry's type; every brep object reports ON::brep_object, an
  // extrusion object ON::extrusion_object.
  virtual ON::object_type ObjectType() const;
  const ON_Geometry* Geometry() const { return m_geometry.get(); }
  const CRhinoObjectAttributes& Attributes() const { return m_attributes; }
  bool ModifyAttributes(const CRhinoObjectAttributes& a);  // through the document
  ON_UUID ModelObjectId() const { return m_attributes.m_uuid; }
  ON_UUID Id() const { return m_attributes.m_uuid; }
  unsigned int RuntimeSerialNumber() const { return m_serial; }
  CRhinoDoc* Document() const { return m_doc; }
  bool IsDeleted() const { return m_deleted; }
  bool IsLocked() const { return m_attributes.m_mode == ON::locked_object; }
  bool IsHidden() const { return m_attributes.m_mode == ON::hidden_object; }
  bool IsVisible() const;
  bool IsNormal() const { return m_attributes.m_mode == ON::normal_object; }
  bool IsReference() const { return m_reference; }
  bool IsSolid() const;
  // Not deleted, neither hidden nor locked, on a visible unlocked layer;
  // selected objects count as selectable only with ignore_selection_state.
  virtual bool IsSelectable(bool ignore_selection_state = false, bool ignore_gripsstate = false,
                            bool ignore_layer_locking = false, bool ignore_layer_visibility = false) const;
  // 0 not selected, 1 selected, 2 selected persistently.
  int IsSelected(bool check_sub = false) const { (void)check_sub; return m_selected; }
  int IsHighlighted(bool check_sub = false) const { (void)check_sub; return m_selected ? 1 : 0; }
  // Selecting returns the selection state (1, or 2 when persistent; an
  // already selected object is selected again), 0 when the object cannot be
  // selected. Unselecting returns 0.
  int Select(bool on = true, bool sync_highlight = true, bool persistent = true, bool ignore_grips_state = false,
             bool ignore_layer_locking = false, bool ignore_layer_visibility = false);
  int UnselectAllSubObjects() { return 0; }
  bool GetTightBoundingBox(ON_BoundingBox& bbox, bool grow = false, const ON_Xform* xform = nullptr) const;
  ON_BoundingBox BoundingBox() const;
  const wchar_t* ShortDescription(bool plural) const;
  // Replaces the geometry pointer (the old geometry lives on while anyone
  // holds it); meant for objects not yet in a document.
  void SetGeometry(ON_Geometry* g) { m_geometry.reset(g); }

  // Grips (rhino_grips.h): one grip per distinct control point, for owners in
  // a document and outside one alike. Kinds without control points get none.
  // Turning grips off deletes the grip objects. Change an owner's geometry
  // only while its grips are off.
  virtual void EnableGrips(bool on);
  bool GripsOn() const { return m_grips != nullptr; }
  // The grips in grip-list order (the list is emptied first); returns the count.
  int GetGrips(ON_SimpleArray<CRhinoGripObject*>& grips) const;
  // The control net grips stand on, and the object rebuilt from a changed
  // net. The layer answers for its geometry kinds; object kinds with a net of
  // their own override both.
  virtual bool GetGripNet(CRhinoGripNet& net) const;
  virtual CRhinoObject* NewObjectFromGripNet(const CRhinoGripNet& net) const;
  // A copy of the same kind outside any document: geometry and attributes,
  // grips off.
  virtual CRhinoObject* Duplicate() const;
  CRhinoObjectGrips* m_grips = nullptr;          // owned; null while grips are off
  const CRhinoObject* m_grips_source = nullptr;  // the owner whose grips built this object (never read through)

  // Set by the document.
  std::shared_ptr<ON_Geometry> m_geometry;
  CRhinoObjectAttributes m_attributes;
  CRhinoDoc* m_doc = nullptr;
  unsigned int m_serial = 0;
  bool m_deleted = false;
  bool m_reference = false;
  int m_selected = 0;

 protected:
  CRhinoObject() = default;
  explicit CRhinoObject(const CRhinoObjectAttributes& a) : m_attributes(a) {}
};

class CRhinoPointObject : public CRhinoObject {
 public:
  CRhinoPointObject() = default;
  explicit CRhinoPointObject(const CRhinoObjectAttributes& a) : CRhinoObject(a) {}
  void SetPoint(const ON_3dPoint& p);
  const ON_Point& Point() const;
};

class CRhinoCurveObject : public CRhinoObject {
 public:
  CRhinoCurveObject() = default;
  explicit CRhinoCurveObject(const CRhinoObjectAttributes& a) : CRhinoObject(a) {}
  // Copies the curve.
  ON_Curve* SetCurve(const ON_Curve& c);
  // Takes the curve over.
  void SetCurve(ON_Curve* c);
  const ON_Curve* Curve() const;
};

// Surfaces and polysurfaces alike (a surface is a one-face brep).
class CRhinoBrepObject : public CRhinoObject {
 public:
  CRhinoBrepObject() = default;
  explicit CRhinoBrepObject(const CRhinoObjectAttributes& a) : CRhinoObject(a) {}
  ON::object_type ObjectType() const override { return ON::brep_object; }
  // Takes the brep over.
  void SetBrep(ON_Brep* b);
  const ON_Brep* Brep() const;
  // Takes a bare surface over (objects outside a document; a document keeps
  // its brep form).
  void SetSurface(ON_Surface* s) { SetGeometry(s); }
  // The bare surface, or the surface of a one-face brep.
  const ON_Surface* Surface() const;
};
typedef CRhinoBrepObject CRhinoSurfaceObject;

class CRhinoExtrusionObject : public CRhinoObject {
 public:
  CRhinoExtrusionObject() = default;
  explicit CRhinoExtrusionObject(const CRhinoObjectAttributes& a) : CRhinoObject(a) {}
  ON::object_type ObjectType() const override { return ON::extrusion_object; }
  void SetBrep(ON_Brep* b);  // the extrusion's shape
  const ON_Brep* Brep() const;
};

class CRhinoMeshObject : public CRhinoObject {
 public:
  CRhinoMeshObject() = default;
  explicit CRhinoMeshObject(const CRhinoObjectAttributes& a) : CRhinoObject(a) {}
  void SetMesh(ON_Mesh* m);
  const ON_Mesh* Mesh() const;
};

class CRhinoTextDot : public CRhinoObject {
 public:
  CRhinoTextDot();
  explicit CRhinoTextDot(const CRhinoObjectAttributes& a);
  void SetTextString(const wchar_t* s);
  const wchar_t* TextString() const;
  void SetPoint(const ON_3dPoint& p);
  ON_3dPoint Point() const;
  const ON_TextDot& TextDot() const;
};

// Point, mesh and text-dot setters replace the geometry with a changed copy
// (never change it in place).

// A pick of an object or of one of its components.
class CRhinoObjRef {
 public:
  CRhinoObjRef() = default;
  explicit CRhinoObjRef(const CRhinoObject* obj);
  CRhinoObjRef(const CRhinoObject* obj, ON_COMPONENT_INDEX ci, const ON_3dPoint* pick = nullptr);
  const CRhinoObject* Object() const { return m_object; }
  ON_UUID ObjectUuid() const { return m_object ? m_object->Id() : ON_nil_uuid; }
  // The picked geometry: the component when one was picked (a brep vertex
  // pick gives a point at the vertex).
  const ON_Geometry* Geometry() const;
  // The object's type, or for a component pick: face 0x8, edge 0x400000,
  // brep vertex 0x100000.
  ON::object_type GeometryType() const;
  ON_COMPONENT_INDEX GeometryComponentIndex() const { return m_ci; }
  // Point object's point, or the point of a picked brep vertex.
  const ON_Point* Point() const;
  // Curve object's curve, or a picked edge.
  const ON_Curve* Curve() const;
  // Single-face brep or a picked face; null for a multi-face pick.
  const ON_Surface* Surface() const;
  // Picked face, or the face of a single-face brep.
  const ON_BrepFace* Face() const;
  const ON_BrepEdge* Edge() const;
  const ON_BrepVertex* BrepVertex() const;
  // The owning brep (of a face, edge or vertex pick, too).
  const ON_Brep* Brep() const;
  const ON_Mesh* Mesh() const;
  const ON_TextDot* TextDot() const;
  bool SelectionPoint(ON_3dPoint& p) const;
  void SetSelectionPoint(const ON_3dPoint& p) { m_pick = p; m_has_pick = true; }

 private:
  const CRhinoObject* m_object = nullptr;
  ON_COMPONENT_INDEX m_ci;
  ON_3dPoint m_pick;
  bool m_has_pick = false;
  std::shared_ptr<ON_Point> m_vertex_point;  // brep vertex picks
};

// Walks the document in order. States are bits: normal (neither hidden nor
// locked) 1, locked 2, hidden 4, deleted 8; a deleted object has only the
// deleted state. Categories: active = not reference. Objects added after
// First() are not visited.
// Held around a transform so that kinked surfaces are not split: here
// surfaces are never split on a transform, so it has no effect.
class CRhinoKeepKinkySurfaces {
 public:
  CRhinoKeepKinkySurfaces() = default;
  ~CRhinoKeepKinkySurfaces() = default;
  CRhinoKeepKinkySurfaces(const CRhinoKeepKinkySurfaces&) = delete;
  CRhinoKeepKinkySurfaces& operator=(const CRhinoKeepKinkySurfaces&) = delete;
};

class CRhinoObjectIterator {
 public:
  enum object_state { undefined_objects = 0, normal_objects = 1, locked_objects = 2, normal_or_locked_objects = 3,
                      hidden_objects = 4, deleted_objects = 8, all_objects = 0xFFFFFFFF };
  enum object_category { undefined_category = 0, active_objects = 1, reference_objects = 2,
                         active_and_reference_objects = 3 };
  CRhinoObjectIterator(object_state s = normal_or_locked_objects, object_category c = active_objects);
  CRhinoObjectIterator(CRhinoDoc& doc, object_state s = normal_or_locked_objects, object_category c = active_objects);
  CRhinoObject* First();
  CRhinoObject* Next();
  void EnableSelectedFilter(bool on = true) { m_selected_only = on; }
  void EnableVisibleFilter(bool on = true) { m_visible_only = on; }
  // Object type bits (0: any); brep objects pass the surface bit when they
  // have one face and the polysurface bit when they have several.
  void SetObjectFilter(unsigned int filter) { m_filter = filter; }
  // Lists the grips of each owner whose grips are on right after it (grips
  // pass the selected and object filters on their own, bit 0x4000).
  void IncludeGrips(bool on = true) { m_include_grips = on; }

 private:
  bool Accept(const CRhinoObject* o) const;
  bool StateAccept(const CRhinoObject* o) const;  // state and category only
  CRhinoDoc* m_doc;
  object_state m_state;
  object_category m_cat;
  bool m_selected_only = false;
  bool m_visible_only = false;
  unsigned int m_filter = 0;
  size_t m_pos = 0;
  size_t m_end = 0;
  bool m_include_grips = false;
  CRhinoObject* m_grip_owner = nullptr;  // owner whose grips are being listed
  int m_grip_next = 0;
};

struct ON_Layer {
  ON_wString m_name;
  ON_Color m_color = ON_Color(0, 0, 0);
  bool m_visible = true;
  bool m_locked = false;
  ON_UUID m_id = ON_nil_uuid;
  bool m_deleted = false;
};

struct ON_Group {
  ON_wString m_name;
  ON_UUID m_id = ON_nil_uuid;
};

class CRhinoLayerTable {
 public:
  explicit CRhinoLayerTable(CRhinoDoc& d) : m_doc(d) {}
  int LayerCount() const { return (int)m_layers.size(); }
  const ON_Layer& operator[](int i) const { return m_layers[i]; }
  int CurrentLayerIndex() const { return m_current; }
  bool SetCurrentLayerIndex(int i);
  // Returns the index, -1 when the name is empty or already used
  // (names compare without case). A nil or used id gets a fresh one.
  int AddLayer(const ON_Layer& l);
  int FindLayer(const wchar_t* name) const;  // -1 when absent
  bool ModifyLayer(const ON_Layer& l, int i);  // keeps the layer's id
  std::vector<ON_Layer> m_layers;
  int m_current = 0;

 private:
  CRhinoDoc& m_doc;
};

class CRhinoGroupTable {
 public:
  explicit CRhinoGroupTable(CRhinoDoc& d) : m_doc(d) {}
  int GroupCount() const { return (int)m_groups.size(); }
  const ON_Group& operator[](int i) const { return m_groups[i]; }
  int AddGroup(const ON_Group& g = ON_Group());
  std::vector<ON_Group> m_groups;

 private:
  CRhinoDoc& m_doc;
};

// Redraws run are counted; a request raised inside a preview draw (between
// BeginDraw and EndDraw) or inside a running redraw is deferred: requests
// during a draw run once when the outermost draw ends, never recursively.
//
// Objects are never freed before the document: a deleted object stays
// readable (IsDeleted) and its geometry is shared, never changed in place.
// Ids are unique among all objects the document holds, deleted ones
// included, except that ReplaceObject hands the id to the new object.
class CRhinoDoc {
 public:
  CRhinoDoc();
  ~CRhinoDoc();
  CRhinoDoc(const CRhinoDoc&) = delete;
  CRhinoDoc& operator=(const CRhinoDoc&) = delete;

  unsigned int RuntimeSerialNumber() const { return m_serial; }
  // Objects in document order (deleted ones included until the document closes).
  const std::vector<CRhinoObject*>& Objects() const { return m_objects; }
  int ObjectCount(bool include_deleted = false) const;

  // Adds a prepared object; the document owns it on success (on failure the
  // caller still does). Refused: null, no geometry or no finite box, already
  // in a document. Attributes no one set (a default object's) become the
  // document's defaults (current layer); a nil or used id gets a fresh one; a
  // dead layer index becomes the current layer. Surfaces become brep forms.
  bool AddObject(CRhinoObject* obj, bool reference = false, bool in_history = false);
  // The Add*Object helpers copy the geometry; attributes default to the
  // current layer's defaults.
  CRhinoCurveObject* AddCurveObject(const ON_Curve& c, const CRhinoObjectAttributes* a = nullptr, void* history = nullptr,
                                    bool reference = false);
  CRhinoCurveObject* AddCurveObject(const ON_Circle& c, const CRhinoObjectAttributes* a = nullptr, void* history = nullptr,
                                    bool reference = false);
  CRhinoCurveObject* AddCurveObject(const ON_Line& l, const CRhinoObjectAttributes* a = nullptr, void* history = nullptr,
                                    bool reference = false);
  CRhinoBrepObject* AddBrepObject(const ON_Brep& b, const CRhinoObjectAttributes* a = nullptr, void* history = nullptr,
                                  bool reference = false);
  CRhinoBrepObject* AddSurfaceObject(const ON_Surface& s, const CRhinoObjectAttributes* a = nullptr,
                                     void* history = nullptr, bool reference = false);
  CRhinoPointObject* AddPointObject(const ON_3dPoint& p, const CRhinoObjectAttributes* a = nullptr,
                                    void* history = nullptr, bool reference = false);
  CRhinoMeshObject* AddMeshObject(const ON_Mesh& m, const CRhinoObjectAttributes* a = nullptr, void* history = nullptr,
                                  bool reference = false);
  CRhinoTextDot* AddTextDot(const ON_TextDot& d, const CRhinoObjectAttributes* a = nullptr, void* history = nullptr,
                            bool reference = false);
  CRhinoExtrusionObject* AddExtrusionObject(const ON_Brep& b, const CRhinoObjectAttributes* a = nullptr);
  // Any geometry kind, copied (surfaces become one-face breps).
  CRhinoObject* AddGeometry(const ON_Geometry& g, const CRhinoObjectAttributes* a = nullptr);
  CRhinoObjectAttributes DefaultAttributes() const;  // current layer, fresh id unset
  // The same defaults under the host platform's name, into a.
  void GetDefaultObjectAttributes(CRhinoObjectAttributes& a) const { a = DefaultAttributes(); }

  // Soft delete: the object stays readable and answers IsDeleted().
  // Without ignore_modes, locked and hidden objects and objects on locked or
  // hidden layers are refused.
  bool DeleteObject(const CRhinoObjRef& ref, bool quiet = true, bool ignore_modes = false);
  bool DeleteObject(const CRhinoObject* obj, bool quiet = true, bool ignore_modes = false);
  // Refused when a live object holds the id meanwhile.
  bool UndeleteObject(const CRhinoObject* obj);
  // The new object takes the old one's attributes, id and selection; the old
  // one is deleted. Modes as for DeleteObject.
  bool ReplaceObject(const CRhinoObjRef& ref, CRhinoObject* new_obj, bool ignore_modes = false);
  CRhinoObject* ReplaceObject(const CRhinoObjRef& ref, const ON_Geometry& g, bool ignore_modes = false);
  // A transformed copy becomes a new object of the same kind (same
  // attributes, analysis modes included, new id); with delete_original the
  // old one is deleted and the selection passes to the new one. Returns the
  // new object; null and nothing changed when the transform is not finite,
  // the geometry cannot take it, or the object is locked or hidden (without
  // ignore_modes), deleted or a reference object; also, with a printed line,
  // when the result would break the finiteness rule or shrink below the
  // absolute tolerance. The history flag is accepted and not used.
  CRhinoObject* TransformObject(const CRhinoObject* obj, const ON_Xform& xf, bool delete_original = true,
                                bool ignore_modes = false, bool add_history = false);
  CRhinoObject* TransformObject(const CRhinoObjRef& ref, const ON_Xform& xf, bool delete_original = true,
                                bool ignore_modes = false, bool add_history = false);
  // A new object of the same kind whose geometry is the object's, morphed
  // (rhino_spacemorph.h), with a copy of the object's attributes
  // (copy_attributes) or the document's defaults; added to this document
  // with add_to_document, else the caller's. The object itself is not
  // changed, whether it is in a document or not. Null, and nothing added,
  // when its geometry cannot be morphed.
  CRhinoObject* MorphObject(const CRhinoObject* object, const ON_SpaceMorph& morph, bool add_to_document,
                            bool copy_attributes);
  // The object keeps its id; a layer index that is not a live layer is refused.
  bool ModifyObjectAttributes(const CRhinoObjRef& ref, const CRhinoObjectAttributes& a, bool quiet = true);
  // Without ignore_layer_mode, objects on locked or hidden layers are refused.
  bool HideObject(const CRhinoObjRef& ref, bool ignore_layer_mode = false);
  bool ShowObject(const CRhinoObjRef& ref, bool ignore_layer_mode = false);
  bool LockObject(const CRhinoObjRef& ref, bool ignore_layer_mode = false);
  bool UnlockObject(const CRhinoObjRef& ref, bool ignore_layer_mode = false);

  CRhinoObject* LookupObject(const ON_UUID& id) const;  // not deleted
  CRhinoObject* LookupObjectByRuntimeSerialNumber(unsigned int sn) const;
  std::vector<CRhinoObject*> LookupObjectsByName(const wchar_t* name) const;  // not deleted

  // Returns how many objects were unselected; with ignore_persistent,
  // persistently selected objects stay selected.
  int UnselectAll(bool ignore_persistent = false);
  int SelectAll();  // selectable objects; returns how many are selected
  std::vector<CRhinoObject*> SelectedObjects() const;

  void Redraw(int view_mask = 0);
  void Regen() { Redraw(); }
  int RedrawCount() const { return m_redraw_count; }  // redraws run
  void BeginDraw() { m_in_draw++; }
  void EndDraw();
  bool InDraw() const { return m_in_draw > 0; }
  // Called for every redraw run (the host's views); may draw, never recurses.
  void SetRedrawHandler(std::function<void(CRhinoDoc&)> h) { m_redraw_handler = std::move(h); }
  // A check every object must pass to be added (tests use it to stand for a
  // document that refuses an add); an empty function lets everything in.
  void SetAddFilter(std::function<bool(const CRhinoObject&)> f) { m_add_filter = std::move(f); }

  double AbsoluteTolerance() const { return m_abs_tol; }
  double AngleToleranceRadians() const { return m_angle_tol; }
  double AngleToleranceDegrees() const { return m_angle_tol * 180.0 / ON_PI; }
  void SetAbsoluteTolerance(double t) { m_abs_tol = t; }
  void SetAngleToleranceRadians(double a) { m_angle_tol = a; }
  const ON_Plane& ActiveConstructionPlane() const { return m_cplane; }
  // A plane that breaks the finiteness rule (on_finite.h) is not taken.
  void SetActiveConstructionPlane(const ON_Plane& p) {
    if (ON_IsFinitePlane(p)) m_cplane = p;
  }

  CRhinoLayerTable m_layer_table;
  CRhinoGroupTable m_group_table;
  const CRhinoLayerTable& LayerTable() const { return m_layer_table; }
  const CRhinoGroupTable& GroupTable() const { return m_group_table; }
  CRhinoLayerTable& LayerTable() { return m_layer_table; }
  CRhinoGroupTable& GroupTable() { return m_group_table; }

  // Undo of a command as a whole: the host opens a record before a command
  // and closes it after (nested Begin/End pairs join the outer record);
  // Undo restores the object table as it was before the last record with
  // changes: objects added are deleted, deleted ones come back, attribute,
  // layer and group changes are reverted. Objects stay in memory.
  void BeginUndoRecord(const wchar_t* description);
  void EndUndoRecord();
  bool IsRecordingUndo() const { return m_undo_depth > 0; }
  int UndoRecordCount() const { return (int)m_undo.size(); }
  bool Undo();
  // Redo replays the last record undone, forward to the state it had left;
  // false when there is none. Any new change (a record closed with changes,
  // or a change outside a record) forgets every record undone.
  bool Redo();
  int RedoRecordCount() const { return (int)m_redo.size(); }
  // Drops every change since BeginUndoRecord and closes the record (a
  // failed script line).
  void RollbackUndoRecord();
  bool IsModified() const { return m_modified; }
  void SetModified(bool m) { m_modified = m; }

  ON_wString m_path;  // file it was opened from / saved to

  // Appends an object whose geometry was checked, fixing its id and layer
  // and giving it a serial number (AddObject and TransformObject use it).
  bool AttachObject(CRhinoObject* obj);

  // Undo bookkeeping of the tables (called before they change).
  void NoteTablesChange();

  // Morph-control captures (kept by rhino_morph.h's calls); undo restores
  // them with the objects. NoteCapturesChange comes before they change.
  CRhinoCaptureTable& CaptureTable() const { return *m_captures; }
  void NoteCapturesChange();

 private:
  struct ObjectState {
    bool deleted = false;
    CRhinoObjectAttributes attributes;
  };
  struct UndoRecord {
    ON_wString name;
    std::vector<CRhinoObject*> added;
    std::map<CRhinoObject*, ObjectState> before;  // first state seen in the record
    bool tables_changed = false;
    std::vector<ON_Layer> layers;
    int current_layer = 0;
    std::vector<ON_Group> groups;
    std::shared_ptr<CRhinoCaptureTable> captures;  // before the record's first capture change
    bool Empty() const { return added.empty() && before.empty() && !tables_changed && !captures; }
  };
  friend class CRhinoObjectIterator;
  friend class CRhinoObject;
  void NoteChange(CRhinoObject* obj);  // before an object's state changes
  void Revert(UndoRecord& r);
  UndoRecord StateLeftBy(const UndoRecord& r) const;
  // A change made outside any record forgets the records undone.
  void NoteChangeOutsideRecords();
  void RebuildIdIndex();
  ON_UUID FreshId() const;
  bool IdInUse(const ON_UUID& id) const { return m_used_ids.count(id) != 0; }
  bool OwnsLive(const CRhinoObject* obj) const { return obj && obj->m_doc == this && !obj->m_deleted; }
  bool ModesAllow(const CRhinoObject* obj, bool ignore_modes) const;
  // Hide/Show (hidden_object) and Lock/Unlock (locked_object): the object
  // takes `mode` (on) or the normal mode (off) unless it is there already.
  bool SetObjectMode(const CRhinoObjRef& ref, ON::object_mode mode, bool on, bool ignore_layer_mode);
  void SetDeleted(CRhinoObject* obj, bool deleted, bool notify = true);  // tells the watchers
  void RunRedraw();
  std::vector<CRhinoObject*> m_objects;
  std::map<ON_UUID, CRhinoObject*> m_by_id;  // live objects
  std::set<ON_UUID> m_used_ids;              // every object's id, deleted ones included
  unsigned int m_serial;
  unsigned int m_next_object_serial = 1;
  double m_abs_tol = 0.001;
  double m_angle_tol = ON_PI / 180.0;
  ON_Plane m_cplane = ON_Plane::World_xy;
  int m_redraw_count = 0;
  int m_in_draw = 0;
  bool m_in_redraw = false;
  bool m_redraw_deferred = false;
  std::function<void(CRhinoDoc&)> m_redraw_handler;
  std::function<bool(const CRhinoObject&)> m_add_filter;
  bool m_modified = false;
  std::vector<UndoRecord> m_undo;
  std::shared_ptr<CRhinoCaptureTable> m_captures;
  UndoRecord m_open;  // the record being written
  int m_undo_depth = 0;
  bool m_undoing = false;
  // Records undone, newest last: each with the state it had left (objects,
  // tables and captures as they were when it was undone).
  std::vector<std::pair<UndoRecord, UndoRecord>> m_redo;
};

// Copies the visual analysis-mode ids of one object onto another (through
// the document when the target is in one).
void RhinoCopyAnalysisModes(const CRhinoObject* from, const CRhinoObject* to);
